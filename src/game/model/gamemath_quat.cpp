// Quaternions and the spline and interpolation weights, in the game's order
// of evaluation.
#include "game/model/gamemath.h"

#include <math.h>

// Beyond this the two rotations are taken as parallel and blended linearly.
#define GAMEMATH_SLERP_PARALLEL 0.99999f

// --- Interpolation -------------------------------------------------------------------

coord3d *vec3Lerp(const coord3d *a, const coord3d *b, f32 t, coord3d *result) {
    // Each component is read before it is written, so result may be a or b. The weight is not
    // clamped, and values outside 0 to 1 extrapolate.
    for (int i = 0; i < 3; i++) result->f[i] = a->f[i] + (b->f[i] - a->f[i]) * t;
    return result;
}

// The Catmull-Rom weights of the four points.
static void gmCatmullRomWeights(f32 t, f32 w[4]) {
    // The weights sum to 1. At t = 0 they are 0, 1, 0, 0 and at t = 1 they are 0, 0, 1, 0; halfway
    // they are -0.0625, 0.5625, 0.5625, -0.0625.
    f32 t2 = t * t;
    f32 t3 = t2 * t;
    w[0] = t2 - (t + t3) / 2.0f;
    w[1] = 1.5f * t3 - 2.5f * t2 + 1.0f;
    w[2] = 2.0f * t2 - 1.5f * t3 + 0.5f * t;
    w[3] = (t3 - t2) / 2.0f;
}

static f32 gmWeighted(const f32 w[4], f32 p0, f32 p1, f32 p2, f32 p3) {
    return w[0] * p0 + w[1] * p1 + w[2] * p2 + w[3] * p3;
}

// Runs from p1 at t = 0 to p2 at t = 1. The outer points only shape the slopes, which at p1 is (p2
// - p0) / 2.
f32 scalarCatmullRomInterp(f32 p0, f32 p1, f32 p2, f32 p3, f32 t) {
    f32 w[4];
    gmCatmullRomWeights(t, w);
    return gmWeighted(w, p0, p1, p2, p3);
}

void coord3dCatmullRomInterp(const coord3d *p0, const coord3d *p1, const coord3d *p2, const coord3d *p3, f32 t,
                             coord3d *result) {
    f32 w[4];
    gmCatmullRomWeights(t, w);
    for (int i = 0; i < 3; i++) result->f[i] = gmWeighted(w, p0->f[i], p1->f[i], p2->f[i], p3->f[i]);
}

void coord3dCubicSplineInterp(const coord3d *prev, const coord3d *start, const coord3d *end, const coord3d *next,
                              f32 t, f32 k, coord3d *result) {
    // Here k sets how strongly the neighbours pull on the slopes: the slope at start is k * (end -
    // prev). A k of 0.5 gives the Catmull-Rom weights above, and 0 starts and stops with no slope.
    f32 t2 = t * t;
    f32 t3 = t2 * t;
    f32 w[4] = {
        (2.0f * t2 - t - t3) * k,
        (2.0f - k) * t3 + (k - 3.0f) * t2 + 1.0f,
        (3.0f - 2.0f * k) * t2 + (k - 2.0f) * t3 + k * t,
        (t3 - t2) * k,
    };
    for (int i = 0; i < 3; i++) result->f[i] = gmWeighted(w, prev->f[i], start->f[i], end->f[i], next->f[i]);
}

// Takes the end values p0 and p1 and the slopes m0 and m1 there. At t = 0.5 the weights are 0.5,
// 0.5, 0.125 and -0.125.
f32 scalarCubicHermiteInterp(f32 p0, f32 p1, f32 m0, f32 m1, f32 t) {
    f32 t2 = t * t;
    f32 t3 = t2 * t;
    f32 h = 2.0f * t3 - 3.0f * t2 + 1.0f;
    return h * p0 + (1.0f - h) * p1 + (t3 - 2.0f * t2 + t) * m0 + (t3 - t2) * m1;
}

// --- Quaternions ---------------------------------------------------------------------------

