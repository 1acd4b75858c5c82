#include "PayloadStop.h"

#include "JsonSyntax.h"

#include <cctype>
#include <functional>
#include <memory>
#include <variant>

namespace host {
namespace {

using Hook = std::function<bool()>;

// Deeper nesting than this is not a payload; the checker stops instead of recursing further.
constexpr int kMaxDepth = 256;

// Take checks before it moves at_ forward, so at_ stays within bytes_.size(). Left relies on this:
// its unsigned subtraction would wrap otherwise. The bytes are held by reference and must outlive
// the walker.
class BinaryWalk {
public:
    explicit BinaryWalk(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

    bool Object(CV::IConverter& converter, const std::string& path);
    size_t Offset() const { return at_; }
    PayloadStop stop;

private:
    size_t Left() const { return bytes_.size() - at_; }
    // Reports the current at_, so a caller that wants to point at an earlier byte sets at_ back
    // first.
    bool Fail(const std::string& path, bool ended, const std::string& reason) {
        stop = {true, at_, path, ended, reason, 0};
        return false;
    }
    bool Take(size_t count, const std::string& path, const char* what);
    bool Length(uint64_t& length, const std::string& path, const char* what);
    bool Text(size_t unitSize, const std::string& path, const char* what);
    bool Scalar(const PropertyValue& value, const std::string& path);
    bool Collection(CV::IConverter& converter, uint32_t index, const std::string& path);

    const std::vector<uint8_t>& bytes_;
    size_t at_ = 0;
    int depth_ = 0;
};

// The count is compared with what is left, not added to at_, so a huge count cannot overflow. On
// failure at_ stays put: an int32 at offset 10 of a 12-byte input is reported at 10, with 2 bytes
// more.
bool BinaryWalk::Take(size_t count, const std::string& path, const char* what) {
    if (count > Left()) {
        return Fail(path, true,
                    std::string("the input ended early: ") + what + " needs " +
                        std::to_string(count) + " bytes, the input has " + std::to_string(Left()) +
                        " more");
    }
    at_ += count;
    return true;
}

// Reads 8 bytes as a little-endian number, last byte first: 02 01 and six zero bytes give 0x0102,
// or 258. The shifts make the result independent of the host's byte order.
bool BinaryWalk::Length(uint64_t& length, const std::string& path, const char* what) {
    const size_t start = at_;
    if (!Take(8, path, what)) return false;
    length = 0;
    for (int i = 7; i >= 0; --i) length = (length << 8) | bytes_[start + static_cast<size_t>(i)];
    return true;
}

// A length or count beyond the whole file is no short input but bytes of another layout.
bool BinaryWalk::Text(size_t unitSize, const std::string& path, const char* what) {
    const size_t start = at_;
    uint64_t length = 0;
    if (!Length(length, path, what)) return false;
    if (length > bytes_.size() / unitSize) {
        at_ = start;
        // No number: bytes of another layout read as a length may be a password's text.
        return Fail(path, false,
                    "the bytes do not match the layout: " + std::string(what) +
                        " announces a length beyond what the whole file holds");
    }
    return Take(static_cast<size_t>(length) * unitSize, path, what);
}

// The case numbers are positions in PropertyValue's list of alternatives, so a change of order
// there must be matched here. Hook fields do not arrive here, because Object sends them to
// Collection.
bool BinaryWalk::Scalar(const PropertyValue& value, const std::string& path) {
    switch (value.index()) {
        case 0:
            return Take(1, path, "a bool");
        case 1:
            return Take(2, path, "an int16");
        case 2:
            return Take(4, path, "an int32");
        case 3:
            return Take(8, path, "an int64");
        case 4:
            return Take(1, path, "a uint8");
        case 5:
            return Take(2, path, "a uint16");
        case 6:
            return Take(4, path, "a uint32");
        case 7:
            return Take(8, path, "a uint64");
        case 8:
            return Take(4, path, "a float");
        case 9:
            return Take(8, path, "a double");
        case 10:
            return Text(1, path, "a narrow string");
        case 11:
            return Text(2, path, "a wide string");
        default:
            return Fail(path, false,
                        "a date/time or GUID field cannot be carried by a binary vector");
    }
}

bool BinaryWalk::Collection(CV::IConverter& converter, uint32_t index, const std::string& path) {
    const size_t start = at_;
    uint64_t count = 0;
    if (!Length(count, path, "the element count")) return false;
    std::unique_ptr<CV::IConverter> probe = converter.CreateSubConverter(index);
    // Every element takes at least one byte, except objects without fields.
    if (count > bytes_.size() && (!probe || !probe->GetProperties().empty())) {
        at_ = start;
        return Fail(path, false,
                    "the bytes do not match the layout: an element count beyond what the whole "
                    "file holds");
    }
    for (uint64_t i = 0; i < count; ++i) {
        const std::string item = path + "[" + std::to_string(i + 1) + "]";
        if (probe) {
            std::unique_ptr<CV::IConverter> element = converter.CreateSubConverter(index);
            if (!element || !Object(*element, item)) return false;
        } else if (!Text(2, item, "a wide string")) {
            return false;
        }
    }
    return true;
}

// Fields are walked in list order, as the position alone says which value comes next in the bytes.
// depth_ goes down again only on success; after a failure the whole walk is over and its value no
// longer matters.
bool BinaryWalk::Object(CV::IConverter& converter, const std::string& path) {
    if (++depth_ > kMaxDepth) return Fail(path, false, "nested too deeply");
    const PropertyList& record = converter.GetProperties();
    for (uint32_t i = 0; i < record.size(); ++i) {
        const char* name = converter.GetPropertyName(i);
        // The outermost call passes an empty path, so its fields get no leading dot.
        const std::string field = (path.empty() ? "" : path + ".") + (name ? name : "?");
        const bool ok = std::holds_alternative<Hook>(record[i]) ? Collection(converter, i, field)
                                                                : Scalar(record[i], field);
        if (!ok) return false;
    }
    --depth_;
    return true;
}

class JsonWalk {
public:
    explicit JsonWalk(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

    bool Document();
    PayloadStop stop;

private:
    bool AtEnd() const { return at_ >= bytes_.size(); }
    char Peek() const { return AtEnd() ? '\0' : static_cast<char>(bytes_[at_]); }
    void Space() {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) {
            ++at_;
        }
    }
    bool Fail(const std::string& expected) {
        if (AtEnd()) {
            stop = {true, at_, path_, true, "the input ended early: awaiting " + expected, 0};
        } else {
            // JSON's punctuation is quoted, any other byte only named by its class: it may be
            // the first of a text that lost its quotes.
            stop = {true,
                    at_,
                    path_,
                    false,
                    "the bytes do not match: " + DescribeByteAt(bytes_, at_) + " where " +
                        expected + " belongs",
                    0};
        }
        return false;
    }
    bool Value();
    bool String(std::string* text);
    bool Literal(const char* word);
    bool Number();

