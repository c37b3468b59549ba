// ROM image search, identity checks and byte order. The program holds no game
// data of its own: it finds the player's image of the stock cartridge, refuses
// anything else, brings it to big-endian order and keeps it for the whole run.
#include "romdata.h"

#include "port_console.h"
#include "port_crash.h"
#include "port_env.h"
#include "port_file.h"
#include "port_mem.h"
#include "port_paths.h"
#include "port_video.h"
#include "rom_identity.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

// One ini line with its NUL: 176 bytes more than the longest value kept (ROMDATA_INI_ROM), which
// leaves room for the key, the equals sign and blanks.
#define ROMDATA_INI_LINE 1200
#define ROMDATA_INI_ROM 1024
#define ROMDATA_MSG_MAX 1700
// Caps the stat complaints for the whole run, not per folder, since sStatLogs is not reset between
// listings.
#define ROMDATA_STAT_LOG_MAX 4
// Refused candidates at least this large are counted as cartridge images.
#define ROMDATA_CART_LIKE_SIZE 6291456u /* 6 MiB */
// The sum runs over 0x100000 bytes from 0x1000, so it reads up to 0x100FFF, 262144 big-endian
// words, and the image must be at least that long.
#define ROMDATA_BOOT_SEED 0xF8CA4DDCu
#define ROMDATA_BOOT_START 0x1000u
#define ROMDATA_BOOT_LEN 0x100000u

// These offsets hold in big-endian order, so the header may be read through them only after
// romdataNormalise.
#define ROMDATA_TITLE_OFS 0x20
#define ROMDATA_TITLE_LEN 20
#define ROMDATA_GAMEID_OFS 0x3B

// The accepted image, already in big-endian order. romdataTryLoad sets it together with sRomSize
// and sRomPath once a candidate has passed each check.
static uint8_t *sRom;
static uint32_t sRomSize;
static char sRomPath[PORT_PATH_MAX];
// Gates romdataRom: until romdataInit sets this, callers get null and size 0 even if sRom is
// already filled.
static int sLoaded;
static int sDebug;
static char sIniRom[ROMDATA_INI_ROM];
static int sArgLangJp;
// This count and the archive count below are raised by romdataNoteRefusal and decide which message
// romdataNoRom shows.
static int sRefusedCarts;
static int sRefusedArchives;
static int sStatLogs;

// The Data scan and the nearby scan each keep one list.
static char sDataNames[ROMDATA_LIST_MAX][ROMDATA_NAME_MAX];
// Used for the program folder and then for the one above it. The second listing overwrites the
// first, which is finished with by then.
static char sNearNames[ROMDATA_LIST_MAX][ROMDATA_NAME_MAX];

// Indexed by the ROMSRC_ value given to romdataTryLoad, so the order here has to follow those
// constants.
static const char *const kRomSourceLabel[] = {
    "none",
    "argv[1] (drag-and-drop)",
    "--rom-file",
    "QV_ROM",
    "qvmp.ini [data] rom=",
    "./Data scan",
    "legacy repo baserom (dev)",
    "cart image next to the game",
};

// ---- small helpers -----------------------------------------------------------

