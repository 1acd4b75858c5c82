#include "json/JsonValue.h"

#include <bit>
#include <cstring>
#include <limits>
#include <new>

#include "foundation/NumberText.h"
#include "foundation/SerializerCodes.h"
#include "foundation/Simd.h"
#include "foundation/TextEncoding.h"
#include "json/JsonReport.h"
#include "json/JsonScanner.h"

namespace {

constexpr char kNumberSource[] = "CVAbstractionLayer/NativeTools/Serializer/Helpers/JsonNumber";
constexpr char kConstSource[] = "CVAbstractionLayer/NativeTools/Serializer/Helpers/JsonConst";
// ReadToken reads the token for ReadFrom (and for an object's "Version") and reports as it.
constexpr char kNumberReadFrom[] = "CJsonNumber::ReadFrom";

bool EqualsIgnoringCase(std::string_view text, std::string_view word) {
    if (text.size() != word.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return true;
}

// Integer targets narrower than 64 bits go through the 64-bit conversion of their signedness.
template <typename T>
bool NarrowNumber(std::string_view text, T& value) {
    value = 0;
    if constexpr (std::numeric_limits<T>::is_signed) {
        int64_t wide = 0;
        if (!CJsonNumber::ToInt64(text, wide) || wide < std::numeric_limits<T>::min() ||
            wide > std::numeric_limits<T>::max())
            return false;
        value = static_cast<T>(wide);
    } else {
        uint64_t wide = 0;
        if (!CJsonNumber::ToUInt64(text, wide) || wide > std::numeric_limits<T>::max())
            return false;
        value = static_cast<T>(wide);
    }
    return true;
}

}  // namespace

// CJsonValue: nothing converts

CJsonValue::~CJsonValue() = default;

uint32_t CJsonValue::GetVersion() const {
    return 0;
}
CJsonValue* CJsonValue::FindItem(const char*) {
    return nullptr;
}
bool CJsonValue::GetSerializedData(SerializedDataConsumer) const {
    return false;
}

bool CJsonValue::Get(std::wstring& value) const {
    value.clear();
    return false;
}
bool CJsonValue::Get(std::string& value) const {
    value.clear();
    return false;
}
bool CJsonValue::Get(const char*& value) const {
    value = nullptr;
    return false;
}
bool CJsonValue::Get(double& value) const {
    value = 0.0;
    return false;
}
bool CJsonValue::Get(float& value) const {
    value = 0.0f;
    return false;
}
bool CJsonValue::Get(uint64_t& value) const {
    value = 0;
    return false;
}
bool CJsonValue::Get(int64_t& value) const {
    value = 0;
    return false;
}
bool CJsonValue::Get(uint32_t& value) const {
    value = 0;
    return false;
}
bool CJsonValue::Get(int32_t& value) const {
    value = 0;
    return false;
}
bool CJsonValue::Get(uint16_t& value) const {
    value = 0;
    return false;
}
bool CJsonValue::Get(int16_t& value) const {
    value = 0;
    return false;
}
bool CJsonValue::Get(uint8_t& value) const {
    value = 0;
    return false;
}
bool CJsonValue::Get(bool& value) const {
    value = false;
    return false;
}

bool CJsonValue::GetItemSerializedData(const char*, SerializedDataConsumer) {
    return false;
}

// The base answers every named read as a failed conversion; the base Get clears the output.
bool CJsonValue::GetItem(const char*, std::wstring& value) {
    return CJsonValue::Get(value);
}
bool CJsonValue::GetItem(const char*, std::string& value) {
    return CJsonValue::Get(value);
}
bool CJsonValue::GetItem(const char*, const char*& value) {
    return CJsonValue::Get(value);
}
bool CJsonValue::GetItem(const char*, double& value) {
    return CJsonValue::Get(value);
}
bool CJsonValue::GetItem(const char*, float& value) {
    return CJsonValue::Get(value);
}
bool CJsonValue::GetItem(const char*, uint64_t& value) {
    return CJsonValue::Get(value);
}
bool CJsonValue::GetItem(const char*, int64_t& value) {
    return CJsonValue::Get(value);
}
bool CJsonValue::GetItem(const char*, uint32_t& value) {
    return CJsonValue::Get(value);
}
bool CJsonValue::GetItem(const char*, int32_t& value) {
    return CJsonValue::Get(value);
}
bool CJsonValue::GetItem(const char*, uint16_t& value) {
    return CJsonValue::Get(value);
}
bool CJsonValue::GetItem(const char*, int16_t& value) {
    return CJsonValue::Get(value);
}
bool CJsonValue::GetItem(const char*, uint8_t& value) {
    return CJsonValue::Get(value);
}
bool CJsonValue::GetItem(const char*, bool& value) {
    return CJsonValue::Get(value);
}

// CJsonString

// The compact text's size word (and a string's place) fill the padding behind the base: a string
// or number takes three words, the base's two and the text's eight bytes; an object five. The
// Microsoft ABI reuses no tail padding, so there each of the first three takes a word more.
#ifdef _MSC_VER
static_assert(sizeof(void*) != 8 || (sizeof(CJsonString) == 32 && sizeof(CJsonNumber) == 32 &&
                                     sizeof(CJsonObject) == 56 && sizeof(CJsonArray) == 48));
#else
static_assert(sizeof(void*) != 8 || (sizeof(CJsonString) == 24 && sizeof(CJsonNumber) == 24 &&
                                     sizeof(CJsonObject) == 48 && sizeof(CJsonArray) == 48));
#endif

bool CJsonString::ReadFrom(CJsonScanner& scanner) {
    // The scanner puts the text where it is kept, and reports as GetString: a plain short text
    // goes inline without taking arena bytes first, a longer one is copied to the arena once,
    // and an escaped one is unescaped into the arena and taken from there (inline when it
    // ends up short). A string of a document keeps a longer plain text where it was scanned
    // instead: the document's text outlives it, and only Get(const char*&) needs a copy.
    if (place_ != 0 && scanner.ReadsDocument()) {
        bool borrowed = false;
        const bool read = scanner.ReadText<true>(text_, size_, &borrowed);
        place_ = borrowed ? place_ | kBorrowed : Place();
        return read;
    }
    return scanner.ReadText(text_, size_);
}

bool CJsonString::Get(std::wstring& value) const {
    const std::string_view text = Text();
    BM::UTF8ToUTF16(text.data(), text.size(), value);
    return true;
}

bool CJsonString::Get(std::string& value) const {
    value.assign(Text());
    return true;
}

bool CJsonString::Get(const char*& value) const {
    value = CText();
    return true;
}

bool CJsonString::Get(bool& value) const {
    value = false;
    const std::string_view text = Text();
    if (EqualsIgnoringCase(text, "true")) {
        value = true;
        return true;
    }
    return EqualsIgnoringCase(text, "false");
}

const char* CJsonString::BorrowedCText() const {
    // Only a string of a document borrows, so the document is there.
    return CJsonArena::DocumentOf(this, Place())->TextOf(*this).c_str();
}

const std::string& CJsonString::GetText() const {
    if (const CJsonDocument* document = CJsonArena::DocumentOf(this, Place()))
        return document->TextOf(*this);
    // A value outside any document has nobody to keep a copy: one per thread serves.
    thread_local std::string copy;
    copy.assign(Text());
    return copy;
}

// CJsonNumber

namespace {

// Bytes that end a number token: the C locale's whitespace, ",", "}" and "]".
struct NumberEnds {
    bool table[256] = {};
    constexpr NumberEnds() {
        for (const unsigned char byte : {' ', '\t', '\n', '\v', '\f', '\r', ',', '}', ']'})
            table[byte] = true;
    }
};
constexpr NumberEnds kNumberEnds;

// FindNumberEnd past the first bytes of a token.
[[gnu::noinline]] const char* FindLongNumberEnd(const char* p, const char* end) {
#if PORTWAY_HAVE_SSE2
    // Sixteen bytes at a time: the bytes up to 0x20 and ",", "}", "]" are candidates, and the
    // table settles the few control bytes among them that do not end a token.
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i brace = _mm_set1_epi8('}');
    const __m128i bracket = _mm_set1_epi8(']');
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i low = _mm_cmpeq_epi8(_mm_max_epu8(bytes, space), space);
        const __m128i marks = _mm_or_si128(
            _mm_cmpeq_epi8(bytes, comma),
            _mm_or_si128(_mm_cmpeq_epi8(bytes, brace), _mm_cmpeq_epi8(bytes, bracket)));
        auto candidates = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(low, marks)));
        for (; candidates != 0; candidates &= candidates - 1) {
            const char* candidate = p + std::countr_zero(candidates);
            if (kNumberEnds.table[static_cast<unsigned char>(*candidate)]) return candidate;
        }
    }
