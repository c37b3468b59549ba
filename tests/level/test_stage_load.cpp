// Stage load and unload: the stage table, the order of the load steps, the
// front end's short path, the load switches, the players' records, the
// difficulty factors, and the stage's collision tiles with the spawn on them.
#include "level/level_fixture.h"

#include "game/level/fog.h"
#include "game/level/glass.h"
#include "game/level/light.h"
#include "level/stan_fixture.h"

#include "deb.h"
#include "debugmenu.h"
#include "game/files/file.h"
#include "game/input/ramrom.h"
#include "game/level/bg.h"
#include "game/level/lvl.h"
#include "game/level/lvl_internal.h"
#include "game/level/stan.h"
#include "game/model/vtxstore.h"
#include "game/menu/menu.h"
#include "game/model/image.h"
#include "game/model/modelinst.h"
#include "game/player/cheat.h"
#include "game/player/player.h"
#include "game/prop/objmove.h"
#include "game/prop/setupfile.h"
#include "romdata.h"
#include "romfile_convert.h"

#include "../../tools/testcart_levels.h"

#include <stdio.h>
#include <string.h>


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
    light_fixture_table[7].room_index = 3; // a fixture of an earlier stage
    static VehichleRecord staleTruck;
    s_portVehicleCarry[3].truck = &staleTruck; // a carry of an earlier stage
    g_BgRoomInfo[2].room_rendered = g_BgRoomInfo[3].room_neighbor_to_rendered = 1; // rooms an earlier stage drew
    g_BgNumberOfRoomsDrawn = 1;
    load(57, 2);
    std::vector<std::string> t = trace();
    // The world before the setup file, guards and bodies before it too, the
    // players after it, and the load's own end last of all.
    expectOrder(t, {"sndSetScalerApplyVolumeAllSfxSlot", "load_font_tables", "set_missionstate_for_stage",
                    "something_with_stage_objectives", "init_guards", "bodiesReset", "proplvreset2",
                    "init_path_table_links", "jarnviewLoadSetupIntroSection"});
    // Each player is set up in turn; player 0 is current again at the end.
    EXPECT_EQ(debCallCount("jarnviewLoadSetupIntroSection"), 2);
    EXPECT_EQ(get_cur_playernum(), 0);
    // The load's own end empties the vehicle carry slots.
    EXPECT_EQ(s_portVehicleCarry[3].truck, nullptr);
    EXPECT_EQ(lvlGetCurrentStageToLoad(), 57);
    EXPECT_EQ(get_room_data_float1(), 0.9428571f);
    EXPECT_EQ(g_PortCheatCountdown, 60);
    EXPECT_EQ(g_PortSpawnWepCountdown, 120);
    EXPECT_EQ(g_ClockTimer, 1);
    EXPECT_EQ(lvlGetDrawWorldFlag(), 1);
    EXPECT_EQ(g_ModelIsLvResetting, 0); // the model manager is told the load has ended
    // Two players: the smaller deformation store and the larger decal store.
    EXPECT_EQ(g_VtxStores[VTXSTORE_DEFORM].numVertices, 1000);
    EXPECT_EQ(g_VtxStores[VTXSTORE_DECAL].numVertices, 6000);
    // The world's effect tables: fixtures emptied, the shard pool of two
    // players, and the generic two-player environment once play starts.
    EXPECT_EQ(light_fixture_table[7].room_index, 0);
    EXPECT_EQ(glassShardPoolSize(), 100);
    // No room is seen before the stage's own first view: a spawn's on-screen
    // test in the first tick would otherwise read a view matrix not yet made.
    EXPECT_EQ(getROOMID_isRendered(2), 0);
    EXPECT_EQ(getROOMID_isNeighborToRendered(3), 0);
    EXPECT_EQ(g_BgNumberOfRoomsDrawn, 0);
    ASSERT_NE(g_EnvironmentMainp, nullptr);
    EXPECT_EQ(g_EnvironmentMainp->Id, 200u);
}

