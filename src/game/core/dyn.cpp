// Frame display-list memory.
#include "game/core/dyn.h"

#include "deb.h"
#include "game/level/roomaudit.h"
#include "game/player/player.h"
#include "memp.h"
#include "port_crash.h"
#include "port_mem.h"
#include "port_net.h"
#include "token.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// A size token larger than the whole bank arena is a typing error in the
// token table; it would also overflow the doubled byte count.
#define DYN_TOKEN_MAX_KB 65536
// The audit warns when a frame comes within this many bytes of its area.
#define DYN_AUDIT_NEAR_FULL 1024
#define DYN_AUDIT_REPORT_FRAMES 60

s32 g_GfxSizesByPlayerCount[DYN_MAX_PLAYERS] = {65536, 98304, 131072, 163840};
s32 g_VtxSizesByPlayerCount[DYN_MAX_PLAYERS] = {65536, 98304, 131072, 163840};
u8 *g_GfxBuffers[DYN_BUFFER_COUNT + 1];
u8 *g_VtxBuffers[DYN_BUFFER_COUNT + 1];
u8 g_GfxActiveBufferIndex;
u8 *g_GfxMemPos;
s32 g_GfxRequestedDisplayList;

char membars_string1[DYN_MEMBAR_LEN + 1] = ">>>>>>>>>>>>>>>>>>>>>>>>>";
char membars_string2[DYN_MEMBAR_LEN + 1] = "=========================";
char membars_string3[DYN_MEMBAR_LEN + 1] = "-------------------------";

// The buffers as allocated from the stage bank; the ring may replace the
// live tables during a net match.
static u8 *sOwnGfx[DYN_BUFFER_COUNT + 1];
static u8 *sOwnVtx[DYN_BUFFER_COUNT + 1];

static u8 *sRing;
static u32 sRingCap;
static u32 sRingGfx;
static u32 sRingVtx;
static s32 sRingAt = -1;

static u32 sAuditFrames;
static s32 sAuditHiGfx;
static s32 sAuditHiVtx;

void dynInit(void) { debTryAdd(g_GfxSizesByPlayerCount, "dyn_c_debug"); }

// Sizes one area from its token in KB: the entry becomes twice the token's
// bytes. Returns whether the token was found. A refused token leaves the
// entry as the last stage left it, already doubled.
static bool dynReadSizeToken(const char *prefix, s32 *entry) {
    const char *text = tokenFind(1, prefix);
    if (!text) {
        *entry *= 2;
        return false;
    }
    long kb = strtol(text, nullptr, 10);
    if (kb < 0 || kb > DYN_TOKEN_MAX_KB) {
        fprintf(stderr, "qv: dyn: %s%s is out of range (0 to %d KB), size kept\n", prefix, text, DYN_TOKEN_MAX_KB);
        return true;
    }
    *entry = (s32)kb * 1024 * 2;
    return true;
}

void dynInitMemory(void) {
    s32 n = getPlayerCount();
    if (n < 1) n = 1;
    if (n > DYN_MAX_PLAYERS) n = DYN_MAX_PLAYERS;

    bool gfxTok = dynReadSizeToken("-mgfx", &g_GfxSizesByPlayerCount[n - 1]);
    bool vtxTok = dynReadSizeToken("-mvtx", &g_VtxSizesByPlayerCount[n - 1]);
    u32 g = (u32)g_GfxSizesByPlayerCount[n - 1];
    u32 v = (u32)g_VtxSizesByPlayerCount[n - 1];

    u8 *a = (u8 *)mempAllocBytesInBank(g * 2, MEMPOOL_STAGE);
    u8 *b = (u8 *)mempAllocBytesInBank(v * 2, MEMPOOL_STAGE);
    if (!a || !b) sysFatalError("dyn: no room in bank 4 for frame memory (commands %u bytes, data %u bytes)", g * 2, v * 2);
    g_GfxBuffers[0] = a;
    g_GfxBuffers[1] = a + g;
    g_GfxBuffers[2] = a + 2 * g;
    g_VtxBuffers[0] = b;
    g_VtxBuffers[1] = b + v;
    g_VtxBuffers[2] = b + 2 * v;

    g_GfxActiveBufferIndex = 0;
    g_GfxRequestedDisplayList = 0;
    g_GfxMemPos = b;
    sRingAt = -1;
    memcpy(sOwnGfx, g_GfxBuffers, sizeof sOwnGfx);
    memcpy(sOwnVtx, g_VtxBuffers, sizeof sOwnVtx);

    if (portRoomAuditEnabled()) {
        fprintf(stderr, "roomaudit: dyn init gfx=%dKB vtx=%dKB players=%d (mgfx tok %s, mvtx tok %s)\n",
                (int)(g / 1024), (int)(v / 1024), n, gfxTok ? "found" : "MISSING", vtxTok ? "found" : "MISSING");
        fflush(stderr);
    }
}

