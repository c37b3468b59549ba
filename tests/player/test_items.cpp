// The item tables by their properties, the statistics, text and model
// accessors with their bad-id logging, the firing-rate cadence rule, the
// automatic switch's ammo test, the fist rule, the hands' model slots and the
// impact-sound snapshot hole.
#include "player/items_fixture.h"

#include "game/model/modeltypes.h"

#include <set>
#include <string.h>

namespace {

using ItemTables = ItemsTest;
using ItemAccessors = ItemsTest;

// Both ends count, so {0, 0} matches the single id 0.
static bool inRanges(int id, std::initializer_list<std::pair<int, int>> ranges) {
    for (const auto &r : ranges) {
        if (id >= r.first && id <= r.second) return true;
    }
    return false;
}

TEST_F(ItemTables, ModelLessRowsHaveNoStatisticsAndHeaderlessRowsNoFile) {
    for (int id = 0; id < ITEM_IDS_MAX; id++) {
        SCOPED_TRACE(id);
        const GunModelFileRecord &row = gitem_structs[id];
        // The flag and the missing statistics must agree row by row: 39 has neither model nor
        // statistics, 40 has both.
        bool modelless = inRanges(id, {{0, 0}, {37, 39}, {41, 46}, {49, 59}, {62, 83}});
        EXPECT_EQ(row.has_no_model, modelless ? 1 : 0);
        EXPECT_EQ(row.item_weapon_stats == nullptr, modelless);
        // A separate set from the one above: row 32 has statistics but no header and no file name.
        bool headerless = inRanges(id, {{0, 0}, {32, 32}, {86, 88}});
        EXPECT_EQ(row.item_header == nullptr, headerless);
        EXPECT_EQ(row.item_file_name == nullptr, headerless);
        if (row.item_file_name) {
            // Each file name ends in a capital Z, as in GfistZ.
            EXPECT_EQ(row.item_file_name[strlen(row.item_file_name) - 1], 'Z');
        }
    }
}

TEST_F(ItemTables, StatisticsRowsAreDistinctAndWithinTheirRanges) {
    EXPECT_EQ(g_WeaponStatsRowCount, 46);
    std::set<const WeaponStats *> used;
    for (int id = 0; id < ITEM_IDS_MAX; id++) {
        // A set of addresses counts distinct rows. The 89 ids less the 43 model-less ones leave
        // 46, so 46 entries mean that no two items share a row.
        if (gitem_structs[id].item_weapon_stats) used.insert(gitem_structs[id].item_weapon_stats);
    }
    EXPECT_EQ((int)used.size(), 46) << "each row serves one item";
    std::vector<const WeaponStats *> all(g_WeaponStatsRows, g_WeaponStatsRows + g_WeaponStatsRowCount);
    // The default row is not part of the table, so it is added here to be held to the same limits.
    all.push_back(&default_weaponstats);
    for (const WeaponStats *s : all) {
        EXPECT_EQ(s->BitFlags & ~0x7FFFFFu, 0u) << "no bit above 0x400000";
        EXPECT_GE(s->AmmoType, 0);
        EXPECT_LT(s->AmmoType, AMMOTYPE_MAX);
        EXPECT_GE(s->MagSize, 0);
    }
    // The magazine-only weapons are the watch laser, the taser and the watch magnet.
    std::set<int> magOnly;
    for (int id = 0; id < ITEM_IDS_MAX; id++) {
        if (jarnwalkItemCheckBitflags(id, WEAPONSTATBITFLAG_MAG_ONLY)) magOnly.insert(id);
    }
    EXPECT_EQ(magOnly, (std::set<int>{ITEM_WATCHLASER, ITEM_TASER, ITEM_WATCHMAGNETATTRACT}));
    // The recoil timing reads as the table's four bytes in memory order.
    s8 bytes[4];
    // Copies four bytes starting at RecoilSpeed, so the test covers the neighbouring fields and
    // their order. The bytes are signed, which is why the first reads as -1.
    memcpy(bytes, &gitem_structs[ITEM_RUGER].item_weapon_stats->RecoilSpeed, sizeof bytes);
    EXPECT_EQ(std::vector<int>(bytes, bytes + 4), (std::vector<int>{-1, 0, 16, 8}));
    const WeaponStats &d = default_weaponstats;
    EXPECT_EQ(d.AmmoType, 0);
    EXPECT_EQ(d.MagSize, 0);
    EXPECT_EQ(d.AutomaticFiringRate, 255);
    EXPECT_EQ(d.BitFlags, 0x110u);
    EXPECT_EQ(d.DestructionAmount, 1.0f);
}

TEST_F(ItemTables, AmmoRowsReferenceTheIconBlockButNeverTheGenericMine) {
    int withIcon = 0;
    std::set<u32> icons;
    for (int t = 0; t < AMMOTYPE_MAX; t++) {
        u32 icon = ammo_related[t].IconImage;
        // 0 means no icon and the icons count from 1, so AMMO_ICON_COUNT itself is a valid number.
        EXPECT_LE(icon, (u32)AMMO_ICON_COUNT) << t;
        if (icon) {
            withIcon++;
            icons.insert(icon);
        } else {
            // A type without an icon must not carry an offset either.
            EXPECT_EQ(ammo_related[t].IconYOffset, 0.0f) << t;
        }
    }
    EXPECT_EQ(withIcon, 13);
    // Thirteen types with an icon and thirteen distinct icons mean that none is used twice.
    EXPECT_EQ(icons.size(), 13u);
    EXPECT_EQ(icons.count(AMMO_ICON_MINE), 0u);
    EXPECT_EQ(ammo_related[AMMO_NONE].MaxAmmo, 0u);
    EXPECT_EQ(ammo_related[AMMO_9MM].MaxAmmo, 800u);
}

TEST_F(ItemAccessors, BadIdsServeDefaultsAndLogOncePerChange) {
    const char *line89 = "qv: get_ptr_item_statistics: item id 89 out of range - serving defaults\n";
    std::string log = stderrOf([] {
        // The log remembers only the last bad id: 89 writes a line, the second 89 does not, 90
        // does, and 89 does again because 90 came between. That makes three lines.
        for (int id : {89, 89, 90, 89}) EXPECT_EQ(get_ptr_item_statistics(id), &default_weaponstats);
    });
    EXPECT_EQ(lines(log), 3) << log;
    // Position 0 means the exact text, with its line end, opens the log.
    EXPECT_EQ(log.find(line89), 0u) << log;
    log = stderrOf([] { EXPECT_EQ(get_ptr_item_statistics(-1), &default_weaponstats); });
    EXPECT_NE(log.find("item id -1 out of range"), std::string::npos) << log;
    // A row that exists, and a model-less item served the default silently.
    log = stderrOf([] {
        EXPECT_EQ(get_ptr_item_statistics(ITEM_CAMERA), gitem_structs[ITEM_CAMERA].item_weapon_stats);
        // A valid id without statistics also gets the default row, but writes nothing, so the log
        // alone tells the two cases apart.
        EXPECT_EQ(get_ptr_item_statistics(ITEM_DOORDECODER), &default_weaponstats);
        EXPECT_EQ(gunGetZoomStat(ITEM_CAMERA), 20.0f);
        EXPECT_EQ(gunGetZoomStat(ITEM_SNIPERRIFLE), 15.0f);
    });
    EXPECT_EQ(log, "");
}

TEST_F(ItemAccessors, TextsAndModelsOfBadIdsAreItemZerosAndNone) {
    langSetTextForTest(gitem_structs[0].upper_watch_text, "EMPTY\n");
    langSetTextForTest(gitem_structs[0].watch_equipment_text, "NOTHING\n");
    std::string log = stderrOf([] {
        // Item 120 goes through three different accessors and still writes one line, so they share
        // the remembered id; -5 then adds the second.
        EXPECT_STREQ(get_ptr_first_title_line_item(120), "EMPTY\n");
        EXPECT_STREQ(get_ptr_short_watch_text_for_item(120), "NOTHING\n");
        EXPECT_EQ(get_ptr_weapon_model_header_line(120), nullptr);
        EXPECT_EQ(gunGetFilename(-5), nullptr);
    });
    EXPECT_EQ(lines(log), 2) << log;
    EXPECT_NE(log.find("item id 120 out of range"), std::string::npos) << log;
    EXPECT_NE(log.find("item id -5 out of range"), std::string::npos) << log;
}

TEST_F(ItemAccessors, AutomaticRateDoublesWhenTickingEveryField) {
    portTickCadence = 1;
    // The rate is 2 at cadence 2 and is doubled to 4 at cadence 1.
    EXPECT_EQ(jarnwalkItemGetAutomaticFiringRate(ITEM_FNP90), 4);
    portTickCadence = 2;
    EXPECT_EQ(jarnwalkItemGetAutomaticFiringRate(ITEM_FNP90), 2);
}

TEST_F(ItemAccessors, AutomaticSwitchNeedsTheBitAndAmmo) {
    struct Case {
        int item, ammoType, carried, want;
    } cases[] = {
        {ITEM_GRENADE, AMMO_GRENADE, 12, 0},  // bit clear, whatever is carried
        {ITEM_FIST, AMMO_NONE, 0, 1},         // bit set, no ammo type
        {ITEM_WPPK, AMMO_9MM, 0, 0},
        {ITEM_WPPK, AMMO_9MM, 1, 1},
        {89, AMMO_NONE, 0, 0},  // the default row
    };
    for (const Case &c : cases) {
        // The ammo is handed over before each question, because the answer depends on what the
        // player carries and not only on the item.
        give_cur_player_ammo(c.ammoType, c.carried);
        EXPECT_EQ(jarnwalkItemHasAmmo(c.item), c.want) << c.item << " with " << c.carried;
    }
}

TEST_F(ItemAccessors, TheFistStandsForTheMeleeItem) {
    // Asking for the fist gives the model and file of whatever item is named here, so the same id
    // has different answers as this field changes.
    g_CurrentPlayer->cur_item_weapon_getname = ITEM_SNIPERRIFLE;
    EXPECT_EQ(get_ptr_weapon_model_header_line(ITEM_FIST), gitem_structs[ITEM_SNIPERRIFLE].item_header);
    EXPECT_STREQ(gunGetFilename(ITEM_FIST), "GsniperrifleZ");
    EXPECT_EQ(getCurrentWeaponOrItem(), ITEM_SNIPERRIFLE);
    g_CurrentPlayer->cur_item_weapon_getname = ITEM_FIST;
    // With the fist itself named, its own file comes back.
    EXPECT_STREQ(gunGetFilename(ITEM_FIST), "GfistZ");
}

TEST_F(ItemAccessors, HandSlotSwapsCancelAndLock) {
    player *p = g_CurrentPlayer;
    const int R = GUNRIGHT;
    // Set directly to stand for an item already loaded. Asking for the same item again then starts
    // no swap, and the waiting item stays -1.
    p->hand_item[R] = ITEM_WPPK;
    place_item_in_hand_swap_and_make_visible(R, ITEM_WPPK);
    EXPECT_EQ(p->hand_invisible[R], 0);
    EXPECT_EQ(p->handmodelitem[R], -1);
    // A different item starts a swap: the state becomes -1 and the new item waits in
    // handmodelitem. While it waits, Gun_hand_without_item answers 0.
    place_item_in_hand_swap_and_make_visible(R, ITEM_WPPKSIL);
    EXPECT_EQ(p->hand_invisible[R], -1);
    EXPECT_EQ(p->handmodelitem[R], ITEM_WPPKSIL);
    EXPECT_EQ(Gun_hand_without_item(R), 0);
    // Asking for WPPK again while the silenced one waits ends the swap with state 1, and the hand
    // answers 1 again.
    place_item_in_hand_swap_and_make_visible(R, ITEM_WPPK);
    EXPECT_EQ(p->hand_invisible[R], 1) << "asking for the loaded item cancels the swap";
    EXPECT_EQ(Gun_hand_without_item(R), 1);
    // Empties the hand and also locks it, so the request for the AK47 further down is ignored.
    // This step has to come before that check.
    remove_item_in_hand(R);
    EXPECT_EQ(p->hand_item[R], ITEM_UNARMED);
    EXPECT_EQ(p->handmodelitem[R], -1);
    EXPECT_EQ(p->hand_invisible[R], 0);
    EXPECT_EQ(Gun_hand_without_item(R), 1);
    place_item_in_hand_swap_and_make_visible(R, ITEM_AK47);
    EXPECT_EQ(p->handmodelitem[R], -1) << "a locked hand changes nothing";
    EXPECT_EQ(p->hand_invisible[R], 0);
    EXPECT_EQ(getPlayerWeaponBufferForHand(R), p->ptr_hand_weapon_buffer[R]);
}

TEST_F(ItemAccessors, SnapshotsSkipTheFourImpactSoundHandles) {
    // Static, so the lambda below can write to them without capturing anything.
    static int calls;
    static void *start;
    static u32 size;
    // Static values last as long as the program, so the count is cleared in case the test runs
    // more than once.
    calls = 0;
    portGunSoundHoles([](void *s, u32 n) {
        calls++;
        start = s;
        size = n;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(start, (void *)g_ImpactSfxStates);
    // Four handles of 4 bytes each make 16, so the expected size holds for a build with 32-bit
    // pointers.
    EXPECT_EQ(size, 16u);
}

}  // namespace
