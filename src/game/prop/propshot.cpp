// The current player's shots: held-item use, the hit-scan through rooms and
// on-screen props, the hit list with its shoot-through rule, where a shot
// ends, melee strikes and the auto-aim target.
#include "game/prop/propshot.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "deb.h"
#include "game/chr/chr.h"
#include "game/chr/chrdamage.h"
#include "game/chr/chrgeom.h"
#include "game/chr/chrshothit.h"
#include "game/input/ramrom.h"
#include "game/level/bg.h"
#include "game/level/bgquery.h"
#include "game/level/glass.h"
#include "game/level/light.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/model/image.h"
#include "game/model/texdl.h"
#include "game/player/gun.h"
#include "game/player/gunfire.h"
#include "game/player/gunfire_internal.h"
#include "game/player/impact.h"
#include "game/player/items.h"
#include "game/player/movedata.h"
#include "game/player/player.h"
#include "game/player/player_input.h"
#include "game/player/stats.h"
#include "game/prop/effects.h"
#include "game/prop/explosion.h"
#include "game/prop/objective.h"
#include "game/prop/objshot.h"
#include "game/prop/propcoll.h"
#include "game/prop/prop.h"
#include "port_env.h"
#include "port_settings.h"
#include "random.h"
#include "snd.h"

// Rooms a shot marks as tested.
#define PS_ROOM_FLAGS 256
// Neighbours listed per room in the portal walk.
#define PS_NEIGHBOURS 100
#define PS_DRAWN_ROOMS 150
#define PS_VISIBLE_ROOMS 100
// The far point of a shot lies this far along its direction.
#define PS_FAR 65536.0f
// A light's hit wins over other hits this much nearer (squared room units).
#define PS_LIGHT_BONUS 4.0f
// The stage whose shoot-through fix applies only in some rooms, and them.
#define PS_FIX_STAGE 31
// A character, or another player's prop with a body character.
static bool psIsChrTarget(PropRecord *prop) {
    return prop && (prop->type == PROP_TYPE_CHR || (prop->type == PROP_TYPE_VIEWER && chrFromProp(prop)));
}

static const s32 kFixRooms[] = {5, 10, 11, 16, 26};
// The melee item's reach, and the sniper rifle's as the melee item.
#define PS_MELEE_REACH 50.0f
#define PS_MELEE_REACH_RIFLE 100.0f
#define PS_MELEE_DEPTH 500.0f
// The floor line of melee and auto-aim: objects, doors and path blockers.
#define PS_SIGHT_CDTYPES 19
// A background hit on these surfaces makes no explosion of type 1.
#define PS_SURFACE_WATER 5
#define PS_SURFACE_SNOW 6
#define PS_SPARK_KIND 1
#define PS_HIT_EXPLOSION 1

ShotData g_LastShot;

// -1 means the environment has not been read yet. psDump reads it once and keeps 0 or 1; the reset
// function restores -1 so that the next call reads again.
static s32 sDumpJarn = -1;
void propshotTestResetSwitches(void) { sDumpJarn = -1; }
static bool psDump(void) {
    if (sDumpJarn < 0) {
        const char *v = portEnvGet("QV_DUMP_JARN");
        sDumpJarn = v && v[0] ? 1 : 0;
    }
    return sDumpJarn != 0;
}

// --- Prop tests ------------------------------------------------------------------------------

static const ShotPropTests kDefaultTests = {chrTestHit, objTestShot, chrHandleBulletHit, objHit,
                                            chrGetOnscreenAimBounds};
static ShotPropTests sTests = kDefaultTests;

// Null restores the default tests. A table with gaps has them filled from the defaults, so the
// shot and auto-aim code can call through sTests without checking for null.
void propshotSetPropTests(const ShotPropTests *tests) {
    sTests = tests ? *tests : kDefaultTests;
    if (!sTests.testChr) sTests.testChr = kDefaultTests.testChr;
    if (!sTests.testObj) sTests.testObj = kDefaultTests.testObj;
    if (!sTests.hitChr) sTests.hitChr = kDefaultTests.hitChr;
    if (!sTests.hitObj) sTests.hitObj = kDefaultTests.hitObj;
    if (!sTests.aimBounds) sTests.aimBounds = kDefaultTests.aimBounds;
}

// --- Recording hits --------------------------------------------------------------------------

