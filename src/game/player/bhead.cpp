// Head bob and breathing: the gait cycles (walk and run) that carry the
// player and sway the view, the idle roll while standing, the death
// animation's head, the first-order lags and the view rows they give.
//
// The gait model is built in (`player_gait_object_header`): a root that the
// animation's root motion carries, the body joint a head's height above it
// and the head joint on the body, read with the guard skeleton. Each frame
// the instance plays the cycle, its joint matrices land in the player's
// `jarnheadmatrices` and the root is put back under the origin, so the head
// matrix's x and z are the frame's step.
#include "game/player/bhead.h"

#include "game/chr/chranim.h"
#include "game/core/frametiming.h"
#include "game/core/viewport.h"
#include "game/input/ramrom.h"
#include "game/level/lvl.h"
#include "game/model/anim.h"
#include "game/model/animtable.h"
#include "game/model/modelinst.h"
#include "game/model/modelmatrix.h"
#include "game/player/cheat.h"
#include "game/player/player.h"
#include "game/player/player_input.h"
#include "port_settings.h"
#include "random.h"
#include "romdata.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#define GAIT_SCALE 0.1f
// The body joint (and the head on it) above the root, in model units: with
// the standing record's root at 50 the head stands 168 units up.
#define GAIT_BODY_HEIGHT 1630.0f
#define GAIT_STAND_ANIM 28u
#define GAIT_BLEND_FRAMES 12.0f
#define GAIT_HEADER_WORDS 24
#define GAIT_HEAD_JOINT 4
#define HEAD_POS_DAMP 0.93f
#define HEAD_POS_SCALE 0.07f

init_jarn_anim_unk g_JarnMoveAnimationSetup[2] = {
    {0x4144, 9.5f, 27.0f, 0.0f, 0.0f, 1.5f},
    {0x4070, 7.5f, 17.0f, 0.0f, 1.5f, 100.0f},
};

const coord3d headLookDirection = {{0.0f, 0.0f, 1.0f}};
const coord3d headUpDirection = {{0.0f, 1.0f, 0.0f}};

// ---- the built-in gait model ----

static ModelRoData_HeaderRecord sGaitRoot = {0, 2, nullptr, 0, 0, 0, 0};
static ModelRoData_GroupRecord sGaitBody = {{{0.0f, GAIT_BODY_HEIGHT, 0.0f}}, 0, BHEAD_GAIT_BODY, -1, -1, nullptr, 0};
static ModelRoData_GroupRecord sGaitHead = {{{0.0f, 0.0f, 0.0f}}, GAIT_HEAD_JOINT, BHEAD_GAIT_HEAD, -1, -1, nullptr, 0};
static ModelNode sGaitNodes[3] = {
    {MODELNODE_OPCODE_HEADER, 0, (ModelRoData *)&sGaitRoot, nullptr, nullptr, nullptr, nullptr},
    {MODELNODE_OPCODE_GROUP, 0, (ModelRoData *)&sGaitBody, nullptr, nullptr, nullptr, nullptr},
    {MODELNODE_OPCODE_GROUP, 0, (ModelRoData *)&sGaitHead, nullptr, nullptr, nullptr, nullptr},
};
ModelFileHeader player_gait_object_header = {
    &sGaitNodes[0], &skeleton_guard, nullptr, 0, BHEAD_GAIT_MATRICES, 0.0f, GAIT_HEADER_WORDS, 0, nullptr, 1,
    GAIT_HEADER_WORDS, 0};
static_assert(GAIT_HEADER_WORDS <= BHEAD_GAIT_RW_WORDS, "the root's words fit the player's block");

void init_player_gait_object(void) {
    sGaitNodes[0].Child = &sGaitNodes[1];
    sGaitNodes[1].Parent = &sGaitNodes[0];
    sGaitNodes[1].Child = &sGaitNodes[2];
    sGaitNodes[2].Parent = &sGaitNodes[1];
    sGaitRoot.FirstGroup = &sGaitNodes[1];
}

// One line per stage for a cycle that has no forward root motion.
static s32 sNoMotionLogged;

