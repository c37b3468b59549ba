/*
 * Arms the ring by storing a flag and a due time, nothing more.
 */
#include "game/player/jarnexplode.h"

#include "game/level/lvl.h"

s32 g_SurroundJarnWithExplosionsFlag;
s32 g_SurroundJarnNextTime;

void SurroundWithExplosions(s32 delay) {
    g_SurroundJarnWithExplosionsFlag = 1;
    g_SurroundJarnNextTime = g_GlobalTimer + delay;
}
