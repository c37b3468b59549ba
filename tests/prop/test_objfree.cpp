// Releasing an object: what it held goes back with it (its flight or
// embedment slots, the sounds it played, the decals on its prop), and a
// stream of launches that end in the air leaves the projectile pool whole.
#include <gtest/gtest.h>

#include "prop/effects_probe.h"
#include "prop/prop_fixture.h"

#include "game/chr/aisound.h"
#include "game/prop/objfree.h"
#include "game/prop/objmove.h"
#include "game/prop/objtick.h"
#include "game/prop/projectile.h"
#include "game/prop/proptick.h"
#include "game/prop/setupfile.h"
#include "snd.h"

#include <string.h>

#include <deque>
#include <functional>

namespace {

// Room for the largest kind the tests release.
union AnyRecord {
    ObjectRecord base;
    WeaponObjRecord weapon;
    AutogunRecord autogun;
    VehichleRecord vehicle;
    AircraftRecord aircraft;
    AnyRecord() { memset((void *)this, 0, sizeof *this); }
};

s32 freeProjectiles() {
    s32 n = 0;
    for (const Projectile &p : g_Projectiles) n += (p.flags & PROJECTILEFLAG_FREE) != 0;
    return n;
}

s32 freeEmbedments() {
    s32 n = 0;
    for (const Embedment &e : g_Embedments) n += (e.flags & EMBEDMENTFLAG_FREE) != 0;
    return n;
}

class ObjFree : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pool.ok());
        projectilesReset();
        decalsReset();
        portSndKillAllSfx(nullptr);
    }
    void TearDown() override {
        projectilesReset();
        decalsReset();
        portSndKillAllSfx(nullptr);
    }
    // An active object prop of the kind with its record.
    ObjectRecord *object(u8 kind) {
        records.emplace_back();
        AnyRecord &r = records.back();
        ObjectRecord *obj = &r.base;
        obj->header.type = kind;
        PropRecord *prop = chrpropAllocate();
        prop->type = kind == PROPDEF_COLLECTABLE ? PROP_TYPE_WEAPON : PROP_TYPE_OBJ;
        prop->obj = obj;
        obj->prop = prop;
        prop->rooms[0] = PROP_ROOM_END;
        chrpropActivate(prop);
        return obj;
    }
    ScopedPropPool pool{4};
    std::deque<AnyRecord> records;
};

