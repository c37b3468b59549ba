// Perception: sight, hearing, rooms, screen and aim tests, distances and
// angles, clearance of short moves.
#include "game/chr/chrsight.h"

#include "game/chr/ailist.h"
#include "game/chr/animations.h"
#include "game/chr/chr.h"
#include "game/level/bg.h"
#include "game/level/fog.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/model/anim.h"
#include "game/model/animtable.h"
#include "game/model/modelinst.h"
#include "game/player/gun.h"
#include "game/player/player.h"
#include "game/prop/projectile.h"
#include "game/prop/prop.h"
#include "port_console.h"
#include "random.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

// Answers what a character can perceive and where it can move: sight and hearing of the player,
// shared rooms, screen and aim tests, distances, angles and room for short moves.
// chrCheckTargetInSight judges range, cone, fog and chance, then asks sightLos for a clear line;
// success stores the time, position and tile that chrSawTargetRecently and later sight checks rely
// on. Floor lines mostly go through sightLineReaches, which can also demand the tile they end on.
// Tests that take a character out of collision must put it back before they return.
#define SIGHT_TWO_PI 6.2831855f
// An angle passes below the first bound or above the second, so the cone opens 110 degrees to each
// side of straight ahead.
#define SIGHT_CONE_LEFT 1.9198622f   // 110 degrees
#define SIGHT_CONE_RIGHT 4.363323f   // 250 degrees
#define SIGHT_OFFCENTRE 0.7853982f   // 45 degrees
#define SIGHT_OFFCENTRE_RIGHT 5.4977875f
#define SIGHT_NEAR_SQ 40000.0f       // 200 units: inside it the range always passes
// Used the same way, but narrower: 100 degrees to each side.
#define ROOM_SIDE_LEFT 1.7453293f    // 100 degrees
#define ROOM_SIDE_RIGHT 4.537856f

// ---- geometry ----

static f32 sightDistSq(const coord3d *a, const coord3d *b) {
    // Height counts too: offsets of 200, 100 and 200 give 90000, a distance of 300.
    const f32 dx = b->x - a->x, dy = b->y - a->y, dz = b->z - a->z;
    return dx * dx + dy * dy + dz * dz;
}

// The angle of point p from `from`, relative to a heading, in [0, 2 pi).
static f32 sightRelAngle(const coord3d *from, f32 facing, const coord3d *p) {
    // Measured on the floor plane, with 0 along positive z; a difference in height does not
    // matter.
    const f32 a = atan2f(p->x - from->x, p->z - from->z);
    f32 r = a - facing;
    if (facing > a) r += SIGHT_TWO_PI;
    return r;
}

static f32 chrFacing(ChrRecord *chr) {
    // A character without a model counts as facing angle 0.
    return chr->model ? getsubroty(chr->model) : 0.0f;
}

static PropRecord *sightPlayer(void) {
    // Null while there is no current player, so callers test it before use.
    return g_CurrentPlayer ? getCurrentPlayerProp() : nullptr;
}

// A floor line from a tile and point to another point: 1 when it is
// unobstructed and ends on the tile given (any tile when want is null).
static s32 sightLineReaches(StandTile *from, const coord3d *a, const coord3d *b, StandTile *want, u32 types, f32 top,
                            f32 bottom, f32 endTop, f32 endBottom, StandTile **end) {
    // The line test moves this copy along the floor to the tile where the line ended, leaving the
    // caller's tile alone.
    StandTile *cursor = from;
    const s32 clear = stanTestLineUnobstructed(&cursor, a->x, a->z, b->x, b->z, types, top, bottom, endTop, endBottom);
    if (end) *end = cursor;
    // The line knows only x and z, so it could end on a floor above or below the target. Comparing
    // tiles rules that out.
    return clear && (!want || cursor == want);
}

// ---- debug switches ----

static s32 sLosDbg = -1, sPadDbg = -1;
// Per low byte of a character number: the last outcome printed (+1; 0 none)
// and when.
static u8 sLosLast[256], sSightLast[256];
static s32 sLosTime[256], sSightTime[256];
#define PADDBG_PADS 32
#define PADDBG_EVERY 60
static s32 sPadDbgPad[PADDBG_PADS];
static u32 sPadDbgCount[PADDBG_PADS];
static s32 sPadDbgPads;

