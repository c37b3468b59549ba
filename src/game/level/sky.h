// Sky, clouds and water: each player view's backdrop, built every frame from
// the current environment's cloud and water planes, and the two builders
// that turn its projected polygons into sky-ring entries and pre-rasterised
// triangle commands.
#pragma once

#include "console/gbi.h"
#include "game/model/gamemath.h"

// A vertex before projection: the plane point times the sky scale, its
// texture coordinates and its colour.
typedef struct SkyRelated18 {
    f32 unk00, unk04, unk08;  // position x, y, z
    f32 unk0c, unk10;         // texture s, t
    u8 r, g, b, a;
} SkyRelated18;

// A projected vertex. Screen x and y are quarter pixels.
typedef struct SkyRelated38 {
    f32 unk00, unk04, unk08, unk0c;  // clip-space x, y, z, w
    f32 r, g, b, a;                  // colour, 0 to 255
    f32 unk20, unk24;                // s, t
    f32 unk28, unk2c;                // screen x, y
    f32 unk30;                       // depth, 0 to 32767
    f32 unk34;                       // inverse w
} SkyRelated38;

// Advances the texture scroll; once per game tick.
void skyTick(void);
// Draws the sky of the current player's view.
Gfx *skyRender(Gfx *gdl);

// The vertical picture shift in pixels.
f32 skyConcavityPixels(void);
// The world direction (length 100) through a screen point given as offsets
// from the view's top-left.
void skyGetWorldPosFromScreenPos(f32 x, f32 y, coord3d *out);
// Intersects a direction with the cloud plane: 1 when it points up or level.
// The fraction (0 steep near the eye, 1 at the horizon) is stored either way.
s32 skyIsScreenCornerInSky(const coord3d *dir, coord3d *out, f32 *frac);
// The same with the water plane: 1 when it points down or level.
s32 skyIsCornerInWater(const coord3d *dir, coord3d *out, f32 *frac);
void skyChooseCloudVtxColour(SkyRelated18 *v, f32 frac);
void skyChooseWaterVtxColour(SkyRelated18 *v, f32 frac);
void skyProjectVertex(const SkyRelated18 *v, const Mtxf *m, u16 perspNorm, f32 sScale, f32 tScale, SkyRelated38 *out);

// 1 when the two screen positions are less than a quarter pixel apart.
s32 skyVerticesAreTheSame(const SkyRelated38 *a, const SkyRelated38 *b);
// One triangle: a ring entry, its hint, then the triangle command (40 words
// textured, 8 untextured), each word carried by a command of its own.
Gfx *skyRenderTri(Gfx *gdl, SkyRelated38 *p, SkyRelated38 *q, SkyRelated38 *r, f32 scale, s32 textured);
// The full-width sky quad: q0 and q1 the view's top corners, q2 the lower
// horizon point (on q0's side), q3 the other one.
Gfx *skyRenderFull(Gfx *gdl, SkyRelated38 *q0, SkyRelated38 *q1, SkyRelated38 *q2, SkyRelated38 *q3, f32 scale);

// Forgets the switches read and the probe counters (tests).
void skyResetForTest(void);
