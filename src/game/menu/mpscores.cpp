// Multiplayer scores, ranks and awards.
#include "game/menu/mpscores.h"

#include "game/files/savefile.h"
#include "game/level/lvl.h"
#include "game/menu/lang.h"
#include "game/menu/mpsetup.h"
#include "game/menu/mpwatch.h"
#include "game/player/inventory.h"
#include "game/player/player.h"
#include "game/player/stats.h"
#include "port_profiles.h"
#include "port_settings.h"
#include "random.h"
#include "snd.h"

#include <string.h>

// Turns the kill, flag and elimination records in g_playerPlayerData into points, a rank line and
// end-of-match awards. Points are computed afresh on each call; the rank score builds on them, and
// the rank line compares the rank scores of the chosen players. At the end of a match
// mpCalculateAwards first measures the players into sMetrics, because an award compares them, then
// sets award bits there, which feed both the statistics lines and the award texts. Ties and text
// choices consume random numbers, so the order of the picks is part of the result.
const s32 g_AwardNames[MP_AWARD_COUNT] = {
    40960, 40961, 40962, 40963, 40964, 40965, 40966, 40967, 40968,
    40969, 40970, 40971, 40972, 40973, 40974, 40975, 40976,
};

// Cleared and refilled at each match end; slots past the player count stay zero. mpAwardMetricsOf
// hands out pointers into it, so what they show changes with the next match end.
static AwardMetrics sMetrics[MAX_PLAYER_COUNT];

// The players chosen for the match, within the four records.
static s32 mpsPlayers(void) {
    // The clamp lets callers use the result as a loop bound over arrays of MAX_PLAYER_COUNT
    // entries.
    s32 n = get_selected_num_players();
    if (n < 0) return 0;
    return n > MAX_PLAYER_COUNT ? MAX_PLAYER_COUNT : n;
}

static bool mpsPlayerOk(s32 p) { return p >= 0 && p < MAX_PLAYER_COUNT; }

// Kills of players on the other team less kills of players on one's own
// (one's suicides included), for player i against n players; sameTeam(a, b)
// decides the sides.
template <typename SameTeam> static s32 mpsTeamKills(s32 i, s32 n, SameTeam sameTeam) {
    s32 sum = 0;
    for (s32 b = 0; b < n; b++) {
        // Row i, column b holds i's kills of b, and the diagonal holds suicides. Five kills of
        // opponents, one of a team mate and one suicide give 5 - 1 - 1 = 3.
        const s32 k = g_playerPlayerData[i].kill_counts[b];
        sum += sameTeam(i, b) ? -k : k;
    }
    return sum;
}

static s32 mpsPointsAlone(s32 p, s32 n) {
    const player_data *pd = &g_playerPlayerData[p];
    switch (get_scenario()) {
    case SCENARIO_NORMAL:
    case SCENARIO_OSTAK:
    case SCENARIO_HARRUN: {
        s32 sum = 0;
        for (s32 j = 0; j < n; j++) {
            if (j != p) sum += pd->kill_counts[j];
        }
        // Suicides are taken off and each holder kill adds n - 2 more. With four players, 6 kills
        // of others, 1 suicide and 2 holder kills give 6 - 1 + 2 * 2 = 9; with two players the
        // bonus is nothing.
        return sum - pd->kill_counts[p] + (n - 2) * pd->killed_zalven_holder_count;
    }
    case SCENARIO_SEFA:
        // A lower order scores more: order 0 gives 4 points, order 3 gives 1.
        return 4 - pd->order_out_in_sefa;
    case SCENARIO_BRAKK:
        return pd->flag_counter;
    case SCENARIO_2v2:
    case SCENARIO_3v1:
    case SCENARIO_2v1: {
        // Players whose have_token_or_zalvengun is equal form a side, and all of a side get the
        // same total.
        auto same = [](s32 a, s32 b) {
            return g_playerPlayerData[a].have_token_or_zalvengun == g_playerPlayerData[b].have_token_or_zalvengun;
        };
        s32 sum = 0;
        for (s32 a = 0; a < n; a++) {
            if (same(a, p)) sum += mpsTeamKills(a, n, same);
        }
        return sum;
    }
    default:
        return 0;
    }
}

