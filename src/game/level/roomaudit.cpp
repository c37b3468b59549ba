// The room-memory audit: every loaded room's block is copied when it loads
// and compared with the live block on every pump, so a stray write into room
// geometry is reported with the room, the offset and the section it hit.
#include "game/level/roomaudit.h"

#include "game/level/bg.h"
#include "game/level/lvl.h"
#include "game/player/player.h"
#include "port_env.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// A room's shadow is made by portRoomAuditOnLoad, compared through roomAuditVerify on each tick
// and again at free, and released by roomAuditDrop. s_RoomAudit is indexed by room number, and a
// null copy marks a room that isn't watched. The tick tests the switch itself, but the load, free
// and heap-reset hooks do not, so that choice is left to their callers. sAuditFrame advances once
// per enabled tick; it dates the reports and paces portRoomAuditDue.
#define ROOMAUDIT_BYTES_SHOWN 16
#define ROOMAUDIT_VIS_SHOWN 24

// base points into the live room data and isn't owned here; copy is a malloc block of size bytes
// that roomAuditDrop frees.
typedef struct RoomShadow {
    const u8 *base;
    u32 size;
    u8 *copy;
} RoomShadow;

static RoomShadow s_RoomAudit[ROOMAUDIT_ROOMS];
static u32 sAuditFrame;

static int sAuditOn = -1;

bool portRoomAuditEnabled(void) {
    if (sAuditOn < 0) sAuditOn = portEnvOn("QV_ROOM_AUDIT");
    return sAuditOn != 0;
}

void portRoomAuditResetForTest(void) {
    sAuditOn = -1;
}

u32 portRoomAuditGetFrame(void) { return sAuditFrame; }

// Storing the frame plus one keeps zero free to mean "no report yet", even for a report on frame
// 0. With a period of 60, a report on frame 100 stores 101; frame 159 gives 59 and is refused,
// frame 160 gives 60 and passes. The unsigned subtraction also holds when the counter wraps.
bool portRoomAuditDue(u32 *last, u32 period) {
    // *last holds the frame of the previous report plus one.
    if (*last && sAuditFrame + 1 - *last < period) return false;
    *last = sAuditFrame + 1;
    return true;
}

// Dropping a room that has no shadow is harmless, since free accepts null.
static void roomAuditDrop(s32 room) {
    free(s_RoomAudit[room].copy);
    s_RoomAudit[room] = RoomShadow{nullptr, 0, nullptr};
}

void portRoomAuditOnHeapReset(void) {
    // The shadows' base pointers refer to room data that the reset gives up, so they have to go
    // before another compare reads through them.
    for (s32 r = 0; r < ROOMAUDIT_ROOMS; r++) roomAuditDrop(r);
}

// Turns an offset in the shadow back into a live address and finds which of the room's three
// ranges holds it. A null section pointer matches nothing, and bytes outside all three, such as
// gaps between sections, are "slack".
static const char *roomAuditSection(s32 room, u32 off) {
    const s_room_info *ri = &g_BgRoomInfo[room];
    const u8 *at = s_RoomAudit[room].base + off;
    auto inside = [&](const void *p, s32 bytes) { return p && at >= (const u8 *)p && at < (const u8 *)p + bytes; };
    if (inside(ri->vertices, ri->usize_point_index_binary)) return "vtx";
    if (inside(ri->ptr_expanded_mapping_info, ri->usize_primary_DL_binary)) return "priGdl";
    if (inside(ri->ptr_secondary_expanded_mapping_info, ri->usize_secondary_DL_binary)) return "secGdl";
    return "slack";
}

static void roomAuditVerify(s32 room, const char *label) {
    RoomShadow *s = &s_RoomAudit[room];
    if (!s->copy) return;
    // first starts at size, which no index can reach, so it doubles as the "nothing differs" mark.
    // first and last span the outermost differences; bytes between them may be unchanged.
    u32 first = s->size, last = 0;
    for (u32 i = 0; i < s->size; i++) {
        if (s->copy[i] != s->base[i]) {
            if (first == s->size) first = i;
            last = i;
        }
    }
    if (first == s->size) return;
    fprintf(stderr, "roomaudit: *** ROOM DATA CHANGED r=%d (%s) f=%u base=%p off=%06x..%06x/%06x sect=%s..%s\n", room,
            label, sAuditFrame, (const void *)s->base, first, last, s->size, roomAuditSection(room, first),
            roomAuditSection(room, last));
    // At most 16 bytes are shown from the first difference on, cut short at the end of the block.
    u32 end = first + ROOMAUDIT_BYTES_SHOWN < s->size ? first + ROOMAUDIT_BYTES_SHOWN : s->size;
    fprintf(stderr, "roomaudit:     old:");
    for (u32 i = first; i < end; i++) fprintf(stderr, " %02x", s->copy[i]);
    fprintf(stderr, "\nroomaudit:     new:");
    for (u32 i = first; i < end; i++) fprintf(stderr, " %02x", s->base[i]);
    fprintf(stderr, "\n");
    fflush(stderr);
    // Taking over the changed bytes makes each change reported once, instead of again on every
    // later tick.
    memcpy(s->copy, s->base, s->size);
}

