// Explosions and smoke: the slots and their cap, the tick's cadence and
// reach, the damage rule by kind, smoke emission and thinning, the view
// shake and the billboard arithmetic.
#include <gtest/gtest.h>

#include "prop/prop_fixture.h"

#include <stdlib.h>

#include "deb.h"
#include "game/core/viewport.h"
#include "game/core/dyn.h"
#include "game/level/bg.h"
#include "game/level/lvl.h"
#include "game/level/lvl_internal.h"
#include "game/player/player.h"
#include "game/player/player_input.h"
#include "game/prop/effects.h"
#include "game/prop/explosion.h"
#include "game/prop/objdamage.h"
#include "port_settings.h"
#include "random.h"
#include "snd.h"

#include <math.h>

#include <vector>

namespace {

// Explosions run here without any drawing: the tests tick them or strike directly and read the
// damage from the hit notes, so they can check who was hit and how hard without needing the
// victims to react.
class Explosions : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pool.ok());
        // The console's six slots unless a test asks for more.
        portVideoOptionGet("unlimited_explosions", &savedUnlimited_[0]);
        portVideoOptionGet("mp_unlimited_explosions", &savedUnlimited_[1]);
        // The user's settings are saved above and put back in TearDown, so the cap is the same
        // here whatever they were.
        portVideoOptionSet("unlimited_explosions", 0);
        portVideoOptionSet("mp_unlimited_explosions", 0);
        explosionResetForTest();
        explosionHitNotesResetForTest();
        explosionHitNotesWatchForTest(1);
        // The player stands 5000 units up, out of reach of the blasts near the origin, so no
        // unwanted note joins the ones under test.
        testPlayerAt({{0.0f, 5000.0f, 0.0f}});
        explosionPoolsReset();
        g_ClockTimer = 1;
    }
    void TearDown() override {
        portVideoOptionSet("unlimited_explosions", savedUnlimited_[0]);
        portVideoOptionSet("mp_unlimited_explosions", savedUnlimited_[1]);
        explosionResetForTest();
        explosionHitNotesResetForTest();
        explosionHitNotesWatchForTest(0);
        reset_play_data_ptrs();
        explosionPoolsReset();
        g_ClockTimer = 0;
        // Tests change these two globals and can stop early at a failed ASSERT, so they are put
        // back here and not left to the test body.
        g_SpExplosionDamageMult = 1.0f;
        g_PlayerIsInTank = 0;
    }
    // An explosion of a type at pos in room 1, without a scorch, owned by
    // player 2. Marked, so that it keeps room 1 with no tiles under it.
    PropRecord *boom(s16 type, coord3d pos = {{0.0f, 0.0f, 0.0f}}, PropRecord *source = nullptr) {
        u8 rooms[] = {1, PROP_ROOM_END};
        // A refusal returns 0 and leaves the active list as it was, so the head must not be taken
        // for a new explosion in that case.
        if (!explosionCreate(source, &pos, nullptr, type, 0, 2, rooms, 1)) return nullptr;
        // A new prop goes to the head of the active list, which is how its prop is found. Read it
        // before anything else is made active.
        return g_ActivePropsHead;
    }
    // A character or a player's viewer prop at pos, in room 1.
    PropRecord *body(u8 type, coord3d pos) {
        // This list is of s32 and ends in -1, while the explosion calls take u8 rooms ended by
        // PROP_ROOM_END; the two are not interchangeable.
        const s32 rooms[] = {1, -1};
        PropRecord *p = pool.addProp(type, rooms);
        p->pos = pos;
        return p;
    }
    // An object whose run-time position is pos, in room 1.
    PropRecord *object(coord3d pos) {
        // A small triangle around pos serves as the outline, with a height of 10 above and below
        // it.
        const f32 xz[] = {pos.x - 5, pos.z - 5, pos.x + 5, pos.z - 5, pos.x + 5, pos.z + 5};
        PropRecord *p = pool.addObject(1, xz, 3, pos.y + 10, pos.y - 10);
        p->obj->runtime_pos = pos;
        // Held from the setup: the blast is noted but the object takes no
        // damage, so no second explosion or draw joins the one under test.
        p->obj->runtime_bitflags |= RUNTIMEBITFLAG_HELD_FROM_SETUP;
        return p;
    }
    ScopedPropPool pool{4};
    int savedUnlimited_[2] = {0, 0};
};

