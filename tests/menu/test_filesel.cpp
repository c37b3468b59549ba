// The file select and the mode select on a seeded save image: choosing,
// copying and erasing folders with their sounds, the erase question's
// answers, the first-tick folder (100 after a demo), the idle return, the
// folders' texts (the K42 line, the Japanese answer), the diagnostic line,
// the mode select's zones and hand-overs, and the folder model's switches on
// the test cartridge.
#include <gtest/gtest.h>

#include "black_clear.h"
#include "frontend_fixture.h"
#include "game/files/savefile.h"
#include "game/level/lvl.h"
#include "game/core/viewport.h"
#include "game/menu/filesel.h"
#include "game/menu/filesel_needs.h"
#include "game/menu/frontcursor.h"
#include "game/menu/lang.h"
#include "game/menu/menu.h"
#include "game/menu/menu_frontend.h"
#include "game/menu/menu_handlers.h"
#include "game/menu/menudriver.h"
#include "game/menu/title.h"
#include "game/menu/walletmodel.h"
#include "game/model/modelinst.h"
#include "net/net_entry.h"
#include "port_overlay.h"
#include "port_crash.h"
#include "port_eeprom.h"
#include "port_net.h"
#include "port_osk.h"
#include "port_overlay.h"
#include "port_settings.h"
#include "settings/settings_internal.h"
#include "snd.h"
#include "text_fixture.h"

#include <math.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

namespace filesel_test {

namespace {

struct FakePad {
    u16 pressed;
    s8 x, y;
} gPad;

u16 fakePressed(s32 pad, u16 mask) { return pad == 0 ? (u16)(gPad.pressed & mask) : 0; }
s8 fakeStickX(s32) { return gPad.x; }
s8 fakeStickY(s32) { return gPad.y; }
const FileSelInput kFakePad = {fakePressed, fakeStickX, fakeStickY};

// The cursor's own stick and mouse: still.
s8 stillStick(s32) { return 0; }
int noMouse(int *, int *, int, int, int, int) { return 0; }
void noWarp(int, int, int, int, int, int) {}
int noConsole(void) { return 0; }
const FrontCursorInput kStillCursor = {stillStick, stillStick, noMouse, noWarp, noConsole};

class FileSelect : public FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        portFileSelResetForTest();
        portFileSelTestSetInput(&kFakePad);
        portFrontCursorResetForTest();
        portFrontCursorTestSetInput(&kStillCursor);
        gPad = {};
        g_ClockTimer = 1;
        g_GlobalTimerDelta = 1.0f;
        for (s32 id = FILESEL_TEXT_DIFFICULTY; id <= MODESEL_TEXT_CHEATS; id++) {
            snprintf(texts_[id - FILESEL_TEXT_DIFFICULTY], sizeof texts_[0], "T%d\n", id);
            langSetTextForTest(id, texts_[id - FILESEL_TEXT_DIFFICULTY]);
        }
        langSetTextForTest(FILESEL_TEXT_MISSION, "MISSION\n");
    }
    void TearDown() override {
        portFileSelResetForTest();
        portFrontCursorTestSetInput(nullptr);
        portFrontCursorResetForTest();
        langSetTextForTest(0, nullptr);
        unsetenv("QV_DUMP_JARN");
        j_text_trigger = 0;
        selected_folder_num = 0;
        selected_folder_num_copy = 0;
        gamemode = GAMEMODE_SOLO;
        FrontEndTest::TearDown();
    }
    // Folder f completed solo stage `stage` at `difficulty`.
    static void progress(s32 f, s32 stage, s32 difficulty) {
        quiet([&] { fileUnlockStageInFolderAtDifficulty(f, stage, difficulty, 100); });
    }
    static s32 highestStage(s32 f) {
        s32 stage, difficulty;
        fileGetHighestStageDifficultyCompletedForFolder(f, &stage, &difficulty);
        return stage;
    }
    // One file-select tick with these buttons newly pressed.
    static void tick(u16 pressed = 0) {
        gPad.pressed = pressed;
        quiet([] { interface_menu05_fileselect(); });
        gPad.pressed = 0;
    }
    // The file select entered with the cursor on folder f (its first tick).
    static void enterOn(s32 f) {
        selected_folder_num = f;
        init_menu05_fileselect();
        tick();
    }
    static void cursorOnFolder(s32 f) {
        f32 r, l, d, u;
        fileselFolderScreenRect(f, &r, &l, &d, &u);
        cursor_h_pos = (l + r) / 2;
        cursor_v_pos = (u + d) / 2;
    }
    static Gfx *drawFileSelect() {
        static Gfx list[4096];
        textDrawLogClear();
        return constructor_menu05_fileselect(list);
    }
    // The folder model's four instances from the cartridge; the load's log.
    static std::string loadFolderModel() {
        modelmgrResetSlotCounts();
        modelmgrAllocateModelSlots(0);
        modelmgrAllocateAnimModelSlots(0);
        return quiet([] { load_walletjarn(); });
    }
    static Gfx *quietDraw(Gfx *(*draw)(Gfx *), Gfx *list) {
        Gfx *end = list;
        quiet([&] { end = draw(list); });
        return end;
    }
    static std::vector<TextDrawCall> texts() {
        std::vector<TextDrawCall> out;
        for (s32 i = 0; i < textDrawLogCount(); i++) {
            if (textDrawLogAt(i)->kind == 'T') out.push_back(*textDrawLogAt(i));
        }
        return out;
    }

