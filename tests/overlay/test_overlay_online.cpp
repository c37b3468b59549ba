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

class Online : public OverlayTest {
  protected:
    void SetUp() override {
        OverlayTest::SetUp();
        overlayCaptureTexts();
        unsetenv("QV_OVERLAY");
        ovUiTestReset();
        ovModelTestReset();
        if (ImGuiContext *g = ImGui::GetCurrentContext()) {
            g->NavId = 0;
            g->NavWindow = nullptr;
        }
        inviteOpt = portOptFind("community_invite");
        inviteWas = portOptGet(inviteOpt);
        portOptSetValueQuiet(inviteOpt, 1);  // seen: only the invite's own test shows it
        snap = OvSnapshot{};
        snap.internet = 1;
        snap.netState = PORTNET_IDLE;
        snprintf(snap.name, sizeof snap.name, "AGENTX");
        publish();
        drain();
    }
    void TearDown() override {
        portOptSetValueQuiet(inviteOpt, inviteWas);
        ov::osk::reset();
        if (ImGuiContext *g = ImGui::GetCurrentContext()) g->OpenPopupStack.resize(0);
        ovUiTestReset();
        ovModelTestReset();
        OvSnapshot s{};
        ovBridgePublish(&s);
        drain();
        OverlayTest::TearDown();
    }
    void publish() { ovBridgePublish(&snap); }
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
    void openOnline(int page = PORT_OVERLAY_PAGE_FIND) {
        ::testing::internal::CaptureStderr();
        portOverlayOpen(PORT_OVERLAY_TAB_ONLINE, page);
        ::testing::internal::GetCapturedStderr();
        frame();
    }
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
    // several), or of a run of five or more of its characters that a button
    // too narrow for the font left visible.
    bool clickText(const char *text, bool twice = false) {
        const DrawnRun *r = nullptr;
        std::string want = DrawnTexts::squash(text);
        for (const DrawnRun &d : DrawnTexts::runs)
            if (d.text == want || (d.text.size() >= 5 && want.find(d.text) != std::string::npos)) r = &d;
        if (!r) return false;
        click((r->x + r->right) / 2, (r->y + r->bottom) / 2, twice);
        return true;
    }
    void room(int i, const char *id, const char *name, int players, int max, int online) {
        fakeRoom(snap, i, id, name, players, max, online);
    }
    void lobby(int members, bool host, bool allReady) { fakeLobby(snap, members, host, allReady); }
    OvSnapshot snap;
    int inviteOpt = -1, inviteWas = 0;
};

TEST_F(Online, SearchAtOnceThenEveryTwentySecondsButNeverWhileSearching) {
    openOnline();
    EXPECT_EQ(countOf(drain(), OV_CMD_LIST), 1) << "entering the find page searches at once";
    EXPECT_TRUE(DrawnTexts::has("AVAILABLE OPERATIONS")) << DrawnTexts::all();
    EXPECT_TRUE(DrawnTexts::has("NO OPERATIONS UNDER WAY. HOST ONE, OR PLAY LOCAL.")) << DrawnTexts::all();

    // A search that never answers: nothing more goes out, however long.
    snap.searching = 1;
    publish();
    for (int i = 0; i < 60; i++) frame(0.5);
    EXPECT_EQ(countOf(drain(), OV_CMD_LIST), 0);
    EXPECT_TRUE(DrawnTexts::has("SEARCHING THE AIRWAVES...")) << DrawnTexts::all();
    EXPECT_TRUE(DrawnTexts::has("SEARCHING"));
    // The answer came: more than 20 s since the last, so at once.
    snap.searching = 0;
    publish();
    frame();
    EXPECT_EQ(countOf(drain(), OV_CMD_LIST), 1);
    for (int i = 0; i < 38; i++) frame(0.5);  // 19 s
    EXPECT_EQ(countOf(drain(), OV_CMD_LIST), 0) << "not before 20 s";
    for (int i = 0; i < 4; i++) frame(0.5);
    EXPECT_EQ(countOf(drain(), OV_CMD_LIST), 1) << "once after 20 s";
    // REFRESH asks again at once.
    ASSERT_TRUE(clickText("REFRESH")) << DrawnTexts::all();
    frame();  // the search goes out at the top of the next frame
    EXPECT_EQ(countOf(drain(), OV_CMD_LIST), 1);
}

