// The first-person gun models: loads, the keyframe sampler, sway, the
// trigger part and bolt, the weapon field of view, pose smoothing and beams.
#include "game/player/gunmodel.h"

#include "game/chr/chr.h"
#include "game/core/frametiming.h"
#include "game/input/ramrom.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/model/image.h"
#include "game/model/modelfile.h"
#include "game/model/modelinst.h"
#include "game/model/modeltypes.h"
#include "game/player/gunhand.h"
#include "game/player/items.h"
#include "game/player/player.h"
#include "game/prop/objfree.h"
#include "port_settings.h"
#include "random.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Loads the model a hand asks for, computes how that gun moves, and places its muzzle and beams so
// that they match the weapon's own field of view. Nearly everything works on g_CurrentPlayer and
// its two hand records, so the right player must be current before a call. Sway keys, trigger and
// bolt values are stored in the hand and advance by the tick timers. The field of view helpers
// share s_WfovOrigin and s_WfovAim, and a scale of 0 from them means no correction. A beam is set
// up once per shot and then moved by gunAdvanceBeamTimer until it is marked finished.
#define GM_PI 3.1415927f
// The body's beam follows the first-person one within 5 degrees.
#define GM_BODY_BEAM_ANGLE 0.08726647f

// A uniform draw in [0, 1) from the game's generator.
static f32 gmRandom01(void) { return (f32)((double)randomGetNext() / 4294967296.0); }

// Rejects a missing player and any index other than the two hands, so the functions that call it
// can index the two-entry arrays.
static bool gmHandOk(s32 hand) { return g_CurrentPlayer && (hand == GUNRIGHT || hand == GUNLEFT); }

// --- Loading a model on demand ------------------------------------------------------------

// The pools over the part of each hand's buffer that the model leaves free.
static texpool sGunTexPools[MAX_PLAYER_COUNT][2];

// Gives the bytes at the front of the hand's buffer that the model file may fill; the loader turns
// the rest into the texture pool.
u32 gunModelShare(s32 item) {
    if (item == ITEM_WATCHLASER || item == ITEM_TRIGGER) return GUN_MODEL_SHARE_WATCH;
    if (item == ITEM_SUIT_LF_HAND) return GUN_MODEL_SHARE_SUIT;
    return GUN_MODEL_SHARE;
}

// Serves the request in handmodelitem once hand_invisible is negative. A locked hand keeps its
// request pending until the lock is gone.
void used_to_load_1st_person_model_on_demand(s32 hand) {
    if (!gmHandOk(hand)) return;
    player *p = g_CurrentPlayer;
    if (p->hand_invisible[hand] >= 0 || p->lock_hand_model[hand]) return;
    // A swap from a shown model waits two ticks with the old one hidden.
    if ((p->hand_invisible[hand] == -1 || p->hand_invisible[hand] == -2) && p->hand_item[hand] != ITEM_UNARMED) {
        // From -1 the first call gives -2, the second -3, and the third loads. An unarmed hand has
        // no old model to hide and loads on the first call.
        p->hand_invisible[hand]--;
        return;
    }
    s32 item = p->handmodelitem[hand];
    // For the fist, the current weapon decides how the buffer is split, while the header and file
    // name still come from the fist item.
    s32 shown = item == ITEM_FIST ? p->cur_item_weapon_getname : item;
    ModelFileHeader *src = get_ptr_weapon_model_header_line(item);
    const char *name = gunGetFilename(item);
    u8 *buffer = p->ptr_hand_weapon_buffer[hand];
    if (src && name && buffer) {
        ModelFileHeader *copy = (ModelFileHeader *)p->copy_of_body_obj_header[hand];
        // The header is filled in per hand, so each hand needs its own copy; writing into the item
        // table's header would change it for both hands.
        if (!copy) {
            static ModelFileHeader sHeaderCopies[MAX_PLAYER_COUNT][2];
            s32 pn = get_cur_playernum();
            copy = &sHeaderCopies[pn < 0 || pn >= MAX_PLAYER_COUNT ? 0 : pn][hand];
            p->copy_of_body_obj_header[hand] = copy;
        }
        *copy = *src;
        u32 share = gunModelShare(shown);
        s32 pn = get_cur_playernum();
        texpool *pool = &sGunTexPools[pn < 0 || pn >= MAX_PLAYER_COUNT ? 0 : pn][hand];
        texInitPool(pool, buffer + share, PLAYER_GUN_BUFFER_BYTES - share);
        p->item_related[hand] = pool;
        // The model gets only its share: a larger file is refused rather
        // than written over the texture pool.
        load_object_fill_header(copy, name, buffer, share, pool);
        if (copy->RootNode && copy->RootNode != &s_portEmptyModelNode) modelCalculateRwDataLen(copy);
    }
    // Done even when there was nothing to load, so the request counts as served and is not tried
    // again on the next call.
    p->hand_invisible[hand] = 1;
    p->hand_item[hand] = item;
    p->handmodelitem[hand] = -1;
}

