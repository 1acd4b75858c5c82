// Reporting helper shared by the JSON reader: asks the level predicate before it builds the
// location and arguments, as every call site of the module must.
#pragma once

#include <cstdint>

#include "foundation/Diagnostics.h"

namespace JsonReport {

// Arguments go to the C variadic report unchanged: pass %c bytes as int, %ls as const wchar_t*,
// %u as uint32_t. A code reported without arguments is delivered as its text stands: a host's
// text for it may hold a '%' that no argument answers.
template <typename... Args>
[[gnu::cold]] inline void Report(const char* file, const char* function, unsigned int line, uint32_t code,
                   Args... args) {
    if (!BM::Diag::IsMessageEnabled(BM::Diag::kErrorLevel)) return;
    if constexpr (sizeof...(Args) == 0) {
        BM::Diag::ReportMessage(DiagLocation{file, function, line}, BM::Diag::kErrorLevel, code);
    } else {
        BM::Diag::ReportMessageArgs(DiagLocation{file, function, line}, BM::Diag::kErrorLevel,
                                    code, args...);
    }
}

// A %c argument: the byte as an unsigned character value, so bytes from 0x80 stay positive.
inline int Byte(char byte) {
    return static_cast<unsigned char>(byte);
}

}  // namespace JsonReport
