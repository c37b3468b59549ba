// The net policy on the scripted transport and the fake clock: the wait
// banner and the re-presented frame, leavers, closed rooms and match ends
// leaving the stage, the return to MULTIPLAYER > ONLINE, and the testing
// switch that ends the first match. What it does to the overlay, the stage
// loop and the front end is recorded through its table of calls.
#include "net/net_test_util.h"

#include "game/menu/menu_frontend.h"
#include "game/menu/mpsetup.h"
#include "net/net_match.h"
#include "net/net_policy.h"
#include "net/net_session.h"
#include "port_net.h"
#include "port_overlay.h"

#include <stdlib.h>

namespace {

// Keeps calls as formatted lines, so one vector comparison checks which calls were made, their
// arguments and their order.
struct Record {
    std::vector<std::string> calls;
    // A negative waitMs makes recWaiting return 0 without writing its outputs; a test simulates a
    // stall by setting both fields.
    int waitSlot = -1, waitMs = -1; // -1: not waiting
};
Record gRec;

// The seconds are cut to a whole number, so 5.0 is recorded as "5" and the expected strings need
// no float formatting.
int recToast(const char *title, const char *text, int corner, float seconds) {
    gRec.calls.push_back("toast '" + std::string(title) + "' " + text + " " + std::to_string(corner) + " " +
                         std::to_string((int)seconds));
    return 1;
}
// A null text takes the banner down and is recorded as "(none)", which keeps it distinct from an
// empty string.
void recBanner(const char *text) { gRec.calls.push_back(std::string("banner ") + (text ? text : "(none)")); }
void recOpen(int tab, int page) { gRec.calls.push_back("open " + std::to_string(tab) + " " + std::to_string(page)); }
void recInternet(int on) { gRec.calls.push_back("internet " + std::to_string(on)); }
void recRepresent(void) { gRec.calls.push_back("represent"); }
void recTitle(void) { gRec.calls.push_back("title"); }
void recModeSelect(void) { gRec.calls.push_back("mode select"); }
void recEntry(void) { gRec.calls.push_back("entry"); }
int recWaiting(int *slot, int *ms) {
    if (gRec.waitMs < 0) return 0;
    *slot = gRec.waitSlot;
    *ms = gRec.waitMs;
    return 1;
}

// Filled by position, so the order must follow the fields of NetPolicyCalls. Four of the recorders
// share the signature void(void), and the compiler would not notice two of them swapped.
const NetPolicyCalls kRecord = {recToast,     recBanner, recOpen,       recInternet, recRepresent,
                                recTitle,     recModeSelect, recEntry, recWaiting};

class NetPolicy : public NetFixture {
  protected:
    // The base fixture comes first, then match and policy state are reset. QV_NETENDAFTER is
    // removed so that a value inherited from the shell cannot end a match early, and gamemode is
    // saved because startMatch overwrites it.
    void SetUp() override {
        NetFixture::SetUp();
        netMatchTestReset();
        netPolicyTestReset();
        netPolicyTestSetCalls(&kRecord);
        gRec = Record{};
        setenv("QV_ROLLBACK", "0", 1);
        unsetenv("QV_NETENDAFTER");
        keepMode = gamemode;
    }
    // Runs even after a fatal assertion in the test body, so it undoes whatever a test may have
    // left: a running stage, the active flag that some tests set by hand, both variables and the
    // global gamemode.
    void TearDown() override {
        netMatchStageEnd();
        netMatchTestReset();
        portNetSetMatchActive(0);
        netPolicyTestReset();
        netPolicyTestSetCalls(nullptr);
        gamemode = keepMode;
        unsetenv("QV_ROLLBACK");
        unsetenv("QV_NETENDAFTER");
        NetFixture::TearDown();
    }
    // Hosts "Den" with Bob in it.
    void roomWithBob(void) {
        // Bob is peer 2 throughout. The join is only scripted by event(); it takes effect in the
        // tick that follows.
        hostRoom();
        event(NET_EV_PEER_JOINED, 2, "Bob");
        tick();
    }
    // A real match on the chosen stage, as the stage loop starts it.
    void startMatch(void) {
        gamemode = GAMEMODE_MULTI;
        netMatchHostStart();
        std::vector<u8> rec(4096);
        // The start record has to be taken before the stage begins. A failed ASSERT here returns
        // from this helper only, not from the calling test.
        ASSERT_GT(netMatchTakeStart(rec.data(), (s32)rec.size()), 0);
        netMatchStageBegin(selected_stage);
        ASSERT_TRUE(netMatchActive());
    }
    // Empties the log as it returns it, so each expectation covers just the calls made since the
    // previous take().
    std::vector<std::string> take(void) {
        std::vector<std::string> c = gRec.calls;
        gRec.calls.clear();
        return c;
    }
    s32 keepMode = 0;
};

// Lists of several calls need extra parentheses inside the EXPECT macros, as in (Calls{"a", "b"}),
// because the preprocessor splits arguments at commas within braces.
typedef std::vector<std::string> Calls;

} // namespace

