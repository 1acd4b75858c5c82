#include "serializer/JsonOutputStream.h"

#include <array>
#include <cstring>
#include <type_traits>
#include <utility>

#include <portway/Strings.h>

#include "foundation/NumberText.h"
#include "foundation/TextEncoding.h"

namespace {

constexpr char kVersionMember[] = "\"Version\":";

// Texts up to this many elements are converted and escaped straight into the target, in room
// reserved for their worst case; longer ones go through a converted copy, so that the target
// never holds more than a few kilobytes beyond the text.
constexpr size_t kDirectLimit = 4096;

// The two-character escape of each byte, or 0 when the byte is written as itself.
constexpr std::array<char, 256> kEscapes = [] {
    std::array<char, 256> escapes{};
    escapes[0x08] = 'b';
    escapes[0x09] = 't';
    escapes[0x0A] = 'n';
    escapes[0x0C] = 'f';
    escapes[0x0D] = 'r';
    escapes[0x22] = '"';
    escapes[0x2F] = '/';
    escapes[0x5C] = '\\';
    return escapes;
}();

char EscapeOf(unsigned char byte) {
    return kEscapes[byte];
}

// Date/time texts are plain ASCII.
std::string NarrowAscii(const std::wstring& text) {
    std::string narrow(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i) narrow[i] = static_cast<char>(text[i]);
    return narrow;
}

// The escaped bytes of text (up to its first NUL) at out, which has room for 2 bytes per byte.
char* EscapeNarrow(const char* text, size_t length, char* out) {
    for (size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == 0) break;
        const char escape = EscapeOf(byte);
        if (escape == 0) {
            *out++ = static_cast<char>(byte);
        } else {
            out[0] = '\\';
            out[1] = escape;
            out += 2;
        }
    }
    return out;
}

using WideUnit = std::make_unsigned_t<wchar_t>;

// The UTF-8 of text, escaped, up to the first NUL, at out, which has room for
// kUtf8BytesPerElement bytes per element. ASCII is escaped here; every stretch of other
// elements goes to the encoder whole, so that surrogate pairs stay together.
char* EscapeWide(const wchar_t* text, size_t count, char* out) {
    size_t i = 0;
    while (i < count) {
        const auto unit = static_cast<WideUnit>(text[i]);
        if (unit < 0x80) {
            if (unit == 0) break;
            const char escape = EscapeOf(static_cast<unsigned char>(unit));
            if (escape == 0) {
                *out++ = static_cast<char>(unit);
            } else {
                out[0] = '\\';
                out[1] = escape;
                out += 2;
            }
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < count && static_cast<WideUnit>(text[end]) >= 0x80) ++end;
        out += BM::EncodeUtf8Text(text + i, end - i, out);
        i = end;
    }
    return out;
}

// The 36 lower-case characters of a non-empty GUID, as CGuid::ToString(false, false) gives
// them: the first three fields little-endian, the last eight bytes in order.
char* PutGuid(const uint8_t* b, char* out) {
    static constexpr char kDigits[] = "0123456789abcdef";
    auto hex = [&out](uint8_t byte) {
        out[0] = kDigits[byte >> 4];
        out[1] = kDigits[byte & 0x0F];
        out += 2;
    };
    for (int i = 3; i >= 0; --i) hex(b[i]);
    *out++ = '-';
    hex(b[5]);
    hex(b[4]);
    *out++ = '-';
    hex(b[7]);
    hex(b[6]);
    *out++ = '-';
    for (int i = 8; i < 16; ++i) {
        if (i == 10) *out++ = '-';
        hex(b[i]);
    }
    return out;
}

}  // namespace

CJsonOutputStream::CJsonOutputStream() : buffer_(&embedded_) {}

CJsonOutputStream::~CJsonOutputStream() = default;

void CJsonOutputStream::SetTarget(std::vector<uint8_t>* target) {
    buffer_->SetTarget(target);
    levels_.clear();
}

void CJsonOutputStream::SetBuffer(CV::IOutputStreamBuffer* buffer) {
    buffer_ = buffer != nullptr ? buffer : &embedded_;
    levels_.clear();
}

CV::IOutputStreamBuffer* CJsonOutputStream::GetBuffer() {
    return buffer_;
}

std::vector<uint8_t>* CJsonOutputStream::Direct() {
    return buffer_ == &embedded_ ? &embedded_.Target() : nullptr;
}

void CJsonOutputStream::PutByte(char byte) {
    if (std::vector<uint8_t>* direct = Direct()) {
        direct->push_back(static_cast<uint8_t>(byte));
    } else {
        buffer_->WriteByte(byte);
    }
}

void CJsonOutputStream::PutBytes(const char* bytes, size_t count) {
    if (std::vector<uint8_t>* direct = Direct()) {
        direct->insert(direct->end(), bytes, bytes + count);
    } else {
        buffer_->WriteBytes(bytes, count);
    }
}

