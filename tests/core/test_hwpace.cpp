// The console-speed model: its frame formula in video fields, cartridge,
// texture and stage-load costs, and when it charges nothing.
#include <gtest/gtest.h>

#include "boss.h"
#include "game/core/frametiming.h"
#include "port_hwpace.h"
#include "game/input/ramrom.h"
#include "game/menu/menu.h"
#include "gfx/gfx_hwload.h"
#include "port_hwpace.h"

#include <stdlib.h>

namespace {

// Fixture that puts the pace model into the one state in which it charges: a stage entered through
// the run-stage menu, no demo, the pace switched on and no earlier load pending. A test then plays
// the renderer with frame(), adds load charges, and reads back either the field count or the
// pending milliseconds.
class HwPace : public ::testing::Test {
protected:
    // The environment is cleared before the reset and the pace is switched on after it; the tests
    // that set QV_HWLOAD keep the same order. Another test calls this again between its cases.
    void SetUp() override {
        unsetenv("QV_HWLOAD");
        unsetenv("QV_HWLOAD_SCALE");
        unsetenv("QV_HWSCALE");
        unsetenv("QV_HWDBG");
        g_PortHwLoadLast = {};
        g_PortHwChrsLast = 0;
        g_ramromPlayBackFlag = 0;
        portRamromTestSetState(0, 0);
        g_ramromRecordFlag = 0;
        portHwResetForTest();
        g_StageNum = 24; // a stage is running, entered through the run-stage menu
        current_menu = MENU_RUN_STAGE;
        portTickSetHwPace(1);
    }
    void TearDown() override {
        unsetenv("QV_HWLOAD");
        unsetenv("QV_HWLOAD_SCALE");
        g_PortHwLoadLast = {};
        g_PortHwChrsLast = 0;
        g_ramromPlayBackFlag = 0;
        portRamromTestSetState(0, 0);
        portHwResetForTest();
        g_StageNum = BOSS_TITLE_STAGE;
        current_menu = MENU_INVALID;
    }

