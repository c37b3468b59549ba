// The player's input step: the controller sample, the mouse and the keys
// turned into one tick's MoveData, the actions taken straight from them (watch,
// START, classic toggle, tank entry and exit, use, detonation, weapon steps,
// fire, noise, sight and zoom), and the control-state queries other code asks.
#include "game/player/movedata.h"

#include "game/input/ramrom.h"
#include "game/level/lvl.h"
#include "game/menu/menu.h"
#include "game/menu/menu_frontend.h"
#include "game/player/ammo.h"
#include "game/player/impact.h"
#include "game/player/inventory.h"
#include "game/player/items.h"
#include "game/player/player.h"
#include "game/player/player_input.h"
#include "game/prop/setupfile.h"
#include "port_console.h"
#include "port_input.h"
#include "port_input_settings.h"
#include "port_joy.h"
#include "port_net.h"
#include "port_settings.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Turns one tick of stick, buttons, mouse and keys into a zeroed MoveData that a fixed chain of
// steps fills in and then consumes. The stick layout writes first, the port look layer may
// overwrite it, and actions, pitch inversion, firing, speeds and crosshair follow, so moving a
// step changes which writer wins. Look input in degrees, tank steering and the aim-mode look
// travel beside MoveData in the globals below. The steps work on g_CurrentPlayer, and the shared
// globals hold the values of the player processed last.
s32 g_portMouseDirect;
f32 g_portMouseYawDeg, g_portMousePitchDeg;
// Pad look for this tick in degrees, filled by directLook. stepPortLook zeroes both on entry, so a
// player without direct look does not inherit the previous player's turn.
f32 g_portPadLookYawDeg, g_portPadLookPitchDeg;
// Signed steering, -1..1 before it is scaled by the current field of view over the default one; 0
// unless stepPortLook took its tank branch.
f32 g_portPadTankSteer;
// Flags that live for one jarnviewProcessInput call: forward or back came from digital input, the
// second stick was read from the player's own pad, and in that case the movement is on the second
// stick's values.
s32 sPortDigitalWalk, sPortTwinFed, sPortTwinMoveSecond;
// Look input in aim mode. While port_aim_look_on is 1, jarnviewProcessInput puts x and y in place
// of the raw stick values before the crosshair update.
s32 port_aim_look_on, port_aim_look_x, port_aim_look_y;
// One mark per player slot, set while the look stick is deflected, so the first centred tick
// afterwards can still run the natural look once.
u8 sPadLookNatural[4];

// Copy taken at the very end of jarnviewProcessInput, after the steps have changed it. It is zero
// before the first full call and is shared by all players.
static MoveData sLastMoveData;
const MoveData *jarninputLastMoveData(void) { return &sLastMoveData; }

// Tank state the input step writes on entry and exit (the tank's code owns it).
#include "game/player/player_input.h"
#include "game/player/tank.h"

// Switches read once per run (-1 unread).
static s32 sSwMouseGate = -1, sSwPadLook = -1, sSwCutDbg = -1, sSwBlockDbg = -1;
// Tick of the last message from portUnwedgeWhy. It starts far in the past so that the first
// message is not held back by the 60-tick spacing.
static s32 sUnwedgeLast = -100000;

// A negative cache means unread, so the parser must return 0 or more or the environment would be
// asked again on each call. The parser also has to accept null, which getenv gives for an unset
// variable.
static s32 readSwitch(s32 *cache, const char *name, s32 (*parse)(const char *)) {
    if (*cache < 0) {
        const char *v = getenv(name);
        *cache = parse(v);
    }
    return *cache;
}
// On by default: unset, empty or "1" gives 1, and a leading '0' gives 0.
static s32 parseGate(const char *v) { return v && v[0] == '0' ? 0 : 1; }
static s32 parsePadLook(const char *v) { return v && v[0] == 'd' ? 1 : 0; }
// Any non-empty text counts as set, so "0" switches this on as well.
static s32 parseSet(const char *v) { return v && v[0] ? 1 : 0; }

s32 portPadLookDirect(void) { return readSwitch(&sSwPadLook, "QV_PADLOOK", parsePadLook); }

// Puts the switches back to unread, so a test can change the environment and have the next query
// pick it up, and clears the state that outlives a tick.
void jarninputTestReset(void) {
    sSwMouseGate = sSwPadLook = sSwCutDbg = sSwBlockDbg = -1;
    sUnwedgeLast = -100000;
    g_portMouseDirect = 0;
    g_portMouseYawDeg = g_portMousePitchDeg = g_portPadLookYawDeg = g_portPadLookPitchDeg = 0;
    g_portPadTankSteer = 0;
    memset(sPortLookAheadHold, 0, sizeof sPortLookAheadHold);
    sPortDigitalWalk = sPortTwinFed = sPortTwinMoveSecond = 0;
    port_aim_look_on = port_aim_look_x = port_aim_look_y = 0;
    memset(sPadLookNatural, 0, sizeof sPadLookNatural);
    g_portJarnFrozenTick = 0;
    g_jarnviewForceDisarm = 0;
    memset(&sLastMoveData, 0, sizeof sLastMoveData);
}

// Cuts out -5..5 and shifts the rest towards zero, so the output starts smoothly: 5 gives 0, 6
// gives 1, 75 gives 70 and -35 gives -30. Thresholds applied to the result therefore sit 5 higher
// on the raw stick.
s32 jarnviewDeadZone(s32 v) {
    if (v < -5) return v + 5;
    if (v <= 5) return 0;
    return v - 5;
}

static s32 isSolo(void) { return getPlayerCount() == 1; }
static s32 rightHandItem(void) { return getCurrentPlayerWeaponId(0); }
static s32 holdsZoomWeapon(void) { return jarnwalkItemCheckBitflags(rightHandItem(), 0x8000); }
static f32 minf(f32 a, f32 b) { return a < b ? a : b; }

// --- Control-state queries ------------------------------------------------------------

s32 portMouseLookPermitted(void) {
    // The answer is for g_CurrentPlayer; portPlayerControlsLive swaps that pointer to ask about
    // someone else. The null check must stay first because the later tests read the record.
    player *p = g_CurrentPlayer;
    if (!p) return 0;
    if (lvlGetControlsLockedFlag() || p->cameramode != 0 || get_is_ramrom_flag() || portConIsOpen()) return 0;
    // With the gate switched off the answer is already 1 here: freeze, pause, watch and death are
    // then not looked at, while the locks tested above still apply.
    if (!readSwitch(&sSwMouseGate, "QV_MOUSEGATE", parseGate)) return 1;
    if (g_portJarnFrozenTick || portMpGamePaused() || p->watch_animation_state != 0 || p->jarndead ||
        disablePlayerActionsWhenPausedOrInMpMenu())
        return 0;
    if (isSolo()) return 1;
    return portMpPlayStopped() || portMpGameOver() ? 0 : 1;
}

