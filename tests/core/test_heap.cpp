// The stage heap: quick fit and first fit, frees into the home slot, merge
// passes, resizing in place, a full table, the room-audit lines, and a
// randomized run against a reference model of the heap's bytes.
#include <gtest/gtest.h>

#include "mema.h"
#include "port_mem.h"

#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

#include <algorithm>
#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

namespace {

// The tests run a heap allocator whose bookkeeping is one global table of free blocks, then read
// the table's slots to see what each call did. Some start from a reset heap and go through the
// allocator alone, while others write slots directly to set up a layout that would be awkward to
// reach by calls. The randomized runs keep their own list of held blocks and, after the checked
// operations, compare it with the table. Because the table is shared by the whole process, the
// fixture copies it before a test and puts it back afterwards.
const u32 kBufBytes = 512 * 1024;
// Shared by the tests and not cleared between them, so a test has to begin with memaReset over the
// part it wants. Slot 40 in the fit cases starts at 40 * 0x2000 = 327680, which has to stay inside
// these 524288 bytes.
alignas(16) u8 s_HeapBuf[kBufBytes];

// Keeps the low 32 bits, the width in which the table stores an address.
u32 addrOf(const void *p) { return (u32)(uintptr_t)p; }

struct Block {
    u32 addr, size;
};

// A size of zero marks an empty slot, whatever its address says. The result is in slot order, not
// address order, and the addresses become unsigned so that they sort correctly above 0x7FFFFFFF.
std::vector<Block> freeBlocks(void) {
    std::vector<Block> out;
    for (const memaspace &s : g_MemoryAllocations.spaces)
        if (s.size) out.push_back({(u32)s.addr, s.size});
    return out;
}

u64 freeTotal(void) {
    u64 total = 0;
    for (const Block &b : freeBlocks()) total += b.size;
    return total;
}

// Saves the table by value together with the heap's start and size, so a test may reset the heap
// freely without disturbing code that runs later in the process.
class MemaHeap : public ::testing::Test {
protected:
    void SetUp() override {
        saved = g_MemoryAllocations;
        savedStart = g_MemaHeapStart;
        savedSize = g_MemaHeapSize;
    }
    void TearDown() override {
        g_MemoryAllocations = saved;
        g_MemaHeapStart = savedStart;
        g_MemaHeapSize = savedSize;
    }

    // A reset heap whose table holds exactly the given free blocks (offsets
    // from the buffer) in the given slots.
    void layout(std::initializer_list<std::pair<int, Block>> slots) {
        memaReset(s_HeapBuf, kBufBytes);
        // The reset leaves one free block over the whole buffer in slot 0. It must go before the
        // given blocks are written, or it would overlap them; a layout that uses slot 0 itself
        // still works, since its entry is written afterwards.
        g_MemoryAllocations.spaces[0] = {0, 0};
        for (const auto &s : slots)
            g_MemoryAllocations.spaces[s.first] = {(s32)(base() + s.second.addr), s.second.size};
    }
    static u32 base(void) { return addrOf(s_HeapBuf); }
    // A reference into the live table with no range check, so assigning to it bypasses the
    // allocator.
    static memaspace &slot(int i) { return g_MemoryAllocations.spaces[i]; }

    memaheap saved;
    s32 savedStart = 0, savedSize = 0;
};

// These guard entries must keep fixed values through every operation. Read as unsigned, -1 is
// 0xFFFFFFFF, the highest possible address. A changed guard means that a write or a merge ran past
// the usable slots.
void expectSentinels(void) {
    EXPECT_EQ(g_MemoryAllocations.start.addr, 0);
    EXPECT_EQ(g_MemoryAllocations.start.size, 0u);
    EXPECT_EQ(g_MemoryAllocations.end1.addr, -1);
    EXPECT_EQ(g_MemoryAllocations.end1.size, 0u);
    EXPECT_EQ(g_MemoryAllocations.end2.addr, -1);
    EXPECT_EQ(g_MemoryAllocations.end2.size, 0xFFFFFFFFu);
}

}  // namespace

