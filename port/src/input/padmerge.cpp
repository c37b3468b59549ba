// The per-poll merge: every controller read turns each slot's device into
// its console pad sample, through the slot's pad map or a built-in
// assignment, with dead zones, trigger thresholds, calibration and the
// console's stick gate, and raises the port actions bound on the pad. It
// runs once per slot per read and allocates nothing.
#include "pad_internal.h"
#include "input_internal.h"
#include "game/level/lvl.h"
#include "game/menu/menu.h"
#include "port_console.h"
#include "port_input.h"
#include "port_input_settings.h"
#include "port_net.h"
#include "gfx/gfx_sdl2.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <initializer_list>

// What a mapped pad passes outside the console control styles: Z, START, R.
#define PAD_PORT_BUTTONS 0x30D0
// The most time a latch may still have after a polling stall or a neutral request, counted from
// that moment.
#define PAD_LATCH_TAIL_MS 150
#define PAD_STALL_MS 50
// The blank gives up once the wait exceeds this, so at 5000 ms, which is the 5 s the log line
// prints.
#define PAD_BLANK_HOLD_MS 4999
#define PAD_RECHECK_MS 1100

// Sign of the digital movement per slot, x then y, each -1, 0 or 1. Every merge clears it first,
// so a merge that is blanked or takes another read path leaves zeros rather than an old direction.
s8 s_PadDigMove[PAD_SLOTS][2];
s8 s_PadRightX[PAD_SLOTS], s_PadRightY[PAD_SLOTS];
// Set by inputTwinCommit and cleared just before the device is read. A blanked merge returns
// before that clear, so the flag keeps its last value there while the second stick itself is
// zeroed.
int s_PadHasRight[PAD_SLOTS];
// This and s_PadSwapSticks hold deadlines on the getTicks clock in milliseconds, not flags. Zero
// means off.
u32 s_PadRightCMute[PAD_SLOTS];
u32 s_PadSwapSticks[PAD_SLOTS];
// Set while the pad must stay silent. It outlasts the screen that caused it and drops when the
// controls are released or the wait runs out.
static int s_PadBlankHold[PAD_SLOTS];
static u32 s_PadBlankSince[PAD_SLOTS];
static u32 s_LastMerge[PAD_SLOTS];
// Tells whether s_LastMerge holds a real time. Zero is a valid tick value, so the time alone could
// not mark the first merge.
static bool sMergedBefore[PAD_SLOTS];
static int s_PadZombieLogged[PAD_SLOTS];
static u32 sRecheckAt;
static bool sRecheckSet;
static u32 sMergeCount[PAD_SLOTS];  // merges that reached the test drivers
static u32 sSlot0Merges;            // every merge of slot 0 (the harnesses count them)
static OSContPad sTestPads[PAD_SLOTS];

static inline u32 nowMs(void) { return g_PortInputSdl->getTicks(); }
// Compares clock values through their signed difference, so the order survives the 32-bit wrap as
// long as the two lie less than 2^31 ms apart. With a = 0xFFFFFFF0 and b = 0x10 the difference is
// -32, so a counts as earlier.
static inline bool before(u32 a, u32 b) { return (s32)(a - b) < 0; }
static inline bool latchArmed(u32 deadline, u32 now) { return deadline && before(now, deadline); }
static inline s8 signOf(s32 v) { return (s8)(v > 0 ? 1 : v < 0 ? -1 : 0); }

// --- Adapter re-check -------------------------------------------------------------------

void portInputPollTick(void) {
    u32 now = nowMs();
    // The first call looks at once, and later ones wait PAD_RECHECK_MS. The separate flag is
    // needed because sRecheckAt can take any value, zero included.
    if (!sRecheckSet || !before(now, sRecheckAt)) {
        sRecheckAt = now + PAD_RECHECK_MS;
        sRecheckSet = true;
        bool anyChan = false, freeSlot = false;
        for (int s = 0; s < PAD_SLOTS; s++) {
            if (s_PadRaphnet[s]) anyChan = true;
            const char *pin = g_PadOpt.pin[s];
            // A slot is free when it has no device of any kind and its pin is blank or "auto". A
            // slot pinned to something else does not trigger a search.
            if (!s_Pads[s] && !s_Joys[s] && !s_PadRaphnet[s] && (!pin[0] || SDL_strcasecmp(pin, "auto") == 0))
                freeSlot = true;
        }
        bool adapterKnown = anyChan;
        // The joystick list is walked only when no adapter channel is in use and a slot is free,
        // which keeps this periodic check cheap.
        for (int i = 0; !adapterKnown && freeSlot && i < SDL_NumJoysticks(); i++)
            adapterKnown = inputDeviceIsRaphnetClass(i) != 0;
        // With a channel already in use the look goes on indefinitely. Without one it is limited
        // by s_RaphnetOpenTries, so an adapter that does not answer is not probed forever.
        if (freeSlot && adapterKnown && (anyChan || s_RaphnetOpenTries > 0)) {
            if (portRaphnetAvailable()) {
                for (int c = 0; c < 2; c++) {
                    bool held = false;
                    // s_PadRaphnet stores the channel plus one, so zero can mean no adapter.
                    // Channel 0 is therefore held by a slot that reads 1.
                    for (int s = 0; s < PAD_SLOTS; s++) held = held || s_PadRaphnet[s] == c + 1;
                    if (held || portRaphnetPeek(c) != 1) continue;
                    portConLogf("qv: input: raphnet ch%d has a pad and no player - assigning\n", c);
                    inputAssignSlotsEx(0);
                    inputLogSlots("raphnet recheck");
                    // One assignment pass per check is enough: it may change who holds which
                    // channel, so the next channel is judged afresh at the next interval.
                    break;
                }
            } else if (s_RaphnetOpenTries > 0 && --s_RaphnetOpenTries == 0) {
                // Each unanswered check takes one try away, and this line is logged only on the
                // check that brings the count to zero. The test for a positive count keeps it from
                // going below zero.
                portConLogf("qv: input: raphnet still not answering - next look on the next hotplug or "
                            "press-to-assign\n");
            }
        }
    }
    // Runs on every call, outside the timed block.
    inputP1DeviceSettingsCheck();
}

