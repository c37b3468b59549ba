// The briefing, the mission status page and the statistics page: the first
// mission's briefing record through the real loader, the objectives list's
// difficulty filter and skipped empty objectives, the accomplished rule, the
// briefing's page steps, the statistics figures and the Next hand-overs, and
// a chapter header row (what a stage started outside the mission table
// returns to), which loads and indexes nothing.
#include <gtest/gtest.h>

#include "game/level/lvl.h"
#include "game/menu/menu_handlers.h"
#include "game/menu/menudriver.h"
#include "game/player/jarndamage.h"
#include "game/player/player.h"
#include "game/player/stats.h"
#include "game/model/modelinst.h"
#include "game/menu/playeropts.h"
#include "game/prop/objective.h"
#include "solo_fixture.h"
#include "text_fixture.h"

#include <string.h>

namespace {

// Drives the briefing and result pages by calling their load, init, tick, draw and leave functions
// directly, then reading the globals and the text log they leave behind. A test picks a row in
// briefingpage, and the loader turns it into ptrbriefingdata, which the pages read together with
// the selected difficulty, the objective statuses and the player's figures. Since all of that is
// global, SetUp and TearDown both clear what the tests here change, around the solo menu fixture's
// own reset. Rows are not missions: row 0 is a chapter header, so mission 0 sits in row 1 and
// mission 1 in row 2.
class Briefing : public SoloMenuTest {
protected:
    void SetUp() override {
        SoloMenuTest::SetUp();
        for (s32 i = 0; i < OBJECTIVES_MAX; i++) {
            objective_ptrs[i] = nullptr;
            objectiveStatuses[i] = OBJECTIVESTATUS_INCOMPLETE;
        }
        g_isJarnKIA = 0;
        mission_failed_or_aborted = 0;
        g_NewCheatUnlocked = 0;
        mission_timer = 0;
        // The hit counts are written through g_playerPerm, so it must point at a player by now;
        // the registers a test leaves alone then count as 0 in its percentages.
        memset(g_playerPerm->shot_count, 0, sizeof g_playerPerm->shot_count);
        g_playerPerm->kill_count = 0;
    }
    void TearDown() override {
        for (s32 i = 0; i < OBJECTIVES_MAX; i++) objectiveStatuses[i] = OBJECTIVESTATUS_INCOMPLETE;
        g_isJarnKIA = 0;
        mission_failed_or_aborted = 0;
        g_NewCheatUnlocked = 0;
        mission_timer = 0;
        // The level keeps its own difficulty, which the accomplished rule's cases change apart
        // from selected_difficulty.
        lvlSetSelectedDifficulty(0);
        SoloMenuTest::TearDown();
    }
    // A record of its own: objectives A (Agent), none, B (Secret Agent),
    // C (Prime Agent), D (Agent).
    void useFixtureRecord() {
        memset(&record_, 0, sizeof record_);
        // Each pair is a text id and the lowest difficulty the objective applies to. Text id 0
        // marks slot 1 as empty, so the objectives after it test that the slot number and the
        // shown letter can differ.
        const u16 ids[5][2] = {{40100, 0}, {0, 0}, {40101, 1}, {40102, 2}, {40103, 0}};
        for (s32 i = 0; i < 5; i++) record_.objective[i] = {ids[i][0], ids[i][1]};
        langSetTextForTest(40100, "obj A\n");
        langSetTextForTest(40101, "obj B\n");
        langSetTextForTest(40102, "obj C\n");
        langSetTextForTest(40103, "obj D\n");
        // The pointer leads into the test object itself, so the record is good only as long as
        // this test runs.
        ptrbriefingdata = &record_;
    }
    // Returns one column of the page in drawing order, from what was logged since the last clear.
    // The objectives list puts its letters at x 55, its texts at x 75 and its outcomes at x 310.
    static std::vector<std::string> textsAtX(s32 x) {
        std::vector<std::string> out;
        for (const TextDrawCall &t : texts()) {
            if (t.x == x) out.push_back(t.text);
        }
        return out;
    }

