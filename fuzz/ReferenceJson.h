// A second reading of the module's JSON dialect, written apart from the scanner and kept plain
// (one byte at a time, no tables, no arena), so that the json_scan target can hold every value
// of a scanned tree against it. It accepts what the scanner accepts: an object at the root, a
// number as the bytes up to whitespace, ",", "}" or "]", the constants in any letter case, the
// last of repeated names, "Version" taken out as the object's version, at most 1,000 levels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "FuzzSupport.h"

namespace fuzz {

struct ReferenceMember;

// Values hold their children by value: the reading allocates little, which keeps large inputs
// quick under the sanitizers.
struct ReferenceValue {
    enum class Kind { kString, kNumber, kConst, kObject, kArray } kind = Kind::kConst;
    std::string text;       // a string's unescaped bytes, a number's token
    uint32_t constant = 0;  // 1 true, 2 false, 3 null
    uint32_t version = 1;   // an object's
    // An object's members in the order their names first appear, each with its last value.
    std::vector<ReferenceMember> members;
    std::vector<ReferenceValue> items;
};

struct ReferenceMember {
    std::string name;
    ReferenceValue value;
};

class ReferenceJson {
public:
    enum class Verdict { kValid, kInvalid, kUnsure };

    ReferenceJson(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // kUnsure for a document whose only doubt is a "Version" token this reading does not
    // convert itself (a sign, a fraction): the scanner leaves that to the C library.
    FUZZ_UNTRACED Verdict Read(ReferenceValue& root) {
        if (size_ == 0 || data_[0] == 0) return Verdict::kInvalid;
        if (!Object(root, 1)) return unsure_ ? Verdict::kUnsure : Verdict::kInvalid;
        return unsure_ ? Verdict::kUnsure : Verdict::kValid;
    }

private:
    static constexpr uint32_t kDeepest = 1000;

    FUZZ_UNTRACED bool More() const { return at_ < size_; }
    FUZZ_UNTRACED int Byte() const { return data_[at_]; }
    FUZZ_UNTRACED static bool Space(int c) { return c == ' ' || (c >= 9 && c <= 13); }
    FUZZ_UNTRACED static bool EndsNumber(int c) {
        return Space(c) || c == ',' || c == '}' || c == ']';
    }
    FUZZ_UNTRACED static char Lower(int c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }

    // Whitespace, then a byte; false at the end of the text.
    FUZZ_UNTRACED bool NextByte() {
        while (More() && Space(Byte())) ++at_;
        return More();
    }
    // The byte c after whitespace, with more text behind it.
    FUZZ_UNTRACED bool Expect(char c) {
        if (!NextByte() || Byte() != c) return false;
        ++at_;
        return More();
    }

    FUZZ_UNTRACED static int Hex(int c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    // Four hex digits at i, or -1.
    FUZZ_UNTRACED long Unit(size_t i) const {
        if (i > size_ || size_ - i < 4) return -1;
        long unit = 0;
        for (size_t k = 0; k < 4; ++k) {
            const int digit = Hex(data_[i + k]);
            if (digit < 0) return -1;
            unit = unit * 16 + digit;
        }
        return unit;
    }
    FUZZ_UNTRACED static void PutUtf8(std::string& out, uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | cp >> 6);
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | cp >> 12);
            out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | cp >> 18);
            out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // A quoted string; any byte but the quotation mark and the backslash stands for itself. A
    // high surrogate escape directly followed by a low one is one character; any other
    // surrogate escape is written as its own three bytes.
    FUZZ_UNTRACED bool String(std::string& out) {
        if (!Expect('"')) return false;
        for (;;) {
            if (!More()) return false;
            const int c = Byte();
            ++at_;
            if (c == '"') return true;
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (!More()) return false;
            const int e = Byte();
            ++at_;
            switch (e) {
                case '"':
                case '/':
                case '\\':
                    out += static_cast<char>(e);
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    long cp = Unit(at_);
                    if (cp < 0) return false;
                    at_ += 4;
                    if (cp >= 0xD800 && cp <= 0xDBFF && size_ - at_ >= 6 && data_[at_] == '\\' &&
                        data_[at_ + 1] == 'u') {
                        const long low = Unit(at_ + 2);
                        if (low >= 0xDC00 && low <= 0xDFFF) {
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                            at_ += 6;
                        }
                    }
                    PutUtf8(out, static_cast<uint32_t>(cp));
                    break;
                }
                default:
                    return false;
            }
        }
    }

