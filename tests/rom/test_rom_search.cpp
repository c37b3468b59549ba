// Finding and checking the cartridge image: the real program run in a
// temporary program folder on the test cartridge and its variants, and the
// check's steps on their own.
//
// Program folders are nested (<base>/game/QVMP) because the nearby scan also
// looks one folder up: the parent must hold only what a test puts there.
#include <gtest/gtest.h>

#include "e2e/e2e_util.h"
#include "rom_identity.h"
#include "romdata.h"
#include "test_child.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// POSIX leaves this declaration to the program. runWithoutNoMsgBox walks the array to build a
// child's environment.
extern char **environ;
namespace fs = std::filesystem;

// ---- fixtures ---------------------------------------------------------------

namespace {

// Gives each test its own folder pair: game holds the program, base is its parent. Images meant to
// be found only by name go under base/carts, which the scans do not enter. Images for the scans go
// into game/Data, game or base itself.
class RomSearch : public ::testing::Test {
protected:
    std::string base, game;

    void SetUp() override {
        game = e2eMakeProgramDir();
        ASSERT_FALSE(game.empty());
        base = fs::path(game).parent_path().string();
    }

    void TearDown() override { e2eRemoveDir(game); }

    // Copies a variant (the stock image for "z64") to a path under the base.
    std::string put(const std::string &variant, const std::string &rel) {
        // The stock cart is used as it lies on disk; any other name goes to the variant builder,
        // which reports failure with an empty path.
        std::string from = variant == "z64" ? std::string(QV_TESTCART_PATH) : e2eCartVariant(variant);
        // An ASSERT cannot be used here because it returns without a value and this function
        // returns a string. After a failed build, copy_file throws on the empty path, which ends
        // the test.
        EXPECT_FALSE(from.empty()) << "builder failed for " << variant;
        std::string to = base + "/" + rel;
        // The parents are made on demand, so put("z64", "game/Data/rom.bin") also creates Data
        // before the program runs. A test that wants the program to create Data must not put
        // anything there.
        fs::create_directories(fs::path(to).parent_path());
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
        return to;
    }

    // The search's lines all come before the window opens: the runs take
    // the off-screen window a machine without a window server gets.
    E2eRun run(const std::vector<std::string> &args, const E2eEnv &env = {}) {
        // QV_FRAMES makes the program end by itself once an image has been accepted. The test's
        // own variables follow it in the list.
        E2eEnv all = {{"QV_FRAMES", "1"}};
        all.insert(all.end(), env.begin(), env.end());
        E2eRun r = e2eRunProgramWithoutDisplay(game, args, all);
        EXPECT_FALSE(r.timedOut);
        return r;
    }

    std::string dataDir() const { return game + "/Data"; }
};

// A plain substring search: it says nothing about the order of two lines. Expected texts that end
// in "\n" also pin the end of the line, so a longer line does not match by its beginning.
static bool has(const E2eRun &r, const std::string &text) { return r.output.find(text) != std::string::npos; }

// Macros rather than functions, so that a failure is reported at the line of the test that made
// the check. The whole output is printed only on failure.
#define EXPECT_LOG(r, text) EXPECT_TRUE(has(r, text)) << "missing: " << (text) << "\n--- output ---\n" << (r).output
#define EXPECT_NO_LOG(r, text) EXPECT_FALSE(has(r, text)) << "unexpected: " << (text) << "\n--- output ---\n" << (r).output

// The default size is the stock cart's, 12 * 1048576 bytes. Tests with longer images pass their
// own size, since the line gives the length of the file as found.
static std::string romLine(const std::string &path, const std::string &label, const char *orderText,
                           unsigned size = 12582912) {
    return "qv: romdata: ROM = " + path + " (" + label + ") " + std::to_string(size) + " bytes, " + orderText + "\n";
}

static const char kLoaded[] = "qv: romdata: loaded; all asset classes served from the ROM (Phases A-F); no "
                              "compiled-in copies (QV_ROMDATA_FALLBACK=OFF)\n";

// Acceptance takes three things together: exit code 0, the line naming the image with its source,
// and the line saying that the assets were loaded. The source label matters, as the same path
// could be reached in more than one way.
static void expectAccepted(const E2eRun &r, const std::string &line) {
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_LOG(r, line);
    EXPECT_LOG(r, kLoaded);
}

// The first of three closing messages: nothing in reach looked like a cart or an archive. The text
// is compared whole, so a change of wording in the program has to be made here as well.
static std::string plainMessage(const std::string &dataDir) {
    return "qv: romdata: No Keldaroth K42 ROM found in ./Data.\nPlease provide your ROM into this folder and try "
           "again.\n\nLooked in:\n" +
           dataDir + "\n\nThe ROM may be .z64, .v64 or .p64. You can also drag one onto the game.\n";
}

// The closing message when cart images were found but refused. The count covers refused cart
// images only, not archives or small stray files, and this message wins over the archive one.
static std::string unusableMessage(const std::string &dataDir, int count) {
    return "qv: romdata: No usable Keldaroth K42 ROM found in ./Data.\n\n" + std::to_string(count) +
           " cart image(s) were found, but none of them is a stock Keldaroth K42 (U) cart: a modded ROM, another "
           "region, or a bad dump.\nPlease provide your ROM into this folder and try again.\n\nLooked in:\n" +
           dataDir + "\n";
}

static std::string archiveMessage(const std::string &dataDir) {
    return "qv: romdata: No Keldaroth K42 ROM found in ./Data.\n\nThe ROM is still packed in an archive "
           "(.zip/.7z/...). Extract the .z64, .v64 or .p64 file from it into this folder and try again.\n\nLooked "
           "in:\n" +
           dataDir + "\n";
}

// Lists the sources in the order they are tried. A new or moved source changes this text and
// probably the precedence tests below.
static std::string noRomLine(const std::string &dataDir) {
    return "qv: romdata: NO ROM - tried argv[1], --rom-file, QV_ROM, qvmp.ini [data] rom=, " + dataDir +
           ", baserom.u.z64, cart images next to the game and one folder up\n";
}

} // namespace

