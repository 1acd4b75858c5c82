/*
 * Converts values to percent-encoded text and back, matching them by order alone: the names passed
 * in are ignored. Each typed read that is carried goes through ReadValueText, which decodes one
 * value and steps over its separator, and then converts the text. Each typed write formats its
 * value and hands the text to WriteValue, which escapes it. The only state between calls is the
 * buffer: its read position on input and whether it is empty on output decide if an object may
 * still begin. Values must therefore be read in the order in which they were written.
 */
#include "serializer/URLEncoded.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include <portway/Strings.h>

#include "foundation/Diagnostics.h"
#include "foundation/Hex.h"
#include "foundation/NumberText.h"
#include "foundation/ReleaseOnReturn.h"
#include "foundation/SerializerCodes.h"

namespace {

constexpr const char* kInputFile = "CVAbstractionLayer/NativeTools/Serializer/URLEncodedInput";
constexpr const char* kOutputFile = "CVAbstractionLayer/NativeTools/Serializer/URLEncodedOutput";

constexpr std::array<bool, 256> MakePlainTable() {
    std::array<bool, 256> plain{};
    for (int c = '0'; c <= '9'; ++c) plain[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c) plain[c] = true;
    for (int c = 'a'; c <= 'z'; ++c) plain[c] = true;
    for (const char c : {'^', '_', '`', '}', '~'}) plain[static_cast<unsigned char>(c)] = true;
    return plain;
}

constexpr std::array<bool, 256> kPlain = MakePlainTable();

// The callers pass their own function name and __LINE__; taken in here, every report would point
// at this helper.
void Report(const char* file, const char* function, unsigned int line, uint32_t code) {
    if (!BM::Diag::IsMessageEnabled(BM::Diag::kErrorLevel)) return;
    const DiagLocation location{file, function, line};
    BM::Diag::ReportMessage(location, BM::Diag::kErrorLevel, code);  // texts take no argument
}

bool IsDigit(char byte) {
    return byte >= '0' && byte <= '9';
}

// Only the text is folded to lower case, so the word must be given in lower case or it can never
// match.
bool EqualsIgnoringCase(const std::string& text, const char* word) {
    const size_t length = std::strlen(word);
    if (text.size() != length) return false;
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return true;
}

// A narrow integer read through its 64-bit form: stored only when the text converts and fits.
template <typename Narrow, typename Wide>
bool StoreIfFits(bool read, Wide wide, Narrow& value) {
    // Every caller pairs types of the same signedness, which keeps the comparisons free of sign
    // conversion. For example "70000" read as uint16_t arrives as 70000, exceeds 65535, and gives
    // 0 and false, although its text has been consumed.
    if (read && wide >= std::numeric_limits<Narrow>::min() &&
        wide <= std::numeric_limits<Narrow>::max()) {
        value = static_cast<Narrow>(wide);
        return true;
    }
    value = 0;
    return false;
}

// The text must convert whole, and start with a digit or a sign (no white space, no "inf"
// without a sign). Positive infinity is the mark of overflow and fails.
template <typename T, typename Parse>
bool ReadFloating(bool readText, const std::string& text, T& value, Parse parse) {
    // Set first, so that every failing return below leaves 0 behind.
    value = 0;
    if (!readText) return false;
    if (text.empty()) return true;
    if (!IsDigit(text[0]) && text[0] != '-' && text[0] != '+') return false;
    T parsed = 0;
    size_t consumed = 0;
    parse(text.data(), text.data() + text.size(), parsed, consumed);
    // The parser's own result is not used. Since consumed starts at 0 and the text is not empty
    // here, a parse that takes nothing fails this length check too.
    if (consumed != text.size() || (std::isinf(parsed) && parsed > 0)) return false;
    value = parsed;
    return true;
}

}  // namespace

namespace URLEncoding {

bool IsPlain(unsigned char byte) {
    return kPlain[byte];
}

}  // namespace URLEncoding

// ---- CURLEncodedInput ---------------------------------------------------------------------

CURLEncodedInput::CURLEncodedInput() = default;

CURLEncodedInput::~CURLEncodedInput() = default;

bool CURLEncodedInput::BeginObject(const char*, uint32_t&) {
    // The read position stands in for a depth count: until something has been consumed, any number
    // of objects may begin. Without data both pointers are null, compare equal, and the object is
    // accepted.
    if (buffer_->GetCurrent() <= buffer_->GetBegin()) return true;
    Report(kInputFile, "CURLEncodedInput::BeginObject", __LINE__,
           SerializerCode::kUrlEncodedObject);
    return false;
}

