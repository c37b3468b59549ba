// View and screen state: the two view records, the per-player viewport and
// projection, the split-screen borders, screen fills and the depth buffer.
#include "game/core/viewport.h"

#include "game/core/dyn.h"
#include "game/core/rsp.h"
#include "game/player/player.h"
#include "libzorta/gu/gu.h"
#include "memp.h"
#include "port_console.h"
#include "port_env.h"
#include "port_view.h"

#include <float.h>
#include <stdlib.h>
#include <string.h>

// Console graphics command words the view code emits.
#define VI_CMD_VIEWPORT 0x03800010u     // load viewport (16 bytes)
#define VI_CMD_PROJECTION 0x01030040u   // load projection matrix (64 bytes)
#define VI_CMD_PERSPNORM 0xBC00000Eu    // move word: perspective normalisation
#define VI_CMD_SETCIMG_16 0xFF100000u   // colour image, 16-bit
#define VI_CMD_SETCIMG_32 0xFF180000u   // colour image, 32-bit
#define VI_CMD_SETZIMG 0xFE000000u
#define VI_CMD_PIPESYNC 0xE7000000u
#define VI_CMD_RENDERMODE_L 0xB900031Du  // lower other-mode bits
#define VI_CMD_CYCLETYPE 0xBA001402u
#define VI_CYCLE_FILL 0x00300000u
#define VI_CMD_FILLCOLOR 0xF7000000u
#define VI_CMD_SCISSOR 0xED000000u
#define VI_CMD_FILLRECT 0xF6000000u
#define VI_CMD_NOOP 0xC0000000u
#define VI_FILL_HINT 0x46000000u  // the renderer's fill-colour hint, no-op top byte
#define VI_FILL_BLACK 0x00010001u
#define VI_ZFILL_FAR 0xFFFCFFFCu  // the farthest depth in both halves

// The split-screen dividers are fixed rows of the 240-line picture.
#define VI_DIVIDER_TOP 119
#define VI_DIVIDER_BOTTOM 120
#define VI_LOWER_QUARTER_TOP 121

#define VI_SHAKE_MAX 14
#define VI_SHAKE_FRAMES 10

// Depth buffer sizes: high resolution, or 320 wide and full or half height.
#define ZBUF_HIRES_WIDTH 440
#define ZBUF_HIRES_HEIGHT 330
#define ZBUF_HIRES_BYTES 290464
#define ZBUF_WIDTH 320
#define ZBUF_FULL_HEIGHT 240
#define ZBUF_HALF_HEIGHT 120
#define ZBUF_ALIGN 64
// 120 rows of a 320-wide 16-bit image: where the lower views' rows begin.
#define ZBUF_LOWER_OFFSET 76800

VideoSettings g_ViDataArray[VI_RECORD_COUNT] = {
    {VI_MODE_OFF, 320, 240, 60.0f, 4.0f / 3.0f, 30.0f, 10000.0f, 320, 240, 320, 240, 0, 0, 1, nullptr},
    {VI_MODE_OFF, 320, 240, 60.0f, 4.0f / 3.0f, 30.0f, 10000.0f, 320, 240, 320, 240, 0, 0, 1, nullptr},
};
u8 g_ViFrontIndex;
u8 g_ViBackIndex = 1;
VideoSettings *g_ViFrontData = &g_ViDataArray[0];
VideoSettings *g_ViBackData = &g_ViDataArray[1];
u16 cfb_16[VI_RECORD_COUNT][VI_CFB_WIDTH * VI_CFB_HEIGHT] __attribute__((aligned(64)));
s32 g_viColorOutputMode = 1;
f32 g_viProjectionMatrixF[4][4];
Mtx *g_viProjectionMatrix;
u16 g_viPerspNorm;
static const s16 g_viRuntimeScreenWidths[VI_MODE_COUNT] = {320, 320, 640};
static const s16 g_viRuntimeScreenHeights[VI_MODE_COUNT] = {240, 240, 480};
s32 g_ViShakeIntensity;
u32 g_ViShakeTimer;
s32 g_viHorizontalOffset;
s32 D_800232A0;
f32 g_viFarMultiplier = -1.0f;

