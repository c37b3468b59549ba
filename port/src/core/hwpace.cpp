// The console-speed model: cartridge reads, texture decodes and stage set-up
// costed by linear formulas fitted on the console, and the renderer's frame
// work turned into a number of video fields.
#include "port_hwpace.h"
#include "port_settings.h"

#include "game/core/frametiming.h"
#include "game/menu/menu.h"
#include "game/player/player.h"
#include "game/input/ramrom.h"
#include "gfx/gfx_hwload.h"
#include "port_console.h"
#include "port_env.h"
#include "romdata.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#define HW_FIELD_MS 16.666666
#define HW_FRAME_BASE_MS 13.174978
// Caps the renderer's share of a frame only; load cost is added after the cap.
#define HW_FRAME_MAX_MS 100.0
#define HW_SETUP_BASE_US 12280.0
#define HW_TEX_UNKNOWN_US_PER_BYTE 5.57
#define HW_BG_HEADER_BYTES 64u
#define HW_BG_PRIMARY_PTR_OFS 24u
#define HW_SUMMARY_FRAMES 60

// Work counts of one stage load: zeroed by portHwLoadStageBegin, weighted into a set-up time by
// portHwLoadStageLoaded.
uint32_t g_PortHwWork[HW_WORK_COUNTERS];

// Load scale: -1 until QV_HWLOAD / QV_HWLOAD_SCALE are read.
static float sHwLoadScale = -1.0f;
static int32_t sHwLoadDbg;
// Frame scale: -1 until QV_HWSCALE is read; the frame debug flag with it.
static float sHwFrameScale = -1.0f;
static int32_t sHwFrameDbg;

// Milliseconds charged but not yet spent. Either the next new frame in portHwPaceFields or the end
// of a stage load takes the whole sum and zeroes it.
static float sHwLoadMs;
static int32_t sHwInStageLoad;
static uint32_t sHwStageRomBytes;
static float sHwStageLoadMs;
// Nesting depth, not a flag: charges that yield to it stay off until each suppressing call is
// undone.
static int32_t sHwLoadSuppress;

// Decode cost in unscaled microseconds by texture number, kept so portHwNoteTexture can charge it
// again without the texture's details.
static float sTexCostUs[HW_TEX_COST_SLOTS];
// Details of the texture recorded last; hwTexCostUs reads these rather than taking them as
// arguments.
static uint8_t sTexInfoFmt;
static int32_t sTexInfoW, sTexInfoH;
static uint8_t sTexInfoMethod;
static int32_t sTexInfoCols;
static uint8_t sTexInfoImages;

// Channels and bytes per channel entry of the game's texture formats.
static const uint8_t channels[HW_TEX_FORMATS] = {4, 3, 3, 3, 2, 2, 1, 1, 1, 1, 1, 1, 1};
static const uint16_t chansize[HW_TEX_FORMATS] = {256, 32, 256, 32, 256, 16, 8, 256, 16, 256, 16, 256, 16};

// Frame number that sHwLastFields was worked out for, so repeated calls within a frame agree.
static uint32_t sHwLastFrame;
static int32_t sHwLastFields = HW_PACE_MIN_FIELDS;
static uint32_t sHwSumFrames;
static uint32_t sHwSumFields;

// --- Switches ------------------------------------------------------------------

static float hwParseFloat(const char *name, const char *text, float fallback) {
    char *end = nullptr;
    float v = strtof(text, &end);
    // Only text with no leading number is refused; "2x" still gives 2.
    if (end == text) {
        portConLogf("qv: hwload: %s=%s is not a number - using %.1f\n", name, text, (double)fallback);
        return fallback;
    }
    return v;
}

