// Front-end frames against the 16.7 ms of a 60 Hz frame: each builds one
// menu frame's display list and runs it through the interpreter and the
// texture cache with the null device. The backdrop's 299 one-row textures
// are the cost to watch. A new menu's frame: a builder below and one
// BENCHMARK line.
#include <benchmark/benchmark.h>

#include "bench_stage.h"

#include "../tests/gfx/null_device.h"
#include "../tests/model/cart_tables.h"
#include "console/gbi.h"
#include "game/core/dyn.h"
#include "game/core/viewport.h"
#include "game/menu/menu.h"
#include "game/menu/menudriver.h"
#include "game/menu/title.h"
#include "game/model/model.h"
#include "game/player/player.h"
#include "gfx/gfx_dl.h"
#include "gfx/gfx_pc.h"
#include "memp.h"
#include "port_mem.h"
#include "token.h"

#include <string.h>

#include <vector>

namespace bench_frontend {

namespace {

GfxRenderingAPI sApi = null_device::api();
std::vector<u8> sScratch(MENU_SCRATCH_BYTES);

// The front end's stage: no cartridge (the tables a benchmark that ran
// before in the program applied are forgotten), banks, one full-screen
// record, frame memory, the intro's matrices and the large screen.
void prepareFrontEnd(void) {
    cartTablesReset();
    benchPrepareOnePlayerFrame();
    dynInitMemory();
    alloc_intro_matrices();
    viSetXY(440, 330);
    null_device::install(&sApi);
}

// Builds and runs one frame per iteration.
template <typename Build>
void runFrames(benchmark::State &state, Build build) {
    std::vector<Gfx> list(64 * 1024);
    for (auto _ : state) {
        dynSwapBuffers();
        Gfx *end = build(list.data());
        end->w0 = 0xB8000000u;  // end of list
        end->w1 = 0;
        num_dls++;  // a new frame: the interpreter's per-frame command limit starts again
        gfx_run_dl(list.data());
        benchmark::DoNotOptimize(end);
    }
}

// The eye intro in its red sway (phase 6): backdrop, sight and red wash,
// without a step (the frame a tick has not advanced). No hero: the bench
// has no cartridge.
void BM_EyeIntroFrame(benchmark::State &state) {
    prepareFrontEnd();
    initializeGunBarrelIntro(sScratch.data(), (u32)sScratch.size());
    for (s32 i = 0; i < TITLE_BACKDROP_H; i++)
        memset(titleBackdropImage + TITLE_BACKDROP_W * i, 24 + i * 231 / 298, TITLE_BACKDROP_W);
    gunbarrel_mode = 6;
    g_TitleX = titleTransitionX = 300.0f;
    runFrames(state, [](Gfx *gdl) { return renderGunbarrelEyeIntroSequence(gdl); });
    titleIntroResetForTest();
}
BENCHMARK(BM_EyeIntroFrame)->Unit(benchmark::kMillisecond);

}  // namespace

} // namespace bench_frontend
