// The bounded form of the module's wide formatter, for callers that must cap a report's length
// (FormatWide itself is declared with the diagnostic facility).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

namespace BM::Diag {

// Formats as FormatWide does but stops after maxLength code units; a surrogate pair that would
// be cut is dropped whole. arguments is read through a copy.
std::wstring FormatWideLimited(const wchar_t* format, va_list arguments, size_t maxLength);

}  // namespace BM::Diag
