// DataSpan: a non-owning view of bytes.
#pragma once

#include <cstddef>
#include <cstdint>

struct DataSpan {
    const uint8_t* data = nullptr;
    size_t size = 0;
};
