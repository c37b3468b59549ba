// Firing: crosshair and gun aim, the shot ray, the release of a hand, tank
// shells and rockets, and the ejected cartridge cases.
#include "game/player/gunfire.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "game/core/frametiming.h"
#include "game/core/viewport.h"
#include "deb.h"
#include "game/core/dyn.h"
#include "game/level/lvl.h"
#include "game/model/modelinst.h"
#include "game/model/modeltypes.h"
#include "game/model/modeldraw.h"
#include "game/player/gun.h"
#include "game/player/gunfire_internal.h"
#include "game/player/gundraw.h"
#include "game/player/items.h"
#include "game/menu/menu_frontend.h"
#include "game/player/movedata.h"
#include "game/player/player.h"
#include "game/player/player_input.h"
#include "game/prop/prop.h"
#include "port_env.h"
#include "random.h"
#include "snd.h"

#define GF_PI 3.14159265358979f

// --- Switches read once ---------------------------------------------------------------

static s32 sAimLag = -1, sAimDbg = -1, sFireDbg = -1;

// A cache below 0 means the switch has not been read yet; the first call stores 0 or 1 and later
// calls skip the environment. With needsOne the value must begin with '1', otherwise any non-empty
// value turns the switch on.
static s32 gfSwitchOn(s32 *cache, const char *name, bool needsOne) {
    if (*cache < 0) {
        const char *v = portEnvGet(name);
        *cache = needsOne ? (v && v[0] == '1') : (v != nullptr && v[0] != '\0');
    }
    return *cache;
}

// Per hand of each player: the shots counted this second for the fire trace.
static s32 sFireDbgShots[MAX_PLAYER_COUNT][2], sFireDbgSecond[MAX_PLAYER_COUNT][2];

// Setting the caches back to -1 makes the next use read the environment again; the trace counters
// restart at zero with them.
void gunfireTestResetSwitches(void) {
    sAimLag = sAimDbg = sFireDbg = -1;
    memset(sFireDbgShots, 0, sizeof sFireDbgShots);
    memset(sFireDbgSecond, 0, sizeof sFireDbgSecond);
}

// --- Crosshair and gun aim --------------------------------------------------------------

static const WeaponStats *gfHandStats(s32 hand) { return get_ptr_item_statistics(getCurrentPlayerWeaponId(hand)); }

// Keeps the shown position when the damping changes: the values are kept in
// units of 1 / (1 - damping).
static void gfRescale(f32 *a, f32 *b, f32 *damp, f32 newdamp) {
    if (newdamp == *damp) return;
    // A new damping of exactly 1 has no finite scale, so the values stay as they are and just the
    // damping is stored.
    f32 den = 1.0f - newdamp;
    if (den != 0.0f) {
        // Going from 0.9 to 0.95 gives k = 0.1 / 0.05 = 2: the stored value doubles while value *
        // (1 - damping) stays the same.
        f32 k = (1.0f - *damp) / den;
        *a *= k;
        *b *= k;
    }
    *damp = newdamp;
}

// One damped step toward target for the frame's ticks; b = 1 - damping.
static void gfFilter(f32 *v, f32 target, f32 damp, f32 b) {
    // Repeated steps settle at target / (1 - damp), which is why callers multiply by 1 - damp to
    // read a position. At 60 Hz the steps are counted in whole ticks, and none run when
    // g_ClockTimer is 0.
    if (portTickHz() == 60) {
        for (s32 i = 0; i < g_ClockTimer; i++) *v = *v * damp + target;
    } else if (b > 0.0f) {
        // The closed form of the same recurrence for a fractional number of ticks. With damp 0.9
        // and a delta of 2, h is 0.81 and the target's weight is 0.19 / 0.1 = 1.9, equal to the
        // two single steps 1 + 0.9.
        f32 h = powf(damp, g_GlobalTimerDelta);
        *v = *v * h + target * ((1.0f - h) / b);
    }
    // Snapping jumps straight to the settled value, so the lag vanishes but the stored units stay
    // the same. QV_AIMLAG set to 1 keeps the damped motion.
    if (g_portAimCrosshairSnap && b > 0.0f && !gfSwitchOn(&sAimLag, "QV_AIMLAG", true)) *v = target / b;
}