char* CJsonOutputStream::OpenMember(std::vector<uint8_t>& target, const char* name, size_t room) {
    Level& level = levels_.back();
    const size_t nameLength = !level.isArray && name != nullptr ? std::strlen(name) : 0;
    const size_t at = target.size();
    // Room for a comma, the quoted name and its colon, then the value.
    target.resize(at + nameLength + 4 + room);
    char* out = reinterpret_cast<char*>(target.data() + at);
    if (level.count != 0) *out++ = ',';
    if (!level.isArray) {
        *out++ = '"';
        // The name goes between quotes: no terminator is wanted.
        // NOLINTNEXTLINE(bugprone-not-null-terminated-result)
        if (nameLength != 0) std::memcpy(out, name, nameLength);
        out += nameLength;
        *out++ = '"';
        *out++ = ':';
    }
    ++level.count;
    return out;
}

void CJsonOutputStream::CloseMember(std::vector<uint8_t>& target, const char* end) {
    target.resize(static_cast<size_t>(reinterpret_cast<const uint8_t*>(end) - target.data()));
}

void CJsonOutputStream::WriteName(const char* name) {
    // Callers always name members; a missing name is written as the empty one.
    if (name != nullptr) buffer_->WriteText(name);
}

void CJsonOutputStream::WriteMemberPrefix(const char* name) {
    Level& level = levels_.back();
    if (level.isArray) {
        if (level.count != 0) buffer_->WriteByte(',');
    } else {
        if (level.count != 0) {
            buffer_->WriteBytes(",\"", 2);
        } else {
            buffer_->WriteByte('"');
        }
        WriteName(name);
        buffer_->WriteBytes("\":", 2);
    }
    ++level.count;
}

bool CJsonOutputStream::BeginObject(const char* name, uint32_t version) {
    std::vector<uint8_t>* direct = Direct();
    if (levels_.empty()) {
        PutByte('{');
    } else {
        Level& level = levels_.back();
        if (!level.isArray && name != nullptr) {
            if (direct != nullptr) {
                char* out = OpenMember(*direct, name, 1);
                *out++ = '{';
                CloseMember(*direct, out);
            } else {
                WriteMemberPrefix(name);
                buffer_->WriteByte('{');
            }
        } else {
            if (level.count == 0) {
                PutByte('{');
            } else if (direct != nullptr) {
                PutBytes(",{", 2);
            } else {
                buffer_->WriteByte(',');
                buffer_->WriteByte('{');
            }
            ++level.count;
        }
    }
    levels_.push_back({false, 0});
    if (version != 0) {
        char text[sizeof kVersionMember - 1 + BM::Number::kIntegerBufferSize];
        std::memcpy(text, kVersionMember, sizeof kVersionMember - 1);
        const size_t digits = BM::Number::FormatUInt64(version, text + sizeof kVersionMember - 1);
        if (direct != nullptr) {
            PutBytes(text, sizeof kVersionMember - 1 + digits);
        } else {
            buffer_->WriteBytes(kVersionMember, sizeof kVersionMember - 1);
            buffer_->WriteBytes(text + sizeof kVersionMember - 1, digits);
        }
        levels_.back().count = 1;
    }
    return true;
}

bool CJsonOutputStream::BeginCollection(const char* name, size_t) {
    // Without an enclosing level there is no member to name: the array stands on its own.
    if (levels_.empty()) {
        PutByte('[');
    } else if (std::vector<uint8_t>* direct = Direct()) {
        Level& level = levels_.back();
        // The array is introduced by its name in an array too.
        const bool isArray = level.isArray;
        level.isArray = false;
        char* out = OpenMember(*direct, name, 1);
        level.isArray = isArray;
        *out++ = '[';
        CloseMember(*direct, out);
    } else {
        Level& level = levels_.back();
        if (level.count != 0) {
            buffer_->WriteBytes(",\"", 2);
        } else {
            buffer_->WriteByte('"');
        }
        ++level.count;
        WriteName(name);
        buffer_->WriteBytes("\":[", 3);
    }
    levels_.push_back({true, 0});
    return true;
}

bool CJsonOutputStream::End(size_t) {
    if (levels_.empty()) return true;
    PutByte(levels_.back().isArray ? ']' : '}');
    levels_.pop_back();
    return true;
}

void CJsonOutputStream::WriteRawValue(const char* name, const char* text, size_t length) {
    if (std::vector<uint8_t>* direct = Direct()) {
        char* out = OpenMember(*direct, name, length);
        if (length != 0) std::memcpy(out, text, length);
        CloseMember(*direct, out + length);
        return;
    }
    WriteMemberPrefix(name);
    buffer_->WriteBytes(text, length);
}

void CJsonOutputStream::WriteStringValue(const char* name, const char* text, size_t length) {
    const void* nul = std::memchr(text, '\0', length);
    if (nul != nullptr) length = static_cast<size_t>(static_cast<const char*>(nul) - text);
    std::vector<uint8_t>* direct = Direct();
    if (direct != nullptr && length <= kDirectLimit) {
        char* out = OpenMember(*direct, name, 2 * length + 2);
        *out++ = '"';
        out = EscapeNarrow(text, length, out);
        *out++ = '"';
        CloseMember(*direct, out);
        return;
    }
    if (direct != nullptr) {
        char* out = OpenMember(*direct, name, 1);
        *out++ = '"';
        CloseMember(*direct, out);
    } else {
        WriteMemberPrefix(name);
        buffer_->WriteByte('"');
    }
    // Runs of bytes that need no escape go out in one piece.
    size_t run = 0;
    for (size_t i = 0; i < length; ++i) {
        const char escape = EscapeOf(static_cast<unsigned char>(text[i]));
        if (escape == 0) continue;
        if (i > run) PutBytes(text + run, i - run);
        const char pair[2] = {'\\', escape};
        PutBytes(pair, 2);
        run = i + 1;
    }
    if (length > run) PutBytes(text + run, length - run);
    PutByte('"');
}

