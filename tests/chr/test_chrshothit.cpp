// The player's shots against characters: a dead body lets the shot pass, a
// held gun met only on its bounding volume lets the shot reach the body, a
// near miss is counted; blood stains paint a private copy of the node's
// vertices (made once, shared by nothing), along the chain and the related
// node's, with a strength by part; a chain from a damaged file is bounded;
// a paintball stain draws no colour while random blood is off; a stray shot
// is placed by height off screen and by the model on screen; carried items
// fall, the hat and held weapons stay.
#include <gtest/gtest.h>

#include "core/memp_fixture.h"
#include "deb.h"
#include "game/chr/chr.h"
#include "game/chr/chrdamage.h"
#include "game/chr/chranim.h"
#include "game/chr/chrshothit.h"
#include "game/level/glass.h"
#include "game/model/modelhit.h"
#include "game/model/vtxstore.h"
#include "game/player/items.h"
#include "game/player/player.h"
#include "game/prop/objdamage.h"
#include "game/prop/projectile.h"
#include "game/prop/prop.h"
#include "game/prop/propshot.h"
#include "model/node_fixture.h"
#include "port_mem.h"
#include "port_settings.h"
#include "prop/prop_fixture.h"
#include "random.h"

#include <stdlib.h>
#include <string.h>

namespace {

// A body in camera space (the camera is the world here): a header whose
// matrix stands at `at` with one box of a part round it, and optionally a
// collision display list with render vertices for stains. The model walks
// take only the game's high memory.
struct ShotBody : NodeTree {
    ModelRoData_HeaderRecord head = {};
    ModelRoData box = {}, coll = {}, rel = {};
    Vertex verts[4] = {}, relVerts[2] = {};
    Vertex cvs[2] = {}, relCvs[1] = {};
    s16 links[4] = {}, relLinks[2] = {};
    ModelNode *collNode = nullptr, *relNode = nullptr;
    static void *operator new(size_t bytes) { return portAllocHigh((uint32_t)bytes); }
    static void operator delete(void *) {}

