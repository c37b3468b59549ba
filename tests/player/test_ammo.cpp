// The carried ammo and the magazines: the caps, magazine-only weapons, the
// count with both hands' magazines, the shotguns' shown shells, refilling a
// magazine, the weapon case, and ammo types outside the table.
#include "player/items_fixture.h"

namespace {

using Ammo = ItemsTest;

TEST_F(Ammo, CarriedAmmoIsSetAndCapped) {
    // 1000 is more than 9mm allows, so the count stops at the cap of 800.
    give_cur_player_ammo(AMMO_9MM, 1000);
    EXPECT_EQ(check_cur_player_ammo_amount_in_inventory(AMMO_9MM), 800);
    add_ammo_to_weapon(ITEM_RUGER, 7);
    EXPECT_EQ(get_ammo_count_for_weapon(ITEM_RUGER), 7);
    EXPECT_EQ(get_max_ammo_for_weapon(ITEM_RUGER), 200);
    set_max_ammo_for_cur_player();
    // The caps come from the lookup here, so this checks that filling up agrees with it for each
    // type; the literals above pin two of the values.
    for (int t = 0; t < AMMOTYPE_MAX; t++) EXPECT_EQ(check_cur_player_ammo_amount_in_inventory(t), get_max_ammo_for_type(t));
}

TEST_F(Ammo, MagazineOnlyWeaponsTakeAmmoInTheMagazine) {
    player *p = g_CurrentPlayer;
    p->hands[GUNRIGHT].weaponnum = ITEM_WATCHLASER;
    // Two short of the limit: 998 + 5 would be 1003, so the magazine stops at 1000 and the other 3
    // rounds are lost instead of going to the carried count.
    p->hands[GUNRIGHT].weapon_ammo_in_magazine = 998;
    give_cur_player_ammo(AMMO_WATCH_LASER, 5);
    EXPECT_EQ(p->hands[GUNRIGHT].weapon_ammo_in_magazine, 1000);
    EXPECT_EQ(check_cur_player_ammo_amount_in_inventory(AMMO_WATCH_LASER), 0);
    // With the watch laser out of the hand there is no magazine to fill, so the same gift lands in
    // the carried count.
    p->hands[GUNRIGHT].weaponnum = ITEM_UNARMED;
    give_cur_player_ammo(AMMO_WATCH_LASER, 5);
    EXPECT_EQ(check_cur_player_ammo_amount_in_inventory(AMMO_WATCH_LASER), 5);
}

TEST_F(Ammo, CountAddsTheMagazinesOfBothHands) {
    player *p = g_CurrentPlayer;
    p->hands[GUNRIGHT].weaponnum = ITEM_WPPK;
    p->hands[GUNLEFT].weaponnum = ITEM_TT33;
    p->hands[GUNRIGHT].weapon_ammo_in_magazine = 3;
    p->hands[GUNLEFT].weapon_ammo_in_magazine = 5;
    give_cur_player_ammo(AMMO_9MM, 20);
    // 20 carried + 3 in the right magazine + 5 in the left = 28. The two pistols are different
    // items but share the ammo type, and the rifle count below must pick up none of it.
    EXPECT_EQ(currentPlayerGetAmmoCount(AMMO_9MM), 28);
    EXPECT_EQ(currentPlayerGetAmmoCount(AMMO_RIFLE), 0);
    EXPECT_EQ(get_ammo_in_hands_magazine(GUNLEFT), 5);
}

TEST_F(Ammo, TwoShotgunsEachLoadWhatTheOtherDoesNotShow) {
    player *p = g_CurrentPlayer;
    p->hands[GUNRIGHT].weaponnum = ITEM_SHOTGUN;
    p->hands[GUNLEFT].weaponnum = ITEM_AUTOSHOT;
    give_cur_player_ammo(AMMO_SHOTGUN, 7);
    // Of the 7 shells carried, 5 fill the magazine and 2 stay carried; the right gun shows both of
    // those.
    gunReloadMagazine(GUNRIGHT);
    EXPECT_EQ(p->hands[GUNRIGHT].weapon_ammo_in_magazine, 5);
    EXPECT_EQ(check_cur_player_ammo_amount_in_inventory(AMMO_SHOTGUN), 2);
    EXPECT_EQ(p->hands[GUNRIGHT].numvisibleshells, 2);
    // The left may load the 2 carried less the 2 shells the right shows.
    EXPECT_EQ(get_ammo_in_hands_weapon(GUNLEFT), 0);
    // With nothing available to the left hand, the reload must change neither its magazine nor the
    // carried count.
    gunReloadMagazine(GUNLEFT);
    EXPECT_EQ(p->hands[GUNLEFT].weapon_ammo_in_magazine, 0);
    EXPECT_EQ(check_cur_player_ammo_amount_in_inventory(AMMO_SHOTGUN), 2);
}

TEST_F(Ammo, ReloadMovesWhatFitsFromTheCarriedCount) {
    player *p = g_CurrentPlayer;
    // The pistol's magazine holds 7. With 2 loaded and 20 carried, 5 move and 15 stay; with only 3
    // carried, all 3 move, giving 5 and 0. The taser row has no ammo type and must stay at zero,
    // and the magnet keeps its 4 because nothing is carried to add.
    struct Case {
        int item, ammoType, magazine, carried, wantMagazine, wantCarried;
    } cases[] = {
        {ITEM_WPPK, AMMO_9MM, 2, 20, 7, 15},
        {ITEM_WPPK, AMMO_9MM, 2, 3, 5, 0},
        {ITEM_TASER, AMMO_NONE, 0, 0, 0, 0},
        {ITEM_WATCHMAGNETATTRACT, AMMO_WATCH_MAGNET, 4, 0, 4, 0},
    };
    for (const Case &c : cases) {
        p->hands[GUNLEFT].weaponnum = c.item;
        p->hands[GUNLEFT].weapon_ammo_in_magazine = c.magazine;
        // Assigned, not given, so the 15 left over from the first row does not add to the second
        // row's 3.
        p->ammoheldarr[c.ammoType] = c.carried;
        gunReloadMagazine(GUNLEFT);
        EXPECT_EQ(p->hands[GUNLEFT].weapon_ammo_in_magazine, c.wantMagazine) << c.item;
        EXPECT_EQ(p->ammoheldarr[c.ammoType], c.wantCarried) << c.item;
    }
}

TEST_F(Ammo, TheWeaponCaseGivesALoadedRifleAndGoes) {
    // One round short of 400, so the rifle ammo from the case runs into the cap.
    give_cur_player_ammo(AMMO_RIFLE, 399);
    jarninvAddInvItem(ITEM_WEAPONCASE);
    give_weapon_case_items();
    player *p = g_CurrentPlayer;
    EXPECT_EQ(check_cur_player_ammo_amount_in_inventory(AMMO_RIFLE), 400);
    EXPECT_EQ(check_cur_player_ammo_amount_in_inventory(AMMO_KNIFE), 2);
    EXPECT_EQ(check_cur_player_ammo_amount_in_inventory(AMMO_GRENADE), 2);
    // The case itself is used up, while the rifle, knives and grenades it held become inventory
    // items of their own.
    EXPECT_EQ(jarninvHasInvItem(ITEM_WEAPONCASE), 0);
    EXPECT_EQ(jarninvHasInvItem(ITEM_SNIPERRIFLE), 1);
    EXPECT_EQ(jarninvHasInvItem(ITEM_THROWKNIFE), 1);
    EXPECT_EQ(jarninvHasInvItem(ITEM_GRENADE), 1);
    // The right hand is asked to switch to the rifle, the left to nothing.
    EXPECT_EQ(p->hands[GUNRIGHT].weapon_current_animation, GUN_ANIM_STATE_SWITCH_LOWER);
    EXPECT_EQ(p->hands[GUNRIGHT].weapon_next_weapon, ITEM_SNIPERRIFLE);
    EXPECT_EQ(p->hands[GUNLEFT].weapon_current_animation, GUN_ANIM_STATE_SWITCH_LOWER);
    EXPECT_EQ(p->hands[GUNLEFT].weapon_next_weapon, ITEM_UNARMED);
}

TEST_F(Ammo, TypesOutsideTheTableGiveNothingAndLogOnce) {
    std::string log = stderrOf([] {
        give_cur_player_ammo(99, 10);
        give_cur_player_ammo(99, 10);
        EXPECT_EQ(check_cur_player_ammo_amount_in_inventory(99), 0);
        EXPECT_EQ(get_max_ammo_for_type(-1), 0);
        EXPECT_EQ(currentPlayerGetAmmoCount(30), 0);
    });
    // Five calls but three lines: the calls use three different bad types, 99, -1 and 30. The last
    // two sit just outside either end of the valid range 0 to 29.
    EXPECT_EQ(lines(log), 3) << log;
    EXPECT_NE(log.find("qv: ammo: ammo type 99 out of range (0-29) - nothing given\n"), std::string::npos) << log;
    int total = 0;
    // Summing the whole array shows whether a rejected gift landed under some valid type instead;
    // the player starts this test with no ammo.
    for (int t = 0; t < AMMOTYPE_MAX; t++) total += g_CurrentPlayer->ammoheldarr[t];
    EXPECT_EQ(total, 0);
}

}  // namespace
