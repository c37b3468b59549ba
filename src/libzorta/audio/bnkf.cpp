// Sound bank loader: converts a big-endian control file in place into native
// records (byte-swapped fields, offsets become pointers) and swaps raw 16-bit
// samples of the sample file to native order.
//
// The file is checked whole before anything is converted: every record,
// array, codebook, loop and wave table it names must lie inside the control
// file or the sample table, no record may be marked converted already, and
// each record's bytes belong to one record of one kind (shared records are
// named by the same offset), so a damaged file can never make the conversion
// (or the voices that play it later) touch memory outside the two or convert
// anything twice. A file that fails logs one line and stays exactly as it
// was, its revision field included, so it reads as a file of a wrong
// revision. Bank and instrument entries of offset 0 are empty and become
// null pointers.
#include "console/libaudio.h"
#include "port_console.h"
#include "port_crash.h"

#include <string.h>

#include <vector>

// Shared records already converted during the current call. Records past the
// 4096th are still converted but not remembered.
#define BNKF_VISITED_MAX 4096
static void *s_bnkfVisited[BNKF_VISITED_MAX];
static s32 s_bnkfVisitedCount;

// The executor loads at most 256 bytes of codebook (8 predictors of order 2).
#define BNKF_BOOK_MAX_BYTES 256

static inline u16 swap16(u16 v) { return __builtin_bswap16(v); }
static inline u32 swap32(u32 v) { return __builtin_bswap32(v); }

static void swapField16(void *p) {
    u16 v;
    memcpy(&v, p, 2);
    v = swap16(v);
    memcpy(p, &v, 2);
}

static void swapField32(void *p) {
    u32 v;
    memcpy(&v, p, 4);
    v = swap32(v);
    memcpy(p, &v, 4);
}

// --- Checking the file as stored ------------------------------------------------------

// What a stretch of the control file was reserved as. Each record's extent is
// reserved once, as one kind: a second reference to the same record (a shared
// envelope, wave table, codebook or loop) finds it reserved as that kind at
// that offset; anything else that touches reserved bytes aliases a record,
// which the conversion would swap or relocate twice.
enum BnkfKind : u8 {
    BNKF_FREE,
    BNKF_HEADER,
    BNKF_BANK,
    BNKF_INSTRUMENT,
    BNKF_SOUND,
    BNKF_ENVELOPE,
    BNKF_KEYMAP,
    BNKF_WAVE,
    BNKF_BOOK,
    BNKF_ADPCM_LOOP,
    BNKF_RAW_LOOP,
};
#define BNKF_FIRST_BYTE 0x80

typedef struct {
    u32 base, len;
} BnkfSpan;

typedef struct {
    const u8 *ctl;
    u32 ctlLen;
    u32 tblLen;
    const char *why;
    u32 where;
    std::vector<u8> owner;       // per control byte: kind, BNKF_FIRST_BYTE on a record's first byte
    std::vector<BnkfSpan> raw;   // raw sample data, swapped in place once per span
    u32 remembered;              // records the conversion remembers in its visited list
} BnkfCheck;

static u32 be32(const BnkfCheck *c, u32 off) {
    const u8 *p = c->ctl + off;
    return (u32)p[0] << 24 | (u32)p[1] << 16 | (u32)p[2] << 8 | p[3];
}

static s16 be16(const BnkfCheck *c, u32 off) { return (s16)(c->ctl[off] << 8 | c->ctl[off + 1]); }

static int fail(BnkfCheck *c, const char *why, u32 where) {
    c->why = why;
    c->where = where;
    return 0;
}

// A record of size bytes at off (4-byte aligned) inside the control file.
static int recordFits(BnkfCheck *c, u32 off, u32 size, const char *what) {
    if (off % 4 != 0 || off > c->ctlLen || size > c->ctlLen - off) return fail(c, what, off);
    return 1;
}

enum { BNKF_CLASH = -1, BNKF_NEW = 0, BNKF_SEEN = 1 };

// Reserves [off, off + size) as one record of a kind: BNKF_SEEN when that very
// record was reserved before, BNKF_CLASH (failed) when it overlaps another.
static int reserve(BnkfCheck *c, u32 off, u32 size, BnkfKind kind) {
    if (c->owner[off] == (BNKF_FIRST_BYTE | kind)) {
        for (u32 i = 1; i < size; i++)
            if (c->owner[off + i] != kind) return fail(c, "records overlap", off), BNKF_CLASH;
        return BNKF_SEEN;
    }
    for (u32 i = 0; i < size; i++)
        if (c->owner[off + i] != BNKF_FREE) return fail(c, "records overlap", off), BNKF_CLASH;
    c->owner[off] = BNKF_FIRST_BYTE | kind;
    for (u32 i = 1; i < size; i++) c->owner[off + i] = kind;
    return BNKF_NEW;
}

