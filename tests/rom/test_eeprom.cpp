// The save device: the EEPROM image, its file, the big-endian import and the
// save checksum.
#include <gtest/gtest.h>

#include "pcsched.h"
#include "port_eeprom.h"
#include "port_file.h"
#include "port_input.h"
#include "rom/save_test_util.h"
#include "test_text.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

typedef std::vector<u8> Bytes;

// The image is one header and five folders: 32 + 5 * 96 = 512 bytes. Each record begins with its
// two 32-bit checksums, so its contents start at byte 8.
const int kHeaderBytes = 32;
const int kFolderBytes = 96;
// Offset in a folder of its 16-bit options, which makeImage writes in the byte order of the
// record.
const int kFolderOptions = 12;

// Swaps first and then copies the native bytes, which gives big-endian order on a little-endian
// host. memcpy lets p have any alignment.
void storeWord(u8 *p, u32 w, bool bigEndian) {
    if (bigEndian) w = __builtin_bswap32(w);
    memcpy(p, &w, 4);
}

// A record whose checksums hold over its bytes as they stand, stored in
// native or big-endian order. With optionsoff, the options half-word is
// written in the same order.
void sealRecord(u8 *rec, int len, int optionsoff, u16 options, bool bigEndian) {
    // A negative offset means that the record has no options, as for the header.
    if (optionsoff >= 0) {
        // Puts 0x0A3A down as 3A 0A in native and 0A 3A in big-endian order. This has to come
        // before the checksum, whose range includes these bytes.
        rec[optionsoff + (bigEndian ? 1 : 0)] = (u8)options;
        rec[optionsoff + (bigEndian ? 0 : 1)] = (u8)(options >> 8);
    }
    s32 sum[2];
    // The sums start at byte 8, past their own place. They run over the bytes as stored, so the
    // big-endian and the native form of one folder have different sums.
    fileGenerateCRC(rec + 8, rec + len, sum);
    storeWord(rec, (u32)sum[0], bigEndian);
    storeWord(rec + 4, (u32)sum[1], bigEndian);
}

// Reads the stored sums in native order, so it can recognise a native record but not a big-endian
// one.
bool recordValid(const u8 *rec, int len) {
    s32 sum[2], stored[2];
    fileGenerateCRC(rec + 8, rec + len, sum);
    memcpy(stored, rec, 8);
    return stored[0] == sum[0] && stored[1] == sum[1];
}

// A whole image: the header ("B") and five folders with distinct contents
// and options 0x0A3A + slot.
Bytes makeImage(bool bigEndian) {
    Bytes img(EEPROM_BYTES, 0);
    img[8] = 'B';
    sealRecord(img.data(), kHeaderBytes, -1, 0, bigEndian);
    for (int slot = 0; slot < 5; slot++) {
        // Folders follow the header without a gap; slot 4 begins at 32 + 4 * 96 = 416 and ends at
        // 512.
        u8 *rec = img.data() + kHeaderBytes + slot * kFolderBytes;
        rec[8] = (u8)slot;
        rec[10] = 200;
        for (int i = 18; i < kFolderBytes; i++) rec[i] = (u8)(i * 7 + slot);
        // Sealed last, because the sums have to cover the contents set above.
        sealRecord(rec, kFolderBytes, kFolderOptions, (u16)(0x0A3A + slot), bigEndian);
    }
    return img;
}

// Reads the half-word in native order, so the image has to be native or already imported.
u16 optionsOf(const u8 *image, int slot) {
    u16 o;
    memcpy(&o, image + kHeaderBytes + slot * kFolderBytes + kFolderOptions, 2);
    return o;
}

