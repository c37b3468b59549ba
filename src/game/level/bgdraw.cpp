// Drawing a view's rooms: lights and segments, an opaque pass from the camera
// outward and a translucent pass from far to near, each room under its own
// matrix from a pool shared by the players and recycled after two ticks.
#include "game/level/bg.h"

#include "debugmenu.h"
#include "game/core/viewport.h"
#include "game/level/fog.h"
#include "game/level/lvl.h"
#include "game/level/roomaudit.h"
#include "game/model/gamemath.h"
#include "game/player/player.h"
#include "game/prop/prop.h"
#include "port_env.h"
#include "port_gfx_game.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

// The pool is shared by all players, and a slot holds one room for one player: 20 rooms seen by
// four players take 80 of the 300 slots.
#define ROOM_MTX_SLOTS 300
// Width of the per-player tables, in rooms, and of the drawn bits (512 / 8 = 64 bytes). It lies
// above BG_MAX_ROOMS, so a room number of the stage fits.
#define ROOM_MTX_ROOMS 512
#define ROOM_MTX_FREE_AGE 2
#define ROOM_SORT_MAX 128
// Added to the room number to tag its translucent list. Room numbers stay below 512, so room 5
// gets tags 5 and 517 and the two lists cannot collide.
#define ROOM_TRANSLUCENT_TAG 512
#define ROOMLIST_PERIOD 60
#define ROOMAUDIT_UNLOADED_PERIOD 30
#define ROOMAUDIT_MTX_PERIOD 60
#define ROW_FIRST_ROOM 13
#define ROW_FIRST_ROOM_NUMBER 35

// Commands.
#define CMD_FLUSH_XLU 0x46000000u
#define CMD_XLU_GROUP 0x49000000u
#define CMD_NUM_LIGHTS 0xBC000002u
// The count word is 32 times the lights plus the ambient one: (1 + 1) * 32 = 0x40.
#define CMD_ONE_LIGHT 0x80000040u
#define CMD_LIGHT0 0x03860010u
#define CMD_LIGHT1 0x03880010u
#define CMD_LOOKAT_X 0x03840010u
#define CMD_LOOKAT_Y 0x03820010u
// The middle bytes are the segment number times four: 15 * 4 = 0x3C here, 14 * 4 = 0x38 below.
#define CMD_SEGMENT_15 0xBC003C06u
#define CMD_SEGMENT_14 0xBC003806u
#define CMD_CALL 0x06000000u
// Both matrix commands load, so they replace the current matrix. They neither multiply nor push,
// and no pop has to follow.
#define CMD_PROJECTION 0x01030040u
#define CMD_MODELVIEW 0x01020040u
#define CMD_SCISSOR 0xED000000u
#define CMD_FILLRECT 0xF6000000u

// The rooms' light set: an ambient colour and one directional light.
typedef struct RoomLights {
    Light a; // ambient: only the colours count
    Light l;
} RoomLights;

static RoomLights GlobalLight = {{{{150, 150, 150}, 0, {150, 150, 150}, 0, {0, 0, 0}, 0}},
                                 {{{255, 255, 255}, 0, {255, 255, 255}, 0, {77, 77, 46}, 0}}};

// Display lists hold the addresses of these matrices, not copies, so a slot's contents must stay
// as they are while a written list may still be read.
static Mtx roomMatrices[ROOM_MTX_SLOTS];
// The room bound to the slot, or -1. A slot can lose its room and still be owned while it ages
// out.
static s32 roomIndices[ROOM_MTX_SLOTS];
// The curRoomIndex of the player when the matrix was built, not a player number; -1 once the slot
// is released.
static s32 roomOwners[ROOM_MTX_SLOTS];
// Ticks since the slot was last used: 0 when just used, ROOM_MTX_FREE_AGE when free.
static u8 roomStatusFlags[ROOM_MTX_SLOTS];
static u8 s_RoomSlotPlayer[ROOM_MTX_SLOTS];
// The way back from player and room to slot. It has to agree with roomIndices and
// s_RoomSlotPlayer, which portRoomMtxAuditScan checks in both directions.
static s16 s_RoomMtxIdByPlayer[4][ROOM_MTX_ROOMS];
static s32 s_MtxPoolInitialized;
static u8 s_DrawnRoomBits[ROOM_MTX_ROOMS / 8];
static u8 s_PrevDrawnRoomBits[ROOM_MTX_ROOMS / 8];

// Commands carry 32-bit words, so whatever is passed here has to live at an address that fits in
// 32 bits.
static u32 bgAddr(const void *p) { return (u32)(uintptr_t)p; }

