// The current player's ammunition: carried counts per ammo type, the hands'
// magazines, magazine refills and the weapon case. Ammo types outside the
// table give and hold nothing, with one log line per change of bad type.
#pragma once

#include "console/os.h"

// Sets (not adds) the carried count, capped at the type's maximum; a weapon
// whose whole supply sits in the magazine takes it there instead.
void give_cur_player_ammo(s32 type, s32 amount);
s32 check_cur_player_ammo_amount_in_inventory(s32 type);
// The carried count plus the magazines of the hands whose weapon uses it.
s32 currentPlayerGetAmmoCount(s32 type);
s32 get_max_ammo_for_type(s32 type);
// Every type filled to its maximum.
void set_max_ammo_for_cur_player(void);
s32 get_ammo_in_hands_magazine(s32 hand);
// What the hand may load: the carried count, less the shells shown in the
// other hand when both hold shotguns.
s32 get_ammo_in_hands_weapon(s32 hand);
s32 get_ammo_type_for_weapon(s32 item);
s32 get_ammo_count_for_weapon(s32 item);
void add_ammo_to_weapon(s32 item, s32 amount);
s32 get_max_ammo_for_weapon(s32 item);
void gunReloadMagazine(s32 hand);
// Opens the weapon case: knives, grenades and a loaded sniper rifle.
void give_weapon_case_items(void);
// 1 when type indexes the ammo tables; logs a bad one once per change.
s32 ammoTypeValid(s32 type);
// Forgets the last bad type logged (tests).
void ammoTestResetLog(void);
