// Audio start-up and the music tracks on the test cartridge: the pool
// table, the heap line, the sequence table, playing and replacing pieces,
// fades, kill-all, re-simulation, and the refused pieces (too long for the
// buffer, an overlong stream, empty entries). The pump runs without a
// device (its clock) and each mixed frame is read back.
#include "audio_fixture.h"
#include "audio/music.h"
#include "audio/sndplayer.h"
#include "level/level_fixture.h"
#include "port_audio.h"
#include "romdata.h"
#include "port_net.h"
#include "testcart_banks.h"
#include "testcart_music.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

// The default volumes as the program starts: the game saves a track's volume
// into the table, so tests that play music leave it changed for the next.
const std::vector<s16> sDefaultVolumesAtStart(g_musicDefaultTrackVolume, g_musicDefaultTrackVolume + 65);

// Every scale string is parsed once and then paired with every policy string. The sizes are plain
// multiples of the scale: at 3 there are 72 physical voices, 384 synthesizer updates and 48 player
// voices. Only the sound event count also depends on the policy, 384 with it on and 192 with it
// off.
TEST(MusicStartUp, PoolsFollowTheScaleAndThePolicy) {
    // An unset or empty string gives the default of 2. Otherwise the leading number counts, held
    // to 1 to 4: "x" has none and gives 1, "-3" is raised to 1, "9" is cut to 4, and the letters
    // in "4abc" are ignored.
    struct {
        const char *scale;
        int s;
    } scales[] = {{nullptr, 2}, {"", 2}, {"0", 1}, {"x", 1}, {"-3", 1}, {"3", 3}, {"9", 4}, {"4abc", 4}};
    // Only a first character of '0' turns the policy off, so "07" counts as off, while an empty
    // string and an unset one count as on.
    const char *evtq[] = {nullptr, "0", "07", "1", ""};
    for (auto sc : scales) {
        ASSERT_EQ(musicPoolScaleFrom(sc.scale), sc.s) << (sc.scale ? sc.scale : "(unset)");
        for (const char *q : evtq) {
            int policy = sndEvtqPolicyFrom(q);
            EXPECT_EQ(policy, !(q && q[0] == '0'));
            MusicPools p;
            musicPoolSizes(sc.s, policy, &p);
            EXPECT_EQ(p.physicalVoices, 24 * sc.s);
            EXPECT_EQ(p.synthUpdates, 128 * sc.s);
            EXPECT_EQ(p.playerVoices, 16 * sc.s);
            EXPECT_EQ(p.playerEvents, 64 * sc.s);
            EXPECT_EQ(p.soundStates, 64 * sc.s);
            EXPECT_EQ(p.soundEvents, (policy ? 128 : 64) * sc.s);
            EXPECT_EQ(p.maxSounds, 8 * sc.s);
        }
    }
}

// Reads the copy made at program start, because the live table may hold volumes saved by an
// earlier test. Pieces not named below have 26213. No piece is in two groups, so the order of the
// lines does not matter.
TEST(MusicStartUp, DefaultVolumes) {
    const int loud[] = {1, 2, 4, 10, 12, 15, 16, 41, 42, 44, 60, 62};
    for (int i = 0; i < 63; i++) {
        s16 want = 26213;
        for (int l : loud) want = i == l ? 29490 : want;
        if (i == 5 || i == 29 || i == 37 || i == 43) want = 22936;
        if (i == 3 || i == 27) want = 31128;
        if (i == 18 || i == 21) want = 16383;
        if (i == 39) want = 13106;
        if (i == 52) want = 27851;
        EXPECT_EQ(sDefaultVolumesAtStart[i], want) << i;
    }
    EXPECT_EQ(sDefaultVolumesAtStart[63], 31128);
    EXPECT_EQ(sDefaultVolumesAtStart[64], -1);
}

