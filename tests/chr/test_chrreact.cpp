// The reaction and one-shot action states on seeded draws: the shared
// body-fall sounds of dying characters and the second fall, the grenade
// throw's frames, the dodge decisions by the player's direction, surrender
// with and without weapons, the jump aside's choice by the weapons held, the
// look-around, the alarm, the intro and the sideways run.
#include "chr/chr_fixture.h"

#include "deb.h"
#include "game/chr/animations.h"
#include "game/chr/chraction.h"
#include "game/chr/chrreact.h"
#include "game/model/animtable.h"
#include "game/player/items.h"
#include "game/player/player.h"
#include "game/prop/alarm.h"
#include "game/prop/objdamage.h"
#include "game/prop/projectile.h"
#include "random.h"
#include "snd.h"

#include <math.h>
#include <string.h>

#include <functional>
#include <string>

namespace {

#define REACT_FRAMES 200
#define BACKWARDS_FRAMES 120

class ChrReact : public ChrStage {
  protected:
    void SetUp() override {
        ChrStage::SetUp();
        if (HasFatalFailure()) return;
        openFloor(2);
        if (HasFatalFailure()) return;
        savedSeed = g_randomSeed;
        savedThud = thud_index;
        savedGlobal = g_GlobalTimer;
        // Every named place of the list is a record of its own, long enough
        // for every frame the states use.
        memcpy(savedList, animation_table_ptrs1, sizeof savedList);
        for (s32 i = 0; i < ANIMTABLE_LIST1_ENTRIES; i++) {
            records[i] = {};
            records[i].unk04 = i == ANIM_jump_backwards ? BACKWARDS_FRAMES : REACT_FRAMES;
            animation_table_ptrs1[i] = (u32)(uintptr_t)&records[i];
        }
        projectilesReset();
        alarmDeactivate();
        portSndKillAllSfx(nullptr);
    }
    void TearDown() override {
        alarmDeactivate();
        debCallTraceEnd();
        memcpy(animation_table_ptrs1, savedList, sizeof savedList);
        g_randomSeed = savedSeed;
        thud_index = savedThud;
        g_GlobalTimer = savedGlobal;
        reset_play_data_ptrs();
        projectilesReset();
        portSndKillAllSfx(nullptr);
        ChrStage::TearDown();
    }
    ChrRecord *spawn(f32 x = 500.0f, f32 z = 500.0f) {
        coord3d pos = {{x, 0.0f, z}};
        Model *m = newModel();
        if (!m) return nullptr;
        PropRecord *p = chrAllocate(m, &pos, 0.0f, floor, nullptr);
        return p ? p->chr : nullptr;
    }
    ModelAnimation *anim(ANIMATIONS a) { return &records[a]; }
    // The player at a heading from the character (0 straight ahead of a
    // character facing +z), 300 units away.
    void playerAt(ChrRecord *c, f32 degrees) {
        const f32 t = degrees * 3.1415927f / 180.0f;
        testPlayerAt({{c->prop->pos.x + 300.0f * sinf(t), 0.0f, c->prop->pos.z + 300.0f * cosf(t)}});
    }
    // A weapon object of an item held in a hand (1 the left).
    PropRecord *hold(ChrRecord *c, s32 hand, s32 item) {
        const s32 rooms[] = {1, -1};
        PropRecord *p = pool->addProp(PROP_TYPE_WEAPON, rooms);
        if (!p) return nullptr;
        WeaponObjRecord &w = weapons[hand];
        w = {};
        w.weaponnum = (s8)item;
        w.base.prop = p;
        p->weapon = &w.base;
        c->weapons_held[hand] = p;
        return p;
    }
    static s32 dropOf(PropRecord *w) {
        ObjectRecord *o = w->obj;
        return (o->runtime_bitflags & RUNTIMEBITFLAG_HASPROJECTILE) && o->projectile ? o->projectile->droptype
                                                                                     : -1;
    }
    // The first item of the list with (or without) the one-handed flag.
    static s32 itemWhere(bool oneHanded) {
        for (s32 item = ITEM_KNIFE; item <= ITEM_ROCKETLAUNCH; item++) {
            if ((jarnwalkItemCheckBitflags(item, WEAPONSTATBITFLAG_ONEHANDED) != 0) == oneHanded) return item;
        }
        return -1;
    }
    // Draws from the generator at seed, the generator left as it was.
    static std::vector<u32> draws(u64 seed, s32 n) {
        const u64 saved = g_randomSeed;
        g_randomSeed = seed;
        std::vector<u32> d;
        for (s32 i = 0; i < n; i++)
            d.push_back(randomGetNext());
        g_randomSeed = saved;
        return d;
    }

