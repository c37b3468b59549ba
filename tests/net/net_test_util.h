// What the netplay tests share: a fake clock, a scripted transport that
// records what the session asks of it, and a fixture that starts each test
// from a fresh core and session with the fake transport current.
#pragma once

#include "net/net_core.h"
#include "net/net_frame.h"
#include "net/net_queue.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

extern double gNetTestNowMs;
double netTestClock(void);

struct FakeMessage {
    s32 peer; // sent: the addressee; received: the sender
    NetChannel ch;
    std::vector<u8> bytes;
};

struct FakeNet {
    std::deque<NetEvent> events;
    std::deque<FakeMessage> inbox;
    std::vector<FakeMessage> sent;
    std::vector<std::string> calls; // "open", "host <name> <max>", "join <id>", "list", "leave", "advertise <n>"
    int updates = 0, polls = 0, recvs = 0;
    // What a host or join request answers: self and host ids of the JOINED event.
    s32 joinSelf = 2;
};

FakeNet &fakeNet(void);
const NetTransport *fakeTransport(void);

std::vector<u8> netBytes(const std::string &s);

// Appends v to a message, least significant byte first (the wire's order).
inline void le32(std::vector<u8> &b, u32 v) {
    for (int i = 0; i < 4; i++) b.push_back((u8)(v >> (8 * i)));
}

// Tests that bind the LAN host ports 27077-27080 hold this lock (a file lock,
// so test processes running side by side take turns); the descriptor to
// close, or -1. When the lock was not free within testWaitLimitSec() (another
// test command's LAN test holds it), *busy names the holder for the test to
// skip with (without busy that is a failure); other failures are reported.
int netTestLockLanPorts(std::string *busy = nullptr);

// The LAN host ports nothing on this machine holds now, opened as the host
// opens them; *held lists the others with their holders ("27077 held by
// QVMP (pid 4242)"): a game hosting a room beside the tests holds one.
std::vector<u16> netTestFreeLanPorts(std::string *held);
// The process holding UDP port `port` ("QVMP (pid 4242)"), or a sentence
// saying why it cannot be named.
std::string netTestUdpPortHolder(u16 port);

struct NetTestLan {
    bool up(void);
    void down(void);
    std::vector<NetEvent> events(void);
    // Loopback datagrams are queued at once; a little slack either side.
    void update(void);
    const NetTransport *lan = nullptr;
    int lockFd = -1;
    std::string busy;
};
// An 'I' or 'F' of a match: frames for ticks first.. (no pacing values).
std::vector<u8> netTestFramesMessage(char type, u32 matchId, s32 first, const std::vector<NetFrame> &frames);
// The host's (peer 1, slot 0) lobby state giving guest peer 2 slot 1, unready.
std::vector<u8> netTestLobbyStateTwoMembers(void);
// The sent messages whose first byte is type.
std::vector<FakeMessage> fakeSentOfType(char type);

class NetFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    void tick(void);
    void event(NetEventType type, s32 peer, const char *text, s32 value = 0);
    void message(s32 from, const std::vector<u8> &bytes, NetChannel ch = NET_CH_RELIABLE);
    // Hosts a room named name (this machine peer 1), one tick.
    void hostRoom(const char *name = "Den");
    // Joins a room as peer self (the host 1), one tick.
    void joinRoom(s32 self = 2);
};
