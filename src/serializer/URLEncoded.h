// The URL-encoded form: the plain values of one object, positional like the binary vector,
// each percent-encoded and joined by "&". Nested objects and collections are not carried.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <portway/Stream.h>

#include "serializer/InputStreamBase.h"
#include "serializer/OutputSink.h"
#include "serializer/StreamBuffers.h"

// Reports code 22 for an object begun after a value was read, code 23 for every collection.
// Each read consumes one value and its "&"; past the last value every read sees empty text.
// A failed read stores 0 (false for bool) and has consumed the text up to the failing byte.
class CURLEncodedInput : public CInputStreamBase {
public:
    CURLEncodedInput();
    ~CURLEncodedInput() override;

    CURLEncodedInput(const CURLEncodedInput&) = delete;
    CURLEncodedInput& operator=(const CURLEncodedInput&) = delete;

    bool BeginObject(const char* name, uint32_t& version) override;  // version is not set
    bool BeginCollection(const char* name, size_t& count) override;  // always false
    bool End(size_t count) override;

    bool Read(const char* name, std::function<void(const DataSpan&)> consumer) override;  // false
    bool Read(const char* name, BM::CDateTime& value) override;  // not carried: false
    bool Read(const char* name, BM::CGuid& value) override;      // not carried: false
    bool Read(const char* name, std::wstring& value) override;   // emptied on failure
    // On failure the string holds the bytes decoded before the failing byte.
    bool Read(const char* name, std::string& value) override;
    // Numbers: an empty value reads as 0 and succeeds; otherwise the whole text must convert.
    bool Read(const char* name, double& value) override;
    bool Read(const char* name, float& value) override;
    bool Read(const char* name, uint64_t& value) override;
    bool Read(const char* name, int64_t& value) override;
    bool Read(const char* name, uint32_t& value) override;  // narrow integers must also fit
    bool Read(const char* name, int32_t& value) override;
    bool Read(const char* name, uint16_t& value) override;
    bool Read(const char* name, int16_t& value) override;
    bool Read(const char* name, uint8_t& value) override;
    bool Read(const char* name, bool& value) override;  // "true" or "false" in any letter case

private:
    bool ReadValueText(std::string& text);
    int TakeHexDigit();
    bool ReadSigned(int64_t& value);
    bool ReadUnsigned(uint64_t& value);
};

// Reports code 22 for an object begun once output exists, code 23 for every collection.
// Date/time, GUID and serialized data are silently not written.
class CURLEncodedOutput : public CV::IOutputStream {
public:
    CURLEncodedOutput();
    ~CURLEncodedOutput() override;

    CURLEncodedOutput(const CURLEncodedOutput&) = delete;
    CURLEncodedOutput& operator=(const CURLEncodedOutput&) = delete;

    void SetTarget(std::vector<uint8_t>* target) override;
    void SetBuffer(CV::IOutputStreamBuffer* buffer) override;  // null: the embedded buffer
    CV::IOutputStreamBuffer* GetBuffer() override;

    bool BeginObject(const char* name, uint32_t version) override;  // writes nothing
    bool BeginCollection(const char* name, size_t count) override;  // always false
    bool End(size_t count) override;

    void Write(const char* name, std::function<const DataSpan&()> producer) override;
    void Write(const char* name, const BM::CDateTime& value) override;
    void Write(const char* name, const BM::CGuid& value) override;
    void Write(const char* name, const std::wstring& value) override;
    void Write(const char* name, const std::string& value) override;
    void Write(const char* name, double value) override;
    void Write(const char* name, float value) override;
    void Write(const char* name, uint64_t value) override;
    void Write(const char* name, int64_t value) override;
    void Write(const char* name, uint32_t value) override;
    void Write(const char* name, int32_t value) override;
    void Write(const char* name, uint16_t value) override;
    void Write(const char* name, int16_t value) override;
    void Write(const char* name, uint8_t value) override;
    void Write(const char* name, bool value) override;

private:
    void WriteValue(const char* text, size_t length);
    void WriteUnsigned(uint64_t value);
    void WriteSigned(int64_t value);
    void WriteFixed(double value);

    COutputSink sink_;  // over the embedded buffer or the caller's
};

namespace URLEncoding {

// True for the bytes written as themselves: digits, ASCII letters, ^ _ ` } ~.
bool IsPlain(unsigned char byte);

}  // namespace URLEncoding
