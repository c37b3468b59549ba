// Stage 31 of the test cartridge in a match, the arena: its match setup
// holds four spawn pads apart and a weapon record for every slot of the
// match's weapon set; the solo setup keeps its crates; the stage's text bank
// comes with either.
#include "level/level_fixture.h"

#include "game/level/lvl.h"
#include "game/menu/lang.h"
#include "game/menu/mpweapons.h"
#include "game/player/items.h"
#include "game/player/jarnintro.h"
#include "game/prop/initobjects.h"
#include "game/prop/prop.h"
#include "game/prop/propmodels_table.h"
#include "game/prop/setup.h"
#include "game/prop/setup_internal.h"
#include "game/prop/setupfile.h"
#include "romdata.h"

#include "../../tools/testcart_arena.h"
#include "test_text.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <set>
#include <vector>
#include <string>

namespace {

class ArenaSetup : public LevelTest {
  protected:
    void SetUp() override {
        LevelTest::SetUp();
        setupResetSwitches();
        mpWeaponsResetForTest();
    }
    void TearDown() override {
        mpWeaponsResetForTest();
        lastmpweaponnum = -1;
        setupResetSwitches();
        LevelTest::TearDown();
    }
    // Loads stage 31; what the load wrote to stderr and stdout together.
    std::string load31(int players) {
        std::string err;
        std::string out = captured(1, [&] { err = captured(2, [&] { load(TC_ARENA_STAGE, players); }); });
        return err + out;
    }
};

// The item each weapon pad of the arena holds after a load, 0 where none lies.
std::vector<int> placedItems(void) {
    std::vector<int> items;
    for (int slot = 0; slot < TC_ARENA_WEAPONS; slot++) {
        const WeaponObjRecord *w = (const WeaponObjRecord *)setupCommandGetObject(TC_ARENA_STAGE, slot);
        items.push_back(w && w->base.prop ? (u8)w->weaponnum : 0);
    }
    return items;
}

std::vector<int> setItems(void) {
    std::vector<int> items;
    for (int slot = 0; slot < TC_ARENA_WEAPONS; slot++) items.push_back(getPtrMPWeaponSetData()[slot].itemID);
    return items;
}

// What the set in use lays out: its slots' items, 0 for the thrown and placed
// kinds that are never a pickup.
std::vector<int> pickupItems(void) {
    std::vector<int> items;
    for (int slot = 0; slot < TC_ARENA_WEAPONS; slot++) {
        const s_mp_weapon_set &row = getPtrMPWeaponSetData()[slot];
        items.push_back(row.allowpickup ? row.itemID : 0);
    }
    return items;
}

u64 sClock;
u64 fixedClock(void) {
    return sClock;
}

// The table itself: every two spawns lie apart, each inside its own tile's
// room, and every room a player can stand in has one.
TEST(ArenaPads, SpawnsLieApartOneToARoom) {
    std::set<std::string> tiles;
    for (int i = 0; i < TC_ARENA_SPAWNS; i++) {
        tiles.insert(kTcArenaPads[i].pad.name);
        for (int j = i + 1; j < TC_ARENA_SPAWNS; j++) {
            const float dx = kTcArenaPads[i].pad.pos[0] - kTcArenaPads[j].pad.pos[0];
            const float dz = kTcArenaPads[i].pad.pos[2] - kTcArenaPads[j].pad.pos[2];
            EXPECT_GE(sqrtf(dx * dx + dz * dz), TC_ARENA_SPAWN_APART) << i << " and " << j;
        }
    }
    EXPECT_EQ(tiles.size(), (size_t)TC_ARENA_SPAWNS);
    std::set<int> rooms;
    for (int i = 0; i < TC_ARENA_SPAWNS; i++) rooms.insert(kTcArenaPads[i].pad.room);
    EXPECT_EQ(rooms, (std::set<int>{1, 2, 3}));
}

// Every weapon a built-in set lays out as a pickup has its model file on the
// cartridge, so any set or roll places all its weapons in the arena.
TEST_F(ArenaSetup, EveryPickupOfTheSetsIsOnTheCartridge) {
    LEVEL_NEEDS_TEST_CART();
    for (int set = 0; set < MP_WEAPON_SET_BUILTIN; set++) {
        for (int slot = 0; slot < MP_WEAPON_SLOTS; slot++) {
            const s_mp_weapon_set &row = mp_weapon_set_text_table[set].weapon_set[slot];
            if (!row.allowpickup || row.itemID == ITEM_UNARMED) continue;
            EXPECT_GE(romdataFileIndex(kPropModelFileRows[row.propID].filename), 0)
                << "set " << set << " slot " << slot << " model " << row.propID;
        }
    }
}

// Two players: the match setup, its four spawn pads all accepted, the two
// players on different pads, one weapon of the selected set's slot on each
// weapon pad (the slot's item and model), and the stage's texts.
TEST_F(ArenaSetup, AMatchLoadsTheArena) {
    LEVEL_NEEDS_TEST_CART();
    setMPWeaponSet(4); // the power set: every slot a pickup
    const std::string log = load31(2);
    EXPECT_TRUE(has(log, "setup Ump_setuprefZ")) << log;
    for (int i = 0; i < TC_ARENA_SPAWNS; i++) {
        char line[64];
        snprintf(line, sizeof line, "qv: startpad %d = pad %d (%s) stanroom=%d ", i, i, kTcArenaPads[i].pad.name,
                 kTcArenaPads[i].pad.room);
        const size_t at = log.find(line);
        ASSERT_NE(at, std::string::npos) << line << "\n" << log;
        EXPECT_EQ(log.substr(at, log.find('\n', at) - at).find("EXCLUDED"), std::string::npos);
    }
    EXPECT_EQ(startpadcount, TC_ARENA_SPAWNS);
    for (int i = 0; i < TC_ARENA_SPAWNS; i++) {
        ASSERT_NE(g_Startpad[i], nullptr);
        EXPECT_NEAR(g_Startpad[i]->pos.x, TC_REF_WORLD(kTcArenaPads[i].pad.pos[0]), 0.05f) << i;
        EXPECT_NEAR(g_Startpad[i]->pos.z, TC_REF_WORLD(kTcArenaPads[i].pad.pos[2]), 0.05f) << i;
    }
    int spawn[2] = {-1, -1};
    for (int p = 0; p < 2; p++) {
        char head[32];
        snprintf(head, sizeof head, "qv: mp spawn p%d startpad=", p);
        const size_t at = log.find(head);
        ASSERT_NE(at, std::string::npos) << head << "\n" << log;
        spawn[p] = atoi(log.c_str() + at + strlen(head));
    }
    EXPECT_NE(spawn[0], spawn[1]) << log;

    for (int slot = 0; slot < TC_ARENA_WEAPONS; slot++) {
        SCOPED_TRACE(slot);
        const TcDamPad &pad = kTcArenaPads[TC_ARENA_SPAWNS + slot].pad;
        WeaponObjRecord *w = (WeaponObjRecord *)setupCommandGetObject(TC_ARENA_STAGE, slot);
        ASSERT_NE(w, nullptr);
        ASSERT_NE(w->base.prop, nullptr) << log;
        EXPECT_EQ(w->base.prop->type, PROP_TYPE_WEAPON);
        const s_mp_weapon_set &row = getPtrMPWeaponSetData()[slot];
        EXPECT_EQ((u8)w->weaponnum, row.itemID);
        EXPECT_EQ(w->base.obj, row.propID);
        EXPECT_EQ(w->base.prop->rooms[0], pad.room);
        EXPECT_NEAR(w->base.prop->pos.x, TC_REF_WORLD(pad.pos[0]), 0.05f);
        EXPECT_NEAR(w->base.prop->pos.z, TC_REF_WORLD(pad.pos[2]), 0.05f);
    }
    EXPECT_EQ(setupCommandGetObject(TC_ARENA_STAGE, TC_ARENA_WEAPONS), nullptr);
    EXPECT_STREQ(langGet(TC_ARENA_BANK * 1024 + 3), "REF 3\n");
}

// Bare hands place no weapon; the grenade set places all but its grenades,
// which are never a pickup; one player still loads the crates of the solo
// setup.
TEST_F(ArenaSetup, BareHandsPlaceNothingAndSoloKeepsTheCrates) {
    LEVEL_NEEDS_TEST_CART();
    setMPWeaponSet(0);
    std::string log = load31(2);
    EXPECT_EQ(placedItems(), std::vector<int>(TC_ARENA_WEAPONS, 0)) << log;
    setMPWeaponSet(6);
    log = load31(2);
    EXPECT_EQ(placedItems(), (std::vector<int>{ITEM_TT33, ITEM_TT33, ITEM_SKORPION, ITEM_SKORPION, ITEM_AK47,
                                               ITEM_AK47, 0, 0}))
        << log;
    log = load31(1);
    EXPECT_TRUE(has(log, "setup UsetuprefZ ")) << log;
    ObjectRecord *crate = setupCommandGetObject(TC_REF_STAGE, TC_REF_CRATE);
    ASSERT_NE(crate, nullptr);
    EXPECT_NE(crate->prop, nullptr);
    EXPECT_STREQ(langGet(TC_ARENA_BANK * 1024), "REF 0\n");
}

// Random weapons: each load rolls eight different armed weapons, in item
// order, and places the roll (the thrown and placed kinds stay off the pads);
// the roll is the one the set's own generator gives for the clock, and the
// next load rolls on from there.
TEST_F(ArenaSetup, RandomWeaponsPlaceTheStageLoadsRoll) {
    LEVEL_NEEDS_TEST_CART();
    sClock = 0x5eed;
    portMpWeaponTestSetClock(fixedClock);
    setMPWeaponSet(MP_WEAPON_SET_RANDOM);
    const std::string log = load31(2);
    EXPECT_TRUE(has(log, "qv: mp: random weapons rolled\n")) << log;
    const std::vector<int> first = setItems();
    for (int i = 1; i < TC_ARENA_WEAPONS; i++) EXPECT_LT(first[i - 1], first[i]);
    EXPECT_NE(first[0], ITEM_UNARMED);
    EXPECT_EQ(placedItems(), pickupItems()) << log;

    load31(2);
    EXPECT_NE(setItems(), first);
    EXPECT_EQ(placedItems(), pickupItems());

    // The same clock from a fresh state rolls the first load's weapons.
    mpWeaponsResetForTest();
    portMpWeaponTestSetClock(fixedClock);
    setMPWeaponSet(MP_WEAPON_SET_RANDOM);
    captured(2, [] { captured(1, [] { portMpWeaponRoll(); }); });
    EXPECT_EQ(setItems(), first);
}

} // namespace
