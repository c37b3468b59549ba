// Perception on a floor of two 16,000-unit tiles: sight with its one draw,
// clearance of short moves, distances of missing things, and the cadence of
// the QV_LOSDBG and QV_PADDBG lines.
#include <gtest/gtest.h>

#include "level/stan_fixture.h"
#include "prop/prop_fixture.h"

#include "game/chr/chr.h"
#include "game/chr/chrsight.h"
#include "game/level/bg.h"
#include "game/level/fog.h"
#include "game/level/lvl.h"
#include "game/player/player.h"
#include "game/prop/prop.h"
#include "random.h"

#include <float.h>
#include <math.h>
#include <stdlib.h>

#include <string>

namespace {

#define TILE 16000

class ChrSight : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pool.ok());
        StanGrid g = {1, 2, TILE, nullptr, nullptr};
        stanAddGrid(floor, g);
        floor.bind();
        player = testPlayerAt({{0, 0, 0}});
        const s32 rooms[] = {1, -1};
        chrProp = pool.addProp(PROP_TYPE_CHR, rooms);
        ASSERT_NE(chrProp, nullptr);
        savedTimer = g_GlobalTimer;
        savedFog = g_ScaledFarFogIntensity;
        g_ScaledFarFogIntensity = FLT_MAX; // no far fog unless a case sets one
        savedSeed = g_randomSeed;
        chrsightResetDebug();
    }
    void TearDown() override {
        g_GlobalTimer = savedTimer;
        g_ScaledFarFogIntensity = savedFog;
        g_randomSeed = savedSeed;
        unsetenv("QV_LOSDBG");
        unsetenv("QV_PADDBG");
        chrsightResetDebug();
        reset_play_data_ptrs();
        stanUnbindForTest();
    }
    StandTile *tileAt(f32 z) { return z < TILE ? floor.at(0) : floor.at(1); }
    // A character at (x, 0, z) facing +z (it has no model).
    void place(ChrRecord &chr, f32 x, f32 z) {
        chr = ChrRecord{};
        chr.prop = chrProp;
        chr.chrnum = 7;
        chr.chrwidth = 20;
        chr.chrheight = 185;
        chr.visionrange = 250;
        chr.chrseeshot = chr.chrseedie = chr.padpreset1 = chr.chrpreset1 = -1;
        chrProp->chr = &chr;
        chrProp->pos = {{x, 0, z}};
        chrProp->stan = tileAt(z);
    }
    // The player at a distance and an angle (degrees from the character's
    // facing, towards +x).
    void playerAt(f32 dist, f32 deg) {
        const f32 a = deg * 6.2831855f / 360.0f;
        player->pos = {{chrProp->pos.x + dist * sinf(a), 0, chrProp->pos.z + dist * cosf(a)}};
        player->stan = player->pos.x < 0 ? nullptr : tileAt(player->pos.z);
    }
    // Draws made since the state was `from`.
    static int drawsSince(u64 from) {
        int n = 0;
        while (from != g_randomSeed && n < 10) {
            randomGetNextFrom(&from);
            n++;
        }
        return n;
    }

    ScopedPropPool pool{4};
    StanFile floor;
    PropRecord *player = nullptr, *chrProp = nullptr;
    s32 savedTimer = 0;
    f32 savedFog = 0;
    u64 savedSeed = 0;
};

