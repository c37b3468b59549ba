// Projectiles: the pools, stealing the oldest launch, and the sticky move
// against a wall the background test reports and over the floor tiles.
#include <gtest/gtest.h>

#include "level/stan_fixture.h"
#include "prop/prop_fixture.h"

#include "game/level/bg.h"
#include "game/level/stanmath.h"
#include "game/prop/objmove.h"
#include "game/prop/projectile.h"
#include "game/prop/propcoll.h"
#include "game/prop/setupfile.h"
#include "game/model/modeltypes.h"
#include "snd.h"

#include <math.h>

#include <deque>

namespace {

// The wall the background test reports: the plane x = s_wallX (world).
f32 s_wallX = 110.0f;
// Counts the calls to either background stub below. SetUp zeroes it, so a test can prove that the
// move did or did not reach the background test.
s32 s_bgCalls;

// Stands in for the background test. It is one-sided: a segment must start below s_wallX and end
// at or beyond it, so a start on the plane or past it passes freely. From x 100 to 130, t is
// 10/30, and a y going from 50 to 40 is hit at 46.67.
bool wallAtX(const coord3d *from, const coord3d *to, s32 room, HitThing *hit) {
    (void)room;
    s_bgCalls++;
    if (!(from->x < s_wallX && to->x >= s_wallX)) return false;
    f32 t = (s_wallX - from->x) / (to->x - from->x);
    // The hit point is handed back divided by the level scale, while the tests expect world units
    // from the move. The normal below has length 5, so the expected -1 also shows that the move
    // normalises it.
    f32 ls = get_room_data_float2();
    hit->hitpos = {
        {s_wallX / ls, (from->y + t * (to->y - from->y)) / ls, (from->z + t * (to->z - from->z)) / ls}};
    hit->normal = {{-5.0f, 0.0f, 0.0f}}; // not yet unit length
    return true;
}

// The open-space stub: it still counts the call but leaves hit untouched.
bool noWalls(const coord3d *, const coord3d *, s32, HitThing *) {
    s_bgCalls++;
    return false;
}

class Projectiles : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pool.ok());
        objMoveResetForTest();
        portSndKillAllSfx(nullptr);
        // Room 1: the floor tiles 0..1000 and a box the room search finds.
        stanBindOneRoom(stan);
        savedRoom = g_BgRoomInfo[1];
        // No stage's portals: the room search goes by the rooms' boxes (an
        // earlier stage load may leave its table behind).
        savedPortals = g_BgPortals;
        // The old pointer has to be saved before this line, since TearDown puts it back. The room
        // record and the visible room count follow the same save-then-overwrite order.
        g_BgPortals = nullptr;
        savedVisible = num_visible_rooms_in_cur_global_vis_packet;
        num_visible_rooms_in_cur_global_vis_packet = 0;
        g_BgRoomInfo[1].minbounds = {{-5000, -5000, -5000}};
        g_BgRoomInfo[1].maxbounds = {{5000, 5000, 5000}};
        s_bgCalls = 0;
        projectileSetBgHitForTest(wallAtX);
    }
    // The stub, the room record, the portal table and the room count are globals that outlive the
    // fixture, so leaving them changed would leak into later tests.
    void TearDown() override {
        projectileSetBgHitForTest(nullptr);
        g_BgRoomInfo[1] = savedRoom;
        g_BgPortals = savedPortals;
        num_visible_rooms_in_cur_global_vis_packet = savedVisible;
        objMoveResetForTest();
    }
    // Makes a collectable standing on tile 0. The position is written to both the object and its
    // prop, because the move updates the two separately and the tests compare them.
    PropRecord *object(f32 x, f32 y, f32 z) {
        objs.emplace_back();
        ObjectRecord &obj = objs.back();
        obj = {};
        obj.header.type = PROPDEF_COLLECTABLE;
        PropRecord *prop = chrpropAllocate();
        prop->type = PROP_TYPE_OBJ;
        prop->obj = &obj;
        obj.prop = prop;
        prop->pos = obj.runtime_pos = {{x, y, z}};
        prop->stan = stan.at(0);
        return prop;
    }
    // A flying object with a sticky projectile.
    PropRecord *launched(f32 x, f32 y, f32 z) {
        PropRecord *prop = object(x, y, z);
        Projectile *p = objEnsureProjectile(prop);
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_NE(p, nullptr);
        // Without this call handles_projectile_motion answers 1 and leaves the object where it is.
        projectileSetSticky(prop);
        return prop;
    }
    ScopedPropPool pool{4};
    StanFile stan;
    s_room_info savedRoom;
    bg_portal_data_entry *savedPortals = nullptr;
    s32 savedVisible = 0;
    // A deque keeps its elements in place when it grows at the end. The props hold pointers into
    // it, which a growing vector would leave dangling.
    std::deque<ObjectRecord> objs;
};

