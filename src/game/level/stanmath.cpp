// Segment, ray and triangle intersection maths.
#include "game/level/stanmath.h"

#include <math.h>

s32 getRotationalDirectionBetween(const coord2d *a, const coord2d *b) {
    f32 l = a->x * b->y;
    f32 r = a->y * b->x;
    if (l > r) return 1;
    if (l < r) return -1;
    // Only collinear pairs get here. The signs of the products tell direction: a = (2, 0) with b =
    // (-1, 0) gives -2, so b points backwards. A zero b falls through both tests and gives 0, like
    // a point on a.
    if (a->x * b->x < 0.0f || a->y * b->y < 0.0f) return -1;
    if (b->x * b->x + b->y * b->y > a->x * a->x + a->y * a->y) return 1;
    return 0;
}

// ccw(O, U, W): the orientation of W seen along O-U.
static s32 stanCcw(f32 ox, f32 oz, f32 ux, f32 uz, f32 wx, f32 wz) {
    coord2d a = {ux - ox, uz - oz};
    coord2d b = {wx - ox, wz - oz};
    return getRotationalDirectionBetween(&a, &b);
}

bool stanSegmentCrossesEdge(f32 sx, f32 sz, f32 tx, f32 tz, f32 px, f32 pz, f32 qx, f32 qz, s32 threshold) {
    // Each product is -1 when the two ends lie on opposite sides, 1 when they share a side, and 0
    // when one end lies on the other segment. Both pairs must pass, since a line can separate P
    // and Q while the segment itself stops short of the edge.
    return stanCcw(sx, sz, tx, tz, px, pz) * stanCcw(sx, sz, tx, tz, qx, qz) < threshold &&
           stanCcw(px, pz, qx, qz, sx, sz) * stanCcw(px, pz, qx, qz, tx, tz) < threshold;
}

bool doSegmentsIntersect(f32 s1x, f32 s1z, f32 e1x, f32 e1z, f32 s2x, f32 s2z, f32 e2x, f32 e2z) {
    return stanSegmentCrossesEdge(s1x, s1z, e1x, e1z, s2x, s2z, e2x, e2z, 1);
}

f32 calculateSegmentIntersectionFraction(const coord2d *s1, const coord2d *e1, const coord2d *s2, const coord2d *e2) {
    f32 rx = e1->x - s1->x, rz = e1->y - s1->y;
    f32 qx = e2->x - s2->x, qz = e2->y - s2->y;
    // The denominator is the cross product of the two directions, so 0 means parallel. For s1 =
    // (0, 0), e1 = (4, 0), s2 = (1, -1), e2 = (1, 1) it is -8 and the numerator is -2, which gives
    // t = 0.25.
    f32 den = rz * qx - rx * qz;
    if (den == 0.0f) return 1.0f;
    f32 t = ((s2->y - s1->y) * qx - (s2->x - s1->x) * qz) / den;
    if (t < 0.0f) return 1.0f;
    return t < 1.0f ? t : 1.0f;
}

f32 stanGetSignedPointLineDistance(f32 ax, f32 az, f32 bx, f32 bz, f32 px, f32 pz) {
    f32 dx = bx - ax, dz = bz - az;
    f32 len = sqrtf(dx * dx + dz * dz);
    if (len == 0.0f) return sqrtf((px - bx) * (px - bx) + (pz - bz) * (pz - bz));
    // The sign depends on the order of a and b: with a = (0, 0), b = (4, 0) and p = (1, 3) the
    // result is -3, and swapping a and b makes it 3.
    return ((px - ax) * dz - (pz - az) * dx) / len;
}

f32 distBetweenPoints2d(const coord2d *o, const coord2d *p) {
    f32 dx = p->x - o->x, dz = p->y - o->y;
    return sqrtf(dx * dx + dz * dz);
}

bool stanPointProjectsOntoEdge(f32 ax, f32 az, f32 bx, f32 bz, f32 px, f32 pz) {
    f32 ex = bx - ax, ez = bz - az;
    // The dot product is left unscaled and compared with the squared edge length, which saves a
    // division. An edge of no length gives 0 and so fails.
    f32 u = (px - ax) * ex + (pz - az) * ez;
    return u > 0.0f && u < ex * ex + ez * ez;
}

f32 pointLineDistanceWithRadius(const coord3d *circle, const coord2d *d, const coord2d *q) {
    f32 r = circle->x;
    f32 wx = q->x - circle->y, wz = q->y - circle->z;
    // With d of length 1, c is the sideways distance of q from the centre's path, and the square
    // root of room is half the chord at that offset. Radius 1 and q 5 straight ahead give 5 - 1 =
    // 4.
    f32 c = d->x * wz - d->y * wx;
    f32 room = r * r - c * c;
    if (room < 0.0f) return STAN_FLT_MAX;
    f32 t = (d->x * wx + d->y * wz) - sqrtf(room);
    if (t >= 0.0f) return t;
    // A negative t means q is already inside the circle or behind it. With radius 2, a point 1
    // ahead gives t = -1 and blocks at once with 0, while a point 1 behind gives t = -3 and does
    // not block.
    return r * r >= c * c + t * t ? 0.0f : STAN_FLT_MAX;
}

