// How objects and arrays are read: the scanner's loop and the reading steps of both kinds, in
// one unit so that the steps inline into the loop. A container nested in the one being read is
// read by a call of the loop of its own while few levels are open, which costs no bookkeeping;
// deeper ones are entered by the loop that reads the innermost of those, which keeps the levels
// around them on the scanner's own stack. So the depth of a document costs the machine's stack
// only up to CJsonScanner::kLevelsOnStack, and a few dozen bytes of heap a level beyond.
#include <cstring>
#include <limits>
#include <new>
#include <string_view>

#include "foundation/SerializerCodes.h"
#include "json/JsonMemberIndex.h"
#include "json/JsonNames.h"
#include "json/JsonReport.h"
#include "json/JsonScanner.h"
#include "json/JsonValue.h"

namespace {

constexpr char kObjectSource[] = "CVAbstractionLayer/NativeTools/Serializer/Helpers/JsonObject";
constexpr char kArraySource[] = "CVAbstractionLayer/NativeTools/Serializer/Helpers/JsonArray";
// The steps and ReadVersion report as the entry points hosts know from the diagnostics.
constexpr char kObjectReadFrom[] = "CJsonObject::ReadFrom";
constexpr char kArrayReadFrom[] = "CJsonArray::ReadFrom";

[[gnu::always_inline]] inline JsonReadStep ReadStep(CJsonScanner& scanner, JsonOpenLevel& level) {
    return level.container->GetKind() == CJsonValue::kObject
               ? static_cast<CJsonObject*>(level.container)->ReadMembers(scanner, level)
               : static_cast<CJsonArray*>(level.container)->ReadItems(scanner, level);
}

// ReadNested, inline in the steps: a container that holds no other, which most are, is read
// with no bookkeeping but the depth.
[[gnu::always_inline]] inline bool ReadInPlace(CJsonScanner& scanner, CJsonValue* container) {
    JsonOpenLevel level;  // the rest is set by a step that stops at a nested value
    level.container = container;
    level.nested = nullptr;
    scanner.Enter();
    const JsonReadStep step = ReadStep(scanner, level);
    if (step == JsonReadStep::kNested) return scanner.ReadDeeper(level);
    scanner.Leave();
    return step == JsonReadStep::kClosed;
}

}  // namespace

bool CJsonObject::ReadFrom(CJsonScanner& scanner) {
    return scanner.ReadNested(this);
}

bool CJsonArray::ReadFrom(CJsonScanner& scanner) {
    return scanner.ReadNested(this);
}

bool CJsonScanner::ReadNested(CJsonValue* container) {
    return ReadInPlace(*this, container);
}

bool CJsonScanner::ReadDeeper(const JsonOpenLevel& outer) {
    // The innermost container open is level; the ones around it wait in levels_. On every way
    // out, an exception's too, the levels this call opened are left and outer with them.
    struct Unwind {
        CJsonScanner& scanner;
        size_t levels;
        uint32_t depth;
        ~Unwind() {
            scanner.levels_.resize(levels);
            scanner.depth_ = depth;
        }
    } unwind{*this, levels_.size(), depth_ - 1};
    JsonOpenLevel level = outer;
    for (;;) {
        // level stopped at a value that is an object or array: entered here.
        levels_.push_back(level);
        level.container = level.nested;
        level.nested = nullptr;
        Enter();
        JsonReadStep step = ReadStep(*this, level);
        while (step == JsonReadStep::kClosed) {
            if (levels_.size() == unwind.levels) return true;  // outer itself
            // The container around the one just closed goes on from it (its level.nested).
            level = levels_.back();
            levels_.pop_back();
            Leave();
            step = ReadStep(*this, level);
        }
        if (step == JsonReadStep::kFailed) return false;
    }
}

void CJsonObject::SetSourceLength(size_t length) {
    // 48 bits cover any text this process can hold.
    if (length >> 48 != 0) throw std::bad_alloc();
    lengthLow_ = static_cast<uint32_t>(length);
    lengthHigh_ = static_cast<uint16_t>(length >> 32);
}