// The records the conversion remembers as visited (envelopes, codebooks,
// loops, raw sample data): past its list's room a shared one would be
// swapped twice.
static int remember(BnkfCheck *c, u32 off) {
    if (++c->remembered > BNKF_VISITED_MAX) return fail(c, "more shared records than the loader can track", off);
    return 1;
}

// A record that the file marks converted already would be skipped by the
// conversion and keep its file offsets as pointers.
static int unconverted(BnkfCheck *c, u32 flagsAt, u32 off) {
    if (c->ctl[flagsAt] != 0) return fail(c, "record marked as converted", off);
    return 1;
}

static int checkWaveTable(BnkfCheck *c, u32 off) {
    if (!recordFits(c, off, 16, "wave table outside the file")) return 0;
    u8 type = c->ctl[off + 8];
    if (type != AL_ADPCM_WAVE && type != AL_RAW16_WAVE) return fail(c, "wave table of an unknown type", off);
    u32 size = type == AL_ADPCM_WAVE ? 20 : 16;
    if (!recordFits(c, off, size, "wave table outside the file")) return 0;
    int r = reserve(c, off, size, BNKF_WAVE);
    if (r != BNKF_NEW) return r == BNKF_SEEN;
    if (!unconverted(c, off + 9, off)) return 0;
    u32 base = be32(c, off), len = be32(c, off + 4);
    if ((s32)len < 0 || base > c->tblLen || len > c->tblLen - base) return fail(c, "wave table past the sample table", off);
    if (type == AL_ADPCM_WAVE) {
        u32 book = be32(c, off + 16);
        if (book == 0) return fail(c, "ADPCM wave table without a codebook", off);
        if (!recordFits(c, book, 8, "codebook outside the file")) return 0;
        s32 order = (s32)be32(c, book), npred = (s32)be32(c, book + 4);
        if (order < 1 || npred < 1 || order > 16 || npred > 16 || order * npred * 16 > BNKF_BOOK_MAX_BYTES)
            return fail(c, "codebook with too many predictors", book);
        u32 bookSize = 8 + (u32)(order * npred * 16);
        if (!recordFits(c, book, bookSize, "codebook outside the file")) return 0;
        r = reserve(c, book, bookSize, BNKF_BOOK);
        if (r == BNKF_CLASH || (r == BNKF_NEW && !remember(c, book))) return 0;
        u32 loop = be32(c, off + 12);
        if (loop != 0) {
            if (!recordFits(c, loop, 44, "loop outside the file")) return 0;
            u32 start = be32(c, loop), end = be32(c, loop + 4), count = be32(c, loop + 8);
            u32 samples = len / 9 * 16;
            if (count != 0 && (start >= end || end > samples)) return fail(c, "loop past the sample", loop);
            r = reserve(c, loop, 44, BNKF_ADPCM_LOOP);
            if (r == BNKF_CLASH || (r == BNKF_NEW && !remember(c, loop))) return 0;
        }
    } else {
        u32 loop = be32(c, off + 12);
        if (loop != 0) {
            if (!recordFits(c, loop, 12, "loop outside the file")) return 0;
            u32 start = be32(c, loop), end = be32(c, loop + 4), count = be32(c, loop + 8);
            if (count != 0 && (start >= end || end > len / 2)) return fail(c, "loop past the sample", loop);
            r = reserve(c, loop, 12, BNKF_RAW_LOOP);
            if (r == BNKF_CLASH || (r == BNKF_NEW && !remember(c, loop))) return 0;
        }
        // Raw samples are swapped in place once per start address: two wave
        // tables may share their data only whole.
        bool shared = false;
        for (const BnkfSpan &s : c->raw) {
            if (s.base == base ? s.len != len : base < s.base + s.len && s.base < base + len)
                return fail(c, "sample data of two wave tables overlap", off);
            shared = shared || s.base == base;
        }
        if (!shared) {
            if (!remember(c, off)) return 0;
            c->raw.push_back({base, len});
        }
    }
    return 1;
}

