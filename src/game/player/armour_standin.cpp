// Body armour picked up, until the health and armour code exists: the
// armour becomes the amount and the pickups are counted; the gauges are not
// shown.
#include "deb.h"
#include "game/player/player.h"

__attribute__((weak)) void jarnviewAddCurrentPlayerArmor(f32 amount) {
    debStandinNote("jarnviewAddCurrentPlayerArmor");
    player *p = g_CurrentPlayer;
    if (!p) return;
    if (g_playerPerm) g_playerPerm->body_armor_pickups += amount;
    p->jarnarmour = amount;
}