    ShotBody(const coord3d &at, u32 part, f32 half, bool withStains = false) {
        add(MODELNODE_OPCODE_HEADER, &head, nullptr);
        ModelNode *b = add(MODELNODE_OPCODE_BBOX, &box, &nodes[0]);
        ModelRoData_BoundingBoxRecord &bb = b->Data->BoundingBox;
        bb.ModelNumber = part;
        bb.xmin = bb.ymin = bb.zmin = -half;
        bb.xmax = bb.ymax = bb.zmax = half;
        if (withStains) {
            // Collision vertex 0 at the origin owns render vertices 0 and 2,
            // vertex 1 at x 100 owns 1 and 3; vertex 0 shares its place
            // with vertex 0 of a second node (render vertices 1, then 0).
            for (s32 i = 0; i < 4; i++) verts[i].rgba[0] = 10, verts[i].rgba[1] = 20, verts[i].rgba[2] = 30;
            cvs[0].index = 0;
            cvs[1].coord[0] = 100;
            cvs[1].index = 1;
            links[0] = 2, links[1] = 3, links[2] = -1, links[3] = -1;
            relCvs[0].index = 1;
            relLinks[0] = -1, relLinks[1] = 0;
            ModelRoData_DisplayList_CollisionRecord &c = coll.DisplayListCollision;
            c.Vertices = verts;
            c.numVertices = 4;
            c.CollisionVertices = cvs;
            c.numCollisionVertices = 2;
            c.PointUsage = links;
            ModelRoData_DisplayList_CollisionRecord &r = rel.DisplayListCollision;
            r.Vertices = relVerts;
            r.numVertices = 2;
            r.CollisionVertices = relCvs;
            r.numCollisionVertices = 1;
            r.PointUsage = relLinks;
            collNode = add(MODELNODE_OPCODE_DLCOLLISION, &coll, &nodes[0]);
            relNode = add(MODELNODE_OPCODE_DLCOLLISION, &rel, &nodes[0]);
            cvs[0].LinkedTo = relNode;
            cvs[0].CollisionRelatedIndex = 0;
        }
        instance(1);
        for (Mtxf &m : matrices) matrix_4x4_set_identity(&m);
        header.BoundingVolumeRadius = 50.0f;
        model.render_pos = matrices;
        model.scale = 1.0f;
        matrices[0].m[3][0] = at.x;
        matrices[0].m[3][1] = at.y;
        matrices[0].m[3][2] = at.z;
    }
    // Another instance of the same file (a second character).
    Model *another(u32 *words2) {
        static Model m2;
        m2 = {};
        animInit(&m2, &header, words2);
        m2.render_pos = matrices;
        m2.scale = 1.0f;
        return &m2;
    }
};

class ChrShotHit : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pool.ok());
        vtxstoreInit(); // in the pool's stage bank
        initModelHitEntryFreeList();
        savedSeed = g_randomSeed;
        testPlayerAt({{0.0f, 0.0f, 0.0f}});
        matrix_4x4_set_identity(&identity);
        g_CurrentPlayer->worldtocamf = &identity;
        g_CurrentPlayer->viewtoworldmtxf = &identity;
        chrShotHitResetReports();
        unsetenv("QV_RANDOMBLOOD");
        portVideoOptionGet("random_blood", &savedRandomBlood);
    }
    void TearDown() override {
        for (ChrRecord &c : chrs) {
            modelHitEntriesFree(c.field_20);
            c.field_20 = nullptr;
        }
        g_ChrShotHook = nullptr;
        chrDetachAllForTest();
        initModelHitEntryFreeList();
        memset(g_VtxStores, 0, sizeof g_VtxStores);
        portVideoOptionSet("random_blood", savedRandomBlood);
        chrShotHitResetReports();
        g_randomSeed = savedSeed;
        reset_play_data_ptrs();
    }
    // A character whose prop stands on screen at depth 500, with the body's
    // hit entries (and a held model's before it).
    ChrRecord *guard(ShotBody *body, ShotBody *held = nullptr, s32 n = 0) {
        const s32 rooms[] = {1, -1};
        PropRecord *prop = pool.addProp(PROP_TYPE_CHR, rooms);
        ChrRecord &c = chrs[n];
        c = {};
        c.model = &body->model;
        c.prop = prop;
        c.actiontype = ACT_STAND;
        c.chrheight = 185.0f;
        prop->flags |= PROPFLAG_ONSCREEN;
        prop->zDepth = -body->matrices[0].m[3][2];
        chrAttachForTest(prop, &c);
        ModelHitEntry *list = modelHitEntriesAppend(nullptr, &body->model);
        if (held) {
            const s32 wrooms[] = {1, -1};
            PropRecord *w = pool.addProp(PROP_TYPE_WEAPON, wrooms);
            weapon = {};
            weapon.weaponnum = ITEM_WPPK;
            weapon.base.model = &held->model;
            weapon.base.prop = w;
            w->weapon = &weapon.base;
            c.weapons_held[0] = w;
            list = modelHitEntriesAppend(list, &held->model);
        }
        modelHitEntriesCalcDepths(list);
        c.field_20 = modelHitEntriesSort(list);
        return &c;
    }
    // A shot from the camera straight ahead (x, y offset).
    static ShotData shotAt(f32 x, f32 y) {
        ShotData s = {};
        s.viewOrigin = {{x, y, 0.0f}};
        s.viewDir = {{0.0f, 0.0f, -1.0f}};
        s.dir = s.viewDir;
        s.weapon = ITEM_WPPK;
        s.maxdist = SHOT_MAXDIST_START;
        return s;
    }
    static const BulletHit *firstHit(const ShotData &s) {
        for (const BulletHit &h : s.hits) {
            if (h.prop) return &h;
        }
        return nullptr;
    }

    ScopedPropPool pool{4};
    ChrRecord chrs[2] = {};
    WeaponObjRecord weapon = {};
    Mtxf identity;
    u64 savedSeed = 0;
    int savedRandomBlood = 0;
};

