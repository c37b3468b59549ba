#include "game/prop/objeffects_standins.h"

#include "deb.h"
#include "game/prop/objdamage.h"
#include "game/prop/prop.h"
#include "game/prop/setupfile.h"
#include "game/chr/chrdamage.h"
#include "game/chr/chrshothit.h"

#include <string.h>

#define WEAK __attribute__((weak))

EffectsStandinLog g_EffectsStandinLog = {0, 0, 0, 0, 0, 0, {{0, 0, 0}}, 0, 1};

// While watched, hits go to the log (and are taken or refused as it says)
// and stains are counted, so the code that delivers them is tested alone.
static s32 shotNote(ChrRecord *, s32 hitpart, const coord3d *dir, s32 item, s32 byPlayer) {
    debStandinNote("handles_shot_actors");
    EffectsStandinLog &l = g_EffectsStandinLog;
    l.shots++;
    l.lastShotPart = hitpart;
    l.lastShotItem = item;
    l.lastShotByPlayer = byPlayer;
    if (dir) l.lastShotDir = *dir;
    return l.acceptShots;
}

static void stainNote(Model *, s32, ModelNode *, const coord3d *) { g_EffectsStandinLog.bloodStains++; }

void effectsStandinsWatchChrs(s32 on) {
    g_ChrShotHook = on ? shotNote : nullptr;
    g_ChrStainWatch = on ? stainNote : nullptr;
}


void effectsStandinsResetForTest(void) {
    memset(&g_EffectsStandinLog, 0, sizeof g_EffectsStandinLog);
    g_EffectsStandinLog.acceptShots = 1;
}
