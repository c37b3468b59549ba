// Aiming: where a firing character's upper body points. Every update of the
// attack states asks for end values here; the visual update blends toward
// them over CHR_AIMEND_FRAMES frames.
#include "game/chr/chraim.h"

#include <math.h>

#include "game/chr/chrgeom.h"
#include "game/chr/chrsight.h"
#include "game/chr/chrtick.h"
#include "game/level/lvl.h"
#include "game/model/modelinst.h"
#include "game/player/player.h"
#include "game/prop/mechanism_util.h"
#include "game/prop/prop.h"
#include "random.h"

#define AIM_PI 3.1415927f
#define AIM_TWO_PI 6.2831855f
// The sway's period in clock units.
#define AIM_SWAY_PERIOD 60

// Dividing by 2 to the 32nd brings a 32-bit draw into 0 to 1. The very highest draws round up in
// f32, so 1.0 itself can come out.
f32 chrlvRandomUnit(void) {
    return (f32)randomGetNext() * (1.0f / 4294967296.0f);
}

// The angle in (-pi, pi].
static f32 aimWrapPi(f32 a) {
    // Wrapping to a full turn first means one subtraction is enough: 4.71 becomes about -1.57.
    a = mechWrap2Pi(a);
    return a > AIM_PI ? a - AIM_TWO_PI : a;
}

// When this is true the row's angles are used with left and right exchanged. A character without a
// model counts as not mirrored.
static bool aimMirrored(ChrRecord *chr) {
    return chr->model && chr->model->gunhand;
}

// Takes the squared distance, so the steps lie at 1600, 800, 400 and 200 units, and returns
// radians. The angle roughly halves as the distance doubles, which keeps the sideways drift near
// 15 units at the near edge of each band: 0.0374 x 400 and 0.0188 x 800 both give about 15.
f32 chrlvAimSwayAmplitude(f32 distsq) {
    if (distsq > 2560000.0f) return 0.009377888f;
    if (distsq > 640000.0f) return 0.018811932f;
    if (distsq > 160000.0f) return 0.037399914f;
    if (distsq > 40000.0f) return 0.07479983f;
    return 0.12566371f;
}

// The firing row the current state plays, or null.
static const weapon_firing_animation_table *aimStateRow(ChrRecord *chr) {
    // Each state keeps its row in its own fields, so the action type has to be checked before one
    // is read. Other states have no row, and so no angle offset.
    switch (chr->actiontype) {
    case ACT_ATTACK:
        return chr->act_attack.animfloats;
    case ACT_ATTACKROLL:
        return chr->act_attackroll.animfloats;
    case ACT_JARNMULTI:
        return (const weapon_firing_animation_table *)chr->act_jarnmulti.aimtable;
    default:
        return nullptr;
    }
}

// The direction the upper body points now: the model's facing, the current sideways twist and the
// row's own offset. With a sum of 6.0 and an offset of 1.0 the result is 7.0 less a full turn,
// about 0.72; mirrored, the offset counts the other way and gives 5.0.
f32 chrlvGetSubrotySideback(ChrRecord *chr) {
    if (!chr || !chr->model) return 0.0f;
    f32 a = mechWrap2Pi(getsubroty(chr->model) + chr->aimsideback);
    if (const weapon_firing_animation_table *row = aimStateRow(chr)) {
        a += aimMirrored(chr) ? AIM_TWO_PI - row->angle_offset : row->angle_offset;
        if (a >= AIM_TWO_PI) a -= AIM_TWO_PI;
    }
    return a;
}

f32 chrlvGetAimUpAngle(ChrRecord *chr) {
    f32 a = chr->aimuprshoulder + chr->aimupback;
    // Brings a downward angle into the positive range, so -0.2 comes back as about 6.08. One added
    // turn is enough for sums down to -2 pi.
    return a < 0.0f ? a + AIM_TWO_PI : a;
}

// Only the end values go to zero here. The current angles stay as they are, and the blend brings
// them back over the frames set in aimendcount.
void chrlvResetAimend(ChrRecord *chr) {
    chr->aimendcount = CHR_AIMEND_FRAMES;
    chr->aimendlshoulder = chr->aimendrshoulder = chr->aimendback = chr->aimendsideback = 0.0f;
}

