// The cast roll: which rows each roll shows (flags, unlocks and the rare
// draws), the presses and the three ends, the credits skip, the fades, the
// scratch share's bound and a row built on the test cartridge; the
// no-controllers screen and the emulator menu's snapshot choice.
#include <gtest/gtest.h>

#include "black_clear.h"
#include "frontend_fixture.h"
#include "game/chr/chrbody.h"
#include "game/files/savefile.h"
#include "game/homecomputer/hc_internal.h"
#include "game/input/ramrom.h"
#include "game/level/lvl.h"
#include "game/menu/castroll.h"
#include "game/menu/frontcursor.h"
#include "game/menu/lang.h"
#include "game/menu/menu.h"
#include "game/menu/menu_frontend.h"
#include "game/menu/menu_handlers.h"
#include "game/menu/menudriver.h"
#include "game/model/modelfile.h"
#include "game/model/modelinst.h"
#include "game/player/jarncamera.h"
#include "port_eeprom.h"
#include "port_settings.h"
#include "random.h"
#include "settings/settings_internal.h"
#include "snd.h"
#include "text_fixture.h"

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

namespace castroll_test {

namespace {

u16 gPressed, gHeld3;
u16 fakePressed(s32 pad, u16 mask) { return pad == 0 ? (u16)(gPressed & mask) : 0; }
u16 fakeHeld(s32 pad, u16 mask) { return pad == 2 ? (u16)(gHeld3 & mask) : 0; }
const CastRollInput kFake = {fakePressed, fakeHeld};

class CastRoll : public FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        chrBodyTableForget();  // the table as a stage load leaves it
        portRamromTableReset(); // no demo rows left pointing into an earlier test's image
        portCastRollResetForTest();
        portCastRollTestSetInput(&kFake);
        gPressed = gHeld3 = 0;
        g_ClockTimer = 1;
        g_GlobalTimerDelta = 1.0f;
        savedSeed_ = g_randomSeed;
        g_randomSeed = 0x1234567887654321ull;
    }
    void TearDown() override {
        portCastRollResetForTest();
        g_portCreditsSkipParade = 0;
        g_randomSeed = savedSeed_;
        portFrontCursorResetForTest();
        FrontEndTest::TearDown();
    }
    // The row after `from` when the current one has run its 180 units: the
    // next index, or -1 when the roll ended.
    static s32 nextRow(s32 from, bool full) {
        full_actor_intro = full;
        intro_character_index = from;
        menu_update = -1;
        g_MenuTimer = CAST_ROW_UNITS;
        quiet([] { interface_menu18_displaycast(); });
        if (menu_update == MENU_DISPLAY_CAST) return intro_character_index;
        EXPECT_EQ(intro_character_index, 0) << "the end of the table starts over";
        return -1;
    }

    u64 savedSeed_ = 0;
};

// The locked rows of bodies 12 to 15 make one draw each: with the fixture's
// seed none of the next four draws is a multiple of 10,000.
::testing::AssertionResult noRareDraws(u64 seed) {
    for (int i = 0; i < 4; i++) {
        if (randomGetNextFrom(&seed) % 10000u == 0) return ::testing::AssertionFailure() << "draw " << i;
    }
    return ::testing::AssertionSuccess();
}

