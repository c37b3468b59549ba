// The input recorder: player 1's input written to a text file (QV_INPUTREC)
// or fed back from one (QV_INPUTPLAY), so that a run can be replayed and
// compared. Five streams: pad samples per poll, port actions per poll, mouse
// look and digital move, and the player's facing and position as a check.
// The file is a log written as the run goes (the pad line is flushed at once
// so that a crash keeps it), not a whole-file store.
#include "input_internal.h"
#include "port_console.h"
#include "port_env.h"
#include "port_input.h"

#include <cmath>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

namespace {

enum RecMode { REC_UNINIT = -1, REC_OFF = 0, REC_RECORDING = 1, REC_REPLAYING = 2 };
enum RecStream { REC_PAD = 0, REC_ACTIONS = 1, REC_MOUSE = 2, REC_MOVE = 3, REC_CHECK = 4, REC_STREAMS = 5 };

#define REC_LINE_MAX 256
#define REC_STREAM_START 4096
#define REC_MAX_ACTIONS 64
// Drift: facing more than half a degree off, or x or z more than 2 units.
#define REC_DRIFT_DEGREES 0.5f
#define REC_DRIFT_UNITS 2.0f
#define REC_DRIFT_LOG_GAP 120u
#define REC_IN_STEP_EVERY 600u

struct RecEntry {
    u32 t;
    u32 a, b, c;
    float f[4];
};

int sMode = REC_UNINIT;
FILE *sOut;
u32 sTick;
std::vector<RecEntry> sPlay[REC_STREAMS];
size_t sPlayAt[REC_STREAMS];
const RecEntry *sPlayLast[REC_STREAMS];
bool sPlayDoneLogged;
bool sDriftLogged;
u32 sDriftLastTick;
u32 sCompared;

void recParseLine(const char *line) {
    RecEntry e = {};
    int k = -1;
    switch (line[0]) {
    case 'P':
        if (sscanf(line + 1, "%u %x %x %x", &e.t, &e.a, &e.b, &e.c) == 4) k = REC_PAD;
        break;
    case 'A':
        if (sscanf(line + 1, "%u %x %x", &e.t, &e.a, &e.b) == 3) k = REC_ACTIONS;
        break;
    case 'M':
        if (sscanf(line + 1, "%u %u %f %f %f %f", &e.t, &e.a, &e.f[0], &e.f[1], &e.f[2], &e.f[3]) == 6) k = REC_MOUSE;
        break;
    case 'D': {
        int x = 0, y = 0;
        if (sscanf(line + 1, "%u %d %d", &e.t, &x, &y) == 3) {
            e.a = (u32)x;
            e.b = (u32)y;
            k = REC_MOVE;
        }
        break;
    }
    case 'T':
        if (sscanf(line + 1, "%u %f %f %f %f", &e.t, &e.f[0], &e.f[1], &e.f[2], &e.f[3]) == 5) k = REC_CHECK;
        break;
    default:
        break;
    }
    // "nan" and "inf" read as numbers, but a recorded value is always finite:
    // such a line is damage and is skipped like any unreadable one.
    if ((k == REC_MOUSE || k == REC_CHECK) && !(std::isfinite(e.f[0]) && std::isfinite(e.f[1]) &&
                                                std::isfinite(e.f[2]) && std::isfinite(e.f[3])))
        return;
    if (k < 0) return;
    if (sPlay[k].size() == sPlay[k].capacity()) sPlay[k].reserve(sPlay[k].empty() ? REC_STREAM_START : sPlay[k].size() * 2);
    sPlay[k].push_back(e);
}

void recInit(void) {
    sMode = REC_OFF;
    const char *play = portEnvGet("QV_INPUTPLAY");
    if (play && *play) {
        FILE *f = fopen(play, "r");
        if (!f) {
            portConLogf("qv: inputrec: cannot open %s\n", play);
            return;
        }
        char line[REC_LINE_MAX];
        while (fgets(line, sizeof line, f)) {
            size_t n = strlen(line);
            // The rest of an over-long line is skipped, not read as a line of its own.
            if (n == sizeof line - 1 && line[n - 1] != '\n') {
                int c;
                while ((c = fgetc(f)) != EOF && c != '\n') {}
            }
            recParseLine(line);
        }
        fclose(f);
        sMode = REC_REPLAYING;
        portConLogf("qv: inputrec: replaying %s (%u pad, %u action, %u mouse, %u move records)\n", play,
                    (unsigned)sPlay[REC_PAD].size(), (unsigned)sPlay[REC_ACTIONS].size(),
                    (unsigned)sPlay[REC_MOUSE].size(), (unsigned)sPlay[REC_MOVE].size());
        return;
    }
    const char *rec = portEnvGet("QV_INPUTREC");
    if (rec && *rec) {
        sOut = fopen(rec, "w");
        if (!sOut) {
            portConLogf("qv: inputrec: cannot create %s\n", rec);
            return;
        }
        sMode = REC_RECORDING;
        portConLogf("qv: inputrec: recording player 1 to %s\n", rec);
    }
}

int recMode(void) {
    if (sMode == REC_UNINIT) recInit();
    return sMode;
}

// The entry of stream k for this tick: the next recorded one of the tick, or
// with repeat the last one passed while the stream goes on; null when none.
const RecEntry *recNext(int k, bool repeat) {
    std::vector<RecEntry> &s = sPlay[k];
    size_t &at = sPlayAt[k];
    while (at < s.size() && s[at].t < sTick) sPlayLast[k] = &s[at++];
    if (at < s.size()) {
        if (s[at].t == sTick) return sPlayLast[k] = &s[at++];
        return repeat ? sPlayLast[k] : nullptr;
    }
    if (k == REC_PAD && !sPlayDoneLogged) {
        sPlayDoneLogged = true;
        portConLogf("qv: inputrec: recording used up at tick %u - neutral input from here\n", sTick);
    }
    return nullptr;
}

} // namespace

