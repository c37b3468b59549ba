// The console OS services on the PC: message queues that pump instead of
// blocking, thread records, timers and transfers that complete at once, the
// event table, and the console clock driven by the host's monotonic clock.
#include <gtest/gtest.h>

#include "console/os.h"
#include "core/libzorta_shim.h"
#include "pcsched.h"
#include "port_mem.h"

#include <string.h>
#include <time.h>

// Calls the OS services directly and checks their return values together with the raw fields of
// the records they fill in. Most tests build a TestQueue, run one call that posts or takes a
// message, then read the queue's count, first slot and ring to see where the message went. Pumping
// is measured as the change in g_PortFramesPumped, a counter the whole process shares, so each
// test that uses it samples it first. The event table also outlives a test, so the test that fills
// it has to clear it again. The clock tests compare osGetCount with the microsecond clock
// portProfNow through portOsCountsFromUs.
#define MSG(n) ((OSMesg)(uintptr_t)(n))

// A queue over its own ring, filled with `held` messages 1, 2, 3...
struct TestQueue {
    // The queue record points into `ring` of the same object, so a copied TestQueue would still
    // use the original's slots. Keep it as a local and pass `&q.mq`.
    OSMesgQueue mq;
    OSMesg ring[8];

    // `capacity` can be at most 8, the size of `ring`. Prefilling does not block and ignores the
    // result, so messages held beyond the capacity would simply be dropped.
    TestQueue(s32 capacity, s32 held = 0) {
        osCreateMesgQueue(&mq, ring, capacity);
        for (s32 i = 0; i < held; i++) osSendMesg(&mq, MSG(i + 1), OS_MESG_NOBLOCK);
    }
};

// --- Blocking rule ---------------------------------------------------------

enum QueueOp { OP_SEND, OP_JAM, OP_RECV };

struct BlockCase {
    const char *what;
    QueueOp op;
    s32 flag;
    // Expected rise of g_PortFramesPumped during the one call.
    u32 pumps;
};

// Sends and jams message 99, a value the prefill does not use here, so a wrongly stored message
// shows up in the ring. A received message is discarded because the caller looks only at the
// result and the queue.
static s32 runOp(QueueOp op, OSMesgQueue *mq, s32 flag) {
    OSMesg out = MSG(0xDEAD);
    switch (op) {
    case OP_SEND: return osSendMesg(mq, MSG(99), flag);
    case OP_JAM: return osJamMesg(mq, MSG(99), flag);
    case OP_RECV: return osRecvMesg(mq, &out, flag);
    }
    // Not reached for the three operations. If it were, 0 would fail the caller's check for -1.
    return 0;
}

TEST(OsShimQueue, AnImpossibleOperationPumpsThreeTimesOnlyWhenBlocking) {
    const BlockCase cases[] = {
        {"blocking send, full", OP_SEND, OS_MESG_BLOCK, 3},
        {"blocking jam, full", OP_JAM, OS_MESG_BLOCK, 3},
        {"blocking recv, empty", OP_RECV, OS_MESG_BLOCK, 3},
        {"non-blocking send, full", OP_SEND, OS_MESG_NOBLOCK, 0},
        {"non-blocking jam, full", OP_JAM, OS_MESG_NOBLOCK, 0},
        {"non-blocking recv, empty", OP_RECV, OS_MESG_NOBLOCK, 0},
        {"send with an unknown flag does not block", OP_SEND, 2, 0},
        {"recv with an unknown flag does not block", OP_RECV, -1, 0},
    };
    for (const BlockCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Capacity 1: full for a send or jam, empty for a receive.
        TestQueue q(1, c.op == OP_RECV ? 0 : 1);
        // The record holds only a pointer to the ring, so comparing its bytes cannot reveal an
        // overwritten message. The slot is therefore saved and compared separately.
        OSMesgQueue before = q.mq;
        OSMesg slot = q.ring[0];
        u32 pumped = g_PortFramesPumped;

        EXPECT_EQ(runOp(c.op, &q.mq, c.flag), -1);

        EXPECT_EQ(g_PortFramesPumped - pumped, c.pumps);
        EXPECT_EQ(memcmp(&before, &q.mq, sizeof before), 0) << "the queue must be unchanged";
        EXPECT_EQ(q.ring[0], slot);
    }
}

