// The object tick: which player pass owns an object's logic (one and four
// players, a thrown object's owner), removal before anything else, the shade
// step, matrices and depth of an object in view, and the glass portal that
// only a one-player stage moves.
#include <gtest/gtest.h>

#include "game/level/bg.h"
#include "game/level/lvl.h"
#include "game/model/modelinst.h"
#include "game/player/player.h"
#include "game/prop/objinit.h"
#include "game/prop/objmove.h"
#include "game/prop/objtick.h"
#include "game/prop/projectile.h"
#include "game/prop/proptick.h"
#include "game/prop/setup.h"
#include "game/prop/setupfile.h"
#include "snd.h"
#include "level/level_fixture.h"
#include "prop/box_model.h"
#include "prop/prop_fixture.h"

#include "deb.h"
#include "game/level/lvl.h"
#include "game/prop/door.h"
#include "snd.h"

#include "../../tools/testcart_envrooms.h"
#include "../../tools/testcart_levels.h"

#include <string.h>

#include <deque>
#include <memory>

namespace {

// A model number whose table row the tests borrow.
const s32 kTickModel = 6;

class ObjTick : public LevelTest {
  protected:
    void SetUp() override {
        LevelTest::SetUp();
        savedRow = PitemZ_entries[kTickModel];
        PitemZ_entries[kTickModel] = {&model.header, "PtestoneZ", 1.0f};
        savedPortals = g_BgPortals;
    }
    void TearDown() override {
        PitemZ_entries[kTickModel] = savedRow;
        g_BgPortals = savedPortals;
        modelmgrResetSlotCounts();
        pool.reset();
        projectilesReset();
        LevelTest::TearDown();
    }
    // The players (each prop at the origin) and, for an object in view, a
    // camera at the origin looking down -z.
    void stage(int players) {
        prepareStage(players);
        pool = std::make_unique<ScopedPropPool>(4);
        ASSERT_TRUE(pool->ok());
        modelmgrResetSlotCounts();
        modelmgrAllocateModelSlots(8);
        for (int i = 0; i < players; i++) {
            set_cur_player(i);
            PropRecord *p = chrpropAllocate();
            p->type = PROP_TYPE_VIEWER;
            p->pos = {{0.0f, 0.0f, 0.0f}};
            g_CurrentPlayer->prop = p;
            coord3d eye = {{0.0f, 0.0f, 0.0f}}, look = {{0.0f, 0.0f, -1.0f}}, up = {{0.0f, 1.0f, 0.0f}};
            jarnviewUpdateCameraMatrices(&eye, &look, &up);
        }
        set_cur_player(0);
    }
    // An object of a kind in the active list; with a model it is always on
    // screen (no view test).
    ObjectRecord *object(u8 kind, bool withModel, const coord3d &pos = {{0.0f, 0.0f, -100.0f}}) {
        objs.emplace_back();
        ObjectRecord *obj = &objs.back().base;
        obj->header.type = kind;
        obj->obj = (s16)kTickModel;
        PropRecord *prop;
        if (withModel) {
            prop = objInitWithAutoModel(obj);
            EXPECT_NE(prop, nullptr);
            obj->flags2 |= OBJFLAG2_ALWAYSONSCREEN;
        } else {
            prop = chrpropAllocate();
            prop->type = PROP_TYPE_OBJ;
            prop->obj = obj;
            obj->prop = prop;
        }
        matrix_4x4_set_identity(&obj->mtx);
        obj->runtime_pos = prop->pos = pos;
        chrpropActivate(prop);
        chrpropEnable(prop);
        return obj;
    }
    // Each player's pass in turn: how often a call was noted in it.
    std::vector<int> perPass(int players, const char *name, const std::function<void()> &pass) {
        std::vector<int> out;
        for (int n = 0; n < players; n++) {
            set_cur_player(n);
            debCallTraceBegin();
            pass();
            out.push_back(debCallCount(name));
        }
        set_cur_player(0);
        return out;
    }
    // The pass that is first in the tick order.
    static int firstInOrder(int players) {
        for (int n = 0; n < players; n++)
            if (get_player_position_in_shuffled(n) == 0) return n;
        return -1;
    }

