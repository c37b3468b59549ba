// The display-list interpreter: walks the console's two-word commands and
// the port's own, keeps the emulated geometry and raster state, and hands
// vertices, matrices, triangles, rectangles and texture commands to the
// stages that deal with them. Also the other-mode registers, the batch flush
// and the diagnostics of a list that went wrong.
#include "gfx/gfx_dl.h"
#include "gfx/gfx_hwload.h"
#include "gfx/gfx_stages.h"
#include "gfx/gfx_state.h"
#include "gfx/gfx_tex.h"

#include "console/gbi.h"
#include "game/core/dyn.h"
#include "game/menu/menu.h"
#include "game/menu/title.h"
#include "port_console.h"
#include "port_crash.h"
#include "port_env.h"
#include "port_gfx_game.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Console commands.
#define G_SPNOOP 0x00
#define G_MTX 0x01
#define G_MOVEMEM 0x03
#define G_VTX 0x04
#define G_DL 0x06
#define G_TRI4 0xB1
#define G_RDPHALF_CONT 0xB2
#define G_RDPHALF_2 0xB3
#define G_RDPHALF_1 0xB4
#define G_LINE3D 0xB5
#define G_CLEARGEOMETRYMODE 0xB6
#define G_SETGEOMETRYMODE 0xB7
#define G_ENDDL 0xB8
#define G_SETOTHERMODE_L 0xB9
#define G_SETOTHERMODE_H 0xBA
#define G_TEXTURE 0xBB
#define G_MOVEWORD 0xBC
#define G_POPMTX 0xBD
#define G_CULLDL 0xBE
#define G_TRI1 0xBF
#define G_NOOP 0xC0
#define G_TEXRECT 0xE4
#define G_TEXRECTFLIP 0xE5
#define G_RDPLOADSYNC 0xE6
#define G_RDPPIPESYNC 0xE7
#define G_RDPTILESYNC 0xE8
#define G_RDPFULLSYNC 0xE9
#define G_SETSCISSOR 0xED
#define G_SETPRIMDEPTH 0xEE
#define G_RDPSETOTHERMODE 0xEF
#define G_LOADTLUT 0xF0
#define G_SETTILESIZE 0xF2
#define G_LOADBLOCK 0xF3
#define G_LOADTILE 0xF4
#define G_SETTILE 0xF5
#define G_FILLRECT 0xF6
#define G_SETFILLCOLOR 0xF7
#define G_SETFOGCOLOR 0xF8
#define G_SETBLENDCOLOR 0xF9
#define G_SETPRIMCOLOR 0xFA
#define G_SETENVCOLOR 0xFB
#define G_SETCOMBINE 0xFC
#define G_SETTIMG 0xFD
#define G_SETZIMG 0xFE
#define G_SETCIMG 0xFF
// The port's commands.
#define G_SETFB 0x21
#define G_FBTEXTURE 0x23
#define G_FORGETTEX 0x34
#define G_TEXRECT_WIDE 0x37
#define G_FILLRECT_WIDE 0x38
#define G_SETGRAYSCALE 0x39
#define G_EXTRAGEOMETRYMODE 0x3A
#define G_SETGRAYSCALECOLOR 0x40
#define G_COPYFB 0x41
#define G_RECT_PINNED 0x42
#define G_FLUSH 0x43
#define G_CLEARDEPTH 0x44
#define G_SETSUBPIXEL 0x45
#define G_XLU_DRAW_REOPEN 0x46
#define G_XLU_DRAW_CLOSE 0x47
#define G_MIRRORPILLARS 0x48
#define G_XLU_GROUP 0x49
#define G_CACHEMARK 0x4A
#define G_SETCON2D 0x4C

#define G_MW_NUMLIGHT 2
#define G_MW_SEGMENT 6
#define G_MW_FOG 8

#define G_MV_VIEWPORT 0x80
#define G_MV_LOOKATY 0x82
#define G_MV_LOOKATX 0x84
#define G_MV_L0 0x86

// Lists nest a few levels; a deeper chain is a list that calls itself.
#define DL_DEPTH_MAX 64
// Commands one frame may interpret: a list that branches back into itself
// must not hold the frame for ever.
#define DL_FRAME_CMDS_MAX (1u << 22)
// Every address the program holds lies at or above this; anything lower
// left over after segment translation is not memory of this process.
#define DL_ADDR_MIN 0x10000000u
#define DL_RING_SHOWN 24u

// Filled by the segment move-word command and read by gfx_resolve_segment. Zero means the segment
// is not set, and entry 0 is not used for translation.
uintptr_t segmentPointers[GFX_SEGMENTS];
// A counter that moves on when render state may have changed. gfx_run_dl raises it before each
// opcode that quietOpcode does not list; a listed one relies on its own handler to raise it when a
// value really differs.
unsigned int qv_state_serial;
bool s_QvHudScale;
bool s_QvRectFracPending;
int roc_next_kind;

RSP rsp;
RDP rdp;
RenderingState rendering_state;

DlJumpEntry s_DlJumpRing[DL_JUMP_RING];
// Counts the list jumps since the start and is masked at each access, so DL_JUMP_RING has to be a
// power of two.
uint32_t s_DlJumpRingIdx;
// Room for the longest raw triangle: 8 edge words, 16 of shade, 16 of texture and 4 of depth make
// 44.
uint32_t s_RdpTriBuf[44];
int s_RdpTriLen, s_RdpTriExpect;
// A one-shot flag: a no-op hint sets it and the next fill colour command uses it up.
int s_QvExactFillValid;
uint32_t s_QvExactFillRGB;
int s_QvTextGlyphs;
float s_QvHudPivotX, s_QvHudPivotY;
float s_QvRectFrac[4];
float s_QvViewportCenterNdc;
float s_QvViewportHalfWndc = 1.0f;
XYWidthHeight s_QvRawScissor;
float s_QvHudAnchorFrac = 1.0f;
bool gfx_qv_mirror_pillars;
int roc_next_arg;
const Gfx *roc_cur_cmd;
uint32_t qv_tri_origin;
float buf_vbo[GFX_VBO_FLOATS];
// Both counts describe the batch waiting in buf_vbo and are reset together; a zero length is how
// gfx_flush recognises an empty batch.
size_t buf_vbo_len, buf_vbo_num_tris;
uint32_t qv_flush_origin;

// Switches, read at the first command.
static bool sSwitchesRead;
static bool sTraceAll;
static long sTraceFrame = -1;
static bool sPrimZero;

static int sDepth;
static bool sDepthLogged;
static uint32_t sFrameCmds;
// Starts at a value the frame number will not have at first, so the first list of a run resets the
// command count.
static uint32_t sFrameCmdsFrame = 0xFFFFFFFFu;
static bool sFrameCmdsLogged;
static bool sNumLightLogged;

