// The effect pools: debris particles (sizes, draws, fall and death), scorches
// (one player only, their ring) and decals (the ring's fading, paint, prop
// decals and their clearing, hostile requests).
#include <gtest/gtest.h>

#include "prop/prop_fixture.h"

#include "game/level/bg.h"
#include "game/level/lvl.h"
#include "game/level/lvl_internal.h"
#include "game/model/modeltypes.h"
#include "game/player/cheat.h"
#include "game/player/player.h"
#include "game/prop/effects.h"
#include "game/prop/explosion.h"
#include "random.h"

#include <math.h>

#include <string>
#include <vector>

namespace {

// Three rooms with their origins, the level scale 0.5.
class Effects : public ::testing::Test {
  protected:
    void SetUp() override {
        // The pool has to be usable before anything else runs, since ASSERT_TRUE ends SetUp here
        // on failure and the test body is then skipped.
        ASSERT_TRUE(pool.ok());
        // Pools as a one-player stage of full size sets them: a stage number
        // an earlier test left (29 and 30 halve the particles) must not count.
        savedStage_ = lvlGetCurrentStageToLoad();
        lvlTestSetStageToLoad(-1);
        explosionPoolsReset();
        savedTable_ = g_BgRoomTable;
        savedScale_ = get_room_data_float1();
        savedRooms_ = g_MaxNumRooms;
        // With the level scale of 0.5, a level position turns into room space as scale times
        // position minus the room's origin. In room 1, x = 400 becomes 400 x 0.5 - 100 = 100; in
        // room 2, z = 500 becomes 500 x 0.5 - 200 = 50.
        rooms_[1].pos = {{100, 0, 0}};
        rooms_[2].pos = {{0, 0, 200}};
        g_BgRoomTable = rooms_;
        g_MaxNumRooms = 3;
        bgSetLevelScale(0.5f);
        testPlayerAt({{0, 0, 0}});
        // The pool sizes depend on the number of players, so the pools are set again once the
        // test's player is in place.
        explosionPoolsReset();
        g_ClockTimer = 1;
    }
    s32 savedStage_ = -1;
    void TearDown() override {
        cheatDisableAllCheats();
        initCheatTextBuffer();
        reset_play_data_ptrs();
        // The stage number goes back before the pools are reset, because the reset reads it to
        // choose the debris pool's size.
        lvlTestSetStageToLoad(savedStage_);
        explosionPoolsReset();
        // rooms_ belongs to the fixture and dies with it, so the global table must stop pointing
        // at it before the next test runs.
        g_BgRoomTable = savedTable_;
        g_MaxNumRooms = savedRooms_;
        bgSetLevelScale(savedScale_ > 0.0f ? savedScale_ : 1.0f);
        g_ClockTimer = 0;
    }
    // A negative room marks a free slot, so decals on props count as live along with those on room
    // walls.
    s32 liveDecals() {
        s32 n = 0;
        for (const BulletImpact &b : g_BulletImpactBuffer) n += b.room >= 0;
        return n;
    }
    ScopedPropPool pool{3};
    bg_room_data rooms_[3] = {};
    bg_room_data *savedTable_ = nullptr;
    f32 savedScale_ = 1.0f;
    s32 savedRooms_ = 0;
};

TEST_F(Effects, ParticlePoolsShareTwoHundredAmongThePlayers) {
    EXPECT_EQ(max_particles, 200);
    EXPECT_EQ(g_ScorchPoolSize, 20);
    TestBanks banks;
    banks.stagePlayers(4);
    // The sizes are worked out by the reset and not by the change of player count: 200 / 4 = 50
    // particles each, and no scorches with more than one player.
    explosionPoolsReset();
    EXPECT_EQ(max_particles, 50);
    EXPECT_EQ(g_ScorchPoolSize, 0);
    // The ring: the 51st overwrites the first.
    coord3d at = {{0, 0, 0}};
    // Fifty particles fill the ring exactly, so the write index is back at 0 while the count stays
    // at 50. The marked x of 77 below then shows that the next one lands in slot 0.
    for (s32 i = 0; i < 50; i++) explosionInitFlyingParticles(&at, 0, 0, 0, 5);
    EXPECT_EQ(explosionGetParticleCount(), 50);
    EXPECT_EQ(g_NumParticleEntries, 0);
    at.x = 77;
    explosionInitFlyingParticles(&at, 0, 0, 0, 5);
    EXPECT_EQ(g_FlyingParticlesBuffer[0].position.x, 77.0f);
    // The buffer is larger than the four-player ring, and a slot past the ring's end has to stay
    // free, with an age of 0.
    EXPECT_EQ(g_FlyingParticlesBuffer[50].unk00, 0);
    // No scorch in multiplayer; its two numbers are still drawn.
    Draws d;
    // The two numbers are thrown away here to move the copy of the generator on. The seeds match
    // afterwards only if the refused scorch drew the same two, which keeps later random results in
    // step.
    d.next();
    d.next();
    coord3d pos = {{0, 0, 0}};
    explosionScorchTick(&pos, 100, 1);
    EXPECT_EQ(g_randomSeed, d.state);
    for (const Scorch &s : g_ScorchBuffer) EXPECT_EQ(s.roomid, -1);
    reset_play_data_ptrs();
}

TEST_F(Effects, AParticleDrawsItsPlaceSpeedAndLookInOrder) {
    // Draws steps its own copy of the seed, so taking the numbers here first predicts what the
    // call below will draw. The order of these lines is therefore the order the code must keep.
    Draws d;
    const f32 a = d.unit(), b = d.unit(), c = d.unit();
    f32 k[8];
    // Two stretch factors for each corner, x before z, so corner i uses k[2i] and k[2i + 1]. Each
    // lies between 0.75 and 1.5, which makes the debris irregular.
    for (f32 &x : k) x = 0.75f + d.unit() * 0.75f;
    const u32 s = d.next() % 4, t = d.next() % 4;
    // One draw settles light or dark for the whole particle, while the grey is drawn for each
    // corner: 192 to 255 when light, 0 to 63 when dark.
    const bool light = d.next() & 1;
    u32 grey[4];
    for (u32 &g : grey) g = d.next() % 64;
    coord3d pos = {{100, 200, 300}};
    explosionInitFlyingParticles(&pos, 30, 2, 6, 8);
    const FlyingParticles &p = g_FlyingParticlesBuffer[0];
    EXPECT_EQ(p.unk00, 1);
    EXPECT_FLOAT_EQ(p.position.x, 100 + 30 * (2 * a - 1));
    // Height is lopsided: 1.12b - 0.12 runs from -0.12 to 1, so the particle starts between 3.6
    // below and 30 above the given point. The drift reuses the same draws, which sends each
    // particle away from the centre.
    EXPECT_FLOAT_EQ(p.position.y, 200 + 30 * (1.12f * b - 0.12f));
    EXPECT_FLOAT_EQ(p.position.z, 300 + 30 * (2 * c - 1));
    EXPECT_FLOAT_EQ(p.position_drift.y, 6 * (1.12f * b - 0.12f));
    EXPECT_FLOAT_EQ(p.position_drift.z, 2 * (2 * c - 1));
    // Corner 1 is (+x, -z); corner 3 (-x, +z).
    EXPECT_EQ(p.vertex_list[1].coord[0], (s16)(k[2] * 8));
    // The cast cuts toward zero after the sign is applied, so a factor of 1.2 gives -9.6 and then
    // -9, not -10.
    EXPECT_EQ(p.vertex_list[1].coord[2], (s16)(-k[3] * 8));
    EXPECT_EQ(p.vertex_list[3].coord[0], (s16)(-k[6] * 8));
    EXPECT_EQ(p.vertex_list[0].s, (s16)(s * 256 + 224));
    EXPECT_EQ(p.vertex_list[2].t, (s16)(t * 256));
    for (s32 i = 0; i < 4; i++) {
        EXPECT_EQ(p.vertex_list[i].rgba[0], light ? 255 - grey[i] : grey[i]);
        EXPECT_EQ(p.vertex_list[i].rgba[3], 220);
    }
}

TEST_F(Effects, ParticlesFallToTerminalSpeedAndDieByAgeOrHeight) {
    coord3d pos = {{0, 0, 0}};
    explosionInitFlyingParticles(&pos, 0, 0, 0, 5);
    FlyingParticles &p = g_FlyingParticlesBuffer[0];
    // The drift is set by hand to make the fall exact: x moves 1 a tick, so 15 ticks give 15, and
    // y begins at rest.
    p.position_drift = {{1, 0, 0}};
    g_ClockTimer = 15;
    explosionUpdateFlyingParticles();
    EXPECT_EQ(p.unk00, 16);
    EXPECT_FLOAT_EQ(p.position.x, 15.0f);
    // 0, -0.2, ... down to -3.8 (the last step taken above -3.75).
    EXPECT_NEAR(p.position_drift.y, -3.0f, 1e-4);
    g_ClockTimer = 20; // a frame of 20 advances 15 ticks
    explosionUpdateFlyingParticles();
    EXPECT_EQ(p.unk00, 31);
    // From -3.0 the speed steps through -3.2, -3.4 and -3.6 to -3.8 and then holds, because a step
    // is taken only while it is above -3.75.
    EXPECT_NEAR(p.position_drift.y, -3.8f, 1e-4);
    // An age jumping past 300 leaves only the random kill.
    struct Case {
        s32 age, ticks;
        bool certain;
    } cases[] = {{295, 10, false}, {299, 1, true}, {50, 1, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.age);
        p.unk00 = c.age;
        p.position.y = 0;
        g_ClockTimer = c.ticks;
        Draws d;
        // The kill has a chance of 1 in 32 and applies once the new age is past 100. The short
        // circuit keeps the copy from drawing for a younger particle.
        const bool randomKill = c.age + c.ticks > 100 && (d.next() & 31) == 0;
        explosionUpdateFlyingParticles();
        EXPECT_EQ(p.unk00 == 0, c.certain || randomKill);
    }
    // An age of 5 rules out both deaths by age, which leaves the height. The clock is still 1 from
    // the last case, so the fall takes off just 3.8 and y ends near 30006.
    p.unk00 = 5;
    p.position.y = 30010; // still above 30000 after this frame's fall
    explosionUpdateFlyingParticles();
    EXPECT_EQ(p.unk00, 0);
}

TEST_F(Effects, ScorchesLieInRoomSpaceAndRingAfterTwenty) {
    Draws d;
    const f32 r1 = d.unit(), r2 = d.unit();
    // Alpha is the third draw, after the size and the turn, and ranges from 176 to 255.
    const u32 alpha = 255 - d.next() % 80;
    coord3d pos = {{400, 8, 600}};
    explosionScorchTick(&pos, 500, 1); // size capped at 200
    const Scorch &s = g_ScorchBuffer[0];
    EXPECT_EQ(s.roomid, 1);
    // The tick rewrites the caller's position in room space, so a position has to be fresh for
    // each call. The loop below declares p inside its body for that reason.
    EXPECT_FLOAT_EQ(pos.x, 400 * 0.5f - 100);
    EXPECT_FLOAT_EQ(s.pos.z, 300);
    // The cap of 200 comes before the random share of 0.8 to 1 and the level scale, so this size
    // lies between 80 and 100.
    const f32 size = (0.8f + 0.2f * r1) * 200 * 0.5f;
    EXPECT_FLOAT_EQ(s.explosion_size, size);
    EXPECT_EQ(s.vertex_list[0].coord[0], (s16)(100 + size * cosf(r2 * 6.2831855f)));
    EXPECT_EQ(s.vertex_list[2].coord[1], 4);
    EXPECT_EQ(s.vertex_list[3].rgba[3], alpha);
    // Nineteen more scorches fill the twenty slots and bring the index back to 0; the next one
    // replaces slot 0, seen by its room changing from 1 to 2.
    for (s32 i = 1; i < 20; i++) {
        coord3d p = {{0, 0, 0}};
        explosionScorchTick(&p, 10, 2);
    }
    EXPECT_EQ(g_NumScorchEntries, 0);
    coord3d p = {{0, 0, 0}};
    explosionScorchTick(&p, 10, 2);
    EXPECT_EQ(g_ScorchBuffer[0].roomid, 2);
    // A room the stage lacks leaves nothing.
    testing::internal::CaptureStderr();
    explosionScorchTick(&p, 10, 9);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("scorch in room 9"), std::string::npos);
    // The refused scorch must not use up a slot, so the index stays where the last accepted one
    // left it.
    EXPECT_EQ(g_NumScorchEntries, 1);
}

