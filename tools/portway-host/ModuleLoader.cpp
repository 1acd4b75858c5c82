#include "ModuleLoader.h"

#if defined(_WIN32)
#include <windows.h>

#include <vector>
#else
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#endif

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

namespace {

#if defined(_WIN32)
constexpr const char* kModuleFile = "Portway_10_0.dll";

// Paths are UTF-8 in the tool; Windows wants them in UTF-16.
std::wstring Widen(const std::string& text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string Narrow(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

void* OpenLibrary(const std::string& path, std::string& reason) {
    HMODULE library = LoadLibraryW(Widen(path).c_str());
    if (library == nullptr) reason = "error " + std::to_string(GetLastError());
    return reinterpret_cast<void*>(library);
}

void* FindSymbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void CloseLibrary(void* library) {
    FreeLibrary(static_cast<HMODULE>(library));
}

std::string ProgramFolder() {
    std::vector<wchar_t> self(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
        if (length == 0) return ".";
        if (length < self.size()) {
            std::string folder = Narrow(std::wstring(self.data(), length));
            const size_t slash = folder.find_last_of("\\/");
            return slash == std::string::npos ? "." : folder.substr(0, slash);
        }
        self.resize(self.size() * 2);  // cut off: try again with more room
    }
}

bool FileExists(const std::string& path) {
    return GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}
#else
constexpr const char* kModuleFile = "libPortway_10_0.so";

void* OpenLibrary(const std::string& path, std::string& reason) {
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | PORTWAY_HOST_KEEP_LOADED);
    if (library == nullptr) {
        const char* text = dlerror();
        reason = text != nullptr ? text : "unknown reason";
    }
    return library;
}

void* FindSymbol(void* library, const char* name) {
    return dlsym(library, name);
}

void CloseLibrary(void* library) {
    dlclose(library);
}

std::string ProgramFolder() {
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return ".";
    std::string folder(self, static_cast<size_t>(length));
    const size_t slash = folder.rfind('/');
    return slash == std::string::npos ? "." : folder.substr(0, slash);
}

bool FileExists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}
#endif

}  // namespace

ModuleLoader::~ModuleLoader() {
    if (library_ != nullptr) CloseLibrary(library_);
}

bool ModuleLoader::Load(const std::string& path) {
    std::string reason;
    library_ = OpenLibrary(path, reason);
    if (library_ == nullptr) {
        error_ = "cannot load " + path + ": " + reason;
        return false;
    }
    auto entry = reinterpret_cast<GetBaseObjectFunction>(FindSymbol(library_, "GetBaseObject"));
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
        FindSymbol(library_, "PortwayAddMessageSource"));
    removeSource = reinterpret_cast<BM::Diag::RemoveMessageSourceFunction>(
        FindSymbol(library_, "PortwayRemoveMessageSource"));
    serializerSource = reinterpret_cast<BM::Diag::SerializerMessageSourceFunction>(
        FindSymbol(library_, "PortwaySerializerMessageSource"));
    return true;
}

std::string DefaultModulePath() {
    const std::string folder = ProgramFolder();
    // The build keeps programs and libraries in one folder, and so does an installation on
    // Windows (DLLs in bin/); on Linux an installation puts the module in the library folder
    // beside bin/. The first that holds the module wins; when none does, the path next to the
    // program is named in the error.
    const std::string besideProgram = folder + "/" + kModuleFile;
    for (const std::string& candidate :
         {besideProgram, folder + "/" PORTWAY_HOST_LIBDIR_FROM_BINDIR "/" + kModuleFile}) {
        if (FileExists(candidate)) return candidate;
    }
    return besideProgram;
}

}  // namespace host
