// The current player's carried ammo and the hands' magazines.
#include "game/player/ammo.h"

#include "game/player/gun.h"
#include "game/player/inventory.h"
#include "game/player/items.h"
#include "game/player/player.h"
#include "game/player/player_input.h"
#include "game/prop/pickup.h"
#include "port_console.h"

// Shells a shotgun model shows loaded.
#define AMMO_VISIBLE_SHELLS_MAX 5
// The weapon case's gifts.
#define AMMO_CASE_KNIVES 2
#define AMMO_CASE_GRENADES 2

// The value lies outside the s32 range, so no type passed in can equal it and the first bad type
// after a reset is logged, even -1.
#define AMMO_NO_BAD_TYPE ((s64)1 << 40)
static s64 sLastBadType = AMMO_NO_BAD_TYPE;

void ammoTestResetLog(void) { sLastBadType = AMMO_NO_BAD_TYPE; }

// Ammo types come from setup files (a magazine's type) too.
s32 ammoTypeValid(s32 type) {
    // The unsigned cast folds both bounds into one test: -1 becomes 4294967295 and fails just as a
    // type past the table does.
    if ((u32)type < AMMOTYPE_MAX) return 1;
    // Only a change of bad type is logged, so -1, -1, -2, -1 gives three lines rather than four.
    if (sLastBadType != type) {
        sLastBadType = type;
        portConLogf("qv: ammo: ammo type %d out of range (0-%d) - nothing given\n", type, AMMOTYPE_MAX - 1);
    }
    return 0;
}

static bool ammoHandOk(s32 hand) { return g_CurrentPlayer && (hand == GUNRIGHT || hand == GUNLEFT); }
// Reads through the player pointer without a check, so callers must have tested it first, directly
// or through ammoHandOk.
static s32 ammoHandWeapon(s32 hand) { return g_CurrentPlayer->hands[hand].weaponnum; }

void give_cur_player_ammo(s32 type, s32 amount) {
    if (!g_CurrentPlayer || !ammoTypeValid(type)) return;
    player *p = g_CurrentPlayer;
    // 1. A weapon whose whole supply sits in the magazine.
    s32 right = ammoHandWeapon(GUNRIGHT);
    const WeaponStats *rs = get_ptr_item_statistics(right);
    if (rs->AmmoType == type && (rs->BitFlags & WEAPONSTATBITFLAG_MAG_ONLY)) {
        // Here the amount is added to what is loaded: with 3 in a magazine of 10, giving 4 makes 7
        // and giving 9 stops at 10. Only the right hand's weapon is considered.
        s32 mag = p->hands[GUNRIGHT].weapon_ammo_in_magazine + amount;
        if (mag > rs->MagSize) mag = rs->MagSize;
        p->hands[GUNRIGHT].weapon_ammo_in_magazine = mag;
        // The supply now sits in the magazine; a count left here as well would be added twice by
        // currentPlayerGetAmmoCount.
        p->ammoheldarr[type] = 0;
        return;
    }
    // 2.
    s32 max = (s32)ammo_related[type].MaxAmmo;
    p->ammoheldarr[type] = amount > max ? max : amount;
}

s32 check_cur_player_ammo_amount_in_inventory(s32 type) {
    if (!g_CurrentPlayer || !ammoTypeValid(type)) return 0;
    return g_CurrentPlayer->ammoheldarr[type];
}

s32 currentPlayerGetAmmoCount(s32 type) {
    s32 n = check_cur_player_ammo_amount_in_inventory(type);
    // The count is already 0 in these cases; returning now keeps the loop from reading hands
    // through a null player.
    if (!g_CurrentPlayer || !ammoTypeValid(type)) return n;
    for (s32 h = GUNRIGHT; h <= GUNLEFT; h++) {
        if (get_ptr_item_statistics(ammoHandWeapon(h))->AmmoType == type)
            n += g_CurrentPlayer->hands[h].weapon_ammo_in_magazine;
    }
    return n;
}

s32 get_max_ammo_for_type(s32 type) { return ammoTypeValid(type) ? (s32)ammo_related[type].MaxAmmo : 0; }

void set_max_ammo_for_cur_player(void) {
    for (s32 t = 0; t < AMMOTYPE_MAX; t++) give_cur_player_ammo(t, (s32)ammo_related[t].MaxAmmo);
}

s32 get_ammo_in_hands_magazine(s32 hand) {
    return ammoHandOk(hand) ? g_CurrentPlayer->hands[hand].weapon_ammo_in_magazine : 0;
}