// Borrows the current-player globals to run portMouseLookPermitted for slot p. The pointer, the
// permanent data and the number must change together and be restored before returning, since the
// queries may read any of them. A slot outside 0..3, beyond the player count or without a record
// gives 0 before anything is swapped.
s32 portPlayerControlsLive(s32 p) {
    if (p < 0 || p > 3 || p >= getPlayerCount() || !playerGetRecord(p)) return 0;
    player *savedPlayer = g_CurrentPlayer;
    player_data *savedPerm = g_playerPerm;
    s32 savedNum = player_num;
    g_CurrentPlayer = playerGetRecord(p);
    g_playerPerm = &g_playerPlayerData[p];
    player_num = p;
    s32 live = portMouseLookPermitted();
    g_CurrentPlayer = savedPlayer;
    g_playerPerm = savedPerm;
    player_num = savedNum;
    return live;
}

s32 portKbmPlayer(void) { return portNetMatchActive() ? portNetLocalSlot() : 0; }

// Finds the pad index that serves as a player's second pad, or -1. Two-stick styles 4..7 ask for
// an assigned pad first; an index above 3 ends as -1. Otherwise it is the slot after all first
// pads, so player 1 of 2 gets 3, unless the player's own pad already has two sticks.
s32 portSecondRumbleIndex(s32 pn) {
    if (pn < 0 || pn > 3) return -1;
    player *saved = g_CurrentPlayer;
    s32 savedNum = player_num;
    s32 style = 0;
    if (playerGetRecord(pn)) {
        g_CurrentPlayer = playerGetRecord(pn);
        player_num = pn;
        style = cur_player_get_control_type();
        g_CurrentPlayer = saved;
        player_num = savedNum;
    }
    if (style >= 4 && style <= 7) {
        s32 second = portInputSecondPadIndex(pn, style - 4);
        if (second >= 0) return second > 3 ? -1 : second;
    }
    s32 other = pn + getPlayerCount();
    if (other <= 3 && !portJoyTwinStickCapable(pn)) return other;
    return -1;
}

s32 portTankTurretWeaponHeld(void) { return g_PlayerIsInTank && rightHandItem() == ITEM_TANKSHELLS; }

void portUnwedgeWhy(const char *reason) {
    if (!readSwitch(&sSwBlockDbg, "QV_BLOCKDBG", parseSet)) return;
    // Allows one message per 60 ticks. The second test lets a message through when the timer has
    // gone back below the last stamp, which would otherwise silence it for a long time.
    if (g_GlobalTimer - sUnwedgeLast < 60 && g_GlobalTimer >= sUnwedgeLast) return;
    sUnwedgeLast = g_GlobalTimer;
    printf("qv:   unwedge declined: %s\n", reason);
    fflush(stdout);
}

// --- Steps ------------------------------------------------------------------------------

static void stepMouse(MoveData *md, player *p, s32 pn) {
    g_portMouseDirect = 0;
    g_portMouseYawDeg = g_portMousePitchDeg = 0;
    // In a network match each player's mouse input comes from the frame data for pn. Otherwise
    // only player 0 reads the mouse, and not on a frozen tick, when the deltas stay at their zero
    // seed.
    if (portNetMatchActive()) {
        portNetFrameMouse(pn, &md->freeLookDx, &md->freeLookDy, &g_portMouseDirect, &g_portMouseYawDeg,
                          &g_portMousePitchDeg);
    } else if (pn == 0 && !g_portJarnFrozenTick) {
        portInputMouseLookDelta(&md->freeLookDx, &md->freeLookDy);
        g_portMouseDirect = portInputMouseDirectMode();
        if (g_portMouseDirect) portInputMouseLookDeltaDeg(&g_portMouseYawDeg, &g_portMousePitchDeg);
        int direct = g_portMouseDirect;
        // Receives pointers to the deltas ahead of the permission check and the pitch sign below,
        // so it works on the unfiltered input. The int copy carries the direct-mode flag in and
        // back out.
        portInputRecMouse(&md->freeLookDx, &md->freeLookDy, &direct, &g_portMouseYawDeg, &g_portMousePitchDeg);
        g_portMouseDirect = direct;
        // A player without a prop has no prop position, so the collision position stands in for
        // it.
        const coord3d *pos = p->prop ? &p->prop->pos : &p->collision_info.collision_position;
        portInputRecCheck(p->vv_theta, pos->x, pos->y, pos->z);
    }
    if (readSwitch(&sSwCutDbg, "QV_CUTDBG", parseSet) && (md->freeLookDx != 0 || md->freeLookDy != 0)) {
        printf("qv: cutdbg cammode=%d gcam=%d lock=%d paused=%d frozen=%d watch=%d ok=%d dead=%d inv=%d aim=%d "
               "dy=%.2f dx=%.2f sverta=%.3f verta=%.3f theta=%.3f\n",
               p->cameramode, jarnviewGetCameraMode(), lvlGetControlsLockedFlag(), portMpGamePaused(),
               g_portJarnFrozenTick, p->watch_animation_state, portMouseLookPermitted(), p->jarndead,
               md->invertPitch, p->insightaimmode, md->freeLookDy, md->freeLookDx, p->speedverta, p->vv_verta,
               p->vv_theta);
        fflush(stdout);
    }
    // Drops the movement after it was read, so input made while looking is not permitted does not
    // turn the view.
    if (!portMouseLookPermitted()) {
        md->freeLookDx = md->freeLookDy = 0;
        g_portMouseYawDeg = g_portMousePitchDeg = 0;
    }
    // invertPitch is seeded as 1 when the player's vertical look is not inverted, so the sign
    // flips here for players who do have it inverted.
    if (!md->invertPitch) {
        md->freeLookDy = -md->freeLookDy;
        g_portMousePitchDeg = -g_portMousePitchDeg;
    }
    if (pn != 0 && !portNetMatchActive()) g_portMouseYawDeg = g_portMousePitchDeg = 0;
}

// The watch-objectives bind and Escape in solo: back out of an open dialog,
// close or reopen a moving watch, or open a closed one.
static void watchKey(player *p, s32 objectivesPage) {
    // In state 5 the key first tries to back out of a dialog. If there was none, it sets
    // open_close_solo_watch_menu, which the START step of jarnviewProcessInput acts on later in
    // the same tick, provided the player is alive and not force-disarmed.
    if (p->watch_animation_state == 5) {
        if (!portWatchModalBack()) p->open_close_solo_watch_menu = 1;
    } else if (p->watch_animation_state != 0) {
        if (!p->jarndead && g_jarnviewForceDisarm < 1) trigger_solo_watch_menu(0);
    } else if (!p->jarndead && g_jarnviewForceDisarm < 1 && !lvlGetControlsLockedFlag()) {
        // The page is requested before the watch is triggered. Escape passes 0 here and so opens
        // the watch without asking for a page.
        if (objectivesPage) portWatchRequestPage(4);
        trigger_solo_watch_menu(0);
    }
}

