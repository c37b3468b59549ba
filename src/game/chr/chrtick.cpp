// The per-frame visual update of one character prop: its action update and
// removal, how much of its animation runs (fully on screen, the root only or
// nothing off it), and for a character in view every joint matrix of the
// frame bent by the aim angles, a hit's flinch and the big-head cheat, its
// held weapons and hat, and the hit-entry list shots and drawing use; and
// the global animation rate.
#include "game/chr/chrtick.h"

#include <math.h>
#include <string.h>

#include "game/chr/chraction.h"
#include "game/core/dyn.h"
#include "game/core/frametiming.h"
#include "game/level/lvl.h"
#include "game/model/anim.h"
#include "game/model/gamemath.h"
#include "game/model/modelfile.h"
#include "game/model/modelhit.h"
#include "game/model/modelinst.h"
#include "game/model/modelmatrix.h"
#include "game/chr/chrbodytable.h"
#include "game/player/cheat.h"
#include "game/player/jarncamera.h"
#include "game/player/player.h"
#include "game/prop/objdamage.h"
#include "game/prop/objfree.h"
#include "game/prop/objinit.h"
#include "game/prop/objmove.h"
#include "game/prop/prop.h"
#include "game/prop/weaponobj.h"
#include "random.h"

// Runs one character for a frame and leaves the matrices and hit entries that drawing and shots
// use. chrTick works in a fixed order: the action update, which may take the chr away, the
// animation step with the on-screen test, the aim blend, then the on-screen or off-screen branch.
// On screen, the model code calls chrHandleJointPositioned while it builds the body's matrices;
// that call names no chr, so it is passed in the global below. Weapons and hat hang on the
// finished body matrices and have to come after them.
ChrRecord *g_CurModelChr;

// The torso's pitch range the head shares when CHRHIDDEN_0400 is set.
static const f32 kBackPitchLow = -0.87266463f;
// In degrees the range runs from -50 to 60.
static const f32 kBackPitchHigh = 1.0471976f;
static const f32 kTwoPi = 2.0f * (f32)M_PI;
// The off-screen travel mode of the way data (only the root is re-read).
static const s8 kWayModeOffscreen = 6;
// A weapon object not drawn in the hand: runtime bit, and flags2 bit.
static const u32 kWeaponHiddenRuntime = 0x800;
static const u32 kWeaponHiddenFlags2 = 0x00080000;
// The hat's hit entries stay out while it is being dropped.
static const u32 kHatDroppingRuntime = 0x80;
// The second switch of a head file shows its hair.
static const s32 kHeadHairSwitch = 1;

// --- Animation step and aim blend ------------------------------------------------------------

// The new root: the shade target from the floor tile, the prop at the root
// offset and the rooms it stands in.
static void chrTakeRoot(ChrRecord *chr) {
    Model *model = chr->model;
    // The root has to be worked out before its offset is copied to the prop, and the rooms come
    // last because they depend on the new position.
    subcalcpos(model);
    set_color_shading_from_tile(chr->prop, &chr->nextcol.r);
    getsuboffset(model, &chr->prop->pos);
    chrDetectRooms(chr);
}

void chrUpdateAnim(ChrRecord *chr, f32 step) {
    Model *model = chr->model;
    // A frozen chr keeps its pose: no time passes in the animation, and prevpos, shade and rooms
    // stay as they are.
    if (chr->hidden & CHRHIDDEN_FREEZE) {
        subcalcpos(model);
        getsuboffset(model, &chr->prop->pos);
        return;
    }
    // Has to come before the tick, so that prevpos holds where the chr stood before this step.
    getsuboffset(model, &chr->prevpos);
    modelTickAnimF(model, step, 1);
    chrTakeRoot(chr);
}