// ---- each way of naming an image ----------------------------------------------

TEST_F(RomSearch, EachSourceIsTriedAndLabelled) {
    // The image lies in base/carts, out of reach of every scan, so each case can succeed only
    // through the source it names.
    std::string path = put("z64", "carts/stock.z64");
    struct Case {
        std::vector<std::string> args;
        E2eEnv env;
        const char *label;
    } cases[] = {
        {{path}, {}, "argv[1] (drag-and-drop)"},
        {{"--rom-file", path}, {}, "--rom-file"},
        {{"--rom-file=" + path}, {}, "--rom-file"},
        {{"--lang", "J", "--rom-file", path}, {}, "--rom-file"},
        {{}, {{"QV_ROM", path}}, "QV_ROM"},
    };
    // The fourth case puts another option and its value first: "--lang" in the first place must
    // not be taken for a dropped file, nor stop the search for --rom-file.
    for (const Case &c : cases) {
        E2eRun r = run(c.args, c.env);
        expectAccepted(r, romLine(path, c.label, "z64 order"));
    }
}

TEST_F(RomSearch, StockImageLogsConsistentBootChecksumAndDigest) {
    std::string path = put("z64", "carts/stock.z64");
    E2eRun r = run({path});
    // Eight hex digits and the terminating zero.
    char digest[9];
    snprintf(digest, sizeof digest, "%08X", ROM_ID_CRC32);
    // The line is checked in two pieces because the checksum values between them are not pinned;
    // only the verdict "consistent" and the image digest are.
    EXPECT_LOG(r, std::string("qv: romdata: header \"KELDAROTH K42\" NQVE cic-crc "));
    EXPECT_LOG(r, std::string(", consistent), image crc32 ") + digest + " = stock Keldaroth K42 (U)\n");
}

TEST_F(RomSearch, EarlierSourcesWinAndRefusalsFallThrough) {
    std::string good = put("z64", "carts/good.z64");
    std::string modded = put("modded", "carts/modded.z64");
    // Dropped file before --rom-file before QV_ROM.
    E2eRun r = run({good, "--rom-file", modded}, {{"QV_ROM", modded}});
    expectAccepted(r, romLine(good, "argv[1] (drag-and-drop)", "z64 order"));
    // The later sources are never looked at (the system-information lines
    // may still show QV_ROM's value).
    for (size_t at = r.output.find("qv: romdata: "); at != std::string::npos;
         at = r.output.find("qv: romdata: ", at + 1)) {
        // On a last line without "\n" find gives npos, and the huge length that results makes
        // substr take the rest of the output.
        std::string line = r.output.substr(at, r.output.find('\n', at) - at);
        EXPECT_EQ(line.find("modded.z64"), std::string::npos) << line;
    }
    // A refused dropped file falls through to --rom-file, then QV_ROM.
    r = run({modded, "--rom-file", modded}, {{"QV_ROM", good}});
    expectAccepted(r, romLine(good, "QV_ROM", "z64 order"));
    // Shows that the modded image was really tried and refused, not passed over in silence.
    EXPECT_LOG(r, "NOT loaded");
}

