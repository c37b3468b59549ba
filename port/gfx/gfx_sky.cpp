// The sky ring: float-precise sky polygons that the level code pushes while
// it writes its display list, and that the triangle decoder reads back when
// the list's sky hint names them. 64 entries cover the frames in flight; a
// reader that finds another sequence number in the slot knows its entry is
// gone.
//
// The pre-rasterised triangles of the lists: the console rasteriser's edge
// and attribute coefficients decoded into a fan of up to three triangles
// (or the ring's float-precise polygon), sub-divided where the texture's
// perspective needs it.
#include "gfx/gfx_pc.h"
#include "gfx/gfx_stages.h"

#include "gfx/gfx_dl.h"
#include "port_env.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

// Carries sky polygons from qv_sky_push to gfx_rdp_triangle, which draws them, or the command's
// own quantised edges, through gfx_sp_tri1. A push fills a slot and returns a sequence number; the
// pending pair below holds the number named for the next triangle, which takes the entry once and
// otherwise falls back to the command words. Drawing borrows the rectangle vertex slots and
// overrides the combine mode, first tile, viewport and geometry mode, so all of these are put back
// before it returns. Environment switches are read on first use and kept until a reset.
QvSkyEntry s_QvSkyRingBuf[QV_SKY_RING_SIZE];
int s_QvSkyPendingValid;
uint32_t s_QvSkyPendingSeq;

// Counts accepted pushes. Its low 16 bits are the sequence number and its low bits pick the slot,
// so the ring size must be a power of two no larger than 65536 for a reader to find the slot from
// the number alone.
static uint32_t sSeqGen;
static int sRingDbg = -1; // QV_SKY_RINGDBG, read at the first push or triangle
static bool sRingDbgOn;

static void ringDbgRead(void) {
    // -1 means not read yet, which is why a negative setting is clamped to 0 below: otherwise
    // every call would read it again.
    if (sRingDbg >= 0) return;
    const char *v = portEnvGet("QV_SKY_RINGDBG");
    sRingDbg = v ? atoi(v) : 0;
    if (sRingDbg < 0) sRingDbg = 0;
    // Looser than the level: any text not beginning with '0' turns on the per-triangle line, so
    // "yes" enables it although atoi gives level 0. Levels above 1 add the audit of ring against
    // command values, above 2 the push line.
    sRingDbgOn = v && v[0] != '0';
}

// Returns the ring to its starting state: the next accepted push is number 1 again, and the
// switches are read afresh, the triangle ones through the call at the end.
void qv_sky_reset(void) {
    sSeqGen = 0;
    sRingDbg = -1;
    s_QvSkyPendingValid = 0;
    s_QvSkyPendingSeq = 0;
    for (QvSkyEntry &e : s_QvSkyRingBuf) e = QvSkyEntry{};
    gfx_rdp_tri_reset_for_test();
}

uint32_t qv_sky_push(int n, const float *x, const float *y, const float *s, const float *t, const float *iw,
                     const float *r, const float *g, const float *b, const float *a, float) {
    // A refused polygon takes no sequence number and no slot, so the entries already in flight
    // stay where they are.
    if (n != 3 && n != 4) return 0;
    sSeqGen++;
    uint32_t seq = sSeqGen & 0xFFFFu;
    // With 64 entries, push 70 lands in slot 6 and replaces push 6; a reader still asking for 6
    // then finds 70 in the slot and draws from the command instead.
    QvSkyEntry *e = &s_QvSkyRingBuf[sSeqGen & (QV_SKY_RING_SIZE - 1)];
    e->seq = seq;
    e->n = n;
    for (int i = 0; i < QV_SKY_CORNERS; i++) {
        // For a triangle, corner 3 copies corner 2, so the fan triangle 0, 2, 3 has no area and
        // gfx_rdp_triangle skips it; three and four corners thus need no separate path.
        int k = i < n ? i : n - 1; // the last corner repeats
        e->x[i] = x[k];
        e->y[i] = y[k];
        // s and t are multiplied by iw because only the products vary linearly over the screen. iw
        // alone is scaled by 32767, so sw / iw gives s / 32767; the emitter's default factor, 1024
        // * 32 = 32768, brings that back to about s.
        e->sw[i] = s[k] * iw[k];
        e->tw[i] = t[k] * iw[k];
        e->iw[i] = iw[k] * 32767.0f;
        e->r[i] = r[k];
        e->g[i] = g[k];
        e->b[i] = b[k];
        e->a[i] = a[k];
    }
    ringDbgRead();
    if (sRingDbg > 2) {
        fprintf(stderr,
                "skypush seq=%u n=%d c0=(%.2f,%.2f) rgba0=(%.2f,%.2f,%.2f,%.2f) rgba1=(%.2f,%.2f,%.2f,%.2f) "
                "rgba2=(%.2f,%.2f,%.2f,%.2f)\n",
                seq, n, e->x[0], e->y[0], e->r[0], e->g[0], e->b[0], e->a[0], e->r[1], e->g[1], e->b[1], e->a[1],
                e->r[2], e->g[2], e->b[2], e->a[2]);
    }
    e->full = 1;
    return seq;
}

