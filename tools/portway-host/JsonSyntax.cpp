#include "JsonSyntax.h"

#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "CodePoint.h"

namespace host {
namespace {

// No record nests this deep; the check stops here rather than recurse without bound.
constexpr int kMaxDepth = 512;

bool IsDigit(uint8_t byte) {
    return byte >= '0' && byte <= '9';
}

int HexValue(uint8_t byte) {
    if (IsDigit(byte)) return byte - '0';
    if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
    if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
    return -1;
}

}  // namespace

// Only JSON's own punctuation is quoted: any other byte may be the first of a secret someone
// forgot to put in quotes.
std::string DescribeByteAt(const std::vector<uint8_t>& text, size_t at) {
    if (at >= text.size()) return "the end of the input";
    const uint8_t byte = text[at];
    switch (byte) {
        case '{':
        case '}':
        case '[':
        case ']':
        case ':':
        case ',':
            return std::string("'") + static_cast<char>(byte) + "'";
        case '"':
            return "a text";
        case '\'':
            return "a single quote (texts take double quotes)";
        default:
            break;
    }
    if (byte < 0x20 || byte == 0x7F) return "a control character";
    if (byte >= 0x80) return "a character outside ASCII";
    if (IsDigit(byte) || byte == '-') return "a number";
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')) {
        return "a word (texts take double quotes)";
    }
    return "a character that JSON does not use outside texts";
}

namespace {

class SyntaxCheck {
public:
    explicit SyntaxCheck(const std::vector<uint8_t>& text) : text_(text) {}

    bool Document(SyntaxFault& fault);

private:
    bool AtEnd() const { return at_ >= text_.size(); }
    uint8_t Peek() const { return AtEnd() ? 0 : text_[at_]; }
    void Space() {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) {
            ++at_;
        }
    }
    bool Fail(const std::string& path, const std::string& reason) {
        fault_ = {at_, path, reason};
        return false;
    }
    bool Unexpected(const std::string& path, const std::string& expected) {
        return Fail(path, "expected " + expected + ", got " + DescribeByteAt(text_, at_));
    }
    bool Value(const std::string& path, int depth);
    bool Object(const std::string& path, int depth);
    bool Array(const std::string& path, int depth);
    bool String(const std::string& path, std::string* decoded);
    bool Escape(const std::string& path, std::string* decoded);
    bool Hex4(const std::string& path, uint32_t& unit);
    bool Utf8(const std::string& path, std::string* decoded);
    bool Number(const std::string& path);
    bool Literal(const std::string& path);

    const std::vector<uint8_t>& text_;
    size_t at_ = 0;
    SyntaxFault fault_;
};

bool SyntaxCheck::Document(SyntaxFault& fault) {
    if (text_.size() >= 3 && text_[0] == 0xEF && text_[1] == 0xBB && text_[2] == 0xBF) at_ = 3;
    Space();
    bool ok = AtEnd() ? Fail("", "the file holds no JSON value") : Value("$", 0);
    if (ok) {
        Space();
        ok = AtEnd() || Unexpected("", "the end of the document after its one value");
    }
    fault = fault_;
    return ok;
}

bool SyntaxCheck::Value(const std::string& path, int depth) {
    if (depth >= kMaxDepth) {
        return Fail(path, "nested deeper than " + std::to_string(kMaxDepth) +
                              " levels, which no record is");
    }
    const uint8_t byte = Peek();
    if (byte == '{') return Object(path, depth + 1);
    if (byte == '[') return Array(path, depth + 1);
    if (byte == '"') return String(path, nullptr);
    if (byte == '-' || IsDigit(byte)) return Number(path);
    if (byte == 't' || byte == 'f' || byte == 'n') return Literal(path);
    return Unexpected(path, "a value");
}

