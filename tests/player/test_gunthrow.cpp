// Launching thrown objects from the player: a clear path puts the object at
// the launch point; a wall between the body and the launch point starts it
// at the body with a pending move there (flag 0x100); the owner bits. What
// each released item becomes: its object, timer, owner, launch speed, spin,
// bounce figures and sound; the rocket loaded in the launcher, placed at the
// muzzle each frame and fired as the flying rocket; the tank shell from the
// gun of the tank on screen.
#include <gtest/gtest.h>

#include "level/stan_fixture.h"
#include "prop/box_model.h"
#include "prop/effects_probe.h"
#include "prop/prop_fixture.h"

#include "audio/sndplayer.h"
#include "game/core/dyn.h"
#include "game/level/lvl.h"
#include "game/model/gamemath.h"
#include "game/model/modelinst.h"
#include "game/model/modeltypes.h"
#include "game/player/gunfire.h"
#include "game/player/player.h"
#include "game/player/tank.h"
#include "game/prop/objmove.h"
#include "game/prop/projectile.h"
#include "game/prop/propmodels.h"
#include "game/prop/setupfile.h"
#include "game/prop/weaponobj.h"
#include "port_mem.h"
#include "random.h"
#include "snd.h"

#include <math.h>
#include <string.h>

#include <algorithm>
#include <deque>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// The object models the thrown, launched and loaded items become.
const s32 kThrownModels[] = {186, 196, 201, 202, 203};

class GunThrow : public ::testing::Test {
protected:
    void SetUp() override {
        savedClock = g_ClockTimer;
        savedDelta = g_GlobalTimerDelta;
        ASSERT_TRUE(pool.ok());
        objEffectsReset();
        stanBindOneRoom(stan);
        g_ClockTimer = 0;
        me = testPlayerAt({{500, 0, 500}});
        me->stan = stan.at(0);
        matrix_4x4_set_identity(&id);
        // The thrown items' models: a small box each, at a scale that shows.
        propModelHeader(0);  // the table filled before rows are borrowed
        for (size_t i = 0; i < std::size(kThrownModels); i++) {
            savedRows[i] = PitemZ_entries[kThrownModels[i]];
            PitemZ_entries[kThrownModels[i]] = {&box.header, "PtestthrownZ", 0.5f};
        }
        modelmgrResetSlotCounts();
        modelmgrAllocateModelSlots(16);
        weaponPoolsReset();
    }
    void TearDown() override {
        objEffectsReset();
        weaponPoolsReset();
        for (size_t i = 0; i < std::size(kThrownModels); i++) PitemZ_entries[kThrownModels[i]] = savedRows[i];
        modelmgrResetSlotCounts();
        reset_play_data_ptrs();
        portSndKillAllSfx(nullptr);
        g_ClockTimer = savedClock;
        g_GlobalTimerDelta = savedDelta;
        if (madeFrameMemory) {
            memcpy(g_VtxBuffers, savedVtx, sizeof savedVtx);
            g_GfxActiveBufferIndex = savedActive;
            g_GfxMemPos = savedMemPos;
        }
    }
    // A frame's data area of the test's own (the loaded rocket's matrices
    // come from there), whatever an earlier test left in the frame memory.
    void frameMemory() {
        memcpy(savedVtx, g_VtxBuffers, sizeof savedVtx);
        savedActive = g_GfxActiveBufferIndex;
        savedMemPos = g_GfxMemPos;
        madeFrameMemory = true;
        g_VtxBuffers[0] = frameData;
        g_VtxBuffers[1] = g_VtxBuffers[2] = frameData + sizeof frameData;
        g_GfxActiveBufferIndex = 0;
        g_GfxMemPos = frameData;
    }
    // The second of two players, standing where the first stood: its number
    // goes into the owner bits, and a match's mines run shorter.
    PropRecord *secondOfTwo() {
        reset_play_data_ptrs();
        init_player_data_ptrs_construct_viewports(2);
        set_cur_player(1);
        PropRecord *prop = chrpropAllocate();
        prop->type = PROP_TYPE_VIEWER;
        prop->pos = me->pos;
        prop->stan = stan.at(0);
        prop->rooms[0] = PROP_ROOM_END;
        g_CurrentPlayer->prop = prop;
        return prop;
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
    BoxModel box{-2.0f, 2.0f, -2.0f, 2.0f, -2.0f, 2.0f, 2.0f, 1};
    ItemModelFileRecord savedRows[std::size(kThrownModels)] = {};
    s32 savedClock = 0;
    f32 savedDelta = 0;
    alignas(DYN_ALIGN) u8 frameData[4096];
    u8 *savedVtx[DYN_BUFFER_COUNT + 1] = {}, *savedMemPos = nullptr;
    u8 savedActive = 0;
    bool madeFrameMemory = false;
    Mtxf viewToWorld, worldToCam;  // the view the player throws in
};

// The rotation part of m (its translation cleared).
Mtxf rotationOf(const Mtxf &m) {
    Mtxf r = m;
    r.m[3][0] = r.m[3][1] = r.m[3][2] = 0;
    r.m[3][3] = 1;
    return r;
}

// The inverse of a rotation followed by a translation.
Mtxf invertRigid(const Mtxf &m) {
    Mtxf r;
    matrix_4x4_set_identity(&r);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) r.m[i][j] = m.m[j][i];
    coord3d t = {{m.m[3][0], m.m[3][1], m.m[3][2]}}, back;
    matrix_4x4_rotate_vector(&r, &t, &back);
    r.m[3][0] = -back.x;
    r.m[3][1] = -back.y;
    r.m[3][2] = -back.z;
    return r;
}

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

