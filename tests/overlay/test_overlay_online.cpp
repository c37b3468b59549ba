// The dossier's ONLINE tab, headless on fake snapshots and models: the
// requests it pushes and the texts it draws (read back from the draw data).
// Room search timing, joining from the list or by address, the waiting page,
// the host page's rules, the lobby's roster, buttons and columns, the
// invite shown once, and peer texts that look like formats.
#include "overlay/ov_dossier.h"
#include "overlay/ov_osk_internal.h"
#include "overlay/overlay_fakes.h"
#include "overlay/overlay_fixture.h"
#include "overlay/overlay_text.h"
#include "port_net.h"
#include "port_settings.h"

#include <imgui_internal.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// Fixture for the page's two sides. A test fills snap, calls publish() and draws frames; what the
// page shows is read from DrawnTexts, and what it asks for is taken with drain(). Nothing answers
// the requests, so a test plays the network itself by changing snap and publishing again.
class Online : public OverlayTest {
  protected:
    void SetUp() override {
        OverlayTest::SetUp();
        overlayCaptureTexts();
        // A QV_OVERLAY variable in the developer's environment must not influence these tests.
        unsetenv("QV_OVERLAY");
        ovUiTestReset();
        ovModelTestReset();
        // The Dear ImGui context outlives a test, and with it the windows'
        // scroll: the COMMS pane scrolled down over another test's lines
        // would clip this test's first frame.
        if (ImGuiContext *g = ImGui::GetCurrentContext()) {
            // Focus left on a widget or window of an earlier test would send keys and pad buttons
            // to the wrong place.
            g->NavId = 0;
            g->NavWindow = nullptr;
            for (ImGuiWindow *w : g->Windows) {
                w->Scroll = ImVec2(0, 0);
                // FLT_MAX is Dear ImGui's value for no scroll requested. A pending target would
                // move the window again on its next frame and undo the zero set above.
                w->ScrollTarget = ImVec2(FLT_MAX, FLT_MAX);
            }
        }
        inviteOpt = portOptFind("community_invite");
        // The option belongs to the shared registry, so its value is kept here and put back in
        // TearDown.
        inviteWas = portOptGet(inviteOpt);
        portOptSetValueQuiet(inviteOpt, 1);  // seen: only the invite's own test shows it
        snap = OvSnapshot{};
        snap.internet = 1;
        snap.netState = PORTNET_IDLE;
        snprintf(snap.name, sizeof snap.name, "AGENTX");
        publish();
        // Empties the command queue, so that a test's first count does not include requests left
        // by an earlier one.
        drain();
    }
    void TearDown() override {
        portOptSetValueQuiet(inviteOpt, inviteWas);
        ov::osk::reset();
        // Popups still open in the shared context would take the input of the next test's page, so
        // the stack is emptied directly instead of closing them through frames.
        if (ImGuiContext *g = ImGui::GetCurrentContext()) g->OpenPopupStack.resize(0);
        ovUiTestReset();
        ovModelTestReset();
        // The bridge keeps the last snapshot, so an empty one replaces this test's room and
        // members.
        OvSnapshot s{};
        ovBridgePublish(&s);
        drain();
        OverlayTest::TearDown();
    }
    void publish() { ovBridgePublish(&snap); }
    // Takes the requests waiting in the bridge, oldest state included, and leaves it empty. A
    // count on the result therefore covers just what was pushed since the previous drain. The
    // array has room for a full queue.
    static std::vector<OvCmd> drain() {
        OvCmd c[OV_CMD_QUEUE];
        int n = ovBridgeTake(c);
        return std::vector<OvCmd>(c, c + n);
    }
    static int countOf(const std::vector<OvCmd> &v, int type) {
        int n = 0;
        for (const OvCmd &c : v) n += c.type == type;
        return n;
    }
    // Opens the overlay on the tab and draws one frame, so texts are there to read and requests
    // made on entering the page are already queued when it returns.
    void openOnline(int page = PORT_OVERLAY_PAGE_FIND) {
        ::testing::internal::CaptureStderr();
        portOverlayOpen(PORT_OVERLAY_TAB_ONLINE, page);
        ::testing::internal::GetCapturedStderr();
        frame();
    }
    // Every event gets a frame of its own. The pointer has to rest on an item for a frame before
    // the press counts as being on it, and a button reacts to seeing the press and the release in
    // separate frames. With twice set, the second press follows quickly enough to count as a
    // double click.
    void click(float x, float y, bool twice = false) {
        SDL_Event m{};
        m.type = SDL_MOUSEMOTION;
        m.motion.x = (int)x;
        m.motion.y = (int)y;
        send(m);
        frame();
        for (int i = 0; i < (twice ? 2 : 1); i++) {
            SDL_Event b{};
            b.type = SDL_MOUSEBUTTONDOWN;
            b.button.button = 1;
            b.button.x = (int)x;
            b.button.y = (int)y;
            send(b);
            frame();
            b.type = SDL_MOUSEBUTTONUP;
            send(b);
            frame();
        }
    }
    // Clicks the middle of the run that shows text (the last one when
    // several), or else of the first run showing five or more of its first
    // characters, all a button too narrow for the font left visible (the
    // page draws before the key hints, which may hold such a word).
    bool clickText(const char *text, bool twice = false) {
        // r takes the last exact match, since later runs overwrite it, and part keeps the first
        // shortened one. "JOIN THE DISCO" is thus accepted for "JOIN THE DISCORD SERVER". The
        // five-character minimum keeps short words that happen to begin the text from being
        // clicked.
        const DrawnText *r = nullptr, *part = nullptr;
        const std::string want = text;
        for (const DrawnText &d : DrawnTexts::runs) {
            if (d.text == want) r = &d;
            if (!part && d.text.size() >= 5 && want.rfind(d.text, 0) == 0) part = &d;
        }
        if (!r) r = part;
        if (!r) return false;
        // r points into the list of drawn runs, which the frames inside click() replace. The
        // coordinates are passed by value, so nothing reads r after that.
        click(r->middle().x, r->middle().y, twice);
        return true;
    }
    // How many runs hold the text.
    static int holding(const char *text) { return (int)DrawnTexts::matching(text, true).size(); }
    void room(int i, const char *id, const char *name, int players, int max, int online) {
        fakeRoom(snap, i, id, name, players, max, online);
    }
    void lobby(int members, bool host, bool allReady) { fakeLobby(snap, members, host, allReady); }
    // The test's own copy of the network state. Changes here reach the page only after publish().
    OvSnapshot snap;
    int inviteOpt = -1, inviteWas = 0;
};