TEST_F(RomSearch, IniRomIsRelativeToTheProgramFolderNotTheCurrentOne) {
    // Below the program folder but in neither Data nor the folder itself, so only the ini entry
    // can lead to it.
    std::string path = put("z64", "game/carts/stock.z64");
    // Several traps in one file: rom= under [video] and [other] must not count, the later of the
    // two entries in [data] must give the image, and the blanks before the key, around the "=" and
    // after the value must be dropped.
    e2eWriteFile(game + "/qvmp.ini", "; settings\n[video]\nrom=elsewhere.z64\n[data]\n  rom = nothing.z64\nrom =  "
                                     "carts/stock.z64  \n[other]\nrom=later.z64\n");
    // Start the program through a link from another folder: the current
    // folder is that one, the program folder is where the binary lies.
    std::string cwd = base + "/elsewhere";
    fs::create_directory(cwd);
    fs::create_symlink(game + "/QVMP", cwd + "/QVMP");
    // Called directly because run() always starts the program in game. A path resolved against the
    // current folder would become elsewhere/carts/stock.z64, which does not exist.
    E2eRun r = e2eRunProgramWithoutDisplay(cwd, {}, {{"QV_FRAMES", "1"}});
    expectAccepted(r, romLine(game + "/carts/stock.z64", "qvmp.ini [data] rom=", "z64 order"));
}

TEST_F(RomSearch, IniRomWithDriveLetterOrBackslashesIsUsedUnchanged) {
    // The C++ escapes stand for C:\carts\stock.z64 and \\server\share\stock.z64. Neither exists
    // here, so the proof is the refusal line: the value must follow the prefix directly, with no
    // program folder joined in front of it.
    for (const char *value : {"C:\\carts\\stock.z64", "\\\\server\\share\\stock.z64"}) {
        e2eWriteFile(game + "/qvmp.ini", std::string("[data]\nrom=") + value + "\n");
        E2eRun r = run({});
        EXPECT_EQ(r.exitCode, 3);
        EXPECT_LOG(r, std::string("qv: romdata: ") + value + ": cannot open (qvmp.ini [data] rom=)\n");
    }
}

TEST_F(RomSearch, DataScanFindsAnyNameInListedOrder) {
    // The names fix the order: a_modded.bin is met first and skipped, rom.bin is taken, and
    // z_later.bin must never be mentioned because the scan stops at the first good image. The .bin
    // endings show that Data needs no cart extension.
    put("modded", "game/Data/a_modded.bin");
    std::string good = put("z64", "game/Data/rom.bin");
    put("z64", "game/Data/z_later.bin");
    E2eRun r = run({});
    expectAccepted(r, romLine(dataDir() + "/rom.bin", "./Data scan", "z64 order"));
    EXPECT_LOG(r, "a_modded.bin: image crc32 ");
    EXPECT_LOG(r, " - skipped\n");
    EXPECT_NO_LOG(r, "z_later.bin");
}

TEST_F(RomSearch, LegacyBaseromBeforeNearbyImages) {
    std::string legacy = put("z64", "game/baserom.u.z64");
    E2eRun r = run({});
    // This name also ends in .z64, so the nearby scan could find it too. Only the label proves
    // that the legacy step came first.
    expectAccepted(r, romLine(game + "/baserom.u.z64", "legacy repo baserom (dev)", "z64 order"));
    fs::remove(legacy);
    put("z64", "baserom.u.z64"); // one folder up
    r = run({});
    // The program logs the parent as "/../" without resolving it, so the expected path has to be
    // spelled the same way.
    expectAccepted(r, romLine(game + "/../baserom.u.z64", "legacy repo baserom (dev)", "z64 order"));
}