TEST_F(Explosions, RowThirteenStrikesEveryQuarterWithAGrowingReach) {
    PropRecord *centre = object({{0, 0, 0}});
    PropRecord *far = object({{400, 0, 0}});
    PropRecord *prop = boom(13);
    ASSERT_NE(prop, nullptr);
    Explosion *e = (Explosion *)prop->explosion;
    std::vector<s32> centreAges, farAges;
    s32 endedAt = -1;
    // The limit of 300 keeps a blast that fails to end from hanging the test; the expected end is
    // at 260.
    for (s32 tick = 0; tick < 300 && endedAt < 0; tick++) {
        const s32 before = g_ExplosionHitNoteCount;
        // The age is read before the tick, since the tick moves it on. The ages collected are
        // those at which each strike began.
        const s16 age = e->age;
        if (explosionTick(prop)) endedAt = e->age;
        for (s32 i = before; i < g_ExplosionHitNoteCount; i++) {
            const ExplosionHitNote &n = g_ExplosionHitNotes[i];
            EXPECT_EQ(n.item, 29);
            EXPECT_EQ(n.owner, 2);
            if (n.prop == centre) centreAges.push_back(age);
            if (n.prop == far) farAges.push_back(age);
        }
    }
    // Reach 300 + age: 400 units out only the last strike reaches.
    EXPECT_EQ(centreAges, (std::vector<s32>{8, 53, 98, 143}));
    EXPECT_EQ(farAges, (std::vector<s32>{143}));
    // Freed at duration + 16 x the animation speed.
    EXPECT_EQ(endedAt, 180 + 16 * 5);
    // The slot is free once its prop is null, though the age can still be read from it.
    EXPECT_EQ(e->prop, nullptr);
}

TEST_F(Explosions, DamageByKindAndDistance) {
    // Row 4 (damage 1) struck with reach 200 both ways: the centre takes 1.0
    // and a character halfway out horizontally 0.25 (p squared).
    PropRecord *prop = boom(4);
    ASSERT_NE(prop, nullptr);
    Explosion *e = (Explosion *)prop->explosion;
    struct Case {
        const char *what;
        u8 type;
        coord3d pos;
        // The multiplier is for the player's damage: halfway out gives 0.25, and 0.5 of that is
        // 0.125.
        f32 mult;
        s32 tank;
        // A negative want means that no note is expected at all. The direction is filled in for
        // the player's cases alone and stays 0 for characters.
        f32 want, dirx, dirz;
    } cases[] = {
        {"a character at the centre", PROP_TYPE_CHR, {{0, 0, 0}}, 1.0f, 0, 1.0f, 0, 0},
        {"a character halfway out", PROP_TYPE_CHR, {{100, 0, 0}}, 1.0f, 0, 0.25f, 0, 0},
        {"a character halfway up", PROP_TYPE_CHR, {{0, 100, 0}}, 1.0f, 0, 0.25f, 0, 0},
        {"a character outside", PROP_TYPE_CHR, {{0, 0, 201}}, 1.0f, 0, -1.0f, 0, 0},
        {"the player halfway out, solo multiplier", PROP_TYPE_VIEWER, {{0, 0, -100}}, 0.5f, 0, 0.125f, 0, -1},
        {"the player in the tank", PROP_TYPE_VIEWER, {{60, 0, 80}}, 1.0f, 1, 2 * 0.36f, 0.6f, 0.8f},
        {"the player at the centre: no push", PROP_TYPE_VIEWER, {{0, 0, 0}}, 1.0f, 0, 1.0f, 0, 0},
    };
    // Distance is judged along each axis and the worst one counts. The tank case lies at (60, 80),
    // so p = 1 - 80 / 200 = 0.6 and not the 0.5 of its true distance of 100; squared this is 0.36,
    // and the tank doubles it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        explosionHitNotesResetForTest();
        g_SpExplosionDamageMult = c.mult;
        g_PlayerIsInTank = c.tank;
        // The player's case moves the existing viewer prop, because the blast has to find the prop
        // that belongs to a player. Other cases make a new body.
        PropRecord *target = c.type == PROP_TYPE_VIEWER ? g_CurrentPlayer->prop : body(c.type, c.pos);
        if (c.type == PROP_TYPE_VIEWER) {
            target->pos = c.pos;
            target->rooms[0] = 1;
            target->rooms[1] = PROP_ROOM_END;
            // The blast finds its victims through the rooms, so the moved viewer must be entered
            // in room 1 before the strike.
            chrpropRegisterRooms(target);
        }
        // A strike makes the next one wait for a quarter of the duration. Every case reuses the
        // same explosion without ticking it, so the wait is cleared or the later cases would hit
        // nothing.
        e->unk3CA = -1;
        explosionInflictDamage(prop, 200.0f, 200.0f);
        if (c.want < 0) {
            EXPECT_EQ(g_ExplosionHitNoteCount, 0);
        } else {
            ASSERT_EQ(g_ExplosionHitNoteCount, 1);
            EXPECT_NEAR(g_ExplosionHitNotes[0].damage, c.want, 1e-5);
            EXPECT_NEAR(g_ExplosionHitNotes[0].dirx, c.dirx, 1e-6);
            EXPECT_NEAR(g_ExplosionHitNotes[0].dirz, c.dirz, 1e-6);
            if (c.type == PROP_TYPE_VIEWER) {
                EXPECT_EQ(g_ExplosionHitNotes[0].owner, 2);
                EXPECT_EQ(g_ExplosionHitNotes[0].player, 0); // the victim was current
            }
        }
        // Each target leaves the room before the next case, which expects a single note. The
        // player's prop is only taken out of the room, since the player still uses it, while a
        // character's is freed.
        if (c.type == PROP_TYPE_VIEWER) chrpropDeregisterRooms(target);
        else chrpropDeregisterRooms(target), chrpropFree(target);
        g_PlayerIsInTank = 0;
    }
}

