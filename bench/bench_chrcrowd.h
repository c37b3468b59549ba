// Characters for the benchmarks: a 30 x 20 grid of 100-unit floor tiles in
// one room, and n character records, each with an active prop and an
// animated box model whose root keeps the header words the facing lives in.
#pragma once

#include "../tests/core/memp_fixture.h"
#include "../tests/prop/box_model.h"
#include "game/chr/chr.h"
#include "game/level/bg.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/model/modelinst.h"
#include "game/model/modeltypes.h"
#include "game/prop/prop.h"

// The tests' file builder, shared so both build the same floors.
#include "../tests/level/stan_fixture.h"

#include <vector>

inline int chrBenchOneRoom(int, int) {
    return 1;
}

struct ChrBenchCrowd {
    TestBanks banks;
    StanFile grid;
    StanGrid g = {30, 20, 100, chrBenchOneRoom, nullptr};
    s32 savedRooms = g_MaxNumRooms;
    std::vector<ChrRecord> chrs;
    BoxModel box{-10.0f, 10.0f, 0.0f, 185.0f, -10.0f, 10.0f, 100.0f};
    ModelRoData_HeaderRecord head = {};
    explicit ChrBenchCrowd(int n) : chrs((size_t)n) {
        box.root.Data = (ModelRoData *)&head;
        box.header.numRecords = box.header.numOwnRecords = MODEL_HEADER_RW_WORDS;
        banks.stagePlayers(1);
        modelmgrResetSlotCounts();
        modelmgrAllocateAnimModelSlots(n);
        g_MaxNumRooms = 2;
        init_load_objpos_table();
        stanAddGrid(grid, g);
        grid.bind();
        g_ClockTimer = 1;
        g_GlobalTimerDelta = 1.0f;
        for (ChrRecord &c : chrs) {
            PropRecord *p = chrpropAllocate();
            p->type = PROP_TYPE_CHR;
            p->chr = &c;
            chrpropEnable(p);
            chrpropActivate(p);
            modelmgrSetLevelResetting(1);
            Model *m = modelmgrInstantiateModelWithAnim(&box.header);
            modelmgrSetLevelResetting(0);
            c = {};
            c.prop = p;
            c.model = m;
            m->chr = &c;
        }
    }
    // The props go too: a later benchmark's tick would walk them.
    ~ChrBenchCrowd() {
        propsResetForTest();
        stanUnbindForTest();
        g_MaxNumRooms = savedRooms;
    }
    // Puts character i at (x, z) on the tile there.
    void place(int i, f32 x, f32 z) {
        PropRecord *p = chrs[(size_t)i].prop;
        p->pos = {{x, 0.0f, z}};
        p->stan = grid.at(stanGridIndex(g, (int)(x / 100.0f), (int)(z / 100.0f)));
    }
};
