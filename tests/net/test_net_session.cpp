// The session and lobby over the scripted transport: the request flows, the
// event table, slots, the six messages' acceptance rules, chat, notices and
// names.
#include "net/net_test_util.h"

#include "net/net_session.h"

#include <map>
#include <string.h>

class NetSession : public NetFixture {
  protected:
    // The 'L' message's entries: id, slot, ready.
    static std::vector<u8> lobbyState(const std::vector<std::array<u32, 3>> &entries) {
        std::vector<u8> m = {'L', (u8)entries.size()};
        for (const auto &e : entries) {
            for (int i = 0; i < 4; i++)
                m.push_back((u8)(e[0] >> (8 * i)));
            m.push_back((u8)e[1]);
            m.push_back((u8)e[2]);
        }
        return m;
    }
    static std::vector<u8> withString(char type, const std::string &s) {
        std::vector<u8> m = {(u8)type, (u8)s.size()};
        m.insert(m.end(), s.begin(), s.end());
        return m;
    }
};

TEST_F(NetSession, HostingFlowNamesTheRoomAfterThePlayer) {
    setenv("QV_NETNAME", "Ann", 1);
    netSessionHost("");
    EXPECT_EQ(netSessionState(), NET_SESSION_OPENING);
    testing::internal::CaptureStderr();
    tick();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(fakeNet().calls, (std::vector<std::string>{"open", "host Ann 4", "advertise 1"}));
    EXPECT_EQ(netSessionState(), NET_SESSION_LOBBY);
    EXPECT_TRUE(netSessionIsHost());
    EXPECT_STREQ(netSessionStatus(), "hosting lobby port 27077");
    EXPECT_NE(log.find("qv: net: hosting lobby port 27077\n"), std::string::npos);
    EXPECT_EQ(netSessionLocalSlot(), 0);
    const auto l = fakeSentOfType('L');
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].bytes, (std::vector<u8>{'L', 1, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(l[0].peer, 0);
    EXPECT_FALSE(netSessionAllGuestsReady()); // alone, whatever its own flag
    netSessionSetReady(1);
    EXPECT_FALSE(netSessionAllGuestsReady());
}

TEST_F(NetSession, EventTableStates) {
    // A list: idle once the transport is open; the rows arrive later.
    netSessionList();
    tick();
    EXPECT_EQ(netSessionState(), NET_SESSION_IDLE);
    EXPECT_EQ(fakeNet().calls.back(), "list");
    NetLobbyEntry rows[2] = {{"10.0.0.2:27077", "Den", "Ann", 2, 4}, {"10.0.0.3:27078", "Pit", "Cy", 1, 4}};
    NetEvent ev = netEventMake(NET_EV_LOBBY_LIST, 0, nullptr);
    ev.lobbies = rows;
    ev.lobbyCount = 2;
    fakeNet().events.push_back(ev);
    testing::internal::CaptureStderr();
    tick();
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("qv: net:   10.0.0.2:27077  2/4  Den (host Ann)\n"), std::string::npos);
    EXPECT_NE(log.find("qv: net: 2 lobby(ies) open\n"), std::string::npos);
    EXPECT_EQ(netSessionLobbyCount(), 2);
    EXPECT_EQ(netSessionLobbyListVersion(), 1);

    // An error while opening: idle, the text as the status.
    netSessionJoin("nowhere");
    fakeNet().events.clear();
    event(NET_EV_ERROR, 0, "not an address: use IP or IP:port");
    tick();
    EXPECT_EQ(netSessionState(), NET_SESSION_IDLE);
    EXPECT_STREQ(netSessionStatus(), "not an address: use IP or IP:port");

    // Closed from a room: a notice, idle, and the status.
    joinRoom(2);
    EXPECT_STREQ(netSessionStatus(), "joined lobby 10.0.0.2:27077");
    event(NET_EV_CLOSED, 0, "the host closed the lobby");
    tick();
    EXPECT_EQ(netSessionState(), NET_SESSION_IDLE);
    EXPECT_STREQ(netSessionStatus(), "lobby closed: the host closed the lobby");
    NetNotice n;
    ASSERT_EQ(netSessionPollNotice(&n), 1);
    EXPECT_EQ(n.type, NET_NOTICE_ROOM_CLOSED);
    EXPECT_EQ(n.slot, -1);
    EXPECT_STREQ(n.text, "the host closed the lobby");
    // The list, the status and the notices survive a cleared room.
    EXPECT_EQ(netSessionLobbyCount(), 2);
    EXPECT_EQ(netSessionMemberCount(), 0);
}

