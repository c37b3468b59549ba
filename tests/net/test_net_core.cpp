// The net core: codec, transport choice, the tick's bounds, routing and the
// lag switch, over the scripted transport.
#include "net/net_test_util.h"

#include "net/net_session.h"

#include <string.h>

// Checks the layer below the session: the byte writer and reader, the build id, the choice of
// transport, and the tick that moves events and messages from the transport to their handlers. The
// codec tests need no fixture. The others use the scripted transport, and those that tick first
// host a room or call netSessionLeave, because an untouched core leaves the transport alone.
// Routing is observed through a dispatch hook that appends to sDispatched.
TEST(NetCodec, WritesLittleEndianAndFailsForGood) {
    u8 buf[8];
    NetWriter w;
    netWriterInit(&w, buf, sizeof buf);
    netWriteU8(&w, 'L');
    netWriteU16(&w, 0x1234);
    netWriteU32(&w, 0xA1B2C3D4u);
    EXPECT_EQ(w.len, 7);
    EXPECT_EQ(memcmp(buf, "L\x34\x12\xD4\xC3\xB2\xA1", 7), 0);
    // Seven of the eight bytes are used and two are needed. A write that does not fit leaves
    // nothing behind, so len stays at 7 instead of taking the last byte.
    netWriteU16(&w, 1); // one byte short
    EXPECT_TRUE(w.failed);
    EXPECT_EQ(w.len, 7);
    netWriteU8(&w, 1); // would fit, but the writer has failed
    EXPECT_EQ(w.len, 7);

    // A string's length byte is clamped to 255; null writes length 0.
    u8 big[300];
    // Initialising again clears the failure, so the same writer can be reused.
    netWriterInit(&w, big, sizeof big);
    std::string s(400, 'a');
    netWriteString(&w, s.c_str());
    netWriteString(&w, nullptr);
    EXPECT_FALSE(w.failed);
    // 400 letters become a length byte and 255 letters; the null string adds its own length byte
    // at index 256.
    EXPECT_EQ(w.len, 1 + 255 + 1);
    EXPECT_EQ(big[0], 255);
    EXPECT_EQ(big[256], 0);
}

TEST(NetCodec, ReadsCutShortFailForGood) {
    const u8 msg[] = {5, 'A', 'n', 'n', 'a', 'b', 0x34, 0x12};
    NetReader r;
    netReaderInit(&r, msg, sizeof msg);
    char name[4];
    // Three letters fit beside the terminator, yet the reader steps over all five, so the next
    // read starts at 0x34 and gives 0x1234.
    netReadString(&r, name, sizeof name); // keeps cap - 1
    EXPECT_STREQ(name, "Ann");
    EXPECT_EQ(netReadU16(&r), 0x1234u);
    EXPECT_EQ(netReaderRemaining(&r), 0);
    EXPECT_EQ(netReadU8(&r), 0u);
    EXPECT_TRUE(r.failed);

    // A string whose bytes are not all there is empty, and so is all after it.
    const u8 cut[] = {9, 'x', 'y', 1};
    netReaderInit(&r, cut, sizeof cut);
    // Filled beforehand so that a read which left the buffer untouched would show. The length byte
    // asks for 9 bytes and 3 follow.
    strcpy(name, "zz");
    netReadString(&r, name, sizeof name);
    EXPECT_STREQ(name, "");
    EXPECT_TRUE(r.failed);
    // Bytes are still left in the message, but a failed reader gives 0 for them too.
    EXPECT_EQ(netReadU8(&r), 0u);
}

TEST(NetCodec, BuildIdTurnsBlanksToUnderscores) {
    char id[NET_BUILD_ID_CHARS];
    // The two blanks in "Dec  7" become two underscores; runs are not shortened.
    netCoreFormatBuildId(id, sizeof id, "36-20261207", "Dec  7 2026", "20:56:50");
    EXPECT_STREQ(id, "36-20261207|Dec__7_2026_20:56:50");
    EXPECT_EQ(strchr(netCoreBuildId(), ' '), nullptr);
    // These are pointers, so the check is that both calls return the same buffer.
    EXPECT_EQ(netCoreBuildId(), netCoreBuildId());
}

class NetCore : public NetFixture {};

TEST_F(NetCore, IdleTickTouchesNoTransportAndLeaveWakesIt) {
    tick();
    EXPECT_EQ(fakeNet().updates, 0);
    EXPECT_EQ(fakeNet().polls, 0);
    netSessionLeave(); // never opened: idle, and the tick runs from now on
    EXPECT_EQ(netSessionState(), NET_SESSION_IDLE);
    tick();
    EXPECT_EQ(fakeNet().updates, 1);
}

TEST_F(NetCore, TickTakesAtMost64EventsAnd256Messages) {
    netSessionLeave();
    // Both limits hold per tick: 70 - 64 leaves 6 events and 300 - 256 leaves 44 messages. The
    // rest waits in the transport's queues for the next tick.
    for (int i = 0; i < 70; i++)
        event(NET_EV_RTT, 9, nullptr);
    for (int i = 0; i < 300; i++)
        message(2, netBytes("X"));
    tick();
    EXPECT_EQ(fakeNet().events.size(), 6u);
    EXPECT_EQ(fakeNet().inbox.size(), 44u);
    tick();
    EXPECT_TRUE(fakeNet().events.empty());
    EXPECT_TRUE(fakeNet().inbox.empty());
}

