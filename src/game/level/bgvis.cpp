// Which rooms a view sees: the camera room, the visibility script, then a
// breadth-first walk through the portals that narrows a screen box as it goes.
#include "game/level/bg.h"

#include "game/core/viewport.h"
#include "game/input/ramrom.h"
#include "game/level/bgquery.h"
#include "game/level/roomaudit.h"
#include "game/level/stan.h"
#include "game/player/player.h"
#include "port_env.h"

#include <float.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define BG_QUEUE_SIZE 500
#define BG_WALK_DEPTH_MAX 15
#define BG_ROOM_ENTRIES_MAX 8
#define BG_CAMERA_SWITCHES_MAX 11
#define BG_FORCED_MAX 16
#define BG_PAD_DEFAULT 12.0f
#define BG_ROW_ALL_ROOMS 21
#define BG_ROW_ALL_ROOMS_SEED 9
#define BG_FAR_FACTOR 0.9f
// Two offset copies of a 32-point polygon, each with up to 32 crossings.
#define BG_VIEW_POINTS_MAX (2 * (BG_PORTAL_POINTS_MAX + BG_PORTAL_POINTS_MAX))

typedef struct bg_queued_portal_entry {
    s32 unused;
    s32 roomnum;
    s32 portalnum;
    s32 depth;
    bbox2d box;
} bg_queued_portal_entry;

typedef struct PortalBoxCache {
    s32 count;
    bbox2d box;
} PortalBoxCache;

s_bound_info g_BgDrawnRooms[BG_DRAWN_MAX];
s32 g_BgNumberOfRoomsDrawn;
s32 g_BgCurrentRoom;

static bg_queued_portal_entry g_BgPortalQueue[BG_QUEUE_SIZE];
static s32 g_BgPortalQueueReadIndex, g_BgPortalQueueWriteIndex;
static PortalBoxCache table_for_portals[BG_MAX_PORTALS];
static u8 g_BgPortalPassDepth[BG_MAX_PORTALS];
static bbox2d sViewBox;

// --- Switches ---------------------------------------------------------------------

static f32 bgEnvFloat(const char *name, f32 fallback, bool positiveOnly) {
    const char *t = portEnvGet(name);
    if (!t) return fallback;
    f32 v = strtof(t, nullptr);
    if (positiveOnly && !(v > 0.0f)) return fallback;
    return v;
}

static f32 bgPortalPad(void) {
    static f32 pad = -1.0f;
    if (pad < 0.0f) {
        pad = bgEnvFloat("QV_PORTALPAD", BG_PAD_DEFAULT, false);
        if (!(pad > 0.0f)) pad = 0.0f;
    }
    return pad;
}

static f32 bgPortalFar(void) {
    static f32 f = -1.0f;
    if (f < 0.0f) f = bgEnvFloat("QV_PORTALFAR", 1.0f, true);
    return f;
}

static s32 bgSwitch(const char *name, s32 *cache) {
    if (*cache < 0) *cache = portEnvGet(name) != nullptr;
    return *cache;
}

static s32 sNoScript = -1, sAllRooms = -1, sWallFixOff = -1, sEdgeInset = -1;

// The forced rooms of QV_FORCEROOM (read once).
static s32 bgForcedRooms(const s32 **out) {
    static s32 rooms[BG_FORCED_MAX];
    static s32 count = -1;
    if (count < 0) {
        count = 0;
        const char *t = portEnvGet("QV_FORCEROOM");
        while (t && *t && count < BG_FORCED_MAX) {
            char *end;
            long v = strtol(t, &end, 10);
            if (end == t) break;
            rooms[count++] = (s32)v;
            t = *end == ',' ? end + 1 : end;
            if (*end != ',') break;
        }
    }
    *out = rooms;
    return count;
}

// --- Boxes ---------------------------------------------------------------------------