void chrsightResetDebug(void) {
    // Setting -1 makes the environment be read again at the next use.
    sLosDbg = sPadDbg = -1;
    memset(sLosLast, 0, sizeof sLosLast);
    memset(sSightLast, 0, sizeof sSightLast);
    memset(sLosTime, 0, sizeof sLosTime);
    memset(sSightTime, 0, sizeof sSightTime);
    sPadDbgPads = 0;
}

static bool sightSwitch(s32 *cached, const char *name) {
    // Reads the variable once and keeps the answer. An unset or empty variable counts as off.
    if (*cached < 0) {
        const char *v = getenv(name);
        *cached = v && *v;
    }
    return *cached != 0;
}

// Whether a line for the character is due: its outcome changed since the
// last one, or more than 300 ticks passed.
static bool sightDue(u8 *last, s32 *time, s32 chrnum, s32 outcome) {
    // Only the low byte is used, so characters 1 and 257 share a slot and can replace each other's
    // last outcome.
    const u8 slot = (u8)chrnum;
    // Outcomes are stored plus one, as 0 means nothing printed yet. An unchanged outcome printed
    // at tick 1000 is held back through 1300 and due at 1301.
    if (last[slot] == (u8)(outcome + 1) && g_GlobalTimer - time[slot] <= 300) return false;
    last[slot] = (u8)(outcome + 1);
    time[slot] = g_GlobalTimer;
    return true;
}

// ---- line of sight ----

// The line test from the character to the player, both out of collision.
static s32 sightLos(ChrRecord *chr) {
    PropRecord *jp = sightPlayer();
    if (!jp || !chr->prop) return 0;
    // Both bodies stand at the ends of the line and would block it themselves. No return may be
    // placed between here and the matching calls below, or they would stay out of collision.
    chrSetMoving(chr, 0);
    jarnviewUpdateGuardTankFlagsRelated(jp, 0);
    // The line runs 20 units below the top of the character: 160 for a height of 180.
    const f32 h = chr->chrheight - 20.0f;
    StandTile *end = nullptr;
    // Heights above the floor at both ends (end top below end bottom).
    StandTile *cursor = chr->prop->stan;
    const s32 clear = stanTestLineUnobstructed(&cursor, chr->prop->pos.x, chr->prop->pos.z, jp->pos.x, jp->pos.z,
                                               CHR_SIGHT_LINE_TYPES, h, h, 0.0f, 1.0f);
    end = cursor;
    jarnviewUpdateGuardTankFlagsRelated(jp, 1);
    chrSetMoving(chr, 1);
    // A clear line must also end on the player's own tile, or a player on another floor at the
    // same x and z would count as seen.
    const bool same = end == jp->stan;
    if (sightSwitch(&sLosDbg, "QV_LOSDBG") && sightDue(sLosLast, sLosTime, chr->chrnum, (clear ? 2 : 0) | same)) {
        portConLogf("qv: los: chr %d -> Jarn: unobstructed=%d endtile=%p jarntile=%p (%s) me=(%.0f,%.0f) "
                    "jarn=(%.0f,%.0f)\n",
                    chr->chrnum, clear, (void *)end, (void *)jp->stan, same ? "same tile" : "TILE MISMATCH",
                    chr->prop->pos.x, chr->prop->pos.z, jp->pos.x, jp->pos.z);
    }
    if (!clear || !same) return 0;
    // Stamped only on success, so it holds the last time the line held.
    chr->seen_jarn_time = g_GlobalTimer;
    return 1;
}

// Ignores facing, range, fog and chance: a character with its back turned still passes if the line
// is clear.
s32 chrCanSeeJarn(ChrRecord *chr) {
    if (!jarnviewGetVisibleToGuardsFlag()) return 0;
    return sightLos(chr);
}

void setSeenJarnTimeToNow(ChrRecord *chr) {
    // Records a sighting without testing for one.
    chr->seen_jarn_time = g_GlobalTimer;
}

// ---- sight ----

enum { SIGHT_RANGE, SIGHT_CONE, SIGHT_FOG, SIGHT_ROLL_RAY, SIGHT_SEES };
// Indexed by the enum above, so the two must keep the same order.
static const char *const kSightOutcome[] = {"range", "cone", "fog", "roll/ray", "SEES"};