TEST(OsShimQueue, APossibleOperationNeverPumps) {
    TestQueue q(2);
    u32 pumped = g_PortFramesPumped;
    OSMesg out = nullptr;
    EXPECT_EQ(osSendMesg(&q.mq, MSG(1), OS_MESG_BLOCK), 0);
    // Two slots hold both messages. The jam puts 2 ahead of 1, so the receive below returns 2
    // although it was added later.
    EXPECT_EQ(osJamMesg(&q.mq, MSG(2), OS_MESG_BLOCK), 0);
    EXPECT_EQ(osRecvMesg(&q.mq, &out, OS_MESG_BLOCK), 0);
    EXPECT_EQ(out, MSG(2));
    EXPECT_EQ(g_PortFramesPumped, pumped);
}

TEST(OsShimQueue, JamAtFirstZeroStoresInTheLastSlotAndIsReceivedFirst) {
    TestQueue q(8, 1);  // message 1 in slot 0
    ASSERT_EQ(q.mq.first, 0);

    EXPECT_EQ(osJamMesg(&q.mq, MSG(77), OS_MESG_NOBLOCK), 0);
    // A jam steps `first` back by one slot, modulo the capacity: from 0 it goes to (0 + 8 - 1) % 8
    // = 7. Receiving that message steps it forward again, (7 + 1) % 8 = 0, where message 1 still
    // waits.
    EXPECT_EQ(q.mq.first, 7);
    EXPECT_EQ(q.ring[7], MSG(77));
    EXPECT_EQ(q.mq.validCount, 2);

    OSMesg out = nullptr;
    EXPECT_EQ(osRecvMesg(&q.mq, &out, OS_MESG_NOBLOCK), 0);
    EXPECT_EQ(out, MSG(77));
    EXPECT_EQ(q.mq.first, 0);
    EXPECT_EQ(osRecvMesg(&q.mq, &out, OS_MESG_NOBLOCK), 0);
    EXPECT_EQ(out, MSG(1));
}

TEST(OsShimQueue, MessagesComeOutInOrderAcrossTheEndOfTheRing) {
    TestQueue q(4);
    OSMesg out = nullptr;
    // Move `first` to slot 3 so that later sends wrap to slots 0 and 1.
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(osSendMesg(&q.mq, MSG(0), OS_MESG_NOBLOCK), 0);
        ASSERT_EQ(osRecvMesg(&q.mq, &out, OS_MESG_NOBLOCK), 0);
    }
    // Starting with `first` at 3, the four messages occupy slots 3, 0, 1 and 2. The ring is then
    // full, so the fifth send is refused and 5 must not turn up among the receives.
    for (int i = 1; i <= 4; i++) ASSERT_EQ(osSendMesg(&q.mq, MSG(i), OS_MESG_NOBLOCK), 0);
    EXPECT_EQ(osSendMesg(&q.mq, MSG(5), OS_MESG_NOBLOCK), -1);
    for (int i = 1; i <= 4; i++) {
        ASSERT_EQ(osRecvMesg(&q.mq, &out, OS_MESG_NOBLOCK), 0);
        EXPECT_EQ(out, MSG(i));
    }
    EXPECT_EQ(q.mq.validCount, 0);
}

TEST(OsShimQueue, ReceiveWithoutAnOutPointerStillRemovesTheMessage) {
    TestQueue q(4, 2);
    // Discards message 1, which is why the next receive yields 2.
    EXPECT_EQ(osRecvMesg(&q.mq, nullptr, OS_MESG_NOBLOCK), 0);
    EXPECT_EQ(q.mq.validCount, 1);
    OSMesg out = nullptr;
    EXPECT_EQ(osRecvMesg(&q.mq, &out, OS_MESG_NOBLOCK), 0);
    EXPECT_EQ(out, MSG(2));
}

