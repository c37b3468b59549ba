// The AI interpreter's chr commands: tests of self and of other chrs (any-bit
// and all-bit masks, missing chrs, health in tenths), self's settings held
// at 255 and 0 and the signed ones, chr ids 248 to 253, the list's random
// byte; then on stage 33 of the test cartridge: distances in decimetres and
// angles in 1/256 turns, chasing refused, teleports (pad 9000, bound pads,
// the player's collision record), hits, grenades, item drops, clones and
// AI_TRYGiveMeItem under the enemy-rockets cheat.
#include "chr/ai_chr_fixture.h"
#include "chr/ai_setup_fixture.h"
#include "level/level_fixture.h"

#include "game/chr/ai.h"
#include "game/chr/aicmds.h"
#include "game/chr/ailist.h"
#include "game/chr/chr.h"
#include "game/chr/chrsight.h"
#include "game/chr/chrtravel.h"
#include "game/model/anim.h"
#include "game/model/animlists.h"
#include "game/model/animtable.h"
#include "game/model/modelinst.h"
#include "game/player/cheat.h"
#include "game/player/items.h"
#include "game/player/player.h"
#include "game/prop/initobjects.h"
#include "game/prop/objmove.h"
#include "game/chr/chrshothit.h"
#include "game/prop/prop.h"
#include "game/prop/propmodels_table.h"
#include "game/prop/setup.h"
#include "game/prop/setupfile.h"
#include "game/prop/weaponobj.h"
#include "port_settings.h"
#include "random.h"

#include "../../tools/testcart_ai.h"
#include "../../tools/testcart_levels.h"

#include <math.h>
#include <stdlib.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

#define HI(v) (u8)((v) >> 8)
#define LO(v) (u8)((v)&0xFF)
// The label every conditional command of these tests jumps to.
#define L AI_ONE_LABEL

// Five fake chrs (7 to 11), found as background records by number.
class AiChrCmds : public ::testing::Test {
  protected:
    void SetUp() override {
        savedChrs = g_ActiveChrs;
        savedCount = g_ActiveChrsCount;
        savedSeed = g_randomSeed;
        reset();
        g_ActiveChrs = chrs;
        g_ActiveChrsCount = 5;
        aiResetLog();
    }
    void TearDown() override {
        g_ActiveChrs = savedChrs;
        g_ActiveChrsCount = savedCount;
        g_randomSeed = savedSeed;
        aiResetLog();
    }
    void reset() {
        for (s32 i = 0; i < 5; i++) {
            chrs[i] = ChrRecord{};
            chrs[i].chrnum = (s16)(7 + i);
            chrs[i].chrseeshot = chrs[i].chrseedie = chrs[i].chrpreset1 = -1;
            chrs[i].actiontype = ACT_STAND;
        }
    }
    ChrRecord chrs[5];
    OneCommand one;

  private:
    ChrRecord *savedChrs = nullptr;
    s32 savedCount = 0;
    u64 savedSeed = 0;
};

