// Cheats: the ring of presses and its matching, what a cheat does on and off
// per situation, the toggle cheats ending with the stage, the unlocks written
// to a save folder, and ids outside the table.
#include <gtest/gtest.h>

#include "debugmenu.h"
#include "game/files/savefile.h"
#include "game/menu/lang.h"
#include "game/menu/menu_frontend.h"
#include "game/menu/mpsetup.h"
#include "game/player/ammo.h"
#include "game/player/cheat.h"
#include "game/player/cheat_sequences.h"
#include "game/player/inventory.h"
#include "game/player/jarnfade.h"
#include "port_eeprom.h"
#include "port_joy.h"
#include "game/level/lvl_internal.h"
#include "player/items_fixture.h"

#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr u16 kA = 0x8000, kB = 0x4000, kZ = 0x2000, kL = 0x0020, kCUp = 0x0008;

class Cheats : public ItemsTest {
protected:
    void SetUp() override {
        ItemsTest::SetUp();
        savedStage = lvlGetCurrentStageToLoad();
        lvlTestSetStageToLoad(57);
        joyTestReset();
        initCheatTextBuffer();
        hudmsgBottomReset();
        savedVisible = g_VisibleToGuardsFlag;
        g_VisibleToGuardsFlag = 1;
        set_debug_VisCVG_flag(0);
        set_debug_fast_jarn_flag(0);
        jarninvSetAllGunsFlag(0);
    }
    void TearDown() override {
        portSndKillAllSfx(nullptr);  // the unlocks' confirmation sounds leave no state behind
        initCheatTextBuffer();
        joyTestReset();
        hudmsgBottomReset();
        set_debug_VisCVG_flag(0);
        set_debug_fast_jarn_flag(0);
        set_debug_testingmanpos_flag(0);
        jarninvSetAllGunsFlag(0);
        setAnimationRate(1.0f);
        g_VisibleToGuardsFlag = savedVisible;
        lvlTestSetStageToLoad(savedStage);
        ItemsTest::TearDown();
    }
    // One tick of pad 0 with these buttons held and pressed.
    static void tick(u16 held, u16 pressed) {
        g_ConnectedControllers = 1;
        g_ContDataPtr->samples[g_ContDataPtr->curlast].pads[0].button = held;
        g_ContDataPtr->buttonspressed[0] = pressed;
        cheatButtonSampleInput();
        g_ContDataPtr->samples[g_ContDataPtr->curlast].pads[0].button = 0;
        g_ContDataPtr->buttonspressed[0] = 0;
    }
    // One press of a button (with L or R held when the mask has them).
    static void press(u16 mask) {
        const u16 shoulders = mask & 0x30;
        tick(mask, mask & (u16)~shoulders);
        tick(0, 0);
    }
    static void enter(s32 id) {
        for (s32 i = 0; i < CHEAT_SEQUENCE_COUNT; i++) {
            if (kCheatSequenceIds[i] != id) continue;
            for (u16 b : kCheatSequences[i]) press(b);
            return;
        }
        ADD_FAILURE() << "no sequence for " << id;
    }
    s32 savedVisible = 1, savedStage = 0;
};

// The sequences: 49 of them, all different, each a single button (no START,
// no Z) with L or R at most; the table's rows name exactly those ids.
TEST_F(Cheats, TableRowsAndSequences) {
    std::set<std::vector<u16>> seen;
    s32 withSequence = 0;
    for (s32 i = 0; i < CHEAT_COUNT - 1; i++) {
        const CheatInfo &r = g_CheatInfo[i];
        EXPECT_EQ(r.cheat_id, i + 1);
        if (!r.cheatbuttons) {
            EXPECT_EQ(r.requiredInputCount, 0) << i + 1;
            continue;
        }
        withSequence++;
        EXPECT_EQ(r.requiredInputCount, 10) << i + 1;
        std::vector<u16> s(r.cheatbuttons, r.cheatbuttons + 10);
        EXPECT_TRUE(seen.insert(s).second) << i + 1;
        for (u16 b : s) {
            const u16 face = b & (u16)~0x30;
            EXPECT_EQ(__builtin_popcount(face), 1) << i + 1;
            EXPECT_EQ(face & (kZ | 0x1000), 0) << i + 1;
        }
    }
    EXPECT_EQ(withSequence, 49);
    EXPECT_EQ(g_CheatInfo[CHEAT_COUNT - 1].cheat_id, 0);
    EXPECT_EQ(g_CheatInfo[CHEAT_LINEMODE - 1].maskfield, 0x02u | 0x04u | 0x20u | 0x40u);
    EXPECT_TRUE(cheatCheckIfMPCheat(CHEAT_INVINCIBILITY));
    EXPECT_FALSE(cheatCheckIfMPCheat(CHEAT_ALLGUNS));
    langSetTextForTest(0xB028, "default");
    langSetTextForTest(0xB001, "all guns");
    EXPECT_STREQ(cheatGetMenuTextPointer(CHEAT_ALLGUNS), "all guns");
    EXPECT_STREQ(cheatGetMenuTextPointer(CHEAT_MAXAMMO), "default");
}

