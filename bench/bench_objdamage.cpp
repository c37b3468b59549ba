// Object damage's two heavy calls: charring and crushing a model of 2,000
// collision vertices (objDeform: a vertex copy, two passes, a seeded draw per
// vertex; the copy given back after each call), and the ray against a model of 500 triangles (propobjFindHit: the
// node walk, the ray into model space and every triangle's box and exact
// test). Each per call, against the 16.7 ms of a 60 Hz tick.
#include <benchmark/benchmark.h>

#include "../tests/core/memp_fixture.h"
#include "game/model/modelfile.h"
#include "game/model/modelinst.h"
#include "game/model/vtxstore.h"
#include "game/prop/objdamage.h"
#include "game/prop/prop.h"
#include "game/prop/weaponobj.h"
#include "random.h"

#include <string.h>

#include <vector>

namespace bench_objdamage {

namespace {

// A model of one header node and one list node of a kind, with an instance.
struct ListModel {
    ModelNode root = {}, list = {};
    ModelRoData_HeaderRecord hdr = {};
    ModelRoData_DisplayList_CollisionRecord coll = {};
    ModelRoData_DisplayListRecord dl = {};
    ModelFileHeader header = {};
    Model model = {};
    u32 words[64] = {};
    Mtxf mtx;
    explicit ListModel(int opcode) {
        root.Opcode = MODELNODE_OPCODE_HEADER;
        root.Data = (ModelRoData *)&hdr;
        list.Opcode = (u16)opcode;
        list.Data = opcode == MODELNODE_OPCODE_DL ? (ModelRoData *)&dl : (ModelRoData *)&coll;
        list.Parent = &root;
        root.Child = &list;
        header.RootNode = &root;
        header.numMatrices = 1;
        modelCalculateRwDataLen(&header);
        animInit(&model, &header, words);
        model.scale = 1.0f;
        matrix_4x4_set_identity(&mtx);
        model.render_pos = &mtx;
    }
};

void BM_ObjDeform2000Vertices(benchmark::State &state) {
    TestBanks banks;
    TestBanks::stagePlayers(1);
    vtxstoreInit();
    if (g_VtxStores[VTXSTORE_DEFORM].numVertices < 2000) {
        state.SkipWithError("the deformation store cannot hold the copy");
        return;
    }
    ListModel m(MODELNODE_OPCODE_DLCOLLISION);
    std::vector<Vertex> own(2000);
    for (int i = 0; i < 2000; i++) {
        own[i] = {};
        own[i].coord[0] = (s16)(i % 50 * 4);
        own[i].coord[1] = (s16)(i / 50 * 4);
        own[i].coord[2] = (s16)(i % 7 * 10);
    }
    m.coll.Vertices = own.data();
    m.coll.numVertices = 2000;
    modelInitRwData(&m.model, &m.root);
    ObjectRecord obj = {};
    obj.obj = 1;
    obj.model = &m.model;
    matrix_4x4_set_identity(&obj.mtx);
    randomSetSeed(1);
    s32 level = 1;
    for (auto _ : state) {
        objDeform(&obj, level);
        // The copy goes back each time: the store holds one such copy only.
        objModelFreeVertexCopies(&obj);
        level = level % 3 + 1;
    }
    memset(g_VtxStores, 0, sizeof g_VtxStores);
}
BENCHMARK(BM_ObjDeform2000Vertices)->Unit(benchmark::kMicrosecond);

Gfx gfx(u32 w0, u32 w1) {
    Gfx g;
    g.w0 = w0;
    g.w1 = w1;
    return g;
}

void BM_PropobjFindHit500Triangles(benchmark::State &state) {
    ListModel m(MODELNODE_OPCODE_DL);
    // 100 loads of 6 vertices, each two rows of a strip at its own depth,
    // with 5 triangles each: 500 triangles facing the ray, the nearest last.
    std::vector<Vertex> v(600);
    std::vector<Gfx> list;
    for (int b = 0; b < 100; b++) {
        for (int k = 0; k < 6; k++) {
            Vertex &x = v[(size_t)(b * 6 + k)];
            x = {};
            x.coord[0] = (s16)(k / 2 * 40 - 40);
            x.coord[1] = (s16)(k % 2 * 80 - 40);
            x.coord[2] = (s16)(-1000 + b * 5);
        }
        list.push_back(gfx(0x04000000, (u32)(b * 6 * sizeof(Vertex))));
        for (int t = 0; t < 5; t++) {
            const u32 a = (u32)(t % 4), c = a + 1, d = a + 2;
            list.push_back(gfx(0xBF000000, (a * 10) << 16 | (c * 10) << 8 | d * 10));
        }
    }
    list.push_back(gfx(0xB8000000, 0));
    m.dl.Primary = list.data();
    m.dl.Vertices = v.data();
    coord3d from = {{1.0f, 1.0f, 100.0f}}, dir = {{0.0f, 0.0f, -1.0f}};
    for (auto _ : state) {
        HitThing hit = {};
        s32 index = -1;
        ModelNode *node = nullptr;
        benchmark::DoNotOptimize(propobjFindHit(&m.model, &m.root, &from, &dir, &hit, &index, &node));
    }
}
BENCHMARK(BM_PropobjFindHit500Triangles)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace bench_objdamage