    // A new frame of the renderer with the given work.
    static void frame(uint32_t tris, uint32_t fill2 = 0, uint32_t lbytes = 0) {
        // The number is read before the struct is cleared, so it keeps counting up.
        // portHwPaceFields caches its answer by frame number, and a repeated number would return
        // the previous frame's fields.
        uint32_t n = g_PortHwLoadLast.frame + 1;
        g_PortHwLoadLast = {};
        g_PortHwLoadLast.tris = tris;
        g_PortHwLoadLast.fill2 = fill2;
        g_PortHwLoadLast.lbytes = lbytes;
        g_PortHwLoadLast.frame = n;
    }
};

// Triangles that give a frame of ms milliseconds with nothing else drawn.
uint32_t trisFor(double ms) { return (uint32_t)((ms - 13.174978) / 0.004372 + 0.5); }

// One frame and the video fields it must be held for. The time is rounded up to whole fields of
// about 16.7 ms: 33.3 ms still fits in 2 fields, while 35 ms needs 3.
struct FieldCase {
    const char *what;
    uint32_t tris;
    uint32_t chrs;
    uint32_t loadBytes; // a compressed cartridge read charged in the frame
    int fields;
};

TEST_F(HwPace, FrameModelWorkedExamples) {
    const FieldCase cases[] = {
        {"an empty frame: 13.17 ms", 0, 0, 0, 1},
        {"a frame of 35 ms", trisFor(35.0), 0, 0, 3},
        {"just under two fields", trisFor(33.3), 0, 0, 2},
        {"characters count: 13.17 + 30 x 0.152", 0, 30, 0, 2},
        {"the frame alone is capped at 100 ms", 1000000, 0, 0, 6},
        {"with loads above 500 ms", 0, 0, 400000, 30},
    };
    for (const FieldCase &c : cases) {
        frame(c.tris);
        // The character count lives outside g_PortHwLoadLast, so frame() does not clear it;
        // without this line the 30 characters of one case would carry into the next.
        g_PortHwChrsLast = c.chrs;
        if (c.loadBytes) portHwChargeLoad(c.loadBytes, 1, 1);
        EXPECT_EQ(portHwPaceFields(), c.fields) << c.what;
    }
}

TEST_F(HwPace, PredictIsTheFormulaUnscaledAndUnclamped) {
    PortHwLoad l = {};
    EXPECT_NEAR(portHwPredictMs(&l, 0), 13.174978f, 1e-4);
    l.fill2 = 100000;
    l.fillx = 100000;
    l.fillr = 100000;
    l.lbytes = 100000;
    l.fill1 = 999999; // fitted with coefficient 0
    l.loads = 999;
    l.tris = 1000000;
    // The fill and byte coefficients are microseconds, hence the 0.001. The sum is 13.175 + 15.692
    // + 4372 + 0.760 = 4401.63 ms, far past the 100 ms cap on a paced frame, so a clamp inside the
    // prediction would show.
    double want = 13.174978 + 100000 * (0.027856 + 0.050997 + 0.049921 + 0.028149) * 0.001 + 1000000 * 0.004372 +
                  5 * 0.152045;
    EXPECT_NEAR(portHwPredictMs(&l, 5), want, want * 1e-6);
}

TEST_F(HwPace, TheSameFrameReturnsTheCachedCountAndKeepsItsLoads) {
    frame(trisFor(35.0));
    EXPECT_EQ(portHwPaceFields(), 3);
    // Outside a stage load this costs 81 + 0.174 + 591.6 + 0.326 = 673.1 ms, enough to reach the
    // 500 ms limit by itself.
    portHwChargeLoad(400000, 1, 1);
    float pending = portHwPendingLoadMs();
    EXPECT_GT(pending, 500.0f);
    EXPECT_EQ(portHwPaceFields(), 3) << "same frame number: cached";
    EXPECT_EQ(portHwPendingLoadMs(), pending) << "the load waits for the next frame";
    // A new frame number makes the model count again: 13.2 + 673.1 ms is cut to 500 ms, or 30
    // fields. The pending load is emptied as a whole, and the part above the limit is not carried
    // over.
    frame(0);
    EXPECT_EQ(portHwPaceFields(), 30);
    EXPECT_EQ(portHwPendingLoadMs(), 0.0f);
}

TEST_F(HwPace, CartridgeReadCosts) {
    // A 100 KB compressed file inside a stage load:
    // 0.2025 x 102,400 + 174 + 1.254 x 102,400 + 714 = 150,033.6 us.
    portHwLoadStageBegin();
    // The second argument adds the cost of inflating; the third lets the charge yield to a
    // suppression, and none is active here.
    portHwChargeLoad(102400, 1, 1);
    EXPECT_NEAR(portHwPendingLoadMs(), 150.0336f, 0.01f);
    portHwLoadStageLoaded();
    portHwTakeStageLoadMs();

    // Outside a stage load a compressed read inflates at the other rate.
    portHwChargeLoad(102400, 1, 1);
    // 20,736 + 174 + 151,449.6 + 326 = 172,685.6 us, against 150,033.6 us for the same file inside
    // a stage load.
    EXPECT_NEAR(portHwPendingLoadMs(), (0.2025 * 102400 + 174 + 1.479 * 102400 + 326) / 1000.0, 0.01);
    portHwResetForTest();
    portTickSetHwPace(1);
    portHwChargeLoad(1000, 0, 0);
    EXPECT_NEAR(portHwPendingLoadMs(), (0.2025 * 1000 + 174) / 1000.0, 1e-4);
    portHwChargeLoad(0, 1, 0);
    EXPECT_NEAR(portHwPendingLoadMs(), (0.2025 * 1000 + 174) / 1000.0, 1e-4) << "0 bytes cost nothing";
}

TEST_F(HwPace, SuppressedLoadsYieldToTheirOwnCharge) {
    EXPECT_EQ(portHwLoadSuppress(1), 1);
    portHwChargeLoad(1000, 0, 1);
    EXPECT_EQ(portHwPendingLoadMs(), 0.0f);
    portHwChargeLoad(1000, 0, 0);
    EXPECT_GT(portHwPendingLoadMs(), 0.0f) << "a charge that does not yield still counts";
    EXPECT_EQ(portHwLoadSuppress(0), -1);
    // This call has no suppression left to lift, yet it returns -1 like the one before, so the
    // result does not tell the depth. The yielding charge below is what shows that the depth
    // stayed at 0.
    EXPECT_EQ(portHwLoadSuppress(0), -1);
    float before = portHwPendingLoadMs();
    portHwChargeLoad(1000, 0, 1);
    EXPECT_GT(portHwPendingLoadMs(), before) << "the counter never goes below 0";
}

TEST_F(HwPace, NothingIsChargedWhileThePaceIsNotEffective) {
    struct {
        const char *what;
        void (*set)(void);
    } cases[] = {
        {"flag off", [] { portTickSetHwPace(0); }},
        {"front end", [] {
             g_StageNum = BOSS_TITLE_STAGE;
             current_menu = MENU_LEGAL_SCREEN;
         }},
        {"demo playing", [] { portRamromTestSetState(1, 0); }},
        {"demo recording", [] { portRamromTestSetState(0, 1); }},
    };
    for (const auto &c : cases) {
        // Starts each case from the charging state again, so that a single condition is broken at
        // a time and the flag or stage number of the previous case does not linger.
        SetUp();
        c.set();
        portHwLoadStageBegin();
        portHwChargeLoad(102400, 1, 1);
        portHwTexInfo(0, 32, 32, 2, 0, 0);
        portHwTexDecoded(5, 0, 0, 0);
        portHwNoteTexture(5, 4096);
        portHwLoadStageLoaded();
        EXPECT_EQ(portHwPendingLoadMs(), 0.0f) << c.what;
        EXPECT_EQ(portHwTakeStageLoadMs(), 0.0f) << c.what;
        portRamromTestSetState(0, 0);
    }
}

TEST_F(HwPace, LoadScaleZeroFreesLoadsButFramesStillHold) {
    // The variable is set before the reset so that the model starts afresh with it. A value of 0
    // makes loads free but leaves the frame formula alone: 35 ms still takes 3 fields.
    setenv("QV_HWLOAD", "0", 1);
    portHwResetForTest();
    portTickSetHwPace(1);
    portHwChargeLoad(400000, 1, 1);
    EXPECT_EQ(portHwPendingLoadMs(), 0.0f);
    frame(trisFor(35.0));
    EXPECT_EQ(portHwPaceFields(), 3);

    setenv("QV_HWLOAD", "1", 1);
    setenv("QV_HWLOAD_SCALE", "2", 1);
    portHwResetForTest();
    portTickSetHwPace(1);
    portHwChargeLoad(1000, 0, 0);
    // Twice 376.5 us, so the scale covers the fixed part of the cost as well as the part per byte.
    EXPECT_NEAR(portHwPendingLoadMs(), 2 * (0.2025 * 1000 + 174) / 1000.0, 1e-4);
}

// The first six numbers describe the image to portHwTexInfo, the next three go to
// portHwTexDecoded, and us is the expected cost in microseconds.
struct TexCase {
    const char *what;
    int fmt, w, h, method, cols, images;
    int zlib, lod, explicitlods;
    double us;
};

TEST_F(HwPace, TextureDecodeCosts) {
    const TexCase cases[] = {
        {"method 2, 4 channels", 0, 32, 32, 2, 0, 0, 0, 0, 0, 1024 * 1.5286 * 4},
        {"method 3, 1 channel", 6, 16, 16, 3, 0, 0, 0, 0, 0, 256 * 2.0763},
        {"method 5 counts its colours' channel table", 4, 16, 16, 5, 16, 0, 0, 0, 0, 1 * 2.1592 * 512 + 256 * 0.22146 * 2},
        {"three images: 1 + 1/4 + 1/16 of the pixels", 0, 32, 32, 2, 0, 3, 0, 0, 0, 1024 * 1.3125 * 1.5286 * 4},
        {"an unknown format has one channel and no table", 20, 8, 8, 8, 0, 0, 0, 0, 0, 26.111 * 0 + 5422 + 1.1202 * 64 + 64 * 0.57923},
        {"zlib", 0, 64, 64, 9, 0, 0, 1, 0, 0, 4096 * 0.695 + 0.12989 * 1024 + 431.7 + 705.2},
        {"zlib with three levels of detail", 0, 64, 64, 9, 4, 0, 1, 3, 0,
         4096 * 0.695 + 0.12989 * 1024 + 431.7 + 705.2 + 0.036446 * 1280 * 4 + 1280 * 0.34475 + 4 * 1.0073},
        {"explicit levels add no mip sum", 0, 64, 64, 9, 4, 0, 1, 3, 1,
         4096 * 0.695 + 0.12989 * 1024 + 431.7 + 705.2 + 4 * 1.0073},
    };
    int texnum = 100;
    for (const TexCase &c : cases) {
        // The description comes first, because portHwTexDecoded is given no size or format and
        // prices the texture described last.
        portHwTexInfo(c.fmt, c.w, c.h, c.method, c.cols, c.images);
        // Charges pile up over the cases, so each is measured as a difference. The cost per
        // texture is kept by number, hence a new texnum each time.
        float before = portHwPendingLoadMs();
        portHwTexDecoded(texnum, c.zlib, c.lod, c.explicitlods);
        EXPECT_NEAR(portHwTexCostUs(texnum), c.us, c.us * 1e-5) << c.what;
        EXPECT_NEAR(portHwPendingLoadMs() - before, c.us / 1000.0, c.us * 1e-5) << c.what;
        texnum++;
    }
    portHwTexInfo(0, 32, 32, 2, 0, 0);
    portHwTexDecoded(HW_TEX_COST_SLOTS, 0, 0, 0); // charged, not remembered
    EXPECT_EQ(portHwTexCostUs(HW_TEX_COST_SLOTS), 0.0f);
}

TEST_F(HwPace, AStageLoadAddsItsSetupWork) {
    portHwLoadStageBegin();
    portHwNotePropdef(9);
    portHwNotePropdef(9);
    portHwNotePropdef(1);
    portHwNotePropdef(47);
    portHwNotePropdef(36);
    portHwNotePropdef(2);  // not counted
    portHwNotePropdef(44); // not counted
    EXPECT_EQ(g_PortHwWork[HW_WORK_GUARDS], 2u);
    EXPECT_EQ(g_PortHwWork[HW_WORK_OBJECTS], 3u);
    portHwChargeLoad(1024, 0, 1);
    portHwLoadStageLoaded();
    // 1385.2 + 2483.4 + 12,280 + 370.9 = 16,519.5 us of setup, the last term being a rate per KB
    // read during the load. The uncompressed read adds 381.36 us.
    double setup = (2 * 692.6 + 3 * 827.8 + 12280 + 1024 * 370.9 / 1024) / 1000.0;
    double cart = (0.2025 * 1024 + 174) / 1000.0;
    EXPECT_NEAR(portHwTakeStageLoadMs(), setup + cart, 1e-3);
    EXPECT_EQ(portHwTakeStageLoadMs(), 0.0f) << "taken once";
    EXPECT_EQ(portHwPendingLoadMs(), 0.0f);

    portHwNotePropdef(9);
    EXPECT_EQ(g_PortHwWork[HW_WORK_GUARDS], 2u) << "props count only during a load";
    portHwLoadStageBegin();
    EXPECT_EQ(g_PortHwWork[HW_WORK_GUARDS], 0u) << "cleared at each load start";
}

} // namespace