TEST_F(RomSearch, NearbyImagesNeedACartExtension) {
    // Both files are good stock images, one in the program folder and one in its parent, and are
    // passed over for their extension alone. The run must therefore end as if nothing had been
    // there.
    put("z64", "game/stock.bin");
    put("z64", "stock.rom");
    E2eRun r = run({});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_LOG(r, plainMessage(dataDir()));
    EXPECT_NO_LOG(r, "stock.bin");

    // The extension is compared without regard to case.
    put("z64", "game/Stock.Z64");
    r = run({});
    expectAccepted(r, romLine(game + "/Stock.Z64", "cart image next to the game", "z64 order"));

    // Removed so that the parent folder holds the only image with a cart extension.
    fs::remove(game + "/Stock.Z64");
    put("v64", "Up.V64");
    r = run({});
    expectAccepted(r, romLine(game + "/../Up.V64", "cart image next to the game", ".v64 byte-swapped, normalised"));
}

// ---- byte orders and sizes ----------------------------------------------------------

TEST_F(RomSearch, ByteOrdersAreNormalised) {
    // The odd sizes are the stock size plus 1 and plus 3, so pairs and groups of four do not come
    // out even. The images must still pass as the stock cart with those bytes left over.
    struct Case {
        const char *variant;
        const char *orderText;
        unsigned size;
    } cases[] = {
        {"v64", ".v64 byte-swapped, normalised", 12582912},
        {"p64", ".p64 word-swapped, normalised", 12582912},
        {"v64-odd", ".v64 byte-swapped, normalised", 12582913},    // the last byte stays in place
        {"p64-ragged", ".p64 word-swapped, normalised", 12582915}, // the last three stay in place
    };
    for (const Case &c : cases) {
        // The .img ending shows that a named image needs no cart extension and that the byte order
        // is read from the content, not from the name.
        std::string path = put(c.variant, std::string("carts/") + c.variant + ".img");
        E2eRun r = run({path});
        expectAccepted(r, romLine(path, "argv[1] (drag-and-drop)", c.orderText, c.size));
    }
}

// Tests each limit at its edge: 12582912 - 1 is refused as too short, 64 MiB + 1 = 67108865 is
// refused as too big, and exactly 67108864 is accepted.
TEST_F(RomSearch, SizeLimitsAreInclusive) {
    std::string shortImg = put("short", "carts/short.z64");
    E2eRun r = run({shortImg});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_LOG(r, "qv: romdata: " + shortImg +
                      ": 12582911 bytes, a Keldaroth cart is 12582912 - not a ROM (argv[1] (drag-and-drop))\n");

    std::string over = put("oversize", "carts/over.z64");
    r = run({over});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_LOG(r, "qv: romdata: " + over + ": 67108865 bytes is too big for a cart image (argv[1] (drag-and-drop))\n");

    std::string max = put("max", "carts/max.z64");
    r = run({max});
    expectAccepted(r, romLine(max, "argv[1] (drag-and-drop)", "z64 order", 67108864));
}

// ---- refusals --------------------------------------------------------------------------

TEST_F(RomSearch, EachRefusalLogsItsLine) {
    std::string missing = base + "/carts/none.z64";
    std::string badOrder = put("bad-order", "carts/bad-order.z64");
    std::string no1172 = put("no1172", "carts/no1172.z64");
    std::string overflow = put("cdata-overflow", "carts/overflow.z64");
    std::string damaged = put("cdata-damaged", "carts/damaged.z64");
    std::string cdShort = put("cdata-short", "carts/cdshort.z64");
    std::string modded = put("modded", "carts/modded.z64");
    char digest[9];
    snprintf(digest, sizeof digest, "%08X", ROM_ID_CRC32);
    // Every text listed for a case must appear in that one run. Where a line holds details that
    // are not pinned, only a part of it is given.
    struct Case {
        std::string path;
        std::vector<std::string> lines;
    } cases[] = {
        {missing, {"qv: romdata: " + missing + ": cannot open (argv[1] (drag-and-drop))\n"}},
        {badOrder,
         {"qv: romdata: " + badOrder +
          ": first bytes 12 34 56 78 are not an P64 image (.z64 80 37 12 40 / .v64 37 80 40 12 / .p64 40 12 37 "
          "80)\n"}},
        {no1172,
         {"qv: romdata: no 1172 stream at 0x21990 (found 12 34) - not a Keldaroth (U) image, or the code segment "
          "was moved\n"}},
        // The code data is bounded by its 1 MiB buffer: a longer stream is refused.
        {overflow, {"larger than its buffer", "not a usable image\n"}},
        {damaged, {"qv: romdata: cdata stream at 0x21990 is corrupt"}},
        {cdShort,
         {"qv: romdata: cdata inflated to 152295 bytes, stock is 247120 - data segment layout differs (JP/EU cart, "
          "or a code mod)\n",
          "qv: romdata: cdata too small to hold the file table\n"}},
        {modded,
         {"qv: romdata: " + modded + ": image crc32 ",
          std::string(" is not the stock Keldaroth K42 (U) cart (") + digest +
              ") - a modded ROM, another region, or a bad dump; this build loads the stock cart only (modded ROMs "
              "need the mod-loader build) - NOT loaded\n"}},
    };
    for (const Case &c : cases) {
        E2eRun r = run({c.path});
        EXPECT_EQ(r.exitCode, 3) << c.path;
        for (const std::string &line : c.lines) EXPECT_LOG(r, line);
        // A refusal line alone would not prove that the image was left unused; this does. The
        // scans have nothing to fall back on, hence exit code 3.
        EXPECT_NO_LOG(r, "qv: romdata: ROM = ");
    }
}

