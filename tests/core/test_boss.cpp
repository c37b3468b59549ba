// The stage loop: the option tokens and their per-stage rows, the message
// loop's pending-task accounting, the tick gate, one real tick and the
// rollback re-simulated tick.
#include <gtest/gtest.h>

#include "boss.h"
#include "game/core/dyn.h"
#include "game/core/frametiming.h"
#include "port_hwpace.h"
#include "game/level/lvl.h"
#include "game/menu/menu.h"
#include "game/player/player.h"
#include "game/prop/objective.h"
#include "game/input/ramrom.h"
#include "gfx/gfx_hwload.h"
#include "mainproc.h"
#include "mema.h"
#include "core/memp_fixture.h"
#include "core/view_fixture.h"
#include "memp.h"
#include "port_hwpace.h"
#include "port_mem.h"
#include "port_net.h"
#include "port_video.h"
#include "token.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// --- Option tokens -----------------------------------------------------------------------

struct TokenCase {
    const char *text;
    int n;
    const char *prefix;
    const char *want; // null: not found
};

TEST(Token, FindTakesTheNthTokenWithThePrefix) {
    const TokenCase cases[] = {
        {"-ml0 -me0 -mgfx70  -mvtx50 -mt625 -ma275", 1, "-ma", "275"},
        {"-ml0 -me0 -mgfx70  -mvtx50 -mt625 -ma275", 1, "-mgfx", "70"},
        {"-ml0 -me0 -mgfx70  -mvtx50 -mt625 -ma275", 1, "-m", "l0"},   // a prefix matches longer tokens
        {"-ml0 -me0 -mgfx70  -mvtx50 -mt625 -ma275", 3, "-m", "gfx70"}, // the third token that begins with it
        {"-ml0 -me0 -mgfx70  -mvtx50 -mt625 -ma275", 7, "-m", nullptr},
        {"-ml0 -me0 -mgfx70  -mvtx50 -mt625 -ma275", 1, "-mf", nullptr},
        {"-stanshow_1 -nochr -stanshow_22", 2, "-stanshow_", "22"},
        {"-stanshow_1 -nochr -stanshow_22", 0, "-stanshow_", nullptr},
        {"          -ml0 -me0 -mgfx100 -mvtx50 -mt700 -ma400", 1, "-ml", "0"}, // leading blanks
        {"-level_24\t-hard2", 1, "-hard", "2"}, // any character at or below the blank separates
        {"", 1, "-d", nullptr},
    };
    for (const TokenCase &c : cases) {
        tokenSetString(c.text);
        const char *got = tokenFind(c.n, c.prefix);
        if (c.want) {
            ASSERT_NE(got, nullptr) << c.text << " / " << c.n << " " << c.prefix;
            EXPECT_STREQ(got, c.want) << c.text << " / " << c.n << " " << c.prefix;
        } else {
            EXPECT_EQ(got, nullptr) << c.text << " / " << c.n << " " << c.prefix;
        }
    }
}

TEST(Token, SplitRecordsTokensAfterTheEmptyEntry) {
    tokenSetString("  -ml0   -me0 -ma001  ");
    ASSERT_EQ(g_TokenCount, 4);
    EXPECT_STREQ(g_Tokens[0], "");
    EXPECT_STREQ(g_Tokens[1], "-ml0");
    EXPECT_STREQ(g_Tokens[2], "-me0");
    EXPECT_STREQ(g_Tokens[3], "-ma001");
}

TEST(Token, OverlongStringsAndTooManyTokensAreCutNotOverrun) {
    std::string many;
    for (int i = 0; i < TOKEN_MAX + 10; i++) many += "-t" + std::to_string(i) + " ";
    tokenSetString(many.c_str());
    EXPECT_EQ(g_TokenCount, TOKEN_MAX);
    EXPECT_STREQ(tokenFind(1, "-t33"), "");
    EXPECT_EQ(tokenFind(1, "-t34"), nullptr) << "entry 0 is the empty string, so 34 tokens fit";

    std::string longText(2000, 'x');
    tokenSetString(longText.c_str());
    EXPECT_EQ(strlen(g_TokenString), (size_t)TOKEN_STRING_BYTES - 1);
    EXPECT_EQ(g_TokenCount, 2);
}

