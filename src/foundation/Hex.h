// Hexadecimal digits both ways, for every text form the module reads or writes in hex: GUIDs,
// %XX and \uXXXX escapes, hex dumps and hexadecimal number texts.
#pragma once

#include <cstdint>

namespace BM::Hex {

inline constexpr char kLower[] = "0123456789abcdef";
inline constexpr char kUpper[] = "0123456789ABCDEF";

namespace Detail {
// Digit values by character, -1 for everything else: hex digits are letters or not at random,
// which would keep a chain of comparisons guessing wrong.
struct Values {
    int8_t value[128] = {};
    constexpr Values() {
        for (int c = 0; c < 128; ++c) value[c] = -1;
        for (int c = 0; c < 10; ++c) value['0' + c] = static_cast<int8_t>(c);
        for (int c = 0; c < 6; ++c) {
            value['a' + c] = static_cast<int8_t>(10 + c);
            value['A' + c] = static_cast<int8_t>(10 + c);
        }
    }
};
inline constexpr Values kValues;
}  // namespace Detail

// The value of a digit in either letter case, or -1. Takes any character type; a negative
// char or wchar_t is no digit.
template <typename Char>
constexpr int Value(Char c) {
    const auto unit = static_cast<uint32_t>(c);
    return unit < 128 ? Detail::kValues.value[unit] : -1;
}

static_assert(Value('7') == 7 && Value('a') == 10 && Value('F') == 15 && Value('g') == -1 &&
              Value(L'\u0661') == -1 && Value(static_cast<char>(0xB7)) == -1);

}  // namespace BM::Hex