// Sets the active flag directly, without starting a stage, since the stall tick needs only that
// flag and the wait reported by recWaiting.
TEST_F(NetPolicy, StallBannerAndRepresentedFrames) {
    roomWithBob();
    portNetSetMatchActive(1);
    PortNetMemberInfo bob;
    int bobSlot = -1;
    for (int s = 0; s < 4; s++)
        if (portNetMemberInSlot(s, &bob) && std::string(bob.name) == "Bob") bobSlot = s;
    ASSERT_GE(bobSlot, 0);
    gRec.waitSlot = bobSlot;
    // The steps build on each other and must stay in order. The banner shows ms / 1000 + 1, so 999
    // still reads 1 S and 1000 reads 2 S. A frame is presented again at 266, 16 ms after the one
    // at 250, and at 1015, 16 ms after the one at 999. A wait that drops from 1015 to 300 counts
    // as a new stall, which brings back both banner and frame.
    struct Step {
        int ms;
        Calls calls;
    } steps[] = {
        {200, {}},
        {250, {"banner WAITING FOR Bob... 1 S", "represent"}},
        {260, {}}, // 10 ms since the last frame
        {266, {"represent"}},
        {999, {"represent"}},
        {1000, {"banner WAITING FOR Bob... 2 S"}}, // 1 ms since the last frame
        {1015, {"represent"}},
        {300, {"banner WAITING FOR Bob... 1 S", "represent"}}, // a new stall
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.ms);
        gRec.waitMs = s.ms;
        portNetPolicyStallTick();
        EXPECT_EQ(take(), s.calls);
    }
    // A tick ran: the banner goes, once.
    EXPECT_EQ(portNetPolicyStageTick(), 0);
    EXPECT_EQ(take(), Calls{"banner (none)"});
    EXPECT_EQ(portNetPolicyStageTick(), 0);
    EXPECT_EQ(take(), Calls{});

    // An unknown slot waits for "a player"; nothing happens outside a match.
    gRec.waitSlot = 3;
    gRec.waitMs = 400;
    portNetPolicyStallTick();
    EXPECT_EQ(take().at(0), "banner WAITING FOR a player... 1 S");
    // The wait of 400 ms is still set, so the cleared flag alone accounts for the silence.
    portNetSetMatchActive(0);
    portNetPolicyStallTick();
    EXPECT_EQ(take(), Calls{});
}

TEST_F(NetPolicy, LeaverMidMatchLandsOnTheRoom) {
    roomWithBob();
    startMatch();
    event(NET_EV_PEER_LEFT, 2, nullptr);
    tick();
    // Capture starts after the session tick, so the log holds only what the policy prints.
    testing::internal::CaptureStderr();
    // A return of 1 tells the stage loop that the match is over; the toast is recorded before the
    // move to the title.
    EXPECT_EQ(portNetPolicyStageTick(), 1);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(take(), (Calls{"toast '' Bob left the match - back to the room 0 5", "title"}));
    EXPECT_NE(log.find("qv: net: Bob left the match - back to the room\n"), std::string::npos) << log;
    EXPECT_NE(log.find("leaving match"), std::string::npos) << "it ends for everyone";
    EXPECT_EQ(portNetTakeMatchEnd(), 0) << "its own end flag was consumed";
    EXPECT_EQ(netPolicyTestAfter(), NET_AFTER_ROOM);

    // The stage ends; the front end's next tick returns to the room.
    netMatchStageEnd();
    testing::internal::CaptureStderr();
    portNetPolicyMenuTick();
    log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("qv: net: back to MULTIPLAYER > ONLINE (the room)\n"), std::string::npos) << log;
    // The room still exists, so the last call opens page -1; with no room left it is page 0, as
    // the closed room test shows.
    EXPECT_EQ(take(), (Calls{"mode select", "entry", "internet 1", "open 0 -1"}));
    portNetPolicyMenuTick();
    EXPECT_EQ(take(), Calls{}) << "the return happens once";
}

