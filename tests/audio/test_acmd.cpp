// The audio command-list executor: validation, each command's edge cases, a
// hand-decoded ADPCM frame, and the working-memory bounds no count can pass.
#include "audio_fixture.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <math.h>

#include <string>

namespace {

struct Guards {
    u8 *lo, *hi;
    s32 len;
    Guards() {
        lo = portAcmdGuard(0, &len);
        hi = portAcmdGuard(1, &len);
        memset(lo, 0xC3, len);
        memset(hi, 0xC3, len);
    }
    bool intact() const {
        for (s32 i = 0; i < len; i++)
            if (lo[i] != 0xC3 || hi[i] != 0xC3) return false;
        return true;
    }
};

} // namespace

TEST(AcmdExecutor, ABadAddressAnywhereRejectsTheWholeListAndWarnsOnce) {
    portAcmdTestRearm();
    memset(portAcmdDmem(), 0x11, 64);
    static u8 src[64];
    memset(src, 0x22, sizeof src);
    struct Case {
        const char *name;
        u32 badAddress;
    } cases[] = {{"low address at the end", 0x00FFFFFF}, {"odd address (a state off by one byte)", 0}};
    u32 skipped0 = s_StatSkipped;
    testing::internal::CaptureStderr();
    for (Case &c : cases) {
        TestAcmdList l;
        l.p = aClearBuffer(l.p, 0, 32);
        l.p = aSetBuffer(l.p, 0, 0, 0, 32);
        l.p = aLoadBuffer(l.p, src);
        u32 bad = c.badAddress ? c.badAddress : (u32)(uintptr_t)src + 1;
        l.p = aSaveBuffer(l.p, (void *)(uintptr_t)bad);
        l.run();
        EXPECT_EQ(portAcmdDmem()[0], 0x11) << c.name << ": nothing of the list ran";
    }
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(s_StatSkipped - skipped0, 2u);
    EXPECT_EQ(countOf(log, "qv: audio: WARNING - audio frame skipped (silent): command 3 op 0x06 has address 0x00FFFFFF\n"),
              1)
        << log;
    EXPECT_EQ(countOf(log, "audio frame skipped"), 1) << "later rejections are only counted";
}

TEST(AcmdExecutor, CommandEdgeCases) {
    static u8 src[512], dst[512], book[600];
    for (int i = 0; i < 512; i++) src[i] = (u8)(i + 1);
    for (int i = 0; i < 600; i++) book[i] = (u8)(i * 3 + 1);
    u8 *d = portAcmdDmem();

    // CLEARBUFF at 4000 with 200 clears 96 bytes; at 4096 or more nothing.
    memset(d, 0xEE, PORT_DMEM_BYTES);
    {
        TestAcmdList l;
        l.p = aClearBuffer(l.p, 4000, 200);
        l.p = aClearBuffer(l.p, 4096, 200);
        l.run();
    }
    EXPECT_EQ(d[3999], 0xEE);
    EXPECT_EQ(d[4000], 0);
    EXPECT_EQ(d[4095], 0);
    EXPECT_EQ(d[4096], 0xEE) << "the slack is not addressable by CLEARBUFF";

    // LOADBUFF of 13 copies 16 bytes; SAVEBUFF of 13 copies 13.
    memset(d, 0, 64);
    memset(dst, 0xEE, sizeof dst);
    {
        TestAcmdList l;
        l.p = aSetBuffer(l.p, 0, 0, 0, 13);
        l.p = aLoadBuffer(l.p, src);
        l.p = aSaveBuffer(l.p, dst);
        l.run();
    }
    EXPECT_EQ(d[15], src[15]);
    EXPECT_EQ(d[16], 0);
    EXPECT_EQ(dst[12], src[12]);
    EXPECT_EQ(dst[13], 0xEE);

    // LOADADPCM of 300 loads 256 bytes: 8 predictors; the rest of the book stays zero.
    {
        TestAcmdList l;
        l.p = aLoadADPCM(l.p, 300, book);
        l.run();
    }
    EXPECT_EQ(memcmp(portAcmdBook(), book, 256), 0);
    for (int i = 128; i < 256; i++) ASSERT_EQ(portAcmdBook()[i], 0) << i;
}

