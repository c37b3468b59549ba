// The player's shots: the hit list's shoot-through and blocking rules, the
// order hits are applied in and where the weapon's pass-through count stops
// the shot, the watch laser's reach, a gun across a wall from the player,
// the held-item dispatch and the melee miss.
#include "level/stan_fixture.h"
#include "prop/prop_fixture.h"

#include <gtest/gtest.h>

#include "game/chr/chr.h"
#include "game/level/lvl.h"
#include "game/player/movedata.h"
#include "game/player/items.h"
#include "game/player/player.h"
#include "game/player/stats.h"
#include "game/prop/propshot.h"
#include "snd.h"

#include <stdlib.h>

#include <deque>
#include <vector>

// Fires shots and auto-aim searches at hand-built props and checks which are tested, which are
// hit, in what order, and how far the shot may still reach. The first tests add hits straight to a
// zeroed ShotData, while the later ones put props on the global on-screen list and call the weapon
// handlers. Callbacks installed through propshotSetPropTests stand in for the real prop tests and
// log to static vectors, which the base SetUp empties. The fixtures build on one another: the base
// one saves the list, the next adds a player and a prop pool, and the last two add a floor and a
// view.
extern s32 s_CfgMouseAutoAim;

// The characters' on-screen aim bounds the auto-aim tests give (camera
// space); a prop not listed has none, as everywhere else.
struct AimBoundsEntry {
    PropRecord *prop;
    coord3d aim;
};
// Static because testAimBounds is a plain function with no fixture to reach. The entries point at
// pool props, so the auto-aim fixture clears them in TearDown and between cases.
static std::vector<AimBoundsEntry> s_aimBounds;
// Returns 1 with a box 40 wide and 120 high around the listed aim point, so an aim at x 0, y 0
// gives -20..20 and -60..60. For an unlisted prop it returns 0 and leaves the outputs untouched.
static s32 testAimBounds(PropRecord *prop, coord3d *aim, f32 *xrange, f32 *yrange) {
    for (const AimBoundsEntry &e : s_aimBounds) {
        if (e.prop != prop) continue;
        *aim = e.aim;
        xrange[0] = e.aim.x - 20;
        xrange[1] = e.aim.x + 20;
        yrange[0] = e.aim.y - 60;
        yrange[1] = e.aim.y + 60;
        return 1;
    }
    return 0;
}

namespace {

// A weapon whose objects' shoot-through number is n (0 when none is).
s32 weaponWithShootThrough(s32 n) {
    // The scan includes both ends and the lowest matching item wins. Callers must check for 0
    // before they use the result as a weapon.
    for (s32 i = ITEM_WPPK; i <= ITEM_LASER; i++)
        if (jarnwalkItemGetObjectsShootThrough(i) == n) return i;
    return 0;
}

// Base fixture: keeps the process-wide on-screen list from leaking between tests and supplies the
// logging callbacks.
class PropShot : public ::testing::Test {
protected:
    void SetUp() override {
        savedCount = g_OnScreenPropCount;
        // The whole array is saved, not just the counted part, because tests write entries from
        // index 0 upwards whatever the old count was.
        memcpy(savedList, g_OnScreenPropList, sizeof savedList);
        g_OnScreenPropCount = 0;
        propshotTestResetSwitches();
        s_applied.clear();
        s_tested.clear();
        // The other callbacks stay null here, since the tests on this fixture add hits directly
        // and run no scan.
        ShotPropTests t = {};
        t.aimBounds = testAimBounds;
        propshotSetPropTests(&t);
    }
    void TearDown() override {
        propshotSetPropTests(nullptr);
        g_OnScreenPropCount = savedCount;
        memcpy(g_OnScreenPropList, savedList, sizeof savedList);
        reset_play_data_ptrs();
        portSndKillAllSfx(nullptr);
    }
    static ShotData freshShot(s32 weapon) {
        ShotData s = {};
        s.weapon = weapon;
        // The reach must start at its full value: left at zero it would make fakeTest turn down
        // every prop of positive depth. The zeroed hits matter too, as live() takes a null prop
        // for an empty slot.
        s.maxdist = SHOT_MAXDIST_START;
        return s;
    }
    // Looks at the whole array rather than stopping at the first gap, so the count holds wherever
    // the used slots lie.
    static int live(const ShotData &s) {
        int n = 0;
        for (const BulletHit &h : s.hits) n += h.prop != nullptr;
        return n;
    }
    // Fake prop tests: each object prop is hit at its zDepth, penetrable.
    static void fakeTest(PropRecord *prop, ShotData *shot) {
        // Logged before the range check, so s_tested shows what the scan offered, including props
        // too far away to be hit.
        s_tested.push_back(prop);
        // The comparison is strict: with a reach of 300, depth 250 adds a hit, while 300 and 350
        // do not. Because the reach is read from the shot, a limit set by an earlier hit also
        // turns down later props.
        if (prop->zDepth < shot->maxdist)
            chrpropAddBulletHit(shot, prop, prop->zDepth, 0, nullptr, nullptr, 0, nullptr, nullptr, 1, 0);
    }
    static void fakeHit(ShotData *, BulletHit *hit) { s_applied.push_back(hit->prop); }
    // Static so that the callbacks, which get no fixture pointer, can write to them. They outlive
    // a test, hence the clearing in SetUp.
    static std::vector<PropRecord *> s_applied, s_tested;