TEST_F(Effects, TheHundredthDecalFreesTheOldestAndFadesTheNextNine) {
    const coord3d normal = {{0, 0, 1}};
    // Ninety-nine decals fill slots 0 to 98 and leave one slot of the ring empty.
    for (s32 i = 0; i < 99; i++) {
        coord3d pos = {{(f32)i, 0, 0}};
        explosionCreateBulletImpact(&pos, &normal, 1, 1, nullptr, 0, 0);
    }
    EXPECT_EQ(liveDecals(), 99);
    coord3d pos = {{500, 0, 0}};
    explosionCreateBulletImpact(&pos, &normal, 1, 1, nullptr, 0, 0);
    // The hundredth decal takes slot 99 and slot 0 is freed at once, so the live count stays at 99
    // and the slot about to be written is empty.
    EXPECT_EQ(liveDecals(), 99);
    EXPECT_EQ(g_NumImpactEntries, 0);
    EXPECT_EQ(g_BulletImpactBuffer[0].room, -1);
    // Alpha grows by a tenth of 255 with each slot after the freed one, cut to a whole number:
    // slot 3 gives 76.5 and so 76. Old decals fade before their slot is reused instead of
    // vanishing.
    const u8 fades[] = {0, 25, 51, 76, 102, 127, 153, 178, 204, 229};
    for (s32 i = 0; i < 10; i++) EXPECT_EQ(g_BulletImpactBuffer[i].vertex_list[2].rgba[3], fades[i]) << i;
    EXPECT_EQ(g_BulletImpactBuffer[10].vertex_list[2].rgba[3], 255);
    // The last 3 is the decal's half width of 6 at the level scale of 0.5, so the corner lies at
    // 250 - 100 - 3 = 147.
    EXPECT_EQ(g_BulletImpactBuffer[99].vertex_list[0].coord[0], explosionRoundFloat(500 * 0.5f - 100 - 3));
}

