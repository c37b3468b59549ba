// The level's test harnesses: the QV_CHEATS words, the dual-SRM gift, the
// weapons QV_SPAWNWEAPON names and where they land, the QV_GOTO walk and
// QV_INVIS, each driven pass by pass on a player of its own.
#include "game/level/lvl.h"
#include "game/level/lvl_internal.h"
#include "game/player/cheat.h"
#include "game/player/player.h"
#include "game/model/modelinst.h"
#include "game/prop/objinit.h"
#include "game/prop/propmodels.h"
#include "game/prop/prop.h"
#include "core/memp_fixture.h"
#include "prop/box_model.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Puts a player and prop owned by the test in place of the current player, so each harness can be
// driven pass by pass through lvlRenderHarnesses or lvlTickHarnesses. The harnesses keep state in
// globals, so SetUp and TearDown both reset it; otherwise a countdown or a walk would carry over
// into the next test.
class LevelHarness : public ::testing::Test {
protected:
    void SetUp() override {
        TestBanks::stagePlayers(1);
        saved_ = g_CurrentPlayer;
        pl_ = {};
        prop_ = {};
        pl_.prop = &prop_;
        prop_.stan = (StandTile *)&tile_;
        g_CurrentPlayer = &pl_;
        lvlHarnessTestReset();
        propsResetForTest();
        weaponPoolsReset();
        // Models 1 to 9 are loaded boxes, with instance slots for them (the
        // table filled first, so that its filling keeps off these rows).
        propModelHeader(0);
        modelmgrResetSlotCounts();
        // Sixteen slots leave room for the nine weapons that the largest test spawns.
        modelmgrAllocateModelSlots(16);
        for (int m = 1; m <= 9; m++) {
            // The table is global and its new rows point into box_, which dies with the fixture,
            // so the old rows are kept for TearDown to put back.
            savedRows_[m] = PitemZ_entries[m];
            PitemZ_entries[m] = {&box_.header, "PtestoneZ", 1.0f};
        }
        cheatDisableAllCheats();
        initCheatTextBuffer();
        // A countdown of n lets n passes go by and acts on the next: 60 here means the cheats come
        // on at pass 61, and 120 below means the weapons come at pass 121.
        g_PortCheatCountdown = 60;
        g_PortSpawnWepCountdown = 120;
    }
    void TearDown() override {
        for (const char *v : {"QV_CHEATS", "QV_SPAWNWEAPON", "QV_GOTO", "QV_INVIS"}) unsetenv(v);
        lvlHarnessTestReset();
        propsResetForTest();
        weaponPoolsReset();
        for (int m = 1; m <= 9; m++) PitemZ_entries[m] = savedRows_[m];
        modelmgrResetSlotCounts();
        cheatDisableAllCheats();
        initCheatTextBuffer();
        g_CurrentPlayer = saved_;
        // InvisEvenWhenEmpty leaves this at 0, which would hide the player in later tests.
        g_VisibleToGuardsFlag = 1;
    }
    // Runs n passes and returns what they printed on one stream: fd 1 is stdout, where the weapon
    // lines go, and any other value is stderr, where the goto lines go.
    static std::string passes(int n, int fd = 1) {
        fd == 1 ? testing::internal::CaptureStdout() : testing::internal::CaptureStderr();
        for (int i = 0; i < n; i++) lvlRenderHarnesses();
        return fd == 1 ? testing::internal::GetCapturedStdout() : testing::internal::GetCapturedStderr();
    }
    player pl_;
    PropRecord prop_;
    // Its address serves as the floor tile under the player; a null stan makes the weapon spawn
    // wait.
    int tile_ = 0;
    player *saved_ = nullptr;
    TestBanks banks_;
    // The last size, 5, is what the spawn trace prints as instsize.
    BoxModel box_{-5.0f, 5.0f, -5.0f, 5.0f, -5.0f, 5.0f, 5.0f, 1};
    // Indexed by model number, so row 0 stays unused.
    ItemModelFileRecord savedRows_[10] = {};
};