    ModelAnimation records[ANIMTABLE_LIST1_ENTRIES] = {};
    WeaponObjRecord weapons[2] = {};

  private:
    u32 savedList[ANIMTABLE_LIST1_ENTRIES + 1] = {};
    u64 savedSeed = 0;
    s32 savedThud = 0, savedGlobal = 0;
};

// Characters dying one after the other play the body-fall sounds in turn,
// from one index they share, starting again after the eleventh; a death with
// both thud frames plays two, a frame of -1 none, a frame not yet reached
// none until it is.
TEST_F(ChrReact, ConsecutiveDeathsPlayConsecutiveThuds) {
    ChrRecord *a = spawn(300.0f, 300.0f), *b = spawn(700.0f, 700.0f);
    ASSERT_TRUE(a && b);
    thud_index = 9;
    struct Case {
        ChrRecord *chr;
        f32 thud1, thud2, frame;
        s32 sounds;
    } const cases[] = {
        {a, 5, -1, 10, 1},  // 9: E3
        {b, 5, -1, 10, 1},  // 10: the roll-over
        {a, 5, 8, 10, 2},   // wraps: 0 and 1
        {b, -1, -1, 10, 0}, // none wanted
        {a, 30, -1, 10, 0}, // not reached yet
        {b, 3, -1, 3, 1},   // 2: reached on the frame
    };
    s32 want = 9;
    const s32 expectSounds[] = {123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133};
    EXPECT_EQ(memcmp(g_ChrThudSounds, expectSounds, sizeof expectSounds), 0);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.frame + 100 * k.thud1);
        ChrRecord *c = k.chr;
        c->actiontype = ACT_DIE;
        c->act_die.thudframe1 = k.thud1;
        c->act_die.thudframe2 = k.thud2;
        modelSetAnimation(c->model, anim(ANIM_death_neck), 0, k.frame, 0.5f, 0.0f);
        const s32 started = g_sndTestLog.started;
        s32 last = -1;
        for (s32 n = 0; n < 2; n++) {
            chrlvTickDie(c);
            if (n == 0) last = g_sndTestLog.lastSound;
        }
        EXPECT_EQ(g_sndTestLog.started - started, k.sounds) << "each thud plays once";
        if (k.sounds) {
            want = (want + k.sounds) % CHR_THUD_SOUNDS;
            EXPECT_EQ(last, g_ChrThudSounds[(want + CHR_THUD_SOUNDS - 1) % CHR_THUD_SOUNDS]);
        }
        EXPECT_EQ(thud_index, want);
        EXPECT_EQ(c->actiontype, ACT_DIE) << "the fall goes on";
    }
}

// The end of a death: dead with the fade not started, awake; after the
// left-leg death a second, slower fall backwards first (mirrored for the
// right gun hand), from frame 50, ramped to 0.5 over the rest of it. The
// watchers hear of the death on every tick but the second fall's start.
TEST_F(ChrReact, DeathEndsDeadOrFallsAgain) {
    ChrRecord *c = spawn();
    ASSERT_NE(c, nullptr);
    debCallTraceBegin();
    for (s32 gunhand : {0, 1}) {
        SCOPED_TRACE(gunhand);
        c->actiontype = ACT_DIE;
        c->sleep = 5;
        c->act_die.thudframe1 = c->act_die.thudframe2 = -1.0f;
        c->aimendcount = 0;
        modelSetAnimation(c->model, anim(ANIM_death_left_leg), gunhand, 40.0f, 0.5f, 0.0f);
        modelSetAnimEndFrame(c->model, 40.0f);
        const s32 told = debCallCount("chrlvIterateGuardSeeShotDie:died");
        chrlvTickDie(c);
        EXPECT_EQ(debCallCount("chrlvIterateGuardSeeShotDie:died"), told);
        EXPECT_EQ(c->actiontype, ACT_DIE);
        EXPECT_EQ(c->model->anim, anim(ANIM_jump_backwards));
        EXPECT_EQ(c->model->gunhand, gunhand == 0 ? 1 : 0);
        EXPECT_FLOAT_EQ(modelGetAnimFrame(c->model), 50.0f);
        const f32 units = BACKWARDS_FRAMES - 1 - 50;
        EXPECT_FLOAT_EQ(c->model->unk88, units) << "the blend";
        EXPECT_FLOAT_EQ(c->model->oldspeed, 0.3f);
        EXPECT_FLOAT_EQ(c->model->newspeed, 0.5f);
        EXPECT_FLOAT_EQ(c->model->timespeed, units);
        // The second fall ends: dead.
        modelSetAnimFrame(c->model, BACKWARDS_FRAMES - 1);
        chrlvTickDie(c);
        EXPECT_EQ(c->actiontype, ACT_DEAD);
        EXPECT_EQ(c->act_dead.allowfade, -1);
        EXPECT_EQ(c->sleep, 0);
        EXPECT_EQ(c->aimendcount, 10) << "stopped firing";
        EXPECT_EQ(debCallCount("chrlvIterateGuardSeeShotDie:died"), told + 1);
    }
}