TEST(Token, ReadIoEmptiesTheStringWhenNoDebugDeviceAnswers) {
    tokenSetString("-d -ml0");
    EXPECT_EQ(tokenReadIo(), 0);
    EXPECT_EQ(g_TokenCount, 1);
    EXPECT_EQ(tokenFind(1, "-m"), nullptr);
}

TEST(Token, TableHas37RowsEndedByTheDefault) {
    int filled = 0;
    while (filled < MEMALLOC_TABLE_ROWS && memallocstringtable[filled].stage != 0) filled++;
    EXPECT_EQ(filled, 36);
    EXPECT_STREQ(memallocstringtable[filled].tokens, "-ml0 -me0 -mgfx100 -mvtx50 -mt700 -ma400");
    for (int i = filled + 1; i < MEMALLOC_TABLE_ROWS; i++) {
        EXPECT_EQ(memallocstringtable[i].stage, 0);
        EXPECT_EQ(memallocstringtable[i].tokens, nullptr);
    }
}

struct StageRowCase {
    s32 stage;
    s32 players;
    u32 heapBytes;  // "-ma" KB x 1,024 x 2
    const char *mgfx;
};

TEST(Token, StageRowsGiveTheHeapInDoubledKilobytes) {
    const StageRowCase cases[] = {
        {24, 1, 250u * 2048, "70"},   // solo: the stage's own row
        {24, 2, 250u * 2048, "80"},   // two players: row 424 ("-ma250", 512,000 bytes)
        {24, 4, 250u * 2048, "80"},
        {27, 2, 170u * 2048, "130"},  // row 427
        {33, 1, 275u * 2048, "70"},
        {28, 1, 135u * 2048, "60"},
        {54, 1, 300u * 2048, "100"},
        {90, 1, 1u * 2048, "80"},     // the front end: "-ma001"
        {90, 4, 1u * 2048, "80"},     // stage 90 never takes a 4xx row
        {9, 2, 150u * 2048, "100"},   // no row 409: the stage's row
        {77, 1, 400u * 2048, "100"},  // no row at all: the default
        {0, 1, 400u * 2048, "100"},
    };
    for (const StageRowCase &c : cases) {
        tokenSetString(tokenStageString(c.stage, c.players));
        g_StageNum = c.stage;
        EXPECT_EQ(bossStageHeapBytes(), c.heapBytes) << "stage " << c.stage << " players " << c.players;
        ASSERT_NE(tokenFind(1, "-mgfx"), nullptr);
        EXPECT_STREQ(tokenFind(1, "-mgfx"), c.mgfx) << "stage " << c.stage << " players " << c.players;
    }
    EXPECT_EQ(250u * 2048, 512000u);
    g_StageNum = BOSS_TITLE_STAGE;
}

TEST(Token, ABadHeapTokenGivesAnEmptyHeap) {
    for (const char *text : {"-ml0", "-maxyz", "-ma999999", "-ma-4"}) {
        tokenSetString(text);
        EXPECT_EQ(bossStageHeapBytes(), 0u) << text;
    }
}

// --- Fake console clock --------------------------------------------------------------------

u32 sNow;
u32 sStep;
u32 fakeNow(void) {
    sNow += sStep;
    return sNow;
}

class BossTest : public ::testing::Test {
protected:
    void SetUp() override {
        portTickResetForTest();
        portTickSetClock(fakeNow);
        portHwResetForTest();
        portBossResetForTest();
        portBossSetTickHook(nullptr);
        portNetTestForget();
        portRollbackSetHold(0);
        g_ramromPlayBackFlag = 0;
        clear_ramrom_block_buffer_heading_ptrs(); // no demo bytes: a demo state plays one field a frame
        portRamromTestSetState(0, 0);
        g_ramromRecordFlag = 0;
        current_menu = 11;
        // A stage load takes its texture pool from the stage bank, which the
        // game always resets first.
        banks.splitArena(tokenStageString(24, 1));
        // The load sets up the players it finds: one, whatever an earlier test left.
        reset_play_data_ptrs();
        init_player_data_ptrs_construct_viewports(1);
        lvlStageLoad(24);
        sNow = 10000000;
        sStep = 0;
        g_StageNum = 24;
        g_MainStageNum = -1;
        reset_play_data_ptrs();
        init_player_data_ptrs_construct_viewports(1);
        sTicks = 0;
    }
    void TearDown() override {
        portTickSetClock(nullptr);
        portTickResetForTest();
        portHwResetForTest();
        portBossSetTickHook(nullptr);
        portNetTestForget();
        portRollbackSetHold(0);
        g_ramromPlayBackFlag = 0;
        portRamromTestSetState(0, 0);
        current_menu = MENU_LEGAL_SCREEN;
        g_StageNum = BOSS_TITLE_STAGE;
        g_MainStageNum = -1;
        g_PortHwLoadLast = {};
    }