TEST(OsShimQueue, CreateClearsTheWholeRecord) {
    OSMesgQueue mq;
    // Filling the record with a non-zero pattern makes a field that the create call fails to set
    // visible in the checks below.
    memset(&mq, 0xA5, sizeof mq);
    OSMesg ring[3];
    osCreateMesgQueue(&mq, ring, 3);
    EXPECT_EQ(mq.mtqueue, nullptr);
    EXPECT_EQ(mq.fullqueue, nullptr);
    EXPECT_EQ(mq.validCount, 0);
    EXPECT_EQ(mq.first, 0);
    EXPECT_EQ(mq.msgCount, 3);
    EXPECT_EQ(mq.msg, ring);
}

// --- Thread records --------------------------------------------------------

TEST(OsShimThread, RecordsTakeStateAndPriorityAndTheCurrentThreadIsANoOp) {
    OSThread t;
    memset(&t, 0, sizeof t);
    osCreateThread(&t, 7, nullptr, nullptr, nullptr, 20);
    EXPECT_EQ(t.id, 7);
    EXPECT_EQ(t.priority, 20);
    EXPECT_EQ(t.state, OS_STATE_STOPPED);

    osStartThread(&t);
    EXPECT_EQ(t.state, OS_STATE_RUNNING);
    osSetThreadPri(&t, 30);
    EXPECT_EQ(t.priority, 30);
    osStopThread(&t);
    EXPECT_EQ(t.state, OS_STATE_STOPPED);

    // The console's "current thread" pointers: nothing to touch here.
    OSThread before = t;
    osStartThread(nullptr);
    osSetThreadPri(nullptr, 10);
    osStopThread(nullptr);
    // 0xFFFF is a marker and not an address that can be read, so the calls must recognise the
    // value before following the pointer. Returning at all is the main check; the comparison below
    // adds that `t` was not changed instead.
    osStartThread((OSThread *)0xFFFF);
    osSetThreadPri((OSThread *)0xFFFF, 10);
    EXPECT_EQ(memcmp(&before, &t, sizeof t), 0);
}

// --- Timers and transfers --------------------------------------------------

TEST(OsShimTimer, PostsAtOnceWhateverTheCountdownAndAFullQueueDropsIt) {
    // One slot: the first timer fills it and the second finds it full. The second call still
    // returns 0, so a caller cannot learn from the result that its message was dropped.
    TestQueue q(1);
    OSTimer timer;
    memset(&timer, 0xA5, sizeof timer);
    u32 pumped = g_PortFramesPumped;

    EXPECT_EQ(osSetTimer(&timer, (OSTime)osClockRate * 10, 5, &q.mq, MSG(42)), 0);
    EXPECT_EQ(q.mq.validCount, 1);
    EXPECT_EQ(q.ring[0], MSG(42));
    EXPECT_EQ(timer.next, nullptr);
    EXPECT_EQ(timer.prev, nullptr);
    // The record keeps the requested countdown and interval even though the message has already
    // been posted. These checks must come before the second osSetTimer, which reuses the same
    // record.
    EXPECT_EQ(timer.value, (OSTime)osClockRate * 10);
    EXPECT_EQ(timer.interval, 5u);
    EXPECT_EQ(timer.mq, &q.mq);
    EXPECT_EQ(timer.msg, MSG(42));

    EXPECT_EQ(osSetTimer(&timer, 0, 0, &q.mq, MSG(43)), 0);
    EXPECT_EQ(q.mq.validCount, 1);
    EXPECT_EQ(q.ring[0], MSG(42));
    EXPECT_EQ(g_PortFramesPumped, pumped) << "a timer never waits for room";
}

