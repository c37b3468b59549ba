// Stage backgrounds: the bg file and the rooms loaded from it on demand.
#include "game/level/bg.h"

#include "deb.h"
#include "debugmenu.h"
#include "game/files/file.h"
#include "game/files/rzip.h"
#include "game/level/bgquery.h"
#include "game/level/fog.h"
#include "game/level/light.h"
#include "game/level/lvl.h"
#include "game/level/roomaudit.h"
#include "game/level/stan.h"
#include "game/model/gamemath.h"
#include "game/model/texdl.h"
#include "game/player/player.h"
#include "mema.h"
#include "port_crash.h"
#include "port_env.h"
#include "port_gfx_game.h"
#include "port_hwpace.h"
#include "port_mem.h"
#include "romdata.h"
#include "romfile_convert.h"

#include <stdio.h>
#include <string.h>

#define BG_FILE_RELATIVE_MAX 0x3FFFFFu
#define BG_SEGMENT_BASE 0x0F000000u
#define BG_OFFSET_MASK 0xFFFFFFu
#define BG_BLOB_SLACK 32
#define BG_BATCH_BYTES 28
#define BG_VTX_BYTES 16
#define BG_AGE_FREE 4
#define BG_VIS_PORTAL_CMD 100
#define BG_PORTAL_NUMBER_MAX 199
#define BG_VTXBOUNDS_REPORTS 24
#define BG_FLOOR_NONE 3e38f
#define BG_DETAIL_EDIT_EXTRA 1024
#define BG_DUMP_BLOBS 2
#define BG_DUMP_VTX_ENTRIES 16
#define BG_DUMP_GDL_ENTRIES 24
#define BG_HEADER_BYTES 20u

bg_portal_data_entry *g_BgPortals;
s_room_info g_BgRoomInfo[BG_MAX_ROOMS];
s32 g_MaxNumRooms;
bg_room_data *g_BgRoomTable;
GlobalVisCommand *g_BgGlobalVisCommands;
f32 *g_BgRoomFloatTable;
s32 g_BgFileForm;
u32 g_BgSingleDisplayList;
u8 *g_BgFileData;
s32 g_RoomLoadBudget;
s32 levelentry_index;
u8 g_BgPortalIsVertical[BG_MAX_PORTALS];
f32 s_BgLevelFloorY = BG_FLOOR_NONE;

static s32 bg_c_debug;
static f32 room_data_float1 = 1.0f;
static f32 room_data_float2 = 1.0f;
static f32 sVisibilityScale = 1.0f;
static const char *sBgFileName;
// The bg file's extent when known (a served file, or a row that gives its
// size), for the table walks. A served file always has a known size, 0 too.
static u32 sBgFileSize;
static bool sBgFileSizeKnown;
// Rooms whose lists failed their check at load: never loaded again this stage.
static u8 sRoomDamaged[BG_MAX_ROOMS];
static s32 sVtxBoundsReports;

// Groups of (level-table row, inclusive portal ranges..., 0xFF).
static const u8 specialportalarray[20] = {3,  44, 46, 50, 55, 62, 63, 78, 86, 89,
                                          93, 114, 118, 121, 122, 0xFF, 17, 0, 58, 0xFF};

void bgInit(void) { debTryAdd(&bg_c_debug, "bg_c_debug"); }

void bgSetLevelScale(f32 levelscale) {
    room_data_float1 = levelscale;
    room_data_float2 = 1.0f / levelscale;
    setLevelScale(levelscale);
}

// The stage's world and visibility scales, everywhere they are kept.
void bgSetStageScales(f32 levelscale, f32 visibility) {
    bgSetLevelScale(levelscale);
    setDebugCameraScale(levelscale);
    sVisibilityScale = visibility;
    jarnviewSetVisibilityScale(visibility);
    matrix_4x4_set_fixed_scale(visibility);
}

f32 get_room_data_float1(void) { return room_data_float1; }
f32 get_room_data_float2(void) { return room_data_float2; }
f32 bgGetLevelVisibilityScale(void) { return sVisibilityScale; }
f32 bgGetLevelFloorY(void) { return s_BgLevelFloorY; }
s32 getMaxNumRooms(void) { return g_MaxNumRooms; }
s32 roomsHandleStateDebugging(void) { return debugIsRoomStateDebugEnabled(); }

f32 bgGetRoomFloat(s32 room) { return g_BgRoomFloatTable ? g_BgRoomFloatTable[room + 1] : 0.0f; }

s32 bgPortalCount(void) {
    s32 n = 0;
    while (g_BgPortals && n < BG_MAX_PORTALS && g_BgPortals[n].offset_portal) n++;
    return n;
}

// --- Offsets --------------------------------------------------------------------------

// A served file keeps what an earlier load resolved: an address inside the
// file stays an address, also where the image lies in the 0x0Fxxxxxx range
// that the file-relative form uses too.
static bool bgIsResolvedAddress(u32 v);
static bool bgIsFileRelative(u32 v) {
    if (bgIsResolvedAddress(v)) return false;
    return v <= BG_FILE_RELATIVE_MAX || (v >> 24) == 0x0F;
}

// Resolves a stored offset in place: file-relative values become addresses
// inside the file; values an earlier load resolved stay as they are.
static u32 bgResolve(u32 *field) {
    if (bgIsFileRelative(*field)) *field = (u32)(uintptr_t)(g_BgFileData + (*field & BG_OFFSET_MASK));
    return *field;
}

