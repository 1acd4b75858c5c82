// CBaseObject: the module's one base object, handed to the host by GetBaseObject.
#pragma once

#include <cstdint>

#include <portway/BaseObject.h>

class CBaseObject final : public IBaseObject {
public:
    bool IsCompatible(const char* interfaceVersion) override;
    const wchar_t* GetVersionString() override;
    bool Create(BM::Diag::IDiagXOutput& output, uint32_t first, uintptr_t second) override;
    void Destroy(BM::Diag::IDiagXOutput& output) override;
    IGlobals& GetGlobals() override;
    IConverterFactory& GetConverterFactory() override;
};

// The static instance, built at load and never deleted.
CBaseObject& BaseObjectInstance();