TEST(AcmdExecutor, EnvelopeWithRateZeroJumpsUpAndStaysAboveTheTarget) {
    static PortEnvState st;
    for (int i = 0; i < 8; i++) setDmem16(0x100 + 2 * i, 16384);
    memset(portAcmdDmem() + 0x200, 0, 64);
    memset(portAcmdDmem() + 0x300, 0, 64);
    TestAcmdList l;
    l.p = aSetVolume(l.p, A_LEFT | A_VOL, 1000, 0);
    l.p = aSetVolume(l.p, A_RIGHT | A_VOL, 5000, 0);
    l.p = aSetVolume(l.p, A_LEFT | A_RATE, 2000, 0);
    l.p = aSetVolume(l.p, A_RIGHT | A_RATE, 2000, 0);
    l.p = aSetVolume(l.p, A_AUX, 32767, 0);
    l.p = aSetBuffer(l.p, 0, 0x100, 0x200, 16);
    l.p = aSetBuffer(l.p, A_AUX, 0x300, 0x380, 0x3C0);
    l.p = aEnvMixer(l.p, A_INIT, &st);
    l.run();
    EXPECT_EQ(dmem16(0x200), 1000) << "left at the target 2000 from the first sample";
    EXPECT_EQ(dmem16(0x20E), 1000);
    EXPECT_EQ(dmem16(0x300), 2500) << "right stays at its start 5000";
    EXPECT_EQ(st.t[0], 2000 << 16);
    EXPECT_EQ(st.t[1], 5000 << 16);
}

TEST(AcmdExecutor, EnvelopeRampIsAnEighthOfTheRatePerSample) {
    static PortEnvState st;
    for (int i = 0; i < 16; i++) setDmem16(0x100 + 2 * i, 32767);
    memset(portAcmdDmem() + 0x200, 0, 64);
    memset(portAcmdDmem() + 0x300, 0, 64);
    TestAcmdList l;
    l.p = aSetVolume(l.p, A_LEFT | A_VOL, 0, 0);
    l.p = aSetVolume(l.p, A_RIGHT | A_VOL, 0, 0);
    l.p = aSetVolume(l.p, A_LEFT | A_RATE, 32767, 8000u << 16); // +1000 a sample
    l.p = aSetVolume(l.p, A_RIGHT | A_RATE, 32767, 8000u << 16);
    l.p = aSetVolume(l.p, A_AUX, 32767, 0);
    l.p = aSetBuffer(l.p, 0, 0x100, 0x200, 32);
    l.p = aSetBuffer(l.p, A_AUX, 0x300, 0x380, 0x3C0);
    l.p = aEnvMixer(l.p, A_INIT, &st);
    l.run();
    for (int i = 0; i < 16; i++) {
        s32 vol = 1000 * (i + 1);
        s32 g = (vol * 32767 + 0x4000) >> 15;
        EXPECT_EQ(dmem16(0x200 + 2 * i), (g * 32767) >> 15) << i;
    }
}

TEST(AcmdExecutor, MixAtFullGainAddsAtUnityAndSaturates) {
    setDmem16(0x100, 20000);
    setDmem16(0x102, 200);
    setDmem16(0x104, -30000);
    setDmem16(0x200, 20000);
    setDmem16(0x202, 100);
    setDmem16(0x204, -30000);
    TestAcmdList l;
    l.p = aSetBuffer(l.p, 0, 0, 0, 16);
    l.p = aMix(l.p, 32767, 0x100, 0x200);
    l.run();
    EXPECT_EQ(dmem16(0x200), 32767);
    EXPECT_EQ(dmem16(0x202), 300);
    EXPECT_EQ(dmem16(0x204), -32768);
}

