// The module's wide printf for the dialect its message texts use. glibc's wide printf reads
// "%hs" and "%I64d" differently, so the module never hands these texts to the C runtime.
#include "foundation/WideFormat.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <limits>

#include "foundation/Diagnostics.h"
#include "foundation/NumberText.h"

namespace BM::Diag {
namespace {

// The size prefix fixes which type is read from the argument list, so a directive goes through
// Parse, then IsKnown, and only then to Convert, which reads the argument. Reading the wrong type
// would shift every later argument. kNone and kLong read the same type everywhere here, and so do
// kLongLong and kInt64.
enum class Size { kNone, kChar, kShort, kLong, kLongLong, kInt64 };

// One parsed directive. Parse fills it from the format text alone; a width or precision given as
// '*' is only flagged there, and Convert replaces it with the argument's value before anything is
// printed.
struct Directive {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    bool zero = false;
    bool widthFromArgument = false;
    bool precisionFromArgument = false;
    int width = 0;
    int precision = -1;  // -1: none given
    Size size = Size::kNone;
    // Stays 0 when the format ends inside the directive, which IsKnown rejects.
    wchar_t conversion = 0;
};

// Every decimal digit a double can have after the point is known below this precision; beyond
// it the exact expansion only continues with zeros (the smallest subnormal has 1074 digits).
constexpr int kExactPrecision = 1100;

bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// Saturates rather than overflowing on absurd widths.
int ParseNumber(const wchar_t*& p) {
    int value = 0;
    while (IsDigit(*p)) {
        // The limit is tested before multiplying, as signed overflow is undefined. With 214748364
        // read so far, a next digit of 7 gives exactly INT_MAX, while 8 saturates; once saturated,
        // further digits keep the value there and are still consumed.
        const int digit = *p - L'0';
        value = value > (INT_MAX - digit) / 10 ? INT_MAX : value * 10 + digit;
        ++p;
    }
    return value;
}

// Reads flags, width, precision and size after the '%'; p ends after the conversion character
// (or at the terminator when the format ends inside the directive).
Directive Parse(const wchar_t*& p) {
    Directive d;
    // Flags may come in any order and repeat. Zeros are taken here, before the width, so "%08d"
    // yields the zero flag and width 8.
    for (;; ++p) {
        if (*p == L'-') {
            d.left = true;
        } else if (*p == L'+') {
            d.plus = true;
        } else if (*p == L' ') {
            d.space = true;
        } else if (*p == L'#') {
            d.alternate = true;
        } else if (*p == L'0') {
            d.zero = true;
        } else {
            break;
        }
    }
    if (*p == L'*') {
        d.widthFromArgument = true;
        ++p;
    } else {
        d.width = ParseNumber(p);
    }
    // A point with no digits after it means precision 0, not "none given": ParseNumber returns 0
    // when it finds no digit. So "%.f" prints no decimals, while "%f" prints six.
    if (*p == L'.') {
        ++p;
        if (*p == L'*') {
            d.precisionFromArgument = true;
            ++p;
        } else {
            d.precision = ParseNumber(p);
        }
    }
    // The double letters must be tested before the single ones, or the second 'h' of "%hhd" would
    // be taken for the conversion. Each further element is looked at only when the one before it
    // matched, so the tests never read past the terminator.
    if (p[0] == L'h' && p[1] == L'h') {
        d.size = Size::kChar;
        p += 2;
    } else if (p[0] == L'h') {
        d.size = Size::kShort;
        p += 1;
    } else if (p[0] == L'l' && p[1] == L'l') {
        d.size = Size::kLongLong;
        p += 2;
    } else if (p[0] == L'l') {
        d.size = Size::kLong;
        p += 1;
    } else if (p[0] == L'I' && p[1] == L'6' && p[2] == L'4') {
        d.size = Size::kInt64;
        p += 3;
    }
    d.conversion = *p;
    // The terminator is not stepped over, so the loop in Run still sees it and ends.
    if (*p != L'\0') ++p;
    return d;
}

// Must pass before the first va_arg of a directive. Integers accept every size; text and
// characters accept none, 'h' or 'l'; 'f' accepts none or 'l'. Combinations such as "%hhs" or
// "%hf" are refused like an unknown letter.
bool IsKnown(const Directive& d) {
    switch (d.conversion) {
        case L'd':
        case L'i':
        case L'u':
        case L'x':
        case L'X':
            return true;
        case L'c':
        case L's':
            return d.size == Size::kNone || d.size == Size::kShort || d.size == Size::kLong;
        case L'f':
            return d.size == Size::kNone || d.size == Size::kLong;
        default:
            return false;
    }
}

// Builds one result, and is good for one Run, which moves the text out. Every write goes through
// Append, Put or AppendNarrow, each of which cuts to the room left, so the conversions can compute
// widths freely and the text never grows past max_.
class Formatter {
public:
    Formatter(va_list* arguments, size_t maxLength) : arguments_(arguments), max_(maxLength) {}