// One row per thing an object holds: made, the object freed with its prop,
// then gone.
TEST_F(ObjFree, WhatTheObjectHeldGoesWithIt) {
    struct Case {
        const char *what;
        u8 kind;
        std::function<void(ObjectRecord *)> give;
        std::function<void(ObjectRecord *)> check;
    };
    ALSoundState *sound = nullptr;
    Embedment *embedment = nullptr;
    PropRecord *decalProp = nullptr;
    const Case cases[] = {
        {"a projectile", PROPDEF_COLLECTABLE,
         [&](ObjectRecord *obj) { ASSERT_NE(objEnsureProjectile(obj->prop), nullptr); },
         [&](ObjectRecord *obj) {
             EXPECT_EQ(freeProjectiles(), PROJECTILES_MAX);
             EXPECT_EQ(obj->projectile, nullptr);
             EXPECT_FALSE(obj->runtime_bitflags & RUNTIMEBITFLAG_HASPROJECTILE);
         }},
        {"an embedment with its projectile", PROPDEF_COLLECTABLE,
         [&](ObjectRecord *obj) {
             embedment = embedmentAllocate();
             ASSERT_NE(embedment, nullptr);
             embedment->projectile = projectileAllocate();
             obj->embedment = embedment;
             obj->runtime_bitflags |= RUNTIMEBITFLAG_EMBEDDED;
         },
         [&](ObjectRecord *obj) {
             EXPECT_EQ(freeEmbedments(), EMBEDMENTS_MAX);
             EXPECT_EQ(freeProjectiles(), PROJECTILES_MAX);
             EXPECT_FALSE(obj->runtime_bitflags & RUNTIMEBITFLAG_EMBEDDED);
         }},
        {"an autogun's shot sound", PROPDEF_AUTOGUN,
         [&](ObjectRecord *obj) {
             sound = sndPlaySfx(nullptr, 1, nullptr);
             ASSERT_NE(sound, nullptr);
             ((AutogunRecord *)obj)->unkC8 = sound;
         },
         [&](ObjectRecord *obj) {
             EXPECT_FALSE(sndGetPlayingState(sound));
             EXPECT_EQ(((AutogunRecord *)obj)->unkC8, nullptr);
         }},
        {"a vehicle's engine", PROPDEF_VEHICHLE,
         [&](ObjectRecord *obj) {
             sound = sndPlaySfx(nullptr, 1, nullptr);
             ((VehichleRecord *)obj)->Sound = sound;
         },
         [&](ObjectRecord *) { EXPECT_FALSE(sndGetPlayingState(sound)); }},
        {"an aircraft's engine", PROPDEF_AIRCRAFT,
         [&](ObjectRecord *obj) {
             sound = sndPlaySfx(nullptr, 1, nullptr);
             ((AircraftRecord *)obj)->Sound = sound;
         },
         [&](ObjectRecord *) { EXPECT_FALSE(sndGetPlayingState(sound)); }},
        {"two decals, on glass and not", PROPDEF_PROP,
         [&](ObjectRecord *obj) {
             decalProp = obj->prop;
             ASSERT_TRUE(plantDecal(decalProp, 0));
             ASSERT_TRUE(plantDecal(decalProp, 1));
         },
         [&](ObjectRecord *) { EXPECT_EQ(decalsOn(decalProp), 0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ObjectRecord *obj = object(c.kind);
        ObjectRecord *bystander = object(PROPDEF_PROP);
        ASSERT_TRUE(plantDecal(bystander->prop, 0));
        c.give(obj);
        if (HasFatalFailure()) return;
        objFree(obj, 1, 0);
        EXPECT_EQ(obj->prop, nullptr);
        c.check(obj);
        EXPECT_EQ(decalsOn(bystander->prop), 1) << "another prop's decal stays";
        decalsReset();
    }
}

// A regenerating object keeps its flight record for its return, but its
// decals and sounds go.
TEST_F(ObjFree, ARegeneratingObjectOnlyStopsAndClears) {
    ObjectRecord *obj = object(PROPDEF_AUTOGUN);
    ALSoundState *sound = sndPlaySfx(nullptr, 1, nullptr);
    ((AutogunRecord *)obj)->unkC4 = sound;
    ASSERT_TRUE(plantDecal(obj->prop, 0));
    objFree(obj, 0, 1);
    EXPECT_FALSE(sndGetPlayingState(sound));
    EXPECT_EQ(decalsOn(obj->prop), 0);
    EXPECT_NE(obj->prop, nullptr);
}

// Twenty-five rockets each blow up in flight (the object tick's removal);
// their records come from three weapon records used in turn, as the weapon
// pool reuses them. Every projectile slot is free afterwards, and a launch
// that finds the pool full never takes one back from a reused record.
TEST_F(ObjFree, RocketsEndingInFlightLeaveTheProjectilePoolWhole) {
    ObjectRecord *recs[3] = {object(PROPDEF_COLLECTABLE), object(PROPDEF_COLLECTABLE), object(PROPDEF_COLLECTABLE)};
    for (ObjectRecord *r : recs) {
        PropRecord *p = r->prop;
        chrpropDelist(p);
        chrpropFree(p);
        r->prop = nullptr;
    }
    for (s32 i = 0; i < 25; i++) {
        ObjectRecord *r = recs[i % 3];
        PropRecord *prop = chrpropAllocate();
        ASSERT_NE(prop, nullptr) << i;
        prop->type = PROP_TYPE_WEAPON;
        prop->obj = r;
        r->prop = prop;
        r->runtime_bitflags = 0;
        prop->rooms[0] = PROP_ROOM_END;
        chrpropActivate(prop);
        ASSERT_NE(objEnsureProjectile(prop), nullptr) << i;
        r->runtime_bitflags |= RUNTIMEBITFLAG_REMOVE; // it went off
        const s32 op = objTick(prop);
        ASSERT_EQ(op, TICKOP_FREE) << i;
        propExecuteTickOperation(prop, op);
        EXPECT_EQ(r->prop, nullptr) << i;
    }
    EXPECT_EQ(freeProjectiles(), PROJECTILES_MAX);
    // Record 0 is a live weapon again; a slot some launch left taken with
    // its old owner in it must not cost the new one its life.
    ObjectRecord *live = recs[0];
    PropRecord *held = chrpropAllocate();
    held->type = PROP_TYPE_WEAPON;
    held->obj = live;
    live->prop = held;
    live->runtime_bitflags = 0;
    g_Projectiles[4].flags = 0;
    g_Projectiles[4].obj = live;
    g_Projectiles[4].unkE8 = 0; // the oldest launch of all
    for (s32 i = 0; i < PROJECTILES_MAX; i++) {
        ObjectRecord *o = object(PROPDEF_COLLECTABLE);
        ASSERT_NE(objEnsureProjectile(o->prop), nullptr) << i;
        o->projectile->unkE8 = 100 + i;
    }
    EXPECT_FALSE(live->runtime_bitflags & RUNTIMEBITFLAG_REMOVE);
    EXPECT_EQ(live->prop, held);
}

// At the stage's end every object sound channel still playing is stopped.
TEST_F(ObjFree, TheStageEndStopsEveryChannelStillPlaying) {
    init_sound_effects_registers();
    ALSoundState *playing[AI_SFX_CHANNELS];
    for (s32 ch = 0; ch < AI_SFX_CHANNELS; ch++) {
        playing[ch] = sndPlaySfx(nullptr, 1, &aiSfxChannel(ch)->state);
        ASSERT_NE(playing[ch], nullptr) << ch;
    }
    sndDeactivate(playing[3]); // already over
    cleanupObjectSounds();
    for (s32 ch = 0; ch < AI_SFX_CHANNELS; ch++) EXPECT_FALSE(sndGetPlayingState(playing[ch])) << ch;
    init_sound_effects_registers();
}

} // namespace
