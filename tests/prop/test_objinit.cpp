// Objects in the world: shades from floor tiles and the shade step, a model
// and a prop for an object (and what a failure gives back), placement on
// floors, objects and walls, the drawing choices seen by a recording drawer,
// the on-screen test and the fade notes.
#include <gtest/gtest.h>

#include "game/core/frametiming.h"
#include "game/level/bg.h"
#include "game/level/fog.h"
#include "game/level/stan.h"
#include "game/model/modelinst.h"
#include "game/player/player.h"
#include "game/prop/objfade.h"
#include "game/prop/objinit.h"
#include "level/level_fixture.h"
#include "level/stan_fixture.h"
#include "memp.h"
#include "prop/box_model.h"
#include "prop/prop_fixture.h"
#include "settings/settings_internal.h"
#include "test_env.h"

#include <math.h>
#include <string.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace objinit_test {

namespace {

// A model number whose table row the tests borrow.
const s32 kModel = 5;
// SetUp writes this into the borrowed table row, and a new instance carries it as its scale.
// Drawing multiplies the box's radius by it for the fade, but the placement tests pass an identity
// matrix and see the box at full size.
const f32 kModelScale = 0.1f;

// What chrobjRenderProp handed to the model drawer.
struct Drawn {
    // Rows are built by position, both in recordDraw and in the expectations of RenderChoices, so
    // the order pass, mode, kind, env, colour must stay the same in all three places.
    s32 pass;
    // Taken from the render data's flags, PropType, envcolour and fogcolour. In the RenderChoices
    // rows mode is 1 in pass 0 and 2 in pass 1 when both draw, and 3 when only pass 1 draws.
    u32 mode, kind, env, colour;
};
// Shared by the hook and the tests. It only grows while drawing goes on, so a test clears it
// before the draw it wants to count.
std::vector<Drawn> sDrawn;
// Installed as g_ObjDrawHook by SetUp. It copies the values out of rd instead of keeping the
// pointer, so the checks can run after the draw call has returned.
void recordDraw(PropRecord *, ModelRenderData *rd, s32 pass) {
    sDrawn.push_back({pass, rd->flags, (u32)rd->PropType, rd->envcolour, rd->fogcolour});
}

// Fixture that gives each test a stage, a camera, a prop pool and a test model in a borrowed table
// row. The code under test reads many globals, so SetUp saves those it changes, puts known values
// in, and TearDown writes the old ones back. A new global that a test alters needs the same pair
// of lines, or a restore in the test itself.
class ObjInit : public LevelTest {
  protected:
    void SetUp() override {
        LevelTest::SetUp();
        bgSetStageScales(1.0f, 1.0f);
        prepareStage(1);
        p = g_CurrentPlayer;
        currentPlayerSetScreenSize(320.0f, 240.0f);
        currentPlayerSetScreenPosition(0.0f, 0.0f);
        currentPlayerSetPerspective(10.0f, 60.0f, 4.0f / 3.0f);
        currentPlayerSetCameraScale();
        p->c_lodscalez = 1.0f;
        p->collision_info.pos = {{0.0f, 0.0f, 0.0f}};
        // The eye sits at the origin, like the player's position above, and looks down negative z.
        // A point at z = -100 is therefore 100 ahead and in the middle of the view, which the
        // on-screen and glass tests count on.
        coord3d eye = {{0.0f, 0.0f, 0.0f}}, look = {{0.0f, 0.0f, -1.0f}}, up = {{0.0f, 1.0f, 0.0f}};
        jarnviewUpdateCameraMatrices(&eye, &look, &up);

        // Built here and not as a plain member, so that it comes after the level is set up and can
        // be dropped before the level is torn down.
        pool = std::make_unique<ScopedPropPool>(4);
        ASSERT_TRUE(pool->ok());
        modelmgrResetSlotCounts();
        modelmgrAllocateModelSlots(4);
        modelmgrAllocateAnimModelSlots(2);
        // The row must be saved before the next line overwrites it; TearDown puts it back, which
        // also undoes the header that InitFailureGivesBackWhatItTook sets to null.
        savedRow = PitemZ_entries[kModel];
        PitemZ_entries[kModel] = {&model.header, "PtestboxZ", kModelScale};

        savedFogOn = g_FogSkyIsEnabled;
        savedRegA = g_PropFogRegA;
        savedRegB = g_PropFogRegB;
        savedNear = g_NearFogValuesP;
        savedEnv = g_CurrentEnvironment;
        savedFading = s_CfgDistanceFading;
        savedRendered = g_BgRoomInfo[1].room_rendered;
        savedDrawn = g_BgNumberOfRoomsDrawn;
        // Starting point for the tests: no fog, no near-fog record, distance fading on and no
        // rooms drawn. A test that needs fog or a room box turns it on itself.
        g_FogSkyIsEnabled = 0;
        g_NearFogValuesP = nullptr;
        s_CfgDistanceFading = 1;
        g_BgNumberOfRoomsDrawn = 0;
        sDrawn.clear();
        g_ObjDrawHook = recordDraw;
        // The table remembers the last state noted for a prop. Without the reset a prop at a
        // reused address could start with an old state instead of "new".
        portFadeTableReset();
        // The switches come from environment variables and their values are kept. A test that sets
        // one must reset after setting it, and again once the variable is gone, or the old value
        // stays in force.
        objInitResetSwitchesForTest();
    }
    void TearDown() override {
        // Unhooked first, so nothing drawn from here on is added to sDrawn.
        g_ObjDrawHook = nullptr;
        portFadeDbgSet(0);
        portFadeTableReset();
        objInitResetSwitchesForTest();
        g_FogSkyIsEnabled = savedFogOn;
        g_PropFogRegA = savedRegA;
        g_PropFogRegB = savedRegB;
        g_NearFogValuesP = savedNear;
        g_CurrentEnvironment = savedEnv;
        s_CfgDistanceFading = savedFading;
        g_BgRoomInfo[1].room_rendered = savedRendered;
        g_BgNumberOfRoomsDrawn = savedDrawn;
        PitemZ_entries[kModel] = savedRow;
        modelmgrResetSlotCounts();
        // The tile file bound by the placement tests is a local of the test body and no longer
        // exists here, so nothing may stay bound to it.
        stanUnbindForTest();
        // The reverse of SetUp: the props go before the level beneath them.
        pool.reset();
        LevelTest::TearDown();
    }

