// The JSON document tree: the abstract CJsonValue and its five kinds. Scalars keep what was
// scanned and convert only when a typed getter asks; objects index members by name, arrays hand
// out items through a read index. The slot order of CJsonValue is pinned by a test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include <portway/DataSpan.h>
#include <portway/VirtualOverloads.h>

#include "json/JsonArena.h"
#include "json/JsonCompactText.h"

class CJsonScanner;
class CJsonNameStore;
// The scanner's record of an object or array being read, and how far its reading got: nested
// containers wait in a stack of these on the heap, not on the machine's stack (JsonScanner.h).
struct JsonOpenLevel;
enum class JsonReadStep : uint8_t;

// Getters clear their output and return false unless the kind converts; they never report.
class CJsonValue {
public:
    using SerializedDataConsumer = std::function<void(const DataSpan&)>;

    static constexpr uint32_t kString = 1;
    static constexpr uint32_t kNumber = 2;
    static constexpr uint32_t kConst = 3;
    static constexpr uint32_t kObject = 4;
    static constexpr uint32_t kArray = 5;

    CJsonValue(const CJsonValue&) = delete;
    CJsonValue& operator=(const CJsonValue&) = delete;

    virtual ~CJsonValue();                                                     // slot 0
    virtual uint32_t GetVersion() const;                                       // slot 1
    virtual CJsonValue* FindItem(const char* name);                            // slot 2
    virtual bool ReadFrom(CJsonScanner& scanner) = 0;                          // slot 3
    virtual bool GetSerializedData(SerializedDataConsumer consumer) const;     // slot 4
    PORTWAY_VIRTUAL_OVERLOADS((virtual bool Get(std::wstring& value) const;),  // slot 5
                              (virtual bool Get(std::string& value) const;),   // slot 6
                              (virtual bool Get(const char*& value) const;),   // slot 7
                              (virtual bool Get(double& value) const;),        // slot 8
                              (virtual bool Get(float& value) const;),         // slot 9
                              (virtual bool Get(uint64_t& value) const;),      // slot 10
                              (virtual bool Get(int64_t& value) const;),       // slot 11
                              (virtual bool Get(uint32_t& value) const;),      // slot 12
                              (virtual bool Get(int32_t& value) const;),       // slot 13
                              (virtual bool Get(uint16_t& value) const;),      // slot 14
                              (virtual bool Get(int16_t& value) const;),       // slot 15
                              (virtual bool Get(uint8_t& value) const;),       // slot 16
                              (virtual bool Get(bool& value) const;))          // slot 17
    virtual bool GetItemSerializedData(const char* name, SerializedDataConsumer consumer);  // 18
    PORTWAY_VIRTUAL_OVERLOADS(
        (virtual bool GetItem(const char* name, std::wstring& value);),  // slot 19
        (virtual bool GetItem(const char* name, std::string& value);),   // slot 20
        (virtual bool GetItem(const char* name, const char*& value);),   // slot 21
        (virtual bool GetItem(const char* name, double& value);),        // slot 22
        (virtual bool GetItem(const char* name, float& value);),         // slot 23
        (virtual bool GetItem(const char* name, uint64_t& value);),      // slot 24
        (virtual bool GetItem(const char* name, int64_t& value);),       // slot 25
        (virtual bool GetItem(const char* name, uint32_t& value);),      // slot 26
        (virtual bool GetItem(const char* name, int32_t& value);),       // slot 27
        (virtual bool GetItem(const char* name, uint16_t& value);),      // slot 28
        (virtual bool GetItem(const char* name, int16_t& value);),       // slot 29
        (virtual bool GetItem(const char* name, uint8_t& value);),       // slot 30
        (virtual bool GetItem(const char* name, bool& value);))          // slot 31

    uint32_t GetKind() const { return kind_; }

protected:
    explicit CJsonValue(uint32_t kind) : kind_(static_cast<uint8_t>(kind)) {}

private:
    // No parent pointer here: only objects and arrays keep one (a reader climbs back to them),
    // and a string finds its document through its arena. A scalar is its vtable, this word and
    // eight bytes more.
    const uint8_t kind_;
    // Derived classes place their first fields in the padding behind kind_.
};

class CJsonString final : public CJsonValue {
public:
    CJsonString() : CJsonValue(kString) {}

    using CJsonValue::Get;
    bool ReadFrom(CJsonScanner& scanner) override;
    bool Get(std::wstring& value) const override;
    bool Get(std::string& value) const override;
    bool Get(const char*& value) const override;  // valid while this value lives
    bool Get(bool& value) const override;         // "true" or "false" in any letter case
    // The document keeps this copy for as long as it lives; Text() needs none.
    virtual const std::string& GetText() const;  // slot 32

