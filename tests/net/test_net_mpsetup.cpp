// The room side of the multiplayer setup over the scripted transport: the
// player count, which rows a member may change, the start row, the member
// state texts (this machine's published, the others' characters taken only
// through the bounded setter) and the host's settings reaching a guest once
// per version.
#include "net/net_test_util.h"

#include "game/menu/menu_frontend.h"
#include "game/menu/mpmenus_needs.h"
#include "game/menu/mpsettext.h"
#include "game/menu/mpsetup.h"
#include "net/net_session.h"
#include "port_net.h"
#include "port_net_lobby.h"
#include "port_settings.h"
#include "port_video.h"

#include <string.h>

namespace {

// Both resets run before and after each test because the lobby and setup state and gamemode are
// process-wide, so anything left behind would reach the next test. NetFixture is set up first and
// torn down last, around them.
class RoomSetup : public NetFixture {
  protected:
    void SetUp() override {
        NetFixture::SetUp();
        portMpSetupResetForTest();
        portMpLobbyTestReset();
        keepMode = gamemode;
        gamemode = GAMEMODE_MULTI;
    }
    void TearDown() override {
        portNetTestSetMemberState(0, nullptr);
        portMpLobbyTestReset();
        portMpSetupResetForTest();
        gamemode = keepMode;
        NetFixture::TearDown();
    }
    // The join event takes effect in tick(). Bob is peer 2 but lands in slot 1, since the host
    // holds slot 0.
    void roomWithBob(void) {
        hostRoom();
        event(NET_EV_PEER_JOINED, 2, "Bob");
        tick();
    }
    // The member state texts this machine sent.
    std::vector<std::string> statesSent(void) {
        std::vector<std::string> out;
        // Two bytes precede the text in an 'M' message. The text runs to the end of the message
        // with no terminator, so the iterator range is compared as it is.
        for (const FakeMessage &m : fakeSentOfType('M'))
            out.push_back(std::string(m.bytes.begin() + 2, m.bytes.end()));
        return out;
    }
    s32 keepMode = 0;
};

} // namespace

TEST_F(RoomSetup, OutsideARoomTheMenuIsLocal) {
    for (s32 row = 0; row <= 8; row++)
        EXPECT_EQ(portMpLobbyRowEditable(row), 1) << row;
    s32 enabled = 7;
    EXPECT_EQ(portMpLobbyStartLabel(&enabled), nullptr);
    // A result of 1 lets the menu start the match itself. In a room each press below returns 0.
    EXPECT_EQ(portMpLobbyStartPressed(), 1);
    EXPECT_EQ(portMpLobbyActive(), 0);
    selected_num_players = 3;
    portMpLobbyMenuTick();
    EXPECT_EQ(selected_num_players, 3);
    EXPECT_TRUE(fakeNet().sent.empty());
}

TEST_F(RoomSetup, RowsStartLabelAndPlayerCountInARoom) {
    // A room of one still sets up two players.
    hostRoom();
    // Four matches neither the one member nor the minimum, so reading 2 afterwards shows that the
    // tick overwrote the menu's own value.
    selected_num_players = 4;
    portMpLobbyMenuTick();
    EXPECT_EQ(selected_num_players, 2);
    event(NET_EV_PEER_JOINED, 2, "Bob");
    event(NET_EV_PEER_JOINED, 3, "Cid");
    tick();
    portMpLobbyMenuTick();
    EXPECT_EQ(selected_num_players, 3);

    // Indexed by row number: the host may change everything but row 0, while a guest, in the table
    // further down, may change row 6 alone.
    const s32 hostRows[] = {0, 1, 1, 1, 1, 1, 1, 1, 1};
    for (s32 row = 0; row <= 8; row++)
        EXPECT_EQ(portMpLobbyRowEditable(row), hostRows[row]) << "host row " << row;
    // The value -1 is neither answer, so the 0 checked below must have been written by the call.
    s32 enabled = -1;
    EXPECT_STREQ(portMpLobbyStartLabel(&enabled), "START\n");
    EXPECT_EQ(enabled, 0) << "members not ready";
    EXPECT_EQ(portMpLobbyStartPressed(), 0);
    EXPECT_TRUE(fakeSentOfType('G').empty()) << "no start while someone is not ready";

    // The same process now turns from host into guest. The session is reset first, and the fake
    // transport has to be installed again before joining.
    netSessionTestReset();
    ASSERT_EQ(netCoreUseTransport(fakeTransport()), 1);
    joinRoom(2);
    const s32 guestRows[] = {0, 0, 0, 0, 0, 0, 1, 0, 0};
    for (s32 row = 0; row <= 8; row++)
        EXPECT_EQ(portMpLobbyRowEditable(row), guestRows[row]) << "guest row " << row;
    // The label names what the next press will do, not the present state: READY becomes UNREADY
    // after one press and READY again after the second.
    EXPECT_STREQ(portMpLobbyStartLabel(&enabled), "READY\n");
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(portMpLobbyStartPressed(), 0);
    EXPECT_STREQ(portMpLobbyStartLabel(&enabled), "UNREADY\n");
    EXPECT_EQ(portMpLobbyStartPressed(), 0);
    EXPECT_STREQ(portMpLobbyStartLabel(&enabled), "READY\n");
}

