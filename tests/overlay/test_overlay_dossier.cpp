// The dossier window and its SETTINGS, BUTTONS, UPDATES and CREDITS pages,
// headless on a fake data model: the open hook, the tab lists, the back
// chain, category keys, row stepping, the popups, and the requests pushed.
#include "overlay/dossier_fixture.h"
#include "port_update.h"

#include <imgui_internal.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

TEST_F(Dossier, OpenHookTabsPagesAndTestLetters) {
    struct Case {
        const char *env;
        int tab, page;
        int wantTab, wantCat;
        bool wset, arena, matches, modal, picking;
    } cases[] = {
        {nullptr, 1, 0, 0, 0, false, false, false, false, false},
        {"w", 1, 0, 0, 0, true, false, false, false, false},
        {"gar", 1, 0, 0, 0, false, true, false, false, false},
        {"gm", 1, 0, 0, 0, false, false, true, false, false},
        {"sb", 3, 0, 3, kButtonsCat, false, false, false, false, false},
        {"sg", 3, 0, 3, 4, false, false, false, false, false},
        {"sum", 3, 0, 3, kUpdatesCat, false, false, false, true, false},
        {"s5", 3, 0, 3, 5, false, false, false, false, false},
        {"s9", 3, 0, 3, 0, false, false, false, false, false},
        {"w", 3, 0, 3, 0, false, false, false, false, false},
        {nullptr, 2, 16, 2, 0, false, false, false, false, true},
        {nullptr, -1, -1, 0, 0, false, false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.env ? c.env : "-") + " tab " + std::to_string(c.tab));
        ovUiTestReset();
        if (c.env)
            setenv("QV_OVERLAY", c.env, 1);
        else
            unsetenv("QV_OVERLAY");
        ovUiOpened(c.tab, c.page);
        EXPECT_EQ(gUi.tab, c.wantTab);
        EXPECT_EQ(gUi.setCat, c.wantCat);
        EXPECT_EQ(gUi.wsetEdit, c.wset);
        EXPECT_EQ(gUi.arenaPick, c.arena);
        EXPECT_EQ(gUi.arenaFocus, c.arena);
        EXPECT_EQ(gUi.matchesUp, c.matches);
        EXPECT_EQ(gUi.updModal, c.modal);
        EXPECT_EQ(gUi.picking, c.picking);
        EXPECT_TRUE(gUi.wantRefresh);
    }
}

TEST_F(Dossier, OfflineFallsBackToSettingsAndBackChainCloses) {
    publishModel();
    openOn(PORT_OVERLAY_TAB_PLAYER, 16);
    frame();
    EXPECT_EQ(gUi.tab, OV_TAB_SETTINGS) << "offline: SETTINGS alone";
    EXPECT_FALSE(gUi.picking) << "leaving a tab drops the picker";
    EXPECT_EQ(gUi.modelVersion, 1) << "the model copied";
    EXPECT_TRUE(gUi.photosUp == false) << "no photos asked for before the model tick decoded them";

    gUi.arenaPick = true;
    gUi.wsetEdit = true;
    press(SDLK_ESCAPE);
    EXPECT_FALSE(gUi.arenaPick);
    EXPECT_TRUE(gUi.wsetEdit);
    EXPECT_TRUE(portOverlayIsOpen());
    press(SDLK_ESCAPE);
    EXPECT_FALSE(gUi.wsetEdit);
    EXPECT_TRUE(portOverlayIsOpen());
    // A page that used the key this frame keeps the overlay open.
    send(key(SDLK_ESCAPE, true));
    gUi.backUsedFrame = ImGui::GetFrameCount() + 1;
    frame();
    send(key(SDLK_ESCAPE, false));
    frame();
    EXPECT_TRUE(portOverlayIsOpen());
    ::testing::internal::CaptureStderr();
    press(SDLK_ESCAPE);
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(portOverlayIsOpen());
}

