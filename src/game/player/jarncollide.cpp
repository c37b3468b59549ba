// The player's collision moves over the stand tiles: the legality test of a
// spot, the move with its retries (sub-tick, quarter way to the edge, slide
// along it, hop round its end), the recovery push out of a wedge, the last
// good tile, the repair of an out-of-bounds tile and the room the player's
// prop is registered in; with the block, trace and clip logs.
#include "game/player/jarnmove.h"

#include "deb.h"
#include "game/chr/chr.h"
#include "game/core/frametiming.h"
#include "game/input/ramrom.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/level/stanmath.h"
#include "game/player/player_input.h"
#include "game/prop/objective.h"
#include "game/prop/propcoll.h"
#include "game/prop/setupfile.h"
#include "port_console.h"
#include "port_env.h"
#include "random.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <initializer_list>

// A wanted offset enters at jarnviewCalcUpdatePlayerCollision, which turns it into a target spot
// and has jarnviewTryMoveToStan judge it without moving anyone. An accepted spot is written back
// through takeSpot. A refusal leaves its edge and prop in the shared stanSavedColl and g_portBlock
// globals, so the edge and the cause are copied out first, before the retries run the same tests
// again. The retries then work from where the player stands by that time, the push follows them,
// and the tile repair and room registration come last. g_JarnRecovery carries the stuck counts,
// push times and last good tiles from one update to the next.
#define STEP_OVER 30.0f
#define EDGE_ABOVE_BODY 175.0f
#define FULL_SQUAT (-100.0f)
#define COLL_ALL_TYPES 31
#define FRACTION_SHARE 0.25f
// Lies outside the results 1, 0 and -1 of the quarter move, so the logs can tell a retry that was
// not made from one that was.
#define FRAC_NONE 9
#define NULLTILE_LOG_MAX 4
#define NO_PROP_TILE 57005
// A squared distance: the player counts as held while within 1.5 units of the anchor.
#define STUCK_NEAR_SQ 2.25f
#define STUCK_MAX 999
#define STUCK_CAP 1000
#define UNWEDGE_HOLD 3
// Compared for exact equality, so a player still on the way down, at -99 say, does not yet count
// as fully squatting.
#define OOB_LOG_EVERY 60
#define OOB_HOPS 5
#define BLOCKDBG_GAP 20

s32 s_portLastBlocked, s_portLastFrac = FRAC_NONE, s_portLastUnw;
// Prop and top height behind the first refusal of an update. They are kept apart from
// g_portBlockProp and g_portBlockTop because the retries may replace those before the push looks
// at them.
static PropRecord *s_portBlockCauseProp;
static f32 s_portBlockCauseTop;
static coord3d s_portBtracePre;
JarnRecovery g_JarnRecovery;

static s32 sNullTileLogs;
// Switches, read once: -1 unread.
static s32 sBlockDbg = -1, sBlockTrace = -1, sClipDbg = -1;
static s32 sUnwedgeOff = -1, sUnwedgeProbe = -1, sUnwedgeOldB = -1;
static s32 sBlockDbgLast[4];

// The mere presence of the variable switches the flag on, whatever its text. The answer stays in
// the cache until a reset puts -1 back.
static s32 envFlag(s32 *cache, const char *name) {
    if (*cache < 0) *cache = portEnvGet(name) ? 1 : 0;
    return *cache;
}

// Zeroed recovery state means no anchor, no earlier push and no good tile for all the players, and
// the switches set to -1 are read from the environment again at their next use.
void jarnviewCollisionTestReset(void) {
    memset(&g_JarnRecovery, 0, sizeof g_JarnRecovery);
    s_portLastBlocked = 0;
    s_portLastFrac = FRAC_NONE;
    s_portLastUnw = 0;
    s_portBlockCauseProp = nullptr;
    s_portBlockCauseTop = 0.0f;
    sNullTileLogs = 0;
    sBlockDbg = sBlockTrace = sClipDbg = -1;
    sUnwedgeOff = sUnwedgeProbe = sUnwedgeOldB = -1;
    memset(sBlockDbgLast, 0, sizeof sBlockDbgLast);
}

// The mask keeps the index within 0 to 3, the size of the per-player arrays.
static s32 localIndex(void) { return player_num & 3; }

// Measured from the step-over line and not from the feet, hence the subtraction. With an eye
// height of 165 and no dip or crouch it gives 145, a body span from 30 to 175 above the feet; a
// full squat cuts the 145 to 45.
static f32 bodyHeight(const player *p) { return p->eyeheight + p->landdip + p->ducking_height_offset + 10.0f - STEP_OVER; }

// Exact comparison with the ends in order: the same edge given from its other end counts as a
// different one.
static bool sameEdge(const coord3d &a1, const coord3d &b1, const coord3d &a2, const coord3d &b2) {
    return a1.x == a2.x && a1.y == a2.y && a1.z == a2.z && b1.x == b2.x && b1.y == b2.y && b1.z == b2.z;
}

// Places the player outright, with no legality test. The position copies and both tile pointers
// have to change together, or later steps would start from a spot and a tile that do not belong to
// each other.
void change_player_pos_to_target(collision434 *col, coord3d *pos, StandTile *tile) {
    col->collision_position = *pos;
    col->pos = *pos;
    col->pos3 = *pos;
    col->current_tile_ptr = tile;
    col->current_tile_ptr_for_portals = tile;
    col->collision_radius = 30.0f;
    col->theta_transform = {{0.0f, 0.0f, 1.0f}};
    col->applied_view = {{1.0f, 0.0f, 0.0f}};
    col->applied_view2 = {{0.0f, 1.0f, 0.0f}};
}

