// The "net" console command over the scripted transport: the status print
// in and out of a room, the subcommands and their refusals, the transport
// choice, the loopback room with its lag, and the auto mode on a host and
// on a guest.
#include "net/net_test_util.h"

#include "core/port_console_internal.h"
#include "game/menu/menu_frontend.h"
#include "game/menu/mpsetup.h"
#include "net/net_console.h"
#include "net/net_match.h"
#include "net/net_session.h"
#include "port_net.h"

#include <stdlib.h>
#include <string.h>

#include <functional>

namespace {

// Runs the net console command against the scripted transport and compares the exact text it logs,
// the session's state and the messages sent. Most input goes through net(), which calls
// portNetConsole and returns what reached stderr; peers are played by queuing events and messages
// on the fake transport and running a tick. The loopback and auto tests run portNetTick instead of
// the fixture's tick. Console, match state, gamemode and loopback lag are shared globals, so they
// are reset or put back around each test.
class NetConsole : public NetFixture {
  protected:
    void SetUp() override {
        NetFixture::SetUp();
        netConsoleTestReset();
        netMatchTestReset();
        keepMode = gamemode;
    }
    void TearDown() override {
        // A test's "net loop <ms>" and its gamemode would otherwise outlast the test. These go
        // back before the fixture takes its own state down.
        netConsoleTestReset();
        netMatchTestReset();
        gamemode = keepMode;
        netLoopbackSetLag(0);
        NetFixture::TearDown();
    }
    // What a command (or anything) logs.
    std::string logOf(const std::function<void()> &f) {
        // googletest allows one stderr capture at a time, so f must not capture by itself and
        // logOf calls cannot be nested.
        testing::internal::CaptureStderr();
        f();
        return testing::internal::GetCapturedStderr();
    }
    // A null rest stands for a command typed without an argument, which differs from an empty one.
    // Callers that drop the result still have the output swallowed by the capture.
    std::string net(const char *sub, const char *rest = nullptr) {
        return logOf([&] { portNetConsole(sub, rest); });
    }
    // The host's lobby state giving this guest (peer 2) slot 1.
    void slotFromHost(void) { message(1, netTestLobbyStateTwoMembers()); }
    size_t sentCount(char type) { return fakeSentOfType(type).size(); }
    s32 keepMode = 0;
};

// The literals join into one line with a single newline at its end; the lobby status does not
// carry it.
const char *const kCommands =
    "qv: net: commands: net name <you> | net host [name] | net list | net join <id> | net say <text> | net ready | "
    "net unready | net start | net leave | net transport <web|lan|loopback> | net auto [players] | net loop [lag "
    "ms]\n";

TEST_F(NetConsole, StatusOutsideAndInsideARoom) {
    net("name", "Ann");
    // Outside a room the lobby prints as - with an empty name. A null subcommand, "status" and the
    // console's own command word must all give this same text.
    const std::string outside = "qv: net: fake transport | state 0 | lobby - \"\" | you are Ann\n" + std::string(kCommands);
    EXPECT_EQ(net(nullptr), outside);
    EXPECT_EQ(net("status"), outside);
    // The console's command word is matched in any case, the subcommand exactly.
    EXPECT_EQ(logOf([] { conExecute("NET status"); }), outside);
    EXPECT_EQ(logOf([] { conExecute("net STATUS"); }), "qv: net: unknown \"STATUS\" - try: net status\n");

    net("host", "Den");
    tick();
    // All of this is taken in by one tick. Bob has to be a member before his 'R' is read, so the
    // READY below also depends on events being handled before messages.
    event(NET_EV_PEER_JOINED, 2, "Bob");
    event(NET_EV_LINK, 2, nullptr, NET_LINK_RELAYED);
    event(NET_EV_RTT, 2, nullptr, 37);
    message(2, {'R', 1});
    tick();
    // The host's own row says "host you" where Bob's shows the link, and its round trip is 0.
    // Bob's "relayed" and 37 come from the two events above.
    EXPECT_EQ(net("status"), "qv: net: fake transport | state 3 | lobby port 27077 \"Den\" | you are Ann (host)\n"
                             "qv: net:   P1 Ann                  unready host you rtt 0 ms\n"
                             "qv: net:   P2 Bob                  READY relayed rtt 37 ms\n");
}

TEST_F(NetConsole, SubcommandsReachTheSession) {
    net("name", "Ann");
    net("list");
    tick();
    net("join", "10.0.0.9:27077");
    tick();
    ASSERT_EQ(netSessionState(), NET_SESSION_LOBBY);
    net("say", "hello");
    ASSERT_EQ(sentCount('C'), 1u);
    EXPECT_EQ(netSessionChatLine(0) != nullptr && strstr(netSessionChatLine(0), "hello") != nullptr, true);
    // The lobby state gives this guest its slot before the ready commands. Each of them then sends
    // one 'R' whose second byte is the new state, 1 or 0.
    slotFromHost();
    tick();
    net("ready");
    net("unready");
    const auto r = fakeSentOfType('R');
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].bytes, (std::vector<u8>{'R', 1}));
    EXPECT_EQ(r[1].bytes, (std::vector<u8>{'R', 0}));
    EXPECT_EQ(net("start"), "qv: net: only the host starts the match\n");
    net("leave");
    EXPECT_EQ(netSessionState(), NET_SESSION_IDLE);

    // A host without a name names the room after the player.
    net("host");
    tick();
    EXPECT_STREQ(netSessionLobbyName(), "Ann");
    // Ann is alone here and has not readied herself, so the host is refused for a different reason
    // than the guest was above.
    EXPECT_EQ(net("start"), "qv: net: waiting for every player to be READY\n");
    // "open" and "advertise" entries are filtered out, leaving the calls the commands asked for;
    // rfind with position 0 is a prefix test. The 4 is the room's size, which the command did not
    // give.
    const std::vector<std::string> want = {"list", "join 10.0.0.9:27077", "leave", "host Ann 4"};
    std::vector<std::string> calls;
    for (const std::string &c : fakeNet().calls)
        if (c != "open" && c.rfind("advertise", 0) != 0) calls.push_back(c);
    EXPECT_EQ(calls, want);
}