TEST_F(Online, RoomTableJoinsOpenRoomsAndShowsPeerNamesLiterally) {
    room(0, "lan:10.0.0.2:27015", "%s%n%x", 1, 4, 0);
    room(1, "ocx:full-room", "FULLHOUSE", 4, 4, 1);
    snap.roomCount = 2;
    publish();
    openOnline();
    drain();
    const std::string all = DrawnTexts::all();
    EXPECT_TRUE(DrawnTexts::has("%s%n%x")) << all;
    EXPECT_TRUE(DrawnTexts::has("FULLHOUSE")) << all;
    EXPECT_TRUE(DrawnTexts::has("1 / 4")) << all;
    EXPECT_TRUE(DrawnTexts::has("4 / 4")) << all;
    EXPECT_TRUE(DrawnTexts::has("ONLINE")) << all;
    EXPECT_TRUE(DrawnTexts::has("LAN")) << all;
    EXPECT_EQ(DrawnTexts::count("JOIN"), 1) << all;
    EXPECT_EQ(DrawnTexts::count("FULL"), 2) << "FULL and FULLHOUSE: " << all;
    for (const char *t : {"OPERATION", "AGENTS", "NETWORK"}) EXPECT_TRUE(DrawnTexts::has(t)) << t;

    // A full room ignores double clicks and its disabled FULL.
    ASSERT_TRUE(clickText("FULLHOUSE", true)) << DrawnTexts::all();
    EXPECT_EQ(countOf(drain(), OV_CMD_JOIN), 0);
    EXPECT_FALSE(gUi.asked);

    // A double click on the open room joins it by id (on its second press),
    // and the waiting page shows until netplay leaves the connecting state.
    const DrawnRun *named = nullptr;
    for (const DrawnRun &d : DrawnTexts::runs)
        if (d.text == "%s%n%x") named = &d;
    ASSERT_TRUE(named);
    const float nx = (named->x + named->right) / 2, ny = (named->y + named->bottom) / 2;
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
    snprintf(snap.status, sizeof snap.status, "calling %%s%%n");
    publish();
    b.type = SDL_MOUSEBUTTONUP;
    send(b);
    for (int i = 0; i < 5; i++) frame();
    EXPECT_TRUE(gUi.asked);
    EXPECT_TRUE(DrawnTexts::has("ESTABLISHING CONTACT")) << DrawnTexts::all();
    EXPECT_TRUE(DrawnTexts::has("> calling %s%n")) << DrawnTexts::all();
    EXPECT_FALSE(DrawnTexts::has("AVAILABLE OPERATIONS"));
    snap.netState = PORTNET_IDLE;
    publish();
    frame();
    frame();
    EXPECT_FALSE(gUi.asked) << "the request ended";
    EXPECT_TRUE(DrawnTexts::has("AVAILABLE OPERATIONS")) << DrawnTexts::all();

    // JOIN by button; ABORT on the waiting page leaves and clears the request.
    ASSERT_TRUE(clickText("JOIN"));
    EXPECT_EQ(countOf(drain(), OV_CMD_JOIN), 1);
    EXPECT_TRUE(gUi.asked);
    snap.netState = PORTNET_CONNECTING;
    publish();
    frame();
    ASSERT_TRUE(clickText("ABORT")) << DrawnTexts::all();
    EXPECT_EQ(countOf(drain(), OV_CMD_LEAVE), 1);
    EXPECT_FALSE(gUi.asked);
}

TEST_F(Online, CountsPastTheTablesAreNeverRead) {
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
        EXPECT_EQ(DrawnTexts::has("ROOMX"), c.rooms > 0) << DrawnTexts::all();
        EXPECT_TRUE(DrawnTexts::has(std::string(20, 'N').c_str()) == (c.rooms > 0))
            << DrawnTexts::all();
        lobby(1, true, false);
        snap.chatTotal = 50;
        publish();
        frame();
        EXPECT_EQ(DrawnTexts::has("LINE11"), c.chats > 0) << DrawnTexts::all();
        snap.inLobby = 0;
        snap.members[0] = OvMember{};
    }
    drain();
}