// Both keys leave a running ramrom first. In a match the objectives bind becomes an injected START
// press, while Escape does nothing here; in solo both go to watchKey, Escape only when controls
// are neither locked nor frozen.
static void stepWatchKeys(player *p, s32 pn) {
    if (portJoyPortWatchObjectivesPressed(pn)) {
        if (get_is_ramrom_flag()) portRamromEscapeExit("real input press (watch_objectives bind)");
        else if (!isSolo()) portJoyInjectPressed(pn, BTN_START);
        else watchKey(p, 1);
    }
    if (pn == portKbmPlayer() && portEscPressed()) {
        if (get_is_ramrom_flag()) portRamromEscapeExit("real input press (Escape key)");
        else if (isSolo() && !lvlGetControlsLockedFlag() && !g_portJarnFrozenTick) watchKey(p, 0);
    }
}

// Edge turning from a stick past 60 (and the look input in aim mode).
static void edgeRates(MoveData *md, s32 x, s32 y) {
    // Each rate grows over 60..70: 65 gives 0.5, and 70 or more gives 1. Inside -60..60 nothing is
    // written, so rates set earlier survive; a caller that wants a fresh result must clear the
    // four fields, as portAimEdgeTurnFromLook does.
    if (y > 60) md->speedVertaDown = minf(1.0f, (f32)(y - 60) / 10.0f);
    if (y < -60) md->speedVertaUp = minf(1.0f, (f32)(-y - 60) / 10.0f);
    if (x < -60) md->aimTurnLeftSpeed = minf(1.0f, (f32)(-x - 60) / 10.0f);
    if (x > 60) md->aimTurnRightSpeed = minf(1.0f, (f32)(x - 60) / 10.0f);
}

void portAimEdgeTurnFromLook(MoveData *md, s32 x, s32 y) {
    // The stick layout may already have set these rates from the movement stick; clearing them
    // makes the look input their sole source.
    md->aimTurnRightSpeed = md->aimTurnLeftSpeed = md->speedVertaUp = md->speedVertaDown = 0;
    edgeRates(md, x, y);
}

static void aimModeFrom(player *p, s32 held, s32 pressed) {
    // With the toggle setting, a new press flips aim mode and releasing does nothing. Without it,
    // aim mode follows the held button each tick.
    if (cur_player_get_aim_control()) {
        if (pressed) p->insightaimmode = !p->insightaimmode;
    } else {
        p->insightaimmode = held ? 1 : 0;
    }
}

// Styles 0..3. Styles 1 and 3 walk and sidestep with the direction buttons and leave turning and
// pitch to the stick; styles 0 and 2 sidestep and look up or down with them.
static void stepOneStick(MoveData *md, player *p, s32 style, s8 sx, s8 sy, u16 buttons, u16 oldbuttons) {
    // Styles 0 and 1 fire with Z, aim with L or R and cycle with A. Styles 2 and 3 fire with A,
    // aim with Z and cycle with L or R. stepFire picks its fire button by the same split, so the
    // two must agree.
    const u16 shoot = style <= 1 ? BTN_Z : BTN_A;
    const u16 aim = style <= 1 ? (BTN_L | BTN_R) : BTN_Z;
    const u16 cycle = style <= 1 ? BTN_A : (BTN_L | BTN_R);
    const u16 pressed = buttons & ~oldbuttons;
    const s32 L = (buttons & BTN_LEFT_PAIR) != 0, R = (buttons & BTN_RIGHT_PAIR) != 0;
    const s32 up = (buttons & BTN_UP_PAIR) != 0, down = (buttons & BTN_DOWN_PAIR) != 0;
    const s32 tank = g_PlayerIsInTank;
    // While controls are locked or a menu blocks actions, this block leaves aim mode untouched and
    // the flags at zero. The trigger line after it still runs.
    if (!lvlGetControlsLockedFlag() && !disablePlayerActionsWhenPausedOrInMpMenu()) {
        aimModeFrom(p, (buttons & aim) != 0, (pressed & aim) != 0);
        const s32 aiming = p->insightaimmode;
        md->canAutoAim = md->canSwivelGun = !aiming;
        md->canManualAim = aiming;
        md->btap = (pressed & BTN_B) != 0;
        if (style == 1 || style == 3) {
            // Holding both sides sets both fields, leaving the opposing values for the consumer to
            // resolve. Which pair is written depends on aiming, then on being in the tank.
            if (L) {
                if (aiming) md->tankTurnLeftSpeed = 1, md->tankTurnRightSpeed = R ? 1.0f : 0.0f;
                else if (tank) md->aimTurnLeftSpeed = 1, md->aimTurnRightSpeed = R ? 1.0f : 0.0f;
                else md->digitalStepLeft = 1, md->digitalStepRight = R;
            } else if (R) {
                if (aiming) md->tankTurnRightSpeed = 1;
                else if (tank) md->aimTurnRightSpeed = 1;
                else md->digitalStepRight = 1;
            }
            if (!aiming) {
                md->digitalStepForward = up;
                md->digitalStepBack = down;
            }
            md->canNaturalPitch = !aiming;
            if (tank) md->canTurnTank = !aiming;
            else md->canNaturalTurn = !aiming;
        } else {
            // These styles set the turn fields even when not aiming, next to the digital steps;
            // the consumer chooses between them by the can flags.
            if (L) md->tankTurnLeftSpeed = 1;
            if (R) md->tankTurnRightSpeed = 1;
            if (!aiming) {
                md->digitalStepLeft = L;
                md->digitalStepRight = R;
                md->canLookAhead = md->canNaturalTurn = 1;
                if (up) md->speedVertaDown = 1;
                if (down) md->speedVertaUp = 1;
            } else {
                md->canLookAhead = md->canNaturalTurn = 0;
            }
        }
        if (aiming) edgeRates(md, sx, sy);
        // Pressing fire while cycle is held steps back; pressing cycle while fire is up steps
        // forward. The trigger line below refuses to fire while cycle is held, so stepping back
        // does not also shoot.
        md->weaponBackOffset = (buttons & cycle) && (pressed & shoot);
        md->weaponForwardOffset = (pressed & cycle) && !(buttons & shoot);
        md->zooming = md->aiming = aiming;
        const s32 zoomWeapon = holdsZoomWeapon();
        // The up and down buttons have one job at a time while aiming: zoom with a zoom weapon,
        // crouch with anything else.
        if (zoomWeapon && aiming) {
            if (down) md->zoomOutFovPersec = 1;
            if (up) md->zoomInFovPersec = 1;
        }
        if (aiming) {
            md->rLeanLeft = L;
            md->rLeanRight = R;
            if (!zoomWeapon) {
                md->crouchDown = down;
                // True unless the whole up pair is held, so the player rises by default once down
                // is released. jarnviewLeanAndCrouch tests crouchDown first, which lets holding
                // down win over this.
                md->crouchUp = (buttons & BTN_UP_PAIR) != BTN_UP_PAIR;
            } else {
                md->crouchUp = 0;
            }
        }
        // Cycle and B together detonate, whichever was pressed last. The weapon steps and the B
        // tap are cleared so the same press does not also change weapon or use something.
        if (rightHandItem() == ITEM_REMOTEMINE &&
            (((buttons & cycle) && (pressed & BTN_B)) || ((buttons & BTN_B) && (pressed & cycle)))) {
            md->detonating = 1;
            md->weaponForwardOffset = md->weaponBackOffset = md->btap = 0;
        }
        // Aiming in the tank with another weapon moves the stick's edge turning to the tank: a
        // stick at 65 set aimTurnRightSpeed to 0.5, which becomes tankTurnRightSpeed, unless the
        // direction buttons already turn it. The aim turn is then cleared so that the input is not
        // applied twice.
        if (tank && aiming) {
            if (rightHandItem() == ITEM_TANKSHELLS) {
                md->canTurnTank = 1;
                md->controlStickXRaw = 0;
            } else if (md->tankTurnLeftSpeed == 0 && md->tankTurnRightSpeed == 0) {
                if (md->aimTurnLeftSpeed > 0) md->tankTurnLeftSpeed = md->aimTurnLeftSpeed;
                if (md->aimTurnRightSpeed > 0) md->tankTurnRightSpeed = md->aimTurnRightSpeed;
            }
            md->aimTurnLeftSpeed = md->aimTurnRightSpeed = 0;
        }
    }
    // Sits outside the lock test above, but needs the watch closed and no cycle button held.
    md->triggerOn = (buttons & shoot) && p->watch_animation_state == 0 && !(buttons & cycle);
    if (style == 1 || style == 3) md->disableLookAhead = 1;
}

