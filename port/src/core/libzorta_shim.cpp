// The console operating-system library on the PC. Nothing here runs a
// thread: a thread is a record, a queue operation that would block runs the
// emulated retrace a few times instead of waiting, timers and transfers
// complete when they are started, and video and audio calls store their
// arguments. The host's monotonic clock drives the console clock.
#include "libzorta_shim.h"
#include "pcsched.h"
#include "port_mem.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#define SHIM_BLOCKING_PUMPS 3
#define SHIM_DUMMY_FB_BYTES 614400

const s32 osTvType = OS_TV_NTSC;
const u32 osClockRate = 62500000;

typedef struct {
    OSMesgQueue *mq;
    OSMesg msg;
} ShimEvent;

typedef struct {
    OSMesgQueue *eventMq;
    OSMesg eventMsg;
    u32 retraceCount;
    OSViMode *mode;
    f32 xScale;
    f32 yScale;
    u32 specialFeatures;
    u8 black;
    u8 repeatLine;
    void *swapBuffer;
} ShimViState;

static ShimEvent sEventTable[OS_NUM_EVENTS];
static ShimViState sViState = {nullptr, nullptr, 0, nullptr, 1.0f, 1.0f, 0, 0, 0, nullptr};
static OSIntMask sCurrentMask = 0x3FFF01;
static u8 sDummyFramebuffer[SHIM_DUMMY_FB_BYTES];

// Console counts from microseconds, split so that the product cannot
// overflow however long the machine has been up: us = 1000a + b gives
// 46875a + 46875b/1000, which equals floor(us * 46875 / 1000) exactly.
u64 portOsCountsFromUs(u64 us) {
    return (us / 1000u) * OS_COUNTS_PER_MS + (us % 1000u) * OS_COUNTS_PER_MS / 1000u;
}

// A warped pacing clock (test runs) stands in for real time.
static u64 shimCountsNow(void) { return portOsCountsFromUs(portPaceGameUs()); }

u32 osGetCount(void) { return (u32)shimCountsNow(); }
OSTime osGetTime(void) { return shimCountsNow(); }

// --- Thread records -------------------------------------------------------

// The console passes a null pointer for "the current thread"; there is no
// such record here, so small values are ignored.
static bool shimIsRecord(OSThread *t) { return (uintptr_t)t > 0xFFFF; }

void osCreateThread(OSThread *t, OSId id, void (*)(void *), void *, void *, OSPri pri) {
    t->id = id;
    t->priority = pri;
    t->state = OS_STATE_STOPPED;
}

void osStartThread(OSThread *t) {
    if (shimIsRecord(t)) t->state = OS_STATE_RUNNING;
}

void osStopThread(OSThread *t) {
    if (shimIsRecord(t)) t->state = OS_STATE_STOPPED;
}

void osSetThreadPri(OSThread *t, OSPri pri) {
    if (shimIsRecord(t)) t->priority = pri;
}

// --- Message queues -------------------------------------------------------

void osCreateMesgQueue(OSMesgQueue *mq, OSMesg *msg, s32 count) {
    memset(mq, 0, sizeof *mq);
    mq->msgCount = count;
    mq->msg = msg;
}

// A blocking operation that cannot proceed runs the pump, which is where
// retraces and replies arrive, and tries again: three pumps at most. The
// counts are re-read after every pump because the pump posts to queues.
static bool shimWaitUntil(OSMesgQueue *mq, s32 flag, bool (*ready)(const OSMesgQueue *)) {
    if (ready(mq)) return true;
    if (flag != OS_MESG_BLOCK) return false;
    for (int i = 0; i < SHIM_BLOCKING_PUMPS; i++) {
        portPumpEvents();
        if (ready(mq)) return true;
    }
    return false;
}

static bool shimHasRoom(const OSMesgQueue *mq) { return mq->validCount < mq->msgCount; }
static bool shimHasMessage(const OSMesgQueue *mq) { return mq->validCount > 0; }

