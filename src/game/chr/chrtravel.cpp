// Going to a position along a route, patrolling, running to a point; the
// off-screen travel of characters nobody sees, the arrival test, re-planning
// and the travel animations.
#include "game/chr/chrtravel.h"

#include "game/chr/animations.h"
#include "game/chr/chraction.h"
#include "game/chr/chrbody.h"
#include "game/chr/chrlvquery.h"
#include "game/chr/padhalllv.h"
#include "game/chr/pads.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/model/anim.h"
#include "game/model/animtable.h"
#include "game/model/modelinst.h"
#include "game/player/items.h"
#include "game/prop/prop.h"
#include "game/prop/propcoll.h"
#include "game/prop/setup.h"
#include "game/prop/weaponobj.h"
#include "port_console.h"
#include "port_crash.h"
#include "random.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

// Moves a character along waypoints for two kinds of journey, the go-to and the patrol, and along
// a straight run to a point. A route or path step is turned into a target point, and a per-tick
// function either walks towards it with chrlvTravelTick or, in magic mode, only adds up distance
// in the waydata and puts the character on the point once the leg is covered. Changing the current
// step drops magic mode, so a new magic leg has to be started after the step change, not before
// it. Functions that start a journey check everything first and write the action state last, so a
// refusal leaves the old action running.
#define TRAVEL_TWO_PI 6.2831855f
// The one-handed weapon bit of the item flags.
#define TRAVEL_ITEMFLAG_ONE_HANDED 0x100
// The forward speed's scale.
#define TRAVEL_SPEED_SCALE 9.999999f
// The re-plan countdown's base and ceiling; the estimate's own ceiling.
#define TRAVEL_REPLAN_BASE 300
#define TRAVEL_REPLAN_MAX 65535
#define TRAVEL_ESTIMATE_MAX 32767.0f
// Every obstacle, for the end of an off-screen leg.
#define TRAVEL_LEG_TYPES 31u
// How many route entries a go-to keeps.
#define TRAVEL_ROUTE_ENTRIES 6

namespace {

// Minus one means QV_AIDBG has not been read yet; portAiDbgLevel reads it once and keeps the
// result.
s32 sAiDbg = -1;
s32 sPathBadReports = 0;

f32 xzDist(const coord3d *a, const coord3d *b) {
    const f32 dx = b->x - a->x, dz = b->z - a->z;
    return sqrtf(dx * dx + dz * dz);
}

// Heading 0 points along +z and grows towards +x, because x is the first argument of atan2f.
// Negative angles are lifted into 0 to two pi: a target straight along -x gives -1.571, which
// becomes 4.712.
f32 headingTo(const coord3d *from, const coord3d *to) {
    f32 a = atan2f(to->x - from->x, to->z - from->z);
    if (a < 0.0f) a += TRAVEL_TWO_PI;
    return a;
}

bool onScreen(ChrRecord *chr) {
    return (chr->prop->flags & PROPFLAG_ONSCREEN) != 0;
}

bool cannotLeaveState(ChrRecord *chr) {
    // A background list's record has no body: it can take up no motion (a
    // damaged setup may give it a list of a guard's commands).
    if (!chr->prop) return true;
    const u8 a = chr->actiontype;
    // ACT_ARGH holds the character only while chrflags bit 0x200 is clear; with the bit set it may
    // take up a new motion.
    return a == ACT_DIE || a == ACT_DEAD || a == ACT_PREARGH || (a == ACT_ARGH && !(chr->chrflags & 0x200));
}

// Ends the current journey. Each caller here is finished with its go-to or run state by this point
// and returns without touching it again.
void standStill(ChrRecord *chr) {
    chrlvMergeKneelToStand(chr, 16);
    chr->act_stand.checkfacingwall = 1;
}

PadRecord *waypointPad(waypoint *wp) {
    return wp ? padgraphWaypointPad(wp) : nullptr;
}

// The pad of entry step of a path, or null for an index outside the tables.
PadRecord *pathStepPad(PathRecord *path, s32 step) {
    if (!path || !path->waypoints || step < 0 || step >= path->len) return nullptr;
    return waypointPad(padgraphWaypoint(path->waypoints[step]));
}

// The go-to's current route point: a waypoint's pad, or the destination.
void gotoPoint(ChrRecord *chr, coord3d *pos, StandTile **tile) {
    ActGopos *g = &chr->act_gopos;
    // A null entry, an entry without a pad and an index past the table all fall through to the
    // destination, which is how the last leg of a route is expressed.
    PadRecord *pad = g->curindex < TRAVEL_ROUTE_ENTRIES ? waypointPad(g->waypoints[g->curindex]) : nullptr;
    if (pad) {
        *pos = pad->pos;
        *tile = pad->stan;
    } else {
        *pos = g->targetpos;
        *tile = g->target;
    }
}

// The point after the current one by k entries: its pad, or the destination
// when that entry is the route's end.
void gotoPointAhead(ChrRecord *chr, s32 k, coord3d *pos, StandTile **tile) {
    ActGopos *g = &chr->act_gopos;
    // Running past the six entries is allowed: with curindex 4 and k 2 the index is 6, so the
    // destination is returned instead of reading beyond the array.
    const s32 i = g->curindex + k;
    PadRecord *pad = i < TRAVEL_ROUTE_ENTRIES ? waypointPad(g->waypoints[i]) : nullptr;
    if (pad) {
        *pos = pad->pos;
        *tile = pad->stan;
    } else {
        *pos = g->targetpos;
        *tile = g->target;
    }
}

bool oneHanded(PropRecord *weapon) {
    // A missing weapon record counts as not one-handed, so a lone weapon without one selects the
    // two-handed animations in get_sound_at_range.
    if (!weapon || !weapon->weapon) return false;
    return jarnwalkItemCheckBitflags(((WeaponObjRecord *)weapon->weapon)->weaponnum,
                                     TRAVEL_ITEMFLAG_ONE_HANDED) != 0;
}

// A shortcut to q: a straight line of the chr's size and both side lines
// 1.2 widths out are clear of path blockers.
bool shortcutClear(ChrRecord *chr, const coord3d *q, StandTile *qtile) {
    PropRecord *prop = chr->prop;
    return chrlvCanWalkStraightTo(chr, &prop->pos, prop->stan, q, qtile, CDTYPE_PATHBLOCKER) &&
           chrlvIsCorridorClear(chr, &prop->pos, prop->stan, q, 1.2f * chr->chrwidth, CDTYPE_PATHBLOCKER);
}

// Reports a bad path on its first occurrences (QV_DUMP_JARN prints them).
void reportPathBad(PathRecord *path, s32 wpidx, s32 entry, s32 padid) {
    // The cap is shared by all paths, not kept per path; chrTravelResetSwitches clears it.
    if (sPathBadReports >= CHR_PATHBAD_REPORTS) return;
    sPathBadReports++;
    const f32 v[7] = {
        (f32)path->ID, (f32)entry,          (f32)wpidx, (f32)path->len, (f32)padgraphWaypointCount(),
        (f32)padid,    (f32)setupPadCount()};
    qv_dbg_vec("pathbad path/data/wpidx/count/wp/padid/pads", v, 7);
}

// A path a patrol can follow: two waypoints or more, each in the waypoint
// table and on a pad of the pad table. Indices above 4096 are reported even
// where the tables hold them.
bool pathUsable(PathRecord *path) {
    if (!path->waypoints || path->len < 2) {
        // For a path that is too short the entry slot of the report carries its length, and -1
        // stands for the waypoint index and pad that were not looked up.
        reportPathBad(path, -1, path->len, -1);
        return false;
    }
    bool usable = true;
    // The scan stops at the first unusable entry, so a broken path costs one report for that
    // entry, whereas a large index that resolves is reported and the scan goes on.
    for (s32 i = 0; i < path->len && usable; i++) {
        const s32 idx = path->waypoints[i];
        waypoint *wp = padgraphWaypoint(idx);
        const s32 padid = wp ? wp->padID : -1;
        usable = wp && padgraphWaypointPad(wp);
        if (!usable || idx > CHR_PATH_INDEX_LIMIT || padid > CHR_PATH_INDEX_LIMIT)
            reportPathBad(path, idx, i, padid);
    }
    return usable;
}

} // namespace

