// The PLAYER tab, headless on a fake data model: the identity card, the
// quick rows, the seat and profile rows, saving and deleting a profile (the
// answer to the delete question counts after the profile went), and the
// character picker (portraits, the rest of the cast, the name split, the
// focus on the current character, the choice shown at once).
#include "overlay/dossier_fixture.h"
#include "overlay/ov_kit_internal.h"

namespace {

class PlayerPage : public DossierFixture {
  protected:
    void SetUp() override {
        DossierFixture::SetUp();
        memset(&m, 0, sizeof m);
        m.playerChar = -1;
        m.profSeat = 1;
        publishOnline("AGENTX");
    }
    void addChar(const char *name, int c, int photo) { fakeChar(m, name, c, photo); }
    void addProfile(const char *name, int seat) {
        auto &p = m.profiles[m.profCount++];
        snprintf(p.name, sizeof p.name, "%s", name);
        p.seat = seat;
    }
    void show() { DossierFixture::show(PORT_OVERLAY_TAB_PLAYER); }
    // A row of the right-hand child: its right arrow (the child ends at the
    // page's right edge; quick rows are S(14) narrower).
    void rowRight(const char *label, float narrower) {
        DrawnText t = find(label);
        ASSERT_FALSE(t.text.empty()) << label << "\n" << drawn();
        click(ImVec2(pageRight() - narrower - ov::S(8), t.pos.y + t.size / 2));
    }
    void rowLeftOf(const char *value) {
        DrawnText t = find(value);
        ASSERT_FALSE(t.text.empty()) << value;
        click(ImVec2(t.pos.x - ov::S(12), t.pos.y + t.size / 2));
    }
    // The page's right edge as the window lays it out at this display size.
    static float pageRight() {
        ImGuiIO &io = ImGui::GetIO();
        float ww = fminf(ov::S(1360), io.DisplaySize.x - ov::S(24));
        return (io.DisplaySize.x - ww) / 2 + ww - ov::S(26) - ov::S(36);
    }
    static ov::Item *livePopup() {
        for (ov::Item &it : ov::kitLive())
            if (it.kind == ov::K_POPUP && it.answer == -1) return &it;
        return nullptr;
    }
};

TEST_F(PlayerPage, CardShowsTheCharacterOrDefault) {
    fakePhotos();
    show();
    EXPECT_TRUE(shows("Default"));
    EXPECT_TRUE(shows("THE SLOT'S OWN AGENT"));
    EXPECT_EQ(images(), std::vector<unsigned>{100}) << "no model entry: slot 0";

    addChar("Ada Quill", 5, 3);
    m.playerChar = 5;
    republish();
    EXPECT_TRUE(shows("Ada Quill"));
    EXPECT_TRUE(shows("CHOSEN AGENT"));
    EXPECT_EQ(images(), std::vector<unsigned>{103});
    EXPECT_FALSE(stamped("CHANGE AGENT"));
    // Hovering the photo stamps CHANGE AGENT; pressing it opens the picker.
    DrawnText name = find("Ada Quill");
    ImVec2 onPhoto(name.pos.x + ov::S(100), name.pos.y - ov::S(100));
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = (int)onPhoto.x;
    e.motion.y = (int)onPhoto.y;
    send(e);
    frame();
    EXPECT_TRUE(stamped("CHANGE AGENT")) << drawn();
    click(onPhoto);
    EXPECT_TRUE(gUi.picking);
    EXPECT_TRUE(shows("SELECT AN AGENT"));
}

TEST_F(PlayerPage, QuickRowsSetOrStep) {
    fakeRow(m.quick[0], "aim_assist", 0, 3, 0);
    fakeRow(m.quick[1], "sight_speed", 0, -1, -1);
    snprintf(m.quick[1].value, sizeof m.quick[1].value, "50");
    m.quickCount = 2;
    show();
    struct Case {
        const char *what;
        bool right;
        const char *at;
        int type, arg;
        const char *key;
    } cases[] = {
        {"stepped with choices", true, "aim_assist", OV_CMD_OPTSET, 11, "aim_assist"},
        {"stepped without choices", true, "sight_speed", OV_CMD_OPTSTEP, 1, "sight_speed"},
        {"stepped back without choices", false, "50", OV_CMD_OPTSTEP, -1, "sight_speed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.right)
            rowRight(c.at, ov::S(14));
        else
            rowLeftOf(c.at);
        auto got = drain();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].type, c.type);
        EXPECT_EQ(got[0].arg, c.arg);
        EXPECT_STREQ(got[0].text, c.key);
    }
    click(at("aim_assist"));
    click(at("v2"));
    auto got = drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, OV_CMD_OPTSET);
    EXPECT_EQ(got[0].arg, 12);
}

