// View and screen state: the two view records and their swap, the
// accessors, and the command words of the per-player view, the split-screen
// borders, the screen fills and the depth buffer.
#include <gtest/gtest.h>

#include "game/core/dyn.h"
#include "game/core/rsp.h"
#include "game/player/player.h"
#include "game/core/viewport.h"
#include "core/memp_fixture.h"
#include "gfx/gfx_words.h"
#include "memp.h"
#include "port_mem.h"
#include "port_net.h"
#include "token.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

// The records as the program starts, copied before main (the table itself is
// constant-initialised), whatever other tests do to them later.
static const VideoSettings sViAtStart[VI_RECORD_COUNT] = {g_ViDataArray[0], g_ViDataArray[1]};

namespace {

// Command words hold 32 bits, so expected addresses are cut to their low 32 bits in the same way
// before they are compared.
u32 addr(const void *p) { return (u32)(uintptr_t)p; }

// A stage with the given number of local players, the view records fresh and
// the current view set to the given rectangle.
class ViewTest : public ::testing::Test {
protected:
    // The whole table and both indexes are saved, since the records are globals that other tests
    // in the program also use.
    VideoSettings saved[VI_RECORD_COUNT];
    u8 savedFront, savedBack;
    TestBanks banks;

    // Saving comes first, before anything is overwritten. The match flag is cleared before the
    // stage is built, and viInitVideoSettings runs last, so each test begins with one player and
    // freshly assigned frame buffers.
    void SetUp() override {
        memcpy(saved, g_ViDataArray, sizeof saved);
        savedFront = g_ViFrontIndex;
        savedBack = g_ViBackIndex;
        // Start from the program's records: a stage load elsewhere leaves its
        // depth range and view sizes in them.
        memcpy(g_ViDataArray, sViAtStart, sizeof g_ViDataArray);
        portNetSetMatchActive(0);
        stage(1);
        viInitVideoSettings();
    }
    // The front and back pointers are derived again from the restored indexes; left alone, they
    // could disagree with them after a test with an odd number of swaps. Colour mode, resolution
    // and current player are reset here as well, so tests may change them without cleaning up.
    void TearDown() override {
        memcpy(g_ViDataArray, saved, sizeof saved);
        g_ViFrontIndex = savedFront;
        g_ViBackIndex = savedBack;
        g_ViFrontData = &g_ViDataArray[g_ViFrontIndex];
        g_ViBackData = &g_ViDataArray[g_ViBackIndex];
        g_viColorOutputMode = 1;
        resolution = 0;
        set_cur_player(0);
        portNetSetMatchActive(0);
        zbufDeallocate();
    }

    // May be called again within a test to change the number of players. The arena is split afresh
    // first, and the depth buffer is dropped because it comes from the stage pool and would
    // otherwise refer to the previous layout. The next use allocates a new one.
    void stage(s32 players) {
        banks.splitArena("-ml0 -me0 -mgfx100 -mvtx50 -mt700 -ma400");
        reset_play_data_ptrs();
        init_player_data_ptrs_construct_viewports(players);
        dynInitMemory();
        zbufDeallocate();
    }

    // The player has to be chosen first: the size and position setters write not only to the back
    // record but also to the current player.
    static void view(s32 player, int w, int h, int left, int top) {
        set_cur_player(player);
        viSetViewSize(w, h);
        viSetViewPosition(left, top);
    }
};

using ViRecord = ViewTest;
using ViCommands = ViewTest;
using ZBuf = ViewTest;

}  // namespace

// Reads only the copy taken before main, so it needs no fixture and does not depend on the order
// of the tests.
TEST(ViRecordStart, BothRecordsStartWithTheConsoleDefaults) {
    for (const VideoSettings &vi : sViAtStart) {
        EXPECT_EQ(vi.mode, 0);
        EXPECT_EQ(vi.x, 320);
        EXPECT_EQ(vi.y, 240);
        EXPECT_EQ(vi.fovy, 60.0f);
        EXPECT_EQ(vi.aspect, 1.3333334f);
        EXPECT_EQ(vi.znear, 30.0f);
        EXPECT_EQ(vi.zfar, 10000.0f);
        EXPECT_EQ(vi.bufx, 320);
        EXPECT_EQ(vi.bufy, 240);
        EXPECT_EQ(vi.viewx, 320);
        EXPECT_EQ(vi.viewy, 240);
        EXPECT_EQ(vi.viewleft, 0);
        EXPECT_EQ(vi.viewtop, 0);
        EXPECT_EQ(vi.usezbuf, 1);
        EXPECT_EQ(vi.framebuf, nullptr);
    }
}

