// The synthesizer, the voice chain and the effect unit, driven by a recording
// fake client and run through the executor.
#include "audio_fixture.h"

#include <gtest/gtest.h>

#include <math.h>

#include <functional>
#include <string>

namespace {

// A client player that records when it was served and does what its test says.
struct RecClient {
    ALPlayer p;
    std::vector<s32> calls;
    std::function<ALMicroTime(RecClient &)> onCall;
    int tag = 0;
    std::vector<int> *order = nullptr;
};

ALMicroTime recHandler(void *arg) {
    RecClient *c = (RecClient *)arg;
    c->calls.push_back(alGlobals->drvr.paramSamples);
    if (c->order) c->order->push_back(c->tag);
    return c->onCall ? c->onCall(*c) : 1000000;
}

void addClient(TestSynth &s, RecClient &c) {
    memset(&c.p, 0, sizeof c.p);
    c.p.handler = recHandler;
    c.p.clientData = &c;
    alSynAddPlayer(s.drvr(), &c.p);
}

// A bank whose only sample data is one raw wave (so the poison after the sample
// file follows it directly).
void rawBank(TcBank &b, const std::vector<int16_t> &s, uint32_t loopStart = 0, uint32_t loopEnd = 0,
             uint32_t count = 0) {
    tcBankBegin(b, 1);
    uint32_t data = tcBankRawSamples(b, s.data(), (int)s.size());
    uint32_t env = tcBankEnvelope(b, 0, 1000000, 1000, 127, 127);
    uint32_t keys = tcBankKeyMap(b, 0, 127, 60, 0);
    uint32_t loop = count ? tcBankRawLoop(b, loopStart, loopEnd, count) : 0;
    uint32_t wave = tcBankWave(b, data, (int32_t)(2 * s.size()), AL_RAW16_WAVE, loop, 0);
    uint32_t inst = tcBankInstrument(b, 127, 64, 5, 0, {tcBankSound(b, env, keys, wave, 64, 127)});
    tcBankBank(b, 0, 22050, 0, {inst});
}


// One client that starts one voice on its first call.
struct OneVoice {
    RecClient client;
    ALVoice voice;
    ALWaveTable *table = nullptr;
    f32 pitch = 1.0f;
    s16 vol = 32767;
    u8 pan = 0, fxmix = 0;
    ALMicroTime ramp = 0;
    u8 unity = 1;
    void start(TestSynth &s, ALWaveTable *t) {
        table = t;
        client.onCall = [this, &s](RecClient &c) -> ALMicroTime {
            if (c.calls.size() == 1) {
                ALVoiceConfig vc = {5, 0, unity};
                alSynAllocVoice(s.drvr(), &voice, &vc);
                alSynStartVoiceParams(s.drvr(), &voice, table, pitch, vol, pan, fxmix, ramp);
            }
            return 1000000;
        };
        addClient(s, client);
    }
};

std::vector<s16> channel(const std::vector<s16> &st, int c) {
    std::vector<s16> v;
    for (size_t i = c; i < st.size(); i += 2) v.push_back(st[i]);
    return v;
}

} // namespace

TEST(Synth, AFrameIsPulledInSlicesOf160) {
    TestSynth s;
    s.init(4, AL_FX_NONE);
    RecClient c;
    addClient(s, c);
    std::vector<Acmd> list(12288);
    std::vector<s16> out(2 * 368);
    s32 len = 0;
    alAudioFrame(list.data(), &len, out.data(), 368, 12288);
    std::vector<u32> saves;
    u32 count = 0;
    for (s32 i = 0; i < len; i++) {
        u32 op = list[i].w0 >> 24;
        if (op == A_SETBUFF && !(list[i].w0 & (A_AUX << 16))) count = list[i].w1 & 0xFFFF;
        if (op == A_SAVEBUFF) saves.push_back(count / 4);
    }
    EXPECT_EQ(saves, (std::vector<u32>{160, 160, 48}));
    EXPECT_EQ(s.drvr()->curSamples, 368);
}

