// The test cartridge the build writes, read back from the cartridge's file
// formats alone (zlib for the streams and the CRC-32), so that a fault in the
// builder shows here rather than as a puzzling loader failure.
#include <gtest/gtest.h>

#include "game/model/animlists.h"
#include "rom_identity.h"
#include "test_child.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <zlib.h>

// POSIX leaves declaring environ to the program; runTool hands it to posix_spawn so that the
// builder inherits the test's environment.
extern char **environ;

namespace {

// The form in which the cartridge, an inflated stream and a builder variant are passed around; an
// empty one stands for failure in the helpers below.
typedef std::vector<uint8_t> Bytes;

// The first value is an offset into the cartridge, the second the length after inflating. Pointers
// inside the inflated data are addresses based at kCdataVaddr, so an address becomes an index by
// subtraction: 0x80020DA0 is byte 0x10.
static const uint32_t kCdataRomofs = 0x21990, kCdataSize = 247120, kCdataVaddr = 0x80020D90;
// Both are offsets into the inflated data, not into the cartridge.
static const uint32_t kFileTable = 0x252C4, kTexTable = 0x28570;

// The casts come before the shifts because a byte promotes to signed int, and 0x80 << 24 does not
// fit there. Reading byte by byte also works at odd addresses and on either host byte order.
static uint32_t be32(const uint8_t *p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; }
static uint32_t be16(const uint8_t *p) { return (uint32_t)p[0] << 8 | p[1]; }

// A file that cannot be opened gives the same empty result as an empty file, so callers check the
// size before they index.
static Bytes readAll(const std::string &path) {
    Bytes b;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return b;
    uint8_t buf[1 << 16];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) b.insert(b.end(), buf, buf + n);
    fclose(f);
    return b;
}

// Inflates a "1172" stream (0x11 0x72, raw DEFLATE); empty on any fault.
static Bytes inflate1172(const uint8_t *p, size_t avail) {
    Bytes out;
    if (avail < 2 || p[0] != 0x11 || p[1] != 0x72) return out;
    z_stream zs;
    memset(&zs, 0, sizeof zs);
    // Negative window bits select raw DEFLATE with a 32 KiB window; a positive value would make
    // zlib look for a header that these streams lack.
    if (inflateInit2(&zs, -15) != Z_OK) return out;
    zs.next_in = const_cast<uint8_t *>(p + 2);
    zs.avail_in = (uInt)(avail - 2);
    uint8_t chunk[1 << 16];
    int rc;
    // Input is handed over once and output is drained 64 KiB at a time. Truncated input ends the
    // loop too: inflate then makes no progress and returns Z_BUF_ERROR. Bytes after the end of the
    // stream are ignored, so avail may reach past it.
    do {
        zs.next_out = chunk;
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        out.insert(out.end(), chunk, chunk + (sizeof chunk - zs.avail_out));
    } while (rc == Z_OK);
    inflateEnd(&zs);
    // Chunks gathered before a fault are dropped, so a caller never takes half a stream for a
    // whole one.
    if (rc != Z_STREAM_END) out.clear();
    return out;
}

struct CartFile {
    std::string name;
    uint32_t romofs, size;
};

// One shared read of the cartridge and its tables.
class TestCart : public ::testing::Test {
protected:
    static Bytes rom, cdata;
    static std::vector<CartFile> files;

    // GoogleTest runs this once before the suite's first test. A missing or short cartridge leaves
    // the tables empty, which the tests notice through their own size checks.
    static void SetUpTestSuite() {
        rom = readAll(QV_TESTCART_PATH);
        if (rom.size() < kCdataRomofs + 2) return;
        cdata = inflate1172(&rom[kCdataRomofs], rom.size() - kCdataRomofs);
        files.clear();
        for (uint32_t i = 0;; i++) {
            uint32_t at = kFileTable + i * 12;
            // A row is 12 bytes: its own index, the address of its name and its cartridge offset.
            // No count is stored, so the first row whose index word differs from i ends the table.
            if (at + 12 > cdata.size() || be32(&cdata[at]) != i) break;
            uint32_t nameAddr = be32(&cdata[at + 4]);
            std::string name;
            // An address outside the inflated data, such as 0, leaves the name empty; row 0 is
            // expected to be like that.
            if (nameAddr >= kCdataVaddr && nameAddr < kCdataVaddr + cdata.size())
                name = (const char *)&cdata[nameAddr - kCdataVaddr];
            files.push_back({name, be32(&cdata[at + 8]), 0});
        }
        // The table holds no sizes, so a file reaches up to the next row's offset, which needs
        // ascending offsets. Offsets 0x1000, 0x1000, 0x1400 give sizes 0, 0x400 and 0: a row
        // sharing its offset with the next gets 0, and so does the last row.
        for (size_t i = 0; i + 1 < files.size(); i++) files[i].size = files[i + 1].romofs - files[i].romofs;
    }