// After set-up record 0 is in front and record 1 is drawn to. Each swap exchanges them, returns
// the buffer that was in front until then and copies the settings into the new back record. A
// value set once therefore carries on through later frames.
TEST_F(ViRecord, SwapsCarryTheSettingsAndAlternateFrameBuffers) {
    EXPECT_EQ(viGetFrameBuf1(), cfb_16[0]);
    EXPECT_EQ(viGetFrameBuf2(), cfb_16[1]);
    viSetFovY(45.0f);

    EXPECT_EQ(video_related_8(), cfb_16[0]);
    EXPECT_EQ(g_ViBackData, &g_ViDataArray[0]);
    EXPECT_EQ(viGetFrameBuf1(), cfb_16[1]);
    EXPECT_EQ(g_ViFrontData->fovy, 45.0f) << "the front record keeps what the frame was drawn with";
    EXPECT_EQ(viGetFovY(), 45.0f) << "the next frame starts from the last one's settings";

    EXPECT_EQ(video_related_8(), cfb_16[1]);
    EXPECT_EQ(viGetFrameBuf1(), cfb_16[0]);
    VideoSettings a = g_ViDataArray[0], b = g_ViDataArray[1];
    // The frame buffer is the one field in which the records must differ, so it is blanked before
    // the rest is compared byte by byte.
    a.framebuf = b.framebuf = nullptr;
    EXPECT_EQ(memcmp(&a, &b, sizeof a), 0);
}

TEST_F(ViRecord, TheSwapHandsTheDrawnBufferToTheNextGraphicsTask) {
    // In 16-bit colour the buffers alternate: the first frame is drawn in buffer 1 and the second
    // in buffer 0. In mode 0 the task gets the start of the buffers after either swap.
    struct {
        s32 colourMode;
        int swaps;
        const u16 *cfb; // the back buffer of the frame just drawn; in 32-bit colour always the first
    } cases[] = {{1, 1, cfb_16[1]}, {1, 2, cfb_16[0]}, {0, 1, cfb_16[0]}, {0, 2, cfb_16[0]}};
    s32 savedMode = g_viColorOutputMode;
    for (const auto &c : cases) {
        // Starts each case again from the same record and buffer, so the number of swaps alone
        // decides which buffer is expected.
        viInitVideoSettings();
        g_viColorOutputMode = c.colourMode;
        for (int i = 0; i < c.swaps; i++) video_related_8();
        EXPECT_EQ(g_gfxTaskSettingsList->cfb, (u32)(uintptr_t)c.cfb) << c.colourMode << " " << c.swaps;
    }
    g_viColorOutputMode = savedMode;
}

// The setters have two targets: the back record and the matching fields of the current player,
// which hold floats and derived values such as half the height, 200 / 2 = 100.
TEST_F(ViRecord, AccessorsWriteTheBackRecordAndTellThePlayer) {
    view(0, 300, 200, 10, 20);
    EXPECT_EQ(viGetViewWidth(), 300);
    EXPECT_EQ(viGetViewHeight(), 200);
    EXPECT_EQ(viGetViewLeft(), 10);
    EXPECT_EQ(viGetViewTop(), 20);
    EXPECT_EQ(g_CurrentPlayer->c_screenwidth, 300.0f);
    EXPECT_EQ(g_CurrentPlayer->c_halfheight, 100.0f);
    EXPECT_EQ(g_CurrentPlayer->c_screenleft, 10.0f);
    EXPECT_EQ(g_CurrentPlayer->c_screentop, 20.0f);
    EXPECT_EQ(g_ViFrontData->viewx, 320) << "the front record is untouched";

    // 16-bit fields come back zero-extended.
    viSetXY(-1, 200);
    // The fields are unsigned, so -1 reads back as 65,536 - 1 = 65,535, and the -2 below as
    // 65,534.
    EXPECT_EQ(viGetX(), 65535);
    viSetBuf(640, -2);
    EXPECT_EQ(viGetBufX(), 640);
    EXPECT_EQ(viGetBufY(), 65534);

    // The first argument is not stored as an angle but turned into the aspect: 80 / 60 =
    // 1.3333334.
    viSetFov(80.0f, 60.0f);
    EXPECT_EQ(viGetFovY(), 60.0f);
    EXPECT_EQ(g_ViBackData->aspect, 1.3333334f);
    viSetZRange(10.0f, 500.0f);
    f32 range[2] = {};
    viGetZRange(range);
    EXPECT_EQ(range[0], 10.0f);
    EXPECT_EQ(range[1], 500.0f);
    EXPECT_EQ(g_CurrentPlayer->c_perspnear, 10.0f);
    EXPECT_EQ(g_CurrentPlayer->c_perspfovy, 60.0f);
    EXPECT_EQ(g_CurrentPlayer->c_perspaspect, 1.3333334f);
}