    std::string_view Text() const { return text_.View(size_); }
    // NUL-terminated; valid while the value lives.
    const char* CText() const {
        return (place_ & kBorrowed) != 0 ? BorrowedCText() : text_.CText(size_);
    }

    // Where the scanner placed this value in its arena (CJsonArena::PlaceOf); 0 for a value
    // made anywhere else, which has no document.
    void SetPlace(uint16_t place) { place_ = place; }

private:
    // In place_ beside the place: the text is the document's scanned text, not a copy.
    static constexpr uint16_t kBorrowed = 0x8000;
    uint16_t Place() const { return place_ & static_cast<uint16_t>(~kBorrowed); }
    // A borrowed text has no NUL behind it: the document keeps a terminated copy.
    const char* BorrowedCText() const;

    uint16_t place_ = 0;
    uint32_t size_ = 0;  // the size word of text_
    CJsonCompactText<true> text_;
};

// The token is stored as scanned; each getter converts the whole text or fails.
class CJsonNumber final : public CJsonValue {
public:
    CJsonNumber() : CJsonValue(kNumber) {}

    using CJsonValue::Get;
    bool ReadFrom(CJsonScanner& scanner) override;
    bool Get(double& value) const override;
    bool Get(float& value) const override;
    bool Get(uint64_t& value) const override;
    bool Get(int64_t& value) const override;
    bool Get(uint32_t& value) const override;
    bool Get(int32_t& value) const override;
    bool Get(uint16_t& value) const override;
    bool Get(int16_t& value) const override;
    bool Get(uint8_t& value) const override;
    bool Get(bool& value) const override;

    std::string_view GetText() const { return text_.View(size_); }
    // A text of one to eight decimal digits and nothing else as its value, which is what
    // Get(uint32_t&) gives it too; false, with value untouched, for any other text. Inline for
    // the field reads, whose numbers are mostly such small counts and codes.
    bool GetShortDigits(uint32_t& value) const {
        if (size_ == 0 || size_ > decltype(text_)::kLongestInline) return false;
        const std::string_view text = text_.View(size_);
        uint32_t result = 0;
        for (const char c : text) {
            const auto digit = static_cast<uint32_t>(static_cast<unsigned char>(c) - '0');
            if (digit > 9) return false;
            result = result * 10 + digit;
        }
        value = result;
        return true;
    }

    // The number token at the scanner's position (its first byte always taken), up to the first
    // whitespace, ",", "}" or "]". Reports code 21 when the text ends first.
    static bool ReadToken(CJsonScanner& scanner, std::string_view& token);
    // What GetValue makes of a number while the scanner shares them: the value read, as a new
    // one in the arena reads it, into slot; but a token of up to eight bytes that the document
    // has read already gives the value made then: a number never changes once read.
    static bool ReadShared(CJsonScanner& scanner, CJsonValue*& slot);
    // Whole-text conversions; false (value 0) on a range error or unconsumed bytes.
    static bool ToDouble(std::string_view text, double& value);
    static bool ToUInt64(std::string_view text, uint64_t& value);
    static bool ToInt64(std::string_view text, int64_t& value);

private:
    // A new value in the arena holding token: out of line, so that finding a shared one is
    // short.
    [[gnu::noinline]] static CJsonNumber* MakeNumber(CJsonArena& arena, std::string_view token);

    uint32_t size_ = 0;  // the size word of text_
    CJsonCompactText<false> text_;
};

class CJsonConst final : public CJsonValue {
public:
    static constexpr uint32_t kTrue = 1;
    static constexpr uint32_t kFalse = 2;
    static constexpr uint32_t kNull = 3;

    CJsonConst() : CJsonValue(kConst) {}

    using CJsonValue::Get;
    bool ReadFrom(CJsonScanner& scanner) override;
    bool Get(std::wstring& value) const override;
    bool Get(std::string& value) const override;
    bool Get(double& value) const override;
    bool Get(float& value) const override;
    bool Get(uint64_t& value) const override;
    bool Get(int64_t& value) const override;
    bool Get(uint32_t& value) const override;
    bool Get(int32_t& value) const override;
    bool Get(uint16_t& value) const override;
    bool Get(int16_t& value) const override;
    bool Get(uint8_t& value) const override;
    bool Get(bool& value) const override;

    uint32_t GetValue() const { return value_; }

private:
    template <typename T>
    bool GetNumber(T& value) const;

