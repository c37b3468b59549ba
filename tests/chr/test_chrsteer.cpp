// Steering on small tile fixtures: an L of three square tiles round a walled
// corner and one open room. The corridor probes and their edge order, the
// detour point (tangent, 45 degrees within the clearance, none on the
// corner), the modes' fallbacks after six failures, the paced turn's limits,
// the animation speeds while turning, and the wall-edge intersections.
#include "chr/chr_fixture.h"

#include "game/chr/chrgeom.h"
#include "game/chr/chrsteer.h"
#include "game/chr/chrtravel.h"
#include "game/model/anim.h"

#include <math.h>

#include <vector>

namespace {

const f32 kPi = 3.1415927f;

// The L: cells (0,0), (1,0) and (0,1) of a 2 x 2 grid of 200-unit tiles;
// cell (1,1) is walled off, so the inner corner (200, 200) ends two walls.
int lRoom(int, int) {
    return 1;
}
int lY(int, int) {
    return 0;
}
const StanGrid kL = {2, 2, 200, lRoom, lY};

class ChrSteer : public ChrStage {
  protected:
    void SetUp() override {
        ChrStage::SetUp();
        if (HasFatalFailure()) return;
        alloc_init_GUARDdata_entries(2);
    }
    void bindL() {
        const int first = stanAddGrid(tiles, kL);
        const int cut = first + stanGridIndex(kL, 1, 1);
        // Edges west 0, north 1, east 2, south 3 (see the grid's point order).
        tiles.tile(first + stanGridIndex(kL, 1, 0)).pts[1].link = -1;
        tiles.tile(first + stanGridIndex(kL, 0, 1)).pts[2].link = -1;
        tiles.tile(cut).pts[0].link = -1;
        tiles.tile(cut).pts[3].link = -1;
        tiles.bind();
        firstTile = first;
    }
    StandTile *cell(int col, int row) { return tiles.at(firstTile + stanGridIndex(kL, col, row)); }
    ChrRecord *spawn(f32 x, f32 z, StandTile *tile, f32 facing = 0.0f) {
        coord3d pos = {{x, 0.0f, z}};
        Model *m = newModel();
        if (!m) return nullptr;
        PropRecord *p = chrAllocate(m, &pos, facing, tile, nullptr);
        if (!p) return nullptr;
        p->chr->actiontype = ACT_NULL; // no turning after the steering step
        return p->chr;
    }
    // One open room of 1000 x 1000, the chr in its middle.
    ChrRecord *spawnInRoom() {
        stanBindOneRoom(tiles);
        return spawn(500.0f, 500.0f, stanFirstTileInRoom(1));
    }
    int firstTile = 0;
};

f32 sideOf(const coord3d &u, const coord3d &p) {
    return u.x * p.z - u.z * p.x;
}
bool near2(const coord3d &a, f32 x, f32 z) {
    return fabsf(a.x - x) < 0.01f && fabsf(a.z - z) < 0.01f;
}

// A clear corridor inside one cell and across the open edge; a goal behind
// the walled corner is blocked on both sides with the corner as one end of
// an edge ordered for the direction of travel; a goal at the chr's own
// position is clear at once.
TEST_F(ChrSteer, CorridorProbesOnTheL) {
    bindL();
    ChrRecord *c = spawn(300.0f, 150.0f, cell(1, 0));
    ASSERT_NE(c, nullptr);
    const f32 w = c->chrwidth;
    coord3d a = {}, b = {};
    struct Case {
        const char *what;
        coord3d to;
        bool clear;
    } const cases[] = {
        {"within the cell", {{350, 0, 100}}, true},
        {"across the open edge", {{100, 0, 100}}, true},
        {"behind the corner", {{150, 0, 300}}, false},
        {"its own position", {{300, 0, 150}}, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        for (bool nearest : {false, true}) {
            const s32 r =
                nearest ? chrlvProbeCorridorNearest(c, &c->prop->pos, c->prop->stan, &k.to, -w, w, 31, &a, &b)
                        : chrlvProbeCorridor(c, &c->prop->pos, c->prop->stan, &k.to, -w, w, 31, &a, &b);
            EXPECT_EQ(r, k.clear ? 1 : 0);
            if (k.clear) continue;
            const f32 dx = k.to.x - 300.0f, dz = k.to.z - 150.0f, len = sqrtf(dx * dx + dz * dz);
            const coord3d u = {{dx / len, 0, dz / len}};
            EXPECT_GT(sideOf(u, b) - sideOf(u, a), 0.0f);
            EXPECT_TRUE(near2(a, 200, 200) || near2(b, 200, 200))
                << a.x << "," << a.z << " " << b.x << "," << b.z;
        }
        // A probe never leaves the chr marked as moving.
        EXPECT_EQ(c->hidden & CHRHIDDEN_MOVING, 0);
    }
}

// The detour point: where a line from the chr touches the circle round the
// corner (side 1 and side 0 mirror each other); within the clearance, 45
// degrees round; on the corner, none.
TEST_F(ChrSteer, DetourPoints) {
    ChrRecord *c = spawnInRoom();
    ASSERT_NE(c, nullptr);
    const f32 r = 1.26f * c->chrwidth;
    waydata wd = {};
    // Tangent points round a corner 100 away.
    coord3d hits[2];
    for (s32 side = 0; side < 2; side++) {
        coord3d k = {{600, 0, 500}}, other = {{600, 0, 900}};
        wd.unk02 = 0;
        ASSERT_EQ(chrlvFindDetourPoint(c, &wd, &k, side, &other, r, 0, nullptr, nullptr, 0.0f, 31, 0), 1);
        EXPECT_EQ(wd.unk02, 1);
        const coord3d p = wd.pos;
        EXPECT_NEAR(hypotf(p.x - 600, p.z - 500), r, 0.01f);
        // Tangent: the radius is square to the line from the chr.
        EXPECT_NEAR((p.x - 600) * (p.x - 500) + (p.z - 500) * (p.z - 500), 0.0f, 0.5f);
        hits[side] = p;
    }
    EXPECT_NEAR(hits[0].x, hits[1].x, 0.01f);
    EXPECT_NEAR(hits[0].z - 500, 500 - hits[1].z, 0.01f);
    // Pinned: pos_copy instead of pos.
    coord3d k = {{600, 0, 500}}, other = {{600, 0, 900}};
    const coord3d before = wd.pos;
    ASSERT_EQ(chrlvFindDetourPoint(c, &wd, &k, 1, &other, r, 0, nullptr, nullptr, 0.0f, 31, 1), 1);
    EXPECT_EQ(wd.unk03, 1);
    EXPECT_TRUE(near2(wd.pos, before.x, before.z));
    EXPECT_TRUE(near2(wd.pos_copy, hits[1].x, hits[1].z));
    // Within the clearance: 45 degrees round from the chr's side.
    coord3d close = {{510, 0, 500}};
    ASSERT_EQ(chrlvFindDetourPoint(c, &wd, &close, 1, &other, r, 0, nullptr, nullptr, 0.0f, 31, 0), 1);
    const f32 px = wd.pos.x - 510, pz = wd.pos.z - 500;
    EXPECT_NEAR(hypotf(px, pz), r, 0.01f);
    // The chr lies along -x from the corner.
    EXPECT_NEAR(acosf(-px / hypotf(px, pz)), kPi / 4.0f, 0.001f);
    // On the corner: no line to touch the circle from.
    coord3d on = c->prop->pos;
    const waydata kept = wd;
    EXPECT_EQ(chrlvFindDetourPoint(c, &wd, &on, 1, &other, r, 0, nullptr, nullptr, 0.0f, 31, 0), 0);
    EXPECT_TRUE(near2(wd.pos, kept.pos.x, kept.pos.z));
}

// A goal outside a walled room: no detour point is ever clear, so mode 1
// gives up after six failures to mode 2, which probes again, and mode 3
// after six more to mode 0 with the goal as the point turned toward.
TEST_F(ChrSteer, ModesFallBackAfterSixFailures) {
    ChrRecord *c = spawnInRoom();
    ASSERT_NE(c, nullptr);
    waydata wd = {};
    wd.age = 1; // no door check
    coord3d goal = {{1500, 0, 500}};
    std::vector<int> modes, tries;
    for (int i = 0; i < 14; i++) {
        chrlvTravelTick(c, &goal, nullptr, &wd);
        modes.push_back(wd.mode);
        tries.push_back(wd.unk01);
    }
    EXPECT_EQ(modes, (std::vector<int>{1, 1, 1, 1, 1, 1, 2, 3, 3, 3, 3, 3, 3, 0}));
    EXPECT_EQ(tries, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 0, 1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(near2(wd.pos, 1500, 500));
    EXPECT_TRUE(near2(wd.pos_copy, 1500, 500));
    // The edge kept is the room's wall that blocked the last try: both ends
    // are corners of the room.
    for (const coord3d &e : {wd.pos2, wd.pos3}) {
        EXPECT_TRUE((e.x == 0.0f || e.x == 1000.0f) && (e.z == 0.0f || e.z == 1000.0f)) << e.x << "," << e.z;
    }
}

// A clear goal: mode 0 sets it and mode 4 confirms and pins it. On the L a
// point behind the corner sends mode 4 to mode 5, which settles on a pinned
// detour round the corner (or gives up) and returns to mode 0.
TEST_F(ChrSteer, ConfirmAndPinnedDetour) {
    bindL();
    ChrRecord *c = spawn(300.0f, 100.0f, cell(1, 0));
    ASSERT_NE(c, nullptr);
    waydata wd = {};
    wd.age = 1;
    coord3d goal = {{350, 0, 150}};
    chrlvTravelTick(c, &goal, nullptr, &wd);
    EXPECT_EQ(wd.mode, WAYMODE_4);
    EXPECT_TRUE(near2(wd.pos_copy, 350, 150));
    chrlvTravelTick(c, &goal, nullptr, &wd);
    EXPECT_EQ(wd.mode, WAYMODE_0);
    EXPECT_EQ(wd.unk03, 1);

    waydata pin = {};
    pin.age = 1;
    pin.mode = WAYMODE_4;
    pin.pos = {{100, 0, 300}};
    chrlvTravelTick(c, &goal, nullptr, &pin);
    ASSERT_EQ(pin.mode, WAYMODE_5);
    EXPECT_TRUE(near2(pin.pos2, 200, 200) || near2(pin.pos3, 200, 200));
    int n = 0;
    while (pin.mode == WAYMODE_5 && n++ < 10)
        chrlvTravelTick(c, &goal, nullptr, &pin);
    EXPECT_EQ(pin.mode, WAYMODE_0);
    EXPECT_LE(n, 6);
    if (pin.unk03) {
        EXPECT_NEAR(hypotf(pin.pos_copy.x - 200, pin.pos_copy.z - 200), 1.26f * c->chrwidth, 0.5f);
    }
}

// Walking: a chr facing away turns at most pi/25 a clock unit, one nearly
// facing its goal at most pi/320; facing it exactly ends the turn.
TEST_F(ChrSteer, WalkingTurnLimits) {
    ChrRecord *c = spawnInRoom();
    ASSERT_NE(c, nullptr);
    ticks(1);
    struct Case {
        const char *what;
        f32 facing, limit;
    } const cases[] = {
        {"facing away", kPi, kPi / 25.0f},
        {"nearly facing", 0.3f, kPi / 320.0f},
    };
    const coord3d goal = {{500, 0, 900}}; // straight along +z: heading 0
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        setsubroty(c->model, k.facing);
        f32 v = 0.0f, maxStep = 0.0f;
        s32 faced = 0;
        for (int i = 0; i < 40 && !faced; i++) {
            const f32 before = getsubroty(c->model);
            faced = chrlvApplySpeed(c, &goal, SPEED_WALK, &v);
            f32 d = fabsf(getsubroty(c->model) - before);
            if (d > kPi) d = 2 * kPi - d;
            maxStep = fmaxf(maxStep, d);
        }
        EXPECT_LE(maxStep, k.limit * 1.0001f);
        EXPECT_GE(maxStep, k.limit * 0.99f);
        if (faced) {
            EXPECT_EQ(v, 0.0f);
            EXPECT_NEAR(getsubroty(c->model), 0.0f, 1e-6f);
        }
    }
}

// The go-to's animation speed: sprinting straight 0.65 with the faster-run
// flag (0.5 without), 0.25 while turning; running 0.5 and 0.4.
TEST_F(ChrSteer, AnimationSpeedWhileTurning) {
    ChrRecord *c = spawnInRoom();
    ASSERT_NE(c, nullptr);
    ticks(1);
    struct Case {
        s32 speed;
        bool flag;
        f32 facing, want;
    } const cases[] = {
        {SPEED_SPRINT, true, 0.0f, 0.65f}, {SPEED_SPRINT, false, 0.0f, 0.5f},
        {SPEED_SPRINT, true, 2.0f, 0.25f}, {SPEED_RUN, false, 0.0f, 0.5f},
        {SPEED_RUN, false, 2.0f, 0.4f},
    };
    coord3d goal = {{500, 0, 900}};
    for (const Case &k : cases) {
        c->actiontype = ACT_GOPOS;
        c->act_gopos.unk59 = (u8)k.speed;
        c->act_gopos.speed = 0.0f;
        c->chrflags = k.flag ? (c->chrflags | CHRFLAG_INCREASE_RUNNING_SPEED)
                             : (c->chrflags & ~(u32)CHRFLAG_INCREASE_RUNNING_SPEED);
        setsubroty(c->model, k.facing);
        waydata &wd = c->act_gopos.waydata;
        wd = {};
        wd.age = 1;
        chrlvTravelTick(c, &goal, nullptr, &wd);
        EXPECT_FLOAT_EQ(modelGetAnimSpeed(c->model), k.want) << k.speed << " " << k.flag << " " << k.facing;
    }
}

// Where a line meets the last refused wall: the edge's point on the line,
// and its first end for a line parallel to it.
TEST_F(ChrSteer, WallEdgeIntersections) {
    stanBindOneRoom(tiles);
    StandTile *floor = stanFirstTileInRoom(1);
    stanResetHits();
    StandTile *cursor = floor;
    ASSERT_EQ(stanTestLineUnobstructed(&cursor, 500, 500, 1500, 600, 0, 0, 0, 0, 0), 0);
    coord3d a, b;
    ASSERT_TRUE(getCollisionEdge_maybe(&a, &b));
    const coord3d from = {{500, 0, 500}};
    const coord3d across = {{1, 0, 0.1f}};
    coord3d out = {};
    chrlvStanPointPointIntersection(&from, &across, &out);
    EXPECT_NEAR(out.x, 1000.0f, 0.01f);
    EXPECT_NEAR(out.z, 550.0f, 0.01f);
    const coord3d along = {{0, 0, 1}};
    chrlvStanPointPointIntersection(&from, &along, &out);
    EXPECT_EQ(out.x, a.x);
    EXPECT_EQ(out.z, a.z);
}

} // namespace