TEST_F(Dossier, OnlineTabsKeepTheTab) {
    OvSnapshot s{};
    s.internet = 1;
    ovBridgePublish(&s);
    openOn(PORT_OVERLAY_TAB_PLAYER, 0);
    frame();
    EXPECT_EQ(gUi.tab, OV_TAB_PLAYER);
    s.internet = 0;
    ovBridgePublish(&s);
    frame();
    EXPECT_EQ(gUi.tab, OV_TAB_SETTINGS);
}

TEST_F(Dossier, CategoryKeysWrapAndACapturePinsButtons) {
    publishModel();
    openOn(PORT_OVERLAY_TAB_SETTINGS);
    frame();
    struct Step {
        SDL_Keycode key;
        int from, to;
    } steps[] = {{SDLK_z, 0, 8}, {SDLK_c, 8, 0}, {SDLK_c, 0, 1}, {SDLK_z, 1, 0}};
    for (const Step &st : steps) {
        gUi.setCat = st.from;
        press(st.key);
        EXPECT_EQ(gUi.setCat, st.to) << st.from;
    }
    publishModel(0, 1);
    frame();
    EXPECT_EQ(gUi.setCat, kButtonsCat);
    press(SDLK_c);
    EXPECT_EQ(gUi.setCat, kButtonsCat) << "undone while the capture waits";
    publishModel(0, -1);
    frame();
    press(SDLK_c);
    EXPECT_EQ(gUi.setCat, kCreditsCat);
    frame();  // the credits draw
}

