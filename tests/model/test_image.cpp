// The texture loader on the test cartridge: every kind of record the
// builder writes decodes to the bytes the builder expects, once per pool;
// and what a malformed or oversized record does to the pool.
#include "model/texture_fixture.h"

#include "game/model/image_static_data.h"
#include "gfx/gfx_stages.h"
#include "gfx/gfx_tex.h"

using TextureLoad = TextureTest;

TEST_F(TextureLoad, EveryRecordKindDecodesToTheExpectedBytes) {
    std::vector<int> nums = tcTexCatalogue();
    for (const ImgStaticRun &r : kImgStaticRuns) nums.push_back(r.first);
    for (int n : {IMGS_GLOBAL_DL_FIRST_TEX, IMGS_WATER_TEX_A, IMGS_WATER_TEX_B, IMGS_GROUP_TEX_FIRST, 201, 2000}) {
        nums.push_back(n);
    }
    for (int num : nums) {
        SCOPED_TRACE(num);
        const TcTexKind kind = tcTexKindOf(num);
        const std::vector<uint8_t> want = expected(num);
        u8 *before = g_PortGlobalTexPool.leftpos;
        u8 *data = load(num);
        const tex *t = texFindInPool(num, nullptr);
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->data, data);
        EXPECT_EQ(data, before + 8);
        EXPECT_EQ(data[-8] | data[-7] << 8, num) << "the number in front of the data";
        EXPECT_EQ(g_PortGlobalTexPool.leftpos - data, (long)want.size());
        EXPECT_EQ(memcmp(data, want.data(), want.size()), 0);
        EXPECT_EQ(t->width, kind.width);
        EXPECT_EQ(t->height, kind.height);
        EXPECT_EQ(t->hasExplicitLods, (u32)kind.explicitLods);
        EXPECT_EQ(t->depth, g_TexFormatDepths[kind.format]);
        EXPECT_EQ(t->gbiformat, g_TexFormatGbiMappings[kind.format]);
        if (kind.zlib) {
            EXPECT_EQ(t->unk0a + 1, kind.colours);
        }
    }
}

TEST_F(TextureLoad, ATextureAskedTwiceDecodesOncePerPool) {
    u8 *first = load(42);
    u8 *left = g_PortGlobalTexPool.leftpos;
    tex *right = g_PortGlobalTexPool.rightpos;
    EXPECT_EQ(load(42), first);
    EXPECT_EQ(g_PortGlobalTexPool.leftpos, left);
    EXPECT_EQ(g_PortGlobalTexPool.rightpos, right);

    // A new stage's pool decodes it again.
    freshPool(kPoolBytes);
    u8 *again = load(42);
    EXPECT_EQ(again, g_PortGlobalTexPool.start + 8);
    EXPECT_EQ(memcmp(again, expected(42).data(), expected(42).size()), 0);
}

TEST_F(TextureLoad, LevelCountsAndTheLodRecords) {
    texLodPersistResetForTest();
    // Stored levels: their sizes go into the ring and the persistent list.
    load(100);
    const tex *t = texFindInPool(100, nullptr);
    EXPECT_EQ(t->maxlod, 3u);
    EXPECT_EQ(g_TexCacheCount, 1);
    EXPECT_EQ(g_TexCacheItems[0].texturenum, 100);
    EXPECT_EQ(g_TexCacheItems[0].widths[0], 8);
    EXPECT_EQ(g_TexCacheItems[0].heights[1], 3);
    EXPECT_EQ(portTexLodLookup(100, 2, 0), 4);
    EXPECT_EQ(portTexLodLookup(100, 8, 0), 0);
    EXPECT_EQ(portTexLodLookup(99, 1, 0), 0);

    // E set and N 0: one level, and the number is still recorded.
    load(110);
    t = texFindInPool(110, nullptr);
    EXPECT_EQ(t->maxlod, 0u);
    EXPECT_EQ(t->hasExplicitLods, 1u);
    EXPECT_EQ(g_TexCacheItems[1].texturenum, 110);

    // E clear and N 1: one level, nothing generated.
    load(10);
    EXPECT_EQ(texFindInPool(10, nullptr)->maxlod, 1u);

    // A 64 x 32 CI8 texture fills the 2,048 bytes: no level is generated.
    load(126);
    EXPECT_EQ(texFindInPool(126, nullptr)->maxlod, 1u);
    // A smaller one keeps all three.
    load(127);
    EXPECT_EQ(texFindInPool(127, nullptr)->maxlod, 3u);
}

