// The mission grid, the difficulty choice and the K42 sliders on seeded save
// folders: the highest playable difficulty (and under solo cheats), the hover
// search over locked cells, the choice's hand-over, the difficulty rows
// limited to what is unlocked, the K42 sliders with their frozen highlight
// and the start that skips the briefing, and the heading lines' bounded
// buffer.
#include <gtest/gtest.h>

#include "game/menu/menu_handlers.h"
#include "game/menu/menudriver.h"
#include "game/menu/walletmodel.h"
#include "game/model/modelinst.h"
#include "game/model/modeltypes.h"
#include "solo_fixture.h"
#include "text_fixture.h"

#include <string.h>

#include <array>

namespace {

// Seeds save folders with won missions, runs a menu's interface function for one tick at a chosen
// cursor position, and reads back what it left in the globals: the highlighted cell or row, the
// chosen stage and difficulty, the last sound and the next menu. The constructors are checked
// through the log of drawn text. Requests and tab selections stay set after a tick, so a test that
// presses a second button clears them first. The difficulty and K42 fixtures below work in the
// same way.
class MissionSelect : public SoloMenuTest {};

TEST_F(MissionSelect, HighestUnlockedDifficultyFollowsTheFolder) {
    struct Case {
        const char *what;
        // Difficulties run from 0 for Agent to 3 for K42, and a highest difficulty of -1 means
        // that the mission cannot be played at all.
        std::vector<std::array<s32, 2>> done;  // {mission, difficulty}
        s32 cheats;
        std::vector<std::array<s32, 2>> want;  // {mission, highest}
    } cases[] = {
        {"fresh folder: only the first mission, at every difficulty but K42", {}, 0, {{0, 2}, {1, -1}, {19, -1}}},
        {"0-3 at Agent: the next mission opens at Agent only",
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}},
         0,
         {{0, 2}, {3, 0}, {4, 0}, {5, -1}}},
        {"cheats on: only where the mission was won", {{0, 1}}, 1, {{0, 1}, {1, -1}}},
        {"cheats on, nothing won: nothing playable", {}, 1, {{0, -1}}},
    };
    s32 folder = 0;  // a folder of its own for each case
    for (const Case &c : cases) {
        selected_folder_num = folder;
        for (auto d : c.done) progress(folder, d[0], d[1]);
        folder++;
        g_AppendCheatSinglePlayer = c.cheats;
        for (auto w : c.want) EXPECT_EQ(get_highest_unlocked_difficulty_for_level(w[0]), w[1]) << c.what << " m" << w[0];
    }
    // Missions run from 0 to 19, so -1 and 20 are the nearest values outside the range on either
    // side.
    EXPECT_EQ(get_highest_unlocked_difficulty_for_level(-1), -1);
    EXPECT_EQ(get_highest_unlocked_difficulty_for_level(20), -1);
    // The last case left the cheats on, under which a folder with nothing won offers nothing, so
    // they go off before the debug switch is tried.
    g_AppendCheatSinglePlayer = 0;
    g_DebugK42ModeOn = 1;
    selected_folder_num = 0;  // the fresh one
    EXPECT_EQ(get_highest_unlocked_difficulty_for_level(0), 3) << "the debug switch offers K42";
}

TEST_F(MissionSelect, HoverSearchClimbsThenLooksLeft) {
    for (s32 m = 0; m < 4; m++) progress(0, m, DIFFICULTY_AGENT);  // 0-4 playable: the whole first row
    struct Case {
        f32 x, y;
        s32 mission;
        s32 prevTab;
    } cases[] = {
        {282, 62, 3, 0},      // on a playable cell
        {212, 131, 2, 0},     // a locked row: climbs to the first row, same column
        {352, 270, 4, 0},     // the last row's right end
        {30, 300, 0, 0},      // left of the grid
        {107.4f, 62, 0, 0},   // just left of the first midpoint
        {107.5f, 62, 1, 0},   // on it: the next column
        {400, 250, -1, 1},    // the previous tab
        {400, 200, 4, 0},     // right of the grid above the tab
    };
    // The first two columns are centred on 73 and 142, so the border between them lies at (73 +
    // 142) / 2 = 107.5 and belongs to the right-hand column. On the tab the search yields -1, so a
    // press there cannot also choose a mission.
    for (const Case &c : cases) {
        cursorAt(c.x, c.y);
        tick(interface_menu07_missionsel);
        EXPECT_EQ(mission_difficulty_highlighted, c.mission) << c.x << "," << c.y;
        EXPECT_EQ(tab_prev_highlight, c.prevTab) << c.x << "," << c.y;
    }
}

