// The crosshair tint: the crosshair texture (RGBA32) recoloured with the
// crosshair_color setting. An untinted copy is kept so the colour can change
// at any time; the pool copies that hold the crosshair are remembered (one
// per pool) and re-tinted in place.
#include <stdlib.h>
#include <string.h>

#include "game/model/image.h"
#include "game/model/modelfile.h"
#include "gfx/gfx_pc.h"
#include "port_console.h"
#include "port_mem.h"
#include "port_settings.h"
#include "port_texpack.h"
#include "textures/textures_internal.h"

// Every tint is written from one untinted copy of the crosshair bytes, so a second colour never
// builds on the first. portTexCrosshairLoaded takes that copy from new pool data, tints the data
// and remembers the pair; portTexCrosshairRefresh later rewrites the remembered pairs that are
// still live. portTexCrosshairCopyFor hands out separate buffers, kept by colour, made from the
// same copy. All of them work on the file's statics, and until a load has filled sXhairOrig the
// refresh and copy calls have nothing to work on and return 0 or null.
#define XHAIR_SLOTS 4
#define XHAIR_TINTS 16
#define XHAIR_NUM_LIMIT 4096u

// Stays -1 until crosshairimage has carried a number below XHAIR_NUM_LIMIT.
static s32 sXhairNum = -1;
static u8 *sXhairOrig;
static s32 sXhairBytes;
static s32 sXhairTinted;
static tex *sXhairTex[XHAIR_SLOTS];
static u8 *sXhairData[XHAIR_SLOTS];
static struct {
    s32 colour;
    u8 *buffer;
} sXhairTints[XHAIR_TINTS];
static s32 sXhairTintCount;
static s32 sXhairSizeLogged;

static s32 xhairDbg(void) { return getenv("QV_XHAIRDBG") != nullptr; }

// The texturenum word can hold an address instead of a number, as portTexExternal's entries do.
// Large values are therefore ignored and the last number seen is kept.
static void xhairNumRefresh(void) {
    if (crosshairimage && crosshairimage->texturenum < XHAIR_NUM_LIMIT) sXhairNum = (s32)crosshairimage->texturenum;
}

// dst = the untinted copy, recoloured: each texel's grey level m and spread
// d = max - m take the colour's channels over the spread.
static void texCrosshairTintTo(u8 *dst, s32 colour) {
    // Starting from the untinted bytes lets dst hold an older tint or nothing yet; it must have
    // room for sXhairBytes.
    memcpy(dst, sXhairOrig, (size_t)sXhairBytes);
    // A negative colour means no tint, which leaves the plain copy in dst.
    if (colour < 0) return;
    const u32 cr = (u32)colour >> 16 & 0xFF, cg = (u32)colour >> 8 & 0xFF, cb = (u32)colour & 0xFF;
    u32 *px = (u32 *)dst;
    for (s32 i = 0; i < sXhairBytes / 4; i++) {
        const u32 v = px[i];
        const u32 r = v >> 24, g = v >> 16 & 0xFF, b = v >> 8 & 0xFF;
        const u32 m = r < g ? (r < b ? r : b) : (g < b ? g : b);
        const u32 M = r > g ? (r > b ? r : b) : (g > b ? g : b);
        const u32 d = M - m;
        auto ch = [&](u32 c) {
            // Texel 200,50,50 with colour 00FF00 has m = 50 and d = 150, so it becomes 50,200,50.
            // A grey texel has d = 0 and keeps its value whatever the colour.
            const u32 x = m + c * d / 255;
            return x > 255 ? 255u : x;
        };
        px[i] = ch(cr) << 24 | ch(cg) << 16 | ch(cb) << 8 | (v & 0xFF);
    }
}

// A slot's pair still holds the crosshair: its record carries the number
// and still points at the slot's data.
static s32 texCrosshairCopyLive(s32 i) {
    // This reads through the stored record pointer, so a pair must be dropped with
    // portTexCrosshairForget before its memory goes away.
    return sXhairTex[i] && (s32)sXhairTex[i]->texturenum == (sXhairNum & 0xFFF) &&
           sXhairTex[i]->data == sXhairData[i];
}

static void texCrosshairRemember(tex *t, u8 *data) {
    s32 slot = -1;
    for (s32 i = 0; i < XHAIR_SLOTS && slot < 0; i++) {
        if (sXhairTex[i] == t || sXhairData[i] == data || !sXhairTex[i] || !texCrosshairCopyLive(i)) slot = i;
    }
    // With every slot live and holding another pair, slot 0 is given up and its old copy is no
    // longer re-tinted.
    if (slot < 0) slot = 0;
    sXhairTex[slot] = t;
    sXhairData[slot] = data;
}

static void xhairTintsDrop(void) {
    // Tinted copies live in the high arena, which is never freed: a size
    // change only forgets them.
    sXhairTintCount = 0;
}

s32 texCrosshairIsNumber(s32 num) {
    xhairNumRefresh();
    // The sign test matters: -1 masked to 12 bits is 4095 and would match that texture.
    return sXhairNum >= 0 && (sXhairNum & 0xFFF) == num;
}