// Styles 4..7. The second stick comes from the assigned pad, else from the right stick of the
// player's own pad, else from the pad at pn plus the player count. With the ramrom flag set that
// last slot is used directly, whatever pads are assigned.
static void stepTwoStick(MoveData *md, player *p, s32 pn, s32 style, s8 sx, s8 sy, u16 buttons, u16 oldbuttons) {
    const s32 players = getPlayerCount();
    s32 pad2 = -1;
    s32 x2 = 0, y2 = 0;
    u16 b2 = 0;
    s32 fedFromOwn = 0;
    if (get_is_ramrom_flag()) {
        pad2 = pn + players;
    } else {
        pad2 = portInputSecondPadIndex(pn, style - 4);
        if (pad2 < 0) {
            // Styles 5 and 7 on a console pad ask for the swapped stick reading.
            // sPortTwinMoveSecond remembers this so that leaning and crouching below use the stick
            // that carries movement.
            const s32 lookOnPad1 = (style == 5 || style == 7) && portInputPadIsConsolePad(pn);
            if (portJoyTwinStickCapable(pn)) {
                s8 rx = 0, ry = 0;
                portJoyTwinStickRead(pn, &rx, &ry, portMouseLookPermitted(), lookOnPad1);
                sPortTwinFed = 1;
                sPortTwinMoveSecond = lookOnPad1;
                x2 = rx;
                y2 = ry;
                // One pad has no second Z, so its R stands in for it. Everything below can then
                // treat b2 as a real second pad's buttons.
                b2 = (buttons & BTN_R) ? BTN_Z : 0;
                fedFromOwn = 1;
            } else {
                pad2 = pn + players;
            }
        }
    }
    if (!fedFromOwn) {
        // The sum of slot and player count can pass the last pad: player 1 of 3 gives 4, which
        // reads as a centred stick with no buttons.
        if (pad2 < 0 || pad2 > 3) {
            x2 = y2 = 0;
            b2 = 0;
        } else {
            x2 = joyGetStickX(pad2);
            y2 = joyGetStickY(pad2);
            b2 = joyGetButtons(pad2, 0xffff);
        }
    }
    // Despite its name, this field holds the second pad's held buttons from the previous call;
    // comparing with it yields the new presses.
    const u16 prev2 = p->prev_buttons_pressed;
    const u16 pressed1 = buttons & ~oldbuttons;
    const u16 pressed2 = b2 & ~prev2;
    const s32 dx2 = jarnviewDeadZone(x2), dy2 = jarnviewDeadZone(y2);
    const s32 tank = g_PlayerIsInTank;
    // Styles 4 and 6 take strafe and pitch from the second stick and keep the first stick's seeded
    // walk and turn. Styles 5 and 7 take walk and strafe from the second stick and keep the seeded
    // pitch and turn, except that in the tank, when not aiming, its sideways axis turns.
    if (style == 4 || style == 6) {
        md->analogStrafe = dx2;
        md->analogPitch = dy2;
    } else {
        md->analogWalk = dy2;
        if (tank && !p->insightaimmode) md->analogTurn = dx2;
        else md->analogStrafe = dx2;
    }
    // Styles 4 and 5 fire with the first pad's Z and aim with the second's; styles 6 and 7 swap
    // the two.
    const s32 fireOnFirst = style == 4 || style == 5;
    const s32 fireHeld = fireOnFirst ? (buttons & BTN_Z) != 0 : (b2 & BTN_Z) != 0;
    const s32 firePressed = fireOnFirst ? (pressed1 & BTN_Z) != 0 : (pressed2 & BTN_Z) != 0;
    const s32 aimHeld = fireOnFirst ? (b2 & BTN_Z) != 0 : (buttons & BTN_Z) != 0;
    const s32 aimPressed = fireOnFirst ? (pressed2 & BTN_Z) != 0 : (pressed1 & BTN_Z) != 0;
    const s32 aHeld = (buttons & BTN_A) || (b2 & BTN_A);
    if (!lvlGetControlsLockedFlag() && !disablePlayerActionsWhenPausedOrInMpMenu()) {
        aimModeFrom(p, aimHeld, aimPressed);
        const s32 aiming = p->insightaimmode;
        md->canManualAim = aiming;
        md->canSwivelGun = md->canAutoAim = md->canLookAhead = md->canNaturalPitch = md->canNaturalTurn = !aiming;
        md->canTurnTank = 1;
        md->btap = ((pressed1 | pressed2) & BTN_B) != 0;
        if (aiming) edgeRates(md, sx, sy);
        md->zooming = md->aiming = aiming;
        md->weaponBackOffset = aHeld && firePressed;
        md->weaponForwardOffset = ((pressed1 | pressed2) & BTN_A) && !fireHeld;
        const s32 zoomWeapon = holdsZoomWeapon();
        if (zoomWeapon && aiming) {
            // A real second pad zooms twice as fast as the player's own stick: a dead-zoned 35
            // gives 0.5 from the own stick and 1.0 from a second pad, where the top rate is 2.
            const f32 mul = sPortTwinFed ? 1.0f : 2.0f;
            if (dy2 < 0) md->zoomOutFovPersec = minf(1.0f, (f32)-dy2 / 70.0f) * mul;
            if (dy2 > 0) md->zoomInFovPersec = minf(1.0f, (f32)dy2 / 70.0f) * mul;
        }
        // With both sticks on one pad, the movement stick leans instead of walking while aiming.
        // x2 is compared raw, so 31 leans, while sx passes the dead zone first and needs 36.
        if (sPortTwinFed && aiming) {
            md->analogWalk = md->analogStrafe = 0;
            const s32 lx = sPortTwinMoveSecond ? x2 : jarnviewDeadZone(sx);
            if (lx < -30) md->rLeanLeft = 1;
            if (lx > 30) md->rLeanRight = 1;
            // Aim lock keeps the crosshair centred: the own pad's look stick
            // turns the view instead.
            if (!sPortTwinMoveSecond && portAimLockActive()) md->analogTurn = jarnviewDeadZone(sx);
        }
        if (aiming && !zoomWeapon) {
            s32 cy = y2;
            if (sPortTwinFed && !sPortTwinMoveSecond) cy = jarnviewDeadZone(sy);
            md->crouchDown = cy < -30;
            md->crouchUp = cy > 30;
        }
        if (rightHandItem() == ITEM_REMOTEMINE) {
            // Both buttons of the chord must be on the same pad, in either order. A on one pad
            // with B on the other does not detonate.
            const s32 first = ((pressed1 & BTN_B) && (buttons & BTN_A)) || ((pressed1 & BTN_A) && (buttons & BTN_B));
            const s32 second = ((b2 & BTN_A) && (pressed2 & BTN_B)) || ((b2 & BTN_B) && (pressed2 & BTN_A));
            if (first || second) {
                md->detonating = 1;
                md->weaponForwardOffset = md->weaponBackOffset = md->btap = 0;
            }
        }
        if (tank && aiming) {
            if (rightHandItem() == ITEM_TANKSHELLS) {
                md->controlStickXRaw = 0;
                // With shells selected, the turn input is used as strafe if strafe is idle, while
                // the raw stick's sideways value is zeroed.
                if (md->analogStrafe == 0) md->analogStrafe = md->analogTurn;
            } else if (md->analogStrafe == 0) {
                if (md->aimTurnLeftSpeed > 0) md->tankTurnLeftSpeed = md->aimTurnLeftSpeed;
                if (md->aimTurnRightSpeed > 0) md->tankTurnRightSpeed = md->aimTurnRightSpeed;
            }
            md->aimTurnLeftSpeed = md->aimTurnRightSpeed = 0;
        }
    }
    // triggerOn is written only while fire is held, relying on MoveData starting at zero. A held A
    // blocks it, so the weapon-back chord does not shoot.
    if (fireHeld) {
        md->triggerOn = p->watch_animation_state == 0 && !aHeld;
        md->disableLookAhead = 1;
    }
    // Saved even when controls were locked above, so a button held through the lock does not count
    // as a new press on the next call.
    p->prev_buttons_pressed = b2;
}

