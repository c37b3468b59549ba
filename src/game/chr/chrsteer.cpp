// Steering between two route points: corridor probes, detour points, the
// steering modes, doors on the way and the paced turn.
#include "game/chr/chrsteer.h"

#include "game/chr/animations.h"
#include "game/chr/chraction.h"
#include "game/chr/chrtravel.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/model/anim.h"
#include "game/model/modelinst.h"
#include "game/prop/door.h"
#include "game/prop/objmove.h"
#include "game/prop/prop.h"
#include "game/prop/propcoll.h"

#include <math.h>

// Picks the point a travelling chr turns toward and turns its model to it without running it
// through walls or obstacles. Each update runs one mode: a straight probe to the goal, a detour
// round the edge that blocked it, or a check of the chosen point against more kinds of obstacle.
// The modes pass their results on in the way data: pos2 and pos3 hold the blocking edge, pos the
// chosen point, pos_copy the point turned toward. The door check and the turn follow in the same
// call.
#define STEER_PI 3.1415927f
#define STEER_TWO_PI 6.2831855f
// Side lines start this far (times the width) to the side and end this far.
#define STEER_SIDE_START 0.95f
// With a width of 20 a side line starts 19 out and ends 24 out, so the corridor widens a little on
// the way.
#define STEER_SIDE_END 1.2f
// The detour clearance: 1.2 widths, and 5 % more.
#define STEER_CLEARANCE 1.26f
#define STEER_PINNED_LOOKAHEAD 1.1f