static Model *gaitModel(void) {
    player *p = g_CurrentPlayer;
    return p && p->model == &p->gaitinst && p->gaitinst.obj ? p->model : nullptr;
}

static ModelAnimation *animAt(u32 offset) {
    if (!ptr_animation_table || offset == 0) return nullptr;
    return (ModelAnimation *)(ptr_animation_table + offset);
}

// The root translation of one frame (zero for a record that cannot be read).
static coord3d rootStep(const ModelAnimation *a, s32 frame) {
    coord3d out = {{0, 0, 0}};
    if (!animTableRecordPlayable(a) || frame < 0 || frame >= (s32)a->unk04) return out;
    coord16 v;
    modelAnimReadJointValues(0, 0, &skeleton_guard, a, frame, &v);
    out.x = (f32)v.x;
    out.y = (f32)v.y;
    out.z = (f32)v.z;
    return out;
}

void bheadSumAnimRootMotion(u32 anim, s32 first, s32 end, coord3d *out) {
    out->x = out->y = out->z = 0;
    const ModelAnimation *a = animAt(anim);
    if (!animTableRecordPlayable(a)) return;
    // The end frame is the caller's constant: never read past the record.
    if (end > (s32)a->unk04) end = (s32)a->unk04;
    for (s32 f = first < 0 ? 0 : first; f < end; f++) {
        const coord3d s = rootStep(a, f);
        out->x += s.x;
        out->y += s.y;
        out->z += s.z;
    }
}

void bheadFlipAnimation(void) {
    player *p = g_CurrentPlayer;
    p->animFlipFlag = !p->animFlipFlag;
}

// Starts a cycle row on the gait model: looping at its loop frame, ending at
// its end frame, the flip callback at each wrap.
static void gaitStartCycle(Model *m, const init_jarn_anim_unk *row, s32 flip, f32 frame, f32 blend) {
    ModelAnimation *a = animAt(row->anim_id);
    if (!animTableRecordPlayable(a)) {
        m->anim = m->anim2 = nullptr;
        return;
    }
    modelSetAnimation(m, a, flip, frame, 0.5f, blend);
    modelSetAnimLooping(m, row->loopframe, 0.0f);
    modelSetAnimEndFrame(m, row->endframe);
    modelSetAnimFlipFunction(m, bheadFlipAnimation);
}

// The instance's matrices this frame, into the player's jarnheadmatrices.
static void gaitMatrices(Model *m) {
    Mtxf base;
    matrix_4x4_set_identity(&base);
    ModelRenderData rd = {};
    rd.basemtx = &base;
    rd.mtxlist = g_CurrentPlayer->jarnheadmatrices;
    subcalcmatrices(&rd, m);
}

// Puts the root back under the origin: what the head's x and z were is the
// step the frame made.
static void gaitRecentre(Model *m) {
    const Mtxf *head = &g_CurrentPlayer->jarnheadmatrices[BHEAD_GAIT_HEAD];
    coord3d pos;
    getsuboffset(m, &pos);
    pos.x -= head->m[3][0];
    pos.z -= head->m[3][2];
    setsuboffset(m, &pos);
}

