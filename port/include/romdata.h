// The ROM image: finding, checking and indexing the player's cartridge image.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

// ---- the image ------------------------------------------------------------

// Where a candidate image came from (also indexes its label in log lines).
enum romsource {
    ROMSRC_NONE = 0,
    ROMSRC_ARGV = 1,    // "argv[1] (drag-and-drop)"
    ROMSRC_ARGFLAG = 2, // "--rom-file"
    ROMSRC_ENV = 3,     // "QV_ROM"
    ROMSRC_INI = 4,     // "qvmp.ini [data] rom="
    ROMSRC_DATADIR = 5, // "./Data scan" (strict)
    ROMSRC_LEGACY = 6,  // "legacy repo baserom (dev)"
    ROMSRC_NEARBY = 7,  // "cart image next to the game" (strict)
};

// Byte order of an image, told by its first four bytes.
enum romorder {
    ORDER_UNKNOWN = 0,
    ORDER_Z64 = 1, // 80 37 12 40: native big-endian
    ORDER_V64 = 2, // 37 80 40 12: the bytes of every 16-bit pair exchanged
    ORDER_P64 = 3, // 40 12 37 80: the bytes of every 32-bit word reversed
};

// Size limits of a cartridge image.
#define ROM_MIN_SIZE 12582912u /* 12 MiB: the stock cartridge */
#define ROM_MAX_SIZE 67108864u /* 64 MiB */
// Where the compressed code data starts in the image, and its buffer.
#define ROM_CDATA_ROMOFS 0x21990u
#define ROM_CDATA_BUFSIZE 0x100000u /* 1 MiB */

// Finds, checks and loads the ROM image named by the command line, the
// environment, the settings file, the Data folder or lying next to the
// program; returns 1. Without a usable image it reports the problem in a
// message box and exits with code 3: it never returns 0.
int romdataInit(int argc, char **argv);
// 1 after a successful romdataInit, else 0.
int romdataLoaded(void);
// The normalised (big-endian) image and its size through size when not null;
// null and 0 before loading.
const uint8_t *romdataRom(uint32_t *size);
// 1 when Japanese text banks are wanted: QV_LANG (set and non-empty) by its
// first letter, else the command line's "--lang".
int romdataLanguageJp(void);
// 1 for the settings keys this module keeps in qvmp.ini: only "rom".
int romdataIsIniKey(const char *key);
// Verbose ROM logging (QV_ROMDBG), for the table code's per-row lines.
int romdataDebug(void);

// ---- steps of the candidate check, exposed for tests and benchmarks -----

// The byte order told by the four bytes at p.
int romdataDetectOrder(const uint8_t *p);
// Brings an image of the given order to native order in place: pairs over the
// even-sized part, words over the whole words; trailing bytes stay.
void romdataNormalise(uint8_t *p, uint32_t size, int order);
// Reads size bytes of f into a new block of their own at or above 0x10000000
// (from the heap when none can be had; *high says which); null when no block
// can be had or the read falls short. romdataImageFree gives it back.
uint8_t *romdataImageRead(FILE *f, uint32_t size, int *high);
void romdataImageFree(uint8_t *p, uint32_t size, int high);
// The console's standard boot checksum over the megabyte after the first
// 4 KiB (the image must hold 0x101000 bytes).
void romdataBootChecksum(const uint8_t *image, uint32_t *crc1, uint32_t *crc2);
// Skips leading blanks and tabs and cuts trailing blanks, tabs, carriage
// returns and line feeds in place; the trimmed start.
char *romdataTrim(char *s);

// Folder listings: at most this many names of up to 255 characters.
#define ROMDATA_LIST_MAX 256
#define ROMDATA_NAME_MAX 256
// The regular files of a folder (names beginning with "." skipped), the
// smallest ROMDATA_LIST_MAX names in byte order; the count (0 when the folder
// cannot be opened).
int romdataListDir(const char *dir, char (*names)[ROMDATA_NAME_MAX]);

// ---- the code data and file tables (the tables module) -------------------
// Called while a candidate is checked and after it is accepted.