// Conditional commands on self (chr 7) and chr 8, and the missing-chr rules
// (chr 42 does not exist).
TEST_F(AiChrCmds, ConditionsTakenOrNot) {
    struct Case {
        const char *what;
        std::vector<u8> cmd;
        std::function<void(ChrRecord &self, ChrRecord &other)> set;
        bool taken;
    } const cases[] = {
        {"flags2 test: any bit of 3", {AI_IFMyFlags2Has, 3, L}, [](ChrRecord &s, ChrRecord &) { s.flags2 = 1; }, true},
        {"chrflags test: all bits of 3", {AI_IFMychrflagsHas, 0, 0, 0, 3, L},
         [](ChrRecord &s, ChrRecord &) { s.chrflags = 1; }, false},
        {"chrflags test with both bits", {AI_IFMychrflagsHas, 0, 0, 0, 3, L},
         [](ChrRecord &s, ChrRecord &) { s.chrflags = 0x103; }, true},
        {"other's flags2: any bit", {AI_IFChrBitfieldHas, 8, 6, L}, [](ChrRecord &, ChrRecord &o) { o.flags2 = 4; },
         true},
        {"other's chrflags: all bits", {AI_IFChrchrflagsHas, 8, 0, 0x20, 0, 0x10, L},
         [](ChrRecord &, ChrRecord &o) { o.chrflags = 0x10; }, false},
        {"random 10 < 10", {AI_IFRandomLessThan, 10, L}, [](ChrRecord &s, ChrRecord &) { s.random = 10; }, false},
        {"random 10 < 11", {AI_IFRandomLessThan, 11, L}, [](ChrRecord &s, ChrRecord &) { s.random = 10; }, true},
        {"random 10 > 9", {AI_IFRandomGreaterThan, 9, L}, [](ChrRecord &s, ChrRecord &) { s.random = 10; }, true},
        {"morale below random", {AI_IFMyMoraleLessThanRandom, L},
         [](ChrRecord &s, ChrRecord &) { s.random = 200, s.morale = 199; }, true},
        {"alertness below random", {AI_IFMyAlertnessLessThanRandom, L},
         [](ChrRecord &s, ChrRecord &) { s.random = 200, s.alertness = 200; }, false},
        {"timer 60 < 61 ticks", {AI_IFMyTimerLessThanTicks, 0, 0, 61, L},
         [](ChrRecord &s, ChrRecord &) { s.timer60 = 60; }, true},
        {"timer 60 < 60 ticks", {AI_IFMyTimerLessThanTicks, 0, 0, 60, L},
         [](ChrRecord &s, ChrRecord &) { s.timer60 = 60; }, false},
        {"timer 70000 > 69999 ticks (three bytes)", {AI_IFMyTimerGreaterThanTicks, 0x01, 0x11, 0x6F, L},
         [](ChrRecord &s, ChrRecord &) { s.timer60 = 70000; }, true},
        {"timer not running", {AI_IFMyTimerIsNotRunning, L},
         [](ChrRecord &s, ChrRecord &) { s.hidden = CHRHIDDEN_TIMER_ACTIVE; }, false},
        {"never seen", {AI_IFIveNotBeenSeen, L}, [](ChrRecord &, ChrRecord &) {}, true},
        {"argh count 2 > 1", {AI_IFMyNumArghsGreaterThan, 1, L}, [](ChrRecord &s, ChrRecord &) { s.numarghs = 2; },
         true},
        {"firing, locked forward", {AI_IFImFiringAndLockedForward, L},
         [](ChrRecord &s, ChrRecord &) {
             s.actiontype = ACT_ATTACK;
             s.act_attack.attacktype = 0x40;
         },
         true},
        {"firing, but moving", {AI_IFImFiringAndLockedForward, L},
         [](ChrRecord &s, ChrRecord &) {
             s.actiontype = ACT_ATTACK;
             s.act_attack.attacktype = 0x40;
             s.act_attack.type_of_motion = 1;
         },
         false},
        {"standing still", {AI_IFImOnPatrolOrStopped, L}, [](ChrRecord &, ChrRecord &) {}, true},
        {"standing, about to re-aim", {AI_IFImOnPatrolOrStopped, L},
         [](ChrRecord &s, ChrRecord &) { s.act_stand.reaim = 1; }, false},
        {"patrolling", {AI_IFImOnPatrolOrStopped, L}, [](ChrRecord &s, ChrRecord &) { s.actiontype = ACT_PATROL; },
         true},
        {"going to a pad", {AI_IFImOnPatrolOrStopped, L}, [](ChrRecord &s, ChrRecord &) { s.actiontype = ACT_GOPOS; },
         false},
        {"a scripted animation with its sound word", {AI_IFImOnPatrolOrStopped, L},
         [](ChrRecord &s, ChrRecord &) {
             s.actiontype = ACT_ANIM;
             s.act_anim.playSfx = 1;
         },
         true},
        {"saw someone shot (chr 0)", {AI_IFISeeSomeoneShot, L}, [](ChrRecord &s, ChrRecord &) { s.chrseeshot = 0; },
         true},
        {"heard the player", {AI_IFIHeardJarn, L},
         [](ChrRecord &s, ChrRecord &) { s.hidden = CHRHIDDEN_ALERT_GUARD_RELATED; }, true},
        // Health in tenths: chr 8 has 3.5 left.
        {"health 3.5 < 3.6", {AI_IFChrHealthLessThan, 8, 36, L},
         [](ChrRecord &, ChrRecord &o) { o.maxdamage = 4.0f, o.damage = 0.5f; }, true},
        {"health 3.5 < 3.5", {AI_IFChrHealthLessThan, 8, 35, L},
         [](ChrRecord &, ChrRecord &o) { o.maxdamage = 4.0f, o.damage = 0.5f; }, false},
        {"health 3.5 > 3.4", {AI_IFChrHealthGreaterThan, 8, 34, L},
         [](ChrRecord &, ChrRecord &o) { o.maxdamage = 4.0f, o.damage = 0.5f; }, true},
        {"chr 8 dying", {AI_IFChrDyingOrDead, 8, L}, [](ChrRecord &, ChrRecord &o) { o.actiontype = ACT_DIE; }, true},
        {"chr 8 reacting to a hit", {AI_IFChrDyingOrDead, 8, L},
         [](ChrRecord &, ChrRecord &o) { o.actiontype = ACT_ARGH; }, false},
        {"chr 8 without a model", {AI_IFChrDoesNotExist, 8, L}, [](ChrRecord &, ChrRecord &) {}, true},
        {"missing chr: dying or dead", {AI_IFChrDyingOrDead, 42, L}, [](ChrRecord &, ChrRecord &) {}, true},
        {"missing chr: does not exist", {AI_IFChrDoesNotExist, 42, L}, [](ChrRecord &, ChrRecord &) {}, true},
        {"missing chr: flags2", {AI_IFChrBitfieldHas, 42, 0xFF, L}, [](ChrRecord &, ChrRecord &) {}, false},
        {"missing chr: health", {AI_IFChrHealthLessThan, 42, 255, L}, [](ChrRecord &, ChrRecord &) {}, false},
        {"missing chr: damaged", {AI_IFChrWasDamagedSinceLastCheck, 42, L}, [](ChrRecord &, ChrRecord &) {}, false},
        {"missing chr: in room with pad", {AI_IFChrInRoomWithPad, 42, 0, 0, L}, [](ChrRecord &, ChrRecord &) {}, false},
        {"never taken: run from the player", {AI_TRYRunFromJarn, L}, [](ChrRecord &, ChrRecord &) {}, false},
        {"never taken: find cover", {AI_TRYFindCover, L}, [](ChrRecord &, ChrRecord &) {}, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        reset();
        k.set(chrs[0], chrs[1]);
        EXPECT_EQ(one.run(&chrs[0], k.cmd), k.taken);
    }
}

// Settings of self: held at 255 and 0, signed bytes, scales, the timer and
// the flag words (big-endian); the near-miss test leaves its flag.
TEST_F(AiChrCmds, SelfSettings) {
    ChrRecord &c = chrs[0];
    c.morale = 200;
    c.alertness = 20;
    one.run(&c, {AI_AddToMyMorale, 100});
    one.run(&c, {AI_SubtractFromMyAlertness, 50});
    EXPECT_EQ(c.morale, 255);
    EXPECT_EQ(c.alertness, 0);
    one.run(&c, {AI_SubtractFromMyMorale, 55});
    one.run(&c, {AI_AddToMyAlertness, 7});
    EXPECT_EQ(c.morale, 200);
    EXPECT_EQ(c.alertness, 7);
    one.run(&c, {AI_SetMySpeedRating, 0xF6});
    one.run(&c, {AI_SetMyArghRating, 0x80});
    one.run(&c, {AI_SetMyAccuracyRating, 0x9C});
    EXPECT_EQ(c.speedrating, -10);
    EXPECT_EQ(c.arghrating, -128);
    EXPECT_EQ(c.accuracyrating, -100);
    one.run(&c, {AI_SetMyHearingScale, HI(800), LO(800)});
    one.run(&c, {AI_SetMyVisionRange, 250});
    one.run(&c, {AI_SetMyGrenadeProbability, 255});
    EXPECT_FLOAT_EQ(c.hearingscale, 0.8f);
    EXPECT_EQ(c.visionrange, 250.0f);
    EXPECT_EQ(c.grenadeprob, 255);
    one.run(&c, {AI_SetMychrflags, 0x00, 0x20, 0x01, 0x00});
    one.run(&c, {AI_UnsetMychrflags, 0x00, 0x00, 0x01, 0x00});
    EXPECT_EQ(c.chrflags, (u32)CHRFLAG_WAS_HIT);
    one.run(&c, {AI_SetMyFlags2, 0x81});
    one.run(&c, {AI_UnsetMyFlags2, 0x01});
    EXPECT_EQ(c.flags2, 0x80);
    c.timer60 = 99;
    one.run(&c, {AI_MyTimerStart});
    EXPECT_EQ(c.timer60, 0);
    EXPECT_TRUE(c.hidden & CHRHIDDEN_TIMER_ACTIVE);
    one.run(&c, {AI_MyTimerPause});
    EXPECT_FALSE(c.hidden & CHRHIDDEN_TIMER_ACTIVE);
    c.timer60 = 5;
    one.run(&c, {AI_MyTimerResume});
    EXPECT_EQ(c.timer60, 5);
    EXPECT_TRUE(c.hidden & CHRHIDDEN_TIMER_ACTIVE);
    c.chrflags = CHRFLAG_NEAR_MISS;
    EXPECT_TRUE(one.run(&c, {AI_IFJarnMissedMe, L}));
    EXPECT_TRUE(one.run(&c, {AI_IFJarnMissedMe, L}));
    one.run(&c, {AI_SetMyChrNum, 200});
    EXPECT_EQ(c.chrnum, 200);
}

// "Since last check" tests are taken once per hit: they clear their flag.
TEST_F(AiChrCmds, SinceLastCheckTakenOncePerHit) {
    for (u8 op : {(u8)AI_IFChrWasDamagedSinceLastCheck, (u8)AI_IFChrWasShotSinceLastCheck}) {
        SCOPED_TRACE(op);
        const u32 bit = op == AI_IFChrWasDamagedSinceLastCheck ? CHRFLAG_WAS_DAMAGED : CHRFLAG_WAS_HIT;
        chrs[1].chrflags = bit | CHRFLAG_CLONE;
        EXPECT_TRUE(one.run(&chrs[0], {op, 8, L}));
        EXPECT_FALSE(one.run(&chrs[0], {op, 8, L}));
        EXPECT_EQ(chrs[1].chrflags, (u32)CHRFLAG_CLONE);
    }
}

// Chr ids relative to self (chr 7): 253 itself, 252 its preset, 251 the chr
// it saw die, 250 the one it saw shot, 249 its clone's number; other bytes
// are literal numbers. AI_SetChrBitfield shows which chr the id named.
TEST_F(AiChrCmds, RelativeChrIds) {
    ChrRecord &self = chrs[0];
    self.chrpreset1 = 8;
    self.chrseedie = 9;
    self.chrseeshot = 10;
    chrs[4].chrnum = 10007;
    struct Case {
        u8 id;
        s32 named; // index in chrs
    } const cases[] = {{253, 0}, {252, 1}, {251, 2}, {250, 3}, {249, 4}, {8, 1}, {10, 3}};
    for (const Case &k : cases) {
        SCOPED_TRACE((int)k.id);
        for (ChrRecord &c : chrs) c.flags2 = 0;
        one.run(&self, {AI_SetChrBitfield, k.id, 0x10});
        for (s32 i = 0; i < 5; i++) EXPECT_EQ(chrs[i].flags2, i == k.named ? 0x10 : 0) << i;
    }
    // Without a clone, 249 names nobody.
    chrs[4].chrnum = 11;
    for (ChrRecord &c : chrs) c.flags2 = 0;
    one.run(&self, {AI_SetChrBitfield, 249, 0x10});
    for (const ChrRecord &c : chrs) EXPECT_EQ(c.flags2, 0);
    EXPECT_TRUE(one.run(&self, {AI_IFChrDoesNotExist, 249, L}));
}

// The list's random byte is the low byte of the game's next draw, one draw
// per AI_SetNewRandom.
TEST_F(AiChrCmds, NewRandomIsTheNextDrawsLowByte) {
    const u64 seed = g_randomSeed;
    const u8 first = (u8)(randomGetNext() & 0xFF);
    const u8 second = (u8)(randomGetNext() & 0xFF);
    g_randomSeed = seed;
    one.run(&chrs[0], {AI_SetNewRandom});
    EXPECT_EQ(chrs[0].random, first);
    one.run(&chrs[0], {AI_SetNewRandom});
    EXPECT_EQ(chrs[0].random, second);
}

// A chr that is not free to act (dying, dead, before a hit reaction, or in
// one without the flag that allows acting) ignores actions, and its TRY
// commands are not taken; the removal needs no such test.
TEST_F(AiChrCmds, NotFreeToAct) {
    struct Case {
        u8 act;
        u32 flags;
        bool free;
    } const cases[] = {{ACT_DIE, 0, false},    {ACT_DEAD, 0, false}, {ACT_PREARGH, 0, false},
                       {ACT_ARGH, 0, false},   {ACT_ARGH, 0x200, true}, {ACT_STAND, 0, true}};
    for (const Case &k : cases) {
        SCOPED_TRACE((int)k.act);
        chrs[0].actiontype = k.act;
        chrs[0].chrflags = k.flags;
        EXPECT_EQ(chrIsNotDeadOrShot(&chrs[0]) != 0, k.free);
        if (k.free) continue;
        EXPECT_FALSE(one.run(&chrs[0], {AI_TRYRunToJarn, L}));
        EXPECT_FALSE(one.run(&chrs[0], {AI_TRYThrowingGrenade, L}));
        one.run(&chrs[0], {AI_Kneel});
        EXPECT_EQ(chrs[0].actiontype, k.act);
    }
    chrs[0].actiontype = ACT_DIE;
    one.run(&chrs[0], {AI_RemoveMe});
    EXPECT_EQ(chrs[0].actiontype, ACT_DEAD);
    EXPECT_EQ(chrs[0].act_dead.allowfade, -1);
    EXPECT_EQ(chrs[0].sleep, 0);
    // Already dead: left as it is.
    chrs[0].act_dead.allowfade = 30;
    one.run(&chrs[0], {AI_RemoveMe});
    EXPECT_EQ(chrs[0].act_dead.allowfade, 30);
}

// The grenade's chance: the draw modulo 255 against the probability, so 0
// never passes and 255 always does; one draw either way.
TEST_F(AiChrCmds, GrenadeChance) {
    for (s32 i = 0; i < 8; i++) {
        chrs[0].grenadeprob = 0;
        const u64 seed = g_randomSeed;
        randomGetNext();
        const u64 after = g_randomSeed;
        g_randomSeed = seed;
        EXPECT_FALSE(one.run(&chrs[0], {AI_TRYThrowingGrenade, L}));
        EXPECT_EQ(g_randomSeed, after);
    }
}

// ---- on stage 33 (the fixture: chr/ai_chr_fixture.h) ----------------------------------------

// Distances are decimetres x 10 and angles 1/256 turns x 2 pi, compared
// strictly; a chr that does not exist is at distance 0.
TEST_F(AiChrWorld, DistancesAndAngles) {
    LEVEL_NEEDS_TEST_CART();
    load33();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const f32 toB = chrGetDistanceToChr(a, b->chrnum);
    const f32 toPlayer = chrGetDistanceToJarn(a);
    const f32 angle = chrGetAngleToJarn(a);
    ASSERT_GT(toB, 10.0f);
    ASSERT_GT(toPlayer, 10.0f);
    const u32 dB = (u32)(toB / 10.0f), dP = (u32)(toPlayer / 10.0f);
    const u8 turn = (u8)(angle / (6.2831855f / 256.0f));
    struct Case {
        const char *what;
        std::vector<u8> cmd;
        bool taken;
    } const cases[] = {
        {"to B < floor", {AI_IFMyDistanceToChrLessThanDecimeter, HI(dB), LO(dB), (u8)b->chrnum, L}, false},
        {"to B < floor + 1", {AI_IFMyDistanceToChrLessThanDecimeter, HI(dB + 1), LO(dB + 1), (u8)b->chrnum, L}, true},
        {"to B > floor", {AI_IFMyDistanceToChrGreaterThanDecimeter, HI(dB), LO(dB), (u8)b->chrnum, L}, true},
        {"to a missing chr < 0.1", {AI_IFMyDistanceToChrLessThanDecimeter, 0, 1, 99, L}, true},
        {"to a missing chr > 0", {AI_IFMyDistanceToChrGreaterThanDecimeter, 0, 0, 99, L}, false},
        {"to the player < floor", {AI_IFMyDistanceToJarnLessThanDecimeter, HI(dP), LO(dP), L}, false},
        {"to the player < floor + 1", {AI_IFMyDistanceToJarnLessThanDecimeter, HI(dP + 1), LO(dP + 1), L}, true},
        {"to the player > 0xFFFF (never -1)", {AI_IFMyDistanceToJarnGreaterThanDecimeter, 0xFF, 0xFF, L}, false},
        {"angle < its own turn", {AI_IFMyAngleToJarnLessThan, turn, L}, false},
        {"angle < one turn more", {AI_IFMyAngleToJarnLessThan, (u8)(turn + 1), L}, turn < 255},
        {"angle > its own turn", {AI_IFMyAngleToJarnGreaterThan, turn, L}, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(run(a, k.cmd), k.taken);
    }
}

// Chasing the player or a chr starts nothing while more than 9 chrs saw the
// player recently.
TEST_F(AiChrWorld, ChasingRefusedWhenCrowded) {
    LEVEL_NEEDS_TEST_CART();
    load33();
    ASSERT_NE(a, nullptr);
    g_SeenJarnRecentlyGuardCount = 10;
    const u8 act = a->actiontype;
    EXPECT_FALSE(run(a, {AI_TRYRunToJarn, L}));
    EXPECT_FALSE(run(a, {AI_TRYSprintToChr, (u8)b->chrnum, L}));
    EXPECT_EQ(a->actiontype, act);
    g_SeenJarnRecentlyGuardCount = 9;
    const bool taken = run(a, {AI_TRYWalkToChr, (u8)b->chrnum, L});
    EXPECT_EQ(taken, a->actiontype == ACT_GOPOS || a->actiontype == ACT_RUNPOS) << (int)a->actiontype;
}

// Teleports: pad 9000 is self's preset, ids from 10000 bound pads; pads the
// tables do not hold are refused; the moved chr faces the pad's look
// direction, takes its floor again, and when it is the current player's
// body the player's collision record follows.
TEST_F(AiChrWorld, Teleport) {
    LEVEL_NEEDS_TEST_CART();
    load33();
    ASSERT_NE(a, nullptr);
    a->padpreset1 = TC_DAM_PAD_WAY1A;
    a->chrflags &= ~(u32)CHRFLAG_INIT;
    ASSERT_TRUE(run(a, {AI_TRYTeleportingChrToPad, 253, HI(9000), LO(9000), L}));
    PadRecord *pad = padFind(TC_DAM_PAD_WAY1A);
    ASSERT_NE(pad, nullptr);
    const f32 dx = a->prop->pos.x - pad->pos.x, dz = a->prop->pos.z - pad->pos.z;
    EXPECT_LT(sqrtf(dx * dx + dz * dz), 200.0f);
    EXPECT_TRUE(a->chrflags & CHRFLAG_INIT);
    f32 facing = atan2f(pad->look.x, pad->look.z);
    EXPECT_NEAR(getsubroty(a->model), facing < 0.0f ? facing + 6.2831855f : facing, 1e-4f);
    // Pads the setup does not hold.
    const coord3d before = a->prop->pos;
    for (s32 p : {700, 9999, 10000 + TC_DAM_BOUNDPADS}) {
        SCOPED_TRACE(p);
        EXPECT_FALSE(run(a, {AI_TRYTeleportingChrToPad, 253, HI(p), LO(p), L}));
        EXPECT_EQ(a->prop->pos.x, before.x);
    }
    a->padpreset1 = 10000 + TC_DAM_BOUNDPADS;
    EXPECT_FALSE(run(a, {AI_TRYTeleportingChrToPad, 253, HI(9000), LO(9000), L}));
    // A missing chr.
    EXPECT_FALSE(run(a, {AI_TRYTeleportingChrToPad, 99, 0, TC_DAM_PAD_WAY1B, L}));
    // The player's body: the collision record gets the tile and position.
    PropRecord *player = getCurrentPlayerProp();
    ASSERT_NE(player, nullptr);
    ChrRecord body = {};
    body.chrnum = 77;
    body.prop = player;
    ChrRecord *savedChrs = g_ActiveChrs;
    const s32 savedCount = g_ActiveChrsCount;
    g_ActiveChrs = &body;
    g_ActiveChrsCount = 1;
    const bool moved = run(a, {AI_TRYTeleportingChrToPad, 77, 0, TC_DAM_PAD_WAY2A, L});
    g_ActiveChrs = savedChrs;
    g_ActiveChrsCount = savedCount;
    ASSERT_TRUE(moved);
    EXPECT_EQ(g_CurrentPlayer->collision_info.current_tile_ptr, player->stan);
    EXPECT_EQ(g_CurrentPlayer->collision_info.collision_position.x, player->pos.x);
    EXPECT_EQ(g_CurrentPlayer->collision_info.collision_position.z, player->pos.z);
    PadRecord *pad2 = padFind(TC_DAM_PAD_WAY2A);
    EXPECT_LT(fabsf(player->pos.x - pad2->pos.x) + fabsf(player->pos.z - pad2->pos.z), 400.0f);
}

// Hits: AI_HitChrWithItem with a signed part and no direction; AI_ChrHitChr
// from the shooter's gun along the unit direction to the target; nothing
// without a gun or a target.
TEST_F(AiChrWorld, Hits) {
    LEVEL_NEEDS_TEST_CART();
    load33();
    // The hits go to the log: the commands' part is under test, not the damage.
    struct WatchHits {
        WatchHits() { chrHitLogWatchForTest(1); }
        ~WatchHits() { chrHitLogWatchForTest(0); }
    } watch;
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    run(a, {AI_HitChrWithItem, (u8)b->chrnum, 0xFF, ITEM_GRENADE});
    EXPECT_EQ(g_ChrHitLog.shots, 1);
    EXPECT_EQ(g_ChrHitLog.lastShotPart, -1);
    EXPECT_EQ(g_ChrHitLog.lastShotItem, ITEM_GRENADE);
    EXPECT_EQ(g_ChrHitLog.lastShotByPlayer, 0);
    EXPECT_EQ(g_ChrHitLog.lastShotDir.x, 0.0f);
    // Guard A holds no gun: no shot; with one, the shot goes toward B.
    a->weapons_held[0] = a->weapons_held[1] = nullptr;
    run(a, {AI_ChrHitChr, 253, (u8)b->chrnum, 3});
    EXPECT_EQ(g_ChrHitLog.shots, 1);
    PropRecord *gun = nullptr;
    captured(1, [&] { gun = chrGiveWeapon(a, PROP_MODEL_SIDEARM, ITEM_WPPK, 0); });
    ASSERT_NE(gun, nullptr);
    run(a, {AI_ChrHitChr, 253, (u8)b->chrnum, 3});
    ASSERT_EQ(g_ChrHitLog.shots, 2);
    EXPECT_EQ(g_ChrHitLog.lastShotPart, 3);
    EXPECT_EQ(g_ChrHitLog.lastShotItem, ITEM_WPPK);
    coord3d d = {{b->prop->pos.x - a->prop->pos.x, b->prop->pos.y - a->prop->pos.y, b->prop->pos.z - a->prop->pos.z}};
    const f32 len = sqrtf(d.x * d.x + d.y * d.y + d.z * d.z);
    EXPECT_NEAR(g_ChrHitLog.lastShotDir.x, d.x / len, 1e-5f);
    EXPECT_NEAR(g_ChrHitLog.lastShotDir.z, d.z / len, 1e-5f);
    run(a, {AI_ChrHitChr, 253, 99, 3});
    EXPECT_EQ(g_ChrHitLog.shots, 2);
}

// A grenade already in the right hand is thrown from it (chance 255, the
// player far away).
TEST_F(AiChrWorld, GrenadeFromTheHand) {
    LEVEL_NEEDS_TEST_CART();
    load33();
    ASSERT_NE(a, nullptr);
    a->weapons_held[0] = a->weapons_held[1] = nullptr;
    PropRecord *g = nullptr;
    captured(1, [&] { g = chrGiveWeapon(a, PROP_MODEL_SIDEARM, ITEM_GRENADE, 0); });
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(heldItem(a, 0), ITEM_GRENADE);
    a->grenadeprob = 255;
    a->actiontype = ACT_STAND;
    EXPECT_TRUE(run(a, {AI_TRYThrowingGrenade, L}));
    EXPECT_EQ(a->actiontype, ACT_THROWGRENADE);
    EXPECT_EQ(a->act_throwgrenade.hand, 0u);
    EXPECT_EQ(a->act_throwgrenade.needsequip, 0);
}

// Item drop: a new item attached to the chr, lying for 180 ticks, dropped;
// the chr drops what it holds at its next update.
TEST_F(AiChrWorld, ItemDrop) {
    LEVEL_NEEDS_TEST_CART();
    load33();
    ASSERT_NE(a, nullptr);
    a->hidden &= (u16)~CHRHIDDEN_DROP_HELD_ITEMS;
    ASSERT_TRUE(run(a, {AI_TRYDroppingItem, HI(PROP_MODEL_SIDEARM), LO(PROP_MODEL_SIDEARM), ITEM_WPPK, L}));
    EXPECT_TRUE(a->hidden & CHRHIDDEN_DROP_HELD_ITEMS);
    WeaponObjRecord *dropped = nullptr;
    for (PropRecord *c = a->prop->child; c; c = c->prev)
        if (c->weapon && ((WeaponObjRecord *)c->weapon)->weaponnum == ITEM_WPPK &&
            ((WeaponObjRecord *)c->weapon)->timer == 180)
            dropped = (WeaponObjRecord *)c->weapon;
    EXPECT_NE(dropped, nullptr);
    // A model number outside the table makes nothing.
    a->hidden &= (u16)~CHRHIDDEN_DROP_HELD_ITEMS;
    EXPECT_FALSE(run(a, {AI_TRYDroppingItem, HI(4000), LO(4000), ITEM_WPPK, L}));
    EXPECT_FALSE(a->hidden & CHRHIDDEN_DROP_HELD_ITEMS);
}

// Clones: the source must be a clone source; the first clone is numbered
// source + 10000, a second keeps its run-time number; each gets copies of the
// source's guns, a dual pair made a dual pair again, and its hat's model.
TEST_F(AiChrWorld, Clones) {
    LEVEL_NEEDS_TEST_CART();
    load33();
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(run(a, {AI_TRYCloningChr, 253, 0, 0, L})); // not a clone source
    a->chrflags |= CHRFLAG_CLONE;
    a->chrflags &= ~(u32)CHRFLAG_HAS_BEEN_ON_SCREEN;
    a->weapons_held[0] = a->weapons_held[1] = nullptr;
    PropRecord *r = nullptr, *l = nullptr;
    captured(1, [&] {
        r = chrGiveWeapon(a, PROP_MODEL_SIDEARM, ITEM_WPPK, 0);
        l = chrGiveWeapon(a, PROP_MODEL_SIDEARM, ITEM_WPPK, PROPFLAG_WEAPON_LEFTHANDED);
    });
    ASSERT_NE(r, nullptr);
    ASSERT_NE(l, nullptr);
    propweaponSetDual((WeaponObjRecord *)l->weapon, (WeaponObjRecord *)r->weapon);
    const s32 number = a->chrnum + 10000;
    ASSERT_EQ(chrFindByLiteralId(number), nullptr);
    ASSERT_TRUE(run(a, {AI_TRYCloningChr, 253, HI(TC_DAM_AILIST_ID), LO(TC_DAM_AILIST_ID), L}));
    ChrRecord *clone = chrFindByLiteralId(number);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->bodynum, a->bodynum);
    EXPECT_EQ((const u8 *)clone->ailist, ailistFindById(TC_DAM_AILIST_ID));
    EXPECT_EQ(heldItem(clone, 0), ITEM_WPPK);
    EXPECT_EQ(heldItem(clone, 1), ITEM_WPPK);
    WeaponObjRecord *cr = (WeaponObjRecord *)chrGetEquippedWeaponProp(clone, 0)->weapon;
    WeaponObjRecord *cl = (WeaponObjRecord *)chrGetEquippedWeaponProp(clone, 1)->weapon;
    EXPECT_EQ(cr->dualweapon, &cl->base);
    EXPECT_EQ(cl->dualweapon, &cr->base);
    // Guard A wears its beret: the clone wears one of the same model.
    PropRecord *hat = a->handle_positiondata_hat;
    ASSERT_NE(hat, nullptr);
    ASSERT_NE(clone->handle_positiondata_hat, nullptr);
    EXPECT_EQ(clone->handle_positiondata_hat->obj->obj, hat->obj->obj);
    // A second clone: made, but the number is taken. A hat that has left the
    // head (still the prop's child until it falls) is not copied.
    chrForgetHat(a, hat);
    std::set<ChrRecord *> before;
    for (s32 i = 0; i < get_numguards(); i++)
        if (g_ChrSlots[i].model) before.insert(&g_ChrSlots[i]);
    ASSERT_TRUE(run(a, {AI_TRYCloningChr, 253, HI(TC_DAM_AILIST_ID), LO(TC_DAM_AILIST_ID), L}));
    s32 numbered = 0;
    ChrRecord *second = nullptr;
    for (s32 i = 0; i < get_numguards(); i++) {
        if (g_ChrSlots[i].model && g_ChrSlots[i].chrnum == number) numbered++;
        if (g_ChrSlots[i].model && !before.count(&g_ChrSlots[i])) second = &g_ChrSlots[i];
    }
    EXPECT_EQ(numbered, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->handle_positiondata_hat, nullptr);
    // 249 names the clone.
    EXPECT_FALSE(run(a, {AI_IFChrDoesNotExist, 249, L}));
}

// Stage 33's list of every opcode with filler arguments (chr ids, pads,
// lists and models that mostly name nothing), run from each of its commands
// by a chr and by a vehicle: every command is carried out or stepped over
// without harm, and the object's list says once that it holds chr commands.
TEST_F(AiChrWorld, EveryOpcodeWithFillerArguments) {
    LEVEL_NEEDS_TEST_CART();
    load33();
    ASSERT_NE(b, nullptr);
    u8 *every = ailistFindById(TC_DAM_AILIST_EVERY);
    ASSERT_NE(every, nullptr);
    VehichleRecord v = {};
    v.base.header.type = PROPDEF_VEHICHLE;
    std::string out;
    s32 commands = 0;
    for (s32 at = 0; at >= 0; at = ailistNext(every, at), commands++) {
        b->ailist = (AIRecord *)every;
        b->aioffset = (u16)at;
        b->actiontype = ACT_STAND;
        v.ai.ailist.list = every;
        v.ai.aioffset = (u16)at;
        out += captured(2, [&] {
            captured(1, [&] {
                ai(b, AI_KIND_CHR);
                ai(&v, AI_KIND_OBJ);
            });
        });
    }
    EXPECT_GT(commands, AI_CMD_COUNT);
    // The same commands from a background list's invisible character, which
    // has no prop: none of them reads a body it does not have.
    ASSERT_GT(g_ActiveChrsCount, 0);
    ChrRecord *hidden = &g_ActiveChrs[0];
    ASSERT_EQ(hidden->prop, nullptr);
    const u8 act = hidden->actiontype;
    for (s32 at = 0; at >= 0; at = ailistNext(every, at)) {
        hidden->ailist = (AIRecord *)every;
        hidden->aioffset = (u16)at;
        hidden->actiontype = act;
        captured(2, [&] { captured(1, [&] { ai(hidden, AI_KIND_CHR); }); });
        ASSERT_EQ(hidden->prop, nullptr) << "command " << (int)every[at] << " at " << at;
    }
    hidden->actiontype = act;
    const std::string skipped = "qv: ai: object list " + std::to_string(TC_DAM_AILIST_EVERY) + ": command ";
    const size_t first = out.find(skipped);
    EXPECT_NE(first, std::string::npos) << out;
    EXPECT_EQ(out.find(skipped, first + 1), std::string::npos) << out;
}

// An alarm is pressed only where a healthy object stands at the pad (9000:
// the chr's preset) and only by a chr free to act.
TEST_F(AiChrWorld, AlarmAtPad) {
    LEVEL_NEEDS_TEST_CART();
    load33();
    ASSERT_NE(b, nullptr);
    ObjectRecord *crate = (ObjectRecord *)setupGetPtrToCommandByIndex(TC_DAM_CRATE_A);
    ASSERT_NE(crate, nullptr);
    ASSERT_NE(crate->prop, nullptr);
    const s32 pad = crate->pad;
    const s32 empty = TC_DAM_PAD_GUARD_B;
    EXPECT_FALSE(run(b, {AI_TRYTriggeringAlarmAtPad, HI(empty), LO(empty), L}));
    EXPECT_NE(b->actiontype, ACT_STARTALARM);
    b->actiontype = ACT_DIE;
    EXPECT_FALSE(run(b, {AI_TRYTriggeringAlarmAtPad, HI(pad), LO(pad), L}));
    b->actiontype = ACT_STAND;
    b->padpreset1 = (s16)pad;
    EXPECT_TRUE(run(b, {AI_TRYTriggeringAlarmAtPad, HI(9000), LO(9000), L}));
    EXPECT_EQ(b->actiontype, ACT_STARTALARM);
}

// An aircraft plays animations of the aircraft table on its model (speed
// 0.5, frame 0 for START 0xFFFF, END as its end frame); numbers outside the
// table (3, 0xFFFF) are ignored without reading past it, and a vehicle
// ignores the command.
TEST_F(AiChrWorld, AircraftAnimation) {
    LEVEL_NEEDS_TEST_CART();
    load33();
    ASSERT_NE(b, nullptr);
    Model *model = b->model;
    const ModelAnimation *before = objecthandlerGetModelAnim(model);
    const std::vector<u8> list = {AI_PlayAnimation, 0, ANIMTABLE_LIST2_ENTRIES, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0,
                                  AI_PlayAnimation, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, AI_Yield,
                                  AI_PlayAnimation, 0, 1, 0xFF, 0xFF, 0, 16, 0, 4, AI_Yield, AI_EndList};
    VehichleRecord v = {};
    v.base.header.type = PROPDEF_VEHICHLE;
    v.base.model = model;
    v.ai.ailist.list = (u8 *)list.data() + 19;
    ai(&v, AI_KIND_OBJ);
    EXPECT_EQ(objecthandlerGetModelAnim(model), before);
    AircraftRecord air = {};
    air.base.header.type = PROPDEF_AIRCRAFT;
    air.base.model = model;
    air.ai.ailist.list = (u8 *)list.data();
    ai(&air, AI_KIND_OBJ);
    EXPECT_EQ(objecthandlerGetModelAnim(model), before);
    EXPECT_EQ(air.ai.aioffset, 19);
    // The table's records exist only once start-up has rebased it.
    const u32 entry = animation_table_ptrs2[1];
    if (entry == 0 || entry == ANIMTABLE_NO_ANIMATION || entry == kAnimTableList2[1]) return;
    ai(&air, AI_KIND_OBJ);
    EXPECT_EQ(objecthandlerGetModelAnim(model), (const ModelAnimation *)(uintptr_t)entry);
    EXPECT_EQ(modelGetAnimFrame(model), 0.0f);
    EXPECT_EQ(modelGetAnimEndFrame(model), 16.0f);
}

// AI_TRYGiveMeItem: with the enemy-rockets cheat a gun request first gives a
// launcher, which is the result under true enemy rockets; otherwise the
// requested item is asked for too, and the launcher's hands refuse it. Other
// items, or no cheat: the item alone.
TEST_F(AiChrWorld, GiveMeItemUnderEnemyRockets) {
    LEVEL_NEEDS_TEST_CART();
    const s32 opt = portOptFind("true_enemy_rockets");
    ASSERT_GE(opt, 0);
    const s32 savedOpt = portOptGet(opt);
    struct Case {
        const char *what;
        bool cheat, trueRockets;
        s32 item;
        bool taken;
        s32 right, left; // the items held afterwards (-1 none)
    } const cases[] = {
        {"no cheat", false, true, ITEM_WPPK, true, ITEM_WPPK, -1},
        {"cheat, true rockets: the launcher is the result", true, true, ITEM_WPPK, true, ITEM_ROCKETLAUNCH, -1},
        {"cheat, plain rockets: the item is asked for too", true, false, ITEM_WPPK, false, ITEM_ROCKETLAUNCH, -1},
        {"cheat, not a gun", true, false, ITEM_GRENADE, true, ITEM_GRENADE, -1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        load33();
        ASSERT_NE(a, nullptr);
        a->weapons_held[0] = a->weapons_held[1] = nullptr;
        portOptSetValueQuiet(opt, k.trueRockets);
        cheatDisableAllCheats();
        if (k.cheat) captured(1, [&] { cheatButtonTurnOnCheatForPlayers(CHEAT_ENEMY_ROCKETS); });
        ASSERT_EQ(cheatIsActive(CHEAT_ENEMY_ROCKETS) != 0, k.cheat);
        bool taken = false;
        const std::string out = captured(1, [&] {
            taken = one.run(a, {AI_TRYGiveMeItem, HI(PROP_MODEL_SIDEARM), LO(PROP_MODEL_SIDEARM), (u8)k.item, 0, 0, 0,
                                0, L});
        });
        EXPECT_EQ(out.find("BAD propid"), std::string::npos) << out;
        EXPECT_EQ(taken, k.taken);
        EXPECT_EQ(heldItem(a, 0), k.right);
        EXPECT_EQ(heldItem(a, 1), k.left);
    }
    cheatDisableAllCheats();
    portOptSetValueQuiet(opt, savedOpt);
}

} // namespace

namespace {

// AI_ChrRemoveItemInHand marks the weapon in that hand of that chr for
// removal; an empty hand or an id that resolves to nobody changes nothing.
// The mark is acted on at the holder's next tick: the hand ends empty.
TEST_F(AiChrWorld, RemoveItemInHand) {
    LEVEL_NEEDS_TEST_CART();
    struct Case {
        const char *what;
        bool self; // chr id: guard A by number, else one nobody has
        u8 hand;
        bool pistolMarked;
    } const cases[] = {
        {"the hand holding the pistol", true, 0, true},
        {"the empty hand", true, 1, false},
        {"an id that resolves to nobody", false, 0, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        load33();
        ASSERT_NE(a, nullptr);
        a->weapons_held[0] = a->weapons_held[1] = nullptr;
        PropRecord *pistol = nullptr;
        captured(1, [&] { pistol = chrGiveWeapon(a, PROP_MODEL_SIDEARM, ITEM_WPPK, 0); });
        ASSERT_NE(pistol, nullptr);
        ObjectRecord *obj = pistol->weapon;
        ASSERT_EQ(chrGetEquippedWeaponProp(a, 0), pistol);
        const u8 id = k.self ? (u8)a->chrnum : 199;
        ASSERT_EQ(chrFindById(a, 199), nullptr);
        run(b, {AI_ChrRemoveItemInHand, id, k.hand}); // no branch: it goes on with the list
        EXPECT_EQ((obj->runtime_bitflags & RUNTIMEBITFLAG_REMOVE) != 0, k.pistolMarked);
        EXPECT_EQ(chrGetEquippedWeaponProp(a, 1), nullptr);
    }
}

} // namespace

#undef HI
#undef LO
#undef L
