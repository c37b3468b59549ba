// The sound-effect player over a synthesizer of its own and the cartridge's
// sound-effect bank: chain timing, re-trigger, a stop down a chain, pitch
// slides, refused numbers and slots, the voice cap's retries and steal, the
// deferral table, the queue policy on and off with its census, both
// "exhausted" lines, the rollback hooks and deactivation by flags. The
// handler is driven directly, as the synthesizer would call it.
#include "audio_fixture.h"
#include "audio/sndplayer.h"
#include "port_rollback.h"
#include "game/level/lvl.h"
#include "testcart_banks.h"

#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

namespace {

// Fixture that stands in for the synthesizer: make() builds the player on a private heap, serve()
// moves a simulated clock and calls the voice handler when it is due, and queue() with timesOf()
// read pending events straight from the player's list. Each test calls make() once before anything
// else. The clock stands still between serve() calls, so posted events stay queued for inspection
// until the next one.
struct SndPlayer : ::testing::Test {
    TestSynth synth;
    TestBank wav;
    std::vector<u8> heapMem;
    ALHeap heap;
    ALBank *bank = nullptr;
    // `now` is the time of the last handler call and `wait` the delay it returned, both in
    // microseconds; their sum is when the next call is due.
    ALMicroTime now = 0, wait = 0;
    // Both saved values are taken when the fixture is constructed, before make() runs, so that
    // TearDown can put them back for the tests that follow.
    ALGlobals *savedGlobals = alGlobals;
    s32 savedClock = g_ClockTimer;

