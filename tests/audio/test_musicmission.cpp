// Mission music: every (old, new) pair of states against the track calls it
// makes, stage starts with and without a row, the slots and their timers,
// the watch, a multiplayer death and the settle after a rollback. The track
// calls are recorded through the music module's observer (no audio runs).
#include "audio/music.h"
#include "audio/musicmission.h"
#include "game/level/lvl.h"
#include "game/menu/menu_frontend.h"
#include "port_net.h"
#include "random.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

namespace {

std::string g_calls;

// Each kind of call gets its letter and the track number; the value or the seconds follow where
// they matter. %g writes 1.0f as "1" and 0.02f as "0.02", which is how the expected strings are
// spelled. An unknown call leaves a "?", which no expected string has.
void observe(MusicCall call, int track, s32 value, f32 seconds) {
    char b[48];
    switch (call) {
    case MUSIC_CALL_PLAY: snprintf(b, sizeof b, "P%d=%d ", track, value); break;
    case MUSIC_CALL_STOP: snprintf(b, sizeof b, "S%d ", track); break;
    case MUSIC_CALL_VOLUME: snprintf(b, sizeof b, "V%d=%d ", track, value); break;
    case MUSIC_CALL_FADE_OUT: snprintf(b, sizeof b, "O%d/%g ", track, seconds); break;
    case MUSIC_CALL_FADE_IN: snprintf(b, sizeof b, "I%d=%d/%g ", track, value, seconds); break;
    default: snprintf(b, sizeof b, "? "); break;
    }
    g_calls += b;
}

struct MissionMusic : ::testing::Test {
    s32 savedState, savedStage, savedClock;
    void SetUp() override {
        savedState = mission_state;
        savedStage = stageMusicID;
        savedClock = g_ClockTimer;
        g_musicTrackObserver = observe;
        g_calls.clear();
        clear_all_music_slots();
    }
    void TearDown() override {
        g_musicTrackObserver = nullptr;
        portRollbackTestSetResimulating(0);
        clear_all_music_slots();
        mission_state = savedState;
        stageMusicID = savedStage;
        g_ClockTimer = savedClock;
    }
    // Drops the space after the last call, so a result compares equal to words joined by single
    // spaces. An empty string is left alone, as it has no last character to remove.
    std::string take() {
        std::string s = g_calls;
        g_calls.clear();
        if (!s.empty()) s.pop_back();
        return s;
    }
    // Despite its name, reset_all_music_slots() is the call that moves the slots' timers on, by
    // g_ClockTimer each time. 60 units make one second, so ticks(60) is a second of game time and
    // a dt of 0 is a pause.
    void ticks(int n, s32 dt = 1) {
        g_ClockTimer = dt;
        for (int i = 0; i < n; i++) reset_all_music_slots();
    }
};

// The written table with stage 43's pieces (main 28, background 53, extra
// 60); mv and sv are the music and sound volumes.
TEST_F(MissionMusic, EveryPairPlaysItsRow) {
    stageMusicID = 43;
    // Tracks 1 and 2 play at the music volume; track 3, the background, plays at the sound-effect
    // volume.
    const int mv = get_music_volume(), sv = (u16)call_sndGetSfxSlotFirstNaturalVolume();
    char buf[64];
    auto fmt = [&](const char *f, int v) {
        snprintf(buf, sizeof buf, f, v);
        return std::string(buf);
    };
    const std::string STOP = "S1 S2 S3", MAIN = fmt("V1=%d P1=28", mv), BG = fmt("V3=%d P3=53", sv),
                      X = fmt("V2=%d P2=60", mv), WATCH = fmt("V2=%d P2=24", mv), DEATH = "P2=58";
    auto in1 = [&](const char *t) { return fmt("I1=%d/", mv) + t; };
    auto in3 = [&](const char *t) { return fmt("I3=%d/", sv) + t; };
    auto out = [](int n, const char *t) { return "O" + std::to_string(n) + "/" + t; };
    auto seq = [](std::initializer_list<std::string> l) {
        std::string s;
        for (const std::string &x : l) s += (s.empty() ? "" : " ") + x;
        return s;
    };
    const std::string none;
    // From states 0 and 1 a death first fades track 1 out in 0.02 s and sets track 2's volume;
    // from the other states it only starts piece 58.
    const std::string mpDeath = seq({out(1, "0.02"), fmt("V2=%d", mv), DEATH});
    // Rows are the old state, columns the new one. want[4][5] starts the extra piece on track 2
    // and then fades track 1 out, while the background on track 3 is not touched. An empty entry
    // means no call at all, yet the diagonal is not all empty: 1 to 1 fades track 1 in and track 2
    // out.
    const std::string want[7][7] = {
        {none, MAIN, seq({X, out(1, "0.5")}), seq({WATCH, out(1, "0.5")}), seq({MAIN, BG}), seq({in3("1"), X}),
         mpDeath},
        {STOP, seq({in1("0.5"), out(2, "0.5")}), seq({X, out(1, "0.5")}), seq({WATCH, out(1, "0.5")}),
         seq({in1("1"), in3("1"), out(2, "1")}), seq({in3("1"), X}), mpDeath},
        {STOP, seq({in1("0.5"), out(2, "0.5")}), none, WATCH, seq({in1("1"), in3("1"), out(2, "1")}),
         seq({in3("1"), X}), DEATH},
        {STOP, seq({in1("1"), out(2, "1")}), X, seq({WATCH, out(1, "0.5"), out(3, "0.5")}),
         seq({in1("1"), in3("1"), out(2, "1")}), seq({in3("1"), X}), DEATH},
        {STOP, seq({in1("2"), out(2, "2")}), none, seq({WATCH, out(1, "0.5"), out(3, "0.5")}),
         seq({in1("0.5"), out(2, "0.5")}), seq({X, out(1, "0.5")}), DEATH},
        {STOP, seq({in1("2"), out(2, "2")}), none, seq({WATCH, out(3, "0.5")}), seq({in1("0.5"), out(2, "0.5")}),
         none, DEATH},
        {STOP, seq({in1("2"), out(2, "2")}), none, none, none, none, DEATH},
    };
    for (int from = 0; from < 7; from++) {
        for (int to = 0; to < 7; to++) {
            // Written directly, so that reaching the old state makes no calls of its own; only
            // set_missionstate() is under test.
            mission_state = from;
            g_calls.clear();
            set_missionstate(to);
            EXPECT_EQ(take(), want[from][to]) << from << " -> " << to;
            EXPECT_EQ(get_mission_state(), to);
            EXPECT_EQ(portRbMissionHeardGet(), to);
        }
    }
    // States outside the table change nothing but are kept.
    mission_state = 1;
    set_missionstate(9);
    EXPECT_EQ(take(), "");
    EXPECT_EQ(get_mission_state(), 9);
}

TEST_F(MissionMusic, StagesStartWithTheirPiecesOrARandomOne) {
    set_missionstate_for_stage(43);
    // Stage 43 has a background piece and starts in state 4, with main and background playing.
    // Stage 31 below has none and starts in state 1, with a main piece only.
    EXPECT_EQ(get_mission_state(), 4);
    std::string calls = take();
    EXPECT_EQ(calls.rfind("S1 S2 S3 ", 0), 0u) << calls;
    EXPECT_NE(calls.find("P1=28"), std::string::npos) << calls;
    EXPECT_NE(calls.find("P3=53"), std::string::npos) << calls;

    // Stage 31 has no row: a random piece, drawn from the game's generator.
    u64 copy = g_randomSeed;
    // The draw is repeated on a copy of the seed. The equal seeds further down show that the stage
    // start moved the game's generator on by exactly this one draw.
    s32 want = random_tracks[randomGetNextFrom(&copy) % MUSIC_RANDOM_TRACKS];
    set_missionstate_for_stage(31);
    EXPECT_EQ(get_mission_state(), 1);
    EXPECT_NE(take().find("P1=" + std::to_string(want)), std::string::npos);
    EXPECT_EQ(g_randomSeed, copy);
    EXPECT_EQ(musicGetXTrackForStage(31), -1);
    EXPECT_EQ(musicGetBgTrackForStage(31), -1);
}

TEST_F(MissionMusic, TablesInWrittenOrder) {
    int rows = 0;
    // A stage of 0 ends this table, as a piece of 0 ends random_tracks below, so neither list can
    // hold 0 as a real entry.
    for (const music_setup *r = music_setup_entries; r->stage_id; r++) rows++;
    EXPECT_EQ(rows, 23);
    int pieces = 0;
    for (const s16 *p = random_tracks; *p; p++) pieces++;
    EXPECT_EQ(pieces, MUSIC_RANDOM_TRACKS);
    EXPECT_EQ(random_tracks[17], 21);
    EXPECT_EQ(random_tracks[42], 57);
    EXPECT_EQ(getmusictrack_or_randomtrack(40), 6);
    EXPECT_EQ(musicGetXTrackForStage(40), -1);
}

TEST_F(MissionMusic, ASlotTakesTheExtraPieceForItsSecondTime) {
    stageMusicID = 43;
    mission_state = 4;
    musicPlaySlot(1, 5, 10);
    ticks(1, 0);
    EXPECT_EQ(get_mission_state(), 4) << "no game time, no change";
    ticks(1);
    EXPECT_EQ(get_mission_state(), 5);
    take();
    // The slot's 10 s are 600 units: one has passed, 598 more leave one, and the last one ends the
    // slot. The tick with a dt of 0 above did not count.
    ticks(598);
    EXPECT_EQ(get_mission_state(), 5);
    ticks(1);
    EXPECT_EQ(get_mission_state(), 4) << "the slot ends after 10 s";
    EXPECT_EQ(take(), "I1=" + std::to_string(get_music_volume()) + "/0.5 O2/0.5");
    EXPECT_EQ(music_slot_active_0[1], 0);
}

TEST_F(MissionMusic, AnEarlyStopKeepsThePieceWhileTheFirstTimerRuns) {
    stageMusicID = 43;
    mission_state = 4;
    musicPlaySlot(0, 5, 10);
    ticks(120);
    EXPECT_EQ(get_mission_state(), 5);
    // Stopped after 2 s, the slot still holds state 5 until its first time of 5 s is over: 120 +
    // 179 + 1 = 300 units.
    musicStopSlot(0);
    ticks(179);
    EXPECT_EQ(get_mission_state(), 5);
    ticks(1);
    EXPECT_EQ(get_mission_state(), 4) << "back at 5 s";
    // Past the table: slot 4 is ignored; -128 stops and clears every slot.
    s32 starts = g_musicSlotStarts;
    musicPlaySlot(4, 1, 1);
    EXPECT_EQ(g_musicSlotStarts, starts);
    musicPlaySlot(2, 3, 4);
    musicStopSlot(4);
    EXPECT_EQ(music_slot_active_0[2], 1);
    musicStopSlot(-128);
    EXPECT_EQ(music_slot_active_0[2], 0);
    EXPECT_EQ(music_slot_minutes_0[2], 0);
    EXPECT_EQ(music_slot_seconds_0[2], 0);
}

TEST_F(MissionMusic, WatchAndDeath) {
    stageMusicID = 43;
    mission_state = 5;
    missionstate_enter_watch();
    EXPECT_EQ(get_mission_state(), 3);
    EXPECT_EQ(take(), "V2=" + std::to_string(get_music_volume()) + " P2=24 O3/0.5");
    // Leaving goes back to the state held before the watch, 5, and makes the calls of want[3][5]:
    // track 3 fades in over 1 s and the extra piece starts again on track 2.
    missionstate_leave_watch();
    EXPECT_EQ(get_mission_state(), 5);
    std::string calls = take();
    EXPECT_EQ(calls.rfind("I3=", 0), 0u) << calls;
    EXPECT_NE(calls.find("/1 V2="), std::string::npos) << calls;
    EXPECT_NE(calls.find("P2=60"), std::string::npos) << calls;

    mission_state = 1;
    set_missionstate(6);
    calls = take();
    EXPECT_EQ(calls.rfind("O1/0.02 ", 0), 0u) << calls;
    EXPECT_NE(calls.find("P2=58"), std::string::npos) << calls;
}

TEST_F(MissionMusic, SettlePlaysFromWhatWasHeardAndKeepsTheSeed) {
    stageMusicID = 31; // no row: a random main piece
    mission_state = 0;
    set_missionstate(0);
    portRollbackTestSetResimulating(1);
    set_missionstate(1); // re-simulated: stored, not reported as heard
    portRollbackTestSetResimulating(0);
    EXPECT_EQ(portRbMissionHeardGet(), 0);
    take();
    u64 seed = g_randomSeed;
    // The settle compares the state last heard, 0, with the current one, 1, and makes that
    // transition's calls. Stage 31 needs a random piece for it, but a draw from the game's own
    // seed here would change the random numbers the game gets later.
    portMissionMusicSettle();
    EXPECT_EQ(g_randomSeed, seed) << "the settle's random piece leaves the game's sequence";
    EXPECT_EQ(get_mission_state(), 1);
    EXPECT_NE(take().find(" P1="), std::string::npos) << "the transition from 0 to 1 plays";
    portMissionMusicSettle();
    EXPECT_EQ(take(), "") << "heard and current agree now";
}

} // namespace
