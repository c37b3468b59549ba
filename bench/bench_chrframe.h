// One game tick of 20 guards in view for the benchmarks that weigh a cost
// against a tick: each guard a 20-joint animated body (bench_body.h) on a
// 30 x 30 grid of floor tiles in one room, ticked (chrTick: animation,
// matrices through the aim callback, hit entries) and drawn in both passes.
// The fixture splits the banks as a stage does and puts back what it
// changed when it ends, its props included, so the benchmark that follows
// finds no guard of a finished one in the active list.
#pragma once

#include <benchmark/benchmark.h>

#include "../tests/core/memp_fixture.h"
#include "game/chr/chr.h"
#include "game/chr/chrtick.h"
#include "game/core/dyn.h"
#include "game/level/bg.h"
#include "game/level/fog.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/model/anim.h"
#include "game/model/modelhit.h"
#include "game/model/modelinst.h"
#include "game/player/player.h"
#include "game/prop/prop.h"

#include "bench_body.h"

// The tests' file builder, shared so both build the same floors.
#include "../tests/level/stan_fixture.h"

#include <vector>

const int kBenchGuards = 20;

inline int benchGuardsOneRoom(int, int) { return 1; }

struct BenchGuardFrame {
    TestBanks banks;
    StanFile grid;
    StanGrid g = {30, 30, 100, benchGuardsOneRoom, nullptr};
    s32 savedRooms = g_MaxNumRooms;
    BenchBody body;
    std::vector<ChrRecord> chrs = std::vector<ChrRecord>(kBenchGuards);
    alignas(16) u8 scratchBuffer[ANIM_FRAME_BUFFER_BYTES];
    AnimFrameScratch scratch = {0, scratchBuffer, scratchBuffer};
    AnimFrameScratch *savedScratch = g_AnimScratch;
    // Room for both passes of every guard (a few commands per joint each).
    std::vector<Gfx> gdl = std::vector<Gfx>(kBenchGuards * 2 * 256);

    BenchGuardFrame() {
        banks.stagePlayers(1);
        set_cur_player(0);
        dynInitMemory();
        g_MaxNumRooms = 2;
        init_load_objpos_table();
        stanAddGrid(grid, g);
        grid.bind();
        g_AnimScratch = &scratch;
        g_ClockTimer = 1;
        g_GlobalTimerDelta = 1.0f;
        g_FogSkyIsEnabled = 0;
        g_NearFogValuesP = nullptr;
        g_BgNumberOfRoomsDrawn = 0;
        g_BgRoomInfo[1].room_rendered = 1;
        currentPlayerSetScreenSize(320.0f, 240.0f);
        currentPlayerSetScreenPosition(0.0f, 0.0f);
        currentPlayerSetPerspective(10.0f, 60.0f, 4.0f / 3.0f);
        currentPlayerSetCameraScale();
        g_CurrentPlayer->c_lodscalez = 1.0f;
        coord3d eye = {{1200.0f, 100.0f, 2500.0f}}, look = {{0.0f, 0.0f, -1.0f}}, up = {{0.0f, 1.0f, 0.0f}};
        g_CurrentPlayer->collision_info.pos = eye;
        jarnviewUpdateCameraMatrices(&eye, &look, &up);
        // Drawn as a loaded file is, with the stage's hit entries.
        body.header.isLoaded = 1;
        initModelHitEntryFreeList();
        modelmgrResetSlotCounts();
        modelmgrAllocateAnimModelSlots(kBenchGuards);
        for (int i = 0; i < kBenchGuards; i++) {
            ChrRecord &c = chrs[(size_t)i];
            PropRecord *p = chrpropAllocate();
            p->type = PROP_TYPE_CHR;
            p->chr = &c;
            p->rooms[0] = 1;
            p->rooms[1] = PROP_ROOM_END;
            chrpropEnable(p);
            chrpropActivate(p);
            modelmgrSetLevelResetting(1);
            Model *m = modelmgrInstantiateModelWithAnim(&body.header);
            modelmgrSetLevelResetting(0);
            m->anim = &body.anim;
            m->framea = 0;
            m->frameb = 1;
            m->unk2c = 0.5f;
            c = {};
            c.prop = p;
            c.model = m;
            c.flinchcnt = -1;
            c.fadealpha = 255;
            c.sleep = 100;
            c.chrflags = CHRFLAG_IGNORE_ANIM_TRANSLATION;
            c.actiontype = ACT_STAND;
            m->chr = &c;
            // Two rows across the view, bending at the back.
            c.aimupback = c.aimendback = 0.2f;
            p->pos = {{1000.0f + 50.0f * (f32)(i % 10), 0.0f, 1900.0f - 200.0f * (f32)(i / 10)}};
            p->stan = grid.at(stanGridIndex(g, (int)(p->pos.x / 100.0f), (int)(p->pos.z / 100.0f)));
            setsuboffset(m, &p->pos);
        }
    }
    ~BenchGuardFrame() {
        propsResetForTest();
        g_AnimScratch = savedScratch;
        g_BgRoomInfo[1].room_rendered = 0;
        stanUnbindForTest();
        g_MaxNumRooms = savedRooms;
    }
    BenchGuardFrame(const BenchGuardFrame &) = delete;
    BenchGuardFrame &operator=(const BenchGuardFrame &) = delete;
    // A new frame's memory.
    static void newFrame() { g_GfxMemPos = g_VtxBuffers[g_GfxActiveBufferIndex]; }
    // One tick: every guard ticked, then drawn in the opaque and the
    // translucent pass; the commands written.
    ptrdiff_t tickAndBothPasses() {
        newFrame();
        Gfx *at = gdl.data();
        for (ChrRecord &c : chrs) chrTick(c.prop);
        for (ChrRecord &c : chrs) at = chrRenderProp(c.prop, at, 0);
        for (ChrRecord &c : chrs) at = chrRenderProp(c.prop, at, 1);
        benchmark::DoNotOptimize(at);
        return at - gdl.data();
    }
};