// Look input clamped to -85..85 and scaled so |x| + |y| stays within 130.
static void clampLook(s32 *x, s32 *y) {
    if (*x < -85) *x = -85;
    if (*x > 85) *x = 85;
    if (*y < -85) *y = -85;
    if (*y > 85) *y = 85;
    // Diagonals shrink with their direction kept: 85 and 85 sum to 170 and become 65 and 65, while
    // 85 and 40 sum to 125 and pass unchanged.
    const s32 sum = abs(*x) + abs(*y);
    if (sum >= 131) {
        *x = (s32)((f32)*x * 130.0f / (f32)sum);
        *y = (s32)((f32)*y * 130.0f / (f32)sum);
    }
}

// The direct look curve: dead zone 8, quadratic up to 220 and 140 degrees/s.
static void directLook(const MoveData *md, s32 x, s32 y) {
    // 5929 is 77 squared, the travel left from 85 after the dead zone of 8, so 85 gives the full
    // rate. At 46 the travel is 38 and the yaw rate is about 54 degrees per second, which leaves
    // fine control near the centre.
    const s32 vx = abs(x) <= 8 ? 0 : (x > 0 ? x - 8 : x + 8);
    const s32 vy = abs(y) <= 8 ? 0 : (y > 0 ? y - 8 : y + 8);
    const f32 yaw = (f32)(vx > 0 ? 1 : vx < 0 ? -1 : 0) * (f32)(vx * vx) / 5929.0f * 220.0f;
    const f32 pitch = (f32)(vy > 0 ? 1 : vy < 0 ? -1 : 0) * (f32)(vy * vy) / 5929.0f * 140.0f;
    // g_GlobalTimerDelta counts sixtieths of a second, so a delta of 1 at the full yaw rate turns
    // about 3.67 degrees.
    g_portPadLookYawDeg = yaw * g_GlobalTimerDelta / 60.0f;
    g_portPadLookPitchDeg = pitch * g_GlobalTimerDelta / 60.0f;
    // The sign flips when invertPitch is 1, the opposite case from the mouse in stepMouse. The
    // later inversion step does not touch these degrees, so the sign has to be settled here.
    if (md->invertPitch == 1) g_portPadLookPitchDeg = -g_portPadLookPitchDeg;
}

