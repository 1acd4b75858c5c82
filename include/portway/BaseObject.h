// IBaseObject: the module's front door, returned by GetBaseObject.
#pragma once

#include <cstdint>

#include <portway/ConverterFactory.h>
#include <portway/Diagnostics.h>
#include <portway/Export.h>
#include <portway/Globals.h>

// The interface version host and module agree on; IsCompatible compares it byte for byte.
#define PORTWAY_INTERFACE_VERSION "10000001"

class IBaseObject {
public:
    virtual ~IBaseObject() = default;  // slot 0; the static instance is never deleted
    virtual bool IsCompatible(const char* interfaceVersion) = 0;  // slot 1: null is incompatible
    virtual const wchar_t* GetVersionString() = 0;  // slot 2: the platform's text, not released
    // slot 3: installs output (unless one is installed), hands it to the platform and starts it
    // with the two arguments unchanged. Always true.
    virtual bool Create(BM::Diag::IDiagXOutput& output, uint32_t first, uintptr_t second) = 0;
    virtual void Destroy(BM::Diag::IDiagXOutput& output) = 0;  // slot 4: stops the platform
    virtual IGlobals& GetGlobals() = 0;                        // slot 5
    virtual IConverterFactory& GetConverterFactory() = 0;      // slot 6
};

// The only export: the same static base object on every call.
extern "C" PORTWAY_API IBaseObject* GetBaseObject();
using GetBaseObjectFunction = IBaseObject* (*)();
