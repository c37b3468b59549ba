// Object damage: the intake rules by kind and item, the counter of intact
// and staged objects, first destruction and its explosion, each kind's
// level-one result, the one-in-three fall of an object standing on another,
// charring and crushing the model's vertices with the squash fallback, the
// trace line, and the ray against a model's display lists.
#include <gtest/gtest.h>

#include "prop/effects_probe.h"
#include "level/stan_fixture.h"
#include "model/node_fixture.h"
#include "prop/prop_fixture.h"

#include "boss.h"
#include "game/chr/chr.h"
#include "game/player/player.h"
#include "core/memp_fixture.h"
#include "game/level/lvl.h"
#include "game/model/vtxstore.h"
#include "game/prop/alarm.h"
#include "game/prop/monitor.h"
#include "game/prop/objdamage.h"
#include "game/chr/chrshothit.h"
#include "game/prop/objinit.h"
#include "game/prop/objmove.h"
#include "game/prop/projectile.h"
#include "game/prop/setupfile.h"
#include "game/prop/weaponobj.h"
#include "random.h"
#include "snd.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <deque>
#include <string>
#include <vector>

namespace {

// Builds objects by hand, hits, drops or deforms them, and checks the fields they are left with.
// The fixture supplies a floor tile, a prop pool and a fixed random seed, and its object() helper
// yields an active object with a chosen kind, threshold and flags. Most tests then send damage
// through objApplyDamage and read back the counter, state bits, runtime flags, explosions and
// projectile. Where chance decides, a test draws from the generator first, restores the seed and
// expects the outcome those draws foretell. TearDown clears the global state that a test may have
// touched.
class ObjDamage : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pool.ok());
        objEffectsReset();
        stanBindOneRoom(stan);
        // A fixed seed makes each run draw the same numbers, which the fall test relies on when it
        // demands both outcomes within twelve tries.
        randomSetSeed(7);
    }
    void TearDown() override {
        objEffectsReset();
        unsetenv("QV_DMGDBG");
        objDamageResetForTest();
        // Only a test that placed a player sets playerMade, so the player data is reset for those
        // tests alone.
        if (playerMade) reset_play_data_ptrs();
        // The sounds the objects started stop with the test.
        portSndKillAllSfx(nullptr);
    }
    // An object of a kind standing on the tile at (500, 0, 500).
    ObjectRecord *object(u8 kind, f32 threshold = 1.0f, u32 flags = 0) {
        objs.emplace_back();
        AnyObject &a = objs.back();
        // Zeroing the whole record leaves the counter at 0 and all state and runtime bits clear,
        // so a test sets only what it is about.
        memset(&a, 0, sizeof a);
        ObjectRecord *obj = &a.base;
        obj->header.type = kind;
        // The names mislead here: damage holds the threshold the object can take, while maxdamage
        // is the running counter that hits add to.
        obj->damage = threshold;
        obj->flags = flags;
        obj->obj = 2; // a model row without an explosion
        matrix_4x4_set_identity(&obj->mtx);
        PropRecord *prop = chrpropAllocate();
        prop->type = kind == PROPDEF_COLLECTABLE ? PROP_TYPE_WEAPON : PROP_TYPE_OBJ;
        prop->obj = obj;
        // The object and its prop point at each other, and both carry the position, so a test that
        // moves one by hand has to keep the other in step.
        obj->prop = prop;
        prop->pos = obj->runtime_pos = {{500.0f, 0.0f, 500.0f}};
        prop->stan = stan.at(0);
        // The end mark in the first slot makes the room list empty.
        prop->rooms[0] = PROP_ROOM_END;
        chrpropActivate(prop);
        return obj;
    }
    ScopedPropPool pool{4};
    StanFile stan;
    // A deque keeps its elements in place when more are added at the end. A vector could move them
    // and leave the props and the tests with dangling object pointers.
    std::deque<AnyObject> objs;
    bool playerMade = false;
};

// One hit and its expected result. The fields down to weaponOrAmmo describe the object before the
// hit and the hit itself; the want fields describe the object afterwards.
struct IntakeCase {
    const char *what;
    u8 kind;
    u32 flags, flags2;
    bool staged;
    f32 counter, threshold;
    s32 item;
    f32 damage;
    s32 weaponOrAmmo; // the weapon record's item or the magazine's ammunition type
    // Results.
    f32 wantCounter;
    bool wantDestroyed;
    u32 wantFlagsSet;
    s16 wantTimer; // for collectables; -2 not checked
    bool wantRemove;
};