TEST(AcmdExecutor, ResampleTableRowsAndMirror) {
    const s16(*t)[4] = portAcmdResampleTable();
    const s16 rows[4][4] = {{3129, 26285, 3398, -33}, {2873, 26262, 3679, -40}, {-330, 16970, 16480, -337},
                            {-337, 16480, 16970, -330}};
    const int at[4] = {0, 1, 31, 32};
    for (int r = 0; r < 4; r++)
        for (int k = 0; k < 4; k++) EXPECT_EQ(t[at[r]][k], rows[r][k]) << at[r] << "," << k;
    for (int r = 0; r < 64; r++) {
        s32 sum = 0;
        for (int k = 0; k < 4; k++) {
            EXPECT_EQ(t[63 - r][k], t[r][3 - k]);
            sum += t[r][k];
        }
        EXPECT_NEAR(sum, 32768, 40) << r;
    }
}

TEST(AcmdExecutor, ResampleAtUnityPitchDelaysByTheFilterAndKeepsTheTail) {
    static RESAMPLE_STATE st;
    for (int i = 0; i < 64; i++) setDmem16(0x300 + 2 * i, (s16)(1000 * (i + 1)));
    TestAcmdList l;
    l.p = aSetBuffer(l.p, 0, 0x300, 0x500, 64);
    l.p = aResample(l.p, A_INIT, 0x8000, &st);
    l.run();
    // Unity pitch, fraction 0: row 0 around input samples -1..+2 of position -4+k.
    const s16(*t)[4] = portAcmdResampleTable();
    auto in = [](int i) { return i < 0 ? 0 : 1000 * (i + 1); };
    for (int i = 0; i < 32; i++) {
        s32 acc = 0;
        for (int k = 0; k < 4; k++) acc += (in(i - 4 + k) * t[0][k] + 0x4000) >> 15;
        EXPECT_EQ(dmem16(0x500 + 2 * i), acc) << i;
    }
    EXPECT_EQ(st[4], 0) << "fraction";
    EXPECT_EQ(st[0], 29000) << "the four samples at the final position are kept for the next call";
}

// One ADPCM frame decoded by hand: predictor 0 has c0 = 0 and c1 = {1024, 0, ...},
// so a sample is its innovation plus half the previous innovation (plus half the
// last output for the first sample of a group).
TEST(AcmdExecutor, AdpcmFrameDecodedByHand) {
    static s16 book[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1024, 0, 0, 0, 0, 0, 0, 0};
    static ADPCM_STATE st;
    const u8 frame[9] = {0x20, 0x12, 0x34, 0xF8, 0x70, 0x11, 0x11, 0x11, 0x11};
    memcpy(portAcmdDmem() + 0x100, frame, 9);
    TestAcmdList l;
    l.p = aLoadADPCM(l.p, 32, book);
    l.p = aSetBuffer(l.p, 0, 0x100, 0x200, 32);
    l.p = aADPCMdec(l.p, A_INIT, st);
    l.run();
    const s16 want[16] = {4, 10, 16, 22, 4, -34, 12, 14, 11, 6, 6, 6, 6, 6, 6, 6};
    for (int i = 0; i < 16; i++) EXPECT_EQ(dmem16(0x200 + 2 * i), 0) << "history " << i;
    for (int i = 0; i < 16; i++) EXPECT_EQ(dmem16(0x220 + 2 * i), want[i]) << i;
    for (int i = 0; i < 16; i++) EXPECT_EQ(st[i], want[i]) << "state " << i;
}

TEST(AcmdExecutor, AdpcmDecodesTheBuilderEncoding) {
    const int n = 160;
    s16 src[n];
    for (int i = 0; i < n; i++) src[i] = (s16)(12000 * sin(2 * M_PI * i / 50.0));
    TcBankBytes enc = tcAdpcmEncode(src, n, kTcAdpcmBook, 2);
    ASSERT_EQ(enc.size(), 90u);
    static ADPCM_STATE st;
    memcpy(portAcmdDmem() + 0x100, enc.data(), enc.size());
    TestAcmdList l;
    l.p = aLoadADPCM(l.p, 64, kTcAdpcmBook);
    l.p = aSetBuffer(l.p, 0, 0x100, 0x400, 2 * n);
    l.p = aADPCMdec(l.p, A_INIT, st);
    l.run();
    double err = 0, sig = 0;
    for (int i = 0; i < n; i++) {
        double d = dmem16(0x420 + 2 * i) - src[i];
        err += d * d;
        sig += (double)src[i] * src[i];
    }
    EXPECT_LT(err, sig / 100) << "at least 20 dB signal to noise";
}

