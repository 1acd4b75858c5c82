// GoogleMock stand-ins for the stream interfaces, for tests that need to see the exact calls a
// converter makes (order, names, stop points) or to make a stream fail on cue.
#pragma once

#include <gmock/gmock.h>

#include <portway/Stream.h>

namespace test {

// Until a test sets an action, GoogleMock answers with defaults: false, 0 or a null pointer, with
// reference arguments left untouched. A converter therefore sees a failed read unless the test
// returns true. Calls are checked for order only when the expectations are put in a sequence.
class MockInputStream : public CV::IInputStream {
public:
    MOCK_METHOD(void, SetBuffer, (CV::IInputStreamBuffer * buffer), (override));
    MOCK_METHOD(CV::IInputStreamBuffer*, GetBuffer, (), (override));
    MOCK_METHOD(size_t, SetData, (const DataSpan& data), (override));
    MOCK_METHOD(bool, BeginObject, (const char* name, uint32_t& version), (override));
    // The count travels back through the reference. To present two elements, an action has to set
    // argument 1 to 2 and also return true.
    MOCK_METHOD(bool, BeginCollection, (const char* name, size_t& count), (override));
    MOCK_METHOD(bool, End, (size_t count), (override));
    // The mock does not run the consumer by itself; an action must invoke it with a span for the
    // data to reach the converter.
    MOCK_METHOD(bool, Read, (const char* name, std::function<void(const DataSpan&)> consumer),
                (override));
    // The value overloads take non-const references, so the type of the caller's variable picks
    // the overload. An expectation needs a typed matcher to say which one it means. Names are C
    // strings: StrEq compares their text, a bare pointer only the address.
    MOCK_METHOD(bool, Read, (const char* name, BM::CDateTime& value), (override));
    MOCK_METHOD(bool, Read, (const char* name, BM::CGuid& value), (override));
    MOCK_METHOD(bool, Read, (const char* name, std::wstring& value), (override));
    MOCK_METHOD(bool, Read, (const char* name, std::string& value), (override));
    MOCK_METHOD(bool, Read, (const char* name, double& value), (override));
    MOCK_METHOD(bool, Read, (const char* name, float& value), (override));
    MOCK_METHOD(bool, Read, (const char* name, uint64_t& value), (override));
    MOCK_METHOD(bool, Read, (const char* name, int64_t& value), (override));
    MOCK_METHOD(bool, Read, (const char* name, uint32_t& value), (override));
    MOCK_METHOD(bool, Read, (const char* name, int32_t& value), (override));
    MOCK_METHOD(bool, Read, (const char* name, uint16_t& value), (override));
    MOCK_METHOD(bool, Read, (const char* name, int16_t& value), (override));
    MOCK_METHOD(bool, Read, (const char* name, uint8_t& value), (override));
    MOCK_METHOD(bool, Read, (const char* name, bool& value), (override));
};

// Write returns nothing, so on this side a false result can come only from BeginObject,
// BeginCollection or End.
class MockOutputStream : public CV::IOutputStream {
public:
    MOCK_METHOD(void, SetTarget, (std::vector<uint8_t> * target), (override));
    MOCK_METHOD(void, SetBuffer, (CV::IOutputStreamBuffer * buffer), (override));
    MOCK_METHOD(CV::IOutputStreamBuffer*, GetBuffer, (), (override));
    MOCK_METHOD(bool, BeginObject, (const char* name, uint32_t version), (override));
    MOCK_METHOD(bool, BeginCollection, (const char* name, size_t count), (override));
    MOCK_METHOD(bool, End, (size_t count), (override));
    // The producer runs only if an action calls it. It returns a reference, so the span behind it
    // must outlive its use.
    MOCK_METHOD(void, Write, (const char* name, std::function<const DataSpan&()> producer),
                (override));
    MOCK_METHOD(void, Write, (const char* name, const BM::CDateTime& value), (override));
    MOCK_METHOD(void, Write, (const char* name, const BM::CGuid& value), (override));
    MOCK_METHOD(void, Write, (const char* name, const std::wstring& value), (override));
    MOCK_METHOD(void, Write, (const char* name, const std::string& value), (override));
    MOCK_METHOD(void, Write, (const char* name, double value), (override));
    MOCK_METHOD(void, Write, (const char* name, float value), (override));
    MOCK_METHOD(void, Write, (const char* name, uint64_t value), (override));
    MOCK_METHOD(void, Write, (const char* name, int64_t value), (override));
    MOCK_METHOD(void, Write, (const char* name, uint32_t value), (override));
    MOCK_METHOD(void, Write, (const char* name, int32_t value), (override));
    MOCK_METHOD(void, Write, (const char* name, uint16_t value), (override));
    MOCK_METHOD(void, Write, (const char* name, int16_t value), (override));
    MOCK_METHOD(void, Write, (const char* name, uint8_t value), (override));
    // A string literal passed as value would land here, since pointer to bool is a standard
    // conversion and ranks above building a std::string.
    MOCK_METHOD(void, Write, (const char* name, bool value), (override));
};

}  // namespace test