void chrUpdateAimProperties(ChrRecord *chr) {
    // Both arrays list the four angles in the same order; the loops pair them by index.
    f32 *cur[4] = {&chr->aimuplshoulder, &chr->aimuprshoulder, &chr->aimupback, &chr->aimsideback};
    const f32 target[4] = {chr->aimendlshoulder, chr->aimendrshoulder, chr->aimendback, chr->aimendsideback};
    if (chr->aimendcount < 2) {
        for (s32 i = 0; i < 4; i++) *cur[i] = target[i];
        return;
    }
    const s32 n = chr->aimendcount;
    chr->aimendcount = (s8)(chr->aimendcount - g_ClockTimer);
    // Dividing by the ticks left gives a steady blend. From 0 to 1 with 10 ticks left and 2 per
    // frame, f is 0.2, 0.25, 0.33, 0.5 and 1, and the angle goes 0.2, 0.4, 0.6, 0.8, 1. A frame
    // longer than the rest is held at 1 so it cannot overshoot.
    f32 f = g_GlobalTimerDelta / (f32)n;
    if (f > 1.0f) f = 1.0f;
    for (s32 i = 0; i < 4; i++) *cur[i] += (target[i] - *cur[i]) * f;
}

// --- Flinch -------------------------------------------------------------------------------------

void chrSetHiddenToRandom(ChrRecord *chr) {
    // -1 means no flinch is running. A hit during a flinch neither restarts it nor changes its
    // direction.
    if (chr->flinchcnt >= 0) return;
    chr->hidden &= (u16) ~(CHRHIDDEN_RAND_FLINCH_1 | CHRHIDDEN_RAND_FLINCH_2 | CHRHIDDEN_RAND_FLINCH_4 |
                           CHRHIDDEN_RAND_FLINCH_8);
    chr->flinchcnt = 1;
    // Of the three outcomes 0 and 1 pick a direction and 2 leaves none, so a flinch may have no
    // sideways turn; the roll below works the same way.
    const u32 yaw = randomGetNext() % 3;
    if (yaw == 0) chr->hidden |= CHRHIDDEN_RAND_FLINCH_1;
    if (yaw == 1) chr->hidden |= CHRHIDDEN_RAND_FLINCH_2;
    const u32 roll = randomGetNext() % 3;
    if (roll == 0) chr->hidden |= CHRHIDDEN_RAND_FLINCH_4;
    if (roll == 1) chr->hidden |= CHRHIDDEN_RAND_FLINCH_8;
}

// Rises over 10 units and falls over the next 20: 5 gives 0.71, 10 gives 1, 20 gives 0.29 and 30
// gives 0. The caller has to rule out the idle count of -1 first.
f32 chrGetFlinchAmount(ChrRecord *chr) {
    const s32 k = chr->flinchcnt;
    if (k <= 9) return sinf((f32)k * kTwoPi * 0.25f / 10.0f);
    return 1.0f - sinf((f32)(k - 10) * kTwoPi * 0.25f / 20.0f);
}

// --- The joint callback -------------------------------------------------------------------------

static f32 chrWrapAngle(f32 a) {
    // fmodf keeps the sign of its argument, so -0.5 stays -0.5 and needs the full turn added to
    // become 5.78.
    a = fmodf(a, kTwoPi);
    if (a < 0.0f) a += kTwoPi;
    return a;
}

// Rotates m (world space, no translation) by rot about the joint's origin.
static void chrRotateJoint(Mtxf *m, void (*set)(f32, Mtxf *), f32 angle) {
    Mtxf rot, out;
    set(angle, &rot);
    matrix_4x4_multiply(&rot, m, &out);
    *m = out;
}