    static const CartFile *find(const std::string &name) {
        for (const CartFile &f : files) {
            if (f.name == name) return &f;
        }
        return nullptr;
    }

    // A file's plain bytes: inflated when stored as a "1172" stream.
    static Bytes plain(const CartFile &f) {
        // For a file of non-zero size an empty result can only mean a stream that failed to
        // inflate, because raw bytes are copied as they are.
        const uint8_t *p = &rom[f.romofs];
        if (f.size >= 2 && p[0] == 0x11 && p[1] == 0x72) return inflate1172(p, f.size);
        return Bytes(p, p + f.size);
    }
};

Bytes TestCart::rom, TestCart::cdata;
std::vector<CartFile> TestCart::files;

} // namespace

TEST_F(TestCart, IsAStockSizedImageWithTheIdentityAndDigest) {
    // An assertion, since the lines below index fixed offsets and would read outside a shorter
    // image.
    ASSERT_EQ(rom.size(), 12582912u) << QV_TESTCART_PATH;
    const uint8_t order[4] = {0x80, 0x37, 0x12, 0x40};
    EXPECT_EQ(memcmp(rom.data(), order, 4), 0);
    EXPECT_EQ(memcmp(&rom[0x20], ROM_ID_TITLE_WORD, ROM_ID_TITLE_WORD_LEN), 0);
    // The two adjacent string literals join into one, so a single comparison covers game code and
    // region.
    EXPECT_EQ(memcmp(&rom[0x3B], ROM_ID_GAME_CODE ROM_ID_REGION, 4), 0);
    EXPECT_EQ(crc32(0, rom.data(), (uInt)rom.size()), ROM_ID_CRC32);
}

// The suite's own inflate may read on to the end of the cartridge, so it cannot show a stream that
// outgrows its segment. This test inflates again with the input cut to the segment's room.
TEST_F(TestCart, CodeDataInflatesToTheStockLength) {
    ASSERT_EQ(cdata.size(), kCdataSize);
    // The stream stays inside the room the segment table gives it (72,704).
    z_stream zs;
    memset(&zs, 0, sizeof zs);
    ASSERT_EQ(inflateInit2(&zs, -15), Z_OK);
    Bytes out(kCdataSize);
    zs.next_in = &rom[kCdataRomofs + 2];
    // The room includes the two marker bytes, which next_in has already passed.
    zs.avail_in = 72704 - 2;
    zs.next_out = out.data();
    zs.avail_out = (uInt)out.size();
    // With Z_FINISH, the end of the stream is reported only if the whole of it fits both the
    // capped input and the kCdataSize bytes of output.
    EXPECT_EQ(inflate(&zs, Z_FINISH), Z_STREAM_END);
    inflateEnd(&zs);
}

TEST_F(TestCart, FileTableIsSortedNamedAndClosedByObEnd) {
    ASSERT_GE(files.size(), 3u);
    EXPECT_EQ(files[0].name, "");
    EXPECT_EQ(files.back().name, "ob/ob_end.seg");
    EXPECT_EQ(files.back().romofs, 0x8F7DE0u);
    int compressed = 0, raw = 0, aliases = 0;
    std::set<std::string> names;
    // Starts at 1 because row 0 is the nameless one; each row is compared with the one before it.
    for (size_t i = 1; i < files.size(); i++) {
        const CartFile &f = files[i];
        EXPECT_FALSE(f.name.empty()) << "row " << i;
        EXPECT_TRUE(names.insert(f.name).second) << "duplicate " << f.name;
        EXPECT_LE(files[i - 1].romofs, f.romofs) << f.name;
        // The closing row has no successor and therefore size 0, so it must leave here before it
        // is counted as an alias.
        if (i + 1 == files.size()) break;
        if (f.size == 0) aliases++;
        else if (rom[f.romofs] == 0x11 && rom[f.romofs + 1] == 0x72) compressed++;
        else raw++;
    }
    EXPECT_GE(compressed, 1);
    EXPECT_GE(raw, 1);
    EXPECT_GE(aliases, 1);
    // Files lie clear of the fixed segments (the last ends at 0x43875B).
    EXPECT_GE(files[1].romofs, 0x43875Bu);
}

