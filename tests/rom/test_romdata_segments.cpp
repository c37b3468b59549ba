// The segments copied into program buffers: fonts, the developer logo and
// the animation data, each turned from big-endian into native order.
#include <gtest/gtest.h>

#include "rom/rom_bytes.h"

#include "romdata.h"
#include "test_text.h"

#include <string.h>

#include <string>
#include <vector>

// Where the segments lie in the cartridge; an image of kSegImage bytes holds
// the fonts, the logo and both animation segments.
static const uint32_t kGothicAt = 0x2E63F0, kZurichAt = 0x2E88A0, kFontDlAt = 0x117880;
static const uint32_t kJfontAt = 0x117940, kEfontAt = 0x123040;
static const uint32_t kLogoAt = 0x29E560;
static const uint32_t kAnimDataAt = 0x28E980, kAnimEntriesAt = 0x124AC0;
static const uint32_t kSegImage = 0x300000;

class RomdataSegments : public ::testing::Test {
protected:
    void SetUp() override { romdataTablesReset(); }
    void TearDown() override { romdataTablesReset(); }
    // Applies the tables to the image (no code data: only the segments).
    void attach(Bytes &image) {
        testing::internal::CaptureStderr();
        romdataApplyTablesTo(image.data(), (uint32_t)image.size());
        testing::internal::GetCapturedStderr();
    }
};

// ---- fonts ----

// A font segment of big-endian words counting up from base.
static void fontSegment(uint8_t *p, uint32_t bytes, uint32_t base) {
    for (uint32_t w = 0; w < bytes / 4; w++) be32put(p + w * 4, base + w);
}

TEST_F(RomdataSegments, FontsTurnTheirTablesAndDisplayListNative) {
    Bytes image(kSegImage, 0);
    fontSegment(&image[kGothicAt], ROMDATA_FONT_GOTHIC_BYTES, 0x10000000);
    fontSegment(&image[kZurichAt], ROMDATA_FONT_ZURICH_BYTES, 0x20000000);
    fontSegment(&image[kFontDlAt], ROMDATA_FONT_DL_BYTES, 0x30000000);
    memset(&image[kJfontAt], 0x6A, ROMDATA_JFONT_BYTES);
    memset(&image[kEfontAt], 0x65, ROMDATA_EFONT_BYTES);
    attach(image);

    testing::internal::CaptureStderr();
    portFontBuildSegments();
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(has(log, "qv: romdata: seg fonts (gothic, zurichbold, fontdl) -> ROM\n")) << log;
    EXPECT_TRUE(has(log, "JPN glyphs, 46848 + 6784 bytes; were zeros")) << log;

    // The first 733 words of each font are native; the glyph pixels after
    // them are copied as they are.
    EXPECT_EQ(native32(&_fontbankgothicSegmentRomStart[0]), 0x10000000u);
    EXPECT_EQ(native32(&_fontbankgothicSegmentRomStart[732 * 4]), 0x10000000u + 732);
    EXPECT_EQ(memcmp(&_fontbankgothicSegmentRomStart[733 * 4], &image[kGothicAt + 733 * 4], 4), 0);
    EXPECT_EQ(native32(&_fontzurichboldSegmentRomStart[732 * 4]), 0x20000000u + 732);
    EXPECT_EQ(memcmp(&_fontzurichboldSegmentRomStart[733 * 4], &image[kZurichAt + 733 * 4],
                     ROMDATA_FONT_ZURICH_BYTES - 733 * 4),
              0);
    EXPECT_EQ(native32(&_fontdlSegmentRomStart[47 * 4]), 0x30000000u + 47);
    EXPECT_EQ(_jfontchardataSegmentRomStart[ROMDATA_JFONT_BYTES - 1], 0x6A);
    EXPECT_EQ(_efontchardataSegmentRomStart[0], 0x65);
}