// The console video mode last handed on by the swap. Nothing on this platform
// reads the video registers, so the mode number is all that is kept.
static s32 sViCurrentVideoMode;

u32 z_buffer;
s32 z_buffer_width;
s32 z_buffer_height;

static u32 viAddr(const void *p) { return (u32)(uintptr_t)p; }

static Gfx *viEmit(Gfx *gdl, u32 w0, u32 w1) {
    gdl->w0 = w0;
    gdl->w1 = w1;
    return gdl + 1;
}

// ---- Accessors of the back record ----

void viSetXY(int x, int y) {
    g_ViBackData->x = (s16)x;
    g_ViBackData->y = (s16)y;
}
int viGetX(void) { return (u16)g_ViBackData->x; }
int viGetY(void) { return (u16)g_ViBackData->y; }

void viSetBuf(int x, int y) {
    g_ViBackData->bufx = (s16)x;
    g_ViBackData->bufy = (s16)y;
}
int viGetBufX(void) { return (u16)g_ViBackData->bufx; }
int viGetBufY(void) { return (u16)g_ViBackData->bufy; }

void viSetViewSize(int width, int height) {
    g_ViBackData->viewx = (s16)width;
    g_ViBackData->viewy = (s16)height;
    currentPlayerSetScreenSize(g_ViBackData->viewx, g_ViBackData->viewy);
    currentPlayerSetCameraScale();
}
int viGetViewWidth(void) { return (u16)g_ViBackData->viewx; }
int viGetViewHeight(void) { return (u16)g_ViBackData->viewy; }

void viSetViewPosition(int left, int top) {
    g_ViBackData->viewleft = (s16)left;
    g_ViBackData->viewtop = (s16)top;
    currentPlayerSetScreenPosition(g_ViBackData->viewleft, g_ViBackData->viewtop);
}
int viGetViewLeft(void) { return (u16)g_ViBackData->viewleft; }
int viGetViewTop(void) { return (u16)g_ViBackData->viewtop; }

void viSetUseZBuf(int flag) { g_ViBackData->usezbuf = flag; }

// The player's camera follows every change of the projection parameters.
static void viUpdatePlayerPerspective(void) {
    currentPlayerSetPerspective(g_ViBackData->znear, g_ViBackData->fovy, g_ViBackData->aspect);
    currentPlayerSetCameraScale();
}

void viSetFovY(f32 degrees) {
    g_ViBackData->fovy = degrees;
    viUpdatePlayerPerspective();
}

void viSetAspect(f32 aspect) {
    g_ViBackData->aspect = aspect;
    viUpdatePlayerPerspective();
}

void viSetFov(f32 horizontal, f32 vertical) {
    g_ViBackData->fovy = vertical;
    g_ViBackData->aspect = horizontal / vertical;
    viUpdatePlayerPerspective();
}

f32 viGetFovY(void) { return g_ViBackData->fovy; }

void viSetZRange(f32 near, f32 far) {
    g_ViBackData->znear = near;
    g_ViBackData->zfar = far;
    viUpdatePlayerPerspective();
}

void viGetZRange(f32 *range) {
    range[0] = g_ViBackData->znear;
    range[1] = g_ViBackData->zfar;
}

void *viGetFrameBuf2(void) { return g_ViBackData->framebuf; }
void viSetFrameBuf2(void *framebuf) { g_ViBackData->framebuf = framebuf; }
void *viGetFrameBuf1(void) { return g_ViFrontData->framebuf; }

void viSetVideoMode(int mode) {
    if (mode < 0 || mode >= VI_MODE_COUNT) {
        portConLogf("qv: video: video mode %d ignored (0 to 2)\n", mode);
        return;
    }
    g_ViBackData->mode = (u8)mode;
    g_ViBackData->x = g_ViBackData->bufx = g_viRuntimeScreenWidths[mode];
    g_ViBackData->y = g_ViBackData->bufy = g_viRuntimeScreenHeights[mode];
}