// The grenade throw: the hold bit goes at frame 20, the fuse is lit from 61,
// the grenade is let go from 119; the thrower turns toward the player only
// from frame 87 to 110; it stands once the throw has ended.
TEST_F(ChrReact, GrenadeFrames) {
    ChrRecord *c = spawn();
    ASSERT_NE(c, nullptr);
    playerAt(c, 180.0f);
    PropRecord *w = hold(c, 1, ITEM_GRENADE);
    ASSERT_NE(w, nullptr);
    g_ClockTimer = 1;
    g_randomSeed = 5;
    chrlvThrowGrenade(c, g_CurrentPlayer->prop, 1, 1);
    EXPECT_EQ(c->actiontype, ACT_THROWGRENADE);
    EXPECT_EQ(c->model->anim, anim(ANIM_fire_throw_grenade));
    EXPECT_EQ(c->model->gunhand, 1);
    EXPECT_FLOAT_EQ(modelGetAnimFrame(c->model), 0.0f) << "from the draw when it must be equipped";
    EXPECT_FLOAT_EQ(modelGetAnimEndFrame(c->model), 193.0f);
    EXPECT_EQ(c->act_throwgrenade.hand, 1u);
    struct Case {
        f32 frame;
        bool held, lit, dropped, turns;
    } const cases[] = {
        {19, true, false, false, false}, {20, false, false, false, false}, {60, false, false, false, false},
        {61, false, true, false, false}, {86, false, true, false, false},  {87, false, true, false, true},
        {110, false, true, false, true}, {111, false, true, false, false}, {118, false, true, false, false},
        {119, false, true, true, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.frame);
        weapons[1].base.runtime_bitflags |= CHR_GRENADE_HELD_BIT;
        weapons[1].timer = 0;
        setsubroty(c->model, 0.0f);
        modelSetAnimFrame(c->model, k.frame);
        chrlvTickThrowGrenade(c);
        EXPECT_EQ((weapons[1].base.runtime_bitflags & CHR_GRENADE_HELD_BIT) != 0, k.held);
        EXPECT_EQ(weapons[1].timer, k.lit ? CHR_GRENADE_FUSE_UNITS : 0);
        EXPECT_EQ(dropOf(w) == DROPTYPE_THROWGRENADE, k.dropped);
        EXPECT_EQ((c->hidden & CHRHIDDEN_DROP_HELD_ITEMS) != 0, k.dropped);
        EXPECT_EQ(getsubroty(c->model) != 0.0f, k.turns);
        EXPECT_EQ(c->actiontype, ACT_THROWGRENADE);
    }
    // The turn's pace: the reaction-scaled speed (0.6, 1.0) of one unit.
    const f32 step = 0.06283186f * chrlvReactionScaledSpeed(c, 0.6f, 1.0f) * c->model->playspeed;
    setsubroty(c->model, 0.0f);
    modelSetAnimFrame(c->model, 90.0f);
    chrlvTickThrowGrenade(c);
    EXPECT_NEAR(fminf(getsubroty(c->model), 6.2831855f - getsubroty(c->model)), step, 1e-4f);
    // Ended: standing.
    modelSetAnimFrame(c->model, 193.0f);
    chrlvTickThrowGrenade(c);
    EXPECT_EQ(c->actiontype, ACT_STAND);
    objFreeEmbedmentOrProjectile(w);
}

