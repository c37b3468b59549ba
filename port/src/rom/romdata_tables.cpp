// Indexing the ROM image: the code data and its ROM file table, the texture
// table, the fixed ROM segments and their consumers, the game files served
// from the image and the fix-ups made after every load of one.
//
// The code data is inflated and its file table parsed while a candidate is
// still being checked, so everything read from it is bounded by the code data
// and by the image: a candidate may be any file the player pointed at.
#include "romdata.h"

#include "port_console.h"
#include "romdata_inflate.h"
#include "romfile_convert.h"

#include "game/chr/chrtick.h"
#include "game/files/file.h"
#include "game/level/fog.h"
#include "game/model/image.h"
#include "game/input/ramrom.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// ---- state ------------------------------------------------------------------

static uint8_t *sCdata;
static uint32_t sCdataSize;
static romfile sFiles[ROMDATA_MAX_FILES];
static int sFileCount;

// The accepted image the tables serve from.
static uint8_t *sTabRom;
static uint32_t sTabRomSize;
static int sTabLoaded;

// The texture image bank as the texture table places it (0 until rebuilt).
static uint32_t sImagesBase;
static uint32_t sImagesSize;
static int sImagesRebuilt;

// Per game file row: served from the image, and what the row held before.
static uint8_t sServed[ROMDATA_SERVED_ROWS];
static uint8_t *sCompiledData[ROMDATA_SERVED_ROWS];
static int sFilesApplied;

// Class switches, read once per run.
static int sClassSwitchRead[CLASS_COUNT];
static int sClassSwitchOff[CLASS_COUNT];

uint8_t *port_imagesSegmentRomStart;
uint8_t *port_sfxctlSegmentRomStart;
uint8_t *port_sfxtblSegmentRomStart;
uint8_t *port_instrumentsctlSegmentRomStart;
uint8_t *port_instrumentstblSegmentRomStart;
uint8_t *port_musicsampletblSegmentRomStart;
uint8_t *port_unknown2;
uint8_t *port_unknown2_end;

// ---- fixed tables -----------------------------------------------------------

// The cartridge's segments: positions and sizes are part of its format.
static const romseg sSegs[ROMDATA_SEG_COUNT] = {
    {"cdata", 0x21990, 72704, "compressed code data"},
    {"fontdl", 0x117880, 192, "font display list"},
    {"jfontchardata", 0x117940, 46848, "jfont glyphs"},
    {"efontchardata", 0x123040, 6784, "efont glyphs"},
    {"animation_entries", 0x124AC0, 1482432, "animation bit streams"},
    {"animation_data", 0x28E980, 59360, "animation headers"},
    {"Globalimagetable", 0x29D160, 2760, "global image table"},
    {"vorlwarelogo", 0x29E560, 26608, "developer logo model"},
    {"gunbarrel", 0x2A4D50, 107904, "gun-barrel intro"},
    {"redevi_Did_1", 0x2BF2D0, 20992, "demo 0"},
    {"ramrom_Dam_2", 0x2C44D0, 8144, "demo 1"},
    {"ramrom_Facility_1", 0x2C64A0, 6832, "demo 2"},
    {"ramrom_Facility_2", 0x2C7F50, 9184, "demo 3"},
    {"ramrom_Facility_3", 0x2CA330, 7280, "demo 4"},
    {"ramrom_Runway_1", 0x2CBFA0, 10064, "demo 5"},
    {"ramrom_Runway_2", 0x2CE6F0, 10512, "demo 6"},
    {"ramrom_BunkerI_1", 0x2D1000, 13200, "demo 7"},
    {"ramrom_BunkerI_2", 0x2D4390, 21120, "demo 8"},
    {"ramrom_Silo_1", 0x2D9610, 8592, "demo 9"},
    {"ramrom_Silo_2", 0x2DB7A0, 8144, "demo 10"},
    {"ramrom_Frigate_1", 0x2DD770, 6576, "demo 11"},
    {"ramrom_Frigate_2", 0x2DF120, 13536, "demo 12"},
    {"ramrom_Train", 0x2E2600, 15856, "demo 13"},
    {"fontbankgothic", 0x2E63F0, 9392, "large font tables"},
    {"fontzurichbold", 0x2E88A0, 13632, "small font tables"},
    {"sfxctl", 0x2EBDE0, 23488, "sound-effect bank control"},
    {"sfxtbl", 0x2F19A0, 797360, "sound-effect samples"},
    {"instrumentsctl", 0x3B4450, 17312, "instrument bank control"},
    {"instrumentstbl", 0x3B87F0, 397216, "instrument samples"},
    {"musicsampletbl", 0x419790, 126667, "music sequence bank"},
    {"images", 0x8F7DF0, 3075872, "texture image bank"},
};

