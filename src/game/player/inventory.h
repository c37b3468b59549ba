// The current player's inventory: a fixed array of slots in stage memory
// whose used slots form a ring sorted by weapon id (props last, in the order
// collected), with adding, removing, the availability tests, weapon cycling,
// key checks, the all-guns mode, the list the watch shows with the setup's
// text overrides, and the held-time table that picks the favourite weapon.
#pragma once

#include "console/os.h"
#include "game/prop/setupfile.h"

#include <stddef.h>
#include <stdint.h>

struct PropRecord;
struct ObjectRecord;

typedef enum INV_ITEM_TYPE {
    INV_ITEM_NONE = 0,
    INV_ITEM_WEAPON = 1,
    INV_ITEM_PROP = 2,
    INV_ITEM_DUAL = 3,
    INV_ITEM_PICKUP = 4
} INV_ITEM_TYPE;
// The type of a free slot.
#define INV_ITEM_FREE (-1)

// One slot of the inventory.
typedef struct InvItem {
    s32 type;  // INV_ITEM_TYPE, or INV_ITEM_FREE
    union {
        struct {
            s32 weapon;
        } type_weap;
        struct {
            struct PropRecord *prop;
        } type_prop;
        struct {
            s32 weapon_right;
            s32 weapon_left;
        } type_dual;
    } type_inv_item;
    struct InvItem *next;
    struct InvItem *prev;
} InvItem;

// A text override of the stage setup: the setup's rename record, read with
// the names the inventory gives its fields.
typedef struct textoverride {
    u32 unk1;
    s32 objoffset;  // 0: the override is for a weapon id, not an object
    s32 weapon;
    u32 titletext1, titletext2, shorttext, longtext, pickuptext;  // 0: the item's own
    struct textoverride *next;
    struct ObjectRecord *obj;
} textoverride;

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(InvItem) == 20, "inventory slot layout");
static_assert(sizeof(textoverride) == sizeof(RenameObjectRecord), "text override layout");
static_assert(offsetof(textoverride, objoffset) == offsetof(RenameObjectRecord, TagID), "text override layout");
static_assert(offsetof(textoverride, weapon) == offsetof(RenameObjectRecord, text), "text override layout");
static_assert(offsetof(textoverride, obj) == offsetof(RenameObjectRecord, renobj), "text override layout");
#endif

// Slots every player has before the setup asks for more.
#define INV_BASE_SLOTS 30
// What an add reports when every slot is used: nothing was stored.
#define JARNINV_NO_ROOM (-1)
// Entries of the held-time table.
#define GUNHELD_ENTRIES 10

// --- Slots and ring --------------------------------------------------------------------
// 30 + extra slots from the stage bank, all free.
void alloc_additional_item_slots(s32 extra);
void jarninvReinitInv(void);
// Stage load: all-guns off and the held-time table free.
void reinit_gunheld_totaltime(void);
InvItem *jarninvGetNextAvailItem(void);
void jarninvInsertItem(InvItem *item);
void jarninvRemoveItem(InvItem *item);
void jarninvSortInv(InvItem *item);
// The slot array and its length (tests walk it).
InvItem *jarninvGetSlots(s32 *count);
InvItem *jarninvGetFirstInCycle(void);

// --- Adding: 1 new, 0 already held (or not new), JARNINV_NO_ROOM when no slot
// was free (nothing stored) -----------------------------------------------------------
s32 jarninvAddInvItem(s32 item);
s32 jarninvAddDoublesInvItem(s32 right, s32 left);
s32 jarninvAddPropToInv(struct PropRecord *prop);
s32 jarninvAddWeaponByProp(struct PropRecord *prop);
void jarninvAddTextOverride(RenameObjectRecord *o);

// --- Removing --------------------------------------------------------------------------
void jarninvRemoveItemByID(s32 weapon);
struct ObjectRecord *jarninvRemovePropWeaponByID(s32 weapon);

// --- Tests -----------------------------------------------------------------------------
InvItem *jarninvGetInvItem(s32 weapon);
s32 jarninvHasInvItem(s32 weapon);
InvItem *jarninvGetDualWeapon(s32 right, s32 left);
s32 jarninvHasDualWeapon(s32 right, s32 left);
s32 jarninvItemAvailable(s32 weapon);
s32 jarninvItemAvailableForHand(s32 right, s32 left);
s32 jarninvHasPropInInv(struct PropRecord *prop);
s32 jarninvHasZalvenGun(void);
s32 jarninvIsAliveWithFlag(void);
s32 jarninvHasQVKey(void);
s32 jarninvCheckHasKeyFlags(u32 want);
void jarninvSetAllGunsFlag(s32 on);
s32 jarninvGetAllGunsFlag(void);

// --- Cycling: (right, left) in and out, left 0 a single weapon ---------------------------
void jarninvCycleForward(s32 *nextright, s32 *nextleft, s32 requireammo);
void jarninvCycleBackward(s32 *nextright, s32 *nextleft, s32 requireammo);

// --- The watch list ----------------------------------------------------------------------
s32 jarninvCountTotalItemsInInv(void);
InvItem *jarninvGetItemByIndex(s32 index);
s32 jarninvGetTextbyInvIndex(s32 index);
const char *jarninvGetNameByIndex(s32 index);
const char *jarninvGetLongNameByIndex(s32 index);
const char *jarninvGetFirstTitlebyIndex(s32 index);
const char *jarninvGetSecondTitlebyIndex(s32 index);
f32 jarninvGetHoffsetForIndex(s32 index);
f32 jarninvGetVoffsetForIndex(s32 index);
f32 jarninvGetDepthForIndex(s32 index);
f32 jarninvGetVposWatchForIndex(s32 index);
f32 jarninvGetHposWatchForIndex(s32 index);
f32 jarninvGetDepthWatchForIndex(s32 index);
f32 jarninvGetXrotWatchForIndex(s32 index);
f32 jarninvGetYrotWatchForIndex(s32 index);
f32 jarninvGet45AngleForIndex(s32 index);
f32 jarninvGetDifferent45AngleForIndex(s32 index);
s32 jarninvGetCurEquippedItem(void);
void jarninvSetCurEquippedItem(s32 index);
void jarninvDetermineEquippedItem(void);

// --- Texts for pick-ups and doors ------------------------------------------------------
textoverride *jarninvGetTextbyObj(struct ObjectRecord *obj);
textoverride *jarninvGetTextbyWeaponID(s32 weapon);
const char *jarninvGetActivatedTextObject(struct ObjectRecord *obj);
const char *jarninvGetActivatedTextWeapon(s32 weapon);

// --- Held time -------------------------------------------------------------------------
void jarninvIncrementHeldTime(s32 w1, s32 w2);
// The longest-held pair and its time; (0, 0) and -1 when none was held.
s32 jarninvGetWeaponOfChoice(s32 *right, s32 *left);