TEST_F(Projectiles, AllocationValues) {
    Projectile *p = projectileAllocate();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->flags, 0u);
    EXPECT_EQ(p->unk60, 1.0f);
    EXPECT_FLOAT_EQ(p->unk8C, 0.1f);
    EXPECT_EQ(p->lastSfxTimer, (u32)-1);
    EXPECT_EQ(p->unkAC, (u32)-1);
    EXPECT_EQ(p->unkC0, 1.0f);
    EXPECT_EQ(p->unkC8, 1.0f);
    EXPECT_EQ(p->obj, nullptr);
    projectileFree(p);
    // Freeing only marks the pool slot, so p can still be read here.
    EXPECT_TRUE(p->flags & PROJECTILEFLAG_FREE);
}

// Fills every slot, then asks for one more. The steal must pick the lowest unkE8, not the first
// slot or the newest.
TEST_F(Projectiles, TheTwentyFirstStealsTheOldestLaunch) {
    std::vector<PropRecord *> props;
    for (s32 i = 0; i < PROJECTILES_MAX; i++) {
        PropRecord *prop = object(100.0f + i, 0, 100);
        Projectile *p = objEnsureProjectile(prop);
        ASSERT_NE(p, nullptr) << i;
        // Object 0 gets 100, object 6 gets 106 and object 8 gets 108, so the 5 is the lowest and
        // sits in the middle of the pool.
        p->unkE8 = i == 7 ? 5 : 100 + i; // object 7 was launched first
        props.push_back(prop);
    }
    Projectile *stolen = props[7]->obj->projectile;
    PropRecord *late = object(50, 0, 50);
    Projectile *p = objEnsureProjectile(late);
    EXPECT_EQ(p, stolen);
    EXPECT_EQ(p->obj, late->obj);
    EXPECT_EQ(p->unkE8, 0);
    ObjectRecord *victim = props[7]->obj;
    // The victim is marked for removal and loses its link to the slot. If it kept the link, two
    // objects would share one projectile.
    EXPECT_TRUE(victim->runtime_bitflags & RUNTIMEBITFLAG_REMOVE);
    EXPECT_FALSE(victim->runtime_bitflags & RUNTIMEBITFLAG_HASPROJECTILE);
    EXPECT_EQ(victim->projectile, nullptr);
    for (s32 i = 0; i < PROJECTILES_MAX; i++)
        if (i != 7) EXPECT_FALSE(props[i]->obj->runtime_bitflags & RUNTIMEBITFLAG_REMOVE) << i;
    // No slot belongs to an object: nothing to steal.
    for (s32 i = 0; i < PROJECTILES_MAX; i++)
        g_Projectiles[i].obj = nullptr;
    // Clearing obj does not mark the slots free, so they still count as taken, and with no owner
    // to evict the allocation fails.
    EXPECT_EQ(projectileAllocate(), nullptr);
}

// Unlike projectiles, embedments are not stolen: a full pool gives null until a slot is freed.
// Slot 12 is then the only free one, so it must be the one returned.
TEST_F(Projectiles, EmbedmentsRunOutAtForty) {
    for (s32 i = 0; i < EMBEDMENTS_MAX; i++)
        ASSERT_NE(embedmentAllocate(), nullptr) << i;
    EXPECT_EQ(embedmentAllocate(), nullptr);
    embedmentFree(&g_Embedments[12]);
    EXPECT_EQ(embedmentAllocate(), &g_Embedments[12]);
}

