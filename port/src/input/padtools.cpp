// The pad tools that run instead of the game: list the pads with their
// default maps, capture one control as a token, calibrate a stick, pulse
// rumble. Their results go to
// standard output in the forms the settings and layout files take; every
// tool ends the process with exit code 0, also after a failure.
#include "pad_internal.h"
#include "padtools_internal.h"

#include "port_console.h"
#include "port_input.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define TOOL_WAIT_MS 10
#define CAL_STEPS 8
// With a 10 ms wait per poll this gives each step about 60 seconds, the same as the joystick
// budget below.
#define CAL_ADAPTER_POLLS 6000
#define CAL_ADAPTER_MIN 15
#define CAL_JOY_BUDGET_MS 60000
#define CAL_JOY_MIN 6000
#define CAL_JOY_BUTTONS 64
#define RUMBLE_PULSES 2
#define RUMBLE_ON_MS 1000
#define RUMBLE_OFF_MS 400
#define RUMBLE_STRENGTH 0xC000
// Longer than the 1000 ms the pulse is left on, so the motor runs until the explicit stop and does
// not time out early.
#define RUMBLE_SDL_MS 1100
#define CAP_SETTLE_PASSES 10
#define CAP_PASSES 1000
#define CAP_MOVE 16000

static void toolSleep(u32 ms) { SDL_Delay(ms); }
// Every wait in these tools goes through this pointer. The loops count passes and not clock time,
// so with a replacement that returns at once they still end after the same number of passes.
static void (*sToolWait)(u32 ms) = toolSleep;

void inputToolsTestSetWait(void (*wait)(u32 ms)) { sToolWait = wait ? wait : toolSleep; }

// Both streams are flushed before the process ends, so a result line still in the buffer reaches a
// reader on a pipe.
[[noreturn]] static void toolExit(void) {
    fflush(stdout);
    fflush(stderr);
    exit(0);
}

// "r<c>" names adapter channel c; anything else is an SDL index (a value that
// is no number is index 0).
static int toolAdapterChannel(const char *arg) { return arg[0] == 'r' ? atoi(arg + 1) : -1; }

// --- List -----------------------------------------------------------------------------------

void inputPrintDefaultMap(int index) {
    PadTokens tokens;
    // SDL must already be running. Controllers are reference counted in SDL, so the close at the
    // end gives back just this open and leaves other holders alone.
    SDL_GameController *gc = SDL_IsGameController(index) ? SDL_GameControllerOpen(index) : nullptr;
    if (gc) {
        // No slot: requested layouts do not apply.
        printf("qv: padlayout %d %s\n", index, inputDefaultTokensForSlot(-1, gc, tokens));
    } else {
        // Without a controller mapping the first 18 entries take the raw fallback tokens and the
        // rest are marked unbound with "-".
        for (int e = 0; e < PAD_MAP_ENTRIES; e++)
            snprintf(tokens[e], PAD_TOKEN_MAX, "%s", e < 18 ? sPadRawFallback[e] : "-");
    }
    printf("qv: padmap %d", index);
    for (int e = 0; e < PAD_MAP_ENTRIES; e++) printf(" %s=%s", sPadMapNames[e], tokens[e]);
    printf("\n");
    if (gc) SDL_GameControllerClose(gc);
}

// Both an empty token and a lone "-" mean unbound; a longer token that starts with "-" counts as
// bound.
static bool tokenBound(const char *t) { return t[0] && !(t[0] == '-' && !t[1]); }

