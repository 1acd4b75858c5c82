// Shared by the converter suites: converters wired to mock streams, a builder for binary
// vector bytes written by hand from the byte rules, and the plumbing a host uses to hand bytes
// to a reader and take them from a writer.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <portway/Converter.h>

#include "support/BinaryVectorBytes.h"
#include "support/RecordScalars.h"

namespace test {

// A converter of class Base whose stream is the one given (typically a mock) instead of one
// made for a format. Format 99 makes no stream, so only the injected one is there.
template <typename Base>
class OnStream : public Base {
public:
    explicit OnStream(std::shared_ptr<CV::IInputStream> input) : Base(99, true) {
        this->input_ = std::move(input);
    }
    explicit OnStream(std::shared_ptr<CV::IOutputStream> output) : Base(99, false) {
        this->output_ = std::move(output);
    }
};

using Bytes = BinaryVectorBytes;

// What a writer produced so far: the output stream buffer's target.
inline std::vector<uint8_t> WrittenBytes(CV::IConverter& writer) {
    return *writer.GetOutputStream()->GetBuffer()->GetTarget();
}

inline std::string WrittenText(CV::IConverter& writer) {
    const std::vector<uint8_t> bytes = WrittenBytes(writer);
    return std::string(bytes.begin(), bytes.end());
}

// Hands bytes to a reader in place, as the module's browser and subscription do; the bytes
// must outlive the reading.
inline void HandBytes(CV::IConverter& reader, const std::vector<uint8_t>& bytes) {
    reader.GetInputStream()->GetBuffer()->SetData(DataSpan{bytes.data(), bytes.size()});
}

inline std::vector<uint8_t> ToBytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Wide text holds UTF-16 code units on every platform, so characters beyond the basic plane
// are spelled as surrogate pairs here. The UTF-8 twin is what the JSON writer must produce.
inline const std::wstring kNonAscii = L"Gr\x00FC\x00DF \x6771\x4EAC \xD83D\xDE00";
inline const std::string kNonAsciiUtf8 =
    "Gr\xC3\xBC\xC3\x9F \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x98\x80";

inline std::wstring LongText(size_t length) {
    std::wstring text;
    text.reserve(length);
    for (size_t i = 0; i < length; ++i) text.push_back(static_cast<wchar_t>(L'a' + i % 26));
    return text;
}


inline std::string Narrow(const std::wstring& ascii) {
    return std::string(ascii.begin(), ascii.end());
}

}  // namespace test