// The hook is a plain function pointer with no context argument, hence file scope. The list
// outlives a test, so its users clear it first.
static std::vector<std::string> sDispatched;
static void recordDispatch(s32 from, const u8 *data, s32 len) {
    sDispatched.push_back(std::to_string(from) + ":" + std::string((const char *)data, (size_t)len));
}

TEST_F(NetCore, RoutesByFirstByteAndSkipsEmptyMessages) {
    sDispatched.clear();
    netCoreTestSetDispatchHook(recordDispatch);
    hostRoom();
    message(2, {});
    message(2, netBytes("X"));
    message(2, netBytes("C")); // reaches the session with nothing to read: ignored
    tick();
    // An empty message has no first byte to route by and never reaches the hook.
    EXPECT_EQ(sDispatched, (std::vector<std::string>{"2:X", "2:C"}));
    EXPECT_EQ(netSessionChatCount(), 0);
}

TEST_F(NetCore, LagHoldsOnlyMatchTraffic) {
    // Set before anything ticks, so that the first use of the lag finds it.
    setenv("QV_NETLAG", "100", 1);
    sDispatched.clear();
    netCoreTestSetDispatchHook(recordDispatch);
    testing::internal::CaptureStderr();
    netSessionLeave();
    gNetTestNowMs = 1000;
    const char *held[] = {"F", "I", "K", "N"};
    for (const char *t : held)
        message(2, netBytes(t));
    message(2, netBytes("L"));
    message(2, netBytes("G"));
    tick();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("qv: net: QV_NETLAG: holding every match message 100 ms (testing)\n"), std::string::npos);
    EXPECT_EQ(sDispatched, (std::vector<std::string>{"2:L", "2:G"}));
    // Taken in at 1000 with 100 ms of lag, the four are due at 1100. They then come out in the
    // order they arrived, behind the 'L' and 'G' that were never held.
    gNetTestNowMs = 1099;
    tick();
    EXPECT_EQ(sDispatched.size(), 2u);
    gNetTestNowMs = 1100;
    tick();
    EXPECT_EQ(sDispatched, (std::vector<std::string>{"2:L", "2:G", "2:F", "2:I", "2:K", "2:N"}));
}

TEST_F(NetCore, LagSwitchTable) {
    const struct {
        const char *value;
        s32 ms;
    } cases[] = {{"0", 0}, {"-40", 0}, {"abc", 0}, {"", 0}, {"25", 25}};
    for (const auto &c : cases) {
        setenv("QV_NETLAG", c.value, 1);
        // Makes the next netLagMs call read the variable anew; without it the earlier value would
        // stand.
        netCoreTestReset();
        testing::internal::CaptureStderr();
        EXPECT_EQ(netLagMs(), c.ms) << c.value;
        // Asked twice because the notice must be logged once per reset: "25" gives one line, not
        // two, and values that mean no lag give none.
        EXPECT_EQ(netLagMs(), c.ms) << c.value;
        const std::string log = testing::internal::GetCapturedStderr();
        const size_t lines = c.ms > 0 ? 1u : 0u;
        size_t seen = 0;
        for (size_t p = log.find("QV_NETLAG"); p != std::string::npos; p = log.find("QV_NETLAG", p + 1))
            seen++;
        EXPECT_EQ(seen, lines) << c.value;
    }
}

TEST_F(NetCore, TransportSwitchRules) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(netCoreUseTransport(fakeTransport()), 1); // the same: no leave
    EXPECT_EQ(netCoreUseTransport(nullptr), 0);
    hostRoom();
    EXPECT_EQ(netCoreUseTransport(netTransportLan()), 0); // in a room
    EXPECT_EQ(netCoreTransport(), fakeTransport());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("qv: net: transport: fake\n"), std::string::npos);
    // Neither choosing the current transport again nor the two refusals may make the transport
    // leave.
    EXPECT_EQ(std::count(fakeNet().calls.begin(), fakeNet().calls.end(), "leave"), 0);

    // The default, chosen lazily, is "lan" (web exists only as a name).
    netSessionTestReset();
    netCoreTestReset();
    EXPECT_EQ(netTransportWeb(), nullptr);
    ASSERT_NE(netCoreTransport(), nullptr);
    EXPECT_STREQ(netCoreTransport()->name, "lan");
}

TEST_F(NetCore, FailedOrEmptyWriterIsNotSent) {
    u8 buf[2];
    NetWriter w;
    netWriterInit(&w, buf, sizeof buf);
    // The type byte fits in the two bytes and the number does not, so the writer fails with 'C'
    // already in place, which the log can name. The empty writer shares this buffer but has length
    // 0, so its type is logged as ?.
    netWriteU8(&w, 'C');
    netWriteU32(&w, 1);
    NetWriter empty;
    netWriterInit(&empty, buf, sizeof buf);
    testing::internal::CaptureStderr();
    netCoreSend(0, NET_CH_RELIABLE, &w);
    netCoreSend(0, NET_CH_RELIABLE, &empty);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(fakeNet().sent.empty());
    EXPECT_NE(log.find("qv: net: dropped an oversized message (type C)\n"), std::string::npos);
    EXPECT_NE(log.find("qv: net: dropped an oversized message (type ?)\n"), std::string::npos);
}
