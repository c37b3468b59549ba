// The online entry pages with fake pads, keyboard and overlay (their table
// of calls), the real facade over the scripted transport (named "lan" where
// the LAN's two rooms a page matter) and the menu cursor; the LOBBIES page
// is reached through the test seam, as no MODE row leads there. Drawing is
// read back from the text module's record of what was drawn.
#include "net/net_test_util.h"

#include "game/menu/filesel_needs.h"
#include "game/menu/frontcursor.h"
#include "menu/text_fixture.h"
#include "net/net_entry.h"
#include "net/net_session.h"
#include "port_net.h"
#include "port_overlay.h"

#include <string.h>

namespace {

// Steps the online entry pages through portMpEntryInterface, one call per menu tick, and checks
// the page, rows, status and answer that result. Pads, keyboard, overlay and sound are fakes: gE
// holds what they answer and logs what they were asked. The network side is the real facade and
// session, so choosing a room becomes a transport call in fakeNet() and its outcome reaches the
// page after a tick and another interface call. press() aims the cursor by row, and fiveRooms()
// provides a filled list.
struct EntryFakes {
    u16 pressed = 0;
    int controllers = 2;
    int oskResult = PORT_OSK_RUNNING;
    int oskOpen = 0;
    std::string oskText;
    PortOskRequest lastOsk = {};
    std::vector<std::string> calls;
};
EntryFakes gE;

// Reports the buttons on every call until gE.pressed is cleared, so two interface calls in a row
// count as two presses. Only the first pad has any.
uint16_t fPressed(int pad, uint16_t mask) { return pad == 0 ? (uint16_t)(gE.pressed & mask) : 0; }
int fControllers(void) { return gE.controllers; }
void fSound(int sfx) {
    char t[16];
    snprintf(t, sizeof t, "sound %X", sfx);
    gE.calls.push_back(t);
}
// The request is copied, so its limits and its filter can still be checked after the page has
// closed. A null start text is logged as empty.
void fOskOpen(const PortOskRequest *r) {
    gE.lastOsk = *r;
    gE.oskOpen = 1;
    gE.calls.push_back(std::string("osk ") + r->title + " '" + (r->start ? r->start : "") + "'");
}
int fOskTick(void) {
    // Any final result closes the fake keyboard in the same call that reports it.
    if (gE.oskResult != PORT_OSK_RUNNING) gE.oskOpen = 0;
    return gE.oskResult;
}
int fOskIsOpen(void) { return gE.oskOpen; }
const char *fOskText(void) { return gE.oskText.c_str(); }
void fInternet(int on) { gE.calls.push_back("internet " + std::to_string(on)); }
void fOpen(int tab, int page) { gE.calls.push_back("open " + std::to_string(tab) + " " + std::to_string(page)); }
int fToast(const char *title, const char *text, int, float seconds) {
    // The last number in the log is the time in whole seconds; the third argument is not recorded.
    gE.calls.push_back("toast '" + std::string(title) + "' " + text + " " + std::to_string((int)seconds));
    return 1;
}
// Filled by position, so the order must match NetEntryCalls. Several entries share a signature,
// such as fControllers, fOskTick and fOskIsOpen, and swapping those would still compile.
const NetEntryCalls kFakes = {fPressed, fControllers, fSound, fOskOpen, fOskTick, fOskIsOpen, fOskText,
                              fInternet, fOpen,         fToast};

NetTransport gLanNamed; // the scripted transport under the LAN's name

// The list event carries a pointer to these rows, not the rows themselves, so they must live until
// a tick has read them.
NetLobbyEntry gRooms[5];

class EntryPages : public NetFixture {
  protected:
    void SetUp() override {
        NetFixture::SetUp();
        gE = EntryFakes{};
        netEntryTestSetCalls(&kFakes);
        keepCursor = cursor_v_pos;
    }
    void TearDown() override {
        // Closed while the fakes are still installed, so whatever closing calls lands in gE.
        portMpEntryClose();
        netEntryTestSetCalls(nullptr);
        cursor_v_pos = keepCursor;
        NetFixture::TearDown();
    }
    void useLanName(void) {
        // Session and core are reset first so that the switch is made outside any room. The copy
        // keeps the fake's functions and changes the name alone, so requests still show up in
        // fakeNet().
        netSessionTestReset();
        netCoreTestReset();
        gLanNamed = *fakeTransport();
        gLanNamed.name = "lan";
        ASSERT_EQ(netCoreUseTransport(&gLanNamed), 1);
    }
    // One tick with buttons pressed and the cursor on a row's top.
    s32 press(u16 buttons, s32 row) {
        // Rows are 32 units high and start at 147; pages other than LOBBIES begin one row lower.
        // Row 1 is thus at 179 on LOBBIES and at 211 on MODE.
        cursor_v_pos = (f32)((row + firstRow()) * 32 + 147);
        gE.pressed = buttons;
        const s32 r = portMpEntryInterface();
        // Cleared so that plain portMpEntryInterface calls after a press see no button.
        gE.pressed = 0;
        return r;
    }
    static s32 firstRow(void) {
        const int p = netEntryTestPage();
        return p == NET_ENTRY_LOBBIES ? 0 : 1;
    }
    std::vector<std::string> rows(void) {
        std::vector<std::string> out;
        for (int i = 0; i < netEntryTestRowCount(); i++)
            out.push_back(std::string(netEntryTestRowEnabled(i) ? "" : "(off) ") + netEntryTestRowLabel(i));
        return out;
    }
    // Hands over the log and empties it, so each check sees what happened since the one before.
    std::vector<std::string> take(void) {
        std::vector<std::string> c = gE.calls;
        gE.calls.clear();
        return c;
    }
    // The LOBBIES page after a search that found five rooms (the third full).
    void fiveRooms(void) {
        netEntryTestGoTo(NET_ENTRY_LOBBIES);
        // REFRESH is the last row with or without the address row, so it is found by the row
        // count.
        EXPECT_EQ(press(0x8000, netEntryTestRowCount() - 1), PORT_MP_ENTRY_STAY); // REFRESH
        EXPECT_STREQ(netEntryTestStatus(), "SEARCHING...");
        for (int i = 0; i < 5; i++) {
            memset(&gRooms[i], 0, sizeof gRooms[i]);
            snprintf(gRooms[i].id, sizeof gRooms[i].id, "10.0.0.%d:27077", i + 1);
            snprintf(gRooms[i].name, sizeof gRooms[i].name, "Room%d", i + 1);
            gRooms[i].players = i == 2 ? 4 : 1;
            gRooms[i].max = 4;
        }
        NetEvent ev = netEventMake(NET_EV_LOBBY_LIST, 0, nullptr);
        ev.lobbies = gRooms;
        ev.lobbyCount = 5;
        fakeNet().events.push_back(ev);
        // The tick brings the list to the session and the next interface call puts it on the page.
        // With the cursor at 0 no room is picked, and take() drops the log of these steps.
        tick();
        cursor_v_pos = 0;
        portMpEntryInterface();
        take();
    }
    f32 keepCursor = 0;
};

} // namespace

