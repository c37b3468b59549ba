// The console scheduler: its record, its clients and its queues. Its thread
// record is created and marked started, but no body ever runs: graphics tasks
// are run by schedSubmitTask and the retrace and graphics-done messages come
// from the pump.
#include "scheduler.h"
#include "mainproc.h"

#include <string.h>

#define SCHED_THREAD_ID 2
#define SCHED_THREAD_PRI 30
// The size is in bytes, while sSchedStack is declared in u64 units, so 512 gives 64 entries.
#define SCHED_STACK_BYTES 512
#define SCHED_COUNTER_WORDS 8

OSSched os_scheduler;
OSScClient gfxClient[3];
OSThread shedThread;
OSMesgQueue *sched_cmdQ;

OSViMode *viMode;
u32 g_viOriginalHstart;
u32 g_viOriginalVstart0;
u32 g_viOriginalVstart1;
u32 currentcount;

static u64 sSchedStack[SCHED_STACK_BYTES / sizeof(u64)];
static u32 sSchedCounters[SCHED_COUNTER_WORDS];

// Crash-screen flags of the console; stored, never acted on.
static s32 sPermitStderr;
static s32 sActivateStderr;
static s32 sEnableStderr;
static u32 sUserCompareValue;

// Each number is both the index into osViModeTable and the type stored there, so the two filled
// entries must keep their places: 2 is the third entry of the first row, 30 the seventh of the
// fourth.
#define VI_NTSC_LAN1 2
#define VI_MPAL_LAN1 30
#define VI_LAN1_HSTART 0x006C02ECu
#define VI_LAN1_VSTART 0x002501FFu

// The console's video-mode table. The PC has no video interface: only the
// two low-resolution modes the game selects carry the start registers the
// view code copies, the rest stay zero.
static constexpr OSViMode viLan1(u8 type) {
    OSViMode m = {};
    m.type = type;
    m.comRegs.hStart = VI_LAN1_HSTART;
    m.fldRegs[0].vStart = VI_LAN1_VSTART;
    m.fldRegs[1].vStart = VI_LAN1_VSTART;
    return m;
}

// clang-format off
OSViMode osViModeTable[OS_VI_MODE_COUNT] = {
    {}, {}, viLan1(VI_NTSC_LAN1), {}, {}, {}, {}, {},
    {}, {}, {}, {}, {}, {}, {}, {},
    {}, {}, {}, {}, {}, {}, {}, {},
    {}, {}, {}, {}, {}, {}, viLan1(VI_MPAL_LAN1), {},
    {}, {}, {}, {}, {}, {}, {}, {},
    {}, {}, {}, {}, {}, {}, {}, {},
    {}, {}, {}, {}, {}, {}, {}, {},
};
// clang-format on