// Dodges start only with the player roughly ahead or behind, never at 90
// degrees; the side whose clearance is tried first is 1 - a drawn bit. A hit
// character dodges only with leave to move; dying or dead ones never.
TEST_F(ChrReact, DodgesOnlyAheadOrBehind) {
    ChrRecord *c = spawn();
    ASSERT_NE(c, nullptr);
    struct Case {
        f32 degrees;
        u8 state;
        u32 flags;
        bool dodges;
    } const cases[] = {
        {0, ACT_STAND, 0, true},    {30, ACT_STAND, 0, true},
        {90, ACT_STAND, 0, false},  {270, ACT_STAND, 0, false},
        {180, ACT_STAND, 0, true},  {120, ACT_STAND, 0, false},
        {60, ACT_STAND, 0, false},  {300, ACT_STAND, 0, false},
        {220, ACT_STAND, 0, true},  {240, ACT_STAND, 0, false},
        {150, ACT_STAND, 0, true},  {340, ACT_STAND, 0, true},
        {0, ACT_ARGH, 0, false},    {0, ACT_ARGH, CHRFLAG_00000200, true},
        {0, ACT_DIE, 0, false},     {0, ACT_DEAD, 0, false},
        {0, ACT_PREARGH, 0, false},
    };
    for (s32 jump = 0; jump < 2; jump++) {
        for (const Case &k : cases) {
            SCOPED_TRACE(std::to_string(jump) + " " + std::to_string(k.degrees) + " " +
                         std::to_string(k.state));
            c->actiontype = k.state;
            c->chrflags = k.flags;
            c->model->anim = nullptr;
            setsubroty(c->model, 0.0f);
            playerAt(c, k.degrees);
            const std::vector<u32> d = draws(77, 3);
            g_randomSeed = 77;
            const s32 r = jump ? actor_hops_sideways(c) : actor_steps_sideways(c);
            EXPECT_EQ(r, k.dodges ? 1 : 0);
            if (!k.dodges) {
                EXPECT_EQ(c->actiontype, k.state);
                EXPECT_EQ(g_randomSeed, 77u) << "nothing drawn";
                continue;
            }
            const s32 side = 1 - (s32)(d[0] & 1);
            if (jump) {
                // Unarmed: f is the second draw's bit, b the third's.
                EXPECT_EQ(c->actiontype, ACT_JUMPOUT);
                const s32 f = (s32)(d[1] & 1), b = (s32)(d[2] & 1);
                const bool leftAnim = f == side ? b == 0 : b == 1;
                EXPECT_EQ(c->model->anim,
                          anim(leftAnim ? ANIM_fire_jump_to_side_left : ANIM_fire_jump_to_side_right));
                EXPECT_EQ(c->model->gunhand, f);
            } else {
                // Unarmed: the plain step, mirrored for side 0.
                EXPECT_EQ(c->actiontype, ACT_SIDESTEP);
                EXPECT_EQ(c->model->anim, anim(ANIM_side_step_left));
                EXPECT_EQ(c->model->gunhand, side == 0 ? 1 : 0);
                EXPECT_FLOAT_EQ(modelGetAnimFrame(c->model), 5.0f);
                EXPECT_FLOAT_EQ(modelGetAnimEndFrame(c->model), 27.0f);
            }
            EXPECT_EQ(c->sleep, 0);
        }
    }
}