TEST(Synth, ClientsAreServedInTimeThenListOrder) {
    TestSynth s;
    s.init(4, AL_FX_NONE);
    std::vector<int> order;
    RecClient a, b;
    a.tag = 1;
    b.tag = 2;
    a.order = b.order = &order;
    int zeroes = 3;
    // a returns 0 three times: called again in the same frame until positive.
    a.onCall = [&](RecClient &) -> ALMicroTime { return zeroes-- > 0 ? 0 : 1000000; };
    // b wants to be called again 10 ms later (220.5 samples: inside a 736-sample frame).
    b.onCall = [&](RecClient &) -> ALMicroTime { return 10000; };
    addClient(s, a);
    addClient(s, b);
    testRunFrame(736, nullptr);
    ASSERT_GE(order.size(), 4u);
    EXPECT_EQ(order[0], 2) << "equal times: the one added last first";
    EXPECT_EQ((std::vector<int>(order.begin() + 1, order.begin() + 5)), (std::vector<int>{1, 1, 1, 1}));
    // b: at 0, 221 (paramSamples rounded down to 208), 442 (432), 662 (656).
    EXPECT_EQ(b.calls, (std::vector<s32>{0, 208, 432, 656}));
    EXPECT_EQ(a.calls.size(), 4u) << "one returning a time beyond the frame is not called again";
}

TEST(Synth, StealingTakesTheLatestOfTheLowestPriorityAndDelaysTheNewOwner) {
    TestSynth s;
    s.init(3, AL_FX_NONE);
    ALVoice v[5];
    ALVoiceConfig c5 = {5, 0, 0}, c7 = {7, 0, 0}, c6 = {6, 0, 0};
    ASSERT_TRUE(alSynAllocVoice(s.drvr(), &v[0], &c5));
    ASSERT_TRUE(alSynAllocVoice(s.drvr(), &v[1], &c5));
    ASSERT_TRUE(alSynAllocVoice(s.drvr(), &v[2], &c7));
    PVoice *first = v[0].pvoice, *second = v[1].pvoice;
    s.drvr()->paramSamples = 320;
    ASSERT_TRUE(alSynAllocVoice(s.drvr(), &v[3], &c6));
    // The allocated list runs newest first: v2, v1, v0; v0 is latest among priority 5.
    EXPECT_EQ(v[3].pvoice, first);
    EXPECT_EQ(v[0].pvoice, nullptr);
    EXPECT_EQ(first->offset, 512);
    ALParam *fade = first->envmixer.ctrlList;
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->type, AL_FILTER_SET_VOLUME);
    EXPECT_EQ(fade->delta, 320);
    EXPECT_EQ(fade->data.i, 0);
    EXPECT_EQ(fade->moredata.i, 448);
    ASSERT_NE(fade->next, nullptr);
    EXPECT_EQ(fade->next->type, AL_FILTER_STOP_VOICE);
    EXPECT_EQ(fade->next->delta, 320 + 512);
    // The new owner's updates wait the 512 samples.
    alSynSetPan(s.drvr(), &v[3], 10);
    EXPECT_EQ(fade->next->next->delta, 320 + 512);
    // A voice being stolen is not stolen again; nothing above the request is taken.
    ASSERT_TRUE(alSynAllocVoice(s.drvr(), &v[4], &c6));
    EXPECT_EQ(v[4].pvoice, second);
    ALVoice w;
    ALVoiceConfig c4 = {4, 0, 0};
    EXPECT_FALSE(alSynAllocVoice(s.drvr(), &w, &c4));
}

TEST(Synth, LibraryServices) {
    EXPECT_NEAR(alCents2Ratio(1200), 2.0f, 0.001f);
    EXPECT_NEAR(alCents2Ratio(-1200), 0.5f, 0.001f);
    EXPECT_EQ(alCents2Ratio(0), 1.0f);

    ALEventQueue q;
    ALEventListItem items[3];
    alEvtqNew(&q, items, 3);
    ALEvent e = {};
    e.type = 7;
    alEvtqPostEvent(&q, &e, 0x7FFFFFFF);
    ALEvent got;
    EXPECT_EQ(alEvtqNextEvent(&q, &got), 0) << "end of queue on an empty queue";
    EXPECT_EQ(got.type, 7);
    e.type = 1;
    alEvtqPostEvent(&q, &e, 100);
    e.type = 2;
    alEvtqPostEvent(&q, &e, 100);
    e.type = 3;
    alEvtqPostEvent(&q, &e, 40);
    EXPECT_EQ(alEvtqNextEvent(&q, &got), 40);
    EXPECT_EQ(got.type, 3);
    EXPECT_EQ(alEvtqNextEvent(&q, &got), 60);
    EXPECT_EQ(got.type, 1);
    EXPECT_EQ(alEvtqNextEvent(&q, &got), 0) << "equal times keep posting order";
    EXPECT_EQ(got.type, 2);
    EXPECT_EQ(alEvtqNextEvent(&q, &got), 0);
    EXPECT_EQ(got.type, -1);

    // A full queue: drops 1 to 8, then every 256th, are reported.
    ALEventListItem one;
    alEvtqNew(&q, &one, 1);
    alEvtqPostEvent(&q, &e, 0);
    s32 before = alEvtqDropCount();
    testing::internal::CaptureStderr();
    for (int i = 0; i < 600; i++) alEvtqPostEvent(&q, &e, 0);
    std::string log = testing::internal::GetCapturedStderr();
    int want = 0;
    for (s32 d = before; d < before + 600; d++)
        if (d + 1 <= 8 || d % 256 == 0) want++;
    EXPECT_EQ((int)std::count(log.begin(), log.end(), '\n'), want) << log;
    if (before == 0) {
        EXPECT_NE(log.find("qv: snd: event queue FULL - dropped event type 3 (drop #1)\n"), std::string::npos);
    }
}