s32 jarnviewTestLineUnobstructed(StandTile **tile_io, f32 x, f32 z, f32 dest_x, f32 dest_z, u32 cdtypes,
                                 coord3d *coord_from, coord3d *coord_to) {
    s32 ok = stanTestLineUnobstructed(tile_io, x, z, dest_x, dest_z, cdtypes, 0.0f, 1.0f, 0.0f, 1.0f);
    // The blocked line is handed back flat, with y at 0. The second end is written only if the
    // caller asked for the first one too.
    if (!ok && coord_from) {
        *coord_from = {{x, 0.0f, z}};
        if (coord_to) *coord_to = {{dest_x, 0.0f, dest_z}};
    }
    return ok;
}

// Judges a spot and leaves the player's position and tile as they are, yet it has side effects: it
// can force a squat and can name the world tank. tile_out is written only on success, so callers
// must not read it after a refusal.
s32 jarnviewTryMoveToStan(coord3d *target, StandTile **tile_out) {
    player *p = g_CurrentPlayer;
    collision434 &col = p->collision_info;
    // 1.
    if (g_PlayerIsInTank == 1 && jarnviewTankEntryState() != 0) return jarnviewTankTryMoveToStan(target, tile_out);
    // 2.
    if (!col.current_tile_ptr) {
        // The first four cases are logged until a reset. Without a tile there is nowhere to start
        // the walk, so the move counts as refused.
        if (sNullTileLogs < NULLTILE_LOG_MAX) {
            sNullTileLogs++;
            s32 propTile = p->prop ? (s32)(intptr_t)p->prop->stan : NO_PROP_TILE;
            portConLogf("qv: nulltile plr/prop/propstan/cam/x/z %d %p %x %d %.1f %.1f\n", player_num, (void *)p->prop,
                        (u32)propTile, p->cameramode, col.collision_position.x, col.collision_position.z);
        }
        return 0;
    }
    // 3.
    if (p->prop) propSetCollisionEnabled(p->prop, 0);
    // The player's own prop and the known tank must not block the player's test. Both are switched
    // on again further down, so a return added in between would leave them without collision.
    if (g_WorldTankProp) propSetCollisionEnabled(g_WorldTankProp, 0);
    f32 r = col.collision_radius;
    f32 top = bodyHeight(p);
    // 4. The tiles round the target.
    StandTile *walk = col.current_tile_ptr;
    StandTileLocusCallbackRecord rec;
    // The query gets its own copy of the tile pointer, so the line test below still starts from
    // the player's real tile. A result of 2 is taken as the circle touching an edge.
    s32 near = stanTileDistanceRelated(&walk, target->x, target->z, r, &rec);
    // Set before the verdict is known, so even a refused spot can make the player squat. A caller
    // that merely probes has to save and restore autocrouchpos.
    if (rec.specialTouched) p->autocrouchpos = CROUCH_SQUAT;
    bool touched = near == 2;
    // Edges counted here turn off the test of high edges further down.
    bool stepEdge = stanGetLocusCount(&rec) != 0;
    // 5-6.
    u32 types = obj_collision_flag ? COLL_ALL_TYPES : 0;
    StandTile *tile = col.current_tile_ptr;
    // The line comes first because a circle tested at the target alone would miss a thin wall
    // between the two spots. The line test also moves the tile pointer along, and the tile it ends
    // on is what the caller receives.
    s32 ok = stanTestLineUnobstructed(&tile, col.collision_position.x, col.collision_position.z, target->x, target->z,
                                      types, top, STEP_OVER, 0.0f, 1.0f);
    if (ok) {
        // A second copy, so the volume test cannot alter the tile that is handed back. A negative
        // result means nothing was hit.
        StandTile *vt = tile;
        ok = stanTestVolume(&vt, target->x, target->z, r, types, top, STEP_OVER) < 0;
    }
    // 7. A full squat passes the edges of crawl spaces.
    if (ok && touched && p->ducking_height_offset != FULL_SQUAT) ok = 0;
    // 8.
    if (ok && !stepEdge) {
        // The limit hangs on the player's present height: at y 100 it is 275. Again a negative
        // result means that no such edge was found.
        StandTile *et = tile;
        ok = stanTestLocusEdgeAboveY(&et, target->x, target->z, r, col.collision_position.y + EDGE_ABOVE_BODY) < 0;
    }
    if (p->prop) propSetCollisionEnabled(p->prop, 1);
    if (g_WorldTankProp) propSetCollisionEnabled(g_WorldTankProp, 1);
    // 9. Walking into the tank is how it is found for boarding.
    if (!ok && !g_PlayerIsInTank) {
        // The refusing prop is remembered if it is a tank. From the next call on, its collision is
        // switched off during the tests, so it refuses the first touch but not the later ones.
        PropRecord *by = stanSavedColl_posData;
        if (by && by->type == PROP_TYPE_OBJ && by->obj && by->obj->header.type == PROPDEF_TANK) g_WorldTankProp = by;
    }
    if (ok && tile_out) *tile_out = tile;
    return ok;
}