TEST_F(PlayerPage, SeatRowOnlyWhenNotFixed) {
    show();
    EXPECT_TRUE(shows("PLAYER 2")) << "the seat row shows the seat";
    rowRight("PLAYER 2", 0);
    auto got = drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, OV_CMD_PROF_SEAT);
    EXPECT_EQ(got[0].arg, 2);
    m.profSeatFixed = 1;
    republish();
    EXPECT_FALSE(shows("PLAYER 2"));
}

TEST_F(PlayerPage, ProfileRowListsMarksAndSendsOnlyChanges) {
    char name[24];
    for (int i = 0; i < 30; i++) {
        snprintf(name, sizeof name, "prof%02d", i);
        addProfile(name, i == 1 ? 2 : i == 2 ? 1 : -1);
    }
    snprintf(m.profActive, sizeof m.profActive, "prof02");
    show();
    EXPECT_EQ(gUi.profAt[0], -1);
    EXPECT_EQ(gUi.profAt[1], 0);
    EXPECT_EQ(gUi.profAt[23], 22) << "NONE and the first 23";
    EXPECT_TRUE(shows("prof02")) << "the active one is current, unmarked: its seat is this one";

    click(at("prof02"));  // the value: the list opens
    EXPECT_TRUE(shows("prof01 (P3)")) << "used by another seat\n" << drawn();
    EXPECT_TRUE(shows("NONE"));
    click(at("prof02", 2));  // the current one again (after the value and the field's hint)
    EXPECT_TRUE(drain().empty()) << "an unchanged choice sends nothing";

    click(at("prof02"));
    click(at("prof01 (P3)"));
    auto got = drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, OV_CMD_PROF_LOAD);
    EXPECT_STREQ(got[0].text, "prof01") << "the name, not the label";

    snprintf(m.profActive, sizeof m.profActive, "prof00");
    republish();
    rowLeftOf("prof00");
    got = drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, OV_CMD_PROF_CLEAR);
}

TEST_F(PlayerPage, SaveAndTheDeleteQuestion) {
    // A name of 23 characters: the message still fits its 96 bytes.
    const char *longName = "abcdefghijklmnopqrstuvw";
    addProfile(longName, 1);
    snprintf(m.profActive, sizeof m.profActive, "%s", longName);
    show();
    EXPECT_TRUE(shows("abcdefghijklmnopqrstuvw")) << "the hint is the active profile";

    click(at("DELETE \"abcdefghijklmnopqrstuvw\""));
    ov::Item *q = livePopup();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->title, "DELETE THE PROFILE?");
    EXPECT_EQ(q->text, std::string(longName) +
                           " and its match stats are deleted. The settings in use stay as they are.");
    EXPECT_GE(gUi.profDelAsk, 0);
    click(at("DELETE \"abcdefghijklmnopqrstuvw\""));
    EXPECT_EQ(ov::kitLive().size(), 1u) << "one question at a time";

    // The profile goes before the answer comes: the answer still counts.
    m.profActive[0] = 0;
    m.profCount = 0;
    republish();
    EXPECT_FALSE(shows("DELETE \"abcdefghijklmnopqrstuvw\""));
    drain();
    q = livePopup();
    ASSERT_NE(q, nullptr);
    ov::kitAnswer(*q, 0, ImGui::GetTime());
    frame();
    auto got = drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, OV_CMD_PROF_DELETE);
    EXPECT_STREQ(got[0].text, longName);
    EXPECT_EQ(gUi.profDelAsk, -1);

    // KEEP forgets the question.
    addProfile("keeper", 1);
    snprintf(m.profActive, sizeof m.profActive, "keeper");
    republish();
    click(at("DELETE \"keeper\""));
    q = livePopup();
    ASSERT_NE(q, nullptr);
    ov::kitAnswer(*q, 1, ImGui::GetTime());
    frame();
    EXPECT_TRUE(drain().empty());
    EXPECT_EQ(gUi.profDelAsk, -1);

    // Saving under a typed name.
    frame();
    click(at("keeper", 1));  // the hint of the name field (the row's value is drawn first)
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    snprintf(t.text.text, sizeof t.text.text, "night");
    send(t);
    frame();
    press(SDLK_RETURN);
    got = drain();
    ASSERT_EQ(got.size(), 1u) << drawn();
    EXPECT_EQ(got[0].type, OV_CMD_PROF_SAVE);
    EXPECT_STREQ(got[0].text, "night");
    EXPECT_EQ(gUi.profName[0], 0);
}

