// CJsonCompactText: how a scalar's text is held in eight bytes. A short text sits inline, a
// longer one in the document's arena behind a pointer, and one of 4 GiB or more behind a
// std::string_view in the arena. Strings keep a NUL behind their bytes (they hand out C
// strings), numbers do not: so a string is inline up to seven bytes and a number up to eight.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>

#include "json/JsonArena.h"

// The size word lives with the value that holds the text, not in here: there it fills the
// padding behind the value's base class, which keeps a string or number at 32 bytes.
template <bool kTerminated>
class CJsonCompactText {
public:
    static constexpr size_t kInlineBytes = 8;
    // The longest text kept inline: a terminated one needs a byte for its NUL.
    static constexpr size_t kLongestInline = kTerminated ? kInlineBytes - 1 : kInlineBytes;
    static constexpr uint32_t kLong = UINT32_MAX;  // the size word of a text behind a view

    // Takes the NUL-terminated bytes [text, text + size] just allocated as text in arena;
    // returns the size word to keep. A short text moves inline and gives its bytes back.
    uint32_t Adopt(CJsonArena& arena, char* text, size_t size)
        requires kTerminated
    {
        if (size <= kLongestInline) {
            std::memcpy(inline_, text, size + 1);
            arena.ShrinkText(text, size + 1, 0);
            return static_cast<uint32_t>(size);
        }
        return Point(arena, text, size);
    }

    // Copies text[0, size), which lives outside the arena, with a NUL behind the copy; returns
    // the size word to keep. The bytes up to limit (at or after text + size) may be read: a
    // short text is then one load, not a copy of its length.
    uint32_t CopyText(CJsonArena& arena, const char* text, size_t size, const char* limit)
        requires kTerminated
    {
        if (size <= kLongestInline) {
            if constexpr (std::endian::native == std::endian::little) {
                if (limit - text >= static_cast<std::ptrdiff_t>(kInlineBytes)) {
                    uint64_t bytes = 0;
                    std::memcpy(&bytes, text, kInlineBytes);
                    // The text's bytes and zeros behind them, as a copy onto the cleared
                    // bytes leaves them.
                    bytes &= (uint64_t{1} << (8 * size)) - 1;
                    std::memcpy(inline_, &bytes, kInlineBytes);
                    return static_cast<uint32_t>(size);
                }
            }
            std::memset(inline_, 0, kInlineBytes);
            std::memcpy(inline_, text, size);
            return static_cast<uint32_t>(size);
        }
        char* copy = arena.AllocateText(size + 1);
        std::memcpy(copy, text, size);
        copy[size] = '\0';
        return Point(arena, copy, size);
    }

    // Points at text[0, size), a text too long to go inline that lives outside the arena and
    // outlasts this one (a document's scanned text), with no NUL behind it; returns the size
    // word to keep.
    uint32_t Borrow(CJsonArena& arena, const char* text, size_t size)
        requires kTerminated
    {
        return Point(arena, text, size);
    }

    // Copies text[0, size), which lives outside the arena; returns the size word to keep.
    uint32_t Copy(CJsonArena& arena, const char* text, size_t size)
        requires(!kTerminated)
    {
        if (size <= kLongestInline) {
            std::memcpy(inline_, text, size);
            return static_cast<uint32_t>(size);
        }
        char* copy = arena.AllocateText(size);
        std::memcpy(copy, text, size);
        return Point(arena, copy, size);
    }

    std::string_view View(uint32_t size) const {
        return size <= kLongestInline ? std::string_view(inline_, size)
               : size != kLong        ? std::string_view(data_, size)
                                      : *reinterpret_cast<const std::string_view*>(data_);
    }
    // NUL-terminated (unless borrowed); valid while the arena holds the text.
    const char* CText(uint32_t size) const
        requires kTerminated
    {
        return size <= kLongestInline ? inline_ : size != kLong ? data_ : View(size).data();
    }

private:
    uint32_t Point(CJsonArena& arena, const char* text, size_t size) {
        if (size < kLong) {
            data_ = text;
            return static_cast<uint32_t>(size);
        }
        data_ = reinterpret_cast<const char*>(new (arena.Allocate(sizeof(std::string_view)))
                                                  std::string_view(text, size));
        return kLong;
    }

    union {
        char inline_[kInlineBytes] = {};
        const char* data_;
    };
};
