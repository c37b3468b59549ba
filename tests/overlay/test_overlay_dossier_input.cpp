// The dossier's SETTINGS and BUTTONS pages driven like a player drives them:
// the mouse clicks what it found by hovering, the pad presses what has the
// focus, and the tests check the requests pushed to the bridge and what the
// window drew. Choice lists, click zones, locked rows, arming a binding and
// its capture, the quit and abort questions, and the layout-name field.
#include "overlay/dossier_fixture.h"
#include "overlay/ov_kit_internal.h"
#include "overlay/ov_theme.h"
#include "port_input_settings.h"
#include "port_watch.h"

#include <string>
#include <vector>

namespace {

using ov::S;

// The typewriter font, or the font the rows fell back to without one.
ImFont *typeFont() { return ov::fontType ? ov::fontType : ImGui::GetFont(); }

// The one kit popup up, or null.
const ov::Item *thePopup() {
    const ov::Item *found = nullptr;
    for (const ov::Item &it : ov::kitLive())
        if (it.kind == ov::K_POPUP && it.closing < 0) {
            if (found) return nullptr;
            found = &it;
        }
    return found;
}

int popupsUp() {
    int n = 0;
    for (const ov::Item &it : ov::kitLive()) n += it.kind == ov::K_POPUP && it.closing < 0;
    return n;
}

class DossierInput : public Dossier {
  protected:
    // A controller's BUTTONS page with three layouts: one that fits, one that
    // does not (and is not listed), one the player saved.
    static void layoutModel(OvModel &m, bool canMode) {
        baseModel(m, 0, -1, 1);
        m.bindCanMode = canMode;
        m.layoutCount = 3;
        snprintf(m.layouts[0].name, sizeof m.layouts[0].name, "STANDARD");
        m.layouts[0].fits = 1;
        snprintf(m.layouts[1].name, sizeof m.layouts[1].name, "LEFTY");
        snprintf(m.layouts[2].name, sizeof m.layouts[2].name, "MINE");
        m.layouts[2].user = 1;
        m.layoutInUse = 0;
    }
    // Opens SETTINGS on a category with the model given; two frames settle it.
    void showCategory(const OvModel &m, int cat) {
        static OvModel copy;
        copy = m;
        ovUiTestReset();
        if (ImGuiContext *g = ImGui::GetCurrentContext()) {
            g->NavId = 0;
            g->NavWindow = nullptr;
        }
        ovModelPublish(&copy);
        gUi.setCat = cat;
        if (!portOverlayIsOpen()) openOn(PORT_OVERLAY_TAB_SETTINGS);
        frame();
        frame();
        drain();
    }
    // The right end of a choice row in the child `part` (rows are the child's
    // width less S(14)).
    static float rowEnd(const char *part) {
        ImGuiWindow *w = window(part);
        return w ? w->Pos.x + w->Size.x - S(14) : 0;
    }
};

TEST_F(DossierInput, ClickOpensTheChoiceListAndAPickSendsTheRequest) {
    struct Case {
        const char *what;
        int cat;
        bool layouts, canMode;
        int item;  // the row, among the page's items from the top
        int pick;  // the choice clicked in the list
        int type, arg;  // the request wanted (type 0: none)
        const char *text;
    } cases[] = {
        {"an option row", 2, false, false, 0, 1, OV_CMD_OPTSET, 11, "music_volume"},
        {"an option row's current choice", 2, false, false, 0, 2, OV_CMD_OPTSET, 12, "music_volume"},
        {"the device row", kButtonsCat, true, false, 0, 0, OV_CMD_BIND_DEV, 0, ""},
        {"the device in use", kButtonsCat, true, false, 0, 1, 0, 0, ""},
        {"the control style", kButtonsCat, true, true, 1, 1, OV_CMD_BIND_MODE, 0, ""},
        {"the player's layout, listed after the one that fits", kButtonsCat, true, false, 1, 1, OV_CMD_LAYOUT_APPLY,
         2, ""},
        {"the layout in use", kButtonsCat, true, false, 1, 0, 0, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        static OvModel m;
        if (c.layouts)
            layoutModel(m, c.canMode);
        else
            baseModel(m);
        showCategory(m, c.cat);
        const char *child = c.cat == kButtonsCat ? "buttons" : "settings";
        std::vector<Hit> rows = itemsOf(child, (size_t)c.item + 1);
        ASSERT_EQ(rows.size(), (size_t)c.item + 1);
        click(rows[(size_t)c.item].at);
        ASSERT_NE(window("##Popup_"), nullptr) << "a mouse click on the row's middle opens its list";
        EXPECT_TRUE(drain().empty()) << "opening the list sends nothing";
        frame();  // the list takes its size
        std::vector<Hit> choices = itemsOf("##Popup_", (size_t)c.pick + 1);
        ASSERT_EQ(choices.size(), (size_t)c.pick + 1);
        click(choices[(size_t)c.pick].at);
        frame();
        std::vector<OvCmd> got = drain();
        if (!c.type) {
            EXPECT_TRUE(got.empty()) << got[0].type;
        } else {
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].type, c.type);
            EXPECT_EQ(got[0].arg, c.arg);
            EXPECT_STREQ(got[0].text, c.text);
        }
        EXPECT_EQ(window("##Popup_"), nullptr) << "the list closed with the pick";
    }
}