// Counts from the command words can reach far past the 4 KB: every access is
// clipped to the working memory, counted, and the first one is logged.
TEST(AcmdHazard, NoCountReachesPastTheWorkingMemory) {
    static u8 big[70000];
    static s16 book[16];
    static ADPCM_STATE st;
    memset(big, 0x44, sizeof big);
    struct Row {
        const char *name;
        void (*write)(TestAcmdList &l);
    } rows[] = {
        {"LOADBUFF at 4000 with 4096",
         [](TestAcmdList &l) {
             l.p = aSetBuffer(l.p, 0, 4000, 0, 4096);
             l.p = aLoadBuffer(l.p, big);
         }},
        {"SAVEBUFF 0xFFFF",
         [](TestAcmdList &l) {
             l.p = aSetBuffer(l.p, 0, 0, 0, 0xFFFF);
             l.p = aSaveBuffer(l.p, big);
         }},
        {"DMEMMOVE 0x2000", [](TestAcmdList &l) { l.p = aDMEMMove(l.p, 0x100, 0x200, 0x2000); }},
        {"ADPCM at the top", [](TestAcmdList &l) {
             l.p = aSetBuffer(l.p, 0, 0xF00, 0xF80, 0x400);
             l.p = aADPCMdec(l.p, A_INIT, st);
         }},
        {"RESAMPLE at the top", [](TestAcmdList &l) {
             l.p = aSetBuffer(l.p, 0, 0xFF0, 0xFF8, 0x200);
             l.p = aResample(l.p, A_INIT, 0xFFFF, st);
         }},
        {"MIXER at the top", [](TestAcmdList &l) {
             l.p = aSetBuffer(l.p, 0, 0, 0, 0x400);
             l.p = aMix(l.p, 20000, 0xF00, 0xFF0);
         }},
        {"INTERLEAVE at the top", [](TestAcmdList &l) {
             l.p = aSetBuffer(l.p, 0, 0, 0xF00, 0x400);
             l.p = aInterleave(l.p, 0x100, 0x200);
         }},
        {"POLEF at the top", [](TestAcmdList &l) {
             l.p = aSetBuffer(l.p, 0, 0xFF0, 0, 0x400);
             l.p = aPoleFilter(l.p, A_INIT, 1000, st);
         }},
    };
    (void)book;
    portAcmdTestRearm();
    testing::internal::CaptureStderr();
    for (Row &r : rows) {
        Guards g;
        u32 before = portAcmdClipCount();
        TestAcmdList l;
        r.write(l);
        l.run();
        EXPECT_TRUE(g.intact()) << r.name;
        EXPECT_EQ(portAcmdClipCount(), before + 1) << r.name;
    }
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(countOf(log, "reaches past the 4160-byte working memory"), 1) << log;
    // SAVEBUFF wrote the working memory and not a byte more.
    EXPECT_EQ(big[PORT_DMEM_BYTES], 0x44);
}

// A frame header's predictor nibble reaches 15 while a codebook loads at most
// 8 predictors: predictors past those decode with zero coefficients.
TEST(AcmdHazard, PredictorPastTheLoadedBookDecodesWithZeros) {
    static s16 book[128];
    for (int i = 0; i < 128; i++) book[i] = 3000;
    static ADPCM_STATE st;
    const u8 frame[9] = {0x0C, 0x12, 0x34, 0x56, 0x70, 0x11, 0x11, 0x11, 0x11};
    memcpy(portAcmdDmem() + 0x100, frame, 9);
    TestAcmdList l;
    l.p = aLoadADPCM(l.p, 256, book);
    l.p = aSetBuffer(l.p, 0, 0x100, 0x200, 32);
    l.p = aADPCMdec(l.p, A_INIT, st);
    l.run();
    const s16 want[16] = {1, 2, 3, 4, 5, 6, 7, 0, 1, 1, 1, 1, 1, 1, 1, 1};
    for (int i = 0; i < 16; i++) EXPECT_EQ(dmem16(0x220 + 2 * i), want[i]) << i;
}