// Opcodes that raise qv_state_serial only when their row changes state.
static bool quietOpcode(uint32_t op) {
    switch (op) {
    case G_MTX: case G_MOVEMEM: case G_VTX: case G_DL: case G_CACHEMARK: case G_TRI4: case G_TRI1:
    case G_NOOP: case G_LOADTLUT: case G_SETTILESIZE: case G_LOADBLOCK: case G_SETTILE: case G_SETFILLCOLOR:
    case G_SETFOGCOLOR:
        return true;
    default:
        // The ranges cover the opcodes from 0xB6 to 0xBD, the four syncs 0xE6 to 0xE9, and 0xFA to
        // 0xFD. An opcode added inside one of them becomes quiet without being named here.
        return (op >= G_CLEARGEOMETRYMODE && op <= G_POPMTX) || (op >= G_RDPLOADSYNC && op <= G_RDPFULLSYNC) ||
               (op >= G_SETPRIMCOLOR && op <= G_SETTIMG);
    }
}

// Order matters here: the structures are zeroed before gfx_rsp_init_defaults and the explicit
// values that follow, which the zeroing would otherwise erase. Clearing sSwitchesRead makes the
// next gfx_run_dl read the environment again.
void gfx_dl_reset_for_test(void) {
    memset(segmentPointers, 0, sizeof segmentPointers);
    qv_state_serial = 0;
    s_QvHudScale = s_QvRectFracPending = false;
    roc_next_kind = roc_next_arg = 0;
    memset(&rsp, 0, sizeof rsp);
    memset(&rdp, 0, sizeof rdp);
    memset(&rendering_state, 0, sizeof rendering_state);
    memset(s_DlJumpRing, 0, sizeof s_DlJumpRing);
    s_DlJumpRingIdx = 0;
    s_RdpTriLen = s_RdpTriExpect = 0;
    s_QvSkyPendingValid = 0;
    s_QvExactFillValid = 0;
    s_QvExactFillRGB = 0;
    s_QvTextGlyphs = 0;
    s_QvViewportCenterNdc = 0.0f;
    s_QvViewportHalfWndc = 1.0f;
    s_QvRawScissor = XYWidthHeight{};
    s_QvHudAnchorFrac = 1.0f;
    gfx_qv_mirror_pillars = false;
    qv_tri_origin = 0;
    buf_vbo_len = buf_vbo_num_tris = 0;
    sSwitchesRead = false;
    sDepth = 0;
    sDepthLogged = sFrameCmdsLogged = sNumLightLogged = false;
    sFrameCmdsFrame = 0xFFFFFFFFu;
    gfx_rsp_init_defaults();
    rsp.modelview_matrix_stack_size = 1;
    rsp.current_num_lights = 2;
    rsp.lights_changed = true;
    gfx_texmem_reset_for_test();
    gfx_texconv_reset_for_test();
    gfx_texcache_reset_for_test();
}

// --- Small helpers ------------------------------------------------------------------------------

uintptr_t gfx_resolve_segment(uint32_t a) {
    // An odd address is marked as segmented by bit 0. The segment is bits 24 to 27 and the mask
    // 0xFFFFFE removes the mark: with segment 5 at 0x20000000, 0x05000101 becomes 0x20000100. If
    // that segment is not set, the word comes back unchanged, mark included.
    if (a & 1u) {
        uint32_t seg = (a >> 24) & 0xFu;
        if (seg != 0 && segmentPointers[seg] != 0) return segmentPointers[seg] + (a & 0xFFFFFEu);
        return a;
    }
    // An even address counts as segmented when its top byte is 1 to 15, so 0x04001000 is segment 4
    // plus 0x1000. With the segment unset it is returned as it stands; being below DL_ADDR_MIN,
    // dlMemory then turns it into null.
    uint32_t seg = a >> 24;
    if (a <= 0x0FFFFFFFu && seg >= 1 && seg <= 15 && segmentPointers[seg] != 0)
        return segmentPointers[seg] + (a & 0xFFFFFFu);
    return a;
}

// The memory an address word names, or null when it cannot be memory.
static const void *dlMemory(uint32_t a) {
    uintptr_t p = gfx_resolve_segment(a);
    return p < DL_ADDR_MIN ? nullptr : (const void *)p;
}

static RGBA rgbaOf(uint32_t w1) {
    return RGBA{(uint8_t)(w1 >> 24), (uint8_t)(w1 >> 16), (uint8_t)(w1 >> 8), (uint8_t)w1};
}

// A signed 24-bit field.
static int32_t s24(uint32_t v) { return (int32_t)(v << 8) >> 8; }

void gfx_assert_line(const char *cond, int line) {
    portConLogf("\n--- ASSERTION FAULT - %s - %s, line %d\n\n", cond, "port/gfx/gfx_pc", line);
}

void gfx_tile_changed(uint32_t tile) {
    for (uint32_t i = 0; i < 2; i++) {
        // Texture slot i reads tile first + i, except that with level of detail on and detail off
        // both slots follow the first tile. The index wraps at 8: with first tile 7, slot 1 reads
        // tile 0. The tile argument must therefore be 0 to 7.
        uint32_t reads = (rdp.tex_lod && !rdp.tex_detail) ? rdp.first_tile_index : rdp.first_tile_index + i;
        if ((reads & 7u) == tile) rdp.textures_changed[i] = true;
    }
}

void gfx_flush(void) {
    // Call this before changing state that the waiting triangles depend on, since they are drawn
    // with whatever is bound now. The batch is emptied even without a backend, so it cannot pile
    // up.
    if (buf_vbo_len == 0) return;
    roc_stat_draw_origin[qv_flush_origin & 15u]++;
    if (gfx_rapi && gfx_rapi->draw_triangles) gfx_rapi->draw_triangles(buf_vbo, buf_vbo_len, buf_vbo_num_tris);
    g_PortGfxDraws++;
    buf_vbo_len = 0;
    buf_vbo_num_tris = 0;
}

void gfx_sp_set_other_mode(uint32_t shift, uint32_t num_bits, uint64_t mode) {
    // A field beyond bit 63 changes nothing (the fields of a list are 8 bits wide).
    uint64_t bits = num_bits >= 64 ? ~0ull : (1ull << num_bits) - 1ull;
    // The two mode words are treated as one 64-bit register with the high word in the upper half.
    // A shift of 64 or more would be undefined in C++, hence the zero mask. The mode value must
    // already be shifted and hold no bits outside its field, because it is merged without masking.
    uint64_t mask = shift >= 64 ? 0 : bits << shift;
    uint64_t old = (uint64_t)rdp.other_mode_h << 32 | rdp.other_mode_l;
    uint64_t now = (old & ~mask) | mode;
    if (now == old) return;
    rdp.other_mode_h = (uint32_t)(now >> 32);
    rdp.other_mode_l = (uint32_t)now;
    // Bits 14 and 15 of the high word choose the palette type, bit 16 level of detail and bit 18
    // detail. They decide how texels are read and which tiles the slots use, so a change marks
    // both slots. For example, shift 14 + 32 = 46 with two bits replaces just the palette type.
    uint32_t lut = rdp.other_mode_h & 0xC000u;
    bool lod = (rdp.other_mode_h >> 16) & 1u;
    bool detail = (rdp.other_mode_h >> 18) & 1u;
    if (lut != rdp.palette_fmt || lod != rdp.tex_lod || detail != rdp.tex_detail) {
        rdp.textures_changed[0] = rdp.textures_changed[1] = true;
    }
    if (gfx_texlog_active() && lut != rdp.palette_fmt)
        fprintf(stderr, "texlog: TEXTLUT %u -> %u\n", rdp.palette_fmt >> 14, lut >> 14);
    rdp.palette_fmt = lut;
    rdp.tex_lod = lod;
    rdp.tex_detail = detail;
    qv_state_serial++;
}

