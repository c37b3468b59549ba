// The current player's statistics.
#include "game/player/stats.h"

#include "game/files/savefile.h"
#include "game/menu/lang.h"
#include "game/player/player.h"

#include <stdio.h>

// Texts of the multiplayer messages.
#define STATS_TEXT_KILLS 39130
#define STATS_TEXT_FIRST_DEATH 39131
#define STATS_TEXT_DEATHS_BEFORE 39132
#define STATS_TEXT_DEATHS_AFTER 39133
#define STATS_TEXT_SUICIDES 39134
// The HUD message buffer: long texts are cut, never overrun.
#define STATS_MESSAGE_BYTES 100

// Register numbers outside 0 to SHOT_REGISTER_COUNT - 1 must not index shot_count: a hit on one is
// dropped, and a read of one gives 0.
static bool statsRegisterOk(s32 reg) { return reg >= 0 && reg < SHOT_REGISTER_COUNT; }
static bool statsMultiplayer(void) { return getPlayerCount() > 1; }

// A hit counts only when the item carries the counts-hits flag, so other items leave the registers
// unchanged.
void inc_curplayer_hitcount_with_weapon(s32 item, s32 reg) {
    if (!statsRegisterOk(reg) || !jarnwalkItemCheckBitflags(item, WEAPONSTATBITFLAG_COUNTS_HITS)) return;
    g_playerPerm->shot_count[reg]++;
}

s32 get_curplayer_shot_register(s32 reg) { return statsRegisterOk(reg) ? g_playerPerm->shot_count[reg] : 0; }
void inc_cur_civilian_casualties(void) { g_playerPerm->killed_civilians++; }
s32 get_civilian_casualties(void) { return g_playerPerm->killed_civilians; }
s32 get_curplay_killcount(void) { return g_playerPerm->kill_count; }
void increment_num_times_killed_zalven_holder(void) { g_playerPerm->killed_zalven_holder_count++; }
s32 get_times_killed_zalven_holder(void) { return g_playerPerm->killed_zalven_holder_count; }
s32 get_curplayer_numdeaths(void) { return g_CurrentPlayer->deathcount; }
s32 get_curplayer_numsuicides(void) { return g_CurrentPlayer->num_suicides; }

static void statsShowCount(s32 text, s32 count) {
    char buf[STATS_MESSAGE_BYTES];
    snprintf(buf, sizeof buf, "%s: %d\n", langGet(text), count);
    hudmsgBottomShow(buf);
}

// A kill's (or suicide's) timing: the gaps between kills, the last four kill
// times and the streak of kills less than STATS_STREAK_TICKS apart.
static s32 statsKillTiming(void) {
    player *p = g_CurrentPlayer;
    player_data *pd = g_playerPerm;
    s32 t = getMissiontimer();
    // 3.
    if (pd->kill_count > 1) {
        // The kill path raises kill_count before the timing runs, so a first kill arrives here
        // with a count of 1 and is left out, having no earlier kill to measure from.
        s32 gap = t - p->last_kill_time[0];
        if (gap > pd->max_time_between_kills) pd->max_time_between_kills = gap;
        if (gap < pd->min_time_between_kills) pd->min_time_between_kills = gap;
    }
    // 4.
    s32 prev[3] = {p->last_kill_time[0], p->last_kill_time[1], p->last_kill_time[2]};
    // The old times move down one slot from the copy in prev, and the oldest drops out. The streak
    // loop also needs that copy, since slot 0 now holds t.
    p->last_kill_time[3] = prev[2];
    p->last_kill_time[2] = prev[1];
    p->last_kill_time[1] = prev[0];
    p->last_kill_time[0] = t;
    // 5.
    s32 streak = 4;
    // Each earlier time is measured against t, not against its neighbour, and -1 marks an empty
    // slot. With prev holding two times inside the window and then -1, the loop stops at i = 2 and
    // the streak is 3; if none stops it, the streak stays 4, the highest value.
    for (s32 i = 0; i < 3; i++) {
        if (prev[i] == -1 || t - prev[i] >= STATS_STREAK_TICKS) {
            streak = i + 1;
            break;
        }
    }
    if (streak > pd->most_killed_one_time) pd->most_killed_one_time = streak;
    return streak;
}

// Returns the streak, 1 to 4, or 0 outside multiplayer, where the counters still rise but no
// message or timing follows.
s32 increment_num_kills_display_text_in_MP(void) {
    // 1.
    g_playerPerm->kill_count++;
    g_CurrentPlayer->kills_this_life++;
    if (!statsMultiplayer()) return 0;
    // 2.
    statsShowCount(STATS_TEXT_KILLS, g_playerPerm->kill_count);
    return statsKillTiming();
}

// A suicide enters the same time history as a kill, so it can lengthen a streak, but kill_count
// stays as it was.
s32 increment_num_suicides_display_MP(void) {
    g_CurrentPlayer->num_suicides++;
    if (!statsMultiplayer()) return 0;
    statsShowCount(STATS_TEXT_SUICIDES, g_CurrentPlayer->num_suicides);
    return statsKillTiming();
}

void increment_num_deaths(void) {
    player *p = g_CurrentPlayer;
    p->deathcount++;
    if (!statsMultiplayer()) return;
    // The first death has a text of its own; from the second on, the number stands between two
    // texts.
    if (p->deathcount == 1) {
        hudmsgBottomShow(langGet(STATS_TEXT_FIRST_DEATH));
        return;
    }
    char buf[STATS_MESSAGE_BYTES];
    snprintf(buf, sizeof buf, "%s %d %s\n", langGet(STATS_TEXT_DEATHS_BEFORE), p->deathcount,
             langGet(STATS_TEXT_DEATHS_AFTER));
    hudmsgBottomShow(buf);
}

void set_favorite_weapon_for_every_player(void) {
    // The calls in the loop take no player number, so each player is made current in turn, and the
    // one saved here is put back at the end.
    s32 was = get_cur_playernum();
    for (s32 n = 0; n < getPlayerCount(); n++) {
        set_cur_player(n);
        s32 right, left;
        jarninvGetWeaponOfChoice(&right, &left);
        store_favorite_weapon_current_player(right, left);
    }
    set_cur_player(was);
}
