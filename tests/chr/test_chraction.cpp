// The per-update action of characters and the level-tick pass: pausing, the
// first update, the 8-bit sleep counter, the background lists' governor, the
// dead-body fade, the seen-recently count and the character dump; and the
// calm states: the stand entry, facing and turning, the wall check on known
// distances, kneeling and scripted animations.
#include "chr/chr_fixture.h"

#include "game/chr/aicmds.h"
#include "game/chr/chraction.h"
#include "game/model/animtable.h"
#include "game/player/player.h"
#include "random.h"
#include "snd.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A list that counts its runs in the running chr's morale: each run goes
// back to the label, adds 1 and yields.
const u8 kCountRuns[] = {AI_Label, 1, AI_AddToMyMorale, 1, AI_Yield, AI_GotoFirst, 1, AI_EndList};

void countRuns(ChrRecord *chr) {
    chr->ailist = (AIRecord *)kCountRuns;
    chr->aioffset = 0;
    chr->morale = 0;
}

class ChrAction : public ChrStage {
  protected:
    void SetUp() override {
        ChrStage::SetUp();
        if (HasFatalFailure()) return;
        openFloor(2);
        if (HasFatalFailure()) return;
        savedSeed = g_randomSeed;
        memset(portAiGovAcc, 0, sizeof portAiGovAcc);
        unsetenv("QV_NOAIGOV");
        unsetenv("QV_CHRDUMP");
        chrActionResetSwitches();
        portSndKillAllSfx(nullptr); // the sneeze needs a free sound state
    }
    void TearDown() override {
        g_randomSeed = savedSeed;
        memset(portAiGovAcc, 0, sizeof portAiGovAcc);
        unsetenv("QV_NOAIGOV");
        unsetenv("QV_CHRDUMP");
        chrActionResetSwitches();
        g_ActiveChrs = nullptr;
        g_ActiveChrsCount = 0;
        ChrStage::TearDown();
    }
    ChrRecord *spawn(f32 x = 500.0f, f32 z = 500.0f) {
        coord3d pos = {{x, 0.0f, z}};
        Model *m = newModel();
        if (!m) return nullptr;
        PropRecord *p = chrAllocate(m, &pos, 0.0f, floor, nullptr);
        return p ? p->chr : nullptr;
    }
    // What fn writes to standard output and standard error.
    static std::string output(const std::function<void()> &fn) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        fn();
        std::string err = testing::internal::GetCapturedStderr();
        return testing::internal::GetCapturedStdout() + err;
    }
    u64 savedSeed = 0;
};

// Paused (no clock units): nothing changes and no background script runs.
TEST_F(ChrAction, PausedUpdatesChangeNothing) {
    ChrRecord *c = spawn();
    ASSERT_NE(c, nullptr);
    c->sleep = 3;
    c->hidden |= CHRHIDDEN_TIMER_ACTIVE;
    ChrRecord globals[1] = {};
    globals[0].actiontype = ACT_NULL;
    countRuns(c);
    countRuns(&globals[0]);
    g_ActiveChrs = globals;
    g_ActiveChrsCount = 1;
    for (s32 clock : {0, -1}) {
        ticks(clock);
        output([&] {
            chrlvActionTick(c);
            chrlvAllChrTick();
        });
        EXPECT_EQ(c->actiontype, ACT_INIT);
        EXPECT_EQ(c->sleep, 3);
        EXPECT_EQ(c->timer60, 0);
        EXPECT_EQ(c->morale + globals[0].morale, 0);
    }
}

// The first update always thinks: a new character stands, whatever its
// sleep held; then a sleep of 5 at 2 units an update runs on the third
// update (5, 3, 1, -1); the byte wraps below -128.
TEST_F(ChrAction, SleepCounter) {
    ChrRecord *c = spawn();
    ASSERT_NE(c, nullptr);
    c->sleep = 50;
    countRuns(c);
    ticks(2);
    s32 runs = c->morale;
    output([&] { chrlvActionTick(c); });
    EXPECT_EQ(c->morale, runs + 1);
    EXPECT_EQ(c->actiontype, ACT_STAND);
    EXPECT_TRUE(c->chrflags & CHRFLAG_INIT);

    c->sleep = 5;
    runs = c->morale;
    const s32 want[] = {3, 1, 0};
    for (s32 i = 0; i < 3; i++) {
        output([&] { chrlvActionTick(c); });
        EXPECT_EQ(c->morale, runs + (i == 2 ? 1 : 0)) << i;
        if (i < 2) {
            EXPECT_EQ(c->sleep, want[i]) << i;
        }
    }
    // A counter far below zero wraps as a byte; the timer counts meanwhile.
    c->actiontype = ACT_NULL;
    c->sleep = -127;
    c->hidden |= CHRHIDDEN_TIMER_ACTIVE;
    c->timer60 = 0;
    ticks(3);
    runs = c->morale;
    chrlvActionTick(c);
    EXPECT_EQ(c->sleep, 126);  // -130 as a byte
    EXPECT_EQ(c->morale, runs);
    EXPECT_EQ(c->timer60, 3);
    // The always-think flag runs the list whatever the counter.
    c->chrflags |= CHRFLAG_00040000;
    chrlvActionTick(c);
    EXPECT_EQ(c->morale, runs + 1);
    EXPECT_EQ(c->sleep, 0);
    EXPECT_EQ(c->chrseeshot, -1);
}

