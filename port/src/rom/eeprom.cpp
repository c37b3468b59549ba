// The save device. The cartridge's 4-kilobit EEPROM is a 512-byte image in
// memory, loaded from Data/Saves/eeprom.bin on the first EEPROM call and
// written back whole after every write. Images that keep the console's
// big-endian layout (a real cartridge's, other programs') are converted to
// native order record by record when they are loaded.
#include "port_eeprom.h"
#include "port_console.h"
#include "port_file.h"
#include "port_input.h"
#include "port_paths.h"
#include "random.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#define EEPROM_BAK_SUFFIX ".bak"
// A save file is 512 bytes; more than this is no save file of any kind.
#define EEPROM_BAK_MAX 65536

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
// The file loaded was short or held records that do not validate: the first
// rewrite, which repairs it for good, first keeps a copy of it.
static bool sBackupPending;
static char sLoadedFrom[PORT_PATH_MAX];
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

static bool eepromRecordValid(const u8 *rec, int len) {
    s32 sum[2];
    fileGenerateCRC(rec + EEPROM_CHECKSUM_BYTES, rec + len, sum);
    return (s32)eepromWordAt(rec) == sum[0] && (s32)eepromWordAt(rec + 4) == sum[1];
}

int eepromImportRecord(u8 *rec, int len, int optionsoff) {
    if (!rec || len < EEPROM_CHECKSUM_BYTES || eepromRecordValid(rec, len)) return 0;
    s32 sum[2];
    fileGenerateCRC(rec + EEPROM_CHECKSUM_BYTES, rec + len, sum);
    if ((s32)__builtin_bswap32(eepromWordAt(rec)) != sum[0] || (s32)__builtin_bswap32(eepromWordAt(rec + 4)) != sum[1])
        return 0;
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

// A save file exists but cannot be read: writing would replace the player's
// saves with an empty image, so this run keeps its saves in memory.
static void eepromBlockWrites(const char *path, int err) {
    portConLogf("qv: eeprom: cannot read %s (%s) - saves are memory-only\n", path, strerror(err));
    sWriteBlocked = true;
    sWriteFailReported = true;
}

// True when every record of the image holds its checksums.
static bool eepromRecordsValid(void) {
    if (!eepromRecordValid(sEeprom, EEPROM_HEADER_BYTES)) return false;
    for (int slot = 0; slot < EEPROM_FOLDER_SLOTS; slot++) {
        if (!eepromRecordValid(sEeprom + EEPROM_HEADER_BYTES + slot * EEPROM_FOLDER_BYTES, EEPROM_FOLDER_BYTES))
            return false;
    }
    return true;
}

// A temporary file left by a save that was killed holds nothing the save
// file does not: it goes, so it is never taken for the save.
static void eepromDropStaleTemp(const char *path) {
    char tmp[PORT_PATH_MAX + 8];
    struct stat st;
    if (!portFileTempPath(path, tmp, sizeof tmp) || lstat(tmp, &st) != 0) return;
    if (remove(tmp) == 0) portConLogf("qv: eeprom: removed %s left by an interrupted save\n", tmp);
}

void eepromLoad(void) {
    sLoaded = true;
    char path[PORT_PATH_MAX], old[PORT_PATH_MAX];
    eepromPath(path, sizeof path, EEPROM_SAVE_PATH);
    eepromDropStaleTemp(path);
    const char *from = path;
    FILE *f = fopen(path, "rb");
    if (!f) {
        struct stat st;
        if (stat(path, &st) == 0) {
            eepromBlockWrites(path, errno);
            return;
        }
        // The earlier location: directly in the program folder.
        eepromPath(old, sizeof old, EEPROM_FILE_NAME);
        if (stat(old, &st) != 0 || !S_ISREG(st.st_mode)) return;
        eepromEnsureDir();
        if (rename(old, path) == 0) {
            portConLogf("qv: eeprom: moved %s to %s\n", old, path);
        } else {
            portConLogf("qv: eeprom: could not move %s into %s - reading it there\n", old, EEPROM_SAVE_DIR);
            from = old;
        }
        f = fopen(from, "rb");
        if (!f) {
            eepromBlockWrites(from, errno);
            return;
        }
    }
    size_t n = fread(sEeprom, 1, EEPROM_BYTES, f);
    // Bytes past the image are no save of this program's, but they are the
    // player's: the first rewrite would drop them, so a copy is kept first.
    const bool longer = n == EEPROM_BYTES && fgetc(f) != EOF;
    int readErr = ferror(f) ? errno : 0;
    fclose(f);
    if (readErr) {
        memset(sEeprom, 0, sizeof sEeprom);
        eepromBlockWrites(from, readErr);
        return;
    }
    snprintf(sLoadedFrom, sizeof sLoadedFrom, "%s", from);
    portConLogf("qv: eeprom.bin loaded (%u bytes)\n", (unsigned)n);
    // A short file keeps what was read; the save folders repair the rest.
    if (n == EEPROM_BYTES) eepromImportAll();
    if (longer)
        portConLogf("qv: eeprom: %s holds more than the %d bytes of a save - a copy is kept before it is rewritten\n",
                    from, EEPROM_BYTES);
    sBackupPending = n < EEPROM_BYTES || longer || !eepromRecordsValid();
}

// --- Writing ---------------------------------------------------------------------------

// The damaged file, as it was, beside the save: the repair resets what does
// not validate, and a player or a tool may still recover folders from it.
static bool eepromKeepBackup(const char *path) {
    char bak[PORT_PATH_MAX + sizeof EEPROM_BAK_SUFFIX];
    snprintf(bak, sizeof bak, "%s%s", path, EEPROM_BAK_SUFFIX);
    static u8 bytes[EEPROM_BAK_MAX];
    FILE *f = fopen(sLoadedFrom, "rb");
    size_t n = f ? fread(bytes, 1, sizeof bytes, f) : 0;
    bool ok = f && !ferror(f);
    if (f) fclose(f);
    PortFileResult r = ok ? portFileWriteWhole(bak, bytes, n) : PORT_FILE_NOT_WRITABLE;
    if (r != PORT_FILE_WRITTEN && r != PORT_FILE_WRITTEN_IN_PLACE) {
        portConLogf("qv: eeprom: could not keep a copy of the damaged %s as %s - saves are memory-only\n",
                    sLoadedFrom, bak);
        return false;
    }
    portConLogf("qv: eeprom: kept a copy of the damaged save as %s\n", bak);
    return true;
}

// Through a temporary file renamed over the old one: a crash or a kill during
// the write leaves either the old image or the new one, never a short or mixed
// file, which is what lets the two-slot folder writes protect progress.
void eepromFlush(void) {
    if (sWriteBlocked) return;
    char path[PORT_PATH_MAX];
    eepromPath(path, sizeof path, EEPROM_SAVE_PATH);
    bool dir = eepromEnsureDir();
    if (dir && sBackupPending) {
        if (!eepromKeepBackup(path)) {
            sWriteBlocked = true;
            sWriteFailReported = true;
            return;
        }
        sBackupPending = false;
    }
    PortFileResult r = dir ? portFileWriteWhole(path, sEeprom, EEPROM_BYTES) : PORT_FILE_NOT_WRITABLE;
    bool ok = r == PORT_FILE_WRITTEN || r == PORT_FILE_WRITTEN_IN_PLACE;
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
    sBackupPending = false;
    sLoadedFrom[0] = '\0';
}

const u8 *eepromTestImage(void) { return sEeprom; }