// Takes the inflated code data of a candidate (a malloc'd block of
// ROM_CDATA_BUFSIZE bytes, cdataSize of them used; ownership passes) and
// parses its ROM file table against the normalised image. Returns 1 when the
// table parsed; otherwise logs, frees the block and returns 0, which refuses
// the candidate.
int romdataFileTableParse(uint8_t *cdata, uint32_t cdataSize, const uint8_t *rom, uint32_t romSize);
// Frees the code data and file table kept by romdataFileTableParse, for a
// candidate refused after its table parsed.
void romdataFileTableDrop(void);
// After an image was accepted (romdataLoaded() is 1 and romdataRom answers):
// checks the segment table against the image, rebuilds the texture table,
// points the segment consumers at the image and lets the level world take
// its fog tables from the code data, in that order.
void romdataApplyTables(void);

// Converts the animation tables of the ROM's animation segment once.
void portAnimDataInit(void);

// ===========================================================================
// The tables module (romdata_tables.cpp, romdata_segments.cpp): the code
// data, the ROM file table, the texture table, the ROM segments and the game
// files served from the image, and the segments copied into program buffers.
// ===========================================================================

// Inflates a candidate's code data (the "1172" stream at ROM_CDATA_ROMOFS)
// into a new malloc'd block of ROM_CDATA_BUFSIZE bytes, bounded by the block
// and by the image; the block, with its used length in *cdataSize, ready for
// romdataFileTableParse. Null, with a log line, when the block cannot be had
// or the stream is not whole, is corrupt or would overflow the block; the
// candidate is then refused.
uint8_t *romdataCdataInflate(const uint8_t *rom, uint32_t romSize, uint32_t *cdataSize);
// romdataFileTableParse also logs a code data of unusual length and refuses
// one too short to hold the file table. portAnimDataInit (declared above) is
// defined with the fonts and the logo in romdata_segments.cpp.

// Where the code data lies on the console: console address A inside it is
// the byte at offset A - ROMDATA_CDATA_VADDR.
#define ROMDATA_CDATA_VADDR 0x80020D90u
#define ROMDATA_CDATA_STOCK_SIZE 247120u
// A code data must be longer than this to hold the file table.
#define ROMDATA_CDATA_MIN_FOR_FILES 152295u
#define ROMDATA_FILETABLE_OFS 0x252C4u
#define ROMDATA_FILE_ROW_BYTES 12u
#define ROMDATA_MAX_FILES 2048
#define ROMDATA_TEXTABLE_OFS 0x28570u
#define ROMDATA_TEX_ROW_BYTES 8u
// The texture table is rebuilt only when the code data is longer than this.
#define ROMDATA_CDATA_MIN_FOR_TEXTURES 165239u
#define ROMDATA_TEX_MAX_ROWS 8190u
#define ROMDATA_TEX_MIN_ROWS 100u
#define ROMDATA_SEG_COUNT 31
// Game file rows that can be served: 1 to ROMDATA_SERVED_ROWS - 1.
#define ROMDATA_SERVED_ROWS 736

// One row of the ROM file table.
typedef struct romfile {
    const char *name; // inside the code data; "" for row 0
    uint32_t romofs;  // where the file's bytes begin in the image
    uint32_t size;    // bytes up to the next row; 0 for aliases and the last row
    uint8_t compressed; // 1 when the file starts with 0x11 0x72
} romfile;

// What a game file is, by its name.
enum romfileclass {
    CLASS_NONE = 0,
    CLASS_TEXT = 1,
    CLASS_BRIEF = 2,
    CLASS_SETUP = 3,
    CLASS_STAN = 4,
    CLASS_MODEL = 5,
    CLASS_BG = 6,
    CLASS_COUNT = 7,
};

// One fixed ROM segment: a named byte range of the image.
typedef struct romseg {
    const char *name;
    uint32_t romofs;
    uint32_t size;
    const char *source; // where the bytes came from, for reference only
} romseg;

