// The static texture words: the 17 global display lists and the 32 static
// image tables. Loading rewrites their texture numbers into data addresses;
// texReset puts the numbers back at every stage load from a snapshot taken
// the first time.
#include <string.h>

#include "game/model/image.h"
#include "game/model/image_static_data.h"
#include "port_mem.h"

// ---- the image tables ----

static sImageTableEntry sGeneric[1], sImpact[20], sSmoke[6], sScattered[5];
static sImageTableEntry sFlare[5][1], sAmmo[14][1], sCrosshair[1], sCrosshair2[1], sGlass[2];
// Each array needs at least as many entries as the count in its kImgStaticRuns row, because
// imgsBuild fills it by that count.
static sImageTableEntry sMonitor[50], sSkyWater[3], sFolder[6], sRadar[1], sMpChar[64], sMpStage[MPSTAGESEL_IMAGE_COUNT];

// Indexed in step with kImgStaticRuns, so the order must be that of ImgStaticTableId. Swapping two
// entries would give their images each other's numbers and sizes.
static sImageTableEntry *const sTables[IMGS_TABLE_COUNT] = {
    sGeneric,    sImpact,    sSmoke,    sScattered, sFlare[0],  sFlare[1],  sFlare[2],  sFlare[3],
    sFlare[4],   sAmmo[0],   sAmmo[1],  sAmmo[2],   sAmmo[3],   sAmmo[4],   sAmmo[5],   sAmmo[6],
    sAmmo[7],    sAmmo[8],   sAmmo[9],  sAmmo[10],  sAmmo[11],  sAmmo[12],  sAmmo[13],  sCrosshair,
    sCrosshair2, sGlass,     sMonitor,  sSkyWater,  sFolder,    sRadar,     sMpChar,    sMpStage,
};

// These pointers stay null until texStaticPointTables has run.
sImageTableEntry *genericimage, *impactimages, *explosion_smokeimages, *scattered_explosions;
sImageTableEntry *flareimage1, *flareimage2, *flareimage3, *flareimage4, *flareimage5;
sImageTableEntry *ammoimages[14];
sImageTableEntry *crosshairimage, *crosshairimage2, *glassoverlayimages, *monitorimages, *skywaterimages;
sImageTableEntry *mainfolderimages, *mpradarimage, *mpcharselimages, *mpstageselimages;

// ---- the global display lists ----

#define IMGS_DL_WORDS (2 * (2 * IMGS_GLOBAL_DL_SHORT + 15 * IMGS_GLOBAL_DL_LONG))
// Room for all lists back to back: 2 * 15 + 15 * 21 = 345 commands. The macro counts two words for
// each command, hence the halving.
static Gfx sGlobalDlBlock[IMGS_DL_WORDS / 2];
Gfx *g_ImgGlobalDls[IMG_GLOBAL_DL_COUNT];

u8 *pGlobalimagetable;
u32 globalbank_rdram_offset;

static s32 sBuilt;
// Null until texStaticRestore first succeeds, which is also how that function tells its first call
// from later ones.
static u8 *sSnapshot;

// One global list: the set-up of a 32 x 32 RGBA16 texture on tile 0, no-ops
// up to its length, the end command.
static void imgsWriteGlobalDl(Gfx *dl, s32 cmds, u32 texnum) {
    static const Gfx head[] = {
        {0xE7000000u, 0},          {0xBA001402u, 0},          {0xB900031Du, 0x00552078u},
        {0xFC121824u, 0xFF33FFFFu}, {0xBB000001u, 0xFFFFFFFFu}, {0xFD100000u, 0},
        {0xF5100000u, 0x07000000u}, {0xE6000000u, 0},          {0xF3000000u, 0x073FF100u},
        {0xE7000000u, 0},          {0xF5101000u, 0x00014050u}, {0xF2000000u, 0x0007C07Cu},
    };
    const s32 n = (s32)(sizeof head / sizeof head[0]);
    // The 12 set-up commands are followed by no-ops up to the last place: 2 of them in a list of
    // 15, 8 in a list of 21.
    for (s32 i = 0; i < cmds - 1; i++) dl[i] = i < n ? head[i] : Gfx{0, 0};
    // Command 5 is the one that sets the texture image, and its second word carries the texture
    // number in the low half: 495 gives 0xABCD01EF. This has to follow the loop, which writes 0
    // there.
    dl[5].w1 = 0xABCD0000u | texnum;
    dl[cmds - 1] = Gfx{0xB8000000u, 0};
}