    char texts_[16][16];
};

TEST_F(FileSelect, ChoosingAFolderGoesStraightToTheModeSelect) {
    enterOn(2);
    f32 x, y;
    fileselFolderScreenPos(2, &x, &y);
    EXPECT_FLOAT_EQ(cursor_h_pos, x - 1) << "the first tick puts the cursor on the folder";
    EXPECT_FLOAT_EQ(cursor_v_pos, y + 20);
    EXPECT_EQ(selected_folder_num, -1) << "then waits for a choice";
    cursorOnFolder(3);
    tick(0x8000);
    EXPECT_EQ(selected_folder_num, 3);
    EXPECT_EQ(g_sndTestLog.lastSound, 77);
    EXPECT_EQ(maybe_prev_menu, MENU_MODE_SELECT) << "a direct request";
    EXPECT_EQ(menu_update, -1);
    EXPECT_FLOAT_EQ(cursor_h_pos, 126.0f);
    EXPECT_FLOAT_EQ(cursor_v_pos, 226.0f);
}

TEST_F(FileSelect, CopyingClearsTheIconAndDoesNotChooseTheFolder) {
    progress(0, 3, DIFFICULTY_SECRET);
    ASSERT_EQ(highestStage(1), -1);
    enterOn(0);
    drawFileSelect();  // the option boxes come from the drawing
    cursor_h_pos = folder_option_COPY_bound.x1 + 1;
    cursor_v_pos = 285.0f;
    tick(0x2000);  // Z picks the copy icon
    EXPECT_EQ(folder_selection_screen_option_icon, 1);
    EXPECT_EQ(g_sndTestLog.lastSound, 222);
    cursorOnFolder(0);
    tick(0x1000);  // Start on folder 0
    EXPECT_EQ(highestStage(1), 3) << "copied into the first folder without progress";
    EXPECT_EQ(folder_selection_screen_option_icon, 0);
    EXPECT_EQ(g_sndTestLog.lastSound, 79);
    EXPECT_EQ(selected_folder_num, -1) << "the folder is not chosen";
    EXPECT_EQ(maybe_prev_menu, -1);
}

TEST_F(FileSelect, ErasingNeedsProgressAndBCancelsEvenOnConfirm) {
    progress(1, 5, DIFFICULTY_AGENT);
    enterOn(0);
    // An empty folder: no question; the press outside the options clears the icon.
    folder_selection_screen_option_icon = 2;
    cursorOnFolder(0);
    tick(0x8000);
    EXPECT_EQ(folder_selected_for_deletion, -1);
    EXPECT_EQ(folder_selection_screen_option_icon, 0);
    EXPECT_EQ(g_sndTestLog.lastSound, 118);
    // A folder with progress: the question, cancel highlighted.
    folder_selection_screen_option_icon = 2;
    cursorOnFolder(1);
    tick(0x8000);
    EXPECT_EQ(folder_selected_for_deletion, 1);
    EXPECT_EQ(folder_selected_for_deletion_choice, 1);
    EXPECT_EQ(folder_selection_screen_option_icon, 0);
    EXPECT_EQ(g_sndTestLog.lastSound, 18);
    // Right (the R trigger) highlights confirm; B still cancels.
    tick(0x0010);
    EXPECT_EQ(folder_selected_for_deletion_choice, 0);
    tick(0x4000);
    EXPECT_EQ(folder_selected_for_deletion, -1);
    EXPECT_EQ(highestStage(1), 5) << "nothing erased";
    EXPECT_EQ(g_sndTestLog.lastSound, 118);
    f32 x, y;
    fileselFolderScreenPos(1, &x, &y);
    EXPECT_FLOAT_EQ(cursor_h_pos, x - 1) << "the cursor back on the folder";
    // Again, with the stick to the right and A: erased.
    folder_selection_screen_option_icon = 2;
    cursorOnFolder(1);
    tick(0x8000);
    gPad.x = 60;
    tick();
    gPad.x = 0;
    EXPECT_EQ(folder_selected_for_deletion_choice, 0);
    tick(0x8000);
    EXPECT_EQ(folder_selected_for_deletion, -1);
    EXPECT_EQ(highestStage(1), -1);
}

