#include "ConsoleOutput.h"

#include <string_view>

#include "Text.h"

namespace host {

bool ConsoleOutput::IsMessageEnabled(uint32_t) {
    return true;
}
bool ConsoleOutput::IsTraceEnabled(uint32_t) {
    return true;
}
bool ConsoleOutput::IsTextEnabled(uint32_t) {
    return true;
}

void ConsoleOutput::OutputMessage(const DiagLocation& location, uint32_t level, uint32_t id,
                                  const std::wstring& text) {
    ++messages_;
    Print("message", location, level, id, text);
}

void ConsoleOutput::OutputTrace(const DiagLocation& location, uint32_t level, uint32_t id,
                                const std::wstring& text) {
    Print("trace", location, level, id, text);
}

void ConsoleOutput::OutputText(const DiagLocation& location, uint32_t level, uint32_t id,
                               const std::wstring& text) {
    // The module ignores Initialize's answer, so the report is the only sign the host gets.
    const char* function = std::get<1>(location);
    if (function != nullptr && std::string_view(function) == "Initialize") {
        initializeRefusal_ = ToUtf8(text);
    }
    Print("text", location, level, id, text);
}

void ConsoleOutput::Print(const char* kind, const DiagLocation& location, uint32_t level,
                          uint32_t id, const std::wstring& text) {
    const auto& [source, function, line] = location;
    out_ << "[diag " << kind << " level " << level;
    if (id != 0) out_ << " id " << id;
    out_ << "] " << (function != nullptr ? function : "?") << " ("
         << (source != nullptr ? source : "?") << ":" << line << "): " << ToUtf8(text) << "\n";
    out_.flush();
}

}  // namespace host