void sets_a_bunch_of_JARNdata_values_to_default(void) {
    player *p = g_CurrentPlayer;
    if (!p) return;
    sNoMotionLogged = 0;
    if (!sGaitRoot.FirstGroup) init_player_gait_object();
    // 1. The instance on the built-in file, its words in the player record.
    memset(&p->gaitinst, 0, sizeof p->gaitinst);
    memset(p->gaitdatas, 0, sizeof p->gaitdatas);
    animInit(&p->gaitinst, &player_gait_object_header, p->gaitdatas);
    p->model = &p->gaitinst;
    modelSetScale(p->model, GAIT_SCALE);
    // 2.
    p->resetheadpos = p->resetheadrot = p->resetheadtick = 1;
    p->headanim = 0;
    p->headamplitude = p->sideamplitude = 1.0f;
    p->headdamp = 0.93f;
    p->headwalkingtime60 = 0;
    p->standcnt = 0;
    p->headlooksum = {{0.0f, 0.0f, 14.285714f}};
    p->headupsum = {{0.0f, 14.285714f, 0.0f}};
    p->headpos = p->headlook = p->headup = p->headpossum = {{0, 0, 0}};
    p->headbodyoffset = p->standbodyoffset = {{0, 0, 0}};
    p->standheight = p->standfrac = 0;
    for (s32 i = 0; i < 2; i++) {
        p->standlook[i] = headLookDirection;
        p->standup[i] = headUpDirection;
    }
    // 3.
    for (s32 r = 0; r < 2; r++) {
        init_jarn_anim_unk *row = &g_JarnMoveAnimationSetup[r];
        coord3d sum;
        bheadSumAnimRootMotion(row->anim_id, (s32)row->loopframe, (s32)row->endframe, &sum);
        row->speedMultiplier = sum.z * GAIT_SCALE / (row->endframe - row->loopframe);
    }
    // 4. The standing pose: the first record at frame 0.
    Model *m = p->model;
    ModelAnimation *stand = animAt(GAIT_STAND_ANIM);
    if (animTableRecordPlayable(stand)) modelSetAnimation(m, stand, 0, 0.0f, 0.0f, 0.0f);
    subcalcpos(m);
    gaitMatrices(m);
    const Mtxf *j0 = &p->jarnheadmatrices[BHEAD_GAIT_HEAD], *j1 = &p->jarnheadmatrices[BHEAD_GAIT_BODY];
    p->standheight = j0->m[3][1];
    p->standbodyoffset.x = 0;
    p->standbodyoffset.y = j1->m[3][1] - p->standheight;
    p->standbodyoffset.z = j1->m[3][2] - j0->m[3][2];
    // 5. The walk from its loop frame, no blend.
    const coord3d origin = {{0.0f, 0.0f, 0.0f}};
    setsuboffset(m, &origin);
    gaitStartCycle(m, &g_JarnMoveAnimationSetup[0], 0, g_JarnMoveAnimationSetup[0].loopframe, 0.0f);
    bheadUpdateIdleRoll();
}

static f32 randomFraction(void) { return (f32)(randomGetNext() >> 8) / 16777216.0f; }

void bheadUpdateIdleRoll(void) {
    player *p = g_CurrentPlayer;
    const s32 c = p->standcnt;
    const f32 lookX = randomFraction();
    const f32 upX = randomFraction();
    const f32 lookY = randomFraction();
    const f32 upZ = randomFraction();
    p->standlook[c] = {{(lookX - 0.5f) * 0.02f, lookY * (c ? 0.01f : -0.01f), 1.0f}};
    p->standup[c] = {{(upX - 0.5f) * 0.02f, 1.0f, upZ * (c ? -0.01f : 0.01f)}};
    p->standcnt = 1 - c;
}

void bheadSetSpeed(f32 speed) {
    if (Model *m = gaitModel()) modelSetAnimSpeed(m, speed * 0.5f, 0.0f);
}

s32 bheadDeathAnimFinished(void) {
    Model *m = gaitModel();
    if (!m || g_CurrentPlayer->headanim != -1) return 0;
    return !m->anim || modelGetAnimFrame(m) >= modelGetAnimEndFrame(m);
}

void bheadStartDeathAnimation(u32 anim, s32 flip, f32 frame, f32 speed) {
    player *p = g_CurrentPlayer;
    Model *m = gaitModel();
    p->headanim = -1;
    if (!m) return;
    ModelAnimation *a = animAt(anim);
    // A record that cannot be played (none, or its streams never rebased)
    // leaves the model without an animation: the death ends at once, so the
    // death sequence carries on rather than holding the dead player for ever.
    if (!animTableRecordPlayable(a)) {
        m->anim = m->anim2 = nullptr;
        return;
    }
    modelSetAnimation(m, a, flip, frame, speed * 0.5f, GAIT_BLEND_FRAMES);
}