// --- Small per-slot pieces -------------------------------------------------------------------

void inputTwinCommit(int idx, OSContPad *pad, s32 mx, s32 my, s32 lx, s32 ly, int stickWritten) {
    // Commits both sticks, exchanging them while the swap latch is armed. stickWritten tells
    // whether the caller has already stored the move stick in the pad, which decides below what
    // still has to be written.
    bool swap = latchArmed(s_PadSwapSticks[idx], nowMs());
    if (swap) {
        s32 tx = mx, ty = my;
        mx = lx, my = ly;
        lx = tx, ly = ty;
    }
    // Zero components are skipped so that a resting stick keeps what the pad already holds, such
    // as a test driver's deflection.
    if (!stickWritten) {
        if (mx) pad->stick_x = (s8)mx;
        if (my) pad->stick_y = (s8)my;
    } else if (swap) {
        // The pad already holds the stick that has just been swapped away, so both components are
        // stored even when zero. With move (60, 0) and look (0, 40), skipping zeros would leave
        // (60, 40) instead of (0, 40).
        pad->stick_x = (s8)mx;
        pad->stick_y = (s8)my;
    }
    s_PadRightX[idx] = (s8)lx;
    s_PadRightY[idx] = (s8)ly;
    s_PadHasRight[idx] = 1;
}

// Reads the device itself rather than the merged sample, so the blank logic can still see a button
// that the blank hides. Sticks do not count, and an empty or invalid slot reads as released.
int inputSlotAnyButtonDown(int slot) {
    if (slot < 0 || slot >= PAD_SLOTS) return 0;
    if (s_PadRaphnet[slot]) {
        u16 b = 0;
        s8 x, y;
        return portRaphnetPoll(s_PadRaphnet[slot] - 1, &b, &x, &y) == 1 && b != 0;
    }
    if (SDL_GameController *gc = s_Pads[slot]) {
        // The range 0 to 20 covers SDL's controller buttons from A to the touchpad. The triggers
        // are axes and count as pressed beyond half travel, whatever the configured trigger
        // threshold is.
        for (int b = 0; b <= 20; b++)
            if (SDL_GameControllerGetButton(gc, (SDL_GameControllerButton)b)) return 1;
        return SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > 16384 ||
               SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > 16384;
    }
    if (SDL_Joystick *joy = s_Joys[slot]) {
        for (int b = 0, n = SDL_JoystickNumButtons(joy); b < n; b++)
            if (SDL_JoystickGetButton(joy, b)) return 1;
        // Plain joystick axes are left out, since their rest position is unknown here. A hat
        // counts in any direction but centred.
        for (int h = 0, n = SDL_JoystickNumHats(joy); h < n; h++)
            if (SDL_JoystickGetHat(joy, h) != SDL_HAT_CENTERED) return 1;
    }
    return 0;
}

// A console-button or port-action entry held, leaving out axis bindings on
// the slot's own stick axes (a resting stick must not keep a blank alive).
static bool slotMapEntryHeld(SDL_Joystick *joy, int slot) {
    const PadMapEntry *m = s_PadMap[slot];
    auto stickAxis = [&](const PadMapEntry &e) {
        if (e.kind != 'a') return false;
        // Entries 14 and 15 are the move axes and 16 and 17 the look axes. Only the axis index is
        // compared, so a binding on either direction of such an axis is left out.
        for (int s = 14; s <= 17; s++)
            if (m[s].kind == 'a' && m[s].idx == e.idx) return true;
        return false;
    };
    // An entry is held through its main binding or any of its alternates, and the stick-axis
    // exception is applied to each binding separately. A button alternate still counts when the
    // main binding sits on a stick axis.
    auto held = [&](int e) {
        if (!stickAxis(m[e]) && inputEntryDown(joy, slot, &m[e])) return true;
        for (const auto &alt : s_PadMapAlt[slot][e])
            if (!stickAxis(alt) && inputEntryDown(joy, slot, &alt)) return true;
        return false;
    };
    // Console buttons are entries 0 to 13 and port actions start at PAD_PORT_ENTRY0. The stick
    // entries between them are skipped, so a held direction does not prolong the blank.
    for (int e = 0; e < 14; e++)
        if (held(e)) return true;
    for (int e = PAD_PORT_ENTRY0; e < PAD_MAP_ENTRIES; e++)
        if (held(e)) return true;
    return false;
}

// --- Test drivers and harnesses ----------------------------------------------------------------

static int envInt(const char *name, int *cache) {
    // -999 marks a variable not read yet, because 0 and small negative numbers are possible
    // settings. An unset variable is cached as 0, and later changes to the environment go unseen
    // until the cache is reset.
    if (*cache == -999) {
        const char *v = getenv(name);
        *cache = v ? atoi(v) : 0;
    }
    return *cache;
}

static bool envOnCached(const char *name, int *cache) {
    // A negative cache means not read yet. The test looks at the first character only, so "0" and
    // "01" are both off and "1" or "yes" is on.
    if (*cache < 0) {
        const char *v = getenv(name);
        *cache = v && v[0] != '0';
    }
    return *cache != 0;
}

static int sDriveBackFrom, sDriveBackLen;
static bool sDriveBackRead;

static void driveBackWindow(int *from, int *len) {
    if (!sDriveBackRead) {
        sDriveBackRead = true;
        sDriveBackFrom = 600;
        sDriveBackLen = 240;
        // The defaults are stored first because sscanf leaves unparsed fields alone. A value of
        // "700" thus gives a window starting at 700 with the default length of 240.
        if (const char *v = getenv("QV_DRIVEBACK")) sscanf(v, "%d,%d", &sDriveBackFrom, &sDriveBackLen);
    }
    *from = sDriveBackFrom;
    *len = sDriveBackLen;
}

static int sDriveMode = -999, sMpDrive = -1, sSkipIntro = -1;

