// Touch input: buttons, port actions and one stick that a touch front end
// sets, merged into player 1's sample every poll. Nothing in this program sets
// them, so the state stays empty; the merge and the touch-player query are live.
#include "input_internal.h"
#include "port_console.h"
#include "port_env.h"
#include "port_input.h"
#include "port_input_settings.h"
#include "port_settings.h"
#include "game/menu/menu.h"
#include "game/player/player_input.h"

#include <string.h>

// Holds the latest touch state until portTouchSet or portTouchEnd replaces it, and portTouchMerge
// lays it over a pad sample on each call. Buttons and stick go into the sample itself, while
// actions are pressed by index through the port's bind table.
#define TOUCH_STICK_MAX 85
#define TOUCH_ACTS 10

// The position in this list is the bit number in acts, so bit 3 presses next_weapon; reordering it
// changes what callers trigger.
static const char *const sTouchActNames[TOUCH_ACTS] = {
    "reload", "use", "prev_weapon", "next_weapon", "crouch_toggle",
    "watch_prev", "watch_next", "watch_up", "watch_down", "next_inventory",
};

static u16 sButtons;
static u32 sActs;
static s8 sStickX, sStickY;
static bool sTouchUsed;
static bool sDefaultsPending;
static bool sResolved;
static int sActIdx[TOUCH_ACTS];
static int sTouchSwitch = -1;

static s8 touchClamp(int v) {
    return (s8)(v < -TOUCH_STICK_MAX ? -TOUCH_STICK_MAX : v > TOUCH_STICK_MAX ? TOUCH_STICK_MAX : v);
}

static void touchResolve(void) {
    sResolved = true;
    for (int i = 0; i < TOUCH_ACTS; i++) {
        // Stays -1 when no bind has this name, and the merge then skips the action.
        sActIdx[i] = -1;
        for (int a = 0; a < portJoyPortBindCount(); a++) {
            if (strcmp(portJoyPortBindName(a), sTouchActNames[i]) == 0) sActIdx[i] = a;
        }
    }
}

void portTouchMerge(OSContPad *pad) {
    if (sDefaultsPending) {
        // Cleared before the lookup, so the defaults are tried once even if the option is not
        // found.
        sDefaultsPending = false;
        int opt = portOptFind("auto_aim");
        if (opt >= 0 && portOptSetValue(opt, 1)) portConLogf("qv: touch: touch defaults applied (Auto-Aim on)\n");
    }
    pad->button |= sButtons;
    // A moved touch stick replaces both axes of the pad; a centred one leaves the pad's own stick
    // alone.
    if (sStickX || sStickY) {
        pad->stick_x = sStickX;
        pad->stick_y = sStickY;
    }
    if (!sActs) return;
    if (!sResolved) touchResolve();
    for (int i = 0; i < TOUCH_ACTS; i++) {
        if ((sActs & (1u << i)) && sActIdx[i] >= 0) portJoyPortPadDown(0, sActIdx[i]);
    }
}

int portTouchIsPlayer(void) {
    if (sTouchSwitch < 0) {
        const char *v = portEnvGet("QV_TOUCH");
        sTouchSwitch = v && v[0] == '1';
    }
    return sTouchSwitch || sTouchUsed;
}

void portTouchSet(u16 buttons, u32 acts, int x, int y) {
    sButtons = buttons;
    sActs = acts;
    sStickX = touchClamp(x);
    sStickY = touchClamp(y);
    // Stays set after portTouchEnd, so lifting all fingers does not end the touch player. Only
    // portTouchTestReset clears it.
    if (buttons || acts || sStickX || sStickY) sTouchUsed = true;
}

void portTouchEnd(void) {
    sButtons = 0;
    sActs = 0;
    sStickX = sStickY = 0;
}

void portTouchDefaults(void) { sDefaultsPending = true; }

void portTouchLook(int dx, int dy) { portInputTouchLook(dx, dy); }

int portTouchState(void) {
    if (!portStageRunning()) return 0;
    int bits = 1;
    if (portGameplayHasPointer()) bits |= 2;
    if (portKbmPlayerMenuOpen()) bits |= 8;
    // The result is 0 only when no stage runs; bit 0 marks a running stage.
    return bits | portKbmPlayerHudState();
}

void portTouchTestReset(void) {
    portTouchEnd();
    sTouchUsed = sDefaultsPending = sResolved = false;
    sTouchSwitch = -1;
}