    std::wstring Run(const wchar_t* format) {
        const wchar_t* p = format;
        // Once the text is full, the rest of the format is not parsed and its arguments are not
        // read.
        while (*p != L'\0' && !Full()) {
            if (*p != L'%') {
                const wchar_t* run = p;
                while (*p != L'\0' && *p != L'%') ++p;
                Append(run, static_cast<size_t>(p - run));
                continue;
            }
            // The position of the '%' is kept so that a directive that cannot be converted can be
            // copied whole, flags and width included.
            const wchar_t* start = p++;
            // Only '%' directly after '%' is the escape, and it works even after the arguments
            // have become unusable. "%5%" goes to Parse instead and counts as an unknown
            // directive.
            if (*p == L'%') {
                Put(1, L'%');
                ++p;
                continue;
            }
            Directive d = Parse(p);
            // After one directive it cannot read, the arguments no longer line up with the
            // format: every later directive is copied as it stands, so that nothing reads an
            // argument the caller did not pass.
            if (!argumentsUsable_ || !IsKnown(d)) {
                argumentsUsable_ = false;
                Append(start, static_cast<size_t>(p - start));
                continue;
            }
            Convert(d);
        }
        // The cut may fall between the halves of a surrogate pair. Dropping the stranded high half
        // keeps the text well formed, and makes the result one element shorter than the limit.
        if (out_.size() >= max_ && !out_.empty() && IsHighSurrogate(out_.back())) out_.pop_back();
        return std::move(out_);
    }

private:
    static bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }

    bool Full() const { return out_.size() >= max_; }

    void Append(const wchar_t* text, size_t count) {
        // Cannot wrap below zero, because no write lets the text exceed max_. AppendNarrow and Put
        // rely on the same rule.
        const size_t room = max_ - out_.size();
        out_.append(text, count < room ? count : room);
    }

    void Put(size_t count, wchar_t c) {
        const size_t room = max_ - out_.size();
        out_.append(count < room ? count : room, c);
    }

    void AppendNarrow(const char* text, size_t count) {
        const size_t room = max_ - out_.size();
        if (count > room) count = room;
        for (size_t i = 0; i < count; ++i) {
            // The step through unsigned char keeps bytes from 0x80 up from being sign-extended:
            // 0xE9 becomes 0x00E9. Bytes are widened one by one, with no decoding of multi-byte
            // characters.
            out_.push_back(static_cast<wchar_t>(static_cast<unsigned char>(text[i])));
        }
    }

