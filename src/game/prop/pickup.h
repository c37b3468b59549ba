// Collecting objects: the walk-over test every collectable prop gets each
// frame, the use test and the use action on objects, handing an object's
// contents to the current player with its sound and HUD text, the ammo and
// weapon texts in the language's word order, and the object kind queries.
#pragma once

#include "console/os.h"
#include "game/prop/prop.h"
#include "game/prop/setupfile.h"

// flags: a kind outside the collectable list may be walked over and taken.
#define PROPFLAG_WALKOVER_PICKUP 0x00040000u
// flags: taken only by the use action, never by walking over it.
#define PROPFLAG_USE_PICKUP 0x00080000u
#ifndef PROPFLAG_FORCEMORTAL
#define PROPFLAG_FORCEMORTAL 0x00010000u
#endif
#ifndef PROPFLAG_INVINCIBLE
#define PROPFLAG_INVINCIBLE 0x00020000u
#endif
// flags of a weapon object: it brings no ammo.
#ifndef PROPFLAG_NO_AMMO
#define PROPFLAG_NO_AMMO 0x00000008u
#endif
// flags of a weapon object: held in the left hand.
#ifndef PROPFLAG_WEAPON_LEFTHANDED
#define PROPFLAG_WEAPON_LEFTHANDED 0x10000000u
#endif
// flags of an aircraft: usable from farther away and at a wide angle.
#define PROPFLAG_AIRCRAFT_USABLE 0x20000000u
// flags2: the use test also needs a clear floor walk to the object.
#ifndef PROPFLAG2_INTERACTCHECKLOS
#define PROPFLAG2_INTERACTCHECKLOS 0x00000800u
#endif
// flags2: walking over it needs no line of sight.
#define PROPFLAG2_PICKUP_NO_LOS 0x00001000u
// runtime_bitflags that make an object a use candidate: a switch with links,
// 0x02, and a tagged object.
#define RUNTIMEBITFLAG_USE_CANDIDATE 0x00000013u


// The LPROPOBJ text bank (41): ids are 41984 + index.
#define PICKUP_TEXT_BANK_BASE (41 * 1024)
#define PICKUP_TEXT_PICKED_UP 0
#define PICKUP_TEXT_NEW_WEAPON 59
#define PICKUP_TEXT_KEY 60
#define PICKUP_TEXT_ARMOUR 61
#define PICKUP_TEXT_ARMOUR_SHORT 62
#define PICKUP_TEXT_SOMETHING 63
// Pickup texts are built in a buffer of this size; every append is bounded.
#define PICKUP_TEXT_MAX 100

// Sounds.
#define KEYCARD_SFX 229
#define PICKUP_GUN_SFX 232
#define PICKUP_KNIFE_SFX 233
#define PICKUP_AMMO_SFX 234
#define PICKUP_MINE_SFX 235
#define PICKUP_LASER_SFX 242
#define ARMOUR_COLLECT_SFX 81
#define ALARM_SWITCH_SFX 186

// Reach of the walk-over test (horizontal and vertical), and with the watch
// magnet attracting for this many ticks.
#define PICKUP_REACH 100.0f
#define PICKUP_REACH_HEIGHT 200.0f
#define PICKUP_MAGNET_TICKS 60
#define PICKUP_MAGNET_REACH 350.0f
#define PICKUP_MAGNET_REACH_HEIGHT 500.0f
// Looking further down than this picks nothing up without the magnet.
#define PICKUP_PITCH_LIMIT (-0.7853982f)

// --- Walk-over and use ---------------------------------------------------------------
// Walk-over test of one object for the current player; a TICKOP.
s32 objTickPlayer(PropRecord *prop);
// Makes the object the use target when it is usable and in reach; always 1
// (the search goes on and a later candidate replaces it).
s32 objTestForInteract(PropRecord *prop);
// The use action on an object; a TICKOP.
s32 propobjInteract(PropRecord *prop);
// Gives the object to the current player; a TICKOP. An object that cannot be
// stored (inventory full) stays where it lies, with one log line.
s32 propPickupByPlayer(PropRecord *prop, s32 show);

// --- Ammo and its texts --------------------------------------------------------------
// Adds a positive amount to the carried count (nothing at the maximum); some
// ammo types also bring their item.
void add_ammo_to_inventory(s32 type, s32 amount, s32 playsound, s32 showtext);
void display_text_when_ammo_collected(s32 type, s32 quantity);
void display_text_for_weapon_in_lower_left_corner(s32 item);
// text holds PICKUP_TEXT_MAX characters; both clear it first.
void prepare_ammo_type_collection_text(char *text, s32 type, s32 quantity);
void generate_language_specific_text_for_weapon(char *text, s32 item);
void append_text_picked_up(char *text, s32 type, s32 quantity);
void append_text_ammo_amount_word(char *text, s32 type, s32 quantity);
void apped_text_ammotype(char *text, s32 type, s32 quantity);
void set_sound_effect_for_ammo_collection(s32 type);
void set_sound_effect_for_weapontype_collection(s32 item);
s32 get_ammo_in_magazine(const AmmoCrateRecord *mag);
s32 ammo_collected_from_weapon(const WeaponObjRecord *weapon);

// --- Kind queries --------------------------------------------------------------------
s32 objIsCollectable(const ObjectRecord *obj);
s32 objIsMortal(const ObjectRecord *obj);
s32 check_if_destroyable_object_type(const ObjectRecord *obj);

// Tests: the no-room log forgets its last object.
void pickupResetForTest(void);