TEST_F(NetSession, FreedSlotGoesToTheNextJoinerAndNothingMoves) {
    hostRoom();
    for (s32 peer = 2; peer <= 4; peer++)
        event(NET_EV_PEER_JOINED, peer, ("G" + std::to_string(peer)).c_str());
    tick();
    EXPECT_EQ(netSessionSlotOfPeer(2), 1);
    EXPECT_EQ(netSessionSlotOfPeer(3), 2);
    EXPECT_EQ(netSessionSlotOfPeer(4), 3);
    event(NET_EV_PEER_LEFT, 3, nullptr);
    event(NET_EV_PEER_JOINED, 5, "Eve");
    event(NET_EV_PEER_JOINED, 6, "Fay"); // a fifth member: dropped
    tick();
    EXPECT_EQ(netSessionSlotOfPeer(5), 2);
    EXPECT_EQ(netSessionSlotOfPeer(2), 1);
    EXPECT_EQ(netSessionSlotOfPeer(4), 3);
    EXPECT_EQ(netSessionMember(6), nullptr);
    EXPECT_EQ(netSessionPeerInSlot(0), 1);
    NetNotice n;
    ASSERT_EQ(netSessionPollNotice(&n), 1);
    EXPECT_EQ(n.type, NET_NOTICE_PLAYER_LEFT);
    EXPECT_EQ(n.slot, 2);
    EXPECT_STREQ(n.name, "G3");
    // The last 'L' lists every member in record order.
    const auto l = fakeSentOfType('L');
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l.back().bytes[1], 4);
    // Each newcomer was sent this player's name.
    const auto p = fakeSentOfType('P');
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p.back().peer, 5);
}

TEST_F(NetSession, GuestRecordsAndLobbyState) {
    joinRoom(3);
    EXPECT_EQ(netSessionMemberCount(), 1); // its own record, before any 'L'
    EXPECT_EQ(netSessionLocalSlot(), -1);
    // An 'L' naming the host before its notice came leaves the host out.
    message(1, lobbyState({{1, 0, 0}, {3, 2, 1}}));
    tick();
    EXPECT_EQ(netSessionMember(1), nullptr);
    EXPECT_EQ(netSessionLocalSlot(), 2);
    EXPECT_EQ(netSessionReady(), 1);
    event(NET_EV_PEER_PRESENT, 1, "Ann");
    event(NET_EV_LINK, 1, nullptr, NET_LINK_DIRECT);
    event(NET_EV_RTT, 1, nullptr, 42);
    message(1, lobbyState({{1, 0, 0}, {3, 2, 0}}));
    message(2, lobbyState({{3, 3, 1}})); // not from the host
    testing::internal::CaptureStderr();
    tick();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("qv: net: link to Ann is direct\n"), std::string::npos);
    ASSERT_NE(netSessionMember(1), nullptr);
    EXPECT_EQ(netSessionMember(1)->slot, 0);
    EXPECT_EQ(netSessionMember(1)->rtt, 42);
    EXPECT_EQ(netSessionLocalSlot(), 2);
    EXPECT_EQ(netSessionReady(), 0);
    // A guest's ready goes to the host as 'R'.
    netSessionSetReady(1);
    const auto r = fakeSentOfType('R');
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].peer, 1);
    EXPECT_EQ(r[0].bytes, (std::vector<u8>{'R', 1}));
}

TEST_F(NetSession, SettingsOnlyFromTheHostAndAtMost4096) {
    joinRoom(2);
    event(NET_EV_PEER_PRESENT, 1, "Ann");
    event(NET_EV_PEER_PRESENT, 3, "Cy");
    tick();
    const int before = netSessionSettingsVersion();
    std::vector<u8> fromGuest = {'S', 2, 0, 'a', 'b'};
    message(3, fromGuest);
    std::vector<u8> big = {'S', 0x88, 0x13}; // 5000
    big.resize(3 + 5000, 'x');
    message(1, big);
    tick();
    EXPECT_EQ(netSessionSettingsVersion(), before);
    message(1, fromGuest);
    tick();
    s32 len = 0;
    const u8 *s = netSessionSettings(&len);
    ASSERT_EQ(len, 2);
    EXPECT_EQ(memcmp(s, "ab", 2), 0);
    EXPECT_EQ(netSessionSettingsVersion(), before + 1);
}