TEST_F(Online, DirectLineJoinsByAddressAndEmptyIsNeverSent) {
    openOnline();
    drain();
    ASSERT_TRUE(clickText("CONNECT")) << DrawnTexts::all();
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
        gUi.roomName[0] = 0;
        gUi.asked = false;
        snap.oculmere = c.oculmere;
        snap.soloMission = c.solo;
        publish();
        openOnline(PORT_OVERLAY_PAGE_HOST);
        frame();
        drain();
        EXPECT_STREQ(gUi.roomName, "AGENTX's game");
        EXPECT_TRUE(DrawnTexts::has(c.text)) << DrawnTexts::all();
        EXPECT_TRUE(DrawnTexts::has("LIST IT ON THE ONLINE ROOM BOARD"));
        ASSERT_TRUE(clickText("OPEN OPERATION")) << DrawnTexts::all();
        std::vector<OvCmd> got = drain();
        EXPECT_EQ(countOf(got, OV_CMD_HOST), c.hosts ? 1 : 0);
        for (const OvCmd &cmd : got)
            if (cmd.type == OV_CMD_HOST) { EXPECT_STREQ(cmd.text, "AGENTX's game"); }
        EXPECT_EQ(gUi.asked, c.hosts);
        // The publish box answers only with the room library.
        gUi.asked = false;
        frame();
        ASSERT_TRUE(clickText("LIST IT ON THE ONLINE ROOM BOARD"));
        got = drain();
        EXPECT_EQ(countOf(got, OV_CMD_PUBLISH), c.oculmere ? 1 : 0);
        for (const OvCmd &cmd : got)
            if (cmd.type == OV_CMD_PUBLISH) { EXPECT_EQ(cmd.arg, 1); }
        ::testing::internal::CaptureStderr();
        portOverlayClose();
        ::testing::internal::GetCapturedStderr();
        frame();
    }
}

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
        snap = OvSnapshot{};
        snap.internet = 1;
        lobby(c.members, c.host, c.allReady);
        snap.ready = c.allReady;
        snap.matchActive = c.match;
        snprintf(snap.lobbyName, sizeof snap.lobbyName, "%%x%%n");
        publish();
        openOnline();
        drain();
        EXPECT_TRUE(DrawnTexts::has("OPERATION: %x%n")) << DrawnTexts::all();
        EXPECT_TRUE(DrawnTexts::has(c.host ? "YOU ARE THE HOST" : "HOSTED BY ANOTHER AGENT"));
        EXPECT_TRUE(DrawnTexts::has(c.host ? "AGENTX (YOU)" : "BRAVO1 (YOU)")) << DrawnTexts::all();
        EXPECT_EQ(DrawnTexts::count("- VACANT -"), 4 - c.members);
        for (const char *p : {"P1", "P2", "P3", "P4"}) EXPECT_TRUE(DrawnTexts::has(p)) << p;
        EXPECT_TRUE(DrawnTexts::has("HOST"));
        if (c.members > 1) { EXPECT_TRUE(DrawnTexts::has(c.allReady ? "READY" : "NOT READY")); }
        if (c.why) { EXPECT_TRUE(DrawnTexts::has(c.why)) << DrawnTexts::all(); }
        EXPECT_TRUE(DrawnTexts::has(c.host ? "CLOSE" : "LEAVE")) << DrawnTexts::all();
        ASSERT_TRUE(clickText(c.button)) << DrawnTexts::all();
        std::vector<OvCmd> got = drain();
        const int type = c.host ? OV_CMD_START : OV_CMD_READY;
        EXPECT_EQ(countOf(got, type), c.sends ? 1 : 0);
        for (const OvCmd &cmd : got)
            if (cmd.type == OV_CMD_READY) { EXPECT_EQ(cmd.arg, c.allReady ? 0 : 1); }
        ASSERT_TRUE(clickText(c.host ? "CLOSE ROOM" : "LEAVE"));
        EXPECT_EQ(countOf(drain(), OV_CMD_LEAVE), 1);
        ::testing::internal::CaptureStderr();
        portOverlayClose();
        ::testing::internal::GetCapturedStderr();
        frame();
    }
}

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
        send(key(st.key, true));
        frame();
        send(key(st.key, false));
        frame();
        EXPECT_EQ(gUi.lobbyCol, st.want);
    }
    // A click in the chat column's rectangle selects it.
    ASSERT_TRUE(clickText("COMMS")) << DrawnTexts::all();
    EXPECT_EQ(gUi.lobbyCol, 2);
    // Leaving the room drops the match sheet's pages but keeps the column.
    gUi.wsetEdit = gUi.arenaPick = gUi.matchesUp = true;
    snap.inLobby = 0;
    snap.netState = PORTNET_IDLE;
    publish();
    frame();
    EXPECT_FALSE(gUi.wsetEdit || gUi.arenaPick || gUi.matchesUp);
    EXPECT_EQ(gUi.lobbyCol, 2);
}