TEST_F(MissionSelect, HoverSearchOnASparseGridUnderCheats) {
    progress(0, 7, DIFFICULTY_AGENT);  // row 1, column 2: the only mission won
    g_AppendCheatSinglePlayer = 1;
    struct Case {
        f32 x, y;
        s32 mission;
    } cases[] = {
        {73, 131, 7},   // nothing at or left of column 0: the row's first from the left
        {352, 270, 7},  // climbs from row 3 to row 1, then leftwards
        {73, 62, -1},   // row 0 holds nothing: no highlight
    };
    // The search goes up and never down: from row 0 it finds nothing, although mission 7 is
    // playable one row below.
    for (const Case &c : cases) {
        cursorAt(c.x, c.y);
        tick(interface_menu07_missionsel);
        EXPECT_EQ(mission_difficulty_highlighted, c.mission) << c.x << "," << c.y;
    }
    // With nothing highlighted, A chooses nothing.
    cursorAt(73, 62);
    tick(interface_menu07_missionsel, 0x8000);
    EXPECT_EQ(tab_next_selected, 0);
    EXPECT_EQ(briefingpage, -1);
    EXPECT_EQ(maybe_prev_menu, -1);
}

TEST_F(MissionSelect, ChoosingAMissionHandsOverToTheDifficultyMenu) {
    for (s32 m = 0; m < 4; m++) progress(0, m, DIFFICULTY_AGENT);
    quiet([] { init_menu07_missionselect(); });
    EXPECT_EQ(selected_stage, -1);
    EXPECT_EQ(briefingpage, -1);
    cursorAt(352, 62);  // mission 4
    tick(interface_menu07_missionsel, 0x8000);
    // briefingpage does not count as the missions do: mission 0 has page 1 and mission 1 page 2,
    // but mission 4 has page 6. The stage number, 9, is a third numbering.
    EXPECT_EQ(briefingpage, 6);
    EXPECT_EQ(selected_stage, 9);
    EXPECT_EQ(g_sndTestLog.lastSound, 199);
    EXPECT_EQ(maybe_prev_menu, MENU_DIFFICULTY);
    EXPECT_FLOAT_EQ(cursor_h_pos, 106);
    EXPECT_FLOAT_EQ(cursor_v_pos, 186) << "the cursor on mission 4's highest row, Agent";

    // The request left by the press of A is cleared, so the one seen next can only be B's.
    maybe_prev_menu = -1;
    tab_next_selected = 0;
    tick(interface_menu07_missionsel, 0x4000);
    EXPECT_EQ(maybe_prev_menu, MENU_MODE_SELECT) << "B goes back";
    EXPECT_FLOAT_EQ(cursor_h_pos, 126);
    EXPECT_FLOAT_EQ(cursor_v_pos, 226);
}

TEST_F(MissionSelect, LabelsAreUpperCasedAndDrawnTwiceForPlayableMissions) {
    progress(0, 0, DIFFICULTY_AGENT);  // missions 0 and 1 playable
    langSetTextForTest(40057, "dam\n");
    langSetTextForTest(40058, "facility{\n");
    FixedWidthFonts fonts;
    cursorAt(73, 62);
    tick(interface_menu07_missionsel);
    draw(constructor_menu07_missionsel);
    std::vector<std::pair<std::string, u32>> labels;
    for (const TextDrawCall &t : texts()) {
        // Labels start 31 to the left of their column's centre. The filter takes in both columns
        // from top to bottom, so the four expected entries also show that the locked missions in
        // the rows below draw no label there.
        if (t.x == 73 - 31 || t.x == 142 - 31) labels.push_back({t.text, t.rgba});
    }
    const std::vector<std::pair<std::string, u32>> want = {
        {"DAM\n", 0xFFFFFFFFu}, {"DAM\n", 0xFFFFFF64u},              // highlighted
        {"FACILITY[\n", 0x969696FFu}, {"FACILITY[\n", 0x96969664u},  // every byte from 'a' up loses 32
    };
    EXPECT_EQ(labels, want);
}

