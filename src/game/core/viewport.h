// View and screen state: the front and back view records, the per-player
// viewport and projection commands, the split-screen borders and the depth
// buffer that the views clear.
#pragma once

#include "console/gbi.h"
#include "libzorta/gu/gu.h"

// The console's viewport record: half size and centre of the view in quarter
// pixels (x, y, z, padding), as the geometry stage reads it.
typedef struct {
    s16 vscale[4];
    s16 vtrans[4];
} Vp_t;

typedef union {
    Vp_t vp;
    s64 force_align;
} Vp;

enum ViMode {
    VI_MODE_OFF = 0,
    VI_MODE_LOW = 1,
    VI_MODE_HIGH = 2,
    VI_MODE_COUNT = 3,
};

// One frame's screen: picture size, the drawn view and its projection.
typedef struct VideoSettings {
    u8 mode;
    s16 x, y;  // picture size in console pixels
    f32 fovy;  // vertical field of view, degrees
    f32 aspect;
    f32 znear, zfar;
    s16 bufx, bufy;  // frame buffer size
    s16 viewx, viewy;
    s16 viewleft, viewtop;
    s32 usezbuf;
    void *framebuf;
} VideoSettings;

#define VI_RECORD_COUNT 2
#define VI_CFB_WIDTH 320
#define VI_CFB_HEIGHT 240

extern VideoSettings g_ViDataArray[VI_RECORD_COUNT];
extern u8 g_ViFrontIndex;
extern u8 g_ViBackIndex;
extern VideoSettings *g_ViFrontData;  // the frame last finished
extern VideoSettings *g_ViBackData;   // the frame being built
// Record i's frame buffer, 16-bit pixels.
extern u16 cfb_16[VI_RECORD_COUNT][VI_CFB_WIDTH * VI_CFB_HEIGHT];
extern s32 g_viColorOutputMode;  // 1 = 16-bit colour, 0 = 32-bit
extern f32 g_viProjectionMatrixF[4][4];
extern Mtx *g_viProjectionMatrix;  // the view's fixed-point matrix, in frame memory
extern u16 g_viPerspNorm;
extern s32 g_ViShakeIntensity;
extern u32 g_ViShakeTimer;
extern s32 g_viHorizontalOffset;
extern s32 D_800232A0;
// Far-plane multiplier from QV_GLFARX; -1 until first read.
extern f32 g_viFarMultiplier;

// Accessors of the back record (16-bit fields come back zero-extended).
void viSetXY(int x, int y);
int viGetX(void);
int viGetY(void);
void viSetBuf(int x, int y);
int viGetBufX(void);
int viGetBufY(void);
void viSetViewSize(int width, int height);
int viGetViewWidth(void);
int viGetViewHeight(void);
void viSetViewPosition(int left, int top);
int viGetViewLeft(void);
int viGetViewTop(void);
void viSetUseZBuf(int flag);
void viSetFovY(f32 degrees);
void viSetAspect(f32 aspect);
void viSetFov(f32 horizontal, f32 vertical);
f32 viGetFovY(void);
void viSetZRange(f32 near, f32 far);
void viGetZRange(f32 *range);
void *viGetFrameBuf2(void);
void viSetFrameBuf2(void *framebuf);
void *viGetFrameBuf1(void);
void viSetVideoMode(int mode);
int viGetPerspNorm(void);
void viSetColorMode16Bit(void);
void viSetColorMode32Bit(void);
void viSetHorizontalOffset(int offset);
int viGetHorizontalOffset(void);
void viSet800232A0(int value);
int viGet800232A0(void);
void viShake(f32 intensity);

// Frame operations.
void viInitVideoSettings(void);
void viInitBuffers(void);
// The per-tick swap of the records: hands the finished frame's buffer to the
// next graphics task, then advances the records; returns the new back frame
// buffer.
void *video_related_8(void);
// The records' part of the swap alone: the views' settings advance as in a
// shown frame. A re-simulated tick, whose frame is never shown, calls this so
// that it leaves the settings as its first run did.
void *viAdvanceSettings(void);
Gfx *viSetupCurrentPlayerView(Gfx *gdl);
Gfx *viSetupScreensForNumPlayers(Gfx *gdl);
Gfx *viClearZBufCurrentPlayer(Gfx *gdl);
Gfx *viFillScreen(Gfx *gdl);
Gfx *viSetFillColor(Gfx *gdl, int r, int g, int b);

// The depth buffer: allocated lazily from the stage bank, forgotten at each
// stage load.
extern u32 z_buffer;  // address, 0 = not allocated
extern s32 z_buffer_width;
extern s32 z_buffer_height;

void zbufAllocate(void);
void zbufDeallocate(void);
void zbufSetBuffer(void *address, s32 width, s32 height);
Gfx *zbufInit(Gfx *gdl);                // appends 2 commands
Gfx *zbufClearCurrentPlayer(Gfx *gdl);  // appends 8 commands
