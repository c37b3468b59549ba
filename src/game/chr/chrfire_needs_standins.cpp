// Weak stand-ins for what the firing code needs from code built elsewhere:
// the gunfire sound only counts its calls, a stray shot hits the body by the
// height rule, and the K42 multipliers are 1.
#include "game/chr/chrfire_needs.h"

#include "deb.h"

#define WEAK __attribute__((weak))

WEAK s32 g_PortStrayHitByModel;

WEAK void chrlvPlayGunfireSound(struct ChrRecord *, s32, s32) {
    debStandinNote("chrlvPlayGunfireSound");
}

WEAK s32 portChrStrayHitPart(struct PropRecord *, const coord3d *, const coord3d *) {
    g_PortStrayHitByModel = 0;
    return 15;
}

WEAK f32 get_k42_accuracy_mod(void) {
    return 1.0f;
}
WEAK f32 get_k42_damage_mod(void) {
    return 1.0f;
}
