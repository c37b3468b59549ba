// The game's vector, matrix and quaternion library and its interpolation
// functions. Every peer of a net match must compute the same bits, so each
// formula is written in the order the game evaluates it (left to right, no
// fused multiply-add) with single-precision floats, sqrtf and the
// deterministic sinf, cosf, acosf and atan2f.
//
// Matrices are row-major with points as row vectors: rows 0-2 are the images
// of the X, Y and Z axes, row 3 the translation.
#pragma once

#include "console/os.h"
#include "libzorta/gu/gu.h"

typedef union coord3d {
    struct {
        f32 x, y, z;
    };
    f32 f[3];
} coord3d;

typedef struct coord2d {
    f32 x, y;
} coord2d;

// A collision diamond: four x, z points (a coord2d's y holds z).
typedef struct rect4f {
    coord2d points[4];
} rect4f;

typedef struct Mtxf {
    f32 m[4][4];
} Mtxf;

// A rotation quaternion.
typedef struct quatf {
    f32 w, x, y, z;
} quatf;

// Radians per unit of the game's 16-bit angles (65,536 to a turn).
#define GAMEMATH_S16_ANGLE_TO_RAD 9.58738e-5f

// --- Rounding and small trigonometry ---------------------------------------------
f32 ceilFloat(f32 v);
s32 ceilFloatToInt(f32 v);
f32 floorFloat(f32 v);
s32 floorFloatToInt(f32 v);
// sqrtf(tan(h) + 1), the joint-bending scale of the model code.
f32 modelGetBendStretchScale(f32 halfAngle);

// --- Matrices (results may not share memory with inputs unless in place) --------
void matrix_4x4_set_identity(Mtxf *m);
void matrix_4x4_copy(const Mtxf *src, Mtxf *dst);
// Transforming by result = transforming by rhs, then by lhs.
void matrix_4x4_multiply(const Mtxf *lhs, const Mtxf *rhs, Mtxf *result);
void matrix_4x4_multiply_in_place(const Mtxf *lhs, Mtxf *rhs);
// The affine product: column 3 becomes (0, 0, 0, 1).
void matrix_4x4_multiply_homogeneous(const Mtxf *lhs, const Mtxf *rhs, Mtxf *result);
void matrix_4x4_multiply_homogeneous_in_place(const Mtxf *lhs, Mtxf *rhs);
void matrix_4x4_multiply_by_projection(const Mtxf *p, const Mtxf *m, Mtxf *result);
void matrix_4x4_rotate_vector(const Mtxf *m, const coord3d *v, coord3d *result);
void mtx4RotateVecInPlace(const Mtxf *m, coord3d *v);
void matrix_4x4_transform_vector(const Mtxf *m, const coord3d *v, coord3d *result);
void mtx4TransformVecInPlace(const Mtxf *m, coord3d *v);
void matrix_4x4_set_rotation_around_x(f32 angle, Mtxf *m);
void matrix_4x4_set_rotation_around_y(f32 angle, Mtxf *m);
void matrix_4x4_set_rotation_around_z(f32 angle, Mtxf *m);
void matrix_4x4_set_position_and_rotation_around_y(const coord3d *pos, f32 angle, Mtxf *m);
// X applied first, then Y, then Z.
void matrix_4x4_set_rotation_around_xyz(const coord3d *angles, Mtxf *m);
void matrix_4x4_set_position_and_rotation_around_xyz(const coord3d *pos, const coord3d *angles, Mtxf *m);
// Euler angles in [0, 2pi) back from a rotation.
void matrix_4x4_get_rotation_around_xyz(const Mtxf *m, coord3d *angles);
void matrix_4x4_set_identity_and_position(const coord3d *pos, Mtxf *m);
void matrix_4x4_set_position(const coord3d *pos, Mtxf *m);
void matrix_column_1_scalar_multiply(f32 s, Mtxf *m);
void matrix_column_2_scalar_multiply(f32 s, Mtxf *m);
void matrix_column_3_scalar_multiply(f32 s, Mtxf *m);
void matrix_column_3_scalar_multiply_2(f32 s, Mtxf *m);
void matrix_scalar_multiply(f32 s, Mtxf *m);
void matrix_scalar_multiply_2(f32 s, Mtxf *m);
void matrix_row_3_scalar_multiply(f32 s, Mtxf *m);
void matrix_scalar_multiply_3(f32 s, Mtxf *m);
// A view matrix looking along forward from eye.
void matrix_4x4_set_lookat(Mtxf *m, const coord3d *eye, const coord3d *forward, const coord3d *up);
void matrix_4x4_set_lookat_target(Mtxf *m, const coord3d *eye, const coord3d *target, const coord3d *up);
// An object matrix: the transpose of the look-at rotation, placed at position.
void matrix_4x4_set_basis_and_position(Mtxf *m, const coord3d *pos, const coord3d *dir, const coord3d *up);
void matrix_4x4_set_basis_and_position_target(Mtxf *m, const coord3d *pos, const coord3d *target, const coord3d *up);
u16 matrix_4x4_calc_depth_scale(f32 near, f32 far);
void matrix_4x4_set_projection(Mtxf *m, u16 *depthScale, f32 fovy, f32 aspect, f32 near, f32 far, f32 scale);
void matrix_4x4_set_rotation_axis_angle(Mtxf *m, f32 angle, f32 x, f32 y, f32 z);
void matrix_4x4_align(Mtxf *m, f32 angle, f32 x, f32 y, f32 z);
void matrix_4x4_set_rotation_inverse(const Mtxf *rotation, Mtxf *out);
// The inverse of a rotation with uniform scale (no translation).
void matrix_4x4_normalize_rotation(const Mtxf *m, Mtxf *out);
void matrix_4x4_set_inverse_rotation_and_translation(const Mtxf *m, Mtxf *out);
// General affine inverse; a singular matrix is not checked.
void matrix_4x4_invert_affine(const Mtxf *m, Mtxf *out);
void matrix_4x4_calc_adjugate(const Mtxf *m, Mtxf *out);
f32 matrix_4x4_determinant(const Mtxf *m);
void matrix_4x4_invert(const Mtxf *m, Mtxf *out);
// A 3x3 matrix given column by column.
f32 matrix_3x3_determinant(f32 a, f32 d, f32 g, f32 b, f32 e, f32 h, f32 c, f32 f, f32 i);
f32 matrix_2x2_determinant(f32 a, f32 c, f32 b, f32 d);
void matrix_4x4_noop(void);