TEST_F(NetPolicy, ClosedRoomLandsOnTheFinder) {
    joinRoom(2);
    portNetSetMatchActive(1);
    event(NET_EV_CLOSED, 0, "the host closed the lobby");
    tick();
    testing::internal::CaptureStderr();
    // The stall tick has to notice the closure too, because a match waiting for input may never
    // reach another stage tick.
    portNetPolicyStallTick();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "qv: net: The host closed the server\n");
    EXPECT_EQ(take(), (Calls{"toast '' The host closed the server 0 5", "title"}));
    // No stage was started here, so the flag is cleared by hand before the menu tick.
    portNetSetMatchActive(0);
    testing::internal::CaptureStderr();
    portNetPolicyMenuTick();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "qv: net: back to MULTIPLAYER > ONLINE (no room)\n");
    EXPECT_EQ(take(), (Calls{"mode select", "entry", "internet 1", "open 0 0"}));
}

// Outside a match a leaver is only logged, while a closed room raises a toast and goes back to the
// finder. The first closing reason gets its own wording; "kicked" is quoted in brackets.
TEST_F(NetPolicy, NoticesInTheMenus) {
    struct Case {
        NetEventType type;
        const char *text;
        const char *line;
        Calls calls;
    } cases[] = {
        {NET_EV_PEER_LEFT, nullptr, "qv: net: Bob left the room\n", {}},
        {NET_EV_CLOSED, "lost the connection to the host", "qv: net: Connection to the host lost\n",
         {"toast '' Connection to the host lost 0 5", "mode select", "entry", "internet 1", "open 0 0"}},
        {NET_EV_CLOSED, "kicked", "qv: net: Server closed (kicked)\n",
         {"toast '' Server closed (kicked) 0 5", "mode select", "entry", "internet 1", "open 0 0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        netSessionTestReset();
        ASSERT_EQ(netCoreUseTransport(fakeTransport()), 1);
        if (c.type == NET_EV_PEER_LEFT) roomWithBob();
        else joinRoom(2);
        event(c.type, 2, c.text);
        tick();
        // Throws away calls recorded during the set-up, leaving only those of the menu tick.
        take();
        testing::internal::CaptureStderr();
        portNetPolicyMenuTick();
        // Position 0 means the log must begin with this line; further lines may follow it.
        EXPECT_EQ(testing::internal::GetCapturedStderr().find(c.line), 0u);
        EXPECT_EQ(take(), c.calls);
    }
}

// With the switch at 3, the third stage tick ends the match but still returns 0, and the fourth
// returns 1. An ordinary end shows no toast, only the title call.
TEST_F(NetPolicy, MatchEndAndTheTestingSwitchEndOnlyTheFirstMatch) {
    setenv("QV_NETENDAFTER", "3", 1);
    roomWithBob();
    startMatch();
    testing::internal::CaptureStderr();
    EXPECT_EQ(portNetPolicyStageTick(), 0);
    EXPECT_EQ(portNetPolicyStageTick(), 0);
    EXPECT_EQ(portNetPolicyStageTick(), 0); // the third ends it for everyone
    EXPECT_EQ(portNetPolicyStageTick(), 1);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("leaving match"), std::string::npos) << log;
    EXPECT_NE(log.find("qv: net: The match is over - back to the room\n"), std::string::npos) << log;
    EXPECT_EQ(take(), Calls{"title"});
    netMatchStageEnd();
    portNetPolicyMenuTick();
    EXPECT_EQ(take(), (Calls{"mode select", "entry", "internet 1", "open 0 -1"}));

    // The second match runs on: the count is not reset.
    startMatch();
    testing::internal::CaptureStderr();
    // Ten ticks go well past the limit of 3 while the variable is still set, so a count restarted
    // for each match would fail here.
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(portNetPolicyStageTick(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("leaving match"), std::string::npos);
    EXPECT_EQ(take(), Calls{});
}