namespace {

// Heights every floor test of a steering chr passes.
struct ChrSize {
    f32 width, top, bottom;
};

ChrSize chrSize(ChrRecord *chr) {
    ChrSize s = {chr->chrwidth, chr->chrheight, 0.0f};
    chrGetChrWidthHeight(chr->prop, &s.width, &s.top, &s.bottom);
    return s;
}

// Moves the cursor to the tile the line reaches, so a second call with it carries on from there. A
// caller that needs its starting tile again passes a copy.
s32 lineClear(StandTile **cursor, const coord3d *a, const coord3d *b, u32 types, const ChrSize &s) {
    return stanTestLineUnobstructed(cursor, a->x, a->z, b->x, b->z, types, s.top, s.bottom, 0.0f, 1.0f);
}

// Signed side of p for the travel direction u.
f32 sideOf(const coord3d *u, const coord3d *p) {
    // For travel along +z, a point at x = 5 gives -5 and one at x = -5 gives 5. Points are world
    // positions, so a single value says little; compare two values for the same u.
    return u->x * p->z - u->z * p->x;
}

// Afterwards a has the lower side value and b the higher. The detour code relies on this order:
// side 1 passes outside a, side 0 outside b.
void orderEdge(const coord3d *u, coord3d *a, coord3d *b) {
    if (!(sideOf(u, b) - sideOf(u, a) > 0.0f)) {
        const coord3d t = *a;
        *a = *b;
        *b = t;
    }
}

// The remembered edge, or (at, at) when the test that failed left none.
void blockingEdge(const coord3d *at, coord3d *a, coord3d *b) {
    if (!getCollisionEdge_maybe(a, b)) *a = *b = *at;
}

// One side of the corridor: from F sideways to F + start offset, then on
// to the side's end. 1 clear; 0 blocked with the edge and its hit fraction.
s32 probeSide(StandTile *tile, const coord3d *from, const coord3d *start, const coord3d *end, u32 types,
              const ChrSize &s, coord3d *a, coord3d *b, f32 *fraction) {
    StandTile *cursor = tile;
    // The second line may run only after the first has brought the cursor to the tile under the
    // start point. The hit fraction is read straight after a failure, before another test can
    // replace it.
    if (lineClear(&cursor, from, start, types, s) && lineClear(&cursor, start, end, types, s)) return 1;
    *fraction = stanSavedColl_someMin;
    blockingEdge(start, a, b);
    return 0;
}

// Both side lines are tested even if the first is blocked, since the edge returned depends on
// which sides failed. The centre line and the room to stand at the target are tested once both
// sides pass.
s32 probe(ChrRecord *chr, const coord3d *from, StandTile *tile, const coord3d *to, f32 lookahead, f32 w,
          u32 types, bool nearest, coord3d *outA, coord3d *outB) {
    const f32 dx = to->x - from->x, dz = to->z - from->z;
    if (dx == 0.0f && dz == 0.0f) return 1;
    const f32 len = sqrtf(dx * dx + dz * dz);
    const coord3d u = {{dx / len, 0.0f, dz / len}};
    const coord3d side[2] = {{{u.z, 0.0f, -u.x}}, {{-u.z, 0.0f, u.x}}};
    const ChrSize s = chrSize(chr);
    chrSetMoving(chr, 0);
    stanResetHits();
    coord3d a[2], b[2];
    f32 frac[2] = {1.0f, 1.0f};
    bool blocked[2];
    for (s32 k = 0; k < 2; k++) {
        const coord3d start = {{from->x + STEER_SIDE_START * w * side[k].x, from->y,
                                from->z + STEER_SIDE_START * w * side[k].z}};
        // A negative lookahead shortens the lines: with w = 20 and lookahead -20 they stop 20
        // before the target, and the space around the target itself is left to the volume test.
        const coord3d end = {{to->x + STEER_SIDE_END * w * side[k].x + lookahead * u.x, to->y,
                              to->z + STEER_SIDE_END * w * side[k].z + lookahead * u.z}};
        blocked[k] = !probeSide(tile, from, &start, &end, types, s, &a[k], &b[k], &frac[k]);
        if (blocked[k]) orderEdge(&u, &a[k], &b[k]);
    }
    s32 clear = 0;
    if (blocked[0] && blocked[1]) {
        if (nearest) {
            // The lower fraction is the earlier hit: 0.3 on side 0 against 0.6 on side 1 returns
            // side 0's edge. A tie takes side 1.
            const s32 k = frac[0] < frac[1] ? 0 : 1;
            *outA = a[k];
            *outB = b[k];
        } else {
            *outA = sideOf(&u, &a[0]) < sideOf(&u, &a[1]) ? a[0] : a[1];
            *outB = sideOf(&u, &b[0]) < sideOf(&u, &b[1]) ? b[0] : b[1];
        }
    } else if (blocked[0] || blocked[1]) {
        const s32 k = blocked[0] ? 0 : 1;
        *outA = a[k];
        *outB = b[k];
    } else {
        StandTile *cursor = tile;
        // The volume test needs the tile the centre line reached, so it has to come second. A
        // negative result means nothing is in the way.
        if (lineClear(&cursor, from, to, types, s) &&
            stanTestVolume(&cursor, to->x, to->z, w, types, s.top, s.bottom) < 0) {
            clear = 1;
        } else {
            blockingEdge(to, outA, outB);
            orderEdge(&u, outA, outB);
        }
    }
    // Every path past chrSetMoving(chr, 0) ends here; an early return added in between would have
    // to restore the setting too.
    chrSetMoving(chr, 1);
    return clear;
}

// Wraps a difference of angles into [0, pi].
f32 angleGap(f32 a, f32 b) {
    // Headings of 6.1 and 0.2 differ by 5.9, more than pi, so the gap is 6.2832 - 5.9 = 0.3832.
    f32 d = fabsf(a - b);
    while (d > STEER_TWO_PI)
        d -= STEER_TWO_PI;
    if (d > STEER_PI) d = STEER_TWO_PI - d;
    return d;
}

// The heading from the chr toward a point, in [0, 2 pi).
f32 headingTo(const coord3d *from, const coord3d *to) {
    // With x as the first argument, heading 0 is +z and pi / 2 is +x. A point toward -x gives -pi
    // / 2, which becomes 3 pi / 2.
    f32 a = atan2f(to->x - from->x, to->z - from->z);
    if (a < 0.0f) a += STEER_TWO_PI;
    return a;
}

bool chrIdling(ChrRecord *chr) {
    const ModelAnimation *cur = chr->model ? objecthandlerGetModelAnim(chr->model) : nullptr;
    return cur && (cur == chrAnimOf(ANIM_idle) || cur == chrAnimOf(ANIM_idle_unarmed));
}

// Doors on the way (every tenth update): open the nearest closed or ajar
// door between the chr and the point turned toward and wait idling while it
// opens; walk again once none is in the way.
void steerDoors(ChrRecord *chr, waydata *wd) {
    if (wd->age % 10 != 0) return;
    PropRecord *prop = chr->prop;
    PropRecord *door = stanFindFirstPropOnSegment(prop->stan, prop->pos.x, prop->pos.z, wd->pos_copy.x,
                                                  wd->pos_copy.z, CDTYPE_CLOSEDDOORS | CDTYPE_AJARDOORS);
    // Only the first prop on the line is looked at. If it is a door that may not be opened, the
    // chr does not wait for it.
    if (door && (!door->door || (door->door->flags2 & PROPFLAG2_20000000))) door = nullptr;
    if (door) {
        const f32 dx = door->pos.x - prop->pos.x, dy = door->pos.y - prop->pos.y,
                  dz = door->pos.z - prop->pos.z;
        // Height counts: a door 150 across and 150 up is about 212 away and is left for a later
        // check.
        if (sqrtf(dx * dx + dy * dy + dz * dz) >= CHR_STEER_DOOR_RANGE) door = nullptr;
    }
    const bool pushed = (chr->hidden & CHRHIDDEN_OFFSCREEN_PATROL) != 0;
    if (door) {
        if (chr->actiontype == ACT_GOPOS) chr->act_gopos.unk5a = 0;
        DoorRecord *d = (DoorRecord *)door->door;
        doorsChooseSwingDirection(prop, d);
        doorActivate(d, DOORSTATE_OPENING);
        // With the flag set the chr opens the door but does not stop for it. The flag then stays
        // set, because it is cleared below only when no door was found to open.
        if (!pushed) {
            if (!chrIdling(chr)) {
                chrlvIdleAnimationRelated(chr, 16);
                // Waiting for a door is not being stuck.
                chr->lastmoveok60 = g_GlobalTimer;
            }
            return;
        }
    }
    if (chrIdling(chr)) {
        if (chr->actiontype == ACT_PATROL)
            chrlvWalkingAnimationRelated(chr);
        else if (chr->actiontype == ACT_GOPOS)
            get_sound_at_range(chr, chr->act_gopos.unk59, chrIsMale(chr));
    }
    if (!door) chr->hidden &= (u16)~CHRHIDDEN_OFFSCREEN_PATROL;
}

// Mode 5: a pinned detour round the end of the new edge nearer in angle to
// the point steered for, then round the far end of any edge that blocks it.
// False while the update should stay in mode 5 to try again.
bool steerPinnedDetour(ChrRecord *chr, waydata *wd, f32 w, u32 types) {
    const f32 r = STEER_CLEARANCE * w, look = STEER_PINNED_LOOKAHEAD * r;
    const coord3d *me = &chr->prop->pos;
    const f32 toPos = headingTo(me, &wd->pos);
    // With pos at heading 1.0, pos2 at 1.3 and pos3 at 0.5 the gaps are 0.3 and 0.5, so pos2 is
    // tried first, with side 1.
    const bool first = angleGap(toPos, headingTo(me, &wd->pos2)) < angleGap(toPos, headingTo(me, &wd->pos3));
    coord3d *corner = first ? &wd->pos2 : &wd->pos3;
    // corner points into the way data, scratch is a copy. A blocked try writes the new edge to
    // both, so the next update starts from the new corner while the other stored end stays as it
    // was.
    coord3d scratch = first ? wd->pos3 : wd->pos2;
    if (chrlvFindDetourPoint(chr, wd, corner, first ? 1 : 0, &scratch, r, 0, nullptr, nullptr, look, types,
                             1))
        return true;
    // The first try may have replaced both ends. The second is worth a try only if it now needs
    // the smaller change of heading.
    if (angleGap(toPos, headingTo(me, corner)) > angleGap(toPos, headingTo(me, &scratch)) &&
        chrlvFindDetourPoint(chr, wd, &scratch, first ? 0 : 1, corner, r, 0, nullptr, nullptr, look, types,
                             1))
        return true;
    wd->unk01++;
    // Mode 4 sets the count to 0, so the sixth failed update exceeds the limit of 5. Clearing
    // unk03 drops the pin, and the chr turns toward pos again.
    if (wd->unk01 <= CHR_STEER_RETRIES) return false;
    wd->unk03 = 0;
    return true;
}

} // namespace