// --- Commands with more to do than a field copy ----------------------------------------------------

static void readSwitches(void) {
    if (sSwitchesRead) return;
    sSwitchesRead = true;
    const char *frame = portEnvGet("QV_TRACE_DL_FRAME");
    // An unset or empty variable gives -1, which means no single frame was asked for. Base 0 lets
    // the number be written in decimal, octal or hexadecimal.
    sTraceFrame = (frame && frame[0]) ? strtol(frame, nullptr, 0) : -1;
    sTraceAll = portEnvOn("QV_TRACE_DL");
    sPrimZero = portEnvOn("QV_PRIMZERO");
}

// A frame number takes precedence over the trace-all switch: with 120 given, the frame where
// num_dls is 120 is traced and no other, whatever QV_TRACE_DL says.
static bool tracing(void) { return sTraceFrame >= 0 ? (long)num_dls == sTraceFrame : sTraceAll; }

static void traceVertices(const GfxVtx *v, uint32_t first, uint32_t n) {
    for (uint32_t k = 0; k < n; k++, v++) {
        fprintf(stderr, "  vtx[%u] %d %d %d st=%d %d rgba=%02x%02x%02x%02x\n", first + k, v->ob[0], v->ob[1],
                v->ob[2], v->tc[0], v->tc[1], v->cn[0], v->cn[1], v->cn[2], v->cn[3]);
    }
}

static void moveMem(uint32_t index, const void *addr) {
    // An address that cannot be memory leaves the state untouched.
    if (!addr) return;
    switch (index) {
    case G_MV_VIEWPORT: {
        // Scale and translation are in quarter pixels, and scale is half the size. Scale and
        // translation of (640, 480) give a width of 2 * 640 / 4 = 320 and a height of 240, with x
        // = 160 - 160 = 0 and y = 120 + 120 = 240, so y is the lower edge.
        const GfxVp *vp = (const GfxVp *)addr;
        float width = 2.0f * vp->vscale[0] / 4.0f;
        float height = 2.0f * vp->vscale[1] / 4.0f;
        float x = vp->vtrans[0] / 4.0f - width / 2.0f;
        float y = vp->vtrans[1] / 4.0f + height / 2.0f;
        // A negative size is no area (the window mapping makes it 1 x 1).
        rdp.viewport = XYWidthHeight{(int16_t)x, (int16_t)y, width > 0 ? (uint32_t)width : 0u,
                                     height > 0 ? (uint32_t)height : 0u};
        float nw = (float)gfx_current_native_viewport.width;
        if (nw != 0.0f) {
            // Centre and half width as fractions of the native screen, taken before the viewport
            // is adjusted. On a 320 wide screen a left half viewport has its centre at 80, so c =
            // 80 / 160 - 1 = -0.5 and r = 0.5. Values close to centred or full width snap to
            // exactly 0 and 1, and a native width of 0 keeps the previous pair.
            float c = (vp->vtrans[0] / 4.0f) / (nw / 2.0f) - 1.0f;
            s_QvViewportCenterNdc = (c > -0.005f && c < 0.005f) ? 0.0f : c;
            float r = width / nw;
            s_QvViewportHalfWndc = r > 0.995f ? 1.0f : r;
        }
        gfx_adjust_viewport_or_scissor(&rdp.viewport, false);
        rdp.viewport_or_scissor_changed = true;
        gfx_update_aspect_mode();
        break;
    }
    case G_MV_LOOKATY:
        memcpy(&rsp.lookat[1], addr, sizeof(Light_t));
        // The Y vector switches the look-at on or off by its x and y parts, while the X vector
        // below turns it on regardless, so the later of the two commands decides.
        rsp.lookat_enabled = rsp.lookat[1].dir[0] != 0 || rsp.lookat[1].dir[1] != 0;
        rsp.lights_changed = true;
        break;
    case G_MV_LOOKATX:
        memcpy(&rsp.lookat[0], addr, sizeof(Light_t));
        rsp.lookat_enabled = true;
        rsp.lights_changed = true;
        break;
    case G_MV_L0:
    case G_MV_L0 + 2:
    case G_MV_L0 + 4:
        // Light slots are two apart in the index, so 0x86, 0x88 and 0x8A fill lights 0, 1 and 2.
        memcpy(&rsp.current_lights[(index - G_MV_L0) / 2], addr, sizeof(Light_t));
        break;
    default:
        break;
    }
}

static void moveWord(uint32_t w0, uint32_t w1) {
    switch (w0 & 0xFFu) {
    case G_MW_NUMLIGHT: {
        // The vertex stage indexes five lights and four directions with the
        // count: keep it to what they hold.
        uint32_t n = ((w1 - 0x80000000u) >> 5) & 0xFFu;
        // The count comes as 0x80000000 plus 32 per light, so 0x80000040 means 2. Zero becomes 1
        // and a count above GFX_LIGHTS becomes GFX_LIGHTS.
        uint32_t kept = n < 1 ? 1 : n > GFX_LIGHTS ? GFX_LIGHTS : n;
        if (kept != n && !sNumLightLogged) {
            sNumLightLogged = true;
            portConLogf("gfx: light count %u out of range, %u used (logged once)\n", n, kept);
        }
        rsp.current_num_lights = (uint8_t)kept;
        rsp.lights_changed = true;
        break;
    }
    case G_MW_SEGMENT: {
        // The field holds a byte offset of four per segment from bit 8 up; shifting by 10 removes
        // the factor, so 0xBC001406 names segment 5.
        uint32_t n = (w0 >> 10) & 0x3FFFu;
        if (n < GFX_SEGMENTS)
            segmentPointers[n] = w1;
        else
            fprintf(stderr, "gfx: G_MW_SEGMENT index %u out of range (dropped)\n", n);
        break;
    }
    case G_MW_FOG:
        rsp.fog_mul = (int16_t)(w1 >> 16);
        rsp.fog_offset = (int16_t)w1;
        break;
    default:
        break;
    }
}

static void noopHint(uint32_t w1) {
    // No-op commands carry hints for commands that follow. This one is known by its whole upper
    // half, the others by the top byte alone.
    if ((w1 >> 16) == 0x5359u) {
        s_QvSkyPendingValid = 1;
        s_QvSkyPendingSeq = w1 & 0xFFFFu;
        return;
    }
    switch (w1 >> 24) {
    case 0x46:
        s_QvExactFillValid = 1;
        s_QvExactFillRGB = w1 & 0xFFFFFFu;
        break;
    case 0x47:
        s_QvTextGlyphs = (int)(w1 & 1u);
        break;
    case 0x58:
        // Twenty-four set bits switch the scaling off; otherwise they hold two 12-bit pivot
        // coordinates. 0x580A0078 sets the pivot to (160, 120).
        s_QvHudScale = (w1 & 0xFFFFFFu) != 0xFFFFFFu;
        s_QvHudPivotX = (float)((w1 >> 12) & 0xFFFu);
        s_QvHudPivotY = (float)(w1 & 0xFFFu);
        break;
    case 0x59:
        // Four 6-bit fields, the first in bits 18 to 23, give fractions in 64ths: a field of 32 is
        // 0.5 and the largest, 63, stays below 1.
        for (int i = 0; i < 4; i++) s_QvRectFrac[i] = (float)((w1 >> (18 - 6 * i)) & 63u) / 64.0f;
        s_QvRectFracPending = true;
        break;
    default:
        break;
    }
}

