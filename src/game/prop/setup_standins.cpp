// Stand-ins for what the setup loader and object release call of code not
// written yet (see setup_standins.h): a guard's grenade chance is noted,
// releasing an object stops no sound, clears no impact and only forgets its
// flight or embedment record.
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