static int checkInstrument(BnkfCheck *c, u32 off) {
    if (!recordFits(c, off, 16, "instrument outside the file")) return 0;
    s16 count = be16(c, off + 14);
    u32 n = count > 0 ? (u32)count : 0;
    if (!recordFits(c, off, 16 + 4 * n, "sound array outside the file")) return 0;
    int r = reserve(c, off, 16 + 4 * n, BNKF_INSTRUMENT);
    if (r != BNKF_NEW) return r == BNKF_SEEN;
    if (!unconverted(c, off + 3, off)) return 0;
    for (u32 i = 0; i < n; i++) {
        u32 snd = be32(c, off + 16 + 4 * i);
        if (snd == 0 || !recordFits(c, snd, 16, "sound outside the file")) return fail(c, "sound outside the file", snd);
        r = reserve(c, snd, 16, BNKF_SOUND);
        if (r == BNKF_CLASH) return 0;
        if (r == BNKF_SEEN) continue;
        if (!unconverted(c, snd + 14, snd)) return 0;
        u32 env = be32(c, snd), keymap = be32(c, snd + 4), wave = be32(c, snd + 8);
        if (env == 0 || !recordFits(c, env, 16, "envelope outside the file"))
            return fail(c, "envelope outside the file", env);
        r = reserve(c, env, 16, BNKF_ENVELOPE);
        if (r == BNKF_CLASH || (r == BNKF_NEW && !remember(c, env))) return 0;
        if (keymap == 0) return fail(c, "sound without a key map", snd);
        if (keymap > c->ctlLen || 6 > c->ctlLen - keymap) return fail(c, "key map outside the file", keymap);
        if (reserve(c, keymap, 6, BNKF_KEYMAP) == BNKF_CLASH) return 0;
        if (wave == 0) return fail(c, "sound without a wave table", snd);
        if (!checkWaveTable(c, wave)) return 0;
    }
    return 1;
}

// Bank and instrument entries of offset 0 are empty: the conversion leaves
// them null.
static int checkFile(BnkfCheck *c) {
    s16 bankCount = be16(c, 2);
    u32 nb = bankCount > 0 ? (u32)bankCount : 0;
    if (4 + 4 * nb > c->ctlLen) return fail(c, "bank count past the end of the file", 2);
    c->owner.assign(c->ctlLen, BNKF_FREE);
    reserve(c, 0, 4 + 4 * nb, BNKF_HEADER);
    for (u32 b = 0; b < nb; b++) {
        u32 bank = be32(c, 4 + 4 * b);
        if (bank == 0) continue;
        if (!recordFits(c, bank, 12, "bank outside the file")) return 0;
        s16 instCount = be16(c, bank);
        u32 ni = instCount > 0 ? (u32)instCount : 0;
        if (!recordFits(c, bank, 12 + 4 * ni, "instrument array outside the file")) return 0;
        int r = reserve(c, bank, 12 + 4 * ni, BNKF_BANK);
        if (r == BNKF_CLASH) return 0;
        if (r == BNKF_SEEN) continue;
        if (!unconverted(c, bank + 2, bank)) return 0;
        u32 perc = be32(c, bank + 8);
        if (perc != 0 && !checkInstrument(c, perc)) return 0;
        for (u32 i = 0; i < ni; i++) {
            u32 inst = be32(c, bank + 12 + 4 * i);
            if (inst != 0 && !checkInstrument(c, inst)) return 0;
        }
    }
    return 1;
}

// --- Conversion --------------------------------------------------------------------

// 1 when p was converted before in this call; otherwise remembers it.
static int visited(void *p) {
    for (s32 i = 0; i < s_bnkfVisitedCount; i++)
        if (s_bnkfVisited[i] == p) return 1;
    if (s_bnkfVisitedCount < BNKF_VISITED_MAX) s_bnkfVisited[s_bnkfVisitedCount++] = p;
    return 0;
}

// The file's offset in a field (big-endian as stored).
template <typename T> static u32 fileOffset(T *const *field) { return swap32((u32)(uintptr_t)*field); }

template <typename T> static T *relocate(T **field, u8 *origin) {
    u32 off = fileOffset(field);
    *field = (T *)(origin + off);
    return *field;
}

