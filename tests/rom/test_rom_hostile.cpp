// Hostile cartridge images: the test cartridge's code data, file table,
// texture table, segments and game files damaged at a fixed pseudo-random
// set of places, then parsed, served, loaded and converted. Every buffer the
// code under test writes or reads ends at a guard page, so a read or write
// past it faults; a canary in front of it shows writes before it.
#include <gtest/gtest.h>

#include "rom/damage_rng.h"
#include "rom/rom_bytes.h"

#include "e2e/e2e_util.h"
#include "game/files/file.h"
#include "game/model/image.h"
#include "game/input/ramrom.h"
#include "game/files/rle.h"
#include "core/memp_fixture.h"
#include "memp.h"
#include "romdata.h"
#include "romdata_inflate.h"
#include "romfile_convert.h"
#include "rom_identity.h"
#include "test_child.h"
#include "test_text.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// ---- guarded buffers ----

// size bytes that end right before an inaccessible page; the bytes in front
// of them in their pages hold a canary.
struct Guarded {
    uint8_t *map = nullptr;
    size_t mapLen = 0;
    uint8_t *data = nullptr;
    uint32_t size = 0;

    explicit Guarded(uint32_t n) {
        const size_t page = (size_t)sysconf(_SC_PAGESIZE);
        const size_t dataPages = (n + 64 + page - 1) / page;
        mapLen = (dataPages + 1) * page;
        void *m = mmap(nullptr, mapLen, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) return;
        map = (uint8_t *)m;
        mprotect(map + dataPages * page, page, PROT_NONE);
        size = n;
        data = map + dataPages * page - n;
        memset(map, 0xA5, (size_t)(data - map));
    }
    ~Guarded() {
        if (map) munmap(map, mapLen);
    }
    Guarded(const Guarded &) = delete;
    Guarded &operator=(const Guarded &) = delete;

    bool canaryIntact() const {
        for (const uint8_t *p = map; p < data; p++) {
            if (*p != 0xA5) return false;
        }
        return true;
    }
};

// ---- deterministic damage ----

using Rng = DamageRng;

// count changes inside [p, p + len): bit flips, zeroed or saturated bytes,
// and words set to values that look like offsets into the range.
static void damage(uint8_t *p, uint32_t len, Rng &r, int count) {
    if (len == 0) return;
    for (int i = 0; i < count; i++) {
        const uint32_t at = r.below(len);
        const uint32_t word = at & ~3u;
        const bool wordFits = word + 4 <= len;
        switch (r.below(7)) {
        case 0: p[at] ^= (uint8_t)(1u << r.below(8)); break;
        case 1: p[at] = 0; break;
        case 2: p[at] = 0xFF; break;
        case 3: p[at] = (uint8_t)r.next(); break;
        case 4:
            if (wordFits) be32put(p + word, r.below(len + 64));
            break;
        case 5:
            if (wordFits) be32put(p + word, 0x05000000u | r.below(len + 64)); // a model link
            break;
        default:
            if (wordFits) be32put(p + word, r.next() | (r.below(2) ? 0x80000000u : 0));
            break;
        }
    }
}

// ---- the test cartridge, read once ----

struct ServedFile {
    int index;
    std::string name;
    int cls;
    uint32_t romofs, romSize;
    Bytes plain; // the file's bytes as the game sees them before any fix-up
};

static Bytes sPristine;     // the image as built
static Bytes sCdata;        // its inflated code data
static Bytes sWork;         // the image the tables are applied to
static std::vector<ServedFile> sServedFiles;
static const uint32_t kArenaBytes = 0x400000;
static TestBanks *sBanks;
static uint8_t *sArena;

static void resetTables(void) {
    romdataTablesReset();
    romfileBgForgetConverted();
    memset(file_resource_table, 0, sizeof file_resource_table);
    memset(resource_lookup_data_array, 0, sizeof resource_lookup_data_array);
    file_entry_max = FILE_TABLE_ROWS_AT_START;
    memset(g_Textures, 0, sizeof g_Textures);
    portRamromTableReset();
}

