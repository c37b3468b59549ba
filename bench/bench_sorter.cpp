// The translucency sorter's draw on a device that does nothing: 2,000 and
// 16,384 small translucent triangles scattered through the view, eight
// render states, with the plane pass under its default visit budget and
// with the plane pass off. Each iteration also copies the recording back in
// (the draw empties the sorter).
#include <benchmark/benchmark.h>

#include "../tests/gfx/null_device.h"
#include "gfx/gfx_dl.h"
#include "gfx/gfx_pc.h"
#include "gfx/gfx_sorter.h"
#include "gfx/gfx_state.h"

#include <stdlib.h>
#include <string.h>

#include <vector>

namespace bench_sorter {

namespace {

GfxRenderingAPI sApi = null_device::api();

#define FLOATS_PER_TRI 24 // three vertices of x, y, z, w, r, g, b, a

struct Recording {
    std::vector<DXluTri> tris;
    std::vector<DXluState> states;
    std::vector<float> vbo;
};

// Deterministic scatter: centres across the view at depths 5 to 200, a few
// units wide, tilted a little, a new state every 1 to 8 triangles.
Recording makeRecording(uint32_t n) {
    const float p[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 1}, {0, 0, 0, 0}};
    memcpy(rsp.P_matrix, p, sizeof p);
    rsp_p_gen++;
    Recording r;
    r.states.resize(8);
    for (uint32_t s = 0; s < 8; s++) {
        DXluState st{};
        st.use_alpha = st.depth_test = st.depth_compare = true;
        st.zmode = 0x800;
        st.depth_mode_enc = (uint8_t)(s & 3u) << 4;
        st.tex_used[0] = s >= 4;
        st.tex_id[0] = s;
        r.states[s] = st;
    }
    uint32_t seed = 12345u;
    auto rnd = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * (float)(seed >> 8) / 16777216.0f;
    };
    uint32_t state = 0, left = 0;
    for (uint32_t i = 0; i < n; i++) {
        if (left == 0) {
            state = (uint32_t)rnd(0, 8) & 7u;
            left = 1 + ((uint32_t)rnd(0, 8) & 7u);
        }
        left--;
        float w = rnd(5, 200), cx = rnd(-1, 1) * w, cy = rnd(-0.75f, 0.75f) * w, size = rnd(1, 4);
        float v[3][8] = {{cx - size, cy - size, 0, w, 1, 1, 1, 0.5f},
                         {cx + size, cy - size, 0, w + rnd(-1, 1), 1, 1, 1, 0.5f},
                         {cx, cy + size, 0, w + rnd(-1, 1), 1, 1, 1, 0.5f}};
        const float *clip[3] = {v[0], v[1], v[2]};
        DXluTri t{};
        gfx_dxlu_measure(&t, clip, 0x800, nullptr);
        t.ret = -1;
        t.state = state;
        t.offset = (uint32_t)r.vbo.size();
        t.nfloats = FLOATS_PER_TRI;
        r.vbo.insert(r.vbo.end(), &v[0][0], &v[0][0] + FLOATS_PER_TRI);
        r.tris.push_back(t);
    }
    return r;
}

void load(const Recording &r) {
    memcpy(dxlu_tris, r.tris.data(), r.tris.size() * sizeof(DXluTri));
    memcpy(dxlu_states, r.states.data(), r.states.size() * sizeof(DXluState));
    memcpy(dxlu_vbo, r.vbo.data(), r.vbo.size() * sizeof(float));
    dxlu_num_tris = (uint32_t)r.tris.size();
    dxlu_num_states = (uint32_t)r.states.size();
    dxlu_vbo_len = (uint32_t)r.vbo.size();
}

void BM_SorterDraw(benchmark::State &state) {
    uint32_t n = (uint32_t)state.range(0);
    bool plane = state.range(1) != 0;
    if (plane) unsetenv("QV_XLU_NOPLANE"); else setenv("QV_XLU_NOPLANE", "1", 1);
    gfx_dxlu_reset_for_test();
    gfx_rapi = &sApi;
    gfx_kvex_xlu_visits_max = 8000;
    gfx_kvex_xlu_batch = 1;
    Recording r = makeRecording(n);
    uint32_t cut0 = dxlu_stat_cut, moves0 = dxlu_stat_moves, merged0 = dxlu_stat_merged;
    for (auto _ : state) {
        load(r);
        gfx_dxlu_draw();
    }
    double iters = (double)state.iterations();
    state.counters["moves"] = (double)(dxlu_stat_moves - moves0) / iters;
    state.counters["cut"] = (double)(dxlu_stat_cut - cut0) / iters;
    state.counters["merged"] = (double)(dxlu_stat_merged - merged0) / iters;
    state.SetItemsProcessed(state.iterations() * n);
    gfx_rapi = nullptr;
    unsetenv("QV_XLU_NOPLANE");
    gfx_dxlu_reset_for_test();
}
BENCHMARK(BM_SorterDraw)
    ->ArgNames({"tris", "plane"})
    ->Args({2000, 1})
    ->Args({2000, 0})
    ->Args({16384, 1})
    ->Args({16384, 0})
    ->Unit(benchmark::kMicrosecond);

} // namespace

#undef FLOATS_PER_TRI

} // namespace bench_sorter