TEST_F(Explosions, ObjectsTakeARandomShareAndSomeAreLeftAlone) {
    // Five objects stand in reach and one may be hit. The others are left out for different
    // reasons: one is the blast's source, two carry an exempting flag and one is waiting to
    // return.
    PropRecord *source = object({{0, 0, 0}});
    PropRecord *hit = object({{50, 0, 0}});
    PropRecord *wreck = object({{0, 0, 50}});
    wreck->obj->runtime_bitflags |= 0x1000;
    PropRecord *sturdy = object({{0, 0, -50}});
    sturdy->obj->flags2 |= 0x200000;
    PropRecord *away = object({{-50, 0, 0}});
    away->timetoregen = 30;
    PropRecord *prop = boom(13, {{0, 0, 0}}, source);
    ASSERT_NE(prop, nullptr);
    explosionHitNotesResetForTest();
    // The copy of the seed is taken after the explosion exists, so any numbers drawn in creating
    // it are not counted, and the next draw belongs to the damage.
    Draws d;
    // Objects lose damage in a straight line, not by the square as characters do. With p at 0.5
    // and row 13's damage of 4, the random share puts the result between 2 and 3.
    const f32 want = (1.0f + d.unit() * 0.5f) * 4.0f * 0.5f; // p = 1 - 50/100
    explosionInflictDamage(prop, 100.0f, 100.0f);
    ASSERT_EQ(g_ExplosionHitNoteCount, 1);
    EXPECT_EQ(g_ExplosionHitNotes[0].prop, hit);
    EXPECT_FLOAT_EQ(g_ExplosionHitNotes[0].damage, want);
    // The next pass waits a quarter of the duration.
    explosionInflictDamage(prop, 100.0f, 100.0f);
    EXPECT_EQ(g_ExplosionHitNoteCount, 1);
}

TEST_F(Explosions, AReachOfZeroHurtsNobody) {
    // The body stands right at the centre, where a reach of zero would mean dividing zero by zero.
    // The expected result is no damage, not a NaN passed on to the victim.
    body(PROP_TYPE_CHR, {{0, 0, 0}});
    PropRecord *prop = boom(1);
    ASSERT_NE(prop, nullptr);
    explosionInflictDamage(prop, 0.0f, 0.0f);
    explosionInflictDamage(prop, NAN, 10.0f);
    EXPECT_EQ(g_ExplosionHitNoteCount, 0);
}