// A character that saw the player recently skips range, cone, fog and chance and needs only the
// line. The others have to pass them in that order, and the random draw is made only after the
// first three.
s32 chrCheckTargetInSight(ChrRecord *chr) {
    PropRecord *jp = sightPlayer();
    if (!jp || !chr || !chr->prop) return 0;
    const f32 d2 = sightDistSq(&chr->prop->pos, &jp->pos);
    const f32 r = sightRelAngle(&chr->prop->pos, chrFacing(chr), &jp->pos);
    // visionrange counts hundreds of units, so 15 reaches 1500.
    const f32 range = chr->visionrange * 100.0f;
    const f32 fog2 = fogGetScaledFarFogIntensitySquared();
    // A time of 0 means the player was never seen, so it cannot count as recent early in a level.
    const bool recently = chr->lastseetarget60 > 0 && g_GlobalTimer - chr->lastseetarget60 <= CHR_RECENT_TICKS - 1;
    const bool incone = r < SIGHT_CONE_LEFT || r > SIGHT_CONE_RIGHT;

    // The starting value covers both a failed draw and a blocked line. The branches below replace
    // it when they decide earlier.
    s32 outcome = SIGHT_ROLL_RAY;
    bool line = recently;
    if (!recently) {
        // Fails only when both limits are exceeded. With a visionrange of 1, a player 150 units
        // away is beyond 100 but still inside 200, and passes.
        if (d2 >= range * range && d2 >= SIGHT_NEAR_SQ) {
            outcome = SIGHT_RANGE;
        } else if (!incone) {
            outcome = SIGHT_CONE;
        } else if (d2 >= fog2) {
            outcome = SIGHT_FOG;
        } else {
            // Grows with distance and is cut to a whole number: 1600 units give 3. Below about 533
            // units it is 0, so n is 0 and every draw passes.
            s32 m = (s32)(sqrtf(d2) * 30.0f / 16000.0f);
            // Beyond 45 degrees off centre the delay is multiplied. At 100 degrees, 55 past the
            // limit, the factor is 3 + 1 = 4, and the branch below mirrors this for the other
            // side.
            if (r >= SIGHT_OFFCENTRE && r < SIGHT_CONE_LEFT)
                m *= (s32)((r - SIGHT_OFFCENTRE) * 24.0f / SIGHT_TWO_PI) + 1;
            else if (r > SIGHT_CONE_RIGHT && r <= SIGHT_OFFCENTRE_RIGHT)
                m *= (s32)((SIGHT_TWO_PI - r - SIGHT_OFFCENTRE) * 24.0f / SIGHT_TWO_PI) + 1;
            const s32 g = 100 - chr->speedrating;
            const f32 k = get_k42_reaction_speed();
            // The share k is taken off g before scaling. A rating of 0 with k at 0.5 leaves 50,
            // and with m = 12 (1600 units, 100 degrees) n is 50 * 12 / 100 = 6.
            s32 n = (g - (s32)((f32)g * k)) * m / 100;
            // A speed rating above 100 makes n negative, and n + 1 can be 0:
            // such a character is quicker than any delay, so the chance
            // passes (the draw is still made, keeping the order of draws).
            if (n < 0) n = 0;
            const u32 draw = randomGetNext();
            // A chance of one in n + 1 per call, so n = 6 notices the player once in 7 calls on
            // average.
            line = draw % (u32)(n + 1) == 0;
        }
    }
    s32 seen = 0;
    // The visibility flag and the line are required even after a recent sighting, so hiding ends
    // the sight at once.
    if (line && jarnviewGetVisibleToGuardsFlag() && sightLos(chr)) {
        // Renewing the time lets the next call skip the draw, so a character that has noticed the
        // player keeps seeing them while the line holds.
        chr->lastseetarget60 = g_GlobalTimer;
        chr->lastknowntargetpos = jp->pos;
        chr->targetTile = jp->stan;
        outcome = SIGHT_SEES;
        seen = 1;
    }
    if (sightSwitch(&sLosDbg, "QV_LOSDBG") && sightDue(sSightLast, sSightTime, chr->chrnum, outcome)) {
        portConLogf("qv: sight: chr %d %s dist=%.0f visionrange=%.1f (limit %.0f) fog_limit=%.0f cone=%.0fdeg "
                    "incone=%d sawrecently=%d\n",
                    chr->chrnum, kSightOutcome[outcome], sqrtf(d2), chr->visionrange, range, sqrtf(fog2),
                    r * 360.0f / SIGHT_TWO_PI, incone, recently);
    }
    return seen;
}