TEST_F(TextureLoad, RomBytesAndNumbersOutsideTheTable) {
    EXPECT_EQ(portTexRomBytes(42), (s32)tcTexEncode(tcTexKindOf(42), nullptr).size());
    EXPECT_EQ(portTexRomBytes(8191), 0);
    EXPECT_EQ(portTexRomBytes(-1), 0);
    // The last row takes the rest of the bank: more than a record can be.
    EXPECT_EQ(portTexRomBytes(tcTexRowCount() - 1), 0);
    // A word whose number lies past the table gets the blank texture.
    testing::internal::CaptureStderr();
    u32 word = 0xFFF0;
    texLoad(&word, nullptr);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(word, (u32)(uintptr_t)texBlankData());
}

// ---- hazards: nothing is written outside a buffer ----

using TextureHazard = TextureTest;

// The pool's bytes outside [leftpos, rightpos) are what they were.
static bool poolUntouched(const std::vector<uint8_t> &before, const std::vector<uint8_t> &after) {
    return before == after;
}

TEST_F(TextureHazard, ATextureLargerThanThePoolIsRefusedNotWrittenPastIt) {
    struct Case {
        int num;
        u32 free;
    } cases[] = {{130, 2600 + 16}, {131, 4300 + 16}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.num);
        freshPool(c.free);
        const std::vector<uint8_t> before = poolMem;
        testing::internal::CaptureStderr();
        u8 *data = load(c.num);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(data, texBlankData());
        EXPECT_NE(data, g_PortGlobalTexPool.start) << "no word holds a pool's start";
        EXPECT_EQ(texFindInPool(c.num, nullptr), nullptr);
        EXPECT_EQ(g_PortGlobalTexPool.leftpos, g_PortGlobalTexPool.start);
        // Only scratch below the would-be record may have changed; the
        // guard bytes around the pool never.
        EXPECT_EQ(memcmp(poolMem.data(), before.data(), 32), 0);
        EXPECT_EQ(memcmp(poolMem.data() + 32 + c.free, before.data() + 32 + c.free, 32), 0);
        EXPECT_NE(log.find("did not decode"), std::string::npos) << log;
    }
}

TEST_F(TextureHazard, AnExhaustedPoolKeepsItsLineAndDrawsBlank) {
    freshPool(2599);
    testing::internal::CaptureStdout();
    u8 *data = load(120);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(data, texBlankData());
    EXPECT_NE(out.find("qv: TEXOOM: texnum 120 cannot fit - pointing at pool start"), std::string::npos) << out;
    const u8 *blank = texBlankData();
    EXPECT_EQ(blank[-8] | blank[-7] << 8, 0xFFFF) << "the blank texture's number matches no record";
}

TEST_F(TextureHazard, ARecordLargerThanTheCopyBufferIsRefused) {
    const std::vector<uint8_t> before = poolMem;
    testing::internal::CaptureStderr();
    u8 *data = load(tcTexOversized());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(data, texBlankData());
    EXPECT_TRUE(poolUntouched(before, poolMem));
    EXPECT_NE(log.find("record larger than the copy buffer"), std::string::npos) << log;
}

// Decodes a record straight into a buffer of exactly the expected size,
// with guard bytes after it.
static s32 decodeInto(const std::vector<uint8_t> &rec, std::vector<uint8_t> &out, u32 cap) {
    tex t;
    memset(&t, 0, sizeof t);
    out.assign(cap + 64, 0xEE);
    const s32 z = rec[0] >> 6 & 1, e = rec[0] >> 7, n = rec[0] & 0x3F;
    return z ? texInflateZlib(rec.data() + 1, rec.data() + rec.size(), out.data(), cap, e, n, &t)
             : texInflateNonZlib(rec.data() + 1, rec.data() + rec.size(), out.data(), cap, e, n, &t);
}