// --- Diagnostics -------------------------------------------------------------------------------

s32 portAiDbgLevel(void) {
    if (sAiDbg < 0) {
        const char *v = getenv("QV_AIDBG");
        // Only the first character counts: unset or 0 is off, 2 is the level that also prints
        // position crumbs, and other text such as "on" gives 1.
        sAiDbg = (!v || v[0] == '0') ? 0 : v[0] == '2' ? 2 : 1;
    }
    return sAiDbg;
}

void chrTravelResetSwitches(void) {
    sAiDbg = -1;
    sPathBadReports = 0;
}

void portAiDbgReplot(ChrRecord *chr) {
    if (portAiDbgLevel() < 1) return;
    portConLogf("qv: aidbg t=%d chr=%d REPLOT pos=(%.0f %.0f)\n", g_GlobalTimer, chr->chrnum,
                chr->prop->pos.x, chr->prop->pos.z);
}

void portAiDbgArrive(ChrRecord *chr, const char *what, const coord3d *target) {
    if (portAiDbgLevel() < 1) return;
    const coord3d *p = &chr->prop->pos;
    portConLogf("qv: aidbg t=%d chr=%d ARRIVE %s dist=%.1f pos=(%.0f %.0f) tgt=(%.0f %.0f)\n", g_GlobalTimer,
                chr->chrnum, what, xzDist(p, target), p->x, p->z, target->x, target->z);
}

void portAiDbgCrumb(ChrRecord *chr, const coord3d *target, const char *mode) {
    // Crumbs come out only when the timer lands exactly on a multiple of 16, so a clock step that
    // jumps over the multiple prints nothing. A speed of -1 in the line means the character is not
    // patrolling.
    if (portAiDbgLevel() < 2 || g_GlobalTimer % 16 != 0) return;
    const coord3d *p = &chr->prop->pos;
    const f32 spd = chr->actiontype == ACT_PATROL ? chr->act_patrol.speed : -1.0f;
    portConLogf("qv: aidbg t=%d chr=%d POS %s dist=%.1f yaw=%.2f brg=%.2f spd=%.4f\n", g_GlobalTimer,
                chr->chrnum, mode, xzDist(p, target), chr->model ? getsubroty(chr->model) : 0.0f,
                headingTo(p, target), spd);
}

// --- Speeds and animations -----------------------------------------------------------------------