TEST_F(EntryPages, ModePageRowsAndChoices) {
    gE.controllers = 1;
    portMpEntryOpen();
    EXPECT_EQ(portMpEntryIsOpen(), 1);
    EXPECT_EQ(portMpEntryAvailable(), 1);
    EXPECT_EQ(portMpEntryLocalAvailable(), 0);
    EXPECT_EQ(rows(), (std::vector<std::string>{"(off) LOCAL", "INTERNET"}));
    EXPECT_EQ(press(0x8000, 0), PORT_MP_ENTRY_STAY) << "LOCAL is off with one controller";
    // A row that is off gives no sound and makes no call.
    EXPECT_EQ(take(), std::vector<std::string>{});

    gE.controllers = 2;
    // START and Z choose a row just as 0x8000 does; 0x4000 goes back.
    EXPECT_EQ(press(0x1000, 0), PORT_MP_ENTRY_LOCAL); // START on LOCAL
    EXPECT_EQ(take(), (std::vector<std::string>{"sound C5", "internet 0"}));
    EXPECT_EQ(press(0x2000, 1), PORT_MP_ENTRY_STAY); // Z on INTERNET
    EXPECT_EQ(take(), (std::vector<std::string>{"sound C5", "internet 1", "open 0 0"}));

    // In a room: LOCAL is off, INTERNET opens the room's page, and going
    // back leaves the room with the exit toast.
    hostRoom();
    EXPECT_EQ(press(0x8000, 1), PORT_MP_ENTRY_STAY);
    EXPECT_EQ(rows().at(0), "(off) LOCAL");
    EXPECT_EQ(take(), (std::vector<std::string>{"sound C5", "internet 1", "open 0 -1"}));
    EXPECT_EQ(press(0x4000, 0), PORT_MP_ENTRY_BACK);
    // The title is empty and the 4 is the toast's seconds. The entry closes in the same call that
    // answers BACK.
    EXPECT_EQ(take(),
              (std::vector<std::string>{"sound C7", "internet 0", "toast '' Exiting multiplayer, server closed 4"}));
    EXPECT_EQ(portMpEntryIsOpen(), 0);
    EXPECT_EQ(fakeNet().calls.back(), "leave");
    EXPECT_EQ(portMpEntryInterface(), PORT_MP_ENTRY_BACK) << "a closed page answers BACK";
}

