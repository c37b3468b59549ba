// Frame display-list memory: sizing from the option tokens, the allocators,
// the buffer swap and the net-match ring, and the stop on an area overflow.
#include <gtest/gtest.h>

#include "boss.h"
#include "game/core/dyn.h"
#include "game/player/player.h"
#include "core/memp_fixture.h"
#include "memp.h"
#include "port_mem.h"
#include "port_net.h"
#include "token.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// A fresh stage: the banks split by the given token string (the fixture's
// TestBanks puts them back), the players built, frame memory sized from the
// tokens.
void dynStartStage(const char *tokens, s32 players) {
    TestBanks::splitArena(tokens);
    reset_play_data_ptrs();
    init_player_data_ptrs_construct_viewports(players);
    dynInitMemory();
}

u32 dynSpan(u8 *const *table, int i) { return (u32)(table[i + 1] - table[i]); }

class DynMemory : public ::testing::Test {
protected:
    void SetUp() override {
        portNetSetMatchActive(0);
        dynStartStage("-ml0 -me0 -mgfx80 -mvtx20 -mt646 -ma001", 1);
    }
    void TearDown() override { portNetSetMatchActive(0); }
    TestBanks banks;
};

// Children re-run the test from the start, so they see the environment the
// parent set (the audit switch is read once per process).
class DynMemoryDeathTest : public DynMemory {
protected:
    void SetUp() override {
        savedStyle = GTEST_FLAG_GET(death_test_style);
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        DynMemory::SetUp();
    }
    void TearDown() override {
        DynMemory::TearDown();
        GTEST_FLAG_SET(death_test_style, savedStyle);
    }
    std::string savedStyle;
};

}  // namespace

TEST_F(DynMemory, TokensSizeBothBuffersDoubled) {
    struct Case {
        const char *tokens;
        s32 players;
        u32 gfx, vtx;
    };
    const Case cases[] = {
        {"-ml0 -me0 -mgfx80 -mvtx20 -mt646 -ma001", 1, 163840, 40960},  // front end
        {"-ml0 -me0 -mgfx100 -mvtx50 -mt700 -ma150", 2, 204800, 102400},
        {"-ml0 -me0 -mgfx130  -mvtx100 -mt390 -ma100", 4, 266240, 204800},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tokens);
        dynStartStage(c.tokens, c.players);
        EXPECT_EQ((u32)g_GfxSizesByPlayerCount[c.players - 1], c.gfx);
        EXPECT_EQ((u32)g_VtxSizesByPlayerCount[c.players - 1], c.vtx);
        for (int i = 0; i < 2; i++) {
            EXPECT_EQ(dynSpan(g_GfxBuffers, i), c.gfx);
            EXPECT_EQ(dynSpan(g_VtxBuffers, i), c.vtx);
        }
        EXPECT_EQ(g_GfxActiveBufferIndex, 0);
        EXPECT_EQ(g_GfxRequestedDisplayList, 0);
        EXPECT_EQ(g_GfxMemPos, g_VtxBuffers[0]);
        EXPECT_GE((uintptr_t)g_GfxBuffers[0], 0x10000000u);
    }
}

// A refused size token keeps the size the last stage used: stage after stage
// it neither grows nor shrinks.
TEST_F(DynMemory, RefusedSizeTokenKeepsTheLastSize) {
    testing::internal::CaptureStderr();
    for (int stage = 0; stage < 3; stage++) {
        SCOPED_TRACE(stage);
        dynStartStage("-ml0 -me0 -mgfx99999999 -mvtx-5 -mt646 -ma001", 1);
        EXPECT_EQ((u32)g_GfxSizesByPlayerCount[0], 163840u);
        EXPECT_EQ((u32)g_VtxSizesByPlayerCount[0], 40960u);
        EXPECT_EQ(dynSpan(g_GfxBuffers, 0), 163840u);
        EXPECT_EQ(dynSpan(g_VtxBuffers, 1), 40960u);
    }
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("qv: dyn: -mgfx99999999 is out of range (0 to 65536 KB), size kept\n"), std::string::npos)
        << err;
    EXPECT_NE(err.find("qv: dyn: -mvtx-5 is out of range"), std::string::npos) << err;
}

TEST_F(DynMemory, AllocatorsTakeWholeSixteenByteUnits) {
    std::vector<std::pair<void *, u32>> taken;
    u8 *before = g_GfxMemPos;
    taken.push_back({dynAllocate(1), 16});
    taken.push_back({dynAllocate(16), 16});
    taken.push_back({dynAllocate(17), 32});
    taken.push_back({dynAllocate(0), 0});
    taken.push_back({dynAllocateMatrix(), 64});
    taken.push_back({dynAllocateVertices(3), 48});
    taken.push_back({dynAllocateLights(2), 32});
    u8 *at = before;
    for (const auto &t : taken) {
        EXPECT_EQ(t.first, at) << "each allocation returns the old position";
        at += t.second;
    }
    EXPECT_EQ(g_GfxMemPos, at);
    EXPECT_EQ(dynGetFreeVtx(), 40960 - (s32)(at - before));
}