TEST_F(RomdataSegments, MissingFontsEndTheStart) {
    Bytes image(0x200000, 0); // ends before the font tables
    attach(image);
    EXPECT_EXIT(portFontBuildSegments(), testing::ExitedWithCode(3), "no font segments in the ROM");
}

// ---- the developer logo ----

// One display-list command in the console's order.
static void dlCommand(Bytes &logo, uint32_t at, uint8_t op, uint32_t w1) {
    be32put(&logo[at], (uint32_t)op << 24);
    be32put(&logo[at + 4], w1);
}

static const uint8_t kEndDl = 0xB8;

// A logo whose display lists end properly and whose references all point at
// ranges of the right kind; textures and vertices carry counting 16-bit units.
static Bytes logoSegment(void) {
    Bytes logo(ROMDATA_LOGO_BYTES, 0);
    for (uint32_t i = 0; i + 2 <= logo.size(); i += 2) be16put(&logo[i], i / 2);
    const uint32_t singleDls[] = {0x18, 0xAD8, 0x1598, 0x2058, 0x4FE0, 0x5FE8};
    for (uint32_t at : singleDls) dlCommand(logo, at, kEndDl, 0);
    // The long list 0x43E8..0x4FE0: references, no-ops, its end.
    for (uint32_t at = 0x43E8; at < 0x4FE0; at += 8) dlCommand(logo, at, 0x00, 0);
    dlCommand(logo, 0x43E8, 0x04, 0x02002B18);  // vertices
    dlCommand(logo, 0x43F0, 0x06, 0x02000018);  // a display list
    dlCommand(logo, 0x43F8, 0xFD, 0x02000020);  // a texture with levels
    dlCommand(logo, 0x4400, 0xFD, 0x02004FE8);  // a plain texture
    dlCommand(logo, 0x4FD8, kEndDl, 0);
    return logo;
}

TEST_F(RomdataSegments, LogoConvertsEachRangeByItsKind) {
    Bytes image(kSegImage, 0);
    const Bytes logo = logoSegment();
    memcpy(&image[kLogoAt], logo.data(), logo.size());
    attach(image);

    Bytes dst(ROMDATA_LOGO_BYTES + 16, 0xEE);
    testing::internal::CaptureStderr();
    const int converted = portDodovoriRovuLoad(dst.data());
    std::string log = testing::internal::GetCapturedStderr();
    // 6 single commands and the long list's 383.
    EXPECT_TRUE(has(log, "qv: romdata: vorlwarelogo from the ROM: 389 DL commands, 4 address refs, 0 mismatches\n"))
        << log;

    // Raw: unchanged.
    EXPECT_EQ(memcmp(&dst[0], &logo[0], 0x18), 0);
    // Display list: both words native.
    EXPECT_EQ(native32(&dst[0x43E8]), 0x04000000u);
    EXPECT_EQ(native32(&dst[0x43EC]), 0x02002B18u);
    // Plain texture: every 16-bit unit native.
    EXPECT_EQ(native16(&dst[0x4FE8 + 2]), (0x4FE8 + 2) / 2);
    // Texture with levels: line 0 of level 0 is swapped in units, line 1 also
    // has the halves of each 8-byte group exchanged.
    EXPECT_EQ(native16(&dst[0x20]), 0x20 / 2);
    EXPECT_EQ(native16(&dst[0x20 + 64]), (0x20 + 64 + 4) / 2);
    EXPECT_EQ(native16(&dst[0x20 + 64 + 4]), (0x20 + 64) / 2);
    EXPECT_EQ(native16(&dst[0x20 + 2048 + 32 + 4]), (0x20 + 2048 + 32) / 2) << "level 1, line 1";
    // Vertices: six 16-bit fields native, the colour bytes as they were.
    EXPECT_EQ(native16(&dst[0x2B18 + 10]), (0x2B18 + 10) / 2);
    EXPECT_EQ(memcmp(&dst[0x2B18 + 12], &logo[0x2B18 + 12], 4), 0);
    EXPECT_EQ(dst[ROMDATA_LOGO_BYTES], 0xEE) << "nothing written past the logo";
    EXPECT_EQ(converted, 1);
}