TEST_F(Effects, DecalCornersColoursAndPasses) {
    struct Case {
        const char *what;
        s16 type;
        bool paint;
        // The normal need not have unit length: the first case passes (3, 0, 0) and still expects
        // the plain size of its row.
        coord3d normal;
        s16 drawn;
        s32 pass;
        // Half extents in level units, before the scale: 8 reaches 4 units to each side in room
        // space.
        f32 w, h;
    } cases[] = {
        {"a dark decal on a wall facing +x", 2, false, {{3, 0, 0}}, 2, 0, 8, 8},
        {"a light decal on the floor", 13, false, {{0, 1, 0}}, 13, 0, 24, 24},
        {"translucent", 18, false, {{0, 0, -1}}, 18, 1, 8, 8},
        {"paint on an opaque row", 2, true, {{0, 0, 1}}, 16, 0, 24, 24},
        {"paint keeps the translucent pass", 14, true, {{0, 0, 1}}, 16, 1, 24, 24},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Cheats outlast a case, so they are cleared each time, or paint would carry over to a
        // case that expects none.
        cheatDisableAllCheats();
        initCheatTextBuffer();
        if (c.paint) cheatButtonHandleCheatsTurnedOn(CHEAT_PAINTBALL);
        ASSERT_EQ(cheatIsActive(CHEAT_PAINTBALL) != 0, c.paint);
        // The slot is noted before the call, because creating the decal moves the index on.
        const s32 at = g_NumImpactEntries;
        coord3d pos = {{300, 40, 500}};
        explosionCreateBulletImpact(&pos, &c.normal, c.type, 2, nullptr, 0, 0);
        const BulletImpact &b = g_BulletImpactBuffer[at];
        EXPECT_EQ(b.impact_type, c.drawn);
        // Paint replaces the type that is drawn, but the requested type is kept beside it and
        // decides the pass. Paint on type 14 is thus drawn as 16 and still goes into pass 1.
        EXPECT_EQ(b.unk4E, c.type);
        EXPECT_EQ(explosionImpactPass(b.unk4E), c.pass);
        // Corners p -/+ a1 w -/+ a2 h in room space, halves away from zero.
        const coord3d p = {{150, 20, 50}};
        const f32 w = c.w * 0.5f, h = c.h * 0.5f;
        f32 span[3];
        for (s32 ax = 0; ax < 3; ax++) span[ax] = fabsf((f32)b.vertex_list[2].coord[ax] - b.vertex_list[0].coord[ax]);
        // Corners 0 and 2 are opposite, so their distance and midpoint check size and place
        // whichever way the decal is turned. For half extents of 4 the diagonal is about 11.3; the
        // tolerance allows for corners rounded to whole units.
        const f32 diag = sqrtf(span[0] * span[0] + span[1] * span[1] + span[2] * span[2]);
        EXPECT_NEAR(diag, 2 * sqrtf(w * w + h * h), 1.5f);
        f32 mid[3];
        for (s32 ax = 0; ax < 3; ax++) mid[ax] = 0.5f * (b.vertex_list[2].coord[ax] + b.vertex_list[0].coord[ax]);
        for (s32 ax = 0; ax < 3; ax++) EXPECT_NEAR(mid[ax], p.f[ax], 1.0f);
        for (const Vertex &v : b.vertex_list) {
            if (c.paint) {
                for (s32 ch = 0; ch < 3; ch++) EXPECT_TRUE(v.rgba[ch] == 0 || v.rgba[ch] == 255);
            } else if (c.drawn == 2) {
                EXPECT_LT(v.rgba[0], 40);
            } else {
                EXPECT_GT(v.rgba[0], 215);
            }
        }
    }
}

