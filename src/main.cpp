// The console-style main procedure: creates the thread records, the
// scheduler and its graphics client on the frame queue, then enters the
// stage loop. Thread records exist for the game to read; nothing runs them.
#include "mainproc.h"
#include "boss.h"
#include "deb.h"
#include "scheduler.h"
#include "token.h"

#define IDLE_THREAD_ID 1
#define IDLE_THREAD_PRI 0
#define RMON_THREAD_ID 0
#define RMON_THREAD_PRI 250
#define GFX_FRAME_MSG_SLOTS 32
#define PI_CMD_SLOTS 8
#define PI_MANAGER_PRI 150

OSThread idleThread;
OSThread rmonThread;
OSMesgQueue gfxFrameMsgQ;
static OSMesg gfxFrameMsgBuf[GFX_FRAME_MSG_SLOTS];

// Reports the queue record and its slot array as two separate ranges. Both have to be left out
// together, since the record's counts and positions describe what the slots hold.
void portMainFrameMsgHoles(void (*hole)(void *start, u32 size)) {
    hole(&gfxFrameMsgQ, sizeof gfxFrameMsgQ);
    hole(gfxFrameMsgBuf, sizeof gfxFrameMsgBuf);
}
OSMesgQueue piCmdQ;
static OSMesg piCmdBuf[PI_CMD_SLOTS];

static void idleproc(void *) {
    for (;;) {
    }
}

void mainproc(void) {
    osCreateThread(&idleThread, IDLE_THREAD_ID, idleproc, nullptr, nullptr, IDLE_THREAD_PRI);
    osStartThread(&idleThread);
    viDebugRemoved();
    piCreateManager();
    osCreateThread(&rmonThread, RMON_THREAD_ID, rmonMain, nullptr, nullptr, RMON_THREAD_PRI);
    osStartThread(&rmonThread);

    if (tokenReadIo() != 0) {
        osStopThread(nullptr);
    }
    // A null thread means the calling one, so this sets the priority of whichever thread runs
    // mainproc.
    osSetThreadPri(nullptr, 10);
    // Has to come before bossEntry, because it fills in the frame queue and sched_cmdQ.
    schedulerInitThread();
    bossEntry();
}

void schedulerInitThread(void) {
    // The queue is set up before osScAddClient hands its address to the scheduler.
    osCreateMesgQueue(&gfxFrameMsgQ, gfxFrameMsgBuf, GFX_FRAME_MSG_SLOTS);
    // Only MPAL gets mode 30; PAL falls in with NTSC and gets 2.
    u8 mode = osTvType == OS_TV_MPAL ? 30 : 2;
    osCreateScheduler(&os_scheduler, &shedThread, mode, 1);
    osScAddClient(&os_scheduler, &gfxClient, &gfxFrameMsgQ, nullptr);
    sched_cmdQ = osScGetCmdQ(&os_scheduler);
}

void piCreateManager(void) { osCreatePiManager(PI_MANAGER_PRI, &piCmdQ, piCmdBuf, PI_CMD_SLOTS); }

#define VI_DEBUG_MSG_SLOTS 8

OSMesgQueue vi_c_debug_MQ;
static OSMesg vi_c_debug_MQBuf[VI_DEBUG_MSG_SLOTS];

void viInit(void) {
    debTryAdd(&vi_c_debug_MQ, "vi_c_debug");
    osCreateMesgQueue(&vi_c_debug_MQ, vi_c_debug_MQBuf, VI_DEBUG_MSG_SLOTS);
}

void viDebugRemoved(void) {}
void null_init_main_2(void) {}
void null_init_main_3(void) {}
void initTLBPrepareContext(void) {}
s32 jump_decompressfile(void) { return 0; }
// The cast makes size count bytes: a 0x400-byte stack gives stack + 0x3F8, leaving 8 bytes above
// the returned pointer. A size below 8 would land before the stack's start.
void *setSPToEnd(void *stack, s32 size) { return (u8 *)stack + size - 8; }