static bool sightRecent(s32 when) {
    // The same window as in chrCheckTargetInSight; 0 means it never happened.
    return when > 0 && g_GlobalTimer - when < CHR_RECENT_TICKS;
}

s32 chrSawTargetRecently(ChrRecord *chr) {
    // Reads the time left by chrCheckTargetInSight or chrlvSetTargetToPlayer and runs no new test.
    return sightRecent(chr->lastseetarget60);
}
s32 chrHeardTargetRecently(ChrRecord *chr) {
    return sightRecent(chr->lastheartarget60);
}
s32 chrIsHearingJarn(ChrRecord *chr) {
    // Reads a flag rather than a time, so unlike chrHeardTargetRecently it does not run out by
    // itself here.
    return (chr->hidden & CHRHIDDEN_ALERT_GUARD_RELATED) != 0;
}

static void sightTakePlayerPosition(ChrRecord *chr) {
    // Without a player the old position and tile are kept.
    if (PropRecord *jp = sightPlayer()) {
        chr->lastknowntargetpos = jp->pos;
        chr->targetTile = jp->stan;
    }
}

void chrlvSetTargetToPlayer(ChrRecord *chr) {
    // Counts as a sighting with no test made, so chrCheckTargetInSight takes its short way for a
    // while afterwards.
    chr->lastseetarget60 = g_GlobalTimer;
    sightTakePlayerPosition(chr);
}

void chrlvAlertGuardToPlayerPosition(ChrRecord *chr) {
    // The hearing counterpart of chrlvSetTargetToPlayer: it raises the flag and stamps the time,
    // then takes the position as well.
    chr->hidden |= CHRHIDDEN_ALERT_GUARD_RELATED;
    chr->lastheartarget60 = g_GlobalTimer;
    sightTakePlayerPosition(chr);
}

s32 chrSawInjury(ChrRecord *chr) {
    // A negative value means no injury was seen; 0 is a valid one.
    return chr->chrseeshot >= 0;
}
s32 chrSawDeath(ChrRecord *chr) {
    return chr->chrseedie >= 0;
}
s32 chrIfNearMiss(ChrRecord *chr) {
    // Raised by chrTestHit for a shot that passed close by.
    return (chr->chrflags & CHRFLAG_NEAR_MISS) != 0;
}

// ---- rooms, screen, aim ----

s32 check_if_position_in_same_room(ChrRecord *chr, coord3d *pos, StandTile *tile) {
    // Room numbers are not compared. What is tested is a clear line, 20 units below the
    // character's top, that ends on the given tile.
    if (!chr || !chr->prop || !pos) return 0;
    const f32 h = chr->chrheight - 20.0f;
    // A null tile would let sightLineReaches accept an end anywhere, so the last condition turns
    // that case into 0.
    return sightLineReaches(chr->prop->stan, &chr->prop->pos, pos, tile, CHR_ROOM_LINE_TYPES, h, h, 0.0f, 1.0f,
                            nullptr) &&
           tile;
}

s32 chrlvMaybeSameRoom(ChrRecord *chr, coord3d *pos, StandTile *tile) {
    if (!chr || !chr->prop) return 0;
    const f32 r = sightRelAngle(&chr->prop->pos, chrFacing(chr), pos);
    // The angle is checked before the costlier line test: a place 90 degrees to the side goes on
    // to it, one straight behind does not.
    if (!(r < ROOM_SIDE_LEFT || r > ROOM_SIDE_RIGHT)) return 0;
    return check_if_position_in_same_room(chr, pos, tile);
}