TEST_F(Projectiles, AKnifeStopsATenthBeforeTheWall) {
    PropRecord *prop = launched(100, 50, 100);
    ObjectRecord *obj = prop->obj;
    coord3d target = {{130, 50, 100}}, hit = {}, normal = {};
    // The last two arguments are the stick and clear-path flags. The answer is 0 for blocked, 1
    // for a path that counts as done and 2 for a hit that sticks.
    EXPECT_EQ(handles_projectile_motion(obj, &target, &hit, &normal, 0, 0), 0);
    EXPECT_GT(s_bgCalls, 0);
    EXPECT_NEAR(hit.x, 110.0f, 1e-3f);
    EXPECT_NEAR(normal.x, -1.0f, 1e-6f);
    EXPECT_NEAR(obj->runtime_pos.x, 109.9f, 1e-3f);
    EXPECT_EQ(obj->runtime_pos.z, 100.0f);
    EXPECT_NEAR(prop->pos.x, 109.9f, 1e-3f); // on the tile it walked to
    EXPECT_EQ(prop->stan, stan.at(0));
    // unkCC is the projectile's own room list, and the move has put room 1 first in it.
    EXPECT_EQ(obj->projectile->unkCC[0], 1);
    // A move shorter than a tenth pulls back by half of it.
    obj->runtime_pos = prop->pos = {{109.98f, 50, 100}};
    // The move is 0.04 long, so it pulls back 0.02 from the wall at 110 and ends at 109.98, where
    // it began. A full tenth would put it at 109.9, behind its start.
    target = {{110.02f, 50, 100}};
    EXPECT_EQ(handles_projectile_motion(obj, &target, &hit, &normal, 0, 0), 0);
    EXPECT_NEAR(obj->runtime_pos.x, 110.0f - 0.02f, 1e-3f);
}

// With the stick flag the move only reports the hit point and normal, and the object stays at its
// start. The knife above was moved up to the wall instead.
TEST_F(Projectiles, AMineSticksToTheWallAndStays) {
    PropRecord *prop = launched(100, 50, 100);
    ObjectRecord *obj = prop->obj;
    coord3d target = {{130, 40, 100}}, hit = {}, normal = {};
    EXPECT_EQ(handles_projectile_motion(obj, &target, &hit, &normal, 1, 0), 2);
    EXPECT_EQ(obj->runtime_pos.x, 100.0f);
    EXPECT_EQ(obj->runtime_pos.y, 50.0f);
    EXPECT_NEAR(hit.x, 110.0f, 1e-3f);
    EXPECT_NEAR(hit.y, 50.0f - 10.0f / 3.0f, 1e-3f);
    EXPECT_NEAR(normal.x, -1.0f, 1e-6f);
    // With the clear-path flag only the answer comes back.
    EXPECT_EQ(handles_projectile_motion(obj, &target, &hit, &normal, 1, 1), 2);
    EXPECT_EQ(obj->runtime_pos.x, 100.0f);
    // The same wall without sticking: the answer is 0 as for the knife, but the clear-path flag
    // keeps the object from being moved to 109.9.
    EXPECT_EQ(handles_projectile_motion(obj, &target, &hit, &normal, 0, 1), 0);
    EXPECT_EQ(obj->runtime_pos.x, 100.0f);
}

TEST_F(Projectiles, NothingMovesForAZeroSegmentOrAnObjectThatIsNotSticky) {
    PropRecord *prop = launched(100, 50, 100);
    coord3d same = prop->obj->runtime_pos, hit, normal;
    EXPECT_EQ(handles_projectile_motion(prop->obj, &same, &hit, &normal, 1, 0), 1);
    // The zero-length segment is answered before the background test is asked.
    EXPECT_EQ(s_bgCalls, 0);
    // This one has a projectile but is not sticky. It starts at x 200, already past the wall
    // plane, so the stub would not stop it on the way to 300.
    PropRecord *plain = object(200, 50, 200);
    objEnsureProjectile(plain);
    coord3d target = {{300, 50, 200}};
    EXPECT_EQ(handles_projectile_motion(plain->obj, &target, &hit, &normal, 1, 0), 1);
    EXPECT_EQ(plain->obj->runtime_pos.x, 200.0f);
    // objMoveWithProjectile hands a plain one to the collision move.
    EXPECT_EQ(objMoveWithProjectile(plain->obj, &target, &hit, &normal, 1, 0), 1);
    EXPECT_EQ(plain->obj->runtime_pos.x, 300.0f);
}

