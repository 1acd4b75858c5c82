// CJsonArena: the bump allocator that holds one parsed document (its values, names and texts).
// Everything is released at once with the arena; nothing placed in it has a destructor to run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class CJsonDocument;

class CJsonArena {
public:
    CJsonArena() = default;
    CJsonArena(const CJsonArena&) = delete;
    CJsonArena& operator=(const CJsonArena&) = delete;
    ~CJsonArena();

    // size (above zero) bytes aligned for any value of the tree, taken from the front of the
    // chunk. The front is taken in whole words, so the cursor stays aligned and needs no
    // rounding here: for a value of constant size this is one comparison.
    void* Allocate(size_t size) {
        const auto room = static_cast<size_t>(limit_ - cursor_);  // 0 without a chunk
        if (size > room || RoundUp(size) > room) return AllocateSlow(size, false);
        char* const at = cursor_;
        cursor_ += RoundUp(size);
        return at;
    }

    // size (above zero) bytes of text, unaligned, taken from the back of the chunk: texts pack
    // tightly there and leave the values in front no gaps to align.
    char* AllocateText(size_t size) {
        if (size > static_cast<size_t>(limit_ - cursor_))
            return static_cast<char*>(AllocateSlow(size, true));
        limit_ -= size;
        return limit_;
    }

    // Of the text block of allocated bytes just taken, keeps the first used ones; returns where
    // they are now. When other text was taken after it, the rest stays unused.
    char* ShrinkText(char* block, size_t allocated, size_t used) {
        if (block != limit_ || used == allocated) return block;
        limit_ += allocated - used;
        if (used != 0) std::memmove(limit_, block, used);
        return limit_;
    }
    // The free bytes of the chunk being filled, from the front (none without a chunk): a text
    // of unknown size may be written there and then kept with TakeFront.
    char* FrontRoom(size_t& room) {
        room = static_cast<size_t>(limit_ - cursor_);
        return cursor_;
    }
    // Keeps the first size bytes of the front room, which has at least RoundUp(size).
    void TakeFront(size_t size) { cursor_ += RoundUp(size); }

    // Where the value just placed by Allocate lies in the chunk being filled, in words from the
    // chunk's start (never 0, at most 8,195): with it, DocumentOf finds the arena again from the
    // value's address alone.
    uint16_t PlaceOf(const void* value) const {
        return static_cast<uint16_t>(
            (static_cast<const char*>(value) - reinterpret_cast<const char*>(chunks_)) / kAlign);
    }
    // The document of the arena holding a value placed at place (PlaceOf); null for place 0
    // and for an arena that is no document's.
    static CJsonDocument* DocumentOf(const void* value, uint16_t place) {
        if (place == 0) return nullptr;
        const auto* chunk = reinterpret_cast<const Chunk*>(static_cast<const char*>(value) -
                                                           size_t{place} * kAlign);
        return chunk->arena->document_;
    }
    // The document whose tree this arena holds (set once by the document).
    void SetDocument(CJsonDocument* document) { document_ = document; }

    // Forgets everything allocated. The ordinary chunks are kept as spares, which serve the
    // next document before any new chunk is made; ReleaseSpares frees those it did not need.
    void Reset();
    void ReleaseSpares();

private:
    struct Chunk {
        Chunk* next;
        size_t size;        // bytes after the header
        CJsonArena* arena;  // the arena that made it, for DocumentOf
    };

    static constexpr size_t kAlign = 8;
    // size up to the next whole word; callers first check that size fits a chunk, so that
    // this cannot wrap around.
    static constexpr size_t RoundUp(size_t size) { return (size + (kAlign - 1)) & ~(kAlign - 1); }
    static constexpr size_t kFirstChunk = size_t{8} * 1024;
    static constexpr size_t kLargestChunk = size_t{64} * 1024;

    void* AllocateSlow(size_t size, bool text);
    Chunk* NewChunk(size_t size);
    static char* Payload(Chunk* chunk) { return reinterpret_cast<char*>(chunk + 1); }

    Chunk* chunks_ = nullptr;  // the chunk being filled first, then the others
    Chunk* spares_ = nullptr;  // emptied ordinary chunks, in the order they were made
    char* cursor_ = nullptr;   // values end here in the chunk being filled
    char* limit_ = nullptr;    // texts start here in the chunk being filled
    size_t nextChunk_ = kFirstChunk;
    CJsonDocument* document_ = nullptr;
};