static void imgsBuild(void) {
    for (s32 t = 0; t < IMGS_TABLE_COUNT; t++) {
        const ImgStaticRun &r = kImgStaticRuns[t];
        for (s32 i = 0; i < r.count; i++) {
            sImageTableEntry *e = &sTables[t][i];
            // Clears the fields the row does not supply, so they start as 0.
            memset(e, 0, sizeof *e);
            e->texturenum = (u32)r.first + (u32)i;
            e->width = r.width;
            e->height = r.height;
            e->level = r.level;
            e->format = r.format;
            e->depth = r.depth;
        }
    }
    Gfx *at = sGlobalDlBlock;
    for (s32 k = 0; k < IMG_GLOBAL_DL_COUNT; k++) {
        const s32 cmds = (k == 0 || k == IMG_GLOBAL_DL_COUNT - 1) ? IMGS_GLOBAL_DL_SHORT : IMGS_GLOBAL_DL_LONG;
        g_ImgGlobalDls[k] = at;
        // The lists name consecutive textures, 495 for the first to 511 for the last.
        imgsWriteGlobalDl(at, cmds, (u32)(IMGS_GLOBAL_DL_FIRST_TEX + k));
        at += cmds;
    }
    sBuilt = 1;
}

// The 49 spans the snapshot covers, in a fixed order.
struct ImgsSpan {
    void *at;
    u32 bytes;
};

static s32 imgsSpans(ImgsSpan *out) {
    s32 n = 0;
    for (s32 k = 0; k < IMG_GLOBAL_DL_COUNT; k++) {
        // The lengths must be chosen exactly as in imgsBuild, or the snapshot would cover the
        // wrong part of the block.
        const s32 cmds = (k == 0 || k == IMG_GLOBAL_DL_COUNT - 1) ? IMGS_GLOBAL_DL_SHORT : IMGS_GLOBAL_DL_LONG;
        out[n++] = {g_ImgGlobalDls[k], (u32)cmds * (u32)sizeof(Gfx)};
    }
    for (s32 t = 0; t < IMGS_TABLE_COUNT; t++) {
        out[n++] = {sTables[t], (u32)kImgStaticRuns[t].count * (u32)sizeof(sImageTableEntry)};
    }
    return n;
}

// The first successful call only records the words and later calls copy them back. It must
// therefore come before anything rewrites the texture numbers, or the rewritten values would be
// what is restored from then on. Returns 0 only when the snapshot cannot be allocated, in which
// case the next call tries again.
s32 texStaticRestore(void) {
    if (!sBuilt) imgsBuild();
    ImgsSpan spans[IMG_GLOBAL_DL_COUNT + IMGS_TABLE_COUNT];
    const s32 n = imgsSpans(spans);
    u32 total = 0;
    for (s32 i = 0; i < n; i++) total += spans[i].bytes;
    if (!sSnapshot) {
        sSnapshot = (u8 *)portAllocHigh(total);
        if (!sSnapshot) return 0;
        u32 at = 0;
        for (s32 i = 0; i < n; i++) {
            memcpy(sSnapshot + at, spans[i].at, spans[i].bytes);
            at += spans[i].bytes;
        }
        return 1;
    }
    // Walks the spans in the same order as the copy above, since the snapshot stores no sizes or
    // offsets of its own.
    u32 at = 0;
    for (s32 i = 0; i < n; i++) {
        memcpy(spans[i].at, sSnapshot + at, spans[i].bytes);
        at += spans[i].bytes;
    }
    return 1;
}

void texStaticPointTables(void) {
    // Building on demand lets this run before or after texStaticRestore. It sets only the pointers
    // and leaves the entries as they are.
    if (!sBuilt) imgsBuild();
    genericimage = sGeneric;
    impactimages = sImpact;
    explosion_smokeimages = sSmoke;
    scattered_explosions = sScattered;
    flareimage1 = sFlare[0];
    flareimage2 = sFlare[1];
    flareimage3 = sFlare[2];
    flareimage4 = sFlare[3];
    flareimage5 = sFlare[4];
    for (s32 i = 0; i < 14; i++) ammoimages[i] = sAmmo[i];
    crosshairimage = sCrosshair;
    crosshairimage2 = sCrosshair2;
    glassoverlayimages = sGlass;
    monitorimages = sMonitor;
    skywaterimages = sSkyWater;
    mainfolderimages = sFolder;
    mpradarimage = sRadar;
    mpcharselimages = sMpChar;
    mpstageselimages = sMpStage;
}