// Returns the next free command. Each writer hands that pointer on, and dropping it would let the
// next command overwrite this one.
static Gfx *bgPut(Gfx *gdl, u32 w0, u32 w1) {
    gdl->w0 = w0;
    gdl->w1 = w1;
    return gdl + 1;
}

// --- Room matrices -----------------------------------------------------------------

void setPlayerRoomField(s32 anchor) {
    // A new anchor value makes the player's cached room matrices fail the owner test in
    // setupRoomTransformationMatrix, so each is rebuilt at its next use. Moving current_model_pos
    // without changing this index leaves the old ones in use.
    if (g_CurrentPlayer) g_CurrentPlayer->curRoomIndex = anchor;
}

// Points into the room table itself, in room units; a write through it would move the room.
coord3d *getRoomPositionByIndex(s32 room) { return &g_BgRoomTable[room].pos; }

void getRoomPositionScaledByIndex(s32 room, coord3d *out) {
    f32 inv = get_room_data_float2();
    // Multiplying by the inverse level scale gives world units: with a level scale of 0.5 the
    // inverse is 2, and an origin at 100 becomes 200.
    for (s32 a = 0; a < 3; a++) out->f[a] = g_BgRoomTable[room].pos.f[a] * inv;
}

s32 bgRoomMtxSlot(s32 playerSlot, s32 room) {
    if (playerSlot < 0 || playerSlot >= MAX_PLAYER_COUNT || room < 0 || room >= ROOM_MTX_ROOMS) return -1;
    return s_RoomMtxIdByPlayer[playerSlot][room];
}

const Mtx *bgRoomMtxAt(s32 slot) {
    return slot >= 0 && slot < ROOM_MTX_SLOTS ? &roomMatrices[slot] : nullptr;
}

void initializeRoomData(void) {
    for (s32 i = 0; i < MAX_PLAYER_COUNT; i++) {
        player *p = playerGetRecord(i);
        if (p) p->curRoomIndex = -1;
    }
    for (s32 s = 0; s < ROOM_MTX_SLOTS; s++) {
        roomIndices[s] = -1;
        roomOwners[s] = -1;
        // Starting at the free age with no owner lets the slot search take every slot at once.
        roomStatusFlags[s] = ROOM_MTX_FREE_AGE;
        s_RoomSlotPlayer[s] = 0;
    }
    for (s32 r = 0; r < BG_MAX_ROOMS; r++) g_BgRoomInfo[r].field_36 = -1;
    // Bytes of 0xFF make each s16 entry -1, which means no slot.
    memset(s_RoomMtxIdByPlayer, 0xFF, sizeof s_RoomMtxIdByPlayer);
    s_MtxPoolInitialized = 1;
}

void updateRoomStatusFlags(void) {
    for (s32 s = 0; s < ROOM_MTX_SLOTS; s++) {
        if (roomOwners[s] == -1) continue;
        // A slot used in this tick goes 0 to 1 and survives; unused for another tick it reaches 2
        // and is released. A room drawn every tick is set back to 0 in between and keeps its
        // matrix.
        if (++roomStatusFlags[s] > 1) {
            // The room is -1 when setupRoomTransformationMatrix has already unbound the slot. The
            // player's table entry may then name a newer slot and must be left alone.
            if (roomIndices[s] >= 0 && roomIndices[s] < ROOM_MTX_ROOMS)
                s_RoomMtxIdByPlayer[s_RoomSlotPlayer[s]][roomIndices[s]] = -1;
            roomIndices[s] = -1;
            roomStatusFlags[s] = ROOM_MTX_FREE_AGE;
            roomOwners[s] = -1;
        }
    }
}

// The translation a room's matrix carries for a player.
static coord3d bgRoomTranslation(s32 room, const player *pl) {
    coord3d t;
    getRoomPositionScaledByIndex(room, &t);
    // Both values are in world units here. An origin at 5000 with the player's model position at
    // 4800 gives 200.
    for (s32 a = 0; a < 3; a++) t.f[a] -= pl->current_model_pos.f[a];
    return t;
}

// The translation a slot's fixed-point matrix holds: the conversion scaled
// it by 65,536 times the stage's world scale.
static coord3d bgSlotTranslation(s32 slot) {
    // Words 12 to 14 are the row setupRoomTransformationMatrix fills as m[3][0..2]. With a unit of
    // 65,536, a translation of 200 is held as 13,107,200 and divides back to 200.
    s32 words[16];
    matrix_4x4_unpack_s32(&roomMatrices[slot], words);
    const f32 unit = g_FixedPointScale[0];
    return {{(f32)words[12] / unit, (f32)words[13] / unit, (f32)words[14] / unit}};
}

