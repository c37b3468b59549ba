#include "game/chr/chrlvquery.h"

#include <math.h>

f32 chrlvGetAimLimitAngle(f32 distsq) {
    if (distsq <= 200.0f * 200.0f) return 0.25132743f;
    if (distsq <= 400.0f * 400.0f) return 0.14959966f;
    if (distsq <= 800.0f * 800.0f) return 0.07479983f;
    if (distsq <= 1600.0f * 1600.0f) return 0.037623864f;
    return 0.018755777f;
}

// Ahead of the point and within radius of the line: w.d above 0 and
// (w.d)^2 at least (|w|^2 - r^2) |d|^2, with w the target from the point.
static s32 passesNear(f32 wx, f32 wz, f32 dx, f32 dz, f32 radius) {
    const f32 w2 = wx * wx + wz * wz, d2 = dx * dx + dz * dz;
    if (d2 == 0.0f) return w2 <= radius * radius;
    const f32 wd = wx * dx + wz * dz;
    return wd > 0.0f && wd * wd >= (w2 - radius * radius) * d2;
}

s32 chrlvRayPassesNearPoint(const coord3d *point, const coord3d *dir, const coord3d *target, f32 radius) {
    return passesNear(target->x - point->x, target->z - point->z, dir->x, dir->z, radius);
}

s32 chrlvIsArrivingLaterallyAtPos(const coord3d *prev, const coord3d *cur, const coord3d *target, f32 range) {
    // Both ends on one side of the target's box: the move cannot pass it.
    if (prev->x <= target->x - range && cur->x <= target->x - range) return 0;
    if (prev->x >= target->x + range && cur->x >= target->x + range) return 0;
    if (prev->z <= target->z - range && cur->z <= target->z - range) return 0;
    if (prev->z >= target->z + range && cur->z >= target->z + range) return 0;
    return passesNear(target->x - prev->x, target->z - prev->z, cur->x - prev->x, cur->z - prev->z, range);
}
