// The byte buffers behind every stream. Slot order is binary interface with the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <portway/DataSpan.h>

namespace CV {

// Bytes handed in with SetData or Attach are read in place: the caller keeps them alive and
// unchanged until reading is done. Reading past the end fails by result, never by exception.
class IInputStreamBuffer {
public:
    virtual ~IInputStreamBuffer() = default;                                  // slot 0
    virtual size_t SetData(const DataSpan& data) = 0;                         // slot 1
    virtual const DataSpan& GetData() const = 0;                              // slot 2
    virtual size_t Assign(const std::vector<uint8_t>& bytes) = 0;             // slot 3 (copies)
    virtual size_t Attach(std::vector<uint8_t>* source) = 0;                  // slot 4 (in place)
    virtual std::vector<uint8_t>* GetVector() = 0;                            // slot 5
    virtual size_t Clear() = 0;                                               // slot 6
    virtual bool ReadBytes(void* destination, size_t count) = 0;              // slot 7
    virtual uint8_t ReadByte() = 0;                                           // slot 8: 0 at end
    virtual const uint8_t* Find(wchar_t character) const = 0;                 // slot 9
    virtual const uint8_t* GetBegin() const = 0;                              // slot 10
    virtual const uint8_t* GetCurrent() const = 0;                            // slot 11
    virtual const uint8_t* GetEnd() const = 0;                                // slot 12
    virtual size_t GetSize() const = 0;                                       // slot 13
    virtual void Limit(size_t count) = 0;                                     // slot 14
};

// Output always appends to a plain byte vector; nothing adds a terminating NUL.
class IOutputStreamBuffer {
public:
    virtual ~IOutputStreamBuffer() = default;                                 // slot 0
    virtual void SetTarget(std::vector<uint8_t>* target) = 0;                 // slot 1
    virtual std::vector<uint8_t>* GetTarget() = 0;                            // slot 2
    virtual void Clear() = 0;                                                 // slot 3
    virtual void Reserve(size_t capacity) = 0;                                // slot 4
    virtual void WriteString(const std::string& text) = 0;                    // slot 5
    virtual void WriteText(const char* text) = 0;                             // slot 6
    virtual void WriteBytes(const void* data, size_t count) = 0;              // slot 7
    virtual void WriteByte(char byte) = 0;                                    // slot 8
    virtual bool IsEmpty() const = 0;                                         // slot 9
};

}  // namespace CV