// Returns 1 when the call continues at step 9 straight away (the tank with
// its shells in port mode).
static void stepPortLook(MoveData *md, player *p, s32 pn, s8 sx, s8 sy) {
    g_portPadLookYawDeg = g_portPadLookPitchDeg = g_portPadTankSteer = 0;
    port_aim_look_on = 0;
    s32 lx = 0, ly = 0;
    s32 haveKeys = 0;
    // Digital look keys belong to player 0 and replace the look stick for the tick when they
    // report input.
    if (pn == 0) {
        int kx = 0, ky = 0;
        if (portVideoLookDigital(&kx, &ky)) {
            lx = kx;
            ly = ky;
            haveKeys = 1;
        }
    }
    if (!haveKeys) {
        s8 rx = 0, ry = 0;
        portJoyTwinStickRead(pn, &rx, &ry, 1, 0);
        lx = rx;
        ly = ry;
    }
    // Port mode means the pad is not a console pad; in a network match it is on for everyone.
    const s32 portMode = !portNetMatchActive() ? !portInputPadIsConsolePad(pn) : 1;
    const s32 live = portMouseLookPermitted();
    const s32 tank = g_PlayerIsInTank;
    const s32 aiming = p->insightaimmode;
    const s32 dlx = jarnviewDeadZone(sx), dly = jarnviewDeadZone(sy);
    // In the tank this branch replaces what the stick layout wrote: the movement stick drives and
    // steers, the look stick serves the view or turret, and the digital steps are dropped.
    if (portMode && live && tank) {
        // Squaring with the sign kept softens small steering: a dead-zoned 35 gives 0.5 and then
        // 0.25, and 70 or more gives 1. The field-of-view ratio slows steering further when zoomed
        // in.
        f32 s = (f32)dlx / 70.0f;
        if (s > 1) s = 1;
        else if (s < -1) s = -1;
        else s = s * fabsf(s);
        const f32 cfg = portFovDefault();
        g_portPadTankSteer = cfg > 0 ? s * viGetFovY() / cfg : s;
        md->canLookAhead = 1;
        md->analogWalk = dly;
        md->analogTurn = dlx;
        md->analogStrafe = md->analogPitch = 0;
        md->tankTurnLeftSpeed = md->tankTurnRightSpeed = 0;
        md->digitalStepLeft = md->digitalStepRight = md->digitalStepForward = md->digitalStepBack = 0;
        if (aiming) {
            const s32 shells = rightHandItem() == ITEM_TANKSHELLS;
            // With shells the aim look is held at zero and the look stick goes through directLook
            // below. Other weapons use the stick for the crosshair and return before directLook,
            // so it does not act twice.
            port_aim_look_x = shells ? 0 : lx;
            port_aim_look_y = shells ? 0 : ly;
            port_aim_look_on = 1;
            portAimEdgeTurnFromLook(md, lx, ly);
            md->tankTurnLeftSpeed = md->aimTurnLeftSpeed;
            md->tankTurnRightSpeed = md->aimTurnRightSpeed;
            md->aimTurnLeftSpeed = md->aimTurnRightSpeed = 0;
            if (!shells) return;
        } else {
            md->speedVertaUp = md->speedVertaDown = 0;
        }
        directLook(md, lx, ly);
        return;
    }
    if (portMode && live && !tank && aiming) {
        // On foot and aiming, the movement stick leans and crouches. The limit of 30 applies after
        // the dead zone, so the raw stick must pass 35.
        if (dlx < -30) md->rLeanLeft = 1;
        if (dlx > 30) md->rLeanRight = 1;
        if (dly < -30 && !holdsZoomWeapon()) md->crouchDown = 1;
        port_aim_look_x = lx;
        port_aim_look_y = ly;
        port_aim_look_on = 1;
        // Under aim lock the look stick turns the view in proportion, and the edge rates are
        // cleared so they do not add to it. A look of 85 sideways becomes an analogTurn of 80.
        if (portAimLockActive()) {
            s32 x = lx, y = ly;
            clampLook(&x, &y);
            md->analogTurn = jarnviewDeadZone(x);
            md->analogPitch = jarnviewDeadZone(y);
            md->aimTurnRightSpeed = md->aimTurnLeftSpeed = md->speedVertaUp = md->speedVertaDown = 0;
        } else {
            portAimEdgeTurnFromLook(md, lx, ly);
        }
        return;
    }
    if (!portMode || !live) {
        // Console layout (or not live).
        if (pn == 0 && !portMode && live && !tank) {
            // Player 0 on a console pad can still move with the keyboard. The keys add to the
            // stick layout's result, following its rule that zoom weapons take up and down for
            // zooming while aiming.
            int kx = 0, ky = 0;
            portVideoKbdDigitalMove(&kx, &ky);
            if (!aiming) {
                if (ky > 0) md->digitalStepForward = 1, md->canLookAhead = 0;
                if (ky < 0) md->digitalStepBack = 1, md->canLookAhead = 0;
                if (kx < 0) md->digitalStepLeft = 1;
                if (kx > 0) md->digitalStepRight = 1;
            } else {
                if (kx < 0) md->rLeanLeft = 1;
                if (kx > 0) md->rLeanRight = 1;
                if (ky < 0) {
                    if (holdsZoomWeapon()) md->zoomOutFovPersec = 1;
                    else md->crouchDown = 1;
                }
                if (ky > 0 && holdsZoomWeapon()) md->zoomInFovPersec = 1;
            }
        } else if (portMode && g_portJarnFrozenTick && !tank && !p->jarndead && p->watch_animation_state == 0 &&
                   !portMpPlayStopped() && !lvlGetControlsLockedFlag() &&
                   !disablePlayerActionsWhenPausedOrInMpMenu() && !get_is_ramrom_flag()) {
            // A frozen camera still lets a port-mode pad walk the player.
            md->analogStrafe = dlx;
            md->analogWalk = dly;
            md->canTurnTank = 1;
            md->canLookAhead = !aiming;
            int dx = 0, dy = 0;
            if (portInputDigitalMove(pn, &dx, &dy)) {
                if (dy > 0) md->digitalStepForward = 1, md->canLookAhead = 0;
                if (dy < 0) md->digitalStepBack = 1, md->canLookAhead = 0;
                if (dx < 0) md->digitalStepLeft = 1, md->canTurnTank = 0;
                if (dx > 0) md->digitalStepRight = 1, md->canTurnTank = 0;
            }
        }
        return;
    }
    // Port mode, live, on foot, not aiming: the twin-stick scheme.
    md->analogWalk = dly;
    md->analogStrafe = dlx;
    md->analogPitch = md->analogTurn = 0;
    md->speedVertaUp = md->speedVertaDown = 0;
    // Clears the steps the stick layout took from the direction buttons, so in this scheme they
    // come from portInputDigitalMove alone.
    md->digitalStepLeft = md->digitalStepRight = md->digitalStepForward = md->digitalStepBack = 0;
    md->canTurnTank = md->canLookAhead = 1;
    int dx = 0, dy = 0;
    if (portInputDigitalMove(pn, &dx, &dy)) {
        if (dy > 0) md->digitalStepForward = 1;
        if (dy < 0) md->digitalStepBack = 1;
        if (dy != 0) md->canLookAhead = 0, sPortDigitalWalk = 1;
        if (dx < 0) md->digitalStepLeft = 1;
        if (dx > 0) md->digitalStepRight = 1;
        if (dx != 0) md->canTurnTank = 0;
    }
    // The direct curve reports through the degree globals and leaves analogTurn and analogPitch at
    // zero, so the look is not applied a second time as an analog speed.
    if (portPadLookDirect()) {
        directLook(md, lx, ly);
        return;
    }
    if (lx != 0 || ly != 0) {
        s32 x = lx, y = ly;
        clampLook(&x, &y);
        md->analogTurn = jarnviewDeadZone(x);
        md->analogPitch = jarnviewDeadZone(y);
        md->canNaturalPitch = md->canNaturalTurn = 1;
        sPadLookNatural[pn & 3] = 1;
    } else if (sPadLookNatural[pn & 3]) {
        // One more tick of zero values lets the natural look settle.
        md->canNaturalPitch = md->canNaturalTurn = 1;
        sPadLookNatural[pn & 3] = 0;
    }
}