    uint32_t value_ = 0;  // kTrue, kFalse or kNull once read
};

// Members are found by the exact bytes of their name; a "Version" member is taken out as the
// object's version. The source span covers the object's own text, braces included. Objects read
// by the scanner live in their document's arena, which owns the members and names.
class CJsonObject : public CJsonValue {
public:
    CJsonObject() : CJsonValue(kObject) {}

    uint32_t GetVersion() const override;
    // GetVersion without the virtual call (no derived class changes it).
    uint32_t Version() const { return version_; }
    CJsonValue* FindItem(const char* name) override;
    bool ReadFrom(CJsonScanner& scanner) override;
    bool GetSerializedData(SerializedDataConsumer consumer) const override;
    bool GetItemSerializedData(const char* name, SerializedDataConsumer consumer) override;
    bool GetItem(const char* name, std::wstring& value) override;
    bool GetItem(const char* name, std::string& value) override;
    bool GetItem(const char* name, const char*& value) override;
    bool GetItem(const char* name, double& value) override;
    bool GetItem(const char* name, float& value) override;
    bool GetItem(const char* name, uint64_t& value) override;
    bool GetItem(const char* name, int64_t& value) override;
    bool GetItem(const char* name, uint32_t& value) override;
    bool GetItem(const char* name, int32_t& value) override;
    bool GetItem(const char* name, uint16_t& value) override;
    bool GetItem(const char* name, int16_t& value) override;
    bool GetItem(const char* name, uint8_t& value) override;
    bool GetItem(const char* name, bool& value) override;

    // The named reads above for a name (not null) of size bytes, known beforehand: the same
    // results, without measuring the name, and not virtual.
    bool GetItem(const char* name, size_t size, std::wstring& value);
    bool GetItem(const char* name, size_t size, std::string& value);
    bool GetItem(const char* name, size_t size, uint32_t& value);
    bool GetItem(const char* name, size_t size, bool& value);

    // ReadFrom in steps, for the scanner's loop (CJsonScanner::ReadNested, JsonContainers.cpp):
    // from the opening brace, or from the member value just read when
    // level.nested is set, up to the closing brace (kClosed) or to a member whose value is an
    // object or array, made but not read (kNested, level.nested).
    JsonReadStep ReadMembers(CJsonScanner& scanner, JsonOpenLevel& level);

    // The member of a name (not null) of Size bytes, with the lookup inline where the size is
    // a constant; null for none, as FindNamed. Defined in JsonMemberIndex.h.
    template <size_t Size>
    [[gnu::always_inline]] inline const CJsonValue* FindConstant(const char* name) const;

    size_t GetMemberCount() const { return count_; }
    // The object or array that holds this one; null for a root and a value not in a tree.
    CJsonValue* GetParent() const { return parent_; }
    void SetParent(CJsonValue* parent) { parent_ = parent; }

    // A member name: its unescaped bytes follow the header, then a NUL. A document holds each
    // distinct name once, shared by all members of that name.
    struct Name {
        size_t size;
        uint32_t hash;  // CJsonNameStore::Hash of the bytes
        bool plain;     // no quotation mark or backslash among the bytes
        uint32_t id;    // the store's number for it: its shape guesses are found by it
        const char* Bytes() const { return reinterpret_cast<const char*>(this + 1); }
    };
    struct Member {
        const Name* name;
        CJsonValue* value;
    };
    // The members in the order their names first appear (not the "Version" member kept as the
    // version), for a walk over names not known beforehand; valid while the document lives.
    const Member* GetMembers() const { return members_; }

private:
    bool ReadVersion(CJsonScanner& scanner);
    // After a member's value: the closing brace (kClosed, the members built) or a comma and
    // the next name (kMore, name set to it).
    [[gnu::always_inline]] inline JsonReadStep NextMember(CJsonScanner& scanner, size_t mark,
                                                          const Name*& name);
    // Both inline in the named reads (JsonObject.cpp): one call less on the busiest path.
    [[gnu::always_inline]] inline CJsonValue* Lookup(const char* name, size_t size) const;
    // A null or empty name finds nothing.
    [[gnu::always_inline]] inline const CJsonValue* FindNamed(const char* name) const;
    // FindNamed for a name (not null) of size bytes.
    [[gnu::always_inline]] inline const CJsonValue* FindSized(const char* name, size_t size) const;
    // What a named read gives for the member found (null for none).
    template <typename T>
    [[gnu::always_inline]] inline bool GetMember(const CJsonValue* member, T& value);
    [[gnu::always_inline]] inline bool GetMember(const CJsonValue* member, std::wstring& value);

