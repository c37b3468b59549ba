// The stage loop and the game's one-time initialisation.
#include "boss.h"

#include "deb.h"
#include "debugmenu.h"
#include "game/level/bg.h"
#include "game/core/dyn.h"
#include "game/files/file.h"
#include "game/core/frametiming.h"
#include "game/player/gun.h"
#include "game/model/image.h"
#include "game/menu/lang.h"
#include "game/level/lvl.h"
#include "game/menu/menu.h"
#include "game/model/model.h"
#include "game/prop/objective.h"
#include "game/player/player.h"
#include "game/input/ramrom.h"
#include "game/input/ramrom.h"
#include "game/files/rom.h"
#include "game/core/rsp.h"
#include "game/files/savefile.h"
#include "game/prop/setup.h"
#include "game/level/stan.h"
#include "game/menu/text.h"
#include "game/core/viewport.h"
#include "indycomm.h"
#include "mainproc.h"
#include "mema.h"
#include "memp.h"
#include "port_console.h"
#include "port_crash.h"
#include "port_env.h"
#include "port_hwpace.h"
#include "port_input.h"
#include "port_mem.h"
#include "port_net.h"
#include "port_video.h"
#include "random.h"
#include "romdata.h"
#include "snd.h"
#include "speedgraph.h"
#include "token.h"

#include <stdlib.h>

// The token string every stage starts from before its own row is set (ten
// leading blanks, as the console kept it).
#define BOSS_DEFAULT_TOKENS "          -ml0 -me0 -mgfx100 -mvtx50 -mt700 -ma400"

// Controller warm-up at start: four one-shot timers of 100 ms.
#define BOSS_WARMUP_ROUNDS 4

// Tick gate, in console counts. A demo frame or a modelled console frame of
// n fields holds the tick until n fields less half a field have passed, so
// that it lands on the retrace that completes them.
#define BOSS_GATE_HALF_FIELD_60HZ 387937u
#define BOSS_HOLD_FIELD_COUNTS 774800
#define BOSS_HOLD_HALF_FIELD_COUNTS 387400
// One and a half fields: the gun-barrel intro's held phase at 60 Hz.
#define BOSS_BARREL_HOLD_60HZ 1162199u
#define BOSS_COUNTS_PER_SECOND 46875000u
#define BOSS_FIRST_SCREENS_LAST MENU_TITLE_LOGO

// A heap token beyond this many KB is a typing error in the token table.
#define BOSS_HEAP_MAX_KB 65536
// The console-speed hold after a stage load never lasts longer than this, so
// that a wild scale cannot park the game.
#define BOSS_HW_HOLD_MAX_MS 60000.0f

// Display-list commands that end every frame.
#define BOSS_GFX_FULLSYNC 0xE9000000u
#define BOSS_GFX_ENDDL 0xB8000000u
#define BOSS_FRAME_END_COMMANDS 2

s32 g_StageNum = BOSS_TITLE_STAGE;
s32 g_MainStageNum = -1;
OSScMsg g_bossGfxDoneMsg = {OS_SC_DONE_MSG, {}};
u32 g_PortTicksAdmitted;
s32 g_DebugAndUpdateStageFlag;
s32 g_ShowMemUseFlag;
s32 g_ShowMemBarsFlag;
s32 g_BossIsDebugMenuOpen;

static s32 boss_c_debug;
static s32 game_c_debug;

// The reply of every graphics task of the running stage. Static rather than
// on the stack, so that no late reply can ever point at a dead frame.
static OSScMsg sStageDoneMsg = {OS_SC_DONE_MSG, {}};

static void (*sTickHook)(void);

// Diagnostic state of the tick gate.
static s32 sIntroDbg = -1;
static u32 sIntroDbgStamp;
static bool sIntroDbgPrinted;
static u32 sIntroHolds;
static s32 sBarrelLastMode = -1;
static u32 sBarrelStamp;
static s32 sBarrelTicks;

// --- One-time initialisation ---------------------------------------------------------

