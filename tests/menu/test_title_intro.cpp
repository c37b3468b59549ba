// The boot screens and the gun-barrel intro, driven through their handlers
// with a fake clock and fake presses: where each menu leads on the first run
// and on later runs, the no-controllers path, the title logo's late press,
// QV_LOGOMODEL, the two logos' brightness, the developer logo's list, the
// intro's phase lengths and step rules, and the hole.
#include <gtest/gtest.h>

#include "black_clear.h"
#include "../level/level_fixture.h"
#include "boss.h"
#include "game/core/dyn.h"
#include "game/input/ramrom.h"
#include "game/level/lvl.h"
#include "game/menu/frontcursor.h"
#include "game/menu/menu.h"
#include "game/menu/menu_handlers.h"
#include "game/menu/menudriver.h"
#include "game/menu/title.h"
#include "game/model/anim.h"
#include "game/model/gamemath.h"
#include "game/model/image.h"
#include "game/model/model.h"
#include "game/prop/propmodels.h"
#include "port_eeprom.h"
#include "port_gfx_game.h"
#include "port_joy.h"
#include "romdata.h"

#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The bit frame() sets in pad 0's pressed buttons to fake a press of A.
constexpr u16 kButtonA = 0x8000;

// Fixture for the boot screens. It puts the menus in a known state with saves in a private folder,
// and run() then plays one menu: its init once, then a tick and a draw per frame until a next menu
// is asked for. The handlers talk through globals (g_ClockTimer, menu_update, the pad data), so
// SetUp saves the ones it fakes and TearDown puts them back.
class TitleIntro : public LevelTest {
protected:
    // The base set-up comes first because the steps below change the state it builds. The three
    // variables are unset so that a value in the developer's shell cannot change a result.
    void SetUp() override {
        LevelTest::SetUp();
        unsetenv("QV_STAGE");
        unsetenv("QV_LOGOMODEL");
        unsetenv("QV_INTROSTEPPACE");
        // The process id in the name keeps test processes running at the same time out of each
        // other's save files.
        dir_ = (std::filesystem::temp_directory_path() / ("qv_title_" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(dir_);
        eepromTestSetRoot(dir_.c_str());
        // Nothing read yet from the new folder, whatever an earlier test loaded.
        eepromResetForTest();
        prepareStage(0);
        initGameData();
        init_menus_or_reset();
        titleLogoResetForTest();
        titleIntroResetForTest();
        // The title stage's instance slots: its setup has none of its own,
        // so only the spares.
        modelmgrAllocateModelSlots(0);
        modelmgrAllocateAnimModelSlots(0);
        savedClock_ = g_ClockTimer;
        savedConnected_ = g_ConnectedControllers;
        // One clock unit per tick makes waits countable: a screen that waits 240 units moves on at
        // tick 241.
        g_ClockTimer = 1;
        g_ConnectedControllers = 1;
        savedPlayback_ = g_ContDataPtr->playbackcontcount;
        g_ContDataPtr->playbackcontcount = -1;  // live pads, not a recording
        // Room for 65536 commands, made before any draw. Frames write from the start of this list
        // again, so it holds only the latest one and earlier end pointers go stale.
        dl_.resize(1 << 16);
    }
    // Undoes SetUp. The save root is taken off the folder before the folder is deleted, and the
    // base class is torn down last, as it was set up first.
    void TearDown() override {
        g_ContDataPtr->buttonspressed[0] = 0;
        g_ContDataPtr->playbackcontcount = savedPlayback_;
        g_ClockTimer = savedClock_;
        g_ConnectedControllers = savedConnected_;
        titleLogoResetForTest();
        titleIntroResetForTest();
        portMenuDriverResetForTest();
        portFrontCursorResetForTest();
        eepromTestSetRoot(nullptr);
        eepromResetForTest();
        std::filesystem::remove_all(dir_);
        LevelTest::TearDown();
    }

    // The three entry points of one menu: init once on entering, tick for the timer and presses,
    // draw for the display list.
    struct Handlers {
        void (*init)(void);
        void (*tick)(void);
        Gfx *(*draw)(Gfx *);
    };
    // A menu without a case of its own falls to the title logo's handlers, so a new menu in the
    // table below needs a case here or the wrong screen is run.
    static Handlers handlers(s32 menu) {
        switch (menu) {
        case MENU_LEGAL_SCREEN:
            return {init_menu00_legalscreen, interface_menu00_legalscreen, constructor_menu00_legalscreen};
        case MENU_PAVROSTA_LOGO:
            return {init_menu01_pavrosta, interface_menu01_pavrosta, constructor_menu01_pavrosta};
        case MENU_ZEZUDURA_LOGO:
            return {init_menu02_vorllogo, interface_menu02_zezudura, constructor_menu02_zezudura};
        case MENU_EYE_INTRO:
            return {init_menu03_gunbarrel, interface_menu03_eye, constructor_menu03_eye};
        default:
            return {init_menu04_keldarothlogo, interface_menu04_keldarothlogo, constructor_menu04_keldarothlogo};
        }
    }
    // One tick and one frame, as the driver and the stage loop run them.
    Gfx *frame(const Handlers &h, bool pressed) {
        // The press is set before the tick and cleared after the draw, so it lasts exactly one
        // frame and a held button is not simulated.
        if (pressed) g_ContDataPtr->buttonspressed[0] |= kButtonA;
        // The eye intro advances only when this count has moved since its last draw; without the
        // increment its frames would be drawn but stand still.
        g_PortTicksAdmitted++;
        h.tick();
        dynSwapBuffers();
        Gfx *end = h.draw(dl_.data());
        g_ContDataPtr->buttonspressed[0] = 0;
        return end;
    }
    // What run() saw: the tick, counted from 1, on which the menu asked to leave, and the menu it
    // asked for. A tick of 0 with next -1 means it did not ask in time.
    struct Outcome {
        int tick;
        s32 next;
    };
    // Enters menu and runs it until it asks for another menu (or max ticks),
    // pressing A on tick pressAt (0: never).
    Outcome run(s32 menu, int pressAt, int max = 700) {
        // menu_update at -1 means no request, and zero or above is the wanted menu's number. It is
        // cleared before init so that a request left by the previous case cannot end this run on
        // its first tick. Ticks start at 1, which is why a pressAt of 0 matches none of them.
        const Handlers h = handlers(menu);
        current_menu = menu;
        menu_update = -1;
        h.init();
        for (int t = 1; t <= max; t++) {
            frame(h, t == pressAt);
            if (menu_update >= 0) return {t, menu_update};
        }
        // The limit of 700 lies above the longest wait in the table, 501 ticks, so ending here
        // means the menu is stuck.
        return {0, -1};
    }
    // Sets both first-run flags together and forgets any remembered press. A test that wants
    // prev_keypresses set must do so after this call.
    void firstRun(bool first) {
        is_first_time_on_legal_screen = is_first_time_on_main_menu = first ? 1 : 0;
        prev_keypresses = 0;
    }

    std::vector<Gfx> dl_;
    std::string dir_;
    s32 savedClock_ = 0;
    u8 savedConnected_ = 0;
    s32 savedPlayback_ = 0;
};

TEST_F(TitleIntro, IntroTableOnTheFirstRunAndLater) {
    // One row: the starting state (menu, first run, pads, tick of the press) and the expected
    // tick, next menu and prev_keypresses. A press that is obeyed at once ends the menu on its own
    // tick, so pressAt and tick are equal there; a wait that runs out ends one tick past its
    // length.
    struct Case {
        const char *what;
        s32 menu;
        bool first;
        u8 pads;
        int pressAt;
        int tick;
        s32 next;
        s32 prevKeypresses;
    } cases[] = {
        {"legal: waits 240 units", MENU_LEGAL_SCREEN, true, 1, 0, 241, MENU_PAVROSTA_LOGO, 0},
        {"legal: first press ignored", MENU_LEGAL_SCREEN, true, 1, 10, 241, MENU_PAVROSTA_LOGO, 0},
        {"legal: no controllers", MENU_LEGAL_SCREEN, true, 0, 0, 241, MENU_NO_CONTROLLERS, 0},
        {"legal: later, no controllers", MENU_LEGAL_SCREEN, false, 0, 0, 241, MENU_PAVROSTA_LOGO, 0},
        {"legal: later press", MENU_LEGAL_SCREEN, false, 1, 10, 10, MENU_FILE_SELECT, 0},
        {"console logo: 500 units", MENU_PAVROSTA_LOGO, true, 1, 0, 501, MENU_ZEZUDURA_LOGO, 0},
        {"console logo: first-run press", MENU_PAVROSTA_LOGO, true, 1, 30, 30, MENU_ZEZUDURA_LOGO, 1},
        {"console logo: later press", MENU_PAVROSTA_LOGO, false, 1, 30, 30, MENU_FILE_SELECT, 0},
        {"developer logo: 290 frames", MENU_ZEZUDURA_LOGO, true, 1, 0, 291, MENU_EYE_INTRO, 0},
        {"developer logo: first-run press", MENU_ZEZUDURA_LOGO, true, 1, 5, 5, MENU_EYE_INTRO, 1},
        {"developer logo: later press", MENU_ZEZUDURA_LOGO, false, 1, 5, 5, MENU_FILE_SELECT, 0},
        {"intro: first-run press", MENU_EYE_INTRO, true, 1, 7, 7, MENU_KELDAROTH_LOGO, 1},
        {"intro: later press", MENU_EYE_INTRO, false, 1, 7, 7, MENU_FILE_SELECT, 0},
        {"title: cast roll after 180", MENU_KELDAROTH_LOGO, true, 1, 0, 181, MENU_DISPLAY_CAST, 0},
        {"title: press at 30 waits for 90", MENU_KELDAROTH_LOGO, true, 1, 30, 91, MENU_FILE_SELECT, 0},
        {"title: later press", MENU_KELDAROTH_LOGO, false, 1, 30, 30, MENU_FILE_SELECT, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        firstRun(c.first);
        g_ConnectedControllers = c.pads;
        titleLogoResetForTest();
        // A start value other than 0, so that the cast roll's reset to 0 can be seen. The index
        // starts at 0 for the same reason, as it must end at 1.
        full_actor_intro = 7;
        intro_character_index = 0;
        const Outcome o = run(c.menu, c.pressAt);
        EXPECT_EQ(o.tick, c.tick);
        EXPECT_EQ(o.next, c.next);
        // Of these rows, only first-run presses that skip the two logos or the intro are
        // remembered as 1; a press on the title logo is used up there.
        EXPECT_EQ(prev_keypresses, c.prevKeypresses);
        if (c.next == MENU_DISPLAY_CAST) {
            EXPECT_EQ(full_actor_intro, 0);
            EXPECT_EQ(intro_character_index, 1);
        }
    }
    // A press remembered from the first run sends the title logo to the file
    // select instead of the cast roll.
    firstRun(true);
    titleLogoResetForTest();
    // Set after firstRun(), which clears it. No press is faked in this run, so only the remembered
    // one can change the destination.
    prev_keypresses = 1;
    const Outcome o = run(MENU_KELDAROTH_LOGO, 0);
    EXPECT_EQ(o.tick, 181);
    EXPECT_EQ(o.next, MENU_FILE_SELECT);
}

// Each flag falls on leaving its own screen: the legal screen's update leaves the main-menu flag
// at 1, and the title logo's update clears that one and lets go of the logo instance.
TEST_F(TitleIntro, LeavingTheLegalScreenAndTheTitleLogoEndsTheFirstRun) {
    firstRun(true);
    update_menu00_legalscreen();
    EXPECT_EQ(is_first_time_on_legal_screen, 0);
    EXPECT_EQ(is_first_time_on_main_menu, 1);
    update_menu04_keldaroth();
    EXPECT_EQ(is_first_time_on_main_menu, 0);
    EXPECT_EQ(logoinst, nullptr);
}

TEST_F(TitleIntro, TheLegalScreensInitWritesTheFirstSave) {
    const std::string save = dir_ + "/Data/Saves/eeprom.bin";
    EXPECT_FALSE(std::filesystem::exists(save));
    // Both globals start at values the init must change, 0 to 1 and 55 to 0, so the checks cannot
    // pass on leftovers.
    maybe_is_in_menu = 0;
    g_MenuTimer = 55;
    captured(2, [] { init_menu00_legalscreen(); });
    EXPECT_EQ(maybe_is_in_menu, 1);
    EXPECT_EQ(g_MenuTimer, 0);
    ASSERT_TRUE(std::filesystem::exists(save));
    EXPECT_EQ(std::filesystem::file_size(save), 512u);
}

// Expected values at the corners and middle of each ramp. The console logo is full up to 370 and
// falls over 100 units: at 420 it has lost 255 * 50 / 100 = 127, leaving 128.
TEST_F(TitleIntro, BrightnessOfTheTwoLogos) {
    struct {
        s32 t, b;
    } pav[] = {{0, 255}, {370, 255}, {371, 253}, {420, 128}, {470, 0}, {500, 0}};
    for (auto c : pav) EXPECT_EQ(titlePavrostaBrightness(c.t), c.b) << c.t;
    // Up over 70 frames, held, then down over 70 from 160. The halves differ by rounding: frame 35
    // gives 255 * 35 / 70 = 127, while frame 195 is 255 less that 127, so 128. The last entry
    // checks that the value stays at 0 after the fade.
    struct {
        s32 n, b;
    } vorl[] = {{0, 0}, {35, 127}, {70, 255}, {160, 255}, {195, 128}, {230, 0}, {289, 0}};
    for (auto c : vorl) EXPECT_EQ(titleZezuduraBrightness(c.n), c.b) << c.n;
}

TEST_F(TitleIntro, TheConsoleLogoGrowsAndQvLogoModelHoldsIt) {
    LEVEL_NEEDS_TEST_CART();
    firstRun(true);
    // One setting of QV_LOGOMODEL. substitute says whether the scale must differ from 1: prop 276
    // is logged but keeps scale 1, while "1x" is read as 1 and brings in a scaled prop.
    struct Case {
        const char *value;
        const char *line;  // the log line's start, or null for none
        bool substitute;
    } cases[] = {
        {"276", "qv: logomodel: prop 276 radius", false},
        {"400", nullptr, false},
        {"338", nullptr, false},  // a row the cartridge has no file for
        {"1x", "qv: logomodel: prop 1 radius 49.", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        titleLogoResetForTest();
        setEnv("QV_LOGOMODEL", c.value);
        menu_update = -1;
        const std::string log = captured(2, [] { init_menu01_pavrosta(); });
        if (c.line) EXPECT_NE(log.find(c.line), std::string::npos) << log;
        else EXPECT_EQ(log.find("qv: logomodel:"), std::string::npos) << log;
        EXPECT_EQ(g_PortLogoModelScale != 1.0f, c.substitute);
        // A value that is turned down still leaves a logo on the screen, so the instance must
        // exist in each case.
        ASSERT_NE(logoinst, nullptr) << log;
        // Held: the timer stays at 100 and nothing moves on.
        const Handlers h = handlers(MENU_PAVROSTA_LOGO);
        // 600 frames are more than the 500 units after which this screen normally moves on, so an
        // unheld timer would show up as a request in menu_update.
        for (int t = 0; t < 600; t++) frame(h, false);
        EXPECT_EQ(g_MenuTimer, 100);
        EXPECT_EQ(menu_update, -1);
        // Leaving the screen must drop the instance, which also gives the next case a clean start.
        update_menu01_pavrosta();
        EXPECT_EQ(logoinst, nullptr);
    }
}

TEST_F(TitleIntro, AModelThatDoesNotFitItsShareIsLeftOut) {
    LEVEL_NEEDS_TEST_CART();
    propModelHeader(0);
    // The load fills in the header it is given, so it works on a copy and the shared table's own
    // header is not the one passed in.
    ModelFileHeader copy = *PitemZ_entries[276].header;
    // A guard behind a share too small for the file stays untouched.
    std::vector<u8> buf(64 + 256, 0xAB);
    // Starts at 1 so that the 0 of a refused load is seen to come from the call.
    u32 used = 1;
    // The call is told of 64 bytes although the buffer has 320. The other 256 keep their 0xAB only
    // if the size is checked before anything is written past the share.
    std::string log = captured(2, [&] { used = titleLoadModelInto(&copy, PitemZ_entries[276].filename, buf.data(), 64, nullptr, "logo"); });
    EXPECT_EQ(used, 0u);
    EXPECT_EQ(copy.RootNode, nullptr);
    EXPECT_NE(log.find("qv: title: logo model Pprop276Z"), std::string::npos) << log;
    EXPECT_NE(log.find("does not fit"), std::string::npos) << log;
    for (size_t i = 64; i < buf.size(); i++) ASSERT_EQ(buf[i], 0xAB) << i;
    // With room it loads and takes a multiple of 64 bytes.
    std::vector<u8> room(TITLE_LOGO_LIMIT);
    log = captured(2, [&] { used = titleLoadModelInto(&copy, PitemZ_entries[276].filename, room.data(), TITLE_LOGO_LIMIT, nullptr, "logo"); });
    EXPECT_GT(used, 0u) << log;
    EXPECT_EQ(used % 64, 0u);
    EXPECT_NE(copy.RootNode, nullptr);
}

// Compares the whole list of one frame, word by word, with a recorded one, so a change in order,
// count or colour fails. The first frame is drawn at counter 0, where brightness is 0 and both
// primitive colours are therefore black.
TEST_F(TitleIntro, TheDeveloperLogosListIsAGoldenStream) {
    LEVEL_NEEDS_TEST_CART(); // the logo's segment, converted
    u8 logo[TITLE_VORL_BYTES] = {};
    captured(2, [&] { setupDodovoriRovuData(logo); });
    EXPECT_EQ(gunbarrel_mode, 0);
    EXPECT_EQ(g_TitleX, 880.0f);
    titleMatrixSlot = 0;
    dynSwapBuffers();
    Gfx *end = retrieve_display_zezudura_logo(dl_.data());
    // Words holding addresses of this run's memory are only checked for
    // being there.
    constexpr u32 A = 0xADD0ADD0u;
    // Pairs of w0 and w1. A second word of A is a wildcard that accepts any value but zero.
    const std::vector<std::pair<u32, u32>> want = {
        {0xBC000806, A},          {0x01030040, A},          {0xBC00000E, A},          {0xB6000000, 0xFFFFFFFF},
        {0xB7000000, 0x00062200}, {0x01020040, A},          {0x01000040, A},          {0xBC000002, 0x80000040},
        {0x03860010, A},          {0x03880010, A},          {0xFC127E24, 0xFFFFF3F9}, {0xB900031D, 0x00552078},
        {0xBB000001, 0x08000800}, {0xFD100000, 0x02004FE8}, {0xF5100000, 0x07000000}, {0xE6000000, 0},
        {0xF3000000, 0x073FF100}, {0xE7000000, 0},          {0xF5101000, 0},          {0xF2000000, 0x0007C07C},
        {0xFA000000, 0x000000FF}, {0x06000000, 0x020043E8}, {0x06000000, 0x020044B0}, {0xFD100000, 0x02005FF0},
        {0xF5100000, 0x07000000}, {0xE6000000, 0},          {0xF3000000, 0x073FF100}, {0xE7000000, 0},
        {0xF5101000, 0},          {0xF2000000, 0x0007C07C}, {0xFA000000, 0x000000FF}, {0x06000000, 0x02004758},
    };
    // After segment 2, the frame is cleared to black (four commands).
    ASSERT_EQ((size_t)(end - dl_.data()), want.size() + 4);
    EXPECT_TRUE(startsWithBlackClear(dl_.data() + 1));
    for (size_t i = 0; i < want.size(); i++) {
        // Entry 0 is the segment command; the four clear commands follow it and are not in the
        // table, so later entries sit four places on. Entry 20, the first primitive colour, is
        // found at 24 and entry 30, the second, at 34, the places read again below.
        const size_t at = i == 0 ? 0 : i + 4;
        EXPECT_EQ(dl_[at].w0, want[i].first) << i;
        if (want[i].second != A) EXPECT_EQ(dl_[at].w1, want[i].second) << i;
        else EXPECT_NE(dl_[at].w1, 0u) << i;
    }
    EXPECT_EQ(dl_[0].w1, (u32)(uintptr_t)logo) << "segment 2 at the logo";
    // A brighter frame: frame 100 is at full brightness in both parts.
    intro_eye_counter = 100;
    dynSwapBuffers();
    end = retrieve_display_zezudura_logo(dl_.data());
    EXPECT_EQ(dl_[24].w1, 0xFFFFFFFFu);
    EXPECT_EQ(dl_[34].w1, 0xF0D0F0FFu);
    intro_eye_counter = 0;
    dynSwapBuffers();
    retrieve_display_zezudura_logo(dl_.data());
    // One draw counts one frame; the handler's 290-frame wait rests on this.
    EXPECT_EQ(intro_eye_counter, 1);
}

// A cartridge whose developer-logo segment is cut short: the logo is refused,
// so its frames call nothing in segment 2 (unconverted or stale data), while
// the 290 frames and the hand-over to the eye intro run as before.
TEST_F(TitleIntro, ARefusedDeveloperLogoDrawsOnlyTheBlackFrame) {
    LEVEL_NEEDS_TEST_CART();
    uint32_t segSize = 0;
    const u8 *seg = romdataSeg("vorlwarelogo", &segSize);
    ASSERT_NE(seg, nullptr);
    // The segment's offset in the image plus half its size: an image of that length ends in the
    // middle of the segment.
    const uint32_t cut = (uint32_t)(seg - cart.image.data()) + segSize / 2;
    // Applying tables rewrites the texture and demo tables: keep the test's.
    std::vector<image_entry> textures(g_Textures, g_Textures + IMAGE_ENTRY_ROWS);
    // The copies have to cover the complete arrays, because the restore at the end copies back as
    // many bytes as each array holds.
    std::vector<ramrom_struct> demos(ramrom_table, ramrom_table + RAMROM_DEMO_COUNT + 1);
    captured(2, [&] { romdataApplyTablesTo(cart.image.data(), cut); });

    u8 logo[TITLE_VORL_BYTES];
    memset(logo, 0x06, sizeof logo); // stale scratch that reads as list calls
    const std::string log = captured(2, [&] { setupDodovoriRovuData(logo); });
    EXPECT_NE(log.find("qv: romdata: vorlwarelogo NOT in this ROM"), std::string::npos) << log;
    EXPECT_NE(log.find("logo stays black"), std::string::npos) << log;
    intro_eye_counter = 100;
    dynSwapBuffers();
    Gfx *end = retrieve_display_zezudura_logo(dl_.data());
    for (const Gfx *g = dl_.data(); g < end; g++) {
        const u32 op = g->w0 >> 24;
        // Opcode 0x06 calls a list and 0xFD sets a texture address; a top address byte of 0x02
        // means segment 2. The memset above makes a stray call there easy to notice, since the
        // stale bytes would be read as more calls.
        EXPECT_FALSE((op == 0x06 || op == 0xFD) && (g->w1 >> 24) == 0x02)
            << "segment-2 reference " << std::hex << g->w0 << " " << g->w1;
    }
    EXPECT_EQ(intro_eye_counter, 101) << "the frames still count";

    firstRun(true);
    // Runs with the shortened image still applied, so the menu's own init meets the refused logo
    // too. The timing must match the table's row for an intact cartridge: 291 ticks.
    const Outcome o = run(MENU_ZEZUDURA_LOGO, 0);
    EXPECT_EQ(o.tick, 291);
    EXPECT_EQ(o.next, MENU_EYE_INTRO);

    // The full image is applied first and the saved tables are copied over it, since applying
    // rewrites them. Use EXPECT between the cut and this point: a failed ASSERT would return early
    // and leave the cut tables to later tests.
    captured(2, [&] { romdataApplyTablesTo(cart.image.data(), (uint32_t)cart.image.size()); });
    memcpy(g_Textures, textures.data(), sizeof g_Textures);
    memcpy(ramrom_table, demos.data(), sizeof ramrom_table);
}

// --- The eye intro ----------------------------------------------------------------------------

class EyeIntro : public TitleIntro {
protected:
    // Enters the intro before each test. Tests that need cartridge data call the init again after
    // their cart check, to have the models or the picture loaded.
    void SetUp() override {
        TitleIntro::SetUp();
        captured(2, [] { init_menu03_gunbarrel(); });
    }
    // One frame without a press, which admits one new tick and so moves the intro by one step.
    void step() { frame(handlers(MENU_EYE_INTRO), false); }
};

TEST_F(EyeIntro, PhaseLengthsAtOneStepPerTick) {
    EXPECT_EQ(gunbarrel_mode, 2);
    std::vector<int> steps(10, 0);
    for (int i = 0; i < 2000 && gunbarrel_mode != 9; i++) {
        // The phase is read before the step, so the step that changes phase counts for the phase
        // it leaves. The limit of 2000 keeps a stuck phase from hanging the test.
        const u8 m = gunbarrel_mode;
        step();
        steps[m]++;
    }
    ASSERT_EQ(gunbarrel_mode, 9);
    EXPECT_EQ(steps[2], 237);
    EXPECT_EQ(steps[3], 234);
    EXPECT_EQ(steps[4], 21);
    EXPECT_GT(steps[5], 0);
    EXPECT_EQ(steps[6], 108);
    EXPECT_EQ(steps[7], 31);
    EXPECT_EQ(steps[8], 31);
    // Phase 9 ends the intro at the next tick.
    menu_update = -1;
    // Only the tick is run here: the request to leave comes from the tick handler, not from the
    // draw.
    interface_menu03_eye();
    EXPECT_EQ(menu_update, MENU_KELDAROTH_LOGO);
}

// The sight starts at -30 and moves 6 a step, so after step 13 it is at -30 + 78 = 48 and the
// trailing dot, 12 behind, at 36. Until then the dot waits at -100.
TEST_F(EyeIntro, TheTrailingDotJumpsOnTheThirteenthStep) {
    for (int i = 0; i < 12; i++) step();
    EXPECT_EQ(gunbarrelWaveAngle, -6);
    EXPECT_EQ(titleTransitionX, -100.0f);
    step();
    EXPECT_EQ(gunbarrelWaveAngle, 200);
    EXPECT_EQ(g_TitleX, -30.0f + 13 * 6.0f);
    EXPECT_EQ(titleTransitionX, g_TitleX - 12.0f);
}

TEST_F(EyeIntro, NoHeroWhileTheSightIsRightOf600) {
    while (gunbarrel_mode == 2) step();
    int shownRight = 0, shownLeft = 0, framesLeft = 0;
    while (gunbarrel_mode == 3) {
        step();
        // The step that leaves phase 3 belongs to the next phase's rules, so it is not counted on
        // either side.
        if (gunbarrel_mode != 3) break;
        if (g_TitleX >= 600.0f) shownRight += g_TitleHeroDrawn;
        else {
            framesLeft++;
            shownLeft += g_TitleHeroDrawn;
        }
    }
    EXPECT_EQ(shownRight, 0);
    EXPECT_GT(framesLeft, 0);
    // The drawn flag adds 1 per frame, so equal sums mean the hero was shown in each frame left of
    // 600.
    EXPECT_EQ(shownLeft, framesLeft);
}

// The sight after the backdrop: between the backdrop's tint combine and the
// call of the hole list the frame's geometry list, then its pipeline set-up,
// give the disc back its geometry mode and shade combine.
TEST_F(EyeIntro, TheSightTakesTheShadeCombineAfterTheBackdrop) {
    LEVEL_NEEDS_TEST_CART(); // the backdrop picture of the intro's segment
    captured(1, [&] { captured(2, [] { init_menu03_gunbarrel(); }); });
    ASSERT_NE(titleBackdropImage, nullptr);
    while (gunbarrel_mode == 2) step();
    ASSERT_EQ(gunbarrel_mode, 3);
    Gfx *end = frame(handlers(MENU_EYE_INTRO), false);
    const u32 hole = (u32)(uintptr_t)gunbarrelgfxListPointer;
    // Positions in the list, with -1 for not found. Only the first match of each is kept, and the
    // set-up and geometry are looked for only after the tint and before the hole call, so the same
    // commands elsewhere in the frame do not count.
    long tint = -1, holeCall = -1, setup = -1, geometry = -1;
    for (long i = 0; i < end - dl_.data(); i++) {
        const Gfx &g = dl_[i];
        if (g.w0 == 0xFC119623u && g.w1 == 0xFF2FFFFFu && tint < 0) tint = i;
        if (tint >= 0 && holeCall < 0 && g.w0 == 0x06000000u && g.w1 == hole) holeCall = i;
        if (tint >= 0 && holeCall < 0 && geometry < 0 && g.w0 == 0x06000000u &&
            g.w1 == (u32)(uintptr_t)dlZBufferGeometry)
            geometry = i;
        // Either form will do: a call of the set-up list, or its shade combine written straight
        // into the frame.
        if (tint >= 0 && holeCall < 0 && setup < 0 &&
            ((g.w0 == 0x06000000u && g.w1 == (u32)(uintptr_t)dlFastPipelineSetup) ||
             (g.w0 == 0xFCFFFFFFu && g.w1 == 0xFFFE793Cu)))
            setup = i;
    }
    ASSERT_GE(tint, 0) << "the backdrop's tint combine";
    ASSERT_GT(holeCall, tint) << "the sight's hole list after the backdrop";
    EXPECT_GT(setup, tint) << "the shade combine before the hole list";
    EXPECT_GT(geometry, tint) << "the geometry list, the sight's first item";
    EXPECT_EQ(setup, geometry + 1) << "then the pipeline set-up";
    // The set-up list carries that combine.
    bool shade = false;
    // Walks the list to its end command, 0xB8, the only thing that stops this loop.
    for (const Gfx *g = dlFastPipelineSetup; g->w0 != 0xB8000000u; g++)
        shade |= g->w0 == 0xFCFFFFFFu && g->w1 == 0xFFFE793Cu;
    EXPECT_TRUE(shade);
}

TEST_F(EyeIntro, TheHerosTimerMarksAndTheShot) {
    LEVEL_NEEDS_TEST_CART();
    std::string err;
    std::string log = captured(1, [&] { err = captured(2, [] { init_menu03_gunbarrel(); }); });
    log += err;
    ASSERT_NE(chrModelInstance, nullptr) << log;
    ASSERT_NE(gunModelInstance, nullptr) << log;
    // Both links agree: the gun points at the hero exactly when it also has an object instance to
    // hang from.
    EXPECT_EQ(gunModelInstance->attachedto == chrModelInstance, gunModelInstance->attachedto_objinst != nullptr);
    EXPECT_EQ(chrModelInstance->scale, GUNBARREL_HERO_SCALE);
    // The unit tests' stage has no converted animation table: the walk and
    // fire records are checked only when one is there (the run has it).
    ModelAnimation *walk = chrModelInstance->anim;
    if (walk) {
        EXPECT_EQ(modelGetAnimFrame(chrModelInstance), (f32)(walk->unk04 - 68)) << "68 frames before the end";
    }
    Mtxf base;
    matrix_4x4_set_identity(&base);
    int shots = 0, shotCall = 0;
    // 120 calls at two ticks each bring the timer to 240. The shot at 230 therefore falls on call
    // 230 / 2 = 115, and the timer takes only even values, so 138 is the first one seen after 137.
    for (int call = 1; call <= 120; call++) {
        dynSwapBuffers();
        titleDrawIntroCharacter(dl_.data(), 2, &base);
        // The flag must be up for a single call; if it stayed up, shots would exceed 1 and
        // shotCall would be the last such call.
        if (g_TitleShotFrame) {
            shots++;
            shotCall = call;
        }
        if (walk && gunbarrelTimer == 138) {
            EXPECT_NE(chrModelInstance->anim, walk) << "the fire animation from 137";
        }
        if (walk && gunbarrelTimer == 212) {
            EXPECT_EQ(chrModelInstance->newspeed, 1.6f) << "the ramp at 212";
        }
    }
    EXPECT_EQ(gunbarrelTimer, 240) << "two animation ticks a call";
    EXPECT_EQ(shots, 1);
    EXPECT_EQ(shotCall, 115) << "the shot at 230";
    clearChrGunModelInstances();
    EXPECT_EQ(chrModelInstance, nullptr);
}

// Drawing again without a new admitted tick, as when a frame is repeated, must leave the position
// and the step count alone.
TEST_F(EyeIntro, NoStepWithoutANewTick) {
    for (int i = 0; i < 5; i++) step();
    const f32 x = g_TitleX;
    const u32 steps = g_TitleIntroSteps;
    for (int i = 0; i < 3; i++) {
        dynSwapBuffers();
        renderGunbarrelEyeIntroSequence(dl_.data());
    }
    EXPECT_EQ(g_TitleX, x);
    EXPECT_EQ(g_TitleIntroSteps, steps);
    step();
    // One step and not four: the repeated draws are not made up for later.
    EXPECT_EQ(g_TitleIntroSteps, steps + 1);
}

TEST_F(EyeIntro, TheClampHoldsInPhasesThreeToSeven) {
    // Values on both sides of each edge, 2 and 3 and then 7 and 8, as well as the ends of the
    // range.
    const std::pair<u8, bool> cases[] = {{0, false}, {2, false}, {3, true}, {5, true}, {7, true}, {8, false}, {9, false}};
    for (auto c : cases) {
        gunbarrel_mode = c.first;
        EXPECT_EQ(portGunbarrelClampPhase(), c.second) << (int)c.first;
    }
}

// The scratch block is shared by offset: the first list at 0, the hole's list at 512 with 256
// bytes, the picture from 768. A list that outgrows its part would run into the next one.
TEST_F(EyeIntro, TheScratchLayoutAndTheHole) {
    u8 *buf = ptr_logo_and_walletjarn_DL;
    EXPECT_EQ((u8 *)barrelDisplayListPtr, buf);
    EXPECT_EQ((u8 *)gunbarrelgfxListPointer, buf + 512);
    EXPECT_EQ(titleBackdropImage, buf + 768);
    Vertex v[32];
    // 30 vertices are one at the top, 14 mirrored pairs and one at the bottom. Height runs from
    // -64 to 64 while the shade falls from 254 to 32.
    ASSERT_EQ(createGunbarrelRenderHole(v, 30), 30);
    EXPECT_EQ(v[0].coord[0], 0);
    EXPECT_EQ(v[0].coord[1], -64);
    EXPECT_EQ(v[0].rgba[0], 254);
    EXPECT_EQ(v[29].coord[1], 64);
    EXPECT_EQ(v[29].rgba[0], 32);
    EXPECT_EQ(v[1].coord[0], -v[2].coord[0]) << "mirrored pairs";
    // The strip: two batches of 16, overlapping by two.
    Gfx list[64];
    // A strip of 30 vertices has 28 triangles. Each batch of 16 gives 14, and the second starts
    // two vertices back, at 14, so that no triangle is lost at the seam: 14 + 14 = 28.
    Gfx *end = createGunbarrelHoleDL(list, v, 30);
    int vtx = 0, tris = 0;
    for (Gfx *g = list; g < end; g++) {
        vtx += (g->w0 >> 24) == 0x04;
        tris += (g->w0 >> 24) == 0xBF;
    }
    EXPECT_EQ(vtx, 2);
    EXPECT_EQ(tris, 28);
    // The returned pointer is one past the last command, so the end command is the one just before
    // it.
    EXPECT_EQ(end[-1].w0 >> 24, 0xB8u);
}

}  // namespace