static void hwReadLoadScale(void) {
    // A scale of zero or more means the environment was read, so changing a variable later has no
    // effect until the reset.
    if (sHwLoadScale >= 0.0f) return;
    const char *load = portEnvGet("QV_HWLOAD");
    const char *scale = portEnvGet("QV_HWLOAD_SCALE");
    // QV_HWLOAD starting with '0' wins over any QV_HWLOAD_SCALE.
    if (load && load[0] == '0') {
        sHwLoadScale = 0.0f;
    } else if (scale) {
        sHwLoadScale = hwParseFloat("QV_HWLOAD_SCALE", scale, 1.0f);
        // The negated test also catches NaN. A negative value left here would look unread and be
        // parsed again on every call.
        if (!(sHwLoadScale >= 0.0f)) sHwLoadScale = 0.0f;
    } else {
        sHwLoadScale = 1.0f;
    }
    const char *dbg = portEnvGet("QV_HWDBG");
    sHwLoadDbg = dbg && dbg[0] == '2';
}

static void hwReadFrameScale(void) {
    if (sHwFrameScale >= 0.0f) return;
    const char *scale = portEnvGet("QV_HWSCALE");
    sHwFrameScale = scale ? hwParseFloat("QV_HWSCALE", scale, 1.0f) : 1.0f;
    // Zero falls back to 1 here, unlike the load scale, where zero turns the charges off.
    if (!(sHwFrameScale > 0.0f)) sHwFrameScale = 1.0f;
    sHwFrameDbg = portEnvGet("QV_HWDBG") != nullptr;
}

int portHwDbg(void) {
    // The debug flag is set along with the frame scale, so that must be read first.
    hwReadFrameScale();
    return sHwFrameDbg;
}

// --- The flag ------------------------------------------------------------------

s32 portTickHwPaceFlag;

void portTickSetHwPace(s32 on) { portTickHwPaceFlag = on ? 1 : 0; }
bool portTickHwPace(void) { return portHwPaceEffective(); }

// The flag is only a request: pacing also stops while either ramrom flag is set, outside a running
// stage and while the watch menu is up.
bool portHwPaceEffective(void) {
    if (!portTickHwPaceFlag) return false;
    if (get_is_ramrom_flag() || get_recording_ramrom_flag()) return false;
    return portStageRunning() && !portWatchMenuUp();
}

static bool hwClassicHitches(void) { return portClassicHitches() != 0; }

// Every charge needs the scale read, the pace effective and classic hitches.
static bool hwChargeAllowed(void) {
    // Read before anything is charged, or hwCharge would multiply by the unread marker -1. It also
    // sets sHwLoadDbg for the callers' log tests.
    hwReadLoadScale();
    return portHwPaceEffective() && hwClassicHitches();
}

// Adds a cost in us; the charged milliseconds.
static float hwCharge(double us) {
    float ms = (float)(us * 0.001 * (double)sHwLoadScale);
    sHwLoadMs += ms;
    return ms;
}

// --- Loads -------------------------------------------------------------------------

void portHwChargeLoad(uint32_t romBytes, int compressed, int yieldToModel) {
    if (!hwChargeAllowed()) return;
    // Callers passing yieldToModel as 0 are charged even while suppression is on.
    if (yieldToModel && sHwLoadSuppress > 0) return;
    if (romBytes == 0) return;
    double b = romBytes;
    // At scale 1, 10000 uncompressed bytes cost 2025 + 174 = 2199 us, about 2.2 ms.
    double us = 0.2025 * b + 174.0;
    // Unpacking has its own fit inside a stage load: 10000 bytes add 13254 us there and 15116 us
    // elsewhere.
    if (compressed) us += sHwInStageLoad ? 1.254 * b + 714.0 : 1.479 * b + 326.0;
    // These bytes are weighted a second time in the set-up formula of portHwLoadStageLoaded.
    if (sHwInStageLoad) sHwStageRomBytes += romBytes;
    float ms = hwCharge(us);
    if (sHwLoadDbg) portConLogf("qv: hwload: %u bytes%s -> %.2f ms\n", romBytes, compressed ? " (1172)" : "", (double)ms);
}

