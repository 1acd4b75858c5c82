#include "foundation/OsRandom.h"

#include <cstdint>

#if defined(_WIN32)
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on
#else
#include <sys/random.h>

#include <cerrno>
#endif

namespace BM {

bool FillFromOperatingSystem(void* bytes, size_t size) {
    auto* at = static_cast<uint8_t*>(bytes);
#if defined(_WIN32)
    while (size > 0) {
        const ULONG part = size > 0x10000000 ? 0x10000000 : static_cast<ULONG>(size);
        if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, at, part, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
            return false;
        at += part;
        size -= part;
    }
    return true;
#else
    while (size > 0) {
        const ssize_t n = getrandom(at, size, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        at += n;
        size -= static_cast<size_t>(n);
    }
    return true;
#endif
}

}  // namespace BM