TEST_F(RomdataSegments, LogoMismatchesAreReportedAndTheLogoStillConverted) {
    Bytes image(kSegImage, 0);
    Bytes logo = logoSegment();
    dlCommand(logo, 0x4FD8, 0x04, 0x02002B18); // the list ends on a vertex command
    dlCommand(logo, 0x43F0, 0x06, 0x03000018); // a list called in segment 3
    memcpy(&image[kLogoAt], logo.data(), logo.size());
    attach(image);

    Bytes dst(ROMDATA_LOGO_BYTES, 0);
    testing::internal::CaptureStderr();
    const int converted = portDodovoriRovuLoad(dst.data());
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(has(log, "qv: romdata: vorlwarelogo MISMATCH: DL range ending 0x4FE0 has no ENDDL (op 04)\n")) << log;
    EXPECT_TRUE(has(log, "qv: romdata: vorlwarelogo MISMATCH: op 06 at 0x43F0 -> 0x03000018 (kind -1, want 1)\n"))
        << log;
    EXPECT_TRUE(has(log, "5 address refs, 2 mismatches - LOGO RANGES WRONG, see above")) << log;
    EXPECT_EQ(native32(&dst[0x4FD8]), 0x04000000u);
    EXPECT_EQ(converted, 1) << "converted despite the mismatches";
}

TEST_F(RomdataSegments, MissingLogoLeavesTheBufferAlone) {
    Bytes image(0x200000, 0);
    attach(image);
    Bytes dst(ROMDATA_LOGO_BYTES, 0x42);
    testing::internal::CaptureStderr();
    const int converted = portDodovoriRovuLoad(dst.data());
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(has(log, "qv: romdata: vorlwarelogo NOT in this ROM (size 0x0, want 0x67F0) - logo stays black\n"))
        << log;
    EXPECT_EQ(dst, Bytes(ROMDATA_LOGO_BYTES, 0x42));
    EXPECT_EQ(converted, 0) << "refused: the caller must not run the buffer's lists";
}

// ---- animation data ----

// A header at h (big-endian): recognisable fields, descriptors [from, to).
static void animHeader(uint32_t h, uint32_t from, uint32_t to) {
    uint8_t *p = _animation_dataSegmentRomStart + h;
    be32put(p, 0x11223344);
    be16put(p + 4, 0x5566);
    p[6] = 0x77;
    p[7] = 0x88;
    be32put(p + 8, from);
    be16put(p + 12, 0x99AA);
    be16put(p + 14, 0xBBCC);
    be32put(p + 16, to);
}

// Descriptors of [from, to): bitOffset, bitCount, padding, valueOffset.
static void animDescriptors(uint32_t from, uint32_t to) {
    for (uint32_t d = from; d < to; d += 6) {
        uint8_t *p = _animation_dataSegmentRomStart + d;
        be16put(p, 0x0102 + d);
        p[2] = 3;
        p[3] = 0;
        be16put(p + 4, 0x0304 + d);
    }
}

class RomdataAnimation : public RomdataSegments {
protected:
    void SetUp() override {
        RomdataSegments::SetUp();
        memset(_animation_dataSegmentRomStart, 0, ROMDATA_ANIM_DATA_BYTES);
    }
};

