// CJsonNameStore: the member names of the documents one scanner reads, each held once, and the
// guesses at which name comes next. The documents share the store (and keep it alive), so that
// a reader of many payloads of one kind finds their names already known and guessed.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string_view>
#include <vector>

#include "foundation/Simd.h"
#include "json/JsonArena.h"
#include "json/JsonValue.h"

class CJsonNameStore {
public:
    using Name = CJsonObject::Name;

    CJsonNameStore() = default;
    CJsonNameStore(const CJsonNameStore&) = delete;
    CJsonNameStore& operator=(const CJsonNameStore&) = delete;

    // The name of these bytes, made on first request. plain tells that the bytes hold no
    // quotation mark or backslash.
    const Name* Intern(const char* bytes, size_t size, bool plain);

    // Two likely names, the latest seen first: checked before any lookup, they are right
    // nearly always in arrays of objects of one or two shapes. Only plain names are guessed,
    // which are those that a text spells as they are.
    struct Guesses {
        const Name* latest = nullptr;
        const Name* other = nullptr;
        void Saw(const Name* name) {
            if (name == latest || !name->plain) return;
            other = latest;
            latest = name;
        }
    };
    // The names that followed name in the objects read last. Valid until the next Intern.
    Guesses& After(const Name* name) { return after_[name->id]; }
    // The first member names of the objects read last at this nesting depth.
    Guesses& First(uint32_t depth) { return first_[depth % kDepths]; }

    // True once the store holds so much that a new document should start a new one.
    bool Full() const { return count_ > kMostNames || bytes_ > kMostBytes; }

    // The hash of a member name, as the store and the object index use it: keyed by a secret
    // drawn once per process from the operating system, so that a sender cannot choose names
    // that collide.
    static uint32_t Hash(const char* name, size_t size);

    // The most slots a lookup inspects, in the store and in an object's index. A name that
    // finds no free slot within them goes to an ordered fallback, so that no choice of names,
    // nor a hash that fails, makes a document cost more than n log n comparisons.
    static constexpr size_t kMostProbes = 16;

    // A seam for the tests, never set in a host: while a hash is given, it replaces the keyed
    // one (a test makes every name hash alike with it), and the slots and comparisons that the
    // stores and the object indexes spend on lookups are counted. Null restores the keyed hash.
    using TestHash = uint32_t (*)(const char* name, size_t size);
    static void SetHashForTests(TestHash hash);
    static uint64_t ProbesForTests() { return probes_.load(std::memory_order_relaxed); }
    // Adds to that count while a test's hash is in use.
    static void CountProbes(uint64_t probes) {
        if (testHash_.load(std::memory_order_relaxed) != nullptr)
            probes_.fetch_add(probes, std::memory_order_relaxed);
    }
    // Orders names by size, then bytes, for the fallbacks; counts its comparisons in steps.
    struct Order {
        uint64_t* steps;
        static std::string_view View(const Name* name) { return {name->Bytes(), name->size}; }
        static std::string_view View(std::string_view bytes) { return bytes; }
        template <typename A, typename B>
        bool operator()(const A& a, const B& b) const {
            ++*steps;
            const std::string_view x = View(a);
            const std::string_view y = View(b);
            if (x.size() != y.size()) return x.size() < y.size();
            return std::memcmp(x.data(), y.data(), x.size()) < 0;
        }
        using is_transparent = void;
    };

    // Equal bytes, compared a word at a time: names are short, and a call to memcmp would cost
    // more than the comparison. Below a block, the first and the last bytes of the size, which
    // overlap: no loop, and no byte read outside either text.
    static bool SameBytes(const char* a, const char* b, size_t size) {
#if PORTWAY_HAVE_SSE2
        if (size >= 16) {
            const auto same = [a, b](size_t at) {
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at));
                const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at));
                return _mm_movemask_epi8(_mm_cmpeq_epi8(x, y)) == 0xFFFF;
            };
            for (size_t i = 0; i + 16 < size; i += 16) {
                if (!same(i)) return false;
            }
            return same(size - 16);
        }
#else
        if (size > 16) {
            for (size_t i = 0; i + 8 < size; i += 8) {
                if (Load<uint64_t>(a + i) != Load<uint64_t>(b + i)) return false;
            }
            return Load<uint64_t>(a + size - 8) == Load<uint64_t>(b + size - 8);
        }
#endif
        if (size >= 8) return Ends<uint64_t>(a, b, size);
        if (size >= 4) return Ends<uint32_t>(a, b, size);
        if (size >= 2) return Ends<uint16_t>(a, b, size);
        return size == 0 || a[0] == b[0];
    }

private:
    template <typename Word>
    static Word Load(const char* at) {
        Word word;
        std::memcpy(&word, at, sizeof word);
        return word;
    }
    // The first and the last sizeof(Word) of size bytes, size from sizeof(Word) to twice that.
    template <typename Word>
    static bool Ends(const char* a, const char* b, size_t size) {
        const size_t last = size - sizeof(Word);
        return ((Load<Word>(a) ^ Load<Word>(b)) | (Load<Word>(a + last) ^ Load<Word>(b + last))) ==
               0;
    }

    // Places name in table (a power of two in size) within kMostProbes of its home slot; false
    // when every one of them is taken.
    bool Place(std::vector<const Name*>& table, const Name* name);

    static std::atomic<TestHash> testHash_;
    static std::atomic<uint64_t> probes_;

    static constexpr size_t kMostNames = 4096;
    static constexpr size_t kMostBytes = size_t{256} * 1024;
    static constexpr uint32_t kDepths = 16;

    CJsonArena arena_;
    // Open addressing, a power of two in size, half full at most; each name lies within
    // kMostProbes slots of its home, the rest are in overflow_.
    std::vector<const Name*> table_;
    uint64_t steps_ = 0;  // slots and comparisons of the current call, for the test count
    std::set<const Name*, Order> overflow_{Order{&steps_}};
    size_t inTable_ = 0;
    std::vector<Guesses> after_;  // by Name::id
    Guesses first_[kDepths];
    size_t count_ = 0;
    size_t bytes_ = 0;
};
