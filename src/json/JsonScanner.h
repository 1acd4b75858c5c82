// CJsonScanner: the character-level half of the module's JSON reader. It walks a text with one
// forward-moving position and, with the value classes' ReadFrom, builds a tree. Objects and
// arrays nested deeper than a few levels wait on a stack of the scanner's own, so that the
// deepest document accepted takes a few KiB of the caller's stack, as a flat one does. The text
// is neither owned nor copied and need not end with a NUL; the tree lives in the arena of the
// document that Scan returns.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "foundation/Simd.h"
#include "json/JsonNames.h"
#include "json/JsonValue.h"

class CJsonScanner {
public:
    // Objects and arrays nested deeper than this fail the parse (code 24) instead of exhausting
    // the host's stack; real payloads stay far below it.
    static constexpr uint32_t kMaxNestingDepth = 1000;

    CJsonScanner();
    CJsonScanner(const CJsonScanner&) = delete;
    CJsonScanner& operator=(const CJsonScanner&) = delete;
    virtual ~CJsonScanner();

    // Parses text[0, length) into a root object owned by the caller; null after a reported
    // failure. Bytes after the root's closing brace are never examined.
    std::unique_ptr<CJsonObject> Scan(const char* text, size_t length);
    // The same, for a reader that parses one document after another: previous (a root from an
    // earlier Scan, or null) is destroyed first and its storage serves the new document.
    std::unique_ptr<CJsonObject> Scan(const char* text, size_t length,
                                      std::unique_ptr<CJsonObject> previous);

    // Creates the value chosen by the first byte in the document's arena and reads it; slot
    // receives it, or null when no value could be created. An object or array gets parent as
    // its parent. On failure the partly read value is left to the arena.
    bool GetValue(CJsonValue*& slot, CJsonValue* parent = nullptr);
    // GetValue for the containers' reading steps: an object or array is made but not read, and
    // nested points to it (else it is left alone), for ReadNested to read.
    bool GetValueOrNested(CJsonValue*& slot, CJsonValue* parent, CJsonValue*& nested);
    // Reads the object or array at the position into container, and everything nested in it,
    // with the containers' reading steps (JsonContainers.cpp): the levels beyond
    // kLevelsOnStack wait in levels_, not on the machine's stack.
    bool ReadNested(CJsonValue* container);
    // The rest of ReadNested once the steps of outer stopped at a value that is an object or
    // array (outer.nested), read from there in one loop; outer is left too.
    bool ReadDeeper(const JsonOpenLevel& outer);
    // One more object or array open around the position, or one less.
    void Enter() { ++depth_; }
    void Leave() { --depth_; }
    // One quoted string, unescaped, into out (emptied first).
    bool GetString(std::string& out);
    // Entered on a backslash; appends the decoded bytes to out.
    bool ProcessEscapeCharacter(std::string& out);
    // After whitespace, consumes expected; at least one byte must follow it.
    bool GetCharacter(char expected) {
        if (end_ - position_ > 1 && *position_ == expected) {
            ++position_;
            return true;
        }
        return GetCharacterSlow(expected);
    }
    // True when the position rests on a non-whitespace byte; never true at end.
    bool SkipSpaces() {
        if (position_ < end_ && !IsSpace(*position_)) return true;
        return SkipSpacesSlow();
    }