// From half angles: X applied first, then Y, then Z.
static void gmQuatFromHalfAngles(f32 hx, f32 hy, f32 hz, quatf *q) {
    // The same order as matrix_4x4_set_rotation_around_xyz, so quaternion_to_matrix gives the same
    // rotation as that function for equal angles.
    f32 cx = cosf(hx), sx = sinf(hx);
    f32 cy = cosf(hy), sy = sinf(hy);
    f32 cz = cosf(hz), sz = sinf(hz);
    q->w = cz * cx * cy + sz * sx * sy;
    q->x = cz * cy * sx - sz * cx * sy;
    q->y = cx * sy * cz + cy * sx * sz;
    q->z = sz * cx * cy - cz * sx * sy;
}

void quaternion_set_rotation_around_xyz(const s16 angles[3], quatf *q) {
    gmQuatFromHalfAngles((f32)angles[0] * GAMEMATH_S16_ANGLE_TO_RAD * 0.5f,
                         (f32)angles[1] * GAMEMATH_S16_ANGLE_TO_RAD * 0.5f,
                         (f32)angles[2] * GAMEMATH_S16_ANGLE_TO_RAD * 0.5f, q);
}

void quaternion_set_rotation_around_xyzf(const coord3d *angles, quatf *q) {
    gmQuatFromHalfAngles(angles->x * 0.5f, angles->y * 0.5f, angles->z * 0.5f, q);
}

void quaternion_set_rotation_around_x(f32 angle, quatf *q) {
    // A quaternion holds the half angle: a turn of pi about x gives w near 0 and x = 1.
    f32 h = angle / 2.0f;
    *q = {cosf(h), sinf(h), 0.0f, 0.0f};
}

void quaternion_set_rotation_around_y(f32 angle, quatf *q) {
    f32 h = angle / 2.0f;
    *q = {cosf(h), 0.0f, sinf(h), 0.0f};
}

void quaternion_set_rotation_around_z(f32 angle, quatf *q) {
    f32 h = angle / 2.0f;
    *q = {cosf(h), 0.0f, 0.0f, sinf(h)};
}

void quaternion_to_matrix(const quatf *q, Mtxf *m) {
    f32 w = q->w, x = q->x, y = q->y, z = q->z;
    // Dividing by the squared length lets q have any length but zero: {2, 0, 0, 0} gives k = 0.5
    // and still the identity.
    f32 k = 2.0f / (w * w + x * x + y * y + z * z);
    matrix_4x4_set_identity(m);
    m->m[0][0] = 1.0f - (y * y + z * z) * k;
    m->m[0][1] = (w * z + x * y) * k;
    m->m[0][2] = (x * z - w * y) * k;
    m->m[1][0] = (x * y - w * z) * k;
    m->m[1][1] = 1.0f - (z * z + x * x) * k;
    m->m[1][2] = (w * x + y * z) * k;
    m->m[2][0] = (x * z + w * y) * k;
    m->m[2][1] = (y * z - w * x) * k;
    m->m[2][2] = 1.0f - (x * x + y * y) * k;
}

void quaternion_to_transform_matrix(const coord3d *pos, const quatf *q, Mtxf *m) {
    // This must run first, because it resets the translation.
    quaternion_to_matrix(q, m);
    matrix_4x4_set_position(pos, m);
}

