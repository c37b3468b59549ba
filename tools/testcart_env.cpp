// The environment tables in the code data: 47 fog environments of 92 bytes
// and 3 sky-only environments of 56 bytes, big-endian.
#include "testcart.h"

#include <string.h>

namespace {

// The in-memory form of one sky, shared by both tables. It is never copied out as a block:
// tcPutSky writes it field by field, so the compiler's padding and byte order do not matter, and a
// reordered field here needs only the positional rows below changed to match.
struct TcSky {
    uint8_t r, g, b, clouds;
    float cloudY;
    int16_t cloudImage;
    // The rows give these colour floats on a scale like that of the r, g, b bytes (230.0f, say),
    // not 0 to 1.
    float cloudR, cloudG, cloudB;
    uint8_t water;
    float waterY;
    int16_t waterImage;
    float waterR, waterG, waterB;
    float concavity;
};

// A fog row before packing: ten words of id, distances and fog range, two of them not held here,
// then the sky at offset 40.
struct TcEnv {
    uint32_t id;
    float nearClip, farClip;
    float nearFog, maxVis, maxObfuscation;
    int32_t fogFrom, fogTo;
    TcSky sky;
};

// Copies the bits rather than converting the value, so 15.0f gives 0x41700000 and not 15; memcpy
// does this without breaking the aliasing rules.
uint32_t tcFloatBits(float f) {
    uint32_t u;
    memcpy(&u, &f, 4);
    return u;
}

// The sky fields, from offset 0 of the sky record.
void tcPutSky(uint8_t *p, const TcSky &s) {
    p[0] = s.r;
    p[1] = s.g;
    p[2] = s.b;
    p[3] = s.clouds;
    tcPut32(p + 4, tcFloatBits(s.cloudY));
    tcPut16(p + 8, (uint16_t)s.cloudImage);
    // Bytes 10 and 11 are skipped to keep the floats on 4-byte offsets, as are 25 to 27 and 34 to
    // 35 below; they keep what the buffer held.
    tcPut32(p + 12, tcFloatBits(s.cloudR));
    tcPut32(p + 16, tcFloatBits(s.cloudG));
    tcPut32(p + 20, tcFloatBits(s.cloudB));
    p[24] = s.water;
    tcPut32(p + 28, tcFloatBits(s.waterY));
    tcPut16(p + 32, (uint16_t)s.waterImage);
    tcPut32(p + 36, tcFloatBits(s.waterR));
    tcPut32(p + 40, tcFloatBits(s.waterG));
    tcPut32(p + 44, tcFloatBits(s.waterB));
    tcPut32(p + 48, tcFloatBits(s.concavity));
}

const TcSky kNoSky = {};
// A dusk fog for the single-player rows the tests do not name.
const TcSky kDusk = {64, 56, 48, 0, 0.0f, 0, 0.0f, 0.0f, 0.0f, 0, 0.0f, 0, 0.0f, 0.0f, 0.0f, 0.0f};

// The id picks the sky: 23 gets kDusk, 125 gets kNoSky. Fog always ends at 1000, and the three
// middle distances stay zero.
TcEnv tcPlain(uint32_t id, float farClip, int32_t fogFrom) {
    return {id, 10.0f, farClip, 0.0f, 0.0f, 0.0f, fogFrom, 1000, id < 100 ? kDusk : kNoSky};
}

} // namespace

