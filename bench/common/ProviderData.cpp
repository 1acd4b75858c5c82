/*
 * Builds a pseudo-random provider list from a seed and encodes it byte by byte without any codec,
 * which gives a plain result to compare codecs against. One generator is passed through all the
 * draws of a list. The list and its encoding are cached in statics, the encoding being made from
 * the cached list.
 */
#include "common/ProviderData.h"

#include <cstdio>
#include <string>

namespace bench {
namespace {

// splitmix64: tiny, fixed, and the same everywhere.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Yields 0 to bound - 1; bound must not be zero.
    size_t Below(size_t bound) { return static_cast<size_t>(Next() % bound); }

private:
    uint64_t state_;
};

const wchar_t* const kTypes[] = {L"runtime", L"report", L"#", L"ProcessRuntimeServer",
                                 L"ReportingServer"};
// Some names carry accents, CJK or an emoji (a surrogate pair), as real station names do.
const wchar_t* const kStems[] = {L"Station",          L"Linie", L"Kühlhaus", L"Équipe",   L"Presse",
                                 L"大阪工場",         L"Mixer", L"Hall",     L"Sägewerk", L"Boiler",
                                 L"Zone\xD83D\xDE80", L"Line"};

// Each '0' of the template is replaced by a drawn digit, 32 draws in all, while braces and dashes
// stay. A drawn '0' is not replaced again, because the loop has already moved on.
std::wstring Guid(Random& random) {
    static const wchar_t kDigits[] = L"0123456789abcdef";
    std::wstring text = L"{00000000-0000-0000-0000-000000000000}";
    for (wchar_t& c : text) {
        if (c == L'0') c = kDigits[random.Below(16)];
    }
    return text;
}

// Least significant byte first, whatever the host's byte order: 10000 is 0x2710 and is written as
// 10 27 followed by six zero bytes.
void PutCount(std::vector<uint8_t>& out, uint64_t value) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The count is in 16-bit units, not bytes: "#" gives a count of 1 and then the bytes 23 00.
void PutText(std::vector<uint8_t>& out, const std::wstring& text) {
    PutCount(out, text.size());
    // Only the low 16 bits of each unit are written, so a character beyond U+FFFF must already be
    // a surrogate pair, as it is in kStems.
    for (wchar_t unit : text) {
        out.push_back(static_cast<uint8_t>(unit & 0xFF));
        out.push_back(static_cast<uint8_t>((unit >> 8) & 0xFF));
    }
}

}  // namespace

std::vector<ProviderRecord> GenerateProviders(uint64_t seed, size_t count) {
    // Every field draws from this one sequence, so adding, removing or moving a draw changes the
    // records that follow.
    Random random(seed);
    std::vector<ProviderRecord> providers(count);
    for (ProviderRecord& provider : providers) {
        provider.type = kTypes[random.Below(std::size(kTypes))];
        provider.instanceId = Guid(random);
        // Zero is one of four outcomes, so about three providers in four are online.
        provider.isOnline = random.Below(4) != 0;
        // Large enough for both formats: the longest results are "_999.99" with 7 characters and
        // "10.3.9999" with 9, plus the terminator.
        wchar_t number[16];
        std::swprintf(number, std::size(number), L"_%03zu.%02zu", random.Below(1000),
                      random.Below(100));
        provider.providerName = std::wstring(kStems[random.Below(std::size(kStems))]) + number;
        std::swprintf(number, std::size(number), L"10.%zu.%zu", random.Below(4),
                      random.Below(10000));
        provider.version = number;
    }
    return providers;
}

std::vector<uint8_t> ReferenceEncodeProviders(const std::vector<ProviderRecord>& providers) {
    std::vector<uint8_t> out;
    PutCount(out, providers.size());
    for (const ProviderRecord& provider : providers) {
        PutText(out, provider.type);
        PutText(out, provider.instanceId);
        // A single byte with no length in front, unlike the text fields around it.
        out.push_back(provider.isOnline ? 1 : 0);
        PutText(out, provider.providerName);
        PutText(out, provider.version);
    }
    return out;
}

const std::vector<ProviderRecord>& ProviderList() {
    static const std::vector<ProviderRecord> providers = GenerateProviders(20240229, 10000);
    return providers;
}

const std::vector<uint8_t>& ProviderListBytes() {
    static const std::vector<uint8_t> bytes = ReferenceEncodeProviders(ProviderList());
    return bytes;
}

}  // namespace bench