void chrpropAddBulletHit(ShotData *shot, PropRecord *prop, f32 dist, s32 hitpart, ModelNode *node, const HitThing *hit,
                         s32 room, ModelNode *node2, Model *model, s32 countsAsPenetration, s32 blocksFurtherHits) {
    s32 limit = jarnwalkItemGetObjectsShootThrough(shot->weapon);
    // 1.
    if (countsAsPenetration) {
        // Slots are filled wherever one is free and are not sorted by distance, so the whole array
        // is scanned for both the count and the farthest hit.
        s32 count = 0, farthest = -1;
        for (s32 i = 0; i < SHOT_HITS_MAX; i++) {
            BulletHit *h = &shot->hits[i];
            if (!h->prop || !h->countsAsPenetration) continue;
            count++;
            if (farthest < 0 || h->dist > shot->hits[farthest].dist) farthest = i;
        }
        if (count >= limit && farthest >= 0) {
            f32 prevFar = shot->hits[farthest].dist;
            shot->hits[farthest].prop = nullptr;
            shot->maxdist = dist > prevFar ? dist : prevFar;
            for (s32 i = 0; i < SHOT_HITS_MAX; i++) {
                BulletHit *h = &shot->hits[i];
                // Hits that use up no penetration are not counted above, but those lying beyond
                // the dropped hit must go with it, since the shot no longer gets that far.
                if (h->prop && !h->countsAsPenetration && h->dist > prevFar) h->prop = nullptr;
            }
        } else if (count == limit - 1 && dist < shot->maxdist) {
            shot->maxdist = dist;
        }
    }
    // 2. Two weapons pass anything that would block.
    if (blocksFurtherHits && shot->weapon != ITEM_RUGER && shot->weapon != ITEM_SILVERWPPK) {
        // Everything behind the blocking hit is dropped and everything in front stays. With hits
        // at 80 and 200, a blocker at 120 removes the one at 200 and sets maxdist to 120.
        for (s32 i = 0; i < SHOT_HITS_MAX; i++) {
            if (shot->hits[i].prop && shot->hits[i].dist > dist) shot->hits[i].prop = nullptr;
        }
        shot->maxdist = dist;
    }
    // 3.
    for (s32 i = 0; i < SHOT_HITS_MAX; i++) {
        BulletHit *h = &shot->hits[i];
        // A null prop marks a free slot, so places emptied by the steps above are used again. When
        // no slot is free the new hit is dropped without notice.
        if (h->prop) continue;
        h->dist = dist;
        h->prop = prop;
        h->hitpart = hitpart;
        h->node = node;
        // The hit is copied because callers may pass a local one. Without one the record is
        // zeroed, so that nothing from the slot's earlier use remains.
        if (hit) h->hit = *hit;
        else memset(&h->hit, 0, sizeof h->hit);
        h->room = room;
        h->node2 = node2;
        h->model = model;
        h->countsAsPenetration = countsAsPenetration;
        return;
    }
}

// --- Background searches ----------------------------------------------------------------------

static f32 psLevelScale(void) {
    f32 s = get_room_data_float1();
    // Callers divide by this scale, so 0 is replaced by 1.
    return s != 0.0f ? s : 1.0f;
}

s32 chrpropRayIntersectsRoomBbox(s32 room, const coord3d *origin, const coord3d *dir) {
    if (room <= 0 || room >= BG_MAX_ROOMS) return 0;
    const s_room_info *r = &g_BgRoomInfo[room];
    // A minimum above the maximum marks a room with no usable box, which no ray can meet.
    if (r->minbounds.x > r->maxbounds.x) return 0;
    s32 lo[3], hi[3];
    for (s32 a = 0; a < 3; a++) {
        lo[a] = (s32)r->minbounds.f[a];
        hi[a] = (s32)r->maxbounds.f[a];
    }
    // A box that is zero on every side after the conversion to integers is also taken as no box.
    if (lo[0] == 0 && hi[0] == 0 && lo[1] == 0 && hi[1] == 0 && lo[2] == 0 && hi[2] == 0) return 0;
    return bgTestRayIntersectsBbox(origin, dir, lo, hi) ? 1 : 0;
}

// One room's test: its box, then its triangles; the hit in room units.
static bool psTestRoom(s32 room, const coord3d *from, const coord3d *to, const coord3d *roomOrigin,
                       const coord3d *roomDir, HitThing *hit) {
    // The box test is the cheap one and spares the triangle search for rooms the ray misses. It
    // works with the scaled origin and direction, while the triangle test takes the unscaled end
    // points.
    if (!chrpropRayIntersectsRoomBbox(room, roomOrigin, roomDir)) return false;
    // The result is built in a local and copied out only on success, so a miss leaves the caller's
    // earlier hit as it was.
    HitThing h = {};
    if (!bgTestBulletHitBackground(from, to, room, &h)) return false;
    *hit = h;
    return true;
}

static f32 psSqDist(const HitThing *h, const coord3d *o) {
    f32 dx = h->hitpos.x - o->x, dy = h->hitpos.y - o->y, dz = h->hitpos.z - o->z;
    f32 d = dx * dx + dy * dy + dz * dz;
    // The distance stays squared, as it is only compared. A light at 103 counts as 99 and so wins
    // over a wall at 100; a very near light can even come out negative.
    return check_if_imageID_is_light(h->texturenum) ? d - PS_LIGHT_BONUS : d;
}