// Takes x and y as offsets from the screen centre, where 1 is half a screen, and damps them twice:
// once for the crosshair and once for the slower or faster gun aim. The rescaling has to come
// before the filter steps, because those assume values kept in the new damping's units.
void caclulate_gun_crosshair_position_rotation(f32 x, f32 y, f32 crossdamp, f32 aimdamp) {
    player *p = g_CurrentPlayer;
    if (!p) return;
    f32 W = getPlayer_c_screenwidth(), H = getPlayer_c_screenheight();
    f32 left = getPlayer_c_screenleft(), top = getPlayer_c_screentop();
    // 1.
    gfRescale(&p->crosshair_x_pos, &p->crosshair_y_pos, &p->guncrossdamp, crossdamp);
    gfRescale(&p->gun_azimuth_angle, &p->gun_azimuth_turning, &p->gunaimdamp, aimdamp);
    // 2.
    f32 b = 1.0f - crossdamp;
    gfFilter(&p->crosshair_x_pos, x, crossdamp, b);
    gfFilter(&p->crosshair_y_pos, y, crossdamp, b);
    // 3.
    f32 hw = W / 2.0f, hh = H / 2.0f;
    // Multiplying by b turns the stored sum back into an offset. On a screen 320 wide a settled x
    // of 0.5 gives 0.5 * 160 + 160 = 240.
    f32 sx = p->crosshair_x_pos * b * hw + hw;
    f32 sy = p->crosshair_y_pos * b * hh + hh;
    f32 r = g_portAimCrosshairSnap ? portAimReachX() : 1.0f;
    // The reach r narrows the horizontal limits around the centre. With W = 320, r = 1 allows 3 to
    // 316 and r = 0.5 allows 81.5 to 238.
    f32 lo = hw - (hw - 3.0f) * r, hi = hw + (W - 4.0f - hw) * r;
    if (sx < lo) sx = lo;
    if (sx > hi) sx = hi;
    if (sy < 3.0f) sy = 3.0f;
    if (sy > H - 4.0f) sy = H - 4.0f;
    // Despite the name this is a position in screen pixels. The limits apply to this result and
    // not to the stored sums, which can run past the edge.
    p->crosshair_angle.x = sx + left;
    p->crosshair_angle.y = sy + top;
    // 4.
    f32 d = 1.0f - aimdamp;
    gfFilter(&p->gun_azimuth_angle, x, aimdamp, d);
    // gun_azimuth_turning holds the vertical value, the partner of gun_azimuth_angle for x.
    gfFilter(&p->gun_azimuth_turning, y, aimdamp, d);
    // Picks the gun's stored values so that value * d equals the crosshair's value * b. The gun
    // then aims at the crosshair's unclamped place without a lag of its own.
    if (g_portMouseDirect && d != 0.0f) {
        p->gun_azimuth_angle = p->crosshair_x_pos * b / d;
        p->gun_azimuth_turning = p->crosshair_y_pos * b / d;
    }
    // 5.
    p->gun_aim_screen_pos.x = p->gun_azimuth_angle * d * hw + hw + left;
    p->gun_aim_screen_pos.y = p->gun_azimuth_turning * d * hh + hh + top;
    // 6.
    coord2d s = {jarnviewAimUnpinX(p->gun_aim_screen_pos.x), p->gun_aim_screen_pos.y};
    coord3d pt;
    // The aim point lies 1000 units out in camera space, the space in which gunPlaceHandGun turns
    // each gun toward it.
    transformAndNormalizeByLength2Dto3D(&s, &pt, 1000.0f);
    gunSetAimPoint(&pt);
}

// speed is a damping factor, so a larger one follows more slowly. The gun aim takes the larger of
// it and the weapon's own AimLockSpeed and is thus never damped less than the crosshair. The right
// hand's weapon decides for both hands.
void gunUpdateCrosshairAtSpeed(f32 x, f32 y, f32 speed) {
    f32 lock = gfHandStats(GUNRIGHT)->AimLockSpeed;
    caclulate_gun_crosshair_position_rotation(x, y, speed, lock > speed ? lock : speed);
}

void gunUpdateCrosshairForWeapon(f32 x, f32 y) {
    const WeaponStats *ws = gfHandStats(GUNRIGHT);
    caclulate_gun_crosshair_position_rotation(x, y, ws->CrosshairSpeed, ws->AimLockSpeed);
}

void gunSetAimPoint(const coord3d *point) {
    player *p = g_CurrentPlayer;
    if (!p) return;
    for (s32 h = 0; h < 2; h++) {
        // The hand's sideways slide also goes into the gun's position, so adding it here keeps a
        // slid gun pointing parallel to its unslid line instead of turning inward.
        p->hands[h].aim_point_x = point->x + p->hands[h].dual_slide_x;
        p->hands[h].aim_point_y = point->y;
        p->hands[h].aim_point_z = point->z;
    }
}

// Returns the crosshair's screen position in pixels, not an angle, and zeros without a player.
void get_bullet_angle(f32 *x, f32 *y) {
    player *p = g_CurrentPlayer;
    *x = p ? p->crosshair_angle.x : 0.0f;
    *y = p ? p->crosshair_angle.y : 0.0f;
}

void gunGetCrosshairRay(coord3d *dir) {
    player *p = g_CurrentPlayer;
    // Without a player or a horizontal view scale the ray points straight ahead, along -z in
    // camera space.
    if (!p || p->c_scalex == 0.0f) {
        *dir = {{0.0f, 0.0f, -1.0f}};
        return;
    }
    coord2d s = {jarnviewAimUnpinX(p->crosshair_angle.x), p->crosshair_angle.y};
    transformAndNormalizeByLength2Dto3D(&s, dir, 1.0f);
}

// Dividing a 32-bit number by 2^32 gives 0 to 1. The division runs in f64 to keep every bit, and
// the final cast can round the largest values up to exactly 1.
f32 gunfireRandomUnit(void) { return (f32)((f64)randomGetNext() / 4294967296.0); }
#define gfRandomUnit gunfireRandomUnit