TEST(VoiceChain, PanZeroPlaysLeftOnlyAtFullVolume) {
    TcBank b;
    tcSfxBank(b);
    TestBank t;
    t.load(b);
    t.convert();
    TestSynth s;
    s.init(4, AL_FX_NONE);
    OneVoice v;
    v.start(s, t.sound(TC_SFX_SINE)->wavetable);
    std::vector<s16> out;
    for (int f = 0; f < 3; f++) testRunFrame(368, &out);
    std::vector<s16> l = channel(out, 0), r = channel(out, 1);
    for (s16 x : r) ASSERT_EQ(x, 0);
    s16 peak = *std::max_element(l.begin(), l.end());
    EXPECT_NEAR(peak, TC_SFX_SINE_AMP, 8);
    // The loop (count -1) keeps it going past the 400 samples of data.
    EXPECT_NEAR(l[1000 + 10], l[1010 - 40], 2);
}

TEST(VoiceChain, ALoopCountOfOnePlaysTheLoopOnceMoreThenRunsToTheEnd) {
    std::vector<int16_t> src(600);
    for (int i = 0; i < 600; i++) src[i] = (int16_t)(50 * (i + 1));
    TcBank b;
    rawBank(b, src, 100, 300, 1);
    TestBank t;
    t.load(b);
    t.convert();
    TestSynth s;
    s.init(2, AL_FX_NONE);
    OneVoice v;
    v.start(s, t.sound(0)->wavetable);
    std::vector<s16> out;
    for (int f = 0; f < 3; f++) testRunFrame(368, &out);
    std::vector<s16> l = channel(out, 0);
    auto scaled = [](int x) { return (32764 * x) >> 15; };
    for (int i = 0; i < 300; i++) ASSERT_NEAR(l[i], scaled(src[i]), 1) << i;
    for (int i = 300; i < 500; i++) ASSERT_NEAR(l[i], scaled(src[i - 200]), 1) << i << ": the loop once more";
    for (int i = 500; i < 800; i++) ASSERT_NEAR(l[i], scaled(src[i - 200]), 1) << i << ": then to the end";
    for (int i = 800; i < 1104; i++) ASSERT_EQ(l[i], 0) << i << ": zeros past the end, never the poison";
    EXPECT_TRUE(t.poisonIntact());
}

TEST(VoiceChain, NothingPastTheSampleTableReachesTheOutput) {
    struct Case {
        const char *name;
        int n;
        bool adpcm;
        f32 pitch;
    } cases[] = {{"raw at unity", 100, false, 1.0f},
                 {"raw at pitch 1.7", 100, false, 1.7f},
                 {"ADPCM", 160, true, 1.0f},
                 {"ADPCM at pitch 1.3", 320, true, 1.3f}};
    for (Case &c : cases) {
        TcBank b;
        if (c.adpcm) {
            tcBankAdpcmSine(b, c.n, false);
        } else {
            std::vector<int16_t> src(c.n, 9000);
            rawBank(b, src);
        }
        TestBank t;
        t.load(b);
        t.convert();
        TestSynth s;
        s.init(2, AL_FX_NONE);
        OneVoice v;
        v.unity = c.pitch == 1.0f;
        v.pitch = c.pitch;
        v.start(s, t.sound(0)->wavetable);
        std::vector<s16> out;
        for (int f = 0; f < 4; f++) testRunFrame(368, &out);
        std::vector<s16> l = channel(out, 0);
        int end = (int)(c.n / c.pitch) + 4;
        for (size_t i = end; i < l.size(); i++) ASSERT_EQ(l[i], 0) << c.name << " at " << i;
        EXPECT_NE(l[c.n / 2], 0) << c.name;
    }
}