// Searches breadth first through connected rooms and returns the first room with a hit. Fewer
// steps from the start therefore count for more than distance, and no hits are compared between
// rooms.
s32 chrpropFindFirstBgHitInConnectedRooms(s32 start, const coord3d *from, const coord3d *to, const coord3d *dir,
                                          const coord3d *origin, u8 *visited, HitThing *hit) {
    s32 queue[BG_MAX_ROOMS];
    // queued belongs to this walk and stops a room from entering twice, so loops of rooms end.
    // visited belongs to the caller and says which rooms have had their triangles tested.
    u8 queued[PS_ROOM_FLAGS] = {};
    s32 head = 0, tail = 0;
    if (start <= 0 || start >= PS_ROOM_FLAGS) return 0;
    queue[tail++] = start;
    queued[start] = 1;
    while (head < tail) {
        s32 room = queue[head++];
        // A room tested earlier, such as the one where the shot ends, is not tested again, but its
        // neighbours are still followed so that the walk can pass through it.
        if (!visited[room]) {
            visited[room] = 1;
            if (psTestRoom(room, from, to, origin, dir, hit)) return room;
        }
        s32 list[PS_NEIGHBOURS];
        s32 n = bgGetConnectedRooms(room, list, PS_NEIGHBOURS);
        for (s32 i = 0; i < n; i++) {
            s32 r = list[i];
            if (r <= 0 || r >= PS_ROOM_FLAGS || queued[r] || tail >= BG_MAX_ROOMS) continue;
            queued[r] = 1;
            queue[tail++] = r;
        }
    }
    return 0;
}

// Tests each room not yet visited and keeps the nearest hit, without using portals. The distances
// are in room units, so origin must be the scaled one, and the hit handed back is still in room
// units.
s32 chrpropFindClosestBgHitRoom(const coord3d *from, const coord3d *to, const coord3d *dir, const coord3d *origin,
                                u8 *visited, HitThing *hit) {
    s32 best = 0;
    f32 bestd = 0.0f;
    for (s32 room = 1; room < getMaxNumRooms() && room < PS_ROOM_FLAGS; room++) {
        if (visited[room]) continue;
        visited[room] = 1;
        HitThing h;
        if (!psTestRoom(room, from, to, origin, dir, &h)) continue;
        f32 d = psSqDist(&h, origin);
        if (!best || d < bestd) {
            best = room;
            bestd = d;
            *hit = h;
        }
    }
    return best;
}

// The nearer hits of the visible rooms not yet tested (world units).
s32 chrpropFindCloserBgHitInVisibleRooms(s32 bestRoom, const coord3d *from, const coord3d *to, const coord3d *dir,
                                         const coord3d *origin, u8 *visited, HitThing *hit) {
    s32 rooms[PS_VISIBLE_ROOMS];
    s32 n = bgCopyVisibleRoomsToList(rooms, PS_VISIBLE_ROOMS);
    // Hits come back from psTestRoom in room units and are brought to world units here, so a hit
    // passed in with bestRoom must already be in world units to be comparable.
    f32 inv = 1.0f / psLevelScale();
    for (s32 i = 0; i < n; i++) {
        s32 room = rooms[i];
        if (room <= 0 || room >= PS_ROOM_FLAGS || visited[room]) continue;
        visited[room] = 1;
        HitThing h;
        if (!psTestRoom(room, from, to, origin, dir, &h)) continue;
        h.hitpos.x *= inv;
        h.hitpos.y *= inv;
        h.hitpos.z *= inv;
        bool closer = true;
        if (bestRoom) {
            // Compares axis by axis, without a distance: the new hit must lie between the start
            // and the current best on all three. With the start at 0 and the best at 100, 60
            // passes and 120 fails.
            for (s32 a = 0; a < 3 && closer; a++) {
                f32 v = from->f[a], b = hit->hitpos.f[a], c = h.hitpos.f[a];
                closer = v <= b ? (c >= v && c < b) : (c <= v && c > b);
            }
        }
        if (closer) {
            bestRoom = room;
            *hit = h;
        }
    }
    return bestRoom;
}

// Chooses how the wall hit is found in chraiDefaultWeaponFireHandler: true compares the hits of
// all drawn rooms, false takes the end room's hit or else searches. On the fix stage only the
// listed rooms give true, for example 10 but not 12.
static bool psFixActive(void) {
    if (get_is_ramrom_flag() || !portFixShootThrough()) return false;
    if (lvlGetCurrentStageToLoad() != PS_FIX_STAGE) return true;
    s32 room = jarnviewGetCurrentPlayersRoom();
    for (s32 r : kFixRooms)
        if (r == room) return true;
    return false;
}

// The camera-space depth of a world point (minus its view z).
static f32 psViewDepth(const coord3d *world) {
    Mtxf *w2c = camGetWorldToScreenMtxf();
    if (!w2c) return 0.0f;
    coord3d c;
    matrix_4x4_transform_vector(w2c, world, &c);
    // The view looks along negative z, so a point at z = -250 has depth 250. This is depth into
    // the view, not length along the shot, and maxdist is kept in the same measure.
    return -c.z;
}

// --- Effects -------------------------------------------------------------------------------