TEST_F(DynMemory, MasterListAndSwapAlternateBuffers) {
    Gfx *gdl = dynGetMasterDisplayList();
    EXPECT_EQ((u8 *)gdl, g_GfxBuffers[0]);
    EXPECT_EQ(g_GfxRequestedDisplayList, 1);
    EXPECT_EQ(dynGetFreeGfx(gdl), 163840 / 8);
    EXPECT_EQ(dynGetFreeGfx2(gdl + 100), 163840 / 8 - 100);
    dynAllocateVertices(4);

    EXPECT_EQ(dynSwapBuffers(), g_VtxBuffers[1]);
    EXPECT_EQ(g_GfxActiveBufferIndex, 1);
    EXPECT_EQ(g_GfxRequestedDisplayList, 0);
    EXPECT_EQ((u8 *)dynGetMasterDisplayList(), g_GfxBuffers[1]);
    EXPECT_EQ(dynGetFreeVtx(), 40960);

    EXPECT_EQ(dynSwapBuffers(), g_VtxBuffers[0]);
    EXPECT_EQ(g_GfxActiveBufferIndex, 0);
}

TEST_F(DynMemory, NetMatchRingVisitsSixteenSlotsThenBankBuffersReturn) {
    u8 *ownGfx0 = g_GfxBuffers[0];
    u8 *ownVtx0 = g_VtxBuffers[0];
    const u32 g = 163840, v = 40960;
    // The ring comes from the heap, whose large blocks the system may place
    // anywhere; one below 0x10000000 is refused and the frame stays in the
    // bank buffers. Where the heap places them low (a long-lived process,
    // the emulator's address space) the ring cannot be shown here.
    void *probe = aligned_alloc(64, 16 * (g + v));
    const bool highHeap = probe && (uintptr_t)probe >= 0x10000000u;
    free(probe);
    if (!highHeap) GTEST_SKIP() << "the heap hands out no ring-sized block above 0x10000000 in this process";
    portNetSetMatchActive(1);

    u8 *base = nullptr;
    for (int swap = 0; swap < 17; swap++) {
        SCOPED_TRACE(swap);
        u8 *pos = dynSwapBuffers();
        int i = g_GfxActiveBufferIndex;
        if (!base) base = g_GfxBuffers[i];
        u8 *slot = base + (u32)(swap % 16) * (g + v);
        EXPECT_EQ(g_GfxBuffers[i], slot);
        EXPECT_EQ(g_GfxBuffers[i + 1], slot + g);
        EXPECT_EQ(g_VtxBuffers[i], slot + g);
        EXPECT_EQ(g_VtxBuffers[i + 1], slot + g + v);
        EXPECT_EQ(pos, slot + g);
        EXPECT_TRUE(portIsDynVertexPointer(pos));
        EXPECT_TRUE(portDynFrameMemory(slot));
    }
    EXPECT_GE((uintptr_t)base, 0x10000000u);
    // The ring is memory that changes every frame, like the bank buffers.
    EXPECT_TRUE(portIsDynVertexPointer(base + 16 * (g + v) - 1));
    EXPECT_FALSE(portIsDynVertexPointer(base + 16 * (g + v)));

    portNetSetMatchActive(0);
    dynSwapBuffers();
    EXPECT_EQ(g_GfxBuffers[0], ownGfx0);
    EXPECT_EQ(g_GfxBuffers[2], ownGfx0 + 2 * g);
    EXPECT_EQ(g_VtxBuffers[0], ownVtx0);
    EXPECT_EQ(g_VtxBuffers[2], ownVtx0 + 2 * v);
    EXPECT_EQ(g_GfxMemPos, g_VtxBuffers[g_GfxActiveBufferIndex]);

    // A later match starts again at the first slot of the kept block.
    portNetSetMatchActive(1);
    dynSwapBuffers();
    EXPECT_EQ(g_GfxBuffers[g_GfxActiveBufferIndex], base);
}

TEST_F(DynMemory, HolesAndPointerQueriesCoverTheBankAreas) {
    std::vector<std::pair<void *, u32>> holes;
    static std::vector<std::pair<void *, u32>> *sink;
    sink = &holes;
    portDynHoles([](void *start, u32 size) { sink->push_back({start, size}); });
    ASSERT_EQ(holes.size(), 2u);
    EXPECT_EQ(holes[0].first, g_GfxBuffers[0]);
    EXPECT_EQ(holes[0].second, 2u * 163840);
    EXPECT_EQ(holes[1].first, g_VtxBuffers[0]);
    EXPECT_EQ(holes[1].second, 2u * 40960);

    EXPECT_TRUE(portDynFrameMemory(g_GfxBuffers[1]));
    EXPECT_FALSE(portIsDynVertexPointer(g_GfxBuffers[1]));
    EXPECT_TRUE(portIsDynVertexPointer(g_VtxBuffers[2] - 1));
    EXPECT_FALSE(portDynFrameMemory(g_VtxBuffers[2]));
    int local = 0;
    EXPECT_FALSE(portDynFrameMemory(&local));
}

