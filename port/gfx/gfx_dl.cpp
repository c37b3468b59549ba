// The display-list interpreter and the renderer services the frame shell
// calls (minimal: a list is walked to its end, nested lists are followed and
// segment bases are kept, but nothing is drawn yet; the geometry, aspect,
// sorter, texture-cache and room-cache services keep no state).
#include "gfx/gfx_dl.h"
#include "gfx/gfx_hwload.h"

#include "console/gbi.h"

#define DL_OP_DL 0x06
#define DL_OP_TEXRECT_WIDE 0x37
#define DL_OP_FILLRECT_WIDE 0x38
#define DL_OP_ENDDL 0xB8
#define DL_OP_MOVEWORD 0xBC
#define DL_OP_TEXRECT 0xE4
#define DL_OP_TEXRECTFLIP 0xE5
#define DL_MW_SEGMENT 6
// Lists nest a few levels on the console; a deeper chain is a broken list.
#define DL_DEPTH_MAX 64
// Commands one frame may walk before the walk is abandoned: a list without
// its end command must not run through memory for ever.
#define DL_FRAME_CMDS_MAX (1u << 22)
// Every address the game holds lies at or above this.
#define DL_ADDR_MIN 0x10000000u

uintptr_t segmentPointers[GFX_SEGMENTS];
unsigned int qv_state_serial;
bool s_QvHudScale;
bool s_QvRectFracPending;
int roc_next_kind;

static uint32_t sWalked;
static uint32_t sWalkFrame = 0xFFFFFFFFu;

static uintptr_t dlResolve(uint32_t a) {
    if (a & 1u) {
        uint32_t seg = (a >> 24) & 0xFu;
        if (seg != 0 && segmentPointers[seg] != 0) return segmentPointers[seg] + (a & 0xFFFFFEu);
        return a;
    }
    uint32_t seg = a >> 24;
    if (a <= 0x0FFFFFFFu && seg >= 1 && seg <= 15 && segmentPointers[seg] != 0)
        return segmentPointers[seg] + (a & 0xFFFFFFu);
    return a;
}

static void dlWalk(Gfx *cmd, int depth) {
    if (depth >= DL_DEPTH_MAX) return;
    while (cmd != nullptr) {
        if (++sWalked > DL_FRAME_CMDS_MAX) return;
        uint32_t op = cmd->w0 >> 24;
        g_PortHwLoad.cmds++;
        switch (op) {
        case DL_OP_ENDDL:
            return;
        case DL_OP_DL: {
            uintptr_t target = dlResolve(cmd->w1);
            bool branch = (cmd->w0 >> 16) & 1u;
            if (target < DL_ADDR_MIN) {
                if (branch) return;
                break;
            }
            if (branch) {
                cmd = (Gfx *)target;
                continue;
            }
            dlWalk((Gfx *)target, depth + 1);
            break;
        }
        case DL_OP_MOVEWORD:
            if ((cmd->w0 & 0xFFu) == DL_MW_SEGMENT) {
                uint32_t n = (cmd->w0 >> 10) & 0x3FFFu;
                if (n < GFX_SEGMENTS) segmentPointers[n] = cmd->w1;
            }
            break;
        case DL_OP_TEXRECT:
        case DL_OP_TEXRECTFLIP:
        case DL_OP_TEXRECT_WIDE:
            cmd += 2;
            break;
        case DL_OP_FILLRECT_WIDE:
            cmd += 1;
            break;
        default:
            break;
        }
        cmd++;
    }
}

void gfx_run_dl(Gfx *cmd) {
    if (sWalkFrame != num_dls) {
        sWalkFrame = num_dls;
        sWalked = 0;
    }
    dlWalk(cmd, 0);
}

void gfx_flush(void) {}

void gfx_rsp_init_defaults(void) {}
void gfx_rsp_frame_reset(void) {
    s_QvHudScale = false;
    s_QvRectFracPending = false;
}
void gfx_rendering_state_frame_reset(void) {}
void gfx_rendering_state_invalidate(void) {}

void gfx_dxlu_frame_reset(void) {}
void gfx_dxlu_draw(void) {}
void roc_frame_stats(uint32_t) {}
void gfx_roc_apply_op(const RocPendingOp *op) {
    if (op && op->op == 4) g_PortRoomCacheMode = (op->arg >= 0 && op->arg < 3) ? op->arg : 0;
}

void gfx_qv_con2d_set(uint32_t, uint32_t) {}
void gfx_update_aspect_mode(void) {}

void gfx_adjust_width_height_for_scale(uint32_t &width, uint32_t &height) {
    uint32_t nh = gfx_current_native_viewport.height ? gfx_current_native_viewport.height : 240u;
    double s = (double)gfx_current_dimensions.height / (double)nh;
    uint32_t w = (uint32_t)((double)width * s + 0.5);
    uint32_t h = (uint32_t)((double)height * s + 0.5);
    width = w ? w : 1u;
    height = h ? h : 1u;
}

static uint32_t sTexCacheDrops;

void gfx_texture_cache_clear(void) { sTexCacheDrops++; }
void gfx_texture_cache_delete_now(const void *) {}
void gfx_set_texture_filter_now(FilteringMode mode) {
    gfx_texture_cache_clear();
    if (gfx_rapi) {
        if (gfx_rapi->clear_shaders) gfx_rapi->clear_shaders();
        if (gfx_rapi->set_texture_filter) gfx_rapi->set_texture_filter(mode);
    }
}
uint32_t gfx_texture_cache_count(void) { return 0; }

struct ShaderProgram *gfx_lookup_or_create_shader_program(uint64_t shader_id0, uint32_t shader_id1) {
    if (!gfx_rapi || !gfx_rapi->lookup_shader) return nullptr;
    return gfx_rapi->lookup_shader(shader_id0, shader_id1);
}