// What one tick's buttons do to the ring: a single new button is recorded
// with the held shoulders; two at once or another face button (Z too) held
// empties it; a shoulder alone does nothing.
TEST_F(Cheats, RingRecordsSinglePressesWithShoulders) {
    struct Row {
        const char *what;
        u16 held, pressed;
        int count;    // presses in the ring afterwards (two before)
        u16 stored;   // the last press stored, when count is 3
    };
    const Row rows[] = {
        {"A alone", kA, kA, 3, kA},
        {"L held, A pressed", kL | kA, kA, 3, kL | kA},
        {"L and A pressed together", kL | kA, kL | kA, 3, kL | kA},
        {"Z held, A pressed", kZ | kA, kA, 0, 0},
        {"A and B at once", kA | kB, kA | kB, 0, 0},
        {"B held, A pressed", kB | kA, kA, 0, 0},
        {"L alone", kL, kL, 2, 0},
        {"nothing", 0, 0, 2, 0},
    };
    for (const Row &r : rows) {
        disableOnscreenCheatText();
        press(kCUp);
        press(kCUp);
        tick(r.held, r.pressed);
        player *p = g_CurrentPlayer;
        EXPECT_EQ(p->cheatInputCount, r.count) << r.what;
        if (r.count == 3) {
            EXPECT_EQ(p->cheatInputBuffer[(p->cheatInputBufferIndex + 19) % 20], r.stored) << r.what;
        }
    }
}

// Only the last ten presses count, however many came before (the ring wraps
// past twenty), and a matched sequence empties the ring.
TEST_F(Cheats, SequenceMatchesAfterOlderPresses) {
    for (int older : {0, 3, 17}) {
        g_CurrentPlayer->cheatJarnInvincible = 0;
        initCheatTextBuffer();
        disableOnscreenCheatText();
        for (int i = 0; i < older; i++) press(kCUp);
        enter(CHEAT_INVINCIBILITY);
        EXPECT_EQ(g_CurrentPlayer->cheatJarnInvincible, 1) << older;
        EXPECT_TRUE(cheatIsActive(CHEAT_INVINCIBILITY)) << older;
        EXPECT_EQ(g_CurrentPlayer->cheatInputCount, 0) << older;
    }
}