TEST_F(PlayerPage, PickerPortraitsRestOfTheCastSplitFocusAndChoice) {
    addChar("Short", 1, 1);
    addChar("Colonel Vexa (Retired)", 2, 2);
    addChar("Wilhelmina Quartermaine", 3, 3);
    addChar("Abcdefghijklmnopqrstuvwxyz", 4, 4);
    addChar("Guard Number One", 20, 14);
    addChar("Guard Number Two", 21, 14);
    m.playerChar = 21;
    fakePhotos();
    ov::setPadDevice(ov::PadFamily::Xbox, ov::FaceLayout::SouthAccepts);
    ovModelPublish(&m);
    openOn(PORT_OVERLAY_TAB_PLAYER, 16);
    frame();
    frame();
    drain();
    EXPECT_TRUE(gUi.picking);
    EXPECT_FALSE(gUi.pickerFocus) << "the current character took the focus";
    EXPECT_EQ(images(), (std::vector<unsigned>{101, 102, 103, 104})) << "portraits only";
    EXPECT_TRUE(shows("THE REST OF THE CAST"));
    EXPECT_TRUE(find("THE REST OF THE CAST").pos.y > find("Short").pos.y);
    EXPECT_TRUE(shows("Guard Number One"));

    struct Split {
        const char *first, *second;
    } splits[] = {{"Colonel Vexa", "(Retired)"}, {"Wilhelmina", "Quartermaine"}};
    for (const Split &s : splits) {
        SCOPED_TRACE(s.first);
        DrawnText a = find(s.first), b = find(s.second);
        ASSERT_FALSE(a.text.empty() || b.text.empty()) << drawn();
        EXPECT_NEAR(b.pos.y - a.pos.y, 1.1f * ov::S(16), 1.0f);
    }
    EXPECT_TRUE(shows("Abcdefghijklmnopqrstuvwxyz")) << "no place to break: one line";

    // The pad's accept picks the focused (current) character.
    padPress(SDL_CONTROLLER_BUTTON_A);
    auto got = drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, OV_CMD_CHAR);
    EXPECT_EQ(got[0].arg, 21);
    EXPECT_FALSE(gUi.picking);

    // A click on a portrait: sent, and the card shows it before any model.
    gUi.picking = true;
    frame();
    click(at("Short"));
    got = drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].arg, 1);
    EXPECT_EQ(gModel.playerChar, 1);
    EXPECT_FALSE(gUi.picking);
    EXPECT_TRUE(shows("Short"));
    EXPECT_TRUE(shows("CHOSEN AGENT"));
    EXPECT_EQ(images().front(), 101u);
}

TEST_F(PlayerPage, NoModelYetShowsAnEmptyPicker) {
    ovModelTestReset();
    openOn(PORT_OVERLAY_TAB_PLAYER, 16);
    frame();
    frame();
    EXPECT_TRUE(shows("SELECT AN AGENT"));
    EXPECT_FALSE(shows("THE REST OF THE CAST"));
    EXPECT_TRUE(drain().empty());
}

}  // namespace