// Surrender: with weapons in both hands both are let go as a surrender drop
// and the dropping animation loops back to frame 40; without weapons the
// raised arms loop back to 30. Either way the character sleeps 16 and drops
// its carried items; a second surrender changes nothing.
TEST_F(ChrReact, SurrenderDropsBothWeapons) {
    ChrRecord *c = spawn();
    ASSERT_NE(c, nullptr);
    PropRecord *right = hold(c, 0, ITEM_AK47), *left = hold(c, 1, ITEM_WPPK);
    ASSERT_TRUE(right && left);
    debCallTraceBegin();
    c->actiontype = ACT_STAND;
    const std::vector<u32> d = draws(31, 1);
    g_randomSeed = 31;
    chrlvActorThrowWeaponSurrender(c);
    EXPECT_EQ(c->actiontype, ACT_SURRENDER);
    EXPECT_EQ(c->model->anim, anim(ANIM_surrendering_armed_drop_weapon));
    EXPECT_EQ(c->model->gunhand, (s32)(d[0] & 1));
    EXPECT_TRUE(c->model->animlooping);
    EXPECT_FLOAT_EQ(c->model->animloopframe, 40.0f);
    EXPECT_EQ(dropOf(right), DROPTYPE_SURRENDER);
    EXPECT_EQ(dropOf(left), DROPTYPE_SURRENDER);
    EXPECT_TRUE(c->hidden & CHRHIDDEN_DROP_HELD_ITEMS);
    EXPECT_EQ(c->sleep, 16);
    EXPECT_EQ(debCallCount("chrDropItems"), 1);
    // Already surrendering: nothing.
    c->sleep = 3;
    chrlvActorThrowWeaponSurrender(c);
    EXPECT_EQ(c->sleep, 3);
    EXPECT_EQ(debCallCount("chrDropItems"), 1);
    objFreeEmbedmentOrProjectile(right);
    objFreeEmbedmentOrProjectile(left);

    // Unarmed.
    c->weapons_held[0] = c->weapons_held[1] = nullptr;
    c->hidden = 0;
    c->actiontype = ACT_STAND;
    chrlvActorThrowWeaponSurrender(c);
    EXPECT_EQ(c->model->anim, anim(ANIM_surrendering_armed));
    EXPECT_TRUE(c->model->animlooping);
    EXPECT_FLOAT_EQ(c->model->animloopframe, 30.0f);
    EXPECT_EQ(c->sleep, 16);
    EXPECT_EQ(debCallCount("chrDropItems"), 2);
}

// The jump aside's mirror by the weapons held: the left hand alone always
// 1; a two-handed weapon in the right hand alone 0; otherwise a draw. The
// sidestep with a two-handed weapon slides on a second draw.
TEST_F(ChrReact, JumpAndSlideByWeapons) {
    ChrRecord *c = spawn();
    ASSERT_NE(c, nullptr);
    const s32 one = itemWhere(true), two = itemWhere(false);
    ASSERT_GE(one, 0);
    ASSERT_GE(two, 0);
    struct Case {
        const char *what;
        s32 right, left; // items, -1 none
        s32 mirror;      // -1: drawn
    } const cases[] = {
        {"left only", -1, two, 1},        {"left one-handed only", -1, one, 1},
        {"right two-handed", two, -1, 0}, {"right one-handed", one, -1, -1},
        {"both", two, one, -1},           {"none", -1, -1, -1},
    };
    for (const Case &k : cases) {
        for (s32 side : {0, 1}) {
            SCOPED_TRACE(std::string(k.what) + " side " + std::to_string(side));
            c->weapons_held[0] = k.right >= 0 ? hold(c, 0, k.right) : nullptr;
            c->weapons_held[1] = k.left >= 0 ? hold(c, 1, k.left) : nullptr;
            const std::vector<u32> d = draws(1234, 2);
            g_randomSeed = 1234;
            chrlvFireJumpToSideAnimationRelated(c, side);
            const s32 f = k.mirror >= 0 ? k.mirror : (s32)(d[0] & 1);
            const s32 b = (s32)(d[k.mirror >= 0 ? 0 : 1] & 1);
            EXPECT_EQ(c->model->gunhand, f);
            f32 start, end;
            ModelAnimation *want;
            if (f == side) {
                want = anim(b == 0 ? ANIM_fire_jump_to_side_left : ANIM_fire_jump_to_side_right);
                start = b == 0 ? 91.0f : 20.0f;
                end = b == 0 ? 136.0f : 63.0f;
            } else {
                want = anim(b == 1 ? ANIM_fire_jump_to_side_left : ANIM_fire_jump_to_side_right);
                start = b == 1 ? 5.0f : 130.0f;
                end = b == 1 ? 49.0f : 173.0f;
            }
            EXPECT_EQ(c->model->anim, want);
            EXPECT_FLOAT_EQ(modelGetAnimFrame(c->model), start);
            EXPECT_FLOAT_EQ(modelGetAnimEndFrame(c->model), end);
        }
    }
    // A two-handed weapon in the left hand: m = 1; the second bit picks the slide.
    c->weapons_held[0] = nullptr;
    c->weapons_held[1] = hold(c, 1, two);
    for (u64 seed = 1; seed < 40; seed++) {
        const std::vector<u32> d = draws(seed, 1);
        if (!(d[0] & 1)) continue;
        for (s32 side : {0, 1}) {
            g_randomSeed = seed;
            chrlvSideStepAnimationRelated(c, side);
            EXPECT_EQ(c->model->anim, anim(side == 1 ? ANIM_slide_right : ANIM_slide_left)) << side;
            EXPECT_EQ(c->model->gunhand, 1);
            EXPECT_FLOAT_EQ(modelGetAnimEndFrame(c->model), side == 1 ? 32.0f : 34.0f);
        }
        break;
    }
}

