// Crosshair aiming: the auto-aim switches and hold timers, the port's mouse
// aim per player (swivel, edge turning, aim lock, reach and the vertical
// aspect correction) and the crosshair target by control kind.
#include "game/player/movedata.h"

#include "game/core/viewport.h"
#include "game/input/ramrom.h"
#include "game/level/lvl.h"
#include "game/player/gunfire.h"
#include "game/player/items.h"
#include "game/player/player.h"
#include "game/player/player_input.h"
#include "port_input.h"
#include "port_net.h"
#include "port_settings.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

// One entry per player number 0 to 3; callers check the range before indexing. swivelX and swivelY
// accumulate mouse movement while aiming, and posX and posY hold the final crosshair target with
// the stick added, which jarnaimMouseEdgeTurn reads back.
PortMouseAim sPortMouseAim[4];
// Raised just around one jarnviewSetCrosshairTarget call in jarnaimUpdate and lowered straight
// after, so it describes that call and not a lasting state.
s32 g_portAimCrosshairSnap;

// -1 means QV_AIMISO has not been read yet; portAimIsoY then caches 0 or 1.
static s32 sSwAimIso = -1;

void jarnaimTestReset(void) {
    memset(sPortMouseAim, 0, sizeof sPortMouseAim);
    g_portAimCrosshairSnap = 0;
    sSwAimIso = -1;
}

void currentPlayerSetLookAheadSetting(s32 v) { g_CurrentPlayer->automovecentreenabled = v; }
s32 currentPlayerGetLookAheadSetting(void) { return g_CurrentPlayer->automovecentreenabled; }
void currentPlayerSetYAutoAimEnabled(s32 v) { g_CurrentPlayer->autoyaimenabled = v; }
void currentPlayerSetXAutoAimEnabled(s32 v) { g_CurrentPlayer->autoxaimenabled = v; }

// With one player the caller's per-axis switch decides. With more, the player's single autoaim
// option covers both axes and the argument is ignored. Mouse blocking overrides both.
static s32 autoAimSwitch(s32 solo) {
    const s32 pn = get_cur_playernum();
    if (portMouseBlocksAutoAim(pn)) return 0;
    if (getPlayerCount() == 1) return solo;
    return g_playerPlayerData[pn & 3].autoaim;
}
s32 currentPlayerGetYAutoAimEnabled(void) { return autoAimSwitch(g_CurrentPlayer->autoyaimenabled); }
s32 currentPlayerGetXAutoAimEnabled(void) { return autoAimSwitch(g_CurrentPlayer->autoxaimenabled); }
s32 currentPlayerGetYAutoAimEnabledRedirect(void) { return currentPlayerGetYAutoAimEnabled(); }
s32 currentPlayerGetXAutoAimEnabledRedirect(void) { return currentPlayerGetXAutoAimEnabled(); }
s32 currentPlayerGetIsAiming(void) { return g_CurrentPlayer->insightaimmode; }

// Auto-aim keeps a target for at least 30 ticks before it may switch.
static void holdTimer(s32 *timer, PropRecord **held, f32 *value, PropRecord *target, f32 v) {
    // The count has to fall below zero before a switch: set to 30 with a clock of 1, it reaches 0
    // on the 30th call and lets a new target in on the 31st.
    if (*timer >= 0) *timer -= g_ClockTimer;
    // The held target refreshes its value without restarting the timer. A different target, null
    // included, is ignored until the hold runs out, and the old value stays.
    if (target == *held) {
        *value = v;
    } else if (*timer < 0) {
        *timer = 30;
        *held = target;
        *value = v;
    }
}
void jarnviewUpdateYAutoAimTime(PropRecord *target, f32 y) {
    player *p = g_CurrentPlayer;
    holdTimer(&p->autoyaimtime60, &p->autoaim_target_y, &p->autoaimy, target, y);
}
void jarnviewUpdateXAutoAimTime(PropRecord *target, f32 x) {
    player *p = g_CurrentPlayer;
    holdTimer(&p->autoxaimtime60, &p->autoaim_target_x, &p->autoaimx, target, x);
}

