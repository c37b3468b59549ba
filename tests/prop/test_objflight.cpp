// The flight step: bounces and settling, the rocket's launch clip, power
// loss and smoke, the knife falling out of the world, the impact sound's
// two-tick guard, sliding to rest, the age limit, the burning wreck, a mine
// sticking to a wall and the thrown knife's wounds.
#include <gtest/gtest.h>

#include "prop/effects_probe.h"
#include "level/stan_fixture.h"
#include "model/node_fixture.h"
#include "prop/prop_fixture.h"

#include "game/level/bg.h"
#include "game/chr/chr.h"
#include "game/level/lvl.h"
#include "game/model/modelhit.h"
#include "game/player/player.h"
#include "game/prop/alarm.h"
#include "game/chr/chrshothit.h"
#include "game/prop/objflight.h"
#include "game/prop/objmove.h"
#include "game/prop/projectile.h"
#include "game/prop/propshot.h"
#include "game/prop/setupfile.h"
#include "port_mem.h"
#include "random.h"
#include "snd.h"

#include <string.h>

#include <deque>
#include <functional>

namespace {

// One square room of tiles 0..1000 in x and z with its floor at 0, walls
// all round; one tick a frame.
class ObjFlight : public ::testing::Test {
  protected:
    // Sets one tick a frame at tick 1000 and a fixed random seed, so tests that count frames or
    // compare ticks get the same numbers on each run. The floor height is saved because some cases
    // overwrite that global.
    void SetUp() override {
        ASSERT_TRUE(pool.ok());
        objEffectsReset();
        stanBindOneRoom(stan);
        g_ClockTimer = 1;
        g_GlobalTimerDelta = 1.0f;
        g_GlobalTickCount = 1000;
        savedFloor = s_BgLevelFloorY;
        randomSetSeed(3);
    }
    // Puts the clock globals back to zero and restores the floor height, so a test that ran here
    // leaves no running clock or changed level floor to the next fixture.
    void TearDown() override {
        objEffectsReset();
        g_ClockTimer = 0;
        g_GlobalTimerDelta = 0.0f;
        g_GlobalTickCount = 0;
        s_BgLevelFloorY = savedFloor;
        // The sounds the objects started stop with the test.
        portSndKillAllSfx(nullptr);
    }
    // A weapon object of an item in flight at pos with a projectile.
    WeaponObjRecord *flying(s8 item, const coord3d &pos, u32 flags = PROJECTILEFLAG_AIRBORNE) {
        // The prop and the caller keep pointers into this object. A deque does not move its
        // elements when another is added at the end; a vector could, and would leave those
        // pointers dangling.
        weapons.emplace_back();
        WeaponObjRecord &w = weapons.back();
        w = {};
        w.base.header.type = PROPDEF_COLLECTABLE;
        w.weaponnum = item;
        // The tests read this timer to see what the step decided: -1 means nothing set the object
        // off, 0 means it goes off now.
        w.timer = -1;
        matrix_4x4_set_identity(&w.base.mtx);
        PropRecord *prop = chrpropAllocate();
        prop->type = PROP_TYPE_WEAPON;
        // Object and prop point at each other, and both positions start equal. The flight step is
        // handed the prop, while most checks read the object's runtime_pos.
        prop->obj = &w.base;
        w.base.prop = prop;
        prop->pos = w.base.runtime_pos = pos;
        prop->stan = stan.at(0);
        // The terminator in the first slot makes an empty room list; the projectile's own list in
        // unkCC is ended the same way below.
        prop->rooms[0] = PROP_ROOM_END;
        chrpropActivate(prop);
        Projectile *p = objEnsureProjectile(prop);
        EXPECT_NE(p, nullptr);
        // The flags are added to whatever objEnsureProjectile set. A caller passing its own flags
        // replaces the default, so an airborne object must name PROJECTILEFLAG_AIRBORNE again; 0
        // gives one that is not airborne.
        p->flags |= flags;
        matrix_4x4_set_identity(&p->mtx);
        p->unkCC[0] = PROP_ROOM_END;
        return &w;
    }
    ScopedPropPool pool{4};
    StanFile stan;
    // Owns the objects for the whole test, so those of earlier cases outlive the steps of later
    // ones.
    std::deque<WeaponObjRecord> weapons;
    f32 savedFloor = 0.0f;
};

// One row of the table: make builds an object and sets its state before the step, then check looks
// at it after a single call of objTickFlight. A case therefore has to start right at the edge it
// wants to cross.
struct FlightCase {
    const char *what;
    std::function<WeaponObjRecord *(ObjFlight &)> make;
    std::function<void(WeaponObjRecord *)> check;
};

// Lifts the protected flying to public, so it can also be called through a reference to this type.
class ObjFlightTable : public ObjFlight {
  public:
    using ObjFlight::flying;
};

TEST_F(ObjFlightTable, TheFlightCases) {
    // Two units above the floor, so a fall of 4 in one step would end at -2 and has to meet the
    // floor at 0.
    const coord3d mid = {{500.0f, 2.0f, 500.0f}};
    // Landing at 4 units a tick: speed.y before the step is -4 + gravity.
    const f32 landAt4 = -4.0f + OBJ_GRAVITY;
    const FlightCase cases[] = {
        {"a grenade landing at 4 with restitution 0.5 settles at once",
         [&](ObjFlight &) {
             WeaponObjRecord *w = flying(ITEM_GRENADE, mid);
             // The rebound would be 4 * 0.5 = 2, which is below the 2.2222223 the next case
             // expects as the smallest bounce, so the grenade comes to rest instead.
             w->base.projectile->speed.y = landAt4;
             w->base.projectile->unk8C = 0.5f;
             return w;
         },
         [](WeaponObjRecord *w) {
             Projectile *p = w->base.projectile;
             // The projectile outlives the landing: settling clears the airborne flag but does not
             // release it in the same step. The assertion returns from this lambda alone, and the
             // table goes on.
             ASSERT_NE(p, nullptr);
             EXPECT_FALSE(p->flags & PROJECTILEFLAG_AIRBORNE) << "settled";
             EXPECT_FLOAT_EQ(w->base.runtime_pos.y, 4.0f) << "on the floor plus 4";
             EXPECT_TRUE(w->base.runtime_bitflags & 0x100) << "a landing knock is pending";
             // unk90 counts contacts, and this landing is the first. The knife test further down
             // presets the same field to imitate an earlier contact.
             EXPECT_EQ(p->unk90, 1u);
         }},
        {"with flag 0x2 on its first contact it bounces at the minimum",
         [&](ObjFlight &) {
             WeaponObjRecord *w = flying(ITEM_GRENADE, mid, PROJECTILEFLAG_AIRBORNE | PROJECTILEFLAG_BOUNCEMIN);
             w->base.projectile->speed.y = landAt4;
             w->base.projectile->unk8C = 0.5f;
             return w;
         },
         [](WeaponObjRecord *w) {
             Projectile *p = w->base.projectile;
             EXPECT_TRUE(p->flags & PROJECTILEFLAG_AIRBORNE);
             // The plain rebound of 2 is raised to the minimum speed, so the same landing that
             // settled the grenade above keeps this one in the air.
             EXPECT_FLOAT_EQ(p->speed.y, 2.2222223f);
         }},
        {"a hard landing keeps bouncing",
         [&](ObjFlight &) {
             WeaponObjRecord *w = flying(ITEM_GRENADE, mid);
             // Gravity brings the speed to -10 within the step. Half of that is a rebound of 5,
             // well over the minimum, so no special flag is needed to go on bouncing.
             w->base.projectile->speed.y = -10.0f + OBJ_GRAVITY;
             w->base.projectile->unk8C = 0.5f;
             return w;
         },
         [](WeaponObjRecord *w) {
             EXPECT_TRUE(w->base.projectile->flags & PROJECTILEFLAG_AIRBORNE);
             EXPECT_FLOAT_EQ(w->base.projectile->speed.y, 5.0f);
         }},
        {"a rocket that clips the wall leaving the launcher goes off",
         [&](ObjFlight &) {
             WeaponObjRecord *w = flying(ITEM_ROCKETROUND, {{990.0f, 50.0f, 500.0f}},
                                         PROJECTILEFLAG_AIRBORNE | PROJECTILEFLAG_POWERED |
                                             PROJECTILEFLAG_LAUNCHMOVE);
             Projectile *p = w->base.projectile;
             // The end point of the launch move. It lies at x = 1100, beyond the wall at 1000, so
             // the way from 990 is blocked and the rocket's timer drops to 0.
             p->unkd4 = 1100.0f, p->unkD8 = 50.0f, p->unkDC = 500.0f;
             return w;
         },
         [](WeaponObjRecord *w) {
             EXPECT_EQ(w->timer, 0);
             EXPECT_FALSE(w->base.projectile->flags & PROJECTILEFLAG_LAUNCHMOVE);
         }},
        {"a launch that clears the wall leaves the rocket armed",
         [&](ObjFlight &) {
             WeaponObjRecord *w = flying(ITEM_ROCKETROUND, {{500.0f, 50.0f, 500.0f}},
                                         PROJECTILEFLAG_AIRBORNE | PROJECTILEFLAG_POWERED |
                                             PROJECTILEFLAG_LAUNCHMOVE);
             Projectile *p = w->base.projectile;
             // From 500 to 520 the launch move stays inside the room of 0 to 1000, so it ends
             // without a contact. The timer keeps its -1 and the rocket leaves its first smoke.
             p->unkd4 = 520.0f, p->unkD8 = 50.0f, p->unkDC = 500.0f;
             return w;
         },
         [](WeaponObjRecord *w) {
             EXPECT_EQ(w->timer, -1);
             EXPECT_EQ(smokesMade(), 1);
             EXPECT_EQ(newestSmoke().type, 8);
         }},
        {"a rocket airborne past 300 ticks loses power",
         [&](ObjFlight &) {
             WeaponObjRecord *w = flying(ITEM_ROCKETROUND, {{500.0f, 300.0f, 500.0f}},
                                         PROJECTILEFLAG_AIRBORNE | PROJECTILEFLAG_POWERED | PROJECTILEFLAG_RISING);
             // Starts the airborne count at the limit, so the one tick run here is enough to end
             // the power. The speed-up in unk1C is given a value to show that it is zeroed along
             // with the flags.
             w->base.projectile->unkA8 = 300;
             w->base.projectile->unk1C = 0.1f;
             return w;
         },
         [](WeaponObjRecord *w) {
             // The mask holds both bits, so this fails if either the powered or the rising flag
             // survives.
             EXPECT_FALSE(w->base.projectile->flags & (PROJECTILEFLAG_POWERED | PROJECTILEFLAG_RISING));
             EXPECT_EQ(w->base.projectile->unk1C, 0.0f);
             EXPECT_EQ(smokesMade(), 0);
         }},
        {"a launcher grenade trails smoke, then goes off when it lands",
         [&](ObjFlight &) {
             WeaponObjRecord *w = flying(ITEM_GRENADEROUND, {{500.0f, 300.0f, 500.0f}});
             return w;
         },
         [](WeaponObjRecord *w) {
             // From a height of 300 one step does not reach the floor, so the check sees the
             // grenade in flight: smoke of its own type, and a timer still at -1.
             EXPECT_EQ(newestSmoke().type, 9);
             EXPECT_EQ(w->timer, -1);
         }},
        {"a knife more than 200 below the level's floor is removed",
         [&](ObjFlight &) {
             // The knife at 590 is 210 below this floor, past the margin of 200. The changed
             // height stays in force for the following cases until one sets it again or TearDown
             // restores it.
             s_BgLevelFloorY = 800.0f;
             return flying(ITEM_THROWKNIFE, {{500.0f, 590.0f, 500.0f}});
         },
         [](WeaponObjRecord *w) { EXPECT_TRUE(w->base.runtime_bitflags & RUNTIMEBITFLAG_REMOVE); }},
        {"in a level without a floor height it is never removed so",
         [&](ObjFlight &) {
             // The largest float stands for a level with no floor height. Taken as a real height
             // it would put any object far more than 200 below it, so the step has to treat the
             // value separately.
             s_BgLevelFloorY = 3.4028235e38f;
             return flying(ITEM_THROWKNIFE, {{500.0f, -5000.0f, 500.0f}}, PROJECTILEFLAG_AIRBORNE |
                                                                               PROJECTILEFLAG_NOFLOOR);
         },
         [](WeaponObjRecord *w) { EXPECT_FALSE(w->base.runtime_bitflags & RUNTIMEBITFLAG_REMOVE); }},
        {"a projectile older than 2400 ticks removes its object",
         [&](ObjFlight &) {
             WeaponObjRecord *w = flying(ITEM_GRENADE, {{500.0f, 300.0f, 500.0f}});
             // One more tick makes the age 2401. The height of 300 keeps the floor out of it, so
             // the removal comes from the age.
             w->base.projectile->age = 2400;
             return w;
         },
         [](WeaponObjRecord *w) { EXPECT_TRUE(w->base.runtime_bitflags & RUNTIMEBITFLAG_REMOVE); }},
    };
    for (const FlightCase &c : cases) {
        SCOPED_TRACE(c.what);
        // The smoke and explosion counts are totals, so the logs are cleared before each case;
        // otherwise a case expecting no smoke would see the puff of an earlier one.
        chrHitLogResetForTest();
        explosionResetForTest();
        WeaponObjRecord *w = c.make(*this);
        objTickFlight(w->base.prop);
        c.check(w);
    }
}

TEST_F(ObjFlight, ImpactSoundsKeepTwoTicksApartPerProjectile) {
    // Two knives strike the wall in the same tick: each sounds only when its
    // own last sound is more than two ticks old.
    struct Case {
        // The ages are 3, 2 and 1 ticks at the fixture's tick 1000. An age of exactly 2 is still
        // silent, which pins the comparison as "more than two".
        u32 lastSound;
        bool sounds;
    } cases[] = {{1000 - 3, true}, {1000 - 2, false}, {1000 - 1, false}};
    for (const Case &c : cases) {
        WeaponObjRecord *w = flying(ITEM_THROWKNIFE, {{995.0f, 300.0f, 500.0f}});
        Projectile *p = w->base.projectile;
        // From x = 995 a move of 20 would end at 1015, so the knife meets the wall at 1000 within
        // the single step.
        p->speed.x = 20.0f;
        p->unkAC = c.lastSound;
        // Cleared to a number no sound has, so a hit heard in the case before cannot pass for one
        // in this case.
        g_sndTestLog.lastSound = -1;
        objTickFlight(w->base.prop);
        // The knife's whoosh may sound first; the wall's sound is number 3.
        EXPECT_EQ(g_sndTestLog.lastSound == KNIFE_HIT_WALL_SFX, c.sounds) << c.lastSound;
        // The time is renewed even when the sound was held back. Contacts that follow each other
        // within two ticks therefore stay silent until there is a longer pause.
        EXPECT_EQ(p->unkAC, 1000u);
    }
}

TEST_F(ObjFlight, ASlidingCrateWithoutFrictionStopsBelowATenth) {
    // No airborne flag, and a height of 4, the level at which a landed grenade came to rest in the
    // table above: the object starts out sliding.
    WeaponObjRecord *w = flying(ITEM_GRENADE, {{300.0f, 4.0f, 500.0f}}, 0);
    Projectile *p = w->base.projectile;
    p->unk60 = 1.0f; // upright already
    p->speed.x = 1.0f;
    s32 frames = 0;
    // The release clears the object's projectile pointer, which ends the loop. The bound of 100
    // frames keeps a slide that does not stop from hanging the test.
    while (w->base.projectile && frames < 100) {
        objTickFlight(w->base.prop);
        frames++;
    }
    // 0.9^22 is the first power below 0.1: 22 sliding frames, then the
    // release in the next.
    EXPECT_EQ(frames, 23);
    EXPECT_FALSE(w->base.runtime_bitflags & RUNTIMEBITFLAG_HASPROJECTILE);
    // It slid the sum of the speeds it had: (1 - 0.9^22) / 0.1.
    f32 expect = 300.0f;
    // Adds the 22 speeds from 1 down to 0.9^21, about 9.015 in all, so the object ends near x =
    // 309.015. The sum includes the full first speed because the step moves the object before it
    // slows it.
    for (f32 v = 1.0f; v > 0.1f; v *= 0.9f) expect += v;
    EXPECT_NEAR(w->base.runtime_pos.x, expect, 0.01f);
}

TEST_F(ObjFlight, TheBurningWreckBlastsEveryEighthTick) {
    // 1001 is no multiple of 8, so nothing happens. 1008 = 126 * 8 and 1040 = 130 * 8 blast on the
    // +z side, 1016 = 127 * 8 on the -z side. Of these ticks, 1040 is the one that also makes
    // smoke.
    struct Case {
        s32 tick;
        s32 explosions, smokes;
        f32 dz;
    } cases[] = {{1001, 0, 0, 0}, {1008, 1, 0, 400.0f}, {1016, 1, 0, -400.0f}, {1040, 1, 1, 400.0f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tick);
        clock_drawn_flag = CLOCK_HIDDEN_START;
        chrHitLogResetForTest();
        explosionResetForTest();
        g_GlobalTickCount = c.tick;
        // High enough that neither the wreck's step nor a blast 1800 units beneath it comes near
        // the floor at 0.
        WeaponObjRecord *w = flying(ITEM_GRENADE, {{500.0f, 3000.0f, 500.0f}},
                                    PROJECTILEFLAG_AIRBORNE | PROJECTILEFLAG_FALLING | PROJECTILEFLAG_POWERED);
        objTickFlight(w->base.prop);
        EXPECT_EQ(explosionsMade(), c.explosions);
        EXPECT_EQ(smokesMade(), c.smokes);
        if (c.explosions) {
            EXPECT_EQ(newestExplosion().type, 20);
            // The offsets are measured from the position after the step, so the blast is placed
            // relative to where the wreck has moved to.
            EXPECT_FLOAT_EQ(newestExplosion().pos.x, w->base.runtime_pos.x + 400.0f);
            EXPECT_FLOAT_EQ(newestExplosion().pos.y, w->base.runtime_pos.y - 1800.0f);
            EXPECT_FLOAT_EQ(newestExplosion().pos.z, w->base.runtime_pos.z + c.dz);
        }
    }
}

TEST_F(ObjFlight, AProximityMineNearAFlyingObjectGoesOff) {
    struct Case {
        // The two distances lie on either side of 250. The flying object has no speed and, being
        // powered, does not fall, so the distance is still exact when the mine is tested.
        f32 dist;
        s16 timer;
    } cases[] = {{249.0f, 0}, {251.0f, 1}};
    for (const Case &c : cases) {
        objMoveResetForTest();
        WeaponObjRecord *mine = flying(ITEM_PROXIMITYMINE, {{200.0f + c.dist, 0.0f, 500.0f}}, 0);
        // Drops the projectile that flying gave it, so the mine is one already laid and the
        // grenade is the object in flight.
        objFreeEmbedmentOrProjectile(mine->base.prop);
        // The mine is armed with 1, so the expected 0 can come about through the flight step
        // alone, and a mine out of range must still read 1.
        mine->timer = 1;
        // The step is called with the grenade's prop and learns of the mine through this table.
        proxy_mine_table[0] = mine->base.prop;
        WeaponObjRecord *w = flying(ITEM_GRENADE, {{200.0f, 0.0f, 500.0f}}, PROJECTILEFLAG_AIRBORNE |
                                                                               PROJECTILEFLAG_POWERED);
        objTickFlight(w->base.prop);
        EXPECT_EQ(mine->timer, c.timer) << c.dist;
    }
}

} // namespace

