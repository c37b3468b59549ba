// The reliable channel: order, duplicates, the window, wrap, resends.
#include "net/net_test_util.h"

#include "net/net_reliable.h"

#include <string.h>

// Shared by all tests here, each of which resets it before use; some then set its counters
// directly.
static NetReliable sRel;

// Collects the sequence numbers a flush emits. Nothing empties it automatically, so clear it
// before each flush that is to be checked.
static std::vector<u32> sEmitted;
static void recordEmit(void *, u32 seq, u32, const u8 *, s32) { sEmitted.push_back(seq); }

// The single payload byte is the tag, so popped values show which message came out.
static void data(u32 seq, u8 tag) { netReliableOnData(&sRel, seq, &tag, 1); }

// Pops until the result is no longer 1, so it suits only the one-byte messages made by data().
static std::vector<int> popAll(void) {
    std::vector<int> out;
    u8 buf[8];
    while (netReliablePop(&sRel, buf, sizeof buf) == 1)
        out.push_back(buf[0]);
    return out;
}

// Message 2 is held until 1 fills the gap, then both are delivered. The acknowledgement is the
// next number expected, here 3.
TEST(NetReliable, DeliversInOrderAcrossAGap) {
    netReliableReset(&sRel);
    data(0, 0);
    EXPECT_EQ(popAll(), std::vector<int>{0});
    u8 buf[8];
    EXPECT_EQ(netReliablePop(&sRel, buf, sizeof buf), -1);
    data(2, 2);
    EXPECT_TRUE(popAll().empty());
    data(1, 1);
    EXPECT_EQ(popAll(), (std::vector<int>{1, 2}));
    EXPECT_EQ(netReliableAck(&sRel), 3u);

    // A duplicate of a delivered message only asks for an acknowledgement.
    EXPECT_EQ(netReliableTakeAckDue(&sRel), 1);
    // Taking the due flag also clears it, so the 1 read after the duplicate can only come from
    // that duplicate.
    EXPECT_EQ(netReliableTakeAckDue(&sRel), 0);
    data(1, 9);
    EXPECT_EQ(netReliableTakeAckDue(&sRel), 1);
    EXPECT_TRUE(popAll().empty());
}

// The window covers the expected number and the 31 after it, counted modulo 2^32: 4294967295 + 31
// is 30, which is stored, while 31 is one too far. A number already passed, such as 99 when 100 is
// expected, is not stored.
TEST(NetReliable, ReceiveWindowEdgesAndWrap) {
    const struct {
        u32 expected, seq;
        bool stored;
    } cases[] = {
        {0, 31, true},
        {0, 32, false},
        {100, 131, true},
        {100, 132, false},
        {100, 99, false},
        {4294967295u, 30, true},  // +31 across the wrap
        {4294967295u, 31, false}, // +32 across the wrap
    };
    for (const auto &c : cases) {
        netReliableReset(&sRel);
        sRel.nextExpected = c.expected;
        data(c.seq, 1);
        // A message lives in the slot given by the low five bits of its number, so 131 is looked
        // up in slot 3.
        EXPECT_EQ(sRel.in[c.seq & 31].used != 0, c.stored) << c.expected << " " << c.seq;
    }

    netReliableReset(&sRel);
    sRel.nextExpected = 4294967295u;
    data(0, 'b');
    data(4294967295u, 'a');
    EXPECT_EQ(popAll(), (std::vector<int>{'a', 'b'}));
}

// Numbers are given out on queueing, so 32 messages use 0 to 31 and acknowledging 33 is ignored.
// Acknowledging 1 frees number 0 and lets number 32 in; after that the same 33 is valid and frees
// everything.
TEST(NetReliable, FullWindowRefusesUntilAcknowledged) {
    netReliableReset(&sRel);
    u8 m = 0;
    for (int i = 0; i < 32; i++)
        ASSERT_EQ(netReliableQueue(&sRel, &m, 1), 1);
    EXPECT_EQ(netReliableQueue(&sRel, &m, 1), 0);
    EXPECT_EQ(netReliableWindowFull(&sRel), 1);
    // An acknowledgement of numbers never sent frees nothing.
    netReliableOnAck(&sRel, 33);
    EXPECT_EQ(netReliableWindowFull(&sRel), 1);
    netReliableOnAck(&sRel, 1);
    EXPECT_EQ(netReliableWindowFull(&sRel), 0);
    EXPECT_EQ(netReliableQueue(&sRel, &m, 1), 1);
    EXPECT_EQ(netReliableQueue(&sRel, &m, 1), 0);
    // Everything sent, acknowledged at once: the window is free again.
    netReliableOnAck(&sRel, 33);
    EXPECT_EQ(netReliableWindowFull(&sRel), 0);
    static u8 big[NET_MSG_MAX + 1];
    netReliableReset(&sRel);
    EXPECT_EQ(netReliableQueue(&sRel, big, NET_MSG_MAX + 1), 0);
    EXPECT_EQ(netReliableQueue(&sRel, big, NET_MSG_MAX), 1);
}

// The four messages sit in slots 30, 31, 0 and 1, so a flush that walked the slots from 0 would
// emit them in the wrong order. They go out at 0, not at 99, and again at 100.
TEST(NetReliable, ResendsEvery100MsInSequenceOrder) {
    netReliableReset(&sRel);
    // Start near the wrap so the window's oldest slot is not slot 0.
    sRel.nextSeq = 4294967294u;
    u8 m = 0;
    for (int i = 0; i < 4; i++)
        netReliableQueue(&sRel, &m, 1);
    const struct {
        double now;
        std::vector<u32> sent;
    } steps[] = {
        {0, {4294967294u, 4294967295u, 0, 1}},
        {99, {}},
        {100, {4294967294u, 4294967295u, 0, 1}},
    };
    for (const auto &s : steps) {
        sEmitted.clear();
        netReliableFlush(&sRel, s.now, recordEmit, nullptr);
        EXPECT_EQ(sEmitted, s.sent) << s.now;
    }
    // Cumulative: an acknowledgement of 0 frees the two before the wrap.
    netReliableOnAck(&sRel, 0);
    // At 200 another 100 ms have passed since the last sending, so whatever is still
    // unacknowledged must go out again.
    sEmitted.clear();
    netReliableFlush(&sRel, 200, recordEmit, nullptr);
    EXPECT_EQ(sEmitted, (std::vector<u32>{0, 1}));
}