// Gathers a pitch p, yaw y, roll r and scale for the part, then applies them to its matrix in
// world space. Returns early for parts outside the head to right arm range.
void chrHandleJointPositioned(s32 part, Mtxf *matrix) {
    ChrRecord *c = g_CurModelChr;
    if (!c || !matrix || part < CHR_RENDERPART_HEAD || part > CHR_RENDERPART_RIGHT_ARM) return;
    const bool flinching = c->flinchcnt >= 0;
    const f32 F = flinching ? chrGetFlinchAmount(c) : 0.0f;
    const f32 a = F * kTwoPi * 15.0f / 360.0f;
    const bool grob = cheatIsActive(CHEAT_GROB_MODE) != 0;
    f32 scale = 1.0f;
    f32 p = 0.0f, y = 0.0f, r = 0.0f;
    switch (part) {
    case CHR_RENDERPART_LEFT_ARM:
    case CHR_RENDERPART_RIGHT_ARM:
        p = part == CHR_RENDERPART_LEFT_ARM ? c->aimuplshoulder : c->aimuprshoulder;
        if (flinching) {
            // The arms swing against the torso, which adds the same angle in pitch and yaw where
            // the arms subtract it.
            p -= a;
            if (c->hidden & CHRHIDDEN_RAND_FLINCH_1) y = -a;
            if (c->hidden & CHRHIDDEN_RAND_FLINCH_2) y = a;
        }
        if (grob) scale = 2.5f;
        break;
    case CHR_RENDERPART_TORSO:
        p = c->aimupback;
        y = c->aimsideback;
        // The torso takes just the pitch beyond the shared range, and the head below takes the
        // part within it. At 1.2 the torso gets 0.153 and the head 1.047; at 0.5 the torso gets 0
        // and the head 0.5.
        if (c->hidden & CHRHIDDEN_0400) {
            if (p > kBackPitchHigh) p -= kBackPitchHigh;
            else if (p < kBackPitchLow) p -= kBackPitchLow;
            else p = 0.0f;
        }
        if (flinching) {
            p += a;
            if (c->hidden & CHRHIDDEN_RAND_FLINCH_1) y += a;
            if (c->hidden & CHRHIDDEN_RAND_FLINCH_2) y -= a;
            if (c->hidden & CHRHIDDEN_RAND_FLINCH_4) r = F * kTwoPi * 10.0f / 360.0f;
            if (c->hidden & CHRHIDDEN_RAND_FLINCH_8) r = -F * kTwoPi * 10.0f / 360.0f;
        }
        break;
    default:  // the head
        // Without the shared pitch the head follows the shoulder of the hand that gunhand names.
        p = c->model && c->model->gunhand ? c->aimuplshoulder : c->aimuprshoulder;
        if (c->hidden & CHRHIDDEN_0400) {
            p = c->aimupback;
            if (p < kBackPitchLow) p = kBackPitchLow;
            if (p > kBackPitchHigh) p = kBackPitchHigh;
        }
        if (grob) scale = 4.0f;
        break;
    }
    if (p == 0.0f && y == 0.0f && r == 0.0f && scale == 1.0f) return;
    const f32 s = chrlvGetSubrotySideback(c);
    Mtxf world;
    matrix_4x4_multiply(currentPlayerGetViewToWorldMtxf(), matrix, &world);
    const coord3d at = {{world.m[3][0], world.m[3][1], world.m[3][2]}};
    // The position is taken out so that turning and scaling happen about the joint itself; left
    // in, they would swing the joint around the world origin. It is put back before the return to
    // view space.
    world.m[3][0] = world.m[3][1] = world.m[3][2] = 0.0f;
    if (p != 0.0f || r != 0.0f) {
        // The chr's own heading s is undone so that pitch and roll act on fixed world axes, then s
        // is turned back in. The yaw y goes in with the first turn and is what remains of the two.
        chrRotateJoint(&world, matrix_4x4_set_rotation_around_y, chrWrapAngle(y - s));
        if (p != 0.0f) chrRotateJoint(&world, matrix_4x4_set_rotation_around_x, chrWrapAngle(-p));
        if (r != 0.0f) chrRotateJoint(&world, matrix_4x4_set_rotation_around_z, r);
        chrRotateJoint(&world, matrix_4x4_set_rotation_around_y, s);
    } else {
        // With no pitch or roll the turns by -s and s would cancel, so the yaw alone is enough.
        chrRotateJoint(&world, matrix_4x4_set_rotation_around_y, y);
    }
    if (scale != 1.0f) matrix_scalar_multiply(scale, &world);
    world.m[3][0] = at.x;
    world.m[3][1] = at.y;
    world.m[3][2] = at.z;
    matrix_4x4_multiply(camGetWorldToScreenMtxf(), &world, matrix);
}

// --- Held weapons and the hat -------------------------------------------------------------------