void chrlvSwapIfDiffArg2Determinate(coord3d *a, coord3d *b, const coord3d *dir) {
    orderEdge(dir, a, b);
}

s32 chrlvProbeCorridor(ChrRecord *chr, const coord3d *from, StandTile *tile, const coord3d *to, f32 lookahead,
                       f32 w, u32 types, coord3d *a, coord3d *b) {
    return probe(chr, from, tile, to, lookahead, w, types, false, a, b);
}

s32 chrlvProbeCorridorNearest(ChrRecord *chr, const coord3d *from, StandTile *tile, const coord3d *to,
                              f32 lookahead, f32 w, u32 types, coord3d *a, coord3d *b) {
    return probe(chr, from, tile, to, lookahead, w, types, true, a, b);
}

s32 chrlvFindDetourPoint(ChrRecord *chr, waydata *wd, coord3d *corner, s32 side, coord3d *other,
                         f32 clearance, s32 targetcheck, const coord3d *target, StandTile *targettile,
                         f32 lookahead, u32 types, s32 pin) {
    PropRecord *prop = chr->prop;
    const f32 vx = corner->x - prop->pos.x, vz = corner->z - prop->pos.z;
    const f32 len = sqrtf(vx * vx + vz * vz);
    // Standing on the corner there is no line to touch the circle from.
    if (!(len > 0.0f)) return 0;
    // The touching line meets the radius at a right angle, so the angle at the corner has the
    // cosine clearance / len. With 25.2 and 50.4 that is 0.5: phi is pi / 3 and the point lies
    // about 43.6 from the chr.
    const f32 x = clearance / len;
    // Inside the circle no line touches it and acosf has no result, so a fixed 45 degrees is used.
    f32 phi = x > 1.0f ? STEER_PI / 4.0f : acosf(x);
    if (side == 0 && phi != 0.0f) phi = STEER_TWO_PI - phi;
    // The vector from the corner back toward the chr, cut to the clearance; turned by phi and
    // added to the corner it gives the detour point.
    const f32 a = -x * vx, b = -x * vz;
    const f32 c = cosf(phi), s = sinf(phi);
    const coord3d p = {{corner->x + (c * a - s * b), corner->y, corner->z + (s * a + c * b)}};
    coord3d ea, eb;
    // The edge comes back ordered, so a goes to the argument that stands for side 1 and b to the
    // one for side 0. Each argument keeps its side, and a retry can repeat the same call.
    if (!chrlvProbeCorridor(chr, &prop->pos, prop->stan, &p, lookahead, chr->chrwidth, types, &ea, &eb)) {
        *(side ? corner : other) = ea;
        *(side ? other : corner) = eb;
        return 0;
    }
    if (targetcheck && !chrlvCanWalkViaPoint(chr, &prop->pos, prop->stan, &p, target, targettile, types))
        return 0;
    // A pinned point changes what the chr turns toward but leaves pos alone, since mode 5 still
    // measures its headings against pos.
    if (pin) {
        wd->pos_copy = p;
        wd->unk03 = 1;
    } else {
        wd->pos = p;
        wd->unk02 = 1;
    }
    return 1;
}

