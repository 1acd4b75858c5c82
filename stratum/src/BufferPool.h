// The buffers the stand-in hands out, and the accounting of their release. Released buffers
// stay allocated for a while, so that a second release of one is recognised as such instead of
// hitting a reused address; meanwhile they are unreadable (poisoned under AddressSanitizer) or
// overwritten with a pattern, so that a read after release is an error or a wrong value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>

#include <stratum/StratumControl.h>

namespace stratum {

class CBufferPool {
public:
    // A copy of the bytes; a zero-byte buffer is still a distinct non-null pointer.
    uint8_t* HandOut(const uint8_t* bytes, size_t count);
    // A NUL-terminated copy of the UTF-16 units.
    const wchar_t* HandOutText(const std::wstring& text);
    // Counts the release and returns the buffer's name for the log ("buffer#3", "<unknown>",
    // "<null>"; empty unless `named`). Never frees what it does not know.
    std::string Release(const void* buffer, bool named = true);
    BufferStats Stats() const { return stats_; }
    // Frees everything, also buffers still out, restarts the ids and keeps released buffers again.
    void Clear();
    // A released buffer is freed at once; one already kept stays kept.
    void SetFreeOnRelease(bool free) { freeOnRelease_ = free; }

private:
    struct Entry {
        size_t id = 0;
        bool released = false;
        size_t bytes = 0;                     // of storage
        std::unique_ptr<uint64_t[]> storage;  // uint64_t for an alignment that suits wchar_t
    };

    void* Allocate(size_t bytes);
    // Makes a released buffer unreadable, and readable again just before it is freed.
    static void Retire(Entry& entry);
    static void Revive(Entry& entry);

    // Enough to catch a double release in any test; bounds the memory of long runs.
    static constexpr size_t kRetiredKept = 4096;

    std::unordered_map<const void*, Entry> entries_;
    std::deque<const void*> retired_;
    size_t nextId_ = 1;
    bool freeOnRelease_ = false;
    BufferStats stats_;
};

}  // namespace stratum