static uint32_t romdataGet32(const uint8_t *p) {
    // The casts come before the shifts because a byte of 0x80 or more shifted left by 24 does not
    // fit a signed int. Bytes 80 37 12 40 give 0x80371240.
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// Trims in place: the result points into the caller's buffer, past the leading blanks, and NULs
// overwrite the trailing ones. "  rom \r\n" becomes "rom", and a blank line becomes an empty
// string.
char *romdataTrim(char *s) {
    while (*s == ' ' || *s == '\t') s++;
    size_t n = strlen(s);
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t' || s[n - 1] == '\r' || s[n - 1] == '\n')) s[--n] = '\0';
    return s;
}

// Replaces every byte up to the NUL that is not printable ASCII with '?'.
static void romdataPrintable(char *s) {
    for (; *s; s++) {
        if ((unsigned char)*s < 0x20 || (unsigned char)*s > 0x7E) *s = '?';
    }
}

// Looks at the first letter alone, so "j", "JP" and "japanese" all count. An empty string gives 0,
// but null is not allowed.
static int romdataIsJ(const char *v) { return v[0] == 'J' || v[0] == 'j'; }

// Needs four readable bytes. The three patterns are the same first word, 80 37 12 40, as stored in
// order, with the bytes of each pair swapped, and with each group of four reversed.
int romdataDetectOrder(const uint8_t *p) {
    if (p[0] == 0x80 && p[1] == 0x37 && p[2] == 0x12 && p[3] == 0x40) return ORDER_Z64;
    if (p[0] == 0x37 && p[1] == 0x80 && p[2] == 0x40 && p[3] == 0x12) return ORDER_V64;
    if (p[0] == 0x40 && p[1] == 0x12 && p[2] == 0x37 && p[3] == 0x80) return ORDER_P64;
    return ORDER_UNKNOWN;
}

// Brings the image to big-endian order in place. ORDER_Z64 needs no change and falls through both
// branches; odd bytes at the end that do not fill a pair or a group of four stay as they are.
void romdataNormalise(uint8_t *p, uint32_t size, int order) {
    if (order == ORDER_V64) {
        // 37 80 40 12 becomes 80 37 12 40.
        for (uint32_t i = 0; i + 1 < size; i += 2) {
            uint8_t t = p[i];
            p[i] = p[i + 1];
            p[i + 1] = t;
        }
    } else if (order == ORDER_P64) {
        // 40 12 37 80 becomes 80 37 12 40: the outer two bytes trade places and so do the inner
        // two. The first two are saved because they are overwritten first.
        for (uint32_t i = 0; i + 3 < size; i += 4) {
            uint8_t a = p[i], b = p[i + 1];
            p[i] = p[i + 3];
            p[i + 1] = p[i + 2];
            p[i + 2] = b;
            p[i + 3] = a;
        }
    }
}

// ---- the image's block ---------------------------------------------------------
// A candidate is read straight into a block of its own at or above
// 0x10000000, where an accepted image stays: addresses the game holds must lie
// up there, and segment references into the image are resolved by address.
// The heap serves only when no such block can be had.

uint8_t *romdataImageRead(FILE *f, uint32_t size, int *high) {
    // The caller must keep the value put in *high and hand it to romdataImageFree, as the two
    // kinds of block are released by different calls.
    uint8_t *p = (uint8_t *)portAllocHighDedicated(size);
    *high = p != nullptr;
    if (!p) p = (uint8_t *)malloc(size);
    if (p && fread(p, 1, size, f) == size) return p;
    // Reached on a short read and also when neither allocation worked. In that second case high is
    // 0 and free accepts null.
    romdataImageFree(p, size, *high);
    return nullptr;
}

// The size and the flag must be those of the read: the dedicated block is released by its size,
// while the heap ignores it.
void romdataImageFree(uint8_t *p, uint32_t size, int high) {
    if (high) portFreeHighDedicated(p, size);
    else free(p);
}

// ---- boot checksum (logged only) --------------------------------------------------

static uint32_t romdataRol(uint32_t v, uint32_t n) {
    // A rotation by 0 is answered apart, because shifting a 32-bit value right by 32 is undefined.
    n &= 31;
    return n ? (v << n) | (v >> (32 - n)) : v;
}

// Both results come from six running values fed one big-endian word at a time. The image must be
// normalised first, or every word would be read in the wrong order. romdataTryLoad compares the
// results with the header for the log and refuses nothing because of them.
void romdataBootChecksum(const uint8_t *image, uint32_t *crc1, uint32_t *crc2) {
    uint32_t t1, t2, t3, t4, t5, t6;
    t1 = t2 = t3 = t4 = t5 = t6 = ROMDATA_BOOT_SEED;
    for (uint32_t i = ROMDATA_BOOT_START; i < ROMDATA_BOOT_START + ROMDATA_BOOT_LEN; i += 4) {
        uint32_t d = romdataGet32(image + i);
        // Detects a carry out of 32 bits, and must run before t6 is updated. With t6 at 0xF8CA4DDC
        // and d at 0x10000000 the sum wraps to 0x08CA4DDC, which is smaller than t6, so t4 counts
        // one.
        if (t6 + d < t6) t4++;
        t6 += d;
        t3 ^= d;
        // The low five bits of the word are its own rotation count, 0 to 31.
        uint32_t r = romdataRol(d, d & 0x1F);
        t5 += r;
        if (t2 > d) t2 ^= r;
        else t2 ^= t6 ^ d;
        t1 += t5 ^ d;
    }
    *crc1 = t6 ^ t4 ^ t3;
    *crc2 = t5 ^ t2 ^ t1;
}

// ---- folder listings -----------------------------------------------------------------

static int romdataNameCmp(const void *a, const void *b) { return strcmp((const char *)a, (const char *)b); }

// Fills names with the regular files of dir, sorted by byte value, and returns how many. A folder
// that cannot be opened gives 0, just like an empty one. The array must have ROMDATA_LIST_MAX
// rows.
int romdataListDir(const char *dir, char (*names)[ROMDATA_NAME_MAX]) {
    DIR *d = opendir(dir);
    if (!d) return 0;
    int count = 0;
    char path[PORT_PATH_MAX + ROMDATA_NAME_MAX];
    while (struct dirent *e = readdir(d)) {
        const char *name = e->d_name;
        // Drops "." and ".." along with hidden files.
        if (name[0] == '.') continue;
        // A name too long for its row is left out whole, since a shortened one would name a
        // different file or none.
        if (strlen(name) >= ROMDATA_NAME_MAX) continue;
        snprintf(path, sizeof path, "%s/%s", dir, name);
        struct stat st;
        if (stat(path, &st) != 0) {
            // A name that vanished between listing and status says nothing.
            if (errno != ENOENT && sStatLogs < ROMDATA_STAT_LOG_MAX) {
                sStatLogs++;
                portConLogf("qv: romdata: stat(%s): %s\n", path, strerror(errno));
            }
            continue;
        }
        // stat follows symbolic links, so a link to a regular file is listed, while folders, pipes
        // and devices are not.
        if (!S_ISREG(st.st_mode)) continue;
        if (count < ROMDATA_LIST_MAX) {
            snprintf(names[count++], ROMDATA_NAME_MAX, "%s", name);
            continue;
        }
        // Full: keep the smallest names, so the result does not depend on the
        // order the folder happens to list them in.
        int top = 0;
        // Finds the largest name kept so far; the new one replaces it if it sorts lower. With a
        // list of two holding "b" and "d", "c" pushes out "d" and a later "e" is ignored.
        for (int i = 1; i < count; i++) {
            if (strcmp(names[i], names[top]) > 0) top = i;
        }
        if (strcmp(name, names[top]) < 0) snprintf(names[top], ROMDATA_NAME_MAX, "%s", name);
    }
    closedir(d);
    // Sorting fixes the order in which candidates are tried, and so which one wins when a folder
    // holds several usable images.
    qsort(names, (size_t)count, ROMDATA_NAME_MAX, romdataNameCmp);
    return count;
}

// ---- one candidate -----------------------------------------------------------------------

// Opens a candidate for reading only when it is a regular file: a pipe or a
// device could block the start-up for ever. The open itself does not wait, in
// case the file changed since its status was taken (null, errno ENODEV).
static FILE *romdataOpenRegular(const char *path) {
    struct stat st;
    // If stat itself fails, the open below is still attempted, so that errno tells the caller the
    // real reason.
    if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
        errno = ENODEV;  // not even opened: opening some devices does something
        return nullptr;
    }
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    // This second check looks at the file actually opened, so it holds even if the path was
    // changed after the stat above.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        // Set after close, which may change errno. romdataTryLoad relies on ENODEV to log "not a
        // regular file" instead of "cannot open".
        errno = ENODEV;
        return nullptr;
    }
    // Non-blocking mode was wanted for the open alone; the reads that follow are ordinary ones.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE *f = fdopen(fd, "rb");
    // The stream owns the descriptor only if fdopen succeeds; otherwise it has to be closed here.
    if (!f) close(fd);
    return f;
}