// The look-around's end frame comes from a first draw, its mirror from a
// second; the surprise then stands up with a merge of 26 after the raised
// arms and 16 after the look-around.
TEST_F(ChrReact, LookFlusteredAndSurprise) {
    ChrRecord *c = spawn();
    ASSERT_NE(c, nullptr);
    c->speedrating = 40;
    const f32 pairs[3][2] = {{-30, 38}, {-58, 66}, {-88, 96}};
    for (u64 seed : {3ull, 4ull, 5ull, 6ull}) {
        const std::vector<u32> d = draws(seed, 2);
        g_randomSeed = seed;
        chrlvActorLookFlustered(c);
        EXPECT_EQ(c->actiontype, ACT_SURPRISED);
        EXPECT_EQ(c->model->anim, anim(ANIM_look_around));
        const f32 *p = pairs[d[0] % 3];
        EXPECT_FLOAT_EQ(modelGetAnimEndFrame(c->model), chrlvReactionScaledSpeed(c, p[0], p[1]));
        EXPECT_EQ(c->model->gunhand, (s32)(d[1] & 1));
        EXPECT_FLOAT_EQ(modelGetAnimFrame(c->model), 17.0f);
    }
    for (bool arms : {true, false}) {
        if (arms)
            chrlvSurrenderAnimationRelated(c);
        else
            chrlvActorLookFlustered(c);
        EXPECT_EQ(c->actiontype, ACT_SURPRISED);
        chrlvTickSurprised(c);
        EXPECT_EQ(c->actiontype, ACT_SURPRISED) << "not ended";
        modelSetAnimFrame(c->model, modelGetAnimEndFrame(c->model));
        c->model->playspeed = 1.0f;
        chrlvTickSurprised(c);
        EXPECT_EQ(c->actiontype, ACT_STAND);
        EXPECT_EQ(c->sleep, arms ? 26 : 16);
        EXPECT_EQ(c->act_stand.checkfacingwall, 1u);
    }
}

// The alarm goes off from frame 60 of the reach; the intro's first part
// continues with the draw from frame 86 at the same speed, which then stands.
TEST_F(ChrReact, AlarmAndIntro) {
    ChrRecord *c = spawn();
    ASSERT_NE(c, nullptr);
    chrStartAlarmChooseAnimation(c);
    EXPECT_EQ(c->actiontype, ACT_STARTALARM);
    EXPECT_FLOAT_EQ(modelGetAnimFrame(c->model), 40.0f);
    EXPECT_FLOAT_EQ(modelGetAnimEndFrame(c->model), 82.0f);
    modelSetAnimFrame(c->model, 59.0f);
    chrlvTickStartAlarm(c);
    EXPECT_FALSE(alarmIsActive());
    modelSetAnimFrame(c->model, 60.0f);
    chrlvTickStartAlarm(c);
    EXPECT_TRUE(alarmIsActive());
    modelSetAnimFrame(c->model, 82.0f);
    chrlvTickStartAlarm(c);
    EXPECT_EQ(c->actiontype, ACT_STAND);

    c->actiontype = ACT_JARNINTRO;
    modelSetAnimation(c->model, anim(ANIM_idle), 1, 0.0f, 0.35f, 0.0f);
    modelSetAnimEndFrame(c->model, 50.0f);
    modelSetAnimFrame(c->model, 50.0f);
    chrlvTickJarnIntro(c);
    EXPECT_EQ(c->actiontype, ACT_JARNINTRO);
    EXPECT_EQ(c->model->anim, anim(ANIM_fire_standing_draw_one_handed_weapon_fast));
    EXPECT_EQ(c->model->gunhand, 0);
    EXPECT_FLOAT_EQ(modelGetAnimFrame(c->model), 86.0f);
    EXPECT_FLOAT_EQ(modelGetAnimSpeed(c->model), 0.35f);
    EXPECT_FLOAT_EQ(modelGetAnimEndFrame(c->model), 131.0f);
    modelSetAnimFrame(c->model, 131.0f);
    chrlvTickJarnIntro(c);
    EXPECT_EQ(c->actiontype, ACT_STAND);
    EXPECT_EQ(c->act_stand.checkfacingwall, 0u);
}