#endif
    for (; p < end; ++p) {
        if (kNumberEnds.table[static_cast<unsigned char>(*p)]) return p;
    }
    return end;
}

// ReadToken, kept inline in ReadFrom. Most tokens are short: their first bytes are looked at
// one by one before blocks of them are.
[[gnu::always_inline]] inline bool ReadNumberToken(CJsonScanner& scanner, std::string_view& token) {
    const char* const begin = scanner.Position();
    const char* const end = scanner.End();
    if (begin < end) {
        const auto endsAt = [end](const char* at) {
            return at == end || kNumberEnds.table[static_cast<unsigned char>(*at)];
        };
        const char* p = begin + 1;
        if (!endsAt(p) && !endsAt(++p) && !endsAt(++p)) p = FindLongNumberEnd(p + 1, end);
        if (p != end) {
            token = std::string_view(begin, static_cast<size_t>(p - begin));
            scanner.Advance(token.size());
            return true;
        }
        scanner.Advance(static_cast<size_t>(end - begin));
    }
    JsonReport::Report(kNumberSource, kNumberReadFrom, __LINE__, SerializerCode::kNumberEnd);
    return false;
}

}  // namespace

bool CJsonNumber::ReadToken(CJsonScanner& scanner, std::string_view& token) {
    return ReadNumberToken(scanner, token);
}