// Parses a code data the way the image search does: in a malloc'd block of
// the code data buffer's size, whose ownership passes.
static int parseCdata(const Bytes &cd, uint32_t size, const Bytes &image) {
    uint8_t *block = (uint8_t *)calloc(ROM_CDATA_BUFSIZE, 1);
    memcpy(block, cd.data(), size < cd.size() ? size : cd.size());
    return romdataFileTableParse(block, size, image.data(), (uint32_t)image.size());
}

// Parse, apply to the working image and serve the game's table.
static bool serveWork(const Bytes &cd, uint32_t size) {
    resetTables();
    if (!parseCdata(cd, size, sWork)) return false;
    romdataApplyTablesTo(sWork.data(), (uint32_t)sWork.size());
    obInit();
    return true;
}

static void quiet(void) {
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
}

static std::string loud(void) {
    std::string out = testing::internal::GetCapturedStdout();
    return testing::internal::GetCapturedStderr() + out;
}

// Standard output and error sent to nowhere for a scope, for loops whose log
// no check reads: the captured file's read-back, a round at a time, ran the
// sanitizer runtime out of address space under the emulator.
class Silenced {
  public:
    Silenced() {
        fflush(stdout);
        fflush(stderr);
        out = dup(1);
        err = dup(2);
        const int none = open("/dev/null", O_WRONLY);
        if (none >= 0) {
            dup2(none, 1);
            dup2(none, 2);
            close(none);
        }
    }
    ~Silenced() {
        fflush(stdout);
        fflush(stderr);
        if (out >= 0) dup2(out, 1), close(out);
        if (err >= 0) dup2(err, 2), close(err);
    }
    Silenced(const Silenced &) = delete;
    Silenced &operator=(const Silenced &) = delete;

  private:
    int out = -1, err = -1;
};

class RomHostile : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sPristine = readFileBytes(QV_TESTCART_PATH);
        if (sPristine.size() < ROM_MIN_SIZE) return;
        sWork = sPristine;
        // obInit registers with the debug registry, which takes bank 6: banks
        // over a private block, the process's banks put back afterwards.
        sBanks = new TestBanks;
        const u32 pairs[] = {MEMPOOL_STAGE, 3, MEMPOOL_PERMANENT, 1, 0, 0};
        sArena = sBanks->splitPrivate(kArenaBytes, pairs);
        if (!sArena) return;
        mempResetBank(MEMPOOL_PERMANENT);
        mempResetBank(MEMPOOL_STAGE);
        quiet();
        uint32_t n = 0;
        uint8_t *cd = romdataCdataInflate(sPristine.data(), (uint32_t)sPristine.size(), &n);
        if (cd) sCdata.assign(cd, cd + n);
        free(cd);
        sServedFiles.clear();
        // A child of the segment test needs the served table only: the
        // files' bytes (every packed one inflated) are for the parent's checks.
        if (!sCdata.empty() && serveWork(sCdata, (uint32_t)sCdata.size()) && !testChildIsChild()) {
            for (int i = 1; i < file_entry_max && i < FILE_TABLE_ROWS; i++) {
                if (!romdataFileServed(i)) continue;
                ServedFile f;
                f.index = i;
                f.name = file_resource_table[i].filename;
                f.cls = romdataClassOf(f.name.c_str());
                f.romofs = (uint32_t)(file_resource_table[i].hw_address - sWork.data());
                f.romSize = resource_lookup_data_array[i].rom_size;
                const uint8_t *stored = &sPristine[f.romofs];
                if (f.romSize >= 2 && stored[0] == 0x11 && stored[1] == 0x72) {
                    Bytes out(ROM_CDATA_BUFSIZE);
                    RomInflateStatus st = romInflate1172(stored, f.romSize, out.data(), (uint32_t)out.size());
                    if (st.result == ROMINFLATE_OK) f.plain.assign(out.begin(), out.begin() + st.written);
                } else {
                    f.plain.assign(stored, stored + f.romSize);
                }
                sServedFiles.push_back(f);
            }
        }
        loud();
    }

    static void TearDownTestSuite() {
        resetTables();
        delete sBanks;
        sBanks = nullptr;
        sArena = nullptr;
        Bytes().swap(sWork);
        Bytes().swap(sPristine);
    }

    void SetUp() override {
        ASSERT_GE(sPristine.size(), ROM_MIN_SIZE) << QV_TESTCART_PATH;
        ASSERT_NE(sArena, nullptr);
        ASSERT_EQ(sCdata.size(), ROMDATA_CDATA_STOCK_SIZE);
        ASSERT_TRUE(!sServedFiles.empty() || testChildIsChild());
        memcpy(sWork.data(), sPristine.data(), sPristine.size());
        quiet();
        const bool served = serveWork(sCdata, (uint32_t)sCdata.size());
        loud();
        ASSERT_TRUE(served);
    }

    void TearDown() override {
        memcpy(sWork.data(), sPristine.data(), sPristine.size());
        resetTables();
    }

    static const ServedFile *file(const char *name) {
        for (const ServedFile &f : sServedFiles) {
            if (f.name == name) return &f;
        }
        return nullptr;
    }
};

