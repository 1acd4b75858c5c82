// The typed, named input and output stream interfaces that converters read and write through.
// Slot order is binary interface with the host. Names may be null (an unnamed value).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <portway/DataSpan.h>
#include <portway/DateTime.h>
#include <portway/Guid.h>
#include <portway/StreamBuffer.h>
#include <portway/VirtualOverloads.h>

namespace CV {

// Every Read returns true when the value was read. The serialized-data consumer is called at
// most once with a span valid only during the call.
class IInputStream {
public:
    virtual ~IInputStream() = default;                                  // slot 0
    virtual void SetBuffer(IInputStreamBuffer* buffer) = 0;             // slot 1
    virtual IInputStreamBuffer* GetBuffer() = 0;                        // slot 2
    virtual size_t SetData(const DataSpan& data) = 0;                   // slot 3
    virtual bool BeginObject(const char* name, uint32_t& version) = 0;  // slot 4
    virtual bool BeginCollection(const char* name, size_t& count) = 0;  // slot 5
    virtual bool End(size_t count) = 0;                                 // slot 6
    PORTWAY_VIRTUAL_OVERLOADS(  // slots 7 to 21, the tables' order on both ABIs
        (virtual bool Read(const char* name,
                           std::function<void(const DataSpan&)> consumer) = 0;),  // slot 7
        (virtual bool Read(const char* name, BM::CDateTime& value) = 0;),         // slot 8
        (virtual bool Read(const char* name, BM::CGuid& value) = 0;),             // slot 9
        (virtual bool Read(const char* name, std::wstring& value) = 0;),          // slot 10
        (virtual bool Read(const char* name, std::string& value) = 0;),           // slot 11
        (virtual bool Read(const char* name, double& value) = 0;),                // slot 12
        (virtual bool Read(const char* name, float& value) = 0;),                 // slot 13
        (virtual bool Read(const char* name, uint64_t& value) = 0;),              // slot 14
        (virtual bool Read(const char* name, int64_t& value) = 0;),               // slot 15
        (virtual bool Read(const char* name, uint32_t& value) = 0;),              // slot 16
        (virtual bool Read(const char* name, int32_t& value) = 0;),               // slot 17
        (virtual bool Read(const char* name, uint16_t& value) = 0;),              // slot 18
        (virtual bool Read(const char* name, int16_t& value) = 0;),               // slot 19
        (virtual bool Read(const char* name, uint8_t& value) = 0;),               // slot 20
        (virtual bool Read(const char* name, bool& value) = 0;))                  // slot 21
};

// Writes return nothing: a stream that cannot write a value writes nothing. The producer's span
// must stay valid until the stream has copied the bytes.
class IOutputStream {
public:
    virtual ~IOutputStream() = default;                                // slot 0
    virtual void SetTarget(std::vector<uint8_t>* target) = 0;          // slot 1
    virtual void SetBuffer(IOutputStreamBuffer* buffer) = 0;           // slot 2
    virtual IOutputStreamBuffer* GetBuffer() = 0;                      // slot 3
    virtual bool BeginObject(const char* name, uint32_t version) = 0;  // slot 4
    virtual bool BeginCollection(const char* name, size_t count) = 0;  // slot 5
    virtual bool End(size_t count) = 0;                                // slot 6
    PORTWAY_VIRTUAL_OVERLOADS(  // slots 7 to 21, the tables' order on both ABIs
        (virtual void Write(const char* name,
                            std::function<const DataSpan&()> producer) = 0;),     // slot 7
        (virtual void Write(const char* name, const BM::CDateTime& value) = 0;),  // slot 8
        (virtual void Write(const char* name, const BM::CGuid& value) = 0;),      // slot 9
        (virtual void Write(const char* name, const std::wstring& value) = 0;),   // slot 10
        (virtual void Write(const char* name, const std::string& value) = 0;),    // slot 11
        (virtual void Write(const char* name, double value) = 0;),                // slot 12
        (virtual void Write(const char* name, float value) = 0;),                 // slot 13
        (virtual void Write(const char* name, uint64_t value) = 0;),              // slot 14
        (virtual void Write(const char* name, int64_t value) = 0;),               // slot 15
        (virtual void Write(const char* name, uint32_t value) = 0;),              // slot 16
        (virtual void Write(const char* name, int32_t value) = 0;),               // slot 17
        (virtual void Write(const char* name, uint16_t value) = 0;),              // slot 18
        (virtual void Write(const char* name, int16_t value) = 0;),               // slot 19
        (virtual void Write(const char* name, uint8_t value) = 0;),               // slot 20
        (virtual void Write(const char* name, bool value) = 0;))                  // slot 21
};

}  // namespace CV