// --- Fixed point (s15.16, the console's split Mtx layout) -------------------------
// [0] scales the rotation and translation columns (65,536 x the world scale),
// [1] column 3 (always 65,536).
extern f32 g_FixedPointScale[2];
extern f32 g_FixedPointScaleSaved;

void matrix_4x4_set_fixed_scale(f32 factor);
// One level only: a second push overwrites the saved value.
void matrix_4x4_push_unit_fixed_scale(void);
void matrix_4x4_pop_fixed_scale(void);
void matrix_4x4_f32_to_s32(const Mtxf *mf, Mtx *m);
void matrix_4x4_s32_to_f32(const Mtx *m, Mtxf *mf);
void matrix_4x4_f32_to_fixed(const Mtxf *mf, s32 words[16]);
void matrix_4x4_fixed_to_f32(const s32 words[16], Mtxf *mf);
void matrix_4x4_pack_s32(const s32 words[16], Mtx *m);
void matrix_4x4_unpack_s32(const Mtx *m, s32 words[16]);

// --- Interpolation (t is the fraction between the middle two points) -------------
coord3d *vec3Lerp(const coord3d *a, const coord3d *b, f32 t, coord3d *result);
f32 scalarCatmullRomInterp(f32 p0, f32 p1, f32 p2, f32 p3, f32 t);
void coord3dCatmullRomInterp(const coord3d *p0, const coord3d *p1, const coord3d *p2, const coord3d *p3, f32 t,
                             coord3d *result);
void coord3dCubicSplineInterp(const coord3d *prev, const coord3d *start, const coord3d *end, const coord3d *next,
                              f32 t, f32 k, coord3d *result);
f32 scalarCubicHermiteInterp(f32 p0, f32 p1, f32 m0, f32 m1, f32 t);

// --- Quaternions ---------------------------------------------------------------------
void quaternion_set_rotation_around_xyz(const s16 angles[3], quatf *q);
void quaternion_set_rotation_around_xyzf(const coord3d *angles, quatf *q);
void quaternion_set_rotation_around_x(f32 angle, quatf *q);
void quaternion_set_rotation_around_y(f32 angle, quatf *q);
void quaternion_set_rotation_around_z(f32 angle, quatf *q);
// Works for a quaternion of any length.
void quaternion_to_matrix(const quatf *q, Mtxf *m);
void quaternion_to_transform_matrix(const coord3d *pos, const quatf *q, Mtxf *m);
void quaternion_from_matrix(const Mtxf *m, quatf *q);
void quaternion_multiply(const quatf *lhs, const quatf *rhs, quatf *result);
void quaternion_multiply_in_place(const quatf *lhs, quatf *rhs);
void quaternion_ensure_shortest_path(const quatf *q1, quatf *q2);
// Not normalised.
void quaternion_slerp(const quatf *q1, const quatf *q2, f32 t, quatf *result);
void quaternion_slerp_from_identity(const quatf *q, f32 t, quatf *result);
void quaternion_log(const quatf *q, quatf *out);
void quaternion_exp(const quatf *q, quatf *out);
void quaternion_squad_control_point(const quatf *q0, const quatf *q1, const quatf *q2, quatf *result);
void quaternion_squad_blend(const quatf *keyA, const quatf *ctrlA, const quatf *ctrlB, const quatf *keyB, f32 t,
                            quatf *result);
void quaternion_squad(const quatf *q0, const quatf *q1, const quatf *q2, const quatf *q3, f32 t, quatf *result);