// A pipe or a folder named as the image is refused at once with a line of its
// own, and the search goes on: opening a pipe would wait for a writer for ever.
TEST_F(RomSearch, NonRegularFilesAreRefusedAtOnce) {
    std::string fifo = base + "/carts/pipe.z64", folder = base + "/carts/folder.z64";
    // Also creates base/carts, which mkfifo needs: it does not make parent folders.
    fs::create_directories(folder);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The Data scan comes after all four named sources, so reaching this image proves that none of
    // them stopped the search.
    std::string good = put("z64", "game/Data/stock.z64");
    e2eWriteFile(game + "/qvmp.ini", "[data]\nrom=" + fifo + "\n");
    // Called directly to set a limit of 60 seconds: a program that blocked on the pipe would
    // otherwise hold up the test for longer than needed.
    E2eRun r = e2eRunProgramWithoutDisplay(game, {folder, "--rom-file", fifo},
                                           {{"QV_FRAMES", "1"}, {"QV_ROM", fifo}}, 60);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_LOG(r, "qv: romdata: " + folder + ": not a regular file - skipped (argv[1] (drag-and-drop))\n");
    for (const char *label : {"--rom-file", "QV_ROM", "qvmp.ini [data] rom="})
        EXPECT_LOG(r, "qv: romdata: " + fifo + ": not a regular file - skipped (" + label + ")\n");
    expectAccepted(r, romLine(dataDir() + "/stock.z64", "./Data scan", "z64 order"));
}

// The [data] reader takes whole lines only: the tail of an over-long comment
// is no setting. An editor's byte-order mark does not hide the section.
TEST_F(RomSearch, IniDataReaderTakesWholeLinesOnly) {
    std::string path = put("z64", "game/carts/stock.z64");
    // The length must be exact: 2 + 1197 = 1199, so the next read would begin at "rom=". One dash
    // more would make the tail "-rom=", one fewer "om=", and the test would pass without testing
    // anything.
    std::string comment = "; " + std::string(1197, '-');  // 1,199 characters, what one read holds
    e2eWriteFile(game + "/qvmp.ini", "[data]\n" + comment + "rom=carts/stock.z64\n");
    E2eRun r = run({});
    EXPECT_EQ(r.exitCode, 3) << r.output;
    EXPECT_NO_LOG(r, "qv: romdata: ROM = ");

    // The three bytes are the UTF-8 byte-order mark. The last escape ends at "[" because that is
    // no hex digit; a letter from a to f in its place would be drawn into the escape.
    e2eWriteFile(game + "/qvmp.ini", "\xEF\xBB\xBF[data]\nrom=carts/stock.z64\n");
    r = run({});
    expectAccepted(r, romLine(path, "qvmp.ini [data] rom=", "z64 order"));
}

