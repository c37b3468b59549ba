// What the player's ammo code asks of the pickups (the weapon case gives
// ammo and a weapon as a pickup would), until the pickup code exists: the
// counts and the items that ammo brings are given, the pickup sound plays,
// and the HUD shows the item's name alone.
#pragma once

#include "console/os.h"

// Adds a positive amount to the carried count (nothing at the maximum);
// some ammo types also bring their item.
void add_ammo_to_inventory(s32 type, s32 amount, s32 playsound, s32 showtext);
void set_sound_effect_for_weapontype_collection(s32 item);
void display_text_for_weapon_in_lower_left_corner(s32 item);
