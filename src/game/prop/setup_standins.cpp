// Stand-ins for the characters, inventory, doors and text banks that the
// setup loader calls (see setup_standins.h). Each notes its call.
#include "game/prop/setup_standins.h"

#include "deb.h"
#include "game/prop/objinit.h"
#include "game/prop/prop.h"
#include "game/player/player.h"

void chrSetGrenadeProb(ChrRecord *, s8) { debStandinNote("chrSetGrenadeProb"); }

void objStopSounds(ObjectRecord *) {}
void objClearBulletImpacts(PropRecord *) {}
void objReleaseMotion(ObjectRecord *obj) {
    obj->runtime_bitflags &= ~(u32)(RUNTIMEBITFLAG_HASPROJECTILE | RUNTIMEBITFLAG_EMBEDDED);
    obj->projectile = nullptr;
}