coord3d *portChrArriveFrom(ChrRecord *chr) {
    // Go-to, patrol and run all take this as the start of their arrival test and prop->pos as its
    // end, so a change here shifts arrival for all three.
    return &chr->prevpos;
}

f32 chrlvModelScaleAnimationRelated(ChrRecord *chr) {
    Model *model = chr->model;
    if (!model) return 0.0f;
    const ModelAnimation *cur = objecthandlerGetModelAnim(model);
    // Figure 0 is the fallback when the model plays none of the eight travel animations, so a
    // character in another animation still gets a travel figure.
    f32 v = g_AnimLocomotionFigures[0];
    for (s32 i = 0; i < 8 && cur; i++) {
        // The table stores 32-bit addresses, so the current animation's pointer is narrowed to 32
        // bits before comparing.
        if (ptr_animation_table && animation_table_ptrs1[kTravelAnimations[i]] == (u32)(uintptr_t)cur) {
            v = g_AnimLocomotionFigures[i];
            break;
        }
    }
    return v * model->scale * TRAVEL_SPEED_SCALE;
}

s32 chrIsMale(ChrRecord *chr) {
    const s32 body = chr->bodynum;
    // A body number outside the table is treated as male, which keeps the lookup within
    // c_item_entries.
    if (body < 0 || body >= CHR_BODY_ROWS) return 1;
    return c_item_entries[body].isMale != 0;
}

// Picks and starts the travel animation from the speed, the weapons in hand and the sex. A lone
// weapon that is not one-handed selects the two-handed set, where sex makes no difference; a lone
// one-handed weapon, two weapons or none select the other set, where it matters except when
// sprinting.
void get_sound_at_range(ChrRecord *chr, s32 speed, s32 isMale) {
    PropRecord *left = chrGetEquippedWeaponProp(chr, 1), *right = chrGetEquippedWeaponProp(chr, 0);
    const bool single = (left != nullptr) != (right != nullptr);
    ANIMATIONS anim;
    s32 mirror;
    if (single && !oneHanded(left ? left : right)) {
        anim = speed == SPEED_SPRINT ? ANIM_sprinting : speed == SPEED_RUN ? ANIM_running : ANIM_walking;
        mirror = left ? 1 : 0;
    } else {
        if (speed == SPEED_SPRINT)
            anim = ANIM_sprinting_one_handed_weapon;
        else if (speed == SPEED_RUN)
            anim = isMale ? ANIM_running_one_handed_weapon : ANIM_running_female;
        else
            anim = isMale ? ANIM_walking_unarmed : ANIM_walking_female;
        // With exactly one weapon the mirroring follows the hand that holds it. With none or two
        // it is random, and only this case draws a number, so moving the draw would shift the
        // random sequence for everything after it.
        mirror = single ? (left ? 1 : 0) : (s32)(randomGetNext() & 1);
    }
    ModelAnimation *a = chrAnimOf(anim);
    if (a && chr->model) modelSetAnimation(chr->model, a, mirror, 0.0f, 0.5f, 16.0f);
}

// --- Going to a position -----------------------------------------------------------------------

bool chrGoToPad(ChrRecord *chr, s32 pad, s32 speed) {
    if (pad < 0 || cannotLeaveState(chr)) return false;
    if (g_SeenJarnRecentlyGuardCount > CHR_GOTO_SEEN_LIMIT) return false;
    if (pad == CHR_PAD_PRESET) {
        // The preset is resolved before the pad table is chosen, so it may name an ordinary pad or
        // a bound pad. It is checked for a negative value again because it can be unset.
        pad = chr->padpreset1;
        if (pad < 0) return false;
    }
    PadRecord *rec;
    if (pad >= CHR_BOUND_PAD_BASE) {
        BoundPadRecord *b = setupGetBoundPad(pad);
        rec = b ? &b->pad : nullptr;
    } else {
        rec = setupGetPad(pad);
    }
    if (!rec || !rec->stan) return false;
    coord3d dest = rec->pos;
    StandTile *tile = rec->stan;
    if (rec->up.y < 0.5f) {
        // A pad on a wall or a slope: stand just off it.
        const f32 off = 1.1f * chr->chrwidth;
        // For a unit up vector, up.y below 0.5 means a tilt of more than 60 degrees. A character
        // 20 wide facing a pad whose up is (1, 0, 0) then heads for a point 22 units along x from
        // the pad.
        dest.x = rec->pos.x + rec->up.x * off;
        dest.y = rec->pos.y + rec->up.y * off;
        dest.z = rec->pos.z + rec->up.z * off;
        // The walk carries tile from the pad's tile to the one under the shifted point, so that
        // dest and tile still belong together; if it cannot get there, the go-to is refused.
        if (!walkTilesBetweenPoints_NoCallback(&tile, rec->pos.x, rec->pos.z, dest.x, dest.z)) return false;
    }
    return plot_course_for_actor(chr, &dest, tile, speed);
}

// Restarts the current leg: it leaves magic mode, clears the re-plan countdown and copies the
// point for the current curindex. It has to follow any change to curindex or the route, and come
// before chrlvSetGoposSegDistTotal, whose magic mode it would otherwise cancel.
void chrlvActGoposSetTargetPosRelated(ChrRecord *chr) {
    ActGopos *g = &chr->act_gopos;
    g->unk5a = 0;
    g->waydata.mode = WAYMODE_0;
    g->waydata.unk01 = g->waydata.unk02 = 0;
    StandTile *tile;
    gotoPoint(chr, &g->waydata.pos, &tile);
}

