// The "1172" decoder (bounded on both sides, also in place), the game's
// decompressdata front and the run-length picture decoder.
#include <gtest/gtest.h>

#include "game/files/rle.h"
#include "game/files/rzip.h"
#include "romdata_inflate.h"

#include <string.h>
#include <zlib.h>

#include <string>
#include <vector>

typedef std::vector<uint8_t> Bytes;

// Raw DEFLATE of the bytes (no wrapper).
static Bytes deflateRaw(const Bytes &plain, int level = 9) {
    z_stream zs = {};
    EXPECT_EQ(deflateInit2(&zs, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    Bytes out(deflateBound(&zs, (uLong)plain.size()) + 16);
    zs.next_in = (Bytef *)plain.data();
    zs.avail_in = (uInt)plain.size();
    zs.next_out = out.data();
    zs.avail_out = (uInt)out.size();
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// A "1172" stream: the two marker bytes, then raw DEFLATE.
static Bytes make1172(const Bytes &plain, int level = 9) {
    Bytes out = {0x11, 0x72};
    Bytes body = deflateRaw(plain, level);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Text-like content with repeats, as game files have.
static Bytes sampleText(size_t n) {
    Bytes b;
    const char *words[] = {"ENEMY ", "AGENT ", "FACILITY ", "\n", "OBJECTIVE ", "0042 "};
    for (size_t i = 0; b.size() < n; i++) {
        const char *w = words[(i * 7 + i / 3) % 6];
        b.insert(b.end(), w, w + strlen(w));
    }
    b.resize(n);
    return b;
}

// Bytes a simple generator makes: they compress poorly.
static Bytes noise(size_t n, uint32_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; i++) {
        seed = seed * 1103515245u + 12345u;
        b[i] = (uint8_t)(seed >> 16);
    }
    return b;
}

// Output buffers carry a guard band past their capacity that must survive.
static const uint8_t kGuard = 0xA5;
static const size_t kGuardBytes = 64;

static bool guardIntact(const Bytes &buf, size_t cap) {
    for (size_t i = cap; i < buf.size(); i++) {
        if (buf[i] != kGuard) return false;
    }
    return true;
}

TEST(RomInflate, RoundTripsAndReportsWhereTheStreamEnds) {
    const struct {
        const char *what;
        Bytes plain;
    } cases[] = {
        {"empty", Bytes()},
        {"one byte", Bytes{0x42}},
        {"text", sampleText(5000)},
        {"zeros", Bytes(300000, 0)},
        {"noise", noise(70000, 7)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes stream = make1172(c.plain);
        const uint32_t streamLen = (uint32_t)stream.size();
        // Whatever follows the stream is not part of it.
        stream.insert(stream.end(), {0xDE, 0xAD, 0xBE, 0xEF, 0x11, 0x72});
        Bytes out(c.plain.size() + kGuardBytes, kGuard);
        RomInflateStatus st = romInflate1172(stream.data(), (uint32_t)stream.size(), out.data(),
                                             (uint32_t)c.plain.size());
        ASSERT_EQ(st.result, ROMINFLATE_OK) << romInflateResultText(st.result);
        EXPECT_EQ(st.written, c.plain.size());
        EXPECT_EQ(st.consumed, streamLen);
        EXPECT_TRUE(std::equal(c.plain.begin(), c.plain.end(), out.begin()));
        EXPECT_TRUE(guardIntact(out, c.plain.size()));
    }
}

TEST(RomInflate, RefusesTruncatedOverlongAndForeignStreams) {
    const Bytes plain = sampleText(20000);
    const Bytes stream = make1172(plain);
    const uint32_t full = (uint32_t)stream.size();
    const uint32_t fit = (uint32_t)plain.size();
    const Bytes corrupt = {0x11, 0x72, 0x07, 0x00, 0x00}; // final block of the reserved type 3
    const struct {
        const char *what;
        const Bytes *src;
        uint32_t srcLen;
        uint32_t dstCap;
        int result;
    } cases[] = {
        {"header only", &stream, 2, fit, ROMINFLATE_TRUNCATED},
        {"cut in half", &stream, full / 2, fit, ROMINFLATE_TRUNCATED},
        {"last byte missing", &stream, full - 1, fit, ROMINFLATE_TRUNCATED},
        {"one byte too long for the buffer", &stream, full, fit - 1, ROMINFLATE_OVERFLOW},
        {"far too long for the buffer", &stream, full, 100, ROMINFLATE_OVERFLOW},
        {"no room at all", &stream, full, 0, ROMINFLATE_OVERFLOW},
        {"exact fit", &stream, full, fit, ROMINFLATE_OK},
        {"one header byte", &stream, 1, fit, ROMINFLATE_NOT1172},
        {"reserved block type", &corrupt, (uint32_t)corrupt.size(), fit, ROMINFLATE_CORRUPT},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes out(c.dstCap + kGuardBytes, kGuard);
        RomInflateStatus st = romInflate1172(c.src->data(), c.srcLen, out.data(), c.dstCap);
        EXPECT_EQ(st.result, c.result) << romInflateResultText(st.result);
        EXPECT_LE(st.written, c.dstCap);
        EXPECT_LE(st.consumed, c.srcLen);
        EXPECT_TRUE(guardIntact(out, c.dstCap));
    }

    Bytes zlibWrapped(plain.size());
    uLongf n = (uLongf)compressBound((uLong)plain.size());
    Bytes z(n);
    compress(z.data(), &n, plain.data(), (uLong)plain.size());
    EXPECT_EQ(romInflate1172(z.data(), (uint32_t)n, zlibWrapped.data(), fit).result, ROMINFLATE_NOT1172);

    // The decoder's state is reset between streams: a good stream right after
    // a bad one still inflates.
    Bytes out(fit);
    EXPECT_EQ(romInflate1172(stream.data(), full, out.data(), fit).result, ROMINFLATE_OK);
    EXPECT_EQ(out, plain);
}

// In place: the stream sits at the end of one buffer and inflates towards its
// start, as the file loader does.
TEST(RomInflate, InPlaceKeepsTheOutputBehindTheUnreadInput) {
    const Bytes plain = sampleText(60000);
    const Bytes stream = make1172(plain);
    const uint32_t len = (uint32_t)stream.size();

    // Room for the data plus the stream behind it: inflates whole.
    Bytes buf(plain.size() + len + 8);
    uint8_t *at = buf.data() + buf.size() - len;
    memcpy(at, stream.data(), len);
    RomInflateStatus st = romInflate1172(at, len, buf.data(), (uint32_t)buf.size());
    ASSERT_EQ(st.result, ROMINFLATE_OK) << romInflateResultText(st.result);
    EXPECT_EQ(st.written, plain.size());
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), buf.begin()));

    // The stream placed so that the output catches up with its unread part.
    Bytes tight(len + 100);
    memcpy(tight.data() + 100, stream.data(), len);
    st = romInflate1172(tight.data() + 100, len, tight.data(), (uint32_t)tight.size());
    EXPECT_EQ(st.result, ROMINFLATE_OVERTAKE) << romInflateResultText(st.result);
    EXPECT_LE(st.written, tight.size());

    // Output that starts inside the unread input is refused at once.
    memcpy(tight.data() + 100, stream.data(), len);
    st = romInflate1172(tight.data() + 100, len, tight.data() + 110, (uint32_t)tight.size() - 110);
    EXPECT_EQ(st.result, ROMINFLATE_OVERTAKE);
    EXPECT_EQ(st.written, 0u);
}

TEST(Rzip, DecompressdataInflatesAndTellsWhereTheStreamEnded) {
    const Bytes plain = sampleText(4000);
    Bytes stream = make1172(plain);
    const size_t len = stream.size();
    stream.resize(len + 64, 0x11); // what follows the stream

    Bytes out(plain.size());
    EXPECT_EQ(decompressdataBounded(stream.data(), (uint32_t)stream.size(), out.data(), (uint32_t)out.size()),
              plain.size());
    EXPECT_EQ(out, plain);
    EXPECT_EQ(rzipGetSomething(), stream.data() + len);

    // Without sizes, in place in an area of unknown size: the unread input
    // bounds the output.
    Bytes area(plain.size() + len + 64);
    uint8_t *at = area.data() + plain.size();
    memcpy(at, stream.data(), len);
    EXPECT_EQ(decompressdata(at, area.data(), nullptr), plain.size());
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), area.begin()));
    EXPECT_EQ(rzipGetSomething(), at + len);

    // A stream too long for its buffer keeps nothing and says so.
    testing::internal::CaptureStdout();
    Bytes small(100 + kGuardBytes, kGuard);
    EXPECT_EQ(decompressdataBounded(stream.data(), (uint32_t)stream.size(), small.data(), 100), 0u);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("larger than its buffer"), std::string::npos) << log;
    EXPECT_TRUE(guardIntact(small, 100));
}