// The shot starts at the camera, the origin of camera space, and goes through the crosshair plus a
// random spread. The hand matters for its weapon's inaccuracy and volley count, not for the
// origin.
void bullet_path_from_screen_center(coord3d *origin, coord3d *dir, s32 hand) {
    player *p = g_CurrentPlayer;
    *origin = {{0.0f, 0.0f, 0.0f}};
    if (!p) {
        *dir = {{0.0f, 0.0f, -1.0f}};
        return;
    }
    s32 item = getCurrentPlayerWeaponId(hand);
    // 1. The first shot of a volley of a steadied weapon is tighter.
    f32 s = get_ptr_item_statistics(item)->Inaccuracy;
    if (jarnwalkItemCheckBitflags(item, 0x1000) && p->hands[hand & 1].volley == 1) s *= 0.25f;
    // 2. The same angular spread at every field of view.
    f32 fovy = viGetFovY();
    // A narrower view magnifies the picture, so the same angle covers more pixels: a field of view
    // of 60 gives 2 * s and one of 30 gives 4 * s.
    f32 f = fovy > 0.0f ? s * 120.0f / fovy : 0.0f;
    // 3.
    f32 u1 = gfRandomUnit();
    f32 u2 = gfRandomUnit();
    f32 u3 = gfRandomUnit();
    f32 u4 = gfRandomUnit();
    f32 W = getPlayer_c_screenwidth(), H = getPlayer_c_screenheight();
    f32 aspect = getPlayer_c_perspaspect();
    // One random number picks the side and the other shrinks the offset, which crowds shots toward
    // the centre. With f = 2 on a 320 by 240 screen of aspect 4:3 the offset stays within 1 pixel
    // on each axis.
    f32 dx = aspect != 0.0f ? u2 * (u1 - 0.5f) * f * W * 1.3333334f / (aspect * 320.0f) : 0.0f;
    f32 dy = u4 * (u3 - 0.5f) * f * H / 240.0f;
    // The spread goes on a copy, so the crosshair does not move; the sum is not held to the
    // crosshair's screen limits.
    f32 x = p->crosshair_angle.x + dx;
    f32 y = p->crosshair_angle.y + dy;
    // 4.
    coord2d sc = {jarnviewAimUnpinX(x), y};
    if (p->c_scalex == 0.0f) {
        *dir = {{0.0f, 0.0f, -1.0f}};
    } else {
        transformAndNormalizeByLength2Dto3D(&sc, dir, 1.0f);
    }
    // 5.
    if (gfSwitchOn(&sAimDbg, "QV_AIMDBG", false)) {
        printf("qv: shot: cross=(%.1f,%.1f) spread=(%+.1f,%+.1f) pinned_x=%.1f unpinned_x=%.1f widefactor=%.3f "
               "inacc=%.3f fovy=%.1f\n",
               p->crosshair_angle.x, p->crosshair_angle.y, dx, dy, x, sc.x, g_jarnviewSceneWideFactor, s, fovy);
    }
}

void gunSetTracerTarget(const coord3d *pos) {
    player *p = g_CurrentPlayer;
    if (!p) return;
    p->hands[0].item_related = *pos;
    p->hands[1].item_related = *pos;
}

// --- Per frame --------------------------------------------------------------------------

void gunUpdateAndFireBothHands(void) {
    debCallNote("gunUpdateAndFireBothHands");
    gunUpdateAndFire(GUNRIGHT);
    gunUpdateAndFire(GUNLEFT);
}

// The slide of a hand's gun while the other hand shows one too.
static void gfDualSlide(player *p, s32 hand) {
    // The slide covers its 2 units in 240 ticks, about four seconds at 60 ticks a second.
    f32 step = 2.0f / 240.0f * g_GlobalTimerDelta;
    f32 *x = &p->hands[hand].dual_slide_x;
    // What the other hand holds decides this hand's slide: the right gun moves to +2 and the left
    // to -2, and each returns to 0 once the other hand shows nothing.
    s32 other = getCurrentPlayerWeaponId(hand ^ 1);
    if (jarnwalkItemCheckBitflags(other, 0x800) && other != ITEM_UNARMED) {
        f32 goal = hand == GUNRIGHT ? 2.0f : -2.0f;
        if (hand == GUNRIGHT) *x = *x + step > goal ? goal : *x + step;
        else *x = *x - step < goal ? goal : *x - step;
    } else if (*x > 0.0f) {
        *x = *x - step < 0.0f ? 0.0f : *x - step;
    } else if (*x < 0.0f) {
        *x = *x + step > 0.0f ? 0.0f : *x + step;
    }
}

// A unit vector, or the fallback when v has no length.
static coord3d gfUnitOr(coord3d v, f32 fx, f32 fy, f32 fz) {
    f32 len = sqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
    // Written as a negated comparison so that a NaN length also takes the fallback.
    if (!(len > 1e-6f)) return {{fx, fy, fz}};
    return {{v.x / len, v.y / len, v.z / len}};
}