    s32 savedCount = 0;
    PropRecord *savedList[ONSCREEN_PROP_LIST_SIZE];
};
std::vector<PropRecord *> PropShot::s_applied, PropShot::s_tested;

TEST_F(PropShot, PenetrationHitsBeyondTheWeaponsNumberAreDropped) {
    s32 one = weaponWithShootThrough(1), two = weaponWithShootThrough(2);
    ASSERT_NE(one, 0);
    PropRecord a = {}, b = {}, c = {};
    // Limit 1: the second hit, nearer, replaces the farther one and the
    // shot's reach becomes the farther distance.
    ShotData s = freshShot(one);
    chrpropAddBulletHit(&s, &a, 100, 0, nullptr, nullptr, 0, nullptr, nullptr, 1, 0);
    EXPECT_FLOAT_EQ(s.maxdist, 100);
    chrpropAddBulletHit(&s, &b, 50, 0, nullptr, nullptr, 0, nullptr, nullptr, 1, 0);
    EXPECT_EQ(live(s), 1);
    EXPECT_EQ(s.hits[0].prop, &b);
    // The first hit filled the limit of 1 and set the reach to 100. The nearer hit takes its slot
    // but is not expected to pull the reach in to 50.
    EXPECT_FLOAT_EQ(s.maxdist, 100);
    // This half is skipped, not failed, when the item table holds no weapon with the number 2.
    if (two) {
        ShotData t = freshShot(two);
        chrpropAddBulletHit(&t, &a, 100, 0, nullptr, nullptr, 0, nullptr, nullptr, 1, 0);
        EXPECT_FLOAT_EQ(t.maxdist, SHOT_MAXDIST_START);  // one below the number: not yet
        chrpropAddBulletHit(&t, &b, 50, 0, nullptr, nullptr, 0, nullptr, nullptr, 1, 0);
        // The hit that brings the count up to two sets the reach, so it is 50 here although the
        // hit at 100 is still listed.
        EXPECT_FLOAT_EQ(t.maxdist, 50);
        EXPECT_EQ(live(t), 2);
        // A non-penetrating hit beyond the farthest is dropped with it.
        chrpropAddBulletHit(&t, &c, 150, 0, nullptr, nullptr, 0, nullptr, nullptr, 0, 0);
        PropRecord d = {};
        // A third penetrable hit, at 20, is one more than the weapon allows. The hits at 20 and 50
        // stay, and neither a at 100 nor c at 150 may be left.
        chrpropAddBulletHit(&t, &d, 20, 0, nullptr, nullptr, 0, nullptr, nullptr, 1, 0);
        EXPECT_EQ(live(t), 2);
        for (const BulletHit &h : t.hits) {
            EXPECT_NE(h.prop, &a);
            EXPECT_NE(h.prop, &c);
        }
    }
}

TEST_F(PropShot, BlockingHitsCutTheListExceptForTwoWeapons) {
    PropRecord a = {}, b = {}, c = {};
    struct Case {
        s32 weapon;
        bool cuts;
    } cases[] = {{ITEM_WPPK, true}, {ITEM_RUGER, false}, {ITEM_SILVERWPPK, false}};
    for (const Case &k : cases) {
        ShotData s = freshShot(k.weapon);
        chrpropAddBulletHit(&s, &a, 300, 0, nullptr, nullptr, 0, nullptr, nullptr, 0, 0);
        chrpropAddBulletHit(&s, &b, 200, 0, nullptr, nullptr, 0, nullptr, nullptr, 0, 0);
        // The last argument marks this hit as blocking. It comes after the hits at 300 and 200, so
        // cutting means removing entries already listed: one hit and a reach of 100 remain. The
        // two excepted weapons keep all three hits and their full reach.
        chrpropAddBulletHit(&s, &c, 100, 0, nullptr, nullptr, 0, nullptr, nullptr, 0, 1);
        EXPECT_EQ(live(s), k.cuts ? 1 : 3) << k.weapon;
        EXPECT_FLOAT_EQ(s.maxdist, k.cuts ? 100 : SHOT_MAXDIST_START) << k.weapon;
    }
    // Ten entries: the eleventh hit is dropped.
    ShotData s = freshShot(ITEM_WPPK);
    // The distances run from 10 to 20, so the eleventh hit is both the last added and the
    // farthest.
    PropRecord many[11] = {};
    for (int i = 0; i < 11; i++)
        chrpropAddBulletHit(&s, &many[i], 10.0f + i, 0, nullptr, nullptr, 0, nullptr, nullptr, 0, 0);
    EXPECT_EQ(live(s), SHOT_HITS_MAX);
    for (const BulletHit &h : s.hits) EXPECT_NE(h.prop, &many[10]);
}

// The hit-scan with no floor under the player: the walk from the player to
// the gun fails, so nothing in the background is tested.
class PropShotScan : public PropShot {
protected:
    // The base SetUp must run first, since it installs a nearly empty callback set that the full
    // one below replaces.
    void SetUp() override {
        PropShot::SetUp();
        coord3d at = {{0, 0, 0}};
        me = testPlayerAt(at);
        // The order is character test, object test, character hit, object hit, aim bounds.
        // Characters and objects share the same fakes here, so a test that must tell them apart
        // installs its own set.
        ShotPropTests t = {fakeTest, fakeTest, fakeHit, fakeHit, testAimBounds};
        propshotSetPropTests(&t);
    }
    // Takes a prop from the pool and inserts it by depth, moving nearer entries one place up. With
    // 900 and 100 listed, adding 300 moves 100 to index 2 and gives 900, 300, 100. A prop of equal
    // depth goes after those already there.
    PropRecord *addOnScreen(f32 depth, u8 type = PROP_TYPE_OBJ) {
        PropRecord *p = chrpropAllocate();
        p->type = type;
        p->zDepth = depth;
        // The list runs far to near: the nearest is last.
        int i = g_OnScreenPropCount++;
        while (i > 0 && g_OnScreenPropList[i - 1]->zDepth < depth) {
            g_OnScreenPropList[i] = g_OnScreenPropList[i - 1];
            i--;
        }
        g_OnScreenPropList[i] = p;
        return p;
    }
    // As a member it is built before SetUp and destroyed after TearDown, so it covers each
    // allocation a test makes in between.
    ScopedPropPool pool{4};
    PropRecord *me = nullptr;
};

TEST_F(PropShotScan, TheWatchLaserReachesThreeHundred) {
    g_CurrentPlayer->hands[0].weaponnum = ITEM_WATCHLASER;
    // Nothing is on screen yet, so no prop hit can shorten the reach that is checked next.
    chraiDefaultWeaponFireHandler(0);
    EXPECT_FLOAT_EQ(g_LastShot.maxdist, SHOT_WATCHLASER_REACH);
    // Another weapon keeps its unbounded reach.
    g_CurrentPlayer->hands[0].weaponnum = ITEM_WPPK;
    chraiDefaultWeaponFireHandler(0);
    EXPECT_FLOAT_EQ(g_LastShot.maxdist, SHOT_MAXDIST_START);
    EXPECT_EQ(g_LastShot.weapon, ITEM_WPPK);
    // An object beyond the reach is never hit, one within is.
    g_CurrentPlayer->hands[0].weaponnum = ITEM_WATCHLASER;
    // Depths 250 and 350 lie on either side of the reach of 300, which fakeTest sees as the shot's
    // maxdist.
    PropRecord *nearObj = addOnScreen(250);
    addOnScreen(350);
    chraiDefaultWeaponFireHandler(0);
    ASSERT_EQ(s_applied.size(), 1u);
    EXPECT_EQ(s_applied[0], nearObj);
}

TEST_F(PropShotScan, PropsAreTestedNearestFirstAndThePlayersOwnPropNever) {
    g_CurrentPlayer->hands[0].weaponnum = ITEM_WPPK;
    PropRecord *far = addOnScreen(900), *near = addOnScreen(100);
    // Put at the end by hand, where the nearest prop belongs, so a scan that did not skip the
    // player's own prop would test it first.
    g_OnScreenPropList[g_OnScreenPropCount++] = me;
    chraiDefaultWeaponFireHandler(0);
    ASSERT_EQ(s_tested.size(), 2u);
    EXPECT_EQ(s_tested[0], near);
    EXPECT_EQ(s_tested[1], far);
}

// Another player's prop with a body character is a character to the shot; a
// player's prop without one, and the never-used player kind, are not.
TEST_F(PropShotScan, AnotherPlayersBodyIsShotAsACharacter) {
    // The lambdas below must convert to plain function pointers and so cannot capture. Static
    // vectors are visible to them, but keep their contents if the test runs again, hence the
    // clearing.
    static std::vector<PropRecord *> chrTested, chrHit;
    chrTested.clear();
    chrHit.clear();
    ShotPropTests t = {[](PropRecord *prop, ShotData *shot) {
                           chrTested.push_back(prop);
                           fakeTest(prop, shot);
                       },
                       fakeTest,
                       [](ShotData *, BulletHit *hit) { chrHit.push_back(hit->prop); }, fakeHit};
    propshotSetPropTests(&t);
    g_CurrentPlayer->hands[0].weaponnum = ITEM_WPPK;
    ChrRecord body = {};
    PropRecord *other = addOnScreen(300, PROP_TYPE_VIEWER);
    // The body is a local record, so it has to be detached before the test returns.
    chrAttachForTest(other, &body);
    addOnScreen(200, PROP_TYPE_VIEWER);  // no body
    // This prop and the bodiless one are nearer than the real body, so the scan comes to both
    // before it reaches the one it should test.
    addOnScreen(100, PROP_TYPE_PLAYER);
    chraiDefaultWeaponFireHandler(0);
    ASSERT_EQ(chrTested.size(), 1u);
    EXPECT_EQ(chrTested[0], other);
    ASSERT_EQ(chrHit.size(), 1u);
    EXPECT_EQ(chrHit[0], other);
    EXPECT_TRUE(s_applied.empty()) << "no object hit";
    chrDetachAllForTest();
}

TEST_F(PropShotScan, ShootThroughOneStopsAtTheFirstObjectAndTwoAtTheSecond) {
    s32 one = weaponWithShootThrough(1), two = weaponWithShootThrough(2);
    ASSERT_NE(one, 0);
    PropRecord *far = addOnScreen(400), *near = addOnScreen(200);
    g_CurrentPlayer->hands[0].weaponnum = one;
    // The hit at 200 fills the limit of 1 and cuts the reach to 200, so fakeTest turns down the
    // prop at 400. With a limit of 2 the reach is still full after the first hit, and both are
    // applied, nearest first.
    chraiDefaultWeaponFireHandler(0);
    ASSERT_EQ(s_applied.size(), 1u);
    EXPECT_EQ(s_applied[0], near);
    if (two) {
        s_applied.clear();
        g_CurrentPlayer->hands[0].weaponnum = two;
        chraiDefaultWeaponFireHandler(0);
        ASSERT_EQ(s_applied.size(), 2u);
        EXPECT_EQ(s_applied[0], near);
        EXPECT_EQ(s_applied[1], far);
    }
}

TEST_F(PropShotScan, HeldItemsDispatchByKind) {
    player *p = g_CurrentPlayer;
    p->hands[0].weapon_firing_status = 1;
    // With a single object on screen, the size of s_tested equals the number of scans made.
    addOnScreen(100);
    struct Case {
        s32 item;
        size_t scans;
        s32 counted;
    } cases[] = {
        {ITEM_WPPK, 1, 1}, {ITEM_SHOTGUN, 5, 1}, {ITEM_GRENADE, 0, 0}, {ITEM_REMOTEMINE, 0, 0}, {ITEM_TOKEN, 0, 0},
    };
    for (const Case &c : cases) {
        s_tested.clear();
        p->hands[0].weaponnum = c.item;
        // The register adds up over the cases, so the difference is compared. The shotgun scans
        // five times yet counts as one shot.
        s32 before = get_curplayer_shot_register(SHOT_REGISTER_TOTAL);
        chraiCheckUseHeldItems();
        EXPECT_EQ(s_tested.size(), c.scans) << c.item;
        s32 counted = get_curplayer_shot_register(SHOT_REGISTER_TOTAL) - before;
        if (jarnwalkItemCheckBitflags(c.item, 0x10000)) EXPECT_EQ(counted, c.counted) << c.item;
    }
    // No firing status: nothing is used.
    s_tested.clear();
    p->hands[0].weaponnum = ITEM_WPPK;
    // The same weapon made one scan in the first case, so the cleared status alone accounts for
    // the empty result.
    p->hands[0].weapon_firing_status = 0;
    chraiCheckUseHeldItems();
    EXPECT_TRUE(s_tested.empty());
    // The magnet's use restarts its time.
    p->hands[0].weapon_firing_status = 1;
    p->hands[0].weaponnum = ITEM_WATCHMAGNETATTRACT;
    p->magnetattracttime = 40;
    chraiCheckUseHeldItem(0);
    EXPECT_EQ(p->magnetattracttime, 0);
    p->hands[0].weapon_firing_status = 0;
}

TEST_F(PropShotScan, AMeleeStrikeAtNothingReturnsOneAndOnlyTheFistSounds) {
    struct Case {
        s32 item;
        bool sound;
    } cases[] = {{ITEM_FIST, true}, {ITEM_KNIFE, false}};
    for (const Case &c : cases) {
        // Set to -1 before each strike, so that the fist's sound cannot be mistaken for the
        // knife's in the next case.
        g_sndTestLog.lastSound = -1;
        EXPECT_EQ(chraiFistAttackHandler(0, c.item), 1) << c.item;
        EXPECT_EQ(g_sndTestLog.lastSound == SHOT_FIST_MISS_SOUND, c.sound) << c.item;
    }
}

// The player on the one-room floor looking down +z from the middle.
class PropShotWalls : public PropShotScan {
protected:
    void SetUp() override {
        PropShotScan::SetUp();
        stanBindOneRoom(stan);
        me->pos = {{500, 0, 500}};
        // The walk from the player to the gun needs a starting floor tile, which the parent
        // fixture leaves out on purpose.
        me->stan = stan.at(0);
        g_CurrentPlayer->collision_info.pos = {{500, 160, 500}};
        currentPlayerSetScreenSize(320, 240);
        currentPlayerSetScreenPosition(0, 0);
        currentPlayerSetPerspective(10, 60, 4.0f / 3.0f);
        currentPlayerSetCameraScale();
        // The centre of the 320 by 240 screen, so the shot runs along the view axis.
        g_CurrentPlayer->crosshair_angle = {160, 120};
        setenv("QV_DUMP_JARN", "1", 1);
        // The reset follows the change of environment here and again in TearDown, so that the
        // switches are taken afresh. The wall test then searches the printed output for the
        // background hit line.
        propshotTestResetSwitches();
    }
    void TearDown() override {
        unsetenv("QV_DUMP_JARN");
        propshotTestResetSwitches();
        PropShotScan::TearDown();
    }
    // The camera at gun, looking down +z.
    void cameraAt(const coord3d &gun) {
        matrix_4x4_set_identity(&v2w);
        // The camera looks along its own -z, so half a turn around y points it down world +z. The
        // gun's position then goes into the matrix's fourth row, and the inverse is taken last so
        // that it includes both.
        matrix_4x4_set_rotation_around_y(3.14159265f, &v2w);
        v2w.m[3][0] = gun.x;
        v2w.m[3][1] = gun.y;
        v2w.m[3][2] = gun.z;
        matrix_4x4_invert(&v2w, &w2c);
        // The player holds pointers to the fixture's matrices, not copies, so a second call to
        // cameraAt changes what the player sees through them.
        g_CurrentPlayer->viewtoworldmtxf = &v2w;
        g_CurrentPlayer->worldtocamf = &w2c;
    }
    StanFile stan;
    Mtxf v2w, w2c;
};

TEST_F(PropShotWalls, AGunAcrossAWallHitsPropsButNeverTheBackground) {
    g_CurrentPlayer->hands[0].weaponnum = ITEM_WPPK;
    struct Case {
        coord3d gun;
        bool reachesWall;
    } cases[] = {{{{500, 160, 500}}, true}, {{{500, 160, -50}}, false}};
    for (const Case &c : cases) {
        // Takes the previous case's object off the list, so the first shot meets no prop and its
        // reach depends on the background alone.
        g_OnScreenPropCount = 0;
        s_applied.clear();
        cameraAt(c.gun);
        ::testing::internal::CaptureStdout();
        chraiDefaultWeaponFireHandler(0);
        std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.find("bghit:"), std::string::npos) << out;
        // The shot reaching the far wall ends at the far point's depth.
        if (c.reachesWall) EXPECT_NEAR(g_LastShot.maxdist, 65536.0f, 1.0f) << c.gun.z;
        else EXPECT_FLOAT_EQ(g_LastShot.maxdist, SHOT_MAXDIST_START) << c.gun.z;
        // Props are hit either way.
        PropRecord *obj = addOnScreen(100);
        chraiDefaultWeaponFireHandler(0);
        ASSERT_EQ(s_applied.size(), 1u) << c.gun.z;
        EXPECT_EQ(s_applied[0], obj);
    }
}