// Loads row index into a guarded buffer of bytes bytes (bytes 0: a raw copy
// into a buffer of the stored size) and converts what the loaders convert.
static void loadAndConvert(const ServedFile &f, uint32_t bytes, uint32_t poolBefore, Rng &r) {
    resource_lookup_data_array[f.index].poolRemaining = poolBefore;
    Guarded buf(bytes ? bytes : f.romSize);
    ASSERT_NE(buf.data, nullptr);
    fileIndexLoadToAddr(f.index, FILELOADMETHOD_DEFAULT, buf.data, bytes);
    const uint32_t got = resource_lookup_data_array[f.index].poolRemaining;
    if (f.cls == CLASS_MODEL && bytes && got <= bytes) {
        romfileModelConvert(buf.data, got, (int)r.below(4), (int)r.below(4), f.name.c_str(), nullptr);
    }
    EXPECT_TRUE(buf.canaryIntact()) << f.name << " bytes " << bytes;
}

} // namespace

// ---- mutation runs ----

TEST_F(RomHostile, DamagedFileTablesAreRefusedOrServeOnlyWhatFits) {
    Rng r(0x2101u);
    // The rows and the names they point at.
    const uint32_t rowsEnd = ROMDATA_FILETABLE_OFS + (uint32_t)(romdataFileCount() + 1) * ROMDATA_FILE_ROW_BYTES;
    const uint32_t namesFrom = (uint32_t)(romdataFile(1)->name - (const char *)romdataCdata(nullptr));
    int parsed = 0;
    for (int round = 0; round < 96; round++) {
        SCOPED_TRACE(round);
        Bytes cd = sCdata;
        uint32_t size = (uint32_t)cd.size();
        damage(&cd[ROMDATA_FILETABLE_OFS], rowsEnd - ROMDATA_FILETABLE_OFS, r, 1 + (int)r.below(6));
        if (r.below(3) == 0) damage(&cd[namesFrom], ROMDATA_FILETABLE_OFS - namesFrom, r, 1 + (int)r.below(4));
        if (r.below(6) == 0) size = ROMDATA_CDATA_MIN_FOR_FILES + r.below(size - ROMDATA_CDATA_MIN_FOR_FILES);
        quiet();
        const bool ok = serveWork(cd, size);
        if (ok) {
            parsed++;
            uint32_t romSize = 0;
            romdataTablesImage(&romSize);
            for (int i = 1; i < romdataFileCount(); i++) {
                const romfile *f = romdataFile(i);
                ASSERT_LE((uint64_t)f->romofs + f->size, romSize) << i;
                ASSERT_TRUE(memchr(f->name, 0, (const char *)romdataCdata(nullptr) + size - f->name)) << i;
            }
            // Every served file as the start-up probe loads it.
            for (int i = 1; i < file_entry_max && i < FILE_TABLE_ROWS; i++) {
                if (!romdataFileServed(i) || romdataClassOf(file_resource_table[i].filename) == CLASS_BG) continue;
                const uint32_t stored = resource_lookup_data_array[i].rom_size;
                const uint32_t bytes = stored > 0x100000 ? 64 : 2 * stored + 0x4000;
                Guarded buf(bytes);
                fileIndexLoadToAddr(i, FILELOADMETHOD_DEFAULT, buf.data, bytes);
                ASSERT_TRUE(buf.canaryIntact()) << i;
            }
        }
        loud();
    }
    // The damage must leave some tables usable, or the serving path went untried.
    EXPECT_GT(parsed, 16);
}