// Tile, x and z change together so that the tile matches the point. The height is left alone here.
static void takeSpot(collision434 &col, StandTile *tile, const coord3d &at) {
    col.current_tile_ptr = tile;
    col.collision_position.x = at.x;
    col.collision_position.z = at.z;
}

// Tests a spot and takes it at once if legal. On a refusal with no known edge both ends become the
// player's own position; the slide, the hop and the push each recognise that zero-length edge and
// give up on it.
s32 jarnviewTrySimpleMovePlayerCollision(coord3d *next, coord3d *edge_a, coord3d *edge_b) {
    collision434 &col = g_CurrentPlayer->collision_info;
    // Clears earlier hits so that the edge read after a refusal belongs to this test.
    stanResetHits();
    StandTile *tile;
    if (jarnviewTryMoveToStan(next, &tile)) {
        takeSpot(col, tile, *next);
        return 1;
    }
    if (!getCollisionEdge_maybe(edge_a, edge_b)) *edge_a = *edge_b = col.collision_position;
    return 0;
}

// Finds how far along the move the player's circle meets the first edge and tries a quarter of
// that way. For a move of 20 units with t = 0.5 the contact is at 10 and the spot tried is at 2.5.
// Returns 1 when moved, -1 when the same edge refuses again and 0 when another edge does, which
// tells the caller that there are two edges to work with.
s32 jarnviewTryFractionMovePlayerCollision(coord3d *next, coord3d *edge1_a, coord3d *edge1_b, coord3d *edge2_a,
                                           coord3d *edge2_b) {
    collision434 &col = g_CurrentPlayer->collision_info;
    coord3d cur = col.collision_position;
    // The helper takes the circle packed as radius, x, z, and in the flat vectors y holds the
    // world z.
    coord3d circle = {{col.collision_radius, cur.x, cur.z}};
    coord2d a = {edge1_a->x, edge1_a->z}, b = {edge1_b->x, edge1_b->z};
    coord2d v = {next->x - cur.x, next->z - cur.z};
    f32 t = calculateRayToSegmentIntersectionNormalized(&circle, &a, &b, &v);
    coord3d to = {{cur.x + v.x * t * FRACTION_SHARE, cur.y, cur.z + v.y * t * FRACTION_SHARE}};
    if (jarnviewTrySimpleMovePlayerCollision(&to, edge2_a, edge2_b)) return 1;
    return sameEdge(*edge1_a, *edge1_b, *edge2_a, *edge2_b) ? -1 : 0;
}

// Keeps only the part of the wanted move that runs along the edge. With an edge along x and a
// wanted move of (6, 8), the player tries (6, 0).
s32 jarnviewTryEdgeMovePlayerCollision(coord3d *next, coord3d *edge_a, coord3d *edge_b) {
    collision434 &col = g_CurrentPlayer->collision_info;
    f32 ex = edge_b->x - edge_a->x, ez = edge_b->z - edge_a->z;
    f32 len = sqrtf(ex * ex + ez * ez);
    // An edge without length has no direction, and dividing by it would spoil the position. The -1
    // is also why callers compare with 1 instead of testing for nonzero.
    if (len == 0.0f) return -1;
    ex /= len;
    ez /= len;
    // Read afresh, since the quarter move may already have shifted the player; the slide then
    // covers just the rest of the way.
    coord3d cur = col.collision_position;
    f32 proj = (next->x - cur.x) * ex + (next->z - cur.z) * ez;
    coord3d to = {{cur.x + ex * proj, cur.y, cur.z + ez * proj}};
    coord3d a, b;
    return jarnviewTrySimpleMovePlayerCollision(&to, &a, &b);
}

// Rounds a corner: it looks for an edge end within the radius of the target and moves at right
// angles to the line towards that end. If both ends are in reach, edge_a is taken.
s32 jarnviewTryEndHopPlayerCollision(coord3d *next, coord3d *edge_a, coord3d *edge_b) {
    collision434 &col = g_CurrentPlayer->collision_info;
    f32 r = col.collision_radius;
    coord3d cur = col.collision_position;
    const coord3d *end = nullptr;
    for (const coord3d *e : {edge_a, edge_b}) {
        f32 dx = e->x - next->x, dz = e->z - next->z;
        if (dx * dx + dz * dz <= r * r) {
            end = e;
            break;
        }
    }
    // An end at the player's own position would give a line of zero length and a division by zero
    // below.
    if (!end || (end->x == cur.x && end->z == cur.z)) return 0;
    // The part of the wanted move across the line to the end point.
    f32 lx = end->x - cur.x, lz = end->z - cur.z;
    // From (0, 0) with the end at x 0, z 10 and a wanted move of (4, 8), the perpendicular is (-1,
    // 0), the projection -4 and the spot tried (4, 0). The sign of the perpendicular cancels out,
    // so the hop goes the way the player wanted.
    f32 len = sqrtf(lx * lx + lz * lz);
    f32 px = -lz / len, pz = lx / len;
    f32 proj = (next->x - cur.x) * px + (next->z - cur.z) * pz;
    coord3d to = {{cur.x + px * proj, cur.y, cur.z + pz * proj}};
    coord3d a, b;
    return jarnviewTrySimpleMovePlayerCollision(&to, &a, &b);
}

