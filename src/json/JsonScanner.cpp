#include "json/JsonScanner.h"

#include "foundation/SerializerCodes.h"
#include "json/JsonReport.h"
#include "json/JsonValue.h"

namespace {

constexpr char kSourceFile[] = "CVAbstractionLayer/NativeTools/Serializer/Helpers/JsonScanner";

int HexDigit(char byte) {
    if (byte >= '0' && byte <= '9') return byte - '0';
    if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
    if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
    return -1;
}

// The four hexadecimal digits at text, or -1.
long HexUnit(const char* text) {
    long unit = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0) return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

void AppendUtf8(std::string& out, unsigned long code) {
    if (code <= 0x7F) {
        out.push_back(static_cast<char>(code));
    } else if (code <= 0x7FF) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code <= 0xFFFF) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

}  // namespace

CJsonScanner::~CJsonScanner() = default;

std::unique_ptr<CJsonObject> CJsonScanner::Scan(const char* text, size_t length) {
    if (text == nullptr || length == 0 || text[0] == '\0') {
        JsonReport::Report(kSourceFile, "CJsonScanner::Scan", __LINE__, SerializerCode::kEmptyText);
        return nullptr;
    }
    position_ = text;
    end_ = text + length;
    depth_ = 0;
    auto root = std::make_unique<CJsonObject>();
    if (!root->ReadFrom(*this)) return nullptr;
    return root;
}

bool CJsonScanner::GetValue(std::unique_ptr<CJsonValue>& slot) {
    slot.reset();
    if (!SkipSpaces()) return false;
    switch (*position_) {
        case '"':
            slot = std::make_unique<CJsonString>();
            break;
        case '+':
        case '-':
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
            slot = std::make_unique<CJsonNumber>();
            break;
        case 't':
        case 'T':
        case 'f':
        case 'F':
        case 'n':
        case 'N':
            slot = std::make_unique<CJsonConst>();
            break;
        case '[':
            slot = std::make_unique<CJsonArray>();
            break;
        case '{':
            slot = std::make_unique<CJsonObject>();
            break;
        default:
            JsonReport::Report(kSourceFile, "CJsonScanner::GetValue", __LINE__,
                               SerializerCode::kBadToken, JsonReport::Byte(*position_));
            return false;
    }
    return slot->ReadFrom(*this);
}

bool CJsonScanner::GetString(std::string& out) {
    out.clear();
    if (!GetCharacter('"')) return false;
    while (position_ < end_) {
        // Plain bytes go in as one run; only quotes and backslashes need a look.
        const char* run = position_;
        while (run < end_ && *run != '"' && *run != '\\') ++run;
        out.append(position_, run);
        position_ = run;
        if (run == end_) break;
        if (*run == '"') {
            ++position_;
            return true;
        }
        if (!ProcessEscapeCharacter(out)) return false;
    }
    JsonReport::Report(kSourceFile, "CJsonScanner::GetString", __LINE__,
                       SerializerCode::kStringEnd);
    return false;
}

bool CJsonScanner::ProcessEscapeCharacter(std::string& out) {
    Advance();
    if (AtEnd()) {
        JsonReport::Report(kSourceFile, "CJsonScanner::ProcessEscapeCharacter", __LINE__,
                           SerializerCode::kEscapeEnd);
        return false;
    }
    const char escape = *position_;
    switch (escape) {
        case '"':
        case '/':
        case '\\':
            out.push_back(escape);
            break;
        case 'b':
            out.push_back('\b');
            break;
        case 'f':
            out.push_back('\f');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'u': {
            const long unit = end_ - position_ - 1 < 4 ? -1 : HexUnit(position_ + 1);
            if (unit < 0) {
                JsonReport::Report(kSourceFile, "CJsonScanner::ProcessEscapeCharacter", __LINE__,
                                   SerializerCode::kEscapeHex);
                return false;
            }
            position_ += 4;  // onto the last digit; the common advance below passes it
            unsigned long code = static_cast<unsigned long>(unit);
            // A high surrogate escape directly followed by a low one is one character: writing
            // the halves separately would give ill-formed UTF-8 that later reads as two U+FFFD.
            if (code >= 0xD800 && code <= 0xDBFF && end_ - position_ > 6 && position_[1] == '\\' &&
                position_[2] == 'u') {
                const long low = HexUnit(position_ + 3);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    code = 0x10000 + ((code - 0xD800) << 10) +
                           (static_cast<unsigned long>(low) - 0xDC00);
                    position_ += 6;
                }
            }
            AppendUtf8(out, code);
            break;
        }
        default:
            JsonReport::Report(kSourceFile, "CJsonScanner::ProcessEscapeCharacter", __LINE__,
                               SerializerCode::kEscapeUnknown, JsonReport::Byte(escape));
            return false;
    }
    Advance();
    if (AtEnd()) {
        JsonReport::Report(kSourceFile, "CJsonScanner::ProcessEscapeCharacter", __LINE__,
                           SerializerCode::kEscapeEnd);
        return false;
    }
    return true;
}

bool CJsonScanner::GetCharacter(char expected) {
    if (!SkipSpaces()) return false;
    if (*position_ != expected) {
        JsonReport::Report(kSourceFile, "CJsonScanner::GetCharacter", __LINE__,
                           SerializerCode::kCharacterExpected, JsonReport::Byte(expected));
        return false;
    }
    ++position_;
    if (AtEnd()) {
        JsonReport::Report(kSourceFile, "CJsonScanner::GetCharacter", __LINE__,
                           SerializerCode::kCharacterAtEnd, JsonReport::Byte(expected));
        return false;
    }
    return true;
}

bool CJsonScanner::SkipSpaces() {
    while (position_ < end_ && IsSpace(*position_)) ++position_;
    if (position_ < end_) return true;
    JsonReport::Report(kSourceFile, "CJsonScanner::SkipSpaces", __LINE__,
                       SerializerCode::kSpacesEnd);
    return false;
}