// Looks for a player just round a corner: the direct way must be blocked, but a way past one end
// of the blocking edge must be open.
s32 chrIsTargetNearlyInSight(ChrRecord *chr) {
    PropRecord *jp = sightPlayer();
    if (!jp || !chr || !chr->prop) return 0;
    StandTile *cursor = chr->prop->stan;
    // Clears earlier results, so that the edge read below belongs to this walk.
    stanResetHits();
    // A direct way means the player is in plain reach, not nearly in sight, so the answer is 0.
    if (walkTilesBetweenPoints_NoCallback(&cursor, chr->prop->pos.x, chr->prop->pos.z, jp->pos.x, jp->pos.z))
        return 0;
    coord3d ends[2];
    if (!getCollisionEdge_maybe(&ends[0], &ends[1])) return 0;
    for (const coord3d &e : ends) {
        StandTile *mid = nullptr;
        // The first leg may end on any tile. That tile is where the second leg starts, and the
        // second must end on the player's.
        if (!sightLineReaches(chr->prop->stan, &chr->prop->pos, &e, nullptr, 0, 0, 0, 0, 0, &mid)) continue;
        if (sightLineReaches(mid, &e, &jp->pos, jp->stan, 0, 0, 0, 0, 0, nullptr)) return 1;
    }
    return 0;
}

s32 chrIsTargetedByPlayer(ChrRecord *chr) {
    PropRecord *jp = sightPlayer();
    if (!jp || !chr || !chr->prop || !chr->model) return 0;
    // The player's height serves as every height of the line, which runs from the player to the
    // character.
    const f32 y = jp->pos.y;
    if (!sightLineReaches(jp->stan, &jp->pos, &chr->prop->pos, chr->prop->stan, CHR_AIM_LINE_TYPES, y, y, y, y,
                          nullptr))
        return 0;
    coord3d dir = {{0, 0, 0}}, origin = {{0, 0, 0}};
    gunGetCrosshairRay(&dir);
    coord3d centre = chr->prop->pos;
    // Brings the character's centre into the space of the crosshair ray, whose origin is the
    // camera at 0.
    if (Mtxf *cam = camGetWorldToScreenMtxf()) mtx4TransformVecInPlace(cam, &centre);
    // Only 0.8 of the model's size is used, so the aim has to be somewhat closer than the model's
    // outline: 80 units for a size of 100.
    return projectileTestPropBoundingSphere(&origin, &dir, &centre, getinstsize(chr->model) * 0.8f);
}

s32 chrIsPosOffScreen(coord3d *pos, StandTile *tile) {
    // A position that cannot be placed counts as off screen.
    if (!tile || !pos) return 1;
    const s32 room = getTileRoom(tile);
    // The room and fog checks settle many cases before a projection is needed.
    if (!getROOMID_isRendered(room) || !fogPositionIsVisibleThroughFog(pos, 0.0f)) return 1;
    bbox2d box;
    // The 200 units widen the position, so something at the edge still counts as on screen. With
    // no box for the room the whole screen is used.
    const s32 on = bgGet2dBboxByRoomId(room, &box) ? camIsPosInScreenBox(pos, 200.0f, &box)
                                                   : camIsPosInScreen(pos, 200.0f);
    return !on;
}

s32 chrIfInPadRoom(ChrRecord *chr, s32 chrid, s32 pad) {
    ChrRecord *other = chrFindById(chr, chrid);
    PadRecord *p = chrFindPad(chr, pad);
    // Either side missing its tile gives 0, as there is no room to compare.
    if (!other || !other->prop || !other->prop->stan || !p || !p->stan) return 0;
    return getTileRoom(other->prop->stan) == getTileRoom(p->stan);
}

// QV_PADDBG: the first test of a pad and every 60th after, for 32 pads.
static void sightPadDebug(s32 pad, PadRecord *p, s32 padroom, s32 jarnroom) {
    if (!sightSwitch(&sPadDbg, "QV_PADDBG")) return;
    s32 i = 0;
    while (i < sPadDbgPads && sPadDbgPad[i] != pad) i++;
    if (i == sPadDbgPads) {
        // Once 32 pads are known, a new one is left out of the log, while the known ones go on
        // being counted.
        if (sPadDbgPads == PADDBG_PADS) return;
        sPadDbgPad[sPadDbgPads] = pad;
        sPadDbgCount[sPadDbgPads++] = 0;
    }
    // The count is tested before it grows, so tests 1, 61 and 121 are printed.
    if (sPadDbgCount[i]++ % PADDBG_EVERY != 0) return;
    const coord3d at = p ? p->pos : coord3d{{0, 0, 0}};
    portConLogf("paddbg: pad=%d bound=%d stan=%p padroom=%d jarnroom=%d padpos=(%.0f,%.0f,%.0f)\n", pad,
                pad >= PAD_BOUND_BASE, p ? (void *)p->stan : nullptr, padroom, jarnroom, at.x, at.y, at.z);
}