TEST_F(TextureHazard, TheLargestLegalLevelsFitTheScratch) {
    // 8,192 RGBA32 texels in four Huffman planes; 2,047 lookup colours of
    // 32 bits; 8,192 16-bit indices.
    TcTexKind huff;
    huff.format = 0, huff.method = 2, huff.width = 128, huff.height = 64, huff.seed = 5;
    TcTexKind lut = huff;
    lut.method = 5, lut.colours = 2047, lut.width = 64;
    TcTexKind idx = huff;
    idx.format = 1, idx.method = 6, idx.colours = 1500;
    TcTexKind rle = huff;
    rle.format = 1, rle.method = 9, rle.predictor = 3;
    for (const TcTexKind &s : {huff, lut, idx, rle}) {
        std::vector<uint8_t> want, out;
        const std::vector<uint8_t> rec = tcTexEncode(s, &want);
        ASSERT_EQ(decodeInto(rec, out, (u32)want.size()), (s32)want.size());
        EXPECT_EQ(memcmp(out.data(), want.data(), want.size()), 0);
        EXPECT_EQ(out[want.size()], 0xEE);
        // One byte less of room fails before writing.
        EXPECT_EQ(decodeInto(rec, out, (u32)want.size() - 8), 0);
        EXPECT_EQ(out[want.size() - 8], 0xEE);
    }
    // One texel more than a level may hold fails.
    TcTexKind big = huff;
    big.method = 0, big.width = 129;
    std::vector<uint8_t> want, out;
    EXPECT_EQ(decodeInto(tcTexEncode(big, &want), out, 1 << 17), 0);
}

// Bits most significant first.
struct Bits {
    std::vector<uint8_t> b;
    int used = 0;
    Bits &put(uint32_t v, int n) {
        for (int i = n - 1; i >= 0; i--) {
            if (used == 0) b.push_back(0);
            if (v >> i & 1) b.back() |= (uint8_t)(0x80 >> used);
            used = (used + 1) & 7;
        }
        return *this;
    }
};

TEST_F(TextureHazard, MalformedRunLengthAndMethodsFailTheLevel) {
    u8 out[16];
    // d 3, l 3, v 4: minimum run 3.
    {
        Bits s;
        s.put(3, 3).put(3, 3).put(4, 4).put(0, 1).put(5, 4).put(1, 1).put(0, 3).put(0, 3).put(9, 4);
        texSetBitstring(s.b.data(), s.b.data() + s.b.size());
        ASSERT_EQ(texInflateRle(out, sizeof out, 5), 1) << "a literal, then three copies of it and a literal";
        const u8 want[5] = {5, 5, 5, 5, 9};
        EXPECT_EQ(memcmp(out, want, 5), 0);
    }
    struct Case {
        const char *what;
        Bits bits;
        int count;
    } cases[] = {
        {"a back-reference before the first value", Bits().put(3, 3).put(3, 3).put(4, 4).put(1, 1).put(0, 3).put(0, 3).put(1, 4), 8},
        {"a run past the count", Bits().put(3, 3).put(3, 3).put(4, 4).put(0, 1).put(5, 4).put(1, 1).put(0, 3).put(7, 3).put(1, 4), 8},
        {"a stream that ends early", Bits().put(3, 3).put(3, 3).put(4, 4), 8},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        memset(out, 0xEE, sizeof out);
        texSetBitstring(c.bits.b.data(), c.bits.b.data() + c.bits.b.size());
        EXPECT_EQ(texInflateRle(out, (u32)c.count, c.count), 0);
        EXPECT_EQ(out[c.count], 0xEE);
    }
    // Methods 10 to 15 are no method; formats above 8 no own coding.
    for (int method = 10; method < 16; method++) {
        const std::vector<uint8_t> rec = Bits().put(1, 8).put(7, 4).put(4, 8).put(4, 8).put((uint32_t)method, 4).put(0, 32).b;
        std::vector<uint8_t> o;
        EXPECT_EQ(decodeInto(rec, o, 256), 0) << method;
    }
    const std::vector<uint8_t> rec = Bits().put(1, 8).put(13, 4).put(4, 8).put(4, 8).put(0, 4).put(0, 32).b;
    std::vector<uint8_t> o;
    EXPECT_EQ(decodeInto(rec, o, 256), 0);
}