// The recovery push: a player held against a low prop (or standing on an
// illegal spot) is pushed perpendicular to the refusing edge.
static void unwedge(player *p, const coord3d &e1a, const coord3d &e1b) {
    // Called after the retries of a refused move, even when one of them succeeded. Each condition
    // below can end it early, and the player moves only if a pushed spot passes the full legality
    // test.
    collision434 &col = p->collision_info;
    s32 i = localIndex();
    JarnRecovery &st = g_JarnRecovery;
    coord3d pos = col.collision_position;
    // 1. Hold.
    f32 dx = pos.x - st.stuckanchor[i].x, dz = pos.z - st.stuckanchor[i].z;
    s32 ticks = g_ClockTimer;
    // The anchor stays put while the count grows, so slow creeping still ends the hold once it
    // adds up to more than 1.5 units. The count starts at 1 or more because 0 means no anchor.
    // With 2 ticks per update it reads 2, then 4, and passes the hold of 3 on the second refusal.
    if (st.stuckfields[i] == 0 || dx * dx + dz * dz > STUCK_NEAR_SQ) {
        st.stuckanchor[i] = pos;
        st.stuckfields[i] = ticks > 1 ? ticks : 1;
    } else if (st.stuckfields[i] <= STUCK_MAX) {
        st.stuckfields[i] += ticks;
        // Keeps the count from growing without end: 999 plus 2 becomes 1000, and from there
        // nothing more is added.
        if (st.stuckfields[i] > STUCK_CAP) st.stuckfields[i] = STUCK_CAP;
    }
    // 2.
    if (p->feety > p->stanHeight) {
        // The count above has already been updated, so time held in the air still counts towards
        // the push after landing.
        portUnwedgeWhy("airborne");
        return;
    }
    // 3. An illegal spot needs no low blocker.
    bool illegal = false;
    // On by default: just the exact text 0 turns this probe off, unlike the other switches, which
    // go by presence.
    if (sUnwedgeProbe < 0) {
        const char *v = portEnvGet("QV_UNWEDGE_PROBE");
        sUnwedgeProbe = v && strcmp(v, "0") == 0 ? 0 : 1;
    }
    if (sUnwedgeProbe) {
        // Tests the player's own spot as a move of no length. The test may force a squat, so the
        // crouch is put back to what the real move decided.
        coord3d here = pos;
        StandTile *t;
        s32 savedCrouch = p->autocrouchpos;
        illegal = !jarnviewTryMoveToStan(&here, &t);
        p->autocrouchpos = savedCrouch;
    }
    f32 top = 0.0f;
    PropRecord *blocker = s_portBlockCauseProp;
    if (!illegal) {
        // Floor height plus the step-over height. With the floor at 100 the line is at 130: a prop
        // with its top at 120 qualifies for a push, one at exactly 130 does not.
        f32 line = stanGetPositionYValue(col.current_tile_ptr, pos.x, pos.z) + STEP_OVER;
        // The alternative rule goes by the latest prop hit of this tick, which may come from a
        // retry, instead of the prop behind the first refusal.
        if (envFlag(&sUnwedgeOldB, "QV_UNWEDGE_OLDB")) {
            if (!(g_portBlockTick == g_GlobalTimer && g_portBlockProp && g_portBlockTop < line)) {
                portUnwedgeWhy("current position legal and blocker is not below the step-over line");
                return;
            }
            top = g_portBlockTop;
        } else {
            if (!s_portBlockCauseProp) {
                portUnwedgeWhy("current position legal and the move was refused by a tile edge, not a prop");
                return;
            }
            if (!(s_portBlockCauseTop < line)) {
                portUnwedgeWhy("current position legal and the refusing prop is not below the step-over line");
                return;
            }
            top = s_portBlockCauseTop;
        }
    }
    // 5.
    if (st.stuckfields[i] < UNWEDGE_HOLD) {
        portUnwedgeWhy("hold accumulating (jarn recently moved)");
        return;
    }
    // The stored time is the timer plus 1, so 0 can mean no push yet. After a push at 100 the
    // value is 101: at 100 and 101 the difference is 0 and 1 and the push waits, while at 102 it
    // is 2 and may go ahead.
    if (st.lastpush60[i] && g_GlobalTimer + 1 - st.lastpush60[i] <= 1) return;
    // An illegal spot can get this far without a known prop. The prop hit this tick is then used,
    // so that the check for characters applies to it as well.
    if (!blocker && g_portBlockTick == g_GlobalTimer) blocker = g_portBlockProp;
    if (blocker && (blocker->type == PROP_TYPE_CHR || blocker->type == PROP_TYPE_PLAYER ||
                    blocker->type == PROP_TYPE_VIEWER)) {
        portUnwedgeWhy("blocker is a chr");
        return;
    }
    // 6. Away from the edge, perpendicular to it.
    f32 ex = e1b.x - e1a.x, ez = e1b.z - e1a.z;
    f32 el = sqrtf(ex * ex + ez * ez);
    // Also catches the zero-length edge that stands for an unknown one; it has no perpendicular to
    // push along.
    if (el < 0.001f) {
        portUnwedgeWhy("degenerate collision edge");
        return;
    }
    f32 nx = -ez / el, nz = ex / el;
    // The signed distance tells which side the player is on. For an edge from (0, 0) to (10, 0)
    // the normal is (0, 1): a player at z = 5 is pushed towards larger z, and at z = -5 the normal
    // is flipped.
    f32 side = (pos.x - e1a.x) * nx + (pos.z - e1a.z) * nz;
    // On the line itself there is no side to choose.
    if (fabsf(side) < 0.001f) {
        portUnwedgeWhy("jarn exactly on the edge line");
        return;
    }
    if (side < 0.0f) {
        nx = -nx;
        nz = -nz;
    }
    // 7.
    static const f32 pushes[] = {6.0f, 10.0f, 14.0f, 20.0f, 27.0f, 34.0f, 40.0f};
    // Shortest push first, so the player is displaced no further than needed. Each distance counts
    // from the starting spot and not from the last attempt.
    for (f32 d : pushes) {
        coord3d to = {{pos.x + nx * d, pos.y, pos.z + nz * d}};
        StandTile *t;
        if (!jarnviewTryMoveToStan(&to, &t)) continue;
        takeSpot(col, t, to);
        // Saved for the log, because the reset below makes the next refusal set a new anchor at
        // the new spot.
        s32 held = st.stuckfields[i];
        st.stuckfields[i] = 0;
        st.lastpush60[i] = g_GlobalTimer + 1;
        s_portLastUnw = 1;
        if (envFlag(&sBlockDbg, "QV_BLOCKDBG"))
            portConLogf("qv: unwedge p%d t=%d (%.0f %.0f) -> (%.0f %.0f) push=%.0f arm=%s prop=%d top=%.1f "
                        "floor=%.1f held=%d cause=%s\n",
                        player_num, g_GlobalTimer, pos.x, pos.z, to.x, to.z, d,
                        illegal ? "a(illegal-here)" : "b(legal,low-blocker)", blocker ? chrpropIndex(blocker) : -1,
                        top, p->stanHeight, held, s_portBlockCauseProp ? "prop" : "tile");
        return;
    }
    // The count is kept, so the push can be tried again on the next refused update without a new
    // wait.
    portUnwedgeWhy("no legal point within the push cap");
}