// Cached minus expected; whether a component is off by more than 1.0.
static bool bgSlotStale(s32 slot, const coord3d *expect, coord3d *cached, coord3d *delta) {
    *cached = bgSlotTranslation(slot);
    bool stale = false;
    // All three components are worked out even after one is found stale, because the callers print
    // the whole delta. A difference of exactly 1.0 still passes, which leaves room for rounding.
    for (s32 a = 0; a < 3; a++) {
        delta->f[a] = cached->f[a] - expect->f[a];
        stale |= fabsf(delta->f[a]) > 1.0f;
    }
    return stale;
}

// Returns the cached slot while the player's anchor is unchanged, otherwise binds a free slot and
// builds the matrix. The room indexes the tables unchecked and the current player is read
// directly, so both must be valid.
s32 setupRoomTransformationMatrix(s32 room) {
    s32 p = get_cur_playernum() & 3;
    player *pl = g_CurrentPlayer;
    s32 s = s_RoomMtxIdByPlayer[p][room];
    if (s >= 0 && s < ROOM_MTX_SLOTS) {
        if (roomIndices[s] == room) {
            if (roomOwners[s] == pl->curRoomIndex) {
                // Using the slot restarts its age, which keeps it from being recycled while the
                // room goes on being drawn.
                roomStatusFlags[s] = 0;
                return s;
            }
            // The anchor has changed, so the slot is unbound but not rebuilt in place: commands
            // already written may name its address. Owner and age stay set, so the search below
            // passes it over until updateRoomStatusFlags releases it.
            s_RoomMtxIdByPlayer[s_RoomSlotPlayer[s]][room] = -1;
            roomIndices[s] = -1;
        }
        // Also reached when the slot now belongs to another room, as after slot 0 was taken over.
        // Only this player's outdated entry is dropped; the slot stays with its present room.
        s_RoomMtxIdByPlayer[p][room] = -1;
    }
    s = -1;
    for (s32 i = 0; i < ROOM_MTX_SLOTS; i++) {
        // Both conditions must hold: a slot that was only unbound still has an owner and is not
        // taken.
        if (roomStatusFlags[i] > 1 && roomOwners[i] == -1) {
            s = i;
            break;
        }
    }
    // With no free slot, slot 0 is taken over whatever it holds. The room that had it finds the
    // mismatch in roomIndices at its next lookup.
    if (s < 0) {
        if (portRoomAuditEnabled())
            fprintf(stderr, "roomaudit: *** MTX POOL EXHAUSTED (all %d slots busy) - slot 0 (room %d) stomped\n",
                    ROOM_MTX_SLOTS, roomIndices[0]);
        s = 0;
    }
    s_RoomMtxIdByPlayer[p][room] = (s16)s;
    roomIndices[s] = room;
    roomStatusFlags[s] = 0;
    s_RoomSlotPlayer[s] = (u8)p;
    roomOwners[s] = pl->curRoomIndex;
    Mtxf m;
    matrix_4x4_set_identity(&m);
    f32 inv = get_room_data_float2();
    // The diagonal turns room-unit vertices into world units, and the translation is already
    // scaled. With an inverse of 2 and a translation of 50, a vertex at 100 lands on 250.
    m.m[0][0] = m.m[1][1] = m.m[2][2] = inv;
    coord3d t = bgRoomTranslation(room, pl);
    m.m[3][0] = t.x;
    m.m[3][1] = t.y;
    m.m[3][2] = t.z;
    matrix_4x4_f32_to_s32(&m, &roomMatrices[s]);
    return s;
}

Gfx *applyRoomMatrixToDisplayList(Gfx *gdl, s32 room) {
    s32 s = setupRoomTransformationMatrix(room);
    if (portRoomAuditEnabled() && s_MtxPoolInitialized) {
        // One bit per room: room 35 sets bit 3 of byte 4. portRoomMtxDrawnFlush prints and clears
        // the set.
        if (room > 0 && room < ROOM_MTX_ROOMS) s_DrawnRoomBits[room >> 3] |= (u8)(1 << (room & 7));
        // A matrix kept for an anchor position the player has since left.
        static u32 lastStale[64];
        coord3d expect = {}, cached, delta;
        if (g_CurrentPlayer) expect = bgRoomTranslation(room, g_CurrentPlayer);
        // The rate limiter is asked last, so it is consulted only when there is something to
        // report. Rooms 64 apart share one limiter entry.
        if (g_CurrentPlayer && s >= 0 && s < ROOM_MTX_SLOTS && bgSlotStale(s, &expect, &cached, &delta) &&
            portRoomAuditDue(&lastStale[room & 63], ROOMAUDIT_MTX_PERIOD)) {
            fprintf(stderr,
                    "roomaudit: *** DRAW-TIME STALE MTX room=%d slot=%d owner=%d curidx=%d delta=(%.1f %.1f %.1f) "
                    "f=%u\n",
                    room, s, roomOwners[s], g_CurrentPlayer->curRoomIndex, delta.x, delta.y, delta.z,
                    portRoomAuditGetFrame());
            fflush(stderr);
        }
    }
    return bgPut(gdl, CMD_MODELVIEW, bgAddr(&roomMatrices[s]));
}

