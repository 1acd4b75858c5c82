// Random bytes from the operating system's generator: the one place that knows which call
// gives them on each platform.
#pragma once

#include <cstddef>

namespace BM {

// Fills size bytes; false (the bytes then unspecified) when the system could not give them.
bool FillFromOperatingSystem(void* bytes, size_t size);

}  // namespace BM