static void blockLogProp(PropRecord *pr) {
    const coord3d &ps = pr->pos;
    s32 idx = chrpropIndex(pr);
    if (pr->type == PROP_TYPE_CHR || pr->type == PROP_TYPE_PLAYER || pr->type == PROP_TYPE_VIEWER) {
        portConLogf("PROP idx=%d proptype=%d (chr/player) pos=(%.0f %.0f %.0f)\n", idx, pr->type, ps.x, ps.y, ps.z);
    } else if (!pr->obj) {
        portConLogf("PROP idx=%d proptype=%d obj=NULL pos=(%.0f %.0f %.0f)\n", idx, pr->type, ps.x, ps.y, ps.z);
    } else {
        const ObjectRecord *o = pr->obj;
        const player *p = g_CurrentPlayer;
        portConLogf("PROP idx=%d proptype=%d propdef=%d model=%d(%s) pad=%d room=%d pos=(%.0f %.0f %.0f) flags=%08x "
                    "state=%02x rt=%02x ybnd=[%.0f..%.0f] jarny=[%.0f..%.0f] edges=%d\n",
                    idx, pr->type, o->header.type, o->obj, "-", o->pad, pr->rooms[0] == PROP_ROOM_END ? -1 : pr->rooms[0],
                    ps.x, ps.y, ps.z, o->flags, o->header.state, o->runtime_bitflags & 0xff, g_portBlockBot,
                    g_portBlockTop, p->feety + STEP_OVER, p->feety + STEP_OVER + bodyHeight(p), 0);
    }
    const player *p = g_CurrentPlayer;
    portConLogf("qv:   gate src=%d on=%d top=%.0f bot=%.0f lo=%.0f hi=%.0f\n", g_portBlockSrc, g_portBlockGate,
                g_portBlockTop, g_portBlockBot, g_portBlockLo, g_portBlockHi);
    // The player may have no tile, so every use below checks for it and prints a neutral value.
    StandTile *jt = p->collision_info.current_tile_ptr;
    portConLogf("qv:   floor used=%.0f fromtile=%06x room=%d | jarntile=%06x room=%d jarny=%.0f\n", g_portBlockFloor,
                g_portBlockTileUsed ? g_portBlockTileUsed->id : 0,
                g_portBlockTileUsed ? getTileRoom(g_portBlockTileUsed) : -1, jt ? jt->id : 0,
                jt ? getTileRoom(jt) : -1, p->feety);
    // Testing the target point against both tiles shows whether the floor used for the height
    // check came from a tile that really lies under the target.
    s32 inUsed = g_portBlockTileUsed ? stanTestPointWithinTileBoundsMaybe(g_portBlockTileUsed, g_portBlockTX, g_portBlockTZ) : 0;
    s32 inJarn = jt ? stanTestPointWithinTileBoundsMaybe(jt, g_portBlockTX, g_portBlockTZ) : 0;
    f32 yj = jt ? stanGetPositionYValue(jt, g_portBlockTX, g_portBlockTZ) : 0.0f;
    portConLogf("qv:   tgt=(%.0f %.0f) inside_used=%d inside_jarn=%d yjarn=%.0f\n", g_portBlockTX, g_portBlockTZ,
                inUsed, inJarn, yj);
    f32 jf = jt ? stanGetPositionYValue(jt, p->collision_info.collision_position.x, p->collision_info.collision_position.z)
                : 0.0f;
    portConLogf("qv:   jarnfloor=%.0f (own xz) eye=%.0f delta_used=%.0f\n", jf, p->eyeheight, g_portBlockFloor - jf);
    portConLogf("qv:   rooms(%d):", g_portBlockRoomCount);
    for (s32 k = 0; k < g_portBlockRoomCount; k++) portConLogf(" %d", g_portBlockRooms[k]);
    portConLogf("\n");
}