// Expects a pure rotation in the 3x3 part; scale would distort the result. Translation is ignored.
void quaternion_from_matrix(const Mtxf *m, quatf *q) {
    const f32(*a)[4] = m->m;
    // For a rotation this sum is 4 * w * w. The identity gives 4, so r = 2 and w = 1.
    f32 trace = a[0][0] + a[1][1] + a[2][2] + 1.0f;
    if (trace > 0.0f) {
        f32 r = sqrtf(trace);
        f32 s = 0.5f / r;
        q->w = r / 2.0f;
        q->x = (a[1][2] - a[2][1]) * s;
        q->y = (a[2][0] - a[0][2]) * s;
        q->z = (a[0][1] - a[1][0]) * s;
        return;
    }
    // With w at or near 0, the largest diagonal element picks the component to solve first, which
    // keeps r away from 0. Half a turn about y has diagonal -1, 1, -1, so i = 1, r = 2 and y = 1.
    int i = a[0][0] < a[1][1] ? 1 : 0;
    if (a[2][2] > a[i][i]) i = 2;
    // Taking j and k in cyclic order after i keeps the sign of w right for each choice of i.
    int j = (i + 1) % 3;
    int k = (j + 1) % 3;
    f32 v[3];
    f32 r = sqrtf(a[i][i] - a[j][j] - a[k][k] + 1.0f);
    f32 s = 0.5f / r;
    v[i] = r / 2.0f;
    q->w = (a[j][k] - a[k][j]) * s;
    v[j] = (a[i][j] + a[j][i]) * s;
    v[k] = (a[i][k] + a[k][i]) * s;
    q->x = v[0];
    q->y = v[1];
    q->z = v[2];
}

// Applies rhs first, then lhs, in step with matrix_4x4_multiply.
void quaternion_multiply(const quatf *lhs, const quatf *rhs, quatf *result) {
    // Copies let result be either input, which the in-place form relies on.
    quatf l = *lhs, r = *rhs;
    result->w = l.w * r.w - l.x * r.x - l.y * r.y - l.z * r.z;
    result->x = l.w * r.x + r.w * l.x + l.y * r.z - l.z * r.y;
    result->y = l.w * r.y + r.w * l.y + l.z * r.x - l.x * r.z;
    result->z = l.w * r.z + r.w * l.z + l.x * r.y - l.y * r.x;
}

void quaternion_multiply_in_place(const quatf *lhs, quatf *rhs) { quaternion_multiply(lhs, rhs, rhs); }

static f32 gmQuatDot(const quatf *a, const quatf *b) { return a->w * b->w + a->x * b->x + a->y * b->y + a->z * b->z; }

// A quaternion and its negative are the same rotation, so flipping q2 changes only the way a blend
// travels.
void quaternion_ensure_shortest_path(const quatf *q1, quatf *q2) {
    if (gmQuatDot(q1, q2) < 0.0f) *q2 = {-q2->w, -q2->x, -q2->y, -q2->z};
}

// Does not choose the shorter way itself: callers run quaternion_ensure_shortest_path first if
// they want it. Inputs should be unit length.
void quaternion_slerp(const quatf *q1, const quatf *q2, f32 t, quatf *result) {
    f32 d = gmQuatDot(q1, q2);
    quatf a = *q1, b = *q2;
    // Here b is almost -a, and the sine below would be near 0. Blending toward -b avoids the
    // division and ends on the same rotation as q2.
    if (d < -GAMEMATH_SLERP_PARALLEL) {
        f32 u = 1.0f - t;
        *result = {a.w * u - b.w * t, a.x * u - b.x * t, a.y * u - b.y * t, a.z * u - b.z * t};
    } else if (d > GAMEMATH_SLERP_PARALLEL) {
        f32 u = 1.0f - t;
        *result = {a.w * u + b.w * t, a.x * u + b.x * t, a.y * u + b.y * t, a.z * u + b.z * t};
    } else {
        // The tests above keep d inside the range of acosf and sa clear of 0. At 90 degrees and t
        // = 0.5, both weights are about 0.707.
        f32 angle = acosf(d);
        f32 sa = sinf(angle);
        f32 s1 = sinf((1.0f - t) * angle);
        f32 s2 = sinf(t * angle);
        *result = {a.w * s1 / sa + b.w * s2 / sa, a.x * s1 / sa + b.x * s2 / sa, a.y * s1 / sa + b.y * s2 / sa,
                   a.z * s1 / sa + b.z * s2 / sa};
    }
}