TEST_F(Projectiles, AnObjectOffTheTilesKeepsNoFloorUntilATileIsBelowIt) {
    projectileSetBgHitForTest(noWalls);
    // z above x: the fixture tile's triple (its containment triangle) holds it.
    PropRecord *prop = launched(990, 50, 950);
    ObjectRecord *obj = prop->obj;
    Projectile *p = obj->projectile;
    coord3d hit, normal, out = {{1010, 50, 950}};
    // The tiles end at x 1000, so 1010 has no floor. The move still succeeds: the object goes
    // there, while the prop's x stays behind and the prop switches to its own room list.
    EXPECT_EQ(handles_projectile_motion(obj, &out, &hit, &normal, 0, 0), 1);
    EXPECT_EQ(obj->runtime_pos.x, 1010.0f);
    EXPECT_TRUE(p->flags & PROJECTILEFLAG_NOFLOOR);
    EXPECT_TRUE(prop->flags & PROPFLAG_OWNROOMS);
    EXPECT_EQ(prop->pos.x, 990.0f); // the prop keeps its last floor position
    coord3d further = {{1020, 45, 950}};
    EXPECT_EQ(handles_projectile_motion(obj, &further, &hit, &normal, 0, 0), 1);
    EXPECT_TRUE(p->flags & PROJECTILEFLAG_NOFLOOR);
    EXPECT_EQ(prop->pos.y, 45.0f); // y always follows
    // With x 900 below z 950 this point is inside the tile's triangle again, so both flags clear
    // and the prop catches up with the object.
    coord3d back = {{900, 40, 950}};
    EXPECT_EQ(handles_projectile_motion(obj, &back, &hit, &normal, 0, 0), 1);
    EXPECT_FALSE(p->flags & PROJECTILEFLAG_NOFLOOR);
    EXPECT_FALSE(prop->flags & PROPFLAG_OWNROOMS);
    EXPECT_EQ(prop->stan, stan.at(0));
    EXPECT_EQ(prop->pos.x, 900.0f);
}

TEST_F(Projectiles, FreeingDetachesEmbedmentsAndProjectiles) {
    PropRecord *prop = object(100, 0, 100);
    Embedment *e = embedmentAllocate();
    prop->obj->embedment = e;
    // The embedment and its flag are set before the projectile is asked for, so that
    // objEnsureProjectile finds them and links the new projectile to the embedment.
    prop->obj->runtime_bitflags |= RUNTIMEBITFLAG_EMBEDDED;
    Projectile *p = objEnsureProjectile(prop);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(e->projectile, p);
    EXPECT_EQ(objEnsureProjectile(prop), p); // kept, not a second slot
    // One call gives back both slots and clears the object's flag and pointer, so nothing on the
    // object still refers to a freed slot.
    objFreeEmbedmentOrProjectile(prop);
    EXPECT_TRUE(e->flags & EMBEDMENTFLAG_FREE);
    EXPECT_TRUE(p->flags & PROJECTILEFLAG_FREE);
    EXPECT_FALSE(prop->obj->runtime_bitflags & RUNTIMEBITFLAG_EMBEDDED);
    EXPECT_EQ(prop->obj->projectile, nullptr);
}

// A model the size tests read: only its file's bounding radius.
struct SizedModel {
    ModelFileHeader header = {};
    Model model = {};
    explicit SizedModel(f32 radius) {
        header.BoundingVolumeRadius = radius;
        // The model points at the header beside it, so a copied SizedModel would still refer to
        // the source's header. Use it in place.
        model.obj = &header;
        model.scale = 1.0f;
    }
};

