// The room and part cache (not written yet: registrations are recorded, no
// list has a record, so every list is interpreted live).
#include "gfx/gfx_stages.h"
#include "port_gfx_game.h"

#include <stdlib.h>
#include <string.h>

// The port command that tags the next list call for the caches.
#define PART_CACHE_MARK_OP 0x4Au

RocRecord *roc_capturing;
int roc_capturing_kind;
RocRecord *roc_walk;
uint32_t roc_capture_gen0;
bool roc_capture_bad;
const char *roc_capture_bad_why;
uint8_t roc_slot_loaded[GFX_LOADED_VERTICES];
uint8_t roc_slot_gen[GFX_LOADED_VERTICES];
float roc_model_pos[GFX_LOADED_VERTICES][3];
float roc_model_nrm[GFX_LOADED_VERTICES][3];
uint32_t roc_dbg_ops[256];
uint32_t roc_stat_draw_origin[16];
uint32_t roc_stat_tri_origin[16];
uint32_t roc_stat_tri_dxlu;

void roc_record_tri(const GfxTriSel *sel, size_t vstart, int, int, const LoadedVertex *const[3], bool xlu) {
    const int64_t args[3] = {(int64_t)(uintptr_t)sel->prg, (int64_t)vstart, xlu};
    gfx_stage_note("roc_record_tri", 3, args);
}

void roc_capture_passthrough(const Gfx *cmd) {
    const int64_t args[1] = {(int64_t)(uintptr_t)cmd};
    gfx_stage_note("roc_capture_passthrough", 1, args);
}

void portRoomCacheRegister(int room, const Gfx *list) {
    const int64_t args[2] = {room, (int64_t)(uintptr_t)list};
    gfx_stage_note("portRoomCacheRegister", 2, args);
}

void portPartCacheRegister(const Gfx *list, uintptr_t vertices) {
    const int64_t args[2] = {(int64_t)(uintptr_t)list, (int64_t)vertices};
    gfx_stage_note("portPartCacheRegister", 2, args);
}

void portRoomCacheClear(void) {}

RocRecord *roc_room_find(const Gfx *) { return nullptr; }
RocRecord *roc_part_find(const Gfx *, uintptr_t) { return nullptr; }
bool roc_walk_filter(const Gfx *, uint32_t) { return false; }
void roc_draw_record(RocRecord *, const Gfx *list, uint64_t) { gfx_run_dl((Gfx *)list); }

void roc_frame_stats(uint32_t) {}

void gfx_roc_apply_op(const RocPendingOp *op) {
    if (op && op->op == 4) g_PortRoomCacheMode = (op->arg >= 0 && op->arg < 3) ? op->arg : 0;
}

// ---- model parts ----

// Display-list nodes are cached only when QV_ROCGUN is "1", collision lists
// unless QV_ROCMODEL is "0"; read once.
static bool partKindEnabled(int kind) {
    static int gun = -1, model = -1;
    if (gun < 0) {
        const char *g = getenv("QV_ROCGUN"), *m = getenv("QV_ROCMODEL");
        gun = g && strcmp(g, "1") == 0;
        model = !(m && strcmp(m, "0") == 0);
    }
    return kind == 5 ? gun != 0 : kind == 4 ? model != 0 : false;
}

Gfx *portPartCacheEmit(Gfx *gdl, int kind) {
    if (g_PortRoomCacheMode != 2 || !partKindEnabled(kind)) return gdl;
    gdl->w0 = PART_CACHE_MARK_OP << 24;
    gdl->w1 = 0x00020000u | (uint32_t)kind;
    return gdl + 1;
}

// No part is cached yet, so there is nothing to drop.
void portPartCacheVerticesFreed(const void *vertices) {
    if (g_PortRoomCacheMode != 2) return;
    const int64_t args[1] = {(int64_t)(uintptr_t)vertices};
    gfx_stage_note("portPartCacheVerticesFreed", 1, args);
}

// Until the room cache exists no list is tagged and no room has cached
// draws to drop.
Gfx *portRoomCacheEmit(Gfx *gdl, int) { return gdl; }
void portRoomCacheRoomFreed(int) {}
