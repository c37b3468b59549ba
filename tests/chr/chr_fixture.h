// A stage for character tests: a private prop pool with its room tables,
// animated model slots over a small box model, and the character globals
// reset as a stage load does it; the clock words and everything else put
// back when the test goes.
#pragma once

#include <gtest/gtest.h>

#include "game/chr/chr.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/model/modelinst.h"
#include "game/prop/prop.h"
#include "game/prop/setup.h"
#include "level/stan_fixture.h"
#include "prop/box_model.h"
#include "prop/prop_fixture.h"

#include <memory>

class ChrStage : public ::testing::Test {
  protected:
    void SetUp() override {
        pool = std::make_unique<ScopedPropPool>(6);
        ASSERT_TRUE(pool->ok());
        modelmgrResetSlotCounts();
        modelmgrAllocateAnimModelSlots(24);
        savedSetup = g_CurrentSetup;
        savedClock = g_ClockTimer;
        savedDelta = g_GlobalTimerDelta;
        savedTimer = g_GlobalTimer;
        init_guards();
    }
    void TearDown() override {
        // The slot arrays lie in the pool's bank, which goes with it.
        init_guards();
        chrDetachAllForTest();
        stanUnbindForTest();
        g_CurrentSetup = savedSetup;
        g_ClockTimer = savedClock;
        g_GlobalTimerDelta = savedDelta;
        g_GlobalTimer = savedTimer;
        pool.reset();
    }
    // As the setup loader makes them: a stage load gives each its words.
    Model *newModel() {
        modelmgrSetLevelResetting(1);
        Model *m = modelmgrInstantiateModelWithAnim(&box.header);
        modelmgrSetLevelResetting(0);
        return m;
    }
    static s32 freeProps() {
        s32 n = 0;
        for (PropRecord *p = g_FreeProps; p && n <= PROP_POOL_SIZE; p = p->prev) n++;
        return n;
    }
    // The test's floor: one open room of tiles, and room for n characters.
    void openFloor(s32 guards) {
        stanBindOneRoom(tiles);
        floor = stanFirstTileInRoom(1);
        ASSERT_NE(floor, nullptr);
        if (guards > 0) alloc_init_GUARDdata_entries(guards);
    }
    // Time of one update of n clock units.
    static void ticks(s32 n) {
        g_ClockTimer = n;
        g_GlobalTimerDelta = (f32)n;
    }

    // A box whose root keeps the header words a character's root motion uses.
    struct ChrBoxModel : BoxModel {
        ModelRoData_HeaderRecord head = {};
        ChrBoxModel() : BoxModel(-10.0f, 10.0f, 0.0f, 185.0f, -10.0f, 10.0f, 100.0f) {
            root.Data = (ModelRoData *)&head;
            header.numRecords = header.numOwnRecords = MODEL_HEADER_RW_WORDS;
        }
    };

    std::unique_ptr<ScopedPropPool> pool;
    ChrBoxModel box;
    StanFile tiles;
    StandTile *floor = nullptr;

  private:
    stagesetup savedSetup;
    s32 savedClock = 0, savedTimer = 0;
    f32 savedDelta = 0.0f;
};
