// Weak stand-ins for what the damage intake and the death ask of code not
// written yet: the HUD's arc segments and gauge lists (nothing built), the
// match's colour sides (none), dropping the inventory (noted), the ammo
// counter's hide reasons on gunammooff and the countdown clock's on
// clock_drawn_flag.
#include "game/player/jarndamage.h"

#include "deb.h"
#include "game/player/player.h"
#include "game/prop/objmove_standins.h"

#define WEAK __attribute__((weak))

WEAK void hudMakeDamageSegments(struct Vertex *, s32, s32, f32) {}
WEAK Gfx *buildGaugeBarDL(Gfx *gdl, struct Vertex *, s32) { return gdl; }
WEAK s32 portMpColourSide(s32) { return -1; }
WEAK void drop_inventory(void) { debStandinNote("drop_inventory"); }
WEAK void gunSetGunAmmoVisible(s32 reason, s32 enable) {
    player *p = g_CurrentPlayer;
    if (!p) return;
    if (enable) p->gunammooff &= ~reason;
    else p->gunammooff |= reason;
}
WEAK void countdownTimerSetVisible(s32 bits, s32 clear) {
    if (clear) clock_drawn_flag &= ~bits;
    else clock_drawn_flag |= bits;
}