// --- The keyframe sampler -----------------------------------------------------------------

static bool gmFinal(const Weapon1PTransformKeyframe *k) { return (k->isFinalKey & 1) != 0; }

static void gmKeyQuat(const Weapon1PTransformKeyframe *k, quatf *q) { quaternion_set_rotation_around_xyzf(&k->rot, q); }

// Finds the segment that holds tick t and blends its two end keys, using the keys on either side
// as control points. With taserFireKeyFrames and t = 10, the first segment takes 8 ticks, so i
// becomes 2, t becomes 2 and u is 0.25 between rows 2 and 3. Returns 1 while the list runs and 0
// once it has run out.
s32 gunSample1PTransform(const Weapon1PTransformKeyframe *keys, f32 t, Mtxf *m, s32 hand) {
    s32 i = 1;
    // Looking two keys ahead keeps i + 2 inside the list: the loop stops before the final key
    // could be used as a control point.
    while (!gmFinal(&keys[i + 2]) && t >= keys[i].duration) {
        t -= keys[i].duration;
        i++;
    }
    quatf q;
    coord3d pos;
    // No segment is left, so the pose of keys[i] is held for any later t.
    if (gmFinal(&keys[i + 2])) {
        gmKeyQuat(&keys[i], &q);
        quaternion_to_transform_matrix(&keys[i].pos, &q, m);
        return 0;
    }
    f32 u = keys[i].duration > 0.0f ? t / keys[i].duration : 0.0f;
    quatf qs[4];
    for (s32 k = 0; k < 4; k++) {
        gmKeyQuat(&keys[i - 1 + k], &qs[k]);
        // A quaternion and its negative are the same rotation, but blending between opposite signs
        // goes the long way round. The keys are handled in order because each one is matched to
        // its already corrected neighbour.
        if (k > 0) quaternion_ensure_shortest_path(&qs[k - 1], &qs[k]);
    }
    quaternion_squad(&qs[0], &qs[1], &qs[2], &qs[3], u, &q);
    coord3dCubicSplineInterp(&keys[i - 1].pos, &keys[i].pos, &keys[i + 1].pos, &keys[i + 2].pos, u,
                             keys[i].interpParam, &pos);
    if (hand == GUNLEFT) {
        // The left gun is the mirror image of the right.
        pos.x = -pos.x;
        q.x = -q.x;
        q.y = -q.y;
    }
    quaternion_to_transform_matrix(&pos, &q, m);
    return 1;
}

// --- Sway ---------------------------------------------------------------------------------

void bgunCalculateBlend(s32 hand) {
    if (!gmHandOk(hand)) return;
    struct hand *hd = &g_CurrentPlayer->hands[hand];
    f32 sway = get_ptr_item_statistics(hd->weaponnum)->Sway;
    // The four sway keys form a ring, and the new one goes just ahead of the advanced position.
    // With curblendpos 3, the key is written at 1 and the position becomes 0.
    s32 k = (hd->curblendpos + 2) % 4;
    hd->curblendpos = (hd->curblendpos + 1) % 4;
    f32 lx = (gmRandom01() - 0.5f) * 0.08f * sway;
    f32 ly = (gmRandom01() - 0.5f) * 0.1f * sway;
    hd->blendlook[k] = {{lx, ly, -1.0f}};
    f32 ux = (gmRandom01() - 0.5f) * 0.1f * sway;
    f32 uz = (gmRandom01() - 0.5f) * 0.1f * sway;
    hd->blendup[k] = {{ux, 1.0f, uz}};
    // Sideways 1.5 to 2.25, up or down 2 to 3 times blendscale1, and in depth within 1.25 of zero.
    f32 px = gmRandom01() * 0.75f + 1.5f;
    f32 py = (gmRandom01() + 2.0f) * hd->blendscale1;
    f32 pz = (gmRandom01() - 0.5f) * 2.5f;
    hd->blendpos[k] = {{px, py, pz}};
    // The flag runs 1, 2, -1, -2 and round again, so x stays on one side for two keys while
    // blendscale1 flips the height on each key. Together they trace a figure of eight.
    s32 t = hd->sideflag;
    if (t < 0) {
        hd->blendpos[k].x = -hd->blendpos[k].x;
        t = t == -2 ? 1 : -2;
    } else {
        t = t == 2 ? -1 : 2;
    }
    hd->sideflag = t;
    hd->blendscale1 = -hd->blendscale1;
}