TEST_F(DossierInput, ClickZonesStepAndThePadStepsForward) {
    enum How { MIDDLE, RIGHT_ARROW, LEFT_ARROW, PAD_A };
    struct Case {
        const char *what;
        int item;  // 0 music_volume (choices v0..v2, current v2), 1 mouse_sens_x (no choices, "50")
        How how;
        int type, arg;
    } cases[] = {
        {"right arrow: +1, wrapping to the first value", 0, RIGHT_ARROW, OV_CMD_OPTSET, 10},
        {"left arrow: -1", 0, LEFT_ARROW, OV_CMD_OPTSET, 11},
        {"pad A on the middle: +1, no list", 0, PAD_A, OV_CMD_OPTSET, 10},
        {"no choices, middle: a step", 1, MIDDLE, OV_CMD_OPTSTEP, 1},
        {"no choices, left arrow", 1, LEFT_ARROW, OV_CMD_OPTSTEP, -1},
        {"no choices, right arrow", 1, RIGHT_ARROW, OV_CMD_OPTSTEP, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        static OvModel m;
        baseModel(m);
        if (c.how == PAD_A) ov::setPadDevice(ov::PadFamily::Xbox, ov::FaceLayout::SouthAccepts);
        showCategory(m, 2);
        if (c.how == PAD_A) {
            padPress(SDL_CONTROLLER_BUTTON_A);  // the first row took the pad's focus
        } else {
            std::vector<Hit> rows = itemsOf("settings", 2);
            ASSERT_EQ(rows.size(), 2u);
            const char *value = m.set[1 + c.item].value;
            float end = rowEnd("settings"), y = rows[(size_t)c.item].at.y;
            float vx = end - S(26) - S(6) - typeFont()->CalcTextSizeA(S(20), FLT_MAX, 0, value).x;
            float x = c.how == RIGHT_ARROW ? end - S(8) : c.how == LEFT_ARROW ? vx - S(8) : rows[0].at.x;
            click(ImVec2(x, y));
        }
        frame();
        EXPECT_EQ(window("##Popup_"), nullptr) << "no list";
        std::vector<OvCmd> got = drain();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].type, c.type);
        EXPECT_EQ(got[0].arg, c.arg);
        EXPECT_STREQ(got[0].text, m.set[1 + c.item].key);
    }
}