int viGetPerspNorm(void) { return g_viPerspNorm; }
void viSetColorMode16Bit(void) { g_viColorOutputMode = 1; }
void viSetColorMode32Bit(void) { g_viColorOutputMode = 0; }
void viSetHorizontalOffset(int offset) { g_viHorizontalOffset = offset; }
int viGetHorizontalOffset(void) { return g_viHorizontalOffset; }
void viSet800232A0(int value) { D_800232A0 = value; }
int viGet800232A0(void) { return D_800232A0; }

void viShake(f32 intensity) {
    // Written so that a NaN lands on 0.
    s32 v = 0;
    if (intensity > (f32)VI_SHAKE_MAX) v = VI_SHAKE_MAX;
    else if (intensity > 0.0f) v = (s32)intensity;
    g_ViShakeIntensity = v;
    g_ViShakeTimer = VI_SHAKE_FRAMES;
}

// ---- Frame operations ----

void viInitVideoSettings(void) {
    g_ViFrontIndex = 0;
    g_ViBackIndex = 1;
    g_ViFrontData = &g_ViDataArray[0];
    g_ViFrontData->framebuf = cfb_16[0];
    g_ViBackData = &g_ViDataArray[1];
    g_ViBackData->framebuf = cfb_16[1];
    g_viHorizontalOffset = 0;
    D_800232A0 = 0;
}

void viInitBuffers(void) {
    zbufDeallocate();
    memset(cfb_16, 0, sizeof cfb_16);
}

void *video_related_8(void) {
    // The frame just drawn goes to the next graphics task with its buffer.
    void *drawn = g_viColorOutputMode ? (void *)g_ViBackData->framebuf : (void *)cfb_16[0];
    g_gfxTaskSettingsList->cfb = (u32)(uintptr_t)drawn;
    return viAdvanceSettings();
}

void *viAdvanceSettings(void) {
    if (g_ViBackData->mode != g_ViFrontData->mode) sViCurrentVideoMode = g_ViBackData->mode;

    g_ViFrontIndex = (u8)((g_ViFrontIndex + 1) & 1);
    g_ViBackIndex = (u8)((g_ViBackIndex + 1) & 1);
    VideoSettings *finished = g_ViBackData;
    g_ViFrontData = &g_ViDataArray[g_ViFrontIndex];
    g_ViBackData = &g_ViDataArray[g_ViBackIndex];

    // Each frame starts from the settings of the frame before it.
    *g_ViBackData = *finished;
    g_ViBackData->framebuf = cfb_16[g_ViBackIndex];
    return g_ViBackData->framebuf;
}

// The far plane can be pushed out for long views; it is never pulled in.
static f32 viFarMultiplier(void) {
    if (g_viFarMultiplier < 0.0f) {
        const char *text = portEnvGet("QV_GLFARX");
        f32 m = text ? strtof(text, nullptr) : 1.0f;
        g_viFarMultiplier = (m >= 1.0f && m <= FLT_MAX) ? m : 1.0f;
    }
    return g_viFarMultiplier;
}

Gfx *viSetupCurrentPlayerView(Gfx *gdl) {
    VideoSettings *vi = g_ViBackData;
    Vp *vp = &g_CurrentPlayer->viewports[g_ViBackIndex];
    // Half size and centre of the view in quarter pixels.
    vp->vp.vscale[0] = (s16)(vi->viewx * 2);
    vp->vp.vscale[1] = (s16)(vi->viewy * 2);
    vp->vp.vtrans[0] = (s16)((vi->viewx + 2 * vi->viewleft) * 2);
    vp->vp.vtrans[1] = (s16)((vi->viewy + 2 * vi->viewtop) * 2);
    gdl = viEmit(gdl, VI_CMD_VIEWPORT, viAddr(vp));

    Mtx *mtx = dynAllocateMatrix();
    g_viProjectionMatrix = mtx;
    guPerspectiveF(g_viProjectionMatrixF, &g_viPerspNorm, vi->fovy, vi->aspect, vi->znear,
                   vi->zfar * viFarMultiplier(), 1.0f);
    guMtxF2L(g_viProjectionMatrixF, mtx);
    gdl = viEmit(gdl, VI_CMD_PROJECTION, viAddr(mtx));
    gdl = viEmit(gdl, VI_CMD_PERSPNORM, g_viPerspNorm);
    currentPlayerSetProjectionMatrix(mtx);
    currentPlayerSetProjectionMatrixF(g_viProjectionMatrixF);

    u32 width = (u32)(vi->bufx - 1) & 0xFFF;
    if (g_viColorOutputMode) {
        gdl = viEmit(gdl, VI_CMD_SETCIMG_16 | width, viAddr(vi->framebuf));
    } else {
        gdl = viEmit(gdl, VI_CMD_SETCIMG_32 | width, viAddr(cfb_16));
    }
    return gdl;
}