TEST_F(RomdataAnimation, SharedHeadersAndDescriptorsAreConvertedOnce) {
    animHeader(0x100, 0x200, 0x20C);
    animDescriptors(0x200, 0x20C);
    animHeader(0x300, 0x400, 0x400); // no descriptors
    _animation_dataSegmentRomStart[0x400] = 0xAB;
    const uint32_t list1[] = {0x100, 1, 0x100, 0};
    const uint32_t list2[] = {0x300, 0};
    romdataAnimDataConvert(list1, list2);

    const uint8_t *h = _animation_dataSegmentRomStart + 0x100;
    EXPECT_EQ(native32(h), 0x11223344u);
    EXPECT_EQ(native16(h + 4), 0x5566);
    EXPECT_EQ(h[6], 0x77);
    EXPECT_EQ(h[7], 0x88);
    EXPECT_EQ(native32(h + 8), 0x200u);
    EXPECT_EQ(native16(h + 12), 0x99AA);
    EXPECT_EQ(native16(h + 14), 0xBBCC);
    EXPECT_EQ(native32(h + 16), 0x20Cu);
    const uint8_t *d = _animation_dataSegmentRomStart + 0x206;
    EXPECT_EQ(native16(d), 0x0102 + 0x206);
    EXPECT_EQ(d[2], 3);
    EXPECT_EQ(native16(d + 4), 0x0304 + 0x206);
    EXPECT_EQ(native32(_animation_dataSegmentRomStart + 0x300 + 16), 0x400u);
    EXPECT_EQ(_animation_dataSegmentRomStart[0x400], 0xAB) << "an empty range converts nothing";
}

TEST_F(RomdataAnimation, InconsistentTablesStopTheStart) {
    const struct {
        const char *what;
        void (*build)(void);
        uint32_t list[3];
        const char *log;
    } cases[] = {
        {"descriptor ranges overlapping in part",
         [] {
             animHeader(0x100, 0x200, 0x20C);
             animHeader(0x140, 0x206, 0x212);
         },
         {0x100, 0x140, 0},
         "qv: animdata descriptor overlap at 0x206..0x212"},
        {"headers overlapping", [] { animHeader(0x100, 0x200, 0x200); }, {0x100, 0x10A, 0},
         "qv: animdata header overlap at 0x10a"},
        {"a header past the segment", [] {}, {ROMDATA_ANIM_DATA_BYTES - 19, 0, 0},
         "qv: animdata entry offset 0xe7cd out of segment"},
        {"descriptors ending before they start", [] { animHeader(0x100, 0x200, 0x1FA); }, {0x100, 0, 0},
         "qv: animdata entry 0x100: bad descriptor range 0x200..0x1fa"},
        {"descriptors that are not whole", [] { animHeader(0x100, 0x200, 0x207); }, {0x100, 0, 0},
         "bad descriptor range 0x200..0x207"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        memset(_animation_dataSegmentRomStart, 0, ROMDATA_ANIM_DATA_BYTES);
        c.build();
        const uint32_t none[] = {0};
        EXPECT_EXIT(romdataAnimDataConvert(c.list, none), testing::ExitedWithCode(1), c.log);
    }
}

TEST_F(RomdataAnimation, SegmentsAreCopiedOrTheStartEnds) {
    Bytes image(kSegImage, 0);
    for (uint32_t i = 0; i < ROMDATA_ANIM_ENTRIES_BYTES; i += 4096) image[kAnimEntriesAt + i] = (uint8_t)(i >> 12);
    image[kAnimDataAt + 5] = 0x5A;
    attach(image);
    testing::internal::CaptureStderr();
    portAnimDataInit();
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(has(log, "qv: romdata: seg animation_data     -> ROM (59360 bytes)\n")) << log;
    EXPECT_TRUE(has(log, "qv: romdata: seg animation_entries  -> ROM (1482432 bytes)\n")) << log;
    EXPECT_EQ(memcmp(_animation_entriesSegmentRomStart, &image[kAnimEntriesAt], ROMDATA_ANIM_ENTRIES_BYTES), 0);
    EXPECT_EQ(_animation_dataSegmentRomStart[5], 0x5A);

    romdataTablesReset();
    Bytes small(0x200000, 0);
    attach(small);
    EXPECT_EXIT(portAnimDataInit(), testing::ExitedWithCode(3), "no animation segments in the ROM");
}