static s32 mpsPointsTeam(s32 p, s32 n) {
    const s32 scen = get_scenario();
    const s32 team = portMpTeamOf(p);
    auto same = [](s32 a, s32 b) { return portMpTeamOf(a) == portMpTeamOf(b); };
    s32 sum = 0, best = 0;
    bool any = false;
    for (s32 i = 0; i < n; i++) {
        if (portMpTeamOf(i) != team) continue;
        const player_data *pd = &g_playerPlayerData[i];
        if (scen == SCENARIO_SEFA) {
            const s32 v = 4 - pd->order_out_in_sefa;
            // A team takes its best member's score, not the sum: orders 1 and 3 give 3 and 1, so
            // the team has 3. The any flag lets the first member replace the starting 0 whatever
            // its value.
            if (!any || v > best) best = v;
            any = true; // p itself is on its team
        } else if (scen == SCENARIO_BRAKK) {
            sum += pd->flag_counter;
        } else {
            sum += mpsTeamKills(i, n, same);
            // With teams on, the holder bonus counts in this scenario alone; mpsPointsAlone gives
            // it in the normal and SCENARIO_HARRUN cases too.
            if (scen == SCENARIO_OSTAK) sum += (n - 2) * pd->killed_zalven_holder_count;
        }
    }
    return scen == SCENARIO_SEFA ? best : sum;
}

s32 get_points_for_mp_player(s32 player) {
    if (!mpsPlayerOk(player)) return 0;
    const s32 n = mpsPlayers();
    // A player beyond the chosen count but within the records still gets a result, summed over the
    // n chosen players.
    return portMpTeamsOn() ? mpsPointsTeam(player, n) : mpsPointsAlone(player, n);
}

s32 portMpRankScore(s32 player) {
    if (!mpsPlayerOk(player)) return 0;
    const s32 points = get_points_for_mp_player(player);
    const s32 scen = get_scenario();
    // Without a lives limit the points stand as they are. They do too in SCENARIO_SEFA, whose
    // points already come from the order of going out, and in SCENARIO_BRAKK.
    if (portMpLives() <= 0 || scen == SCENARIO_SEFA || scen == SCENARIO_BRAKK) return points;
    // The steps of 100000 outweigh ordinary points, so order decides first and points split the
    // rest: order 0 with 2 points is 500002, ahead of order 1 with 20 points at 400020.
    if (!portMpTeamsOn()) return points + 500000 - 100000 * g_playerPlayerData[player].order_out_in_sefa;
    const s32 n = mpsPlayers(), team = portMpTeamOf(player);
    for (s32 i = 0; i < n; i++) {
        // One member with order 0 lifts the whole team, once. Members share their points as well,
        // so they end with equal rank scores.
        if (portMpTeamOf(i) == team && g_playerPlayerData[i].order_out_in_sefa == 0) return points + 100000;
    }
    return points;
}

// The rank text's id for a place, 0 for none.
static s32 mpsRankText(s32 place) {
    const s32 scen = get_scenario();
    // place counts from 0. With teams on, whatever is not first reads as second.
    if (place >= 2 && portMpTeamsOn()) return MP_RANK_TEXT_SECOND;
    switch (place) {
    case 0:
        return MP_RANK_TEXT_FIRST;
    case 1:
        return MP_RANK_TEXT_SECOND;
    case 2:
        // Tied players share the first place of their group, so after two winners the losing side
        // starts at place 2 and must still read as second. In SCENARIO_3v1 a lone loser lands on
        // place 3 in the same way.
        return scen == SCENARIO_2v2 || scen == SCENARIO_2v1 ? MP_RANK_TEXT_SECOND : MP_RANK_TEXT_THIRD;
    case 3:
        return scen == SCENARIO_3v1 ? MP_RANK_TEXT_SECOND : MP_RANK_TEXT_FOURTH;
    default:
        return 0;
    }
}

