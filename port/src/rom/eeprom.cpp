// The save device. The cartridge's 4-kilobit EEPROM is a 512-byte image in
// memory, loaded from Data/Saves/eeprom.bin on the first EEPROM call and
// written back whole after every write. Images that keep the console's
// big-endian layout (a real cartridge's, other programs') are converted to
// native order record by record when they are loaded.
#include "port_eeprom.h"
#include "port_console.h"
#include "port_input.h"
#include "port_paths.h"
#include "random.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#define EEPROM_TMP_SUFFIX ".tmp"

// Record layout, for the import: the header, then five save folders whose
// u16 options field is the one multi-byte field besides the checksums.
#define EEPROM_HEADER_BYTES 32
#define EEPROM_FOLDER_BYTES 96
#define EEPROM_FOLDER_SLOTS 5
#define EEPROM_FOLDER_OPTIONS_OFFSET 12
#define EEPROM_CHECKSUM_BYTES 8

static u8 sEeprom[EEPROM_BYTES];
static bool sLoaded;
static bool sWriteFailReported;
// A save file exists that could not be read: writing would replace the
// player's saves with an empty image, so this run keeps its saves in memory.
static bool sWriteBlocked;
static char sRootOverride[PORT_ROOT_MAX];

// --- Paths ---------------------------------------------------------------------------

static const char *eepromRoot(void) { return sRootOverride[0] ? sRootOverride : portRootDir(); }

static void eepromPath(char *out, size_t n, const char *name) { snprintf(out, n, "%s%s", eepromRoot(), name); }

