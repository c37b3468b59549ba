// The AI world commands that act on objects in a live prop pool: destroying
// an object just enough, once; a chr dropping what it holds; launching an
// object as a slow rocket; and a chr taking an object into its hands.
#include <gtest/gtest.h>

#include "level/stan_fixture.h"
#include "prop/effects_probe.h"
#include "prop/prop_fixture.h"

#include "game/chr/aicmds.h"
#include "game/chr/aiexec.h"
#include "game/chr/chr.h"
#include "game/prop/objdamage.h"
#include "game/prop/objective.h"
#include "game/prop/projectile.h"
#include "game/prop/setupfile.h"
#include "random.h"
#include "snd.h"

#include <string.h>

#include <vector>

namespace {

class AiWorldObjects : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pool.ok());
        objEffectsReset();
        objectivesResetForTest();
        stanBindOneRoom(stan);
        randomSetSeed(7);
    }
    void TearDown() override {
        objectivesResetForTest();
        objEffectsReset();
        objDamageResetForTest();
        chrDetachAllForTest();
        portSndKillAllSfx(nullptr);
    }
    // A tagged object of a kind standing on the tile at (500, 0, 500).
    ObjectRecord *object(u16 tagId, u8 kind, f32 threshold = 1.0f) {
        objs.emplace_back();
        ObjectRecord *obj = &objs.back();
        memset(obj, 0, sizeof *obj);
        obj->damage = threshold;
        obj->obj = 2; // a model row without an explosion
        matrix_4x4_set_identity(&obj->mtx);
        PropRecord *prop = chrpropAllocate();
        tags.emplace_back();
        tagTestObject(tags.back(), *obj, *prop, tagId, kind);
        prop->pos = obj->runtime_pos = {{500.0f, 0.0f, 500.0f}};
        prop->stan = stan.at(0);
        prop->rooms[0] = PROP_ROOM_END;
        chrpropActivate(prop);
        return obj;
    }
    AiStep world(std::vector<u8> cmd) {
        AiStep step = AI_STEP_END;
        EXPECT_EQ(aiWorldCommand(&run, cmd.data(), &step), 1);
        return step;
    }
    ScopedPropPool pool{4};
    StanFile stan;
    std::deque<ObjectRecord> objs;
    std::deque<TagObjectRecord> tags;
    ChrRecord self = {};
    AiRun run = {&self, nullptr, nullptr, 0, 0, 0, nullptr};
};

// The damage dealt destroys the object whatever it has taken already; a
// destroyed object is left alone.
TEST_F(AiWorldObjects, DestroyObjectOnce) {
    struct Case {
        f32 threshold, taken;
    };
    const Case cases[] = {{10.0f, 3.0f}, {1.0f, 0.0f}, {250.0f, 249.5f}};
    u16 tagId = 1;
    for (const Case &c : cases) {
        ObjectRecord *obj = object(tagId, PROPDEF_PROP, c.threshold);
        obj->maxdamage = c.taken;
        EXPECT_EQ(world({AI_DestroyObject, (u8)tagId}), AI_STEP_ADVANCE);
        EXPECT_EQ(objGetDestroyedLevel(obj), 1) << c.threshold;
        const f32 after = obj->maxdamage;
        world({AI_DestroyObject, (u8)tagId});
        EXPECT_EQ(obj->maxdamage, after) << "destroyed once only";
        EXPECT_EQ(objGetDestroyedLevel(obj), 1) << c.threshold;
        tagId++;
    }
    world({AI_DestroyObject, 99}); // no such tag
}

// A held object is dropped as a surrendering chr drops it, and the holder is
// told to let go at its next update. A loose object is not touched.
TEST_F(AiWorldObjects, DropObjectHeldByAChr) {
    ObjectRecord *gun = object(1, PROPDEF_PROP);
    ObjectRecord *loose = object(2, PROPDEF_PROP);
    PropRecord *holder = chrpropAllocate();
    ASSERT_NE(holder, nullptr);
    ChrRecord chr = {};
    holder->type = PROP_TYPE_CHR;
    holder->chr = &chr;
    chr.prop = holder;
    chrAttachForTest(holder, &chr);
    chrpropReparent(gun->prop, holder);

    world({AI_DropObject, 1});
    ASSERT_TRUE(gun->runtime_bitflags & RUNTIMEBITFLAG_HASPROJECTILE);
    EXPECT_EQ(gun->projectile->droptype, DROPTYPE_SURRENDER);
    EXPECT_TRUE(chr.hidden & CHRHIDDEN_DROP_HELD_ITEMS);

    world({AI_DropObject, 2});
    EXPECT_FALSE(loose->runtime_bitflags & RUNTIMEBITFLAG_HASPROJECTILE);
}

TEST_F(AiWorldObjects, RocketLaunch) {
    ObjectRecord *obj = object(4, PROPDEF_PROP);
    world({AI_ObjectRocketLaunch, 4});
    ASSERT_TRUE(obj->runtime_bitflags & RUNTIMEBITFLAG_HASPROJECTILE);
    const Projectile *p = obj->projectile;
    EXPECT_EQ(p->flags & 0x601u, 0x601u);
    EXPECT_FLOAT_EQ(p->speed.y, 1.0f / 60.0f);
    EXPECT_EQ(p->speed.x, 0.0f);
    EXPECT_FLOAT_EQ(p->unk10.y, 0.29166666f);
    EXPECT_EQ(p->mtx.m[0][0], 1.0f);
    EXPECT_EQ(p->mtx.m[1][0], 0.0f);
}

// A plain object goes from the world onto the chr's prop; a chr number that
// names nobody leaves it where it is.
TEST_F(AiWorldObjects, ChrEquipObject) {
    ObjectRecord *box = object(5, PROPDEF_PROP);
    world({AI_ChrEquipObject, 5, 77}); // no chr 77
    EXPECT_EQ(box->prop->parent, nullptr);

    PropRecord *holder = chrpropAllocate();
    ASSERT_NE(holder, nullptr);
    ChrRecord *savedSlots = g_ChrSlots;
    const s32 savedCount = g_NumChrSlots;
    ChrRecord slots[1] = {};
    ChrRecord *chr = &slots[0];
    g_ChrSlots = slots;
    g_NumChrSlots = 1;
    chr->chrnum = 12;
    chr->prop = holder;
    chr->model = (Model *)holder; // only tested for null: the slot is in use
    holder->type = PROP_TYPE_CHR;
    holder->chr = chr;
    world({AI_ChrEquipObject, 5, 12});
    EXPECT_EQ(box->prop->parent, holder);
    g_ChrSlots = savedSlots;
    g_NumChrSlots = savedCount;
}

} // namespace