void bheadAdjustAnimation(f32 s) {
    player *p = g_CurrentPlayer;
    Model *m = gaitModel();
    if (!m) return;
    const init_jarn_anim_unk *W = &g_JarnMoveAnimationSetup[0], *R = &g_JarnMoveAnimationSetup[1];
    s32 choice = p->headanim;
    if (W->unk14 * W->speedMultiplier < s * R->speedMultiplier && s * R->speedMultiplier <= R->speedMultiplier * R->unk14)
        choice = 1;
    else if (s * R->speedMultiplier <= W->unk14 * W->speedMultiplier)
        choice = 0;
    if (choice < 0) return;  // above the run bound during a death animation
    const init_jarn_anim_unk *row = &g_JarnMoveAnimationSetup[choice];
    if (choice != p->headanim) {
        f32 start = 0;
        if (p->headanim >= 0) {
            // The same place in the new cycle as in the old one.
            const init_jarn_anim_unk *old = &g_JarnMoveAnimationSetup[p->headanim];
            const f32 oldSpan = old->endframe - old->loopframe;
            const f32 t = oldSpan > 0 ? (modelGetAnimFrame(m) - old->loopframe) / oldSpan : 0;
            start = row->loopframe + t * (row->endframe - row->loopframe);
        }
        gaitStartCycle(m, row, m->gunhand, start, GAIT_BLEND_FRAMES);
        p->headanim = choice;
    }
    if (row->speedMultiplier > 0) {
        modelSetAnimSpeed(m, s * R->speedMultiplier / row->speedMultiplier * 0.5f, 0.0f);
    } else {
        // A record without forward root motion cannot carry the player.
        modelSetAnimSpeed(m, 0.0f, 0.0f);
        if (!sNoMotionLogged) {
            sNoMotionLogged = 1;
            printf("qv: headbob: gait record 0x%X has no forward root motion - the cycle stays still\n",
                   (unsigned)row->anim_id);
            fflush(stdout);
        }
    }
}

void bheadSetdamp(f32 d) {
    player *p = g_CurrentPlayer;
    if (d == p->headdamp) return;
    const f32 k = (1.0f - p->headdamp) / (1.0f - d);
    for (s32 i = 0; i < 3; i++) {
        p->headlooksum.f[i] *= k;
        p->headupsum.f[i] *= k;
    }
    p->headdamp = d;
}

// sum = sum x d + in, once per whole tick or in closed form for fractions.
static void lagStep(f32 *sum, f32 d, f32 in) {
    if (portSmoothOn()) {
        portLagStep(sum, d, in, g_GlobalTimerDelta);
    } else {
        for (s32 n = g_ClockTimer; n > 0; n--) *sum = *sum * d + in;
    }
}

void bheadUpdatePos(const coord3d *vel) {
    player *p = g_CurrentPlayer;
    if (p->resetheadpos) {
        p->headpossum = {{0.0f, vel->y / HEAD_POS_SCALE, 0.0f}};
        p->resetheadpos = 0;
    }
    for (s32 i = 0; i < 3; i++) {
        lagStep(&p->headpossum.f[i], HEAD_POS_DAMP, vel->f[i]);
        p->headpos.f[i] = p->headpossum.f[i] * HEAD_POS_SCALE;
    }
}

void bheadUpdateRot(const coord3d *look, const coord3d *up) {
    player *p = g_CurrentPlayer;
    const f32 d = p->headdamp;
    if (p->resetheadrot) {
        for (s32 i = 0; i < 3; i++) {
            p->headlooksum.f[i] = look->f[i] / (1.0f - d);
            p->headupsum.f[i] = up->f[i] / (1.0f - d);
        }
        p->resetheadrot = 0;
    }
    for (s32 i = 0; i < 3; i++) {
        lagStep(&p->headlooksum.f[i], d, look->f[i]);
        lagStep(&p->headupsum.f[i], d, up->f[i]);
        p->headlook.f[i] = p->headlooksum.f[i] * (1.0f - d);
        p->headup.f[i] = p->headupsum.f[i] * (1.0f - d);
    }
}

f32 bheadGetCycleSpeed(void) {
    Model *m = gaitModel();
    return m && m->anim ? modelGetAnimSpeed(m) : 0.0f;
}
f32 bheadGetCycleFrame(void) {
    Model *m = gaitModel();
    return m ? modelGetAnimFrame(m) : 0.0f;
}

