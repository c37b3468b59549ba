// Float matrices and their fixed-point forms. Each element is computed in the
// order written beside the function's contract, one rounding per operation.
#include "game/model/gamemath.h"

#include <math.h>
#include <string.h>

#include <xmmintrin.h>

// Below this the rotation has lost its Y-Z plane and the X angle is taken as 0.
#define GAMEMATH_GIMBAL_EPSILON 1.9073486e-6f
// Turns the radians taken by matrix_4x4_align into the degrees handed to guAlignF.
#define GAMEMATH_DEG_PER_RAD 57.295776f
#define GAMEMATH_DEPTH_SCALE_MAX 0xFFFF
#define GAMEMATH_DEPTH_SCALE_NUMERATOR 131072.0f
#define GAMEMATH_FIXED_ONE 65536.0f

// Entry 0 scales columns 0 to 2 and entry 1 scales column 3. The setters below change entry 0
// alone.
f32 g_FixedPointScale[2] = {GAMEMATH_FIXED_ONE, GAMEMATH_FIXED_ONE};
// There is one slot, so push and pop pairs must not nest: a second push would store the unit scale
// over the caller's factor.
f32 g_FixedPointScaleSaved = GAMEMATH_FIXED_ONE;

// --- Rounding ---------------------------------------------------------------------

// Truncation toward zero; values of 2^23 and more are already whole.
static f32 gmTruncF(f32 v) {
    // The negated test is also true for NaN, so NaN, infinities and large values come back
    // unchanged and never reach the integer conversion.
    if (!(fabsf(v) < 8388608.0f)) return v;
    return (f32)guTruncF(v);
}

// Truncation already rounds negative values up, so just a positive value with a fraction needs the
// extra 1: 2.25 gives 2, then 3, while -2.25 stays at -2.
f32 ceilFloat(f32 v) {
    f32 t = gmTruncF(v);
    return (v > 0.0f && t != v) ? t + 1.0f : t;
}

// There is no large-value shortcut as in ceilFloat, so v has to fit an s32.
s32 ceilFloatToInt(f32 v) {
    s32 t = guTruncF(v);
    return (v > 0.0f && (f32)t != v) ? t + 1 : t;
}

// The mirror of ceilFloat: a negative value with a fraction steps down, so -2.25 gives -2, then
// -3, and 2.25 stays at 2.
f32 floorFloat(f32 v) {
    f32 t = gmTruncF(v);
    return (v < 0.0f && t != v) ? t - 1.0f : t;
}

// As with ceilFloatToInt, v has to fit an s32.
s32 floorFloatToInt(f32 v) {
    s32 t = guTruncF(v);
    return (v < 0.0f && (f32)t != v) ? t - 1 : t;
}

// This is sqrt(tan(halfAngle) + 1): 1 for no bend and about 1.414 at a quarter of pi. A tangent
// below -1 makes the root NaN.
f32 modelGetBendStretchScale(f32 halfAngle) { return sqrtf(sinf(halfAngle) / cosf(halfAngle) + 1.0f); }

// --- Matrices ---------------------------------------------------------------------------

void matrix_4x4_set_identity(Mtxf *m) {
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) m->m[r][c] = r == c ? 1.0f : 0.0f;
    }
}

void matrix_4x4_copy(const Mtxf *src, Mtxf *dst) { memcpy(dst, src, sizeof *dst); }

// Vectors are rows here, so the product applies rhs first and lhs second. The result must be a
// separate matrix, because its elements are written while both inputs are still being read.
void matrix_4x4_multiply(const Mtxf *lhs, const Mtxf *rhs, Mtxf *result) {
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            result->m[r][c] = lhs->m[0][c] * rhs->m[r][0] + lhs->m[1][c] * rhs->m[r][1] +
                              lhs->m[2][c] * rhs->m[r][2] + lhs->m[3][c] * rhs->m[r][3];
        }
    }
}

void matrix_4x4_multiply_in_place(const Mtxf *lhs, Mtxf *rhs) {
    // The product is built in a local because matrix_4x4_multiply cannot write over its own input.
    Mtxf out;
    matrix_4x4_multiply(lhs, rhs, &out);
    *rhs = out;
}

