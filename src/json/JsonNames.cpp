#include "json/JsonNames.h"

#include <chrono>
#include <new>

#include "foundation/OsRandom.h"

#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif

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

// The full 128-bit product of a and b, as its low and high halves.
void Multiply(uint64_t a, uint64_t b, uint64_t& low, uint64_t& high) {
#if defined(__SIZEOF_INT128__)
    __extension__ using Wide = unsigned __int128;
    const Wide product = static_cast<Wide>(a) * b;
    low = static_cast<uint64_t>(product);
    high = static_cast<uint64_t>(product >> 64);
#elif defined(_MSC_VER)
    low = _umul128(a, b, &high);
#else
    const uint64_t aLow = a & 0xFFFFFFFFu;
    const uint64_t aHigh = a >> 32;
    const uint64_t bLow = b & 0xFFFFFFFFu;
    const uint64_t bHigh = b >> 32;
    const uint64_t ll = aLow * bLow;
    const uint64_t lh = aLow * bHigh;
    const uint64_t hl = aHigh * bLow;
    const uint64_t middle = (ll >> 32) + (lh & 0xFFFFFFFFu) + (hl & 0xFFFFFFFFu);
    low = (middle << 32) | (ll & 0xFFFFFFFFu);
    high = aHigh * bHigh + (lh >> 32) + (hl >> 32) + (middle >> 32);
#endif
}

// Every bit of both halves of the product depends on every bit of a and b.
uint64_t Mix(uint64_t a, uint64_t b) {
    uint64_t low = 0;
    uint64_t high = 0;
    Multiply(a, b, low, high);
    return low ^ high;
}

struct HashKeys {
    uint64_t word[4];
};

// Drawn once per process. Should the system give no random bytes, the clock and the addresses
// that the loader chose stand in: weaker, but the bounded probing keeps every document linear
// whatever the hash does.
const HashKeys& Keys() {
    static const HashKeys keys = [] {
        HashKeys made{};
        if (!BM::FillFromOperatingSystem(&made, sizeof made)) {
            const auto now = static_cast<uint64_t>(
                std::chrono::high_resolution_clock::now().time_since_epoch().count());
            uint64_t state =
                now ^ reinterpret_cast<uintptr_t>(&made) ^ reinterpret_cast<uintptr_t>(&Load64);
            for (uint64_t& word : made.word) {
                state += 0x9E3779B97F4A7C15ull;
                word = Mix(state, 0xBF58476D1CE4E5B9ull ^ now);
            }
        }
        return made;
    }();
    return keys;
}

}  // namespace

std::atomic<CJsonNameStore::TestHash> CJsonNameStore::testHash_{nullptr};
std::atomic<uint64_t> CJsonNameStore::probes_{0};

void CJsonNameStore::SetHashForTests(TestHash hash) {
    probes_.store(0, std::memory_order_relaxed);
    testHash_.store(hash, std::memory_order_relaxed);
}

uint32_t CJsonNameStore::Hash(const char* name, size_t size) {
    if (const TestHash test = testHash_.load(std::memory_order_relaxed)) return test(name, size);
    const HashKeys& keys = Keys();
    // Up to 16 bytes in two words without a loop, in whole loads that overlap when the name is
    // shorter (never byte by byte through memory); longer names fold 16 bytes a step first.
    uint64_t seed = keys.word[0] ^ size;
    uint64_t a = 0;
    uint64_t b = 0;
    if (size <= 16) {
        if (size >= 4) {
            const size_t step = (size >> 3) << 2;  // 0 below 8 bytes, 4 from 8 to 16
            a = Load32(name) << 32 | Load32(name + step);
            b = Load32(name + size - 4) << 32 | Load32(name + size - 4 - step);
        } else if (size > 0) {
            a = uint64_t{static_cast<unsigned char>(name[0])} << 16 |
                uint64_t{static_cast<unsigned char>(name[size / 2])} << 8 |
                uint64_t{static_cast<unsigned char>(name[size - 1])};
        }
    } else {
        const char* p = name;
        for (size_t rest = size; rest > 16; p += 16, rest -= 16)
            seed = Mix(Load64(p) ^ keys.word[1], Load64(p + 8) ^ seed);
        a = Load64(name + size - 16);
        b = Load64(name + size - 8);
    }
    uint64_t low = 0;
    uint64_t high = 0;
    Multiply(a ^ keys.word[1], b ^ seed, low, high);
    return static_cast<uint32_t>(Mix(low ^ keys.word[2] ^ size, high ^ keys.word[3]));
}

bool CJsonNameStore::Place(std::vector<const Name*>& table, const Name* name) {
    const size_t mask = table.size() - 1;
    size_t at = name->hash & mask;
    for (size_t probe = 0; probe < kMostProbes; ++probe, at = (at + 1) & mask) {
        ++steps_;
        if (table[at] == nullptr) {
            table[at] = name;
            return true;
        }
    }
    return false;
}

const CJsonNameStore::Name* CJsonNameStore::Intern(const char* bytes, size_t size, bool plain) {
    const uint32_t hash = Hash(bytes, size);
    if (table_.empty()) table_.resize(64);
    const size_t mask = table_.size() - 1;
    size_t at = hash & mask;
    size_t free = table_.size();  // none
    size_t probe = 0;
    // Names never leave the table, so the first free slot ends the search: had the name been
    // there, it would stand before that slot.
    for (; probe < kMostProbes; ++probe, at = (at + 1) & mask) {
        const Name* known = table_[at];
        if (known == nullptr) {
            free = at;
            break;
        }
        if (known->hash == hash && known->size == size && SameBytes(known->Bytes(), bytes, size)) {
            CountProbes(probe + 1);
            return known;
        }
    }
    steps_ = probe + (free == table_.size() ? 0 : 1);
    // The table grows, and so a name may move out of it, whatever the free slot says.
    if (!overflow_.empty()) {
        const auto found = overflow_.find(std::string_view(bytes, size));
        if (found != overflow_.end()) {
            CountProbes(steps_);
            return *found;
        }
    }
    if (size > static_cast<size_t>(-1) - sizeof(Name) - 1 || after_.size() >= UINT32_MAX)
        throw std::bad_alloc();
    auto* name = new (arena_.Allocate(sizeof(Name) + size + 1))
        Name{size, hash, plain, static_cast<uint32_t>(after_.size())};
    after_.emplace_back();
    char* copy = reinterpret_cast<char*>(name + 1);
    std::memcpy(copy, bytes, size);
    copy[size] = '\0';
    bytes_ += size;
    ++count_;
    if (free == table_.size()) {
        overflow_.insert(name);
    } else {
        table_[free] = name;
        // Grown by the names in the table only: those the hash cannot tell apart stay in the
        // overflow, which a larger table would not help.
        if (++inTable_ * 2 > table_.size()) {
            std::vector<const Name*> larger(table_.size() * 2);
            for (const Name* known : table_) {
                if (known == nullptr || Place(larger, known)) continue;
                overflow_.insert(known);
                --inTable_;
            }
            table_.swap(larger);
        }
    }
    CountProbes(steps_);
    return name;
}