// A fill rectangle in whole pixels, corners inclusive, then a pipe sync.
static Gfx *viFillRect(Gfx *gdl, s32 left, s32 top, s32 right, s32 bottom) {
    gdl = viEmit(gdl, VI_CMD_FILLRECT | (((u32)right & 0x3FF) << 14) | (((u32)bottom & 0x3FF) << 2),
                 (((u32)left & 0x3FF) << 14) | (((u32)top & 0x3FF) << 2));
    return viEmit(gdl, VI_CMD_PIPESYNC, 0);
}

Gfx *viSetupScreensForNumPlayers(Gfx *gdl) {
    VideoSettings *vi = g_ViBackData;
    s32 x = viGetX();
    s32 y = viGetY();
    gdl = viEmit(gdl, VI_CMD_CYCLETYPE, VI_CYCLE_FILL);
    gdl = viEmit(gdl, VI_CMD_SCISSOR, (((u32)(x * 4) << 12) & 0xFFF000) | ((u32)(y * 4) & 0xFFF));
    gdl = viEmit(gdl, VI_CMD_FILLCOLOR, VI_FILL_BLACK);

    bool first = get_player_position_in_shuffled(get_cur_playernum()) == 0;
    if (vi->viewtop > 0 && first) gdl = viFillRect(gdl, 0, 0, x - 1, vi->viewtop - 1);

    s32 players = portViewLayoutPlayers();
    if (players == 1) {
        if (vi->viewtop + vi->viewy < y) gdl = viFillRect(gdl, 0, vi->viewtop + vi->viewy, x - 1, y - 1);
        return gdl;
    }
    // The first player of the tick's order blacks out everything between the
    // views once for all of them.
    if (!first) return gdl;
    if (vi->viewtop + 2 * vi->viewy < y) gdl = viFillRect(gdl, 0, vi->viewtop + 2 * vi->viewy, x - 1, y - 1);
    gdl = viFillRect(gdl, 0, VI_DIVIDER_TOP, x - 1, VI_DIVIDER_BOTTOM);
    if (players == 3 || players == 4) gdl = viFillRect(gdl, x / 2 - 1, 0, x / 2, y - 1);
    if (players == 3) gdl = viFillRect(gdl, x / 2 + 1, VI_LOWER_QUARTER_TOP, x - 1, y - 1);
    return gdl;
}

Gfx *viFillScreen(Gfx *gdl) {
    gdl = viEmit(gdl, VI_CMD_CYCLETYPE, VI_CYCLE_FILL);
    return viFillRect(gdl, 0, 0, g_ViBackData->bufx - 1, g_ViBackData->bufy - 1);
}

Gfx *viSetFillColor(Gfx *gdl, int r, int g, int b) {
    u32 ur = (u32)r & 0xFF, ug = (u32)g & 0xFF, ub = (u32)b & 0xFF;
    gdl = viEmit(gdl, VI_CMD_NOOP, VI_FILL_HINT | (ur << 16) | (ug << 8) | ub);
    if (g_viColorOutputMode) {
        u32 c = ((ur >> 3) << 11) | ((ug >> 3) << 6) | ((ub >> 3) << 1) | 1;
        return viEmit(gdl, VI_CMD_FILLCOLOR, (c << 16) | c);
    }
    return viEmit(gdl, VI_CMD_FILLCOLOR, (ur << 24) | (ug << 16) | (ub << 8) | 0xFF);
}

