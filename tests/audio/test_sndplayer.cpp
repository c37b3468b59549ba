// The sound-effect player over a synthesizer of its own and a small bank
// built here: chain timing, re-trigger, refused numbers and slots, the voice
// cap's retries and steal, the deferral table and the queue policy. The
// handler is driven directly, as the synthesizer would call it.
#include "audio_fixture.h"
#include "audio/sndplayer.h"
#include "game/level/lvl.h"
#include "testcart_banks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

enum {
    S_ONESHOT = 1,
    S_CHAIN_A = 2, // 0 frames, then 3 (5 frames), then 4 (10 frames)
    S_RETRIG_A = 5, // 2 frames, then 6: re-triggers, 3 frames
    S_LOOPED = 7,
    S_SLIDE = 8,
    S_SLOT9 = 9,
    S_TO_700 = 10,
    S_COUNT = 12,
};

struct SndPlayer : ::testing::Test {
    TestSynth synth;
    TestBank wav;
    std::vector<u8> heapMem;
    ALHeap heap;
    ALEnvelope shortEnv = {1000, 1000000, 2000, 127, 100, {0, 0}};
    ALEnvelope loopEnv = {1000, -1, 2000, 127, 100, {0, 0}};
    ALKeyMap keys[S_COUNT] = {};
    ALSound sounds[S_COUNT] = {};
    union {
        ALInstrument inst;
        u8 bytes[sizeof(ALInstrument) + S_COUNT * sizeof(ALSound *)];
    } inst = {};
    ALBank bank = {};
    ALMicroTime now = 0, wait = 0;
    ALGlobals *savedGlobals = alGlobals;
    s32 savedClock = g_ClockTimer;

    static ALKeyMap key(int next, u8 delay, u8 slot = 0, u8 flags = 0, s8 detune = 0) {
        return ALKeyMap{(u8)(next & 0xFF), delay, (u8)((slot & 0x3F) | ((next >> 8) << 6)), flags, 60, detune};
    }

    void make(s32 states, s32 events, s32 maxSounds) {
        synth.init(24, AL_FX_NONE);
        TcBank b;
        tcSfxBank(b);
        wav.load(b);
        wav.convert();
        for (int i = 0; i < S_COUNT; i++) keys[i] = key(0, 0);
        keys[S_CHAIN_A] = key(S_CHAIN_A + 1, 0);
        keys[S_CHAIN_A + 1] = key(S_CHAIN_A + 2, 5);
        keys[S_CHAIN_A + 2] = key(0, 10);
        keys[S_RETRIG_A] = key(S_RETRIG_A + 1, 2);
        keys[S_RETRIG_A + 1] = key(0, 3, 0, SOUND_FLAG_RETRIGGER);
        keys[S_SLIDE] = key(0, 0, 0, SOUND_FLAG_PITCH_SLIDE, 100);
        keys[S_SLOT9] = key(0, 0, 9);
        keys[S_TO_700] = key(700, 0);
        for (int i = 0; i < S_COUNT; i++) {
            sounds[i] = {i == S_LOOPED ? &loopEnv : &shortEnv, &keys[i], wav.sound(TC_SFX_SQUARE)->wavetable, 64, 127, 0, 0};
            inst.inst.soundArray[i] = &sounds[i];
        }
        inst.inst.soundCount = S_COUNT;
        bank.instCount = 1;
        bank.instArray[0] = &inst.inst;
        heapMem.assign(1 << 20, 0);
        alHeapInit(&heap, heapMem.data(), (s32)heapMem.size());
        ALSeqpSfxConfig c = {states, events, maxSounds, &heap};
        sndNewPlayerInit(&c);
        ASSERT_NE(g_sndPlayerPtr, nullptr);
        g_sfxBankPtr = &bank;
        wait = g_sndPlayer.nextDelta;
    }
    void TearDown() override {
        g_ClockTimer = savedClock;
        sndTestShutdown();
        alGlobals = savedGlobals;
    }
    // Where the queue's times count from: the next event's time.
    ALMicroTime base() const { return now + wait; }
    // Calls the handler at every due time up to `until` µs from creation.
    void serve(ALMicroTime until) {
        while (now + wait <= until) {
            now += wait;
            wait = sndPlayerVoiceHandler(&g_sndPlayer.node);
        }
    }
    struct Queued {
        s16 type;
        ALSoundState *state;
        s32 at;
    };
    // The queue with each item's time from the current point.
    std::vector<Queued> queue() {
        std::vector<Queued> v;
        s32 at = 0;
        for (ALLink *ln = g_sndPlayer.evtq.allocList.next; ln; ln = ln->next) {
            ALEventListItem *it = (ALEventListItem *)ln;
            at += it->delta;
            v.push_back({it->evt.type, ((ALSndpEvent *)&it->evt)->state, at});
        }
        return v;
    }
    std::vector<s32> timesOf(s16 type, ALSoundState *s = nullptr) {
        std::vector<s32> t;
        for (const Queued &q : queue())
            if (q.type == type && (!s || q.state == s)) t.push_back(q.at);
        return t;
    }
};