JsonReadStep CJsonObject::ReadMembers(CJsonScanner& scanner, JsonOpenLevel& level) {
    // Members gather on the scanner's stack above mark until the closing brace.
    const Name* name = nullptr;
    uint64_t seen = 0;
    size_t mark = 0;
    if (level.nested == nullptr) {
        members_ = nullptr;
        count_ = 0;
        nextLookup_ = 0;
        version_ = 1;
        sourceStart_ = scanner.Position();
        SetSourceLength(0);
        if (scanner.TooDeep()) {
            JsonReport::Report(kObjectSource, kObjectReadFrom, __LINE__,
                               SerializerCode::kNestingTooDeep, CJsonScanner::kMaxNestingDepth);
            return JsonReadStep::kFailed;
        }
        if (!scanner.GetCharacter('{')) return JsonReadStep::kFailed;
        if (!scanner.SkipSpaces()) return JsonReadStep::kFailed;
        if (scanner.Peek() == '}') {
            scanner.Pass();
            SetSourceLength(static_cast<size_t>(scanner.Position() - sourceStart_));
            return JsonReadStep::kClosed;
        }
        mark = scanner.MemberMark();
        CJsonNameStore::Guesses& firstNames = scanner.FirstNameGuesses();
        if (!scanner.ReadName(name, firstNames)) return JsonReadStep::kFailed;
        firstNames.Saw(name);
    } else {
        // Back from the object or array that was this member's value, read now.
        name = level.name;
        seen = level.seen;
        mark = level.mark;
        CJsonMemberIndex::Add(scanner.PendingMembers(), mark, name, level.nested, seen);
        const JsonReadStep step = NextMember(scanner, mark, name);
        if (step != JsonReadStep::kMore) return step;
    }
    for (;;) {
        if (!scanner.GetCharacter(':')) return JsonReadStep::kFailed;
        if (name->size == 7 && std::memcmp(name->Bytes(), "Version", 7) == 0) {
            if (!ReadVersion(scanner)) return JsonReadStep::kFailed;
        } else {
            // A repeated name lands on the existing member, whose value is replaced.
            CJsonValue* value = nullptr;
            CJsonValue* nested = nullptr;
            if (!scanner.GetValueOrNested(value, this, nested)) return JsonReadStep::kFailed;
            if (nested != nullptr) {
                if (!scanner.NestsOnStack()) {
                    level.nested = nested;
                    level.mark = mark;
                    level.name = name;
                    level.seen = seen;
                    return JsonReadStep::kNested;
                }
                if (!ReadInPlace(scanner, nested)) return JsonReadStep::kFailed;
            }
            CJsonMemberIndex::Add(scanner.PendingMembers(), mark, name, value, seen);
        }
        const JsonReadStep step = NextMember(scanner, mark, name);
        if (step != JsonReadStep::kMore) return step;
    }
}

JsonReadStep CJsonObject::NextMember(CJsonScanner& scanner, size_t mark, const Name*& name) {
    if (!scanner.SkipSpaces()) return JsonReadStep::kFailed;
    const char byte = scanner.Peek();
    if (byte == '}') {
        scanner.Pass();
        SetSourceLength(static_cast<size_t>(scanner.Position() - sourceStart_));
        members_ = CJsonMemberIndex::Build(scanner.Arena(), scanner.PendingMembers(), mark, count_);
        return JsonReadStep::kClosed;
    }
    if (byte != ',') {
        JsonReport::Report(kObjectSource, kObjectReadFrom, __LINE__,
                           SerializerCode::kObjectBadCharacter, JsonReport::Byte(byte));
        return JsonReadStep::kFailed;
    }
    scanner.Pass();
    if (scanner.AtEnd()) {
        JsonReport::Report(kObjectSource, kObjectReadFrom, __LINE__, SerializerCode::kObjectEnd);
        return JsonReadStep::kFailed;
    }
    // A copy: reading a new name may move the store's guesses.
    const Name* previous = name;
    const CJsonNameStore::Guesses nextNames = scanner.NextNameGuesses(previous);
    if (!scanner.ReadName(name, nextNames)) return JsonReadStep::kFailed;
    if (name != nextNames.latest) scanner.NextNameGuesses(previous).Saw(name);
    return JsonReadStep::kMore;
}

