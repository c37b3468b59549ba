// The dossier window and its SETTINGS, BUTTONS, UPDATES and CREDITS pages,
// headless on a fake data model: the open hook, the tab lists, the back
// chain, category keys, row stepping, the popups, and the requests pushed.
#include "overlay/dossier_fixture.h"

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

}  // namespace