#define ROMDATA_FIRST_DEMO_SEG 9
#define ROMDATA_LAST_FILE_NAME "ob/ob_end.seg"
// The stock layout of the image bank, for the log line.
#define ROMDATA_STOCK_IMAGES_BASE 0x8F7DF0u
#define ROMDATA_STOCK_IMAGES_SUM 3075864u
// Scratch room of the start-up probe of every served file.
#define ROMDATA_PROBE_BYTES 0x200000u
#define ROMDATA_BRIEF_BYTES 48u
#define ROMDATA_BRIEF_WORDS 24u  // 16-bit fields

static const char *const sClassName[CLASS_COUNT] = {"none", "text", "brief", "setup", "stan", "model", "bg"};
static const char *const sClassSwitch[CLASS_COUNT] = {nullptr,      "QV_ROMTEXT",  "QV_ROMBRIEF", "QV_ROMSETUP",
                                                      "QV_ROMSTAN", "QV_ROMMODEL", "QV_ROMBG"};

// Menu texts the port replaces when their bank loads.
static const struct {
    const char *bank;
    uint32_t slot;
    const char *text;
} sTextPatches[] = {
    {"LoptionsE", 24, "hud\n"},
    {"LoptionsE", 34, "4:3\n"},
    {"LoptionsE", 35, "wide\n"},
};

// The slot count of each text row's last conversion and where it was made:
// the language module reads only slots a bank's table holds.
static uint32_t sTextSlots[ROMDATA_SERVED_ROWS];
static const uint8_t *sTextAt[ROMDATA_SERVED_ROWS];

// ---- helpers ----------------------------------------------------------------

