/*
 * Fans each report out to the attached listeners, in the order they were attached. The variadic
 * entry point only wraps its arguments and hands them on; the translation, formatting and delivery
 * then happen separately for each listener, so one report can reach two listeners in different
 * texts. The list holds bare pointers and has no lock, so attaching, detaching and reporting on
 * several threads need ordering from outside.
 */
#include "foundation/DiagnosticChannel.h"

#include <algorithm>
#include <string>

#include "foundation/WideFormat.h"

namespace BM {
namespace {

CDefaultDiagnosticOutput g_nullListener;

}  // namespace

CDefaultDiagnosticOutput& CDefaultDiagnosticOutput::Instance() {
    return g_nullListener;
}

CDiagnostic::CDiagnostic() : translator_(&CDefaultTranslator::Instance()) {}

CDiagnostic::CDiagnostic(ITranslator& translator) : translator_(&translator) {}

CDiagnostic::~CDiagnostic() = default;

bool CDiagnostic::IsEnabled() const {
    for (size_t i = 0; i < listeners_.size(); ++i) {
        if (listeners_[i]->IsErrorEnabled()) return true;
    }
    return false;
}

void CDiagnostic::Report(const char* file, const char* function, unsigned line, uint32_t id,
                         ...) const {
    va_list arguments;
    va_start(arguments, id);
    try {
        // Translating, formatting or a listener may throw, and va_end must match va_start on that
        // way out too.
        ReportArgs(file, function, line, id, arguments);
    } catch (...) {
        va_end(arguments);
        throw;
    }
    va_end(arguments);
}

void CDiagnostic::ReportArgs(const char* file, const char* function, unsigned line, uint32_t id,
                             va_list arguments) const {
    // By index: a listener may attach or detach another one while it is called.
    for (size_t i = 0; i < listeners_.size(); ++i) {
        IDiagnostic* listener = listeners_[i];
        if (!listener->IsErrorEnabled()) continue;
        const ITranslator* translator = listener->GetTranslator();
        if (translator == nullptr) translator = translator_;
        const std::wstring format = translator->Translate(id);
        // An id without text is skipped for this listener only; a later one may have a translator
        // that knows it.
        if (format.empty()) continue;
        // The fixed buffer of the report bounds what a huge argument (the input of a failed
        // conversion) can cost.
        const std::wstring text =
            Diag::FormatWideLimited(format.c_str(), arguments, kTextCapacity - 1);
        // The text lives only until the end of this pass, so a listener that keeps it must copy
        // it.
        listener->OutputError(file, function, line, id, text.c_str());
    }
}

void CDiagnostic::AttachListener(IDiagnostic& listener) {
    listeners_.push_back(&listener);
}

void CDiagnostic::DetachListener(IDiagnostic& listener) {
    std::erase(listeners_, &listener);
}

CDiagnostic& TableAChannel() {
    static CDiagnostic channel(CBmMdgTranslator::Instance());
    return channel;
}

CDiagnostic& TableBChannel() {
    static CDiagnostic channel(NativeBasics::CBmMdgTranslator::Instance());
    return channel;
}

CDiagnostic& DefaultChannel() {
    static CDiagnostic channel;
    return channel;
}

}  // namespace BM
