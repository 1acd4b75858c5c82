#include "json/JsonScanner.h"

#include <cstring>
#include <new>
#include <string_view>
#include <typeinfo>

#include "foundation/Hex.h"
#include "foundation/SerializerCodes.h"
#include "foundation/Utf8Encode.h"
#include "json/JsonReport.h"
#include "json/JsonValue.h"

namespace {

constexpr char kSourceFile[] = "CVAbstractionLayer/NativeTools/Serializer/Helpers/JsonScanner";

// Reports name the scanner's entry points that hosts know from the diagnostics, also where a
// helper of that entry point does the work and reports.
// ReadText, ReadName and UnescapeString read what GetString reads.
constexpr char kGetString[] = "CJsonScanner::GetString";
// Unescape is the body of ProcessEscapeCharacter, shared with the string readers.
constexpr char kProcessEscapeCharacter[] = "CJsonScanner::ProcessEscapeCharacter";
// The slow halves of the inline GetCharacter and SkipSpaces.
constexpr char kGetCharacter[] = "CJsonScanner::GetCharacter";
constexpr char kSkipSpaces[] = "CJsonScanner::SkipSpaces";

// The four hexadecimal digits at text, or -1.
long HexUnit(const char* text) {
    long unit = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = BM::Hex::Value(text[i]);
        if (digit < 0) return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

// What the one-letter escapes stand for, by the letter; NUL for every other byte.
struct SimpleEscapes {
    char decoded[256] = {};
    constexpr SimpleEscapes() {
        decoded[static_cast<unsigned char>('"')] = '"';
        decoded[static_cast<unsigned char>('/')] = '/';
        decoded[static_cast<unsigned char>('\\')] = '\\';
        decoded[static_cast<unsigned char>('b')] = '\b';
        decoded[static_cast<unsigned char>('f')] = '\f';
        decoded[static_cast<unsigned char>('n')] = '\n';
        decoded[static_cast<unsigned char>('r')] = '\r';
        decoded[static_cast<unsigned char>('t')] = '\t';
    }
};
constexpr SimpleEscapes kSimpleEscapes;

// The first quotation mark in [p, end) that no backslash escapes, or end: where a string with
// escapes ends at the latest, which bounds its unescaped size.
const char* FindClosingQuote(const char* p, const char* end) {
    while (p < end) {
        p = CJsonScanner::FindQuoteOrBackslash(p, end);
        if (p == end || *p == '"') return p;
        p = end - p > 2 ? p + 2 : end;
    }
    return end;
}

}  // namespace

CJsonScanner::CJsonScanner() = default;
CJsonScanner::~CJsonScanner() = default;

CJsonNameStore& CJsonScanner::NewNames() {
    names_ = std::make_shared<CJsonNameStore>();
    return *names_;
}

CJsonArena& CJsonScanner::OwnArena() {
    // Always there, so that Arena() needs no test.
    return ownArena_;
}

std::unique_ptr<CJsonObject> CJsonScanner::Scan(const char* text, size_t length) {
    return Scan(text, length, nullptr);
}

std::unique_ptr<CJsonObject> CJsonScanner::Scan(const char* text, size_t length,
                                                std::unique_ptr<CJsonObject> previous) {
    std::unique_ptr<CJsonDocument> document;
    // The document class is final: the exact type answers what a dynamic_cast would.
    const CJsonObject* const kept = previous.get();
    if (kept != nullptr && typeid(*kept) == typeid(CJsonDocument)) {
        document.reset(static_cast<CJsonDocument*>(previous.release()));
        document->Clear();
    }
    previous.reset();
    if (text == nullptr || length == 0 || text[0] == '\0') {
        JsonReport::Report(kSourceFile, "CJsonScanner::Scan", __LINE__, SerializerCode::kEmptyText);
        return nullptr;
    }
    if (document == nullptr) document = std::make_unique<CJsonDocument>();
    position_ = text;
    end_ = text + length;
    depth_ = 0;
    levels_.clear();
    members_.clear();
    items_.clear();
    // The names of earlier documents serve this one too, unless there are many of them.
    if (names_ == nullptr || names_->Full()) NewNames();
    document->SetNames(names_);
    // The arena is the document's only while it reads, also when reading throws; the work
    // space is kept for the next document, unless this one made it very large.
    struct ReadingScope {
        CJsonScanner& scanner;
        ~ReadingScope() {
            scanner.arena_ = &scanner.OwnArena();
            scanner.shared_.active = false;
            constexpr size_t kKeptBytes = size_t{1} << 20;
            if (scanner.members_.capacity() * sizeof(CJsonObject::Member) > kKeptBytes)
                std::vector<CJsonObject::Member>().swap(scanner.members_);
            if (scanner.items_.capacity() * sizeof(void*) > kKeptBytes)
                std::vector<CJsonValue*>().swap(scanner.items_);
            if (scanner.unescaped_.capacity() > kKeptBytes) std::string().swap(scanner.unescaped_);
        }
    } scope{*this};
    arena_ = &document->GetArena();
    shared_.Start(length >= kSharedNumbersFrom);
    if (!document->CJsonObject::ReadFrom(*this)) return nullptr;
    // What the earlier document held beyond this one's needs goes now, as it would have gone
    // with that document.
    document->GetArena().ReleaseSpares();
    return document;
}

bool CJsonScanner::BadToken() {
    JsonReport::Report(kSourceFile, "CJsonScanner::GetValue", __LINE__,
                       SerializerCode::kBadToken, JsonReport::Byte(*position_));
    return false;
}

bool CJsonScanner::ReadTextSlow(char*& text, size_t& size) {
    if (!GetCharacter('"')) return false;
    const char* const start = position_;
    const char* stop = FindQuoteOrBackslash(start, end_);
    if (stop == end_) {
        position_ = end_;
        JsonReport::Report(kSourceFile, kGetString, __LINE__,
                           SerializerCode::kStringEnd);
        return false;
    }
    if (*stop == '"') {
        // No escape: the bytes as they stand.
        const auto length = static_cast<size_t>(stop - start);
        char* out = Arena().AllocateText(length + 1);
        std::memcpy(out, start, length);
        out[length] = '\0';
        position_ = stop + 1;
        text = out;
        size = length;
        return true;
    }
    return ReadEscapedText(start, stop, text, size);
}

bool CJsonScanner::ReadEscapedText(const char* start, const char* stop, char*& text,
                                   size_t& size) {
    // Unescaping never makes a string longer than its text up to the closing quote.
    const auto bound = static_cast<size_t>(FindClosingQuote(stop, end_) - start);
    char* const block = Arena().AllocateText(bound + kRunRoom);
    if (!UnescapeString(start, stop, block, size)) return false;
    text = Arena().ShrinkText(block, bound + kRunRoom, size + 1);
    return true;
}

bool CJsonScanner::UnescapeString(const char* start, const char* stop, char* block, size_t& size) {
    char* out = block;
    std::memcpy(out, start, static_cast<size_t>(stop - start));
    out += stop - start;
    position_ = stop;
    while (position_ < end_) {
        // A one-letter escape with more text behind it is decoded here; Unescape takes the
        // others, and the ones the text ends in, with their reports.
        const char simple = end_ - position_ > 2
                                ? kSimpleEscapes.decoded[static_cast<unsigned char>(position_[1])]
                                : '\0';
        if (simple != '\0') {
            *out++ = simple;
            position_ += 2;
        } else if (!Unescape(out)) {
            return false;
        }
        // The plain run behind the escape, copied while it is looked for: the block has room
        // for its last sixteen bytes stored whole.
        const char* run = CopyPlainRun(position_, end_, out);
        position_ = run;
        if (run == end_) break;
        if (*run == '"') {
            ++position_;
            *out = '\0';
            size = static_cast<size_t>(out - block);
            return true;
        }
    }
    JsonReport::Report(kSourceFile, kGetString, __LINE__,
                       SerializerCode::kStringEnd);
    return false;
}

bool CJsonScanner::ReadNameSlow(const CJsonObject::Name*& name,
                                const CJsonNameStore::Guesses& guesses) {
    if (!GetCharacter('"')) return false;
    const char* const start = position_;
    for (const CJsonObject::Name* guess : {guesses.latest, guesses.other}) {
        if (Spells(guess, start, end_)) {
            position_ = start + guess->size + 1;
            name = guess;
            return true;
        }
    }
    const char* stop = FindQuoteOrBackslash(start, end_);
    if (stop == end_) {
        position_ = end_;
        JsonReport::Report(kSourceFile, kGetString, __LINE__,
                           SerializerCode::kStringEnd);
        return false;
    }
    if (*stop == '"') {
        // Looked up where it stands: a name seen before costs no copy.
        position_ = stop + 1;
        name = Names().Intern(start, static_cast<size_t>(stop - start), true);
        return true;
    }
    const auto bound = static_cast<size_t>(FindClosingQuote(stop, end_) - start);
    unescaped_.resize(bound + kRunRoom);
    size_t size = 0;
    if (!UnescapeString(start, stop, unescaped_.data(), size)) return false;
    name = Names().Intern(unescaped_.data(), size,
                          FindQuoteOrBackslash(unescaped_.data(), unescaped_.data() + size) ==
                              unescaped_.data() + size);
    return true;
}

bool CJsonScanner::GetString(std::string& out) {
    out.clear();
    char* text = nullptr;
    size_t size = 0;
    if (!ReadText(text, size)) return false;
    out.assign(text, size);
    return true;
}

bool CJsonScanner::ProcessEscapeCharacter(std::string& out) {
    char decoded[4];
    char* end = decoded;
    const bool done = Unescape(end);
    out.append(decoded, static_cast<size_t>(end - decoded));
    return done;
}

bool CJsonScanner::Unescape(char*& out) {
    Advance();
    if (AtEnd()) {
        JsonReport::Report(kSourceFile, kProcessEscapeCharacter, __LINE__,
                           SerializerCode::kEscapeEnd);
        return false;
    }
    const char escape = *position_;
    switch (escape) {
        case '"':
        case '/':
        case '\\':
            *out++ = escape;
            break;
        case 'b':
            *out++ = '\b';
            break;
        case 'f':
            *out++ = '\f';
            break;
        case 'n':
            *out++ = '\n';
            break;
        case 'r':
            *out++ = '\r';
            break;
        case 't':
            *out++ = '\t';
            break;
        case 'u': {
            const long unit = end_ - position_ - 1 < 4 ? -1 : HexUnit(position_ + 1);
            if (unit < 0) {
                JsonReport::Report(kSourceFile, kProcessEscapeCharacter, __LINE__,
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
            out = BM::Utf8::Put(out, static_cast<uint32_t>(code));
            break;
        }
        default:
            JsonReport::Report(kSourceFile, kProcessEscapeCharacter, __LINE__,
                               SerializerCode::kEscapeUnknown, JsonReport::Byte(escape));
            return false;
    }
    Advance();
    if (AtEnd()) {
        JsonReport::Report(kSourceFile, kProcessEscapeCharacter, __LINE__,
                           SerializerCode::kEscapeEnd);
        return false;
    }
    return true;
}

bool CJsonScanner::GetCharacterSlow(char expected) {
    if (!SkipSpaces()) return false;
    if (*position_ != expected) {
        JsonReport::Report(kSourceFile, kGetCharacter, __LINE__,
                           SerializerCode::kCharacterExpected, JsonReport::Byte(expected));
        return false;
    }
    ++position_;
    if (AtEnd()) {
        JsonReport::Report(kSourceFile, kGetCharacter, __LINE__,
                           SerializerCode::kCharacterAtEnd, JsonReport::Byte(expected));
        return false;
    }
    return true;
}

bool CJsonScanner::SkipSpacesSlow() {
    while (position_ < end_ && IsSpace(*position_)) ++position_;
    if (position_ < end_) return true;
    JsonReport::Report(kSourceFile, kSkipSpaces, __LINE__,
                       SerializerCode::kSpacesEnd);
    return false;
}

bool CJsonScanner::ReadTextSlow(CJsonCompactText<true>& kept, uint32_t& sizeWord) {
    char* text = nullptr;
    size_t size = 0;
    if (!ReadTextSlow(text, size)) return false;
    sizeWord = kept.Adopt(Arena(), text, size);
    return true;
}

bool CJsonScanner::ReadEscapedText(const char* start, const char* stop,
                                   CJsonCompactText<true>& kept, uint32_t& sizeWord) {
    char* text = nullptr;
    size_t size = 0;
    // When the chunk's free room holds what the string may need, it is unescaped there, with
    // no move after; its closing quote is looked for first only when the rest of the text is
    // larger than the room. A short one goes inline and leaves the room free.
    size_t room = 0;
    char* const front = Arena().FrontRoom(room);
    if (room >= kRunRoom &&
        (room - kRunRoom >= static_cast<size_t>(end_ - start) ||
         room - kRunRoom >= static_cast<size_t>(FindClosingQuote(stop, end_) - start))) {
        if (!UnescapeString(start, stop, front, size)) return false;
        if (size > CJsonCompactText<true>::kLongestInline) Arena().TakeFront(size + 1);
        sizeWord = kept.Adopt(Arena(), front, size);
        return true;
    }
    if (!ReadEscapedText(start, stop, text, size)) return false;
    sizeWord = kept.Adopt(Arena(), text, size);
    return true;
}