// Turns movement into sway size and speed, then advances a phase per gun. Whenever a phase passes
// 1, that gun gets a new sway key from bgunCalculateBlend.
void gunSetJarnWeaponSway(f32 breathing, f32 activity, f32 pitchrate, f32 turnrate) {
    player *p = g_CurrentPlayer;
    if (!p) return;
    f32 a;
    // Full activity gives 1. The curve runs from 0.2 just above 0.1 up to 1 at 0.8, where the
    // cosine reaches a quarter turn.
    if (activity > 0.8f) a = 1.0f;
    else if (activity > 0.1f) a = (1.0f - cosf((activity - 0.1f) * 2.0f * GM_PI / 2.8f)) * 0.8f + 0.2f;
    else a = 0.1f;
    f32 pitchAbs = fabsf(pitchrate);
    if (0.3f * breathing > a) a = 0.3f * breathing;
    if (0.5f * pitchAbs > a) a = 0.5f * pitchAbs;
    s32 n = g_ClockTimer;
    if (n >= 1) {
        for (s32 i = 0; i < n; i++) {
            // A steady input a settles at 20 times a, which the factor 0.05 brings back to a.
            // Looping once per tick gives the same smoothing whether ticks arrive singly or
            // several at a time.
            p->swayamp = p->swayamp * 0.95f + a;
            p->gunposamplitude = p->swayamp * 0.05f;
        }
        f32 speedIn = pitchAbs / 60.0f > breathing ? pitchAbs / 60.0f : breathing;
        for (s32 i = 0; i < n; i++) p->swayspeed = p->swayspeed * 0.95f + speedIn;
    } else {
        p->gunposamplitude = p->swayamp * 0.05f;
    }
    f32 s = p->swayspeed * 0.05f * g_GlobalTimerDelta;
    f32 g = s + p->hands[GUNRIGHT].dampt;
    // syncoffset counts the wraps the right gun has made and the left has not yet followed.
    while (g >= 1.0f) {
        g -= 1.0f;
        bgunCalculateBlend(GUNRIGHT);
        p->syncoffset++;
    }
    p->synccount += g_GlobalTimerDelta;
    if (p->synccount > 60.0f) {
        p->synccount = 0.0f;
        // A new drift is drawn about once per 60 ticks, at most 0.1 / 60 per call either way.
        p->syncchange = (gmRandom01() - 0.5f) * 0.2f / 60.0f;
    }
    // Drift is added only while the left gun's phase would still move forward, so a negative drift
    // cannot run its sway backwards.
    if (s + p->syncchange > 0.0f) p->gunsync += p->syncchange;
    if (p->gunsync > 0.5f) p->gunsync = 0.5f;
    if (p->gunsync < -0.5f) p->gunsync = -0.5f;
    // The two guns never sway in step: a phase gap near 0 jumps across.
    if (p->gunsync > -0.1f && p->gunsync < 0.1f) p->gunsync = p->gunsync > 0.0f ? -0.1f : 0.1f;
    // The left phase is derived from the right one. If the right wraps from 0.95 to 0.05 with a
    // gap of -0.1, the left stands at 1 + 0.05 - 0.1 = 0.95 and wraps a little later.
    f32 o = (f32)p->syncoffset + g + p->gunsync;
    while (o >= 1.0f) {
        o -= 1.0f;
        bgunCalculateBlend(GUNLEFT);
        p->syncoffset--;
    }
    p->hands[GUNLEFT].dampt = o;
    p->hands[GUNRIGHT].dampt = g;
    for (struct hand &hd : p->hands) {
        // Opposite in sign to the view's turn, so the gun is displaced against it.
        hd.weapon_theta_displacement = -1.75f * turnrate;
        hd.weapon_verta_displacement = -2.0f * pitchrate;
    }
}