void chrlvActGoposIncCurIndex(ChrRecord *chr) {
    ActGopos *g = &chr->act_gopos;
    bool replanned = false;
    // The stored route is a window of six entries that is refilled once the third step is passed.
    // Standing at entry 3, the search starts from that waypoint, which becomes entry 0, so setting
    // curindex to 1 is already the step forward.
    if (g->curindex >= 3 && g->curindex < TRAVEL_ROUTE_ENTRIES && g->waypoints[g->curindex]) {
        waypoint *route[TRAVEL_ROUTE_ENTRIES];
        if (waypointFindRoute(g->waypoints[g->curindex], g->target_path, route, TRAVEL_ROUTE_ENTRIES) > 0) {
            memcpy(g->waypoints, route, sizeof(route));
            g->curindex = 1;
            replanned = true;
        }
    }
    // Without a refill the index simply advances but stops at 5, which lets chrlvTickGoPos index
    // waypoints with curindex directly.
    if (!replanned && g->curindex < TRAVEL_ROUTE_ENTRIES - 1) g->curindex++;
    chrlvActGoposSetTargetPosRelated(chr);
}

void chrlvActGoposRelated(ChrRecord *chr, coord3d *pos, StandTile **tile) {
    gotoPoint(chr, pos, tile);
}

void chrlvClearGoposReplan(ChrRecord *chr) {
    // Zero does not cause a re-plan; it makes the next chrlvPlotCourseRelated work out a fresh
    // countdown.
    chr->act_gopos.unk5a = 0;
}

bool plot_course_for_actor(ChrRecord *chr, coord3d *pos, StandTile *tile, s32 speed) {
    PropRecord *prop = chr->prop;
    if (!prop) return false;
    // pos may be the state's own destination, which the new state rewrites.
    coord3d dest = *pos;
    // Taken before actiontype and the speed are overwritten. It keeps a re-plan at the same speed
    // from restarting the travel animation.
    const bool same = chr->actiontype == ACT_GOPOS && chr->act_gopos.unk59 == speed;
    waypoint *s = chrlvStanPathRelated(&prop->pos, prop->stan);
    waypoint *t = chrlvStanPathRelated(&dest, tile);
    if (!s || !t) return false;
    waypoint *route[TRAVEL_ROUTE_ENTRIES];
    // A route of a single waypoint is refused too, so a character whose start and destination
    // share a waypoint gets false and keeps its present action. Nothing has been written to the
    // state up to here.
    if (waypointFindRoute(s, t, route, TRAVEL_ROUTE_ENTRIES) <= 1) return false;
    chrStopFiring(chr);
    chr->actiontype = ACT_GOPOS;
    ActGopos *g = &chr->act_gopos;
    g->targetpos = dest;
    g->target = tile;
    g->target_path = t;
    g->curindex = 0;
    g->unk59 = (u8)speed;
    g->speed = 0.0f;
    g->waydata.unk03 = 0;
    g->unk9c = -1;
    // The shortcut tests run on age modulo 10, so a random starting age spreads them over
    // different ticks for characters that set off together.
    g->waydata.age = (s32)(randomGetNext() % 100);
    memcpy(g->waypoints, route, sizeof(route));
    chrlvActGoposSetTargetPosRelated(chr);
    chr->sleep = 0;
    if (!same) get_sound_at_range(chr, speed, chrIsMale(chr));
    coord3d point;
    StandTile *ptile;
    gotoPoint(chr, &point, &ptile);
    // Comes after the leg was reset above, since that reset would throw the magic mode away again.
    if (!onScreen(chr) && chrlvStanRoomRelated(chr, &point, ptile))
        chrlvSetGoposSegDistTotal(chr, &g->waydata, &point);
    return true;
}

s32 chrlvMovementTargetRelated(ChrRecord *chr) {
    coord3d point;
    StandTile *tile;
    gotoPoint(chr, &point, &tile);
    const coord3d *p = &chr->prop->pos;
    // The sum of the x and z distances is used, not the straight line: 300 and 400 count as 700.
    // At 2 units of ground per clock unit the estimate is 350.
    const f32 d = fabsf(point.x - p->x) + fabsf(point.z - p->z);
    const f32 per =
        chrlvModelScaleAnimationRelated(chr) * (chr->model ? modelGetAbsAnimSpeed(chr->model) : 0.0f);
    // A chr that does not move forward would take for ever.
    const f32 e = per > 0.0f ? d / per : TRAVEL_ESTIMATE_MAX;
    // Written as a negated test so that a NaN also ends at the ceiling instead of reaching the
    // integer cast.
    if (!(e < TRAVEL_ESTIMATE_MAX)) return (s32)TRAVEL_ESTIMATE_MAX;
    return (s32)e;
}

