// LoadedPayload: puts a reader on platform bytes for the span of a host callback and detaches it
// again when the callback returns or throws, before the bytes are released. A read through the
// reader, or through a sub-converter kept from the callback, then fails instead of reaching
// freed memory.
#pragma once

#include <portway/DataSpan.h>

#include "converters/Converter.h"

class LoadedPayload {
public:
    LoadedPayload(CConverter& reader, const DataSpan& payload)
        : reader_(reader), loaded_(reader.LoadPayload(payload)) {}
    LoadedPayload(const LoadedPayload&) = delete;
    LoadedPayload& operator=(const LoadedPayload&) = delete;
    ~LoadedPayload() {
        if (loaded_) reader_.LoadPayload(DataSpan{});
    }

    // False for a reader without a stream of its own: the callback is then not called.
    bool IsLoaded() const { return loaded_; }

private:
    CConverter& reader_;
    const bool loaded_;
};
