// One view's model work: the matrices and the display-list commands of 20
// animated instances of a 20-joint body (two frames tweened per joint, a
// display list under every joint).
#include <benchmark/benchmark.h>

#include "game/model/anim.h"
#include "game/model/modeldraw.h"
#include "game/model/modelfile.h"
#include "game/model/modelinst.h"
#include "game/model/modelmatrix.h"
#include "romdata.h"

#include "bench_body.h"

#include <string.h>

namespace bench_modeldraw {

namespace {

// Times matrix calculation followed by drawing for a crowd sharing one body and one animation.
// Setup points the global animation scratch at a local one and gives each instance its own data
// words; each iteration then refills the same matrix and command buffers.
const int kJoints = kBenchBodyJoints;
const int kInstances = 20;
using Body = BenchBody;

void BM_MatricesAndDrawing(benchmark::State &state) {
    static Body body;
    static Model models[kInstances];
    static u32 words[kInstances][32];
    // Sized for a whole iteration: with 20 joints, 20 * 21 = 420 matrices here and 20 * 164 = 3280
    // commands in gdl.
    static Mtxf matrices[kInstances * (kJoints + 1)];
    static Gfx gdl[kInstances * (8 * kJoints + 4)];
    alignas(16) static u8 scratchBuffer[ANIM_FRAME_BUFFER_BYTES];
    AnimFrameScratch scratch = {0, scratchBuffer, scratchBuffer};
    AnimFrameScratch *savedScratch = g_AnimScratch;
    g_AnimScratch = &scratch;
    for (int i = 0; i < kInstances; i++) {
        animInit(&models[i], &body.header, words[i]);
        models[i].anim = &body.anim;
        models[i].framea = 0;
        models[i].frameb = 1;
        models[i].unk2c = 0.5f;
    }
    Mtxf base;
    matrix_4x4_set_identity(&base);
    base.m[3][2] = -300.0f;
    for (auto _ : state) {
        // Built afresh each iteration so that output starts again at the head of both buffers.
        // Within an iteration the one context carries over from instance to instance.
        ModelRenderData ctx = {};
        ctx.basemtx = &base;
        ctx.mtxlist = matrices;
        ctx.gdl = gdl;
        ctx.flags = MODEL_RENDER_OPAQUE;
        ctx.zbufferenabled = 1;
        for (int i = 0; i < kInstances; i++) {
            subcalcmatrices(&ctx, &models[i]);
            subdraw(&ctx, &models[i]);
        }
        benchmark::DoNotOptimize(ctx.gdl);
    }
    // scratch is a local, so the global must stop pointing at it before the function returns.
    g_AnimScratch = savedScratch;
}
BENCHMARK(BM_MatricesAndDrawing);

} // namespace

} // namespace bench_modeldraw
