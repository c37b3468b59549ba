// The sky's polygon builders. Each polygon goes out twice: as a float-precise
// entry of the renderer's sky ring, named by a no-op hint, and as one
// pre-rasterised console triangle (edges, shade, texture) whose 32-bit words
// each ride in a display-list command of their own, for when the ring entry
// is gone.
#include "game/level/sky.h"

#include "game/player/player.h"
#include "port_gfx_game.h"

#include <math.h>

#define SKY_HINT_W0 0xC0000000u
#define SKY_HINT_TAG 0x53590000u
#define SKY_WORD_FIRST 0xB4000000u  // first half of a 64-bit command word
#define SKY_WORD_SECOND 0xB2000000u // second half
#define SKY_WORD_LAST 0xB3000000u   // the command's very last word
#define SKY_CMD_TEXTURED 0xCEu      // shaded, textured, no depth
#define SKY_CMD_PLAIN 0xC8u         // edges only
#define SKY_LEFT_MAJOR (1u << 23)
#define SKY_SLOPE_MIN -1878.0f
#define SKY_SLOPE_MAX 1877.0f
#define SKY_SLOPE_STEPS 8192.0f // the edge stepper's slope precision
#define SKY_TEX_RANGE 32768.0f
#define SKY_EDGE_WORDS 8
#define SKY_BLOCK_WORDS 16
#define SKY_MAX_WORDS (SKY_EDGE_WORDS + 2 * SKY_BLOCK_WORDS)

// One attribute over the triangle: its start value and its change per pixel
// across (x), along the major edge (e) and down (y).
typedef struct SkyAttr {
    f32 v, dx, de, dy;
} SkyAttr;

// s15.16 fixed point, saturating.
static u32 skyFixed(f32 v) {
    if (v > 32767.9f) return 0x7FFFE680u;
    if (v < -32767.9f) return 0x80001980u;
    if (v != v) return 0; // never from real vertices; keeps the cast defined
    return (u32)(s32)(v * 65536.0f);
}

static f32 skyClampSlope(f32 s) {
    if (s < SKY_SLOPE_MIN) return SKY_SLOPE_MIN;
    if (s > SKY_SLOPE_MAX) return SKY_SLOPE_MAX;
    return s;
}

s32 skyVerticesAreTheSame(const SkyRelated38 *a, const SkyRelated38 *b) {
    f32 dx = a->unk28 - b->unk28, dy = a->unk2c - b->unk2c;
    return sqrtf(dx * dx + dy * dy) < 1.0f;
}

// The ring entry of n corners and its hint.
static Gfx *skyPushRing(Gfx *gdl, SkyRelated38 *const *v, s32 n) {
    f32 x[4], y[4], s[4], t[4], iw[4], r[4], g[4], b[4], a[4];
    for (s32 i = 0; i < n; i++) {
        x[i] = v[i]->unk28 / 4.0f;
        y[i] = v[i]->unk2c / 4.0f;
        s[i] = v[i]->unk20;
        t[i] = v[i]->unk24;
        iw[i] = v[i]->unk34;
        r[i] = v[i]->r;
        g[i] = v[i]->g;
        b[i] = v[i]->b;
        a[i] = v[i]->a;
    }
    u32 seq = qv_sky_push(n, x, y, s, t, iw, r, g, b, a, 1.0f);
    gdl->w0 = SKY_HINT_W0;
    gdl->w1 = SKY_HINT_TAG | (seq & 0xFFFFu);
    return gdl + 1;
}

// Per-pixel gradients of an attribute from its values at the sorted
// vertices; d holds dxM, dyM, dxL, dyL in quarter pixels and area is the
// sorted area.
static void skyGradients(f32 aH, f32 aM, f32 aL, const f32 *d, f32 area, f32 *ddx, f32 *ddy) {
    if (area == 0.0f) {
        *ddx = *ddy = 0.0f;
        return;
    }
    *ddx = 4.0f * ((aL - aH) * d[1] - (aM - aH) * d[3]) / 65536.0f / area;
    *ddy = 4.0f * ((aM - aH) * d[2] - (aL - aH) * d[0]) / 65536.0f / area;
}