// Splits a pitch between arms and back: the arms take it up to the row's limit and the back takes
// the rest. With max_up 0.5, a pitch of 0.7 gives the shoulder 0.5 and the back 0.2. Without a row
// the aiming arm takes it all, and the back and the free arm stay at 0.
void chrlvUpdateAimendbackShoulders(ChrRecord *chr, const void *aimtable, s32 left, s32 right, f32 pitch) {
    if (!chr) return;
    const weapon_firing_animation_table *row = (const weapon_firing_animation_table *)aimtable;
    f32 back = 0.0f, free = 0.0f;
    if (row) {
        if (pitch > row->max_up) {
            back = pitch - row->max_up;
            pitch = row->max_up;
        } else if (pitch < row->max_down) {
            back = pitch - row->max_down;
            pitch = row->max_down;
        }
        // Uses the pitch after limiting, so the free arm follows the aiming arm and not the part
        // given to the back.
        free = pitch > 0.0f ? pitch * row->free_arm_frac_up : pitch * row->free_arm_frac_down;
    }
    // With both hands set, both shoulders get the full pitch. With neither set, the left one is
    // treated as the aiming arm.
    if (right) {
        chr->aimendrshoulder = pitch;
        chr->aimendlshoulder = left ? pitch : free;
    } else {
        chr->aimendrshoulder = free;
        chr->aimendlshoulder = pitch;
    }
    chr->aimendback = back;
}

// The height above the character to aim at when the player is the target:
// w the player's height over the character, h the player's eye height, s2
// the squared distance. Each formula takes its own draw.
static f32 aimPlayerHeight(ChrRecord *chr, f32 w, f32 h, f32 s2, f32 k) {
    // k scales the random spread, and k = 0 leaves a fixed height. For example, w = 200, h = 160
    // and k = 1 at medium range without the flag gives 200 - 160 x 0.55 = 112 down to 96.
    if (chr->chrflags & CHRSTART_FORCENOBLOOD) {
        if (s2 < 160000.0f) {
            if (w > 2.0f * h) return w - h * (0.55f + 0.1f * k * chrlvRandomUnit());
            if (w < h * 0.5f) return w - h * (0.15f + 0.1f * k * chrlvRandomUnit());
            return 40.0f * (1.0f + 0.1f * k * chrlvRandomUnit());
        }
        return w + h * (0.025f - 0.05f * k * chrlvRandomUnit());
    }
    if (s2 > 1000000.0f) {
        // Beyond 1000 units one shot in three aims above w, by 0.05 to 0.15 of h at k = 1. The
        // others aim below it, by 0.05 to 0.6 of h.
        if (randomGetNext() % 3 == 0) return w + h * (0.05f + 0.1f * k * chrlvRandomUnit());
        return w - h * (0.05f + 0.55f * k * chrlvRandomUnit());
    }
    if (w > h) return w - h * (0.55f + 0.1f * k * chrlvRandomUnit());
    if (w < h * 0.5f) return w - h * (0.15f + 0.1f * k * chrlvRandomUnit());
    // Reached with w between half of h and h. The result no longer depends on w and stays within
    // 0.05 of h around the character's own height at k = 1.
    return h * (0.1f * k * chrlvRandomUnit() - 0.05f);
}

// Where the bearing to the target is measured from: with the aiming hand's
// weapon drawn and the player near, the point where the line of fire crosses
// the line through the character across the target direction; else the
// character.
static coord3d aimBearingOrigin(ChrRecord *chr, s32 right, f32 s2, f32 heading, const coord3d &from,
                                const coord3d &target) {
    coord3d muzzle;
    if (s2 >= 1000000.0f || !chrGetHeldWeaponFirePos(chr, right ? 0 : 1, &muzzle)) return from;
    const f32 dx = target.x - from.x, dz = target.z - from.z;
    // b lies a quarter turn from the target direction as seen from a, since (dz, -dx) is
    // perpendicular to (dx, dz). The line through a and b therefore crosses the character square
    // to the target.
    const coord3d a = from, b = {{from.x + dz, from.y, from.z - dx}};
    const coord3d dir = {{sinf(heading), 0.0f, cosf(heading)}};
    coord3d at;
    chrlvLineLineIntersection(&a, &b, &muzzle, &dir, &at);
    return at;
}

