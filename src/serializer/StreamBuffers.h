// The one implementation of each byte-buffer interface: an input buffer that reads in place
// (or from its own copy) and an output buffer that appends to a byte vector.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <portway/DataSpan.h>
#include <portway/StreamBuffer.h>

// Reads never change the data span; only SetData, Assign, Attach, Clear and Limit do.
class CInputStreamBuffer : public CV::IInputStreamBuffer {
public:
    CInputStreamBuffer();
    ~CInputStreamBuffer() override;

    CInputStreamBuffer(const CInputStreamBuffer&) = delete;
    CInputStreamBuffer& operator=(const CInputStreamBuffer&) = delete;

    size_t SetData(const DataSpan& data) override;
    const DataSpan& GetData() const override;
    size_t Assign(const std::vector<uint8_t>& bytes) override;
    size_t Attach(std::vector<uint8_t>* source) override;
    std::vector<uint8_t>* GetVector() override;
    size_t Clear() override;
    bool ReadBytes(void* destination, size_t count) override;
    uint8_t ReadByte() override;
    const uint8_t* Find(wchar_t character) const override;
    const uint8_t* GetBegin() const override;
    const uint8_t* GetCurrent() const override;
    const uint8_t* GetEnd() const override;
    size_t GetSize() const override;
    void Limit(size_t count) override;

    // Non-virtual reads for the stream that embeds this buffer, which knows its type. Take: the
    // address of the next count bytes (count > 0), moving past them, or null with nothing moved
    // when fewer remain.
    const uint8_t* Take(size_t count) {
        if (count > data_.size - position_) return nullptr;
        const uint8_t* at = data_.data + position_;
        position_ += count;
        return at;
    }
    size_t Left() const { return data_.size - position_; }
    // How often new bytes came in (SetData, Assign, Attach or Clear; Limit only shortens what is
    // there). A stream that reads through this buffer compares it with the count it saw when it
    // entered its document: once they differ, that document belongs to bytes that may be gone.
    uint64_t Changes() const { return changes_; }

private:
    // Reads data[0, size) from its start; returns the readable size.
    size_t UseSpan(const uint8_t* data, size_t size);

    std::vector<uint8_t> own_;
    std::vector<uint8_t>* current_;  // never null: the own storage or the vector last attached
    DataSpan data_;                  // data_.size is the readable size
    size_t position_ = 0;            // invariant: position_ <= data_.size
    uint64_t changes_ = 0;           // raised by every UseSpan; never wraps in practice
};

// Writes append to the target and never add a terminator.
class COutputStreamBuffer : public CV::IOutputStreamBuffer {
public:
    COutputStreamBuffer();
    ~COutputStreamBuffer() override;

    COutputStreamBuffer(const COutputStreamBuffer&) = delete;
    COutputStreamBuffer& operator=(const COutputStreamBuffer&) = delete;

    void SetTarget(std::vector<uint8_t>* target) override;
    std::vector<uint8_t>* GetTarget() override;
    void Clear() override;
    void Reserve(size_t capacity) override;
    void WriteString(const std::string& text) override;
    void WriteText(const char* text) override;
    void WriteBytes(const void* data, size_t count) override;
    void WriteByte(char byte) override;
    bool IsEmpty() const override;

    // The target without a virtual call, for the stream that embeds this buffer and appends to
    // it directly.
    std::vector<uint8_t>& Target() { return *target_; }

private:
    std::vector<uint8_t> own_;
    std::vector<uint8_t>* target_;  // never null: the own storage unless SetTarget chose another
};
