// The 26 operations of the platform library Stratum_10_0, as the module imports them by name.
// Every buffer or text it returns (except the version text) is released with FreeBuffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include <portway/Diagnostics.h>

#if defined(_WIN32)
#if defined(STRATUM_BUILDING_LIBRARY)
// Chosen only while the library itself is built; code that uses the library gets the import form
// below.
#define STRATUM_API __declspec(dllexport)
#else
#define STRATUM_API __declspec(dllimport)
#endif
#else
// Keeps the functions exported even when the library is compiled with hidden symbols as the
// default.
#define STRATUM_API __attribute__((visibility("default")))
#endif

extern "C" {
// When first is kStratumScenarioDirectory, second carries a const char* folder path, which is why
// it is as wide as a pointer.
STRATUM_API bool Initialize(uint32_t first, uintptr_t second);
STRATUM_API void Terminate();
STRATUM_API const wchar_t* GetVersionString();
STRATUM_API const wchar_t* GetDataHub(uint32_t index, bool flag);
STRATUM_API const wchar_t* User2Store(const wchar_t* text);
STRATUM_API const wchar_t* Store2User(const wchar_t* text);
STRATUM_API void* RequestHandler(uintptr_t value);
STRATUM_API void ReleaseHandler(void* handler);
STRATUM_API bool CreateIDSSession(void* handler, const wchar_t* a, const wchar_t* b,
                                  const wchar_t* c);
STRATUM_API bool DestroyIDSSession(void* handler);
STRATUM_API bool CreateDSSession(void* handler, const wchar_t* text, bool flag);
STRATUM_API bool DestroyDSSession(void* handler);
STRATUM_API bool CreateDHSession(void* handler, const wchar_t* a, const wchar_t* b,
                                 const wchar_t* c, const wchar_t* d, const wchar_t* e);
STRATUM_API bool DestroyDHSession(void* handler);
STRATUM_API bool IsDHSessionConnected(void* handler);
STRATUM_API void* CreateBrowser(void* handler, const wchar_t* kindName);
STRATUM_API void DestroyBrowser(void* browser);
// Check the count and the pointer separately: a count can come with a null buffer, and an empty
// answer can come with a non-null one.
STRATUM_API size_t GetProviders(void* browser, uint8_t** buffer);
STRATUM_API void* CreateSubscription(void* handler, const char* topic, uint32_t value);
STRATUM_API void DestroySubscription(void* subscription);
// The returned count belongs to payload; accompanying has no size of its own. Both pointers may
// name the same buffer, which must then be released once only. Zero with no buffers means that
// nothing is queued.
STRATUM_API size_t GetPayloadFromSubscription(void* subscription, uint8_t** accompanying,
                                              uint8_t** payload);
STRATUM_API size_t GetUserData(void* handler, const uint8_t* request, size_t count,
                               uint8_t** buffer);
STRATUM_API bool ValidateUserPassword(void* handler, const uint8_t* request, size_t count);
STRATUM_API bool ChangeUserPassword(void* handler, const uint8_t* request, size_t count);
STRATUM_API void FreeBuffer(const void* buffer);
}

namespace CSM {
// Stands outside the extern "C" block, so its exported name is a mangled C++ name, unlike those
// above.
STRATUM_API void PrepareDiagnostics(BM::Diag::IDiagXOutput& output);
}