// The "qv: padnames" and "qv: padsdl" lines of a game controller.
static void toolPrintControllerNames(int index, SDL_GameController *gc) {
    int style = inputPadStyle(gc);
    char tok[PAD_TOKEN_MAX];
    printf("qv: padnames %d", index);
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; b++) {
        SDL_GameControllerButtonBind bind = SDL_GameControllerGetBindForButton(gc, (SDL_GameControllerButton)b);
        const char *name = inputPadButtonName(style, b);
        // A button is left out when the device does not bind it or the pad's style has no name for
        // it. The "|" between entries lets a name contain spaces.
        if (bind.bindType == SDL_CONTROLLER_BINDTYPE_NONE || !name) continue;
        inputBindToken(tok, bind, 1);
        printf("|%s=%s", tok, name);
    }
    for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; a++) {
        for (int dir = -1; dir <= 1; dir += 2) {
            // The triggers come last in SDL's axis order and rest at 0, so they have only a
            // positive direction. Sticks get one entry for each half.
            if (a >= SDL_CONTROLLER_AXIS_TRIGGERLEFT && dir < 0) continue;
            inputAxisToken(gc, (SDL_GameControllerAxis)a, dir, tok);
            const char *name = inputPadAxisName(style, a, dir);
            if (tokenBound(tok) && name) printf("|%s=%s", tok, name);
        }
    }
    printf("\n");
    // The same bindings again, now under SDL's own control names and without the style's names, so
    // a button with no label in the style still shows up here.
    printf("qv: padsdl %d", index);
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; b++) {
        SDL_GameControllerButtonBind bind = SDL_GameControllerGetBindForButton(gc, (SDL_GameControllerButton)b);
        if (bind.bindType == SDL_CONTROLLER_BINDTYPE_NONE) continue;
        inputBindToken(tok, bind, 1);
        printf(" %s=%s", SDL_GameControllerGetStringForButton((SDL_GameControllerButton)b), tok);
    }
    for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; a++) {
        const char *name = SDL_GameControllerGetStringForAxis((SDL_GameControllerAxis)a);
        if (a >= SDL_CONTROLLER_AXIS_TRIGGERLEFT) {
            inputAxisToken(gc, (SDL_GameControllerAxis)a, 1, tok);
            if (tokenBound(tok)) printf(" %s=%s", name, tok);
            continue;
        }
        // Each half of a stick axis gets its own sign after the name, so leftx gives leftx- and
        // leftx+, while a trigger above is printed without one.
        for (int dir = -1; dir <= 1; dir += 2) {
            inputAxisToken(gc, (SDL_GameControllerAxis)a, dir, tok);
            if (tokenBound(tok)) printf(" %s%c=%s", name, dir < 0 ? '-' : '+', tok);
        }
    }
    printf("\n");
}

void inputListPads(void) {
    portRaphnetProbeMode();
    inputBackendHints();
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        printf("qv: pads 0 (SDL: %s)\n", SDL_GetError());
        return;
    }
    // The mappings have to be loaded before the loop, because they decide whether
    // SDL_IsGameController calls a device mapped or raw.
    inputLoadMappingDb();
    SDL_GameControllerUpdate();
    int n = SDL_NumJoysticks();
    printf("qv: pads %d\n", n);
    for (int i = 0; i < n; i++) {
        // A GUID prints as 32 hex digits, plus the terminating zero.
        char guid[33];
        SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(i), guid, sizeof guid);
        bool mapped = SDL_IsGameController(i);
        const char *name = mapped ? SDL_GameControllerNameForIndex(i) : SDL_JoystickNameForIndex(i);
        printf("qv: pad %d guid=%s %s name=%s\n", i, guid, mapped ? "mapped" : "raw", name ? name : "?");
        inputPrintDefaultMap(i);
        // A raw device has no controller bindings to name, so its default map is its last line.
        if (!mapped) continue;
        if (SDL_GameController *gc = SDL_GameControllerOpen(i)) {
            toolPrintControllerNames(i, gc);
            SDL_GameControllerClose(gc);
        }
    }
    if (portRaphnetAvailable())
        for (int c = 0; c < 2; c++)
            printf("qv: rpad %d %s name=%s\n", c, portRaphnetPeek(c) == 1 ? "present" : "empty", portRaphnetName());
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// --- Capture --------------------------------------------------------------------------------

static void capPump(void) {
    SDL_PumpEvents();
    SDL_JoystickUpdate();
}

