// The room and part cache on a device that does nothing: a room list of
// 2,000 triangles (100 loads of 16 vertices, 20 triangles each), shaded or
// textured with one of four textures loaded before each block, interpreted
// live against its CPU replay and against its retained replay (one device
// draw per recorded draw, reported per draw as well); and the shaded list as
// a model part walked with its draws issued from a retained buffer.
#include <benchmark/benchmark.h>

#include "../tests/gfx/null_device.h"
#include "console/gbi.h"
#include "gfx/gfx_cc.h"
#include "gfx/gfx_dl.h"
#include "gfx/gfx_opengl.h"
#include "gfx/gfx_pc.h"
#include "gfx/gfx_roomcache.h"
#include "gfx/gfx_stages.h"
#include "gfx/gfx_state.h"
#include "testdl.h"

#include <string.h>

#include <vector>

namespace bench_roomcache {

namespace {

int sBuffers, sDescs;
uint32_t sRetainedDraws;
int retCreate(uint32_t) { return sBuffers++; }
void retDestroy(int) {}
int retBuild(int, uint32_t, ShaderProgram *, const float *, size_t, size_t, const float *, const float *,
             const uint32_t *, const bool *, const uint8_t *, int) {
    return sDescs++;
}
void retDraw(int, const float *, const float *, const float *, const float *, const float *, uint32_t,
             const float *, const float *, const float *) {
    sRetainedDraws++;
}
void retMatrices(int, int, const float *) {}

GfxRenderingAPI makeApi(void) {
    GfxRenderingAPI a = null_device::api();
    a.retained_create = retCreate;
    a.retained_destroy = retDestroy;
    a.retained_build = retBuild;
    a.retained_draw = retDraw;
    a.retained_matrices = retMatrices;
    return a;
}
GfxRenderingAPI sApi = makeApi();

#define BLOCKS 100
#define BLOCK_VERTS 16
#define BLOCK_TRI4 5 // 20 triangles a block

GfxVtx sVerts[BLOCKS * BLOCK_VERTS];
alignas(8) uint16_t sTexels[4][32 * 32]; // RGBA16, 32 x 32
std::vector<Gfx> sList, sCall;

uint32_t addr(const void *p) { return (uint32_t)(uintptr_t)p; }

// Vertices scattered over the view, lists of 2,000 triangles that face both
// ways, and a call of the list behind a cache marker.
void build(uint32_t marker, bool textured) {
    for (int i = 0; i < BLOCKS * BLOCK_VERTS; i++) {
        int16_t x = (int16_t)((i * 37) % 181 - 90), y = (int16_t)((i * 53) % 131 - 65), z = (int16_t)(i % 50);
        sVerts[i] = GfxVtx{{x, y, z}, 0, {(int16_t)(i * 8), (int16_t)(i * 4)}, {200, 100, 50, 255}};
    }
    sList.clear();
    if (textured) sList.push_back(Gfx{0xBB000000u, 0xFFFFFFFFu}); // texture scale 1, tile 0
    for (int b = 0; b < BLOCKS; b++) {
        if (textured) {
            std::vector<testdl::Cmd> load;
            testdl::appendTextureLoad(load, testdl::TextureLoad{0, 2, 32, 32, 0, 0, 0, 0}, addr(sTexels[b % 4]));
            for (const testdl::Cmd &c : load) sList.push_back(Gfx{c.w0, c.w1});
        }
        sList.push_back(Gfx{0x04000000u | BLOCK_VERTS << 4, addr(&sVerts[b * BLOCK_VERTS])});
        for (int q = 0; q < BLOCK_TRI4; q++) {
            uint32_t w0 = 0xB1000000u, w1 = 0;
            for (int k = 0; k < 4; k++) {
                uint32_t t = (uint32_t)(q * 4 + k) % 14;
                w1 |= (t | (t + 1) << 4) << (8 * k);
                w0 |= (t + 2) << (4 * k);
            }
            sList.push_back(Gfx{w0, w1});
        }
    }
    sList.push_back(Gfx{0xB8000000u, 0});
    sCall = {Gfx{0x4A000000u, marker}, Gfx{0x06000000u, addr(sList.data())}, Gfx{0xB8000000u, 0}};
}

void setUp(uint32_t cacheMode, uint32_t marker, bool textured = false) {
    null_device::install(&sApi);
    gfx_dxlu_reset_for_test();
    gfx_roc_reset_for_test();
    // Shade alone, or texel 0 times shade.
    rdp.combine_mode = textured ? 1 | 15 << 4 | 4 << 8 | 7 << 13 | 1u << 16 | 7u << 19 | 4u << 22 | 7u << 25
                                : 15 | 15 << 4 | 31 << 8 | 4 << 13 | 7u << 16 | 7u << 19 | 7u << 22 | 4u << 25;
    rdp.other_mode_h = 1u << 19 | 0x2000u;
    rdp.other_mode_l = 0x30u;
    rsp.geometry_mode = G_ZBUFFER;
    const float mp[4][4] = {{0.01f, 0, 0, 0}, {0, 0.012f, 0, 0}, {0, 0, 0.01f, 0}, {0, 0, 0.5f, 1}};
    memcpy(rsp.MP_matrix, mp, sizeof mp);
    rsp.modelview_matrix_stack_size = 1;
    memcpy(rsp.modelview_matrix_stack[0], mp, sizeof mp);
    for (int t = 0; t < 4; t++)
        for (int i = 0; i < 32 * 32; i++) sTexels[t][i] = (uint16_t)(i * 977u + (unsigned)t * 4099u) | 1u;
    build(marker, textured);
    segmentPointers[4] = (uintptr_t)sVerts;
    gfx_room_cache = cacheMode;
}

void frame(void) {
    num_dls++; // a new frame: the interpreter's per-frame command limit starts again
    gfx_run_dl(sCall.data());
    gfx_flush();
}

void BM_Room2000Live(benchmark::State &state) {
    setUp(0, 7 | 0x10000u);
    for (auto _ : state) frame();
    state.SetItemsProcessed(state.iterations() * BLOCKS * BLOCK_TRI4 * 4);
}

void BM_Room2000CpuReplay(benchmark::State &state) {
    setUp(1, 7 | 0x10000u);
    frame(); // the capture
    if (roc_rooms[7].state != 2) state.SkipWithError("the room was not captured");
    for (auto _ : state) frame();
    state.SetItemsProcessed(state.iterations() * BLOCKS * BLOCK_TRI4 * 4);
}

void BM_Room2000TexturedLive(benchmark::State &state) {
    setUp(0, 7 | 0x10000u, true);
    for (auto _ : state) frame();
    state.SetItemsProcessed(state.iterations() * BLOCKS * BLOCK_TRI4 * 4);
}

void BM_Room2000TexturedCpuReplay(benchmark::State &state) {
    setUp(1, 7 | 0x10000u, true);
    frame(); // the capture
    if (roc_rooms[7].state != 2) state.SkipWithError("the room was not captured");
    for (auto _ : state) frame();
    state.SetItemsProcessed(state.iterations() * BLOCKS * BLOCK_TRI4 * 4);
}

// The room replayed from its retained buffer; "per_draw" is the time of
// one frame spread over its retained draws.
void retainedReplay(benchmark::State &state, bool textured) {
    setUp(2, 7 | 0x10000u, textured);
    frame(); // the capture
    if (roc_rooms[7].state != 2 || roc_rooms[7].gpu_buffer < 0) state.SkipWithError("the room was not retained");
    sRetainedDraws = 0;
    frame();
    const double draws = sRetainedDraws;
    if (draws == 0) state.SkipWithError("no retained draws");
    for (auto _ : state) frame();
    state.SetItemsProcessed(state.iterations() * BLOCKS * BLOCK_TRI4 * 4);
    state.counters["draws"] = draws;
    state.counters["per_draw"] =
        benchmark::Counter(draws, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Room2000RetainedReplay(benchmark::State &state) { retainedReplay(state, false); }
void BM_Room2000TexturedRetainedReplay(benchmark::State &state) { retainedReplay(state, true); }

void BM_Part2000Walk(benchmark::State &state) {
    setUp(2, 4 | 0x20000u);
    frame(); // the capture
    RocRoom *r = roc_part_find(sList.data(), (uintptr_t)sVerts);
    if (!r || r->state != 2) state.SkipWithError("the part was not captured");
    for (auto _ : state) frame();
    state.SetItemsProcessed(state.iterations() * BLOCKS * BLOCK_TRI4 * 4);
}

BENCHMARK(BM_Room2000Live);
BENCHMARK(BM_Room2000CpuReplay);
BENCHMARK(BM_Room2000TexturedLive);
BENCHMARK(BM_Room2000TexturedCpuReplay);
BENCHMARK(BM_Room2000RetainedReplay);
BENCHMARK(BM_Room2000TexturedRetainedReplay);
BENCHMARK(BM_Part2000Walk);

} // namespace

#undef BLOCKS
#undef BLOCK_VERTS
#undef BLOCK_TRI4

} // namespace bench_roomcache