TEST_F(SndPlayer, AChainPostsEachSoundAtItsOwnDelayAndReturnsTheLast) {
    make(16, 64, 8);
    ALSoundState *handle = nullptr;
    const ALMicroTime t0 = base();
    ALSoundState *s = sndPlaySfx(&bank, S_CHAIN_A, &handle);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(handle, s);
    EXPECT_EQ(s->sound, &sounds[S_CHAIN_A + 2]);
    EXPECT_EQ(s->unk3e & SOUND_FLAG_FINAL_IN_SEQUENCE, SOUND_FLAG_FINAL_IN_SEQUENCE);
    EXPECT_EQ(timesOf(AL_SNDP_PLAY_EVT), (std::vector<s32>{1, 5 * 33333 + 1, 10 * 33333 + 1}));
    EXPECT_EQ(sndGetPlayingState(s), SOUND_STATE_INIT);
    // All three play in time; a deactivate on the handle walks the chain.
    serve(t0 + 10 * 33333 + 1);
    int playing = 0;
    for (ALSoundState *st = sndGetAllocatedList(); st; st = sndNextAllocated(st))
        playing += st->playingState == SOUND_STATE_PLAYING;
    EXPECT_EQ(playing, 3);
    EXPECT_EQ(g_sndAllocatedVoicesCount, 3);
    sndDeactivate(s);
    serve(base());
    for (ALSoundState *st = sndGetAllocatedList(); st; st = sndNextAllocated(st))
        EXPECT_EQ(st->playingState, SOUND_STATE_STOPPING);
    serve(now + 40000);
    EXPECT_EQ(sndGetAllocatedList(), nullptr);
    EXPECT_EQ(handle, nullptr) << "the owner's variable is cleared";
    EXPECT_EQ(g_sndAllocatedVoicesCount, 0);
}

TEST_F(SndPlayer, ARetriggerChainRestartsUntilDeactivated) {
    make(16, 64, 8);
    ALSoundState *handle = nullptr;
    const ALMicroTime t0 = base();
    ALSoundState *s = sndPlaySfx(&bank, S_RETRIG_A, &handle);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(timesOf(AL_SNDP_PLAY_EVT), (std::vector<s32>{2 * 33333 + 1, 2 * 33333 + 1}));
    EXPECT_EQ(timesOf(AL_SNDP_PLAY_SFX_EVT, s), (std::vector<s32>{3 * 33333 + 1}));
    EXPECT_EQ(s->unk3e & (SOUND_FLAG_RETRIGGER | SOUND_FLAG_FINAL_IN_SEQUENCE),
              SOUND_FLAG_RETRIGGER | SOUND_FLAG_FINAL_IN_SEQUENCE);
    // At the re-trigger the chain starts again and the handle moves on.
    serve(t0 + 3 * 33333 + 1);
    EXPECT_NE(handle, s);
    ASSERT_NE(handle, nullptr);
    ALSoundState *second = handle;
    // Deactivating clears the flag: the pending PLAY_SFX does nothing.
    sndDeactivate(second);
    const s32 started = g_sndTestLog.started;
    serve(now + 10 * 33333);
    EXPECT_EQ(g_sndTestLog.started, started);
}

