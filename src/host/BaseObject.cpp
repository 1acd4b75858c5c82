/*
 * Implements the object through which a host checks the interface version, starts and stops the
 * module, and reaches its globals and converter factory. Create installs the host's diagnostic
 * output before it initializes the platform library. Destroy goes the opposite way, terminating
 * the platform first and giving up the output last.
 */
#include "host/BaseObject.h"

#include <cstring>

#include <stratum/Stratum.h>

#include "converters/ConverterFactory.h"
#include "foundation/Diagnostics.h"
#include "host/Globals.h"

namespace {

constexpr const char* kSourceFile = "CVAbstractionLayer/Portway/private/BaseObject";

CBaseObject baseObject;

}  // namespace

CBaseObject& BaseObjectInstance() {
    return baseObject;
}

// Compatible means an exact match of the whole version text. Null is refused first, because strcmp
// must not be given it.
bool CBaseObject::IsCompatible(const char* interfaceVersion) {
    return interfaceVersion != nullptr &&
           std::strcmp(interfaceVersion, PORTWAY_INTERFACE_VERSION) == 0;
}

const wchar_t* CBaseObject::GetVersionString() {
    // The leading :: selects the free function; without it this method would call itself without
    // end.
    return ::GetVersionString();
}

bool CBaseObject::Create(BM::Diag::IDiagXOutput& output, uint32_t first, uintptr_t second) {
    BM::Diag::InstallDiagnosticOutput(output);
    // Reported before the platform sees the output, so the host's output has it first.
    if (BM::Diag::IsTextEnabled(BM::Diag::kErrorLevel)) {
        const DiagLocation location{kSourceFile, "CBaseObject::Create", __LINE__};
        BM::Diag::ReportText(location, BM::Diag::kErrorLevel,
                             L"Initializing PWDLL of the CV Abstraction Layer");
    }
    CSM::PrepareDiagnostics(output);
    ::Initialize(first, second);  // the module does not depend on the platform's answer
    return true;
}

void CBaseObject::Destroy(BM::Diag::IDiagXOutput& output) {
    ::Terminate();
    if (BM::Diag::IsTextEnabled(BM::Diag::kErrorLevel)) {
        const DiagLocation location{kSourceFile, "CBaseObject::Destroy", __LINE__};
        BM::Diag::ReportText(location, BM::Diag::kErrorLevel,
                             L"Terminated PWDLL of the CV Abstraction Layer");
    }
    // Removed last, so the output is still installed while the termination is reported.
    BM::Diag::RemoveDiagnosticOutput(output);
}

IGlobals& CBaseObject::GetGlobals() {
    return GlobalsInstance();
}

IConverterFactory& CBaseObject::GetConverterFactory() {
    return ConverterFactoryInstance();
}