TEST_F(ViRecord, VideoModeSetsPictureAndBufferSize) {
    struct Case {
        int mode, x, y;
    };
    const Case cases[] = {{0, 320, 240}, {1, 320, 240}, {2, 640, 480}};
    for (const Case &c : cases) {
        viSetVideoMode(c.mode);
        EXPECT_EQ(g_ViBackData->mode, c.mode);
        EXPECT_EQ(viGetX(), c.x);
        EXPECT_EQ(viGetY(), c.y);
        EXPECT_EQ(viGetBufX(), c.x);
        EXPECT_EQ(viGetBufY(), c.y);
    }
    // An unknown mode is ignored as a whole, so both the mode and the 640 wide picture of the last
    // case remain.
    viSetVideoMode(3);
    EXPECT_EQ(g_ViBackData->mode, 2) << "modes outside 0..2 change nothing";
    EXPECT_EQ(viGetX(), 640);
}

// The strength is limited to 0..14 and then cut to a whole number, so 7.9 is kept as 7 and not
// rounded to 8.
TEST_F(ViRecord, ShakeIsClampedAndTruncated) {
    struct Case {
        f32 in;
        s32 stored;
    };
    const Case cases[] = {{20.0f, 14}, {-3.0f, 0}, {7.9f, 7}, {14.0f, 14}, {0.5f, 0}};
    for (const Case &c : cases) {
        // Cleared for each case so that the 10 below proves this very call started the timer,
        // including the calls whose strength ends up as 0.
        g_ViShakeTimer = 0;
        viShake(c.in);
        EXPECT_EQ(g_ViShakeIntensity, c.stored) << c.in;
        EXPECT_EQ(g_ViShakeTimer, 10u);
    }
}

TEST_F(ViCommands, PlayerViewLoadsViewportProjectionAndColourImage) {
    view(0, 320, 200, 0, 20);
    Gfx list[8];
    // Noted before the call, because the projection matrix is placed at the graphics memory
    // position of that moment and the call moves the position on.
    u8 *matrixAt = g_GfxMemPos;
    Gfx *end = viSetupCurrentPlayerView(list);
    Vp *vp = &g_CurrentPlayer->viewports[g_ViBackIndex];
    // The viewport belongs to the back record, one per player and record. The last word pair sets
    // the colour image to the back buffer; its 0x13F is the width of 320 minus one.
    expectGfxWords(gfxWords(list, end), {{0x03800010, addr(vp)},
                                         {0x01030040, addr(matrixAt)},
                                         {0xBC00000E, g_viPerspNorm},
                                         {0xFF10013F, addr(cfb_16[1])}});
    // Viewport values are in quarter pixels. The scale is half the size, 160 x 4 = 640 and 100 x 4
    // = 400. The centre is 160 x 4 = 640 across and (20 + 100) x 4 = 480 down.
    EXPECT_EQ(vp->vp.vscale[0], 640);
    EXPECT_EQ(vp->vp.vscale[1], 400);
    EXPECT_EQ(vp->vp.vtrans[0], 640);
    EXPECT_EQ(vp->vp.vtrans[1], 480);
    EXPECT_EQ((void *)g_viProjectionMatrix, (void *)matrixAt);
    EXPECT_EQ(g_CurrentPlayer->projmatrix, g_viProjectionMatrix);
    EXPECT_EQ((void *)g_CurrentPlayer->projmatrixf, (void *)g_viProjectionMatrixF);
    // Element (2,3) is -1: integer half in the low half of word 5, no fraction.
    EXPECT_EQ(g_viProjectionMatrix->m[1][1] & 0xFFFF, 0xFFFFu);
    EXPECT_EQ(g_viProjectionMatrix->m[3][1] & 0xFFFF, 0u);

    // In 32-bit colour the pixel size in the command changes, and the image starts at the first
    // buffer even though the back record is still number 1.
    viSetColorMode32Bit();
    end = viSetupCurrentPlayerView(list);
    EXPECT_EQ(list[3].w0, 0xFF18013Fu);
    EXPECT_EQ(list[3].w1, addr(cfb_16));
}