// The sideways run: not within 180 units of the last walk; then 200 to 400
// units across the line to the player, the other way when that is walled;
// the estimate is the distance over half the running pace, 0 for a run
// that covers no ground.
TEST_F(ChrReact, SidewaysRun) {
    ChrRecord *c = spawn(100.0f, 500.0f);
    ASSERT_NE(c, nullptr);
    f32 savedFigures[ANIMTABLE_LOCOMOTION_COUNT];
    memcpy(savedFigures, g_AnimLocomotionFigures, sizeof savedFigures);
    g_AnimLocomotionFigures[CHR_LOCO_RUNNING_ONE_HANDED] = 4.0f;
    g_AnimLocomotionFigures[CHR_LOCO_RUNNING] = 8.0f;
    setsubroty(c->model, 0.0f);
    playerAt(c, 0.0f); // at (100, 800): the sides are -x and +x
    c->actiontype = ACT_STAND;
    g_GlobalTimer = 1000;
    c->lastwalk60 = 820;
    EXPECT_EQ(actor_jogs_sideways(c), 0);
    c->lastwalk60 = 819;
    for (u64 seed = 1; seed < 60; seed++) {
        const std::vector<u32> d = draws(seed, 2);
        const f32 dist = 200.0f + 200.0f * ((f32)d[0] / 4294967296.0f);
        const s32 side = (s32)(d[1] & 1);
        // Side 1 is (dz, -dx) = (1, 0): +x, open; side 0 is -x, 100 units to the wall.
        c->actiontype = ACT_STAND;
        g_randomSeed = seed;
        ASSERT_EQ(actor_jogs_sideways(c), 1);
        EXPECT_EQ(c->actiontype, ACT_RUNPOS);
        EXPECT_NEAR(c->act_runpos.pos.x, 100.0f + dist, 1e-3f) << side;
        EXPECT_NEAR(c->act_runpos.pos.z, 500.0f, 1e-3f);
        EXPECT_EQ(c->act_runpos.eta60, (s32)(dist / 2.0f));
        EXPECT_FLOAT_EQ(c->act_runpos.neardist, 30.0f);
        EXPECT_EQ(c->model->anim, anim(ANIM_running_one_handed_weapon)) << "unarmed: the one-handed set";
        if (side == 0) break; // the walled side was tried first and refused
    }
    // A two-handed weapon in the left hand: the two-handed run, mirrored.
    ASSERT_NE(hold(c, 1, itemWhere(false)), nullptr);
    coord3d to = {{400.0f, 0.0f, 500.0f}};
    chrlvRunToPosJog(c, &to);
    EXPECT_EQ(c->model->anim, anim(ANIM_running));
    EXPECT_EQ(c->model->gunhand, 1);
    EXPECT_EQ(c->act_runpos.eta60, 75);
    // A running pace of 0: no estimate rather than a division by nothing.
    g_AnimLocomotionFigures[CHR_LOCO_RUNNING] = 0.0f;
    chrlvRunToPosJog(c, &to);
    EXPECT_EQ(c->act_runpos.eta60, 0);
    memcpy(g_AnimLocomotionFigures, savedFigures, sizeof savedFigures);
}

