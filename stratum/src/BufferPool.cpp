/*
 * Hands out heap copies of bytes and text, and tracks each by its address until it is released.
 * HandOut and HandOutText get their storage from Allocate, which numbers the buffer and enters it
 * in entries_. Release looks the pointer up there and either frees it at once or retires it into a
 * queue that pushes out the oldest. An address in retired_ therefore has its entry in entries_
 * too, and both must change together. Nothing here locks, so callers have to serialise access.
 */
#include "BufferPool.h"

#include <algorithm>
#include <cstring>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STRATUM_POISON 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define STRATUM_POISON 1
#endif
#if defined(STRATUM_POISON)
#include <sanitizer/asan_interface.h>
#endif

namespace stratum {

namespace {

// What a released buffer holds without AddressSanitizer: no valid count, UTF-8 or JSON.
constexpr unsigned char kReleasedPattern = 0xDB;

}  // namespace

// The fill has to come before the poisoning, because a write to poisoned memory would itself be
// reported.
void CBufferPool::Retire(Entry& entry) {
    std::memset(entry.storage.get(), kReleasedPattern, entry.bytes);
#if defined(STRATUM_POISON)
    ASAN_POISON_MEMORY_REGION(entry.storage.get(), entry.bytes);
#endif
}

void CBufferPool::Revive([[maybe_unused]] Entry& entry) {
#if defined(STRATUM_POISON)
    // Buffers still out were never poisoned, so they are passed over.
    if (entry.released) ASAN_UNPOISON_MEMORY_REGION(entry.storage.get(), entry.bytes);
#endif
}

void* CBufferPool::Allocate(size_t bytes) {
    Entry entry;
    entry.id = nextId_++;
    // The extra word gives even a zero-byte request storage of its own and leaves at least one
    // byte behind the data: 5 bytes take 1 word, 16 bytes take 3.
    const size_t words = bytes / sizeof(uint64_t) + 1;
    entry.bytes = words * sizeof(uint64_t);
    entry.storage = std::make_unique_for_overwrite<uint64_t[]>(words);
    // What the caller copies in is not filled first; the last word's bytes behind it stay zero.
    entry.storage[words - 1] = 0;
    // Read before the move, which empties entry.storage; the heap block itself does not move, so
    // the address stays valid as the key.
    void* address = entry.storage.get();
    entries_[address] = std::move(entry);
    ++stats_.handedOut;
    ++stats_.live;
    return address;
}

uint8_t* CBufferPool::HandOut(const uint8_t* bytes, size_t count) {
    auto* address = static_cast<uint8_t*>(Allocate(count));
    if (count != 0) {
        std::memcpy(address, bytes, count);
    }
    return address;
}

const wchar_t* CBufferPool::HandOutText(const std::wstring& text) {
    auto* address = static_cast<wchar_t*>(Allocate((text.size() + 1) * sizeof(wchar_t)));
    std::copy(text.begin(), text.end(), address);
    address[text.size()] = L'\0';
    return address;
}

std::string CBufferPool::Release(const void* buffer, bool named) {
    if (buffer == nullptr) {
        ++stats_.nullReleases;
        return "<null>";
    }
    const auto found = entries_.find(buffer);
    if (found == entries_.end()) {
        ++stats_.unknownReleases;
        return "<unknown>";
    }
    Entry& entry = found->second;
    // Built before the entry can be erased, since the reference dies with it.
    std::string name = named ? "buffer#" + std::to_string(entry.id) : std::string();
    if (entry.released) {
        ++stats_.doubleReleases;
        return name;
    }
    ++stats_.released;
    --stats_.live;
    if (freeOnRelease_) {
        entries_.erase(found);
        return name;
    }
    entry.released = true;
    Retire(entry);
    retired_.push_back(buffer);
    if (retired_.size() > kRetiredKept) {
        // Found without a check: an entry that is already released returns further up, so the
        // immediate-free path cannot erase one that is still queued. The 4097th retired buffer
        // pushes out the first, and a later release of that one counts as unknown.
        const auto oldest = entries_.find(retired_.front());
        Revive(oldest->second);
        entries_.erase(oldest);
        retired_.pop_front();
    }
    return name;
}

void CBufferPool::Clear() {
    for (auto& [address, entry] : entries_) Revive(entry);
    entries_.clear();
    retired_.clear();
    nextId_ = 1;
    freeOnRelease_ = false;
    stats_ = {};
}

}  // namespace stratum
