// The one export macro: marks what leaves libPortway_10_0.so (the entry point and the host value
// types). Everything else in the module is built with hidden visibility.
#pragma once

#if defined(_WIN32)
#if defined(PORTWAY_BUILDING_MODULE)
#define PORTWAY_API __declspec(dllexport)
#else
#define PORTWAY_API __declspec(dllimport)
#endif
#else
#define PORTWAY_API __attribute__((visibility("default")))
#endif