// --- Scissors -------------------------------------------------------------------------

Gfx *bgScissorCurrentPlayerView(Gfx *gdl, s32 left, s32 top, s32 right, s32 bottom) {
    const player *p = g_CurrentPlayer;
    // The box is clamped to the player's own viewport, so a room's box cannot let drawing spill
    // into another player's part of the screen.
    s32 ulx = left > p->viewleft ? left : p->viewleft;
    s32 uly = top > p->viewtop ? top : p->viewtop;
    s32 lrx = right < p->viewleft + p->viewx ? right : p->viewleft + p->viewx;
    s32 lry = bottom < p->viewtop + p->viewy ? bottom : p->viewtop + p->viewy;
    // Scissor corners are 12-bit values in quarter pixels: x = 320 becomes 1280, or 0x500. The
    // cast goes through s32 because converting a negative float straight to unsigned is undefined.
    u32 w0 = CMD_SCISSOR | ((u32)(s32)((f32)ulx * 4.0f) & 0xFFF) << 12 | ((u32)(s32)((f32)uly * 4.0f) & 0xFFF);
    u32 w1 = ((u32)(s32)((f32)lrx * 4.0f) & 0xFFF) << 12 | ((u32)(s32)((f32)lry * 4.0f) & 0xFFF);
    return bgPut(gdl, w0, w1);
}

Gfx *bgScissorCurrentPlayerViewDefault(Gfx *gdl) {
    const player *p = g_CurrentPlayer;
    return bgScissorCurrentPlayerView(gdl, p->viewleft, p->viewtop, p->viewleft + p->viewx, p->viewtop + p->viewy);
}

Gfx *bgScissorCurrentPlayerViewF(Gfx *gdl, f32 left, f32 top, f32 right, f32 bottom) {
    static s32 whole = -1;
    // The switch is read once and kept; when set, each room is clipped to the whole view instead
    // of its own box.
    if (whole < 0) whole = portEnvGet("QV_NOROOMSCISSOR") != nullptr;
    if (whole) return bgScissorCurrentPlayerViewDefault(gdl);
    // Left and top are cut down and right and bottom rounded up, so partly covered pixels stay
    // inside: 10.3 to 20.2 becomes 10 to 21.
    return bgScissorCurrentPlayerView(gdl, (s32)left, (s32)top, ceilFloatToInt(right), ceilFloatToInt(bottom));
}

static Gfx *bgFillRect(Gfx *gdl, s32 ulx, s32 uly, s32 lrx, s32 lry) {
    // The right and bottom edges are inclusive, hence the added pixel, and values are in quarter
    // pixels: lrx = lry = 9 gives 40 in both fields and w0 = 0xF6028028. Nothing is clamped; the
    // masks would wrap larger coordinates.
    u32 w0 = CMD_FILLRECT | (((u32)(lrx + 1) << 14) & 0xFFC000u) | ((u32)(lry * 4 + 4) & 0xFFF);
    u32 w1 = ((u32)ulx & 0x3FF) << 14 | ((u32)uly & 0x3FF) << 2;
    return bgPut(gdl, w0, w1);
}

Gfx *bgFillRectangle(Gfx *gdl, s32 ulx, s32 uly, s32 lrx, s32 lry) { return bgFillRect(gdl, ulx, uly, lrx, lry); }

Gfx *bgFillRectangleWithSides(Gfx *gdl, s32 ulx, s32 uly, s32 lrx, s32 lry) {
    // Inclusive edges make a rectangle with equal sides one pixel thick, so these four calls draw
    // top, right, bottom and left. The corner pixels are covered twice.
    gdl = bgFillRect(gdl, ulx, uly, lrx, uly);
    gdl = bgFillRect(gdl, lrx, uly, lrx, lry);
    gdl = bgFillRect(gdl, ulx, lry, lrx, lry);
    return bgFillRect(gdl, ulx, uly, ulx, lry);
}

// --- Rooms ------------------------------------------------------------------------------

static bool bgWorldDrawn(void) { return lvlGetDrawWorldFlag() != 0; }
// The world flag overrules the debug switches: with it off, objects, background and wall decals
// are all left out.
static bool bgObjectsDrawn(void) { return get_debug_do_draw_obj() && bgWorldDrawn(); }
static bool bgBackgroundDrawn(void) { return get_debug_do_draw_bg() && bgWorldDrawn(); }