// Characters on the one-room floor in front of the player, all visible.
class AutoAim : public PropShotScan {
protected:
    void SetUp() override {
        PropShotScan::SetUp();
        stanBindOneRoom(stan);
        me->pos = {{500, 0, 500}};
        me->stan = stan.at(0);
        currentPlayerSetScreenSize(320, 240);
        currentPlayerSetScreenPosition(0, 0);
        currentPlayerSetPerspective(10, 60, 4.0f / 3.0f);
        currentPlayerSetCameraScale();
        g_CurrentPlayer->crosshair_angle = {160, 120};
        currentPlayerSetYAutoAimEnabled(1);
        currentPlayerSetXAutoAimEnabled(1);
        // The mouse would take auto-aim away from the first player.
        savedMouseAutoAim = s_CfgMouseAutoAim;
        // The old value is put back in TearDown, as the setting is a global shared with other
        // tests.
        s_CfgMouseAutoAim = 1;
    }
    void TearDown() override {
        s_CfgMouseAutoAim = savedMouseAutoAim;
        s_aimBounds.clear();
        chrDetachAllForTest();
        PropShotScan::TearDown();
    }
    // A character at camera-space depth z, armed or not.
    PropRecord *guard(f32 z, bool armed, u8 type = PROP_TYPE_CHR) {
        // A deque keeps its elements in place as it grows. Earlier props still point at their
        // records, which a growing vector would move.
        chrs.emplace_back();
        ChrRecord &c = chrs.back();
        c = {};
        // Camera depth is negative in front of the viewer. A guard at -400 gets zDepth 400 and
        // world z 900, which is 400 ahead of the player at 500.
        PropRecord *p = addOnScreen(-z, type);
        p->pos = {{500, 0, 500 - z}};
        p->stan = stan.at(0);
        // The zeroed prop is shared by all armed guards; it serves as a non-null held weapon.
        if (armed) c.weapons_held[0] = &gun;
        chrAttachForTest(p, &c);
        s_aimBounds.push_back({p, {{0, 0, z}}});
        return p;
    }
    StanFile stan;
    s32 savedMouseAutoAim = 0;
    std::deque<ChrRecord> chrs;
    PropRecord gun = {};
};