// Whether [p, p + bytes) lies inside the file (always, when its size is not known).
const u8 *bgBgFileEnd(void) { return sBgFileSizeKnown && g_BgFileData ? g_BgFileData + sBgFileSize : nullptr; }

static bool bgIsResolvedAddress(u32 v) {
    if (!sBgFileSizeKnown || !g_BgFileData) return false;
    const uintptr_t base = (uintptr_t)g_BgFileData;
    return v >= base && v - base < sBgFileSize;
}

bool bgInBgFile(const void *p, u32 bytes) {
    if (!sBgFileSizeKnown) return true;
    uintptr_t a = (uintptr_t)p, base = (uintptr_t)g_BgFileData;
    return a >= base && a - base <= sBgFileSize && bytes <= sBgFileSize - (a - base);
}

static u32 bgBlobOffset(u32 v) { return v ? v - BG_SEGMENT_BASE : 0; }

// A stored table offset the loader may resolve: file-relative and inside the
// file, or an address an earlier load resolved into the file; a multiple of 4
// either way. Otherwise the log line's words for what is wrong.
static const char *bgOffsetProblem(u32 v, u32 bytes) {
    if (!sBgFileSizeKnown) return nullptr;
    const u8 *at;
    if (bgIsFileRelative(v)) {
        at = g_BgFileData + (v & BG_OFFSET_MASK);
    } else {
        at = (const u8 *)(uintptr_t)v;
        if (!bgInBgFile(at, 0)) return "is not an offset into the file";
    }
    if (!bgInBgFile(at, bytes)) return "lies outside the file";
    if ((uintptr_t)at & 3) return "is not a multiple of 4";
    return nullptr;
}

// --- Room records ------------------------------------------------------------------

s32 getPointTableBinCount(s32 room) {
    while (room <= g_MaxNumRooms && !g_BgRoomTable[room].pPointTableBin) room++;
    return room;
}

s32 getPriMappingBinCount(s32 room) {
    while (room <= g_MaxNumRooms && !g_BgRoomTable[room].pPriMappingBin) room++;
    return room;
}

s32 getSecMappingBinCount(s32 room) {
    while (room <= g_MaxNumRooms && !g_BgRoomTable[room].pSecMappingBin) room++;
    return room;
}

// Compressed sizes: each blob runs to the next non-zero offset of its run.
static void bgSetBlobSizes(s32 r) {
    s_room_info *ri = &g_BgRoomInfo[r];
    const bg_room_data *t = g_BgRoomTable;
    ri->csize_point_index_binary = ri->csize_primary_DL_binary = ri->csize_secondary_DL_binary = 0;
    if (t[r].pPointTableBin) {
        for (s32 k = r + 1; k <= g_MaxNumRooms; k++) {
            if (t[k].pPointTableBin) {
                ri->csize_point_index_binary = (s32)(t[k].pPointTableBin - t[r].pPointTableBin);
                break;
            }
        }
    }
    // The list run in order: primary k, secondary k, primary k + 1, ...
    // closed by the end record's primary.
    auto nextAfter = [&](s32 k, bool afterPrimary) -> u32 {
        if (afterPrimary && t[k].pSecMappingBin) return t[k].pSecMappingBin;
        for (s32 j = k + 1; j <= g_MaxNumRooms; j++) {
            if (t[j].pPriMappingBin) return t[j].pPriMappingBin;
            if (j < g_MaxNumRooms && t[j].pSecMappingBin) return t[j].pSecMappingBin;
        }
        return 0;
    };
    if (t[r].pPriMappingBin) {
        u32 next = nextAfter(r, true);
        if (next) ri->csize_primary_DL_binary = (s32)(next - t[r].pPriMappingBin);
    }
    if (t[r].pSecMappingBin) {
        u32 next = nextAfter(r, false);
        if (next) ri->csize_secondary_DL_binary = (s32)(next - t[r].pSecMappingBin);
    }
}

// --- Room loading ------------------------------------------------------------------

static s32 bgRound16(s32 v) { return (v + 15) & ~15; }

// QV_DUMP_JARN: the first blobs of each kind loaded in the run, as commands
// (never more than the blob holds).
static s32 sDumpOn = -1, sVtxDumps, sGdlDumps;

void bgLoadSwitchesResetForTest(void) {
    sDumpOn = -1, sVtxDumps = sGdlDumps = 0;
}

static void bgDumpBlob(const char *tag, const void *blob, s32 bytes, s32 entries, s32 *dumped) {
    if (sDumpOn < 0) sDumpOn = portEnvGet("QV_DUMP_JARN") != nullptr;
    if (!sDumpOn || *dumped >= BG_DUMP_BLOBS) return;
    (*dumped)++;
    s32 n = bytes / (s32)sizeof(Gfx);
    qv_dbg_gfxdump(tag, (const Gfx *)blob, n < entries ? n : entries);
}