void portHwChargeFile(int index) {
    if (!portHwPaceEffective() || !romdataLoaded()) return;
    const romfile *row = romdataFile(index);
    if (!row) return;
    // Needed before the log test, since portHwChargeLoad would read the debug flag only after it.
    hwReadLoadScale();
    if (sHwLoadDbg) portConLogf("qv: hwload: file %s\n", row->name ? row->name : "");
    portHwChargeLoad(row->size, row->compressed, 1);
}

// Returns the change asked for, 1 or -1. A surplus release leaves the depth at zero but still
// returns -1.
int portHwLoadSuppress(int on) {
    if (on) {
        sHwLoadSuppress++;
        return 1;
    }
    if (sHwLoadSuppress > 0) sHwLoadSuppress--;
    return -1;
}

// --- Textures ----------------------------------------------------------------------

void portHwTexInfo(int format, int width, int height, int method, int numcolours, int numimages) {
    // Must run before portHwTexDecoded for the same texture, as the cost is computed from whatever
    // was recorded last.
    sTexInfoFmt = (uint8_t)format;
    sTexInfoW = width;
    sTexInfoH = height;
    sTexInfoMethod = (uint8_t)method;
    sTexInfoCols = numcolours;
    sTexInfoImages = (uint8_t)numimages;
}

// The decode cost in us of the recorded texture.
static double hwTexCostUs(int zlib, int lod, int explicitlods) {
    int method = sTexInfoMethod;
    double cols = 0.0;
    if (zlib || method == 5 || method == 6 || method == 7) cols = sTexInfoCols;
    // An unknown format counts as one channel with no channel entries; format 0 gives 4 channels
    // and 4 * 256 = 1024 entries.
    double b = 1.0, chs = 0.0;
    if (sTexInfoFmt < HW_TEX_FORMATS) {
        b = channels[sTexInfoFmt];
        chs = (double)chansize[sTexInfoFmt] * b;
    }
    double px = (double)sTexInfoW * (double)sTexInfoH;
    double img = 1.0, pxT = px;
    // With no image count the texture is one full-size image. Otherwise each further image has a
    // quarter of the pixels: 64x64 with 3 images gives 4096 + 1024 + 256 = 5376.
    if (sTexInfoImages > 0) {
        img = sTexInfoImages;
        pxT = 0.0;
        double f = 1.0;
        for (int i = 0; i < sTexInfoImages; i++, f *= 0.25) pxT += px * f;
    }
    double sum = 0.0;
    // Pixels of the smaller levels when they are not supplied explicitly. The count includes the
    // base, so 32x32 with lod 3 adds 256 + 64 = 320. Only the zlib formula uses this sum.
    if (explicitlods == 0 && lod >= 2) {
        double f = 0.25;
        for (int k = 1; k < lod; k++, f *= 0.25) sum += px * f;
    }
    // The zlib formula applies whatever the recorded method is.
    if (zlib)
        return pxT * 0.695 + img * 0.12989 * chs + 431.7 * img + 705.2 + 0.036446 * sum * cols + sum * 0.34475 +
               cols * 1.0073;
    switch (method) {
    case 2: return pxT * 1.5286 * b;
    case 3: return pxT * 2.0763 * b;
    case 4: return 296.54 * img + 242.77 + img * 0.88427 * chs + 0.066697 * pxT + pxT * 0.28819 * b;
    case 5: return img * 2.1592 * chs + pxT * 0.22146 * b;
    case 6: return img * 10.639 * chs + 421.47 + 0.47622 * pxT + pxT * 0.83235 * b;
    case 7: return pxT * 0.39231 + 423.22 * img + cols * 8.5952 * img;
    case 8:
    case 9: return img * 26.111 * chs + 5422.0 + 1.1202 * pxT + pxT * 0.57923 * b;
    default: return pxT * 0.22146 * b;
    }
}