TEST_F(DynMemory, MembarsDrawNothing) {
    Gfx list[2] = {};
    EXPECT_EQ(dynDrawMembars(list), 25);
    EXPECT_EQ(list[0].w0, 0u);
    EXPECT_EQ(dynCalculateMembarLength(membars_string1), 25);
    EXPECT_EQ(membars_string1[0], '>');
    EXPECT_EQ(membars_string3[24], '-');
}

TEST_F(DynMemoryDeathTest, DataAreaOverflowStopsWithTheSizes) {
    // Exactly filling the area is allowed; one unit more is not.
    EXPECT_EXIT(
        {
            dynAllocate(40960 - 64);
            dynAllocateMatrix();
            fprintf(stderr, "filled\n");
            dynAllocateVertices(1);
        },
        ::testing::ExitedWithCode(1),
        "filled\nqv: FATAL: dyn: data area of buffer 0 full: vertices needs 16 bytes, 0 of 40960 bytes left");
    EXPECT_EXIT(dynAllocate(40961), ::testing::ExitedWithCode(1),
                "qv: FATAL: dyn: data area of buffer 0 full: block needs 40976 bytes, 40960 of 40960 bytes left");
    EXPECT_EXIT(dynAllocateLights(-1), ::testing::ExitedWithCode(1), "data area of buffer 0 full: lights needs");
    EXPECT_EXIT(
        {
            dynSwapBuffers();
            dynAllocateVertices(0x10000000);
        },
        ::testing::ExitedWithCode(1), "data area of buffer 1 full: vertices needs 4294967295 bytes");
}

TEST_F(DynMemoryDeathTest, CommandOverrunStopsBeforeSubmission) {
    Gfx *gdl = dynGetMasterDisplayList();
    EXPECT_EQ(dynGetFreeGfx2(gdl + 163840 / 8), 0);
    EXPECT_EXIT(dynGetFreeGfx2(gdl + 163840 / 8 + 1), ::testing::ExitedWithCode(1),
                "qv: FATAL: dyn: command area of buffer 0 overrun: 163848 bytes of commands in 163840 bytes");
}

TEST_F(DynMemoryDeathTest, RoomAuditReportsSizesAndNearFullFrames) {
    setenv("QV_ROOM_AUDIT", "1", 1);
    EXPECT_EXIT(
        {
            Gfx *gdl = dynGetMasterDisplayList();
            dynAllocate(40960 - 512);
            for (int f = 0; f < 60; f++) portDynAuditFrameEnd(gdl + 10);
            exit(0);
        },
        ::testing::ExitedWithCode(0),
        "roomaudit: dyn init gfx=160KB vtx=40KB players=1 \\(mgfx tok found, mvtx tok found\\)\n"
        "roomaudit: \\*\\*\\* DYN POOL NEAR-FULL gfx=80/163840 vtx=40448/40960 f=1\n"
        "(.*\n)*"
        "roomaudit: dyn usage gfx=80/163840 \\(hi 80\\) vtx=40448/40960 \\(hi 40448\\)\n");
    unsetenv("QV_ROOM_AUDIT");
}

// A heap that hands out blocks below 0x10000000 (the floor raised here to
// stand for one): the net-match ring and the re-simulation scratch block are
// refused, each said once, and the frames stay in the stage bank.
TEST_F(DynMemoryDeathTest, HeapBlocksBelowTheFloorAreRefusedAndSaidOnce) {
    EXPECT_EXIT(
        {
            portHeapFloorSetForTest(UINTPTR_MAX);
            portNetSetMatchActive(1);
            for (int swap = 0; swap < 2; swap++) {
                dynSwapBuffers();
                // The bank's two buffers, still side by side.
                if (g_GfxBuffers[0] + 2 * 163840 != g_GfxBuffers[2] || g_VtxBuffers[0] + 2 * 40960 != g_VtxBuffers[2])
                    _exit(2);
            }
            for (int i = 0; i < 2; i++) {
                if (portBossSimScratchReserve(4096) != nullptr) _exit(3);
            }
            fprintf(stderr, "done\n");
            fflush(stderr);
            _exit(0);
        },
        ::testing::ExitedWithCode(0),
        "qv: dyn: no 3276800-byte net-match frame ring at or above 0x10000000 - frames stay in the stage bank\n"
        "qv: boss: no 4096-byte re-simulation scratch block at or above 0x10000000 - re-simulated ticks draw "
        "into the live frame buffer\n"
        "done\n");
}