TEST_F(Explosions, ASeventhUnderTheConsoleCapOnlyRestartsTheShake) {
    for (s32 i = 0; i < 6; i++) ASSERT_NE(boom(4), nullptr) << i;
    // Despite its name this is the shake's countdown and not a number of explosions. It is zeroed
    // so that the restart by the refused seventh can be seen.
    g_NumExplosionEntries = 0;
    const s32 sounds = g_sndTestLog.started;
    const s32 particles = explosionGetParticleCount();
    PropRecord *head = g_ActivePropsHead;
    u8 rooms[] = {1, PROP_ROOM_END};
    coord3d pos = {{0, 0, 0}};
    EXPECT_EQ(explosionCreate(nullptr, &pos, nullptr, 4, 0, 0, rooms, 0), 0);
    EXPECT_EQ(g_NumExplosionEntries, EXPLOSION_SHAKE_TICKS);
    // A refused explosion must have no other effect: no sound, no debris and no new prop at the
    // head of the list.
    EXPECT_EQ(g_sndTestLog.started, sounds);
    EXPECT_EQ(explosionGetParticleCount(), particles);
    EXPECT_EQ(g_ActivePropsHead, head);
    EXPECT_EQ(g_PortExplosionPastSix, 0);
    // Unlimited: the seventh takes slot 6 and says so once.
    portVideoOptionSet("unlimited_explosions", 1);
    ASSERT_EQ(portExplosionCap(), EXPLOSION_POOL_SIZE);
    testing::internal::CaptureStderr();
    // Two more blasts take slots 6 and 7, and the notice must appear for the first of them alone,
    // so a long chain of explosions does not fill the log.
    EXPECT_NE(boom(4), nullptr);
    EXPECT_NE(boom(4), nullptr);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_PortExplosionPastSix, 1);
    const std::string line = "qv: explosions: slot 6 in use - more than the P64's 6 at once (Unlimited Explosions)";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find("slot 7"), std::string::npos);
    // A silent burst does not shake.
    g_NumExplosionEntries = 0;
    boom(EXPLOSIONTYPE_SILENT_BURST);
    boom(EXPLOSIONTYPE_STAGED_BURST);
    EXPECT_EQ(g_NumExplosionEntries, 0);
}

TEST_F(Explosions, HostileTypesMakeNothing) {
    testing::internal::CaptureStderr();
    // Type 21 lies past the end of the table and -3 before its start; both have to be caught
    // before they index a row.
    EXPECT_EQ(boom(21), nullptr);
    EXPECT_EQ(boom(-3), nullptr);
    coord3d pos = {{0, 0, 0}};
    u8 rooms[] = {1, PROP_ROOM_END};
    explosionCreateSmoke(&pos, nullptr, 11, rooms, 0);
    // A position that is not finite is refused as well, since it would spread into every distance
    // and vertex worked out from it.
    EXPECT_EQ(boom(4, {{NAN, 0, 0}}), nullptr);
    coord3d inf = {{0, INFINITY, 0}};
    explosionCreateSmoke(&inf, nullptr, 2, rooms, 0);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("qv: explosions: type 21 is not in the table - no explosion"), std::string::npos) << log;
    EXPECT_NE(log.find("qv: explosions: smoke type 11 is not in the table - no smoke"), std::string::npos);
    EXPECT_NE(log.find("qv: explosions: an explosion at a position that is not finite - no explosion"),
              std::string::npos);
    EXPECT_NE(log.find("qv: explosions: smoke at a position that is not finite - no smoke"), std::string::npos);
    for (const Smoke &s : g_SmokeBuffer) EXPECT_EQ(s.prop, nullptr);
    // These refusals leave the shake alone, unlike a refusal at the cap, which restarts it.
    EXPECT_EQ(g_NumExplosionEntries, 0);
}