TEST_F(LevelHarness, CheatWordsTurnOnAtTheSixtyFirstPass) {
    setenv("QV_CHEATS", "Guns,Turbo", 1);
    passes(60);
    EXPECT_FALSE(cheatIsActive(3));
    passes(1);
    EXPECT_TRUE(cheatIsActive(3));
    // "Guns" alone brings both cheat 3 and infinite ammo; "Turbo" brings only the turbo mode.
    EXPECT_TRUE(cheatIsActive(CHEAT_INFINITE_AMMO));
    EXPECT_TRUE(cheatIsActive(CHEAT_TURBO_MODE));
    EXPECT_FALSE(cheatIsActive(CHEAT_INVISIBILITY));
    EXPECT_EQ(g_PortCheatCountdown, -1);
}

TEST_F(LevelHarness, DualSrmArrivesTwoHundredFortyPassesAfterTheWord) {
    // The word is found inside a longer string, so the x on either side does no harm.
    setenv("QV_CHEATS", "xDUALSRMx", 1);
    passes(61);
    passes(239);
    // 300 passes so far: the word is read on pass 61, and the gift is due 240 passes later, on
    // pass 301.
    EXPECT_EQ(pl_.hands[0].weapon_next_weapon, 0);
    passes(1);
    // Both hands are asked to switch to the Uzi.
    for (const hand &h : pl_.hands) {
        EXPECT_EQ(h.weapon_current_animation, GUN_ANIM_STATE_SWITCH_LOWER);
        EXPECT_EQ(h.weapon_next_weapon, 9);
    }
    EXPECT_EQ(g_PortDualSrmCountdown, -1);
}

// An entry is a model name or number with an optional ":item". Names ignore case but must match in
// full, so "rcp90m" gives nothing. A name brings its own item unless one is given, and a bare
// number gets item 0. Letters after a number are dropped, as in "300x:7", and empty or unknown
// entries are skipped without ending the list.
TEST_F(LevelHarness, SpawnWeaponEntries) {
    struct Case {
        const char *value;
        std::vector<std::pair<int, int>> want;
    } cases[] = {
        {"laser,187:5,rcp90mag,,x", {{187, 22}, {187, 5}, {130, 14}}},
        {"rcp90:3", {{197, 3}}},
        {"rcp90m", {}},
        {"LASER,Rcp90", {{187, 22}, {197, 14}}},
        {"12:,300x:7", {{12, 0}, {300, 7}}},
        {",,", {}},
    };
    for (const Case &c : cases) {
        LvlSpawnWeapon out[8];
        int n = lvlSpawnWeaponParse(c.value, out, 8);
        std::vector<std::pair<int, int>> got;
        for (int i = 0; i < n; i++) got.push_back({out[i].model, out[i].item});
        EXPECT_EQ(got, c.want) << c.value;
    }
}

TEST_F(LevelHarness, SpawnedWeaponsRingThePlayer) {
    setenv("QV_SPAWNWEAPON", "1,2,3,4,5,6,7,8,9", 1);
    prop_.pos = {{1000.0f, 50.0f, -200.0f}};
    passes(120);
    prop_.stan = nullptr;
    EXPECT_EQ(passes(1), "") << "no floor tile: tried again later";
    // The failed try on pass 121 sets a shorter wait of 60, so the spawn comes 61 passes later.
    EXPECT_EQ(g_PortSpawnWepCountdown, 60);
    prop_.stan = (StandTile *)&tile_;
    std::string out = passes(61);
    EXPECT_NE(out.find("qv: spawnweapon: model 1 item 0 -> spawned\n"), std::string::npos) << out;
    EXPECT_NE(out.find("qv: spawnweapon: model 9 item 0 -> spawned\n"), std::string::npos) << out;
    // All nine weapons spawn, but only eight are stored for the trace.
    ASSERT_EQ(g_PortSpawnWepCount, 8);
    const PropRecord *first = g_PortSpawnWepProps[0], *third = g_PortSpawnWepProps[2];
    // The first weapon lies 130 units along +Z and 20 above the player: z is -200 + 130 = -70.
    // Each further one turns 45 degrees, so the third lies 130 along +X, at 1130.
    EXPECT_FLOAT_EQ(first->pos.x, 1000.0f);
    EXPECT_FLOAT_EQ(first->pos.y, 70.0f);
    EXPECT_FLOAT_EQ(first->pos.z, -70.0f);
    EXPECT_NEAR(third->pos.x, 1130.0f, 0.01f);
    EXPECT_NEAR(third->pos.z, -200.0f, 0.01f);
    EXPECT_EQ(first->stan, prop_.stan);
    // Traced every 300th pass counting the spawn's own, the eight stored
    // ones only.
    std::string trace = passes(298);
    EXPECT_EQ(trace.find("qv: spawnweptrace: 7 pos="), std::string::npos) << trace;
    trace = passes(1);
    // The launch enables the prop (flag 4) and registers it in its tile's room.
    EXPECT_NE(trace.find("qv: spawnweptrace: 0 pos=(1000,70,-70) flags=4 onscreen=0 room0=0 scale=1.000000 "
                         "instsize=5.000000 visfrac=1.000000 timetoregen=0\n"),
              std::string::npos)
        << trace;
    EXPECT_NE(trace.find("qv: spawnweptrace: 7 pos="), std::string::npos);
    EXPECT_EQ(trace.find("qv: spawnweptrace: 8 "), std::string::npos);
    EXPECT_EQ(trace.find("spawnweapon"), std::string::npos) << "read once";
}

