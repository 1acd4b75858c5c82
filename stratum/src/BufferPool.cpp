#include "BufferPool.h"

#include <algorithm>
#include <cstring>

namespace stratum {

void* CBufferPool::Allocate(size_t bytes) {
    Entry entry;
    entry.id = nextId_++;
    entry.storage = std::make_unique<uint64_t[]>(bytes / sizeof(uint64_t) + 1);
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

std::string CBufferPool::Release(const void* buffer) {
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
    std::string name = "buffer#" + std::to_string(entry.id);
    if (entry.released) {
        ++stats_.doubleReleases;
        return name;
    }
    entry.released = true;
    ++stats_.released;
    --stats_.live;
    retired_.push_back(buffer);
    if (retired_.size() > kRetiredKept) {
        entries_.erase(retired_.front());
        retired_.pop_front();
    }
    return name;
}

void CBufferPool::Clear() {
    entries_.clear();
    retired_.clear();
    nextId_ = 1;
    stats_ = {};
}

}  // namespace stratum
