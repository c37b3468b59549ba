// What the reaction states ask of code not built yet, weak so that its real
// module replaces it: the interpreter's stopped-or-patrolling test.
#include "deb.h"
#include "game/chr/chraction.h"
#include "game/chr/chrreact.h"
#include "game/model/anim.h"

#define WEAK __attribute__((weak))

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