TEST_F(NetSession, HostTakesReadyAndStateOnlyFromMembers) {
    hostRoom();
    event(NET_EV_PEER_JOINED, 2, "Bob");
    tick();
    message(9, {'R', 1}); // no such member
    message(2, {'M', 129});
    tick();
    EXPECT_FALSE(netSessionAllGuestsReady());
    EXPECT_EQ(netSessionMemberStateVersion(), 0);
    message(2, {'R', 1});
    message(2, {'M', 2, 7, 8});
    tick();
    EXPECT_TRUE(netSessionAllGuestsReady());
    EXPECT_EQ(netSessionMember(2)->stateLen, 2);
    EXPECT_EQ(netSessionMemberStateVersion(), 1);
    // The host's own state blob goes out once, and again only when it changes.
    const u8 blob[3] = {1, 2, 3};
    netSessionPublishMemberState(blob, 3);
    netSessionPublishMemberState(blob, 3);
    EXPECT_EQ(fakeSentOfType('M').size(), 1u);
    // Settings: stored and sent, and sent again with every lobby state.
    netSessionPublishSettings(blob, 3);
    EXPECT_EQ(fakeSentOfType('S').size(), 1u);
    netSessionSetReady(1);
    EXPECT_EQ(fakeSentOfType('S').size(), 2u);
}

TEST_F(NetSession, ChatRingKeeps12AndCutsTexts) {
    hostRoom();
    event(NET_EV_PEER_JOINED, 2, "Bob");
    tick();
    for (int i = 1; i <= 20; i++)
        message(2, withString('C', "line " + std::to_string(i)));
    message(7, withString('C', "who"));
    tick();
    EXPECT_EQ(netSessionChatCount(), 21);
    EXPECT_STREQ(netSessionChatLine(0), "?: who");
    EXPECT_STREQ(netSessionChatLine(11), "Bob: line 10");
    EXPECT_EQ(netSessionChatLine(12), nullptr);
    EXPECT_EQ(netSessionChatLine(-1), nullptr);

    message(2, withString('C', std::string(100, 'z')));
    tick();
    // 79 characters of the text are kept; the line holds 79 characters in all.
    EXPECT_EQ(std::string(netSessionChatLine(0)), "Bob: " + std::string(74, 'z'));

    testing::internal::CaptureStderr();
    netSessionSay(std::string(70, 'k').c_str());
    const std::string log = testing::internal::GetCapturedStderr();
    const auto c = fakeSentOfType('C');
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].bytes[1], 57);
    EXPECT_EQ(c[0].bytes.size(), 2u + 57);
    EXPECT_NE(log.find("qv: net: chat Agent: kkk"), std::string::npos);
}

TEST_F(NetSession, NamesAreCleanedAndTheSwitchWins) {
    netSessionSetName("Bo|b\tby the lake and far away");
    EXPECT_STREQ(netSessionName(), "Bobby the lake and f");
    netSessionTestReset();
    EXPECT_STREQ(netSessionName(), "Agent");
    setenv("QV_NETNAME", "Zed", 1);
    netSessionTestReset();
    netSessionSetName("Bob");
    EXPECT_STREQ(netSessionName(), "Zed");

    // A rename in a room is told to everyone.
    unsetenv("QV_NETNAME");
    netSessionTestReset();
    hostRoom();
    testing::internal::CaptureStderr();
    netSessionSetName("Ann");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("qv: net: you are now Ann\n"), std::string::npos);
    const auto p = fakeSentOfType('P');
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].peer, 0);
    EXPECT_STREQ(netSessionMember(1)->name, "Ann");

    // A member's rename: cleaned; empty or unchanged does nothing.
    event(NET_EV_PEER_JOINED, 2, "Bob");
    tick();
    message(2, withString('P', "||"));
    message(2, withString('P', "Bob"));
    message(2, withString('P', "Ro|b"));
    testing::internal::CaptureStderr();
    tick();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("qv: net: Bob is now Rob\n"), std::string::npos);
    EXPECT_STREQ(netSessionMember(2)->name, "Rob");
}

