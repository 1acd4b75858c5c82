// UTF-16 <-> UTF-8 conversion. Wide text holds UTF-16 code units on every platform.
#pragma once

#include <string>

#include <portway/Export.h>

namespace BM {

// Ill-formed input becomes U+FFFD; "(???)" only after an internal failure (memory exhaustion).
PORTWAY_API std::string UTF16StringToUTF8String(const std::wstring& text);
PORTWAY_API std::wstring UTF8StringToUTF16String(const std::string& text);

}  // namespace BM
