// The blood overlay: decoding, smoothing and packing a frame of the blood
// animation, and the display lists that draw it and the title sequence's
// fills.
#include "game/model/blood.h"

#include "game/core/dyn.h"
#include "game/core/frametiming.h"
#include "game/core/viewport.h"
#include "game/model/blood_anim.h"
#include "game/model/model.h"
#include "game/player/player.h"
#include "port_gfx_game.h"

#include <string.h>

// Decodes a run-length coded blood animation into textures and writes the display lists that show
// them. die_blood_image_routine picks a frame for the current player, then decodes, transposes,
// smooths and packs it, leaving the result in one of two texture slots on the player. The overlay
// functions read the slot bloodImgIdx selects, so they draw nothing until a frame has been
// decoded. The list writers take a write position and return the next one, which lets callers
// chain them.
static constexpr std::array<u8, blood_anim::kBytes> kBloodAnimation = blood_anim::build();
// The coded stream carries no dimensions, so the decoder's constants must agree with the encoder's
// or rows would be split in the wrong places.
static_assert(blood_anim::kColumns == BLOOD_CODED_ROWS && blood_anim::kHeight == BLOOD_CODED_ROW_VALUES &&
                  blood_anim::kFrames == BLOOD_FRAME_COUNT,
              "the animation's frame size");

const u8 *const die_blood_image_1 = kBloodAnimation.data();
const u32 die_blood_image_1_len = (u32)kBloodAnimation.size();

// Read as an ordinary item this byte would mean eight rows at offset 31; the encoder never emits
// that combination, which frees the value to open and close a run list.
#define BLOOD_ROW_LIST 0xFF

// ---- one frame ----

// Writes up to len values at x (never past the row); the new x.
static s32 putRun(u8 *line, s32 width, s32 x, s32 len, u8 value) {
    // Clips to the space left: with width 80 and x 70, a run of 20 writes 10 values and returns
    // 80.
    const s32 n = len < width - x ? len : width - x;
    if (n > 0) memset(line + x, value, (size_t)n);
    return n > 0 ? x + n : x;
}

// The frame ends when the requested rows are filled, not at a marker, so rows must match the
// encoder's count for the returned position to be the next frame's start. With base 3, item 0x45
// means (2 + 1) rows of 3 + 5 = 8 values of 255, each followed by zeros.
const u8 *decrypt_bleeding_animation_data(const u8 *data, s32 width, s32 rows, u8 *out, u8 *header) {
    const u8 *p = data;
    const u8 base = *p++;
    if (header) *header = base;
    for (s32 row = 0; row < rows;) {
        const u8 v = *p++;
        if (v != BLOOD_ROW_LIST) {
            for (s32 n = (v >> 5) + 1; n > 0 && row < rows; n--, row++) {
                u8 *line = out + row * width;
                // The inner call returns where the 255s stop; the outer one asks for a full width
                // of zeros and relies on clipping to end at the row's edge.
                putRun(line, width, putRun(line, width, 0, base + (v & 0x1F), 255), width, 0);
            }
            continue;
        }
        // Runs of 255 and 0 in turn, then the rest of the row takes the
        // value whose turn came next.
        u8 *line = out + row * width;
        s32 x = 0;
        u8 value = 255;
        // Each run flips the value, even an empty one. The bytes 0xFF, 20, 0xFF give 20 values of
        // 255 and then 60 zeros in a row of 80; a length of 0 leaves the whole row zero.
        for (u8 len; (len = *p++) != BLOOD_ROW_LIST; value ^= 0xFF) x = putRun(line, width, x, len, value);
        putRun(line, width, x, width, value);
        row++;
    }
    return p;
}

// Coded rows are screen columns, so this turns 96 rows of 80 into 80 rows of 96: value 10 of coded
// row 5 lands at 10 * 96 + 5. The buffers must not overlap, because cells are written before
// others are read.
void bloodImgTranspose(const u8 *src, s32 width, s32 height, u8 *dst) {
    for (s32 y = 0; y < height; y++) {
        for (s32 x = 0; x < width; x++) dst[x * height + y] = src[y * width + x];
    }
}