// Matrices of a model from the frame's memory, under base; false when the
// model has none or the memory is spent.
static bool chrCalcAttachedMatrices(Model *model, Mtxf *base) {
    const s32 n = model && model->obj ? model->obj->numMatrices : 0;
    // A null base is an accepted input: the hat passes its node lookup straight in, and a node
    // without a matrix ends here.
    if (n <= 0 || !base) return false;
    Mtxf *list = (Mtxf *)dynAllocate((u32)n * sizeof(Mtxf));
    if (!list) return false;
    ModelRenderData rd = {};
    rd.basemtx = base;
    rd.mtxlist = list;
    instcalcmatrices(&rd, model);
    return true;
}

// Places the weapon in a hand at its attachment node and appends its hit
// entries; a weapon marked not shown in the hand is only taken off screen.
static ModelHitEntry *chrPlaceHeldWeapon(ChrRecord *chr, s32 hand, ModelHitEntry *list) {
    PropRecord *wp = chrGetEquippedWeaponProp(chr, hand);
    ObjectRecord *obj = wp ? wp->weapon : nullptr;
    if (!obj || !obj->model) return list;
    if ((obj->runtime_bitflags & kWeaponHiddenRuntime) || (obj->flags2 & kWeaponHiddenFlags2)) {
        wp->flags &= (u8)~PROPFLAG_ONSCREEN;
        return list;
    }
    Mtxf *node = modelFindNodeMtx(chr->model, obj->model->attachedto_objinst, 0);
    if (!node) return list;
    // Works on a copy, because the half turn for hand 1 must not change the body's own node
    // matrix.
    Mtxf base = *node;
    if (hand == 1) {
        Mtxf flip, out;
        matrix_4x4_set_rotation_around_z((f32)M_PI, &flip);
        matrix_4x4_multiply(&base, &flip, &out);
        base = out;
    }
    if (!chrCalcAttachedMatrices(obj->model, &base)) return list;
    wp->flags |= PROPFLAG_ONSCREEN;
    return modelHitEntriesAppend(list, obj->model);
}

// Each bad pointer of a hat is reported once (the hat is skipped while bad).
static struct {
    // Kept apart from the pointer, so that an empty slot is not taken for one that has already
    // reported a null pointer.
    bool reported;
    const void *ptr;
} sHatReported[4];

void chrTickResetReports(void) {
    for (auto &r : sHatReported) r = {};
}

static bool chrHatLooksBad(s32 which, const char *site, const void *p, const void *ctx1, const void *ctx2) {
    if (!portPtrLooksBad(p)) return false;
    // A different bad pointer in the same slot is reported again. The result is true on every call
    // with a bad pointer, reported or not.
    if (!sHatReported[which].reported || sHatReported[which].ptr != p) {
        sHatReported[which] = {true, p};
        portModelAuditReport(site, p, ctx1, ctx2);
    }
    return true;
}