bool SyntaxCheck::Object(const std::string& path, int depth) {
    ++at_;
    Space();
    if (Peek() == '}') {
        ++at_;
        return true;
    }
    for (;;) {
        Space();
        if (Peek() != '"') return Unexpected(path, "a member name in double quotes");
        std::string name;
        if (!String(path, &name)) return false;
        Space();
        // The name counts as one only once its ':' is there: a stray text is no member, and
        // may be a value that lost its name.
        if (Peek() != ':') return Unexpected(path, "':' after a member name");
        ++at_;
        Space();
        const std::string member = MemberPath(path, name);
        if (!Value(member, depth)) return false;
        Space();
        if (Peek() == ',') {
            ++at_;
            continue;
        }
        if (Peek() != '}') return Unexpected(member, "',' or '}' after the member");
        ++at_;
        return true;
    }
}

bool SyntaxCheck::Array(const std::string& path, int depth) {
    ++at_;
    Space();
    if (Peek() == ']') {
        ++at_;
        return true;
    }
    for (size_t index = 0;; ++index) {
        Space();
        const std::string item = ItemPath(path, index);
        if (!Value(item, depth)) return false;
        Space();
        if (Peek() == ',') {
            ++at_;
            continue;
        }
        if (Peek() != ']') return Unexpected(item, "',' or ']' after the item");
        ++at_;
        return true;
    }
}

bool SyntaxCheck::String(const std::string& path, std::string* decoded) {
    ++at_;
    for (;;) {
        if (AtEnd()) return Fail(path, "the input ended inside a text (no closing '\"')");
        const uint8_t byte = Peek();
        if (byte == '"') {
            ++at_;
            return true;
        }
        if (byte < 0x20) {
            return Fail(path,
                        "a control character inside a text: write it as an escape (\\t for a "
                        "tab, \\n for a line end, \\u0001 and so on)");
        }
        if (byte == '\\') {
            if (!Escape(path, decoded)) return false;
        } else if (byte >= 0x80) {
            if (!Utf8(path, decoded)) return false;
        } else {
            if (decoded != nullptr) *decoded += static_cast<char>(byte);
            ++at_;
        }
    }
}

bool SyntaxCheck::Escape(const std::string& path, std::string* decoded) {
    ++at_;
    if (AtEnd()) return Fail(path, "the input ended inside a text (no closing '\"')");
    static const char kSimple[] = "\"\\/bfnrt";
    static const char kMeaning[] = "\"\\/\b\f\n\r\t";
    for (size_t i = 0; kSimple[i] != '\0'; ++i) {
        if (Peek() == static_cast<uint8_t>(kSimple[i])) {
            if (decoded != nullptr) *decoded += kMeaning[i];
            ++at_;
            return true;
        }
    }
    if (Peek() != 'u') {
        --at_;
        return Fail(path,
                    "a backslash that starts no escape inside a text (\\\\ is a backslash; "
                    "the escapes are \\\" \\\\ \\/ \\b \\f \\n \\r \\t \\u)");
    }
    ++at_;
    uint32_t unit = 0;
    if (!Hex4(path, unit)) return false;
    const char* const kLone =
        "a \\u escape of half a surrogate pair inside a text (\\uD800 to \\uDBFF must be "
        "followed by \\uDC00 to \\uDFFF)";
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
        at_ -= 6;
        return Fail(path, kLone);
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        const size_t high = at_ - 6;
        uint32_t low = 0;
        if (Peek() != '\\' || at_ + 1 >= text_.size() || text_[at_ + 1] != 'u') {
            at_ = high;
            return Fail(path, kLone);
        }
        at_ += 2;
        if (!Hex4(path, low)) return false;
        if (low < 0xDC00 || low > 0xDFFF) {
            at_ = high;
            return Fail(path, kLone);
        }
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    if (decoded != nullptr) AppendCodePoint(*decoded, unit);
    return true;
}

bool SyntaxCheck::Hex4(const std::string& path, uint32_t& unit) {
    const size_t start = at_ - 2;
    unit = 0;
    for (int i = 0; i < 4; ++i, ++at_) {
        const int digit = AtEnd() ? -1 : HexValue(Peek());
        if (digit < 0) {
            at_ = start;
            return Fail(path, "a \\u escape without four hexadecimal digits inside a text");
        }
        unit = (unit << 4) | static_cast<uint32_t>(digit);
    }
    return true;
}