s32 osSendMesg(OSMesgQueue *mq, OSMesg msg, s32 flag) {
    if (!shimWaitUntil(mq, flag, shimHasRoom)) return -1;
    mq->msg[(mq->first + mq->validCount) % mq->msgCount] = msg;
    mq->validCount++;
    return 0;
}

s32 osJamMesg(OSMesgQueue *mq, OSMesg msg, s32 flag) {
    if (!shimWaitUntil(mq, flag, shimHasRoom)) return -1;
    mq->first = (mq->first + mq->msgCount - 1) % mq->msgCount;
    mq->msg[mq->first] = msg;
    mq->validCount++;
    return 0;
}

s32 osRecvMesg(OSMesgQueue *mq, OSMesg *msg, s32 flag) {
    if (!shimWaitUntil(mq, flag, shimHasMessage)) return -1;
    if (msg) *msg = mq->msg[mq->first];
    mq->first = (mq->first + 1) % mq->msgCount;
    mq->validCount--;
    return 0;
}

void osSetEventMesg(u32 event, OSMesgQueue *mq, OSMesg msg) {
    if (event >= OS_NUM_EVENTS) return;
    sEventTable[event].mq = mq;
    sEventTable[event].msg = msg;
}

void portOsGetEventMesg(u32 event, OSMesgQueue **mq, OSMesg *msg) {
    bool known = event < OS_NUM_EVENTS;
    if (mq) *mq = known ? sEventTable[event].mq : nullptr;
    if (msg) *msg = known ? sEventTable[event].msg : nullptr;
}

// --- Timers and transfers ---------------------------------------------------

// Replies go out at once; a full reply queue drops them.
static void shimPostIfRoom(OSMesgQueue *mq, OSMesg msg) {
    if (mq && mq->validCount < mq->msgCount) osSendMesg(mq, msg, OS_MESG_NOBLOCK);
}

int osSetTimer(OSTimer *t, OSTime countdown, OSTime interval, OSMesgQueue *mq, OSMesg msg) {
    t->next = nullptr;
    t->prev = nullptr;
    t->interval = interval;
    t->value = countdown;
    t->mq = mq;
    t->msg = msg;
    shimPostIfRoom(mq, msg);
    return 0;
}

s32 osPiRawStartDma(s32 direction, u32 devAddr, void *dramAddr, u32 size) {
    if (direction == OS_READ) {
        memmove(dramAddr, (void *)(uintptr_t)devAddr, size);
    } else {
        memmove((void *)(uintptr_t)devAddr, dramAddr, size);
    }
    return 0;
}

s32 osPiStartDma(OSIoMesg *mb, s32, s32 direction, u32 devAddr, void *dramAddr, u32 size, OSMesgQueue *mq) {
    osPiRawStartDma(direction, devAddr, dramAddr, size);
    if (mb) {
        mb->hdr.retQueue = mq;
        mb->hdr.status = 0;
        mb->dramAddr = dramAddr;
        mb->devAddr = devAddr;
        mb->size = size;
        shimPostIfRoom(mq, mb);
    }
    return 0;
}

s32 osPiReadIo(u32, u32 *data) {
    if (data) *data = 0;
    return 0;
}

u32 osPiGetStatus(void) { return 0; }

void osCreatePiManager(OSPri, OSMesgQueue *cmdQ, OSMesg *cmdBuf, s32 cmdMsgCnt) {
    osCreateMesgQueue(cmdQ, cmdBuf, cmdMsgCnt);
}

u32 osVirtualToPhysical(void *addr) { return (u32)(uintptr_t)addr; }

// --- Video interface: stored, never acted on ------------------------------