// Everything a room's list needs before it is called: its matrix, then segment 14 set to its own
// vertices. Segment 14 still holds the previous room's vertices until then.
static Gfx *bgRoomHead(Gfx *gdl, s32 room, s32 tag) {
    gdl = applyRoomMatrixToDisplayList(gdl, room);
    gdl = bgPut(gdl, CMD_SEGMENT_14, bgAddr(g_BgRoomInfo[room].vertices));
    return portRoomCacheEmit(gdl, tag);
}

Gfx *bgRenderRoomPrimary(Gfx *gdl, s32 room) {
    if (room <= 0 || room >= g_MaxNumRooms) return gdl;
    s_room_info *ri = &g_BgRoomInfo[room];
    if (!ri->model_bin_loaded) {
        if (g_RoomLoadBudget > 0) {
            // The budget is charged before the load, so a failed attempt also counts. This bounds
            // the tries when many rooms are missing.
            g_RoomLoadBudget--;
            bgLoadRoomModelData(room);
        }
        // Tested again because the budget may be spent or the load may have failed; the room is
        // then skipped for this draw.
        if (!ri->model_bin_loaded) {
            static u32 lastReport;
            if (portRoomAuditEnabled() && portRoomAuditDue(&lastReport, ROOMAUDIT_UNLOADED_PERIOD)) {
                fprintf(stderr, "roomaudit: *** DRAW UNLOADED room=%d p%d budget=%d f=%u\n", room,
                        get_cur_playernum(), g_RoomLoadBudget, portRoomAuditGetFrame());
                fflush(stderr);
            }
            return gdl;
        }
    }
    if (!ri->ptr_expanded_mapping_info) return gdl;
    gdl = bgRoomHead(gdl, room, room);
    gdl = bgPut(gdl, CMD_CALL, bgAddr(ri->ptr_expanded_mapping_info));
    // Drawing sets the state back to 1, which restarts the ageing that would otherwise unload the
    // room. The early returns above leave its age as it was.
    ri->model_bin_loaded = 1;
    return gdl;
}

Gfx *bgRenderRoomSecondary(Gfx *gdl, s32 room) {
    if (room <= 0 || room >= g_MaxNumRooms) return gdl;
    s_room_info *ri = &g_BgRoomInfo[room];
    if (!ri->model_bin_loaded) {
        // Only loads; the translucent list appears from a later draw on. The opaque pass has
        // already tried this room in the same view, so this is reached when that pass left it
        // unloaded.
        bgLoadRoomModelData(room);
        return gdl;
    }
    if (!ri->ptr_secondary_expanded_mapping_info) return gdl;
    gdl = bgRoomHead(gdl, room, room + ROOM_TRANSLUCENT_TAG);
    gdl = bgPut(gdl, CMD_CALL, bgAddr(ri->ptr_secondary_expanded_mapping_info));
    ri->model_bin_loaded = 1;
    return gdl;
}

static Gfx *bgLoadProjection(Gfx *gdl) { return bgPut(gdl, CMD_PROJECTION, bgAddr(g_CurrentPlayer->projmatrix)); }
// A room's matrix only goes from room units to world axes around the player, so the camera
// transform has to come in through the projection slot. Objects are drawn with the plain
// projection, so the two are swapped around each room.
static Gfx *bgLoadCombined(Gfx *gdl) { return bgPut(gdl, CMD_PROJECTION, bgAddr(g_CurrentPlayer->projworldtocam)); }

static Gfx *bgEntryScissor(Gfx *gdl, const s_bound_info *e) {
    return bgScissorCurrentPlayerViewF(gdl, e->bbox.x0, e->bbox.y0, e->bbox.x1, e->bbox.y1);
}

static void bgPrintRoomList(void) {
    static s32 on = -1;
    static s32 lastPeriod = -1;
    if (on < 0) on = portEnvGet("QV_ROOMLIST") != nullptr;
    // A slow frame advances the tick count by several ticks and can step
    // over a multiple of the period: print on entering a new period instead.
    const s32 period = (s32)(g_GlobalTickCount / ROOMLIST_PERIOD);
    if (!on || period == lastPeriod) return;
    lastPeriod = period;
    printf("roomlist: n=%d:", g_BgNumberOfRoomsDrawn);
    for (s32 i = 0; i < g_BgNumberOfRoomsDrawn; i++) {
        const s_bound_info *e = &g_BgDrawnRooms[i];
        printf(" %d(b%d %.0f,%.0f-%.0f,%.0f)", e->roomid, e->unk1, e->bbox.x0, e->bbox.y0, e->bbox.x1, e->bbox.y1);
    }
    printf("\n");
    fflush(stdout);
}

