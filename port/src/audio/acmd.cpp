// Audio command-list executor: runs the synthesizer's command lists on the
// CPU over a model of the signal processor's 4 KB working memory (DMEM).
// Every access to the working memory is bounded by its 4160 bytes, whatever
// the command's counts say: a command that would reach past them is clipped,
// counted and logged the first time.
#include "audio_internal.h"
#include "port_audio.h"
#include "port_console.h"
#include "port_crash.h"

#include <string.h>

// Runs a list in two passes: portAcmdRun first checks the addresses of the whole list, then hands
// each command to runOne. Setup commands only record buffer offsets, counts, volumes, codebook and
// loop pointer in the statics below, and the processing commands read them, so the order within a
// list matters. Nothing resets these between lists. Samples are loaded into s_Dmem, worked on
// there and saved out, while decoder, resampler, envelope and filter history lives in caller
// memory that the command's second word points to.
u32 s_StatSkipped;

// The working memory with a guard block on each side, so tests can see that
// nothing outside it is ever written.
#define DMEM_GUARD 64
static struct {
    u8 lo[DMEM_GUARD];
    u8 dmem[PORT_DMEM_BYTES];
    u8 hi[DMEM_GUARD];
} s_DmemBlock;
#define s_Dmem (s_DmemBlock.dmem)

// Kept as received: the offsets are masked to 12 bits where they are used, so a start lies inside
// the working memory. s_BufCount is in bytes, and each command applies its own rounding.
static u16 s_BufIn, s_BufOut, s_BufCount;
static u16 s_MixMainR, s_MixAuxL, s_MixAuxR;
static s16 s_VolL, s_VolR, s_TgtL, s_TgtR;
static s32 s_RateL, s_RateR;
static s16 s_Dry, s_Wet;
// Room for 16 predictors: a frame header's predictor nibble reaches 15, and a
// codebook load fills at most the first 8; the rest stays zero.
#define ACMD_BOOK_LOAD_BYTES 256
// Each predictor takes 16 values: eight weights for the older history sample, then eight for the
// newer. cmdPolef takes its feedback coefficient from entry 8 of this same table.
static s16 s_Book[256];
// The pointer is kept, not the data, so the loop state must stay valid until the decode that reads
// it.
static const s16 *s_LoopState;

static int s_Clipped;     // the current command touched past the working memory
static u32 s_ClipCount;   // commands clipped so far
static int s_InsaneLogged; // the first rejected list was logged

// Resampling filter: 64 phases (the fraction's top 6 bits) of 4 Q15 taps for
// the input samples -1, 0, +1, +2; rows 32..63 mirror rows 31..0.
static const s16 kResampleHalf[32][4] = {
    {3129, 26285, 3398, -33},  {2873, 26262, 3679, -40},  {2630, 26212, 3981, -51},  {2398, 26139, 4292, -62},
    {2179, 26043, 4616, -74},  {1971, 25924, 4952, -86},  {1774, 25783, 5300, -99},  {1589, 25620, 5659, -113},
    {1414, 25437, 6030, -127}, {1249, 25234, 6411, -141}, {1095, 25012, 6801, -156}, {951, 24771, 7202, -171},
    {816, 24512, 7611, -186},  {691, 24235, 8030, -201},  {574, 23941, 8456, -216},  {466, 23631, 8890, -231},
    {367, 23305, 9331, -245},  {275, 22965, 9778, -259},  {192, 22609, 10232, -272}, {115, 22241, 10692, -284},
    {46, 21859, 11157, -296},  {-16, 21464, 11626, -307}, {-72, 21058, 12100, -316}, {-121, 20640, 12578, -325},
    {-165, 20212, 13059, -332}, {-203, 19774, 13543, -337}, {-236, 19326, 14029, -342}, {-263, 18870, 14517, -344},
    {-286, 18405, 15007, -345}, {-305, 17933, 15497, -344}, {-319, 17455, 15989, -342}, {-330, 16970, 16480, -337},
};

