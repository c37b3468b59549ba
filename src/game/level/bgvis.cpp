// Which rooms a view sees: the camera room, the visibility script, then a
// breadth-first walk through the portals that narrows a screen box as it goes.
#include "game/level/bg.h"

#include "game/core/viewport.h"
#include "game/input/ramrom.h"
#include "game/level/bgquery.h"
#include "game/level/lvl.h"
#include "game/level/roomaudit.h"
#include "game/level/stan.h"
#include "game/player/player.h"
#include "port_env.h"

#include <float.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Builds the list of rooms to draw for one player's view, each with the screen box it shows
// through. bgRoomVisibilityRelated finds the camera room and then runs a pass, which clears the
// room flags, the queue and the cached portal boxes, runs the visibility script and starts the
// walk. Taking a portal from the queue projects it, cuts the result to the box it was reached
// through, lists the room beyond and queues that room's portals one level deeper. The steps share
// the view box, the drawn list and the flags in g_BgRoomInfo, so the resets have to come first.
// The query functions read what the last pass left behind.
#define BG_QUEUE_SIZE 500
// Queue entries deeper than this are taken off the queue and dropped, which bounds how far the
// walk reaches.
#define BG_WALK_DEPTH_MAX 15
// How many times per pass portals below the first level may be queued towards the same room.
// Without a limit, rooms joined in a loop would keep queuing one another until the depth limit.
#define BG_ROOM_ENTRIES_MAX 8
#define BG_CAMERA_SWITCHES_MAX 11
#define BG_FORCED_MAX 16
#define BG_PAD_DEFAULT 12.0f
// On the stage with this levelentry_index the walk is not used: room BG_ROW_ALL_ROOMS_SEED is
// listed outright and the other rooms are tested against the view box.
#define BG_ROW_ALL_ROOMS 21
#define BG_ROW_ALL_ROOMS_SEED 9
// A portal is dropped when all its points lie beyond this share of the far distance, before
// QV_PORTALFAR scales it.
#define BG_FAR_FACTOR 0.9f
// Two offset copies of a 32-point polygon, each with up to 32 crossings.
#define BG_VIEW_POINTS_MAX (2 * (BG_PORTAL_POINTS_MAX + BG_PORTAL_POINTS_MAX))

// One portal waiting to be walked. roomnum is the room the walk is leaving, not the one it enters,
// and box is a copy of the area that room is seen through, so a later widening of the room's
// listed box does not reach entries already queued.
typedef struct bg_queued_portal_entry {
    s32 unused;
    s32 roomnum;
    s32 portalnum;
    s32 depth;
    bbox2d box;
} bg_queued_portal_entry;

// A portal's screen box for the current pass. A count of -1 means not worked out yet, 0 means no
// point in front of the eye, and anything higher is the number of points in front.
typedef struct PortalBoxCache {
    s32 count;
    bbox2d box;
} PortalBoxCache;

s_bound_info g_BgDrawnRooms[BG_DRAWN_MAX];
s32 g_BgNumberOfRoomsDrawn;
s32 g_BgCurrentRoom;

static bg_queued_portal_entry g_BgPortalQueue[BG_QUEUE_SIZE];
// Equal indices mean an empty queue, so the ring holds at most 499 of its 500 slots.
static s32 g_BgPortalQueueReadIndex, g_BgPortalQueueWriteIndex;
static PortalBoxCache table_for_portals[BG_MAX_PORTALS];
static u8 g_BgPortalPassDepth[BG_MAX_PORTALS];
// The player's view rectangle clamped to the screen. It is set at the start of a pass and the
// boxes in the walk are cut to it.
static bbox2d sViewBox;

// --- Switches ---------------------------------------------------------------------

#define BG_TRACE_PERIOD 60
#define BG_AUDIT_SIDE_PERIOD 30
#define BG_AUDIT_MISS_PERIOD 30
#define BG_AUDIT_SUMMARY_PERIOD 120
#define BG_ROOMCULL_QUERY_PERIOD 60
#define BG_NO_PORTAL -1

// Text that is not a number parses as 0. With positiveOnly, zero, negative and NaN values give the
// fallback, the negated comparison being what catches NaN.
static f32 bgEnvFloat(const char *name, f32 fallback, bool positiveOnly) {
    const char *t = portEnvGet(name);
    if (!t) return fallback;
    f32 v = strtof(t, nullptr);
    if (positiveOnly && !(v > 0.0f)) return fallback;
    return v;
}

// The cached switches; -1 (or a negative float) = not read yet.
static f32 sPad = -1.0f, sFar = -1.0f;
static s32 sNoScript = -1, sAllRooms = -1, sWallFixOff = -1, sEdgeInset = -1;
static s32 sPortalDbg = -1, sRoomCullDbg = -1;
static s32 sPortalPts = -2; // -2 not read, -1 none
static s32 sForcedRooms[BG_FORCED_MAX];
static s32 sForcedCount = -1;

// Marks the switches as unread so the next use asks the environment again. The forced room array
// needs no clearing, because its count restarts at 0 when it is read.
void bgVisSwitchesResetForTest(void) {
    sPad = sFar = -1.0f;
    sNoScript = sAllRooms = sWallFixOff = sEdgeInset = sPortalDbg = sRoomCullDbg = sForcedCount = -1;
    sPortalPts = -2;
}