TEST_F(MemaHeap, ResetMakesOneFreeBlock) {
    memaReset(s_HeapBuf, 4096);
    expectSentinels();
    EXPECT_EQ(g_MemaHeapStart, (s32)base());
    EXPECT_EQ(g_MemaHeapSize, 4096);
    EXPECT_EQ(slot(0).addr, (s32)base());
    EXPECT_EQ(slot(0).size, 4096u);
    EXPECT_EQ(freeBlocks().size(), 1u);
    EXPECT_EQ(memaGetLongestFree(), 4096u);

    EXPECT_EQ(memaAlloc(4096), (void *)s_HeapBuf);
    // A block used up exactly has its address cleared as well as its size, leaving the slot empty.
    EXPECT_EQ(slot(0).addr, 0);
    EXPECT_EQ(slot(0).size, 0u);
    EXPECT_EQ(memaAlloc(16), nullptr);
    expectSentinels();
}

TEST_F(MemaHeap, AllocPrefersACloseFitAmongTheFirstSlots) {
    struct Case {
        const char *name;
        std::vector<std::pair<int, u32>> sizes;  // slot, size
        u32 amount;
        int expectSlot;
    };
    // In the third case slot 1 wastes 60 bytes and slot 2 only 50, yet slot 1 wins because the
    // search stops at the first close fit. In the last two, slots from 16 on matter only when none
    // of the first 16 is large enough, and then even an exact fit in a later slot loses to an
    // earlier loose one.
    const Case cases[] = {
        {"waste 50 is taken at once", {{0, 1000}, {1, 150}}, 100, 1},
        {"no close fit: the least waste of the first 16", {{0, 1000}, {1, 600}, {2, 400}}, 200, 2},
        {"the first close fit ends the search", {{0, 1000}, {1, 260}, {2, 250}}, 200, 1},
        {"waste under a quarter is close", {{0, 4000}, {1, 1100}}, 1000, 1},
        {"nothing in the first 16: first fit after them", {{3, 100}, {20, 5000}, {30, 1000}}, 1000, 20},
        {"a loose fit in the first 16 beats a close one later", {{3, 5000}, {40, 1000}}, 1000, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        memaReset(s_HeapBuf, kBufBytes);
        slot(0) = {0, 0};
        // Blocks sit 0x2000 bytes apart per slot number, more than the largest size used here, so
        // no two touch and merging cannot alter the choice being tested.
        for (const auto &s : c.sizes) slot(s.first) = {(s32)(base() + 0x2000 * s.first), s.second};
        u32 want = base() + 0x2000 * c.expectSlot;
        // Read before the allocation, which shrinks this slot.
        u32 before = slot(c.expectSlot).size;
        EXPECT_EQ(addrOf(memaAlloc(c.amount)), want);
        // The caller gets the front of the block and the rest stays in the same slot: 100 bytes
        // out of 150 leave 50 bytes, starting 100 further on.
        EXPECT_EQ(slot(c.expectSlot).size, before - c.amount);
        EXPECT_EQ((u32)slot(c.expectSlot).addr, want + c.amount);
    }
}

TEST_F(MemaHeap, AllocMergesBeforeItGivesUp) {
    memaReset(s_HeapBuf, 4096);
    void *blocks[16];
    for (int i = 0; i < 16; i++) blocks[i] = memaAlloc(256);
    EXPECT_EQ(memaAlloc(16), nullptr);
    for (int i = 15; i >= 0; i--) memaFree(blocks[i], 256);
    EXPECT_EQ(freeBlocks().size(), 16u) << "freeing merges nothing";
    // Sixteen pieces of 256 bytes are free but none is larger, so this succeeds only if the
    // allocator joins them all first.
    EXPECT_EQ(memaAlloc(4096), (void *)s_HeapBuf) << "merged on demand";

    // Fragments that do not touch never merge into a block large enough.
    memaReset(s_HeapBuf, 4096);
    for (int i = 0; i < 16; i++) blocks[i] = memaAlloc(256);
    // Every second block stays held, which leaves eight free pieces with no free neighbour.
    for (int i = 0; i < 16; i += 2) memaFree(blocks[i], 256);
    EXPECT_EQ(memaAlloc(512), nullptr);
    EXPECT_EQ(freeTotal(), 8u * 256) << "a failed allocation loses nothing";
}

TEST_F(MemaHeap, MergePassJoinsNeighboursInSlotOrder) {
    // The lower block in the earlier slot: one pass joins them.
    layout({{5, {0, 100}}, {9, {100, 50}}});
    // The result tells whether the pass joined anything. Block 0 to 100 meets block 100 to 150,
    // and the sum stays in the earlier slot.
    EXPECT_TRUE(memaDefragPass(&g_MemoryAllocations));
    EXPECT_EQ(slot(5).size, 150u);
    EXPECT_EQ(slot(9).size, 0u);
    EXPECT_FALSE(memaDefragPass(&g_MemoryAllocations));

    // The lower block in the later slot: the first pass only exchanges them.
    layout({{5, {100, 50}}, {9, {0, 100}}});
    // False although the table changed: an exchange does not count as a join, so a caller cannot
    // take false to mean that no merging is left.
    EXPECT_FALSE(memaDefragPass(&g_MemoryAllocations));
    EXPECT_EQ((u32)slot(5).addr, base());
    EXPECT_EQ((u32)slot(9).addr, base() + 100);
    memaSingleDefragPass();
    EXPECT_EQ(slot(5).size, 150u);
    EXPECT_EQ(slot(9).size, 0u);

    // Complete merging does not stop at a pass that only exchanged a pair.
    layout({{5, {100, 50}}, {9, {0, 100}}, {12, {400, 16}}});
    // Stopping after the exchange would give 100; the joined block is 100 + 50.
    EXPECT_EQ(memaGetLongestFree(), 150u);

    // A chain joins in one pass; a gap stops it.
    layout({{1, {0, 16}}, {2, {16, 16}}, {3, {32, 16}}, {4, {64, 16}}});
    EXPECT_TRUE(memaDefragPass(&g_MemoryAllocations));
    // The first three blocks end at 48 and the fourth starts at 64, so the 16 bytes between them
    // keep it apart.
    EXPECT_EQ(slot(1).size, 48u);
    EXPECT_EQ(slot(4).size, 16u);
}

TEST_F(MemaHeap, FreeUsesTheHomeSlotOrTheNextEmptyOne) {
    const u32 unit = 64;  // with 508 units, unit k's home slot is k
    memaReset(s_HeapBuf, 508 * unit);
    // Takes the whole heap so that every slot is empty and the frees below alone decide the
    // placement.
    ASSERT_NE(memaAlloc(508 * unit), nullptr);
    memaFree(s_HeapBuf + 10 * unit, 32);
    EXPECT_EQ((u32)slot(10).addr, base() + 10 * unit);
    // Still within unit 10, so it has the same home slot as the block before it. The two touch,
    // but freeing does not join them.
    memaFree(s_HeapBuf + 10 * unit + 32, 32);
    EXPECT_EQ((u32)slot(11).addr, base() + 10 * unit + 32) << "home taken: the next empty slot";
    memaFree(s_HeapBuf + 507 * unit, 32);
    memaFree(s_HeapBuf + 507 * unit + 32, 32);
    EXPECT_EQ((u32)slot(0).addr, base() + 507 * unit + 32) << "nothing empty after home: a slot from the search";
    memaFree(s_HeapBuf + 20 * unit, 0);
    EXPECT_EQ(slot(20).size, 0u) << "an empty block is not recorded";
    EXPECT_EQ(freeTotal(), 4u * 32);
}

TEST_F(MemaHeap, FreeOutsideTheHeapStaysInsideTheTable) {
    // The heap starts 4096 bytes into the buffer, so addresses on both sides of it are still
    // inside the array.
    memaReset(s_HeapBuf + 4096, 4096);
    ASSERT_NE(memaAlloc(4096), nullptr);
    memaFree(s_HeapBuf + 64 * 1024, 16);  // far above the heap
    memaFree(s_HeapBuf, 16);              // below it
    // The home slot is held to the table's ends: an address above the heap lands in the last slot,
    // one below in the first. The address itself is recorded unchanged.
    EXPECT_EQ((u32)slot(MEMA_SPACE_COUNT - 1).addr, base() + 64 * 1024);
    EXPECT_EQ((u32)slot(0).addr, base());
    expectSentinels();
}

TEST_F(MemaHeap, FullTableForgetsTheSmallestFreeBlock) {
    // Every slot holds a free block, in address order, none touching another;
    // slot 200's is the smallest.
    memaReset(s_HeapBuf, MEMA_SPACE_COUNT * 128);
    for (int i = 0; i < MEMA_SPACE_COUNT; i++)
        slot(i) = {(s32)(base() + 128 * i), i == 200 ? 16u : 64u + (u32)(i % 20)};
    u64 before = freeTotal();
    // Bytes 740 to 760 lie between slot 5's block, which ends at 709, and slot 6's, which starts
    // at 768. With nothing to join and no empty slot, the 16-byte block is dropped to make room.
    memaFree(s_HeapBuf + 5 * 128 + 100, 20);
    EXPECT_EQ((u32)slot(200).addr, base() + 5 * 128 + 100);
    EXPECT_EQ(slot(200).size, 20u);
    EXPECT_EQ(freeTotal(), before - 16 + 20);
    expectSentinels();

    // With two neighbours in the table, the search joins them instead.
    memaReset(s_HeapBuf, MEMA_SPACE_COUNT * 128);
    for (int i = 0; i < MEMA_SPACE_COUNT; i++) slot(i) = {(s32)(base() + 128 * i), 64};
    slot(300).size = 128;  // reaches slot 301's block
    before = freeTotal();
    memaFree(s_HeapBuf + 5 * 128 + 100, 20);
    // Joining 128 and 64 bytes empties slot 301, which then takes the freed block.
    EXPECT_EQ(slot(300).size, 192u);
    EXPECT_EQ((u32)slot(301).addr, base() + 5 * 128 + 100);
    EXPECT_EQ(freeTotal(), before + 20) << "nothing forgotten";
}

TEST_F(MemaHeap, ReallocResizesInPlace) {
    memaReset(s_HeapBuf, 4096);
    u8 *a = (u8 *)memaAlloc(1024);
    u8 *b = (u8 *)memaAlloc(1024);
    ASSERT_EQ(b, a + 1024);
    // Returns 1 or 0 rather than a pointer, since the block never moves, and the caller supplies
    // the old size.
    EXPECT_EQ(memaRealloc(a, 1024, 512), 1);
    EXPECT_EQ(freeTotal(), 2048u + 512) << "the tail is free";
    EXPECT_EQ(memaRealloc(a, 512, 512), 1);
    EXPECT_EQ(freeTotal(), 2048u + 512);
    EXPECT_EQ(memaRealloc(a, 512, 1024), 1) << "grows back over its own tail";
    EXPECT_EQ(freeTotal(), 2048u);
    EXPECT_EQ(memaRealloc(a, 1024, 1100), 0) << "b follows";
    // Takes 1024 of the 2048 free bytes behind b, leaving the last 1024 at offset 3072 from a.
    EXPECT_EQ(memaRealloc(b, 1024, 2048), 1);
    EXPECT_EQ(freeTotal(), 1024u);
    EXPECT_EQ(memaAlloc(1024), a + 3072);
    EXPECT_EQ(memaRealloc(b, 2048, 2064), 0) << "nothing free after it";
}

TEST(MemaHeapAudit, RoomAuditReportsEveryOperation) {
    // This style starts the child afresh and runs the test from its beginning, so the child finds
    // the audit variable already set.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("QV_ROOM_AUDIT", "1", 1);
    // Sizes print in hex, so 4096 appears as 001000, while addresses differ between runs and are
    // matched by shape only. The second free of a is reported because its 256 bytes are still in
    // the table as free space.
    EXPECT_EXIT(
        {
            memaReset(s_HeapBuf, 4096);
            void *a = memaAlloc(256);
            memaFree(a, 256);
            memaFree(a, 256);
            memaFree(s_HeapBuf + 8192, 16);
            memaAlloc(0x2000);
            fprintf(stderr, "done\n");
            _exit(0);
        },
        ::testing::ExitedWithCode(0),
        "roomaudit: mema reset [0-9a-f]{8} \\+001000\n"
        "roomaudit: mema alloc [0-9a-f]{8} \\+000100\n"
        "roomaudit: mema free  [0-9a-f]{8} \\+000100\n"
        "roomaudit: mema free  [0-9a-f]{8} \\+000100\n"
        "roomaudit: \\*\\*\\* MEMA DOUBLE/BAD FREE [0-9a-f]{8} \\+000100 overlaps free space [0-9a-f]{8} \\+000100\n"
        "roomaudit: mema free  [0-9a-f]{8} \\+000010\n"
        "roomaudit: \\*\\*\\* MEMA FREE OUT OF HEAP [0-9a-f]{8} \\+000010 \\(heap [0-9a-f]{8} \\+001000\\)\n"
        "roomaudit: \\*\\*\\* MEMA ALLOC FAILED \\+002000\n"
        "done");
    unsetenv("QV_ROOM_AUDIT");
}

// --- Randomized run against a reference model ------------------------------

namespace {

// The model: the blocks the caller holds. Whatever the heap does, held
// blocks and free blocks must tile the heap exactly: nothing overlaps,
// nothing is lost while the table has room.
class MemaModel {
public:
    // Resetting here makes both sides agree at the start: nothing held, everything free. The
    // memory stays the caller's.
    MemaModel(u8 *heap, u32 size) : heap_(heap), size_(size) { memaReset(heap, size); }

    void check(const char *after) {
        SCOPED_TRACE(after);
        std::vector<Block> all = freeBlocks();
        // A full table may forget a free block, and the byte count below would then fail for a
        // permitted reason.
        ASSERT_LT(all.size(), (size_t)MEMA_SPACE_COUNT) << "the run must not fill the table";
        all.insert(all.end(), held_.begin(), held_.end());
        std::sort(all.begin(), all.end(), [](const Block &a, const Block &b) { return a.addr < b.addr; });
        // Kept in 64 bits so that a block's end cannot wrap around. Starting at the heap's base
        // also makes the first comparison catch a block below the heap.
        u64 total = 0, end = addrOf(heap_);
        for (const Block &b : all) {
            ASSERT_GE(b.addr, end) << "overlap at " << std::hex << b.addr;
            end = (u64)b.addr + b.size;
            total += b.size;
        }
        ASSERT_LE(end, (u64)addrOf(heap_) + size_);
        // With no overlap and nothing outside the heap, a total equal to the size also rules out
        // gaps.
        ASSERT_EQ(total, size_) << "bytes lost or doubled";
        expectSentinels();
    }

    void take(u32 amount) {
        void *p = memaAlloc(amount);
        // A refused request is not an error here, as free space may be too scattered, but the
        // check still runs to show that the failure lost nothing.
        if (p) held_.push_back({addrOf(p), amount});
        check("alloc");
    }
    void giveBack(size_t i) {
        memaFree((void *)(uintptr_t)held_[i].addr, held_[i].size);
        held_.erase(held_.begin() + i);
        check("free");
    }
    // Gives back the front part of a held block.
    void giveBackFront(size_t i, u32 bytes) {
        memaFree((void *)(uintptr_t)held_[i].addr, bytes);
        held_[i].addr += bytes;
        held_[i].size -= bytes;
        check("free front");
    }
    void resize(size_t i, u32 newSize) {
        s32 r = memaRealloc((void *)(uintptr_t)held_[i].addr, held_[i].size, newSize);
        if (newSize <= held_[i].size) {
            EXPECT_EQ(r, 1) << "shrinking always succeeds";
        }
        // A refused growth must leave the block as it was, so the old size is kept and the check
        // confirms it.
        if (r) held_[i].size = newSize;
        check("realloc");
    }
    void giveBackAll(void) {
        while (!held_.empty()) giveBack(held_.size() - 1);
    }
    size_t held(void) const { return held_.size(); }
    u32 heldSize(size_t i) const { return held_[i].size; }

private:
    u8 *heap_;
    u32 size_;
    std::vector<Block> held_;
};

// The standard fixes the generator's sequence, so a seed that fails can be run again with the same
// operations. The loop ends at the first fatal failure, because later steps would only repeat the
// damage.
void randomRun(u8 *heap, u32 size, unsigned seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    auto pick = [&](u32 n) { return (u32)(rng() % n); };
    MemaModel m(heap, size);
    for (int step = 0; step < 3000 && !::testing::Test::HasFatalFailure(); step++) {
        u32 op = pick(100);
        // With nothing held the only choice is to take. At 120 held blocks a draw below 45 falls
        // through to the next branch and frees one instead, which bounds the number of fragments.
        if (m.held() == 0 || (op < 45 && m.held() < 120)) {
            // About one request in eight may reach 32768 bytes; the others stop at 2048. Sizes are
            // multiples of 16.
            m.take(16 * (1 + pick(pick(8) == 0 ? 2048 : 128)));
        } else if (op < 75) {
            m.giveBack(pick((u32)m.held()));
        } else if (op < 82) {
            size_t i = pick((u32)m.held());
            // For 48 bytes the draw gives 16 or 32, so at least 16 remain. A 16-byte block is
            // skipped, as it would make the divisor in pick zero.
            if (m.heldSize(i) > 16) m.giveBackFront(i, 16 * (1 + pick(m.heldSize(i) / 16 - 1)));
        } else if (op < 92) {
            size_t i = pick((u32)m.held());
            m.resize(i, 16 * (1 + pick(256)));
        } else {
            memaSingleDefragPass();  // one tick
            m.check("merge pass");
        }
        // An extra pass mixed in between operations, so merging also happens at points the draw
        // did not choose; the next check covers its result.
        if (step % 7 == 0) memaSingleDefragPass();
    }
    m.giveBackAll();
    // Asking for the longest block forces complete merging, so any leftover split shows as a
    // smaller number.
    EXPECT_EQ(memaGetLongestFree(), size) << "everything given back merges into one block";
}

}  // namespace

TEST_F(MemaHeap, RandomRunMatchesTheModel) {
    for (unsigned seed : {1u, 2u, 3u, 4u}) randomRun(s_HeapBuf, 256 * 1024, seed);
}

TEST_F(MemaHeap, RandomRunAboveTheSignedRange) {
    // Addresses from 0x80000000 up are negative as the table's s32: every
    // comparison must still order them as addresses.
    const u32 at = 0x90000000u, size = 256 * 1024;
    void *heap = portHighMapAt(at, size);
    if (!heap) GTEST_SKIP() << "0x90000000 is taken in this process";
    for (unsigned seed : {5u, 6u}) randomRun((u8 *)heap, size, seed);
    munmap(heap, size);
}
