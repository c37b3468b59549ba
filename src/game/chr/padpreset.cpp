// The AI commands that set a character's pad and chr presets, by direction,
// by route over the waypoint graph, by a nearby character, or directly.
#include "game/chr/pads.h"

#include "game/chr/ailist.h"
#include "game/chr/chr.h"
#include "game/chr/chrsight.h"
#include "game/chr/padhalllv.h"
#include "game/level/bgquery.h"
#include "game/level/stan.h"
#include "game/model/modelinst.h"
#include "game/player/player.h"
#include "game/prop/prop.h"

#include <math.h>

// A route of the start and one step (AI_TRYUnknown6e with 16).
#define PADPRESET_ROUTE_ENTRIES 3

static PropRecord *padpresetPlayer(void) {
    return g_CurrentPlayer ? getCurrentPlayerProp() : nullptr;
}

// Values 16 and 32: a step of the route toward the player, or a step away
// from the player, from the waypoints both start routes from.
static bool padpresetByRoute(ChrRecord *chr, s32 value) {
    // Both ends go through the same lookup as any route start, so a chr or player whose tile
    // search finds no waypoint makes the command fail with the preset unchanged.
    waypoint *a = chrlvStanPathRelated(&chr->prop->pos, chr->prop->stan);
    PropRecord *jp = padpresetPlayer();
    waypoint *b = jp ? chrlvStanPathRelated(&jp->pos, jp->stan) : nullptr;
    if (!a || !b) return false;
    if (value == PADPRESET_ROUTE_TOWARD) {
        waypoint *route[PADPRESET_ROUTE_ENTRIES];
        // The count includes the closing null: start, step and null give 3, so route[1] is a real
        // waypoint. A count of 2 is the start alone, as when both stand at the same waypoint, and
        // leaves nowhere to step.
        if (waypointFindRoute(a, b, route, PADPRESET_ROUTE_ENTRIES) <= 2) return false;
        chr->padpreset1 = (s16)route[1]->padID;
        return true;
    }
    // Gives a neighbour of a that leads away from b; null, as at a dead end, keeps the old preset.
    waypoint *step = waypointFindNextStepToward(a, b);
    if (!step) return false;
    chr->padpreset1 = (s16)step->padID;
    return true;
}

static bool padpresetIsRoute(s32 value) {
    return value == PADPRESET_ROUTE_TOWARD || value == PADPRESET_ROUTE_AWAY;
}

bool check_2328_preset_set_with_method(ChrRecord *chr, s32 value) {
    if (!chr || !chr->prop) return false;
    // Route values must be taken out first: the quadrant lookup treats any value other than 1, 2
    // or 4 as straight on, so 16 or 32 would pass as a direction.
    if (padpresetIsRoute(value)) return padpresetByRoute(chr, value);
    const f32 facing = chr->model ? getsubroty(chr->model) : 0.0f;
    // With facing 0 and value 2 the heading becomes a quarter turn, so a pad at dx 10, dz 0 lies
    // dead ahead and is chosen.
    const s32 pad = chrlvFindPathNeighborRelated(&chr->prop->pos, chr->prop->stan, facing, value);
    if (pad < 0) return false;
    chr->padpreset1 = (s16)pad;
    return true;
}

bool chrlvSetPadPresetNearPlayer(ChrRecord *chr, s32 value) {
    if (!chr || !chr->prop) return false;
    if (padpresetIsRoute(value)) return padpresetByRoute(chr, value);
    PropRecord *jp = padpresetPlayer();
    if (!jp) return false;
    // Position, tile and heading are all the player's; the chr only receives the result.
    const s32 pad = chrlvFindPathNeighborRelated(&jp->pos, jp->stan, jarnviewGetPlayerYawRadians(), value);
    if (pad < 0) return false;
    chr->padpreset1 = (s16)pad;
    return true;
}

// Takes the first match in slot order, not the nearest, and leaves the preset alone when nobody
// qualifies.
bool chrSetChrPresetToNearbyChr(ChrRecord *chr, f32 distance) {
    if (!chr || !chr->prop || !chr->prop->stan || !g_ChrSlots) return false;
    const coord3d *me = &chr->prop->pos;
    const s32 room = getTileRoom(chr->prop->stan);
    for (s32 i = 0; i < get_numguards(); i++) {
        ChrRecord *other = &g_ChrSlots[i];
        if (other == chr || !other->model || chrIsDead(other) || !other->prop || !other->prop->stan) continue;
        const coord3d *at = &other->prop->pos;
        // Each axis is tested alone and the limit itself counts: with distance 100, an offset of
        // 90 on all three axes passes though the straight line is about 156.
        if (fabsf(at->x - me->x) > distance || fabsf(at->y - me->y) > distance || fabsf(at->z - me->z) > distance)
            continue;
        const s32 otherRoom = getTileRoom(other->prop->stan);
        // Being close is not enough: the other must be in the same room or one joined to it by a
        // portal.
        if (otherRoom != room && !bgRoomsSharePortal(room, otherRoom)) continue;
        chr->chrpreset1 = other->chrnum;
        return true;
    }
    return false;
}

// ---- setters ----

void chrSetChrPreset(ChrRecord *chr, s32 id) {
    if (chr) chr->chrpreset1 = (s16)chrResolveId(chr, id);
}

ChrRecord *chrSetChrPreset2(ChrRecord *chr, s32 chrid, s32 id) {
    ChrRecord *target = chrFindById(chr, chrid);
    // The id is resolved against chr, not target: if chr's own preset is 7, id 252 gives target 7.
    // Without a chr the id is stored as it is.
    if (target) target->chrpreset1 = (s16)(chr ? chrResolveId(chr, id) : id);
    return target;
}

void chrSetPadPreset(ChrRecord *chr, s32 pad) {
    if (chr) chr->padpreset1 = (s16)chrResolvePadId(chr, pad);
}

ChrRecord *chrSetPadPresetByChrnum(ChrRecord *chr, s32 chrid, s32 pad) {
    ChrRecord *target = chrFindById(chr, chrid);
    if (target) target->padpreset1 = (s16)chrResolvePadId(chr, pad);
    return target;
}
