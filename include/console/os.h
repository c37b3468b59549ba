// The console operating-system library's records and calls, as the game was
// written against them. The records keep the console's field layout (all
// pointers are 32-bit in this process); the calls are served on the PC by
// port/src/core/libzorta_shim.cpp.
#pragma once

#include <stdint.h>
#include <stddef.h>
#include <strings.h>

// Declares the fixed-width names, records and calls through which the game reaches threads,
// messages, timers, cartridge transfers, video and audio. OSMesgQueue ties them together: the
// timer, transfer, event and video calls each take a queue to report to, and osRecvMesg takes the
// message out. Callers supply the storage for the records they pass in. Nothing is wrapped in
// extern "C", so a C++ definition with different parameter types is another function and the link
// fails.
typedef int8_t s8;
typedef uint8_t u8;
typedef int16_t s16;
typedef uint16_t u16;
typedef int32_t s32;
typedef uint32_t u32;
typedef int64_t s64;
typedef uint64_t u64;
typedef float f32;
typedef double f64;

// One pointer-sized word, held by value in a queue's array. If it points at something, that object
// must outlive the wait in the queue.
typedef void *OSMesg;
typedef u64 OSTime;
typedef s32 OSPri;
typedef s32 OSId;

#define OS_MESG_NOBLOCK 0
#define OS_MESG_BLOCK 1

#define OS_READ 0
#define OS_WRITE 1

// Each state is a bit of its own, so one mask can test for several.
#define OS_STATE_STOPPED 1
#define OS_STATE_RUNNABLE 2
#define OS_STATE_RUNNING 4
#define OS_STATE_WAITING 8

#define OS_NUM_EVENTS 23

#define OS_TV_PAL 0
#define OS_TV_NTSC 1
#define OS_TV_MPAL 2

struct OSThread;

// The console's saved-register block; never used on the PC, kept for layout.
typedef struct {
    // k0 and k1 are absent from the list because MIPS reserves them for the exception handler,
    // which cannot preserve them for a thread.
    u64 at, v0, v1, a0, a1, a2, a3;
    u64 t0, t1, t2, t3, t4, t5, t6, t7;
    u64 s0, s1, s2, s3, s4, s5, s6, s7;
    u64 t8, t9, gp, sp, s8, ra;
    u64 lo, hi;
    u32 sr, pc, cause, badvaddr, rcp;
    u32 fpcsr;
    f32 fp[32];
} __OSThreadContext;

typedef struct OSThread {
    struct OSThread *next;
    OSPri priority;
    struct OSThread **queue;
    struct OSThread *tlnext;
    u16 state;
    u16 flags;
    OSId id;
    s32 fp;
    __OSThreadContext context;
} OSThread;

typedef struct OSMesgQueue {
    OSThread *mtqueue;
    OSThread *fullqueue;
    // A ring: first is the oldest message and the next free slot is (first + validCount) %
    // msgCount. With msgCount 8, first 6 and validCount 3, that is 9 % 8 = slot 1.
    s32 validCount;
    s32 first;
    s32 msgCount;
    OSMesg *msg;
} OSMesgQueue;

typedef struct OSTimer {
    struct OSTimer *next;
    struct OSTimer *prev;
    u64 interval;
    u64 value;
    OSMesgQueue *mq;
    OSMesg msg;
} OSTimer;

typedef struct {
    u16 type;
    u8 pri;
    u8 status;
    OSMesgQueue *retQueue;
} OSIoMesgHdr;

typedef struct {
    // Must stay the first member, so that a pointer to the request is also a pointer to its
    // header.
    OSIoMesgHdr hdr;
    void *dramAddr;
    u32 devAddr;
    u32 size;
    void *piHandle;
} OSIoMesg;

// The console's video-mode record; only its address is ever stored.
typedef struct OSViMode OSViMode;

typedef u32 OSIntMask;

extern const s32 osTvType;
extern const u32 osClockRate;

// Clock: 46,875,000 counts per second.
#define OS_COUNTS_PER_SECOND 46875000u
// Exact, with no rounding: a 60 Hz tick is 781,250 counts.
#define OS_COUNTS_PER_MS 46875u

// Wraps after 2^32 counts, about 91.6 seconds. Unsigned subtraction of two readings still gives
// the right gap if it is shorter than that.
u32 osGetCount(void);
OSTime osGetTime(void);

// Threads are records only: nothing ever runs their entry routines.
void osCreateThread(OSThread *t, OSId id, void (*entry)(void *), void *arg, void *sp, OSPri pri);
void osStartThread(OSThread *t);
void osStopThread(OSThread *t);
void osSetThreadPri(OSThread *t, OSPri pri);