// QV_DRIVE and QV_MPDRIVE count the game's ticks (portJoyTicksConsumed), not
// merges: merges follow the wall clock, so on a slow or loaded machine several
// fall within one tick and the windows would pass by in fewer ticks than they
// name. Every merge of a tick gives the same sample; the one thing done once,
// a slot's turn draw, happens at the first merge of its tick (or of the first
// tick after it within the turn window, should its own tick go unpolled), so
// the generator's draws come in the same order however many merges a tick
// takes.
#define MPDRIVE_PERIOD 300u
#define MPDRIVE_TURN_TICKS 70u
static u32 sMpRand = 0x12345678;
static int sMpTurn[PAD_SLOTS];
static u32 sMpTurnPeriod[PAD_SLOTS];  // 1 + the period whose turn was drawn, 0 before the first

static void mpDrive(int idx, OSContPad *pad, u32 tick) {
    // Each slot runs 137 ticks ahead of the one before it, so the players do not turn and fire in
    // step. At tick 0 slot 1 is already at phase 137, past its turn window.
    const u32 t = tick + 137u * (u32)idx;
    const u32 phase = t % MPDRIVE_PERIOD, period = t / MPDRIVE_PERIOD + 1;
    if (phase < MPDRIVE_TURN_TICKS && sMpTurnPeriod[idx] != period) {
        sMpTurnPeriod[idx] = period;
        // One generator is shared by all slots, so the order of draws matters for a repeatable
        // run. Unsigned arithmetic wraps as the generator needs, and bit 16 of the new state picks
        // the turn direction.
        sMpRand = sMpRand * 1664525u + 1013904223u;
        sMpTurn[idx] = (sMpRand >> 16 & 1) ? 45 : -45;
    }
    pad->stick_y = 70;
    pad->stick_x = (s8)(phase < MPDRIVE_TURN_TICKS ? sMpTurn[idx] : 0);
    // Fire is held for phases 0 to 179 of every 300, then released for 120 ticks. A and B are
    // short presses of three ticks, each once in 600 and half a cycle apart.
    if (phase <= 179) pad->button |= Z_TRIG;
    if (t % 600 <= 2) pad->button |= A_BUTTON;
    if (t % 600 >= 300 && t % 600 <= 302) pad->button |= B_BUTTON;
}

// QV_SKIPINTRO: A held for two ticks in every 40 from tick 80 (the legal
// screen, the logos and the intro take them until the file select, where a
// press chooses the folder under the cursor), and a picture 30 ticks after
// each press, when the screen it led to has settled. The presses go on until
// the mode select runs: how many ticks the screens before the file select
// take depends on the machine's load, so the press the file select takes
// cannot be a fixed one. Once the mode select runs, a press would choose a
// mode, so the presses end there, and two more pictures follow 60 and 90
// ticks after the last press, in case its screen is slow to show. A run that
// never gets there presses for the last time at tick 880. Ticks, not polls:
// polls follow the wall clock, so on a slow machine many of them fall within
// one tick and the presses would pass screens by unseen. Every tick is
// preceded by at least one poll, so each press and each release reaches the
// game.
#define SKIPINTRO_FIRST 61u
#define SKIPINTRO_LAST 899u
#define SKIPINTRO_PERIOD 40u
#define SKIPINTRO_SHOT_AFTER 30u
static u32 sSkipIntroShotTick, sSkipIntroLastPress;
static bool sSkipIntroEnded;

// Sets the flag that stops the presses for good, so each run logs one of the two endings once.
static void skipIntroEnd(u32 t, bool modeSelect) {
    sSkipIntroEnded = true;
    if (modeSelect)
        portConLogf("qv: skipintro: mode select at tick %u, last press at tick %u\n", t, sSkipIntroLastPress);
    else
        portConLogf("qv: skipintro: no mode select by tick %u, last press at tick %u\n", t, sSkipIntroLastPress);
}

static void skipIntroDriver(OSContPad *pad) {
    const u32 t = portJoyTicksConsumed();
    // Checked before the press below, so no A is added in the very merge that first sees the mode
    // select.
    if (!sSkipIntroEnded && get_currentmenu() == MENU_MODE_SELECT) skipIntroEnd(t, true);
    if (!sSkipIntroEnded && t > SKIPINTRO_LAST) skipIntroEnd(t, false);
    if (!sSkipIntroEnded && t >= SKIPINTRO_FIRST && t % SKIPINTRO_PERIOD <= 1) {
        pad->button |= A_BUTTON;
        // A press spans two ticks but is recorded by its first one. Ticks 80 and 81 are one press,
        // recorded as 80, which the picture times below are counted from.
        if (t % SKIPINTRO_PERIOD == 0) sSkipIntroLastPress = t;
    }
    // The presses so far came every 40 ticks up to the last one.
    const u32 pressed = t - SKIPINTRO_SHOT_AFTER;
    // The subtraction above wraps for ticks below 30, so the first test must guard the others. At
    // tick 110 pressed is 80, a recorded press, so a picture is due. The comparison with the last
    // press stops pictures for multiples of 40 after the presses have ended.
    const bool afterPress = t >= SKIPINTRO_SHOT_AFTER && pressed >= SKIPINTRO_FIRST &&
                            pressed <= sSkipIntroLastPress && pressed % SKIPINTRO_PERIOD == 0;
    const u32 last = sSkipIntroLastPress;
    // After a last press at tick 120 the regular picture falls on 150 and these two on 180 and
    // 210. If the mode select came before any press, last is 0 and there is nothing to follow up.
    const bool afterLast = sSkipIntroEnded && last != 0 &&
                           (t == last + 2 * SKIPINTRO_SHOT_AFTER || t == last + 3 * SKIPINTRO_SHOT_AFTER);
    if ((afterPress || afterLast) && t != sSkipIntroShotTick) {
        // One picture per tick, however many polls the tick takes.
        sSkipIntroShotTick = t;
        qv_shot_force = 1;
        portConLogf("qv: skipintro: picture at tick %u\n", t);
    }
}

