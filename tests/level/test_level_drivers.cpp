// The level drivers: the clocks and the match end rules of lvlTick, the
// first-tick cheats, the move step's statistics, and the words lvlRender
// writes around each view.
#include "level/level_fixture.h"

#include "deb.h"
#include "debugmenu.h"
#include "game/core/dyn.h"
#include "game/core/frametiming.h"
#include "game/core/viewport.h"
#include "game/level/lvl.h"
#include "game/level/lvl_internal.h"
#include "game/menu/menu.h"
#include "game/player/cheat.h"
#include "game/player/jarncamera.h"
#include "game/player/jarnmove.h"
#include "game/player/movedata.h"
#include "game/player/player.h"
#include "port_gfx_game.h"
#include "port_net.h"
#include "port_settings.h"
#include "settings/settings_internal.h"
#include "snd.h"

#include <math.h>

namespace level_drivers_test {

namespace {

using LevelTick = LevelTest;

TEST_F(LevelTick, TimeLimitRules) {
    // A 10-minute match: the notice at 32,400, the countdown at 35,400, the
    // awards at 36,000; each fires on the tick that crosses it.
    struct Row {
        const char *what;
        s32 start, delta, locked;
        int notices, soundsStarted, soundsStopped, awards;
    };
    const Row rows[] = {
        {"reaches 32400", 32399, 1, 0, 2, 0, 0, 0},
        {"jumps 32399 -> 32401", 32399, 2, 0, 2, 0, 0, 0},
        {"past the notice", 32400, 1, 0, 0, 0, 0, 0},
        {"delta 0", 32399, 0, 0, 0, 0, 0, 0},
        {"countdown at 35400", 35399, 1, 0, 0, 1, 0, 0},
        {"awards at 36000", 35999, 1, 0, 0, 1, 0, 1},
        {"locked in the countdown", 35500, 1, 1, 0, 0, 0, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        port_mp_lim[0] = 10;  // minutes
        load(57, 2);
        g_LvlMatchTicks = r.start;
        speedgraphframes = r.delta;
        lvlSetControlsLockedFlag(r.locked);
        int notices = g_HudMsgBottomShown, started = g_sndTestLog.started, stopped = g_sndTestLog.stopped;
        ASSERT_EQ(portMpGameOver(), 0);
        lvlTick();
        EXPECT_EQ(g_HudMsgBottomShown - notices, r.notices);
        EXPECT_EQ(g_sndTestLog.started - started, r.soundsStarted);
        EXPECT_EQ(g_sndTestLog.stopped - stopped, r.soundsStopped);
        EXPECT_EQ(portMpGameOver(), r.awards);
        // The next tick shows no second notice.
        notices = g_HudMsgBottomShown;
        lvlTick();
        EXPECT_EQ(g_HudMsgBottomShown, notices);
        lvlUnloadStageTextData();
    }
    // The last row leaves the controls locked, which later tests would inherit.
    lvlSetControlsLockedFlag(0);
}

TEST_F(LevelTick, LockingTheControlsStopsTheCountdown) {
    port_mp_lim[0] = 10;  // minutes
    load(57, 2);
    g_LvlMatchTicks = 35500;
    lvlTick();
    ASSERT_TRUE(g_MpSoundStateRelated && sndGetPlayingState(g_MpSoundStateRelated));
    int stopped = g_sndTestLog.stopped;
    lvlSetControlsLockedFlag(1);
    lvlTick();
    EXPECT_EQ(g_ClockTimer, 0);
    EXPECT_EQ(g_sndTestLog.stopped - stopped, 1);
    // Time stood still; unlocked, the match still ends at the limit.
    EXPECT_EQ(g_LvlMatchTicks, 35501);
    lvlSetControlsLockedFlag(0);
    EXPECT_EQ(portMpGameOver(), 0);
    g_LvlMatchTicks = 35999;
    lvlTick();
    EXPECT_EQ(portMpGameOver(), 1);
    // The end freezes the match: its clock stops.
    EXPECT_EQ(checkGamePaused(), 1);
    EXPECT_EQ(lvlGetControlsLockedFlag(), 1);
    lvlUnloadStageTextData();
}

TEST_F(LevelTick, ThreePlayersWithThreeLives) {
    port_mp_lim[2] = 3;
    load(57, 3);
    // Players 1 and 2 have died three times each; 1 has finished dying.
    g_playerPlayerData[0].kill_counts[1] = 3;
    g_playerPlayerData[0].kill_counts[2] = 2;
    g_playerPlayerData[1].kill_counts[2] = 1;
    for (int i = 1; i <= 2; i++) playerGetRecord(i)->jarndead = 1;
    player *one = playerGetRecord(1);
    one->redbloodfinished = one->deathanimfinished = 1;
    one->colourfadetimemax60 = -1.0f;
    lvlTick();
    EXPECT_EQ(portMpPlayStopped(), 1);
    EXPECT_EQ(portMpGameOver(), 0);
    // Placings: 1 + the players not dead when each was eliminated.
    EXPECT_EQ(g_playerPlayerData[1].order_out_in_sefa, 2);
    EXPECT_EQ(g_playerPlayerData[2].order_out_in_sefa, 2);
    player *two = playerGetRecord(2);
    two->redbloodfinished = two->deathanimfinished = 1;
    two->colourfadetimemax60 = -1.0f;
    lvlTick();
    EXPECT_EQ(portMpGameOver(), 1);
}

TEST_F(LevelTick, ClocksAndTheMatchOptionCheats) {
    s_CfgMpCheats[0] = 1;  // invisibility
    s_CfgMpCheats[5] = 1;  // turbo mode
    load(57, 2);
    speedgraphframes = 2;
    std::string out = captured(1, [] { lvlTick(); });
    EXPECT_NE(out.find("qv: mp: cheats from Multiplayer Options: Invisibility, Turbo Mode\n"), std::string::npos)
        << out;
    EXPECT_TRUE(cheatIsActive(CHEAT_INVISIBILITY));
    EXPECT_TRUE(cheatIsActive(CHEAT_TURBO_MODE));
    EXPECT_EQ(g_GlobalTickCount, 1);
    EXPECT_EQ(g_GlobalTimer, 2);
    EXPECT_EQ(lvlGetCurrentMultiPlayerSec(), 2.0f / 60.0f);
    // Only the first ticking frame turns them on.
    out = captured(1, [] { lvlTick(); });
    EXPECT_EQ(out.find("qv: mp:"), std::string::npos);
    // A frame without a tick step does not count.
    speedgraphframes = 0;
    lvlTick();
    EXPECT_EQ(g_GlobalTickCount, 2);
}

TEST_F(LevelTick, NoMatchOptionsLogsNone) {
    load(57, 2);
    std::string out = captured(1, [] { lvlTick(); });
    EXPECT_NE(out.find("qv: mp: cheats from Multiplayer Options: none\n"), std::string::npos) << out;
}

TEST_F(LevelTick, MoveStepAddsTheHorizontalDistance) {
    load(57, 1);
    player *p = playerGetRecord(0);
    // The level step adds the horizontal distance from where the step began
    // (jarnprevpos) to the prop; in the debug collision view the player
    // itself takes no step.
    p->jarnprevpos = {{0.0f, 0.0f, 0.0f}};
    p->prop->pos = {{3.0f, 50.0f, 4.0f}};
    DebugSettings d = debugSettingsDefaults();
    d.freezeProcessing = 1;
    debugSettingsSetForTest(&d);
    lvlViewMoveTick();
    debugSettingsSetForTest(nullptr);
    EXPECT_EQ(g_playerPlayerData[0].distance_traveled, 5.0f);
    EXPECT_EQ(debCallCount("jarnviewMovePlayerUpdateViewport"), 0);
    // Outside first person the frozen step runs and a detached camera
    // drives the view.
    s32 was = g_CameraMode;
    g_CameraMode = CAMERAMODE_POSEND;
    lvlViewMoveTick();
    g_CameraMode = was;
    EXPECT_EQ(debCallCount("jarnviewMovePlayerUpdateViewport"), 1);
    EXPECT_EQ(p->cameramode, 1);
}

TEST_F(LevelTick, WorldUpdatesRunInOrder) {
    load(57, 1);
    debCallTraceBegin();
    lvlTick();
    expectOrder(trace(), {"sndFlushDeferredVolumes", "portSndPanTick", "update_bullet_casings",
                          "explosionUpdateFlyingParticles", "chrpropTick",
                          "reset_all_music_slots", "langTick"});
    EXPECT_EQ(at(trace(), "menu_init"), -1);

    // The front end runs the menus instead of the world.
    load(LEVEL_FRONT_END, 1);
    debCallTraceBegin();
    lvlTick();
    expectOrder(trace(), {"cheatButtonSampleInput", "menu_init", "langTick"});
}

using LevelRender = LevelTest;

std::vector<Gfx> render(void) {
    Gfx *start = dynGetMasterDisplayList();
    Gfx *end = lvlRender(start);
    return std::vector<Gfx>(start, end);
}

int count(const std::vector<Gfx> &dl, u32 w0) {
    int n = 0;
    for (const Gfx &g : dl) n += g.w0 == w0;
    return n;
}

TEST_F(LevelRender, HeadClipRatioWorldEndAndScissor) {
    load(57, 1);
    std::vector<Gfx> dl = render();
    ASSERT_GE(dl.size(), 9u);
    const u32 head[8][2] = {
        {0xBC000006u, 0},
        {0xBC000406u, (u32)(uintptr_t)ptr_font_DL},
        {0x06000000u, (u32)(uintptr_t)dlFastPipelineSetup},
        {0x06000000u, (u32)(uintptr_t)dlZBufferGeometry},
        {0xBC000404u, 2},
        {0xBC000C04u, 2},
        {0xBC001404u, 0xFFFE},
        {0xBC001C04u, 0xFFFE},
    };
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(dl[i].w0, head[i][0]) << "command " << i;
        EXPECT_EQ(dl[i].w1, head[i][1]) << "command " << i;
    }
    EXPECT_EQ(count(dl, 0x47000000u), 1);
    EXPECT_EQ(dl.back().w0, 0xED000000u);
    EXPECT_EQ(dl.back().w1, (320u * 4) << 12 | 240u * 4);
}

TEST_F(LevelRender, ViewStepsRunInOrder) {
    load(57, 1);
    debCallTraceBegin();
    render();
    expectOrder(trace(), {"propsTick",
                          "chraiUpdateOnscreenPropCount", "chrpropUpdateAutoaimTarget", "chraiCheckUseHeldItems",
                          "propsTickPlayer", "explosionRenderFlyingParticles",
                          "gunUpdateAndFireBothHands"});
}

TEST_F(LevelRender, FrontEndDrawsTheMenusBetweenFullScissors) {
    load(LEVEL_FRONT_END, 1);
    debCallTraceBegin();
    std::vector<Gfx> dl = render();
    EXPECT_EQ(debCallCount("menu_jump_constructor_handler"), 1);
    EXPECT_EQ(debCallCount("propsTick"), 0);
    EXPECT_EQ(count(dl, 0xBC000404u), 0) << "no clip ratio";
    EXPECT_EQ(dl[0].w0, 0xBC000006u);
    ASSERT_GE(dl.size(), 2u);
    const u32 scissor = (320u * 4) << 12 | 240u * 4;
    EXPECT_EQ(dl.back().w0, 0xED000000u);
    EXPECT_EQ(dl.back().w1, scissor);
    EXPECT_EQ(dl[dl.size() - 2].w0, 0xED000000u);
    EXPECT_EQ(dl[dl.size() - 2].w1, scissor);
}

TEST_F(LevelRender, FieldOfViewWidensForTallViews) {
    struct Row {
        int players;
        bool net;
        s16 viewy;
        float fovy;
    };
    const Row rows[] = {
        {1, false, 240, 64.4f},  // 2 atan(tan 30 x 240/220)
        {1, false, 200, 60.0f},
        {2, false, 120, 2 * atanf(tanf(0.5235988f) * 120.0f / 109.0f) * 57.29578f},
        {2, true, 120, 60.0f},  // a net match lays out one view: T stays 220
    };
    for (const Row &r : rows) {
        load(57, r.players);
        portNetSetMatchActive(r.net);
        for (int i = 0; i < r.players; i++) {
            playerGetRecord(i)->viewy = r.viewy;
            playerGetRecord(i)->fovy = 60.0f;
        }
        render();
        EXPECT_NEAR(viGetFovY(), r.fovy, 0.05f) << r.players << " players, view " << r.viewy;
        portNetSetMatchActive(0);
    }
}

TEST_F(LevelRender, NetMatchShowsOneViewAndTicksPropsForBoth) {
    load(57, 2);
    portNetSetMatchActive(1);
    portNetSetLocalSlot(0); // this machine plays player 1
    debCallTraceBegin();
    std::vector<Gfx> dl = render();
    EXPECT_EQ(debCallCount("propsTick"), 2);
    EXPECT_EQ(count(dl, 0x47000000u), 1);
    portNetSetMatchActive(0);
    portNetSetLocalSlot(-1); // no session: no slot
    dl = render();
    EXPECT_EQ(count(dl, 0x47000000u), 2);
}

TEST_F(LevelRender, CameraLooksAlongTheSpawnHeading) {
    setEnv("QV_SPAWNXYZ", "100,20,-50,90");
    load(57, 1);
    render();
    player *p = playerGetRecord(0);
    ASSERT_NE(p->viewtoworldmtxf, nullptr);
    // The camera sits at the spawn; a point ahead along +X is on screen, one
    // behind is not.
    EXPECT_NEAR(p->viewtoworldmtxf->m[3][0], 100.0f, 1e-4f);
    coord3d ahead = {{300.0f, 20.0f, -50.0f}}, behind = {{-100.0f, 20.0f, -50.0f}};
    EXPECT_EQ(camIsPosInScreen(&ahead, 0.0f), 1);
    EXPECT_EQ(camIsPosInScreen(&behind, 0.0f), 0);
    // The eye's own plane projects to finite coordinates.
    coord2d s;
    coord3d inPlane = {{1.0f, 1.0f, 0.0f}};
    transform3Dto2DWithZScaling(&inPlane, &s);
    EXPECT_TRUE(isfinite(s.x) && isfinite(s.y));
}

} // namespace

} // namespace level_drivers_test