namespace {

// The wall the background test reports for the sticky move: the plane x = 110.
bool wallAtX110(const coord3d *from, const coord3d *to, s32, HitThing *hit) {
    const f32 wall = 110.0f;
    // A hit needs a start short of the plane and an end on or past it. A move that begins on the
    // wall or leads away from it reports nothing, and the divisor below is greater than zero.
    if (!(from->x < wall && to->x >= wall)) return false;
    // The fraction of the move at which it meets the plane: from x = 100 to 120 it is (110 - 100)
    // / 20 = 0.5. y and z are taken at the same fraction.
    const f32 t = (wall - from->x) / (to->x - from->x), ls = get_room_data_float2();
    // The hit point is handed back divided by the room scale, so the caller has to multiply it to
    // get world units. The normal is a direction and is not scaled; it faces the side the object
    // came from.
    hit->hitpos = {{wall / ls, (from->y + t * (to->y - from->y)) / ls, (from->z + t * (to->z - from->z)) / ls}};
    hit->normal = {{-1.0f, 0.0f, 0.0f}};
    return true;
}

// A remote mine thrown at a wall sticks there: its projectile goes, the
// attach sound plays; a grenade thrown the same way only bounces off.
class ObjFlightSticky : public ObjFlight {
  protected:
    // The base fixture goes first. Room 1 is then widened to 5000 units each way so that it holds
    // the whole test room, and the wall test is put in last, when the globals it runs among are in
    // place.
    void SetUp() override {
        ObjFlight::SetUp();
        savedRoom = g_BgRoomInfo[1];
        savedPortals = g_BgPortals;
        g_BgPortals = nullptr;
        savedVisible = num_visible_rooms_in_cur_global_vis_packet;
        num_visible_rooms_in_cur_global_vis_packet = 0;
        g_BgRoomInfo[1].minbounds = {{-5000, -5000, -5000}};
        g_BgRoomInfo[1].maxbounds = {{5000, 5000, 5000}};
        projectileSetBgHitForTest(wallAtX110);
    }
    // Undoes SetUp in reverse: the wall test comes out before the room and portal globals return,
    // and the base fixture is torn down last.
    void TearDown() override {
        projectileSetBgHitForTest(nullptr);
        g_BgRoomInfo[1] = savedRoom;
        g_BgPortals = savedPortals;
        num_visible_rooms_in_cur_global_vis_packet = savedVisible;
        ObjFlight::TearDown();
    }
    s_room_info savedRoom;
    bg_portal_data_entry *savedPortals = nullptr;
    s32 savedVisible = 0;
};

TEST_F(ObjFlightSticky, AMineSticksToTheWallAndAGrenadeDoesNot) {
    struct Case {
        s8 item;
        bool sticks;
    } cases[] = {{ITEM_REMOTEMINE, true}, {ITEM_GRENADE, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        WeaponObjRecord *w = flying(c.item, {{100.0f, 50.0f, 500.0f}}, PROJECTILEFLAG_AIRBORNE |
                                                                          PROJECTILEFLAG_POWERED);
        // Both items are made sticky, so the different outcomes come from the kind of item and not
        // from this call.
        projectileSetSticky(w->base.prop);
        // The step would take x from 100 to 120, across the wall at 110.
        w->base.projectile->speed.x = 20.0f;
        g_sndTestLog.lastSound = -1;
        objTickFlight(w->base.prop);
        // Sticking shows as the loss of the projectile: the flag is gone for the mine and still
        // set for the grenade.
        EXPECT_EQ((w->base.runtime_bitflags & RUNTIMEBITFLAG_HASPROJECTILE) == 0, c.sticks);
        EXPECT_LE(w->base.runtime_pos.x, 110.0f) << "on its side of the wall, a stuck mine against it";
        if (c.sticks) {
            EXPECT_EQ(g_sndTestLog.lastSound, ATTACH_MINE_SFX);
        } else {
            EXPECT_LT(w->base.projectile->speed.x, 0.0f) << "bounced back";
            if (w->base.projectile) objFreeEmbedmentOrProjectile(w->base.prop);
        }
    }
}

} // namespace

namespace {

// A guard's body for the ray test: a header whose matrix stands at the
// guard's place (camera space is world space here) with one box of a body
// part round it. The model walks take only the game's high memory.
struct GuardBody : NodeTree {
    ModelRoData_HeaderRecord head = {};
    ModelRoData data = {};
    static void *operator new(size_t bytes) { return portAllocHigh((uint32_t)bytes); }
    // Deleting a body gives no memory back; blocks from portAllocHigh are not returned one by one
    // here.
    static void operator delete(void *) {}