TEST_F(Explosions, ATwentyTickFrameAdvancesFifteen) {
    PropRecord *prop = boom(13);
    coord3d pos = {{0, 0, 0}};
    u8 rooms[] = {1, PROP_ROOM_END};
    explosionCreateSmoke(&pos, nullptr, 2, rooms, 0);
    PropRecord *smoke = g_ActivePropsHead;
    // A slow frame is held to 15 ticks, so 20 moves both ages by 15. The smoke's duration field
    // counts up from 0 and is its age.
    g_ClockTimer = 20;
    explosionTick(prop);
    smokeTick(smoke);
    EXPECT_EQ(((Explosion *)prop->explosion)->age, 15);
    EXPECT_EQ(((Smoke *)smoke->smoke)->duration, 15);
    // With the clock at 0 a tick must change nothing, so the age stays at 15.
    g_ClockTimer = 0;
    explosionTick(prop);
    EXPECT_EQ(((Explosion *)prop->explosion)->age, 15);
}

TEST_F(Explosions, SmokeFollowsTheExplosionAndTheRisingRowMoves) {
    struct Case {
        s16 type;
        s32 smokeAge; // the explosion's age when its smoke appears
        u8 smokeType;
    } cases[] = {{4, 100, 1}, {EXPLOSIONTYPE_RISING, 15, 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        // Both slot pools are emptied for each case, so the smoke expected next is certain to be
        // in slot 0.
        explosionResetForTest();
        PropRecord *prop = boom(c.type, {{0, 100, 0}});
        Explosion *e = (Explosion *)prop->explosion;
        while (e->age < c.smokeAge - 1) explosionTick(prop);
        // The check comes one tick early and again right after, which pins the smoke to its exact
        // age and not merely to some time before it.
        EXPECT_EQ(g_SmokeBuffer[0].prop, nullptr);
        explosionTick(prop);
        ASSERT_NE(g_SmokeBuffer[0].prop, nullptr);
        EXPECT_EQ(g_SmokeBuffer[0].smoke_type, c.smokeType);
        EXPECT_EQ(g_SmokeBuffer[0].prop->rooms[0], 1);
        if (c.type == EXPLOSIONTYPE_RISING) {
            // Up 10 a tick through age 31, from age 8 on.
            while (e->age < 40) explosionTick(prop);
            // Both ends count, so ages 8 to 31 are 24 moves of 10 and the explosion ends 240
            // higher, at 340.
            EXPECT_FLOAT_EQ(prop->pos.y, 100.0f + 10.0f * (31 - 8 + 1));
        }
    }
}

TEST_F(Explosions, PuffsDrawInOrderAndFadeNearTheEnd) {
    // Row 8: a puff at ages 1, 7, 13 and 19, each faded by (20 - age) / 30.
    coord3d pos = {{10, 20, 30}};
    u8 rooms[] = {1, PROP_ROOM_END};
    explosionCreateSmoke(&pos, nullptr, 8, rooms, 0);
    PropRecord *prop = g_ActivePropsHead;
    Smoke *s = (Smoke *)prop->smoke;
    // The copy is made after the smoke is created and before its first tick, so the draws below
    // must follow the order in which a puff takes its values.
    Draws d;
    const f32 size = (1.0f + d.unit() * 0.5f) * 30.0f;
    // Alpha starts between 110 and 179. The fade is applied on top of it, which is why the check
    // at age 1 multiplies it by 19 / 30.
    const f32 alpha = (f32)(110 + d.next() % 70);
    const f32 rot = d.unit() * 6.2831855f;
    // The turn for each tick can go either way, up to 0.015 radians.
    const f32 deltarot = (0.5f - d.unit()) * 0.03f;
    const f32 off1 = d.unit() * 0.5f, off2 = d.unit() * 0.5f;
    smokeTick(prop);
    const SmokePart &p = s->parts[0];
    EXPECT_FLOAT_EQ(p.size, size);
    EXPECT_FLOAT_EQ(p.alpha, alpha * 19.0f / 30.0f);
    EXPECT_FLOAT_EQ(p.rot, rot);
    EXPECT_FLOAT_EQ(p.deltarot, deltarot);
    EXPECT_FLOAT_EQ(p.offset1, off1);
    EXPECT_FLOAT_EQ(p.offset2, off2);
    EXPECT_EQ(p.pos.y, 20.0f);
    // A size of 0 marks an empty part, so this shows that the first tick made a single puff.
    EXPECT_EQ(s->parts[1].size, 0.0f);
    // The first puff has already appeared above, so the count starts at 1; ages 7, 13 and 19 bring
    // it to 4.
    s32 ended = 0, born = 1;
    for (s32 t = 0; t < 400 && !ended; t++) {
        ended = smokeTick(prop);
        if (s->duration < 20 && s->duration % 6 == 1) born++;
    }
    EXPECT_EQ(born, 4);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(s->prop, nullptr);
    // Every part must be empty when the smoke ends, or the next cloud in this slot would begin
    // with old puffs.
    for (const SmokePart &q : s->parts) EXPECT_EQ(q.size, 0.0f);
}

TEST_F(Explosions, MultiplayerExplosionsStopTheSmokeButNotTheBursts) {
    TestBanks banks;
    banks.stagePlayers(2);
    coord3d pos = {{0, 0, 0}};
    u8 rooms[] = {1, PROP_ROOM_END};
    // Slot 0 holds type 2, whose emission can be cut short, and slot 1 holds type 8, which has to
    // run its course.
    explosionCreateSmoke(&pos, nullptr, 2, rooms, 0);
    explosionCreateSmoke(&pos, nullptr, 8, rooms, 0);
    // A new cloud in multiplayer already ends the first one's emission.
    EXPECT_EQ(g_SmokeBuffer[0].duration, g_SmokeTypes[2].duration);
    // Both ages are set back to 3, well inside emission, so that the explosion's own effect can be
    // told from that of the second cloud.
    g_SmokeBuffer[0].duration = 3;
    g_SmokeBuffer[1].duration = 3;
    boom(4);
    // Emission is ended by moving the age up to the row's duration. The cloud is not freed, so the
    // puffs already out can still fade.
    EXPECT_EQ(g_SmokeBuffer[0].duration, g_SmokeTypes[2].duration);
    EXPECT_EQ(g_SmokeBuffer[1].duration, 3);
    reset_play_data_ptrs();
}

TEST_F(Explosions, AShakeFromABlastAtTheEyeStaysFinite) {
    // The blast and the eye are at the same point, and the distance is taken as at least 1, so the
    // strength stays finite.
    boom(13, {{0, 0, 0}});
    // The smoke's share of the shake has its own countdown. It adds 1 to the first shake and has
    // run out by the end of the loop.
    g_NumSmokeEntries = 2;
    coord3d eye = {{0, 0, 0}}, look = {{0, 0, 1}};
    std::vector<s32> signs;
    for (s32 i = 0; i < EXPLOSION_SHAKE_TICKS; i++) {
        // The offset starts from zero for every call, so each sign belongs to that call alone.
        coord3d r = {{0, 0, 0}};
        explosionScreenShake(&r, &eye, &look);
        ASSERT_TRUE(isfinite(r.x) && isfinite(r.y) && isfinite(r.z));
        signs.push_back(r.y < 0 ? 1 : -1);
        if (i == 0) {
            // 200 / 1 x 15 plus the smoke's 1, rotated by 0.8.
            EXPECT_FLOAT_EQ(r.y, -3001.0f);
            EXPECT_FLOAT_EQ(r.x, 3001.0f * -sinf(0.8f));
            EXPECT_GT(g_ViShakeIntensity, 0); // 5 x 3001, held to the view's limit
        }
    }
    // Counter 5, 4, 3, 2, 1, 0: the sign flips every two ticks.
    EXPECT_EQ(signs, (std::vector<s32>{1, 1, -1, -1, 1, 1}));
    EXPECT_EQ(g_NumSmokeEntries, 0);
    // With the countdown spent, the call must leave the vector as it was given and set the view's
    // shake back to 0.
    coord3d untouched = {{7, 7, 7}};
    explosionScreenShake(&untouched, &eye, &look);
    EXPECT_EQ(untouched.y, 7.0f);
    EXPECT_EQ(g_ViShakeIntensity, 0);
}

TEST_F(Explosions, BillboardsArePulledTowardTheEye) {
    struct Case {
        f32 dist, o;
    } cases[] = {{0, 0}, {150, 0.5f}, {200, 0.5f}, {400, 0.75f}, {1000, 0.9f}};
    const coord3d eye = {{10, 20, 30}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dist);
        const coord3d centre = {{10 + c.dist, 20, 30}};
        coord3d pulled;
        EXPECT_FLOAT_EQ(explosionBillboardPull(&eye, &centre, &pulled), c.o);
        EXPECT_FLOAT_EQ(pulled.x, 10 + c.dist * c.o);
    }
    struct Scale {
        f32 c;
        s32 want;
    } scales[] = {{320, 100}, {-320, 100}, {321, 10}, {3200, 10}, {3201, 1}, {NAN, 1}};
    for (const Scale &s : scales) {
        const f32 coords[3] = {1, s.c, -2};
        EXPECT_EQ(explosionVertexScale(coords, 3), s.want) << s.c;
    }
}