// Turns the current target into end values for the arms, back and sideways twist. Returns 0 when
// the row's limits cut the twist, or without a character or prop; otherwise 1, which includes
// aiming forward, an unseen player and a missing row.
s32 chrlvUpdateAimendsideback(ChrRecord *chr, weapon_firing_animation_table *row, s32 left, s32 right,
                              f32 k) {
    if (!chr || !chr->prop) return 0;
    PropRecord *jp = g_CurrentPlayer ? getCurrentPlayerProp() : nullptr;
    const coord3d &me = chr->prop->pos;
    f32 s2 = 0.0f;
    // Always the distance to the player, even when something else is aimed at. It stays 0 without
    // a player.
    if (jp) {
        const f32 x = jp->pos.x - me.x, y = jp->pos.y - me.y, z = jp->pos.z - me.z;
        s2 = x * x + y * y + z * z;
    }
    // 1. What is aimed at.
    s32 kind = ATTACKTYPE_JARN, id = 0;
    if (chr->actiontype == ACT_ATTACK) {
        kind = (s32)chr->act_attack.attacktype;
        id = chr->act_attack.entityid;
    } else if (chr->actiontype == ACT_STAND) {
        kind = chr->act_stand.face_entitytype;
        id = chr->act_stand.face_entityid;
    }
    // In states other than attack and stand the target is always the player; those two need the
    // ATTACKTYPE_JARN bit for it.
    const bool atPlayer =
        (kind & ATTACKTYPE_JARN) || (chr->actiontype != ACT_ATTACK && chr->actiontype != ACT_STAND);
    f32 pitch = 0.0f, twist = 0.0f;
    s32 within = 1;
    // 2.
    if (!(kind & ATTACKTYPE_FORWARD)) {
        bool seen = true;
        f32 dy = 0.0f;
        coord3d from = me, target = me;
        if (atPlayer) {
            // 4.
            if (!jp) {
                seen = false;
            } else {
                target = jp->pos;
                // With ATTACKTYPE_DONTTURN set, no sight check is made and the player counts as
                // seen. An unseen player still sets the pitch, but the twist stays 0.
                if (!(kind & ATTACKTYPE_DONTTURN))
                    seen = jarnviewGetVisibleToGuardsFlag() && chrCanSeeJarn(chr);
                const f32 h = jarnviewGetPlayerDuckingHeightRelated(get_cur_playernum());
                dy = aimPlayerHeight(chr, jp->pos.y - me.y, h, s2, k);
            }
        } else {
            // 5.
            StandTile *tile = nullptr;
            if (chr->model) getsuboffset(chr->model, &from);
            if (coord3d *p = chrlvGetChrOrPresetLocation(chr, kind, id, &tile)) target = *p;
            dy = target.y - from.y;
        }
        // 3.
        if (kind & CHR_AIM_LEVEL_BIT) dy = 0.0f;
        // 6.
        const f32 hx = target.x - from.x, hz = target.z - from.z;
        pitch = aimWrapPi(atan2f(dy, sqrtf(hx * hx + hz * hz)));
        if (seen) {
            // 7.
            const f32 heading = chrlvGetSubrotySideback(chr);
            const coord3d o = aimBearingOrigin(chr, right, s2, heading, from, target);
            // Bearings run from +z towards +x, hence x before z in atan2f, matching the sine and
            // cosine in aimBearingOrigin.
            f32 g = mechWrap2Pi(atan2f(target.x - o.x, target.z - o.z) - heading);
            ModelRwData_HeaderRecord *root = chr->model ? modelGetRootRwData(chr->model) : nullptr;
            if (root && root->unk5c > 0.0f) g = mechWrap2Pi(g - root->unk5c * root->unk58);
            // 8.
            if (atPlayer && !(kind & (ATTACKTYPE_AIMONLY | ATTACKTYPE_DONTTURN))) {
                const f32 speed = chr->model ? chr->model->playspeed : 1.0f;
                // The character number shifts the phase, so characters with different numbers need
                // not sway together. Number 5 at time 130 and speed 1 gives 135 % 60 = 15, a
                // quarter period and the full amplitude.
                const s32 phase = (chr->chrnum + (s32)((f32)g_GlobalTimer * speed)) % AIM_SWAY_PERIOD;
                g = mechWrap2Pi(g + sinf(AIM_TWO_PI * (f32)phase / (f32)AIM_SWAY_PERIOD) *
                                        chrlvAimSwayAmplitude(s2));
            }
            // 9.
            const f32 m = aimWrapPi(g) + chr->aimsideback;
            twist = m;
            if (row) {
                const bool mirrored = aimMirrored(chr);
                // Mirroring swaps the limits and flips their signs: max_left 0.6 and max_right
                // -0.4 become an upper limit of 0.4 and a lower one of -0.6.
                const f32 upper = mirrored ? -row->max_right : row->max_left;
                const f32 lower = mirrored ? -row->max_left : row->max_right;
                if (m > upper) {
                    twist = upper;
                    within = 0;
                } else if (m < lower) {
                    twist = lower;
                    within = 0;
                }
            }
        }
    }
    // 10.
    chrlvUpdateAimendbackShoulders(chr, row, left, right, pitch);
    // Each call restarts the count, so the blend sets out afresh from the current angles towards
    // the newest end values.
    chr->aimendcount = CHR_AIMEND_FRAMES;
    chr->aimendsideback = twist;
    return within;
}