TEST_F(Dossier, PadStepsTheFocusedRowAndSendsTheValue) {
    ov::setPadDevice(ov::PadFamily::Xbox, ov::FaceLayout::SouthAccepts);
    publishModel();
    openOn(PORT_OVERLAY_TAB_SETTINGS);
    gUi.setCat = 2;
    frame();
    frame();
    drain();
    padPress(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    padPress(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    std::vector<OvCmd> got = drain();
    ASSERT_EQ(got.size(), 2u) << "the first AUDIO row took the focus";
    for (const OvCmd &c : got) {
        EXPECT_EQ(c.type, OV_CMD_OPTSET);
        EXPECT_STREQ(c.text, "music_volume");
        EXPECT_EQ(c.arg, 10) << "from choice 2 of 3 a step wraps to choice 0 (the model has not moved yet)";
    }
    padPress(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    drain();
    padPress(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    got = drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, OV_CMD_OPTSTEP) << "a row without choices steps";
    EXPECT_STREQ(got[0].text, "mouse_sens_x");
    EXPECT_EQ(got[0].arg, -1);
}

TEST_F(Dossier, KeyboardDoesNotMoveTheFocusToTheFirstRow) {
    publishModel();
    openOn(PORT_OVERLAY_TAB_SETTINGS);
    gUi.setCat = 2;
    frame();
    frame();
    drain();
    press(SDLK_RIGHT);
    std::vector<OvCmd> got = drain();
    EXPECT_TRUE(got.empty()) << "no row has the focus: " << (got.empty() ? "" : got[0].text) << " "
                             << (got.empty() ? 0 : got[0].type);
}

TEST_F(Dossier, KeepResolutionQuestionAnsweredOrWithdrawn) {
    publishModel(1);
    openOn(PORT_OVERLAY_TAB_SETTINGS);
    frame();
    EXPECT_TRUE(ov::capturing()) << "the question is up";
    press(SDLK_ESCAPE);
    frame();
    std::vector<OvCmd> got = drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, OV_CMD_RES_KEEP);
    EXPECT_EQ(got[0].arg, 0) << "Escape is GO BACK";
    EXPECT_TRUE(portOverlayIsOpen()) << "the popup took the Escape";

    publishModel(0);
    frame();
    publishModel(1);  // a new question; the game reverts by itself
    frame();
    EXPECT_TRUE(ov::capturing());
    publishModel(0);
    frame();
    frame();
    EXPECT_FALSE(ov::capturing()) << "no stale question";
    EXPECT_TRUE(drain().empty());
}

TEST_F(Dossier, HelpersStepChoiceAndMegabytesAndSend) {
    PortMpOvRow r;
    fakeRow(r, "k", 0, 3, -1);
    EXPECT_EQ(stepChoice(r, 1), 1) << "no current choice counts as 0";
    EXPECT_EQ(stepChoice(r, -1), 2);
    r.cur = 2;
    EXPECT_EQ(stepChoice(r, 1), 0);
    char buf[64];
    megabytes(buf, sizeof buf, 5 * 1048576LL, 10 * 1048576LL);
    EXPECT_STREQ(buf, "5.0 / 10.0 MB   50%");
    megabytes(buf, sizeof buf, 3 * 1048576LL / 2, 0);
    EXPECT_STREQ(buf, "1.5 MB");
    std::string long_(200, 'x');
    ::send(OV_CMD_LAYOUT_SAVE, 0, long_.c_str());
    std::vector<OvCmd> got = drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(strlen(got[0].text), 95u);
}

TEST_F(Dossier, ButtonsRowsArmClearAndReset) {
    publishModel();
    openOn(PORT_OVERLAY_TAB_SETTINGS);
    gUi.setCat = kButtonsCat;
    frame();
    frame();
    drain();
    press(SDLK_DELETE);  // no row has the focus: nothing to clear
    EXPECT_TRUE(drain().empty());

    // RESET TO DEFAULTS asks first: its RESET sends the reset once, KEEP and
    // Escape send nothing.
    struct Case {
        const char *answer;  // the button clicked, or null for Escape
        int resets;
    } cases[] = {{"RESET", 1}, {"KEEP", 0}, {nullptr, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer ? c.answer : "Escape");
        frame();
        ASSERT_NE(DrawnTexts::holding("RESET TO DEFAULTS"), nullptr) << DrawnTexts::drawn();
        click(at("RESET TO DEFAULTS"));
        frame();
        ASSERT_TRUE(DrawnTexts::shows("RESET THE BUTTONS?")) << DrawnTexts::drawn();
        EXPECT_TRUE(drain().empty()) << "nothing before the answer";
        if (c.answer) {
            ASSERT_NE(DrawnTexts::holding(c.answer), nullptr) << DrawnTexts::drawn();
            click(at(c.answer));
        } else {
            press(SDLK_ESCAPE);
        }
        for (int i = 0; i < 4; i++) frame(0.1);  // the popup fades out
        EXPECT_FALSE(DrawnTexts::shows("RESET THE BUTTONS?"));
        EXPECT_TRUE(portOverlayIsOpen()) << "Escape answered the popup, not the overlay";
        std::vector<OvCmd> got = drain();
        int resets = 0;
        for (const OvCmd &cmd : got) resets += cmd.type == OV_CMD_BIND_RESET;
        EXPECT_EQ(resets, c.resets);
        EXPECT_EQ((int)got.size(), c.resets) << "and nothing else";
        mouseAway();
    }
}

// A pad user names a layout on the BUTTONS page through the on-screen
// keyboard: opened on the keyboard page, the layout-name field takes it at
// once; DONE saves the typed name (cut to the field), BACK saves nothing.
TEST_F(Dossier, PadUserNamesALayoutThroughTheKeyboard) {
    ov::setPadDevice(ov::PadFamily::Xbox, ov::FaceLayout::SouthAccepts);
    publishModel(0, -1, 1);
    gUi.setCat = kButtonsCat;
    openOn(PORT_OVERLAY_TAB_SETTINGS, PORT_OVERLAY_PAGE_OSK);
    frame();
    frame();
    ASSERT_TRUE(ov::osk::state().open) << "the first field drawn opened the keyboard";
    EXPECT_EQ(ov::osk::state().label, "LAYOUT NAME");
    EXPECT_EQ(ov::osk::state().cap, (int)sizeof gUi.layoutName);
    drain();
    for (char c : std::string(50, 'q')) ov::osk::typeChar((unsigned char)c);
    padPress(SDL_CONTROLLER_BUTTON_START);
    frame();
    std::vector<OvCmd> got = drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, OV_CMD_LAYOUT_SAVE);
    EXPECT_EQ(std::string(got[0].text), std::string(sizeof gUi.layoutName - 1, 'q'));
    EXPECT_EQ(gUi.layoutName[0], 0) << "the field is cleared after saving";
    EXPECT_TRUE(portOverlayIsOpen());

    ov::oskOpenNext();
    frame();
    frame();
    ASSERT_TRUE(ov::osk::state().open);
    ov::osk::typeChar('z');
    padPress(SDL_CONTROLLER_BUTTON_B);
    frame();
    EXPECT_TRUE(drain().empty()) << "BACK saves nothing";
    EXPECT_FALSE(ov::oskOpen());
    EXPECT_TRUE(portOverlayIsOpen()) << "the keyboard took the back press, not the overlay";
}

// The UPDATES category on a fake update client: the texts and buttons of
// each client state, in the category and in the update dossier, and what
// the buttons ask of the client and the bridge. (The text reader puts back
// one blank where the pen skipped several.)
class DossierUpdates : public Dossier {
  protected:
    static inline PortUpdateInfo info;
    static inline int installs, checks, cancels;
    // A release copy v1.3.0 whose client reports `state` and knows v1.4.0,
    // half of a 4 MB download, and an error text.
    static void fakeClient(int state, int dev = 0) {
        memset(&info, 0, sizeof info);
        info.state = state;
        info.dev = dev;
        snprintf(info.current, sizeof info.current, "v1.3.0");
        snprintf(info.latest, sizeof info.latest, "v1.4.0");
        snprintf(info.published, sizeof info.published, "2024-05-01");
        snprintf(info.error, sizeof info.error, "The seal does not match.");
        info.size = 4 * 1048576LL;
        info.done = 2 * 1048576LL;
        installs = checks = cancels = 0;
        OvUpdateOps *o = ovUpdateOps();
        o->get = [](PortUpdateInfo *out) { *out = info; };
        o->check = [] { checks++; };
        o->install = [] { installs++; };
        o->cancel = [] { cancels++; };
    }
    // A fresh window on SETTINGS > UPDATES; the dossier already wanted when
    // `dossier` is set.
    void showUpdates(int state, int dev = 0, int canAbort = 0, bool dossier = false) {
        ::testing::internal::CaptureStderr();
        portOverlayClose();
        ::testing::internal::GetCapturedStderr();
        if (ImGuiContext *g = ImGui::GetCurrentContext()) g->OpenPopupStack.resize(0);
        ovUiTestReset();
        fakeClient(state, dev);
        baseModel(m);
        m.canAbort = canAbort;
        gUi.setCat = kUpdatesCat;
        gUi.updModal = dossier;
        show(PORT_OVERLAY_TAB_SETTINGS);
    }
    // Frames of at most a quarter second (longer ones count as one 60th).
    void wait(double seconds) {
        for (; seconds > 1e-9; seconds -= 0.25) frame(seconds < 0.25 ? seconds : 0.25);
    }
    // The texts drawn into the update dossier last frame (none while it is
    // not up): the page behind it and the prompt bar say CLOSE too.
    static std::vector<DrawnText> dossier() {
        ImGuiWindow *w = window("##orders");
        if (!w) return {};
        std::vector<DrawnText> all = runs;
        ImDrawList *list = w->DrawList;
        ImDrawData one;
        one.CmdLists = &list;
        one.CmdListsCount = 1;
        read(&one);
        std::vector<DrawnText> mine = runs;
        runs = all;
        return mine;
    }
    static const DrawnText *inDossier(const std::vector<DrawnText> &d, const char *text, bool within = false) {
        for (const DrawnText &t : d)
            if (within ? t.text.find(text) != std::string::npos : t.text == text) return &t;
        return nullptr;
    }
    // Its letters in order, blanks and line breaks ignored (the stamp is turned).
    static bool stampedInDossier(const std::vector<DrawnText> &d, const char *text) {
        std::string all, want;
        for (const DrawnText &t : d)
            for (char ch : t.text + "\n")
                if (ch != ' ' && ch != '\n') all += ch;
        for (const char *p = text; *p; p++)
            if (*p != ' ') want += *p;
        return all.find(want) != std::string::npos;
    }
    void clickInDossier(const char *text) {
        std::vector<DrawnText> d = dossier();
        const DrawnText *t = inDossier(d, text);
        ASSERT_NE(t, nullptr) << text;
        click(ImVec2(t->pos.x + t->size * 0.3f, t->pos.y + t->size * 0.5f));
    }
    // The dossier's typed line without its "> " and cursor; "?" when none.
    static std::string typedLine() {
        for (const DrawnText &t : dossier()) {
            if (t.text.empty() || t.text[0] != '>') continue;
            std::string s = t.text.substr(1);
            if (!s.empty() && s[0] == ' ') s.erase(0, 1);
            if (!s.empty() && s.back() == '_') s.pop_back();
            while (!s.empty() && s.back() == ' ') s.pop_back();
            return s;
        }
        return "?";
    }
};

TEST_F(DossierUpdates, CategoryTextsAndButtonsByState) {
    const char *kOn = "ZR8 IS ASKED FOR NEW ORDERS EACH TIME THE GAME STARTS";
    struct Case {
        int state, dev;
        const char *header;  // the line under this copy's version
        const char *text;    // a text of the body
        bool stamped;        // that text in the stamp colour
        const char *action;  // the action button, null none
        bool installs;       // pressing it asks the client to install
        bool dossier;        // pressing it brings up the update dossier
        int check;           // CHECK AGAIN: -1 not drawn, 0 disabled, 1 asks for a check
    } cases[] = {
        {0, 0, "UPDATES ARE OFF IN THIS COPY", "The game updates itself on Windows.", false, nullptr, false, false, -1},
        {1, 0, kOn, "Contacting ZR8", false, nullptr, false, false, -1},
        {2, 1, "A DEV BUILD: RELEASES SHOW HERE, THE GAME NEVER ANNOUNCES THEM", "Contacting ZR8", false, nullptr,
         false, false, -1},
        {3, 0, kOn, "v1.4.0 is the newest stable release: this copy is up to date.", false, nullptr, false, false, 1},
        {4, 0, kOn, "STABLE - RELEASED 2024-05-01", false, "INSTALL UPDATE", true, true, 1},
        {4, 1, "A DEV BUILD: RELEASES SHOW HERE, THE GAME NEVER ANNOUNCES THEM", "v1.4.0", false, "INSTALL v1.4.0",
         true, true, 1},
        {5, 0, kOn, "The seal does not match.", true, nullptr, false, false, 1},
        {6, 0, kOn, "2.0 / 4.0 MB 50%", false, "SHOW PROGRESS", false, true, 0},
        {7, 0, kOn, "CHECKING THE SEAL...", false, "SHOW PROGRESS", false, true, 0},
        {8, 0, kOn, "UNPACKING...", false, "SHOW PROGRESS", false, true, 0},
        {9, 0, kOn, "v1.4.0", false, "RESTART TO INSTALL", false, true, 0},
        {10, 0, kOn, "The seal does not match.", true, "TRY AGAIN", true, true, 1},
        {11, 0, kOn, "v1.4.0", false, "RESTART TO INSTALL", false, false, 0},  // drawn, but disabled
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.state) + (c.dev ? " dev" : ""));
        showUpdates(c.state, c.dev);
        EXPECT_TRUE(shows("v1.3.0")) << drawn();
        EXPECT_TRUE(shows(c.header)) << drawn();
        EXPECT_NE(holding(c.text, c.stamped ? std::optional<ImU32>(ov::STAMP) : std::nullopt), nullptr) << drawn();
        const char *actions[] = {"INSTALL UPDATE", "INSTALL v1.4.0", "TRY AGAIN", "SHOW PROGRESS",
                                 "RESTART TO INSTALL"};
        for (const char *a : actions) {
            if (!c.action || strcmp(a, c.action) != 0) {
                EXPECT_EQ(count(a), 0) << a;
            }
        }
        EXPECT_EQ(count("CHECK AGAIN"), c.check < 0 ? 0 : 1) << drawn();
        if (c.check >= 0) {
            click(at("CHECK AGAIN"));
            EXPECT_EQ(checks, c.check);
            EXPECT_FALSE(gUi.updModal);
        }
        if (c.action) {
            ASSERT_EQ(count(c.action), 1) << drawn();
            click(at(c.action));
        }
        EXPECT_EQ(installs, c.installs ? 1 : 0);
        EXPECT_EQ(gUi.updModal, c.dossier);
        EXPECT_TRUE(drain().empty()) << "the client is asked directly";
    }
}