static f32 bgPortalPad(void) {
    if (sPad < 0.0f) {
        sPad = bgEnvFloat("QV_PORTALPAD", BG_PAD_DEFAULT, false);
        // A negative setting is stored as 0, meaning no padding. Left negative, it would look
        // unread and be fetched again on each call.
        if (!(sPad > 0.0f)) sPad = 0.0f;
    }
    return sPad;
}

static f32 bgPortalFar(void) {
    if (sFar < 0.0f) sFar = bgEnvFloat("QV_PORTALFAR", 1.0f, true);
    return sFar;
}

// Only the presence of the variable counts; its text is not looked at here.
static s32 bgSwitch(const char *name, s32 *cache) {
    if (*cache < 0) *cache = portEnvGet(name) != nullptr;
    return *cache;
}

// The portal whose points QV_PORTALPTS prints, or BG_NO_PORTAL.
static s32 bgPortalPtsPortal(void) {
    if (sPortalPts == -2) {
        const char *t = portEnvGet("QV_PORTALPTS");
        char *end = nullptr;
        long v = t ? strtol(t, &end, 10) : -1;
        // Trailing text after the number is ignored, so "12abc" selects portal 12, while text
        // without a leading number or an index out of range selects none.
        sPortalPts = t && end != t && v >= 0 && v < BG_MAX_PORTALS ? (s32)v : BG_NO_PORTAL;
    }
    return sPortalPts;
}

// The traces that print on every 60th global tick.
static bool bgTraceTick(void) {
    return g_GlobalTickCount % BG_TRACE_PERIOD == 0;
}

static bool bgPortalDbg(void) {
    return bgSwitch("QV_PORTALDBG", &sPortalDbg) && bgTraceTick();
}

static void bgPortalDbgLine(s32 portal, s32 room, s32 other, s32 depth, const char *why) {
    if (!bgPortalDbg()) return;
    printf("portaldbg: p=%d room=%d other=%d depth=%d %s\n", portal, room, other, depth, why);
    fflush(stdout);
}

// The forced rooms of QV_FORCEROOM (read once).
static s32 bgForcedRooms(const s32 **out) {
    if (sForcedCount < 0) {
        // Set before parsing, so an absent or unusable variable still counts as read.
        sForcedCount = 0;
        const char *t = portEnvGet("QV_FORCEROOM");
        // Reads numbers separated by commas and stops at the first thing that does not fit:
        // "3,7;9" gives rooms 3 and 7. Entries past BG_FORCED_MAX are ignored. Room numbers are
        // not checked here but where they are added to the list.
        while (t && *t && sForcedCount < BG_FORCED_MAX) {
            char *end;
            long v = strtol(t, &end, 10);
            if (end == t) break;
            sForcedRooms[sForcedCount++] = (s32)v;
            t = *end == ',' ? end + 1 : end;
            if (*end != ',') break;
        }
    }
    *out = sForcedRooms;
    return sForcedCount;
}

// --- Boxes ---------------------------------------------------------------------------

s32 bgRectIntersect(bbox2d *a, const bbox2d *b) {
    // Shrinks a to the part it shares with b and returns 1 if anything is left.
    if (b->x0 > a->x0) a->x0 = b->x0;
    if (b->y0 > a->y0) a->y0 = b->y0;
    if (b->x1 < a->x1) a->x1 = b->x1;
    if (b->y1 < a->y1) a->y1 = b->y1;
    // Boxes that only touch count as empty. The left side is pulled back to the right one so the
    // width is zero instead of negative: 0..100 cut with 120..200 becomes 100..100. The function
    // returns before looking at y, so callers must not rely on y after a 0.
    if (a->x0 >= a->x1) {
        a->x0 = a->x1;
        return 0;
    }
    if (a->y0 >= a->y1) {
        a->y0 = a->y1;
        return 0;
    }
    return 1;
}

// Grows a to the smallest box holding both, including any gap between them.
void bgRectOutersect(bbox2d *a, const bbox2d *b) {
    if (b->x0 < a->x0) a->x0 = b->x0;
    if (b->y0 < a->y0) a->y0 = b->y0;
    if (b->x1 > a->x1) a->x1 = b->x1;
    if (b->y1 > a->y1) a->y1 = b->y1;
}

void bbox2dCopy(const bbox2d *from, bbox2d *to) { *to = *from; }

void bgGetRoomCenter(s32 room, coord3d *out) {
    const s_room_info *ri = &g_BgRoomInfo[room];
    for (s32 a = 0; a < 3; a++) out->f[a] = (ri->minbounds.f[a] + ri->maxbounds.f[a]) * 0.5f;
}

const bbox2d *bgViewBox(void) { return &sViewBox; }

void bgUpdateCurrentPlayerScreenMinMax(void) {
    f32 lo[2] = {0.0f, 0.0f}, hi[2] = {(f32)viGetX(), (f32)viGetY()};
    // The switch or the ramrom flag takes one pixel off each side of the screen, so a view filling
    // a 320 pixel width runs from 1 to 319.
    if (bgSwitch("QV_EDGEINSET", &sEdgeInset) || get_is_ramrom_flag()) {
        lo[0] += 1.0f;
        lo[1] += 1.0f;
        hi[0] -= 1.0f;
        hi[1] -= 1.0f;
    }
    const player *p = g_CurrentPlayer;
    f32 v[4] = {0.0f, 0.0f, hi[0], hi[1]};
    if (p) v[0] = p->viewleft, v[1] = p->viewtop, v[2] = (f32)(p->viewleft + p->viewx), v[3] = (f32)(p->viewtop + p->viewy);
    // v holds left, top, right, bottom, so the low bit of i picks the x or the y limits.
    for (s32 i = 0; i < 4; i++) {
        f32 l = lo[i & 1], h = hi[i & 1];
        v[i] = v[i] < l ? l : v[i] > h ? h : v[i];
    }
    sViewBox = {v[0], v[1], v[2], v[3]};
}