TEST_F(AutoAim, AnUnarmedTargetIsNeverTakenAndTheNearerOfTwoIs) {
    player *p = g_CurrentPlayer;
    struct Case {
        bool nearArmed, farArmed;
        int want;  // 0 none, 1 near, 2 far
    } cases[] = {{true, true, 1}, {false, true, 2}, {false, false, 0}};
    for (const Case &c : cases) {
        s_aimBounds.clear();
        chrDetachAllForTest();
        g_OnScreenPropCount = 0;
        // Both guards stand on the view axis, so depth and weapons are what set them apart. When
        // the nearer one is unarmed, the farther one is expected instead of no target.
        PropRecord *farG = guard(-400, c.farArmed), *nearG = guard(-200, c.nearArmed);
        // Without this and the timers below, the target from the previous case could still be held
        // when the next one is checked.
        p->autoaim_target_y = p->autoaim_target_x = nullptr;
        p->autoyaimtime60 = p->autoxaimtime60 = -1;  // no target held
        chrpropUpdateAutoaimTarget();
        PropRecord *want = c.want == 1 ? nearG : c.want == 2 ? farG : nullptr;
        EXPECT_EQ(p->autoaim_target_y, want) << c.want;
        EXPECT_EQ(p->autoaim_target_x, want) << c.want;
    }
}