void write_playerrank_to_buffer(char *buffer, s32 player) {
    if (!buffer || !mpsPlayerOk(player)) return;
    const s32 n = mpsPlayers();
    s32 score[MAX_PLAYER_COUNT], order[MAX_PLAYER_COUNT];
    for (s32 i = 0; i < n; i++) {
        score[i] = portMpRankScore(i);
        order[i] = i;
    }
    // Highest first; equal scores keep player order.
    for (s32 pass = 0; pass < n - 1; pass++) {
        // n - 1 passes of neighbour swaps are enough to sort n entries; with no player or one,
        // nothing runs.
        for (s32 j = 0; j < n - 1; j++) {
            if (score[order[j]] < score[order[j + 1]]) {
                const s32 t = order[j];
                order[j] = order[j + 1];
                order[j + 1] = t;
            }
        }
    }
    // A player outside the chosen ones is not in score. Such a player gets a place only when the
    // score equals that of a chosen player; otherwise place stays -1 and the buffer is left alone.
    const s32 mine = player < n ? score[player] : portMpRankScore(player);
    s32 place = -1;
    for (s32 k = 0; k < n && place < 0; k++) {
        // Taking the first equal score makes ties share the better place: 7, 7 and 3 give places
        // 0, 0 and 2.
        if (score[order[k]] == mine) place = k;
    }
    const s32 id = mpsRankText(place);
    if (!id) return;
    // A ROM text may be longer than the line: cut it, never overrun.
    const char *text = langGet(id);
    const size_t len = strnlen(text, MP_RANK_BUFFER_BYTES - 1);
    memcpy(buffer, text, len);
    buffer[len] = '\0';
}

// --- Picking a player ----------------------------------------------------------------------------

static s32 mpsCandidates(s32 count) { return count > 3 ? 4 : count > 2 ? 3 : 2; }

// Walks the candidates once, keeping the index of the best so far. A count below two still
// compares two values.
template <typename T, typename Better> static s32 mpsPick(s32 count, const T (&v)[4], Better better) {
    s32 chosen = 0;
    T best = v[0];
    for (s32 i = 1; i < mpsCandidates(count); i++) {
        // A number is drawn only on an exact tie, so the values decide how many draws are used. A
        // later equal value wins half the time: three equal values are chosen with odds of 1/4,
        // 1/4 and 1/2.
        if (better(v[i], best) || (v[i] == best && (randomGetNext() & 1))) {
            chosen = i;
            best = v[i];
        }
    }
    return chosen;
}

s32 mpFindMaxInt(s32 count, s32 value0, s32 value1, s32 value2, s32 value3) {
    const s32 v[4] = {value0, value1, value2, value3};
    return mpsPick(count, v, [](s32 a, s32 b) { return a > b; });
}

s32 mpFindMinInt(s32 count, s32 value0, s32 value1, s32 value2, s32 value3) {
    const s32 v[4] = {value0, value1, value2, value3};
    return mpsPick(count, v, [](s32 a, s32 b) { return a < b; });
}

s32 mpFindMaxFloat(s32 count, f32 value0, f32 value1, f32 value2, f32 value3) {
    const f32 v[4] = {value0, value1, value2, value3};
    return mpsPick(count, v, [](f32 a, f32 b) { return a > b; });
}

s32 mpFindMinFloat(s32 count, f32 value0, f32 value1, f32 value2, f32 value3) {
    const f32 v[4] = {value0, value1, value2, value3};
    return mpsPick(count, v, [](f32 a, f32 b) { return a < b; });
}

// --- End of the match ----------------------------------------------------------------------------

const AwardMetrics *mpAwardMetricsOf(s32 player) {
    static const AwardMetrics none = {};
    return mpsPlayerOk(player) ? &sMetrics[player] : &none;
}

