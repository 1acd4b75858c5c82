// ICU's UTF-8 <-> UTF-16 conversions, with U+FFFD for ill-formed input as the module has it.
// A per-thread scratch of 16-bit units carries the text between ICU and std::wstring.
#include <unicode/ustring.h>

#include <climits>

#include "w5_text/Codecs.h"

namespace bench {
namespace {

constexpr UChar32 kReplacement = 0xFFFD;

// The buffer grows but never shrinks, so after a long text it is larger than a later caller asked
// for and still holds old units. Callers must therefore rely on their own length, not on its size,
// and finish with the contents before the next call on the same thread overwrites them.
std::u16string& Scratch(size_t units) {
    thread_local std::u16string scratch;
    if (scratch.size() < units) scratch.resize(units);
    return scratch;
}

// Callers pass the byte count as capacity, which always suffices: a three-byte sequence becomes
// one unit, a four-byte one a surrogate pair, and an ill-formed byte at most one U+FFFD.
int32_t ToUtf16(const std::string& text, char16_t* out, size_t capacity) {
    UErrorCode error = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8WithSub(out, static_cast<int32_t>(capacity), &length, text.data(),
                         static_cast<int32_t>(text.size()), kReplacement, nullptr, &error);
    // Pure ASCII fills the buffer exactly, leaving no room for a terminator. ICU reports that as a
    // warning, which U_FAILURE lets through.
    return U_FAILURE(error) ? 0 : length;
}

std::string ToUtf8(const char16_t* text, size_t units) {
    std::string out(3 * units, '\0');  // a unit never takes more than 3 bytes
    UErrorCode error = U_ZERO_ERROR;
    int32_t length = 0;
    u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, text,
                       static_cast<int32_t>(units), kReplacement, nullptr, &error);
    out.resize(U_FAILURE(error) ? 0 : static_cast<size_t>(length));
    return out;
}

}  // namespace

std::wstring Utf8ToWideWithIcu(const std::string& text) {
    std::u16string& scratch = Scratch(text.size());
    const int32_t length = ToUtf16(text, scratch.data(), scratch.size());
    return std::wstring(scratch.begin(), scratch.begin() + length);
}

std::string WideToUtf8WithIcu(const std::wstring& text) {
    std::u16string& scratch = Scratch(text.size());
    // Each wide element must already be one UTF-16 unit, since the cast keeps only 16 bits where
    // wchar_t is wider.
    for (size_t i = 0; i < text.size(); ++i) scratch[i] = static_cast<char16_t>(text[i]);
    return ToUtf8(scratch.data(), text.size());
}

std::u16string Utf8ToUtf16WithIcu(const std::string& text) {
    std::u16string out(text.size(), u'\0');
    out.resize(static_cast<size_t>(ToUtf16(text, out.data(), out.size())));
    return out;
}

std::string Utf16ToUtf8WithIcu(const std::u16string& text) {
    return ToUtf8(text.data(), text.size());
}

}  // namespace bench