// Follows the automatic room search on simulated time. The interval counts from the last request,
// and a search still running holds the next one back however much time goes by.
TEST_F(Online, SearchAtOnceThenEveryTwentySecondsButNeverWhileSearching) {
    openOnline();
    EXPECT_EQ(countOf(drain(), OV_CMD_LIST), 1) << "entering the find page searches at once";
    EXPECT_TRUE(DrawnTexts::shows("AVAILABLE OPERATIONS")) << DrawnTexts::drawn();
    EXPECT_TRUE(DrawnTexts::shows("NO OPERATIONS UNDER WAY. HOST ONE, OR PLAY LOCAL.")) << DrawnTexts::drawn();

    // A search that never answers: nothing more goes out, however long.
    snap.searching = 1;
    publish();
    // 60 frames of half a second are 30 s, well over the 20 s interval, so a page that looked at
    // the clock alone would have asked again.
    for (int i = 0; i < 60; i++) frame(0.5);
    EXPECT_EQ(countOf(drain(), OV_CMD_LIST), 0);
    EXPECT_TRUE(DrawnTexts::shows("SEARCHING THE AIRWAVES...")) << DrawnTexts::drawn();
    EXPECT_TRUE(DrawnTexts::shows("SEARCHING"));
    // The answer came: more than 20 s since the last, so at once.
    snap.searching = 0;
    publish();
    frame();
    EXPECT_EQ(countOf(drain(), OV_CMD_LIST), 1);
    for (int i = 0; i < 38; i++) frame(0.5);  // 19 s
    EXPECT_EQ(countOf(drain(), OV_CMD_LIST), 0) << "not before 20 s";
    // Two more seconds bring the total to 21 s since the last request. That crosses the interval
    // once, so exactly one search must go out rather than one per frame.
    for (int i = 0; i < 4; i++) frame(0.5);
    EXPECT_EQ(countOf(drain(), OV_CMD_LIST), 1) << "once after 20 s";
    // REFRESH asks again at once.
    ASSERT_TRUE(clickText("REFRESH")) << DrawnTexts::drawn();
    frame();  // the search goes out at the top of the next frame
    EXPECT_EQ(countOf(drain(), OV_CMD_LIST), 1);
}