static void blockLog(player *p, const coord3d &want, const coord3d &e1a, const coord3d &e1b) {
    s32 i = localIndex();
    // A player gets one block report per 20 timer units: after one at 100, the next can come at
    // 120. The stamp is stored as 1 when the timer is 0, because 0 stands for no report yet.
    if (sBlockDbgLast[i] && g_GlobalTimer - sBlockDbgLast[i] < BLOCKDBG_GAP) return;
    sBlockDbgLast[i] = g_GlobalTimer ? g_GlobalTimer : 1;
    const coord3d &c = p->collision_info.collision_position;
    f32 dmove = sqrtf((want.x - c.x) * (want.x - c.x) + (want.z - c.z) * (want.z - c.z));
    portConLogf("qv: block p%d t=%d jarn=(%.0f %.0f %.0f) want=(%.0f %.0f) dmove=%.1f | ", player_num, g_GlobalTimer,
                c.x, c.y, c.z, want.x, want.z, dmove);
    // A prop gets the blame only if it was hit this tick and no tile was saved; a saved tile takes
    // precedence. The update uses the same rule to pick the cause for the push.
    if (g_portBlockTick == g_GlobalTimer && g_portBlockProp && !stanSavedColl_tile) {
        blockLogProp(g_portBlockProp);
        if (stanSavedColl_posData && stanSavedColl_posData != g_portBlockProp)
            portConLogf("qv:   note: savedColl disagrees with fresh hit\n");
    } else if (stanSavedColl_tile) {
        portConLogf("TILE id=%06x room=%d edge=(%.0f %.0f)-(%.0f %.0f)\n", stanSavedColl_tile->id,
                    getTileRoom(stanSavedColl_tile), e1a.x, e1a.z, e1b.x, e1b.z);
    } else {
        portConLogf("UNATTRIBUTED edge=(%.0f %.0f)-(%.0f %.0f)\n", e1a.x, e1a.z, e1b.x, e1b.z);
    }
}

// QV_CLIPDBG: a tile edge nearer than the radius allows.
static s32 sClipDepthEdge;
// These carry the radius into the walk's callback and the deepest overlap back out.
static f32 sClipDepth, sClipRadius;
static s32 clipEdge(StandTile *, s32 k, f32 d, f32, f32, StandTileLocusCallbackRecord *) {
    // One unit of overlap is tolerated. With radius 30 an edge at 28.5 counts with depth 1.5, one
    // at 29.2 does not, and of several the deepest is kept.
    if (d < sClipRadius - 1.0f && (sClipDepthEdge < 0 || sClipRadius - d > sClipDepth)) {
        sClipDepth = sClipRadius - d;
        sClipDepthEdge = k;
    }
    return 0;
}

static void clipLog(player *p, const coord3d &prev) {
    collision434 &col = p->collision_info;
    // A full squat may pass edges by rule, so an overlap there would be no finding.
    if (g_PlayerIsInTank || p->ducking_height_offset == FULL_SQUAT || !col.current_tile_ptr) return;
    // The walk may overwrite the saved collision results. They are set aside and put back at the
    // end, so switching the log on does not change what later code reads.
    StandTile *savedTile = stanSavedColl_tile;
    s32 savedI = stanSavedColl_pointI, savedValid = stanSavedColl_valid;
    coord2d savedA = stanSavedColl_pntA, savedB = stanSavedColl_pntB;
    PropRecord *savedProp = stanSavedColl_posData;
    sClipRadius = col.collision_radius;
    sClipDepth = 0.0f;
    sClipDepthEdge = -1;
    StandTile *t = col.current_tile_ptr;
    StandTileLocusCallbackRecord rec = {};
    stanLocusWalk(&t, col.collision_position.x, col.collision_position.z, col.collision_radius, nullptr, clipEdge,
                  nullptr, &rec);
    if (sClipDepthEdge >= 0)
        portConLogf("qv: clip p%d t=%d ct=%d depth=%.2f dist=%.2f r=%.0f tile=%06x pt=%d pos=(%.2f %.2f) prev=(%.2f "
                    "%.2f) blocked=%d frac=%d unw=%d autocrouch=%d duck=%.1f\n",
                    player_num, g_GlobalTimer, g_ClockTimer, sClipDepth, sClipRadius - sClipDepth, sClipRadius,
                    col.current_tile_ptr->id, sClipDepthEdge, col.collision_position.x, col.collision_position.z,
                    prev.x, prev.z, s_portLastBlocked, s_portLastFrac, s_portLastUnw, p->autocrouchpos,
                    p->ducking_height_offset);
    stanSavedColl_tile = savedTile;
    stanSavedColl_pointI = savedI;
    stanSavedColl_valid = savedValid;
    stanSavedColl_pntA = savedA;
    stanSavedColl_pntB = savedB;
    stanSavedColl_posData = savedProp;
}

// Whether the tile's whole outline holds (x, z), within the level's 2-unit
// tolerance. The level's own bounds query tests only the tile's triple, a
// triangle that covers part of a tile of four or more points: by it a player
// walking across a square would be "out of bounds" half the time and hopped
// to a random neighbour.
static bool tileContainsPoint(const StandTile *tile, f32 x, f32 z) {
    // Works for either winding of the outline: the point is inside if all the distances are at
    // least -2 or all are at most 2. Distances of 5, 3 and -1 pass; 5 and -3 fail both ways.
    bool pos = true, neg = true;
    for (s32 k = 0; k < tile->tail.pointCount; k++) {
        f32 d = getShortest2dDispToInfTileEdgeUnscaled(tile, k, x, z);
        // An edge that gives no finite distance decides nothing and is skipped.
        if (!isfinite(d)) continue;
        if (d < -2.0f) pos = false;
        if (d > 2.0f) neg = false;
    }
    return pos || neg;
}