CJsonNumber* CJsonNumber::MakeNumber(CJsonArena& arena, std::string_view token) {
    auto* number = new (arena.Allocate(sizeof(CJsonNumber))) CJsonNumber();
    // No token (a failed read) leaves the value empty.
    if (!token.empty()) number->size_ = number->text_.Copy(arena, token.data(), token.size());
    return number;
}

bool CJsonNumber::ReadShared(CJsonScanner& scanner, CJsonValue*& slot) {
    CJsonScanner::SharedNumbers& shared = scanner.Shared();
    shared.Count();
    std::string_view token;
    const bool read = ReadNumberToken(scanner, token);
    const size_t size = token.size();
    if (!read || size > decltype(text_)::kLongestInline) {
        // A failed read leaves an empty value, as a new value's failed read does.
        slot = MakeNumber(scanner.Arena(), token);
        return read;
    }
    // The token's bytes and zeros behind them; a token ends before the text does, so a whole
    // word is there to load when eight bytes remain.
    uint64_t bytes = 0;
    if (scanner.End() - token.data() >= 8 && std::endian::native == std::endian::little) {
        std::memcpy(&bytes, token.data(), 8);
        bytes &= ~uint64_t{0} >> (64 - 8 * size);  // a token has one to eight bytes here
    } else {
        std::memcpy(&bytes, token.data(), size);
    }
    // An empty entry holds no bytes, which no token has: its first byte starts a number.
    const size_t entry = CJsonScanner::SharedNumbers::EntryOf(bytes);
    if (shared.bytes[entry] == bytes && shared.sizes[entry] == size) {
        ++shared.found;
        slot = shared.values[entry];
        return true;
    }
    CJsonNumber* const number = MakeNumber(scanner.Arena(), token);
    shared.bytes[entry] = bytes;
    shared.sizes[entry] = size;
    shared.values[entry] = number;
    slot = number;
    return true;
}

bool CJsonNumber::ToDouble(std::string_view text, double& value) {
    return BM::Number::ParseWholeDouble(text.data(), text.data() + text.size(), value);
}

namespace {

// Up to limit decimal digits and nothing else: the value the full conversion would give,
// without it. False for any other text, which then takes the full conversion.
bool PlainDigits(std::string_view text, size_t limit, uint64_t& value) {
    if (text.empty() || text.size() > limit) return false;
    uint64_t result = 0;
    for (const char c : text) {
        const auto digit = static_cast<unsigned>(static_cast<unsigned char>(c) - '0');
        if (digit > 9) return false;
        result = result * 10 + digit;
    }
    value = result;
    return true;
}

}  // namespace

bool CJsonNumber::ToUInt64(std::string_view text, uint64_t& value) {
    value = 0;
    if (PlainDigits(text, 19, value)) return true;  // below 10^19 < 2^64
    // The C conversion would wrap a negative text around instead of failing.
    if (text.empty() || text.front() == '-') return false;
    size_t consumed = 0;
    const bool inRange =
        BM::Number::ParseUInt64(text.data(), text.data() + text.size(), value, consumed);
    if (inRange && consumed == text.size()) return true;
    value = 0;
    return false;
}

bool CJsonNumber::ToInt64(std::string_view text, int64_t& value) {
    value = 0;
    const bool negative = !text.empty() && text.front() == '-';
    uint64_t magnitude = 0;
    // 18 digits stay below 10^18 < 2^63, so either sign fits.
    if (PlainDigits(negative ? text.substr(1) : text, 18, magnitude)) {
        value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
        return true;
    }
    if (text.empty()) return false;
    size_t consumed = 0;
    const bool inRange =
        BM::Number::ParseInt64(text.data(), text.data() + text.size(), value, consumed);
    if (inRange && consumed == text.size()) return true;
    value = 0;
    return false;
}