s32 chrlvCanWalkStraightTo(ChrRecord *chr, const coord3d *from, StandTile *fromtile, const coord3d *to,
                           StandTile *totile, u32 types) {
    const ChrSize s = chrSize(chr);
    StandTile *cursor = fromtile;
    chrSetMoving(chr, 0);
    const s32 ok = lineClear(&cursor, from, to, types, s) && (!totile || cursor == totile);
    chrSetMoving(chr, 1);
    return ok;
}

s32 chrlvIsCorridorClear(ChrRecord *chr, const coord3d *from, StandTile *fromtile, const coord3d *to, f32 d,
                         u32 types) {
    const f32 dx = to->x - from->x, dz = to->z - from->z;
    if (dx == 0.0f && dz == 0.0f) return 1;
    const f32 len = sqrtf(dx * dx + dz * dz);
    const f32 ux = dx / len, uz = dz / len;
    const ChrSize s = chrSize(chr);
    chrSetMoving(chr, 0);
    s32 ok = 1;
    // Each side starts a new cursor at fromtile and steps sideways first, which finds the tile
    // under the offset start and fails if something stands between. The centre line is not tested
    // here.
    for (s32 sign = 1; ok && sign >= -1; sign -= 2) {
        const f32 ox = sign * uz * d, oz = -sign * ux * d;
        const coord3d start = {{from->x + ox, from->y, from->z + oz}};
        const coord3d end = {{to->x + ox, to->y, to->z + oz}};
        StandTile *cursor = fromtile;
        ok = lineClear(&cursor, from, &start, types, s) && lineClear(&cursor, &start, &end, types, s);
    }
    chrSetMoving(chr, 1);
    return ok;
}