void gunSetOffsetRelated(f32 pitch) {
    if (!g_CurrentPlayer) return;
    // Zero when looking level and 5 at a quarter turn up or down; the cosine makes both directions
    // equal.
    for (struct hand &hd : g_CurrentPlayer->hands) hd.gunofs2_z = (1.0f - cosf(pitch)) * 5.0f;
}

// --- Moving parts -------------------------------------------------------------------------

f32 get_value_if_watch_is_on_hand_or_not(s32 hand) {
    // The limits are 5 degrees for the two watch items and 10 degrees for the others.
    s32 item = get_item_in_hand_or_watch_menu(hand);
    return item == ITEM_WATCHLASER || item == ITEM_TRIGGER ? 0.08726647f : 0.17453294f;
}

// Pressing moves about 1.67 degrees per tick and letting go 1 degree, so a full 10 degree pull
// takes 6 ticks in and 10 out.
void gunRampTriggerPartAngle(s32 hand, s32 held) {
    if (!gmHandOk(hand)) return;
    struct hand *hd = &g_CurrentPlayer->hands[hand];
    if (held) {
        f32 most = get_value_if_watch_is_on_hand_or_not(hand);
        hd->trigger_part_angle += 0.029088823f * g_GlobalTimerDelta;
        if (hd->trigger_part_angle > most) hd->trigger_part_angle = most;
    } else {
        hd->trigger_part_angle -= 0.017453294f * g_GlobalTimerDelta;
        if (hd->trigger_part_angle < 0.0f) hd->trigger_part_angle = 0.0f;
    }
}

// Only sets the flag; gunTickBoltRecoil does the moving.
void gunStartBoltRecoil(s32 hand) {
    if (gmHandOk(hand)) g_CurrentPlayer->hands[hand].bolt_kick = 1;
}

// Drives the bolt back in 4 ticks after a kick and forward again in 6, at speeds scaled by the
// weapon's own travel. A weapon without travel clears its kick at once.
void gunTickBoltRecoil(s32 hand) {
    if (!gmHandOk(hand)) return;
    struct hand *hd = &g_CurrentPlayer->hands[hand];
    f32 b = get_ptr_item_statistics(get_item_in_hand_or_watch_menu(hand))->BoltRecoilBack;
    if (hd->bolt_kick) {
        if (hd->bolt_offset < b) hd->bolt_offset += 0.25f * b * g_GlobalTimerDelta;
        if (hd->bolt_offset >= b) {
            hd->bolt_offset = b;
            hd->bolt_kick = 0;
        }
    } else if (hd->weapon_ammo_in_magazine >= 1) {
        // An empty gun keeps its bolt back.
        hd->bolt_offset -= b / 6.0f * g_GlobalTimerDelta;
        if (hd->bolt_offset < 0.0f) hd->bolt_offset = 0.0f;
    }
}

// Switches that the model lacks are skipped without effect, so callers can pass fixed numbers for
// different models.
static void gmSetSwitch(Model *model, s32 n, s32 on) {
    ModelFileHeader *h = model ? model->obj : nullptr;
    if (!h || !h->Switches || n >= h->numSwitches || !h->Switches[n]) return;
    u32 *rw = modelGetNodeRwData(model, h->Switches[n]);
    if (rw) rw[0] = on ? 1 : 0;
}

void gunSetHandOnlyParts(Model *model, s32 on) {
    if (!model || !model->obj) return;
    for (s32 n = 8; n <= 13; n++) gmSetSwitch(model, n, on);
    // Switch 35 is a zero-based index, hence the count of 36.
    if (model->obj->numSwitches >= 36) gmSetSwitch(model, 35, on);
}

// Sets both parts or neither: a model with 15 switches keeps even switch 14 as it was.
void gunSetHeldItemParts(Model *model, s32 on) {
    if (!model || !model->obj || model->obj->numSwitches < 16) return;
    gmSetSwitch(model, 14, on);
    gmSetSwitch(model, 15, on);
}

void gunFreeHandRocket(s32 hand) {
    if (!gmHandOk(hand)) return;
    struct hand *hd = &g_CurrentPlayer->hands[hand];
    if (!hd->rocket) return;
    objFreePermanently(hd->rocket, 1);
    // Cleared so that a second call does not free the same rocket again.
    hd->rocket = nullptr;
}

// --- The weapon field of view -------------------------------------------------------------

coord3d s_WfovOrigin[4][2], s_WfovAim[4][2];