// Four rounds of a 100 ms one-shot timer and a blocking receive, as the
// console gave its controllers time to answer; each returns at once here.
static void bossControllerWarmup(void) {
    OSMesgQueue q;
    OSMesg buf[1];
    OSTimer timer;
    OSMesg msg;
    osCreateMesgQueue(&q, buf, 1);
    for (int round = 1; round <= BOSS_WARMUP_ROUNDS; round++) {
        osSetTimer(&timer, (OSTime)osClockRate / 10, 0, &q, nullptr);
        osRecvMesg(&q, &msg, OS_MESG_BLOCK);
        if (round == 2) joyCheckStatusThreadSafe();
        if (round >= 3) joyConsumeSamplesWrapper();
    }
}

void gameInit(void) { debTryAdd(&game_c_debug, "game_c_debug"); }

void bossInit(void) { debTryAdd(&boss_c_debug, "boss_c_debug"); }

void bossInitMainthreadData(void) {
    debInit();
    romCreateMesgQueue();
    tlbmanageEstablishManagementTable();
    image_entries_load();
    mempInit();
    memaInit();
    bgInit();
    viInit();
    viInitVideoSettings();
    indycommInit();

    g_DebugAndUpdateStageFlag = rmonGetToken();

    obInit();
    rspInit();
    dynInit();
    joyInit();

    bossControllerWarmup();

    if (!tokenFind(1, "-level_")) g_DebugAndUpdateStageFlag = 1;
    stanInit();
    gameInit();

    if (g_DebugAndUpdateStageFlag) tokenSetString(BOSS_DEFAULT_TOKENS);

    uint32_t arenaSize = 0;
    void *arena = portGetMempArena(&arenaSize);
    mempCheckMemflagTokens(arena, arenaSize);
    mempResetBank(MEMPOOL_PERMANENT);

    j_text_trigger = romdataLanguageJp();
    langInit();
    lvInit();
    debTryAdd(&boss_c_debug, "boss_c_debug");
    textInit();
    debmenuInit();
    default_player_perspective_and_height();
    store_osgetcount();
    null_init_main_1();
    speedgraphInit();
    set_gu_scale();
    null_init_main_2();
    casingsInit();
    alloc_load_expand_ani_table();
    init_weapon_animation_groups_maybe();
    reset_counter_rand_body_head();
    null_init_main_3();
    init_player_gait_object();
    initGameData();
    fileResetRamRomSave();
    clear_ramrom_block_buffer_heading_ptrs();
}

void bossEntry(void) {
    bossInitMainthreadData();
    rspAllocateBuffers();
    musicSeqPlayerInit();
    bossMainloop();
}

// --- Stage control -----------------------------------------------------------------------

s32 bossSetLoadedStage(s32 stage) {
    if (stage < 0) return 0;
    s32 hold = portRollbackHoldStage(stage);
    if (!hold) g_MainStageNum = stage;
    return hold;
}

s32 bossRunTitleStage(void) { return bossSetLoadedStage(BOSS_TITLE_STAGE); }

s32 bossReturnTitleStage(void) {
    bool allComplete = objectiveIsAllComplete();
    portMissionEndLog(g_StageNum, allComplete ? 1 : 0);
    if (g_StageNum != BOSS_CREDITS_STAGE && allComplete) end_of_mission_briefing();
    return bossRunTitleStage();
}

void portBossApplyStage(s32 stage) { g_MainStageNum = stage; }

s32 bossGetStageNum(void) { return g_StageNum; }

s32 bossGetDebugParseFlag(void) { return g_BossIsDebugMenuOpen; }

// --- The loop ------------------------------------------------------------------------------

// Forgets the objects' resources of bank 5, then empties it.
static void reset_mem_bank_5(void) {
    obBlankResourcesInBank5();
    mempResetBank(MEMPOOL_ME);
    obBlankResourcesLoadedInBank(MEMPOOL_ME);
}

static bool bossIsDigit(char c) { return c >= '0' && c <= '9'; }