// Gives each test a save device of its own: a temporary folder as the root and a reset image, so
// that the first EEPROM call loads from that folder. The image lives outside the fixture, which is
// why it is reset on both sides of a test.
class Eeprom : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qveeprom.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        eepromTestSetRoot(dir_.c_str());
        eepromResetForTest();
    }
    void TearDown() override {
        // Clears an injected file error even if a test ended early, so that it cannot break the
        // saves of the next one.
        portFileTestFailStep(PORT_FILE_STEP_NONE, 0);
        eepromTestSetRoot(nullptr);
        eepromResetForTest();
        std::filesystem::remove_all(dir_);
    }

    std::string savePath() const { return dir_ + "/Data/Saves/eeprom.bin"; }
    // Creates or replaces the file but not its folder: call makeSaveDir first for a path in
    // Data/Saves. Errors are not reported.
    static void writeBytes(const std::string &path, const Bytes &b) {
        std::ofstream(path, std::ios::binary).write((const char *)b.data(), (std::streamsize)b.size());
    }
    static Bytes readBytes(const std::string &path) {
        std::ifstream f(path, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }
    // stat follows links, so a link whose target is gone counts as missing.
    static bool exists(const std::string &path) {
        struct stat st;
        return stat(path.c_str(), &st) == 0;
    }
    void makeSaveDir() const { std::filesystem::create_directories(dir_ + "/Data/Saves"); }
    // Makes Data/Saves a plain file, so the folder can be neither made nor written.
    void blockSaveDir() const {
        std::filesystem::create_directories(dir_ + "/Data");
        // A plain file in the folder's place also stops root, which permission bits would not.
        std::ofstream(dir_ + "/Data/Saves") << "not a folder";
    }
    // Returns what fn writes to stderr. GoogleTest allows one capture at a time, so fn must not
    // start another.
    template <typename F>
    std::string stderrOf(F fn) {
        ::testing::internal::CaptureStderr();
        fn();
        return ::testing::internal::GetCapturedStderr();
    }

    std::string dir_;
};

// --- Checksum ----------------------------------------------------------------------

TEST(EepromChecksum, EmptyRangeIsZeroPair) {
    u8 b[4] = {1, 2, 3, 4};
    // Starts away from zero to show that the call stores both sums even when there are no bytes to
    // read.
    s32 sum[2] = {-1, -1};
    fileGenerateCRC(b, b, sum);
    EXPECT_EQ(sum[0], 0);
    EXPECT_EQ(sum[1], 0);
}

// Saves written by earlier runs validate only while the seed and the
// algorithm stay as they are; the values come from a separate model.
TEST(EepromChecksum, KnownPairsPinTheSeed) {
    // 88 bytes is what a folder's sums cover: 96 less the 8 that hold them. The header's range
    // below is 32 - 8 = 24 bytes.
    u8 folder[88];
    for (int i = 0; i < 88; i++) folder[i] = (u8)(i * 37 + 11);
    s32 sum[2];
    fileGenerateCRC(folder, folder + 88, sum);
    // A mismatch here means that existing saves would no longer validate, so the constants must
    // not simply be updated to fit new code.
    EXPECT_EQ((u32)sum[0], 0xACB40065u);
    EXPECT_EQ((u32)sum[1], 0x17707620u);

    u8 header[24] = {'B'};
    fileGenerateCRC(header, header + 24, sum);
    EXPECT_EQ((u32)sum[0], 0x175260BCu);
    EXPECT_EQ((u32)sum[1], 0x7E808C46u);
}

TEST(EepromChecksum, EveryByteOfTheRangeCountsAndNoOther) {
    u8 buf[90] = {};
    s32 base[2], sum[2];
    // The range is [1, 89), 88 bytes with one byte outside at either end to catch a range that is
    // off by one.
    fileGenerateCRC(buf + 1, buf + 89, base);
    for (int i = 1; i < 89; i++) {
        // Flips one bit and flips it back below, so each round differs from the base in a single
        // byte.
        buf[i] ^= 0x40;
        fileGenerateCRC(buf + 1, buf + 89, sum);
        // A change in either sum is enough, as a record is valid only when both agree.
        EXPECT_TRUE(sum[0] != base[0] || sum[1] != base[1]) << "byte " << i;
        buf[i] ^= 0x40;
    }
    buf[0] = buf[89] = 0xFF;
    fileGenerateCRC(buf + 1, buf + 89, sum);
    EXPECT_EQ(sum[0], base[0]);
    EXPECT_EQ(sum[1], base[1]);
}

// --- Console calls -----------------------------------------------------------------

TEST_F(Eeprom, ProbeAnswersFourKilobitAndLoadsWithoutWriting) {
    EXPECT_EQ(osEepromProbe(nullptr), EEPROM_TYPE_4K);
    EXPECT_EQ(osPfsInit(nullptr, nullptr, 0), PFS_ERR_DEVICE);
    // Probing loads the image but must not create a file; with none there, the image is all zeros.
    EXPECT_FALSE(exists(savePath()));
    u8 zero[EEPROM_BYTES] = {};
    EXPECT_EQ(memcmp(eepromTestImage(), zero, sizeof zero), 0);
}