class Difficulty : public SoloMenuTest {};

TEST_F(Difficulty, RowsAreLimitedToTheHighestUnlocked) {
    // Mission 1 completed at Agent and Secret Agent: u = 1 for mission 1.
    progress(0, 0, DIFFICULTY_SECRET);
    progress(0, 1, DIFFICULTY_AGENT);
    progress(0, 1, DIFFICULTY_SECRET);
    briefingpage = 2;
    ASSERT_EQ(get_highest_unlocked_difficulty_for_level(1), 1);
    struct Case {
        f32 x, y;
        s32 row;
    } cases[] = {{150, 190, 0}, {150, 220, 1}, {150, 290, 1}, {150, 260, 1}, {400, 215, 1}, {400, 100, 0}};
    // Rows are 30 apart, so y 260 and 290 point at the third and fourth rows, which are locked
    // here, and both fall back to row 1. A pointer above the rows gives row 0, and x 400 still
    // selects by height.
    for (const Case &c : cases) {
        cursorAt(c.x, c.y);
        tick(interface_menu08_difficulty);
        EXPECT_EQ(mission_difficulty_highlighted, c.row) << c.x << "," << c.y;
    }
    cursorAt(150, 290);
    // The press chooses the limited row, not the one under the pointer, so a locked difficulty
    // cannot be reached this way.
    tick(interface_menu08_difficulty, 0x8000);
    EXPECT_EQ(selected_difficulty, 1);
    EXPECT_EQ(g_sndTestLog.lastSound, 77);
    EXPECT_EQ(maybe_prev_menu, MENU_BRIEFING);
}

TEST_F(Difficulty, K42LeadsToItsOptionsAndShowsNoTick) {
    // The folder's K42 flag lifts the highest difficulty from 2, the most that an ordinary folder
    // gives for mission 0, to 3.
    fileGetSaveForFoldernum(0)->flag_K42 = 1;
    progress(0, 0, DIFFICULTY_AGENT);
    progress(0, 0, DIFFICULTY_SECRET);
    progress(0, 0, DIFFICULTY_00);
    briefingpage = 1;
    ASSERT_EQ(get_highest_unlocked_difficulty_for_level(0), 3);
    FixedWidthFonts fonts;
    cursorAt(150, 300);
    tick(interface_menu08_difficulty);
    draw(constructor_menu08_difficulty);
    for (s32 d = 0; d < 4; d++) {
        char num[8];
        snprintf(num, sizeof num, "%d.\n", d + 1);
        // The whole string has to match, so anything added to a row's number would fail the test,
        // for the K42 row at y 270 as well.
        EXPECT_EQ(textAt(130, 180 + 30 * d), num) << d;
    }
    tick(interface_menu08_difficulty, 0x2000);
    EXPECT_EQ(selected_difficulty, 3);
    EXPECT_EQ(maybe_prev_menu, MENU_K42_OPTIONS);
    EXPECT_FLOAT_EQ(cursor_h_pos, 399) << "the cursor on the next tab";
    maybe_prev_menu = -1;
    tab_next_selected = 0;
    tick(interface_menu08_difficulty, 0x4000);
    EXPECT_EQ(maybe_prev_menu, MENU_MISSION_SELECT);
    EXPECT_FLOAT_EQ(cursor_h_pos, 73);
    EXPECT_FLOAT_EQ(cursor_v_pos, 62) << "back on mission 0's cell";
}

class K42Options : public SoloMenuTest {};