// One pass over the device: true with the result printed, or false to keep
// waiting (re-baselined when several raw axes moved at once, or one jumped
// from 0 to a full end as an untouched trigger does).
static bool capPass(SDL_Joystick *joy, SDL_GameController *gc, PadBaseline &b) {
    // Buttons win over hats, and both win over axes. The first new button or hat is only
    // remembered while the scan goes on, so everything that moved is logged before a result is
    // chosen.
    int button = -1, hat = -1;
    for (int i = 0; i < b.nb; i++) {
        // A button that was down when the baseline was taken is ignored, so one held from the
        // start cannot end the capture.
        if (!SDL_JoystickGetButton(joy, i) || b.btn[i]) continue;
        portConLogf("qv: capture: button %d down\n", i);
        if (button < 0) button = i;
    }
    for (int i = 0; i < b.nh; i++) {
        int v = SDL_JoystickGetHat(joy, i);
        // Only a new direction counts. A hat held at the start and then let go returns to centre,
        // which is a change but no press.
        if (v == b.hat[i] || v == SDL_HAT_CENTERED) continue;
        portConLogf("qv: capture: hat %d = %d\n", i, v);
        if (hat < 0) hat = i;
    }
    // On a mapped pad the axes are read through the controller, where a trigger rests at 0
    // whatever its raw axis reports. The raw axis loop below is then skipped.
    if (gc) {
        for (int i = 0; i < SDL_CONTROLLER_AXIS_MAX; i++) {
            int v = SDL_GameControllerGetAxis(gc, (SDL_GameControllerAxis)i), base = b.gcAxis[i];
            if (abs(v - base) <= CAP_MOVE) continue;
            const char *name = SDL_GameControllerGetStringForAxis((SDL_GameControllerAxis)i);
            portConLogf("qv: capture: sdl axis %s %d -> %d\n", name ? name : "?", base, v);
            char tok[PAD_TOKEN_MAX];
            inputAxisToken(gc, (SDL_GameControllerAxis)i, v > base ? 1 : -1, tok);
            // An axis without a binding yields "-" and cannot be a result, so the scan moves on. A
            // pressed button or hat also keeps the axis from being printed.
            if (strcmp(tok, "-") != 0 && button < 0 && hat < 0) {
                printf("qv: capture %s\n", tok);
                return true;
            }
        }
    }
    int moved = 0, jumped = 0, first = -1;
    bool rise = false;
    for (int i = 0; !gc && i < b.na; i++) {
        int v = SDL_JoystickGetAxis(joy, i), base = b.axis[i];
        if (abs(v - base) <= CAP_MOVE) continue;
        portConLogf("qv: capture: axis %d %d -> %d\n", i, base, v);
        moved++;
        // SDL may report 0 for an axis until its first event. A trigger that really rests at
        // -32768 then seems to leap from 0 to -32768 without being touched.
        if (base == 0 && (v == -32768 || v == 32767)) jumped++;
        if (first < 0) {
            first = i;
            rise = v > base;
        }
    }
    if (button >= 0) {
        printf("qv: capture b%d\n", button);
        return true;
    }
    if (hat >= 0) {
        printf("qv: capture h%d%c\n", hat, inputHatLetter(SDL_JoystickGetHat(joy, hat)));
        return true;
    }
    // Just one moved axis is clear enough to accept. With a base of 0, a value of 16000 is still
    // ignored and 16001 on axis 2 gives "a2+".
    if (moved == 1 && !jumped) {
        printf("qv: capture a%d%c\n", first, rise ? '+' : '-');
        return true;
    }
    if (moved) {
        portConLogf("qv: capture: %d axes settled - re-baselining, keep waiting\n", moved);
        // The new resting values become the base, so the same jump is not seen again. A trigger
        // re-based at -32768 and then pulled to 0 has moved 32768 upwards and is accepted. Only
        // raw devices get here, hence the null controller.
        padBaselineTake(joy, nullptr, &b);
    }
    return false;
}

void inputCapturePad(const char *arg) {
    inputBackendHints();
    // Video is asked for first and dropped if it will not start. The variable keeps the flags that
    // did start, so the quit at the end matches them.
    Uint32 sdl = SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK | SDL_INIT_VIDEO;
    if (SDL_InitSubSystem(sdl) != 0) {
        sdl = SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK;
        if (SDL_InitSubSystem(sdl) != 0) {
            printf("qv: capture none\n");
            return;
        }
    }
    inputLoadMappingDb();
    capPump();
    // Adapter channels are not recognised here: "r1" is no number and reads as index 0.
    int index = atoi(arg);
    SDL_Joystick *joy = SDL_JoystickOpen(index);
    SDL_GameController *gc = joy && SDL_IsGameController(index) ? SDL_GameControllerOpen(index) : nullptr;
    bool got = false;
    if (joy) {
        // Ten passes of 10 ms let the first device reports arrive, so that they become part of the
        // baseline and are not mistaken for input.
        for (int i = 0; i < CAP_SETTLE_PASSES; i++) {
            capPump();
            sToolWait(TOOL_WAIT_MS);
        }
        capPump();
        PadBaseline base;
        padBaselineTake(joy, gc, &base);
        const char *name = SDL_JoystickName(joy);
        portConLogf("qv: capture: device %s: %d buttons %d axes %d hats%s, waiting\n", name ? name : "?", base.nb,
                    base.na, base.nh, gc ? " (mapped: axes via GameController)" : "");
        // At 10 ms a pass the user has about 10 seconds; after that the result is "none".
        for (int pass = 0; pass < CAP_PASSES && !got; pass++) {
            sToolWait(TOOL_WAIT_MS);
            capPump();
            got = capPass(joy, gc, base);
        }
    }
    if (!got) printf("qv: capture none\n");
    if (gc) SDL_GameControllerClose(gc);
    if (joy) SDL_JoystickClose(joy);
    SDL_QuitSubSystem(sdl);
}

