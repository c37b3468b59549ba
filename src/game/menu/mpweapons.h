// The multiplayer weapon sets: the fourteen built-in sets, the custom set
// built from single weapons, the two random choices and their roll, and the
// catalog of distinct weapons the custom and random sets are made from.
// Game thread only.
#pragma once

#include "console/os.h"

#define MP_WEAPON_SLOTS 8
#define MP_WEAPON_SET_BUILTIN 14 // sets 0-13
#define MP_WEAPON_SET_PISTOLS 1
#define MP_WEAPON_SET_ROCKETS 11 // the selection at start
#define MP_WEAPON_SET_ZALVEN 13
#define MP_WEAPON_SET_CUSTOM 14
#define MP_WEAPON_SET_RANDOM 15     // eight different weapons, rolled per stage
#define MP_WEAPON_SET_RANDOM_SET 16 // one built-in or saved set, rolled per stage
#define MP_WEAPON_SET_LAST 16
#define MP_WEAPON_CATALOG_MAX 32

typedef struct s_mp_weapon_set {
    s32 itemID;
    s32 propID; // the pickup's model
    f32 size;   // the pickup model's scale
    s32 ammotype;
    s32 ammoamount;
    s32 allowpickup;
} s_mp_weapon_set;

typedef struct s_mp_weapon_set_text {
    u16 textID;
    const s_mp_weapon_set *weapon_set;
} s_mp_weapon_set_text;

extern const s_mp_weapon_set_text mp_weapon_set_text_table[MP_WEAPON_SET_BUILTIN];

s32 getMPWeaponSet(void);
// Selects set n (0-16); any other value is refused with a log line, since
// every reader indexes the tables by it.
void setMPWeaponSet(s32 n);
// The options menu's step: built-in sets only.
void incrementMPWeaponSet(void);
s32 portMpWeaponSetCount(void);
u16 portMpWeaponSetTextID(s32 n);
const s_mp_weapon_set_text *getPtrMPWeaponSetTextID(void);
const s_mp_weapon_set *getPtrMPWeaponSetData(void);
s32 portMpWeaponIsCustom(void);
s32 portMpWeaponIsPortSet(void);
void portMpWeaponSetItems(s32 n, s32 items[MP_WEAPON_SLOTS]);

s32 portMpWeaponCatalogCount(void);
s32 portMpWeaponCatalogItem(s32 k);
s32 portMpWeaponCatalogIndex(s32 item);
void portMpWeaponCustomApply(const s32 items[MP_WEAPON_SLOTS]);
// Resolves sets 15 and 16 into the rolled slots (every stage load).
void portMpWeaponRoll(void);
// For a net match: a random choice (15 or 16) is rolled here once and turned
// into the custom set, so every peer places the host's weapons instead of
// rolling its own. Returns the set selected before (the caller may restore
// it after the match); other selections are left as they are.
s32 portMpWeaponResolveRoll(void);

// The roll's clock (null: portProfNow) and its state, for tests.
void portMpWeaponTestSetClock(u64 (*now)(void));
void mpWeaponsResetForTest(void);
