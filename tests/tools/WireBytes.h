// Binary-vector values written out by hand, for payloads built in a test.
#pragma once

#include <cstdint>
#include <string>

namespace tools_test {

// A count or length: 8 bytes, little-endian.
inline std::string Count(uint64_t count) {
    std::string bytes;
    for (int i = 0; i < 8; ++i) bytes += static_cast<char>((count >> (8 * i)) & 0xFF);
    return bytes;
}

// A wide string: its length in UTF-16 units, then each unit little-endian.
inline std::string Wide(const std::u16string& text) {
    std::string bytes = Count(text.size());
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

}  // namespace tools_test
