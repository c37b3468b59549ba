// Stage load and unload: the stage table, the order of the load steps, the
// front end's short path, the load switches, the players' records and the
// difficulty factors.
#include "level/level_fixture.h"

#include "deb.h"
#include "debugmenu.h"
#include "game/level/bg.h"
#include "game/level/lvl.h"
#include "game/level/lvl_internal.h"
#include "game/menu/menu.h"
#include "game/model/modelinst.h"
#include "game/player/cheat.h"
#include "game/player/player.h"


namespace {

TEST(StageTable, RowsAndTheUnknownStage) {
    EXPECT_EQ(LEVELINFO_ROWS, 38);
    const levelentry *bgx = lvlGetLevelEntry(57);
    EXPECT_STREQ(bgx->bg_seg_filename, "bg/bgx.seg");
    EXPECT_STREQ(bgx->bg_stan_filename, "TbgxZ");
    EXPECT_EQ(bgx->levelscale, 0.9428571f);
    EXPECT_EQ(bgx->visibility, 1.0f);
    EXPECT_EQ(lvlGetLevelEntry(33)->visibility, 0.2f);
    EXPECT_EQ(lvlGetLevelEntry(90), &levelinfotable[0]);
    EXPECT_EQ(lvlGetLevelEntry(-1)->levelID, 9);
    for (int i = 1; i < LEVELINFO_ROWS; i++) EXPECT_NE(levelinfotable[i].levelID, levelinfotable[i - 1].levelID);
}

using StageLoad = LevelTest;

TEST_F(StageLoad, StepsComeInTheirOrder) {
    load(57, 2);
    std::vector<std::string> t = trace();
    // The world before the setup file, guards and bodies before it too, the
    // players after it, and the load's own end last of all.
    expectOrder(t, {"sndSetScalerApplyVolumeAllSfxSlot", "load_font_tables",
                    "load_bg_file", "set_missionstate_for_stage", "something_with_stage_objectives",
                    "vtxstoreAllocate", "init_guards", "bodiesReset", "proplvreset2", "glassAllocShardPool",
                    "init_path_table_links", "jarnviewPlayerBeginLife", "portVehicleCarryReset"});
    // Each player is set up in turn; player 0 is current again at the end.
    EXPECT_EQ(debStandinCalls("jarnviewPlayerBeginLife"), 2);
    EXPECT_EQ(get_cur_playernum(), 0);
    EXPECT_EQ(t.back(), "portVehicleCarryReset");
    EXPECT_EQ(lvlGetCurrentStageToLoad(), 57);
    EXPECT_EQ(get_room_data_float1(), 0.9428571f);
    EXPECT_EQ(g_PortCheatCountdown, 60);
    EXPECT_EQ(g_PortSpawnWepCountdown, 120);
    EXPECT_EQ(g_ClockTimer, 1);
    EXPECT_EQ(lvlGetDrawWorldFlag(), 1);
    EXPECT_EQ(g_ModelIsLvResetting, 0); // the model manager is told the load has ended
}

TEST_F(StageLoad, FrontEndTakesTheShortPath) {
    g_PortCheatCountdown = 0;
    load(LEVEL_FRONT_END, 1);
    std::vector<std::string> t = trace();
    EXPECT_GE(at(t, "init_menus_or_reset"), 0);
    for (const char *absent : {"load_bg_file", "jarnviewPlayerBeginLife", "init_path_table_links",
                               "set_missionstate_for_stage"})
        EXPECT_EQ(at(t, absent), -1) << absent;
    EXPECT_GT(at(t, "disableOnscreenCheatText"), at(t, "proplvreset2"));
    EXPECT_EQ(g_PortCheatCountdown, 60);
}

TEST_F(StageLoad, CheatsSwitchFindsRocketsInAnyCase) {
    struct Row {
        const char *value;
        bool rockets;
    };
    const Row rows[] = {{"ROCKETS,foo", true}, {"foo,RoCkEtS", true}, {"rocket", false}, {"", false}};
    for (const Row &r : rows) {
        g_CheatActivated[CHEAT_ENEMY_ROCKETS] = 0;
        g_AppendCheatSinglePlayer = 0;
        cheatDisableAllCheats();
        setEnv("QV_CHEATS", r.value);
        load(57, 1);
        EXPECT_EQ(g_CheatActivated[CHEAT_ENEMY_ROCKETS] != 0, r.rockets) << r.value;
        // Turned on at load, so guards made from the setup carry rockets.
        EXPECT_EQ(cheatIsActive(CHEAT_ENEMY_ROCKETS) != 0, r.rockets) << r.value;
    }
}

TEST_F(StageLoad, DebugPositionSwitch) {
    struct Row {
        const char *value;
        int flag;
    };
    const Row rows[] = {{"0", 0}, {"", 0}, {"1", 1}, {"yes", 1}};
    for (const Row &r : rows) {
        set_debug_testingmanpos_flag(0);
        setEnv("QV_DEBUGPOS", r.value);
        load(57, 1);
        EXPECT_EQ(get_debug_testingmanpos_flag(), r.flag) << "'" << r.value << "'";
    }
    set_debug_testingmanpos_flag(0);
}

TEST_F(StageLoad, PlayerRecordsOfAHarrunMatch) {
    scenario = SCENARIO_HARRUN;
    g_PlayerData[3].shortest_inning = 5;
    g_PlayerData[3].kill_counts[1] = 4;
    load(57, 2);
    for (int i = 0; i < MAX_PLAYER_COUNT; i++) {
        EXPECT_EQ(g_PlayerData[i].handicap, 200.0f) << "player " << i << ", present or not";
        EXPECT_EQ(g_PlayerData[i].min_time_between_kills, 0x7fffffff);
        EXPECT_EQ(g_PlayerData[i].shortest_inning, 0x7fffffff);
        EXPECT_EQ(g_PlayerData[i].kill_counts[1], 0);
        EXPECT_EQ(g_PlayerData[i].distance_traveled, 0.0f);
    }
    scenario = 0;
    load(57, 1);
    EXPECT_EQ(g_PlayerData[2].handicap, 1.0f);
}

TEST_F(StageLoad, DifficultyFactors) {
    struct Row {
        int diff;
        float healthArmor;
        float health, damage, accuracy, reaction, explosion, ammo, weight;
    };
    const Row rows[] = {
        {0, 0.6f, 2, 0.5f, 0.6f, 0.2f, 0.25f, 2, 1.5f},
        {0, 0.125f, 2, 0.25f, 0.6f, 0.2f, 0.125f, 2, 1.5f},
        {0, 0.3625f, 2, 0.375f, 0.6f, 0.2f, 0.1875f, 2, 1.5f},  // f = 0.75
        {0, 1.5f, 2, 0.5f, 0.6f, 0.2f, 0.25f, 2, 1.5f},
        {1, 1.0f, 1, 0.75f, 0.75f, 0.5f, 0.75f, 1.5f, 0.75f},
        {2, 1.0f, 1, 1, 1, 1, 1, 1, 0.2f},
        {3, 1.0f, 1, 1, 1, 1, 1, 1, 1},
    };
    for (const Row &r : rows) {
        lvlSetSelectedDifficulty(r.diff);
        g_PlayerStandinHealth = r.healthArmor;
        g_PlayerStandinArmor = 0.0f;
        lvlSetMultipliersForDifficulty();
        SCOPED_TRACE(::testing::Message() << "difficulty " << r.diff << " s " << r.healthArmor);
        EXPECT_EQ(g_AiHealthModifier, r.health);
        EXPECT_NEAR(g_AiDamageModifier, r.damage, 1e-6f);
        EXPECT_NEAR(g_AutogunDamageScalar, r.damage, 1e-6f);
        EXPECT_EQ(g_AiAccuracyModifier, r.accuracy);
        EXPECT_EQ(g_AiReactionSpeed, r.reaction);
        EXPECT_NEAR(g_SpExplosionDamageMult, r.explosion, 1e-6f);
        EXPECT_EQ(g_SoloAmmoMultiplier, r.ammo);
        EXPECT_EQ(difficulty, r.weight);
    }
    // Any other value leaves the factors as they were.
    lvlSetSelectedDifficulty(2);
    lvlSetMultipliersForDifficulty();
    lvlSetSelectedDifficulty(4);
    lvlSetMultipliersForDifficulty();
    EXPECT_EQ(difficulty, 0.2f);
}

TEST_F(StageLoad, UnloadLogsTheKilledSounds) {
    load(57, 1);
    std::string out = captured(2, [] { lvlUnloadStageTextData(); });
    EXPECT_NE(out.find("qv: snd: stage unload - 0 live sfx state(s) killed (0 with a voice)\n"), std::string::npos)
        << out;
    std::vector<std::string> t = trace();
    EXPECT_GT(at(t, "cleanup_rooms"), at(t, "cheatDisableAllCheats"));
    EXPECT_GE(at(t, "langClearBank"), 0);
}

} // namespace