void portInputRecPad(OSContPad *pads) {
    int mode = recMode();
    OSContPad *p = &pads[0];
    if (mode == REC_RECORDING) {
        fprintf(sOut, "P %u %x %x %x\n", sTick, p->button, (u8)p->stick_x, (u8)p->stick_y);
        fflush(sOut);
    } else if (mode == REC_REPLAYING) {
        const RecEntry *e = recNext(REC_PAD, true);
        p->button = e ? (u16)e->a : 0;
        p->stick_x = e ? (s8)e->b : 0;
        p->stick_y = e ? (s8)e->c : 0;
    }
}

void portInputRecActions(u8 *down, int count) {
    int mode = recMode();
    if (count > REC_MAX_ACTIONS) count = REC_MAX_ACTIONS;
    if (mode == REC_RECORDING) {
        u32 bits[2] = {0, 0};
        for (int j = 0; j < count; j++) {
            if (down[j]) bits[j / 32] |= 1u << (j % 32);
        }
        fprintf(sOut, "A %u %x %x\n", sTick, bits[0], bits[1]);
    } else if (mode == REC_REPLAYING) {
        const RecEntry *e = recNext(REC_ACTIONS, true);
        for (int j = 0; j < count; j++) {
            u32 word = j < 32 ? (e ? e->a : 0) : (e ? e->b : 0);
            down[j] = (u8)((word >> (j % 32)) & 1);
        }
    }
}

void portInputRecMouse(float *dx, float *dy, int *direct, float *yaw, float *pitch) {
    int mode = recMode();
    if (mode == REC_RECORDING) {
        fprintf(sOut, "M %u %u %.9g %.9g %.9g %.9g\n", sTick, (unsigned)*direct, *dx, *dy, *yaw, *pitch);
    } else if (mode == REC_REPLAYING) {
        const RecEntry *e = recNext(REC_MOUSE, false);
        if (e) *direct = (int)e->a;
        *dx = e ? e->f[0] : 0.0f;
        *dy = e ? e->f[1] : 0.0f;
        *yaw = e ? e->f[2] : 0.0f;
        *pitch = e ? e->f[3] : 0.0f;
    }
}

void portInputRecDigMove(int *x, int *y) {
    int mode = recMode();
    if (mode == REC_RECORDING) {
        fprintf(sOut, "D %u %d %d\n", sTick, *x, *y);
    } else if (mode == REC_REPLAYING) {
        const RecEntry *e = recNext(REC_MOVE, true);
        *x = e ? (int)e->a : 0;
        *y = e ? (int)e->b : 0;
    }
}

void portInputRecCheck(float angle, float x, float y, float z) {
    int mode = recMode();
    if (mode == REC_RECORDING) {
        fprintf(sOut, "T %u %.3f %.2f %.2f %.2f\n", sTick, angle, x, y, z);
        return;
    }
    if (mode != REC_REPLAYING) return;
    const RecEntry *e = recNext(REC_CHECK, false);
    if (!e) return;
    float d = angle - e->f[0];
    if (d > 180.0f) d -= 360.0f;
    else if (d < -180.0f) d += 360.0f;
    bool drift = d > REC_DRIFT_DEGREES || d < -REC_DRIFT_DEGREES || x - e->f[1] > REC_DRIFT_UNITS ||
                 e->f[1] - x > REC_DRIFT_UNITS || z - e->f[3] > REC_DRIFT_UNITS || e->f[3] - z > REC_DRIFT_UNITS;
    sCompared++;
    if (drift) {
        if (!sDriftLogged || sTick - sDriftLastTick >= REC_DRIFT_LOG_GAP) {
            sDriftLogged = true;
            sDriftLastTick = sTick;
            portConLogf("qv: inputrec: DRIFT tick %u: theta %.2f (rec %.2f) pos %.1f %.1f (rec %.1f %.1f)\n", sTick, angle,
                        e->f[0], x, z, e->f[1], e->f[3]);
        }
    } else if (sCompared % REC_IN_STEP_EVERY == 0) {
        portConLogf("qv: inputrec: in step at tick %u (theta %.2f pos %.1f %.1f)\n", sTick, angle, x, z);
    }
}

void portInputRecTick(void) {
    recMode();
    sTick++;
}

void portInputRecTestReset(void) {
    if (sOut) fclose(sOut);
    sOut = nullptr;
    sMode = REC_UNINIT;
    sTick = 0;
    for (int k = 0; k < REC_STREAMS; k++) {
        sPlay[k].clear();
        sPlay[k].shrink_to_fit();
        sPlayAt[k] = 0;
        sPlayLast[k] = nullptr;
    }
    sPlayDoneLogged = sDriftLogged = false;
    sDriftLastTick = sCompared = 0;
}
