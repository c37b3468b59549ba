/*
 * Solves line crossings in x and z by cross products; two of the functions take their edge from
 * getCollisionEdge_maybe, so they depend on the tile test run before them.
 */
#include "game/chr/chrgeom.h"

#include "game/level/stan.h"

s32 chrlvLineLineIntersection(const coord3d *a, const coord3d *b, const coord3d *origin, const coord3d *dir,
                              coord3d *out) {
    // origin + t dir = a + u (b - a), solved in x and z.
    f32 ex = b->x - a->x, ez = b->z - a->z;
    f32 den = dir->x * ez - dir->z * ex;
    *out = *origin;
    if (den == 0.0f) return 0;
    // t is unbounded, so the crossing may lie behind origin or beyond a and b. out may be origin
    // but not a or dir, which are read after it is written.
    f32 t = ((a->x - origin->x) * ez - (a->z - origin->z) * ex) / den;
    out->x = origin->x + dir->x * t;
    out->y = origin->y + dir->y * t;
    out->z = origin->z + dir->z * t;
    return 1;
}

s32 chrlvStanLineDirIntersection(const coord3d *point, const coord3d *dir, coord3d *out) {
    coord3d a, b;
    *out = *point;
    if (!getCollisionEdge_maybe(&a, &b)) return 0;
    coord3d flat = {{dir->x, 0.0f, dir->z}};
    if (!chrlvLineLineIntersection(&a, &b, point, &flat, out)) return 0;
    out->y = point->y;
    return 1;
}

void chrlvStanPointPointIntersection(const coord3d *from, const coord3d *dir, coord3d *point) {
    coord3d a, b;
    if (!getCollisionEdge_maybe(&a, &b)) return;
    const f32 den = dir->z * (b.x - a.x) - dir->x * (b.z - a.z);
    // Parallel to the edge: there is no crossing, so its first end.
    if (den == 0.0f) {
        *point = a;
        return;
    }
    // t runs along the edge: from (0, 0) along (1, 2), an edge (0, 10) to (10, 10) gives 10 / 20 =
    // 0.5, hence (5, 10).
    const f32 t = ((a.z - from->z) * dir->x - (a.x - from->x) * dir->z) / den;
    point->x = a.x + t * (b.x - a.x);
    point->y = a.y + t * (b.y - a.y);
    point->z = a.z + t * (b.z - a.z);
}