// Maps the current view angle so that the default becomes 60 while 5.9 stays 5.9. With a default
// of 90, a view of 90 gives 60 and a view of 30 gives about 21.4. At a default of 60 the mapping
// would change nothing.
f32 gunWeaponFovY(f32 fovy) {
    f32 d = portFovDefault();
    if (d == 60.0f || !portWeaponFov()) return fovy;
    // A default close to 5.9 would make the divisor below vanish or turn negative.
    if (d - 5.9f < 1.0f || fovy <= 5.9f) return fovy;
    f32 w = (fovy - 5.9f) * 54.1f / (d - 5.9f) + 5.9f;
    return w > 170.0f ? 170.0f : w;
}

// The ratio of the half-angle tangents, which is how much larger the weapon's angle draws things
// than the view's. For 90 against 60 it is 1 / 0.577, about 1.73.
f32 gunWeaponFovScale(void) {
    if (!g_CurrentPlayer) return 0.0f;
    f32 z = g_CurrentPlayer->fovy;
    f32 w = gunWeaponFovY(z);
    if (w == z) return 0.0f;
    f32 s = tanf(z * GM_PI / 360.0f) / tanf(w * GM_PI / 360.0f);
    // The negated range test also catches a value that is not a number. Ratios this close to 1
    // count as no correction.
    if (!(s > 0.01f && s < 100.0f) || (s >= 0.9999f && s <= 1.0001f)) return 0.0f;
    return s;
}

static s32 gmPlayerRow(void) {
    s32 pn = get_cur_playernum();
    return pn < 0 || pn > 3 ? 0 : pn;
}

// An orthonormal frame whose z axis is dir.
static void gmAlignFrame(const coord3d *dir, Mtxf *m) {
    f32 len = sqrtf(dir->x * dir->x + dir->y * dir->y + dir->z * dir->z);
    matrix_4x4_set_identity(m);
    if (len <= 0.0f) return;
    coord3d z = {{dir->x / len, dir->y / len, dir->z / len}};
    // For a nearly vertical direction the usual up vector would be almost parallel to it and the
    // cross product close to zero, so x is used instead.
    coord3d up = fabsf(z.y) < 0.99f ? coord3d{{0.0f, 1.0f, 0.0f}} : coord3d{{1.0f, 0.0f, 0.0f}};
    coord3d x = {{up.y * z.z - up.z * z.y, up.z * z.x - up.x * z.z, up.x * z.y - up.y * z.x}};
    f32 xl = sqrtf(x.x * x.x + x.y * x.y + x.z * x.z);
    for (f32 &c : x.f) c /= xl;
    coord3d y = {{z.y * x.z - z.z * x.y, z.z * x.x - z.x * x.z, z.x * x.y - z.y * x.x}};
    for (s32 i = 0; i < 3; i++) {
        m->m[0][i] = x.f[i];
        m->m[1][i] = y.f[i];
        m->m[2][i] = z.f[i];
    }
}

// Turns the gun about its origin so that it still points at the aim point after x and y have been
// scaled. The target is the aim point divided by scale, which the later scaling brings back to the
// true one.
void gunWeaponFovAimFix(s32 hand, Mtxf *out, f32 scale) {
    matrix_4x4_set_identity(out);
    // A bad hand or a zero scale leaves the identity, which also avoids the division by scale.
    if (!gmHandOk(hand) || scale == 0.0f) return;
    s32 row = gmPlayerRow();
    const coord3d &o = s_WfovOrigin[row][hand];
    const coord3d &a = s_WfovAim[row][hand];
    coord3d from = {{o.x - a.x, o.y - a.y, o.z - a.z}};
    coord3d to = {{o.x - a.x / scale, o.y - a.y / scale, o.z - a.z}};
    Mtxf f1, f2, t1;
    gmAlignFrame(&from, &f1);
    gmAlignFrame(&to, &f2);
    // The rotation taking from onto to: out of the first frame, into the second.
    for (s32 r = 0; r < 4; r++)
        for (s32 c = 0; c < 4; c++) t1.m[r][c] = f1.m[c][r];
    matrix_4x4_multiply(&t1, &f2, out);
    out->m[3][0] = out->m[3][1] = out->m[3][2] = 0.0f;
    coord3d ro;
    matrix_4x4_rotate_vector(out, &o, &ro);
    // Moving by the origin minus its rotated position keeps the origin fixed, so only the
    // direction changes.
    out->m[3][0] = o.x - ro.x;
    out->m[3][1] = o.y - ro.y;
    out->m[3][2] = o.z - ro.z;
}