TEST_F(TestCart, CompressedFilesInflateAndTextBanksHaveTheirOffsetTables) {
    int banks = 0;
    // Leaves out the nameless first row and the closing row, neither of which stands for a file.
    for (size_t i = 1; i + 1 < files.size(); i++) {
        const CartFile &f = files[i];
        if (f.size == 0) continue;
        Bytes b = plain(f);
        ASSERT_FALSE(b.empty()) << f.name << " does not inflate";
        if (f.name[0] != 'L') continue;
        banks++;
        // The table ends at the smallest non-zero offset; every offset points
        // at a NUL-terminated text inside the bank.
        uint32_t end = UINT32_MAX;
        // The limit shrinks while the table is read. With the words 0x10, 0x20, 0, 0x18, the first
        // sets end to 0x10 and the loop stops after four slots, before it takes text for offsets.
        // A zero slot has no text and sets no limit.
        for (uint32_t at = 0; at + 4 <= b.size() && at < end; at += 4) {
            uint32_t o = be32(&b[at]);
            if (o && o < end) end = o;
        }
        // Still UINT32_MAX means that no slot held an offset, and the loop below would then run
        // far outside the bank.
        ASSERT_NE(end, UINT32_MAX) << f.name;
        ASSERT_EQ(end % 4, 0u) << f.name;
        for (uint32_t s = 0; s < end / 4; s++) {
            uint32_t o = be32(&b[s * 4]);
            if (!o) continue;
            // Must stop the test, because the search below starts at b[o] and subtracts o from the
            // size.
            ASSERT_LT(o, b.size()) << f.name << " slot " << s;
            EXPECT_NE(memchr(&b[o], 0, b.size() - o), nullptr) << f.name << " slot " << s;
        }
        if (f.name == "LoptionsE") {
            // 36 slots take 144 bytes, so the first text of this bank cannot start before offset
            // 144.
            EXPECT_GE(end / 4, 36u);
        }
    }
    EXPECT_GE(banks, 2);
}

TEST_F(TestCart, BriefingsAreFortyEightBytesOfStageTexts) {
    int briefs = 0;
    for (const CartFile &f : files) {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        if (f.name.rfind("Ubrief", 0) != 0) continue;
        briefs++;
        Bytes b = plain(f);
        ASSERT_GE(b.size(), 48u) << f.name;
        // A text number keeps its bank in the top six bits: 0x9400 >> 10 is 37, the highest bank
        // accepted here.
        uint32_t bank = be16(&b[0]) >> 10;
        EXPECT_GE(bank, 1u) << f.name;
        EXPECT_LE(bank, 37u) << f.name;
    }
    EXPECT_GE(briefs, 1);
}

TEST_F(TestCart, TextureTableFitsTheImageBankAfterTheClosingRow) {
    ASSERT_EQ(cdata.size(), kCdataSize);
    uint32_t rows = 0, sum = 0;
    for (uint32_t at = kTexTable;; at += 8, rows++) {
        ASSERT_LE(at + 8, cdata.size());
        // Only the low 24 bits of a row's first word are the size: 0x12000400 counts as 0x400
        // bytes. The size 0xFFFF marks the closing row and is not added to the sum.
        uint32_t size = be32(&cdata[at]) & 0xFFFFFF;
        if (size == 0xFFFF) break;
        sum += size;
    }
    EXPECT_GE(rows, 100u);
    EXPECT_LE(rows, 8190u);
    // Images start 16 bytes after the closing file row: 0x8F7DE0 + 16 is 0x8F7DF0. Adding the
    // 3,075,864 bytes of images ends at 12,479,752, inside the 12,582,912 of the cartridge.
    uint32_t base = files.back().romofs + 16;
    EXPECT_EQ(base, 0x8F7DF0u);
    EXPECT_EQ(sum, 3075864u);
    EXPECT_LE(base + sum, rom.size());
}