s32 check_if_actor_is_at_preset(ChrRecord *chr, s32 pad) {
    // The number is resolved apart from the lookup, so the log can name a pad even when no record
    // is found.
    const s32 num = chrResolvePadId(chr, pad);
    PadRecord *p = padFind(num);
    PropRecord *jp = sightPlayer();
    const s32 padroom = p && p->stan ? getTileRoom(p->stan) : -1;
    const s32 jarnroom = jp && jp->stan ? getTileRoom(jp->stan) : -1;
    sightPadDebug(num, p, padroom, jarnroom);
    // Unknown rooms are -1 on both sides. Without the two range checks they would equal each other
    // and pass.
    return padroom >= 0 && jarnroom >= 0 && padroom == jarnroom;
}

s32 check_if_room_for_preset_loaded(ChrRecord *chr, s32 pad) {
    PadRecord *p = chrFindPad(chr, pad);
    // A pad without a tile counts as not loaded.
    return p && p->stan && getROOMID_isRendered(getTileRoom(p->stan));
}

// ---- distances and angles ----

static bool chrPlaced(ChrRecord *chr) {
    // Demands a model too, though the distances only read the prop's position.
    return chr && chr->prop && chr->model;
}

f32 chrGetDistanceToJarn(ChrRecord *chr) {
    PropRecord *jp = sightPlayer();
    // 0 also stands for a distance that cannot be measured, which callers cannot tell from
    // standing on the spot.
    return chrPlaced(chr) && jp ? sqrtf(sightDistSq(&chr->prop->pos, &jp->pos)) : 0.0f;
}

f32 chrGetDistanceToChr(ChrRecord *chr, s32 id) {
    ChrRecord *other = chrFindById(chr, id);
    if (!chrPlaced(chr) || !chrPlaced(other)) return 0.0f;
    return sqrtf(sightDistSq(&chr->prop->pos, &other->prop->pos));
}

f32 chrGetDistanceToPad(ChrRecord *chr, s32 pad) {
    PadRecord *p = chrFindPad(chr, pad);
    return chrPlaced(chr) && p ? sqrtf(sightDistSq(&chr->prop->pos, &p->pos)) : 0.0f;
}

f32 chrGetDistanceFromJarnToPad(ChrRecord *chr, s32 pad) {
    PadRecord *p = chrFindPad(chr, pad);
    PropRecord *jp = sightPlayer();
    // The character only helps to find the pad, so it need not be placed itself.
    return p && jp ? sqrtf(sightDistSq(&jp->pos, &p->pos)) : 0.0f;
}

f32 get_distance_actor_to_position(ChrRecord *chr, coord3d *pos) {
    if (!chr || !chr->prop || !pos) return 0.0f;
    // Despite the name, this gives an angle in radians relative to the character's facing, not a
    // distance.
    return sightRelAngle(&chr->prop->pos, chrFacing(chr), pos);
}

f32 chrGetAngleToJarn(ChrRecord *chr) {
    PropRecord *jp = sightPlayer();
    return jp ? get_distance_actor_to_position(chr, &jp->pos) : 0.0f;
}

f32 chrGetAngleFromJarn(ChrRecord *chr) {
    PropRecord *jp = sightPlayer();
    if (!jp || !chr || !chr->prop) return 0.0f;
    // The reverse view: where the character lies relative to the player's own heading.
    return sightRelAngle(&jp->pos, jarnviewGetPlayerYawRadians(), &chr->prop->pos);
}