TEST_F(FileSelect, AfterADemoTheKeptFolderIsOpened) {
    selected_folder_num_copy = 2;
    enterOn(100);
    f32 x, y;
    fileselFolderScreenPos(2, &x, &y);
    EXPECT_FLOAT_EQ(cursor_h_pos, x - 1);
    EXPECT_FLOAT_EQ(cursor_v_pos, y + 20);
    // A number outside 0-3 is folder 0.
    enterOn(7);
    fileselFolderScreenPos(0, &x, &y);
    EXPECT_FLOAT_EQ(cursor_h_pos, x - 1);
}

TEST_F(FileSelect, IdleReturnsToTheLegalScreenAfter1800Fields) {
    enterOn(0);
    g_ClockTimer = 2;
    for (int i = 0; i < 899; i++) tick();
    EXPECT_EQ(menu_update, -1);
    tick(0x0004);  // a press starts the wait again
    for (int i = 0; i < 900; i++) tick();
    EXPECT_EQ(g_MenuTimer, 1800);
    EXPECT_EQ(menu_update, -1);
    tick();
    EXPECT_EQ(menu_update, MENU_LEGAL_SCREEN);
}

TEST_F(FileSelect, FolderTextsAndTheK42Line) {
    progress(0, 4, DIFFICULTY_AGENT);
    progress(1, 19, DIFFICULTY_00);
    fileGetSaveForFoldernum(1)->flag_K42 = 1;  // the folder has earned K42
    FixedWidthFonts fonts;
    enterOn(0);
    drawFileSelect();
    f32 x0, y0, x1, y1;
    fileselFolderScreenPos(0, &x0, &y0);
    fileselFolderScreenPos(1, &x1, &y1);
    std::vector<std::string> folder0, folder1;
    for (const TextDrawCall &t : texts()) {
        if (t.rgba != 0xEBD879FFu) continue;
        if (t.y >= (s32)y0 && t.y < (s32)y0 + 60 && t.x < 220) folder0.push_back(t.text);
        if (t.y >= (s32)y1 && t.y < (s32)y1 + 60 && t.x > 220) folder1.push_back(t.text);
    }
    // Stage 4 in play order is chapter 2's second part.
    EXPECT_EQ(folder0, (std::vector<std::string>{"T39955\n", "MISSION 2.ii\n"}));
    EXPECT_EQ(folder1, (std::vector<std::string>{"T39958\n"})) << "no mission line at K42";
    // The two labels, white, centred on y 285.
    int labels = 0;
    for (const TextDrawCall &t : texts()) {
        if (t.rgba == 0xFFFFFFFFu && (std::string(t.text) == "T39963\n" || std::string(t.text) == "T39964\n")) labels++;
    }
    EXPECT_EQ(labels, 2);
}

TEST_F(FileSelect, TheJapaneseConfirmAnswerSits24PixelsFurtherRight) {
    progress(2, 1, DIFFICULTY_AGENT);
    FixedWidthFonts fonts;
    enterOn(2);
    folder_selected_for_deletion = 2;
    folder_selected_for_deletion_choice = 0;
    auto confirmX = [] {
        drawFileSelect();
        for (const TextDrawCall &t : texts()) {
            if (std::string(t.text) == "T39961\n") return std::make_pair(t.x, t.rgba);
        }
        return std::make_pair(-1, 0u);
    };
    f32 x, y;
    fileselFolderScreenPos(2, &x, &y);
    const auto english = confirmX();
    EXPECT_EQ(english.first, (s32)floorf(x) - 2);
    EXPECT_EQ(english.second, 0xFFFFFFFFu) << "the highlighted answer is white";
    j_text_trigger = 1;
    EXPECT_EQ(confirmX().first, english.first + 24);
}