f32 calculateRayToSegmentIntersectionNormalized(const coord3d *circle, const coord2d *a, const coord2d *b,
                                                const coord2d *v) {
    f32 len = sqrtf(v->x * v->x + v->y * v->y);
    if (len == 0.0f) return 1.0f;
    coord2d d = {v->x / len, v->y / len};
    f32 r = circle->x, kx = circle->y, kz = circle->z;
    coord2d pa = *a, pb = *b;
    f32 mx = pb.x - pa.x, mz = pb.y - pa.y;
    f32 m = sqrtf(mx * mx + mz * mz);
    f32 dist;
    if (m == 0.0f) {
        dist = pointLineDistanceWithRadius(circle, &d, &pb);
    } else {
        f32 nx = mz / m, nz = -mx / m;
        f32 ox = r * nx, oz = r * nz;
        // The edge is shifted by one radius towards the side the centre is on, so that the centre
        // can be treated as a point moving against the shifted edge.
        if ((kx - pa.x) * ox + (kz - pa.y) * oz < 0.0f) {
            ox = -ox;
            oz = -oz;
        }
        f32 ea = (pa.x + ox) * v->y - (pa.y + oz) * v->x;
        f32 eb = (pb.x + ox) * v->y - (pb.y + oz) * v->x;
        if (ea == eb) {
            f32 da = pointLineDistanceWithRadius(circle, &d, &pa);
            f32 db = pointLineDistanceWithRadius(circle, &d, &pb);
            dist = da < db ? da : db;
        } else {
            // Both branches leave ea as the larger value and n pointing against the movement. The
            // range test on ec and the sign of g - h below rely on this.
            if (ea > eb) {
                nx = -nx;
                nz = -nz;
            } else {
                coord2d sw = pa;
                pa = pb;
                pb = sw;
                f32 se = ea;
                ea = eb;
                eb = se;
            }
            f32 ec = kx * v->y - kz * v->x;
            if (ec > ea) {
                dist = pointLineDistanceWithRadius(circle, &d, &pa);
            } else if (ec < eb) {
                dist = pointLineDistanceWithRadius(circle, &d, &pb);
            } else {
                f32 g = (kx - pb.x) * nx + (kz - pb.y) * nz;
                f32 h = nx * (v->x + kx - pb.x) + nz * (v->y + kz - pb.y);
                if (g == h) return 1.0f;
                // g and h are the centre's distances from the edge line before and after the whole
                // movement. A centre at the origin with radius 1, moving by (8, 0) towards an edge
                // at x = 5, has g = 5 and h = -3, so dist = 4 * 8 / 8 = 4, half of the movement.
                dist = (g - r) * len / (g - h);
            }
        }
    }
    if (dist > len) return 1.0f;
    if (dist < 0.0f) return 0.0f;
    return dist / len;
}

bool intersectRayTriangle(const Vertex *v0, const Vertex *v1, const Vertex *v2, const coord3d *offset,
                          const coord3d *start, const coord3d *linepoint, const coord3d *dir, HitThing *hit) {
    f64 a[3], e1[3], e2[3], e12[3], d[3], l[3];
    for (int i = 0; i < 3; i++) {
        a[i] = (f64)v0->coord[i] + (f64)offset->f[i];
        e1[i] = (f64)v1->coord[i] - (f64)v0->coord[i];
        e2[i] = (f64)v2->coord[i] - (f64)v0->coord[i];
        e12[i] = (f64)v2->coord[i] - (f64)v1->coord[i];
        d[i] = dir->f[i];
        l[i] = linepoint->f[i];
    }
    f64 n[3] = {e1[1] * e12[2] - e1[2] * e12[1], e1[2] * e12[0] - e1[0] * e12[2], e1[0] * e12[1] - e1[1] * e12[0]};
    f64 den = n[0] * d[0] + n[1] * d[1] + n[2] * d[2];
    if (den == 0.0) return false;
    f64 s = ((n[0] * a[0] + n[1] * a[1] + n[2] * a[2]) - (n[0] * l[0] + n[1] * l[1] + n[2] * l[2])) / den;
    f64 h[3], p[3];
    for (int i = 0; i < 3; i++) {
        h[i] = l[i] + s * d[i];
        p[i] = h[i] - a[i];
    }
    // u from the first pair of axes that spans the triangle: (x, y), (y, z), (x, z).
    static const int kAxes[3][2] = {{0, 1}, {1, 2}, {0, 2}};
    f64 u = 0.0;
    bool solved = false;
    for (const auto &ax : kAxes) {
        int i = ax[0], j = ax[1];
        f64 det = e1[i] * e2[j] - e1[j] * e2[i];
        if (det != 0.0) {
            // The hit point is p = v * e1 + u * e2 relative to v0, and crossing it with e1 removes
            // v and leaves u.
            u = (e1[i] * p[j] - e1[j] * p[i]) / det;
            solved = true;
            break;
        }
    }
    if (!solved) return false;
    // This picks an axis on which e1 is not 0, so the division below is valid. A solved u
    // guarantees that one exists.
    int vi = v1->coord[0] != v0->coord[0] ? 0 : (v1->coord[1] == v0->coord[1] ? 2 : 1);
    f64 v = (p[vi] - u * e2[vi]) / e1[vi];
    f64 ahead = (h[0] - start->x) * d[0] + (h[1] - start->y) * d[1] + (h[2] - start->z) * d[2];
    // The test is written as a negated conjunction so that a NaN also counts as a miss. On a miss
    // hit is left untouched. Points behind start are refused even though the ray is set up from
    // linepoint.
    if (!(v >= 0.0 && u >= 0.0 && u + v <= 1.0 && ahead >= 0.0)) return false;
    for (int i = 0; i < 3; i++) {
        hit->hitpos.f[i] = (f32)h[i];
        hit->normal.f[i] = (f32)n[i];
    }
    hit->texturenum = 0;
    return true;
}