// Runs one frame of n samples like testRunFrame and checks every load of its
// list that comes near the sample table [lo, hi): it must lie inside it (the
// executor rounds each load up to 8 bytes).
void runFrameLoadingInside(s32 n, std::vector<s16> *out, const u8 *lo, const u8 *hi) {
    std::vector<Acmd> list(12288);
    std::vector<s16> buf(2 * n + 16, 0x7777);
    s32 len = 0;
    alAudioFrame(list.data(), &len, buf.data(), n, (s32)list.size());
    u32 count = 0;
    for (s32 i = 0; i < len; i++) {
        u8 op = list[i].w0 >> 24;
        if (op == A_SETBUFF && !((list[i].w0 >> 16) & A_AUX)) count = list[i].w1 & 0xFFFF;
        if (op != A_LOADBUFF) continue;
        uintptr_t src = list[i].w1, size = (count + 7) & ~7u;
        if (src + size <= (uintptr_t)lo - 4096 || src >= (uintptr_t)hi + 4096) continue;
        ASSERT_TRUE(src >= (uintptr_t)lo && src + size <= (uintptr_t)hi)
            << "command " << i << " loads " << size << " bytes at table offset " << (intptr_t)(src - (uintptr_t)lo)
            << " of " << (hi - lo);
    }
    portAcmdRun(list.data(), len);
    out->insert(out->end(), buf.begin(), buf.begin() + 2 * n);
}

// Sounds that end their sample table, which lies in a block of exactly its
// size: no load of the voice chain passes either end of it (in the lists,
// and under the sanitizer in memory), and the table's last samples still
// play. Odd sizes leave a group that the table's end cuts.
TEST(VoiceChain, LoadsStayInsideASampleTableOfExactSize) {
    struct Case {
        const char *name;
        int n;
        bool adpcm;
        f32 pitch;
        bool loop;
    } cases[] = {{"raw at unity", 100, false, 1.0f, false}, {"raw of 101 samples", 101, false, 1.0f, false},
                 {"raw at pitch 1.7", 103, false, 1.7f, false},  {"raw looping to its end", 101, false, 1.0f, true},
                 {"ADPCM", 160, true, 1.0f, false},             {"ADPCM at pitch 1.3", 336, true, 1.3f, false},
                 {"ADPCM looping to its end", 176, true, 1.0f, true}};
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        TcBank b;
        std::vector<int16_t> src(c.n);
        for (int i = 0; i < c.n; i++) src[i] = (int16_t)(100 * (i + 1));
        if (c.adpcm) tcBankAdpcmSine(b, c.n, c.loop);
        else if (c.loop) rawBank(b, src, 0, (uint32_t)c.n, 0xFFFFFFFF);
        else rawBank(b, src);
        TestBank t;
        t.load(b, 0);
        t.convert();
        TestSynth s;
        s.init(2, AL_FX_NONE);
        OneVoice v;
        v.unity = c.pitch == 1.0f;
        v.pitch = c.pitch;
        v.start(s, t.sound(0)->wavetable);
        std::vector<s16> out;
        for (int f = 0; f < 4; f++) runFrameLoadingInside(368, &out, t.tbl, t.tbl + t.tblLen);
        std::vector<s16> l = channel(out, 0);
        if (c.adpcm || c.pitch != 1.0f) {
            EXPECT_NE(l[c.n / 2], 0);
            continue;
        }
        auto scaled = [](int x) { return (32764 * x) >> 15; };
        for (int i = 0; i < c.n; i++) ASSERT_NEAR(l[i], scaled(src[i]), 1) << i << ": the table's last samples play";
        for (int i = c.n; i < 2 * c.n; i++)
            ASSERT_NEAR(l[i], c.loop ? scaled(src[i - c.n]) : 0, 1) << i << ": then the loop, or zeros";
    }
}