    // One quoted string as GetString reads it, unescaped into the arena with a NUL behind it.
    // Inline for a string without escapes, which is what most strings are.
    bool ReadText(char*& text, size_t& size) {
        if (end_ - position_ > 1 && *position_ == '"') {
            const char* const start = position_ + 1;
            const char* const stop = FindQuoteOrBackslash(start, end_);
            if (stop != end_) {
                if (*stop != '"') return ReadEscapedText(start, stop, text, size);
                const auto length = static_cast<size_t>(stop - start);
                char* out = Arena().AllocateText(length + 1);
                std::memcpy(out, start, length);
                out[length] = '\0';
                position_ = stop + 1;
                text = out;
                size = length;
                return true;
            }
        }
        return ReadTextSlow(text, size);
    }
    // The same into a string value's text: one without escapes is copied once, to where it is
    // kept, which for a short one is inline. With Borrow (a string of the document being
    // scanned, whose text outlives it), a longer one is not copied but kept where it stands,
    // and borrowed is set.
    template <bool Borrow = false>
    bool ReadText(CJsonCompactText<true>& kept, uint32_t& sizeWord, bool* borrowed = nullptr) {
        if (end_ - position_ > 1 && *position_ == '"') {
            const char* const start = position_ + 1;
            const char* const stop = FindQuoteOrBackslash(start, end_);
            if (stop != end_ && *stop == '"') {
                position_ = stop + 1;
                const auto size = static_cast<size_t>(stop - start);
                if constexpr (Borrow) {
                    if (size > CJsonCompactText<true>::kLongestInline) {
                        sizeWord = kept.Borrow(Arena(), start, size);
                        *borrowed = true;
                        return true;
                    }
                }
                sizeWord = kept.CopyText(Arena(), start, size, end_);
                return true;
            }
            if (stop != end_) return ReadEscapedText(start, stop, kept, sizeWord);
        }
        return ReadTextSlow(kept, sizeWord);
    }
    // The same for a member name, which the document holds once for all its occurrences.
    // The guessed names are checked before any lookup. Inline for the guess that spells the
    // name where it stands, which is nearly every name of a poll; the rest goes the long way.
    bool ReadName(const CJsonObject::Name*& name, const CJsonNameStore::Guesses& guesses) {
        if (end_ - position_ > 1 && *position_ == '"') {
            const char* const start = position_ + 1;
            const CJsonObject::Name* guess = guesses.latest;
            if (Spells(guess, start, end_) || Spells(guess = guesses.other, start, end_)) {
                position_ = start + guess->size + 1;
                name = guess;
                return true;
            }
        }
        return ReadNameSlow(name, guesses);
    }
    // The name store's guesses for the first member of an object at the current depth, and
    // for the member after name (valid until the next ReadName).
    CJsonNameStore::Guesses& FirstNameGuesses() { return Names().First(depth_); }
    CJsonNameStore::Guesses& NextNameGuesses(const CJsonObject::Name* name) {
        return Names().After(name);
    }

    // The value readers work on the position directly. Peek requires !AtEnd().
    const char* Position() const { return position_; }
    const char* End() const { return end_; }
    bool AtEnd() const { return position_ >= end_; }
    char Peek() const { return *position_; }
    // Every advance is clamped at end.
    void Advance(size_t count = 1) {
        position_ = static_cast<size_t>(end_ - position_) < count ? end_ : position_ + count;
    }
    // Past the byte Peek shows, which is there.
    void Pass() { ++position_; }

    // The first quotation mark or backslash in [p, end), or end. Plain runs are what strings
    // are made of, so they are passed sixteen bytes at a time where the machine allows.
    static const char* FindQuoteOrBackslash(const char* p, const char* end) {
#if PORTWAY_HAVE_SSE2
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        while (end - p >= 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const int hits = _mm_movemask_epi8(
                _mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash)));
            if (hits != 0) return p + std::countr_zero(static_cast<unsigned>(hits));
            p += 16;
        }
#endif
        while (p < end && *p != '"' && *p != '\\') ++p;
        return p;
    }

    // A string with escapes is unescaped into a block of its bound (see ReadEscapedText) and
    // this many bytes more: room for its NUL and for a last run of sixteen stored whole.
    static constexpr size_t kRunRoom = 16;
    // The plain bytes from p up to the first quotation mark or backslash in [p, end), or up to
    // end, appended at out, which advances; returns where the run stops. Sixteen bytes are
    // stored at a time, so out needs room for fifteen more than the run.
    static const char* CopyPlainRun(const char* p, const char* end, char*& out) {
#if PORTWAY_HAVE_SSE2
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        while (end - p >= 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
            const int hits = _mm_movemask_epi8(
                _mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash)));
            if (hits != 0) {
                const auto plain =
                    static_cast<size_t>(std::countr_zero(static_cast<unsigned>(hits)));
                out += plain;
                return p + plain;
            }
            p += 16;
            out += 16;
        }
