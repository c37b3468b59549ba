// A player's shot against characters, against a 1 ms budget: the shot test
// of 30 on-screen guards standing in a row across the view (the shot meets
// the middle one's chest), the nearest hit's stain on a 2,000-vertex body
// (its first stain makes the private copy; the runs after it paint the same
// copy), and the whole of both.
#include <benchmark/benchmark.h>

#include "../tests/core/memp_fixture.h"
#include "../tests/model/node_fixture.h"
#include "game/chr/chr.h"
#include "game/chr/chrshothit.h"
#include "game/model/modelhit.h"
#include "game/model/vtxstore.h"
#include "game/player/items.h"
#include "game/player/player.h"
#include "game/prop/prop.h"
#include "game/prop/propshot.h"
#include "port_mem.h"

#include <string.h>

#include <vector>

namespace bench_chrshot {

namespace {

#define GUARDS 30
#define BODY_VERTICES 2000
#define COLLISION_VERTICES 500

// A guard's body in camera space: a header at `at` with a chest box round
// it and one collision display list of 2,000 render vertices, each
// collision vertex owning a chain of four of them.
struct BenchBody : NodeTree {
    ModelRoData_HeaderRecord head = {};
    ModelRoData box = {}, coll = {};
    Vertex verts[BODY_VERTICES] = {};
    Vertex cvs[COLLISION_VERTICES] = {};
    s16 links[BODY_VERTICES] = {};
    ModelNode *collNode = nullptr;
    static void *operator new(size_t bytes) { return portAllocHigh((uint32_t)bytes); }
    static void operator delete(void *) {}

    explicit BenchBody(const coord3d &at) {
        add(MODELNODE_OPCODE_HEADER, &head, nullptr);
        ModelNode *b = add(MODELNODE_OPCODE_BBOX, &box, &nodes[0]);
        ModelRoData_BoundingBoxRecord &bb = b->Data->BoundingBox;
        bb.ModelNumber = HIT_CHEST;
        bb.xmin = bb.ymin = bb.zmin = -20.0f;
        bb.xmax = bb.ymax = bb.zmax = 20.0f;
        for (s32 i = 0; i < COLLISION_VERTICES; i++) {
            cvs[i].coord[0] = (s16)(i % 20 * 2 - 20);
            cvs[i].coord[1] = (s16)(i / 20 * 7);
            cvs[i].index = (s16)i;
        }
        for (s32 i = 0; i < BODY_VERTICES; i++) links[i] = (s16)(i + COLLISION_VERTICES < BODY_VERTICES ? i + COLLISION_VERTICES : -1);
        ModelRoData_DisplayList_CollisionRecord &c = coll.DisplayListCollision;
        c.Vertices = verts;
        c.numVertices = BODY_VERTICES;
        c.CollisionVertices = cvs;
        c.numCollisionVertices = COLLISION_VERTICES;
        c.PointUsage = links;
        collNode = add(MODELNODE_OPCODE_DLCOLLISION, &coll, &nodes[0]);
        place(at);
    }
    // A fresh instance at `at` (no stain, no private copy of the vertices).
    void place(const coord3d &at) {
        instance(1);
        for (Mtxf &m : matrices) matrix_4x4_set_identity(&m);
        header.BoundingVolumeRadius = 50.0f;
        model.render_pos = matrices;
        model.scale = 1.0f;
        matrices[0].m[3][0] = at.x;
        matrices[0].m[3][1] = at.y;
        matrices[0].m[3][2] = at.z;
    }
};

coord3d guardAt(s32 i) { return {{(f32)(i - GUARDS / 2) * 60.0f, 0.0f, -500.0f - (f32)i}}; }

// The bodies are made once (their memory is never given back) and placed
// afresh by each scene.
const std::vector<BenchBody *> &benchBodies(void) {
    static std::vector<BenchBody *> bodies;
    for (s32 i = (s32)bodies.size(); i < GUARDS; i++) bodies.push_back(new BenchBody(guardAt(i)));
    return bodies;
}

// Built by each benchmark, so that it finds its banks, hit entries and
// vertex stores as it made them whatever ran before it; the banks are put
// back when it ends.
struct ShotScene {
    TestBanks banks;
    const std::vector<BenchBody *> &bodies = benchBodies();
    ChrRecord chrs[GUARDS] = {};
    PropRecord props[GUARDS] = {};
    Mtxf identity;

    ShotScene() {
        banks.stagePlayers(1);
        vtxstoreInit();
        initModelHitEntryFreeList();
        matrix_4x4_set_identity(&identity);
        g_CurrentPlayer->worldtocamf = &identity;
        g_CurrentPlayer->viewtoworldmtxf = &identity;
        for (s32 i = 0; i < GUARDS; i++) {
            const coord3d at = guardAt(i);
            BenchBody *b = bodies[(size_t)i];
            b->place(at);
            ChrRecord &c = chrs[i];
            PropRecord &p = props[i];
            p.type = PROP_TYPE_CHR;
            p.flags = PROPFLAG_ONSCREEN;
            p.pos = at;
            p.zDepth = -at.z;
            p.chr = &c;
            c.prop = &p;
            c.model = &b->model;
            c.actiontype = ACT_STAND;
            c.chrheight = 185.0f;
            ModelHitEntry *list = modelHitEntriesAppend(nullptr, &b->model);
            modelHitEntriesCalcDepths(list);
            c.field_20 = modelHitEntriesSort(list);
        }
    }
    static ShotData shot() {
        ShotData s = {};
        s.viewDir = s.dir = {{0.0f, 0.0f, -1.0f}};
        s.weapon = ITEM_WPPK;
        s.maxdist = SHOT_MAXDIST_START;
        return s;
    }
    void testAll(ShotData *s) {
        for (PropRecord &p : props) chrTestHit(&p, s);
    }
    void stain(BenchBody *b) {
        const coord3d at = {{3.0f, 40.0f, 0.0f}};
        chrCreateBloodStain(&b->model, HIT_CHEST, &b->nodes[0], &at);
    }
};

void BM_ShotTestThirtyGuards(benchmark::State &state) {
    ShotScene sc;
    for (auto _ : state) {
        ShotData s = ShotScene::shot();
        sc.testAll(&s);
        benchmark::DoNotOptimize(s.hits[0].prop);
    }
}
BENCHMARK(BM_ShotTestThirtyGuards)->Unit(benchmark::kMicrosecond);

void BM_StainTwoThousandVertexBody(benchmark::State &state) {
    ShotScene sc;
    for (auto _ : state) {
        sc.stain(sc.bodies[GUARDS / 2]);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StainTwoThousandVertexBody)->Unit(benchmark::kMicrosecond);

// The player's shot as a whole: every guard tested, the hit's stain.
void BM_PlayerShotAgainstThirtyGuards(benchmark::State &state) {
    ShotScene sc;
    for (auto _ : state) {
        ShotData s = ShotScene::shot();
        sc.testAll(&s);
        for (const BulletHit &h : s.hits) {
            if (h.prop) sc.stain(sc.bodies[(size_t)(h.prop - sc.props)]);
        }
    }
}
BENCHMARK(BM_PlayerShotAgainstThirtyGuards)->Unit(benchmark::kMicrosecond);

} // namespace

#undef GUARDS
#undef BODY_VERTICES
#undef COLLISION_VERTICES

} // namespace bench_chrshot