s32 portAimLockActive(void) {
    const s32 on = getPlayerCount() == 1 ? portAimLock() : portMpAimLock();
    return on && !g_PlayerIsInTank && !get_is_ramrom_flag() ? 1 : 0;
}
// Widens the horizontal aim range to match a wide scene, for one player with direct mouse aim: a
// factor of 1.333 raises the bound from 0.65 to about 0.867.
f32 portAimReachX(void) {
    if (g_portMouseDirect && getPlayerCount() == 1 && g_jarnviewSceneWideFactor > 1.001f)
        return g_jarnviewSceneWideFactor;
    return 1.0f;
}
f32 portAimIsoY(void) {
    if (sSwAimIso < 0) {
        const char *v = getenv("QV_AIMISO");
        sSwAimIso = v && v[0] == '0' ? 0 : 1;
    }
    const player *p = g_CurrentPlayer;
    // Without a usable viewport size the correction is neutral, which also keeps the division
    // below from meeting a zero height.
    if (!sSwAimIso || !p || p->c_screenwidth <= 0 || p->c_screenheight <= 0) return 1.0f;
    return p->c_screenwidth / p->c_screenheight;
}

// Player 0, or any player of a net match, aims with the mouse.
static s32 mouseAimer(s32 pn) { return pn == 0 || portNetMatchActive(); }
static f32 clampf(f32 v, f32 lo, f32 hi) { return v < lo ? lo : v > hi ? hi : v; }

// Raises the turn speeds in md when the mouse holds the crosshair near the edge of its range. It
// works from the target jarnaimUpdate last stored, and leaves the movement data alone under aim
// lock or in the tank.
void jarnaimMouseEdgeTurn(MoveData *md) {
    player *p = g_CurrentPlayer;
    const s32 pn = get_cur_playernum();
    if (!p || pn < 0 || pn > 3 || p->controldef != 2 || !md->canManualAim || g_PlayerIsInTank || portAimLockActive() ||
        !mouseAimer(pn))
        return;
    const PortMouseAim *a = &sPortMouseAim[pn];
    if (!a->mouseMoved) return;
    // The view starts turning past 72% of the range and turns at full rate at the edge.
    auto rate = [](f32 v) { return (fabsf(v) / 80.0f - 0.72f) / 0.27999997f; };
    // A zero swivel means the stick alone placed the crosshair on this axis, so the mouse adds no
    // turning.
    if (a->swivelX != 0) {
        const f32 v = a->posX * 80.0f / (portAimReachX() * 0.65f);
        // The position is rescaled to 80 at the edge, so 64 is 80% of the range and gives (0.80 -
        // 0.72) / 0.28, about 0.29 of full rate.
        f32 k = rate(v);
        if (k > 0) {
            if (k > 1) k = 1;
            f32 *s = v > 0 ? &md->aimTurnRightSpeed : &md->aimTurnLeftSpeed;
            // Takes the larger of the two speeds, so a faster turn already requested is kept.
            if (k > *s) *s = k;
        }
    }
    if (a->swivelY != 0) {
        const f32 v = a->posY * 80.0f / 0.65f;
        f32 k = rate(v);
        if (k > 0) {
            if (k > 1) k = 1;
            f32 *s = v > 0 ? &md->speedVertaDown : &md->speedVertaUp;
            if (k > *s) *s = k;
        }
    }
}

static s32 weaponHasFlag(u32 flag) { return jarnwalkItemCheckBitflags(getCurrentPlayerWeaponId(0), flag); }

