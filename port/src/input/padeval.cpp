// Evaluation of single pad map bindings and the axis arithmetic: dead zone,
// rescale and gain, raw units, the console's octagon, the calibration fan,
// the learnt rest of each raw axis (which tells triggers from sticks), the
// held test and analog level of a binding, the stick swap and the filter
// that keeps the overlay's button chord away from the game.
#include "pad_internal.h"
#include "input_internal.h"
#include "port_console.h"

#include <math.h>
#include <string.h>

// Console targets of the eight calibration directions, right first, counter-clockwise.
static const s16 sCalibIdeal[8][2] = {{85, 0},  {65, 65},   {0, 85},  {-65, 65},
                                      {-85, 0}, {-65, -65}, {0, -85}, {65, -65}};

static struct {
    // Tick at which each chord button went down, or 0 while it is up; index 0 and 1 follow the
    // order of the chord array in chordFilter.
    u32 since[2];
    // Tick at which the replayed tap ends, or 0 for none.
    u32 tapUntil[2];
    // Set once both buttons were down together and kept until both are up.
    int fired;
} s_Chord[PAD_SLOTS];
// An entry is valid only when its bit in s_PadAxisRestSeen is set.
static s16 s_PadAxisRest[PAD_SLOTS][PAD_AXES_LEARNT];

void inputChordReset(void) {
    memset(s_Chord, 0, sizeof s_Chord);
    for (int s = 0; s < PAD_SLOTS; s++) inputChordForget(s);
}

// The signed difference keeps this right when the tick counter wraps: 0xFFFFFFF0 counts as before
// 0x10, the difference being -32. The two times must lie less than 2^31 ticks apart.
static inline bool timeBefore(u32 a, u32 b) { return (s32)(a - b) < 0; }

// --- Axis arithmetic ----------------------------------------------------------------

s32 inputAxisScaleDz(s32 x, s32 dz) {
    s32 a = x < 0 ? -x : x;
    if (a > 32767) a = 32767;
    if (a < dz) return 0;
    s32 t = x >= 0 ? x - dz : x + dz;
    // The dead zone is taken off and the remainder stretched, so output starts near 0 at its edge
    // without a jump. With dz 8192, x 20480 leaves 12288, and 12288 * 32768 / 24576 is 16384
    // before the gain. dz must stay below 32768, or the divisor reaches zero.
    t = (s32)((s64)t * 32768 / (32768 - dz));
    float r = (float)t * g_PadOpt.stickScale;
    if (r > 32767.0f) return 32767;
    if (r < -32768.0f) return -32768;
    return (s32)r;
}

s32 inputAxisScale(s32 x) { return inputAxisScaleDz(x, g_PadOpt.deadzone); }
s32 inputAxisScaleLook(s32 x) { return inputAxisScaleDz(x, g_PadOpt.deadzoneLook); }

s8 inputRawUnits(s32 axis) {
    // Kept out of the division, which would give -128; the result stays within -127 to 127. An
    // axis at 20480 gives 80.
    if (axis <= -32768) return -127;
    if (axis >= 32768) return 127;
    return (s8)(axis / 256);
}

static s32 roundAway(double v) { return (s32)(v < 0 ? v - 0.5 : v + 0.5); }

void inputCircleToOctagon(s32 *x, s32 *y) {
    double fx = *x, fy = *y;
    double r = sqrt(fx * fx + fy * fy);
    // Also keeps a centred stick from dividing by zero below.
    if (r < 1.0) return;
    double ax = fabs(fx), ay = fabs(fy);
    // k1 and k2 are the octagon's limits along this direction, from its straight sides and its
    // slanted ones; the smaller is where the ray leaves it. On an axis the factor is 1, so (80, 0)
    // stays. At (60, 60) it is about 1.08, which gives (65, 65).
    double k1 = 85.0 * r / (ax > ay ? ax : ay);
    double k2 = 130.0 * r / (ax + ay);
    double k = (k1 < k2 ? k1 : k2) / 85.0;
    *x = roundAway(fx * k);
    *y = roundAway(fy * k);
}