TEST_F(FileSelect, PressesAreLoggedWithQvDumpJarn) {
    setenv("QV_DUMP_JARN", "1", 1);
    portFileSelResetForTest();
    portFileSelTestSetInput(&kFakePad);
    enterOn(0);
    gPad.pressed = 0x8000;
    cursor_h_pos = 10;
    cursor_v_pos = 320;
    const std::string err = quiet([] { interface_menu05_fileselect(); });
    // The diagnostic lines' switch is read once per process: an earlier test
    // may have read it unset.
    if (quiet([] { qv_dbg_vec("probe", nullptr, 0); }).find("qv: probe") == std::string::npos)
        GTEST_SKIP() << "QV_DUMP_JARN was read unset earlier in this process";
    EXPECT_NE(err.find("qv: folderhit n/ch/cv/r/l/d/u/icon 0.00 10.00 320.00"), std::string::npos) << err;
    EXPECT_NE(err.find("qv: folderhit n/ch/cv/r/l/d/u/icon 3.00"), std::string::npos);
}

// --- Mode select ------------------------------------------------------------------------------

// The entry pages read the same fake pad, with two controllers connected.
uint16_t entryPressed(int pad, uint16_t mask) { return fakePressed(pad, mask); }
int twoControllers(void) { return 2; }
void noSound(int) {}
const NetEntryCalls kEntryCalls = {entryPressed, twoControllers, noSound, portOskOpen, portOskTick, portOskIsOpen,
                                   portOskText, portOverlaySetInternet, portOverlayOpen, portOverlayToast};

class ModeSelect : public FileSelect {
protected:
    void SetUp() override {
        FileSelect::SetUp();
        netEntryTestSetCalls(&kEntryCalls);
    }
    static void modeTick(u16 pressed = 0) {
        gPad.pressed = pressed;
        interface_menu06_modesel();
        gPad.pressed = 0;
    }
    void enter() {
        portMpEntryClose(); // the entry page is the port's: a case may leave it open
        selected_folder_num = 1;
        quiet([] { init_menu06_modeselect(); });
        maybe_prev_menu = -1;
    }
    void TearDown() override {
        portMpEntryClose();
        netEntryTestSetCalls(nullptr);
        FileSelect::TearDown();
    }
};

// The multiplayer line through the driver and the entry pages: A on the line
// opens the MODE page, A on its LOCAL row asks for the options hub, and the
// next tick enters it.
TEST_F(ModeSelect, TheMultiplayerLineLeadsToTheOptionsHub) {
    enter();
    current_menu = MENU_MODE_SELECT;
    screen_size = 1;
    cursor_h_pos = 100;
    cursor_v_pos = 258;
    gPad.pressed = 0x8000;
    viSetFrameBuf2(cfb_16[0]);
    quiet([] { menu_init(); });
    gPad.pressed = 0;
    EXPECT_EQ(mission_difficulty_highlighted, 1);
    EXPECT_TRUE(portMpEntryIsOpen());
    EXPECT_EQ(netEntryTestPage(), NET_ENTRY_MODE);
    cursor_v_pos = 190; // the LOCAL row: its top is at 179, INTERNET's at 211
    gPad.pressed = 0x8000;
    viSetFrameBuf2(cfb_16[1]);
    quiet([] { menu_init(); });
    gPad.pressed = 0;
    EXPECT_EQ(gamemode, GAMEMODE_MULTI);
    EXPECT_EQ(maybe_prev_menu, MENU_MP_OPTIONS);
    viSetFrameBuf2(cfb_16[0]);
    quiet([] { menu_init(); });
    EXPECT_EQ(current_menu, MENU_MP_OPTIONS);
    EXPECT_EQ(gamemode, GAMEMODE_MULTI);
}