// A dead body lets the shot pass; a held gun the ray meets only on its box
// (no triangle) lets it reach the body behind; a ray past the sphere of
// body and reach changes nothing; any shot that goes on past the character
// counts as a near miss.
TEST_F(ChrShotHit, TheShotTestByStateAndWhatItMeets) {
    struct Case {
        const char *what;
        bool dead, holdsGun;
        f32 x;
        s32 part;  // recorded, 0 none
        bool nearMiss;
    } const cases[] = {
        {"a standing guard is hit in the chest", false, false, 0, HIT_CHEST, true},
        {"a dead body is passed", true, false, 0, 0, false},
        {"a grazed gun lets the shot reach the body", false, true, 0, HIT_CHEST, true},
        {"the gun alone grazed: nothing is hit", false, true, 45, 0, true},
        {"a ray past the sphere", false, false, 300, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        chrDetachAllForTest();
        modelHitEntriesFree(chrs[0].field_20);
        chrs[0].field_20 = nullptr;
        ShotBody *body = new ShotBody({{0.0f, 0.0f, -500.0f}}, HIT_CHEST, 20.0f);
        // The gun hangs in front of the chest, and to its side.
        ShotBody *gun = c.holdsGun ? new ShotBody({{c.x == 0 ? 0.0f : 45.0f, 0.0f, -460.0f}}, HIT_GUN, 10.0f)
                                   : nullptr;
        ChrRecord *g = guard(body, gun);
        if (c.dead) g->actiontype = ACT_DEAD;
        ShotData s = shotAt(c.x, 0.0f);
        chrTestHit(g->prop, &s);
        const BulletHit *h = firstHit(s);
        if (c.part) {
            ASSERT_NE(h, nullptr);
            EXPECT_EQ(h->hitpart, c.part);
            EXPECT_NEAR(h->dist, 500.0f, 1e-3f);
            EXPECT_EQ(h->model, &body->model);
            EXPECT_EQ(h->countsAsPenetration, 1);
        } else {
            EXPECT_EQ(h, nullptr);
        }
        EXPECT_EQ((g->chrflags & CHRFLAG_NEAR_MISS) != 0, c.nearMiss);
        EXPECT_EQ(g->numclosearghs, c.nearMiss ? 1 : 0);
    }
}

// Puffs by the part's row: entry puffs 42 units before the hit, exit puffs
// 42 beyond it, larger, on half the draws (bit 2 clear); a part without a
// row takes the first one's; the gun's row has no exit puffs.
TEST_F(ChrShotHit, PuffsByThePartsRow) {
    ChrHitReaction saved[3];
    memcpy(saved, g_HitReactionTable, sizeof saved);
    g_HitReactionTable[0] = {HIT_CHEST, 1, 0, 26, 3, 0, 60, nullptr, 0, nullptr, 0};
    g_HitReactionTable[1] = {HIT_GUN, 1, 0, 26, 0, 0, 0, nullptr, 0, nullptr, 0};
    g_HitReactionTable[2] = {-1, 0, 0, 0, 0, 0, 0, nullptr, 0, nullptr, 0};
    ShotBody *body = new ShotBody({{0.0f, 0.0f, -500.0f}}, HIT_CHEST, 20.0f);
    ChrRecord *g = guard(body);
    const coord3d H = {{0.0f, 0.0f, -500.0f}}, F = {{0.0f, 0.0f, -458.0f}};
    struct Case {
        s32 part;
        bool back;  // bit 2 of the seed's first draw clear
    } const cases[] = {{HIT_CHEST, true}, {HIT_CHEST, false}, {HIT_GUN, false}, {HIT_HEAD, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.part);
        u64 seed = 1;
        for (;; seed++) {
            u64 s = seed;
            if (((randomGetNextFrom(&s) & 4) == 0) == c.back) break;
        }
        bullet_sparks_reset_all();
        g_randomSeed = seed;
        chrCreateHitPuffs(g->prop, c.part, &H, &F);
        const bool drawsBack = c.part != HIT_GUN; // the gun's row has no exit puffs
        const s_bullet_spark *entry = nullptr, *exit = nullptr;
        for (const s_bullet_spark &sp : g_BulletSparkArray) {
            if (!sp.lifetime) continue;
            if (sp.pos.z > -480.0f) entry = &sp;
            else exit = &sp;
        }
        ASSERT_NE(entry, nullptr);
        EXPECT_FLOAT_EQ(entry->pos.z, -458.0f);
        EXPECT_EQ(exit != nullptr, drawsBack && c.back);
        if (exit) {
            EXPECT_NEAR(exit->pos.z, -542.0f, 1e-3f);
            EXPECT_GT(exit->size, entry->size) << "the exit row's larger puff";
        }
    }
    bullet_sparks_reset_all();
    memcpy(g_HitReactionTable, saved, sizeof saved);
}

class ChrBloodStain : public ChrShotHit {};

static u8 alphaOf(const Vertex *v) { return v->rgba[3]; }

// The first stain gives the node and the related node copies of their
// vertices and paints the chains; the second reuses the copies; a second
// character with the same file keeps the file's clean vertices; the
// strength lies in the band of the part.
TEST_F(ChrBloodStain, FirstStainCopiesSecondReusesOthersStayClean) {
    ShotBody *body = new ShotBody({{0.0f, 0.0f, -500.0f}}, HIT_CHEST, 20.0f, true);
    u32 *rw = body->rw(body->collNode), *relRw = body->rw(body->relNode);
    ASSERT_TRUE(rw && relRw);
    const u32 before = rw[0];
    const coord3d nearFirst = {{3.0f, 2.0f, -1.0f}};
    g_randomSeed = 99;
    u64 seed = g_randomSeed;
    const u32 draw = randomGetNextFrom(&seed);
    chrCreateBloodStain(&body->model, HIT_HEAD, &body->nodes[0], &nearFirst);
    Vertex *copy = (Vertex *)(uintptr_t)rw[0];
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, body->verts) << "a private copy";
    EXPECT_NE(rw[0], before);
    const u8 m = (u8)(draw % 50 + 120);
    EXPECT_EQ(alphaOf(&copy[0]), m);
    EXPECT_EQ(alphaOf(&copy[2]), m) << "along the chain";
    EXPECT_EQ(alphaOf(&copy[1]), 0) << "another collision vertex's";
    EXPECT_EQ(copy[0].rgba[0], 10) << "the plain stain keeps the colour";
    Vertex *relCopy = (Vertex *)(uintptr_t)relRw[0];
    ASSERT_NE(relCopy, nullptr);
    EXPECT_NE(relCopy, body->relVerts);
    EXPECT_EQ(alphaOf(&relCopy[1]), m);
    EXPECT_EQ(alphaOf(&relCopy[0]), m);
    for (const Vertex &v : body->verts) EXPECT_EQ(alphaOf(&v), 0) << "the file's vertices stay clean";
    // The second stain, near collision vertex 1, paints the same copy.
    const s32 freeBefore = g_VtxStores[VTXSTORE_DECAL].freeCount;
    const coord3d nearSecond = {{98.0f, 0.0f, 0.0f}};
    chrCreateBloodStain(&body->model, HIT_LEFT_ARM, &body->nodes[0], &nearSecond);
    EXPECT_EQ((Vertex *)(uintptr_t)rw[0], copy);
    EXPECT_EQ(g_VtxStores[VTXSTORE_DECAL].freeCount, freeBefore) << "no second copy";
    EXPECT_GE(alphaOf(&copy[1]), 20);
    EXPECT_LT(alphaOf(&copy[1]), 70);
    EXPECT_EQ(alphaOf(&copy[3]), alphaOf(&copy[1]));
    // Another character of the same file.
    static u32 words2[128];
    memset(words2, 0, sizeof words2);
    Model *other = body->another(words2);
    u32 *otherRw = modelGetNodeRwData(other, body->collNode);
    ASSERT_NE(otherRw, nullptr);
    EXPECT_TRUE(otherRw[0] == 0 || (Vertex *)(uintptr_t)otherRw[0] == body->verts);
}