// One character of two to four bytes, as RFC 3629 allows them: no overlong forms, no
// surrogates, nothing beyond U+10FFFF.
bool SyntaxCheck::Utf8(const std::string& path, std::string* decoded) {
    const size_t start = at_;
    const uint8_t lead = Peek();
    size_t length = 0;
    uint8_t low = 0x80;
    uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    }
    bool valid = length != 0 && start + length <= text_.size();
    for (size_t i = 1; valid && i < length; ++i) {
        const uint8_t next = text_[start + i];
        valid = i == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xBF;
    }
    if (!valid)
        return Fail(path, "bytes that are not UTF-8 inside a text (a description is UTF-8)");
    if (decoded != nullptr) {
        decoded->append(reinterpret_cast<const char*>(text_.data() + start), length);
    }
    at_ += length;
    return true;
}

bool SyntaxCheck::Number(const std::string& path) {
    const char* const kForm =
        "a number not in JSON's form (an optional '-', digits without leading zeros, an "
        "optional fraction and exponent)";
    const size_t start = at_;
    if (Peek() == '-') ++at_;
    if (Peek() == '0') {
        ++at_;
    } else if (IsDigit(Peek())) {
        while (IsDigit(Peek())) ++at_;
    } else {
        return Fail(path, kForm);
    }
    if (Peek() == '.') {
        ++at_;
        if (!IsDigit(Peek())) return Fail(path, kForm);
        while (IsDigit(Peek())) ++at_;
    }
    if (Peek() == 'e' || Peek() == 'E') {
        ++at_;
        if (Peek() == '+' || Peek() == '-') ++at_;
        if (!IsDigit(Peek())) return Fail(path, kForm);
        while (IsDigit(Peek())) ++at_;
    }
    // The JSON library refuses a number no double holds (the C locale reads it, as no one here
    // sets another).
    const std::string number(text_.begin() + static_cast<std::ptrdiff_t>(start),
                             text_.begin() + static_cast<std::ptrdiff_t>(at_));
    if (std::isinf(std::strtod(number.c_str(), nullptr))) {
        at_ = start;
        return Fail(path, "a number beyond the range of a double (about 1.8e308)");
    }
    return true;
}

bool SyntaxCheck::Literal(const std::string& path) {
    for (const char* word : {"true", "false", "null"}) {
        size_t length = 0;
        while (word[length] != '\0' && at_ + length < text_.size() &&
               text_[at_ + length] == static_cast<uint8_t>(word[length])) {
            ++length;
        }
        if (word[length] == '\0') {
            at_ += length;
            return true;
        }
    }
    return Fail(path,
                "a word where a value belongs: only true, false and null go without "
                "quotes");
}

}  // namespace

std::string LineAndColumn(const std::vector<uint8_t>& text, size_t offset) {
    size_t line = 1;
    size_t column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else if ((text[i] & 0xC0) != 0x80) {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

bool FindSyntaxFault(const std::vector<uint8_t>& text, SyntaxFault& fault) {
    SyntaxCheck check(text);
    return !check.Document(fault);
}

std::string FaultPlace(const std::vector<uint8_t>& text, const SyntaxFault& fault) {
    std::string place = LineAndColumn(text, fault.offset);
    if (!fault.path.empty()) place += ", in " + fault.path;
    return place;
}

std::string MemberPath(const std::string& path, const std::string& name) {
    bool plain = !name.empty();
    for (const char c : name) {
        plain = plain && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '_');
    }
    return plain ? path + "." + name
                 : path + "[" +
                       nlohmann::json(name).dump(-1, ' ', false,
                                                 nlohmann::json::error_handler_t::replace) +
                       "]";
}

std::string ItemPath(const std::string& path, size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

}  // namespace host