void bossMainloopStart(void) {
    reset_mem_bank_5();

    const char *level = tokenFind(1, "-level_");
    if (level && bossIsDigit(level[0]) && bossIsDigit(level[1])) g_StageNum = (level[0] - '0') * 10 + (level[1] - '0');
    if (g_StageNum != BOSS_TITLE_STAGE) {
        fileValidateSaves();
        fileSetCurrentFolder(0);
        set_selected_difficulty(0);
        lvlSetSelectedDifficulty(0);
        set_solo_and_ptr_briefing(g_StageNum);
        const char *hard = tokenFind(1, "-hard");
        if (hard && bossIsDigit(hard[0])) {
            set_selected_difficulty(hard[0] - '0');
            lvlSetSelectedDifficulty(hard[0] - '0');
        }
    }

    randomSetSeed(osGetCount());
}

void bossMainloop(void) {
    bossMainloopStart();
    for (;;) bossRunStage();
}

void bossRunStage(void) {
    BossStageLoop loop;
    bossStageBegin(&loop);
    // The receive is not tested: the pump posts a retrace to the frame queue
    // at every call, so it succeeds after at most one pump; a failed one
    // leaves msg null and changes nothing.
    if (g_MainStageNum < 0) {
        for (;;) {
            OSMesg msg = nullptr;
            osRecvMesg(&gfxFrameMsgQ, &msg, OS_MESG_BLOCK);
            s32 type = msg ? ((OSScMsg *)msg)->type : 0;
            if (bossStageMessage(&loop, type)) break;
        }
    }
    bossStageEnd();
}

u32 bossStageHeapBytes(void) {
    const char *text = tokenFind(1, "-ma");
    if (!text) {
        portConLogf("qv: boss: stage %d has no -ma token - empty heap\n", g_StageNum);
        return 0;
    }
    char *end = nullptr;
    long kb = strtol(text, &end, 10);
    if (end == text || kb < 0 || kb > BOSS_HEAP_MAX_KB) {
        portConLogf("qv: boss: -ma%s is out of range (0 to %d KB) - empty heap\n", text, BOSS_HEAP_MAX_KB);
        return 0;
    }
    return (u32)kb * 1024u * 2u;
}

static void bossDbgMarker(const char *tag) {
    float stage = (float)g_StageNum;
    qv_dbg_vec(tag, &stage, 1);
}

// The console-speed model's stage-load time: keep the game waiting (and
// pumping) until that much time has passed since the load began.
static void bossHoldForStageLoad(u32 loadStart) {
    float ms = portHwTakeStageLoadMs();
    if (!(ms > 0.0f)) return;
    if (ms > BOSS_HW_HOLD_MAX_MS) ms = BOSS_HW_HOLD_MAX_MS;
    u32 loadEnd = portTickNow();
    u64 target = (u64)((double)ms * HW_COUNTS_PER_MS);
    // Elapsed counts are summed step by step, so the clock's wrap cannot
    // end the hold early or never.
    u64 elapsed = (u32)(loadEnd - loadStart);
    u32 last = loadEnd;
    while (elapsed < target) {
        OSMesg msg;
        osRecvMesg(&gfxFrameMsgQ, &msg, OS_MESG_BLOCK);
        u32 now = portTickNow();
        elapsed += (u32)(now - last);
        last = now;
    }
    if (portHwDbg())
        portConLogf("qv: hwpace: stage load took %u ms here, held to %u ms\n",
                    (u32)(loadEnd - loadStart) / HW_COUNTS_PER_MS, (u32)(elapsed / HW_COUNTS_PER_MS));
}