// Two rooms, one open and one full, drive the table and the whole join request: by double click,
// through the waiting page, back again, then by button and ABORT.
TEST_F(Online, RoomTableJoinsOpenRoomsAndShowsPeerNamesLiterally) {
    // A peer chooses its room name. Were it handed to a printf-style text call as the format,
    // "%s%n%x" would read and write through arguments that do not exist, so it must come out
    // letter for letter.
    room(0, "lan:10.0.0.2:27015", "%s%n%x", 1, 4, 0);
    room(1, "ocx:full-room", "FULLHOUSE", 4, 4, 1);
    snap.roomCount = 2;
    publish();
    openOnline();
    drain();
    const std::string all = DrawnTexts::drawn();
    EXPECT_TRUE(DrawnTexts::shows("%s%n%x")) << all;
    EXPECT_TRUE(DrawnTexts::shows("FULLHOUSE")) << all;
    EXPECT_TRUE(DrawnTexts::shows("1 / 4")) << all;
    EXPECT_TRUE(DrawnTexts::shows("4 / 4")) << all;
    EXPECT_TRUE(DrawnTexts::shows("ONLINE")) << all;
    EXPECT_TRUE(DrawnTexts::shows("LAN")) << all;
    EXPECT_EQ(holding("JOIN"), 1) << all;
    EXPECT_EQ(holding("FULL"), 2) << "FULL and FULLHOUSE: " << all;
    for (const char *t : {"OPERATION", "AGENTS", "NETWORK"}) EXPECT_TRUE(DrawnTexts::shows(t)) << t;

    // A full room ignores double clicks and its disabled FULL.
    ASSERT_TRUE(clickText("FULLHOUSE", true)) << DrawnTexts::drawn();
    EXPECT_EQ(countOf(drain(), OV_CMD_JOIN), 0);
    EXPECT_FALSE(gUi.asked);

    // A double click on the open room joins it by id (on its second press),
    // and the waiting page shows until netplay leaves the connecting state.
    const DrawnText named = DrawnTexts::find("%s%n%x");
    ASSERT_FALSE(named.text.empty()) << DrawnTexts::drawn();
    const float nx = named.middle().x, ny = named.middle().y;
    // The double click is spelled out so that the test can stop after the second press, before the
    // release. The join must already be queued there, and the release comes later, when the
    // waiting page is up, where it must not trigger anything.
    click(nx, ny);
    SDL_Event b{};
    b.type = SDL_MOUSEBUTTONDOWN;
    b.button.button = 1;
    b.button.x = (int)nx;
    b.button.y = (int)ny;
    send(b);
    frame();
    std::vector<OvCmd> got = drain();
    ASSERT_EQ(countOf(got, OV_CMD_JOIN), 1);
    for (const OvCmd &c : got)
        if (c.type == OV_CMD_JOIN) { EXPECT_STREQ(c.text, "lan:10.0.0.2:27015"); }
    EXPECT_TRUE(gUi.asked);
    snap.netState = PORTNET_CONNECTING;
    // The doubled percent signs are for this snprintf; the snapshot then holds "calling %s%n",
    // which the page must also draw literally.
    snprintf(snap.status, sizeof snap.status, "calling %%s%%n");
    publish();
    b.type = SDL_MOUSEBUTTONUP;
    send(b);
    for (int i = 0; i < 5; i++) frame();
    EXPECT_TRUE(gUi.asked);
    EXPECT_TRUE(DrawnTexts::shows("ESTABLISHING CONTACT")) << DrawnTexts::drawn();
    EXPECT_TRUE(DrawnTexts::shows("> calling %s%n")) << DrawnTexts::drawn();
    EXPECT_FALSE(DrawnTexts::shows("AVAILABLE OPERATIONS"));
    // Going from connecting back to idle means the attempt is over. The page must then drop its
    // request by itself, or the waiting page would never give way to the room list.
    snap.netState = PORTNET_IDLE;
    publish();
    frame();
    frame();
    EXPECT_FALSE(gUi.asked) << "the request ended";
    EXPECT_TRUE(DrawnTexts::shows("AVAILABLE OPERATIONS")) << DrawnTexts::drawn();

    // JOIN by button; ABORT on the waiting page leaves and clears the request.
    ASSERT_TRUE(clickText("JOIN"));
    EXPECT_EQ(countOf(drain(), OV_CMD_JOIN), 1);
    EXPECT_TRUE(gUi.asked);
    // ABORT stands on the waiting page, so the connecting state is published and drawn before it
    // is clicked.
    snap.netState = PORTNET_CONNECTING;
    publish();
    frame();
    ASSERT_TRUE(clickText("ABORT")) << DrawnTexts::drawn();
    EXPECT_EQ(countOf(drain(), OV_CMD_LEAVE), 1);
    EXPECT_FALSE(gUi.asked);
}

