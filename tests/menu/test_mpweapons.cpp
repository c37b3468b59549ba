// The multiplayer weapon sets: the built-in sets and the catalog made from
// them, the custom set, the selection steps, and the roll of the two random
// choices with a fixed clock.
#include "menu/mpsetup_fixture.h"

#include "game/player/items.h"

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Seeds the roll: the tests cut it to 32 bits and set the lowest bit, so clocks 0 and 1 give the
// same result.
u64 sClockValue;
u64 fixedClock(void) {
    return sClockValue;
}

// The roll's generator, as a peer would have to reproduce it.
u32 xorshift(u32 *state) {
    // The state must not be zero, because zero shifts and xors to zero for good; callers therefore
    // OR in 1. From state 1 the first value is 270369.
    u32 x = *state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return *state = x;
}

// Copies the item numbers out of the active set, so a result kept in a test survives a later roll.
std::vector<s32> slotItems(void) {
    const s_mp_weapon_set *s = getPtrMPWeaponSetData();
    std::vector<s32> v;
    for (int i = 0; i < MP_WEAPON_SLOTS; i++)
        v.push_back(s[i].itemID);
    return v;
}

// Keeps the catalog's own order, which the shuffle in the random weapons test depends on.
std::vector<s32> catalogItems(void) {
    std::vector<s32> v;
    for (int k = 0; k < portMpWeaponCatalogCount(); k++)
        v.push_back(portMpWeaponCatalogItem(k));
    return v;
}

class MpWeapons : public MpSetupTest {
  protected:
    void SetUp() override {
        MpSetupTest::SetUp();
        portMpWeaponTestSetClock(fixedClock);
    }
    // Rolls set n with the clock at seed; returns the log.
    std::string roll(s32 n, u64 seed) {
        // The reset makes the next roll take its seed from the clock again; without it the
        // generator would carry on from its previous state. The clock is then installed afresh, so
        // nothing depends on the reset keeping it.
        mpWeaponsResetForTest();
        portMpWeaponTestSetClock(fixedClock);
        sClockValue = seed;
        setMPWeaponSet(n);
        return capture([] { portMpWeaponRoll(); }).second;
    }
};

TEST_F(MpWeapons, TheCatalogHoldsEachWeaponOnceFromItsFirstSet) {
    const std::vector<s32> want = {0,  3,  4,  5,  6,  7,  8,  9,  10, 13, 14,
                                   16, 17, 18, 19, 22, 24, 25, 26, 27, 28, 29};
    EXPECT_EQ(catalogItems(), want);
    struct Case {
        s32 k, item;
    } items[] = {{-1, 0}, {22, 0}, {1000, 0}, {0, 0}, {21, 29}};
    // Rows outside 0 to 21 read as item 0, the same answer as row 0, so a result of 0 does not
    // prove that the row exists.
    for (const Case &c : items)
        EXPECT_EQ(portMpWeaponCatalogItem(c.k), c.item) << c.k;
    EXPECT_EQ(portMpWeaponCatalogIndex(ITEM_FIST), -1);
    EXPECT_EQ(portMpWeaponCatalogIndex(ITEM_TT33), 4);
    // The row is the first slot with the item in set order: the pistol set's
    // TT33 at size 1, the automatics' Skorpion at 1.5.
    const s32 picks[MP_WEAPON_SLOTS] = {ITEM_TT33, ITEM_SKORPION, 0, 0, 0, 0, 0, 0};
    portMpWeaponCustomApply(picks);
    EXPECT_FLOAT_EQ(getPtrMPWeaponSetData()[0].size, 1.0f);
    EXPECT_FLOAT_EQ(getPtrMPWeaponSetData()[1].size, 1.5f);
    EXPECT_EQ(getPtrMPWeaponSetData()[1].ammoamount, 100);
}