// Moves a world point to where the corrected gun shows it, by way of view space. Without a
// correction or the camera matrices the point is left as it was.
void gunWeaponFovPlaceWorld(s32 hand, coord3d *pos) {
    f32 scale = gunWeaponFovScale();
    player *p = g_CurrentPlayer;
    if (scale == 0.0f || !p || !p->worldtocamf || !p->viewtoworldmtxf) return;
    coord3d cam, fixed, world;
    matrix_4x4_transform_vector(p->worldtocamf, pos, &cam);
    Mtxf fix;
    gunWeaponFovAimFix(hand, &fix, scale);
    matrix_4x4_transform_vector(&fix, &cam, &fixed);
    // Depth is not scaled, so the point shifts on the screen but stays as far from the camera.
    fixed.x *= scale;
    fixed.y *= scale;
    matrix_4x4_transform_vector(p->viewtoworldmtxf, &fixed, &world);
    *pos = world;
}

// Returns 1 with a moved start and a new direction, or 0 with both arguments untouched.
s32 gunWeaponFovLaunch(s32 hand, coord3d *spawnpos, coord3d *aimdir) {
    if (gunWeaponFovScale() == 0.0f || get_recording_ramrom_flag() || get_is_ramrom_flag()) return 0;
    coord3d moved = *spawnpos;
    gunWeaponFovPlaceWorld(hand, &moved);
    // Any obstacle between the two starts rejects the move, so a shot cannot begin beyond a wall.
    if (gunWeaponFovClearFrac(spawnpos, &moved) < 1.0f) return 0;
    // The new path is aimed at a point 1000 units along the old one, so the two lines meet there.
    coord3d target = {{spawnpos->x + 1000.0f * aimdir->x, spawnpos->y + 1000.0f * aimdir->y,
                       spawnpos->z + 1000.0f * aimdir->z}};
    coord3d d = {{target.x - moved.x, target.y - moved.y, target.z - moved.z}};
    f32 len = sqrtf(d.x * d.x + d.y * d.y + d.z * d.z);
    if (len <= 1.0f) return 0;
    *aimdir = {{d.x / len, d.y / len, d.z / len}};
    *spawnpos = moved;
    return 1;
}

// Tells how much of the line between the two points is free, from 0 to 1. It is 0 as well when the
// player cannot reach the first point in a straight line.
f32 gunWeaponFovClearFrac(const coord3d *from, const coord3d *to) {
    player *p = g_CurrentPlayer;
    if (!p || !p->prop || !p->prop->stan) return 0.0f;
    // Everything the line tests write is put back, so the test leaves no trace.
    StandTile *tile = stanSavedColl_tile;
    s32 pointI = stanSavedColl_pointI, valid = stanSavedColl_valid;
    coord2d pa = stanSavedColl_pntA, pb = stanSavedColl_pntB;
    PropRecord *posData = stanSavedColl_posData;
    f32 someMin = stanSavedColl_someMin;
    PropRecord *blockProp = g_portBlockProp;
    s32 blockSrc = g_portBlockSrc, blockTick = g_portBlockTick, blockGate = g_portBlockGate;
    f32 bt = g_portBlockTop, bb = g_portBlockBot, bl = g_portBlockLo, bh = g_portBlockHi;
    f32 bf = g_portBlockFloor, btx = g_portBlockTX, btz = g_portBlockTZ;
    StandTile *blockTile = g_portBlockTileUsed;
    s32 blockRooms[STAN_BLOCK_ROOMS];
    memcpy(blockRooms, g_portBlockRooms, sizeof blockRooms);
    s32 blockRoomCount = g_portBlockRoomCount;

    // Undone by the matching call below, so the results go into a variable and nothing returns in
    // between.
    jarnviewUpdateGuardTankFlagsRelated(p->prop, 0);
    // A local copy, so the tests can move the tile pointer without changing the player's own tile.
    StandTile *cursor = p->prop->stan;
    const coord3d &at = p->prop->pos;
    f32 stand = p->stanHeight;
    f32 result;
    if (!stanTestLineUnobstructed(&cursor, at.x, at.z, from->x, from->z, 31, from->y - stand, from->y - stand,
                                  from->y - stand, from->y - stand)) {
        result = 0.0f;
    } else if (stanTestLineUnobstructed(&cursor, from->x, from->z, to->x, to->z, 31, from->y - stand,
                                        from->y - stand, to->y - stand, to->y - stand)) {
        result = 1.0f;
    } else {
        f32 dx = to->x - from->x, dz = to->z - from->z;
        f32 len = sqrtf(dx * dx + dz * dz);
        // Stops 2 units short of the obstacle: a hit at 0.5 of a 40 unit line gives 0.45.
        result = len > 0.0f ? stanSavedColl_someMin - 2.0f / len : 0.0f;
        if (result < 0.0f) result = 0.0f;
        if (result > 1.0f) result = 1.0f;
    }
    jarnviewUpdateGuardTankFlagsRelated(p->prop, 1);

    // Must mirror the saves above; a value added there needs its line here too.
    stanSavedColl_tile = tile;
    stanSavedColl_pointI = pointI;
    stanSavedColl_valid = valid;
    stanSavedColl_pntA = pa;
    stanSavedColl_pntB = pb;
    stanSavedColl_posData = posData;
    stanSavedColl_someMin = someMin;
    g_portBlockProp = blockProp;
    g_portBlockSrc = blockSrc;
    g_portBlockTick = blockTick;
    g_portBlockGate = blockGate;
    g_portBlockTop = bt;
    g_portBlockBot = bb;
    g_portBlockLo = bl;
    g_portBlockHi = bh;
    g_portBlockFloor = bf;
    g_portBlockTX = btx;
    g_portBlockTZ = btz;
    g_portBlockTileUsed = blockTile;
    memcpy(g_portBlockRooms, blockRooms, sizeof blockRooms);
    g_portBlockRoomCount = blockRoomCount;
    return result;
}

