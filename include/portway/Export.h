// The one export macro: marks what leaves the module (the entry point, the message-source
// functions and the host value types). Everything else in the module stays inside: hidden
// visibility on Linux, no dllexport on Windows.
#pragma once

#if defined(_WIN32)
#if defined(PORTWAY_BUILDING_MODULE)
#define PORTWAY_API __declspec(dllexport)
#elif defined(PORTWAY_STATIC)
// The project's own tests and benchmarks link the module's code directly, not the DLL.
#define PORTWAY_API
#else
#define PORTWAY_API __declspec(dllimport)
#endif
#else
#define PORTWAY_API __attribute__((visibility("default")))
#endif
