// Damage a character takes: the damage of each part and of the fist by the
// puncher's side, the yelp of a gun hit, the hat kinds, explosions that kill
// facing the blast, the witnesses told four at a time from where the last
// call stopped (from slot 0 after an attack), flinch end frames by skill,
// and the gunfire sound's handles.
#include "chr/chr_fixture.h"

#include "deb.h"
#include "game/chr/animations.h"
#include "game/chr/chrbody.h"
#include "game/chr/chraction.h"
#include "game/chr/chranim.h"
#include "game/chr/chrdamage.h"
#include "game/chr/chranim.h"
#include "game/chr/chrattack.h"
#include "game/menu/mpsetup.h"
#include "game/model/anim.h"
#include "game/model/animtable.h"
#include "game/player/items.h"
#include "game/player/jarndamage.h"
#include "game/player/player.h"
#include "game/prop/projectile.h"
#include "game/prop/propshot.h"
#include "game/prop/weaponobj.h"
#include "game/chr/chrshothit.h"
#include "port_env.h"
#include "random.h"
#include "snd.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

#define DMG_FRAMES 200
#define DMG_TABLE_ROWS 3

class ChrDamage : public ChrStage {
  protected:
    void SetUp() override {
        ChrStage::SetUp();
        if (HasFatalFailure()) return;
        openFloor(8);
        if (HasFatalFailure()) return;
        savedSeed = g_randomSeed;
        savedHealth = g_AiHealthModifier;
        g_AiHealthModifier = 1.0f;
        memcpy(savedList, animation_table_ptrs1, sizeof savedList);
        for (s32 i = 0; i < ANIMTABLE_LIST1_ENTRIES; i++) {
            records[i] = {};
            records[i].unk04 = DMG_FRAMES;
            animation_table_ptrs1[i] = (u32)(uintptr_t)&records[i];
        }
        // The reactions under test: the head and the gun flinch, the chest
        // (the table's first row stands for every part without one) dies.
        memcpy(savedRows, g_HitReactionTable, sizeof savedRows);
        flinch[0] = {&records[ANIM_fire_hip], 1, 30.0f, 0.5f, 0, -1, -1};
        death[0] = {&records[ANIM_death_left_leg], 0, 60.0f, 0.5f, 1, 10, 20};
        g_HitReactionTable[0] = {HIT_CHEST, 1, 0, 26, 3, 0, 60, death, 1, flinch, 1};
        g_HitReactionTable[1] = {HIT_GUN, 1, 0, 26, 0, 0, 0, nullptr, 0, flinch, 1};
        g_HitReactionTable[2] = {-1, 0, 0, 0, 0, 0, 0, nullptr, 0, nullptr, 0};
        portSndKillAllSfx(nullptr);
        testPlayerAt({{500.0f, 0.0f, 5000.0f}});
    }
    void TearDown() override {
        memcpy(g_HitReactionTable, savedRows, sizeof savedRows);
        memcpy(animation_table_ptrs1, savedList, sizeof savedList);
        g_randomSeed = savedSeed;
        g_AiHealthModifier = savedHealth;
        debCallTraceEnd();
        g_DamageIntakeWatch = nullptr;
        projectilesReset();
        reset_play_data_ptrs();
        portSndKillAllSfx(nullptr);
        ChrStage::TearDown();
    }
    // A guard facing +z with room for damage.
    ChrRecord *spawn(f32 x = 500.0f, f32 z = 500.0f) {
        coord3d pos = {{x, 0.0f, z}};
        Model *m = newModel();
        if (!m) return nullptr;
        PropRecord *p = chrAllocate(m, &pos, 0.0f, floor, nullptr);
        if (!p) return nullptr;
        p->chr->maxdamage = 1000.0f;
        return p->chr;
    }
    // The one guard of a fresh slot array.
    ChrRecord *freshGuard(f32 x = 500.0f, f32 z = 500.0f) {
        init_guards();
        alloc_init_GUARDdata_entries(2);
        return spawn(x, z);
    }
    // The direction of a shot fired from a heading round the guard (0:
    // from straight ahead, so travelling along -z).
    static coord3d shotFrom(f32 degrees) {
        const f32 t = degrees * 3.1415927f / 180.0f;
        return {{-sinf(t), 0.0f, -cosf(t)}};
    }
    static bool isYelp(s32 sound) {
        return (sound >= CHR_MALE_YELP_FIRST && sound < CHR_MALE_YELP_FIRST + CHR_MALE_YELPS) ||
               (sound >= CHR_FEMALE_YELP_FIRST && sound < CHR_FEMALE_YELP_FIRST + CHR_FEMALE_YELPS);
    }