    BriefingData record_;
};

TEST_F(Briefing, TheFirstMissionsRecordThroughTheLoader) {
    LEVEL_NEEDS_TEST_CART();
    briefingpage = 1;
    const std::string log = quiet([] { load_briefing_text_for_stage(); });
    ASSERT_NE(ptrbriefingdata, nullptr) << log;
    EXPECT_EQ((u8 *)ptrbriefingdata, ptr_logo_and_walletjarn_DL + BRIEFING_RECORD_OFFSET);
    // A text id is the bank times 1024 plus the slot: 11 * 1024 = 11264, so 11267 is slot 3 and
    // 11269 slot 5.
    EXPECT_EQ(ptrbriefingdata->brief[0], 11264) << "bank 11, slot 0";
    EXPECT_EQ(ptrbriefingdata->brief[3], 11267);
    EXPECT_EQ(ptrbriefingdata->objective[1].textid, 11269);
    EXPECT_EQ(ptrbriefingdata->objective[1].enabled_difficulty, 1);
    EXPECT_EQ(ptrbriefingdata->objective[4].enabled_difficulty, 1);
    EXPECT_EQ(ptrbriefingdata->objective[5].textid, 0) << "five objectives";
    // The stage's bank is loaded into the scratch buffer behind the record,
    // and forgotten when the briefing is left.
    ASSERT_NE(g_LangBanks[LDAM], nullptr);
    EXPECT_GE((u8 *)g_LangBanks[LDAM], ptr_logo_and_walletjarn_DL + BRIEFING_BANK_OFFSET);
    EXPECT_STREQ(langGet(11264), "DAM 0\n");
    // No stage is about to start, so this is the plain way out of the briefing; the bank must be
    // dropped on this path too.
    menu_update = -1;
    quiet([] { update_menu0A_briefing(); });
    EXPECT_EQ(g_LangBanks[LDAM], nullptr);
    // The result pages load it again and forget it when they are left: the
    // scratch buffer is reused by the file select's backdrop and the next
    // stage.
    for (void (*leave)(void) : {update_menu0C_missionfailed, update_menu0D_missioncomplete}) {
        // Loaded anew on each pass, because the leave function of the pass before has just dropped
        // the bank.
        quiet([] { load_briefing_text_for_stage(); });
        ASSERT_NE(g_LangBanks[LDAM], nullptr);
        quiet([&] { leave(); });
        EXPECT_EQ(g_LangBanks[LDAM], nullptr);
    }
}

// An objective is listed when its text id is not 0 and its difficulty is not above the selected
// one. Letters count the lines shown, not the slots: at Agent slots 0 and 4 pass, and slot 4 gets
// the letter b.
TEST_F(Briefing, ObjectivesAreFilteredByDifficultyAndEmptyOnesSkipped) {
    FixedWidthFonts fonts;
    useFixtureRecord();
    struct Case {
        s32 difficulty;
        std::vector<std::string> letters, texts;
    } cases[] = {
        {0, {"a.\n", "b.\n"}, {"obj A\n", "obj D\n"}},
        {1, {"a.\n", "b.\n", "c.\n"}, {"obj A\n", "obj B\n", "obj D\n"}},
        {2, {"a.\n", "b.\n", "c.\n", "d.\n"}, {"obj A\n", "obj B\n", "obj C\n", "obj D\n"}},
    };
    static char buffer[SOLO_HEADING_BUFFER_BYTES];
    static Gfx list[4096];
    for (const Case &c : cases) {
        selected_difficulty = c.difficulty;
        // The log is cleared for each case, as textsAtX would otherwise return the earlier lists
        // as well.
        textDrawLogClear();
        print_objectives_and_status_to_menu(list, 167, buffer, 0);
        EXPECT_EQ(textsAtX(55), c.letters) << c.difficulty;
        EXPECT_EQ(textsAtX(75), c.texts) << c.difficulty;
    }
    // With outcomes: completed or failed beside each.
    objectiveStatuses[0] = OBJECTIVESTATUS_COMPLETE;
    langSetTextForTest(BRIEFING_TEXT_OBJ_COMPLETED, "done\n");
    langSetTextForTest(BRIEFING_TEXT_OBJ_FAILED, "failed\n");
    selected_difficulty = 0;
    textDrawLogClear();
    print_objectives_and_status_to_menu(list, 191, buffer, 1);
    // At Agent only slots 0 and 4 are listed. Slot 0 was set complete, while slot 4 still has the
    // incomplete status from SetUp, which is shown as failed: an objective not finished by the end
    // of the mission counts as lost.
    EXPECT_EQ(textsAtX(310), (std::vector<std::string>{"done\n", "failed\n"}));
    EXPECT_EQ(text_wordwrap, 0) << "the wrap indent is put back";
}

// The failed numbers are slots of the fixture record: 1 is the empty one, 3 is objective C for
// Prime Agent, 4 is objective D for Agent. With C failed at difficulty 0 its level 2 is above the
// difficulty, so it is passed over and the mission counts; at difficulty 2 it applies and the
// mission does not.
TEST_F(Briefing, AccomplishedNeedsLifeAndEveryObjectiveThatApplies) {
    useFixtureRecord();
    struct Case {
        const char *what;
        s32 killed, aborted, difficulty;
        std::vector<s32> failed;  // objectives not complete
        s32 want;
    } cases[] = {
        {"all complete", 0, 0, 2, {}, 1},
        {"killed", 1, 0, 2, {}, 0},
        {"aborted", 0, 1, 2, {}, 0},
        {"a Prime Agent objective failed at Agent", 0, 0, 0, {3}, 1},
        {"the same at Prime Agent", 0, 0, 2, {3}, 0},
        {"an Agent objective failed", 0, 0, 0, {4}, 0},
        {"the empty slot's status does not count", 0, 0, 0, {1}, 1},
    };
    for (const Case &c : cases) {
        // Starting from all complete leaves the slots a case names as the only ones that can turn
        // its result.
        for (s32 i = 0; i < OBJECTIVES_MAX; i++) objectiveStatuses[i] = OBJECTIVESTATUS_COMPLETE;
        for (s32 f : c.failed) objectiveStatuses[f] = OBJECTIVESTATUS_FAILED;
        g_isJarnKIA = c.killed;
        mission_failed_or_aborted = c.aborted;
        // The difficulty goes in through the level's setter; the test leaves selected_difficulty
        // as it was.
        lvlSetSelectedDifficulty(c.difficulty);
        EXPECT_EQ(frontCompleteAllObjectivesAliveSuccess(), c.want) << c.what;
    }
}

TEST_F(Briefing, PagesStepForwardAndBack) {
    briefingpage = 1;
    quiet([] { init_menu0A_briefing(); });
    // A count and not an index: pages run from 0, so page 4 is the last and offers start in place
    // of next.
    EXPECT_EQ(final_menu_briefing_page, 5);
    // A spot on the folder and off the tabs, where A means the next page.
    cursorAt(200, 200);
    tick(interface_menu0A_briefing, 0x8000);
    tick(interface_menu0A_briefing, 0x8000);
    EXPECT_EQ(current_menu_briefing_page, 2);
    // The tick helper sets the last sound to -1 before it runs the menu, so this sound belongs to
    // the second press alone.
    EXPECT_EQ(g_sndTestLog.lastSound, 199);
    tick(interface_menu0A_briefing, 0x4000);
    EXPECT_EQ(current_menu_briefing_page, 1) << "B on page 2 shows page 1";
    set_briefing_page(4);
    // No button is needed here, as the highlights are worked out from the cursor and the page on
    // each tick.
    tick(interface_menu0A_briefing);
    EXPECT_EQ(tab_start_highlight, 1) << "the last page: the folder highlights the start tab";
    EXPECT_EQ(tab_next_highlight, 0);
    set_briefing_page(0);
    tick(interface_menu0A_briefing, 0x4000);
    EXPECT_EQ(maybe_prev_menu, MENU_MISSION_SELECT) << "B on page 0 goes back";
    EXPECT_FLOAT_EQ(cursor_h_pos, 73);
    // Cleared so that the checks after START see only what START did.
    maybe_prev_menu = -1;
    tick(interface_menu0A_briefing, 0x1000);
    EXPECT_EQ(menu_update, MENU_RUN_STAGE);
    EXPECT_EQ(is_emulating_spectrum, 1);
    // Starting the stage leaves this set, so the test puts it back itself.
    is_emulating_spectrum = 0;
}

// Adds nothing of its own; it gives the result pages' tests a group name while they share the
// fixture's resets and helpers.
class Results : public Briefing {};

// The timer counts 60 to the second: 3930 / 60 = 65.5 seconds, drawn as 01:05. Hits are 4 + 3 + 1
// = 8 of 10 shots, or 80.0%. The head and body shares leave the object hit out: 4 of 7 is 57% and
// 3 of 7 is 42.9, shown as 43%.
TEST_F(Results, StatisticsFigures) {
    FixedWidthFonts fonts;
    briefingpage = 1;
    selected_difficulty = 1;
    quiet([] { load_briefing_text_for_stage(); });
    mission_timer = 3930;
    s32 *reg = g_playerPerm->shot_count;
    reg[SHOT_REGISTER_TOTAL] = 10;
    reg[SHOT_REGISTER_HEAD] = 4;
    reg[SHOT_REGISTER_BODY] = 3;
    reg[SHOT_REGISTER_OBJECT] = 1;
    draw(constructor_menu0D_missioncomplete);
    EXPECT_EQ(textAt(130, 167), "01:05");
    EXPECT_EQ(textAt(130, 204), "80.0%");
    EXPECT_EQ(textAt(300, 244), "4 (57%)");
    EXPECT_TRUE(drawn("3 (43%)"));
    EXPECT_TRUE(drawn("02:40")) << "mission 0's Secret Agent target";
    // With this setting on, the half second left over from 65.5 is drawn too, as the hundredths
    // 50.
    s_CfgMissionTimer = 1;
    draw(constructor_menu0D_missioncomplete);
    EXPECT_EQ(textAt(130, 167), "01:05:50");
}

TEST_F(Results, TargetAndBestLines) {
    FixedWidthFonts fonts;
    briefingpage = 1;  // mission 0: a target at Secret Agent only
    quiet([] { load_briefing_text_for_stage(); });
    langSetTextForTest(BRIEFING_TEXT_BEST_TIME, "BEST\n");
    langSetTextForTest(BRIEFING_TEXT_TARGET_TIME, "TARGET\n");
    struct Case {
        const char *what;
        s32 difficulty, best;
        const char *line;  // the value drawn at x 130 under the time, "" none
    } cases[] = {
        {"target, no best", 1, 0, "02:40"},
        {"target and best", 1, 95, "02:40     (BEST  01:35)"},
        {"a stored time past 1022 is none", 1, 1023, "02:40"},
        {"no target at Agent, best shown instead", 0, 70, "01:10"},
        {"no target, no best", 0, 0, ""},
    };
    for (const Case &c : cases) {
        selected_difficulty = c.difficulty;
        save_data *save = fileGetSaveForFoldernum(0);
        fileSetDifficultyStageTime(save, 0, c.difficulty, c.best);
        // A best of 0 stands for no time stored, so the folder's times are put back to their
        // initial state instead of relying on the 0 just written.
        if (c.best == 0) fileInitializeAllTimes(save);
        draw(constructor_menu0D_missioncomplete);
        std::string line;
        for (const TextDrawCall &t : texts()) {
            // The strict bounds keep out the mission time at y 167 and the accuracy at y 204,
            // which share the column. When nothing lies between them the line stays empty, as the
            // cases without target or best expect.
            if (t.x == 130 && t.y > 167 && t.y < 204) line = t.text;
        }
        EXPECT_EQ(line, c.line) << c.what;
    }
    // Mission 1's target is at Prime Agent; K42 has none.
    briefingpage = 2;
    quiet([] { load_briefing_text_for_stage(); });
    // The cases above stored times for mission 0 only, so at difficulty 3 mission 1 has no best to
    // fall back on and the line must be empty.
    for (auto c : {std::pair<s32, const char *>{2, "02:05"}, {3, ""}}) {
        selected_difficulty = c.first;
        draw(constructor_menu0D_missioncomplete);
        std::string line;
        for (const TextDrawCall &t : texts()) {
            if (t.x == 130 && t.y > 167 && t.y < 204) line = t.text;
        }
        EXPECT_EQ(line, c.second) << "difficulty " << c.first;
    }
}

// Next depends on the row and on whether the mission was accomplished. A menu change shows in
// maybe_prev_menu and a stage start in menu_update, so each case checks both, one of them for
// staying at -1.
TEST_F(Results, NextAfterTheStatistics) {
    struct Case {
        const char *what;
        s32 mission, killed;
        s32 wantPrev, wantUpdate, wantMission, wantStage;
    } cases[] = {
        {"the last story mission rolls the credits", 17, 0, -1, MENU_RUN_STAGE, 17, 54},
        {"mission 18 returns to the grid", 18, 0, MENU_MISSION_SELECT, -1, 18, 28},
        {"mission 5 leads to mission 6's briefing", 5, 0, MENU_BRIEFING, -1, 6, 26},
        {"an unaccomplished mission 5 repeats its briefing", 5, 1, MENU_BRIEFING, -1, 5, 20},
    };
    for (const Case &c : cases) {
        for (s32 i = 0; i < OBJECTIVES_MAX; i++) objectiveStatuses[i] = OBJECTIVESTATUS_COMPLETE;
        // Turns a mission number into its row, skipping the headers; missionselMissionOfRow below
        // goes the other way.
        briefingpage = pull_and_display_text_for_folder_a0(c.mission);
        selected_stage = mission_folder_setup_entries[briefingpage].stage_id;
        selected_difficulty = 0;
        g_isJarnKIA = c.killed;
        quiet([] { init_menu0D_missioncomplete(); });
        // Set after the init, so that whatever is found later comes from the press.
        maybe_prev_menu = menu_update = -1;
        cursorAt(200, 200);
        tick(interface_menu0D_missioncomplete, 0x8000);
        EXPECT_EQ(maybe_prev_menu, c.wantPrev) << c.what;
        EXPECT_EQ(menu_update, c.wantUpdate) << c.what;
        EXPECT_EQ(missionselMissionOfRow(briefingpage), c.wantMission) << c.what;
        EXPECT_EQ(selected_stage, c.wantStage) << c.what;
        is_emulating_spectrum = 0;
    }
    // Under solo cheats the next mission must be playable at this difficulty.
    progress(0, 5, DIFFICULTY_AGENT);
    g_AppendCheatSinglePlayer = 1;
    // The last case above left this at 1, and a killed player repeats mission 5's briefing anyway;
    // cleared, the result can only come from the cheat rule.
    g_isJarnKIA = 0;
    briefingpage = pull_and_display_text_for_folder_a0(5);
    selected_difficulty = 0;
    maybe_prev_menu = -1;
    tick(interface_menu0D_missioncomplete, 0x8000);
    EXPECT_EQ(missionselMissionOfRow(briefingpage), 5) << "mission 6 was never won: held back";
    EXPECT_EQ(maybe_prev_menu, MENU_BRIEFING);
}

TEST_F(Results, AHeaderRowLoadsAndIndexesNothing) {
    // A stage launched outside the mission table comes back with no row.
    FixedWidthFonts fonts;
    briefingpage = -1;
    // Mission 0 has a target at this difficulty, so a header row mistaken for mission 0 would show
    // up as a drawn 02:40.
    selected_difficulty = 1;
    g_NewCheatUnlocked = 1;
    // A copy of all the bank pointers, as comparing the whole table also catches a load into an
    // unexpected bank.
    std::vector<u32 *> banksBefore(g_LangBanks, g_LangBanks + LANG_BANK_COUNT);
    const std::string log = quiet([] { init_menu0C_missionfailed(); });
    EXPECT_EQ(briefingpage, 0) << "a negative row is taken as row 0";
    EXPECT_EQ(ptrbriefingdata, nullptr);
    EXPECT_NE(log.find("qv: briefing: row 0 holds no mission - no briefing loaded\n"), std::string::npos) << log;
    EXPECT_EQ(std::vector<u32 *>(g_LangBanks, g_LangBanks + LANG_BANK_COUNT), banksBefore) << "no bank loaded";
    draw(constructor_menu0C_missionfailed);
    EXPECT_TRUE(textsAtX(310).empty()) << "no objectives";
    // The row is 0 by now and no longer -1, so this page is entered on the header row itself.
    quiet([] { init_menu0D_missioncomplete(); });
    draw(constructor_menu0D_missioncomplete);
    for (const TextDrawCall &t : texts()) EXPECT_EQ(t.y > 167 && t.y < 204 && t.x == 130, false) << "no target";
    cursorAt(200, 200);
    tick(interface_menu0D_missioncomplete, 0x8000);
    EXPECT_EQ(maybe_prev_menu, MENU_MISSION_SELECT);
    EXPECT_EQ(menu_update, -1);
}

} // namespace