static void testDrivers(int idx, OSContPad *pad) {
    sMergeCount[idx]++;
    const u32 k = portJoyTicksConsumed();
    // QV_MPDRIVE applies to every slot that merges and takes precedence over QV_DRIVE, which
    // drives slot 0 alone.
    if (envOnCached("QV_MPDRIVE", &sMpDrive)) {
        mpDrive(idx, pad, k);
    } else if (idx == 0 && envInt("QV_DRIVE", &sDriveMode) != 0) {
        switch (sDriveMode) {
        case 2:
            pad->stick_x = 55;
            break;
        case 3:
            // The nested remainder gives two bursts per 300 ticks: 0 to 119, and 180 to 299, which
            // fold back to 0 to 119. Fire is released only from 120 to 179, and runs on across the
            // end of the cycle.
            if ((k % 300) % 180 < 120) pad->button |= Z_TRIG;
            break;
        case 4: {
            int from, len;
            driveBackWindow(&from, &len);
            // The 64-bit casts keep the sum of start and length from overflowing and keep signed
            // settings comparable with the unsigned tick. The default 600,240 covers ticks 600 to
            // 839.
            if ((s64)from < (s64)k + 1 && (s64)k + 1 <= (s64)from + len) pad->stick_y = -70;
            break;
        }
        default:
            pad->stick_y = 70;
            if (k % 300 < 40) pad->stick_x = 35;
        }
    }
    if (idx == 0 && envOnCached("QV_SKIPINTRO", &sSkipIntro)) skipIntroDriver(pad);
    // The level's walk-to-point harness steers player 1.
    if (idx == 0 && g_PortGotoActive) {
        // Stored after the drive modes and even when zero, so the walk replaces their stick
        // entirely while their buttons stay.
        pad->stick_x = (s8)g_PortGotoStickX;
        pad->stick_y = (s8)g_PortGotoStickY;
    }
    // A test's own sample for the slot.
    pad->button |= sTestPads[idx].button;
    // A zero component leaves the value from the steps above, so a test sample can add to a driver
    // but cannot centre its stick.
    if (sTestPads[idx].stick_x) pad->stick_x = sTestPads[idx].stick_x;
    if (sTestPads[idx].stick_y) pad->stick_y = sTestPads[idx].stick_y;
}

static void layoutHarness(const char *op, const char *value) {
    char arg[64];
    snprintf(arg, sizeof arg, "%s", value);
    bool save = strcmp(op, "save") == 0, apply = strcmp(op, "apply") == 0;
    // Saving and applying work on the pad of player 1, so they need one. Deleting does not and
    // goes through without a pad.
    if ((save || apply) && !inputSlotJoystick(0) && !s_PadRaphnet[0]) {
        portConLogf("qv: input: QV_PADLAYOUT %s refused (no pad in player 1)\n", op);
        return;
    }
    int dev = portInputSlotDevice(0);
    if (save) {
        portInputLayoutSaveCurrent(dev, arg);
        return;
    }
    if (!apply && strcmp(op, "delete") != 0) return;
    // Only a saved layout can be deleted: look for that one first.
    int found = -1;
    // Apply starts at the second pass and takes the first name match in list order. Delete
    // searches the saved layouts first and falls back to the whole list only if none matches.
    // Names are compared without regard to case.
    for (int pass = apply ? 1 : 0; found < 0 && pass < 2; pass++)
        for (int i = 0; found < 0 && i < portInputLayoutCount(); i++)
            if ((pass || portInputLayoutIsUser(i)) && strcasecmp(portInputLayoutName(i), arg) == 0) found = i;
    if (apply && found < 0) portConLogf("qv: input: QV_PADLAYOUT: no layout called '%s'\n", arg);
    else if (apply) portInputLayoutApply(dev, found);
    else if (found >= 0) portInputLayoutDelete(found);
}

static void harnesses(void) {
    // Counted here for every merge of slot 0, blanked ones included. The exact comparisons below
    // make each harness fire once, with the binding at merge 30 ahead of the layout command at
    // merge 40.
    u32 n = ++sSlot0Merges;
    if (n == 30) {
        if (const char *v = getenv("QV_PADBIND")) {
            char control[32] = "", token[16] = "";
            const char *eq = strchr(v, '=');
            // Splits at the first equals sign: "x=y" gives control "x" and token "y". Without a
            // sign the whole text is the control and the token stays empty. Both are cut to fit
            // their buffers.
            snprintf(control, sizeof control, "%.*s", eq ? (int)(eq - v) : (int)strlen(v), v);
            if (eq) snprintf(token, sizeof token, "%s", eq + 1);
            if (!inputSlotJoystick(0)) {
                portConLogf("qv: input: QV_PADBIND refused (no pad in player 1)\n");
            } else {
                portConLogf("qv: input: QV_PADBIND %s = %s on player 1\n", control, token);
                char text[128];
                // The binding is read back only if setting it succeeded, so the log shows what was
                // really stored rather than what was asked for.
                if (portInputPadBindSet(1, control, token) && portInputDeviceBindText(1, control, text, sizeof text))
                    portConLogf("qv: input: %s now reads '%s'\n", control, text);
                else
                    portConLogf("qv: input: QV_PADBIND refused (no pad in player 1, or no such control)\n");
            }
        }
    }
    if (n == 40) {
        if (const char *v = getenv("QV_PADLAYOUT")) {
            char op[16];
            const char *eq = strchr(v, '=');
            snprintf(op, sizeof op, "%.*s", eq ? (int)(eq - v) : (int)strlen(v), v);
            if (strcmp(op, "list") == 0) {
                // A negative count means the layouts have not been loaded yet, and the loop would
                // then print nothing.
                if (s_LayoutCount < 0) inputLoadLayouts();
                for (int i = 0; i < s_LayoutCount; i++)
                    portConLogf("qv: input: layout %d '%s'%s\n", i, s_Layouts[i].name,
                                s_LayoutIsUser[i] ? " (saved)" : "");
            } else {
                layoutHarness(op, eq ? eq + 1 : "");
            }
        }
    }
}