TEST_F(RoomSetup, MemberTextsAndTheCharactersTakenFromThem) {
    roomWithBob();
    portMpLobbyMenuTick();
    const s32 self = portNetLocalSlot();
    ASSERT_EQ(self, 0);
    const s32 bob = 1;
    char own[64];
    // The field of view is published in hundredths and the aspect in thousandths. Adding 0.5
    // rounds before the cast truncates, so 90.5 degrees gives 9050.
    snprintf(own, sizeof own, "char=%d\nfov=%d\nscreen=%d\n", (int)player_char[self],
             (int)(portFovLocal() * 100 + 0.5f), (int)portScreenAspectMilli());
    EXPECT_EQ(statesSent(), std::vector<std::string>{own});
    portMpLobbyMenuTick();
    EXPECT_EQ(statesSent().size(), 1u) << "an unchanged text is not sent again";

    // Characters from -1 to 69 are accepted. The huge number is clamped to 2147483647 and then
    // refused, text that is no number is passed over without a log line, and "xchar" shows that
    // the key must match from its start.
    struct Case {
        const char *text;
        s32 charAfter; // -2: unchanged
        const char *line;
    } cases[] = {
        {"char=12\nfov=9000\n", 12, nullptr},
        {"char=999\n", -2, "qv: mp: player 2's character 999 refused (-1 to 69)\n"},
        {"char=-5\n", -2, "qv: mp: player 2's character -5 refused (-1 to 69)\n"},
        {"char=99999999999999999\n", -2, "qv: mp: player 2's character 2147483647 refused (-1 to 69)\n"},
        {"fov=1\nchar=x\n", -2, nullptr},
        {"xchar=5\n", -2, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Three is a valid character that no case sends, so an unchanged slot can be told from a
        // written one.
        player_char[bob] = 3;
        portNetTestSetMemberState(bob, c.text);
        testing::internal::CaptureStderr();
        portMpLobbyMenuTick();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(player_char[bob], c.charAfter == -2 ? 3 : c.charAfter);
        if (c.line) {
            EXPECT_NE(log.find(c.line), std::string::npos) << log;
        }
    }

    // The member ints: this machine's from its own settings, Bob's from his text.
    portNetTestSetMemberState(bob, "char=4\nfov=9050\nscreen=1777\n");
    EXPECT_EQ(portMpLobbyMemberInt(bob, "fov", 6000), 9050);
    EXPECT_EQ(portMpLobbyMemberInt(bob, "screen", 0), 1777);
    // A key the text lacks gives the caller's fallback. So does "char" for this machine's own slot
    // below, although its published text has that key.
    EXPECT_EQ(portMpLobbyMemberInt(bob, "hat", -1), -1);
    EXPECT_EQ(portMpLobbyMemberInt(self, "fov", 0), (int)(portFovLocal() * 100 + 0.5f));
    EXPECT_EQ(portMpLobbyMemberInt(self, "char", -7), -7);
    EXPECT_EQ(portMpLobbyMemberInt(2, "fov", 6000), 6000) << "no member text";

    // A text of 64 bytes is ignored whole.
    std::string longText = "char=20\nfov=7000\n";
    // The start is 17 bytes, so 46 fillers and a newline make 64. Both values in front are
    // acceptable, which leaves the length as the reason for ignoring them.
    longText += std::string(64 - longText.size() - 1, 'z') + "\n";
    ASSERT_EQ(longText.size(), 64u);
    player_char[bob] = 3;
    portNetTestSetMemberState(bob, longText.c_str());
    portMpLobbyMenuTick();
    EXPECT_EQ(player_char[bob], 3);
    EXPECT_EQ(portMpLobbyMemberInt(bob, "fov", 6000), 6000);
}

TEST_F(RoomSetup, HostPublishesEveryTenthTickOnlyChanges) {
    roomWithBob();
    for (int i = 0; i < 9; i++)
        portMpLobbyMenuTick();
    EXPECT_TRUE(fakeSentOfType('S').empty());
    portMpLobbyMenuTick();
    ASSERT_EQ(fakeSentOfType('S').size(), 1u) << "the tenth tick";
    // Thirty more ticks pass three further publishing points with the same settings.
    for (int i = 0; i < 30; i++)
        portMpLobbyMenuTick();
    EXPECT_EQ(fakeSentOfType('S').size(), 1u) << "unchanged settings are not sent again";
    // Picks whichever of 10 and 20 differs from the present limit, so the settings change whatever
    // the default is. The change then waits for the next tenth tick.
    port_mp_lim[0] = port_mp_lim[0] == 10 ? 20 : 10;
    for (int i = 0; i < 9; i++)
        portMpLobbyMenuTick();
    EXPECT_EQ(fakeSentOfType('S').size(), 1u);
    portMpLobbyMenuTick();
    EXPECT_EQ(fakeSentOfType('S').size(), 2u);
}

TEST_F(RoomSetup, GuestAppliesEachVersionOnce) {
    port_mp_lim[0] = 10;
    char text[4096];
    const int len = portMpSettingsCapture(text, sizeof text);
    ASSERT_GT(len, 0);
    // Moves the limit away from the captured 10, so that applying the message is visible.
    port_mp_lim[0] = 25;
    joinRoom(2);
    // The length follows the type as 16 bits, low byte first: 300 would be sent as 44, 1.
    std::vector<u8> msg = {'S', (u8)len, (u8)(len >> 8)};
    msg.insert(msg.end(), text, text + len);
    message(1, msg);
    tick();
    portMpLobbyMenuTick();
    EXPECT_EQ(port_mp_lim[0], 10);
    port_mp_lim[0] = 25;
    portMpLobbyMenuTick();
    EXPECT_EQ(port_mp_lim[0], 25) << "the same version is not applied again";
    // The bytes are identical, so it is the arrival of a message that makes a new version, not a
    // difference in its contents.
    message(1, msg);
    tick();
    portMpLobbyMenuTick();
    EXPECT_EQ(port_mp_lim[0], 10) << "a new version is";
}