// The rotation whose forward is look and whose up is up (model -z along look).
static void gfRotationAlong(coord3d look, coord3d up, Mtxf *m) {
    // The fallbacks are applied before the cross product, so both inputs have unit length there
    // and its size measures just the angle between them.
    look = gfUnitOr(look, 0.0f, 0.0f, -1.0f);
    up = gfUnitOr(up, 0.0f, 1.0f, 0.0f);
    f32 cx = look.y * up.z - look.z * up.y, cy = look.z * up.x - look.x * up.z, cz = look.x * up.y - look.y * up.x;
    // A look nearly parallel to up leaves the roll undefined. The y axis replaces up unless look
    // is itself close to vertical, where y would fail the same way and z is used.
    if (!(cx * cx + cy * cy + cz * cz > 1e-12f)) up = fabsf(look.y) < 0.9f ? coord3d{{0, 1, 0}} : coord3d{{0, 0, 1}};
    coord3d zero = {{0.0f, 0.0f, 0.0f}};
    matrix_4x4_set_basis_and_position(m, &zero, &look, &up);
}

// The fixed turn of the gun model of some items, and a moved position for the
// sniper rifle used as the melee item.
static void gfFixedRotation(player *p, s32 item, Mtxf *m, coord3d *pos) {
    // Angles are in radians, so 6.253632 is just short of a full turn and amounts to about -0.03.
    // Items without an entry get the identity and keep their position.
    coord3d a = {{0.0f, 0.0f, 0.0f}};
    if (item == ITEM_WATCHLASER || item == ITEM_TRIGGER) {
        a = {{6.253632f, 6.259289f, 0.204238f}};
    } else if (item == ITEM_TASER) {
        a = {{0.25045f, 0.904823f, 0.28717f}};
    } else if (item == ITEM_FIST && p->cur_item_weapon_getname == ITEM_SNIPERRIFLE) {
        a = {{1.715736f, 0.374609f, 0.921937f}};
        pos->x += -2.5f;
        pos->y += 27.8f;
        pos->z += 2.0f;
    } else {
        matrix_4x4_set_identity(m);
        return;
    }
    matrix_4x4_set_rotation_around_xyz(&a, m);
}