// Both inputs are taken as affine: their column 3 is never read and counts as 0, 0, 0, 1. As in
// the full product, the result must not be one of the inputs.
void matrix_4x4_multiply_homogeneous(const Mtxf *lhs, const Mtxf *rhs, Mtxf *result) {
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 3; c++) {
            f32 v = lhs->m[0][c] * rhs->m[r][0] + lhs->m[1][c] * rhs->m[r][1] + lhs->m[2][c] * rhs->m[r][2];
            // Row 3 is the one row of rhs whose implied last element is 1, so it alone picks up
            // the translation of lhs.
            result->m[r][c] = r == 3 ? v + lhs->m[3][c] : v;
        }
        result->m[r][3] = r == 3 ? 1.0f : 0.0f;
    }
}

void matrix_4x4_multiply_homogeneous_in_place(const Mtxf *lhs, Mtxf *rhs) {
    Mtxf out;
    matrix_4x4_multiply_homogeneous(lhs, rhs, &out);
    *rhs = out;
}

// Reads just the five elements of p that matrix_4x4_set_projection fills, and takes m as affine.
// The result must not be m, since column 2 is overwritten before m's column 2 is read again for
// column 3.
void matrix_4x4_multiply_by_projection(const Mtxf *p, const Mtxf *m, Mtxf *result) {
    for (int r = 0; r < 4; r++) {
        result->m[r][0] = p->m[0][0] * m->m[r][0];
        result->m[r][1] = p->m[1][1] * m->m[r][1];
        result->m[r][2] = p->m[2][2] * m->m[r][2];
        // The implied 1 at the end of m's row 3 brings in p's depth offset; the other rows have 0
        // there.
        if (r == 3) result->m[r][2] = result->m[r][2] + p->m[3][2];
        result->m[r][3] = p->m[2][3] * m->m[r][2];
    }
}

// Leaves out the translation, so it suits directions; matrix_4x4_transform_vector is the one for
// points.
void matrix_4x4_rotate_vector(const Mtxf *m, const coord3d *v, coord3d *result) {
    // The local keeps v intact until all three sums are done, which lets the in-place form pass
    // the same vector twice.
    coord3d out;
    for (int c = 0; c < 3; c++) out.f[c] = m->m[0][c] * v->x + m->m[1][c] * v->y + m->m[2][c] * v->z;
    *result = out;
}

void mtx4RotateVecInPlace(const Mtxf *m, coord3d *v) { matrix_4x4_rotate_vector(m, v, v); }

// Treats v as a point with a fourth component of 1. Column 3 is not read and there is no
// perspective divide.
void matrix_4x4_transform_vector(const Mtxf *m, const coord3d *v, coord3d *result) {
    coord3d out;
    for (int c = 0; c < 3; c++)
        out.f[c] = m->m[0][c] * v->x + m->m[1][c] * v->y + m->m[2][c] * v->z + m->m[3][c];
    *result = out;
}

void mtx4TransformVecInPlace(const Mtxf *m, coord3d *v) { matrix_4x4_transform_vector(m, v, v); }

// Rows 0-2 of a rotation (no translation, column 3 of an affine matrix).
static void gmSetRotationRows(Mtxf *m, const f32 rows[3][3]) {
    // Starting from the identity wipes any translation, so a position has to be set after this
    // call. Callers collect their rows in a local array first, which lets a source matrix also be
    // the destination.
    matrix_4x4_set_identity(m);
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) m->m[r][c] = rows[r][c];
    }
}

// A positive angle turns +y toward +z: at a quarter turn (0, 1, 0) becomes (0, 0, 1).
void matrix_4x4_set_rotation_around_x(f32 angle, Mtxf *m) {
    f32 s = sinf(angle), c = cosf(angle);
    const f32 rows[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, c, s}, {0.0f, -s, c}};
    gmSetRotationRows(m, rows);
}

// A positive angle turns +z toward +x, hence the minus sign in row 0 instead of row 2.
void matrix_4x4_set_rotation_around_y(f32 angle, Mtxf *m) {
    f32 s = sinf(angle), c = cosf(angle);
    const f32 rows[3][3] = {{c, 0.0f, -s}, {0.0f, 1.0f, 0.0f}, {s, 0.0f, c}};
    gmSetRotationRows(m, rows);
}