// A matrix row as a direction: the gait matrices carry the model's scale.
static coord3d unitRow(const Mtxf *m, s32 row) {
    coord3d v = {{m->m[row][0], m->m[row][1], m->m[row][2]}};
    const f32 len = sqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
    if (len > 0.0f) {
        for (s32 i = 0; i < 3; i++) v.f[i] /= len;
    }
    return v;
}

void bheadUpdate(f32 frac, f32 side) {
    player *p = g_CurrentPlayer;
    Model *m = gaitModel();
    if (!m) return;
    coord3d vel = {{0, 0, 0}};
    coord3d look = headLookDirection, up = headUpDirection;
    const f32 speed = bheadGetCycleSpeed();
    if (p->headanim == -1) {
        p->headamplitude = p->sideamplitude = 1.0f;
    } else if (p->headanim == 0) {
        p->headamplitude = p->sideamplitude = speed > 0.7f ? 1.0f : speed > 0.1f ? speed + 0.3f : 0.4f;
    } else {
        p->headamplitude = 0.9f;
        p->sideamplitude = 0.5f;
    }
    // The step, without blending root motion from the cycle left behind.
    const f32 step = portAnimTicks();
    const s32 merging = modelIsAnimMergingEnabled();
    modelSetAnimMergingEnabled(0);
    if (m->anim) modelTickAnimF(m, step, 1);
    modelSetAnimMergingEnabled(merging);
    p->resetheadtick = 0;
    subcalcpos(m);
    gaitMatrices(m);
    p->headbodyoffset = p->standbodyoffset;
    Mtxf *head = &p->jarnheadmatrices[BHEAD_GAIT_HEAD];
    const coord3d disp = {{head->m[3][0], head->m[3][1], head->m[3][2]}};
    gaitRecentre(m);
    const coord3d T = unitRow(head, 2);
    const coord3d S = unitRow(head, 1);
    f32 damp;
    if (speed > 0) {
        f32 x = disp.x, z = disp.z * frac;
        if (step > 0) {
            x /= step;
            z /= step;
        }
        if (g_GlobalTimerDelta > 0) x += side / g_GlobalTimerDelta;
        vel.x = x * p->headamplitude;
        vel.y = (disp.y - p->standheight) * p->headamplitude + p->standheight;
        vel.z = z * p->headamplitude;
        if (p->headanim == -1) {
            look = T;
            up = S;
            damp = 0.85f;
        } else {
            p->headwalkingtime60 += g_ClockTimer;
            look = {{T.x * p->sideamplitude, T.y * p->headamplitude, (T.z - 1.0f) * p->headamplitude + 1.0f}};
            up = {{S.x * p->headamplitude, (S.y - 1.0f) * p->headamplitude + 1.0f, S.z * p->headamplitude}};
            damp = p->headwalkingtime60 < 60 ? 0.99f : 0.93f;
        }
    } else {
        p->headwalkingtime60 = 0;
        vel = {{0.0f, p->standheight, 0.0f}};
        damp = 0.99f;
        if (!portNoHeadRoll()) {
            p->standfrac += (p->jarnbreathing * 0.025f + 1.0f / 120.0f) * g_GlobalTimerDelta;
            for (s32 guard = 0; p->standfrac >= 1.0f && guard < 64; guard++) {
                bheadUpdateIdleRoll();
                p->standfrac -= 1.0f;
            }
        }
        const s32 c = p->standcnt;
        const f32 t = p->standfrac;
        const f32 breath = 5.0f * p->jarnbreathing + 1.0f;
        for (s32 i = 0; i < 3; i++) {
            look.f[i] = p->standlook[c].f[i] + (p->standlook[1 - c].f[i] - p->standlook[c].f[i]) * t;
            up.f[i] = p->standup[c].f[i] + (p->standup[1 - c].f[i] - p->standup[c].f[i]) * t;
        }
        look.x *= breath;
        look.y *= breath;
        up.x *= breath;
        up.z *= breath;
    }
    bheadSetdamp(damp);
    bheadUpdatePos(&vel);
    bheadUpdateRot(&look, &up);
}