TEST_F(Online, CommsShowsLinesOldestFirstAndSendsNonEmptyLines) {
    lobby(2, false, false);
    snprintf(snap.chat[0], sizeof snap.chat[0], "BRAVO1: newest %%n");
    snprintf(snap.chat[1], sizeof snap.chat[1], "AGENTX: oldest");
    snap.chatCount = 2;
    snap.chatTotal = 2;
    publish();
    openOnline();
    drain();
    const DrawnRun *oldest = DrawnTexts::find("AGENTX: oldest");
    const DrawnRun *newest = DrawnTexts::find("BRAVO1: newest %n");
    ASSERT_TRUE(oldest && newest) << DrawnTexts::all();
    EXPECT_LT(oldest->y, newest->y) << "oldest on top";
    ASSERT_TRUE(clickText("SEND"));
    EXPECT_EQ(countOf(drain(), OV_CMD_SAY), 0) << "an empty line is never sent";
    snprintf(gUi.chat, sizeof gUi.chat, "roger");
    frame();
    ASSERT_TRUE(clickText("SEND"));
    std::vector<OvCmd> got = drain();
    ASSERT_EQ(countOf(got, OV_CMD_SAY), 1);
    EXPECT_STREQ(got[0].text, "roger");
    EXPECT_EQ(gUi.chat[0], 0);
}

TEST_F(Online, InviteShowsOncePerInstallationAtTheFirstModel) {
    struct Case {
        int seen, onlineMatch;
        bool shows;
    } cases[] = {{0, 0, true}, {1, 0, false}, {0, 1, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.seen) + " " + std::to_string(c.onlineMatch));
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
        EXPECT_EQ(countOf(got, OV_CMD_INVITE_SEEN), c.shows ? 1 : 0);
        EXPECT_EQ(onlineInviteUp(), c.shows);
        EXPECT_EQ(DrawnTexts::has("OMBRIVEX"), c.shows) << DrawnTexts::all();
        if (c.shows) {
            EXPECT_TRUE(DrawnTexts::has("JOIN THE DISCO")) << DrawnTexts::all();
            EXPECT_TRUE(DrawnTexts::has("Don't ask")) << DrawnTexts::all();
            EXPECT_TRUE(DrawnTexts::has("discord.gg/ombrivex")) << "the link without its scheme";
            EXPECT_FALSE(DrawnTexts::has("https://"));
            // Escape closes the invite, not the overlay.
            send(key(SDLK_ESCAPE, true));
            frame();
            send(key(SDLK_ESCAPE, false));
            frame();
            EXPECT_FALSE(onlineInviteUp());
            EXPECT_TRUE(portOverlayIsOpen());
            // Never again this run, even with the setting not yet stored.
            for (int i = 0; i < 5; i++) frame();
            EXPECT_EQ(countOf(drain(), OV_CMD_INVITE_SEEN), 0);
            EXPECT_FALSE(DrawnTexts::has("OMBRIVEX"));
            // The DISCORD button brings it back; its JOIN opens the link.
            ASSERT_TRUE(clickText("DISCORD")) << DrawnTexts::all();
            EXPECT_TRUE(onlineInviteUp());
            frame();  // a popup's first frame is not drawn
            frame();
            ASSERT_TRUE(clickText("JOIN THE DISCORD SERVER")) << DrawnTexts::all();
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

TEST_F(Online, AgentCardFollowsTheSnapshotNameAndSendsCommittedNames) {
    openOnline();
    EXPECT_STREQ(gUi.name, "AGENTX");
    EXPECT_TRUE(DrawnTexts::has("Default")) << DrawnTexts::all();
    EXPECT_TRUE(DrawnTexts::has("LAN / ADDRESS ONLY"));
    snprintf(snap.name, sizeof snap.name, "NEWNAME");
    snap.oculmere = 1;
    publish();
    frame();
    EXPECT_STREQ(gUi.name, "NEWNAME");
    EXPECT_TRUE(DrawnTexts::has("OCULMERE LINK UP"));
    EXPECT_TRUE(DrawnTexts::has("STANDBY"));
}

}  // namespace
