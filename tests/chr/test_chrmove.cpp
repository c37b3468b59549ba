// Character movement: moves against stage 33's walls (straight, along the
// wall, round a wall's end, no tile), the root callback's floor following
// (a step, a ledge, the locked height, the dying slide, smoothing at other
// tick rates), the collision diamond and the size queries.
#include "chr/chr_fixture.h"

#include "game/core/frametiming.h"
#include "game/prop/propcoll.h"
#include "romfile_convert.h"

#include "../../tools/testcart_envrooms.h"
#include "../../tools/testcart_levels.h"

#include <math.h>

#include <vector>

namespace {

class ChrMove : public ChrStage {
  protected:
    void SetUp() override {
        ChrStage::SetUp();
        if (HasFatalFailure()) return;
        g_GlobalTimer = 100;
        ticks(1);
        prop = chrpropAllocate();
        ASSERT_NE(prop, nullptr);
        prop->type = PROP_TYPE_CHR;
        prop->chr = &chr;
        chrpropEnable(prop);
        chrpropActivate(prop);
        model.chr = &chr;
        model.playspeed = 1.0f;
        chr.prop = prop;
        chr.model = &model;
        chr.chrwidth = 20.0f;
        chr.chrheight = 185.0f;
        chr.actiontype = ACT_STAND;
    }
    void TearDown() override {
        portTickSetHz(TICK_HZ_DEFAULT);
        ChrStage::TearDown();
    }
    // Stage 33's tiles as the ROM layer serves them, at the stage's scale.
    void bindStage33() {
        cart = tcLevelDamStan().be;
        ASSERT_EQ(romfileStanConvert(cart.data(), (uint32_t)cart.size(), TC_ENV_FOG_STAN_NAME, nullptr), 1);
        stanDetermineEOF((StandFile *)cart.data(), 0, (u32)(uintptr_t)cart.data());
        stanLoadFile((StandFile *)cart.data());
        setLevelScale(TC_DAM_LEVELSCALE);
    }
    // A row of five 100-unit tiles along x with the floor heights given.
    void bindRow(std::vector<int> heights) {
        static std::vector<int> sHeights;
        sHeights = heights;
        StanGrid g = {5, 1, 100, [](int, int) { return 1; }, [](int col, int) { return sHeights[(size_t)col]; }};
        first = stanAddGrid(tiles, g);
        tiles.bind();
    }
    // The character standing settled at (x, z) on its floor.
    void standAt(f32 x, f32 z, StandTile *tile) {
        prop->stan = tile;
        const f32 y = stanGetPositionYValue(tile, x, z);
        prop->pos = {{x, y, z}};
        chr.ground = chr.manground = y;
        chr.sumground = y / 0.10000002f;
        chr.chrflags = 0;
        chr.fallspeed = {};
        pos = {{x, 0.0f, z}};
    }
    // One root update moving from pos by (dx, dz); pos follows the result.
    // Returns the height offset the body is drawn at (dst.y before the move
    // minus after).
    f32 update(f32 dx, f32 dz, f32 *groundOut = nullptr) {
        coord3d src = pos, dst = {{pos.x + dx, 0.0f, pos.z + dz}};
        f32 ground = -12345.0f;
        EXPECT_EQ(chrMoveRootCallback(&model, &src, &dst, &ground), 1);
        if (groundOut) *groundOut = ground;
        lastStep = {{dst.x - src.x, 0.0f, dst.z - src.z}};
        pos = {{dst.x, 0.0f, dst.z}};
        prop->pos.x = dst.x;
        prop->pos.z = dst.z;
        return dst.y;
    }

