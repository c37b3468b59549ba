// Launching thrown objects from the player: a clear path puts the object at
// the launch point; a wall between the body and the launch point starts it
// at the body with a pending move there (flag 0x100); the owner bits.
#include <gtest/gtest.h>

#include "level/stan_fixture.h"
#include "prop/effects_probe.h"
#include "prop/prop_fixture.h"

#include "game/level/lvl.h"
#include "game/player/gunfire.h"
#include "game/player/player.h"
#include "game/prop/projectile.h"
#include "game/prop/setupfile.h"
#include "snd.h"

#include <deque>

namespace {

class GunThrow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pool.ok());
        objEffectsReset();
        stanBindOneRoom(stan);
        g_ClockTimer = 0;
        me = testPlayerAt({{500, 0, 500}});
        me->stan = stan.at(0);
        matrix_4x4_set_identity(&id);
    }
    void TearDown() override {
        objEffectsReset();
        reset_play_data_ptrs();
        portSndKillAllSfx(nullptr);
    }
    WeaponObjRecord *weapon() {
        weapons.emplace_back();
        WeaponObjRecord &w = weapons.back();
        w = {};
        w.base.header.type = PROPDEF_COLLECTABLE;
        w.weaponnum = ITEM_GRENADE;
        matrix_4x4_set_identity(&w.base.mtx);
        PropRecord *prop = chrpropAllocate();
        prop->type = PROP_TYPE_WEAPON;
        prop->obj = &w.base;
        prop->rooms[0] = PROP_ROOM_END;
        w.base.prop = prop;
        return &w;
    }
    ScopedPropPool pool{4};
    StanFile stan;
    std::deque<WeaponObjRecord> weapons;
    PropRecord *me = nullptr;
    Mtxf id;
};

TEST_F(GunThrow, AClearPathLaunchesAtThePointAndABlockedOneFromTheBody) {
    struct Case {
        coord3d at;
        bool blocked;
    } cases[] = {
        {{{520, 40, 560}}, false},
        {{{500, 40, 1200}}, true},
    };
    for (const Case &c : cases) {
        WeaponObjRecord *w = weapon();
        w->base.runtime_bitflags = 3u << 17;  // another owner's bits are cleared first
        coord3d vel = {{0, 0, 10}};
        gunInitProjectileFromPlayer(&w->base, &c.at, &id, &vel, &id);
        ASSERT_TRUE(w->base.runtime_bitflags & RUNTIMEBITFLAG_HASPROJECTILE);
        Projectile *p = w->base.projectile;
        ASSERT_NE(p, nullptr);
        EXPECT_EQ((p->flags & PROJECTILEFLAG_LAUNCHMOVE) != 0, c.blocked) << c.at.z;
        EXPECT_TRUE(p->flags & PROJECTILEFLAG_AIRBORNE);
        EXPECT_EQ(p->ownerprop, me);
        EXPECT_FLOAT_EQ(p->speed.z, 10);
        const coord3d &start = w->base.prop->pos;
        if (c.blocked) {
            EXPECT_FLOAT_EQ(start.x, me->pos.x);
            EXPECT_FLOAT_EQ(start.z, me->pos.z);
            EXPECT_FLOAT_EQ(p->unkd4, c.at.x);
            EXPECT_FLOAT_EQ(p->unkD8, c.at.y);
            EXPECT_FLOAT_EQ(p->unkDC, c.at.z);
        } else {
            EXPECT_FLOAT_EQ(start.x, c.at.x);
            EXPECT_FLOAT_EQ(start.z, c.at.z);
        }
    }
}

TEST_F(GunThrow, AnObjectWithoutAPropIsNotLaunched) {
    WeaponObjRecord *w = weapon();
    chrpropFree(w->base.prop);
    w->base.prop = nullptr;
    coord3d at = {{520, 40, 560}}, vel = {{0, 0, 0}};
    gunInitProjectileFromPlayer(&w->base, &at, &id, &vel, &id);
    EXPECT_FALSE(w->base.runtime_bitflags & RUNTIMEBITFLAG_HASPROJECTILE);
}

}  // namespace