// --- Drawn list -------------------------------------------------------------------

s32 bgAddDrawnRoom(s32 room, s32 key, bbox2d *box, s32 flags) {
    // Room 0 is not a valid room. The 0 returned here is also what a newly listed room gives, so
    // the result does not tell a caller whether the room was accepted.
    if (room <= 0 || room >= BG_MAX_ROOMS) return 0;
    // Set before the checks below, so a room kept off the list still counts as rendered for the
    // neighbour marks.
    g_BgRoomInfo[room].room_rendered = 1;
    // A masked room is not listed, but 0 lets the walk carry on through it to the rooms behind.
    if (g_BgRoomInfo[room].room_loaded_mask) return 0;
    for (s32 i = 0; i < g_BgNumberOfRoomsDrawn; i++) {
        s_bound_info *e = &g_BgDrawnRooms[i];
        if (e->roomid != room) continue;
        // The flags from before this call are returned. Zero tells the walk to go on through the
        // room again with the larger box; anything else tells it to stop. The camera room is added
        // with 1, so a portal leading back into it ends there. A room first reached normally and
        // then through a special portal returns 0 that time and 2 the next.
        s32 was = e->next;
        if (key > e->unk1) e->unk1 = key;
        // The caller's box is widened as well, so the portals queued next are clipped by
        // everything the room has been seen through so far.
        bgRectOutersect(&e->bbox, box);
        *box = e->bbox;
        e->next |= flags;
        return was;
    }
    // When the list is full the room is left out, yet it stays marked as rendered and the walk
    // continues beyond it.
    if (g_BgNumberOfRoomsDrawn < BG_DRAWN_MAX) g_BgDrawnRooms[g_BgNumberOfRoomsDrawn++] = {room, key, *box, flags};
    return 0;
}

s32 bgGet2dBboxByRoomId(s32 room, bbox2d *out) {
    for (s32 i = 0; i < g_BgNumberOfRoomsDrawn; i++) {
        if (g_BgDrawnRooms[i].roomid == room) {
            *out = g_BgDrawnRooms[i].bbox;
            return 1;
        }
    }
    *out = {0.0f, 0.0f, 0.0f, 0.0f};
    return 0;
}

s32 getROOMID_isRendered(s32 room) { return room > 0 && room < BG_MAX_ROOMS ? g_BgRoomInfo[room].room_rendered : 0; }

s32 getROOMID_isNeighborToRendered(s32 room) {
    return room > 0 && room < BG_MAX_ROOMS ? g_BgRoomInfo[room].room_neighbor_to_rendered : 0;
}

s32 bgCopyDrawnRoomsToList(s32 *out, s32 max) {
    s32 n = 0;
    for (; n < g_BgNumberOfRoomsDrawn && n < max; n++) out[n] = g_BgDrawnRooms[n].roomid;
    return n;
}

s32 bgCopyVisibleRoomsToList(s32 *out, s32 max) {
    s32 n = 0;
    for (; n < num_visible_rooms_in_cur_global_vis_packet && n < max; n++)
        out[n] = list_visible_rooms_in_cur_global_vis_packet[n];
    return n;
}

// --- Projection ---------------------------------------------------------------------

static f32 bgFarDistance(void) {
    f32 range[2] = {0.0f, 0.0f};
    viGetZRange(range);
    // Dividing by the visibility scale puts the far limit in the same measure as the camera depths
    // it is compared with.
    return range[1] / bgGetLevelVisibilityScale();
}

static coord3d bgRoomToCamera(const coord3d *roomPoint) {
    // Room data has its own scale; get_room_data_float2 turns it into world units before the
    // camera matrix is applied.
    f32 inv = get_room_data_float2();
    coord3d world = {{roomPoint->x * inv, roomPoint->y * inv, roomPoint->z * inv}};
    coord3d cam;
    matrix_4x4_transform_vector(camGetWorldToScreenMtxf(), &world, &cam);
    return cam;
}

s32 bgProjectRoomCoordToScreen(const coord3d *roomPoint, coord3d *out) {
    coord3d cam = bgRoomToCamera(roomPoint);
    coord2d s;
    transform3Dto2DWithZScaling(&cam, &s);
    *out = {{s.x, s.y, cam.z}};
    // The camera looks along negative z, so z at or below 0 is in front. Points behind still get
    // screen coordinates, and the caller has to treat them separately.
    return cam.z <= 0.0f;
}

// The current player's view position (world units; the origin without a player).
static coord3d bgEye(void) {
    return g_CurrentPlayer ? g_CurrentPlayer->collision_info.pos : coord3d{{0.0f, 0.0f, 0.0f}};
}