// Opens a refused candidate again and sorts it by its first four bytes and size, so that
// romdataNoRom can say something useful. Files too short or unreadable are not counted.
static void romdataNoteRefusal(const char *path) {
    FILE *f = romdataOpenRegular(path);
    if (!f) return;
    struct stat st;
    uint8_t m[4];
    bool ok = fstat(fileno(f), &st) == 0 && st.st_size >= 4 && fread(m, 1, 4, f) == 4;
    fclose(f);
    if (!ok) return;
    // Archive signatures are tested before the size, so an 8 MiB .zip counts as an archive and not
    // as a refused cartridge.
    if ((m[0] == 'P' && m[1] == 'K' && m[2] == 0x03 && m[3] == 0x04) ||
        (m[0] == '7' && m[1] == 'z' && m[2] == 0xBC && m[3] == 0xAF) || memcmp(m, "Rar!", 4) == 0 ||
        (m[0] == 0x1F && m[1] == 0x8B)) {
        // Large files count as cartridges whatever they start with, and small ones do if they
        // begin with a known byte order.
        sRefusedArchives++;
    } else if ((uint64_t)st.st_size >= ROMDATA_CART_LIKE_SIZE || romdataDetectOrder(m) != ORDER_UNKNOWN) {
        sRefusedCarts++;
    }
}