TEST(OsShimPi, DmaCopiesEitherWayFillsTheMessageAndPostsIt) {
    struct Case {
        const char *what;
        s32 direction;
    };
    const Case cases[] = {{"read: device to memory", OS_READ}, {"write: memory to device", OS_WRITE}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        u8 dev[32], dram[32];
        for (int i = 0; i < 32; i++) {
            // The two buffers share no byte value (0 to 31 against 0x80 to 0x9F), so a copy in the
            // wrong direction cannot pass unnoticed.
            dev[i] = (u8)i;
            dram[i] = (u8)(0x80 + i);
        }
        const u8 *src = c.direction == OS_READ ? dev : dram;
        const u8 *dst = c.direction == OS_READ ? dram : dev;
        u8 expected[32];
        // Start from the destination's old contents and replace the first 20 bytes. For a read
        // this gives 0 to 19 followed by the untouched 0x94 to 0x9F.
        memcpy(expected, dst, sizeof expected);
        memcpy(expected, src, 20);

        TestQueue q(1);
        OSIoMesg io;
        memset(&io, 0xA5, sizeof io);
        // The device address is a host pointer squeezed into 32 bits, which works only while the
        // buffers lie below 4 GiB, as in a 32-bit process.
        EXPECT_EQ(osPiStartDma(&io, 0, c.direction, (u32)(uintptr_t)dev, dram, 20, &q.mq), 0);

        EXPECT_EQ(memcmp(dst, expected, sizeof expected), 0) << "20 bytes copied, the rest untouched";
        EXPECT_EQ(io.hdr.retQueue, &q.mq);
        EXPECT_EQ(io.hdr.status, 0);
        EXPECT_EQ(io.dramAddr, (void *)dram);
        EXPECT_EQ(io.devAddr, (u32)(uintptr_t)dev);
        EXPECT_EQ(io.size, 20u);
        ASSERT_EQ(q.mq.validCount, 1);
        // The reply is the address of the request record itself, so that record has to live until
        // the receiver has taken the message.
        EXPECT_EQ(q.ring[0], (OSMesg)&io);
    }
}

TEST(OsShimPi, AFullReplyQueueDropsTheReplyButTheCopyIsDone) {
    u8 dev[8] = {1, 2, 3, 4, 5, 6, 7, 8}, dram[8] = {};
    TestQueue q(1, 1);
    OSIoMesg io;
    EXPECT_EQ(osPiStartDma(&io, 0, OS_READ, (u32)(uintptr_t)dev, dram, 8, &q.mq), 0);
    EXPECT_EQ(memcmp(dram, dev, 8), 0);
    EXPECT_EQ(q.mq.validCount, 1);
    EXPECT_EQ(q.ring[0], MSG(1));

    // Without a message record the copy alone happens.
    u8 again[8] = {};
    EXPECT_EQ(osPiStartDma(nullptr, 0, OS_READ, (u32)(uintptr_t)dev, again, 8, &q.mq), 0);
    EXPECT_EQ(memcmp(again, dev, 8), 0);

    // Starts with all bits set so that the zero below must have been written by the call.
    u32 io32 = 0xFFFFFFFF;
    EXPECT_EQ(osPiReadIo(0x1000, &io32), 0);
    EXPECT_EQ(io32, 0u);
    EXPECT_EQ(osPiReadIo(0x1000, nullptr), 0);
}

// --- Event table -----------------------------------------------------------

