/*
 * Turns the module's reports into lines on the host's stream and remembers what is needed later to
 * explain a failure. Messages, traces and texts all end in Print, but messages are also counted
 * and their first texts kept, while a text from Initialize is stored as the refusal. A caller can
 * compare the count before and after a step to learn whether the module complained during it.
 */
#include "ConsoleOutput.h"

#include <string_view>

#include "Text.h"

namespace host {
namespace {

// A payload's refusal is one report; the rest only matters for counting.
constexpr size_t kMaxKeptMessages = 64;

}  // namespace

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
    // The count goes on past the cap: after 70 messages it is 70, with 64 texts kept.
    ++messages_;
    if (messageTexts_.size() < kMaxKeptMessages) messageTexts_.push_back(ToUtf8(text));
    Print("message", location, level, id, text);
}

bool ConsoleOutput::HasReported(const std::string& fragment) const {
    for (const std::string& text : messageTexts_) {
        if (text.find(fragment) != std::string::npos) return true;
    }
    return false;
}

void ConsoleOutput::OutputTrace(const DiagLocation& location, uint32_t level, uint32_t id,
                                const std::wstring& text) {
    Print("trace", location, level, id, text);
}

void ConsoleOutput::OutputText(const DiagLocation& location, uint32_t level, uint32_t id,
                               const std::wstring& text) {
    // The module ignores Initialize's answer, so the report is the only sign the host gets.
    const char* function = std::get<1>(location);
    // The null test comes first because a string_view cannot be built from a null pointer.
    if (function != nullptr && std::string_view(function) == "Initialize") {
        initializeRefusal_ = ToUtf8(text);
    }
    // Quiet drops the texts of these two functions only; messages, traces and other texts still
    // print.
    if (quiet_ && function != nullptr &&
        (std::string_view(function) == "CBaseObject::Create" ||
         std::string_view(function) == "CBaseObject::Destroy")) {
        return;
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
    // Flushed per report, so the line is out even if the process dies in the module's next step.
    out_.flush();
}

}  // namespace host