s32 bgRectIntersect(bbox2d *a, const bbox2d *b) {
    if (b->x0 > a->x0) a->x0 = b->x0;
    if (b->y0 > a->y0) a->y0 = b->y0;
    if (b->x1 < a->x1) a->x1 = b->x1;
    if (b->y1 < a->y1) a->y1 = b->y1;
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
    if (bgSwitch("QV_EDGEINSET", &sEdgeInset) || get_is_ramrom_flag()) {
        lo[0] += 1.0f;
        lo[1] += 1.0f;
        hi[0] -= 1.0f;
        hi[1] -= 1.0f;
    }
    const player *p = g_CurrentPlayer;
    f32 v[4] = {0.0f, 0.0f, hi[0], hi[1]};
    if (p) v[0] = p->viewleft, v[1] = p->viewtop, v[2] = (f32)(p->viewleft + p->viewx), v[3] = (f32)(p->viewtop + p->viewy);
    for (s32 i = 0; i < 4; i++) {
        f32 l = lo[i & 1], h = hi[i & 1];
        v[i] = v[i] < l ? l : v[i] > h ? h : v[i];
    }
    sViewBox = {v[0], v[1], v[2], v[3]};
}

// --- Drawn list -------------------------------------------------------------------

s32 bgAddDrawnRoom(s32 room, s32 key, bbox2d *box, s32 flags) {
    if (room <= 0 || room >= BG_MAX_ROOMS) return 0;
    g_BgRoomInfo[room].room_rendered = 1;
    if (g_BgRoomInfo[room].room_loaded_mask) return 0;
    for (s32 i = 0; i < g_BgNumberOfRoomsDrawn; i++) {
        s_bound_info *e = &g_BgDrawnRooms[i];
        if (e->roomid != room) continue;
        s32 was = e->next;
        if (key > e->unk1) e->unk1 = key;
        bgRectOutersect(&e->bbox, box);
        *box = e->bbox;
        e->next |= flags;
        return was;
    }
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
    return range[1] / bgGetLevelVisibilityScale();
}

static coord3d bgRoomToCamera(const coord3d *roomPoint) {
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
    return cam.z <= 0.0f;
}

s32 bgIsRoomOnScreen(s32 room, const bbox2d *box) {
    if (room <= 0 || room >= BG_MAX_ROOMS) return 0;
    const s_room_info *ri = &g_BgRoomInfo[room];
    f32 far = bgFarDistance();
    s32 behind = 0, farN = 0, left = 0, right = 0, top = 0, bottom = 0;
    for (s32 k = 0; k < 8; k++) {
        coord3d c = {{(k & 1) ? ri->maxbounds.x : ri->minbounds.x, (k & 2) ? ri->maxbounds.y : ri->minbounds.y,
                      (k & 4) ? ri->maxbounds.z : ri->minbounds.z}};
        coord3d s;
        bool front = bgProjectRoomCoordToScreen(&c, &s);
        if (-s.z >= far) farN++;
        if (front) {
            if (s.x <= box->x0) left++;
            else if (s.x >= box->x1) right++;
            if (s.y <= box->y0) top++;
            else if (s.y >= box->y1) bottom++;
        } else {
            behind++;
            if (s.x >= box->x0) left++;
            if (s.x <= box->x1) right++;
            if (s.y >= box->y0) top++;
            if (s.y <= box->y1) bottom++;
        }
    }
    return !(behind == 8 || farN == 8 || left == 8 || right == 8 || top == 8 || bottom == 8);
}

f32 bgGetPortalSlack(s32 portal) {
    u8 b = g_BgPortals[portal].controlbytes2;
    return (f32)(b & 0xF) * 0.25f * (f32)(1 << (b >> 4));
}

s32 bgIsPortalVertical(s32 portal) { return g_BgPortalIsVertical[portal]; }