// Each item released from the hand (through the release step, as a frame's
// firing does) becomes one weapon object in flight: the model and item the
// item makes, its timer, the thrower's prop and number as owner, a launch
// speed along the shot ray in world space plus the lift and the thrower's
// own movement, the launch point (the gun's place for hand throws, the
// muzzle for rounds), the orientation of the gun, the spin, the bounce
// figures and the sound at the throw. The rocket is loaded first, drawn at
// the muzzle, and that very object is fired; afterwards the launcher no
// longer drags it back.
TEST_F(GunThrow, EachReleasedItemFliesAsItsOwnObject) {
    enum Spin { kRandomSpin, kKnifeSpin, kNoSpin, kSpinUnsaid };
    const s32 kAny = -100, kUnset = -1;
    struct Row {
        const char *what;
        s32 item, hand;
        s32 model, made;  // the object's model and item (kAny: not said)
        f32 speed, lift;
        bool fromMuzzle;  // rounds leave the muzzle, hand throws the gun's place
        bool still;       // thrower still, looking level, gun unturned
        s32 timer;
        f32 bounce, slide;  // restitution and sliding friction (kUnset: not set here)
        Spin spin;
        s32 sound;  // asked for at the release (kUnset: none; kAny: the knife's whoosh, drawn)
    } const rows[] = {
        {"grenade", ITEM_GRENADE, 0, 196, ITEM_GRENADE, 16.666666f, 5, false, false, 140, 0.3f, 0.13333333f,
         kRandomSpin, 4},
        {"knife", ITEM_THROWKNIFE, 0, 186, ITEM_THROWKNIFE, 25, 5, false, true, -1, 0.1f, 0, kKnifeSpin, kAny},
        {"grenade launcher", ITEM_GRENADELAUNCH, 1, 203, ITEM_GRENADEROUND, 33.333332f, 0, true, false, 1200, 0.3f,
         0.13333333f, kNoSpin, kUnset},
        {"timed mine", ITEM_TIMEDMINE, 0, 201, kAny, 16.666666f, 5, false, false, 180, 0.1f, 0, kRandomSpin, 4},
        {"rocket launcher", ITEM_ROCKETLAUNCH, 0, 202, ITEM_ROCKETROUND, 3 * 1.111111f, 0, true, false, -1, kUnset,
         kUnset, kSpinUnsaid, 1},
    };
    const coord3d gunAt = {{520, 40, 470}}, muzzleAt = {{530, 45, 460}}, eye = {{500, 60, 500}};
    frameMemory();
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        PropRecord *thrower = secondOfTwo();
        player *p = g_CurrentPlayer;
        p->last_z_trigger_timer = 100;
        // Moving 6, 2, -3 over a frame of two ticks, unless still.
        g_ClockTimer = 2;
        g_GlobalTimerDelta = 2;
        const coord3d motion = r.still ? coord3d{{0, 0, 0}} : coord3d{{3, 1, -1.5f}};
        p->jarnprevpos = {{thrower->pos.x - 2 * motion.x, thrower->pos.y - 2 * motion.y,
                           thrower->pos.z - 2 * motion.z}};
        // The view: pitched up unless level; the crosshair in its middle.
        matrix_4x4_set_rotation_around_x(r.still ? 0.0f : 0.3f, &viewToWorld);
        viewToWorld.m[3][0] = eye.x;
        viewToWorld.m[3][1] = eye.y;
        viewToWorld.m[3][2] = eye.z;
        worldToCam = invertRigid(viewToWorld);
        p->viewtoworldmtxf = &viewToWorld;
        p->worldtocamf = &worldToCam;
        p->crosshair_angle = {p->c_screenleft + p->c_halfwidth, p->c_screentop + p->c_halfheight};
        // The gun: turned about y unless still, at its place; the muzzle ahead.
        PlayerHand *h = &p->hands[r.hand];
        h->weaponnum = r.item;
        h->weapon_ammo_in_magazine = 1;
        matrix_4x4_set_rotation_around_y(r.still ? 0.0f : 0.5f, &h->throw_item_pos_related);
        h->throw_item_pos_related.m[3][0] = gunAt.x;
        h->throw_item_pos_related.m[3][1] = gunAt.y;
        h->throw_item_pos_related.m[3][2] = gunAt.z;
        h->muzzle_pos = muzzleAt;
        const Mtxf gunTurn = rotationOf(h->throw_item_pos_related);

        ObjectRecord *loaded = nullptr;
        if (r.item == ITEM_ROCKETLAUNCH) {
            currentPlayerCreateRocket(r.hand);
            loaded = h->rocket;
            ASSERT_NE(loaded, nullptr);
            EXPECT_EQ(loaded->obj, r.model);
            EXPECT_EQ(((WeaponObjRecord *)loaded)->weaponnum, r.made);
            EXPECT_EQ(((WeaponObjRecord *)loaded)->timer, 1);
            EXPECT_EQ(h->firedrocket, 0);
            currentPlayerCreateRocket(r.hand);
            EXPECT_EQ(h->rocket, loaded) << "one rocket loaded at a time";
            // Drawn at the muzzle with the gun's turn, on the thrower's tile.
            gunUpdateAttachedRocket(r.hand);
            ASSERT_NE(loaded->prop, nullptr);
            EXPECT_FLOAT_EQ(loaded->prop->pos.x, muzzleAt.x);
            EXPECT_FLOAT_EQ(loaded->prop->pos.y, muzzleAt.y);
            EXPECT_FLOAT_EQ(loaded->prop->pos.z, muzzleAt.z);
            EXPECT_EQ(loaded->prop->stan, thrower->stan);
            const f32 scale = loaded->model->scale;
            for (int i = 0; i < 3; i++)
                for (int j = 0; j < 3; j++)
                    EXPECT_NEAR(loaded->mtx.m[i][j], gunTurn.m[i][j] * scale, 1e-5f) << i << j;
            EXPECT_TRUE(loaded->prop->flags & PROPFLAG_ONSCREEN);
            coord3d cam;
            matrix_4x4_transform_vector(&worldToCam, &muzzleAt, &cam);
            EXPECT_NEAR(loaded->prop->zDepth, -cam.z, 1e-3f);
        }

        // What the release draws: the spin, the shot ray's spread, then the
        // knife's turn and its whoosh.
        const u64 seed = g_randomSeed;
        coord3d unused;
        Mtxf randomSpin;
        objRandomVelocityAndSpin(&unused, &randomSpin);
        Draws after;
        for (int i = 0; i < 4; i++) after.next();
        const f32 knifeU = after.unit();
        const s32 whoosh = 95 + (s32)(after.next() % 3);
        g_randomSeed = seed;
        g_sndTestLog.askedCount = 0;

        h->weapon_firing_status = 1;
        gunReleaseHand(r.hand);

        WeaponObjRecord *w = nullptr;
        for (WeaponObjRecord &slot : g_WeaponSlots)
            if (slot.base.prop && slot.base.obj == r.model && slot.base.projectile &&
                slot.base.projectile->ownerprop == thrower)
                w = &slot;
        ASSERT_NE(w, nullptr);
        ObjectRecord *o = &w->base;
        if (loaded) {
            EXPECT_EQ(o, loaded) << "the loaded rocket is the one fired";
            EXPECT_EQ(h->firedrocket, 1);
        }
        if (r.made != kAny) {
            EXPECT_EQ(w->weaponnum, r.made);
        }
        EXPECT_EQ(w->timer, r.timer);
        EXPECT_EQ((o->runtime_bitflags >> 17) & 3u, 1u) << "the thrower's number";
        ASSERT_TRUE(o->runtime_bitflags & RUNTIMEBITFLAG_HASPROJECTILE);
        Projectile *pr = o->projectile;
        EXPECT_EQ(pr->obj, o);
        EXPECT_TRUE(pr->flags & PROJECTILEFLAG_AIRBORNE);
        EXPECT_EQ((pr->flags & PROJECTILEFLAG_BOUNCEMIN) != 0, !r.fromMuzzle) << "hand throws only";
        EXPECT_EQ(pr->refreshrate, 60);

        // Launched along the ray at the item's speed, plus lift and movement.
        const coord3d ahead = {{0, 0, -1}};
        coord3d dir;
        matrix_4x4_rotate_vector(&viewToWorld, &ahead, &dir);
        EXPECT_NEAR(pr->speed.x, dir.x * r.speed + motion.x, 1e-4f);
        EXPECT_NEAR(pr->speed.y, dir.y * r.speed + r.lift + motion.y, 1e-4f);
        EXPECT_NEAR(pr->speed.z, dir.z * r.speed + motion.z, 1e-4f);
        if (r.still) {
            EXPECT_NEAR(pr->speed.x, 0, 1e-5f);
            EXPECT_NEAR(pr->speed.y, 5, 1e-5f);
            EXPECT_NEAR(pr->speed.z, -25, 1e-5f) << "25 a tick straight ahead";
        }
        const coord3d &from = r.fromMuzzle ? muzzleAt : gunAt;
        EXPECT_FLOAT_EQ(o->prop->pos.x, from.x);
        EXPECT_FLOAT_EQ(o->prop->pos.y, from.y);
        EXPECT_FLOAT_EQ(o->prop->pos.z, from.z);
        EXPECT_FALSE(pr->flags & PROJECTILEFLAG_LAUNCHMOVE) << "a clear path";

        // Turned as the gun is (the knife laid flat: its z axis reversed, x
        // and y swapped), at the model's scale.
        const f32 scale = o->model->scale;
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) {
                if (r.item != ITEM_THROWKNIFE) {
                    EXPECT_NEAR(o->mtx.m[i][j], gunTurn.m[i][j] * scale, 1e-5f) << i << j;
                } else {
                    const f32 want = i == 2 && j == 2 ? -scale : (i + j == 1 ? scale : 0.0f);
                    const f32 got = i + j == 1 ? fabsf(o->mtx.m[i][j]) : o->mtx.m[i][j];
                    EXPECT_NEAR(got, want, 1e-5f) << i << j;
                }
            }

        if (r.bounce != kUnset) {
            EXPECT_FLOAT_EQ(pr->unk8C, r.bounce);
            EXPECT_FLOAT_EQ(pr->unk94, r.slide);
        }
        switch (r.spin) {
        case kRandomSpin:
            for (int i = 0; i < 4; i++)
                for (int j = 0; j < 4; j++) EXPECT_FLOAT_EQ(pr->mtx.m[i][j], randomSpin.m[i][j]) << i << j;
            break;
        case kKnifeSpin: {
            const f32 turn = 360.0f / (12.1f + knifeU) * (f32)M_PI / 180.0f;
            EXPECT_NEAR(pr->mtx.m[1][1], 1, 1e-5f);
            EXPECT_NEAR(pr->mtx.m[0][0], cosf(turn), 1e-5f);
            EXPECT_NEAR(pr->mtx.m[2][2], cosf(turn), 1e-5f);
            EXPECT_NEAR(fabsf(pr->mtx.m[0][2]), sinf(turn), 1e-5f);
            EXPECT_TRUE(o->runtime_bitflags & RUNTIMEBITFLAG_THROWING_KNIFE_RELATED);
            break;
        }
        case kNoSpin:
            for (int i = 0; i < 4; i++)
                for (int j = 0; j < 4; j++) EXPECT_FLOAT_EQ(pr->mtx.m[i][j], i == j ? 1.0f : 0.0f) << i << j;
            break;
        case kSpinUnsaid: break;
        }

        std::vector<s32> asked(g_sndTestLog.asked, g_sndTestLog.asked + std::min(g_sndTestLog.askedCount, SND_TEST_ASKED));
        const s32 sound = r.sound == kAny ? whoosh : r.sound;
        EXPECT_EQ(asked, sound == kUnset ? std::vector<s32>{} : std::vector<s32>{sound});

        if (loaded) {
            // Thrust along the ray, climbing from its start height; the
            // engine sound in the first slot.
            EXPECT_TRUE(pr->flags & PROJECTILEFLAG_LAUNCHING);
            EXPECT_TRUE(pr->flags & PROJECTILEFLAG_RISING);
            EXPECT_NEAR(pr->unk10.x, dir.x * 1.111111f, 1e-5f);
            EXPECT_NEAR(pr->unk10.y, dir.y * 1.111111f, 1e-5f);
            EXPECT_NEAR(pr->unk10.z, dir.z * 1.111111f, 1e-5f);
            EXPECT_FLOAT_EQ(pr->unkB0, o->prop->pos.y);
            EXPECT_FLOAT_EQ(pr->unkB4, pr->speed.y);
            ASSERT_NE(pr->sounds[0], nullptr);
            EXPECT_EQ(sndTestSoundNumber(pr->sounds[0]), 1);
            // The next frame's update leaves the flying rocket on its way.
            h->muzzle_pos = {{540, 50, 450}};
            gunUpdateAttachedRocket(r.hand);
            EXPECT_FLOAT_EQ(o->prop->pos.x, muzzleAt.x);
            EXPECT_FLOAT_EQ(o->prop->pos.z, muzzleAt.z);
        }
    }
}

