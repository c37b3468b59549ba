// Where each hat kind sits on each head that can wear one (heads 42-69, hat
// kinds 0-5 in get_hat_model's order: beret, bird, peaked, helmet, furry,
// moon), in head units, and how it is stretched along each axis. The table
// is the game's own and lies in the cartridge's code data; the program finds
// it by its telling rows (chrhat_table.h) rather than by a fixed address,
// each time an image's tables are applied (romdataApplyTablesTo).
#include "game/chr/chrtick.h"

#include "port_console.h"

#include <math.h>
#include <string.h>

static_assert(sizeof(headHat) == CHR_HAT_ROW_BYTES, "a hat row is six floats");
static_assert(CHR_HAT_ROWS == 168, "six rows for each of 28 heads");

// How far the telling rows may stray from their figures, which are given to
// four decimal places.
#define CHR_HAT_TELLING_TOLERANCE 0.00006f
// A row that places a hat further than this from the head's hat switch (in
// head units) or stretches it beyond this is not a hat table's.
#define CHR_HAT_OFFSET_MAX 16.0f
#define CHR_HAT_SIZE_MAX 16.0f

headHat g_HeadHatOffsets[CHR_HAT_ROWS];
static bool s_HatRowsSet;

static void hatPutRow(headHat *row, const float v[CHR_HAT_ROW_FLOATS]) { memcpy(row, v, sizeof *row); }

// What is known without the cartridge: head 42's two rows; every other hat
// sits as modelled.
static void hatPutBuiltIn(void) {
    for (headHat &r : g_HeadHatOffsets) hatPutRow(&r, kChrHatAsModelled);
    hatPutRow(&g_HeadHatOffsets[CHR_HAT_TELLING_BERET_ROW], kChrHatTellingBeret);
    s_HatRowsSet = true;
}

static f32 hatBeFloat(const u8 *p) {
    const u32 v = (u32)p[0] << 24 | (u32)p[1] << 16 | (u32)p[2] << 8 | p[3];
    f32 f;
    memcpy(&f, &v, sizeof f);
    return f;
}

static bool hatRowIs(const u8 *p, const float want[CHR_HAT_ROW_FLOATS]) {
    for (s32 k = 0; k < CHR_HAT_ROW_FLOATS; k++)
        if (!(fabsf(hatBeFloat(p + 4 * k) - want[k]) <= CHR_HAT_TELLING_TOLERANCE)) return false;
    return true;
}

static bool hatRowPlausible(const u8 *p) {
    for (s32 k = 0; k < CHR_HAT_ROW_FLOATS; k++) {
        const f32 f = hatBeFloat(p + 4 * k);
        if (!isfinite(f)) return false;
        if (k < 3 ? fabsf(f) > CHR_HAT_OFFSET_MAX : (f <= 0.0f || f > CHR_HAT_SIZE_MAX)) return false;
    }
    return true;
}

s32 chrHatTableFind(const u8 *cdata, u32 size) {
    if (!cdata || size < CHR_HAT_TABLE_BYTES) return -1;
    for (u32 at = 0; at + CHR_HAT_TABLE_BYTES <= size; at += 4) {
        const u8 *t = cdata + at;
        if (!hatRowIs(t + CHR_HAT_TELLING_BERET_ROW * CHR_HAT_ROW_BYTES, kChrHatTellingBeret) ||
            !hatRowIs(t + CHR_HAT_TELLING_CAP_ROW * CHR_HAT_ROW_BYTES, kChrHatAsModelled))
            continue;
        bool plausible = true;
        for (s32 r = 0; r < CHR_HAT_ROWS && plausible; r++) plausible = hatRowPlausible(t + r * CHR_HAT_ROW_BYTES);
        if (plausible) return (s32)at;
    }
    return -1;
}

bool chrHatTableServe(const u8 *cdata, u32 size) {
    const s32 at = chrHatTableFind(cdata, size);
    if (at < 0) {
        hatPutBuiltIn();
        portConLogf("qv: romdata: no head hat table in the code data - hats other than head 42's sit as modelled\n");
        return false;
    }
    for (s32 r = 0; r < CHR_HAT_ROWS; r++) {
        float v[CHR_HAT_ROW_FLOATS];
        for (s32 k = 0; k < CHR_HAT_ROW_FLOATS; k++) v[k] = hatBeFloat(cdata + at + r * CHR_HAT_ROW_BYTES + 4 * k);
        hatPutRow(&g_HeadHatOffsets[r], v);
    }
    s_HatRowsSet = true;
    portConLogf("qv: romdata: head hat table served from the ROM (code data 0x%X, %d rows)\n", (unsigned)at,
                CHR_HAT_ROWS);
    return true;
}

const headHat *chrHatRow(s32 head, s32 kind) {
    if (!s_HatRowsSet) hatPutBuiltIn();
    if (head < CHR_HAT_HEAD_FIRST || head > CHR_HAT_HEAD_LAST || kind < 0 || kind >= CHR_HAT_KINDS) return nullptr;
    return &g_HeadHatOffsets[(head - CHR_HAT_HEAD_FIRST) * CHR_HAT_KINDS + kind];
}
