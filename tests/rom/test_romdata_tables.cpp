// The code data's ROM file table, the texture table, the ROM segments, the
// game files served from the image with their fix-ups, and the game's file
// loaders. Fixtures are small cartridges written by the helpers below.
#include <gtest/gtest.h>

#include "rom/rom_bytes.h"

#include "game/files/file.h"
#include "game/model/image.h"
#include "game/input/ramrom.h"
#include "game/files/rom.h"
#include "core/memp_fixture.h"
#include "memp.h"
#include "romdata.h"
#include "test_text.h"

#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <zlib.h>

#include <string>
#include <vector>

// ---- writers of the cartridge's formats ----

static uint32_t align16(uint32_t n) { return (n + 15u) & ~15u; }

// The stream is raw deflate, with no zlib header (negative window bits), behind the two marker
// bytes 0x11 0x72. deflateBound leaves enough room for a single deflate call with Z_FINISH to end
// the stream. total_out does not count the marker, hence the 2 added when the buffer is cut to
// size.
static Bytes make1172(const Bytes &plain) {
    z_stream zs = {};
    deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&zs, (uLong)plain.size()) + 2);
    out[0] = 0x11;
    out[1] = 0x72;
    zs.next_in = (Bytef *)plain.data();
    zs.avail_in = (uInt)plain.size();
    zs.next_out = out.data() + 2;
    zs.avail_out = (uInt)out.size() - 2;
    deflate(&zs, Z_FINISH);
    out.resize(2 + zs.total_out);
    deflateEnd(&zs);
    return out;
}

// A text bank: big-endian offsets from the bank's start (0 = empty slot),
// then the texts.
static Bytes textBank(const std::vector<const char *> &slots) {
    // The table is laid down first and the texts are appended, so the first offset written equals
    // the table's size. {"ONE\n", nullptr, "THREE\n"} gives a 12-byte table with offsets 12, 0 and
    // 17, as "ONE\n" and its zero byte take 5 bytes. The offset has to be taken before the insert,
    // while b.size() is still the text's start.
    Bytes b(slots.size() * 4, 0);
    for (size_t i = 0; i < slots.size(); i++) {
        if (!slots[i]) continue;
        be32put(&b[i * 4], (uint32_t)b.size());
        b.insert(b.end(), slots[i], slots[i] + strlen(slots[i]) + 1);
    }
    return b;
}

// The pointers lead into a static vector that the next call clears, so a result must be used up
// before this is called again. The reserve matters too: if the vector grew, it would move its
// short strings and leave the earlier c_str() pointers dangling.
static std::vector<const char *> numberedSlots(int n) {
    static std::vector<std::string> texts;
    texts.clear();
    texts.reserve((size_t)n);
    std::vector<const char *> v;
    for (int i = 0; i < n; i++) {
        texts.push_back("text " + std::to_string(i) + "\n");
        v.push_back(texts.back().c_str());
    }
    return v;
}

// A code data as the cartridge's: the ROM file table and the texture table at
// their fixed places, the file names in a pool below them.
struct CodeData {
    // Starts out all zero, so a table place nobody writes reads as zero rows. A smaller size cuts
    // the tables off, and the row writers below do not check for that: the caller must keep to
    // rows that fit.
    explicit CodeData(uint32_t size = ROMDATA_CDATA_STOCK_SIZE) : bytes(size, 0) {}
    // The console address of a new name in the pool.
    uint32_t name(const char *s) {
        // Returns the address the console would use, not an offset, because that is what a file
        // row stores. The pool grows upwards towards the file table at 0x252C4, which leaves
        // 0x92C4 bytes for names and their zero bytes; nothing here stops it from running into the
        // table.
        const uint32_t at = pool;
        memcpy(&bytes[at], s, strlen(s) + 1);
        pool += (uint32_t)strlen(s) + 1;
        return ROMDATA_CDATA_VADDR + at;
    }
    // A row is three big-endian words: its own index, the name's console address (0 for no name)
    // and the file's place in the image. The low byte of the index is therefore byte 3 of the row,
    // which is the byte the table tests change to break a row.
    void fileRow(uint32_t i, uint32_t index, uint32_t nameAddr, uint32_t romofs) {
        uint8_t *p = &bytes[ROMDATA_FILETABLE_OFS + i * ROMDATA_FILE_ROW_BYTES];
        be32put(p, index);
        be32put(p + 4, nameAddr);
        be32put(p + 8, romofs);
    }
    // The two words are written as given; textureRows below shows how the fields are packed into
    // them.
    void textureRow(uint32_t k, uint32_t w0, uint32_t w1) {
        uint8_t *p = &bytes[ROMDATA_TEXTABLE_OFS + k * ROMDATA_TEX_ROW_BYTES];
        be32put(p, w0);
        be32put(p + 4, w1);
    }
    Bytes bytes;
    uint32_t pool = 0x1C000;
};

// Hands a code data to the parser the way the image search does: in a
// malloc'd block of the code data buffer's size, whose ownership passes.
static int parse(const CodeData &cd, const Bytes &image) {
    // The size handed over is that of the code data, not of the block, so the parser's bounds
    // checks work against the shorter length. The block is not freed here, since it belongs to the
    // parser after the call.
    uint8_t *block = (uint8_t *)malloc(ROM_CDATA_BUFSIZE);
    memcpy(block, cd.bytes.data(), cd.bytes.size());
    return romdataFileTableParse(block, (uint32_t)cd.bytes.size(), image.data(), (uint32_t)image.size());
}

// One row of a cart to build: its name and the bytes to place in the image, already packed by
// make1172 where the file is to be compressed.
struct StoredFile {
    const char *name;
    Bytes stored; // as the image holds it; empty for a zero-size alias row
};

// A small cartridge: the files from kFilesAt, 16-aligned, in table order,
// row 0 unnamed, closed by "ob/ob_end.seg".
struct Cart {
    // After loading, the game's file table points straight into this buffer, so a Cart must stay
    // alive, and its image must not be resized, for as long as a test uses the tables.
    Bytes image;
    CodeData cd;
    // Indexed by row number. A file's size in the image is the next row's offset less its own,
    // padding included, which is why the closing row needs an entry too.
    std::vector<uint32_t> romofs; // per row, closing row included
};

// Files start halfway through a 2 MiB image, which leaves 1 MiB for them. Segments that lie
// higher, such as the images at 0x8F7DF0, are out of range in such a cart.
static const uint32_t kFilesAt = 0x100000;
static const uint32_t kSmallImage = 0x200000;

// Row 0 and the first file share the offset 0x100000, and an empty file shares its offset with the
// row after it, because only stored bytes move the position on. With one 64-byte file, row 1 lies
// at 0x100000 and the closing row 2 at 0x100040. The caller must choose an image large enough, as
// the copy does not check.
static Cart buildCart(const std::vector<StoredFile> &files, uint32_t imageSize = kSmallImage) {
    Cart c;
    c.image.assign(imageSize, 0);
    uint32_t at = kFilesAt;
    c.cd.fileRow(0, 0, 0, at);
    c.romofs.push_back(at);
    uint32_t row = 1;
    for (const StoredFile &f : files) {
        c.cd.fileRow(row, row, c.cd.name(f.name), at);
        c.romofs.push_back(at);
        if (!f.stored.empty()) memcpy(&c.image[at], f.stored.data(), f.stored.size());
        // The padding becomes part of the file's size as the tables see it: 40 stored bytes move
        // the next row on by 48, and 100 bytes by 112.
        at = align16(at + (uint32_t)f.stored.size());
        row++;
    }
    c.cd.fileRow(row, row, c.cd.name("ob/ob_end.seg"), at);
    c.romofs.push_back(at);
    return c;
}