Gfx *viClearZBufCurrentPlayer(Gfx *gdl) {
    if (!g_ViBackData->usezbuf) return gdl;
    gdl = zbufInit(gdl);
    return zbufClearCurrentPlayer(gdl);
}

// ---- Depth buffer ----

void zbufAllocate(void) {
    u32 bytes;
    if (resolution) {
        z_buffer_width = ZBUF_HIRES_WIDTH;
        z_buffer_height = ZBUF_HIRES_HEIGHT;
        bytes = ZBUF_HIRES_BYTES;
    } else {
        z_buffer_width = ZBUF_WIDTH;
        // Split views share one half-height buffer: the lower views address
        // it 120 rows early (see zbufInit).
        if (portViewLayoutPlayers() == 1) {
            z_buffer_height = ZBUF_FULL_HEIGHT;
            bytes = ZBUF_WIDTH * ZBUF_FULL_HEIGHT * 2 + ZBUF_ALIGN;
        } else {
            z_buffer_height = ZBUF_HALF_HEIGHT;
            bytes = ZBUF_WIDTH * ZBUF_HALF_HEIGHT * 2 + ZBUF_ALIGN;
        }
    }
    u32 p = viAddr(mempAllocBytesInBank(bytes, MEMPOOL_STAGE));
    z_buffer = (p + (ZBUF_ALIGN - 1)) & ~(u32)(ZBUF_ALIGN - 1);
}

void zbufDeallocate(void) { z_buffer = 0; }

void zbufSetBuffer(void *address, s32 width, s32 height) {
    z_buffer = viAddr(address);
    z_buffer_width = width;
    z_buffer_height = height;
}

Gfx *zbufInit(Gfx *gdl) {
    if (z_buffer == 0) zbufAllocate();
    s32 players = portViewLayoutPlayers();
    s32 cur = get_cur_playernum();
    u32 offset = 0;
    if (players > 1 && (cur > 1 || (players == 2 && cur == 1))) offset = ZBUF_LOWER_OFFSET;
    gdl = viEmit(gdl, VI_CMD_PIPESYNC, 0);
    return viEmit(gdl, VI_CMD_SETZIMG, (z_buffer - offset) & ~(u32)(ZBUF_ALIGN - 1));
}

// 10.2 fixed point, masked to a 12-bit field.
static u32 zbufCoord(s32 v) { return (u32)(v * 4) & 0xFFF; }

Gfx *zbufClearCurrentPlayer(Gfx *gdl) {
    s32 x = viGetX();
    s32 y = viGetY();
    s32 x0 = 0;
    s32 endX = x - 1;
    if (portViewLayoutPlayers() > 2) {
        if (get_cur_playernum() & 1) {
            x0 = x / 2;
        } else {
            endX = x / 2 - 1;
        }
    }
    gdl = viEmit(gdl, VI_CMD_PIPESYNC, 0);
    gdl = viEmit(gdl, VI_CMD_RENDERMODE_L, 0);
    gdl = viEmit(gdl, VI_CMD_SETCIMG_16 | ((u32)(z_buffer_width - 1) & 0xFFF), z_buffer);
    gdl = viEmit(gdl, VI_CMD_CYCLETYPE, VI_CYCLE_FILL);
    gdl = viEmit(gdl, VI_CMD_FILLCOLOR, VI_ZFILL_FAR);
    gdl = viEmit(gdl, VI_CMD_SCISSOR, (zbufCoord(x) << 12) | zbufCoord(y));
    gdl = viEmit(gdl, VI_CMD_FILLRECT | (zbufCoord(endX) << 12) | zbufCoord(z_buffer_height - 1), zbufCoord(x0) << 12);
    return viEmit(gdl, VI_CMD_PIPESYNC, 0);
}
