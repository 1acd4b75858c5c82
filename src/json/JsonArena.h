// CJsonArena: the bump allocator that holds one parsed document (its values, names and texts).
// Everything is released at once with the arena; nothing placed in it has a destructor to run.
#pragma once

#include <cstddef>
#include <cstdint>

class CJsonArena {
public:
    CJsonArena() = default;
    CJsonArena(const CJsonArena&) = delete;
    CJsonArena& operator=(const CJsonArena&) = delete;
    ~CJsonArena();

    // size bytes aligned for any value of the tree.
    void* Allocate(size_t size) {
        const auto at = (reinterpret_cast<uintptr_t>(cursor_) + (kAlign - 1)) & ~(kAlign - 1);
        if (cursor_ == nullptr || size > static_cast<size_t>(limit_ - cursor_) ||
            at - reinterpret_cast<uintptr_t>(cursor_) > static_cast<size_t>(limit_ - cursor_) - size)
            return AllocateSlow(size);
        cursor_ = reinterpret_cast<char*>(at) + size;
        return reinterpret_cast<char*>(at);
    }

    // size bytes of text, unaligned, so that texts pack tightly between the values.
    char* AllocateText(size_t size) {
        if (cursor_ == nullptr || size > static_cast<size_t>(limit_ - cursor_))
            return static_cast<char*>(AllocateSlow(size));
        char* block = cursor_;
        cursor_ += size;
        return block;
    }

    // Of the block of allocated bytes just taken, keeps only the first used ones when nothing
    // was allocated after it; otherwise the rest stays unused until the arena goes.
    void Shrink(char* block, size_t allocated, size_t used) {
        if (block + allocated == cursor_) cursor_ = block + used;
    }

    // Forgets everything allocated. The ordinary chunks are kept as spares, which serve the
    // next document before any new chunk is made; ReleaseSpares frees those it did not need.
    void Reset();
    void ReleaseSpares();

private:
    struct Chunk {
        Chunk* next;
        size_t size;  // bytes after the header
    };

    static constexpr size_t kAlign = 8;
    static constexpr size_t kFirstChunk = 8 * 1024;
    static constexpr size_t kLargestChunk = 256 * 1024;

    void* AllocateSlow(size_t size);
    static Chunk* NewChunk(size_t size);
    static char* Payload(Chunk* chunk) { return reinterpret_cast<char*>(chunk + 1); }

    Chunk* chunks_ = nullptr;  // the chunk being filled first, then the others
    Chunk* spares_ = nullptr;  // emptied ordinary chunks, in the order they were made
    char* cursor_ = nullptr;   // next free byte of the chunk being filled
    char* limit_ = nullptr;    // end of the chunk being filled
    size_t nextChunk_ = kFirstChunk;
};