// The whole start-up: parse, apply, then the game names and serves its table.
static void loadCart(Cart &c) {
    // The order matters: the parser has to accept the code data before the tables can be applied
    // to the image, and obInit then takes its names and addresses from those tables. The image
    // must be the same buffer in both calls.
    ASSERT_EQ(parse(c.cd, c.image), 1);
    romdataApplyTablesTo(c.image.data(), (uint32_t)c.image.size());
    obInit();
}

// Puts the game's own table back to its state before obInit. The starting row count is 727, as the
// test of missing names shows by searching rows 1 to 726 and then finding 728.
static void resetFileTable(void) {
    memset(file_resource_table, 0, sizeof file_resource_table);
    memset(resource_lookup_data_array, 0, sizeof resource_lookup_data_array);
    file_entry_max = FILE_TABLE_ROWS_AT_START;
}

// The tables under test are globals of the process, so they are cleared before a test as well as
// after it. Otherwise rows, texture entries or image pointers of one cartridge would show up in
// the next test.
class RomdataTables : public ::testing::Test {
protected:
    void SetUp() override {
        romdataTablesReset();
        resetFileTable();
        memset(g_Textures, 0, sizeof g_Textures);
        portRamromTableReset();
    }
    void TearDown() override {
        romdataTablesReset();
        resetFileTable();
    }
};

// ---- the ROM file table ----