// Scales 0..31 to 0..255 rounding down: 31 gives 255 and 16 gives 131.
static uint8_t c5to8(uint32_t c) { return (uint8_t)(c * 255u / 31u); }

static void setFillColor(uint32_t w1) {
    // An exact colour from a hint replaces the command's own value once, at full opacity. Clearing
    // the flag first keeps it from reaching a later fill colour.
    if (s_QvExactFillValid) {
        s_QvExactFillValid = 0;
        uint32_t rgb = s_QvExactFillRGB;
        rdp.fill_color = RGBA{(uint8_t)(rgb >> 16), (uint8_t)(rgb >> 8), (uint8_t)rgb, 255};
        return;
    }
    // The low 16 bits hold 5 bits each of red, green and blue and one of alpha, so 0xF801 is
    // opaque full red.
    uint32_t c = w1 & 0xFFFFu;
    rdp.fill_color = RGBA{c5to8((c >> 11) & 31u), c5to8((c >> 6) & 31u), c5to8((c >> 1) & 31u),
                          (uint8_t)((c & 1u) ? 255 : 0)};
}

// Gathers the fields scattered over the two command words into 28 bits per cycle, 16 for colour
// and 12 for alpha, with cycle 1 directly above cycle 0. The top 8 bits stay zero. ccReadCycle
// depends on this exact order.
static uint64_t packCombine(uint32_t w0, uint32_t w1) {
    auto colour = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d) -> uint64_t {
        return a | b << 4 | c << 8 | d << 13;
    };
    auto alpha = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d) -> uint64_t {
        return a | b << 3 | c << 6 | d << 9;
    };
    uint64_t rgb0 = colour((w0 >> 20) & 15u, (w1 >> 28) & 15u, (w0 >> 15) & 31u, (w1 >> 15) & 7u);
    uint64_t a0 = alpha((w0 >> 12) & 7u, (w1 >> 12) & 7u, (w0 >> 9) & 7u, (w1 >> 9) & 7u);
    uint64_t rgb1 = colour((w0 >> 5) & 15u, (w1 >> 24) & 15u, w0 & 31u, (w1 >> 6) & 7u);
    uint64_t a1 = alpha((w1 >> 21) & 7u, (w1 >> 3) & 7u, (w1 >> 18) & 7u, w1 & 7u);
    return rgb0 | a0 << 16 | rgb1 << 28 | a1 << 44;
}

static void setScissor(uint32_t w0, uint32_t w1) {
    uint32_t ulx = (w0 >> 12) & 0xFFFu, uly = w0 & 0xFFFu;
    uint32_t lrx = (w1 >> 12) & 0xFFFu, lry = w1 & 0xFFFu;
    XYWidthHeight s;
    // Corners are in quarter pixels, and y is the lower edge, as for the viewport. Corners (0, 0)
    // and (1280, 960) give x = 0, y = 240 and a size of 320 by 240.
    s.x = (int16_t)(ulx / 4);
    s.y = (int16_t)(lry / 4);
    // A corner past the other is no area (the window mapping makes it 1 x 1).
    s.width = lrx > ulx ? (lrx - ulx) / 4 : 0u;
    s.height = lry > uly ? (lry - uly) / 4 : 0u;
    rdp.scissor = s;
    // The unadjusted rectangle is kept here, because gfx_adjust_viewport_or_scissor rewrites
    // rdp.scissor in place below.
    s_QvRawScissor = s;
    gfx_update_aspect_mode();
    uint32_t side = rsp.extra_geometry_mode & 0x30u;
    // Bits 0x10 and 0x20 name the two sides. The aspect is preserved whenever an aspect mode is
    // active, except when gfx_qv_aspect_pin is 1 and exactly one side bit is set.
    bool preserve = rsp.aspect_mode != 0 && (gfx_qv_aspect_pin != 1 || side == 0 || side == 0x30u);
    gfx_adjust_viewport_or_scissor(&rdp.scissor, preserve);
    rdp.viewport_or_scissor_changed = true;
}

static void setTileSize(uint32_t w0, uint32_t w1) {
    uint32_t tile = (w1 >> 24) & 7u;
    uint16_t uls = (uint16_t)((w0 >> 12) & 0xFFFu), ult = (uint16_t)(w0 & 0xFFFu);
    uint16_t lrs = (uint16_t)((w1 >> 12) & 0xFFFu), lrt = (uint16_t)(w1 & 0xFFFu);
    TextureTile &t = rdp.texture_tile[tile];
    // Repeating the same size is common in lists; leaving here avoids marking textures as changed
    // and raising the serial for nothing.
    if (t.uls == uls && t.ult == ult && t.lrs == lrs && t.lrt == lrt) return;
    t.uls = uls;
    t.ult = ult;
    t.lrs = lrs;
    t.lrt = lrt;
    // The bounds are inclusive and in quarter texels, so adding 4 counts the last texel: 0 to 124
    // gives 128 / 4 = 32.
    t.width = (uint16_t)(((int32_t)lrs - (int32_t)uls + 4) / 4);
    t.height = (uint16_t)(((int32_t)lrt - (int32_t)ult + 4) / 4);
    if (gfx_texlog_active())
        fprintf(stderr, "texlog: SETTILESIZE tile %u s=[%u,%u] t=[%u,%u] -> %ux%u texels\n", tile, uls, lrs, ult,
                lrt, t.width, t.height);
    gfx_tile_changed(tile);
    qv_state_serial++;
}

static void rdpHalf(uint32_t w1) {
    // A raw triangle arrives one word per command. Once a header has set the expected length, each
    // word is appended whatever its value, since a data word may look like a header.
    if (s_RdpTriExpect != 0) {
        s_RdpTriBuf[s_RdpTriLen++] = w1;
        if (s_RdpTriLen >= s_RdpTriExpect) {
            int n = s_RdpTriExpect;
            // Cleared before the triangle is handed on, so the next word is again examined as a
            // possible header.
            s_RdpTriExpect = 0;
            gfx_rdp_triangle(s_RdpTriBuf, n);
        }
        return;
    }
    uint32_t op = w1 >> 24;
    if (op < 0xC8u || op > 0xCFu) return;
    s_RdpTriBuf[0] = w1;
    s_RdpTriLen = 1;
    // The low three bits of the opcode add blocks to the 8 edge words: 4 for shade, 2 for texture,
    // 1 for depth. 0xC8 needs 8 words and 0xCF needs 8 + 16 + 16 + 4 = 44, which just fills
    // s_RdpTriBuf.
    s_RdpTriExpect = 8 + ((op & 2u) ? 16 : 0) + ((op & 4u) ? 16 : 0) + ((op & 1u) ? 4 : 0);
}