// Reads a blob into the end of the room left and inflates it to dst; the
// inflated size, or -1 when it does not fit or does not inflate.
static s32 bgReadAndInflate(u32 blob, s32 csize, u8 *dst, s32 room) {
    s32 read = bgRound16(csize);
    if (room < read + BG_BLOB_SLACK) return -1;
    u8 *src = dst + room - read;
    // Blobs are read in whole 16-byte units, but a blob that ends the file
    // has nothing after it: the copy stops at the file's end and the rest of
    // the unit reads as zero.
    const u32 at = bgBlobOffset(blob);
    u32 copy = (u32)read;
    if (sBgFileSizeKnown) {
        const u32 left = at < sBgFileSize ? sBgFileSize - at : 0;
        if (copy > left) copy = left;
    }
    memset(src + copy, 0, (size_t)((u32)read - copy));
    obLoadBGFileBytesAtOffset(sBgFileName, src, (s32)at, copy);
    // The output grows towards the compressed bytes; the inflater keeps it
    // behind the unread input and inside the block.
    u32 n = decompressdataBounded(src, (u32)read, dst, (u32)room);
    return n ? (s32)n : -1;
}

static s32 bgLoadRoomVtxData(s32 r, u8 *dst, s32 room) {
    s_room_info *ri = &g_BgRoomInfo[r];
    s32 n = bgReadAndInflate(g_BgRoomTable[r].pPointTableBin, ri->csize_point_index_binary, dst, room);
    if (n < 0) return -1;
    Vertex *v = (Vertex *)dst;
    s32 count = n / BG_VTX_BYTES;
    for (s32 i = 0; i < count; i++) {
        u16 *h = (u16 *)&v[i];
        for (s32 k = 0; k < 6; k++) h[k] = __builtin_bswap16(h[k]);
    }
    static s32 lightdbg = -1;
    if (lightdbg < 0) lightdbg = portEnvOn("QV_LIGHTDBG");
    if (lightdbg) {
        s32 below = 0, zero = 0, lowest = 255;
        for (s32 i = 0; i < count; i++) {
            u8 a = v[i].rgba[3];
            if (a < 255) below++;
            if (a == 0) zero++;
            if (a < lowest) lowest = a;
        }
        if (below) fprintf(stderr, "lightdbg: room %d vtxalpha<255: %d of %d (min %d, zero %d)\n", r, below, count,
                           lowest, zero);
    }
    ri->vertices = v;
    ri->usize_point_index_binary = n;
    bgDumpBlob("roomvtx", v, n, BG_DUMP_VTX_ENTRIES, &sVtxDumps);
    return n;
}

// A room list from the file reaches the interpreter only when it ends inside
// its bytes and holds no command the interpreter does not know (it would stop
// the program); otherwise the room is dropped with a line.
static bool bgRoomListUsable(s32 r, const Gfx *list, s32 bytes, bool primary) {
    const s32 cmds = bytes / (s32)sizeof(Gfx);
    for (s32 i = 0; i < cmds;) {
        const u32 op = list[i].w0 >> 24;
        if (op == 0xB8) return true;
        const u32 slots = gfxOpcodeSlots(op);
        if (!slots) {
            fprintf(stderr, "qv: bg: %s: room %d's %s list has the unknown command 0x%02X at %d - the room is "
                            "dropped\n",
                    sBgFileName, r, primary ? "primary" : "secondary", op, i);
            return false;
        }
        i += (s32)slots;
    }
    fprintf(stderr, "qv: bg: %s: room %d's %s list has no end command - the room is dropped\n", sBgFileName, r,
            primary ? "primary" : "secondary");
    return false;
}

// A display-list blob: inflated, copied to the end of the room left in
// native order, then expanded back to dst by the texture rewriter.
static s32 bgLoadRoomGdl(s32 r, u32 blob, s32 csize, u8 *dst, s32 room, bool primary) {
    s32 n = bgReadAndInflate(blob, csize, dst, room);
    if (n < 0 || n > room) return -1;
    Gfx *copy = (Gfx *)(dst + room - (n & ~7));
    texCopyGdls((const Gfx *)dst, copy, n);
    if (primary) clear_light_fixturetable_in_room(r);
    g_LightDbgRoomLoad = 1;
    g_LightDbgListBase = (Gfx *)dst;
    g_LightDbgListPrimary = primary;
    s32 out = texLoadFromGdl(copy, n, (Gfx *)dst, room, nullptr);
    g_LightDbgRoomLoad = 0;
    g_LightDbgListBase = nullptr;
    if (out < 0) return -1;
    if (!bgRoomListUsable(r, (const Gfx *)dst, out, primary)) {
        sRoomDamaged[r] = 1;
        return -1;
    }
    out = out > n ? out : n;
    if (primary) bgDumpBlob("roomgdl", dst, out, BG_DUMP_GDL_ENTRIES, &sGdlDumps);
    return out;
}