TEST_F(RomHostile, DamagedOrCutCodeDataStreamsInflateWithinTheirBounds) {
    Rng r(0x2105u);
    const uint32_t streamBytes = 72704; // the segment the stream lies in
    for (int round = 0; round < 24; round++) {
        SCOPED_TRACE(round);
        // The image cut inside the stream, or the stream damaged.
        uint32_t romSize = (uint32_t)sWork.size();
        if (round % 2) romSize = ROM_CDATA_ROMOFS + r.below(streamBytes);
        else damage(&sWork[ROM_CDATA_ROMOFS], streamBytes, r, 1 + (int)r.below(8));
        quiet();
        uint32_t n = 0;
        uint8_t *cd = romdataCdataInflate(sWork.data(), romSize, &n);
        const std::string log = loud();
        if (cd) {
            EXPECT_LE(n, ROM_CDATA_BUFSIZE);
        } else {
            EXPECT_TRUE(has(log, "qv: romdata: cdata stream at 0x21990 is ")) << log;
        }
        free(cd);
        memcpy(&sWork[ROM_CDATA_ROMOFS], &sPristine[ROM_CDATA_ROMOFS], streamBytes);
    }
}

TEST_F(RomHostile, DamagedTextureTablesKeepTheImageBankInsideTheImage) {
    Rng r(0x2102u);
    for (int round = 0; round < 64; round++) {
        SCOPED_TRACE(round);
        Bytes cd = sCdata;
        // The first rows, the terminator's neighbourhood, or anywhere.
        uint32_t from = ROMDATA_TEXTABLE_OFS, len = 0x800;
        if (round % 3 == 1) len = (uint32_t)cd.size() - ROMDATA_TEXTABLE_OFS;
        damage(&cd[from], len, r, 1 + (int)r.below(8));
        quiet();
        const bool ok = serveWork(cd, (uint32_t)cd.size());
        const std::string log = loud();
        ASSERT_TRUE(ok);
        uint32_t size = 0, romSize = 0;
        const uint8_t *images = romdataSeg("images", &size);
        const uint8_t *rom = romdataTablesImage(&romSize);
        if (images) {
            EXPECT_GE(images, rom);
            EXPECT_LE((uint64_t)(images - rom) + size, romSize);
        }
        // A rebuilt table ends inside g_Textures; a refused one is left alone.
        if (!has(log, "qv: romdata: texture table: ")) continue;
        bool ended = false;
        for (int k = 0; k < IMAGE_ENTRY_ROWS && !ended; k++) ended = g_Textures[k].dataoffset == IMAGE_ENTRY_END;
        EXPECT_TRUE(ended);
    }
}