Gfx *dynGetMasterDisplayList(void) {
    g_GfxRequestedDisplayList = 1;
    return (Gfx *)g_GfxBuffers[g_GfxActiveBufferIndex];
}

// Takes bytes (a multiple of 16) from the active data area. Nothing is ever
// written past the area: a frame that needs more stops with the sizes, so the
// stage's tokens can be corrected.
static void *dynTake(u32 bytes, const char *what) {
    u8 *end = g_VtxBuffers[g_GfxActiveBufferIndex + 1];
    u32 left = (g_GfxMemPos && end >= g_GfxMemPos) ? (u32)(end - g_GfxMemPos) : 0;
    if (bytes > left) {
        u8 *start = g_VtxBuffers[g_GfxActiveBufferIndex];
        u32 size = (start && end >= start) ? (u32)(end - start) : 0;
        sysFatalError("dyn: data area of buffer %d full: %s needs %u bytes, %u of %u bytes left",
                      (int)g_GfxActiveBufferIndex, what, bytes, left, size);
    }
    void *p = g_GfxMemPos;
    g_GfxMemPos += bytes;
    return p;
}

// count x unit bytes, or a value that can never fit when the count is
// negative or the product does not fit 32 bits.
static u32 dynBytes(s32 count, u32 unit) {
    if (count < 0) return 0xFFFFFFFFu;
    u64 bytes = (u64)(u32)count * unit;
    return bytes > 0xFFFFFFF0u ? 0xFFFFFFFFu : (u32)bytes;
}

void *dynAllocateVertices(s32 count) { return dynTake(dynBytes(count, DYN_VERTEX_BYTES), "vertices"); }

Mtx *dynAllocateMatrix(void) { return (Mtx *)dynTake(sizeof(Mtx), "matrix"); }

void *dynAllocateLights(s32 count) { return dynTake(dynBytes(count, DYN_LIGHT_BYTES), "lights"); }

void *dynAllocate(u32 size) {
    u32 bytes = size > 0xFFFFFFF0u ? 0xFFFFFFFFu : (size + (DYN_ALIGN - 1)) & ~(u32)(DYN_ALIGN - 1);
    return dynTake(bytes, "block");
}

s32 dynGetFreeGfx(Gfx *gdl) {
    u8 *end = g_GfxBuffers[g_GfxActiveBufferIndex + 1];
    if (!end) return 0;
    return (s32)((end - (u8 *)gdl) / (s32)sizeof(Gfx));
}

s32 dynGetFreeGfx2(Gfx *gdl) {
    u8 *start = g_GfxBuffers[g_GfxActiveBufferIndex];
    u8 *end = g_GfxBuffers[g_GfxActiveBufferIndex + 1];
    if (!end) return 0;
    if (start && (u8 *)gdl > end) {
        sysFatalError("dyn: command area of buffer %d overrun: %u bytes of commands in %u bytes",
                      (int)g_GfxActiveBufferIndex, (u32)((u8 *)gdl - start), (u32)(end - start));
    }
    return dynGetFreeGfx(gdl);
}

s32 dynGetFreeVtx(void) {
    u8 *end = g_VtxBuffers[g_GfxActiveBufferIndex + 1];
    if (!end || !g_GfxMemPos) return 0;
    return (s32)(end - g_GfxMemPos);
}

// Makes sure the ring holds its slots; false when it could not be allocated.
static bool dynRingReserve(u32 need) {
    if (sRing && sRingCap >= need) return true;
    free(sRing);
    sRing = nullptr;
    sRingCap = 0;
    static int reported;
    u8 *p = (u8 *)portHeapAllocHigh(need, "dyn", "net-match frame ring", "frames stay in the stage bank", &reported);
    if (!p) return false;
    sRing = p;
    sRingCap = need;
    return true;
}