    ModelAnimation records[ANIMTABLE_LIST1_ENTRIES] = {};
    StruckAnim flinch[2] = {}, death[2] = {};

  private:
    ChrHitReaction savedRows[DMG_TABLE_ROWS];
    u32 savedList[ANIMTABLE_LIST1_ENTRIES + 1] = {};
    u64 savedSeed = 0;
    f32 savedHealth = 1.0f;
};

// The damage of one hit by part and item, as a multiple of the item's damage
// per shot; a gun hit does none but still yelps and flinches; a fist scales
// by where the puncher stands only against an alert guard.
TEST_F(ChrDamage, DamageByPartItemAndSide) {
    struct Case {
        const char *what;
        ACT_TYPE action;
        s32 part, item;
        f32 fromDegrees;
        f32 times;   // of the item's damage per shot
        bool yelps;
    } const cases[] = {
        {"a head shot on an unaware guard", ACT_STAND, HIT_HEAD, ITEM_WPPK, 0, 4.0f, true},
        {"the chest", ACT_STAND, HIT_CHEST, ITEM_WPPK, 0, 2.0f, true},
        {"a leg", ACT_STAND, HIT_LEFT_LEG, ITEM_WPPK, 0, 1.0f, true},
        {"the gun", ACT_STAND, HIT_GUN, ITEM_WPPK, 0, 0.0f, true},
        {"a hat he does not wear", ACT_STAND, HIT_HAT, ITEM_WPPK, 0, 0.0f, false},
        {"a fist from the front on a standing guard", ACT_STAND, HIT_CHEST, ITEM_FIST, 0, 2.0f, true},
        {"a fist from the front on an attacking guard", ACT_ATTACK, HIT_CHEST, ITEM_FIST, 0, 2.0f / 8, true},
        {"a fist from the side on an attacking guard", ACT_ATTACK, HIT_CHEST, ITEM_FIST, 90, 2.0f / 4, true},
        {"a fist from behind on an attacking guard", ACT_ATTACK, HIT_CHEST, ITEM_FIST, 180, 2.0f / 2, true},
        {"a full punch counts as the chest at half", ACT_STAND, HIT_GENERAL, ITEM_FIST, 0, 1.0f, true},
        {"a half punch from the front on a running guard", ACT_GOPOS, HIT_GENERALHALF, ITEM_FIST, 0,
         0.25f * 0.125f * 2.0f, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ChrRecord *g = freshGuard();
        ASSERT_NE(g, nullptr);
        g->actiontype = (u8)c.action;
        if (c.action == ACT_GOPOS) g->act_gopos.unk59 = 1; // running: alert
        ASSERT_GT(gunItemGetDestructionAmount(c.item), 0.0f);
        g_sndTestLog.lastSound = -1;
        const coord3d dir = shotFrom(c.fromDegrees);
        EXPECT_EQ(handles_shot_actors(g, c.part, &dir, c.item, 1), 1);
        EXPECT_NEAR(g->damage, gunItemGetDestructionAmount(c.item) * c.times, 1e-5f);
        EXPECT_EQ(g->numarghs, 1);
        EXPECT_TRUE(g->chrflags & CHRFLAG_WAS_HIT);
        EXPECT_EQ(isYelp(g_sndTestLog.lastSound), c.yelps) << g_sndTestLog.lastSound;
        if (c.part == HIT_GUN) {
            EXPECT_EQ(g->actiontype, ACT_ARGH) << "flinches by the gun's row";
            EXPECT_EQ(g->model->anim, &records[ANIM_fire_hip]);
        }
    }
}

// A player's body hands an eighth of the hit to its player, made current
// for the intake with the shooter's number as the attacker, then the
// shooter is current again; in a match the body itself does not react.
struct IntakeNote {
    f32 damage;
    s32 attacker, current;
};
static IntakeNote sIntake;
TEST_F(ChrDamage, APlayersBodyPassesAnEighthToItsPlayer) {
    reset_play_data_ptrs();
    init_player_data_ptrs_construct_viewports(2);
    for (s32 i = 1; i >= 0; i--) {
        set_cur_player(i);
        PropRecord *p = chrpropAllocate();
        ASSERT_NE(p, nullptr);
        p->type = i == 0 ? PROP_TYPE_VIEWER : PROP_TYPE_PLAYER;
        g_CurrentPlayer->prop = p;
    }
    ChrRecord *body = spawn();
    ASSERT_NE(body, nullptr);
    PropRecord *bodyProp = playerGetRecord(1)->prop;
    body->prop = bodyProp;
    chrAttachForTest(bodyProp, body);
    ASSERT_EQ(getPlayerPointerIndex(body->prop), 1);
    sIntake = {-1.0f, -1, -1};
    g_DamageIntakeWatch = [](f32 damage, f32, f32, s32 playerid, s32) {
        sIntake = {damage, playerid, get_cur_playernum()};
    };
    const coord3d dir = shotFrom(0);
    EXPECT_EQ(handles_shot_actors(body, HIT_HEAD, &dir, ITEM_WPPK, 1), 1);
    g_DamageIntakeWatch = nullptr;
    EXPECT_NEAR(sIntake.damage, gunItemGetDestructionAmount(ITEM_WPPK) * 4.0f * CHR_PLAYER_BODY_SHARE, 1e-5f);
    EXPECT_EQ(sIntake.current, 1) << "the hit player is current for its intake";
    EXPECT_EQ(sIntake.attacker, 0);
    EXPECT_EQ(get_cur_playernum(), 0) << "and the shooter again after it";
    EXPECT_EQ(body->damage, 0.0f);
    EXPECT_NE(body->actiontype, ACT_ARGH) << "players react in their own code";
}

// An invincible guard counts the hit and takes nothing; a dead one only
// counts it; a negative damage (armour) that stays negative cancels the hit.
TEST_F(ChrDamage, InvincibleDeadAndArmouredGuards) {
    ChrRecord *g = spawn();
    ASSERT_NE(g, nullptr);
    const coord3d dir = shotFrom(0);
    g->chrflags |= CHRFLAG_INVINCIBLE;
    EXPECT_EQ(handles_shot_actors(g, HIT_HEAD, &dir, ITEM_WPPK, 1), 0);
    EXPECT_EQ(g->numarghs, 1);
    EXPECT_EQ(g->damage, 0.0f);
    g->chrflags &= ~CHRFLAG_INVINCIBLE;
    g->actiontype = ACT_DEAD;
    EXPECT_EQ(handles_shot_actors(g, HIT_HEAD, &dir, ITEM_WPPK, 1), 1);
    EXPECT_EQ(g->numarghs, 2);
    EXPECT_EQ(g->damage, 0.0f);
    g->actiontype = ACT_STAND;
    g->damage = -100.0f;
    EXPECT_EQ(handles_shot_actors(g, HIT_LEFT_LEG, &dir, ITEM_WPPK, 1), 0);
    EXPECT_EQ(g->actiontype, ACT_STAND) << "no reaction";
}

// A killing shot plays a row of the part's death list with the row's thud
// frames, pushed back by the item's force; the held weapons fall.
TEST_F(ChrDamage, AKillingShotDiesByTheList) {
    ChrRecord *g = spawn();
    ASSERT_NE(g, nullptr);
    g->maxdamage = 0.5f;
    g_randomSeed = 7;
    const coord3d dir = shotFrom(180); // from behind: no wall probe
    EXPECT_EQ(handles_shot_actors(g, HIT_CHEST, &dir, ITEM_WPPK, 1), 1);
    EXPECT_EQ(g->actiontype, ACT_DIE);
    EXPECT_EQ(g->model->anim, &records[ANIM_death_left_leg]);
    EXPECT_FLOAT_EQ(modelGetAnimEndFrame(g->model), 60.0f);
    EXPECT_EQ(g->act_die.notifychrindex, 0);
    EXPECT_FLOAT_EQ(g->act_die.thudframe1, 10.0f);
    EXPECT_FLOAT_EQ(g->act_die.thudframe2, 20.0f);
    const f32 f = jarnwalkItemGetForceOfImpact(ITEM_WPPK);
    if (f > 0.0f) {
        EXPECT_FLOAT_EQ(g->act_die.timeextra, CHR_KNOCKBACK_TIME * f / CHR_KNOCKBACK_FORCE);
        EXPECT_FLOAT_EQ(g->act_die.extraspeed.z, dir.z * f);
    }
    EXPECT_TRUE(g->hidden & CHRHIDDEN_DROP_HELD_ITEMS);
    // A part whose row has no death list: the kill counts, the action stays.
    ChrRecord *h = spawn(800.0f, 800.0f);
    ASSERT_NE(h, nullptr);
    h->maxdamage = 0.5f;
    g_HitReactionTable[0].deathAnims = nullptr;
    g_HitReactionTable[0].deathAnimCount = 0;
    h->actiontype = ACT_STAND;
    EXPECT_EQ(handles_shot_actors(h, HIT_CHEST, &dir, ITEM_WPPK, 1), 1);
    EXPECT_EQ(h->actiontype, ACT_STAND);
    EXPECT_GE(h->damage, h->maxdamage);
}

// Shot dead from the front with the one-in-twenty draw: backed against a
// flat wall the guard dies by one of the two wall rows and stands 10 wide;
// in the open the same draws give the part's death list.
TEST_F(ChrDamage, ADeathAgainstAWallStaggers) {
    StruckAnim saved[2] = {death_stagger[0], death_stagger[1]};
    death_stagger[0] = {&records[ANIM_slide_left], 0, -1, 0.5f, 0, 5, 9};
    death_stagger[1] = {&records[ANIM_slide_right], 1, -1, 0.5f, 0, 5, 9};
    u64 seed = 1;
    for (;; seed++) {
        u64 s = seed;
        if (randomGetNextFrom(&s) % 20 == 0) break;
    }
    u64 s = seed;
    randomGetNextFrom(&s);
    const u32 pick = randomGetNextFrom(&s) & 1;
    struct Case {
        const char *what;
        f32 z;
        bool wall;
    } const cases[] = {{"backed against the wall", 40.0f, true}, {"in the open", 500.0f, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ChrRecord *g = freshGuard(500.0f, c.z);
        ASSERT_NE(g, nullptr);
        g->maxdamage = 0.5f;
        const f32 width = g->chrwidth;
        g_randomSeed = seed;
        const coord3d dir = shotFrom(0);
        handles_shot_actors(g, HIT_CHEST, &dir, ITEM_WPPK, 1);
        ASSERT_EQ(g->actiontype, ACT_DIE);
        if (c.wall) {
            EXPECT_EQ(g->model->anim, death_stagger[pick].struck_anim);
            EXPECT_EQ(g->chrwidth, CHR_WALL_DEATH_WIDTH);
            EXPECT_FLOAT_EQ(g->act_die.timeextra, 0.0f) << "no knock-back into the wall";
        } else {
            EXPECT_EQ(g->model->anim, &records[ANIM_death_left_leg]);
            EXPECT_EQ(g->chrwidth, width);
        }
    }
    death_stagger[0] = saved[0];
    death_stagger[1] = saved[1];
}

// The flinch ends at d + (skill) x (8 - d) / 100: at its own end frame for
// an unskilled guard, at frame 8 for arghrating 100.
TEST_F(ChrDamage, FlinchEndsEarlierForSkilledGuards) {
    struct Case {
        s8 rating;
        f32 end;
    } const cases[] = {{0, 30.0f}, {100, 8.0f}, {50, 19.0f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rating);
        ChrRecord *g = freshGuard();
        ASSERT_NE(g, nullptr);
        g->arghrating = c.rating;
        const coord3d dir = shotFrom(0);
        handles_shot_actors(g, HIT_GUN, &dir, ITEM_WPPK, 1);
        ASSERT_EQ(g->actiontype, ACT_ARGH);
        EXPECT_FLOAT_EQ(modelGetAnimEndFrame(g->model), c.end);
        EXPECT_EQ(g->model->gunhand, 1) << "the row's mirror";
    }
}

// A reaction that must wait is kept in the prelude state with the hit.
TEST_F(ChrDamage, AWaitingReactionKeepsTheHit) {
    ChrRecord *g = spawn();
    ASSERT_NE(g, nullptr);
    g->actiontype = ACT_PREARGH;
    const coord3d dir = shotFrom(90);
    EXPECT_EQ(handles_shot_actors(g, HIT_HEAD, &dir, ITEM_WPPK, 1), 1);
    EXPECT_EQ(g->actiontype, ACT_PREARGH);
    EXPECT_EQ(g->act_preargh.unk03c, HIT_HEAD);
    EXPECT_EQ(g->act_preargh.unk040, ITEM_WPPK);
    EXPECT_FLOAT_EQ(g->act_preargh.pos.x, dir.x);
    EXPECT_NEAR(g->act_preargh.unk038, 3.1415927f / 2, 0.02f);
}

// Any blast with a positive amount kills outright, pushes the body away from
// it and plays a death of the sector it came from: from straight ahead one
// of rows 0-5, from behind one of rows 20-23.
TEST_F(ChrDamage, ExplosionsKillFacingTheBlast) {
    ExplosionDeathAnim savedRows[EXPLOSION_DEATH_ROWS];
    memcpy(savedRows, explosion_death_animations, sizeof savedRows);
    u8 *savedTable = ptr_animation_table;
    // Row i plays record i + 1 (offset 0 is the table's own first record).
    ModelAnimation blasts[EXPLOSION_DEATH_ROWS + 1] = {};
    ptr_animation_table = (u8 *)&blasts[0];
    for (s32 i = 0; i < EXPLOSION_DEATH_ROWS; i++) {
        blasts[i + 1].unk04 = DMG_FRAMES;
        explosion_death_animations[i] = {(u32)((i + 1) * sizeof(ModelAnimation)), i & 1, 0.5f, (f32)i, 0, 30, -1};
    }
    struct Case {
        const char *what;
        f32 degrees;
        s32 first, last;
    } const cases[] = {{"ahead", 0, 0, 5}, {"behind", 180, 20, 23}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ChrRecord *g = freshGuard();
        ASSERT_NE(g, nullptr);
        g->maxdamage = 50.0f;
        const f32 t = c.degrees * 3.1415927f / 180.0f;
        const coord3d centre = {{g->prop->pos.x + 100.0f * sinf(t), 0.0f, g->prop->pos.z + 100.0f * cosf(t)}};
        EXPECT_EQ(chrlvExplosionDamage(g, &centre, 0.01f, 1), 1);
        EXPECT_EQ(g->actiontype, ACT_DIE);
        EXPECT_EQ(g->damage, 50.0f);
        const s32 row = (s32)(g->model->anim - &blasts[1]);
        EXPECT_GE(row, c.first);
        EXPECT_LE(row, c.last);
        EXPECT_FLOAT_EQ(g->act_die.thudframe1, 30.0f);
        EXPECT_FLOAT_EQ(g->act_die.thudframe2, -1.0f);
        EXPECT_FLOAT_EQ(modelGetAnimFrame(g->model), (f32)row) << "from the row's start frame";
        // Pushed away at 5 x amount.
        EXPECT_NEAR(g->fallspeed.x, -sinf(t) * 0.05f, 1e-5f);
        EXPECT_NEAR(g->fallspeed.z, -cosf(t) * 0.05f, 1e-5f);
        // A second blast on the dying guard does nothing.
        EXPECT_EQ(chrlvExplosionDamage(g, &centre, 1.0f, 1), 0);
    }
    // Nothing positive: no death.
    ChrRecord *armoured = spawn(900.0f, 900.0f);
    ASSERT_NE(armoured, nullptr);
    armoured->damage = -5.0f;
    const coord3d centre = {{900.0f, 0.0f, 1000.0f}};
    EXPECT_EQ(chrlvExplosionDamage(armoured, &centre, 1.0f, 0), 0);
    EXPECT_EQ(armoured->actiontype, ACT_INIT);
    memcpy(explosion_death_animations, savedRows, sizeof savedRows);
    ptr_animation_table = savedTable;
}

// Guards within 2000 units are told four at a time (the shot guard's own
// slot counts); a guard in the argh state goes on from where the last call
// stopped, so the fifth guard in range hears of it on the next update; one
// out of range is never told.
TEST_F(ChrDamage, WitnessesFourAtATime) {
    ChrRecord *victim = spawn(500.0f, 500.0f);
    ASSERT_NE(victim, nullptr);
    ChrRecord *w[6];
    // Five guards behind the victim facing it (+z), one too far away.
    for (s32 i = 0; i < 6; i++) {
        w[i] = spawn(400.0f + 40.0f * (f32)i, i == 5 ? -2000.0f : 300.0f);
        ASSERT_NE(w[i], nullptr);
        w[i]->chrseeshot = -1;
    }
    victim->actiontype = ACT_ARGH;
    victim->act_argh.notifychrindex = 0;
    chrlvIterateGuardSeeShotDie(victim, 0);
    EXPECT_EQ(w[0]->chrseeshot, victim->chrnum);
    EXPECT_EQ(w[1]->chrseeshot, victim->chrnum);
    EXPECT_EQ(w[2]->chrseeshot, victim->chrnum);
    EXPECT_EQ(w[3]->chrseeshot, -1) << "the fifth guard in range waits";
    EXPECT_EQ(w[4]->chrseeshot, -1);
    chrlvIterateGuardSeeShotDie(victim, 0);
    EXPECT_EQ(w[3]->chrseeshot, victim->chrnum);
    EXPECT_EQ(w[4]->chrseeshot, victim->chrnum);
    EXPECT_EQ(w[5]->chrseeshot, -1) << "too far";
    // Every slot seen: later calls tell nobody again.
    w[0]->chrseeshot = -1;
    chrlvIterateGuardSeeShotDie(victim, 0);
    EXPECT_EQ(w[0]->chrseeshot, -1);
}

// The attack state keeps its row pointer where the argh state keeps its
// witness slot: a guard hit while attacking starts the walk at slot 0, and a
// slot out of range counts as 0.
TEST_F(ChrDamage, AnArghFromAnAttackWalksFromSlotZero) {
    ChrRecord *witness = spawn(500.0f, 300.0f);
    ChrRecord *g = spawn(500.0f, 500.0f);
    ASSERT_TRUE(witness && g);
    witness->chrseeshot = -1;
    static weapon_firing_animation_table row = {};
    g->actiontype = ACT_ATTACK;
    g->act_attack.animfloats = &row;
    const coord3d dir = shotFrom(0);
    handles_shot_actors(g, HIT_GUN, &dir, ITEM_WPPK, 1);
    ASSERT_EQ(g->actiontype, ACT_ARGH);
    EXPECT_EQ(g->act_argh.notifychrindex, 0);
    chrlvIterateGuardSeeShotDie(g, 0);
    EXPECT_EQ(witness->chrseeshot, g->chrnum);
    witness->chrseeshot = -1;
    for (s32 bad : {-3, 0x7FFFFFFF}) {
        g->act_argh.notifychrindex = bad;
        chrlvIterateGuardSeeShotDie(g, 0);
        EXPECT_EQ(witness->chrseeshot, g->chrnum) << bad;
        witness->chrseeshot = -1;
    }
}

// Yelps: male voices step through 134-158 and wrap, one counter for all.
TEST_F(ChrDamage, YelpsShareOneCounter) {
    ChrRecord *a = spawn(), *b = spawn(800.0f, 800.0f);
    ASSERT_TRUE(a && b);
    a->bodynum = b->bodynum = 0;
    const bool male = c_item_entries[0].isMale != 0;
    s32 &counter = male ? male_guard_yelp_counter : female_guard_yelp_counter;
    const s32 first = male ? CHR_MALE_YELP_FIRST : CHR_FEMALE_YELP_FIRST;
    const s32 count = male ? CHR_MALE_YELPS : CHR_FEMALE_YELPS;
    counter = count - 1;
    play_sound_for_shot_actor(a);
    EXPECT_EQ(g_sndTestLog.lastSound, first + count - 1);
    play_sound_for_shot_actor(b);
    EXPECT_EQ(g_sndTestLog.lastSound, first) << "wrapped, shared";
    play_sound_for_shot_actor(a);
    EXPECT_EQ(g_sndTestLog.lastSound, first + 1);
}

// The gunfire sound: started in the first free handle, not restarted while
// the tracer bit or the hand's next-sound time holds; an item without a
// sound stops the hand's sounds and starts none.
TEST_F(ChrDamage, GunfireSoundHandles) {
    ChrRecord *g = spawn();
    ASSERT_NE(g, nullptr);
    const s32 rooms[] = {1, -1};
    PropRecord *p = pool->addProp(PROP_TYPE_WEAPON, rooms);
    ASSERT_NE(p, nullptr);
    static WeaponObjRecord w;
    w = {};
    w.weaponnum = ITEM_WPPK;
    w.base.prop = p;
    p->weapon = &w.base;
    g->weapons_held[0] = p;
    const s32 sound = jarnwalkItemGetSound(ITEM_WPPK), rate = jarnwalkItemGetSoundTriggerRate(ITEM_WPPK);
    ASSERT_NE(sound, 0) << "the pistol has a firing sound";
    g_GlobalTimer = 100;
    const s32 started = g_sndTestLog.started;
    chrlvPlayGunfireSound(g, 0, 1);
    EXPECT_EQ(g_sndTestLog.started, started + 1);
    EXPECT_EQ(g_sndTestLog.lastSound, sound);
    EXPECT_NE(g->field_160[0].ptr_SEbuffer1, nullptr);
    EXPECT_TRUE(g->hidden & CHRHIDDEN_FIRE_TRACER);
    EXPECT_EQ(g->field_178[0], 100 + rate);
    chrlvPlayGunfireSound(g, 0, 1);
    EXPECT_EQ(g_sndTestLog.started, started + (rate == 0 ? 2 : 1)) << "held by the tracer bit";
    chrlvPlayGunfireSound(g, 0, 0);
    EXPECT_EQ(g_sndTestLog.started, started + (rate == 0 ? 2 : 1)) << "play 0: nothing";
    // With QV_DUMP_JARN each played call says what it looked up.
    setenv("QV_DUMP_JARN", "1", 1);
    chrDamageResetSwitches();
    testing::internal::CaptureStdout();
    chrlvPlayGunfireSound(g, 0, 1);
    chrlvPlayGunfireSound(g, 0, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    unsetenv("QV_DUMP_JARN");
    chrDamageResetSwitches();
    char want[128];
    snprintf(want, sizeof want, "gunsnd: chr=%d hand=0 item=%d snd=0x%x rate=%d\n", g->chrnum, ITEM_WPPK, sound, rate);
    EXPECT_EQ(out, want);
}

// Hats: one of kind 5 is the head, a metal one rings and takes nothing, any
// other falls off; none of them yelps but the head.
TEST_F(ChrDamage, HatsByKind) {
    struct Case {
        const char *what;
        s32 model;
        f32 times;
        bool rings, falls;
    } const cases[] = {
        {"kind 5 counts as the head", HAT_MODEL_FIRST + 7, 4.0f, false, false},
        {"kind 3 rings", HAT_MODEL_FIRST + 5, 0.0f, true, false},
        {"kind 0 is knocked off", HAT_MODEL_FIRST + 8, 0.0f, false, true},
    };
    const f32 xz[] = {0, 0, 1, 0, 1, 1};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ChrRecord *g = freshGuard();
        ASSERT_NE(g, nullptr);
        PropRecord *hat = pool->addObject(1, xz, 3, 10, 0);
        ASSERT_NE(hat, nullptr);
        hat->obj->obj = (s16)c.model;
        g->handle_positiondata_hat = hat;
        g_sndTestLog.lastSound = -1;
        const coord3d dir = shotFrom(0);
        handles_shot_actors(g, HIT_HAT, &dir, ITEM_WPPK, 1);
        EXPECT_NEAR(g->damage, gunItemGetDestructionAmount(ITEM_WPPK) * c.times, 1e-5f);
        const s32 s = g_sndTestLog.lastSound;
        EXPECT_EQ(s == 239 || s == 72 || s == 73, c.rings) << s;
        ObjectRecord *o = hat->obj;
        const bool fell = (o->runtime_bitflags & RUNTIMEBITFLAG_HASPROJECTILE) && o->projectile &&
                          o->projectile->droptype == DROPTYPE_HAT;
        EXPECT_EQ(fell, c.falls);
    }
}

// A shot at a held gun: a grenade falls from the hand, a pistol stays.
TEST_F(ChrDamage, AShotGrenadeFallsFromTheHand) {
    struct Case {
        s32 item;
        bool falls;
    } const cases[] = {{ITEM_GRENADE, true}, {ITEM_REMOTEMINE, true}, {ITEM_WPPK, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        ChrRecord *g = freshGuard();
        ASSERT_NE(g, nullptr);
        const s32 rooms[] = {1, -1};
        PropRecord *p = pool->addProp(PROP_TYPE_WEAPON, rooms);
        ASSERT_NE(p, nullptr);
        static WeaponObjRecord w;
        static Model held;
        w = {};
        w.weaponnum = (s8)c.item;
        w.base.prop = p;
        w.base.model = &held;
        p->weapon = &w.base;
        g->weapons_held[1] = p;
        ShotData shot = {};
        shot.viewDir = shot.dir = {{0.0f, 0.0f, -1.0f}};
        shot.weapon = ITEM_WPPK;
        BulletHit hit = {};
        hit.dist = 500.0f;
        hit.prop = g->prop;
        hit.hitpart = HIT_GUN;
        hit.model = &held;
        hit.hit.texturenum = -1;
        chrHandleBulletHit(&shot, &hit);
        const bool fell = (w.base.runtime_bitflags & RUNTIMEBITFLAG_HASPROJECTILE) && w.base.projectile &&
                          w.base.projectile->droptype == DROPTYPE_DEFAULT;
        EXPECT_EQ(fell, c.falls);
        EXPECT_EQ((g->hidden & CHRHIDDEN_DROP_HELD_ITEMS) != 0, c.falls);
        projectilesReset();
    }
}

} // namespace

#undef DMG_FRAMES
#undef DMG_TABLE_ROWS
