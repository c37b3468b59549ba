// What the setup loader and the object creation call in other modules (the
// characters, the inventory, weapon objects and monitors), declared where
// the loader has always found them.
#pragma once

#include "game/chr/chr.h"
#include "game/prop/setupfile.h"

struct ChrRecord;
struct PropRecord;

// Characters (game/chr/chr.h holds the slots, the invisible records and the
// lookup by number): a character from a guard record (none here: Data stays
// null), an AI list by id.
void expand_09_characters(s32 stage, GuardRecord *guard, s32 index);
u8 *ailistFindById(s32 id);

// Inventory of the current player: extra slots for the stage, and a text
// override from a rename record.
void alloc_additional_item_slots(s32 extra);
void jarninvAddTextOverride(RenameObjectRecord *rename);
// Collected props of the current player (a few; emptied with the slots).
s32 jarninvAddPropToInv(struct PropRecord *prop);
s32 jarninvHasPropInInv(struct PropRecord *prop);

// Weapon objects: the projectile models an item fires (weaponObjInit is in
// weaponobj.h).
#define SETUP_ITEM_TANKSHELLS 32
s32 weaponLoadProjectileModels(s32 item);
// The object's private vertex copies go back (weaponobj.cpp).
void objModelFreeVertexCopies(ObjectRecord *obj);
// Monitors: a monitor record from the stage's initial monitor animation
// record, showing a built-in list (monitor.cpp).
void monitorInitFromStage(u8 *record, s32 image);