// A locked row takes no input of any kind and says "FIXED" while it is
// highlighted; its value sits S(10) from the right edge with no arrows.
TEST_F(DossierInput, LockedRowsAreFixed) {
    static OvModel m;
    baseModel(m);
    m.set[1].locked = 1;  // music_volume
    ov::setPadDevice(ov::PadFamily::Xbox, ov::FaceLayout::SouthAccepts);
    showCategory(m, 2);
    const ImU32 fixedInk = ov::alpha(ov::STAMP, 0.7f), arrowInk = ov::alpha(ov::INK, 0.5f);

    // The pad's focus is on it (the first row): every key the row would take.
    struct Input {
        const char *what;
        SDL_Keycode key;
        int button;
    } inputs[] = {{"A", 0, SDL_CONTROLLER_BUTTON_A},
                  {"d-pad right", 0, SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
                  {"d-pad left", 0, SDL_CONTROLLER_BUTTON_DPAD_LEFT},
                  {"right arrow key", SDLK_RIGHT, -1}};
    for (const Input &in : inputs) {
        SCOPED_TRACE(in.what);
        if (in.button >= 0)
            padPress(in.button);
        else
            press(in.key);
        frame();
        EXPECT_TRUE(drain().empty());
        EXPECT_EQ(window("##Popup_"), nullptr);
    }
    std::vector<Hit> rows = itemsOf("settings", 2);
    ASSERT_EQ(rows.size(), 2u);
    float end = rowEnd("settings");
    for (float x : {rows[0].at.x, end - S(8), end - S(60)}) {
        click(ImVec2(x, rows[0].at.y));
        frame();
        EXPECT_TRUE(drain().empty()) << "a click at " << x;
        EXPECT_EQ(window("##Popup_"), nullptr);
    }

    // Drawn: highlighted, "FIXED" left of the value; the value ends S(10)
    // from the right edge; arrows only on the live row. The live row's click
    // takes the focus, so the locked row is highlighted by the mouse alone.
    click(rows[1].at);
    ASSERT_EQ(drain().size(), 1u) << "the live row steps";
    ImGuiWindow *w = window("settings");
    ASSERT_NE(w, nullptr);
    auto left = [&](const Hit &h) { return ImVec2(w->Pos.x, h.at.y - S(14)); };
    auto right = [&](const Hit &h) { return ImVec2(end, h.at.y + S(14)); };
    auto arrows = [&](const Hit &h) { return ImVec2(end - S(30), h.at.y - S(14)); };
    moveTo(rows[0].at);
    Ink fixed = inkOf(w, fixedInk, left(rows[0]), right(rows[0]));
    Ink value = inkOf(w, ov::INK_DIM, ImVec2(end - S(120), rows[0].at.y - S(14)), right(rows[0]));
    EXPECT_GT(fixed.count, 0) << "FIXED while hovered";
    ASSERT_GT(value.count, 0);
    EXPECT_LT(fixed.max.x, value.min.x) << "left of the value";
    EXPECT_NEAR(value.max.x, end - S(10), S(3)) << "the value of a row that is not live";
    EXPECT_EQ(inkOf(w, ov::STAMP, arrows(rows[0]), right(rows[0])).count, 0) << "no arrows, even highlighted";
    moveTo(ImVec2(rows[1].at.x, rows[1].at.y + S(1)));
    EXPECT_EQ(inkOf(w, fixedInk, left(rows[0]), right(rows[0])).count, 0) << "no FIXED while not highlighted";
    EXPECT_EQ(inkOf(w, arrowInk, left(rows[0]), right(rows[0])).count, 0);
    EXPECT_GT(inkOf(w, ov::STAMP, arrows(rows[1]), right(rows[1])).count, 0) << "the live row's arrows";
    EXPECT_EQ(inkOf(w, fixedInk, left(rows[1]), right(rows[1])).count, 0) << "a live row is never FIXED";
}

// Arming: a bind row pressed sends BIND_ARM and is marked at once; while the
// capture waits the other controls take nothing, the capture has the keys,
// Escape cancels it, and afterwards the page answers again.
TEST_F(DossierInput, BindRowArmedCaptureAndCancel) {
    static OvModel m;
    baseModel(m);  // the keyboard and mouse: FIRE, AIM
    showCategory(m, kButtonsCat);
    ImGuiWindow *w = window("buttons");
    ASSERT_NE(w, nullptr);
    std::vector<Hit> items = itemsOf("buttons", 3);
    ASSERT_EQ(items.size(), 3u) << "the device row, FIRE and AIM";
    const Hit fire = items[1], aim = items[2];
    ImVec2 aimA(w->Pos.x, aim.at.y - S(21)), aimB(w->Pos.x + w->Size.x, aim.at.y + S(21));

    click(aim.at);
    std::vector<OvCmd> got = drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, OV_CMD_BIND_ARM);
    EXPECT_EQ(got[0].arg, 1);
    EXPECT_EQ(gModel.bindCapRow, 1) << "marked before the model says so";
    moveTo(ImVec2(w->Pos.x + 2, w->Pos.y + w->Size.y + S(30)));  // off the rows
    EXPECT_GT(inkOf(w, ov::alpha(ov::STAMP, 0.16f), aimA, aimB).count, 0) << "the waiting row's mark";

    // The model reports the capture; the page's own guards (events that do
    // reach Dear ImGui, as a pad's do) send nothing.
    m.bindCapRow = 1;
    ovModelPublish(&m);
    frame();
    struct During {
        const char *what;
        int kind;  // 0 click FIRE, 1 click AIM again, 2 Delete on the focused row, 3 the next-category key
    } during[] = {{"BUTTONS stays", 3}, {"FIRE is disabled", 0}, {"AIM already waits", 1}, {"no clearing", 2}};
    for (const During &d : during) {
        SCOPED_TRACE(d.what);
        if (d.kind == 0) click(fire.at);
        if (d.kind == 1) click(aim.at);
        if (d.kind == 2) press(SDLK_DELETE);
        if (d.kind == 3) press(SDLK_c);
        frame();
        EXPECT_TRUE(drain().empty());
        EXPECT_EQ(gUi.setCat, kButtonsCat);
    }

    // The real capture: keys and clicks go to it, Escape cancels it.
    ASSERT_NE(portBindCaptureBegin(0, 1), 0);
    EXPECT_EQ(send(key(SDLK_F1, true)), 1) << "the capture takes the key";
    send(key(SDLK_F1, false));
    frame();
    EXPECT_TRUE(drain().empty());
    press(SDLK_ESCAPE);
    got = drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, OV_CMD_BIND_CANCEL);
    EXPECT_TRUE(portOverlayIsOpen()) << "Escape cancelled the capture, not the overlay";
    portBindCaptureCancel();
    m.bindCapRow = -1;
    ovModelPublish(&m);
    frame();
    frame();

    // Free again: Delete clears the focused row (AIM, focused by its click).
    press(SDLK_DELETE);
    got = drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, OV_CMD_BIND_CLEAR);
    EXPECT_EQ(got[0].arg, 1);
    click(fire.at);
    got = drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, OV_CMD_BIND_ARM);
    EXPECT_EQ(got[0].arg, 0);
}

