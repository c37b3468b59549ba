// The geometry stage and the interpreter: vertex loads of 128 records
// (unlit, lit by two lights, fogged) against a bare 4x4 transform loop, and
// the interpreter over a 20,000-command frame-like list.
#include <benchmark/benchmark.h>

#include "console/gbi.h"
#include "gfx/gfx_dl.h"
#include "gfx/gfx_pc.h"
#include "gfx/gfx_stages.h"
#include "gfx/gfx_state.h"

#include <string.h>

#include <vector>

namespace bench_geometry {

namespace {

// Times the CPU side of vertex loading and display-list interpretation on synthetic data. A shared
// setup puts the interpreter in a known state and fills one vertex array, which the vertex loads,
// the plain transform and the command list then read. The vertex and transform runs both count 128
// items per iteration, so their rates compare directly, while the list run counts commands. State
// lives in globals, so each benchmark runs the setup before its timed loop.
GfxVtx sVerts[128];

void setUp(void) {
    gfx_wapi = nullptr;
    gfx_rapi = nullptr;
    gfx_dl_reset_for_test();
    gfx_current_dimensions = GfxDimensions{1.0f, 1280, 720, 1280.0f / 720.0f};
    gfx_current_window_dimensions = gfx_current_dimensions;
    gfx_current_native_viewport = XYWidthHeight{0, 0, 320, 240};
    gfx_current_native_aspect = 4.0f / 3.0f;
    // Takes no arguments, so the dimensions, viewport and aspect globals are filled in first.
    gfx_update_aspect_mode();
    // Rows multiply a row vector, with translation in the last row. The fourth column makes w = z
    // + 600.
    const float mp[4][4] = {{0.8f, 0.1f, 0, 0}, {-0.1f, 0.9f, 0.2f, 0}, {0, 0.3f, 0.7f, 1.0f}, {3, -4, 5, 600}};
    memcpy(rsp.MP_matrix, mp, sizeof mp);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) rsp.modelview_matrix_stack[0][i][j] = i == j ? 1.0f : 0.0f;
    for (int i = 0; i < 128; i++) {
        // With z = -5i, w falls from 600 at record 0 to 0 at record 120 and -35 at record 127, so
        // the batch covers both signs. The third colour byte wraps past 255 from i = 86.
        sVerts[i] = GfxVtx{{(int16_t)(i * 7 - 400), (int16_t)(i * 3), (int16_t)(-i * 5)}, 0,
                           {(int16_t)(i * 32), (int16_t)(i * 16)},
                           {(uint8_t)(i * 2), (uint8_t)(127 - i), (uint8_t)(i * 3), 255}};
    }
    rsp.texture_scaling_factor.s = rsp.texture_scaling_factor.t = 0x8000;
    rsp.fog_mul = 1000;
    rsp.fog_offset = -500;
    for (int l = 0; l < 3; l++) {
        rsp.current_lights[l] = Light_t{{100, 110, 120}, 0, {100, 110, 120}, 0, {0, 0, 0}, 0};
        // Gives each light its own axis: light 0 points along x, 1 along y, 2 along z.
        rsp.current_lights[l].dir[l] = 127;
    }
}

void vertexLoads(benchmark::State &state, uint32_t mode, uint8_t lights) {
    setUp();
    // Set after setUp, which resets the interpreter but picks no mode or light count itself.
    rsp.geometry_mode = mode;
    rsp.current_num_lights = lights;
    for (auto _ : state) {
        gfx_sp_vertex(128, 0, sVerts);
        benchmark::DoNotOptimize(rsp.loaded_vertices[127]);
    }
    state.SetItemsProcessed(state.iterations() * 128);
}

void BM_VertexUnlit(benchmark::State &state) { vertexLoads(state, 0, 2); }
void BM_VertexLitTwoLights(benchmark::State &state) { vertexLoads(state, G_LIGHTING, 3); }
void BM_VertexFogged(benchmark::State &state) { vertexLoads(state, G_FOG, 2); }

// The floor: only the 4x4 transform of the same records.
void BM_BareTransform(benchmark::State &state) {
    setUp();
    float out[128][4];
    const float(*m)[4] = rsp.MP_matrix;
    for (auto _ : state) {
        for (int k = 0; k < 128; k++) {
            float x = sVerts[k].ob[0], y = sVerts[k].ob[1], z = sVerts[k].ob[2];
            // Record 0 is (-400, 0, 0), which gives (-317, -44, 5, 600).
            for (int j = 0; j < 4; j++) out[k][j] = x * m[0][j] + y * m[1][j] + z * m[2][j] + m[3][j];
        }
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * 128);
}

// A frame-like list: state changes, vertex loads and triangle commands.
void BM_RunDlFrame(benchmark::State &state) {
    setUp();
    std::vector<Gfx> list;
    const Gfx block[10] = {
        {0xE7000000u, 0},
        {0xFC121824u, 0xFF33FFFFu},
        {0xBA001402u, 0x00000000u},
        {0xB900031Du, 0x00552078u},
        {0xBB000001u, 0xFFFFFFFFu},
        {0x04000100u, (uint32_t)(uintptr_t)sVerts},
        {0xB1000032u, 0x00002010u},
        {0xB1000054u, 0x00543243u},
        {0xBF000000u, 0x000A141Eu},
        {0xFA000000u, 0xFFFFFFFFu},
    };
    while (list.size() < 19999) list.insert(list.end(), block, block + 10);
    // Whole blocks of ten overshoot to 20,000, so the last block loses its final command and the
    // end command takes that place, keeping the total at exactly 20,000.
    list.resize(19999);
    list.push_back(Gfx{0xB8000000u, 0});
    for (auto _ : state) {
        num_dls++; // a new frame for the command bound
        gfx_run_dl(list.data());
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)list.size());
}

BENCHMARK(BM_VertexUnlit);
BENCHMARK(BM_VertexLitTwoLights);
BENCHMARK(BM_VertexFogged);
BENCHMARK(BM_BareTransform);
BENCHMARK(BM_RunDlFrame);

} // namespace

} // namespace bench_geometry