Gfx *bgRenderRoomList(Gfx *gdl) {
    bgPrintRoomList();
    // Opaque: by key, smallest first, list order within a key.
    s32 maxKey = -1;
    for (s32 i = 0; i < g_BgNumberOfRoomsDrawn; i++)
        if (g_BgDrawnRooms[i].unk1 > maxKey) maxKey = g_BgDrawnRooms[i].unk1;
    // One sweep over the list per key keeps list order without sorting: keys 0, 2, 1 are drawn as
    // entries 0, 2, 1. An empty list leaves maxKey at -1 and the loop does not run.
    for (s32 key = 0; key <= maxKey; key++) {
        for (s32 i = 0; i < g_BgNumberOfRoomsDrawn; i++) {
            const s_bound_info *e = &g_BgDrawnRooms[i];
            if (e->unk1 != key) continue;
            gdl = bgLoadProjection(gdl);
            gdl = fogRenderClearFogMode(gdl);
            // Objects are drawn in three passes: 0 before the room's opaque geometry, 2 after it,
            // and 1 in the translucent loop further down.
            if (bgObjectsDrawn()) gdl = chrpropsRenderPass(gdl, e->roomid, 0);
            gdl = bgLoadCombined(gdl);
            gdl = bgEntryScissor(gdl, e);
            gdl = fogSetRenderFogColor(gdl, 0);
            if (bgBackgroundDrawn()) gdl = bgRenderRoomPrimary(gdl, e->roomid);
            gdl = bgLoadProjection(gdl);
            gdl = fogRenderClearFogMode(gdl);
            if (bgObjectsDrawn()) gdl = chrpropsRenderPass(gdl, e->roomid, 2);
        }
    }
    // Wall decals.
    gdl = fogRenderClearFogMode(gdl);
    // The last room's box is still in force and would clip decals in other rooms, so the scissor
    // is opened to the whole view.
    gdl = bgScissorCurrentPlayerViewDefault(gdl);
    gdl = bgLoadCombined(gdl);
    if (bgWorldDrawn()) {
        gdl = bgPut(gdl, CMD_XLU_GROUP, 4);
        gdl = explosionRenderScorchBuffer(gdl);
        gdl = explosionCallRenderBulletImpactOnProp(gdl);
        gdl = bgPut(gdl, CMD_XLU_GROUP, 0);
    }
    // Translucent: key largest first, then farthest first; a stable sort.
    s32 n = g_BgNumberOfRoomsDrawn < ROOM_SORT_MAX ? g_BgNumberOfRoomsDrawn : ROOM_SORT_MAX;
    s32 order[ROOM_SORT_MAX];
    f32 dist[ROOM_SORT_MAX];
    const PropRecord *prop = g_CurrentPlayer->prop;
    // Without a prop, distances are measured from the origin; the order by key is unaffected.
    coord3d eye = prop ? prop->pos : coord3d{{0.0f, 0.0f, 0.0f}};
    for (s32 i = 0; i < n; i++) {
        coord3d c;
        bgGetRoomCenter(g_BgDrawnRooms[i].roomid, &c);
        f32 dx = c.x - eye.x, dy = c.y - eye.y, dz = c.z - eye.z;
        // Squared distances sort the same way as real ones, so no root is taken.
        dist[i] = dx * dx + dy * dy + dz * dz;
        s32 j = i;
        // Insertion sort on indices. Entries with key and distance (1, 50), (2, 10), (1, 90) come
        // out as 1, 2, 0. Equal entries do not count as before, so they keep list order.
        while (j > 0) {
            const s_bound_info *prev = &g_BgDrawnRooms[order[j - 1]], *cur = &g_BgDrawnRooms[i];
            bool before = cur->unk1 > prev->unk1 || (cur->unk1 == prev->unk1 && dist[i] > dist[order[j - 1]]);
            if (!before) break;
            order[j] = order[j - 1];
            j--;
        }
        order[j] = i;
    }
    for (s32 k = 0; k < n; k++) {
        const s_bound_info *e = &g_BgDrawnRooms[order[k]];
        gdl = bgLoadCombined(gdl);
        gdl = bgEntryScissor(gdl, e);
        gdl = fogSetRenderFogColor(gdl, 1);
        // The values 5 and 6 bracket the room's whole translucent part, and 3 and 0 the room list
        // inside it. Leaving the loop body early would break a pair.
        gdl = bgPut(gdl, CMD_XLU_GROUP, 5);
        if (bgBackgroundDrawn()) {
            gdl = bgPut(gdl, CMD_XLU_GROUP, 3);
            gdl = bgRenderRoomSecondary(gdl, e->roomid);
            gdl = bgPut(gdl, CMD_XLU_GROUP, 0);
        }
        gdl = bgLoadProjection(gdl);
        gdl = fogRenderClearFogMode(gdl);
        if (bgObjectsDrawn()) gdl = chrpropsRenderPass(gdl, e->roomid, 1);
        gdl = bgPut(gdl, CMD_XLU_GROUP, 6);
    }
    return gdl;
}