// --- Read paths -----------------------------------------------------------------------------------

static s32 axisReading(SDL_Joystick *joy, int idx, const PadMapEntry &e, bool *ok) {
    // A missing axis reads as 0 with ok false, which lets the caller tell it from a centred stick.
    int axis = inputMapAxis(idx, e.idx);
    *ok = axis >= 0 && axis < SDL_JoystickNumAxes(joy);
    return *ok ? SDL_JoystickGetAxis(joy, axis) : 0;
}

static void readAdapter(int idx, OSContPad *pad) {
    u16 buttons = 0;
    s8 x = 0, y = 0;
    // Any result but 1 leaves the pad as it was, including what the test drivers put there.
    if (portRaphnetPoll(s_PadRaphnet[idx] - 1, &buttons, &x, &y) != 1) return;
    pad->button |= buttons;
    if (s_PadStickMode[idx] == PAD_STICK_CALIBRATED && g_PadOpt.calibSet[idx]) {
        // The adapter's 8-bit readings are multiplied by 256 to match the 16-bit axis range the
        // other read paths pass in: 80 becomes 20480.
        inputCalibApply(idx, (float)(x * 256), (float)(y * 256), pad);
        return;
    }
    if (x) pad->stick_x = x;
    if (y) pad->stick_y = y;
}

static void readMap(int idx, OSContPad *pad, SDL_Joystick *joy, u32 now) {
    const PadMapEntry *m = s_PadMap[idx];
    s32 clx = 0, cly = 0;
    bool hasLook = false, ok;
    for (int e = 16; e <= 17; e++) {
        if (m[e].kind != 'a') continue;
        s32 v = axisReading(joy, idx, m[e], &ok);
        if (!ok) continue;
        // A negative dir marks an inverted axis. The negation is done in 32 bits, so -32768
        // becomes 32768 without overflow.
        s32 units = inputConsoleUnits(inputAxisScaleLook(m[e].dir < 0 ? -v : v));
        (e == 16 ? clx : cly) = units;
        // Any readable look axis sets this, even at rest, because a centred second stick must
        // still be committed to replace its last value.
        hasLook = true;
    }
    bool cMute = latchArmed(s_PadRightCMute[idx], now);
    u16 bits = 0;
    // The mute reaches entries 6 to 9 only, so the other buttons work normally while the latch is
    // armed.
    for (int e = 0; e < 14; e++)
        if (inputMapEntryHeld(joy, idx, e, cMute && e >= 6 && e <= 9)) bits |= sPadMapMask[e];
    // Full console buttons pass only for a pad that portInputPadIsP64 accepts, and not during a
    // net match. In every other case the bits are cut to the port's own mask. The stick entries
    // and port actions below are not affected.
    if (portNetMatchActive() || !portInputPadIsP64(idx)) bits &= PAD_PORT_BUTTONS;
    pad->button |= bits;
    s32 mx = 0, my = 0, lx = 0, ly = 0;
    // Digital directions give full deflection, 85. Entries are visited in order, so of two
    // opposites the later one wins: 18 and 19 held together give my = -85. Entries past 25 raise
    // port actions by their offset from PAD_PORT_ENTRY0.
    for (int e = 18; e < PAD_MAP_ENTRIES; e++) {
        if (!inputMapEntryHeld(joy, idx, e, 0)) continue;
        switch (e) {
        case 18: my = 85; break;
        case 19: my = -85; break;
        case 20: mx = -85; break;
        case 21: mx = 85; break;
        case 22: ly = 85; break;
        case 23: ly = -85; break;
        case 24: lx = -85; break;
        case 25: lx = 85; break;
        default: portJoyPortPadDown(idx, e - PAD_PORT_ENTRY0);
        }
    }
    // A digital look direction replaces the analog value on its own axis only, and counts as a
    // second stick even if the map has no look axes.
    if (lx) clx = lx, hasLook = true;
    if (ly) cly = ly, hasLook = true;
    bool stickAxes = m[14].kind == 'a' && m[15].kind == 'a';
    int mode = s_PadStickMode[idx];
    if (stickAxes && mode == PAD_STICK_CALIBRATED && g_PadOpt.calibSet[idx]) {
        bool okx, oky;
        s32 rx = axisReading(joy, idx, m[14], &okx), ry = axisReading(joy, idx, m[15], &oky);
        // Calibration gets the readings as the device reports them, without applying dir or a dead
        // zone. It stores into the pad itself, so the commit below takes the result from there and
        // is told the stick is written.
        inputCalibApply(idx, (float)rx, (float)ry, pad);
        if (hasLook) inputTwinCommit(idx, pad, pad->stick_x, pad->stick_y, clx, cly, 1);
        return;
    }
    if (stickAxes && mode == PAD_STICK_RAW) {
        bool okx, oky;
        s32 rx = axisReading(joy, idx, m[14], &okx), ry = axisReading(joy, idx, m[15], &oky);
        // Raw mode applies the axis direction but no dead zone and no octagon, so the device's own
        // range reaches the sample.
        s8 x = inputRawUnits(m[14].dir < 0 ? -rx : rx), y = inputRawUnits(m[15].dir < 0 ? -ry : ry);
        if (x) pad->stick_x = x;
        if (y) pad->stick_y = y;
        if (hasLook) inputTwinCommit(idx, pad, pad->stick_x, pad->stick_y, clx, cly, 1);
        return;
    }
    s32 x = 0, y = 0;
    for (int e = 14; e <= 15; e++) {
        if (m[e].kind != 'a') continue;
        s32 v = axisReading(joy, idx, m[e], &ok);
        (e == 14 ? x : y) = inputConsoleUnits(inputAxisScale(m[e].dir < 0 ? -v : v));
    }
    // The gate shape is applied to the analog stick before the digital directions replace it, so a
    // digital press keeps its exact 85.
    inputCircleToOctagon(&x, &y);
    if (mx) x = mx;
    if (my) y = my;
    // Recorded on this path only. The calibrated and raw returns above leave the zeros written at
    // the start of the merge.
    s_PadDigMove[idx][0] = signOf(mx);
    s_PadDigMove[idx][1] = signOf(my);
    if (hasLook) {
        inputTwinCommit(idx, pad, x, y, clx, cly, 0);
    } else {
        if (x) pad->stick_x = (s8)x;
        if (y) pad->stick_y = (s8)y;
    }
}