static void psBack(const ShotData *shot, const coord3d *at, coord3d *out) {
    // Moves a point back along the shot, so that tracers and sparks end in front of the surface
    // and not in it.
    out->x = at->x - shot->dir.x * SHOT_EFFECT_BACKOFF;
    out->y = at->y - shot->dir.y * SHOT_EFFECT_BACKOFF;
    out->z = at->z - shot->dir.z * SHOT_EFFECT_BACKOFF;
}

s32 shotSurfaceOfTexture(s32 texture) {
    // Also catches the -1 that stands for no texture, which must not index g_Textures.
    if (texture < 0 || texture >= IMAGE_ENTRY_ROWS) return HIT_DEFAULT;
    s32 s = g_Textures[texture].hitSound;
    return s < HIT_TYPE_COUNT ? s : HIT_DEFAULT;
}

// --- The hit-scan ------------------------------------------------------------------------------

void chraiDefaultWeaponFireHandler(s32 hand) {
    // Fires one shot: finds where it meets the background, lets the on-screen props add their hits
    // up to that depth, applies the hits, and then plays the effects at the wall if the shot still
    // gets there. All steps share g_LastShot.
    player *p = g_CurrentPlayer;
    if (!p || !p->prop) return;
    ShotData *shot = &g_LastShot;
    // Clearing also sets the prop of each hit slot to null, which chrpropAddBulletHit takes as
    // free, so nothing of the previous shot carries over.
    memset(shot, 0, sizeof *shot);
    // 1.
    bullet_path_from_screen_center(&shot->viewOrigin, &shot->viewDir, hand);
    shot->weapon = getCurrentPlayerWeaponId(hand);
    shot->maxdist = SHOT_MAXDIST_START;
    Mtxf *v2w = currentPlayerGetViewToWorldMtxf();
    if (v2w) {
        matrix_4x4_transform_vector(v2w, &shot->viewOrigin, &shot->gunpos);
        matrix_4x4_rotate_vector(v2w, &shot->viewDir, &shot->dir);
    } else {
        shot->gunpos = shot->viewOrigin;
        shot->dir = shot->viewDir;
    }
    // 2. The gun must lie on the player's side of the walls.
    HitThing bghit = {};
    s32 bgroom = 0;
    bool wallEnd = false;
    coord3d far = {{shot->gunpos.x + shot->dir.x * PS_FAR, shot->gunpos.y + shot->dir.y * PS_FAR,
                    shot->gunpos.z + shot->dir.z * PS_FAR}};
    coord3d end = far;
    StandTile *tile = p->prop->stan;
    StandTile *endTile = nullptr;
    // If the floor walk from the player to the gun fails, the whole background search is skipped.
    // Props are still tested, but no wall effect follows.
    bool walked = tile && walkTilesBetweenPoints_NoCallback(&tile, p->prop->pos.x, p->prop->pos.z, shot->gunpos.x,
                                                            shot->gunpos.z);
    if (walked) {
        // 3.
        stanResetHits();
        // The walk goes on from the tile reached at the gun, and a failure here means that it met
        // an edge before the far point.
        if (!walkTilesBetweenPoints_NoCallback(&tile, shot->gunpos.x, shot->gunpos.z, far.x, far.z)) {
            coord3d meet;
            if (chrlvStanLineDirIntersection(&shot->gunpos, &shot->dir, &meet)) {
                // The edge is met on the floor plan: the end lies on the shot's
                // own line there, not at the gun's height (a shot aimed down
                // would otherwise pass over the floor it is aimed at).
                f32 flat = sqrtf(shot->dir.x * shot->dir.x + shot->dir.z * shot->dir.z);
                // A shot straight up or down has no horizontal part, and dividing by it must be
                // avoided.
                if (flat > 0.0f) {
                    f32 dx = meet.x - shot->gunpos.x, dz = meet.z - shot->gunpos.z;
                    // The height changes with the horizontal distance covered. For a horizontal
                    // part of 0.8 and dir.y of -0.6, an edge 40 away lies 30 below the gun.
                    meet.y = shot->gunpos.y + shot->dir.y * sqrtf(dx * dx + dz * dz) / flat;
                }
                end = meet;
                // Remembers that the floor ended, so that the shot can still leave a tracer and a
                // spark when no wall triangle is found.
                wallEnd = true;
            }
        }
        endTile = tile;
        // 4.
        coord3d *eye = jarnviewGetCurrentPlayersPosition();
        // The background is searched from the eye, not from the gun, with the gun's position
        // standing in when there is no eye position.
        coord3d view = eye ? *eye : shot->gunpos;
        f32 ls = psLevelScale();
        coord3d origin = {{view.x * ls, view.y * ls, view.z * ls}};
        // Not a unit vector: it spans the whole way from the eye to the end, in room units.
        coord3d rdir = {{(end.x - view.x) * ls, (end.y - view.y) * ls, (end.z - view.z) * ls}};
        u8 visited[PS_ROOM_FLAGS] = {};
        s32 endRoom = endTile ? getTileRoom(endTile) : 0;
        HitThing endHit = {};
        bool endHitOk = false;
        if (endRoom > 0 && endRoom < PS_ROOM_FLAGS) {
            // Marked before the other searches run, so none of them tests this room a second time.
            visited[endRoom] = 1;
            endHitOk = psTestRoom(endRoom, &view, &end, &origin, &rdir, &endHit);
        }
        // Without the fix a hit in the end room is accepted at once, even if another room has a
        // nearer one; the other rooms are searched only when the end room gives nothing.
        if (!psFixActive()) {
            // 5.
            if (endHitOk && endRoom > 0) {
                bgroom = endRoom;
                bghit = endHit;
            } else if (bgPortalCount() > 0) {
                bgroom = chrpropFindFirstBgHitInConnectedRooms(jarnviewGetCurrentPlayersRoom(), &view, &end, &rdir,
                                                               &origin, visited, &bghit);
            } else {
                bgroom = chrpropFindClosestBgHitRoom(&view, &end, &rdir, &origin, visited, &bghit);
            }
        } else {
            // 6.
            f32 bestd = 0.0f;
            // With the fix the end room's hit is only the first candidate, and a nearer hit in a
            // drawn room replaces it.
            if (endHitOk) {
                bgroom = endRoom;
                bghit = endHit;
                bestd = psSqDist(&endHit, &origin);
            }
            s32 drawn[PS_DRAWN_ROOMS];
            s32 n = bgCopyDrawnRoomsToList(drawn, PS_DRAWN_ROOMS);
            for (s32 i = 0; i < n; i++) {
                s32 room = drawn[i];
                if (room < 1 || room > 255 || visited[room]) continue;
                visited[room] = 1;
                HitThing h;
                if (!psTestRoom(room, &view, &end, &origin, &rdir, &h)) continue;
                f32 d = psSqDist(&h, &origin);
                if (!bgroom || d < bestd) {
                    bgroom = room;
                    bghit = h;
                    bestd = d;
                }
            }
        }
        // 7.
        if (bgroom) {
            // Both ways of searching leave the hit in room units. It must be in world units before
            // the visible rooms are compared with it and before its depth is taken.
            f32 inv = 1.0f / ls;
            bghit.hitpos.x *= inv;
            bghit.hitpos.y *= inv;
            bghit.hitpos.z *= inv;
        }
        bgroom = chrpropFindCloserBgHitInVisibleRooms(bgroom, &view, &end, &rdir, &origin, visited, &bghit);
        // 8.
        if (bgroom) {
            shot->maxdist = psViewDepth(&bghit.hitpos);
        } else if (wallEnd) {
            shot->maxdist = psViewDepth(&far);
        }
    }
    s32 texture = bgroom ? bghit.texturenum : -1;
    // 9.
    if (shot->weapon == ITEM_WATCHLASER && shot->maxdist > SHOT_WATCHLASER_REACH)
        shot->maxdist = SHOT_WATCHLASER_REACH;
    // Taken separately because maxdist may already be cut to the laser's reach and can shrink
    // further as props add hits, while step 13 needs the depth of the wall itself.
    f32 bgdepth = bgroom ? psViewDepth(&bghit.hitpos) : 0.0f;
    // 10. Nearest first: the on-screen list from its end.
    for (s32 i = g_OnScreenPropCount - 1; i >= 0; i--) {
        PropRecord *prop = g_OnScreenPropList[i];
        // The shooter's own prop can be on the list and must not be hit by its own shot.
        if (!prop || prop == p->prop) continue;
        if (psIsChrTarget(prop)) {
            sTests.testChr(prop, shot);
        } else if (prop->type == PROP_TYPE_OBJ || prop->type == PROP_TYPE_DOOR || prop->type == PROP_TYPE_WEAPON) {
            sTests.testObj(prop, shot);
        }
    }
    // 11.
    s32 limit = jarnwalkItemGetObjectsShootThrough(shot->weapon), count = 0;
    for (s32 i = 0; i < SHOT_HITS_MAX; i++) {
        BulletHit *h = &shot->hits[i];
        if (!h->prop) continue;
        if (psIsChrTarget(h->prop)) sTests.hitChr(shot, h);
        else sTests.hitObj(shot, h);
        // Once the weapon's penetrations are used up the shot no longer reaches the wall, so both
        // wall results are cleared and the effects below are skipped. Hits in the remaining slots
        // are still applied.
        if (h->countsAsPenetration && ++count >= limit) {
            bgroom = 0;
            wallEnd = false;
        }
    }
    // 12.
    if (!bgroom && !wallEnd) return;
    coord3d at;
    // 13.
    if (shot->weapon == ITEM_WATCHLASER && (bgroom ? bgdepth > SHOT_WATCHLASER_REACH : true)) {
        psBack(shot, bgroom ? &bghit.hitpos : &far, &at);
        gunSetTracerTarget(&at);
        return;
    }
    // 14.
    if (!bgroom) {
        // The floor ended but no triangle was hit, so there is no surface: the texture is -1 and
        // the effects go near the far point.
        recall_joy2_hits_edit_flag(shot->weapon, &far, -1);
        psBack(shot, &far, &at);
        gunSetTracerTarget(&at);
        bullet_spark_create(&at, PS_SPARK_KIND, SHOT_EFFECT_BACKOFF, (s16)(endTile ? getTileRoom(endTile) : 0));
        return;
    }
    // 15.
    s32 surface = shotSurfaceOfTexture(texture);
    const image_sound *set = &g_HitTypeSounds[surface];
    if (psDump() && texture >= 0) {
        fprintf(stdout, "bghit: texnum=%d material=%d pos=(%.0f,%.0f,%.0f)\n", texture, surface, bghit.hitpos.x,
                bghit.hitpos.y, bghit.hitpos.z);
        fflush(stdout);
    }
    // A length of 0 would make the random choice below divide by zero, so surfaces without impact
    // types are left out along with the laser.
    if (shot->weapon != ITEM_WATCHLASER && set->thing2_len > 0) {
        s16 type = set->thing2[randomGetNext() % (u32)set->thing2_len];
        explosionCreateBulletImpact(&bghit.hitpos, &bghit.normal, type, (s16)bgroom, nullptr, 0, 0);
    }
    if (check_if_imageID_is_light(texture)) lightFixtureBreak((Gfx *)bghit.tricmd, bghit.unk28, bgroom);
    recall_joy2_hits_edit_flag(shot->weapon, &bghit.hitpos, texture);
    if (texture >= 0 && surface != PS_SURFACE_WATER && surface != PS_SURFACE_SNOW) {
        // The room fits in a byte because the searches above accept no room number beyond 255.
        u8 rooms[2] = {(u8)bgroom, 0xFF};
        explosionCreate(nullptr, &bghit.hitpos, endTile, PS_HIT_EXPLOSION, 0, get_cur_playernum(), rooms, 0);
    }
    psBack(shot, &bghit.hitpos, &at);
    gunSetTracerTarget(&at);
    bullet_spark_create(&at, PS_SPARK_KIND, SHOT_EFFECT_BACKOFF, (s16)bgroom);
}