TEST(OsShimEvent, TwentyThreeEventsAreStoredAndLargerNumbersIgnored) {
    TestQueue q(1);
    osSetEventMesg(0, &q.mq, MSG(10));
    osSetEventMesg(OS_NUM_EVENTS - 1, &q.mq, MSG(22));
    osSetEventMesg(OS_NUM_EVENTS, &q.mq, MSG(23));
    // The largest unsigned number also catches a signed bounds check, which would see -1 and
    // accept it as below the limit.
    osSetEventMesg(0xFFFFFFFFu, &q.mq, MSG(24));

    struct Case {
        u32 event;
        OSMesgQueue *mq;
        OSMesg msg;
    };
    const Case cases[] = {
        {0, &q.mq, MSG(10)},
        {OS_NUM_EVENTS - 1, &q.mq, MSG(22)},
        {OS_NUM_EVENTS, nullptr, nullptr},
        {0xFFFFFFFFu, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.event);
        // Non-null starting values prove that a lookup of an ignored event writes null to both
        // outputs instead of leaving them alone.
        OSMesgQueue *mq = (OSMesgQueue *)0x1;
        OSMesg msg = MSG(1);
        portOsGetEventMesg(c.event, &mq, &msg);
        EXPECT_EQ(mq, c.mq);
        EXPECT_EQ(msg, c.msg);
    }
    // Either out-pointer may be absent.
    OSMesg msg = nullptr;
    portOsGetEventMesg(OS_NUM_EVENTS - 1, nullptr, &msg);
    EXPECT_EQ(msg, MSG(22));
    portOsGetEventMesg(0, nullptr, nullptr);

    // The table keeps a pointer to `q`, which dies with this test. Clearing both entries stops a
    // later event from posting to a dead queue.
    osSetEventMesg(0, nullptr, nullptr);
    osSetEventMesg(OS_NUM_EVENTS - 1, nullptr, nullptr);
}

// --- Clock -----------------------------------------------------------------

TEST(OsShimClock, CountsFromMicrosecondsAreExactAndNeverOverflowInTheMiddle) {
    struct Case {
        u64 us;
        // Only the final result may wrap, not the product on the way. 1 us gives 46.875, cut to
        // 46. For 2^63 us the exact result is 23.4375 * 2^64, and the part left after wrapping is
        // 0.4375 * 2^64 = 8070450532247928832.
        u64 counts;  // floor(us * 46875 / 1000) modulo 2^64
    };
    const Case cases[] = {
        {0, 0},
        {1, 46},
        {999, 46828},
        {1000, 46875},
        {1001, 46921},
        {1000000, 46875000},
        // Just below and above where us * 46875 no longer fits 64 bits.
        {393530540239137ull, 18446744073709546ull},
        {393530540239138ull, 18446744073709593ull},
        {100000000000000000ull, 4687500000000000000ull},
        {0x8000000000000000ull, 8070450532247928832ull},
        {0xFFFFFFFFFFFFFFFFull, 16140901064495857617ull},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.us);
        EXPECT_EQ(portOsCountsFromUs(c.us), c.counts);
    }
}

// Sleeps relative to now. When a signal interrupts the sleep, the time left is written back into
// `ts` and the loop sleeps just that remainder. `ms` must not be negative.
static void sleepMs(long ms) {
    struct timespec ts = {ms / 1000, (ms % 1000) * 1000000L};
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, &ts) != 0) {
    }
}

TEST(OsShimClock, ReadsAHundredMillisecondsApartDifferByAbout4687500) {
    // Bracket each read with the port's clock so the bound does not depend on
    // how busy the machine is.
    u64 outerStart = portProfNow();
    u32 a = osGetCount();
    u64 innerStart = portProfNow();
    sleepMs(100);
    u64 innerEnd = portProfNow();
    u32 b = osGetCount();
    u64 outerEnd = portProfNow();

    // Unsigned subtraction gives the right distance even if the 32-bit count wraps between the
    // reads.
    u32 delta = b - a;
    // 100 ms is 100000 us * 46.875 = 4687500 counts. One microsecond is just under 47 counts, so
    // 94 allows for two readings cut to whole microseconds.
    EXPECT_GE(delta, 4687500u - 94u);
    // The inner span lies within the two counter reads and the outer span encloses them, which
    // bounds `delta` from below and above.
    EXPECT_GE(delta + 47u, (u32)portOsCountsFromUs(innerEnd - innerStart));
    EXPECT_LE(delta, (u32)portOsCountsFromUs(outerEnd - outerStart) + 47u);

    // osGetCount is the low word of osGetTime.
    OSTime t = osGetTime();
    u32 c = osGetCount();
    // If the count were behind the time's low word, the unsigned difference would wrap to a huge
    // value and fail too.
    EXPECT_LT(c - (u32)t, OS_COUNTS_PER_SECOND);
}

#undef MSG
