// The host's diagnostic output: prints every report the module delivers (level, function,
// source, line and text) on one line of the given stream.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <portway/Diagnostics.h>

namespace host {

class ConsoleOutput final : public BM::Diag::IDiagXOutput {
public:
    explicit ConsoleOutput(std::ostream& out) : out_(out) {}
    ~ConsoleOutput() = default;

    bool IsMessageEnabled(uint32_t level) override;
    void OutputMessage(const DiagLocation& location, uint32_t level, uint32_t id,
                       const std::wstring& text) override;
    bool IsTraceEnabled(uint32_t level) override;
    void OutputTrace(const DiagLocation& location, uint32_t level, uint32_t id,
                     const std::wstring& text) override;
    bool IsTextEnabled(uint32_t level) override;
    void OutputText(const DiagLocation& location, uint32_t level, uint32_t id,
                    const std::wstring& text) override;

    // Quiet: the module's start and stop texts are not printed.
    void SetQuiet(bool quiet) { quiet_ = quiet; }

    unsigned GetMessageCount() const { return messages_; }  // reports by id seen so far
    // The texts of the first reports by id, for a summary of why something failed.
    const std::vector<std::string>& GetMessageTexts() const { return messageTexts_; }
    // Whether a report by id seen so far contains the fragment.
    bool HasReported(const std::string& fragment) const;
    // The platform library's own complaint when its Initialize refused the start arguments
    // (the stand-in reports a scenario folder it could not load this way); empty otherwise.
    const std::string& GetInitializeRefusal() const { return initializeRefusal_; }

private:
    void Print(const char* kind, const DiagLocation& location, uint32_t level, uint32_t id,
               const std::wstring& text);

    std::ostream& out_;
    unsigned messages_ = 0;
    bool quiet_ = false;
    std::vector<std::string> messageTexts_;  // the texts of the first of those reports
    std::string initializeRefusal_;
};

}  // namespace host