    ChrRecord chr = {};
    Model model = {};
    PropRecord *prop = nullptr;
    std::vector<uint8_t> cart;
    int first = 0;
    coord3d pos = {};
    coord3d lastStep = {};
};

// Moves near room 1's west wall and the end of the wall between its west
// strip and room 2 (world units from the room units of the file).
TEST_F(ChrMove, WallsOfStage33) {
    bindStage33();
    StandTile *west = stanMatchTileName("p1b"), *mid = stanMatchTileName("p1a");
    ASSERT_TRUE(west && mid);
    const f32 wallX = TC_DAM_WORLD(-200), z0 = TC_DAM_WORLD(-100);
    // The wall between room 1's west strip and room 2 ends at the doorway.
    const f32 endX = TC_DAM_WORLD(-100), endZ = TC_DAM_WORLD(200);
    struct Case {
        const char *what;
        StandTile *tile;
        f32 sx, sz, dx, dz;
        StandTile *reached;  // null: blocked
        s32 invalidmove;
        f32 wantDx, wantDz;  // the move made (checked when not NAN)
    } const cases[] = {
        {"open floor", west, wallX + 60, z0, 10, 10, west, 0, 10, 10},
        {"straight through the wall stops", west, wallX + 25, z0, -35, 0, nullptr, 1, NAN, NAN},
        {"through the wall at an angle slides along it", west, wallX + 25, z0, -35, 15, west, 2, 0, 15},
        {"the same, the other way", west, wallX + 25, z0, -35, -8, west, 2, 0, -8},
        {"past the wall's end, round it", mid, endX + 18, endZ - 16, -30, 30, mid, 2, NAN, NAN},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        chr.invalidmove = 5;
        chr.lastmoveok60 = 0;
        chr.hidden = CHRHIDDEN_REMOVE;
        coord3d src = {{c.sx, TC_DAM_WORLD(TC_DAM_FLOOR_FILE), c.sz}};
        coord3d dst = {{c.sx + c.dx, src.y, c.sz + c.dz}};
        StandTile *got = chrMoveWithCollision(&chr, c.tile, &src, &dst, 1);
        EXPECT_EQ(got, c.reached);
        EXPECT_EQ(chr.invalidmove, c.invalidmove);
        EXPECT_EQ(chr.hidden, CHRHIDDEN_REMOVE) << "the moving bit is cleared on every exit";
        EXPECT_EQ(chr.lastmoveok60, c.invalidmove == 0 ? 100 : 0);
        if (!std::isnan(c.wantDx)) {
            EXPECT_NEAR(dst.x - src.x, c.wantDx, 1e-3f);
            EXPECT_NEAR(dst.z - src.z, c.wantDz, 1e-3f);
        }
        if (c.invalidmove == 2 && std::isnan(c.wantDx)) {
            // Round the end: square to the line from the start to the end
            // point, and clear of it by the width.
            const f32 nx = endX - src.x, nz = endZ - src.z;
            EXPECT_NEAR((dst.x - src.x) * nx + (dst.z - src.z) * nz, 0.0f, 1e-2f);
            EXPECT_GT(hypotf(dst.x - src.x, dst.z - src.z), 0.5f);
            EXPECT_GT(hypotf(dst.x - endX, dst.z - endZ), chr.chrwidth);
        }
    }
    // Without updateLastMoveOk a clear move leaves the two words alone.
    chr.invalidmove = 1;
    chr.lastmoveok60 = 3;
    coord3d src = {{wallX + 60, 0, z0}}, dst = {{wallX + 70, 0, z0}};
    EXPECT_EQ(chrMoveWithCollision(&chr, west, &src, &dst, 0), west);
    EXPECT_EQ(chr.invalidmove, 1);
    EXPECT_EQ(chr.lastmoveok60, 3);
}

// The root callback on stage 33: a refused move is undone, and a character
// without a floor tile does not move at all.
TEST_F(ChrMove, RootCallbackUndoesRefusedMovesAndNeedsATile) {
    bindStage33();
    StandTile *west = stanMatchTileName("p1b");
    ASSERT_NE(west, nullptr);
    const f32 floorY = TC_DAM_WORLD(TC_DAM_FLOOR_FILE);
    standAt(TC_DAM_WORLD(-200) + 25, TC_DAM_WORLD(-100), west);
    f32 ground = 0.0f;
    update(-35, 0, &ground);
    EXPECT_EQ(lastStep.x, 0.0f);
    EXPECT_EQ(lastStep.z, 0.0f);
    EXPECT_NEAR(ground, floorY, 1e-3f);
    EXPECT_EQ(chr.invalidmove, 1);

    prop->stan = nullptr;
    update(10, 10, &ground);
    EXPECT_EQ(lastStep.x, 0.0f);
    EXPECT_EQ(lastStep.z, 0.0f);
    EXPECT_EQ(ground, 0.0f);
}

// Onto a 10-unit step: the drawn height follows with the lag, 65.1 % of the
// step after 10 clock units, and the floor under it is the step's at once.
TEST_F(ChrMove, StepUpFollowsSmoothly) {
    bindRow({0, 0, 10, 10, 10});
    standAt(190.0f, 50.0f, tiles.at(first + 1));
    f32 ground = 0.0f;
    f32 drawn = update(20.0f, 0.0f, &ground);  // onto the step
    EXPECT_EQ(prop->stan, tiles.at(first + 2));
    EXPECT_FLOAT_EQ(ground, 10.0f);
    EXPECT_NEAR(drawn, 1.0f - 10.0f, 1e-4f) << "drawn 10 % of the way up, relative to the floor";
    for (int i = 2; i <= 10; i++) drawn = update(0.0f, 0.0f);
    EXPECT_NEAR(chr.manground, 10.0f * (1.0f - powf(0.9f, 10.0f)), 1e-3f);
    EXPECT_NEAR(chr.manground / 10.0f, 0.651f, 1e-3f);
    EXPECT_NEAR(drawn, chr.manground - 10.0f, 1e-5f);
}

// Off a ledge: the drawn height drops faster each update until it meets the
// floor, then stays on it.
TEST_F(ChrMove, LedgeFall) {
    bindRow({10, 10, 10, -100, -100});
    standAt(290.0f, 50.0f, tiles.at(first + 2));
    update(20.0f, 0.0f);
    EXPECT_EQ(prop->stan, tiles.at(first + 3));
    EXPECT_FLOAT_EQ(chr.ground, -100.0f);
    f32 prev = 10.0f, prevDrop = 0.0f;
    int updates = 1;
    while (chr.manground > chr.ground && updates < 200) {
        const f32 drop = prev - chr.manground;
        EXPECT_GT(drop, prevDrop) << "update " << updates;
        prevDrop = drop;
        prev = chr.manground;
        update(0.0f, 0.0f);
        updates++;
    }
    ASSERT_LT(updates, 200);
    EXPECT_FLOAT_EQ(chr.manground, -100.0f);
    EXPECT_EQ(chr.fallspeed.y, 0.0f) << "landed";
    EXPECT_GT(updates, 10);
    update(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(chr.manground, -100.0f);
}

// A locked height is neither re-read nor smoothed, whatever the floor.
TEST_F(ChrMove, LockedHeightKeepsItsFloor) {
    bindRow({0, 0, 10, -100, -100});
    standAt(190.0f, 50.0f, tiles.at(first + 1));
    chr.chrflags = CHRFLAG_LOCK_Y_POS;
    chr.ground = chr.manground = 5.0f;
    for (f32 dx : {20.0f, 100.0f, 0.0f}) {
        f32 ground = 0.0f;
        const f32 drawn = update(dx, 0.0f, &ground);
        EXPECT_FLOAT_EQ(ground, 5.0f);
        EXPECT_FLOAT_EQ(chr.ground, 5.0f);
        EXPECT_EQ(drawn, 0.0f);
    }
    EXPECT_EQ(prop->stan, tiles.at(first + 3)) << "the move itself went through";
}

// A dying body with 10 units of extra slide at (1, 0, 0) slides 1.0, 0.9,
// ... 0.1 on its first ten updates and no further.
TEST_F(ChrMove, DyingSlide) {
    bindRow({0, 0, 0, 0, 0});
    standAt(150.0f, 50.0f, tiles.at(first + 1));
    chr.actiontype = ACT_DIE;
    chr.act_die.timeextra = 10.0f;
    chr.act_die.elapseextra = 0.0f;
    chr.act_die.extraspeed = {{1.0f, 0.0f, 0.0f}};
    f32 total = 0.0f;
    for (int i = 0; i < 13; i++) {
        update(0.0f, 0.0f);
        const f32 want = i < 10 ? (10 - i) / 10.0f : 0.0f;
        EXPECT_NEAR(lastStep.x, want, 1e-5f) << "update " << i;
        total += lastStep.x;
    }
    EXPECT_NEAR(total, 5.5f, 1e-4f);
    EXPECT_EQ(chr.act_die.timeextra, 0.0f);
}

// The sideways push decays by 0.9 a unit and stops below 0.1.
TEST_F(ChrMove, PushDecaysAndStops) {
    bindRow({0, 0, 0, 0, 0});
    standAt(150.0f, 50.0f, tiles.at(first + 1));
    chr.fallspeed.x = 1.0f;
    f32 want = 1.0f;
    for (int i = 0; i < 30 && chr.fallspeed.x != 0.0f; i++) {
        update(0.0f, 0.0f);
        EXPECT_NEAR(lastStep.x, want, 1e-5f) << "update " << i;
        want *= 0.9f;
    }
    EXPECT_EQ(chr.fallspeed.x, 0.0f);
    // It stopped on the first update that left it below 0.1.
    EXPECT_LT(want, 0.1f);
    EXPECT_GE(want / 0.9f, 0.1f - 1e-6f);
}

// At 120 ticks a second with smoothing on, two half-unit updates follow the
// floor as one whole-unit update does at 60.
TEST_F(ChrMove, SmoothedFollowMatchesWholeUnits) {
    bindRow({0, 0, 10, 10, 10});
    auto run = [&](bool smooth) {
        portTickSetHz(smooth ? 120 : TICK_HZ_DEFAULT);
        EXPECT_EQ(portSmoothOn(), smooth);
        standAt(190.0f, 50.0f, tiles.at(first + 1));
        chr.fallspeed.x = 0.0f;
        std::vector<f32> heights;
        const int perUnit = smooth ? 2 : 1;
        for (int u = 0; u < 8; u++) {
            for (int k = 0; k < perUnit; k++) {
                g_GlobalTimerDelta = 1.0f / (f32)perUnit;
                g_ClockTimer = smooth ? (k == perUnit - 1 ? 1 : 0) : 1;
                update(u == 0 && k == 0 ? 20.0f : 0.0f, 0.0f);
            }
            heights.push_back(chr.manground);
        }
        return heights;
    };
    const std::vector<f32> whole = run(false), halves = run(true);
    ASSERT_EQ(whole.size(), halves.size());
    for (size_t i = 0; i < whole.size(); i++) EXPECT_NEAR(halves[i], whole[i], 1e-3f) << "unit " << i;
    EXPECT_GT(whole.back(), 5.0f);
}

// The diamond other movers see, by state; none while testing its own move.
TEST_F(ChrMove, CollisionDiamond) {
    prop->pos = {{100.0f, 7.0f, -50.0f}};
    chr.ground = 7.0f;
    struct Case {
        const char *what;
        u8 action;
        u32 flags;
        u16 hidden;
        s32 edges;
    } const cases[] = {
        {"standing", ACT_STAND, 0, 0, 4},
        {"dying", ACT_DIE, 0, 0, 0},
        {"dead", ACT_DEAD, 0, 0, 0},
        {"hidden", ACT_STAND, CHRFLAG_HIDDEN, 0, 0},
        {"not collidable", ACT_STAND, CHRFLAG_00010000, 0, 0},
        {"testing its own move", ACT_STAND, 0, CHRHIDDEN_MOVING, 0},
        {"other bits do not matter", ACT_ATTACK, CHRFLAG_LOCK_Y_POS, CHRHIDDEN_REMOVE, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        chr.actiontype = c.action;
        chr.chrflags = c.flags;
        chr.hidden = c.hidden;
        coord2d *poly = nullptr;
        s32 edges = -1;
        f32 top = 0, bottom = 0;
        chraiGetCollisionBounds(prop, &poly, &edges, &top, &bottom);
        ASSERT_EQ(edges, c.edges);
        if (!edges) continue;
        ASSERT_EQ(poly, chr.collision_bounds.points);
        const f32 want[4][2] = {{120, -50}, {100, -30}, {80, -50}, {100, -70}};
        for (int k = 0; k < 4; k++) {
            EXPECT_FLOAT_EQ(poly[k].x, want[k][0]);
            EXPECT_FLOAT_EQ(poly[k].y, want[k][1]);
        }
        EXPECT_FLOAT_EQ(bottom, 7.0f);
        EXPECT_FLOAT_EQ(top, 192.0f);
    }
    f32 w = 0, h = 0, step = 0;
    chrpropGetCollisionBounds(prop, &w, &h, &step);
    EXPECT_FLOAT_EQ(w, 20.0f);
    EXPECT_FLOAT_EQ(h, 165.0f);
    EXPECT_FLOAT_EQ(step, 20.0f);
    EXPECT_FLOAT_EQ(propGetGroundHeight(prop), 7.0f);
}

// Another character's diamond stops a move; a character's own never does.
TEST_F(ChrMove, OtherCharactersBlockButNotItself) {
    bindRow({0, 0, 0, 0, 0});
    standAt(150.0f, 50.0f, tiles.at(first + 1));
    chrDetectRooms(&chr);
    ChrRecord other = {};
    Model otherModel = {};
    PropRecord *op = chrpropAllocate();
    ASSERT_NE(op, nullptr);
    op->type = PROP_TYPE_CHR;
    op->chr = &other;
    op->pos = {{200.0f, 0.0f, 50.0f}};
    op->stan = tiles.at(first + 2);
    chrpropEnable(op);
    chrpropActivate(op);
    other.prop = op;
    other.model = &otherModel;
    other.chrwidth = 20.0f;
    other.chrheight = 185.0f;
    other.actiontype = ACT_STAND;
    chrDetectRooms(&other);
    ASSERT_EQ(op->rooms[0], 1);

    // Its own diamond around it: a short step is free.
    coord3d src = {{150.0f, 0.0f, 50.0f}}, dst = {{155.0f, 0.0f, 50.0f}};
    EXPECT_NE(chrMoveWithCollision(&chr, prop->stan, &src, &dst, 1), nullptr);
    EXPECT_EQ(chr.invalidmove, 0);
    // Straight at the other one, ending within its width: not the move asked.
    dst = {{170.0f, 0.0f, 50.0f}};
    StandTile *reached = chrMoveWithCollision(&chr, prop->stan, &src, &dst, 1);
    EXPECT_EQ(chr.invalidmove, reached ? 2 : 1);
    if (reached) {
        EXPECT_FALSE(dst.x == 170.0f && dst.z == 50.0f) << "a slide, not the move asked";
    }
    // The other one hidden: free again.
    other.chrflags = CHRFLAG_HIDDEN;
    dst = {{170.0f, 0.0f, 50.0f}};
    EXPECT_NE(chrMoveWithCollision(&chr, prop->stan, &src, &dst, 1), nullptr);
}

}  // namespace