#endif
        while (p < end && *p != '"' && *p != '\\') *out++ = *p++;
        return p;
    }

    // The C locale's whitespace set: space and 9 to 13.
    static bool IsSpace(char byte) {
        const auto value = static_cast<unsigned char>(byte);
        // One bit test for the bytes up to the space, which holds them all.
        constexpr uint64_t kSpaces = uint64_t{1} << ' ' | uint64_t{0x1F} << 9;
        return value <= ' ' && (kSpaces >> value & 1) != 0;
    }

    // Where the values of the document being read are placed.
    CJsonArena& Arena() { return *arena_; }
    // True while Scan reads a document, whose text outlives its values.
    bool ReadsDocument() const { return arena_ != &ownArena_; }

    // The short numbers the document being scanned has read, for CJsonNumber::ReadShared: a
    // direct-mapped table of the token's bytes (zeros behind them) and size, emptied by Scan.
    // Only a large document shares them (active): in a small one the lookups would cost more
    // than the memory they save. Its first kTrials numbers tell whether its numbers repeat
    // (codes, counts, flags); if fewer than half of them were found, the rest of the document
    // gets a value per number again.
    struct SharedNumbers {
        static constexpr size_t kEntries = 16;
        static constexpr uint32_t kTrials = 256;
        bool active = false;
        uint32_t trials = 0;  // numbers left before the decision; none once it is made
        uint32_t found = 0;   // of the trials so far
        void Start(bool large) {
            active = large;
            trials = kTrials;
            found = 0;
            if (large) std::fill(std::begin(bytes), std::end(bytes), 0);
        }
        // After each number read while active.
        void Count() {
            if (--trials != 0) return;
            active = 2 * found >= kTrials;
            trials = UINT32_MAX;
        }
        // By the bytes alone: the size tells apart only tokens that hold a NUL, which the
        // comparison does.
        static size_t EntryOf(uint64_t bytes) {
            return static_cast<size_t>((bytes * 0x9E3779B97F4A7C15u) >> 60);
        }
        uint64_t bytes[kEntries] = {};  // none for an empty entry
        size_t sizes[kEntries] = {};
        CJsonNumber* values[kEntries] = {};
    };
    SharedNumbers& Shared() { return shared_; }

    // Containers collect their children here while they read, then take them into the arena;
    // Mark is where a container's own entries start.
    size_t MemberMark() const { return members_.size(); }
    std::vector<CJsonObject::Member>& PendingMembers() { return members_; }
    size_t ItemMark() const { return items_.size(); }
    void AddItem(CJsonValue* value) { items_.push_back(value); }
    // Inline: an array costs one call less.
    CJsonValue* const* TakeItems(size_t mark, size_t& count);

    // True once more objects and arrays are open around the position than the limit allows;
    // the innermost one, just entered, fails then.
    bool TooDeep() const { return depth_ > kMaxNestingDepth; }
    // Whether a container met as a value is read by a call of ReadNested of its own (true while
    // few are open: the machine's stack holds those levels) or by the loop of the innermost
    // call, which keeps the levels on the heap.
    static constexpr uint32_t kLevelsOnStack = 16;
    bool NestsOnStack() const { return depth_ < kLevelsOnStack; }

private:
    // The name's bytes closed by a quotation mark at start, which are then that name read the
    // long way: a guess is plain, with no quotation mark or backslash that could end or escape
    // it earlier.
    static bool Spells(const CJsonObject::Name* name, const char* start, const char* end) {
        return name != nullptr && static_cast<size_t>(end - start) > name->size &&
               start[name->size] == '"' &&
               CJsonNameStore::SameBytes(start, name->Bytes(), name->size);
    }
    bool ReadTextSlow(char*& text, size_t& size);
    // The string that starts at start (after its quotation mark) and whose first backslash,
    // before any closing quotation mark, is at stop: unescaped into the arena.
    bool ReadEscapedText(const char* start, const char* stop, char*& text, size_t& size);
    // The long ways of ReadText into a string value's text.
    bool ReadTextSlow(CJsonCompactText<true>& kept, uint32_t& sizeWord);
    bool ReadEscapedText(const char* start, const char* stop, CJsonCompactText<true>& kept,
                         uint32_t& sizeWord);
    // Reports the byte at the position, which starts no value.
    bool BadToken();
    bool ReadNameSlow(const CJsonObject::Name*& name, const CJsonNameStore::Guesses& guesses);
    // A scalar of that class in the arena, read at the position.
    template <typename Value>
    bool ReadNew(CJsonValue*& slot);
    // An object or array of that class in the arena, into slot, not read yet.
    template <typename Value>
    CJsonValue* MakeContainer(CJsonValue*& slot, CJsonValue* parent);
    bool GetCharacterSlow(char expected);
    bool SkipSpacesSlow();
    // Decodes the escape at the position (a backslash) into out, which advances.
    bool Unescape(char*& out);
    // The rest of a string with escapes: [start, stop) is plain, stop is the first backslash.
    // Writes the unescaped bytes to block, which holds the bound of ReadText and kRunRoom
    // bytes more, and a NUL.
    bool UnescapeString(const char* start, const char* stop, char* block, size_t& size);
    CJsonArena& OwnArena();
    CJsonNameStore& Names() { return *names_; }
    CJsonNameStore& NewNames();

    const char* position_ = nullptr;        // next byte to examine; position_ <= end_
    const char* end_ = nullptr;             // one past the last byte of the text
    uint32_t depth_ = 0;                    // objects and arrays open around the position
    CJsonArena ownArena_;                   // for values read outside Scan
    CJsonArena* arena_ = &ownArena_;        // the document's during Scan, else ownArena_
    // The levels ReadDeeper has open around the innermost one, outermost first.
    std::vector<JsonOpenLevel> levels_;
    std::vector<CJsonObject::Member> members_;
    std::vector<CJsonValue*> items_;
    // Shared with the documents read; never null, so that Names() costs no test.
    std::shared_ptr<CJsonNameStore> names_ = std::make_shared<CJsonNameStore>();
    std::string unescaped_;  // a name with escapes, while it is looked up
    SharedNumbers shared_;
    static constexpr size_t kSharedNumbersFrom = size_t{64} * 1024;  // bytes of text
};