TEST_F(RomHostile, DamagedStoredFilesLoadIntoTheirBuffersOnly) {
    Rng r(0x2103u);
    for (int round = 0; round < 48; round++) {
        SCOPED_TRACE(round);
        quiet();
        for (const ServedFile &f : sServedFiles) {
            damage(&sWork[f.romofs], f.romSize, r, 1 + (int)r.below(6));
            const uint32_t plain = (uint32_t)f.plain.size();
            const uint32_t room = (f.romSize + 7u) & ~7u;
            const uint32_t choices[] = {0, room + 8, plain + room, 2 * plain + room + 64, r.below(room + 16)};
            const uint32_t bytes = choices[r.below(5)];
            loadAndConvert(f, bytes, r.below(2) ? plain : 0, r);
            if (f.cls == CLASS_BG) {
                romfileBgForgetConverted();
                romfileBgConvert(&sWork[f.romofs], f.romSize, f.name.c_str());
            }
        }
        loud();
        for (const ServedFile &f : sServedFiles) memcpy(&sWork[f.romofs], &sPristine[f.romofs], f.romSize);
    }
}

TEST_F(RomHostile, DamagedFilesConvertInsideTheirBuffers) {
    // One file of each content: the cartridge serves one body and one head
    // under many names, and converting each copy again adds nothing but time
    // and, under the sanitizers on the emulator, address space.
    std::vector<const ServedFile *> distinct;
    for (const ServedFile &f : sServedFiles) {
        bool seen = false;
        for (const ServedFile *d : distinct) seen |= d->cls == f.cls && d->plain == f.plain;
        if (!seen) distinct.push_back(&f);
    }
    Rng r(0x2104u);
    for (int round = 0; round < 160; round++) {
        SCOPED_TRACE(round);
        Silenced silenced;
        for (const ServedFile *fp : distinct) {
            const ServedFile &f = *fp;
            if (f.cls == CLASS_NONE || f.plain.empty()) continue;
            uint32_t len = (uint32_t)f.plain.size();
            if (r.below(4) == 0) len = r.below(len + 1);
            Guarded buf(len);
            memcpy(buf.data, f.plain.data(), len);
            const uint32_t head = len < 64 ? len : 64;
            damage(buf.data, head, r, (int)r.below(4));
            damage(buf.data, len, r, 1 + (int)r.below(6));
            // The text table's end before the fix-up, to check its slots after.
            uint32_t end = UINT32_MAX;
            for (uint32_t p = 0; p < end && p + 4 <= len; p += 4) {
                const uint32_t off = (uint32_t)buf.data[p] << 24 | buf.data[p + 1] << 16 | buf.data[p + 2] << 8 |
                                     buf.data[p + 3];
                if (off && off < end) end = off;
            }
            switch (f.cls) {
            case CLASS_MODEL:
                romfileModelConvert(buf.data, len, (int)r.below(4), (int)r.below(4), f.name.c_str(), nullptr);
                break;
            case CLASS_BG:
                romfileBgForgetConverted();
                romfileBgConvert(buf.data, len, f.name.c_str());
                break;
            default: romdataFilePreprocess(f.index, buf.data, len); break;
            }
            ASSERT_TRUE(buf.canaryIntact()) << f.name;
            const bool rebased = f.cls == CLASS_TEXT && len >= 2 && !(buf.data[0] == 0x11 && buf.data[1] == 0x72) &&
                                 end != UINT32_MAX && end <= len && end % 4 == 0;
            if (!rebased) continue;
            // Every slot is empty or a text that ends inside the bank.
            for (uint32_t s = 0; s < end / 4; s++) {
                if (f.name == "LoptionsE" && (s == 24 || s == 34 || s == 35)) continue; // the port's own texts
                const uint8_t *text = (const uint8_t *)(uintptr_t)native32(buf.data + s * 4);
                if (!text) continue;
                ASSERT_TRUE(text >= buf.data && text < buf.data + len) << f.name << " slot " << s;
                ASSERT_TRUE(memchr(text, 0, (size_t)(buf.data + len - text))) << f.name << " slot " << s;
            }
        }
    }
}