static void rectPinned(const Gfx *cmd) {
    uint32_t tile = cmd[0].w0 & 7u;
    TextureTile &t = rdp.texture_tile[tile];
    t.width = (uint16_t)(cmd[0].w1 >> 16);
    t.height = (uint16_t)cmd[0].w1;
    // Sizes 0 to 3 stand for 4, 8, 16 and 32 bits per texel, so doubling per step and halving at
    // the end gives bytes: 32 texels take 16 bytes at size 0 and 64 at size 2.
    t.line_size_bytes = ((uint32_t)t.width << t.siz) >> 1;
    t.cms = t.cmt = t.shifts = t.shiftt = 0;
    LoadedTexture &lt = rdp.loaded_texture[t.tmem % GFX_TMEM_WORDS];
    lt.orig_size_bytes = lt.full_size_bytes = lt.size_bytes = t.height * t.line_size_bytes;
    lt.full_image_line_size_bytes = lt.line_size_bytes = t.line_size_bytes;
    int16_t x0 = (int16_t)(cmd[1].w0 >> 16), y0 = (int16_t)cmd[1].w0;
    int16_t s0 = (int16_t)(cmd[1].w1 >> 16), t0 = (int16_t)cmd[1].w1;
    int16_t x1 = (int16_t)(cmd[2].w0 >> 16), y1 = (int16_t)cmd[2].w0;
    int16_t s1 = (int16_t)(cmd[2].w1 >> 16), t1 = (int16_t)cmd[2].w1;
    LoadedVertex *c = &rsp.loaded_vertices[GFX_RECT_SLOT];
    // Texture coordinates carry 5 fraction bits, hence the factor 32: texel 8 becomes 256. The
    // corners run (s0, t0), (s0, t1), (s1, t1), (s1, t0) around the rectangle.
    c[0].u = s0 * 32.0f, c[0].v = t0 * 32.0f;
    c[1].u = s0 * 32.0f, c[1].v = t1 * 32.0f;
    c[2].u = s1 * 32.0f, c[2].v = t1 * 32.0f;
    c[3].u = s1 * 32.0f, c[3].v = t0 * 32.0f;
    uint8_t firstTile = rdp.first_tile_index;
    uint64_t combine = rdp.combine_mode;
    // When the rectangle uses another tile than the current one, the slots are marked before the
    // draw so that it samples its own tile, and again afterwards so that later draws return to the
    // old one. First tile and combine mode are put back at the end, but the tile keeps its new
    // size, wrap modes and shifts.
    if (tile != firstTile) {
        rdp.first_tile_index = (uint8_t)tile;
        rdp.textures_changed[0] = rdp.textures_changed[1] = true;
        gfx_qv_draw_rect_pinned(x0, y0, x1, y1);
        rdp.textures_changed[0] = rdp.textures_changed[1] = true;
    } else {
        gfx_qv_draw_rect_pinned(x0, y0, x1, y1);
    }
    rdp.first_tile_index = firstTile;
    rdp.combine_mode = combine;
}

static void extraGeometryMode(uint32_t w0, uint32_t w1) {
    // Bit 24 says that bits 16 to 23 hold an anchor fraction: 0x01800000 gives 128 / 255, about
    // 0.5. Without the bit the anchor returns to 1.
    s_QvHudAnchorFrac = (w1 & 0x01000000u) ? (float)((w1 >> 16) & 0xFFu) / 255.0f : 1.0f;
    // The low 24 bits of w0 are the mode bits to keep and the low 16 bits of w1 those to set, so a
    // bit in both ends up set. The aspect mode is then derived from the new value and must be
    // updated after it.
    rsp.extra_geometry_mode = (rsp.extra_geometry_mode & w0 & 0xFFFFFFu) | (w1 & 0xFFFFu);
    rsp.aspect_mode = rsp.extra_geometry_mode & 0x70u;
    gfx_update_aspect_mode();
}

// The render-state signature a part list was captured under.
static uint64_t renderSignature(void) {
    // The two other-mode words fill separate halves, so a difference in them alone always gives
    // another signature. Colours, fog and bound textures are not part of it.
    return (rdp.combine_mode * 0x9E3779B97F4A7C15ull) ^ (uint64_t)rdp.other_mode_h ^
           ((uint64_t)rdp.other_mode_l << 32) ^ ((uint64_t)rsp.geometry_mode * 0xC2B2AE3D27D4EB4Full);
}

static void callList(const Gfx *target) {
    if (roc_next_kind != 0) {
        int kind = roc_next_kind, arg = roc_next_arg;
        // A cache mark counts for one call. It is cleared before the list runs, so that a nested
        // call does not register its own target under it.
        roc_next_kind = 0;
        if (gfx_room_cache != 0) {
            if (kind == 1)
                portRoomCacheRegister(arg, target);
            else if (kind == 2 && gfx_room_cache == 2 && arg >= 0 && arg <= 15)
                portPartCacheRegister(target, segmentPointers[arg]);
        }
    }
    // Kept because the list may run with origin 7, the value for lists drawing from dynamic
    // vertices; the caller's value returns after the call, whichever way the list was drawn.
    uint32_t origin = qv_tri_origin;
    RocRoom *record = nullptr;
    if (gfx_room_cache != 0) {
        bool dynVertices = gfx_room_cache == 2 && qv_tri_origin == 0 &&
                           portIsDynVertexPointer((const void *)segmentPointers[4]);
        // During a capture or a walk the list has to be interpreted command by command, so no
        // finished record is looked up. Otherwise a room record is tried first, then a part record
        // under segment 4 and then under segment 5.
        if (roc_capturing || roc_walk) {
            if (dynVertices) qv_tri_origin = 7;
        } else {
            record = roc_room_find(target);
            if (!record && gfx_room_cache == 2) {
                record = roc_part_find(target, segmentPointers[4]);
                if (!record) record = roc_part_find(target, segmentPointers[5]);
                if (!record && dynVertices) qv_tri_origin = 7;
            }
        }
    }
    if (record)
        roc_draw_record(record, target, renderSignature());
    else
        gfx_run_dl((Gfx *)target);
    qv_tri_origin = origin;
}

// Prints the recent list jumps, oldest first, to show how the interpreter reached the bad command,
// then ends the program. Early in a run there may be fewer than 24 jumps, so the count is limited
// to those made. The flush comes before the fatal error so that the text is out by then.
[[noreturn]] static void unknownOpcode(const Gfx *cmd, const Gfx *listStart) {
    fprintf(stderr, "gfx: runaway context: menu=%d gunbarrelgfxList=%p barrelDL=%p dlStart=%p\n", (int)current_menu,
            (void *)gunbarrelgfxListPointer, (void *)barrelDisplayListPtr, (const void *)listStart);
    uint32_t n = s_DlJumpRingIdx < DL_RING_SHOWN ? s_DlJumpRingIdx : DL_RING_SHOWN;
    fprintf(stderr, "gfx: last %u DL jumps (cmdaddr: w0 w1):\n", n);
    for (uint32_t i = s_DlJumpRingIdx - n; i != s_DlJumpRingIdx; i++) {
        const DlJumpEntry &e = s_DlJumpRing[i & (DL_JUMP_RING - 1)];
        fprintf(stderr, "  %p: %08x %08x\n", (const void *)e.cmd, e.w0, e.w1);
    }
    fflush(stderr);
    sysFatalError("Unknown GBI opcode 0x%02x at %p.\nw0 %08x\nw1 %08x", cmd->w0 >> 24, (const void *)cmd, cmd->w0,
                  cmd->w1);
}

// --- The interpreter ------------------------------------------------------------------------------