TEST_F(NetConsole, UnknownWordsAndMissingArguments) {
    // named is the word the refusal quotes: the subcommand, even when the argument is what is
    // missing. "Host" has a good argument but fails on its capital letter.
    const struct {
        const char *sub, *rest, *named;
    } cases[] = {
        {"join", nullptr, "join"}, {"join", "", "join"}, {"name", nullptr, "name"},
        {"say", nullptr, "say"},   {"Host", "Den", "Host"}, {"bogus", "x y", "bogus"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(net(c.sub, c.rest), std::string("qv: net: unknown \"") + c.named + "\" - try: net status\n")
            << c.sub;
    }
    // Empty means that a refused command does not even open the transport.
    EXPECT_TRUE(fakeNet().calls.empty());
    EXPECT_EQ(sentCount('C'), 0u);
}

TEST_F(NetConsole, TransportChoice) {
    EXPECT_EQ(net("transport"), "qv: net: transport: fake\n");
    // "token ring" shows that the whole rest of the line is taken as one name, blank included, and
    // "LAN" that names are matched in exact case. A refused name leaves the current transport in
    // place.
    EXPECT_EQ(net("transport", "web"), "qv: net: no \"web\" transport in this build\n");
    EXPECT_EQ(net("transport", "token ring"), "qv: net: no \"token ring\" transport in this build\n");
    EXPECT_EQ(net("transport", "LAN"), "qv: net: no \"LAN\" transport in this build\n");
    EXPECT_STREQ(portNetTransportName(), "fake");

    hostRoom();
    EXPECT_EQ(net("transport", "lan"), "qv: net: leave the lobby first\n");
    EXPECT_STREQ(portNetTransportName(), "fake");

    net("leave");
    EXPECT_EQ(net("transport", "lan"), "qv: net: transport: lan\n");
    EXPECT_STREQ(portNetTransportName(), "lan");
    EXPECT_EQ(fakeNet().calls.back(), "leave"); // the old transport was let go
}

TEST_F(NetConsole, LoopHostsTheLoopbackRoomWithItsLag) {
    // Set before the command so that the lag counts from 1000: the member's ready is due at 1000 +
    // 150 = 1150.
    gNetTestNowMs = 1000.0;
    net("name", "Ann");
    EXPECT_EQ(net("loop", "150"), "qv: net: transport: loopback\n");
    // Two ticks at an unmoved clock bring up both the room and its simulated member, so the lag
    // holds back the ready but not the joining.
    portNetTick();
    portNetTick();
    ASSERT_EQ(netSessionState(), NET_SESSION_LOBBY);
    EXPECT_STREQ(netSessionLobbyName(), "Loopback");
    EXPECT_EQ(netSessionIsHost(), 1);
    const NetMember *sim = netSessionMemberInSlot(1);
    ASSERT_NE(sim, nullptr);
    EXPECT_STREQ(sim->name, "Simulated");
    // 149 ms have passed, one short of the lag; at 1150 the message is exactly due and is let
    // through.
    gNetTestNowMs = 1149.0;
    portNetTick();
    EXPECT_EQ(netSessionMemberInSlot(1)->ready, 0);
    gNetTestNowMs = 1150.0;
    portNetTick();
    EXPECT_EQ(netSessionMemberInSlot(1)->ready, 1);

    // Again without a lag: the member is ready at once.
    net("leave");
    // The clock still stands at 1150, so a lag of 150 kept from the first run would leave the
    // member unready here.
    net("loop");
    portNetTick();
    portNetTick();
    ASSERT_NE(netSessionMemberInSlot(1), nullptr);
    EXPECT_EQ(netSessionMemberInSlot(1)->ready, 1);
    net("leave");
}

TEST_F(NetConsole, AutoModeOnTheHostStartsOnce) {
    gamemode = GAMEMODE_MULTI;
    hostRoom();
    net("auto", "3");
    event(NET_EV_PEER_JOINED, 2, "Bob");
    message(2, {'R', 1});
    portNetTick();
    portNetTick();
    EXPECT_EQ(sentCount('G'), 0u); // two members of three

    event(NET_EV_PEER_JOINED, 3, "Cy");
    portNetTick();
    portNetTick();
    EXPECT_EQ(sentCount('G'), 0u); // Cy is not ready

    // The test never readies the host itself; Cy's 'R' is the last thing the start waits for.
    message(3, {'R', 1});
    portNetTick();
    // One 'G' is recorded although there are two guests, so a second one would mean a second
    // start, not a second addressee.
    EXPECT_EQ(sentCount('G'), 1u);
    EXPECT_STREQ(netSessionStatus(), "starting the match");
    for (int i = 0; i < 5; i++) portNetTick();
    EXPECT_EQ(sentCount('G'), 1u); // the auto mode is off

    // "net auto" alone waits for two.
    netMatchTestReset();
    // Emptied so that the count starts from zero again. The room still holds three members, which
    // is enough for the default of two.
    fakeNet().sent.clear();
    net("auto");
    portNetTick();
    EXPECT_EQ(sentCount('G'), 1u);
}

TEST_F(NetConsole, AutoModeOnAGuestReadiesItselfAndStaysOn) {
    joinRoom(2);
    net("auto");
    portNetTick();
    EXPECT_EQ(sentCount('R'), 0u); // no slot yet
    slotFromHost();
    portNetTick();
    auto r = fakeSentOfType('R');
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].bytes, (std::vector<u8>{'R', 1}));
    EXPECT_EQ(r[0].peer, 1);
    // The ready already stands, so the auto mode does not send it again on each tick.
    portNetTick();
    EXPECT_EQ(sentCount('R'), 1u);

    // This sends the second 'R', with 0, and the next tick's auto mode answers with the third,
    // with 1. r is a copy and has to be fetched again to see them.
    net("unready");
    portNetTick();
    r = fakeSentOfType('R');
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[2].bytes, (std::vector<u8>{'R', 1}));
    EXPECT_EQ(sentCount('G'), 0u); // a guest never starts
}

} // namespace