TEST_F(MpWeapons, BuiltInSetsShareTheirFirstSixSlotsAndOnlyThrownKindsStayPut) {
    EXPECT_EQ(portMpWeaponSetCount(), 14);
    for (s32 n = 0; n < 14; n++) {
        // Set 2 has an ID out of sequence, and the sets after it move down by one: set 3 has
        // 0xA802 and set 13 has 0xA80C.
        const u16 want = n == 2 ? 0xA80D : (u16)(0xA800 + (n < 2 ? n : n - 1));
        EXPECT_EQ(portMpWeaponSetTextID(n), want) << n;
        const s_mp_weapon_set *s = mp_weapon_set_text_table[n].weapon_set;
        for (int i = 0; i < MP_WEAPON_SLOTS; i++) {
            const s32 item = s[i].itemID;
            const bool placed = item == ITEM_THROWKNIFE || item == ITEM_GRENADE || item == ITEM_TIMEDMINE ||
                                item == ITEM_PROXIMITYMINE || item == ITEM_REMOTEMINE;
            EXPECT_EQ(s[i].allowpickup, placed ? 0 : 1) << n << " slot " << i;
        }
    }
    // Compares whole rows, not just items, and leaves the last two slots out.
    const size_t six = 6 * sizeof(s_mp_weapon_set);
    for (s32 n : {8, 11, 12, 13})
        EXPECT_EQ(memcmp(mp_weapon_set_text_table[n].weapon_set, mp_weapon_set_text_table[6].weapon_set, six),
                  0)
            << n;
    for (s32 n : {9, 10})
        EXPECT_EQ(memcmp(mp_weapon_set_text_table[n].weapon_set, mp_weapon_set_text_table[7].weapon_set, six),
                  0)
            << n;
    // Any set outside the fourteen reads as set 0's items, the custom one as its own.
    s32 items[MP_WEAPON_SLOTS];
    // 15 and 16 can be selected but have no fixed slots, so they read like the invalid numbers; 14
    // is missing here because it is the custom set.
    for (s32 n : {-1, 15, 16, 500}) {
        portMpWeaponSetItems(n, items);
        for (int i = 0; i < MP_WEAPON_SLOTS; i++)
            EXPECT_EQ(items[i], ITEM_UNARMED) << n;
    }
}

TEST_F(MpWeapons, ACustomSetTurnsUnknownItemsIntoBareHands) {
    // Items without a catalog row become 0 in place. The later picks keep their slots and do not
    // move up.
    const s32 picks[MP_WEAPON_SLOTS] = {ITEM_FIST,         ITEM_KNIFE, ITEM_TT33, ITEM_SKORPION,
                                        ITEM_ROCKETLAUNCH, 99,         -5,        ITEM_ZALVENGUN};
    portMpWeaponCustomApply(picks);
    EXPECT_EQ(getMPWeaponSet(), MP_WEAPON_SET_CUSTOM);
    EXPECT_EQ(portMpWeaponIsCustom(), 1);
    EXPECT_EQ(portMpWeaponIsPortSet(), 1);
    const std::vector<s32> want = {0, 0, ITEM_TT33, ITEM_SKORPION, ITEM_ROCKETLAUNCH, 0, 0, ITEM_ZALVENGUN};
    EXPECT_EQ(slotItems(), want);
    s32 items[MP_WEAPON_SLOTS];
    portMpWeaponSetItems(14, items);
    EXPECT_EQ(std::vector<s32>(items, items + 8), want);
    // Number 14 lies past the built-in sets, so the text pointer falls back to the first entry.
    EXPECT_EQ(getPtrMPWeaponSetTextID(), &mp_weapon_set_text_table[0]);
}

TEST_F(MpWeapons, TheOptionsStepCyclesBuiltInSetsOnly) {
    struct Step {
        s32 from, to;
    } steps[] = {{15, 2}, {14, 1}, {16, 3}, {13, 0}, {5, 6}};
    for (const Step &s : steps) {
        setMPWeaponSet(s.from);
        incrementMPWeaponSet();
        EXPECT_EQ(getMPWeaponSet(), s.to) << s.from;
    }
    setMPWeaponSet(4);
    // 17 is the first number past the range. A refusal logs one line and keeps the earlier
    // selection, here 4.
    for (s32 bad : {17, -1, 1 << 30}) {
        const std::string err = capture([&] { setMPWeaponSet(bad); }).second;
        EXPECT_EQ(err, "qv: mp: weapon set " + std::to_string(bad) + " refused (0 to 16)\n");
        EXPECT_EQ(getMPWeaponSet(), 4);
    }
    EXPECT_EQ(portMpWeaponIsPortSet(), 0);
    // Other selections roll nothing.
    EXPECT_EQ(capture([] { portMpWeaponRoll(); }).second, "");
}

TEST_F(MpWeapons, RandomWeaponsAreEightDifferentArmedAndSorted) {
    // The last seed is wider than 32 bits, so it also checks that the upper part is dropped.
    for (u64 seed : {0ull, 1ull, 12345ull, 0xFFFFFFFFull, 0x123456789ull}) {
        SCOPED_TRACE(seed);
        EXPECT_EQ(roll(MP_WEAPON_SET_RANDOM, seed), "qv: mp: random weapons rolled\n");
        const std::vector<s32> got = slotItems();

        // The same shuffle over the armed catalog rows, then sorted.
        std::vector<s32> list;
        for (s32 item : catalogItems())
            if (item != 0) list.push_back(item);
        ASSERT_EQ(list.size(), 21u);
        u32 state = (u32)seed | 1u;
        for (u32 i = 0; i < 8; i++) {
            // Step i draws from the 21 - i rows not yet taken, and the swap keeps a row from being
            // drawn twice. With seed 0 the first draw is 270369 % 21 = 15, which picks item 24.
            const u32 j = i + xorshift(&state) % (u32)(list.size() - i);
            std::swap(list[i], list[j]);
        }
        std::vector<s32> want(list.begin(), list.begin() + 8);
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
        // Strictly rising numbers prove that there are no duplicates, and a nonzero first item
        // then rules out bare hands.
        for (int i = 1; i < 8; i++)
            EXPECT_LT(got[i - 1], got[i]);
        EXPECT_NE(got[0], 0);

        // The same seed rolls the same weapons; the state then moves on.
        EXPECT_EQ((roll(MP_WEAPON_SET_RANDOM, seed), slotItems()), got);
        // Rolls again without a reset: the clock still reads the same, so only the advanced
        // generator state can change the weapons.
        capture([] { portMpWeaponRoll(); });
        EXPECT_NE(slotItems(), got);
    }
}