// --- Pre-rasterised triangles ----------------------------------------------------------------

int qv_sky_tri_active, qv_sky_persw_active, qv_sky_pixdiv_active;
// One divisor for each of the three vertex slots, written only in pixdiv mode and overwritten for
// the next submitted triangle, so it belongs to the gfx_sp_tri1 call that follows.
float qv_sky_q[3];

// The ring entry in use by the triangle being drawn.
static QvSkyEntry s_QvSkyRing;

// An attribute over the screen: a = base + ddx * dx + ddy * dy.
typedef struct RdpAttrPlane {
    float base, ddx, ddy;
} RdpAttrPlane;

// The emitter's context.
typedef struct RdpTriCtx {
    // ps and pt hold texture coordinates already multiplied by the pw value; u and v need a
    // division by pw, at the vertex or per pixel. The pointers lead to the command's planes or to
    // those of the current fan triangle, so a context must not outlive its loop pass.
    const RdpAttrPlane *pr, *pg, *pb, *pa, *ps, *pt, *pw;
    bool has_shade, has_tex;
    float xh, yh; // the origin of dx and dy
    float uvmul;
    // At most one of the two is set: gfx_rdp_triangle turns pixdiv off when persw is on or there
    // is no texture.
    bool persw, pixdiv;
    float qscale;
} RdpTriCtx;

#define RDP_EDGE_WORDS 8
#define RDP_BLOCK_WORDS 16
#define RDP_DEPTH_WORDS 4
#define RDP_SUBDIV_MAX 128     // QV_SKY_SUBDIV
#define RDP_SUBDIV_W_MAX 42    // from the w ratio
#define RDP_SUBDIV_DENSE_MAX 96 // with the texel-density boost
#define RDP_AREA_MIN 0.05f     // doubled area of a fan triangle worth drawing
#define RDP_LINES_FIRST 8
#define RDP_LINES_REJECT 12
#define RDP_LINES_VARIANT 12
#define RDP_LINES_ATTRS 4

// Switches, read once.
static bool sTriSwitchesRead;
static bool sSkyQuant, sDumpJarn;
static float sUvMul;
static int sPersW, sSubdiv;
static bool sPixDiv, sNoPersp;
static long sLogFrame;
// Line budgets.
static int sLinesFirst, sLinesReject, sLinesVariant, sLinesAttrs;

static int envInt(const char *name, int dflt) {
    const char *v = portEnvGet(name);
    // Unset and empty both give the default, but text that is not a number gives 0, not the
    // default.
    return (v && v[0]) ? atoi(v) : dflt;
}