// Scanning towards the right and down means the neighbours read are still unsmoothed, even in
// place. For 255, 0, 255, 0 the result is (510 + 2) / 4 = 128; adding 2 rounds, and the largest
// sum still gives 255.
void bloodBlurForward(u8 *image, s32 rows, u8 *out) {
    if (out != image) memcpy(out, image, (size_t)(rows * BLOOD_TEX_WIDTH));
    for (s32 y = 1; y < rows - 1; y++) {
        for (s32 x = 1; x < BLOOD_TEX_WIDTH - 1; x++) {
            u8 *t = out + y * BLOOD_TEX_WIDTH + x;
            *t = (u8)((t[0] + t[1] + t[BLOOD_TEX_WIDTH] + t[BLOOD_TEX_WIDTH + 1] + 2) / 4);
        }
    }
}

// The same scan order now reads neighbours this pass has already changed, so softness carries on
// down and to the right. Taking the opposite neighbours offsets the forward pass's shift towards
// the top left.
void bloodBlurBackward(u8 *image, s32 rows, u8 *out) {
    if (out != image) memcpy(out, image, (size_t)(rows * BLOOD_TEX_WIDTH));
    for (s32 y = 1; y < rows - 1; y++) {
        for (s32 x = 1; x < BLOOD_TEX_WIDTH - 1; x++) {
            u8 *t = out + y * BLOOD_TEX_WIDTH + x;
            *t = (u8)((t[0] + t[-1] + t[-BLOOD_TEX_WIDTH] + t[-BLOOD_TEX_WIDTH - 1] + 2) / 4);
        }
    }
}

// Keeps the top four bits of each value: 0x80 and 0xFF pack to 0x8F. Packing in place works
// because byte i is written only after values 2i and 2i + 1 are read, and later reads lie further
// on.
void bloodPackNibbles(const u8 *src, s32 pairs, u8 *out) {
    for (s32 i = 0; i < pairs; i++) out[i] = (u8)((src[2 * i] & 0xF0) | (src[2 * i + 1] >> 4));
}

// The output must be a separate buffer, since later windows still read the original values. A
// radius of 0 or less copies the image.
void bloodBoxBlur(const u8 *image, s32 width, s32 height, u8 *out, s32 radius) {
    if (radius < 0) radius = 0;
    for (s32 y = 0; y < height; y++) {
        const s32 y0 = y - radius < 0 ? 0 : y - radius, y1 = y + radius >= height ? height - 1 : y + radius;
        for (s32 x = 0; x < width; x++) {
            const s32 x0 = x - radius < 0 ? 0 : x - radius, x1 = x + radius >= width ? width - 1 : x + radius;
            u32 sum = 0;
            for (s32 j = y0; j <= y1; j++) {
                for (s32 i = x0; i <= x1; i++) sum += image[j * width + i];
            }
            // Clamping shrinks the window at the edges, so the divisor is counted per texel: with
            // radius 1 a corner of a larger image averages 4 values, an inner texel 9.
            const u32 count = (u32)((y1 - y0 + 1) * (x1 - x0 + 1));
            out[y * width + x] = (u8)((sum + count / 2) / count);
        }
    }
}