// --- Held items ----------------------------------------------------------------------------------

void chraiCheckUseHeldItems(void) {
    debCallNote("chraiCheckUseHeldItems");
    chraiCheckUseHeldItem(GUNRIGHT);
    chraiCheckUseHeldItem(GUNLEFT);
}

void chraiCheckUseHeldItem(s32 hand) {
    // Nothing happens for a hand that is not firing, so this can be called for both hands every
    // time.
    if (!g_CurrentPlayer || !get_hands_firing_status(hand)) return;
    s32 item = getCurrentPlayerWeaponId(hand);
    switch (item) {
    case ITEM_FIST:
    case ITEM_KNIFE: chraiFistAttackHandler(hand, item); return;
    case ITEM_SHOTGUN:
    case ITEM_AUTOSHOT:
        // Counted once per trigger pull, not once per pellet. Each of the five calls below clears
        // g_LastShot, so afterwards it describes only the last pellet.
        inc_curplayer_hitcount_with_weapon(item, SHOT_REGISTER_TOTAL);
        for (s32 i = 0; i < 5; i++) chraiDefaultWeaponFireHandler(hand);
        return;
    case ITEM_TRIGGER: trigger_remote_mine_detonation(); return;
    case ITEM_TANKSHELLS: gunFireTankShell(hand); return;
    case ITEM_CAMERA: objectiveTakePictureHandler(); return;
    case ITEM_WATCHMAGNETATTRACT: g_CurrentPlayer->magnetattracttime = 0; return;
    case ITEM_THROWKNIFE:
    case ITEM_GRENADELAUNCH:
    case ITEM_ROCKETLAUNCH:
    case ITEM_GRENADE:
    case ITEM_TIMEDMINE:
    case ITEM_PROXIMITYMINE:
    case ITEM_REMOTEMINE:
    case ITEM_BOMBCASE:
    case ITEM_PLASTIQUE:
    case ITEM_FLAREPISTOL:
    case ITEM_PITONGUN:
    case ITEM_BUG:
    case ITEM_MICROCAMERA:
    case ITEM_KELDAROTHKEY:
    // These items leave before the default case, so using them neither fires a hit-scan nor counts
    // as a shot.
    case ITEM_TOKEN: return;
    default:
        inc_curplayer_hitcount_with_weapon(item, SHOT_REGISTER_TOTAL);
        chraiDefaultWeaponFireHandler(hand);
        return;
    }
}