TEST_F(RomSearch, HeaderIdentityNeedsTitleWordOrGameCode) {
    // Either half of the identity suffices; these images are otherwise stock.
    for (const char *variant : {"title-only", "code-only"}) {
        std::string path = put(variant, std::string("carts/") + variant + ".z64");
        E2eRun r = run({path});
        expectAccepted(r, romLine(path, "argv[1] (drag-and-drop)", "z64 order"));
        // With one half of the identity present, not even the warning about the header may appear.
        EXPECT_NO_LOG(r, "header title");
    }
    // A named image of neither is tried anyway; found by a scan it is skipped.
    std::string named = put("foreign", "carts/foreign.z64");
    E2eRun r = run({named});
    expectAccepted(r, romLine(named, "argv[1] (drag-and-drop)", "z64 order"));
    EXPECT_LOG(r, "qv: romdata: " + named +
                      ": header title \"ANOTHER GAME\" id XYZP is not KELDAROTH/NQVE - named explicitly, trying it "
                      "anyway\n");
    put("foreign", "game/Data/foreign.bin");
    r = run({});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_LOG(r, "qv: romdata: " + dataDir() +
                      "/foreign.bin: header title \"ANOTHER GAME\" id XYZP is not KELDAROTH/NQVE - skipped\n");
    // An image skipped for its header counts as a refused cart image, so the message is the one
    // with the count, not the plain one.
    EXPECT_LOG(r, unusableMessage(dataDir(), 1));
}

TEST_F(RomSearch, StaleBootChecksumIsOnlyLogged) {
    std::string path = put("stale-boot", "carts/stale.z64");
    E2eRun r = run({path});
    expectAccepted(r, romLine(path, "argv[1] (drag-and-drop)", "z64 order"));
    // The stored pair is zero and differs from the computed one, whose value is not pinned. The
    // digest is still expected on the same line, as the check goes on after noting the mismatch.
    EXPECT_LOG(r, "qv: romdata: header \"KELDAROTH K42\" NQVE cic-crc 00000000/00000000 (computed ");
    EXPECT_LOG(r, "STALE - emulators may refuse it; the port does not care), image crc32 ");
}

// ---- the final messages -------------------------------------------------------------------

TEST_F(RomSearch, EmptyDataFolderGivesThePlainMessage) {
    // Nothing was put into the folder, so Data does not exist yet and the program has to create
    // it.
    E2eRun r = run({});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_LOG(r, "qv: romdata: created " + dataDir() + "\n");
    EXPECT_LOG(r, "qv: romdata: " + dataDir() + " is empty\n");
    EXPECT_LOG(r, noRomLine(dataDir()));
    EXPECT_LOG(r, plainMessage(dataDir()));
}

// Runs the program with the test's environment less every QV_ variable plus
// env, without the QV_NOMSGBOX that e2eRunProgram always adds.
static E2eRun runWithoutNoMsgBox(const std::string &dir, const E2eEnv &env, int timeoutSec) {
    // The exit code stays -1 if the program cannot be started or is ended by a signal, so neither
    // can be mistaken for a real exit code.
    E2eRun run = {-1, false, ""};
    std::vector<std::string> envText;
    for (char **e = environ; *e; e++) {
        if (strncmp(*e, "QV_", 3) != 0) envText.push_back(*e);
    }
    for (const auto &kv : env) envText.push_back(kv.first + "=" + kv.second);
    std::vector<char *> envp;
    // Pointers are taken only once envText is complete. A later push_back could move the strings
    // and leave envp pointing at freed memory.
    for (std::string &t : envText) envp.push_back(t.data());
    envp.push_back(nullptr);
    // The output goes to a file, not a pipe, so the child cannot block on a full pipe while nobody
    // reads.
    std::string program = dir + "/QVMP", out = dir + "/.output";
    char *argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order they were added: stdout must already be the file when stderr
    // is made a copy of it.
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid;
    int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&fa);
    // posix_spawn returns the error number itself. On failure pid is not set and must not be
    // waited for.
    if (rc != 0) return run;
    int status = 0, waited = 0;
    // Polls every 10 ms, so waited counts hundredths of a second: a limit of 60 seconds is 6000
    // rounds.
    for (;; waited++) {
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        if (waited >= timeoutSec * 100) {
            kill(pid, SIGKILL);
            // The killed child still has to be reaped, or it would stay as a zombie. Its status
            // then shows a signal, so exitCode remains -1.
            testReap(pid, &status);
            run.timedOut = true;
            break;
        }
        usleep(10000);
    }
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    e2eNoteRun("QVMP", "1", waited / 100.0);
    // Read only after the child has ended, when the file holds all it wrote.
    run.output = e2eReadFile(out);
    return run;
}

TEST_F(RomSearch, FrameLimitedRunsShowNoMessageBox) {
    // A box would wait for a click (under Xvfb it would never come): with
    // QV_FRAMES set the run must end on its own, with exit code 3.
    E2eRun r = runWithoutNoMsgBox(game, {{"QV_FRAMES", "1"}}, 60);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_LOG(r, plainMessage(dataDir()));
}