TEST_F(EntryPages, FiveRoomsOnTheLanPageThroughThreePages) {
    useLanName();
    portMpEntryOpen();
    fiveRooms();
    EXPECT_EQ(fakeNet().calls.back(), "list");
    // With two rooms a page, five rooms make pages of 2, 2 and 1.
    EXPECT_STREQ(netEntryTestStatus(), "5 LOBBIES - PAGE 1/3 - L/R");
    EXPECT_EQ(rows(), (std::vector<std::string>{"Room1  1/4", "Room2  1/4", "ENTER ADDRESS", "REFRESH"}));

    gE.pressed = 0x0020; // left camera button: back from page 1 wraps to 3
    portMpEntryInterface();
    gE.pressed = 0;
    EXPECT_EQ(take(), std::vector<std::string>{"sound C5"});
    EXPECT_STREQ(netEntryTestStatus(), "5 LOBBIES - PAGE 3/3 - L/R");
    EXPECT_EQ(rows(), (std::vector<std::string>{"Room5  1/4", "ENTER ADDRESS", "REFRESH"}));
    gE.pressed = 0x0010; // R: forward wraps to 1, then 2 holds the full room
    // The button stays down over both calls, so the page moves twice, from 3 to 1 and on to 2.
    portMpEntryInterface();
    portMpEntryInterface();
    gE.pressed = 0;
    EXPECT_STREQ(netEntryTestStatus(), "5 LOBBIES - PAGE 2/3 - L/R");
    EXPECT_EQ(rows(), (std::vector<std::string>{"(off) Room3  4/4", "Room4  1/4", "ENTER ADDRESS", "REFRESH"}));
    take();
    EXPECT_EQ(press(0x8000, 0), PORT_MP_ENTRY_STAY);
    EXPECT_EQ(take(), std::vector<std::string>{}) << "a full room cannot be chosen";

    // Choosing a room asks to join it; back on CONNECTING cancels.
    EXPECT_EQ(press(0x8000, 1), PORT_MP_ENTRY_STAY);
    EXPECT_EQ(portNetState(), PORTNET_CONNECTING);
    EXPECT_EQ(netEntryTestPage(), NET_ENTRY_CONNECTING);
    EXPECT_EQ(rows(), std::vector<std::string>{"JOINING..."});
    // No tick has run since the room was chosen, so the join is still unanswered when it is
    // cancelled.
    EXPECT_EQ(press(0x4000, 0), PORT_MP_ENTRY_STAY);
    EXPECT_STREQ(netEntryTestStatus(), "CANCELLED");
    EXPECT_EQ(netEntryTestPage(), NET_ENTRY_LOBBIES);
    EXPECT_NE(portNetState(), PORTNET_CONNECTING);

    // Back from the list goes to the MODE page with the status cleared.
    EXPECT_EQ(press(0x4000, 0), PORT_MP_ENTRY_STAY);
    EXPECT_EQ(netEntryTestPage(), NET_ENTRY_MODE);
    EXPECT_STREQ(netEntryTestStatus(), "");

    // Chosen again (the list still on its second page) and answered: in the room.
    netEntryTestGoTo(NET_ENTRY_LOBBIES);
    EXPECT_EQ(press(0x8000, 1), PORT_MP_ENTRY_STAY);
    tick();
    EXPECT_EQ(fakeNet().calls.back(), "join 10.0.0.4:27077");
    // The tick makes the machine a member, and the next interface call notices it, answers ONLINE
    // and closes the entry.
    EXPECT_EQ(portMpEntryInterface(), PORT_MP_ENTRY_ONLINE);
    EXPECT_EQ(portMpEntryIsOpen(), 0);
}