TEST_F(TestCart, FontsAndFontListHoldValidRecords) {
    ASSERT_EQ(rom.size(), 12582912u);
    struct {
        uint32_t romofs, size;
    } fonts[] = {{0x2E63F0, 9392}, {0x2E88A0, 13632}};
    for (const auto &font : fonts) {
        const uint8_t *f = &rom[font.romofs];
        for (int g = 0; g < 94; g++) {
            // Glyph records of 24 bytes follow a block of 169 words.
            const uint8_t *rec = f + 169 * 4 + g * 24;
            uint32_t height = be32(rec + 8), width = be32(rec + 12), kclass = be32(rec + 16), pix = be32(rec + 20);
            // Rows are padded to a multiple of eight bytes, so a width of 9 gives a stride of 16.
            uint32_t stride = (width + 7) & 0xF8;
            EXPECT_LT(kclass, 13u);
            // Pixels may not start inside the records: 169 * 4 + 94 * 24 is 2932 bytes, which is
            // 733 words.
            EXPECT_GE(pix, 733u * 4);
            EXPECT_LE(pix + stride * height, font.size) << "glyph " << g;
        }
    }
    EXPECT_EQ(rom[0x117880 + 192 - 8], 0xB8); // the font list ends with end-of-list
}

TEST_F(TestCart, LogoListsEndAndPointIntoRangesOfTheRightKind) {
    ASSERT_EQ(rom.size(), 12582912u);
    // A half-open stretch of the logo segment. Kind 1 is a command list and is scanned below; the
    // other kinds matter only as what a command may point at.
    struct Range {
        uint32_t start, end;
        int kind;
    };
    static const Range ranges[] = {
        {0x0, 0x18, 0},       {0x18, 0x20, 1},      {0x20, 0xAD8, 2},     {0xAD8, 0xAE0, 1},  {0xAE0, 0x1598, 2},
        {0x1598, 0x15A0, 1},  {0x15A0, 0x2058, 2},  {0x2058, 0x2060, 1},  {0x2060, 0x2B18, 2}, {0x2B18, 0x43E8, 4},
        {0x43E8, 0x4FE0, 1},  {0x4FE0, 0x4FE8, 1},  {0x4FE8, 0x5FE8, 3},  {0x5FE8, 0x5FF0, 1}, {0x5FF0, 0x67F0, 3},
    };
    auto kindAt = [](uint32_t ofs) {
        for (const Range &r : ranges) {
            if (ofs >= r.start && ofs < r.end) return r.kind;
        }
        // An offset outside the table matches no wanted kind, so the reference fails its check.
        return -1;
    };
    const uint8_t *logo = &rom[0x29E560];
    int refs = 0;
    for (const Range &r : ranges) {
        if (r.kind != 1) continue;
        for (uint32_t at = r.start; at < r.end; at += 8) {
            uint32_t op = logo[at], w1 = be32(logo + at + 4);
            // Maps a command that carries an address to the kind it must reach: vertices for 0x04,
            // another list for 0x06, an image for 0xFD. Other commands give 0 and are skipped.
            int want = op == 0x04 ? 4 : op == 0x06 ? 1 : op == 0xFD ? 2 : 0;
            if (!want) continue;
            refs++;
            // The top byte is the segment number and the rest an offset into it: 0x02002B18 is
            // offset 0x2B18 of segment 2, which lies in the kind 4 range.
            EXPECT_EQ(w1 >> 24, 2u) << std::hex << at;
            int kind = kindAt(w1 & 0xFFFFFF);
            if (op == 0xFD) {
                EXPECT_TRUE(kind == 2 || kind == 3) << std::hex << at;
            } else {
                EXPECT_EQ(kind, want) << std::hex << at;
            }
        }
        EXPECT_EQ(logo[r.end - 8], 0xB8) << "range ending " << std::hex << r.end;
    }
    // Without this the test would also pass if the scan met no references.
    EXPECT_GT(refs, 0);
}