// --- Melee ---------------------------------------------------------------------------------------

// The floor line from the player to the target is clear and ends on its tile.
static bool psLineOfSight(PropRecord *me, PropRecord *target) {
    if (!me->stan || !target->stan) return false;
    StandTile *t = me->stan;
    f32 eye = g_CurrentPlayer ? g_CurrentPlayer->eyeheight : 0.0f;
    // The player's own collision would block a line that starts inside it. It has to be switched
    // on again before returning, so no return may be put between the two calls.
    jarnviewUpdateGuardTankFlagsRelated(me, 0);
    // The type mask 19 is 1 + 2 + 16: objects, doors and path blockers. Characters are not in it,
    // so they do not hide one another.
    s32 ok = stanTestLineUnobstructed(&t, me->pos.x, me->pos.z, target->pos.x, target->pos.z, PS_SIGHT_CDTYPES, eye,
                                      eye, eye, eye);
    jarnviewUpdateGuardTankFlagsRelated(me, 1);
    // A clear line is not enough: the walk must also finish on the target's own tile, so a target
    // standing on another tile over the same spot is refused.
    return ok && t == target->stan;
}


// Returns 0 when at least one character was struck, and 1 for a miss or when there is no player.
s32 chraiFistAttackHandler(s32 hand, s32 item) {
    player *p = g_CurrentPlayer;
    if (!p || !p->prop) return 1;
    // 1.
    f32 reach = p->cur_item_weapon_getname == ITEM_SNIPERRIFLE ? PS_MELEE_REACH_RIFLE : PS_MELEE_REACH;
    s32 struck = 0;
    // 2.
    for (s32 i = g_OnScreenPropCount - 1; i >= 0; i--) {
        PropRecord *prop = g_OnScreenPropList[i];
        if (!psIsChrTarget(prop) || prop == p->prop || prop->zDepth >= PS_MELEE_DEPTH) continue;
        ChrRecord *chr = chrFromProp(prop);
        if (!chr || !chr->model) continue;
        f32 xmax, xmin, ymax, ymin, zmax, zmin;
        modelGetAxisExtents(chr->model, &xmax, &xmin, 0);
        modelGetAxisExtents(chr->model, &ymax, &ymin, 1);
        modelGetAxisExtents(chr->model, &zmax, &zmin, 2);
        // The extents are read with the eye at the origin and forward along negative z. The box
        // must span the view's centre in x and y, and its near face must be within reach: with a
        // reach of 50, zmax of -40 passes and -60 fails.
        if (!(xmax >= 0.0f && xmin <= 0.0f && ymax >= 0.0f && ymin <= 0.0f && zmax >= -reach && zmin <= 0.0f))
            continue;
        if (!psLineOfSight(p->prop, prop)) continue;
        // 3.
        s32 crouch = currentPlayerGetCrouchPos();
        // The struck part follows from the player's stance alone, not from where the blow meets
        // the model; the chest is used when not crouching.
        s32 part = crouch == CROUCH_HALF ? HIT_GENERAL : crouch == CROUCH_SQUAT ? HIT_GENERALHALF : HIT_CHEST;
        coord3d view, dir;
        gunGetCrosshairRay(&view);
        Mtxf *v2w = currentPlayerGetViewToWorldMtxf();
        if (v2w) matrix_4x4_rotate_vector(v2w, &view, &dir);
        else dir = view;
        if (handles_shot_actors(chr, part, &dir, item, 1)) recall_joy2_hits_edit_detail_edit_flag(item, prop, -1);
        // The loop goes on, so one blow strikes each character that passes the tests. It counts as
        // struck even when handles_shot_actors returns 0.
        struck = 1;
    }
    (void)hand;
    // 4.
    if (struck) return 0;
    if (item == ITEM_FIST) sndPlaySfx(g_sfxBankPtr, SHOT_FIST_MISS_SOUND, nullptr);
    return 1;
}