TEST_F(Projectiles, PropsOnASegmentByKind) {
    // Corners are x, z pairs: this box spans x 40 to 60 and z 90 to 110, the far one x 80 to 100.
    // A ray along z 100 crosses both and must report the nearer face, at x 40.
    const f32 nearBox[] = {40, 90, 40, 110, 60, 110, 60, 90};
    const f32 farBox[] = {80, 90, 80, 110, 100, 110, 100, 90};
    SizedModel m(80.0f); // the sphere round the first corner reaches the ray
    PropRecord *nearProp = pool.addObject(1, nearBox, 4, 100, 0);
    PropRecord *farProp = pool.addObject(1, farBox, 4, 100, 0);
    nearProp->obj->model = &m.model;
    farProp->obj->model = &m.model;
    // The list of rooms to search ends at -1.
    const s32 rooms[] = {1, -1};
    coord3d a = {{0, 50, 100}}, b = {{200, 50, 100}}, hit, normal;
    ASSERT_EQ(projectileFindCollidingProp(nullptr, &a, &b, CDTYPE_OBJS, &hit, &normal, rooms), 1);
    EXPECT_EQ(g_ProjectileHitProp, nearProp);
    EXPECT_EQ(bodypartshot, -1);
    EXPECT_EQ(g_CurrentProjectileModel, &m.model);
    EXPECT_NEAR(hit.x, 40.0f, 1e-3f);
    EXPECT_NEAR(normal.x, -1.0f, 1e-6f);
    EXPECT_NEAR(g_ProjectileHitDir.x, 1.0f, 1e-6f);
    // Each case changes how the near prop is treated. Where farProp is wanted, the search must
    // carry on past the skipped prop and not give up there.
    struct Case {
        const char *what;
        u32 runtime, flags2, types;
        PropRecord *ignore, *want;
    } cases[] = {
        {"passed by", RUNTIMEBITFLAG_NOPROJECTILEHIT, 0, CDTYPE_OBJS, nullptr, farProp},
        {"thrown through", 0, PROPFLAG2_THROWTHROUGH, CDTYPE_OBJS, nullptr, farProp},
        {"ignored", 0, 0, CDTYPE_OBJS, nearProp, farProp},
        {"objects not asked for", 0, 0, CDTYPE_CHRS | CDTYPE_DOORS, nullptr, nullptr},
        {"no types", 0, 0, 0, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Plain assignment, so that no bit from the previous case remains.
        nearProp->obj->runtime_bitflags = c.runtime;
        nearProp->obj->flags2 = c.flags2;
        // Cleared so that a hit left by the previous case cannot pass for a result of this one.
        g_ProjectileHitProp = nullptr;
        EXPECT_EQ(projectileFindCollidingProp(c.ignore, &a, &b, c.types, &hit, &normal, rooms),
                  c.want ? 1 : 0);
        EXPECT_EQ(g_ProjectileHitProp, c.want);
    }
    // A segment of no length finds nothing.
    EXPECT_EQ(projectileFindCollidingProp(nullptr, &a, &a, CDTYPE_OBJS, &hit, &normal, rooms), 0);
}

// An object carrying three attached children: the segment test walks every
// child, from the newest back to the oldest, and finds the oldest, the only
// one whose footprint crosses the segment.
TEST_F(Projectiles, EveryAttachedChildIsTested) {
    const f32 hostBox[] = {480, 480, 480, 520, 520, 520, 520, 480};
    const f32 onRay[] = {140, 90, 140, 110, 160, 110, 160, 90};
    const f32 offRay[] = {140, 300, 140, 320, 160, 320, 160, 300};
    PropRecord *host = pool.addObject(1, hostBox, 4, 100, 0);
    host->flags |= PROPFLAG_ONSCREEN;
    PropRecord *children[3];
    // Child 0 is the only one on the ray and, being the oldest, the last one walked. A walk that
    // stopped early would miss it.
    for (s32 i = 0; i < 3; i++) {
        PropRecord *c = pool.addObject(1, i == 0 ? onRay : offRay, 4, 100, 0);
        // The child leaves its rooms and the active list before it is reparented. Siblings are
        // chained through the same prev and next links as active props, so being in both lists
        // would corrupt them.
        chrpropDeregisterRooms(c);
        chrpropDelist(c);
        chrpropReparent(c, host);
        // Drawn, and with no model its centre must lie on the segment.
        c->flags |= PROPFLAG_ONSCREEN;
        // All three centres lie on the segment, so only the footprints tell the children apart.
        c->pos = {{150, 50, 100}};
        children[i] = c;
    }
    ASSERT_EQ(host->child, children[2]) << "the newest is the host's child";
    const s32 rooms[] = {1, -1};
    coord3d a = {{0, 50, 100}}, b = {{200, 50, 100}}, hit, normal;
    g_ProjectileHitProp = nullptr;
    ASSERT_EQ(projectileFindCollidingProp(nullptr, &a, &b, CDTYPE_OBJS, &hit, &normal, rooms), 1);
    EXPECT_EQ(g_ProjectileHitProp, children[0]);
    EXPECT_NEAR(hit.x, 140.0f, 1e-3f);
}

TEST_F(Projectiles, APropOnTheWayStopsTheMove) {
    projectileSetBgHitForTest(noWalls);
    const f32 box[] = {140, 90, 140, 110, 160, 110, 160, 90};
    SizedModel m(80.0f); // the sphere round the first corner reaches the ray
    PropRecord *crate = pool.addObject(1, box, 4, 100, 0);
    crate->obj->model = &m.model;
    // Both stick values meet the same crate, whose near face is at x 140. Unlike at the wall, the
    // object stays at 100 even without sticking.
    for (s32 stick = 0; stick < 2; stick++) {
        PropRecord *prop = launched(100, 50, 100);
        coord3d target = {{200, 50, 100}}, hit = {}, normal = {};
        EXPECT_EQ(handles_projectile_motion(prop->obj, &target, &hit, &normal, stick, 0), stick ? 2 : 0);
        EXPECT_EQ(prop->obj->runtime_pos.x, 100.0f);
        EXPECT_EQ(g_ProjectileHitProp, crate);
        EXPECT_NEAR(hit.x, 140.0f, 1e-3f);
        // With the clear-path flag the object stays and the path counts as done.
        EXPECT_EQ(handles_projectile_motion(prop->obj, &target, &hit, &normal, stick, 1), 1);
        EXPECT_EQ(prop->obj->runtime_pos.x, 100.0f);
    }
}

TEST_F(Projectiles, FreeingALaunchStopsItsSounds) {
    ALSoundState *engine = sndPlaySfx(nullptr, 1, nullptr), *whoosh = sndPlaySfx(nullptr, 2, nullptr);
    ASSERT_TRUE(engine && whoosh);
    Projectile *p = projectileAllocate();
    p->sounds[0] = engine;
    p->sounds[1] = whoosh;
    projectileFree(p); // not launching: its sounds go on
    EXPECT_TRUE(sndGetPlayingState(engine) && sndGetPlayingState(whoosh));
    p = projectileAllocate();
    // The sounds survived the first free, so the same two can be handed to this launch. Only the
    // launching flag differs, and it decides whether freeing stops them.
    p->flags = PROJECTILEFLAG_LAUNCHING;
    p->sounds[0] = engine;
    p->sounds[1] = whoosh;
    projectileFree(p);
    EXPECT_FALSE(sndGetPlayingState(engine));
    EXPECT_FALSE(sndGetPlayingState(whoosh));
}

// The ray runs from the origin along x. The first centre is 100 ahead and 5 off the line, inside
// the radius of 10. The second is as close to the line but behind the origin, and the third is
// ahead but 20 off.
TEST_F(Projectiles, TheSphereTestNeedsTheCentreAhead) {
    coord3d o = {{0, 0, 0}}, d = {{1, 0, 0}};
    coord3d ahead = {{100, 5, 0}}, behind = {{-100, 5, 0}}, aside = {{100, 20, 0}};
    EXPECT_TRUE(projectileTestPropBoundingSphere(&o, &d, &ahead, 10));
    EXPECT_FALSE(projectileTestPropBoundingSphere(&o, &d, &behind, 10));
    EXPECT_FALSE(projectileTestPropBoundingSphere(&o, &d, &aside, 10));
}

} // namespace
