// The bridge's game-side tick against a fake netplay, update client, URL
// opener and clock: QV_OVERLAY, the hint, the command run and its log, the
// delayed quit, links, the community invite flag, the match-start close and
// the snapshot's rebuilds.
#include "overlay/ov_bridge_tick.h"
#include "overlay/ov_model.h"
#include "overlay/overlay_fixture.h"
#include "port_net.h"
#include "port_settings.h"
#include "test_root.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Drives portOverlaySimTick() by hand and checks what it asks of the outside world and what it
// publishes. A test sets the fake state in F, queues commands with push(), moves F.ms where a
// delay matters, ticks, and then reads F's records, the overlay's state or snap(). A queued
// command has no effect until a tick takes it, so that order matters. Stderr is captured around
// the ticks because the tick logs the commands it runs there.
struct FakeNet {
    int state = 1, inLobby = 0, isHost = 0, match = 0, listVersion = 0, statusVersion = 0;
    const char *exitMsg = nullptr;
    std::vector<std::string> calls;  // what the tick asked of netplay, in order
    int rooms = 0;                   // indexes 0..rooms-1; every third does not answer
    unsigned ms = 1000;
    int quits = 0, updateStarts = 0, updateTicks = 0, swapOk = 1, openResult = 0;
    std::vector<std::string> opened;
};
// Global because the lambdas in fakeOps() capture nothing, as plain function pointers require.
// They read F when called, so a test can change the state between two ticks.
FakeNet F;

// Has to run again after ovBridgeTestReset(), as SetUp() and the loop of AutoOpenVariable do, so
// that the ticks that follow talk to the fake.
void fakeOps() {
    OvBridgeOps *o = ovBridgeOps();
    o->netState = [] { return F.state; };
    o->inLobby = [] { return F.inLobby; };
    o->isHost = [] { return F.isHost; };
    o->getReady = [] { return 0; };
    o->allReady = [] { return 1; };
    o->memberCount = [] { return F.inLobby ? 1 : 0; };
    o->matchActive = [] { return F.match; };
    o->name = [] { return (const char *)"Agent"; };
    o->lobbyName = [] { return (const char *)nullptr; };
    o->lobbyId = [] { return (const char *)nullptr; };
    o->status = [] { return (const char *)"idle"; };
    o->statusVersion = [] { return F.statusVersion; };
    // Only slot 0 is taken, and only in a lobby, in step with memberCount's 1 or 0.
    o->memberInSlot = [](int slot, PortNetMemberInfo *m) {
        if (!F.inLobby || slot != 0) return 0;
        *m = PortNetMemberInfo{"Agent", 1, 1, 1, 3, 0};
        return 1;
    };
    o->lobbyCount = [] { return F.rooms; };
    // Leaves holes in the list, so a reader must skip an index that returns 0 instead of stopping
    // there. The strings live in static buffers that the next call overwrites, so they must be
    // copied before another room is asked for.
    o->lobbyGet = [](int i, PortNetLobbyInfo *l) {
        if (i % 3 == 2) return 0;
        static char id[48], name[32];
        snprintf(id, sizeof id, i == 0 ? "ocx:%d" : "10.0.0.%d", i);
        snprintf(name, sizeof name, "room %d", i);
        *l = PortNetLobbyInfo{id, name, "host", 1, 4};
        return 1;
    };
    o->listVersion = [] { return F.listVersion; };
    // Three lines are readable while chatCount says 7, so a test can tell the lines held from the
    // total ever received.
    o->chatLine = [](int i) { return i < 3 ? (const char *)"a: hi" : nullptr; };
    o->chatCount = [] { return 7; };
    o->ocxAvailable = [] { return 0; };
    o->ocxPublish = [] { return 0; };
    o->ocxSetPublish = [](int on) { F.calls.push_back("publish " + std::to_string(on)); };
    o->setName = [](const char *n) { F.calls.push_back(std::string("name ") + n); };
    o->host = [](const char *n) { F.calls.push_back(std::string("host ") + n); };
    o->join = [](const char *n) { F.calls.push_back(std::string("join ") + n); };
    o->listLobbies = [] { F.calls.push_back("list"); };
    // The room is gone as soon as leave returns, so a later command in the same test finds no
    // lobby.
    o->leave = [] {
        F.calls.push_back("leave");
        F.inLobby = 0;
    };
    o->setReady = [](int r) { F.calls.push_back("ready " + std::to_string(r)); };
    o->startMatch = [] { F.calls.push_back("start"); };
    o->chatSend = [](const char *t) { F.calls.push_back(std::string("say ") + t); };
    // The text depends on still being in the room. Once leave has run this falls back to
    // F.exitMsg, null by default, so the message has to be fetched before leaving.
    o->exitMessage = [] { return F.inLobby ? (const char *)"Exiting multiplayer, leaving the room" : F.exitMsg; };
    o->updateStart = [] { F.updateStarts++; };
    o->updateTick = [] { F.updateTicks++; };
    o->updateLaunchSwap = [] { return F.swapOk; };
    o->openUrl = [](const char *u) {
        F.opened.push_back(u);
        return F.openResult;
    };
    o->requestQuit = [] { F.quits++; };
    // Time moves only when a test adds to F.ms, which makes the delays exact to the millisecond.
    o->ticksMs = [] { return F.ms; };
}