    // The bytes up to the next one that ends a number, at least one; the text must go on.
    FUZZ_UNTRACED bool Token(std::string& out) {
        if (!More()) return false;
        const size_t start = at_++;
        while (More() && !EndsNumber(Byte())) ++at_;
        if (!More()) return false;
        out.assign(reinterpret_cast<const char*>(data_ + start), at_ - start);
        return true;
    }

    FUZZ_UNTRACED bool Version(ReferenceValue& object) {
        while (More() && Space(Byte())) ++at_;
        std::string token;
        if (!Token(token)) return false;
        uint64_t value = 0;
        for (const char c : token) {
            if (c < '0' || c > '9') {
                unsure_ = true;
                return false;
            }
            value = value * 10 + static_cast<uint64_t>(c - '0');
            if (value > UINT32_MAX) return false;
        }
        object.version = static_cast<uint32_t>(value);
        return true;
    }

    FUZZ_UNTRACED bool Value(ReferenceValue& value, uint32_t depth) {
        if (!NextByte()) return false;
        const int c = Byte();
        if (c == '"') {
            value.kind = ReferenceValue::Kind::kString;
            return String(value.text);
        }
        if (c == '+' || c == '-' || (c >= '0' && c <= '9')) {
            value.kind = ReferenceValue::Kind::kNumber;
            return Token(value.text);
        }
        if (c == '{') return Object(value, depth + 1);
        if (c == '[') return Array(value, depth + 1);
        const char* word = nullptr;
        switch (Lower(c)) {
            case 't':
                word = "true", value.constant = 1;
                break;
            case 'f':
                word = "false", value.constant = 2;
                break;
            case 'n':
                word = "null", value.constant = 3;
                break;
            default:
                return false;
        }
        value.kind = ReferenceValue::Kind::kConst;
        for (const char* w = word; *w != 0; ++w, ++at_) {
            if (!More() || Lower(Byte()) != *w) return false;
        }
        return More();
    }

    // After a value: the closing byte (true, done set) or a comma with more text behind it.
    FUZZ_UNTRACED bool Next(char close, bool& done) {
        if (!NextByte()) return false;
        if (Byte() == close) {
            ++at_;
            done = true;
            return true;
        }
        if (Byte() != ',') return false;
        ++at_;
        return More();
    }

    FUZZ_UNTRACED bool Object(ReferenceValue& object, uint32_t depth) {
        object.kind = ReferenceValue::Kind::kObject;
        if (depth > kDeepest || !Expect('{') || !NextByte()) return false;
        if (Byte() == '}') {
            ++at_;
            return true;
        }
        std::unordered_map<std::string, size_t> where;  // see MemberNamed
        for (bool done = false; !done;) {
            std::string name;
            if (!String(name) || !Expect(':')) return false;
            if (name == "Version") {
                if (!Version(object)) return false;
            } else {
                ReferenceValue value;
                if (!Value(value, depth)) return false;
                MemberNamed(object.members, where, std::move(name)) = std::move(value);
            }
            if (!Next('}', done)) return false;
        }
        return true;
    }

    // The value of the member of that name, added at the end when the name is new. Names are
    // looked through one by one until there are many; then where indexes them.
    FUZZ_UNTRACED static ReferenceValue& MemberNamed(std::vector<ReferenceMember>& members,
                                                     std::unordered_map<std::string, size_t>& where,
                                                     std::string&& name) {
        constexpr size_t kLinear = 16;
        if (where.empty() && members.size() < kLinear) {
            for (ReferenceMember& member : members) {
                if (member.name == name) return member.value;
            }
        } else {
            if (where.empty()) {
                for (size_t i = 0; i < members.size(); ++i) where.emplace(members[i].name, i);
            }
            const auto [place, added] = where.try_emplace(name, members.size());
            if (!added) return members[place->second].value;
        }
        members.push_back({std::move(name), ReferenceValue()});
        return members.back().value;
    }

    FUZZ_UNTRACED bool Array(ReferenceValue& array, uint32_t depth) {
        array.kind = ReferenceValue::Kind::kArray;
        if (depth > kDeepest || !Expect('[') || !NextByte()) return false;
        if (Byte() == ']') {
            ++at_;
            return true;
        }
        for (bool done = false; !done;) {
            ReferenceValue item;
            if (!Value(item, depth)) return false;
            array.items.push_back(std::move(item));
            if (!Next(']', done)) return false;
        }
        return true;
    }

    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
    bool unsure_ = false;
};

}  // namespace fuzz