// Interprets one command; returns the number of slots it takes, 0 at the
// end of the list. A branch replaces *next.
static uint32_t dispatch(const Gfx *cmd, const Gfx **next, const Gfx *listStart, bool trace) {
    uint32_t w0 = cmd->w0, w1 = cmd->w1;
    uint32_t op = w0 >> 24;
    switch (op) {
    case G_SPNOOP:
    case G_LINE3D:
    case G_CULLDL:
    case G_RDPLOADSYNC:
    case G_RDPPIPESYNC:
    case G_RDPTILESYNC:
    case G_RDPFULLSYNC:
    case G_SETPRIMDEPTH:
    case G_SETBLENDCOLOR:
        return 1;
    case G_MTX: {
        const void *m = dlMemory(w1);
        if (m) gfx_sp_matrix((uint8_t)(w0 >> 16), m);
        return 1;
    }
    case G_MOVEMEM:
        moveMem((w0 >> 16) & 0xFFu, dlMemory(w1));
        return 1;
    case G_VTX: {
        uint32_t count = (w0 >> 4) & 0xFFFu, first = (w0 >> 16) & 0xFu;
        const void *v = dlMemory(w1);
        if (!v) return 1;
        if (trace && count != 0) {
            // Limits the trace to the slots left after the first one, while the count passed to
            // the vertex stage stays unchanged.
            uint32_t fits = GFX_VTX_SLOTS - first;
            traceVertices((const GfxVtx *)v, first, count < fits ? count : fits);
        }
        gfx_sp_vertex(count, first, v);
        return 1;
    }
    case G_DL: {
        // Recorded before the target is checked, so a jump to a bad address also shows up in the
        // report.
        s_DlJumpRing[s_DlJumpRingIdx & (DL_JUMP_RING - 1)] = DlJumpEntry{cmd, w0, w1};
        s_DlJumpRingIdx++;
        const Gfx *target = (const Gfx *)dlMemory(w1);
        // Bit 16 makes this a branch: the current list does not resume, and the nesting depth does
        // not grow.
        if ((w0 >> 16) & 1u) {
            *next = target; // a branch to nothing ends the list
            return 0;
        }
        if (!target) {
            // The mark belonged to this call; left in place it would attach itself to the next
            // list.
            roc_next_kind = 0;
            return 1;
        }
        callList(target);
        return 1;
    }
    case G_TRI4:
        for (int k = 0; k < 4; k++) {
            // Each triangle takes a byte of w1 for two corners and a nibble of w0 for the third: a
            // lowest byte of 0x21 with a lowest nibble of 3 is triangle 1, 2, 3. Three zeros mark
            // an unused place.
            uint8_t a = (uint8_t)((w1 >> (8 * k)) & 15u), b = (uint8_t)((w1 >> (8 * k + 4)) & 15u);
            uint8_t c = (uint8_t)((w0 >> (4 * k)) & 15u);
            if (a | b | c) gfx_sp_tri1(a, b, c, false);
        }
        return 1;
    case G_RDPHALF_CONT:
    case G_RDPHALF_2:
    case G_RDPHALF_1:
        rdpHalf(w1);
        return 1;
    case G_CLEARGEOMETRYMODE:
        if (rsp.geometry_mode & w1) {
            rsp.geometry_mode &= ~w1;
            qv_state_serial++;
        }
        return 1;
    case G_SETGEOMETRYMODE:
        if ((rsp.geometry_mode | w1) != rsp.geometry_mode) {
            rsp.geometry_mode |= w1;
            qv_state_serial++;
        }
        return 1;
    case G_ENDDL:
        return 0;
    case G_SETOTHERMODE_L:
        gfx_sp_set_other_mode((w0 >> 8) & 0xFFu, w0 & 0xFFu, w1);
        return 1;
    case G_SETOTHERMODE_H:
        gfx_sp_set_other_mode(((w0 >> 8) & 0xFFu) + 32u, w0 & 0xFFu, (uint64_t)w1 << 32);
        return 1;
    case G_TEXTURE: {
        rdp.tex_max_lod = (uint8_t)((w0 >> 11) & 7u);
        rsp.texture_scaling_factor.s = (uint16_t)(w1 >> 16);
        rsp.texture_scaling_factor.t = (uint16_t)w1;
        uint8_t tile = (uint8_t)((w0 >> 8) & 7u);
        if (tile != rdp.first_tile_index) {
            rdp.first_tile_index = tile;
            rdp.textures_changed[0] = rdp.textures_changed[1] = true;
            qv_state_serial++;
        }
        return 1;
    }
    case G_MOVEWORD:
        moveWord(w0, w1);
        return 1;
    case G_POPMTX:
        gfx_sp_pop_matrix();
        return 1;
    case G_TRI1:
        // Corner numbers are stored multiplied by 10, so a byte of 30 is vertex 3.
        gfx_sp_tri1((uint8_t)(((w1 >> 16) & 0xFFu) / 10), (uint8_t)(((w1 >> 8) & 0xFFu) / 10),
                    (uint8_t)((w1 & 0xFFu) / 10), false);
        return 1;
    case G_NOOP:
        noopHint(w1);
        return 1;
    case G_TEXRECT:
    case G_TEXRECTFLIP:
        // w0 holds the lower right corner and w1 the upper left. The next two slots carry the
        // texture start and the steps in their second words; returning 3 passes over them, so
        // rdpHalf does not take them for triangle data.
        gfx_dp_texture_rectangle((int32_t)((w1 >> 12) & 0xFFFu), (int32_t)(w1 & 0xFFFu),
                                 (int32_t)((w0 >> 12) & 0xFFFu), (int32_t)(w0 & 0xFFFu), (uint8_t)((w1 >> 24) & 7u),
                                 (int16_t)(cmd[1].w1 >> 16), (int16_t)cmd[1].w1, (int16_t)(cmd[2].w1 >> 16),
                                 (int16_t)cmd[2].w1, op == G_TEXRECTFLIP);
        return 3;
    case G_SETSCISSOR:
        setScissor(w0, w1);
        return 1;
    case G_RDPSETOTHERMODE:
        rdp.other_mode_h = w0 & 0xFFFFFFu;
        rdp.other_mode_l = w1;
        return 1;
    case G_LOADTLUT: {
        uint32_t first = (w0 >> 14) & 0x3FFu, last = (w1 >> 14) & 0x3FFu;
        g_PortHwLoad.loads++;
        // A palette entry is 2 bytes, so entries 0 to 255 count as 512. A reversed range adds
        // nothing, which keeps the unsigned difference from wrapping.
        if (last >= first) g_PortHwLoad.lbytes += 2u * (last - first + 1u);
        gfx_dp_load_tlut((uint8_t)((w1 >> 24) & 7u), first, (w0 & 0xFFFu) >> 2, last, (w1 & 0xFFFu) >> 2);
        return 1;
    }
    case G_SETTILESIZE:
        setTileSize(w0, w1);
        return 1;
    case G_LOADBLOCK: {
        uint32_t lrs = (w1 >> 12) & 0xFFFu;
        g_PortHwLoad.loads++;
        // lrs is the last texel: 1023 at size 2 counts (1024 << 2) >> 1 = 2048 bytes.
        g_PortHwLoad.lbytes += ((lrs + 1u) << rdp.texture_to_load.siz) >> 1;
        gfx_dp_load_block((uint8_t)((w1 >> 24) & 7u), (w0 >> 12) & 0xFFFu, w0 & 0xFFFu, lrs, w1 & 0xFFFu);
        return 1;
    }
    case G_LOADTILE: {
        uint32_t uls = (w0 >> 12) & 0xFFFu, ult = w0 & 0xFFFu, lrs = (w1 >> 12) & 0xFFFu, lrt = w1 & 0xFFFu;
        g_PortHwLoad.loads++;
        if (lrs >= uls && lrt >= ult)
            g_PortHwLoad.lbytes += (((lrs - uls + 1u) * (lrt - ult + 1u)) << rdp.texture_to_load.siz) >> 1;
        gfx_dp_load_tile((uint8_t)((w1 >> 24) & 7u), uls, ult, lrs, lrt);
        return 1;
    }
    case G_SETTILE: {
        uint8_t tile = (uint8_t)((w1 >> 24) & 7u);
        uint8_t fmt = (uint8_t)((w0 >> 21) & 7u), siz = (uint8_t)((w0 >> 19) & 3u), pal = (uint8_t)((w1 >> 20) & 15u);
        uint32_t line = (w0 >> 9) & 0x1FFu, tmem = w0 & 0x1FFu;
        if (gfx_texlog_active())
            fprintf(stderr, "texlog: SETTILE tile=%u fmt=%u siz=%u tmem=%u line=%u pal=%u\n", tile, fmt, siz, tmem,
                    line, pal);
        if (gfx_dp_set_tile(fmt, siz, line, tmem, tile, pal, (uint8_t)((w1 >> 18) & 3u), (uint8_t)((w1 >> 14) & 15u),
                            (uint8_t)((w1 >> 10) & 15u), (uint8_t)((w1 >> 8) & 3u), (uint8_t)((w1 >> 4) & 15u),
                            (uint8_t)(w1 & 15u))) {
            gfx_tile_changed(tile);
            qv_state_serial++;
        }
        return 1;
    }
    case G_FILLRECT:
        gfx_dp_fill_rectangle((int32_t)((w1 >> 12) & 0xFFFu), (int32_t)(w1 & 0xFFFu), (int32_t)((w0 >> 12) & 0xFFFu),
                              (int32_t)(w0 & 0xFFFu));
        return 1;
    case G_SETFILLCOLOR:
        setFillColor(w1);
        return 1;
    case G_SETFOGCOLOR:
        rdp.fog_color = rgbaOf(w1);
        return 1;
    case G_SETPRIMCOLOR: {
        rdp.prim_min_level = rdp.tex_min_lod = (uint8_t)(w0 >> 8);
        rdp.prim_lod_fraction = (uint8_t)w0;
        RGBA c = rgbaOf(w1);
        if (sPrimZero) c.r = c.g = c.b = 0;
        // The primitive colour also becomes the fill colour, so a list that wants a different fill
        // must set it after this command.
        rdp.prim_color = rdp.fill_color = c;
        return 1;
    }
    case G_SETENVCOLOR:
        rdp.env_color = rgbaOf(w1);
        return 1;
    case G_SETCOMBINE: {
        uint64_t cm = packCombine(w0, w1);
        if (cm != rdp.combine_mode) {
            rdp.combine_mode = cm;
            qv_state_serial++;
        }
        return 1;
    }
    case G_SETTIMG: {
        uintptr_t a = gfx_resolve_segment(w1);
        rdp.texture_to_load.addr = (const uint8_t *)a;
        rdp.texture_to_load.siz = (uint8_t)((w0 >> 19) & 3u);
        rdp.texture_to_load.width = w0 & 0x3FFu;
        rdp.texture_to_load.tex_flags = 0;
        if (gfx_texlog_active())
            fprintf(stderr, "texlog: SETTIMG %p format/size=%u/%u width=%u\n", (const void *)a, (w0 >> 21) & 7u,
                    (w0 >> 19) & 3u, w0 & 0x3FFu);
        return 1;
    }
    case G_SETZIMG:
        rdp.z_buf_address = (const void *)gfx_resolve_segment(w1);
        return 1;
    case G_SETCIMG:
        rdp.color_image_address = (const void *)gfx_resolve_segment(w1);
        return 1;

    case G_SETFB:
        // The waiting triangles belong to the target still bound, so they are drawn before it is
        // switched.
        gfx_flush();
        if (w1 != 0) {
            gfx_set_framebuffer((int)w1, 1.0f);
            fbActive = true;
        } else {
            uint32_t nh = gfx_current_native_viewport.height;
            if (gfx_rapi)
                gfx_rapi->start_draw_to_framebuffer(0, nh ? (float)gfx_current_dimensions.height / (float)nh : 1.0f);
            fbActive = false;
        }
        return 1;
    case G_FBTEXTURE:
        gfx_flush();
        if (gfx_rapi && gfx_rapi->select_texture_fb) gfx_rapi->select_texture_fb((int)w1);
        // With the marks cleared, no earlier tile change is left waiting to replace the
        // framebuffer texture just bound.
        rdp.textures_changed[0] = rdp.textures_changed[1] = false;
        return 1;
    case G_FORGETTEX:
        if (w1 == 0)
            gfx_texture_cache_clear();
        else
            gfx_texture_cache_delete_now((const void *)gfx_resolve_segment(w1));
        return 1;
    case G_TEXRECT_WIDE: {
        bool flip = (w1 >> 27) & 1u;
        // The wide form has the lower right corner in the first slot and the upper left in the
        // second, as signed 24-bit values. s24 drops the top byte, which holds the opcode in w0
        // and the tile and flip bit in w1; 0xFFFFFC becomes -4.
        gfx_dp_texture_rectangle(s24(cmd[1].w0), s24(cmd[1].w1), s24(w0), s24(w1), (uint8_t)((w1 >> 24) & 7u),
                                 (int16_t)(cmd[2].w0 >> 16), (int16_t)cmd[2].w0, (int16_t)(cmd[2].w1 >> 16),
                                 (int16_t)cmd[2].w1, flip);
        return 3;
    }
    case G_FILLRECT_WIDE:
        gfx_dp_fill_rectangle(s24(cmd[1].w0), s24(cmd[1].w1), s24(w0), s24(w1));
        return 2;
    case G_SETGRAYSCALE:
        rdp.grayscale = w1 != 0;
        return 1;
    case G_EXTRAGEOMETRYMODE:
        extraGeometryMode(w0, w1);
        return 1;
    case G_SETGRAYSCALECOLOR:
        rdp.grayscale_color = rgbaOf(w1);
        return 1;
    case G_COPYFB:
        gfx_copy_framebuffer((int)((w0 >> 11) & 0x7FFu), (int)(w0 & 0x7FFu), (int16_t)(w1 >> 16), (int16_t)w1,
                             (int)((w0 >> 22) & 1u));
        return 1;
    case G_RECT_PINNED:
        rectPinned(cmd);
        return 3;
    case G_FLUSH:
        gfx_flush();
        return 1;
    case G_CLEARDEPTH:
        // The waiting triangles must still be tested against the old depth values.
        gfx_flush();
        if (gfx_rapi) gfx_rapi->clear_framebuffer(false, true);
        return 1;
    case G_SETSUBPIXEL:
        rdp.subpixel_ofs_x = (int16_t)w0;
        rdp.subpixel_ofs_y = (int16_t)w1;
        return 1;
    case G_XLU_DRAW_REOPEN:
    case G_XLU_DRAW_CLOSE:
        // Both opcodes draw first and change the flag afterwards; they differ just in the value
        // they leave in it.
        gfx_dxlu_draw();
        dxlu_closed = op == G_XLU_DRAW_CLOSE;
        return 1;
    case G_MIRRORPILLARS:
        gfx_qv_mirror_pillars = w1 != 0;
        return 1;
    case G_XLU_GROUP:
        gfx_dxlu_group(w1);
        return 1;
    case G_CACHEMARK:
        // Held until the next call in callList. 0x00020004 has kind 2 and argument 4, which
        // registers the next list as a part under segment 4.
        roc_next_arg = (int)(w1 & 0xFFFFu);
        roc_next_kind = (int)((w1 >> 16) & 0xFFu);
        return 1;
    case G_SETCON2D:
        gfx_flush();
        // The batch is flushed under the old setting, and the aspect mode is worked out again once
        // the new one is in place.
        gfx_qv_con2d_set(w1 >> 16, w1 & 0xFFFFu);
        gfx_update_aspect_mode();
        rdp.viewport_or_scissor_changed = true;
        return 1;
    default:
        unknownOpcode(cmd, listStart);
    }
}