    void Convert(Directive& d) {
        // Arguments are read in the order printf defines: width, precision, then the value.
        // "%*.*f" with 8, 2 and 3.5 prints 3.50 after four spaces.
        if (d.widthFromArgument) {
            const int width = va_arg(*arguments_, int);
            if (width < 0) {
                d.left = true;
                // A negative width means left-aligned with its absolute value. INT_MIN has no
                // positive counterpart in int, so it becomes INT_MAX.
                d.width = width == INT_MIN ? INT_MAX : -width;
            } else {
                d.width = width;
            }
        }
        if (d.precisionFromArgument) {
            const int precision = va_arg(*arguments_, int);
            // A negative precision argument counts as none given, so "%.*f" with -3 prints the
            // default six decimals.
            d.precision = precision < 0 ? -1 : precision;
        }
        switch (d.conversion) {
            case L'd':
            case L'i':
                Signed(d);
                break;
            case L'u':
            case L'x':
            case L'X':
                Unsigned(d);
                break;
            case L'c':
                Character(d);
                break;
            case L's':
                if (d.size == Size::kShort) {
                    NarrowText(d);
                } else {
                    WideText(d);
                }
                break;
            case L'f':
                Fixed(d);
                break;
            default:
                break;
        }
    }

    // Pads body (with its sign or prefix in front) to the width: spaces outside, or zeros
    // between prefix and body.
    void Field(const Directive& d, const char* prefix, size_t prefixLength, size_t zeros,
               const char* body, size_t bodyLength) {
        // The zeros are part of the content, so space padding appears only when they do not fill
        // the width: "%8.3d" with 5 has two zeros and one digit, hence five spaces and then 005.
        const size_t content = prefixLength + zeros + bodyLength;
        const size_t width = static_cast<size_t>(d.width);
        const size_t padding = width > content ? width - content : 0;
        if (!d.left) Put(padding, L' ');
        AppendNarrow(prefix, prefixLength);
        Put(zeros, L'0');
        AppendNarrow(body, bodyLength);
        if (d.left) Put(padding, L' ');
    }

    void Signed(const Directive& d) {
        int64_t value = 0;
        switch (d.size) {
            case Size::kNone:
            case Size::kLong:
                // 'l' is the 32-bit long of the platform the texts were written for, also
                // where the compiler's long is wider.
                value = va_arg(*arguments_, int);
                break;
            case Size::kChar:
                // %hhd: the argument's low byte as a signed char, as printf reads it.
                value = static_cast<signed char>(  // NOLINT(bugprone-signed-char-misuse)
                    va_arg(*arguments_, int));
                break;
            case Size::kShort:
                // Arguments narrower than int arrive promoted to int, so the value is read as int
                // and then cut: 70000 under "%hd" prints 4464.
                value = static_cast<short>(va_arg(*arguments_, int));
                break;
            case Size::kLongLong:
            case Size::kInt64:
                value = va_arg(*arguments_, long long);
                break;
        }
        const bool negative = value < 0;
        // Negating in unsigned arithmetic is defined for every value, including the smallest
        // int64_t, whose magnitude 2^63 does not fit the signed type.
        const uint64_t magnitude =
            negative ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
        // A minus sign wins over both flags, and '+' wins over the space.
        const char* sign = negative ? "-" : d.plus ? "+" : d.space ? " " : "";
        Integer(d, magnitude, sign);
    }

    void Unsigned(const Directive& d) {
        uint64_t value = 0;
        switch (d.size) {
            case Size::kNone:
            case Size::kLong:
                value = va_arg(*arguments_, unsigned int);
                break;
            case Size::kChar:
                value = static_cast<unsigned char>(va_arg(*arguments_, unsigned int));
                break;
            case Size::kShort:
                value = static_cast<unsigned short>(va_arg(*arguments_, unsigned int));
                break;
            case Size::kLongLong:
            case Size::kInt64:
                value = va_arg(*arguments_, unsigned long long);
                break;
        }
        const char* prefix = "";
        // Zero gets no prefix, so "%#x" prints 0 for it. The flag has no effect on decimal output.
        if (d.alternate && value != 0) {
            if (d.conversion == L'x') prefix = "0x";
            if (d.conversion == L'X') prefix = "0X";
        }
        Integer(d, value, prefix);
    }