// --- Auto-aim ------------------------------------------------------------------------------------

f32 chrpropScoreAutoAimTarget(PropRecord *target, const coord3d *aimpos, const f32 *xrange, const f32 *yrange,
                              coord2d *screen) {
    player *p = g_CurrentPlayer;
    // -2 is the refusal value throughout. It lies below the -1 from which
    // chrpropUpdateAutoaimTarget starts, so a refused target is not chosen, and screen is left
    // unwritten.
    if (!p || !p->prop || !target) return -2.0f;
    f32 L = getPlayer_c_screenleft(), T = getPlayer_c_screentop();
    f32 W = getPlayer_c_screenwidth(), H = getPlayer_c_screenheight();
    // 1.
    coord2d aim, e1, e2;
    transform3Dto2DCoords(aimpos, &aim);
    projectRectCornersTo2D(aimpos, xrange, yrange, &e1, &e2);
    aim.x = jarnviewAimPinX(aim.x);
    // Rounded outwards, so that the target's box does not lose a part of a pixel on either side.
    f32 left = floorf(jarnviewAimPinX(e1.x)), right = ceilf(jarnviewAimPinX(e2.x));
    if (left > right) {
        f32 t = left;
        left = right;
        right = t;
    }
    f32 top = e1.y < e2.y ? e1.y : e2.y, bottom = e1.y < e2.y ? e2.y : e1.y;
    // 2.
    if (bottom < T + 0.175f * H || top > T + 0.825f * H) return -2.0f;
    f32 centre = L + 0.5f * W;
    // k is how far off centre a target may be, and it grows with the target's width: a box from
    // 100 to 140 gives 60 before any scaling.
    f32 k = 1.5f * (right - left);
    if (getPlayerCount() == 1) k *= difficulty;
    s32 autoX = currentPlayerGetXAutoAimEnabled();
    if (autoX) {
        // 3.
        f32 lo = L + 0.25f * W, hi = L + 0.75f * W;
        // Only the middle half of the screen counts: for L = 0 and W = 320, a box must reach into
        // 80 to 240, and the aim point itself must lie there too.
        if (right < lo || left > hi) return -2.0f;
        if (fabsf(centre - (left + right) * 0.5f) > k) return -2.0f;
        if (aim.x < lo || aim.x > hi) return -2.0f;
    } else {
        // 4.
        if (p->crosshair_angle.x < left || p->crosshair_angle.x > right) return -2.0f;
    }
    // 5.
    if (!psLineOfSight(p->prop, target)) return -2.0f;
    // 6.
    screen->y = aim.y < T + 0.175f * H ? T + 0.175f * H : aim.y > T + 0.825f * H ? T + 0.825f * H : aim.y;
    screen->x = aim.x;
    if (autoX) {
        f32 lo = L + 0.25f * W, hi = L + 0.75f * W;
        screen->x = aim.x < lo ? lo : aim.x > hi ? hi : aim.x;
    }
    // 7.
    if (left <= centre && centre <= right) return 1.0f;
    // With no tolerance left the division below is impossible, so an off-centre target gets 0.
    if (k <= 0.0f) return 0.0f;
    // The score falls with the gap between the centre and the near edge of the box. For a box from
    // 100 to 140, a centre of 160 and k = 60, it is 1 - 20/60, about 0.67.
    return right < centre ? 1.0f - (centre - right) / k : 1.0f - (left - centre) / k;
}

