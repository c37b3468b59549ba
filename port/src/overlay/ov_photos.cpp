// The character portraits (four tiles each) and arena photos the pages
// show, decoded once from the ROM's intensity textures into RGBA pictures.
#include "overlay/ov_model_internal.h"
#include "game/model/image.h"
#include "port_console.h"
#include "port_mpov.h"
#include "port_overlay.h"

#include <stdlib.h>
#include <string.h>

// Top-left, top-right, bottom-left, bottom-right tile of each portrait.
static const int sPhotoTiles[OV_PORTRAITS][4] = {
    {2602, 2603, 2604, 2605}, {2610, 2611, 2612, 2613}, {2614, 2615, 2616, 2617}, {2606, 2607, 2608, 2609},
    {2632, 2633, 2634, 2635}, {2636, 2637, 2638, 2639}, {2640, 2641, 2642, 2643}, {2644, 2645, 2646, 2647},
    {2648, 2649, 2650, 2651}, {2652, 2653, 2654, 2655}, {2656, 2657, 2658, 2659}, {2660, 2661, 2662, 2663},
    {2664, 2665, 2666, 2667}, {2668, 2669, 2670, 2671}, {2682, 2683, 2684, 2685}, {2694, 2693, 2691, 2692},
};

constexpr int kPoolBytes = 98304;
constexpr int kIntensity = 4;  // the command format of I4 and I8

static OvPhoto sPhotos[OV_PHOTOS];
alignas(16) static u8 sPoolMem[kPoolBytes];
static texpool sPool;

const OvPhoto *ovPhotosPeek(void) { return sPhotos; }

// Bytes of one stored row: 8-bit rows of whole 8-byte words, 4-bit rows of
// whole 16-texel groups.
static int rowStride(int w, int depth) { return depth == 1 ? (w + 7) & ~7 : ((w + 15) / 2) & ~7; }

// Whether the texture's pixel data can be read as w x h texels at its
// stride: the pool's decoded data runs from its start to leftpos, and a
// record from the ROM may claim more than was decoded.
static bool tileReadable(const tex *t) {
    if (!t || !t->data || t->width == 0 || t->height == 0) return false;
    if (t->gbiformat != kIntensity || t->depth > 1) return false;
    const u8 *top = sPool.leftpos;
    if (t->data < sPool.start || t->data >= top) return false;
    return (size_t)(top - t->data) >= (size_t)rowStride(t->width, t->depth) * t->height;
}

int ovPhotoPutTile(const tex *t, OvPhoto *pic, int ox, int oy) {
    // A zero side would make the picture's size negative (2w - 1).
    if (!t || !t->data || t->gbiformat != kIntensity || t->depth > 1 || !t->width || !t->height) return 0;
    int w = t->width, h = t->height, stride = rowStride(w, t->depth);
    for (int r = 0; r < h; r++) {
        const u8 *row = t->data + (size_t)(h - 1 - r) * stride;  // stored upside down
        int y = oy + r;
        if (y < 0 || y >= pic->h) continue;
        for (int x = 0; x < w; x++) {
            int px = ox + x;
            if (px < 0 || px >= pic->w) continue;
            int v = t->depth == 1 ? row[x] : ((x & 1) ? row[x >> 1] & 15 : row[x >> 1] >> 4) * 17;
            u8 *o = pic->rgba + ((size_t)y * pic->w + px) * 4;
            o[0] = o[1] = o[2] = (u8)v;
            o[3] = 255;
        }
    }
    return 1;
}

// Stores a finished picture; the render side reads entries only once the
// ready flag is set, the lock keeps each write whole all the same.
static void store(int i, const OvPhoto &p) {
    ovBridgeLock();
    sPhotos[i] = p;
    ovBridgeUnlock();
}

static const tex *loadTile(int num) {
    texLoadFromTextureNum(num, &sPool);
    const tex *t = texFindInPool(num, &sPool);
    return tileReadable(t) ? t : nullptr;
}

static bool makePortrait(int i) {
    texInitPool(&sPool, sPoolMem, kPoolBytes);
    const tex *tiles[4];
    for (int k = 0; k < 4; k++)
        if (!(tiles[k] = loadTile(sPhotoTiles[i][k]))) return false;
    int w = tiles[0]->width, h = tiles[0]->height;
    OvPhoto p{2 * w - 1, 2 * h - 1, nullptr};
    p.rgba = (unsigned char *)calloc((size_t)p.w * p.h, 4);
    if (!p.rgba) return false;
    const int at[4][2] = {{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}};
    for (int k = 0; k < 4; k++)
        if (!ovPhotoPutTile(tiles[k], &p, at[k][0], at[k][1])) {
            free(p.rgba);
            return false;
        }
    store(i, p);
    return true;
}

static bool makeArena(int a, int num) {
    texInitPool(&sPool, sPoolMem, kPoolBytes);
    const tex *t = loadTile(num);
    if (!t) return false;
    OvPhoto p{t->width, t->height, nullptr};
    p.rgba = (unsigned char *)calloc((size_t)p.w * p.h, 4);
    if (!p.rgba) return false;
    if (!ovPhotoPutTile(t, &p, 0, 0)) {
        free(p.rgba);
        return false;
    }
    store(OV_PORTRAITS + a, p);
    return true;
}

void ovPhotosDecode(void) {
    int made = 0;
    for (int i = 0; i < OV_PORTRAITS; i++) made += makePortrait(i);
    portConLogf("qv: overlay: %d character portraits from the ROM\n", made);
    made = 0;
    int n = portMpOvArenaCount();
    if (n > OV_ARENAS) n = OV_ARENAS;
    for (int a = 0; a < n; a++) {
        int num = portMpOvArenaTexture(a);
        if (num >= 0) made += makeArena(a, num);
    }
    portConLogf("qv: overlay: %d arena photos from the ROM\n", made);
}

void ovPhotosTestDrop(void) {
    ovBridgeLock();
    for (OvPhoto &p : sPhotos) {
        free(p.rgba);
        p = OvPhoto{0, 0, nullptr};
    }
    ovBridgeUnlock();
}