TEST(VoiceChain, PitchRampVolumeAndTableEdges) {
    std::vector<int16_t> src(1000, 16384);
    TcBank b;
    rawBank(b, src, 0, 1000, 0xFFFFFFFF);
    TestBank t;
    t.load(b);
    t.convert();
    TestSynth s;
    s.init(2, AL_FX_NONE);
    OneVoice v;
    v.unity = 0;
    v.pitch = 2.5f;
    v.ramp = 14512; // 320 samples
    v.start(s, t.sound(0)->wavetable);
    std::vector<s16> out;
    testRunFrame(160, &out);
    PVoice *pv = v.voice.pvoice;
    ASSERT_NE(pv, nullptr);
    EXPECT_EQ(pv->decoder.sample, 319) << "pitch 2.5 plays at 1.999939: 319 input samples for 160";
    std::vector<s16> l = channel(out, 0);
    EXPECT_LT(l[8], 1000) << "a ramp starts from volume 1";
    for (int i = 16; i < 160; i++) EXPECT_GE(l[i], l[i - 1]) << i;
    testRunFrame(320, &out);
    l = channel(out, 0);
    EXPECT_NEAR(l[160 + 80], l[80] * 3, 300) << "linear: a quarter of the way at 80, three quarters at 240";
    EXPECT_NEAR(l[470], (32764 * 16384) >> 15, 4) << "full panned volume after the ramp";

    s.drvr()->paramSamples = s.drvr()->curSamples;
    alSynSetVol(s.drvr(), &v.voice, 16384, 0);
    testRunFrame(160, &out);
    EXPECT_EQ(pv->envmixer.volume, 8192) << "volumes are squared";

    // An ADPCM table of 100 bytes is treated as 99 (11 frames).
    ALWaveTable wt = {};
    static ALADPCMBook book = {2, 1, {0}};
    wt.type = AL_ADPCM_WAVE;
    wt.len = 100;
    wt.waveInfo.adpcmWave.book = &book;
    alLoadParam(&pv->decoder, AL_FILTER_SET_WAVETABLE, &wt);
    EXPECT_EQ(wt.len, 99);
}

TEST(VoiceChain, AnUpdateDueBeforeItsSliceActsAtTheSliceStart) {
    TcBank b;
    tcSfxBank(b);
    TestBank t;
    t.load(b);
    t.convert();
    TestSynth s;
    s.init(2, AL_FX_NONE);
    OneVoice v;
    v.start(s, t.sound(TC_SFX_SINE)->wavetable);
    testRunFrame(368, nullptr);
    s.drvr()->paramSamples = s.drvr()->curSamples - 100;
    alSynSetPan(s.drvr(), &v.voice, 127);
    testing::internal::CaptureStdout();
    std::vector<s16> out;
    testRunFrame(368, &out);
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("--- ASSERTION FAULT - "), std::string::npos);
    EXPECT_EQ(v.voice.pvoice->envmixer.pan, 127);
    std::vector<s16> l = channel(out, 0), r = channel(out, 1);
    EXPECT_EQ(l[200], 0) << "panned right from the slice start on";
    EXPECT_NE(r[200], 0);
}

// A short loop repeats its fetch and move commands in every slice: 96 voices on
// a 16-sample loop at pitch 1.3 need more than the pump's 12288 commands for
// 736 samples.
TEST(VoiceChain, AFrameThatDoesNotFitItsListIsRejectedAndSilent) {
    std::vector<int16_t> src(16, 20000);
    TcBank b;
    rawBank(b, src, 0, 16, 0xFFFFFFFF);
    TestBank t;
    t.load(b);
    t.convert();
    TestSynth s;
    s.init(96, AL_FX_CUSTOM, 512);
    RecClient c;
    std::vector<ALVoice> voices(96);
    c.onCall = [&](RecClient &rc) -> ALMicroTime {
        if (rc.calls.size() == 1) {
            for (ALVoice &v : voices) {
                ALVoiceConfig vc = {5, 0, 0};
                alSynAllocVoice(s.drvr(), &v, &vc);
                alSynStartVoiceParams(s.drvr(), &v, t.sound(0)->wavetable, 1.3f, 20000, 64, 0, 0);
            }
        }
        return 1000000;
    };
    addClient(s, c);
    const s32 cap = 12288;
    std::vector<Acmd> list(cap + 64, Acmd{0xDEADBEEF, 0xDEADBEEF});
    std::vector<s16> buf(2 * 736);
    u32 skipped = s_StatSkipped;
    s32 len = 0;
    testing::internal::CaptureStderr();
    alAudioFrame(list.data(), &len, buf.data(), 736, cap);
    portAcmdRun(list.data(), len);
    std::string log = testing::internal::GetCapturedStderr();
    for (s32 i = cap; i < cap + 64; i++) ASSERT_EQ(list[i].w0, 0xDEADBEEFu) << "nothing past the list";
    EXPECT_EQ(len, 1);
    EXPECT_EQ(s_StatSkipped, skipped + 1) << "the executor rejects it: a silent frame";
    EXPECT_EQ(s.drvr()->curSamples, 736) << "the synthesizer still advances";
}

