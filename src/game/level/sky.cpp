// Sky, clouds and water. The sky is no model: every frame the view's four
// corners become world directions, which meet the environment's horizontal
// cloud plane (above the horizon) or water plane (below it); the view is
// cut along the horizon into a sky polygon and a below-horizon polygon whose
// corners are coloured, textured from their world position and projected.
#include "game/level/sky.h"

#include "game/core/viewport.h"
#include "game/level/bg.h"
#include "game/level/fog.h"
#include "game/level/lvl.h"
#include "game/level/roomaudit.h"
#include "game/model/image_static_data.h"
#include "game/model/texdl.h"
#include "game/player/player.h"
#include "libzorta/gu/gu.h"
#include "port_console.h"
#include "port_crash.h"
#include "port_env.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

// skyRender drives the frame: it collects cloud and water hits for the view's corners and horizon
// crossings in a SkyFrame, packs the corners' in-sky flags into a mask and looks up two polygons
// in kSkyPolys. The below-horizon polygon is emitted first and the sky after it. skyBuildPolygon
// colours, projects and snaps the vertices that the triangle functions then draw, using the scroll
// offset that skyTick advances. Matrices and the screen rectangle come from the current player,
// which must be set beforehand. The probe, dump and audit functions report without changing what
// is drawn.
#define SKY_SCROLL_WRAP 4096.0f
#define SKY_FAR 300000.0f      // hits beyond this horizontal distance are pulled back
#define SKY_DIR_LENGTH 100.0f
#define SKY_LEVEL_NUDGE 0.01f  // a level direction still meets the plane
#define SKY_PERSP_NORM 130
#define SKY_TEX_SCALE 65535.0f
#define SKY_TRI_SCALE 130.0f
#define SKY_PROBE_EVERY 61
#define SKY_WATER_DUMPS 2
#define SKY_SCALE_DIVISOR 30.0f

#define SKY_CMD_PIPESYNC 0xE7000000u
#define SKY_CMD_FILLRECT 0xF6000000u
#define SKY_CYCLE_W0 0xBA001402u
#define SKY_CYCLE_FILL 0x00300000u
#define SKY_RENDERMODE_W0 0xB900031Du
#define SKY_WATER_RENDERMODE 0x0F0A4000u
#define SKY_PERSP_W0 0xBA001301u
#define SKY_PERSP_ON 0x00080000u
#define SKY_ASPECT_W0 0x3AFFFF8Fu
#define SKY_ASPECT_FILL 0x40u
#define SKY_ENVCOLOR_W0 0xFB000000u
#define SKY_DBG_ENVCOLOR 0x0000FFFFu
#define SKY_COMBINE_W0 0xFC40FE81u
#define SKY_COMBINE_W1 0x55FEF97Cu
#define SKY_TEX_KIND 1
#define SKY_TEX_UL 2

// Corner and horizon points of the view.
enum { SKY_C0, SKY_C1, SKY_C2, SKY_C3, SKY_TOP, SKY_BOTTOM, SKY_LEFT, SKY_RIGHT, SKY_POINTS };
// Corner 0 is worth 8, corner 1 is 4, corner 2 is 2 and corner 3 is 1. The value 12 is therefore
// an upright view with both top corners in the sky and the horizon crossing both sides.
enum { SKY_MASK_NONE = 0, SKY_MASK_BOTH_SIDES = 12, SKY_MASK_ALL = 15 };

// The below-horizon and sky polygons of each corner mask (count, then the
// points in drawing order).
typedef struct SkyPolys {
    s8 below[6];
    s8 sky[6];
} SkyPolys;

// Indexed by the mask. Four-point rows list the points in a zigzag (top left, top right, bottom
// left, bottom right for mask 0), while five-point rows go round the outline; skyTriangles depends
// on both orders. Rows 6 and 9, with opposite corners in the sky, are empty. A row names only
// horizon points on edges whose two corners differ, since no others are computed for the frame.
static const SkyPolys kSkyPolys[16] = {
    {{4, SKY_C0, SKY_C1, SKY_C2, SKY_C3}, {0}},
    {{5, SKY_C2, SKY_C0, SKY_C1, SKY_RIGHT, SKY_BOTTOM}, {3, SKY_C3, SKY_BOTTOM, SKY_RIGHT}},
    {{5, SKY_C0, SKY_C1, SKY_C3, SKY_BOTTOM, SKY_LEFT}, {3, SKY_C2, SKY_LEFT, SKY_BOTTOM}},
    {{4, SKY_C0, SKY_C1, SKY_LEFT, SKY_RIGHT}, {4, SKY_C3, SKY_C2, SKY_RIGHT, SKY_LEFT}},
    {{5, SKY_C3, SKY_C2, SKY_C0, SKY_TOP, SKY_RIGHT}, {3, SKY_C1, SKY_RIGHT, SKY_TOP}},
    {{4, SKY_C2, SKY_C0, SKY_BOTTOM, SKY_TOP}, {4, SKY_C1, SKY_C3, SKY_TOP, SKY_BOTTOM}},
    {{0}, {0}},
    {{3, SKY_C0, SKY_TOP, SKY_LEFT}, {5, SKY_C1, SKY_C3, SKY_C2, SKY_LEFT, SKY_TOP}},
    {{5, SKY_C1, SKY_C3, SKY_C2, SKY_LEFT, SKY_TOP}, {3, SKY_C0, SKY_TOP, SKY_LEFT}},
    {{0}, {0}},
    {{4, SKY_C1, SKY_C3, SKY_TOP, SKY_BOTTOM}, {4, SKY_C2, SKY_C0, SKY_BOTTOM, SKY_TOP}},
    {{3, SKY_C1, SKY_RIGHT, SKY_TOP}, {5, SKY_C3, SKY_C2, SKY_C0, SKY_TOP, SKY_RIGHT}},
    {{4, SKY_C3, SKY_C2, SKY_RIGHT, SKY_LEFT}, {4, SKY_C0, SKY_C1, SKY_LEFT, SKY_RIGHT}},
    {{3, SKY_C2, SKY_LEFT, SKY_BOTTOM}, {5, SKY_C0, SKY_C1, SKY_C3, SKY_BOTTOM, SKY_LEFT}},
    {{3, SKY_C3, SKY_BOTTOM, SKY_RIGHT}, {5, SKY_C2, SKY_C0, SKY_C1, SKY_RIGHT, SKY_BOTTOM}},
    {{0}, {4, SKY_C0, SKY_C1, SKY_C2, SKY_C3}},
};