// --- Calibrate ------------------------------------------------------------------------------

static const char *const kCalSteps[CAL_STEPS] = {"RIGHT", "UP-RIGHT", "UP",   "UP-LEFT",
                                                 "LEFT",  "DOWN-LEFT", "DOWN", "DOWN-RIGHT"};

static void toolLine(const char *fmt, int a, int b, int c) {
    printf(fmt, a, b, c);
    fflush(stdout);
}

// One step on an adapter channel: a press counts only after every button
// was released, with the stick away from centre.
static bool calAdapterStep(int chan, int *x, int *y) {
    // Starting unarmed keeps a button still held from the previous step from answering this one as
    // well.
    bool armed = false;
    for (int i = 0; i < CAL_ADAPTER_POLLS; i++) {
        u16 b = 0;
        s8 sx = 0, sy = 0;
        // A failed poll changes nothing and just uses up one pass. A press with the stick near
        // centre does not disarm either, so pushing the stick out while still holding the button
        // completes the step.
        if (portRaphnetPoll(chan, &b, &sx, &sy) == 1) {
            if (!b) {
                armed = true;
            } else if (armed && (abs(sx) > CAL_ADAPTER_MIN || abs(sy) > CAL_ADAPTER_MIN)) {
                *x = sx * 256;
                *y = sy * 256;
                // The factor 256 brings the adapter's 8-bit reading to the 16-bit range of an SDL
                // axis: 80 becomes 20480 and -128 becomes -32768.
                return true;
            }
        }
        sToolWait(TOOL_WAIT_MS);
    }
    return false;
}

static bool joyAnyButton(SDL_Joystick *joy) {
    int n = SDL_JoystickNumButtons(joy);
    for (int b = 0; b < n && b < CAL_JOY_BUTTONS; b++)
        if (SDL_JoystickGetButton(joy, b)) return true;
    return false;
}

// The same release-then-press rule as on the adapter, but the values are stored as SDL gives them.
// Axes 0 and 1 are taken as the stick, and either one beyond 6000 is enough.
static bool calJoyStep(SDL_Joystick *joy, int *x, int *y) {
    bool released = false;
    // The budget adds up the waits only, so it comes to 6000 passes and the time spent reading the
    // device is not counted.
    for (int spent = 0; spent < CAL_JOY_BUDGET_MS; spent += TOOL_WAIT_MS) {
        SDL_JoystickUpdate();
        bool down = joyAnyButton(joy);
        if (!released) {
            released = !down;
        } else if (down) {
            int ax = SDL_JoystickGetAxis(joy, 0), ay = SDL_JoystickGetAxis(joy, 1);
            if (abs(ax) > CAL_JOY_MIN || abs(ay) > CAL_JOY_MIN) {
                *x = ax;
                *y = ay;
                return true;
            }
        }
        sToolWait(TOOL_WAIT_MS);
    }
    return false;
}

// The SDL subsystems started for a joystick (with video when it starts), 0
// when none would.
static Uint32 toolSdlJoystickUp(void) {
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_VIDEO) == 0) return SDL_INIT_JOYSTICK | SDL_INIT_VIDEO;
    return SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0 ? SDL_INIT_JOYSTICK : 0;
}

// The joystick is closed before its subsystem goes down. A null joystick and flags of 0 are both
// accepted, so each way out of the calibration can call this, including the adapter's.
static void calJoyDone(SDL_Joystick *joy, Uint32 sdl) {
    if (joy) SDL_JoystickClose(joy);
    if (sdl) SDL_QuitSubSystem(sdl);
}