    // A retrace elapsed counts after the last tick: whether the gate admits.
    static bool gateAt(u32 elapsed) {
        copy_of_osgetcount_value_1 = sNow;
        sNow += elapsed;
        return bossTickGate(0);
    }

    static int sTicks;
    static void countTick(void) { sTicks++; }
    // A stage end nulls bank 4 and a tick's stage re-splits the banks: put
    // back for the tests after.
    TestBanks banks;
    // A stage load sets the view's depth range from the stage's fog.
    SavedViews views;
};
int BossTest::sTicks;

using BossGate = BossTest;
using BossLoop = BossTest;

// --- The tick gate ---------------------------------------------------------------------------

TEST_F(BossGate, At60HzHalfAFieldSinceTheLastTickAdmits) {
    u32 before = g_PortTicksAdmitted;
    EXPECT_FALSE(gateAt(300000));
    EXPECT_EQ(g_PortTicksAdmitted, before);
    EXPECT_FALSE(gateAt(387936));
    EXPECT_TRUE(gateAt(387937));
    EXPECT_TRUE(gateAt(400000));
    EXPECT_EQ(g_PortTicksAdmitted, before + 2);
}

TEST_F(BossGate, At120HzTheFirstScreensStillAdvanceOncePerField) {
    portTickSetHz(120);
    const u32 retrace = 390625; // 1/120 s
    const int retraces = 240;    // two seconds
    struct {
        s32 stage;
        s32 menu;
        int minTicks, maxTicks;
    } cases[] = {
        {90, MENU_LEGAL_SCREEN, 118, 122}, // field rate: about 60 a second
        {90, MENU_TITLE_LOGO, 118, 122},
        {90, 11, 238, 240},                 // past the first screens: every retrace
        {24, MENU_LEGAL_SCREEN, 238, 240},  // not the front end
    };
    for (const auto &c : cases) {
        portBossResetForTest();
        portTickIntroPaceReset();
        lvlStageLoad(c.stage);
        current_menu = c.menu;
        copy_of_osgetcount_value_1 = sNow;
        int ticks = 0;
        for (int i = 0; i < retraces; i++) {
            sNow += retrace;
            if (bossTickGate(0)) {
                ticks++;
                copy_of_osgetcount_value_1 = sNow; // the tick's wait
            }
        }
        EXPECT_GE(ticks, c.minTicks) << "stage " << c.stage << " menu " << c.menu;
        EXPECT_LE(ticks, c.maxTicks) << "stage " << c.stage << " menu " << c.menu;
    }
}

TEST_F(BossGate, AnAnimatingWatchRunsAtFieldRateToo) {
    portTickSetHz(120);
    g_CurrentPlayer->watch_animation_state = 1;
    copy_of_osgetcount_value_1 = sNow;
    int ticks = 0;
    for (int i = 0; i < 120; i++) {
        sNow += 390625;
        if (bossTickGate(0)) {
            ticks++;
            copy_of_osgetcount_value_1 = sNow;
        }
    }
    g_CurrentPlayer->watch_animation_state = 0;
    EXPECT_GE(ticks, 59);
    EXPECT_LE(ticks, 61);
}

TEST_F(BossGate, ADemoHoldsForItsFields) {
    portTickSetHz(120);
    EXPECT_TRUE(gateAt(300000)) << "120 Hz admits after half a tick";
    portRamromTestSetState(1, 0);
    EXPECT_FALSE(gateAt(300000)) << "a demo frame of one field holds to half a field";
    EXPECT_TRUE(gateAt(387400));
}

TEST_F(BossGate, ANetMatchWaitsForThePeersInputs) {
    portNetSetMatchActive(1);
    portNetSetTickReady(0);
    EXPECT_FALSE(gateAt(5000000));
    portNetSetTickReady(1);
    EXPECT_TRUE(gateAt(5000000));
}