TEST_F(DossierInput, QuitAndAbortQuestions) {
    enum Answer { FIRST, SECOND, ESCAPE };
    struct Case {
        const char *what;
        int canAbort, online;
        bool abort;  // the abort button, else QUIT GAME
        Answer answer;
        const char *title, *text, *yes, *no;
        int type;  // the request wanted (0: none)
    } cases[] = {
        {"QUIT", 0, 0, false, FIRST, "QUIT KELDAROTH?", "The game closes. Your settings are already saved.", "QUIT",
         "STAY", OV_CMD_QUIT},
        {"STAY", 0, 0, false, SECOND, "QUIT KELDAROTH?", "The game closes. Your settings are already saved.", "QUIT",
         "STAY", 0},
        {"quit, Escape", 1, 0, false, ESCAPE, "QUIT KELDAROTH?", "The game closes. Your settings are already saved.",
         "QUIT", "STAY", 0},
        {"ABORT", 1, 0, true, FIRST, "ABORT MISSION?", "Back to the menus. This mission's progress is lost.", "ABORT",
         "CANCEL", OV_CMD_ABORT},
        {"abort, CANCEL", 1, 0, true, SECOND, "ABORT MISSION?", "Back to the menus. This mission's progress is lost.",
         "ABORT", "CANCEL", 0},
        {"LEAVE", 1, 1, true, FIRST, "LEAVE THE MATCH?",
         "The match ends for everyone. All agents go back to the room, which stays open.", "LEAVE", "CANCEL",
         OV_CMD_ABORT},
        {"leave, Escape", 1, 1, true, ESCAPE, "LEAVE THE MATCH?",
         "The match ends for everyone. All agents go back to the room, which stays open.", "LEAVE", "CANCEL", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        static OvModel m;
        baseModel(m);
        m.canAbort = c.canAbort;
        m.onlineMatch = c.online;
        showCategory(m, 0);
        // The buttons under the category list, at the page's bottom.
        ImGuiWindow *d = window("##dossier");
        ASSERT_NE(d, nullptr);
        float x = d->Pos.x + S(26) + S(36) + S(10), bottom = d->Pos.y + d->Size.y - S(56) - S(24);
        std::vector<Hit> buttons = scanDown(x, bottom - S(110), bottom, 3);
        ASSERT_EQ(buttons.size(), c.canAbort ? 2u : 1u) << "the abort button only when the model allows it";
        const Hit &button = c.abort ? buttons[0] : buttons.back();
        click(button.at);
        frame();
        const ov::Item *p = thePopup();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->title, c.title);
        EXPECT_EQ(p->text, c.text);
        ASSERT_EQ(p->labels.size(), 2u);
        EXPECT_EQ(p->labels[0], c.yes);
        EXPECT_EQ(p->labels[1], c.no);
        EXPECT_TRUE(p->primary[0]);
        EXPECT_FALSE(p->primary[1]);
        EXPECT_EQ(p->popup.cancelButton, 1);
        EXPECT_EQ(p->popup.anchor.x, 0.5f);
        EXPECT_EQ(p->popup.anchor.y, 0.5f);
        // A second click on the dossier behind: no second question, and the
        // question stays in front (its buttons are found and clicked below).
        click(button.at);
        frame();
        EXPECT_EQ(popupsUp(), 1) << "asked once";
        for (int i = 0; i < 15; i++) frame();  // risen into place
        ImGuiContext &g = *ImGui::GetCurrentContext();
        EXPECT_NE(strstr(g.Windows.back()->Name, "##ovpopup"), nullptr) << "drawn last: " << g.Windows.back()->Name;
        if (c.answer == ESCAPE) {
            press(SDLK_ESCAPE);
        } else {
            std::vector<Hit> b = itemsOf("##ovpopup", 1, c.answer == FIRST ? 0.25f : 0.75f);
            ASSERT_EQ(b.size(), 1u);
            click(b[0].at);
        }
        frame();
        frame();
        std::vector<OvCmd> got = drain();
        if (c.type) {
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].type, c.type);
        } else {
            EXPECT_TRUE(got.empty());
        }
        EXPECT_EQ(popupsUp(), 0);
        EXPECT_EQ(gUi.quitAsk, -1);
        EXPECT_TRUE(portOverlayIsOpen()) << "the answer closed the question, not the overlay";
        // Answered: the button asks again.
        click(button.at);
        frame();
        EXPECT_EQ(popupsUp(), 1);
        ov::kitTestClear();
        frame();
    }
}

