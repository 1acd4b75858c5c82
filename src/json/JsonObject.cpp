/*
 * Reads a JSON object from a scanner's text into a member index and answers lookups by name.
 * ReadFrom gathers name and value pairs on the scanner's shared stack and, at the closing brace,
 * has CJsonMemberIndex build the finished index in the arena. A getter finds its member first,
 * then lets that value convert itself, or clears the output when there is none. The object also
 * remembers which stretch of the source text it came from. The document class at the end owns the
 * storage that the tree's values and names rest on.
 */
#include <cstring>
#include <limits>
#include <new>

#include "foundation/SerializerCodes.h"
#include "json/JsonMemberIndex.h"
#include "json/JsonNames.h"
#include "json/JsonReport.h"
#include "json/JsonScanner.h"
#include "json/JsonValue.h"
#include "json/JsonWideText.h"

namespace {

constexpr char kSourceFile[] = "CVAbstractionLayer/NativeTools/Serializer/Helpers/JsonObject";
// ReadVersion reads a member for ReadFrom and reports as it.
constexpr char kReadFrom[] = "CJsonObject::ReadFrom";

}  // namespace

uint32_t CJsonObject::GetVersion() const {
    return version_;
}

CJsonValue* CJsonObject::Lookup(const char* name, size_t size) const {
    return CJsonMemberIndex(members_, count_).Find(name, size, nextLookup_);
}

// Unlike FindNamed, this lets an empty name through to the lookup, so a member written as "" can
// be found only here.
CJsonValue* CJsonObject::FindItem(const char* name) {
    if (name == nullptr) return nullptr;
    return Lookup(name, std::strlen(name));
}

const CJsonValue* CJsonObject::FindNamed(const char* name) const {
    if (name == nullptr) return nullptr;
    return FindSized(name, std::strlen(name));
}

// Keeps the length as 32 low and 16 high bits: 0x100000005 is stored as low 5 and high 1.
void CJsonObject::SetSourceLength(size_t length) {
    // 48 bits cover any text this process can hold.
    if (length >> 48 != 0) throw std::bad_alloc();
    lengthLow_ = static_cast<uint32_t>(length);
    lengthHigh_ = static_cast<uint16_t>(length >> 32);
}

// On success the position is just past the closing brace. On failure the source length stays 0, so
// GetSerializedData refuses, and entries already gathered stay on the scanner's stack until the
// next Scan clears it.
bool CJsonObject::ReadFrom(CJsonScanner& scanner) {
    members_ = nullptr;
    count_ = 0;
    nextLookup_ = 0;
    // The version of an object that has no "Version" entry.
    version_ = 1;
    sourceStart_ = scanner.Position();
    SetSourceLength(0);
    // Counts this object until any return below. With the limit at 1000, the 1000th open level
    // still reads and the 1001st fails.
    const CJsonScanner::NestingLevel level(scanner);
    if (level.TooDeep()) {
        JsonReport::Report(kSourceFile, kReadFrom, __LINE__, SerializerCode::kNestingTooDeep,
                           CJsonScanner::kMaxNestingDepth);
        return false;
    }
    if (!scanner.GetCharacter('{')) return false;
    if (!scanner.SkipSpaces()) return false;
    if (scanner.Peek() == '}') {
        scanner.Pass();
        // Measured from the position on entry through the closing brace. GetValue skips spaces
        // before a nested object, but a root keeps its leading ones: two spaces and {} give 4.
        SetSourceLength(static_cast<size_t>(scanner.Position() - sourceStart_));
        return true;
    }
    // Members gather on the scanner's stack above mark until the closing brace.
    const size_t mark = scanner.MemberMark();
    const Name* name = nullptr;
    uint64_t seen = 0;
    CJsonNameStore::Guesses& firstNames = scanner.FirstNameGuesses();
    if (!scanner.ReadName(name, firstNames)) return false;
    firstNames.Saw(name);
    for (;;) {
        if (!scanner.GetCharacter(':')) return false;
        // The match is by exact case and holds at each nesting level; "version" is an ordinary
        // member. A repeated "Version" overwrites the earlier number.
        if (name->size == 7 && std::memcmp(name->Bytes(), "Version", 7) == 0) {
            if (!ReadVersion(scanner)) return false;
        } else {
            // A repeated name lands on the existing member, whose value is replaced.
            CJsonValue* value = nullptr;
            // The value is read whole before its name is added, so a nested object works on the
            // stack above this one's entries.
            if (!scanner.GetValue(value, this)) return false;
            CJsonMemberIndex::Add(scanner.PendingMembers(), mark, name, value, seen);
        }
        if (!scanner.SkipSpaces()) return false;
        const char byte = scanner.Peek();
        if (byte == '}') {
            scanner.Pass();
            SetSourceLength(static_cast<size_t>(scanner.Position() - sourceStart_));
            members_ = CJsonMemberIndex::Build(scanner.Arena(), scanner.PendingMembers(), mark, count_);
            return true;
        }
        if (byte != ',') {
            JsonReport::Report(kSourceFile, kReadFrom, __LINE__,
                               SerializerCode::kObjectBadCharacter, JsonReport::Byte(byte));
            return false;
        }
        scanner.Pass();
        // A comma must be followed by another name: {"a":1,} passes this test but fails in
        // ReadName, which finds the brace where a quotation mark is due.
        if (scanner.AtEnd()) {
            JsonReport::Report(kSourceFile, kReadFrom, __LINE__, SerializerCode::kObjectEnd);
            return false;
        }
        // A copy: reading a new name may move the store's guesses.
        const Name* previous = name;
        const CJsonNameStore::Guesses nextNames = scanner.NextNameGuesses(previous);
        if (!scanner.ReadName(name, nextNames)) return false;
        // Recorded only when the latest guess was wrong. The guesses are fetched again because
        // ReadName may have moved them.
        if (name != nextNames.latest) scanner.NextNameGuesses(previous).Saw(name);
    }
}

