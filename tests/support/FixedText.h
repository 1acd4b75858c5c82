// What printf("%.*f") must give for a double, built without the C library: the exact digits of
// std::to_chars, and the module's one spelling of the values without digits ("inf", "-inf",
// "nan", "-nan"), which C runtimes and standard libraries spell each their own way.
#pragma once

#include <charconv>
#include <cmath>
#include <iterator>
#include <string>

namespace testsupport {

inline std::string FixedText(double value, int precision) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char out[1600];  // DBL_MAX's 309 digits, a point and up to 1100 decimals
    const auto written =
        std::to_chars(out, std::end(out), value, std::chars_format::fixed, precision);
    return std::string(out, written.ptr);
}

}  // namespace testsupport