// Switches, read at first use. The dome radius is -2 until read.
static s32 sNoScroll = -1, sConcScale = -1, sDbgCol = -1, sProbe = -1;
static f32 sDomeRadius = -2.0f;
static u32 sProbeCount, sProbe2Count;
static s32 sWaterDumps;
// The uniform scale by 1 / k, rebuilt each frame.
static Mtxf sScaleMtx;

// The switch is read once; the cached answer holds until skyResetForTest puts the cache back to
// -1.
static s32 skySwitchOn(s32 *cache, const char *name) {
    if (*cache < 0) *cache = portEnvOn(name) ? 1 : 0;
    return *cache;
}

static s32 skyProbeLevel(void) {
    if (sProbe < 0) {
        const char *v = portEnvGet("QV_SKY_PROBE");
        // Any value that is set gives at least level 1, even "0" or plain text; larger numbers are
        // kept as they are.
        sProbe = !v ? 0 : (atoi(v) > 1 ? atoi(v) : 1);
    }
    return sProbe;
}

static f32 skyDomeRadius(void) {
    if (sDomeRadius == -2.0f) {
        const char *v = portEnvGet("QV_SKY_DOME");
        // A radius of zero or less leaves the cloud plane flat.
        sDomeRadius = v ? (f32)atof(v) : 0.0f;
    }
    return sDomeRadius;
}

void skyResetForTest(void) {
    sNoScroll = sConcScale = sDbgCol = sProbe = -1;
    sDomeRadius = -2.0f;
    sProbeCount = sProbe2Count = 0;
    sWaterDumps = 0;
}

void skyTick(void) {
    g_SkyCloudOffset += (f32)g_ClockTimer;
    // One subtraction is enough as long as a tick adds less than 4096: 4090 plus a clock of 10
    // wraps to 4.
    if (g_SkyCloudOffset > SKY_SCROLL_WRAP) g_SkyCloudOffset -= SKY_SCROLL_WRAP;
    if (sNoScroll < 0) sNoScroll = portEnvGet("QV_SKY_NOSCROLL") != nullptr;
    if (sNoScroll) g_SkyCloudOffset = 0.0f;
}

f32 skyConcavityPixels(void) {
    const f32 c = fogGetCurrentEnvironmentp()->WaterConcavity;
    if (!skySwitchOn(&sConcScale, "QV_SKY_CONCSCALE") || c == 0.0f) return c;
    // The shift is defined for a 60-degree view.
    const f32 t = tanf(viGetFovY() * 0.017453292f / 2.0f);
    // 0.57735026 is tan(30 degrees), so the factor is 1 at a 60-degree view. At 30 degrees t is
    // about 0.268 and a concavity of 10 becomes about 21.5 pixels. The lower bound on t keeps a
    // nearly closed view from dividing by almost zero.
    return t > 0.0001f ? c * 0.57735026f / t : c;
}

void skyGetWorldPosFromScreenPos(f32 x, f32 y, coord3d *out) {
    // x and y count from the view's own corner. The concavity added here is taken off again in
    // skyProjectVertex, so a ray and its projection meet at the same pixel; changing one without
    // the other would shift the horizon.
    coord2d sp = {getPlayer_c_screenleft() + x, getPlayer_c_screentop() + y + skyConcavityPixels()};
    coord3d cam;
    transformAndNormalizeByLength2Dto3D(&sp, &cam, SKY_DIR_LENGTH);
    // The vector is rotated but not translated: the result is a direction from the eye, not a
    // position.
    matrix_4x4_rotate_vector(currentPlayerGetViewToWorldMtxf(), &cam, out);
}

// The eye: the camera's position, the translation of its view-to-world matrix.
static coord3d skyEye(void) {
    const Mtxf *m = currentPlayerGetViewToWorldMtxf();
    return coord3d{{m->m[3][0], m->m[3][1], m->m[3][2]}};
}