// While the player aims manually this accumulates mouse movement into the swivel; otherwise it
// clears the swivel and notes whether mouse or stick last turned the view. jarnaimUpdate runs it
// before reading the swivel.
static void mouseAimState(const MoveData *md, player *p, s32 pn) {
    PortMouseAim *a = &sPortMouseAim[pn];
    const s32 moved = md->freeLookDx != 0 || md->freeLookDy != 0 || g_portMouseYawDeg != 0 || g_portMousePitchDeg != 0;
    const f32 xBound = 0.65f * portAimReachX();
    if (p->controldef == 2 && md->canManualAim && !portAimLockActive()) {
        // Runs once per aim. The swivel starts from the present crosshair scaled by 1 -
        // guncrossdamp, so a position of 2 with damping 0.9 seeds 0.2. An axis held by auto-aim is
        // not seeded.
        if (!a->seeded) {
            a->seeded = 1;
            if (g_portMouseDirect && a->swayFromMouse && !get_is_ramrom_flag() && p->guncrossdamp > 0 &&
                p->guncrossdamp < 1) {
                const s32 autoX = p->autoaim_target_x && weaponHasFlag(8) && currentPlayerGetXAutoAimEnabled();
                const s32 autoY = p->autoaim_target_y && weaponHasFlag(8) && currentPlayerGetYAutoAimEnabled();
                if (!portTankTurretWeaponHeld() && !autoX) a->swivelX = (1 - p->guncrossdamp) * p->crosshair_x_pos;
                if (!autoY) a->swivelY = (1 - p->guncrossdamp) * p->crosshair_y_pos;
            }
        }
        const s32 shellsInTank = portTankTurretWeaponHeld();
        if (moved) {
            a->mouseMoved = 1;
            if (g_portMouseDirect) {
                f32 scale = portNetMatchActive() ? portNetFrameAimScale(pn) : portInputMouseAimScale();
                // Written as a negated test so that a NaN scale also falls back to 1.
                if (!(scale > 0)) scale = 1;
                // At scale 1, a 10 degree mouse yaw moves the swivel by 0.173.
                const f32 k = scale * 0.0173f;
                if (!shellsInTank) a->swivelX += g_portMouseYawDeg * k;
                a->swivelY -= k * g_portMousePitchDeg * portAimIsoY();
            } else {
                if (!shellsInTank) a->swivelX += 0.3f * md->freeLookDx;
                a->swivelY -= 0.3f * md->freeLookDy * portAimIsoY();
            }
        } else if (!a->mouseMoved && (md->controlStickXRaw != 0 || md->controlStickYRaw != 0)) {
            // Stick input before the first mouse movement drops the seed, so the stick is not
            // offset by it. Once the mouse has moved, the swivel survives stick input.
            a->swivelX = a->swivelY = 0;
        }
        // Clamping the accumulator itself means movement past the edge is not stored up, and
        // reversing the mouse takes effect at once.
        a->swivelX = clampf(a->swivelX, -xBound, xBound);
        a->swivelY = clampf(a->swivelY, -0.65f, 0.65f);
    } else {
        a->swivelX = a->swivelY = a->posX = a->posY = 0;
        a->seeded = a->mouseMoved = 0;
        // With no look input the earlier answer stands, so a pause before aiming does not lose
        // which device turned the view.
        if (moved) a->swayFromMouse = 1;
        else if (p->speedtheta != 0 || p->speedverta != 0 || g_portPadLookYawDeg != 0 || g_portPadLookPitchDeg != 0)
            a->swayFromMouse = 0;
    }
}

// The crosshair eases toward its target through the hands' crosshair filter,
// with the damping of the crosshair and of the guns' aim.
void jarnviewSetCrosshairTarget(f32 x, f32 y, f32 crossSpeed, f32 aimLockSpeed) {
    caclulate_gun_crosshair_position_rotation(x, y, crossSpeed, aimLockSpeed);
}