// Entered sequences by situation: a second entry turns a cheat off, except
// for a one-shot cheat, which acts again; a solo-only cheat does nothing in
// a match.
TEST_F(Cheats, EnteredSequencesBySituation) {
    langSetTextForTest(0xB011, "max ammo");
    // Invincibility twice: on, then off.
    enter(CHEAT_INVINCIBILITY);
    EXPECT_EQ(g_CurrentPlayer->cheatJarnInvincible, 1);
    enter(CHEAT_INVINCIBILITY);
    EXPECT_EQ(g_CurrentPlayer->cheatJarnInvincible, 0);
    EXPECT_FALSE(cheatIsActive(CHEAT_INVINCIBILITY));
    // Max ammo twice fills twice and never keeps an active bit.
    for (int n = 1; n <= 2; n++) {
        give_cur_player_ammo(1, 0);
        const s32 shown = g_HudMsgBottomShown;
        enter(CHEAT_MAXAMMO);
        EXPECT_EQ(check_cur_player_ammo_amount_in_inventory(1), get_max_ammo_for_type(1)) << n;
        EXPECT_EQ(g_HudMsgBottomShown, shown + 1) << n;
        EXPECT_STREQ(g_HudMsgBottomText, "max ammo");
        EXPECT_FALSE(cheatIsActive(CHEAT_MAXAMMO));
    }
    // All guns is solo only: nothing in a match.
    players(2);
    set_cur_player(0);
    enter(CHEAT_ALLGUNS);
    EXPECT_FALSE(jarninvGetAllGunsFlag());
    EXPECT_FALSE(cheatIsActive(CHEAT_ALLGUNS));
    // Line mode in a match is global: on for both players.
    enter(CHEAT_LINEMODE);
    EXPECT_EQ(get_debug_VisCVG_flag(), 1);
    EXPECT_EQ(g_CheatPlayerTextRelated[CHEAT_LINEMODE], 3);
}

// Turning on and off by id: the actions and the active bits.
TEST_F(Cheats, OnAndOffActions) {
    struct Row {
        s32 id;
        std::function<bool()> on, off;
    };
    player *p = g_CurrentPlayer;
    const Row rows[] = {
        {CHEAT_LINEMODE, [] { return get_debug_VisCVG_flag() == 1; }, [] { return get_debug_VisCVG_flag() == 0; }},
        {CHEAT_INVISIBILITY, [] { return g_VisibleToGuardsFlag == 0; }, [] { return g_VisibleToGuardsFlag == 1; }},
        {CHEAT_TURBO_MODE, [] { return get_debug_fast_jarn_flag() == 1; },
         [] { return get_debug_fast_jarn_flag() == 0; }},
        {CHEAT_ALLGUNS, [] { return jarninvGetAllGunsFlag() != 0; }, [] { return jarninvGetAllGunsFlag() == 0; }},
        {CHEAT_DEBUG_POS, [] { return get_debug_testingmanpos_flag() == 1; },
         [] { return get_debug_testingmanpos_flag() == 0; }},
        {CHEAT_FAST_ANIMATION, [] { return getAnimationRate() == 4.0f; }, [] { return getAnimationRate() == 4.0f; }},
        {CHEAT_2X_HEALTH, [p] { return p->actual_health == 2.0f && p->jarnhealth == 1.0f; },
         [p] { return p->actual_health == 2.0f; }},
    };
    p->actual_health = 1.0f;
    for (const Row &r : rows) {
        cheatButtonHandleCheatsTurnedOn(r.id);
        EXPECT_TRUE(r.on()) << r.id;
        const bool oneShot = g_CheatInfo[r.id - 1].maskfield & CHEAT_MASK_SHOW_TEXT;
        EXPECT_EQ(cheatIsActive(r.id) != 0, !oneShot) << r.id;
        cheatButtonHandleCheatsTurnedOff(r.id);
        EXPECT_TRUE(r.off()) << r.id;
        EXPECT_FALSE(cheatIsActive(r.id)) << r.id;
    }
    // A tiny player in solo: half height, back to 1.0 when turned off.
    g_playerPerm->player_perspective_height = 1.0f;
    cheatButtonHandleCheatsTurnedOn(CHEAT_TINY_JARN);
    EXPECT_EQ(g_playerPerm->player_perspective_height, 0.5f);
    cheatButtonHandleCheatsTurnedOff(CHEAT_TINY_JARN);
    EXPECT_EQ(g_playerPerm->player_perspective_height, 1.0f);
}

// The doubled-weapon cheats give the pair alone: the single weapon is not
// added beside it.
TEST_F(Cheats, DoubledWeaponsAddJustThePair) {
    const struct {
        s32 id, item;
    } rows[] = {{CHEAT_2X_ROCKET_LAUNCHER, ITEM_ROCKETLAUNCH}, {CHEAT_2X_GRENADE_LAUNCHER, ITEM_GRENADELAUNCH},
                {CHEAT_2X_RCP90, ITEM_FNP90},           {CHEAT_2X_THROWING_KNIFE, ITEM_THROWKNIFE},
                {CHEAT_2X_HUNTING_KNIFE, ITEM_KNIFE},    {CHEAT_2X_LASER, ITEM_LASER}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.id);
        cheatButtonHandleCheatsTurnedOn(r.id);
        EXPECT_TRUE(jarninvHasDualWeapon(r.item, r.item));
        EXPECT_FALSE(jarninvHasInvItem(r.item));
        cheatButtonHandleCheatsTurnedOff(r.id);
    }
}