// The governor: at one unit an update a background list runs on every
// second level tick; at two units, or with QV_NOAIGOV, on every tick.
TEST_F(ChrAction, GovernorOnAlternateTicks) {
    ChrRecord globals[2] = {};
    for (ChrRecord &g : globals) {
        g.chrnum = CHR_INVISIBLE_NUM;
        g.actiontype = ACT_NULL;
    }
    g_ActiveChrs = globals;
    g_ActiveChrsCount = 2;
    struct Case {
        const char *what;
        s32 clock;
        bool noGov;
        const char *pattern;  // per tick: 1 when the list ran
    } const cases[] = {
        {"60 Hz", 1, false, "01010101"},
        {"two units an update", 2, false, "11111111"},
        {"QV_NOAIGOV", 1, true, "11111111"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        memset(portAiGovAcc, 0, sizeof portAiGovAcc);
        if (k.noGov) setenv("QV_NOAIGOV", "1", 1);
        else unsetenv("QV_NOAIGOV");
        chrActionResetSwitches();
        ticks(k.clock);
        std::string got;
        for (ChrRecord &g : globals) countRuns(&g);
        for (s32 t = 0; t < 8; t++) {
            const s32 before = globals[0].morale + globals[1].morale;
            chrlvAllChrTick();
            const s32 ran = globals[0].morale + globals[1].morale - before;
            got += ran == 2 ? '1' : ran == 0 ? '0' : '?';
            EXPECT_LE(portAiGovAcc[0], 1);
        }
        EXPECT_EQ(got, k.pattern);
    }
    // A character that is not an invisible record is never governed.
    ChrRecord *c = spawn();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(chrGlobalRecordIndex(c), -1);
    EXPECT_EQ(chrGlobalRecordIndex(&globals[1]), 1);
    EXPECT_EQ(chrGlobalRecordIndex((ChrRecord *)((u8 *)&globals[0] + 4)), -1);
}

// The dead-body fade: one run at full alpha, then 90 units down to removal;
// 127 at 45 units.
TEST_F(ChrAction, DeadBodyFade) {
    ChrRecord *c = spawn();
    ASSERT_NE(c, nullptr);
    c->actiontype = ACT_DEAD;
    c->act_dead.allowfade = -1;
    ticks(45);
    chrlvTickDead(c);
    EXPECT_EQ(c->act_dead.allowfade, 0);
    EXPECT_EQ(c->fadealpha, 255);
    chrlvTickDead(c);
    EXPECT_EQ(c->fadealpha, 127);
    EXPECT_FALSE(c->hidden & CHRHIDDEN_REMOVE);
    chrlvTickDead(c);
    EXPECT_TRUE(c->hidden & CHRHIDDEN_REMOVE);
}

// The dump: three kinds of line on the 1st and 301st level tick only; and
// the seen-recently count of characters that saw their target within 119
// units.
TEST_F(ChrAction, DumpAndSeenRecently) {
    ChrRecord *a = spawn(100.0f, 200.0f);
    ChrRecord *b = spawn(-300.0f, 40.0f);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    static const u8 list[8] = {0x20, 0x00, 0x01, 0x02, 0x03, 0x04, 0, 0};
    a->ailist = (AIRecord *)list;
    g_GlobalTimer = 1000;
    a->lastseetarget60 = 1000 - 119;
    b->lastseetarget60 = 1000 - 120;
    setenv("QV_CHRDUMP", "1", 1);
    chrActionResetSwitches();
    ticks(1);
    std::vector<std::string> out;
    for (s32 i = 0; i < 302; i++) out.push_back(output([] { chrlvAllChrTick(); }));
    EXPECT_EQ(g_SeenJarnRecentlyGuardCount, 1);
    for (s32 i = 0; i < 302; i++) {
        if (i == 0 || i == 300) continue;
        EXPECT_EQ(out[i].find("qv: chr"), std::string::npos) << i;
    }
    for (s32 i : {0, 300}) {
        SCOPED_TRACE(i);
        const std::string &o = out[i];
        EXPECT_NE(o.find("qv: chr  0 num=5000 body=  0 head=  0 act= 0 pos=(100,"), std::string::npos) << o;
        EXPECT_NE(o.find(",200) sawtarget=1 ailist="), std::string::npos) << o;
        EXPECT_NE(o.find(" aioff=0 flags=00000000 onscr=0 mode=-1 step=-1 lastvis=-1\n"), std::string::npos) << o;
        EXPECT_NE(o.find("qv: chr  0 aicmd=0x20 args=00 01 02 03\n"), std::string::npos) << o;
        EXPECT_NE(o.find("qv: chr  1 num=5001 body=  0 head=  0 act= 0 pos=(-300,"), std::string::npos) << o;
        EXPECT_EQ(o.find("qv: chr  1 aicmd"), std::string::npos) << o;
    }
    // Nobody seen: the count is 0.
    a->lastseetarget60 = 0;
    b->lastseetarget60 = 0;
    output([] { chrlvAllChrTick(); });
    EXPECT_EQ(g_SeenJarnRecentlyGuardCount, 0);
}

// The stand entry: sleep is the merge time over the play speed, at most 127;
// the turn state done, no facing, the wall count 180 + a draw mod 120.
TEST_F(ChrAction, StandEntry) {
    ChrRecord *c = spawn();
    ASSERT_NE(c, nullptr);
    struct Case {
        f32 playspeed;
        s32 merge, sleep;
    } const cases[] = {{1.0f, 300, 127}, {0.5f, 16, 32}, {1.0f, 16, 16}, {2.0f, 5, 2}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.merge);
        c->model->playspeed = k.playspeed;
        g_randomSeed = 77;
        const u32 draw = randomGetNext();
        g_randomSeed = 77;
        output([&] { chrlvMergeKneelToStand(c, k.merge); });
        EXPECT_EQ(c->actiontype, ACT_STAND);
        EXPECT_EQ(c->sleep, k.sleep);
        EXPECT_EQ(c->act_stand.turning, CHR_TURN_DONE);
        EXPECT_EQ(c->act_stand.wallcount, 180 + (s32)(draw % 120));
        EXPECT_EQ(c->aimendcount, 10);
    }
}