// The queue keeps the pointer to msg, so the array must hold count entries and live as long as the
// queue.
void osCreateMesgQueue(OSMesgQueue *mq, OSMesg *msg, s32 count);
s32 osSendMesg(OSMesgQueue *mq, OSMesg msg, s32 flag);
// Puts the message at the front of the queue, ahead of those waiting, where osSendMesg adds at the
// back.
s32 osJamMesg(OSMesgQueue *mq, OSMesg msg, s32 flag);
s32 osRecvMesg(OSMesgQueue *mq, OSMesg *msg, s32 flag);
void osSetEventMesg(u32 event, OSMesgQueue *mq, OSMesg msg);
void portOsGetEventMesg(u32 event, OSMesgQueue **mq, OSMesg *msg);

// The first message is due after countdown, later ones every interval; an interval of 0 makes it
// fire once.
int osSetTimer(OSTimer *t, OSTime countdown, OSTime interval, OSMesgQueue *mq, OSMesg msg);
s32 osPiStartDma(OSIoMesg *mb, s32 priority, s32 direction, u32 devAddr, void *dramAddr, u32 size,
                 OSMesgQueue *mq);
s32 osPiRawStartDma(s32 direction, u32 devAddr, void *dramAddr, u32 size);
s32 osPiReadIo(u32 devAddr, u32 *data);
u32 osPiGetStatus(void);
void osCreatePiManager(OSPri pri, OSMesgQueue *cmdQ, OSMesg *cmdBuf, s32 cmdMsgCnt);
u32 osVirtualToPhysical(void *addr);

void osCreateViManager(OSPri pri);
void osViSetMode(OSViMode *mode);
void osViSetEvent(OSMesgQueue *mq, OSMesg msg, u32 retraceCount);
void osViSetXScale(f32 value);
void osViSetYScale(f32 value);
void osViSetSpecialFeatures(u32 func);
void osViRepeatLine(u8 active);
void osViBlack(u8 active);
void osViSwapBuffer(void *frameBufPtr);
void *osViGetCurrentFramebuffer(void);
void *osViGetNextFramebuffer(void);
void portOsViGetEvent(OSMesgQueue **mq, OSMesg *msg, u32 *retraceCount);

u32 osAiGetLength(void);
s32 osAiSetFrequency(u32 frequency);
s32 osAiSetNextBuffer(void *buf, u32 size);

// Returns the previous mask, which the caller passes back to end the masked stretch.
OSIntMask osSetIntMask(OSIntMask mask);
u32 __osGetFpcCsr(void);
u32 __osSetFpcCsr(u32 value);

// bcopy (source first, overlap allowed) and bzero come from the C library.

int osSyncPrintf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

void osInitialize(void);
void osInvalDCache(void *vaddr, s32 nbytes);
void osInvalICache(void *vaddr, s32 nbytes);
void osWritebackDCache(void *vaddr, s32 nbytes);
void osWritebackDCacheAll(void);
void osUnmapTLB(s32 index);
void osReadHost(void *dramAddr, u32 nbytes);
void osWriteHost(void *dramAddr, u32 nbytes);
void osSpTaskLoad(void *task);
void osSpTaskStartGo(void *task);
void osSpTaskYield(void);
u32 osSpTaskYielded(void *task);
void osDpSetStatus(u32 data);
s32 osDpSetNextBuffer(void *bufPtr, u64 size);
void osDpGetCounters(u32 *counters);
void __osSiGetAccess(void);
void __osSiRelAccess(void);
s32 __osSiRawStartDma(s32 direction, void *dramAddr);
u8 __osContAddressCrc(u16 addr);
s32 __osContRamRead(OSMesgQueue *mq, int channel, u16 address, u8 *buffer);
s32 __osContRamWrite(OSMesgQueue *mq, int channel, u16 address, u8 *buffer, int force);

void crashInit(void);
void crashRenderFrame(void);
void rmonMain(void *arg);
s32 rmonGetToken(void);
s32 rmonStatus(void);
void tlbmanageEstablishManagementTable(void);
void tlbmanageResetCurrentEntriesCount(void);
void resolve_TLBaddress_for_InvalidHit(void);
void *tlbmanageGetTlbAllocatedBlock(void);
u32 get_csegmentSegmentStart(void);
u32 get_cdataSegmentRomStart(void);
u32 get_cdataSegmentRomEnd(void);
u32 get_inflateSegmentRomStart(void);
u32 get_inflateSegmentRomEnd(void);