TEST_F(Effects, PropDecalsMarkTheirPassAndLeaveWithTheirProp) {
    const s32 rooms[] = {1, -1};
    PropRecord *prop = pool.addProp(PROP_TYPE_OBJ, rooms);
    ObjectRecord obj = {};
    Model model = {};
    // The sixth argument of the calls below picks one of these matrices: the first decal sits on
    // the doubled part, the second on the unscaled one.
    Mtxf mats[2];
    matrix_4x4_set_identity(&mats[0]);
    matrix_4x4_set_identity(&mats[1]);
    for (s32 ax = 0; ax < 3; ax++) mats[1].m[ax][ax] = 2.0f; // a part drawn twice as large
    model.render_pos = mats;
    obj.model = &model;
    obj.prop = prop;
    prop->obj = &obj;
    const coord3d pos = {{0, 0, 0}}, normal = {{0, 0, 1}};
    explosionCreateBulletImpact(&pos, &normal, 1, 1, prop, 1, 1);  // opaque, on glass
    explosionCreateBulletImpact(&pos, &normal, 17, 1, prop, 0, 0); // translucent
    // Each pass has its own bit on the object, set when a decal for that pass is made, so both
    // must be set here.
    EXPECT_EQ(obj.header.state & (PROPSTATE_DAMAGED | PROPSTATE_XLU_DECALS),
              PROPSTATE_DAMAGED | PROPSTATE_XLU_DECALS);
    // The part's scale is taken out: 6 units drawn at twice the size.
    EXPECT_EQ(g_BulletImpactBuffer[0].vertex_list[2].coord[0], 3);
    EXPECT_EQ(g_BulletImpactBuffer[0].room, IMPACT_ROOM_PROP);
    // Breaking the glass takes the first only; drawing the opaque pass then
    // finds none and clears its bit.
    explosionClearBulletImpactRoomByFlag(prop, 1);
    EXPECT_EQ(g_BulletImpactBuffer[0].room, -1);
    EXPECT_EQ(g_BulletImpactBuffer[1].room, 1);
    Gfx dl[64];
    explosionRenderBulletImpactOnProp(dl, prop, 0);
    EXPECT_EQ(obj.header.state & PROPSTATE_DAMAGED, 0);
    // Drawing one pass may clear only its own bit. Losing the other would hide the translucent
    // decal that is still there.
    EXPECT_EQ(obj.header.state & PROPSTATE_XLU_DECALS, PROPSTATE_XLU_DECALS);
    explosionClearBulletImpactRoom(prop);
    EXPECT_EQ(liveDecals(), 0);
}