// The code data comes from an image not yet identified: its inflation is
// bounded by its buffer and the image, and a stream that would not fit
// refuses the candidate (the tables module logs why).
static int romdataLoadCdata(const uint8_t *buf, uint32_t size) {
    uint32_t cdataSize = 0;
    uint8_t *cdata = romdataCdataInflate(buf, size, &cdataSize);
    if (!cdata) return 0;
    return romdataFileTableParse(cdata, cdataSize, buf, size);
}

// Checks one candidate, cheap tests first: size, byte order, header, stream marker, code data,
// then the CRC of the whole image. Each refusal after the read frees the block and returns 0, and
// sRom is untouched until everything has passed. With strict set to 0 an unfamiliar header is
// tolerated, but the later checks still apply.
static int romdataTryLoad(const char *path, int source, int strict) {
    const char *label = kRomSourceLabel[source];
    FILE *f = romdataOpenRegular(path);
    if (!f) {
        if (errno == ENODEV) portConLogf("qv: romdata: %s: not a regular file - skipped (%s)\n", path, label);
        else portConLogf("qv: romdata: %s: cannot open (%s)\n", path, label);
        return 0;
    }
    struct stat st;
    // A failed fstat counts as size 0, which the minimum below refuses.
    long long fileSize = fstat(fileno(f), &st) == 0 ? (long long)st.st_size : 0;
    if (fileSize < (long long)ROM_MIN_SIZE) {
        portConLogf("qv: romdata: %s: %lld bytes, a Keldaroth cart is %u - not a ROM (%s)\n", path, fileSize,
                    ROM_MIN_SIZE, label);
        fclose(f);
        return 0;
    }
    if (fileSize > (long long)ROM_MAX_SIZE) {
        portConLogf("qv: romdata: %s: %lld bytes is too big for a cart image (%s)\n", path, fileSize, label);
        fclose(f);
        return 0;
    }
    // Narrowed only after both bounds were tested on the 64-bit size; a file of 4 GiB plus 8 MiB
    // would otherwise pass for one of 8 MiB.
    uint32_t size = (uint32_t)fileSize;
    int high = 0;
    uint8_t *buf = romdataImageRead(f, size, &high);
    fclose(f);
    if (!buf) {
        portConLogf("qv: romdata: %s: read failed\n", path);
        return 0;
    }

    int order = romdataDetectOrder(buf);
    if (order == ORDER_UNKNOWN) {
        portConLogf("qv: romdata: %s: first bytes %02X %02X %02X %02X are not an P64 image (.z64 80 37 12 40 / .v64 "
                    "37 80 40 12 / .p64 40 12 37 80)\n",
                    path, buf[0], buf[1], buf[2], buf[3]);
        romdataImageFree(buf, size, high);
        return 0;
    }
    // Must come before everything below: the header offsets, the code data and the CRC all assume
    // big-endian order. It also lets the same dump in any of the three orders reach the same CRC.
    romdataNormalise(buf, size, order);

    char title[ROMDATA_TITLE_LEN + 1];
    memcpy(title, buf + ROMDATA_TITLE_OFS, ROMDATA_TITLE_LEN);
    title[ROMDATA_TITLE_LEN] = '\0';
    // The title field is padded with spaces. Cutting them from the end leaves spaces inside the
    // title alone.
    for (int n = ROMDATA_TITLE_LEN; n > 0 && title[n - 1] == ' '; n--) title[n - 1] = '\0';
    // Any file can arrive here: its header bytes are shown printable only,
    // so that they cannot break or forge log lines.
    romdataPrintable(title);
    const uint8_t *gameId = buf + ROMDATA_GAMEID_OFS;
    char idText[5];
    memcpy(idText, gameId, 4);
    idText[4] = '\0';
    romdataPrintable(idText);
    // Either the title word or the game code is enough. The comparison uses the image's own bytes,
    // not the copies made printable for the log.
    bool known = memcmp(buf + ROMDATA_TITLE_OFS, ROM_ID_TITLE_WORD, ROM_ID_TITLE_WORD_LEN) == 0 ||
                 memcmp(gameId, ROM_ID_GAME_CODE, ROM_ID_GAME_CODE_LEN) == 0;
    if (!known) {
        portConLogf("qv: romdata: %s: header title \"%s\" id %.4s is not " ROM_ID_TITLE_WORD "/" ROM_ID_GAME_CODE
                    ROM_ID_REGION "%s\n",
                    path, title, idText,
                    strict ? " - skipped" : " - named explicitly, trying it anyway");
        if (strict) {
            romdataImageFree(buf, size, high);
            return 0;
        }
    }

    // A cheap look at the two marker bytes, so that an image with something else at this place
    // gets its own log line instead of a failed inflation.
    if (buf[ROM_CDATA_ROMOFS] != 0x11 || buf[ROM_CDATA_ROMOFS + 1] != 0x72) {
        portConLogf("qv: romdata: no 1172 stream at 0x%X (found %02X %02X) - not a Keldaroth (U) image, or the code "
                    "segment was moved\n",
                    ROM_CDATA_ROMOFS, buf[ROM_CDATA_ROMOFS], buf[ROM_CDATA_ROMOFS + 1]);
        romdataImageFree(buf, size, high);
        return 0;
    }

    if (!romdataLoadCdata(buf, size)) {
        romdataImageFree(buf, size, high);
        return 0;
    }

    uint32_t crc = (uint32_t)crc32(0, buf, size);
    // The deciding test, applied to explicitly named images as well; strict changes just the last
    // word of the message.
    if (crc != ROM_ID_CRC32) {
        portConLogf("qv: romdata: %s: image crc32 %08X is not the stock Keldaroth K42 (U) cart (%08X) - a modded ROM, "
                    "another region, or a bad dump; this build loads the stock cart only (modded ROMs need the "
                    "mod-loader build) - %s\n",
                    path, crc, ROM_ID_CRC32, strict ? "skipped" : "NOT loaded");
        // The file table was parsed from this image a moment ago, so it is dropped before the
        // image is freed and another candidate is tried.
        romdataFileTableDrop();
        romdataImageFree(buf, size, high);
        return 0;
    }

    if (!high) {
        portConLogf("qv: romdata: no high address for the %lld-byte ROM - keeping the heap copy (segment refs into "
                    "it would misresolve in the renderer)\n",
                    (long long)size);
    }
    // The block now belongs to sRom and nothing below can fail or free it. The path is copied
    // because callers pass buffers from their own stack.
    sRom = buf;
    sRomSize = size;
    snprintf(sRomPath, sizeof sRomPath, "%s", path);
    static const char *const kOrderText[] = {"", "z64 order", ".v64 byte-swapped, normalised",
                                             ".p64 word-swapped, normalised"};
    portConLogf("qv: romdata: ROM = %s (%s) %u bytes, %s\n", path, label, size, kOrderText[order]);

    uint32_t c1, c2;
    romdataBootChecksum(sRom, &c1, &c2);
    uint32_t h1 = romdataGet32(sRom + 0x10), h2 = romdataGet32(sRom + 0x14);
    portConLogf("qv: romdata: header \"%s\" %.4s cic-crc %08X/%08X (computed %08X/%08X, %s), image crc32 %08X = stock "
                "Keldaroth K42 (U)\n",
                title, idText, h1, h2, c1, c2,
                c1 == h1 && c2 == h2 ? "consistent" : "STALE - emulators may refuse it; the port does not care",
                ROM_ID_CRC32);
    return 1;
}