// Runs a countdown in unk5a: zero means not set, so one is computed, and a later call that uses it
// up re-plans to the same destination. Magic travel is exempt. If the re-plan fails, the countdown
// stays as it was and later ticks try again.
void chrlvPlotCourseRelated(ChrRecord *chr) {
    ActGopos *g = &chr->act_gopos;
    if (g->waydata.mode == WAYMODE_MAGIC) return;
    if (g->unk5a != 0) {
        const u16 clock = (u16)g_ClockTimer;
        if (g->unk5a > clock) {
            g->unk5a = (u16)(g->unk5a - clock);
        } else {
            coord3d dest = g->targetpos;
            plot_course_for_actor(chr, &dest, g->target, g->unk59);
        }
        return;
    }
    // Twice the estimate leaves room for detours: an estimate of 350 gives 1000. The largest
    // estimate gives 65834, which would wrap to 298 in the 16-bit field without the clamp.
    const s32 v = 2 * chrlvMovementTargetRelated(chr) + TRAVEL_REPLAN_BASE;
    g->unk5a = (u16)(v > TRAVEL_REPLAN_MAX ? TRAVEL_REPLAN_MAX : v);
}

void chrlvTickGoPos(ChrRecord *chr) {
    ActGopos *g = &chr->act_gopos;
    waydata *wd = &g->waydata;
    PropRecord *prop = chr->prop;
    // 1.
    wd->age++;
    chr->lastwalk60 = g_GlobalTimer;
    // 2. Stuck.
    if (g_GlobalTimer - chr->lastmoveok60 > CHR_STUCK_UNITS) {
        portAiDbgReplot(chr);
        // The destination is copied out because plotting rewrites the state it is read from. If no
        // route is found, the old one stays and the tick carries on with it.
        coord3d dest = g->targetpos;
        plot_course_for_actor(chr, &dest, g->target, g->unk59);
    }
    // 3.
    chrlvPlotCourseRelated(chr);
    // 4.
    coord3d point;
    StandTile *ptile;
    // Read only after both possible re-plans, since either can replace the route and set curindex
    // back to 0.
    gotoPoint(chr, &point, &ptile);
    bool started = false;
    if (wd->mode != WAYMODE_MAGIC && g->unk9c + CHR_MAGIC_RETRY_UNITS < g_GlobalTimer &&
        chrlvStanRoomRelated(chr, &point, ptile)) {
        chrlvSetGoposSegDistTotal(chr, wd, &point);
        started = true;
    }
    // 5.
    if (g_SeenJarnRecentlyGuardCount > CHR_GOTO_SEEN_LIMIT) {
        standStill(chr);
        return;
    }
    // 6.
    if (wd->mode == WAYMODE_MAGIC) {
        // A leg started in this very tick moves on without the visibility test; from the next tick
        // on, being on screen ends it.
        if (started || (!onScreen(chr) && chrlvStanRoomRelated(chr, &point, ptile))) {
            chrlvTravelTickMagic(chr, wd, chrlvModelScaleAnimationRelated(chr), &point, ptile);
        } else {
            chrlvActGoposSetTargetPosRelated(chr);
            // Stamps when magic travel was given up, so step 4 waits CHR_MAGIC_RETRY_UNITS before
            // trying it again. Walking resumes on the next tick.
            g->unk9c = g_GlobalTimer;
        }
        return;
    }
    // 7.
    if (PadRecord *pad = waypointPad(g->waypoints[g->curindex])) {
        const coord3d at = pad->pos;
        if (chrlvIsArrivingLaterallyAtPos(portChrArriveFrom(chr), &prop->pos, &at, CHR_ARRIVE_RANGE)) {
            portAiDbgArrive(chr, "gopos-wp", &at);
            portAiDbgCrumb(chr, &at, "gopos");
            chrlvActGoposIncCurIndex(chr);
        } else {
            portAiDbgCrumb(chr, &at, "gopos");
        }
        // Looked up again because the arrival above may have advanced to the destination, beyond
        // which there is nothing to skip to.
        if (g->waypoints[g->curindex]) {
            coord3d q;
            StandTile *qtile;
            // Shortcut tests are costly enough to be spaced out: ages 5, 15, 25 try to skip two
            // entries, and ages 10, 20, 30 try one. The two-entry skip needs a next waypoint, so
            // that two ahead is at least the destination.
            if (wd->age % 10 == 5 && g->curindex + 1 < TRAVEL_ROUTE_ENTRIES &&
                g->waypoints[g->curindex + 1]) {
                gotoPointAhead(chr, 2, &q, &qtile);
                if (shortcutClear(chr, &q, qtile)) {
                    // Two single steps instead of adding 2, because either step may refill the
                    // route window and renumber curindex.
                    chrlvActGoposIncCurIndex(chr);
                    chrlvActGoposIncCurIndex(chr);
                }
            } else if (wd->age % 10 == 0) {
                gotoPointAhead(chr, 1, &q, &qtile);
                if (shortcutClear(chr, &q, qtile)) chrlvActGoposIncCurIndex(chr);
            }
        }
        // Arrival and shortcuts may both have moved curindex, so the point from step 4 can be
        // stale here.
        gotoPoint(chr, &point, &ptile);
    } else if (chrlvIsArrivingLaterallyAtPos(portChrArriveFrom(chr), &prop->pos, &g->targetpos,
                                             CHR_ARRIVE_RANGE)) {
        // 8.
        portAiDbgArrive(chr, "gopos-tgt", &g->targetpos);
        standStill(chr);
        return;
    }
    // 9.
    chrlvTravelTick(chr, &point, ptile, wd);
}

// --- Patrols -----------------------------------------------------------------------------------