s32 bgGetPortalViewPoints(s32 portal, f32 offset, coord3d *out) {
    const bg_portal_entry *poly = g_BgPortals[portal].offset_portal;
    PortalMetric m;
    bgCalcPortalMetric(portal, &m);
    s32 n = poly->numPoints;
    if (n <= 0) return 0;
    coord3d cam[BG_PORTAL_POINTS_MAX];
    f32 zthresh = -BG_FAR_FACTOR * bgFarDistance() * bgPortalFar();
    bool allFar = true;
    for (s32 i = 0; i < n; i++) {
        coord3d p = poly->points[i];
        if (offset != 0.0f)
            for (s32 a = 0; a < 3; a++) p.f[a] += m.normal.f[a] * offset;
        cam[i] = bgRoomToCamera(&p);
        if (cam[i].z > zthresh) allFar = false;
    }
    if (allFar) return 0;
    s32 count = 0;
    for (s32 i = 0; i < n; i++) out[count++] = cam[i];
    for (s32 i = 0; i < n; i++) {
        const coord3d &a = cam[i], &b = cam[(i + 1) % n];
        if ((a.z > 0.0f) != (b.z > 0.0f)) {
            f32 t = -a.z / (b.z - a.z);
            out[count++] = {{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, 0.0f}};
        }
    }
    return count;
}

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
    if (s > 0.0f) n += bgGetPortalViewPoints(portal, -s, pts + n);
    s32 front = 0;
    bool someBehind = false;
    bbox2d box = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (s32 i = 0; i < n; i++) {
        if (pts[i].z > 0.0f) {
            someBehind = true;
            continue;
        }
        coord2d sc;
        transform3Dto2DWithZScaling(&pts[i], &sc);
        box.x0 = sc.x < box.x0 ? sc.x : box.x0;
        box.y0 = sc.y < box.y0 ? sc.y : box.y0;
        box.x1 = sc.x > box.x1 ? sc.x : box.x1;
        box.y1 = sc.y > box.y1 ? sc.y : box.y1;
        front++;
    }
    if (!front) {
        box = {0.0f, 0.0f, 0.0f, 0.0f};
    } else if (box.x1 <= box.x0 || box.y1 <= box.y0) {
        box = sViewBox;
    } else if (someBehind && !bgSwitch("QV_WALLFIX_OFF", &sWallFixOff) && !get_is_ramrom_flag()) {
        bbox2d meet = box;
        if (bgRectIntersect(&meet, &sViewBox)) box = sViewBox;
    }
    c->count = front;
    c->box = box;
    *out = box;
    return front;
}

// --- Portal planes ---------------------------------------------------------------------

void bgOrderPortal(s32 portal) {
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
    if (depth > 1) {
        const bg_portal_data_entry *e = &g_BgPortals[portal];
        s32 other = e->connectedRoom1 == room ? e->connectedRoom2 : e->connectedRoom1;
        u8 *visits = &g_BgRoomInfo[other].portal_visit_count;
        if (*visits == 255) return;
        if (++*visits > BG_ROOM_ENTRIES_MAX) return;
    }
    s32 at = g_BgPortalQueueWriteIndex;
    g_BgPortalQueue[at] = {0, room, portal, depth, *box};
    g_BgPortalQueueWriteIndex = (at + 1) % BG_QUEUE_SIZE;
    if (g_BgPortalQueueWriteIndex == g_BgPortalQueueReadIndex) g_BgPortalQueueWriteIndex = at;
}

static void bgQueueRoomPortals(s32 room, s32 except, s32 depth, const bbox2d *box) {
    s32 portals = bgPortalCount();
    for (s32 p = 0; p < portals; p++) {
        const bg_portal_data_entry *e = &g_BgPortals[p];
        if (p != except && (e->connectedRoom1 == room || e->connectedRoom2 == room))
            bgQueuePortalTraversal(room, p, depth, box);
    }
}

