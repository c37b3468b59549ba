// Multiplayer scores, ranks and awards: each player's points for the match's
// scenario, the rank score and rank text, and the end of a match (freeze,
// statistics, awards, the profile statistics record and the award texts).
// Game thread only. Every random draw comes from randomGetNext in a fixed
// order: lockstep peers must draw alike.
//
// The match end's files:
// - the multiplayer points by scenario and team, the rank score, the rank text into a bounded
//   line, the pickers with their random tie-break and the end of a match: freeze, measures,
//   awards, the profile statistics lines and the award texts (`mpscores`)
// - the per-player pause and statistics screen: the pause, stop-play and game-over flags, the
//   menu tick with its paging, pause and quit, the pages' drawing and the queries the level,
//   the player input and the HUD make (`mpwatch`, with a pad seam for tests)
#pragma once

#include "console/os.h"

// Award k's text id is MP_AWARD_FIRST_TEXT + k (the menu text bank).
#define MP_AWARD_COUNT 17
#define MP_AWARD_FIRST_TEXT 40960
// The rank texts: first, second, third and fourth place.
#define MP_RANK_TEXT_FIRST 40977
#define MP_RANK_TEXT_SECOND 40978
#define MP_RANK_TEXT_THIRD 40979
#define MP_RANK_TEXT_FOURTH 40980
// write_playerrank_to_buffer's buffer: 47 characters and the NUL.
#define MP_RANK_BUFFER_BYTES 48
// The music that plays over the end of a match.
#define MP_GAME_OVER_MUSIC 44

extern const s32 g_AwardNames[MP_AWARD_COUNT];

// One player's measures at the end of the match.
typedef struct AwardMetrics {
    s32 num_shots;
    s32 num_headshots;
    s32 num_kills;
    s32 num_deaths;
    s32 num_suicides;
    f32 ks_ratio;
    f32 kd_ratio;
    s32 damage_to_backside;
    s32 time_other_players_on_screen;
    f32 avg_km_per_hour;
    f32 body_armor_pickups;
    u32 awards; // bit k: award k
    s32 longest_inning, shortest_inning;
} AwardMetrics;

// A player's points: kills by scenario, alone or as a team (0 outside 0-3).
s32 get_points_for_mp_player(s32 player);
// The score players are ranked by: the points, lifted by the lives standing
// when a lives limit applies outside the elimination and flag scenarios.
s32 portMpRankScore(s32 player);
// The player's rank text, copied (at most 47 characters and a NUL, never
// used as a format) into buffer, which holds MP_RANK_BUFFER_BYTES; a place
// without a text leaves the buffer as it was.
void write_playerrank_to_buffer(char *buffer, s32 player);
// The chosen index 0-3 among value0, value1, then value2 with more than two
// players and value3 with more than three: a strictly better value wins, an
// equal one on the lowest bit of a random draw.
s32 mpFindMaxInt(s32 count, s32 value0, s32 value1, s32 value2, s32 value3);
s32 mpFindMinInt(s32 count, s32 value0, s32 value1, s32 value2, s32 value3);
s32 mpFindMaxFloat(s32 count, f32 value0, f32 value1, f32 value2, f32 value3);
s32 mpFindMinFloat(s32 count, f32 value0, f32 value1, f32 value2, f32 value3);
// Ends the match: stops the sounds and plays the end music, freezes play,
// opens every player's menu on the scores page, measures and awards, records
// the match in the profile statistics and gives each player its award texts.
void mpCalculateAwards(s32 arg);
// A player's measures from the last end of a match (zeroes outside 0-3).
const AwardMetrics *mpAwardMetricsOf(s32 player);