int romdataClassOf(const char *name);
// The inflated code data and its length; null and 0 until an image is loaded.
uint8_t *romdataCdata(uint32_t *size);
uint32_t romdataCdataVaddr(void);
int romdataFileCount(void);
// A row by index; null outside 0 to count - 1.
const romfile *romdataFile(int index);
// The row from 1 onward whose name equals name exactly, or -1.
int romdataFileIndex(const char *name);
// A segment's bytes inside the image, its length through size; null when the
// segment is unknown or does not fit the image, or without an image.
uint8_t *romdataSeg(const char *name, uint32_t *size);
// Points the game's file table at the image (once, from obInit).
void romdataFilesApply(void);
// 1 when game file row index (1 to 735) is served from the image.
int romdataFileServed(int index);
// Serves one row of no class from the image when the image's directory holds
// its file (files the stock cartridge lacks, such as the home-computer
// emulator's, which only a cartridge of their own carries); 1 when the row is
// served afterwards. Only after the table was applied (obInit).
int romdataFileServeOnRequest(int index);
// What the row held before it was served, or null.
uint8_t *romdataFileCompiled(int index);
// Fixes up a served file just loaded into data (size bytes).
void romdataFilePreprocess(int index, uint8_t *data, uint32_t size);
// The slot count of the text bank of row index last converted at data (the
// smallest non-zero offset / 4); 0 when the bank at data was not converted.
uint32_t romdataTextSlots(int index, const void *data);
// Points the game's segment pointers (images, audio banks, demos, gun-barrel
// intro) at the image.
void portRomdataSegsApply(void);

// The image the tables were applied to (what romdataRom answered), and its
// size; null and 0 before.
uint8_t *romdataTablesImage(uint32_t *size);
// romdataApplyTables on an image that did not come through the search (tests
// and tools); the code data must have been parsed first.
void romdataApplyTablesTo(uint8_t *image, uint32_t size);
// Forgets the code data, the tables, the served rows and the segment
// pointers, as before the first candidate (tests).
void romdataTablesReset(void);

// Segment pointers read by the texture code, the audio code and the
// gun-barrel intro; null until an image is loaded.
extern uint8_t *port_imagesSegmentRomStart;
extern uint8_t *port_sfxctlSegmentRomStart;
extern uint8_t *port_sfxtblSegmentRomStart;
extern uint8_t *port_instrumentsctlSegmentRomStart;
extern uint8_t *port_instrumentstblSegmentRomStart;
extern uint8_t *port_musicsampletblSegmentRomStart;
extern uint8_t *port_unknown2;
extern uint8_t *port_unknown2_end;

// ---- fonts, the developer logo and the animation data --------------------

#define ROMDATA_FONT_GOTHIC_BYTES 9392u
#define ROMDATA_FONT_ZURICH_BYTES 13632u
#define ROMDATA_FONT_DL_BYTES 192u
#define ROMDATA_JFONT_BYTES 46848u
#define ROMDATA_EFONT_BYTES 6784u
#define ROMDATA_ANIM_DATA_BYTES 59360u
#define ROMDATA_ANIM_ENTRIES_BYTES 1482432u
#define ROMDATA_LOGO_BYTES 26608u

// Program buffers that receive the copies, in native order where converted;
// zeros until filled.
extern uint8_t _fontbankgothicSegmentRomStart[ROMDATA_FONT_GOTHIC_BYTES];
extern uint8_t _fontzurichboldSegmentRomStart[ROMDATA_FONT_ZURICH_BYTES];
extern uint8_t _fontdlSegmentRomStart[ROMDATA_FONT_DL_BYTES];
extern uint8_t _jfontchardataSegmentRomStart[ROMDATA_JFONT_BYTES];
extern uint8_t _efontchardataSegmentRomStart[ROMDATA_EFONT_BYTES];
extern uint8_t _animation_dataSegmentRomStart[ROMDATA_ANIM_DATA_BYTES];
extern uint8_t _animation_entriesSegmentRomStart[ROMDATA_ANIM_ENTRIES_BYTES];

// Copies and converts the fonts; exits with code 3 when the ROM lacks them.
void portFontBuildSegments(void);
// Copies and converts the developer logo into dst (at least
// ROMDATA_LOGO_BYTES); a missing logo leaves dst as it was. Non-zero when
// the logo was converted, 0 when it was refused (the caller must then not
// run dst's lists: they are unconverted or whatever dst held).
int portDodovoriRovuLoad(uint8_t *dst);
// The conversion step of portAnimDataInit, on the copy already in
// _animation_dataSegmentRomStart: every header and descriptor range that the
// two lists (each ended by 0; 1 = no animation) name, converted once. Exits
// with code 1 when the lists and the data disagree.
void romdataAnimDataConvert(const uint32_t *list1, const uint32_t *list2);