f32 bheadGetBreathingValue(void) {
    player *p = g_CurrentPlayer;
    if (p->headanim == -1) return 0;
    const f32 r = p->jarnbreathing * 0.0125f + 1.0f / 240.0f;
    const f32 speed = bheadGetCycleSpeed();
    if (speed > 0 && p->headanim >= 0) {
        const init_jarn_anim_unk *row = &g_JarnMoveAnimationSetup[p->headanim];
        const f32 span = row->endframe - row->loopframe;
        const f32 c = span > 0 ? speed / span : 0;
        return c > r ? c : r;
    }
    return r;
}

static f32 dot3(const coord3d &a, const coord3d &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

void jarnviewMoveAnimationTick(f32 speed, f32 forward, f32 side) {
    player *p = g_CurrentPlayer;
    if (!p) return;
    if (p->jarndead) {
        if (p->startnewjarndie) {
            const u32 first = randomGetNext();
            const u32 second = randomGetNext();
            s32 count = 0;
            while (g_jarnviewJarnDeathAnimations[count]) count++;
            if (count > 0) {
                bheadStartDeathAnimation((u32)g_jarnviewJarnDeathAnimations[second % (u32)count], first & 1, 0.0f,
                                         1.0f);
            }
            p->startnewjarndie = 0;
        }
        bheadSetSpeed(0.5f);
        forward = side = 0;
    } else {
        bheadAdjustAnimation(speed);
        forward = speed != 0 ? forward / speed : 0;
    }
    bheadUpdate(forward, side);
    const s32 demo = get_is_ramrom_flag();
    if (portVideoScopeSteady() && !demo) {
        f32 a = (viGetFovY() - 20.0f) / 30.0f;
        if (a < 1.0f) {
            f32 b;
            if (a < 0) {
                a = 0;
                b = 1;
            } else {
                b = 1.0f - a;
            }
            const coord3d L = p->headlook, U = p->headup;
            p->headlook = {{L.x * a, L.y * a, L.z * a + b}};
            p->headup = {{U.x * a, U.y * a + b, U.z * a}};
        }
    }
    if (portNoHeadRoll() && !demo) {
        const coord3d L = p->headlook;
        const f32 q = dot3(L, L);
        if (q > 0.0001f) {
            const f32 g = -L.y / q;
            coord3d u = {{L.x * g, 1.0f - L.y * L.y / q, L.z * g}};
            const f32 len = sqrtf(dot3(u, u));
            if (len > 0.0001f) p->headup = {{u.x / len, u.y / len, u.z / len}};
        }
    }
    // An invisible player's body stays almost transparent.
    if (getPlayerCount() > 1 && cheatIsActive(CHEAT_INVISIBILITY)) {
        p->jarnfadefracold = p->jarnfadefracnew = 0.05f;
        p->jarnfadetime60 = 0;
        p->jarnfadetimemax60 = 1;
        currentPlayerTickChrFade();
    }
    // The view rows: pitch, the head's facing, then the yaw.
    Mtxf m, look, yaw;
    const f32 degToRad = 0.017453292f;
    matrix_4x4_set_rotation_around_x((360.0f - p->vv_verta) * degToRad, &m);
    const coord3d zero = {{0, 0, 0}};
    const coord3d back = {{-p->headlook.x, -p->headlook.y, -p->headlook.z}};
    matrix_4x4_set_lookat(&look, &zero, &back, &p->headup);
    matrix_4x4_multiply_in_place(&look, &m);
    matrix_4x4_set_rotation_around_y((360.0f - p->vv_theta) * degToRad, &yaw);
    matrix_4x4_multiply_in_place(&yaw, &m);
    p->collision_info.applied_view = {{m.m[2][0], m.m[2][1], m.m[2][2]}};
    p->collision_info.applied_view2 = {{m.m[1][0], m.m[1][1], m.m[1][2]}};
}

void bheadTestReset(void) { sNoMotionLogged = 0; }
