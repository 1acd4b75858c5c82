// The diagnostic facility: the installed host output, the two message-source lists, the level
// predicates and the reports by message id and by literal text.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

#include <portway/Diagnostics.h>

namespace BM::Diag {

// Every call site in the module reports at this level.
inline constexpr uint32_t kErrorLevel = 2;

// Texts for the ids first..last (inclusive), indexed by id - first. output: the source's own
// output (source list), or null (text list, consulted on behalf of the installed output).
struct MessageSource {
    uint32_t firstId = 0;
    uint32_t lastId = 0;
    const wchar_t* const* texts = nullptr;
    IDiagXOutput* output = nullptr;
};

void InstallDiagnosticOutput(IDiagXOutput& output);  // keeps an output installed earlier
void RemoveDiagnosticOutput(IDiagXOutput& output);   // only when it is the installed one
IDiagXOutput* GetInstalledOutputForTest();

// Source registration. The module itself registers none.
void AddMessageSource(const MessageSource& source);  // source list (source has its own output)
void AddTextSource(const MessageSource& source);     // text list
void RemoveMessageSource(const MessageSource& source);  // from either list, matched by texts
void ClearMessageSourcesForTest();

bool IsMessageEnabled(uint32_t level);
bool IsTextEnabled(uint32_t level);

// Reports sit on failure paths: marked cold, so that callers keep them out of their hot code.
[[gnu::cold]] void ReportMessage(const DiagLocation& location, uint32_t level, uint32_t id);
[[gnu::cold]] void ReportMessageArgs(const DiagLocation& location, uint32_t level, uint32_t id,
                                     ...);
[[gnu::cold]] void ReportText(const DiagLocation& location, uint32_t level, const wchar_t* text);

// The module's own formatter for its wide printf dialect: %ls %hs %c %u %d %I64d %I64u %lf and
// %x, with flags, width, precision and the h, hh, l, ll, I64 sizes.
std::wstring FormatWide(const wchar_t* format, va_list arguments);
std::wstring FormatWideArgs(const wchar_t* format, ...);

}  // namespace BM::Diag
