// Loads the module (libPortway_10_0.so with dlopen, Portway_10_0.dll with LoadLibraryW) the way a
// real host does and resolves its entry points.
#pragma once

#include <string>

#include <portway/BaseObject.h>
#include <portway/DiagnosticSources.h>

namespace host {

class ModuleLoader {
public:
    ModuleLoader() = default;
    ModuleLoader(const ModuleLoader&) = delete;
    ModuleLoader& operator=(const ModuleLoader&) = delete;
    ~ModuleLoader();  // unloads the module

    // False with GetError() set when the library or GetBaseObject cannot be found. The message
    // source functions are optional: a module without them still loads.
    bool Load(const std::string& path);
    const std::string& GetError() const { return error_; }

    IBaseObject* GetBaseObjectPointer() const { return baseObject_; }
    BM::Diag::AddMessageSourceFunction addSource = nullptr;
    BM::Diag::RemoveMessageSourceFunction removeSource = nullptr;
    BM::Diag::SerializerMessageSourceFunction serializerSource = nullptr;

private:
    void* library_ = nullptr;
    IBaseObject* baseObject_ = nullptr;
    std::string error_;
};

// The module's file next to the running executable (the build's bin/ folder), else in the
// installed library folder relative to it (../lib).
std::string DefaultModulePath();

}  // namespace host