    // The player over the cartridge's sound-effect bank.
    void make(s32 states, s32 events, s32 maxSounds) {
        synth.init(24, AL_FX_NONE);
        TcBank b;
        tcSfxBank(b);
        wav.load(b);
        wav.convert();
        bank = wav.file()->bankArray[0];
        // The vector gets its full size before the heap is given its address. Resizing it later
        // could move the block and leave the heap, and the player allocated from it, pointing at
        // freed memory.
        heapMem.assign(1 << 20, 0);
        alHeapInit(&heap, heapMem.data(), (s32)heapMem.size());
        ALSeqpSfxConfig c = {states, events, maxSounds, &heap};
        sndNewPlayerInit(&c);
        ASSERT_NE(g_sndPlayerPtr, nullptr);
        g_sfxBankPtr = bank;
        // The first handler call is due after the player's own first delay. Starting from zero
        // instead would shift every time measured from base().
        wait = g_sndPlayer.nextDelta;
    }
    ALSound *sound(int n) const { return wav.sound(n); }
    // Starts the chain at `first` with a handle: the handle is the final
    // state, the one of sound `last`.
    ALSoundState *chain(int first, int last, ALSoundState **handle) {
        ALSoundState *s = sndPlaySfx(bank, (s16)first, handle);
        // A gtest ASSERT needs a function returning void, so a failed start is recorded here and
        // null goes back for the caller to assert on.
        EXPECT_NE(s, nullptr);
        if (!s) return nullptr;
        EXPECT_EQ(*handle, s);
        EXPECT_EQ(s->sound, sound(last));
        EXPECT_EQ(s->unk3e & SOUND_FLAG_FINAL_IN_SEQUENCE, SOUND_FLAG_FINAL_IN_SEQUENCE);
        return s;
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
        // The limit is inclusive: with now 0 and wait 100, serve(100) makes a call and serve(99)
        // makes none. A returned wait of 0 calls the handler again at the same time. serve(base())
        // therefore runs the pending event and whatever is queued behind it with no delay.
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
        // The event the player has already taken out as nextEvent is not in this list, so a test
        // that looks for it has to check g_sndPlayer.nextEvent too.
        std::vector<Queued> v;
        s32 at = 0;
        for (ALLink *ln = g_sndPlayer.evtq.allocList.next; ln; ln = ln->next) {
            ALEventListItem *it = (ALEventListItem *)ln;
            // Each item stores its distance from the item before it, so the running sum gives its
            // time from base(). Deltas 1, 166665 and 166665 give 1, 166666 and 333331.
            at += it->delta;
            v.push_back({it->evt.type, ((ALSndpEvent *)&it->evt)->state, at});
        }
        return v;
    }
    // A null state matches events of the type for every state. Times come out in queue order,
    // earliest first.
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
    // Taken before the chain starts, because serve() moves base() and the later limit has to count
    // from the same point as the queued times.
    const ALMicroTime t0 = base();
    ALSoundState *s = chain(TC_SFX_CHAIN, TC_SFX_CHAIN + 2, &handle);
    ASSERT_NE(s, nullptr);
    // Delays of 0, 5 and 10 frames of 33333 µs, each with 1 µs added: 1, 166666 and 333331.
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
    // Stopping sounds keep their states and voices until the release has run out, so the clock
    // moves on before the list, the handle and the voice count are checked.
    serve(now + 40000);
    EXPECT_EQ(sndGetAllocatedList(), nullptr);
    EXPECT_EQ(handle, nullptr) << "the owner's variable is cleared";
    EXPECT_EQ(g_sndAllocatedVoicesCount, 0);
}

TEST_F(SndPlayer, ARetriggerChainRestartsUntilDeactivated) {
    make(16, 64, 8);
    ALSoundState *handle = nullptr;
    const ALMicroTime t0 = base();
    ALSoundState *s = sndPlaySfx(bank, TC_SFX_RETRIG, &handle);
    ASSERT_NE(s, nullptr);
    // Both sounds wait 2 frames (66667 µs), and the restart comes at 3 frames (100000 µs). The
    // restart event hangs on the final state, the one the handle names, which is why the next
    // check filters by s.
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
    // The counter is read after the deactivation and compared 10 frames later. One round of the
    // chain takes 3 frames, so a restart, or a start still pending from the second round, would
    // show.
    const s32 started = g_sndTestLog.started;
    serve(now + 10 * 33333);
    EXPECT_EQ(g_sndTestLog.started, started);
}

TEST_F(SndPlayer, BadNumbersReturnNullAndBadSlotsPlayInSlotZero) {
    make(16, 64, 8);
    // Zero, a negative number and two numbers past the bank. A refusal has to leave the handle
    // null and take no state from the pool, which the empty allocated list confirms after the
    // loop.
    for (s16 n : {(s16)0, (s16)-1, (s16)262, (s16)1000}) {
        ALSoundState *h = nullptr;
        EXPECT_EQ(sndPlaySfx(bank, n, &h), nullptr) << n;
        EXPECT_EQ(h, nullptr);
    }
    EXPECT_EQ(sndGetAllocatedList(), nullptr);
    // A chain whose next number lies outside the bank ends at the last good sound.
    ALSoundState *s = sndPlaySfx(bank, TC_SFX_TO_700, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->sound, sound(TC_SFX_TO_700));
    EXPECT_EQ(sndNextAllocated(s), nullptr);
    // Slot 9 belongs to slot 0: a slot-0 change reaches it.
    ALSoundState *nine = sndPlaySfx(bank, TC_SFX_SLOT9, nullptr);
    ASSERT_NE(nine, nullptr);
    sndSetSfxSlotVolume(0, 0x4000);
    // A slot volume change queues a release event for each state it reaches, so the count shows
    // whether this sound was touched. It stays at 1 after slot 6 changes, since that slot does not
    // own the sound.
    EXPECT_EQ(timesOf(AL_SNDP_RELEASE_EVT, nine).size(), 1u);
    sndSetSfxSlotVolume(6, 0x4000);
    EXPECT_EQ(timesOf(AL_SNDP_RELEASE_EVT, nine).size(), 1u);
    EXPECT_EQ(sndGetSfxSlotNaturalVolume(0), 0x4000);
    EXPECT_EQ(sndGetSfxSlotNaturalVolume(9), 0x4000) << "read back through slot 0 as well";
}

TEST_F(SndPlayer, AFullVoiceCapRetriesTwiceThenStealsTheOldestOneShot) {
    make(16, 64, 2);
    ALSoundState *a = sndPlaySfx(bank, TC_SFX_ONESHOT, nullptr);
    // Serving between the two starts makes `a` older than `b`, which decides whose voice is taken
    // below.
    serve(40000);
    ALSoundState *b = sndPlaySfx(bank, TC_SFX_ONESHOT, nullptr);
    serve(80000);
    ASSERT_EQ(a->playingState, SOUND_STATE_PLAYING);
    ASSERT_EQ(b->playingState, SOUND_STATE_PLAYING);
    ALSoundState *c = sndPlaySfx(bank, TC_SFX_ONESHOT, nullptr);
    const ALMicroTime start = base();
    serve(start + 1);
    EXPECT_EQ(c->playingState, SOUND_STATE_WAIT_VOICE);
    // unk38 counts the retries left: 1 after the first refusal, 0 after the second. The third
    // attempt, two frames after the first, finds 0, takes a voice and sets it back to 2.
    EXPECT_EQ(c->unk38, 1);
    serve(start + 1 + 33333);
    EXPECT_EQ(c->unk38, 0);
    serve(start + 1 + 2 * 33333);
    EXPECT_EQ(a->playingState, SOUND_STATE_PREEMPT) << "the oldest one-shot gives up its voice";
    EXPECT_EQ(c->unk38, 2);
    // The victim first fades out, so the waiting sound gets the voice about a millisecond after
    // the steal. The voice count stays at the cap of 2 throughout.
    serve(start + 1 + 2 * 33333 + 1001);
    EXPECT_EQ(a->playingState, SOUND_STATE_NONE);
    EXPECT_EQ(c->playingState, SOUND_STATE_PLAYING);
    EXPECT_EQ(b->playingState, SOUND_STATE_PLAYING);
    EXPECT_EQ(g_sndAllocatedVoicesCount, 2);
}

TEST_F(SndPlayer, PanAndVolumeWaitForGameTimeInATableOf32) {
    make(64, 256, 24);
    std::vector<ALSoundState *> s;
    // Sixteen states with a pan and a volume entry each fill the 32 places; the seventeenth state
    // supplies the change that no longer fits. The cap of 24 lets all 17 have a voice, which
    // matters because a waiting state would take its value directly.
    for (int i = 0; i < 17; i++) s.push_back(sndPlaySfx(bank, TC_SFX_LOOPED, nullptr));
    serve(40000);
    for (ALSoundState *st : s) ASSERT_EQ(st->playingState, SOUND_STATE_PLAYING);
    // A clock step of 0 means no game time passes, and this is what sends changes to the table
    // instead of the event queue.
    g_ClockTimer = 0;
    lvlSetControlsLockedFlag(0);
    sndCreatePostEvent(s[0], AL_SNDP_VOL_EVT, 100);
    sndCreatePostEvent(s[0], AL_SNDP_VOL_EVT, 200);
    EXPECT_EQ(sndTestDeferredCount(), 1) << "the second value replaces the first";
    for (int i = 0; i < 16; i++) {
        sndCreatePostEvent(s[i], AL_SNDP_PAN_EVT, 10);
        // State 0 already has its volume entry, and posting 300 would overwrite the 200 checked
        // below. The count is 1 volume, 16 pans and 15 more volumes: 32.
        if (i) sndCreatePostEvent(s[i], AL_SNDP_VOL_EVT, 300);
    }
    EXPECT_EQ(sndTestDeferredCount(), 32);
    sndCreatePostEvent(s[16], AL_SNDP_VOL_EVT, 400);
    EXPECT_EQ(sndTestDeferredCount(), 32) << "the 33rd change is dropped";
    EXPECT_EQ(s[0]->vol, 0x7FFF) << "nothing applied yet";
    // Flushing moves the table's values into the event queue; the states change when the handler
    // next serves them.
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
    ALSoundState *w = sndPlaySfx(bank, TC_SFX_CHAIN, nullptr);
    sndCreatePostEvent(w, AL_SNDP_PAN_EVT, 3);
    EXPECT_EQ(w->pan, 3);
    EXPECT_EQ(sndNextAllocated(w)->pan, 3);
    // A freed state's entries leave the table.
    g_ClockTimer = 0;
    // Leaves one entry in the table for a state about to be disposed. If it stayed, a later flush
    // would apply it to a free or reused state.
    sndCreatePostEvent(s[1], AL_SNDP_PAN_EVT, 20);
    EXPECT_EQ(sndTestDeferredCount(), 1);
    portSndKillAllSfx(nullptr);
    EXPECT_EQ(sndTestDeferredCount(), 0);
}

TEST_F(SndPlayer, AFullQueueEvictsDuePanThenVolumeAndPrintsTheCensus) {
    if (!portSndEvtqPolicy()) GTEST_SKIP() << "QV_SNDEVTQ=0";
    make(16, 8, 8);
    std::vector<ALSoundState *> s;
    for (int i = 0; i < 3; i++) s.push_back(sndPlaySfx(bank, TC_SFX_LOOPED, nullptr));
    serve(40000);
    g_ClockTimer = 1;
    // Due pan changes for one state coalesce into one item.
    sndCreatePostEvent(s[0], AL_SNDP_PAN_EVT, 1);
    sndCreatePostEvent(s[0], AL_SNDP_PAN_EVT, 2);
    s32 co, ev, dr;
    sndTestEvtqStats(&co, &ev, &dr);
    // The counters are compared as absolute values, so they have to be zero when this test begins.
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
    // The census prints its totals before counting the drop it reports, so the first line says 0
    // dropped although one is being lost.
    EXPECT_NE(out.find("coalesced 1 evicted 2 dropped 0"), std::string::npos) << out;
}

TEST_F(SndPlayer, KillAllDisposesEveryStateAndCountsTheVoiced) {
    make(16, 64, 8);
    sndPlaySfx(bank, TC_SFX_ONESHOT, nullptr);
    serve(40000);
    sndPlaySfx(bank, TC_SFX_CHAIN, nullptr);
    // Starts at -1 so that a count never written would show. The total of 4 is the playing
    // one-shot plus the chain's three waiting sounds, of which just the one-shot holds a voice.
    s32 voiced = -1;
    EXPECT_EQ(portSndKillAllSfx(&voiced), 4);
    EXPECT_EQ(voiced, 1);
    EXPECT_EQ(sndGetAllocatedList(), nullptr);
    EXPECT_TRUE(timesOf(AL_SNDP_PLAY_EVT).empty());
    EXPECT_EQ(g_sndAllocatedVoicesCount, 0);
}

TEST_F(SndPlayer, AStopDownAChainReleasesOnlyTheLoopedEarlierSounds) {
    make(16, 64, 8);
    ALSoundState *handle = nullptr;
    const ALMicroTime t0 = base();
    ALSoundState *blip = chain(TC_SFX_STOPCHAIN, TC_SFX_STOPCHAIN + 2, &handle);
    ASSERT_NE(blip, nullptr);
    // The allocated list runs from the chain's final sound back to its first, so stepping on from
    // the handle reaches the earlier sounds in reverse order.
    ALSoundState *oneShot = sndNextAllocated(blip), *looped = sndNextAllocated(oneShot);
    ASSERT_NE(looped, nullptr);
    EXPECT_EQ(looped->unk3e & SOUND_FLAG_LOOPED, SOUND_FLAG_LOOPED);
    // The blip's decay ends first: its STOP releases it and, further down,
    // the looped sound; the one-shot plays on.
    const ALEnvelope *e = sound(TC_SFX_STOPCHAIN + 2)->envelope;
    // All three sounds start 1 µs after t0, and the blip's stop falls due when its attack and
    // decay are over. Serving to one microsecond before and then to the exact time pins the change
    // to that event.
    const ALMicroTime stop = t0 + 1 + e->attackTime + e->decayTime;
    serve(stop - 1);
    EXPECT_EQ(blip->playingState, SOUND_STATE_PLAYING);
    EXPECT_EQ(looped->playingState, SOUND_STATE_PLAYING);
    serve(stop);
    EXPECT_EQ(blip->playingState, SOUND_STATE_STOPPING);
    EXPECT_EQ(looped->playingState, SOUND_STATE_STOPPING);
    EXPECT_EQ(oneShot->playingState, SOUND_STATE_PLAYING);
    serve(stop + e->releaseTime);
    EXPECT_EQ(handle, nullptr);
    // Freed states can still be read, because they live in the player's heap for the whole test;
    // NONE marks them as returned.
    EXPECT_EQ(looped->playingState, SOUND_STATE_NONE);
    EXPECT_EQ(oneShot->playingState, SOUND_STATE_PLAYING);
    EXPECT_EQ(sndGetAllocatedList(), oneShot);
    EXPECT_EQ(g_sndAllocatedVoicesCount, 1);
}

TEST_F(SndPlayer, APitchSlideStepsEveryFrameFromTheDecayOn) {
    make(16, 64, 8);
    const ALMicroTime t0 = base();
    ALSoundState *s = sndPlaySfx(bank, TC_SFX_SLIDE, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->pitch_28, 1.0f) << "the slide's step is not part of the base pitch";
    const ALMicroTime decay = t0 + 1 + TC_SFX_UNIT_ATTACK;
    // The slide multiplies the current pitch, pitch_2c, by this ratio once per frame, so two steps
    // give its square. The first step comes one full frame after the decay begins, not at its
    // start. The base pitch, pitch_28, stays at 1.
    const f32 step = alCents2Ratio(TC_SFX_SLIDE_CENTS);
    serve(decay + 33333 - 1);
    EXPECT_FLOAT_EQ(s->pitch_2c, 1.0f);
    serve(decay + 33333);
    EXPECT_FLOAT_EQ(s->pitch_2c, step);
    serve(decay + 2 * 33333);
    EXPECT_FLOAT_EQ(s->pitch_2c, step * step);
    // A plain sound's pitch event moves nothing further.
    ALSoundState *plain = portSndPlaySfxPitched(bank, TC_SFX_ONESHOT, 1.5f);
    serve(base() + 40000);
    EXPECT_FLOAT_EQ(plain->pitch_2c, 1.5f);
    serve(base() + 3 * 33333);
    EXPECT_FLOAT_EQ(plain->pitch_2c, 1.5f);
}

TEST_F(SndPlayer, WithThePolicyOffAFullQueueDropsEverythingAndTheCensusThins) {
    // Set before any event is posted, so that no change in this test goes through coalescing.
    sndTestSetEvtqPolicy(0);
    make(16, 8, 8);
    std::vector<ALSoundState *> s;
    for (int i = 0; i < 2; i++) s.push_back(sndPlaySfx(bank, TC_SFX_LOOPED, nullptr));
    serve(40000);
    g_ClockTimer = 1;
    // Nothing coalesces and nothing is evicted.
    int queued = 0;
    // Every identical pan takes an item of its own here. With coalescing they would share one, the
    // free list would never empty and this loop would not end.
    while (g_sndPlayer.evtq.freeList.next) {
        sndCreatePostEvent(s[0], AL_SNDP_PAN_EVT, 1);
        queued++;
    }
    testing::internal::CaptureStdout();
    for (int i = 0; i < 300; i++) sndCreatePostEvent(s[1], i % 2 ? AL_SNDP_VOL_EVT : AL_SNDP_FX_EVT, 5);
    std::string out = testing::internal::GetCapturedStdout();
    s32 co, ev, dr;
    sndTestEvtqStats(&co, &ev, &dr);
    EXPECT_EQ(co, 0);
    EXPECT_EQ(ev, 0);
    EXPECT_EQ(dr, 300);
    EXPECT_EQ((int)timesOf(AL_SNDP_PAN_EVT).size(), queued);
    // Drops 1 to 4, then the 257th (256 dropped before it).
    std::vector<std::string> lines;
    for (size_t at = out.find("qv: snd: evtq FULL - "); at != std::string::npos;
         at = out.find("qv: snd: evtq FULL - ", at + 1))
        lines.push_back(out.substr(at, out.find('\n', at) - at));
    ASSERT_EQ(lines.size(), 5u) << out;
    EXPECT_NE(lines[0].find("coalesced 0 evicted 0 dropped 0"), std::string::npos) << lines[0];
    EXPECT_NE(lines[3].find("dropped 3"), std::string::npos) << lines[3];
    EXPECT_NE(lines[4].find("dropped 256"), std::string::npos) << lines[4];
    // The pans that filled the queue are all still there, and the volume events among the 300
    // posts were dropped, so none is counted.
    EXPECT_NE(lines[4].find("| pan " + std::to_string(queued) + " vol 0 "), std::string::npos) << lines[4];
    EXPECT_NE(lines[4].find("states 2 live, 2 voiced, 0 waiting for a voice (2 of 8 voices)"), std::string::npos)
        << lines[4];
}

TEST_F(SndPlayer, ALostHeartbeatIsRepostedWithOneLine) {
    make(16, 4, 8);
    ALSoundState *s = sndPlaySfx(bank, TC_SFX_LOOPED, nullptr);
    serve(40000);
    // The heartbeat has already been taken out of the queue, so its item is free again and the
    // four posts below can fill all 4 items. Were it still queued, the last post would be dropped
    // instead.
    ASSERT_EQ(g_sndPlayer.nextEvent.type, AL_SNDP_API_EVT);
    // The queue is full when the heartbeat is re-posted: it is lost, the
    // queue runs dry, and the handler posts a new one.
    for (int i = 0; i < 4; i++) sndCreatePostEvent(s, AL_SNDP_FX_EVT, i);
    testing::internal::CaptureStdout();
    serve(base());
    serve(base() + 3 * 33000);
    std::string out = testing::internal::GetCapturedStdout();
    const std::string lost = "qv: snd: event queue exhausted - heartbeat lost, re-posted\n";
    // Equal first and last positions mean at most one occurrence. They are also equal when the
    // text is missing, so the next check is needed as well.
    EXPECT_EQ(out.find(lost), out.rfind(lost)) << out;
    EXPECT_NE(out.find(lost), std::string::npos) << out;
    // Values 0 to 3 were posted in order; ending on 3 shows that none of the four was lost.
    EXPECT_EQ(s->fxMix, 3);
    // The new heartbeat may be waiting in the queue or already taken out as the next event, so
    // both places count.
    EXPECT_NE(timesOf(AL_SNDP_API_EVT).size() + (g_sndPlayer.nextEvent.type == AL_SNDP_API_EVT), 0u)
        << "the heartbeat is back";
}

TEST_F(SndPlayer, MoreThan4096DueEventsBreakOutOnceWithALine) {
    make(16, 5000, 8);
    ALSoundState *s = sndPlaySfx(bank, TC_SFX_LOOPED, nullptr);
    serve(40000);
    // The queue has 5000 items, so all 4200 posts fit. They share one due time, which keeps the
    // handler's next delay at 0 beyond its limit of 4096 events.
    for (int i = 0; i < 4200; i++) sndCreatePostEvent(s, AL_SNDP_FX_EVT, i & 7);
    testing::internal::CaptureStdout();
    serve(base());
    // The first serve stops at the limit and this one handles the remainder, which is well below
    // it, so the line must not appear a second time.
    serve(base());
    std::string out = testing::internal::GetCapturedStdout();
    const std::string lost = "qv: snd: event queue exhausted - heartbeat lost, re-posted\n";
    const std::string stuck = "qv: snd: event queue exhausted (nextDelta stuck at 0) - breaking out\n";
    EXPECT_NE(out.find(stuck), std::string::npos) << out;
    EXPECT_EQ(out.find(stuck), out.rfind(stuck)) << out;
    EXPECT_EQ(out.find(lost), std::string::npos) << out;
}

TEST_F(SndPlayer, RollbackHooksAndDeactivationByFlags) {
    make(16, 64, 8);
    ALSoundState *h = nullptr, *kept = nullptr;
    ALSoundState *s = sndPlaySfx(bank, TC_SFX_ONESHOT, &h);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(portSndStillPlays(s, sound(TC_SFX_ONESHOT)));
    EXPECT_FALSE(portSndStillPlays(s, sound(TC_SFX_LOOPED)));
    EXPECT_FALSE(portSndStillPlays(nullptr, sound(TC_SFX_ONESHOT)));
    // A new owner takes the state: the dispose clears its variable only.
    portSndReown(s, &kept);
    EXPECT_EQ(kept, s);
    portSndStop(s);
    serve(base());
    EXPECT_EQ(kept, nullptr);
    EXPECT_EQ(h, s) << "the old owner's variable is no longer the state's";
    // The pointer is the same, but the state has been freed, so it no longer counts as playing
    // that sound. A holder of an old pointer can tell this way.
    EXPECT_FALSE(portSndStillPlays(s, sound(TC_SFX_ONESHOT)));

    // Flags 3 name looped finals, 0x11 re-triggering finals, 1 every final.
    ALSoundState *looped = sndPlaySfx(bank, TC_SFX_LOOPED, nullptr);
    ALSoundState *retrig = sndPlaySfx(bank, TC_SFX_RETRIG, nullptr);
    ALSoundState *chainEnd = sndPlaySfx(bank, TC_SFX_CHAIN, nullptr);
    // Counts deactivations that are queued but not yet served. Nothing is served until the end, so
    // the counts add up over the three calls: the looped sound gets one from flags 3 and another
    // from flags 1.
    auto deactivated = [&](ALSoundState *st) { return timesOf(AL_SNDP_DEACTIVATE_EVT, st).size(); };
    sndDeactivateAllSfxByFlag_3();
    EXPECT_EQ(deactivated(looped), 1u);
    EXPECT_EQ(deactivated(retrig) + deactivated(chainEnd), 0u);
    sndDeactivateAllSfxByFlag_11();
    EXPECT_EQ(deactivated(retrig), 1u);
    EXPECT_EQ(retrig->unk3e & SOUND_FLAG_RETRIGGER, 0) << "a deactivated chain does not start again";
    EXPECT_EQ(deactivated(chainEnd) + deactivated(sndNextAllocated(chainEnd)), 0u);
    sndDeactivateAllSfxByFlag_1();
    EXPECT_EQ(deactivated(chainEnd), 1u);
    EXPECT_EQ(deactivated(sndNextAllocated(chainEnd)), 0u) << "earlier chain sounds follow their final";
    EXPECT_EQ(deactivated(looped), 2u);
    serve(base());
    EXPECT_EQ(sndGetAllocatedList(), nullptr) << "none had a voice yet: all disposed at once";
}

} // namespace