// Ids outside 1-77 do nothing.
TEST_F(Cheats, IdsOutsideTheTableDoNothing) {
    const u8 before[CHEAT_MASK_BYTES] = {};
    for (s32 id : {-1, 0, 78, 83, 255, 100000}) {
        cheatButtonHandleCheatsTurnedOn(id);
        cheatButtonTurnOnCheatForPlayers(id);
        EXPECT_FALSE(cheatIsActive(id)) << id;
        cheatButtonHandleCheatsTurnedOff(id);
        EXPECT_FALSE(cheatCheckIfMPCheat(id)) << id;
    }
    EXPECT_EQ(memcmp(before, g_CheatPlayerTextRelated, sizeof before), 0);
}

// Stage end turns the toggle cheats off for every player; the others stay.
TEST_F(Cheats, TogglesEndWithTheStage) {
    players(2);
    set_cur_player(1);
    for (s32 id : {CHEAT_LINEMODE, CHEAT_INVISIBILITY, CHEAT_GROB_MODE, CHEAT_INVINCIBILITY})
        cheatButtonHandleCheatsTurnedOn(id);
    set_cur_player(0);
    cheatButtonHandleCheatsTurnedOn(CHEAT_INVINCIBILITY);
    set_cur_player(1);
    cheatDisableAllCheats();
    EXPECT_EQ(get_cur_playernum(), 1);
    EXPECT_EQ(g_CheatPlayerTextRelated[CHEAT_LINEMODE], 0);
    EXPECT_EQ(g_CheatPlayerTextRelated[CHEAT_INVISIBILITY], 0);
    EXPECT_EQ(get_debug_VisCVG_flag(), 0);
    EXPECT_EQ(g_VisibleToGuardsFlag, 1);
    EXPECT_EQ(g_CheatPlayerTextRelated[CHEAT_GROB_MODE], 3);
    EXPECT_EQ(g_CheatPlayerTextRelated[CHEAT_INVINCIBILITY], 3);
    EXPECT_EQ(playerGetRecord(0)->cheatJarnInvincible, 1);
    EXPECT_EQ(playerGetRecord(1)->cheatJarnInvincible, 1);
}

// With two players the tiny cheat from the match options halves both once;
// a cheat without the match bit is not turned on for a match; a per-player
// cheat is turned on for each player.
TEST_F(Cheats, MatchOptionsTurnOnOnce) {
    players(2);
    // Each player stands at the eye height of the character played.
    for (s32 i = 0; i < 2; i++) {
        g_playerPlayerData[i].player_perspective_height = get_player_mp_char_height(i);
        playerGetRecord(i)->collision_info.collision_radius = 30.0f;
    }
    set_cur_player(1);
    cheatButtonTurnOnCheatForPlayers(CHEAT_TINY_JARN);
    EXPECT_EQ(get_cur_playernum(), 1);
    for (s32 i = 0; i < 2; i++) {
        EXPECT_EQ(g_playerPlayerData[i].player_perspective_height, 0.5f * get_player_mp_char_height(i)) << i;
        EXPECT_EQ(playerGetRecord(i)->collision_info.collision_radius, 15.0f) << i;
    }
    cheatButtonTurnOnCheatForPlayers(CHEAT_ALLGUNS);
    EXPECT_FALSE(jarninvGetAllGunsFlag());
    cheatButtonTurnOnCheatForPlayers(CHEAT_INVINCIBILITY);
    EXPECT_EQ(g_CheatPlayerTextRelated[CHEAT_INVINCIBILITY], 3);
    EXPECT_EQ(playerGetRecord(0)->cheatJarnInvincible, 1);
    EXPECT_EQ(playerGetRecord(1)->cheatJarnInvincible, 1);
    EXPECT_EQ(get_cur_playernum(), 1);
}