// An object or array open while ReadNested reads. The state of its reading steps lives here
// while a value nested in it is read: where its members or items start among the pending ones,
// and for an object the name whose value is read and CJsonMemberIndex::Add's record.
// Whoever opens a level sets container and nested (null); the steps set the rest whenever they
// stop at a nested value, and read it only after that.
struct JsonOpenLevel {
    CJsonValue* container;
    // The object or array its steps last made as a value, being read or just read; null until
    // the first.
    CJsonValue* nested;
    size_t mark;
    const CJsonObject::Name* name;  // objects only
    uint64_t seen;                  // objects only
};

// kMore only between the steps of one container.
enum class JsonReadStep : uint8_t { kFailed, kClosed, kNested, kMore };

template <typename Value>
inline bool CJsonScanner::ReadNew(CJsonValue*& slot) {
    CJsonArena& arena = Arena();
    auto* value = new (arena.Allocate(sizeof(Value))) Value();
    if constexpr (std::is_same_v<Value, CJsonString>) value->SetPlace(arena.PlaceOf(value));
    slot = value;
    // Called by the class's own name: one direct call per value.
    return value->Value::ReadFrom(*this);
}

template <typename Value>
inline CJsonValue* CJsonScanner::MakeContainer(CJsonValue*& slot, CJsonValue* parent) {
    auto* value = new (Arena().Allocate(sizeof(Value))) Value();
    value->SetParent(parent);
    slot = value;
    return value;
}

inline bool CJsonScanner::GetValue(CJsonValue*& slot, CJsonValue* parent) {
    CJsonValue* nested = nullptr;
    if (!GetValueOrNested(slot, parent, nested)) return false;
    return nested == nullptr || ReadNested(nested);
}

// Inline in the containers' loops: one call less per value.
inline bool CJsonScanner::GetValueOrNested(CJsonValue*& slot, CJsonValue* parent,
                                           CJsonValue*& nested) {
    slot = nullptr;
    if (!SkipSpaces()) return false;
    // Strings first: most values are.
    if (*position_ == '"') return ReadNew<CJsonString>(slot);
    switch (*position_) {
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
            // A large document's (see SharedNumbers): out of the way of a poll's small ones.
            if (__builtin_expect(shared_.active, 0)) return CJsonNumber::ReadShared(*this, slot);
            return ReadNew<CJsonNumber>(slot);
        case 't':
        case 'T':
        case 'f':
        case 'F':
        case 'n':
        case 'N':
            return ReadNew<CJsonConst>(slot);
        case '[':
            nested = MakeContainer<CJsonArray>(slot, parent);
            return true;
        case '{':
            nested = MakeContainer<CJsonObject>(slot, parent);
            return true;
        default:
            return BadToken();
    }
}

inline CJsonValue* const* CJsonScanner::TakeItems(size_t mark, size_t& count) {
    count = items_.size() - mark;
    if (count == 0) return nullptr;
    auto* items = static_cast<CJsonValue**>(Arena().Allocate(count * sizeof(void*)));
    CJsonValue* const* from = items_.data() + mark;
    // Element by element for a few: a block copy costs more to start than to do.
    if (count <= 16) {
        for (size_t i = 0; i < count; ++i) items[i] = from[i];
    } else {
        std::memcpy(static_cast<void*>(items), from, count * sizeof(void*));
    }
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(mark), items_.end());
    return items;
}