// The tank a player rides: its gun's tip (switch 4) drawn 300 ahead of the
// view, a little right and up. In the game's memory, where the model walks
// look.
struct TankTip {
    ModelNode root = {}, tip = {};
    ModelRoData rootData = {}, tipData = {};
    ModelNode *switches[5] = {};
    ModelFileHeader header = {};
    Mtxf drawn[2];
    Model model = {};
    TankRecord tank = {};
    static void *operator new(size_t bytes) { return portAllocHigh((uint32_t)bytes); }
    static void operator delete(void *) {}
    TankTip() {
        root.Opcode = MODELNODE_OPCODE_GROUP;
        root.Data = &rootData;
        root.Child = &tip;
        rootData.Group.MatrixID0 = rootData.Group.MatrixID1 = rootData.Group.MatrixID2 = 0;
        tip.Opcode = MODELNODE_OPCODE_GROUP;
        tip.Data = &tipData;
        tip.Parent = &root;
        tipData.Group.MatrixID0 = tipData.Group.MatrixID1 = tipData.Group.MatrixID2 = 1;
        switches[4] = &tip;
        header.RootNode = &root;
        header.Switches = switches;
        header.numSwitches = 5;
        header.numMatrices = 2;
        header.isLoaded = 1;
        matrix_4x4_set_identity(&drawn[0]);
        matrix_4x4_set_identity(&drawn[1]);
        drawn[1].m[3][0] = 10, drawn[1].m[3][1] = 20, drawn[1].m[3][2] = -300;
        model.obj = &header;
        model.render_pos = drawn;
        model.scale = 1.0f;
        tank.base.header.type = PROPDEF_TANK;
        tank.base.model = &model;
    }
};

