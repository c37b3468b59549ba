// What the reaction states ask of code not built yet, each weak so that its
// real module replaces it: the damage code's hit reaction and the witnesses
// of a shot or a death (each only notes itself), dropping carried items
// (marks the drop for the next visual update, nothing else) and the
// interpreter's stopped-or-patrolling test.
#include "deb.h"
#include "game/chr/chraction.h"
#include "game/chr/chrreact.h"
#include "game/model/anim.h"

#define WEAK __attribute__((weak))

WEAK void triggered_on_shot_hit(ChrRecord *, coord3d *, f32, s32, s32) {
    debStandinNote("triggered_on_shot_hit");
}

WEAK void chrlvIterateGuardSeeShotDie(ChrRecord *, s32 died) {
    debStandinNote(died ? "chrlvIterateGuardSeeShotDie:died" : "chrlvIterateGuardSeeShotDie:shot");
}

WEAK void chrDropItems(ChrRecord *chr) {
    debStandinNote("chrDropItems");
    if (chr) chr->hidden |= CHRHIDDEN_DROP_HELD_ITEMS;
}

WEAK s32 chrHasStoppedOrPatroling(ChrRecord *chr) {
    switch (chr->actiontype) {
    case ACT_STAND:
        return !chr->act_stand.prestand && !chr->act_stand.reaim;
    case ACT_ANIM: {
        if (chr->act_anim.playSfx) return 1;
        const Model *m = chr->model;
        return modelGetAnimSpeed(m) >= 0.0f ? modelGetAnimFrame(m) >= modelGetAnimEndFrame(m)
                                            : modelGetAnimFrame(m) <= 0.0f;
    }
    case ACT_PATROL:
        return 1;
    default:
        return 0;
    }
}
