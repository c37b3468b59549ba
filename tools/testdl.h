// Display-list encoders for tests: each returns the two words of one command
// as the command format lays out its fields, and a scene builder that lays a
// list and its data out as one block addressed through segment 1.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace testdl {

struct Cmd {
    uint32_t w0, w1;
};

// --- Console commands ----------------------------------------------------------------

Cmd noop(uint32_t hint);
// parameters: bit 0 projection, bit 1 load, bit 2 push.
Cmd mtx(uint32_t parameters, uint32_t addr);
Cmd moveMem(uint32_t index, uint32_t addr);
Cmd vtx(uint32_t count, uint32_t first, uint32_t addr);
Cmd call(uint32_t addr);
Cmd branch(uint32_t addr);
// Up to four triangles; a triangle of three 0 slots is none.
Cmd tri4(const uint8_t (*tris)[3], int n);
Cmd tri1(uint8_t a, uint8_t b, uint8_t c);
Cmd clearGeometryMode(uint32_t bits);
Cmd setGeometryMode(uint32_t bits);
Cmd endList(void);
Cmd setOtherModeL(uint32_t shift, uint32_t length, uint32_t value);
Cmd setOtherModeH(uint32_t shift, uint32_t length, uint32_t value);
Cmd texture(uint32_t level, uint32_t tile, uint16_t s, uint16_t t);
Cmd moveWord(uint32_t index, uint32_t offset, uint32_t value);
Cmd segment(uint32_t n, uint32_t base);
// Directional lights plus the ambient one.
Cmd numLights(uint32_t n);
Cmd fog(int16_t mul, int16_t offset);
Cmd popMatrix(void);
Cmd pipeSync(void);
Cmd setScissor(uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry); // 10.2
Cmd fillRect(uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry);   // 10.2
Cmd setFillColor(uint32_t value);
Cmd setPrimColor(uint32_t minLevel, uint32_t fraction, uint32_t rgba);
Cmd setEnvColor(uint32_t rgba);
Cmd setFogColor(uint32_t rgba);
Cmd setTile(uint32_t fmt, uint32_t siz, uint32_t line, uint32_t tmem, uint32_t tile, uint32_t palette);
Cmd setTileSize(uint32_t tile, uint32_t uls, uint32_t ult, uint32_t lrs, uint32_t lrt);
Cmd setTextureImage(uint32_t fmt, uint32_t siz, uint32_t width, uint32_t addr);
// A tile with its wrap modes, masks and shifts.
struct TileModes {
    uint32_t cms, masks, shifts, cmt, maskt, shiftt;
};
Cmd setTileModes(uint32_t fmt, uint32_t siz, uint32_t line, uint32_t tmem, uint32_t tile, uint32_t palette,
                 const TileModes &m);
Cmd loadBlock(uint32_t tile, uint32_t uls, uint32_t ult, uint32_t lrs, uint32_t dxt);
Cmd loadTile(uint32_t tile, uint32_t uls, uint32_t ult, uint32_t lrs, uint32_t lrt); // 10.2
// Palette load: first and last entry, and the t corners in 10.2.
Cmd loadTlut(uint32_t tile, uint32_t first, uint32_t ult, uint32_t last, uint32_t lrt);
Cmd loadSync(void);
// The texture look-up type: 0 none, 0x8000 RGBA16 entries, 0xC000 IA16 entries.
Cmd textureLut(uint32_t mode);

// One single-level texture as the game's texture writer loads it into tile
// 0: the image (rows padded to 64-bit words) as one block, then for a
// palette texture its entries, which lie right after the image.
struct TextureLoad {
    uint32_t fmt, siz;   // tile format and texel size
    uint32_t width, height;
    uint32_t colours;    // palette entries (CI); 0 without
    uint32_t lut;        // 0x8000 or 0xC000 with a palette
    uint32_t cms, cmt;   // wrap modes
};
// Appends the commands; addr is the image's (segment) address.
void appendTextureLoad(std::vector<Cmd> &out, const TextureLoad &t, uint32_t addr);
// The mask exponent the writer gives a texture of this width or height.
uint32_t maskFor(uint32_t size);
// Three slots.
void texRect(Cmd out[3], uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry, uint32_t tile, int16_t s, int16_t t,
             int16_t dsdx, int16_t dtdy);