TEST_F(SndPlayer, BadNumbersReturnNullAndBadSlotsPlayInSlotZero) {
    make(16, 64, 8);
    for (s16 n : {(s16)0, (s16)-1, (s16)S_COUNT, (s16)262, (s16)1000}) {
        ALSoundState *h = nullptr;
        EXPECT_EQ(sndPlaySfx(&bank, n, &h), nullptr) << n;
        EXPECT_EQ(h, nullptr);
    }
    EXPECT_EQ(sndGetAllocatedList(), nullptr);
    // A chain whose next number lies outside the bank ends at the last good sound.
    ALSoundState *s = sndPlaySfx(&bank, S_TO_700, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->sound, &sounds[S_TO_700]);
    EXPECT_EQ(sndNextAllocated(s), nullptr);
    // Slot 9 belongs to slot 0: a slot-0 change reaches it.
    ALSoundState *nine = sndPlaySfx(&bank, S_SLOT9, nullptr);
    ASSERT_NE(nine, nullptr);
    sndSetSfxSlotVolume(0, 0x4000);
    EXPECT_EQ(timesOf(AL_SNDP_RELEASE_EVT, nine).size(), 1u);
    sndSetSfxSlotVolume(6, 0x4000);
    EXPECT_EQ(timesOf(AL_SNDP_RELEASE_EVT, nine).size(), 1u);
    EXPECT_EQ(sndGetSfxSlotNaturalVolume(0), 0x4000);
    EXPECT_EQ(sndGetSfxSlotNaturalVolume(9), 0x4000) << "read back through slot 0 as well";
}

TEST_F(SndPlayer, AFullVoiceCapRetriesTwiceThenStealsTheOldestOneShot) {
    make(16, 64, 2);
    ALSoundState *a = sndPlaySfx(&bank, S_ONESHOT, nullptr);
    serve(40000);
    ALSoundState *b = sndPlaySfx(&bank, S_ONESHOT, nullptr);
    serve(80000);
    ASSERT_EQ(a->playingState, SOUND_STATE_PLAYING);
    ASSERT_EQ(b->playingState, SOUND_STATE_PLAYING);
    ALSoundState *c = sndPlaySfx(&bank, S_ONESHOT, nullptr);
    const ALMicroTime start = base();
    serve(start + 1);
    EXPECT_EQ(c->playingState, SOUND_STATE_WAIT_VOICE);
    EXPECT_EQ(c->unk38, 1);
    serve(start + 1 + 33333);
    EXPECT_EQ(c->unk38, 0);
    serve(start + 1 + 2 * 33333);
    EXPECT_EQ(a->playingState, SOUND_STATE_PREEMPT) << "the oldest one-shot gives up its voice";
    EXPECT_EQ(c->unk38, 2);
    serve(start + 1 + 2 * 33333 + 1001);
    EXPECT_EQ(a->playingState, SOUND_STATE_NONE);
    EXPECT_EQ(c->playingState, SOUND_STATE_PLAYING);
    EXPECT_EQ(b->playingState, SOUND_STATE_PLAYING);
    EXPECT_EQ(g_sndAllocatedVoicesCount, 2);
}

TEST_F(SndPlayer, PanAndVolumeWaitForGameTimeInATableOf32) {
    make(64, 256, 24);
    std::vector<ALSoundState *> s;
    for (int i = 0; i < 17; i++) s.push_back(sndPlaySfx(&bank, S_LOOPED, nullptr));
    serve(40000);
    for (ALSoundState *st : s) ASSERT_EQ(st->playingState, SOUND_STATE_PLAYING);
    g_ClockTimer = 0;
    lvlSetControlsLockedFlag(0);
    sndCreatePostEvent(s[0], AL_SNDP_VOL_EVT, 100);
    sndCreatePostEvent(s[0], AL_SNDP_VOL_EVT, 200);
    EXPECT_EQ(sndTestDeferredCount(), 1) << "the second value replaces the first";
    for (int i = 0; i < 16; i++) {
        sndCreatePostEvent(s[i], AL_SNDP_PAN_EVT, 10);
        if (i) sndCreatePostEvent(s[i], AL_SNDP_VOL_EVT, 300);
    }
    EXPECT_EQ(sndTestDeferredCount(), 32);
    sndCreatePostEvent(s[16], AL_SNDP_VOL_EVT, 400);
    EXPECT_EQ(sndTestDeferredCount(), 32) << "the 33rd change is dropped";
    EXPECT_EQ(s[0]->vol, 0x7FFF) << "nothing applied yet";
    sndFlushDeferredVolumes();
    EXPECT_EQ(sndTestDeferredCount(), 0);
    serve(base());
    EXPECT_EQ(s[0]->vol, 200);
    EXPECT_EQ(s[15]->pan, 10);
    EXPECT_EQ(s[16]->vol, 0x7FFF);
    // With game time passing the change is posted at once.
    g_ClockTimer = 1;
    sndCreatePostEvent(s[16], AL_SNDP_VOL_EVT, 500);
    EXPECT_EQ(sndTestDeferredCount(), 0);
    serve(base());
    EXPECT_EQ(s[16]->vol, 500);
    // A waiting state takes the value at once, through its chain.
    ALSoundState *w = sndPlaySfx(&bank, S_CHAIN_A, nullptr);
    sndCreatePostEvent(w, AL_SNDP_PAN_EVT, 3);
    EXPECT_EQ(w->pan, 3);
    EXPECT_EQ(sndNextAllocated(w)->pan, 3);
    // A freed state's entries leave the table.
    g_ClockTimer = 0;
    sndCreatePostEvent(s[1], AL_SNDP_PAN_EVT, 20);
    EXPECT_EQ(sndTestDeferredCount(), 1);
    portSndKillAllSfx(nullptr);
    EXPECT_EQ(sndTestDeferredCount(), 0);
}