Gfx *bgRenderRoomsInView(Gfx *gdl) {
    // On this stage row one room is forced to key 0, so it is drawn among the first opaque rooms
    // and the last translucent ones. The drawn list itself is changed, so later readers see the
    // new key too.
    if (levelentry_index == ROW_FIRST_ROOM) {
        for (s32 i = 0; i < g_BgNumberOfRoomsDrawn; i++)
            if (g_BgDrawnRooms[i].roomid == ROW_FIRST_ROOM_NUMBER) g_BgDrawnRooms[i].unk1 = 0;
    }
    gdl = bgRenderRoomList(gdl);
    return bgScissorCurrentPlayerViewDefault(gdl);
}

Gfx *bgLevelRender(Gfx *gdl) {
    player *p = g_CurrentPlayer;
    // Nothing is written in this case, not even the matrix restore at the end.
    if (!p || p->watch_animation_state == 5) return gdl;
    gdl = bgPut(gdl, CMD_FLUSH_XLU, 0);
    gdl = bgPut(gdl, CMD_NUM_LIGHTS, CMD_ONE_LIGHT);
    // The ambient light goes in the place after the last directional one, so with one directional
    // light it is sent second although it comes first in the struct.
    gdl = bgPut(gdl, CMD_LIGHT0, bgAddr(&GlobalLight.l));
    gdl = bgPut(gdl, CMD_LIGHT1, bgAddr(&GlobalLight.a));
    gdl = bgPut(gdl, CMD_LOOKAT_X, bgAddr(p->reflectlookat));
    // The second look-at vector follows the first, 16 bytes on.
    gdl = bgPut(gdl, CMD_LOOKAT_Y, bgAddr(p->reflectlookat) + 16);
    gdl = bgPut(gdl, CMD_SEGMENT_15, bgAddr(g_BgFileData));
    // A whole-level file is one list called directly, without rooms, visibility or scissors.
    if (g_BgFileForm == 1) {
        gdl = bgPut(gdl, CMD_CALL, g_BgSingleDisplayList);
    } else {
        gdl = fogSetRenderFogColor(gdl, 0);
        gdl = bgRenderRoomsInView(gdl);
        gdl = bgScissorCurrentPlayerViewDefault(gdl);
        gdl = fogRenderClearFogMode(gdl);
    }
    // The rooms leave their own matrices loaded. Plain projection and world-to-camera modelview
    // are put back for whatever is drawn next.
    gdl = bgPut(gdl, CMD_PROJECTION, bgAddr(g_viProjectionMatrix));
    return bgPut(gdl, CMD_MODELVIEW, bgAddr(p->mtxworldtocam));
}

// --- Audit -------------------------------------------------------------------------------

void portRoomMtxDrawnFlush(u32 frame) {
    bool any = false;
    for (u8 b : s_DrawnRoomBits) any |= b != 0;
    // Printed only when the set is not empty and differs from the previous flush. An empty frame
    // is remembered as well, so the same rooms are printed again after one.
    if (any && memcmp(s_DrawnRoomBits, s_PrevDrawnRoomBits, sizeof s_DrawnRoomBits) != 0) {
        s32 count = 0;
        for (s32 r = 1; r < ROOM_MTX_ROOMS; r++) count += (s_DrawnRoomBits[r >> 3] >> (r & 7)) & 1;
        fprintf(stderr, "roomaudit: drawn set (%d):", count);
        for (s32 r = 1; r < ROOM_MTX_ROOMS; r++)
            if ((s_DrawnRoomBits[r >> 3] >> (r & 7)) & 1) fprintf(stderr, " %d", r);
        fprintf(stderr, " f=%u\n", frame);
    }
    memcpy(s_PrevDrawnRoomBits, s_DrawnRoomBits, sizeof s_DrawnRoomBits);
    memset(s_DrawnRoomBits, 0, sizeof s_DrawnRoomBits);
}