// The unlocks write to the selected save folder (in a temporary directory):
// the cheat bank's bits, and stage n only when exactly n - 1 of stages
// 0 .. n-1 are done (never stage 0).
class CheatUnlocks : public Cheats {
protected:
    void SetUp() override {
        Cheats::SetUp();
        char tmpl[] = "/tmp/qvcheat.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        eepromTestSetRoot(dir_.c_str());
        eepromResetForTest();
        memset(saves, 0, sizeof saves);
        fileResetRamRomSave();
        savedFolder = selected_folder_num;
        selected_folder_num = 0;
        // A new save file: the folders made at start-up.
        ::testing::internal::CaptureStderr();
        fileValidateSaves();
        ::testing::internal::GetCapturedStderr();
    }
    void TearDown() override {
        eepromTestSetRoot(nullptr);
        eepromResetForTest();
        memset(saves, 0, sizeof saves);
        selected_folder_num = savedFolder;
        std::filesystem::remove_all(dir_);
        Cheats::TearDown();
    }
    static s32 time(s32 stage) {
        return fileGetSaveStageDifficultyTime(fileGetSaveForFoldernum(0), stage, DIFFICULTY_AGENT);
    }
    std::string dir_;
    s32 savedFolder = 0;
};

TEST_F(CheatUnlocks, CheatBitsAndStages) {
    cheatButtonHandleCheatsTurnedOn(CHEAT_UNLOCK_PAINTBALL + 3);
    ASSERT_NE(fileGetSaveForFoldernum(0), nullptr);
    EXPECT_TRUE(portFileGetIsCheatUnlockedRaw(fileGetSaveForFoldernum(0), 3));
    EXPECT_FALSE(portFileGetIsCheatUnlockedRaw(fileGetSaveForFoldernum(0), 4));
    EXPECT_FALSE(cheatIsActive(CHEAT_UNLOCK_PAINTBALL + 3));

    // Stage 0's cheat does nothing.
    cheatButtonHandleCheatsTurnedOn(CHEAT_UNLOCK_STAGE_FIRST);
    EXPECT_EQ(time(0), 0);

    struct Row {
        int done;  // stages 0 .. done-1 completed before
        bool opens;
    };
    for (const Row &r : {Row{3, false}, Row{4, true}, Row{5, false}}) {
        fileInitializeAllTimes(fileGetSaveForFoldernum(0));
        for (s32 s = 0; s < r.done; s++) fileUnlockStageInFolderAtDifficulty(0, s, DIFFICULTY_AGENT, 100);
        const s32 before = time(4);
        cheatButtonHandleCheatsTurnedOn(CHEAT_UNLOCK_STAGE_FIRST + 5);
        // Opened: stage 4 completed with the longest time there is.
        if (r.opens) {
            EXPECT_EQ(before, 0);
            EXPECT_GT(time(4), 100) << r.done;
        } else {
            EXPECT_EQ(time(4), before) << r.done;
        }
        EXPECT_EQ(fileGetSaveStageCompletedForDifficulty(fileGetSaveForFoldernum(0), 5, DIFFICULTY_AGENT), 0);
    }
    // The file on disk holds the unlocks.
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/Data/Saves/eeprom.bin"));

    // In the front end only the menus' sequences work: an unlock does, the
    // invincibility sequence does not.
    lvlTestSetStageToLoad(LEVEL_FRONT_END);
    enter(CHEAT_UNLOCK_PAINTBALL + 7);
    EXPECT_TRUE(portFileGetIsCheatUnlockedRaw(fileGetSaveForFoldernum(0), 7));
    enter(CHEAT_INVINCIBILITY);
    EXPECT_FALSE(cheatIsActive(CHEAT_INVINCIBILITY));
    lvlTestSetStageToLoad(57);

    // No valid folder: nothing is written.
    selected_folder_num = -1;
    cheatButtonHandleCheatsTurnedOn(CHEAT_UNLOCK_PAINTBALL + 5);
    EXPECT_FALSE(portFileGetIsCheatUnlockedRaw(fileGetSaveForFoldernum(0), 5));
}

} // namespace