class OverlayBridge : public OverlayTest {
  protected:
    // QV_OVERLAY is unset so that a value from the caller's environment cannot open the overlay in
    // the middle of a test.
    void SetUp() override {
        OverlayTest::SetUp();
        unsetenv("QV_OVERLAY");
        ovBridgeTestReset();
        ovModelTestReset();
        F = FakeNet{};
        fakeOps();
    }
    void TearDown() override {
        unsetenv("QV_OVERLAY");
        ovBridgeTestReset();
        ovModelTestReset();
        OverlayTest::TearDown();
    }
    // Only queues the command. Text longer than the record's field is cut by snprintf, and fields
    // not set here stay zero.
    static void push(int type, const char *text = "", int arg = 0) {
        OvCmd c{};
        c.type = type;
        c.arg = arg;
        snprintf(c.text, sizeof c.text, "%s", text);
        ovBridgePush(&c);
    }
    // Shows what was published last, so a change in F is not visible here before a tick has
    // rebuilt the snapshot.
    static OvSnapshot snap() {
        OvSnapshot s;
        ovBridgeGet(&s);
        return s;
    }
};

// The value is a page letter, a comma and the tick to open at. Without a number the tick is 180,
// as for "h"; without a letter the find page opens, as for ",5". An empty value acts like an unset
// one.
TEST_F(OverlayBridge, AutoOpenVariable) {
    struct Case {
        const char *value;  // null: unset
        int openAt;         // tick that opens, 0 never (within 200)
        int tab, page, internet;
    } cases[] = {
        {"s,1", 1, PORT_OVERLAY_TAB_SETTINGS, 0, 0},
        {"h", 180, PORT_OVERLAY_TAB_ONLINE, PORT_OVERLAY_PAGE_HOST, 1},
        {"", 0, 0, 0, 0},
        {nullptr, 0, 0, 0, 0},
        {",5", 5, PORT_OVERLAY_TAB_ONLINE, PORT_OVERLAY_PAGE_FIND, 1},
        {"c,2", 2, PORT_OVERLAY_TAB_PLAYER, PORT_OVERLAY_PAGE_CHARS, 1},
        {"o,3", 3, PORT_OVERLAY_TAB_PLAYER, PORT_OVERLAY_PAGE_OSK, 1},
        {"w,1", 1, PORT_OVERLAY_TAB_GAME, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        portOverlayClose();
        // The ticks are counted from this reset; without it a later case would start with the
        // count of the one before.
        ovBridgeTestReset();
        fakeOps();
        if (c.value)
            setenv("QV_OVERLAY", c.value, 1);
        else
            unsetenv("QV_OVERLAY");
        ::testing::internal::CaptureStderr();
        int openedAt = 0;
        // Stops at the first tick that finds the overlay open. The limit of 200 lies past the
        // default of 180 and before the hint at 240.
        for (int t = 1; t <= 200 && !openedAt; t++) {
            portOverlaySimTick();
            if (portOverlayIsOpen()) openedAt = t;
        }
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(openedAt, c.openAt);
        // The settings case leaves online mode off, while the cases that open ONLINE, PLAYER or
        // GAME turn it on.
        EXPECT_EQ(portOverlayInternet(), c.internet);
        if (!openedAt) continue;
        // No further tick runs here, so the opening tick itself must have published the new flag.
        EXPECT_EQ(snap().internet, c.internet) << "published with the opening";
    }
}

TEST_F(OverlayBridge, UpdateClientStartedOnceAndHintAt240WhenClosed) {
    ::testing::internal::CaptureStderr();
    // Stops one tick short, so a hint that comes early fails the check below and one that comes
    // late fails the check after it.
    for (int i = 0; i < 239; i++) portOverlaySimTick();
    EXPECT_FALSE(ov::anyVisible());
    portOverlaySimTick();
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ov::anyVisible()) << "the opening hint at the 240th call";
    // The start happens once over the whole run, while the update client's own tick runs on all
    // 240 calls.
    EXPECT_EQ(F.updateStarts, 1);
    EXPECT_EQ(F.updateTicks, 240);
}