// S, T and W of a vertex for the texture block.
static void skyTexValues(const SkyRelated38 *v, f32 wn, f32 *out) {
    f32 q = v->unk34 * wn;
    out[0] = v->unk20 * q;
    out[1] = v->unk24 * q;
    out[2] = 32767.0f * q;
}

// Brings S, T and W into the texture unit's range; dividing all three alike
// keeps S / W and T / W.
static void skyTexRange(SkyAttr *tex, f32 maxS, f32 maxT, f32 wn) {
    f32 ms = maxS + 2.0f * fabsf(tex[0].dx) + fabsf(tex[0].dy);
    f32 mt = maxT + 2.0f * fabsf(tex[1].dx) + fabsf(tex[1].dy);
    f32 mw = wn + 2.0f * fabsf(tex[2].dx) + fabsf(tex[2].dy);
    f32 m = fmaxf(ms, fmaxf(mt, mw)) / SKY_TEX_RANGE;
    if (m <= 1.0f) return;
    for (s32 i = 0; i < 3; i++) {
        tex[i].v /= m;
        tex[i].dx /= m;
        tex[i].de /= m;
        tex[i].dy /= m;
    }
}

// The console's 16-word attribute block: integer halves, then fraction
// halves, of the values, x gradients, edge gradients and y gradients, two
// attributes to a word.
static void skyPackBlock(u32 *w, const SkyAttr *at, s32 n) {
    for (s32 i = 0; i < SKY_BLOCK_WORDS; i++) w[i] = 0;
    for (s32 k = 0; k < n; k++) {
        const u32 f[4] = {skyFixed(at[k].v), skyFixed(at[k].dx), skyFixed(at[k].de), skyFixed(at[k].dy)};
        static const s32 base[4] = {0, 2, 8, 10};
        const s32 word = k >> 1, shift = (k & 1) ? 0 : 16;
        for (s32 j = 0; j < 4; j++) {
            w[base[j] + word] |= (f[j] >> 16) << shift;
            w[base[j] + 4 + word] |= (f[j] & 0xFFFFu) << shift;
        }
    }
}

// The edge words: command, flag and the three rows, then the three edges.
static void skyPackEdges(u32 *w, u32 cmd, s32 leftMajor, f32 yl, f32 ym, f32 yh, const f32 *x) {
    w[0] = cmd << 24 | (leftMajor ? SKY_LEFT_MAJOR : 0) | ((u32)(s32)yl & 0x3FFFu);
    w[1] = ((u32)(s32)ym & 0x3FFFu) << 16 | ((u32)(s32)yh & 0x3FFFu);
    for (s32 i = 0; i < 6; i++) w[2 + i] = skyFixed(x[i]);
}

// Each word in a command of its own; the last textured word ends the run.
static Gfx *skyEmitWords(Gfx *gdl, const u32 *w, s32 n, s32 textured) {
    for (s32 i = 0; i < n; i++) {
        u32 carrier = (i & 1) ? SKY_WORD_SECOND : SKY_WORD_FIRST;
        if (textured && i == n - 1) carrier = SKY_WORD_LAST;
        gdl->w0 = carrier;
        gdl->w1 = w[i];
        gdl++;
    }
    return gdl;
}

static f32 skyArea(const SkyRelated38 *p, const SkyRelated38 *q, const SkyRelated38 *r) {
    return ((q->unk2c - p->unk2c) * (r->unk28 - p->unk28) - (q->unk28 - p->unk28) * (r->unk2c - p->unk2c)) /
           65536.0f;
}

static f32 skyQuantize(f32 slope) { return truncf(slope * SKY_SLOPE_STEPS + 0.5f) / SKY_SLOPE_STEPS; }

static f32 skyShade(const SkyRelated38 *v, s32 c) {
    const f32 col[4] = {v->r, v->g, v->b, v->a};
    return col[c];
}

