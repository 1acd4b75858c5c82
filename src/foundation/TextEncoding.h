// Module-internal UTF-8/UTF-16 entry points beside the host-facing conversions of
// <portway/Strings.h>: conversion from a pointer and size, the encoder for writers that place
// the bytes themselves, the hex dump of failure reports, and the conversion fault hook for tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace BM {

// UTF8StringToUTF16String of the size bytes at text, for callers that hold no std::string; the
// second form assigns the result to out, in out's own storage where it fits.
std::wstring UTF8ToUTF16(const char* text, size_t size);
void UTF8ToUTF16(const char* text, size_t size, std::wstring& out);

// The encoding of UTF16StringToUTF8String for writers that place the bytes themselves (the JSON
// writer escapes as it goes): count elements from text into out, which has room for
// kUtf8BytesPerElement bytes per element. Returns the bytes written. A test fault strikes here
// too: the elements then become U+FFFD, after the conversion's failure report.
inline constexpr size_t kUtf8BytesPerElement = sizeof(wchar_t) == 2 ? 3 : 4;
size_t EncodeUtf8Text(const wchar_t* text, size_t count, char* out);

// Two lower-case hexadecimal digits per byte ("%02.2x"), no separator: 2 * count characters.
std::wstring HexDump(const uint8_t* bytes, size_t count);

// Called inside both conversions where they size their result, and by EncodeUtf8Text; whatever
// it throws is handled as an internal failure of the conversion. Null (the default) disables it.
using ConversionFault = void (*)();
void SetConversionFaultForTest(ConversionFault fault);

}  // namespace BM