bool CURLEncodedInput::BeginCollection(const char*, size_t&) {
    Report(kInputFile, "CURLEncodedInput::BeginCollection", __LINE__,
           SerializerCode::kUrlEncodedCollection);
    return false;
}

// Objects leave no mark in the text, so there is nothing to consume or to match against a begin.
bool CURLEncodedInput::End(size_t) {
    return true;
}

int CURLEncodedInput::TakeHexDigit() {
    // At the end of the data nothing is taken; otherwise the byte is consumed, digit or not.
    const uint8_t* current = buffer_->GetCurrent();
    // The limit is the end of the data, not the end of the value. In "%4&5" the second call takes
    // the "&" and the value fails, which leaves the next read at "5".
    if (current == nullptr || current >= buffer_->GetEnd()) return -1;
    return BM::Hex::Value(buffer_->ReadByte());
}

// Decodes from the read position to the next separator or the end of the data. For "a%26b&7" it
// copies "a", turns %26 into "&", copies "b" and steps over the separator, giving "a&b" with the
// next read at "7". A "+" stays a plus sign; it does not stand for a space.
bool CURLEncodedInput::ReadValueText(std::string& text) {
    text.clear();
    // Searched for in the text as it stands, before decoding, so an "&" that comes out of an
    // escape cannot end the value.
    const uint8_t* separator = buffer_->Find(L'&');
    const uint8_t* stop = separator != nullptr ? separator : buffer_->GetEnd();
    for (;;) {
        const uint8_t* current = buffer_->GetCurrent();
        if (current == nullptr || current >= stop) break;
        const auto* percent = static_cast<const uint8_t*>(
            std::memchr(current, '%', static_cast<size_t>(stop - current)));
        // The current byte lies before stop, so a run of 0 can only mean that a percent sign is
        // next. Each pass therefore consumes something and the loop ends.
        const size_t run = static_cast<size_t>((percent != nullptr ? percent : stop) - current);
        if (run != 0) {
            // Plain bytes stand for themselves and are copied in one piece.
            const size_t old = text.size();
            text.resize(old + run);
            if (!buffer_->ReadBytes(text.data() + old, run)) return false;
            continue;
        }
        buffer_->ReadByte();  // the percent sign
        const int high = TakeHexDigit();
        if (high < 0) return false;
        const int low = TakeHexDigit();
        if (low < 0) return false;
        // The first digit is the upper half: "%41" gives 4 * 16 + 1 = 65, the letter A.
        text.push_back(static_cast<char>((high << 4) | low));
    }
    // Exactly one separator goes with each value, so "1&&2" reads as "1", an empty value and "2".
    if (separator != nullptr && buffer_->GetCurrent() == separator) buffer_->ReadByte();
    return true;
}

bool CURLEncodedInput::ReadSigned(int64_t& value) {
    value = 0;
    std::string text;
    if (!ReadValueText(text)) return false;
    if (text.empty()) return true;
    // Checked before parsing, so leading white space fails whatever the parser itself would
    // accept.
    if (!IsDigit(text[0]) && text[0] != '-' && text[0] != '+') return false;
    int64_t parsed = 0;
    size_t consumed = 0;
    // The limits themselves are valid values; only a range error is overflow.
    if (!BM::Number::ParseInt64(text.data(), text.data() + text.size(), parsed, consumed) ||
        consumed != text.size()) {
        return false;
    }
    // Stored only after the whole text has converted; "12x" leaves the 0 set at the top.
    value = parsed;
    return true;
}

bool CURLEncodedInput::ReadUnsigned(uint64_t& value) {
    value = 0;
    std::string text;
    if (!ReadValueText(text)) return false;
    if (text.empty()) return true;
    // No sign is allowed here, so "+5" fails although the signed read lets a plus through to its
    // parser.
    if (!IsDigit(text[0])) return false;
    uint64_t parsed = 0;
    size_t consumed = 0;
    if (!BM::Number::ParseUInt64(text.data(), text.data() + text.size(), parsed, consumed) ||
        consumed != text.size()) {
        return false;
    }
    value = parsed;
    return true;
}

// This read and the date/time and GUID reads below consume nothing. The output stream leaves the
// same members out, so the values that follow still line up.
bool CURLEncodedInput::Read(const char*, std::function<void(const DataSpan&)> consumer) {
    BM::TakeCallable(consumer);  // released unused
    return false;
}

bool CURLEncodedInput::Read(const char*, BM::CDateTime&) {
    return false;
}

bool CURLEncodedInput::Read(const char*, BM::CGuid&) {
    return false;
}

