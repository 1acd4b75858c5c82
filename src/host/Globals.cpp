/*
 * Wraps the platform library's global calls so that the host receives its own strings and handler
 * objects. Texts are copied and then released through PlatformBuffer, while a platform handler
 * passes into a CHandler that releases it later.
 */
#include "host/Globals.h"

#include <stratum/Stratum.h>

#include "host/Handler.h"
#include "host/PlatformBuffer.h"

namespace {

CGlobals globals;

// Copies a platform text and releases it, also when the copy cannot be made.
std::wstring TakeText(const wchar_t* text) {
    if (text == nullptr) return {};
    const PlatformBuffer release(text);
    // The returned string is complete before the guard's destructor releases the platform text.
    return std::wstring(text);
}

}  // namespace

CGlobals& GlobalsInstance() {
    return globals;
}

std::vector<std::wstring> CGlobals::GetDataHubs(bool flag) {
    std::vector<std::wstring> hubs;
    for (uint32_t index = 0;; ++index) {
        const wchar_t* hub = ::GetDataHub(index, flag);
        // The first null ends the list, so a null at index 0 gives an empty vector.
        if (hub == nullptr) break;
        const PlatformBuffer release(hub);
        hubs.emplace_back(hub);
    }
    return hubs;
}

std::wstring CGlobals::User2Store(const std::wstring& text) {
    return TakeText(::User2Store(text.c_str()));
}

std::wstring CGlobals::Store2User(const std::wstring& text) {
    return TakeText(::Store2User(text.c_str()));
}

std::unique_ptr<IHandler> CGlobals::CreateHandler(uintptr_t value) {
    void* handler = ::RequestHandler(value);
    if (handler == nullptr) return {};
    try {
        // If this throws, no CHandler exists whose destructor could release the handle.
        return std::make_unique<CHandler>(handler);
    } catch (...) {
        ::ReleaseHandler(handler);  // nobody else will ever know this handle
        throw;
    }
}