// One player looking down -z from (0, 100, 600) over room 1 of a stage of
// three rooms, with frame memory.
class ExplosionDrawing : public ::testing::Test {
  protected:
    void SetUp() override {
        // The globals are saved before the stage is prepared, so TearDown restores what was there
        // before this fixture touched anything.
        savedTable_ = g_BgRoomTable;
        savedRooms_ = g_MaxNumRooms;
        savedScale_ = get_room_data_float1();
        lvlTestPrepareStage(1);
        g_MaxNumRooms = 3;
        g_BgRoomTable = rooms_;
        bgSetLevelScale(1.0f);
        init_load_objpos_table();
        initializeRoomData();
        // This fixture has no ready-made player prop, so it makes a viewer and ties it to the
        // current player.
        PropRecord *viewer = chrpropAllocate();
        viewer->type = PROP_TYPE_VIEWER;
        g_CurrentPlayer->prop = viewer;
        coord3d eye = {{0, 100, 600}}, look = {{0, 0, -1}}, up = {{0, 1, 0}};
        jarnviewUpdateCameraMatrices(&eye, &look, &up);
        // Room 1 has to count as drawn in this frame for the effects in it to be drawn too.
        g_BgRoomInfo[1].room_rendered = 1;
        explosionResetForTest();
        explosionPoolsReset();
        g_ClockTimer = 1;
    }
    void TearDown() override {
        // The variable goes before the reset, in the same order in which the tests set it, so
        // smoke debugging does not carry on into later tests.
        unsetenv("QV_SMOKEDBG");
        g_BgRoomInfo[1].room_rendered = 0;
        explosionResetForTest();
        explosionPoolsReset();
        g_BgRoomTable = savedTable_;
        g_MaxNumRooms = savedRooms_;
        bgSetLevelScale(savedScale_ > 0.0f ? savedScale_ : 1.0f);
        propsResetForTest();
        reset_play_data_ptrs();
        g_ClockTimer = 0;
    }
    // Counts the display list commands whose first word matches exactly. A second word of -1
    // matches anything; it is an s64 so that this cannot be mistaken for any real 32-bit value.
    static s32 count(const Gfx *from, const Gfx *to, u32 w0, s64 w1 = -1) {
        s32 n = 0;
        for (const Gfx *g = from; g < to; g++) n += g->w0 == w0 && (w1 < 0 || g->w1 == (u32)w1);
        return n;
    }
    TestBanks banks_;
    bg_room_data rooms_[3] = {};
    bg_room_data *savedTable_ = nullptr;
    s32 savedRooms_ = 0;
    f32 savedScale_ = 1.0f;
    Gfx dl_[8192];
};