// The current player's measures (n players, a match of ticks).
static void mpsMeasure(AwardMetrics *m, s32 p, s32 n, s32 ticks) {
    const player_data *pd = &g_playerPlayerData[p];
    memset(m, 0, sizeof *m);
    // The shot registers are those of the current player, so the caller must make p current first.
    m->num_shots = get_curplayer_shot_register(SHOT_REGISTER_TOTAL);
    m->num_headshots = get_curplayer_shot_register(SHOT_REGISTER_HEAD);
    for (s32 j = 0; j < n; j++) {
        if (j != p) m->num_kills += pd->kill_counts[j];
        // Deaths are column p over all n rows, the player's own suicides included, while kills
        // leave them out.
        m->num_deaths += g_playerPlayerData[j].kill_counts[p];
    }
    m->num_suicides = pd->kill_counts[p];
    // The added 1 avoids a division by zero and makes this kills per hundred shots, nearly: 9
    // kills with 99 shots give 900 / 100 = 9.
    m->ks_ratio = (f32)m->num_kills * 100.0f / (f32)(m->num_shots + 1);
    m->kd_ratio = (f32)m->num_kills * 100.0f / (f32)(m->num_deaths + 1);
    m->damage_to_backside = pd->damage_to_backside;
    m->time_other_players_on_screen = pd->time_other_players_on_screen;
    // 216000 ticks make an hour at 60 a second, and the extra tick keeps the divisor above zero. A
    // distance of 200000 in 35999 ticks gives 2 / (36000 / 216000) = 12.
    m->avg_km_per_hour = (pd->distance_traveled / 100000.0f) / (((f32)ticks + 1.0f) / 216000.0f);
    m->body_armor_pickups = pd->body_armor_pickups;
    m->longest_inning = pd->longest_inning;
    m->shortest_inning = pd->shortest_inning;
}

// Award k to the player find picks by field when its value passes test.
#define MPS_AWARD(k, find, field, test)                                                                   \
    do {                                                                                                  \
        const s32 w = find(n, sMetrics[0].field, sMetrics[1].field, sMetrics[2].field, sMetrics[3].field); \
        const auto value = sMetrics[w].field;                                                             \
        (void)value;                                                                                      \
        if (test) sMetrics[w].awards |= 1u << (k);                                                        \
        picked = w;                                                                                       \
    } while (0)

static void mpsDecideAwards(s32 n) {
    // MPS_AWARD leaves the index of its latest pick here, which is how award 11 learns who got
    // award 10.
    s32 picked = 0;
    MPS_AWARD(0, mpFindMaxInt, num_suicides, value > 0);
    // The lowest value alone is not enough: the fewest shots must also be under 100, otherwise
    // nobody gets the award.
    MPS_AWARD(1, mpFindMinInt, num_shots, value < 100);
    MPS_AWARD(2, mpFindMinFloat, body_armor_pickups, value <= 2.0f);
    MPS_AWARD(3, mpFindMaxFloat, body_armor_pickups, value > 6.0f);
    MPS_AWARD(4, mpFindMaxInt, num_headshots, value > 0);
    MPS_AWARD(5, mpFindMaxFloat, ks_ratio, value > 0.0f);
    MPS_AWARD(6, mpFindMaxFloat, kd_ratio, value > 0.0f);
    MPS_AWARD(7, mpFindMinFloat, kd_ratio, true);
    MPS_AWARD(8, mpFindMinInt, time_other_players_on_screen, true);
    MPS_AWARD(9, mpFindMaxFloat, avg_km_per_hour, value > 10.0f);
    MPS_AWARD(10, mpFindMinInt, damage_to_backside, true);
    // The player with the least is never also the one with the most: the
    // award is skipped, not passed on.
    const s32 backsideLeast = picked;
    MPS_AWARD(11, mpFindMaxInt, damage_to_backside, value > 0 && w != backsideLeast);
    // 13 is decided before 12. Either pick may draw on a tie, so swapping them could change who
    // wins.
    MPS_AWARD(13, mpFindMaxInt, longest_inning, value > 0);
    MPS_AWARD(12, mpFindMinInt, shortest_inning, value > 0);
    for (s32 i = 0; i < n; i++) {
        const s32 quick = g_playerPlayerData[i].most_killed_one_time;
        // The count maps straight to a bit: 2 sets award 14, 3 sets 15 and 4 sets 16. These need
        // no comparison, so several players can hold the same one.
        if (quick >= 2 && quick <= 4) sMetrics[i].awards |= 1u << (14 + quick - 2);
    }
}
#undef MPS_AWARD

// A bit of bits (not 0) drawn uniformly: numbers modulo 17 until one hits.
static s32 mpsDrawAward(u32 bits) {
    // A mask with none of bits 0 to 16 would loop forever, so callers test for zero first.
    for (;;) {
        const s32 k = (s32)(randomGetNext() % MP_AWARD_COUNT);
        if (bits & (1u << k)) return k;
    }
}