static uint32_t rdBe32(const uint8_t *p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

static void rdPutNative32(uint8_t *p, uint32_t v) { memcpy(p, &v, sizeof v); }

static uint32_t rdNative32(const uint8_t *p) {
    uint32_t v;
    memcpy(&v, p, sizeof v);
    return v;
}

static int rdStartsWith(const char *s, const char *prefix) { return strncmp(s, prefix, strlen(prefix)) == 0; }

// Set, non-empty and not beginning with "0".
static int rdSwitchOn(const char *name) {
    const char *v = getenv(name);
    return v && v[0] && v[0] != '0';
}

// Plain printable ASCII up to the NUL.
static int rdPrintable(const char *s) {
    for (; *s; s++) {
        if ((unsigned char)*s < 0x20 || (unsigned char)*s > 0x7E) return 0;
    }
    return 1;
}

static int rdFits(uint32_t ofs, uint32_t size, uint32_t imageSize) { return (uint64_t)ofs + size <= imageSize; }

// ---- code data and the ROM file table ---------------------------------------

uint8_t *romdataCdataInflate(const uint8_t *rom, uint32_t romSize, uint32_t *cdataSize) {
    if (cdataSize) *cdataSize = 0;
    uint8_t *buf = (uint8_t *)malloc(ROM_CDATA_BUFSIZE);
    if (!buf) {
        portConLogf("qv: romdata: out of memory for cdata\n");
        return nullptr;
    }
    const uint32_t avail = romSize > ROM_CDATA_ROMOFS ? romSize - ROM_CDATA_ROMOFS : 0;
    RomInflateStatus st = romInflate1172(rom + ROM_CDATA_ROMOFS, avail, buf, ROM_CDATA_BUFSIZE);
    if (st.result != ROMINFLATE_OK) {
        portConLogf("qv: romdata: cdata stream at 0x%X is %s (%u bytes inflated, %u-byte buffer) - not a usable "
                    "image\n",
                    ROM_CDATA_ROMOFS, romInflateResultText(st.result), st.written, ROM_CDATA_BUFSIZE);
        free(buf);
        return nullptr;
    }
    if (cdataSize) *cdataSize = st.written;
    return buf;
}

void romdataFileTableDrop(void) {
    // The bg files converted in place belonged to the image going away; a
    // later image may sit at the same addresses with its files unconverted.
    romfileBgForgetConverted();
    free(sCdata);
    sCdata = nullptr;
    sCdataSize = 0;
    sFileCount = 0;
    memset(sFiles, 0, sizeof sFiles);
}

static int rdRefuseTable(void) {
    romdataFileTableDrop();
    return 0;
}

// Rows from ROMDATA_FILETABLE_OFS while their index field counts up from 0
// and their name lies in the code data; the number stored.
static int rdReadFileRows(void) {
    int count = 0;
    for (uint32_t i = 0, ofs = ROMDATA_FILETABLE_OFS;; i++, ofs += ROMDATA_FILE_ROW_BYTES) {
        if ((uint64_t)ofs + ROMDATA_FILE_ROW_BYTES > sCdataSize) break;
        const uint8_t *row = sCdata + ofs;
        if (rdBe32(row) != i) break;
        const uint32_t nameAddr = rdBe32(row + 4);
        romfile *f = &sFiles[i];
        if (nameAddr >= ROMDATA_CDATA_VADDR && nameAddr - ROMDATA_CDATA_VADDR < sCdataSize) {
            const uint32_t nameOfs = nameAddr - ROMDATA_CDATA_VADDR;
            if (!memchr(sCdata + nameOfs, 0, sCdataSize - nameOfs)) break;
            // Names end up in log lines and as the game's file names: one
            // with a control character ends the table like an unterminated one.
            if (!rdPrintable((const char *)sCdata + nameOfs)) break;
            f->name = (const char *)sCdata + nameOfs;
        } else if (i == 0) {
            f->name = "";
        } else {
            break;
        }
        f->romofs = rdBe32(row + 8);
        f->size = 0;
        f->compressed = 0;
        count = (int)i + 1;
        if (count == ROMDATA_MAX_FILES) break;
    }
    return count;
}

int romdataFileTableParse(uint8_t *cdata, uint32_t cdataSize, const uint8_t *rom, uint32_t romSize) {
    romdataFileTableDrop();
    if (!cdata) return 0;
    sCdata = cdata;
    sCdataSize = cdataSize;
    if (cdataSize != ROMDATA_CDATA_STOCK_SIZE) {
        portConLogf("qv: romdata: cdata inflated to %u bytes, stock is %u - data segment layout differs (JP/EU cart, "
                    "or a code mod)\n",
                    cdataSize, ROMDATA_CDATA_STOCK_SIZE);
    }
    if (cdataSize <= ROMDATA_CDATA_MIN_FOR_FILES) {
        portConLogf("qv: romdata: cdata too small to hold the file table\n");
        return rdRefuseTable();
    }

    const int count = rdReadFileRows();
    if (count < 3) {
        portConLogf("qv: romdata: file table at cdata+0x%X did not parse (%d entries)\n", ROMDATA_FILETABLE_OFS, count);
        return rdRefuseTable();
    }
    int compressed = 0, aliases = 0;
    for (int i = 0; i < count; i++) {
        romfile *f = &sFiles[i];
        if (i >= 1 && f->romofs > romSize) {
            portConLogf("qv: romdata: file %d \"%s\" at 0x%X is beyond the %u-byte image\n", i, f->name, f->romofs,
                        romSize);
            return rdRefuseTable();
        }
        if (i == count - 1) break;
        const romfile *next = &sFiles[i + 1];
        if (next->romofs < f->romofs) {
            portConLogf("qv: romdata: file table not address-sorted at %d (\"%s\" 0x%X > \"%s\" 0x%X)\n", i, f->name,
                        f->romofs, next->name, next->romofs);
            return rdRefuseTable();
        }
        f->size = next->romofs - f->romofs;
        if (f->size == 0) {
            aliases++;
        } else if ((uint64_t)f->romofs + 2 <= romSize && rom[f->romofs] == ROMINFLATE_MAGIC0 &&
                   rom[f->romofs + 1] == ROMINFLATE_MAGIC1) {
            f->compressed = 1;
            compressed++;
        }
    }
    sFileCount = count;

    const romfile *last = &sFiles[count - 1];
    if (strcmp(last->name, ROMDATA_LAST_FILE_NAME) != 0) {
        portConLogf("qv: romdata: last file is \"%s\", expected ob/ob_end.seg (the size bound) - a mod that appended "
                    "files?\n",
                    last->name);
    }
    portConLogf("qv: romdata: cdata inflated %u bytes; file table %d entries (%d compressed, %d zero-length aliases), "
                "obseg 0x%X..0x%X\n",
                cdataSize, count, compressed, aliases, sFiles[1].romofs, last->romofs);
    if (romdataDebug()) {
        for (int i = 0; i < count; i++) {
            const romfile *f = &sFiles[i];
            const char *kind = f->compressed ? "1172" : (f->size == 0 && i != count - 1) ? "alias" : "raw";
            portConLogf("qv: romfile %4d %-28s 0x%06X %7u %s\n", i, f->name, f->romofs, f->size, kind);
        }
    }
    return 1;
}

uint8_t *romdataCdata(uint32_t *size) {
    const int have = sTabLoaded && sCdata;
    if (size) *size = have ? sCdataSize : 0;
    return have ? sCdata : nullptr;
}

uint32_t romdataCdataVaddr(void) { return ROMDATA_CDATA_VADDR; }

int romdataFileCount(void) { return sFileCount; }

const romfile *romdataFile(int index) { return index >= 0 && index < sFileCount ? &sFiles[index] : nullptr; }

int romdataFileIndex(const char *name) {
    if (!name) return -1;
    for (int i = 1; i < sFileCount; i++) {
        if (strcmp(sFiles[i].name, name) == 0) return i;
    }
    return -1;
}

int romdataClassOf(const char *name) {
    if (!name || !name[0]) return CLASS_NONE;
    const size_t len = strlen(name);
    const bool slash = strchr(name, '/') != nullptr;
    if (name[0] == 'L' && !slash) return CLASS_TEXT;
    if (rdStartsWith(name, "Ubrief")) return CLASS_BRIEF;
    if (rdStartsWith(name, "Usetup") || rdStartsWith(name, "Ump_setup")) return CLASS_SETUP;
    if (rdStartsWith(name, "Tbg_")) return CLASS_STAN;
    if (rdStartsWith(name, "bg/")) return CLASS_BG;
    if (len >= 3 && name[len - 1] == 'Z' && (name[0] == 'C' || name[0] == 'G' || name[0] == 'P') && !slash) {
        return CLASS_MODEL;
    }
    return CLASS_NONE;
}

// ---- segments ---------------------------------------------------------------

static void rdCheckSegments(void) {
    int out = 0;
    for (int i = 0; i < ROMDATA_SEG_COUNT; i++) {
        const romseg *s = &sSegs[i];
        if (!rdFits(s->romofs, s->size, sTabRomSize)) {
            portConLogf("qv: romseg %-20s 0x%06X 0x%06X %s\n", s->name, s->romofs, s->size, "OUT OF RANGE");
            out++;
        } else if (romdataDebug()) {
            portConLogf("qv: romseg %-20s 0x%06X 0x%06X %s\n", s->name, s->romofs, s->size, "ok");
        }
    }
    portConLogf("qv: romdata: %u ROM segments (romseg_list.h)%s\n", (unsigned)ROMDATA_SEG_COUNT,
                out ? " - SOME OUT OF RANGE" : " in range");
}

uint8_t *romdataSeg(const char *name, uint32_t *size) {
    if (size) *size = 0;
    if (!sTabRom || !name) return nullptr;
    if (sImagesRebuilt && strcmp(name, "images") == 0) {
        if (!rdFits(sImagesBase, sImagesSize, sTabRomSize)) return nullptr;
        if (size) *size = sImagesSize;
        return sTabRom + sImagesBase;
    }
    for (int i = 0; i < ROMDATA_SEG_COUNT; i++) {
        const romseg *s = &sSegs[i];
        if (strcmp(s->name, name) != 0 || !rdFits(s->romofs, s->size, sTabRomSize)) continue;
        if (size) *size = s->size;
        return sTabRom + s->romofs;
    }
    return nullptr;
}

void portRomdataSegsApply(void) {
    static const struct {
        const char *name;
        uint8_t **ptr;
    } consumers[] = {
        {"images", &port_imagesSegmentRomStart},
        {"sfxctl", &port_sfxctlSegmentRomStart},
        {"sfxtbl", &port_sfxtblSegmentRomStart},
        {"instrumentsctl", &port_instrumentsctlSegmentRomStart},
        {"instrumentstbl", &port_instrumentstblSegmentRomStart},
        {"musicsampletbl", &port_musicsampletblSegmentRomStart},
        {"gunbarrel", &port_unknown2},
    };
    int missing = 0;
    for (const auto &c : consumers) {
        uint32_t size = 0;
        uint8_t *p = romdataSeg(c.name, &size);
        if (!p) {
            portConLogf("qv: romdata: seg %-18s NOT in this ROM - keeping the compiled-in copy%s\n", c.name, "");
            missing++;
            continue;
        }
        portConLogf("qv: romdata: seg %-18s -> ROM (%u bytes)\n", c.name, size);
        *c.ptr = p;
        if (c.ptr == &port_unknown2) port_unknown2_end = p + size;
    }
    for (int demo = 0; demo < RAMROM_DEMO_COUNT; demo++) {
        const char *name = sSegs[ROMDATA_FIRST_DEMO_SEG + demo].name;
        uint32_t size = 0;
        uint8_t *p = romdataSeg(name, &size);
        if (!p) {
            portConLogf("qv: romdata: seg %-18s NOT in this ROM - keeping the compiled-in copy\n", name);
            missing++;
            continue;
        }
        portConLogf("qv: romdata: seg %-18s -> ROM (%u bytes)\n", name, size);
        (void)portRamromFdata(demo);
        portRamromRebase(demo, p, size);
    }
    portConLogf("qv: romdata: Phase B consumers on the ROM: images, music (5 segments), ramrom (14), gunbarrel%s\n",
                missing ? " - SOME MISSING, see above" : "");
}

// ---- texture table ----------------------------------------------------------

// Walks the texture rows without changing anything: the number of rows before
// the terminator and the sum of their sizes, or -1 when the table does not
// fit the code data or the image.
static int rdTextureRows(uint32_t base, uint32_t *sum) {
    uint64_t total = 0;
    uint32_t rows = 0;
    for (uint32_t ofs = ROMDATA_TEXTABLE_OFS;; ofs += ROMDATA_TEX_ROW_BYTES) {
        if ((uint64_t)ofs + ROMDATA_TEX_ROW_BYTES > sCdataSize) return -1;
        const uint32_t size = rdBe32(sCdata + ofs) & 0xFFFFFFu;
        if (size == IMAGE_ENTRY_END) break;
        if (size > sTabRomSize) return -1;
        total += size;
        if (base + total > sTabRomSize) return -1;
        if ((uint64_t)ofs + 2 * ROMDATA_TEX_ROW_BYTES > sCdataSize) return -1;
        if (++rows > ROMDATA_TEX_MAX_ROWS) return -1;
    }
    if (rows < ROMDATA_TEX_MIN_ROWS) return -1;
    *sum = (uint32_t)total;
    return (int)rows;
}

static void rdRebuildTextures(void) {
    const uint64_t base64 = (uint64_t)sFiles[sFileCount - 1].romofs + 16;
    uint32_t sum = 0;
    const int rows = base64 <= sTabRomSize ? rdTextureRows((uint32_t)base64, &sum) : -1;
    if (rows < 0) {
        portConLogf("qv: romdata: texture table at cdata+0x%X does not fit the ROM (stock layout) - compiled-in table "
                    "kept; textures may be wrong\n",
                    ROMDATA_TEXTABLE_OFS);
        return;
    }
    const uint32_t base = (uint32_t)base64;
    uint32_t changed = 0;
    for (int k = 0; k < rows; k++) {
        const uint8_t *row = sCdata + ROMDATA_TEXTABLE_OFS + (uint32_t)k * ROMDATA_TEX_ROW_BYTES;
        const uint32_t w0 = rdBe32(row), w1 = rdBe32(row + 4);
        if ((w0 & 0xFFFFFFu) == IMAGE_ENTRY_END) {
            portConLogf("qv: romdata: texture table at cdata+0x%X did not parse (%u entries) - compiled-in table "
                        "kept\n",
                        ROMDATA_TEXTABLE_OFS, (unsigned)k);
            return;
        }
        image_entry *e = &g_Textures[k];
        if (e->dataoffset != (w0 & 0xFFFFFFu)) changed++;
        e->hitSound = w0 >> 28;
        e->hitTexture = (w0 >> 24) & 0xF;
        e->dataoffset = w0 & 0xFFFFFF;
        e->flag3 = w1 >> 28;
        e->flag4 = (w1 >> 24) & 0xF;
        e->flag5 = (w1 >> 20) & 0xF;
        e->flag6 = (w1 >> 16) & 0xF;
    }
    memset(&g_Textures[rows], 0, sizeof(image_entry) * (IMAGE_ENTRY_ROWS - (size_t)rows));
    g_Textures[rows].dataoffset = IMAGE_ENTRY_END;

    sImagesBase = base;
    sImagesSize = sum;
    sImagesRebuilt = 1;
    if (!rdFits(base, sum, sTabRomSize)) {
        portConLogf("qv: romdata: image bank 0x%X + %u bytes runs past the %u-byte image - textures will be garbage\n",
                    base, sum, sTabRomSize);
    }
    const int stock = base == ROMDATA_STOCK_IMAGES_BASE && sum == ROMDATA_STOCK_IMAGES_SUM;
    portConLogf("qv: romdata: texture table: %u entries, %s the compiled-in table; image bank at 0x%X, %u bytes%s\n",
                (unsigned)rows, changed ? "DIFFERS from" : "identical to", base, sum,
                stock ? " (stock)" : " (non-stock layout)");
}

// ---- applying the tables -----------------------------------------------------

void romdataApplyTablesTo(uint8_t *image, uint32_t size) {
    sTabRom = image;
    sTabRomSize = image ? size : 0;
    rdCheckSegments();
    sTabLoaded = 1;
    if (sCdata && sFileCount > 0 && sCdataSize > ROMDATA_CDATA_MIN_FOR_TEXTURES) rdRebuildTextures();
    portRomdataSegsApply();
    portFogServeFromRom();
    if (sCdata) chrHatTableServe(sCdata, sCdataSize);
}

void romdataApplyTables(void) {
    uint32_t size = 0;
    // The image lives in writable memory of its own: bg files are converted
    // inside it where the level code uses them in place.
    uint8_t *rom = (uint8_t *)romdataRom(&size);
    if (!rom) return;
    romdataApplyTablesTo(rom, size);
}

uint8_t *romdataTablesImage(uint32_t *size) {
    if (size) *size = sTabRomSize;
    return sTabRom;
}

void romdataTablesReset(void) {
    romdataFileTableDrop();
    sTabRom = nullptr;
    sTabRomSize = 0;
    sTabLoaded = 0;
    sImagesBase = sImagesSize = 0;
    sImagesRebuilt = 0;
    memset(sServed, 0, sizeof sServed);
    memset(sCompiledData, 0, sizeof sCompiledData);
    memset(sTextSlots, 0, sizeof sTextSlots);
    memset(sTextAt, 0, sizeof sTextAt);
    sFilesApplied = 0;
    memset(sClassSwitchRead, 0, sizeof sClassSwitchRead);
    memset(sClassSwitchOff, 0, sizeof sClassSwitchOff);
    port_imagesSegmentRomStart = port_sfxctlSegmentRomStart = port_sfxtblSegmentRomStart = nullptr;
    port_instrumentsctlSegmentRomStart = port_instrumentstblSegmentRomStart = nullptr;
    port_musicsampletblSegmentRomStart = port_unknown2 = port_unknown2_end = nullptr;
}

// ---- serving the game's files ----------------------------------------------

// The class's switch, read once: a value beginning with "0" keeps the class's
// files where they were.
static int rdClassOff(int cls) {
    if (!sClassSwitch[cls]) return 0;
    if (!sClassSwitchRead[cls]) {
        sClassSwitchRead[cls] = 1;
        const char *v = getenv(sClassSwitch[cls]);
        sClassSwitchOff[cls] = v && v[0] == '0';
        if (sClassSwitchOff[cls]) {
            portConLogf("qv: romdata: %s=0: %s files stay compiled-in (A/B)\n", sClassSwitch[cls], sClassName[cls]);
        }
    }
    return sClassSwitchOff[cls];
}

// Loads every served file but the bg files once, which runs every conversion
// at start-up; the files' load records are left as they were.
static void rdProbeServedFiles(void) {
    uint8_t *scratch = (uint8_t *)malloc(ROMDATA_PROBE_BYTES);
    if (!scratch) return;
    int probed = 0;
    for (int i = 1; i < file_entry_max && i < ROMDATA_SERVED_ROWS; i++) {
        if (!sServed[i] || romdataClassOf(file_resource_table[i].filename) == CLASS_BG) continue;
        const resource_lookup_data_entry saved = resource_lookup_data_array[i];
        fileIndexLoadToAddr(i, FILELOADMETHOD_DEFAULT, scratch, ROMDATA_PROBE_BYTES);
        resource_lookup_data_array[i] = saved;
        probed++;
    }
    portConLogf("qv: romdata: QV_ROMPROBE: %d served files loaded and probed\n", probed);
    free(scratch);
}

// Points row i of the game's file table at its file in the image.
static void rdServeRow(int i, const romfile *f) {
    fileentry *fe = &file_resource_table[i];
    sServed[i] = 1;
    sCompiledData[i] = fe->hw_address;
    fe->hw_address = sTabRom + f->romofs;
    resource_lookup_data_array[i].rom_size = f->size;
    if (romdataDebug()) {
        portConLogf("qv: romdata: file %-20s served from ROM 0x%06X (%u bytes%s)\n", fe->filename, f->romofs, f->size,
                    f->compressed ? ", 1172" : "");
    }
}

int romdataFileServeOnRequest(int index) {
    if (index < 1 || index >= ROMDATA_SERVED_ROWS || index >= file_entry_max) return 0;
    if (sServed[index]) return 1;
    if (!sTabLoaded || !sTabRom || !sFilesApplied) return 0;
    const int r = romdataFileIndex(file_resource_table[index].filename);
    if (r < 0 || sFiles[r].size == 0) return 0;
    rdServeRow(index, &sFiles[r]);
    return 1;
}

void romdataFilesApply(void) {
    if (!sTabLoaded || !sTabRom || sFilesApplied) return;
    sFilesApplied = 1;
    int served = 0, missing = 0;
    for (int i = 1; i < file_entry_max && i < ROMDATA_SERVED_ROWS; i++) {
        fileentry *fe = &file_resource_table[i];
        const int cls = romdataClassOf(fe->filename);
        if (cls == CLASS_NONE || rdClassOff(cls)) continue;
        const int r = romdataFileIndex(fe->filename);
        if (r < 0 || sFiles[r].size == 0) {
            portConLogf("qv: romdata: file %-20s not in this ROM's directory - keeping the compiled-in copy\n",
                        fe->filename);
            missing++;
            continue;
        }
        rdServeRow(i, &sFiles[r]);
        served++;
    }
    portConLogf("qv: romdata: file table: %d files served from the ROM (text, briefings, setups, stans)%s\n", served,
                missing ? " (some missing - compiled copies kept)" : "");
    if (rdSwitchOn("QV_ROMPROBE")) rdProbeServedFiles();
}

int romdataFileServed(int index) { return index >= 1 && index < ROMDATA_SERVED_ROWS ? sServed[index] : 0; }

uint8_t *romdataFileCompiled(int index) {
    return index >= 1 && index < ROMDATA_SERVED_ROWS ? sCompiledData[index] : nullptr;
}

// ---- fix-ups after a load ---------------------------------------------------

// A text bank: a table of big-endian offsets from the bank's start, one per
// slot (0 = empty), then the texts. Each slot becomes the 32-bit address of
// its text, or 0.
uint32_t romdataTextSlots(int index, const void *data) {
    if (index < 1 || index >= ROMDATA_SERVED_ROWS || !data || sTextAt[index] != data) return 0;
    return sTextSlots[index];
}

// The number of slots converted; 0 when the bank was left as it came.
static uint32_t rdTextRebase(const char *name, uint8_t *data, uint32_t size, const uint8_t *compiled) {
    if (size >= 2 && data[0] == ROMINFLATE_MAGIC0 && data[1] == ROMINFLATE_MAGIC1) {
        portConLogf("qv: romdata: text %s arrived still 1172-compressed (raw load) - not rebased\n", name);
        return 0;
    }
    // The table ends where the first text begins: the smallest non-zero offset.
    uint32_t end = UINT32_MAX;
    if (size != 1) {
        for (uint32_t pos = 0; pos < end && (uint64_t)pos + 4 <= size; pos += 4) {
            const uint32_t off = rdBe32(data + pos);
            if (off && off < end) end = off;
        }
    }
    if (end == UINT32_MAX || end > size || end % 4) {
        bool any = false;
        for (uint32_t i = 0; i < size && !any; i++) any = data[i] != 0;
        if (any) {
            portConLogf("qv: romdata: text %s: no offset table found (size %u) - left as is\n", name, size);
        } else if (romdataDebug()) {
            portConLogf("qv: romdata: text %-8s empty bank (%u zero bytes)\n", name, size);
        }
        return 0;
    }
    const uint32_t slots = end / 4;
    // The game reads each text up to its NUL: a text that runs to the end of
    // the bank without one would be read past it. The texts lie after the
    // table, which is rewritten below, so only a NUL there counts.
    uint32_t lastNul = UINT32_MAX;
    for (uint32_t i = size; i > end; i--) {
        if (data[i - 1] == 0) {
            lastNul = i - 1;
            break;
        }
    }
    for (uint32_t s = 0; s < slots; s++) {
        const uint32_t off = rdBe32(data + s * 4);
        uint32_t addr = 0;
        if (off >= size) {
            portConLogf("qv: romdata: text %s: slot %u offset 0x%X beyond the %u-byte bank - zeroed\n", name, s, off,
                        size);
        } else if (off && (lastNul == UINT32_MAX || off > lastNul)) {
            portConLogf("qv: romdata: text %s: slot %u text at 0x%X has no end inside the %u-byte bank - zeroed\n", name,
                        s, off, size);
        } else if (off) {
            addr = (uint32_t)(uintptr_t)(data + off);
        }
        rdPutNative32(data + s * 4, addr);
    }
    uint32_t relabels = 0;
    for (const auto &p : sTextPatches) {
        // Only slots the bank has: a short bank is never written past.
        if (strcmp(p.bank, name) != 0 || p.slot >= slots) continue;
        rdPutNative32(data + p.slot * 4, (uint32_t)(uintptr_t)p.text);
        relabels++;
    }
    const char *suffix = relabels ? " (port relabels applied)" : "";
    if (!compiled) {
        portConLogf("qv: romdata: text %-8s %3u slots from the ROM%s\n", name, slots, suffix);
        return slots;
    }
    // The compiled bank is in the loaded form already: one address per slot.
    uint32_t differ = 0, first = 0;
    for (uint32_t s = 0; s < slots; s++) {
        const char *text = (const char *)(uintptr_t)rdNative32(data + s * 4);
        if (!text) continue;
        const char *want = (const char *)(uintptr_t)rdNative32(compiled + s * 4);
        if (want && strcmp(text, want) == 0) continue;
        if (!differ) first = s;
        differ++;
    }
    if (differ) {
        portConLogf("qv: romdata: text %-8s %3u slots, %u DIFFER from the compiled-in bank (first slot %u) - a mod, or "
                    "a compiled bank that was patched\n",
                    name, slots, differ, first);
    } else {
        portConLogf("qv: romdata: text %-8s %3u slots, identical to the compiled-in bank%s\n", name, slots, suffix);
    }
    return slots;
}

// A briefing: 24 big-endian 16-bit fields (four page texts, then ten
// objectives of text id and lowest difficulty), each turned in place so that
// every field keeps its own slot.
static void rdBriefConvert(const char *name, uint8_t *data, uint32_t size, const uint8_t *compiled) {
    if (size < ROMDATA_BRIEF_BYTES) {
        portConLogf("qv: romdata: brief %s: %u bytes, expected 48\n", name, size);
        return;
    }
    for (uint32_t w = 0; w < ROMDATA_BRIEF_WORDS; w++) {
        const uint16_t v = (uint16_t)(data[w * 2] << 8 | data[w * 2 + 1]);
        memcpy(data + w * 2, &v, sizeof v);
    }
    if (compiled) {
        portConLogf("qv: romdata: brief %-16s %s the compiled-in file\n", name,
                    memcmp(data, compiled, ROMDATA_BRIEF_BYTES) ? "DIFFERS from" : "identical to");
    }
}

void romdataFilePreprocess(int index, uint8_t *data, uint32_t size) {
    if (index < 1 || index >= ROMDATA_SERVED_ROWS || !sServed[index] || !data) return;
    const char *name = file_resource_table[index].filename;
    const uint8_t *compiled = sCompiledData[index];
    if (size == 0) {
        portConLogf("qv: romdata: file %s: load produced 0 bytes (buffer too small for the compressed image?)\n", name);
    }
    switch (romdataClassOf(name)) {
    case CLASS_TEXT:
        sTextAt[index] = data;
        sTextSlots[index] = rdTextRebase(name, data, size, compiled);
        break;
    case CLASS_BRIEF: rdBriefConvert(name, data, size, compiled); break;
    case CLASS_SETUP: romfileSetupConvert(data, size, name, compiled); break;
    case CLASS_STAN: romfileStanConvert(data, size, name, compiled); break;
    default: break; // models and bg files are converted by their loaders
    }
}