// Wraps romdataTryLoad for the sources whose refusals should shape the final message; the legacy
// paths call romdataTryLoad directly.
static int romdataTryNoted(const char *path, int source, int strict) {
    if (romdataTryLoad(path, source, strict)) return 1;
    romdataNoteRefusal(path);
    return 0;
}

// ---- the search ------------------------------------------------------------------------------

static void romdataReadIni(void) {
    // Without the file sIniRom stays empty and romdataSearch passes over this source.
    FILE *f = portRootFopen("qvmp.ini", "r");
    if (!f) return;
    portFileSkipBom(f);
    char line[ROMDATA_INI_LINE];
    bool inData = false, lineStart = true;
    while (fgets(line, sizeof line, f)) {
        // A line longer than the buffer is skipped whole: its tail read as a
        // line of its own could name an image the player never set.
        bool tail = !lineStart;
        // A chunk that ends in a newline means the next read starts a fresh line. A 3000-byte line
        // arrives as chunks of 1199, 1199 and 602 bytes: the first is skipped for lacking a
        // newline, the others as tails, and the line after it is read normally. The feof test
        // keeps a last line that has no newline.
        size_t len = strlen(line);
        lineStart = len > 0 && line[len - 1] == '\n';
        if (tail || !(lineStart || feof(f))) continue;
        char *t = romdataTrim(line);
        if (!*t || *t == ';' || *t == '#') continue;
        if (*t == '[') {
            // Compares six characters, so text after the closing bracket does no harm. Any other
            // section header switches the flag off again.
            inData = strncmp(t, "[data]", 6) == 0;
            continue;
        }
        // Splits at the first equals sign, so a path may contain others.
        char *eq = strchr(t, '=');
        if (!inData || !eq) continue;
        *eq = '\0';
        // The key is case-sensitive, and a later rom= replaces an earlier one. An empty value
        // leaves sIniRom empty, as if it were not set.
        if (strcmp(romdataTrim(t), "rom") == 0) snprintf(sIniRom, sizeof sIniRom, "%s", romdataTrim(eq + 1));
    }
    fclose(f);
}