static void mpsAwardTexts(s32 n) {
    for (s32 i = 0; i < n; i++) {
        player *pl = playerGetRecord(i);
        u32 bits = sMetrics[i].awards;
        const char *first = nullptr, *second = nullptr;
        if (bits) {
            // Award 16 takes the first text without a draw. Its bit is then cleared so that the
            // second text cannot repeat it.
            const s32 k = (bits & (1u << 16)) ? 16 : mpsDrawAward(bits);
            bits &= ~(1u << k);
            first = langGet(g_AwardNames[k]);
        }
        randomGetNext(); // drawn and discarded between the two
        if (bits) second = langGet(g_AwardNames[mpsDrawAward(bits)]);
        // The draws are done by now, so a player without a record still uses up the same numbers.
        // No awards leave both texts null, and a single award leaves the second null.
        if (pl) {
            pl->ptr_text_first_mp_award = first;
            pl->ptr_text_second_mp_award = second;
        }
    }
}

void mpCalculateAwards(s32) {
    const s32 n = mpsPlayers();
    const s32 ticks = getMissiontimer();
    // 1. The end music.
    sndDeactivateAllSfxByFlag_1();
    set_missionstate(0);
    musicTrack1ApplySeqpVol(portMusicVolumeRaw());
    musicTrack1Play(MP_GAME_OVER_MUSIC);
    // 2. Play freezes; the game-over titles start.
    mpwatchGameOverFreeze();
    // 3. Every menu opens on the scores page; each player's measures.
    memset(sMetrics, 0, sizeof sMetrics);
    // The loop below switches the current player, so the one set on entry is put back afterwards.
    const s32 previous = get_cur_playernum();
    for (s32 i = 0; i < n; i++) {
        // g_CurrentPlayer, the favourite weapon and the shot registers follow this call, so it
        // comes first in the loop.
        set_cur_player(i);
        player *pl = g_CurrentPlayer;
        if (pl) {
            pl->ptr_text_first_mp_award = pl->ptr_text_second_mp_award = nullptr;
            pl->mpmenuon = 1;
            pl->mpmenumode = MPWATCH_PAGE_SCORES;
        }
        s32 right = 0, left = 0;
        jarninvGetWeaponOfChoice(&right, &left);
        store_favorite_weapon_current_player(right, left);
        mpsMeasure(&sMetrics[i], i, n, ticks);
    }
    set_cur_player(previous);
    // 4. The awards.
    mpsDecideAwards(n);
    // With no players the match is still recorded, with no lines and its length.
    if (n <= 0) {
        portMpStatsRecord(nullptr, 0, ticks / 60);
        return;
    }
    // 5. The match lines for the profile statistics.
    PortMpMatchLine lines[MAX_PLAYER_COUNT];
    memset(lines, 0, sizeof lines);
    s32 rank[MAX_PLAYER_COUNT], best = 0;
    for (s32 i = 0; i < n; i++) {
        rank[i] = portMpRankScore(i);
        // The first rank is taken as it is because ranks can be negative: -3 and -1 must give -1,
        // not 0.
        if (i == 0 || rank[i] > best) best = rank[i];
    }
    for (s32 i = 0; i < n; i++) {
        const player_data *pd = &g_playerPlayerData[i];
        PortMpMatchLine *l = &lines[i];
        // All players level with the best rank win, which covers ties and whole teams.
        l->won = rank[i] == best;
        l->kills = sMetrics[i].num_kills;
        l->deaths = sMetrics[i].num_deaths;
        l->suicides = sMetrics[i].num_suicides;
        l->shots = pd->shot_count[SHOT_REGISTER_TOTAL];
        l->head = pd->shot_count[SHOT_REGISTER_HEAD];
        l->body = pd->shot_count[SHOT_REGISTER_BODY];
        l->limb = pd->shot_count[SHOT_REGISTER_LIMB];
        l->other = pd->shot_count[SHOT_REGISTER_GUN] + pd->shot_count[SHOT_REGISTER_HAT];
        l->streak = pd->most_killed_one_life;
        l->longestlife60 = pd->longest_inning;
        l->awards = sMetrics[i].awards;
    }
    // Whole seconds, the rest dropped: 3659 ticks give 60.
    portMpStatsRecord(lines, n, ticks / 60);
    // 6. The award texts.
    mpsAwardTexts(n);
}