// Places the hat on the head; returns the hair flag (0 when the hat hides
// the hair).
static s32 chrPlaceHat(ChrRecord *chr, ModelHitEntry **list) {
    PropRecord *hat = chr->handle_positiondata_hat;
    if (!hat) return 1;
    // Each pointer is checked before the next is read through it, so the order of these four
    // checks must stay.
    if (chrHatLooksBad(0, "chrTick:hat-prop", hat, chr, nullptr)) return 1;
    ObjectRecord *obj = hat->obj;
    if (chrHatLooksBad(1, "chrTick:hat-obj", obj, chr, hat)) return 1;
    Model *model = obj->model;
    if (chrHatLooksBad(2, "chrTick:hat-model", model, chr, obj)) return 1;
    ModelNode *attach = model->attachedto_objinst;
    if (chrHatLooksBad(3, "chrTick:hat-attach-node", attach, chr, model)) return 1;
    hat->flags |= PROPFLAG_ONSCREEN;
    if (!chrCalcAttachedMatrices(model, modelFindNodeMtx(chr->model, attach, 0))) return 1;
    s32 hair = 1;
    if (chr->headnum >= CHR_HAT_HEAD_FIRST && chr->headnum <= CHR_HAT_HEAD_LAST) {
        const s32 kind = get_hat_model(hat);
        // Without a row for this head and kind the hat keeps its plain placement and the hair
        // stays on, even for kind 2.
        if (const headHat *row = chrHatRow(chr->headnum, kind)) {
            const coord3d at = {{row->xoffset * CHR_HAT_OFFSET_SCALE, row->yoffset * CHR_HAT_OFFSET_SCALE,
                                 row->zoffset * CHR_HAT_OFFSET_SCALE}};
            Mtxf fit, out;
            matrix_4x4_set_identity_and_position(&at, &fit);
            matrix_column_1_scalar_multiply(row->xsize, &fit);
            matrix_column_2_scalar_multiply(row->ysize, &fit);
            matrix_column_3_scalar_multiply(row->zsize, &fit);
            // Needs the matrices calculated above, as it moves and sizes the hat by rewriting its
            // first one.
            matrix_4x4_multiply_homogeneous(model->render_pos, &fit, &out);
            *model->render_pos = out;
            hair = kind == 2 ? 0 : 1;
        }
    }
    if (!((chr->hidden & CHRHIDDEN_DROP_HELD_ITEMS) && (obj->runtime_bitflags & kHatDroppingRuntime)))
        *list = modelHitEntriesAppend(*list, model);
    return hair;
}

// The head file's hair switch: on unless the hat hides it.
static void chrSetHair(ChrRecord *chr, s32 hair) {
    Model *model = chr->model;
    ModelFileHeader *body = model->obj;
    if (!body || !body->Switches || body->numSwitches <= CHR_BODY_HEAD_SWITCH) return;
    ModelNode *headNode = body->Switches[CHR_BODY_HEAD_SWITCH];
    // The head is a separate file attached to the body: the first word of the switch node's data
    // gives its header, or 0 when there is none.
    u32 *hw = headNode ? modelGetNodeRwData(model, headNode) : nullptr;
    ModelFileHeader *head = hw ? (ModelFileHeader *)(uintptr_t)hw[0] : nullptr;
    if (!head || !head->Switches || head->numSwitches <= kHeadHairSwitch) return;
    ModelNode *hairNode = head->Switches[kHeadHairSwitch];
    if (!hairNode) return;
    if (u32 *rw = modelGetNodeRwData(model, hairNode)) *rw = (u32)hair;
}

// --- The visual update ---------------------------------------------------------------------------

static bool chrIsIntroBody(PropRecord *prop) {
    if (prop->type != PROP_TYPE_VIEWER) return false;
    const s32 i = getPlayerPointerIndex(prop);
    return i >= 0 && i < MAX_PLAYER_COUNT && g_playerPointers[i] && g_playerPointers[i]->cameramode == CAMERAMODE_INTRO;
}

// Tests the prop's current position, so it matters whether a caller asks before or after the
// animation has moved the chr.
static s32 chrOnScreen(ChrRecord *chr) {
    return posIsOnScreen(chr->prop, &chr->prop->pos, getinstsize(chr->model), 1);
}