static void rdpTriSwitches(void) {
    if (sTriSwitchesRead) return;
    sTriSwitchesRead = true;
    sSkyQuant = portEnvOn("QV_SKY_QUANT");
    sDumpJarn = portEnvOn("QV_DUMP_JARN");
    const char *m = portEnvGet("QV_SKY_UVMUL");
    sUvMul = (m && m[0]) ? (float)atof(m) : 1024.0f;
    sPersW = envInt("QV_SKY_PERSW", 0);
    sPixDiv = envInt("QV_SKY_PIXDIV", 1) != 0;
    sNoPersp = envInt("QV_SKY_NOPERSP", 1) != 0;
    sSubdiv = envInt("QV_SKY_SUBDIV", 0);
    // The split count is squared: 128 already means 16384 triangles for one fan triangle. Zero or
    // less leaves the choice to rdpSubdivisions.
    if (sSubdiv > RDP_SUBDIV_MAX) sSubdiv = RDP_SUBDIV_MAX;
    const char *f = portEnvGet("QV_RDP_LOGF");
    sLogFrame = (f && f[0]) ? strtol(f, nullptr, 10) : -1;
    ringDbgRead();
}

// Makes the next triangle read the switches again and restores the log budgets. It leaves the ring
// and the pending hint alone; qv_sky_reset clears those.
void gfx_rdp_tri_reset_for_test(void) {
    sTriSwitchesRead = false;
    sLinesFirst = sLinesReject = sLinesVariant = sLinesAttrs = 0;
    s_QvSkyRing = QvSkyEntry{};
}

// Attribute n of a block: integer and fraction halves joined into 16.16.
static RdpAttrPlane rdp_decode_plane(const uint32_t *block, int n) {
    // Two attributes share a word, the even one in the high half. For n = 2 the base's integer
    // half is the high half of word 1 and its fraction that of word 5: 0x0001 and 0x8000 join to
    // 0x00018000, which is 1.5.
    int word = n >> 1;
    int shift = (n & 1) ? 0 : 16;
    auto half = [&](int w) { return (block[w + word] >> shift) & 0xFFFFu; };
    const float k = 1.0f / 65536.0f;
    // The signed cast must come after the halves are joined, so that the sign is that of the whole
    // 16.16 value. Words 8, 9, 12 and 13 are not used, as base, ddx and ddy already fix the plane.
    return RdpAttrPlane{(float)(int32_t)(half(0) << 16 | half(4)) * k, (float)(int32_t)(half(2) << 16 | half(6)) * k,
                        (float)(int32_t)(half(10) << 16 | half(14)) * k};
}

// The plane through three points, in absolute coordinates; constant when
// the points lie on a line.
static RdpAttrPlane rdp_plane_from_pts(float x0, float y0, float a0, float x1, float y1, float a1, float x2, float y2,
                                       float a2) {
    // d is twice the signed area, and the two slopes follow by Cramer's rule. Values 10, 18 and 12
    // at (0,0), (4,0) and (0,2) give d = 8, ddx = 16 / 8 = 2, ddy = 8 / 8 = 1 and base 10.
    float d = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    if (fabsf(d) < 1e-6f) return RdpAttrPlane{a0, 0.0f, 0.0f};
    float ddx = ((y2 - y0) * (a1 - a0) - (y1 - y0) * (a2 - a0)) / d;
    float ddy = ((x1 - x0) * (a2 - a0) - (a1 - a0) * (x2 - x0)) / d;
    // The base is moved to screen origin (0, 0), so contexts using these planes must have xh and
    // yh at 0.
    return RdpAttrPlane{a0 - ddx * x0 - ddy * y0, ddx, ddy};
}

static float planeAt(const RdpAttrPlane &p, float dx, float dy) { return p.base + p.ddx * dx + p.ddy * dy; }

static uint8_t shadeByte(float v) {
    // Written as a negated test so that NaN also gives 0; converting NaN or an out-of-range float
    // to a byte would be undefined.
    if (!(v > 0.0f)) return 0;
    return v >= 255.0f ? 255 : (uint8_t)v;
}