u8 *dynSwapBuffers(void) {
    g_GfxRequestedDisplayList = 0;
    g_GfxActiveBufferIndex ^= 1;
    s32 i = g_GfxActiveBufferIndex;

    if (portNetMatchActive() && sOwnGfx[0]) {
        // Rollback re-draws past frames, so a net match keeps sixteen
        // frames of memory instead of two.
        if (sRingAt < 0) {
            sRingGfx = (u32)(sOwnGfx[1] - sOwnGfx[0]);
            sRingVtx = (u32)(sOwnVtx[1] - sOwnVtx[0]);
            u64 need = ((u64)sRingGfx + sRingVtx) * DYN_RING_SLOTS;
            if (need <= 0xFFFFFFF0u && dynRingReserve((u32)need)) sRingAt = 0;
        } else {
            sRingAt = (sRingAt + 1) % DYN_RING_SLOTS;
        }
        if (sRingAt >= 0) {
            u8 *slot = sRing + (u32)sRingAt * (sRingGfx + sRingVtx);
            g_GfxBuffers[i] = slot;
            g_GfxBuffers[i + 1] = slot + sRingGfx;
            g_VtxBuffers[i] = slot + sRingGfx;
            g_VtxBuffers[i + 1] = slot + sRingGfx + sRingVtx;
        }
    } else if (sRingAt >= 0) {
        memcpy(g_GfxBuffers, sOwnGfx, sizeof sOwnGfx);
        memcpy(g_VtxBuffers, sOwnVtx, sizeof sOwnVtx);
        sRingAt = -1;
    }

    g_GfxMemPos = g_VtxBuffers[i];
    return g_GfxMemPos;
}

void portDynAuditFrameEnd(Gfx *gdlEnd) {
    if (!portRoomAuditEnabled() || !sOwnGfx[0]) return;
    s32 i = g_GfxActiveBufferIndex;
    s32 g = (s32)(sOwnGfx[1] - sOwnGfx[0]);
    s32 v = (s32)(sOwnVtx[1] - sOwnVtx[0]);
    s32 gfxUse = (s32)((u8 *)gdlEnd - g_GfxBuffers[i]);
    s32 vtxUse = (s32)(g_GfxMemPos - g_VtxBuffers[i]);
    sAuditFrames++;
    if (gfxUse > sAuditHiGfx) sAuditHiGfx = gfxUse;
    if (vtxUse > sAuditHiVtx) sAuditHiVtx = vtxUse;
    if (gfxUse >= g - DYN_AUDIT_NEAR_FULL || vtxUse >= v - DYN_AUDIT_NEAR_FULL) {
        fprintf(stderr, "roomaudit: *** DYN POOL NEAR-FULL gfx=%d/%d vtx=%d/%d f=%u\n", gfxUse, g, vtxUse, v,
                sAuditFrames);
        fflush(stderr);
    }
    if (sAuditFrames % DYN_AUDIT_REPORT_FRAMES == 0) {
        fprintf(stderr, "roomaudit: dyn usage gfx=%d/%d (hi %d) vtx=%d/%d (hi %d)\n", gfxUse, g, sAuditHiGfx, vtxUse, v,
                sAuditHiVtx);
        fflush(stderr);
    }
}

static bool dynInRange(const void *p, const u8 *start, const u8 *end) {
    return start && (const u8 *)p >= start && (const u8 *)p < end;
}

bool portIsDynVertexPointer(const void *p) {
    return dynInRange(p, sRing, sRing + sRingCap) || dynInRange(p, sOwnVtx[0], sOwnVtx[2]);
}

bool portDynFrameMemory(const void *p) {
    return dynInRange(p, sRing, sRing + sRingCap) || dynInRange(p, sOwnGfx[0], sOwnGfx[2]) ||
           dynInRange(p, sOwnVtx[0], sOwnVtx[2]);
}

void portDynHoles(void (*hole)(void *start, u32 size)) {
    if (!hole || !sOwnGfx[0]) return;
    hole(sOwnGfx[0], (u32)(sOwnGfx[2] - sOwnGfx[0]));
    hole(sOwnVtx[0], (u32)(sOwnVtx[2] - sOwnVtx[0]));
}

void portDynRingHoles(void (*hole)(void *start, u32 size)) {
    hole(&sRingAt, sizeof sRingAt);
    if (sRing) hole(sRing, sRingCap);
}

void dynRemovedFunc(void) {}

s32 dynCalculateMembarLength(const char *text) { return (s32)strlen(text); }

// The memory bars are a debug display that never shows.
s32 dynDrawMembars(Gfx *) { return dynCalculateMembarLength(membars_string2); }
