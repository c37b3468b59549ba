// One empty tick through the stage loop: a retrace through the tick gate, the
// tick's sequence on a stage with nothing in it (level stand-ins, the console
// overlay, the end of the frame, the buffer swap, the graphics task and its
// synchronous reply), and the graphics-done message that frees it.
#include <benchmark/benchmark.h>

#include "boss.h"
#include "game/core/dyn.h"
#include "game/core/frametiming.h"
#include "game/player/player.h"
#include "mainproc.h"
#include "mema.h"
#include "memp.h"
#include "port_mem.h"
#include "token.h"

#include "../tests/core/memp_fixture.h"
#include "core/video_internal.h"
#include "game/prop/prop.h"

namespace bench_tick {

namespace {

#define BENCH_FRAME_SLOTS 32

OSMesg s_FrameBuf[BENCH_FRAME_SLOTS];

// Each reading of the clock is a whole tick later: the gate always admits
// and the 60 Hz wait never spins.
u32 s_Now;
u32 tickLaterNow(void) { return s_Now += TICK_UNIT_COUNTS; }

// Stage 24's banks, players and display-list memory with no prop in it, as
// a stage loop starts; what it changed is put back at its end, so the
// benchmarks around it find their own state (and it finds no props another
// benchmark left in the active list).
struct EmptyStage {
    TestBanks banks;
    s32 savedStage = g_StageNum, savedMainStage = g_MainStageNum;
    EmptyStage() {
        // No video: the graphics task is answered without drawing.
        videoResetForTest();
        propsResetForTest();
        osCreateMesgQueue(&gfxFrameMsgQ, s_FrameBuf, BENCH_FRAME_SLOTS);
        portTickSetClock(tickLaterNow);
        uint32_t size = 0;
        void *arena = portGetMempArena(&size);
        tokenSetString(tokenStageString(24, 1));
        mempCheckMemflagTokens(arena, size);
        mempResetBank(MEMPOOL_STAGE);
        u32 heap = bossStageHeapBytes();
        memaReset(mempAllocBytesInBank(heap, MEMPOOL_STAGE), heap);
        g_StageNum = 24;
        g_MainStageNum = -1;
        reset_play_data_ptrs();
        init_player_data_ptrs_construct_viewports(1);
        dynInitMemory();
    }
    ~EmptyStage() {
        propsResetForTest();
        reset_play_data_ptrs();
        portTickSetClock(nullptr);
        g_StageNum = savedStage;
        g_MainStageNum = savedMainStage;
    }
    EmptyStage(const EmptyStage &) = delete;
    EmptyStage &operator=(const EmptyStage &) = delete;
};

void BM_EmptyTickThroughTheLoop(benchmark::State &state) {
    EmptyStage stage;
    BossStageLoop loop = {0};
    for (auto _ : state) {
        bossStageMessage(&loop, OS_SC_RETRACE_MSG);
        OSMesg msg = nullptr;
        osRecvMesg(&gfxFrameMsgQ, &msg, OS_MESG_NOBLOCK);
        bossStageMessage(&loop, msg ? ((OSScMsg *)msg)->type : 0);
    }
    if (loop.pendingGfx != 0) state.SkipWithError("a graphics task was left unanswered");
}
BENCHMARK(BM_EmptyTickThroughTheLoop);

void BM_TickGateHold(benchmark::State &state) {
    EmptyStage stage;
    portTickSetClock(nullptr);
    // A retrace right after the tick: the gate holds.
    for (auto _ : state) {
        copy_of_osgetcount_value_1 = osGetCount();
        benchmark::DoNotOptimize(bossTickGate(0));
    }
}
BENCHMARK(BM_TickGateHold);

} // namespace

#undef BENCH_FRAME_SLOTS

} // namespace bench_tick