bool CJsonNumber::ReadFrom(CJsonScanner& scanner) {
    std::string_view token;
    if (!ReadNumberToken(scanner, token)) return false;
    size_ = text_.Copy(scanner.Arena(), token.data(), token.size());
    return true;
}

bool CJsonNumber::Get(double& value) const {
    return ToDouble(GetText(), value);
}

bool CJsonNumber::Get(float& value) const {
    value = 0.0f;
    double wide = 0.0;
    constexpr double kLargest = std::numeric_limits<float>::max();
    // Written so that NaN, which is within no range, fails too.
    if (!ToDouble(GetText(), wide) || !(wide >= -kLargest && wide <= kLargest)) return false;
    value = static_cast<float>(wide);
    return true;
}

bool CJsonNumber::Get(uint64_t& value) const {
    return ToUInt64(GetText(), value);
}
bool CJsonNumber::Get(int64_t& value) const {
    return ToInt64(GetText(), value);
}
bool CJsonNumber::Get(uint32_t& value) const {
    return NarrowNumber(GetText(), value);
}
bool CJsonNumber::Get(int32_t& value) const {
    return NarrowNumber(GetText(), value);
}
bool CJsonNumber::Get(uint16_t& value) const {
    return NarrowNumber(GetText(), value);
}
bool CJsonNumber::Get(int16_t& value) const {
    return NarrowNumber(GetText(), value);
}
bool CJsonNumber::Get(uint8_t& value) const {
    return NarrowNumber(GetText(), value);
}

bool CJsonNumber::Get(bool& value) const {
    uint64_t wide = 0;
    const bool converted = ToUInt64(GetText(), wide);
    value = wide != 0;
    return converted;
}

// CJsonConst

bool CJsonConst::ReadFrom(CJsonScanner& scanner) {
    const char first = scanner.AtEnd() ? '\0' : scanner.Peek();
    uint32_t value = 0;
    std::string_view word;
    const wchar_t* wideWord = nullptr;
    switch (first) {
        case 't':
        case 'T':
            value = kTrue, word = "true", wideWord = L"true";
            break;
        case 'f':
        case 'F':
            value = kFalse, word = "false", wideWord = L"false";
            break;
        case 'n':
        case 'N':
            value = kNull, word = "null", wideWord = L"null";
            break;
        default:
            JsonReport::Report(kConstSource, "CJsonConst::ReadFrom", __LINE__,
                               SerializerCode::kConstUnrecognized);
            return false;
    }
    const auto available = static_cast<size_t>(scanner.End() - scanner.Position());
    if (available < word.size() ||
        !EqualsIgnoringCase(std::string_view(scanner.Position(), word.size()), word)) {
        JsonReport::Report(kConstSource, "CJsonConst::ReadFrom", __LINE__,
                           SerializerCode::kConstExpected, wideWord);
        return false;
    }
    scanner.Advance(word.size());
    if (scanner.AtEnd()) {
        JsonReport::Report(kConstSource, "CJsonConst::ReadFrom", __LINE__,
                           SerializerCode::kConstEnd);
        return false;
    }
    value_ = value;
    return true;
}

template <typename T>
bool CJsonConst::GetNumber(T& value) const {
    value = value_ == kTrue ? T(1) : T(0);
    return value_ == kTrue || value_ == kFalse;
}

bool CJsonConst::Get(std::wstring& value) const {
    value = value_ == kTrue ? L"true" : value_ == kFalse ? L"false" : L"";
    return value_ != 0;
}

bool CJsonConst::Get(std::string& value) const {
    value = value_ == kTrue ? "true" : value_ == kFalse ? "false" : "";
    return value_ != 0;
}

bool CJsonConst::Get(double& value) const {
    return GetNumber(value);
}
bool CJsonConst::Get(float& value) const {
    return GetNumber(value);
}
bool CJsonConst::Get(uint64_t& value) const {
    return GetNumber(value);
}
bool CJsonConst::Get(int64_t& value) const {
    return GetNumber(value);
}
bool CJsonConst::Get(uint32_t& value) const {
    return GetNumber(value);
}
bool CJsonConst::Get(int32_t& value) const {
    return GetNumber(value);
}
bool CJsonConst::Get(uint16_t& value) const {
    return GetNumber(value);
}
bool CJsonConst::Get(int16_t& value) const {
    return GetNumber(value);
}
bool CJsonConst::Get(uint8_t& value) const {
    return GetNumber(value);
}
bool CJsonConst::Get(bool& value) const {
    return GetNumber(value);
}