TEST_F(OverlayBridge, SeventeenCommandsSixteenRunInOrderLoggedWithoutSay) {
    // 14 ready commands, one chat line and one name make 16, the number one tick runs. The
    // differing arguments 0 to 13 show the order.
    for (int i = 0; i < 14; i++) push(OV_CMD_READY, "", i);
    push(OV_CMD_SAY, "secret words");
    push(OV_CMD_NAME, "Natalya");
    push(OV_CMD_NAME, "lost");  // the 17th
    ::testing::internal::CaptureStderr();
    portOverlaySimTick();
    std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(F.calls.size(), 16u);
    for (int i = 0; i < 14; i++) EXPECT_EQ(F.calls[i], "ready " + std::to_string(i));
    EXPECT_EQ(F.calls[14], "say secret words");
    EXPECT_EQ(F.calls[15], "name Natalya");
    // The log line is the command word, a blank and the text, so a command without text ends in a
    // blank.
    EXPECT_NE(log.find("qv: overlay: ready \n"), std::string::npos);
    EXPECT_NE(log.find("qv: overlay: name Natalya\n"), std::string::npos);
    EXPECT_EQ(log.find("secret"), std::string::npos) << "chat lines are never logged";
    EXPECT_EQ(log.find("lost"), std::string::npos);

    F.calls.clear();
    // Neither command has a word of its own in the log: a "?" stands in its place and the text is
    // kept. The second also names an option that does not exist, which the tick has to survive.
    push(OV_CMD_RES_KEEP, "x", 1);
    push(OV_CMD_OPTSTEP, "no_such_key", 1);
    ::testing::internal::CaptureStderr();
    portOverlaySimTick();
    log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("qv: overlay: ? x\n"), std::string::npos);
    EXPECT_NE(log.find("qv: overlay: ? no_such_key\n"), std::string::npos);
}