// Facing: refused while dying, dead or about to react to a hit (and while
// reacting unless the character may turn then); otherwise the state is
// standing with the entity to face. A kneeling character stands up first.
TEST_F(ChrAction, FacingRequests) {
    ChrRecord *c = spawn();
    ASSERT_NE(c, nullptr);
    struct Case {
        u8 state;
        u32 flags;
        s32 result;
        bool prestand;
    } const cases[] = {
        {ACT_DIE, 0, 0, false},  {ACT_DEAD, 0, 0, false}, {ACT_PREARGH, 0, 0, false},
        {ACT_ARGH, 0, 0, false}, {ACT_ARGH, CHRFLAG_00000200, 1, false},
        {ACT_PATROL, 0, 1, false}, {ACT_STAND, 0, 1, false}, {ACT_KNEEL, 0, 1, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE((int)k.state);
        c->actiontype = k.state;
        c->chrflags = k.flags;
        c->act_stand.prestand = 0;
        c->act_stand.face_entitytype = 0;
        s32 r = 0;
        output([&] { r = check_set_actor_standing_still(c, ATTACKTYPE_DIRECTION, 1234); });
        EXPECT_EQ(r, k.result);
        if (!k.result) {
            EXPECT_EQ(c->actiontype, k.state);
            continue;
        }
        EXPECT_EQ(c->actiontype, ACT_STAND);
        EXPECT_EQ(c->act_stand.face_entitytype, ATTACKTYPE_DIRECTION);
        EXPECT_EQ(c->act_stand.face_entityid, 1234);
        EXPECT_EQ(c->act_stand.prestand != 0, k.prestand);
    }
}

// A direction 15 degrees off counts as faced (the request is then
// forgotten); 25 degrees off starts a turn.
TEST_F(ChrAction, TurnOnlyBeyondTwentyDegrees) {
    ChrRecord *c = spawn();
    ASSERT_NE(c, nullptr);
    for (f32 deg : {15.0f, 25.0f, 345.0f, 335.0f}) {
        SCOPED_TRACE(deg);
        output([&] { chrlvMergeKneelToStand(c, 0); });
        setsubroty(c->model, 0.0f);
        output([&] { check_set_actor_standing_still(c, ATTACKTYPE_DIRECTION, (s32)(deg / 360.0f * 65536.0f)); });
        c->sleep = 0;
        output([&] { chrlvTickStand(c); });
        const bool turns = deg > 20.0f && deg < 340.0f;
        EXPECT_EQ(c->act_stand.reaim, turns ? 1 : 0);
        EXPECT_EQ(c->act_stand.turning, turns ? CHR_TURN_TURNING : CHR_TURN_DONE);
        EXPECT_EQ(c->act_stand.face_entitytype, turns ? ATTACKTYPE_DIRECTION : 0);
        EXPECT_EQ(c->sleep, 0);
    }
    // The turn steps 0.0628 x units a tick toward the direction.
    ticks(2);
    c->model->playspeed = 1.0f;
    EXPECT_EQ(chrlvSetSubroty(c, CHR_TURN_TURNING, 1000.0f, 1.0f, 0.0f), CHR_TURN_TURNING);
    // 335 degrees is the shorter way round to the left.
    EXPECT_NEAR(getsubroty(c->model), 6.2831855f - 2.0f * 0.06283186f, 1e-4f);
    EXPECT_EQ(chrlvSetSubroty(c, CHR_TURN_DONE, 1000.0f, 1.0f, 0.0f), CHR_TURN_DONE);
}

// The wall check on known distances: the rules pick the direction to turn
// to (draws counted from the generator) or stop checking.
TEST_F(ChrAction, WallCheckOnKnownDistances) {
    ChrRecord *c = spawn();
    ASSERT_NE(c, nullptr);
    // Sorting: nearest first, equal distances keep the lower number first.
    const f32 same[8] = {5, 3, 5, 3, 9, 1, 9, 5};
    s32 order[8];
    chrlvSortDirections(same, order);
    const s32 wantOrder[8] = {5, 1, 3, 0, 2, 7, 4, 6};
    for (s32 i = 0; i < 8; i++) EXPECT_EQ(order[i], wantOrder[i]) << i;

    struct Case {
        const char *what;
        f32 dist[8];
        s32 draws;      // draws the rule makes
        s32 expect;     // -1: stops checking; 100 + k: order[5 + draw % 3]; else the direction
    } const cases[] = {
        {"open ahead", {490, 10, 10, 10, 10, 10, 10, 10}, 0, -1},
        {"boxed in: the farthest", {100, 110, 120, 130, 140, 150, 199, 180}, 0, 6},
        {"wall ahead, behind is 4th nearest", {50, 300, 310, 400, 320, 500, 600, 700}, 2, 200},
        {"wall ahead, none behind near", {50, 260, 270, 280, 900, 290, 300, 800}, 1, 100},
        {"front diagonal nearest", {400, 100, 150, 700, 700, 700, 700, 200}, 1, 100},
        {"wall to one side", {450, 300, 100, 200, 700, 700, 700, 400}, 0, -1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        output([&] { chrlvMergeKneelToStand(c, 0); });
        setsubroty(c->model, 0.0f);
        c->act_stand.checkfacingwall = 1;
        s32 sorted[8];
        chrlvSortDirections(k.dist, sorted);
        g_randomSeed = 4242;
        u32 d1 = randomGetNext(), d2 = randomGetNext();
        g_randomSeed = 4242;
        s32 got = 0;
        output([&] { got = chrlvStandWallCheckOn(c, k.dist); });
        s32 want = k.expect;
        if (want >= 200) want = d1 % 3 == 0 ? sorted[3] : sorted[5 + d2 % 3];
        else if (want >= 100) want = sorted[5 + d1 % 3];
        EXPECT_EQ(got, want);
        if (want < 0) {
            EXPECT_EQ(c->act_stand.checkfacingwall, 0u);
            continue;
        }
        EXPECT_EQ(c->act_stand.face_entitytype, ATTACKTYPE_DIRECTION);
        EXPECT_EQ(c->act_stand.face_entityid, (s32)((f32)want * 6.2831855f * 0.125f * 65536.0f / 6.2831855f));
        (void)k.draws;
    }
}

// Kneeling holds the sleep at 0; a scripted animation without the hold bit
// returns to standing once it has ended, with it stays; the idle re-sleep.
TEST_F(ChrAction, KneelAndScriptedAnimation) {
    ChrRecord *c = spawn();
    ASSERT_NE(c, nullptr);
    output([&] { chrKneelChooseAnimation(c); });
    EXPECT_EQ(c->actiontype, ACT_KNEEL);
    c->sleep = 9;
    chrlvTickKneel(c);
    EXPECT_EQ(c->sleep, 0);
    output([&] { chrlvKneelingAnimationRelated(c); });
    EXPECT_EQ(c->actiontype, ACT_STAND);
    EXPECT_EQ(c->act_stand.prestand, 1);

    for (u32 hold : {0u, 1u}) {
        SCOPED_TRACE(hold);
        c->actiontype = ACT_ANIM;
        c->act_anim.holdLastFrame = hold;
        c->act_anim.idleOnEnd = 1;
        c->sleep = 0;
        c->model->endframe = 5.0f;
        c->model->animframe1 = 5.0f;  // at its end frame
        g_randomSeed = 9;
        const u32 d = randomGetNext();
        g_randomSeed = 9;
        output([&] { chrlvTickAnim(c); });
        EXPECT_EQ(c->actiontype, hold ? ACT_ANIM : ACT_STAND);
        if (hold) {
            EXPECT_EQ(c->sleep, (s8)(14 + d % 5));
        }
    }
    // A number that is a marker of the list plays nothing.
    c->actiontype = ACT_STAND;
    std::string log = output([&] { chrlvPerformAnimationForActor(c, 13, 0.0f, -1.0f, 0x4, 0); });
    EXPECT_EQ(c->actiontype, ACT_STAND);
    EXPECT_NE(log.find("qv: chr: animation 13 is a marker without an animation - not played\n"), std::string::npos)
        << log;
}

// The unarmed walk keeps pace with the armed one; an unarmed walk that does
// not move walks at the plain speed.
TEST_F(ChrAction, UnarmedWalkSpeed) {
    f32 saved[ANIMTABLE_LOCOMOTION_COUNT];
    memcpy(saved, g_AnimLocomotionFigures, sizeof saved);
    struct Case {
        f32 dw, du, speed;
    } const cases[] = {{2.0f, 1.0f, 1.0f}, {1.0f, 2.0f, 0.25f}, {3.0f, 0.0f, 0.5f}, {0.0f, 0.0f, 0.5f}};
    for (const Case &k : cases) {
        g_AnimLocomotionFigures[0] = k.dw;
        g_AnimLocomotionFigures[3] = k.du;
        EXPECT_FLOAT_EQ(chrlvUnarmedWalkSpeed(), k.speed) << k.dw << " " << k.du;
    }
    memcpy(g_AnimLocomotionFigures, saved, sizeof saved);
}

// The sneeze: from frame 42 of its record, on an even global tick, within
// 800 units of the player; once per play of the animation.
TEST_F(ChrAction, SneezeOncePerPlay) {
    ChrRecord *c = spawn(500.0f, 500.0f);
    ASSERT_NE(c, nullptr);
    static u8 table[CHR_SNEEZE_ANIM_OFFSET + sizeof(ModelAnimation)];
    u8 *savedTable = ptr_animation_table;
    const s32 savedTick = g_GlobalTickCount;
    ptr_animation_table = table;
    ModelAnimation *sneeze = (ModelAnimation *)(table + CHR_SNEEZE_ANIM_OFFSET);
    struct Case {
        const char *what;
        f32 playerZ, frame;
        s32 tick;
        bool heard, checked;
    } const cases[] = {
        {"before frame 42", 600.0f, 41.0f, 2, false, false},
        {"near, even tick", 600.0f, 42.0f, 2, true, true},
        {"odd tick: checked, silent", 600.0f, 50.0f, 3, false, true},
        {"800 away: checked, silent", 1300.0f, 50.0f, 2, false, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        testPlayerAt({{500.0f, 0.0f, k.playerZ}});
        c->actiontype = ACT_ANIM;
        c->act_anim.holdLastFrame = 1;
        c->act_anim.idleOnEnd = 0;
        c->chrflags &= ~(u32)CHRFLAG_02000000;
        c->model->anim = sneeze;
        c->model->animframe1 = k.frame;
        g_GlobalTickCount = k.tick;
        const s32 started = g_sndTestLog.started;
        chrlvTickAnim(c);
        EXPECT_EQ(g_sndTestLog.started - started, k.heard ? 1 : 0);
        if (k.heard) {
            EXPECT_EQ(g_sndTestLog.lastSound, SNEEZE_SFX);
        }
        EXPECT_EQ((c->chrflags & CHRFLAG_02000000) != 0, k.checked);
        // Never twice in one play.
        const s32 again = g_sndTestLog.started;
        chrlvTickAnim(c);
        EXPECT_EQ(g_sndTestLog.started, again);
    }
    c->model->anim = nullptr;
    ptr_animation_table = savedTable;
    g_GlobalTickCount = savedTick;
    reset_play_data_ptrs();
}

}  // namespace
