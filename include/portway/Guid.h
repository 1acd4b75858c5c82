// BM::CGuid: 16 bytes in the operating system's GUID layout (fields little-endian), or empty.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <portway/Export.h>

namespace BM {

class PORTWAY_API CGuid {
public:
    // Empty unless generate is set; with generate, a new random (version 4) GUID.
    explicit CGuid(bool generate = false);
    CGuid(const CGuid& other);
    CGuid& operator=(const CGuid& other);
    virtual ~CGuid();

    bool IsNull() const;  // true unless exactly 16 bytes are held
    void SetNull();       // empties, capacity kept

    // 36 characters, or 38 in braces, either case; anything else leaves the GUID empty.
    void Parse(const std::wstring& text);
    // 8-4-4-4-12 form; the empty GUID prints as all zeros.
    std::wstring ToString(bool braces = false, bool uppercase = false) const;

    const std::vector<uint8_t>& GetBytes() const { return bytes_; }
    void SetBytes(const std::vector<uint8_t>& bytes) { bytes_ = bytes; }

    friend bool operator==(const CGuid& a, const CGuid& b) { return a.bytes_ == b.bytes_; }

private:
    std::vector<uint8_t> bytes_;  // empty or 16 bytes
};

}  // namespace BM