TEST_F(RomSearch, ArchiveInDataGivesTheArchiveMessage) {
    std::string zip = put("zip", "game/Data/cart.zip");
    E2eRun r = run({});
    EXPECT_EQ(r.exitCode, 3);
    // The archive's size stands between these two pieces and is left open, as it depends on how
    // the zip was built.
    EXPECT_LOG(r, "qv: romdata: " + zip + ": ");
    EXPECT_LOG(r, "bytes, a Keldaroth cart is 12582912 - not a ROM (./Data scan)\n");
    EXPECT_LOG(r, archiveMessage(dataDir()));
}

TEST_F(RomSearch, RefusedCartsOutrankArchivesInTheMessage) {
    // By name the archive comes before modded.z64, so the message cannot simply follow the first
    // file met.
    put("zip", "game/Data/cart.zip");
    std::string modded = put("modded", "game/Data/modded.z64");
    std::string small = base + "/game/Data/notes.txt";
    e2eWriteFile(small, "not a cartridge");
    E2eRun r = run({});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_LOG(r, "qv: romdata: " + modded + ": image crc32 ");
    EXPECT_LOG(r, " - skipped\n");
    // One refused cart image (the small text file counts as neither).
    EXPECT_LOG(r, unusableMessage(dataDir(), 1));
}