TEST_F(ModeSelect, ZonesAndHandOvers) {
    enter();
    EXPECT_EQ(gamemode, GAMEMODE_INTRO);
    struct Case {
        f32 x, y;
        u16 press;
        s32 highlight, mode, next;
    } cases[] = {
        {200, 226, 0x8000, 0, GAMEMODE_SOLO, MENU_MISSION_SELECT},
        // Without an earned cheat only two lines: the rows below them choose solo.
        {200, 290, 0x1000, 0, GAMEMODE_SOLO, MENU_MISSION_SELECT},
        {200, 255, 0x8000, 1, GAMEMODE_INTRO, -1},  // the online entry page opens
        {200, 255, 0, 1, GAMEMODE_INTRO, -1},
        {420, 250, 0x2000, -1, GAMEMODE_INTRO, MENU_FILE_SELECT},  // the previous tab
        {200, 226, 0x4000, 0, GAMEMODE_INTRO, MENU_FILE_SELECT},   // B
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " press " << c.press);
        enter();
        debCallTraceBegin();
        cursor_h_pos = c.x;
        cursor_v_pos = c.y;
        modeTick(c.press);
        EXPECT_EQ(mission_difficulty_highlighted, c.highlight);
        EXPECT_EQ(gamemode, c.mode);
        EXPECT_EQ(maybe_prev_menu, c.next);
        if (c.mode == GAMEMODE_SOLO) {
            EXPECT_FLOAT_EQ(cursor_h_pos, 73.0f);
            EXPECT_FLOAT_EQ(cursor_v_pos, 62.0f);
        }
        EXPECT_EQ(portMpEntryIsOpen(), c.highlight == 1 && c.press ? 1 : 0);
    }
}

TEST_F(ModeSelect, LinesAndTheirHighlight) {
    FixedWidthFonts fonts;
    langSetTextForTest(TAB_PREVIOUS_TEXT, "BACK\n");
    enter();
    cursor_h_pos = 200;
    cursor_v_pos = 255;
    modeTick();
    static Gfx list[4096];
    textDrawLogClear();
    constructor_menu06_modesel(list);
    std::vector<std::string> shown;
    bool boxed = false;
    for (s32 i = 0; i < textDrawLogCount(); i++) {
        const TextDrawCall *t = textDrawLogAt(i);
        if (t->kind == 'T' && t->rgba == 0x000000FFu) shown.push_back(t->text);
        if (t->kind == 'R' && t->rgba == 0x00000032u && t->x == 148 && t->y == 250) boxed = true;
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"1.\n", "T39965\n", "2.\n", "T39966\n", "BACK\n"}))
        << "no cheat line; then the previous tab";
    EXPECT_TRUE(boxed) << "the multiplayer line's box";
}

// --- The folder model on the test cartridge -----------------------------------------------------

TEST_F(FileSelect, FolderModelInstancesAndSwitches) {
    LEVEL_NEEDS_TEST_CART();
    const std::string err = loadFolderModel();
    for (Model *m : walletinst) ASSERT_NE(m, nullptr) << err;
    ASSERT_EQ(walletinst[0]->obj->numSwitches, WALLETJARN_SWITCHES);
    Model *m = walletinst[0];
    auto on = [m](s32 sw) { return modelGetNodeRwData(m, m->obj->Switches[sw])[0]; };
    enterOn(0);
    for (s32 sw = 0; sw < WALLETJARN_SWITCHES; sw++) {
        const bool want = sw == SW_PHOTO1 || sw == SW_PHOTOCOVER1 || sw == SW_COVER || sw == SW_PHOTOCOVER;
        EXPECT_EQ(on(sw), want ? 1u : 0u) << "switch " << sw << " of a closed folder";
    }
    interface_menu06_modesel();
    for (s32 sw : {SW_TABS, SW_PAPER, SW_MARK1, SW_MARK2, SW_PHOTOJARN, SW_PHOTO1}) EXPECT_EQ(on(sw), 1u) << sw;
    EXPECT_EQ(on(SW_COVER), 0u) << "the open folder";
    // The file select handed back to the attract sequence frees them.
    menu_update = MENU_LEGAL_SCREEN;
    update_menu05_filesel();
    for (Model *w : walletinst) EXPECT_EQ(w, nullptr);
}


// The combiner in effect at each triangle of the lists the menu calls (the
// folder model's: the menus' own words draw rectangles, not triangles).
// Calls through a segment are not followed.
struct FolderTriState {
    u32 cc0, cc1;
};

void walkFolderTris(const Gfx *dl, u32 *cc0, u32 *cc1, std::vector<FolderTriState> &out, int depth = 0) {
    for (int n = 0; n < 20000; n++, dl++) {
        const u32 op = dl->w0 >> 24;
        if (op == 0xB8u) return;  // end of list
        if (op == 0xFCu) {
            *cc0 = dl->w0;
            *cc1 = dl->w1;
        } else if (op == 0xBFu && depth > 0) {
            out.push_back({*cc0, *cc1});
        } else if (op == 0x06u && (dl->w1 >> 24) > 0x0Fu && depth < 4) {
            walkFolderTris((const Gfx *)(uintptr_t)dl->w1, cc0, cc1, out, depth + 1);
            if (dl->w0 & 0x00010000u) return;  // a branch does not come back
        }
    }
}

