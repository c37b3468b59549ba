// What the autogun asks of the player's damage intake until it exists
// (weak): the damage goes to record_damage_kills from the gun's yaw; the
// damage display runs while its time is not negative.
#include "game/prop/autogun.h"

#include "game/player/player.h"
#include "game/prop/explosion_standins.h"

#include <math.h>

__attribute__((weak)) void jarnviewCallRecordDamageKills(f32 damage, f32 angle, s32 playerid, s32 affects_armor) {
    record_damage_kills(damage, sinf(angle), cosf(angle), playerid, affects_armor);
}

__attribute__((weak)) s32 jarnviewGetIfCurrentPlayerDamageShowTime(void) {
    return g_CurrentPlayer && g_CurrentPlayer->damageshowtime >= 0;
}