// Finds the pair of neighbouring calibrated directions that encloses the stick, writes the stick
// as u times one plus w times the other, and applies the same weights to the console targets.
// Inside the dead zone, or if no pair fits, pad is left unchanged.
void inputCalibApply(int idx, float rx, float ry, OSContPad *pad) {
    if (idx < 0 || idx >= PAD_SLOTS || !pad) return;
    float dz = (float)g_PadOpt.deadzone;
    if (dz * dz > rx * rx + ry * ry) return;
    const s16 (*cal)[2] = g_PadOpt.calib[idx];
    for (int i = 0; i < 8; i++) {
        int j = (i + 1) % 8;
        float ax = cal[i][0], ay = cal[i][1], bx = cal[j][0], by = cal[j][1];
        float det = ax * by - ay * bx;
        // Neighbours that are zero or lie on one line span no sector, and dividing by their
        // determinant would be meaningless.
        if (det > -1.0f && det < 1.0f) continue;
        // For neighbours (20000, 0) and (15000, 15000) and a stick outside the dead zone at
        // (17500, 7500), u and w are both 0.5. Between the targets (85, 0) and (65, 65) that gives
        // (75, 32), the fraction being cut off.
        float u = (by * rx - bx * ry) / det;
        float w = (ax * ry - ay * rx) / det;
        if (u < 0.0f || w < 0.0f) continue;
        // A stick pushed past the line between the two calibrated points is brought back onto it,
        // so the output does not exceed the targets.
        if (u + w > 1.0f) {
            float s = u + w;
            u /= s;
            w /= s;
        }
        pad->stick_x = (s8)(s32)(sCalibIdeal[i][0] * u + sCalibIdeal[j][0] * w);
        pad->stick_y = (s8)(s32)(sCalibIdeal[i][1] * u + sCalibIdeal[j][1] * w);
        return;
    }
}

// --- Learnt rests ------------------------------------------------------------------------

// The raw axis of a half-axis trigger in the mapping (",lefttrigger:+a5"), or -1.
static int halfAxisTrigger(const char *mapping, const char *field) {
    const char *p = strstr(mapping, field);
    if (!p) return -1;
    p += strlen(field);
    // A trigger mapped to a full axis, such as "a5", has no sign and gives -1. The digit loop
    // below stops once n reaches 1000, so a long number cannot overflow.
    if ((p[0] != '+' && p[0] != '-') || p[1] != 'a' || p[2] < '0' || p[2] > '9') return -1;
    int n = 0;
    for (p += 2; *p >= '0' && *p <= '9' && n < 1000; p++) n = n * 10 + (*p - '0');
    return n;
}

// The rest is fixed on the first call for an axis and kept until the device is opened or closed
// again, so the first reading matters.
s32 inputAxisRest(int idx, int axis, s32 now) {
    if (idx < 0 || idx >= PAD_SLOTS || axis < 0 || axis >= PAD_AXES_LEARNT) return 0;
    if (s_PadAxisRestSeen[idx] >> axis & 1) return s_PadAxisRest[idx][axis];
    int trig = inputAxisTriggerByMapping(idx, axis);
    s32 rest;
    if (trig == 0) {
        rest = 0;
    } else if (trig == 1 && now >= -23999 && now <= 23999) {
        // A mapped trigger first read near the centre would pass for a stick, so its rest is taken
        // to be the low end. A half-axis trigger really does rest there and keeps its reading.
        rest = -32768;
        if (char *mapping = SDL_GameControllerMapping(s_Pads[idx])) {
            int half = halfAxisTrigger(mapping, ",lefttrigger:");
            if (half < 0) half = halfAxisTrigger(mapping, ",righttrigger:");
            if (half == axis) rest = now;
            SDL_free(mapping);
        }
    } else {
        rest = now;
    }
    s_PadAxisRest[idx][axis] = (s16)rest;
    s_PadAxisRestSeen[idx] |= 1u << axis;
    if (rest < -23999 || rest > 23999) {
        int th = g_PadOpt.triggerThreshold;
        portConLogf("qv: input: player %d axis %d rests at %d - trigger, gates at trigger_threshold %d (%d%% of the "
                    "pull)\n",
                    idx + 1, axis, (int)rest, th, (th * 100 + 16383) / 32767);
    }
    return rest;
}