    size_t SourceLength() const { return size_t{lengthHigh_} << 32 | lengthLow_; }
    void SetSourceLength(size_t length);

    // The fields are ordered so that the first three fill the padding behind the base class.
    mutable uint8_t nextLookup_ = 0;     // where a lookup starts (CJsonMemberIndex::Find)
    uint16_t lengthHigh_ = 0;            // source length, bits 32 to 47
    uint32_t version_ = 0;               // 1 once reading starts, unless "Version" says otherwise
    CJsonValue* parent_ = nullptr;       // the object or array holding this one; never owning
    const Member* members_ = nullptr;    // as CJsonMemberIndex::Build left them, in the arena
    const char* sourceStart_ = nullptr;  // into the scanned text; valid while it lives
    uint32_t lengthLow_ = 0;             // source length, bits 0 to 31
    uint32_t count_ = 0;                 // distinct members
};

// Items come out in document order through the read index, which only moves forward until
// whoever opens the array for reading resets it.
class CJsonArray final : public CJsonValue {
public:
    CJsonArray() : CJsonValue(kArray) {}

    CJsonValue* FindItem(const char* name) override;
    bool ReadFrom(CJsonScanner& scanner) override;
    bool GetItem(const char* name, std::wstring& value) override;
    bool GetItem(const char* name, std::string& value) override;
    bool GetItem(const char* name, const char*& value) override;
    bool GetItem(const char* name, double& value) override;
    bool GetItem(const char* name, float& value) override;
    bool GetItem(const char* name, uint64_t& value) override;
    bool GetItem(const char* name, int64_t& value) override;
    bool GetItem(const char* name, uint32_t& value) override;
    bool GetItem(const char* name, int32_t& value) override;
    bool GetItem(const char* name, uint16_t& value) override;
    bool GetItem(const char* name, int16_t& value) override;
    bool GetItem(const char* name, uint8_t& value) override;
    bool GetItem(const char* name, bool& value) override;

    // ReadFrom in steps, as CJsonObject::ReadMembers: up to the closing bracket or to an item
    // that is an object or array.
    JsonReadStep ReadItems(CJsonScanner& scanner, JsonOpenLevel& level);

    size_t GetItemCount() const { return count_; }
    CJsonValue* GetParent() const { return parent_; }
    void SetParent(CJsonValue* parent) { parent_ = parent; }
    void ResetReadIndex() { readIndex_ = 0; }
    // What FindItem does, inline for the stream's reads in order: the next item, or null past
    // the last.
    CJsonValue* TakeItem() { return readIndex_ < count_ ? items_[readIndex_++] : nullptr; }
    // The item the next read hands out, left where it is; null past the last.
    const CJsonValue* PeekItem() const {
        return readIndex_ < count_ ? items_[readIndex_] : nullptr;
    }

private:
    template <typename T>
    bool GetNext(T& value);
    // After an item: the closing bracket (kClosed, the items taken) or a comma (kMore).
    [[gnu::always_inline]] inline JsonReadStep NextItem(CJsonScanner& scanner, size_t mark);

    CJsonValue* parent_ = nullptr;        // at the offset of an object's, see ParentOf
    CJsonValue* const* items_ = nullptr;  // document order, in the arena
    size_t count_ = 0;
    size_t readIndex_ = 0;  // next item handed out; <= count_
};

// The root of a scanned document: owns the arena that holds the whole tree.
class CJsonDocument final : public CJsonObject {
public:
    CJsonDocument() { arena_.SetDocument(this); }
    ~CJsonDocument() override;

    CJsonArena& GetArena() { return arena_; }
    // A std::string copy of a string value's text, made on first request.
    const std::string& TextOf(const CJsonString& value) const;
    // Forgets the tree, keeping the arena's storage for the next document.
    void Clear();
    // The store that holds the member names; the document keeps it alive.
    void SetNames(std::shared_ptr<CJsonNameStore> names);

private:
    CJsonArena arena_;
    std::shared_ptr<CJsonNameStore> names_;
    mutable std::unordered_map<const CJsonString*, std::string> texts_;
};

// The parent of an object or array (container of either kind): one load, since both keep it at
// the same place.
inline CJsonValue* ParentOf(CJsonValue* container) {
    return container->GetKind() == CJsonValue::kObject
               ? static_cast<CJsonObject*>(container)->GetParent()
               : static_cast<CJsonArray*>(container)->GetParent();
}
