#include "ModuleLoader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

// Set by the build from the install layout; ../lib is the usual one.
#ifndef PORTWAY_HOST_LIBDIR_FROM_BINDIR
#define PORTWAY_HOST_LIBDIR_FROM_BINDIR "../lib"
#endif

// Under LeakSanitizer an unloaded library takes the roots of its never-deleted statics (the
// platform library's state) with it, and they would be reported as leaks at exit.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PORTWAY_HOST_KEEP_LOADED RTLD_NODELETE
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define PORTWAY_HOST_KEEP_LOADED RTLD_NODELETE
#endif
#ifndef PORTWAY_HOST_KEEP_LOADED
#define PORTWAY_HOST_KEEP_LOADED 0
#endif

namespace host {

ModuleLoader::~ModuleLoader() {
    if (library_ != nullptr) dlclose(library_);
}

bool ModuleLoader::Load(const std::string& path) {
    library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | PORTWAY_HOST_KEEP_LOADED);
    if (library_ == nullptr) {
        const char* reason = dlerror();
        error_ = "cannot load " + path + ": " + (reason != nullptr ? reason : "unknown reason");
        return false;
    }
    auto entry = reinterpret_cast<GetBaseObjectFunction>(dlsym(library_, "GetBaseObject"));
    if (entry == nullptr) {
        error_ = path + " does not export GetBaseObject";
        return false;
    }
    baseObject_ = entry();
    if (baseObject_ == nullptr) {
        error_ = path + ": GetBaseObject returned no base object";
        return false;
    }
    addSource = reinterpret_cast<BM::Diag::AddMessageSourceFunction>(
        dlsym(library_, "PortwayAddMessageSource"));
    removeSource = reinterpret_cast<BM::Diag::RemoveMessageSourceFunction>(
        dlsym(library_, "PortwayRemoveMessageSource"));
    serializerSource = reinterpret_cast<BM::Diag::SerializerMessageSourceFunction>(
        dlsym(library_, "PortwaySerializerMessageSource"));
    return true;
}

std::string DefaultModulePath() {
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string folder = ".";
    if (length > 0) {
        folder.assign(self, static_cast<size_t>(length));
        const size_t slash = folder.rfind('/');
        folder = slash == std::string::npos ? "." : folder.substr(0, slash);
    }
    // The build keeps programs and libraries in one folder; an installation puts the module in
    // the library folder beside bin/. The first that holds the module wins; when none does, the
    // path next to the program is named in the error.
    std::string besideProgram = folder + "/libPortway_10_0.so";
    for (const std::string& candidate :
         {besideProgram, folder + "/" PORTWAY_HOST_LIBDIR_FROM_BINDIR "/libPortway_10_0.so"}) {
        if (access(candidate.c_str(), F_OK) == 0) return candidate;
    }
    return besideProgram;
}

}  // namespace host
