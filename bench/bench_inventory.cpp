// Weapon cycling over a full ring of 60 entries (the 32 hand weapons and 28
// pairs) under the all-guns mode in single player, forward and backward, with
// and without the ammo test of the automatic switch; per call, to set against
// the 16.7 ms of a 60 Hz tick (a player cycles at most once a tick).
#include <benchmark/benchmark.h>

#include "../tests/core/memp_fixture.h"
#include "game/player/player.h"

#include <string.h>

namespace bench_inventory {

namespace {

struct FullRing {
    TestBanks banks;
    player rec;
    FullRing() {
        const u32 pairs[] = {MEMPOOL_STAGE, 3, MEMPOOL_PERMANENT, 1, 0, 0};
        banks.splitPrivate(0x100000, pairs);
        mempResetBank(MEMPOOL_STAGE);
        reset_play_data_ptrs();
        memset(&rec, 0, sizeof rec);
        g_playerPointers[0] = &rec;
        set_cur_player(0);
        alloc_additional_item_slots(30);
        reinit_gunheld_totaltime();
        for (s32 w = 1; w <= 32; w++) jarninvAddInvItem(w);
        for (s32 w = 1; w <= 28; w++) jarninvAddDoublesInvItem(w, w);
        jarninvSetAllGunsFlag(1);
        // Half the ammo types carried, so the ammo test passes some and fails others.
        for (s32 t = 0; t < AMMOTYPE_MAX; t += 2) give_cur_player_ammo(t, 1);
    }
    ~FullRing() { reset_play_data_ptrs(); }
};

template <bool Forward>
void BM_CycleFullRing(benchmark::State &state) {
    FullRing ring;
    s32 requireammo = (s32)state.range(0);
    s32 r = 1, l = 0;
    for (auto _ : state) {
        if (Forward) {
            jarninvCycleForward(&r, &l, requireammo);
        } else {
            jarninvCycleBackward(&r, &l, requireammo);
        }
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(l);
    }
}

BENCHMARK_TEMPLATE(BM_CycleFullRing, true)->Arg(0)->Arg(1)->ArgName("requireammo");
BENCHMARK_TEMPLATE(BM_CycleFullRing, false)->Arg(0)->Arg(1)->ArgName("requireammo");

}  // namespace

} // namespace bench_inventory