    BoxModel model{-5.0f, 5.0f, -5.0f, 5.0f, -5.0f, 5.0f, 5.0f, 1};
    ItemModelFileRecord savedRow = {};
    bg_portal_data_entry *savedPortals = nullptr;
    std::unique_ptr<ScopedPropPool> pool;
    // Big enough for any kind the tests make.
    struct AnyObject {
        ObjectRecord base;
        u8 rest[512];
    };
    std::deque<AnyObject> objs;
};

TEST_F(ObjTick, TheKindLogicRunsInOnePassAFrame) {
    for (int players : {1, 4}) {
        SCOPED_TRACE(testing::Message() << players << " players");
        stage(players);
        ObjectRecord *door = object(PROPDEF_DOOR, false);
        std::vector<int> want(players, 0);
        want[firstInOrder(players)] = 1;
        // The door's frame step stamps its motion with the tick; its sound
        // update posts its loop's volume.
        DoorRecord *d = (DoorRecord *)door;
        std::vector<int> steps, sounds;
        for (int n = 0; n < players; n++) {
            set_cur_player(n);
            d->lastcalc60 = -1;
            portSndKillAllSfx(nullptr);
            d->openSoundState = sndPlaySfx(nullptr, 1, nullptr);
            sndTestResetEvents();
            objTick(door->prop);
            steps.push_back(d->lastcalc60 == g_PortTickSerial);
            sounds.push_back(g_sndTestLog.eventCount > 0);
        }
        set_cur_player(0);
        d->openSoundState = nullptr;
        EXPECT_EQ(steps, want);
        EXPECT_EQ(sounds, want);
        pool.reset();
    }
}

TEST_F(ObjTick, AThrownObjectMovesInItsThrowersPass) {
    stage(4);
    ObjectRecord *knife = object(PROPDEF_COLLECTABLE, false);
    Projectile *proj = projectileAllocate();
    ASSERT_NE(proj, nullptr);
    knife->projectile = proj;
    knife->runtime_bitflags |= RUNTIMEBITFLAG_HASPROJECTILE;
    // Hanging in the air without gravity: it stays in flight.
    proj->flags |= PROJECTILEFLAG_AIRBORNE | PROJECTILEFLAG_POWERED;
    matrix_4x4_set_identity(&proj->mtx);
    struct Case {
        int owner; // -1: no owner
    };
    for (Case c : {Case{2}, Case{-1}}) {
        SCOPED_TRACE(c.owner);
        proj->ownerprop = c.owner >= 0 ? playerGetRecord(c.owner)->prop : nullptr;
        std::vector<int> want(4, 0);
        want[c.owner >= 0 ? c.owner : firstInOrder(4)] = 1;
        std::vector<s32> firstVisit;
        // The flight step ages the projectile by the frame's ticks: only the
        // owning pass runs it.
        std::vector<int> flown;
        g_ClockTimer = 1;
        for (int n = 0; n < 4; n++) {
            set_cur_player(n);
            const u32 age = proj->age;
            knife->prop->flags |= PROPFLAG_ONSCREEN;
            firstVisit.push_back(objTick(knife->prop));
            EXPECT_FALSE(knife->prop->flags & PROPFLAG_ONSCREEN);
            EXPECT_TRUE(knife->runtime_bitflags & RUNTIMEBITFLAG_ISRETICK);
            EXPECT_EQ(objTick(knife->prop), TICKOP_NONE);
            EXPECT_FALSE(knife->runtime_bitflags & RUNTIMEBITFLAG_ISRETICK);
            flown.push_back((int)(proj->age - age));
        }
        g_ClockTimer = 0;
        set_cur_player(0);
        EXPECT_EQ(flown, want);
        EXPECT_EQ(firstVisit, std::vector<s32>(4, TICKOP_RETICK));
    }
}

TEST_F(ObjTick, AnObjectMarkedForRemovalIsFreedBeforeAnythingElse) {
    stage(1);
    ObjectRecord *door = object(PROPDEF_DOOR, true);
    door->runtime_bitflags |= RUNTIMEBITFLAG_REMOVE | RUNTIMEBITFLAG_LANDINGKNOCK;
    door->shadecol[0] = 0;
    door->nextcol[0] = 255;
    PropRecord *prop = door->prop;
    debCallTraceBegin();
    EXPECT_EQ(objTick(prop), TICKOP_FREE);
    // Freed (its prop let go); no damage, shade or kind step followed.
    EXPECT_EQ(door->prop, nullptr);
    EXPECT_EQ(debCallCount("objApplyDamage"), 0);
    EXPECT_EQ(door->shadecol[0], 0);
}

TEST_F(ObjTick, TheShadeClosesAnEighthOfTheGapInTheOwningPass) {
    struct Case {
        u8 cur, target, next;
    };
    const Case cases[] = {{100, 92, 99}, {100, 99, 100}, {0, 255, 32}, {255, 0, 224}};
    stage(1);
    for (const Case &c : cases) {
        ObjectRecord *obj = object(PROPDEF_PROP, true);
        for (int i = 0; i < 4; i++) {
            obj->shadecol[i] = c.cur;
            obj->nextcol[i] = c.target;
        }
        objTick(obj->prop);
        for (int i = 0; i < 4; i++) EXPECT_EQ(obj->shadecol[i], c.next) << (int)c.cur << " to " << (int)c.target;
    }
    pool.reset();
    // In four players only the first pass moves it.
    stage(4);
    ObjectRecord *obj = object(PROPDEF_PROP, true);
    obj->shadecol[0] = 0;
    obj->nextcol[0] = 255;
    for (int n = 0; n < 4; n++) {
        set_cur_player(n);
        objTick(obj->prop);
    }
    EXPECT_EQ(obj->shadecol[0], 32);
}

TEST_F(ObjTick, AnObjectInViewGetsItsMatricesAndDepth) {
    stage(1);
    ObjectRecord *obj = object(PROPDEF_PROP, true, {{0.0f, 0.0f, -250.0f}});
    obj->model->render_pos = nullptr;
    EXPECT_EQ(objTick(obj->prop), TICKOP_NONE);
    EXPECT_TRUE(obj->prop->flags & PROPFLAG_ONSCREEN);
    ASSERT_NE(obj->model->render_pos, nullptr);
    EXPECT_NEAR(obj->prop->zDepth, 250.0f, 0.01f);
    // Hidden is off screen, unless the always-on-screen flag is set too.
    obj->flags2 = OBJFLAG2_HIDDEN;
    obj->prop->flags |= PROPFLAG_ONSCREEN;
    objTick(obj->prop);
    EXPECT_FALSE(obj->prop->flags & PROPFLAG_ONSCREEN);
    obj->flags2 = OBJFLAG2_HIDDEN | OBJFLAG2_ALWAYSONSCREEN;
    objTick(obj->prop);
    EXPECT_TRUE(obj->prop->flags & PROPFLAG_ONSCREEN);
}

// A rack's matrices 1 to 4 sit at its switch nodes' rest positions; a
// weapon object's further matrices are the identity.
TEST_F(ObjTick, RackAndWeaponMatricesByKind) {
    stage(1);
    ModelNode switches[4] = {};
    ModelRoData groups[4] = {};
    ModelNode *table[4];
    for (int i = 0; i < 4; i++) {
        groups[i].Group.Origin = {{(f32)(10 * (i + 1)), (f32)i, 0.0f}};
        switches[i].Opcode = MODELNODE_OPCODE_GROUP;
        switches[i].Data = &groups[i];
        table[i] = &switches[i];
    }
    model.header.numMatrices = 5;
    model.header.numSwitches = 4;
    model.header.Switches = table;
    ObjectRecord *rack = object(PROPDEF_RACK, true);
    ObjectRecord *gun = object(PROPDEF_COLLECTABLE, true);
    objTick(rack->prop);
    objTick(gun->prop);
    const Mtxf *m = rack->model->render_pos;
    ASSERT_NE(m, nullptr);
    // The view looks down -z from the origin: matrix 0 only moves.
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(m[i + 1].m[3][0], m[0].m[3][0] + 10.0f * (i + 1), 1e-3f);
        EXPECT_NEAR(m[i + 1].m[3][1], m[0].m[3][1] + (f32)i, 1e-3f);
        EXPECT_NEAR(m[i + 1].m[3][2], m[0].m[3][2], 1e-3f);
    }
    Mtxf identity;
    matrix_4x4_set_identity(&identity);
    for (int i = 1; i < 5; i++) EXPECT_EQ(0, memcmp(&gun->model->render_pos[i], &identity, sizeof identity)) << i;
}