void portHwTexDecoded(int texnum, int zlib, int lod, int explicitlods) {
    if (!hwChargeAllowed()) return;
    double us = hwTexCostUs(zlib, lod, explicitlods);
    // Stored before the suppression test, so a decode that is not charged now still leaves its
    // cost for portHwNoteTexture.
    if (texnum >= 0 && texnum < HW_TEX_COST_SLOTS) sTexCostUs[texnum] = (float)us;
    if (sHwInStageLoad) g_PortHwWork[HW_WORK_TEXTURES]++;
    if (sHwLoadSuppress > 0) return;
    float ms = hwCharge(us);
    if (sHwLoadDbg)
        portConLogf("qv: hwload: texture %d method %d %dx%d -> %.2f ms decode\n", texnum, sTexInfoMethod, sTexInfoW,
                    sTexInfoH, (double)ms);
}

void portHwNoteTexture(int texnum, uint32_t romBytes) {
    // Suppression is tested here because hwCharge itself does not look at it, and the decode part
    // below goes straight there.
    if (!hwChargeAllowed() || sHwLoadSuppress > 0) return;
    portHwChargeLoad(romBytes, 0, 1);
    double us = 0.0;
    if (texnum >= 0 && texnum < HW_TEX_COST_SLOTS) us = sTexCostUs[texnum];
    // No remembered cost, or a number outside the table: estimate from the size, so 1000 bytes
    // count as 5570 us of decoding on top of the read.
    if (us <= 0.0) us = (double)romBytes * HW_TEX_UNKNOWN_US_PER_BYTE;
    hwCharge(us);
}

// --- Background headers ------------------------------------------------------------

static bool hwReadBe32(const uint8_t *rom, uint32_t romSize, uint32_t at, uint32_t *out) {
    // Comparing the offset first keeps the subtraction from wrapping below zero.
    if (at > romSize || romSize - at < 4) return false;
    *out = (uint32_t)rom[at] << 24 | (uint32_t)rom[at + 1] << 16 | (uint32_t)rom[at + 2] << 8 | rom[at + 3];
    return true;
}

void portHwNoteBgHeader(int bgIndex) {
    if (!portHwPaceEffective() || !romdataLoaded()) return;
    const romfile *row = romdataFile(bgIndex);
    uint32_t romSize = 0;
    const uint8_t *rom = romdataRom(&romSize);
    if (!row || !rom) return;
    // The header is charged before its contents are checked, so a malformed one still costs this
    // read.
    portHwChargeLoad(HW_BG_HEADER_BYTES, 0, 0);
    // Every read stays inside both the file and the image.
    uint32_t word = 0;
    // The word at offset 4 holds a file offset in its low 24 bits; the size test keeps that word
    // inside the file.
    if (row->size < 8 || !hwReadBe32(rom, romSize, row->romofs + 4, &word)) return;
    uint32_t ptrOfs = (word & 0xFFFFFFu) + HW_BG_PRIMARY_PTR_OFS;
    if (ptrOfs > row->size || row->size - ptrOfs < 4) return;
    if (!hwReadBe32(rom, romSize, row->romofs + ptrOfs, &word)) return;
    // A zero field wraps to 0xFFFFFFFF here, and the size test below then rejects it.
    uint32_t primary = (word & 0xFFFFFFu) - 1u;
    // Read sizes go up to a multiple of 16: 1001 bytes are charged as 1008.
    if (primary < row->size) portHwChargeLoad((primary + 15u) & ~15u, 0, 0);
}

// --- Stage loads ----------------------------------------------------------------

void portHwNotePropdef(int type) {
    // Counts matter only between portHwLoadStageBegin and portHwLoadStageLoaded; calls at other
    // times are ignored.
    if (!sHwInStageLoad) return;
    switch (type) {
    case 9: g_PortHwWork[HW_WORK_GUARDS]++; break;
    case 1:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 10:
    case 11:
    case 12:
    case 13:
    case 17:
    case 20:
    case 21:
    case 36:
    case 39:
    case 40:
    case 41:
    case 42:
    case 43:
    case 45:
    case 47: g_PortHwWork[HW_WORK_OBJECTS]++; break;
    default: break;
    }
}