    void Integer(const Directive& d, uint64_t magnitude, const char* prefix) {
        // Room enough for any 64-bit value: at most 20 decimal or 16 hexadecimal digits. Zeros
        // from precision or width are never stored here; Field writes them.
        char digits[24];
        size_t count = 0;
        const bool hex = d.conversion == L'x' || d.conversion == L'X';
        const char* alphabet = d.conversion == L'X' ? "0123456789ABCDEF" : "0123456789abcdef";
        // Precision 0 prints no digit for the value 0.
        if (magnitude != 0 || d.precision != 0) {
            char reversed[24];
            do {
                // Division yields the lowest digit first, hence the reversal afterwards.
                reversed[count++] = alphabet[hex ? magnitude % 16 : magnitude % 10];
                magnitude = hex ? magnitude / 16 : magnitude / 10;
            } while (magnitude != 0);
            for (size_t i = 0; i < count; ++i) digits[i] = reversed[count - 1 - i];
        }
        const size_t prefixLength = std::char_traits<char>::length(prefix);
        size_t zeros = 0;
        // A given precision switches off the '0' flag: "%08.3d" is padded with spaces. Without
        // one, zeros fill what prefix and digits leave: "%#06x" with 255 has two of each, so two
        // zeros make 0x00ff.
        if (d.precision >= 0) {
            const size_t precision = static_cast<size_t>(d.precision);
            zeros = precision > count ? precision - count : 0;
        } else if (d.zero && !d.left) {
            const size_t width = static_cast<size_t>(d.width);
            zeros = width > prefixLength + count ? width - prefixLength - count : 0;
        }
        Field(d, prefix, prefixLength, zeros, digits, count);
    }

    void Character(const Directive& d) {
        const int value = va_arg(*arguments_, int);
        // A narrow character widens as its byte; a wide one is one UTF-16 code unit.
        const wchar_t c = d.size == Size::kShort
                              ? static_cast<wchar_t>(static_cast<unsigned char>(value))
                              : static_cast<wchar_t>(static_cast<uint16_t>(value));
        // Precision and the '0' flag are ignored for characters; Padded uses only the width and
        // the side.
        Padded(d, 1, [&] { Put(1, c); });
    }

    void WideText(const Directive& d) {
        const wchar_t* text = va_arg(*arguments_, const wchar_t*);
        // The replacement obeys width and precision like any other text, so "%.3s" with a null
        // pointer prints (nu.
        if (text == nullptr) text = L"(null)";
        const size_t length = BoundedLength(text, d.precision);
        Padded(d, length, [&] { Append(text, length); });
    }

    void NarrowText(const Directive& d) {
        const char* text = va_arg(*arguments_, const char*);
        if (text == nullptr) text = "(null)";
        const size_t length = BoundedLength(text, d.precision);
        Padded(d, length, [&] { AppendNarrow(text, length); });
    }

    // Never looks past precision elements: the text need not be terminated within them.
    template <typename Char>
    static size_t BoundedLength(const Char* text, int precision) {
        const size_t limit =
            precision < 0 ? std::numeric_limits<size_t>::max() : static_cast<size_t>(precision);
        size_t length = 0;
        while (length < limit && text[length] != Char{0}) ++length;
        return length;
    }

    // Padding for text and characters, always with spaces. The length is measured before cutting
    // to the limit; that does no harm, as whatever lies past the limit is dropped anyway.
    template <typename Body>
    void Padded(const Directive& d, size_t length, Body body) {
        const size_t width = static_cast<size_t>(d.width);
        const size_t padding = width > length ? width - length : 0;
        if (!d.left) Put(padding, L' ');
        body();
        if (d.left) Put(padding, L' ');
    }