static void bgTraversePortal(s32 room, s32 portal, s32 depth, const bbox2d *parent) {
    bg_portal_data_entry *e = &g_BgPortals[portal];
    if (e->controlbytes1 & PORTALFLAG_DISABLED) return;
    PortalMetric m;
    bgCalcPortalMetric(portal, &m);
    const coord3d *eye = &g_CurrentPlayer->collision_info.pos;
    f32 pm = (eye->x * m.normal.x + eye->y * m.normal.y + eye->z * m.normal.z) * get_room_data_float1();
    f32 s = bgGetPortalSlack(portal);
    s32 other;
    if (room == e->connectedRoom1) {
        other = e->connectedRoom2;
        if (m.max <= pm - s) return;
    } else {
        other = e->connectedRoom1;
        if (pm + s <= m.min) return;
    }
    bbox2d box;
    if (m.min - s < pm && pm < m.max + s) {
        box = sViewBox;
    } else if (e->controlbytes1 & PORTALFLAG_SPECIAL) {
        if (!bgGetPortalScreenBox(portal, &box) || !bgIsRoomOnScreen(other, &box)) return;
        box = sViewBox;
    } else {
        if (!bgGetPortalScreenBox(portal, &box)) return;
        bgRectIntersect(&box, parent);
        bgRectIntersect(&box, &sViewBox);
    }
    if (box.x0 >= box.x1 || box.y0 >= box.y1) return;
    g_BgPortalPassDepth[portal] = (u8)depth;
    if (bgAddDrawnRoom(other, depth, &box, (e->controlbytes1 & PORTALFLAG_SPECIAL) ? 2 : 0)) return;
    bgQueueRoomPortals(other, portal, depth + 1, &box);
}

static s32 bgProcessNextQueuedPortal(void) {
    if (g_BgPortalQueueReadIndex == g_BgPortalQueueWriteIndex) return 0;
    bg_queued_portal_entry q = g_BgPortalQueue[g_BgPortalQueueReadIndex];
    if (q.depth <= BG_WALK_DEPTH_MAX) bgTraversePortal(q.roomnum, q.portalnum, q.depth, &q.box);
    g_BgPortalQueueReadIndex = (g_BgPortalQueueReadIndex + 1) % BG_QUEUE_SIZE;
    return 1;
}

static void bgAddRoomsOnScreen(void) {
    for (s32 r = 1; r < g_MaxNumRooms; r++) {
        bbox2d box = sViewBox;
        if (bgIsRoomOnScreen(r, &box)) bgAddDrawnRoom(r, 0, &box, 1);
    }
}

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
        if (forced[i] > 0 && forced[i] < g_MaxNumRooms) {
            bbox2d box = sViewBox;
            bgAddDrawnRoom(forced[i], 0, &box, 1);
        }
    }
    // 6.
    for (s32 p = 0; p < portals; p++) {
        const bg_portal_data_entry *e = &g_BgPortals[p];
        u8 a = g_BgRoomInfo[e->connectedRoom1].room_rendered, b = g_BgRoomInfo[e->connectedRoom2].room_rendered;
        if (a && !b) g_BgRoomInfo[e->connectedRoom2].room_neighbor_to_rendered = 1;
        if (b && !a) g_BgRoomInfo[e->connectedRoom1].room_neighbor_to_rendered = 1;
    }
}

// The camera room: the player's tile room, corrected through floor and
// ceiling portals the eye segment crosses (at most 11 switches).
static s32 bgCameraRoom(void) {
    const player *p = g_CurrentPlayer;
    s32 room = p->prop && p->prop->stan ? getTileRoom(p->prop->stan) : p->curRoomIndex;
    coord3d a = p->collision_info.pos, b = p->prop ? p->prop->pos : a;
    s32 portals = bgPortalCount(), last = -1;
    for (s32 switches = 0; switches < BG_CAMERA_SWITCHES_MAX; switches++) {
        s32 found = -1;
        for (s32 q = 0; q < portals && found < 0; q++) {
            const bg_portal_data_entry *e = &g_BgPortals[q];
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

void bgRoomVisibilityRelated(void) {
    num_visible_rooms_in_cur_global_vis_packet = 0;
    if (get_player_position_in_shuffled(get_cur_playernum()) == 0) bgRoomsTickUnload();
    g_RoomLoadBudget = BG_ROOM_LOAD_BUDGET;
    if (!g_CurrentPlayer) return;
    g_BgCurrentRoom = bgCameraRoom();
    bgDetermineVisibleRooms();
}