struct ResampleTable {
    s16 rows[64][4];
    constexpr ResampleTable() : rows() {
        for (int r = 0; r < 32; r++) {
            for (int k = 0; k < 4; k++) {
                rows[r][k] = kResampleHalf[r][k];
                // Mirroring reverses the taps as well as the row: row 0 {3129, 26285, 3398, -33}
                // gives row 63 {-33, 3398, 26285, 3129}.
                rows[63 - r][3 - k] = kResampleHalf[r][k];
            }
        }
    }
};
static constexpr ResampleTable s_ResampleTable;

u32 portAcmdClipCount(void) { return s_ClipCount; }
// Lets the next rejected list and the next clipped command be logged again; s_StatSkipped keeps
// its total.
void portAcmdTestRearm(void) {
    s_InsaneLogged = 0;
    s_ClipCount = 0;
}
u8 *portAcmdDmem(void) { return s_Dmem; }
u8 *portAcmdGuard(int hi, s32 *len) {
    *len = DMEM_GUARD;
    return hi ? s_DmemBlock.hi : s_DmemBlock.lo;
}
const s16 *portAcmdBook(void) { return s_Book; }
const s16 (*portAcmdResampleTable(void))[4] { return s_ResampleTable.rows; }

// --- Working-memory access ----------------------------------------------------------

static inline s16 rd16(s32 a) {
    if (a < 0 || a + 2 > PORT_DMEM_BYTES) {
        s_Clipped = 1;
        return 0;
    }
    s16 v;
    // Offsets come from the command and may be odd, so the sample is copied bytewise instead of
    // through an s16 pointer.
    memcpy(&v, s_Dmem + a, 2);
    return v;
}

static inline void wr16(s32 a, s16 v) {
    if (a < 0 || a + 2 > PORT_DMEM_BYTES) {
        s_Clipped = 1;
        return;
    }
    memcpy(s_Dmem + a, &v, 2);
}

static inline u8 rd8(s32 a) {
    if (a < 0 || a + 1 > PORT_DMEM_BYTES) {
        s_Clipped = 1;
        return 0;
    }
    return s_Dmem[a];
}

// The bytes of a transfer of n bytes at a that lie inside the working memory.
static inline s32 clipSpan(s32 a, s32 n) {
    // Checks the upper end only; callers pass a masked, non-negative offset. With 4160 bytes, a =
    // 4000 and n = 200 leaves 160.
    if (n > PORT_DMEM_BYTES - a) {
        s_Clipped = 1;
        n = PORT_DMEM_BYTES - a;
    }
    return n < 0 ? 0 : n;
}