// Leaving the tank: its shells go back into its store.
static void leaveTank(player *p) {
    // The prop or its object may be missing. The player still leaves the tank then, but there is
    // no store for the shells to return to.
    TankRecord *tank = g_PlayerTankProp && g_PlayerTankProp->obj ? (TankRecord *)g_PlayerTankProp->obj : nullptr;
    if (tank) {
        tank->unkD8 += p->ammoheldarr[AMMO_TANK];
        // Loaded shells must be counted while the shells are still in hand, so this comes before
        // the item is removed: 5 in reserve and 1 loaded put 6 back.
        if (rightHandItem() == ITEM_TANKSHELLS) tank->unkD8 += get_ammo_in_hands_magazine(0);
    }
    p->ammoheldarr[AMMO_TANK] = 0;
    // Remembered before the removal below, because afterwards the hand can no longer tell whether
    // a replacement weapon is needed.
    const s32 held = rightHandItem() == ITEM_TANKSHELLS;
    jarninvRemoveItemByID(ITEM_TANKSHELLS);
    if (held) autoadvance_on_deplete_all_ammo();
    if (tank) tank->is_firing_tank = 0;
    g_PlayerIsInTank = 0;
    p->speedsideways = p->speedforwards = p->speedtheta = 0;
    p->jarnshotspeed.x = p->jarnshotspeed.y = p->jarnshotspeed.z = 0;
    p->crouchpos = 2;
}

static void enterTank(player *p, TankRecord *tank) {
    jarninvAddInvItem(ITEM_TANKSHELLS);
    // The shells move from the tank's store to the player and the store is emptied, so they are
    // not counted twice when leaveTank adds them back.
    p->ammoheldarr[AMMO_TANK] = tank->unkD8;
    tank->unkD8 = 0;
    // The turret globals are seeded from the tank's own record, so it starts from its stored pose.
    // The related values are the same angles divided by a constant: a vertical angle of 0.3 over
    // 0.06 gives 5.
    g_TankTurretVerticalAngle = tank->turret_vertical_angle;
    g_TankTurretVerticalAngleRelated = tank->turret_vertical_angle / 0.06f;
    g_TankTurretAngle = g_TankTurretOrientationAngleRad = tank->turret_orientation_angle;
    g_TankTurretOrientationAngleDeg = tank->turret_orientation_angle / 0.07999998f;
    g_TankOrientationAngle = tank->tank_orientation_angle;
    tank_turret_turn_speed = g_TankTurnSpeed = 0;
    g_PlayerIsInTank = 1;
    g_EnterTankAudioState = 0;
    // View angles and position are saved as they are at the moment of entry, next to a sit height
    // of 0 with the whole 1.0 still remaining.
    g_TankEnterJarnHorizAngleDeg = p->vv_theta;
    g_TankEnterJarnVertAngleDeg = p->vv_verta;
    g_EnterTankCoord = p->collision_info.collision_position;
    p->speedsideways = p->speedforwards = p->speedtheta = 0;
    p->docentreupdown = 0;
    p->crouchpos = 1;
    g_TankEnteringSitHeight = 0;
    g_TankEnteringSitHeightRemain = 1.0f;
    g_TankDamagePenaltyTicks = 0;
    jarnviewTankModelRotationRelated();
}

static void stepActions(MoveData *md, player *p) {
    // The port zoom levels can raise a zoom rate but not lower it: a rate of 0.4 from the stick
    // and 0.7 from the port input gives 0.7, not their sum.
    if (portMouseLookPermitted() && !g_PlayerIsInTank && p->insightaimmode) {
        const f32 in = portJoyPortLevel(15), out = portJoyPortLevel(16);
        if (in > md->zoomInFovPersec) md->zoomInFovPersec = in;
        if (out > md->zoomOutFovPersec) md->zoomOutFovPersec = out;
    }
    // Cleared each tick, then set only when a tap led neither out of nor into the tank, so one
    // press does not do both. Detonation takes the tick first and cancels the tap.
    p->usebuttonpressed = 0;
    if (portJoyPortDetonate(rightHandItem() == ITEM_REMOTEMINE)) {
        md->detonating = 1;
        md->weaponForwardOffset = md->weaponBackOffset = md->btap = 0;
    } else {
        if (portJoyPortUseTap()) md->btap = 1;
        if (md->btap) {
            PropRecord *tp = g_PlayerTankProp;
            if (g_PlayerIsInTank) leaveTank(p);
            else if (tp && tp->type == PROP_TYPE_OBJ && tp->obj && tp->obj->header.type == PROPDEF_TANK &&
                     g_JarnCanEnterTank)
                enterTank(p, (TankRecord *)tp->obj);
            else p->usebuttonpressed = 1;
        }
    }
}

static void stepFire(MoveData *md, player *p, s32 style, u16 buttons) {
    const u16 shoot = (style == 2 || style == 3) ? BTN_A : BTN_Z;
    if (portJoyPortShootChord((buttons & shoot) != 0)) md->triggerOn = 0;
    // In solo the trigger is held off while damageshowtime is 0 or more. The gun step still runs,
    // with a trigger of 0.
    if (isSolo() && p->damageshowtime >= 0) md->triggerOn = 0;
    gunTickGameplay(md->triggerOn);
    if (g_VisibleToGuardsFlag && (p->hands[0].weapon_firing_status || p->hands[1].weapon_firing_status)) {
        f32 noise = 0;
        // Guards hear the louder of the two firing hands, not the sum: noises of 3 and 5 are
        // reported as 5.
        for (s32 h = 0; h < 2; h++) {
            if (!p->hands[h].weapon_firing_status) continue;
            const f32 n = getCurrentPlayerNoise(h);
            if (n > noise) noise = n;
        }
        chrCheckGuardsHeardSound(noise);
    }
    gunSetSightVisible(2, md->aiming);
    if (md->zoomOutFovPersec > 0) camera_sniper_zoom_out(md->zoomOutFovPersec);
    if (md->zoomInFovPersec > 0) camera_sniper_zoom_in(md->zoomInFovPersec);
    // The view's zoom target is renewed while the watch is closed: the item's zoom when zooming
    // and above 0, otherwise the default. Releasing aim therefore sets the target back to the
    // default.
    if (p->watch_animation_state == 0) {
        f32 target = portFovDefault();
        if (md->zooming) {
            const f32 z = get_item_in_hand_zoom();
            if (z > 0) target = z;
        }
        jarnviewTriggerWatchZoom(target);
        jarnviewUpdateWatchZoomIn();
    }
}

