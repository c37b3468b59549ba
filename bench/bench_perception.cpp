// Perception, to be read against the 16.7 ms tick (each iteration is one
// tick's work): the sight test for 60 characters when
// every one is rejected by the cheap checks (the player behind them), and
// when every one reaches the draw and the line over the floor; and the label
// search over a 4 KB list whose label is its last command.
#include <benchmark/benchmark.h>

#include "../tests/core/memp_fixture.h"
#include "game/chr/ailist.h"
#include "game/chr/chr.h"
#include "game/chr/chrsight.h"
#include "game/level/lvl.h"
#include "game/player/player.h"
#include "game/prop/prop.h"

#include "testcart_ai.h"

// The tests' file builder, shared so both build the same floors.
#include "../tests/level/stan_fixture.h"

#include <vector>

namespace bench_perception {

namespace {

#define CHRS 60

struct Stage {
    TestBanks banks;
    StanFile floor;
    PropRecord jarn{}, props[CHRS]{};
    ChrRecord chrs[CHRS]{};
    Stage(bool facingPlayer) {
        banks.stagePlayers(1);
        set_cur_player(0);
        StanGrid g = {4, 4, 1000, nullptr, nullptr};
        stanAddGrid(floor, g);
        floor.bind();
        // The player in the middle of the far row of tiles.
        jarn.type = PROP_TYPE_VIEWER;
        jarn.pos = {{2000, 0, 3500}};
        jarn.stan = floor.at(stanGridIndex(g, 2, 3));
        g_CurrentPlayer->prop = &jarn;
        for (int i = 0; i < CHRS; i++) {
            ChrRecord &c = chrs[i];
            c.chrnum = (s16)i;
            c.prop = &props[i];
            c.chrheight = 185;
            c.chrwidth = 20;
            c.visionrange = 250;
            // Facing +z: the player lies ahead of the near rows; with
            // facingPlayer false they stand beyond it, so it is behind them.
            c.speedrating = 100;
            props[i].type = PROP_TYPE_CHR;
            props[i].chr = &c;
            const int col = i % 4, row = facingPlayer ? i / 4 % 3 : 3;
            props[i].pos = {{col * 1000.0f + 100.0f + (i / 12) * 150.0f, 0, row * 1000.0f + (facingPlayer ? 200 : 900)}};
            props[i].stan = floor.at(stanGridIndex(g, col, row));
        }
        g_GlobalTimer = 100000;
    }
    ~Stage() {
        reset_play_data_ptrs();
        stanUnbindForTest();
    }
};

void BM_SightSixtyRejected(benchmark::State &state) {
    Stage s(false);
    s32 seen = 0;
    for (auto _ : state)
        for (ChrRecord &c : s.chrs) seen += chrCheckTargetInSight(&c);
    benchmark::DoNotOptimize(seen);
}
BENCHMARK(BM_SightSixtyRejected);

void BM_SightSixtyLineTests(benchmark::State &state) {
    Stage s(true);
    s32 seen = 0;
    for (auto _ : state) {
        for (ChrRecord &c : s.chrs) {
            c.lastseetarget60 = 0;
            seen += chrCheckTargetInSight(&c);
        }
    }
    benchmark::DoNotOptimize(seen);
}
BENCHMARK(BM_SightSixtyLineTests);

// A 4 KB list: the opcodes in turn (no labels, jumps or ends), then the label.
void BM_LabelSearch4K(benchmark::State &state) {
    std::vector<TcAiCmd> cmds;
    size_t bytes = 0;
    for (int op = 5; bytes < 4096 - 3; op = op + 1 < TC_AI_OPCODES ? op + 1 : 5) {
        if (op == 173) continue;
        cmds.push_back({(uint8_t)op, {}});
        bytes += 1;
        for (const char *w = kTcAiArgWidths[op]; *w; w++) bytes += (size_t)(*w - '0');
    }
    cmds.push_back({2, {200}});
    cmds.push_back({4, {}});
    const TcAiList list = tcAiEncode(5000, cmds);
    s32 at = 0;
    for (auto _ : state) at = chraiGoToLabel(list.bytes.data(), 0, 200);
    benchmark::DoNotOptimize(at);
    state.counters["list_bytes"] = (double)list.bytes.size();
    if (at != (s32)list.starts[list.starts.size() - 2]) state.SkipWithError("label not found");
}
BENCHMARK(BM_LabelSearch4K);

} // namespace

#undef CHRS

} // namespace bench_perception
