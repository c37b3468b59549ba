// One frame's prop work on a stage of 300 objects, 150 of them in view: the
// frame walk (the object tick of every object), the on-screen list and the
// render passes of the drawn rooms with each object's model drawing (its
// commands and the hand-over of its matrices), for one and for four
// players, against the 16.7 ms of a 60 Hz tick. And the on-screen list's
// selection sort against std::stable_sort on the same depths.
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

namespace bench_proptick {

namespace {

const s32 kModel = 6;
const s32 kObjects = 300;
const s32 kRooms = 6;

// The box model with a display list of its own: a matrix load, the eight
// corners and the twelve triangles of its faces.
struct DrawnBox {
    BoxModel box{-5.0f, 5.0f, -5.0f, 5.0f, -5.0f, 5.0f, 5.0f, 1};
    ModelNode dl = {};
    ModelRoData_DisplayListRecord rec = {};
    Vertex corners[8] = {};
    Gfx list[15] = {};
    DrawnBox() {
        static const u8 kFaces[12][3] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                                         {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
        for (int i = 0; i < 8; i++) {
            corners[i].coord[0] = (s16)(i & 1 ? 5 : -5);
            corners[i].coord[1] = (s16)(i & 2 ? 5 : -5);
            corners[i].coord[2] = (s16)(i & 4 ? 5 : -5);
        }
        list[0] = {0x01020040u, 0x03000000u};
        list[1] = {0x04700080u, (u32)(uintptr_t)corners};
        for (int f = 0; f < 12; f++)
            list[2 + f] = {0xBF000000u, (u32)kFaces[f][0] * 10 << 16 | (u32)kFaces[f][1] * 10 << 8 | kFaces[f][2] * 10u};
        list[14] = {0xB8000000u, 0};
        rec = {list, nullptr, corners, corners, 8, 1, 0};
        dl.Opcode = MODELNODE_OPCODE_DL;
        dl.Data = (ModelRoData *)&rec;
        dl.Parent = &box.root;
        dl.Prev = &box.bbox;
        box.bbox.Next = &dl;
        box.header.isLoaded = 1;
    }
};

// The stage: players at the origin looking down -z; objects spread over
// rooms 1 to 5, the even ones always in view in drawn rooms 1 and 2, the
// odd ones in rooms 3 to 5, which are not drawn.
struct Stage {
    DrawnBox model;
    ItemModelFileRecord savedRow;
    std::deque<ObjectRecord> objs;
    explicit Stage(s32 players) {
        lvlTestPrepareStage(players);
        g_MaxNumRooms = kRooms;
        init_load_objpos_table();
        modelmgrResetSlotCounts();
        modelmgrAllocateModelSlots(kObjects + 8);
        savedRow = PitemZ_entries[kModel];
        PitemZ_entries[kModel] = {&model.box.header, "PbenchZ", 1.0f};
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
        debCallTraceEnd();
    }
    ~Stage() {
        PitemZ_entries[kModel] = savedRow;
        for (s32 r = 0; r < kRooms; r++) g_BgRoomInfo[r].room_rendered = 0;
        modelmgrResetSlotCounts();
        propsResetForTest();
        reset_play_data_ptrs();
    }
};

// Room for one player's passes: some twenty commands an object.
Gfx sList[16384];

// The commands the last player's passes wrote.
s32 sCommands;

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
        sCommands = (s32)(gdl - sList);
    }
}

void BM_PropFrame(benchmark::State &state) {
    const s32 players = (s32)state.range(0);
    Stage stage(players);
    for (auto _ : state) frame(players);
    state.counters["on_screen"] = g_OnScreenPropCount;
    state.counters["commands"] = sCommands;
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
        debCallTraceEnd();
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

} // namespace bench_proptick