TEST_F(ObjDamage, IntakeAndCounterTable) {
    // An intact object's counter grows by 250 times the damage: 0.1 gives 25, and 0.005 gives
    // 1.25, which passes a threshold of 1, destroys the object and leaves the counter at 0. 0.004
    // gives exactly 1 and the object survives, since the threshold must be passed. A destroyed
    // object's counter instead takes the damage unscaled, by at least 1 and no further than the
    // next multiple of 4: from 1, a hit of 0.2 leads to 2 and a hit of 100 to 4.
    const IntakeCase cases[] = {
        {"staged at 1 hit by 100 reaches 4 exactly", PROPDEF_PROP, 0, 0, true, 1, 1, 2, 100, 0, 4, true, 0, -2,
         false},
        {"staged at 1 hit by 0.2 advances by 1", PROPDEF_PROP, 0, 0, true, 1, 1, 2, 0.2f, 0, 2, true, 0, -2, false},
        {"staged at 2 hit by 1.5 advances by 1.5", PROPDEF_PROP, 0, 0, true, 2, 1, 2, 1.5f, 0, 3.5f, true, 0, -2,
         false},
        {"threshold 1 destroyed by 0.005", PROPDEF_PROP, 0, 0, false, 0, 1, 2, 0.005f, 0, 0, true, 0, -2, false},
        {"threshold 1 survives 0.004", PROPDEF_PROP, 0, 0, false, 0, 1, 2, 0.004f, 0, 1.0f, false, 0, -2, false},
        {"invincible ignores a weapon", PROPDEF_PROP, PROPFLAG_INVINCIBLE, 0, false, 0, 1, 2, 5, 0, 0, false, 0, -2,
         false},
        {"a key is immortal", PROPDEF_KEY, 0, 0, false, 0, 1, 2, 5, 0, 0, false, 0, -2, false},
        {"a forced-mortal key takes it", PROPDEF_KEY, PROPFLAG_FORCEMORTAL, 0, false, 0, 100, 2, 0.1f, 0, 25, false,
         0, -2, false},
        {"explosion damage on a live grenade sets its fuse", PROPDEF_COLLECTABLE, 0, 0, false, 0, 1, ITEM_REMOTEMINE,
         5, ITEM_GRENADE, 0, false, 0, 0, false},
        {"a pistol lying about ignores the hit", PROPDEF_COLLECTABLE, 0, 0, false, 0, 1, ITEM_REMOTEMINE, 5, 4, 0,
         false, 0, 60, false},
        {"an explosive magazine is marked to go off", PROPDEF_MAGAZINE, 0, 0, false, 0, 1, 2, 5, 6, 0, false,
         PROPFLAG_MAGAZINE_DETONATE, -2, false},
        {"a bullet magazine ignores the hit", PROPDEF_MAGAZINE, 0, 0, false, 0, 1, 2, 5, 1, 0, false, 0, -2, false},
        {"item 0: a collectable needs 0x800000", PROPDEF_HAT, PROPFLAG_FORCEMORTAL, 0, false, 0, 100, 0, 0.1f, 0, 0,
         false, 0, -2, false},
        {"item 0: with 0x800000 it takes it", PROPDEF_HAT, PROPFLAG_EXPLOSIONS_HURT_COLLECTABLE, 0, false, 0, 100, 0,
         0.1f, 0, 25, false, 0, -2, false},
        {"item 0: 0x1000000 ignores it", PROPDEF_PROP, PROPFLAG_IGNORE_EXPLOSIONS, 0, false, 0, 100, 0, 0.1f, 0, 0,
         false, 0, -2, false},
        {"flags2 0x2000 is removed, not wrecked", PROPDEF_PROP, 0, PROPFLAG2_REMOVE_WHEN_DESTROYED, false, 0, 1, 2, 1,
         0, 0, true, 0, -2, true},
    };
    for (const IntakeCase &c : cases) {
        SCOPED_TRACE(c.what);
        ObjectRecord *obj = object(c.kind, c.threshold, c.flags);
        obj->flags2 = c.flags2;
        obj->maxdamage = c.counter;
        // The destroyed bit is what selects the staged counting, so setting it by hand skips the
        // first destruction and its explosion.
        if (c.staged) obj->header.state |= PROPSTATE_DESTROYED;
        // The timer starts at 60 so that a fuse set to 0 can be told from a timer left alone: the
        // grenade row expects 0, the pistol row 60.
        if (c.kind == PROPDEF_COLLECTABLE) {
            ((WeaponObjRecord *)obj)->weaponnum = (s8)c.weaponOrAmmo;
            ((WeaponObjRecord *)obj)->timer = 60;
        }
        if (c.kind == PROPDEF_MAGAZINE) ((AmmoCrateRecord *)obj)->ammoType = c.weaponOrAmmo;
        objApplyDamage(obj, c.damage, &obj->runtime_pos, c.item, 2);
        EXPECT_FLOAT_EQ(obj->maxdamage, c.wantCounter);
        EXPECT_EQ((obj->header.state & PROPSTATE_DESTROYED) != 0, c.wantDestroyed);
        // Only the wanted bits are tested. A row with 0 here passes whatever the flags are, so it
        // does not prove that no flag was added.
        EXPECT_EQ(obj->flags & c.wantFlagsSet, c.wantFlagsSet);
        if (c.wantTimer != -2) {
            EXPECT_EQ(((WeaponObjRecord *)obj)->timer, c.wantTimer);
        }
        EXPECT_EQ((obj->runtime_bitflags & RUNTIMEBITFLAG_REMOVE) != 0, c.wantRemove);
        // The attacker is written on every call.
        EXPECT_EQ((obj->runtime_bitflags >> 17) & 3, 2u);
    }
}