TEST_F(EntryPages, OtherTransportsShowThreeRoomsAndNoAddressRow) {
    portMpEntryOpen();
    fiveRooms();
    // Without the address row there is space for three rooms, so five make two pages, and the full
    // Room3 moves onto the first.
    EXPECT_STREQ(netEntryTestStatus(), "5 LOBBIES - PAGE 1/2 - L/R");
    EXPECT_EQ(rows(), (std::vector<std::string>{"Room1  1/4", "Room2  1/4", "(off) Room3  4/4", "REFRESH"}));
}

TEST_F(EntryPages, AddressKeyboardJoinsOrCancels) {
    useLanName();
    portMpEntryOpen();
    netEntryTestGoTo(NET_ENTRY_LOBBIES);
    // No search has run, so the list has no rooms and the address row comes first.
    ASSERT_EQ(rows(), (std::vector<std::string>{"ENTER ADDRESS", "REFRESH"}));
    EXPECT_EQ(press(0x8000, 0), PORT_MP_ENTRY_STAY);
    EXPECT_EQ(take(), (std::vector<std::string>{"sound C5", "osk HOST ADDRESS ''"}));
    EXPECT_EQ(gE.lastOsk.maxLen, 47);
    EXPECT_EQ(gE.lastOsk.allowEmpty, 0);
    EXPECT_EQ(netEntryTestPage(), NET_ENTRY_ADDRESS);
    // Kept to show that cancelling the keyboard asks nothing of the transport.
    const size_t callsBefore = fakeNet().calls.size();

    // Cancelled: back to the list, nothing joined.
    gE.oskResult = PORT_OSK_CANCELLED;
    EXPECT_EQ(portMpEntryInterface(), PORT_MP_ENTRY_STAY);
    EXPECT_EQ(netEntryTestPage(), NET_ENTRY_LOBBIES);
    EXPECT_EQ(fakeNet().calls.size(), callsBefore);

    // Accepted: the typed address is joined.
    gE.oskResult = PORT_OSK_RUNNING;
    // The result was set back to RUNNING before this; left at CANCELLED, the reopened keyboard
    // would end on its first tick.
    press(0x8000, 0);
    EXPECT_EQ(portMpEntryInterface(), PORT_MP_ENTRY_STAY);
    EXPECT_EQ(netEntryTestPage(), NET_ENTRY_ADDRESS) << "the keyboard is still open";
    // Nothing has been typed yet, so the row shows the underscore alone.
    EXPECT_EQ(rows(), std::vector<std::string>{"_"});
    gE.oskResult = PORT_OSK_ACCEPTED;
    gE.oskText = "10.0.0.9:27078";
    EXPECT_EQ(portMpEntryInterface(), PORT_MP_ENTRY_STAY);
    EXPECT_EQ(netEntryTestPage(), NET_ENTRY_CONNECTING);
    tick(); // the scripted transport lets this machine in
    EXPECT_EQ(fakeNet().calls.back(), "join 10.0.0.9:27078");
    EXPECT_EQ(portMpEntryInterface(), PORT_MP_ENTRY_ONLINE);
    EXPECT_EQ(portMpEntryIsOpen(), 0);

    // The filter: letters, digits, ':', '-' and '.'.
    for (int c = 0; c < 128; c++) {
        const bool want = isalnum(c) || c == ':' || c == '-' || c == '.';
        EXPECT_EQ(gE.lastOsk.allow(c) != 0, want) << c;
    }
}