// A positive angle turns +x toward +y.
void matrix_4x4_set_rotation_around_z(f32 angle, Mtxf *m) {
    f32 s = sinf(angle), c = cosf(angle);
    const f32 rows[3][3] = {{c, s, 0.0f}, {-s, c, 0.0f}, {0.0f, 0.0f, 1.0f}};
    gmSetRotationRows(m, rows);
}

void matrix_4x4_set_position_and_rotation_around_y(const coord3d *pos, f32 angle, Mtxf *m) {
    // The rotation must come first, because it resets row 3 to zero.
    matrix_4x4_set_rotation_around_y(angle, m);
    matrix_4x4_set_position(pos, m);
}

// The rows are the product of the three single-axis rotations with X applied first, then Y, then
// Z. Row 0 shows it: X leaves the x axis alone, Y gives (cy, 0, -sy), and Z gives (cz * cy, sz *
// cy, -sy).
void matrix_4x4_set_rotation_around_xyz(const coord3d *angles, Mtxf *m) {
    f32 cx = cosf(angles->x), sx = sinf(angles->x);
    f32 cy = cosf(angles->y), sy = sinf(angles->y);
    f32 cz = cosf(angles->z), sz = sinf(angles->z);
    const f32 rows[3][3] = {
        {cz * cy, sz * cy, -sy},
        {sy * sx * cz - cx * sz, sy * sx * sz + cx * cz, sx * cy},
        {cx * cz * sy + sx * sz, sy * cx * sz - sx * cz, cy * cx},
    };
    gmSetRotationRows(m, rows);
}

void matrix_4x4_set_position_and_rotation_around_xyz(const coord3d *pos, const coord3d *angles, Mtxf *m) {
    matrix_4x4_set_rotation_around_xyz(angles, m);
    matrix_4x4_set_position(pos, m);
}

void matrix_4x4_get_rotation_around_xyz(const Mtxf *m, coord3d *angles) {
    // In the matrix built above these elements are sx * cy and cx * cy, so n is |cos y|. As n is
    // not negative, Y comes back between -90 and 90 degrees: an input Y of 120 returns as 60, with
    // X and Z each half a turn away.
    f32 n = sqrtf(m->m[1][2] * m->m[1][2] + m->m[2][2] * m->m[2][2]);
    if (n > GAMEMATH_GIMBAL_EPSILON) {
        angles->x = atan2f(m->m[1][2], m->m[2][2]);
        angles->y = atan2f(-m->m[0][2], n);
        angles->z = atan2f(m->m[0][1], m->m[0][0]);
    } else {
        // With cos y near 0, X and Z turn about the same axis and only their combination is known.
        // X is fixed at 0, which leaves row 1 as (-sz, cz, 0), and Z is read from there.
        angles->x = 0.0f;
        angles->y = atan2f(-m->m[0][2], n);
        angles->z = atan2f(-m->m[1][0], m->m[1][1]);
    }
}

void matrix_4x4_set_identity_and_position(const coord3d *pos, Mtxf *m) {
    matrix_4x4_set_identity(m);
    matrix_4x4_set_position(pos, m);
}

// Writes three elements and leaves the rest alone, so m must already hold its rotation and column
// 3.
void matrix_4x4_set_position(const coord3d *pos, Mtxf *m) {
    m->m[3][0] = pos->x;
    m->m[3][1] = pos->y;
    m->m[3][2] = pos->z;
}

// Multiplies m[r][c] for r in [r0, r1), c in [c0, c1) by s.
static void gmScaleBlock(Mtxf *m, f32 s, int r0, int r1, int c0, int c1) {
    for (int r = r0; r < r1; r++) {
        for (int c = c0; c < c1; c++) m->m[r][c] = m->m[r][c] * s;
    }
}

