// Weak stand-in for aiming until it is built: the twist is the target's
// bearing from the weapon direction (facing plus the row's fixed twist),
// checked against the row's side limits; no pitch and no spread.
#include "game/chr/chrattack_needs.h"

#include "game/chr/chr.h"
#include "game/chr/chranim.h"
#include "game/chr/chrsight.h"
#include "game/model/modelinst.h"

#include <math.h>

#define WEAK __attribute__((weak))

WEAK s32 chrlvUpdateAimendsideback(ChrRecord *chr, weapon_firing_animation_table *row, s32, s32, f32) {
    const f32 twoPi = 6.2831855f;
    f32 g = 0.0f;
    if (chr->actiontype == ACT_ATTACK || chr->actiontype == ACT_ATTACKROLL) {
        g = chrlvDistanceToChrRelated(chr, (s32)chr->act_attack.attacktype, chr->act_attack.entityid);
    } else {
        g = chrGetAngleToJarn(chr);
    }
    const bool mirrored = chr->model && chr->model->gunhand;
    if (row && row->angle_offset != 0.0f) g -= mirrored ? twoPi - row->angle_offset : row->angle_offset;
    while (g > (f32)M_PI) g -= twoPi;
    while (g <= -(f32)M_PI) g += twoPi;
    g += chr->aimsideback;
    s32 within = 1;
    if (row) {
        const f32 hi = mirrored ? -row->max_right : row->max_left;
        const f32 lo = mirrored ? -row->max_left : row->max_right;
        if (g > hi) g = hi, within = 0;
        else if (g < lo) g = lo, within = 0;
    }
    chr->aimendcount = 10;
    chr->aimendsideback = g;
    return within;
}
