// COutputSink: where a writer's bytes go, its embedded buffer's vector or a caller's buffer. A
// writer encodes each value once into the room Open gives: straight into the vector, or into
// a small staging area that Close hands to the caller's buffer in one call. Nothing stays
// staged between values, so a caller's buffer holds every value as soon as it is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <portway/StreamBuffer.h>

#include "serializer/StreamBuffers.h"

// The sink embeds the writer's own buffer, so that telling the two kinds apart costs no load.
class COutputSink {
public:
    COutputSink() : buffer_(&embedded_) {}
    COutputSink(const COutputSink&) = delete;
    COutputSink& operator=(const COutputSink&) = delete;

    void SetBuffer(CV::IOutputStreamBuffer* buffer) {
        buffer_ = buffer != nullptr ? buffer : &embedded_;
    }
    CV::IOutputStreamBuffer* Buffer() const { return buffer_; }

    // The most one Open on the embedded buffer may ask for.
    static constexpr size_t kDirectRoom = size_t{16} * 1024;

    // The most one Open may ask for. Longer values are encoded in pieces of this size, which
    // also keeps the vector from holding much more than the value's worst case beyond it.
    size_t LargestRoom() const { return Direct() ? kDirectRoom : kStagingBytes; }

    // Room for at most room bytes (room <= LargestRoom()); Close says where the written bytes
    // end. No other call of the sink may come between the two.
    char* Open(size_t room) {
        if (!Direct()) return staging_;
        std::vector<uint8_t>& target = embedded_.Target();
        const size_t at = target.size();
        target.resize(at + room);
        return reinterpret_cast<char*>(target.data() + at);
    }
    void Close(const char* end) {
        if (Direct()) {
            std::vector<uint8_t>& target = embedded_.Target();
            target.resize(static_cast<size_t>(reinterpret_cast<const uint8_t*>(end) -
                                              target.data()));
        } else if (end != staging_) {
            buffer_->WriteBytes(staging_, static_cast<size_t>(end - staging_));
        }
    }

    // Bytes that need no encoding, of any length.
    void Put(const void* bytes, size_t count) {
        if (count == 0) return;
        if (Direct()) {
            const auto* from = static_cast<const uint8_t*>(bytes);
            std::vector<uint8_t>& target = embedded_.Target();
            target.insert(target.end(), from, from + count);
        } else {
            buffer_->WriteBytes(bytes, count);
        }
    }
    void Put(char byte) {
        if (Direct()) {
            embedded_.Target().push_back(static_cast<uint8_t>(byte));
        } else {
            buffer_->WriteByte(byte);
        }
    }

    // The embedded buffer's vector when it is the one in use, else null. A writer that knows a
    // value's exact size grows it once by that much, which spares Open's room and Close's trim;
    // the rules of Open hold for it too (no other call of the sink in between).
    std::vector<uint8_t>* DirectTarget() { return Direct() ? &embedded_.Target() : nullptr; }

    // Where the embedded buffer's vector ends now, so that a value that fails half way can be
    // taken back out of it; a caller's buffer has had the pieces already and keeps them.
    using Mark = size_t;
    Mark Here() { return Direct() ? embedded_.Target().size() : 0; }
    void Rewind(Mark mark) {
        if (Direct() && embedded_.Target().size() > mark) embedded_.Target().resize(mark);
    }

private:
    static constexpr size_t kStagingBytes = 512;

    // The embedded buffer in use: its vector is written without a virtual call.
    bool Direct() const { return buffer_ == &embedded_; }

    COutputStreamBuffer embedded_;
    CV::IOutputStreamBuffer* buffer_;  // never null: embedded_ or the caller's buffer
    char staging_[kStagingBytes];
};
