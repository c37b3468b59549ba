// The walk-over test of one frame: 200 collectable magazines all within
// reach of the player, each going through every step up to its floor line
// (which ends on another tile than the object's, so none is taken and every
// frame is alike); per frame, to set against 1 ms.
#include <benchmark/benchmark.h>

#include "../tests/core/memp_fixture.h"
#include "game/level/lvl_internal.h"
#include "game/player/inventory.h"
#include "game/player/items.h"
#include "game/player/player.h"
#include "game/prop/pickup.h"
#include "game/prop/proptick.h"

#include "../tests/level/stan_fixture.h"

#include <math.h>
#include <string.h>

#include <deque>

namespace bench_pickup {

namespace {

const s32 kObjects = 200;

struct Field {
    StanFile stan;
    std::deque<AmmoCrateRecord> mags;
    PropRecord *props[kObjects];
    Field() {
        lvlTestPrepareStage(1);
        g_MaxNumRooms = 4;
        init_load_objpos_table();
        set_cur_player(0);
        alloc_additional_item_slots(0);
        reinit_gunheld_totaltime();
        // Two tiles of 400 units: the player and every object on the first.
        StanGrid g = {2, 1, 400, nullptr, nullptr};
        stanAddGrid(stan, g);
        stan.bind();
        PropRecord *me = chrpropAllocate();
        me->type = PROP_TYPE_VIEWER;
        me->pos = {{200.0f, 0.0f, 200.0f}};
        me->stan = stan.at(0);
        g_CurrentPlayer->prop = me;
        g_CurrentPlayer->magnetattracttime = -1;
        for (s32 i = 0; i < kObjects; i++) {
            mags.emplace_back();
            AmmoCrateRecord &m = mags.back();
            memset(&m, 0, sizeof m);
            m.base.header.type = PROPDEF_MAGAZINE;
            m.ammoType = AMMO_9MM;
            PropRecord *prop = chrpropAllocate();
            prop->type = PROP_TYPE_OBJ;
            prop->obj = &m.base;
            const f32 a = (f32)i * 0.0314159f, r = 20.0f + (f32)(i % 7) * 10.0f;
            prop->pos = {{200.0f + r * sinf(a), 0.0f, 200.0f + r * cosf(a)}};
            prop->stan = stan.at(1);
            prop->rooms[0] = PROP_ROOM_END;
            m.base.runtime_pos = prop->pos;
            m.base.prop = prop;
            chrpropEnable(prop);
            chrpropActivate(prop);
            props[i] = prop;
        }
    }
    // The props go too: a later benchmark's tick would walk them.
    ~Field() {
        propsResetForTest();
        stanUnbindForTest();
        reset_play_data_ptrs();
    }
};

void BM_WalkOverFrame(benchmark::State &state) {
    TestBanks banks;
    Field field;
    s32 taken = 0;
    for (auto _ : state) {
        for (PropRecord *prop : field.props) taken += objTickPlayer(prop);
        benchmark::DoNotOptimize(taken);
    }
    if (taken) state.SkipWithError("an object was taken");
    state.SetItemsProcessed(state.iterations() * kObjects);
}

BENCHMARK(BM_WalkOverFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

} // namespace bench_pickup
