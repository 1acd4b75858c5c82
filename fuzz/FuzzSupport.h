// What every fuzz target shares: a diagnostic output that enables and drops every report (so
// that the formatting of every message runs too), installed once with the serializer texts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/Diagnostics.h"
#include "foundation/SerializerMessages.h"

// For a target's own oracles: their branches are no coverage of the module, and tracing their
// byte-by-byte comparisons would cost more than the reader they check.
#if defined(__clang__)
#define FUZZ_UNTRACED __attribute__((no_sanitize("coverage")))
#else
#define FUZZ_UNTRACED
#endif

namespace fuzz {

class DiscardingOutput final : public BM::Diag::IDiagXOutput {
public:
    bool IsMessageEnabled(uint32_t) override { return true; }
    void OutputMessage(const DiagLocation&, uint32_t, uint32_t, const std::wstring&) override {}
    bool IsTraceEnabled(uint32_t) override { return false; }
    void OutputTrace(const DiagLocation&, uint32_t, uint32_t, const std::wstring&) override {}
    bool IsTextEnabled(uint32_t) override { return true; }
    void OutputText(const DiagLocation&, uint32_t, uint32_t, const std::wstring&) override {}
};

inline void InstallDiagnosticsOnce() {
    static DiscardingOutput output;
    static const bool installed = [] {
        BM::Diag::InstallDiagnosticOutput(output);
        BM::Diag::AddTextSource(BM::Diag::SerializerMessageSource());
        return true;
    }();
    (void)installed;
}

// A broken property is a finding: abort, so that libFuzzer keeps the input.
inline void Require(bool condition) {
    if (!condition) std::abort();
}

// The same, saying which property broke.
inline void Require(bool condition, const char* property) {
    if (condition) return;
    std::fprintf(stderr, "fuzz: broken property: %s\n", property);
    std::abort();
}

}  // namespace fuzz