static void outOfBounds(player *p) {
    collision434 &col = p->collision_info;
    s32 i = localIndex();
    StandTile *t = col.current_tile_ptr;
    const coord3d &c = col.collision_position;
    if (!t) return;
    bool inside = tileContainsPoint(t, c.x, c.z);
    // A tile with id 0 may hold the player, but it is not recorded as the last good one.
    if (t->id != 0 && inside) {
        g_JarnRecovery.portLastGoodTile[i] = t;
        g_JarnRecovery.portLastGoodPos[i] = c;
        return;
    }
    if (inside) return;
    // The count runs on across separate incidents until a reset, and the 1st, 61st and 121st are
    // logged.
    u32 n = ++g_JarnRecovery.oobcount[i];
    if ((n - 1) % OOB_LOG_EVERY == 0) {
        StandTile *g = g_JarnRecovery.portLastGoodTile[i];
        fprintf(stderr,
                "qv: OOB p%d pos=(%.1f %.1f %.1f) tile=%p id=%06x room=%d | lastgood id=%06x room=%d pos=(%.1f %.1f) "
                "base=%p\n",
                player_num, c.x, c.y, c.z, (void *)t, t->id, getTileRoom(t), g ? g->id : 0, g ? getTileRoom(g) : -1,
                g_JarnRecovery.portLastGoodPos[i].x, g_JarnRecovery.portLastGoodPos[i].z, (void *)g);
    }
    StandTile *hop = t;
    // A random walk over linked tiles, at most five hops. The player's tile changes only when a
    // tile on the way holds the point; otherwise it stays, and the next update starts over from
    // it. The position itself is not touched.
    for (s32 h = 0; h < OOB_HOPS; h++) {
        StandTile *links[STAN_TILE_MAX_POINTS];
        s32 nl = 0;
        for (s32 k = 0; k < hop->tail.pointCount && nl < STAN_TILE_MAX_POINTS; k++) {
            StandTile *l = stanGetLinkedTile(hop, k);
            if (l) links[nl++] = l;
        }
        if (!nl) return;
        hop = links[randomGetNext() % (u32)nl];
        if (tileContainsPoint(hop, c.x, c.z)) {
            col.current_tile_ptr = hop;
            return;
        }
    }
}

