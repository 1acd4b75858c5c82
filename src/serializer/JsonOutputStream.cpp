#include "serializer/JsonOutputStream.h"

#include <array>
#include <cstring>
#include <type_traits>
#include <utility>

#include <portway/Strings.h>

#include "foundation/GuidText.h"
#include "foundation/NumberText.h"
#include "foundation/ReleaseOnReturn.h"
#include "foundation/TextEncoding.h"
#include "foundation/WideUnit.h"

namespace {

constexpr char kVersionMember[] = "\"Version\":";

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

bool IsHighSurrogate(wchar_t element) {
    const auto unit = static_cast<BM::WideUnit>(element);
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(wchar_t element) {
    const auto unit = static_cast<BM::WideUnit>(element);
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The escaped bytes of text at out, which has room for 2 bytes per byte.
char* EscapeNarrow(const char* text, size_t length, char* out) {
    for (size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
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

// The UTF-8 of text, escaped, at out, which has room for kUtf8BytesPerElement bytes per
// element. ASCII is escaped here; every stretch of other
// elements goes to the encoder whole, so that surrogate pairs stay together.
char* EscapeWide(const wchar_t* text, size_t count, char* out) {
    size_t i = 0;
    while (i < count) {
        const auto unit = static_cast<BM::WideUnit>(text[i]);
        if (unit < 0x80) {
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
        while (end < count && static_cast<BM::WideUnit>(text[end]) >= 0x80) ++end;
        out += BM::EncodeUtf8Text(text + i, end - i, out);
        i = end;
    }
    return out;
}

}  // namespace

CJsonOutputStream::CJsonOutputStream() = default;

CJsonOutputStream::~CJsonOutputStream() = default;

void CJsonOutputStream::SetTarget(std::vector<uint8_t>* target) {
    sink_.Buffer()->SetTarget(target);
    levels_.clear();
}

void CJsonOutputStream::SetBuffer(CV::IOutputStreamBuffer* buffer) {
    sink_.SetBuffer(buffer);
    levels_.clear();
}

CV::IOutputStreamBuffer* CJsonOutputStream::GetBuffer() {
    return sink_.Buffer();
}

char* CJsonOutputStream::OpenMember(const Level& level, const char* name, size_t room, bool named) {
    const bool first = level.count == 0;
    if (!named) {
        char* out = sink_.Open(1 + room);
        if (!first) *out++ = ',';
        return out;
    }
    // Callers always name members; a missing name is written as the empty one.
    const size_t nameLength = name != nullptr ? std::strlen(name) : 0;
    if (nameLength + 4 > sink_.LargestRoom() / 2) {
        return OpenLongNamedMember(first, name, nameLength, room);
    }
    char* out = sink_.Open(nameLength + 4 + room);
    if (!first) *out++ = ',';
    *out++ = '"';
    // The name goes between quotes: no terminator is wanted.
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result)
    if (nameLength != 0) std::memcpy(out, name, nameLength);
    out += nameLength;
    *out++ = '"';
    *out++ = ':';
    return out;
}

char* CJsonOutputStream::OpenLongNamedMember(bool first, const char* name, size_t nameLength,
                                             size_t room) {
    // Only a name of hundreds of bytes: it goes ahead of the room on its own.
    const COutputSink::Mark mark = sink_.Here();
    try {
        if (!first) sink_.Put(',');
        sink_.Put('"');
        sink_.Put(name, nameLength);
        char* out = sink_.Open(2 + room);
        *out++ = '"';
        *out++ = ':';
        return out;
    } catch (...) {
        sink_.Rewind(mark);
        throw;
    }
}

void CJsonOutputStream::CloseMember(Level& level, const char* end) {
    sink_.Close(end);
    ++level.count;
}

CJsonOutputStream::Place CJsonOutputStream::Here() {
    Place place;
    place.mark = sink_.Here();
    place.depth = levels_.size();
    if (!levels_.empty()) place.count = levels_.back().count;
    return place;
}

void CJsonOutputStream::Restore(const Place& place) noexcept {
    sink_.Rewind(place.mark);
    while (levels_.size() > place.depth) levels_.pop_back();
    if (!levels_.empty() && levels_.size() == place.depth) levels_.back().count = place.count;
}

bool CJsonOutputStream::BeginObject(const char* name, uint32_t version) {
    // Room for the brace and a version member, whether there is one or not.
    constexpr size_t kRoom = 1 + sizeof kVersionMember - 1 + BM::Number::kIntegerBufferSize;
    // The new level is pushed first and popped again if its brace cannot be written: nothing is
    // allocated once the bytes are out. A version makes the first member: the next one is
    // preceded by a comma.
    Level* enclosing = levels_.empty() ? nullptr : &levels_.back();
    levels_.push_back({false, version != 0 ? 1U : 0U});
    try {
        char* out = enclosing == nullptr ? sink_.Open(kRoom)
                                         : OpenMember(*enclosing, name, kRoom,
                                                      !enclosing->isArray && name != nullptr);
        *out++ = '{';
        if (version != 0) {
            std::memcpy(out, kVersionMember, sizeof kVersionMember - 1);
            out += sizeof kVersionMember - 1;
            out += BM::Number::FormatUInt64(version, out);
        }
        sink_.Close(out);
    } catch (...) {
        levels_.pop_back();
        throw;
    }
    if (enclosing != nullptr) ++enclosing->count;
    return true;
}

bool CJsonOutputStream::BeginCollection(const char* name, size_t) {
    // Without an enclosing level there is no member to name: the array stands on its own. The
    // array is introduced by its name in an array too.
    Level* enclosing = levels_.empty() ? nullptr : &levels_.back();
    levels_.push_back({true, 0});
    try {
        char* out = enclosing == nullptr ? sink_.Open(1) : OpenMember(*enclosing, name, 1, true);
        *out++ = '[';
        sink_.Close(out);
    } catch (...) {
        levels_.pop_back();
        throw;
    }
    if (enclosing != nullptr) ++enclosing->count;
    return true;
}

bool CJsonOutputStream::End(size_t) {
    if (levels_.empty()) return true;
    sink_.Put(levels_.back().isArray ? ']' : '}');
    levels_.pop_back();
    return true;
}

void CJsonOutputStream::WriteRawValue(const char* name, const char* text, size_t length) {
    Level& level = levels_.back();
    const bool named = !level.isArray;
    if (length <= sink_.LargestRoom() / 2) {
        char* out = OpenMember(level, name, length, named);
        if (length != 0) std::memcpy(out, text, length);
        CloseMember(level, out + length);
        return;
    }
    // A long value (serialized data) follows its member's name unencoded.
    const COutputSink::Mark mark = sink_.Here();
    try {
        sink_.Close(OpenMember(level, name, 0, named));
        sink_.Put(text, length);
    } catch (...) {
        sink_.Rewind(mark);
        throw;
    }
    ++level.count;
}

template <typename Unit, typename Escape>
void CJsonOutputStream::WriteQuoted(const char* name, const Unit* text, size_t count,
                                    size_t unitBytes, Escape escape) {
    Level& level = levels_.back();
    if (count > QuotedPiece(unitBytes)) {
        WriteQuotedInPieces(level, name, text, count, unitBytes, escape);
        return;
    }
    char* out = OpenMember(level, name, unitBytes * count + 2, !level.isArray);
    *out++ = '"';
    out = escape(text, count, out);
    *out++ = '"';
    CloseMember(level, out);
}

size_t CJsonOutputStream::QuotedPiece(size_t unitBytes) const {
    // Room for one more unit, which keeps a surrogate pair together, and the quotation marks.
    return (sink_.LargestRoom() / 2 - 2) / unitBytes - 1;
}

template <typename Unit, typename Escape>
void CJsonOutputStream::WriteQuotedInPieces(Level& level, const char* name, const Unit* text,
                                            size_t count, size_t unitBytes, Escape escape) {
    const size_t piece = QuotedPiece(unitBytes);
    size_t done = 0;
    size_t take = piece;
    // A member that fails half way takes itself back out of the embedded buffer.
    const COutputSink::Mark mark = sink_.Here();
    try {
        char* out = OpenMember(level, name, unitBytes * (take + 1) + 2, !level.isArray);
        *out++ = '"';
        for (;;) {
            size_t end = done + take;
            if constexpr (!std::is_same_v<Unit, char>) {
                // A high surrogate that ends the piece is decided by the element after it: with
                // a low surrogate it makes one character, which the piece takes whole; before
                // anything else it is unpaired, and stays so in this piece. Either way the bytes
                // are those of the whole text converted at once.
                if (end < count && IsHighSurrogate(text[end - 1]) && IsLowSurrogate(text[end])) {
                    ++end;
                }
            }
            out = escape(text + done, end - done, out);
            done = end;
            if (done == count) break;
            sink_.Close(out);
            take = count - done < piece ? count - done : piece;
            out = sink_.Open(unitBytes * (take + 1) + 1);
        }
        *out++ = '"';
        sink_.Close(out);
    } catch (...) {
        sink_.Rewind(mark);
        throw;
    }
    ++level.count;
}

void CJsonOutputStream::WriteString(const char* name, const char* text, size_t length) {
    // A value ends at its first NUL.
    const void* nul = std::memchr(text, '\0', length);
    if (nul != nullptr) length = static_cast<size_t>(static_cast<const char*>(nul) - text);
    WriteQuoted(name, text, length, 2, EscapeNarrow);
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
    const auto held = BM::TakeCallable(producer);
    if (!held || levels_.empty()) return;
    const DataSpan& span = held();
    WriteRawValue(name, reinterpret_cast<const char*>(span.data),
                  span.data != nullptr ? span.size : 0);
}

void CJsonOutputStream::Write(const char* name, const BM::CDateTime& value) {
    if (levels_.empty() || value.IsNull()) return;
    const std::string text = NarrowAscii(value.ToString());
    WriteString(name, text.data(), text.size());
}

void CJsonOutputStream::Write(const char* name, const BM::CGuid& value) {
    if (levels_.empty() || value.IsNull()) return;
    // The text has nothing to escape.
    Level& level = levels_.back();
    char* out = OpenMember(level, name, BM::kGuidTextSize + 2, !level.isArray);
    *out++ = '"';
    out = BM::PutGuidText(value.GetBytes().data(), false, out);
    *out++ = '"';
    CloseMember(level, out);
}

void CJsonOutputStream::Write(const char* name, const std::wstring& value) {
    if (levels_.empty()) return;
    // A value ends at its first NUL.
    const size_t count = std::char_traits<wchar_t>::length(value.c_str());
    WriteQuoted(name, value.data(), count, BM::kUtf8BytesPerElement, EscapeWide);
}

void CJsonOutputStream::Write(const char* name, const std::string& value) {
    if (levels_.empty()) return;
    WriteString(name, value.data(), value.size());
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
