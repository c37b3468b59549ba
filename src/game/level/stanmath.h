// Segment, ray and triangle intersection maths of the collision tests. The 2D
// routines work in the x-z plane (a coord2d holds x and z); the ray-triangle
// test runs in double precision on integer vertex coordinates.
#pragma once

#include "console/os.h"
#include "game/level/coord.h"
#include "game/model/vertex.h"

// Where a shot met the background.
typedef struct HitThing {
    coord3d hitpos;
    coord3d normal;
    Vertex *vtx0;
    Vertex *vtx1;
    Vertex *vtx2;
    void *tricmd;
    s16 unk28;
    s16 texturenum;
    s16 tileformat;
    s16 tilesize;
} HitThing;

// The lowest and highest single-precision values, the "nothing met" distances.
#define STAN_FLT_MAX 3.4028235e38f

// 1 when b turns counter-clockwise from a, -1 clockwise. Collinear: -1 when b
// points backwards, 1 when it reaches beyond a, 0 when it ends on a.
s32 getRotationalDirectionBetween(const coord2d *a, const coord2d *b);
// Segments s1-e1 and s2-e2 meet; touching and collinear overlap count.
bool doSegmentsIntersect(f32 s1x, f32 s1z, f32 e1x, f32 e1z, f32 s2x, f32 s2z, f32 e2x, f32 e2z);
// Segment S-T crosses edge P-Q: both orientation products below threshold
// (1: touching counts, 0: only a proper crossing).
bool stanSegmentCrossesEdge(f32 sx, f32 sz, f32 tx, f32 tz, f32 px, f32 pz, f32 qx, f32 qz, s32 threshold);
// Fraction of s1-e1 at which its line meets the line of s2-e2, in [0, 1];
// 1 for parallel lines or a meeting behind s1.
f32 calculateSegmentIntersectionFraction(const coord2d *s1, const coord2d *e1, const coord2d *s2, const coord2d *e2);
// Signed distance of p from the line a-b (|p - b| when a = b).
f32 stanGetSignedPointLineDistance(f32 ax, f32 az, f32 bx, f32 bz, f32 px, f32 pz);
f32 distBetweenPoints2d(const coord2d *o, const coord2d *p);
// The projection of p falls strictly inside a-b.
bool stanPointProjectsOntoEdge(f32 ax, f32 az, f32 bx, f32 bz, f32 px, f32 pz);
// How far a circle (x = radius, y, z = centre) moves along unit direction d
// before its rim touches q; STAN_FLT_MAX when it never does.
f32 pointLineDistanceWithRadius(const coord3d *circle, const coord2d *d, const coord2d *q);
// Fraction (0 to 1) of movement v the circle travels before it touches a-b.
f32 calculateRayToSegmentIntersectionNormalized(const coord3d *circle, const coord2d *a, const coord2d *b,
                                                const coord2d *v);
// Ray from start through line point along dir against triangle v0-v1-v2
// placed at offset; fills hitpos, normal and texturenum on a hit.
bool intersectRayTriangle(const Vertex *v0, const Vertex *v1, const Vertex *v2, const coord3d *offset,
                          const coord3d *start, const coord3d *linepoint, const coord3d *dir, HitThing *hit);
