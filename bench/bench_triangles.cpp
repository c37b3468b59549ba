// Triangle submission against a device that does nothing: one state
// throughout and a state change every 16 triangles, with the hoisted state
// selection on and off; and the time to write the texts of a program.
#include <benchmark/benchmark.h>

#include "../tests/gfx/null_device.h"
#include "gfx/gfx_cc.h"
#include "gfx/gfx_dl.h"
#include "gfx/gfx_opengl.h"
#include "gfx/gfx_pc.h"
#include "gfx/gfx_stages.h"
#include "gfx/gfx_state.h"

#include <string>

namespace bench_triangles {

namespace {

GfxRenderingAPI sApi = null_device::api();

// The two combine modes the changing state alternates between.
uint64_t sModes[2];

void setUp(void) {
    null_device::install(&sApi);
    // (texel 0 - 0) * shade + 0 in both channels, fogged by the blender;
    // then shade alone.
    sModes[0] = 1 | 15 << 4 | 4 << 8 | 7 << 13 | 1u << 16 | 7u << 19 | 4u << 22 | 7u << 25;
    sModes[1] = 15 | 15 << 4 | 31 << 8 | 4 << 13 | 7u << 16 | 7u << 19 | 7u << 22 | 4u << 25;
    rdp.combine_mode = sModes[0];
    rdp.other_mode_l = 0xC0000000u | 0x30u;
    rdp.other_mode_h = 1u << 19 | 0x2000u;
    rsp.geometry_mode = G_ZBUFFER | 0x2000u;
    TextureTile &t = rdp.texture_tile[0];
    t.siz = 2;
    t.line_size_bytes = 64;
    t.lrs = t.lrt = 124;
    for (int i = 0; i < 3; i++) {
        LoadedVertex &v = rsp.loaded_vertices[i];
        v = LoadedVertex{(float)(i == 1) - 0.5f, (float)(i == 2) - 0.5f, 0.3f, 2.0f, 64.0f * i, 32.0f * i,
                         {200, 100, 50, 255}, 80, 0};
    }
}

void submit(benchmark::State &state, bool hoist, bool changing) {
    setUp();
    gfx_tri_hoist = hoist;
    uint32_t n = 0;
    for (auto _ : state) {
        if (changing && (++n & 15u) == 0) {
            rdp.combine_mode = sModes[(n >> 4) & 1u];
            qv_state_serial++;
        }
        gfx_sp_tri1(0, 1, 2, false);
    }
    gfx_flush();
    gfx_tri_hoist = 1;
    state.SetItemsProcessed(state.iterations());
}

void BM_TriOneStateHoisted(benchmark::State &state) { submit(state, true, false); }
void BM_TriOneStateSelected(benchmark::State &state) { submit(state, false, false); }
void BM_TriChangeEvery16Hoisted(benchmark::State &state) { submit(state, true, true); }
void BM_TriChangeEvery16Selected(benchmark::State &state) { submit(state, false, true); }

// The texts of the largest program (the compile time is the driver's).
void BM_ShaderTextsLargest(benchmark::State &state) {
    const uint64_t id0 = 0x21A8ull | 0x0843ull << 16;
    const uint32_t id1 = CC_OPT_ALPHA | CC_OPT_FOG | CC_OPT_GRAYSCALE | 0xFu << CC_OPT_CLAMP_SHIFT |
                         CC_OPT_QV_PIXFOG | CC_OPT_QV_SKY_PIXDIV | CC_OPT_QV_FARCLIP;
    std::string vs, fs;
    for (auto _ : state) {
        gfx_opengl_shader_texts(id0, id1, &vs, &fs, nullptr);
        benchmark::DoNotOptimize(fs.data());
    }
}

void BM_ShaderTextsPlain(benchmark::State &state) {
    std::string vs, fs;
    for (auto _ : state) {
        gfx_opengl_shader_texts(0x10001000ull, 0, &vs, &fs, nullptr);
        benchmark::DoNotOptimize(fs.data());
    }
}

} // namespace

BENCHMARK(BM_TriOneStateHoisted);
BENCHMARK(BM_TriOneStateSelected);
BENCHMARK(BM_TriChangeEvery16Hoisted);
BENCHMARK(BM_TriChangeEvery16Selected);
BENCHMARK(BM_ShaderTextsLargest);
BENCHMARK(BM_ShaderTextsPlain);

} // namespace bench_triangles