// Failure is logged and nothing more: listing a missing folder yields no files, and the other
// sources can still supply an image.
static void romdataEnsureDataDir(const char *dataDir) {
    struct stat st;
    if (stat(dataDir, &st) == 0 && S_ISDIR(st.st_mode)) return;
    if (mkdir(dataDir, 0755) == 0) portConLogf("qv: romdata: created %s\n", dataDir);
    else portConLogf("qv: romdata: could not create %s (read-only install dir?)\n", dataDir);
}

// Drive letters and backslashes count as absolute too, so "C:\roms\a.z64" is used as written while
// "roms/a.z64" is looked up through portRootPath.
static bool romdataIsAbsolute(const char *p) {
    if (p[0] == '/' || p[0] == '\\') return true;
    return ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':';
}

// Judges by the last dot and ignores case: "game.Z64" passes, "game.z64.zip" does not.
static bool romdataIsCartExt(const char *name) {
    const char *dot = strrchr(name, '.');
    return dot && (strcasecmp(dot, ".z64") == 0 || strcasecmp(dot, ".v64") == 0 || strcasecmp(dot, ".p64") == 0);
}

static bool romdataIsRegular(const char *path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// Ends the program with exit code 3 after showing one message, so romdataInit can count on an
// image once the search line is behind it.
[[noreturn]] static void romdataNoRom(const char *dataDir) {
    portConLogf("qv: romdata: NO ROM - tried argv[1], --rom-file, QV_ROM, qvmp.ini [data] rom=, %s, baserom.u.z64, "
                "cart images next to the game and one folder up\n",
                dataDir);
    char msg[ROMDATA_MSG_MAX];
    // Refused cartridges outrank archives: when both were found, the player is told about the
    // wrong image and not about unpacking.
    if (sRefusedCarts > 0) {
        snprintf(msg, sizeof msg,
                 "No usable Keldaroth K42 ROM found in ./%s.\n\n%d cart image(s) were found, but none of them is a "
                 "stock Keldaroth K42 (U) cart: a modded ROM, another region, or a bad dump.\nPlease provide your ROM "
                 "into this folder and try again.\n\nLooked in:\n%s",
                 "Data", sRefusedCarts, dataDir);
    } else if (sRefusedArchives >= 1) {
        snprintf(msg, sizeof msg,
                 "No Keldaroth K42 ROM found in ./%s.\n\nThe ROM is still packed in an archive (.zip/.7z/...). Extract "
                 "the .z64, .v64 or .p64 file from it into this folder and try again.\n\nLooked in:\n%s",
                 "Data", dataDir);
    } else {
        snprintf(msg, sizeof msg,
                 "No Keldaroth K42 ROM found in ./%s.\nPlease provide your ROM into this folder and try again.\n\n"
                 "Looked in:\n%s\n\nThe ROM may be .z64, .v64 or .p64. You can also drag one onto the game.",
                 "Data", dataDir);
    }
    portConLogf("qv: romdata: %s\n", msg);
    fflush(stderr);
    portShowErrorBox("Keldaroth K42", msg);
    fflush(nullptr);
    exit(3);
}

// Tries the files of one folder in listed order; the names go to `names`.
static int romdataTryFolder(const char *dir, char (*names)[ROMDATA_NAME_MAX], int source, bool cartExtOnly,
                            int *listed) {
    int n = romdataListDir(dir, names);
    // Counts what the folder listed, before the extension filter and before any file is tried.
    if (listed) *listed = n;
    char path[PORT_PATH_MAX + ROMDATA_NAME_MAX];
    for (int i = 0; i < n; i++) {
        if (cartExtOnly && !romdataIsCartExt(names[i])) continue;
        snprintf(path, sizeof path, "%s/%s", dir, names[i]);
        // Files found by a scan were not named by the player, so the header check is strict for
        // them.
        if (romdataTryNoted(path, source, 1)) return 1;
    }
    return 0;
}

// Goes through the sources from the most explicit to the least and stops at the first image
// accepted. A named file that is refused does not end the search. All arguments are parsed before
// the first try, so --lang takes effect whichever source wins.
static int romdataSearch(int argc, char **argv, const char *dataDir) {
    const char *dropped = nullptr, *romFile = nullptr;
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        if (strcmp(a, "--rom-file") == 0) {
            // Advancing i consumes the value, so it is not examined as an argument itself. An
            // option with no value after it is ignored.
            if (i + 1 < argc) romFile = argv[++i];
        } else if (strncmp(a, "--rom-file=", 11) == 0) {
            romFile = a + 11;
        } else if (strcmp(a, "--lang") == 0) {
            if (i + 1 < argc) sArgLangJp = romdataIsJ(argv[++i]);
        } else if (strncmp(a, "--lang=", 7) == 0) {
            sArgLangJp = romdataIsJ(a + 7);
        } else if (i == 1 && a[0] != '-') {
            // Only the first argument can be a dropped file, and only if it does not start with a
            // dash.
            dropped = a;
        }
    }

    if (dropped && romdataTryNoted(dropped, ROMSRC_ARGV, 0)) return 1;
    if (romFile && romFile[0] && romdataTryNoted(romFile, ROMSRC_ARGFLAG, 0)) return 1;
    const char *env = portEnvGet("QV_ROM");
    if (env && env[0] && romdataTryNoted(env, ROMSRC_ENV, 0)) return 1;

    if (sIniRom[0]) {
        char path[PORT_PATH_MAX];
        if (romdataIsAbsolute(sIniRom)) snprintf(path, sizeof path, "%s", sIniRom);
        else snprintf(path, sizeof path, "%s", portRootPath(sIniRom));
        if (romdataTryNoted(path, ROMSRC_INI, 0)) return 1;
    }

    int listed = 0;
    // No extension is asked for in the Data folder: each listed file is judged by its contents.
    if (romdataTryFolder(dataDir, sDataNames, ROMSRC_DATADIR, false, &listed)) return 1;
    if (listed == 0) portConLogf("qv: romdata: %s is empty\n", dataDir);

    // Refusals of the developers' legacy locations are not counted.
    static const char *const kLegacy[] = {"baserom.u.z64", "../baserom.u.z64"};
    // The check for a regular file comes first so that the usual absence of these files does not
    // add "cannot open" lines to the log.
    for (const char *name : kLegacy) {
        char path[PORT_PATH_MAX];
        snprintf(path, sizeof path, "%s", portRootPath(name));
        if (romdataIsRegular(path) && romdataTryLoad(path, ROMSRC_LEGACY, 0)) return 1;
    }

    // The program folder and the one above it.
    char progDir[PORT_PATH_MAX], upDir[PORT_PATH_MAX + 4];
    // An empty root becomes "." because "/.." built from an empty string would point at the root
    // of the file system.
    snprintf(progDir, sizeof progDir, "%s", portRootDir()[0] ? portRootDir() : ".");
    size_t len = strlen(progDir);
    // Removes one trailing slash but leaves a lone "/" intact. "/games/k42/" becomes "/games/k42",
    // and the folder above is then "/games/k42/..".
    if (len > 1 && progDir[len - 1] == '/') progDir[len - 1] = '\0';
    snprintf(upDir, sizeof upDir, "%s/..", progDir);
    // Extensions are required here and above, since these folders may hold plenty of files that
    // have nothing to do with the game.
    if (romdataTryFolder(progDir, sNearNames, ROMSRC_NEARBY, true, nullptr)) return 1;
    if (romdataTryFolder(upDir, sNearNames, ROMSRC_NEARBY, true, nullptr)) return 1;
    return 0;
}

