// The match sheet, headless on a fake data model and drawn alone (the
// lobby's place taken by a stand-in page that draws the rows or the page
// whose flag is up, as the lobby does): section titles, the weapons row's
// custom choice, the arena picker and its photos, the custom weapon set's
// slots, saved sets and saved matches, and the requests they push. The
// empty catalogue has a suite of its own, run under the sanitizers too.
#include "overlay/dossier_fixture.h"

namespace {

ImVec2 gMin, gMax;

// The lobby's middle column and its three pages, as the ONLINE page draws them.
void lobbyStandIn(const OvSnapshot &, ImVec2 min, ImVec2 max) {
    gMin = min;
    gMax = max;
    float w = max.x - min.x, h = max.y - min.y;
    if (gUi.arenaPick)
        arenaPage(min, w, h);
    else if (gUi.wsetEdit)
        wsetPage(min, w, h);
    else if (gUi.matchesUp)
        matchesPage(min, w, h);
    else {
        ImGui::BeginChild("rows", ImVec2(w, h), false, ImGuiWindowFlags_NavFlattened);
        gameRows(0, 3, w - ov::S(14));
        ImGui::EndChild();
    }
}

class MatchSheet : public DossierFixture {
  protected:
    void SetUp() override {
        DossierFixture::SetUp();
        ovUiTestPage = lobbyStandIn;
        memset(&m, 0, sizeof m);
        m.gameEditable = 1;
        snprintf(m.gameWhy, sizeof m.gameWhy, "ONLY THE HOST SETS THE MATCH");
    }
    PortMpOvRow &addRow(const char *key, int section, int count, int cur) {
        PortMpOvRow &r = m.game[m.gameCount++];
        fakeRow(r, key, section, count, cur);
        return r;
    }
    void show() { DossierFixture::show(PORT_OVERLAY_TAB_ONLINE); }
    // Clicks on a match row: its right arrow, its left arrow (just left of
    // the value) or its middle (the label).
    void rowRight(const char *label) {
        DrawnText t = find(label);
        ASSERT_FALSE(t.text.empty()) << label;
        click(ImVec2(gMax.x - ov::S(14) - ov::S(8), t.pos.y + t.size / 2));
    }
    void rowLeft(const char *value) {
        DrawnText t = find(value);
        ASSERT_FALSE(t.text.empty()) << value;
        click(ImVec2(t.pos.x - ov::S(12), t.pos.y + t.size / 2));
    }
    // A weapon slot's right zone (the slots fill the left half less S(14)).
    void slotRight(int slot) {
        char label[40];
        snprintf(label, sizeof label, "SLOT %d", slot + 1);
        DrawnText t;
        for (const DrawnText &d : runs)
            if (d.text.rfind(label, 0) == 0) t = d;
        ASSERT_FALSE(t.text.empty()) << label;
        float half = (gMax.x - gMin.x - ov::S(40)) / 2;
        click(ImVec2(gMin.x + half - ov::S(14) - ov::S(8), t.pos.y + t.size / 2));
    }
    // The weapon catalogue: ALPHA and CHARLIE hold the same item (3).
    void catalogue() {
        const struct {
            int item;
            const char *name;
        } w[] = {{3, "ALPHA"}, {5, "BRAVO"}, {3, "CHARLIE"}, {7, "DELTA"}};
        m.weaponCount = 4;
        for (int i = 0; i < 4; i++) {
            m.weapons[i].item = w[i].item;
            snprintf(m.weapons[i].name, sizeof m.weapons[i].name, "%s", w[i].name);
        }
    }
    // The one request expected (a zeroed one in its place when there is none).
    static std::vector<OvCmd> one(std::vector<OvCmd> got) {
        EXPECT_EQ(got.size(), 1u);
        if (got.empty()) got.push_back(OvCmd{});
        return got;
    }
};

TEST_F(MatchSheet, SectionTitlesFollowTheRowsInModelOrder) {
    addRow("scenario", 0, 3, 0);
    addRow("health", 2, 3, 0);
    addRow("limit", 0, 3, 0);
    addRow("cheat", 3, 2, 0);
    addRow("other", 7, 2, 0);  // outside 0..3: not drawn by the lobby
    show();
    EXPECT_EQ(count("THE MATCH"), 2) << "a section shown again after another one\n" << drawn();
    EXPECT_EQ(count("RULES OF ENGAGEMENT"), 1);
    EXPECT_EQ(count("VEXA BRANCH SPECIALS"), 1);
    EXPECT_EQ(count("THE AGENTS"), 0) << "no row in section 1";
    EXPECT_EQ(count("other"), 0);
    EXPECT_TRUE(find("scenario").pos.y < find("health").pos.y && find("health").pos.y < find("limit").pos.y);
}

TEST_F(MatchSheet, RowsStepPickAndOpenTheArenaPicker) {
    addRow("scenario", 0, 3, 1);
    PortMpOvRow &lv = addRow("level", 0, 3, 1);
    lv.values[0] = 0, lv.values[1] = 5, lv.values[2] = 30;
    PortMpOvRow &free = addRow("timelimit", 0, -1, -1);
    snprintf(free.value, sizeof free.value, "10 MIN");
    show();

    rowRight("scenario");
    auto got = one(drain());
    EXPECT_EQ(got[0].type, OV_CMD_GAMESET);
    EXPECT_STREQ(got[0].text, "scenario");
    EXPECT_EQ(got[0].arg, 12);

    rowLeft("v1");  // the scenario's value (the level shows v1 too: the first is the scenario's)
    got = one(drain());
    EXPECT_EQ(got[0].arg, 10);

    // The middle of the row opens its list; a pick sends that value.
    click(at("scenario"));
    click(at("v2"));
    got = one(drain());
    EXPECT_STREQ(got[0].text, "scenario");
    EXPECT_EQ(got[0].arg, 12);

    // A row without choices steps, but there is no value to send.
    rowRight("timelimit");
    EXPECT_TRUE(drain().empty());

    // The arena row opens the picker in its middle and steps at its arrows.
    rowRight("level");
    got = one(drain());
    EXPECT_STREQ(got[0].text, "level");
    EXPECT_EQ(got[0].arg, 30);
    click(at("level"));
    EXPECT_TRUE(drain().empty());
    EXPECT_TRUE(gUi.arenaPick);
    EXPECT_TRUE(shows("SELECT AN ARENA"));
    EXPECT_FALSE(gUi.arenaFocus) << "asked once, on the picker's first frame";
}

TEST_F(MatchSheet, NotEditableRowsSendNothing) {
    addRow("scenario", 0, 3, 1);
    m.gameEditable = 0;
    show();
    rowRight("scenario");
    click(at("scenario"));
    EXPECT_TRUE(drain().empty());
    EXPECT_EQ(GImGui->OpenPopupStack.Size, 0);
}

// The weapons row offers the custom set: value 14 relabelled, else a
// "Custom..." choice appended while the row has room for it.
TEST_F(MatchSheet, WeaponsRowCustomChoice) {
    struct Case {
        const char *what;
        int count, cur, with14;  // with14: the index given value 14, -1 none
        int wantCount;           // choices in the drawn list, Custom... included
        bool stepReachesCustom;  // a right step from cur lands on Custom...
    } cases[] = {
        {"value 14 relabelled", 5, 3, 4, 5, true},
        {"appended", 3, 2, -1, 4, true},
        {"24 choices: no room", 24, 23, -1, 24, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        PortMpOvRow &w = addRow("weapons", 0, c.count, c.cur);
        if (c.with14 >= 0) {
            w.values[c.with14] = 14;
            snprintf(w.choice[c.with14], sizeof w.choice[0], "Own label");
        }
        show();
        rowRight("weapons");
        auto got = one(drain());
        if (c.stepReachesCustom) {
            EXPECT_EQ(got[0].type, OV_CMD_WSET_EDIT);
            EXPECT_EQ(got[0].arg, 1);
            EXPECT_TRUE(gUi.wsetEdit);
            EXPECT_TRUE(shows("CUSTOM WEAPON SET"));
            continue;
        }
        EXPECT_EQ(got[0].type, OV_CMD_GAMESET);
        EXPECT_STREQ(got[0].text, "weapons");
        EXPECT_EQ(got[0].arg, 10) << "wrapped to the first choice";
        click(at("weapons"));
        EXPECT_FALSE(shows("Custom...")) << drawn();
        EXPECT_EQ(GImGui->OpenPopupStack.Size, 1);
    }
    // The relabelled choice picked from the list.
    TearDown();
    SetUp();
    PortMpOvRow &w = addRow("weapons", 0, 3, 0);
    w.values[1] = 14;
    snprintf(w.choice[1], sizeof w.choice[1], "Own label");
    show();
    click(at("weapons"));
    EXPECT_FALSE(shows("Own label"));
    click(at("Custom..."));
    auto got = one(drain());
    EXPECT_EQ(got[0].type, OV_CMD_WSET_EDIT);
    EXPECT_TRUE(gUi.wsetEdit);
}

TEST_F(MatchSheet, ArenaPickerPhotosFocusAndChoice) {
    PortMpOvRow &lv = addRow("level", 0, 5, 2);
    const int values[5] = {0, 5, 23, 24, -1};
    for (int i = 0; i < 5; i++) lv.values[i] = values[i];
    snprintf(lv.choice[2], sizeof lv.choice[2], "Far Reach");
    ov::setPadDevice(ov::PadFamily::Xbox, ov::FaceLayout::SouthAccepts);
    fakePhotos();
    setenv("QV_OVERLAY", "gar", 1);
    ovModelPublish(&m);
    openOn(PORT_OVERLAY_TAB_GAME);
    frame();
    frame();
    EXPECT_TRUE(gUi.arenaPick);
    EXPECT_FALSE(gUi.arenaFocus);
    EXPECT_EQ(images(), (std::vector<unsigned>{116, 121, 139})) << "slot + 16 for arenas 0..23, else the placeholder";
    EXPECT_EQ(count("?"), 2);
    EXPECT_TRUE(shows("Far Reach"));
    drain();
    // The focus went to the current arena: the pad's accept picks it.
    padPress(SDL_CONTROLLER_BUTTON_A);
    auto got = one(drain());
    EXPECT_EQ(got[0].type, OV_CMD_GAMESET);
    EXPECT_STREQ(got[0].text, "level");
    EXPECT_EQ(got[0].arg, 23);
    EXPECT_FALSE(gUi.arenaPick);

    // A click on another photo picks it.
    gUi.arenaPick = true;
    mouseAway();
    click(at("v1"));
    got = one(drain());
    EXPECT_EQ(got[0].arg, 5);
    EXPECT_FALSE(gUi.arenaPick);

    // Back without a choice.
    gUi.arenaPick = true;
    frame();
    click(at("< BACK TO THE MATCH"));
    EXPECT_FALSE(gUi.arenaPick);
    EXPECT_TRUE(drain().empty());
}

TEST_F(MatchSheet, ArenaPickerRefusesWhenNotEditableOrLocked) {
    for (int locked = 0; locked < 2; locked++) {
        SCOPED_TRACE(locked ? "locked" : "not editable");
        TearDown();
        SetUp();
        PortMpOvRow &lv = addRow("level", 0, 2, 0);
        lv.locked = locked;
        m.gameEditable = locked;  // not editable, or editable with the arena row locked
        show();
        gUi.arenaPick = true;
        frame();
        EXPECT_TRUE(shows("ONLY THE HOST SETS THE MATCH")) << "why, whenever picking is refused";
        click(at("v1"));
        EXPECT_TRUE(drain().empty());
        EXPECT_TRUE(gUi.arenaPick);
    }
}

TEST_F(MatchSheet, WeaponSlotsNameStepAndShowAtOnce) {
    catalogue();
    m.wsetItems[0] = 3;   // ALPHA and CHARLIE: the last match, CHARLIE
    m.wsetItems[1] = 99;  // not in the catalogue
    m.wsetItems[7] = 5;
    show();
    gUi.wsetEdit = true;
    frame();
    frame();
    EXPECT_TRUE(shows("SLOT 1 (WEAKEST)")) << drawn();
    EXPECT_TRUE(shows("SLOT 8 (STRONGEST)"));
    EXPECT_EQ(count("SLOT 2"), 1);
    EXPECT_TRUE(shows("CHARLIE"));
    EXPECT_FALSE(shows("ALPHA"));
    EXPECT_TRUE(shows("NOT IN USE: PICK A SLOT TO USE IT"));

    struct Step {
        int slot;
        bool right;
        int wantArg;
        const char *shown;
    } steps[] = {
        {0, true, 0 * 1000 + 7, "DELTA"},  // CHARLIE (2) + 1
        {1, true, 1 * 1000 + 5, "BRAVO"},  // missing: as if entry 0, right gives entry 1
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.slot);
        slotRight(s.slot);
        auto got = one(drain());
        EXPECT_EQ(got[0].type, OV_CMD_WSET_SLOT);
        EXPECT_EQ(got[0].arg, s.wantArg);
        EXPECT_EQ(gModel.wsetItems[s.slot], s.wantArg % 1000) << "the new item shown at once";
        EXPECT_TRUE(shows(s.shown));
    }
    // The step formula from a missing item leftwards: the last entry.
    m.wsetItems[1] = 99;
    republish();
    DrawnText dash = find("-");
    ASSERT_FALSE(dash.text.empty());
    click(ImVec2(dash.pos.x - ov::S(12), dash.pos.y + dash.size / 2));
    auto got = one(drain());
    EXPECT_EQ(got[0].arg, 1 * 1000 + 7);

    // The middle opens the catalogue list; a pick sends it.
    republish();
    click(at("SLOT 8 (STRONGEST)"));
    EXPECT_TRUE(shows("ALPHA")) << "every catalogue entry listed";
    click(at("ALPHA"));
    got = one(drain());
    EXPECT_EQ(got[0].arg, 7 * 1000 + 3);
}

TEST_F(MatchSheet, SavedSetsAndMatchesLoadOnlyWhenEditable) {
    snprintf(m.saved[0], sizeof m.saved[0], "snipers");
    snprintf(m.saved[1], sizeof m.saved[1], "pistols");
    m.savedCount = 2;
    snprintf(m.savedCurrent, sizeof m.savedCurrent, "pistols");
    snprintf(m.matches[0], sizeof m.matches[0], "duel");
    m.matchCount = 1;
    snprintf(m.matchCurrent, sizeof m.matchCurrent, "duel");
    struct Page {
        bool *flag;
        int load, del;
        const char *first;
    } pages[] = {{&gUi.wsetEdit, OV_CMD_WSET_LOAD, OV_CMD_WSET_DELETE, "snipers"},
                 {&gUi.matchesUp, OV_CMD_MATCH_LOAD, OV_CMD_MATCH_DELETE, "duel"}};
    for (int editable = 1; editable >= 0; editable--) {
        for (const Page &p : pages) {
            SCOPED_TRACE(std::string(p.first) + (editable ? " editable" : " not editable"));
            m.gameEditable = editable;
            show();
            *p.flag = true;
            frame();
            frame();  // a child drawn for the first time may be laid out unseen
            EXPECT_EQ(count("(LOADED)"), 1);
            click(at("LOAD"));
            auto got = drain();
            if (editable) {
                ASSERT_EQ(got.size(), 1u);
                EXPECT_EQ(got[0].type, p.load);
                EXPECT_STREQ(got[0].text, p.first);
            } else {
                EXPECT_TRUE(got.empty()) << "LOAD disabled";
            }
            click(at("DELETE"));
            got = one(drain());
            EXPECT_EQ(got[0].type, p.del) << "DELETE stays enabled";
            EXPECT_STREQ(got[0].text, p.first);
            *p.flag = false;
        }
    }
    // The saved matches page says why it cannot load.
    gUi.matchesUp = true;
    frame();
    EXPECT_TRUE(shows("ONLY THE HOST SETS THE MATCH"));
    m.savedCount = m.matchCount = 0;
    m.gameEditable = 1;
    republish();
    EXPECT_TRUE(shows("None yet."));
    EXPECT_TRUE(shows("LOAD PUTS ONE IN FORCE: SCENARIO, ARENA, LIMITS, WEAPONS, TEAMS, HEALTH, RULES"));
    click(at("< BACK TO THE MATCH"));
    EXPECT_FALSE(gUi.matchesUp);
}

TEST_F(MatchSheet, SavingANameClearsTheFieldAndEmptyIsNeverSent) {
    struct Page {
        bool *flag;
        const char *hint;
        int cmd;
        char *field;
    } pages[] = {{&gUi.wsetEdit, "SNIPERS ONLY", OV_CMD_WSET_SAVE, gUi.wsetName},
                 {&gUi.matchesUp, "QUICK DUEL", OV_CMD_MATCH_SAVE, gUi.matchName}};
    show();
    for (const Page &p : pages) {
        SCOPED_TRACE(p.hint);
        *p.flag = true;
        frame();
        frame();
        click(at("SAVE"));
        EXPECT_TRUE(drain().empty()) << "SAVE is disabled while the name is empty";
        click(at(p.hint));
        SDL_Event t{};
        t.type = SDL_TEXTINPUT;
        snprintf(t.text.text, sizeof t.text.text, "long range");
        send(t);
        frame();
        press(SDLK_RETURN);
        auto got = one(drain());
        EXPECT_EQ(got[0].type, p.cmd);
        EXPECT_STREQ(got[0].text, "long range");
        EXPECT_EQ(p.field[0], 0);
        *p.flag = false;
        frame();
    }
}

// Without a weapon catalogue the slots have nothing to step through: no
// arrows, no steps, no list (the step would divide by the catalogue's size).
class OverlayMatchEmpty : public MatchSheet {};

TEST_F(OverlayMatchEmpty, SlotsWithoutACatalogueTakeNoSteps) {
    for (int n : {0, -5}) {
        SCOPED_TRACE(n);
        TearDown();
        SetUp();
        m.weaponCount = n;
        m.wsetItems[0] = 3;
        show();
        gUi.wsetEdit = true;
        frame();
        slotRight(0);
        click(at("SLOT 1 (WEAKEST)"));
        EXPECT_EQ(GImGui->OpenPopupStack.Size, 0) << "no list";
        press(SDLK_RIGHT);
        press(SDLK_LEFT);
        EXPECT_TRUE(drain().empty());
        EXPECT_EQ(gModel.wsetItems[0], 3);
        EXPECT_EQ(count("-"), 8) << "every slot shows no weapon";
    }
    // A count past the table is held to it.
    TearDown();
    SetUp();
    catalogue();
    m.weaponCount = 100000;
    m.wsetItems[0] = 7;
    show();
    gUi.wsetEdit = true;
    frame();
    frame();
    EXPECT_TRUE(shows("DELTA"));
}

}  // namespace