// Works on row 0 of the array, which is where the x axis lands, so vectors are stretched along x
// before the rest of the matrix applies.
void matrix_column_1_scalar_multiply(f32 s, Mtxf *m) { gmScaleBlock(m, s, 0, 1, 0, 3); }
void matrix_column_2_scalar_multiply(f32 s, Mtxf *m) { gmScaleBlock(m, s, 1, 2, 0, 3); }
// Includes the column 3 element of row 2, unlike the _2 form; on an affine matrix that element is
// 0 and both give the same result.
void matrix_column_3_scalar_multiply(f32 s, Mtxf *m) { gmScaleBlock(m, s, 2, 3, 0, 4); }
void matrix_column_3_scalar_multiply_2(f32 s, Mtxf *m) { gmScaleBlock(m, s, 2, 3, 0, 3); }
void matrix_scalar_multiply(f32 s, Mtxf *m) { gmScaleBlock(m, s, 0, 3, 0, 4); }
// Scales ahead of the rotation, so the translation in row 3 keeps its size.
void matrix_scalar_multiply_2(f32 s, Mtxf *m) { gmScaleBlock(m, s, 0, 3, 0, 3); }
// Works on column 2 over all four rows, so it scales the resulting z, translation included.
void matrix_row_3_scalar_multiply(f32 s, Mtxf *m) { gmScaleBlock(m, s, 0, 4, 2, 3); }
// Covers row 3 as well, so the scale acts after the whole transform and the translation grows with
// it.
void matrix_scalar_multiply_3(f32 s, Mtxf *m) { gmScaleBlock(m, s, 0, 4, 0, 3); }

// The side, up and back axes of a view along dir: f = -dir / |dir|,
// s = (up x f) / |up x f|, u = (f x s) / |f x s|.
static void gmViewBasis(const coord3d *dir, const coord3d *up, coord3d *s, coord3d *u, coord3d *f) {
    // The direction must not be zero or parallel to up, or a length of 0 divides below. Up need
    // not be unit or perpendicular: dir (0, 0, -1) with up (0, 1, 0) gives f (0, 0, 1), s (1, 0,
    // 0) and u (0, 1, 0).
    f32 len = sqrtf(dir->x * dir->x + dir->y * dir->y + dir->z * dir->z);
    f->x = -dir->x / len;
    f->y = -dir->y / len;
    f->z = -dir->z / len;
    s->x = up->y * f->z - up->z * f->y;
    s->y = up->z * f->x - up->x * f->z;
    s->z = up->x * f->y - up->y * f->x;
    len = sqrtf(s->x * s->x + s->y * s->y + s->z * s->z);
    s->x = s->x / len;
    s->y = s->y / len;
    s->z = s->z / len;
    u->x = f->y * s->z - f->z * s->y;
    u->y = f->z * s->x - f->x * s->z;
    u->z = f->x * s->y - f->y * s->x;
    // Both f and s are unit and perpendicular, so u is already close to unit length; this removes
    // the rounding left over.
    len = sqrtf(u->x * u->x + u->y * u->y + u->z * u->z);
    u->x = u->x / len;
    u->y = u->y / len;
    u->z = u->z / len;
}

static f32 gmDot(const coord3d *a, const coord3d *b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

// Builds the world-to-view matrix: the axes fill the columns, so each output component is a dot
// product with one axis. Points ahead of the eye get a negative z.
void matrix_4x4_set_lookat(Mtxf *m, const coord3d *eye, const coord3d *forward, const coord3d *up) {
    coord3d s, u, f;
    gmViewBasis(forward, up, &s, &u, &f);
    const coord3d *axes[3] = {&s, &u, &f};
    for (int c = 0; c < 3; c++) {
        for (int r = 0; r < 3; r++) m->m[r][c] = axes[c]->f[r];
        // Moves the eye to the origin. With the eye at (0, 0, 5) looking along -z, the z entry is
        // -5, so the world origin lands at z = -5.
        m->m[3][c] = -gmDot(axes[c], eye);
        m->m[c][3] = 0.0f;
    }
    m->m[3][3] = 1.0f;
}

// The target must differ from the eye, as their difference becomes the view direction.
void matrix_4x4_set_lookat_target(Mtxf *m, const coord3d *eye, const coord3d *target, const coord3d *up) {
    coord3d forward = {{target->x - eye->x, target->y - eye->y, target->z - eye->z}};
    matrix_4x4_set_lookat(m, eye, &forward, up);
}

// The opposite of matrix_4x4_set_lookat: the axes fill the rows and the position is stored as it
// is, giving object-to-world. The object's own -z axis points along dir.
void matrix_4x4_set_basis_and_position(Mtxf *m, const coord3d *pos, const coord3d *dir, const coord3d *up) {
    coord3d s, u, f;
    gmViewBasis(dir, up, &s, &u, &f);
    const coord3d *axes[3] = {&s, &u, &f};
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) m->m[r][c] = axes[r]->f[c];
        m->m[r][3] = 0.0f;
    }
    for (int c = 0; c < 3; c++) m->m[3][c] = pos->f[c];
    m->m[3][3] = 1.0f;
}