TEST_F(EntryPages, FailedJoinShowsTheStatusUnderTheList) {
    useLanName();
    portMpEntryOpen();
    fiveRooms();
    EXPECT_EQ(press(0x8000, 0), PORT_MP_ENTRY_STAY);
    // Throws away the answer the scripted transport queued for the join; otherwise the tick would
    // let this machine into the room.
    fakeNet().events.clear();
    tick();
    EXPECT_EQ(portNetState(), PORTNET_CONNECTING);
    EXPECT_EQ(portMpEntryInterface(), PORT_MP_ENTRY_STAY) << "still connecting";
    fakeNet().events.push_back(netEventMake(NET_EV_ERROR, 0, "no lobby answered at 10.0.0.1:27077"));
    tick();
    EXPECT_EQ(portMpEntryInterface(), PORT_MP_ENTRY_STAY);
    EXPECT_EQ(netEntryTestPage(), NET_ENTRY_LOBBIES);
    EXPECT_STRNE(portNetStatus(), "");
    // The wording is left open: the page must show the facade's own status, and that must not be
    // empty.
    EXPECT_STREQ(netEntryTestStatus(), portNetStatus());
}

TEST_F(EntryPages, DrawnAtTheirPlaces) {
    FixedWidthFonts fonts;
    useLanName();
    portMpEntryOpen();
    fiveRooms();
    // The second row covers 179 up to 211, so 184 lies inside it.
    cursor_v_pos = 147 + 32 + 5; // on the second row
    portMpEntryInterface();
    ASSERT_EQ(netEntryTestHighlighted(), 1);
    static Gfx list[2048];
    // Emptied so that the record holds this one draw.
    textDrawLogClear();
    portMpEntryDraw(list);
    std::vector<std::string> drawn;
    for (s32 i = 0; i < textDrawLogCount(); i++) {
        const TextDrawCall *c = textDrawLogAt(i);
        char t[128];
        // A box is written with both corners and its full colour, a text with its place and the
        // low byte of its colour, the alpha.
        if (c->kind == 'R')
            snprintf(t, sizeof t, "box %d,%d-%d,%d %08x", (int)c->x, (int)c->y, (int)c->x2, (int)c->y2, c->rgba);
        else snprintf(t, sizeof t, "%d,%d %02x %s", (int)c->x, (int)c->y, c->rgba & 0xFF, c->text);
        drawn.push_back(t);
    }
    s32 w = 0, h = 0;
    // textMeasure takes the height before the width. The label starts at 170, so the box's right
    // edge at w + 175 is five past its end.
    textMeasure(&h, &w, "Room2  1/4", ptrFontZurichBoldChars, ptrFontZurichBold, 0);
    char box[64];
    snprintf(box, sizeof box, "box 148,218-%d,234 00000032", (int)(w + 175));
    // Rows are 32 apart from 188, and the status takes the place after the last one, 188 + 4 * 32
    // = 316, in a fainter alpha. The box comes after the row's number and before its label, so the
    // label is drawn over it.
    EXPECT_EQ(drawn, (std::vector<std::string>{
                         "150,188 ff 1.\n", "170,188 ff Room1  1/4", "150,220 ff 2.\n", box, "170,220 ff Room2  1/4",
                         "150,252 ff 3.\n", "170,252 ff ENTER ADDRESS", "150,284 ff 4.\n", "170,284 ff REFRESH",
                         "170,316 70 5 LOBBIES - PAGE 1/3 - L/R"}));
}