// Writes the corner (x, y), in console pixels, to slot 128 + k.
static void rdpEmitVertex(const RdpTriCtx &c, int k, float x, float y) {
    LoadedVertex &v = rsp.loaded_vertices[GFX_RECT_SLOT + k];
    v = LoadedVertex{};
    float W = (float)gfx_current_native_viewport.width, H = (float)gfx_current_native_viewport.height;
    // Works in quarter pixels, the unit of the subpixel offsets. With a width of 320 and no
    // offset, x = 160 gives 640 / 640 - 1 = 0, the centre, and x = 320 gives 1. y is mirrored,
    // since screen rows run downwards.
    v.x = (4.0f * x + rdp.subpixel_ofs_x) / (W * 0.5f * 4.0f) - 1.0f;
    if (!fbActive) v.x = gfx_adjust_screen_x_for_aspect_ratio(v.x, 1.0f);
    v.y = 1.0f - (rdp.subpixel_ofs_y + 4.0f * y) / (H * 0.5f * 4.0f);
    v.z = -1.0f;
    v.w = 1.0f;
    float dx = x - c.xh, dy = y - c.yh;
    if (c.has_shade) {
        v.color = RGBA{shadeByte(planeAt(*c.pr, dx, dy)), shadeByte(planeAt(*c.pg, dx, dy)),
                       shadeByte(planeAt(*c.pb, dx, dy)), shadeByte(planeAt(*c.pa, dx, dy))};
    } else {
        v.color = rdp.fill_color;
    }
    if (!c.has_tex) return;
    float S = planeAt(*c.ps, dx, dy), T = planeAt(*c.pt, dx, dy), Wv = planeAt(*c.pw, dx, dy);
    float m = c.uvmul * 32.0f;
    if (c.pixdiv) {
        // The program divides by q per pixel.
        v.u = S * c.qscale * m;
        v.v = T * c.qscale * m;
        // u, v and q carry the same qscale, so it cancels in the division and only keeps the
        // numbers small.
        qv_sky_q[k] = Wv * c.qscale;
    } else if (Wv > 1e-9f) {
        v.u = S / Wv * m;
        v.v = T / Wv * m;
        // Multiplying x, y, z and w by the same 1 / Wv leaves the projected point where it was but
        // makes the interpolation of u and v perspective-correct. It is done only for positive Wv,
        // as w would otherwise turn negative.
        if (c.persw) {
            float iw = 1.0f / Wv;
            v.x *= iw;
            v.y *= iw;
            v.z = -iw;
            v.w = iw;
        }
    } else if (Wv < -1e-9f) {
        v.u = S / Wv * m;
        v.v = T / Wv * m;
    } else {
        // Wv is practically zero here, so the division is left out to keep infinities out of the
        // vertex.
        v.u = S * m;
        v.v = T * m;
    }
}

// Sub-divisions per edge of a fan triangle whose texture is divided per
// vertex: more where w varies across it or its texels are dense on screen.
static int rdpSubdivisions(const RdpTriCtx &c, const float x[3], const float y[3]) {
    // A forced count wins over everything below, even for an untextured triangle.
    if (sSubdiv > 0) return sSubdiv;
    if (!c.has_tex) return 1;
    if (c.persw) return 6;
    float w[3], s[3], t[3];
    for (int i = 0; i < 3; i++) {
        float dx = x[i] - c.xh, dy = y[i] - c.yh;
        w[i] = planeAt(*c.pw, dx, dy);
        s[i] = planeAt(*c.ps, dx, dy);
        t[i] = planeAt(*c.pt, dx, dy);
    }
    float wlo = fminf(w[0], fminf(w[1], w[2])), whi = fmaxf(w[0], fmaxf(w[1], w[2]));
    int n;
    // A w at or below zero makes the ratio meaningless, so a high fixed count stands in for it.
    if (wlo <= 1e-9f) {
        n = 40;
    } else {
        n = 6;
        // Four more steps for each halving of the ratio until it is 1.5 or less: a ratio of 8
        // passes 8, 4 and 2 and gives 6 + 12 = 18.
        for (float r = whi / wlo; r > 1.5f && n < RDP_SUBDIV_W_MAX; r *= 0.5f) n += 4;
    }
    // Guards the divisions below: with a corner's w near zero the texture area cannot be measured,
    // and the count so far stands.
    for (float wi : w)
        if (fabsf(wi) <= 1e-9f) return n;
    float u[3], v[3];
    for (int i = 0; i < 3; i++) {
        u[i] = s[i] / w[i];
        v[i] = t[i] / w[i];
    }
    float auv = fabsf((u[1] - u[0]) * (v[2] - v[0]) - (u[2] - u[0]) * (v[1] - v[0])) * 0.5f;
    float a = fabsf((x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0])) * 0.5f;
    if (auv > 1e-6f) {
        // The boost starts above 64 pixels of screen area per unit of texture area. A ratio of
        // 1024 gives g = 32 / 8 = 4 and h = 2, turning 18 into 36; h counts for at most 4 and the
        // result stops at 96.
        float g = sqrtf(fabsf(a / auv)) * 0.125f;
        float h = sqrtf(g);
        if (h > 1.0f) {
            int boosted = (int)((float)n * fminf(h, 4.0f));
            n = boosted < RDP_SUBDIV_DENSE_MAX ? boosted : RDP_SUBDIV_DENSE_MAX;
        }
    }
    return n;
}