TEST_F(SndPlayer, AFullQueueEvictsDuePanThenVolumeAndPrintsTheCensus) {
    if (!portSndEvtqPolicy()) GTEST_SKIP() << "QV_SNDEVTQ=0";
    make(16, 8, 8);
    std::vector<ALSoundState *> s;
    for (int i = 0; i < 3; i++) s.push_back(sndPlaySfx(&bank, S_LOOPED, nullptr));
    serve(40000);
    g_ClockTimer = 1;
    // Due pan changes for one state coalesce into one item.
    sndCreatePostEvent(s[0], AL_SNDP_PAN_EVT, 1);
    sndCreatePostEvent(s[0], AL_SNDP_PAN_EVT, 2);
    s32 co, ev, dr;
    sndTestEvtqStats(&co, &ev, &dr);
    EXPECT_EQ(co, 1);
    sndCreatePostEvent(s[1], AL_SNDP_VOL_EVT, 100);
    // Fill the rest with other events, then one more: the pan goes first.
    while (g_sndPlayer.evtq.freeList.next) sndCreatePostEvent(s[2], AL_SNDP_FX_EVT, 1);
    sndCreatePostEvent(s[2], AL_SNDP_FX_EVT, 2);
    sndTestEvtqStats(&co, &ev, &dr);
    EXPECT_EQ(ev, 1);
    EXPECT_TRUE(timesOf(AL_SNDP_PAN_EVT).empty());
    EXPECT_EQ(timesOf(AL_SNDP_VOL_EVT).size(), 1u);
    sndCreatePostEvent(s[2], AL_SNDP_FX_EVT, 3);
    sndTestEvtqStats(&co, &ev, &dr);
    EXPECT_EQ(ev, 2);
    EXPECT_TRUE(timesOf(AL_SNDP_VOL_EVT).empty());
    // Nothing left to evict: drops, with the census for the first four.
    testing::internal::CaptureStdout();
    for (int i = 0; i < 6; i++) sndCreatePostEvent(s[2], AL_SNDP_FX_EVT, 4);
    std::string out = testing::internal::GetCapturedStdout();
    sndTestEvtqStats(&co, &ev, &dr);
    EXPECT_EQ(dr, 6);
    size_t lines = 0;
    for (size_t at = out.find("qv: snd: evtq FULL - "); at != std::string::npos;
         at = out.find("qv: snd: evtq FULL - ", at + 1))
        lines++;
    EXPECT_EQ(lines, 4u) << out;
    EXPECT_NE(out.find("heartbeat alive"), std::string::npos) << out;
    EXPECT_NE(out.find("coalesced 1 evicted 2 dropped 0"), std::string::npos) << out;
}

TEST_F(SndPlayer, KillAllDisposesEveryStateAndCountsTheVoiced) {
    make(16, 64, 8);
    sndPlaySfx(&bank, S_ONESHOT, nullptr);
    serve(40000);
    sndPlaySfx(&bank, S_CHAIN_A, nullptr);
    s32 voiced = -1;
    EXPECT_EQ(portSndKillAllSfx(&voiced), 4);
    EXPECT_EQ(voiced, 1);
    EXPECT_EQ(sndGetAllocatedList(), nullptr);
    EXPECT_TRUE(timesOf(AL_SNDP_PLAY_EVT).empty());
    EXPECT_EQ(g_sndAllocatedVoicesCount, 0);
}

} // namespace