    void Fixed(const Directive& d) {
        const double value = va_arg(*arguments_, double);
        const int precision = d.precision < 0 ? 6 : d.precision;
        // Digits beyond the cap are not computed but added as zeros below: precision 1200 computes
        // 1100 decimals and appends 100 zeros. This also keeps the stack buffer at a fixed size
        // whatever precision is asked for.
        const int computed = precision < kExactPrecision ? precision : kExactPrecision;
        char text[Number::kFixedBufferSize + kExactPrecision + 8];
        size_t length = Number::FormatFixed(value, computed, text);
        if (length == 0) {
            // More digits than the shared routine's buffer holds (a large value with a long
            // precision): the same exact conversion into the larger buffer here.
            const auto result =
                std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, computed);
            length = result.ec == std::errc() ? static_cast<size_t>(result.ptr - text) : 0;
        }
        const char* body = text;
        const char* sign = "";
        // The sign is split off so that zero padding can go between it and the digits. "%08.2f"
        // with -3.5 has the sign and 3.50, five elements, so three zeros give -0003.50.
        if (length > 0 && text[0] == '-') {
            sign = "-";
            ++body;
            --length;
        } else if (d.plus) {
            sign = "+";
        } else if (d.space) {
            sign = " ";
        }
        // Infinity and NaN begin with a letter after the sign, so a leading digit tells finite
        // values apart. An empty conversion also counts as not finite and gets no zeros or point.
        const bool finite = length > 0 && body[0] >= '0' && body[0] <= '9';
        size_t trailingZeros = 0;
        bool point = false;
        if (finite) {
            trailingZeros = static_cast<size_t>(precision - computed);
            // With the '#' flag the point is kept even when no decimals follow, so "%#.0f" prints
            // 3.0 as a 3 and a bare point. It must be counted in the content, or the field would
            // be one too wide.
            point = d.alternate && precision == 0;
        }
        const size_t signLength = std::char_traits<char>::length(sign);
        const size_t content = signLength + length + (point ? 1 : 0) + trailingZeros;
        const size_t width = static_cast<size_t>(d.width);
        size_t zeros = 0;
        size_t padding = width > content ? width - content : 0;
        // Infinity and NaN are padded with spaces even under the '0' flag.
        if (d.zero && !d.left && finite) {
            zeros = padding;
            padding = 0;
        }
        if (!d.left) Put(padding, L' ');
        AppendNarrow(sign, signLength);
        Put(zeros, L'0');
        AppendNarrow(body, length);
        if (point) Put(1, L'.');
        Put(trailingZeros, L'0');
        if (d.left) Put(padding, L' ');
    }

    // Points at the caller's list, so each va_arg moves that list on. The caller must keep it
    // alive during Run and call va_end itself.
    va_list* arguments_;
    size_t max_;
    // Never set back to true: one unreadable directive ends argument use for the rest of the
    // format.
    bool argumentsUsable_ = true;
    std::wstring out_;
};

}  // namespace

// maxLength counts wchar_t elements, without a terminator. A null or empty format gives an empty
// string and reads no argument.
std::wstring FormatWideLimited(const wchar_t* format, va_list arguments, size_t maxLength) {
    if (format == nullptr || *format == L'\0' || maxLength == 0) return std::wstring();
    // Work on a copy leaves the caller's list where it was. It is also needed for the address: on
    // x86-64 va_list is an array type, which decays to a pointer as a parameter, so &arguments
    // would have the wrong type.
    va_list copy;
    va_copy(copy, arguments);
    // Growing the string can throw, and va_end must run in the function that made the copy, so
    // both ways out call it.
    try {
        std::wstring result = Formatter(&copy, maxLength).Run(format);
        va_end(copy);
        return result;
    } catch (...) {
        va_end(copy);
        throw;
    }
}

std::wstring FormatWide(const wchar_t* format, va_list arguments) {
    return FormatWideLimited(format, arguments, std::wstring().max_size());
}

// Each argument must have the type this dialect reads: int for plain and 'l' integers, long long
// for "ll" and "I64", a narrow string for "%hs" and a wide one for "%s". The compiler does not
// check wide formats.
std::wstring FormatWideArgs(const wchar_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    try {
        std::wstring result = FormatWide(format, arguments);
        va_end(arguments);
        return result;
    } catch (...) {
        va_end(arguments);
        throw;
    }
}

}  // namespace BM::Diag