TEST_F(BossGate, TheConsoleSpeedModelHoldsForItsFields) {
    portTickSetHwPace(1);
    // 13.17 ms + 5,000 triangles x 0.004372 ms = 35 ms: three fields.
    g_PortHwLoadLast = {};
    g_PortHwLoadLast.tris = 5000;
    g_PortHwLoadLast.frame = 7;
    EXPECT_EQ(portHwPaceFields(), 3);
    EXPECT_FALSE(gateAt(1936999)); // 3 x 774,800 - 387,400
    EXPECT_TRUE(gateAt(1937000));

    // The front end (a menu other than the run stage) is never held to
    // console speed.
    g_StageNum = BOSS_TITLE_STAGE;
    current_menu = MENU_FILE_SELECT;
    EXPECT_TRUE(gateAt(400000));
}

// --- The message loop ---------------------------------------------------------------------------

TEST_F(BossLoop, TwoPendingTasksHoldTicksUntilAReply) {
    portBossSetTickHook(countTick);
    BossStageLoop loop = {0};
    sStep = 1000000; // every retrace finds the tick due
    EXPECT_FALSE(bossStageMessage(&loop, OS_SC_RETRACE_MSG));
    EXPECT_FALSE(bossStageMessage(&loop, OS_SC_RETRACE_MSG));
    EXPECT_EQ(sTicks, 2);
    EXPECT_EQ(loop.pendingGfx, 2);
    for (int i = 0; i < 5; i++) EXPECT_FALSE(bossStageMessage(&loop, OS_SC_RETRACE_MSG));
    EXPECT_EQ(sTicks, 2) << "retraces are consumed, no tick runs";
    EXPECT_FALSE(bossStageMessage(&loop, OS_SC_DONE_MSG));
    EXPECT_EQ(loop.pendingGfx, 1);
    EXPECT_FALSE(bossStageMessage(&loop, OS_SC_RETRACE_MSG));
    EXPECT_EQ(sTicks, 3);
    EXPECT_EQ(loop.pendingGfx, 2);
}

TEST_F(BossLoop, AStageChangeWaitsForBothReplies) {
    portBossSetTickHook(countTick);
    BossStageLoop loop = {0};
    sStep = 1000000;
    bossStageMessage(&loop, OS_SC_RETRACE_MSG);
    bossStageMessage(&loop, OS_SC_RETRACE_MSG);
    ASSERT_EQ(loop.pendingGfx, 2);

    EXPECT_EQ(bossSetLoadedStage(90), 0);
    EXPECT_EQ(g_MainStageNum, 90);
    EXPECT_FALSE(bossStageMessage(&loop, OS_SC_RETRACE_MSG));
    EXPECT_FALSE(bossStageMessage(&loop, OS_SC_DONE_MSG));
    EXPECT_FALSE(bossStageMessage(&loop, OS_SC_RETRACE_MSG)) << "one task still pending";
    EXPECT_EQ(sTicks, 2) << "no tick once a stage change is requested";
    EXPECT_TRUE(bossStageMessage(&loop, OS_SC_DONE_MSG)) << "both replies in: the stage ends";
    EXPECT_EQ(loop.pendingGfx, 0);

    bossStageEnd();
    EXPECT_EQ(g_StageNum, 90);
    EXPECT_EQ(g_MainStageNum, -1);
}

TEST_F(BossLoop, PreResetStopsTicksAndAStrayReplyKeepsTheCountAtZero) {
    portBossSetTickHook(countTick);
    BossStageLoop loop = {0};
    sStep = 1000000;
    EXPECT_FALSE(bossStageMessage(&loop, OS_SC_DONE_MSG));
    EXPECT_EQ(loop.pendingGfx, 0);
    bossStageMessage(&loop, OS_SC_PRE_NMI_MSG);
    EXPECT_EQ(loop.pendingGfx, BOSS_PENDING_AFTER_PRENMI);
    bossStageMessage(&loop, OS_SC_RETRACE_MSG);
    EXPECT_EQ(sTicks, 0);
}