// Fills both tables in place. A buffer too short for the end of the sky table is left untouched,
// with no error reported.
void tcWriteEnvironments(uint8_t *cdata, size_t size) {
    if (size < TC_CDATA_SKY_TABLE + TC_SKY_COUNT * TC_SKY_RECORD) return;
    const TcEnv rows[TC_ENV_COUNT] = {
        {22, 15.0f, 3500.0f, 2000.0f, 2500.0f, 2000.0f, 996, 1000,
         {0, 0, 8, 1, 5000.0f, 0, 170.0f, 100.0f, 40.0f, 0, 0.0f, 0, 0.0f, 0.0f, 0.0f, 30.0f}},
        tcPlain(23, 5000.0f, 990), tcPlain(24, 5000.0f, 990), tcPlain(25, 5000.0f, 990),
        tcPlain(125, 2500.0f, 960), tcPlain(29, 5000.0f, 990), tcPlain(30, 5000.0f, 990),
        tcPlain(31, 5000.0f, 990),
        // Stage 33: the fog environment of the test level's copy.
        {33, 10.0f, TC_ENV_33_FAR, 1500.0f, 3000.0f, 2000.0f, 970, 1000,
         {96, 104, 112, 1, 3000.0f, 0, 200.0f, 200.0f, 210.0f, 0, 0.0f, 0, 0.0f, 0.0f, 0.0f, 0.0f}},
        tcPlain(933, 9000.0f, 996), tcPlain(34, 5000.0f, 990), tcPlain(134, 2500.0f, 960),
        tcPlain(35, 5000.0f, 990), tcPlain(36, 5000.0f, 990), tcPlain(37, 5000.0f, 990),
        tcPlain(38, 5000.0f, 990), tcPlain(39, 5000.0f, 990), tcPlain(41, 5000.0f, 990),
        tcPlain(43, 5000.0f, 990), tcPlain(943, 9000.0f, 996), tcPlain(27, 5000.0f, 990),
        tcPlain(209, 7000.0f, 996), tcPlain(309, 7000.0f, 996), tcPlain(409, 7000.0f, 996),
        tcPlain(241, 7000.0f, 996), tcPlain(341, 7000.0f, 996), tcPlain(441, 7000.0f, 996),
        tcPlain(238, 7000.0f, 996), tcPlain(338, 7000.0f, 996), tcPlain(438, 7000.0f, 996),
        tcPlain(239, 7000.0f, 996), tcPlain(339, 7000.0f, 996), tcPlain(439, 7000.0f, 996),
        {200, 10.0f, 7500.0f, 0.0f, 0.0f, 0.0f, 996, 1000, kNoSky},
        tcPlain(300, 7500.0f, 996), tcPlain(400, 7500.0f, 996), tcPlain(40, 5000.0f, 990),
        tcPlain(240, 7000.0f, 996), tcPlain(340, 7000.0f, 996), tcPlain(440, 7000.0f, 996),
        tcPlain(231, 7000.0f, 996), tcPlain(331, 7000.0f, 996), tcPlain(431, 7000.0f, 996),
        tcPlain(28, 5000.0f, 990), tcPlain(128, 2500.0f, 960), tcPlain(32, 5000.0f, 990),
        tcPlain(132, 2500.0f, 960),
    };
    for (int i = 0; i < TC_ENV_COUNT; i++) {
        const TcEnv &e = rows[i];
        // Records follow the order of rows, which is not sorted by id.
        uint8_t *p = cdata + TC_CDATA_ENV_TABLE + (size_t)i * TC_ENV_RECORD;
        tcPut32(p + 0, e.id);
        tcPut32(p + 4, tcFloatBits(e.nearClip));
        tcPut32(p + 8, tcFloatBits(e.farClip));
        tcPut32(p + 12, tcFloatBits(e.nearFog));
        tcPut32(p + 16, tcFloatBits(e.maxVis));
        tcPut32(p + 20, tcFloatBits(e.maxObfuscation));
        // Offsets 24 to 31 are not written, hence the jump from 20 to 32.
        tcPut32(p + 32, (uint32_t)e.fogFrom);
        tcPut32(p + 36, (uint32_t)e.fogTo);
        tcPutSky(p + 40, e.sky);
    }
    // The default sky has clouds and water, so a stage without a fog record
    // (the test level's stage) draws both planes.
    struct TcSkyRow {
        // Unsigned, so that the default row's 0xFFFFFFFFu fits without narrowing.
        uint32_t id;
        TcSky sky;
    };
    const TcSkyRow skies[TC_SKY_COUNT] = {
        {0xFFFFFFFFu, {80, 112, 160, 1, 1200.0f, 0, 230.0f, 230.0f, 240.0f, 1, -800.0f, 1, 40.0f, 70.0f, 120.0f, 0.0f}},
        {26, {120, 140, 180, 1, 2500.0f, 0, 220.0f, 220.0f, 230.0f, 1, -1500.0f, 1, 40.0f, 70.0f, 110.0f, 0.0f}},
        {54, {24, 24, 40, 0, 0.0f, 0, 0.0f, 0.0f, 0.0f, 0, 0.0f, 0, 0.0f, 0.0f, 0.0f, 10.0f}},
    };
    for (int i = 0; i < TC_SKY_COUNT; i++) {
        uint8_t *p = cdata + TC_CDATA_SKY_TABLE + (size_t)i * TC_SKY_RECORD;
        tcPut32(p, skies[i].id);
        // The sky follows the id directly here: 4 + 52 bytes make the 56-byte record, against 40 +
        // 52 = 92 for a fog row.
        tcPutSky(p + 4, skies[i].sky);
    }
}