void quaternion_slerp_from_identity(const quatf *q, f32 t, quatf *result) {
    quatf a = *q;
    f32 wAbs = fabsf(a.w);
    // Starts from whichever of 1 and -1 shares the sign of w, so the path is the short one and t =
    // 1 still lands on q itself.
    f32 g = a.w < 0.0f ? -1.0f : 1.0f;
    if (wAbs > GAMEMATH_SLERP_PARALLEL) {
        *result = {(1.0f - t) * g + a.w * t, a.x * t, a.y * t, a.z * t};
        return;
    }
    f32 angle = acosf(wAbs);
    f32 sa = sinf(angle);
    f32 st = sinf(t * angle);
    f32 su = sinf((1.0f - t) * angle);
    *result = {a.w * st / sa + g * su / sa, a.x * st / sa, a.y * st / sa, a.z * st / sa};
}

// Gives the axis times the half angle, with w = 0. A w beyond 1 in size makes acosf return NaN, so
// q has to be unit length.
void quaternion_log(const quatf *q, quatf *out) {
    f32 a = acosf(q->w);
    f32 s = sinf(a);
    if (s != 0.0f) {
        *out = {0.0f, q->x * a / s, q->y * a / s, q->z * a / s};
    } else {
        *out = {0.0f, 0.0f, 0.0f, 0.0f};
    }
}

// Undoes quaternion_log. The w of q is ignored, and a zero vector gives the identity instead of 0
// / 0.
void quaternion_exp(const quatf *q, quatf *out) {
    f32 a = sqrtf(q->x * q->x + q->y * q->y + q->z * q->z);
    if (a != 0.0f) {
        f32 s = sinf(a);
        *out = {cosf(a), q->x * s / a, q->y * s / a, q->z * s / a};
    } else {
        *out = {1.0f, 0.0f, 0.0f, 0.0f};
    }
}

void quaternion_squad_control_point(const quatf *q0, const quatf *q1, const quatf *q2, quatf *result) {
    // Negating x, y and z inverts a unit quaternion, so q1 must be one.
    quatf inv = {q1->w, -q1->x, -q1->y, -q1->z};
    quatf p0, p2, l0, l2;
    quaternion_multiply(&inv, q0, &p0);
    quaternion_multiply(&inv, q2, &p2);
    quaternion_log(&p0, &l0);
    quaternion_log(&p2, &l2);
    // Averages the two steps away from q1, negated and halved again. When q0 and q2 lie evenly on
    // either side of q1 the logs cancel, and the control point is q1 itself.
    quatf e = {-(l0.w + l2.w) / 4.0f, -(l0.x + l2.x) / 4.0f, -(l0.y + l2.y) / 4.0f, -(l0.z + l2.z) / 4.0f};
    quatf x;
    quaternion_exp(&e, &x);
    quaternion_multiply(q1, &x, result);
}

void quaternion_squad_blend(const quatf *keyA, const quatf *ctrlA, const quatf *ctrlB, const quatf *keyB, f32 t,
                            quatf *result) {
    // The second key and control may be negated below, so copies are used and the caller's values
    // stay as they are.
    quatf kb = *keyB, cb = *ctrlB, keys, ctrls;
    quaternion_ensure_shortest_path(keyA, &kb);
    quaternion_slerp(keyA, &kb, t, &keys);
    quaternion_ensure_shortest_path(ctrlA, &cb);
    quaternion_slerp(ctrlA, &cb, t, &ctrls);
    quaternion_ensure_shortest_path(&keys, &ctrls);
    // The weight is 0 at both ends, so the curve meets the keys there, and peaks at 0.5 halfway,
    // where the controls pull most.
    quaternion_slerp(&keys, &ctrls, 2.0f * t * (1.0f - t), result);
}

// Covers the stretch from q1 to q2. The next stretch computes its first control point from the
// same three keys as c2 here, so both sides of a key agree.
void quaternion_squad(const quatf *q0, const quatf *q1, const quatf *q2, const quatf *q3, f32 t, quatf *result) {
    quatf c1, c2;
    quaternion_squad_control_point(q0, q1, q2, &c1);
    quaternion_squad_control_point(q1, q2, q3, &c2);
    quaternion_squad_blend(q1, &c1, &c2, q2, t, result);
}