bool CURLEncodedInput::Read(const char*, std::wstring& value) {
    std::string text;
    if (!ReadValueText(text)) {
        value.clear();
        return false;
    }
    // Converted only once all escapes are decoded, because one character may span several of them:
    // "%C3%A9" is a single é.
    value = BM::UTF8StringToUTF16String(text);
    return true;
}

bool CURLEncodedInput::Read(const char*, std::string& value) {
    return ReadValueText(value);
}

bool CURLEncodedInput::Read(const char*, double& value) {
    std::string text;
    const bool read = ReadValueText(text);
    return ReadFloating(read, text, value, BM::Number::ParseDouble);
}

bool CURLEncodedInput::Read(const char*, float& value) {
    std::string text;
    const bool read = ReadValueText(text);
    // Parsed as a float directly; going through double and narrowing could round twice.
    return ReadFloating(read, text, value, BM::Number::ParseFloat);
}

bool CURLEncodedInput::Read(const char*, uint64_t& value) {
    return ReadUnsigned(value);
}

bool CURLEncodedInput::Read(const char*, int64_t& value) {
    return ReadSigned(value);
}

bool CURLEncodedInput::Read(const char*, uint32_t& value) {
    uint64_t wide = 0;
    const bool read = ReadUnsigned(wide);
    return StoreIfFits(read, wide, value);
}

bool CURLEncodedInput::Read(const char*, int32_t& value) {
    int64_t wide = 0;
    const bool read = ReadSigned(wide);
    return StoreIfFits(read, wide, value);
}

bool CURLEncodedInput::Read(const char*, uint16_t& value) {
    uint64_t wide = 0;
    const bool read = ReadUnsigned(wide);
    return StoreIfFits(read, wide, value);
}

bool CURLEncodedInput::Read(const char*, int16_t& value) {
    int64_t wide = 0;
    const bool read = ReadSigned(wide);
    return StoreIfFits(read, wide, value);
}

bool CURLEncodedInput::Read(const char*, uint8_t& value) {
    uint64_t wide = 0;
    const bool read = ReadUnsigned(wide);
    return StoreIfFits(read, wide, value);
}

// Unlike the numbers, an empty value fails here, and so does a read past the last value. "1" and
// "0" are not accepted either.
bool CURLEncodedInput::Read(const char*, bool& value) {
    value = false;
    std::string text;
    if (!ReadValueText(text)) return false;
    if (EqualsIgnoringCase(text, "true")) {
        value = true;
        return true;
    }
    // The stored value is false whether this matches or not; only the result tells a real "false"
    // from bad text.
    return EqualsIgnoringCase(text, "false");
}

// ---- CURLEncodedOutput --------------------------------------------------------------------

CURLEncodedOutput::CURLEncodedOutput() = default;

CURLEncodedOutput::~CURLEncodedOutput() = default;

void CURLEncodedOutput::SetTarget(std::vector<uint8_t>* target) {
    // Applies to the buffer in use, so after SetBuffer it is the caller's buffer that gets the new
    // target.
    sink_.Buffer()->SetTarget(target);
}

void CURLEncodedOutput::SetBuffer(CV::IOutputStreamBuffer* buffer) {
    sink_.SetBuffer(buffer);
}

CV::IOutputStreamBuffer* CURLEncodedOutput::GetBuffer() {
    return sink_.Buffer();
}

bool CURLEncodedOutput::BeginObject(const char*, uint32_t) {
    // The whole buffer counts, not just what this stream wrote: a target that already holds bytes
    // refuses the object.
    if (sink_.Buffer()->IsEmpty()) return true;
    Report(kOutputFile, "CURLEncodedOutput::BeginObject", __LINE__,
           SerializerCode::kUrlEncodedObject);
    return false;
}

bool CURLEncodedOutput::BeginCollection(const char*, size_t) {
    Report(kOutputFile, "CURLEncodedOutput::BeginCollection", __LINE__,
           SerializerCode::kUrlEncodedCollection);
    return false;
}

bool CURLEncodedOutput::End(size_t) {
    return true;
}