// A hit reaction stands up when it ends (a merge of 26 after the left-leg
// animation, else 16), noting the player as seen; the watchers hear of the
// shot on every tick. The prelude hands the hit back when its animation
// ends; a sidestep stands with a merge of 10.
TEST_F(ChrReact, HitReactionsAndStepsEnd) {
    ChrRecord *c = spawn();
    ASSERT_NE(c, nullptr);
    testPlayerAt({{500.0f, 0.0f, 900.0f}});
    debCallTraceBegin();
    g_GlobalTimer = 4321;
    c->model->playspeed = 1.0f;
    struct Case {
        ANIMATIONS anim;
        bool ended;
        s32 sleep;
    } const cases[] = {
        {ANIM_death_left_leg, false, 0}, {ANIM_death_left_leg, true, 26}, {ANIM_death_neck, true, 16}};
    s32 told = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.sleep);
        c->actiontype = ACT_ARGH;
        c->sleep = 0;
        c->lastseetarget60 = 0;
        modelSetAnimation(c->model, anim(k.anim), 0, 10.0f, 0.5f, 0.0f);
        modelSetAnimEndFrame(c->model, k.ended ? 10.0f : 20.0f);
        chrlvTickArgh(c);
        EXPECT_EQ(debCallCount("chrlvIterateGuardSeeShotDie:shot"), ++told);
        EXPECT_EQ(c->actiontype, k.ended ? ACT_STAND : ACT_ARGH);
        if (!k.ended) continue;
        EXPECT_EQ(c->sleep, k.sleep);
        EXPECT_EQ(c->act_stand.checkfacingwall, 1u);
        EXPECT_EQ(c->lastseetarget60, 4321);
        EXPECT_FLOAT_EQ(c->lastknowntargetpos.z, 900.0f);
    }
    // The prelude.
    c->actiontype = ACT_PREARGH;
    modelSetAnimation(c->model, anim(ANIM_death_neck), 0, 10.0f, 0.5f, 0.0f);
    modelSetAnimEndFrame(c->model, 12.0f);
    chrlvTickPreArgh(c);
    EXPECT_EQ(debCallCount("triggered_on_shot_hit"), 0);
    modelSetAnimFrame(c->model, 12.0f);
    chrlvTickPreArgh(c);
    EXPECT_EQ(debCallCount("triggered_on_shot_hit"), 1);
    // A sidestep's end.
    chrlvSideStepAnimationRelated(c, 1);
    EXPECT_EQ(c->actiontype, ACT_SIDESTEP);
    chrlvTickSidestep(c);
    EXPECT_EQ(c->actiontype, ACT_SIDESTEP);
    modelSetAnimFrame(c->model, 27.0f);
    c->lastseetarget60 = 0;
    chrlvTickSidestep(c);
    EXPECT_EQ(c->actiontype, ACT_STAND);
    EXPECT_EQ(c->sleep, 10);
    EXPECT_EQ(c->act_stand.checkfacingwall, 1u);
    EXPECT_EQ(c->lastseetarget60, 4321);
}

// Shuffling feet: the player within 10 degrees ahead surprises the
// character (the spotting animation); otherwise it goes back to standing
// unless it is standing still or patrolling already.
TEST_F(ChrReact, ShuffleFeet) {
    ChrRecord *c = spawn();
    ASSERT_NE(c, nullptr);
    struct Case {
        f32 degrees;
        u8 state;
        u8 after;
    } const cases[] = {
        {5, ACT_PATROL, ACT_SURPRISED}, {355, ACT_STAND, ACT_SURPRISED}, {15, ACT_PATROL, ACT_PATROL},
        {90, ACT_SIDESTEP, ACT_STAND},  {90, ACT_STAND, ACT_STAND},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.degrees);
        c->actiontype = k.state;
        c->act_stand.prestand = 0;
        c->act_stand.reaim = 0;
        c->sleep = 7;
        setsubroty(c->model, 0.0f);
        playerAt(c, k.degrees);
        chrlvActorShuffleFeet(c);
        EXPECT_EQ(c->actiontype, k.after);
        if (k.after == ACT_SURPRISED) {
            EXPECT_EQ(c->model->anim, anim(ANIM_spotting_jarn));
            EXPECT_EQ(c->sleep, 0);
        }
        if (k.state == ACT_STAND) {
            EXPECT_EQ(c->sleep, k.after == ACT_STAND ? 7 : 0) << "standing still: left alone";
        }
    }
}

} // namespace

#undef REACT_FRAMES
#undef BACKWARDS_FRAMES