// Hands back a pointer into the record itself, not a copy, so the position can change as its owner
// moves. chr must have a prop, since its own place is the last resort.
coord3d *chrlvGetChrOrPresetLocation(ChrRecord *chr, s32 flags, s32 id, StandTile **tile) {
    if (flags & ATTACKTYPE_CHR) {
        ChrRecord *other = chrFindById(chr, id);
        // A missing target falls back to the character's own place, so the result is never null.
        ChrRecord *at = other && other->prop ? other : chr;
        *tile = at->prop->stan;
        return &at->prop->pos;
    }
    if (flags & ATTACKTYPE_PAD) {
        if (PadRecord *p = chrFindPad(chr, id)) {
            *tile = p->stan;
            return &p->pos;
        }
        // No such pad: the character's own place, as for a missing chr.
        *tile = chr->prop->stan;
        return &chr->prop->pos;
    }
    PropRecord *jp = sightPlayer();
    PropRecord *at = jp ? jp : chr->prop;
    *tile = at->stan;
    return &at->pos;
}

f32 chrlvDistanceToChrRelated(ChrRecord *chr, s32 flags, s32 id) {
    // Tested before the other flags: straight ahead is angle 0 whatever id holds.
    if (flags & ATTACKTYPE_FORWARD) return 0.0f;
    if (flags & ATTACKTYPE_DIRECTION) {
        // id counts a full turn as 65536, so 16384 is 90 degrees. Facing 180 degrees this gives
        // -90, which the loops below bring to 270.
        f32 r = (f32)id * SIGHT_TWO_PI / 65536.0f - chrFacing(chr);
        while (r < 0.0f) r += SIGHT_TWO_PI;
        while (r >= SIGHT_TWO_PI) r -= SIGHT_TWO_PI;
        return r;
    }
    StandTile *tile = nullptr;
    return get_distance_actor_to_position(chr, chrlvGetChrOrPresetLocation(chr, flags, id, &tile));
}

s32 chrIsDead(ChrRecord *chr) {
    // Counts from the start of the dying animation, not only once the body lies still.
    return chr->actiontype == ACT_DIE || chr->actiontype == ACT_DEAD;
}

s32 waypointPadIsAhead(waypoint *wp, coord3d *pos, f32 angle) {
    PadRecord *p = wp ? padFind(wp->padID) : nullptr;
    if (!p) return 0;
    const f32 r = sightRelAngle(pos, angle, &p->pos);
    // Ahead means less than 90 degrees to either side; exactly 90 does not count.
    return r < SIGHT_TWO_PI / 4 || r > SIGHT_TWO_PI * 3 / 4;
}

// ---- clearance ----

s32 chrlvTestClearance(PropRecord *prop, coord3d *target, coord3d *dir) {
    // Checks two parallel lanes, one along each side of the body, instead of one line through its
    // middle, which could slip through a gap too narrow for it.
    ChrRecord *chr = prop ? prop->chr : nullptr;
    if (!chr) return 0;
    // A chrwidth of 20 puts the lanes 24 units out. dir has to be a unit vector for this to hold.
    const f32 w = chr->chrwidth * 1.2f;
    const f32 a = w * dir->x, b = w * dir->z;
    // Between the step height and the height less 20, above the floor.
    f32 width, top, bottom;
    chrGetChrWidthHeight(prop, &width, &top, &bottom);
    // The character would otherwise block its own lanes. The loop ends through ok rather than a
    // return, so the call after it always puts the character back.
    chrSetMoving(chr, 0);
    s32 ok = 1;
    for (s32 sign = 1; ok && sign >= -1; sign -= 2) {
        const coord3d side = {{prop->pos.x + sign * b, prop->pos.y, prop->pos.z - sign * a}};
        // The lane runs on past the target by the same width. Moving along positive z with w = 24,
        // it lies 24 to the side and ends 24 beyond.
        const coord3d far = {{target->x + sign * b + a, target->y, target->z - sign * a + b}};
        StandTile *mid = nullptr;
        // The first leg shows that the side point can be reached from the character's tile, and
        // supplies the tile on which the long leg starts.
        ok = sightLineReaches(prop->stan, &prop->pos, &side, nullptr, CHR_CLEARANCE_LINE_TYPES, top, bottom, 0.0f,
                              1.0f, &mid) &&
             sightLineReaches(mid, &side, &far, nullptr, CHR_CLEARANCE_LINE_TYPES, top, bottom, 0.0f, 1.0f,
                              nullptr);
    }
    chrSetMoving(chr, 1);
    return ok;
}