TEST_F(TestCart, AnimationHeadersHaveDisjointDescriptorRangesInsideTheSegment) {
    ASSERT_EQ(rom.size(), 12582912u);
    const uint32_t segSize = 59360, entriesSize = 1482432;
    const uint8_t *data = &rom[0x28E980];
    // Every record the game's lists name; records may share one descriptor
    // range (converted once), but ranges never partly overlap.
    std::vector<uint32_t> known;
    // Both lists end at a zero entry; placeholder entries without an animation are passed over.
    for (const uint32_t *list : {kAnimTableList1, kAnimTableList2}) {
        for (const uint32_t *e = list; *e; e++) {
            if (*e != ANIMTABLE_NO_ANIMATION) known.push_back(*e);
        }
    }
    EXPECT_EQ(known.size(), 172u);
    std::vector<std::pair<uint32_t, uint32_t>> used;
    for (uint32_t h : known) {
        ASSERT_LE(h + 20, segSize);
        uint32_t desc = be32(data + h + 8), stream = be32(data + h + 16);
        ASSERT_LE(desc, stream) << std::hex << h;
        ASSERT_LE(stream, segSize) << std::hex << h;
        // A descriptor takes six bytes, so a range from 0x100 to 0x112 holds three.
        EXPECT_EQ((stream - desc) % 6, 0u) << std::hex << h;
        EXPECT_LT(be32(data + h), entriesSize) << std::hex << h;
        // Headers join the same list as the descriptor ranges, so a descriptor range running into
        // a header is caught as well.
        used.push_back({h, h + 20});
        // An empty range is left out, since one lying inside another range would look like an
        // overlap.
        if (stream > desc) used.push_back({desc, stream});
    }
    std::sort(used.begin(), used.end());
    // Merges exact repeats, which sharing allows. Two ranges with one start but different ends
    // both stay and fail below: (10, 20) and (10, 30) compare 20 with 10.
    used.erase(std::unique(used.begin(), used.end()), used.end());
    for (size_t i = 1; i < used.size(); i++) EXPECT_LE(used[i - 1].second, used[i].first) << std::hex << used[i].first;
}

// ---- variants written by the builder ----

// Runs the builder; "" when it ended well, else how it ended and what it
// printed.
static std::string runTool(const std::vector<std::string> &args) {
    std::vector<std::string> text = {QV_TESTCART_TOOL};
    text.insert(text.end(), args.begin(), args.end());
    std::vector<char *> argv;
    // The pointers lead into the strings of text, so text must be complete before this loop and
    // outlive the spawn.
    for (std::string &s : text) argv.push_back(s.data());
    argv.push_back(nullptr);
    char outPath[] = "/tmp/qvmp-testcart-out-XXXXXX";
    const int out = mkstemp(outPath);
    if (out < 0) return std::string("no file for the builder's output: ") + strerror(errno);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    // Both outputs share one open file and thus one write position, so they follow each other
    // instead of overwriting.
    posix_spawn_file_actions_adddup2(&fa, out, 1);
    posix_spawn_file_actions_adddup2(&fa, out, 2);
    pid_t pid;
    const int spawned = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(out);
    std::string why;
    // posix_spawn returns its error number rather than setting errno. Some systems report a failed
    // start as exit status 127 instead, which the branch below covers.
    if (spawned != 0) {
        why = std::string("the builder did not start: ") + strerror(spawned);
    } else {
        int status = 0;
        if (!testChildWait(pid, &status, "the cartridge builder")) why = "the builder did not end in time";
        else if (WIFSIGNALED(status)) why = "the builder was ended by signal " + std::to_string(WTERMSIG(status));
        else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            why = "the builder exited with status " + std::to_string(WEXITSTATUS(status));
    }
    // The output is read back by name, and only for a failure.
    if (!why.empty()) {
        const Bytes printed = readAll(outPath);
        why += "; it printed:\n" + std::string(printed.begin(), printed.end());
    }
    unlink(outPath);
    return why;
}

