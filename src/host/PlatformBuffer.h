// PlatformBuffer: holds one buffer or text the platform library handed out and releases it with
// FreeBuffer when it goes out of scope, so that no path (a host callback that throws included)
// can skip or repeat the release.
#pragma once

#include <stratum/Stratum.h>

class PlatformBuffer {
public:
    explicit PlatformBuffer(const void* buffer) : buffer_(buffer) {}
    PlatformBuffer(const PlatformBuffer&) = delete;
    PlatformBuffer& operator=(const PlatformBuffer&) = delete;
    ~PlatformBuffer() {
        if (buffer_ != nullptr) FreeBuffer(buffer_);
    }

private:
    const void* const buffer_;  // may be null: nothing to release
};