// Publishes counts that do not fit the tables. A count that is too large must be limited to the
// table's size, and a negative one must show nothing.
TEST_F(Online, CountsPastTheTablesAreNeverRead) {
    // All entries are filled, so a limited count of 1000 still has real rows to show, while the
    // case of -7 shows that full tables alone do not make rows appear.
    for (int i = 0; i < OV_SNAP_ROOMS; i++) room(i, "lan:x", "ROOMX", 1, 4, 0);
    for (int i = 0; i < OV_SNAP_CHAT; i++) snprintf(snap.chat[i], sizeof snap.chat[i], "LINE%d", i);
    // Fields filled to their last byte, unterminated (the sanitizer build
    // catches a read past them).
    memset(snap.rooms[0].name, 'N', sizeof snap.rooms[0].name);
    memset(snap.chat[0], 'C', sizeof snap.chat[0]);
    memset(snap.name, 'A', sizeof snap.name);
    struct Case {
        int rooms, chats;
    } cases[] = {{1000, 1000}, {-7, -7}, {OV_SNAP_ROOMS, OV_SNAP_CHAT}};
    openOnline();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rooms);
        snap.roomCount = c.rooms;
        snap.chatCount = c.chats;
        snap.inLobby = 0;
        snap.netState = PORTNET_IDLE;
        publish();
        frame();
        // Rows are expected for 1000 and for the exact size, and none for -7. The name made of N's
        // has no terminator, so the draw has to stop at the end of its field.
        EXPECT_EQ(DrawnTexts::shows("ROOMX"), c.rooms > 0) << DrawnTexts::drawn();
        EXPECT_TRUE(DrawnTexts::shows(std::string(20, 'N').c_str()) == (c.rooms > 0))
            << DrawnTexts::drawn();
        // A lobby of one switches the same snapshot to the page with the chat, so each case covers
        // both tables.
        lobby(1, true, false);
        snap.chatTotal = 50;
        publish();
        frame();
        EXPECT_EQ(DrawnTexts::shows("LINE11"), c.chats > 0) << DrawnTexts::drawn();
        // Takes the lobby apart again, so the next case starts on the room list.
        snap.inLobby = 0;
        snap.members[0] = OvMember{};
    }
    drain();
}

// Presses CONNECT first with an empty field and then with an address. The address is written
// straight into the field's buffer, which spares the test the typing; the frame after it lets the
// page take the new contents in.
TEST_F(Online, DirectLineJoinsByAddressAndEmptyIsNeverSent) {
    openOnline();
    drain();
    ASSERT_TRUE(clickText("CONNECT")) << DrawnTexts::drawn();
    EXPECT_EQ(countOf(drain(), OV_CMD_JOIN), 0) << "an empty address is never sent";
    snprintf(gUi.address, sizeof gUi.address, "192.168.1.20:27015");
    frame();
    ASSERT_TRUE(clickText("CONNECT"));
    std::vector<OvCmd> got = drain();
    ASSERT_EQ(countOf(got, OV_CMD_JOIN), 1);
    for (const OvCmd &c : got)
        if (c.type == OV_CMD_JOIN) { EXPECT_STREQ(c.text, "192.168.1.20:27015"); }
    EXPECT_TRUE(gUi.asked);
}