TEST_F(Eeprom, TransferBoundsAndBlockModulo) {
    // Stands in the bytes column to select the 8-byte calls instead of the long ones; it is not
    // passed on as a length.
    const int kBlockCall = 1000;  // the 8-byte calls
    struct Case {
        int block;  // as the caller passes it; the call takes one byte
        int bytes;
        s32 result;
    } cases[] = {
        {60, 32, 0},        {61, 32, -1},        {0, 512, 0},          {0, 513, -1},
        {64, 0, 0},         {0, -8, -1},         {65, 8, -1},          {1, kBlockCall, 0},
        {63, kBlockCall, 0}, {64, kBlockCall, -1}, {255, kBlockCall, -1}, {256, kBlockCall, 0},
    };
    u8 buf[EEPROM_BYTES];
    for (const Case &c : cases) {
        // The file has to go as well as the image, or the reset image would load the bytes written
        // by an earlier case and the check for zeros would fail.
        std::filesystem::remove(savePath());
        eepromResetForTest();
        memset(buf, 0x5A, sizeof buf);
        s32 w = c.bytes == kBlockCall ? osEepromWrite(nullptr, (u8)c.block, buf)
                            : osEepromLongWrite(nullptr, (u8)c.block, buf, c.bytes);
        s32 r = c.bytes == kBlockCall ? osEepromRead(nullptr, (u8)c.block, buf)
                            : osEepromLongRead(nullptr, (u8)c.block, buf, c.bytes);
        EXPECT_EQ(w, c.result) << "write block " << c.block << " bytes " << c.bytes;
        EXPECT_EQ(r, c.result) << "read block " << c.block << " bytes " << c.bytes;
        // The read takes its verdict from the same bounds, but only the write could have changed
        // the image, so that is what is checked.
        if (c.result < 0) {
            u8 zero[EEPROM_BYTES] = {};
            EXPECT_EQ(memcmp(eepromTestImage(), zero, sizeof zero), 0) << "refused write changed the image";
        }
    }
    // Block 256 is block 0.
    std::filesystem::remove(savePath());
    eepromResetForTest();
    u8 eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The block number is cut to one byte, so 256 arrives as 0, while 255 stays 255 and is refused
    // above.
    ASSERT_EQ(osEepromWrite(nullptr, (u8)256, eight), 0);
    EXPECT_EQ(memcmp(eepromTestImage(), eight, 8), 0);
}

TEST_F(Eeprom, EveryWriteMirrorsTheWholeImageToTheFile) {
    u8 block[8] = {9, 8, 7, 6, 5, 4, 3, 2};
    ASSERT_EQ(osEepromWrite(nullptr, 5, block), 0);
    Bytes file = readBytes(savePath());
    ASSERT_EQ(file.size(), (size_t)EEPROM_BYTES);
    EXPECT_EQ(memcmp(file.data(), eepromTestImage(), EEPROM_BYTES), 0);
    // Block 5 starts at byte 5 * 8 = 40.
    EXPECT_EQ(memcmp(file.data() + 40, block, 8), 0);
    // The image is written to a temporary file beside the save and renamed over it, so nothing may
    // be left under this name.
    EXPECT_FALSE(exists(savePath() + ".tmp"));

    // A new run reads it back.
    eepromResetForTest();
    u8 back[8] = {};
    ASSERT_EQ(osEepromRead(nullptr, 5, back), 0);
    EXPECT_EQ(memcmp(back, block, 8), 0);
}

TEST_F(Eeprom, TransfersDoNotWaitOnThePump) {
    // Taken before the calls: if one of them waited for a frame, the counter would have moved by
    // the end.
    u32 pumped = g_PortFramesPumped;
    u8 buf[16] = {};
    EXPECT_EQ(joyGameVekProbe(), EEPROM_TYPE_4K);
    EXPECT_EQ(joyGameVekLongWrite(2, buf, 16), 0);
    EXPECT_EQ(joyGameVekLongRead(2, buf, 16), 0);
    EXPECT_EQ(joyGameVekWrite(3, buf), 0);
    EXPECT_EQ(joyGameVekRead(3, buf), 0);
    EXPECT_EQ(g_PortFramesPumped, pumped);
    // The calls also leave polling running and post no reply to the pause and resume queues, so no
    // stale message awaits a later reader.
    EXPECT_FALSE(joyPollingPaused());
    EXPECT_EQ(joyPauseReplyQueue()->validCount, 0);
    EXPECT_EQ(joyResumeReplyQueue()->validCount, 0);
}