// The layout-name field: a keyboard user's click types into it directly
// (Enter saves); a pad user's A on the same field opens the on-screen
// keyboard with the field's heading, size and filter.
TEST_F(DossierInput, LayoutNameFieldTakesTheKeyboardOnlyForAPad) {
    static OvModel m;
    baseModel(m, 0, -1, 1);
    showCategory(m, kButtonsCat);
    std::vector<Hit> items = itemsOf("buttons", 4);
    ASSERT_EQ(items.size(), 4u) << "DEVICE, FIRE, AIM and the name field";
    click(items[3].at);
    EXPECT_FALSE(ov::oskOpen()) << "a keyboard user types into the field";
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    snprintf(t.text.text, sizeof t.text.text, "MINE");
    send(t);
    frame();
    press(SDLK_RETURN);
    std::vector<OvCmd> got = drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, OV_CMD_LAYOUT_SAVE);
    EXPECT_STREQ(got[0].text, "MINE");
    EXPECT_EQ(gUi.layoutName[0], 0);

    padPress(SDL_CONTROLLER_BUTTON_A);
    frame();
    ASSERT_TRUE(ov::osk::state().open) << "the pad's A on the focused field";
    EXPECT_EQ(ov::osk::state().label, "LAYOUT NAME");
    EXPECT_EQ(ov::osk::state().cap, (int)sizeof gUi.layoutName);
    EXPECT_EQ(ov::osk::state().filter, (int)ov::OSK_ANY);
}

}  // namespace