s32 chrlvPatrolCalculateStep(ChrRecord *chr, s32 *forward, s32 n) {
    // Steps n entries along the path without storing the result; only the direction is written
    // back, through forward. A negative n flips the direction first and leaves it flipped.
    ActPatrol *p = &chr->act_patrol;
    s32 step = p->nextstep;
    if (!p->path) return step;
    const s32 len = p->path->len;
    const bool loop = (p->path->isLoop & 1) != 0;
    if (n < 0) {
        *forward = !*forward;
        n = -n;
    }
    // A path under two waypoints has nowhere to step to.
    if (len < 2) return step;
    // A looping path wraps and an open one turns round at its ends without repeating the end
    // point. With four open entries, going forward from 3 gives 2, 1, 0 and then 1, with forward
    // ending up set again; a loop goes from 3 to 0.
    for (s32 i = 0; i < n; i++) {
        if (*forward) {
            if (step + 1 < len)
                step++;
            else if (loop)
                step = 0;
            else {
                *forward = 0;
                step = len - 2;
            }
        } else {
            if (step > 0)
                step--;
            else if (loop)
                step = len - 1;
            else {
                *forward = 1;
                step = 1;
            }
        }
    }
    return step;
}

PadRecord *chrlvGetPatrolStepPad(ChrRecord *chr, s32 n) {
    // Works on a copy of the direction, so looking ahead past an end does not turn the patrol
    // round.
    s32 forward = chr->act_patrol.forward;
    return pathStepPad(chr->act_patrol.path, chrlvPatrolCalculateStep(chr, &forward, n));
}

PadRecord *chrlvGetNextPatrolStepPad(ChrRecord *chr) {
    return chrlvGetPatrolStepPad(chr, 0);
}

void chrlvSetNextActPatrolStepPadPos(ChrRecord *chr) {
    ActPatrol *p = &chr->act_patrol;
    p->waydata.mode = WAYMODE_0;
    p->waydata.unk01 = p->waydata.unk02 = 0;
    // If the step has no pad, the previous position stays in waydata while the mode is still
    // reset.
    if (PadRecord *pad = pathStepPad(p->path, p->nextstep)) p->waydata.pos = pad->pos;
}

void chrlvAdvancePatrolStep(ChrRecord *chr) {
    ActPatrol *p = &chr->act_patrol;
    // Passes the stored direction itself, unlike the look-ahead, so a turn at the end of an open
    // path lasts.
    p->nextstep = chrlvPatrolCalculateStep(chr, &p->forward, 1);
    chrlvSetNextActPatrolStepPadPos(chr);
}

bool if_actor_able_set_on_path(ChrRecord *chr, PathRecord *path) {
    if (!path || cannotLeaveState(chr)) return false;
    // Has to come before set_actor_on_path, which uses the path and the character's prop without
    // checking them.
    if (!pathUsable(path)) return false;
    set_actor_on_path(chr, path);
    return true;
}

void set_actor_on_path(ChrRecord *chr, PathRecord *path) {
    PropRecord *prop = chr->prop;
    s32 start = 0;
    // Takes the first entry on the character's own tile within range, not the nearest one, and
    // entry 0 when none qualifies. The distance is compared squared.
    for (s32 i = 0; i < path->len; i++) {
        PadRecord *pad = pathStepPad(path, i);
        if (!pad || pad->stan != prop->stan) continue;
        const f32 dx = pad->pos.x - prop->pos.x, dz = pad->pos.z - prop->pos.z;
        if (dx * dx + dz * dz < CHR_PATROL_START_RANGE_SQ) {
            start = i;
            break;
        }
    }
    chrStopFiring(chr);
    chr->actiontype = ACT_PATROL;
    ActPatrol *p = &chr->act_patrol;
    p->nextstep = start;
    p->path = path;
    p->forward = 1;
    p->waydata.unk03 = 0;
    p->lastvisible60 = -1;
    p->speed = 0.0f;
    p->waydata.age = (s32)(randomGetNext() % 100);
    chrlvSetNextActPatrolStepPadPos(chr);
    chr->sleep = 0;
    chrlvWalkingAnimationRelated(chr);
    PadRecord *pad = pathStepPad(path, start);
    if (pad && !onScreen(chr) && chrlvStanRoomRelatedPad(chr, pad))
        chrlvSetGoposSegDistTotal(chr, &p->waydata, &pad->pos);
}

void chrlvTickPatrol(ChrRecord *chr) {
    ActPatrol *p = &chr->act_patrol;
    waydata *wd = &p->waydata;
    PadRecord *pad = chrlvGetNextPatrolStepPad(chr);
    if (!pad) return;
    wd->age++;
    chr->lastwalk60 = g_GlobalTimer;
    if (wd->mode == WAYMODE_MAGIC) {
        // Being seen, or failing the room test, ends the magic leg and stamps the time. The
        // character then walks from where its prop still stands, starting next tick.
        if (onScreen(chr) || !chrlvStanRoomRelatedPad(chr, pad)) {
            p->lastvisible60 = g_GlobalTimer;
            chrlvSetNextActPatrolStepPadPos(chr);
        } else {
            // Patrols pass figure 0 as it is, whereas the go-to passes a figure scaled by the
            // model, so the two cover off-screen ground at different rates.
            chrlvTravelTickMagic(chr, wd, g_AnimLocomotionFigures[0], &pad->pos, pad->stan);
        }
        return;
    }
    if (p->lastvisible60 + CHR_MAGIC_RETRY_UNITS < g_GlobalTimer && chrlvStanRoomRelatedPad(chr, pad)) {
        chrlvSetGoposSegDistTotal(chr, wd, &pad->pos);
        chrlvTravelTickMagic(chr, wd, g_AnimLocomotionFigures[0], &pad->pos, pad->stan);
        return;
    }
    if (chrlvIsArrivingLaterallyAtPos(portChrArriveFrom(chr), &chr->prop->pos, &pad->pos, CHR_ARRIVE_RANGE)) {
        portAiDbgArrive(chr, "patrol", &pad->pos);
        chrlvAdvancePatrolStep(chr);
        // The step has changed, so the pad is fetched again; otherwise the walk below would steer
        // back to the point just reached.
        pad = chrlvGetNextPatrolStepPad(chr);
        if (!pad) return;
    }
    portAiDbgCrumb(chr, &pad->pos, "walk");
    chrlvTravelTick(chr, &pad->pos, pad->stan, wd);
}