TEST_F(RomdataTables, FileTableParsesUntilARowBreaksAndRefusesBadTables) {
    const uint32_t img = kSmallImage;
    // Each case starts from the same seven rows and changes one thing. rows is the count expected
    // afterwards, and it is 0 where the table is refused; log is a part of the line the parser
    // writes.
    struct Case {
        const char *what;
        uint32_t cdataSize;
        void (*change)(CodeData &cd);
        int ok;
        int rows;
        const char *log;
    };
    // A row that breaks the pattern ends the table there, and what comes before it counts if it is
    // long enough: a break at row 3 leaves 3 rows and passes, one at row 2 leaves 2 and fails. A
    // bad offset is different, as it refuses the whole table. The two short sizes follow from
    // 0x252C4 = 152260: three 12-byte rows end at 152296, so 152295 cuts the third.
    const Case cases[] = {
        {"the plain table", ROMDATA_CDATA_STOCK_SIZE, [](CodeData &) {}, 1, 7, "file table 7 entries"},
        {"row 5 carries index 6", ROMDATA_CDATA_STOCK_SIZE, [](CodeData &cd) { cd.bytes[0x252C4 + 5 * 12 + 3] = 6; },
         1, 5, "last file is \"f4\""},
        {"row 2 breaks: too few rows", ROMDATA_CDATA_STOCK_SIZE,
         [](CodeData &cd) { cd.bytes[0x252C4 + 2 * 12 + 3] = 9; }, 0, 0, "did not parse (2 entries)"},
        {"row 3 names nothing in the code data", ROMDATA_CDATA_STOCK_SIZE,
         [](CodeData &cd) { be32put(&cd.bytes[0x252C4 + 3 * 12 + 4], 0x80000000u); }, 1, 3, "file table 3 entries"},
        {"row 3's name runs off the end", ROMDATA_CDATA_STOCK_SIZE,
         [](CodeData &cd) {
             // Fills the last four bytes with letters and no zero byte, then points the row at
             // them. The name has no end within the code data, so the parser must treat the row as
             // broken and not read on past the buffer.
             memset(&cd.bytes[cd.bytes.size() - 4], 'x', 4);
             be32put(&cd.bytes[0x252C4 + 3 * 12 + 4], ROMDATA_CDATA_VADDR + (uint32_t)cd.bytes.size() - 4);
         },
         1, 3, "file table 3 entries"},
        {"a file beyond the image", ROMDATA_CDATA_STOCK_SIZE,
         [](CodeData &cd) { be32put(&cd.bytes[0x252C4 + 6 * 12 + 8], kSmallImage + 1); }, 0, 0,
         "file 6 \"ob/ob_end.seg\" at 0x200001 is beyond the 2097152-byte image"},
        {"rows out of order", ROMDATA_CDATA_STOCK_SIZE,
         [](CodeData &cd) { be32put(&cd.bytes[0x252C4 + 3 * 12 + 8], kFilesAt + 0x10); }, 0, 0,
         "not address-sorted at 2 (\"f2\" 0x100200 > \"f3\" 0x100010)"},
        {"a code data just long enough", 152296, [](CodeData &) {}, 1, 3, "stock is 247120"},
        {"a code data one byte too short", 152295, [](CodeData &) {}, 0, 0, "cdata too small to hold the file table"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the table of the case before; without this a refused table could still show the
        // earlier row count.
        romdataTablesReset();
        CodeData cd(c.cdataSize);
        Bytes image(img, 0);
        cd.fileRow(0, 0, 0, kFilesAt);
        for (uint32_t i = 1; i <= 5; i++) {
            const std::string name = "f" + std::to_string(i);
            // Rows are written where they fit whole, since fileRow would write past a shortened
            // buffer. For 152296 bytes, row 2 ends exactly at the limit and row 3 is left out,
            // which gives the 3 rows expected.
            if (ROMDATA_FILETABLE_OFS + (i + 1) * 12 <= c.cdataSize)
                cd.fileRow(i, i, cd.name(name.c_str()), kFilesAt + i * 0x100);
        }
        if (ROMDATA_FILETABLE_OFS + 7 * 12 <= c.cdataSize) cd.fileRow(6, 6, cd.name("ob/ob_end.seg"), kFilesAt + 0x600);
        // Runs after the good rows are in place, because the changes overwrite single bytes or
        // words of them.
        c.change(cd);
        testing::internal::CaptureStderr();
        EXPECT_EQ(parse(cd, image), c.ok);
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(romdataFileCount(), c.rows);
        EXPECT_TRUE(has(log, c.log)) << log;
    }
}

TEST_F(RomdataTables, FileRowsGetSizesAliasesAndCompressedFlags) {
    Bytes packed = make1172(Bytes(100, 'a'));
    Cart c = buildCart({{"LaE", packed}, {"LbE", {}}, {"LcE", Bytes(40, 1)}, {"LdE", Bytes(1, 0x11)}});
    // "LdE" is the image's very last byte: 0x11 there, 0x72 would be past it.
    const uint32_t lastAt = kSmallImage - 1;
    // Rows 4 and 5 are written again over those from buildCart. "LdE" now starts at 0x1FFFFF and
    // the closing row at 0x200000, so its size is 1. A closing row exactly at the image's end is
    // accepted, while the test above has one byte further refused.
    c.cd.fileRow(4, 4, c.cd.name("LdE"), lastAt);
    c.image[lastAt] = 0x11;
    c.cd.fileRow(5, 5, c.cd.name("ob/ob_end.seg"), kSmallImage);
    testing::internal::CaptureStderr();
    ASSERT_EQ(parse(c.cd, c.image), 1);
    std::string log = testing::internal::GetCapturedStderr();
    // Two rows share their offset with the next: row 0 with "LaE", and "LbE" with "LcE". "LaE"
    // alone starts with the two marker bytes.
    EXPECT_TRUE(has(log, "file table 6 entries (1 compressed, 2 zero-length aliases), obseg 0x100000..0x200000"))
        << log;

    ASSERT_EQ(romdataFileCount(), 6);
    EXPECT_STREQ(romdataFile(0)->name, "");
    const romfile *a = romdataFile(romdataFileIndex("LaE"));
    // The size includes the padding up to the next row, so it is the packed length rounded up to
    // 16 and not the exact length of the stream.
    EXPECT_EQ(a->size, align16((uint32_t)packed.size()));
    EXPECT_EQ(a->compressed, 1);
    const romfile *b = romdataFile(romdataFileIndex("LbE"));
    EXPECT_EQ(b->size, 0u) << "same offset as the next row: an alias";
    const romfile *d = romdataFile(romdataFileIndex("LdE"));
    EXPECT_EQ(d->size, 1u);
    EXPECT_EQ(d->compressed, 0);
    EXPECT_EQ(romdataFile(5)->size, 0u) << "the last row only bounds the one before";
    EXPECT_EQ(romdataFileIndex(""), -1) << "row 0 is never found by name";
    EXPECT_EQ(romdataFileIndex("LzE"), -1);
    EXPECT_EQ(romdataFile(-1), nullptr);
    EXPECT_EQ(romdataFile(6), nullptr);
    EXPECT_EQ(romdataCdata(nullptr), nullptr) << "no code data before the image is accepted";
}

// Offers 2100 rows, all of them valid, so the limit is what stops the parser and the last row kept
// is 2047. The rows run on to 152260 + 2100 * 12 = 177460, across the place of the texture table
// at 0x28570. That does no harm here, as the tables are never applied.
TEST_F(RomdataTables, FileTableHoldsAtMost2048Rows) {
    CodeData cd;
    Bytes image(kSmallImage, 0);
    for (uint32_t i = 0; i < 2100; i++) {
        char name[16];
        snprintf(name, sizeof name, "f%u", i);
        cd.fileRow(i, i, cd.name(name), kFilesAt + i * 16);
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(parse(cd, image), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(romdataFileCount(), ROMDATA_MAX_FILES);
    EXPECT_STREQ(romdataFile(2047)->name, "f2047");
}

TEST_F(RomdataTables, CodeDataInflateIsBoundedByItsBuffer) {
    Bytes image(0x40000, 0);
    Bytes plain(ROMDATA_CDATA_STOCK_SIZE, 0);
    // The pattern repeats after 256 bytes, so it packs down far enough to fit between 0x21990 and
    // the image's end at 0x40000, while a wrong or shifted byte in the result would still be
    // noticed.
    for (size_t i = 0; i < plain.size(); i++) plain[i] = (uint8_t)(i * 7);
    Bytes stream = make1172(plain);
    memcpy(&image[ROM_CDATA_ROMOFS], stream.data(), stream.size());
    uint32_t size = 0;
    uint8_t *cdata = romdataCdataInflate(image.data(), (uint32_t)image.size(), &size);
    ASSERT_NE(cdata, nullptr);
    EXPECT_EQ(size, ROMDATA_CDATA_STOCK_SIZE);
    EXPECT_EQ(memcmp(cdata, plain.data(), plain.size()), 0);
    // On success the caller owns the block and releases it with free.
    free(cdata);

    // A stream that inflates past the 1 MiB buffer refuses the candidate.
    Bytes big = make1172(Bytes(ROM_CDATA_BUFSIZE + 1, 0));
    // One byte more than the buffer holds. Zeros pack tightly, so the stream still fits in the
    // small image and it is the inflated size that gets it refused. The size is set back to 0
    // along with the null result, so the earlier 247120 does not linger.
    memcpy(&image[ROM_CDATA_ROMOFS], big.data(), big.size());
    testing::internal::CaptureStderr();
    EXPECT_EQ(romdataCdataInflate(image.data(), (uint32_t)image.size(), &size), nullptr);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(has(log, "cdata stream at 0x21990 is larger than its buffer")) << log;

    // One cut short by the end of the image likewise.
    testing::internal::CaptureStderr();
    // The image is declared to end 8 bytes into the stream: the two marker bytes and 6 bytes of
    // deflate data. The rest is still in memory behind it, so this also shows that the stated size
    // is what bounds the read.
    EXPECT_EQ(romdataCdataInflate(image.data(), ROM_CDATA_ROMOFS + 8, &size), nullptr);
    log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(has(log, "is truncated")) << log;
}

// ---- the texture table ----

// A code data whose texture table has n rows of sizes 1, 2, 3 ... and its
// terminator.
static void textureRows(CodeData &cd, uint32_t n) {
    // The first word holds the hit sound in its top 4 bits, the hit texture in the next 4 and the
    // size in the low 24. The second word starts with four 4-bit flags. Row 17 thus gets sound 1,
    // texture 17 % 16 + 1 = 2, size 18 and flags 1, 2, 3, 4. The differing values would reveal
    // swapped fields.
    for (uint32_t k = 0; k < n; k++) {
        const uint32_t w0 = (k % 16) << 28 | ((k + 1) % 16) << 24 | (k + 1);
        const uint32_t w1 = 0x1u << 28 | 0x2u << 24 | 0x3u << 20 | 0x4u << 16 | 0xBEEF;
        cd.textureRow(k, w0, w1);
    }
    cd.textureRow(n, 0xFFFF, 0);
}

// The program's table is filled with one entry that already matches, one stale entry far behind
// the end and zeros elsewhere. Afterwards it must hold the cartridge's 120 rows, their terminator
// and nothing else.
TEST_F(RomdataTables, TextureTableIsRebuiltFromTheCodeData) {
    Cart c = buildCart({{"LaE", Bytes(64, 1)}});
    textureRows(c.cd, 120);
    g_Textures[3].dataoffset = 4; // already right
    g_Textures[500].dataoffset = 77;
    testing::internal::CaptureStderr();
    ASSERT_EQ(parse(c.cd, c.image), 1);
    romdataApplyTablesTo(c.image.data(), (uint32_t)c.image.size());
    std::string log = testing::internal::GetCapturedStderr();

    // The image bank is expected 16 bytes after the closing row's offset, here 0x100040 + 16 =
    // 0x100050. Its length is the sum of all row sizes, 1 + 2 + ... + 120 = 7260.
    const uint32_t base = c.romofs.back() + 16, sum = 120 * 121 / 2;
    char want[160];
    snprintf(want, sizeof want,
             "texture table: 120 entries, DIFFERS from the compiled-in table; image bank at 0x%X, %u bytes (non-stock "
             "layout)",
             base, sum);
    EXPECT_TRUE(has(log, want)) << log;
    EXPECT_EQ(g_Textures[0].hitSound, 0u);
    EXPECT_EQ(g_Textures[0].hitTexture, 1u);
    EXPECT_EQ(g_Textures[17].hitSound, 1u);
    EXPECT_EQ(g_Textures[17].hitTexture, 2u);
    EXPECT_EQ(g_Textures[17].dataoffset, 18u);
    EXPECT_EQ(g_Textures[17].flag3, 1u);
    EXPECT_EQ(g_Textures[17].flag4, 2u);
    EXPECT_EQ(g_Textures[17].flag5, 3u);
    EXPECT_EQ(g_Textures[17].flag6, 4u);
    EXPECT_EQ(g_Textures[120].dataoffset, IMAGE_ENTRY_END);
    EXPECT_EQ(g_Textures[121].dataoffset, 0u);
    EXPECT_EQ(g_Textures[500].dataoffset, 0u) << "rows after the terminator are cleared";

    // With the texture table rebuilt, the "images" segment follows from it and no longer from the
    // fixed place in the segment list. The code data can be asked for as well, now that the image
    // has been applied.
    uint32_t size = 0;
    EXPECT_EQ(romdataSeg("images", &size), c.image.data() + base);
    EXPECT_EQ(size, sum);
    EXPECT_NE(romdataCdata(&size), nullptr);
    EXPECT_EQ(size, ROMDATA_CDATA_STOCK_SIZE);
}

// A texture table that does not fit does not refuse the cartridge: the parse still succeeds, and
// the entries the program had stay untouched. The marker value 1234 in entry 0 shows whether
// anything was written.
TEST_F(RomdataTables, TextureTableThatDoesNotFitKeepsTheProgramsTable) {
    const struct {
        const char *what;
        void (*change)(CodeData &cd);
    } cases[] = {
        {"99 rows", [](CodeData &cd) { textureRows(cd, 99); }},
        {"sizes past the image",
         [](CodeData &cd) {
             // A single size of 0x100000 is enough here. The bank starts at 0x100050, so it would
             // end past the 0x200000-byte image.
             textureRows(cd, 120);
             cd.textureRow(50, kSmallImage / 2, 0);
         }},
        {"no terminator before the code data ends",
         [](CodeData &cd) {
             // Fills the rest of the code data with rows of size 1, up to the last one that fits
             // whole, so a search for the terminator has to stop at the buffer's end.
             for (uint32_t k = 0; ROMDATA_TEXTABLE_OFS + (k + 1) * 8 <= cd.bytes.size(); k++) cd.textureRow(k, 1, 0);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        romdataTablesReset();
        memset(g_Textures, 0, sizeof g_Textures);
        g_Textures[0].dataoffset = 1234;
        Cart cart = buildCart({{"LaE", Bytes(64, 1)}});
        c.change(cart.cd);
        testing::internal::CaptureStderr();
        ASSERT_EQ(parse(cart.cd, cart.image), 1);
        romdataApplyTablesTo(cart.image.data(), (uint32_t)cart.image.size());
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(has(log, "texture table at cdata+0x28570 does not fit the ROM (stock layout) - compiled-in table "
                             "kept"))
            << log;
        EXPECT_EQ(g_Textures[0].dataoffset, 1234u);
    }
}

// ---- segments ----

TEST_F(RomdataTables, SegmentsPointTheConsumersAtTheImage) {
    // No code data is parsed here, so there is no texture table to rebuild and the segments come
    // from the fixed list alone. The image can be all zeros, since the addresses are what is
    // checked and not the contents.
    Bytes image(ROM_MIN_SIZE, 0);
    testing::internal::CaptureStderr();
    romdataApplyTablesTo(image.data(), (uint32_t)image.size());
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(has(log, "qv: romdata: 31 ROM segments (romseg_list.h) in range\n")) << log;
    EXPECT_TRUE(has(log, "qv: romdata: seg images             -> ROM (3075872 bytes)\n")) << log;
    EXPECT_TRUE(has(log, "Phase B consumers on the ROM: images, music (5 segments), ramrom (14), gunbarrel\n")) << log;

    uint8_t *rom = image.data();
    EXPECT_EQ(port_imagesSegmentRomStart, rom + 0x8F7DF0) << "row 30 until the texture table is rebuilt";
    EXPECT_EQ(port_sfxctlSegmentRomStart, rom + 0x2EBDE0);
    EXPECT_EQ(port_sfxtblSegmentRomStart, rom + 0x2F19A0);
    EXPECT_EQ(port_instrumentsctlSegmentRomStart, rom + 0x3B4450);
    EXPECT_EQ(port_instrumentstblSegmentRomStart, rom + 0x3B87F0);
    EXPECT_EQ(port_musicsampletblSegmentRomStart, rom + 0x419790);
    EXPECT_EQ(port_unknown2, rom + 0x2A4D50);
    EXPECT_EQ(port_unknown2_end, rom + 0x2A4D50 + 107904);
    EXPECT_EQ(ramrom_table[0].fdata, rom + 0x2BF2D0);
    EXPECT_EQ(ramrom_table[13].fdata, rom + 0x2E2600);
    EXPECT_EQ(portRamromFdata(13), rom + 0x2E2600);

    uint32_t size = 0;
    EXPECT_EQ(romdataSeg("fontdl", &size), rom + 0x117880);
    EXPECT_EQ(size, 192u);
    // A lookup that finds nothing also clears the size, so the 192 from the lookup before cannot
    // be taken for a valid length.
    EXPECT_EQ(romdataSeg("dodovorirovu", &size), nullptr);
    EXPECT_EQ(size, 0u);
}

// The end of a segment counts, not just its start: sfxtbl begins at 0x2F19A0, inside this
// 0x300000-byte image, and is still missing. What lies wholly below the limit stays usable, such
// as the fonts and the last ramrom entry at 0x2E2600.
TEST_F(RomdataTables, SegmentsPastASmallImageAreMissing) {
    Bytes image(0x300000, 0);
    testing::internal::CaptureStderr();
    romdataApplyTablesTo(image.data(), (uint32_t)image.size());
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(has(log, "qv: romseg images               0x8F7DF0 0x2EEF20 OUT OF RANGE\n")) << log;
    EXPECT_TRUE(has(log, "31 ROM segments (romseg_list.h) - SOME OUT OF RANGE")) << log;
    EXPECT_TRUE(has(log, "qv: romdata: seg sfxtbl             NOT in this ROM - keeping the compiled-in copy\n")) << log;
    EXPECT_TRUE(has(log, "gunbarrel - SOME MISSING, see above")) << log;
    EXPECT_EQ(port_imagesSegmentRomStart, nullptr);
    EXPECT_EQ(romdataSeg("images", nullptr), nullptr);
    EXPECT_NE(romdataSeg("fontbankgothic", nullptr), nullptr);
    EXPECT_NE(ramrom_table[13].fdata, nullptr);
}

// ---- serving the game's files ----

TEST_F(RomdataTables, ServesClassedFilesAndKeepsTheRest) {
    setenv("QV_ROMSTAN", "0", 1);
    // Of the nine files, five end up served. The two stan files are held back by the switch,
    // "LaliasE" has no bytes, and "Usetupdam" is row 3, whose name the test has already taken for
    // "LmissingE". Two stan files are needed to show that the switch is logged once and not per
    // file.
    Cart c = buildCart({
        {"LtitleE", make1172(textBank({"TITLE\n"}))},
        {"UbriefdamZ", Bytes(48, 2)},
        {"Usetupdam", make1172(Bytes(64, 3))},
        {"Tbg_dam_all_p_stanZ", make1172(Bytes(64, 4))},
        {"Tbg_arch_all_p_stanZ", make1172(Bytes(64, 5))},
        {"bg/bg_dam.seg", Bytes(200, 6)},
        {"PdoorZ", make1172(Bytes(64, 7))},
        {"LaliasE", {}},
        {"CpilotZ", make1172(Bytes(64, 8))},
    });
    // A row the game names itself that this ROM lacks.
    file_resource_table[3].filename = "LmissingE";
    testing::internal::CaptureStderr();
    loadCart(c);
    std::string log = testing::internal::GetCapturedStderr();
    unsetenv("QV_ROMSTAN");

    // Row 0, the nine files and the closing row.
    EXPECT_EQ(file_entry_max, 11);
    const char *served[] = {"LtitleE", "UbriefdamZ", "bg/bg_dam.seg", "PdoorZ", "CpilotZ"};
    for (const char *name : served) {
        SCOPED_TRACE(name);
        const s32 i = fileGetIndex(name);
        ASSERT_GT(i, 0);
        EXPECT_EQ(romdataFileServed(i), 1);
        // A served file is not copied at start-up: its address leads into the image itself, and
        // its size is the distance to the next row.
        EXPECT_EQ(file_resource_table[i].hw_address, c.image.data() + c.romofs[(size_t)i]);
        EXPECT_EQ(obGetFileRomSize(i), c.romofs[(size_t)i + 1] - c.romofs[(size_t)i]);
    }
    EXPECT_EQ(romdataFileServed(fileGetIndex("Tbg_dam_all_p_stanZ")), 0);
    EXPECT_EQ(romdataFileServed(fileGetIndex("LaliasE")), 0);
    EXPECT_EQ(romdataFileServed(fileGetIndex("ob/ob_end.seg")), 0);
    EXPECT_EQ(romdataFileServed(3), 0);
    // Row 0 and 736, one past the last row of the table, must be answered with 0 like any row that
    // is not served.
    EXPECT_EQ(romdataFileServed(0), 0);
    EXPECT_EQ(romdataFileServed(736), 0);
    EXPECT_EQ(obGetBGFileData("bg/bg_dam.seg"), c.image.data() + c.romofs[6]);

    const char *once = "qv: romdata: QV_ROMSTAN=0: stan files stay compiled-in (A/B)\n";
    const size_t first = log.find(once);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(once, first + 1), std::string::npos) << "the switch is read and logged once";
    EXPECT_TRUE(has(log, "qv: romdata: file LmissingE            not in this ROM's directory - keeping the compiled-in "
                         "copy\n"))
        << log;
    EXPECT_TRUE(has(log, "qv: romdata: file LaliasE              not in this ROM's directory")) << log;
    EXPECT_TRUE(has(log, "file table: 5 files served from the ROM (text, briefings, setups, stans) (some missing - "
                         "compiled copies kept)\n"))
        << log;
}

TEST_F(RomdataTables, ClassesFollowTheNameRules) {
    // Several names are near misses of a valid one: a slash rules out "Lx/y" and "Pdir/aZ", and
    // "CZ" has the right first and last letter but nothing between them. An empty or null name
    // must give no class either.
    const struct {
        const char *name;
        int cls;
    } cases[] = {
        {"LtitleE", CLASS_TEXT},      {"Lx/y", CLASS_NONE},           {"UbriefdamZ", CLASS_BRIEF},
        {"Usetupdam", CLASS_SETUP},   {"Ump_setupcave", CLASS_SETUP}, {"Tbg_dam_all_p_stanZ", CLASS_STAN},
        {"bg/bg_dam.seg", CLASS_BG},  {"PdoorZ", CLASS_MODEL},        {"GpistolZ", CLASS_MODEL},
        {"CZ", CLASS_NONE},           {"CpilotZ", CLASS_MODEL},        {"Pdir/aZ", CLASS_NONE},
        {"ob/ob_end.seg", CLASS_NONE}, {"", CLASS_NONE},              {nullptr, CLASS_NONE},
    };
    for (const auto &c : cases) EXPECT_EQ(romdataClassOf(c.name), c.cls) << (c.name ? c.name : "(null)");
}

// ---- fix-ups of loaded files ----

// A cartridge whose rows carry the given names, each served; the row numbers
// are 1, 2, ... in order.
static Cart servedCart(const std::vector<const char *> &names) {
    // The stored bytes are just filler without the compression marker. The tests that use this
    // hand their own buffers to romdataFilePreprocess, and need the cart for the row numbers and
    // names that select the fix-up.
    std::vector<StoredFile> files;
    for (const char *n : names) files.push_back({n, Bytes(64, 0x55)});
    return buildCart(files);
}

TEST_F(RomdataTables, TextBanksBecomeSlotAddresses) {
    Cart c = servedCart({"LbankE", "LoptionsE", "LoptionsJ"});
    testing::internal::CaptureStderr();
    loadCart(c);
    testing::internal::GetCapturedStderr();

    // Slots: text, empty, text.
    Bytes bank = textBank({"ONE\n", nullptr, "THREE\n"});
    testing::internal::CaptureStderr();
    romdataFilePreprocess(1, bank.data(), (uint32_t)bank.size());
    std::string log = testing::internal::GetCapturedStderr();
    // A slot is 32 bits wide and now holds an address in the bank itself, so reading it back as a
    // pointer relies on the buffer lying below 4 GiB. An empty slot has to stay 0 and not become
    // the bank's own address.
    EXPECT_STREQ((const char *)(uintptr_t)native32(&bank[0]), "ONE\n");
    EXPECT_EQ(native32(&bank[4]), 0u);
    EXPECT_STREQ((const char *)(uintptr_t)native32(&bank[8]), "THREE\n");
    EXPECT_TRUE(has(log, "qv: romdata: text LbankE     3 slots from the ROM\n")) << log;

    // An offset past the bank's end is zeroed, the others converted.
    bank = textBank({"ONE\n", "TWO\n"});
    // The bank is 18 bytes long: 8 for two slots and 5 for each text with its zero byte.
    be32put(&bank[4], 0x400);
    testing::internal::CaptureStderr();
    romdataFilePreprocess(1, bank.data(), (uint32_t)bank.size());
    log = testing::internal::GetCapturedStderr();
    EXPECT_STREQ((const char *)(uintptr_t)native32(&bank[0]), "ONE\n");
    EXPECT_EQ(native32(&bank[4]), 0u);
    EXPECT_TRUE(has(log, "text LbankE: slot 1 offset 0x400 beyond the 18-byte bank - zeroed")) << log;

    // Banks that are left as they are.
    const struct {
        // The smallest offset tells where the slot table ends, so it must be a whole number of
        // 4-byte slots, and 6 is not. A null log means that the bank must be passed over without a
        // message. Each bank is compared whole, so a partial conversion would also fail.
        const char *what;
        Bytes bank;
        const char *log;
    } kept[] = {
        {"smallest offset 6", {0, 0, 0, 6, 0, 0, 'A', 0}, "text LbankE: no offset table found (size 8) - left as is"},
        {"still compressed", make1172(textBank({"X\n"})), "text LbankE arrived still 1172-compressed (raw load)"},
        {"all zeros", Bytes(16, 0), nullptr},
        {"one byte", Bytes(1, 9), "no offset table found (size 1)"},
    };
    for (const auto &k : kept) {
        SCOPED_TRACE(k.what);
        Bytes b = k.bank;
        testing::internal::CaptureStderr();
        romdataFilePreprocess(1, b.data(), (uint32_t)b.size());
        log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(b, k.bank);
        if (k.log) EXPECT_TRUE(has(log, k.log)) << log;
        else EXPECT_EQ(log, "");
    }
}

TEST_F(RomdataTables, OptionsBankGetsThePortsRelabelsOnlyInSlotsItHas) {
    Cart c = servedCart({"LbankE", "LoptionsE", "LoptionsJ"});
    testing::internal::CaptureStderr();
    loadCart(c);
    testing::internal::GetCapturedStderr();

    // 40 slots are enough to cover 24, 34 and 35, the ones that get new labels. The copy must be
    // taken before the call, which rewrites the bank in place. Row 2 is the English bank and row 3
    // the Japanese one, which keeps its own texts.
    Bytes full = textBank(numberedSlots(40));
    Bytes japanese = full;
    testing::internal::CaptureStderr();
    romdataFilePreprocess(2, full.data(), (uint32_t)full.size());
    romdataFilePreprocess(3, japanese.data(), (uint32_t)japanese.size());
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_STREQ((const char *)(uintptr_t)native32(&full[24 * 4]), "hud\n");
    EXPECT_STREQ((const char *)(uintptr_t)native32(&full[34 * 4]), "4:3\n");
    EXPECT_STREQ((const char *)(uintptr_t)native32(&full[35 * 4]), "wide\n");
    EXPECT_STREQ((const char *)(uintptr_t)native32(&full[23 * 4]), "text 23\n");
    EXPECT_STREQ((const char *)(uintptr_t)native32(&japanese[24 * 4]), "text 24\n");
    EXPECT_TRUE(has(log, "text LoptionsE  40 slots from the ROM (port relabels applied)\n")) << log;
    EXPECT_TRUE(has(log, "text LoptionsJ  40 slots from the ROM\n")) << log;

    // A bank of 25 slots has slot 24 only; slots 34 and 35 would lie past it.
    std::vector<const char *> few(25, nullptr);
    // With one text, the bank is 100 bytes of slots and 3 bytes of text, 103 in all. Slots 34 and
    // 35 would lie at bytes 136 to 143, within the 64 guard bytes added behind it, so a relabel
    // without a check on the slot count changes the 0xA5 pattern.
    few[24] = "x\n";
    Bytes shortBank = textBank(few);
    const size_t size = shortBank.size();
    shortBank.resize(size + 64, 0xA5);
    testing::internal::CaptureStderr();
    romdataFilePreprocess(2, shortBank.data(), (uint32_t)size);
    testing::internal::GetCapturedStderr();
    EXPECT_STREQ((const char *)(uintptr_t)native32(&shortBank[24 * 4]), "hud\n");
    for (size_t i = size; i < shortBank.size(); i++) ASSERT_EQ(shortBank[i], 0xA5) << i;
}

TEST_F(RomdataTables, BriefingsTurnTwentyFourFieldsNative) {
    Cart c = servedCart({"UbriefdamZ"});
    testing::internal::CaptureStderr();
    loadCart(c);
    testing::internal::GetCapturedStderr();

    // Every 16-bit field keeps its own slot: a pair of fields read as one
    // 32-bit word would trade places on this host.
    Bytes brief(50, 0);
    // The two bytes of a field differ from each other and from field to field. Field 3 is stored
    // as 0x13 0x03 and must read as 0x1303; had it been swapped as part of a 32-bit word, field 2
    // would hold that value instead. The 25th field lies behind the 48 bytes and has to keep its
    // order.
    for (uint32_t f = 0; f < 25; f++) {
        brief[f * 2] = (uint8_t)(0x10 + f);
        brief[f * 2 + 1] = (uint8_t)f;
    }
    romdataFilePreprocess(1, brief.data(), (uint32_t)brief.size());
    for (uint32_t f = 0; f < 24; f++) {
        uint16_t v;
        memcpy(&v, &brief[f * 2], sizeof v);
        EXPECT_EQ(v, (uint16_t)((0x10 + f) << 8 | f)) << "field " << f;
    }
    EXPECT_EQ(brief[48], 0x10 + 24) << "bytes past the 48 stay";
    EXPECT_EQ(brief[49], 24);

    // A briefing shorter than 48 bytes is reported and left wholly unconverted, not converted as
    // far as it goes.
    Bytes shortBrief(40, 7);
    testing::internal::CaptureStderr();
    romdataFilePreprocess(1, shortBrief.data(), (uint32_t)shortBrief.size());
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(shortBrief, Bytes(40, 7));
    EXPECT_TRUE(has(log, "qv: romdata: brief UbriefdamZ: 40 bytes, expected 48\n")) << log;
}

// ---- the game's loaders ----

// Memory banks over a private block; the process's banks are put back
// afterwards.
class FileLoad : public RomdataTables {
protected:
    // 4 MiB, far more than these small files need, so a load that takes all the memory left can be
    // told from one that sizes its buffer to the data.
    static const uint32_t kArena = 0x400000;
    void SetUp() override {
        // The base class clears the tables first, then the banks are set up and emptied, so that
        // the first allocation of a test lies at the very start of its bank.
        RomdataTables::SetUp();
        const u32 pairs[] = {MEMPOOL_STAGE, 3, MEMPOOL_PERMANENT, 1, 0, 0};
        ASSERT_NE(banks.splitPrivate(kArena, pairs), nullptr);
        mempResetBank(MEMPOOL_PERMANENT);
        mempResetBank(MEMPOOL_STAGE);
    }
    static uint32_t stageUsed(void) {
        // Bytes handed out from the lower end of the stage bank; the tests use it to see what a
        // load has kept.
        return (uint32_t)(g_mempPools[MEMPOOL_STAGE].pos - g_mempPools[MEMPOOL_STAGE].start);
    }

    TestBanks banks;
};

// The first load cannot know the inflated size, so it takes the whole bank and gives back what it
// did not need. Here the data is 380 bytes: 30 slots of 4, ten texts of 8 and twenty of 9. The
// size is then on record, and a second load asks for just the data plus the stored bytes rounded
// up to 8, and again shrinks to 380.
TEST_F(FileLoad, BankLoadsInflateShrinkAndResizeOnTheSecondLoad) {
    Bytes plain = textBank(numberedSlots(30));
    Bytes stored = make1172(plain);
    Cart c = buildCart({{"LtitleE", stored}, {"Usetupdam", make1172(Bytes(3000, 9))}});
    testing::internal::CaptureStderr();
    loadCart(c);
    testing::internal::GetCapturedStderr();
    const s32 title = fileGetIndex("LtitleE");
    const uint32_t storedSize = obGetFileRomSize(title);
    const uint32_t left = mempGetBankSizeLeft(MEMPOOL_STAGE);

    testing::internal::CaptureStderr();
    uint8_t *first = (uint8_t *)_fileNameLoadToBank("LtitleE", FILELOADMETHOD_DEFAULT, 0, MEMPOOL_STAGE);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(first, g_mempPools[MEMPOOL_STAGE].start);
    EXPECT_EQ(get_rom_remaining_buffer_for_index(title), left) << "a first load takes everything left";
    EXPECT_EQ(get_pc_remaining_buffer_for_index(title), plain.size());
    EXPECT_EQ(stageUsed(), plain.size()) << "and shrinks to the data";
    EXPECT_STREQ((const char *)(uintptr_t)native32(first + 4), "text 1\n");

    testing::internal::CaptureStderr();
    uint8_t *second = (uint8_t *)fileIndexLoadToBank(title, FILELOADMETHOD_DEFAULT, 0, MEMPOOL_STAGE);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(second, first + plain.size());
    EXPECT_EQ(get_rom_remaining_buffer_for_index(title), plain.size() + ((storedSize + 7) & ~7u));
    EXPECT_EQ(stageUsed(), 2 * plain.size());
    EXPECT_STREQ((const char *)(uintptr_t)native32(second + 8), "text 2\n");

    // A new stage sizes its buffers afresh.
    obBlankResourcesLoadedInBank(MEMPOOL_STAGE);
    // Clearing the record is what makes the next load behave like a first one. The bank itself is
    // not emptied, so the load below gets what the two earlier ones left.
    EXPECT_EQ(get_pc_remaining_buffer_for_index(title), 0u);
    const uint32_t leftNow = mempGetBankSizeLeft(MEMPOOL_STAGE);
    testing::internal::CaptureStderr();
    fileIndexLoadToBank(title, FILELOADMETHOD_EXTRAMEM, 0, MEMPOOL_STAGE);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(get_rom_remaining_buffer_for_index(title), leftNow);
    EXPECT_EQ(mempGetBankSizeLeft(MEMPOOL_STAGE), 0u) << "method 0 keeps the whole allocation";
}

TEST_F(FileLoad, LoadsThatCannotInflateProduceNothing) {
    // "LcutE" has the marker and a single byte of deflate data. 0x05 announces a final block with
    // dynamic Huffman tables, but the tables are not there, so the stream cannot be inflated.
    Cart c = buildCart({{"LtitleE", make1172(textBank(numberedSlots(30)))},
                        {"PrawZ", Bytes(100, 0x3C)},
                        {"LcutE", Bytes{0x11, 0x72, 0x05}}});
    testing::internal::CaptureStderr();
    loadCart(c);
    testing::internal::GetCapturedStderr();
    const s32 title = fileGetIndex("LtitleE");
    Bytes buf(4096, 0);

    // No buffer size: the stored bytes arrive as they are.
    testing::internal::CaptureStderr();
    // A size of 0 asks for a plain copy. The text fix-up still runs afterwards and has to
    // recognise the marker, or it would take compressed bytes for slot offsets.
    fileIndexLoadToAddr(title, FILELOADMETHOD_DEFAULT, buf.data(), 0);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(buf[0], 0x11);
    EXPECT_TRUE(has(log, "text LtitleE arrived still 1172-compressed (raw load) - not rebased")) << log;

    // A buffer too small for the stored bytes and 8 more.
    testing::internal::CaptureStderr();
    // Four bytes of slack where 8 are needed. The load then records 0 bytes, so a caller can tell
    // from the record that nothing usable arrived.
    fileIndexLoadToAddr(title, FILELOADMETHOD_DEFAULT, buf.data(), obGetFileRomSize(title) + 4);
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(get_pc_remaining_buffer_for_index(title), 0u);
    EXPECT_TRUE(has(log, "file LtitleE: load produced 0 bytes (buffer too small for the compressed image?)")) << log;

    // A stream cut short inflates to nothing, with a line saying why.
    const s32 cut = fileGetIndex("LcutE");
    // The reason for the failed inflation goes to standard output, while other load messages go to
    // standard error, so both are captured and the first is searched.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    fileIndexLoadToAddr(cut, FILELOADMETHOD_DEFAULT, buf.data(), (uint32_t)buf.size());
    log = testing::internal::GetCapturedStderr();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(get_pc_remaining_buffer_for_index(cut), 0u);
    EXPECT_TRUE(has(out, "nothing kept")) << out;

    // A file stored raw in the image is copied as it is.
    const s32 raw = fileGetIndex("PrawZ");
    fileIndexLoadToAddr(raw, FILELOADMETHOD_DEFAULT, buf.data(), (uint32_t)buf.size());
    // Without the marker there is nothing to inflate, and the record shows the size in the image:
    // 100 bytes padded to 112. Byte 99 is the last of the file proper.
    EXPECT_EQ(get_pc_remaining_buffer_for_index(raw), obGetFileRomSize(raw));
    EXPECT_EQ(buf[0], 0x3C);
    EXPECT_EQ(buf[99], 0x3C);
}

TEST_F(FileLoad, UnservedRowsAreUsedInPlaceAndMissingOnesLoadNothing) {
    Cart c = buildCart({{"LtitleE", make1172(textBank({"A\n"}))}});
    testing::internal::CaptureStderr();
    loadCart(c);
    testing::internal::GetCapturedStderr();

    // "ob/ob_end.seg" has no class: never served. A placeholder is used in place.
    static uint8_t placeholder[16];
    const s32 end = fileGetIndex("ob/ob_end.seg");
    // Both loaders must return this very address for a row that is not served: no bank memory is
    // taken, and the null target of the second call is never written.
    file_resource_table[end].hw_address = placeholder;
    const uint32_t used = stageUsed();
    EXPECT_EQ(fileIndexLoadToBank(end, FILELOADMETHOD_DEFAULT, 0, MEMPOOL_STAGE), placeholder);
    EXPECT_EQ(fileIndexLoadToAddr(end, FILELOADMETHOD_DEFAULT, nullptr, 0), placeholder);
    EXPECT_EQ(stageUsed(), used);

    testing::internal::CaptureStdout();
    // The two indexes log the same message but differ in the result: row 0 exists and yields a
    // pointer, while FILE_TABLE_ROWS lies one past the table and yields null.
    void *p = fileIndexLoadToBank(0, FILELOADMETHOD_DEFAULT, 0, MEMPOOL_STAGE);
    EXPECT_EQ(fileIndexLoadToBank(FILE_TABLE_ROWS, FILELOADMETHOD_DEFAULT, 0, MEMPOOL_STAGE), nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(p, nullptr);
    EXPECT_TRUE(has(out, "qv: fileIndexLoadToBank: NO LINKED DATA for file index 0 (bank 4)\n")) << out;
    EXPECT_TRUE(has(out, "NO LINKED DATA for file index 736 (bank 4)")) << out;
}

TEST_F(RomdataTables, FileNamesThatMissGrowTheTableUntilItIsFull) {
    // A name that is not found returns 0, the row that never stands for a file, and still moves
    // the row count on by one, from 727 to 728. At FILE_TABLE_ROWS the count must stop, or later
    // searches would run past the array.
    testing::internal::CaptureStdout();
    EXPECT_EQ(fileGetIndex("LnoneE"), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(has(out, "qv: fileGetIndex MISS \"LnoneE\" (searched 1..726)\n")) << out;
    EXPECT_EQ(file_entry_max, 728);

    file_entry_max = FILE_TABLE_ROWS;
    testing::internal::CaptureStdout();
    EXPECT_EQ(fileGetIndex("LnoneE"), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(file_entry_max, FILE_TABLE_ROWS);
}

TEST_F(RomdataTables, BgFileBytesComeFromTheFileOrFromMemory) {
    Bytes bg(256);
    for (size_t i = 0; i < bg.size(); i++) bg[i] = (uint8_t)i;
    Cart c = buildCart({{"bg/bg_dam.seg", bg}});
    testing::internal::CaptureStderr();
    loadCart(c);
    testing::internal::GetCapturedStderr();

    uint8_t target[16] = {};
    // A small offset is taken as a place within the named file, and the bytes arrive in the order
    // the image has them.
    obLoadBGFileBytesAtOffset("bg/bg_dam.seg", target, 0x20, 8);
    EXPECT_EQ(target[0], 0x20);
    EXPECT_EQ(target[7], 0x27);

    // Bytes in memory (here the image's header), their words in the console's order.
    uint32_t romSize = 0;
    const uint8_t *words = romdataTablesImage(&romSize);
    ASSERT_NE(words, nullptr);
    memset(target, 0, sizeof target);
    // A memory address is passed through the same offset argument, less 0x0F000000. Data from
    // there is copied in 32-bit words with their bytes reversed, and a length of 7 covers one
    // whole word, so bytes 4 to 7 of the target stay zero.
    obLoadBGFileBytesAtOffset("bg/bg_dam.seg", target, (s32)((uintptr_t)words - 0x0F000000u), 7);
    const uint8_t want[8] = {words[3], words[2], words[1], words[0], 0, 0, 0, 0};
    EXPECT_EQ(memcmp(target, want, 8), 0) << "whole words only";

    // The rest of the program holds no game file: nothing is read from there.
    static const uint8_t programData[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    memset(target, 0xEE, sizeof target);
    testing::internal::CaptureStdout();
    // An address in the program's own data is refused, and the 0xEE fill shows that the target was
    // not touched.
    obLoadBGFileBytesAtOffset("bg/bg_dam.seg", target, (s32)((uintptr_t)programData - 0x0F000000u), 8);
    std::string refused = testing::internal::GetCapturedStdout();
    EXPECT_EQ(target[0], 0xEE);
    EXPECT_TRUE(has(refused, "lies outside the ROM image and the banks - nothing copied")) << refused;

    // Past the end of the file: nothing is copied.
    memset(target, 0xEE, sizeof target);
    testing::internal::CaptureStdout();
    // The file is 0x100 bytes long and the request runs from 0xFC to 0x104. The 4 bytes that do
    // exist are not copied either: a request is met in full or not at all.
    obLoadBGFileBytesAtOffset("bg/bg_dam.seg", target, 0xFC, 8);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(target[0], 0xEE);
    EXPECT_TRUE(has(out, "outside the file")) << out;
}

TEST_F(RomdataTables, AlignedRomCopyReturnsTheFirstWantedByte) {
    uint8_t source[64];
    for (int i = 0; i < 64; i++) source[i] = (uint8_t)i;
    alignas(16) uint8_t target[96] = {};
    // The target is moved from +3 up to the next multiple of 16, and the copy starts at the even
    // address source + 4. The wanted byte 5 therefore lands at target + 17, so callers must use
    // the returned pointer and leave room in the buffer for both shifts.
    uint8_t *got = (uint8_t *)romCopyAligned(target + 3, source + 5, 10);
    EXPECT_EQ(got, target + 16 + 1) << "target rounded up to 16, plus the odd byte";
    EXPECT_EQ(got[0], 5);
    EXPECT_EQ(got[9], 14);
}

// The switch is read during obInit, so it is set before the cart loads and removed afterwards to
// keep it out of later tests. The count is 2 although the cart has three files: the background
// file is not among those probed.
TEST_F(RomdataTables, StartUpProbeLoadsEveryServedFileAndKeepsTheirRecords) {
    setenv("QV_ROMPROBE", "1", 1);
    Cart c = buildCart({{"LtitleE", make1172(textBank({"A\n", "B\n"}))},
                        {"Usetupdam", make1172(Bytes(300, 1))},
                        {"bg/bg_dam.seg", Bytes(64, 2)}});
    testing::internal::CaptureStderr();
    loadCart(c);
    std::string log = testing::internal::GetCapturedStderr();
    unsetenv("QV_ROMPROBE");
    EXPECT_TRUE(has(log, "qv: romdata: QV_ROMPROBE: 2 served files loaded and probed\n")) << log;
    // The probe must leave no size on record, otherwise the first real load of the file would be
    // treated as a second one and get a smaller buffer.
    EXPECT_EQ(get_pc_remaining_buffer_for_index(fileGetIndex("LtitleE")), 0u);
}

// End to end on the project's test cartridge, when the build has written it.
TEST_F(RomdataTables, TestCartridgeServesItsOptionsBank) {
    FILE *f = fopen(QV_TESTCART_PATH, "rb");
    if (!f) GTEST_SKIP() << "no test cartridge at " << QV_TESTCART_PATH;
    Bytes image(ROM_MIN_SIZE);
    // Reads the first ROM_MIN_SIZE bytes and insists on getting them all, so a truncated cartridge
    // fails here and not later as a missing segment.
    const size_t n = fread(image.data(), 1, image.size(), f);
    fclose(f);
    ASSERT_EQ(n, image.size());

    testing::internal::CaptureStderr();
    uint32_t cdataSize = 0;
    // Follows the same order as loadCart, but starts from the compressed code data in the image.
    // The block goes straight to the parser, which takes it over, so it is not freed here.
    uint8_t *cdata = romdataCdataInflate(image.data(), (uint32_t)image.size(), &cdataSize);
    ASSERT_NE(cdata, nullptr);
    ASSERT_EQ(romdataFileTableParse(cdata, cdataSize, image.data(), (uint32_t)image.size()), 1);
    romdataApplyTablesTo(image.data(), (uint32_t)image.size());
    obInit();
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(has(log, "31 ROM segments (romseg_list.h) in range")) << log;

    const s32 options = fileGetIndex("LoptionsE");
    ASSERT_GT(options, 0);
    ASSERT_EQ(romdataFileServed(options), 1);
    // Must hold the inflated bank and leave room for the stored bytes as well, or the load would
    // produce nothing.
    Bytes buf(0x10000);
    testing::internal::CaptureStderr();
    fileIndexLoadToAddr(options, FILELOADMETHOD_DEFAULT, buf.data(), (uint32_t)buf.size());
    log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(has(log, "(port relabels applied)")) << log;
    // Slot 0 shows a text from the cartridge itself, slots 24 and 35 the port's own labels laid
    // over it.
    EXPECT_STREQ((const char *)(uintptr_t)native32(&buf[0]), "CONTROL\n");
    EXPECT_STREQ((const char *)(uintptr_t)native32(&buf[24 * 4]), "hud\n");
    EXPECT_STREQ((const char *)(uintptr_t)native32(&buf[35 * 4]), "wide\n");
}