// A body hit found by the shot test stains the collision vertex nearest the
// hit, brought into the joint's space (the guard's damage is not under test).
TEST_F(ChrBloodStain, ABodyHitStainsNearestTheHit) {
    ShotBody *body = new ShotBody({{0.0f, 0.0f, -500.0f}}, HIT_CHEST, 20.0f, true);
    ChrRecord *g = guard(body);
    g_ChrShotHook = [](ChrRecord *, s32, const coord3d *, s32, s32) -> s32 { return 1; };
    ShotData s = shotAt(0.0f, 0.0f);
    chrTestHit(g->prop, &s);
    BulletHit *hit = nullptr;
    for (BulletHit &h : s.hits) {
        if (h.prop) hit = &h;
    }
    ASSERT_NE(hit, nullptr);
    chrHandleBulletHit(&s, hit);
    const Vertex *copy = (const Vertex *)(uintptr_t)body->rw(body->collNode)[0];
    ASSERT_NE(copy, nullptr);
    EXPECT_GE(alphaOf(&copy[0]), CHR_STAIN_CHEST);
    EXPECT_LT(alphaOf(&copy[0]), CHR_STAIN_CHEST + CHR_STAIN_SPREAD);
    EXPECT_EQ(alphaOf(&copy[1]), 0) << "the far collision vertex";
    // A refused hit paints nothing.
    ((Vertex *)copy)[0].rgba[3] = 0;
    g_ChrShotHook = [](ChrRecord *, s32, const coord3d *, s32, s32) -> s32 { return 0; };
    chrHandleBulletHit(&s, hit);
    EXPECT_EQ(alphaOf(&copy[0]), 0);
}