void osCreateScheduler(OSSched *sc, OSThread *thread, u8 mode, u8 numFields) {
    // Clients are sent the address of retraceMsg, not a copy, so sc must outlive any message still
    // queued.
    sc->retraceMsg.type = OS_SC_RETRACE_MSG;
    sc->prenmiMsg.type = OS_SC_PRE_NMI_MSG;
    sc->thread = thread;
    // This empties the client list, so clients must be added after this call; one linked earlier
    // would be dropped.
    sc->clientList = nullptr;
    sc->audioListHead = nullptr;
    sc->gfxListHead = nullptr;
    sc->audioListTail = nullptr;
    sc->gfxListTail = nullptr;
    sc->curRSPTask = nullptr;
    sc->curRDPTask = nullptr;
    sc->frameCount = 0;
    sc->doAudio = 0;
    // Both queues must be set up before interruptQ is registered for events below and before the
    // thread that reads them is started.
    osCreateMesgQueue(&sc->interruptQ, sc->intBuf, OS_SC_MAX_MESGS);
    osCreateMesgQueue(&sc->cmdQ, sc->cmdMsgBuf, OS_SC_MAX_MESGS);

    // A mode of 56 or more falls back to entry 2. An index in range that names an empty entry is
    // accepted and leaves the three saved start values at 0.
    viMode = mode < OS_VI_MODE_COUNT ? &osViModeTable[mode] : &osViModeTable[VI_NTSC_LAN1];
    g_viOriginalHstart = viMode->comRegs.hStart;
    g_viOriginalVstart0 = viMode->fldRegs[0].vStart;
    g_viOriginalVstart1 = viMode->fldRegs[1].vStart;

    // The messages are small integers carried in a pointer-sized OSMesg; __scMain casts them back
    // to an integer to tell them apart.
    osSetEventMesg(OS_EVENT_SP, &sc->interruptQ, (OSMesg)OS_SC_SP_MSG);
    osSetEventMesg(OS_EVENT_DP, &sc->interruptQ, (OSMesg)OS_SC_DP_MSG);
    osSetEventMesg(OS_EVENT_PRENMI, &sc->interruptQ, (OSMesg)OS_SC_PRENMI_MSG);
    osViSetEvent(&sc->interruptQ, (OSMesg)OS_SC_VRETRACE_MSG, numFields);
    currentcount = osGetCount();

    // The stack argument is the end of the array, because console stacks grow downwards. sc
    // travels as the thread argument that __scMain casts back.
    osCreateThread(thread, SCHED_THREAD_ID, __scMain, sc, setSPToEnd(sSchedStack, SCHED_STACK_BYTES),
                   SCHED_THREAD_PRI);
    osStartThread(thread);
}

// The client goes to the head, so a walk of the list meets the newest first. It must not be in the
// list already: adding the current head again would make its next point to itself, and a walk
// would never end.
void osScAddClient(OSSched *sc, OSScClient *client, OSMesgQueue *msgQ, OSMesg extra) {
    OSIntMask mask = osSetIntMask(1);
    client->msgQ = msgQ;
    client->next = sc->clientList;
    sc->clientList = client;
    // The console kept a word after the client record; callers give room.
    memcpy((u8 *)client + sizeof *client, &extra, sizeof extra);
    osSetIntMask(mask);
}

void osScRemoveClient(OSSched *sc, OSScClient *client) {
    OSIntMask mask = osSetIntMask(1);
    // link holds the address of the pointer that leads to the current client, so removing the head
    // and removing a later client are the same write. A client that is not in the list changes
    // nothing.
    OSScClient **link = &sc->clientList;
    while (*link) {
        if (*link == client) {
            *link = client->next;
            break;
        }
        link = &(*link)->next;
    }
    osSetIntMask(mask);
}

// The queue lies inside sc and is ready for use only after osCreateScheduler has set it up.
OSMesgQueue *osScGetCmdQ(OSSched *sc) {
    return &sc->cmdQ;
}

void permit_stderr(s32 flag) {
    sPermitStderr = flag;
}
void activate_stderr(s32 flag) {
    sActivateStderr = flag;
}
void enable_stderr(s32 flag) {
    sEnableStderr = flag;
}
void setUserCompareValue(u32 value) {
    sUserCompareValue = value;
}
void osCreateLog(void) {}
void CheckDisplayErrorBuffer(void) {}
void CheckDisplayErrorBufferEvery16Frames(void) {
    // The low four bits are zero at counts 0, 16, 32 and so on.
    if ((os_scheduler.frameCount & 15) == 0) CheckDisplayErrorBuffer();
}
u32 *get_counters(void) {
    // The caller gets the array itself, eight words long, not a copy.
    return sSchedCounters;
}

// --- The scheduler's thread and handlers: present for the record, never run.

static void __scAppendList(OSSched *sc, OSScTask *t) {
    // Any type other than M_AUDTASK goes to the graphics list. A null tail means an empty list, in
    // which case the task becomes the head as well.
    if (t->list.type == M_AUDTASK) {
        if (sc->audioListTail)
            sc->audioListTail->next = t;
        else
            sc->audioListHead = t;
        sc->audioListTail = t;
    } else {
        if (sc->gfxListTail)
            sc->gfxListTail->next = t;
        else
            sc->gfxListHead = t;
        sc->gfxListTail = t;
    }
    t->next = nullptr;
    // Only the two processor bits are kept as work still to do: flags 0x43 give state 3, and the
    // swap-buffer bit is left out.
    t->state = t->flags & (OS_SC_NEEDS_RSP | OS_SC_NEEDS_RDP);
}