// The slots of every command the interpreter knows (the cases above);
// 0 for an opcode it would stop the program on.
uint32_t gfxOpcodeSlots(uint32_t opcode) {
    // Kept by hand in step with dispatch, so a new case there needs its slot count here. G_ENDDL
    // counts as 1 here although dispatch returns 0 for it, because there 0 means the end of the
    // list.
    switch (opcode) {
    case G_TEXRECT:
    case G_TEXRECTFLIP:
    case G_TEXRECT_WIDE:
    case G_RECT_PINNED:
        return 3;
    case G_FILLRECT_WIDE:
        return 2;
    case G_SPNOOP:
    case G_LINE3D:
    case G_CULLDL:
    case G_RDPLOADSYNC:
    case G_RDPPIPESYNC:
    case G_RDPTILESYNC:
    case G_RDPFULLSYNC:
    case G_SETPRIMDEPTH:
    case G_SETBLENDCOLOR:
    case G_MTX:
    case G_MOVEMEM:
    case G_VTX:
    case G_DL:
    case G_TRI4:
    case G_RDPHALF_CONT:
    case G_RDPHALF_2:
    case G_RDPHALF_1:
    case G_CLEARGEOMETRYMODE:
    case G_SETGEOMETRYMODE:
    case G_ENDDL:
    case G_SETOTHERMODE_L:
    case G_SETOTHERMODE_H:
    case G_TEXTURE:
    case G_MOVEWORD:
    case G_POPMTX:
    case G_TRI1:
    case G_NOOP:
    case G_SETSCISSOR:
    case G_RDPSETOTHERMODE:
    case G_LOADTLUT:
    case G_SETTILESIZE:
    case G_LOADBLOCK:
    case G_LOADTILE:
    case G_SETTILE:
    case G_FILLRECT:
    case G_SETFILLCOLOR:
    case G_SETFOGCOLOR:
    case G_SETPRIMCOLOR:
    case G_SETENVCOLOR:
    case G_SETCOMBINE:
    case G_SETTIMG:
    case G_SETZIMG:
    case G_SETCIMG:
    case G_SETFB:
    case G_FBTEXTURE:
    case G_FORGETTEX:
    case G_SETGRAYSCALE:
    case G_EXTRAGEOMETRYMODE:
    case G_SETGRAYSCALECOLOR:
    case G_COPYFB:
    case G_FLUSH:
    case G_CLEARDEPTH:
    case G_SETSUBPIXEL:
    case G_XLU_DRAW_REOPEN:
    case G_XLU_DRAW_CLOSE:
    case G_MIRRORPILLARS:
    case G_XLU_GROUP:
    case G_CACHEMARK:
    case G_SETCON2D:
        return 1;
    default:
        return 0;
    }
}