// Strength bands: head 120-169, chest 70-119, anything else 20-69.
TEST_F(ChrBloodStain, StrengthByPart) {
    struct Case {
        s32 part, low;
    } const cases[] = {{HIT_HEAD, 120}, {HIT_CHEST, 70}, {HIT_LEFT_ARM, 20}, {HIT_RIGHT_FOOT, 20}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.part);
        ShotBody *body = new ShotBody({{0.0f, 0.0f, -500.0f}}, HIT_CHEST, 20.0f, true);
        for (u64 seed : {1ull, 2ull, 3ull}) {
            g_randomSeed = seed;
            const coord3d at = {{0.0f, 0.0f, 0.0f}};
            chrCreateBloodStain(&body->model, c.part, &body->nodes[0], &at);
            const Vertex *copy = (const Vertex *)(uintptr_t)body->rw(body->collNode)[0];
            ASSERT_NE(copy, nullptr);
            EXPECT_GE(alphaOf(&copy[0]), c.low);
            EXPECT_LT(alphaOf(&copy[0]), c.low + 50);
        }
    }
}

// A chain from a damaged file that loops, or names a vertex past the node's
// count, stops at the node's vertices and is reported; nothing outside the
// copy is written (the sanitizers' run checks it).
TEST_F(ChrBloodStain, ABrokenChainStopsAtTheVertices) {
    struct Case {
        const char *what;
        s16 links[4];
    } const cases[] = {
        {"a loop", {2, -1, 0, -1}},
        {"past the vertices", {2, -1, 4000, -1}},
        {"below zero", {2, -1, -7, -1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        chrShotHitResetReports();
        ShotBody *body = new ShotBody({{0.0f, 0.0f, -500.0f}}, HIT_CHEST, 20.0f, true);
        memcpy(body->links, c.links, sizeof body->links);
        body->cvs[0].LinkedTo = nullptr; // the chain under test alone
        const coord3d at = {{0.0f, 0.0f, 0.0f}};
        testing::internal::CaptureStdout();
        chrCreateBloodStain(&body->model, HIT_CHEST, &body->nodes[0], &at);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(g_ChrBloodChainReports, 1);
        const Vertex *copy = (const Vertex *)(uintptr_t)body->rw(body->collNode)[0];
        ASSERT_NE(copy, nullptr);
        EXPECT_GT(alphaOf(&copy[0]), 0);
        EXPECT_GT(alphaOf(&copy[2]), 0);
        // A second broken stain is not reported again.
        chrCreateBloodStain(&body->model, HIT_CHEST, &body->nodes[0], &at);
        EXPECT_EQ(g_ChrBloodChainReports, 2);
    }
}

// The paintball stain with random blood off draws only the strength, as the
// plain stain does; with it on it draws the colour first and adds it to the
// hit node's colours and sets it in the related node's.
TEST_F(ChrBloodStain, PaintballDrawsNoColourWhileRandomBloodIsOff) {
    const coord3d at = {{0.0f, 0.0f, 0.0f}};
    ShotBody *plain = new ShotBody({{0.0f, 0.0f, -500.0f}}, HIT_CHEST, 20.0f, true);
    ShotBody *paint = new ShotBody({{0.0f, 0.0f, -500.0f}}, HIT_CHEST, 20.0f, true);
    portVideoOptionSet("random_blood", 0);
    ASSERT_EQ(portRandomBlood(), 0);
    g_randomSeed = 5;
    chrCreateBloodStain(&plain->model, HIT_CHEST, &plain->nodes[0], &at);
    const u64 afterPlain = g_randomSeed;
    g_randomSeed = 5;
    chrCreateBloodStainRandom(&paint->model, HIT_CHEST, &paint->nodes[0], &at);
    EXPECT_EQ(g_randomSeed, afterPlain) << "the same draws";
    const Vertex *a = (const Vertex *)(uintptr_t)plain->rw(plain->collNode)[0];
    const Vertex *b = (const Vertex *)(uintptr_t)paint->rw(paint->collNode)[0];
    ASSERT_TRUE(a && b);
    EXPECT_EQ(memcmp(a, b, 4 * sizeof(Vertex)), 0);

    portVideoOptionSet("random_blood", 1);
    ASSERT_EQ(portRandomBlood(), 1);
    ShotBody *coloured = new ShotBody({{0.0f, 0.0f, -500.0f}}, HIT_CHEST, 20.0f, true);
    for (u64 seed = 1; seed < 40; seed++) {
        // A seed whose first draw is not a grey.
        u64 s = seed;
        if ((randomGetNextFrom(&s) & 0xFF) < 32) continue;
        const u32 r = randomGetNextFrom(&s) & 0xFF, bl = randomGetNextFrom(&s) & 0xFF,
                  gr = randomGetNextFrom(&s) & 0xFF;
        g_randomSeed = seed;
        chrCreateBloodStainRandom(&coloured->model, HIT_CHEST, &coloured->nodes[0], &at);
        const Vertex *v = (const Vertex *)(uintptr_t)coloured->rw(coloured->collNode)[0];
        const Vertex *rv = (const Vertex *)(uintptr_t)coloured->rw(coloured->relNode)[0];
        ASSERT_TRUE(v && rv);
        auto atLeast = [](u32 x) { return (u8)(x < 50 ? 50 : x); };
        EXPECT_EQ(v[0].rgba[0], (u8)(10 + atLeast(r)));
        EXPECT_EQ(v[0].rgba[1], (u8)(20 + atLeast(gr)));
        EXPECT_EQ(v[0].rgba[2], (u8)(30 + atLeast(bl)));
        EXPECT_EQ(rv[1].rgba[0], atLeast(r)) << "set in the related node";
        EXPECT_EQ(rv[1].rgba[2], atLeast(bl));
        break;
    }
}

// A stray shot: off screen by the height where the ray passes the
// character; on screen by the part of the model it meets.
TEST_F(ChrShotHit, StrayShotParts) {
    ShotBody *body = new ShotBody({{0.0f, 0.0f, -500.0f}}, HIT_CHEST, 20.0f);
    ChrRecord *g = guard(body);
    g->prop->pos = {{0.0f, 0.0f, -500.0f}};
    g->prop->flags &= (u8)~PROPFLAG_ONSCREEN;
    struct Case {
        f32 share;
        s32 part;
    } const cases[] = {{0.9f, HIT_HEAD}, {0.6f, HIT_CHEST}, {0.5f, HIT_PELVIS},
                       {0.3f, HIT_LEFT_THIGH}, {0.1f, HIT_LEFT_LEG}, {0.02f, HIT_LEFT_FOOT}};
    const coord3d dir = {{1.0f, 0.0f, 0.0f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.share);
        const coord3d from = {{-1000.0f, c.share * 185.0f, -500.0f}};
        EXPECT_EQ(portChrStrayHitPart(g->prop, &from, &dir), c.part);
        EXPECT_EQ(g_PortStrayHitByModel, 0);
    }
    // On screen the model answers: the chest box at foot height.
    g->prop->flags |= PROPFLAG_ONSCREEN;
    const coord3d low = {{-1000.0f, 0.0f, -500.0f}};
    EXPECT_EQ(portChrStrayHitPart(g->prop, &low, &dir), HIT_CHEST);
    EXPECT_EQ(g_PortStrayHitByModel, 1);
    coord3d writable = low, along = dir;
    EXPECT_EQ(portChrStrayHitPart(g->prop, &writable, &along), HIT_CHEST);
    // A character of no height counts as the chest.
    g->prop->flags &= (u8)~PROPFLAG_ONSCREEN;
    g->chrheight = 0.0f;
    EXPECT_EQ(portChrStrayHitPart(g->prop, &low, &dir), HIT_CHEST);
}

// Dropping carried items: every attached object but the hat, the held
// weapons and one flagged to stay; the visual update is told to drop.
TEST_F(ChrShotHit, DropItemsKeepsHatWeaponsAndFlagged) {
    ShotBody *body = new ShotBody({{0.0f, 0.0f, -500.0f}}, HIT_CHEST, 20.0f);
    ChrRecord *g = guard(body);
    const f32 xz[] = {0, 0, 1, 0, 1, 1};
    PropRecord *items[4];
    for (PropRecord *&p : items) {
        p = pool.addObject(1, xz, 3, 10, 0);
        ASSERT_NE(p, nullptr);
        chrpropReparent(p, g->prop);
    }
    g->handle_positiondata_hat = items[0];
    g->weapons_held[1] = items[1];
    items[2]->obj->flags |= 0x2000;
    chrDropItems(g);
    EXPECT_TRUE(g->hidden & CHRHIDDEN_DROP_HELD_ITEMS);
    struct Want {
        s32 i;
        bool dropped;
    } const wants[] = {{0, false}, {1, false}, {2, false}, {3, true}};
    for (const Want &w : wants) {
        ObjectRecord *o = items[w.i]->obj;
        const bool dropped = (o->runtime_bitflags & RUNTIMEBITFLAG_HASPROJECTILE) && o->projectile &&
                             o->projectile->droptype == DROPTYPE_DEFAULT;
        EXPECT_EQ(dropped, w.dropped) << w.i;
    }
}

} // namespace