void matrix_4x4_set_basis_and_position_target(Mtxf *m, const coord3d *pos, const coord3d *target, const coord3d *up) {
    coord3d dir = {{target->x - pos->x, target->y - pos->y, target->z - pos->z}};
    matrix_4x4_set_basis_and_position(m, pos, &dir, up);
}

u16 matrix_4x4_calc_depth_scale(f32 near, f32 far) {
    // At a sum of 2 the quotient is 65536, one more than a u16 holds, so such sums take the
    // maximum directly.
    if (near + far <= 2.0f) return GAMEMATH_DEPTH_SCALE_MAX;
    u16 v = (u16)guTruncF(GAMEMATH_DEPTH_SCALE_NUMERATOR / (near + far));
    // Sums above 131072 truncate to 0 and are raised to 1. A near of 10 and a far of 1000 give
    // 129.
    return v == 0 ? 1 : v;
}

// Takes fovy in radians. View z of -near maps to depth -1 and -far to +1 after the divide by w.
// Near must differ from far, and fovy and aspect must not be 0.
void matrix_4x4_set_projection(Mtxf *m, u16 *depthScale, f32 fovy, f32 aspect, f32 near, f32 far, f32 scale) {
    f32 half = fovy / 2.0f;
    f32 k = cosf(half) / sinf(half);
    // This factor multiplies every nonzero element, so it cancels in the divide by w.
    f32 s = GAMEMATH_FIXED_ONE * scale;
    memset(m, 0, sizeof *m);
    m->m[0][0] = k / aspect * s;
    m->m[1][1] = k * s;
    m->m[2][2] = (far + near) / (near - far) * s;
    m->m[2][3] = -s;
    m->m[3][2] = 2.0f * near * far / (near - far) * s;
    if (depthScale) *depthScale = matrix_4x4_calc_depth_scale(near, far);
}

// Column 2 is minus the normalised axis, so the matrix carries (x, y, z) onto (0, 0, -1), and the
// angle sets the roll about it. Axis (0, 0, 1) with angle 0 gives the diagonal -1, 1, -1.
void matrix_4x4_set_rotation_axis_angle(Mtxf *m, f32 angle, f32 x, f32 y, f32 z) {
    guNormalize(&x, &y, &z);
    f32 s = sinf(angle), c = cosf(angle);
    f32 n = sqrtf(x * x + z * z);
    // An axis along y has no x-z part to divide by, so the result is the identity whatever the
    // angle.
    if (n == 0.0f) {
        matrix_4x4_set_identity(m);
        return;
    }
    f32 t = 1.0f / n;
    const f32 rows[3][3] = {
        {(-z * c - y * x * s) * t, (z * s - x * c * y) * t, -x},
        {s * n, n * c, -y},
        {(x * c - z * s * y) * t, (-x * s - z * c * y) * t, -z},
    };
    gmSetRotationRows(m, rows);
}

void matrix_4x4_align(Mtxf *m, f32 angle, f32 x, f32 y, f32 z) { guAlignF(m->m, angle * GAMEMATH_DEG_PER_RAD, x, y, z); }

// Transposes the 3x3 part, which is the inverse for a pure rotation without scale. The translation
// is dropped.
void matrix_4x4_set_rotation_inverse(const Mtxf *rotation, Mtxf *out) {
    const f32 rows[3][3] = {
        {rotation->m[0][0], rotation->m[1][0], rotation->m[2][0]},
        {rotation->m[0][1], rotation->m[1][1], rotation->m[2][1]},
        {rotation->m[0][2], rotation->m[1][2], rotation->m[2][2]},
    };
    gmSetRotationRows(out, rows);
}