// Run this once per frame for a hand: it advances the springs by the elapsed ticks and moves the
// last world matrix into the previous one. The model update and the shot's release both read the
// matrices left here.
void gunPlaceHandGun(s32 hand) {
    player *p = g_CurrentPlayer;
    if (!p || (hand != GUNRIGHT && hand != GUNLEFT)) return;
    PlayerHand *h = &p->hands[hand];
    s32 item = getCurrentPlayerWeaponId(hand);
    const WeaponStats *ws = get_ptr_item_statistics(item);
    // 2. The sway path through the ring of control points.
    s32 c = h->curblendpos & 3;
    // The curve runs from point c to the next one, with the neighbours on both sides shaping it.
    // For c = 2 the four points are 1, 2, 3 and 0.
    s32 i0 = (c + 3) & 3, i2 = (c + 1) & 3, i3 = (c + 2) & 3;
    coord3d bpos, blook, bup;
    coord3dCatmullRomInterp(&h->blendpos[i0], &h->blendpos[c], &h->blendpos[i2], &h->blendpos[i3], h->dampt, &bpos);
    coord3dCatmullRomInterp(&h->blendlook[i0], &h->blendlook[c], &h->blendlook[i2], &h->blendlook[i3], h->dampt,
                            &blook);
    coord3dCatmullRomInterp(&h->blendup[i0], &h->blendup[c], &h->blendup[i2], &h->blendup[i3], h->dampt, &bup);
    // The amplitude scales the sway alone. The displacements and the dual slide are added
    // unscaled, but ahead of the springs, so they are smoothed as well.
    bpos.x = bpos.x * p->gunposamplitude + h->weapon_theta_displacement + h->dual_slide_x;
    bpos.y = bpos.y * p->gunposamplitude + h->weapon_verta_displacement;
    bpos.z = bpos.z * p->gunposamplitude;
    // 3. The springs, once per elapsed tick.
    f32 *spring[9] = {&h->spring_pos_x,  &h->spring_pos_y,  &h->spring_pos_z, &h->spring_look_x, &h->spring_look_y,
                      &h->spring_look_z, &h->spring_up_x,   &h->spring_up_y,  &h->spring_up_z};
    f32 *sway[9] = {&h->sway_pos_x,  &h->sway_pos_y,  &h->sway_pos_z, &h->sway_look_x, &h->sway_look_y,
                    &h->sway_look_z, &h->sway_up_x,   &h->sway_up_y,  &h->sway_up_z};
    const f32 target[9] = {bpos.x, bpos.y, bpos.z, blook.x, blook.y, blook.z, bup.x, bup.y, bup.z};
    // Each tick keeps 95% of the old value and adds the target, so a spring settles at 20 times
    // its target. A frame with no elapsed tick leaves the springs alone.
    for (s32 t = 0; t < g_ClockTimer; t++)
        for (s32 k = 0; k < 9; k++) *spring[k] = *spring[k] * 0.95f + target[k];
    // Scaling by about 1/20 undoes the springs' gain, so a settled sway equals its target.
    for (s32 k = 0; k < 9; k++) *sway[k] = *spring[k] * 0.050000012f;
    // 4. The gun's place in camera space, lowered while crouching.
    f32 k1 = 5.0f, k2 = 15.0f;
    // k1 and k2 are the drop and the move away from the camera at a ducking offset of 100. At 40
    // an ordinary gun goes down 5 * 0.4 = 2 units and back 15 * 0.4 = 6; these items are moved
    // less.
    if (item == ITEM_WATCHLASER || item == ITEM_ROCKETLAUNCH || item == ITEM_TRIGGER) {
        k1 = 1.0f;
        k2 = 3.0f;
    } else if (item == ITEM_TASER) {
        k1 = 2.5f;
        k2 = 7.5f;
    }
    coord3d pos;
    pos.x = gunSetHorizontalOffset(hand) + h->sway_pos_x + (hand == GUNLEFT ? -h->gunofs2_x : h->gunofs2_x);
    pos.y = ws->PosY + h->sway_pos_y + h->gunofs2_y - k1 * p->ducking_height_offset / 100.0f;
    pos.z = ws->PosZ + h->sway_pos_z + h->gunofs2_z - k2 * p->ducking_height_offset / 100.0f;
    if (item == ITEM_ROCKETLAUNCH) {
        s32 screen = cur_player_get_screen_setting();
        if (screen == 1 || screen == 2) pos.y -= 3.0f;
    }
    // 5. A shaking gun on its firing tick.
    if (get_hands_firing_status(hand)) {
        if (jarnwalkItemCheckBitflags(item, 0x20)) {
            // Each shake is a fresh random offset between -0.3 and 0.3, added after the springs so
            // that it neither gets smoothed nor lingers.
            pos.y += 0.3f - 0.6f * gfRandomUnit();
            pos.z += 0.3f - 0.6f * gfRandomUnit();
        }
        if (jarnwalkItemCheckBitflags(item, 0x40)) pos.x += 0.3f - 0.6f * gfRandomUnit();
    }
    // 6. The gun plays toward where it aims on screen.
    f32 W = getPlayer_c_screenwidth(), H = getPlayer_c_screenheight();
    f32 left = getPlayer_c_screenleft(), top = getPlayer_c_screentop();
    if (W > 0.0f && H > 0.0f) {
        f32 dx = p->gun_aim_screen_pos.x - left - W / 2.0f, dy = p->gun_aim_screen_pos.y - top - H / 2.0f;
        // An aim halfway from the centre to the side edge moves the gun by half of PlayZ, which
        // serves the x axis here. Vertically PlayY applies below the centre and PlayX above; the
        // sign flips because screen y grows downward.
        pos.x += dx * ws->PlayZ / (W / 2.0f);
        pos.y -= dy * (dy > 0.0f ? ws->PlayY : ws->PlayX) / (H / 2.0f);
    }
    // 7. Fixed turn, pose, sway turn, then the turn toward the aim point.
    Mtxf m, t, r;
    // Called once the position is built, because it may shift pos as well as set the turn.
    gfFixedRotation(p, item, &m, &pos);
    if (h->pose_valid) {
        pos.x += h->pose_mtx.m[3][0];
        pos.y += h->pose_mtx.m[3][1];
        pos.z += h->pose_mtx.m[3][2];
        Mtxf pose = h->pose_mtx;
        // The pose's translation has already been added to pos. It is cleared here so that the
        // product carries a turn alone.
        pose.m[3][0] = pose.m[3][1] = pose.m[3][2] = 0.0f;
        matrix_4x4_multiply(&pose, &m, &t);
        m = t;
    }
    gfRotationAlong({{h->sway_look_x, h->sway_look_y, h->sway_look_z}}, {{h->sway_up_x, h->sway_up_y, h->sway_up_z}},
                    &r);
    matrix_4x4_multiply(&r, &m, &t);
    // Measured from the final position, so all offsets must be in pos by now. Each gun turns from
    // its own place toward its aim point.
    coord3d toward = {{h->aim_point_x - pos.x, h->aim_point_y - pos.y, h->aim_point_z - pos.z}};
    gfRotationAlong(toward, {{0.0f, 1.0f, 0.0f}}, &r);
    // The right-hand matrix acts first, so the model gets its fixed turn, the pose, the sway and
    // last the turn toward the aim. The position is written in afterwards so that none of these
    // turns swings it.
    matrix_4x4_multiply(&r, &t, &h->gunmtx_camspace);
    h->gunmtx_camspace.m[3][0] = pos.x;
    h->gunmtx_camspace.m[3][1] = pos.y;
    h->gunmtx_camspace.m[3][2] = pos.z;
    // Saved before the overwrite: gunEjectCasing takes the difference between the two as the gun's
    // movement over the frame.
    h->throw_item_pos_related_prev = h->throw_item_pos_related;
    Mtxf *v2w = currentPlayerGetViewToWorldMtxf();
    if (v2w) matrix_4x4_multiply(v2w, &h->gunmtx_camspace, &h->throw_item_pos_related);
    else h->throw_item_pos_related = h->gunmtx_camspace;
    // The muzzle: the flash node carried to world space, else the gun itself.
    coord3d node, camPoint = pos;
    // The node is in model units and has to be scaled before the unscaled gun matrix can carry it.
    // Without a flash node camPoint stays at the gun's own position.
    if (gunHandFlashNode(hand, &node)) {
        coord3d local = {{node.x * GUN_MODEL_SCALE, node.y * GUN_MODEL_SCALE, node.z * GUN_MODEL_SCALE}};
        matrix_4x4_transform_vector(&h->gunmtx_camspace, &local, &camPoint);
    }
    if (v2w) matrix_4x4_transform_vector(v2w, &camPoint, &h->muzzle_pos);
    else h->muzzle_pos = camPoint;
    // The camera looks along -z, so the negated z is the distance in front of it.
    h->muzzle_depth = -camPoint.z;
}