// --- The port's commands ---------------------------------------------------------------

Cmd extraGeometryMode(uint32_t keep, uint32_t set);
Cmd cacheMark(uint32_t kind, uint32_t arg);
Cmd raw(uint32_t w0, uint32_t w1);

// --- Console records -------------------------------------------------------------------

struct Vtx {
    int16_t x, y, z;
    uint16_t flag;
    int16_t s, t;
    uint8_t r, g, b, a; // or a signed normal and alpha
};

// A fixed-point matrix record (64 bytes) from floats, row-major.
void matrix(const float m[4][4], uint32_t out[16]);

// --- A scene: a list at segment offset 0, its data after it ------------------------------

class Scene {
  public:
    // Room for listSlots commands before the data begins.
    explicit Scene(size_t listSlots = 256);
    // Appends a command to the list (offset 0 onwards); returns its address.
    uint32_t add(Cmd c);
    // Appends data (8-byte aligned); returns its segment address.
    uint32_t data(const void *bytes, size_t size);
    // The address the next added command will have.
    uint32_t here(void) const;
    // Native words of the whole block.
    std::vector<uint8_t> bytes(void) const;

  private:
    size_t slots;
    std::vector<Cmd> list;
    std::vector<uint8_t> blob;
};

// The scenes the scene runner's tests use, by name: "basic", "badop",
// "overflow", "shaded", "rects", "xlu", "xlurooms", "rooms". Empty when the
// name is unknown.
std::vector<uint8_t> buildScene(const std::string &name);
// The vertices the basic scene loads (slot 0 onwards).
extern const Vtx kBasicVertices[4];
// The shaded scene's quads in console units (x -160..160, y -120..120, y up)
// with the colours of their corners (x0 y0, x1 y0, x1 y1, x0 y1).
struct ShadedQuad {
    int16_t x0, y0, x1, y1;
    uint8_t rgb[4][3];
    bool back; // named clockwise, drawn under back culling
};
extern const ShadedQuad kShadedQuads[3];
// The rectangles scene clears the screen to this exact colour (0xRRGGBB)
// through the "F" hint and a fill of the console screen.
extern const uint32_t kRectsFillRgb;
// Then it draws two textures magnified by copy-mode texture rectangles: an
// RGBA16 4x4 one and a CI4 16x4 one read through an RGBA16 palette.
struct RectsTexture {
    uint32_t fmt, siz;
    uint32_t width, height;
    int x, y;  // upper-left console pixel
    int scale; // console pixels per texel, both ways
};
extern const RectsTexture kRectsTextures[2];
// The RGBA5551 colour texel (s, t) of texture `which` shows (for the CI4
// texture, its palette entry).
uint16_t rectsTexel(int which, uint32_t s, uint32_t t);
// The translucent scene's two triangles, half transparent, in submission
// order: corners on the screen in console units, their depth and colour.
struct XluTri {
    int16_t x0, y0, x1, y1, x2, y2;
    int16_t z;
    uint8_t rgb[3];
};
extern const XluTri kXluTris[2];
// The "xlurooms" scene draws the same triangles, each as the list of a
// marked room: kXluRoomFirst, then the next room.
extern const int kXluRoomFirst;
// The rooms scene's marked room lists, in call order: a quad each in
// console units, its colour and alpha (below 255: translucent, drawn last).
struct RoomQuad {
    int room;
    int16_t x0, y0, x1, y1;
    uint8_t rgb[3];
    uint8_t a;
};
extern const RoomQuad kRoomQuads[3];

} // namespace testdl