TEST_F(ObjTick, ALandingKnockDealsTwoToSixOnce) {
    stage(1);
    ObjectRecord *obj = object(PROPDEF_PROP, false);
    obj->runtime_bitflags |= RUNTIMEBITFLAG_LANDINGKNOCK;
    obj->damage = 1e6f; // far from destruction: the counter shows the knock
    objTick(obj->prop);
    const f32 taken = obj->maxdamage;
    objTick(obj->prop);
    // Two to six points, each worth 250 on an intact object's counter.
    EXPECT_GE(taken, 2.0f * 250.0f);
    EXPECT_LE(taken, 6.0f * 250.0f);
    EXPECT_EQ(obj->maxdamage, taken);
    EXPECT_FALSE(obj->runtime_bitflags & RUNTIMEBITFLAG_LANDINGKNOCK);
}

// The pane's portal opens while the pane is not fully opaque, and only a
// one-player stage moves it; every pass gets its own opacity.
TEST_F(ObjTick, TheGlassPortalFollowsOnlyWithOnePlayer) {
    bg_portal_data_entry portals[2] = {};
    u8 poly[16] = {};
    portals[0].offset_portal = (bg_portal_entry *)poly;
    for (int players : {1, 4}) {
        SCOPED_TRACE(testing::Message() << players << " players");
        stage(players);
        g_BgPortals = portals;
        portals[0].controlbytes1 = PORTALFLAG_DISABLED;
        ObjectRecord *pane = object(PROPDEF_TINTED_GLASS, false, {{0.0f, 0.0f, -100.0f}});
        TintedGlassRecord *glass = (TintedGlassRecord *)pane;
        glass->TintDist = 200;
        glass->CullDist = 400;
        glass->opacity.f = 0.5f;
        glass->portalnum = 0;
        for (int n = 0; n < players; n++) {
            set_cur_player(n);
            objTick(pane->prop);
            EXPECT_EQ(glass->calculatedopacity, 127);
        }
        EXPECT_EQ((portals[0].controlbytes1 & PORTALFLAG_DISABLED) == 0, players == 1);
        // Out of range: fully opaque, the portal closes again (one player).
        set_cur_player(0);
        getCurrentPlayerProp()->pos.z = 1000.0f;
        objTick(pane->prop);
        EXPECT_EQ(glass->calculatedopacity, 255);
        EXPECT_NE(portals[0].controlbytes1 & PORTALFLAG_DISABLED, 0);
        g_BgPortals = savedPortals;
        pool.reset();
    }
}

