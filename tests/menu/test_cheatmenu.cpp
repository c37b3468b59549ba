// The cheats a folder has earned (by its cheat bits and by missions won at
// given difficulties), the dropping of unearned ones (never the line mode or
// the port's additions), the two summaries, and the cheat menu's two
// columns, hover rules, toggling and inert empty list.
#include <gtest/gtest.h>

#include "game/menu/cheatmenu.h"
#include "game/menu/filesel_needs.h"
#include "game/menu/menu_handlers.h"
#include "game/menu/menudriver.h"
#include "solo_fixture.h"
#include "text_fixture.h"

#include <string.h>

#include <array>

namespace {

// Follows a cheat from being earned to being switched on. Folder bits and won missions decide what
// is unlocked, init_menu15_cheat turns cheat_available into the ordered list the page shows, ticks
// flip entries of g_CheatActivated, and update_menu15_cheat, run on leaving, folds those switches
// into the solo and multiplayer summaries. Switches, availability and summaries are globals, so
// they are cleared before and after each test.
class CheatMenu : public SoloMenuTest {
protected:
    void SetUp() override {
        SoloMenuTest::SetUp();
        memset(g_CheatActivated, 0, sizeof g_CheatActivated);
        memset(cheat_available, 0, sizeof cheat_available);
        g_AppendCheatMultiPlayer = 0;
    }
    void TearDown() override {
        memset(g_CheatActivated, 0, sizeof g_CheatActivated);
        memset(cheat_available, 0, sizeof cheat_available);
        g_AppendCheatMultiPlayer = 0;
        totalunlockedcheats = 0;
        cheathighlighted = 0;
        SoloMenuTest::TearDown();
    }
    // Writes to folder 0, the one the solo fixture selects.
    static void earnBit(s32 bit) { fileSetSaveCheatUnlocked(fileGetSaveForFoldernum(0), bit); }
    // The menu entered with the first n menu cheats earned.
    static void enterWith(s32 n) {
        // In rising id order and 17 long, so n must not go above 17. The flags have to be set
        // before the init, which builds its list from them.
        static const s32 kMenuCheats[] = {2, 3, 10, 11, 12, 14, 15, 17, 18, 19, 20, 21, 23, 24, 26, 27, 28};
        for (s32 i = 0; i < n; i++) cheat_available[kMenuCheats[i]] = 1;
        quiet([] { init_menu15_cheat(); });
    }
};

TEST_F(CheatMenu, CheatsAreEarnedByTheirBitOrTheirMission) {
    struct Case {
        const char *what;
        s32 bit;                    // a folder bit earned, -1 none
        std::array<s32, 2> won;     // {mission, difficulty} won, {-1, -1} none
        s32 cheat, want;
    } cases[] = {
        {"nothing earned", -1, {-1, -1}, CHEAT_PAINTBALL, 0},
        {"paintball by bit 0", 0, {-1, -1}, CHEAT_PAINTBALL, 1},
        {"all guns by bit 19", 19, {-1, -1}, CHEAT_ALLGUNS, 1},
        {"bit 19 is not invisibility's", 19, {-1, -1}, CHEAT_INVISIBILITY, 0},
        {"magnum: mission 17 at Agent", -1, {17, 0}, CHEAT_MAGNUM, 1},
        {"laser: mission 18 at Agent is not enough", -1, {18, 0}, CHEAT_LASER, 0},
        {"laser: mission 18 at Secret Agent", -1, {18, 1}, CHEAT_LASER, 1},
        {"the golden gun: mission 19 at Prime Agent", -1, {19, 2}, CHEAT_ZALVEN_GUN, 1},
        {"the golden gun: not at Secret Agent", -1, {19, 1}, CHEAT_ZALVEN_GUN, 0},
        {"line mode is never in the menu", 7, {-1, -1}, CHEAT_LINEMODE, 0},
        {"an id past the table", 0, {-1, -1}, 78, 0},
        {"id 0", 0, {-1, -1}, 0, 0},
    };
    // The twelve cases go round the four folders three times, so an answer read from a fixed
    // folder instead of the selected one would fail.
    s32 folder = 0;
    for (const Case &c : cases) {
        // Fresh folders for every case.
        memset(saves, 0, sizeof saves);
        quiet([] { fileValidateSaves(); });
        selected_folder_num = folder % 4;
        save_data *save = fileGetSaveForFoldernum(selected_folder_num);
        if (c.bit >= 0) fileSetSaveCheatUnlocked(save, c.bit);
        if (c.won[0] >= 0) progress(selected_folder_num, c.won[0], c.won[1]);
        EXPECT_EQ(frontCheckIfCheatIsUnlocked(c.cheat), c.want) << c.what;
        folder++;
    }
}

TEST_F(CheatMenu, DroppingKeepsLineModeAndThePortCheats) {
    earnBit(10);  // invisibility earned
    for (s32 id : {CHEAT_INVISIBILITY, CHEAT_PAINTBALL, CHEAT_LINEMODE, 75, 76, 77}) g_CheatActivated[id] = 1;
    // Run before the drop, while all six cheats are still on, so that the solo summary is set when
    // the unearned one goes.
    update_menu15_cheat();
    frontDropUnearnedCheats();
    std::vector<s32> on;
    for (s32 id = 1; id < CHEAT_COUNT; id++) {
        if (g_CheatActivated[id]) on.push_back(id);
    }
    // Gathered by rising id, so the order here is by id and not the order of switching on. Only
    // paintball is gone, as its bit was never earned.
    EXPECT_EQ(on, (std::vector<s32>{CHEAT_LINEMODE, CHEAT_INVISIBILITY, 75, 76, 77}));
    EXPECT_EQ(g_AppendCheatSinglePlayer, 1);
}

TEST_F(CheatMenu, Summaries) {
    struct Case {
        std::vector<s32> on;
        s32 solo, multi;
    } cases[] = {
        {{}, 0, 0},
        {{CHEAT_INVISIBILITY}, 1, 0},  // multiplayer-capable but left out of the summary
        {{CHEAT_PAINTBALL, CHEAT_TURBO_MODE}, 1, 0},
    };
    for (const Case &c : cases) {
        memset(g_CheatActivated, 0, sizeof g_CheatActivated);
        for (s32 id : c.on) g_CheatActivated[id] = 1;
        // Leaving the menu is what computes both summaries, so it has to run after the switches
        // are set.
        update_menu15_cheat();
        EXPECT_EQ(g_AppendCheatSinglePlayer, c.solo) << c.on.size();
        EXPECT_EQ(g_AppendCheatMultiPlayer, c.multi) << c.on.size();
    }
    // Any multiplayer-capable cheat that the mask keeps sets the second one.
    s32 firstMp = -1;
    for (s32 id = 1; id <= 77 && firstMp < 0; id++) {
        // Ids up to 24 must have their bit in the mask, which is clear at 10, 12, 14, 15, 23 and
        // 24; higher ids pass without it. Testing id > 24 first also keeps the shift below 32,
        // beyond which it would be undefined.
        if (cheatCheckIfMPCheat(id) && (id > 24 || (0xFE7F2BFFu >> id & 1))) firstMp = id;
    }
    // Stops here if no id qualified, since -1 would index before the array.
    ASSERT_GE(firstMp, 0);
    memset(g_CheatActivated, 0, sizeof g_CheatActivated);
    g_CheatActivated[firstMp] = 1;
    update_menu15_cheat();
    EXPECT_EQ(g_AppendCheatMultiPlayer, 1) << firstMp;
}

TEST_F(CheatMenu, FourteenCheatsFillTwoColumns) {
    FixedWidthFonts fonts;
    enterWith(14);
    EXPECT_EQ(totalunlockedcheats, 14);
    EXPECT_EQ(arrayUnlockedCheats[0], 2u);
    EXPECT_EQ(arrayUnlockedCheats[13], 24u) << "in id order";
    struct Case {
        f32 x, y;
        s32 entry;
    } cases[] = {
        {100, 53, 0},   {100, 92, 1},    {100, 300, 11},  // the left column stops at row 11
        {230, 53, 12},  {230, 73, 13},   {230, 93, 13},   // the right one at entry 13
        {230, 40, 0},   {100, 20, 0},                     // above the first row
    };
    // The column comes from x and the row from y, then the entry is held inside its column: a
    // third row on the right would be entry 14, past the last, and gives 13. Above the first row
    // the result is entry 0 even on the right side, not 12.
    for (const Case &c : cases) {
        cursorAt(c.x, c.y);
        tick(interface_menu15_cheat);
        EXPECT_EQ(cheathighlighted, c.entry) << c.x << "," << c.y;
    }
    cursorAt(230, 73);
    // This tick only moves the highlight to entry 13; the press that follows toggles the id stored
    // there, 24.
    tick(interface_menu15_cheat);
    tick(interface_menu15_cheat, 0x8000, 0x8000);
    EXPECT_EQ(g_CheatActivated[24], 1) << "entry 13 toggled on";
    EXPECT_EQ(g_sndTestLog.lastSound, 199);
    draw(constructor_menu15_cheat);
    // Each listed cheat draws one on or off text, at x 179 in the left column and x 344 in the
    // right, so counting them counts the rows: 12 + 2 = 14.
    s32 left = 0, right = 0;
    for (const TextDrawCall &t : texts()) {
        if (t.x == 179) left++;
        if (t.x == 344) right++;
    }
    EXPECT_EQ(left, 12);
    EXPECT_EQ(right, 2);
    bool redOn = false;
    for (const TextDrawCall &t : texts()) redOn |= t.x == 344 && t.y == 73 && t.rgba == 0xA00000FFu;
    EXPECT_TRUE(redOn) << "the switched-on state in red";
    // The cursor has not moved, so this second button acts on the same entry and toggles just as A
    // does.
    tick(interface_menu15_cheat, 0x2000, 0x2000);
    EXPECT_EQ(g_CheatActivated[24], 0) << "and off again";
}

TEST_F(CheatMenu, AnEmptyListIsInert) {
    enterWith(0);
    EXPECT_EQ(totalunlockedcheats, 0);
    // With a filled list this spot is entry 0, so the press would toggle something if the empty
    // list were not checked.
    cursorAt(100, 60);
    tick(interface_menu15_cheat, 0x8000, 0x8000);
    // Starts at id 0, unlike the loops above, to catch a toggle through an unfilled list entry as
    // well.
    for (s32 id = 0; id < CHEAT_COUNT; id++) EXPECT_EQ(g_CheatActivated[id], 0) << id;
    draw(constructor_menu15_cheat);
    for (const TextDrawCall &t : texts()) {
        EXPECT_TRUE(t.x != 55 && t.x != 179 && t.x != 220 && t.x != 344) << "no rows: " << t.text;
    }
    // The mode B returns from; it is put back to solo at the end.
    gamemode = GAMEMODE_CHEATS;
    tick(interface_menu15_cheat, 0x4000);
    EXPECT_EQ(maybe_prev_menu, MENU_MODE_SELECT);
    EXPECT_FLOAT_EQ(cursor_v_pos, 226 + 64);
    gamemode = GAMEMODE_SOLO;
}

} // namespace
