// Net frames: the 37-byte wire form, the neutral frame, a frame cut short,
// equality by bytes, and the seeds every machine starts a match from.
#include <gtest/gtest.h>

#include "net/net_frame.h"
#include "random.h"

#include <string.h>

#include <vector>

// Checks a net frame's byte layout, its reader and writer, frame equality, match seeding and part
// names. The layout tests turn a frame into bytes with this helper, then compare them or hand them
// to a reader, once cut short. The vector holds just what the writer counted, so its size shows
// the frame's length too. The seed test changes global state and puts it back.
static std::vector<u8> wire(const NetFrame &f) {
    u8 buf[64];
    NetWriter w;
    netWriterInit(&w, buf, sizeof buf);
    netFrameWrite(&w, &f);
    return std::vector<u8>(buf, buf + w.len);
}

TEST(NetFrame, NeutralWireBytesAndRoundTrip) {
    NetFrame f;
    netFrameNeutral(&f);
    std::vector<u8> want(NET_FRAME_BYTES, 0);
    // aimScale sits at bytes 23 to 26; 1.0f is 0x3F800000, so low byte first it reads 00 00 80 3F.
    want[23] = 0x00, want[24] = 0x00, want[25] = 0x80, want[26] = 0x3F;
    EXPECT_EQ(wire(f), want);
    NetReader r;
    netReaderInit(&r, want.data(), (s32)want.size());
    NetFrame back;
    // A pattern that no neutral field has, so a field the read left alone would show.
    memset(&back, 0xAA, sizeof back);
    netFrameRead(&r, &back);
    EXPECT_FALSE(r.failed);
    EXPECT_TRUE(netFrameSame(&back, &f));
    EXPECT_EQ(back.aimScale, 1.0f);

    // Every field in its place, little-endian.
    NetFrame g;
    netFrameNeutral(&g);
    g.buttons = 0x1234;
    g.stickX = -2;
    g.moveY = -1;
    g.mouseDirect = 1;
    // Goes out as 01 00 40 00 from byte 31, which puts the 0x40 at byte 33.
    g.actionsPressed = 0x00400001;
    g.actionOptions = 0xBEEF;
    const std::vector<u8> b = wire(g);
    EXPECT_EQ(b[0], 0x34);
    EXPECT_EQ(b[1], 0x12);
    EXPECT_EQ(b[2], 0xFE);
    EXPECT_EQ(b[5], 0xFF);
    EXPECT_EQ(b[6], 1);
    EXPECT_EQ(b[31], 0x01);
    EXPECT_EQ(b[33], 0x40);
    EXPECT_EQ(b[35], 0xEF);
    EXPECT_EQ(b[36], 0xBE);
}

TEST(NetFrame, TenBytesFailTheReaderAndZeroTheRest) {
    NetFrame f;
    netFrameNeutral(&f);
    f.buttons = 0x8000;
    f.stickY = 5;
    f.mouseDirect = 1;
    f.lookX = 3.0f;
    f.actionsHeld = 7;
    const std::vector<u8> b = wire(f);
    NetReader r;
    // Bytes 0 to 6 carry the fields up to mouseDirect; lookX needs four from byte 7 and finds
    // three.
    netReaderInit(&r, b.data(), 10);
    NetFrame back;
    memset(&back, 0x55, sizeof back);
    netFrameRead(&r, &back);
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(back.buttons, 0x8000);
    EXPECT_EQ(back.stickY, 5);
    EXPECT_EQ(back.mouseDirect, 1);
    EXPECT_EQ(back.lookX, 0.0f); // bytes 7-10: one short
    EXPECT_EQ(back.lookY, 0.0f);
    EXPECT_EQ(back.aimScale, 0.0f); // not the neutral 1.0
    EXPECT_EQ(back.actionsHeld, 0u);
    EXPECT_EQ(back.actionOptions, 0);

    // A writer without room writes nothing of the frame.
    u8 small[20];
    // Twenty bytes would hold the fields up to lookX and more, so a length of 0 rules out a
    // partial frame.
    NetWriter w;
    netWriterInit(&w, small, sizeof small);
    netFrameWrite(&w, &f);
    EXPECT_TRUE(w.failed);
    EXPECT_EQ(w.len, 0);
}

TEST(NetFrame, SameMeansSameBytes) {
    NetFrame a, b;
    netFrameNeutral(&a);
    netFrameNeutral(&b);
    EXPECT_TRUE(netFrameSame(&a, &b));
    b.lookY = -0.0f; // equal as numbers, not as bytes
    EXPECT_FALSE(netFrameSame(&a, &b));
    netFrameNeutral(&b);
    b.actionsPressed = 1;
    EXPECT_FALSE(netFrameSame(&a, &b));
}

TEST(NetFrame, SeedZeroGivesTheXorConstants) {
    // The seeds are global; they go back at the end so that later tests see what they had.
    const u64 keep[3] = {g_randomSeed, g_tlbRandomSeed, g_chrObjRandomSeed};
    netGameSeed(0);
    EXPECT_EQ(g_randomSeed, 0u);
    EXPECT_EQ(g_tlbRandomSeed, 0x9E3779B97F4A7C15ull);
    EXPECT_EQ(g_chrObjRandomSeed, 0xD1B54A32D192ED03ull);
    netGameSeed(0x0123456789ABCDEFull);
    EXPECT_EQ(g_randomSeed, 0x0123456789ABCDEFull);
    EXPECT_EQ(g_chrObjRandomSeed, 0x0123456789ABCDEFull ^ 0xD1B54A32D192ED03ull);
    g_randomSeed = keep[0], g_tlbRandomSeed = keep[1], g_chrObjRandomSeed = keep[2];
}

TEST(NetFrame, PartNames) {
    EXPECT_STREQ(netGamePartName(0), "rng");
    EXPECT_STREQ(netGamePartName(1), "P1 position");
    // The samples fit five parts a player after index 0: P2 from 6 to 10, P4 from 16 to 20.
    EXPECT_STREQ(netGamePartName(7), "P2 view");
    EXPECT_STREQ(netGamePartName(20), "P4 weapons");
}
