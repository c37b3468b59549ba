// Pads and their floor tiles.
#include "game/chr/padtile.h"

#include "game/level/stan.h"
#include "port_crash.h"

// Each counter rises once per call, so equal numbers pair a call's "padres" line with its "padrc"
// line.
static s32 sPadResolveCalls, sPadResultCalls;

// Returns 1 when the named tile contains the pad, 2 when a nearby tile was used instead, and 0
// with *tile null when neither worked.
s32 init_pathtable_something(PadRecord *pad, const char *tilename, StandTile **tile) {
    *tile = stanMatchTileName(tilename);
    u16 hi;
    u8 lo;
    stanPackId(tilename, &hi, &lo);
    const float res[7] = {(float)sPadResolveCalls++,
                          (float)hi,
                          (float)lo,
                          (float)(uintptr_t)*tile,
                          pad->pos.x,
                          pad->pos.z,
                          tilename ? (float)tilename[0] : 0.0f};
    qv_dbg_vec("padres n/hi/lo/match/x/z/c0", res, 7);

    s32 rc;
    if (*tile && isPointInsideTriStandTileUnscaled_Maybe(*tile, pad->pos.x, pad->pos.z)) {
        rc = 1;
    } else {
        // The search gets copies because it takes the point by address; the pad's own position
        // must stay intact as the end of the walk.
        f32 x = pad->pos.x, y = pad->pos.y, z = pad->pos.z;
        StandTile *found = stanFindNearestFreeTilePoint(&x, &y, &z, 0.0f);
        // A near tile counts only if the floor connects its point to the pad.
        if (found && walkTilesBetweenPoints_NoCallback(&found, x, z, pad->pos.x, pad->pos.z)) {
            *tile = found;
            rc = 2;
        } else {
            *tile = nullptr;
            rc = 0;
        }
    }
    const float out[3] = {(float)sPadResultCalls++, (float)rc, (float)(uintptr_t)*tile};
    qv_dbg_vec("padrc n/rc/tile", out, 3);
    return rc;
}