// Fonts, logo and animation data from damaged segments: in a child each, as a
// damaged animation table ends the start (exit code 1) by design. A child is
// a start of the test program, seconds of processor time under the emulator
// and a minute on a loaded machine: the rounds' children run side by side,
// and the waits for them share the test's one bound (testChildWait).
TEST_F(RomHostile, DamagedSegmentsConvertOrEndTheStartCleanly) {
    static const char *const kSegs[] = {"fontbankgothic", "fontzurichbold", "fontdl", "vorlwarelogo",
                                        "animation_data"};
    const int kRounds = 10;
    pid_t children[kRounds];
    Rng r(0x2120u);
    for (int round = 0; round < kRounds; round++) {
        const uint32_t seed = r.next();
        const pid_t pid = testChildStart();
        children[round] = pid;
        if (pid == TEST_CHILD_ELSEWHERE) continue;
        if (pid < 0) ADD_FAILURE() << "round " << round << ": its child did not start";
        if (pid == 0) {
            // A damaged animation table ends the start through exit(): its
            // code is what the parent checks, ahead of the child helper's
            // own exit check.
            on_exit([](int code, void *) { _exit(code); }, nullptr);
            Rng cr(seed);
            for (const char *name : kSegs) {
                uint32_t size = 0;
                uint8_t *seg = romdataSeg(name, &size);
                if (!seg) _exit(10);
                if (round > 0) damage(seg, size, cr, 1 + (int)cr.below(24));
            }
            portFontBuildSegments();
            Guarded logo(ROMDATA_LOGO_BYTES);
            portDodovoriRovuLoad(logo.data);
            if (!logo.canaryIntact()) _exit(11);
            portAnimDataInit();
            _exit(0);
        }
    }
    for (int round = 0; round < kRounds; round++) {
        if (children[round] < 0) continue;
        SCOPED_TRACE(round);
        int status = 0;
        if (!testChildWait(children[round], &status, "the start on damaged segments")) continue;
        if (!WIFEXITED(status)) {
            ADD_FAILURE() << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
            continue;
        }
        if (round == 0) EXPECT_EQ(WEXITSTATUS(status), 0);
        else EXPECT_TRUE(WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1) << WEXITSTATUS(status);
    }
}

// ---- the faults the damage found, one case each ----

TEST_F(RomHostile, TextWithoutAnEndInsideTheBankIsZeroed) {
    const ServedFile *f = file("LdamE");
    ASSERT_NE(f, nullptr);
    // Three slots; the last text lost its NUL.
    Bytes bank(12, 0);
    const char texts[] = "A\n\0B\n\0C\n";
    be32put(&bank[0], 12);
    be32put(&bank[4], 15);
    be32put(&bank[8], 18);
    bank.insert(bank.end(), texts, texts + 8);
    Guarded buf((uint32_t)bank.size());
    memcpy(buf.data, bank.data(), bank.size());
    testing::internal::CaptureStderr();
    romdataFilePreprocess(f->index, buf.data, buf.size);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(has(log, "qv: romdata: text LdamE: slot 2 text at 0x12 has no end inside the 20-byte bank - zeroed\n"))
        << log;
    EXPECT_TRUE(has(log, "qv: romdata: text LdamE      3 slots from the ROM\n")) << log;
    EXPECT_EQ(native32(buf.data + 0), (uint32_t)(uintptr_t)(buf.data + 12));
    EXPECT_EQ(native32(buf.data + 4), (uint32_t)(uintptr_t)(buf.data + 15));
    EXPECT_EQ(native32(buf.data + 8), 0u);
}

TEST_F(RomHostile, NameWithAControlCharacterEndsTheFileTable) {
    Bytes cd = sCdata;
    const uint32_t nameAddr = (uint32_t)cd[ROMDATA_FILETABLE_OFS + 3 * 12 + 4] << 24 |
                              cd[ROMDATA_FILETABLE_OFS + 3 * 12 + 5] << 16 | cd[ROMDATA_FILETABLE_OFS + 3 * 12 + 6] << 8 |
                              cd[ROMDATA_FILETABLE_OFS + 3 * 12 + 7];
    cd[nameAddr - ROMDATA_CDATA_VADDR + 1] = 0x1B;
    quiet();
    const bool ok = serveWork(cd, (uint32_t)cd.size());
    const std::string log = loud();
    ASSERT_TRUE(ok) << log;
    EXPECT_EQ(romdataFileCount(), 3);
    EXPECT_TRUE(has(log, "file table 3 entries")) << log;
}