TEST_F(K42Options, SlidersFollowTheHeldCursorWithAFrozenHighlight) {
    selected_difficulty = 3;
    briefingpage = 1;
    FixedWidthFonts fonts;
    quiet([] { init_menu09_k42difficultyselect(); });
    cursorAt(100, 170);  // health row
    tick(interface_menu09_k42options);
    ASSERT_EQ(highlight_enemy_health, 1);
    // A drag may wander off its row. The highlight is fixed while the button is held, so only the
    // slider on which the drag began moves, and accuracy keeps its 1.0.
    cursorAt(205, 240);  // dragged onto the accuracy row, still holding A
    tick(interface_menu09_k42options, 0, 0x8000);
    EXPECT_EQ(highlight_enemy_health, 1) << "frozen while A is held";
    EXPECT_EQ(highlight_enemy_accuracy, 0);
    EXPECT_FLOAT_EQ(slider_K42_mode_health, 2.5f);
    EXPECT_FLOAT_EQ(slider_K42_mode_accuracy, 1.0f);
    // A tick with no button held is needed to move the highlight to the new row; holding at once
    // would go on dragging the health slider.
    tick(interface_menu09_k42options);  // released: the highlight follows again
    EXPECT_EQ(highlight_enemy_accuracy, 1);
    tick(interface_menu09_k42options, 0, 0x2000);
    EXPECT_FLOAT_EQ(slider_K42_mode_accuracy, 2.5f);
    cursorAt(380, 280);  // past the track's end, on the reaction row
    // Again the free tick comes first, to settle the highlight on the reaction row before the
    // button is held.
    tick(interface_menu09_k42options);
    tick(interface_menu09_k42options, 0, 0x8000);
    EXPECT_FLOAT_EQ(slider_K42_mode_reaction, 1.0f) << "t is clamped to 1";
    draw(constructor_menu09_k42options);
    std::vector<std::string> values;
    // The percent sign picks out the four values, in the order they are drawn. Health and accuracy
    // both hold 2.5, yet they print as 250% and 25%, since accuracy is shown at a tenth of the
    // scale.
    for (const TextDrawCall &t : texts()) {
        if (std::string(t.text).find('%') != std::string::npos) values.push_back(t.text);
    }
    EXPECT_EQ(values, (std::vector<std::string>{"250%\n", "100%\n", "25%\n", "100%\n"}))
        << "health, damage, accuracy (x10), reaction";
}

TEST_F(K42Options, StartSkipsTheBriefing) {
    selected_difficulty = 3;
    quiet([] { init_menu09_k42difficultyselect(); });
    cursorAt(100, 170);
    tick(interface_menu09_k42options, 0x1000);
    // The stage is requested directly through menu_update, and maybe_prev_menu stays at -1, so no
    // briefing menu comes in between.
    EXPECT_EQ(menu_update, MENU_RUN_STAGE);
    EXPECT_EQ(is_emulating_spectrum, 1);
    EXPECT_EQ(g_sndTestLog.lastSound, 199);
    EXPECT_EQ(maybe_prev_menu, -1);
    // The start leaves its requests set, and they are cleared so that the press on the previous
    // tab is judged alone.
    is_emulating_spectrum = 0;
    menu_update = -1;
    tab_start_selected = 0;
    cursorAt(400, 250);
    tick(interface_menu09_k42options, 0x8000);
    EXPECT_EQ(maybe_prev_menu, MENU_DIFFICULTY);
    // The K42 row is the fourth, three steps of 30 below the first row at 186, which gives 276.
    EXPECT_FLOAT_EQ(cursor_v_pos, 186 + 90) << "back on the K42 row";
}

TEST_F(MissionSelect, HeadingLinesStayInsideTheirBuffer) {
    selected_difficulty = 1;
    briefingpage = 2;
    FixedWidthFonts fonts;
    std::string longTitle(5000, 'x');
    longTitle += "\n";
    langSetTextForTest(40056, longTitle.c_str());  // chapter 1's title
    langSetTextForTest(39969, "CHAPTER \n");
    langSetTextForTest(39970, "PART \n");
    // The 64 bytes past the buffer's end hold a known pattern, so a write that runs over the end
    // changes one of them and is caught below.
    std::vector<char> buffer(SOLO_HEADING_BUFFER_BYTES + 64, 0x5A);
    memset(buffer.data(), 0, SOLO_HEADING_BUFFER_BYTES);
    textDrawLogClear();
    static Gfx list[4096];
    print_current_solo_briefing_stage_name(list, buffer.data());
    for (size_t i = SOLO_HEADING_BUFFER_BYTES; i < buffer.size(); i++) ASSERT_EQ(buffer[i], 0x5A) << i;
    // Searching backwards from position 0 can match only at the very start, so this tests how the
    // line begins. The overlong title must not cost the part and difficulty lines their place.
    EXPECT_EQ(textAt(55, 119).rfind("PART ii: ", 0), 0u) << textAt(55, 119);
    EXPECT_EQ(textAt(55, 103).rfind("CHAPTER 1: xxx", 0), 0u) << textAt(55, 103);
    EXPECT_NE(textAt(55, 87), "") << "the difficulty line";
}

} // namespace