void osCreateViManager(OSPri) {}
void osViSetMode(OSViMode *mode) { sViState.mode = mode; }
void osViSetEvent(OSMesgQueue *mq, OSMesg msg, u32 retraceCount) {
    sViState.eventMq = mq;
    sViState.eventMsg = msg;
    sViState.retraceCount = retraceCount;
}
void osViSetXScale(f32 value) { sViState.xScale = value; }
void osViSetYScale(f32 value) { sViState.yScale = value; }
void osViSetSpecialFeatures(u32 func) { sViState.specialFeatures = func; }
void osViRepeatLine(u8 active) { sViState.repeatLine = active; }
void osViBlack(u8 active) { sViState.black = active; }
void osViSwapBuffer(void *frameBufPtr) { sViState.swapBuffer = frameBufPtr; }
void *osViGetCurrentFramebuffer(void) { return sViState.swapBuffer ? sViState.swapBuffer : sDummyFramebuffer; }
void *osViGetNextFramebuffer(void) { return osViGetCurrentFramebuffer(); }
void portOsViGetEvent(OSMesgQueue **mq, OSMesg *msg, u32 *retraceCount) {
    if (mq) *mq = sViState.eventMq;
    if (msg) *msg = sViState.eventMsg;
    if (retraceCount) *retraceCount = sViState.retraceCount;
}

// --- Audio interface: sound is produced elsewhere ---------------------------

u32 osAiGetLength(void) { return 0; }
s32 osAiSetFrequency(u32 frequency) { return (s32)frequency; }
s32 osAiSetNextBuffer(void *, u32) { return 0; }

// --- Interrupts, processor, console text ------------------------------------

OSIntMask osSetIntMask(OSIntMask mask) {
    OSIntMask prev = sCurrentMask;
    sCurrentMask = mask;
    return prev;
}
u32 __osGetFpcCsr(void) { return 0; }
u32 __osSetFpcCsr(u32) { return 0; }

int osSyncPrintf(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = vprintf(fmt, ap);
    va_end(ap);
    return n;
}

// --- Calls with nothing to do on the PC -------------------------------------

void osInitialize(void) {}
void osInvalDCache(void *, s32) {}
void osInvalICache(void *, s32) {}
void osWritebackDCache(void *, s32) {}
void osWritebackDCacheAll(void) {}
void osUnmapTLB(s32) {}
void osReadHost(void *, u32) {}
void osWriteHost(void *, u32) {}
void osSpTaskLoad(void *) {}
void osSpTaskStartGo(void *) {}
void osSpTaskYield(void) {}
u32 osSpTaskYielded(void *) { return 0; }
void osDpSetStatus(u32) {}
s32 osDpSetNextBuffer(void *, u64) { return 0; }
void osDpGetCounters(u32 *counters) { memset(counters, 0, 4 * sizeof(u32)); }
void __osSiGetAccess(void) {}
void __osSiRelAccess(void) {}
s32 __osSiRawStartDma(s32, void *) { return 0; }
u8 __osContAddressCrc(u16) { return 0; }
s32 __osContRamRead(OSMesgQueue *, int, u16, u8 *) { return 1; }
s32 __osContRamWrite(OSMesgQueue *, int, u16, u8 *, int) { return 1; }

void crashInit(void) {}
void crashRenderFrame(void) {}
void rmonMain(void *) {}
// The option token string is emptied because this answers 1.
s32 rmonGetToken(void) { return 1; }
s32 rmonStatus(void) { return -1; }
void tlbmanageEstablishManagementTable(void) {}
void tlbmanageResetCurrentEntriesCount(void) {}
void resolve_TLBaddress_for_InvalidHit(void) {}
void *tlbmanageGetTlbAllocatedBlock(void) {
    static u8 block[8192];
    return block;
}
u32 get_csegmentSegmentStart(void) { return 0; }
u32 get_cdataSegmentRomStart(void) { return 0; }
u32 get_cdataSegmentRomEnd(void) { return 0; }
u32 get_inflateSegmentRomStart(void) { return 0; }
u32 get_inflateSegmentRomEnd(void) { return 0; }