s32 chrlvTestClearanceAlong(PropRecord *prop, coord3d *dir, f32 dist) {
    // dir must be a unit vector for dist to be in units.
    coord3d target = {{prop->pos.x + dir->x * dist, prop->pos.y, prop->pos.z + dir->z * dist}};
    return chrlvTestClearance(prop, &target, dir);
}

s32 chrlvTestClearanceTo(PropRecord *prop, coord3d *target) {
    const f32 dx = target->x - prop->pos.x, dz = target->z - prop->pos.z;
    // No move needs no room, and leaving here avoids dividing zero by zero.
    if (dx == 0.0f && dz == 0.0f) return 1;
    const f32 len = sqrtf(dx * dx + dz * dz);
    coord3d dir = {{dx / len, 0.0f, dz / len}};
    return chrlvTestClearance(prop, target, &dir);
}

void chrlvNormDistanceToPlayer(ChrRecord *chr, s32 side, coord3d *dir) {
    PropRecord *jp = sightPlayer();
    // Without a player the direction is taken as positive z, so a side can still be worked out.
    f32 dx = jp ? jp->pos.x - chr->prop->pos.x : 0.0f, dz = jp ? jp->pos.z - chr->prop->pos.z : 1.0f;
    const f32 len = sqrtf(dx * dx + dz * dz);
    // A player on the very same spot leaves a zero vector, and so no direction to step in.
    if (len > 0.0f) {
        dx /= len;
        dz /= len;
    }
    *dir = side ? coord3d{{dz, 0.0f, -dx}} : coord3d{{-dz, 0.0f, dx}};
}

void chrlvModelRotyRelated(ChrRecord *chr, s32 side, coord3d *dir) {
    // The same choice of side as chrlvNormDistanceToPlayer, but from the character's facing: at
    // angle 0 a nonzero side gives positive x.
    const f32 t = chrFacing(chr);
    *dir = side ? coord3d{{cosf(t), 0.0f, -sinf(t)}} : coord3d{{-cosf(t), 0.0f, sinf(t)}};
}

s32 chrlvTestSideClearanceToPlayer(ChrRecord *chr, s32 side, f32 dist) {
    coord3d dir;
    // The step is square to the line toward the player, whichever way the character faces.
    chrlvNormDistanceToPlayer(chr, side, &dir);
    return chrlvTestClearanceAlong(chr->prop, &dir, dist);
}

s32 chrlvTestSideClearanceFacing(ChrRecord *chr, s32 side, f32 dist) {
    coord3d dir;
    // The step is square to the character's own facing, wherever the player is.
    chrlvModelRotyRelated(chr, side, &dir);
    return chrlvTestClearanceAlong(chr->prop, &dir, dist);
}

// ---- surrender ----

static ModelAnimation *sightAnim(ANIMATIONS anim) {
    // Null until the animation table exists.
    return ptr_animation_table ? (ModelAnimation *)(ptr_animation_table + animOffsetOf(anim)) : nullptr;
}

void chrlvTickSurrender(ChrRecord *chr) {
    // Set before any return, so it applies on each tick, whichever animation plays.
    chr->sleep = 16;
    Model *model = chr->model;
    ModelAnimation *dropping = sightAnim(ANIM_surrendering_armed_drop_weapon);
    // Only the weapon-dropping animation needs watching. Once it is replaced below, later ticks
    // leave here, so the change is made once.
    if (!model || !chr->prop || !dropping || objecthandlerGetModelAnim(model) != dropping) return;
    // Nothing is decided before frame 80, the last moment to check the space behind.
    if (modelGetAnimFrame(model) < 80.0f) return;
    // Room to step back 20 units: the weapon is dropped as planned.
    const f32 t = chrFacing(chr);
    // The opposite of the facing direction: at angle 0 this points along negative z.
    coord3d back = {{-sinf(t), 0.0f, -cosf(t)}};
    if (chrlvTestClearanceAlong(chr->prop, &back, 20.0f)) return;
    // Mirrors the replacement animation in half of the cases.
    const s32 flip = (s32)(randomGetNext() % 2);
    modelSetAnimation(model, sightAnim(ANIM_surrendering_armed), flip, 30.0f, 0.5f, 16.0f);
    // Follows modelSetAnimation so that the loop applies to the new animation, which keeps the
    // arms-up pose going in place.
    modelSetAnimLooping(model, 30.0f, 16.0f);
}