static s32 __scTaskComplete(OSSched *, OSScTask *t) {
    // A task that needs both processors starts at 3, drops to 1 after __scHandleRSP and to 0 after
    // __scHandleRDP, so its reply waits for the second of them, in either order.
    if ((t->state & (OS_SC_NEEDS_RSP | OS_SC_NEEDS_RDP)) == 0) {
        // A task without a reply queue still counts as complete. With one, the send waits while
        // the queue is full, so that the reply is not lost.
        if (t->msgQ) osSendMesg(t->msgQ, t->msg, OS_MESG_BLOCK);
        return 1;
    }
    return 0;
}

static void __scExec(OSSched *sc, OSScTask *sp, OSScTask *dp) {
    // A null argument leaves its slot as it was.
    if (sp) sc->curRSPTask = sp;
    if (dp) sc->curRDPTask = dp;
}

static void __scYield(OSSched *) {}

static s32 __scTaskReady(OSScTask *t) {
    return t != nullptr;
}

static void __scSchedule(OSSched *sc) {
    OSScTask *gfx = sc->gfxListHead;
    if (__scTaskReady(gfx) && !sc->curRSPTask) {
        sc->gfxListHead = gfx->next;
        // The tail must be cleared with the last task; otherwise __scAppendList would link the
        // next one behind a task already taken, and the head would stay null.
        if (!sc->gfxListHead) sc->gfxListTail = nullptr;
        __scExec(sc, gfx, gfx);
    }
}

static void __scHandleRetrace(OSSched *sc) {
    sc->frameCount++;
    for (OSScClient *c = sc->clientList; c; c = c->next) {
        // Without blocking, a client whose queue is full misses this retrace instead of holding up
        // the others.
        osSendMesg(c->msgQ, (OSMesg)&sc->retraceMsg, OS_MESG_NOBLOCK);
    }
    CheckDisplayErrorBufferEvery16Frames();
}

static void __scHandleRSP(OSSched *sc) {
    OSScTask *t = sc->curRSPTask;
    // The slot is emptied before __scSchedule runs, since that starts a task only while curRSPTask
    // is null.
    sc->curRSPTask = nullptr;
    if (t) {
        t->state &= ~OS_SC_NEEDS_RSP;
        __scTaskComplete(sc, t);
    }
    __scYield(sc);
    __scSchedule(sc);
}

static void __scHandleRDP(OSSched *sc) {
    OSScTask *t = sc->curRDPTask;
    sc->curRDPTask = nullptr;
    if (t) {
        t->state &= ~OS_SC_NEEDS_RDP;
        __scTaskComplete(sc, t);
    }
    __scSchedule(sc);
}

void __scMain(void *arg) {
    OSSched *sc = (OSSched *)arg;
    for (;;) {
        OSMesg msg = nullptr;
        osRecvMesg(&sc->interruptQ, &msg, OS_MESG_BLOCK);
        switch ((uintptr_t)msg) {
        case OS_SC_VRETRACE_MSG:
            __scHandleRetrace(sc);
            break;
        case OS_SC_SP_MSG:
            __scHandleRSP(sc);
            break;
        case OS_SC_DP_MSG:
            __scHandleRDP(sc);
            break;
        default: {
            OSMesg task = nullptr;
            // The whole command queue is drained before one scheduling pass. That pass starts at
            // most the head task; the others wait for the RSP and RDP handlers to schedule again.
            while (osRecvMesg(&sc->cmdQ, &task, OS_MESG_NOBLOCK) != -1)
                __scAppendList(sc, (OSScTask *)task);
            __scSchedule(sc);
            break;
        }
        }
    }
}