void portRoomAuditOnLoad(s32 room, void *block, u32 alloc, s32 cachedWas) {
    if (room < 0 || room >= ROOMAUDIT_ROOMS) return;
    const s_room_info *ri = &g_BgRoomInfo[room];
    s32 total = ri->cur_room_totalsize;
    fprintf(stderr,
            "roomaudit: load r=%d f=%u base=%p alloc=%06x total=%06x (vtx=%06x pri=%06x sec=%06x) cached_was=%06x\n",
            room, sAuditFrame, block, alloc, total, ri->usize_point_index_binary, ri->usize_primary_DL_binary,
            ri->usize_secondary_DL_binary, cachedWas);
    if ((u32)total > alloc)
        fprintf(stderr, "roomaudit: *** BLOCK OVERRUN r=%d wrote %06x into a %06x block (+%d bytes past the end)\n",
                room, total, alloc, (s32)((u32)total - alloc));
    // A remembered size of zero means there is nothing to compare with. A room cached at 0x1200
    // and rebuilt at 0x1240 reports +64 bytes.
    if (cachedWas > 0 && cachedWas != total)
        fprintf(stderr, "roomaudit: *** RELOAD SIZE DRIFT r=%d cached=%06x rebuilt=%06x (%+d bytes)%s\n", room,
                cachedWas, total, total - cachedWas,
                total > cachedWas ? " - neighbouring mema block was stomped" : "");
    fflush(stderr);
    // A reload without a free in between still owns its old copy, which would leak if the entry
    // were simply overwritten.
    roomAuditDrop(room);
    // The shadow begins at the vertices, or at the primary list when the room has none, and not at
    // the block argument, which is only printed.
    const u8 *base = ri->vertices ? (const u8 *)ri->vertices : (const u8 *)ri->ptr_expanded_mapping_info;
    if (base && total > 0) {
        s_RoomAudit[room] = RoomShadow{base, (u32)total, (u8 *)malloc((u32)total)};
        // If malloc fails, copy stays null and the room goes unwatched until its next load.
        if (s_RoomAudit[room].copy) memcpy(s_RoomAudit[room].copy, base, (u32)total);
    }
}

void portRoomAuditOnFree(s32 room) {
    if (room < 0 || room >= ROOMAUDIT_ROOMS) return;
    // This last compare catches writes made since the previous tick, so it has to come before the
    // drop.
    roomAuditVerify(room, "at-free");
    fprintf(stderr, "roomaudit: free r=%d f=%u base=%p total=%06x\n", room, sAuditFrame,
            (const void *)s_RoomAudit[room].base, s_RoomAudit[room].size);
    roomAuditDrop(room);
}

// The drawn-room list the last view left, when it differs from the one seen
// at the previous pump (an empty list is remembered without a report).
static void roomAuditVisList(void) {
    static s32 prevRooms[BG_DRAWN_MAX];
    static s32 prevCount;
    const s32 n = g_BgNumberOfRoomsDrawn < BG_DRAWN_MAX ? g_BgNumberOfRoomsDrawn : BG_DRAWN_MAX;
    bool same = n == prevCount;
    // The order of the rooms counts as well: the same rooms drawn in another order are a new list.
    for (s32 i = 0; i < n && same; i++)
        same = g_BgDrawnRooms[i].roomid == prevRooms[i];
    if (same) return;
    if (n > 0) {
        const player *p0 = playerGetRecord(0);
        fprintf(stderr, "roomaudit: vis list cam=%d n=%d:", p0 ? p0->curRoomIndex : -1, n);
        // The printout stops at 24 rooms, but the whole list is remembered below, so a change past
        // the 24th still triggers a report.
        for (s32 i = 0; i < n && i < ROOMAUDIT_VIS_SHOWN; i++) {
            const s_bound_info *e = &g_BgDrawnRooms[i];
            fprintf(stderr, " r%d o%d [%.0f,%.0f..%.0f,%.0f]", e->roomid, e->unk1, e->bbox.x0, e->bbox.y0,
                    e->bbox.x1, e->bbox.y1);
        }
        fprintf(stderr, " f=%u\n", sAuditFrame);
        fflush(stderr);
    }
    for (s32 i = 0; i < n; i++)
        prevRooms[i] = g_BgDrawnRooms[i].roomid;
    prevCount = n;
}

void portRoomAuditTick(void) {
    if (!portRoomAuditEnabled()) return;
    // The frame advances before the room-count test, so time also passes while no stage rooms
    // exist.
    sAuditFrame++;
    if (g_MaxNumRooms < 2) return;
    s32 last = g_MaxNumRooms < ROOMAUDIT_ROOMS ? g_MaxNumRooms : ROOMAUDIT_ROOMS;
    // Room 0 is left out, and rooms beyond the table's size aren't watched.
    for (s32 r = 1; r < last; r++) {
        if (!s_RoomAudit[r].copy) continue;
        // A room that no longer reads as loaded is dropped without a compare, because its old
        // memory may already hold something else.
        if (g_BgRoomInfo[r].model_bin_loaded) roomAuditVerify(r, "tick");
        else roomAuditDrop(r);
    }
    portRoomMtxAuditScan(sAuditFrame);
    portRoomMtxDrawnFlush(sAuditFrame);
    roomAuditVisList();
}