// ---- run-length pictures ----

// A picture: the 10-byte header (big-endian width and height) and the runs.
static Bytes rlePicture(uint16_t w, uint16_t h, const std::vector<std::pair<uint8_t, uint8_t>> &runs) {
    Bytes b = {(uint8_t)(w >> 8), (uint8_t)w, (uint8_t)(h >> 8), (uint8_t)h, 0, 0, 0, 0, 0, 0};
    for (const auto &r : runs) {
        b.push_back(r.first);
        b.push_back(r.second);
    }
    return b;
}

TEST(Rle, ExpandsRunsUpToWidthTimesHeight) {
    const struct {
        const char *what;
        Bytes src;
        Bytes want;
    } cases[] = {
        {"2 x 3 of two runs", rlePicture(2, 3, {{4, 7}, {2, 9}}), {7, 7, 7, 7, 9, 9}},
        {"a zero count writes one uncounted byte", rlePicture(2, 2, {{0, 5}, {3, 1}}), {5, 1, 1, 1}},
        {"a last run longer than the picture is cut", rlePicture(3, 1, {{2, 4}, {200, 6}}), {4, 4, 6}},
        {"runs after the picture are ignored", rlePicture(1, 2, {{2, 3}, {9, 9}}), {3, 3}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes out(c.want.size() + kGuardBytes, kGuard);
        rle_expand_8bit(c.src.data(), out.data());
        EXPECT_TRUE(std::equal(c.want.begin(), c.want.end(), out.begin()));
        EXPECT_TRUE(guardIntact(out, c.want.size()));
    }

    // Bounded: the input ends before the picture does, or the buffer is small.
    Bytes src = rlePicture(4, 4, {{3, 1}, {3, 2}, {3, 3}});
    Bytes out(16 + kGuardBytes, kGuard);
    EXPECT_EQ(rleExpand8Bounded(src.data(), (uint32_t)src.size() - 2, out.data(), 16), 6u);
    EXPECT_EQ(rleExpand8Bounded(src.data(), (uint32_t)src.size(), out.data(), 5), 5u);
    EXPECT_TRUE(guardIntact(out, 16));
    EXPECT_EQ(rleExpand8Bounded(src.data(), 9, out.data(), 16), 0u);
}

TEST(Rle, ExpandsColourRunsWithANativeHeader) {
    Bytes src(RLE_HEADER_BYTES);
    const uint16_t w = 3, h = 1;
    memcpy(&src[0], &w, 2);
    memcpy(&src[2], &h, 2);
    // {count, blue, green, red}
    src.insert(src.end(), {2, 0x00, 0x00, 0xFF, 1, 0xFF, 0x80, 0x00});

    uint16_t texels[3 + 1] = {0, 0, 0, 0x5A5A};
    rle_expand_rgb_to_u16_5551(src.data(), texels);
    EXPECT_EQ(texels[0], 0xF801);
    EXPECT_EQ(texels[1], 0xF801);
    EXPECT_EQ(texels[2], (16u << 6) | (31u << 1) | 1u);
    EXPECT_EQ(texels[3], 0x5A5A);

    uint8_t rgba[12 + 4];
    memset(rgba, kGuard, sizeof rgba);
    rle_expand_rgb_to_rgba32(src.data(), rgba);
    const uint8_t want[12] = {0xFF, 0, 0, 255, 0xFF, 0, 0, 255, 0, 0x80, 0xFF, 255};
    EXPECT_EQ(memcmp(rgba, want, 12), 0);
    EXPECT_EQ(rgba[12], kGuard);
}