TEST_F(BossLoop, StageRequestsHonourTheRollbackHold) {
    portRollbackSetHold(1);
    EXPECT_NE(bossSetLoadedStage(24), 0);
    EXPECT_NE(bossRunTitleStage(), 0);
    EXPECT_EQ(g_MainStageNum, -1) << "a held request changes nothing";
    portBossApplyStage(33);
    EXPECT_EQ(g_MainStageNum, 33) << "the held change is applied later";

    portRollbackSetHold(0);
    g_MainStageNum = -1;
    EXPECT_EQ(bossSetLoadedStage(-1), 0);
    EXPECT_EQ(g_MainStageNum, -1) << "a negative stage asks for nothing";
    EXPECT_EQ(bossRunTitleStage(), 0);
    EXPECT_EQ(g_MainStageNum, 90);
}

TEST_F(BossLoop, ReturnToTitleLogsTheMissionEnd) {
    // One objective, recorded incomplete: the mission is not complete.
    objectivesResetForTest();
    objective_count = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(bossReturnTitleStage(), 0);
    std::string err = testing::internal::GetCapturedStderr();
    objectivesResetForTest();
    EXPECT_NE(err.find("qv: mission end: levelid=24 all_objectives_complete=0\n"), std::string::npos) << err;
    EXPECT_EQ(g_MainStageNum, 90);
}

// --- A real tick ----------------------------------------------------------------------------------

OSMesg sFrameBuf[32];

class BossTick : public BossTest {
protected:
    void SetUp() override {
        BossTest::SetUp();
        osCreateMesgQueue(&gfxFrameMsgQ, sFrameBuf, 32);
        banks.splitArena(tokenStageString(24, 1));
        u32 heap = bossStageHeapBytes();
        memaReset(mempAllocBytesInBank(heap, MEMPOOL_STAGE), heap);
        reset_play_data_ptrs();
        init_player_data_ptrs_construct_viewports(1);
        dynInitMemory();
        sStep = 100000; // the 60 Hz wait spins on the clock
        copy_of_osgetcount_value_1 = sNow;
    }
    void TearDown() override {
        osCreateMesgQueue(&gfxFrameMsgQ, sFrameBuf, 32);
        BossTest::TearDown();
    }
};

TEST_F(BossTick, OneTickSubmitsOneTaskThatIsAnsweredOnTheFrameQueue) {
    u32 tasks = g_PortGfxTasksSubmitted;
    s32 frames = currentFrameCounter;
    Gfx *master = dynGetMasterDisplayList();
    bossRunTick();
    EXPECT_EQ(g_PortGfxTasksSubmitted, tasks + 1);
    EXPECT_EQ(currentFrameCounter, frames + 1) << "the tick waited for one tick";
    EXPECT_NE(dynGetMasterDisplayList(), master) << "the buffers were swapped";

    // The frame starts with the level's head (segment 0) and ends with a full
    // synchronisation and the end of the list.
    EXPECT_EQ(master[0].w0, 0xBC000006u);
    int end = 0;
    while (end < 4096 && master[end].w0 != 0xE9000000u) end++;
    ASSERT_LT(end, 4096) << "no full synchronisation";
    EXPECT_EQ(master[end + 1].w0, 0xB8000000u);

    OSMesg msg = nullptr;
    ASSERT_EQ(osRecvMesg(&gfxFrameMsgQ, &msg, OS_MESG_NOBLOCK), 0) << "synchronous rendering replies at once";
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(((OSScMsg *)msg)->type, OS_SC_DONE_MSG);
}

TEST_F(BossTick, ResimulatedTickDrawsIntoScratchAndLeavesTheFrameAlone) {
    portNetSetMatchActive(1); // a re-simulated tick advances exactly one tick
    u8 i = g_GfxActiveBufferIndex;
    u8 *gfx[3], *vtx[3];
    memcpy(gfx, g_GfxBuffers, sizeof gfx);
    memcpy(vtx, g_VtxBuffers, sizeof vtx);
    u8 *pos = g_GfxMemPos;
    u32 tasks = g_PortGfxTasksSubmitted;
    s32 frames = currentFrameCounter;

    portBossSimTick();

    EXPECT_EQ(memcmp(gfx, g_GfxBuffers, sizeof gfx), 0);
    EXPECT_EQ(memcmp(vtx, g_VtxBuffers, sizeof vtx), 0);
    EXPECT_EQ(g_GfxMemPos, pos);
    EXPECT_EQ(g_GfxActiveBufferIndex, i);
    EXPECT_EQ(g_PortGfxTasksSubmitted, tasks) << "nothing is submitted";
    EXPECT_EQ(currentFrameCounter, frames + 1);
    u8 *scratch = nullptr;
    u32 size = 0;
    portBossSimScratch(&scratch, &size);
    ASSERT_NE(scratch, nullptr);
    EXPECT_GE(size, (u32)(gfx[i + 1] - gfx[i]) + (u32)(vtx[i + 1] - vtx[i]));
    EXPECT_GE((uintptr_t)scratch, 0x10000000u);
    portNetSetMatchActive(0);
}