// Step 5: advance the animation as far as it matters; whether on screen.
static s32 chrAnimateAndTest(ChrRecord *chr, f32 step) {
    PropRecord *prop = chr->prop;
    Model *model = chr->model;
    if (chr->chrflags & CHRFLAG_HIDDEN) return 0;
    // These count as on screen without a position test.
    if ((chr->chrflags & CHRFLAG_CULL_USING_HITBOX) || chrIsIntroBody(prop)) {
        if (chr->actiontype == ACT_ANIM && chr->act_anim.unk02c == 0 && chr->act_anim.noTranslate)
            modelTickAnimF(model, step, 0);
        else
            chrUpdateAnim(chr, step);
        return 1;
    }
    switch (chr->actiontype) {
    case ACT_PATROL:
    case ACT_GOPOS: {
        const bool patrol = chr->actiontype == ACT_PATROL;
        const waydata &wd = patrol ? chr->act_patrol.waydata : chr->act_gopos.waydata;
        if (wd.mode == kWayModeOffscreen) {
            const s32 on = chrOnScreen(chr);
            if (on) {
                // In this mode the animation is not advanced here. When the chr comes into view
                // its root is read again so that the position, shade and rooms are up to date
                // before drawing.
                getsuboffset(model, &chr->prevpos);
                chrTakeRoot(chr);
            }
            return on;
        }
        chrUpdateAnim(chr, step);
        const s32 on = chrOnScreen(chr);
        if (on) {
            if (patrol)
                chr->act_patrol.lastvisible60 = g_GlobalTimer;
            else
                chr->act_gopos.unk9c = g_GlobalTimer;
        }
        return on;
    }
    case ACT_ANIM:
        if (chr->act_anim.unk02c == 0) {
            // Tested before the step, because the answer decides how much to run: off screen the
            // animation time advances but the root is not taken over.
            const s32 on = chrOnScreen(chr);
            if (!on || chr->act_anim.noTranslate)
                modelTickAnimF(model, step, 0);
            else
                chrUpdateAnim(chr, step);
            return on;
        }
        break;
    case ACT_STAND: {
        const s32 on = chrOnScreen(chr);
        // A standing chr out of view skips the animation altogether, unless it is flagged as INIT
        // or has a second animation still running.
        if (on || (chr->chrflags & CHRFLAG_INIT))
            chrUpdateAnim(chr, step);
        else if (model->anim2)
            modelTickAnimF(model, step, 0);
        return on;
    }
    default:
        break;
    }
    if (chr->chrflags & CHRFLAG_IGNORE_ANIM_TRANSLATION)
        modelTickAnimF(model, step, 0);
    else
        chrUpdateAnim(chr, step);
    return chrOnScreen(chr);
}

// Step 8: the frame's matrices, shade, depth, hit entries, weapons and hat.
static void chrTickOnScreen(ChrRecord *chr) {
    PropRecord *prop = chr->prop;
    Model *model = chr->model;
    prop->flags |= PROPFLAG_ONSCREEN;
    chr->chrflags |= CHRFLAG_HAS_BEEN_ON_SCREEN;
    if (cheatIsActive(CHEAT_GROB_MODE)) modelSetDistanceScale(CHR_GROB_DISTANCE_SCALE);
    // Both globals are set for the body's matrices and cleared right after, so the weapon and hat
    // matrices built later are not bent by the same callback.
    g_ModelJointPositionedFunc = chrHandleJointPositioned;
    g_CurModelChr = chr;
    const s32 n = model->obj ? model->obj->numMatrices : 0;
    ModelRenderData rd = {};
    rd.basemtx = camGetWorldToScreenMtxf();
    rd.mtxlist = n > 0 ? (Mtxf *)dynAllocate((u32)n * sizeof(Mtxf)) : nullptr;
    // Moved on before the matrices are built, so the joints bend by this frame's amount. Past the
    // last unit it returns to -1, which allows a new flinch.
    if (chr->flinchcnt >= 0) {
        const s32 k = chr->flinchcnt + g_ClockTimer;
        chr->flinchcnt = (s8)(k > CHR_FLINCH_LAST_UNIT ? -1 : k);
    }
    if (rd.mtxlist) subcalcmatrices(&rd, model);
    g_ModelJointPositionedFunc = nullptr;
    g_CurModelChr = nullptr;
    modelSetDistanceScale(1.0f);
    if (!rd.mtxlist) {
        // No frame memory left: nothing of it can be drawn or hit this frame.
        prop->flags &= (u8)~PROPFLAG_ONSCREEN;
        return;
    }
    update_color_shading(&chr->shadecol.r, &chr->nextcol.r);
    prop->zDepth = getsubdepth(model);
    // Body, weapons and hat go into one list; depths are worked out and the list sorted once all
    // have been added.
    ModelHitEntry *list = modelHitEntriesAppend(nullptr, model);
    list = chrPlaceHeldWeapon(chr, 0, list);
    list = chrPlaceHeldWeapon(chr, 1, list);
    // chrPlaceHat runs first and may extend the list; the flag it returns then switches the hair.
    chrSetHair(chr, chrPlaceHat(chr, &list));
    modelHitEntriesCalcDepths(list);
    chr->field_20 = modelHitEntriesSort(list);
}

