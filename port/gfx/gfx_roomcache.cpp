// The room and part cache (not written yet: registrations are recorded, no
// list has a record, so every list is interpreted live).
#include "gfx/gfx_stages.h"
#include "port_gfx_game.h"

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

RocRecord *roc_room_find(const Gfx *) { return nullptr; }
RocRecord *roc_part_find(const Gfx *, uintptr_t) { return nullptr; }
bool roc_walk_filter(const Gfx *, uint32_t) { return false; }
void roc_draw_record(RocRecord *, const Gfx *list, uint64_t) { gfx_run_dl((Gfx *)list); }

void roc_frame_stats(uint32_t) {}

void gfx_roc_apply_op(const RocPendingOp *op) {
    if (op && op->op == 4) g_PortRoomCacheMode = (op->arg >= 0 && op->arg < 3) ? op->arg : 0;
}

// Until the room cache exists no list is tagged and no room has cached
// draws to drop.
Gfx *portRoomCacheEmit(Gfx *gdl, int) { return gdl; }
void portRoomCacheRoomFreed(int) {}
