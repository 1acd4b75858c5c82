#include "json/JsonArena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One allocation with the byte pattern written into it, to be checked after all others.
struct Block {
    char* data;
    size_t size;
    char fill;
};

void Fill(const Block& block) {
    std::memset(block.data, block.fill, block.size);
}

bool Intact(const Block& block) {
    for (size_t i = 0; i < block.size; ++i) {
        if (block.data[i] != block.fill) return false;
    }
    return true;
}

// Values and texts of many sizes, across many chunks and a few blocks of their own.
std::vector<Block> FillArena(CJsonArena& arena, int round) {
    std::vector<Block> blocks;
    const size_t sizes[] = {1, 7, 8, 9, 24, 31, 48, 100, 1000, 5000, 20000, 70000};
    for (int i = 0; i < 600; ++i) {
        const size_t size = sizes[(i * 7 + round) % std::size(sizes)];
        const bool text = i % 3 != 0;
        char* data = text ? arena.AllocateText(size) : static_cast<char*>(arena.Allocate(size));
        if (!text) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 8, 0u) << "value " << i;
        }
        blocks.push_back(Block{data, size, static_cast<char>('A' + (i + round) % 50)});
        Fill(blocks.back());
    }
    return blocks;
}

TEST(JsonArena, BlocksNeverOverlapAcrossChunksAndReuse) {
    CJsonArena arena;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        const std::vector<Block> blocks = FillArena(arena, round);
        for (size_t i = 0; i < blocks.size(); ++i) ASSERT_TRUE(Intact(blocks[i])) << "block " << i;
        // The next round reuses the storage; every second one lets the spares go first.
        arena.Reset();
        if (round % 2 == 1) arena.ReleaseSpares();
    }
}

TEST(JsonArena, ShrinkTextKeepsTheBytesAndGivesBackOnlyTheLastBlock) {
    CJsonArena arena;
    char* first = arena.AllocateText(16);
    std::memcpy(first, "abcdefghijklmnop", 16);
    // The last text block: its first bytes survive, wherever they are moved to.
    char* kept = arena.ShrinkText(first, 16, 5);
    EXPECT_EQ(std::string(kept, 5), "abcde");
    // What was given back is taken by the next text, next to the kept bytes.
    char* next = arena.AllocateText(11);
    EXPECT_EQ(next + 11, kept);
    std::memset(next, 'z', 11);
    EXPECT_EQ(std::string(kept, 5), "abcde");
    // A block that is no longer the last one stays where it is, whole.
    EXPECT_EQ(arena.ShrinkText(kept, 5, 2), kept);
    EXPECT_EQ(std::string(kept, 5), "abcde");
    // Shrinking to nothing gives the whole last block back.
    char* last = arena.AllocateText(8);
    arena.ShrinkText(last, 8, 0);
    EXPECT_EQ(arena.AllocateText(8), last);
}

TEST(JsonArena, AnOddValueAboveTheFirstChunkLeavesRoomForWhatFollows) {
    // Above the first chunk's 8 KiB and below a block of its own: the chunk is made for it.
    for (const size_t size : {size_t{9001}, size_t{16383}}) {
        SCOPED_TRACE(size);
        CJsonArena arena;
        const Block big{static_cast<char*>(arena.Allocate(size)), size, 'b'};
        Fill(big);
        const Block value{static_cast<char*>(arena.Allocate(8)), 8, 'v'};
        EXPECT_EQ(reinterpret_cast<uintptr_t>(value.data) % 8, 0u);
        Fill(value);
        const Block text{arena.AllocateText(3), 3, 't'};
        Fill(text);
        EXPECT_TRUE(Intact(big));
        EXPECT_TRUE(Intact(value));
    }
}

}  // namespace