    // Builds the smallest model the ray test can walk: a header node as root and one box below it.
    // The root has to be added first, since the box and the model header both refer to it as
    // nodes[0].
    GuardBody(const coord3d &at, u32 part, f32 half) {
        for (Mtxf &m : matrices) matrix_4x4_set_identity(&m);
        add(MODELNODE_OPCODE_HEADER, &head, nullptr);
        ModelNode *box = add(MODELNODE_OPCODE_BBOX, &data, &nodes[0]);
        ModelRoData_BoundingBoxRecord &b = box->Data->BoundingBox;
        // The part number travels from here to the hit log, where the test reads it back as
        // lastShotPart.
        b.ModelNumber = part;
        b.xmin = b.ymin = b.zmin = -half;
        b.xmax = b.ymax = b.zmax = half;
        header.RootNode = &nodes[0];
        header.isLoaded = 1;
        header.numMatrices = 1;
        // Has to enclose the box, or a test against the sphere could pass over it. With a half
        // side of 10 the corners are about 17.3 from the centre, well within 50.
        header.BoundingVolumeRadius = 50.0f;
        model.obj = &header;
        model.render_pos = matrices;
        model.datas = words;
        model.scale = 1.0f;
        // The fourth row of the matrix is the translation; it is written after the identity loop,
        // which would otherwise wipe it.
        matrices[0].m[3][0] = at.x;
        matrices[0].m[3][1] = at.y;
        matrices[0].m[3][2] = at.z;
    }
};

// A knife thrown by the player at a guard standing in its path: it wounds
// him on its first contact only, and only when it was thrown as a knife and
// he takes the hit; the guard learns the direction it travelled before it
// bounced off him.
class ObjFlightKnife : public ObjFlightSticky {
  protected:
    // The player must exist before his matrices can be set. Both camera matrices are the identity,
    // which is what lets a body's matrix be given directly in world coordinates.
    void SetUp() override {
        ObjFlightSticky::SetUp();
        initModelHitEntryFreeList();
        chrHitLogResetForTest();
        chrHitLogWatchForTest(1); // the knife's part alone: the guard's damage is not under test
        me = testPlayerAt({{0.0f, 0.0f, 0.0f}});
        matrix_4x4_set_identity(&identity);
        g_CurrentPlayer->mtxworldtocamf = g_CurrentPlayer->worldtocamf = &identity;
    }
    // The guard is detached first, while his record still exists: it is a member of this fixture,
    // as is the matrix the player points at, so neither may stay referenced after the test.
    void TearDown() override {
        chrDetachAllForTest();
        chrHitLogWatchForTest(0);
        chrHitLogResetForTest();
        reset_play_data_ptrs();
        initModelHitEntryFreeList();
        ObjFlightSticky::TearDown();
    }
    // The guard at `at` (his prop on screen in room 1) wearing a box of the part.
    PropRecord *guard(const coord3d &at, u32 part) {
        // A new body for each call, because part and place are fixed when it is built. The single
        // chr record is used again, so an earlier guard must be detached before this runs.
        body = new GuardBody(at, part, 10.0f);
        chr = {};
        chr.model = &body->model;
        // A list of one room, ended by -1. Room 1 is the one whose bounds the sticky fixture
        // widened, so the guard stands inside it.
        const s32 rooms[] = {1, -1};
        PropRecord *prop = pool.addProp(PROP_TYPE_CHR, rooms);
        prop->pos = at;
        prop->stan = stan.at(0);
        prop->flags |= PROPFLAG_ONSCREEN;
        // Attached last, once the record has its model and the prop its place, tile and screen
        // flag.
        chrAttachForTest(prop, &chr);
        return prop;
    }
    PropRecord *me = nullptr;
    Mtxf identity;
    GuardBody *body = nullptr;
    ChrRecord chr = {};
};

TEST_F(ObjFlightKnife, WoundsOnlyOnTheFirstContactOfAThrownKnife) {
    struct Case {
        const char *what;
        u32 part;
        u32 contacts;       // contacts before this one
        bool thrown;        // carries the thrown knife's flag
        s32 accepts;        // the guard takes the hit
        bool byPlayer;      // the player threw it (else nobody)
        s32 shots, stains;  // hits the guard was offered, blood stains
        u32 contactsAfter;
    } cases[] = {
        {"a first contact wounds and stains", 11, 0, true, 1, true, 1, 1, 1},
        {"one thrown by nobody still wounds, not as the player's", 11, 0, true, 1, false, 1, 1, 1},
        {"a hat takes the knife without blood", HIT_HAT, 0, true, 1, true, 1, 0, 1},
        {"the second contact no longer wounds", 11, 1, true, 1, true, 0, 0, 2},
        {"a knife not thrown as one does not wound", 11, 0, false, 1, true, 0, 0, 1},
        {"a guard who refuses the hit is struck as a wall", 11, 0, true, 0, true, 1, 0, 1},
    };
    // Thrown along (0.8, 0, 0.6) at 20 a tick (powered: no gravity), with
    // restitution 0.5: the guard's side facing it turns it to (-8, 0, -6).
    const coord3d from = {{20.0f, 50.0f, 500.0f}}, at = {{30.0f, 50.0f, 508.0f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the guard of the case before. His prop would otherwise share the one chr record
        // with the new guard and stand in the knife's path at the same place.
        chrDetachAllForTest();
        chrHitLogResetForTest();
        // Set after the log is reset, so the answer chosen for this case is the one in force when
        // the knife strikes.
        g_ChrHitLog.acceptShots = c.accepts;
        PropRecord *g = guard(at, c.part);
        WeaponObjRecord *w = flying(ITEM_THROWKNIFE, from, PROJECTILEFLAG_AIRBORNE | PROJECTILEFLAG_POWERED);
        projectileSetSticky(w->base.prop);
        // The item is a throwing knife in all the cases; this flag is what separates a thrown one
        // from one that merely flies.
        if (c.thrown) w->base.runtime_bitflags |= RUNTIMEBITFLAG_THROWING_KNIFE_RELATED;
        Projectile *p = w->base.projectile;
        // The step would lead from (20, 50, 500) to (36, 50, 512), into the guard's box of x 20 to
        // 40, y 40 to 60 and z 498 to 518. It ends well short of the wall at x = 110, so the guard
        // is what it meets.
        p->speed = {{16.0f, 0.0f, 12.0f}};
        p->unk8C = 0.5f;
        p->unk90 = c.contacts;
        p->ownerprop = c.byPlayer ? me : nullptr;
        objTickFlight(w->base.prop);
        // Checked in all the cases, including those without a wound, so a count of no shots cannot
        // come from a knife that simply missed.
        EXPECT_EQ(g_ProjectileHitProp, g) << "the knife's path meets the guard";
        const ChrHitLog &l = g_ChrHitLog;
        EXPECT_EQ(l.shots, c.shots);
        EXPECT_EQ(l.bloodStains, c.stains);
        // The fields describe the last shot offered, so they mean something only when this case
        // had one.
        if (c.shots) {
            EXPECT_EQ(l.lastShotPart, (s32)c.part);
            EXPECT_EQ(l.lastShotItem, ITEM_THROWKNIFE);
            EXPECT_EQ(l.lastShotByPlayer, c.byPlayer ? 1 : 0);
            EXPECT_NEAR(l.lastShotDir.x, 0.8f, 1e-5f) << "the direction before the bounce";
            EXPECT_NEAR(l.lastShotDir.y, 0.0f, 1e-5f);
            EXPECT_NEAR(l.lastShotDir.z, 0.6f, 1e-5f);
        }
        // Though made sticky, the knife does not lodge in the guard. The assertion comes before p
        // is read again, because p would be stale had the projectile been released.
        ASSERT_NE(w->base.projectile, nullptr);
        EXPECT_EQ(p->unk90, c.contactsAfter);
        // The velocity (16, 0, 12) is reversed and halved by the restitution, for a wound and a
        // refused hit alike.
        EXPECT_NEAR(p->speed.x, -8.0f, 1e-4f) << "bounced off him either way";
        EXPECT_NEAR(p->speed.z, -6.0f, 1e-4f);
        EXPECT_EQ(w->base.runtime_pos.x, from.x) << "it stays where it struck him";
        // Lets go of the projectile before the next case makes its own knife.
        objFreeEmbedmentOrProjectile(w->base.prop);
    }
}

} // namespace