s32 chrlvCanWalkViaPoint(ChrRecord *chr, const coord3d *from, StandTile *fromtile, const coord3d *via,
                         const coord3d *to, StandTile *totile, u32 types) {
    const ChrSize s = chrSize(chr);
    StandTile *cursor = fromtile;
    chrSetMoving(chr, 0);
    const s32 ok = lineClear(&cursor, from, via, types, s) && lineClear(&cursor, via, to, types, s) &&
                   (!totile || cursor == totile);
    chrSetMoving(chr, 1);
    return ok;
}

s32 chrlvCanWalkViaPointWide(ChrRecord *chr, const coord3d *from, StandTile *fromtile, const coord3d *via,
                             const coord3d *to, StandTile *totile, f32 d, u32 types) {
    if (!chrlvCanWalkViaPoint(chr, from, fromtile, via, to, totile, types)) return 0;
    if (!chrlvIsCorridorClear(chr, from, fromtile, via, d, types)) return 0;
    // Walks the first leg again just to learn the tile at via, because chrlvCanWalkViaPoint keeps
    // its cursor to itself. The leg has already passed, so the result is not looked at.
    StandTile *mid = fromtile;
    const ChrSize s = chrSize(chr);
    chrSetMoving(chr, 0);
    lineClear(&mid, from, via, types, s);
    chrSetMoving(chr, 1);
    return chrlvIsCorridorClear(chr, via, mid, to, d, types);
}

void chrlvTravelTick(ChrRecord *chr, coord3d *goal, StandTile *goaltile, waydata *wd) {
    // Off every floor tile there is nothing to probe.
    if (!chr->prop || !chr->prop->stan) return;
    const f32 w = chr->chrwidth;
    const u32 types = (chr->hidden & CHRHIDDEN_OFFSCREEN_PATROL) ? CHR_STEER_TYPES_PUSHED : CHR_STEER_TYPES;
    PropRecord *prop = chr->prop;
    coord3d ea, eb;
    switch (wd->mode) {
    case WAYMODE_0:
    case WAYMODE_2:
        if (chrlvProbeCorridor(chr, &prop->pos, prop->stan, goal, -w, w, CDTYPE_PATHBLOCKER, &ea, &eb)) {
            wd->pos = *goal;
            wd->unk02 = 1;
            wd->mode = WAYMODE_4;
        } else {
            wd->pos2 = ea;
            wd->pos3 = eb;
            // While the goal stays blocked and no detour works, the modes run 0, 1, 2, 3 and back
            // to 0, with six failed updates each in 1 and 3.
            wd->mode = wd->mode == WAYMODE_0 ? WAYMODE_1 : WAYMODE_3;
            wd->unk01 = 0;
        }
        break;
    case WAYMODE_1:
    case WAYMODE_3: {
        const s32 check = wd->mode == WAYMODE_1;
        const f32 r = STEER_CLEARANCE * w;
        // The far end is tried as the edge gave it: an edge that blocks the
        // way round the near end must not replace the far end before it is
        // tried (at a room's corner next to a doorway the near end never
        // leads anywhere, and the doorway's end would never be tried).
        coord3d nearEnd = wd->pos2, farEnd = wd->pos3;
        // The first try works on copies. The second writes any new blocking edge into pos2 and
        // pos3, and the next update starts from that edge.
        if (chrlvFindDetourPoint(chr, wd, &nearEnd, 1, &farEnd, r, check, goal, goaltile, 0.0f,
                                 CDTYPE_PATHBLOCKER, 0) ||
            chrlvFindDetourPoint(chr, wd, &wd->pos3, 0, &wd->pos2, r, check, goal, goaltile, 0.0f,
                                 CDTYPE_PATHBLOCKER, 0)) {
            wd->mode = WAYMODE_4;
        } else if (++wd->unk01 > CHR_STEER_RETRIES) {
            if (check) {
                wd->mode = WAYMODE_2;
            } else {
                wd->mode = WAYMODE_0;
                wd->unk02 = wd->unk03 = 0;
                wd->pos = wd->pos_copy = *goal;
            }
        }
        break;
    }
    case WAYMODE_4:
        if (chrlvProbeCorridorNearest(chr, &prop->pos, prop->stan, &wd->pos, -w, w, types, &ea, &eb)) {
            wd->unk03 = 1;
            wd->pos_copy = wd->pos;
            wd->mode = WAYMODE_0;
        } else {
            wd->pos2 = ea;
            wd->pos3 = eb;
            wd->mode = WAYMODE_5;
            wd->unk01 = 0;
        }
        break;
    case WAYMODE_5:
        if (steerPinnedDetour(chr, wd, w, types)) wd->mode = WAYMODE_0;
        break;
    default:
        break;
    }
    // While unk03 is set, pos_copy keeps the last confirmed or pinned point, so the chr goes on
    // turning toward it while modes 0 to 3 look for a new pos.
    if (!wd->unk03) wd->pos_copy = wd->pos;
    steerDoors(chr, wd);
    if (chr->actiontype == ACT_PATROL) {
        chrlvApplySpeed(chr, &wd->pos_copy, SPEED_WALK, &chr->act_patrol.speed);
    } else if (chr->actiontype == ACT_GOPOS) {
        ActGopos *g = &chr->act_gopos;
        chrlvApplySpeed(chr, &wd->pos_copy, g->unk59, &g->speed);
        // chrlvApplySpeed leaves 0 once the chr faces the point exactly, so anything else means it
        // is still turning and its animation is slowed: a run drops from 0.5 to 0.4.
        const bool turning = g->speed != 0.0f;
        if (g->unk59 == SPEED_SPRINT) {
            const f32 v = turning ? 0.25f : (chr->chrflags & CHRFLAG_INCREASE_RUNNING_SPEED) ? 0.65f : 0.5f;
            modelSetAnimSpeed(chr->model, v, 0.0f);
        } else if (g->unk59 == SPEED_RUN) {
            modelSetAnimSpeed(chr->model, turning ? 0.4f : 0.5f, 0.0f);
        }
    }
}

