// Event and message rings: bounds, order, held messages, wrap.
#include "net/net_test_util.h"

#include <string.h>

// Both rings are shared by the tests in this file, so a test clears the ring it uses before the
// first push.
static NetEventQueue sEvents;
static NetMessageQueue sMessages;

// The ring holds 32 events and refuses the newest when full: peers 0 to 31 stay and 32 is dropped.
// A closing event gets no special place either, and each of the two drops logs its own line.
TEST(NetQueue, The33rdEventIsDroppedAndLogged) {
    netEventQueueClear(&sEvents);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 33; i++) {
        NetEvent ev = netEventMake(NET_EV_RTT, i, "x");
        netEventQueuePush(&sEvents, &ev);
    }
    NetEvent ev = netEventMake(NET_EV_CLOSED, 0, nullptr);
    netEventQueuePush(&sEvents, &ev);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("qv: net: event queue full - dropped event 8\n"), std::string::npos);
    EXPECT_NE(log.find("qv: net: event queue full - dropped event 9\n"), std::string::npos);
    for (int i = 0; i < 32; i++) {
        ASSERT_EQ(netEventQueuePop(&sEvents, &ev), 1);
        EXPECT_EQ(ev.peer, i);
    }
    EXPECT_EQ(netEventQueuePop(&sEvents, &ev), 0);
}

// A text of 200 characters keeps its first 95, and a null text becomes an empty string rather than
// a null pointer.
TEST(NetQueue, EventTextIsCutTo95) {
    const std::string longText(200, 'r');
    NetEvent ev = netEventMake(NET_EV_ERROR, 3, longText.c_str());
    EXPECT_EQ(strlen(ev.text), 95u);
    EXPECT_EQ(ev.peer, 3);
    EXPECT_EQ(ev.self, 0);
    EXPECT_EQ(ev.lobbies, nullptr);
    EXPECT_STREQ(netEventMake(NET_EV_READY, 0, nullptr).text, "");
}

// NET_MSG_MAX itself is accepted; one byte more, or a negative length, is refused. The empty log
// shows that a bad length is not reported as a full queue.
TEST(NetQueue, MessageLengthBounds) {
    static u8 data[NET_MSG_MAX + 1];
    netMessageQueueClear(&sMessages);
    testing::internal::CaptureStderr();
    EXPECT_EQ(netMessageQueuePush(&sMessages, 2, NET_CH_RELIABLE, data, NET_MSG_MAX, 0), 1);
    EXPECT_EQ(netMessageQueuePush(&sMessages, 2, NET_CH_RELIABLE, data, NET_MSG_MAX + 1, 0), 0);
    EXPECT_EQ(netMessageQueuePush(&sMessages, 2, NET_CH_RELIABLE, data, -1, 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The last argument of a push is the time the message falls due. At 120 "b" (due at 100) is ready,
// but "a" (due at 150) is ahead of it, so the pop returns -1. At 150 both come out in the order
// they were pushed, even though their channels differ.
TEST(NetQueue, AnOlderHeldMessageHoldsBackANewerDueOne) {
    netMessageQueueClear(&sMessages);
    netMessageQueuePush(&sMessages, 2, NET_CH_RELIABLE, (const u8 *)"a", 1, 150);
    netMessageQueuePush(&sMessages, 3, NET_CH_UNRELIABLE, (const u8 *)"b", 1, 100);
    u8 buf[4];
    s32 from = 0;
    NetChannel ch = NET_CH_RELIABLE;
    EXPECT_EQ(netMessageQueuePop(&sMessages, 120, &from, &ch, buf, sizeof buf), -1);
    ASSERT_EQ(netMessageQueuePop(&sMessages, 150, &from, &ch, buf, sizeof buf), 1);
    EXPECT_EQ(buf[0], 'a');
    ASSERT_EQ(netMessageQueuePop(&sMessages, 150, &from, &ch, buf, sizeof buf), 1);
    EXPECT_EQ(buf[0], 'b');
    EXPECT_EQ(from, 3);
    EXPECT_EQ(ch, NET_CH_UNRELIABLE);
    EXPECT_EQ(netMessageQueuePop(&sMessages, 150, &from, &ch, buf, sizeof buf), -1);
}

// Popping 100 bytes into a buffer of 60 returns 60, and the next pop finds nothing, so the other
// 40 bytes are lost with the message. The sender and channel outputs may be null.
TEST(NetQueue, CutPopRemovesTheWholeMessageAndTheRingWraps) {
    netMessageQueueClear(&sMessages);
    u8 data[100], buf[60];
    memset(data, 7, sizeof data);
    netMessageQueuePush(&sMessages, 2, NET_CH_RELIABLE, data, 100, 0);
    EXPECT_EQ(netMessageQueuePop(&sMessages, 0, nullptr, nullptr, buf, sizeof buf), 60);
    EXPECT_EQ(netMessageQueuePop(&sMessages, 0, nullptr, nullptr, buf, sizeof buf), -1);

    netMessageQueueClear(&sMessages);
    // Fills all 64 places, frees the ten oldest and stores 100 to 109 in their room, so the ring
    // is full again with its contents running past the end of the storage.
    for (int i = 0; i < 64; i++)
        ASSERT_EQ(netMessageQueuePush(&sMessages, i, NET_CH_RELIABLE, data, 1, 0), 1);
    for (int i = 0; i < 10; i++)
        netMessageQueuePop(&sMessages, 0, nullptr, nullptr, buf, sizeof buf);
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(netMessageQueuePush(&sMessages, 100 + i, NET_CH_RELIABLE, data, 1, 0), 1);
    // A flood against the full ring is one line, until a message is stored again.
    testing::internal::CaptureStderr();
    for (int i = 0; i < 40; i++)
        EXPECT_EQ(netMessageQueuePush(&sMessages, 999, NET_CH_RELIABLE, data, 1, 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "qv: net: message queue full - dropped a message\n");
    s32 from = -1;
    // Senders 10 to 63 must come out first and then 100, which proves that order survives the wrap
    // and that none of the refused 999s got in.
    for (int i = 10; i < 64; i++) {
        netMessageQueuePop(&sMessages, 0, &from, nullptr, buf, sizeof buf);
        EXPECT_EQ(from, i);
    }
    netMessageQueuePop(&sMessages, 0, &from, nullptr, buf, sizeof buf);
    EXPECT_EQ(from, 100);
    testing::internal::CaptureStderr();
    // This successful push re-arms the log line. The ring then holds 10 messages, the loop adds 54
    // more to fill it, and the next refusal is reported once again.
    EXPECT_EQ(netMessageQueuePush(&sMessages, 998, NET_CH_RELIABLE, data, 1, 0), 1);
    while (sMessages.count < NET_MESSAGE_QUEUE_CAP)
        netMessageQueuePush(&sMessages, 997, NET_CH_RELIABLE, data, 1, 0);
    EXPECT_EQ(netMessageQueuePush(&sMessages, 999, NET_CH_RELIABLE, data, 1, 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "qv: net: message queue full - dropped a message\n");
}