static bool eepromIsDir(const char *path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool eepromEnsureDir(void) {
    char path[PORT_PATH_MAX];
    eepromPath(path, sizeof path, "Data");
    mkdir(path, 0755);
    eepromPath(path, sizeof path, EEPROM_SAVE_DIR);
    mkdir(path, 0755);
    return eepromIsDir(path);
}

// --- Checksum --------------------------------------------------------------------------

void fileGenerateCRC(const void *start, const void *end, s32 *retval) {
    const u8 *first = (const u8 *)start;
    const u8 *last = (const u8 *)end;
    u32 sum1 = 0, sum2 = 0;
    if (first && last > first) {
        u64 state = QV_SAVE_CHECKSUM_SEED;
        u32 shift = 0;
        for (const u8 *p = first; p < last; p++, shift += 7) {
            state += (u64)((u32)*p << (shift & 15));
            sum1 ^= randomGetNextFrom(&state);
        }
        shift = 7u * (u32)(last - first);
        for (const u8 *p = last; p > first; shift += 3) {
            p--;
            state += (u64)((u32)*p << (shift & 15));
            sum2 ^= randomGetNextFrom(&state);
        }
    }
    retval[0] = (s32)sum1;
    retval[1] = (s32)sum2;
}

// --- Loading ---------------------------------------------------------------------------

static u32 eepromWordAt(const u8 *p) {
    u32 w;
    memcpy(&w, p, sizeof w);
    return w;
}

int eepromImportRecord(u8 *rec, int len, int optionsoff) {
    if (!rec || len < EEPROM_CHECKSUM_BYTES) return 0;
    s32 sum[2];
    fileGenerateCRC(rec + EEPROM_CHECKSUM_BYTES, rec + len, sum);
    u32 w1 = eepromWordAt(rec), w2 = eepromWordAt(rec + 4);
    if ((s32)w1 == sum[0] && (s32)w2 == sum[1]) return 0;
    if ((s32)__builtin_bswap32(w1) != sum[0] || (s32)__builtin_bswap32(w2) != sum[1]) return 0;
    if (optionsoff >= EEPROM_CHECKSUM_BYTES && optionsoff + 2 <= len) {
        u8 hi = rec[optionsoff];
        rec[optionsoff] = rec[optionsoff + 1];
        rec[optionsoff + 1] = hi;
    }
    fileGenerateCRC(rec + EEPROM_CHECKSUM_BYTES, rec + len, sum);
    memcpy(rec, sum, sizeof sum);
    return 1;
}

static void eepromImportAll(void) {
    int imported = eepromImportRecord(sEeprom, EEPROM_HEADER_BYTES, -1);
    for (int slot = 0; slot < EEPROM_FOLDER_SLOTS; slot++) {
        u8 *rec = sEeprom + EEPROM_HEADER_BYTES + slot * EEPROM_FOLDER_BYTES;
        imported += eepromImportRecord(rec, EEPROM_FOLDER_BYTES, EEPROM_FOLDER_OPTIONS_OFFSET);
    }
    if (imported > 0) portConLogf("qv: eeprom: imported %d big-endian (emulator/cart) records\n", imported);
}

void eepromLoad(void) {
    sLoaded = true;
    char path[PORT_PATH_MAX];
    eepromPath(path, sizeof path, EEPROM_SAVE_PATH);
    FILE *f = fopen(path, "rb");
    if (!f) {
        struct stat st;
        if (stat(path, &st) == 0) {
            portConLogf("qv: eeprom: cannot read %s (%s) - saves are memory-only\n", path, strerror(errno));
            sWriteBlocked = true;
            sWriteFailReported = true;
            return;
        }
        // The earlier location: directly in the program folder.
        char old[PORT_PATH_MAX];
        eepromPath(old, sizeof old, EEPROM_FILE_NAME);
        if (stat(old, &st) != 0 || !S_ISREG(st.st_mode)) return;
        const char *from = path;
        eepromEnsureDir();
        if (rename(old, path) == 0) {
            portConLogf("qv: eeprom: moved %s to %s\n", old, path);
        } else {
            portConLogf("qv: eeprom: could not move %s into %s - reading it there\n", old, EEPROM_SAVE_DIR);
            from = old;
        }
        f = fopen(from, "rb");
        if (!f) return;
    }
    size_t n = fread(sEeprom, 1, EEPROM_BYTES, f);
    fclose(f);
    portConLogf("qv: eeprom.bin loaded (%u bytes)\n", (unsigned)n);
    // A short file keeps what was read; the save folders repair the rest.
    if (n < EEPROM_BYTES) return;
    eepromImportAll();
}

// --- Writing ---------------------------------------------------------------------------

// A temporary file renamed over the old one: a crash or a kill during the
// write leaves either the old image or the new one, never a short or mixed
// file, which is what lets the two-slot folder writes protect progress.
void eepromFlush(void) {
    if (sWriteBlocked) return;
    char path[PORT_PATH_MAX], tmp[PORT_PATH_MAX + sizeof EEPROM_TMP_SUFFIX];
    eepromPath(path, sizeof path, EEPROM_SAVE_PATH);
    snprintf(tmp, sizeof tmp, "%s%s", path, EEPROM_TMP_SUFFIX);
    FILE *f = eepromEnsureDir() ? fopen(tmp, "wb") : nullptr;
    bool ok = f != nullptr;
    if (f) {
        ok = fwrite(sEeprom, 1, EEPROM_BYTES, f) == EEPROM_BYTES && fflush(f) == 0;
        if (ok) fsync(fileno(f));
        if (fclose(f) != 0) ok = false;
        if (ok && rename(tmp, path) != 0) ok = false;
        if (!ok) remove(tmp);
    }
    if (!ok && !sWriteFailReported) {
        sWriteFailReported = true;
        portConLogf("qv: cannot write %s - saves are memory-only\n", path);
    }
}

// --- Console calls ---------------------------------------------------------------------

static void eepromEnsureLoaded(void) {
    if (!sLoaded) eepromLoad();
}

// A byte range of the image; false when it passes the end (or is negative).
static bool eepromRangeOk(u8 block, int nbytes) {
    return nbytes >= 0 && (int)block * EEPROM_BLOCK_SIZE + nbytes <= EEPROM_BYTES;
}

s32 osEepromProbe(OSMesgQueue *) {
    eepromEnsureLoaded();
    return EEPROM_TYPE_4K;
}

s32 osEepromRead(OSMesgQueue *, u8 block, u8 *buffer) {
    eepromEnsureLoaded();
    if (block >= EEPROM_MAXBLOCKS) return -1;
    memcpy(buffer, sEeprom + block * EEPROM_BLOCK_SIZE, EEPROM_BLOCK_SIZE);
    return 0;
}

s32 osEepromWrite(OSMesgQueue *, u8 block, u8 *buffer) {
    eepromEnsureLoaded();
    if (block >= EEPROM_MAXBLOCKS) return -1;
    memcpy(sEeprom + block * EEPROM_BLOCK_SIZE, buffer, EEPROM_BLOCK_SIZE);
    eepromFlush();
    return 0;
}

s32 osEepromLongRead(OSMesgQueue *, u8 block, u8 *buffer, int nbytes) {
    eepromEnsureLoaded();
    if (!eepromRangeOk(block, nbytes)) return -1;
    memcpy(buffer, sEeprom + block * EEPROM_BLOCK_SIZE, (size_t)nbytes);
    return 0;
}

s32 osEepromLongWrite(OSMesgQueue *, u8 block, u8 *buffer, int nbytes) {
    eepromEnsureLoaded();
    if (!eepromRangeOk(block, nbytes)) return -1;
    memcpy(sEeprom + block * EEPROM_BLOCK_SIZE, buffer, (size_t)nbytes);
    eepromFlush();
    return 0;
}

s32 osPfsInit(OSMesgQueue *, OSPfs *, int) {
    eepromEnsureLoaded();
    return PFS_ERR_DEVICE;
}

// --- The game's wrappers ---------------------------------------------------------------

// Polling stops for the transfer: a request, one poll, the answer.
static void joyGameVekHandshake(OSMesgQueue *send, OSMesgQueue *reply) {
    osSendMesg(send, nullptr, OS_MESG_NOBLOCK);
    joyPoll();
    joyAnswerPauseRequests();
    osRecvMesg(reply, nullptr, OS_MESG_BLOCK);
}

static void joyGameVekPause(void) { joyGameVekHandshake(joyPauseSendQueue(), joyPauseReplyQueue()); }
static void joyGameVekResume(void) { joyGameVekHandshake(joyResumeSendQueue(), joyResumeReplyQueue()); }

s32 joyGameVekProbe(void) {
    joyGameVekPause();
    s32 r = osEepromProbe(nullptr);
    joyGameVekResume();
    return r;
}

s32 joyGameVekRead(u8 block, u8 *buffer) {
    joyGameVekPause();
    s32 r = osEepromRead(nullptr, block, buffer);
    joyGameVekResume();
    return r;
}

s32 joyGameVekWrite(u8 block, u8 *buffer) {
    joyGameVekPause();
    s32 r = osEepromWrite(nullptr, block, buffer);
    joyGameVekResume();
    return r;
}

s32 joyGameVekLongRead(u8 block, u8 *buffer, int nbytes) {
    joyGameVekPause();
    s32 r = osEepromLongRead(nullptr, block, buffer, nbytes);
    joyGameVekResume();
    return r;
}

s32 joyGameVekLongWrite(u8 block, u8 *buffer, int nbytes) {
    joyGameVekPause();
    s32 r = osEepromLongWrite(nullptr, block, buffer, nbytes);
    joyGameVekResume();
    return r;
}

// --- Test seams ------------------------------------------------------------------------

void eepromTestSetRoot(const char *dir) {
    if (!dir || !dir[0]) {
        sRootOverride[0] = '\0';
        return;
    }
    size_t n = strlen(dir);
    snprintf(sRootOverride, sizeof sRootOverride, "%s%s", dir, dir[n - 1] == '/' ? "" : "/");
}

void eepromResetForTest(void) {
    memset(sEeprom, 0, sizeof sEeprom);
    sLoaded = false;
    sWriteFailReported = false;
    sWriteBlocked = false;
}

const u8 *eepromTestImage(void) { return sEeprom; }