static bool ammoIsShotgun(s32 item) { return item == ITEM_SHOTGUN || item == ITEM_AUTOSHOT; }

s32 get_ammo_in_hands_weapon(s32 hand) {
    if (!ammoHandOk(hand)) return 0;
    s32 item = ammoHandWeapon(hand);
    s32 n = get_ammo_count_for_weapon(item);
    s32 other = hand == GUNRIGHT ? GUNLEFT : GUNRIGHT;
    // Both hands draw on one carried count, so shells shown in the other gun are held back: 12
    // carried with 5 shown there leaves 7 for this hand.
    if (ammoIsShotgun(item) && ammoIsShotgun(ammoHandWeapon(other)))
        n -= g_CurrentPlayer->hands[other].numvisibleshells;
    return n;
}

s32 get_ammo_type_for_weapon(s32 item) { return get_ptr_item_statistics(item)->AmmoType; }
s32 get_ammo_count_for_weapon(s32 item) { return check_cur_player_ammo_amount_in_inventory(get_ammo_type_for_weapon(item)); }
// The amount replaces the carried count, as in give_cur_player_ammo; a caller that wants to top up
// must include the old count.
void add_ammo_to_weapon(s32 item, s32 amount) { give_cur_player_ammo(get_ammo_type_for_weapon(item), amount); }
s32 get_max_ammo_for_weapon(s32 item) { return get_max_ammo_for_type(get_ammo_type_for_weapon(item)); }

void gunReloadMagazine(s32 hand) {
    if (!ammoHandOk(hand)) return;
    player *p = g_CurrentPlayer;
    PlayerHand *h = &p->hands[hand];
    s32 item = h->weaponnum;
    const WeaponStats *s = get_ptr_item_statistics(item);
    if (!ammoTypeValid(s->AmmoType)) return;
    // 1.
    s32 m = h->weapon_ammo_in_magazine;
    s32 c = get_ammo_in_hands_weapon(hand);
    s32 mag = m + c < s->MagSize ? m + c : s->MagSize;
    h->weapon_ammo_in_magazine = mag;
    // 2. What moved is taken from the carried count.
    s32 carried = p->ammoheldarr[s->AmmoType];
    // Rounds are conserved: 2 loaded and 10 carried with a magazine of 6 leaves 6 loaded and 6
    // carried. The full carried count is used, not the reduced one, so shells held back for the
    // other hand stay in it.
    p->ammoheldarr[s->AmmoType] = (s->BitFlags & WEAPONSTATBITFLAG_MAG_ONLY) ? 0 : m + carried - mag;
    // 3.
    if (item == ITEM_ROCKETLAUNCH) {
        gunCreateLoadedRocket(hand);
        return;
    }
    if (ammoIsShotgun(item)) {
        // Asked again after the carried count has dropped, so the model shows what is left after
        // loading: 3 left shows 3, 9 left shows 5.
        s32 shells = get_ammo_in_hands_weapon(hand);
        h->numvisibleshells = shells < AMMO_VISIBLE_SHELLS_MAX ? shells : AMMO_VISIBLE_SHELLS_MAX;
    }
}

void give_weapon_case_items(void) {
    if (!g_CurrentPlayer) return;
    // 1.
    add_ammo_to_inventory(AMMO_KNIFE, AMMO_CASE_KNIVES, 0, 1);
    add_ammo_to_inventory(AMMO_GRENADE, AMMO_CASE_GRENADES, 0, 1);
    // 2.
    jarninvAddInvItem(ITEM_SNIPERRIFLE);
    set_sound_effect_for_weapontype_collection(ITEM_SNIPERRIFLE);
    display_text_for_weapon_in_lower_left_corner(ITEM_SNIPERRIFLE);
    // 3.
    const WeaponStats *rifle = get_ptr_item_statistics(ITEM_SNIPERRIFLE);
    // The current count is included because the call overwrites it: 20 carried plus a magazine of
    // 8 asks for 28, still subject to the type's maximum.
    give_cur_player_ammo(rifle->AmmoType, check_cur_player_ammo_amount_in_inventory(rifle->AmmoType) + rifle->MagSize);
    // 4.
    jarninvRemoveItemByID(ITEM_WEAPONCASE);
    // 5.
    currentPlayerEquipWeaponWrapper(GUNRIGHT, ITEM_SNIPERRIFLE);
    currentPlayerEquipWeaponWrapper(GUNLEFT, ITEM_UNARMED);
}