// Opens the window in which work is counted and the stage fit for compressed files applies.
// Pending milliseconds are not cleared, so they join this stage's total.
void portHwLoadStageBegin(void) {
    for (int i = 0; i < HW_WORK_COUNTERS; i++) g_PortHwWork[i] = 0;
    sHwStageRomBytes = 0;
    sHwInStageLoad = 1;
}

void portHwLoadStageLoaded(void) {
    sHwInStageLoad = 0;
    hwReadLoadScale();
    // Starts from the reads and decodes already charged, which carry the load scale; the set-up
    // time is scaled separately below.
    double total = sHwLoadMs;
    if (portHwPaceEffective() && hwClassicHitches()) {
        const uint32_t *w = g_PortHwWork;
        double us = w[0] * 70.47 + w[1] * 0.7923 + w[2] * 222.17 + w[3] * 11.686 + w[4] * 19.025 + w[5] * 34.22 +
                    w[6] * 0.675 + w[7] * 1.099 + HW_SETUP_BASE_US + w[8] * 692.6 + w[9] * 827.8 + w[10] * 520.3 +
                    (double)sHwStageRomBytes * 370.9 / 1024.0;
        double setup = us * 0.001 * (double)sHwLoadScale;
        if (portHwDbg())
            portConLogf("qv: hwpace: stage load cart+decode %.1f ms, setup cpu %.1f ms (match %u/%u, nearest %u/%u/%u, "
                        "guards %u, objects %u, textures %u, cart %u KB)\n",
                        (double)sHwLoadMs, setup, w[0], w[1], w[2], w[3], w[4], w[HW_WORK_GUARDS],
                        w[HW_WORK_OBJECTS], w[HW_WORK_TEXTURES], sHwStageRomBytes / 1024u);
        total += setup;
    }
    // Emptied so that the first frame after the load does not show the same cost again as a hitch.
    sHwLoadMs = 0.0f;
    sHwStageLoadMs = (float)total;
    if (total > 0.0 && portHwDbg()) portConLogf("qv: hwpace: stage load %.1f ms\n", total);
}

// Hands the stage cost out once. With pacing not in effect the result is 0 and the stored cost is
// dropped, not kept for later.
float portHwTakeStageLoadMs(void) {
    float ms = portHwPaceEffective() ? sHwStageLoadMs : 0.0f;
    sHwStageLoadMs = 0.0f;
    return ms;
}

// --- Frames -------------------------------------------------------------------------

static double hwFrameMs(const PortHwLoad *l, uint32_t chrs) {
    // fill1 and the load count were fitted with coefficient 0.
    return HW_FRAME_BASE_MS + l->fill2 * 0.027856 * 0.001 + l->fillx * 0.050997 * 0.001 +
           l->fillr * 0.049921 * 0.001 + l->lbytes * 0.028149 * 0.001 + l->tris * 0.004372 + chrs * 0.152045;
}

// Neither scaled nor capped, unlike the pacing path: 2000 triangles and 10 chrs with no other work
// give 13.17 + 8.74 + 1.52 = 23.4 ms.
float portHwPredictMs(const PortHwLoad *load, uint32_t chrs) { return load ? (float)hwFrameMs(load, chrs) : 0.0f; }