// "Version" is the object's version, not a member: an unsigned 32-bit number token.
bool CJsonObject::ReadVersion(CJsonScanner& scanner) {
    while (!scanner.AtEnd() && CJsonScanner::IsSpace(scanner.Peek())) scanner.Advance();
    std::string_view token;
    uint64_t value = 0;
    if (!CJsonNumber::ReadToken(scanner, token)) {
        JsonReport::Report(kObjectSource, kObjectReadFrom, __LINE__, SerializerCode::kVersion);
        return false;
    }
    if (!CJsonNumber::ToUInt64(token, value) || value > std::numeric_limits<uint32_t>::max()) {
        version_ = 0;
        JsonReport::Report(kObjectSource, kObjectReadFrom, __LINE__, SerializerCode::kVersion);
        return false;
    }
    version_ = static_cast<uint32_t>(value);
    return true;
}

JsonReadStep CJsonArray::ReadItems(CJsonScanner& scanner, JsonOpenLevel& level) {
    // Items gather on the scanner's stack above mark until the closing bracket.
    size_t mark = 0;
    if (level.nested == nullptr) {
        items_ = nullptr;
        count_ = 0;
        if (scanner.TooDeep()) {
            JsonReport::Report(kArraySource, kArrayReadFrom, __LINE__,
                               SerializerCode::kNestingTooDeep, CJsonScanner::kMaxNestingDepth);
            return JsonReadStep::kFailed;
        }
        if (!scanner.GetCharacter('[')) return JsonReadStep::kFailed;
        if (!scanner.SkipSpaces()) return JsonReadStep::kFailed;
        if (scanner.Peek() == ']') {
            scanner.Pass();
            return JsonReadStep::kClosed;
        }
        mark = scanner.ItemMark();
    } else {
        // Back from the item that is an object or array, read now.
        mark = level.mark;
        scanner.AddItem(level.nested);
        const JsonReadStep step = NextItem(scanner, mark);
        if (step != JsonReadStep::kMore) return step;
    }
    for (;;) {
        CJsonValue* item = nullptr;
        CJsonValue* nested = nullptr;
        if (!scanner.GetValueOrNested(item, this, nested)) return JsonReadStep::kFailed;
        if (nested != nullptr) {
            if (!scanner.NestsOnStack()) {
                level.nested = nested;
                level.mark = mark;
                return JsonReadStep::kNested;
            }
            if (!ReadInPlace(scanner, nested)) return JsonReadStep::kFailed;
        }
        scanner.AddItem(item);
        const JsonReadStep step = NextItem(scanner, mark);
        if (step != JsonReadStep::kMore) return step;
    }
}

JsonReadStep CJsonArray::NextItem(CJsonScanner& scanner, size_t mark) {
    if (!scanner.SkipSpaces()) return JsonReadStep::kFailed;
    const char byte = scanner.Peek();
    if (byte == ']') {
        scanner.Pass();
        items_ = scanner.TakeItems(mark, count_);
        return JsonReadStep::kClosed;
    }
    if (byte != ',') {
        JsonReport::Report(kArraySource, kArrayReadFrom, __LINE__,
                           SerializerCode::kArrayBadCharacter, JsonReport::Byte(byte));
        return JsonReadStep::kFailed;
    }
    scanner.Pass();
    if (scanner.AtEnd()) {
        JsonReport::Report(kArraySource, kArrayReadFrom, __LINE__, SerializerCode::kArrayEnd);
        return JsonReadStep::kFailed;
    }
    return JsonReadStep::kMore;
}