// --- Held test and level -----------------------------------------------------------------

int inputMapAxis(int idx, int axis) {
    if (idx < 0 || idx >= PAD_SLOTS || !g_PadOpt.swapSticks[idx]) return axis;
    const PadMapEntry *m = s_PadMap[idx];
    // Swapping needs two complete sticks: if one of the four entries is not an axis, nothing is
    // swapped. With entries 14 to 17 on axes 0, 1, 3 and 4, a request for axis 0 reads 3 and one
    // for 4 reads 1; other axes, such as triggers, pass through.
    for (int e = 14; e <= 17; e++)
        if (m[e].kind != 'a') return axis;
    if (axis == m[14].idx) return m[16].idx;
    if (axis == m[16].idx) return m[14].idx;
    if (axis == m[15].idx) return m[17].idx;
    if (axis == m[17].idx) return m[15].idx;
    return axis;
}

// The overlay chord (BACK + START, or both stick clicks) never reaches the
// game; a lone tap of either button arrives as an 80 ms press after release,
// a hold from 120 ms on.
// The raw buttons of a slot's two chord buttons, looked up once per
// controller and chord choice: every button binding asks for them.
static struct {
    SDL_GameController *gc;
    SDL_Joystick *joy;
    int mode;
    // -1 where the controller's mapping does not bind the chord button to a raw button; it then
    // matches no binding.
    int raw[2];
} sChordRaw[PAD_SLOTS];

void inputChordForget(int slot) {
    // Clearing gc is enough: the next chordFilter call sees a different controller and looks
    // everything up again.
    if (slot >= 0 && slot < PAD_SLOTS) sChordRaw[slot].gc = nullptr;
}

static int chordFilter(SDL_Joystick *joy, int idx, int raw, int state) {
    int mode = SDL_AtomicGet(&g_PadOpt.overlayPad);
    if ((mode != 0 && mode != 1) || idx < 0 || idx >= PAD_SLOTS || !s_Pads[idx]) return state;
    SDL_GameController *gc = s_Pads[idx];
    const SDL_GameControllerButton chord[2] = {
        mode == 0 ? SDL_CONTROLLER_BUTTON_BACK : SDL_CONTROLLER_BUTTON_LEFTSTICK,
        mode == 0 ? SDL_CONTROLLER_BUTTON_START : SDL_CONTROLLER_BUTTON_RIGHTSTICK};
    auto &cr = sChordRaw[idx];
    if (cr.gc != gc || cr.mode != mode) {
        cr.gc = gc;
        cr.mode = mode;
        cr.joy = SDL_GameControllerGetJoystick(gc);
        for (int i = 0; i < 2; i++) {
            SDL_GameControllerButtonBind b = SDL_GameControllerGetBindForButton(gc, chord[i]);
            cr.raw[i] = b.bindType == SDL_CONTROLLER_BINDTYPE_BUTTON ? b.value.button : -1;
        }
    }
    if (cr.joy != joy) return state;
    int k = cr.raw[0] == raw ? 0 : cr.raw[1] == raw ? 1 : -1;
    if (k < 0) return state;
    // Both buttons are read directly, so a binding for either one notices the chord, whichever is
    // evaluated first.
    int held[2] = {SDL_GameControllerGetButton(gc, chord[0]), SDL_GameControllerGetButton(gc, chord[1])};
    auto &c = s_Chord[idx];
    if (held[0] && held[1]) {
        c.fired = 1;
        memset(c.since, 0, sizeof c.since);
        memset(c.tapUntil, 0, sizeof c.tapUntil);
        return 0;
    }
    if (c.fired) {
        memset(c.since, 0, sizeof c.since);
        memset(c.tapUntil, 0, sizeof c.tapUntil);
        // Letting go of one button first must not send the other to the game, so both stay silent
        // until neither is held.
        if (!held[0] && !held[1]) c.fired = 0;
        return 0;
    }
    u32 now = g_PortInputSdl->getTicks();
    if (held[k]) {
        // Zero means "not held", so a press at tick 0 is stored as 1.
        if (!c.since[k]) c.since[k] = now ? now : 1;
        return (s32)(now - c.since[k]) <= 119 ? 0 : state;
    }
    // A press at 1000 released at 1050 is replayed until 1130. Clearing since right after arms the
    // replay only once per press.
    if (c.since[k] && (s32)(now - c.since[k]) <= 139) c.tapUntil[k] = now + 80;
    c.since[k] = 0;
    return (c.tapUntil[k] && timeBefore(now, c.tapUntil[k])) ? 1 : state;
}

