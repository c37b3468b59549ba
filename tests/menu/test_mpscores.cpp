// Multiplayer points, rank scores and rank texts, the pickers' tie-break and
// the end of a match: the awards' rules, the award texts, the profile
// statistics lines, and the same draws for the same seed.
#include <gtest/gtest.h>

#include "mpmatch_fixture.h"

#include "game/player/movedata.h"
#include "port_profiles.h"
#include "port_settings.h"

#include <string>
#include <vector>

namespace {

// Fills the players' records by hand, runs the scoring code on them and compares points, rank
// texts, award bits and statistics with worked results. MpScores covers points, ranks and the
// pickers that choose the player with the highest or lowest value; MpAwards covers
// mpCalculateAwards, which ends the match and leaves its results in the award metrics and player
// records. Ties are settled by draws from g_randomSeed, so tests that depend on a tie set the seed
// first. Loops clear g_playerPlayerData between rounds, because the counters would otherwise carry
// over.
class MpScores : public MpMatchTest {};

// One match as input and its expected points and rank texts. The arrays have room for four
// players; a row with fewer leaves the rest zero or null, and the checks stop at n.
struct RankRow {
    const char *what;
    s32 scen, n, teamsOn;
    s32 team[4];     // port_mp_team, or the scenario's token
    s32 lives;
    s32 kills[4][4]; // kills[i][j]: i killed j
    u8 out[4];       // order_out_in_sefa
    s32 extra[4];    // flag_counter in BRAKK, else killed_zalven_holder_count
    s32 points[4];
    const char *rank[4];
};

TEST_F(MpScores, PointsAndRanksByScenario) {
    // In the Ostak row player 0 has 2 kills, 1 suicide and 2 holder kills worth n - 2 = 1 each: 2
    // - 1 + 2 = 3. Team points are summed and given to each member: in the 2v2 row 2 + 1 = 3 for
    // the first pair, and 1 - 1 = 0 for the second. With teams from the options, player 0's 2
    // kills less player 2's team kill leave 1 for both.
    const RankRow rows[] = {
        {"tied leaders share the first place", SCENARIO_NORMAL, 2, 0, {}, 0,
         {{0, 3}, {3, 0}}, {}, {}, {3, 3}, {"1ST", "1ST"}},
        {"four alone: each place its text", SCENARIO_NORMAL, 4, 0, {}, 0,
         {{0, 3}, {0, 0, 2}, {0, 0, 0, 1}}, {}, {}, {3, 2, 1, 0}, {"1ST", "2ND", "3RD", "4TH"}},
        {"suicides count against, holder kills for n - 2", SCENARIO_OSTAK, 3, 0, {}, 0,
         {{1, 2}, {0, 0, 1}}, {}, {2, 0, 0}, {3, 1, 0}, {"1ST", "2ND", "3RD"}},
        {"2v2: a team kill counts against, third place reads second", SCENARIO_2v2, 4, 0, {0, 0, 1, 1}, 0,
         {{0, 0, 2}, {0, 0, 0, 1}, {1, 0, 0, 1}}, {}, {}, {3, 3, 0, 0}, {"1ST", "1ST", "2ND", "2ND"}},
        {"3v1: the fourth place reads second", SCENARIO_3v1, 4, 0, {0, 0, 0, 1}, 0,
         {{0, 0, 0, 2}}, {}, {}, {2, 2, 2, 0}, {"1ST", "1ST", "1ST", "2ND"}},
        {"teams of the options: every place from 2 reads second", SCENARIO_NORMAL, 4, 1, {0, 1, 0, 1}, 0,
         {{0, 2}, {}, {1}}, {}, {}, {1, 0, 1, 0}, {"1ST", "2ND", "1ST", "2ND"}},
        {"lives: the last out outranks kills", SCENARIO_NORMAL, 3, 0, {}, 2,
         {{0, 1, 5}}, {3, 2, 0}, {}, {6, 0, 0}, {"3RD", "2ND", "1ST"}},
        {"lives in the elimination scenario: the points rank", SCENARIO_SEFA, 3, 0, {}, 2,
         {{0, 1, 5}}, {3, 2, 0}, {}, {1, 2, 4}, {"3RD", "2ND", "1ST"}},
        {"flags", SCENARIO_BRAKK, 2, 0, {}, 0, {}, {}, {2, 5}, {2, 5}, {"2ND", "1ST"}},
    };
    for (const RankRow &r : rows) {
        SCOPED_TRACE(r.what);
        portMpSetupResetForTest();
        memset(g_playerPlayerData, 0, sizeof g_playerPlayerData);
        match(r.n, r.scen);
        port_mp_teams_on = r.teamsOn;
        // In the two rows with lives the order out is 3, 2, 0. In the normal scenario player 0
        // keeps 6 points but ranks third, behind two players without points. In the Sefa scenario
        // kills do not score; the points 1, 2 and 4 are 4 minus the order out.
        port_mp_lim[2] = r.lives;
        for (s32 i = 0; i < 4; i++) {
            port_mp_team[i] = r.team[i];
            // The team goes into both places, as the 2v2 and 3v1 scenarios take it from the token
            // and the options' teams from port_mp_team.
            pd(i).have_token_or_zalvengun = (u8)r.team[i];
            pd(i).order_out_in_sefa = r.out[i];
            if (r.scen == SCENARIO_BRAKK) pd(i).flag_counter = r.extra[i];
            else pd(i).killed_zalven_holder_count = r.extra[i];
            // The diagonal holds suicides, since kills[i][i] is a player killing themselves.
            for (s32 j = 0; j < 4; j++) pd(i).kill_counts[j] = r.kills[i][j];
        }
        for (s32 i = 0; i < r.n; i++) {
            EXPECT_EQ(get_points_for_mp_player(i), r.points[i]) << "player " << i;
            char buf[MP_RANK_BUFFER_BYTES] = "";
            write_playerrank_to_buffer(buf, i);
            EXPECT_STREQ(buf, r.rank[i]) << "player " << i;
        }
        // Here the rank score equals the points, unlike the normal match with lives, where the
        // order out decides.
        if (r.scen == SCENARIO_SEFA) {
            for (s32 i = 0; i < r.n; i++) EXPECT_EQ(portMpRankScore(i), r.points[i]);
        }
    }
}

// Two kills each way give both players 2 kills and 2 deaths, so neither leads and both count as
// winners, in the printed lines as well as in the saved statistics.
TEST_F(MpScores, TiedLeadersBothWinInTheProfileStatistics) {
    portMpStatsStageStart();
    portProfileIniKey("player1_profile", "Ann");
    portProfileIniKey("player2_profile", "Bo");
    players(2);
    pd(0).kill_counts[1] = 2;
    pd(1).kill_counts[0] = 2;
    // capture returns a pair; its second part holds the lines checked below.
    std::string err = capture([] { mpCalculateAwards(0); }).second;
    EXPECT_NE(err.find("qv: mpstats: Ann seat 1: played (won), 2 kills, 2 deaths"), std::string::npos) << err;
    EXPECT_NE(err.find("qv: mpstats: Bo seat 2: played (won), 2 kills, 2 deaths"), std::string::npos) << err;
    int32_t st[MPSTATS_COUNT];
    portMpStatsLoad("Bo", st);
    EXPECT_EQ(st[0], 1); // matches
    EXPECT_EQ(st[1], 1); // wins
}

// Predicts a tie by replaying the draws on a copy of the seed, then checks that the picker lands
// on the same player. Where one value wins outright, the index is known beforehand and no draw may
// happen.
TEST_F(MpScores, PickersBreakTiesWithTheGeneratorAndIgnoreAbsentPlayers) {
    g_randomSeed = 12345;
    struct Row {
        const char *what;
        s32 count, v[4];
        bool max;
        // Expected index for a tie: -1 when the values decide alone.
        s32 decided;
    };
    const Row rows[] = {
        {"three players: the fourth value is not a candidate", 3, {1, 2, 3, 99}, true, 2},
        {"three players, min: the fourth value is not a candidate", 3, {5, 4, 3, -1}, false, 2},
        {"two players: the third is not a candidate", 2, {1, 2, 9, 9}, true, 1},
        {"strictly smaller wins without a draw", 4, {4, 3, 2, 1}, false, 3},
        {"a tie of two", 2, {7, 7, 0, 0}, true, -1},
        {"a tie of three", 3, {0, 0, 0, 5}, false, -1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        // The copy has to be made before the picker runs, because the picker advances g_randomSeed
        // itself.
        u64 state = g_randomSeed;
        s32 want = r.decided;
        if (want < 0) {
            // Each later equal candidate takes over on a draw's lowest bit.
            want = 0;
            const s32 cands = r.count > 3 ? 4 : r.count > 2 ? 3 : 2;
            // One draw for each later candidate, and the last odd one wins. With three tied, an
            // odd then an even draw gives index 1, two odd ones give 2 and two even ones leave 0.
            for (s32 i = 1; i < cands; i++) {
                if (randomGetNextFrom(&state) & 1) want = i;
            }
        }
        const u64 before = g_randomSeed;
        const s32 got = r.max ? mpFindMaxInt(r.count, r.v[0], r.v[1], r.v[2], r.v[3])
                              : mpFindMinInt(r.count, r.v[0], r.v[1], r.v[2], r.v[3]);
        EXPECT_EQ(got, want);
        if (r.decided >= 0) {
            EXPECT_EQ(drawsSince(before), 0);
        }
        // The float picker runs after the integer one has moved the seed, so for a tie the
        // prediction no longer applies and the result is left unchecked.
        const s32 gotF = r.max ? mpFindMaxFloat(r.count, (f32)r.v[0], (f32)r.v[1], (f32)r.v[2], (f32)r.v[3])
                               : mpFindMinFloat(r.count, (f32)r.v[0], (f32)r.v[1], (f32)r.v[2], (f32)r.v[3]);
        if (r.decided >= 0) {
            EXPECT_EQ(gotF, want);
        }
    }
}

// Three players where player 0's only award is 7 (the lowest kill ratio):
// every other award goes to player 1 or 2 by a strict margin, or to nobody.
class MpAwards : public MpMatchTest {
  protected:
    // Player 0 lies between the others in shots (50, 200, 300), armor (1, 3, 4) and backside
    // damage (0, 4, 9), so it takes neither end. Its screen time of 10 is the highest, which earns
    // nothing. Players 1 and 2 kill each other once, which leaves player 0 with the lowest kill
    // ratio.
    void threePlayers() {
        players(3);
        pd(0).shot_count[0] = 200;
        pd(1).shot_count[0] = 50;
        pd(2).shot_count[0] = 300;
        pd(0).body_armor_pickups = 3.0f;
        pd(1).body_armor_pickups = 1.0f;
        pd(2).body_armor_pickups = 4.0f;
        pd(1).shot_count[1] = 1;
        pd(1).kill_counts[2] = 1;
        pd(2).kill_counts[1] = 1;
        pd(0).time_other_players_on_screen = 10;
        pd(1).time_other_players_on_screen = 5;
        pd(2).time_other_players_on_screen = 7;
        pd(0).damage_to_backside = 4;
        pd(1).damage_to_backside = 0;
        pd(2).damage_to_backside = 9;
    }
    // Bit k of the mask stands for award k.
    static u32 bits(s32 i) { return mpAwardMetricsOf(i)->awards; }
    // A null award text becomes "(none)", as a std::string must not be built from a null pointer.
    static std::string text(const char *t) { return t ? t : "(none)"; }
};

// The fewest shots win award 1 provided they are below 100: 50 against 150 wins, 120 against 150
// does not, and 99 beats 100.
TEST_F(MpAwards, ShotsAwardOnlyBelowAHundred) {
    struct Row {
        s32 shots[2];
        s32 winner; // -1: nobody
    } rows[] = {{{150, 50}, 1}, {{150, 120}, -1}, {{99, 100}, 0}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.shots[0]);
        memset(g_playerPlayerData, 0, sizeof g_playerPlayerData);
        players(2);
        portMpWatchResetForTest();
        pd(0).shot_count[0] = r.shots[0];
        pd(1).shot_count[0] = r.shots[1];
        mpCalculateAwards(0);
        for (s32 i = 0; i < 2; i++) EXPECT_EQ((bits(i) >> 1) & 1, i == r.winner ? 1u : 0u) << "player " << i;
    }
}

TEST_F(MpAwards, AStatisticsFixtureDealsEachAwardByItsRule) {
    threePlayers();
    // Fixed because award 6 is settled by a draw between players 1 and 2.
    g_randomSeed = 99;
    mpCalculateAwards(0);
    EXPECT_EQ(bits(0), 1u << 7);
    // Masked, not compared whole, since player 1 may also hold award 6 depending on that draw.
    EXPECT_EQ(bits(1) & ((1u << 1) | (1u << 2) | (1u << 4) | (1u << 5) | (1u << 8) | (1u << 10)),
              (1u << 1) | (1u << 2) | (1u << 4) | (1u << 5) | (1u << 8) | (1u << 10));
    EXPECT_EQ(bits(2) & (1u << 11), 1u << 11);
    // Award 6 (best kill ratio) is a tie of players 1 and 2.
    EXPECT_EQ(((bits(1) | bits(2)) >> 6) & 1, 1u);
    EXPECT_EQ(((bits(1) & bits(2)) >> 6) & 1, 0u);
    for (s32 k : {0, 3, 9, 12, 13, 14, 15, 16}) EXPECT_EQ((bits(0) | bits(1) | bits(2)) >> k & 1, 0u) << k;
    // One award: the first text only.
    const player *p0 = playerGetRecord(0);
    EXPECT_EQ(text(p0->ptr_text_first_mp_award), award(7));
    EXPECT_EQ(p0->ptr_text_second_mp_award, nullptr);
    // Every menu on the scores page, the match frozen.
    for (s32 i = 0; i < 3; i++) {
        EXPECT_EQ(playerGetRecord(i)->mpmenuon, 1);
        EXPECT_EQ(playerGetRecord(i)->mpmenumode, MPWATCH_PAGE_SCORES);
    }
    EXPECT_EQ(portMpGameOver(), 1);
    EXPECT_EQ(checkGamePaused(), 1);
    EXPECT_EQ(lvlGetControlsLockedFlag(), 1);
}

// Player 0 holds awards 7 and 16 here. Eight seeds show that award 16 takes the first text
// whatever the draws are, and 7 follows as the second.
TEST_F(MpAwards, FourQuickKillsAlwaysShowFirst) {
    for (u64 seed = 1; seed <= 8; seed++) {
        SCOPED_TRACE(seed);
        memset(g_playerPlayerData, 0, sizeof g_playerPlayerData);
        threePlayers();
        pd(0).most_killed_one_time = 4;
        g_randomSeed = seed;
        mpCalculateAwards(0);
        ASSERT_EQ(bits(0), (1u << 7) | (1u << 16));
        EXPECT_EQ(text(playerGetRecord(0)->ptr_text_first_mp_award), award(16));
        EXPECT_EQ(text(playerGetRecord(0)->ptr_text_second_mp_award), award(7));
    }
}

TEST_F(MpAwards, LeastAndMostBacksideDamageNeverGoToOnePlayer) {
    // Equal values: both picks are draws; when they pick the same player
    // award 11 is skipped, not passed on.
    int skipped = 0, given = 0;
    for (u64 seed = 1; seed <= 16; seed++) {
        memset(g_playerPlayerData, 0, sizeof g_playerPlayerData);
        players(2);
        pd(0).damage_to_backside = pd(1).damage_to_backside = 6;
        g_randomSeed = seed;
        mpCalculateAwards(0);
        const u32 a = bits(0), b = bits(1);
        EXPECT_FALSE((a >> 10 & 1) && (a >> 11 & 1)) << seed;
        EXPECT_FALSE((b >> 10 & 1) && (b >> 11 & 1)) << seed;
        // The award for least damage is given for every seed; the one for most damage is the one
        // that may drop out.
        EXPECT_EQ((a | b) >> 10 & 1, 1u) << seed;
        ((a | b) >> 11 & 1 ? given : skipped)++;
    }
    // Both outcomes must turn up within the sixteen seeds, or the loop would not have exercised
    // the clash at all.
    EXPECT_GT(skipped, 0);
    EXPECT_GT(given, 0);
}

TEST_F(MpAwards, TheSameSeedGivesTheSameAwardsTextsAndDraws) {
    struct Outcome {
        u32 bits[4];
        std::string first[4], second[4];
        int draws;
    };
    // Plays one complete match end from a given seed. The texts are copied into strings, so the
    // second run cannot alter what the first one recorded.
    auto run = [&](u64 seed) {
        memset(g_playerPlayerData, 0, sizeof g_playerPlayerData);
        players(4);
        // Ties everywhere: every pick draws.
        for (s32 i = 0; i < 4; i++) {
            pd(i).shot_count[0] = 10;
            // Player 3 alone has a double kill, which earns award 14 without a tie, as the last
            // check confirms.
            pd(i).most_killed_one_time = i == 3 ? 2 : 0;
            pd(i).damage_to_backside = 3;
            pd(i).longest_inning = pd(i).shortest_inning = 600;
        }
        g_randomSeed = seed;
        mpCalculateAwards(0);
        Outcome o{};
        o.draws = drawsSince(seed);
        for (s32 i = 0; i < 4; i++) {
            o.bits[i] = bits(i);
            o.first[i] = text(playerGetRecord(i)->ptr_text_first_mp_award);
            o.second[i] = text(playerGetRecord(i)->ptr_text_second_mp_award);
        }
        return o;
    };
    const Outcome a = run(777), b = run(777);
    // Without this, two runs that drew nothing would agree trivially.
    EXPECT_GT(a.draws, 0);
    EXPECT_EQ(a.draws, b.draws);
    for (s32 i = 0; i < 4; i++) {
        EXPECT_EQ(a.bits[i], b.bits[i]);
        EXPECT_EQ(a.first[i], b.first[i]);
        EXPECT_EQ(a.second[i], b.second[i]);
    }
    EXPECT_EQ(a.bits[3] >> 14 & 1, 1u);
}

// A suicide is no kill but does count as a death: player 0 has 3 kills, and 1 + 1 = 2 deaths. Both
// ratios are percentages with one added to the divisor: 100 * 3 / (9 + 1) = 30 for shots and 100 *
// 3 / (2 + 1) = 100 for deaths.
TEST_F(MpAwards, MeasuresOfAPlayer) {
    players(2);
    pd(0).kill_counts[1] = 3;
    pd(0).kill_counts[0] = 1; // a suicide
    pd(1).kill_counts[0] = 1;
    pd(0).shot_count[0] = 9;
    mpCalculateAwards(0);
    const AwardMetrics *m = mpAwardMetricsOf(0);
    EXPECT_EQ(m->num_kills, 3);
    EXPECT_EQ(m->num_deaths, 2);
    EXPECT_EQ(m->num_suicides, 1);
    EXPECT_EQ(m->num_shots, 9);
    EXPECT_FLOAT_EQ(m->ks_ratio, 30.0f);
    EXPECT_FLOAT_EQ(m->kd_ratio, 100.0f);
}

} // namespace
