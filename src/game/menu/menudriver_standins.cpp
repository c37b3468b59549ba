// What the menu driver asks of menus not written yet (weak): the match settings
// reader (notes itself and keeps the text's address for tests) and the multiplayer setup's
// setters, which store the values unchecked.
#include "game/menu/menudriver.h"

#include "deb.h"
#include "game/menu/menu.h"
#include "game/menu/menu_frontend.h"
#include "game/menu/menuopts.h"

#define WEAK __attribute__((weak))

WEAK const char *g_MpSetApplyTextStandinLast;
WEAK void portMpSetApplyText(const char *text) {
    debStandinNote("portMpSetApplyText");
    g_MpSetApplyTextStandinLast = text;
}

static bool standinPlayer(s32 player) { return player >= 0 && player < 4; }

WEAK void portMpSetupSetPlayers(s32 count) { selected_num_players = count; }
WEAK void portMpSetupSetScenario(s32 s) { scenario = s; }
WEAK void portMpSetupSetArena(s32 row) { MP_stage_selected = row; }
WEAK void portMpSetupSetGameLength(s32 row) { game_length = row; }
WEAK void portMpSetupSetChar(s32 player, s32 row) {
    if (standinPlayer(player)) player_char[player] = row;
}
WEAK void portMpSetupSetHandicap(s32 player, s32 row) {
    if (standinPlayer(player)) player_handicap[player] = row;
}
WEAK void portMpSetupSetControlStyle(s32 player, s32 style) {
    if (standinPlayer(player)) controlstyle_player[player] = style;
}
WEAK void portMpSetupSetAimSight(s32 row) { aim_sight_adjustment = row; }