// The rest of an axis for the trigger tests; 0 (a plain stick) where none is learnt.
static s32 restFor(int idx, int axis, s32 v) {
    if (idx < 0 || idx >= PAD_SLOTS || axis < 0 || axis >= PAD_AXES_LEARNT) return 0;
    return inputAxisRest(idx, axis, v);
}

int inputEntryDown(SDL_Joystick *joy, int idx, const PadMapEntry *e) {
    if (!joy || !e) return 0;
    switch (e->kind) {
    case 'b':
        return chordFilter(joy, idx, e->idx, SDL_JoystickGetButton(joy, e->idx) != 0);
    case 'h':
        return (SDL_JoystickGetHat(joy, e->idx) & e->dir) != 0;
    case 'a': {
        int axis = inputMapAxis(idx, e->idx);
        s32 v = SDL_JoystickGetAxis(joy, axis);
        s32 rest = restFor(idx, axis, v);
        s32 th = g_PadOpt.triggerThreshold;
        if (rest < -23999) {
            // Travel is measured from the rest and scaled to 0..32767, so triggerThreshold means
            // the same for any resting point. From a rest of -32768, a reading of 0 is 16383,
            // about half the pull.
            if (e->dir > 0) return (s64)(v - rest) * 32767 / (32767 - rest) > th;
            return v < -16384;
        }
        // The mirror case: a trigger that rests at the high end and is pulled towards the low end.
        if (rest > 23999 && e->dir < 0) return (s64)(rest - v) * 32767 / (rest + 32768) > th;
        return e->dir > 0 ? v > 16384 : v < -16384;
    }
    default:
        return 0;
    }
}

float inputEntryLevel(SDL_Joystick *joy, int idx, const PadMapEntry *e) {
    if (!joy || !e) return 0.0f;
    if (e->kind == 'b' || e->kind == 'h') return inputEntryDown(joy, idx, e) ? 1.0f : 0.0f;
    if (e->kind != 'a') return 0.0f;
    int axis = inputMapAxis(idx, e->idx);
    s32 v = SDL_JoystickGetAxis(joy, axis);
    s32 rest = restFor(idx, axis, v);
    s32 th = g_PadOpt.triggerThreshold;
    s64 s;
    if (rest < -23999 && e->dir > 0) {
        s = (s64)(v - rest) * 32767 / (32767 - rest);
    } else if (rest > 23999 && e->dir < 0) {
        s = (s64)(rest - v) * 32767 / (rest + 32768);
    } else {
        // Sticks use the general dead zone and gain, not triggerThreshold; a push against the
        // binding's direction gives 0.
        s32 sc = inputAxisScale(v);
        if (e->dir < 0) sc = -sc;
        return sc > 0 ? (float)sc / 32767.0f : 0.0f;
    }
    if (s <= th) return 0.0f;
    // The level starts from 0 at the threshold, not at the rest. With th 8191, a pull of 20479
    // gives 12288 / 24576, which is 0.5.
    float level = (float)(s - th) / (float)(32767 - th);
    return level > 1.0f ? 1.0f : level;
}

// The main binding is tried first, then the alternatives, stopping at the first one held. Slot and
// entry are not range-checked here, so the caller must pass valid ones.
int inputMapEntryHeld(SDL_Joystick *joy, int slot, int entry, int skipAxes) {
    const PadMapEntry *p = &s_PadMap[slot][entry];
    if (!(skipAxes && p->kind == 'a') && inputEntryDown(joy, slot, p)) return 1;
    for (const auto &alt : s_PadMapAlt[slot][entry])
        if (!(skipAxes && alt.kind == 'a') && inputEntryDown(joy, slot, &alt)) return 1;
    return 0;
}
