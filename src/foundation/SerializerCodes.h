// Message codes of the streams and the JSON reader. They are not catalogue ids: a host sees
// their text only through a message source it registers for them.
#pragma once

#include <cstdint>

namespace SerializerCode {

inline constexpr uint32_t kUnknownObject = 0;         // name (never delivered: id 0)
inline constexpr uint32_t kUnknownArray = 1;          // name
inline constexpr uint32_t kNoContainer = 2;           // none
inline constexpr uint32_t kCannotGetValue = 3;        // type name, item name
inline constexpr uint32_t kArrayBadCharacter = 4;     // the byte
inline constexpr uint32_t kArrayEnd = 5;              // none
inline constexpr uint32_t kConstExpected = 6;         // "true", "false" or "null"
inline constexpr uint32_t kConstEnd = 7;              // none
inline constexpr uint32_t kConstUnrecognized = 8;     // none
inline constexpr uint32_t kVersion = 9;               // none
inline constexpr uint32_t kObjectBadCharacter = 10;   // the byte
inline constexpr uint32_t kObjectEnd = 11;            // none
inline constexpr uint32_t kEmptyText = 12;            // none
inline constexpr uint32_t kBadToken = 13;             // the byte
inline constexpr uint32_t kStringEnd = 14;            // none
inline constexpr uint32_t kEscapeEnd = 15;            // none
inline constexpr uint32_t kEscapeHex = 16;            // none
inline constexpr uint32_t kEscapeUnknown = 17;        // the byte
inline constexpr uint32_t kCharacterExpected = 18;    // the expected character
inline constexpr uint32_t kCharacterAtEnd = 19;       // the expected character
inline constexpr uint32_t kSpacesEnd = 20;            // none
inline constexpr uint32_t kNumberEnd = 21;            // none
inline constexpr uint32_t kUrlEncodedObject = 22;     // none
inline constexpr uint32_t kUrlEncodedCollection = 23; // none
inline constexpr uint32_t kNestingTooDeep = 24;       // the limit (%u)

inline constexpr uint32_t kLast = kNestingTooDeep;

}  // namespace SerializerCode