// Splits the triangle into n x n congruent ones (row k from the apex holds
// 2k + 1) and submits each on slots 128-130.
static void rdpSubmitSplit(const RdpTriCtx &c, const float x[3], const float y[3], int n) {
    // Steps along the two edges from the apex. Neighbouring pieces compute a shared point with the
    // same formula and inputs, so their edges meet exactly; n = 1 reproduces the whole triangle.
    float bx = (x[1] - x[0]) / (float)n, by = (y[1] - y[0]) / (float)n;
    float cx = (x[2] - x[0]) / (float)n, cy = (y[2] - y[0]) / (float)n;
    // Point m of line k from the apex.
    auto px = [&](int k, int m) { return x[0] + bx * (float)(k - m) + cx * (float)m; };
    auto py = [&](int k, int m) { return y[0] + by * (float)(k - m) + cy * (float)m; };
    // The same three slots serve every piece, so all three vertices, and their q values, are
    // written again before each submission.
    auto submit = [&](int k0, int m0, int k1, int m1, int k2, int m2) {
        rdpEmitVertex(c, 0, px(k0, m0), py(k0, m0));
        rdpEmitVertex(c, 1, px(k1, m1), py(k1, m1));
        rdpEmitVertex(c, 2, px(k2, m2), py(k2, m2));
        gfx_sp_tri1(GFX_RECT_SLOT, GFX_RECT_SLOT + 1, GFX_RECT_SLOT + 2, true);
    };
    for (int k = 0; k < n; k++) {
        for (int m = 0; m <= k; m++) {
            submit(k, m, k + 1, m, k + 1, m + 1);
            // The inverted piece between two upright ones; the last position in a row has none.
            // For n = 3 the rows hold 1, 3 and 5 pieces, 9 in all.
            if (m < k) submit(k, m, k + 1, m + 1, k, m + 1);
        }
    }
}