s32 chrlvApplySpeed(ChrRecord *chr, const coord3d *point, s32 speed, f32 *turnspeed) {
    Model *model = chr->model;
    if (!model || !chr->prop) return 0;
    const f32 target = headingTo(&chr->prop->pos, point);
    f32 angle = getsubroty(model);
    const f32 gap = angleGap(target, angle);
    // Small gaps get low top speeds. Per unit of play speed a walk turns at most about 0.56
    // degrees for a gap under 22.5, 2.8 under 72 and 7.2 beyond; a sprint has one limit of about
    // 17.1.
    f32 accel, top;
    if (speed == SPEED_SPRINT) {
        accel = STEER_PI / 210.0f;
        top = 2.0f * STEER_PI / 21.0f;
    } else if (speed == SPEED_RUN) {
        accel = STEER_PI / 210.0f;
        top = gap < STEER_PI / 8.0f          ? STEER_PI / 160.0f
              : gap < 2.0f * STEER_PI / 5.0f ? STEER_PI / 32.0f
                                             : STEER_PI / 16.0f;
    } else {
        accel = STEER_PI / 320.0f;
        top = gap < STEER_PI / 8.0f          ? STEER_PI / 320.0f
              : gap < 2.0f * STEER_PI / 5.0f ? STEER_PI / 64.0f
                                             : STEER_PI / 25.0f;
    }
    const f32 play = model->playspeed;
    // Raised for this one call; a return added before it is lowered would leave it set for other
    // users of the turn code.
    g_portApplySpeedFieldPaced = 1;
    chrobjCallsApplySpeed(&angle, target, turnspeed, accel * play, 2.0f * accel * play, top * play);
    g_portApplySpeedFieldPaced = 0;
    s32 facing = 0;
    // An exact comparison: any gap left, however small, keeps turnspeed for the next update to go
    // on from.
    if (angle == target) {
        *turnspeed = 0.0f;
        facing = 1;
    }
    setsubroty(model, angle);
    return facing;
}

f32 chrlvFreeDistanceAhead(PropRecord *prop, f32 angle, f32 maxdist) {
    ChrRecord *chr = chrFromProp(prop);
    // For a prop without a chr both heights stay 0.
    f32 w = 0.0f, top = 0.0f, bottom = 0.0f;
    if (chr) chrGetChrWidthHeight(prop, &w, &top, &bottom);
    return chrlvPathingCollisionRelated(
        prop, angle, maxdist, CDTYPE_OBJS | CDTYPE_DOORS | CDTYPE_PLAYERS | CDTYPE_CHRS | CDTYPE_PATHBLOCKER,
        top, bottom);
}