// The boxes of the vertices each vertex-load command of the primary list
// loads. A build that stops part-way keeps only the boxes built.
static void bgBuildRoomVtxBounds(s32 r) {
    s_room_info *ri = &g_BgRoomInfo[r];
    const Gfx *gdl = ri->ptr_expanded_mapping_info;
    s32 cmds = ri->usize_primary_DL_binary / (s32)sizeof(Gfx);
    s32 loads = 0;
    for (s32 i = 0; i < cmds && (gdl[i].w0 >> 24) != 0xB8; i++)
        if ((gdl[i].w0 >> 24) == 0x04) loads++;
    if (!loads) return;
    u32 bytes = (u32)bgRound16(loads * BG_BATCH_BYTES);
    RoomVtxBatchBounds *bb = (RoomVtxBatchBounds *)memaAlloc(bytes);
    if (!bb) return;
    const s32 vtxBytes = ri->usize_point_index_binary;
    s32 built = 0;
    for (s32 i = 0; i < cmds && (gdl[i].w0 >> 24) != 0xB8 && built < loads; i++) {
        if ((gdl[i].w0 >> 24) != 0x04) continue;
        s32 count = (s32)((gdl[i].w0 >> 20) & 0xF) + 1;
        u32 off = gdl[i].w1 & BG_OFFSET_MASK;
        const u8 *at = (const u8 *)ri->vertices + off;
        // Misaligned or outside the room's vertices: the build stops here.
        if (((uintptr_t)at & 3) || off + (u32)count * BG_VTX_BYTES > (u32)vtxBytes) {
            if (sVtxBoundsReports < BG_VTXBOUNDS_REPORTS) {
                sVtxBoundsReports++;
                printf("qv: vtxbounds room=%d cmd=%d w0=%08x w1=%08x vertices=%p vtx=%p\n", r, i, gdl[i].w0,
                       gdl[i].w1, (void *)ri->vertices, (const void *)at);
            }
            break;
        }
        const Vertex *v = (const Vertex *)at;
        s32 lo[3], hi[3];
        for (s32 a = 0; a < 3; a++) lo[a] = hi[a] = v[0].coord[a];
        for (s32 k = 1; k < count; k++) {
            for (s32 a = 0; a < 3; a++) {
                if (v[k].coord[a] < lo[a]) lo[a] = v[k].coord[a];
                if (v[k].coord[a] > hi[a]) hi[a] = v[k].coord[a];
            }
        }
        RoomVtxBatchBounds *b = &bb[built++];
        b->gdlindex = (s16)i;
        b->pad02 = 0;
        s32 *mins[3] = {&b->xmin, &b->ymin, &b->zmin}, *maxs[3] = {&b->xmax, &b->ymax, &b->zmax};
        for (s32 a = 0; a < 3; a++) {
            if (lo[a] == hi[a]) hi[a] = lo[a] + 1;
            s32 p = (s32)ri->pos.f[a];
            *mins[a] = lo[a] + p;
            *maxs[a] = hi[a] + p;
        }
    }
    if (!built) {
        memaFree(bb, bytes);
        return;
    }
    ri->vtx_batch_bounds = bb;
    ri->num_vtx_batch_bounds = (s16)built;
}

static u32 bgBatchBytes(s32 count) { return (u32)bgRound16(count * BG_BATCH_BYTES); }

// The command after a list's loaded bytes (null for no list).
static Gfx *bgListEnd(Gfx *list, s32 bytes) { return list ? list + bytes / (s32)sizeof(Gfx) : nullptr; }

// Loads a room that is below N and not loaded.
static void bgLoadRoom(s32 r) {
    s_room_info *ri = &g_BgRoomInfo[r];
    u64 t0 = portProfNow();
    s32 was = ri->cur_room_totalsize;
    s32 size = was > 0 ? was + (get_debug_joy2detailedit_flag() ? BG_DETAIL_EDIT_EXTRA : 0) : (s32)memaGetLongestFree();
    u8 *block = size > 0 ? (u8 *)memaAlloc((u32)size) : nullptr;
    if (block) {
        s32 used = 0;
        bool ok = true;
        if (ri->csize_point_index_binary) {
            s32 n = bgLoadRoomVtxData(r, block, size);
            ok = n >= 0;
            // A damaged blob may inflate to a size that is no multiple of a
            // command: the lists after it stay aligned.
            if (ok) used = (n + 7) & ~7;
            redarken_lights_in_room(r);
        } else {
            ri->vertices = nullptr;
            ri->usize_point_index_binary = 0;
        }
        if (ok && ri->csize_primary_DL_binary) {
            s32 n = bgLoadRoomGdl(r, g_BgRoomTable[r].pPriMappingBin, ri->csize_primary_DL_binary, block + used,
                                  size - used, true);
            ok = n >= 0;
            if (ok) {
                ri->ptr_expanded_mapping_info = (Gfx *)(block + used);
                ri->usize_primary_DL_binary = n;
                used += (n + 7) & ~7;
            }
        } else if (ok) {
            ri->ptr_expanded_mapping_info = nullptr;
            ri->usize_primary_DL_binary = 0;
            fprintf(stderr, "qv: bg: room %d has NO PRIMARY DL (csize=0) - renders empty\n", r);
        }
        if (ok && ri->csize_secondary_DL_binary) {
            s32 n = bgLoadRoomGdl(r, g_BgRoomTable[r].pSecMappingBin, ri->csize_secondary_DL_binary, block + used,
                                  size - used, false);
            ok = n >= 0;
            if (ok) {
                ri->ptr_secondary_expanded_mapping_info = n > 0 ? (Gfx *)(block + used) : nullptr;
                ri->usize_secondary_DL_binary = n;
                used += n;
            }
        } else if (ok) {
            ri->ptr_secondary_expanded_mapping_info = nullptr;
            ri->usize_secondary_DL_binary = 0;
        }
        // The room keeps 32 bytes past its data; a block that has not got
        // them cannot hold the room.
        const s32 total = (used + BG_BLOB_SLACK) & ~15;
        if (ok && total > size) {
            fprintf(stderr, "qv: bg: room %d needs %d bytes but its block holds %d - load undone\n", r, total,
                    size);
            ok = false;
        }
        if (ok) {
            ri->cur_room_totalsize = total;
            ri->model_bin_loaded = 1;
            if (total != size) memaRealloc(block, (u32)size, (u32)total);
            bgApplyDynamicCCRMLUT(ri->ptr_expanded_mapping_info, bgListEnd(ri->ptr_expanded_mapping_info,
                                                                            ri->usize_primary_DL_binary),
                                  g_FogSkyIsEnabled ? CCRMLUT_PRIMARY_ADDFOG : CCRMLUT_PRIMARY);
            bgApplyDynamicCCRMLUT(ri->ptr_secondary_expanded_mapping_info,
                                  bgListEnd(ri->ptr_secondary_expanded_mapping_info, ri->usize_secondary_DL_binary),
                                  g_FogSkyIsEnabled ? CCRMLUT_SECONDARY_ADDFOG : CCRMLUT_SECONDARY);
            if (!ri->vtx_batch_bounds && ri->vertices && ri->ptr_expanded_mapping_info) bgBuildRoomVtxBounds(r);
            if (portRoomAuditEnabled()) portRoomAuditOnLoad(r, block, (u32)size, was);
        } else {
            // Fixtures the lists registered point into the block freed here.
            clear_light_fixturetable_in_room(r);
            memaFree(block, (u32)size);
            ri->vertices = nullptr;
            ri->ptr_expanded_mapping_info = ri->ptr_secondary_expanded_mapping_info = nullptr;
            ri->model_bin_loaded = 0;
            ri->cur_room_totalsize = 0;
        }
    }
    portHitchNote(0, portProfNow() - t0);
}