TEST_F(TextureHazard, ZeroWeightsStillMerge) {
    // Weights 0, 9, 0: the two zero weights merge into a weight of 1, and
    // every symbol gets a code.
    const std::vector<uint8_t> w = Bits().put(0, 8).put(9, 8).put(0, 8).put(0x5A, 8).b;
    u8 out[4];
    texSetBitstring(w.data(), w.data() + w.size());
    ASSERT_EQ(texInflateHuffman(out, sizeof out, 4, 3), 1);
    const u8 want[4] = {1, 2, 0, 1};
    EXPECT_EQ(memcmp(out, want, 4), 0);
}

TEST_F(TextureHazard, PredictorsReadTheRowAboveAcrossPlanes) {
    // Two planes of 2 x 1: predictor 3 on the second plane's first row uses
    // the first plane's row as its upper row.
    u8 planes[4] = {3, 1, 2, 2};
    texBlur(planes, 2, 2, 3, 16);
    EXPECT_EQ(planes[0], 3);
    EXPECT_EQ(planes[1], 4);            // L 3
    EXPECT_EQ(planes[2], (2 + 3) % 16); // U 3
    EXPECT_EQ(planes[3], (2 + 4 + 5 - 3) % 16);
}

TEST_F(TextureHazard, NearestColourTakesTheFirstExactEntry) {
    const u16 pal[4] = {0x0001, 0x8421, 0x8421, 0xFFFF};
    EXPECT_EQ(texFindClosestColourIndexRGBA(pal, 4, 16, 16, 16, 1), 1);
    EXPECT_EQ(texFindClosestColourIndexRGBA(pal, 0, 1, 1, 1, 1), 0);
    const u16 ia[3] = {0x1010, 0x8080, 0xF0F0};
    EXPECT_EQ(texFindClosestColourIndexIA(ia, 3, 0x7F, 0x80), 1);
}

// The renderer's log lines name a texture by the pool record that holds the
// address a display list points at.
TEST_F(TextureLoad, TheRendererResolvesAddressesToThePoolsRecords) {
    std::vector<int> nums = tcTexCatalogue();
    ASSERT_GE(nums.size(), 2u);
    const int a = nums[0], b = nums[1];
    u8 *da = load(a);
    u8 *db = load(b);
    const tex *ta = texFindInPool(a, nullptr);
    const tex *tb = texFindInPool(b, nullptr);
    ASSERT_NE(ta, nullptr);
    ASSERT_NE(tb, nullptr);
    struct Case {
        const u8 *addr;
        const tex *rec;
        int off;
    } cases[] = {
        {da, ta, 0},
        {da + 1, ta, 1},
        {db, tb, 0},
        {g_PortGlobalTexPool.leftpos - 1, tb, (int)(g_PortGlobalTexPool.leftpos - 1 - db)},
        {g_PortGlobalTexPool.leftpos, nullptr, -1}, // free space
        {g_PortGlobalTexPool.start - 1, nullptr, -1},
        {nullptr, nullptr, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (const void *)c.addr);
        QvTexRec r = qv_texrec_of(c.addr);
        EXPECT_EQ(qv_texnum_of(c.addr), c.rec ? (int)c.rec->texturenum : -1);
        EXPECT_EQ(r.num, c.rec ? (int)c.rec->texturenum : -1);
        EXPECT_EQ(r.off, c.off);
        if (!c.rec) continue;
        EXPECT_EQ(r.width, c.rec->width);
        EXPECT_EQ(r.height, c.rec->height);
        EXPECT_EQ(r.lods, c.rec->maxlod);
        EXPECT_EQ(r.fmt, c.rec->gbiformat);
        EXPECT_EQ(r.depth, c.rec->depth);
        EXPECT_EQ(r.lut, (int)c.rec->lutmodeindex);
    }
}