// A room culled by distance alone: its world box, how far the eye is from it
// and how deep its nearest corner lies.
static void bgRoomCullLine(s32 room, f32 nearest, f32 far) {
    const s_room_info *ri = &g_BgRoomInfo[room];
    f32 inv = get_room_data_float2(), lo[3], hi[3], d2 = 0.0f;
    coord3d eye = bgEye();
    for (s32 a = 0; a < 3; a++) {
        lo[a] = ri->minbounds.f[a] * inv;
        hi[a] = ri->maxbounds.f[a] * inv;
        // How far the eye lies outside the box on this axis, 0 between the two sides. An eye at 50
        // and a box of 100..200 give 50.
        f32 out = eye.f[a] < lo[a] ? lo[a] - eye.f[a] : eye.f[a] > hi[a] ? eye.f[a] - hi[a] : 0.0f;
        d2 += out * out;
    }
    fprintf(stderr,
            "roomcull: room=%d zcull minprojz=%.1f zrange=%.1f worlddist=%.1f bbox=(%.0f..%.0f, %.0f..%.0f, "
            "%.0f..%.0f) eye=(%.0f,%.0f,%.0f) rdf2=%.4f\n",
            room, nearest, far, sqrtf(d2), lo[0], hi[0], lo[1], hi[1], lo[2], hi[2], eye.x, eye.y, eye.z,
            inv);
}

// Projects the eight corners of the room's bounds and rejects the room only if all eight fail the
// same test: behind, too far, or past one side of the box. Corners failing different tests keep
// the room, so a room that is not really visible can pass but one spanning the box is not lost.
s32 bgIsRoomOnScreen(s32 room, const bbox2d *box) {
    if (room <= 0 || room >= BG_MAX_ROOMS) return 0;
    const s_room_info *ri = &g_BgRoomInfo[room];
    f32 far = bgFarDistance();
    s32 behind = 0, farN = 0, left = 0, right = 0, top = 0, bottom = 0;
    f32 nearest = 1e30f;
    // The bits of k choose the minimum or maximum per axis: k = 5 is maximum x, minimum y, maximum
    // z.
    for (s32 k = 0; k < 8; k++) {
        coord3d c = {{(k & 1) ? ri->maxbounds.x : ri->minbounds.x, (k & 2) ? ri->maxbounds.y : ri->minbounds.y,
                      (k & 4) ? ri->maxbounds.z : ri->minbounds.z}};
        coord3d s;
        bool front = bgProjectRoomCoordToScreen(&c, &s);
        if (-s.z >= far) farN++;
        if (front) {
            if (-s.z < nearest) nearest = -s.z;
            if (s.x <= box->x0) left++;
            else if (s.x >= box->x1) right++;
            if (s.y <= box->y0) top++;
            else if (s.y >= box->y1) bottom++;
        } else {
            // Projection mirrors points behind the eye, so the comparisons are turned round. With
            // a box of 0..320, a point behind at x = 400 counts as left, and one at x = 100 counts
            // for both sides.
            behind++;
            if (s.x >= box->x0) left++;
            if (s.x <= box->x1) right++;
            if (s.y >= box->y0) top++;
            if (s.y <= box->y1) bottom++;
        }
    }
    // Serves as a clock for the trace. bgAddRoomsOnScreen asks about room 1 first, so the count
    // steps once per sweep, and on each 60th sweep the rooms culled by distance are printed.
    static u32 room1Queries;
    if (room == 1) room1Queries++;
    if (farN == 8 && behind != 8 && bgSwitch("QV_ROOMCULLDBG", &sRoomCullDbg) && room1Queries &&
        room1Queries % BG_ROOMCULL_QUERY_PERIOD == 0)
        bgRoomCullLine(room, nearest, far);
    return !(behind == 8 || farN == 8 || left == 8 || right == 8 || top == 8 || bottom == 8);
}

f32 bgGetPortalSlack(s32 portal) {
    u8 b = g_BgPortals[portal].controlbytes2;
    // The low four bits count quarters and the high four bits double them: 0x23 gives 3 * 0.25 * 4
    // = 3.0, in room units. A low half of 0 means no slack.
    return (f32)(b & 0xF) * 0.25f * (f32)(1 << (b >> 4));
}

s32 bgIsPortalVertical(s32 portal) { return g_BgPortalIsVertical[portal]; }