// --- Running to a point ------------------------------------------------------------------------

s32 chrlvRunPosEta60(f32 dist, f32 perframe) {
    // Half the per-frame figure doubles the time allowed: 600 units at 10 per frame give 120. A
    // speed that is not positive gives 0, and long runs are capped at 32767.
    const f32 e = perframe > 0.0f ? dist / (0.5f * perframe) : 0.0f;
    if (!(e > 0.0f)) return 0;
    return e < TRAVEL_ESTIMATE_MAX ? (s32)e : (s32)TRAVEL_ESTIMATE_MAX;
}

void chrlvTickRunPos(ChrRecord *chr) {
    ActRunpos *r = &chr->act_runpos;
    chr->lastwalk60 = g_GlobalTimer;
    // A run that is blocked ends just like one that arrives, since there is no route to re-plan.
    const bool stuck = chr->invalidmove == 1 || g_GlobalTimer - chr->lastmoveok60 > CHR_STUCK_UNITS;
    if (!stuck &&
        !chrlvIsArrivingLaterallyAtPos(portChrArriveFrom(chr), &chr->prop->pos, &r->pos, r->neardist)) {
        chrlvApplySpeed(chr, &r->pos, SPEED_RUN, &r->turnspeed);
        if (r->eta60 > 0) {
            r->eta60 -= g_ClockTimer;
        } else {
            // Late: the arrival radius grows by the ground a run covers.
            const ModelAnimation *cur = chr->model ? objecthandlerGetModelAnim(chr->model) : nullptr;
            const bool oneHandedRun = cur && cur == chrAnimOf(ANIM_running_one_handed_weapon);
            const f32 v = g_AnimLocomotionFigures[oneHandedRun ? 4 : 1];
            // With a clock step of 2, a figure of 5 and an animation speed of 0.5, the radius
            // grows by 5 each tick, so a runner circling its target still ends up within reach.
            r->neardist += (f32)g_ClockTimer * v * (chr->model ? modelGetAbsAnimSpeed(chr->model) : 0.0f);
        }
        return;
    }
    // Arrived or stuck: stop the run on a clean frame.
    if (Model *model = chr->model) {
        if (const ModelAnimation *anim = objecthandlerGetModelAnim(model)) {
            // The run is played on to its half or its end, whichever comes next. With 40 frames,
            // frame 12 goes to 20 and frame 25 to 40; a frame of -3 counts as 37 and also goes to
            // 40.
            const f32 n = (f32)anim->unk04;
            f32 f = modelGetAnimFrame(model);
            if (f < 0.0f) f += n;
            modelSetAnimSpeedForFrame(model, f > n * 0.5f ? n : n * 0.5f, 16.0f);
        }
    }
    standStill(chr);
}

// --- Off-screen travel ---------------------------------------------------------------------------

void chrlvSetGoposSegDistTotal(ChrRecord *chr, waydata *wd, const coord3d *point) {
    wd->mode = WAYMODE_MAGIC;
    wd->segdistdone = 0.0f;
    // Measured from the prop, which stays put until the leg is finished, so the total remains
    // valid throughout. Both the go-to and the patrol start their legs here, and the model is
    // turned to the new heading at once.
    wd->segdisttotal = xzDist(&chr->prop->pos, point);
    if (chr->model) setsubroty(chr->model, headingTo(&chr->prop->pos, point));
}

bool chrlvIsPosClearOfObjectBounds(const coord3d *point, StandTile *tile) {
    if (!tile) return true;
    // The room list ends with -1. Only props of object type are tested against the point, and a
    // null tile counts as clear.
    const s32 rooms[2] = {getTileRoom(tile), -1};
    s16 props[ROOM_PROP_QUERY_ENTRIES];
    const s32 n = roomCopyProps(rooms, props);
    for (s32 i = 0; i < n; i++) {
        if (props[i] < 0 || props[i] >= PROP_POOL_SIZE) continue;
        PropRecord *p = &g_Props[props[i]];
        if (p->type != PROP_TYPE_OBJ) continue;
        coord2d *poly = nullptr;
        s32 count = 0;
        chraiGetCollisionBoundsWithoutY(p, &poly, &count);
        if (poly && count > 0 && chrpropTestPointInPolygon(point, poly, count)) return false;
    }
    return true;
}