void jarnviewLeanAndCrouch(MoveData *md) {
    player *p = g_CurrentPlayer;
    if (!p) return;
    // Left wins when both lean flags are set.
    currentPlayerSetSwayTarget(md->rLeanLeft ? -1 : md->rLeanRight ? 1 : 0);
    s32 crouchDown = md->crouchDown, crouchUp = md->crouchUp;
    if (portJoyPortNoAimCrouch()) crouchDown = 0;
    // An explicit crouch step outranks the aim-mode crouch flags, and of those down outranks up.
    // That order matters because stepOneStick leaves crouchUp set while no button is held.
    const s32 step = portJoyPortCrouchStep();
    if (step < 0) {
        const u16 buttons = joyGetButtons(get_cur_playernum(), 0xffff);
        // On a console pad in aim mode, a downward step turns into rising when an up button is
        // held, no zoom weapon is in hand and portJoyPortCrouchRelease agrees.
        if (p->insightaimmode && (buttons & BTN_UP_PAIR) && !holdsZoomWeapon() &&
            portInputPadIsConsolePad(get_cur_playernum()) && portJoyPortCrouchRelease()) {
            currentPlayerAdjustCrouchPos(2);
        } else {
            currentPlayerAdjustCrouchPos(-2);
        }
    } else if (step > 0) {
        currentPlayerAdjustCrouchPos(2);
    } else if (crouchDown) {
        currentPlayerAdjustCrouchPos(-2);
    } else if (crouchUp) {
        currentPlayerAdjustCrouchPos(2);
    }
}

static void stepAfterSpeeds(MoveData *md, player *p) {
    if (md->detonating) {
        p->hands[0].weapon_action_state = 0;
        trigger_remote_mine_detonation();
    }
    const s32 ws = portJoyPortWeaponStep();
    // Port weapon steps join the layout's own, so either source cycles weapons. They are merged
    // before the test below, which can therefore block both.
    if (ws < 0) md->weaponBackOffset = 1;
    if (ws > 0) md->weaponForwardOffset = 1;
    if (!(getPlayerCount() > 1 && get_scenario() == SCENARIO_BRAKK && jarninvIsAliveWithFlag())) {
        if (md->weaponBackOffset) backstep_through_inventory();
        if (md->weaponForwardOffset) advance_through_inventory();
    }
    // canSwivelGun has priority over canManualAim. When neither is set, as with locked controls,
    // controldef keeps its previous value.
    if (md->canSwivelGun) p->controldef = 0;
    else if (md->canManualAim) p->controldef = 2;
}

// Expects the current-player globals to be set for the player being processed, and does nothing
// without one. oldbuttons must be the previous sample, since new presses are found by comparing
// the two.
void jarnviewProcessInput(s8 stick_x, s8 stick_y, u16 buttons, u16 oldbuttons) {
    player *p = g_CurrentPlayer;
    if (!p) return;
    const s32 pn = get_cur_playernum();
    MoveData md;
    memset(&md, 0, sizeof md);
    // 1. Seeding.
    md.invertPitch = !get_cur_player_look_vertical_inverted();
    md.controlStickXRaw = stick_x;
    md.controlStickYRaw = stick_y;
    md.controlStickXSafe = jarnviewDeadZone(stick_x);
    md.controlStickYSafe = jarnviewDeadZone(stick_y);
    // Each stick axis feeds two uses: vertical goes to walk and pitch, sideways to strafe and
    // turn. The layouts then overwrite one of them or set can flags to choose.
    md.analogWalk = md.analogPitch = md.controlStickYSafe;
    md.analogStrafe = md.analogTurn = md.controlStickXSafe;
    sPortTwinFed = sPortTwinMoveSecond = sPortDigitalWalk = 0;
    // 2. Mouse; 3. watch keys.
    stepMouse(&md, p, pn);
    stepWatchKeys(p, pn);
    // 4. Classic toggle and the gate.
    const s32 toggled = pn == 0 ? portVideoClassicTogglePressed() : portJoyPortClassicTogglePressed(pn);
    if (toggled && !get_is_ramrom_flag() && p->watch_animation_state == 0) portClassicToggle();
    // Read after the classic toggle, so a change of layout made there takes effect in this tick.
    s32 style = cur_player_get_control_type();
    s32 readControls = !p->jarndead;
    if (readControls) {
        // 5. START.
        if (g_jarnviewForceDisarm <= 0) {
            const u16 pressed = buttons & ~oldbuttons;
            // In state 5 START is not looked at; the watch is triggered by the
            // open_close_solo_watch_menu flag, which watchKey may have set earlier in this tick.
            if (p->watch_animation_state != 5) {
                if ((pressed & BTN_START) && isSolo() && !portReturnStartThisTick()) trigger_solo_watch_menu(0);
            } else if (p->open_close_solo_watch_menu && isSolo()) {
                trigger_solo_watch_menu(0);
            }
        }
        // Tested after START has been handled, so a watch state changed there already stops the
        // layouts in the same tick.
        if (p->watch_animation_state != 0) readControls = 0;
        if (!isSolo() && (portMpPlayStopped() || portMpGameOver())) readControls = 0;
    }
    // 5b. Automatic two-stick style.
    const s32 autoStyle = portJoyTwinStickAutoStyle();
    // Compared with the stored style, so the setting is written only when it differs. A ramrom
    // keeps the style it has.
    if (autoStyle >= 4 && autoStyle <= 7 && autoStyle != cur_player_get_stored_control_type() &&
        !get_is_ramrom_flag()) {
        cur_player_set_control_type(autoStyle);
        style = cur_player_get_control_type();
    }
    // 6 or 7.
    if (readControls) {
        if (style < 4) stepOneStick(&md, p, style, stick_x, stick_y, buttons, oldbuttons);
        else stepTwoStick(&md, p, pn, style, stick_x, stick_y, buttons, oldbuttons);
    }
    // 8. Port look layer; 9. actions; 10. pitch inversion.
    stepPortLook(&md, p, pn, stick_x, stick_y);
    stepActions(&md, p);
    // Runs after both the layout and the look layer, so one place inverts whichever of them wrote
    // last. The up and down rates swap, so 0.5 up becomes 0.5 down.
    if (!md.invertPitch) {
        md.analogPitch = -md.analogPitch;
        const f32 up = md.speedVertaUp;
        md.speedVertaUp = md.speedVertaDown;
        md.speedVertaDown = up;
        md.controlStickYRaw = -stick_y;
    }
    // Must follow the inversion above, which writes the same raw Y field. The aim look applies the
    // inversion to its own value.
    if (port_aim_look_on) {
        md.controlStickXRaw = port_aim_look_x;
        md.controlStickYRaw = md.invertPitch ? port_aim_look_y : -port_aim_look_y;
    }
    // The mouse's edge turning, then 11. fire, noise, sight and zoom.
    jarnaimMouseEdgeTurn(&md);
    stepFire(&md, p, style, buttons);
    // The speeds (with lean and crouch inside), 13, then the crosshair.
    jarnviewUpdateMovementSpeeds(&md);
    stepAfterSpeeds(&md, p);
    jarnaimUpdate(&md);
    // Taken last, so the copy includes changes the speed, weapon and crosshair steps made through
    // the pointer.
    sLastMoveData = md;
}
