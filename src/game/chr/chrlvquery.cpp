#include "game/chr/chrlvquery.h"

#include <math.h>

f32 chrlvGetAimLimitAngle(f32 distsq) {
    if (distsq <= 200.0f * 200.0f) return 0.25132743f;
    if (distsq <= 400.0f * 400.0f) return 0.14959966f;
    if (distsq <= 800.0f * 800.0f) return 0.07479983f;
    if (distsq <= 1600.0f * 1600.0f) return 0.037623864f;
    return 0.018755777f;
}

s32 chrlvRayPassesNearPoint(const coord3d *point, const coord3d *dir, const coord3d *target, f32 radius) {
    const f32 dx = dir->x, dz = dir->z;
    const f32 len2 = dx * dx + dz * dz;
    const f32 tx = target->x - point->x, tz = target->z - point->z;
    if (!(len2 > 0.0f)) return tx * tx + tz * tz <= radius * radius;
    // Only ahead of the point: behind it the ray does not pass.
    f32 t = (tx * dx + tz * dz) / len2;
    if (t < 0.0f) t = 0.0f;
    const f32 ex = tx - t * dx, ez = tz - t * dz;
    return ex * ex + ez * ez <= radius * radius;
}

s32 chrlvIsArrivingLaterallyAtPos(const coord3d *prev, const coord3d *cur, const coord3d *target, f32 range) {
    const f32 dx = cur->x - prev->x, dz = cur->z - prev->z;
    const f32 len2 = dx * dx + dz * dz;
    const f32 tx = target->x - prev->x, tz = target->z - prev->z;
    f32 t = len2 > 0.0f ? (tx * dx + tz * dz) / len2 : 0.0f;
    t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    const f32 ex = tx - t * dx, ez = tz - t * dz;
    return ex * ex + ez * ez <= range * range;
}
