// Stand-in props for the collision tests: a fixed table of outlines.
#include "game/prop/propcoll.h"

#include <string.h>

namespace {
struct StandinProp {
    s32 room;
    u32 types;
    s32 numPoints;
    f32 xz[PROP_OUTLINE_MAX_POINTS * 2];
    f32 ymax, ymin;
};
StandinProp s_props[PROP_STANDIN_MAX];
s32 s_count;

// The stand-in's records are its table rows; nothing outside reads them.
const StandinProp *standinOf(const PropRecord *prop) { return reinterpret_cast<const StandinProp *>(prop); }
} // namespace

PropRecord *propCollStandinAdd(s32 room, u32 types, const f32 *xz, s32 numPoints, f32 ymax, f32 ymin) {
    if (s_count >= PROP_STANDIN_MAX || numPoints < 0 || numPoints > PROP_OUTLINE_MAX_POINTS) return nullptr;
    StandinProp &p = s_props[s_count++];
    p.room = room;
    p.types = types;
    p.numPoints = numPoints;
    memcpy(p.xz, xz, sizeof(f32) * 2 * (size_t)numPoints);
    p.ymax = ymax;
    p.ymin = ymin;
    return reinterpret_cast<PropRecord *>(&p);
}

void propCollStandinClear(void) { s_count = 0; }

s32 roomGetProps(const s32 *rooms, s32 count, PropRecord **out, s32 max) {
    s32 n = 0;
    for (s32 i = 0; i < s_count && n < max; i++) {
        for (s32 r = 0; r < count; r++) {
            if (rooms[r] == s_props[i].room) {
                out[n++] = reinterpret_cast<PropRecord *>(&s_props[i]);
                break;
            }
        }
    }
    return n;
}

bool propIsOfCdType(const PropRecord *prop, u32 types) { return (standinOf(prop)->types & types) != 0; }

bool chraiGetCollisionBounds(const PropRecord *prop, f32 *xz, s32 *numPoints, f32 *ymax, f32 *ymin) {
    const StandinProp *p = standinOf(prop);
    if (p->numPoints <= 0) return false;
    memcpy(xz, p->xz, sizeof(f32) * 2 * (size_t)p->numPoints);
    *numPoints = p->numPoints;
    *ymax = p->ymax;
    *ymin = p->ymin;
    return true;
}
