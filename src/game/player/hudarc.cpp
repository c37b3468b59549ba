// Vertex builders of the health and armour arcs and of the watch's round
// backdrop and rectangles, with the display lists that draw them.
#include "game/player/hud.h"

#include "detmath.h"

#include <math.h>
#include <string.h>

#define HUD_PI 3.14159265358979f
#define HUD_DEG2RAD (HUD_PI / 180.0f)
// The arcs' radii in model units: the inner edge and 6/5 of it outside.
#define HUD_ARC_INNER 520
#define HUD_ARC_OUTER 624
#define HUD_WATCH_RADIUS 520.0f

#define HUD_VTX_W0 0x04000000u
#define HUD_TRI4_W0 0xB1000000u
#define HUD_ENDDL_W0 0xB8000000u

static void hudVertex(Vertex *v, s32 x, s32 y, s32 z, u8 r, u8 g, u8 b, u8 a) {
    memset(v, 0, sizeof *v);
    v->coord[0] = (s16)x;
    v->coord[1] = (s16)y;
    v->coord[2] = (s16)z;
    v->rgba[0] = r;
    v->rgba[1] = g;
    v->rgba[2] = b;
    v->rgba[3] = a;
}

static s32 hudArcAlpha(s32 i, f32 value) {
    const f32 d = 8.0f * value;
    const s32 partial = HUD_ARC_ALPHA_DIM + (s32)(207.0f * (d - floorf(d)));
    if (i < 10) {
        if ((s32)d * 2 - 1 >= i) return 255;
        return i < (s32)(2.0f * d) ? partial : HUD_ARC_ALPHA_DIM;
    }
    const f32 e = 4.0f * (d - 5.0f);
    if (9.0f + e >= (f32)i) return 255;
    if ((s32)(e + 0.5f) + 9 < i || (s32)(d - 5.0f) * 2 + 8 >= i) return HUD_ARC_ALPHA_DIM;
    return partial;
}

void hudMakeDamageSegments(damage_display_val *vertices, s32 count, s32 side, f32 value) {
    for (s32 i = 0; i < HUD_ARC_SEGMENTS && 2 * i + 1 < count; i++) {
        const f32 theta = (f32)(s32)(142.5f - 5.0f * (f32)i) * HUD_DEG2RAD;
        const f32 s = sinf(theta), c = cosf(theta);
        s32 r = 255, g = 255, b = 255;
        if (side > 0) {
            r = (s32)(96.0f - 96.0f * c);
            g = (s32)(127.0f - 127.0f * c);
            b = 255;
        } else {
            r = 255;
            g = (s32)(127.0f - 127.0f * c);
            b = (s32)(32.0f - 32.0f * c);
        }
        const u8 a = (u8)hudArcAlpha(i, value);
        const s32 radii[2] = {HUD_ARC_OUTER, HUD_ARC_INNER};
        for (s32 k = 0; k < 2; k++) {
            const s32 x = (s32)(s * (f32)radii[k]) * side + 1;
            const s32 z = -(s32)(c * (f32)radii[k]);
            hudVertex(&vertices[2 * i + k], x, 0, z, (u8)r, (u8)g, (u8)b, a);
        }
    }
}

s32 hudArcSegmentDrawn(s32 i) { return i <= 8 ? (i % 2) == 0 : ((i - 1) % 4) != 0; }

static Gfx *hudLoadVertices(Gfx *gdl, const Vertex *v, s32 n, s32 first) {
    *gdl++ = Gfx{HUD_VTX_W0 | (u32)(n - 1) << 20 | (u32)first << 16 | (u32)(n * (s32)sizeof(Vertex)),
                 (u32)(uintptr_t)v};
    return gdl;
}

