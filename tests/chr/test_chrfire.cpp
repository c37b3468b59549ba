// Firing: the cadence of a rate-3 weapon with its tracers and flashes, the
// muzzle of a drawn weapon, the gate on the player last seen, the hit
// chance by distance, rating and weapon without any draw, a launcher held
// back near a crate, shots at other characters allowed only by the flag or
// the cheat (with their log line), a muzzle inside a door, and the per-frame
// trigger of both hands.
#include "chr/chrfire_fixture.h"

#include "game/prop/explosion.h"
#include "game/prop/projectile.h"
#include "game/prop/propmodels.h"
#include "game/prop/weaponobj.h"
#include "snd.h"

#include <math.h>
#include <stdlib.h>

#include <string>

namespace {

class ChrFire : public ChrCombat {
  protected:
    void TearDown() override {
        unsetenv("QV_ENEMYFF_LOG");
        ChrCombat::TearDown();
    }
    // Attacking the player (or another target) with the player just seen.
    static void attack(ChrRecord *c, u32 type, s32 entity = 0) {
        c->actiontype = ACT_ATTACK;
        memset(&c->act_attack, 0, sizeof c->act_attack);
        c->act_attack.attacktype = type;
        c->act_attack.entityid = entity;
        c->act_attack.attack_time = -1;
        c->seen_jarn_time = g_GlobalTimer;
    }
};

// A rate-3 weapon shoots on every third call and draws its tracer on every
// sixth; its flash shows exactly on the calls that shot, and the shot
// leaves from the drawn weapon's gunfire node.
TEST_F(ChrFire, RateThreeShootsEveryThirdCallWithATracerEverySixth) {
    ChrRecord *c = spawn(500.0f, 100.0f);
    ASSERT_NE(c, nullptr);
    player(500.0f, 0.0f, 350.0f);
    worldView();
    GunModel gun;
    gun.fireData.Gunfire.Offset = {{505.0f, 120.0f, 130.0f}};
    ASSERT_NE(hold(c, 0, ITEM_AK47, &gun), nullptr);
    ASSERT_EQ(jarnwalkItemGetAutomaticFiringRate(ITEM_AK47), 3);
    coord3d muzzle;
    ASSERT_EQ(chrGetHeldWeaponFirePos(c, 0, &muzzle), 1);
    EXPECT_FLOAT_EQ(muzzle.x, 505.0f);
    EXPECT_FLOAT_EQ(muzzle.y, 120.0f);
    EXPECT_FLOAT_EQ(muzzle.z, 130.0f);
    attack(c, ATTACKTYPE_JARN);
    for (s32 call = 1; call <= 12; call++) {
        g_GlobalTimer = 1000 + call;
        c->seen_jarn_time = g_GlobalTimer;
        c->beams[0].item_id = -1;
        c->act_attack.attack_time = -1;
        chrlvFireWeaponRelated(c, 0);
        const bool shot = call % 3 == 0;
        EXPECT_EQ(c->firecount[0], call) << call;
        EXPECT_EQ(chrIsFiringVisible(c, 0), shot ? 1 : 0) << call;
        EXPECT_EQ(c->act_attack.attack_time, shot ? g_GlobalTimer : -1) << call;
        EXPECT_EQ(c->beams[0].item_id, call % 6 == 0 ? ITEM_AK47 : -1) << call;
        if (call % 6 == 0) {
            EXPECT_FLOAT_EQ(c->beams[0].pos.x, 505.0f) << call;
            EXPECT_FLOAT_EQ(c->beams[0].pos.y, 120.0f) << call;
        }
    }
}

// Shots at the player wait for the player to have been seen within 120
// clock units, except from a rapid weapon (a pistol's 255, doubled at field
// rate, stays rapid) or while attacking another target.
TEST_F(ChrFire, UnseenPlayerHoldsBackNonRapidWeapons) {
    ChrRecord *c = spawn(500.0f, 100.0f);
    ASSERT_NE(c, nullptr);
    struct Case {
        const char *what;
        u8 state;
        u32 attacktype;
        s32 item, age, cadence;
        bool fires;
    } const cases[] = {
        {"standing, seen 121 ago", ACT_STAND, 0, ITEM_AK47, 121, 2, false},
        {"standing, seen 120 ago", ACT_STAND, 0, ITEM_AK47, 120, 2, true},
        {"attacking the player, 121 ago", ACT_ATTACK, ATTACKTYPE_JARN, ITEM_AK47, 121, 2, false},
        {"attacking a character, 121 ago", ACT_ATTACK, ATTACKTYPE_CHR, ITEM_AK47, 121, 2, true},
        {"pistol, 121 ago", ACT_STAND, 0, ITEM_WPPK, 121, 2, true},
        {"pistol at field rate, 121 ago", ACT_STAND, 0, ITEM_WPPK, 121, 1, true},
        {"rate 3 at field rate, 121 ago", ACT_STAND, 0, ITEM_AK47, 121, 1, false},
    };
    for (const auto &k : cases) {
        player(500.0f, 0.0f, 350.0f);
        hold(c, 0, k.item);
        portTickCadence = k.cadence;
        c->actiontype = k.state;
        memset(c->act_bytes, 0, sizeof c->act_bytes);
        c->act_attack.attacktype = k.attacktype;
        c->seen_jarn_time = g_GlobalTimer - k.age;
        c->firecount[0] = 0;
        chrlvFireWeaponRelated(c, 0);
        EXPECT_EQ(c->firecount[0], k.fires ? 1 : 0) << k.what;
    }
}

// The hit chance has no draw: at 250 units each aimed shot adds 0.48 and
// the third hits; at 600 each adds 0.24 and the fifth hits; rating -100
// never hits, +10 doubles the chance; rapid weapons and shotguns count
// double. A shot wide of the tolerance adds nothing.
TEST_F(ChrFire, HitChanceSumsWithoutDrawing) {
    ChrRecord *c = spawn(500.0f, 100.0f);
    ASSERT_NE(c, nullptr);
    struct Case {
        const char *what;
        f32 dist;
        s8 rating;
        s32 item;
        s32 hitOn; // 0: never within 12 shots
    } const cases[] = {
        {"250, rating 0", 250.0f, 0, ITEM_AK47, 3},
        {"600, rating 0", 600.0f, 0, ITEM_AK47, 5},
        {"250, rating -100", 250.0f, -100, ITEM_AK47, 0},
        {"250, rating +10", 250.0f, 10, ITEM_AK47, 2},
        {"600, rating +10", 600.0f, 10, ITEM_AK47, 3},
        {"250, rating -50", 250.0f, -50, ITEM_AK47, 5},
        {"600, pistol (rapid)", 600.0f, 0, ITEM_WPPK, 3},
        {"600, shotgun (rapid too)", 600.0f, 0, ITEM_SHOTGUN, 2},
    };
    for (const auto &k : cases) {
        player(500.0f, 0.0f, 100.0f + k.dist);
        attack(c, ATTACKTYPE_JARN);
        c->accuracyrating = k.rating;
        c->shotjarnsum = 0.0f;
        const u64 seed = g_randomSeed;
        s32 hitOn = 0;
        for (s32 shot = 1; shot <= 12 && !hitOn; shot++) {
            s32 aimed = 0, hit = 0;
            chrlvUpdateShotjarnsum(c, &aimed, &hit, k.item);
            EXPECT_EQ(aimed, 1) << k.what << " shot " << shot;
            if (hit) hitOn = shot;
        }
        EXPECT_EQ(hitOn, k.hitOn) << k.what;
        EXPECT_EQ(g_randomSeed, seed) << k.what;
        if (hitOn) {
            EXPECT_EQ(c->shotjarnsum, 0.0f) << k.what;
            EXPECT_TRUE(jarnviewGetIfCurrentPlayerDamageShowTime()) << k.what;
        }
    }
    // Wide of the tolerance (0.14959966 at 250 units): not aimed.
    player(500.0f + 250.0f * sinf(0.2f), 0.0f, 100.0f + 250.0f * cosf(0.2f));
    c->shotjarnsum = 0.5f;
    s32 aimed = 1, hit = 1;
    chrlvUpdateShotjarnsum(c, &aimed, &hit, ITEM_AK47);
    EXPECT_EQ(aimed, 0);
    EXPECT_EQ(hit, 0);
    EXPECT_EQ(c->shotjarnsum, 0.5f);
}

// A rocket launcher holds fire at a crate nearer than 400 units (no flash,
// the call still counted) and fires at one farther away.
TEST_F(ChrFire, RocketLauncherHoldsFireWithin400Units) {
    ChrRecord *c = spawn(500.0f, 100.0f);
    ASSERT_NE(c, nullptr);
    player(900.0f, 0.0f, 900.0f);
    worldView();
    struct Case {
        f32 crateZ;
        s32 flash;
    } const cases[] = {{400.0f, 0}, {800.0f, 1}};
    for (const auto &k : cases) {
        GunModel gun;
        // The muzzle 20 units ahead of the body, 30 up.
        gun.fireData.Gunfire.Offset = {{500.0f, 30.0f, 120.0f}};
        hold(c, 0, ITEM_ROCKETLAUNCH, &gun);
        PropRecord *crate = crateAt(500.0f, k.crateZ, 40.0f);
        ASSERT_NE(crate, nullptr);
        c->actiontype = ACT_STAND;
        c->seen_jarn_time = g_GlobalTimer;
        c->firecount[0] = 0;
        chrlvFireWeaponRelated(c, 0);
        EXPECT_EQ(c->firecount[0], 1) << k.crateZ;
        EXPECT_EQ(chrIsFiringVisible(c, 0), k.flash) << k.crateZ;
        chrpropDisable(crate);
        chrpropDeregisterRooms(crate);
        c->weapons_held[0] = nullptr;
    }
}

// A launcher's round leaves the muzzle along the aim with its flight fields
// as the projectile code expects them: a rocket at 1.111111 x 3 per tick
// with its thrust, rising and launching flags, no fuse timer and its start
// height and climb; a grenade round at 33.333332 with its bounce figures and
// a 180-tick fuse.
TEST_F(ChrFire, LauncherRoundsCarryTheirFlightFields) {
    propModelHeader(0); // the table filled before rows are borrowed
    const s32 rows[] = {202, 203};
    ItemModelFileRecord saved[2];
    BoxModel round{-2.0f, 2.0f, -2.0f, 2.0f, -2.0f, 2.0f, 2.0f, 1};
    for (s32 i = 0; i < 2; i++) {
        saved[i] = PitemZ_entries[rows[i]];
        PitemZ_entries[rows[i]] = {&round.header, "PtestroundZ", 1.0f};
    }
    modelmgrAllocateModelSlots(8);
    weaponPoolsReset();
    projectilesReset();
    portSndKillAllSfx(nullptr);
    ChrRecord *c = spawn(500.0f, 100.0f);
    ASSERT_NE(c, nullptr);
    player(900.0f, 0.0f, 900.0f);
    worldView();
    struct Case {
        s32 item, round;
        f32 speed;
    } const cases[] = {{ITEM_ROCKETLAUNCH, ITEM_ROCKETROUND, 1.111111f * 3.0f},
                       {ITEM_GRENADELAUNCH, ITEM_GRENADEROUND, 33.333332f}};
    for (const auto &k : cases) {
        GunModel gun;
        gun.fireData.Gunfire.Offset = {{500.0f, 30.0f, 120.0f}};
        hold(c, 0, k.item, &gun);
        c->actiontype = ACT_STAND;
        c->seen_jarn_time = g_GlobalTimer;
        c->aimuprshoulder = 0.1f;
        c->firecount[0] = 0;
        chrlvFireWeaponRelated(c, 0);
        EXPECT_EQ(chrIsFiringVisible(c, 0), 1) << k.item;
        WeaponObjRecord *w = nullptr;
        for (auto &slot : g_WeaponSlots) {
            if (slot.base.prop && slot.weaponnum == k.round) w = &slot;
        }
        ASSERT_NE(w, nullptr) << k.item;
        Projectile *pr = w->base.projectile;
        ASSERT_TRUE((w->base.runtime_bitflags & RUNTIMEBITFLAG_HASPROJECTILE) && pr) << k.item;
        const coord3d d = {{0.0f, sinf(0.1f), cosf(0.1f)}};
        EXPECT_FLOAT_EQ(pr->speed.y, d.y * k.speed) << k.item;
        EXPECT_FLOAT_EQ(pr->speed.z, d.z * k.speed) << k.item;
        EXPECT_EQ(pr->ownerprop, c->prop) << k.item;
        if (k.item == ITEM_ROCKETLAUNCH) {
            EXPECT_EQ(pr->flags & 0xA0u, 0xA0u);
            EXPECT_EQ(w->timer, -1);
            EXPECT_EQ(pr->unkB0, w->base.prop->pos.y);
            EXPECT_EQ(pr->unkB4, pr->speed.y);
            EXPECT_FLOAT_EQ(pr->unk10.z, d.z * 1.111111f);
            // The flight sound in the first free handle.
            ASSERT_NE(pr->sounds[0], nullptr);
            EXPECT_EQ(sndTestSoundNumber(pr->sounds[0]), 1);
        } else {
            EXPECT_EQ(w->timer, 180);
            EXPECT_FLOAT_EQ(pr->unk8C, 0.3f);
            EXPECT_FLOAT_EQ(pr->unk94, 0.13333334f);
            EXPECT_EQ(pr->refreshrate, 60);
        }
        c->weapons_held[0] = nullptr;
    }
    c->aimuprshoulder = 0.0f;
    portSndKillAllSfx(nullptr);
    projectilesReset();
    weaponPoolsReset();
    for (s32 i = 0; i < 2; i++)
        PitemZ_entries[rows[i]] = saved[i];
}

// A bullet that misses the player (unseen here) goes on into the world: a
// crate in its way takes the weapon's damage (and, having no health, is
// destroyed), unless the crate stands within 100 units of the muzzle.
TEST_F(ChrFire, BulletsDamageObjectsBeyond100Units) {
    ChrRecord *c = spawn(500.0f, 100.0f);
    ASSERT_NE(c, nullptr);
    struct Case {
        f32 crateZ;
        bool damaged;
    } const cases[] = {{500.0f, true}, {190.0f, false}};
    for (const auto &k : cases) {
        player(900.0f, 0.0f, 900.0f);
        jarnviewSetVisibleToGuardsFlag(0);
        hold(c, 0, ITEM_WPPK);
        PropRecord *crate = crateAt(490.0f, k.crateZ, 40.0f);
        ASSERT_NE(crate, nullptr);
        const u8 before = crate->obj->header.state;
        attack(c, ATTACKTYPE_JARN);
        chrlvFireWeaponRelated(c, 0);
        // A crate without health left: one shot destroys it.
        EXPECT_EQ(crate->obj->header.state != before, k.damaged) << k.crateZ;
        // Unseen: the shot still counts as one at the target's place.
        EXPECT_EQ(c->act_attack.attack_time, g_GlobalTimer) << k.crateZ;
        chrpropDisable(crate);
        chrpropDeregisterRooms(crate);
    }
    // The destroyed crate's explosion goes with the stage.
    explosionPoolsReset();
}

// A shot that strikes another character hurts it only when the shooter has
// CHRFLAG_CAN_SHOOT_CHRS or the friendly-fire cheat is on; each such hit is
// logged with QV_ENEMYFF_LOG=1 (part 15 with the flag alone).
TEST_F(ChrFire, ShotsHitCharactersOnlyWithTheFlagOrTheCheat) {
    ChrRecord *c = spawn(500.0f, 100.0f), *victim = spawn(490.0f, 400.0f);
    ASSERT_TRUE(c && victim);
    c->chrnum = 7;
    victim->chrnum = 8;
    player(100.0f, 0.0f, 900.0f);
    hold(c, 0, ITEM_WPPK);
    setenv("QV_ENEMYFF_LOG", "1", 1);
    struct Case {
        const char *what;
        bool flag, cheat;
        const char *line; // the start of the line expected, or null
    } const cases[] = {
        {"neither", false, false, nullptr},
        {"flag", true, false, "qv: enemyff: chr 7's shot hit chr 8 (item 4, part 15 by height)\n"},
        {"cheat", false, true, "qv: enemyff: chr 7's shot hit chr 8 (item 4, part "},
    };
    for (const auto &k : cases) {
        attack(c, ATTACKTYPE_CHR, victim->chrnum);
        c->chrflags =
            k.flag ? (c->chrflags | CHRFLAG_CAN_SHOOT_CHRS) : (c->chrflags & ~CHRFLAG_CAN_SHOOT_CHRS);
        g_CheatPlayerTextRelated[CHEAT_PORT_ENEMY_FF] = k.cheat ? 0xFF : 0;
        testing::internal::CaptureStderr();
        chrlvFireWeaponRelated(c, 0);
        const std::string err = testing::internal::GetCapturedStderr();
        const size_t at = err.find("qv: enemyff:");
        if (!k.line) {
            EXPECT_EQ(at, std::string::npos) << k.what << ": " << err;
        } else {
            ASSERT_NE(at, std::string::npos) << k.what << ": " << err;
            EXPECT_EQ(err.compare(at, strlen(k.line), k.line), 0) << k.what << ": " << err;
        }
        // The shot went at the target: the attack notes it.
        EXPECT_EQ(c->act_attack.attack_time, g_GlobalTimer) << k.what;
    }
}

// A muzzle on the far side of a door: the call does not shoot and its
// count is given back, so the next call can shoot.
TEST_F(ChrFire, MuzzleThroughADoorRefundsTheCall) {
    ChrRecord *c = spawn(500.0f, 500.0f);
    ASSERT_NE(c, nullptr);
    player(500.0f, 0.0f, 750.0f);
    for (bool withDoor : {false, true}) {
        hold(c, 0, ITEM_AK47);
        // Not drawn: the muzzle is 10 units to the body's right (x - 10).
        PropRecord *d = withDoor ? doorAt(495.0f, 500.0f, 2.0f) : nullptr;
        attack(c, ATTACKTYPE_JARN);
        c->firecount[0] = 2;
        chrlvFireWeaponRelated(c, 0);
        EXPECT_EQ(c->firecount[0], withDoor ? 2 : 3) << withDoor;
        EXPECT_EQ(c->act_attack.attack_time, withDoor ? -1 : g_GlobalTimer) << withDoor;
        if (d) {
            chrpropDisable(d);
            chrpropDeregisterRooms(d);
        }
    }
}

// Once per frame both hands' fire requests are served and cleared, and the
// gunfire-sound bit is cleared before them: it then tells whether this
// frame's shots started the sound.
TEST_F(ChrFire, TriggerServesBothHands) {
    ChrRecord *c = spawn(500.0f, 100.0f);
    ASSERT_NE(c, nullptr);
    player(500.0f, 0.0f, 350.0f);
    hold(c, 0, ITEM_AK47);
    hold(c, 1, ITEM_AK47);
    attack(c, ATTACKTYPE_JARN);
    c->hidden |= CHRHIDDEN_FIRE_WEAPON_RIGHT | CHRHIDDEN_FIRE_WEAPON_LEFT | CHRHIDDEN_FIRE_TRACER;
    chrlvTriggerFireWeapon(c);
    EXPECT_EQ(c->firecount[0], 1);
    EXPECT_EQ(c->firecount[1], 1);
    EXPECT_EQ(c->hidden & (CHRHIDDEN_FIRE_WEAPON_RIGHT | CHRHIDDEN_FIRE_WEAPON_LEFT), 0);
    EXPECT_NE(c->hidden & CHRHIDDEN_FIRE_TRACER, 0) << "the rifle's gunfire sound started";
    chrlvTriggerFireWeapon(c);
    EXPECT_EQ(c->firecount[0], 1);
    EXPECT_EQ(c->hidden & CHRHIDDEN_FIRE_TRACER, 0) << "no shot, no sound this frame";
}

} // namespace
