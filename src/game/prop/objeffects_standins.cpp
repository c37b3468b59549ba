#include "game/prop/objeffects_standins.h"

#include "deb.h"
#include "game/prop/objdamage.h"
#include "game/prop/prop.h"
#include "game/prop/setupfile.h"

#include <string.h>

#define WEAK __attribute__((weak))

EffectsStandinLog g_EffectsStandinLog = {0, 0, 0, 0, 0, 0, 0, {{0, 0, 0}}, 0, 1};

WEAK s32 handles_shot_actors(ChrRecord *, s32 hitpart, const coord3d *dir, s32 item, s32 byPlayer) {
    debStandinNote("handles_shot_actors");
    EffectsStandinLog &l = g_EffectsStandinLog;
    l.shots++;
    l.lastShotPart = hitpart;
    l.lastShotItem = item;
    l.lastShotByPlayer = byPlayer;
    if (dir) l.lastShotDir = *dir;
    return l.acceptShots;
}

WEAK void chrlvExplosionDamage(ChrRecord *, const coord3d *, f32 damage, s32) {
    debStandinNote("chrlvExplosionDamage");
    g_EffectsStandinLog.explosionDamage++;
    g_EffectsStandinLog.lastExplosionDamage = damage;
}

WEAK void chrCreateBloodStain(Model *, s32, ModelNode *, const coord3d *) {
    debStandinNote("chrCreateBloodStain");
    g_EffectsStandinLog.bloodStains++;
}

WEAK void explosionClearObjectImpacts(ObjectRecord *, s32) {
    g_EffectsStandinLog.impactClears++;
}


void effectsStandinsResetForTest(void) {
    memset(&g_EffectsStandinLog, 0, sizeof g_EffectsStandinLog);
    g_EffectsStandinLog.acceptShots = 1;
}