void bgLoadRoomModelData(s32 room) {
    if (room > 0 && room < g_MaxNumRooms && !g_BgRoomInfo[room].model_bin_loaded && !sRoomDamaged[room])
        bgLoadRoom(room);
}

s32 bgCheckIfRoomModelNeedsLoad(s32 room) {
    if (room <= 0 || room >= BG_MAX_ROOMS) return 0;
    g_BgRoomInfo[room].field_35 = 1;
    if (g_BgRoomInfo[room].model_bin_loaded) return 0;
    bgLoadRoomModelData(room);
    return 1;
}

void delete_room_data(s32 room) {
    if (room <= 0 || room >= BG_MAX_ROOMS) return;
    s_room_info *ri = &g_BgRoomInfo[room];
    if (portRoomAuditEnabled()) portRoomAuditOnFree(room);
    portRoomCacheRoomFreed(room);
    if (ri->vtx_batch_bounds) {
        memaFree(ri->vtx_batch_bounds, bgBatchBytes(ri->num_vtx_batch_bounds));
        ri->vtx_batch_bounds = nullptr;
        ri->num_vtx_batch_bounds = 0;
    }
    if (ri->cur_room_totalsize > 0) {
        void *base = ri->vertices ? (void *)ri->vertices : (void *)ri->ptr_expanded_mapping_info;
        if (base) memaFree(base, (u32)ri->cur_room_totalsize);
        ri->vertices = nullptr;
        ri->ptr_expanded_mapping_info = ri->ptr_secondary_expanded_mapping_info = nullptr;
    }
    ri->model_bin_loaded = 0;
}

void unload_rooms(void) {
    for (s32 r = 1; r < g_MaxNumRooms; r++)
        if (g_BgRoomInfo[r].model_bin_loaded) delete_room_data(r);
}

void cleanup_rooms(void) {
    unload_rooms();
    matrix_4x4_set_fixed_scale(1.0f);
}

void bgRoomsTickUnload(void) {
    for (s32 r = 1; r < g_MaxNumRooms; r++) {
        s_room_info *ri = &g_BgRoomInfo[r];
        if (ri->field_35) continue;
        if (ri->model_bin_loaded == BG_AGE_FREE) delete_room_data(r);
        else if (ri->model_bin_loaded) ri->model_bin_loaded++;
    }
}

// --- Boxes ----------------------------------------------------------------------------

void bgRoomCalcBB(s32 room) {
    s_room_info *ri = &g_BgRoomInfo[room];
    bg_room_data *rec = &g_BgRoomTable[room];
    if (!ri->csize_point_index_binary) {
        s16 lo[3], hi[3];
        if (!stanGetRoomBounds(room, lo, hi)) return;
        for (s32 a = 0; a < 3; a++) {
            ri->minbounds.f[a] = (f32)lo[a];
            ri->maxbounds.f[a] = (f32)hi[a];
            rec->pos.f[a] = (f32)(((s32)lo[a] + (s32)hi[a]) / 2);
        }
        ri->pos = rec->pos;
        return;
    }
    bool wasLoaded = ri->model_bin_loaded != 0;
    bgLoadRoomModelData(room);
    f32 lo[3] = {32767, 32767, 32767}, hi[3] = {-32767, -32767, -32767};
    s32 count = ri->vertices ? ri->usize_point_index_binary / BG_VTX_BYTES : 0;
    for (s32 i = 0; i < count; i++) {
        for (s32 a = 0; a < 3; a++) {
            f32 c = ri->vertices[i].coord[a];
            if (c < lo[a]) lo[a] = c;
            if (c > hi[a]) hi[a] = c;
        }
    }
    for (s32 a = 0; a < 3; a++) {
        ri->minbounds.f[a] = lo[a] + rec->pos.f[a];
        ri->maxbounds.f[a] = hi[a] + rec->pos.f[a];
    }
    if (!wasLoaded && ri->model_bin_loaded) delete_room_data(room);
}