TEST(AudioFx, CustomEffectConstruction) {
    TestSynth s;
    s.init(2, AL_FX_CUSTOM);
    ALFx *fx = s.drvr()->auxBus->fx;
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->section_count, 6);
    EXPECT_EQ(fx->length, 6400u);
    ALLowPass *lp = fx->delay[5].lp;
    ASSERT_NE(lp, nullptr);
    EXPECT_EQ(lp->fcvec.fccoef[8], 8832);
    EXPECT_EQ(lp->fgain, 7552);
    EXPECT_EQ(lp->fcvec.fccoef[9], (s16)(16384.0 * pow(8832 / 16384.0, 2)));
    ASSERT_NE(fx->delay[5].rs, nullptr);
    EXPECT_EQ(fx->delay[0].rs, nullptr);
    EXPECT_EQ(fx->delay[0].lp, nullptr);

    // 40 slices of 160: the write position is back at its start; the chorus
    // phase has moved by about 0.0345 per 1000 samples.
    RecClient c;
    addClient(s, c);
    for (int f = 0; f < 40; f++) testRunFrame(160, nullptr);
    EXPECT_EQ(fx->input, fx->base);
    EXPECT_NEAR(fx->delay[5].rsval, 1.0f + 0.0345f * 6.4f, 0.001f);
}

// An impulse on the send: the feed-forward of the first sections lets a faint
// copy through at once (section 1 writes its output tap where section 2 reads
// its input tap); the first strong return comes 160 samples later and the
// strongest from section 2's output tap, 320 samples later.
TEST(AudioFx, AnImpulseOnTheSendComesBackThroughTheLine) {
    std::vector<int16_t> src(16, 0);
    src[0] = 30000;
    TcBank b;
    rawBank(b, src);
    TestBank t;
    t.load(b);
    t.convert();
    TestSynth s;
    s.init(2, AL_FX_CUSTOM);
    OneVoice v;
    v.fxmix = 127; // all send, no dry
    v.pan = 64;
    v.start(s, t.sound(0)->wavetable);
    std::vector<s16> out;
    for (int f = 0; f < 20; f++) testRunFrame(160, &out);
    std::vector<s16> l = channel(out, 0), r = channel(out, 1);
    EXPECT_EQ(l, r) << "both aux channels carry the same mono effect output";
    int peak = 0;
    for (int i = 1; i < (int)l.size(); i++)
        if (abs(l[i]) > abs(l[peak])) peak = i;
    EXPECT_EQ(peak, 320) << "section 2's output tap";
    int first = 0;
    while (abs(l[first]) < abs(l[peak]) / 4) first++;
    EXPECT_EQ(first, 160) << "the first strong return: section 2's input tap";
}

// An effect of no delay line (an unknown type, or a custom set of no
// sections) returns silence: an all-send voice is not heard, while its
// dry twin is.
TEST(AudioFx, AnEmptyParameterSetSilencesTheSends) {
    static const s32 kEmpty[2] = {0, 0};
    struct Case {
        const char *name;
        u8 fxType;
        const s32 *params;
        u8 fxmix;
        bool heard;
    } cases[] = {{"unknown type, all send", 42, nullptr, 127, false},
                 {"custom of no sections, all send", AL_FX_CUSTOM, kEmpty, 127, false},
                 {"unknown type, all dry", 42, nullptr, 0, true}};
    for (Case &c : cases) {
        std::vector<int16_t> src(800, 12000);
        TcBank b;
        rawBank(b, src);
        TestBank t;
        t.load(b);
        t.convert();
        TestSynth s;
        s.init(2, c.fxType, 256, c.params);
        ASSERT_NE(s.drvr()->auxBus->fx, nullptr) << c.name;
        OneVoice v;
        v.fxmix = c.fxmix;
        v.pan = 64;
        v.start(s, t.sound(0)->wavetable);
        std::vector<s16> out;
        for (int f = 0; f < 2; f++) testRunFrame(368, &out);
        s32 peak = 0;
        for (s16 x : out) peak = std::max(peak, abs((s32)x));
        if (c.heard) EXPECT_GT(peak, 1000) << c.name;
        else EXPECT_EQ(peak, 0) << c.name;
    }
}