TEST_F(ExplosionDrawing, FlamesDrawInTheTranslucentPassOnlyAndFadeOut) {
    coord3d at = {{0, 0, 0}};
    u8 rooms[] = {1, PROP_ROOM_END};
    ASSERT_TRUE(explosionCreate(nullptr, &at, nullptr, 13, 0, 0, rooms, 1));
    PropRecord *prop = g_ActivePropsHead;
    Explosion *e = (Explosion *)prop->explosion;
    for (s32 i = 0; i < 30; i++) explosionTick(prop);
    s32 live = 0;
    for (const ExplosionPart &p : e->parts) live += p.frame != 0;
    // More than one flame must be alive, or the count of one command for each flame below would
    // prove little.
    ASSERT_GT(live, 1);
    // Drawing takes its vertices and matrices from the frame's memory, so a fresh frame is started
    // first.
    dynSwapBuffers();
    // The opaque pass must add nothing, so the list pointer comes back unchanged.
    EXPECT_EQ(explosionRender(prop, dl_, 0), dl_);
    Gfx *end = explosionRender(prop, dl_, 1);
    EXPECT_EQ(count(dl_, end, 0x04300040u), live);
    // The command appears once with 1 and once with 0, so whatever it switches on for the flames
    // is off again for what is drawn next.
    EXPECT_EQ(count(dl_, end, 0x49000000u, 1), 1);
    EXPECT_EQ(count(dl_, end, 0x49000000u, 0), 1);
    // Every pushed scale is popped.
    EXPECT_EQ(count(dl_, end, 0x01040040u), count(dl_, end, 0xBD000000u));
    // A flame past its 15 frames is freed by the drawing.
    e->parts[0].frame = (s16)(15 * 5 + 1);
    explosionRender(prop, dl_, 1);
    EXPECT_EQ(e->parts[0].frame, 0);
}