void gunUpdateAndFire(s32 hand) {
    player *p = g_CurrentPlayer;
    if (!p || (hand != GUNRIGHT && hand != GUNLEFT)) return;
    // The order matters: placing the gun reads the slide, the model is built from the placed
    // matrix, and the release uses the world matrix and the shown model's nodes. The attached
    // rocket is updated on frames without a shot too.
    gfDualSlide(p, hand);
    gunPlaceHandGun(hand);
    s32 item = getCurrentPlayerWeaponId(hand);
    // The shown gun's model, parts, flash and the shot's beam.
    gunUpdateGunModel(hand);
    if (item == ITEM_ROCKETLAUNCH) gunUpdateAttachedRocket(hand);
    if (!get_hands_firing_status(hand)) return;
    gunReleaseHand(hand);
}

// Ejects the case first, then spawns what the item throws or launches. Items outside the switch
// release nothing further here.
void gunReleaseHand(s32 hand) {
    player *p = g_CurrentPlayer;
    if (!p) return;
    s32 item = getCurrentPlayerWeaponId(hand);
    // 1.
    gunEjectCasing(hand);
    // 2.
    switch (item) {
    case ITEM_GRENADELAUNCH:
    case ITEM_FLAREPISTOL:
    case ITEM_PITONGUN: gunSpawnGLGrenade(hand); break;
    case ITEM_GRENADE: generate_player_thrown_grenade(hand); break;
    case ITEM_ROCKETLAUNCH: gunFireTankShell(hand); break;
    case ITEM_THROWKNIFE: generate_player_thrown_knife(hand); break;
    case ITEM_TIMEDMINE:
    case ITEM_PROXIMITYMINE:
    case ITEM_REMOTEMINE:
    case ITEM_BOMBCASE:
    case ITEM_PLASTIQUE:
    case ITEM_BUG:
    case ITEM_MICROCAMERA:
    case ITEM_KELDAROTHKEY: generate_player_thrown_object(hand); break;
    default: break;
    }
    // 3.
    if (gfSwitchOn(&sFireDbg, "QV_FIREDBG", false)) {
        s32 pn = get_cur_playernum() & 3, h = hand & 1;
        s32 second = g_GlobalTimer / 60;
        // Counted before the second is compared, so the printed total includes the shot that
        // crossed into the new second. After a pause the total waits for the next shot.
        sFireDbgShots[pn][h]++;
        if (second != sFireDbgSecond[pn][h]) {
            printf("firedbg: hand=%d item=%d shots/s=%d f890=%.1f\n", hand, item, sFireDbgShots[pn][h],
                   (f64)p->hands[h].state_ticks);
            fflush(stdout);
            sFireDbgShots[pn][h] = 0;
            sFireDbgSecond[pn][h] = second;
        }
    }
}

// --- Cartridge cases --------------------------------------------------------------------

// The one slot of the landing sound: a landing plays only while it is free.
ALSoundState *g_CasingSfxState;

void gunResetCasings(void) {
    // A null header marks a free slot, so clearing the table drops every case in flight.
    memset(g_Casings, 0, sizeof g_Casings);
    g_CasingSfxState = nullptr;
}

ALSoundState **gunCasingSfxSlot(void) { return &g_CasingSfxState; }

// Takes the first free slot, or returns null when all are in use. The caller still has to set the
// floor height, velocity and spin; until then the case has zero velocity.
CasingRecord *casingCreate(ModelFileHeader *header, const Mtxf *mtx) {
    for (s32 i = 0; i < CASING_COUNT; i++) {
        CasingRecord *c = &g_Casings[i];
        if (c->header) continue;
        c->header = header;
        c->pos = {{mtx->m[3][0], mtx->m[3][1], mtx->m[3][2]}};
        c->rot_mtx = *mtx;
        // The place is kept in pos, so the matrix holds rotation alone and can be multiplied by
        // the spin each tick without moving the case.
        c->rot_mtx.m[3][0] = c->rot_mtx.m[3][1] = c->rot_mtx.m[3][2] = 0.0f;
        c->rot_mtx.m[3][3] = 1.0f;
        c->vel = {{0.0f, 0.0f, 0.0f}};
        return c;
    }
    return nullptr;
}