// Look beyond half deflection gives the C buttons, unless they are muted.
static u16 lookCButtons(s32 lxRaw, s32 lyRaw, bool cMute) {
    if (cMute) return 0;
    u16 bits = 0;
    // Half deflection itself does not count: -16384 gives nothing and -16385 gives left. SDL's Y
    // axis grows downward, so negative values mean up.
    if (lxRaw < -16384) bits |= L_CBUTTONS;
    if (lxRaw > 16384) bits |= R_CBUTTONS;
    if (lyRaw < -16384) bits |= U_CBUTTONS;
    if (lyRaw > 16384) bits |= D_CBUTTONS;
    return bits;
}

static void readController(int idx, OSContPad *pad, u32 now) {
    SDL_GameController *gc = s_Pads[idx];
    auto btn = [&](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(gc, b) != 0; };
    auto axis = [&](SDL_GameControllerAxis a) { return (s32)SDL_GameControllerGetAxis(gc, a); };
    s32 th = g_PadOpt.triggerThreshold;
    u16 bits = 0;
    // Buttons share console functions: X doubles A and Y doubles B. The left trigger doubles the
    // right shoulder as R, and the right trigger fires as Z.
    if (btn(SDL_CONTROLLER_BUTTON_A) || btn(SDL_CONTROLLER_BUTTON_X)) bits |= A_BUTTON;
    if (btn(SDL_CONTROLLER_BUTTON_B) || btn(SDL_CONTROLLER_BUTTON_Y)) bits |= B_BUTTON;
    if (btn(SDL_CONTROLLER_BUTTON_START)) bits |= START_BUTTON;
    if (btn(SDL_CONTROLLER_BUTTON_LEFTSHOULDER)) bits |= L_TRIG;
    if (btn(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER) || axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT) > th) bits |= R_TRIG;
    if (axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > th) bits |= Z_TRIG;
    if (btn(SDL_CONTROLLER_BUTTON_DPAD_UP)) bits |= U_JPAD;
    if (btn(SDL_CONTROLLER_BUTTON_DPAD_DOWN)) bits |= D_JPAD;
    if (btn(SDL_CONTROLLER_BUTTON_DPAD_LEFT)) bits |= L_JPAD;
    if (btn(SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) bits |= R_JPAD;
    // This is the player's lasting setting and is separate from the timed swap in inputTwinCommit.
    // With both active the sticks are exchanged twice and end up where they started.
    bool swap = g_PadOpt.swapSticks[idx] != 0;
    s32 mxr = axis(swap ? SDL_CONTROLLER_AXIS_RIGHTX : SDL_CONTROLLER_AXIS_LEFTX);
    s32 myr = axis(swap ? SDL_CONTROLLER_AXIS_RIGHTY : SDL_CONTROLLER_AXIS_LEFTY);
    s32 lxr = axis(swap ? SDL_CONTROLLER_AXIS_LEFTX : SDL_CONTROLLER_AXIS_RIGHTX);
    s32 lyr = axis(swap ? SDL_CONTROLLER_AXIS_LEFTY : SDL_CONTROLLER_AXIS_RIGHTY);
    bits |= lookCButtons(lxr, lyr, latchArmed(s_PadRightCMute[idx], now));
    pad->button |= bits;
    // The negative factor turns SDL's downward Y into the console's upward one while scaling to
    // 85. A scaled -32768 gives 85, and 16384 gives -42 since integer division drops the fraction.
    s32 lx = inputConsoleUnits(inputAxisScaleLook(lxr)), ly = inputAxisScaleLook(lyr) * -85 / 32768;
    if (s_PadStickMode[idx] == PAD_STICK_RAW) {
        s8 x = inputRawUnits(mxr), y = inputRawUnits(-myr);
        if (x) pad->stick_x = x;
        if (y) pad->stick_y = y;
        inputTwinCommit(idx, pad, pad->stick_x, pad->stick_y, lx, ly, 1);
        return;
    }
    s32 x = inputConsoleUnits(inputAxisScale(mxr)), y = inputAxisScale(myr) * -85 / 32768;
    inputCircleToOctagon(&x, &y);
    inputTwinCommit(idx, pad, x, y, lx, ly, 0);
}