TEST_F(ExplosionDrawing, SmokeDebugFollowsOnePuffForSixHundredLinesAtMost) {
    setenv("QV_SMOKEDBG", "1", 1);
    // The variable is set before this reset, so that the smoke debugging starts from a clean state
    // with the setting in place.
    explosionResetForTest();
    coord3d at = {{0, 0, 0}};
    u8 rooms[] = {1, PROP_ROOM_END};
    explosionCreateSmoke(&at, nullptr, 7, rooms, 1);
    PropRecord *prop = g_ActivePropsHead;
    testing::internal::CaptureStderr();
    s32 frames = 0;
    // The loop stops when the cloud frees its slot, because the prop must not be ticked or drawn
    // after that.
    for (; frames < 700 && g_SmokeBuffer[0].prop; frames++) {
        dynSwapBuffers();
        smokeTick(prop);
        smokeRender(prop, dl_, 1);
        // The first 201 frames are drawn in view. From then on the cloud ticks without being
        // drawn, so the log is tested across both states.
        if (frames == 200) {
            // A cloud out of reach of the eye is not drawn.
            g_SmokeBuffer[0].prop->pos.z = -40000;
        }
    }
    const std::string log = testing::internal::GetCapturedStderr();
    s32 lines = 0;
    for (size_t at = log.find("smokedbg: t="); at != std::string::npos; at = log.find("smokedbg: t=", at + 1)) lines++;
    EXPECT_GT(lines, 0);
    EXPECT_LE(lines, SMOKEDBG_MAX_LINES);
    // The counter must agree with the lines really written, as the limit is kept by that counter.
    EXPECT_EQ(lines, explosionSmokeDbgLines());
    EXPECT_NE(log.find(" clk=1 ph="), std::string::npos) << log.substr(0, 200);
    EXPECT_NE(log.find(" simy=0.30 drawy="), std::string::npos) << log.substr(0, 200);
}

TEST_F(ExplosionDrawing, SmokeDebugStopsAtSixHundredLines) {
    setenv("QV_SMOKEDBG", "1", 1);
    explosionResetForTest();
    coord3d at = {{0, 0, 0}};
    u8 rooms[] = {1, PROP_ROOM_END};
    explosionCreateSmoke(&at, nullptr, 3, rooms, 1);
    PropRecord *prop = g_ActivePropsHead;
    testing::internal::CaptureStderr();
    // 640 frames are more than the limit of 600, so the count can end there only because the limit
    // held. The smoke's row must last that long, since the loop does not check whether the cloud
    // has ended.
    for (s32 frames = 0; frames < 640; frames++) {
        dynSwapBuffers();
        smokeTick(prop);
        smokeRender(prop, dl_, 1);
    }
    // The text is thrown away; the capture just keeps hundreds of lines out of the test's output.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(explosionSmokeDbgLines(), SMOKEDBG_MAX_LINES);
}

} // namespace