static void portBgCalcLevelFloor(void) {
    s_BgLevelFloorY = BG_FLOOR_NONE;
    for (s32 r = 1; r < g_MaxNumRooms; r++) {
        const s_room_info *ri = &g_BgRoomInfo[r];
        if (ri->maxbounds.y > ri->minbounds.y && ri->minbounds.y < s_BgLevelFloorY) s_BgLevelFloorY = ri->minbounds.y;
    }
}

// --- Stage load ----------------------------------------------------------------------

// A stage drawn without rooms or portals (the whole-level form, or a file
// the tables cannot hold): the ageing step and the visibility walk then see
// nothing of the previous stage.
static void bgForgetRooms(void) {
    g_MaxNumRooms = 0;
    g_BgPortals = nullptr;
    g_BgGlobalVisCommands = nullptr;
    g_BgRoomFloatTable = nullptr;
}

// Counts N and checks the tables against what the runtime holds; false
// (with a log line) when the file cannot be used.
static bool bgCountAndCheck(const char *name) {
    bg_room_data *t = g_BgRoomTable;
    s32 n = 0;
    if (bgInBgFile(&t[1], sizeof t[1]) && t[1].pPriMappingBin) {
        s32 k = 2;
        while (k <= BG_MAX_ROOMS + 1 && bgInBgFile(&t[k], sizeof t[k]) && t[k].pPriMappingBin) k++;
        if (!bgInBgFile(&t[k], sizeof t[k])) {
            fprintf(stderr, "qv: bg: %s: the room table runs past the end of the file - no rooms\n", name);
            return false;
        }
        n = k - 1;
    }
    if (n > BG_MAX_ROOMS) {
        fprintf(stderr, "qv: bg: %s: more than %d room records - the stage is drawn without rooms\n", name,
                BG_MAX_ROOMS - 1);
        return false;
    }
    s32 p = 0;
    for (; g_BgPortals; p++) {
        // Every later walk over the table runs to its zero entry.
        if (!bgInBgFile(&g_BgPortals[p], sizeof g_BgPortals[p])) {
            fprintf(stderr, "qv: bg: %s: the portal table reaches the end of the file without its zero entry - the "
                            "stage is drawn without rooms\n",
                    name);
            return false;
        }
        if (p == BG_MAX_PORTALS) {
            fprintf(stderr, "qv: bg: %s: more than %d portals - the stage is drawn without rooms\n", name,
                    BG_MAX_PORTALS);
            return false;
        }
        if (!g_BgPortals[p].offset_portal) break;
        const bg_portal_data_entry *e = &g_BgPortals[p];
        if (e->connectedRoom1 >= n || e->connectedRoom2 >= n) {
            fprintf(stderr, "qv: bg: %s: portal %d joins rooms %d and %d of %d - the stage is drawn without rooms\n",
                    name, p, e->connectedRoom1, e->connectedRoom2, n);
            return false;
        }
    }
    g_MaxNumRooms = n;
    return true;
}

// Resolves every portal polygon and checks it lies in the file with at
// most BG_PORTAL_POINTS_MAX points.
static bool bgResolvePortals(const char *name) {
    for (s32 p = 0; g_BgPortals && g_BgPortals[p].offset_portal; p++) {
        const u32 v = (u32)(uintptr_t)g_BgPortals[p].offset_portal;
        if (const char *why = bgOffsetProblem(v, 4)) {
            fprintf(stderr, "qv: bg: %s: portal %d's polygon offset 0x%08X %s - the stage is drawn without rooms\n",
                    name, p, v, why);
            return false;
        }
        bg_portal_entry *e = (bg_portal_entry *)(uintptr_t)bgResolve((u32 *)&g_BgPortals[p].offset_portal);
        if (!bgInBgFile(e, 4) || e->numPoints > BG_PORTAL_POINTS_MAX ||
            !bgInBgFile(e, 4 + 12u * e->numPoints)) {
            fprintf(stderr, "qv: bg: %s: portal %d has no usable polygon - the stage is drawn without rooms\n", name,
                    p);
            return false;
        }
    }
    return true;
}

// Rewrites portal commands given by polygon offset into portal numbers.
static void bgRewriteVisPortals(void) {
    GlobalVisCommand *c = g_BgGlobalVisCommands;
    while (c && bgInBgFile(c, sizeof *c) && c->type != 0 && c->length != 0) {
        if (c->type == BG_VIS_PORTAL_CMD && c->arg > BG_PORTAL_NUMBER_MAX) {
            u32 v = (u32)c->arg;
            u32 addr = bgResolve(&v);
            s32 found = 0;
            for (s32 p = 0; g_BgPortals && g_BgPortals[p].offset_portal; p++) {
                if ((u32)(uintptr_t)g_BgPortals[p].offset_portal == addr) {
                    found = p;
                    break;
                }
            }
            c->arg = found;
        }
        c += c->length;
    }
}