// Writes the portal polygon in camera space, shifted by offset along its normal, followed by the
// points where its edges cross the eye plane. An edge crosses at most once, so out needs space for
// twice the polygon's points. Returns 0 when the polygon is empty or wholly beyond the far
// threshold.
s32 bgGetPortalViewPoints(s32 portal, f32 offset, coord3d *out) {
    const bg_portal_entry *poly = g_BgPortals[portal].offset_portal;
    PortalMetric m;
    bgCalcPortalMetric(portal, &m);
    s32 n = poly->numPoints;
    coord3d cam[BG_PORTAL_POINTS_MAX], world0 = {{0.0f, 0.0f, 0.0f}};
    // Negative because depth in front of the camera is negative: a far distance of 1000 gives
    // -900, and one point nearer than that keeps the portal.
    f32 far = bgFarDistance(), zthresh = -BG_FAR_FACTOR * far * bgPortalFar();
    bool allFar = true;
    for (s32 i = 0; i < n; i++) {
        coord3d p = poly->points[i];
        if (offset != 0.0f)
            for (s32 a = 0; a < 3; a++) p.f[a] += m.normal.f[a] * offset;
        if (i == 0)
            for (s32 a = 0; a < 3; a++)
                world0.f[a] = p.f[a] * get_room_data_float2();
        cam[i] = bgRoomToCamera(&p);
        if (cam[i].z > zthresh) allFar = false;
    }
    if (n <= 0 || allFar) {
        if (bgSwitch("QV_ROOMCULLDBG", &sRoomCullDbg) && bgTraceTick()) {
            coord3d eye = bgEye();
            f32 dx = world0.x - eye.x, dy = world0.y - eye.y, dz = world0.z - eye.z;
            fprintf(stderr, "portalcull: portal=%d zthresh=%.1f p0z=%.1f worlddist0=%.1f npts=%d\n", portal,
                    -BG_FAR_FACTOR * far, n > 0 ? cam[0].z : 0.0f,
                    n > 0 ? sqrtf(dx * dx + dy * dy + dz * dz) : 0.0f, n > 0 ? n : 0);
        }
        return 0;
    }
    s32 count = 0;
    for (s32 i = 0; i < n; i++) out[count++] = cam[i];
    for (s32 i = 0; i < n; i++) {
        const coord3d &a = cam[i], &b = cam[(i + 1) % n];
        // An edge with one end behind the eye is cut at z = 0. For z going from -10 to 30, t = 10
        // / 40 = 0.25. The stored z is exactly 0, so bgGetPortalScreenBox counts the point as in
        // front and the visible part of the edge is not lost.
        if ((a.z > 0.0f) != (b.z > 0.0f)) {
            f32 t = -a.z / (b.z - a.z);
            out[count++] = {{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, 0.0f}};
        }
    }
    return count;
}

// QV_PORTALPTS: the portal's slack, point count and polygon in world units.
static void bgPortalPtsHead(s32 portal, f32 slack, s32 count) {
    const bg_portal_entry *poly = g_BgPortals[portal].offset_portal;
    f32 inv = get_room_data_float2();
    printf("portalpts: p=%d scale=%f npts=%d\n", portal, slack, count);
    for (s32 i = 0; i < poly->numPoints; i++)
        printf("portalpts:   world[%d]=(%.1f, %.1f, %.1f)\n", i, poly->points[i].x * inv,
               poly->points[i].y * inv, poly->points[i].z * inv);
}

// Returns how many of the portal's points lie in front of the eye, with their screen box in out; 0
// means the portal cannot be seen through. The result is kept for the whole pass, since the same
// portal can be reached along several paths while the view stays still.
s32 bgGetPortalScreenBox(s32 portal, bbox2d *out) {
    if (bgSwitch("QV_ALLROOMS", &sAllRooms)) {
        *out = sViewBox;
        return 1;
    }
    PortalBoxCache *c = &table_for_portals[portal];
    if (c->count >= 0) {
        *out = c->box;
        return c->count;
    }
    coord3d pts[BG_VIEW_POINTS_MAX];
    f32 s = bgGetPortalSlack(portal);
    s32 n = bgGetPortalViewPoints(portal, s, pts);
    // With slack the portal is treated as a slab, and the box has to cover both faces. Without
    // slack the second copy would be the same polygon.
    if (s > 0.0f) n += bgGetPortalViewPoints(portal, -s, pts + n);
    const bool trace = bgPortalPtsPortal() == portal && bgTraceTick();
    if (trace) bgPortalPtsHead(portal, s, n);
    s32 front = 0;
    bool someBehind = false;
    // Starts inside out so the first point in front sets all four sides.
    bbox2d box = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (s32 i = 0; i < n; i++) {
        if (pts[i].z > 0.0f) {
            if (trace) printf("portalpts:   proj[%d] viewz=%.2f BEHIND\n", i, pts[i].z);
            someBehind = true;
            continue;
        }
        coord2d sc;
        transform3Dto2DWithZScaling(&pts[i], &sc);
        if (trace)
            printf("portalpts:   proj[%d] viewz=%.2f -> screen=(%.1f, %.1f)\n", i, pts[i].z, sc.x, sc.y);
        box.x0 = sc.x < box.x0 ? sc.x : box.x0;
        box.y0 = sc.y < box.y0 ? sc.y : box.y0;
        box.x1 = sc.x > box.x1 ? sc.x : box.x1;
        box.y1 = sc.y > box.y1 ? sc.y : box.y1;
        front++;
    }
    if (!front) {
        box = {0.0f, 0.0f, 0.0f, 0.0f};
    } else if (box.x1 <= box.x0 || box.y1 <= box.y0) {
        // A portal seen exactly edge-on has no area. The full view is used so that the room behind
        // it does not disappear.
        box = sViewBox;
    } else if (someBehind && !bgSwitch("QV_WALLFIX_OFF", &sWallFixOff) && !get_is_ramrom_flag()) {
        // With some points behind the eye, the box of the front points can be smaller than the
        // real opening, so it is opened to the whole view if the two overlap at all. The test runs
        // on a copy because bgRectIntersect changes its first argument.
        bbox2d meet = box;
        if (bgRectIntersect(&meet, &sViewBox)) box = sViewBox;
    }
    if (trace) fflush(stdout);
    c->count = front;
    c->box = box;
    *out = box;
    return front;
}

// --- Portal planes ---------------------------------------------------------------------