// Hosting and joining need no solo mission and no lobby, listing is refused while connecting
// (state 2), and starting needs the host. Leaving is passed on in all three states tried, even in
// a mission.
TEST_F(OverlayBridge, HostJoinListLocalAndStartRules) {
    struct Case {
        const char *what;
        int solo, inLobby, state, isHost;
        int type;
        const char *expect;  // the netplay call, or "" none
    } cases[] = {
        {"host idle", 0, 0, 1, 0, OV_CMD_HOST, "host Den"},
        {"host in a mission", 1, 0, 1, 0, OV_CMD_HOST, ""},
        {"host in a lobby", 0, 1, 3, 1, OV_CMD_HOST, ""},
        {"join in a mission", 1, 0, 1, 0, OV_CMD_JOIN, ""},
        {"join in a lobby", 0, 1, 3, 0, OV_CMD_JOIN, ""},
        {"join idle", 0, 0, 1, 0, OV_CMD_JOIN, "join Den"},
        {"list connecting", 0, 0, 2, 0, OV_CMD_LIST, ""},
        {"list idle", 0, 0, 1, 0, OV_CMD_LIST, "list"},
        {"start as guest", 0, 1, 3, 0, OV_CMD_START, ""},
        {"start as host", 0, 1, 3, 1, OV_CMD_START, "start"},
        {"publish", 0, 0, 1, 0, OV_CMD_PUBLISH, "publish 1"},
        {"leave as guest", 0, 1, 3, 0, OV_CMD_LEAVE, "leave"},
        {"leave in a mission", 1, 1, 3, 1, OV_CMD_LEAVE, "leave"},
        {"leave while connecting", 0, 0, 2, 0, OV_CMD_LEAVE, "leave"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        F.calls.clear();
        // Set again for each case because the fake's leave clears it.
        F.inLobby = c.inLobby;
        F.state = c.state;
        F.isHost = c.isHost;
        portOverlaySetSoloMission(c.solo);
        // All cases push the same text and number, and the expected call shows which one the
        // command uses: "host Den" takes the text, "publish 1" the number.
        push(c.type, "Den", 1);
        ::testing::internal::CaptureStderr();
        portOverlaySimTick();
        ::testing::internal::GetCapturedStderr();
        std::string got = F.calls.empty() ? "" : F.calls[0];
        EXPECT_EQ(got, c.expect);
        // Only the first call is compared above, so this catches a second one.
        EXPECT_LE(F.calls.size(), 1u);
    }

    // Local play: refused in a lobby, else the request and the overlay closes.
    portOverlaySetSoloMission(0);
    // Opened first, so that the refused request can be seen to leave it open and the accepted one
    // to close it.
    portOverlayOpen(PORT_OVERLAY_TAB_SETTINGS, 0);
    F.inLobby = 1;
    push(OV_CMD_LOCAL);
    ::testing::internal::CaptureStderr();
    portOverlaySimTick();
    EXPECT_EQ(portOverlayTakeMpSetup(), 0);
    EXPECT_TRUE(portOverlayIsOpen());
    F.inLobby = 0;
    // The last case of the table left the state at 2, so it goes back to idle before the request
    // that should pass.
    F.state = 1;
    push(OV_CMD_LOCAL);
    portOverlaySimTick();
    ::testing::internal::GetCapturedStderr();
    // Taking the request also clears it, which is why the same call gives 0 right after.
    EXPECT_EQ(portOverlayTakeMpSetup(), 1);
    EXPECT_EQ(portOverlayTakeMpSetup(), 0) << "taken once";
    EXPECT_FALSE(portOverlayIsOpen());
}

// The community invite, once seen, is remembered in the settings file and
// never asked about again.
TEST_F(OverlayBridge, InviteSeenSetsTheOptionAndSavesIt) {
    int opt = portOptFind("community_invite");
    ASSERT_GE(opt, 0);
    // Options outlive a test, so the old value is kept and put back at the end.
    const int was = portOptGet(opt);
    ::testing::internal::CaptureStderr();
    // Starts from 0, so the 1 read below can come only from the command.
    portOptSetValue(opt, 0);
    push(OV_CMD_INVITE_SEEN, "", 0);
    portOverlaySimTick();
    EXPECT_EQ(portOptGet(opt), 1);
    EXPECT_EQ(portVideoCommunityInvite(), 1);
    std::ifstream in(std::string(testRootDir()) + "qvmp.ini");
    std::stringstream file;
    file << in.rdbuf();
    // The line breaks on both sides make this match a whole line: a longer key ending in the same
    // word, or a value such as 10, would not pass.
    EXPECT_NE(file.str().find("\ncommunity_invite=1\n"), std::string::npos) << "saved:\n" << file.str();
    push(OV_CMD_INVITE_SEEN, "", 0);  // seen again: stays set
    portOverlaySimTick();
    EXPECT_EQ(portOptGet(opt), 1);
    portOptSetValue(opt, was);
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(F.calls.empty()) << "netplay is not asked";
}

// The clock starts at 1000, so the quit is due at 2600: the tick at 2599 must not fire it and the
// one at 2600 must. Leaving the room, closing the overlay and going offline happen in the first
// tick, without waiting.
TEST_F(OverlayBridge, QuitInALobbyWaitsOnePointSixSeconds) {
    F.inLobby = 1;
    portOverlaySetInternet(1);
    portOverlayOpen(PORT_OVERLAY_TAB_ONLINE, 0);
    push(OV_CMD_QUIT);
    ::testing::internal::CaptureStderr();
    portOverlaySimTick();
    EXPECT_EQ(F.quits, 0);
    EXPECT_EQ(F.calls, std::vector<std::string>{"leave"});
    EXPECT_FALSE(portOverlayIsOpen());
    EXPECT_EQ(portOverlayInternet(), 0) << "online mode off";
    EXPECT_TRUE(ov::anyVisible()) << "the leaving toast";
    F.ms += 1599;
    portOverlaySimTick();
    EXPECT_EQ(F.quits, 0) << "not before 1.6 s";
    F.ms += 1;
    portOverlaySimTick();
    EXPECT_EQ(F.quits, 1);
    // Long past the deadline, a second quit here would mean that the first one was not cleared.
    F.ms += 5000;
    portOverlaySimTick();
    EXPECT_EQ(F.quits, 1) << "fires once";

    // The first quit's leave has already cleared the lobby, so this one has nothing to wait for
    // and fires within its own tick, making two in all.
    push(OV_CMD_QUIT);  // no lobby: at once
    portOverlaySimTick();
    EXPECT_EQ(F.quits, 2);

    // The update restart: a failed hand-over does nothing; else 1.2 s.
    F.swapOk = 0;
    // The clock jumps 10 s before and after the tick, so a delay started by mistake would have run
    // out by the second tick and raised the count.
    push(OV_CMD_UPDATE_RESTART);
    F.ms += 10000;
    portOverlaySimTick();
    F.ms += 10000;
    portOverlaySimTick();
    EXPECT_EQ(F.quits, 2);
    F.swapOk = 1;
    // Counted from the tick that takes the command: nothing at 1199 ms, the third quit at 1200 ms.
    push(OV_CMD_UPDATE_RESTART);
    portOverlaySimTick();
    F.ms += 1199;
    portOverlaySimTick();
    EXPECT_EQ(F.quits, 2);
    F.ms += 1;
    portOverlaySimTick();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(F.quits, 3);
}

TEST_F(OverlayBridge, OnlySecureLinksAreOpened) {
    ::testing::internal::CaptureStderr();
    // The scheme must stand at the very start in lower case: plain http, a file path, capitals, a
    // leading blank and an empty text are all refused. One tick per link keeps the cases apart.
    for (const char *u : {"http://example.org/", "file:///etc/passwd", "HTTPS://upper.example/", " https://x/", ""}) {
        push(OV_CMD_OPEN_URL, u);
        portOverlaySimTick();
    }
    EXPECT_TRUE(F.opened.empty());
    EXPECT_FALSE(ov::anyVisible()) << "no toast for a refused link";
    push(OV_CMD_OPEN_URL, "https://example.org/a");
    portOverlaySimTick();
    // Set after the first link has opened, so only the second meets a failing opener. The fake
    // records the link before it returns, so both appear in F.opened.
    F.openResult = -1;
    push(OV_CMD_OPEN_URL, "https://example.org/b");
    portOverlaySimTick();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(F.opened, (std::vector<std::string>{"https://example.org/a", "https://example.org/b"}));
    EXPECT_TRUE(ov::anyVisible()) << "the opened and the no-browser toasts";
}

// Follows the build count through a closed overlay, then an open one, and then a match that starts
// while it is open.
TEST_F(OverlayBridge, MatchStartClosesOnceAndSnapshotRules) {
    ::testing::internal::CaptureStderr();
    portOverlaySimTick();
    EXPECT_EQ(ovBridgeBuildCount(), 1) << "net state idle differs from the zeroed record";
    for (int i = 0; i < 5; i++) portOverlaySimTick();
    EXPECT_EQ(ovBridgeBuildCount(), 1) << "closed, no lobby, nothing changed: no rebuild";
    // Only the number of rooms changes; the list version stays the same.
    F.rooms = 60;  // 40 of the first 60 answer
    portOverlaySimTick();
    EXPECT_EQ(ovBridgeBuildCount(), 1) << "the room list alone does not wake a closed overlay";

    // With the overlay open, the next tick picks up the rooms that were ignored while it was
    // closed.
    portOverlayOpen(PORT_OVERLAY_TAB_ONLINE, 0);
    portOverlaySimTick();
    OvSnapshot s = snap();
    // 40 rooms answer but the snapshot keeps 32. Entry n comes from index n + n/2, rounded down:
    // entry 2 is room 3, entry 25 is room 37 and entry 31 is room 46.
    ASSERT_EQ(s.roomCount, 32);
    // Indexes 2, 5, 8, ... do not answer: the 32nd answering one is index 46.
    EXPECT_STREQ(s.rooms[0].id, "ocx:0");
    // Entry 0 has an "ocx:" id and counts as online; entry 2 has a bare address and does not.
    EXPECT_EQ(s.rooms[0].online, 1);
    EXPECT_STREQ(s.rooms[2].id, "10.0.0.3");
    EXPECT_EQ(s.rooms[2].online, 0);
    EXPECT_STREQ(s.rooms[25].name, "room 37");
    EXPECT_STREQ(s.rooms[31].name, "room 46");
    EXPECT_EQ(s.chatCount, 3);
    EXPECT_EQ(s.chatTotal, 7);
    EXPECT_STREQ(s.lobbyName, "") << "a missing string becomes empty";

    // The change from 0 to 1 is what closes the overlay. F.match stays 1 afterwards, so the two
    // ticks after reopening would close it again if the value alone counted.
    F.match = 1;
    portOverlaySimTick();
    EXPECT_FALSE(portOverlayIsOpen()) << "the match start closes the overlay";
    portOverlayOpen(PORT_OVERLAY_TAB_ONLINE, 0);
    portOverlaySimTick();
    portOverlaySimTick();
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(portOverlayIsOpen()) << "reopened during the match it stays open";
    EXPECT_EQ(snap().internet, 1) << "a match counts as online";
}

TEST_F(OverlayBridge, SearchEndsWithAnAnswer) {
    portOverlayOpen(PORT_OVERLAY_TAB_ONLINE, 0);
    push(OV_CMD_LIST);
    ::testing::internal::CaptureStderr();
    portOverlaySimTick();
    EXPECT_EQ(snap().searching, 1);
    // The list version has not moved, so a tick alone must not end the search.
    portOverlaySimTick();
    EXPECT_EQ(snap().searching, 1);
    // The new version is the answer. F.rooms is still 0, so a list that comes back empty ends the
    // search too.
    F.listVersion++;
    portOverlaySimTick();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(snap().searching, 0);
}

}  // namespace