// Has the builder write one named variant to a temporary file and returns its bytes. A failure is
// recorded but does not end the calling test, which gets an empty result and must check the size
// before indexing.
static Bytes variant(const char *name) {
    char tmpl[] = "/tmp/qvmp-testcart-XXXXXX";
    int fd = mkstemp(tmpl);
    if (fd < 0) {
        ADD_FAILURE() << "no file for the variant " << name << ": " << strerror(errno);
        return {};
    }
    // mkstemp serves only to reserve a unique name; the builder opens the file itself.
    close(fd);
    const std::string why = runTool({"--variant", name, tmpl});
    Bytes b;
    if (why.empty()) b = readAll(tmpl);
    else ADD_FAILURE() << "the variant " << name << ": " << why;
    unlink(tmpl);
    return b;
}

TEST_F(TestCart, ByteOrderVariantsNormaliseToTheStockImage) {
    ASSERT_EQ(rom.size(), 12582912u);
    Bytes v64 = variant("v64"), p64 = variant("p64");
    ASSERT_EQ(v64.size(), rom.size());
    ASSERT_EQ(p64.size(), rom.size());
    // Swapping is its own inverse. The stock start 80 37 12 40 reads 37 80 40 12 in v64, undone in
    // pairs, and 40 12 37 80 in p64, undone by reversing each group of four.
    for (size_t i = 0; i < rom.size(); i += 2) std::swap(v64[i], v64[i + 1]);
    for (size_t i = 0; i < rom.size(); i += 4) {
        std::swap(p64[i], p64[i + 3]);
        std::swap(p64[i + 1], p64[i + 2]);
    }
    EXPECT_TRUE(v64 == rom);
    EXPECT_TRUE(p64 == rom);
}

TEST_F(TestCart, ModdedVariantDiffersInOneByteAndBreaksTheDigest) {
    Bytes m = variant("modded");
    ASSERT_EQ(m.size(), rom.size());
    size_t diffs = 0;
    for (size_t i = 0; i < m.size(); i++) diffs += m[i] != rom[i];
    EXPECT_EQ(diffs, 1u);
    // A CRC-32 detects any change confined to one byte, so the digest must differ.
    EXPECT_NE(crc32(0, m.data(), (uInt)m.size()), ROM_ID_CRC32);
}

TEST_F(TestCart, ForgedVariantsKeepTheDigest) {
    // Header and code-data variants are re-forged: only the change itself
    // can refuse them.
    for (const char *name : {"title-only", "no1172", "stale-boot"}) {
        Bytes b = variant(name);
        ASSERT_EQ(b.size(), rom.size()) << name;
        EXPECT_EQ(crc32(0, b.data(), (uInt)b.size()), ROM_ID_CRC32) << name;
        // A builder that ignored the variant and wrote the stock image would pass the digest
        // check; this catches it.
        EXPECT_NE(b, rom) << name;
    }
}

TEST_F(TestCart, ZipVariantIsAnArchiveHoldingTheImage) {
    Bytes z = variant("zip");
    ASSERT_GT(z.size(), 30u);
    EXPECT_EQ(memcmp(z.data(), "PK\x03\x04", 4), 0);
    // Zip fields are little-endian, so be32 does not fit. The packed size is at 18 and the name
    // length at 26 of the 30-byte local header.
    uint32_t packed = (uint32_t)z[18] | (uint32_t)z[19] << 8 | (uint32_t)z[20] << 16 | (uint32_t)z[21] << 24;
    uint32_t nameLen = z[26] | (uint32_t)z[27] << 8;
    ASSERT_LE(30 + nameLen + packed, z.size());
    // A deflated zip entry is raw DEFLATE too, so putting the two marker bytes in front lets
    // inflate1172 read it. The data is taken from right after the name, which holds for an entry
    // without an extra field.
    Bytes stream = {0x11, 0x72};
    stream.insert(stream.end(), z.begin() + 30 + nameLen, z.begin() + 30 + nameLen + packed);
    EXPECT_TRUE(inflate1172(stream.data(), stream.size()) == rom);
}

// Also shows that runTool reports a builder failure, on which the variant tests rely.
TEST(TestCartTool, UnknownVariantFails) { EXPECT_NE(runTool({"--variant", "no-such-variant", "/dev/null"}), ""); }