TEST_F(Effects, HostileDecalRequestsLeaveNothing) {
    const coord3d pos = {{0, 0, 0}}, zero = {{0, 0, 0}};
    testing::internal::CaptureStderr();
    explosionCreateBulletImpact(&pos, &zero, 20, 1, nullptr, 0, 0);
    explosionCreateBulletImpact(&pos, &zero, -1, 1, nullptr, 0, 0);
    explosionCreateBulletImpact(&pos, &zero, 3, 200, nullptr, 0, 0);
    explosionCreateBulletImpact(&pos, &zero, 3, -1, nullptr, 0, 0);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("qv: explosions: impact type 20 is not in the table - no decal"), std::string::npos) << log;
    EXPECT_NE(log.find("qv: explosions: decal in room 200, which the stage lacks - no decal"), std::string::npos);
    EXPECT_EQ(liveDecals(), 0);
    // A refused decal must leave the index alone as well, or it would age the ring without showing
    // anything.
    EXPECT_EQ(g_NumImpactEntries, 0);
    // A zero normal still gives a flat decal.
    explosionCreateBulletImpact(&pos, &zero, 3, 1, nullptr, 0, 0);
    EXPECT_EQ(liveDecals(), 1);
    // Halves go away from zero, so 2.5 gives 3 and -1.5 gives -2. Values too large for the integer
    // stop at its limit and NaN gives 0, where a plain cast would be undefined.
    struct Round {
        f32 v;
        s32 want;
    } rounds[] = {{1.5f, 2}, {-1.5f, -2}, {0.49f, 0}, {-0.49f, 0}, {2.5f, 3}, {-7.2f, -7}, {NAN, 0}, {3e10f, 2147483647}};
    for (const Round &r : rounds) EXPECT_EQ(explosionRoundFloat(r.v), r.want) << r.v;
    // Unlike the rounding above, this one cuts toward zero, so 12.9 gives 12 and -12.9 gives -12,
    // then holds the result within 16 bits.
    struct Coord {
        f32 v;
        s16 want;
    } coords[] = {{12.9f, 12}, {-12.9f, -12}, {40000.0f, 32767}, {-1e9f, -32768}, {NAN, 0}};
    for (const Coord &c : coords) EXPECT_EQ(effectsCoordS16(c.v), c.want) << c.v;
    // A decal far outside the room keeps its corners in range.
    const coord3d far = {{1e8f, 0, 0}}, up = {{0, 1, 0}};
    explosionCreateBulletImpact(&far, &up, 3, 1, nullptr, 0, 0);
    // Slot 1, because the zero-normal decal took slot 0. The corner would lie near 50 million and
    // is held at the largest 16-bit value instead of wrapping to the other side.
    EXPECT_EQ(g_BulletImpactBuffer[1].vertex_list[0].coord[0], 32767);
}

} // namespace
