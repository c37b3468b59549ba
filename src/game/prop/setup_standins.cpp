// Stand-ins for the characters, inventory, doors and text banks that the
// setup loader calls (see setup_standins.h). Each notes its call.
#include "game/prop/setup_standins.h"

#include "deb.h"
#include "game/prop/objinit.h"
#include "game/prop/prop.h"
#include "game/player/player.h"

void chrSetGrenadeProb(ChrRecord *, s8) { debStandinNote("chrSetGrenadeProb"); }



static s32 sMpAmmoType, sMpAmmoAmount;
void mpWeaponSetAmmo(s32 *type, s32 *amount) {
    *type = sMpAmmoType;
    *amount = sMpAmmoAmount;
}
void mpWeaponSetAmmoStandinSet(s32 type, s32 amount) {
    sMpAmmoType = type;
    sMpAmmoAmount = amount;
}

void objStopSounds(ObjectRecord *) {}
void objClearBulletImpacts(PropRecord *) {}
void objReleaseMotion(ObjectRecord *obj) {
    obj->runtime_bitflags &= ~(u32)(RUNTIMEBITFLAG_HASPROJECTILE | RUNTIMEBITFLAG_EMBEDDED);
    obj->projectile = nullptr;
}

static MpWeaponSlot sMpSlots[8];
static bool sMpSlotSet[8];
s32 mpWeaponSetSlot(s32 slot, MpWeaponSlot *out) {
    if (slot < 0 || slot >= 8 || !sMpSlotSet[slot]) return 0;
    *out = sMpSlots[slot];
    return 1;
}
void mpWeaponSetSlotStandinSet(s32 slot, const MpWeaponSlot *row) {
    if (!row) {
        for (bool &b : sMpSlotSet) b = false;
        return;
    }
    if (slot < 0 || slot >= 8) return;
    sMpSlots[slot] = *row;
    sMpSlotSet[slot] = true;
}
