// Objects in motion: the collision move against a wall, the motion profile,
// the 2D polygon tests, clearance, weapon objects and glass opacity.
#include <gtest/gtest.h>

#include "level/stan_fixture.h"
#include "prop/prop_fixture.h"

#include "boss.h"
#include "game/core/frametiming.h"
#include "game/level/lvl.h"
#include "game/player/player.h"
#include "game/prop/objmove.h"
#include "game/prop/explosion.h"
#include "prop/effects_probe.h"
#include "game/prop/alarm.h"
#include "game/prop/propcoll.h"
#include "game/prop/setupfile.h"
#include "random.h"

#include <math.h>
#include <string.h>

#include <deque>

namespace {

// Runs in SetUp and TearDown and again between table rows, because tests compare explosionsMade()
// with exact totals and the plastique row changes clock_drawn_flag.
void resetExplosionsAndClock() {
    clock_drawn_flag = CLOCK_HIDDEN_START;
    explosionResetForTest();
}

// One square room of tiles 0..1000 in x and z, walls all round.
class ObjMove : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp skips the test body, but TearDown still runs, so the cleanup
        // there must cope with a half-finished setup.
        ASSERT_TRUE(pool.ok());
        objMoveResetForTest();
        resetExplosionsAndClock();
        stanBindOneRoom(stan);
    }
    void TearDown() override {
        objMoveResetForTest();
        resetExplosionsAndClock();
        // The player data is torn down only if a test built some. A test that builds players
        // without player() has to set playersMade itself, as the two-player test below does.
        if (playersMade) reset_play_data_ptrs();
        // Several tests set these two clocks to fake a frame length. Zeroing them keeps one test's
        // frame from driving the next test's motion.
        g_ClockTimer = 0;
        g_GlobalTimerDelta = 0.0f;
    }
    // An object prop of a kind on the floor tile at (x, y, z).
    PropRecord *object(u8 kind, f32 x, f32 y, f32 z, u8 proptype = PROP_TYPE_OBJ) {
        // Whatever its kind, an object gets a whole WeaponObjRecord behind it, which is what lets
        // weapon() cast prop->obj back to the larger type.
        weapons.emplace_back();
        WeaponObjRecord &w = weapons.back();
        w = {};
        w.base.header.type = kind;
        PropRecord *prop = chrpropAllocate();
        prop->type = proptype;
        prop->obj = &w.base;
        w.base.prop = prop;
        // The prop and its object each hold a position. They start equal here, and the move tests
        // check that both are updated together.
        prop->pos = w.base.runtime_pos = {{x, y, z}};
        prop->stan = stan.at(0);
        return prop;
    }
    // A weapon object lying at (x, 0, z) holding an item, its fuse at timer.
    WeaponObjRecord *weapon(s8 item, s16 timer, f32 x = 500, f32 z = 500) {
        PropRecord *prop = object(PROPDEF_COLLECTABLE, x, 0, z, PROP_TYPE_WEAPON);
        // The cast is valid because object() points prop->obj at the base of a WeaponObjRecord,
        // and it relies on base sitting at the start of that record.
        WeaponObjRecord *w = (WeaponObjRecord *)prop->obj;
        w->weaponnum = item;
        w->timer = timer;
        return w;
    }
    // One player, current and first in the order, whose prop stands at pos.
    void player(const coord3d &pos) {
        playersMade = true;
        testPlayerAt(pos);
    }
    // Members are destroyed in reverse order, so the pool, declared first, outlives the tiles and
    // the records its props point to.
    ScopedPropPool pool{4};
    StanFile stan;
    // The props keep raw pointers into this container. A deque's emplace_back leaves references to
    // existing elements valid, where a growing vector would move them and leave prop->obj
    // dangling.
    std::deque<WeaponObjRecord> weapons;
    bool playersMade = false;
};