// A sound-effect bank bigger than the arena: one line, no audio, and every
// sound and music call stays harmless.
TEST(MusicStartUp, ABankBiggerThanTheArenaRunsSilent) {
    ScopedTestCartridge cart;
    if (cart.image.empty()) GTEST_SKIP() << "no test cartridge";
    ASSERT_TRUE(cart.loaded()) << cart.log;
    uint32_t ctlLen = 0;
    ASSERT_NE(romdataSeg("sfxctl", &ctlLen), nullptr);
    ALGlobals *savedGlobals = alGlobals;
    alGlobals = nullptr;
    portAudioSetDriver(&kTestNoAudioDevice);
    musicTestShutdown();
    // Half the bank's size cannot hold the bank, so the request fails with nothing allocated yet;
    // the expected line below therefore says 0 bytes used. It has to be set before the start-up
    // that uses it.
    musicTestSetArenaBytes((s32)ctlLen / 2);
    testing::internal::CaptureStderr();
    musicSeqPlayerInit();
    for (s32 piece : {1, 5, 24}) musicTrack1Play(piece);
    musicTrack2Play(5);
    musicTrack3Stop();
    musicTrack1FadeOut(1.0f);
    for (int i = 0; i < 4; i++) portAudioPumpForce();
    musicTestShutdown();
    ALSoundState *h = nullptr;
    if (!g_sndPlayerPtr) {
        EXPECT_EQ(sndPlaySfx(g_sfxBankPtr, TC_SFX_PISTOL, &h), nullptr);
        EXPECT_EQ(h, nullptr);
        EXPECT_EQ(portSndKillAllSfx(nullptr), 0);
    }
    sndDeactivate(h);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(portAudioReady());
    const std::string line = "qv: audio: the audio heap refused " + std::to_string(ctlLen) +
                             " bytes for the sound-effect bank (0 of " + std::to_string(ctlLen / 2) +
                             " bytes used); running without sound\n";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    // The first and the last match are at the same place, so the line was printed once and not
    // again by the calls that followed.
    EXPECT_EQ(log.find("running without sound"), log.rfind("running without sound")) << log;
    EXPECT_EQ(log.find("qv: music heap"), std::string::npos) << log;
    portAudioSetDriver(nullptr);
    alGlobals = savedGlobals;
}

// Starts the music module on the test cartridge for each test. The tests then drive it by hand:
// frames() runs the mixer, and fade steps come from calling musicFadeTick().
struct Music : ::testing::Test {
    std::unique_ptr<ScopedTestCartridge> cart;
    ALGlobals *savedGlobals;
    void SetUp() override {
        std::copy(sDefaultVolumesAtStart.begin(), sDefaultVolumesAtStart.end(), g_musicDefaultTrackVolume);
        cart = std::make_unique<ScopedTestCartridge>();
        if (cart->image.empty()) GTEST_SKIP() << "no test cartridge";
        ASSERT_TRUE(cart->loaded()) << cart->log;
        savedGlobals = alGlobals;
        alGlobals = nullptr; // the start-up makes its own synthesizer, as at boot
        portAudioSetDriver(&kTestNoAudioDevice);
        setenv("QV_SNDDBG", "1", 1);
        testing::internal::CaptureStderr();
        musicSeqPlayerInit();
        startLog = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(portAudioReady()) << startLog;
    }
    void TearDown() override {
        unsetenv("QV_SNDDBG");
        portRollbackTestSetResimulating(0);
        // googletest runs TearDown after a skipped SetUp too. With no image the start-up never ran
        // and savedGlobals was never set, so there is nothing to put back.
        if (cart && !cart->image.empty()) {
            musicTestShutdown();
            portAudioSetDriver(nullptr);
            alGlobals = savedGlobals;
        }
    }
    std::string startLog;
    std::vector<s16> out;
    // Each step moves the clock by 17, forces one pump and appends the mixed frame. Samples are
    // stereo pairs with the left one first, so a frame of n samples adds 2 * n values.
    void frames(int n) {
        for (int i = 0; i < n; i++) {
            testNoDeviceNow += 17;
            portAudioPumpForce();
            s32 samples = 0;
            const s16 *f = portAudioLastFrame(&samples);
            out.insert(out.end(), f, f + 2 * samples);
        }
    }
    // Tracks count from 1 here and in the music calls, but from 0 in the table: player(2) is the
    // player of g_musicXTracks[1].
    ALCSPlayer *player(int n) { return g_musicXTracks[n - 1].SeqPlayer; }
};

TEST_F(Music, StartUpBuildsEverythingOnce) {
    EXPECT_NE(startLog.find("qv: music heap "), std::string::npos) << startLog;
    EXPECT_EQ(startLog.find("qv: music heap ", startLog.find("qv: music heap ") + 1), std::string::npos);
    EXPECT_NE(startLog.find("of 753664 bytes used (QV_SNDSCALE="), std::string::npos) << startLog;
    ASSERT_NE(g_musicDataTable, nullptr);
    EXPECT_EQ(g_musicDataTable->seqCount, TC_MUSIC_ENTRIES);
    EXPECT_EQ(g_musicTrackLength[0], 0);
    EXPECT_EQ(g_musicTrackLength[TC_MUSIC_ODD], g_musicDataTable->seqArray[TC_MUSIC_ODD].uncompressed_len + 1)
        << "an odd length is rounded up to even";
    EXPECT_EQ(g_musicTrackLength[5] % 2, 0);
    uint32_t segLen = 0;
    u8 *seg = romdataSeg("musicsampletbl", &segLen);
    EXPECT_GE(g_musicDataTable->seqArray[5].address, seg);
    EXPECT_LT(g_musicDataTable->seqArray[5].address, seg + segLen);
    // Tracks 2 and 3 have adjoining buffers. RefusedPiecesLeaveTheTrackSilent depends on this:
    // bytes written past the end of track 2's would change track 3's.
    EXPECT_EQ(g_musicXTracks[1].SeqData + MUSIC_TRACK2_BYTES, g_musicXTracks[2].SeqData);
    EXPECT_EQ(alCSPGetState(player(1)), AL_STOPPED);
}

