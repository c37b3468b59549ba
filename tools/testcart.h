// The test cartridge: a synthetic image of the stock cartridge, written from
// the cartridge's file formats out of small assets authored in code. Tests and
// the run command use it where a player would supply their own image.
//
// Extending it: a new game file is one row of kTcFiles (testcart_files.cpp)
// and one asset function; a segment's contents are one function in the
// segment table (testcart_segments.cpp); a new test variant is one row of
// kTcVariants (testcart_build.cpp).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

typedef std::vector<uint8_t> TcBytes;

// ---- cartridge layout (the format's fixed places) ----
#define TC_IMAGE_SIZE 0xC00000u /* 12 MiB: the stock cartridge */
#define TC_MAX_IMAGE_SIZE 0x4000000u /* 64 MiB: the largest image a loader takes */

#define TC_HDR_ORDER 0x00
#define TC_HDR_CLOCK 0x04
#define TC_HDR_BOOTADDR 0x08
#define TC_HDR_RELEASE 0x0C
#define TC_HDR_CRC1 0x10
#define TC_HDR_CRC2 0x14
#define TC_HDR_TITLE 0x20
#define TC_HDR_TITLE_LEN 20
#define TC_HDR_GAMEID 0x3B
#define TC_HDR_VERSION 0x3F
#define TC_HDR_TITLE_TEXT "KELDAROTH K42"

// The boot checksum covers the megabyte after the boot code.
#define TC_BOOT_SUM_START 0x1000u
#define TC_BOOT_SUM_LEN 0x100000u
#define TC_BOOT_SEED 0xF8CA4DDCu

// The code data: a "1172" stream (0x11 0x72, then raw DEFLATE) at a fixed
// place; inflated it is the console's data segment at TC_CDATA_VADDR.
#define TC_CDATA_ROMOFS 0x21990u
#define TC_CDATA_SEGSIZE 72704u /* room the segment table gives the stream */
#define TC_CDATA_SIZE 247120u
#define TC_CDATA_VADDR 0x80020D90u
#define TC_CDATA_FILETABLE 0x252C4u
#define TC_CDATA_TEXTABLE 0x28570u
// Where the builder keeps the file names inside the code data: below the
// file table, clear of it and of the texture table.
#define TC_CDATA_NAMEPOOL 0x1C000u
// The environment tables (testcart_env.cpp): 47 fog environments, then 3
// sky-only ones; the file names must end below them.
#define TC_CDATA_ENV_TABLE 0x24080u
#define TC_ENV_RECORD 92
#define TC_ENV_COUNT 47
#define TC_CDATA_SKY_TABLE 0x251C0u
#define TC_SKY_RECORD 56
#define TC_SKY_COUNT 3
// Stage 33's far clip distance, which the program's built-in table does not share.
#define TC_ENV_33_FAR 4000.0f
void tcWriteEnvironments(uint8_t *cdata, size_t size);
#define TC_FILE_ROW_SIZE 12
#define TC_TEX_ROW_SIZE 8
#define TC_TEX_END 0xFFFFu /* size field of the row that ends the texture table */

// Game files lie between the last fixed segment before them and the table's
// closing row; the image bank follows that row.
#define TC_FILES_START 0x438760u
#define TC_OBEND_ROMOFS 0x8F7DE0u
#define TC_IMAGES_ROMOFS 0x8F7DF0u /* TC_OBEND_ROMOFS + 16 */
#define TC_IMAGES_SEGSIZE 3075872u
#define TC_IMAGES_STOCK_SUM 3075864u /* sum of the texture sizes in the stock layout */

// Four spare bytes past everything else: forged so the image's CRC-32 equals
// the stock digest.
#define TC_FORGE_OFS (TC_IMAGE_SIZE - 4)

// ---- segments (testcart_segments.cpp) ----
#define TC_SEG_COUNT 31

struct TcSegment {
    const char *name;
    uint32_t romofs;
    uint32_t size;
    // Writes the segment's contents (size bytes, zeroed on entry); null
    // leaves it zero-filled.
    void (*build)(uint8_t *out, uint32_t size);
};
extern const TcSegment kTcSegments[TC_SEG_COUNT];
const TcSegment *tcSegment(const char *name);

// ---- game files (testcart_files.cpp) ----
enum TcStore {
    TC_STORE_RAW,  // stored as is
    TC_STORE_1172, // stored as a "1172" stream
    TC_STORE_ALIAS // a zero-size row: shares the next row's offset
};

struct TcFile {
    const char *name;
    TcStore store;
    void (*build)(TcBytes &out); // the file's plain contents; null for an alias
};
extern const TcFile kTcFiles[];
extern const int kTcFileCount;
const TcFile *tcFile(const char *name);

// ---- textures (testcart_files.cpp) ----
struct TcTexture {
    uint8_t hitSound, hitTexture;
    uint8_t flag3, flag4, flag5, flag6;
    uint32_t size;
};
// The texture table: rows in order, their sizes summing to the stock image
// bank's size.
std::vector<TcTexture> tcTextures(void);
void tcTextureBytes(int index, const TcTexture &t, uint8_t *out);

// ---- helpers (testcart_util.cpp) ----
void tcPut16(uint8_t *p, uint32_t v);
void tcPut32(uint8_t *p, uint32_t v);
uint32_t tcGet32(const uint8_t *p);
void tcAppend16(TcBytes &b, uint32_t v);
void tcAppend32(TcBytes &b, uint32_t v);
void tcAlign(TcBytes &b, size_t to);
// A "1172" stream of the bytes.
TcBytes tcCompress1172(const uint8_t *data, size_t size);
// A text bank: the slot table (big-endian offsets, 0 = empty) and the texts.
TcBytes tcTextBank(const std::vector<const char *> &slots);

uint32_t tcCrc32(const uint8_t *p, size_t n);
// Sets the four bytes at ofs so that the CRC-32 of the whole image equals want.
void tcForgeCrc32(TcBytes &image, size_t ofs, uint32_t want);
// The console's standard boot checksum over the megabyte after the boot code.
void tcBootChecksum(const uint8_t *image, uint32_t *crc1, uint32_t *crc2);

// ---- building (testcart_build.cpp) ----
// The stock test cartridge in native (z64) order.
TcBytes tcBuildStock(void);
// A named variant; false (with the reason in err) for an unknown name.
bool tcBuildVariant(const char *variant, TcBytes &out, std::string &err);
// Names and one-line descriptions of the variants, for --help.
int tcVariantCount(void);
const char *tcVariantName(int i);
const char *tcVariantHelp(int i);
