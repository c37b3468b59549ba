// The player's movement step against 1% of the 16.7 ms tick (167 us): one
// tick walking freely across a grid of square floor tiles, and one tick
// pushing into the end of a corridor narrower than the player, where every
// retry runs and the recovery push tries all seven distances and finds none.
// The gait's records on the test cartridge carry the walk.
#include <benchmark/benchmark.h>

#include "../tests/core/memp_fixture.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/model/anim.h"
#include "game/player/bhead.h"
#include "game/player/jarnmove.h"
#include "game/player/player.h"
#include "game/prop/prop.h"

// The tests' file builder, shared so both build the same floors, and their
// loading of the cartridge's animation table.
#include "../tests/level/stan_fixture.h"
#include "../tests/model/cart_tables.h"
#include "../tests/player/gait_table.h"

#include <stdio.h>
#include <stdlib.h>

namespace bench_locomotion {

namespace {

int oneRoom(int, int) { return 1; }

alignas(16) uint8_t sScratchBuffer[ANIM_FRAME_BUFFER_BYTES];
AnimFrameScratch sScratch;

struct Stage {
    TestBanks banks;
    StanFile grid, corridor;
    std::vector<uint8_t> cart, cdata;
    GaitTable gait;
    Stage() {
        banks.stagePlayers(1);
        set_cur_player(0);
        g_ClockTimer = 1;
        g_GlobalTimerDelta = 1.0f;
        if (!cartTablesRead(QV_TESTCART_PATH, &cart, &cdata) || !cartTablesApply(cart, cdata)) {
            fprintf(stderr, "bench_locomotion: no usable test cartridge at %s\n", QV_TESTCART_PATH);
            exit(1);
        }
        sScratch.start = sScratch.next = sScratchBuffer;
        sScratch.count = 0;
        g_AnimScratch = &sScratch;
        gait.install();
        sets_a_bunch_of_JARNdata_values_to_default();
    }
    ~Stage() {
        gait.restore();
        cartTablesReset();
    }
    player *place(f32 x, f32 z, StandTile *tile, f32 theta) {
        player *p = g_CurrentPlayer;
        p->prop = nullptr;
        p->registeredroom = -1;
        coord3d pos = {{x, 0.0f, z}};
        change_player_pos_to_target(&p->collision_info, &pos, tile);
        p->stanHeight = p->feety = p->feetspeed = 0.0f;
        p->speedboost = 1.0f;
        p->crouchpos = p->autocrouchpos = CROUCH_STAND;
        p->vv_theta = theta;
        jarnviewApplyVertaTheta();
        return p;
    }
};

void BM_MoveJarnWalkingFreely(benchmark::State &state) {
    Stage s;
    StanGrid g = {20, 20, 100, oneRoom, nullptr};
    stanAddGrid(s.grid, g);
    s.grid.bind();
    player *p = s.place(1000, 150, s.grid.at(stanGridIndex(g, 10, 1)), 0.0f);
    int n = 0;
    for (auto _ : state) {
        MoveJarn(0, 80, 0, 0);
        // Back to the start before the far wall.
        if (++n == 600) {
            state.PauseTiming();
            s.place(1000, 150, s.grid.at(stanGridIndex(g, 10, 1)), 0.0f);
            n = 0;
            state.ResumeTiming();
        }
    }
    benchmark::DoNotOptimize(p->collision_info.collision_position);
    stanUnbindForTest();
}
BENCHMARK(BM_MoveJarnWalkingFreely);

void BM_MoveJarnPushingIntoADeadEnd(benchmark::State &state) {
    Stage s;
    // 50 wide, 300 long: the player's 30-unit radius never fits.
    s.corridor.add({0x000100, 1, 0, {{0, 0, 0, -1}, {0, 0, 300, -1}, {50, 0, 300, -1}, {50, 0, 0, -1}}});
    s.corridor.bind();
    player *p = s.place(25, 270, s.corridor.at(0), 0.0f);
    for (auto _ : state) {
        g_GlobalTimer += 2;  // no push on the tick after another
        MoveJarn(0, 80, 0, 0);
    }
    benchmark::DoNotOptimize(p->collision_info.collision_position);
    stanUnbindForTest();
}
BENCHMARK(BM_MoveJarnPushingIntoADeadEnd);

} // namespace

} // namespace bench_locomotion