// Values below 1 and text that is no number both act as 1, so the far plane can only move away.
// With 4 it goes from 10,000 to 40,000, which the two depth elements of the matrix must reflect.
TEST_F(ViCommands, FarPlaneMultiplierNeverShortensTheView) {
    struct Case {
        const char *env;
        f32 multiplier;
    };
    const Case cases[] = {{nullptr, 1.0f}, {"0.5", 1.0f}, {"4", 4.0f}, {"junk", 1.0f}};
    Gfx list[8];
    for (const Case &c : cases) {
        SCOPED_TRACE(c.env ? c.env : "(unset)");
        if (c.env) setenv("QV_GLFARX", c.env, 1);
        else unsetenv("QV_GLFARX");
        // A value of -1 marks the variable as not read yet; without it the second and later cases
        // would keep the first multiplier.
        g_viFarMultiplier = -1.0f;
        viSetupCurrentPlayerView(list);
        EXPECT_EQ(g_viFarMultiplier, c.multiplier);
        // These are the near and far planes of the start-up records, which SetUp puts back before
        // each test.
        f32 n = 30.0f, f = 10000.0f * c.multiplier;
        EXPECT_FLOAT_EQ(g_viProjectionMatrixF[2][2], (n + f) / (n - f));
        EXPECT_FLOAT_EQ(g_viProjectionMatrixF[3][2], 2.0f * n * f / (n - f));
        // Read once: a later change of the variable has no effect.
        setenv("QV_GLFARX", "8", 1);
        viSetupCurrentPlayerView(list);
        EXPECT_EQ(g_viFarMultiplier, c.multiplier);
    }
    unsetenv("QV_GLFARX");
    // Leaves the multiplier unread, so that later tests do not inherit the value of the last case.
    g_viFarMultiplier = -1.0f;
}