// --- A stage begin ---------------------------------------------------------------------------------

// A stage begin runs in a child process: it logs through switches that the
// diagnostics read once per process, which the parent must leave unread.
class BossStageDeathTest : public BossTick {
protected:
    void SetUp() override {
        savedStyle = GTEST_FLAG_GET(death_test_style);
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        BossTick::SetUp();
        savedStageFlag = g_DebugAndUpdateStageFlag;
        g_DebugAndUpdateStageFlag = 1; // as the game's initialisation leaves it
    }
    void TearDown() override {
        // Later stage loads in this process would otherwise size their banks
        // by the stage's own memory tokens.
        g_DebugAndUpdateStageFlag = savedStageFlag;
        BossTick::TearDown();
        GTEST_FLAG_SET(death_test_style, savedStyle);
    }
    std::string savedStyle;
    s32 savedStageFlag = 0;
};

TEST_F(BossStageDeathTest, BeginSizesTheStageAndEmptiesTheFrameQueue) {
    auto begin = [] {
        osSendMesg(&gfxFrameMsgQ, (OSMesg)&g_bossGfxDoneMsg, OS_MESG_NOBLOCK); // left over
        tokenSetString("-ml0 -me0 -mgfx10 -mvtx10 -ma1");
        BossStageLoop loop = {3};
        bossStageBegin(&loop);
        const char *ma = tokenFind(1, "-ma");
        fprintf(stderr, "pending=%d queued=%d stage=%d ma=%s gfx=%d\n", loop.pendingGfx, gfxFrameMsgQ.validCount,
                lvlGetCurrentStageToLoad(), ma ? ma : "-", (int)(g_GfxBuffers[1] - g_GfxBuffers[0]));
        exit(0);
    };
    // Stage 24's own row: "-ma250", and 70 KB of commands, doubled.
    EXPECT_EXIT(begin(), testing::ExitedWithCode(0), "pending=0 queued=0 stage=24 ma=250 gfx=143360\n");
}

TEST_F(BossStageDeathTest, TheConsoleSpeedModelHoldsTheStageLoad) {
    auto begin = [] {
        setenv("QV_HWDBG", "1", 1);
        portHwResetForTest();
        portTickSetHwPace(1);
        sStep = 200000; // the clock moves on as the hold pumps
        BossStageLoop loop = {0};
        bossStageBegin(&loop);
        exit(0);
    };
    // An empty stage costs the model's fixed 12.28 ms of set-up and 0.22 ms
    // for the player's one search of a free spawn point; the load itself
    // took less, and the hold pumps until that much has passed.
    EXPECT_EXIT(begin(), testing::ExitedWithCode(0),
                "qv: hwpace: stage load 12\\.5 ms\n.*qv: hwpace: stage load took [0-9]+ ms here, held to 1[2-9] ms\n");
}

// An attract demo is asked for on the title stage; the title stage's end
// comes before the load that must consume the request.
TEST_F(BossStageDeathTest, ADemoRequestSurvivesTheEndOfTheStageThatMadeIt) {
    auto run = [] {
        static u8 demo[RAMROM_HEADER_BYTES + RAMROM_BLOCK_HEADER_BYTES] = {};
        demo[19] = 24;                  // stage
        demo[27] = 1;                   // pads per sample
        demo[131] = sizeof demo;        // file size
        g_StageNum = BOSS_TITLE_STAGE; // the request comes from the title stage's menus
        if (!replay_recorded_ramrom_at_address(demo, sizeof demo)) exit(2);
        bossSetLoadedStage(24); // the stage-running menu's hand-over
        bossStageEnd();
        BossStageLoop loop = {0};
        bossStageBegin(&loop);
        fprintf(stderr, "stage=%d demo=%d request=%d\n", g_StageNum, get_is_ramrom_flag(), g_ramromPlayBackFlag);
        stop_demo_playback();
        exit(0);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "stage=24 demo=1 request=0\n");
}

} // namespace