void bgOrderPortal(s32 portal) {
    // Swaps the portal's rooms when the first lies above the plane and the second below it,
    // measured along the normal at their centres. With max = 100, centres at 120 and 80 are
    // swapped. The side test in bgTraversePortal relies on the first room being on the low side.
    bg_portal_data_entry *e = &g_BgPortals[portal];
    PortalMetric m;
    bgCalcPortalMetric(portal, &m);
    coord3d c1, c2;
    bgGetRoomCenter(e->connectedRoom1, &c1);
    bgGetRoomCenter(e->connectedRoom2, &c2);
    f32 d1 = m.normal.x * c1.x + m.normal.y * c1.y + m.normal.z * c1.z;
    f32 d2 = m.normal.x * c2.x + m.normal.y * c2.y + m.normal.z * c2.z;
    if (d1 > m.max && d2 < m.max) {
        u8 t = e->connectedRoom1;
        e->connectedRoom1 = e->connectedRoom2;
        e->connectedRoom2 = t;
    }
}

// --- The walk ------------------------------------------------------------------------

static void bgQueuePortalTraversal(s32 room, s32 portal, s32 depth, const bbox2d *box) {
    // The camera room's own portals are queued at depth 1 and are not counted. Deeper ones are
    // counted against the room they lead into, at the moment of queuing.
    if (depth > 1) {
        const bg_portal_data_entry *e = &g_BgPortals[portal];
        s32 other = e->connectedRoom1 == room ? e->connectedRoom2 : e->connectedRoom1;
        u8 *visits = &g_BgRoomInfo[other].portal_visit_count;
        // The count keeps rising past the limit, so it has to stop at 255; as a byte it would wrap
        // to 0 and let the room in again.
        if (*visits == 255) return;
        if (++*visits > BG_ROOM_ENTRIES_MAX) return;
    }
    s32 at = g_BgPortalQueueWriteIndex;
    g_BgPortalQueue[at] = {0, room, portal, depth, *box};
    g_BgPortalQueueWriteIndex = (at + 1) % BG_QUEUE_SIZE;
    // If the write index would catch up with the read index, the queue would look empty, so the
    // step is undone and the new entry is lost.
    if (g_BgPortalQueueWriteIndex == g_BgPortalQueueReadIndex) g_BgPortalQueueWriteIndex = at;
}

// Queues the portals touching the room, apart from the one it was entered through; -1 leaves none
// out.
static void bgQueueRoomPortals(s32 room, s32 except, s32 depth, const bbox2d *box) {
    s32 portals = bgPortalCount();
    for (s32 p = 0; p < portals; p++) {
        const bg_portal_data_entry *e = &g_BgPortals[p];
        if (p != except && (e->connectedRoom1 == room || e->connectedRoom2 == room))
            bgQueuePortalTraversal(room, p, depth, box);
    }
}

// QV_ROOM_AUDIT: a portal of the camera room skipped as lying behind the eye
// (side A: the camera room is the portal's first room).
static void bgSideSkipLine(char side, s32 portal, s32 room, s32 other, f32 pm, f32 s, const PortalMetric *m) {
    // One timer per side, so frequent skips on one side do not silence the other.
    static u32 last[2];
    if (!portRoomAuditDue(&last[side == 'B'], BG_AUDIT_SIDE_PERIOD)) return;
    coord3d eye = bgEye();
    fprintf(stderr,
            "roomaudit: side-skip %c portal=%d room=%d->%d pm=%.2f slack=%.2f min=%.2f max=%.2f "
            "n=(%.2f,%.2f,%.2f) "
            "ppos=(%.1f,%.1f,%.1f) f=%u\n",
            side, portal, room, other, pm, s, m->min, m->max, m->normal.x, m->normal.y, m->normal.z, eye.x,
            eye.y, eye.z, portRoomAuditGetFrame());
    fflush(stderr);
}