// The target lies straight along +Z, at bearing 0, so the error is minus the heading, wrapped to
// within 180 degrees. The stick's x is twice the error, held to 60 either way and cut to a whole
// number: 29.9 gives 59.8, then 59. The stick's y is 70 only while the error is under 30 degrees.
TEST_F(LevelHarness, GotoSteering) {
    struct Case {
        float heading;
        int x, y;
    } cases[] = {
        {330.0f, 60, 0},    // an error of exactly 30 degrees: no walking
        {330.1f, 59, 70},   // 29.9
        {315.0f, 60, 0},    // 45, clamped
        {15.0f, -30, 70},   // -15
        {200.0f, 60, 0},    // 160
        {170.0f, -60, 0},   // 190 wraps to -170
    };
    for (const Case &c : cases) {
        s32 x = 0, y = 0;
        lvlGotoSteer(0.0f, 100.0f, c.heading, &x, &y);
        EXPECT_EQ(x, c.x) << c.heading;
        EXPECT_EQ(y, c.y) << c.heading;
    }
}

TEST_F(LevelHarness, GotoWalksUntilArrivedOnce) {
    setenv("QV_GOTO", "100,0,200", 1);
    prop_.pos = {{100.0f, 900.0f, -100.0f}};
    pl_.vv_theta = 90.0f;
    std::string log = passes(61, 2);
    // A search from the end limited to position 0 matches only at the start, so this must be the
    // first line logged.
    EXPECT_EQ(log.rfind("qv: goto dist=300 err=-90 pos=(100 -100)\n", 0), 0u) << log;
    EXPECT_NE(log.find("qv: goto dist=300", 10), std::string::npos) << "again on the 61st pass";
    EXPECT_EQ(g_PortGotoActive, 1);
    // An error of -90 doubles to -180 and is held to -60; the player turns on the spot first.
    EXPECT_EQ(g_PortGotoStickX, -60);
    EXPECT_EQ(g_PortGotoStickY, 0);

    // Height does not count.
    prop_.pos = {{110.0f, -500.0f, 160.0f}};
    log = passes(5, 2);
    EXPECT_EQ(log.rfind("qv: goto ARRIVED t=", 0), 0u) << log;
    // Only x and z count: 10 and 40 off the target give the square root of 1700, about 41.2.
    EXPECT_NE(log.find(" (110 -500 160) dist=41.2\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("ARRIVED", 20), std::string::npos) << "once";
    EXPECT_EQ(g_PortGotoActive, 0);
    // Well away from the target again, yet arrival has ended the walk for good.
    prop_.pos = {{0.0f, 0.0f, 0.0f}};
    EXPECT_EQ(passes(5, 2), "") << "never steered again";
}

TEST_F(LevelHarness, GotoThatDoesNotParseStaysOff) {
    // One bad number rejects the whole value, although the other two are valid.
    setenv("QV_GOTO", "100,zero,200", 1);
    EXPECT_EQ(passes(3, 2), "");
    EXPECT_EQ(g_PortGotoActive, 0);
}

// Being set is what counts, not the text: without the variable the flag stays 1, and with an empty
// value it drops to 0.
TEST_F(LevelHarness, InvisEvenWhenEmpty) {
    lvlTickHarnesses();
    EXPECT_EQ(g_VisibleToGuardsFlag, 1);
    lvlHarnessTestReset();
    setenv("QV_INVIS", "", 1);
    lvlTickHarnesses();
    EXPECT_EQ(g_VisibleToGuardsFlag, 0);
}

}  // namespace