TEST_F(ChrSight, SightTable) {
    struct Case {
        const char *what;
        s32 sawAgo; // ticks since the last sighting, 0 never
        f32 dist, deg;
        f32 visionrange;
        s32 speedrating;
        f32 fog;  // far fog distance, 0 off
        s32 n;    // the chance's divisor less 1; -1 when no draw is made
        bool line; // the line of sight holds
    } cases[] = {
        {"seen 599 ticks ago, player behind", 599, 1000, 180, 250, 0, 0, -1, true},
        {"seen 600 ticks ago, player behind", 600, 1000, 180, 250, 0, 0, -1, true},
        {"inside 200 units with a short range", 0, 150, 0, 1, 0, 0, 0, true},
        {"beyond a short range", 0, 300, 0, 1, 0, 0, -1, true},
        {"inside 200 units but behind", 0, 150, 180, 1, 0, 0, -1, true},
        {"cone edge inside (109 degrees)", 0, 400, 109, 250, 100, 0, 0, true},
        {"cone edge outside (111 degrees)", 0, 400, 111, 250, 100, 0, -1, true},
        {"cone edge outside (249 degrees)", 0, 400, 249, 250, 100, 0, -1, true},
        {"cone edge inside (251 degrees)", 0, 400, 251, 250, 100, 0, 0, true},
        {"behind the far fog", 0, 1000, 0, 250, 0, 500, -1, true},
        {"off-centre factor 4 at 100 degrees", 0, 1600, 100, 250, 0, 0, 12, true},
        {"1 in 31 at 16,000 units", 0, 16000, 0, 250, 0, 0, 30, true},
        {"speed rating 127 (n clamped at 0)", 0, 16000, 0, 250, 127, 0, 0, true},
        {"speed rating 102 (n + 1 would be 0)", 0, 7000, 100, 250, 102, 0, 0, true},
        {"a wall between", 0, 8500, 270, 250, 100, 0, 0, false},
    };
    randomSetSeed(7);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ChrRecord chr;
        place(chr, 8000, 8000);
        chr.visionrange = c.visionrange;
        chr.speedrating = (s8)c.speedrating;
        g_GlobalTimer = 10000;
        chr.lastseetarget60 = c.sawAgo ? g_GlobalTimer - c.sawAgo : 0;
        g_ScaledFarFogIntensity = c.fog > 0 ? c.fog : FLT_MAX;
        playerAt(c.dist, c.deg);

        u64 next = g_randomSeed;
        const bool passes = c.n >= 0 && randomGetNextFrom(&next) % (u32)(c.n + 1) == 0;
        const bool want = c.line && (c.sawAgo == 599 || passes);
        const u64 before = g_randomSeed;
        EXPECT_EQ(chrCheckTargetInSight(&chr), want ? 1 : 0);
        EXPECT_EQ(drawsSince(before), c.n >= 0 ? 1 : 0);
        EXPECT_EQ(chr.lastseetarget60, want ? g_GlobalTimer : (c.sawAgo ? g_GlobalTimer - c.sawAgo : 0));
        if (want) {
            EXPECT_EQ(chr.lastknowntargetpos.z, player->pos.z);
            EXPECT_EQ(chr.targetTile, player->stan);
            EXPECT_EQ(chr.seen_jarn_time, g_GlobalTimer);
        }
    }
}

TEST_F(ChrSight, RecentlyAndFlags) {
    ChrRecord chr;
    place(chr, 8000, 500);
    g_GlobalTimer = 1000;
    EXPECT_FALSE(chrSawTargetRecently(&chr)); // never
    chrlvSetTargetToPlayer(&chr);
    EXPECT_TRUE(chrSawTargetRecently(&chr));
    g_GlobalTimer += 600;
    EXPECT_FALSE(chrSawTargetRecently(&chr));
    chrlvAlertGuardToPlayerPosition(&chr);
    EXPECT_TRUE(chrIsHearingJarn(&chr));
    EXPECT_TRUE(chrHeardTargetRecently(&chr));
    g_GlobalTimer += 599;
    EXPECT_TRUE(chrHeardTargetRecently(&chr));
}

TEST_F(ChrSight, ClearanceOfShortMoves) {
    ChrRecord chr;
    struct Case {
        const char *what;
        f32 x, z;
        s32 side; // facing side test; -1: straight back along -z
        f32 dist;
        bool clear;
    } cases[] = {
        {"room behind", 8000, 100, -1, 20, true},
        {"the wall 30 units behind", 8000, 30, -1, 20, false},
        {"the wall on the left (side 0)", 30, 5000, 0, 20, false},
        {"room on the right (side 1)", 30, 5000, 1, 20, true},
    };
    for (const Case &c : cases) {
        place(chr, c.x, c.z);
        coord3d back = {{0, 0, -1}};
        const s32 got = c.side < 0 ? chrlvTestClearanceAlong(chrProp, &back, c.dist)
                                   : chrlvTestSideClearanceFacing(&chr, c.side, c.dist);
        EXPECT_EQ(got, c.clear ? 1 : 0) << c.what;
        EXPECT_EQ(chr.hidden & CHRHIDDEN_MOVING, 0u) << c.what; // restored
    }
    // Straight above: clear without a line (even at the wall).
    place(chr, 8000, 1);
    coord3d above = {{8000, 500, 1}};
    EXPECT_EQ(chrlvTestClearanceTo(chrProp, &above), 1);
}

