// The game's eight per-player options (one value each, shared by all
// players; look inversion and look-ahead may be overridden per pad in a
// match), the volumes and the hand-over between them and the settings file.
// The accessors themselves are declared with the save folders' state
// (menu_frontend.h) and the settings' hooks (menuopts.h).
#pragma once

#include "console/os.h"

enum OPTIONS {
    PLAYER_OPTION_LOOK = 0,
    PLAYER_OPTION_AUTOAIM = 1,
    PLAYER_OPTION_AIM = 2,
    PLAYER_OPTION_SIGHT = 3,
    PLAYER_OPTION_LOOKAHEAD = 4,
    PLAYER_OPTION_AMMODISPLAY = 5,
    PLAYER_OPTION_SCREEN = 6,
    PLAYER_OPTION_RATIO = 7,
    PLAYER_OPTION_COUNT = 8,
};

#define SCREEN_RATIO_NORMAL 0
#define SCREEN_RATIO_16_9 1

// An option's name, the labels of its values 0-2 (0 when it has two) and
// its value.
typedef struct game_options {
    u16 text[4];
    u32 current_value;
} game_options;

extern game_options game_options_entries[PLAYER_OPTION_COUNT];

// Logs the current player's control style (0-7) with the reason it is in
// force, when either differs from the last line for that player.
void portStyleSay(s32 style, const char *why);

// The options, volumes, once-only flags and logged styles back to their
// start, for tests.
void portPlayerOptsResetForTest(void);