void matrix_4x4_normalize_rotation(const Mtxf *m, Mtxf *out) {
    // Divides the transpose by the squared length of column 0, which inverts a rotation with one
    // uniform scale. At scale 2, k is 1/4 and the elements come out at half size. A zero column
    // divides by 0.
    f32 k = 1.0f / (m->m[0][0] * m->m[0][0] + m->m[1][0] * m->m[1][0] + m->m[2][0] * m->m[2][0]);
    f32 rows[3][3];
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) rows[r][c] = m->m[c][r] * k;
    }
    gmSetRotationRows(out, rows);
}

// out row 3 = -(m's translation carried through out's 3x3 part).
static void gmInverseTranslation(const Mtxf *m, Mtxf *out) {
    // Needs the 3x3 part of out finished first, and m's translation still intact.
    for (int c = 0; c < 3; c++)
        out->m[3][c] = -(m->m[3][0] * out->m[0][c] + m->m[3][1] * out->m[1][c] + m->m[3][2] * out->m[2][c]);
}

// For a rotation with uniform scale. The first step clears row 3 of out, so out must not be m.
void matrix_4x4_set_inverse_rotation_and_translation(const Mtxf *m, Mtxf *out) {
    matrix_4x4_normalize_rotation(m, out);
    gmInverseTranslation(m, out);
}