TEST_F(CastRoll, TheAttractRollShowsOnlyItsRows) {
    ASSERT_TRUE(noRareDraws(g_randomSeed));
    std::vector<s32> shown;
    for (s32 i = 1; i >= 0;) {
        shown.push_back(i);
        i = nextRow(i, false);
    }
    EXPECT_EQ(shown, (std::vector<s32>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(CastRoll, TheFullRollShowsFlaggedRowsAndUnlocksBodies39And40) {
    ASSERT_TRUE(noRareDraws(g_randomSeed));
    EXPECT_EQ(nextRow(0, true), 1);
    EXPECT_EQ(nextRow(8, true), 9);
    EXPECT_EQ(nextRow(27, true), -1) << "39 and 40 locked, 12 to 15 hidden by the draws";
    EXPECT_EQ(menu_update, MENU_MISSION_SELECT) << "the full roll ends in the mission select";
    EXPECT_EQ(full_actor_intro, 0);
    EXPECT_FLOAT_EQ(cursor_h_pos, 212.0f);
    EXPECT_FLOAT_EQ(cursor_v_pos, 270.0f);
    // Stage 18 completed at Secret Agent unlocks them, and bodies 13 and 14.
    quiet([] { fileUnlockStageInFolderAtDifficulty(0, 18, DIFFICULTY_SECRET, 300); });
    EXPECT_EQ(nextRow(27, true), 28);
    EXPECT_EQ(nextRow(28, true), 29);
    EXPECT_EQ(nextRow(29, true), 30);
    EXPECT_EQ(nextRow(30, true), 31);
}

TEST_F(CastRoll, ALockedRowShowsWhenItsDrawIsAMultipleOf10000) {
    // Find a seed whose next draw is a multiple of 10,000: row 32 (body 15)
    // then shows without its unlock.
    u64 seed = 1;
    for (;; seed++) {
        u64 s = seed;
        if (randomGetNextFrom(&s) % 10000u == 0) break;
    }
    g_randomSeed = seed;
    EXPECT_EQ(nextRow(31, true), 32);
}

TEST_F(CastRoll, PressesAndTheCreditsSkip) {
    // The attract roll: any button goes to the file select.
    full_actor_intro = 0;
    intro_character_index = 3;
    g_MenuTimer = 40;
    gPressed = 0x0001;
    interface_menu18_displaycast();
    EXPECT_EQ(menu_update, MENU_FILE_SELECT);
    // The full roll: A does nothing, START ends it.
    menu_update = -1;
    full_actor_intro = 1;
    gPressed = 0x8000;
    interface_menu18_displaycast();
    EXPECT_EQ(menu_update, -1);
    gPressed = 0x1000;
    interface_menu18_displaycast();
    EXPECT_EQ(menu_update, MENU_MISSION_SELECT);
    EXPECT_EQ(full_actor_intro, 0);
    // The credits skipped with START end the full roll on its first tick.
    menu_update = -1;
    gPressed = 0;
    full_actor_intro = 1;
    g_MenuTimer = 0;
    g_portCreditsSkipParade = 1;
    interface_menu18_displaycast();
    EXPECT_EQ(menu_update, MENU_MISSION_SELECT);
    EXPECT_EQ(g_portCreditsSkipParade, 0);
    EXPECT_EQ(g_MenuTimer, 0) << "nothing else ran";
}

TEST_F(CastRoll, Fades) {
    EXPECT_FLOAT_EQ(castRollFade(0), 0.0f);
    EXPECT_FLOAT_EQ(castRollFade(15), 0.5f);
    EXPECT_FLOAT_EQ(castRollFade(29), 29.0f / 30.0f);
    EXPECT_FLOAT_EQ(castRollFade(100), 1.0f);
    EXPECT_FLOAT_EQ(castRollFade(150), 1.0f);
    EXPECT_FLOAT_EQ(castRollFade(165), 0.5f);
    EXPECT_FLOAT_EQ(castRollFade(179), 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(castRollFade(180), 0.0f);
    // The veil and the names follow the fade.
    FixedWidthFonts fonts;
    langSetTextForTest(40165, "HEADING\n");
    langSetTextForTest(40168, "NAME\n");
    langSetTextForTest(40169, "PART\n");
    intro_character_index = 1;
    static Gfx list[4096];
    for (s32 t : {15, 100, 165, 179}) {
        g_MenuTimer = t;
        textDrawLogClear();
        constructor_menu18_displaycast(list);
        const u32 alpha = (u32)(castRollFade(t) * 255.0f);
        std::vector<std::string> names;
        bool veil = false;
        for (s32 i = 0; i < textDrawLogCount(); i++) {
            const TextDrawCall *c = textDrawLogAt(i);
            if (c->kind == 'R' && c->x == 0 && c->y == 0 && c->x2 == 440 && c->y2 == 330)
                veil = c->rgba == 255 - alpha;
            if (c->kind == 'T') {
                EXPECT_EQ(c->rgba, 0xFFFFFF00u | alpha) << t;
                names.push_back(c->text);
            }
        }
        EXPECT_TRUE(veil) << t;
        EXPECT_EQ(names, (std::vector<std::string>{"HEADING\n", "NAME\n", "PART\n"})) << t;
    }
    langSetTextForTest(0, nullptr);
}

TEST_F(CastRoll, AModelThatDoesNotFitItsShareIsLeftOut) {
    LEVEL_NEEDS_TEST_CART();
    // The share and a guard behind it.
    static u8 share[256 + 64];
    memset(share, 0xA5, sizeof share);
    ModelFileHeader copy;
    u8 *cursor = share;
    u32 left = 256;
    const std::string err = quiet([&] {
        EXPECT_EQ(castRollLoadIntoShare(&copy, c_item_entries[5].header, c_item_entries[5].filename, &cursor, &left),
                  nullptr);
    });
    EXPECT_NE(err.find("qv: castroll: "), std::string::npos) << err;
    EXPECT_NE(err.find("left out"), std::string::npos);
    EXPECT_EQ(cursor, share);
    EXPECT_EQ(left, 256u);
    for (size_t i = 256; i < sizeof share; i++) ASSERT_EQ(share[i], 0xA5) << "nothing written past the share";
}

TEST_F(CastRoll, ARowOnTheTestCartridge) {
    LEVEL_NEEDS_TEST_CART();
    modelmgrResetSlotCounts();
    modelmgrAllocateModelSlots(0);
    modelmgrAllocateAnimModelSlots(0);
    full_actor_intro = 1;
    intro_character_index = 0;  // body 5, head 78
    g_musicXTrack1Fade = 1;
    g_musicTrack1LastAsked = -1;
    const std::string err = quiet([] { init_menu18_displaycast(); });
    EXPECT_EQ(g_musicXTrack1Fade, 0) << "the full roll's music starts without the old fade";
    EXPECT_EQ(g_musicTrack1LastAsked, 2) << "the intro music";
    ASSERT_NE(cast_model, nullptr) << err;
    EXPECT_EQ(intro_animation_count, 22);
    EXPECT_GE(randomly_selected_intro_animation, 0);
    EXPECT_LT(randomly_selected_intro_animation, 22);
    EXPECT_GE(cast_camera_dist_start, 70.0f);
    EXPECT_LT(cast_camera_dist_start, 150.0f);
    EXPECT_GE(cast_camera_height_end, -100.0f);
    EXPECT_LT(cast_camera_height_end, 100.0f);
    EXPECT_EQ(cast_camera_reset, 1);
    EXPECT_EQ(g_MenuTimer, 0);
    // The model files lie in the share, before the depth buffer.
    Model *m = (Model *)cast_model;
    const u8 *scratch = ptr_logo_and_walletjarn_DL;
    const u8 *root = (const u8 *)m->obj->RootNode;
    EXPECT_GE(root, scratch + CAST_TEXPOOL_BYTES);
    EXPECT_LT(root, scratch + CAST_TEXPOOL_BYTES + CAST_MODEL_SHARE_BYTES);
    // Drawn for a few frames, then freed on leaving.
    static Gfx list[16384];
    for (s32 t = 0; t < 3; t++) {
        g_MenuTimer = t;
        constructor_menu18_displaycast(list);
    }
    EXPECT_EQ(cast_camera_reset, 0) << "the first frame took the smoothing's start";
    update_menu18_displaycast();
    EXPECT_EQ(cast_model, nullptr);
    EXPECT_EQ(cast_model_weapon, nullptr);
    // The next row keeps the music playing as it is.
    intro_character_index = 1;
    g_musicXTrack1Fade = 1;
    g_musicTrack1LastAsked = -1;
    quiet([] { init_menu18_displaycast(); });
    EXPECT_EQ(g_musicXTrack1Fade, 1);
    EXPECT_EQ(g_musicTrack1LastAsked, -1);
    update_menu18_displaycast();
    g_musicXTrack1Fade = 0;
}

TEST_F(CastRoll, NoControllersScreenAndEmulatorSnapshot) {
    FixedWidthFonts fonts;
    langSetTextForTest(40054, "NO CONTROLLER\n");
    langSetTextForTest(40055, "PLEASE\n");
    static Gfx list[1024];
    textDrawLogClear();
    constructor_menu16_nocontrollers(list);
    EXPECT_TRUE(startsWithBlackClear(list));
    std::vector<std::string> shown;
    for (s32 i = 0; i < textDrawLogCount(); i++) {
        if (textDrawLogAt(i)->kind == 'T') shown.push_back(textDrawLogAt(i)->text);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"NO CONTROLLER\n", "PLEASE\n"}));
    langSetTextForTest(0, nullptr);

    const struct {
        u16 held;
        s32 snapshot;
    } cases[] = {{0, 0},      {0x0002, 0}, {0x0003, 0}, {0x0001, 1}, {0x0008, 2}, {0x0004, 3},
                 {0x0200, 4}, {0x0100, 5}, {0x0800, 6}, {0x0400, 7}, {0x0408, 2}, {0x8000, 0}};
    for (const auto &c : cases) EXPECT_EQ(spectrumSnapshotFromButtons(c.held), c.snapshot) << c.held;
}

// The emulator menu starts the snapshot that pad 3's buttons choose.
TEST_F(CastRoll, EmulatorMenuStartsTheChosenSnapshot) {
    LEVEL_NEEDS_TEST_CART();
    gHeld3 = 0x0004; // C-down: snapshot 3
    spec_cur_rom_id = 0;
    quiet([] { init_menu19_spectrum(); });
    EXPECT_EQ(spec_stopped, 0);
    EXPECT_EQ(spec_cur_rom_id, 3);
}

} // namespace

} // namespace castroll_test
