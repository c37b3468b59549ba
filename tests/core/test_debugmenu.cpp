// The debug menu never opens on the PC: its flags keep fixed values, only the
// cheats' three flags change, and the host link and text grid stay inert.
#include <gtest/gtest.h>

#include "debugmenu.h"
#include "indycomm.h"
#include "random.h"
#include "speedgraph.h"

#include <string.h>

TEST(DebugMenuFlags, FixedValues) {
    struct Case {
        const char *name;
        s32 (*get)(void);
        s32 value;
    };
    const Case cases[] = {
        {"get_debug_render_raster", get_debug_render_raster, 2},
        {"get_debug_freeze_processing", get_debug_freeze_processing, 2},
        {"getDebugMode", getDebugMode, 2},
        {"get_debug_do_draw_bg", get_debug_do_draw_bg, 1},
        {"get_debug_do_draw_obj", get_debug_do_draw_obj, 1},
        {"get_memusage_display_flag", get_memusage_display_flag, 0},
        {"get_debug_stanhit_flag", get_debug_stanhit_flag, 0},
        {"get_debug_stanregion_flag", get_debug_stanregion_flag, 0},
        {"get_debug_stan_problems_flag", get_debug_stan_problems_flag, 0},
        {"get_debug_man_pos_flag", get_debug_man_pos_flag, 0},
        {"get_debug_joy2skyedit_flag", get_debug_joy2skyedit_flag, 0},
        {"get_debug_joy2hitsedit_flag", get_debug_joy2hitsedit_flag, 0},
        {"get_debug_joy2detailedit_flag", get_debug_joy2detailedit_flag, 0},
        {"get_debug_explosioninfo_flag", get_debug_explosioninfo_flag, 0},
        {"debugIsRoomStateDebugEnabled", debugIsRoomStateDebugEnabled, 0},
        {"get_debug_k42_unlock_flag", get_debug_k42_unlock_flag, 0},
        {"get_debug_enable_agent_levels_flag", get_debug_enable_agent_levels_flag, 0},
        {"get_debug_enable_all_levels_flag", get_debug_enable_all_levels_flag, 0},
        {"get_debug_all_obj_complete_flag", get_debug_all_obj_complete_flag, 0},
        {"get_debug_portal_flag", get_debug_portal_flag, 0},
        {"get_debug_chrnum_flag", get_debug_chrnum_flag, 0},
        {"get_debug_gunwatchpos_flag", get_debug_gunwatchpos_flag, 0},
        {"get_debug_profile_flag", get_debug_profile_flag, 0},
        {"get_debug_taskgrab_val", get_debug_taskgrab_val, 0},
    };
    for (const Case &c : cases) EXPECT_EQ(c.get(), c.value) << c.name;

    // Running the menu's entry points opens nothing and changes no flag.
    EXPECT_EQ(debug_menu_processor(80, -80, 0xFFFF, 0xFFFF), 0);
    debugmenuUpdate();
    for (const Case &c : cases) EXPECT_EQ(c.get(), c.value) << c.name << " after the menu ran";
}

TEST(DebugMenuFlags, CheatFlagsHoldWhatTheCheatSetsUntilCleared) {
    struct Case {
        const char *name;
        s32 (*get)(void);
        void (*set)(s32);
    };
    const Case cases[] = {
        {"VisCVG (line mode)", get_debug_VisCVG_flag, set_debug_VisCVG_flag},
        {"fast_jarn (turbo)", get_debug_fast_jarn_flag, set_debug_fast_jarn_flag},
        {"testingmanpos (position readout)", get_debug_testingmanpos_flag, set_debug_testingmanpos_flag},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.get(), 0);
        c.set(1);
        EXPECT_EQ(c.get(), 1);
        EXPECT_EQ(c.get(), 1) << "reading does not clear it";
        c.set(0);
        EXPECT_EQ(c.get(), 0);
    }
}

// The stage loop runs the grid and the graph every tick: nothing may reach
// the frame's display list, and the grid's random drop-out must never draw,
// or every peer and demo would see the generators move.
TEST(DebugMenuGrid, TicksOfGridAndGraphDrawNothingAndDrawNoRandomNumber) {
    const u64 seeds[3] = {g_randomSeed, g_tlbRandomSeed, g_chrObjRandomSeed};
    Gfx list[8];
    memset(list, 0xA5, sizeof list);

    speedgraphInit();
    debmenuInit();
    debmenuRefresh();
    for (int tick = 0; tick < 3; tick++) {
        speedgraphRenderGraph();
        speedgraphMarkerCommit();
        speedgraphMarkerHandler(SPEEDGRAPH_MARKER_TICK_START);
        // A frame with more markers than it keeps: the extra ones are dropped.
        for (int i = 0; i < 3 * SPEEDGRAPH_MAX_MARKERS; i++) speedgraphMarkerHandler(i);
        Gfx *gdl = list;
        gdl = debmenuDraw(gdl);
        gdl = speedgraphDisplayMetrics(gdl);
        gdl = debugmenuRender(gdl);
        EXPECT_EQ(gdl, list) << "tick " << tick << ": commands appended";
        speedgraphMarkerHandler(SPEEDGRAPH_MARKER_FRAME_SUBMITTED);
    }
    for (const Gfx &g : list) {
        EXPECT_EQ(g.w0, 0xA5A5A5A5u);
        EXPECT_EQ(g.w1, 0xA5A5A5A5u);
    }
    EXPECT_EQ(g_randomSeed, seeds[0]);
    EXPECT_EQ(g_tlbRandomSeed, seeds[1]);
    EXPECT_EQ(g_chrObjRandomSeed, seeds[2]);
}

TEST(Indycomm, NoHostAnswers) {
    indycommInit();
    EXPECT_EQ(g_IndycommInitialised, 1);

    u32 size = 1234;
    EXPECT_EQ(indycommHostCheckFileExists("UbgfileZ", &size), nullptr);
    EXPECT_EQ(size, 1234u);

    u8 target[16];
    memset(target, 0x5A, sizeof target);
    EXPECT_EQ(indycommHostLoadFile("UbgfileZ", target), 1);
    for (u8 b : target) EXPECT_EQ(b, 0x5A);
}