// Runs once at start-up and returns 1 or does not return at all. The ini file has to be read
// before the search, which takes sIniRom from it.
int romdataInit(int argc, char **argv) {
    const char *dbg = portEnvGet("QV_ROMDBG");
    // Unset, empty or starting with "0" means off; anything else turns debugging on.
    sDebug = dbg && dbg[0] && dbg[0] != '0';

    char dataDir[PORT_PATH_MAX];
    snprintf(dataDir, sizeof dataDir, "%s", portRootPath("Data"));
    romdataEnsureDataDir(dataDir);
    romdataReadIni();

    const char *romdataSwitch = portEnvGet("QV_ROMDATA");
    if (romdataSwitch && romdataSwitch[0] == '0')
        portConLogf("qv: romdata: QV_ROMDATA=0 ignored - this build has no compiled-in copies "
                    "(QV_ROMDATA_FALLBACK=OFF)\n");

    if (!romdataSearch(argc, argv, dataDir)) romdataNoRom(dataDir);

    // Set before the tables are applied, because romdataRom answers null until then.
    sLoaded = 1;
    romdataApplyTables();
    portConLogf("qv: romdata: loaded; all asset classes served from the ROM (Phases A-F); no compiled-in copies "
                "(QV_ROMDATA_FALLBACK=OFF)\n");
    return 1;
}

int romdataLoaded(void) { return sLoaded; }

// The pointer stays owned by this module and must not be freed. size may be null when the caller
// does not need it.
const uint8_t *romdataRom(uint32_t *size) {
    if (size) *size = sLoaded ? sRomSize : 0;
    return sLoaded ? sRom : nullptr;
}

// A non-empty QV_LANG overrides the command line in both directions: with QV_LANG=en, --lang j has
// no effect.
int romdataLanguageJp(void) {
    const char *v = portEnvGet("QV_LANG");
    if (v && v[0]) return romdataIsJ(v);
    return sArgLangJp;
}

// Tests the key name alone, with the same case-sensitive spelling that romdataReadIni accepts; a
// null key gives 0.
int romdataIsIniKey(const char *key) { return key && strcmp(key, "rom") == 0; }

int romdataDebug(void) { return sDebug; }
