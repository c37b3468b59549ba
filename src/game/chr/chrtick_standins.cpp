// What the visual update asks of combat until it is built (weak, so the
// real aiming and firing code replaces them): the aim heading is the facing
// plus the back's side aim, and firing only ends the hands' fire requests.
#include "game/chr/chrtick.h"

#include "game/model/modelinst.h"

#define WEAK __attribute__((weak))

WEAK f32 chrlvGetSubrotySideback(ChrRecord *chr) {
    return chr && chr->model ? getsubroty(chr->model) + chr->aimsideback : 0.0f;
}

WEAK void chrlvTriggerFireWeapon(ChrRecord *chr) {
    if (chr) chr->hidden &= (u16) ~(CHRHIDDEN_FIRE_WEAPON_LEFT | CHRHIDDEN_FIRE_WEAPON_RIGHT);
}
