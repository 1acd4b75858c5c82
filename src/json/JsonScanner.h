// CJsonScanner: the character-level half of the module's JSON reader. It walks a text with one
// forward-moving position and, with the value classes' ReadFrom, builds a tree by recursive
// descent. The text is neither owned nor copied and need not end with a NUL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class CJsonValue;
class CJsonObject;

class CJsonScanner {
public:
    // Objects and arrays nested deeper than this fail the parse (code 24) instead of exhausting
    // the host's stack; real payloads stay far below it.
    static constexpr uint32_t kMaxNestingDepth = 1000;

    CJsonScanner() = default;
    CJsonScanner(const CJsonScanner&) = delete;
    CJsonScanner& operator=(const CJsonScanner&) = delete;
    virtual ~CJsonScanner();

    // Parses text[0, length) into a root object owned by the caller; null after a reported
    // failure. Bytes after the root's closing brace are never examined.
    std::unique_ptr<CJsonObject> Scan(const char* text, size_t length);

    // Replaces whatever slot holds with a value chosen by its first byte, then reads it. On
    // failure the slot may hold a partly read value, which the caller discards.
    bool GetValue(std::unique_ptr<CJsonValue>& slot);
    // One quoted string, unescaped, into out (emptied first).
    bool GetString(std::string& out);
    // Entered on a backslash; appends the decoded bytes to out.
    bool ProcessEscapeCharacter(std::string& out);
    // After whitespace, consumes expected; at least one byte must follow it.
    bool GetCharacter(char expected);
    // True when the position rests on a non-whitespace byte; never true at end.
    bool SkipSpaces();

    // The value readers work on the position directly. Peek requires !AtEnd().
    const char* Position() const { return position_; }
    const char* End() const { return end_; }
    bool AtEnd() const { return position_ >= end_; }
    char Peek() const { return *position_; }
    // Every advance is clamped at end.
    void Advance(size_t count = 1) {
        position_ = static_cast<size_t>(end_ - position_) < count ? end_ : position_ + count;
    }

    // The C locale's whitespace set: space and 9 to 13.
    static bool IsSpace(char byte) {
        const auto value = static_cast<unsigned char>(byte);
        return value == ' ' || (value >= 9 && value <= 13);
    }

    // Counts one open object or array for as long as it lives.
    class NestingLevel {
    public:
        explicit NestingLevel(CJsonScanner& scanner) : scanner_(scanner) { ++scanner_.depth_; }
        NestingLevel(const NestingLevel&) = delete;
        NestingLevel& operator=(const NestingLevel&) = delete;
        ~NestingLevel() { --scanner_.depth_; }
        bool TooDeep() const { return scanner_.depth_ > kMaxNestingDepth; }

    private:
        CJsonScanner& scanner_;
    };

private:
    const char* position_ = nullptr;  // next byte to examine; position_ <= end_
    const char* end_ = nullptr;       // one past the last byte of the text
    uint32_t depth_ = 0;              // objects and arrays open around the position
};