// The offset's y is ignored. Without allow_scoot the slides and hops are left out, while the
// quarter moves are still tried.
void jarnviewCalcUpdatePlayerCollision(coord3d *offset, s32 allow_scoot) {
    player *p = g_CurrentPlayer;
    collision434 &col = p->collision_info;
    // 1.
    s_portLastBlocked = 0;
    s_portLastFrac = FRAC_NONE;
    s_portLastUnw = 0;
    p->jarnprevpos = col.collision_position;
    // Standing is assumed anew for each update, so a squat forced by a tile lasts only while the
    // tests keep touching it.
    p->autocrouchpos = CROUCH_STAND;
    g_JarnCanEnterTank = 0;
    coord3d target = {{col.collision_position.x + offset->x, col.collision_position.y,
                       col.collision_position.z + offset->z}};
    s_portBtracePre = col.collision_position;
    // 2.
    if (jarnviewTankPlatformStep()) return;
    // 3.
    stanResetHits();
    StandTile *tile;
    // Stay at zero when the first test passes, which is what the trace then prints as the edge.
    coord3d e1a = {}, e1b = {};
    if (jarnviewTryMoveToStan(&target, &tile)) {
        takeSpot(col, tile, target);
    } else {
        s_portLastBlocked = 1;
        // 4.
        if (!getCollisionEdge_maybe(&e1a, &e1b)) e1a = e1b = col.collision_position;
        // Has to happen before any retry, because the retries may change both the saved tile and
        // the prop record.
        if (g_portBlockTick == g_GlobalTimer && g_portBlockProp && !stanSavedColl_tile) {
            s_portBlockCauseProp = g_portBlockProp;
            s_portBlockCauseTop = g_portBlockTop;
        } else {
            s_portBlockCauseProp = nullptr;
            s_portBlockCauseTop = 0.0f;
        }
        bool logged = envFlag(&sBlockDbg, "QV_BLOCKDBG") != 0;
        if (logged) {
            // blockLog may hold its report back. Comparing the stamp shows whether it wrote one,
            // so the escape line below appears only along with its report.
            s32 before = sBlockDbgLast[localIndex()];
            blockLog(p, target, e1a, e1b);
            logged = sBlockDbgLast[localIndex()] != before;
        }
        bool done = false;
        f32 dt = g_GlobalTimerDelta;
        // For tick rates other than 60, where dt is the part of a full tick. With dt = 0.5 a
        // refused step of 3 is tested again as 6: if the full step is legal, the short one is
        // taken although its own spot was refused.
        if (portTickHz() != 60 && !get_is_ramrom_flag() && !g_PlayerIsInTank && dt > 0.0f && dt < 1.0f) {
            coord3d whole = {{col.collision_position.x + (target.x - col.collision_position.x) / dt, target.y,
                              col.collision_position.z + (target.z - col.collision_position.z) / dt}};
            StandTile *wt;
            if (jarnviewTryMoveToStan(&whole, &wt)) {
                // The tile for the short step comes from walking there, since the test's tile
                // belongs to the longer one. If the walk fails, the usual retries follow.
                StandTile *walk = col.current_tile_ptr;
                if (walkTilesBetweenPoints_NoCallback(&walk, col.collision_position.x, col.collision_position.z,
                                                      target.x, target.z)) {
                    takeSpot(col, walk, target);
                    s_portLastFrac = 1;
                    done = true;
                }
            }
        }
        if (!done) {
            // 5.
            coord3d e2a = {}, e2b = {};
            s_portLastFrac = jarnviewTryFractionMovePlayerCollision(&target, &e1a, &e1b, &e2a, &e2b);
            // 6.
            if (s_portLastFrac == 0) {
                // Another edge stopped the quarter move, so it is repeated against that one. Its
                // result is ignored, as the slides below run from wherever the player now stands.
                coord3d xa, xb, ya, yb;
                xa = e2a;
                xb = e2b;
                jarnviewTryFractionMovePlayerCollision(&target, &xa, &xb, &ya, &yb);
                if (allow_scoot) {
                    (void)(jarnviewTryEdgeMovePlayerCollision(&target, &e2a, &e2b) == 1 ||
                           jarnviewTryEdgeMovePlayerCollision(&target, &e1a, &e1b) == 1 ||
                           jarnviewTryEndHopPlayerCollision(&target, &e2a, &e2b) == 1 ||
                           jarnviewTryEndHopPlayerCollision(&target, &e1a, &e1b) == 1);
                }
            } else if (allow_scoot) {
                // Here the quarter move worked or met the same edge again, so one edge is enough
                // to slide along or hop round.
                if (jarnviewTryEdgeMovePlayerCollision(&target, &e1a, &e1b) != 1)
                    jarnviewTryEndHopPlayerCollision(&target, &e1a, &e1b);
            }
        }
        if (logged)
            portConLogf("qv:   escape allow_scoot=%d frac=%d -> pos=(%.1f %.1f)\n", allow_scoot, s_portLastFrac,
                        col.collision_position.x, col.collision_position.z);
        // 7.
        if (!envFlag(&sUnwedgeOff, "QV_UNWEDGE_OFF") && !get_is_ramrom_flag() &&
            jarnviewGlobalCameraMode() == CAMERAMODE_FP_STANDIN)
            unwedge(p, e1a, e1b);
    }
    // 8-9.
    outOfBounds(p);
    if (envFlag(&sBlockTrace, "QV_BLOCKTRACE"))
        portConLogf("qv: btrace t=%d ct=%d pre=(%.2f %.2f) want=(%.2f %.2f) post=(%.2f %.2f) frac=%d scoot=%d unw=%d "
                    "edge=(%.0f %.0f)-(%.0f %.0f) th=%.2f spth=%.3f crouch=%d\n",
                    g_GlobalTimer, g_ClockTimer, s_portBtracePre.x, s_portBtracePre.z, target.x, target.z,
                    col.collision_position.x, col.collision_position.z, s_portLastFrac, allow_scoot, s_portLastUnw,
                    e1a.x, e1a.z, e1b.x, e1b.z, p->vv_theta, p->speedtheta, p->autocrouchpos);
    // Runs after the tile repair, so the overlap is measured from the repaired tile.
    if (envFlag(&sClipDbg, "QV_CLIPDBG")) clipLog(p, s_portBtracePre);
    // 10.
    jarnviewUpdatePlayerRoom(p);
    if (col.current_tile_ptr) objectivestatusCheckRoomEntered(getTileRoom(col.current_tile_ptr));
}

// -1 means not registered, so a repeated call does nothing. Room 0 is a real room.
void jarnviewDeregisterPlayerRoom(player *p) {
    if (!p || !p->prop) return;
    if (p->registeredroom >= 0) chrpropDeregisterRoom(p->prop, p->registeredroom);
    p->registeredroom = -1;
}

// The old room is given up first, or the prop would stay listed there after moving on. With a chr
// the rooms are left to chrDetectRooms and registeredroom stays -1; without one the tile's room is
// remembered so that it can be taken back later.
void jarnviewUpdatePlayerRoom(player *p) {
    jarnviewDeregisterPlayerRoom(p);
    if (!p || !p->prop) return;
    if (ChrRecord *chr = chrFromProp(p->prop)) {
        chrDetectRooms(chr);
    } else if (p->collision_info.current_tile_ptr) {
        p->registeredroom = (s16)getTileRoom(p->collision_info.current_tile_ptr);
        chrpropRegisterRoom(p->prop, p->registeredroom);
    }
}

void jarnviewRemovePlayerBody(void) {
    player *p = g_CurrentPlayer;
    if (!p || getPlayerCount() != 1 || !p->prop) return;
    ChrRecord *chr = chrFromProp(p->prop);
    if (!chr) return;
    chrpropCleanupForRemoval(p->prop);
    g_jarnviewForceDisarm = 1;
    // Cleared after the cleanup, which still needs the chr, and before the room update, which then
    // falls back to the tile's room.
    p->prop->chr = nullptr;
    p->bodyModel = nullptr;
    jarnviewUpdatePlayerRoom(p);
}