TEST_F(StageLoad, FrontEndTakesTheShortPath) {
    g_PortCheatCountdown = 0;
    light_fixture_table[7].room_index = 3;
    current_menu = MENU_MODE_SELECT;
    spectrum_related_flag = 0;
    load(LEVEL_FRONT_END, 1);
    EXPECT_EQ(light_fixture_table[7].room_index, 3) << "the front end loads no world";
    light_fixture_table[7].room_index = 0;
    std::vector<std::string> t = trace();
    // The menus' title-stage reset ran.
    EXPECT_EQ(current_menu, MENU_INVALID);
    EXPECT_EQ(spectrum_related_flag, 1);
    EXPECT_NE(ptr_menu_videobuffer, nullptr);
    spectrum_related_flag = 0;
    for (const char *absent : {"jarnviewLoadSetupIntroSection", "init_path_table_links", "set_missionstate_for_stage"})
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
        initCheatTextBuffer();
        setEnv("QV_CHEATS", r.value);
        debCallTraceBegin();
        load(57, 1);
        EXPECT_EQ(g_CheatActivated[CHEAT_ENEMY_ROCKETS] != 0, r.rockets) << r.value;
        // Turned on at load before the setup's objects are made, so guards
        // made from the setup carry rockets; the masks are cleared after them.
        const std::vector<std::string> t = trace();
        const int on = at(t, "cheatButtonHandleCheatsTurnedOn");
        EXPECT_EQ(on >= 0, r.rockets) << r.value;
        if (r.rockets) {
            EXPECT_LT(on, at(t, "proplvreset2")) << r.value;
        }
        EXPECT_FALSE(cheatIsActive(CHEAT_ENEMY_ROCKETS)) << r.value;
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

// A test's stage starts as a stage begin leaves the bank: the model slots
// an earlier stage took from it are gone, not handed out again.
TEST_F(StageLoad, APreparedStageHasNoModelSlotsOfTheLastOne) {
    prepareStage(1);
    modelmgrAllocateModelSlots(2);
    modelmgrAllocateAnimModelSlots(2);
    ASSERT_GT(g_MaxAnimModelSlots, 0);
    prepareStage(1);
    EXPECT_EQ(g_MaxModelSlots, 0);
    EXPECT_EQ(g_MaxAnimModelSlots, 0);
}

TEST_F(StageLoad, PlayerRecordsOfAHarrunMatch) {
    scenario = SCENARIO_HARRUN;
    g_playerPlayerData[3].shortest_inning = 5;
    g_playerPlayerData[3].kill_counts[1] = 4;
    load(57, 2);
    for (int i = 0; i < MAX_PLAYER_COUNT; i++) {
        EXPECT_EQ(g_playerPlayerData[i].handicap, 200.0f) << "player " << i << ", present or not";
        EXPECT_EQ(g_playerPlayerData[i].min_time_between_kills, 0x7fffffff);
        EXPECT_EQ(g_playerPlayerData[i].shortest_inning, 0x7fffffff);
        EXPECT_EQ(g_playerPlayerData[i].kill_counts[1], 0);
        EXPECT_EQ(g_playerPlayerData[i].distance_traveled, 0.0f);
    }
    scenario = 0;
    load(57, 1);
    EXPECT_EQ(g_playerPlayerData[2].handicap, 1.0f);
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
    prepareStage(1);
    set_cur_player(0);
    for (const Row &r : rows) {
        lvlSetSelectedDifficulty(r.diff);
        // Health and armour count alike.
        g_CurrentPlayer->jarnhealth = r.healthArmor * 0.5f;
        g_CurrentPlayer->jarnarmour = r.healthArmor * 0.5f;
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
    EXPECT_GE(at(t, "langClearBank"), 0);
}

// Stage 57's collision tiles as a file linked into the program, which the
// ROM layer never converts: native tiles after a room table of big-endian
// offsets. The load binds its packed copy at the stage's level scale, and
// the spawn stands on the floor tile below the point asked for.
class StageCollisionTiles : public LevelTest {
protected:
    static const int kRow = 1;
    fileentry savedRow = {};
    std::vector<uint8_t> linked;

    void SetUp() override {
        LevelTest::SetUp();
        TcLevelFile tc = tcLevelBgxStan();
        // In memory the tiles' final 0 word is followed by other data.
        linked = tc.be;
        linked.resize(linked.size() + 4);
        memcpy(&linked[linked.size() - 4], &kStanRawEndWord, 4);
        captured(2, [&] { romfileStanConvert(linked.data(), (uint32_t)linked.size() - 4, "TbgxZ", nullptr); });
        for (uint32_t *e = (uint32_t *)&linked[8]; *e; e++)
            *e = __builtin_bswap32((uint32_t)((uint8_t *)(uintptr_t)*e - linked.data()));
        savedRow = file_resource_table[kRow];
    }
    void TearDown() override {
        file_resource_table[kRow] = savedRow;
        stanLoadFile(nullptr);
        LevelTest::TearDown();
    }
    void linkIn() {
        file_resource_table[kRow].filename = "TbgxZ";
        file_resource_table[kRow].hw_address = linked.data();
    }
};

TEST_F(StageCollisionTiles, LinkedFileIsPackedBoundAndScaled) {
    linkIn();
    char spawn[96];
    snprintf(spawn, sizeof spawn, "%.3f,%.3f,%.3f,90", TC_BGX_SPAWN_X, TC_BGX_SPAWN_FLOOR, TC_BGX_SPAWN_Z);
    setEnv("QV_SPAWNXYZ", spawn);
    std::string err;
    std::string out = captured(1, [&] { err = captured(2, [&] { load(57, 1); }); });
    char line[128];
    snprintf(line, sizeof line, "qv: load_bg_file levelid=57 stan=TbgxZ hdr=%p first=%08x\n", (void *)linked.data(),
             (unsigned)(uintptr_t)((StandFile *)linked.data())->ptr_firstroom);
    EXPECT_NE(out.find(line), std::string::npos) << out;

    StandTile *q = stanMatchTileName("q1a3");
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE((uint8_t *)q < linked.data() || (uint8_t *)q >= linked.data() + linked.size()) << "not the packed copy";
    EXPECT_EQ(getTileRoom(q), 2);
    // Floors come out in world units at the stage's scale.
    coord3d above = {{TC_BGX_SPAWN_X, 100, TC_BGX_SPAWN_Z}};
    float h = 0;
    EXPECT_EQ(stanFindTileBelowPos(&above, nullptr, &h), q);
    EXPECT_NEAR(h, TC_BGX_SPAWN_FLOOR, 1e-3);

    player *p = playerGetRecord(0);
    EXPECT_EQ(p->prop->stan, q);
    EXPECT_EQ(p->curRoomIndex, 2);
    // The feet stand on the floor (the eye above them).
    EXPECT_NEAR(p->feety, TC_BGX_SPAWN_FLOOR, 1e-3);
    EXPECT_GT(p->prop->pos.y, p->feety);
    snprintf(line, sizeof line, "qv: spawnxyz (53 42 318) floor=42 askedY=42 dy=0 hdg=90 pitch=- stan=%p\n", (void *)q);
    EXPECT_NE(err.find(line), std::string::npos) << err;
    EXPECT_EQ(err.find("NO tile contains"), std::string::npos) << err;
}

// Without QV_SPAWNXYZ the player starts on the free tile point nearest the
// origin; a point over no tile is used as it is.
TEST_F(StageCollisionTiles, DefaultSpawnAndAnOffMeshPoint) {
    linkIn();
    captured(1, [&] { captured(2, [&] { load(57, 1); }); });
    player *p = playerGetRecord(0);
    ASSERT_NE(p->prop->stan, nullptr);
    EXPECT_EQ(p->curRoomIndex, 1);
    EXPECT_EQ(p->prop->stan, stanMatchTileName("p1a"));
    EXPECT_NEAR(p->feety, 0.0f, 1e-4);
    EXPECT_GT(p->prop->pos.y, p->feety);

    setEnv("QV_SPAWNXYZ", "-500,5,-500");
    std::string err;
    captured(1, [&] { err = captured(2, [&] { load(57, 1); }); });
    EXPECT_NE(err.find("qv: spawnxyz: NO tile contains (-500,-500) - spawn is OFF-MESH, Jarn's stan will not track him\n"
                       "qv: spawnxyz (-500 5 -500) floor=5 askedY=5 dy=0 hdg=- pitch=- stan=(nil)\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(p->curRoomIndex, -1);
    EXPECT_EQ(p->prop->stan, nullptr);
}

// A stage whose collision file is missing binds no tiles and says so.
TEST_F(StageCollisionTiles, MissingFileBindsNothing) {
    std::string err;
    std::string out = captured(1, [&] { err = captured(2, [&] { load(57, 1); }); });
    EXPECT_NE(out.find("qv: load_bg_file levelid=57 stan=TbgxZ hdr=(nil) first=00000000\n"), std::string::npos) << out;
    EXPECT_NE(err.find("qv: stan: TbgxZ: no usable collision tiles (0 bytes)\n"), std::string::npos) << err;
    EXPECT_EQ(stanIndexedRoomCount(), 0);
    EXPECT_EQ(playerGetRecord(0)->curRoomIndex, -1);
}

// The test cartridge's own "TbgxZ" has no stan-class name, so the file
// table does not serve it: the load reads it from the image and converts it.
// A stored copy that does not inflate binds nothing.
TEST_F(StageCollisionTiles, CartridgeFileIsReadFromTheImage) {
#ifndef QV_TESTCART_PATH
    GTEST_SKIP() << "no test cartridge in this build";
#else
    ScopedTestCartridge cart;
    if (cart.image.empty()) GTEST_SKIP() << "no test cartridge at " << QV_TESTCART_PATH;
    ASSERT_TRUE(cart.loaded()) << cart.log;
    std::vector<uint8_t> &image = cart.image;
    const romfile *stored = romdataFile(romdataFileIndex("TbgxZ"));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(romdataFileServed(fileGetIndex("TbgxZ")), 0);

    prepareStage(1);
    std::string err;
    captured(1, [&] { err = captured(2, [&] { EXPECT_NE(stanBindStageFile(57, "TbgxZ"), nullptr); }); });
    EXPECT_NE(err.find("qv: romdata: stan  TbgxZ"), std::string::npos) << err;
    StandTile *q = stanMatchTileName("q1a3");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(getTileRoom(q), 2);

    memset(&image[stored->romofs + 2], 0, stored->size - 2);
    prepareStage(1);
    captured(1, [&] { err = captured(2, [&] { EXPECT_EQ(stanBindStageFile(57, "TbgxZ"), nullptr); }); });
    EXPECT_NE(err.find("qv: stan: TbgxZ: no usable collision tiles (0 bytes)\n"), std::string::npos) << err;
    EXPECT_EQ(stanMatchTileName("q1a3"), nullptr);
#endif
}

// The spawn takes the player's own prop from the pool, in the rooms around
// it, and faces the other way round from the asked heading.
TEST_F(StageCollisionTiles, SpawnTakesAPlayerPropFromThePool) {
    linkIn();
    ScopedRoomTable rooms(0);
    char spawn[96];
    snprintf(spawn, sizeof spawn, "%.3f,%.3f,%.3f,90", TC_BGX_SPAWN_X, TC_BGX_SPAWN_FLOOR, TC_BGX_SPAWN_Z);
    setEnv("QV_SPAWNXYZ", spawn);
    captured(1, [&] { captured(2, [&] { load(57, 1); }); });
    player *p = playerGetRecord(0);
    StandTile *q = stanMatchTileName("q1a3");
    ASSERT_NE(q, nullptr);
    ASSERT_GE(chrpropIndex(p->prop), 0);
    EXPECT_EQ(p->prop->type, PROP_TYPE_VIEWER);
    EXPECT_EQ(p->prop->voidp, nullptr);
    EXPECT_EQ(p->prop->flags & PROPFLAG_ENABLED, PROPFLAG_ENABLED);
    EXPECT_EQ(chrpropGetActiveTail(), p->prop);
    EXPECT_EQ(p->prop->rooms[0], 2);
    EXPECT_EQ(p->collision_info.current_tile_ptr_for_portals, q);
    EXPECT_FLOAT_EQ(p->vv_theta, 270.0f);
    // This stage has no room table, so no room list holds the prop; with
    // rooms the spawn registers it.
    EXPECT_EQ(g_RoomPropListRooms, 0);
    g_MaxNumRooms = 4;
    init_load_objpos_table();
    set_cur_player(0);
    captured(2, [&] { jarnviewLoadSetupIntroSection(); });
    const s32 room2[] = {2, -1};
    roomGetProps(room2);
    EXPECT_EQ(ptr_list_object_lookup_indices[0], chrpropIndex(p->prop));
    EXPECT_EQ(ptr_list_object_lookup_indices[1], -1);
}

} // namespace