// --- Pose smoothing -----------------------------------------------------------------------

static s32 sHandPoseDbg = -1;

void gunModelTestReset(void) {
    // -1 means not read yet, so the next present looks at the environment again.
    sHandPoseDbg = -1;
    memset(s_WfovOrigin, 0, sizeof s_WfovOrigin);
    memset(s_WfovAim, 0, sizeof s_WfovAim);
}

void portHandPosePresent(s32 hand, PortHandPose *pose) {
    if (!gmHandOk(hand) || !pose) return;
    struct hand *hd = &g_CurrentPlayer->hands[hand];
    f32 phase = portTickFieldPhase();
    if (phase < 0.0f) phase = 0.0f;
    if (phase > 1.0f) phase = 1.0f;
    f32 prevY = pose->prev.m[3][1], curY = pose->cur.m[3][1];
    // Needs two valid poses and moving time; otherwise pose_mtx is left alone. A height going from
    // 2 to 4 is shown as 2.5 at phase 0.25.
    if (pose->vprev && pose->vcur && g_GlobalTimerDelta > 0.0f) {
        for (s32 r = 0; r < 4; r++)
            for (s32 c = 0; c < 4; c++)
                hd->pose_mtx.m[r][c] = pose->prev.m[r][c] + (pose->cur.m[r][c] - pose->prev.m[r][c]) * phase;
    }
    if (sHandPoseDbg < 0) sHandPoseDbg = getenv("QV_HANDPOSEDBG") != nullptr;
    if (sHandPoseDbg) {
        printf("qv: handpose: p%d state=%d f890=%d field=%d phase=%.3f v=%d%d ty prev=%.3f cur=%.3f -> out=%.3f\n",
               get_cur_playernum(), hd->weapon_action_state, hd->state_frames, g_ClockTimer, phase, pose->vprev,
               pose->vcur, prevY, curY, hd->pose_mtx.m[3][1]);
        fflush(stdout);
    }
}

// --- Beams --------------------------------------------------------------------------------

