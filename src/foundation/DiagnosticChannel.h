// Translator-based diagnostic channels with listeners of their own, and the three process-wide
// channels (table A, table B, no text). The module reports only through the table A channel.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <vector>

#include "foundation/MessageCatalogue.h"

namespace BM {

// A listener on a channel. Only slots 1, 2 and 11 are called by the module; the four further
// predicate/delivery pairs exist for listeners that serve other severities.
class IDiagnostic {
public:
    virtual ~IDiagnostic() = default;   // slot 0
    virtual bool IsErrorEnabled() = 0;  // slot 1
    virtual void OutputError(const char* file, const char* function, unsigned line, unsigned id,
                             const wchar_t* text) = 0;  // slot 2
    virtual bool IsWarningEnabled() = 0;                // slot 3
    virtual void OutputWarning(const char* file, const char* function, unsigned line, unsigned id,
                               const wchar_t* text) = 0;  // slot 4
    virtual bool IsInfoEnabled() = 0;                     // slot 5
    virtual void OutputInfo(const char* file, const char* function, unsigned line, unsigned id,
                            const wchar_t* text) = 0;  // slot 6
    virtual bool IsTraceEnabled() = 0;                 // slot 7
    virtual void OutputTrace(const char* file, const char* function, unsigned line, unsigned id,
                             const wchar_t* text) = 0;  // slot 8
    virtual bool IsDebugEnabled() = 0;                  // slot 9
    virtual void OutputDebug(const char* file, const char* function, unsigned line, unsigned id,
                             const wchar_t* text) = 0;  // slot 10
    // The listener's own translator, which takes precedence over the channel's; or null.
    virtual ITranslator* GetTranslator() = 0;  // slot 11
};

// The null listener: wants nothing, delivers nothing. Nothing attaches it.
class CDefaultDiagnosticOutput final : public IDiagnostic {
public:
    bool IsErrorEnabled() override { return false; }
    void OutputError(const char*, const char*, unsigned, unsigned, const wchar_t*) override {}
    bool IsWarningEnabled() override { return false; }
    void OutputWarning(const char*, const char*, unsigned, unsigned, const wchar_t*) override {}
    bool IsInfoEnabled() override { return false; }
    void OutputInfo(const char*, const char*, unsigned, unsigned, const wchar_t*) override {}
    bool IsTraceEnabled() override { return false; }
    void OutputTrace(const char*, const char*, unsigned, unsigned, const wchar_t*) override {}
    bool IsDebugEnabled() override { return false; }
    void OutputDebug(const char*, const char*, unsigned, unsigned, const wchar_t*) override {}
    ITranslator* GetTranslator() override { return nullptr; }

    static CDefaultDiagnosticOutput& Instance();
};

// A channel: one translator fixed at construction and an ordered list of non-owning listeners.
class CDiagnostic {
public:
    // Formatted texts are cut to this many code units, terminator included.
    static constexpr size_t kTextCapacity = 2048;

    CDiagnostic();  // with the process-wide CDefaultTranslator
    explicit CDiagnostic(ITranslator& translator);
    CDiagnostic(const CDiagnostic&) = delete;
    CDiagnostic& operator=(const CDiagnostic&) = delete;
    virtual ~CDiagnostic();

    // True when some listener's predicate (slot 1) wants reports.
    bool IsEnabled() const;
    // Delivers the translated, formatted text of id to every listener that wants it.
    void Report(const char* file, const char* function, unsigned line, uint32_t id, ...) const;
    void ReportArgs(const char* file, const char* function, unsigned line, uint32_t id,
                    va_list arguments) const;

    // The listener must outlive its attachment. Attaching twice delivers twice; detaching
    // removes every attachment.
    void AttachListener(IDiagnostic& listener);
    void DetachListener(IDiagnostic& listener);

private:
    ITranslator* translator_;
    std::vector<IDiagnostic*> listeners_;
};

// The process-wide channels, built on first use and alive until unload.
CDiagnostic& TableAChannel();
CDiagnostic& TableBChannel();
CDiagnostic& DefaultChannel();

}  // namespace BM