// A direction against a horizontal plane at height h; up is 1 for the cloud
// plane (which may bend into a dome) and -1 for the water plane.
static s32 skyPlaneHit(const coord3d *d, f32 h, f32 up, coord3d *out, f32 *frac) {
    // The fraction is the share of fog: 1 at the horizon, falling to 0 once the direction rises or
    // drops by half its horizontal length. For (100, 25, 0) b is 0.5 and so is the fraction. The
    // small addend under the root keeps a vertical direction from dividing by zero.
    const f32 g = d->x * d->x + d->z * d->z;
    const f32 b = up * 2.0f * d->y / sqrtf(g + 0.0001f);
    f32 f = b > 1.0f ? 0.0f : 1.0f - b;
    *frac = f;
    f32 dy = d->y;
    // This comparison is true just for NaN, which counts as a miss.
    if (dy != dy) return 0;
    // The nudge takes the sign of the plane asked for, so a level direction hits both the clouds
    // and the water. skyHorizonPoint relies on that.
    if (dy == 0.0f) dy = up * SKY_LEVEL_NUDGE;
    // A miss leaves out untouched although the fraction has been written, so callers that read the
    // point regardless clear it first.
    if (dy * up < 0.0f) return 0;
    const coord3d e = skyEye();
    f32 t = (h - e.y) / dy;
    if (up > 0.0f) {
        const f32 r = skyDomeRadius();
        const f32 above = h - e.y;
        if (r > 0.0f && g > 0.000001f && above > 0.0f) {
            // The plane bent down by dist^2 / 2R.
            const f32 t2 = (sqrtf(2.0f * g * above / r + dy * dy) - dy) * r / g;
            if (t2 > 0.0f && t2 < t) t = t2;
        }
    }
    const f32 v = sqrtf(g) * t;
    const f32 reach = v / SKY_FAR;
    // Distance adds fog by its cube: halfway to SKY_FAR an eighth of the remaining tint is lost,
    // so 0.5 becomes 0.5625. At SKY_FAR and beyond the fraction is 1, which makes the pulled-back
    // points match the fog colour.
    f = (1.0f - f) * fminf(1.0f, reach * reach * reach) + f;
    *frac = f;
    // The point is moved toward the eye along its own ray, so it stays at the same place on the
    // screen but leaves the plane. A level direction of length 100 with the clouds 1000 above has
    // t = 100000, cut to 3000, and ends 30 above the eye.
    if (v > SKY_FAR) t = t * SKY_FAR / v;
    *out = coord3d{{e.x + d->x * t, e.y + dy * t, e.z + d->z * t}};
    return 1;
}

s32 skyIsScreenCornerInSky(const coord3d *dir, coord3d *out, f32 *frac) {
    // CloudRepeat serves as the height of the cloud plane here, as WaterRepeat does for the water.
    return skyPlaneHit(dir, fogGetCurrentEnvironmentp()->CloudRepeat, 1.0f, out, frac);
}

s32 skyIsCornerInWater(const coord3d *dir, coord3d *out, f32 *frac) {
    return skyPlaneHit(dir, fogGetCurrentEnvironmentp()->WaterRepeat, -1.0f, out, frac);
}

// The plane's tint fades into the fog colour toward the horizon.
static void skyTint(SkyRelated18 *v, f32 frac, f32 tr, f32 tg, f32 tb) {
    const CurrentEnvironmentRecord *env = fogGetCurrentEnvironmentp();
    const f32 R = env->Red, G = env->Green, B = env->Blue;
    // The tint is scaled by the room left above the fog colour, so a tint of up to 255 can't
    // overflow the byte. Fog 100, tint 128 and fraction 0.5 give 138; fraction 1 gives the fog
    // colour itself.
    v->r = (u8)(s32)((1.0f - R / 255.0f) * tr * (1.0f - frac) + R);
    v->g = (u8)(s32)((1.0f - G / 255.0f) * tg * (1.0f - frac) + G);
    v->b = (u8)(s32)((1.0f - B / 255.0f) * tb * (1.0f - frac) + B);
    v->a = 255;
}

void skyChooseCloudVtxColour(SkyRelated18 *v, f32 frac) {
    if (skySwitchOn(&sDbgCol, "QV_SKYDBGCOL")) {
        // The debug colouring shows the fraction directly: magenta overhead, fading to blue at the
        // horizon.
        v->r = (u8)(s32)((1.0f - frac) * 255.0f);
        v->g = 0;
        v->b = v->a = 255;
        return;
    }
    const CurrentEnvironmentRecord *env = fogGetCurrentEnvironmentp();
    skyTint(v, frac, env->CloudRed, env->CloudGreen, env->CloudBlue);
}

void skyChooseWaterVtxColour(SkyRelated18 *v, f32 frac) {
    const CurrentEnvironmentRecord *env = fogGetCurrentEnvironmentp();
    skyTint(v, frac, env->WaterRed, env->WaterGreen, env->WaterBlue);
}