// An object taken from inside another comes back into its container's child
// list, silently; with the container gone it stays out and only sounds.
class PropRegenContainer : public LevelTest {};

TEST_F(PropRegenContainer, AnObjectInsideAnotherGoesBackIntoIt) {
#ifdef QV_TESTCART_PATH
    ScopedTestCartridge cart;
    if (cart.image.empty()) GTEST_SKIP() << "no test cartridge";
    ASSERT_TRUE(cart.loaded()) << cart.log;
#else
    GTEST_SKIP() << "no test cartridge in this build";
#endif
    captured(1, [&] { captured(2, [&] { load(TC_ENV_FOG_STAGE, 1); }); });
    ObjectRecord *crate = setupCommandGetObject(TC_ENV_FOG_STAGE, TC_DAM_CRATE_A);
    ObjectRecord *inside = setupCommandGetObject(TC_ENV_FOG_STAGE, TC_DAM_CRATE_INSIDE);
    ASSERT_NE(crate, nullptr);
    ASSERT_NE(inside, nullptr);
    for (bool containerThere : {true, false}) {
        SCOPED_TRACE(containerThere ? "container there" : "container gone");
        PropRecord *host = chrpropAllocate();
        crate->prop = containerThere ? host : nullptr;
        PropRecord *prop = chrpropAllocate();
        ASSERT_NE(prop, nullptr);
        prop->type = PROP_TYPE_OBJ;
        prop->obj = inside;
        inside->prop = prop;
        inside->model = nullptr;
        inside->flags |= PROPFLAG_INSIDEANOTHEROBJ;
        inside->header.state |= PROPSTATE_RESPAWN;
        // Far from the player.
        prop->pos = getCurrentPlayerProp()->pos;
        prop->pos.x += 5000.0f;
        chrpropActivate(prop);
        propExecuteTickOperation(prop, TICKOP_FREE);
        prop->timetoregen = 61;
        g_ClockTimer = 2;
        const s32 started = g_sndTestLog.started;
        chrpropTick();
        g_ClockTimer = 0;
        EXPECT_EQ(prop->timetoregen, 59);
        EXPECT_EQ(prop->parent == host && host->child == prop, containerThere);
        EXPECT_FALSE(prop->flags & PROPFLAG_ENABLED);
        EXPECT_FALSE(inside->runtime_bitflags & RUNTIMEBITFLAG_REGENWAIT);
        EXPECT_EQ(g_sndTestLog.started, started + (containerThere ? 0 : 1));
        bool active = false;
        for (PropRecord *p = g_ActivePropsHead; p; p = p->next) active |= p == prop;
        EXPECT_FALSE(active);
        if (containerThere) chrpropDetach(prop);
        crate->prop = nullptr;
        inside->prop = nullptr;
    }
}

} // namespace