Gfx *skyRenderTri(Gfx *gdl, SkyRelated38 *p, SkyRelated38 *q, SkyRelated38 *r, f32 scale, s32 textured) {
    if (skyVerticesAreTheSame(p, q) || skyVerticesAreTheSame(q, r) || skyVerticesAreTheSame(p, r)) return gdl;
    f32 area = skyArea(p, q, r);
    if (area == 0.0f) return gdl;
    SkyRelated38 *ring[3] = {p, q, r};
    gdl = skyPushRing(gdl, ring, 3);

    // Sorted top to bottom; each swap turns the winding round.
    SkyRelated38 *v[3] = {p, q, r};
    for (s32 pass = 0; pass < 2; pass++) {
        for (s32 i = 0; i < 2 - pass; i++) {
            if (v[i]->unk2c > v[i + 1]->unk2c) {
                SkyRelated38 *t = v[i];
                v[i] = v[i + 1];
                v[i + 1] = t;
                area = -area;
            }
        }
    }
    const SkyRelated38 *H = v[0], *M = v[1], *L = v[2];
    const f32 dxhdy = skyClampSlope((L->unk28 - H->unk28) / (L->unk2c - H->unk2c));
    const f32 dxmdy = skyClampSlope((M->unk28 - H->unk28) / (M->unk2c - H->unk2c));
    const f32 dxldy = skyClampSlope((L->unk28 - M->unk28) / (L->unk2c - M->unk2c));
    const f32 row = H->unk2c / 4.0f;
    const f32 f = row - truncf(row);
    const f32 edges[6] = {M->unk28 / 4.0f, dxldy, H->unk28 / 4.0f - skyQuantize(dxhdy) * f, dxhdy,
                          H->unk28 / 4.0f - skyQuantize(dxmdy) * f, dxmdy};
    u32 w[SKY_MAX_WORDS];
    skyPackEdges(w, textured ? SKY_CMD_TEXTURED : SKY_CMD_PLAIN, area < 0.0f, L->unk2c, M->unk2c, H->unk2c, edges);
    if (!textured) return skyEmitWords(gdl, w, SKY_EDGE_WORDS, 0);

    const f32 d[4] = {M->unk28 - H->unk28, M->unk2c - H->unk2c, L->unk28 - H->unk28, L->unk2c - H->unk2c};
    SkyAttr shade[4], tex[3];
    for (s32 c = 0; c < 4; c++) {
        f32 aH = skyShade(H, c) + 0.5f, aM = skyShade(M, c) + 0.5f, aL = skyShade(L, c) + 0.5f;
        skyGradients(aH, aM, aL, d, area, &shade[c].dx, &shade[c].dy);
        shade[c].de = shade[c].dx * dxhdy + shade[c].dy;
        shade[c].v = aH - shade[c].de * f;
    }
    const f32 wn = 0.5f * (scale / 65536.0f) * fminf(H->unk0c, fminf(M->unk0c, L->unk0c));
    f32 sH[3], sM[3], sL[3];
    skyTexValues(H, wn, sH);
    skyTexValues(M, wn, sM);
    skyTexValues(L, wn, sL);
    for (s32 c = 0; c < 3; c++) {
        skyGradients(sH[c], sM[c], sL[c], d, area, &tex[c].dx, &tex[c].dy);
        tex[c].de = tex[c].dx * dxhdy + tex[c].dy;
        tex[c].v = sH[c] - tex[c].de * f;
    }
    skyTexRange(tex, fmaxf(fabsf(sH[0]), fmaxf(fabsf(sM[0]), fabsf(sL[0]))),
                fmaxf(fabsf(sH[1]), fmaxf(fabsf(sM[1]), fabsf(sL[1]))), wn);
    skyPackBlock(w + SKY_EDGE_WORDS, shade, 4);
    skyPackBlock(w + SKY_EDGE_WORDS + SKY_BLOCK_WORDS, tex, 3);
    return skyEmitWords(gdl, w, SKY_MAX_WORDS, 1);
}