void bossStageBegin(BossStageLoop *loop) {
    sStageDoneMsg = g_bossGfxDoneMsg;

    test_if_recording_demos_this_stage_load(g_StageNum, lvlGetSelectedDifficulty());
    portNetStageBegin(g_StageNum);

    if (g_DebugAndUpdateStageFlag) tokenSetString(tokenStageString(g_StageNum, get_selected_num_players()));

    mempResetBank(MEMPOOL_STAGE);
    obBlankResourcesLoadedInBank(MEMPOOL_STAGE);

    u32 heapBytes = bossStageHeapBytes();
    memaReset(mempAllocBytesInBank(heapBytes, MEMPOOL_STAGE), heapBytes);

    reset_play_data_ptrs();
    s32 players = 0;
    if (g_StageNum != BOSS_TITLE_STAGE) {
        players = get_selected_num_players();
        if (players < 1) players = 1;
    }
    bossDbgMarker("BC boss:pre-viewports stage");
    init_player_data_ptrs_construct_viewports(players);
    dynInitMemory();
    joyCheckStatusThreadSafe();

    bossDbgMarker("BC boss:pre-lvlStageLoad");
    u32 loadStart = portTickNow();
    portHwLoadStageBegin();
    lvlStageLoad(g_StageNum);
    bossDbgMarker("BC boss:post-lvlStageLoad");
    portDbgCheckWp("wp67 post-stageload");

    bossHoldForStageLoad(loadStart);

    viInitBuffers();
    debmenuRefresh();
    waitForNextFrame();
    speedgraphMarkerCommit();

    while (osRecvMesg(&gfxFrameMsgQ, nullptr, OS_MESG_NOBLOCK) == 0) {
    }
    loop->pendingGfx = 0;
}

bool bossStageMessage(BossStageLoop *loop, s32 type) {
    switch (type) {
    case OS_SC_DONE_MSG:
        // A reply nobody waits for must not make the count negative: the
        // stage could then never end.
        if (loop->pendingGfx > 0) loop->pendingGfx--;
        break;
    case OS_SC_PRE_NMI_MSG: loop->pendingGfx = BOSS_PENDING_AFTER_PRENMI; break;
    case OS_SC_RETRACE_MSG:
        // A redraw in flight reads a frame's buffer like a pending frame
        // does: counting it keeps the tick from rewriting that buffer.
        if (bossTickGate(loop->pendingGfx) &&
            loop->pendingGfx + portRenderRedrawsInFlight() <= BOSS_MAX_PENDING_FOR_TICK && g_MainStageNum < 0) {
            if (sTickHook) {
                sTickHook();
            } else {
                bossRunTick();
            }
            loop->pendingGfx++;
        }
        break;
    default: break;
    }
    return g_MainStageNum >= 0 && loop->pendingGfx == 0 && portRenderRedrawsInFlight() == 0;
}

void bossStageEnd(void) {
    lvlUnloadStageTextData();
    stop_demo_playback();
    portNetStageEnd();
    mempNullNextEntryInBank(MEMPOOL_STAGE);
    obBlankResourcesLoadedInBank(MEMPOOL_STAGE);
    g_StageNum = g_MainStageNum;
    g_MainStageNum = -1;
}

// --- The tick gate --------------------------------------------------------------------------

// The first front-end screens, or the current player's watch being raised or
// lowered: screens that run at field rate whatever the tick rate.
static bool bossFieldRateScreens(s32 menu) {
    if (lvlGetCurrentStageToLoad() == BOSS_TITLE_STAGE && menu >= MENU_LEGAL_SCREEN && menu <= BOSS_FIRST_SCREENS_LAST)
        return true;
    return g_CurrentPlayer && g_CurrentPlayer->watch_animation_state != 0;
}

// Holds while elapsed is below fields fields less half a field.
static bool bossBelowFields(u32 elapsed, s32 fields) {
    return (s64)elapsed < (s64)fields * BOSS_HOLD_FIELD_COUNTS - BOSS_HOLD_HALF_FIELD_COUNTS;
}

static void bossIntroDbgHold(u32 now, u32 elapsed, s32 menu, s32 pendingGfx) {
    sIntroHolds++;
    if (sIntroDbg < 0) sIntroDbg = portEnvOn("QV_INTRODBG");
    if (!sIntroDbg) return;
    if (sIntroDbgPrinted && now - sIntroDbgStamp < BOSS_COUNTS_PER_SECOND) return;
    sIntroDbgPrinted = true;
    sIntroDbgStamp = now;
    portConLogf("qv: introdbg: 60Hz hold, menu=%d elapsed=%u holds=%u pendingGfx=%u stage=%d\n", menu, elapsed,
                sIntroHolds, (u32)pendingGfx, g_StageNum);
}