void portRoomMtxAuditScan(u32 frame) {
    // Before the pool is set up its arrays are all zero, which would read as slots bound to room
    // 0.
    if (!s_MtxPoolInitialized) return;
    s32 inUse = 0;
    for (s32 s = 0; s < ROOM_MTX_SLOTS; s++) {
        s32 room = roomIndices[s];
        if (room >= 0) {
            // This range test comes first because the room then indexes the player table.
            if (room >= g_MaxNumRooms) {
                fprintf(stderr, "roomaudit: *** MTX SLOT BAD ROOM slot=%d room=%d f=%u\n", s, room, frame);
            } else if (s_RoomMtxIdByPlayer[s_RoomSlotPlayer[s]][room] != s) {
                fprintf(stderr,
                        "roomaudit: *** MTX SLOT ALIAS slot=%d claims room=%d (binder p%d) but that binding uses "
                        "slot=%d f=%u\n",
                        s, room, s_RoomSlotPlayer[s], s_RoomMtxIdByPlayer[s_RoomSlotPlayer[s]][room], frame);
            }
        }
        // Counts owners, not rooms, so a slot that was unbound but is still ageing counts as in
        // use.
        if (roomOwners[s] != -1) inUse++;
    }
    for (s32 p = 0; p < MAX_PLAYER_COUNT; p++) {
        for (s32 r = 1; r < g_MaxNumRooms; r++) {
            s32 s = s_RoomMtxIdByPlayer[p][r];
            // No slot is the normal state of a room this player has not drawn lately.
            if (s < 0) continue;
            if (s >= ROOM_MTX_SLOTS) {
                fprintf(stderr, "roomaudit: *** MTX ROOM BAD SLOT p%d room=%d slot=%d f=%u\n", p, r, s, frame);
            } else if (roomIndices[s] != r || s_RoomSlotPlayer[s] != p) {
                fprintf(stderr,
                        "roomaudit: *** MTX ROOM ORPHANED p%d room=%d uses slot=%d but slot claims room=%d (binder "
                        "p%d) f=%u - room renders with WRONG MATRIX\n",
                        p, r, s, roomIndices[s], s_RoomSlotPlayer[s], frame);
            }
        }
    }
    if (frame % ROOMAUDIT_MTX_PERIOD == 0)
        fprintf(stderr, "roomaudit: mtx slots in use: %d/%d f=%u\n", inUse, ROOM_MTX_SLOTS, frame);
    // The first player's anchor, whose moves rebuild the room matrices.
    static s32 prevAnchor = -1;
    static coord3d prevPos;
    if (const player *p0 = playerGetRecord(0)) {
        const coord3d &pos = p0->current_model_pos;
        // Compared exactly, so even the smallest move of the position is reported, including one
        // made without an anchor change.
        if (p0->curRoomIndex != prevAnchor || pos.x != prevPos.x || pos.y != prevPos.y ||
            pos.z != prevPos.z) {
            fprintf(stderr, "roomaudit: anchor room %d->%d pos (%.1f %.1f %.1f)->(%.1f %.1f %.1f) f=%u\n",
                    prevAnchor, p0->curRoomIndex, prevPos.x, prevPos.y, prevPos.z, pos.x, pos.y, pos.z,
                    frame);
            prevAnchor = p0->curRoomIndex;
            prevPos = pos;
        }
    }
    // Matrices whose binding player still has the anchor they were built for.
    static u8 flagged[ROOM_MTX_SLOTS];
    for (s32 s = 0; s < ROOM_MTX_SLOTS; s++) {
        const s32 room = roomIndices[s];
        const player *pl = room > 0 && room < g_MaxNumRooms ? playerGetRecord(s_RoomSlotPlayer[s]) : nullptr;
        // A slot with a different owner is rebuilt at its next lookup, so an old translation in it
        // is expected and not reported.
        if (!pl || pl->curRoomIndex != roomOwners[s]) continue;
        const coord3d expect = bgRoomTranslation(room, pl);
        coord3d cached, delta;
        if (!bgSlotStale(s, &expect, &cached, &delta)) {
            // Clearing the mark lets the slot report at once if it goes stale again.
            flagged[s] = 0;
            continue;
        }
        // The first sighting is reported at once; a slot that stays stale is then repeated only on
        // frames divisible by 60.
        if (!flagged[s] || frame % ROOMAUDIT_MTX_PERIOD == 0)
            fprintf(stderr,
                    "roomaudit: *** STALE ROOM MATRIX slot=%d room=%d owner=%d expect=(%.1f %.1f %.1f) cached=(%.1f "
                    "%.1f %.1f) delta=(%.1f %.1f %.1f) f=%u\n",
                    s, room, roomOwners[s], expect.x, expect.y, expect.z, cached.x, cached.y, cached.z, delta.x,
                    delta.y, delta.z, frame);
        flagged[s] = 1;
    }
    fflush(stderr);
}