void gfx_rdp_triangle(const uint32_t *words, int count) {
    rdpTriSwitches();
    bool pending = s_QvSkyPendingValid != 0;
    // Cleared before any early return, so a hint applies to the very next triangle even if that
    // one is rejected and can never attach to a later one.
    s_QvSkyPendingValid = 0;
    uint32_t w0 = words[0], w1 = words[1];
    uint32_t op = w0 >> 24;
    bool hasShade = (op & 4u) != 0, hasTex = (op & 2u) != 0;
    // Opcode 0xCE has the shade and texture bits, so it needs 8 + 16 + 16 = 40 words. The depth
    // block counts towards the length, but its values are not read.
    int need = RDP_EDGE_WORDS + (hasShade ? RDP_BLOCK_WORDS : 0) + (hasTex ? RDP_BLOCK_WORDS : 0) +
               ((op & 1u) ? RDP_DEPTH_WORDS : 0);
    if (count < need) return;

    uint8_t tile = (uint8_t)((w0 >> 16) & 7u);
    int lft = (int)((w0 >> 23) & 1u);
    // The y values are signed quarter pixels, yl in the low 14 bits of its word: shifting left
    // then right by 18 extends its sign. A raw 7 is 1.75 pixels.
    int32_t ylRaw = (int32_t)(w0 << 18) >> 18, ymRaw = (int32_t)w1 >> 16, yhRaw = (int16_t)(w1 & 0xFFFFu);
    float YL = (float)ylRaw * 0.25f, YM = (float)ymRaw * 0.25f, YH = (float)yhRaw * 0.25f;
    const float k16 = 1.0f / 65536.0f;
    float XL = (float)(int32_t)words[2] * k16, DxLDy = (float)(int32_t)words[3] * k16;
    float XH = (float)(int32_t)words[4] * k16, DxHDy = (float)(int32_t)words[5] * k16;
    float XM = (float)(int32_t)words[6] * k16, DxMDy = (float)(int32_t)words[7] * k16;
    const RGBA &fill = rdp.fill_color;
    if (sDumpJarn && sLinesFirst < RDP_LINES_FIRST) {
        sLinesFirst++;
        fprintf(stderr, "rdptri: op=%02x tile=%d yh=%d ym=%d yl=%d xh=%d xl=%d xm=%d\n", op, tile, yhRaw, ymRaw, ylRaw,
                (int32_t)words[4] >> 16, (int32_t)words[2] >> 16, (int32_t)words[6] >> 16);
    }
    if (sDumpJarn && op != 0xCEu && sLinesVariant < RDP_LINES_VARIANT) {
        sLinesVariant++;
        fprintf(stderr, "rdptri variant op=%02x yh=%d ym=%d yl=%d xh=%d xm=%d xl=%d fill=%d,%d,%d\n", op, yhRaw, ymRaw,
                ylRaw, (int32_t)words[4] >> 16, (int32_t)words[6] >> 16, (int32_t)words[2] >> 16, fill.r, fill.g,
                fill.b);
    }
    if (sLogFrame >= 0 && (long)num_dls == sLogFrame)
        fprintf(stderr,
                "rdpF%u: op=%02x lft=%d yh=%.1f ym=%.1f yl=%.1f xh=%.1f dxh=%.2f xm=%.1f dxm=%.2f xl=%.1f dxl=%.2f\n",
                num_dls, op, lft, YH, YM, YL, XH, DxHDy, XM, DxMDy, XL, DxLDy);
    // No height, or upside down: nothing to fill. No renderer state has been changed yet, so
    // returning here needs no restoring.
    if (YH >= YL) {
        if (sDumpJarn && sLinesReject < RDP_LINES_REJECT) {
            sLinesReject++;
            fprintf(stderr, "rdptri REJECT yl<=yh: op=%02x yh=%d ym=%d yl=%d\n", op, yhRaw, ymRaw, ylRaw);
        }
        return;
    }

    // The outline; the H and M edges' x values are given at scanline y0.
    float y0 = floorf(YH);
    float px[5], py[5];
    // Points run from the H edge's top across to the M edge, down the M and L edges, and back to
    // the H edge's bottom. With YH = 10.25, XH = 50 and a slope of 2, the scanline is 10 and the
    // first x is 50.5.
    px[0] = XH + DxHDy * (YH - y0), py[0] = YH;
    bool lowerHalf = YL > YM + 0.5f;
    if (YM > YH + 0.5f) {
        px[1] = XM + DxMDy * (YH - y0), py[1] = YH;
        if (lowerHalf)
            px[2] = XL, py[2] = YM;
        else
            px[2] = px[1], py[2] = py[1];
    } else {
        // The upper part is half a pixel high or less, so the M edge is dropped and the outline
        // starts on the L edge's x.
        px[1] = px[2] = XL;
        py[1] = py[2] = YH;
    }
    if (lowerHalf)
        px[3] = XL + DxLDy * (YL - YM), py[3] = YL;
    else
        px[3] = XM + DxMDy * (YL - y0), py[3] = YL;
    px[4] = XH + DxHDy * (YL - y0), py[4] = YL;

    // The float-precise polygon, when the sky hint names an entry still there.
    bool useRing = false;
    if (pending && !sSkyQuant) {
        QvSkyEntry &e = s_QvSkyRingBuf[s_QvSkyPendingSeq & (QV_SKY_RING_SIZE - 1)];
        // Both tests matter: full rejects an entry already drawn, the sequence number one that a
        // later push replaced.
        if (e.full && e.seq == s_QvSkyPendingSeq) {
            // Copied out, because the drawing below reads the attributes long after the slot has
            // been given up.
            s_QvSkyRing = e;
            e.full = 0; // used once
            useRing = true;
            for (int i = 0; i < QV_SKY_CORNERS; i++) px[i] = s_QvSkyRing.x[i], py[i] = s_QvSkyRing.y[i];
        }
    }
    if (sRingDbgOn)
        fprintf(stderr, "skyring F%u op=%02x pend=%d seq=%u ring=%d y0=%.3f y3=%.3f x3=%.3f\n", num_dls, op,
                pending ? 1 : 0, s_QvSkyPendingSeq, useRing ? 1 : 0, py[0], py[3], px[3]);

    // The command's planes, relative to (XH, YH): r g b a s t w.
    RdpAttrPlane cmd[7] = {};
    const uint32_t *block = words + RDP_EDGE_WORDS;
    if (hasShade) {
        for (int i = 0; i < 4; i++) cmd[i] = rdp_decode_plane(block, i);
        block += RDP_BLOCK_WORDS;
    }
    if (hasTex)
        for (int i = 0; i < 3; i++) cmd[4 + i] = rdp_decode_plane(block, i);

    RdpTriCtx base = {};
    base.has_shade = hasShade;
    base.has_tex = hasTex;
    base.uvmul = sUvMul;
    base.persw = sPersW != 0;
    base.pixdiv = sPixDiv && hasTex && !base.persw;
    base.qscale = 1.0f;
    // Ring planes are built in absolute coordinates, the command's relative to its H edge, so the
    // origin must match the source in use.
    base.xh = useRing ? 0.0f : XH;
    base.yh = useRing ? 0.0f : YH;

    if (useRing && sRingDbg > 1) {
        for (int i = 0; i < 3; i++) {
            const QvSkyEntry &r = s_QvSkyRing;
            float dx = r.x[i] - XH, dy = r.y[i] - YH;
            float S = planeAt(cmd[4], dx, dy), T = planeAt(cmd[5], dx, dy), Wq = planeAt(cmd[6], dx, dy);
            float iw = r.iw[i];
            fprintf(stderr,
                    "skyaudit F%u seq=%u op=%02x c%d xy=(%.2f,%.2f) shade ring=(%.0f,%.0f,%.0f,%.0f) "
                    "quant=(%.1f,%.1f,%.1f,%.1f) uv ring=(%.5f,%.5f) quant=(%.5f,%.5f) w ring=%.4g quant=%.4g\n",
                    num_dls, r.seq, op, i, r.x[i], r.y[i], r.r[i], r.g[i], r.b[i], r.a[i], planeAt(cmd[0], dx, dy),
                    planeAt(cmd[1], dx, dy), planeAt(cmd[2], dx, dy), planeAt(cmd[3], dx, dy),
                    iw != 0.0f ? r.sw[i] / iw : 0.0f, iw != 0.0f ? r.tw[i] / iw : 0.0f, Wq != 0.0f ? S / Wq : 0.0f,
                    Wq != 0.0f ? T / Wq : 0.0f, iw, Wq);
        }
    }

    uint64_t combine = rdp.combine_mode;
    if (!hasShade && !hasTex) gfx_rect_force_combine(0x8008000u); // the corners carry the fill colour
    uint8_t firstTile = rdp.first_tile_index;
    gfx_rect_set_first_tile(tile);
    XYWidthHeight viewport = rdp.viewport;
    gfx_rect_full_viewport();
    uint32_t geometry = rsp.geometry_mode;
    // The area test below keeps both windings, so no mode bits, culling among them, may stay set
    // for these triangles.
    rsp.geometry_mode = 0;
    // These flags describe the triangles submitted in the loop and must be set before the first
    // gfx_sp_tri1 and cleared after the last, or later geometry would be taken for sky.
    qv_sky_tri_active = 1;
    qv_sky_persw_active = base.persw && hasTex && sNoPersp;
    qv_sky_pixdiv_active = base.pixdiv;

    bool attrsShown = false;
    for (int t = 0; t < 3; t++) {
        const int at[3] = {0, t + 1, t + 2};
        float x[3] = {px[at[0]], px[at[1]], px[at[2]]}, y[3] = {py[at[0]], py[at[1]], py[at[2]]};
        float area2 = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
        // Drops the collapsed members of the fan, such as those from a repeated corner or a
        // missing half, whichever way they wind.
        if (area2 > -RDP_AREA_MIN && area2 < RDP_AREA_MIN) continue;
        RdpTriCtx c = base;
        RdpAttrPlane planes[7];
        const RdpAttrPlane *use = cmd;
        if (useRing) {
            const QvSkyEntry &r = s_QvSkyRing;
            const float *values[7] = {r.r, r.g, r.b, r.a, r.sw, r.tw, r.iw};
            for (int i = 0; i < 7; i++) {
                const float *a = values[i];
                // Planes are fitted anew for each fan triangle, since the attributes of four
                // corners need not lie on one plane. Neighbours still agree along their shared
                // edge, where both interpolate between the same two corners.
                planes[i] = rdp_plane_from_pts(x[0], y[0], a[at[0]], x[1], y[1], a[at[1]], x[2], y[2], a[at[2]]);
            }
            use = planes;
        }
        c.pr = &use[0], c.pg = &use[1], c.pb = &use[2], c.pa = &use[3];
        c.ps = &use[4], c.pt = &use[5], c.pw = &use[6];
        int n = 1;
        if (c.pixdiv) {
            float wmax = 0.0f;
            for (int i = 0; i < 3; i++) wmax = fmaxf(wmax, fabsf(planeAt(*c.pw, x[i] - c.xh, y[i] - c.yh)));
            // Scales the largest corner w to 1: values of 8192, 16384 and 32768 become 0.25, 0.5
            // and 1. The tiny lower bound avoids dividing by zero when w vanishes at every corner.
            // No split is needed, as the division happens per pixel.
            c.qscale = wmax > 1e-30f ? 1.0f / wmax : 1.0f;
        } else {
            n = rdpSubdivisions(c, x, y);
        }
        rdpSubmitSplit(c, x, y, n);
        if (sDumpJarn && !attrsShown && sLinesAttrs < RDP_LINES_ATTRS) {
            attrsShown = true;
            sLinesAttrs++;
            // The slots hold the last piece submitted, so with a split these are not the corners
            // of the whole fan triangle.
            const LoadedVertex *v = &rsp.loaded_vertices[GFX_RECT_SLOT];
            fprintf(stderr, "rdptri attrs: rgba=%d,%d,%d,%d uv=%.1f,%.1f / %.1f,%.1f / %.1f,%.1f\n", v[0].color.r,
                    v[0].color.g, v[0].color.b, v[0].color.a, v[0].u / 32.0f, v[0].v / 32.0f, v[1].u / 32.0f,
                    v[1].v / 32.0f, v[2].u / 32.0f, v[2].v / 32.0f);
        }
    }

    qv_sky_tri_active = qv_sky_persw_active = qv_sky_pixdiv_active = 0;
    rsp.geometry_mode = geometry;
    rdp.viewport = viewport;
    // The viewport was assigned directly, so the change has to be flagged for the renderer to take
    // up the restored one.
    rdp.viewport_or_scissor_changed = true;
    gfx_rect_set_first_tile(firstTile);
    gfx_rect_force_combine(combine);
}