// Follows one portal out of room. It is refused if disabled, if the eye is on the wrong side, or
// if nothing of it remains inside the parent box; otherwise the room beyond is listed and its
// portals are queued.
static void bgTraversePortal(s32 room, s32 portal, s32 depth, const bbox2d *parent) {
    bg_portal_data_entry *e = &g_BgPortals[portal];
    if (e->controlbytes1 & PORTALFLAG_DISABLED) {
        bgPortalDbgLine(portal, room, -1, depth, "DISABLED");
        return;
    }
    PortalMetric m;
    bgCalcPortalMetric(portal, &m);
    const coord3d eye = bgEye();
    // The eye's distance along the normal, brought into room units to match the metric's min and
    // max and the slack.
    f32 pm = (eye.x * m.normal.x + eye.y * m.normal.y + eye.z * m.normal.z) * get_room_data_float1();
    f32 s = bgGetPortalSlack(portal);
    const bool first = room == e->connectedRoom1;
    const s32 other = first ? e->connectedRoom2 : e->connectedRoom1;
    // From the first room the eye must not be past the plane, from the second not before it, with
    // the slack as tolerance. With min 98, max 100 and slack 2, the first room's view is refused
    // from 102 up and the second's from 96 down.
    if (first ? m.max <= pm - s : pm + s <= m.min) {
        bgPortalDbgLine(portal, room, other, depth, first ? "behind1" : "behind2");
        if (depth == 1 && portRoomAuditEnabled())
            bgSideSkipLine(first ? 'A' : 'B', portal, room, other, pm, s, &m);
        return;
    }
    const bool special = (e->controlbytes1 & PORTALFLAG_SPECIAL) != 0;
    bbox2d box;
    // With the eye practically in the opening, a projected outline says little, so the whole view
    // is used and the parent box is not applied.
    if (m.min - s < pm && pm < m.max + s) {
        box = sViewBox;
    } else if (special) {
        if (!bgGetPortalScreenBox(portal, &box)) {
            bgPortalDbgLine(portal, room, other, depth, "project-fail(special)");
            return;
        }
        // A special portal is only a yes or no test: if the room shows within its outline, the
        // room gets the full view and not the narrowed box.
        if (!bgIsRoomOnScreen(other, &box)) {
            bgPortalDbgLine(portal, room, other, depth, "roomoffscreen");
            return;
        }
        box = sViewBox;
    } else {
        if (!bgGetPortalScreenBox(portal, &box)) {
            bgPortalDbgLine(portal, room, other, depth, "project-fail");
            return;
        }
        if (bgPortalDbg()) {
            printf("portaldbg: p=%d room=%d other=%d depth=%d projbox=%.0f,%.0f-%.0f,%.0f "
                   "parent=%.0f,%.0f-%.0f,%.0f\n",
                   portal, room, other, depth, box.x0, box.y0, box.x1, box.y1, parent->x0, parent->y0,
                   parent->x1, parent->y1);
        }
        // The return values can be ignored because the check after the branches catches an empty
        // box.
        bgRectIntersect(&box, parent);
        bgRectIntersect(&box, &sViewBox);
    }
    if (box.x0 >= box.x1 || box.y0 >= box.y1) {
        bgPortalDbgLine(portal, room, other, depth, "empty-intersect");
        return;
    }
    bgPortalDbgLine(portal, room, other, depth, "RECURSE");
    g_BgPortalPassDepth[portal] = (u8)depth;
    // The box may come back widened, and that wider box is what the next portals are clipped to.
    if (bgAddDrawnRoom(other, depth, &box, special ? 2 : 0)) return;
    bgQueueRoomPortals(other, portal, depth + 1, &box);
}

static s32 bgProcessNextQueuedPortal(void) {
    if (g_BgPortalQueueReadIndex == g_BgPortalQueueWriteIndex) return 0;
    bg_queued_portal_entry q = g_BgPortalQueue[g_BgPortalQueueReadIndex];
    if (q.depth <= BG_WALK_DEPTH_MAX) bgTraversePortal(q.roomnum, q.portalnum, q.depth, &q.box);
    // The slot is released only after the portal has been handled, so entries queued meanwhile
    // cannot land on it.
    g_BgPortalQueueReadIndex = (g_BgPortalQueueReadIndex + 1) % BG_QUEUE_SIZE;
    return 1;
}

static void bgAddRoomsOnScreen(void) {
    for (s32 r = 1; r < g_MaxNumRooms; r++) {
        // A fresh copy for each room, because bgAddDrawnRoom may widen the box it is given.
        bbox2d box = sViewBox;
        if (bgIsRoomOnScreen(r, &box)) bgAddDrawnRoom(r, 0, &box, 1);
    }
}

// Runs one full pass for the current player. The order matters: flags are cleared before the
// script can set any, padding follows the walk so it does not loosen the clipping, and neighbours
// are marked last, when the rendered flags are final.
void bgDetermineVisibleRooms(void) {
    // 1.
    bgUpdateCurrentPlayerScreenMinMax();
    g_BgNumberOfRoomsDrawn = 0;
    for (s32 r = 0; r < BG_MAX_ROOMS; r++) {
        s_room_info *ri = &g_BgRoomInfo[r];
        ri->portal_visit_count = ri->room_loaded_mask = ri->room_rendered = ri->room_neighbor_to_rendered = 0;
    }
    memset(g_BgPortalPassDepth, 0, sizeof g_BgPortalPassDepth);
    g_BgPortalQueueReadIndex = g_BgPortalQueueWriteIndex = 0;
    // The view may have moved since the last pass, so each portal box has to be projected again.
    for (PortalBoxCache &c : table_for_portals) c.count = -1;
    // 2.
    if (!bgSwitch("QV_NOVISCRIPT", &sNoScript)) bgRunGlobalVisScript(g_BgGlobalVisCommands);
    // 3.
    s32 portals = bgPortalCount();
    if (levelentry_index == BG_ROW_ALL_ROOMS) {
        bbox2d box = sViewBox;
        bgAddDrawnRoom(BG_ROW_ALL_ROOMS_SEED, 0, &box, 1);
        bgAddRoomsOnScreen();
    } else if (!portals) {
        // Without portals there is nothing to walk, so each room is tested by its bounds alone.
        bgAddRoomsOnScreen();
    } else if (g_BgCurrentRoom > 0 && g_BgCurrentRoom < g_MaxNumRooms) {
        bbox2d box = sViewBox;
        bgAddDrawnRoom(g_BgCurrentRoom, 0, &box, 1);
        bgQueueRoomPortals(g_BgCurrentRoom, -1, 1, &sViewBox);
        while (bgProcessNextQueuedPortal()) {
        }
    }
    // 4.
    f32 pad = bgPortalPad();
    if (pad > 0.0f) {
        // Widens each listed box and cuts it back to the view: a pad of 12 turns 100..140 into
        // 88..152.
        for (s32 i = 0; i < g_BgNumberOfRoomsDrawn; i++) {
            bbox2d *b = &g_BgDrawnRooms[i].bbox;
            b->x0 -= pad;
            b->y0 -= pad;
            b->x1 += pad;
            b->y1 += pad;
            bgRectIntersect(b, &sViewBox);
        }
    }
    // 5.
    const s32 *forced;
    s32 nforced = bgForcedRooms(&forced);
    for (s32 i = 0; i < nforced; i++) {
        // Numbers from the environment are checked here. A forced room already listed has its box
        // opened to the full view.
        if (forced[i] > 0 && forced[i] < g_MaxNumRooms) {
            bbox2d box = sViewBox;
            bgAddDrawnRoom(forced[i], 0, &box, 1);
        }
    }
    // 6.
    for (s32 p = 0; p < portals; p++) {
        const bg_portal_data_entry *e = &g_BgPortals[p];
        // Only a portal with exactly one rendered side marks a neighbour, so a room never carries
        // both flags from this step.
        u8 a = g_BgRoomInfo[e->connectedRoom1].room_rendered, b = g_BgRoomInfo[e->connectedRoom2].room_rendered;
        if (a && !b) g_BgRoomInfo[e->connectedRoom2].room_neighbor_to_rendered = 1;
        if (b && !a) g_BgRoomInfo[e->connectedRoom1].room_neighbor_to_rendered = 1;
    }
}