void CapBeamLengthAndDecideIfRendered(BeamRecord *beam, s32 item, const coord3d *from, const coord3d *to) {
    if (!beam || !from || !to) return;
    beam->pos = *from;
    coord3d d = {{to->x - from->x, to->y - from->y, to->z - from->z}};
    f32 dist = sqrtf(d.x * d.x + d.y * d.y + d.z * d.z);
    // Start and end at the same point give no direction, so a fixed unit vector avoids dividing by
    // zero.
    beam->delta = dist > 0.0f ? coord3d{{d.x / dist, d.y / dist, d.z / dist}} : coord3d{{0.0f, 0.0f, 1.0f}};
    f32 len, speed, seg, start;
    if (item == ITEM_WATCHLASER) {
        // Short and fast: at 1000 per tick a beam of at most 300 is over after one full tick.
        len = dist < 300.0f ? dist : 300.0f;
        speed = 1000.0f;
        seg = 500.0f;
        start = 0.0f;
    } else if (item == ITEM_LASER) {
        f32 r = gmRandom01();
        if (dist > 10000.0f) {
            len = 10000.0f;
            speed = 2500.0f;
            seg = 3000.0f;
        } else if (dist < 500.0f) {
            len = dist;
            speed = 125.0f;
            seg = 300.0f;
        } else {
            len = dist;
            speed = 0.25f * dist;
            seg = 0.6f * dist < 3000.0f ? 0.6f * dist : 3000.0f;
        }
        // Starts 0.1 to 0.4 of the distance behind the muzzle. At 2000 units and r = 0.5 it starts
        // at -500 and moves 500 a tick, ending on the fifth. The clamps match the fixed speeds
        // above, so nothing jumps at 500 or 10000.
        start = (-0.1f - 0.3f * r) * (dist > 10000.0f ? 10000.0f : dist < 500.0f ? 500.0f : dist);
    } else {
        f32 r = gmRandom01();
        if (dist > 10000.0f) {
            len = 10000.0f;
            speed = seg = 2000.0f;
        } else if (dist < 500.0f) {
            len = dist;
            speed = seg = 100.0f;
        } else {
            len = dist;
            speed = seg = 0.2f * dist;
        }
        // Starts up to one step before or after the muzzle, which varies the streaks from shot to
        // shot.
        start = (2.0f * r - 1.0f) * speed;
    }
    beam->unk1c = len;
    beam->unk20 = speed;
    beam->unk24 = seg;
    beam->unk28 = start;
    beam->item_id = (s8)item;
    // A near hit can lie behind the random start: with 50 units to go and a start of 80, the beam
    // is finished before it is drawn.
    beam->unk00 = start >= len ? -1 : 0;
}

void gunCreateBeamForHand(s32 hand) {
    if (!gmHandOk(hand)) return;
    player *p = g_CurrentPlayer;
    struct hand *hd = &p->hands[hand];
    if (!p->worldtocamf) return;
    coord3d endCam;
    // The camera looks along negative z, so the depth compared with muzzle_depth is the negated z.
    matrix_4x4_transform_vector(p->worldtocamf, &hd->item_related, &endCam);
    // A hit nearer than the muzzle would draw the beam backwards.
    if (-endCam.z < hd->muzzle_depth) return;
    coord3d start = hd->muzzle_pos;
    gunWeaponFovPlaceWorld(hand, &start);
    s32 item = get_item_in_hand_or_watch_menu(hand);
    CapBeamLengthAndDecideIfRendered(&hd->weapon_beam, item, &start, &hd->item_related);
    // The others see the shot leave the player's body, when its gun points
    // near enough the same way.
    ChrRecord *body = getPlayerCount() > 1 && p->prop ? chrFromProp(p->prop) : nullptr;
    if (!body) return;
    const coord3d &from = p->bodygunpos[hand];
    coord3d d = {{hd->item_related.x - from.x, hd->item_related.y - from.y, hd->item_related.z - from.z}};
    f32 len = sqrtf(d.x * d.x + d.y * d.y + d.z * d.z);
    if (!(len > 0.0f)) return;
    // Read after the first-person beam was set up above, because that call fills in the direction.
    const coord3d &fp = hd->weapon_beam.delta;
    f32 c = (d.x * fp.x + d.y * fp.y + d.z * fp.z) / len;
    // Rounding can push the cosine of two unit directions just over 1, where acosf has no result.
    if (c > 1.0f) c = 1.0f;
    if (acosf(c) <= GM_BODY_BEAM_ANGLE) CapBeamLengthAndDecideIfRendered(&body->beams[hand], item, &from, &hd->item_related);
}

void gunAdvanceBeamTimer(BeamRecord *beam) {
    if (!beam || beam->unk00 == -1) return;
    // When more than 2 ticks pass at once, the beam moves only 2 to 2.5 ticks' worth, so a slow
    // frame does not carry it the whole way unseen.
    if (g_ClockTimer > 2) beam->unk28 += beam->unk20 * (2.0f + 0.5f * gmRandom01());
    else beam->unk28 += beam->unk20 * g_GlobalTimerDelta;
    // Once the start of the streak reaches the full length the beam is finished; until then unk00
    // counts the advances.
    if (beam->unk28 >= beam->unk1c) beam->unk00 = -1;
    else beam->unk00++;
}