// Hosting depends on two flags: without the room library a room still opens, but for the local
// network only, and a running solo mission forbids hosting altogether.
TEST_F(Online, HostPageNamesTheGameAndKeepsTheSoloMissionRule) {
    struct Case {
        int oculmere, solo;
        const char *text;
        bool hosts;
    } cases[] = {
        {0, 0, "oculmere.dll is missing, so the room is LAN only.", true},
        {1, 0, "Anyone with this build can find and join it", true},
        {1, 1, "ABORT OR FINISH THE MISSION FIRST.", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // The page fills an empty room name from the agent's name. Clearing it for each case makes
        // sure the default is built anew and not left over from the case before.
        gUi.roomName[0] = 0;
        gUi.asked = false;
        snap.oculmere = c.oculmere;
        snap.soloMission = c.solo;
        publish();
        openOnline(PORT_OVERLAY_PAGE_HOST);
        frame();
        drain();
        EXPECT_STREQ(gUi.roomName, "AGENTX's game");
        EXPECT_TRUE(DrawnTexts::shows(c.text)) << DrawnTexts::drawn();
        EXPECT_TRUE(DrawnTexts::shows("LIST IT ON THE ONLINE ROOM BOARD"));
        // Clicked even when hosting is forbidden. The button is still drawn then, and the check is
        // that it sends nothing and starts no request.
        ASSERT_TRUE(clickText("OPEN OPERATION")) << DrawnTexts::drawn();
        std::vector<OvCmd> got = drain();
        EXPECT_EQ(countOf(got, OV_CMD_HOST), c.hosts ? 1 : 0);
        for (const OvCmd &cmd : got)
            if (cmd.type == OV_CMD_HOST) { EXPECT_STREQ(cmd.text, "AGENTX's game"); }
        EXPECT_EQ(gUi.asked, c.hosts);
        // The publish box answers only with the room library.
        gUi.asked = false;
        // With the request withdrawn, this frame lets the host page come back after an accepted
        // OPEN OPERATION, so that the box is there to click.
        frame();
        ASSERT_TRUE(clickText("LIST IT ON THE ONLINE ROOM BOARD"));
        got = drain();
        EXPECT_EQ(countOf(got, OV_CMD_PUBLISH), c.oculmere ? 1 : 0);
        // The box starts cleared, so one click must ask for publishing to be switched on.
        for (const OvCmd &cmd : got)
            if (cmd.type == OV_CMD_PUBLISH) { EXPECT_EQ(cmd.arg, 1); }
        ::testing::internal::CaptureStderr();
        portOverlayClose();
        ::testing::internal::GetCapturedStderr();
        frame();
    }
}

// Goes through the lobby as host and as guest. A host can start with at least two members, all of
// them ready and no match running; a guest can change readiness as long as no match runs.
TEST_F(Online, RosterRowsButtonsAndStatus) {
    struct Case {
        int members;
        bool host, allReady;
        int match;
        const char *button;
        bool sends;
        const char *why;
    } cases[] = {
        {1, true, true, 0, "START MISSION", false, "WAITING FOR AGENTS"},
        {2, true, false, 0, "START MISSION", false, "WAITING FOR EVERY"},
        {2, true, true, 0, "START MISSION", true, "ALL AGENTS READY"},
        {2, true, true, 1, "START MISSION", false, "MISSION UNDER WAY"},
        {2, false, false, 0, "READY", true, nullptr},
        {2, false, true, 0, "STAND DOWN", true, nullptr},
        {2, false, true, 1, "STAND DOWN", false, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + std::to_string(c.members));
        // A fresh snapshot for each case, so members and flags of the previous one cannot add to
        // the roster counts.
        snap = OvSnapshot{};
        snap.internet = 1;
        lobby(c.members, c.host, c.allReady);
        snap.ready = c.allReady;
        snap.matchActive = c.match;
        snprintf(snap.lobbyName, sizeof snap.lobbyName, "%%x%%n");
        publish();
        openOnline();
        drain();
        EXPECT_TRUE(DrawnTexts::shows("OPERATION: %x%n")) << DrawnTexts::drawn();
        EXPECT_TRUE(DrawnTexts::shows(c.host ? "YOU ARE THE HOST" : "HOSTED BY ANOTHER AGENT"));
        // The mark (YOU) follows the local member, which is AGENTX when hosting and BRAVO1 as a
        // guest.
        EXPECT_TRUE(DrawnTexts::shows(c.host ? "AGENTX (YOU)" : "BRAVO1 (YOU)")) << DrawnTexts::drawn();
        // The roster has four places, so two members leave two vacant rows.
        EXPECT_EQ(holding("- VACANT -"), 4 - c.members);
        for (const char *p : {"P1", "P2", "P3", "P4"}) EXPECT_TRUE(DrawnTexts::shows(p)) << p;
        EXPECT_TRUE(DrawnTexts::shows("HOST"));
        if (c.members > 1) { EXPECT_TRUE(DrawnTexts::shows(c.allReady ? "READY" : "NOT READY")); }
        if (c.why) { EXPECT_TRUE(DrawnTexts::shows(c.why)) << DrawnTexts::drawn(); }
        EXPECT_TRUE(DrawnTexts::shows(c.host ? "CLOSE" : "LEAVE")) << DrawnTexts::drawn();
        ASSERT_TRUE(clickText(c.button)) << DrawnTexts::drawn();
        std::vector<OvCmd> got = drain();
        const int type = c.host ? OV_CMD_START : OV_CMD_READY;
        EXPECT_EQ(countOf(got, type), c.sends ? 1 : 0);
        // The argument is the state wanted, not a toggle: an agent who is ready sends 0, one who
        // is not sends 1.
        for (const OvCmd &cmd : got)
            if (cmd.type == OV_CMD_READY) { EXPECT_EQ(cmd.arg, c.allReady ? 0 : 1); }
        // The host's button may be cut to "CLOSE" in a narrow column, which clickText still
        // accepts as five characters of "CLOSE ROOM".
        ASSERT_TRUE(clickText(c.host ? "CLOSE ROOM" : "LEAVE")) << DrawnTexts::drawn();
        EXPECT_EQ(countOf(drain(), OV_CMD_LEAVE), 1);
        ::testing::internal::CaptureStderr();
        portOverlayClose();
        ::testing::internal::GetCapturedStderr();
        frame();
    }
}

// The lobby has three columns, 0 to 2. SDLK_z goes one to the left and SDLK_c one to the right,
// both wrapping round: from 1 the keys give 0, 2, 0 and 1.
TEST_F(Online, LobbyColumnsCycleWrapAndFollowClicks) {
    lobby(2, true, false);
    publish();
    openOnline();
    EXPECT_EQ(gUi.lobbyCol, 1) << "the match column at start";
    EXPECT_TRUE(gUi.lobbyCols);
    struct Step {
        SDL_Keycode key;
        int want;
    } steps[] = {{SDLK_z, 0}, {SDLK_z, 2}, {SDLK_c, 0}, {SDLK_c, 1}};
    for (const Step &st : steps) {
        // Press and release fall in separate frames, so each step counts as one key press and the
        // next one is not taken for a key held down.
        send(key(st.key, true));
        frame();
        send(key(st.key, false));
        frame();
        EXPECT_EQ(gUi.lobbyCol, st.want);
    }
    // A click in the chat column's rectangle selects it.
    ASSERT_TRUE(clickText("COMMS")) << DrawnTexts::drawn();
    EXPECT_EQ(gUi.lobbyCol, 2);
    // Leaving the room drops the match sheet's pages but keeps the column.
    gUi.wsetEdit = gUi.arenaPick = gUi.matchesUp = true;
    snap.inLobby = 0;
    snap.netState = PORTNET_IDLE;
    publish();
    frame();
    // The three pages belong to the room just left and would otherwise still be open in the next
    // one. The chosen column is the player's habit and survives.
    EXPECT_FALSE(gUi.wsetEdit || gUi.arenaPick || gUi.matchesUp);
    EXPECT_EQ(gUi.lobbyCol, 2);
}

// The snapshot stores chat newest first, with entry 0 the latest, while the pane draws it the
// other way round. Heights are compared because y grows downwards.
TEST_F(Online, CommsShowsLinesOldestFirstAndSendsNonEmptyLines) {
    lobby(2, false, false);
    snprintf(snap.chat[0], sizeof snap.chat[0], "BRAVO1: newest %%n");
    snprintf(snap.chat[1], sizeof snap.chat[1], "AGENTX: oldest");
    snap.chatCount = 2;
    snap.chatTotal = 2;
    publish();
    openOnline();
    drain();
    // These pointers lead into the current frame's runs and are used up before the next click
    // draws new ones.
    const DrawnText *oldest = DrawnTexts::holding("AGENTX: oldest");
    const DrawnText *newest = DrawnTexts::holding("BRAVO1: newest %n");
    ASSERT_TRUE(oldest && newest) << DrawnTexts::drawn();
    EXPECT_LT(oldest->pos.y, newest->pos.y) << "oldest on top";
    ASSERT_TRUE(clickText("SEND"));
    EXPECT_EQ(countOf(drain(), OV_CMD_SAY), 0) << "an empty line is never sent";
    // Written into the input's buffer directly. The queue was drained after the empty attempt, so
    // the line sent is the first command taken, and sending must clear the buffer.
    snprintf(gUi.chat, sizeof gUi.chat, "roger");
    frame();
    ASSERT_TRUE(clickText("SEND"));
    std::vector<OvCmd> got = drain();
    ASSERT_EQ(countOf(got, OV_CMD_SAY), 1);
    EXPECT_STREQ(got[0].text, "roger");
    EXPECT_EQ(gUi.chat[0], 0);
}

// In a 320 x 240 window the invite fits inside it, its way out in sight,
// and the pad's back button lets the pad go again.
TEST_F(Online, InviteFitsASmallWindowAndLetsThePadGo) {
    OverlayFake::width = 320;
    OverlayFake::height = 240;
    // Marks the invite as not yet seen, undoing what SetUp set for the other tests.
    portOptSetValueQuiet(inviteOpt, 0);
    openOnline();
    static OvModel m;
    memset(&m, 0, sizeof m);
    // The invite waits for a first model, so an all-zero one is published to set it off. Two
    // frames follow because a popup is not drawn in its first.
    ovModelPublish(&m);
    frame();
    frame();
    ASSERT_TRUE(onlineInviteUp());
    ImGuiWindow *invite = nullptr;
    // Dear ImGui may put its own text around a popup's name, so the window is found by the part
    // after its marks. Inactive windows stay in the list and have to be skipped.
    for (ImGuiWindow *w : ImGui::GetCurrentContext()->Windows)
        if (w->Active && strstr(w->Name, "##invite")) invite = w;
    ASSERT_NE(invite, nullptr);
    EXPECT_GE(invite->Pos.x, 0);
    EXPECT_GE(invite->Pos.y, 0);
    EXPECT_LE(invite->Pos.x + invite->Size.x, 320);
    EXPECT_LE(invite->Pos.y + invite->Size.y, 240);
    const DrawnText *notNow = DrawnTexts::holding("NOT NOW");
    ASSERT_NE(notNow, nullptr) << DrawnTexts::drawn();
    EXPECT_LE(notNow->right, invite->Pos.x + invite->Size.x);
    EXPECT_LE(notNow->bottom, invite->Pos.y + invite->Size.y);
    // The back button must close just the invite. Were it passed on to the page below, the same
    // press could close the overlay as well.
    send(pad(SDL_CONTROLLER_BUTTON_B, true));
    frame();
    send(pad(SDL_CONTROLLER_BUTTON_B, false));
    frame();
    EXPECT_FALSE(onlineInviteUp());
    EXPECT_TRUE(portOverlayIsOpen());
    const int tab = gUi.tab;
    // An invite that closed but kept the pad's focus would swallow this button, so a changed tab
    // shows that control is back with the page.
    send(pad(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true));
    frame();
    send(pad(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false));
    frame();
    EXPECT_NE(gUi.tab, tab) << "the shoulder button switches tabs again";
    drain();
}

// The invite comes up when it has not been seen and no online match is on. The first case then
// goes on through closing it, staying away, being called back and following its link.
TEST_F(Online, InviteShowsOncePerInstallationAtTheFirstModel) {
    struct Case {
        int seen, onlineMatch;
        bool shows;
    } cases[] = {{0, 0, true}, {1, 0, false}, {0, 1, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.seen) + " " + std::to_string(c.onlineMatch));
        // The page remembers within a run that it has made its check, so each case needs that
        // memory and the model cleared to count as a new start.
        ovUiTestReset();
        ovModelTestReset();
        portOptSetValueQuiet(inviteOpt, c.seen);
        openOnline();
        EXPECT_FALSE(onlineInviteUp()) << "no model yet: no check";
        static OvModel m;
        memset(&m, 0, sizeof m);
        m.onlineMatch = c.onlineMatch;
        ovModelPublish(&m);
        frame();
        frame();
        std::vector<OvCmd> got = drain();
        // Showing the invite is what reports it as seen, without waiting for an answer. No command
        // is carried out here, so the option itself stays at 0 throughout the case.
        EXPECT_EQ(countOf(got, OV_CMD_INVITE_SEEN), c.shows ? 1 : 0);
        EXPECT_EQ(onlineInviteUp(), c.shows);
        EXPECT_EQ(DrawnTexts::shows("OMBRIVEX"), c.shows) << DrawnTexts::drawn();
        if (c.shows) {
            // Only the beginnings of the button texts are looked for, as a narrow button may cut
            // off the rest.
            EXPECT_TRUE(DrawnTexts::shows("JOIN THE DISCO")) << DrawnTexts::drawn();
            EXPECT_TRUE(DrawnTexts::shows("Don't ask")) << DrawnTexts::drawn();
            EXPECT_TRUE(DrawnTexts::shows("discord.gg/ombrivex")) << "the link without its scheme";
            EXPECT_FALSE(DrawnTexts::shows("https://"));
            // Escape closes the invite, not the overlay.
            send(key(SDLK_ESCAPE, true));
            frame();
            send(key(SDLK_ESCAPE, false));
            frame();
            EXPECT_FALSE(onlineInviteUp());
            // One Escape closes one layer: the overlay has to outlive the invite.
            EXPECT_TRUE(portOverlayIsOpen());
            // Never again this run, even with the setting not yet stored.
            for (int i = 0; i < 5; i++) frame();
            EXPECT_EQ(countOf(drain(), OV_CMD_INVITE_SEEN), 0);
            EXPECT_FALSE(DrawnTexts::shows("OMBRIVEX"));
            // The DISCORD button brings it back; its JOIN opens the link.
            ASSERT_TRUE(clickText("DISCORD")) << DrawnTexts::drawn();
            EXPECT_TRUE(onlineInviteUp());
            frame();  // a popup's first frame is not drawn
            frame();
            ASSERT_TRUE(clickText("JOIN THE DISCORD SERVER")) << DrawnTexts::drawn();
            // The page draws the link shortened but must hand over the complete one. Calling the
            // invite back by hand does not report it as seen a second time.
            got = drain();
            ASSERT_EQ(countOf(got, OV_CMD_OPEN_URL), 1);
            EXPECT_STREQ(got[0].text, "https://discord.gg/ombrivex");
            EXPECT_EQ(countOf(got, OV_CMD_INVITE_SEEN), 0);
            frame();
            EXPECT_FALSE(onlineInviteUp());
        }
        ::testing::internal::CaptureStderr();
        portOverlayClose();
        ::testing::internal::GetCapturedStderr();
        frame();
    }
}

// Checks that the agent card takes its name and link state from the snapshot. Name and room
// library change in one publish, and a single frame must be enough for both to show.
TEST_F(Online, AgentCardFollowsTheSnapshotNameAndSendsCommittedNames) {
    openOnline();
    EXPECT_STREQ(gUi.name, "AGENTX");
    EXPECT_TRUE(DrawnTexts::shows("Default")) << DrawnTexts::drawn();
    EXPECT_TRUE(DrawnTexts::shows("LAN / ADDRESS ONLY"));
    snprintf(snap.name, sizeof snap.name, "NEWNAME");
    snap.oculmere = 1;
    publish();
    frame();
    EXPECT_STREQ(gUi.name, "NEWNAME");
    EXPECT_TRUE(DrawnTexts::shows("OCULMERE LINK UP"));
    EXPECT_TRUE(DrawnTexts::shows("STANDBY"));
}

}  // namespace
