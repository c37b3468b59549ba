// Display-list encoders for tests, laid out field by field from the command
// format, and the named scenes of the scene runner.
#include "testdl.h"

#include <string.h>

#include <utility>

namespace testdl {

static const uint32_t kSegment1 = 0x01000000u;

static Cmd op(uint32_t opcode, uint32_t low24, uint32_t w1) { return Cmd{opcode << 24 | (low24 & 0xFFFFFFu), w1}; }

Cmd noop(uint32_t hint) { return op(0xC0, 0, hint); }
Cmd mtx(uint32_t parameters, uint32_t addr) { return op(0x01, (parameters & 0xFFu) << 16, addr); }
Cmd moveMem(uint32_t index, uint32_t addr) { return op(0x03, (index & 0xFFu) << 16, addr); }
Cmd vtx(uint32_t count, uint32_t first, uint32_t addr) {
    return op(0x04, (first & 0xFu) << 16 | (count & 0xFFFu) << 4, addr);
}
Cmd call(uint32_t addr) { return op(0x06, 0, addr); }
Cmd branch(uint32_t addr) { return op(0x06, 1u << 16, addr); }

Cmd tri4(const uint8_t (*tris)[3], int n) {
    uint32_t w0 = 0, w1 = 0;
    for (int k = 0; k < n && k < 4; k++) {
        w1 |= (uint32_t)(tris[k][0] & 15u) << (8 * k) | (uint32_t)(tris[k][1] & 15u) << (8 * k + 4);
        w0 |= (uint32_t)(tris[k][2] & 15u) << (4 * k);
    }
    return op(0xB1, w0, w1);
}

Cmd tri1(uint8_t a, uint8_t b, uint8_t c) {
    return op(0xBF, 0, (uint32_t)(a * 10u) << 16 | (uint32_t)(b * 10u) << 8 | (uint32_t)(c * 10u));
}

Cmd clearGeometryMode(uint32_t bits) { return op(0xB6, 0, bits); }
Cmd setGeometryMode(uint32_t bits) { return op(0xB7, 0, bits); }
Cmd endList(void) { return op(0xB8, 0, 0); }
Cmd setOtherModeL(uint32_t shift, uint32_t length, uint32_t value) {
    return op(0xB9, (shift & 0xFFu) << 8 | (length & 0xFFu), value);
}
Cmd setOtherModeH(uint32_t shift, uint32_t length, uint32_t value) {
    return op(0xBA, (shift & 0xFFu) << 8 | (length & 0xFFu), value);
}
Cmd texture(uint32_t level, uint32_t tile, uint16_t s, uint16_t t) {
    return op(0xBB, (level & 7u) << 11 | (tile & 7u) << 8, (uint32_t)s << 16 | t);
}
Cmd moveWord(uint32_t index, uint32_t offset, uint32_t value) {
    return op(0xBC, (offset & 0xFFFFu) << 8 | (index & 0xFFu), value);
}
Cmd segment(uint32_t n, uint32_t base) { return moveWord(6, n * 4u, base); }
Cmd numLights(uint32_t n) { return moveWord(2, 0, 0x80000000u + n * 32u); }
Cmd fog(int16_t mul, int16_t offset) { return moveWord(8, 0, (uint32_t)(uint16_t)mul << 16 | (uint16_t)offset); }
Cmd popMatrix(void) { return op(0xBD, 0, 0); }
Cmd pipeSync(void) { return op(0xE7, 0, 0); }
Cmd setScissor(uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry) {
    return op(0xED, (ulx & 0xFFFu) << 12 | (uly & 0xFFFu), (lrx & 0xFFFu) << 12 | (lry & 0xFFFu));
}
Cmd fillRect(uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry) {
    return op(0xF6, (lrx & 0xFFFu) << 12 | (lry & 0xFFFu), (ulx & 0xFFFu) << 12 | (uly & 0xFFFu));
}
Cmd setFillColor(uint32_t value) { return op(0xF7, 0, value); }
Cmd setPrimColor(uint32_t minLevel, uint32_t fraction, uint32_t rgba) {
    return op(0xFA, (minLevel & 0xFFu) << 8 | (fraction & 0xFFu), rgba);
}
Cmd setEnvColor(uint32_t rgba) { return op(0xFB, 0, rgba); }
Cmd setFogColor(uint32_t rgba) { return op(0xF8, 0, rgba); }
Cmd setTile(uint32_t fmt, uint32_t siz, uint32_t line, uint32_t tmem, uint32_t tile, uint32_t palette) {
    return op(0xF5, (fmt & 7u) << 21 | (siz & 3u) << 19 | (line & 0x1FFu) << 9 | (tmem & 0x1FFu),
              (tile & 7u) << 24 | (palette & 15u) << 20);
}
Cmd setTileSize(uint32_t tile, uint32_t uls, uint32_t ult, uint32_t lrs, uint32_t lrt) {
    return op(0xF2, (uls & 0xFFFu) << 12 | (ult & 0xFFFu), (tile & 7u) << 24 | (lrs & 0xFFFu) << 12 | (lrt & 0xFFFu));
}
Cmd setTextureImage(uint32_t fmt, uint32_t siz, uint32_t width, uint32_t addr) {
    return op(0xFD, (fmt & 7u) << 21 | (siz & 3u) << 19 | ((width - 1u) & 0x3FFu), addr);
}
Cmd setTileModes(uint32_t fmt, uint32_t siz, uint32_t line, uint32_t tmem, uint32_t tile, uint32_t palette,
                 const TileModes &m) {
    Cmd c = setTile(fmt, siz, line, tmem, tile, palette);
    c.w1 |= (m.cmt & 3u) << 18 | (m.maskt & 15u) << 14 | (m.shiftt & 15u) << 10 | (m.cms & 3u) << 8 |
            (m.masks & 15u) << 4 | (m.shifts & 15u);
    return c;
}
Cmd loadBlock(uint32_t tile, uint32_t uls, uint32_t ult, uint32_t lrs, uint32_t dxt) {
    return op(0xF3, (uls & 0xFFFu) << 12 | (ult & 0xFFFu), (tile & 7u) << 24 | (lrs & 0xFFFu) << 12 | (dxt & 0xFFFu));
}
Cmd loadTile(uint32_t tile, uint32_t uls, uint32_t ult, uint32_t lrs, uint32_t lrt) {
    return op(0xF4, (uls & 0xFFFu) << 12 | (ult & 0xFFFu), (tile & 7u) << 24 | (lrs & 0xFFFu) << 12 | (lrt & 0xFFFu));
}
Cmd loadTlut(uint32_t tile, uint32_t first, uint32_t ult, uint32_t last, uint32_t lrt) {
    return op(0xF0, (first << 14 & 0xFFC000u) | (ult & 0xFFFu), (tile & 7u) << 24 | (last << 14 & 0xFFC000u) | (lrt & 0xFFFu));
}
Cmd loadSync(void) { return op(0xE6, 0, 0); }
Cmd textureLut(uint32_t mode) { return setOtherModeH(14, 2, mode); }

uint32_t maskFor(uint32_t size) {
    uint32_t m = 0;
    while (m < 8 && (1u << m) < size) m++;
    return size < 2 ? 0 : m;
}

void appendTextureLoad(std::vector<Cmd> &out, const TextureLoad &t, uint32_t addr) {
    // Words per row and the load step, by texel size.
    static const uint32_t kPerWord[4] = {16, 8, 4, 4}, kStep[4] = {32768, 16384, 8192, 4096};
    uint32_t per = kPerWord[t.siz & 3u];
    uint32_t words = (t.width + per - 1u) / per;
    uint32_t dxt = kStep[t.siz & 3u] / (words * per);
    uint32_t n = words * t.height * 4u - 1u;
    uint32_t loadSiz = t.siz == 3 ? 3u : 2u;
    out.push_back(setTextureImage(t.fmt, loadSiz, 1, addr));
    out.push_back(setTile(t.fmt, loadSiz, 0, 0, 7, 0));
    out.push_back(loadSync());
    out.push_back(loadBlock(7, 0, 0, n < 2047 ? n : 2047, dxt));
    out.push_back(pipeSync());
    if (t.colours == 0) {
        out.push_back(textureLut(0));
    } else {
        // The palette follows the u 16-bit units just loaded.
        uint32_t u = n + 1u, k = 1024u - t.colours, s = u, tt = 0;
        if (u - 1u > 2046u || k < u) s = u - k, tt = 4u * k;
        out.push_back(Cmd{0xF5000100u, 0x07000000u});
        out.push_back(loadSync());
        out.push_back(loadTlut(7, s, tt, s + t.colours - 1u, tt));
        out.push_back(pipeSync());
        out.push_back(textureLut(t.lut));
    }
    TileModes m = {t.cms, maskFor(t.width), 0, t.cmt, maskFor(t.height), 0};
    out.push_back(setTileModes(t.fmt, t.siz, words, 0, 0, 0, m));
    out.push_back(setTileSize(0, 0, 0, 4u * (t.width - 1u), 4u * (t.height - 1u)));
}

void texRect(Cmd out[3], uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry, uint32_t tile, int16_t s, int16_t t,
             int16_t dsdx, int16_t dtdy) {
    out[0] = op(0xE4, (lrx & 0xFFFu) << 12 | (lry & 0xFFFu), (tile & 7u) << 24 | (ulx & 0xFFFu) << 12 | (uly & 0xFFFu));
    out[1] = op(0xB4, 0, (uint32_t)(uint16_t)s << 16 | (uint16_t)t);
    out[2] = op(0xB3, 0, (uint32_t)(uint16_t)dsdx << 16 | (uint16_t)dtdy);
}

Cmd extraGeometryMode(uint32_t keep, uint32_t set) { return op(0x3A, keep, set); }
Cmd cacheMark(uint32_t kind, uint32_t arg) { return op(0x4A, 0, (kind & 0xFFu) << 16 | (arg & 0xFFFFu)); }
Cmd raw(uint32_t w0, uint32_t w1) { return Cmd{w0, w1}; }

void matrix(const float m[4][4], uint32_t out[16]) {
    for (int k = 0; k < 16; k += 2) {
        uint32_t a = (uint32_t)(int32_t)(m[k >> 2][k & 3] * 65536.0f);
        uint32_t b = (uint32_t)(int32_t)(m[(k + 1) >> 2][(k + 1) & 3] * 65536.0f);
        out[k >> 1] = (a & 0xFFFF0000u) | (b >> 16);
        out[8 + (k >> 1)] = (a << 16) | (b & 0xFFFFu);
    }
}

// --- Scenes ---------------------------------------------------------------------------------

Scene::Scene(size_t listSlots) : slots(listSlots) {}

uint32_t Scene::here(void) const { return kSegment1 + (uint32_t)(list.size() * 8u); }

uint32_t Scene::add(Cmd c) {
    uint32_t at = here();
    if (list.size() < slots) list.push_back(c);
    return at;
}

uint32_t Scene::data(const void *bytes, size_t size) {
    while (blob.size() % 8u) blob.push_back(0);
    uint32_t at = kSegment1 + (uint32_t)(slots * 8u + blob.size());
    const uint8_t *p = (const uint8_t *)bytes;
    blob.insert(blob.end(), p, p + size);
    return at;
}

std::vector<uint8_t> Scene::bytes(void) const {
    std::vector<uint8_t> out(slots * 8u, 0);
    memcpy(out.data(), list.data(), list.size() * sizeof(Cmd));
    out.insert(out.end(), blob.begin(), blob.end());
    while (out.size() % 8u) out.push_back(0);
    return out;
}

const Vtx kBasicVertices[4] = {
    {-100, -80, 0, 0, 0, 0, 255, 0, 0, 255},
    {100, -80, 0, 0, 1024, 0, 0, 255, 0, 255},
    {100, 80, 5, 0, 1024, 1024, 0, 0, 255, 255},
    {-100, 80, -5, 0, 0, 1024, 255, 255, 255, 128},
};

// A full-screen console viewport and a projection that maps +-160 x +-120
// onto the picture, with fractions in its fixed-point form.
static const float kFlatProjection[4][4] = {{1.0f / 160, 0, 0, 0}, {0, 1.0f / 120, 0, 0}, {0, 0, 0.01f, 0}, {0, 0, 0, 1}};

static void viewAndMatrices(Scene &s, const float (&proj)[4][4] = kFlatProjection) {
    const int16_t vp[8] = {640, 480, 511, 0, 640, 480, 511, 0};
    const float ident[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    uint32_t p[16], m[16];
    matrix(proj, p);
    matrix(ident, m);
    s.add(moveMem(0x80, s.data(vp, sizeof vp)));
    s.add(mtx(0x03, s.data(p, sizeof p)));
    s.add(mtx(0x02, s.data(m, sizeof m)));
}

static std::vector<uint8_t> basicScene(void) {
    Scene s;
    s.add(pipeSync());
    viewAndMatrices(s);
    s.add(vtx(4, 0, s.data(kBasicVertices, sizeof kBasicVertices)));
    const uint8_t quad[2][3] = {{0, 1, 2}, {0, 2, 3}};
    s.add(tri4(quad, 2));
    s.add(tri1(1, 2, 3));
    s.add(setFillColor(0xF801F801u));
    s.add(fillRect(40, 40, 400, 300));
    s.add(extraGeometryMode(0xFFFF8Fu, 0x10u));
    s.add(setScissor(0, 0, 1280, 960));
    s.add(extraGeometryMode(0xFFFF8Fu, 0));
    s.add(endList());
    return s.bytes();
}

static std::vector<uint8_t> badOpcodeScene(void) {
    Scene s;
    s.add(noop(0));
    s.add(raw(0x4B000000u, 0x00C0FFEEu));
    s.add(endList());
    return s.bytes();
}

// Loads that do not fit the vertex buffer, light counts out of range, a
// segment index out of range and a list that calls itself.
static std::vector<uint8_t> overflowScene(void) {
    Scene s;
    viewAndMatrices(s);
    Vtx many[200];
    for (int i = 0; i < 200; i++) many[i] = Vtx{(int16_t)i, (int16_t)-i, 0, 0, 0, 0, 10, 20, 30, 40};
    uint32_t v = s.data(many, sizeof many);
    s.add(vtx(120, 15, v));
    s.add(vtx(200, 0, v));
    s.add(setGeometryMode(0x00020000u));
    s.add(numLights(0));
    s.add(vtx(4, 0, v));
    s.add(numLights(9));
    s.add(vtx(4, 0, v));
    s.add(clearGeometryMode(0x00020000u));
    s.add(segment(16, 0x12345678u));
    // The self-calling list: placed first, its call filled in once its
    // address is known.
    Cmd self[2] = {call(0), endList()};
    uint32_t at = s.data(self, sizeof self);
    Cmd fixed[2] = {call(at), endList()};
    s.add(call(at));
    s.add(endList());
    std::vector<uint8_t> out = s.bytes();
    memcpy(out.data() + (at - kSegment1), fixed, sizeof fixed);
    return out;
}

const ShadedQuad kShadedQuads[3] = {
    {-150, 20, -60, 100, {{0, 255, 0}, {0, 255, 0}, {0, 255, 0}, {0, 255, 0}}, false},
    {-40, 20, 60, 100, {{0, 0, 128}, {255, 0, 128}, {255, 255, 128}, {0, 255, 128}}, false},
    {-150, -100, -60, -20, {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}}, true},
};

// Three quads under the shade combiner: a flat one, a gradient whose two
// diagonals average alike, and one that faces away under back culling.
static std::vector<uint8_t> shadedScene(void) {
    Scene s;
    s.add(pipeSync());
    viewAndMatrices(s);
    s.add(raw(0xFCFFFFFFu, 0xFFFE793Cu)); // colour and alpha = shade
    s.add(clearGeometryMode(0xFFFFFFFFu));
    const uint8_t quad[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (const ShadedQuad &q : kShadedQuads) {
        // Corners counter-clockwise on screen, or clockwise when facing away.
        int16_t xs[4] = {q.x0, q.x1, q.x1, q.x0}, ys[4] = {q.y0, q.y0, q.y1, q.y1};
        if (q.back) {
            std::swap(xs[1], xs[3]);
            std::swap(ys[1], ys[3]);
        }
        Vtx v[4];
        for (int i = 0; i < 4; i++) {
            const uint8_t *c = q.rgb[q.back && (i == 1 || i == 3) ? 4 - i : i];
            v[i] = Vtx{xs[i], ys[i], 0, 0, 0, 0, c[0], c[1], c[2], 255};
        }
        if (q.back) s.add(setGeometryMode(0x2000u));
        s.add(raw(0x04300040u, s.data(v, sizeof v)));
        s.add(tri4(quad, 2));
    }
    s.add(endList());
    return s.bytes();
}

const uint32_t kRectsFillRgb = 0x336699u;

const RectsTexture kRectsTextures[2] = {
    {0, 2, 4, 4, 32, 32, 8},
    {2, 0, 16, 4, 96, 32, 4},
};

static uint16_t rgba5551(uint32_t r, uint32_t g, uint32_t b) { return (uint16_t)(r << 11 | g << 6 | b << 1 | 1u); }

// Sixteen palette entries, each with a red of its own.
static uint16_t rectsPaletteEntry(uint32_t i) { return rgba5551(2u * i, 31u - 2u * i, (5u * i) & 31u); }

// Texels are native 16-bit values, as the game's decoders leave them.
static void append16(std::vector<uint8_t> &out, uint16_t v) {
    out.insert(out.end(), (const uint8_t *)&v, (const uint8_t *)&v + 2);
}

static uint32_t rectsIndex(uint32_t s, uint32_t t) { return (s + 5u * t) & 15u; }

uint16_t rectsTexel(int which, uint32_t s, uint32_t t) {
    static const uint32_t kRed[4] = {0, 10, 21, 31}, kGreen[4] = {31, 16, 5, 0};
    if (which == 0) return rgba5551(kRed[s & 3u], kGreen[t & 3u], (s + t) & 1u ? 24u : 8u);
    return rectsPaletteEntry(rectsIndex(s, t));
}

// One texture of the rectangles scene: its image (and palette) as data, the
// load sequence, and the copy rectangle that magnifies it.
static void rectsTexture(Scene &s, int which) {
    const RectsTexture &r = kRectsTextures[which];
    std::vector<uint8_t> bytes;
    uint32_t colours = 0;
    if (r.siz == 2) {
        for (uint32_t t = 0; t < r.height; t++)
            for (uint32_t u = 0; u < r.width; u++) append16(bytes, rectsTexel(which, u, t));
    } else {
        // Two texels a byte, the first in the high nibble; the palette
        // right after the image.
        for (uint32_t t = 0; t < r.height; t++)
            for (uint32_t u = 0; u < r.width; u += 2)
                bytes.push_back((uint8_t)(rectsIndex(u, t) << 4 | rectsIndex(u + 1, t)));
        for (colours = 0; colours < 16; colours++) append16(bytes, rectsPaletteEntry(colours));
    }
    std::vector<Cmd> load;
    appendTextureLoad(load, TextureLoad{r.fmt, r.siz, r.width, r.height, colours, colours ? 0x8000u : 0u, 2, 2},
                      s.data(bytes.data(), bytes.size()));
    for (const Cmd &c : load) s.add(c);
    // Copy mode moves four texels a clock, so dsdx 4096 is one texel a
    // pixel; a copy rectangle includes its lower-right pixel.
    uint32_t lrx = (uint32_t)(r.x + (int)r.width * r.scale - 1), lry = (uint32_t)(r.y + (int)r.height * r.scale - 1);
    Cmd rect[3];
    texRect(rect, 4u * (uint32_t)r.x, 4u * (uint32_t)r.y, 4u * lrx, 4u * lry, 0, 0, 0, (int16_t)(4096 / r.scale),
            (int16_t)(1024 / r.scale));
    for (const Cmd &c : rect) s.add(c);
}

// Rectangles as the game draws its screens: a colour and a depth image, a
// clear of the whole console screen in fill mode to an exact colour, then
// textures copied on top, and one-cycle drawing again.
static std::vector<uint8_t> rectsScene(void) {
    Scene s;
    const uint8_t image[8] = {};
    uint32_t depth = s.data(image, sizeof image), colour = s.data(image, sizeof image);
    s.add(pipeSync());
    s.add(raw(0xFE000000u, depth));
    s.add(raw(0xFF10013Fu, colour)); // 16-bit, 320 wide
    s.add(setOtherModeH(20, 2, 0x00300000u)); // fill
    s.add(noop(0x46000000u | kRectsFillRgb));
    s.add(setFillColor(0x00010001u)); // its own value gives way to the hint's
    s.add(fillRect(0, 0, 1276, 956));
    s.add(pipeSync());
    s.add(setOtherModeH(20, 2, 0x00200000u)); // copy
    rectsTexture(s, 0);
    rectsTexture(s, 1);
    s.add(pipeSync());
    s.add(setOtherModeH(20, 2, 0)); // one cycle
    s.add(endList());
    return s.bytes();
}

const XluTri kXluTris[2] = {
    {-100, -60, 20, -60, -40, 60, 100, {0, 0, 255}},
    {-20, -60, 100, -60, 40, 60, 200, {255, 0, 0}},
};

const int kXluRoomFirst = 12;

// Two half-transparent triangles that overlap, the nearer one submitted
// first, into an open translucency sorter. A perspective projection puts a
// vertex at depth z on the screen at (x, y) * 100 / z in console units.
// In rooms, each triangle is the list of a marked room of its own.
static std::vector<uint8_t> xluScene(bool inRooms) {
    Scene s;
    s.add(pipeSync());
    const float perspective[4][4] = {
        {1.0f / 160, 0, 0, 0}, {0, 1.0f / 120, 0, 0}, {0, 0, 0.005f, 0.01f}, {0, 0, 0, 0}};
    viewAndMatrices(s, perspective);
    s.add(raw(0xFCFFFFFFu, 0xFFFE793Cu)); // colour and alpha = shade
    s.add(clearGeometryMode(0xFFFFFFFFu));
    s.add(setGeometryMode(0x00000001u));              // depth buffer
    s.add(setOtherModeL(0, 32, 0x00100000u | 0x10u | 0x800u)); // blend, compare, no update, translucent
    s.add(raw(0x46000000u, 0));                      // open the sorter
    for (int k = 0; k < 2; k++) {
        const XluTri &t = kXluTris[k];
        const int16_t xy[3][2] = {{t.x0, t.y0}, {t.x1, t.y1}, {t.x2, t.y2}};
        Vtx v[3];
        for (int i = 0; i < 3; i++) {
            int16_t x = (int16_t)(xy[i][0] * t.z / 100), y = (int16_t)(xy[i][1] * t.z / 100);
            v[i] = Vtx{x, y, t.z, 0, 0, 0, t.rgb[0], t.rgb[1], t.rgb[2], 128};
        }
        const Cmd tri[3] = {vtx(3, 0, s.data(v, sizeof v)), tri1(0, 1, 2), endList()};
        if (inRooms) {
            s.add(cacheMark(1, (uint32_t)(kXluRoomFirst + k)));
            s.add(call(s.data(tri, sizeof tri)));
        } else {
            s.add(tri[0]);
            s.add(tri[1]);
        }
    }
    s.add(endList());
    return s.bytes();
}

const RoomQuad kRoomQuads[3] = {
    {7, -150, -50, -50, 50, {255, 0, 0}, 255},
    {8, 40, -50, 140, 50, {0, 255, 0}, 255},
    {9, 0, -70, 100, 70, {0, 0, 255}, 128},
};

// A room's list: its vertices and two triangles (a quad), laid out as data.
static uint32_t roomList(Scene &s, const RoomQuad &q) {
    const int16_t xs[4] = {q.x0, q.x1, q.x1, q.x0}, ys[4] = {q.y0, q.y0, q.y1, q.y1};
    Vtx v[4];
    for (int i = 0; i < 4; i++) v[i] = Vtx{xs[i], ys[i], 10, 0, 0, 0, q.rgb[0], q.rgb[1], q.rgb[2], q.a};
    const uint8_t quad[2][3] = {{0, 1, 2}, {0, 2, 3}};
    const Cmd list[3] = {vtx(4, 0, s.data(v, sizeof v)), tri4(quad, 2), endList()};
    return s.data(list, sizeof list);
}

// Three marked room lists: two opaque quads, then a half-transparent one
// into an open translucency sorter over the second.
static std::vector<uint8_t> roomsScene(void) {
    Scene s;
    s.add(pipeSync());
    viewAndMatrices(s);
    s.add(raw(0xFCFFFFFFu, 0xFFFE793Cu)); // colour and alpha = shade
    s.add(clearGeometryMode(0xFFFFFFFFu));
    for (const RoomQuad &q : kRoomQuads) {
        if (q.a != 255) {
            s.add(setGeometryMode(0x00000001u));
            s.add(setOtherModeL(0, 32, 0x00100000u | 0x10u | 0x800u));
            s.add(raw(0x46000000u, 0));
        }
        s.add(cacheMark(1, q.room));
        s.add(call(roomList(s, q)));
    }
    s.add(endList());
    return s.bytes();
}

std::vector<uint8_t> buildScene(const std::string &name) {
    if (name == "basic") return basicScene();
    if (name == "shaded") return shadedScene();
    if (name == "badop") return badOpcodeScene();
    if (name == "overflow") return overflowScene();
    if (name == "rects") return rectsScene();
    if (name == "xlu") return xluScene(false);
    if (name == "xlurooms") return xluScene(true);
    if (name == "rooms") return roomsScene();
    return {};
}

} // namespace testdl