int portHwPaceFields(void) {
    const PortHwLoad *l = &g_PortHwLoadLast;
    // Only a new frame number goes further, so pending load time is taken once per rendered frame
    // however often this is called.
    if (l->frame == sHwLastFrame) return sHwLastFields;
    hwReadFrameScale();
    double ms = hwFrameMs(l, g_PortHwChrsLast) * (double)sHwFrameScale;
    if (ms > HW_FRAME_MAX_MS) ms = HW_FRAME_MAX_MS;
    double load = sHwLoadMs;
    // The whole hitch goes to this one frame; whatever the field limit below cuts off is not
    // carried over.
    sHwLoadMs = 0.0f;
    // Rounds up to whole fields with 0.001 ms of slack, so an exact multiple does not spill over.
    // 20 ms plus a 31 ms load is 51 ms: 67.67 / 16.67 = 4.06, giving 4 fields.
    double f = floor((ms + load + HW_FIELD_MS - 0.001) / HW_FIELD_MS);
    // Limits are applied to the double first, so a huge load never reaches the conversion to int.
    int fields = f < HW_PACE_MIN_FIELDS ? HW_PACE_MIN_FIELDS : f > HW_PACE_MAX_FIELDS ? HW_PACE_MAX_FIELDS : (int)f;
    sHwLastFrame = l->frame;
    sHwLastFields = fields;
    if (sHwFrameDbg) {
        if (load > 0.0)
            portConLogf("qv: hwpace: load hitch %.1f ms -> frame %.1f ms, %d fields\n", load, ms + load, fields);
        sHwSumFrames++;
        sHwSumFields += (uint32_t)fields;
        // The mean covers only frames paced with debugging on, and starts afresh after each
        // summary.
        if (sHwSumFrames >= HW_SUMMARY_FRAMES) {
            portConLogf("qv: hwpace: %.1f ms -> %d fields (mean %.2f over %u frames) | f2 %u f1 %u fx %u fr %u loads "
                        "%u KB %u tris %u chrs %u\n",
                        ms, fields, (double)sHwSumFields / sHwSumFrames, sHwSumFrames, l->fill2, l->fill1, l->fillx,
                        l->fillr, l->loads, l->lbytes / 1024u, l->tris, g_PortHwChrsLast);
            sHwSumFrames = 0;
            sHwSumFields = 0;
        }
    }
    return fields;
}

// --- Test seams -------------------------------------------------------------------

float portHwPendingLoadMs(void) { return sHwLoadMs; }

float portHwTexCostUs(int texnum) { return texnum >= 0 && texnum < HW_TEX_COST_SLOTS ? sTexCostUs[texnum] : 0.0f; }

void portHwResetForTest(void) {
    portTickSetHwPace(0);
    // Back to the unread marker, so the next use reads the environment again.
    sHwLoadScale = -1.0f;
    sHwLoadDbg = 0;
    sHwFrameScale = -1.0f;
    sHwFrameDbg = 0;
    sHwLoadMs = 0.0f;
    sHwInStageLoad = 0;
    sHwStageRomBytes = 0;
    sHwStageLoadMs = 0.0f;
    sHwLoadSuppress = 0;
    for (int i = 0; i < HW_WORK_COUNTERS; i++) g_PortHwWork[i] = 0;
    for (int i = 0; i < HW_TEX_COST_SLOTS; i++) sTexCostUs[i] = 0.0f;
    portHwTexInfo(0, 0, 0, 0, 0, 0);
    // Taking the current frame number makes portHwPaceFields return the minimum until the renderer
    // reports another frame.
    sHwLastFrame = g_PortHwLoadLast.frame;
    sHwLastFields = HW_PACE_MIN_FIELDS;
    sHwSumFrames = 0;
    sHwSumFields = 0;
}

// Asking for the fields here can itself consume pending load time if the frame was not paced yet.
// The chrs printed are the caller's, while the field count uses g_PortHwChrsLast.
void portHwCalLine(int tick, unsigned chrs, int parts) {
    const PortHwLoad *l = &g_PortHwLoadLast;
    printf("qv: hwcal: t=%d fields=%d f1=%u f2=%u fx=%u fr=%u tris=%u loads=%u lbytes=%u draws=%u cmds=%u chrs=%u "
           "parts=%d frame=%u\n",
           tick, portHwPaceFields(), l->fill1, l->fill2, l->fillx, l->fillr, l->tris, l->loads, l->lbytes, l->draws,
           l->cmds, chrs, parts, l->frame);
}