// True when a combine pair takes the input (1 texel 0, 4 shade) or its alpha
// as an input of either cycle's colour.
bool combinerReads(u32 w0, u32 w1, u32 input) {
    const u32 a[2] = {w0 >> 20 & 0xF, w0 >> 5 & 0xF}, c[2] = {w0 >> 15 & 0x1F, w0 & 0x1F};
    const u32 b[2] = {w1 >> 28 & 0xF, w1 >> 24 & 0xF}, d[2] = {w1 >> 15 & 7, w1 >> 6 & 7};
    for (int k = 0; k < 2; k++) {
        if (a[k] == input || b[k] == input || c[k] == input || c[k] == input + 7 || d[k] == input) return true;
    }
    return false;
}
bool combinerReadsTexel0(u32 w0, u32 w1) { return combinerReads(w0, w1, 1); }

// A texture rectangle has no shade: the desk's rows take their tint from
// the primitive colour under the file select's own combine, which the
// backdrop's set-up once replaced with texel x shade (a black desk).
TEST_F(FileSelect, TheDeskRowsAreTintedWithoutShade) {
    LEVEL_NEEDS_TEST_CART();
    enterOn(0);
    ASSERT_NE(titleBackdropImage, nullptr) << "the desk backdrop loaded";
    static Gfx list[16384];
    Gfx *end = quietDraw(constructor_menu05_fileselect, list);
    ASSERT_LT(end - list, (ptrdiff_t)(sizeof list / sizeof list[0]));
    u32 cc0 = 0, cc1 = 0;
    s32 rows = 0, shaded = 0;
    for (const Gfx *g = list; g < end && rows < TITLE_BACKDROP_H; g++) {
        const u32 op = g->w0 >> 24;
        if (op == 0xFCu) {
            cc0 = g->w0;
            cc1 = g->w1;
        } else if (op == 0xE4u) {
            rows++;
            shaded += combinerReads(cc0, cc1, 4);
        }
    }
    EXPECT_EQ(rows, TITLE_BACKDROP_H);
    EXPECT_EQ(shaded, 0) << "combine " << std::hex << cc0 << " " << cc1;
}

// The cartridge's folder brings no texture: drawn with a combiner that
// modulates by texel 0 it took the colour of whatever was loaded last (on
// the file select a row of the desk backdrop, on the mode select a glyph,
// which turned the open folder dark green). Every folder triangle must take
// its vertex colours.
TEST_F(FileSelect, FolderModelsDrawInTheirVertexColours) {
    LEVEL_NEEDS_TEST_CART();
    const std::string err = loadFolderModel();
    for (Model *m : walletinst) ASSERT_NE(m, nullptr) << err;
    enterOn(0);
    static Gfx list[32768];
    struct Case {
        const char *menu;
        Gfx *(*draw)(Gfx *);
        size_t folders;
    };
    const Case cases[] = {{"file select", constructor_menu05_fileselect, 4},
                          {"mode select", constructor_menu06_modesel, 1}};
    for (const Case &c : cases) {
        if (c.draw == constructor_menu06_modesel) quiet([] { interface_menu06_modesel(); });
        Gfx *end = quietDraw(c.draw, list);
        ASSERT_LT(end - list, (ptrdiff_t)(sizeof list / sizeof list[0])) << c.menu;
        EXPECT_TRUE(startsWithBlackClear(list)) << c.menu;
        end->w0 = 0xB8000000u;
        end->w1 = 0;
        u32 cc0 = 0, cc1 = 0;
        std::vector<FolderTriState> tris;
        walkFolderTris(list, &cc0, &cc1, tris);
        // The cover's twelve triangles per folder at least.
        EXPECT_GE(tris.size(), 12 * c.folders) << c.menu;
        size_t texelled = 0;
        for (const FolderTriState &t : tris) texelled += combinerReadsTexel0(t.cc0, t.cc1);
        EXPECT_EQ(texelled, 0u) << c.menu << ": folder triangles coloured by texel 0, combine " << std::hex << cc0
                                << " " << cc1;
    }
}

} // namespace

} // namespace filesel_test