void gfx_run_dl(Gfx *list) {
    readSwitches();
    // Lists recurse through callList on the native stack. A call beyond the limit is dropped and
    // its caller carries on with the next command.
    if (sDepth >= DL_DEPTH_MAX) {
        if (!sDepthLogged) {
            sDepthLogged = true;
            portConLogf("gfx: display lists nested deeper than %d levels - the call of %p is skipped (logged once)\n",
                        DL_DEPTH_MAX, (void *)list);
        }
        return;
    }
    // The count is shared by all lists of a frame and starts again when num_dls changes.
    if (sFrameCmdsFrame != num_dls) {
        sFrameCmdsFrame = num_dls;
        sFrameCmds = 0;
    }
    sDepth++;
    bool trace = tracing();
    const Gfx *cmd = list;
    while (cmd) {
        // The limit is 4194304 commands. The count stays above it after the break, so the calling
        // lists also stop at their next command, and each still lowers sDepth on its way out.
        if (++sFrameCmds > DL_FRAME_CMDS_MAX) {
            if (!sFrameCmdsLogged) {
                sFrameCmdsLogged = true;
                portConLogf("gfx: frame %u ran past %u display-list commands - the rest is dropped (logged once)\n",
                            num_dls, DL_FRAME_CMDS_MAX);
            }
            break;
        }
        roc_cur_cmd = cmd;
        uint32_t op = cmd->w0 >> 24;
        if (roc_walk && roc_walk_filter(cmd, op)) {
            cmd++;
            continue;
        }
        roc_dbg_ops[op]++;
        g_PortHwLoad.cmds++;
        if (!quietOpcode(op)) qv_state_serial++;
        if (trace) fprintf(stderr, "dl %p: %02x %08x %08x\n", (const void *)cmd, op, cmd->w0, cmd->w1);
        const Gfx *next = nullptr;
        uint32_t slots = dispatch(cmd, &next, list, trace);
        // Zero slots means the list ended or branched: next is null for an end and the new list
        // for a branch. A branch stays in this loop, so a cycle of branches is stopped by the
        // command limit and not by the depth limit.
        cmd = slots ? cmd + slots : next;
    }
    sDepth--;
}

// --- Frame-start state -------------------------------------------------------------------------------

void gfx_rsp_frame_reset(void) {
    // The matrix stack starts each frame at one entry, and HUD hints that a previous frame left
    // switched on or unused do not carry over.
    rsp.modelview_matrix_stack_size = 1;
    rsp.current_num_lights = 2;
    rsp.lights_changed = true;
    s_QvHudScale = false;
    s_QvRectFracPending = false;
}

void gfx_rendering_state_frame_reset(void) {
    // Just the remembered viewport and scissor are forgotten; the bound program and the rest of
    // the remembered state stay valid.
    rendering_state.viewport = XYWidthHeight{};
    rendering_state.scissor = XYWidthHeight{};
}

// Forgets the whole remembered device state, the bound program pointer included, unlike the frame
// reset above.
void gfx_rendering_state_invalidate(void) { memset(&rendering_state, 0, sizeof rendering_state); }