TEST_F(DossierUpdates, DossierByStateAndItsButtons) {
    const char *kButtons[] = {"ABORT", "KEEP GOING IN THE BACKGROUND", "RESTART NOW", "LATER", "CLOSE"};
    struct Case {
        const char *what;
        int state, canAbort;
        const char *headline, *stamp;
        const char *shows;    // a caption or note it shows, null none
        const char *buttons;  // every button drawn, in order, "|" between
        const char *press;    // the one clicked, null none
        int cancels;          // then: the client asked to cancel
        bool restart;         // the restart request sent
        bool closes;          // the dossier closed
    } cases[] = {
        {"download, abort", 6, 0, "INTERCEPTING TRANSMISSION", "EYES ONLY", "2.0 / 4.0 MB 50%",
         "ABORT|KEEP GOING IN THE BACKGROUND", "ABORT", 1, false, false},
        {"download in the background", 6, 0, "INTERCEPTING TRANSMISSION", "EYES ONLY", nullptr,
         "ABORT|KEEP GOING IN THE BACKGROUND", "KEEP GOING IN THE BACKGROUND", 0, false, true},
        {"seal", 7, 0, "CHECKING THE SEAL", "EYES ONLY", "SHA-256", "CLOSE", "CLOSE", 0, false, true},
        {"unpacking", 8, 0, "DECRYPTING DOSSIER", "EYES ONLY", "FILE 2097152 / 4194304", "CLOSE", "CLOSE", 0, false,
         true},
        {"ready, restart", 9, 0, "ORDERS RECEIVED", "APPROVED", "The game closes, swaps its files",
         "RESTART NOW|LATER", "RESTART NOW", 0, true, false},
        {"ready, later", 9, 0, "ORDERS RECEIVED", "APPROVED", "VERIFIED - SHA-256 MATCHES GITHUB'S",
         "RESTART NOW|LATER", "LATER", 0, false, true},
        {"ready in a mission", 9, 1, "ORDERS RECEIVED", "APPROVED", "Finish or abort the mission first",
         "RESTART NOW|LATER", "RESTART NOW", 0, false, false},
        {"failed", 10, 0, "MISSION FAILED", "COMPROMISED", "The seal does not match.", "CLOSE", "CLOSE", 0, false,
         true},
        {"restarting", 11, 0, "REDEPLOYING AGENT", "APPROVED", "VERIFIED - SHA-256 MATCHES GITHUB'S", "", nullptr, 0,
         false, false},
        {"up to date", 3, 0, "TRANSMISSION CLOSED", "EYES ONLY", nullptr, "CLOSE", "CLOSE", 0, false, true},
        {"available", 4, 0, "TRANSMISSION CLOSED", "EYES ONLY", nullptr, "CLOSE", "CLOSE", 0, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        showUpdates(c.state, 0, c.canAbort, true);
        std::vector<DrawnText> d = dossier();
        std::string texts;
        for (const DrawnText &t : d) texts += t.text + "\n";
        ASSERT_NE(inDossier(d, c.headline), nullptr) << texts;
        EXPECT_TRUE(stampedInDossier(d, c.stamp)) << texts;
        EXPECT_NE(inDossier(d, "KELDAROTHMP v1.3.0 >> v1.4.0"), nullptr) << texts;
        if (c.shows) {
            EXPECT_NE(inDossier(d, c.shows, true), nullptr) << texts;
        }
        std::string buttons;
        for (const char *b : kButtons)
            if (inDossier(d, b)) buttons += std::string(buttons.empty() ? "" : "|") + b;
        EXPECT_EQ(buttons, c.buttons);
        if (c.press) clickInDossier(c.press);
        EXPECT_EQ(cancels, c.cancels);
        std::vector<OvCmd> sent = drain();
        ASSERT_EQ(sent.size(), c.restart ? 1u : 0u);
        if (c.restart) {
            EXPECT_EQ(sent[0].type, OV_CMD_UPDATE_RESTART);
        }
        EXPECT_EQ(gUi.updModal, !c.closes);
        EXPECT_EQ(inDossier(dossier(), c.headline) != nullptr, !c.closes);
        EXPECT_EQ(installs + checks, 0);
        if (c.closes) continue;
        // Back closes it, except while the installer takes over; the overlay stays.
        press(SDLK_ESCAPE);
        frame();
        EXPECT_EQ(gUi.updModal, c.state == PORT_UPD_RESTARTING);
        EXPECT_EQ(inDossier(dossier(), c.headline) != nullptr, c.state == PORT_UPD_RESTARTING);
        EXPECT_TRUE(portOverlayIsOpen());
    }
}

// The dossier stays up across the client's states and types each new
// state's first line from its first character.
TEST_F(DossierUpdates, AStateChangeRestartsTheTypedLine) {
    showUpdates(PORT_UPD_READY);
    click(at("RESTART TO INSTALL"));
    ASSERT_TRUE(gUi.updModal);
    wait(2.0);
    EXPECT_EQ(typedLine(), "Orders received. Awaiting your word, K42.");
    info.state = PORT_UPD_RESTARTING;
    frame();
    EXPECT_NE(inDossier(dossier(), "REDEPLOYING AGENT"), nullptr);
    EXPECT_EQ(typedLine(), "") << "nothing typed yet";
    frame(0.11);
    EXPECT_EQ(typedLine(), "Rede") << "40 characters a second";
    wait(2.8);
    EXPECT_EQ(typedLine(), "Back") << "the next line 2.8 s after the first began";
}

// Text drawn at a design size comes out at that size times the overlay
// scale, counted once: the dossier's headline is 40 pixels high on a 1080
// line screen and 80 on a 2160 line one.
TEST_F(DossierUpdates, HeadlineSizeFollowsTheScaleOnce) {
    for (int lines : {1080, 2160, 1080}) {
        SCOPED_TRACE(lines);
        OverlayFake::width = lines * 16 / 9;
        OverlayFake::height = lines;
        showUpdates(PORT_UPD_READY, 0, 0, true);
        std::vector<DrawnText> d = dossier();
        const DrawnText *t = inDossier(d, "ORDERS RECEIVED");
        ASSERT_NE(t, nullptr);
        EXPECT_NEAR(t->size, 40.0f * lines / 1080, 0.5f);
        t = inDossier(d, "KELDAROTHMP v1.3.0 >> v1.4.0");
        ASSERT_NE(t, nullptr);
        EXPECT_NEAR(t->size, 19.0f * lines / 1080, 0.5f);
    }
}

}  // namespace
