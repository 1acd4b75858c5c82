#include "foundation/Diagnostics.h"

#include <vector>

namespace BM::Diag {
namespace {

// Plain process-wide state: the host sets and clears the output from its own thread, and the
// module takes no lock (reports run on the caller's thread).
IDiagXOutput* g_installed = nullptr;

std::vector<MessageSource>& SourceList() {
    static std::vector<MessageSource> sources;
    return sources;
}

std::vector<MessageSource>& TextList() {
    static std::vector<MessageSource> sources;
    return sources;
}

bool Covers(const MessageSource& source, uint32_t id) {
    return source.firstId <= id && id <= source.lastId;
}

// Null when the source has no text for the id: a null table or entry delivers nothing rather
// than dereferencing it.
const wchar_t* TextOf(const MessageSource& source, uint32_t id) {
    if (source.texts == nullptr) return nullptr;
    return source.texts[id - source.firstId];
}

// The outputs are asked through these small callables, so that both predicates and both kinds
// of report share one walk.
struct MessageSlots {
    static bool Enabled(IDiagXOutput& output, uint32_t level) {
        return output.IsMessageEnabled(level);
    }
};

struct TextSlots {
    static bool Enabled(IDiagXOutput& output, uint32_t level) {
        return output.IsTextEnabled(level);
    }
};

template <typename Slots>
bool AnyEnabled(uint32_t level) {
    if (g_installed != nullptr && Slots::Enabled(*g_installed, level)) return true;
    // By index and by copy: an output may register a source while it is asked.
    std::vector<MessageSource>& sources = SourceList();
    for (size_t i = 0; i < sources.size(); ++i) {
        IDiagXOutput* output = sources[i].output;
        if (output != nullptr && Slots::Enabled(*output, level)) return true;
    }
    return false;
}

// Delivers the text of id to every source output that wants the level and holds the id, then to
// the installed output with the text of the first text source holding the id. produce turns the
// stored text into the delivered one (a copy, or the formatted text).
template <typename Produce>
void Deliver(const DiagLocation& location, uint32_t level, uint32_t id, Produce produce) {
    if (id == 0) return;
    std::vector<MessageSource>& sources = SourceList();
    for (size_t i = 0; i < sources.size(); ++i) {
        const MessageSource source = sources[i];
        if (source.output == nullptr || !source.output->IsMessageEnabled(level)) continue;
        if (!Covers(source, id)) continue;
        const wchar_t* text = TextOf(source, id);
        if (text == nullptr) continue;
        source.output->OutputMessage(location, level, id, produce(text));
    }

    IDiagXOutput* installed = g_installed;
    if (installed == nullptr || !installed->IsMessageEnabled(level)) return;
    const std::vector<MessageSource>& texts = TextList();
    for (size_t i = 0; i < texts.size(); ++i) {
        if (!Covers(texts[i], id)) continue;
        const wchar_t* text = TextOf(texts[i], id);
        if (text != nullptr) installed->OutputMessage(location, level, id, produce(text));
        return;
    }
}

void RemoveFrom(std::vector<MessageSource>& sources, const MessageSource& source) {
    std::erase_if(sources, [&](const MessageSource& s) { return s.texts == source.texts; });
}

}  // namespace

void InstallDiagnosticOutput(IDiagXOutput& output) {
    if (g_installed == nullptr) g_installed = &output;
}

void RemoveDiagnosticOutput(IDiagXOutput& output) {
    if (g_installed == &output) g_installed = nullptr;
}

IDiagXOutput* GetInstalledOutputForTest() {
    return g_installed;
}

void AddMessageSource(const MessageSource& source) {
    SourceList().push_back(source);
}

void AddTextSource(const MessageSource& source) {
    TextList().push_back(source);
}

void RemoveMessageSource(const MessageSource& source) {
    RemoveFrom(SourceList(), source);
    RemoveFrom(TextList(), source);
}

void ClearMessageSourcesForTest() {
    SourceList().clear();
    TextList().clear();
}

bool IsMessageEnabled(uint32_t level) {
    return AnyEnabled<MessageSlots>(level);
}

bool IsTextEnabled(uint32_t level) {
    return AnyEnabled<TextSlots>(level);
}

void ReportMessage(const DiagLocation& location, uint32_t level, uint32_t id) {
    // Without arguments the text is delivered as it stands, directives and all.
    Deliver(location, level, id, [](const wchar_t* text) { return std::wstring(text); });
}

void ReportMessageArgs(const DiagLocation& location, uint32_t level, uint32_t id, ...) {
    if (id == 0) return;
    va_list arguments;
    va_start(arguments, id);
    // FormatWide reads a copy, so every delivery reads the arguments from the start.
    try {
        Deliver(location, level, id,
                [&arguments](const wchar_t* text) { return FormatWide(text, arguments); });
    } catch (...) {
        va_end(arguments);
        throw;
    }
    va_end(arguments);
}

void ReportText(const DiagLocation& location, uint32_t level, const wchar_t* text) {
    if (text == nullptr || *text == L'\0') return;
    IDiagXOutput* installed = g_installed;
    if (installed == nullptr || !installed->IsTextEnabled(level)) return;
    installed->OutputText(location, level, 0, std::wstring(text));
}

}  // namespace BM::Diag