static void readJoystick(int idx, OSContPad *pad, u32 now) {
    SDL_Joystick *joy = s_Joys[idx];
    // Without a map the first ten buttons take these functions in order, whatever the device
    // prints on them. Further buttons are ignored, and a device with fewer stops at its own count.
    static const u16 kButtons[10] = {A_BUTTON, B_BUTTON, Z_TRIG,     START_BUTTON, L_TRIG,
                                     R_TRIG,   U_CBUTTONS, D_CBUTTONS, L_CBUTTONS,   R_CBUTTONS};
    int nb = SDL_JoystickNumButtons(joy), na = SDL_JoystickNumAxes(joy);
    u16 bits = 0;
    for (int b = 0; b < 10 && b < nb; b++)
        if (SDL_JoystickGetButton(joy, b)) bits |= kButtons[b];
    if (SDL_JoystickNumHats(joy) > 0) {
        Uint8 hat = SDL_JoystickGetHat(joy, 0);
        if (hat & SDL_HAT_UP) bits |= U_JPAD;
        if (hat & SDL_HAT_DOWN) bits |= D_JPAD;
        if (hat & SDL_HAT_LEFT) bits |= L_JPAD;
        if (hat & SDL_HAT_RIGHT) bits |= R_JPAD;
    }
    bool swap = g_PadOpt.swapSticks[idx] != 0;
    // An axis the device lacks reads as centred, so a one-stick device can share the code below.
    auto axis = [&](int a) { return a < na ? (s32)SDL_JoystickGetAxis(joy, a) : 0; };
    s32 mxr = axis(swap ? 2 : 0), myr = axis(swap ? 3 : 1), lxr = axis(swap ? 0 : 2), lyr = axis(swap ? 1 : 3);
    // A second stick needs all four axes. With fewer, no C buttons are derived and the second
    // stick is not committed, so s_PadHasRight stays clear.
    bool look = na > 3;
    if (look) bits |= lookCButtons(lxr, lyr, latchArmed(s_PadRightCMute[idx], now));
    pad->button |= bits;
    int mode = s_PadStickMode[idx];
    if (mode == PAD_STICK_CALIBRATED && g_PadOpt.calibSet[idx]) {
        inputCalibApply(idx, (float)mxr, (float)myr, pad);
        return;
    }
    if (mode == PAD_STICK_RAW) {
        s8 x = inputRawUnits(mxr), y = inputRawUnits(-myr);
        if (x) pad->stick_x = x;
        if (y) pad->stick_y = y;
        return;
    }
    s32 x = inputConsoleUnits(inputAxisScale(mxr)), y = inputAxisScale(myr) * -85 / 32768;
    inputCircleToOctagon(&x, &y);
    if (look) {
        inputTwinCommit(idx, pad, x, y, inputConsoleUnits(inputAxisScaleLook(lxr)),
                        inputAxisScaleLook(lyr) * -85 / 32768, 0);
    } else {
        if (x) pad->stick_x = (s8)x;
        if (y) pad->stick_y = (s8)y;
    }
}

// --- The merge --------------------------------------------------------------------------------

static void secondStickZero(int idx) { s_PadRightX[idx] = s_PadRightY[idx] = 0; }

void portInputPadMerge(int idx, OSContPad *pad) {
    if (idx < 0 || idx >= PAD_SLOTS) return;
    s_PadDigMove[idx][0] = s_PadDigMove[idx][1] = 0;
    if (!pad) return;
    // A stall of the game's polling must not run the latches out.
    u32 now = nowMs();
    // Moves armed latches on by the part of the gap beyond 50 ms. With the last merge at 1000, now
    // at 1400 and a latch at 1100, lag is 350 and the latch becomes 1450, so 50 ms remain. A latch
    // at 1300 would reach 1650 and is capped at 1550.
    if (sMergedBefore[idx] && (s32)(now - s_LastMerge[idx]) > PAD_STALL_MS) {
        u32 last = s_LastMerge[idx], lag = now - last - PAD_STALL_MS;
        for (u32 *latch : {&s_PadRightCMute[idx], &s_PadSwapSticks[idx]}) {
            // A latch that had already expired at the last merge is left alone, since moving it on
            // would arm it again.
            if (!*latch || !before(last, *latch)) continue;
            *latch += lag;
            if (before(now + PAD_LATCH_TAIL_MS, *latch)) *latch = now + PAD_LATCH_TAIL_MS;
        }
    }
    // Stored before any early return, so blanked merges count as polls and do not look like a
    // stall later.
    s_LastMerge[idx] = now;
    sMergedBefore[idx] = true;
    // The claim looks at the raw controls before any blank can hide them.
    inputP1NotePress(idx);
    if (idx == 0) harnesses();
    // While one of these is active the hold is renewed on each merge, so the five-second limit
    // starts only when it ends. Returning here also keeps the test drivers out of the sample.
    if (inputPadCaptureSlot() == idx || portInputAssignActive() || portBindCooldownActive()) {
        s_PadBlankHold[idx] = 1;
        s_PadBlankSince[idx] = now;
        secondStickZero(idx);
        return;
    }
    SDL_Joystick *joy = inputSlotJoystick(idx);
    if (s_PadBlankHold[idx]) {
        bool held = inputSlotAnyButtonDown(idx) || (joy && slotMapEntryHeld(joy, idx));
        // A button that reads down for good, as on a faulty device, would otherwise silence the
        // player forever. After the limit the pad passes through although the button is still
        // reported.
        if (held && (s32)(now - s_PadBlankSince[idx]) > PAD_BLANK_HOLD_MS) {
            portConLogf("qv: input: player %d still reads a button down %d s after an input blank - letting the pad "
                        "through\n",
                        idx + 1, 5);
            held = false;
        } else if (held) {
            secondStickZero(idx);
            return;
        }
        s_PadBlankHold[idx] = 0;
    }
    // Unlike the blank above, this waits for one control only and has no time limit. The hold
    // belongs to one slot at a time, and -1 frees it. If the slot has no joystick it is freed at
    // once.
    if (s_PadCapHold.slot == idx) {
        // The control just captured or pressed to assign stays out of the game.
        if (joy && inputEntryDown(joy, idx, &s_PadCapHold.entry)) {
            secondStickZero(idx);
            return;
        }
        s_PadCapHold.slot = -1;
    }
    if (joy) {
        // Logged once per detachment: the flag is cleared as soon as the handle reads attached
        // again. The merge carries on either way.
        if (!SDL_JoystickGetAttached(joy)) {
            if (!s_PadZombieLogged[idx])
                portConLogf("qv: input: player %d handle DETACHED with no REMOVED event - slot is dead until a "
                            "hotplug\n",
                            idx + 1);
            s_PadZombieLogged[idx] = 1;
        } else {
            s_PadZombieLogged[idx] = 0;
        }
    }
    s_PadHasRight[idx] = 0;
    // The drivers write first and the device after them. Buttons combine, while a deflected real
    // stick usually replaces the driver's value and a resting one leaves it in place.
    testDrivers(idx, pad);
    // The order sets the precedence. A custom or seeded map must come before the controller read,
    // or a mapped pad that SDL also knows as a controller would lose its map.
    if (s_PadRaphnet[idx])
        readAdapter(idx, pad);
    else if (joy && (s_PadMapCustom[idx] || s_PadMapSeeded[idx]))
        readMap(idx, pad, joy, now);
    else if (s_Pads[idx])
        readController(idx, pad, now);
    else if (s_Joys[idx])
        readJoystick(idx, pad, now);
}