static inline s16 clamp16(s64 v) { return (s16)(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }

// Q15 gain product; exactly 32768 (-32768 x -32768) becomes 32767.
static inline s32 gainMul(s32 a, s32 b) {
    s32 g = (a * b + 0x4000) >> 15;
    return g == 32768 ? 32767 : g;
}

// --- Commands ---------------------------------------------------------------------

static void cmdAdpcm(u8 flags, s16 *state) {
    // Each frame turns 9 input bytes into 16 samples (32 bytes), so the count is rounded up to
    // whole frames: 40 becomes 64, two frames. The 16 history samples go out first, and decoding
    // starts behind them.
    s32 in = s_BufIn & 0xFFF;
    s32 out = s_BufOut & 0xFFF;
    s32 nbytes = (s_BufCount + 31) & ~31;
    for (int i = 0; i < 16; i++) {
        s16 h = 0;
        // A_INIT wins over A_LOOP, and a loop start with no loop pointer set begins from silence.
        if (!(flags & A_INIT)) h = (flags & A_LOOP) ? (s_LoopState ? s_LoopState[i] : 0) : state[i];
        wr16(out + 2 * i, h);
    }
    s32 p = out + 32;
    s32 p1 = rd16(p - 2), p2 = rd16(p - 4);
    while (nbytes > 0) {
        u8 hdr = rd8(in++);
        s32 scale = hdr >> 4;
        const s16 *c0 = &s_Book[16 * (hdr & 15)];
        const s16 *c1 = c0 + 8;
        for (int g = 0; g < 2; g++) {
            s32 x[8];
            for (int b = 0; b < 4; b++) {
                u8 byte = rd8(in++);
                s32 hiN = byte >> 4, loN = byte & 15;
                // Nibbles are signed, -8 to 7. With scale 4, byte 0xF3 gives -16 and 48.
                // Multiplying avoids shifting a negative value.
                x[2 * b] = (hiN >= 8 ? hiN - 16 : hiN) * (1 << scale);
                x[2 * b + 1] = (loN >= 8 ? loN - 16 : loN) * (1 << scale);
            }
            s16 y[8];
            for (int j = 0; j < 8; j++) {
                // Codebook weights are in units of 1/2048, hence the matching factor on x and the
                // final shift by 11. p1 and p2 stay fixed for all eight samples; the inner loop
                // adds the effect of earlier residuals instead, for j = 2 c1[1] * x[0] + c1[0] *
                // x[1].
                s64 acc = (s64)c0[j] * p2 + (s64)c1[j] * p1 + (s64)x[j] * 2048;
                for (int k = 0; k < j; k++) acc += (s64)c1[j - 1 - k] * x[k];
                y[j] = clamp16(acc >> 11);
            }
            for (int j = 0; j < 8; j++) wr16(p + 2 * j, y[j]);
            p += 16;
            p2 = y[6];
            p1 = y[7];
        }
        nbytes -= 32;
    }
    // Reads the last 16 samples back from working memory, so samples clipped on the way out are
    // saved as zeros. With a count of 0 this returns the history just written.
    for (int i = 0; i < 16; i++) state[i] = rd16(p - 32 + 2 * i);
}

static void cmdResample(u8 flags, u16 pitch, s16 *state) {
    s32 start = s_BufIn & 0xFFF;
    // The four saved samples are placed directly before the new input, so the filter runs across
    // the seam between two buffers.
    s32 inBase = (start - 8) & 0xFFF;
    s16 tmp[16] = {};
    if (!(flags & A_INIT)) memcpy(tmp, state, sizeof tmp);
    // The fraction is stored in an s16; going through u16 restores values of 0x8000 and above.
    u32 f = (u16)tmp[4];
    for (int k = 0; k < 4; k++) wr16(inBase + 2 * k, tmp[k]);
    s32 out = s_BufOut & 0xFFF;
    s32 nout = ((s_BufCount + 15) & ~15) / 2;
    // Pitch 0x8000 gives a step of 0x10000, exactly one input sample per output sample; the
    // largest pitch gives just under two.
    u32 step = (u32)pitch * 2;
    s32 pos = 0; // in samples from inBase
    for (s32 i = 0; i < nout; i++) {
        const s16 *row = s_ResampleTable.rows[f >> 10];
        s32 acc = 0;
        // Each tap's product is rounded by itself before summing; rounding the sum once would give
        // different samples.
        for (int k = 0; k < 4; k++) acc += ((s32)rd16(inBase + 2 * (pos + k)) * row[k] + 0x4000) >> 15;
        wr16(out + 2 * i, clamp16(acc));
        f += step;
        pos += (s32)(f >> 16);
        f &= 0xFFFF;
    }
    state[4] = (s16)f;
    for (int k = 0; k < 4; k++) state[k] = rd16(inBase + 2 * (pos + k));
    // Splits the position into a multiple of eight and a remainder: pos 19 gives i = 3, pos 16 and
    // state[5] = -11. The eight samples from the rounded position are saved too.
    s32 i = pos & 7; // (in - start + 4) & 7, in samples
    pos -= i;
    state[5] = (s16)(i == 0 ? 0 : -8 - i);
    for (int k = 0; k < 8; k++) state[8 + k] = rd16(inBase + 2 * (pos + k));
}

static void cmdEnvmixer(u8 flags, PortEnvState *st) {
    s32 t[2], rate[2], tgt[2], voldry, volwet;
    // Volume registers are taken over at A_INIT only. A continued voice runs wholly from st, so a
    // volume command in between has no effect on it.
    if (flags & A_INIT) {
        t[0] = s_VolL * 65536;
        t[1] = s_VolR * 65536;
        // t is volume in 16.16 fixed point and the register's rate covers eight samples: 0x80000
        // becomes 0x10000, one volume step per sample.
        rate[0] = s_RateL >> 3;
        rate[1] = s_RateR >> 3;
        tgt[0] = s_TgtL;
        tgt[1] = s_TgtR;
        voldry = s_Dry;
        volwet = s_Wet;
    } else {
        for (int c = 0; c < 2; c++) {
            t[c] = st->t[c];
            rate[c] = st->rate[c];
            tgt[c] = st->tgt[c];
        }
        voldry = st->voldry;
        volwet = st->volwet;
    }
    s32 in = s_BufIn & 0xFFF;
    s32 dry[2] = {s_BufOut & 0xFFF, s_MixMainR & 0xFFF};
    s32 wet[2] = {s_MixAuxL & 0xFFF, s_MixAuxR & 0xFFF};
    s32 n = s_BufCount / 2;
    int aux = flags & A_AUX;
    for (s32 i = 0; i < n; i++) {
        s32 s = rd16(in + 2 * i);
        s32 vol[2];
        for (int c = 0; c < 2; c++) {
            s64 tt = (s64)t[c] + rate[c];
            s64 goal = (s64)tgt[c] * 65536;
            // Stops the ramp exactly on its target. A zero rate counts as downward, so a volume
            // below its target jumps there at once. As t stays between its old value and the goal,
            // narrowing it back to s32 loses nothing.
            if ((rate[c] > 0 && tt >= goal) || (rate[c] <= 0 && tt <= goal)) {
                tt = goal;
                rate[c] = 0;
            }
            t[c] = (s32)tt;
            vol[c] = t[c] >> 16;
        }
        for (int c = 0; c < 2; c++) {
            s32 g = gainMul(vol[c], voldry);
            s32 a = dry[c] + 2 * i;
            // Adds to what the buffer already holds, so voices accumulate; the buffers must be
            // cleared before the first one.
            wr16(a, clamp16(rd16(a) + ((g * s) >> 15)));
            if (aux) {
                g = gainMul(vol[c], volwet);
                a = wet[c] + 2 * i;
                wr16(a, clamp16(rd16(a) + ((g * s) >> 15)));
            }
        }
    }
    for (int c = 0; c < 2; c++) {
        st->t[c] = t[c];
        st->rate[c] = rate[c];
        st->tgt[c] = (s16)tgt[c];
    }
    st->voldry = (s16)voldry;
    st->volwet = (s16)volwet;
}

static void cmdMixer(s16 g, u32 w1) {
    s32 in = (w1 >> 16) & 0xFFF, out = w1 & 0xFFF;
    // Works in blocks of eight samples: a count of 100 bytes gives 56 samples.
    s32 n = ((s_BufCount + 15) / 2) & ~7;
    for (s32 i = 0; i < n; i++) {
        s32 o = rd16(out + 2 * i);
        s32 x = rd16(in + 2 * i);
        // The existing output is scaled by 32767/32768, not kept as is: 20000 mixed with silence
        // becomes 19999.
        wr16(out + 2 * i, clamp16(((s64)o * 32767 + (s64)x * g + 0x4000) >> 15));
    }
}

static void cmdInterleave(u32 w1) {
    s32 l = (w1 >> 16) & 0xFFF, r = w1 & 0xFFF;
    s32 out = s_BufOut & 0xFFF;
    // Runs from the end so the output may start at the left input's address: each write lands at
    // or above the left sample just read. The count is per channel, so the output takes twice as
    // many bytes.
    for (s32 i = s_BufCount / 2 - 1; i >= 0; i--) {
        s16 lv = rd16(l + 2 * i), rv = rd16(r + 2 * i);
        wr16(out + 4 * i, lv);
        wr16(out + 4 * i + 2, rv);
    }
}

static void cmdPolef(u8 flags, s16 g, s16 *state) {
    // The coefficient must have been put there by an earlier A_LOADADPCM. The filter works in
    // place on the input buffer and ignores s_BufOut.
    s32 fc = s_Book[8];
    s32 y = (flags & A_INIT) ? 0 : state[0];
    s32 a = s_BufIn & 0xFFF;
    for (s32 i = 0, n = s_BufCount / 2; i < n; i++) {
        s64 v = (s64)fc * y + (s64)g * rd16(a + 2 * i);
        // Gains are Q14. 0x1FFFFFFF >> 14 is 32767, so anything larger saturates before the shift.
        y = v > 0x1FFFFFFF ? 32767 : (s32)(v >> 14 < -32768 ? -32768 : v >> 14);
        wr16(a + 2 * i, (s16)y);
    }
    state[0] = (s16)y;
}

static void runOne(u32 w0, u32 w1) {
    u8 op = w0 >> 24;
    u8 flags = (w0 >> 16) & 0xFF;
    switch (op) {
    case A_ADPCM:
        cmdAdpcm(flags, (s16 *)(uintptr_t)w1);
        break;
    case A_CLEARBUFF: {
        u32 d = w0 & 0xFFFFFF;
        // The offset is tested first because the unsigned subtraction would wrap for a larger one.
        // Shortening here does not count as a clipped command.
        if (d < PORT_DMEM_ADDRESSABLE && w1 != 0) {
            u32 n = w1 < PORT_DMEM_ADDRESSABLE - d ? w1 : PORT_DMEM_ADDRESSABLE - d;
            memset(s_Dmem + d, 0, n);
        }
        break;
    }
    case A_ENVMIXER:
        cmdEnvmixer(flags, (PortEnvState *)(uintptr_t)w1);
        break;
    case A_LOADBUFF: {
        s32 d = s_BufIn & 0xFFF;
        // Loads round up to 8 bytes (20 reads 24), so the source must be readable that far;
        // A_SAVEBUFF writes the exact count.
        s32 n = (s_BufCount + 7) & ~7;
        if (n > PORT_DMEM_ADDRESSABLE) n = PORT_DMEM_ADDRESSABLE;
        n = clipSpan(d, n);
        memcpy(s_Dmem + d, (const void *)(uintptr_t)w1, n);
        break;
    }
    case A_RESAMPLE:
        cmdResample(flags, w0 & 0xFFFF, (s16 *)(uintptr_t)w1);
        break;
    case A_SAVEBUFF: {
        s32 d = s_BufOut & 0xFFF;
        s32 n = clipSpan(d, s_BufCount);
        memcpy((void *)(uintptr_t)w1, s_Dmem + d, n);
        break;
    }
    case A_SETBUFF:
        if (flags & A_AUX) {
            s_MixMainR = w0 & 0xFFFF;
            s_MixAuxL = w1 >> 16;
            s_MixAuxR = w1 & 0xFFFF;
        } else {
            s_BufIn = w0 & 0xFFFF;
            s_BufOut = w1 >> 16;
            s_BufCount = w1 & 0xFFFF;
        }
        break;
    case A_SETVOL: {
        s16 v = (s16)(w0 & 0xFFFF);
        // A_AUX is tested first, then A_VOL; with neither, the command sets a channel's target and
        // rate together.
        if (flags & A_AUX) {
            s_Dry = v;
            s_Wet = (s16)(w1 & 0xFFFF);
        } else if (flags & A_VOL) {
            if (flags & A_LEFT) s_VolL = v;
            else s_VolR = v;
        } else if (flags & A_LEFT) {
            s_TgtL = v;
            s_RateL = (s32)w1;
        } else {
            s_TgtR = v;
            s_RateR = (s32)w1;
        }
        break;
    }
    case A_DMEMMOVE: {
        s32 src = w0 & 0xFFF, dst = (w1 >> 16) & 0xFFF;
        s32 n = w1 & 0xFFFF;
        // Clipped against both ends, since either range may be the one that runs out; the two may
        // overlap, hence memmove.
        n = clipSpan(src, n);
        n = clipSpan(dst, n);
        memmove(s_Dmem + dst, s_Dmem + src, n);
        break;
    }
    case A_LOADADPCM: {
        u32 n = w0 & 0xFFFFFF;
        // The cap keeps the copy within the first eight predictors. A shorter load leaves the
        // older entries behind it in place.
        if (n > ACMD_BOOK_LOAD_BYTES) n = ACMD_BOOK_LOAD_BYTES;
        memcpy(s_Book, (const void *)(uintptr_t)w1, n);
        break;
    }
    case A_MIXER:
        cmdMixer((s16)(w0 & 0xFFFF), w1);
        break;
    case A_INTERLEAVE:
        cmdInterleave(w1);
        break;
    case A_POLEF:
        cmdPolef(flags, (s16)(w0 & 0xFFFF), (s16 *)(uintptr_t)w1);
        break;
    case A_SETLOOP:
        s_LoopState = (const s16 *)(uintptr_t)w1;
        break;
    default: // no operation, segment, unknown
        break;
    }
}

// Lists the commands whose second word runOne turns into a pointer. The two must stay in step: a
// new command of that kind missing here would run with its address unchecked.
static int carriesAddress(u8 op) {
    switch (op) {
    case A_ADPCM:
    case A_ENVMIXER:
    case A_LOADBUFF:
    case A_RESAMPLE:
    case A_SAVEBUFF:
    case A_LOADADPCM:
    case A_POLEF:
    case A_SETLOOP:
        return 1;
    default:
        return 0;
    }
}

// A float has 24 significant bits, so large words are logged rounded: 0x01000001 shows as
// 16777216.
static float wordAsFloat(u32 w) { return (float)(w >> 16) * 65536.0f + (float)(w & 0xFFFF); }

static void reportInsane(const Acmd *list, s32 count, s32 idx) {
    u8 op = list[idx].w0 >> 24;
    s_StatSkipped++;
    if (s_InsaneLogged) return;
    s_InsaneLogged = 1;
    portConLogf("qv: audio: WARNING - audio frame skipped (silent): command %d op 0x%02X has address 0x%08X\n", idx, op,
                list[idx].w1);
    float v[16];
    v[0] = op;
    v[1] = (float)idx;
    // Picks the seven commands before the bad one (index 10 shows 3 to 9), or commands 0 to 6 when
    // it comes earlier than index 7.
    s32 end = idx > 7 ? idx : 7;
    for (int k = 0; k < 7; k++) {
        s32 c = end - 7 + k;
        bool in = c >= 0 && c < count;
        v[2 + 2 * k] = in ? wordAsFloat(list[c].w0) : 0.0f;
        v[3 + 2 * k] = in ? wordAsFloat(list[c].w1) : 0.0f;
    }
    qv_dbg_vec("acmd INSANE op/idx/window7", v, 16);
}

void portAcmdRun(const Acmd *list, s32 count) {
    if (count <= 0 || !list) return;
    for (s32 i = 0; i < count; i++) {
        u8 op = list[i].w0 >> 24;
        u32 a = list[i].w1;
        // Checking the full list before running any of it means a rejected list leaves the working
        // memory and registers untouched. Addresses below 0x01000000, null included, and odd ones
        // are refused.
        if (carriesAddress(op) && (a <= 0x00FFFFFF || (a & 1))) {
            reportInsane(list, count, i);
            return;
        }
    }
    for (s32 i = 0; i < count; i++) {
        // Cleared per command, so one that goes out of range many times is counted once.
        s_Clipped = 0;
        runOne(list[i].w0, list[i].w1);
        if (s_Clipped) {
            if (s_ClipCount++ == 0)
                portConLogf("qv: audio: WARNING - audio command %d op 0x%02X reaches past the %d-byte working memory; "
                            "clipped (later ones are only counted)\n",
                            i, list[i].w0 >> 24, PORT_DMEM_BYTES);
        }
    }
}