// The first hit passes the threshold and brings the model row's own explosion. Later hits count up
// from there, and a level is four counts long.
TEST_F(ObjDamage, FirstDestructionExplodesWithTheModelsRowAndLevelsStepByFour) {
    ObjectRecord *obj = object(PROPDEF_PROP, 1.0f);
    obj->obj = 1; // the crate's row: explosion 13
    objApplyDamage(obj, 1.0f, &obj->runtime_pos, ITEM_REMOTEMINE, 1);
    ASSERT_EQ(explosionsMade(), 1);
    EXPECT_EQ(newestExplosion().type, 13);
    EXPECT_EQ(newestExplosion().player, 1);
    EXPECT_EQ(newestExplosion().scorch, 1);
    EXPECT_EQ(newestExplosion().tile, stan.at(0));
    EXPECT_EQ(objGetDestroyedLevel(obj), 1);
    // The first destruction alone counts as four shots, although the counter itself went back to
    // 0.
    EXPECT_EQ(objGetShotsTaken(obj), 4);
    // Level boundaries bring the debris burst; level 3 wrecks the object.
    struct Step {
        f32 damage;
        s32 level, explosions;
        bool wrecked;
    } steps[] = {{1, 1, 1, false}, {100, 2, 2, false}, {100, 3, 3, true}};
    // The hit of 1 goes from 4 shots to 5, still level 1, so the number of explosions stays at 1.
    // Each hit of 100 is cut off at the next boundary, 8 and then 12, so it gains one level and
    // one explosion rather than jumping straight to the end.
    for (const Step &s : steps) {
        objApplyDamage(obj, s.damage, &obj->runtime_pos, 2, 1);
        EXPECT_EQ(objGetDestroyedLevel(obj), s.level);
        EXPECT_EQ(explosionsMade(), s.explosions);
        EXPECT_EQ((obj->runtime_bitflags & RUNTIMEBITFLAG_WRECKED) != 0, s.wrecked);
    }
    EXPECT_EQ(newestExplosion().type, EXPLOSIONTYPE_DEBRIS);
}

