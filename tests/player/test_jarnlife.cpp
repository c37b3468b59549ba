// Lives: beginning a life, the pad choice in solo and in a match, the match
// respawn and its spawn weapon, start-pad visibility and the detached camera.
#include "player/items_fixture.h"

#include "game/level/bg.h"
#include "game/player/ammo.h"
#include "game/player/inventory.h"
#include "game/player/jarnlife.h"
#include "game/prop/setup.h"
#include "game/prop/setup_internal.h"
#include "game/menu/mpweapons.h"
#include "level/stan_fixture.h"
#include "model/node_fixture.h"
#include "random.h"
#include "settings/settings_internal.h"

#include <string>
#include <vector>

namespace {

class Lives : public ItemsTest {
protected:
    void SetUp() override {
        ItemsTest::SetUp();
        players(1);
        savedSeed = g_randomSeed;
        savedRandom = s_CfgMpRandomSpawns;
        savedWeapon = s_CfgMpSpawnWeapon;
        mpWeaponsResetForTest();
    }
    void TearDown() override {
        startpadcount = 0;
        for (PadRecord *&pad : g_Startpad) pad = nullptr;
        memset(sPortStartpadVis, 0, sizeof sPortStartpadVis);
        starting_weapon[0] = starting_weapon[1] = 0;
        s_CfgMpRandomSpawns = savedRandom;
        s_CfgMpSpawnWeapon = savedWeapon;
        mpWeaponsResetForTest();
        g_randomSeed = savedSeed;
        stanUnbindForTest();
        ItemsTest::TearDown();
    }
    // count pads at the points, numbered as given.
    void pads(const std::vector<coord3d> &at, StandTile *tile = nullptr) {
        padStore.assign(at.size(), PadRecord{});
        for (size_t i = 0; i < at.size(); i++) {
            padStore[i].pos = at[i];
            padStore[i].stan = tile;
            padStore[i].plink = "p1a";
            g_Startpad[i] = &padStore[i];
        }
        startpadcount = (s32)at.size();
    }
    // Player n's prop at pos on tile with health.
    // Players of normal height.
    void players(int count) {
        ItemsTest::players(count);
        for (s32 i = 0; i < MAX_PLAYER_COUNT; i++) g_playerPlayerData[i].player_perspective_height = 1.0f;
    }
    void other(s32 n, const coord3d &pos, f32 health = 1.0f, StandTile *tile = nullptr) {
        PropRecord &prop = props[n];
        prop = {};
        prop.pos = pos;
        prop.stan = tile;
        playerGetRecord(n)->prop = &prop;
        playerGetRecord(n)->jarnhealth = health;
    }
    // The generator's next three values from the seed now in force.
    std::vector<u32> nextDraws(s32 count) {
        const u64 seed = g_randomSeed;
        std::vector<u32> out;
        for (s32 i = 0; i < count; i++) out.push_back(randomGetNext());
        g_randomSeed = seed;
        return out;
    }
    std::vector<PadRecord> padStore;
    PropRecord props[MAX_PLAYER_COUNT] = {};
    u64 savedSeed = 0;
    s32 savedRandom = 0, savedWeapon = 0;
};

TEST_F(Lives, BeginLifeSetsTheEyeAndGivesTheFist) {
    struct Case {
        const char *name;
        s32 players;
        f32 scale;
        f32 eye;
        s32 right, left;
    } cases[] = {
        {"solo, normal height", 1, 1.0f, 175.0f, ITEM_UNARMED, ITEM_UNARMED},
        {"solo, half height", 1, 0.5f, 82.5f, ITEM_UNARMED, ITEM_UNARMED},
        {"match: the starting weapons asked for", 2, 1.0f, 175.0f, ITEM_TT33, ITEM_WPPK},
    };
    for (const Case &c : cases) {
        players(c.players);
        g_playerPerm->player_perspective_height = c.scale;
        starting_weapon[0] = ITEM_TT33;
        starting_weapon[1] = ITEM_WPPK;
        g_CurrentPlayer->kills_this_life = 3;
        jarnviewPlayerBeginLife();
        EXPECT_FLOAT_EQ(g_CurrentPlayer->eyeheight, c.eye) << c.name;
        EXPECT_EQ(g_CurrentPlayer->kills_this_life, 0) << c.name;
        EXPECT_TRUE(jarninvHasInvItem(ITEM_FIST)) << c.name;
        // A match asks both hands to switch to the starting weapons; solo
        // asks nothing.
        const hand &r = g_CurrentPlayer->hands[GUNRIGHT], &l = g_CurrentPlayer->hands[GUNLEFT];
        if (c.players > 1) {
            EXPECT_EQ(r.weapon_current_animation, GUN_ANIM_STATE_SWITCH_LOWER) << c.name;
            EXPECT_EQ(r.weapon_next_weapon, c.right) << c.name;
            EXPECT_EQ(l.weapon_current_animation, GUN_ANIM_STATE_SWITCH_LOWER) << c.name;
            EXPECT_EQ(l.weapon_next_weapon, c.left) << c.name;
        } else {
            EXPECT_EQ(r.weapon_current_animation, 0) << c.name;
            EXPECT_EQ(l.weapon_current_animation, 0) << c.name;
        }
    }
}

TEST_F(Lives, AFullStartPadTableRefusesMorePads) {
    startpadcount = STARTPAD_MAX - 1;
    EXPECT_TRUE(startpadHasRoom(70));
    startpadcount = STARTPAD_MAX;
    bool room = true;
    const std::string err = stderrOf([&] { room = startpadHasRoom(70); });
    EXPECT_FALSE(room);
    EXPECT_NE(err.find("SPAWN record of pad 70 is refused"), std::string::npos) << err;
}

TEST_F(Lives, NoStartPadsGivesNoPad) {
    for (s32 n : {1, 2}) {
        players(n);
        startpadcount = 0;
        EXPECT_EQ(jarnviewGetRandomSpawnPadIndex(), -1) << n << " players";
    }
}

TEST_F(Lives, SoloTakesThePadsInTurn) {
    pads({{{0, 0, 0}}, {{500, 0, 0}}, {{1000, 0, 0}}});
    g_CurrentPlayer->spawnrandom = 7;
    std::vector<s32> got;
    for (s32 i = 0; i < 4; i++) got.push_back(jarnviewGetRandomSpawnPadIndex());
    EXPECT_EQ(got, (std::vector<s32>{8 % 3, 9 % 3, 10 % 3, 11 % 3}));
}

TEST_F(Lives, WithoutRandomSpawnsAMatchSkipsPadsNearOthers) {
    players(2);
    s_CfgMpRandomSpawns = 0;
    pads({{{0, 0, 0}}, {{5000, 0, 0}}, {{10000, 0, 0}}});
    other(1, {{5050, 0, 0}});
    g_CurrentPlayer->spawnrandom = 0;
    // Pad 1 is within 1000 of player 1: the first pass moves on to pad 2.
    EXPECT_EQ(jarnviewGetRandomSpawnPadIndex(), 2);
}

// One pad: whether the seven passes all refuse it shows in the draws (the
// choice draws once, and once more after seven refusals).
TEST_F(Lives, MatchChoiceRefusalsByPass) {
    struct Case {
        const char *name;
        u8 vis;
        f32 distance;
        f32 otherHealth;
        bool currentHasProp;
        bool fallback;
    } cases[] = {
        {"drawn room: refused in passes 0-4, taken in pass 5", STARTPAD_VIS_DRAWN, 500.0f, 1.0f, true, false},
        {"beside a drawn room: taken in pass 4", STARTPAD_VIS_NEIGHBOUR, 500.0f, 1.0f, true, false},
        {"0.5 units away: every pass refuses", 0, 0.5f, 1.0f, true, true},
        {"a dead player never refuses", STARTPAD_VIS_DRAWN, 0.5f, 0.0f, true, false},
        {"records without a prop are not valid: the room is not consulted", STARTPAD_VIS_DRAWN, 500.0f, 1.0f, false,
         false},
    };
    for (const Case &c : cases) {
        players(2);
        s_CfgMpRandomSpawns = 1;
        pads({{{1000, 0, 1000}}});
        other(1, {{1000 + c.distance, 0, 1000}}, c.otherHealth);
        if (c.currentHasProp) other(0, {{0, 0, 0}});
        sPortStartpadVis[1][0] = c.vis;
        const std::vector<u32> draws = nextDraws(3);
        EXPECT_EQ(jarnviewGetRandomSpawnPadIndex(), 0) << c.name;
        EXPECT_EQ(randomGetNext(), draws[c.fallback ? 2 : 1]) << c.name;
    }
}

TEST_F(Lives, MatchChoiceStartsAtTheDrawnOffsetAndSkipsDrawnRooms) {
    players(2);
    s_CfgMpRandomSpawns = 1;
    pads({{{0, 0, 0}}, {{2000, 0, 0}}, {{4000, 0, 0}}});
    other(0, {{9000, 0, 9000}});
    other(1, {{9000, 0, -9000}});
    const u32 b = nextDraws(1)[0] % 256u;
    EXPECT_EQ(jarnviewGetRandomSpawnPadIndex(), (s32)(b % 3));
    // The pad first in order lies in a room player 1 draws: the next one.
    sPortStartpadVis[1][b % 3] = STARTPAD_VIS_DRAWN;
    const u32 b2 = nextDraws(1)[0] % 256u;
    sPortStartpadVis[1][b % 3] = 0;
    sPortStartpadVis[1][b2 % 3] = STARTPAD_VIS_DRAWN;
    EXPECT_EQ(jarnviewGetRandomSpawnPadIndex(), (s32)((b2 + 1) % 3));
}

TEST_F(Lives, MatchChoiceRefusesPadsInSightOfAnotherPlayer) {
    StanFile stan;
    stanBindOneRoom(stan);
    StandTile *tile = stan.at(0);
    players(2);
    s_CfgMpRandomSpawns = 1;
    // Every pad within 10 units in one open room: the line of sight refuses
    // passes 0-5, the distance pass 6, so a random pad follows.
    pads({{{500, 0, 500}}, {{505, 0, 500}}}, tile);
    other(0, {{100, 0, 100}}, 1.0f, tile);
    other(1, {{502, 0, 500}}, 1.0f, tile);
    const std::vector<u32> draws = nextDraws(2);
    EXPECT_EQ(jarnviewGetRandomSpawnPadIndex(), (s32)(draws[1] % 2));
}

TEST_F(Lives, RespawnPlacesThePlayerAndLogs) {
    StanFile stan;
    stanBindOneRoom(stan);
    players(2);
    s_CfgMpRandomSpawns = 0;
    pads({{{300, 0, 400}}}, stan.at(0));
    other(0, {{0, 0, 0}});
    g_CurrentPlayer->jarndead = 1;
    g_CurrentPlayer->hudmessoff = 4;
    g_UpperTextDisplayFlag = 1;
    jarninvAddInvItem(ITEM_AK47);
    give_cur_player_ammo(AMMO_RIFLE, 40);
    const std::vector<u32> draws = nextDraws(1);
    const std::string err = stderrOf([] { mp_respawn_handler(); });
    player *p = g_CurrentPlayer;
    EXPECT_NE(err.find("qv: mp spawn p0 pad=0 (p1a) stanroom=1 pos=(300 175 400)\n"), std::string::npos) << err;
    EXPECT_EQ(p->jarndead, 0);
    EXPECT_EQ(p->hudmessoff, 0);
    EXPECT_EQ(g_UpperTextDisplayFlag, 0);
    EXPECT_EQ(p->startnewjarndie, 1);
    EXPECT_FLOAT_EQ(p->collision_info.collision_position.y, 175.0f);
    EXPECT_EQ(p->collision_info.current_tile_ptr, stan.at(0));
    EXPECT_FLOAT_EQ(p->vv_theta, draws[0] / 4294967296.0f * 360.0f);
    EXPECT_FLOAT_EQ(p->prop->pos.x, 300.0f);
    EXPECT_FALSE(jarninvHasInvItem(ITEM_AK47)) << "the last life's inventory is gone";
    EXPECT_EQ(check_cur_player_ammo_amount_in_inventory(AMMO_RIFLE), 0);
}

TEST_F(Lives, RespawnWithoutPadsUsesTheDefaultStart) {
    StanFile stan;
    stanBindOneRoom(stan);
    players(2);
    startpadcount = 0;
    other(0, {{0, 0, 0}});
    const std::string err = stderrOf([] { mp_respawn_handler(); });
    EXPECT_NE(err.find("qv: mp spawn p0 pad=-1 (default start) stanroom=1"), std::string::npos) << err;
    EXPECT_EQ(g_CurrentPlayer->collision_info.current_tile_ptr, stan.at(0));
}

// The intro's records for the demo slot in play (0) up to the file's end:
// the section here has no end record.
TEST_F(Lives, RespawnGivesTheIntrosItemsUpToTheFilesEnd) {
    StanFile stan;
    stanBindOneRoom(stan);
    players(2);
    other(0, {{0, 0, 0}});
    std::vector<u32> file(29, 0);
    file[2] = 40; // the intro; every other section absent
    u32 *r = file.data() + 10;
    const auto kind = [](u32 *word, u8 type) { ((PropDefHeaderRecord *)word)->type = type; };
    kind(&r[0], INTROTYPE_ITEM); // a dual pair
    r[1] = ITEM_TT33;
    r[2] = ITEM_TT33;
    r[3] = 0;
    kind(&r[4], INTROTYPE_ITEM); // another demo slot's weapon
    r[5] = ITEM_AK47;
    r[6] = (u32)-1;
    r[7] = 1;
    kind(&r[8], 7); // the watch: hours and minutes are no records
    r[9] = 14;
    r[10] = 75;
    kind(&r[11], INTROTYPE_AMMO);
    r[12] = AMMO_9MM;
    r[13] = 30;
    r[14] = 0;
    kind(&r[15], 6); // a camera record, stepped over, cut by the file's end
    stderrOf([&] { setupLoadFromMemory(33, (u8 *)file.data(), (u32)file.size() * 4); });
    stderrOf([] { mp_respawn_handler(); });
    EXPECT_TRUE(jarninvHasDualWeapon(ITEM_TT33, ITEM_TT33));
    EXPECT_FALSE(jarninvHasInvItem(ITEM_AK47));
    EXPECT_EQ(check_cur_player_ammo_amount_in_inventory(AMMO_9MM), 30);
    g_ptrStageSetupFile = nullptr;
    memset(&g_CurrentSetup, 0, sizeof g_CurrentSetup);
}

// The spawn weapon is the first slot of the selected set, chosen as the
// options menu (a built-in set) or a match file (a custom set) chooses it.
TEST_F(Lives, SpawnWeaponGivesSixMagazinesUpToTheTypesMaximum) {
    struct Case {
        const char *name;
        s32 players, setting, set, custom; // custom: the first slot's item of a custom set
        s32 given, ammoType, rounds;
    } cases[] = {
        {"pistols' TT33, magazine of 8: 48 rounds", 2, 1, MP_WEAPON_SET_PISTOLS, -1, ITEM_TT33, AMMO_9MM, 48},
        {"capped at the type's 12", 2, 1, MP_WEAPON_SET_CUSTOM, ITEM_GRENADELAUNCH, ITEM_GRENADELAUNCH,
         AMMO_GRENADEROUND, 12},
        {"the fist is bare hands: nothing", 2, 1, MP_WEAPON_SET_CUSTOM, ITEM_FIST, 0, AMMO_9MM, 0},
        {"bare hands give nothing", 2, 1, 0, -1, 0, AMMO_9MM, 0},
        {"solo gives nothing", 1, 1, MP_WEAPON_SET_PISTOLS, -1, 0, AMMO_9MM, 0},
        {"setting off", 2, 0, MP_WEAPON_SET_PISTOLS, -1, 0, AMMO_9MM, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        players(c.players);
        s_CfgMpSpawnWeapon = c.setting;
        if (c.custom >= 0) {
            const s32 items[MP_WEAPON_SLOTS] = {c.custom, ITEM_TT33, ITEM_TT33, ITEM_TT33,
                                                ITEM_TT33,  ITEM_TT33, ITEM_TT33, ITEM_TT33};
            portMpWeaponCustomApply(items);
        } else {
            setMPWeaponSet(c.set);
        }
        ASSERT_EQ(getMPWeaponSet(), c.set);
        EXPECT_EQ(portMpSpawnWithWeapon(), c.given);
        EXPECT_EQ(check_cur_player_ammo_amount_in_inventory(c.ammoType), c.rounds);
        if (c.given) {
            EXPECT_TRUE(jarninvHasInvItem(c.given));
        }
    }
}

TEST_F(Lives, StartPadVisibilityFollowsTheDrawnRooms) {
    StanFile stan;
    stanBindOneRoom(stan);
    players(2);
    set_cur_player(1);
    pads({{{100, 0, 100}}, {{200, 0, 200}}}, stan.at(0));
    padStore[1].stan = nullptr;
    const s_room_info saved = g_BgRoomInfo[1];
    g_BgRoomInfo[1].room_rendered = 1;
    g_BgRoomInfo[1].room_neighbor_to_rendered = 1;
    g_CurrentPlayer->jarnhealth = 1.0f;
    portStartpadVisibilityUpdate();
    EXPECT_EQ(sPortStartpadVis[1][0], STARTPAD_VIS_DRAWN | STARTPAD_VIS_NEIGHBOUR);
    EXPECT_EQ(sPortStartpadVis[1][1], 0) << "a pad without a tile";
    g_CurrentPlayer->jarnhealth = 0.0f;
    portStartpadVisibilityUpdate();
    EXPECT_EQ(sPortStartpadVis[1][0], 0) << "a dead player sees nothing";
    g_BgRoomInfo[1] = saved;
}

TEST_F(Lives, DetachedCameraFindsItsTile) {
    StanFile stan;
    stanBindOneRoom(stan);
    player *p = g_CurrentPlayer;
    const coord3d eye = {{600, 150, 700}}, look = {{0, 0, 0}}, up = {{0, 1, 0}}, from = {{500, 0, 500}};
    jarnviewSetCurrentPlayerPosition(&eye, &look, &up, stan.at(0), &from);
    EXPECT_EQ(p->cameratile, stan.at(0));
    EXPECT_FLOAT_EQ(p->pos3.y, 0.0f) << "the floor under the eye";
    EXPECT_FLOAT_EQ(p->pos3.x, 600.0f);
    // The same placement again changes nothing, even from a bad start.
    p->pos3.y = 99.0f;
    jarnviewSetCurrentPlayerPosition(&eye, &look, &up, nullptr, &from);
    EXPECT_FLOAT_EQ(p->pos3.y, 99.0f);
    // An eye off the tiles keeps the last tile the walk reached.
    const coord3d outside = {{1500, 150, 500}};
    jarnviewSetCurrentPlayerPosition(&outside, &look, &up, stan.at(0), &from);
    EXPECT_EQ(p->cameratile, stan.at(0));
}

// The six switches after the first index show one cuff by the costume (the
// folder's hero is 0 in every folder).
TEST_F(Lives, CuffSwitchesFollowTheCostume) {
    NodeTree tree;
    ModelRoData_HeaderRecord head = headerRecord(0);
    ModelNode *root = tree.add(MODELNODE_OPCODE_HEADER, &head, nullptr);
    ModelRoData_SwitchRecord records[7] = {};
    ModelNode *switches[7];
    for (s32 i = 0; i < 7; i++) switches[i] = tree.add(MODELNODE_OPCODE_SWITCH, &records[i], root);
    tree.header.Switches = switches;
    tree.header.numSwitches = 7;
    Model *model = tree.instance(1);
    struct Case {
        s32 jarntype;
        u32 shown[6];
    } cases[] = {
        {3, {1, 0, 0, 0, 0, 0}}, {1, {0, 1, 0, 0, 0, 0}}, {7, {0, 1, 0, 0, 0, 0}}, {8, {0, 1, 0, 0, 0, 0}},
        {5, {0, 0, 1, 0, 0, 0}}, {0, {0, 0, 0, 1, 0, 0}}, {2, {0, 0, 0, 0, 1, 0}}, {4, {0, 0, 0, 0, 0, 1}},
    };
    for (const Case &c : cases) {
        for (ModelNode *n : switches) *tree.rw(n) = 7;
        g_CurrentPlayer->jarntype = c.jarntype;
        jarnviewSelectCuff(model, &tree.header, 1);
        EXPECT_EQ(*tree.rw(switches[0]), 7u) << "the switch before the first is left alone";
        for (s32 k = 0; k < 6; k++) EXPECT_EQ(*tree.rw(switches[1 + k]), c.shown[k]) << c.jarntype << " +" << k;
    }
    // Switches past the table's end are not touched.
    for (ModelNode *n : switches) *tree.rw(n) = 7;
    jarnviewSelectCuff(model, &tree.header, 4);
    EXPECT_EQ(*tree.rw(switches[6]), 0u);
    EXPECT_EQ(*tree.rw(switches[3]), 7u);
}

} // namespace