void jarnaimUpdate(const MoveData *md) {
    player *p = g_CurrentPlayer;
    if (!p) return;
    const s32 pn = get_cur_playernum();
    const s32 mine = pn >= 0 && pn <= 3 && mouseAimer(pn);
    if (mine) mouseAimState(md, p, pn);
    const f32 xBound = 0.65f * portAimReachX();
    const WeaponStats *ws = get_ptr_item_statistics(getCurrentPlayerWeaponId(0));
    if (p->controldef == 2) {
        gunSetAimType(0);
        PortMouseAim *a = mine ? &sPortMouseAim[pn] : nullptr;
        // Full stick deflection of 80 gives 0.65, so a stick at 40 gives 0.325, to which the mouse
        // swivel is added before clamping.
        f32 x = (f32)md->controlStickXRaw * 0.65f / 80.0f + (a ? a->swivelX : 0);
        f32 y = (f32)md->controlStickYRaw * 0.65f / 80.0f + (a ? a->swivelY : 0);
        x = clampf(x, -xBound, xBound);
        y = clampf(y, -0.65f, 0.65f);
        if (portAimLockActive()) x = y = 0;
        if (a) {
            // Stored after clamping and aim lock, so edge turning sees the target really used.
            a->posX = x;
            a->posY = y;
        }
        g_portAimCrosshairSnap = g_portMouseDirect && a && a->mouseMoved && (a->swivelX != 0 || a->swivelY != 0);
        jarnviewSetCrosshairTarget(x, y, ws->CrosshairSpeed, ws->AimLockSpeed);
        g_portAimCrosshairSnap = 0;
    } else if (p->controldef == 0) {
        gunSetAimType(0);
        const s32 flag8 = weaponHasFlag(8);
        const s32 blocked = portMouseBlocksAutoAim(pn);
        const s32 solo = getPlayerCount() == 1;
        const s32 mpAuto = pn >= 0 && pn <= 3 ? g_playerPlayerData[pn].autoaim : 0;
        const s32 xAuto = md->canAutoAim && !blocked && (solo ? p->autoxaimenabled : mpAuto) && p->autoaim_target_x &&
                          flag8;
        const s32 yAuto = md->canAutoAim && !blocked && (solo ? p->autoyaimenabled : mpAuto) && p->autoaim_target_y &&
                          flag8;
        // Without an auto-aim target the crosshair leans with the turn speed: a speedtheta of 1
        // gives 0.3, a speedverta of 1 gives -0.1.
        f32 x = xAuto ? p->autoaimx : 0.3f * p->speedtheta;
        f32 y = yAuto ? p->autoaimy : -0.1f * p->speedverta;
        const f32 d = g_GlobalTimerDelta;
        const f32 fov = viGetFovY();
        const f32 cfg = portFovDefault();
        // Dividing by the tick length turns this tick's mouse angle into a speed, so a zero delta
        // must be skipped. At an unzoomed view 3.5 degrees in one tick gives the full 0.3.
        if (g_portMouseDirect && d > 0) {
            f32 b = 60.0f;
            if (fov > 60.0f) b = cfg < 1 ? 60.0f : cfg;
            const f32 fb = fov / b;
            if (!xAuto) x += g_portMouseYawDeg * fb / (3.5f * d) * 0.3f;
            if (!yAuto) y -= fb * g_portMousePitchDeg / (3.5f * d) * 0.1f;
        }
        if (d > 0) {
            if (!xAuto) x += g_portPadLookYawDeg / (3.5f * d) * 0.3f;
            if (!yAuto) y -= g_portPadLookPitchDeg / (3.5f * d) * 0.1f;
        }
        // The sway limits shrink with zoom: a view of 20 against a configured 60 cuts the
        // horizontal limit from 0.3 to 0.1.
        const f32 r = cfg > 0 ? fov / cfg : 1.0f;
        if (!xAuto) x = clampf(x, -0.3f * r, 0.3f * r);
        if (!yAuto) y = clampf(y, -0.1f * r, 0.1f * r);
        if (!g_portMouseDirect && mine && !get_is_ramrom_flag()) {
            PortMouseAim *a = &sPortMouseAim[pn];
            // The smoothing covers 30% of the gap per tick. At a delta of 4 the product would be
            // 1.2, so the cap at 1 prevents overshoot.
            const f32 k = 0.3f * d < 1 ? 0.3f * d : 1.0f;
            // An auto-aim target bypasses the smoothing but is copied into it, so manual sway
            // resumes from that point without a jump.
            if (xAuto) a->swayLpX = x;
            else x = a->swayLpX += k * (x - a->swayLpX);
            if (yAuto) a->swayLpY = y;
            else y = a->swayLpY += k * (y - a->swayLpY);
        }
        if (portAimLockActive()) {
            if (!xAuto) {
                x = 0;
                // The smoothed value is cleared too, or the old sway would return when the lock
                // ends.
                if (mine) sPortMouseAim[pn].swayLpX = 0;
            }
            if (!yAuto) {
                y = 0;
                if (mine) sPortMouseAim[pn].swayLpY = 0;
            }
        }
        jarnviewSetCrosshairTarget(x, y, 0.86f, ws->AimLockSpeed > 0.86f ? ws->AimLockSpeed : 0.86f);
    }
}