TEST_F(ObjDamage, EachKindsLevelOneResult) {
    struct Case {
        const char *what;
        u8 kind;
        // Bits that must be set in the object's flags after the hit; 0 for kinds whose result
        // shows elsewhere.
        u32 wantFlags;
    } cases[] = {
        {"camera disabled", PROPDEF_CCTV, PROPFLAG_CCTV_DISABLED},
        {"drone gun stops", PROPDEF_AUTOGUN, PROPFLAG_CCTV_DISABLED | PROPFLAG_AUTOGUN_DAMAGED},
        {"monitor", PROPDEF_MONITOR, 0},
        {"four-screen monitor", PROPDEF_MULTI_MONITOR, 0},
        {"armour", PROPDEF_ARMOUR, 0},
        {"gas container", PROPDEF_GAS_RELEASING, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        chrHitLogResetForTest();
        explosionResetForTest();
        // Armour gets the force-mortal flag, the same one that lets a key take damage in the
        // intake table.
        ObjectRecord *obj = object(c.kind, 1.0f, c.kind == PROPDEF_ARMOUR ? PROPFLAG_FORCEMORTAL : 0);
        if (c.kind == PROPDEF_ARMOUR) {
            ((BodyArmourRecord *)obj)->initialamount.f = 8.0f;
            ((BodyArmourRecord *)obj)->amount = 8.0f;
        }
        // A damage of 1 counts as 250 against a threshold of 1, so a single hit brings every kind
        // to level 1.
        objApplyDamage(obj, 1.0f, &obj->runtime_pos, 2, 0);
        ASSERT_EQ(objGetDestroyedLevel(obj), 1);
        EXPECT_EQ(obj->flags & c.wantFlags, c.wantFlags);
        if (c.kind == PROPDEF_MONITOR || c.kind == PROPDEF_MULTI_MONITOR) {
            // Every screen goes to the solid-black list, from its start.
            const s32 screens = c.kind == PROPDEF_MONITOR ? 1 : 4;
            for (s32 i = 0; i < screens; i++) {
                // Monitor objects refer to their screens' records through monitorRecordAt: the
                // single monitor has one reference, the four-screen one an array of four.
                const MonitorRecord *rec = c.kind == PROPDEF_MONITOR
                                               ? monitorRecordAt(((MonitorObjRecord *)obj)->monitor)
                                               : monitorRecordAt(((MultiMonitorObjRecord *)obj)->monitors[i]);
                EXPECT_EQ(monitorListIdOf(rec->cmdlist), MONITOR_LIST_BLACK_SOLID) << "screen " << i;
                EXPECT_EQ(rec->offset, 0) << "screen " << i;
            }
        }
        if (c.kind == PROPDEF_ARMOUR) {
            EXPECT_EQ(((BodyArmourRecord *)obj)->amount, 0.0f);
        }
        if (c.kind == PROPDEF_GAS_RELEASING) {
            // The leak takes its place from the object, hence 500, the x that object() gives.
            // Whether the gas does damage depends on the stage number, so the expected value is
            // worked out from the current stage.
            EXPECT_EQ(activate_gas_sound_timer, 1);
            EXPECT_EQ(gasLeakSource.x, 500.0f);
            EXPECT_EQ(gasDoesDamageFlag, bossGetStageNum() == 32 ? 0 : 1);
        }
    }
    // Intact armour keeps the part of its value the counter has not eaten.
    ObjectRecord *vest = object(PROPDEF_ARMOUR, 1000.0f, PROPFLAG_FORCEMORTAL);
    ((BodyArmourRecord *)vest)->initialamount.f = 8.0f;
    // A quarter of the threshold is used up, so three quarters of the initial 8 remain, which is
    // 6.
    objApplyDamage(vest, 1.0f, &vest->runtime_pos, 2, 0); // counter 250 of 1000
    EXPECT_FLOAT_EQ(((BodyArmourRecord *)vest)->amount, 6.0f);
}

// Twelve objects are destroyed one after the other, and for each one the fall is foretold by
// reading ahead in the generator and then putting the seed back.
TEST_F(ObjDamage, AnObjectOnAnotherFallsOneTimeInThree) {
    s32 fell = 0, expected = 0;
    for (int i = 0; i < 12; i++) {
        explosionResetForTest();
        ObjectRecord *obj = object(PROPDEF_PROP, 1.0f, PROPFLAG_MAYFALL);
        obj->runtime_bitflags |= RUNTIMEBITFLAG_ONOBJECT;
        // The draw that decides the fall follows the blast's first flame (its
        // size and turn: two draws) and the deformation's seed bit (no model:
        // none drawn), on the same generator.
        u64 saved = g_randomSeed;
        randomGetNext();
        randomGetNext();
        // The third draw decides: a multiple of three means a fall. If the blast or the
        // deformation ever draws more or fewer numbers first, the two skipped draws above have to
        // change with it.
        const bool falls = randomGetNext() % 3 == 0;
        g_randomSeed = saved;
        expected += falls;
        objApplyDamage(obj, 1.0f, &obj->runtime_pos, 2, 0);
        const bool inFlight = (obj->runtime_bitflags & RUNTIMEBITFLAG_HASPROJECTILE) != 0;
        EXPECT_EQ(inFlight, falls) << i;
        fell += inFlight;
        // This flag is set on every destruction here, whether or not the object falls, so it
        // cannot serve as a sign of flight.
        EXPECT_TRUE(obj->runtime_bitflags & RUNTIMEBITFLAG_DESTRUCTION_FALL);
        if (inFlight) {
            Projectile *p = obj->projectile;
            EXPECT_TRUE(p->flags & PROJECTILEFLAG_AIRBORNE);
            // The fall begins with an upward hop whose speed lies between 1.67 and 5.
            EXPECT_GE(p->speed.y, 1.6666666f);
            EXPECT_LE(p->speed.y, 5.0f);
            // Once in flight the object no longer counts as standing on another.
            EXPECT_FALSE(obj->runtime_bitflags & RUNTIMEBITFLAG_ONOBJECT);
            // The projectile is given back at once, so that the falls of this loop do not pile up.
            objFreeEmbedmentOrProjectile(obj->prop);
        }
    }
    EXPECT_EQ(fell, expected);
    // These two bounds keep the test meaningful: if the seed gave no fall or twelve falls, the
    // comparison above would pass without having seen both outcomes.
    EXPECT_GT(fell, 0);
    EXPECT_LT(fell, 12);
    // Without the may-fall flag, or with no-fall, nothing falls.
    for (u32 flags2 : {0u, PROPFLAG2_NOFALL}) {
        ObjectRecord *obj = object(PROPDEF_PROP, 1.0f, flags2 ? PROPFLAG_MAYFALL : 0);
        obj->flags2 = flags2;
        objApplyDamage(obj, 1.0f, &obj->runtime_pos, 2, 0);
        EXPECT_FALSE(obj->runtime_bitflags & RUNTIMEBITFLAG_HASPROJECTILE);
    }
}

TEST_F(ObjDamage, AnObjectHeldFromTheSetupIsSpared) {
    ObjectRecord *held = object(PROPDEF_PROP, 1.0f);
    held->runtime_bitflags |= RUNTIMEBITFLAG_HELD_FROM_SETUP;
    // A damage of 10 is far above the threshold of 1, so only the held flag can explain a counter
    // that stays at 0.
    maybe_detonate_object_and_its_children(held->prop, 10.0f, &held->runtime_pos, ITEM_REMOTEMINE, 3);
    EXPECT_EQ(held->maxdamage, 0.0f);
    EXPECT_EQ((held->runtime_bitflags >> 17) & 3, 3u); // the attacker is still written
    held->runtime_bitflags &= ~RUNTIMEBITFLAG_HELD_FROM_SETUP;
    // The same call with only the held flag cleared now destroys the object.
    maybe_detonate_object_and_its_children(held->prop, 10.0f, &held->runtime_pos, ITEM_REMOTEMINE, 3);
    EXPECT_TRUE(held->header.state & PROPSTATE_DESTROYED);
}

TEST_F(ObjDamage, TheTraceLineShowsTheCallAndTheImmortal) {
    setenv("QV_DMGDBG", "1", 1);
    // The reset follows setenv here just as it follows unsetenv in TearDown; keep the environment
    // change first in both places.
    objDamageResetForTest();
    ObjectRecord *key = object(PROPDEF_KEY, 1.0f);
    // The model number is set to 4, and the kind also prints as 4 in the trace line.
    key->obj = 4;
    testing::internal::CaptureStdout();
    objApplyDamage(key, 0.5f, &key->runtime_pos, ITEM_REMOTEMINE, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("qv: dmg: f="), std::string::npos) << out;
    // The enter line is printed even though the key refuses the hit, and it shows mortal=0. Its
    // taken value is the counter and its cap the threshold. The text before " enter" is matched
    // separately, so the frame value after f= is free to vary.
    EXPECT_NE(out.find(" enter    type=4 model=4 item=29 hit=0.5 taken=0.0 cap=1.0 flags=00000000 "
                       "flags2=00000000 mortal=0 destroyed=0\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(" IMMORTAL type=4 "), std::string::npos) << out;
}

// An object whose model has one collision list of n vertices.
struct DeformModel {
    // The tree's nodes point at the records below, and coll points at own, so a DeformModel must
    // stay where it was built and outlive the object that uses its model.
    NodeTree tree;
    ModelRoData_HeaderRecord hdr = headerRecord(0);
    ModelRoData_BoundingBoxRecord box = {};
    ModelRoData_DisplayList_CollisionRecord coll = {};
    // Room for 64 vertices. The constructor does not check n against it, so n must not be larger;
    // the tests use 40.
    Vertex own[64] = {};
    ModelNode *node;
    explicit DeformModel(s32 n) {
        for (s32 i = 0; i < n; i++) {
            // The remainders scatter the vertices without using the random generator: vertex 1 is
            // at (7, 13, 3), vertex 8 at (6, 4, 24). Vertex 0 is at the origin, which makes 0 the
            // lowest height.
            own[i].coord[0] = (s16)(i * 7 % 50);
            own[i].coord[1] = (s16)(i * 13 % 100);
            own[i].coord[2] = (s16)(i * 3 % 40);
            // 200 is neither 0 nor 255, so a charred vertex (red 0, alpha 255) and a faded one
            // (alpha 0) both differ from an untouched one.
            own[i].rgba[0] = own[i].rgba[1] = own[i].rgba[2] = own[i].rgba[3] = 200;
        }
        coll.Vertices = own;
        coll.numVertices = (s16)n;
        // The box reaches 10 below the lowest vertex. The squash test works from this bottom, not
        // from the vertices.
        box.ymin = -10.0f;
        box.ymax = 100.0f;
        ModelNode *root = tree.add(MODELNODE_OPCODE_HEADER, &hdr, nullptr);
        tree.add(MODELNODE_OPCODE_BBOX, &box, root);
        node = tree.add(MODELNODE_OPCODE_DLCOLLISION, &coll, root);
        tree.instance(1);
        // At scale 1 the box's heights are also distances in the world, which the expected drop of
        // 1.5 in the squash test depends on.
        tree.model.scale = 1.0f;
    }
    // The first word of the node's read-write data holds the address of the vertices in use: own
    // at first and after a squash, a copy in the vertex store after a deformation.
    Vertex *current() { return (Vertex *)(uintptr_t)tree.rw(node)[0]; }
};

// Adds the vertex store that holds the deformed copies. It is set up after the base fixture and
// cleared before it, so the store exists only while the fixture does.
class ObjDeform : public ObjDamage {
  protected:
    void SetUp() override {
        ObjDamage::SetUp();
        vtxstoreInit();
    }
    void TearDown() override {
        memset(g_VtxStores, 0, sizeof g_VtxStores);
        ObjDamage::TearDown();
    }
};

// Two equal models are deformed from the same seed and must match byte for byte; the first is then
// compared with its own untouched vertices.
TEST_F(ObjDeform, OneSeedGivesTheSameVerticesAndNoneSinksBelowTheBottom) {
    DeformModel a(40), b(40);
    ObjectRecord *oa = object(PROPDEF_PROP), *ob = object(PROPDEF_PROP);
    oa->model = &a.tree.model;
    ob->model = &b.tree.model;
    oa->obj = ob->obj = 1; // a row with seeds
    decalsReset();
    ASSERT_TRUE(plantDecal(oa->prop, 0));
    ASSERT_TRUE(plantDecal(oa->prop, 1));
    // The seed is set right before each deformation, so whatever the decals and the set-up may
    // have drawn cannot make the two results differ.
    randomSetSeed(11);
    objDeform(oa, 1);
    EXPECT_EQ(decalsOn(oa->prop), 0) << "the decals would float off the moved vertices";
    randomSetSeed(11);
    objDeform(ob, 1);
    Vertex *va = a.current(), *vb = b.current();
    // The deformation must work on a copy. The comparison with own further down is only valid
    // while the model's own vertices stay as they were built.
    ASSERT_NE(va, a.own);
    ASSERT_NE(vb, b.own);
    EXPECT_EQ(memcmp(va, vb, 40 * sizeof(Vertex)), 0);
    s32 changed = 0, charred = 0;
    for (s32 i = 0; i < 40; i++) {
        EXPECT_GE(va[i].coord[1], 0) << i; // the lowest vertex of the model is 0
        changed += memcmp(&va[i].coord, &a.own[i].coord, sizeof va[i].coord) != 0;
        charred += va[i].rgba[0] == 0 && va[i].rgba[3] == 255;
        // At level 1 a vertex ends in one of two ways: charred, with red 0 and full alpha, or
        // faded, with alpha 0.
        if (!(va[i].rgba[0] == 0 && va[i].rgba[3] == 255)) {
            EXPECT_EQ(va[i].rgba[3], 0) << "faded at level 1";
        }
    }
    // The result is random, so the test asks only that more than half of the 40 vertices move and
    // that at least one is charred.
    EXPECT_GT(changed, 20);
    EXPECT_GT(charred, 0);
    // A second level starts from the first one's copy, which is given back.
    objDeform(oa, 2);
    // Only the address va is compared. The copy it points to has been given back, so its vertices
    // must not be read any more.
    EXPECT_NE(a.current(), va);
}

// Without room for a copy, the model is flattened through its matrix instead. An object that was
// deformed before is also marked for removal, while a fresh one stays.
TEST_F(ObjDeform, AFullStoreSquashesAndADeformedObjectGoes) {
    DeformModel a(40);
    ObjectRecord *obj = object(PROPDEF_PROP);
    obj->model = &a.tree.model;
    objDeform(obj, 1);
    ASSERT_NE(a.current(), a.own);
    // Fill the store: the next level has no room.
    VtxStore &s = g_VtxStores[VTXSTORE_DEFORM];
    // Asking for exactly freeCount uses up the store, and the assertion makes sure that it worked.
    // The reference s reads the current count, so the same request fills the store again later on.
    ASSERT_NE(vtxstore_allocate(s.freeCount, VTXSTORE_TYPE_DEFORM, 9, 9), nullptr);
    const f32 y0 = obj->runtime_pos.y;
    objDeform(obj, 2);
    EXPECT_EQ(a.current(), a.own) << "back on the model's own vertices";
    EXPECT_TRUE(obj->runtime_bitflags & RUNTIMEBITFLAG_REMOVE);
    // The squash scales the height to 0.85, which takes the bottom from -10 to -8.5. That is the
    // 1.5 by which the object is lowered below.
    EXPECT_FLOAT_EQ(obj->mtx.m[1][1], 0.85f);
    // The bottom at -10 rises by 1.5 when squashed: the object goes down as much.
    EXPECT_FLOAT_EQ(obj->runtime_pos.y, y0 - 1.5f);
    EXPECT_FLOAT_EQ(obj->prop->pos.y, y0 - 1.5f);
    // An object never deformed only squashes (the copy given back is taken
    // first, so that the store is full again).
    ASSERT_NE(vtxstore_allocate(s.freeCount, VTXSTORE_TYPE_DEFORM, 8, 8), nullptr);
    DeformModel b(40);
    ObjectRecord *fresh = object(PROPDEF_PROP);
    fresh->model = &b.tree.model;
    objDeform(fresh, 1);
    EXPECT_EQ(b.current(), b.own);
    // This object had no deformed copy to lose, so it gets the squash but not the removal flag.
    EXPECT_FALSE(fresh->runtime_bitflags & RUNTIMEBITFLAG_REMOVE);
    EXPECT_FLOAT_EQ(fresh->mtx.m[1][1], 0.85f);
}

// Display-list words.
Gfx cmd(u32 w0, u32 w1) {
    Gfx g;
    g.w0 = w0;
    g.w1 = w1;
    return g;
}

TEST(ObjRayHit, TheNearestTriangleWins) {
    // Two squares facing the ray (down -z from z = 100): one at z = 10, one
    // at z = 50, each of two triangles; the second list holds the nearer.
    Vertex v[8] = {};
    const s16 sq[4][2] = {{-20, -20}, {20, -20}, {20, 20}, {-20, 20}};
    for (int i = 0; i < 8; i++) {
        v[i].coord[0] = sq[i % 4][0];
        v[i].coord[1] = sq[i % 4][1];
        // Vertices 0 to 3 form the square at z = 10 and 4 to 7 the one at z = 50. The ray comes
        // from z = 100, so it meets the second square first.
        v[i].coord[2] = i < 4 ? 10 : 50;
    }
    // Vertex loads as offsets into the array; triangles by index x 10.
    Gfx far[] = {cmd(0x04000000, 0), cmd(0xBF000000, (0u << 16) | (10u << 8) | 20u),
                 cmd(0xBF000000, (0u << 16) | (20u << 8) | 30u), cmd(0xB8000000, 0)};
    // The four-triangle command: triangle 0 = (1, 2, 0), triangle 1 = (2, 3, 0).
    Gfx nearList[] = {cmd(0x04000000, 4 * sizeof(Vertex)), cmd(0xFD000000, 0x1234), cmd(0xB1000000, 0x3221),
                      cmd(0xB8000000, 0)};
    // The ray runs through (5, 3), inside both squares and off their shared diagonal, so it
    // crosses one triangle of each. In the four-triangle word 0x3221, the digits from the right
    // are 1, 2 for triangle 0 and 2, 3 for triangle 1; their third corner, 0, comes from the
    // command's first word.
    coord3d from = {{5.0f, 3.0f, 100.0f}}, dir = {{0.0f, 0.0f, -1.0f}}, to = {{5.0f, 3.0f, -1000.0f}};
    HitThing hit = {};
    ASSERT_EQ(bgTestHitOnObj(&from, &to, &dir, far, nearList, v, &hit), 1);
    EXPECT_FLOAT_EQ(hit.hitpos.z, 50.0f);
    // The texture number comes from the 0xFD command that precedes the triangles in the list.
    EXPECT_EQ(hit.texturenum, 0x1234);
    // unk28 tells the two commands apart in this test: at least 1 for a hit through the
    // four-triangle command, 0 for the one-triangle command below.
    EXPECT_GE(hit.unk28, 1);
    EXPECT_EQ(hit.tricmd, &nearList[2]);
    // Only the far list: it hits at z = 10 with a one-triangle command.
    hit = {};
    // The result is cleared first, so nothing from the earlier hit can satisfy these checks. A
    // null second list is allowed.
    ASSERT_EQ(bgTestHitOnObj(&from, &to, &dir, far, nullptr, v, &hit), 1);
    EXPECT_FLOAT_EQ(hit.hitpos.z, 10.0f);
    EXPECT_EQ(hit.unk28, 0);
    // A ray beside the squares meets nothing.
    from.x = to.x = 30.0f;
    // The squares end at x = 20, so a ray at x = 30 misses both. Only the return value counts
    // here; hit still holds the earlier result.
    EXPECT_EQ(bgTestHitOnObj(&from, &to, &dir, far, nearList, v, &hit), 0);
}

} // namespace

namespace {

// Dropping what hangs under a prop, by drop type: the start motion from the
// generator, and an off-screen object starting at its root's place.
TEST_F(ObjDamage, DropsStartByTheirType) {
    // The two character cases share this record one after the other, which is why it is detached
    // at the end of each of them.
    ChrRecord chr = {};
    struct Case {
        const char *what;
        s32 droptype;
        bool fromChr;
    } cases[] = {
        {"default", DROPTYPE_DEFAULT, false},
        {"a surrender from an object is a default drop", DROPTYPE_SURRENDER, false},
        {"a surrender from a character", DROPTYPE_SURRENDER, true},
        {"a thrown grenade", DROPTYPE_THROWGRENADE, true},
        {"a hat flies away from the player", DROPTYPE_HAT, false},
    };
    const coord3d me = {{500.0f, 0.0f, 0.0f}};
    playerMade = true;
    testPlayerAt(me);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ObjectRecord *host = object(PROPDEF_PROP);
        host->prop->pos = {{200.0f, 10.0f, 300.0f}};
        if (c.fromChr) {
            host->prop->type = PROP_TYPE_CHR;
            chrAttachForTest(host->prop, &chr);
        }
        ObjectRecord *obj = object(PROPDEF_PROP);
        // object() has put the prop in the active list; it leaves that list before it is hung
        // under the host.
        chrpropDelist(obj->prop);
        chrpropReparent(obj->prop, host->prop);
        EXPECT_EQ(objDrop(obj->prop), 0) << "no projectile yet";
        // This call gives the object its projectile. Without one, objDrop returns 0, as the check
        // above shows.
        propobjSetDropped(obj->prop, c.droptype);
        ASSERT_NE(obj->projectile, nullptr);
        // The draws the start motion makes, from the same generator.
        const u64 saved = g_randomSeed;
        f32 r[3];
        // Dividing by 2 to the 32nd turns each draw into a fraction from 0 to 1. Putting the seed
        // back afterwards lets objDrop draw the same three numbers.
        for (f32 &v : r) v = (f32)randomGetNext() / 4294967296.0f;
        g_randomSeed = saved;
        coord3d want;
        // A surrender counts as such only when the host is a character; from an object it takes
        // the default motion. The hat keeps its own motion under an object.
        switch (c.fromChr ? c.droptype : (c.droptype == DROPTYPE_HAT ? DROPTYPE_HAT : DROPTYPE_DEFAULT)) {
        case DROPTYPE_SURRENDER:
            want = {{0.0f, -0.8333333f * r[0], 1.6666666f}};
            break;
        case DROPTYPE_THROWGRENADE:
            want = {{0.0f, 6.6666665f, 13.333333f}};
            break;
        case DROPTYPE_HAT: {
            // The angle points from the player to the host: atan2(-300, 300) is minus 45 degrees,
            // so the hat flies towards -x and +z. Each of the two speeds lies between about 2.36
            // and 4.71 in size, depending on its draw.
            const f32 a = atan2f(200.0f - me.x, 300.0f - me.z);
            want = {{(3.3333333f + 3.3333333f * r[0]) * sinf(a), 3.3333333f * r[1],
                     (3.3333333f + 3.3333333f * r[2]) * cosf(a)}};
            break;
        }
        default:
            // Sideways the speed is spread around 0, upwards it starts at 0: three draws of 0.5
            // would give (0, 3.33, 0).
            want = {{-3.3333333f + 6.6666665f * r[0], 6.6666665f * r[1], -3.3333333f + 6.6666665f * r[2]}};
            break;
        }
        ASSERT_EQ(objDrop(obj->prop), 1);
        Projectile *p = obj->projectile;
        EXPECT_NEAR(p->speed.x, want.x, 1e-4f);
        EXPECT_NEAR(p->speed.y, want.y, 1e-4f);
        EXPECT_NEAR(p->speed.z, want.z, 1e-4f);
        EXPECT_TRUE(p->flags & PROJECTILEFLAG_AIRBORNE);
        // Only the grenade thrown by a character carries the thrown flag; the other drops are
        // airborne without it.
        EXPECT_EQ((p->flags & PROJECTILEFLAG_THROWN) != 0, c.droptype == DROPTYPE_THROWGRENADE && c.fromChr);
        EXPECT_EQ(p->ownerprop, host->prop);
        // Off screen: at the root's place, free of it, in the active list.
        EXPECT_EQ(obj->prop->parent, nullptr);
        // The object was made at x = 500, so 200 shows that it took over the host's place.
        EXPECT_EQ(obj->runtime_pos.x, 200.0f);
        EXPECT_EQ(obj->prop->pos.z, 300.0f);
        EXPECT_TRUE(obj->prop->flags & PROPFLAG_ENABLED);
        EXPECT_EQ(obj->prop->stan, host->prop->stan);
        objFreeEmbedmentOrProjectile(obj->prop);
        if (c.fromChr) chrDetachAllForTest();
    }
}

} // namespace

namespace {

// What stands on a destroyed object inside its footprint, higher than it and
// marked as standing on an object, falls; nothing else does.
TEST_F(ObjDamage, ObjectsOnADestroyedOneFall) {
    // Four corners as x and z pairs: the footprint covers 400 to 600 on both axes.
    const f32 square[] = {400, 400, 400, 600, 600, 600, 600, 400};
    PropRecord *base = pool.addObject(1, square, 4, 40.0f, 0.0f);
    ASSERT_NE(base, nullptr);
    base->stan = stan.at(0);
    struct Case {
        const char *what;
        f32 x, y;
        bool onObject, falls;
    } cases[] = {
        {"on top inside the footprint", 500, 40, true, true},
        {"beside it", 700, 40, true, false},
        {"not standing on an object", 450, 40, false, false},
        {"below it", 550, -5, true, false},
    };
    std::vector<ObjectRecord *> tops;
    for (const Case &c : cases) {
        ObjectRecord *o = object(PROPDEF_PROP, 100.0f, PROPFLAG_MAYFALL);
        // All of them stand at z = 500, inside the footprint, so x, y and the on-object flag
        // decide. Each row that must not fall breaks just one condition: x = 700 is outside, one
        // lacks the flag, and y = -5 is too low.
        o->prop->pos = o->runtime_pos = {{c.x, c.y, 500.0f}};
        if (c.onObject) o->runtime_bitflags |= RUNTIMEBITFLAG_ONOBJECT;
        tops.push_back(o);
    }
    objApplyDamage(base->obj, 1.0f, &base->pos, 2, 1);
    // The falls are a result of the base's destruction, so the test stops here if the base
    // survived.
    ASSERT_TRUE(base->obj->header.state & PROPSTATE_DESTROYED);
    for (size_t i = 0; i < tops.size(); i++) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ((tops[i]->runtime_bitflags & RUNTIMEBITFLAG_HASPROJECTILE) != 0, cases[i].falls);
        if (cases[i].falls) {
            // The hit on the base came from player 1, and the object that falls takes over that
            // number although it was never hit directly.
            EXPECT_EQ((tops[i]->runtime_bitflags >> 17) & 3, 1u) << "the attacker is credited";
        }
    }
}

// A pane breaks at its threshold (reached, not passed): removed, destroyed,
// its counter back at 0; below it nothing but the counter changes.
TEST_F(ObjDamage, GlassBreaksAtItsThreshold) {
    struct Case {
        f32 damage;
        bool broken;
    } cases[] = {{0.003f, false}, {0.004f, true}}; // counters 0.75 and exactly 1
    for (const Case &c : cases) {
        const f32 damage = c.damage;
        // The same damage of 0.004 leaves an ordinary object intact in the intake table, because
        // there the counter has to go beyond the threshold.
        ObjectRecord *pane = object(PROPDEF_GLASS, 1.0f);
        objApplyDamage(pane, damage, &pane->runtime_pos, 2, 0);
        const bool broken = c.broken;
        // Broken glass is marked for removal as well as destroyed, so it does not stay behind to
        // go through the damage levels.
        EXPECT_EQ((pane->runtime_bitflags & RUNTIMEBITFLAG_REMOVE) != 0, broken) << damage;
        EXPECT_EQ((pane->header.state & PROPSTATE_DESTROYED) != 0, broken) << damage;
        if (broken) {
            EXPECT_EQ(pane->maxdamage, 0.0f);
        }
    }
}

} // namespace