TEST_F(RomSearch, OddArgumentsNameNothing) {
    // A first argument with a leading dash is not a dropped file, and --rom-file as the last
    // argument has no value. Neither may lead to an attempt to open something.
    E2eRun r = run({"-x", "--rom-file"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NO_LOG(r, "cannot open");
    EXPECT_LOG(r, plainMessage(dataDir()));
    // Only the first argument can be a dropped file.
    std::string path = put("z64", "carts/stock.z64");
    r = run({"--lang=E", path});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NO_LOG(r, path);
}

TEST_F(RomSearch, RomdataZeroSwitchIsLoggedAndIgnored) {
    std::string path = put("z64", "carts/stock.z64");
    E2eRun r = run({path}, {{"QV_ROMDATA", "0"}});
    expectAccepted(r, romLine(path, "argv[1] (drag-and-drop)", "z64 order"));
    EXPECT_LOG(r, "qv: romdata: QV_ROMDATA=0 ignored - this build has no compiled-in copies "
                  "(QV_ROMDATA_FALLBACK=OFF)\n");
}

TEST_F(RomSearch, DataThatIsAFileCannotBeCreated) {
    // A plain file of that name makes creating the folder fail. The program must report this and
    // still end with the usual exit code.
    e2eWriteFile(dataDir(), "in the way");
    E2eRun r = run({});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_LOG(r, "qv: romdata: could not create " + dataDir() + " (read-only install dir?)\n");
}

// ---- the check's steps ----------------------------------------------------------------------

TEST(RomdataCheck, DetectsTheThreeByteOrders) {
    // The last sample starts like a .z64 image but has its second pair swapped, so a check of the
    // first two bytes alone would fail here.
    const uint8_t z64[] = {0x80, 0x37, 0x12, 0x40}, v64[] = {0x37, 0x80, 0x40, 0x12}, p64[] = {0x40, 0x12, 0x37, 0x80},
                  other[] = {0x80, 0x37, 0x40, 0x12};
    EXPECT_EQ(romdataDetectOrder(z64), ORDER_Z64);
    EXPECT_EQ(romdataDetectOrder(v64), ORDER_V64);
    EXPECT_EQ(romdataDetectOrder(p64), ORDER_P64);
    EXPECT_EQ(romdataDetectOrder(other), ORDER_UNKNOWN);
}

TEST(RomdataCheck, NormaliseLeavesTrailingBytesInPlace) {
    // Byte-swapped data is turned round in pairs: 1 2 | 3 4 becomes 2 1 | 4 3, and the fifth byte
    // has no partner.
    uint8_t v[] = {1, 2, 3, 4, 5};
    romdataNormalise(v, sizeof v, ORDER_V64);
    EXPECT_EQ(std::vector<uint8_t>(v, v + 5), (std::vector<uint8_t>{2, 1, 4, 3, 5}));
    // Word-swapped data is reversed in groups of four: 1 2 3 4 becomes 4 3 2 1, and the remaining
    // three bytes make no full group.
    uint8_t p[] = {1, 2, 3, 4, 5, 6, 7};
    romdataNormalise(p, sizeof p, ORDER_P64);
    EXPECT_EQ(std::vector<uint8_t>(p, p + 7), (std::vector<uint8_t>{4, 3, 2, 1, 5, 6, 7}));
    uint8_t z[] = {1, 2, 3, 4};
    romdataNormalise(z, sizeof z, ORDER_Z64);
    EXPECT_EQ(std::vector<uint8_t>(z, z + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST(RomdataCheck, ImageIsReadStraightIntoAHighBlockAndGivenBack) {
    std::vector<uint8_t> bytes(200000);
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = (uint8_t)(i * 7 + 3);
    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    const uint32_t size = (uint32_t)bytes.size();

    // Writing left the position at the end of the file, and C requires a repositioning between
    // writing and reading the same stream.
    rewind(f);
    int high = 0;
    uint8_t *p = romdataImageRead(f, size, &high);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(high, 1);
    EXPECT_GE((uintptr_t)p, 0x10000000u);
    EXPECT_EQ(memcmp(p, bytes.data(), size), 0);
    romdataImageFree(p, size, high);
    // A refused candidate's block is given back: its range can be had again.
    void *again = mmap(p, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    EXPECT_EQ(again, (void *)p);
    if (again != MAP_FAILED) munmap(again, size);

    rewind(f);
    // Asks for 200001 bytes where the file has 200000. A short read must give null, not a partly
    // filled block.
    EXPECT_EQ(romdataImageRead(f, size + 1, &high), nullptr) << "a short read";
    fclose(f);
}

TEST(RomdataCheck, TrimCutsBlanksOnBothEnds) {
    // Only the ends are cut: the blanks around "=" stay. A string that is empty or all blanks
    // gives an empty string, not null.
    char a[] = " \t rom = x \t\r\n", b[] = "", c[] = "\t\t";
    EXPECT_STREQ(romdataTrim(a), "rom = x");
    EXPECT_STREQ(romdataTrim(b), "");
    EXPECT_STREQ(romdataTrim(c), "");
}

TEST(RomdataCheck, IniKeyAndLanguage) {
    EXPECT_EQ(romdataIsIniKey("rom"), 1);
    EXPECT_EQ(romdataIsIniKey("Rom"), 0);
    EXPECT_EQ(romdataIsIniKey("rom_path"), 0);
    const char *old = getenv("QV_LANG");
    // Copied at once, because setenv may invalidate the text getenv returned. Afterwards old
    // serves only to tell whether the variable was set.
    std::string saved = old ? old : "";
    setenv("QV_LANG", "japanese", 1);
    EXPECT_EQ(romdataLanguageJp(), 1);
    setenv("QV_LANG", "English", 1);
    EXPECT_EQ(romdataLanguageJp(), 0);
    setenv("QV_LANG", "", 1);
    EXPECT_EQ(romdataLanguageJp(), 0); // the command line's choice: none in tests
    // An unset variable is removed again rather than left empty, so later tests see the
    // environment as it was.
    if (old) setenv("QV_LANG", saved.c_str(), 1);
    else unsetenv("QV_LANG");
}

TEST(RomdataCheck, ListDirKeepsTheSmallestRegularNamesSorted) {
    // mkdtemp writes the final name over the X characters, so this must be a writable array.
    char tmpl[] = "/tmp/qvmp-list-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    // 300 files written in descending order, a folder and a hidden file.
    for (int i = 299; i >= 0; i--) {
        char name[32];
        snprintf(name, sizeof name, "/f%03d", i);
        e2eWriteFile(dir + name, "x");
    }
    // Both this name and .hidden sort before f000, so either one, if wrongly kept, would show up
    // at the front of the list.
    fs::create_directory(dir + "/a_folder");
    e2eWriteFile(dir + "/.hidden", "x");
    // Static, to keep the table off the stack.
    static char names[ROMDATA_LIST_MAX][ROMDATA_NAME_MAX];
    int n = romdataListDir(dir.c_str(), names);
    ASSERT_EQ(n, ROMDATA_LIST_MAX);
    for (int i = 0; i < n; i++) {
        char want[32];
        snprintf(want, sizeof want, "f%03d", i);
        EXPECT_STREQ(names[i], want);
    }
    // A folder that does not exist counts as an empty one.
    EXPECT_EQ(romdataListDir((dir + "/missing").c_str(), names), 0);
    e2eRemoveDir(dir);
}

#undef EXPECT_LOG
#undef EXPECT_NO_LOG