Gfx *skyRenderFull(Gfx *gdl, SkyRelated38 *q0, SkyRelated38 *q1, SkyRelated38 *q2, SkyRelated38 *q3, f32 scale) {
    SkyRelated38 *q[4] = {q0, q1, q2, q3};
    for (s32 i = 0; i < 4; i++)
        for (s32 j = i + 1; j < 4; j++)
            if (skyVerticesAreTheSame(q[i], q[j])) return gdl;
    SkyRelated38 *ring[4] = {q0, q1, q3, q2}; // around the quad
    gdl = skyPushRing(gdl, ring, 4);

    // The view's side borders are the major and middle edges; the low edge
    // runs along the horizon from the higher horizon point down to the lower.
    const f32 left = getPlayer_c_screenleft(), width = getPlayer_c_screenwidth();
    const f32 drop = q2->unk2c - q3->unk2c;
    const s32 leftMajor = q1->unk28 > q0->unk28;
    f32 dxldy;
    if (leftMajor)
        dxldy = drop < 1.0f ? SKY_SLOPE_MIN : skyClampSlope(-width / (drop / 4.0f));
    else
        dxldy = drop < 1.0f ? SKY_SLOPE_MAX : skyClampSlope(width / (drop / 4.0f));
    const f32 nearSide = leftMajor ? left : left + width, farSide = leftMajor ? left + width : left;
    const f32 edges[6] = {farSide, dxldy, nearSide, 0.0f, farSide, 0.0f};
    u32 w[SKY_MAX_WORDS];
    skyPackEdges(w, SKY_CMD_TEXTURED, leftMajor, q2->unk2c, q3->unk2c, q0->unk2c, edges);

    SkyAttr shade[4], tex[3];
    for (s32 c = 0; c < 4; c++) {
        const f32 c0 = skyShade(q0, c), c2 = skyShade(q2, c);
        const f32 cFar = skyShade(q3, c) + (c0 - c2) * q3->unk2c / q2->unk2c;
        shade[c].v = c0;
        shade[c].dx = (cFar - c0) / ((q1->unk28 - q0->unk28) / 4.0f);
        shade[c].de = shade[c].dy = (c2 - c0) / ((q2->unk2c - q0->unk2c) / 4.0f);
    }

    const f32 wn = 0.5f * (scale / 65536.0f) * fminf(fminf(q0->unk0c, q1->unk0c), fminf(q2->unk0c, q3->unk0c));
    f32 st[4][3];
    f32 maxS = 0.0f, maxT = 0.0f;
    for (s32 i = 0; i < 4; i++) {
        skyTexValues(q[i], wn, st[i]);
        maxS = fmaxf(maxS, fabsf(st[i][0]));
        maxT = fmaxf(maxT, fabsf(st[i][1]));
    }
    // The texture plane through q0, q1 and q2, sorted by row (ties keep
    // that order).
    s32 o[3] = {0, 1, 2};
    f32 area = skyArea(q0, q1, q2);
    for (s32 pass = 0; pass < 2; pass++) {
        for (s32 i = 0; i < 2 - pass; i++) {
            if (q[o[i]]->unk2c > q[o[i + 1]]->unk2c) {
                s32 t = o[i];
                o[i] = o[i + 1];
                o[i + 1] = t;
                area = -area;
            }
        }
    }
    const SkyRelated38 *H = q[o[0]], *M = q[o[1]], *L = q[o[2]];
    const f32 d[4] = {M->unk28 - H->unk28, M->unk2c - H->unk2c, L->unk28 - H->unk28, L->unk2c - H->unk2c};
    for (s32 c = 0; c < 3; c++) {
        skyGradients(st[o[0]][c], st[o[1]][c], st[o[2]][c], d, area, &tex[c].dx, &tex[c].dy);
        tex[c].de = tex[c].dy;
        tex[c].v = st[o[0]][c];
    }
    skyTexRange(tex, maxS, maxT, wn);
    skyPackBlock(w + SKY_EDGE_WORDS, shade, 4);
    skyPackBlock(w + SKY_EDGE_WORDS + SKY_BLOCK_WORDS, tex, 3);
    return skyEmitWords(gdl, w, SKY_MAX_WORDS, 1);
}