s32 die_blood_image_routine(s32 mode) {
    player *p = g_CurrentPlayer;
    // Without a player the animation is reported as finished.
    if (!p) return 1;
    const u8 *end = die_blood_image_1 + die_blood_image_1_len;
    // A player with no frame yet starts at the beginning whatever the mode. When the last frame is
    // showing, bloodImgNxt equals end, so mode 1 leaves the position alone and decodes that frame
    // again.
    if (mode == 0 || !p->bloodImgCur) p->bloodImgCur = die_blood_image_1;
    else if (mode == 1 && p->bloodImgNxt && p->bloodImgNxt < end) p->bloodImgCur = p->bloodImgNxt;

    // Alternating between two slots leaves the previous call's texture pointer in place while the
    // new one is built.
    p->bloodImgIdx = (p->bloodImgIdx + 1) & 1;
    // Both buffers hold one byte per texel, 7680 in all. Packing later reuses the front half of
    // tex, so the finished texture takes 3840 bytes of it.
    u8 *tex = (u8 *)dynAllocate(BLOOD_TEX_VALUES);
    u8 *scratch = (u8 *)dynAllocate(BLOOD_TEX_VALUES);
    p->bloodImgBufPtrArray[p->bloodImgIdx] = tex;

    u8 header;
    p->bloodImgNxt = decrypt_bleeding_animation_data(p->bloodImgCur, BLOOD_CODED_ROW_VALUES, BLOOD_CODED_ROWS, scratch,
                                                     &header);
    // The transpose has to come before the blurs, which assume rows of BLOOD_TEX_WIDTH, and the
    // packing last, because the blurs need whole bytes.
    bloodImgTranspose(scratch, BLOOD_CODED_ROW_VALUES, BLOOD_CODED_ROWS, tex);
    bloodBlurForward(tex, BLOOD_TEX_HEIGHT, tex);
    bloodBlurBackward(tex, BLOOD_TEX_HEIGHT, tex);
    bloodPackNibbles(tex, BLOOD_TEX_BYTES, tex);
    // New memory each frame: whatever the renderer cached there is stale.
    gfx_texture_cache_delete(tex);
    return p->bloodImgNxt >= end;
}

s32 portBloodFrameDue(u32 *stamp) { return portPaceDue(stamp, BLOOD_FRAME_COUNTS) ? 1 : 0; }

// ---- display lists ----

static Gfx *put(Gfx *g, u32 w0, u32 w1) {
    g->w0 = w0;
    g->w1 = w1;
    return g + 1;
}

// Two 12-bit screen coordinates in 10.2 fixed point, x above y.
static u32 xy12(s32 x, s32 y) { return ((u32)x & 0xFFF) << 12 | ((u32)y & 0xFFF); }

static u8 *bloodCurrentTexture(void) {
    const player *p = g_CurrentPlayer;
    return p ? p->bloodImgBufPtrArray[p->bloodImgIdx & 1] : nullptr;
}

// The texel steps (5.10 fixed point) that stretch the texture over a
// rectangle; a side of no size gets no step instead of a division by zero.
static u32 bloodTexelSteps(s32 width, s32 height) {
    const s16 w = (s16)width, h = (s16)height;
    // Steps are texels per pixel times 1024: a 320 by 240 rectangle gets 98304 / 320 = 307 across
    // and 81920 / 240 = 341 down, packed as 0x01330155.
    const u32 ds = w > 0 ? (u32)(BLOOD_TEX_WIDTH * 1024 / w) : 0;
    const u32 dt = h > 0 ? (u32)(BLOOD_TEX_HEIGHT * 1024 / h) : 0;
    return (ds & 0xFFFF) << 16 | (dt & 0xFFFF);
}

// Translucent red modulated by the texture, loaded and drawn stretched over
// the rectangle.
static Gfx *bloodTextureRect(Gfx *g, const u8 *tex, s32 left, s32 top, s32 width, s32 height) {
    g = put(g, 0xBB000001, 0x80008000);
    g = put(g, 0xB900031D, 0x00504340);
    g = put(g, 0xFC119623, 0xFF2FFFFF);
    g = put(g, 0xBA000602, 0);
    g = put(g, 0xFA000000, 0x960000B4);
    g = put(g, 0xBA001301, 0);
    g = put(g, 0xFD900000, (u32)(uintptr_t)tex);
    g = put(g, 0xF5900000, 0x07080200);
    g = put(g, 0xE6000000, 0);
    // The load moves the texture as 16-bit units: the last index, 0x77F, is 1919, and 1920 units
    // are the 3840 packed bytes.
    g = put(g, 0xF3000000, 0x0777F156);
    g = put(g, 0xE7000000, 0);
    g = put(g, 0xF5800C00, 0x00080200);
    // The tile's far corner in quarter texels: 0x17C is 4 * 95 and 0x13C is 4 * 79, so it must
    // change with the texture size.
    g = put(g, 0xF2000000, 0x0017C13C);
    g = put(g, 0x48000000, 1);
    // The next two commands complete this rectangle, giving its starting texel (0, 0) and its
    // steps, so nothing may be put between them.
    g = put(g, 0xE4000000 | xy12(4 * (left + width) - 1, 4 * (top + height) - 1), xy12(4 * left, 4 * top));
    g = put(g, 0xB4000000, 0);
    g = put(g, 0xB3000000, bloodTexelSteps(width, height));
    return put(g, 0x48000000, 0);
}