    const std::vector<uint8_t>& bytes_;
    size_t at_ = 0;
    int depth_ = 0;
    std::string path_;
};

// Adds the contents to text, or just steps over them when text is null, as for string values,
// which no path needs.
bool JsonWalk::String(std::string* text) {
    if (Peek() != '"') return Fail("a string");
    ++at_;
    while (!AtEnd()) {
        const char c = Peek();
        if (c == '"') {
            ++at_;
            return true;
        }
        // JSON wants control characters escaped, so a raw line break inside a string stops here.
        if (static_cast<unsigned char>(c) < 0x20) return Fail("a string's next character");
        // An escape is stepped over, not decoded: the backslash is dropped and the next character
        // taken as it is, so an escaped quote cannot end the string.
        if (c == '\\') {
            ++at_;
            if (AtEnd()) break;
        }
        if (text != nullptr) *text += Peek();
        ++at_;
    }
    return Fail("the end of a string");
}

// at_ moves with the matched characters, so the stop is the first one that differs: trux at offset
// 20 is reported at 23.
bool JsonWalk::Literal(const char* word) {
    for (const char* c = word; *c != '\0'; ++c, ++at_) {
        if (Peek() != *c) return Fail(std::string("the literal ") + word);
    }
    return true;
}

bool JsonWalk::Number() {
    const size_t start = at_;
    if (Peek() == '-') ++at_;
    // The cast is needed because std::isdigit is undefined for negative values, which a char from
    // 0x80 up can be.
    while (!AtEnd() && (std::isdigit(static_cast<unsigned char>(Peek())) || Peek() == '.' ||
                        Peek() == 'e' || Peek() == 'E' || Peek() == '+' || Peek() == '-')) {
        ++at_;
    }
    return at_ != start || Fail("a value");
}

bool JsonWalk::Value() {
    Space();
    // The limit bounds the recursion and counts scalars too: a value at level 257 is refused.
    if (++depth_ > kMaxDepth) return Fail("no deeper nesting");
    bool ok = true;
    const char c = Peek();
    if (c == '{') {
        ++at_;
        Space();
        if (Peek() == '}') {
            ++at_;
        } else {
            // The members' paths are built from this copy; appending to path_ itself would chain
            // the second name to the first.
            const std::string outer = path_;
            for (;;) {
                Space();
                std::string name;
                if (!String(&name)) return false;
                path_ = outer.empty() ? name : outer + "." + name;
                Space();
                if (Peek() != ':') return Fail("':'");
                ++at_;
                if (!Value()) return false;
                Space();
                // A comma must be followed by another name, so an object with a trailing comma
                // stops in String at the closing brace.
                if (Peek() == ',') {
                    ++at_;
                    continue;
                }
                if (Peek() != '}') return Fail("',' or '}'");
                ++at_;
                break;
            }
            path_ = outer;
        }
    } else if (c == '[') {
        ++at_;
        Space();
        if (Peek() == ']') {
            ++at_;
        } else {
            const std::string outer = path_;
            for (size_t i = 1;; ++i) {
                path_ = outer + "[" + std::to_string(i) + "]";
                if (!Value()) return false;
                Space();
                // After a comma the loop reads a value again, so [1,] stops at the bracket.
                if (Peek() == ',') {
                    ++at_;
                    continue;
                }
                if (Peek() != ']') return Fail("',' or ']'");
                ++at_;
                break;
            }
            path_ = outer;
        }
    } else if (c == '"') {
        ok = String(nullptr);
    } else if (c == 't') {
        ok = Literal("true");
    } else if (c == 'f') {
        ok = Literal("false");
    } else if (c == 'n') {
        ok = Literal("null");
    } else if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
        ok = Number();
    } else {
        ok = Fail("a value");
    }
    --depth_;
    return ok;
}

// Value takes other kinds of JSON value as well, so the opening brace is demanded first. After the
// object only whitespace may follow.
bool JsonWalk::Document() {
    Space();
    if (Peek() != '{') return Fail("'{' (an envelope is one object)");
    if (!Value()) return false;
    Space();
    return AtEnd() || Fail("the end of the input");
}

// Steps over a UTF-8 byte order mark and JSON whitespace. Gives bytes.size() when nothing else is
// there, so the result must be checked before it serves as an index.
size_t FirstNonSpace(const std::vector<uint8_t>& bytes) {
    size_t i = 0;
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) i = 3;
    while (i < bytes.size() &&
           (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\n' || bytes[i] == '\r')) {
        ++i;
    }
    return i;
}

}  // namespace

PayloadStop FindBinaryStop(CV::IConverter& reader, const std::vector<uint8_t>& bytes) {
    BinaryWalk walk(bytes);
    // The end is set only when the walk got through. Bytes may still follow it; they do not count
    // as a stop.
    if (walk.Object(reader, "")) walk.stop.end = walk.Offset();
    return walk.stop;
}

PayloadStop FindJsonStop(const std::vector<uint8_t>& bytes) {
    JsonWalk walk(bytes);
    walk.Document();
    return walk.stop;
}

std::string FormatHint(bool binaryKind, const std::vector<uint8_t>& bytes) {
    const size_t first = FirstNonSpace(bytes);
    const bool jsonLike = first < bytes.size() && (bytes[first] == '{' || bytes[first] == '[');
    if (binaryKind && jsonLike) {
        return "the file looks like JSON, but kinds 0, 1, 2, 7 and 8 are binary vectors; "
               "JSON envelopes are kinds 3 to 6";
    }
    // An empty file gets no hint, but one of whitespace alone does.
    if (!binaryKind && !bytes.empty() && !jsonLike) {
        return "the file does not look like JSON, but kinds 3 to 6 are JSON envelopes; "
               "binary vectors are kinds 0, 1, 2, 7 and 8";
    }
    return {};
}

}  // namespace host