void inputCalibratePad(const char *arg) {
    // -1 selects SDL; "r1" gives channel 1, and a bare "r" gives channel 0.
    int chan = toolAdapterChannel(arg);
    SDL_Joystick *joy = nullptr;
    Uint32 sdl = 0;
    if (chan >= 0) {
        portRaphnetProbeMode();
        if (!portRaphnetAvailable()) {
            printf("qv: calibrate none\n");
            return;
        }
    } else {
        sdl = toolSdlJoystickUp();
        if (sdl) {
            SDL_PumpEvents();
            SDL_JoystickUpdate();
            joy = SDL_JoystickOpen(atoi(arg));
        }
        if (!joy) {
            printf("qv: calibrate none\n");
            calJoyDone(joy, sdl);
            return;
        }
    }
    int xs[CAL_STEPS], ys[CAL_STEPS];
    for (int s = 0; s < CAL_STEPS; s++) {
        printf("qv: calibrate step %d %s\n", s, kCalSteps[s]);
        // Flushed at once, because a program that shows these prompts through a pipe must see the
        // direction before the user can act on it.
        fflush(stdout);
        // A null joystick means the adapter here, since a failed SDL open has already returned
        // above.
        bool got = joy ? calJoyStep(joy, &xs[s], &ys[s]) : calAdapterStep(chan, &xs[s], &ys[s]);
        // One step that times out ends the whole calibration; the steps already reported do not
        // lead to a "done" line.
        if (!got) {
            printf("qv: calibrate none\n");
            calJoyDone(joy, sdl);
            return;
        }
        toolLine("qv: calibrate got %d %d %d\n", s, xs[s], ys[s]);
    }
    printf("qv: calibrate done ");
    // Eight x,y pairs in step order, from RIGHT counter-clockwise, all joined by commas into one
    // list of 16 numbers.
    for (int s = 0; s < CAL_STEPS; s++) printf("%s%d,%d", s ? "," : "", xs[s], ys[s]);
    printf("\n");
    calJoyDone(joy, sdl);
}

// --- Rumble ---------------------------------------------------------------------------------

static void rumbleAdapter(int chan) {
    if (!portRaphnetAvailable()) {
        printf("qv: rumbletest: no raphnet adapter\n");
        return;
    }
    portRaphnetPoll(chan, nullptr, nullptr, nullptr);
    for (int i = 0; i < RUMBLE_PULSES; i++) {
        // The call is an argument of the print, so the motor starts first and the line then shows
        // its result.
        printf("qv: rumbletest: ON  -> %d\n", portRaphnetRumble(chan, 1));
        fflush(stdout);
        sToolWait(RUMBLE_ON_MS);
        printf("qv: rumbletest: OFF -> %d\n", portRaphnetRumble(chan, 0));
        fflush(stdout);
        sToolWait(RUMBLE_OFF_MS);
    }
    printf("qv: rumbletest: done (0 = sent, or queued for the poller; -1 = no vek/error)\n");
}

static void rumbleJoystick(int index) {
    inputBackendHints();
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        printf("qv: rumbletest: SDL init failed: %s\n", SDL_GetError());
        return;
    }
    // There is no second numbering of the devices here to look the pad up
    // in again: the index stays.
    printf("qv: rumbletest: pad %d (vid %04x pid %04x) keeps its index\n", index,
           SDL_JoystickGetDeviceVendor(index), SDL_JoystickGetDeviceProduct(index));
    SDL_Joystick *joy = SDL_JoystickOpen(index);
    if (!joy) {
        printf("qv: rumbletest: no controller at index %d (%s)\n", index, SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        return;
    }
    char guid[33];
    SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(joy), guid, sizeof guid);
    const char *name = SDL_JoystickName(joy);
    printf("qv: rumbletest: pad %d '%s' guid=%s\n", index, name ? name : "?", guid);
    for (int i = 0; i < RUMBLE_PULSES; i++) {
        // SDL returns 0 on success. Otherwise its error text is added to the line, and the pulses
        // go on all the same.
        int r = SDL_JoystickRumble(joy, RUMBLE_STRENGTH, RUMBLE_STRENGTH, RUMBLE_SDL_MS);
        printf("qv: rumbletest: ON  -> %d%s%s\n", r, r ? " " : "", r ? SDL_GetError() : "");
        fflush(stdout);
        sToolWait(RUMBLE_ON_MS);
        // Strength 0 stops the motor now, as the effect would otherwise run on for another 100 ms.
        SDL_JoystickRumble(joy, 0, 0, 0);
        printf("qv: rumbletest: OFF\n");
        fflush(stdout);
        sToolWait(RUMBLE_OFF_MS);
    }
    printf("qv: rumbletest: done\n");
    SDL_JoystickClose(joy);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// The "r" prefix alone picks the path; the adapter path starts no SDL subsystem.
void inputRumbleTest(const char *arg) {
    int chan = toolAdapterChannel(arg);
    if (chan >= 0)
        rumbleAdapter(chan);
    else
        rumbleJoystick(atoi(arg));
}

// --- Entry points ---------------------------------------------------------------------------

void portInputListPadsAndExit(void) {
    inputListPads();
    toolExit();
}
// The value is read without a null check, so the caller must pass a string. The same holds for the
// two tools below.
void portInputCapturePadAndExit(const char *value) {
    inputCapturePad(value);
    toolExit();
}
void portInputCalibratePadAndExit(const char *value) {
    inputCalibratePad(value);
    toolExit();
}
void portInputRumbleTestAndExit(const char *value) {
    inputRumbleTest(value);
    toolExit();
}