// Two guests who both call themselves Bob, a fourth member who joins with no
// name, and a host whose name is blanks: every machine shows the same
// roster, each Bob its own name too, in whatever order the names reach it;
// and again after the first Bob leaves.
TEST_F(NetSession, EveryMachineShowsTheSameNames) {
    struct Step {
        char what; // 'J' joined, 'H' already here, 'P' its name message
        s32 peer;
        const char *text;
    };
    const struct Side {
        const char *name;
        const char *netName; // QV_NETNAME
        s32 self;            // 1: the host
        std::vector<Step> steps;
    } sides[] = {
        {"the host", "   ", 1, {{'J', 2, "Bob"}, {'P', 2, "Bob"}, {'J', 3, "Bob"}, {'P', 3, "Bob"}, {'J', 4, ""},
                                {'P', 4, " \t "}}},
        {"the first Bob", "Bob", 2, {{'H', 1, "Agent"}, {'P', 1, "Agent"}, {'J', 3, "Bob"}, {'P', 3, "Bob"},
                                     {'J', 4, ""}}},
        {"the second Bob", "Bob", 3, {{'H', 1, "Agent"}, {'H', 2, "Bob"}, {'J', 4, ""}, {'P', 2, "Bob"},
                                      {'P', 1, "Agent"}}},
    };
    typedef std::map<s32, std::string> Roster;
    const Roster all = {{1, "Agent"}, {2, "Bob"}, {3, "Bob#3"}, {4, "Agent#4"}};
    const Roster afterBob = {{1, "Agent"}, {3, "Bob"}, {4, "Agent#4"}};
    auto roster = [] {
        Roster r;
        for (s32 id = 1; id <= 4; id++)
            if (const NetMember *m = netSessionMember(id)) r[id] = m->name;
        return r;
    };
    for (const Side &side : sides) {
        SCOPED_TRACE(side.name);
        setenv("QV_NETNAME", side.netName, 1);
        netSessionTestReset();
        fakeNet().events.clear();
        if (side.self == 1) hostRoom();
        else joinRoom(side.self);
        testing::internal::CaptureStderr();
        for (const Step &st : side.steps) {
            if (st.what == 'P') message(st.peer, withString('P', st.text));
            else event(st.what == 'J' ? NET_EV_PEER_JOINED : NET_EV_PEER_PRESENT, st.peer, st.text);
            tick();
        }
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(roster(), all);
        EXPECT_STREQ(netSessionStatus(), "Agent#4 joined");
        EXPECT_EQ(log.find("may not take"), std::string::npos) << log;
        if (side.self == 2) continue; // the one who leaves
        event(NET_EV_PEER_LEFT, 2, nullptr);
        testing::internal::CaptureStderr();
        tick();
        EXPECT_NE(testing::internal::GetCapturedStderr().find("qv: net: Bob#3 is now Bob\n"), std::string::npos);
        EXPECT_EQ(roster(), afterBob);
    }
    // This machine's own name: blanks, or nothing, are the default name.
    unsetenv("QV_NETNAME");
    netSessionTestReset();
    netSessionSetName("  ");
    EXPECT_STREQ(netSessionName(), "Agent");
}

TEST_F(NetSession, NoticeRingDropsTheOldest) {
    hostRoom();
    for (s32 i = 0; i < 9; i++) {
        event(NET_EV_PEER_JOINED, 2 + i, ("P" + std::to_string(i)).c_str());
        event(NET_EV_PEER_LEFT, 2 + i, nullptr);
    }
    tick();
    NetNotice n;
    std::vector<std::string> names;
    while (netSessionPollNotice(&n))
        names.push_back(n.name);
    EXPECT_EQ(names, (std::vector<std::string>{"P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8"}));
}

TEST_F(NetSession, LeaveClosesTheTransportAndKeepsTheName) {
    hostRoom();
    netSessionSetName("Ann");
    netSessionLeave();
    EXPECT_EQ(fakeNet().calls.back(), "leave");
    EXPECT_EQ(netSessionState(), NET_SESSION_IDLE);
    EXPECT_STREQ(netSessionName(), "Ann");
    EXPECT_STREQ(netSessionLobbyId(), "");
    EXPECT_EQ(netSessionLocalSlot(), -1);
}