static bool gfIsPistol(s32 item) {
    return item == ITEM_WPPK || item == ITEM_WPPKSIL || item == ITEM_TT33 || item == ITEM_SILVERWPPK ||
           item == ITEM_GOLDWPPK;
}

void gunEjectCasing(s32 hand) {
    player *p = g_CurrentPlayer;
    // Cases exist in single-player games alone, and just for weapons that have a cartridge model.
    if (!p || getPlayerCount() != 1) return;
    s32 item = getCurrentPlayerWeaponId(hand);
    ModelFileHeader *header = get_ptr_item_statistics(item)->ptr_cartridge_struct;
    if (!header) return;
    PlayerHand *h = &p->hands[hand & 1];
    // 1. The start: the ejection node carried by the gun's world matrix.
    Mtxf start = h->throw_item_pos_related;
    coord3d node;
    if (gunHandEjectionNode(hand, &node)) {
        coord3d local = {{node.x * GUN_MODEL_SCALE, node.y * GUN_MODEL_SCALE, node.z * GUN_MODEL_SCALE}};
        coord3d world;
        matrix_4x4_transform_vector(&h->throw_item_pos_related, &local, &world);
        start.m[3][0] = world.x;
        start.m[3][1] = world.y;
        start.m[3][2] = world.z;
    }
    f32 rise = 0.0f;
    // With a separate weapon field of view the start is shifted by the fraction frac of the way to
    // the corrected place. The vertical part is remembered in rise.
    if (gunWeaponFovScale() != 0.0f) {
        coord3d from = {{start.m[3][0], start.m[3][1], start.m[3][2]}}, to = from;
        gunWeaponFovPlaceWorld(hand, &to);
        f32 frac = gunWeaponFovClearFrac(&from, &to);
        start.m[3][0] += (to.x - from.x) * frac;
        rise = (to.y - from.y) * frac;
        start.m[3][1] += rise;
        start.m[3][2] += (to.z - from.z) * frac;
    }
    CasingRecord *c = casingCreate(header, &start);
    if (!c) return;
    // The floor rises by the same amount as the start, so the shift does not change how far the
    // case falls.
    c->floor_y_pos = jarnviewGetPlayerStanHeight(get_cur_playernum()) + rise;
    // 2. Launch velocity in camera axes, then turned by the gun's rotation.
    f32 u = gfRandomUnit(), u2 = gfRandomUnit();
    coord3d v;
    // Pistols throw the case 0.53 to 0.57 sideways and 2.5 to 2.66 up per tick; other weapons
    // throw it 1.42 to 1.59 sideways and 1.67 to 1.88 up.
    if (gfIsPistol(item)) {
        v = {{-(0.5333333f + u * 0.5333333f * 0.0625f), 2.5f + u2 * 2.5f * 0.0625f, 0.0f}};
    } else {
        v = {{-(1.4166666f + u * 1.4166666f * 0.125f), 1.6666666f + u2 * 1.6666666f * 0.125f, 0.0f}};
    }
    Mtxf rot = h->throw_item_pos_related;
    // The gun's translation is cleared because a velocity must be turned, not moved.
    rot.m[3][0] = rot.m[3][1] = rot.m[3][2] = 0.0f;
    matrix_4x4_rotate_vector(&rot, &v, &c->vel);
    coord3d ang;
    // The factor works out to pi/4 and the offset to pi/8, so each axis spins by at most 22.5
    // degrees per tick either way.
    ang.x = 2.0f * GF_PI * 0.0625f * 2.0f * gfRandomUnit() - 0.3926991f;
    ang.y = 2.0f * GF_PI * 0.0625f * 2.0f * gfRandomUnit() - 0.3926991f;
    ang.z = 2.0f * GF_PI * 0.0625f * 2.0f * gfRandomUnit() - 0.3926991f;
    matrix_4x4_set_rotation_around_xyz(&ang, &c->rot_velocity_mtx);
    // 3. A random head start of up to about 2.27 ticks.
    u32 r1 = randomGetNext();
    u32 r2 = randomGetNext();
    // The divisor varies from 1410681 to 1761973, so the longest head start lies between 1.82 and
    // 2.27 ticks. It spreads out cases that would otherwise leave from the same point.
    u32 mod = 1410681u + (u32)(((u64)(r1 >> 24) * 1410681u) >> 10);
    f32 t = (f32)(r2 % mod) / 775875.0f;
    f32 vy2 = c->vel.y - GUN_CASING_GRAVITY * t;
    c->pos.y += (c->vel.y + vy2) * t / 2.0f;
    c->vel.y = vy2;
    c->pos.x += c->vel.x * t;
    c->pos.z += c->vel.z * t;
    // The gun's own movement per tick is added after the head start, so that step uses the throw
    // alone. The guard avoids dividing by a frame without elapsed time.
    if (g_ClockTimer > 0 && g_GlobalTimerDelta > 0.0f) {
        c->vel.x += (h->throw_item_pos_related.m[3][0] - h->throw_item_pos_related_prev.m[3][0]) / g_GlobalTimerDelta;
        c->vel.y += (h->throw_item_pos_related.m[3][1] - h->throw_item_pos_related_prev.m[3][1]) / g_GlobalTimerDelta;
        c->vel.z += (h->throw_item_pos_related.m[3][2] - h->throw_item_pos_related_prev.m[3][2]) / g_GlobalTimerDelta;
    }
}

