#include "serializer/JsonOutputStream.h"

#include <cstring>
#include <utility>

#include <portway/Strings.h>

#include "foundation/NumberText.h"

namespace {

constexpr char kVersionMember[] = "\"Version\":";

// The two-character escape of a byte, or 0 when the byte is written as itself.
char EscapeOf(unsigned char byte) {
    switch (byte) {
        case 0x08:
            return 'b';
        case 0x09:
            return 't';
        case 0x0A:
            return 'n';
        case 0x0C:
            return 'f';
        case 0x0D:
            return 'r';
        case 0x22:
            return '"';
        case 0x2F:
            return '/';
        case 0x5C:
            return '\\';
        default:
            return 0;
    }
}

// Date/time and GUID texts are plain ASCII.
std::string NarrowAscii(const std::wstring& text) {
    std::string narrow(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i) narrow[i] = static_cast<char>(text[i]);
    return narrow;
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
    if (levels_.empty()) {
        buffer_->WriteByte('{');
    } else {
        Level& level = levels_.back();
        if (!level.isArray && name != nullptr) {
            WriteMemberPrefix(name);
        } else {
            if (level.count != 0) buffer_->WriteByte(',');
            ++level.count;
        }
        buffer_->WriteByte('{');
    }
    levels_.push_back({false, 0});
    if (version != 0) {
        buffer_->WriteBytes(kVersionMember, sizeof kVersionMember - 1);
        char digits[BM::Number::kIntegerBufferSize];
        buffer_->WriteBytes(digits, BM::Number::FormatUInt64(version, digits));
        levels_.back().count = 1;
    }
    return true;
}

bool CJsonOutputStream::BeginCollection(const char* name, size_t) {
    // Without an enclosing level there is no member to name: the array stands on its own.
    if (levels_.empty()) {
        buffer_->WriteByte('[');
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
    buffer_->WriteByte(levels_.back().isArray ? ']' : '}');
    levels_.pop_back();
    return true;
}

void CJsonOutputStream::WriteRawValue(const char* name, const char* text, size_t length) {
    WriteMemberPrefix(name);
    buffer_->WriteBytes(text, length);
}

void CJsonOutputStream::WriteStringValue(const char* name, const char* text, size_t length) {
    WriteMemberPrefix(name);
    buffer_->WriteByte('"');
    const void* nul = std::memchr(text, '\0', length);
    if (nul != nullptr) length = static_cast<size_t>(static_cast<const char*>(nul) - text);
    // Runs of bytes that need no escape go out in one piece.
    size_t run = 0;
    for (size_t i = 0; i < length; ++i) {
        const char escape = EscapeOf(static_cast<unsigned char>(text[i]));
        if (escape == 0) continue;
        if (i > run) buffer_->WriteBytes(text + run, i - run);
        const char pair[2] = {'\\', escape};
        buffer_->WriteBytes(pair, 2);
        run = i + 1;
    }
    if (length > run) buffer_->WriteBytes(text + run, length - run);
    buffer_->WriteByte('"');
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
    const std::string text = NarrowAscii(value.ToString(false, false));
    WriteStringValue(name, text.data(), text.size());
}

void CJsonOutputStream::Write(const char* name, const std::wstring& value) {
    if (levels_.empty()) return;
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