// A tank shell leaves the gun of the tank on screen, along the gun; with the
// tank off screen, the rider's body along the crosshair's ray.
TEST_F(GunThrow, ATankShellLeavesTheOnScreenTanksGun) {
    std::unique_ptr<TankTip> tank(new TankTip);
    PropRecord *tankProp = chrpropAllocate();
    tankProp->type = PROP_TYPE_OBJ;
    tankProp->obj = &tank->tank.base;
    tank->tank.base.prop = tankProp;
    PropRecord *savedTank = g_PlayerTankProp;
    const f32 savedAngles[3] = {g_TankOrientationAngle, g_TankTurretOrientationAngleRad, g_TankTurretVerticalAngle};
    g_PlayerTankProp = tankProp;
    g_TankOrientationAngle = g_TankTurretOrientationAngleRad = g_TankTurretVerticalAngle = 0.0f;  // the gun along +z
    const struct Row {
        const char *what;
        bool onscreen;
        coord3d from;
        f32 speedZ;
    } rows[] = {
        {"tank on screen", true, {{510, 80, 200}}, GUN_TANKSHELL_SPEED},
        {"tank off screen", false, {{500, 0, 500}}, -GUN_TANKSHELL_SPEED},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        PropRecord *rider = secondOfTwo();
        player *p = g_CurrentPlayer;
        p->jarnprevpos = rider->pos;  // still
        g_ClockTimer = 2;
        g_GlobalTimerDelta = 2;
        // The view at (500, 60, 500), unturned; the crosshair straight ahead.
        matrix_4x4_set_identity(&viewToWorld);
        viewToWorld.m[3][0] = 500, viewToWorld.m[3][1] = 60, viewToWorld.m[3][2] = 500;
        p->viewtoworldmtxf = &viewToWorld;
        p->mtxcamtoworldf = &viewToWorld;
        p->crosshair_angle = {p->c_screenleft + p->c_halfwidth, p->c_screentop + p->c_halfheight};
        p->hands[0].weaponnum = ITEM_TANKSHELLS;
        tankProp->flags = r.onscreen ? PROPFLAG_ONSCREEN : 0;
        gunFireTankShell(0);
        WeaponObjRecord *w = nullptr;
        for (WeaponObjRecord &slot : g_WeaponSlots)
            if (slot.base.prop && slot.base.projectile && slot.base.projectile->ownerprop == rider) w = &slot;
        ASSERT_NE(w, nullptr);
        EXPECT_FLOAT_EQ(w->base.prop->pos.x, r.from.x);
        EXPECT_FLOAT_EQ(w->base.prop->pos.y, r.from.y);
        EXPECT_FLOAT_EQ(w->base.prop->pos.z, r.from.z);
        EXPECT_NEAR(w->base.projectile->speed.z, r.speedZ, 1e-3f);
        EXPECT_TRUE(w->base.projectile->flags & PROJECTILEFLAG_LAUNCHING);
    }
    g_PlayerTankProp = savedTank;
    g_TankOrientationAngle = savedAngles[0];
    g_TankTurretOrientationAngleRad = savedAngles[1];
    g_TankTurretVerticalAngle = savedAngles[2];
}

}  // namespace