void update_bullet_casings(void) {
    debCallNote("update_bullet_casings");
    f32 d = g_GlobalTimerDelta;
    player *p = g_CurrentPlayer;
    for (s32 i = 0; i < CASING_COUNT; i++) {
        CasingRecord *c = &g_Casings[i];
        if (!c->header) continue;
        f32 v2 = c->vel.y - GUN_CASING_GRAVITY * d;
        // Using the mean of the old and new speed is exact for constant gravity, so the fall does
        // not depend on the frame rate.
        c->pos.y += d * (c->vel.y + v2) / 2.0f;
        if (c->pos.y < c->floor_y_pos) {
            // A case that reaches the floor gives up its slot at once and is not drawn lying
            // there. Its sound is skipped while either hand is firing or an earlier landing still
            // holds the sound slot.
            c->header = nullptr;
            bool firing = p && (p->hands[0].weapon_action_state == GUN_ANIM_STATE_FIRE ||
                                p->hands[1].weapon_action_state == GUN_ANIM_STATE_FIRE);
            if (!g_CasingSfxState && !firing) sndPlaySfx(g_sfxBankPtr, GUN_CASING_LAND_SOUND, &g_CasingSfxState);
            continue;
        }
        c->vel.y = v2;
        c->pos.x += c->vel.x * d;
        c->pos.z += c->vel.z * d;
        // The spin is a matrix per whole tick, while the movement above follows the fractional
        // delta.
        for (s32 k = 0; k < g_ClockTimer; k++) matrix_4x4_multiply_in_place(&c->rot_velocity_mtx, &c->rot_mtx);
    }
}

// The template every case is drawn with: both passes, culling back faces.
ModelRenderData g_DefaultCasingModelRenderData = {nullptr, 1, {0, 0, 0}, MODEL_RENDER_OPAQUE | MODEL_RENDER_TRANSLUCENT,
                                                  nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3};
// A case's camera-space place beyond this is not drawn.
#define GF_CASING_DRAW_LIMIT 30000.0f
// Words of node data a case's model may use.
#define GF_CASING_RWDATA 64
// The render flag cases are drawn with.
#define GF_CASING_RENDER_FLAG 4

void gunRenderCasings(Gfx **gdlp) {
    player *p = g_CurrentPlayer;
    Mtxf *w2c = p ? camGetWorldToScreenMtxf() : nullptr;
    if (!gdlp || !*gdlp || !w2c) return;
    // One instance and one block of data words serve every case in turn. The check on numRecords
    // below keeps a model's data inside that block.
    static Model model;
    static u32 datas[GF_CASING_RWDATA];
    for (s32 i = 0; i < CASING_COUNT; i++) {
        CasingRecord *c = &g_Casings[i];
        ModelFileHeader *h = c->header;
        if (!h || h->numMatrices <= 0 || h->numRecords > GF_CASING_RWDATA) continue;
        Mtxf m = c->rot_mtx;
        // The scale goes on a copy; scaling rot_mtx itself would shrink the case further every
        // frame.
        for (s32 r = 0; r < 3; r++)
            for (s32 k = 0; k < 3; k++) m.m[r][k] *= GUN_MODEL_SCALE;
        m.m[3][0] = c->pos.x;
        m.m[3][1] = c->pos.y;
        m.m[3][2] = c->pos.z;
        Mtxf cam;
        matrix_4x4_multiply(w2c, &m, &cam);
        if (fabsf(cam.m[3][0]) > GF_CASING_DRAW_LIMIT || fabsf(cam.m[3][1]) > GF_CASING_DRAW_LIMIT ||
            fabsf(cam.m[3][2]) > GF_CASING_DRAW_LIMIT)
            continue;
        // Each case needs its own matrices from the frame's memory, since the display list refers
        // to them after this loop moves on. When that memory runs out the remaining cases are left
        // out and those already written stay.
        Mtxf *list = (Mtxf *)dynAllocate(sizeof(Mtxf) * (u32)h->numMatrices);
        if (!list) return;
        // Every matrix slot gets the same transform, so the case moves as one rigid piece.
        for (s32 k = 0; k < h->numMatrices; k++) list[k] = cam;
        modelInit(&model, h, datas);
        model.render_pos = list;
        ModelRenderData rd = g_DefaultCasingModelRenderData;
        rd.gdl = *gdlp;
        rd.unk14 = GF_CASING_RENDER_FLAG;
        rd.envcolour = ((u32)p->tileColor[0] << 24) | ((u32)p->tileColor[1] << 16) | ((u32)p->tileColor[2] << 8) |
                       p->tileColor[3];
        subdraw(&rd, &model);
        *gdlp = rd.gdl;
        // This changes the list in place, so it comes after subdraw has used the floating-point
        // matrices.
        jarnviewTransformManyPosToViewMatrix(list, h->numMatrices);
    }
}