static void bgGrowBoxesByPortals(void) {
    for (s32 r = 0; r < g_MaxNumRooms; r++) {
        s_room_info *ri = &g_BgRoomInfo[r];
        for (s32 p = 0; g_BgPortals && g_BgPortals[p].offset_portal; p++) {
            const bg_portal_data_entry *e = &g_BgPortals[p];
            if (e->connectedRoom1 != r && e->connectedRoom2 != r) continue;
            for (s32 i = 0; i < e->offset_portal->numPoints; i++) {
                for (s32 a = 0; a < 3; a++) {
                    f32 c = e->offset_portal->points[i].f[a];
                    if (c < ri->minbounds.f[a]) ri->minbounds.f[a] = c;
                    if (c > ri->maxbounds.f[a]) ri->maxbounds.f[a] = c;
                }
            }
        }
    }
}

static void bgMarkSpecialPortals(void) {
    s32 count = bgPortalCount();
    size_t i = 0;
    while (i < sizeof specialportalarray) {
        u8 row = specialportalarray[i++];
        while (i + 1 < sizeof specialportalarray && specialportalarray[i] != 0xFF) {
            s32 first = specialportalarray[i], last = specialportalarray[i + 1];
            i += 2;
            if (row != levelentry_index) continue;
            for (s32 p = first; p <= last && p < count; p++) g_BgPortals[p].controlbytes1 |= PORTALFLAG_SPECIAL;
        }
        i++; // the group's 0xFF
    }
}

// Room positions beyond this (room units) would overflow the integer boxes.
#define BG_ROOM_POS_MAX 1.0e7f

// One room's blob: a 0x0F-form offset inside the file whose size (the
// distance to the next blob) is positive and ends inside the file.
static const char *bgBlobProblem(u32 blob, s32 csize, char *why, size_t len) {
    if (!blob) return nullptr;
    if ((blob >> 24) != (BG_SEGMENT_BASE >> 24)) {
        snprintf(why, len, "blob offset 0x%08X is not an offset into the file", blob);
    } else if (csize < 0) {
        snprintf(why, len, "blob at 0x%X lies after the next blob (size %d)", bgBlobOffset(blob), csize);
    } else if (sBgFileSizeKnown && (u64)bgBlobOffset(blob) + (u32)csize > sBgFileSize) {
        snprintf(why, len, "blob at 0x%X (+%d) runs past the end of the %u-byte file", bgBlobOffset(blob), csize,
                 sBgFileSize);
    } else {
        return nullptr;
    }
    return why;
}

// Rooms 1 to N-1: positions that fit the boxes' integers and blobs that lie
// in order inside the file; the float table holds an entry per room. Sets
// the compressed sizes; false (with a line) when the file cannot be used.
static bool bgCheckRooms(const char *name) {
    static const char *const kinds[3] = {"vertex", "primary", "secondary"};
    // Offsets first: a blob's size is read from the offsets that follow it.
    for (s32 r = 1; r <= g_MaxNumRooms; r++) {
        const bg_room_data *t = &g_BgRoomTable[r];
        const u32 blobs[3] = {t->pPointTableBin, t->pPriMappingBin, t->pSecMappingBin};
        for (s32 k = 0; k < 3; k++) {
            char why[120];
            if (bgBlobProblem(blobs[k], 0, why, sizeof why)) {
                fprintf(stderr, "qv: bg: %s: room %d's %s %s - the stage is drawn without rooms\n", name, r, kinds[k],
                        why);
                return false;
            }
        }
    }
    for (s32 r = 1; r < g_MaxNumRooms; r++) {
        const bg_room_data *t = &g_BgRoomTable[r];
        for (s32 a = 0; a < 3; a++) {
            if (!(t->pos.f[a] >= -BG_ROOM_POS_MAX && t->pos.f[a] <= BG_ROOM_POS_MAX)) {
                fprintf(stderr, "qv: bg: %s: room %d's position %g is out of range - the stage is drawn without "
                                "rooms\n",
                        name, r, (double)t->pos.f[a]);
                return false;
            }
        }
        bgSetBlobSizes(r);
        const s_room_info *ri = &g_BgRoomInfo[r];
        const u32 blobs[3] = {t->pPointTableBin, t->pPriMappingBin, t->pSecMappingBin};
        const s32 sizes[3] = {ri->csize_point_index_binary, ri->csize_primary_DL_binary, ri->csize_secondary_DL_binary};
        for (s32 k = 0; k < 3; k++) {
            char why[120];
            if (bgBlobProblem(blobs[k], sizes[k], why, sizeof why)) {
                fprintf(stderr, "qv: bg: %s: room %d's %s %s - the stage is drawn without rooms\n", name, r, kinds[k],
                        why);
                return false;
            }
        }
    }
    if (g_BgRoomFloatTable && !bgInBgFile(g_BgRoomFloatTable, 4u * (u32)(g_MaxNumRooms + 1))) {
        fprintf(stderr, "qv: bg: %s: the room float table runs past the end of the file - the stage is drawn "
                        "without rooms\n",
                name);
        return false;
    }
    return true;
}