TEST_F(MpWeapons, ARandomSetDrawsOverBuiltInAndSavedSets) {
    // No saved sets: one draw modulo 14.
    for (u64 seed : {7ull, 99ull, 4242ull}) {
        u32 state = (u32)seed | 1u;
        // Seed 7 gives 1892583, and modulo 14 that is set 7.
        const u32 r = xorshift(&state) % 14;
        const std::string err = roll(MP_WEAPON_SET_RANDOM_SET, seed);
        EXPECT_EQ(err, "qv: mp: random set rolled Vorl's set " + std::to_string(r) + "\n");
        EXPECT_EQ(memcmp(getPtrMPWeaponSetData(), mp_weapon_set_text_table[r].weapon_set,
                         sizeof(s_mp_weapon_set) * MP_WEAPON_SLOTS),
                  0)
            << seed;
    }
    // Two saved sets: a draw past the built-in ones loads one of them
    // (alphabetical), through the catalog.
    put("Data/WeaponSets/Alpha.qvwset", "slot1=25\nslot2=25\n");
    put("Data/WeaponSets/Beta.qvwset",
        "slot1=6\nslot2=1\nslot3=17\nslot4=99\nslot5=6\nslot6=6\nslot7=6\nslot8=29\n");
    // The files must be scanned before the roll, as the number of saved sets enters the modulus.
    portWsetRescan();
    u64 seed = 1;
    u32 r = 0;
    // Looks for a seed that draws 15: 0 to 13 are built-in sets, 14 is Alpha and 15 is Beta. Seed
    // 14 is the first, since its state becomes 15.
    for (;; seed++) {
        u32 state = (u32)seed | 1u;
        r = xorshift(&state) % 16;
        if (r == 15) break;
    }
    EXPECT_EQ(roll(MP_WEAPON_SET_RANDOM_SET, seed), "qv: mp: random set rolled custom set Beta\n");
    // Slots 2 and 4 name items outside the catalog and become 0. Repeated items and the file's
    // slot order stay, unlike in a roll of random weapons.
    const std::vector<s32> want = {ITEM_TT33, 0,         ITEM_SNIPERRIFLE, 0,
                                   ITEM_TT33, ITEM_TT33, ITEM_TT33,        ITEM_REMOTEMINE};
    EXPECT_EQ(slotItems(), want);
    EXPECT_EQ(getMPWeaponSet(), MP_WEAPON_SET_RANDOM_SET) << "the selection stays random for the next stage";
}

TEST_F(MpWeapons, AHostResolvesTheRollIntoTheCustomSet) {
    roll(MP_WEAPON_SET_RANDOM, 31337);
    const std::vector<s32> first = slotItems();
    // Repeats the preparation in roll() with the clock still at 31337, so resolving must give the
    // same weapons as the plain roll.
    mpWeaponsResetForTest();
    portMpWeaponTestSetClock(fixedClock);
    setMPWeaponSet(MP_WEAPON_SET_RANDOM);
    portWsetSetCurrent("Old");
    s32 before = -1;
    const std::string err = capture([&] { before = portMpWeaponResolveRoll(); }).second;
    // The return value is the selection from before the call, which the call itself replaces with
    // the custom set.
    EXPECT_EQ(before, MP_WEAPON_SET_RANDOM);
    EXPECT_EQ(err, "qv: mp: random weapons rolled\n");
    EXPECT_EQ(getMPWeaponSet(), MP_WEAPON_SET_CUSTOM);
    EXPECT_EQ(slotItems(), first) << "the rolled weapons, as eight custom slots";
    // Resolving also clears the saved set's name, as the slots no longer come from it.
    EXPECT_STREQ(portWsetCurrent(), "");
    // A stage load now rolls nothing: every peer places these slots.
    EXPECT_EQ(capture([] { portMpWeaponRoll(); }).second, "");
    EXPECT_EQ(slotItems(), first);
    // Other selections are left as they are.
    setMPWeaponSet(5);
    EXPECT_EQ(portMpWeaponResolveRoll(), 5);
    EXPECT_EQ(getMPWeaponSet(), 5);
}

} // namespace