void chrlvTravelTickMagic(ChrRecord *chr, waydata *wd, f32 v, const coord3d *point, StandTile *tile) {
    // point may lie in the state, which the steps below rewrite.
    const coord3d at = *point;
    PropRecord *prop = chr->prop;
    Model *model = chr->model;
    // The prop does not move during a leg, so the time of the last good move is refreshed here;
    // otherwise the stuck test in chrlvTickGoPos would re-plan in the middle of it.
    chr->lastmoveok60 = g_GlobalTimer;
    chr->invalidmove = 0;
    // At a clock step of 2, an animation speed of 0.5 and a figure of 10, each tick adds 10, so a
    // leg of 300 is complete after 30 ticks.
    wd->segdistdone += (f32)g_ClockTimer * (model ? modelGetAbsAnimSpeed(model) : 0.0f) * v;
    if (wd->segdistdone < wd->segdisttotal) return;
    // Switched off around the placement test and the move; both ways out below have to switch it
    // on again.
    chrSetMoving(chr, 0);
    f32 w = chr->chrwidth, top = chr->chrheight, bottom = 0.0f;
    chrGetChrWidthHeight(prop, &w, &top, &bottom);
    // The volume test receives a cursor it may change, while tile has to stay the destination's
    // own tile for the placement.
    StandTile *cursor = tile;
    const bool clear = tile && stanTestVolume(&cursor, at.x, at.z, w, TRAVEL_LEG_TYPES, top, bottom) < 0 &&
                       chrlvIsPosClearOfObjectBounds(&at, tile);
    const bool patrol = chr->actiontype == ACT_PATROL;
    if (clear) {
        prop->pos = at;
        prop->stan = tile;
        chr->chrflags |= CHRFLAG_INIT;
        if (model) {
            setsuboffset(model, &at);
            coord3d dst = at;
            f32 ground;
            chrMoveRootCallback(model, &dst, &dst, &ground);
        }
        chrDetectRooms(chr);
        if (patrol) {
            chrlvAdvancePatrolStep(chr);
            // Advancing the step has cleared magic mode, so the next leg is started here and
            // travel continues without a walking tick in between.
            if (PadRecord *pad = chrlvGetNextPatrolStepPad(chr))
                chrlvSetGoposSegDistTotal(chr, wd, &pad->pos);
        } else if (chr->actiontype == ACT_GOPOS) {
            ActGopos *g = &chr->act_gopos;
            if (g->curindex < TRAVEL_ROUTE_ENTRIES && g->waypoints[g->curindex]) {
                chrlvActGoposIncCurIndex(chr);
                coord3d next;
                StandTile *ntile;
                gotoPoint(chr, &next, &ntile);
                chrlvSetGoposSegDistTotal(chr, wd, &next);
            } else {
                // The character already stands on the destination, so a heading from its own
                // position would have no length. The last waypoint before it supplies the
                // direction of arrival instead.
                if (g->curindex > 0 && model) {
                    if (PadRecord *prev = waypointPad(g->waypoints[g->curindex - 1]))
                        setsubroty(model, headingTo(&prev->pos, &at));
                }
                chrSetMoving(chr, 1);
                standStill(chr);
                return;
            }
        }
    } else {
        // Someone or something stands there: walk on screen instead.
        wd->segdistdone = wd->segdisttotal;
        if (patrol) {
            // The stamp holds off the next magic attempt for CHR_MAGIC_RETRY_UNITS. The prop was
            // not moved, so the walk begins at the start of the leg.
            chr->act_patrol.lastvisible60 = g_GlobalTimer;
            chrlvSetNextActPatrolStepPadPos(chr);
        } else if (chr->actiontype == ACT_GOPOS) {
            chr->act_gopos.unk9c = g_GlobalTimer;
            chrlvActGoposSetTargetPosRelated(chr);
        }
    }
    chrSetMoving(chr, 1);
}

// Gives where a character in magic travel would be by now, although its prop still stands at the
// start of the leg. Without magic travel the answer is simply the prop's position.
void chrlvGetPatrolPercentOrPosition(ChrRecord *chr, coord3d *out) {
    PropRecord *prop = chr->prop;
    *out = prop->pos;
    coord3d target;
    if (chr->actiontype == ACT_PATROL && chr->act_patrol.waydata.mode == WAYMODE_MAGIC) {
        PadRecord *pad = chrlvGetNextPatrolStepPad(chr);
        if (!pad) return;
        target = pad->pos;
    } else if (chr->actiontype == ACT_GOPOS && chr->act_gopos.waydata.mode == WAYMODE_MAGIC) {
        StandTile *tile;
        gotoPoint(chr, &target, &tile);
    } else {
        return;
    }
    const waydata *wd = chr->actiontype == ACT_PATROL ? &chr->act_patrol.waydata : &chr->act_gopos.waydata;
    // A finished leg, or one of zero length, answers with the target, which also keeps the
    // division below from having a zero total.
    if (!(wd->segdisttotal > wd->segdistdone)) {
        *out = target;
        return;
    }
    // With 75 of 300 units done the fraction is 0.25, so a leg from x 100 to x 500 gives 200.
    // Height is blended the same way, not taken from the ground.
    const f32 f = wd->segdistdone / wd->segdisttotal;
    out->x = prop->pos.x + (target.x - prop->pos.x) * f;
    out->y = prop->pos.y + (target.y - prop->pos.y) * f;
    out->z = prop->pos.z + (target.z - prop->pos.z) * f;
}