static Gfx *bloodOverlayHead(Gfx *g) {
    g = put(g, 0xBA000E02, 0);
    return put(g, 0xBA000C02, 0x00002000);
}

Gfx *gameplayBloodOverlayDL(Gfx *gdl) {
    // Nothing decoded yet: there is no texture to draw.
    const u8 *tex = bloodCurrentTexture();
    if (!tex) return gdl;
    Gfx *g = bloodOverlayHead(gdl);
    g = put(g, 0xBA001402, 0);
    g = put(g, 0xB7000000, 0x00000204);
    g = bloodTextureRect(g, tex, viGetViewLeft(), viGetViewTop(), viGetViewWidth(), viGetViewHeight());
    // The sync lets the rectangle finish before the modes change. The two settings after it are
    // ones the rectangle code had set to 0.
    g = put(g, 0xE7000000, 0);
    g = put(g, 0xBA000602, 0x00000040);
    return put(g, 0xBA001301, 0x00080000);
}

// Unlike the gameplay overlay, this one starts at the screen's origin and leaves the rectangle's
// modes as they are.
Gfx *gunbarrelBloodOverlayDL(Gfx *gdl) {
    const u8 *tex = bloodCurrentTexture();
    if (!tex) return gdl;
    Gfx *g = introMatrixSetupDL(bloodOverlayHead(gdl));
    return bloodTextureRect(g, tex, 0, 0, viGetX(), viGetY());
}

Gfx *introMatrixSetupDL(Gfx *gdl) {
    Gfx *g = put(gdl, 0x01030040, (u32)(uintptr_t)g_IntroGunbarrelMatrices[0]);
    // The low bit of the index chooses between two neighbouring matrices.
    g = put(g, 0x01020040, (u32)(uintptr_t)(g_IntroLogoMatrices[2] + (g_IntroMatrixIndex & 1)));
    g = put(g, 0xE7000000, 0);
    g = put(g, 0xBA001402, 0);
    g = put(g, 0xB900031D, 0x00552048);
    return put(g, 0xB7000000, 0x00000204);
}

Gfx *gunbarrelRedFillDL(Gfx *gdl) {
    Gfx *g = introMatrixSetupDL(gdl);
    // Replaces the blend mode the matrix set-up has just written, so it must come after that call.
    // The colour set below is the overlay's own red.
    g = put(g, 0xB900031D, 0x00504340);
    g = put(g, 0xFCFFFFFF, 0xFFFDF6FB);
    g = put(g, 0xFA000000, 0x960000B4);
    g = put(g, 0xBA000602, 0);
    g = put(g, 0x48000000, 1);
    // The lower right corner goes in the first word, in quarter pixels: 320 by 240 gives
    // 0xF65003C0. The second word is the origin.
    g = put(g, 0xF6000000 | xy12(4 * viGetX(), 4 * viGetY()), 0);
    return put(g, 0x48000000, 0);
}

// Fill mode includes the far edge, hence the minus one on both sides. The fill colour holds two
// 16-bit black pixels with the alpha bit set. The list leaves fill mode and this colour image
// selected, so later drawing must set what it needs.
Gfx *clear_framebuffer_black(Gfx *gdl) {
    const s32 w = viGetX(), h = viGetY();
    Gfx *g = put(gdl, 0xBA001402, 0x00300000);
    g = put(g, 0xFF100000 | ((u32)(w - 1) & 0xFFF), (u32)(uintptr_t)viGetFrameBuf2());
    g = put(g, 0xF7000000, 0x00010001);
    return put(g, 0xF6000000 | xy12(4 * (w - 1), 4 * (h - 1)), 0);
}