void CJsonOutputStream::WriteUnsigned(const char* name, uint64_t value) {
    char digits[BM::Number::kIntegerBufferSize];
    WriteRawValue(name, digits, BM::Number::FormatUInt64(value, digits));
}

void CJsonOutputStream::WriteSigned(const char* name, int64_t value) {
    char digits[BM::Number::kIntegerBufferSize];
    WriteRawValue(name, digits, BM::Number::FormatInt64(value, digits));
}

void CJsonOutputStream::WriteFixed(const char* name, double value) {
    char text[BM::Number::kFixedBufferSize];
    const size_t length = BM::Number::FormatFixed(value, 6, text);
    WriteRawValue(name, text, length);
}

void CJsonOutputStream::Write(const char* name, std::function<const DataSpan&()> producer) {
    const std::function<const DataSpan&()> held(std::move(producer));
    producer = nullptr;
    if (!held || levels_.empty()) return;
    const DataSpan& span = held();
    WriteRawValue(name, reinterpret_cast<const char*>(span.data),
                  span.data != nullptr ? span.size : 0);
}

void CJsonOutputStream::Write(const char* name, const BM::CDateTime& value) {
    if (levels_.empty() || value.IsNull()) return;
    const std::string text = NarrowAscii(value.ToString());
    WriteStringValue(name, text.data(), text.size());
}

void CJsonOutputStream::Write(const char* name, const BM::CGuid& value) {
    if (levels_.empty() || value.IsNull()) return;
    if (std::vector<uint8_t>* direct = Direct()) {
        // The text has nothing to escape.
        char* out = OpenMember(*direct, name, 38);
        *out++ = '"';
        out = PutGuid(value.GetBytes().data(), out);
        *out++ = '"';
        CloseMember(*direct, out);
        return;
    }
    const std::string text = NarrowAscii(value.ToString(false, false));
    WriteStringValue(name, text.data(), text.size());
}

void CJsonOutputStream::Write(const char* name, const std::wstring& value) {
    if (levels_.empty()) return;
    std::vector<uint8_t>* direct = Direct();
    if (direct != nullptr && value.size() <= kDirectLimit && !BM::ConversionFaultSet()) {
        const size_t start = direct->size();
        const uint32_t count = levels_.back().count;
        try {
            char* out = OpenMember(*direct, name, BM::kUtf8BytesPerElement * value.size() + 2);
            *out++ = '"';
            out = EscapeWide(value.data(), value.size(), out);
            *out++ = '"';
            CloseMember(*direct, out);
            return;
        } catch (...) {
            // Without room for the worst case the text takes the way of a converted copy,
            // whose own failure gives the conversion's fallback text and report.
            direct->resize(start);
            levels_.back().count = count;
        }
    }
    const std::string text = BM::UTF16StringToUTF8String(value);
    WriteStringValue(name, text.data(), text.size());
}

void CJsonOutputStream::Write(const char* name, const std::string& value) {
    if (levels_.empty()) return;
    WriteStringValue(name, value.data(), value.size());
}

void CJsonOutputStream::Write(const char* name, double value) {
    if (!levels_.empty()) WriteFixed(name, value);
}

void CJsonOutputStream::Write(const char* name, float value) {
    if (!levels_.empty()) WriteFixed(name, static_cast<double>(value));
}

void CJsonOutputStream::Write(const char* name, uint64_t value) {
    if (!levels_.empty()) WriteUnsigned(name, value);
}

void CJsonOutputStream::Write(const char* name, int64_t value) {
    if (!levels_.empty()) WriteSigned(name, value);
}

void CJsonOutputStream::Write(const char* name, uint32_t value) {
    if (!levels_.empty()) WriteUnsigned(name, value);
}

void CJsonOutputStream::Write(const char* name, int32_t value) {
    if (!levels_.empty()) WriteSigned(name, value);
}

void CJsonOutputStream::Write(const char* name, uint16_t value) {
    if (!levels_.empty()) WriteUnsigned(name, value);
}

void CJsonOutputStream::Write(const char* name, int16_t value) {
    if (!levels_.empty()) WriteSigned(name, value);
}

void CJsonOutputStream::Write(const char* name, uint8_t value) {
    if (!levels_.empty()) WriteUnsigned(name, value);
}

void CJsonOutputStream::Write(const char* name, bool value) {
    if (levels_.empty()) return;
    if (value) {
        WriteRawValue(name, "true", 4);
    } else {
        WriteRawValue(name, "false", 5);
    }
}
