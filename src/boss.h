// The stage loop: the game's one-time initialisation, then one stage after
// another (stage 90 is the front end). Within a stage it waits on the frame
// queue for scheduler messages; a retrace may admit one tick, which advances
// the simulation, builds the frame's display list and submits it as a
// graphics task; a graphics-done message frees a pending frame. A stage ends
// when another stage has been requested and no graphics task is pending, so
// the stage bank is never reset under a display list still being drawn.
#pragma once

#include "console/os.h"
#include "scheduler.h"

#define BOSS_TITLE_STAGE 90
#define BOSS_CREDITS_STAGE 54
// Graphics tasks in flight after a pre-reset message: no further tick.
#define BOSS_PENDING_AFTER_PRENMI 4
// A tick may start while at most this many tasks are pending.
#define BOSS_MAX_PENDING_FOR_TICK 1

// The running stage, and the requested next one (-1 = none).
extern s32 g_StageNum;
extern s32 g_MainStageNum;
// The graphics-done message each stage replies with (type 2).
extern OSScMsg g_bossGfxDoneMsg;
// Ticks admitted by the gate since start.
extern u32 g_PortTicksAdmitted;
// Always set: each stage takes its token string from memallocstringtable.
extern s32 g_DebugAndUpdateStageFlag;
// Debug displays, set only through the debug menu, which never opens.
extern s32 g_ShowMemUseFlag;
extern s32 g_ShowMemBarsFlag;
extern s32 g_BossIsDebugMenuOpen;

// Start-up chain: the one-time initialisation, the graphics buffers, the
// music players, then the stage loop. Never returns.
[[noreturn]] void bossEntry(void);
void bossInitMainthreadData(void);
[[noreturn]] void bossMainloop(void);

// Stage control, called by menus, player code and netplay. Each requests a
// stage change unless netplay holds stage changes during a rollback
// re-simulation, and returns the hold result (0 = taken). A negative stage
// asks for nothing.
s32 bossSetLoadedStage(s32 stage);
s32 bossRunTitleStage(void);
// Logs the mission end, runs the end-of-mission briefing when all objectives
// are complete (not on the credits stage), then returns to the front end.
s32 bossReturnTitleStage(void);
// Applies a stage change that netplay held, unconditionally.
void portBossApplyStage(s32 stage);
s32 bossGetStageNum(void);
s32 bossGetDebugParseFlag(void);
// Registers "boss_c_debug" (nothing calls it).
void bossInit(void);
// Registers "game_c_debug".
void gameInit(void);

// One rollback re-simulated tick: the tick's simulation and drawing into a
// scratch display list that is never shown; no wait for a retrace, no
// submission.
void portBossSimTick(void);
// The scratch block of re-simulated ticks (null and 0 before first use), so
// that netplay can keep it out of snapshots. Kept on the port side so that a
// game-state restore never rewinds its pointer.
void portBossSimScratch(u8 **p, u32 *n);
// Grows the scratch block to at least bytes; null (and size 0) when it cannot
// be had.
u8 *portBossSimScratchReserve(u32 bytes);

// --- The pieces of the loop (the loop runs them; tests drive them) ---------

// One stage's message loop state: graphics tasks submitted and not answered.
typedef struct BossStageLoop {
    s32 pendingGfx;
} BossStageLoop;

// The once-only part of the loop before the first stage.
void bossMainloopStart(void);
// One whole stage: begin, message loop, end.
void bossRunStage(void);
// Stage begin: tokens, banks, heap, players, frame memory, the stage load
// and its console-speed hold, then an empty frame queue.
void bossStageBegin(BossStageLoop *loop);
// Handles one scheduler message of the type; true when the stage ends.
bool bossStageMessage(BossStageLoop *loop, s32 type);
void bossStageEnd(void);
// The tick gate on a retrace: whether a tick may run now (pendingGfx only
// feeds the intro debug line).
bool bossTickGate(s32 pendingGfx);
// One tick: wait for the tick, simulate, draw, submit.
void bossRunTick(void);
// The stage heap's size from the current "-ma" token: KB, doubled.
u32 bossStageHeapBytes(void);

// --- Test seams ------------------------------------------------------------------

// Replaces the tick body (null = the real tick), so that the message loop
// can be driven without a stage.
void portBossSetTickHook(void (*tick)(void));
// Forgets the gate's diagnostic state (last gun-barrel mode, debug stamps).
void portBossResetForTest(void);