static f32 skyClampf(f32 v, f32 lo, f32 hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Clip-space position of a point as a row vector times m.
static void skyClip(const Mtxf *m, f32 x, f32 y, f32 z, f32 *c) {
    // The fourth component of the point is taken as 1, so the matrix's last row is added whole.
    for (s32 i = 0; i < 4; i++) c[i] = x * m->m[0][i] + y * m->m[1][i] + z * m->m[2][i] + m->m[3][i];
}

// Screen positions come out in quarter pixels, while the clip coordinates are kept unchanged
// beside them. Colour passes straight through, and the texture coordinates are scaled by the given
// factors over 65536.
void skyProjectVertex(const SkyRelated18 *v, const Mtxf *m, u16 perspNorm, f32 sScale, f32 tScale, SkyRelated38 *out) {
    f32 c[4];
    skyClip(m, v->unk00, v->unk04, v->unk08, c);
    const f32 I = (f32)perspNorm / 65536.0f;
    const f32 iw = c[3] == 0.0f ? 32767.0f : 1.0f / (c[3] * I);
    const f32 k = iw < 0.0f ? 32767.0f : iw;
    const f32 L = getPlayer_c_screenleft(), T = getPlayer_c_screentop();
    const f32 W = getPlayer_c_screenwidth(), H = getPlayer_c_screenheight();
    out->unk00 = c[0];
    out->unk04 = c[1];
    out->unk08 = c[2];
    out->unk0c = c[3];
    out->r = v->r;
    out->g = v->g;
    out->b = v->b;
    out->a = v->a;
    out->unk20 = sScale * v->unk0c / 65536.0f;
    out->unk24 = tScale * v->unk10 / 65536.0f;
    // Normalised -1 to 1 maps to the view's left and right edges. With a width of 320 and left 0,
    // the middle is 640 (pixel 160) and the right edge 1280.
    out->unk28 = skyClampf(c[0] * k * I * 2.0f * W + 2.0f * W + 4.0f * L, -4090.0f, 4090.0f);
    // y is negated because screen rows grow downward. The concavity comes off after the clamp, so
    // the result can end up slightly outside the clamped range.
    out->unk2c = skyClampf(-c[1] * k * I * 2.0f * H + 2.0f * H + 4.0f * T, -4090.0f, 4090.0f) -
                 4.0f * skyConcavityPixels();
    // Depth runs from 0 at -1 to 1022 at +1 before the clamp.
    out->unk30 = skyClampf(c[2] * k * I * 511.0f + 511.0f, 0.0f, 32767.0f);
    out->unk34 = iw;
}

static Gfx *skyCmd(Gfx *gdl, u32 w0, u32 w1) {
    gdl->w0 = w0;
    gdl->w1 = w1;
    return gdl + 1;
}

// A fill rectangle; x and y in pixels, inclusive.
static Gfx *skyFillRect(Gfx *gdl, s32 left, s32 top, s32 right, s32 bottom) {
    // The corners are stored in quarter pixels, in 12 bits each: a shift of 14 is a multiplication
    // by 4 and a move up by 12. Pixel 319 becomes 1276, and coordinates must stay within 0 to 1023
    // or the masks cut them.
    return skyCmd(gdl, SKY_CMD_FILLRECT | ((u32)right << 14 & 0xFFC000u) | ((u32)bottom << 2 & 0xFFCu),
                  ((u32)left << 14 & 0xFFC000u) | ((u32)top << 2 & 0xFFCu));
}

// No cloud plane: the whole view in the fog colour.
static Gfx *skyFillView(Gfx *gdl, const CurrentEnvironmentRecord *env) {
    if (getPlayerCount() == 1) {
        gdl = skyCmd(gdl, SKY_CYCLE_W0, SKY_CYCLE_FILL);
        gdl = viSetFillColor(gdl, env->Red, env->Green, env->Blue);
        const s32 l = viGetViewLeft(), t = viGetViewTop();
        // The rectangle includes its last column and row, hence the minus 1.
        gdl = skyFillRect(gdl, l, t, l + viGetViewWidth() - 1, t + viGetViewHeight() - 1);
        return skyCmd(gdl, SKY_CMD_PIPESYNC, 0);
    }
    const player *p = g_CurrentPlayer;
    // The sync lets earlier drawing finish before the modes change.
    gdl = skyCmd(gdl, SKY_CMD_PIPESYNC, 0);
    gdl = skyCmd(gdl, SKY_CYCLE_W0, SKY_CYCLE_FILL);
    gdl = skyCmd(gdl, SKY_RENDERMODE_W0, 0);
    gdl = skyCmd(gdl, SKY_ASPECT_W0, SKY_ASPECT_FILL);
    gdl = skyFillRect(gdl, p->viewleft, p->viewtop, p->viewleft + p->viewx - 1, p->viewtop + p->viewy - 1);
    // The aspect setting is put back to 0, so it applies to this one rectangle.
    gdl = skyCmd(gdl, SKY_ASPECT_W0, 0);
    return skyCmd(gdl, SKY_CMD_PIPESYNC, 0);
}

// A plane's image row; an id outside the table (or no table yet) draws the
// plane untextured.
static sImageTableEntry *skyImage(s32 id) {
    // The upper bound comes from the image run's own count, so the test follows the table if it
    // grows.
    if (skywaterimages && id >= 0 && id < kImgStaticRuns[IMGS_SKYWATER].count) return &skywaterimages[id];
    static bool logged;
    // One message covers the whole run; a different bad id later on is not logged.
    if (!logged) portConLogf("qv: sky: image id %d outside the sky and water images; drawn untextured\n", id);
    logged = true;
    return nullptr;
}

// The water image row, the pool record of its texture and the record's
// first commands, for the first two water drawings under QV_DUMP_JARN.
static void skyWaterDump(const sImageTableEntry *img, s32 id) {
    // A drawing counts toward the limit only if it has an image and the switch is set, so earlier
    // frames don't use up the dumps.
    if (sWaterDumps >= SKY_WATER_DUMPS || !img || !portEnvGet("QV_DUMP_JARN")) return;
    sWaterDumps++;
    const f32 row[6] = {(f32)id, (f32)(img - skywaterimages), (f32)img->width, (f32)img->height, (f32)img->format,
                        (f32)img->depth};
    qv_dbg_vec("waterimg id/idx/w/h/fmt/depth", row, 6);
    // Values up to this limit are still texture numbers; above it the field holds the address of
    // loaded texels, which can be read through.
    if (img->texturenum <= TEX_NUMBER_MAX_WORD) return;
    // A loaded texture's number sits 8 bytes before its texels.
    const u8 *data = (const u8 *)(uintptr_t)img->texturenum;
    // The number is put together low byte first, so the result doesn't depend on the machine's
    // byte order.
    const s32 num = data[-8] | data[-7] << 8;
    const tex *rec = texFindInPool(num, nullptr);
    const f32 pool[2] = {(f32)num, rec ? 1.0f : 0.0f};
    qv_dbg_vec("waterpool texnum/rec", pool, 2);
    if (rec) qv_dbg_gfxdump("waterrec", (const Gfx *)rec, 2);
}

// The frame's view: left, top, width and height in quarter pixels.
typedef struct SkyView {
    f32 l, t, r, b; // 4L, 4T, 4(L + W), 4(T + H)
} SkyView;

static SkyView skyViewQuarters(void) {
    const f32 L = getPlayer_c_screenleft(), T = getPlayer_c_screentop();
    return SkyView{4.0f * L, 4.0f * T, 4.0f * (L + getPlayer_c_screenwidth()), 4.0f * (T + getPlayer_c_screenheight())};
}

// Vertices within a pixel of a view edge land on it; below-horizon
// vertices inside the view are raised by a pixel.
static void skySnap(SkyRelated38 *v, const SkyView *sv, s32 below) {
    // Four units are one pixel. The tests are one-sided, so a vertex far outside the view is
    // pulled onto the edge too.
    if (v->unk28 < sv->l + 4.0f) v->unk28 = sv->l;
    if (v->unk28 > sv->r - 4.0f) v->unk28 = sv->r;
    if (v->unk2c < sv->t + 4.0f) v->unk2c = sv->t;
    if (v->unk2c > sv->b - 4.0f) v->unk2c = sv->b;
    // Raising the horizon edge by a pixel lets this polygon reach under the sky, which is drawn
    // afterwards, and closes the seam between them.
    if (below && v->unk2c > sv->t + 4.0f && v->unk2c < sv->b - 4.0f) v->unk2c -= 4.0f;
}

// Everything a frame's sky needs about its points.
typedef struct SkyFrame {
    // Indexed by the corner and horizon enum. skyRender keeps one static frame, so a horizon point
    // that this view doesn't cross still holds values from an earlier frame and must not be read.
    coord3d cloud[SKY_POINTS], water[SKY_POINTS];
    f32 cloudFrac[SKY_POINTS], waterFrac[SKY_POINTS];
    f32 leftRow, rightRow;
    f32 k;         // sky scale
    Mtxf draw;     // scale, camera, projection
    SkyView view;
} SkyFrame;

// The projected vertices of one polygon.
static s32 skyBuildPolygon(const SkyFrame *fr, const s8 *poly, s32 below, SkyRelated38 *out) {
    // out needs room for five vertices, the largest count in kSkyPolys.
    const s32 n = poly[0];
    for (s32 i = 0; i < n; i++) {
        const s32 pt = poly[1 + i];
        const coord3d *P = below ? &fr->water[pt] : &fr->cloud[pt];
        const f32 texScale = below ? 1.0f : 0.1f;
        // Positions are multiplied by k, but texture coordinates come from the unscaled world
        // position, so the pattern stays fixed to the world whatever k is. The clouds' factor of
        // 0.1 stretches their image to ten times the size of the water's. The scroll moves both
        // along z.
        SkyRelated18 v = {P->x * fr->k, P->y * fr->k, P->z * fr->k, texScale * P->x,
                          texScale * P->z + g_SkyCloudOffset, 0, 0, 0, 0};
        if (below)
            skyChooseWaterVtxColour(&v, fr->waterFrac[pt]);
        else
            skyChooseCloudVtxColour(&v, fr->cloudFrac[pt]);
        skyProjectVertex(&v, &fr->draw, SKY_PERSP_NORM, SKY_TEX_SCALE, SKY_TEX_SCALE, &out[i]);
        skySnap(&out[i], &fr->view, below);
    }
    return n;
}

// The polygon's triangles in fans from its first vertex.
static Gfx *skyTriangles(Gfx *gdl, SkyRelated38 *P, s32 n) {
    if (n == 3) return skyRenderTri(gdl, &P[0], &P[1], &P[2], SKY_TRI_SCALE, 1);
    if (n == 4) {
        // Four points arrive in zigzag order, so the halves are 0-1-3 and 3-2-0, sharing the
        // diagonal from 0 to 3.
        gdl = skyRenderTri(gdl, &P[0], &P[1], &P[3], SKY_TRI_SCALE, 1);
        return skyRenderTri(gdl, &P[3], &P[2], &P[0], SKY_TRI_SCALE, 1);
    }
    // Five points arrive in outline order and give 0-1-2, 0-2-3 and 0-3-4. A count of zero draws
    // nothing.
    for (s32 i = 1; i + 1 < n; i++) gdl = skyRenderTri(gdl, &P[0], &P[i], &P[i + 1], SKY_TRI_SCALE, 1);
    return gdl;
}

// The horizon crossing both sides: one quad from the view's top corners down
// to the horizon points, or one triangle when the higher horizon point is
// within a pixel of the top.
static Gfx *skySkyQuadBothSides(Gfx *gdl, SkyRelated38 *P, const SkyFrame *fr) {
    const SkyView *sv = &fr->view;
    // Rows grow downward, so a larger left row means the horizon sits lower on the left and the
    // sky is taller there.
    const bool leftLower = fr->leftRow > fr->rightRow;
    // The test looks at the shorter side. With its horizon point within four units of the corner,
    // that side has practically no height, and the triangle leaves the point out.
    if (leftLower ? P[3].unk2c < P[1].unk2c + 4.0f : P[2].unk2c < P[0].unk2c + 4.0f) {
        return leftLower ? skyRenderTri(gdl, &P[0], &P[1], &P[2], SKY_TRI_SCALE, 1)
                         : skyRenderTri(gdl, &P[1], &P[0], &P[3], SKY_TRI_SCALE, 1);
    }
    // The top corners and the sides are set exactly on the view's edges. The horizon points keep
    // their own rows, which carry the slope.
    P[0].unk28 = sv->l, P[0].unk2c = sv->t;
    P[1].unk28 = sv->r, P[1].unk2c = sv->t;
    P[2].unk28 = sv->l;
    P[3].unk28 = sv->r;
    // The side with the lower horizon is passed first, so the second call is the mirror image of
    // the first.
    return leftLower ? skyRenderFull(gdl, &P[0], &P[1], &P[2], &P[3], SKY_TRI_SCALE)
                     : skyRenderFull(gdl, &P[1], &P[0], &P[3], &P[2], SKY_TRI_SCALE);
}

// Pixels of a world point through the drawing matrix (false when behind).
static bool skyScreenOf(const SkyFrame *fr, const coord3d *p, f32 *x, f32 *y, f32 *w) {
    SkyRelated18 v = {p->x * fr->k, p->y * fr->k, p->z * fr->k, 0, 0, 0, 0, 0, 0};
    SkyRelated38 o;
    // Uses the same matrix and scale as the drawn vertices, so the pixels it returns are those the
    // sky would get, before any snapping.
    skyProjectVertex(&v, &fr->draw, SKY_PERSP_NORM, SKY_TEX_SCALE, SKY_TEX_SCALE, &o);
    *x = o.unk28 / 4.0f;
    *y = o.unk2c / 4.0f;
    *w = o.unk0c;
    return o.unk0c > 0.0f;
}

// The deeper probe: how closely the sky tracks the view's top edge and the
// zenith.
static void skyProbe2(const SkyFrame *fr) {
    // The level is tested first, so the counter advances only while the deeper probe is on; it
    // prints on the first frame and then on each 61st.
    if (skyProbeLevel() <= 1 || sProbe2Count++ % SKY_PROBE_EVERY != 0) return;
    const Mtxf *vw = currentPlayerGetViewToWorldMtxf();
    const coord3d e = skyEye(), pivot = g_CurrentPlayer->collision_info.pos;
    printf("skyprobe2: fovy=%.2f fwd=(%.3f,%.3f) pivot-d=(%.2f,%.2f,%.2f)\n", viGetFovY(), vw->m[2][0], vw->m[2][2],
           e.x - pivot.x, e.y - pivot.y, e.z - pivot.z);
    const f32 L = getPlayer_c_screenleft(), T = getPlayer_c_screentop();
    const f32 W = getPlayer_c_screenwidth(), H = getPlayer_c_screenheight();
    const f32 px[3] = {0.0f, W - 0.1f, W / 2.0f};
    for (s32 k = 0; k < 3; k++) {
        coord3d d, c;
        f32 f, x, y, w;
        skyGetWorldPosFromScreenPos(px[k], 0.0f, &d);
        if (!skyIsScreenCornerInSky(&d, &c, &f)) {
            printf("skyclose: k=%d NOT-IN-SKY\n", k);
            continue;
        }
        // A round trip: the ray through a pixel of the top edge is taken to its cloud hit and
        // projected back. The printed difference is the error of that trip in pixels.
        skyScreenOf(fr, &c, &x, &y, &w);
        printf("skyclose: k=%d d=(%+.2f,%+.2f)px w=%.4f\n", k, x - (L + px[k]), y - T, w);
    }
    // The point of the cloud plane straight above the eye. If it is in view, the ray through its
    // pixel is followed back up, and the offset from the eye in x and z is the tracking error in
    // world units.
    const coord3d zen = {{e.x, fogGetCurrentEnvironmentp()->CloudRepeat, e.z}};
    f32 x, y, w;
    if (!skyScreenOf(fr, &zen, &x, &y, &w)) {
        printf("skyzen: BEHIND\n");
        return;
    }
    x -= L, y -= T;
    if (x < 0.0f || y < 0.0f || x >= W || y >= H) {
        printf("skyzen: OFFSCREEN (%.1f,%.1f)\n", x, y);
        return;
    }
    coord3d d, c;
    f32 f;
    skyGetWorldPosFromScreenPos(x, y, &d);
    if (skyIsScreenCornerInSky(&d, &c, &f))
        printf("skyzen: scr=(%.1f,%.1f) track-d=(%+.1f,%+.1f)wu\n", x, y, c.x - e.x, c.z - e.z);
}

// Under the room audit: the first sky vertex through the float camera and
// projection against the frame's fixed-point product.
static void skyAuditVertex(const SkyFrame *fr, const coord3d *p) {
    if (!portRoomAuditEnabled()) return;
    Mtxf camProj, fixed;
    matrix_4x4_multiply(currentPlayerGetProjectionMatrixF(), camGetWorldToScreenMtxf(), &camProj);
    const Mtx *combined = get_JARNdata_field_10E0();
    if (!combined) return;
    // guMtxL2F turns the fixed-point matrix into floats, so both products can be applied to the
    // same scaled point. The d values are the difference after dividing by w.
    guMtxL2F(fixed.m, combined);
    f32 a[4], b[4];
    skyClip(&camProj, p->x * fr->k, p->y * fr->k, p->z * fr->k, a);
    skyClip(&fixed, p->x * fr->k, p->y * fr->k, p->z * fr->k, b);
    // A zero w in either product would make the divisions below meaningless, so no line is
    // printed.
    if (a[3] == 0.0f || b[3] == 0.0f) return;
    const coord3d e = skyEye();
    fprintf(stderr, "skydbg f=%u tick=%d eye=(%.3f,%.3f) sky=(%.4f,%.4f) d=(%.5f,%.5f)\n", portRoomAuditGetFrame(),
            g_ClockTimer, e.x, e.z, a[0] / a[3], a[1] / a[3], a[0] / a[3] - b[0] / b[3], a[1] / a[3] - b[1] / b[3]);
}

static void skyProbe(void) {
    if (!skyProbeLevel() || sProbeCount++ % SKY_PROBE_EVERY != 0) return;
    coord3d d, c, c0d, c0;
    f32 f;
    skyGetWorldPosFromScreenPos(getPlayer_c_screenwidth() / 2.0f, getPlayer_c_screenheight() / 2.0f, &d);
    skyGetWorldPosFromScreenPos(0.0f, 0.0f, &c0d);
    // The corner is printed even when it misses the clouds, and a miss writes nothing to it, so it
    // starts at zero.
    c0 = coord3d{};
    const s32 c0sky = skyIsScreenCornerInSky(&c0d, &c0, &f);
    if (skyIsScreenCornerInSky(&d, &c, &f))
        printf("skyprobe: fovy=%.3f ctr=(%.1f,%.1f) c0=(%.1f,%.1f) c0sky=%d scroll=%.1f\n", viGetFovY(), c.x, c.z, c0.x,
               c0.z, c0sky, g_SkyCloudOffset);
    else
        printf("skyprobe: fovy=%.3f ctr=BELOW-HORIZON c0=(%.1f,%.1f) c0sky=%d\n", viGetFovY(), c0.x, c0.z, c0sky);
    fflush(stdout);
}

// Where an edge between corners a and b crosses the horizon; returns the
// fraction along the edge.
static f32 skyHorizonPoint(SkyFrame *fr, const coord3d *dir, s32 a, s32 b, s32 out) {
    // Callers pass an edge with just one end in the sky, so one y is zero or more and the other
    // below zero, and the divisor isn't 0. Heights of 30 and -10 give 0.75, three quarters of the
    // way from a to b.
    const f32 r = dir[a].y / (dir[a].y - dir[b].y);
    // y is set to exactly 0 instead of being interpolated: a rounding error to either side would
    // make one of the two plane tests below fail.
    const coord3d h = {{dir[a].x + (dir[b].x - dir[a].x) * r, 0.0f, dir[a].z + (dir[b].z - dir[a].z) * r}};
    fr->cloud[out] = fr->water[out] = coord3d{};
    skyIsScreenCornerInSky(&h, &fr->cloud[out], &fr->cloudFrac[out]);
    skyIsCornerInWater(&h, &fr->water[out], &fr->waterFrac[out]);
    return r;
}

Gfx *skyRender(Gfx *gdl) {
    const CurrentEnvironmentRecord *env = fogGetCurrentEnvironmentp();
    if (!g_CurrentPlayer) return gdl;
    // Without clouds the view is filled with one colour and neither polygon nor water is drawn.
    if (!env->Clouds) return skyFillView(gdl, env);
    Mtxf *proj = currentPlayerGetProjectionMatrixF();
    if (!proj || !camGetWorldToScreenMtxf() || !currentPlayerGetViewToWorldMtxf()) return gdl;
    skyProbe();
    gdl = viSetFillColor(gdl, env->Red, env->Green, env->Blue);

    static SkyFrame fr;
    fr.view = skyViewQuarters();
    const f32 W = getPlayer_c_screenwidth(), H = getPlayer_c_screenheight();
    // Corner order is top left, top right, bottom left, bottom right. The 0.1 keeps the far
    // samples just inside the view.
    const f32 cx[4] = {0.0f, W - 0.1f, 0.0f, W - 0.1f}, cy[4] = {0.0f, 0.0f, H - 0.1f, H - 0.1f};
    coord3d dir[4];
    s32 inSky[4];
    for (s32 i = 0; i < 4; i++) {
        skyGetWorldPosFromScreenPos(cx[i], cy[i], &dir[i]);
        // A corner normally hits just one of the two planes; clearing both keeps the other from
        // carrying over the previous frame's point.
        fr.cloud[i] = fr.water[i] = coord3d{};
        inSky[i] = skyIsScreenCornerInSky(&dir[i], &fr.cloud[i], &fr.cloudFrac[i]);
        skyIsCornerInWater(&dir[i], &fr.water[i], &fr.waterFrac[i]);
    }
    const f32 T = getPlayer_c_screentop();
    fr.leftRow = fr.rightRow = 0.0f;
    // A side is crossed when its two corners disagree. With a top of 0 and a height of 240, a
    // fraction of 0.75 puts the horizon at row 180. The rows serve to compare the two sides in
    // skySkyQuadBothSides.
    if (inSky[0] != inSky[2]) fr.leftRow = T + H * skyHorizonPoint(&fr, dir, SKY_C0, SKY_C2, SKY_LEFT);
    if (inSky[1] != inSky[3]) fr.rightRow = T + H * skyHorizonPoint(&fr, dir, SKY_C1, SKY_C3, SKY_RIGHT);
    if (inSky[0] != inSky[1]) skyHorizonPoint(&fr, dir, SKY_C0, SKY_C1, SKY_TOP);
    if (inSky[2] != inSky[3]) skyHorizonPoint(&fr, dir, SKY_C2, SKY_C3, SKY_BOTTOM);

    // With both top corners in the sky and both bottom ones below, the mask is 8 + 4 = 12.
    const s32 mask = inSky[0] * 8 + inSky[1] * 4 + inSky[2] * 2 + inSky[3];
    const SkyPolys *polys = &kSkyPolys[mask];
    if (!polys->below[0] && !polys->sky[0]) return gdl; // opposite corners only

    fr.k = get_room_data_float1() / SKY_SCALE_DIVISOR;
    Mtxf camScaled;
    // Undoes the k in the vertices: a value of 60 gives k = 2, so points are doubled and then
    // halved before the camera. The matrix and skyBuildPolygon must use the same k, or the sky
    // would change size about the world's origin.
    guScaleF(sScaleMtx.m, 1.0f / fr.k, 1.0f / fr.k, 1.0f / fr.k);
    matrix_4x4_multiply(camGetWorldToScreenMtxf(), &sScaleMtx, &camScaled);
    matrix_4x4_multiply(proj, &camScaled, &fr.draw);

    SkyRelated38 P[5];
    // The lower part goes first so that the sky can cover its raised edge. A mask of 15 has
    // nothing below the horizon.
    if (mask != SKY_MASK_ALL) {
        const s32 n = skyBuildPolygon(&fr, polys->below, 1, P);
        if (env->IsWater) {
            sImageTableEntry *img = skyImage(env->WaterImageId);
            skyWaterDump(img, env->WaterImageId);
            gdl = skyCmd(gdl, SKY_CMD_PIPESYNC, 0);
            texSelect(&gdl, img, SKY_TEX_KIND, 0, SKY_TEX_UL);
            gdl = waterTexSetupDL(gdl, 0);
            gdl = skyCmd(gdl, SKY_RENDERMODE_W0, SKY_WATER_RENDERMODE);
            if (mask == SKY_MASK_BOTH_SIDES) {
                // The second half a quarter pixel lower, so no row stays open.
                gdl = skyRenderTri(gdl, &P[0], &P[1], &P[3], SKY_TRI_SCALE, 1);
                for (s32 i = 0; i < 4; i++) P[i].unk2c = fminf(P[i].unk2c + 1.0f, fr.view.b);
                gdl = skyRenderTri(gdl, &P[3], &P[2], &P[0], SKY_TRI_SCALE, 1);
            } else {
                gdl = skyTriangles(gdl, P, n);
            }
        } else {
            // Without water the polygon's bounding box is filled with the fog colour set earlier.
            // On a tilted view the box also covers area above the horizon, and the sky polygon
            // drawn later paints over that.
            f32 minx = 1279.0f, maxx = 0.0f, miny = 959.0f, maxy = 0.0f;
            for (s32 i = 0; i < n; i++) {
                minx = fminf(minx, P[i].unk28), maxx = fmaxf(maxx, P[i].unk28);
                miny = fminf(miny, P[i].unk2c), maxy = fmaxf(maxy, P[i].unk2c);
            }
            // Last column and row inside the view, since the rectangle includes its ends; a vertex
            // snapped to the right or bottom edge would otherwise reach one pixel too far.
            const s32 right = (s32)(getPlayer_c_screenleft() + W) - 1, bottom = (s32)(T + H) - 1;
            gdl = skyCmd(gdl, SKY_CMD_PIPESYNC, 0);
            gdl = skyCmd(gdl, SKY_CYCLE_W0, SKY_CYCLE_FILL);
            gdl = skyCmd(gdl, SKY_RENDERMODE_W0, 0);
            // Perspective is turned off for the flat rectangle and back on after it, since the
            // textured sky that follows needs it.
            gdl = skyCmd(gdl, SKY_PERSP_W0, 0);
            gdl = skyCmd(gdl, SKY_ASPECT_W0, SKY_ASPECT_FILL);
            const s32 x1 = (s32)(maxx / 4.0f), y1 = (s32)(maxy / 4.0f);
            gdl = skyFillRect(gdl, (s32)(minx / 4.0f), (s32)(miny / 4.0f), x1 < right ? x1 : right,
                              y1 < bottom ? y1 : bottom);
            gdl = skyCmd(gdl, SKY_ASPECT_W0, 0);
            gdl = skyCmd(gdl, SKY_CMD_PIPESYNC, 0);
            gdl = skyCmd(gdl, SKY_PERSP_W0, SKY_PERSP_ON);
        }
    }
    if (mask != SKY_MASK_NONE) {
        const s32 n = skyBuildPolygon(&fr, polys->sky, 0, P);
        skyProbe2(&fr);
        // sky[0] is the count, so sky[1] is the polygon's first point.
        skyAuditVertex(&fr, &fr.cloud[polys->sky[1]]);
        gdl = skyCmd(gdl, SKY_CMD_PIPESYNC, 0);
        texSelect(&gdl, skyImage(env->SkyImageId), SKY_TEX_KIND, 0, SKY_TEX_UL);
        // Packed as red, green, blue and alpha from the top byte down, with alpha full. This is
        // the fog colour that the vertex tints also fade into.
        const u32 envColour = skySwitchOn(&sDbgCol, "QV_SKYDBGCOL")
                                  ? SKY_DBG_ENVCOLOR
                                  : (u32)env->Red << 24 | (u32)env->Green << 16 | (u32)env->Blue << 8 | 0xFFu;
        gdl = skyCmd(gdl, SKY_ENVCOLOR_W0, envColour);
        gdl = skyCmd(gdl, SKY_COMBINE_W0, SKY_COMBINE_W1);
        // The upright view has its own quad function, which lines the sky up exactly with the
        // view's corners; the other masks are drawn as plain triangles.
        gdl = mask == SKY_MASK_BOTH_SIDES ? skySkyQuadBothSides(gdl, P, &fr) : skyTriangles(gdl, P, n);
    }
    return gdl;
}
