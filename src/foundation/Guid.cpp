#include <portway/Guid.h>

#include <cstring>
#include <string_view>

#include "foundation/GuidText.h"
#include "foundation/Hex.h"
#include "foundation/OsRandom.h"
#include "foundation/WideScan.h"

#if defined(_WIN32)
#include <rpc.h>
#endif

namespace BM {
namespace {

constexpr size_t kGuidSize = 16;

// 16 bytes from the operating system's generator, in the GUID structure's memory layout.
bool GenerateBytes(uint8_t (&bytes)[kGuidSize]) {
#if defined(_WIN32)
    UUID uuid;
    if (UuidCreate(&uuid) != RPC_S_OK) return false;
    static_assert(sizeof uuid == kGuidSize);
    std::memcpy(bytes, &uuid, kGuidSize);
    return true;
#else
    return FillFromOperatingSystem(bytes, kGuidSize);
#endif
}

}  // namespace

CGuid::CGuid(bool generate) {
    if (!generate) return;
    uint8_t bytes[kGuidSize];
    // Should the generator fail, the GUID stays empty rather than carry predictable bytes.
    if (!GenerateBytes(bytes)) return;
    // The third field is stored low byte first, so its top digit sits in byte 7, not byte 6: 0xab
    // becomes 0x4b. In byte 8 only the top two bits are replaced, so 0xff becomes 0xbf.
    bytes[7] = static_cast<uint8_t>((bytes[7] & 0x0f) | 0x40);  // version 4: top of the third field
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
    bytes_.assign(bytes, bytes + kGuidSize);
}

CGuid::CGuid(const CGuid& other) = default;

CGuid& CGuid::operator=(const CGuid& other) {
    if (this != &other) bytes_ = other.bytes_;
    return *this;
}

CGuid::~CGuid() = default;

bool CGuid::IsNull() const {
    // Only the length counts: sixteen zero bytes are a value, not null.
    return bytes_.size() != kGuidSize;
}

void CGuid::SetNull() {
    bytes_.clear();
}

void CGuid::Parse(const std::wstring& text) {
    bytes_.clear();
    const bool braced = !text.empty() && text.front() == L'{';
    // A closing brace is required only at 38 characters. A text of 36 may also start with a brace,
    // which leaves 35 characters and the terminator after it.
    if (text.size() != 36 && !(text.size() == 38 && braced && text.back() == L'}')) return;
    uint8_t plain[kGuidSize];
    if (ParsePlainGuidText(text.data() + (braced ? 1 : 0), plain)) {
        bytes_.assign(plain, plain + kGuidSize);
        return;
    }
    std::wstring_view rest(text);
    // The result can be ignored, because braced already means that the first character is this
    // brace.
    if (braced) Scan::Literal(rest, L'{');
    uint32_t first = 0, second = 0, third = 0;
    uint32_t singles[8] = {};
    bool scanned = Scan::Hex(rest, 8, first) && Scan::Literal(rest, L'-') &&
                   Scan::Hex(rest, 4, second) && Scan::Literal(rest, L'-') &&
                   Scan::Hex(rest, 4, third) && Scan::Literal(rest, L'-') &&
                   Scan::Hex(rest, 2, singles[0]) && Scan::Hex(rest, 2, singles[1]) &&
                   Scan::Literal(rest, L'-');
    // The last twelve digits are read as six pairs with no separator between them; the first
    // failed pair ends the loop.
    for (int i = 2; scanned && i < 8; ++i) scanned = Scan::Hex(rest, 2, singles[i]);
    if (!scanned) return;
    // The fields land as scanf's %x, %hx and %hhx store them: truncated to 32, 16 and 8 bits.
    const uint8_t bytes[kGuidSize] = {
        static_cast<uint8_t>(first),       static_cast<uint8_t>(first >> 8),
        static_cast<uint8_t>(first >> 16), static_cast<uint8_t>(first >> 24),
        static_cast<uint8_t>(second),      static_cast<uint8_t>(second >> 8),
        static_cast<uint8_t>(third),       static_cast<uint8_t>(third >> 8),
        static_cast<uint8_t>(singles[0]),  static_cast<uint8_t>(singles[1]),
        static_cast<uint8_t>(singles[2]),  static_cast<uint8_t>(singles[3]),
        static_cast<uint8_t>(singles[4]),  static_cast<uint8_t>(singles[5]),
        static_cast<uint8_t>(singles[6]),  static_cast<uint8_t>(singles[7])};
    // The first three fields are stored low byte first and the pairs in text order: 12345678 at
    // the start of the text becomes 78 56 34 12.
    bytes_.assign(bytes, bytes + kGuidSize);
}

std::wstring CGuid::ToString(bool braces, bool uppercase) const {
    if (IsNull()) {
        return braces ? L"{00000000-0000-0000-0000-000000000000}"
                      : L"00000000-0000-0000-0000-000000000000";
    }
    // Two places more than the bare text, for the braces; no terminator is needed, since the
    // string is built from the range.
    wchar_t buffer[kGuidTextSize + 2];
    wchar_t* out = buffer;
    if (braces) *out++ = L'{';
    out = PutGuidText(bytes_.data(), uppercase, out);
    if (braces) *out++ = L'}';
    return std::wstring(buffer, out);
}

}  // namespace BM
