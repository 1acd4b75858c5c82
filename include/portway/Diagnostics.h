// The diagnostic output a host hands to the module, and the location record of every report.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>

// Source file, function, line of the place that reports.
using DiagLocation = std::tuple<const char*, const char*, unsigned int>;

namespace BM::Diag {

// Implemented by the host. The module asks a predicate before it builds a report and delivers
// through the matching output slot. Slots 2 and 3 are never called by the module.
class IDiagXOutput {
public:
    virtual bool IsMessageEnabled(uint32_t level) = 0;                                  // slot 0
    virtual void OutputMessage(const DiagLocation& location, uint32_t level, uint32_t id,
                               const std::wstring& text) = 0;                           // slot 1
    virtual bool IsTraceEnabled(uint32_t level) = 0;                                    // slot 2
    virtual void OutputTrace(const DiagLocation& location, uint32_t level, uint32_t id,
                             const std::wstring& text) = 0;                             // slot 3
    virtual bool IsTextEnabled(uint32_t level) = 0;                                     // slot 4
    virtual void OutputText(const DiagLocation& location, uint32_t level, uint32_t id,
                            const std::wstring& text) = 0;                              // slot 5

protected:
    ~IDiagXOutput() = default;  // never deleted through this interface
};

}  // namespace BM::Diag
