#include "json/JsonArena.h"

#include <new>

static_assert(sizeof(void*) <= 8, "values are aligned to 8 bytes");

namespace {

template <typename Chunk>
void FreeAll(Chunk* chunk) {
    while (chunk != nullptr) {
        Chunk* next = chunk->next;
        ::operator delete(chunk);
        chunk = next;
    }
}

}  // namespace

CJsonArena::~CJsonArena() {
    FreeAll(chunks_);
    FreeAll(spares_);
}

CJsonArena::Chunk* CJsonArena::NewChunk(size_t size) {
    if (size > static_cast<size_t>(-1) - sizeof(Chunk) - kAlign) throw std::bad_alloc();
    auto* chunk = static_cast<Chunk*>(::operator new(sizeof(Chunk) + size));
    chunk->next = nullptr;
    chunk->size = size;
    chunk->arena = this;
    return chunk;
}

void* CJsonArena::AllocateSlow(size_t size, bool text) {
    // Headers keep payloads aligned: operator new gives at least 16, the header is whole words.
    static_assert(sizeof(Chunk) % kAlign == 0);
    // A value's place in words from its chunk's start fits 16 bits (PlaceOf).
    static_assert((sizeof(Chunk) + kLargestChunk) / kAlign <= UINT16_MAX);
    if (size > kLargestChunk / 4) {
        // A block of its own, behind the chunk being filled, which goes on serving small values.
        Chunk* chunk = NewChunk(size);
        if (chunks_ == nullptr) {
            chunks_ = chunk;
            cursor_ = limit_ = Payload(chunk) + size;
        } else {
            chunk->next = chunks_->next;
            chunks_->next = chunk;
        }
        return Payload(chunk);
    }
    // Values take whole words (see Allocate), texts their bytes.
    const size_t taken = text ? size : RoundUp(size);
    Chunk* chunk = nullptr;
    if (spares_ != nullptr && spares_->size >= taken) {
        chunk = spares_;
        spares_ = chunk->next;
    } else {
        chunk = NewChunk(taken > nextChunk_ ? taken : nextChunk_);
        if (nextChunk_ < kLargestChunk) nextChunk_ *= 2;
    }
    chunk->next = chunks_;
    chunks_ = chunk;
    cursor_ = Payload(chunk);
    limit_ = Payload(chunk) + chunk->size;
    if (text) {
        limit_ -= size;
        return limit_;
    }
    cursor_ += taken;
    return Payload(chunk);
}

void CJsonArena::Reset() {
    // Ordinary chunks go back to the spares, smallest (oldest) first, as they were made; blocks
    // made for one large value are freed.
    Chunk* spares = spares_;
    for (Chunk* chunk = chunks_; chunk != nullptr;) {
        Chunk* next = chunk->next;
        if (chunk->size <= kLargestChunk) {
            chunk->next = spares;
            spares = chunk;
        } else {
            ::operator delete(chunk);
        }
        chunk = next;
    }
    spares_ = spares;
    chunks_ = nullptr;
    cursor_ = limit_ = nullptr;
}

void CJsonArena::ReleaseSpares() {
    FreeAll(spares_);
    spares_ = nullptr;
}