// The gun-barrel intro's mode changes, with when they came and how many ticks
// ran since the barrel appeared.
static void bossBarrelTrace(u32 now, s32 menu, s32 hz) {
    if (menu != MENU_EYE_INTRO) {
        sBarrelLastMode = -1;
        return;
    }
    s32 mode = gunbarrel_mode;
    if (mode != sBarrelLastMode) {
        if (mode == 3) {
            sBarrelStamp = now;
            sBarrelTicks = 0;
        }
        u32 ms = sBarrelStamp ? (now - sBarrelStamp) / HW_COUNTS_PER_MS : 0;
        portConLogf("qv: intro: gunbarrel mode %d at +%u ms (%d held ticks since barrel, pump %s)\n", mode, ms,
                    sBarrelTicks, hz == 60 ? "vsync" : "free");
        sBarrelLastMode = mode;
    }
    if (mode > 2) sBarrelTicks++;
}

bool bossTickGate(s32 pendingGfx) {
    u32 now = portTickNow();
    u32 elapsed = now - copy_of_osgetcount_value_1;
    s32 hz = portTickHz();
    s32 menu = get_currentmenu();

    if (get_is_ramrom_flag() && bossBelowFields(elapsed, portRamromPendingSpeedframes())) return false;

    if (portNetMatchActive() && !portNetTickReady()) {
        portNetPolicyStallTick();
        return false;
    }

    if (portHwPaceEffective() && bossBelowFields(elapsed, portHwPaceFields())) return false;

    bool barrelClamp = menu == MENU_EYE_INTRO && portGunbarrelClampPhase();
    if (barrelClamp) {
        if (hz == 60) {
            if (elapsed <= BOSS_BARREL_HOLD_60HZ) return false;
        } else if (!portTickIntroPaceDue(2)) {
            return false;
        }
    }

    bool fieldRate = bossFieldRateScreens(menu);
    if (hz != 60 && fieldRate && !barrelClamp && !portTickIntroPaceDue(1)) {
        bossIntroDbgHold(now, elapsed, menu, pendingGfx);
        return false;
    }

    u32 half = hz == 60 ? BOSS_GATE_HALF_FIELD_60HZ : portTickGateCounts();
    if (elapsed < half) return false;

    g_PortTicksAdmitted++;
    if (!fieldRate) portTickIntroPaceReset();
    bossBarrelTrace(now, menu, hz);
    return true;
}

// --- One tick ------------------------------------------------------------------------------------

// The players' moves and views of the tick, in the shuffled order; the front
// end has none.
static void bossPlayersTick(void) {
    if (g_StageNum == BOSS_TITLE_STAGE) return;
    for (s32 i = 0; i < getPlayerCount(); i++) {
        set_cur_player(get_nth_player_from_shuffled(i));
        if (!g_CurrentPlayer) continue;
        viSetViewSize(g_CurrentPlayer->viewx, g_CurrentPlayer->viewy);
        viSetViewPosition(g_CurrentPlayer->viewleft, g_CurrentPlayer->viewtop);
        lvlViewMoveTick();
    }
}

static Gfx *bossEndFrame(Gfx *gdl) {
    if (dynGetFreeGfx2(gdl) < BOSS_FRAME_END_COMMANDS)
        sysFatalError("boss: no room for the end of the frame in the display list (stage %d)", g_StageNum);
    gdl->w0 = BOSS_GFX_FULLSYNC;
    gdl->w1 = 0;
    gdl++;
    gdl->w0 = BOSS_GFX_ENDDL;
    gdl->w1 = 0;
    gdl++;
    return gdl;
}