void load_bg_file(s32 stage) {
    // 1. - 2.
    levelentry_index = 0;
    // The rooms the last stage drew are no rooms of this one: the first
    // tick's on-screen tests would take them as seen through a view that is
    // not made yet.
    for (s32 r = 0; r < BG_MAX_ROOMS; r++) {
        s_room_info *ri = &g_BgRoomInfo[r];
        ri->vtx_batch_bounds = nullptr;
        ri->room_rendered = ri->room_neighbor_to_rendered = 0;
    }
    g_BgNumberOfRoomsDrawn = 0;
    for (s32 i = 0; i < LEVELINFO_ROWS; i++)
        if (levelinfotable[i].levelID == stage) levelentry_index = i;
    const levelentry *row = &levelinfotable[levelentry_index];
    // 3. - 4.
    lightFixtureInitTables();
    sBgFileName = row->bg_seg_filename;
    s32 index = fileGetIndex(sBgFileName);
    g_BgFileData = index > 0 ? obGetBGFileData(sBgFileName) : nullptr;
    portHwNoteBgHeader(index);
    const bool served = g_BgFileData && romdataFileServed(index);
    sBgFileSize = g_BgFileData ? obGetFileRomSize(index) : 0;
    sBgFileSizeKnown = served || sBgFileSize != 0;
    memset(sRoomDamaged, 0, sizeof sRoomDamaged);
    if (served) romfileBgConvert(g_BgFileData, sBgFileSize, sBgFileName);
    // 5. The collision tiles.
    stanBindStageFile(stage, row->bg_stan_filename);
    // 6. Scales.
    bgSetStageScales(row->levelscale, row->visibility);
    g_RoomLoadBudget = BG_ROOM_LOAD_BUDGET;
    if (g_BgFileData && sBgFileSizeKnown && sBgFileSize < BG_HEADER_BYTES) {
        fprintf(stderr, "qv: bg: %s: the file holds %u bytes, less than its header - the stage has no rooms\n",
                sBgFileName, sBgFileSize);
    }
    if (!g_BgFileData || (sBgFileSizeKnown && sBgFileSize < BG_HEADER_BYTES)) {
        fprintf(stderr, "qv: bg: %s: no bg file - the stage has no rooms\n", sBgFileName ? sBgFileName : "(null)");
        g_BgFileForm = 2;
        bgForgetRooms();
        initializeRoomData();
        return;
    }
    u32 *header = (u32 *)g_BgFileData;
    // 7. The whole-level form.
    if (header[0]) {
        g_BgFileForm = 1;
        g_BgSingleDisplayList = header[0];
        bgForgetRooms();
        initializeRoomData();
        return;
    }
    // 8. - 10.
    g_BgFileForm = 2;
    // A table offset that is not file-relative would be taken as an address.
    static const char *const kTables[5] = {nullptr, "room table", "portal table", "visibility list", "room float table"};
    for (s32 w = 1; w <= 4; w++) {
        if (w > 1 && !header[w]) continue;
        if (const char *why = bgOffsetProblem(header[w], 4)) {
            fprintf(stderr, "qv: bg: %s: the %s offset 0x%08X %s - the stage is drawn without rooms\n", sBgFileName,
                    kTables[w], header[w], why);
            bgForgetRooms();
            initializeRoomData();
            return;
        }
    }
    g_BgRoomTable = (bg_room_data *)(uintptr_t)bgResolve(&header[1]);
    g_BgPortals = header[2] ? (bg_portal_data_entry *)(uintptr_t)bgResolve(&header[2]) : nullptr;
    g_BgGlobalVisCommands = header[3] ? (GlobalVisCommand *)(uintptr_t)bgResolve(&header[3]) : nullptr;
    g_BgRoomFloatTable = header[4] ? (f32 *)(uintptr_t)bgResolve(&header[4]) : nullptr;
    if (!bgCountAndCheck(sBgFileName) || !bgCheckRooms(sBgFileName) || !bgResolvePortals(sBgFileName)) {
        bgForgetRooms();
        initializeRoomData();
        return;
    }
    // 11.
    bgRewriteVisPortals();
    // 12.
    for (s32 r = 1; r < g_MaxNumRooms; r++) {
        s_room_info *ri = &g_BgRoomInfo[r];
        ri->model_bin_loaded = 0;
        ri->field_35 = 0;
        ri->vertices = nullptr;
        ri->ptr_expanded_mapping_info = ri->ptr_secondary_expanded_mapping_info = nullptr;
        ri->num_vtx_batch_bounds = 0;
        ri->pos = g_BgRoomTable[r].pos;
        bgSetBlobSizes(r);
        ri->cur_room_totalsize = -1;
    }
    // 13. - 14.
    initializeRoomData();
    for (s32 r = 1; r < g_MaxNumRooms; r++) bgRoomCalcBB(r);
    portBgCalcLevelFloor();
    // 15. - 16.
    s32 portals = bgPortalCount();
    for (s32 p = 0; p < portals; p++) {
        PortalMetric m;
        bgCalcPortalMetric(p, &m);
        g_BgPortalIsVertical[p] = m.normal.x * m.normal.x + m.normal.z * m.normal.z >= 0.999f;
    }
    for (s32 p = 0; p < portals; p++) bgOrderPortal(p);
    // 17. - 20.
    bgGrowBoxesByPortals();
    for (s32 p = 0; p < portals; p++) g_BgPortals[p].controlbytes1 &= ~PORTALFLAG_DISABLED;
    bgMarkSpecialPortals();
    g_RoomLoadBudget = BG_ROOM_LOAD_BUDGET;
}
