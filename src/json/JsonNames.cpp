/*
 * Hashes member names and keeps one copy of each distinct name, so that equal names in a store
 * share a pointer. Intern probes an open addressing table and, on a miss, places the name and its
 * text in the arena. Growing the table moves only pointers, so names handed out earlier stay
 * valid.
 */
#include "json/JsonNames.h"

#include <new>

namespace {

uint64_t Load64(const char* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

uint64_t Load32(const char* bytes) {
    uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

}  // namespace

uint32_t CJsonNameStore::Hash(const char* name, size_t size) {
    uint64_t hash = 0x9E3779B97F4A7C15ull ^ size;
    const char* p = name;
    size_t rest = size;
    for (; rest > 8; p += 8, rest -= 8) {
        hash = (hash ^ Load64(p)) * 0xBF58476D1CE4E5B9ull;
        hash ^= hash >> 31;
    }
    // The last one to eight bytes in whole loads (overlapping when the name is long enough),
    // never byte by byte through memory.
    uint64_t tail = 0;
    // For 11 bytes the loop takes the first 8 and this load takes bytes 3 to 10; for 8 bytes the
    // loop does not run.
    if (size >= 8) {
        tail = Load64(name + size - 8);
    } else if (rest >= 4) {
        tail = Load32(p) | Load32(p + rest - 4) << 32;
    } else if (rest > 0) {
        // A single byte fills all three places, and two bytes give first, second, second; the size
        // mixed into the seed sets such names apart.
        tail = uint64_t{static_cast<unsigned char>(p[0])} |
               uint64_t{static_cast<unsigned char>(p[rest / 2])} << 8 |
               uint64_t{static_cast<unsigned char>(p[rest - 1])} << 16;
    }
    hash = (hash ^ tail) * 0x94D049BB133111EBull;
    hash ^= hash >> 29;
    return static_cast<uint32_t>(hash ^ (hash >> 32));
}

const CJsonNameStore::Name* CJsonNameStore::Intern(const char* bytes, size_t size, bool plain) {
    const uint32_t hash = Hash(bytes, size);
    if (table_.empty()) table_.resize(64);
    size_t mask = table_.size() - 1;
    size_t at = hash & mask;
    for (;; at = (at + 1) & mask) {
        const Name* known = table_[at];
        if (known == nullptr) break;
        if (known->hash == hash && known->size == size && SameBytes(known->Bytes(), bytes, size))
            return known;
    }
    if (size > static_cast<size_t>(-1) - sizeof(Name) - 1 || after_.size() >= UINT32_MAX)
        throw std::bad_alloc();
    auto* name = new (arena_.Allocate(sizeof(Name) + size + 1))
        Name{size, hash, plain, static_cast<uint32_t>(after_.size())};
    // Adds the guesses for the id just given, which is their index. This may move the others, so
    // references from After end here.
    after_.emplace_back();
    char* copy = reinterpret_cast<char*>(name + 1);
    std::memcpy(copy, bytes, size);
    copy[size] = '\0';
    table_[at] = name;
    bytes_ += size;
    // The 33rd name makes 66 exceed 64 and doubles the table to 128, which keeps empty slots for
    // probes to stop at.
    if (++count_ * 2 > table_.size()) {
        std::vector<const Name*> larger(table_.size() * 2);
        mask = larger.size() - 1;
        for (const Name* known : table_) {
            if (known == nullptr) continue;
            size_t slot = known->hash & mask;
            while (larger[slot] != nullptr) slot = (slot + 1) & mask;
            larger[slot] = known;
        }
        table_.swap(larger);
    }
    return name;
}
