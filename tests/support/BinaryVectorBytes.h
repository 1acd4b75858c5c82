// Binary vector bytes written by hand from the byte rules, for every suite that checks a
// reader against bytes our own writer did not make: 8-byte little-endian counts and lengths,
// wide strings as a count of UTF-16 units and 2 bytes per unit, bools as one byte.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace test {

class BinaryVectorBytes {
public:
    BinaryVectorBytes& Count(uint64_t value) { return Int(value, 8); }
    BinaryVectorBytes& U32(uint32_t value) { return Int(value, 4); }
    BinaryVectorBytes& Bool(bool value) { return Int(value ? 1 : 0, 1); }
    BinaryVectorBytes& Narrow(const std::string& text) {
        Count(text.size());
        return Raw(text);
    }
    // Each element as one unit: a wide text here holds UTF-16 units on every platform.
    BinaryVectorBytes& Wide(const std::wstring& text) {
        Count(text.size());
        for (const wchar_t unit : text) Int(static_cast<uint16_t>(unit), 2);
        return *this;
    }
    BinaryVectorBytes& Wide(const std::u16string& text) {
        Count(text.size());
        for (const char16_t unit : text) Int(unit, 2);
        return *this;
    }
    BinaryVectorBytes& Raw(const std::string& bytes) {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    BinaryVectorBytes& Append(const std::vector<uint8_t>& more) {
        bytes_.insert(bytes_.end(), more.begin(), more.end());
        return *this;
    }
    const std::vector<uint8_t>& Get() const { return bytes_; }
    std::vector<uint8_t> Take() { return std::move(bytes_); }

private:
    BinaryVectorBytes& Int(uint64_t value, int width) {
        for (int i = 0; i < width; ++i) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
        return *this;
    }
    std::vector<uint8_t> bytes_;
};

}  // namespace test
