// The ways a host can hand an input stream new bytes while a document is open, for the tests
// that show each one ends that document: the stream's SetData, the buffer's own operations, a
// buffer the host implements itself, and a change of buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include <portway/DataSpan.h>
#include <portway/Stream.h>
#include <portway/StreamBuffer.h>

namespace test {

// A buffer of the host's own class, which the module sees only through its interface.
class HostBuffer final : public CV::IInputStreamBuffer {
public:
    size_t SetData(const DataSpan& data) override {
        data_ = data.data != nullptr ? data : DataSpan{};
        position_ = 0;
        return data_.size;
    }
    const DataSpan& GetData() const override { return data_; }
    size_t Assign(const std::vector<uint8_t>& bytes) override {
        if (&bytes != &own_) own_ = bytes;
        current_ = &own_;
        return SetData(DataSpan{own_.data(), own_.size()});
    }
    size_t Attach(std::vector<uint8_t>* source) override {
        if (source == nullptr) return Clear();
        current_ = source;
        return SetData(DataSpan{source->data(), source->size()});
    }
    std::vector<uint8_t>* GetVector() override { return current_; }
    size_t Clear() override {
        own_.clear();
        current_ = &own_;
        return SetData(DataSpan{});
    }
    bool ReadBytes(void* destination, size_t count) override {
        if (count > data_.size - position_) return false;
        if (count != 0) std::memcpy(destination, data_.data + position_, count);
        position_ += count;
        return true;
    }
    uint8_t ReadByte() override { return position_ < data_.size ? data_.data[position_++] : 0; }
    const uint8_t* Find(wchar_t character) const override {
        for (size_t i = position_; i < data_.size; ++i) {
            if (static_cast<wchar_t>(data_.data[i]) == character) return data_.data + i;
        }
        return nullptr;
    }
    const uint8_t* GetBegin() const override { return data_.data; }
    const uint8_t* GetCurrent() const override {
        return data_.data == nullptr ? nullptr : data_.data + position_;
    }
    const uint8_t* GetEnd() const override {
        return data_.data == nullptr ? nullptr : data_.data + data_.size;
    }
    size_t GetSize() const override { return data_.size; }
    void Limit(size_t count) override {
        if (count <= data_.size - position_) data_.size = position_ + count;
    }

private:
    std::vector<uint8_t> own_;
    std::vector<uint8_t>* current_ = &own_;
    DataSpan data_;
    size_t position_ = 0;
};

enum class Way {
    kStreamSetData,  // the stream's SetData
    kBufferSetData,  // SetData on the buffer in use
    kAssign,         // the buffer in use copies the bytes
    kAttach,         // the buffer in use reads the vector in place
    kClear,          // the buffer in use holds nothing; the bytes are not handed
    kHostBuffer,     // the host's own buffer (put under the stream first if it is not), SetData
};

// One way of bringing a document's bytes in, then another while it is open.
struct Handover {
    const char* what;
    Way first;
    Way next;
    bool sameSize;  // the new text is exactly as long as the old: Assign keeps its address
};

inline std::ostream& operator<<(std::ostream& out, const Handover& handover) {
    return out << handover.what;
}

inline const Handover kHandovers[] = {
    {"SetData on the stream", Way::kStreamSetData, Way::kStreamSetData, false},
    {"SetData on the buffer", Way::kBufferSetData, Way::kBufferSetData, false},
    {"Assign of a larger text", Way::kAssign, Way::kAssign, false},
    {"Assign of a text of the same size", Way::kAssign, Way::kAssign, true},
    {"Attach", Way::kAttach, Way::kAttach, false},
    {"Clear", Way::kAttach, Way::kClear, false},
    {"SetData on the host's buffer", Way::kHostBuffer, Way::kHostBuffer, false},
    {"the host's buffer put under the stream", Way::kBufferSetData, Way::kHostBuffer, false},
};

// Hands bytes to a stream in one of the ways, with a host buffer kept for the stream's life.
// Bytes handed in place (every way but Assign) must stay alive while they are read.
class BytesHandler {
public:
    explicit BytesHandler(CV::IInputStream& stream) : stream_(stream) {}

    void Hand(Way way, std::vector<uint8_t>& bytes) {
        const DataSpan span{bytes.data(), bytes.size()};
        switch (way) {
            case Way::kStreamSetData:
                stream_.SetData(span);
                break;
            case Way::kBufferSetData:
                stream_.GetBuffer()->SetData(span);
                break;
            case Way::kAssign:
                stream_.GetBuffer()->Assign(bytes);
                break;
            case Way::kAttach:
                stream_.GetBuffer()->Attach(&bytes);
                break;
            case Way::kClear:
                stream_.GetBuffer()->Clear();
                break;
            case Way::kHostBuffer:
                if (stream_.GetBuffer() != &host_) stream_.SetBuffer(&host_);
                host_.SetData(span);
                break;
        }
    }

    HostBuffer& Host() { return host_; }

private:
    CV::IInputStream& stream_;
    HostBuffer host_;
};

}  // namespace test