void portTexCrosshairLoaded(tex *t, u8 *data, s32 bytes) {
    xhairNumRefresh();
    if (!t || !data || bytes <= 3 || sXhairNum < 0 || (s32)t->texturenum != (sXhairNum & 0xFFF)) return;
    // The tint buffers were allocated for the old size, so a new size or a new copy forgets them.
    // If realloc fails, the old copy and size stay and the new data is left untinted.
    if (bytes != sXhairBytes || !sXhairOrig) {
        u8 *copy = (u8 *)realloc(sXhairOrig, (size_t)bytes);
        if (!copy) return;
        sXhairOrig = copy;
        sXhairBytes = bytes;
        xhairTintsDrop();
    }
    // Must come before the tint below, which overwrites data in place.
    memcpy(sXhairOrig, data, (size_t)bytes);
    // A 32x32 image wants 4096 bytes. Without an image the value is -1, which no size matches.
    const s32 want = crosshairimage ? crosshairimage->width * crosshairimage->height * 4 : -1;
    if (bytes != want) {
        if (!sXhairSizeLogged) {
            sXhairSizeLogged = 1;
            portConLogf("qv: textures: crosshair is %d bytes, not %dx%d RGBA32 - crosshair_color falls back to the "
                        "flat tint\n",
                        bytes, crosshairimage ? crosshairimage->width : 0, crosshairimage ? crosshairimage->height : 0);
        }
        // Without the copy, later refresh and copy calls return early; the next load of the right
        // size starts afresh.
        free(sXhairOrig);
        sXhairOrig = nullptr;
        sXhairBytes = 0;
        sXhairTinted = 0;
        return;
    }
    const s32 colour = portCrosshairColor();
    sXhairTinted = colour >= 0;
    if (xhairDbg()) {
        portConLogf("qv: xhairdbg: LOADED tex=%p data=%p bytes=%d orig0=%08X colour=%d\n", (void *)t, (void *)data,
                    bytes, *(u32 *)sXhairOrig, colour);
    }
    texCrosshairTintTo(data, colour);
    texCrosshairRemember(t, data);
}

s32 portTexCrosshairRefresh(s32 recapture) {
    xhairNumRefresh();
    if (!sXhairOrig || !crosshairimage) return 0;
    const s32 colour = portCrosshairColor();
    tex *t = texFindInPool(sXhairNum, nullptr);
    if (!t && portModelTexPool()) t = texFindInPool(sXhairNum, portModelTexPool());
    if (recapture && t && t->data) {
        // A recapture expects the pool to hold untinted bytes, as it does just after
        // portTexContextSet has swapped the picture. It has to run before the loop below tints
        // them again.
        memcpy(sXhairOrig, t->data, (size_t)sXhairBytes);
        // Rewritten in place, so pointers handed out by portTexCrosshairCopyFor stay good and show
        // the new picture.
        for (s32 i = 0; i < sXhairTintCount; i++) texCrosshairTintTo(sXhairTints[i].buffer, sXhairTints[i].colour);
        texCrosshairRemember(t, t->data);
    }
    s32 live[XHAIR_SLOTS] = {0}, any = 0;
    for (s32 i = 0; i < XHAIR_SLOTS; i++) {
        if (texCrosshairCopyLive(i)) {
            texCrosshairTintTo(sXhairData[i], colour);
            sXhairTinted = colour >= 0;
            live[i] = 1;
            any = 1;
        } else {
            sXhairTex[i] = nullptr;
            sXhairData[i] = nullptr;
        }
    }
    if (xhairDbg()) {
        portConLogf("qv: xhairdbg: REFRESH reorig=%d pooltex=%p pooldata=%p copies=%p/%p %p/%p live=%d%d orig0=%08X "
                    "colour=%d\n",
                    recapture, (void *)t, t ? (void *)t->data : nullptr, (void *)sXhairTex[0], (void *)sXhairData[0],
                    (void *)sXhairTex[1], (void *)sXhairData[1], live[0], live[1], *(u32 *)sXhairOrig, colour);
        if (sXhairTex[0]) {
            portConLogf("qv: xhairdbg: copy0 now num=%d data=%p (want num=%d)\n", (s32)sXhairTex[0]->texturenum,
                        (void *)sXhairTex[0]->data, sXhairNum);
        }
    }
    // The texels changed at addresses the renderer may already have cached.
    if (any) gfx_texture_cache_clear_c();
    return 1;
}

s32 portTexCrosshairTinted(void) { return sXhairTinted; }

u8 *portTexCrosshairCopyFor(s32 colour) {
    if (!sXhairOrig || sXhairBytes <= 0) return nullptr;
    for (s32 i = 0; i < sXhairTintCount; i++) {
        if (sXhairTints[i].colour == colour) return sXhairTints[i].buffer;
    }
    // A colour beyond the first 16 gets null, so the caller needs another way to tint.
    if (sXhairTintCount >= XHAIR_TINTS) return nullptr;
    u8 *buf = (u8 *)portAllocHigh((u32)sXhairBytes);
    if (!buf) return nullptr;
    texCrosshairTintTo(buf, colour);
    sXhairTints[sXhairTintCount].colour = colour;
    sXhairTints[sXhairTintCount].buffer = buf;
    sXhairTintCount++;
    return buf;
}

void portTexCrosshairForget(const void *low, const void *high) {
    const u8 *lo = (const u8 *)low, *hi = (const u8 *)high;
    for (s32 i = 0; i < XHAIR_SLOTS; i++) {
        const u8 *t = (const u8 *)sXhairTex[i], *d = sXhairData[i];
        // The range excludes high. Either half of a pair inside it drops both, since a record and
        // its data are of use only together.
        if ((t >= lo && t < hi) || (d >= lo && d < hi)) {
            sXhairTex[i] = nullptr;
            sXhairData[i] = nullptr;
        }
    }
}

void portTexCrosshairResetForTest(void) {
    free(sXhairOrig);
    sXhairOrig = nullptr;
    sXhairBytes = 0;
    sXhairTinted = 0;
    sXhairNum = -1;
    sXhairTintCount = 0;
    sXhairSizeLogged = 0;
    memset(sXhairTex, 0, sizeof sXhairTex);
    memset(sXhairData, 0, sizeof sXhairData);
}