// Also handles uneven scale and shear. Column 3 is not read, and out must not be m for the same
// reason as above.
void matrix_4x4_invert_affine(const Mtxf *m, Mtxf *out) {
    const f32(*a)[4] = m->m;
    f32 d = a[0][0] * a[1][1] * a[2][2] + a[0][1] * a[1][2] * a[2][0] + a[1][0] * a[0][2] * a[2][1] -
            a[0][2] * a[1][1] * a[2][0] - a[0][1] * a[1][0] * a[2][2] - a[0][0] * a[1][2] * a[2][1];
    // A flattened matrix has d = 0 and no inverse, so callers must not pass one.
    f32 k = 1.0f / d;
    // out[r][c] = cofactor(c, r) / d.
    const f32 rows[3][3] = {
        {(a[1][1] * a[2][2] - a[1][2] * a[2][1]) * k, (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * k,
         (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * k},
        {(a[1][2] * a[2][0] - a[1][0] * a[2][2]) * k, (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * k,
         (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * k},
        {(a[1][0] * a[2][1] - a[1][1] * a[2][0]) * k, (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * k,
         (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * k},
    };
    gmSetRotationRows(out, rows);
    gmInverseTranslation(m, out);
}

// The arguments run down the columns: a, d, g is the first column of the matrix with rows a b c, d
// e f, g h i.
f32 matrix_3x3_determinant(f32 a, f32 d, f32 g, f32 b, f32 e, f32 h, f32 c, f32 f, f32 i) {
    return a * (e * i - h * f) - b * (i * d - f * g) + c * (h * d - e * g);
}

// Column order again: 1, 2, 3, 4 means rows 1 3 and 2 4, giving 4 - 6 = -2.
f32 matrix_2x2_determinant(f32 a, f32 c, f32 b, f32 d) { return a * d - b * c; }

// The signed minor of element (row, col) of the full matrix.
static f32 gmCofactor(const Mtxf *m, int row, int col) {
    f32 k[3][3];
    for (int r = 0, kr = 0; r < 4; r++) {
        if (r == row) continue;
        for (int c = 0, kc = 0; c < 4; c++) {
            if (c == col) continue;
            k[kr][kc++] = m->m[r][c];
        }
        // Advances only for kept rows, so dropping row 1 packs rows 0, 2 and 3 into 0, 1 and 2.
        kr++;
    }
    f32 minor = matrix_3x3_determinant(k[0][0], k[1][0], k[2][0], k[0][1], k[1][1], k[2][1], k[0][2], k[1][2], k[2][2]);
    return ((row + col) & 1) ? -minor : minor;
}

void matrix_4x4_calc_adjugate(const Mtxf *m, Mtxf *out) {
    for (int r = 0; r < 4; r++) {
        // Row and column are swapped on purpose, as the adjugate is the transpose of the
        // cofactors. Every call reads m, so out must be separate.
        for (int c = 0; c < 4; c++) out->m[r][c] = gmCofactor(m, c, r);
    }
}

// Expands along row 0; gmCofactor already carries the alternating signs.
f32 matrix_4x4_determinant(const Mtxf *m) {
    return m->m[0][0] * gmCofactor(m, 0, 0) + m->m[0][1] * gmCofactor(m, 0, 1) + m->m[0][2] * gmCofactor(m, 0, 2) +
           m->m[0][3] * gmCofactor(m, 0, 3);
}

void matrix_4x4_invert(const Mtxf *m, Mtxf *out) {
    matrix_4x4_calc_adjugate(m, out);
    // The determinant is taken from m after out has been filled, another reason the two must
    // differ. It must not be 0.
    f32 k = 1.0f / matrix_4x4_determinant(m);
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) out->m[r][c] = out->m[r][c] * k;
    }
}

void matrix_4x4_noop(void) {}

// --- Fixed point ---------------------------------------------------------------------------

void matrix_4x4_set_fixed_scale(f32 factor) { g_FixedPointScale[0] = GAMEMATH_FIXED_ONE * factor; }

// Until the pop, conversions scale columns 0 to 2 by 65536, whatever factor was set.
void matrix_4x4_push_unit_fixed_scale(void) {
    g_FixedPointScaleSaved = g_FixedPointScale[0];
    g_FixedPointScale[0] = GAMEMATH_FIXED_ONE;
}

void matrix_4x4_pop_fixed_scale(void) { g_FixedPointScale[0] = g_FixedPointScaleSaved; }

// Fractions are cut toward zero: at unit scale 1.5 becomes 98304. Scaled values have to fit an
// s32.
void matrix_4x4_f32_to_s32(const Mtxf *mf, Mtx *m) {
    const f32 *e = &mf->m[0][0];
    s32 w[16];
    for (int i = 0; i < 16; i += 2) {
        // Column 3 (the odd element of every second pair) keeps the unit scale.
        w[i] = guTruncF(e[i] * g_FixedPointScale[0]);
        // At i = 2 the index is 1 and e[3] gets the unit entry; at i = 4 it is 0 again and e[5] is
        // scaled like its neighbours.
        w[i + 1] = guTruncF(e[i + 1] * g_FixedPointScale[(i / 2) & 1]);
    }
    matrix_4x4_pack_s32(w, m);
}

// Divides by the current scale, so the factor must be the one in force when m was made, and not 0.
void matrix_4x4_s32_to_f32(const Mtx *m, Mtxf *mf) {
    s32 w[16];
    matrix_4x4_unpack_s32(m, w);
    f32 *e = &mf->m[0][0];
    for (int i = 0; i < 16; i += 2) {
        e[i] = (f32)w[i] / g_FixedPointScale[0];
        e[i + 1] = (f32)w[i + 1] / g_FixedPointScale[(i / 2) & 1];
    }
}

// Ignores g_FixedPointScale: all sixteen elements use 65536, so 0.25 becomes 16384.
void matrix_4x4_f32_to_fixed(const Mtxf *mf, s32 words[16]) {
    const f32 *e = &mf->m[0][0];
    for (int i = 0; i < 16; i++) words[i] = guTruncF(e[i] * GAMEMATH_FIXED_ONE);
}

void matrix_4x4_fixed_to_f32(const s32 words[16], Mtxf *mf) {
    f32 *e = &mf->m[0][0];
    // The reciprocal is an exact power of two, so rounding can come only from turning a large s32
    // into a float.
    for (int i = 0; i < 16; i++) e[i] = (f32)words[i] * (1.0f / GAMEMATH_FIXED_ONE);
}

void matrix_4x4_pack_s32(const s32 words[16], Mtx *m) { guPackFixed(words, m); }

void matrix_4x4_unpack_s32(const Mtx *m, s32 words[16]) { guUnpackFixed(m, words); }
