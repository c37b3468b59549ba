// Fifty monitor screens in one frame: each runs its command list for the
// frame and writes its quad, against the 16.7 ms of a 60 Hz tick. The
// screens run the built-in lists (pictures, scrolls, zooms, turns, fades and
// random choices), spread so that every kind is busy.
#include <benchmark/benchmark.h>

#include "game/level/lvl.h"
#include "game/model/modeldraw.h"
#include "game/model/modelfile.h"
#include "game/model/modelinst.h"
#include "game/prop/monitor.h"

#include <string.h>

#include <vector>

namespace bench_monitors {

namespace {

#define SCREENS 50

Vertex sFrameVertices[SCREENS * 4];
s32 sFrameUsed;

Vertex *takeVertices(s32 count) {
    if (sFrameUsed + count > SCREENS * 4) sFrameUsed = 0;
    Vertex *v = &sFrameVertices[sFrameUsed];
    sFrameUsed += count;
    return v;
}

// One screen model: a header over a four-vertex collision node.
struct ScreenModel {
    ModelNode nodes[2] = {};
    ModelRoData_HeaderRecord hdr = {};
    ModelRoData_DisplayList_CollisionRecord coll = {};
    Vertex quad[4] = {};
    ModelFileHeader file = {};
    u32 words[16] = {};
    Model model = {};
    Mtxf mtx = {};
    ScreenModel() {
        coll.Vertices = quad;
        coll.numVertices = 4;
        nodes[0].Opcode = MODELNODE_OPCODE_HEADER;
        nodes[0].Data = (ModelRoData *)&hdr;
        nodes[0].Child = &nodes[1];
        nodes[1].Opcode = MODELNODE_OPCODE_DLCOLLISION;
        nodes[1].Data = (ModelRoData *)&coll;
        nodes[1].Parent = &nodes[0];
        file.RootNode = &nodes[0];
        file.numMatrices = 1;
        modelCalculateRwDataLen(&file);
        animInit(&model, &file, words);
        model.render_pos = &mtx;
    }
};

void BM_FiftyScreensOneFrame(benchmark::State &state) {
    set_vtxallocator(takeVertices);
    // A loaded picture: its word is the address of its texels, after the
    // loader's eight-byte record head.
    static u8 texels[8 + 32 * 32];
    static sImageTableEntry picture = {(u32)(uintptr_t)(texels + 8), 32, 32, 0, 2, 1, 0, 0, 0};
    std::vector<ScreenModel> screens(SCREENS);
    std::vector<MonitorRecord> records(SCREENS);
    for (s32 i = 0; i < SCREENS; i++) {
        monitorRecordInit(&records[(size_t)i]);
        monitorSetImageByNum(&records[(size_t)i], 1 + i % MONITOR_LIST_NUMBERED);
    }
    std::vector<Gfx> dl((size_t)SCREENS * 64);
    g_ClockTimer = 1;
    g_GlobalTimerDelta = 1.0f;
    for (auto _ : state) {
        sFrameUsed = 0;
        Gfx *gdl = dl.data();
        for (s32 i = 0; i < SCREENS; i++) {
            MonitorRecord &r = records[(size_t)i];
            // Pictures are indices into a table the benchmark does not load:
            // draw them all with one loaded picture.
            if (r.tconfig < MONITOR_IMAGE_INDEX_LIMIT) r.tconfig = (u32)(uintptr_t)&picture;
            gdl = process_monitor_animation_microcode(&screens[(size_t)i].model, &screens[(size_t)i].nodes[1], &r, gdl,
                                                      1, 0);
        }
        benchmark::DoNotOptimize(gdl);
    }
    state.counters["screens"] = SCREENS;
    state.counters["tick_ms"] = 16.7;
    set_vtxallocator(nullptr);
}
BENCHMARK(BM_FiftyScreensOneFrame)->Unit(benchmark::kMicrosecond);

} // namespace

#undef SCREENS

} // namespace bench_monitors