// The camera room: the player's tile room, corrected through floor and
// ceiling portals the eye segment crosses (at most 11 switches).
static s32 bgCameraRoom(void) {
    const player *p = g_CurrentPlayer;
    // Uses the player directly, so the caller must have checked that there is one.
    s32 room = p->prop && p->prop->stan ? getTileRoom(p->prop->stan) : p->curRoomIndex;
    // The segment runs from the view position to the prop's position. Without a prop both ends are
    // the same point.
    coord3d a = p->collision_info.pos, b = p->prop ? p->prop->pos : a;
    s32 portals = bgPortalCount(), last = -1;
    for (s32 switches = 0; switches < BG_CAMERA_SWITCHES_MAX; switches++) {
        s32 found = -1;
        for (s32 q = 0; q < portals && found < 0; q++) {
            const bg_portal_data_entry *e = &g_BgPortals[q];
            // Vertical portals are left out, and so is the portal just used, as the segment still
            // crosses it and the room would flip back.
            if (g_BgPortalIsVertical[q] || q == last) continue;
            if (e->connectedRoom1 != room && e->connectedRoom2 != room) continue;
            if (bgSegmentCrossesPortal(q, &a, &b)) found = q;
        }
        if (found < 0) break;
        const bg_portal_data_entry *e = &g_BgPortals[found];
        room = e->connectedRoom1 == room ? e->connectedRoom2 : e->connectedRoom1;
        last = found;
    }
    return room;
}

// QV_ROOM_AUDIT: the camera room missing from (or kept off) the view's list,
// and a summary of the view now and then, per player.
static void bgAuditView(void) {
    static u32 lastMiss[MAX_PLAYER_COUNT], lastSummary[MAX_PLAYER_COUNT];
    if (g_MaxNumRooms < 2) return;
    // The mask keeps the timer index inside the arrays.
    const s32 pn = get_cur_playernum(), slot = pn & (MAX_PLAYER_COUNT - 1), seed = g_BgCurrentRoom;
    const bool room = seed > 0 && seed < BG_MAX_ROOMS;
    s32 inList = 0;
    for (s32 i = 0; i < g_BgNumberOfRoomsDrawn && !inList; i++)
        inList = g_BgDrawnRooms[i].roomid == seed;
    const s32 mask = room ? g_BgRoomInfo[seed].room_loaded_mask : 0;
    const s32 loaded = room ? g_BgRoomInfo[seed].model_bin_loaded : 0;
    const u32 f = portRoomAuditGetFrame();
    // The timer is consulted only on a miss, so normal frames do not use up its turn.
    if ((!inList || mask) && portRoomAuditDue(&lastMiss[slot], BG_AUDIT_MISS_PERIOD))
        fprintf(stderr,
                "roomaudit: *** VIS MISS p%d seed=%d curidx=%d inlist=%d mask=%d loaded=%d listlen=%d f=%u\n",
                pn, seed, g_CurrentPlayer->curRoomIndex, inList, mask, loaded, g_BgNumberOfRoomsDrawn, f);
    if (portRoomAuditDue(&lastSummary[slot], BG_AUDIT_SUMMARY_PERIOD))
        fprintf(stderr, "roomaudit: vis p%d seed=%d curidx=%d listlen=%d loaded=%d f=%u\n", pn, seed,
                g_CurrentPlayer->curRoomIndex, g_BgNumberOfRoomsDrawn, loaded, f);
    fflush(stderr);
}

void bgRoomVisibilityRelated(void) {
    num_visible_rooms_in_cur_global_vis_packet = 0;
    // Only the first player in the shuffled order runs the unload tick, so it is not repeated for
    // each view, while the load budget below is renewed for each one.
    if (get_player_position_in_shuffled(get_cur_playernum()) == 0) bgRoomsTickUnload();
    g_RoomLoadBudget = BG_ROOM_LOAD_BUDGET;
    if (!g_CurrentPlayer) return;
    g_BgCurrentRoom = bgCameraRoom();
    bgDetermineVisibleRooms();
    if (portRoomAuditEnabled()) bgAuditView();
}
