// Fuzzes the URL-encoded reader with every typed read: the text is read once with each type
// alone and once with the types in turn. Every read must consume at least one byte until the
// data is used up (no read may stall), and a narrow string that was read must survive being
// written and read again unchanged.
#include <cstddef>
#include <cstdint>
#include <string>

#include <portway/DateTime.h>
#include <portway/Guid.h>

#include "FuzzSupport.h"
#include "serializer/URLEncoded.h"

namespace {

constexpr int kTypes = 16;

// One typed read into a fresh value, for the types whose read needs no further check.
template <typename T>
bool ReadAs(CURLEncodedInput& input) {
    T value{};
    return input.Read(nullptr, value);
}

// One read of the given type; true when it succeeded.
bool ReadOne(CURLEncodedInput& input, int type) {
    switch (type) {
        case 0: {
            std::string value;
            const bool read = input.Read(nullptr, value);
            if (read) {
                CURLEncodedOutput output;
                output.Write(nullptr, value);
                const std::vector<uint8_t>& text = *output.GetBuffer()->GetTarget();
                CURLEncodedInput again;
                again.SetData(DataSpan{text.data(), text.size()});
                std::string back;
                fuzz::Require(again.Read(nullptr, back) && back == value);
            }
            return read;
        }
        case 1:
            return ReadAs<std::wstring>(input);
        case 2:
            return ReadAs<double>(input);
        case 3:
            return ReadAs<float>(input);
        case 4:
            return ReadAs<uint64_t>(input);
        case 5:
            return ReadAs<int64_t>(input);
        case 6:
            return ReadAs<uint32_t>(input);
        case 7:
            return ReadAs<int32_t>(input);
        case 8:
            return ReadAs<uint16_t>(input);
        case 9:
            return ReadAs<int16_t>(input);
        case 10:
            return ReadAs<uint8_t>(input);
        case 11:
            return ReadAs<bool>(input);
        case 12:
            return ReadAs<BM::CDateTime>(input);
        case 13:
            return ReadAs<BM::CGuid>(input);
        case 14:
            return input.Read(nullptr, [](const DataSpan&) { std::abort(); });
        default: {
            size_t count = 0;
            return input.BeginCollection(nullptr, count);
        }
    }
}

// Reads until the data is used up; `typeOf` picks the type of each read.
template <typename TypeOf>
void ReadThrough(const uint8_t* data, size_t size, TypeOf typeOf) {
    CURLEncodedInput input;
    input.SetData(DataSpan{data, size});
    uint32_t version = 7;
    fuzz::Require(input.BeginObject(nullptr, version));
    CV::IInputStreamBuffer& buffer = *input.GetBuffer();
    for (size_t i = 0; buffer.GetCurrent() < buffer.GetEnd(); ++i) {
        const uint8_t* before = buffer.GetCurrent();
        const int type = typeOf(i);
        ReadOne(input, type);
        // Types 12 to 15 are not carried and read nothing; every other read moves on.
        if (type < 12) fuzz::Require(buffer.GetCurrent() > before);
        fuzz::Require(i <= 2 * size + kTypes);
    }
    fuzz::Require(!input.BeginObject(nullptr, version) || size == 0);
    // Past the last value every read sees empty text.
    for (int type = 0; type < 12; ++type) ReadOne(input, type);
    fuzz::Require(input.End(0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InstallDiagnosticsOnce();
    for (int type = 0; type < kTypes; ++type) {
        // The types that read nothing would never reach the end alone.
        if (type >= 12) continue;
        ReadThrough(data, size, [type](size_t) { return type; });
    }
    ReadThrough(data, size, [](size_t i) { return static_cast<int>(i % kTypes); });
    return 0;
}