void chrpropUpdateAutoaimTarget(void) {
    debCallNote("chrpropUpdateAutoaimTarget");
    player *p = g_CurrentPlayer;
    if (!p) return;
    // 1.
    if (!currentPlayerGetYAutoAimEnabled()) {
        // Turning off vertical auto-aim clears the horizontal target as well.
        jarnviewUpdateYAutoAimTime(nullptr, 0.0f);
        jarnviewUpdateXAutoAimTime(nullptr, 0.0f);
        return;
    }
    // 2.
    PropRecord *best = nullptr;
    f32 bestScore = -1.0f;
    coord2d bestScreen = {0.0f, 0.0f};
    for (s32 i = g_OnScreenPropCount - 1; i >= 0; i--) {
        PropRecord *prop = g_OnScreenPropList[i];
        if (!psIsChrTarget(prop) || prop == p->prop) continue;
        ChrRecord *chr = chrFromProp(prop);
        // Only characters with a weapon in either hand attract the aim.
        if (!chr || (!chrGetEquippedWeaponProp(chr, 0) && !chrGetEquippedWeaponProp(chr, 1))) continue;
        coord3d aim;
        f32 xr[2], yr[2];
        if (!sTests.aimBounds(prop, &aim, xr, yr)) continue;
        coord2d screen;
        f32 score = chrpropScoreAutoAimTarget(prop, &aim, xr, yr, &screen);
        // Equal scores keep the earlier prop, which is the nearer one as the list is walked from
        // its end. Refused targets stop here too.
        if (score <= bestScore) continue;
        best = prop;
        bestScore = score;
        bestScreen = screen;
        // No score exceeds 1, so a target across the centre ends the search.
        if (score >= 1.0f) break;
    }
    // 3.
    if (!best) {
        jarnviewUpdateYAutoAimTime(nullptr, 0.0f);
        jarnviewUpdateXAutoAimTime(nullptr, 0.0f);
        return;
    }
    f32 T = getPlayer_c_screentop(), H = getPlayer_c_screenheight();
    f32 L = getPlayer_c_screenleft(), W = getPlayer_c_screenwidth();
    // Maps the screen height to -1 at the top and 1 at the bottom: with T = 0 and H = 240, y = 120
    // gives 0 and y = 42 gives -0.65.
    jarnviewUpdateYAutoAimTime(best, (bestScreen.y - T) / (0.5f * H) - 1.0f);
    if (currentPlayerGetXAutoAimEnabled()) jarnviewUpdateXAutoAimTime(best, (bestScreen.x - L) / (0.5f * W) - 1.0f);
}

// --- Objects at pads -------------------------------------------------------------------------------

ObjectRecord *scan_position_data_table_for_normal_object_at_preset(s32 pad) {
    s32 steps = 0;
    for (PropRecord *p = chrpropGetActiveTail(); p && ++steps <= PROP_ACTIVE_MAX; p = p->prev) {
        // The first match from the tail wins when several objects share a pad. Doors and weapons
        // have other prop types and are not returned.
        if (p->type == PROP_TYPE_OBJ && p->obj && p->obj->pad == pad) return p->obj;
    }
    return nullptr;
}