TEST_F(ChrSight, MissingThingsAreAtDistanceZero) {
    ChrRecord chr;
    place(chr, 8000, 500);
    EXPECT_EQ(chrGetDistanceToChr(&chr, 99), 0.0f);
    for (s32 pad : {9999, 10050, 9000}) {
        EXPECT_EQ(chrGetDistanceToPad(&chr, pad), 0.0f) << pad;
        EXPECT_EQ(chrGetDistanceFromJarnToPad(&chr, pad), 0.0f) << pad;
        EXPECT_FALSE(check_if_actor_is_at_preset(&chr, pad)) << pad;
        EXPECT_FALSE(check_if_room_for_preset_loaded(&chr, pad)) << pad;
        EXPECT_FALSE(chrIfInPadRoom(&chr, 253, pad)) << pad;
    }
}

TEST_F(ChrSight, DebugLineCadence) {
    setenv("QV_LOSDBG", "1", 1);
    setenv("QV_PADDBG", "1", 1);
    chrsightResetDebug();
    ChrRecord chr;
    place(chr, 8000, 500);
    g_GlobalTimer = 5000;
    auto lines = [](const std::string &log, const char *prefix) {
        int n = 0;
        for (size_t at = log.find(prefix); at != std::string::npos; at = log.find(prefix, at + 1)) n++;
        return n;
    };
    testing::internal::CaptureStderr();
    playerAt(1000, 180);
    chrCheckTargetInSight(&chr); // cone: a line
    chrCheckTargetInSight(&chr); // the same: none
    g_GlobalTimer += 300;
    chrCheckTargetInSight(&chr); // 300 ticks: none yet
    g_GlobalTimer += 1;
    chrCheckTargetInSight(&chr); // 301: a line
    chr.speedrating = 100;
    playerAt(1000, 0);
    chrCheckTargetInSight(&chr); // seen: a sight line and a los line
    chr.chrnum = 7 + 256;         // the same low byte: the same outcome stays silent
    chrCheckTargetInSight(&chr);
    chr.chrnum = 8;               // another character: its own lines
    chrCheckTargetInSight(&chr);
    chr.chrnum = 7;
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(log, "qv: sight: chr 7 cone dist=1000 visionrange=250.0 (limit 25000)"), 2) << log;
    EXPECT_EQ(lines(log, "qv: sight: chr 7 SEES dist=1000"), 1) << log;
    EXPECT_EQ(lines(log, "qv: los: chr 7 -> Jarn: unobstructed=1"), 1) << log;
    EXPECT_EQ(lines(log, "chr 263 "), 0) << log;
    EXPECT_EQ(lines(log, "qv: sight: chr 8 SEES"), 1) << log;
    EXPECT_EQ(lines(log, "qv: los: chr 8 -> Jarn: unobstructed=1"), 1) << log;
    EXPECT_EQ(lines(log, "(same tile)"), 2) << log;

    testing::internal::CaptureStderr();
    // Pads 9100 to 9132, which no setup holds: the 33rd stays silent.
    for (s32 pad = 9100; pad < 9133; pad++) check_if_actor_is_at_preset(&chr, pad);
    for (int i = 0; i < 60; i++) check_if_actor_is_at_preset(&chr, 9100); // the 61st test of pad 9100
    check_if_actor_is_at_preset(&chr, 9132);
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(log, "paddbg: "), 33) << log;
    EXPECT_EQ(lines(log, "paddbg: pad=9100 bound=0 stan=(nil) padroom=-1 jarnroom=1 padpos=(0,0,0)\n"), 2) << log;
    EXPECT_EQ(lines(log, "paddbg: pad=9132 "), 0) << log;
}

} // namespace

namespace {

// Off screen without a tile, or when the tile's room was not drawn this
// frame, before any view test.
TEST_F(ChrSight, OffScreenUnlessTheRoomWasDrawn) {
    const u8 saved = g_BgRoomInfo[1].room_rendered;
    g_BgRoomInfo[1].room_rendered = 0;
    coord3d pos = {{500, 0, 500}};
    EXPECT_EQ(chrIsPosOffScreen(&pos, nullptr), 1);
    EXPECT_EQ(chrIsPosOffScreen(&pos, floor.at(0)), 1);
    g_BgRoomInfo[1].room_rendered = saved;
}

} // namespace

#undef TILE
