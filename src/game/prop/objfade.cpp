// Objects' fade and cull diagnostics: a table of the last state noted per
// prop (open addressing by the prop's address), and a line per change.
#include "objfade.h"

#include "game/player/player.h"
#include "game/prop/objinit.h"
#include "port_console.h"
#include "port_settings.h"

#include <stdint.h>

s32 g_PortFadeDbg;

typedef struct FadeEntry {
    PropRecord *prop;
    s32 state;
} FadeEntry;

static FadeEntry sFadeTable[FADE_TABLE_SIZE];

static const char *const kFadeStateNames[] = {"?", "farfog", "cull", "fogsat", "faded", "fading", "solid"};

void portFadeDbgSet(s32 on) { g_PortFadeDbg = on; }

void portFadeTableReset(void) {
    for (FadeEntry &e : sFadeTable) e = {};
}

static const char *fadeStateName(s32 state) {
    return state >= 0 && state < (s32)(sizeof kFadeStateNames / sizeof kFadeStateNames[0]) ? kFadeStateNames[state]
                                                                                          : "?";
}

// The prop's depth in the current view (0 without a view).
static f32 fadePropDepth(const PropRecord *prop) {
    const Mtxf *m = g_CurrentPlayer ? camGetWorldToScreenMtxf() : nullptr;
    if (!m) return 0.0f;
    const coord3d &p = prop->pos;
    return -(p.x * m->m[0][2] + p.y * m->m[1][2] + p.z * m->m[2][2] + m->m[3][2]);
}

void portFadeNote(PropRecord *prop, s32 state, s32 alpha, f32 fog) {
    if (!g_PortFadeDbg || !prop) return;
    const u32 home = (u32)(((uintptr_t)prop / 16) % FADE_TABLE_SIZE);
    FadeEntry *entry = nullptr;
    for (u32 i = 0; i < FADE_TABLE_SIZE && !entry; i++) {
        FadeEntry *e = &sFadeTable[(home + i) % FADE_TABLE_SIZE];
        if (e->prop == prop || !e->prop) entry = e;
    }
    // Every entry taken by other props: nothing is noted.
    if (!entry) return;
    if (entry->prop == prop && entry->state == state) return;
    const char *from = entry->prop ? fadeStateName(entry->state) : "new";
    const bool hasObj = propHasObject(prop);
    portConLogf("qv: fade: prop %p type %d model %d depth %.0f: %s -> %s (alpha %d, fog %.2f, fading %s)\n",
                (void *)prop, hasObj ? prop->obj->header.type : -1, hasObj ? prop->obj->obj : -1,
                fadePropDepth(prop), from, fadeStateName(state), alpha, fog,
                portDistanceFadingEnabled() ? "on" : "off");
    entry->prop = prop;
    entry->state = state;
}
