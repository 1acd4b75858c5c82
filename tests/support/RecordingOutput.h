// A recording diagnostic output for tests: it keeps every delivery with its location, and
// switches decide what its predicates answer. ScopedDiagnostics installs one for a test.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/Diagnostics.h"
#include "foundation/SerializerMessages.h"

namespace test {

class RecordingOutput final : public BM::Diag::IDiagXOutput {
public:
    enum class Slot { kMessage, kTrace, kText };

    struct Call {
        Slot slot;
        uint32_t level;
        uint32_t id;
        std::string file;
        std::string function;
        unsigned line;
        std::wstring text;
    };

    // What the predicates answer.
    bool messageEnabled = true;
    bool traceEnabled = true;
    bool textEnabled = true;

    // How often each predicate was asked, and with which levels.
    std::vector<uint32_t> messageQueries;
    std::vector<uint32_t> textQueries;

    std::vector<Call> calls;

    bool IsMessageEnabled(uint32_t level) override {
        messageQueries.push_back(level);
        return messageEnabled;
    }
    void OutputMessage(const DiagLocation& location, uint32_t level, uint32_t id,
                       const std::wstring& text) override {
        Record(Slot::kMessage, location, level, id, text);
    }
    bool IsTraceEnabled(uint32_t) override { return traceEnabled; }
    void OutputTrace(const DiagLocation& location, uint32_t level, uint32_t id,
                     const std::wstring& text) override {
        Record(Slot::kTrace, location, level, id, text);
    }
    bool IsTextEnabled(uint32_t level) override {
        textQueries.push_back(level);
        return textEnabled;
    }
    void OutputText(const DiagLocation& location, uint32_t level, uint32_t id,
                    const std::wstring& text) override {
        Record(Slot::kText, location, level, id, text);
    }

    // The delivered texts in order, for comparing collected diagnostics as whole text.
    std::vector<std::wstring> Texts() const {
        std::vector<std::wstring> texts;
        for (const Call& call : calls) texts.push_back(call.text);
        return texts;
    }
    std::vector<uint32_t> Ids() const {
        std::vector<uint32_t> ids;
        for (const Call& call : calls) ids.push_back(call.id);
        return ids;
    }

    void Clear() {
        calls.clear();
        messageQueries.clear();
        textQueries.clear();
    }

private:
    void Record(Slot slot, const DiagLocation& location, uint32_t level, uint32_t id,
                const std::wstring& text) {
        const char* file = std::get<0>(location);
        const char* function = std::get<1>(location);
        calls.push_back(Call{slot, level, id, file ? file : "", function ? function : "",
                             std::get<2>(location), text});
    }
};

// For the duration of a test: starts from empty source lists, installs a fresh recording output
// as the module's output and, unless told otherwise, registers the serializer texts so that
// reports by code arrive as text. On exit it removes the output and clears both lists again.
class ScopedDiagnostics {
public:
    explicit ScopedDiagnostics(bool serializerTexts = true) {
        BM::Diag::ClearMessageSourcesForTest();
        BM::Diag::InstallDiagnosticOutput(output);
        if (serializerTexts) BM::Diag::AddTextSource(BM::Diag::SerializerMessageSource());
    }
    ~ScopedDiagnostics() {
        BM::Diag::RemoveDiagnosticOutput(output);
        BM::Diag::ClearMessageSourcesForTest();
    }
    ScopedDiagnostics(const ScopedDiagnostics&) = delete;
    ScopedDiagnostics& operator=(const ScopedDiagnostics&) = delete;

    RecordingOutput output;
};

inline std::ostream& operator<<(std::ostream& os, const RecordingOutput::Call& call) {
    os << "{slot " << static_cast<int>(call.slot) << ", level " << call.level << ", id " << call.id
       << ", " << call.file << ", " << call.function << ", text \"";
    for (wchar_t c : call.text) {
        if (c >= 0x20 && c < 0x7F) {
            os << static_cast<char>(c);
        } else {
            os << "\\u{" << std::hex << static_cast<uint32_t>(c) << std::dec << "}";
        }
    }
    return os << "\"}";
}

}  // namespace test