namespace {

TEST_F(Results, TheFirstMenuAfterAStageRestartsTheMusic) {
    briefingpage = 1;
    // This flag is what makes an entry the first after a stage: the init restarts the music when
    // it finds it set and then clears it, which is why the second entry below leaves track and
    // fade alone.
    maybe_is_in_menu = 1;
    g_musicTrack1LastAsked = -1;
    g_musicXTrack1Fade = 1;  // the stage's music was fading out
    portPlayerOptsResetForTest();  // no volume pair reported yet
    ::testing::internal::CaptureStdout();
    quiet([] { init_menu0C_missionfailed(); });
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("qv: audio: global volumes - music "), std::string::npos) << out;
    EXPECT_EQ(g_musicTrack1LastAsked, 23);
    EXPECT_EQ(g_musicXTrack1Fade, 0) << "the fade is cleared";
    EXPECT_EQ(maybe_is_in_menu, 0);
    EXPECT_FLOAT_EQ(cursor_h_pos, 399) << "the cursor on the next tab";
    // Not again on the statistics page, nor on a second entry.
    g_musicTrack1LastAsked = -1;
    g_musicXTrack1Fade = 1;
    quiet([] { init_menu0C_missionfailed(); });
    EXPECT_EQ(g_musicTrack1LastAsked, -1);
    EXPECT_EQ(g_musicXTrack1Fade, 1);
    g_musicXTrack1Fade = 0;
}

TEST_F(Results, LeavingTheBriefingForTheMissionFreesTheFolders) {
    struct Case {
        s32 menuUpdate;
        bool freed;
    } cases[] = {{-1, false}, {MENU_RUN_STAGE, true}};
    for (const Case &c : cases) {
        static Model fake;
        for (Model *&w : walletinst) w = &fake;
        fake.obj = nullptr;
        // The leave function tells its two ways out apart by this value: going to another menu
        // keeps the folder models, starting a stage frees them.
        menu_update = c.menuUpdate;
        quiet([] { update_menu0A_briefing(); });
        EXPECT_EQ(walletinst[0] == nullptr, c.freed) << c.menuUpdate;
        // In the case that frees nothing the pointers still lead to the fake, and later code must
        // not take it for a real model.
        for (Model *&w : walletinst) w = nullptr;
    }
    menu_update = -1;
}

} // namespace
