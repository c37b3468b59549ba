// The game's option values (minimal: the menus are not written, so only the
// HUD ratio is held; volumes and player options have nowhere to go yet).
#include "game/menu/menuopts.h"

static s32 sScreenRatio;

s32 get_screen_ratio(void) { return sScreenRatio; }
void set_screen_ratio(s32 wide) { sScreenRatio = wide ? 1 : 0; }
void portApplyGlobalVolumes(s32, s32) {}
void portPlayerOptsApply(void) {}