static void chrTickOffScreen(ChrRecord *chr) {
    for (s32 h = 0; h < 2; h++) {
        if (PropRecord *w = chr->weapons_held[h]) w->flags &= (u8)~PROPFLAG_ONSCREEN;
    }
    PropRecord *hat = chr->handle_positiondata_hat;
    if (hat && !portPtrLooksBad(hat)) hat->flags &= (u8)~PROPFLAG_ONSCREEN;
    chr->prop->flags &= (u8)~PROPFLAG_ONSCREEN;
    // Out of view there is no gradual change of shade: it takes the target at once, so the chr
    // comes back with the right one.
    chr->shadecol = chr->nextcol;
}

s32 chrTick(PropRecord *prop) {
    g_PortHwChrsTicked++;
    const f32 step = portAnimTicks();
    ChrRecord *chr = prop ? chrFromProp(prop) : nullptr;
    if (!chr || !chr->model) return 0;
    // 2. and 3.
    if (!(chr->chrflags & CHRFLAG_HIDDEN) || (chr->chrflags & CHRFLAG_00040000)) {
        chrlvActionTick(chr);
        // The action update may have taken the model away, and nothing below can work without it.
        if (!chr->model) return 1;
    }
    if (chr->hidden & CHRHIDDEN_REMOVE) {
        chrpropCleanupForRemoval(prop);
        return 1;
    }
    // 4.
    for (s32 h = 0; h < 2; h++) {
        PropRecord *w = chr->weapons_held[h];
        ObjectRecord *obj = w ? w->weapon : nullptr;
        // Done before the weapons are placed, so that an object due for removal does not enter the
        // hit list.
        if (obj && (obj->runtime_bitflags & RUNTIMEBITFLAG_REMOVE)) objFreePermanently(obj, 1);
    }
    // 5. and 6.
    const s32 onscreen = chrAnimateAndTest(chr, step);
    const bool stillStanding = chr->actiontype == ACT_STAND && !chr->model->anim2;
    // A non-player chr standing with no second animation does not get the flag here. The test
    // reads anim2 after the animation step, so a blend that ended in it counts as over.
    if (!(stillStanding && prop->type != PROP_TYPE_VIEWER)) chr->hidden |= CHRHIDDEN_BACKGROUND_AI;
    // 7.
    chrUpdateAimProperties(chr);
    modelHitEntriesFree(chr->field_20);
    // Cleared at once, so a chr that goes off screen or finds no frame memory is left with an
    // empty list instead of freed entries.
    chr->field_20 = nullptr;
    // 8. and 9.
    if (onscreen)
        chrTickOnScreen(chr);
    else
        chrTickOffScreen(chr);
    // 10. to 12.
    if (chr->chrflags & CHRFLAG_HIDDEN) return 0;
    if (chr->hidden & CHRHIDDEN_DROP_HELD_ITEMS) {
        s32 budget = PROP_ACTIVE_MAX;
        for (PropRecord *c = prop->child; c && budget-- > 0;) {
            // The next child is read before the drop, since dropping can unlink c from the list.
            // The budget ends the loop even if the links form a ring.
            PropRecord *next = c->prev;
            objDrop(c);
            c = next;
        }
        // Cleared after the hat was placed, as chrPlaceHat reads this flag earlier in the same
        // tick.
        chr->hidden &= (u16)~CHRHIDDEN_DROP_HELD_ITEMS;
    }
    chrlvTriggerFireWeapon(chr);
    return 0;
}

// --- Animation rate ---------------------------------------------------------

void setAnimationRate(f32 rate) {
    // Stored for getAnimationRate, while the models already in the chr slots are moved to the new
    // rate over the ramp time.
    animation_rate = rate;
    for (s32 i = 0; i < g_NumChrSlots; i++) {
        if (g_ChrSlots[i].model) modelSetAnimPlaySpeed(g_ChrSlots[i].model, rate, CHR_ANIM_RATE_RAMP);
    }
}

f32 getAnimationRate(void) { return animation_rate; }
