// One frame's prop work on a stage of 300 objects, 150 of them in view: the
// frame walk (the object tick of every object), the on-screen list and the
// render passes of the drawn rooms, for one and for four players, against
// the 16.7 ms of a 60 Hz tick. The model drawing itself is left out (a
// drawer that draws nothing stands in). And the on-screen list's selection
// sort against std::stable_sort on the same depths.
#include <benchmark/benchmark.h>

#include "../tests/core/memp_fixture.h"
#include "../tests/prop/box_model.h"
#include "game/core/dyn.h"
#include "game/level/bg.h"
#include "game/level/fog.h"
#include "game/level/lvl_internal.h"
#include "game/model/modelinst.h"
#include "game/player/player.h"
#include "game/prop/objinit.h"
#include "game/prop/objtick.h"
#include "game/prop/proptick.h"
#include "game/prop/setupfile.h"
#include "deb.h"

#include <algorithm>
#include <deque>
#include <vector>

namespace {

const s32 kModel = 6;
const s32 kObjects = 300;
const s32 kRooms = 6;

void drawNothing(PropRecord *, ModelRenderData *, s32) {}

// The stage: players at the origin looking down -z; objects spread over
// rooms 1 to 5, the even ones always in view in drawn rooms 1 and 2, the
// odd ones in rooms 3 to 5, which are not drawn.
struct Stage {
    BoxModel model{-5.0f, 5.0f, -5.0f, 5.0f, -5.0f, 5.0f, 5.0f, 1};
    ItemModelFileRecord savedRow;
    std::deque<ObjectRecord> objs;
    explicit Stage(s32 players) {
        lvlTestPrepareStage(players);
        g_MaxNumRooms = kRooms;
        init_load_objpos_table();
        modelmgrResetSlotCounts();
        modelmgrAllocateModelSlots(kObjects + 8);
        savedRow = PitemZ_entries[kModel];
        PitemZ_entries[kModel] = {&model.header, "PbenchZ", 1.0f};
        g_ObjDrawHook = drawNothing;
        g_FogSkyIsEnabled = 0;
        g_NearFogValuesP = nullptr;
        for (s32 n = 0; n < players; n++) {
            set_cur_player(n);
            PropRecord *p = chrpropAllocate();
            p->type = PROP_TYPE_VIEWER;
            g_CurrentPlayer->prop = p;
            coord3d eye = {{0.0f, 0.0f, 0.0f}}, look = {{0.0f, 0.0f, -1.0f}}, up = {{0.0f, 1.0f, 0.0f}};
            jarnviewUpdateCameraMatrices(&eye, &look, &up);
        }
        set_cur_player(0);
        for (s32 r = 0; r < kRooms; r++) g_BgRoomInfo[r].room_rendered = r == 1 || r == 2;
        for (s32 i = 0; i < kObjects; i++) {
            objs.emplace_back();
            ObjectRecord *obj = &objs.back();
            obj->header.type = PROPDEF_PROP;
            obj->obj = (s16)kModel;
            PropRecord *prop = objInitWithAutoModel(obj);
            if (!prop) continue;
            matrix_4x4_set_identity(&obj->mtx);
            obj->runtime_pos = prop->pos = {{(f32)(i % 20) * 30.0f - 300.0f, 0.0f, -100.0f - (f32)(i % 37) * 10.0f}};
            const bool inView = i % 2 == 0;
            if (inView) obj->flags2 |= OBJFLAG2_ALWAYSONSCREEN;
            prop->rooms[0] = (u8)(inView ? 1 + (i / 2) % 2 : 3 + i % 3);
            prop->rooms[1] = PROP_ROOM_END;
            chrpropRegisterRooms(prop);
            chrpropActivate(prop);
            chrpropEnable(prop);
        }
        debStandinTraceEnd();
    }
    ~Stage() {
        g_ObjDrawHook = nullptr;
        PitemZ_entries[kModel] = savedRow;
        for (s32 r = 0; r < kRooms; r++) g_BgRoomInfo[r].room_rendered = 0;
        modelmgrResetSlotCounts();
        propsResetForTest();
        reset_play_data_ptrs();
    }
};

Gfx sList[8192];

void frame(s32 players) {
    dynSwapBuffers();
    for (s32 n = 0; n < players; n++) {
        set_cur_player(n);
        propsTick();
        chraiUpdateOnscreenPropCount();
        Gfx *gdl = sList;
        for (s32 room = 1; room <= 2; room++)
            for (s32 pass : {0, 2, 1}) gdl = chrpropsRenderPass(gdl, room, pass);
        benchmark::DoNotOptimize(gdl);
    }
}

void BM_PropFrame(benchmark::State &state) {
    const s32 players = (s32)state.range(0);
    Stage stage(players);
    for (auto _ : state) frame(players);
    state.counters["on_screen"] = g_OnScreenPropCount;
    state.counters["share_of_tick"] = benchmark::Counter(
        16.7e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PropFrame)->Arg(1)->Arg(4);

// The on-screen list of 150 props at 40 distinct depths (many ties).
struct SortStage {
    TestBanks banks;
    SortStage() {
        const u32 pairs[] = {MEMPOOL_STAGE, 3, MEMPOOL_PERMANENT, 1, 0, 0};
        banks.splitPrivate(0x100000, pairs);
        mempResetBank(MEMPOOL_STAGE);
        g_MaxNumRooms = kRooms;
        init_load_objpos_table();
        for (s32 i = 0; i < 150; i++) {
            PropRecord *p = chrpropAllocate();
            p->type = PROP_TYPE_OBJ;
            p->flags = PROPFLAG_ONSCREEN | PROPFLAG_ENABLED;
            p->zDepth = (f32)((i * 7919) % 40) * 25.0f;
            chrpropActivate(p);
        }
        debStandinTraceEnd();
    }
    ~SortStage() { propsResetForTest(); }
};

void BM_OnScreenSelectionSort(benchmark::State &state) {
    SortStage stage;
    for (auto _ : state) {
        chraiUpdateOnscreenPropCount();
        benchmark::DoNotOptimize(g_OnScreenPropList[0]);
    }
}
BENCHMARK(BM_OnScreenSelectionSort);

// The same collection, then std::stable_sort on the same keys.
void BM_OnScreenStableSort(benchmark::State &state) {
    SortStage stage;
    for (auto _ : state) {
        s32 count = 0;
        for (PropRecord *p = g_ActivePropsTail; p; p = p->prev) {
            if ((p->flags & (PROPFLAG_ONSCREEN | PROPFLAG_ENABLED)) == (PROPFLAG_ONSCREEN | PROPFLAG_ENABLED) &&
                count < ONSCREEN_PROP_LIST_SIZE - 1)
                g_OnScreenPropList[count++] = p;
        }
        g_OnScreenPropList[count] = nullptr;
        std::stable_sort(g_OnScreenPropList, g_OnScreenPropList + count,
                         [](const PropRecord *a, const PropRecord *b) { return a->zDepth > b->zDepth; });
        benchmark::DoNotOptimize(g_OnScreenPropList[0]);
    }
}
BENCHMARK(BM_OnScreenStableSort);

} // namespace