// Two triangles (a0, b0, c0) and (a1, b1, c1) of the loaded vertices.
static Gfx *hudTwoTriangles(Gfx *gdl, u32 a0, u32 b0, u32 c0, u32 a1, u32 b1, u32 c1) {
    *gdl++ = Gfx{HUD_TRI4_W0 | c1 << 4 | c0, b1 << 12 | a1 << 8 | b0 << 4 | a0};
    return gdl;
}

// The loaded vertices are the segment's outer and inner corner at its near
// end (0, 1) and at its far end (2, 3): the quad 0-1-3-2, split along the
// diagonal 1-2 as the watch's rectangles are.
Gfx *buildGaugeBarDL(Gfx *gdl, damage_display_val *vertices, s32 count) {
    for (s32 i = 0; i <= count / 2 - 2; i++) {
        gdl = hudLoadVertices(gdl, &vertices[2 * i], 4, 0);
        if (hudArcSegmentDrawn(i)) gdl = hudTwoTriangles(gdl, 0, 1, 2, 2, 1, 3);
    }
    *gdl++ = Gfx{HUD_ENDDL_W0, 0};
    return gdl;
}

s32 hudMakeWatchBackgroundVertices(WatchVertex *vertices, s32 count, f32 scale, s32 centre) {
    WatchVertex *v = vertices;
    if (centre) hudVertex(v++, 1, 0, 0, 0, 44, 0, 176);
    for (s32 i = 7; i <= count - 7; i += 2) {
        const f32 phi = (f32)i * HUD_PI / (f32)count;
        const s32 c = (s32)(scale * HUD_WATCH_RADIUS * sinf(phi));
        const s32 z = -(s32)(scale * HUD_WATCH_RADIUS * cosf(phi));
        const u8 g = (u8)(s32)(44.0f - 20.0f * cosf(phi));
        hudVertex(v++, c + 1, 0, z, 0, g, 0, 176);
        hudVertex(v++, 1 - c, 0, z, 0, g, 0, 176);
    }
    return count - 7 < 7 ? count : count - 7;
}

#define HUD_WATCH_STEPS 8

// vertices: the centre vertex (fan only) and then at least nine pairs.
Gfx *draw_watch_background(Gfx *gdl, WatchVertex *vertices, s32 spare, s32 fan) {
    (void)spare;
    if (fan) {
        // The centre in slot 0, two pairs in slots 1-4: a sector on each side.
        gdl = hudLoadVertices(gdl, vertices, 1, 0);
        for (s32 k = 0; k < HUD_WATCH_STEPS; k++) {
            gdl = hudLoadVertices(gdl, &vertices[1 + 2 * k], 4, 1);
            gdl = hudTwoTriangles(gdl, 0, 1, 3, 0, 4, 2);
        }
    } else {
        for (s32 k = 0; k < HUD_WATCH_STEPS; k++) {
            gdl = hudLoadVertices(gdl, &vertices[2 * k], 4, 0);
            gdl = hudTwoTriangles(gdl, 0, 1, 2, 2, 1, 3);
        }
    }
    *gdl++ = Gfx{HUD_ENDDL_W0, 0};
    return gdl;
}

WatchVertex *setup_watch_rectangles(WatchVertex *vertices, s32 x, s32 z, s32 width, s32 height, s32 xoffset,
                                    s32 zoffset) {
    const s32 x0 = x + xoffset, z0 = z + zoffset;
    hudVertex(&vertices[0], x0, 0, z0, 32, 112, 32, 240);
    hudVertex(&vertices[1], x0, 0, z0 + height, 32, 112, 32, 240);
    hudVertex(&vertices[2], x0 + width, 0, z0, 32, 112, 32, 240);
    hudVertex(&vertices[3], x0 + width, 0, z0 + height, 32, 112, 32, 240);
    return vertices + 4;
}

Gfx *draw_watch_rectangle(Gfx *gdl, WatchVertex *vertices) {
    gdl = hudLoadVertices(gdl, vertices, 4, 0);
    return hudTwoTriangles(gdl, 0, 1, 2, 2, 1, 3);
}
