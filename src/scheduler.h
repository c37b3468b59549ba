// The console scheduler and its game-side client protocol. The scheduler's
// thread never runs: its record, its client list and its queues exist for the
// game to use, its handlers' work is done by schedSubmitTask (graphics tasks)
// and by the emulated retrace in portPumpEvents (retrace and graphics-done
// messages).
#pragma once

#include "console/os.h"

// Message types the scheduler sends to its clients.
#define OS_SC_RETRACE_MSG 1
#define OS_SC_DONE_MSG 2
#define OS_SC_PRE_NMI_MSG 5

// Console event numbers and the messages the scheduler's interrupt queue
// registers for them.
#define OS_EVENT_SP 4
#define OS_EVENT_DP 9
#define OS_EVENT_PRENMI 14
#define OS_SC_SP_MSG 667
#define OS_SC_DP_MSG 668
#define OS_SC_PRENMI_MSG 669
#define OS_SC_VRETRACE_MSG 666

#define OS_SC_MAX_MESGS 8

// Task flags (OSScTask.flags).
#define OS_SC_NEEDS_RDP 0x0001
#define OS_SC_NEEDS_RSP 0x0002
#define OS_SC_DRAM_DLIST 0x0004
#define OS_SC_PARALLEL_TASK 0x0010
#define OS_SC_LAST_TASK 0x0020
#define OS_SC_SWAPBUFFER 0x0040

// Task descriptor types and flags (OSTask.type / OSTask.flags).
#define M_GFXTASK 1
#define M_AUDTASK 2
#define OS_TASK_DP_WAIT 0x0002

// One scheduler message: a type and room that nothing uses.
typedef struct OSScMsg {
    s16 type;
    u8 misc[30];
} OSScMsg;

typedef struct OSScClient {
    struct OSScClient *next;
    OSMesgQueue *msgQ;
} OSScClient;

// The console's task descriptor, 16 words. The PC renderer reads data_ptr
// (the display list) only.
typedef struct OSTask {
    u32 type;
    u32 flags;
    u64 *ucode_boot;
    u32 ucode_boot_size;
    u64 *ucode;
    u32 ucode_size;
    u64 *ucode_data;
    u32 ucode_data_size;
    u64 *dram_stack;
    u32 dram_stack_size;
    u64 *output_buff;
    u64 *output_buff_size; // the buffer's end address
    u64 *data_ptr;
    u32 data_size;
    u64 *yield_data_ptr;
    u32 yield_data_size;
} OSTask;

typedef struct OSScTask {
    struct OSScTask *next;
    u32 state;
    u32 flags;
    void *framebuffer;
    OSTask list;
    OSMesgQueue *msgQ; // the reply queue
    OSMesg msg;        // the reply message
} OSScTask;

typedef struct OSSched {
    OSScMsg retraceMsg;
    OSScMsg prenmiMsg;
    OSMesgQueue interruptQ;
    OSMesg intBuf[OS_SC_MAX_MESGS];
    OSMesgQueue cmdQ;
    OSMesg cmdMsgBuf[OS_SC_MAX_MESGS];
    OSThread *thread;
    OSScClient *clientList;
    OSScTask *audioListHead;
    OSScTask *gfxListHead;
    OSScTask *audioListTail;
    OSScTask *gfxListTail;
    OSScTask *curRSPTask;
    OSScTask *curRDPTask;
    u32 frameCount;
    s32 doAudio;
} OSSched;

// The video-mode record of the console's mode table; the scheduler copies the
// horizontal start and the two fields' vertical starts (read by the view code).
typedef struct OSViFieldRegs {
    u32 origin;
    u32 yScale;
    u32 vStart;
    u32 vBurst;
    u32 vIntr;
} OSViFieldRegs;

typedef struct OSViCommonRegs {
    u32 ctrl;
    u32 width;
    u32 burst;
    u32 vSync;
    u32 hSync;
    u32 leap;
    u32 hStart;
    u32 xScale;
    u32 vCurrent;
} OSViCommonRegs;

struct OSViMode {
    u8 type;
    OSViCommonRegs comRegs;
    OSViFieldRegs fldRegs[2];
};

#define OS_VI_MODE_COUNT 56

extern OSViMode osViModeTable[OS_VI_MODE_COUNT];

extern OSSched os_scheduler;
// The game's graphics clients; only the first is linked.
extern OSScClient gfxClient[3];
extern OSThread shedThread;
extern OSMesgQueue *sched_cmdQ;

// Set by osCreateScheduler from the selected video mode.
extern OSViMode *viMode;
extern u32 g_viOriginalHstart;
extern u32 g_viOriginalVstart0;
extern u32 g_viOriginalVstart1;
// The count when the scheduler was created.
extern u32 currentcount;

void osCreateScheduler(OSSched *sc, OSThread *thread, u8 mode, u8 numFields);
// Prepends client to the list; extra is stored in the word after the client
// record (callers pass 0 or an array with room for it).
void osScAddClient(OSSched *sc, OSScClient *client, OSMesgQueue *msgQ, OSMesg extra);
// The same for a caller that passes the address of its client array.
static inline void osScAddClient(OSSched *sc, OSScClient (*clients)[3], OSMesgQueue *msgQ, OSMesg extra) {
    osScAddClient(sc, &(*clients)[0], msgQ, extra);
}
void osScRemoveClient(OSSched *sc, OSScClient *client);
OSMesgQueue *osScGetCmdQ(OSSched *sc);

// --- Graphics-task submission (port side: its state stays out of the game's
// rollback snapshot) ---------------------------------------------------------

// Runs the task's display list at once (then replies) or hands it to the
// render thread (the pump replies when the frame is finished).
void schedSubmitTask(OSScTask *task);
// Posts a graphics-done reply without blocking; a full queue gives up its
// oldest message for it. 0, or the send result.
s32 schedPostDone(OSMesgQueue *queue, OSMesg message);

// The graphics-done ring of tasks the render thread is drawing.
#define SCHED_DONE_RING 8
// Replies waiting for a finished frame.
u32 schedDonePending(void);
// Posts the oldest waiting reply and forgets it; 0 when none waited.
int schedDonePostOldest(void);
// Forgets every waiting reply (tests).
void schedDoneReset(void);

// --- Crash-screen flags of the console (stored only) -------------------------------

void permit_stderr(s32 flag);
void activate_stderr(s32 flag);
void enable_stderr(s32 flag);
void setUserCompareValue(u32 value);
void osCreateLog(void);
void CheckDisplayErrorBuffer(void);
void CheckDisplayErrorBufferEvery16Frames(void);
// The scheduler's counter record (read by the development-host services).
u32 *get_counters(void);

// The scheduler's thread body and handlers: present, never run.
void __scMain(void *arg);