void portInputPadNeutral(int idx) {
    if (idx < 0 || idx >= PAD_SLOTS) return;
    u32 now = nowMs();
    // Starts the same blank the merge uses, so a button held now stays out of the game until it is
    // released or the limit passes.
    s_PadBlankHold[idx] = 1;
    s_PadBlankSince[idx] = now;
    secondStickZero(idx);
    s_PadDigMove[idx][0] = s_PadDigMove[idx][1] = 0;
    // Armed latches are set to end 150 ms from now, which may shorten or lengthen them. Idle ones
    // stay idle.
    for (u32 *latch : {&s_PadRightCMute[idx], &s_PadSwapSticks[idx]})
        if (latchArmed(*latch, now)) *latch = now + PAD_LATCH_TAIL_MS;
}

void portInputStickGate(OSContPad *pad, int slot) {
    if (!pad) return;
    // Raw and calibrated slots keep their sample as it is. An out-of-range slot has no mode to
    // look up, so its sample is gated.
    if (slot >= 0 && slot < PAD_SLOTS &&
        (s_PadStickMode[slot] == PAD_STICK_RAW || s_PadStickMode[slot] == PAD_STICK_CALIBRATED))
        return;
    s32 x = pad->stick_x, y = pad->stick_y;
    if (x > 85) x = 85;
    if (x < -85) x = -85;
    if (y > 85) y = 85;
    if (y < -85) y = -85;
    // The clamp bounds each axis and this sum cuts the corners, giving an octagon. Full diagonal
    // 85, 85 sums to 170 and scales to 65, 65, while 85, 45 sums to exactly 130 and passes.
    // Division truncates toward zero, so the result cannot exceed the limit.
    s32 sum = (x < 0 ? -x : x) + (y < 0 ? -y : y);
    if (sum > 130) {
        x = x * 130 / sum;
        y = y * 130 / sum;
    }
    pad->stick_x = (s8)x;
    pad->stick_y = (s8)y;
}

float portInputPadActionLevel(int slot, int act) {
    if (slot < 0 || slot >= PAD_SLOTS || act < 0 || act >= PORTACT_COUNT) return 0.0f;
    SDL_Joystick *joy = inputSlotJoystick(slot);
    if (!joy) return 0.0f;
    int e = PAD_PORT_ENTRY0 + act;
    // The strongest binding wins, so a half-pulled trigger and a pressed alternate do not add up.
    // Unlike the merge this reads the device directly and does not consult the input blank.
    float level = inputEntryLevel(joy, slot, &s_PadMap[slot][e]);
    for (const auto &alt : s_PadMapAlt[slot][e]) {
        float l = inputEntryLevel(joy, slot, &alt);
        if (l > level) level = l;
    }
    return level;
}

// --- Test seams -------------------------------------------------------------------------------

void portInputTestSetPad(int slot, u16 button, s8 x, s8 y) {
    if (slot < 0 || slot >= PAD_SLOTS) return;
    // The sample stays in force for every later merge of the slot until it is replaced or reset.
    sTestPads[slot].button = button;
    sTestPads[slot].stick_x = x;
    sTestPads[slot].stick_y = y;
}

// Blanked merges are missing from this sum, because counting happens in testDrivers after the
// early returns.
u32 portInputTestMerges(void) { return sMergeCount[0] + sMergeCount[1] + sMergeCount[2] + sMergeCount[3]; }

void portInputTestArmLatches(int slot, u32 cMuteUntil, u32 swapUntil) {
    if (slot < 0 || slot >= PAD_SLOTS) return;
    // Both values are absolute times on the merge's clock, not durations, and zero disarms the
    // latch.
    s_PadRightCMute[slot] = cMuteUntil;
    s_PadSwapSticks[slot] = swapUntil;
}

void portInputTestLatches(int slot, u32 *cMuteUntil, u32 *swapUntil) {
    *cMuteUntil = s_PadRightCMute[slot];
    *swapUntil = s_PadSwapSticks[slot];
}

int portInputTestBlankHeld(int slot) { return slot >= 0 && slot < PAD_SLOTS && s_PadBlankHold[slot]; }

// Puts the merge back to its state before the first poll. Environment caches return to their
// unread marks so a test can change the variables. s_LastMerge, s_PadBlankSince and sRecheckAt may
// keep old times, since the flags cleared here stop them from being read before they are set
// again.
void portInputPadMergeTestReset(void) {
    memset(s_PadDigMove, 0, sizeof s_PadDigMove);
    memset(s_PadRightX, 0, sizeof s_PadRightX);
    memset(s_PadRightY, 0, sizeof s_PadRightY);
    memset(s_PadHasRight, 0, sizeof s_PadHasRight);
    memset(s_PadRightCMute, 0, sizeof s_PadRightCMute);
    memset(s_PadSwapSticks, 0, sizeof s_PadSwapSticks);
    memset(s_PadBlankHold, 0, sizeof s_PadBlankHold);
    memset(sMergedBefore, 0, sizeof sMergedBefore);
    memset(s_PadZombieLogged, 0, sizeof s_PadZombieLogged);
    memset(sMergeCount, 0, sizeof sMergeCount);
    memset(sTestPads, 0, sizeof sTestPads);
    sSlot0Merges = 0;
    sRecheckSet = false;
    sDriveMode = -999;
    sMpDrive = sSkipIntro = -1;
    sSkipIntroShotTick = sSkipIntroLastPress = 0;
    sSkipIntroEnded = false;
    sDriveBackRead = false;
    sMpRand = 0x12345678;
    memset(sMpTurn, 0, sizeof sMpTurn);
    memset(sMpTurnPeriod, 0, sizeof sMpTurnPeriod);
    // Chord state and the player 1 device checks and claim live outside these arrays and would
    // otherwise carry over from one test to the next.
    inputChordReset();
    inputSlotChordsReset();
    inputP1DeviceCheckTestReset();
    inputP1ClaimTestReset();
}