TEST_F(Music, PieceAPlaysOnTheLeftAndReplacingAPieceWaitsForTheStop) {
    musicTrack1ApplySeqpVol(0x7FFF);
    musicTrack1Play(5);
    frames(8);
    EXPECT_EQ(alCSPGetState(player(1)), AL_PLAYING);
    size_t from = out.size();
    frames(20);
    double l = 0, r = 0;
    for (size_t i = from; i < out.size(); i += 2) l += abs(out[i]), r += abs(out[i + 1]);
    // Half the values belong to the left side, so this asks for a mean left level above 200. The
    // right side must stay below a twentieth of the left.
    EXPECT_GT(l, 200.0 * (out.size() - from) / 2);
    EXPECT_LT(r, l / 20) << "the piece is panned hard left";

    musicTrack2ApplySeqpVol(0x7FFF);
    musicTrack2Play(7);
    frames(4);
    ASSERT_EQ(alCSPGetState(player(2)), AL_PLAYING);
    // Asked for while piece 7 plays. The track's number changes at once, but the player must stop
    // before it takes the new sequence, so the checks on the player come two frames later.
    musicTrack2Play(TC_MUSIC_WATCH);
    EXPECT_EQ(g_musicXTracks[1].CurrentTrackNum, TC_MUSIC_WATCH);
    frames(2);
    EXPECT_EQ(alCSPGetState(player(2)), AL_PLAYING);
    // The track volume is scaled by the piece's default in steps of 1/32768: 32767 * 26213 >> 15
    // is 26212.
    EXPECT_EQ(player(2)->vol, (s16)((0x7FFF * 26213) >> 15));
    EXPECT_EQ(player(2)->target, &g_musicXTracks[1].Seq);
    EXPECT_EQ(g_musicXTracks[1].Seq.validTracks, 1u) << "piece 24 has track 0 only";
}

TEST_F(Music, FadesStepToTheirTargetAndStopAtZero) {
    musicTrack1ApplySeqpVol(0x7FFF);
    musicTrack1Play(5);
    frames(3);
    musicTrack1FadeOut(0.5f);
    musicTrack1FadeOut(2.0f); // ignored while fading out
    // Fades run at 60 steps a second, so 0.5 s makes 30. Had the second call replaced the first,
    // 120 would be left.
    EXPECT_EQ(g_musicXTracks[0].FadeRemainingFrames, 30);
    for (int i = 0; i < 29; i++) musicFadeTick();
    EXPECT_GT(musicTrack1GetVolume(), 0);
    EXPECT_EQ(g_musicXTracks[0].Fade, MUSIC_FADESTATE_FADE_OUT);
    musicFadeTick();
    EXPECT_EQ(musicTrack1GetVolume(), 0);
    EXPECT_EQ(g_musicXTracks[0].Fade, MUSIC_FADESTATE_UNSET);
    frames(6);
    EXPECT_EQ(alCSPGetState(player(1)), AL_STOPPED);
    EXPECT_EQ(g_musicXTracks[0].CurrentTrackNum, 5) << "the piece is held for a fade-in";

    // A target of 0xFFFF ends at 0x7FFF after the 60 steps of 1 s, which is the volume set at the
    // top of the test.
    musicTrack1FadeIn(1.0f, 0xFFFF);
    frames(1);
    EXPECT_EQ(alCSPGetState(player(1)), AL_PLAYING);
    for (int i = 0; i < 60; i++) musicFadeTick();
    EXPECT_EQ(musicTrack1GetVolume(), 0x7FFF);

    // A fade-in replaces a running fade-out; a fade of no steps ends at the
    // next tick.
    musicTrack1FadeOut(1.0f);
    musicFadeTick();
    // 0.01 s at 60 steps a second is 0.6, less than one step. The state still shows a fade-in
    // until the tick that brings the target volume.
    musicTrack1FadeIn(0.01f, 0x4000);
    EXPECT_EQ(g_musicXTracks[0].Fade, MUSIC_FADESTATE_FADE_IN);
    musicFadeTick();
    EXPECT_EQ(g_musicXTracks[0].Fade, MUSIC_FADESTATE_UNSET);
    EXPECT_EQ(musicTrack1GetVolume(), 0x4000);
}