// --- Loading -------------------------------------------------------------------------

TEST_F(Eeprom, BigEndianImageIsImportedAndSavedBackNative) {
    makeSaveDir();
    Bytes be = makeImage(true);
    writeBytes(savePath(), be);

    std::string log = stderrOf([] { osEepromProbe(nullptr); });
    EXPECT_NE(log.find("qv: eeprom.bin loaded (512 bytes)\n"), std::string::npos) << log;
    // Six records are the header and the five folders.
    EXPECT_NE(log.find("qv: eeprom: imported 6 big-endian (emulator/cart) records\n"), std::string::npos) << log;

    Bytes native = makeImage(false);
    // Turning the options round changes bytes that the sums cover, so the import has to compute
    // new sums and not merely swap the old ones. Comparing with a separately sealed native image
    // shows that it did.
    EXPECT_EQ(memcmp(eepromTestImage(), native.data(), EEPROM_BYTES), 0);
    for (int slot = 0; slot < 5; slot++) EXPECT_EQ(optionsOf(eepromTestImage(), slot), 0x0A3A + slot);
    // The file keeps the old order until the next write.
    EXPECT_EQ(readBytes(savePath()), be);

    u8 block[8];
    osEepromRead(nullptr, 0, block);
    // Writes block 0 back unchanged. Any accepted write stores the whole image, so this is enough
    // to bring the imported records to the file.
    osEepromWrite(nullptr, 0, block);
    EXPECT_EQ(readBytes(savePath()), native);

    eepromResetForTest();
    log = stderrOf([] { osEepromProbe(nullptr); });
    // The saved file now validates as native, so a second load must not turn it round again.
    EXPECT_EQ(log.find("imported"), std::string::npos) << log;
    EXPECT_EQ(memcmp(eepromTestImage(), native.data(), EEPROM_BYTES), 0);
}

TEST_F(Eeprom, RecordsMatchingNeitherOrderStayAsTheyAre) {
    makeSaveDir();
    Bytes img = makeImage(false);
    // Byte 9 lies in the range the header's sums cover.
    img[9] ^= 1;                                  // the header's checksums no longer hold
    storeWord(img.data() + kHeaderBytes + 4, 0x12345678u, false);  // nor folder 0's
    writeBytes(savePath(), img);

    std::string log = stderrOf([] { osEepromProbe(nullptr); });
    // The four intact folders are already native and do not count as imported either.
    EXPECT_EQ(log.find("imported"), std::string::npos) << log;
    EXPECT_EQ(memcmp(eepromTestImage(), img.data(), EEPROM_BYTES), 0);
    // The loader must not reseal a damaged record, which would make bad contents look valid.
    EXPECT_FALSE(recordValid(eepromTestImage(), kHeaderBytes));
}