TEST_F(ViCommands, SplitScreenBandsAndDividers) {
    const GfxWords fillCycle = {0xBA001402, 0x00300000};
    // Coordinates are in quarter pixels, 12 bits each: 0x500 / 4 = 320 and 0x3C0 / 4 = 240, so the
    // scissor covers the full screen whatever the view is.
    const GfxWords scissor = {0xED000000, 0x005003C0};
    const GfxWords black = {0xF7000000, 0x00010001};
    const GfxWords sync = {0xE7000000, 0};
    // A fill gives the lower right corner first, then the upper left, both inclusive. 0xF64FC04C
    // ends at x 0x4FC / 4 = 319 and y 0x4C / 4 = 19, the band above a view at top 20. The dividers
    // are two pixels thick, rows 119..120 and columns 159..160. With three players the free
    // quarter, x 161..319 and y 121..239, is filled too. Only the first player's view draws
    // dividers, and a net match with two pads gets the bands of a single view.
    struct Case {
        const char *name;
        s32 players;
        bool netMatch;
        s32 player;
        int w, h, left, top;
        std::vector<GfxWords> fills; // each followed by a pipe sync
    };
    const Case cases[] = {
        {"one view 320x200 at top 20", 1, false, 0, 320, 200, 0, 20,
         {{0xF64FC04C, 0x00000000}, {0xF64FC3BC, 0x00000370}}},
        {"one full-screen view", 1, false, 0, 320, 240, 0, 0, {}},
        {"two views, first player", 2, false, 0, 320, 110, 0, 0,
         {{0xF64FC3BC, 0x00000370}, {0xF64FC1E0, 0x000001DC}}},
        {"two views, second player", 2, false, 1, 320, 120, 0, 120, {}},
        {"three views, first player", 3, false, 0, 160, 120, 0, 0,
         {{0xF64FC1E0, 0x000001DC}, {0xF62803BC, 0x0027C000}, {0xF64FC3BC, 0x002841E4}}},
        {"four views, first player", 4, false, 0, 160, 120, 0, 0,
         {{0xF64FC1E0, 0x000001DC}, {0xF62803BC, 0x0027C000}}},
        {"four views, last player", 4, false, 3, 160, 120, 160, 120, {}},
        {"net match with two local pads", 2, true, 0, 320, 200, 0, 20,
         {{0xF64FC04C, 0x00000000}, {0xF64FC3BC, 0x00000370}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The stage is built before the match flag goes up and the view is set last, as building
        // the stage again creates the player that the view is written to.
        stage(c.players);
        portNetSetMatchActive(c.netMatch);
        view(c.player, c.w, c.h, c.left, c.top);
        // These three commands are emitted even when no fill follows.
        std::vector<GfxWords> want = {fillCycle, scissor, black};
        for (const GfxWords &f : c.fills) {
            want.push_back(f);
            want.push_back(sync);
        }
        Gfx list[32];
        expectGfxWords(gfxWords(list, viSetupScreensForNumPlayers(list)), want);
        // Lowered again before the next case, so its stage is built without a match running.
        portNetSetMatchActive(0);
    }
}

TEST_F(ViCommands, FillScreenAndFillColour) {
    Gfx list[8];
    expectGfxWords(gfxWords(list, viFillScreen(list)),
                   {{0xBA001402, 0x00300000}, {0xF64FC3BC, 0x00000000}, {0xE7000000, 0}});

    // In 16-bit colour each channel keeps its top five bits and the last bit is set: 255, 128, 0
    // becomes 31, 16, 0, 1 = 0xFC01, and the pixel is written twice to fill the word. In 32-bit
    // colour the word is one pixel with an alpha of 255. The hint word carries the full 8-bit
    // channels in both modes.
    struct Case {
        int r, g, b;
        u32 hint, fill16, fill32;
    };
    const Case cases[] = {
        {255, 128, 0, 0x46FF8000, 0xFC01FC01, 0xFF8000FF},
        {0, 0, 0, 0x46000000, 0x00010001, 0x000000FF},
        {8, 16, 255, 0x460810FF, 0x08BF08BF, 0x0810FFFF},
    };
    for (const Case &c : cases) {
        viSetColorMode16Bit();
        expectGfxWords(gfxWords(list, viSetFillColor(list, c.r, c.g, c.b)),
                       {{0xC0000000, c.hint}, {0xF7000000, c.fill16}});
        viSetColorMode32Bit();
        expectGfxWords(gfxWords(list, viSetFillColor(list, c.r, c.g, c.b)),
                       {{0xC0000000, c.hint}, {0xF7000000, c.fill32}});
    }
}

// With the depth buffer off, the list comes back without a single command and nothing is
// allocated.
TEST_F(ViCommands, DepthClearOnlyWhenTheViewUsesIt) {
    Gfx list[16];
    viSetUseZBuf(0);
    EXPECT_EQ(viClearZBufCurrentPlayer(list), list);
    EXPECT_EQ(z_buffer, 0u);
    viSetUseZBuf(1);
    Gfx *end = viClearZBufCurrentPlayer(list);
    // Ten is the two commands of zbufInit plus the eight of zbufClearCurrentPlayer, as the tests
    // below list them. That puts the depth image at index 1 and the colour image, aimed at the
    // same memory for the clear, at index 4.
    ASSERT_EQ(end - list, 10);
    EXPECT_NE(z_buffer, 0u) << "allocated on first use";
    EXPECT_EQ(list[1].w0, 0xFE000000u);
    EXPECT_EQ(list[1].w1, z_buffer);
    EXPECT_EQ(list[4].w1, z_buffer);
}

// The size is width x height x 2 bytes plus 64 spare bytes, which leave room to move the start up
// to a multiple of 64: 320 x 240 x 2 + 64 = 153,664. With two or more players only half the height
// is allocated.
TEST_F(ZBuf, AllocationSizeFollowsResolutionAndLayout) {
    struct Case {
        s32 hires, players;
        s32 width, height;
        u32 bytes;
    };
    const Case cases[] = {
        {1, 1, 440, 330, 290464},
        {0, 1, 320, 240, 153664},
        {0, 2, 320, 120, 76864},
        {0, 4, 320, 120, 76864},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        stage(c.players);
        resolution = c.hires;
        // Measured after the stage is built, so the difference holds the depth buffer alone.
        u32 before = mempGetBankSizeLeft(MEMPOOL_STAGE);
        zbufAllocate();
        EXPECT_EQ(before - mempGetBankSizeLeft(MEMPOOL_STAGE), c.bytes);
        EXPECT_EQ(z_buffer_width, c.width);
        EXPECT_EQ(z_buffer_height, c.height);
        EXPECT_EQ(z_buffer % 64, 0u);
        EXPECT_GE(z_buffer, 0x10000000u);
    }
}

// With several players the buffer covers 120 rows and the upper and lower views share it. A lower
// view starts at row 120, so the image address is moved back by 120 x 320 x 2 = 76,800 bytes, and
// row 120 then falls on the first row of the buffer. With three or four players, player 1 is still
// in the upper half.
TEST_F(ZBuf, LowerViewsPointTheDepthImageOneHalfEarly) {
    struct Case {
        s32 players, player;
        u32 offset;
    };
    const Case cases[] = {
        {1, 0, 0}, {2, 0, 0}, {2, 1, 76800}, {3, 1, 0}, {3, 2, 76800}, {4, 1, 0}, {4, 2, 76800}, {4, 3, 76800},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.players << " players, player " << c.player);
        stage(c.players);
        set_cur_player(c.player);
        Gfx list[2];
        Gfx *end = zbufInit(list);
        ASSERT_NE(z_buffer, 0u);
        expectGfxWords(gfxWords(list, end), {{0xE7000000, 0}, {0xFE000000, z_buffer - c.offset}});
    }
}

TEST_F(ZBuf, ClearFillsTheCurrentViewsColumns) {
    // Handed over through zbufSetBuffer, so the expected address is known without an allocation.
    // It has the size and the 64-byte alignment of a split-screen buffer.
    alignas(64) static u16 depth[320 * 120];
    // The clear covers rows 0..119 (0x1DC / 4 = 119) even for a lower view, since the buffer holds
    // only that half. Columns are limited to the player's own side, because the neighbour's depth
    // values lie in the same rows: 0x27C / 4 = 159 ends the left half and 0x280 / 4 = 160 starts
    // the right one.
    struct Case {
        s32 players, player;
        u32 fillW0, fillW1;
    };
    const Case cases[] = {
        {4, 3, 0xF64FC1DC, 0x00280000},  // right half: x 160..319
        {4, 0, 0xF627C1DC, 0x00000000},  // left half: x 0..159
        {4, 1, 0xF64FC1DC, 0x00280000},
        {2, 1, 0xF64FC1DC, 0x00000000},  // two views span the width
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.players << " players, player " << c.player);
        stage(c.players);
        set_cur_player(c.player);
        zbufSetBuffer(depth, 320, 120);
        Gfx list[8];
        // The depth buffer is set as the colour image here, which lets an ordinary rectangle fill
        // write the depth value 0xFFFC, two pixels to a word.
        expectGfxWords(gfxWords(list, zbufClearCurrentPlayer(list)), {{0xE7000000, 0},
                                                                      {0xB900031D, 0},
                                                                      {0xFF10013F, addr(depth)},
                                                                      {0xBA001402, 0x00300000},
                                                                      {0xF7000000, 0xFFFCFFFC},
                                                                      {0xED000000, 0x005003C0},
                                                                      {c.fillW0, c.fillW1},
                                                                      {0xE7000000, 0}});
    }
}

TEST_F(ZBuf, StageStartForgetsTheBufferAndClearsFrameBuffers) {
    Gfx list[2];
    zbufInit(list);
    ASSERT_NE(z_buffer, 0u);
    // Marks a pixel in the second frame buffer, so the check below shows that the clearing goes
    // beyond the first one.
    cfb_16[1][100] = 0x1234;
    viInitBuffers();
    EXPECT_EQ(z_buffer, 0u);
    EXPECT_EQ(cfb_16[1][100], 0);
}