TEST_F(Music, KillAllAndReSimulation) {
    testing::internal::CaptureStderr();
    portMusicKillAll();
    std::string line = testing::internal::GetCapturedStderr();
    EXPECT_NE(line.find("-> 0/0/0 after 0 spins"), std::string::npos) << line;

    musicTrack1Play(5);
    frames(2);
    // While the flag is set, the calls must neither reach the player nor change the track, because
    // a re-run repeats game time that was already played. Only the request is still recorded, as
    // the check of g_musicTrack1LastAsked shows.
    portRollbackTestSetResimulating(1);
    musicTrack1Play(TC_MUSIC_WATCH);
    musicTrack1Stop();
    musicTrack1FadeOut(1.0f);
    portMusicKillAll();
    portRollbackTestSetResimulating(0);
    EXPECT_EQ(g_musicXTracks[0].CurrentTrackNum, 5) << "a re-run leaves the music alone";
    EXPECT_EQ(g_musicXTracks[0].Fade, MUSIC_FADESTATE_UNSET);
    EXPECT_EQ(g_musicTrack1LastAsked, TC_MUSIC_WATCH);

    testing::internal::CaptureStderr();
    portMusicKillAll();
    line = testing::internal::GetCapturedStderr();
    EXPECT_NE(line.find("state t1=1 t2=0 t3=0 (track 5/0/0) -> 0/0/0"), std::string::npos) << line;
    // Unlike a fade to 0, which keeps the piece for a later fade-in, the kill forgets it.
    EXPECT_EQ(g_musicXTracks[0].CurrentTrackNum, 0);

    // A fade-in after the kill resumes the player with no piece set: the
    // next piece still stops it first (the player is never given a new
    // sequence while it plays, which its assertion line would report).
    musicTrack1FadeIn(0.5f, 0x7FFF);
    frames(2);
    ASSERT_EQ(alCSPGetState(player(1)), AL_PLAYING);
    testing::internal::CaptureStdout();
    musicTrack1Play(TC_MUSIC_WATCH);
    frames(2);
    line = testing::internal::GetCapturedStdout();
    EXPECT_EQ(line.find("ASSERTION FAULT"), std::string::npos) << line;
    EXPECT_EQ(alCSPGetState(player(1)), AL_PLAYING);
    EXPECT_EQ(g_musicXTracks[0].CurrentTrackNum, TC_MUSIC_WATCH);
}

// Pieces the table describes wrongly: each leaves the track silent with a
// line, writing nothing past the track's buffer; empty entries fall back
// to piece 1 once.
TEST_F(Music, RefusedPiecesLeaveTheTrackSilent) {
    std::vector<u8> track3(g_musicXTracks[2].SeqData, g_musicXTracks[2].SeqData + MUSIC_TRACK3_BYTES);
    g_musicTrackLength[9] = 2100;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    musicTrack2Play(9);
    std::string log = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("does not fit track 2's 2000 bytes"), std::string::npos) << log;
    EXPECT_EQ(std::vector<u8>(g_musicXTracks[2].SeqData, g_musicXTracks[2].SeqData + MUSIC_TRACK3_BYTES), track3);
    frames(2);
    EXPECT_EQ(alCSPGetState(player(2)), AL_STOPPED);

    // A stream that yields more than its stated length.
    g_musicDataTable->seqArray[11].uncompressed_len -= 8;
    // Both lengths drop by the same 8 bytes, so they still agree with each other and only the
    // packed stream yields too much.
    g_musicTrackLength[11] -= 8;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    musicTrack1Play(11);
    log = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("music piece 11 does not inflate"), std::string::npos) << log;
    frames(2);
    EXPECT_EQ(alCSPGetState(player(1)), AL_STOPPED);

    // Entry 50 of a 40-entry table is empty: piece 1 plays instead.
    g_musicDataTable->seqCount = 40;
    // With 40 entries the valid numbers end at 39. A number below 0 is handled the same way
    // further down.
    musicTrack1Play(50);
    EXPECT_EQ(g_musicXTracks[0].CurrentTrackNum, TC_MUSIC_SHORT);
    musicTrack1Play(-1);
    EXPECT_EQ(g_musicXTracks[0].CurrentTrackNum, TC_MUSIC_SHORT);

    // With piece 1 empty too, the fall-back ends after one try.
    g_musicDataTable->seqArray[1].len = 0;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Entry 0 is empty, so this falls back to piece 1, whose length is now 0 too. Falling back
    // again from there would never end, hence the single try.
    musicTrack3Play(0);
    log = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("music piece 1 is empty too; track 3 stays silent"), std::string::npos) << log;
}

} // namespace