void bossRunTick(void) {
    if (get_is_ramrom_flag()) {
        iterate_ramrom_entries_handle_camera_out();
    } else {
        waitForNextFrame();
    }

    speedgraphRenderGraph();
    speedgraphMarkerCommit();
    speedgraphMarkerHandler(SPEEDGRAPH_MARKER_TICK_START);

    portRollbackFrameStart();
    portRollbackSimTick(1);
    joyConsumeSamplesWrapper();
    permit_stderr(0);

    Gfx *master = dynGetMasterDisplayList();
    Gfx *gdl = master;

    lvlTick();
    if (g_StageNum != BOSS_TITLE_STAGE) portNetPolicyStageTick();
    shuffle_player_ids();
    bossPlayersTick();
    portRollbackSimDrawing();

    gdl = lvlRender(gdl);
    portRollbackSimTick(0);

    gfx_set_line_mode(get_debug_VisCVG_flag());
    gdl = debmenuDraw(gdl);
    if (g_ShowMemUseFlag) gdl = speedgraphDisplayMetrics(gdl);
    gdl = portConRender(gdl);

    gdl = bossEndFrame(gdl);

    dynGetFreeGfx2(gdl);
    portDynAuditFrameEnd(gdl);
    dynSwapBuffers();
    video_related_8();

    rspGfxTaskStart(master, gdl, 0, (OSMesg)&sStageDoneMsg);

    memaSingleDefragPass();
    speedgraphMarkerHandler(SPEEDGRAPH_MARKER_FRAME_SUBMITTED);
}

void portBossSimTick(void) {
    u8 i = g_GfxActiveBufferIndex;
    u8 *gfxStart = g_GfxBuffers[i];
    u8 *gfxEnd = g_GfxBuffers[i + 1];
    u8 *vtxStart = g_VtxBuffers[i];
    u8 *vtxEnd = g_VtxBuffers[i + 1];
    u8 *memPos = g_GfxMemPos;
    u32 gfxBytes = (gfxStart && gfxEnd > gfxStart) ? (u32)(gfxEnd - gfxStart) : 0;
    u32 vtxBytes = (vtxStart && vtxEnd > vtxStart) ? (u32)(vtxEnd - vtxStart) : 0;

    // Drawing into the scratch block leaves the frame on screen and the next
    // live frame untouched; without one the tick draws into the live buffer.
    u8 *scratch = (gfxBytes + vtxBytes) ? portBossSimScratchReserve(gfxBytes + vtxBytes) : nullptr;
    if (scratch) {
        g_GfxBuffers[i] = scratch;
        g_GfxBuffers[i + 1] = scratch + gfxBytes;
        g_VtxBuffers[i] = scratch + gfxBytes;
        g_VtxBuffers[i + 1] = scratch + gfxBytes + vtxBytes;
        g_GfxMemPos = g_VtxBuffers[i];
    }

    Gfx *gdl = dynGetMasterDisplayList();
    portRollbackSimTick(1);
    joyConsumeSamplesWrapper();
    lvlTick();
    shuffle_player_ids();
    bossPlayersTick();
    portRollbackSimDrawing();
    lvlRender(gdl);
    portRollbackSimTick(0);
    // The shown frame's swap leaves the views' settings advanced; the next
    // tick's views read them.
    viAdvanceSettings();

    if (scratch) {
        g_GfxBuffers[i] = gfxStart;
        g_GfxBuffers[i + 1] = gfxEnd;
        g_VtxBuffers[i] = vtxStart;
        g_VtxBuffers[i + 1] = vtxEnd;
    }
    g_GfxMemPos = memPos;
    memaSingleDefragPass();
    waitForNextFrame();
}

// --- Test seams ---------------------------------------------------------------------------------

void portBossSetTickHook(void (*tick)(void)) { sTickHook = tick; }

void portBossResetForTest(void) {
    sIntroDbg = -1;
    sIntroDbgStamp = 0;
    sIntroDbgPrinted = false;
    sIntroHolds = 0;
    sBarrelLastMode = -1;
    sBarrelStamp = 0;
    sBarrelTicks = 0;
}