namespace {

// The first collision list under a node (depth first), or null.
ModelNode *collisionListUnder(ModelNode *n, int depth = 0) {
    // A node is tested before its children, and its children before its next sibling. The limit of
    // eight applies to levels of nesting, not to siblings, and a null start falls straight through
    // to null.
    for (; n && depth < 8; n = n->Next) {
        if (MODELNODE_KIND(n) == MODELNODE_OPCODE_DLCOLLISION) return n;
        if (ModelNode *c = collisionListUnder(n->Child, depth + 1)) return c;
    }
    return nullptr;
}

TEST_F(MissionSelect, MissionPicturesAreRecolouredInAFrameCopy) {
    LEVEL_NEEDS_TEST_CART();
    modelmgrResetSlotCounts();
    modelmgrAllocateModelSlots(0);
    modelmgrAllocateAnimModelSlots(0);
    quiet([] { load_walletjarn(); });
    Model *m = walletinst[0];
    ASSERT_NE(m, nullptr);
    ModelNode *list = m->obj->Switches[21];
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(MODELNODE_KIND(list), (u32)MODELNODE_OPCODE_DLCOLLISION) << "switch entry 21 names the pictures' list";
    ASSERT_EQ(collisionListUnder(m->obj->Switches[SW_PICS]->Child), list) << "which switch 20 shows";
    const ModelRoData_DisplayList_CollisionRecord *r = &list->Data->DisplayListCollision;
    // Eighty vertices are four corners for each of the twenty missions, which the indexing further
    // down relies on.
    ASSERT_EQ(r->numVertices, 80);
    // The colour is noted before the menu runs, so a recolouring that wrote to the model's own
    // vertices would be noticed.
    const u8 romRed = r->Vertices[0].rgba[0];

    for (s32 mission = 0; mission < 4; mission++) progress(0, mission, DIFFICULTY_AGENT);
    cursorAt(73, 62);
    tick(interface_menu07_missionsel);
    // The first word of the node's writable data holds the address of the vertices to draw, which
    // after the tick must be the recoloured copy.
    const Vertex *copy = (const Vertex *)(uintptr_t)modelGetNodeRwData(m, list)[0];
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, r->Vertices) << "a copy in frame memory";
    EXPECT_EQ(r->Vertices[0].rgba[0], romRed) << "the file's vertices keep their colour";
    for (s32 mission = 0; mission < 20; mission++) {
        // Mission 0 is under the cursor and gets full brightness. Missions 1 to 4 are playable,
        // the last opened by winning mission 3, and get 110; missions 5 to 19 are locked and get
        // 15. Only the highlighted picture has the lower alpha of 245.
        const u8 want = mission == 0 ? 255 : mission <= 4 ? 110 : 15;
        const u8 alpha = mission == 0 ? 245 : 255;
        for (s32 v = 0; v < 4; v++) {
            // Each mission owns four vertices in a row, so mission 4 has 16 to 19 and mission 19
            // ends at 79, the last one.
            const Vertex &x = copy[mission * 4 + v];
            EXPECT_EQ(x.rgba[0], want) << mission;
            EXPECT_EQ(x.rgba[2], want) << mission;
            EXPECT_EQ(x.rgba[3], alpha) << mission;
        }
    }
    EXPECT_EQ(modelGetNodeRwData(m, m->obj->Switches[SW_PICS])[0], 1u) << "the pictures' switch is on";
}

} // namespace