    // An object of the test model with a prop and a model.
    ObjectRecord *newObject(ObjectRecord *obj, u32 flags = 0, u8 type = PROPDEF_PROP) {
        // Type, model number and flags are overwritten here, so a caller passes them as arguments.
        // flags2 is left alone and must be set before the call if the initialisation is to see it.
        obj->header.type = type;
        obj->obj = (s16)kModel;
        obj->flags = flags;
        // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns
        // a value. On failure the object still comes back, without a prop, so a caller that is
        // about to follow the pointers may check them first.
        EXPECT_NE(objInitWithAutoModel(obj), nullptr);
        return obj;
    }

    player *p = nullptr;
    // The height runs from -10 to 20, so an upright and an upturned box rest at different origins,
    // and a test can tell which face was used. The depth is even, 5 to either side.
    BoxModel model{-10.0f, 10.0f, -10.0f, 20.0f, -5.0f, 5.0f};
    std::unique_ptr<ScopedPropPool> pool;
    ItemModelFileRecord savedRow = {};
    s32 savedFogOn = 0, savedFading = 0, savedDrawn = 0;
    f32 savedRegA = 0.0f, savedRegB = 0.0f;
    NearFogRecord *savedNear = nullptr;
    CurrentEnvironmentRecord savedEnv = {};
    u8 savedRendered = 0;
};

// --- Shades ------------------------------------------------------------------------------

TEST_F(ObjInit, TileShadesAndTargets) {
    // Example for the last row: the 4-bit 15, 10, 5 widen to 255, 170, 85. The largest loses the
    // smallest, 255 - 85 = 170, and is halved to 85. The middle becomes 170 * 170 / 255 = 113,
    // halved to 56, and the smallest becomes 0. In black the largest, which is the divisor, is 0,
    // so that row covers the branch without the division.
    const struct {
        const char *what;
        bool tile;
        u8 r, g, b; // 4-bit tile channels
        // The target's colour is the shade's halved once more, rounded down, with the same alpha:
        // 85, 56, 0, 49 gives 42, 28, 0, 49.
        u8 shade[4], target[4];
    } cases[] = {
        {"white: the middle and largest equal the smallest", true, 15, 15, 15, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"no tile counts as white", false, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"pure red", true, 15, 0, 0, {127, 0, 0, 132}, {63, 0, 0, 132}},
        {"black: only halved, full shade", true, 0, 0, 0, {0, 0, 0, 191}, {0, 0, 0, 191}},
        // 170, 85, 85: green and blue tie for the smallest; blue, the later,
        // becomes 0 and green is the middle: 85 * 85 / 170.
        {"a tie for the smallest takes the later channel", true, 10, 5, 5, {42, 21, 0, 108}, {21, 10, 0, 108}},
        {"largest, middle and smallest", true, 15, 10, 5, {85, 56, 0, 49}, {42, 28, 0, 49}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        StandTile t = {};
        t.mid.r = c.r;
        t.mid.g = c.g;
        t.mid.b = c.b;
        ObjectRecord obj = {};
        PropRecord prop = {};
        prop.type = PROP_TYPE_OBJ;
        prop.obj = &obj;
        // A null tile is a valid input: the result equals that of the white row.
        prop.stan = c.tile ? &t : nullptr;
        // The starting values 1 and 9 occur in none of the expected results, so a channel that was
        // not written shows up as a mismatch.
        u8 shade[4] = {1, 1, 1, 1}, target[4] = {9, 9, 9, 9};
        set_color_shading_from_tile(&prop, shade);
        objSetShadeFromTile(&prop, target);
        EXPECT_EQ(0, memcmp(shade, c.shade, 4)) << (int)shade[0] << " " << (int)shade[1] << " " << (int)shade[2]
                                                 << " " << (int)shade[3];
        EXPECT_EQ(0, memcmp(target, c.target, 4)) << (int)target[0] << " " << (int)target[1] << " "
                                                   << (int)target[2] << " " << (int)target[3];
        // A self-lit object keeps whatever target it had.
        obj.flags = PROPFLAG_ILLUMINATED;
        // Four different bytes, so that a kept target can be told from one that was cleared or
        // filled evenly.
        u8 kept[4] = {9, 8, 7, 6};
        objSetShadeFromTile(&prop, kept);
        EXPECT_EQ(kept[0], 9);
        EXPECT_EQ(kept[3], 6);
    }
}

TEST_F(ObjInit, ShadeStepMovesAnEighthRoundedUp) {
    // The step is the difference divided by 8 and rounded towards plus infinity. From 0 to 255 it
    // is 31.9, so 32; from 255 to 0 it is -31.9, so -31, giving 224. From 107 to 100 it is -7/8,
    // which rounds to 0, and the value stays where it is.
    const struct {
        u8 cur, target, next;
    } cases[] = {
        {0, 255, 32}, {0, 1, 1}, {100, 101, 101}, {101, 100, 101}, {107, 100, 107},
        {108, 100, 107}, {255, 0, 224}, {50, 50, 50},
    };
    for (const auto &c : cases) {
        u8 cur[4] = {c.cur, c.cur, c.cur, c.cur}, target[4] = {c.target, c.target, c.target, c.target};
        update_color_shading(cur, target);
        for (s32 i = 0; i < 4; i++) EXPECT_EQ(cur[i], c.next) << (int)c.cur << " -> " << (int)c.target;
    }
    // Rising always arrives; falling stops within 7 above.
    u8 up[4] = {0, 0, 0, 0}, down[4] = {200, 200, 200, 200}, zero[4] = {}, top[4] = {200, 200, 200, 200};
    // A hundred steps are ample for both directions. The falling value loses 1 at a time once it
    // is under 16, and at 7 above its target the step becomes 0.
    for (s32 i = 0; i < 100; i++) {
        update_color_shading(up, top);
        update_color_shading(down, zero);
    }
    EXPECT_EQ(up[0], 200);
    EXPECT_GE(down[0], 1);
    EXPECT_LE(down[0], 7);
}

// --- Initialisation ----------------------------------------------------------------------

TEST_F(ObjInit, InitGivesAModelAPropAndAFootprintBlock) {
    // One round without the block and one with it; flags doubles as the expected answer in the
    // checks at the end of the loop.
    for (u32 flags : {0u, (u32)OBJFLAG_COLLISIONBLOCK}) {
        SCOPED_TRACE(flags);
        ObjectRecord obj = {};
        // The state bit starts out opposite to what the flags ask for, so initialisation has to
        // clear it in the first round and set it in the second.
        obj.header.state = flags ? 0 : PROPSTATE_EXT_COLISION_BLOCK;
        // Leftovers in the shades, the damage and the position, which initialisation must wipe. A
        // caller that wants its own values there has to write them after the call, as
        // RenderChoices does.
        obj.shadecol[0] = obj.nextcol[3] = 77;
        obj.maxdamage = 3.0f;
        obj.runtime_pos = {{1.0f, 2.0f, 3.0f}};
        newObject(&obj, flags);
        ASSERT_NE(obj.prop, nullptr);
        ASSERT_NE(obj.model, nullptr);
        EXPECT_EQ(obj.prop->type, PROP_TYPE_OBJ);
        EXPECT_EQ(obj.prop->obj, &obj);
        // A new prop stands on no tile until one of the placement functions gives it one.
        EXPECT_EQ(obj.prop->stan, nullptr);
        EXPECT_EQ(obj.model->obj, &model.header);
        EXPECT_EQ(obj.model->scale, kModelScale);
        EXPECT_EQ(obj.model->unk00, -1);
        EXPECT_EQ(obj.model->chr, nullptr);
        EXPECT_EQ(obj.shadecol[0], 0);
        EXPECT_EQ(obj.nextcol[3], 0);
        EXPECT_EQ(obj.maxdamage, 0.0f);
        EXPECT_EQ(obj.runtime_pos.x, 0.0f);
        EXPECT_EQ(obj.prop->pos.z, 0.0f);
        // The pointer and the state bit are checked together, because they must agree: the bit is
        // set exactly when a block is there.
        EXPECT_EQ(obj.ptr_allocated_collisiondata_block != nullptr, flags != 0);
        EXPECT_EQ((obj.header.state & PROPSTATE_EXT_COLISION_BLOCK) != 0, flags != 0);
    }
    // Full banks: the object goes without its footprint block.
    {
        // Both pools are copied whole and then made to look full by moving pos to end. They are
        // put back before the checks, so that later allocations in this test find room again.
        const MemoryPool stage = g_mempPools[MEMPOOL_STAGE], perm = g_mempPools[MEMPOOL_PERMANENT];
        g_mempPools[MEMPOOL_STAGE].pos = g_mempPools[MEMPOOL_STAGE].end;
        g_mempPools[MEMPOOL_PERMANENT].pos = g_mempPools[MEMPOOL_PERMANENT].end;
        ObjectRecord obj = {};
        newObject(&obj, OBJFLAG_COLLISIONBLOCK);
        g_mempPools[MEMPOOL_STAGE] = stage;
        g_mempPools[MEMPOOL_PERMANENT] = perm;
        EXPECT_NE(obj.prop, nullptr);
        // Running out of memory for the block is not a failure of the whole object: the prop is
        // there, the pointer is null and the bit is clear.
        EXPECT_EQ(obj.ptr_allocated_collisiondata_block, nullptr);
        EXPECT_EQ(obj.header.state & PROPSTATE_EXT_COLISION_BLOCK, 0);
    }
    // Aircraft take an animated instance.
    ObjectRecord plane = {};
    newObject(&plane, 0, PROPDEF_AIRCRAFT);
    ASSERT_NE(plane.model, nullptr);
    const u8 *anim = (const u8 *)g_AnimModelSlots;
    // The address shows which pool the instance came from. The comparison is done in bytes, with
    // MODEL_ANIM_BYTES for each slot.
    EXPECT_TRUE((const u8 *)plane.model >= anim && (const u8 *)plane.model < anim + g_MaxAnimModelSlots * MODEL_ANIM_BYTES);
    // The bounding box is found among the root's children, else among the
    // first child's.
    EXPECT_EQ(chrobjGetBboxFromObjectRecord(&plane), &model.box);
    // The tree is relinked by hand: the root's only child becomes the group, and the box node
    // hangs below the group. The search must go down one level to find it.
    BoxModel deeper(0, 1, 0, 1, 0, 1);
    deeper.root.Child = &deeper.group;
    deeper.group.Next = nullptr;
    deeper.group.Child = &deeper.bbox;
    deeper.bbox.Prev = nullptr;
    EXPECT_EQ(chrobjGetBboxFromObjFile(&deeper.header), &deeper.box);
    // With the box node cut off, no box can be reached and the result is null instead of some
    // other node's data.
    deeper.group.Child = nullptr;
    EXPECT_EQ(chrobjGetBboxFromObjFile(&deeper.header), nullptr);
}

TEST_F(ObjInit, InitFailureGivesBackWhatItTook) {
    // No prop free: the model instance it took is free again.
    Model *first = modelmgrInstantiateModel(&model.header);
    ASSERT_NE(first, nullptr);
    // Taking an instance and clearing it at once notes the address of the slot that the next call
    // hands out. Getting the same address again later proves that the failed initialisation gave
    // its slot back.
    clear_model_obj(first);
    std::vector<PropRecord *> taken;
    while (PropRecord *prop = chrpropAllocate()) taken.push_back(prop);
    ObjectRecord obj = {};
    obj.obj = (s16)kModel;
    // The pool has been drained by the loop above, so the model can be had but the prop cannot.
    EXPECT_EQ(objInitWithAutoModel(&obj), nullptr);
    EXPECT_EQ(obj.prop, nullptr);
    Model *again = modelmgrInstantiateModel(&model.header);
    EXPECT_EQ(again, first);
    clear_model_obj(again);
    // The props must go back before the next part, which needs one to be free in order to fail at
    // the model instead.
    for (PropRecord *prop : taken) chrpropFree(prop);

    // No model (a row without a header): the prop it took goes back.
    PropRecord *head = g_FreeProps;
    PitemZ_entries[kModel].header = nullptr;
    EXPECT_EQ(objInitWithAutoModel(&obj), nullptr);
    // A released prop becomes the head of the free list again, so an unchanged head means that the
    // prop taken on the way was returned.
    EXPECT_EQ(g_FreeProps, head);
    EXPECT_EQ(obj.model, nullptr);
    // A given prop and model are not released.
    PropRecord *own = chrpropAllocate();
    // Here the prop belongs to the caller. Had the failing call released it, it would be the head
    // of the free list, and the chrpropFree below would release it a second time.
    EXPECT_EQ(objInit(&obj, nullptr, own, nullptr), nullptr);
    EXPECT_NE(g_FreeProps, own);
    chrpropFree(own);
}

// --- Placement ---------------------------------------------------------------------------

TEST_F(ObjInit, FloorPlacement) {
    StanFile f;
    // Two tiles of 100 units in a row with their floor at height 50. Positions around x = 50 lie
    // on the first tile, and x = 500 lies far off the grid.
    StanGrid g = {2, 1, 100, [](int, int) { return 1; }, [](int, int) { return 50; }};
    const int first = stanAddGrid(f, g);
    // Binding comes before at(), which hands out the tile that the placement starts from.
    f.bind();
    StandTile *tile = f.at(first);
    // Corner pairs of x and z: a square from 30 to 70 on both axes, centred below the spot at 50,
    // 50.
    const f32 under[] = {30, 30, 30, 70, 70, 70, 70, 30};

    struct Case {
        const char *what;
        u32 flags, flags2;
        f32 refx;        // the reference point's x (z 50, y 0)
        f32 otherTop, otherBottom; // an object under the spot (top 0: none)
        // pos is where the prop ends up and own is the object's runtime_pos. They differ when the
        // tile walk is skipped, or when it fails and the object keeps its own position.
        coord3d pos, own;
        bool onObject;
    };
    // On the floor the origin is 50 + 4 + 10 = 64. On an object there is no gap of 4: its top at
    // 80 plus 10 gives 90. With the exact position the floor is ignored and the bottom sits at the
    // reference height 0, so the origin is 10; turned over, the box reaches 20 below its origin,
    // which gives 20.
    const Case cases[] = {
        // Box y from -10 to 20: its bottom rests 4 above the floor at 50.
        {"on the floor", 0, 0, 50, 0, 0, {{50, 64, 50}}, {{50, 64, 50}}, false},
        {"on an object", 0, 0, 50, 80, 50, {{50, 90, 50}}, {{50, 90, 50}}, true},
        {"an object above the reach stays unused", 0, 0, 50, 200, 84, {{50, 64, 50}}, {{50, 64, 50}}, false},
        {"an object below the floor", 0, 0, 50, 40, 0, {{50, 64, 50}}, {{50, 64, 50}}, false},
        {"exactly at the reference", OBJFLAG_EXACTPOS, 0, 50, 0, 0, {{50, 10, 50}}, {{50, 10, 50}}, false},
        {"upside down: its top at the reference", OBJFLAG_UPSIDEDOWN, 0, 50, 0, 0, {{50, 20, 50}}, {{50, 20, 50}},
         false},
        {"the walk leaves the tiles: stays at the pad", 0, 0, 500, 0, 0, {{50, 0, 50}}, {{50, 0, 50}}, false},
        {"own position kept where the walk fails", OBJFLAG_OWNPOS, 0, 500, 0, 0, {{50, 0, 50}}, {{500, 64, 50}},
         false},
        {"no walk: at the pad, its own position placed", 0, OBJFLAG2_NOTILEWALK, 60, 0, 0, {{50, 0, 50}},
         {{60, 64, 50}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PropRecord *other = nullptr;
        if (c.otherTop != 0.0f) {
            // The other object is given the same tile as the one being placed, and stands under
            // the spot with the top and bottom of the row.
            other = pool->addObject(1, under, 4, c.otherTop, c.otherBottom);
            other->stan = tile;
        }
        ObjectRecord obj = {};
        obj.flags2 = c.flags2;
        // Each row asks for a footprint block, whatever its own flags, since the checks at the end
        // of the loop read it.
        newObject(&obj, c.flags | OBJFLAG_COLLISIONBLOCK);
        Mtxf m;
        matrix_4x4_set_identity(&m);
        const coord3d pos = {{50, 0, 50}}, ref = {{c.refx, 0, 50}};
        objPlaceOnFloor(&obj, &pos, &m, tile, &ref);
        EXPECT_NEAR(obj.prop->pos.x, c.pos.x, 1e-3f);
        EXPECT_NEAR(obj.prop->pos.y, c.pos.y, 1e-3f);
        EXPECT_NEAR(obj.prop->pos.z, c.pos.z, 1e-3f);
        EXPECT_NEAR(obj.runtime_pos.x, c.own.x, 1e-3f);
        EXPECT_NEAR(obj.runtime_pos.y, c.own.y, 1e-3f);
        EXPECT_EQ(obj.prop->stan, tile);
        EXPECT_EQ((obj.runtime_bitflags & RUNTIMEBITFLAG_ONOBJECT) != 0, c.onObject);
        if (c.flags & OBJFLAG_UPSIDEDOWN) {
            // Turning the object over shows in its matrix: the y axis points down.
            EXPECT_NEAR(obj.mtx.m[1][1], -1.0f, 1e-5f);
        }
        // The footprint follows the object's own position.
        const collision_data *cd = obj.ptr_allocated_collisiondata_block;
        ASSERT_NE(cd, nullptr);
        // Turned over, the box's extents swap and change sign: -10 to 20 becomes -20 to 10.
        const f32 lo = c.flags & OBJFLAG_UPSIDEDOWN ? -20.0f : -10.0f, hi = c.flags & OBJFLAG_UPSIDEDOWN ? 10.0f : 20.0f;
        EXPECT_NEAR(cd->bottom, c.own.y + lo, 1e-3f);
        EXPECT_NEAR(cd->top, c.own.y + hi, 1e-3f);
        EXPECT_GE(cd->edges, 4);
        // Taken off the list, so that the next row does not find this object under its spot.
        if (other) chrpropDelist(other);
    }
    // The simple form stands the box's lowest point 4 above the floor; an
    // aircraft's footprint reaches 200 below its model.
    ObjectRecord plane = {};
    newObject(&plane, OBJFLAG_COLLISIONBLOCK, PROPDEF_AIRCRAFT);
    Mtxf m;
    matrix_4x4_set_identity(&m);
    const coord3d pos = {{20, 0, 20}};
    objPlaceOnFloorSimple(&plane, &pos, &m, tile);
    EXPECT_NEAR(plane.runtime_pos.y, 64.0f, 1e-3f);
    // Only the bottom is stretched: 64 - 10 - 200 = -146, while the top stays at the box's own 84.
    EXPECT_NEAR(plane.ptr_allocated_collisiondata_block->bottom, 64.0f - 10.0f - 200.0f, 1e-3f);
    EXPECT_NEAR(plane.ptr_allocated_collisiondata_block->top, 64.0f + 20.0f, 1e-3f);
}

TEST_F(ObjInit, WallPlacementTouchesTheWallWithItsBack) {
    StanFile f;
    StanGrid g = {2, 1, 100, [](int, int) { return 1; }, [](int, int) { return 50; }};
    const int first = stanAddGrid(f, g);
    f.bind();
    ObjectRecord obj = {};
    newObject(&obj);
    Mtxf m;
    matrix_4x4_set_identity(&m);
    const coord3d pos = {{50, 60, 50}}, ref = {{60, 80, 40}};
    objPlaceOnWall(&obj, &pos, &m, f.at(first), &ref);
    // The model's z axis, turned, and its back face (z = -5) at the reference.
    const f32 *z = obj.mtx.m[2];
    EXPECT_NEAR(z[0] * z[0] + z[1] * z[1] + z[2] * z[2], 1.0f, 1e-5f);
    // From the origin, 5 units backwards along the turned z axis must lead to the reference point,
    // on all three axes.
    for (s32 a = 0; a < 3; a++) EXPECT_NEAR(obj.runtime_pos.f[a] + z[a] * -5.0f, ref.f[a], 1e-3f) << a;
    EXPECT_NEAR(obj.prop->pos.x, obj.runtime_pos.x, 1e-3f) << "the walk reached it";
    // Without the walk it stays at the pad, its own position at the wall.
    ObjectRecord pinned = {};
    // Set before newObject, which leaves flags2 as it is. The prop then keeps the pad's height of
    // 60, while the object's own position matches that of the object that did walk.
    pinned.flags2 = OBJFLAG2_NOTILEWALK;
    newObject(&pinned);
    objPlaceOnWall(&pinned, &pos, &m, f.at(first), &ref);
    EXPECT_EQ(pinned.prop->pos.y, 60.0f);
    EXPECT_NEAR(pinned.runtime_pos.y, obj.runtime_pos.y, 1e-3f);
}

TEST_F(ObjInit, MovingTakesTheTileShadeUnlessSelfLit) {
    StandTile red = {};
    // Only red is set, so the target is the one in the pure red row of TileShadesAndTargets: 63,
    // 0, 0, 132.
    red.mid.r = 15;
    Mtxf m;
    matrix_4x4_set_identity(&m);
    const coord3d pos = {{5, 6, 7}};
    for (u32 flags : {0u, (u32)PROPFLAG_ILLUMINATED}) {
        ObjectRecord obj = {};
        newObject(&obj, flags);
        const u8 lit[4] = {10, 20, 30, 40};
        // Written after newObject, because initialisation clears the shades. The self-lit object
        // must still have these bytes after the move.
        memcpy(obj.nextcol, lit, 4);
        obj.shadecol[0] = 99;
        objChangeShading(&obj, &pos, &m, &red);
        EXPECT_EQ(obj.prop->stan, &red);
        EXPECT_EQ(obj.runtime_pos.z, 7.0f);
        const u8 expect[4] = {63, 0, 0, 132};
        EXPECT_EQ(0, memcmp(obj.nextcol, flags ? lit : expect, 4)) << flags;
        // Holds in both rounds. A moved object does not step towards its new shade as
        // update_color_shading would; it takes the target at once.
        EXPECT_EQ(0, memcmp(obj.shadecol, obj.nextcol, 4)) << "the shade jumps to the target";
    }
}

// --- Drawing ------------------------------------------------------------------------------

TEST_F(ObjInit, RenderChoices) {
    // The fade runs from a range of 1000, still solid, to 2000, gone. The record is in force for
    // all rows, so those that should stay solid rely on their depth, their kind or the fading
    // setting.
    NearFogRecord nf = {};
    nf.NearFog = 1000.0f;
    nf.MaxVisRange = 2000.0f;
    nf.MaxObfuscationRange = 500.0f;
    g_CurrentEnvironment.Red = 255;
    g_CurrentEnvironment.Green = 0;
    g_CurrentEnvironment.Blue = 0;
    // Model size: radius 10 x scale 0.1 = 1, so a depth 10 past 500 is a
    // range of 1500, halfway through the fade.
    struct Case {
        const char *what;
        f32 fogAmount; // 0: no fog
        bool fading;
        f32 depth;
        s16 regen;
        // The label of the shots row follows from this: 8 here plus 4 makes 12 shots. A negative
        // value leaves the object undamaged.
        f32 counter; // with the object destroyed (staged): counter + 4 shots
        u8 type;
        u32 flags2;
        bool onScreen;
        // Per pass: drawn, mode, kind, env, colour.
        std::vector<Drawn> expect;
    };
    // Shade 200, 100, 50, 20: even without shots the colour is scaled by
    // 255 / 256.
    const u32 shade = 0xC7633114u;
    // A partly faded object carries its alpha in env, 255 * 30 / 60 = 127 with 30 ticks left, and
    // is left to the second pass. Glass and doors carry their opacity one byte higher, as 100 *
    // 256. In the blended fog row red goes from 200 to 244, well past the 213 that the linear form
    // tested below would give.
    const Case cases[] = {
        {"solid, no fog", 0, true, 100, 0, -1, PROPDEF_PROP, 0, true, {{0, 1, 9, 0, shade}, {1, 2, 9, 0, shade}}},
        {"fog blended by its amount", 0.25f, true, 100, 0, -1, PROPDEF_PROP, 0, true,
         {{0, 1, 9, 0, 0xF412094Fu}, {1, 2, 9, 0, 0xF412094Fu}}},
        {"fog saturated: not drawn", 2.0f, true, 100, 0, -1, PROPDEF_PROP, 0, true, {}},
        {"fading off: full fog colour", 2.0f, false, 100, 0, -1, PROPDEF_PROP, 0, true,
         {{0, 1, 9, 0, 0xFF0000FFu}, {1, 2, 9, 0, 0xFF0000FFu}}},
        {"beyond the visible range: faded", 0, true, 600, 0, -1, PROPDEF_PROP, 0, true, {}},
        {"half faded: translucent pass only", 0, true, 510, 0, -1, PROPDEF_PROP, 0, true, {{1, 3, 5, 127, shade}}},
        {"fading off: never faded", 0, false, 600, 0, -1, PROPDEF_PROP, 0, true,
         {{0, 1, 9, 0, shade}, {1, 2, 9, 0, shade}}},
        {"regenerating, 30 ticks left", 0, true, 100, 30, -1, PROPDEF_PROP, 0, true, {{1, 3, 5, 127, shade}}},
        {"regenerating, 60 ticks left: not yet fading in", 0, true, 100, 60, -1, PROPDEF_PROP, 0, true,
         {{0, 1, 9, 0, shade}, {1, 2, 9, 0, shade}}},
        {"12 shots: 3/256 of the colour, alpha + 180", 0, true, 100, 0, 8, PROPDEF_PROP, 0, true,
         {{0, 1, 9, 0, 0x020100C8u}, {1, 2, 9, 0, 0x020100C8u}}},
        {"translucent only", 0, true, 100, 0, -1, PROPDEF_PROP, OBJFLAG2_TRANSLUCENTONLY, true,
         {{1, 3, 9, 0, shade}}},
        {"tinted glass is never faded", 0, true, 600, 0, -1, PROPDEF_TINTED_GLASS, 0, true,
         {{0, 1, 9, 100 * 256, shade}, {1, 2, 9, 100 * 256, shade}}},
        {"a windowed door's opacity", 0, true, 100, 0, -1, PROPDEF_DOOR, 0, true,
         {{0, 1, 9, 100 * 256, shade}, {1, 2, 9, 100 * 256, shade}}},
        {"off screen: nothing drawn", 0, true, 100, 0, -1, PROPDEF_PROP, 0, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // One zeroed record serves every kind in the table. The opacity is written through both
        // the door and the glass layout, so either kind finds it at its own offset.
        DoorRecord rec = {}; // large enough for glass and doors
        rec.calculatedopacity = 100;
        rec.doorFlags = 2;
        ((TintedGlassRecord *)&rec)->calculatedopacity = 100;
        ObjectRecord *obj = &rec.base;
        obj->flags2 = c.flags2;
        newObject(obj, 0, c.type);
        const u8 col[4] = {200, 100, 50, 20};
        // The shade, and the damage below it, must be written after newObject, which sets them to
        // zero.
        memcpy(obj->shadecol, col, 4);
        if (c.counter >= 0) {
            obj->header.state |= PROPSTATE_DESTROYED;
            obj->maxdamage = c.counter;
        }
        PropRecord *prop = obj->prop;
        prop->zDepth = c.depth;
        prop->timetoregen = c.regen;
        prop->flags = c.onScreen ? PROPFLAG_ONSCREEN : 0;
        prop->rooms[0] = PROP_ROOM_END;
        g_FogSkyIsEnabled = c.fogAmount > 0 ? 1 : 0;
        // The whole fog amount of the row goes into the first register, with the second held at 0.
        g_PropFogRegA = c.fogAmount;
        g_PropFogRegB = 0.0f;
        g_NearFogValuesP = &nf;
        s_CfgDistanceFading = c.fading;
        sDrawn.clear();
        Gfx list[64];
        // Both passes write to the same list from its start. The commands are not looked at here,
        // only what the hook recorded.
        for (s32 pass = 0; pass < 2; pass++) chrobjRenderProp(prop, list, pass);
        // Fatal, because the loop below indexes both lists with the same i.
        ASSERT_EQ(sDrawn.size(), c.expect.size());
        for (size_t i = 0; i < sDrawn.size(); i++) {
            EXPECT_EQ(sDrawn[i].pass, c.expect[i].pass) << i;
            EXPECT_EQ(sDrawn[i].mode, c.expect[i].mode) << i;
            EXPECT_EQ(sDrawn[i].kind, c.expect[i].kind) << i;
            EXPECT_EQ(sDrawn[i].env, c.expect[i].env) << i;
            EXPECT_EQ(sDrawn[i].colour, c.expect[i].colour) << std::hex << sDrawn[i].colour;
        }
    }
}

TEST_F(ObjInit, FogBlendSwitchesToTheLinearFormUnderTheSwitch) {
    const rgba_f32 fog = {1.0f, 0.0f, 0.0f, 0.25f};
    s32 col[4] = {200, 100, 50, 20};
    lerp_rgba_s32_with_rgba_f32(col, 0, &fog);
    EXPECT_EQ(col[0], 200) << "enable 0 leaves it";
    {
        // The variable lives only in this block. The reset after it drops the kept value, so the
        // last call of the test uses the default form again.
        ScopedEnv lerp("QV_PROPFOG_LERP", "1");
        objInitResetSwitchesForTest();
        lerp_rgba_s32_with_rgba_f32(col, 1, &fog);
    }
    objInitResetSwitchesForTest();
    EXPECT_EQ(col[0], 200 + 13); // (255 - 200) x 0.25
    EXPECT_EQ(col[1], 75);
    // The change is cut, not the result: -12.5 becomes -12, so 50 ends at 38 and not at 37. The
    // alpha works alike: (255 - 20) x 0.25 is 58.75, which adds 58.
    EXPECT_EQ(col[2], 38); // 50 - 12.5, the change truncated toward zero
    EXPECT_EQ(col[3], 20 + 58);
    // A transparent colour under no fog: the fog colour.
    s32 clear[4] = {10, 10, 10, 0};
    const rgba_f32 none = {0.0f, 1.0f, 0.0f, 0.0f};
    lerp_rgba_s32_with_rgba_f32(clear, 1, &none);
    EXPECT_EQ(clear[1], 255);
    EXPECT_EQ(clear[3], 0);
}

TEST_F(ObjInit, ScissorToTheDrawnRoomsBox) {
    ObjectRecord obj = {};
    newObject(&obj);
    PropRecord *prop = obj.prop;
    prop->flags = PROPFLAG_ONSCREEN;
    prop->rooms[0] = 1;
    prop->rooms[1] = 2;
    prop->rooms[2] = PROP_ROOM_END;
    const s_bound_info saved[2] = {g_BgDrawnRooms[0], g_BgDrawnRooms[1]};
    // The rooms are entered in the opposite order to the prop's list, so each has to be found by
    // its roomid. Together the boxes span 40 to 180 across and 20 to 200 down.
    g_BgDrawnRooms[0].roomid = 2;
    g_BgDrawnRooms[0].bbox = {100.0f, 20.0f, 180.0f, 90.0f};
    g_BgDrawnRooms[1].roomid = 1;
    g_BgDrawnRooms[1].bbox = {40.0f, 60.0f, 120.0f, 200.0f};
    g_BgNumberOfRoomsDrawn = 2;
    Gfx got[16] = {}, want[16] = {};
    const struct {
        u32 flags2;
        s32 rooms;
    } cases[] = {{0, 2}, {OBJFLAG2_NOROOMSCISSOR, 2}, {0, 0}};
    for (const auto &c : cases) {
        obj.flags2 = c.flags2;
        g_BgNumberOfRoomsDrawn = c.rooms;
        Gfx *end = chrobjRenderProp(prop, got, 0);
        // Without a room box, or with the flag that declines it, the whole view is the expected
        // scissor. The wanted commands come from the same background functions, so the test does
        // not depend on how a scissor is encoded.
        Gfx *wantEnd = c.flags2 || !c.rooms ? bgScissorCurrentPlayerViewDefault(want)
                                            : bgScissorCurrentPlayerViewF(want, 40.0f, 20.0f, 180.0f, 200.0f);
        // There must be some output, or comparing two empty lists would pass.
        ASSERT_GT(end - got, 0);
        ASSERT_EQ(end - got, wantEnd - want) << c.flags2 << " " << c.rooms;
        EXPECT_EQ(0, memcmp(got, want, (size_t)(end - got) * sizeof(Gfx))) << c.flags2 << " " << c.rooms;
    }
    // TearDown restores the count of drawn rooms but not their entries, so they are put back here.
    g_BgDrawnRooms[0] = saved[0];
    g_BgDrawnRooms[1] = saved[1];
}

TEST_F(ObjInit, GlassLineEverySixtyFrames) {
    TintedGlassRecord glass = {};
    glass.calculatedopacity = 200;
    glass.TintDist = 300;
    glass.base.pad = 7;
    newObject(&glass.base, 0, PROPDEF_TINTED_GLASS);
    PropRecord *prop = glass.base.prop;
    prop->flags = PROPFLAG_ONSCREEN;
    prop->rooms[0] = PROP_ROOM_END;
    prop->pos = {{0, 0, -50}};
    const s32 savedFrame = currentFrameCounter;
    ScopedEnv dbg("QV_GLASSDBG", "1");
    objInitResetSwitchesForTest();
    Gfx list[64];
    // Draws the prop once at the given frame number and returns what was written to stderr
    // (descriptor 2) meanwhile.
    auto drawAt = [&](s32 frame) {
        currentFrameCounter = frame;
        return captured(2, [&] { chrobjRenderProp(prop, list, 0); });
    };
    const std::string first = drawAt(1000);
    // The distance is 50 because the prop lies at z = -50 and the player at the origin. The env
    // value is the opacity in the second byte: 200 * 256 is c800 in hex.
    EXPECT_NE(first.find("glassdbg: type=47 pad=7 opac=200 tint=300 opa=255 dist=50 pos=(0 0 -50) env=0000c800\n"),
              std::string::npos)
        << first;
    EXPECT_NE(drawAt(1000).find("glassdbg:"), std::string::npos) << "every object of the printing frame";
    // 59 frames after the last line is still too soon; 60 is enough.
    EXPECT_EQ(drawAt(1059).find("glassdbg:"), std::string::npos);
    EXPECT_NE(drawAt(1060).find("glassdbg:"), std::string::npos);
    currentFrameCounter = savedFrame;
}

// --- On screen ---------------------------------------------------------------------------

TEST_F(ObjInit, OnScreenWithinRoomsFogCullAndDistance) {
    PropRecord prop = {};
    prop.type = PROP_TYPE_OBJ;
    prop.rooms[0] = 1;
    prop.rooms[1] = PROP_ROOM_END;
    g_BgRoomInfo[1].room_rendered = 1;
    // The distance limit is inclusive: 32000 passes and one unit more does not. Those calls pass 0
    // as the last argument, so the fog cull cannot be what decides.
    const coord3d ahead = {{0, 0, -100}}, at32000 = {{0, 0, -32000}}, at32001 = {{0, 0, -32001}};
    EXPECT_EQ(posIsOnScreen(&prop, &ahead, 10, 1), 1);
    EXPECT_EQ(posIsOnScreen(&prop, &at32000, 0, 0), 1);
    EXPECT_EQ(posIsOnScreen(&prop, &at32001, 0, 0), 0) << "32001 units from the eye";
    g_BgRoomInfo[1].room_rendered = 0;
    EXPECT_EQ(posIsOnScreen(&prop, &ahead, 10, 1), 0) << "no room of the prop drawn";
    g_BgRoomInfo[1].room_rendered = 1;

    // The fog cull: at depth 3000 with radius 100 the range is 3000.
    NearFogRecord nf = {};
    nf.NearFog = 1000.0f;
    nf.MaxVisRange = 2000.0f;
    nf.MaxObfuscationRange = 500.0f;
    g_NearFogValuesP = &nf;
    const coord3d far = {{0, 0, -3000}};
    // The range of 3000 is past MaxVisRange, so the point counts as fully hidden.
    EXPECT_EQ(posIsWithinFogCullRange(&far, 100), 0);
    EXPECT_EQ(posIsOnScreen(&prop, &far, 100, 1), 0);
    EXPECT_EQ(posIsOnScreen(&prop, &far, 100, 0), 1) << "without the cull";
    // The radius divides the part beyond 500. Ten times the radius turns those 2500 units into
    // 250, a range of 750, which is still in front of NearFog.
    EXPECT_EQ(posIsWithinFogCullRange(&far, 1000), 1) << "a big object stays";
    s_CfgDistanceFading = 0;
    EXPECT_EQ(posIsWithinFogCullRange(&far, 100), 1) << "distance fading off";
    s_CfgDistanceFading = 1;
    {
        // Measured along the view's first row the point lies at depth 0.
        ScopedEnv vorl("QV_VORLCULL", "1");
        objInitResetSwitchesForTest();
        EXPECT_EQ(posIsWithinFogCullRange(&far, 100), 1);
    }
    objInitResetSwitchesForTest();
    {
        ScopedEnv vorl("QV_VORLCULL", "0");
        EXPECT_EQ(posIsWithinFogCullRange(&far, 100), 0);
    }
    objInitResetSwitchesForTest();

    // The screen box of the drawn rooms, when they have one, bounds the test.
    ASSERT_GE(BG_DRAWN_MAX, 1);
    const s_bound_info savedEntry = g_BgDrawnRooms[0];
    g_BgDrawnRooms[0].roomid = 1;
    // The view is 320 by 240 and the point straight ahead falls on its centre, at 160, 120. With a
    // radius of 0 nothing reaches into the 20 by 20 corner.
    g_BgDrawnRooms[0].bbox = {0.0f, 0.0f, 20.0f, 20.0f}; // the view's top-left corner only
    g_BgNumberOfRoomsDrawn = 1;
    bbox2d box;
    EXPECT_EQ(getPropCombinedRoomsBBox2D(&prop, &box), 1);
    // x1 is the right edge, the third number of the box above.
    EXPECT_EQ(box.x1, 20.0f);
    EXPECT_EQ(posIsOnScreen(&prop, &ahead, 0, 0), 0) << "the centre lies outside the rooms' box";
    g_BgDrawnRooms[0] = savedEntry;
}

// --- Fade notes --------------------------------------------------------------------------

std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        // Keeps only lines that begin with the fade prefix, so other output on stderr does not
        // upset the counts. rfind with position 0 can match only at the start.
        if (l.rfind("qv: fade:", 0) == 0) out.push_back(l);
    }
    return out;
}

TEST_F(ObjInit, FadeNotesOnChangeOnly) {
    ObjectRecord obj = {};
    newObject(&obj);
    PropRecord *prop = obj.prop;
    prop->flags = PROPFLAG_ONSCREEN;
    prop->rooms[0] = PROP_ROOM_END;
    prop->zDepth = 100;
    Gfx list[64];
    std::string err = captured(2, [&] {
        chrobjRenderProp(prop, list, 0); // notes off: nothing
    });
    EXPECT_TRUE(lines(err).empty());
    portFadeDbgSet(1);
    err = captured(2, [&] {
        // The first draw after the notes are turned on is the "new" one, since the draw made while
        // they were off left no state behind.
        chrobjRenderProp(prop, list, 0);
        chrobjRenderProp(prop, list, 1); // solid again: no line
        prop->timetoregen = 30;
        chrobjRenderProp(prop, list, 1);
        // Called directly, with the prop's last state being fading, so the note records a change.
        portFadeNote(prop, FADE_STATE_CULL, 0, 0.0f);
    });
    const std::vector<std::string> got = lines(err);
    ASSERT_EQ(got.size(), 3u) << err;
    char head[64];
    // The prefix ends at the depth: its value is left out of the comparison, and the rest of the
    // line is looked for separately.
    snprintf(head, sizeof head, "qv: fade: prop %p type %d model %d depth ", (void *)prop, PROPDEF_PROP, kModel);
    EXPECT_EQ(got[0].rfind(head, 0), 0u) << got[0];
    EXPECT_NE(got[0].find(": new -> solid (alpha 255, fog 0.00, fading on)"), std::string::npos) << got[0];
    EXPECT_NE(got[1].find(": solid -> fading (alpha 127, fog 0.00, fading on)"), std::string::npos) << got[1];
    EXPECT_NE(got[2].find(": fading -> cull (alpha 0"), std::string::npos) << got[2];

    // A prop without an object; and with all 512 entries taken by others
    // nothing more is noted.
    PropRecord bare[FADE_TABLE_SIZE + 1] = {};
    err = captured(2, [&] {
        // One prop more than the table has entries, each at its own address. With one entry
        // already taken, the last two find no room and give no line, though their state is new.
        for (PropRecord &b : bare) {
            b.type = PROP_TYPE_CHR;
            portFadeNote(&b, FADE_STATE_FARFOG, 0, 0.5f);
        }
    });
    const std::vector<std::string> more = lines(err);
    // The table held the object's prop already: 511 others fit.
    ASSERT_EQ(more.size(), (size_t)FADE_TABLE_SIZE - 1);
    // Without an object there is no type or model number to print, and both read -1.
    EXPECT_NE(more[0].find("type -1 model -1"), std::string::npos) << more[0];
    EXPECT_NE(more[0].find(": new -> farfog (alpha 0, fog 0.50"), std::string::npos) << more[0];
    s_CfgDistanceFading = 0;
    // A full table turns away only new props. This one has its entry from before, with cull as its
    // last state, so its change is still noted.
    err = captured(2, [&] { portFadeNote(prop, FADE_STATE_FADED, 0, 0.0f); });
    EXPECT_NE(err.find("cull -> faded (alpha 0, fog 0.00, fading off)"), std::string::npos) << err;
}

} // namespace

} // namespace objinit_test