// Escapes the text piece by piece into room opened in the sink. The length is passed in and no
// terminator is looked for, so zero bytes inside a string are written as "%00".
void CURLEncodedOutput::WriteValue(const char* text, size_t length) {
    CV::IOutputStreamBuffer& buffer = *sink_.Buffer();
    const bool first = buffer.IsEmpty();
    // Reserved before anything is written, so that a failure there leaves the buffer as it was.
    buffer.Reserve(3 * length);
    // The separator goes with the first piece, then up to three bytes per byte. A value that
    // fails half way is taken back out of the embedded buffer.
    const size_t piece = (sink_.LargestRoom() - 1) / 3;
    const COutputSink::Mark mark = sink_.Here();
    try {
        size_t done = 0;
        bool separate = !first;
        // The body runs at least once, so an empty value still writes its separator when the
        // buffer already holds something.
        do {
            // The piece size leaves room for the separator and the longest encoding: with a
            // largest room of 100 it is (100 - 1) / 3 = 33, and 1 + 3 * 33 is exactly 100.
            const size_t take = length - done < piece ? length - done : piece;
            char* out = sink_.Open((separate ? 1 : 0) + 3 * take);
            if (separate) *out++ = '&';
            // Later pieces continue the same value; another "&" there would cut it in two.
            separate = false;
            for (size_t i = done; i < done + take; ++i) {
                // char may be signed, and a byte above 0x7F would then index the table with a
                // negative number.
                const auto byte = static_cast<unsigned char>(text[i]);
                if (kPlain[byte]) {
                    *out++ = static_cast<char>(byte);
                } else {
                    // The upper four bits come first: 0x2D becomes "%", then entry 2, then entry
                    // 13, which reads "%2D".
                    out[0] = '%';
                    out[1] = BM::Hex::kUpper[byte >> 4];
                    out[2] = BM::Hex::kUpper[byte & 0x0F];
                    out += 3;
                }
            }
            // The room was asked for at three bytes per input byte; the true end is passed because
            // plain bytes take only one.
            sink_.Close(out);
            done += take;
        } while (done < length);
    } catch (...) {
        // Left in place, the pieces already written would later be read as a complete value.
        sink_.Rewind(mark);
        throw;
    }
}

void CURLEncodedOutput::WriteUnsigned(uint64_t value) {
    char digits[BM::Number::kIntegerBufferSize];
    WriteValue(digits, BM::Number::FormatUInt64(value, digits));
}

// The minus sign is escaped like other punctuation, so -5 is written as "%2D5"; the reader decodes
// it before it parses the number.
void CURLEncodedOutput::WriteSigned(int64_t value) {
    char digits[BM::Number::kIntegerBufferSize];
    WriteValue(digits, BM::Number::FormatInt64(value, digits));
}

// With six decimals 1.5 goes out as "1%2E500000", and a value as small as 0.0000001 comes back as
// 0.
void CURLEncodedOutput::WriteFixed(double value) {
    char text[BM::Number::kFixedBufferSize];
    WriteValue(text, BM::Number::FormatFixed(value, 6, text));
}

// The producer is never called, and no separator is written to hold its place.
void CURLEncodedOutput::Write(const char*, std::function<const DataSpan&()> producer) {
    BM::TakeCallable(producer);  // released unused
}

void CURLEncodedOutput::Write(const char*, const BM::CDateTime&) {}

void CURLEncodedOutput::Write(const char*, const BM::CGuid&) {}

void CURLEncodedOutput::Write(const char*, const std::wstring& value) {
    const std::string text = BM::UTF16StringToUTF8String(value);
    // The length is that of the UTF-8 text, not of the wide string: "€" is one character but three
    // bytes, written as "%E2%82%AC".
    WriteValue(text.data(), text.size());
}

void CURLEncodedOutput::Write(const char*, const std::string& value) {
    WriteValue(value.data(), value.size());
}

void CURLEncodedOutput::Write(const char*, double value) {
    WriteFixed(value);
}
void CURLEncodedOutput::Write(const char*, float value) {
    // Widening a float to double is exact, so both types share one format.
    WriteFixed(static_cast<double>(value));
}
void CURLEncodedOutput::Write(const char*, uint64_t value) {
    WriteUnsigned(value);
}
void CURLEncodedOutput::Write(const char*, int64_t value) {
    WriteSigned(value);
}
void CURLEncodedOutput::Write(const char*, uint32_t value) {
    WriteUnsigned(value);
}
void CURLEncodedOutput::Write(const char*, int32_t value) {
    WriteSigned(value);
}
void CURLEncodedOutput::Write(const char*, uint16_t value) {
    WriteUnsigned(value);
}
void CURLEncodedOutput::Write(const char*, int16_t value) {
    WriteSigned(value);
}
void CURLEncodedOutput::Write(const char*, uint8_t value) {
    WriteUnsigned(value);
}

void CURLEncodedOutput::Write(const char*, bool value) {
    if (value) {
        // The lengths are counted by hand and must be kept in step with the words.
        WriteValue("true", 4);
    } else {
        WriteValue("false", 5);
    }
}