TEST_F(RomHostile, RawCopyIsFixedUpNoFurtherThanItWasCopied) {
    const ServedFile *f = file("LmpweaponsE"); // stored raw
    ASSERT_NE(f, nullptr);
    ASSERT_GT(f->romSize, 8u);
    // A copy of 8 stored bytes into an 8-byte buffer: the fix-up sees those.
    Guarded buf(8);
    testing::internal::CaptureStderr();
    fileIndexLoadToAddr(f->index, 3, buf.data, 8);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(has(log, "qv: romdata: text LmpweaponsE: no offset table found (size 8) - left as is\n")) << log;
    EXPECT_EQ(memcmp(buf.data, &sPristine[f->romofs], 8), 0);
    // The same after a load that inflated a file: poolRemaining is larger
    // than the raw copy of a compressed file.
    const ServedFile *z = file("LdamE");
    ASSERT_NE(z, nullptr);
    ASSERT_GT(z->plain.size(), z->romSize);
    resource_lookup_data_array[z->index].poolRemaining = (uint32_t)z->plain.size();
    Guarded raw(z->romSize);
    testing::internal::CaptureStderr();
    fileIndexLoadToAddr(z->index, FILELOADMETHOD_DEFAULT, raw.data, 0);
    const std::string log2 = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(has(log2, "qv: romdata: text LdamE arrived still 1172-compressed (raw load) - not rebased\n")) << log2;
    EXPECT_TRUE(raw.canaryIntact());
}

TEST_F(RomHostile, BgBytesFromMemoryOutsideKnownMemoryAreNotRead) {
    const ServedFile *bg = nullptr;
    for (const ServedFile &f : sServedFiles) {
        if (f.cls == CLASS_BG) bg = &f;
    }
    ASSERT_NE(bg, nullptr);
    const uint8_t *at = &sWork[bg->romofs];
    const uint32_t v = (uint32_t)(uintptr_t)at;
    if (v < 0x10000000u) GTEST_SKIP() << "image below the memory base in this process";
    // An address just past the image (and in no bank, past the program's
    // data): nothing is read.
    const uint32_t past = (uint32_t)(uintptr_t)(sWork.data() + sWork.size()) + 64;
    const MemoryPool *all = &g_mempPools[MEMPOOL_TOTAL];
    if (all->start && past >= (uintptr_t)all->start && past < (uintptr_t)all->end) GTEST_SKIP() << "banks follow";
    uint8_t target[16];
    memset(target, 0x5A, sizeof target);
    testing::internal::CaptureStdout();
    obLoadBGFileBytesAtOffset(bg->name.c_str(), target, (int32_t)(past - 0x0F000000u), 16);
    const std::string out = testing::internal::GetCapturedStdout();
    char want[96];
    snprintf(want, sizeof want, "address 0x%X + 16 lies outside the ROM image and the banks - nothing copied", past);
    EXPECT_TRUE(has(out, want)) << out;
    for (uint8_t b : target) EXPECT_EQ(b, 0x5A);
    // Bytes inside the image are still copied, each word reversed.
    obLoadBGFileBytesAtOffset(bg->name.c_str(), target, (int32_t)(v - 0x0F000000u), 8);
    EXPECT_EQ(target[0], at[3]);
    EXPECT_EQ(target[3], at[0]);
    EXPECT_EQ(target[4], at[7]);
    // A range that starts inside the image and runs past its end is refused.
    const uint32_t last = (uint32_t)(uintptr_t)(sWork.data() + sWork.size() - 8);
    memset(target, 0x5A, sizeof target);
    testing::internal::CaptureStdout();
    obLoadBGFileBytesAtOffset(bg->name.c_str(), target, (int32_t)(last - 0x0F000000u), 16);
    EXPECT_TRUE(has(testing::internal::GetCapturedStdout(), "nothing copied"));
    EXPECT_EQ(target[0], 0x5A);
}