TEST_F(Eeprom, ShortFileKeepsWhatWasReadAndImportsNothing) {
    makeSaveDir();
    Bytes be = makeImage(true);
    // 200 bytes hold the header and folder 0 whole (32 + 96 = 128) and 72 bytes of folder 1. Even
    // the two whole records are not imported from a short file.
    Bytes part(be.begin(), be.begin() + 200);
    writeBytes(savePath(), part);

    std::string log = stderrOf([] { osEepromProbe(nullptr); });
    EXPECT_NE(log.find("qv: eeprom.bin loaded (200 bytes)\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("imported"), std::string::npos) << log;
    EXPECT_EQ(memcmp(eepromTestImage(), part.data(), 200), 0);
    for (int i = 200; i < EEPROM_BYTES; i++) ASSERT_EQ(eepromTestImage()[i], 0) << "byte " << i;
}

TEST_F(Eeprom, FileOfTheEarlierLocationIsMovedIntoSaves) {
    Bytes img = makeImage(false);
    // Data/Saves does not exist yet, so the loader has to make it before it can move the file.
    writeBytes(dir_ + "/eeprom.bin", img);

    std::string log = stderrOf([] { osEepromProbe(nullptr); });
    std::string moved = "qv: eeprom: moved " + dir_ + "/eeprom.bin to " + savePath() + "\n";
    EXPECT_NE(log.find(moved), std::string::npos) << log;
    EXPECT_FALSE(exists(dir_ + "/eeprom.bin"));
    EXPECT_EQ(readBytes(savePath()), img);
    EXPECT_EQ(memcmp(eepromTestImage(), img.data(), EEPROM_BYTES), 0);
}

TEST_F(Eeprom, FileOfTheEarlierLocationIsReadInPlaceWhenItCannotMove) {
    Bytes img = makeImage(false);
    writeBytes(dir_ + "/eeprom.bin", img);
    // Blocked before the first EEPROM call, since that call is what tries the move.
    blockSaveDir();

    std::string log = stderrOf([] { osEepromProbe(nullptr); });
    std::string notMoved = "qv: eeprom: could not move " + dir_ + "/eeprom.bin into Data/Saves - reading it there\n";
    EXPECT_NE(log.find(notMoved), std::string::npos) << log;
    EXPECT_TRUE(exists(dir_ + "/eeprom.bin"));
    EXPECT_EQ(memcmp(eepromTestImage(), img.data(), EEPROM_BYTES), 0);
}

// A save file that exists but cannot be read is never replaced, wherever it
// lies and however the read fails; the run keeps its saves in memory.
TEST_F(Eeprom, UnreadableSaveIsNeverOverwritten) {
    struct Case {
        const char *name;
        bool oldLocation;  // in the program folder, moved into Data/Saves on load
        bool directory;    // a folder where the file should be; else no descriptor is free
    } cases[] = {
        {"no descriptor", false, false},
        {"a folder in its place", false, true},
        {"no descriptor after the move", true, false},
    };
    for (const Case &c : cases) {
        // Clears what the last case left, which may be a folder at the save's own path; the reset
        // then also drops the memory-only state.
        std::filesystem::remove_all(dir_ + "/Data");
        std::filesystem::remove(dir_ + "/eeprom.bin");
        eepromResetForTest();
        Bytes img = makeImage(false);
        if (c.directory) {
            // The entry inside shows afterwards whether the folder was left alone.
            std::filesystem::create_directories(savePath() + "/inside");
        } else if (c.oldLocation) {
            writeBytes(dir_ + "/eeprom.bin", img);
        } else {
            makeSaveDir();
            writeBytes(savePath(), img);
        }
        ::testing::internal::CaptureStderr();
        if (c.directory) {
            osEepromProbe(nullptr);
        } else {
            // The limit covers the load and ends with this block. The writes below have
            // descriptors again, so the file stays untouched because the failed read is
            // remembered, not because it cannot be opened. The capture starts before the limit, as
            // it needs a descriptor itself.
            NoFreeFds limit;
            osEepromProbe(nullptr);
        }
        u8 block[16];
        memset(block, 0x77, sizeof block);
        // Writes still succeed for the caller; they change the image in memory.
        EXPECT_EQ(osEepromLongWrite(nullptr, 4, block, 16), 0) << c.name;
        EXPECT_EQ(osEepromLongWrite(nullptr, 20, block, 16), 0) << c.name;
        std::string log = ::testing::internal::GetCapturedStderr();
        std::string line = "qv: eeprom: cannot read " + savePath() + " (";
        // One report for the load and both writes together. It names the path in Data/Saves even
        // in the case that starts at the old location, because the move comes before the read.
        EXPECT_EQ(countOf(log, line), 1) << c.name << "\n" << log;
        EXPECT_NE(log.find(") - saves are memory-only\n"), std::string::npos) << c.name << "\n" << log;
        EXPECT_EQ(log.find("qv: cannot write"), std::string::npos) << c.name << "\n" << log;
        if (c.directory) {
            EXPECT_TRUE(exists(savePath() + "/inside")) << c.name;
        } else {
            // In the case with the move this also shows that the file arrived whole.
            EXPECT_EQ(readBytes(savePath()), img) << c.name;
        }
        // The run goes on in memory.
        u8 back[16] = {};
        ASSERT_EQ(osEepromLongRead(nullptr, 20, back, 16), 0);
        EXPECT_EQ(memcmp(back, block, 16), 0) << c.name;
    }
}

// --- Writing -------------------------------------------------------------------------

// A write whose data may not have reached the file is never renamed over
// the save: the old image stays, and the failure is reported once.
TEST_F(Eeprom, FailedWriteStepNeverReplacesTheSave) {
    // Breaks the save at one step after another. Up to the close the temporary file may be
    // incomplete; at the rename it is complete but cannot take the save's place.
    const PortFileStep steps[] = {PORT_FILE_STEP_WRITE, PORT_FILE_STEP_FLUSH, PORT_FILE_STEP_SYNC,
                                  PORT_FILE_STEP_CLOSE, PORT_FILE_STEP_RENAME};
    for (PortFileStep step : steps) {
        std::filesystem::remove_all(dir_ + "/Data");
        eepromResetForTest();
        makeSaveDir();
        Bytes img = makeImage(false);
        writeBytes(savePath(), img);
        portFileTestFailStep(step, ENOSPC);
        u8 block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        std::string log = stderrOf([&] {
            osEepromWrite(nullptr, 9, block);
            // A second failing write, so that the single report checked below means something.
            osEepromWrite(nullptr, 10, block);
        });
        portFileTestFailStep(PORT_FILE_STEP_NONE, 0);
        EXPECT_EQ(readBytes(savePath()), img) << "step " << step;
        // The temporary file must be cleaned up after a failure too.
        EXPECT_FALSE(exists(savePath() + ".tmp")) << "step " << step;
        EXPECT_EQ(countOf(log, "qv: cannot write " + savePath() + " - saves are memory-only\n"), 1) << log;
    }
}

TEST_F(Eeprom, SaveBehindALinkKeepsTheLinkAndItsMode) {
    std::filesystem::create_directories(dir_ + "/elsewhere");
    makeSaveDir();
    Bytes img = makeImage(false);
    std::string real = dir_ + "/elsewhere/eeprom.bin";
    writeBytes(real, img);
    // A mode that a newly created file would not normally get, so losing it would show.
    chmod(real.c_str(), 0600);
    // A relative target is resolved from the folder of the link: two levels up from Data/Saves is
    // dir_.
    ASSERT_EQ(symlink("../../elsewhere/eeprom.bin", savePath().c_str()), 0);
    u8 block[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    // Block 63 is the last one, at bytes 504 to 511.
    stderrOf([&] { osEepromWrite(nullptr, 63, block); });
    struct stat st;
    // lstat looks at the link itself. Renaming the new image over this path would have left a
    // plain file here, so the save has to go to the link's target.
    ASSERT_EQ(lstat(savePath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    Bytes now = readBytes(real);
    ASSERT_EQ(now.size(), (size_t)EEPROM_BYTES);
    EXPECT_EQ(memcmp(now.data() + 504, block, 8), 0);
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Eeprom, UnwritableSaveFolderIsReportedOnceAndSavesLiveInMemory) {
    blockSaveDir();
    u8 first[16], second[16], back[16];
    memset(first, 0x11, sizeof first);
    memset(second, 0x22, sizeof second);

    std::string log = stderrOf([&] {
        EXPECT_EQ(osEepromLongWrite(nullptr, 4, first, 16), 0);
        EXPECT_EQ(osEepromLongWrite(nullptr, 10, second, 16), 0);
        EXPECT_EQ(osEepromWrite(nullptr, 20, first), 0);
    });
    std::string line = "qv: cannot write " + savePath() + " - saves are memory-only\n";
    EXPECT_EQ(countOf(log, line), 1) << log;
    // Counts the bare prefix as well, so that no failure with another path or ending slips past
    // the exact match above.
    EXPECT_EQ(countOf(log, "qv: cannot write"), 1) << log;

    // Both ranges were written after or during the failure and do not overlap (bytes 32 to 47 and
    // 80 to 95), so each must still hold its own pattern.
    ASSERT_EQ(osEepromLongRead(nullptr, 4, back, 16), 0);
    EXPECT_EQ(memcmp(back, first, 16), 0);
    ASSERT_EQ(osEepromLongRead(nullptr, 10, back, 16), 0);
    EXPECT_EQ(memcmp(back, second, 16), 0);
}

}  // namespace
