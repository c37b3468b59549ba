// The current player's statistics: shots and hits by register, civilians
// killed, kills with their timing and streaks, deaths and suicides (with
// their multiplayer messages), and the favourite weapons at stage end.
#pragma once

#include "console/os.h"

typedef enum SHOT_REGISTER {
    SHOT_REGISTER_TOTAL = 0,
    SHOT_REGISTER_HEAD,
    SHOT_REGISTER_BODY,
    SHOT_REGISTER_LIMB,
    SHOT_REGISTER_GUN,
    SHOT_REGISTER_HAT,
    SHOT_REGISTER_OBJECT,
    SHOT_REGISTER_COUNT
} SHOT_REGISTER;

// Kills within this many ticks of each other make a streak.
#define STATS_STREAK_TICKS 120

// Counts a shot or hit in the register when the weapon's hits count.
void inc_curplayer_hitcount_with_weapon(s32 item, s32 reg);
s32 get_curplayer_shot_register(s32 reg);
void inc_cur_civilian_casualties(void);
s32 get_civilian_casualties(void);
// Counts a kill; the result is the streak it completes (1-4).
s32 increment_num_kills_display_text_in_MP(void);
s32 get_curplay_killcount(void);
void increment_num_times_killed_zalven_holder(void);
s32 get_times_killed_zalven_holder(void);
void increment_num_deaths(void);
s32 get_curplayer_numdeaths(void);
// Counts a suicide; the result is the streak, counted as for kills.
s32 increment_num_suicides_display_MP(void);
s32 get_curplayer_numsuicides(void);
// Stage end: each player's longest-held pair becomes its favourite.
void set_favorite_weapon_for_every_player(void);
