#include "foundation/NumberText.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "foundation/Hex.h"

namespace BM::Number {
namespace {

// Exponents beyond this already decide overflow or underflow; clamping keeps the sums in range.
constexpr int64_t kExponentClamp = int64_t{1} << 40;

bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsAlnum(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// word is lower case; the text may be in any case.
bool MatchesNoCase(const char* p, const char* end, const char* word) {
    for (; *word != '\0'; ++p, ++word) {
        if (p == end || (*p | 0x20) != *word) return false;
    }
    return true;
}

// Reads an optional sign and decimal digits at p (an exponent); p is left alone when no digit
// follows. The magnitude saturates at kExponentClamp.
bool ReadExponent(const char*& p, const char* end, int64_t& exponent) {
    const char* q = p;
    bool negative = false;
    if (q != end && (*q == '+' || *q == '-')) negative = *q++ == '-';
    if (q == end || !IsDigit(*q)) return false;
    int64_t magnitude = 0;
    for (; q != end && IsDigit(*q); ++q) {
        if (magnitude < kExponentClamp) magnitude = magnitude * 10 + (*q - '0');
    }
    exponent = negative ? -magnitude : magnitude;
    p = q;
    return true;
}

int64_t ClampedAdd(int64_t a, int64_t b) {
    const int64_t sum = a + b;  // both operands stay far below the int64 limits
    if (sum > kExponentClamp) return kExponentClamp;
    if (sum < -kExponentClamp) return -kExponentClamp;
    return sum;
}

template <typename T>
struct FloatTraits;

template <>
struct FloatTraits<double> {
    using Bits = uint64_t;
    static constexpr int kPrecision = 53;       // significand bits, hidden bit included
    static constexpr int kMinExponent = -1022;  // exponent of the smallest normal value
    static constexpr int kMaxExponent = 1023;
    static constexpr Bits kQuietNan = 0x7ff8000000000000;
    static constexpr Bits kPayloadMask = (Bits{1} << 51) - 1;
};

template <>
struct FloatTraits<float> {
    using Bits = uint32_t;
    static constexpr int kPrecision = 24;
    static constexpr int kMinExponent = -126;
    static constexpr int kMaxExponent = 127;
    static constexpr Bits kQuietNan = 0x7fc00000;
    static constexpr Bits kPayloadMask = (Bits{1} << 22) - 1;
};

// The decimal subject sequence of a number: the digits around an optional point and the
// exponent. Leading zeros are skipped when significant digits are walked.
struct DecimalText {
    const char* intBegin;
    const char* intEnd;
    const char* fracBegin;  // after the point (equals fracEnd when there is none)
    const char* fracEnd;
    int64_t exponent;

    // Calls visit(digit) for each significant digit, from the first non-zero one on, until
    // visit returns false. Returns the number of integer digits at or after the first non-zero
    // digit minus the fraction zeros before it: the value is 0.d1d2... x 10^(that).
    template <typename Visit>
    int64_t WalkSignificant(Visit visit) const {
        const char* p = intBegin;
        while (p != intEnd && *p == '0') ++p;
        int64_t point = intEnd - p;
        bool more = true;
        for (; more && p != intEnd; ++p) more = visit(*p - '0');
        const char* f = fracBegin;
        if (point == 0) {
            while (f != fracEnd && *f == '0') ++f;
            point = -(f - fracBegin);
        }
        for (; more && f != fracEnd; ++f) more = visit(*f - '0');
        return point;
    }

    int64_t PointPosition() const {
        return ClampedAdd(WalkSignificant([](int) { return false; }), exponent);
    }
};

// m * 5^k in base 10^9, enough for the smallest subnormal double (m < 2^55, k <= 1076).
class DyadicDigits {
public:
    DyadicDigits(uint64_t m, int k) {
        limbs_[0] = static_cast<uint32_t>(m % kBase);
        limbs_[1] = static_cast<uint32_t>(m / kBase % kBase);
        limbs_[2] = static_cast<uint32_t>(m / kBase / kBase);
        count_ = 3;
        for (; k >= 12; k -= 12) Multiply(244140625);  // 5^12
        uint32_t rest = 1;
        for (; k > 0; --k) rest *= 5;
        Multiply(rest);
        while (count_ > 1 && limbs_[count_ - 1] == 0) --count_;
        // Decimal digits, most significant first, trailing zeros dropped.
        char* out = digits_;
        char head[10];
        auto r = std::to_chars(head, head + sizeof head, limbs_[count_ - 1]);
        for (const char* h = head; h != r.ptr; ++h) *out++ = *h;
        for (int i = count_ - 2; i >= 0; --i) {
            uint32_t limb = limbs_[i];
            for (int d = 8; d >= 0; --d) {
                out[d] = static_cast<char>('0' + limb % 10);
                limb /= 10;
            }
            out += 9;
        }
        length_ = out - digits_;
        while (length_ > 1 && digits_[length_ - 1] == '0') --length_;
        digitCount_ = (r.ptr - head) + 9 * static_cast<int64_t>(count_ - 1);
    }

    const char* Digits() const { return digits_; }
    int64_t Length() const { return length_; }
    int64_t DigitCount() const { return digitCount_; }  // before trailing zeros were dropped

private:
    static constexpr uint32_t kBase = 1000000000;
    static constexpr int kMaxLimbs = 100;

    void Multiply(uint32_t factor) {
        uint64_t carry = 0;
        for (int i = 0; i < count_; ++i) {
            const uint64_t product = uint64_t{limbs_[i]} * factor + carry;
            limbs_[i] = static_cast<uint32_t>(product % kBase);
            carry = product / kBase;
        }
        if (carry != 0) limbs_[count_++] = static_cast<uint32_t>(carry);
    }

    uint32_t limbs_[kMaxLimbs] = {};
    int count_ = 0;
    char digits_[kMaxLimbs * 9 + 1] = {};
    int64_t length_ = 0;
    int64_t digitCount_ = 0;
};

// Sign of x - m * 2^-k for a non-zero decimal x, exactly.
int CompareWithDyadic(const DecimalText& x, uint64_t m, int k) {
    const DyadicDigits y(m, k);
    const int64_t yPoint = y.DigitCount() - k;  // y = 0.digits x 10^yPoint
    const int64_t xPoint = x.PointPosition();
    if (xPoint != yPoint) return xPoint > yPoint ? 1 : -1;
    int result = 0;
    int64_t index = 0;
    x.WalkSignificant([&](int digit) {
        if (index < y.Length()) {
            const int other = y.Digits()[index++] - '0';
            if (digit != other) result = digit > other ? 1 : -1;
            return result == 0;
        }
        if (digit != 0) result = 1;  // x goes on past every digit of y
        return result == 0;
    });
    if (result == 0 && index < y.Length()) result = -1;  // y's remaining digits end non-zero
    return result;
}

template <typename T>
T FromBits(typename FloatTraits<T>::Bits bits) {
    return std::bit_cast<T>(bits);
}

template <typename T>
T Signed(T magnitude, bool negative) {
    return negative ? -magnitude : magnitude;
}

// Rounds mant * 2^exp2 (mant != 0, sticky: non-zero bits below mant) to nearest, ties to even,
// as the C runtime does for hexadecimal input. Returns false on a range error: overflow, or an
// inexact result that is tiny after rounding (the underflow the C runtime reports).
template <typename T>
bool RoundBinary(uint64_t mant, int64_t exp2, bool sticky, bool negative, T& value) {
    using Traits = FloatTraits<T>;
    using Bits = typename Traits::Bits;
    constexpr int p = Traits::kPrecision;
    const int lead = std::countl_zero(mant);
    mant <<= lead;
    const int64_t top = exp2 - lead + 63;  // exponent of the leading bit
    if (top > Traits::kMaxExponent) {
        value = Signed(std::numeric_limits<T>::infinity(), negative);
        return false;
    }
    // Returns the rounded quotient of mant >> shift and whether bits were lost.
    auto round = [&](int64_t shift, bool& inexact) -> uint64_t {
        if (shift > 64) {
            inexact = true;
            return 0;
        }
        const uint64_t quotient = shift == 64 ? 0 : mant >> shift;
        const uint64_t remainder = shift == 64 ? mant : mant & ((uint64_t{1} << shift) - 1);
        const uint64_t half = uint64_t{1} << (shift - 1);
        inexact = remainder != 0 || sticky;
        const bool up = remainder > half || (remainder == half && (sticky || (quotient & 1)));
        return quotient + (up ? 1 : 0);
    };
    bool inexact = false;
    Bits bits = 0;
    bool tiny = false;
    if (top >= Traits::kMinExponent) {
        const uint64_t q = round(64 - p, inexact);
        // q may have carried to 2^p; the addition then steps the exponent up by itself.
        const uint64_t biased = static_cast<uint64_t>(top - Traits::kMinExponent);  // bias - 1
        bits = static_cast<Bits>((biased << (p - 1)) + q);
        if (bits >= std::bit_cast<Bits>(std::numeric_limits<T>::infinity())) {
            value = Signed(std::numeric_limits<T>::infinity(), negative);
            return false;
        }
    } else {
        // A subnormal's bit pattern is its significand; a carry into 2^(p-1) makes it the
        // smallest normal value, which the same pattern already encodes.
        bits = static_cast<Bits>(round(64 - p + (Traits::kMinExponent - top), inexact));
        bool ignored = false;
        const uint64_t unbounded = round(64 - p, ignored);
        tiny = !(unbounded >> p != 0 && top + 1 == Traits::kMinExponent);
    }
    value = Signed(FromBits<T>(bits), negative);
    return !(inexact && tiny);
}

// [p, end) starts with a hexadecimal digit, or a point and a hexadecimal digit.
template <typename T>
bool ParseHexBody(const char*& p, const char* end, bool negative, T& value) {
    uint64_t mant = 0;
    int64_t exp2 = 0;
    bool sticky = false;
    int kept = 0;  // significant hexadecimal digits held in mant (at most 16)
    for (; p != end && Hex::Value(*p) >= 0; ++p) {
        const int digit = Hex::Value(*p);
        if (kept == 0 && digit == 0) continue;
        if (kept < 16) {
            mant = mant << 4 | static_cast<uint64_t>(digit);
            ++kept;
        } else {
            sticky |= digit != 0;
            exp2 = ClampedAdd(exp2, 4);
        }
    }
    if (p != end && *p == '.') {
        for (++p; p != end && Hex::Value(*p) >= 0; ++p) {
            const int digit = Hex::Value(*p);
            if (kept == 0 && digit == 0) {
                exp2 = ClampedAdd(exp2, -4);
            } else if (kept < 16) {
                mant = mant << 4 | static_cast<uint64_t>(digit);
                exp2 = ClampedAdd(exp2, -4);
                ++kept;
            } else {
                sticky |= digit != 0;
            }
        }
    }
    if (p != end && (*p == 'p' || *p == 'P')) {
        const char* q = p + 1;
        int64_t exponent = 0;
        if (ReadExponent(q, end, exponent)) {
            p = q;
            exp2 = ClampedAdd(exp2, exponent);
        }
    }
    if (mant == 0) {
        value = Signed(T{0}, negative);
        return true;
    }
    return RoundBinary(mant, exp2, sticky, negative, value);
}

// The payload rule of the C runtime for "nan(chars)": chars read as an unsigned number in the
// base its prefix names (0x hexadecimal, 0 octal, else decimal), saturating.
bool ReadNanPayload(const char* begin, const char* end, uint64_t& payload) {
    int base = 10;
    const char* p = begin;
    if (end - p >= 2 && p[0] == '0' && (p[1] | 0x20) == 'x') {
        base = 16;
        p += 2;
        if (p == end) return false;  // "0x" alone converts only the zero
    } else if (p != end && *p == '0') {
        base = 8;
    }
    uint64_t result = 0;
    bool overflow = false;
    for (; p != end; ++p) {
        const int digit = Hex::Value(*p);
        if (digit < 0 || digit >= base) return false;
        const auto b = static_cast<uint64_t>(base);
        const auto d = static_cast<uint64_t>(digit);
        if (overflow || result > (std::numeric_limits<uint64_t>::max() - d) / b) {
            overflow = true;
            continue;
        }
        result = result * b + d;
    }
    payload = overflow ? std::numeric_limits<uint64_t>::max() : result;
    return true;
}

// The decimal fast paths below give the correctly rounded double of w x 10^q for the texts
// most numbers are written as, without the general conversion's second pass over the digits.
// Each either gives that double or declines, and the general conversion then decides.

__extension__ using UInt128 = unsigned __int128;

// 10^0 to 10^22: every one is a double exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The range of q where w x 10^q (1 <= w < 10^19) is always a normal finite double, so that no
// range error can arise: 10^-307 > DBL_MIN and 10^(289 + 19) < DBL_MAX.
constexpr int kMinFastPower = -307;
constexpr int kMaxFastPower = 289;

// 5^q for each q of that range as m x 2^e, m the 64 leading bits of 5^q cut off (not
// rounded), its top bit set: m <= 5^q / 2^e < m + 1.
struct PowerOfFive {
    uint64_t significand;
    int exponent;
};
constexpr int kPowerCount = kMaxFastPower - kMinFastPower + 1;

// An exact non-negative integer of up to 28 x 32 bits, for building the table at compile time.
class TableInteger {
public:
    static constexpr int kLimbs = 28;

    constexpr explicit TableInteger(int powerOfTwo) {
        limbs_[powerOfTwo / 32] = uint32_t{1} << (powerOfTwo % 32);
    }

    constexpr void MultiplyByFive() {
        uint64_t carry = 0;
        for (uint32_t& limb : limbs_) {
            const uint64_t product = uint64_t{limb} * 5 + carry;
            limb = static_cast<uint32_t>(product);
            carry = product >> 32;
        }
    }
    // Rounds down, so that n successive divisions give floor(x / 5^n).
    constexpr void DivideByFive() {
        uint64_t remainder = 0;
        for (int i = kLimbs - 1; i >= 0; --i) {
            const uint64_t part = remainder << 32 | limbs_[i];
            limbs_[i] = static_cast<uint32_t>(part / 5);
            remainder = part % 5;
        }
    }
    constexpr int BitLength() const {
        for (int i = kLimbs - 1; i >= 0; --i) {
            if (limbs_[i] != 0) return 32 * i + 32 - std::countl_zero(limbs_[i]);
        }
        return 0;
    }
    // Bits [shift, shift + 32); zeros come in below bit 0 (shift may be negative).
    constexpr uint32_t Bits32(int shift) const {
        const int limb = shift >= 0 ? shift / 32 : (shift - 31) / 32;  // rounded down
        const uint64_t window = LimbAt(limb) | LimbAt(limb + 1) << 32;
        return static_cast<uint32_t>(window >> (shift - 32 * limb));
    }
    // The 64 leading bits, cut off, and the power of two they are scaled by (before scale).
    constexpr PowerOfFive Leading(int scale) const {
        const int shift = BitLength() - 64;
        return {uint64_t{Bits32(shift + 32)} << 32 | Bits32(shift), shift - scale};
    }

private:
    constexpr uint64_t LimbAt(int index) const {
        return index >= 0 && index < kLimbs ? limbs_[index] : 0;
    }

    uint32_t limbs_[kLimbs] = {};
};

constexpr std::array<PowerOfFive, kPowerCount> MakePowersOfFive() {
    std::array<PowerOfFive, kPowerCount> table{};
    TableInteger positive(0);
    for (int q = 0; q <= kMaxFastPower; ++q) {
        table[static_cast<size_t>(q - kMinFastPower)] = positive.Leading(0);
        positive.MultiplyByFive();
    }
    // floor(2^864 / 5^k) keeps more than 64 bits up to k = 307 (5^307 < 2^713).
    constexpr int kScale = 864;
    TableInteger negative(kScale);
    for (int k = 1; k <= -kMinFastPower; ++k) {
        negative.DivideByFive();
        table[static_cast<size_t>(-k - kMinFastPower)] = negative.Leading(kScale);
    }
    return table;
}
constexpr std::array<PowerOfFive, kPowerCount> kPowersOfFive = MakePowersOfFive();

constexpr const PowerOfFive& PowerOfFiveAt(int q) {
    return kPowersOfFive[static_cast<size_t>(q - kMinFastPower)];
}
static_assert(PowerOfFiveAt(0).significand == uint64_t{1} << 63 &&
              PowerOfFiveAt(0).exponent == -63);
static_assert(PowerOfFiveAt(1).significand == uint64_t{5} << 61 &&
              PowerOfFiveAt(1).exponent == -61);
// 1/5 = 0.0011 0011 ... in binary: the repeating pattern, cut off.
static_assert(PowerOfFiveAt(-1).significand == 0xcccccccccccccccc &&
              PowerOfFiveAt(-1).exponent == -66);
// 5^55 has 128 bits.
static_assert(PowerOfFiveAt(55).significand == 0xd0cf4b50cfe20765 &&
              PowerOfFiveAt(55).exponent == 64);

constexpr uint64_t kIntegerPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
constexpr uint64_t kZeroDigits = 0x3030303030303030;  // "00000000"

// Eight bytes of text, the first in the lowest byte (the walk below runs only little-endian).
uint64_t LoadEight(const char* p) {
    uint64_t chunk = 0;
    std::memcpy(&chunk, p, sizeof chunk);
    return chunk;
}

// Zero bytes for the decimal digits of chunk up to its first other byte, which is not zero.
// Past that byte a carry may blur the others; they are not looked at.
uint64_t NonDigitBytes(uint64_t chunk) {
    constexpr uint64_t kHighNibbles = 0xf0f0f0f0f0f0f0f0;
    return ((chunk & kHighNibbles) | ((chunk + 0x0606060606060606) & kHighNibbles) >> 4) ^
           0x3333333333333333;
}

// The value of eight decimal digits, the first in the lowest byte: pairs of digits, then pairs
// of pairs combined by two multiplications.
uint32_t EightDigitsValue(uint64_t chunk) {
    chunk -= kZeroDigits;
    chunk = chunk * 10 + (chunk >> 8);  // bytes 0, 2, 4, 6: two digits each
    constexpr uint64_t kPairs = 0x000000ff000000ff;
    chunk = ((chunk & kPairs) * (100 + (uint64_t{1000000} << 32)) +
             ((chunk >> 16) & kPairs) * (1 + (uint64_t{10000} << 32))) >>
            32;
    return static_cast<uint32_t>(chunk);
}

// Walks the decimal digits at p, gathering their value into digits (wrapping when there are
// too many). Eight bytes are looked at a time; near end they are the last eight of the text,
// which starts at begin, so nothing outside [begin, end) is read.
[[gnu::always_inline]] inline const char* WalkDigits(const char* p, const char* end,
                                                     const char* begin, uint64_t& digits) {
    if constexpr (std::endian::native == std::endian::little) {
        for (;;) {
            const ptrdiff_t available = end - p;
            uint64_t chunk = 0;
            if (available >= 8) {
                chunk = LoadEight(p);
            } else if (available > 0 && end - begin >= 8) {
                chunk = LoadEight(end - 8) >> (8 * (8 - available));  // zero bytes come in
            } else {
                break;
            }
            const uint64_t others = NonDigitBytes(chunk);
            if (others == 0) {
                digits = digits * 100000000 + EightDigitsValue(chunk);
                p += 8;
                continue;
            }
            const int count = std::countr_zero(others) / 8;
            if (count != 0) {
                // The count digits moved to the top, "0"s filled in below them.
                const uint64_t padded = chunk << (64 - 8 * count) | kZeroDigits >> (8 * count);
                digits = digits * kIntegerPowersOfTen[count] + EightDigitsValue(padded);
            }
            return p + count;
        }
    }
    for (; p != end && IsDigit(*p); ++p) digits = digits * 10 + static_cast<unsigned>(*p - '0');
    return p;
}

// w x 10^q for w < 10^19, when it can be rounded for sure. With w <= 2^53 and |q| <= 22 both
// w and 10^|q| are doubles exactly, so one correctly rounded product or quotient is the answer.
// Otherwise w x 5^q is bounded by the 64 leading bits m of 5^q: with w shifted to the top bit,
// the high word of w x m is less than two units of its last bit below the true product's. The
// rounding is decided unless the bits below the mantissa are within those two units of the
// halfway point or of a carry into the mantissa: 3 in 2^10 of the texts, and exact halves.
[[gnu::always_inline]] inline bool FastDecimal(uint64_t w, int64_t q, double& magnitude) {
    if (w <= uint64_t{1} << 53 && q >= -22 && q <= 22) {
        const double exact = static_cast<double>(w);
        magnitude = q < 0 ? exact / kExactPowersOfTen[-q] : exact * kExactPowersOfTen[q];
        return true;
    }
    if (w == 0 || q < kMinFastPower || q > kMaxFastPower) return false;
    const PowerOfFive& power = PowerOfFiveAt(static_cast<int>(q));
    const int lead = std::countl_zero(w);
    const auto high = static_cast<uint64_t>(UInt128{w << lead} * power.significand >> 64);
    const int shift = static_cast<int>(high >> 63) + 10;  // leaves 53 bits
    const uint64_t rest = high & ((uint64_t{1} << shift) - 1);
    const uint64_t half = uint64_t{1} << (shift - 1);
    if (rest + 1 == half || rest == half || rest + 1 == 2 * half) return false;
    uint64_t mantissa = (high >> shift) + (rest > half ? 1 : 0);
    int64_t exponent = 64 + shift + power.exponent + q - lead;  // of the mantissa's last bit
    if (mantissa == uint64_t{1} << 53) {
        mantissa >>= 1;
        ++exponent;
    }
    const int64_t biased = exponent + 52 + 1023;
    if (biased < 1 || biased > 2046) return false;  // kept out by the range of q
    magnitude = std::bit_cast<double>(static_cast<uint64_t>(biased) << 52 |
                                      (mantissa & ((uint64_t{1} << 52) - 1)));
    return true;
}

template <typename T>
bool ParseFloating(const char* begin, const char* end, T& value, size_t& consumed) {
    using Traits = FloatTraits<T>;
    using Bits = typename Traits::Bits;
    value = T{0};
    consumed = 0;
    const char* p = begin;
    while (p != end && IsSpace(*p)) ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    if (p == end) return true;

    if ((*p | 0x20) == 'i') {
        if (!MatchesNoCase(p, end, "inf")) return true;
        p += 3;
        if (MatchesNoCase(p, end, "inity")) p += 5;
        value = Signed(std::numeric_limits<T>::infinity(), negative);
        consumed = static_cast<size_t>(p - begin);
        return true;
    }
    if ((*p | 0x20) == 'n') {
        if (!MatchesNoCase(p, end, "nan")) return true;
        p += 3;
        Bits bits = Traits::kQuietNan;
        if (p != end && *p == '(') {
            const char* chars = p + 1;
            const char* q = chars;
            while (q != end && (IsAlnum(*q) || *q == '_')) ++q;
            if (q != end && *q == ')') {
                uint64_t payload = 0;
                if (ReadNanPayload(chars, q, payload) && (payload & Traits::kPayloadMask) != 0) {
                    bits |= static_cast<Bits>(payload & Traits::kPayloadMask);
                }
                p = q + 1;
            }
        }
        value = Signed(FromBits<T>(bits), negative);
        consumed = static_cast<size_t>(p - begin);
        return true;
    }
    if (*p == '0' && end - p >= 2 && (p[1] | 0x20) == 'x') {
        const char* body = p + 2;
        const bool hasDigits =
            body != end && (Hex::Value(*body) >= 0 ||
                            (*body == '.' && end - body >= 2 && Hex::Value(body[1]) >= 0));
        if (!hasDigits) {  // "0x" without digits: only the zero converts
            value = Signed(T{0}, negative);
            consumed = static_cast<size_t>(p + 1 - begin);
            return true;
        }
        const bool inRange = ParseHexBody(body, end, negative, value);
        consumed = static_cast<size_t>(body - begin);
        return inRange;
    }

    DecimalText text{};
    const char* start = p;
    // The digits are gathered as they are walked: their value is exact while there are at most
    // 19 of them (it wraps beyond, and is then not used).
    uint64_t digits = 0;
    text.intBegin = p;
    p = WalkDigits(p, end, begin, digits);
    text.intEnd = p;
    text.fracBegin = text.fracEnd = p;
    if (p != end && *p == '.') {
        text.fracBegin = ++p;
        p = WalkDigits(p, end, begin, digits);
        text.fracEnd = p;
    }
    if (text.intBegin == text.intEnd && text.fracBegin == text.fracEnd) return true;
    if (p != end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (ReadExponent(q, end, text.exponent)) p = q;
    }
    consumed = static_cast<size_t>(p - begin);

    if constexpr (std::is_same_v<T, double>) {
        const int64_t fractionDigits = text.fracEnd - text.fracBegin;
        if ((text.intEnd - text.intBegin) + fractionDigits <= 19) {
            double fast = 0;
            if (FastDecimal(digits, text.exponent - fractionDigits, fast)) {
                value = Signed(fast, negative);
                return true;
            }
        }
    }

    T magnitude{};
    const auto result = std::from_chars(start, p, magnitude, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        if (text.PointPosition() > 0) {
            value = Signed(std::numeric_limits<T>::infinity(), negative);
        } else {
            value = Signed(T{0}, negative);
        }
        return false;
    }
    value = Signed(magnitude, negative);
    const T smallestNormal = std::numeric_limits<T>::min();
    if (magnitude == T{0} || magnitude > smallestNormal) return true;
    constexpr int p2 = Traits::kPrecision;
    if (magnitude < smallestNormal) {
        // Subnormal: every one is tiny, so the range error is exactly inexactness.
        const int k = p2 - 1 - Traits::kMinExponent;  // 2^-k: the smallest subnormal
        return CompareWithDyadic(text, std::bit_cast<Bits>(magnitude), k) == 0;
    }
    // Exactly the smallest normal: tiny (an error) when x rounded to p bits with an unbounded
    // exponent stays below it, i.e. x < (2^(p+1) - 1) * 2^(minExp - p - 1).
    const uint64_t threshold = (uint64_t{1} << (p2 + 1)) - 1;
    return CompareWithDyadic(text, threshold, p2 + 1 - Traits::kMinExponent) >= 0;
}

template <typename Unsigned>
const char* ReadMagnitude(const char* p, const char* end, Unsigned limit, Unsigned& magnitude,
                          bool& overflow) {
    magnitude = 0;
    overflow = false;
    for (; p != end && IsDigit(*p); ++p) {
        const auto digit = static_cast<Unsigned>(*p - '0');
        if (overflow || magnitude > (limit - digit) / 10) {
            overflow = true;
            continue;
        }
        magnitude = magnitude * 10 + digit;
    }
    return p;
}

}  // namespace

size_t FormatFixed(double value, int precision, char* out) {
    if (precision < 0) precision = 6;  // as printf treats a negative precision
    const bool negative = std::signbit(value);
    const char* word = nullptr;
    if (std::isnan(value)) {
        word = negative ? "-nan" : "nan";
    } else if (std::isinf(value)) {
        word = negative ? "-inf" : "inf";
    }
    if (word != nullptr) {
        const size_t length = std::strlen(word);
        // The caller takes the length: no path of this function writes a terminator.
        std::memcpy(out, word, length);  // NOLINT(bugprone-not-null-terminated-result)
        return length;
    }
    const auto result =
        std::to_chars(out, out + kFixedBufferSize, value, std::chars_format::fixed, precision);
    if (result.ec != std::errc()) return 0;
    return static_cast<size_t>(result.ptr - out);
}

size_t FormatInt64(int64_t value, char* out) {
    return static_cast<size_t>(std::to_chars(out, out + kIntegerBufferSize, value).ptr - out);
}

size_t FormatUInt64(uint64_t value, char* out) {
    return static_cast<size_t>(std::to_chars(out, out + kIntegerBufferSize, value).ptr - out);
}

bool ParseDouble(const char* begin, const char* end, double& value, size_t& consumed) {
    return ParseFloating(begin, end, value, consumed);
}

bool ParseWholeDouble(const char* begin, const char* end, double& value) {
    // The plain form [-]digits[.digits][(e|E)[sign]digits] taken whole is decided here when the
    // fast paths can; any other text takes the general conversion.
    const char* p = begin;
    const bool negative = p != end && *p == '-';
    if (negative) ++p;
    uint64_t digits = 0;
    const char* const intBegin = p;
    p = WalkDigits(p, end, begin, digits);
    int64_t count = p - intBegin;
    int64_t fractionDigits = 0;
    if (p != end && *p == '.') {
        const char* const fracBegin = ++p;
        p = WalkDigits(p, end, begin, digits);
        fractionDigits = p - fracBegin;
        count += fractionDigits;
    }
    int64_t exponent = 0;
    bool plain = count != 0 && count <= 19;
    if (p != end && (*p | 0x20) == 'e') plain = ReadExponent(++p, end, exponent) && plain;
    double magnitude = 0;
    if (plain && p == end && FastDecimal(digits, exponent - fractionDigits, magnitude)) {
        value = Signed(magnitude, negative);
        return true;
    }
    size_t consumed = 0;
    if (ParseFloating(begin, end, value, consumed) && consumed == static_cast<size_t>(end - begin))
        return true;
    value = 0.0;
    return false;
}

bool ParseFloat(const char* begin, const char* end, float& value, size_t& consumed) {
    return ParseFloating(begin, end, value, consumed);
}

bool ParseInt64(const char* begin, const char* end, int64_t& value, size_t& consumed) {
    value = 0;
    consumed = 0;
    const char* p = begin;
    while (p != end && IsSpace(*p)) ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    if (p == end || !IsDigit(*p)) return true;
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    uint64_t magnitude = 0;
    bool overflow = false;
    p = ReadMagnitude(p, end, limit, magnitude, overflow);
    consumed = static_cast<size_t>(p - begin);
    if (overflow) {
        value =
            negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
        return false;
    }
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

bool ParseUInt64(const char* begin, const char* end, uint64_t& value, size_t& consumed) {
    value = 0;
    consumed = 0;
    const char* p = begin;
    while (p != end && IsSpace(*p)) ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    if (p == end || !IsDigit(*p)) return true;
    uint64_t magnitude = 0;
    bool overflow = false;
    p = ReadMagnitude(p, end, std::numeric_limits<uint64_t>::max(), magnitude, overflow);
    consumed = static_cast<size_t>(p - begin);
    if (overflow) {
        value = std::numeric_limits<uint64_t>::max();  // not negated, as the C runtime does
        return false;
    }
    value = negative ? 0 - magnitude : magnitude;
    return true;
}

}  // namespace BM::Number