TEST_F(AutoAim, AnotherPlayersArmedBodyIsATarget) {
    player *p = g_CurrentPlayer;
    PropRecord *body = guard(-300, true, PROP_TYPE_VIEWER);
    p->autoaim_target_y = p->autoaim_target_x = nullptr;
    p->autoyaimtime60 = p->autoxaimtime60 = -1;
    chrpropUpdateAutoaimTarget();
    EXPECT_EQ(p->autoaim_target_y, body);
    EXPECT_EQ(p->autoaim_target_x, body);
}

TEST_F(AutoAim, ScoresFallOffBesideTheCentreAndFailOutsideTheMiddleHalf) {
    PropRecord *t = guard(-300, true);
    f32 xr[2], yr[2];
    coord3d aim = {{0, 0, -300}};
    coord2d screen;
    struct Case {
        f32 x;
        bool valid, full;
    } cases[] = {{0, true, true}, {30, true, false}, {-30, true, false}, {200, false, false}};
    for (const Case &c : cases) {
        aim.x = c.x;
        // At x 0 the box spans the view axis and the score is full. At 30 it runs from 10 to 50,
        // clear of the axis, so a lower score is expected.
        xr[0] = c.x - 20;
        xr[1] = c.x + 20;
        yr[0] = -60;
        yr[1] = 60;
        f32 score = chrpropScoreAutoAimTarget(t, &aim, xr, yr, &screen);
        if (!c.valid) {
            // The value -2 marks a rejected target and lies below the -1 that valid scores must
            // exceed. The screen position is not checked in this case.
            EXPECT_FLOAT_EQ(score, -2) << c.x;
            continue;
        }
        if (c.full) EXPECT_FLOAT_EQ(score, 1) << c.x;
        else {
            EXPECT_LT(score, 1) << c.x;
            EXPECT_GT(score, -1) << c.x;
        }
        EXPECT_GE(screen.x, 80);
        EXPECT_LE(screen.x, 240);
    }
}

}  // namespace
