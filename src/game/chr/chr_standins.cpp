// What others call in the characters that is not built yet: aiming and
// firing and the animation viewer (each only notes itself or keeps what
// tests read back); and,
// weak so that their real modules replace them, the perception calls hearing
// makes and the K42 health multiplier.
#include "game/chr/chr.h"
#include "game/chr/chraction.h"

#include <math.h>

#include "deb.h"
#include "game/player/player.h"
#include "game/prop/prop.h"

#define WEAK __attribute__((weak))

void setanimationdebugflag(s32) {}

s32 g_ChrStandinAnimStepFlag;
void chrDecrementAnimationTablePointerCount(void) { debStandinNote("chrDecrementAnimationTablePointerCount"); }
void chrIncrementAnimationTablePointerCount(void) { debStandinNote("chrIncrementAnimationTablePointerCount"); }
void chrToggleAnimDebugStepMode(void) { debStandinNote("chrToggleAnimDebugStepMode"); }
void chrSetAnimDebugStepFlag(s32 flag) { g_ChrStandinAnimStepFlag = flag; }

void chrlvUpdateAimendbackShoulders(ChrRecord *chr, const void *, s32, s32, f32 back) {
    if (chr) chr->aimendback = back;
}

// Muzzle flashes shown and firing points known, per record and hand.
#define CHR_STANDIN_FIRING 8
static struct {
    ChrRecord *chr;
    s32 firing[2];
    s32 known[2];
    coord3d pos[2];
} sFiring[CHR_STANDIN_FIRING];

static decltype(&sFiring[0]) firingOf(ChrRecord *chr, bool add) {
    for (auto &f : sFiring) {
        if (f.chr == chr) return &f;
    }
    if (!add) return nullptr;
    for (auto &f : sFiring) {
        if (!f.chr) {
            f = {};
            f.chr = chr;
            return &f;
        }
    }
    return nullptr;
}

void chrSetFiring(ChrRecord *chr, s32 hand, s32 firing) {
    if (!chr || hand < 0 || hand > 1) return;
    if (auto *f = firingOf(chr, firing != 0)) f->firing[hand] = firing;
}

s32 chrIsFiringVisible(ChrRecord *chr, s32 hand) {
    auto *f = chr && hand >= 0 && hand < 2 ? firingOf(chr, false) : nullptr;
    return f ? f->firing[hand] : 0;
}

void chrStandinSetFirePos(ChrRecord *chr, s32 hand, const coord3d *pos) {
    if (!chr || hand < 0 || hand > 1) return;
    if (!pos) {
        for (auto &f : sFiring) {
            if (f.chr == chr) f = {};
        }
        return;
    }
    if (auto *f = firingOf(chr, true)) {
        f->known[hand] = 1;
        f->pos[hand] = *pos;
    }
}

void chrStandinFiringReset(void) {
    for (auto &f : sFiring) f = {};
}

s32 chrGetHeldWeaponFirePos(ChrRecord *chr, s32 hand, coord3d *out) {
    auto *f = chr && hand >= 0 && hand < 2 ? firingOf(chr, false) : nullptr;
    if (!f || !f->known[hand]) return 0;
    *out = f->pos[hand];
    return 1;
}

void chrSetWeaponFlag4(ChrRecord *, s32) { debStandinNote("chrSetWeaponFlag4"); }

void something_with_generating_object(ChrRecord *, s32, s32, u32) {
    debStandinNote("something_with_generating_object");
}

WEAK f32 get_k42_health_mod(void) { return 1.0f; }