static void convertSound(ALSound *s, u8 *f, u8 *table) {
    ALEnvelope *env = relocate(&s->envelope, f);
    if (!visited(env)) {
        swapField32(&env->attackTime);
        swapField32(&env->decayTime);
        swapField32(&env->releaseTime);
    }
    relocate(&s->keyMap, f);
    ALWaveTable *wt = relocate(&s->wavetable, f);
    if (wt->flags) return;
    wt->flags = 1;
    swapField32(&wt->len);
    relocate(&wt->base, table);
    if (wt->type == AL_ADPCM_WAVE) {
        if (wt->waveInfo.adpcmWave.book) {
            ALADPCMBook *book = relocate(&wt->waveInfo.adpcmWave.book, f);
            if (!visited(book)) {
                swapField32(&book->order);
                swapField32(&book->npredictors);
                s32 n = book->order * book->npredictors * 8;
                for (s32 i = 0; i < n; i++) swapField16(&book->book[i]);
            }
        }
        if (wt->waveInfo.adpcmWave.loop) {
            ALADPCMloop *loop = relocate(&wt->waveInfo.adpcmWave.loop, f);
            if (!visited(loop)) {
                swapField32(&loop->start);
                swapField32(&loop->end);
                swapField32(&loop->count);
                for (int i = 0; i < 16; i++) swapField16(&loop->state[i]);
            }
        }
    } else if (wt->type == AL_RAW16_WAVE) {
        if (wt->waveInfo.rawWave.loop) {
            ALRawLoop *loop = relocate(&wt->waveInfo.rawWave.loop, f);
            if (!visited(loop)) {
                swapField32(&loop->start);
                swapField32(&loop->end);
                swapField32(&loop->count);
            }
        }
        if (!visited(wt->base)) {
            for (s32 i = 0; i < wt->len / 2; i++) swapField16(wt->base + 2 * i);
        }
    }
}

static void convertInstrument(ALInstrument *inst, u8 *f, u8 *table) {
    inst->flags = 1;
    swapField16(&inst->bendRange);
    swapField16(&inst->soundCount);
    for (s32 i = 0; i < inst->soundCount; i++) {
        ALSound *s = relocate(&inst->soundArray[i], f);
        if (s->flags) continue;
        s->flags = 1;
        convertSound(s, f, table);
    }
}

void alBnkfNew(ALBankFile *file, u8 *table, s32 ctlLen, s32 tblLen) {
    u8 *f = (u8 *)file;
    s_bnkfVisitedCount = 0;
    if (!file || ctlLen < 4) {
        portConLogf("qv: audio: bank file rejected: shorter than its header (%d bytes); left unconverted\n", ctlLen);
        return;
    }
    swapField16(&file->revision);
    if (file->revision != AL_BANK_VERSION) return;
    BnkfCheck check = {f, (u32)ctlLen, tblLen > 0 ? (u32)tblLen : 0u, nullptr, 0};
    if (!checkFile(&check)) {
        swapField16(&file->revision); // as stored: nothing of a bad file changes
        portConLogf("qv: audio: bank file rejected: %s (control offset 0x%X); left unconverted\n", check.why,
                    check.where);
        return;
    }
    swapField16(&file->bankCount);
    for (s32 b = 0; b < file->bankCount; b++) {
        if (fileOffset(&file->bankArray[b]) == 0) {
            file->bankArray[b] = nullptr; // an empty entry
            continue;
        }
        ALBank *bank = relocate(&file->bankArray[b], f);
        if (bank->flags) continue;
        bank->flags = 1;
        swapField32(&bank->sampleRate);
        swapField16(&bank->instCount);
        if (bank->percussion) {
            ALInstrument *perc = relocate(&bank->percussion, f);
            if (!perc->flags) convertInstrument(perc, f, table);
        }
        for (s32 i = 0; i < bank->instCount; i++) {
            if (fileOffset(&bank->instArray[i]) == 0) {
                bank->instArray[i] = nullptr;
                continue;
            }
            ALInstrument *inst = relocate(&bank->instArray[i], f);
            if (!inst->flags) convertInstrument(inst, f, table);
        }
    }
    float v[7] = {(float)file->bankCount, 0, 0, 0, 0, 0, 0};
    ALBank *b0 = file->bankCount > 0 ? file->bankArray[0] : nullptr;
    if (b0) {
        v[1] = b0->instCount;
        v[2] = (float)b0->sampleRate;
        ALInstrument *i0 = b0->instCount > 0 ? b0->instArray[0] : nullptr;
        if (i0) {
            v[3] = i0->soundCount;
            if (i0->soundCount > 0) {
                ALWaveTable *wt = i0->soundArray[0]->wavetable;
                v[4] = wt->type;
                v[5] = (float)wt->len;
                v[6] = (float)(uintptr_t)wt->base;
            }
        }
    }
    qv_dbg_vec("bnkf banks/insts/rate/sounds/wt0type/len/base", v, 7);
}