TEST_F(RomHostile, SetupListsSharedByEveryWaypointAreWalkedOnce) {
    // 1,000 waypoints all naming one list of 12,288 words: without a bound
    // the walks would swap twelve million words of a 64 KiB file.
    const uint32_t size = 0x10000, waypoints = 0x100, list = 0x4000, others = 0x3F90;
    Guarded buf(size);
    memset(buf.data, 0, size);
    uint8_t *d = buf.data;
    const uint32_t hdr[10] = {waypoints, others, others + 0x10, others + 0x18, others + 0x20,
                              others + 0x28, others + 0x30, 0x30, 0, 0};
    for (int i = 0; i < 10; i++) be32put(d + i * 4, hdr[i]);
    for (uint32_t w = 0; w < 1000; w++) be32put(d + waypoints + w * 16 + 4, list);
    be32put(d + waypoints + 1000 * 16, 0xFFFFFFFFu);
    d[others + 0x10 + 3] = 9;  // intro: end
    d[others + 0x18 + 3] = 48; // propdefs: end
    be32put(d + size - 4, 0xFFFFFFFFu);
    ASSERT_LE(others + 0x30 + SETUP_PAD_BYTES, list);
    const ServedFile *f = file("UsetuptestZ");
    ASSERT_NE(f, nullptr);
    testing::internal::CaptureStderr();
    const int ok = romfileSetupConvert(d, size, "UsetuptestZ", nullptr);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ok, 0);
    EXPECT_TRUE(has(log, "qv: romdata: setup UsetuptestZ: waypoint neighbours at 0x"
                         "8000: the lists already cover every word of the file - walk stopped\n"))
        << log;
    EXPECT_TRUE(has(log, "converted (1 propdef words, 1 intro words, 0 pads)")) << log;
    EXPECT_TRUE(buf.canaryIntact());
}

TEST_F(RomHostile, RlePictureAtTheEndOfTheImageIsReadNoFurther) {
    // A small image whose last 12 bytes are a picture of 100 x 100 with one
    // run: the other runs it claims would lie past the image.
    Guarded image(0x1000);
    memset(image.data, 0, image.size);
    uint8_t *pic = image.data + image.size - 12;
    be16put(pic, 100);
    be16put(pic + 2, 100);
    pic[10] = 3;
    pic[11] = 7;
    resetTables();
    quiet();
    romdataApplyTablesTo(image.data, image.size);
    loud();
    Bytes dst(100 * 100, 0xEE);
    rle_expand_8bit(pic, dst.data());
    EXPECT_EQ(dst[0], 7);
    EXPECT_EQ(dst[2], 7);
    EXPECT_EQ(dst[3], 0xEE);
    resetTables();
}

TEST_F(RomHostile, HeaderBytesAreLoggedPrintable) {
    // A named image whose title would forge a log line of its own.
    Bytes img = sPristine;
    const char title[] = "EVIL\nqv: romdata: RO"; // 20 bytes
    memcpy(&img[0x20], title, 20);
    memcpy(&img[0x3B], "X\x1b\x07Z", 4);
    const std::string game = e2eMakeProgramDir();
    const std::string path = game + "/../evil.z64";
    FILE *out = fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    fwrite(img.data(), 1, img.size(), out);
    fclose(out);
    E2eRun r = e2eRunProgramWithoutDisplay(game, {path}, {{"QV_FRAMES", "1"}});
    e2eRemoveDir(game);
    EXPECT_EQ(r.exitCode, 3) << r.output;
    EXPECT_TRUE(has(r.output, "header title \"EVIL?qv: romdata: RO\" id X??Z is not KELDAROTH/NQVE - named "
                              "explicitly, trying it anyway\n"))
        << r.output;
    EXPECT_FALSE(has(r.output, "\nqv: romdata: RO\"")) << r.output;
}