// Checks both outputs of a blocked move: the contact reported on the wall itself, and the
// shortened position of the object, whose radius comes from objGetWidth and differs by kind.
TEST_F(ObjMove, BlockedMovesSlideToNinetyNinePercentOfTheFreeDistance) {
    struct Case {
        u8 kind;
        f32 width;
    } cases[] = {{PROPDEF_KEY, 20.0f}, {PROPDEF_PROP, 10.0f}, {PROPDEF_AMMO, 10.0f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        PropRecord *prop = object(c.kind, 500.0f, 0.0f, 500.0f);
        ObjectRecord *obj = prop->obj;
        EXPECT_EQ(objGetWidth(obj), c.width);
        // The move does nothing for an object without a projectile record, so one has to be
        // attached first; the next test shows that case.
        ASSERT_NE(objEnsureProjectile(prop), nullptr);
        // Towards the wall at x = 1000, and 30 units up.
        coord3d target = {{1100.0f, 30.0f, 500.0f}}, hit = {}, normal = {};
        // The return value 0 means blocked. The hit point lies on the wall line x = 1000, not at
        // the object's stopping place.
        EXPECT_EQ(objTryMovePropWithCollision(obj, &target, &hit, &normal), 0);
        EXPECT_NEAR(hit.x, 1000.0f, 1e-3f);
        EXPECT_NEAR(hit.z, 500.0f, 1e-3f);
        // The wall runs along z, so its normal lies along x. The sign is left open, hence the
        // absolute value.
        EXPECT_NEAR(fabsf(normal.x), 1.0f, 1e-6f);
        EXPECT_EQ(normal.y, 0.0f);
        // The circle would touch the wall after (500 - width) of the 600.
        f32 expect = 500.0f + 0.99f * (500.0f - c.width);
        // For the key this is 500 + 0.99 * 480 = 975.2, which leaves 24.8 to the wall. For the two
        // kinds of width 10 it is 500 + 0.99 * 490 = 985.1, which leaves 14.9. The last hundredth
        // keeps the circle from ending up exactly in contact.
        EXPECT_NEAR(obj->runtime_pos.x, expect, 0.01f);
        EXPECT_NEAR(prop->pos.x, expect, 0.01f);
        EXPECT_GE(1000.0f - obj->runtime_pos.x, c.width);
        // Only the horizontal travel is cut short. The height still takes the full 30 units of the
        // target.
        EXPECT_EQ(obj->runtime_pos.y, 30.0f);
        EXPECT_EQ(prop->pos.y, 30.0f);
        EXPECT_EQ(prop->stan, stan.at(0));
    }
}

// The result is 1 both for a completed move and for an object that cannot move, so a caller can't
// tell from it alone that the position changed.
TEST_F(ObjMove, AFreeMoveTakesTheTargetAndAnObjectWithoutProjectileStays) {
    PropRecord *prop = object(PROPDEF_PROP, 500.0f, 0.0f, 500.0f);
    coord3d target = {{600.0f, 5.0f, 400.0f}}, hit = {}, normal = {};
    // No projectile: nothing moves, yet the move counts as done.
    EXPECT_EQ(objTryMovePropWithCollision(prop->obj, &target, &hit, &normal), 1);
    EXPECT_EQ(prop->pos.x, 500.0f);
    ASSERT_NE(objEnsureProjectile(prop), nullptr);
    EXPECT_EQ(objEnsureProjectile(prop), prop->obj->projectile); // the same record again
    EXPECT_EQ(objTryMovePropWithCollision(prop->obj, &target, &hit, &normal), 1);
    EXPECT_EQ(prop->pos.x, 600.0f);
    EXPECT_EQ(prop->pos.y, 5.0f);
    EXPECT_EQ(prop->obj->runtime_pos.z, 400.0f);
}

// One row of the motion table: the inputs, then the position, speed and step count expected back.
// Rows are filled by position, so the order of the fields must match the order of the numbers.
struct ProfileCase {
    const char *what;
    f32 pos, target, speed, accel, decel, maxspeed;
    s32 paced, clock;
    f32 wantPos, wantSpeed;
    s32 wantSteps;
};

// Each row makes one call. With paced at 2 the call takes a single step although the clock is 0;
// with paced at 1 it takes one step per clock tick, ending early once the target is reached.
TEST_F(ObjMove, MotionProfileTable) {
    // The speed changes before the position does. From rest, three ticks give speeds 1, 2, 3 and
    // position 1 + 2 + 3 = 6. Towards 4 the speeds are 1, 2 and then 1 again for braking, so the
    // target is reached after 3 of the 10 ticks. At 90 with speed 5, stopping at 1 per step takes
    // more than the 10 units left, so the speed drops to 4 and the position becomes 94.
    const ProfileCase cases[] = {
        {"accelerates from rest", 0, 100, 0, 1, 1, 5, 2, 0, 1, 1, 1},
        {"holds top speed", 0, 100, 5, 1, 1, 5, 2, 0, 5, 5, 1},
        {"brakes within braking distance", 90, 100, 5, 1, 1, 5, 2, 0, 94, 4, 1},
        {"braking stops at decel and reaches the target", 99.5f, 100, 1, 1, 1, 5, 2, 0, 100, 1, 1},
        {"turns a backward speed round", 0, 100, -3, 1, 2, 5, 2, 0, -1, -1, 1},
        {"accelerates backwards", 0, -100, 0, 1, 1, 5, 2, 0, -1, -1, 1},
        {"a forward speed falls by decel first", 0, -100, 3, 1, 2, 5, 2, 0, 1, 1, 1},
        {"brakes backwards", -90, -100, -5, 1, 1, 5, 2, 0, -94, -4, 1},
        {"holds top speed backwards", 0, -100, -5, 1, 1, 5, 2, 0, -5, -5, 1},
        {"one step per clock tick", 0, 100, 0, 1, 1, 5, 1, 3, 6, 3, 3},
        {"stops stepping at the target", 0, 4, 0, 1, 1, 5, 1, 10, 4, 1, 3},
        {"no clock ticks, no step", 0, 100, 0, 1, 1, 5, 1, 0, 0, 0, 0},
    };
    for (const ProfileCase &c : cases) {
        SCOPED_TRACE(c.what);
        // The pacing mode and the clock are globals that chrobjApplySpeed reads, so each row sets
        // both before its call.
        g_portApplySpeedFieldPaced = c.paced;
        g_ClockTimer = c.clock;
        f32 pos = c.pos, speed = c.speed;
        EXPECT_EQ(chrobjApplySpeed(&pos, c.target, &speed, c.accel, c.decel, c.maxspeed), c.wantSteps);
        EXPECT_FLOAT_EQ(pos, c.wantPos);
        EXPECT_FLOAT_EQ(speed, c.wantSpeed);
    }
}

TEST_F(ObjMove, FractionalAnimationStepsAddAPartStep) {
    // Smoothing is on at a tick rate other than 60: the animation step is
    // the fractional delta, 1.5 ticks = a whole step and a half step.
    portTickResetForTest();
    portTickSetHz(90);
    ASSERT_TRUE(portSmoothOn());
    g_GlobalTimerDelta = 1.5f;
    g_portApplySpeedFieldPaced = 0;
    f32 pos = 0.0f, speed = 0.0f;
    // The part step counts as a step of its own, so 1.5 ticks return 2.
    EXPECT_EQ(chrobjApplySpeed(&pos, 100.0f, &speed, 1.0f, 1.0f, 5.0f), 2);
    EXPECT_FLOAT_EQ(speed, 1.5f);
    // The whole step brings speed and position to 1. The half step adds half the acceleration, for
    // a speed of 1.5, and then moves half of that speed, for a position of 1.75.
    EXPECT_FLOAT_EQ(pos, 1.0f + 0.5f * 1.5f);
    g_GlobalTimerDelta = 0.0f;
    // TearDown clears the delta but not the tick rate, so the rate is put back here before other
    // tests run.
    portTickResetForTest();
}

// Angles wrap at 2 pi, about 6.283. Going back from 0.1 to 6.2 is about 0.183, going forward is
// 6.1, so the speed has to turn negative.
TEST_F(ObjMove, AnglesTurnTheShortWayRound) {
    g_portApplySpeedFieldPaced = 2;
    // 0.1 toward 6.2 goes backwards through 0 and ends on 6.2.
    f32 angle = 0.1f, speed = 0.0f;
    // The first step could cover 1 radian, far more than the 0.183 needed, so the angle must stop
    // on the target. It also has to come back as 6.2 and not as the equal angle of about -0.083.
    chrobjCallsApplySpeed(&angle, 6.2f, &speed, 1.0f, 1.0f, 1.0f);
    EXPECT_NEAR(angle, 6.2f, 1e-5f);
    EXPECT_LT(speed, 0.0f);
    // A slow turn: one small step backwards, not forwards.
    angle = 0.1f, speed = 0.0f;
    chrobjCallsApplySpeed(&angle, 6.2f, &speed, 0.05f, 1.0f, 1.0f);
    EXPECT_NEAR(angle, 0.05f, 1e-6f);
    // And the other way: 6.2 toward 0.1 goes forwards through 2 pi.
    angle = 6.2f, speed = 0.0f;
    chrobjCallsApplySpeed(&angle, 0.1f, &speed, 1.0f, 1.0f, 1.0f);
    // The result is wrapped into the first turn: 0.1, not 6.383.
    EXPECT_NEAR(angle, 0.1f, 1e-5f);
    EXPECT_GT(speed, 0.0f);
}

// Shared edges and corners count as apart, so objects can stand flush against each other. An
// overlap of 0.01 is already a touch.
TEST_F(ObjMove, SquaresTouchOnlyWhenTheyOverlap) {
    const coord2d a[4] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    struct Case {
        const char *what;
        f32 x0, z0, x1, z1;
        s32 touching;
    } cases[] = {
        {"sharing an edge", 10, 0, 20, 10, 0},
        {"sharing a corner", 10, 10, 20, 20, 0},
        {"overlapping a little", 9.99f, 0, 20, 10, 1},
        {"overlapping a corner", 9, 9, 20, 20, 1},
        {"inside", 2, 2, 8, 8, 1},
        {"apart", 11, 0, 21, 10, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The corners go round in the same direction as those of square a.
        const coord2d b[4] = {{c.x0, c.z0}, {c.x0, c.z1}, {c.x1, c.z1}, {c.x1, c.z0}};
        EXPECT_EQ(chrobjTestPolygonsTouchingOrOverlap2D(a, 4, b, 4), c.touching);
        // Swapping the polygons must not change the answer, whichever one supplies the edges
        // tested first.
        EXPECT_EQ(chrobjTestPolygonsTouchingOrOverlap2D(b, 4, a, 4), c.touching);
    }
    // A degenerate edge (a repeated corner) inside the other polygon.
    const coord2d dot[3] = {{5, 5}, {5, 5}, {5, 5}};
    // All three edges have zero length and so give no direction to test along. This calls the axis
    // test directly with such a polygon as the one listed first.
    EXPECT_EQ(chrobjSeparatingAxisTheorem(dot, 3, a, 4), 0);
}

TEST_F(ObjMove, PointsAgainstPolygons) {
    const coord2d sq[4] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    // A point inside has distance 0, so this value alone doesn't say how deep it lies.
    EXPECT_EQ(portPointPolygonDist2D(sq, 4, 5, 5), 0.0f);
    EXPECT_FLOAT_EQ(portPointPolygonDist2D(sq, 4, 13, 5), 3.0f);
    // The nearest place is the corner (10, 10), 3 across and 4 along, which gives 5.
    EXPECT_FLOAT_EQ(portPointPolygonDist2D(sq, 4, 13, 14), 5.0f);
    // A polygon without corners gives -1, which callers must tell apart from a real distance.
    EXPECT_EQ(portPointPolygonDist2D(sq, 0, 5, 5), -1.0f);
    // With a radius of 2.5, near is 2 from the edge and touches, far is 3 away and doesn't. The
    // corner point is about 2.12 from (10, 10), so it touches, though each of its coordinates is
    // 1.5 outside.
    coord3d near = {{12, 0, 5}}, far = {{13, 0, 5}}, corner = {{11.5f, 0, 11.5f}};
    EXPECT_EQ(chrobjTestPointPolygonCollision(&near, 2.5f, sq, 4), 1);
    EXPECT_EQ(chrobjTestPointPolygonCollision(&far, 2.5f, sq, 4), 0);
    EXPECT_EQ(chrobjTestPointPolygonCollision(&corner, 2.5f, sq, 4), 1);
}

// Covers the ways a neighbour can fail to block: it shares just an edge, its height range lies
// elsewhere, or it is named in s_portCollideSkip.
TEST_F(ObjMove, ClearanceFindsTheBlockerAndHonoursTheSkip) {
    const f32 box[] = {0, 0, 0, 10, 10, 10, 10, 0};
    const f32 beside[] = {10, 0, 10, 10, 20, 10, 20, 0};
    const f32 over[] = {5, 0, 5, 10, 15, 10, 15, 0};
    const f32 above[] = {5, 0, 5, 10, 15, 10, 15, 0};
    PropRecord *me = pool.addObject(1, box, 4, 50, 0);
    me->stan = stan.at(0); // its rooms come from its floor tile
    // This box shares the edge x = 10 with the tested one, which the polygon test counts as apart.
    pool.addObject(1, beside, 4, 50, 0);
    pool.addObject(1, above, 4, 200, 100); // overlapping, but higher up
    EXPECT_EQ(propTestClearance(me), 1);
    // A successful test leaves the blocker null, so a blocker found earlier can't be mistaken for
    // a current one.
    EXPECT_EQ(s_portCollideBlocker, nullptr);
    PropRecord *blocker = pool.addObject(1, over, 4, 50, 0);
    EXPECT_EQ(propTestClearance(me), 0);
    EXPECT_EQ(s_portCollideBlocker, blocker);
    // The skipped prop was the sole overlap left, so the same position now passes and the blocker
    // is cleared again.
    s_portCollideSkip = blocker;
    EXPECT_EQ(propTestClearance(me), 1);
    EXPECT_EQ(s_portCollideBlocker, nullptr);
}

TEST_F(ObjMove, ProjectileRaysHitAnyPolygonEdgeIncludingTheFirst) {
    // The first edge runs from corner 0 (0, 0) to corner 1 (0, 10).
    const f32 box[] = {0, 0, 0, 10, 10, 10, 10, 0};
    PropRecord *prop = pool.addObject(1, box, 4, 50, 0);
    struct Case {
        coord3d start, end;
        f32 wantX, wantZ;
    } cases[] = {
        {{{-10, 20, 5}}, {{20, 20, 5}}, 0, 5},  // through the first edge
        {{{5, 20, 30}}, {{5, 20, -30}}, 5, 10}, // through the second
        {{{30, 20, 5}}, {{-30, 20, 5}}, 10, 5}, // through the third
    };
    for (const Case &c : cases) {
        // The direction is scaled to unit length. It has no y part because each of these rays
        // stays at height 20, within the box's range of 0 to 50.
        coord3d dir = {{c.end.x - c.start.x, 0, c.end.z - c.start.z}};
        f32 len = sqrtf(dir.x * dir.x + dir.z * dir.z);
        dir = {{dir.x / len, 0, dir.z / len}};
        coord3d hit = {}, normal = {};
        // An in and out value: it enters as the nearest hit so far and is lowered by a hit. That
        // is why repeating the same ray below finds nothing nearer.
        f32 dist = 1000.0f;
        ASSERT_EQ(propRayHitCollisionBounds(prop, &c.start, &c.end, &dir, &hit, &normal, &dist), 1);
        EXPECT_NEAR(hit.x, c.wantX, 1e-4f);
        EXPECT_NEAR(hit.z, c.wantZ, 1e-4f);
        // The normal faces back against the ray. In the second row the ray runs along z, so both x
        // values are 0.
        EXPECT_NEAR(normal.x, -dir.x, 1e-6f);
        // The hit prop is also reported through a global, and for an object the body part is set
        // to 0.
        EXPECT_EQ(g_ProjectileHitProp, prop);
        EXPECT_EQ(bodypartshot, 0);
        // Not nearer than a hit already found: no hit.
        EXPECT_EQ(propRayHitCollisionBounds(prop, &c.start, &c.end, &dir, &hit, &normal, &dist), 0);
    }
    // Above the footprint's height range: missed.
    coord3d s = {{-10, 60, 5}}, e = {{20, 70, 5}}, d = {{1, 0, 0}}, hit, normal;
    f32 dist = 1000.0f;
    EXPECT_EQ(propRayHitCollisionBounds(prop, &s, &e, &d, &hit, &normal, &dist), 0);
}

// Follows a mine through its life: the timer counts down to 1, holds there while armed with the
// mine listed in proxy_mine_table, and becomes -1 once it has exploded. The player starts about
// 707 units away, too far to set it off while it arms.
TEST_F(ObjMove, AProximityMineArmsThenGoesOffWithinTwoHundredFiftyUnits) {
    player({{0, 0, 0}});
    WeaponObjRecord *w = weapon(ITEM_PROXIMITYMINE, 10);
    PropRecord *prop = w->base.prop;
    g_ClockTimer = 4;
    chrobjWeaponTick(prop);
    // The timer goes from 10 to 6 with a clock of 4. The mine is not in the table until it is
    // armed.
    EXPECT_EQ(w->timer, 6);
    EXPECT_EQ(proxy_mine_table[0], nullptr);
    g_ClockTimer = 5; // would reach 1: armed
    chrobjWeaponTick(prop);
    EXPECT_EQ(w->timer, 1);
    EXPECT_EQ(proxy_mine_table[0], prop);
    // The limit is exclusive: a distance of 250 leaves the mine waiting, and 249 sets it off. The
    // timer stays at 1 although the clock is still 5.
    g_CurrentPlayer->prop->pos = {{500, 0, 250}}; // exactly 250 away
    chrobjWeaponTick(prop);
    EXPECT_EQ(w->timer, 1);
    EXPECT_EQ(explosionsMade(), 0);
    g_CurrentPlayer->prop->pos = {{500, 0, 251}};
    chrobjWeaponTick(prop);
    EXPECT_EQ(w->timer, -1);
    EXPECT_EQ(explosionsMade(), 1);
    EXPECT_EQ(newestExplosion().type, EXPLOSIONTYPE_WEAPON);
    EXPECT_EQ(newestExplosion().pos.z, 500.0f);
    // The mine is marked for removal, and its table slot is emptied at once so that no slot points
    // to a prop about to go.
    EXPECT_TRUE(prop->obj->runtime_bitflags & RUNTIMEBITFLAG_REMOVE);
    EXPECT_EQ(proxy_mine_table[0], nullptr);
}

// Each player has a pass over the props. If every pass ticked the fuse, a two-player game would
// burn it twice as fast, so only the pass of the first player in the shuffled order counts.
TEST_F(ObjMove, WeaponObjectsTickOnlyInTheFirstPlayersPass) {
    reset_play_data_ptrs();
    init_player_data_ptrs_construct_viewports(2);
    playersMade = true;
    // Index 1 is the second player in the shuffled order, so this first tick must leave the timer
    // at 10.
    set_cur_player(get_nth_player_from_shuffled(1));
    WeaponObjRecord *w = weapon(ITEM_GRENADE, 10);
    PropRecord *prop = w->base.prop;
    g_ClockTimer = 4;
    chrobjWeaponTick(prop);
    EXPECT_EQ(w->timer, 10);
    set_cur_player(get_nth_player_from_shuffled(0));
    chrobjWeaponTick(prop);
    EXPECT_EQ(w->timer, 6);
}

TEST_F(ObjMove, AFullMineTableLeavesTheMineArmed) {
    player({{0, 0, 0}});
    // Fills every slot with a distinct prop pointer. The mine must then arm without a slot, and no
    // existing entry may be overwritten to make room.
    PropRecord *others[OBJ_PROXY_MINES_MAX];
    for (s32 i = 0; i < OBJ_PROXY_MINES_MAX; i++)
        proxy_mine_table[i] = others[i] = &g_Props[i];
    WeaponObjRecord *w = weapon(ITEM_PROXIMITYMINE, 3);
    PropRecord *prop = w->base.prop;
    g_ClockTimer = 2;
    chrobjWeaponTick(prop);
    EXPECT_EQ(w->timer, 1);
    for (s32 i = 0; i < OBJ_PROXY_MINES_MAX; i++)
        EXPECT_EQ(proxy_mine_table[i], others[i]);
}

TEST_F(ObjMove, WeaponObjectsExplodeWithTheirRows) {
    player({{0, 0, 0}});
    // The explosion row depends on the kind, the item and the big-explosion flag. The attacker is
    // a player number; triggerBits has one bit per player, so player 2 answers to 1u << 2.
    struct Case {
        const char *what;
        u8 kind;
        s8 item;
        s16 timer;
        u32 flags, flags2, triggerBits, attacker;
        s32 clock, wantType;
        s16 wantTimer;
    } cases[] = {
        {"a magazine set off by damage", PROPDEF_MAGAZINE, 0, 0, PROPFLAG_MAGAZINE_DETONATE, 0, 0, 0, 1, 12,
         0},
        {"a grenade's fuse runs out", PROPDEF_COLLECTABLE, ITEM_GRENADE, 2, 0, 0, 0, 0, 3, 13, -1},
        {"a big grenade", PROPDEF_COLLECTABLE, ITEM_GRENADE, 0, 0, PROPFLAG2_BIGEXPLOSION, 0, 0, 1, 17, -1},
        {"a timed mine", PROPDEF_COLLECTABLE, ITEM_TIMEDMINE, 5, 0, 0, 0, 0, 9, 13, -1},
        {"its owner's remote trigger", PROPDEF_COLLECTABLE, ITEM_REMOTEMINE, 40, 0, 0, 1u << 2, 2, 1, 13, -1},
        {"a big remote mine", PROPDEF_COLLECTABLE, ITEM_REMOTEMINE, 0, 0, PROPFLAG2_BIGEXPLOSION, 0, 0, 1, 17,
         -1},
        {"plastique", PROPDEF_COLLECTABLE, ITEM_PLASTIQUE, 0, 0, 0, 0, 0, 1, 17, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Resetting for each row lets the count below be exactly 1.
        resetExplosionsAndClock();
        g_RemoteMineOwnerTriggerFlag = c.triggerBits;
        WeaponObjRecord *w = weapon(c.item, c.timer, 100, 100);
        // weapon() builds a collectable, so the kind is overwritten here for the sake of the
        // magazine row.
        w->base.header.type = c.kind;
        PropRecord *prop = w->base.prop;
        w->base.flags = c.flags;
        w->base.flags2 = c.flags2;
        // The owner's player number is kept in the runtime flags from bit 17 up, and comes back as
        // the explosion's player.
        w->base.runtime_bitflags = c.attacker << 17;
        g_ClockTimer = c.clock;
        chrobjWeaponTick(prop);
        EXPECT_EQ(explosionsMade(), 1);
        EXPECT_EQ(newestExplosion().type, c.wantType);
        EXPECT_EQ(newestExplosion().player, (s32)c.attacker);
        // A spent collectable is left at -1, while the magazine, which went off by its flag and
        // not by a fuse, keeps its 0.
        EXPECT_EQ(w->timer, c.wantTimer);
        EXPECT_TRUE(w->base.runtime_bitflags & RUNTIMEBITFLAG_REMOVE);
    }
    // The clock flag is reset at the start of each row, so the plastique has to stay the last row
    // for this check to see its effect.
    EXPECT_EQ(clock_drawn_flag & 0x2, 0x2); // the plastique hid the clock
    // A remote mine on stage 34 has a row of its own.
    s32 savedStage = g_StageNum;
    g_StageNum = OBJ_REMOTE_STAGE;
    WeaponObjRecord *r = weapon(ITEM_REMOTEMINE, 0);
    // The clock is still 1 and no trigger bit is set, so this mine goes off because its timer has
    // run out.
    chrobjWeaponTick(r->base.prop);
    g_StageNum = savedStage;
    EXPECT_EQ(newestExplosion().type, EXPLOSIONTYPE_REMOTE_STAGE34);
    // Another player's remote trigger leaves the mine ticking down to 1.
    resetExplosionsAndClock();
    // The new mine has zeroed flags, so it belongs to player 0, and a trigger from player 1
    // doesn't fire it. Its timer of 3 stops at 1 despite a clock of 5.
    g_RemoteMineOwnerTriggerFlag = 1u << 1;
    WeaponObjRecord *w = weapon(ITEM_REMOTEMINE, 3, 100, 100);
    PropRecord *prop = w->base.prop;
    g_ClockTimer = 5;
    chrobjWeaponTick(prop);
    EXPECT_EQ(w->timer, 1);
    EXPECT_EQ(explosionsMade(), 0);
}

TEST_F(ObjMove, ExplosionsOfLyingAndHangingWeapons) {
    // Lying: on its own tile and rooms; a scorch unless flags 0x0E or prop
    // flag 0x08, which also marks the explosion.
    struct Case {
        u32 flags;
        u8 propflags;
        s32 scorch, mark;
    } lying[] = {{0, 0, 1, 0}, {0x4, 0, 0, 0}, {0, PROPFLAG_OWNROOMS, 0, 1}};
    for (const Case &c : lying) {
        WeaponObjRecord *w = weapon(ITEM_GRENADE, 0, 300, 700);
        PropRecord *prop = w->base.prop;
        w->base.flags = c.flags;
        w->base.runtime_bitflags = 3u << 17;
        prop->flags = c.propflags;
        // A room list ends with PROP_ROOM_END, so the end mark must follow the last room.
        prop->rooms[0] = 1;
        prop->rooms[1] = PROP_ROOM_END;
        propExplode(prop, 13);
        EXPECT_EQ(newestExplosion().scorch, c.scorch);
        EXPECT_EQ(newestExplosion().mark, c.mark);
        EXPECT_EQ(newestExplosion().player, 3);
        EXPECT_EQ(newestExplosion().tile, stan.at(0));
        EXPECT_EQ(newestExplosion().pos.x, 300.0f);
        EXPECT_EQ(newestExplosion().rooms[0], 1);
    }
    // Hanging under a prop not drawn: at the root's position, its rooms; a
    // root with prop flag 0x08 gives no scorch and the mark.
    PropRecord *root = object(PROPDEF_PROP, 600, 10, 800);
    root->rooms[0] = 2;
    root->rooms[1] = PROP_ROOM_END;
    WeaponObjRecord *w = weapon(ITEM_GRENADE, 0, 0, 0);
    // Once reparented, the weapon takes its place from the root: it was made at (0, 0, 0), but the
    // explosion appears at x = 600.
    chrpropReparent(w->base.prop, root);
    propExplode(w->base.prop, 17);
    EXPECT_EQ(newestExplosion().type, 17);
    EXPECT_EQ(newestExplosion().pos.x, 600.0f);
    EXPECT_EQ(newestExplosion().rooms[0], 2);
    EXPECT_EQ(newestExplosion().scorch, 1);
    EXPECT_EQ(newestExplosion().mark, 0);
    // The weapon's own flags stay as they were. For a hanging weapon the root's flag decides the
    // scorch and the mark.
    root->flags |= PROPFLAG_OWNROOMS;
    propExplode(w->base.prop, 17);
    EXPECT_EQ(newestExplosion().scorch, 0);
    EXPECT_EQ(newestExplosion().mark, 1);
    EXPECT_EQ(newestExplosion().tile, stan.at(0));
}

TEST_F(ObjMove, EmbeddingNeedsADrawnParentAndAFreeRecord) {
    PropRecord *parent = object(PROPDEF_PROP, 600, 0, 600);
    PropRecord *knife = object(PROPDEF_PROP, 610, 50, 600);
    // The knife is made active and enabled first, so that the later check on PROPFLAG_ENABLED
    // shows that embedding turned it off.
    chrpropActivate(knife);
    chrpropEnable(knife);
    EXPECT_EQ(objEmbed(knife, parent, nullptr, nullptr), 0); // the parent was not drawn
    parent->flags |= PROPFLAG_ONSCREEN;
    // An embedment with flags at 0 is taken. With all of them taken the call must fail and leave
    // the knife without a projectile or an embedded flag.
    for (s32 i = 0; i < EMBEDMENTS_MAX; i++)
        g_Embedments[i].flags = 0; // all in use
    EXPECT_EQ(objEmbed(knife, parent, nullptr, nullptr), 0);
    EXPECT_EQ(knife->obj->projectile, nullptr);
    EXPECT_FALSE(knife->obj->runtime_bitflags & RUNTIMEBITFLAG_EMBEDDED);
    // This is now the one free record, so the next call has to pick slot 5.
    embedmentFree(&g_Embedments[5]);
    ASSERT_EQ(objEmbed(knife, parent, nullptr, nullptr), 1);
    EXPECT_EQ(knife->obj->embedment, &g_Embedments[5]);
    EXPECT_TRUE(knife->obj->runtime_bitflags & RUNTIMEBITFLAG_EMBEDDED);
    EXPECT_EQ(parent->child, knife);
    EXPECT_EQ(knife->parent, parent);
    EXPECT_FALSE(knife->flags & PROPFLAG_ENABLED);
    EXPECT_EQ(g_Embedments[5].matrix.m[3][0], 610.0f); // relative to no node: the object's own
    EXPECT_EQ(g_Embedments[5].matrix.m[3][1], 50.0f);
}

// A clearance test that fails against a player would stop the vehicle, even when it is just
// driving alongside. The brush check lets it go on if it moves past or away without turning.
TEST_F(ObjMove, AVehicleMayBrushAPlayerBesideIt) {
    // A 100-unit vehicle facing +z; the player 5 units off its +x side
    // with a radius of 10, so the clearance test finds the player.
    const f32 body[] = {0, 0, 0, 100, 100, 100, 100, 0};
    PropRecord *truck = pool.addObject(1, body, 4, 1000, -1000);
    truck->stan = stan.at(0);
    truck->pos = {{50, 0, 50}};
    player({{105, 0, 50}});
    g_CurrentPlayer->collision_info.collision_radius = 10.0f;
    g_CurrentPlayer->eyeheight = 60.0f;
    // The player is entered in the vehicle's room so that the clearance test can find it.
    chrpropRegisterRoom(g_CurrentPlayer->prop, 1);
    ASSERT_EQ(propTestClearance(truck), 0);
    ASSERT_EQ(s_portCollideBlocker, g_CurrentPlayer->prop);
    g_GlobalTimerDelta = 1.5f; // a fractional frame: the fast-tick corrections apply
    ASSERT_TRUE(portFastTickFixOn());
    struct Case {
        const char *what;
        coord3d step;
        f32 yaw, prevyaw;
        s32 want;
    } cases[] = {
        {"driving past", {{0, 0, 5}}, 0, 0, 1},
        {"moving away from the overlapping player", {{-5, 0, 0}}, 0, 0, 1},
        {"moving into the player", {{5, 0, 0}}, 0, 0, 0},
        {"turning", {{0, 0, 5}}, 0.1f, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Finds the blocker afresh before each case, so that each row asks about the player and
        // not about something left from an earlier call.
        propTestClearance(truck);
        // The truck already stands at the end of its step, so the starting point is found by going
        // back: a step of -5 in x means it came from x = 55, away from the player at 105.
        coord3d from = {{truck->pos.x - c.step.x, 0, truck->pos.z - c.step.z}};
        EXPECT_EQ(portVehiclePlayerBrush(truck, &from, c.yaw, c.prevyaw), c.want);
        // The brush check must leave no skip set, or later clearance tests would overlook the
        // player.
        EXPECT_EQ(s_portCollideSkip, nullptr);
    }
    // A player ahead of the front is never brushed.
    g_CurrentPlayer->prop->pos = {{50, 0, 105}};
    ASSERT_EQ(propTestClearance(truck), 0);
    coord3d from = {{50, 0, 45}};
    EXPECT_EQ(portVehiclePlayerBrush(truck, &from, 0, 0), 0);
    // Without the corrections neither.
    g_GlobalTimerDelta = 0.0f;
    g_CurrentPlayer->prop->pos = {{105, 0, 50}};
    propTestClearance(truck);
    // The positions and the step are those of the driving-past row, which gave 1, so the missing
    // fractional delta alone makes the difference.
    EXPECT_EQ(portVehiclePlayerBrush(truck, &from, 0, 0), 0);
}

// Opacity rises from frac at the xlu distance to full at the opa distance, then is scaled to 255
// and cut to a whole number. At 150 between 100 and 200 with frac 0.5 it is 0.5 + 0.5 * 0.5 =
// 0.75, and 191.25 becomes 191.
TEST_F(ObjMove, GlassOpacityByDistance) {
    player({{0, 0, 0}});
    struct Case {
        f32 dist, xlu, opa, frac;
        s32 want;
    } cases[] = {
        {150, 100, 200, 0.5f, 191}, // between: 0.75 of the way to opaque
        {250, 100, 200, 0.5f, 255}, // beyond the opaque distance
        {50, 100, 200, 0.5f, 127},  // nearer than the clear distance
        // Equal distances from the file: the near value, never a division
        // by zero turned into an integer.
        {100, 100, 100, 0.25f, 63},
        {50, 100, 100, 0.25f, 63},
        {150, 100, 100, 0.25f, 255},
    };
    for (const Case &c : cases) {
        // The player is at the origin, so the x coordinate is the distance.
        coord3d pos = {{c.dist, 0, 0}};
        EXPECT_EQ(glassCalculateOpacity(&pos, c.xlu, c.opa, c.frac), c.want)
            << c.dist << " " << c.xlu << " " << c.opa;
    }
}

TEST_F(ObjMove, FallAndSpinSteps) {
    f32 y = 100.0f, vy = 0.0f;
    objFallStep1D(&y, &vy, 2.0f);
    EXPECT_FLOAT_EQ(vy, -2.0f * OBJ_GRAVITY);
    // The drop equals the mean of the old and new speed, half of the final one, times the two
    // ticks. Using the final speed for both ticks would drop it twice as far.
    EXPECT_FLOAT_EQ(y, 100.0f - 2.0f * OBJ_GRAVITY);
    coord3d pos = {{0, 0, 0}}, vel = {{1, 0, -2}};
    Mtxf m, spin;
    matrix_4x4_set_identity(&m);
    matrix_4x4_set_rotation_around_y(0.1f, &spin);
    // Three ticks move the object by three times its velocity and apply the spin three times, so
    // 0.1 radians a tick must add up to the 0.3 matrix below.
    objFallStepWithSpin(&pos, &vel, &m, &spin, 3);
    EXPECT_FLOAT_EQ(pos.x, 3.0f);
    EXPECT_FLOAT_EQ(pos.z, -6.0f);
    Mtxf three;
    matrix_4x4_set_rotation_around_y(0.3f, &three);
    for (s32 i = 0; i < 3; i++)
        for (s32 j = 0; j < 3; j++)
            EXPECT_NEAR(m.m[i][j], three.m[i][j], 1e-5f);
}

TEST_F(ObjMove, RandomStartMotionDrawsVelocityThenSpin) {
    // Five draws in order: x, y and z of the velocity, then three angles.
    u64 saved = g_randomSeed;
    // A local copy of the seed runs beside the global one. The expected values are drawn from the
    // copy first, so the function must use the same numbers in the same order.
    u64 state = g_randomSeed = 0x1234567890ABCDEFull;
    auto frac = [&]() { return (f32)randomGetNextFrom(&state) / 4294967296.0f; };
    // Each frac() call advances the seed, so these are separate statements to fix the order. The x
    // and z velocities range over about -3.33 to 3.33, while y runs from 0 to 6.67 and so never
    // starts downwards.
    f32 vx = -3.3333333f + 6.6666665f * frac();
    f32 vy = 6.6666665f * frac();
    f32 vz = -3.3333333f + 6.6666665f * frac();
    coord3d angles;
    // The three angles come after the three velocity draws, each within pi / 32 either way.
    for (s32 i = 0; i < 3; i++)
        angles.f[i] = -3.1415927f / 32.0f + (3.1415927f / 16.0f) * frac();
    Mtxf want;
    matrix_4x4_set_rotation_around_xyz(&angles, &want);
    coord3d v;
    Mtxf m;
    objRandomVelocityAndSpin(&v, &m);
    // Equal seeds at the end show that the function drew neither more nor fewer numbers than the
    // expectation did.
    EXPECT_EQ(g_randomSeed, state);
    EXPECT_FLOAT_EQ(v.x, vx);
    EXPECT_FLOAT_EQ(v.y, vy);
    EXPECT_FLOAT_EQ(v.z, vz);
    for (s32 i = 0; i < 3; i++)
        for (s32 j = 0; j < 3; j++)
            EXPECT_FLOAT_EQ(m.m[i][j], want.m[i][j]);
    // Puts the global seed back so that this test doesn't change the random numbers of later ones.
    g_randomSeed = saved;
}

// Starts with an object tilted 0.6 radians about z and scaled by 2, with flags and an owner set,
// so that each thing settling must clear or keep can be seen to change.
TEST_F(ObjMove, SettlingRestsTheObjectUprightKeepingItsHeading) {
    PropRecord *prop = object(PROPDEF_PROP, 500, 0, 500);
    ObjectRecord *obj = prop->obj;
    coord3d tilt = {{0.0f, 0.0f, 0.6f}};
    matrix_4x4_set_rotation_around_xyz(&tilt, &obj->mtx);
    matrix_scalar_multiply(2.0f, &obj->mtx);
    Projectile *p = objEnsureProjectile(prop);
    ASSERT_NE(p, nullptr);
    p->flags = PROJECTILEFLAG_AIRBORNE | PROJECTILEFLAG_STICKY | PROJECTILEFLAG_THROWN;
    p->ownerprop = prop;
    obj->runtime_bitflags |= RUNTIMEBITFLAG_FALLING;
    coord3d contact = {{0.0f, -1.0f, 0.0f}};
    objSettle(obj, &contact);
    // Settling ends the airborne and sticky states but keeps the thrown flag.
    EXPECT_EQ(p->flags, (u32)PROJECTILEFLAG_THROWN);
    EXPECT_EQ(p->ownerprop, nullptr);
    EXPECT_FALSE(obj->runtime_bitflags & RUNTIMEBITFLAG_FALLING);
    // A quaternion holds only a rotation, so the matrix's scale of 2 is kept separately in these
    // fields.
    EXPECT_NEAR(p->unkC0, 2.0f, 1e-5f);
    EXPECT_NEAR(p->unkC4, 2.0f, 1e-5f);
    EXPECT_EQ(p->unk60, 0.0f);
    // Only the limits of this value are checked, not an exact number.
    EXPECT_GE(p->unk64, 0.03f);
    EXPECT_LE(p->unk64, 0.15f);
    // The rest orientation turns Y straight up: as a matrix its y row is (0, 1, 0).
    Mtxf rest;
    quaternion_to_matrix((quatf *)p->unk78, &rest);
    // A row of a rotation matrix has length 1, so a middle entry of 1 leaves nothing for the other
    // two and is enough to prove the object upright.
    EXPECT_NEAR(rest.m[1][1], 1.0f, 1e-4f);
}

// The normals cover no turn at all, two quarter turns and a slanted surface. Each has unit length,
// as 0.6 and 0.8 give 0.36 + 0.64 = 1, so they can be compared directly with the up row. The turn
// about the normal is left open.
TEST_F(ObjMove, ANormalStandsAnObjectOnItsSurface) {
    struct Case {
        coord3d n;
    } cases[] = {{{{0, 1, 0}}}, {{{1, 0, 0}}}, {{{0, 0, -1}}}, {{{0.6f, 0.8f, 0}}}};
    for (const Case &c : cases) {
        Mtxf m;
        mtxOrientToNormal(&c.n, &m);
        // The object's up axis lies along the normal.
        EXPECT_NEAR(m.m[1][0], c.n.x, 1e-4f);
        EXPECT_NEAR(m.m[1][1], c.n.y, 1e-4f);
        EXPECT_NEAR(m.m[1][2], c.n.z, 1e-4f);
    }
}

} // namespace
