#include "foundation/SerializerMessages.h"

#include <array>
#include <cstdint>

#include "foundation/MessageCatalogue.h"
#include "foundation/SerializerCodes.h"

namespace BM::Diag {
namespace {

// The catalogue id whose text describes the same situation, code by code.
constexpr uint32_t kCatalogueIdOfCode[] = {
    4116,  // 0  kUnknownObject
    4117,  // 1  kUnknownArray
    4118,  // 2  kNoContainer
    4119,  // 3  kCannotGetValue
    4098,  // 4  kArrayBadCharacter
    4099,  // 5  kArrayEnd
    4100,  // 6  kConstExpected
    4102,  // 7  kConstEnd
    4101,  // 8  kConstUnrecognized
    4104,  // 9  kVersion
    4105,  // 10 kObjectBadCharacter
    4106,  // 11 kObjectEnd
    4115,  // 12 kEmptyText
    4107,  // 13 kBadToken
    4108,  // 14 kStringEnd
    4109,  // 15 kEscapeEnd
    4110,  // 16 kEscapeHex
    4111,  // 17 kEscapeUnknown
    4112,  // 18 kCharacterExpected
    4113,  // 19 kCharacterAtEnd
    4114,  // 20 kSpacesEnd
    4103,  // 21 kNumberEnd
};

constexpr size_t kCodeCount = SerializerCode::kLast + 1;

static_assert(std::size(kCatalogueIdOfCode) == SerializerCode::kNumberEnd + 1);
static_assert(SerializerCode::kUrlEncodedObject == 22 &&
              SerializerCode::kUrlEncodedCollection == 23 &&
              SerializerCode::kNestingTooDeep == 24 && kCodeCount == 25);

// Taken from the catalogue itself, so that the two can never drift apart.
std::array<const wchar_t*, kCodeCount> BuildTexts() {
    std::array<const wchar_t*, kCodeCount> texts{};
    for (size_t code = 0; code < std::size(kCatalogueIdOfCode); ++code) {
        texts[code] = Catalogue::Text(kCatalogueIdOfCode[code]);
    }
    texts[SerializerCode::kUrlEncodedObject] =
        L"The URL-encoded format holds only one object of plain values: a nested object is not "
        L"supported";
    texts[SerializerCode::kUrlEncodedCollection] =
        L"The URL-encoded format holds only one object of plain values: a collection is not "
        L"supported";
    texts[SerializerCode::kNestingTooDeep] = L"JSON nesting is too deep (more than %u levels)";
    return texts;
}

}  // namespace

const MessageSource& SerializerMessageSource() {
    static const std::array<const wchar_t*, kCodeCount> texts = BuildTexts();
    static const MessageSource source{0, SerializerCode::kLast, texts.data(), nullptr};
    return source;
}

}  // namespace BM::Diag