// "Version" is the object's version, not a member: an unsigned 32-bit number token.
bool CJsonObject::ReadVersion(CJsonScanner& scanner) {
    while (!scanner.AtEnd() && CJsonScanner::IsSpace(scanner.Peek())) scanner.Advance();
    std::string_view token;
    uint64_t value = 0;
    if (!CJsonNumber::ReadToken(scanner, token)) {
        JsonReport::Report(kSourceFile, kReadFrom, __LINE__, SerializerCode::kVersion);
        return false;
    }
    // 4294967295 is accepted and 4294967296 is not. A token that fails here sets the version to 0,
    // while a missing token leaves it as it was.
    if (!CJsonNumber::ToUInt64(token, value) || value > std::numeric_limits<uint32_t>::max()) {
        version_ = 0;
        JsonReport::Report(kSourceFile, kReadFrom, __LINE__, SerializerCode::kVersion);
        return false;
    }
    version_ = static_cast<uint32_t>(value);
    return true;
}

// The span points into the scanned text itself, which the caller of Scan must therefore keep alive
// and unchanged.
bool CJsonObject::GetSerializedData(SerializedDataConsumer consumer) const {
    if (sourceStart_ == nullptr || SourceLength() == 0) return false;
    consumer(DataSpan{reinterpret_cast<const uint8_t*>(sourceStart_), SourceLength()});
    return true;
}

// The consumer is not called when the name is null, empty or unknown.
bool CJsonObject::GetItemSerializedData(const char* name, SerializedDataConsumer consumer) {
    const CJsonValue* member = FindNamed(name);
    return member != nullptr && member->GetSerializedData(std::move(consumer));
}

const CJsonValue* CJsonObject::FindSized(const char* name, size_t size) const {
    if (size == 0) return nullptr;
    return Lookup(name, size);
}

template <typename T>
bool CJsonObject::GetMember(const CJsonValue* member, T& value) {
    if (member == nullptr) return CJsonValue::Get(value);  // clears the output
    return member->Get(value);
}

// Being no template, this overload wins over the one above for wide strings.
bool CJsonObject::GetMember(const CJsonValue* member, std::wstring& value) {
    if (member == nullptr) return CJsonValue::Get(value);  // clears the output
    // This test is what makes the cast below valid; other kinds convert through their own Get.
    if (member->GetKind() != kString) return member->Get(value);
    // What CJsonString::Get does, without the virtual call and the decoder's staging copy.
    JsonWide::Assign(static_cast<const CJsonString*>(member)->Text(), value);
    return true;
}

bool CJsonObject::GetItem(const char* name, std::wstring& value) {
    return GetMember(FindNamed(name), value);
}
bool CJsonObject::GetItem(const char* name, std::string& value) {
    return GetMember(FindNamed(name), value);
}
bool CJsonObject::GetItem(const char* name, const char*& value) {
    return GetMember(FindNamed(name), value);
}
bool CJsonObject::GetItem(const char* name, double& value) {
    return GetMember(FindNamed(name), value);
}
bool CJsonObject::GetItem(const char* name, float& value) {
    return GetMember(FindNamed(name), value);
}
bool CJsonObject::GetItem(const char* name, uint64_t& value) {
    return GetMember(FindNamed(name), value);
}
bool CJsonObject::GetItem(const char* name, int64_t& value) {
    return GetMember(FindNamed(name), value);
}
bool CJsonObject::GetItem(const char* name, uint32_t& value) {
    return GetMember(FindNamed(name), value);
}
bool CJsonObject::GetItem(const char* name, int32_t& value) {
    return GetMember(FindNamed(name), value);
}
bool CJsonObject::GetItem(const char* name, uint16_t& value) {
    return GetMember(FindNamed(name), value);
}
bool CJsonObject::GetItem(const char* name, int16_t& value) {
    return GetMember(FindNamed(name), value);
}
bool CJsonObject::GetItem(const char* name, uint8_t& value) {
    return GetMember(FindNamed(name), value);
}
bool CJsonObject::GetItem(const char* name, bool& value) {
    return GetMember(FindNamed(name), value);
}

// The sized overloads take names that need no NUL behind them.
bool CJsonObject::GetItem(const char* name, size_t size, std::wstring& value) {
    return GetMember(FindSized(name, size), value);
}
bool CJsonObject::GetItem(const char* name, size_t size, std::string& value) {
    return GetMember(FindSized(name, size), value);
}
bool CJsonObject::GetItem(const char* name, size_t size, uint32_t& value) {
    return GetMember(FindSized(name, size), value);
}
bool CJsonObject::GetItem(const char* name, size_t size, bool& value) {
    return GetMember(FindSized(name, size), value);
}

CJsonDocument::~CJsonDocument() = default;

// Copies the text on the first request and returns the same entry afterwards. The reference points
// into texts_, so Clear ends it.
const std::string& CJsonDocument::TextOf(const CJsonString& value) const {
    const auto [entry, added] = texts_.try_emplace(&value);
    if (added) entry->second.assign(value.Text());
    return entry->second;
}

// texts_ is keyed by the addresses of values in the arena. Were it kept across the reset, a new
// value placed at an old address would be given the earlier text.
void CJsonDocument::Clear() {
    texts_.clear();
    arena_.Reset();
    names_.reset();
}

// Shares ownership of the store, so the names that members point to outlast the scanner.
void CJsonDocument::SetNames(std::shared_ptr<CJsonNameStore> names) {
    names_ = std::move(names);
}
