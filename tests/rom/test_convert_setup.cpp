// The level-file converters (setup, stan, bg) on the test cartridge's
// fixtures: each file is converted in place and compared byte for byte with
// the converted copy its authoring wrote beside it; the edge cases alter the
// stored bytes at the fixtures' named places.
#include <gtest/gtest.h>

#include "rom/rom_bytes.h"

#include "romfile_convert.h"

#include "../../tools/testcart_levels.h"
#include "test_text.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

namespace {



// Stores v at b[at] to b[at + 3], highest byte first on any host, so an altered word reads like
// one from the cartridge: 0x00FFFFF0 becomes 00 FF FF F0. The index is not checked; at + 4 must
// not exceed b.size().
void putBe32(Bytes &b, uint32_t at, uint32_t v) {
    b[at] = (uint8_t)(v >> 24);
    b[at + 1] = (uint8_t)(v >> 16);
    b[at + 2] = (uint8_t)(v >> 8);
    b[at + 3] = (uint8_t)v;
}

// The damage cases below spell this name out in their expected lines, so a change here has to be
// made there too.
const char *kSetupName = "UsetuptestZ";

// ---- setup ----

TEST(RomfileSetupConvert, FixtureConvertsToTheGameLayout) {
    // f keeps the stored bytes and the named places; the converter works in place, so it gets the
    // copy d.
    TcLevelFile f = tcLevelSetup();
    Bytes d = f.be;
    int ok = 0;
    std::string log = logOf([&] { ok = romfileSetupConvert(d.data(), (uint32_t)d.size(), kSetupName, nullptr); });
    EXPECT_EQ(ok, 1);
    // The converted file holds addresses into its own buffer, so the expected bytes have to be
    // made for d.data() and not for another copy.
    EXPECT_TRUE(sameRange(d, tcLevelExpected(f, d.data()), 0, (uint32_t)d.size()));
    // The log counts 32-bit words while the named places are byte offsets, hence the division by
    // 4.
    uint32_t pdWords = (f.at["propdefs_end"] - f.at["propdefs"]) / 4;
    uint32_t introWords = (f.at["intro_after"] - f.at["intro"]) / 4;
    EXPECT_EQ(log, fmt("qv: romdata: setup %-16s converted (%u propdef words, %u intro words, 4 pads)\n", kSetupName,
                       pdWords, introWords));
    // The credits record's list became its address.
    EXPECT_EQ(native32(d.data() + f.at["intro_credits"] + 4) - (uint32_t)(uintptr_t)d.data(),
              f.at["propdefs_end"]);
}

// Alterations of the stored fixture and what each must give.
struct SetupCase {
    const char *what;
    // Runs on a fresh fixture before it is copied for conversion; it may change bytes or shorten
    // the file.
    std::function<void(TcLevelFile &)> alter;
    int result;
    // A plain function pointer, so the lambdas given here cannot capture. It gets the altered
    // fixture and its final size because some messages print them, and returns lines that must
    // occur in the log, not the whole log.
    std::vector<std::string> (*lines)(const TcLevelFile &f, uint32_t size);
};

TEST(RomfileSetupConvert, DamagedFilesAreLoggedAndReportFailure) {
    static const SetupCase cases[] = {
        {"pad list without its terminator",
         [](TcLevelFile &f) { f.be.resize(f.at["pads_terminator"]); }, 0,
         [](const TcLevelFile &f, uint32_t size) {
             // The file now ends where the terminator began, so the walk looks for one more
             // 44-byte pad there and finds it outside. f is const here, which is why the place is
             // read with at() and not with operator[].
             return std::vector<std::string>{
                 fmt("qv: romdata: setup UsetuptestZ: pad at 0x%X (+44) is outside the %u-byte file\n",
                     f.at.at("pads_terminator"), size),
                 "qv: romdata: setup UsetuptestZ: 1 bounds problems during conversion - expect trouble\n"};
         }},
        {"two bounds problems: one line",
         [](TcLevelFile &f) {
             f.be.resize(f.at["pads_terminator"]);
             // The second problem beside the missing terminator. Both are counted, which gives the
             // 2 in the expected line.
             putBe32(f.be, f.at["waypoints"] + 4, 0x7FFFFFF0); // a neighbour list far outside
         },
         0,
         [](const TcLevelFile &, uint32_t) {
             return std::vector<std::string>{
                 "qv: romdata: setup UsetuptestZ: 2 bounds problems during conversion - expect trouble\n"};
         }},
        {"propdef type 49 stops the prop walk",
         [](TcLevelFile &f) { f.be[f.at["propdef_prop"] + 3] = 49; }, 0,
         [](const TcLevelFile &, uint32_t) {
             // Byte 3 is the low byte of the record's big-endian first word, so the alteration
             // makes the type 49, one above the limit. Stopping the walk counts as a bounds
             // problem, hence the second line.
             return std::vector<std::string>{
                 "qv: romdata: setup UsetuptestZ: propdef 1 has type 49 (max 48) - stopping the walk\n",
                 "qv: romdata: setup UsetuptestZ: 1 bounds problems during conversion - expect trouble\n"};
         }},
        {"intro type 10 stops the intro walk",
         [](TcLevelFile &f) { f.be[f.at["intro_credits"] + 3] = 10; }, 0,
         [](const TcLevelFile &, uint32_t) {
             return std::vector<std::string>{
                 "qv: romdata: setup UsetuptestZ: intro 8 has type 10 (max 9) - stopping the walk\n"};
         }},
        {"credits list outside the file",
         [](TcLevelFile &f) { putBe32(f.be, f.at["intro_credits"] + 4, 0x00FFFFF0); }, 0,
         [](const TcLevelFile &, uint32_t size) {
             // The bad offset lies far past the file, and the message gives the 12 bytes wanted
             // there. The conversion reports failure although the damage is confined to one list.
             return std::vector<std::string>{
                 fmt("qv: romdata: setup UsetuptestZ: credits entry at 0xFFFFF0 (+12) is outside the %u-byte file\n",
                     size)};
         }},
        {"header offset outside the file",
         [](TcLevelFile &f) { putBe32(f.be, 6 * 4, (uint32_t)f.be.size()); }, 0,
         [](const TcLevelFile &, uint32_t size) {
             // Offset 6 is the word at byte 24. It is set to exactly the file size, the first
             // value that is outside, so the size is printed twice: once as the offset and once as
             // the length.
             return std::vector<std::string>{
                 fmt("qv: romdata: setup UsetuptestZ: header offset 6 = 0x%X is outside the %u-byte file - not a "
                     "setup?\n",
                     size, size)};
         }},
        {"too short for a header",
         [](TcLevelFile &f) { f.be.resize(39); }, 0,
         [](const TcLevelFile &, uint32_t) {
             // 39 bytes is one short of ten 32-bit words.
             return std::vector<std::string>{"qv: romdata: setup UsetuptestZ: 39 bytes is no setup file\n"};
         }},
    };
    for (const SetupCase &c : cases) {
        SCOPED_TRACE(c.what);
        TcLevelFile f = tcLevelSetup();
        c.alter(f);
        // Copied after the alteration, so that d also has the shortened length where a case cuts
        // the file.
        Bytes d = f.be;
        // Starts at a value no case expects, so a result that was not set cannot pass for a
        // failure report of 0.
        int ok = -1;
        std::string log = logOf([&] { ok = romfileSetupConvert(d.data(), (uint32_t)d.size(), kSetupName, nullptr); });
        EXPECT_EQ(ok, c.result);
        // Searched for as substrings, since the log may hold further lines, such as the summary.
        for (const std::string &line : c.lines(f, (uint32_t)d.size())) EXPECT_NE(log.find(line), std::string::npos) << log;
        // Just the first out-of-range problem gets a line of its own; later ones are merely
        // counted. The case with two problems depends on this check.
        EXPECT_LE(countOf(log, "is outside the"), 1) << log;
    }
}

// A pad list cut short: the pads that fit and every other section are still
// converted; the walk never reads past the file.
TEST(RomfileSetupConvert, MissingPadTerminatorConvertsEverythingElse) {
    TcLevelFile f = tcLevelSetup();
    uint32_t cut = f.at["pads_terminator"];
    // d ends exactly at the cut, while f stays whole and can still supply the expected bytes
    // below.
    Bytes d(f.be.begin(), f.be.begin() + cut);
    std::string log = logOf([&] { EXPECT_EQ(romfileSetupConvert(d.data(), cut, kSetupName, nullptr), 0); });
    EXPECT_TRUE(sameRange(d, tcLevelExpected(f, d.data()), 0, cut));
    // The four pads before the cut are still counted, the same number as for the undamaged
    // fixture.
    EXPECT_NE(log.find("4 pads)"), std::string::npos) << log;
}

TEST(RomfileSetupConvert, BadPropTypeLeavesTheRestOfThePropsAndStillRunsTheIntro) {
    TcLevelFile f = tcLevelSetup();
    f.be[f.at["propdef_prop"] + 3] = 49;
    Bytes d = f.be;
    std::string log = logOf([&] { romfileSetupConvert(d.data(), (uint32_t)d.size(), kSetupName, nullptr); });
    // Two references are needed: want for ranges that must be converted, f.be for the range that
    // must stay as stored.
    Bytes want = tcLevelExpected(f, d.data());
    EXPECT_TRUE(sameRange(d, want, f.at["propdef_door"], f.at["propdef_prop"]));     // before it: converted
    EXPECT_TRUE(sameRange(d, f.be, f.at["propdef_prop"], f.at["propdefs_end"]));     // from it on: as stored
    EXPECT_TRUE(sameRange(d, want, f.at["intro"], f.at["intro_after"]));             // the intro: converted
    // The count is 0 although the door record was converted: a walk that stops early reports no
    // words.
    EXPECT_NE(log.find("(0 propdef words,"), std::string::npos) << log;
}

TEST(RomfileSetupConvert, UnreachableCreditsListGetsNoAddress) {
    TcLevelFile f = tcLevelSetup();
    putBe32(f.be, f.at["intro_credits"] + 4, 0x00FFFFF0);
    Bytes d = f.be;
    logOf([&] { romfileSetupConvert(d.data(), (uint32_t)d.size(), kSetupName, nullptr); });
    // The field ends up null instead of the buffer's address plus the bad offset, so it cannot be
    // followed to memory outside the file.
    EXPECT_EQ(native32(d.data() + f.at["intro_credits"] + 4), 0u);
}

// ---- stan ----

const char *kStanName = "Tbg_test_all_p_stanZ";

TEST(RomfileStanConvert, FixtureConvertsToTheGameLayout) {
    TcLevelFile f = tcLevelStan();
    Bytes d = f.be;
    int ok = 0;
    std::string log = logOf([&] { ok = romfileStanConvert(d.data(), (uint32_t)d.size(), kStanName, nullptr); });
    EXPECT_EQ(ok, 1);
    EXPECT_TRUE(sameRange(d, tcLevelExpected(f, d.data()), 0, (uint32_t)d.size()));
    // The byte count in the line is the offset at which the tiles end, measured from the start of
    // the file.
    EXPECT_EQ(log, fmt("qv: romdata: stan  %-18s converted (4 tiles, 3 rooms, %u bytes)\n", kStanName,
                       f.at["tiles_end"]));
}

TEST(RomfileStanConvert, TileFieldsLandWhereTheGameReadsThem) {
    TcLevelFile f = tcLevelStan();
    Bytes d = f.be;
    logOf([&] { romfileStanConvert(d.data(), (uint32_t)d.size(), kStanName, nullptr); });
    // 0x00ABCDEF in the file: id 0x00ABCD, room 0xEF.
    EXPECT_EQ(native32(d.data() + f.at["tile_abcdef"]), 0xEF00ABCDu);
    // A 2-point tile occupies 32 bytes; only its two points are swapped.
    uint32_t t2 = f.at["tile_2points"];
    // A tile takes 8 bytes plus 8 for each point, so two points end at 8 + 2 * 8 = 24. The other 8
    // bytes up to 32 are filler and must keep their 0xEE.
    for (uint32_t i = t2 + 24; i < t2 + 32; i++) EXPECT_EQ(d[i], 0xEE) << i;
    EXPECT_EQ(f.at["tile_abcdef"] - t2, 32u);
    // Word 0 cleared, word 1 the first tile's address.
    EXPECT_EQ(native32(d.data()), 0u);
    // The word is 32 bits wide, so the buffer's address is compared by its low 32 bits.
    EXPECT_EQ(native32(d.data() + 4), (uint32_t)(uintptr_t)(d.data() + f.at["tiles"]));
}

// The four nibbles come out in reverse order when the pair is read as a native half-word. On a
// little-endian host 12 34 becomes 21 43 in memory, which reads as 0x4321.
TEST(RomfileStanConvert, NibbleReverse) {
    uint8_t p[2] = {0x12, 0x34};
    nibbleReverse(p);
    uint16_t v;
    memcpy(&v, p, 2);
    EXPECT_EQ(v, 0x4321);
}

struct StanCase {
    const char *what;
    std::function<void(TcLevelFile &)> alter;
    // Gives the whole expected log without its "qv: romdata: " prefix, which the loop adds.
    std::string (*line)(const TcLevelFile &f);
};

TEST(RomfileStanConvert, DamagedFilesStopWithTheirLine) {
    static const StanCase cases[] = {
        {"too short", [](TcLevelFile &f) { f.be.resize(15); },
         [](const TcLevelFile &) { return std::string("stan Tbg_test_all_p_stanZ: 15 bytes is no stan file\n"); }},
        {"first tile not after the room table", [](TcLevelFile &f) { putBe32(f.be, 4, f.at["tiles"] + 4); },
         [](const TcLevelFile &f) {
             // Word 1 must name the exact end of the room table; moving it by 4 is enough to have
             // the file refused.
             return fmt("stan Tbg_test_all_p_stanZ: first tile at 0x%X but the room table ends at 0x%X (3 rooms) - "
                        "not a stan?\n",
                        f.at.at("tiles") + 4, f.at.at("tiles"));
         }},
        {"room table without its zero word",
         [](TcLevelFile &f) {
             // Six words with no zero among them: after the two leading words, four count as rooms
             // and the table runs to the end at 24. Word 1 agrees with that end, yet the file is
             // refused for lack of a terminator.
             f.be.assign(24, 0x11);
             putBe32(f.be, 4, 24);
         },
         [](const TcLevelFile &) {
             return std::string("stan Tbg_test_all_p_stanZ: first tile at 0x18 but the room table ends at 0x18 (4 "
                                "rooms) - not a stan?\n");
         }},
        {"room offset outside the tiles", [](TcLevelFile &f) { putBe32(f.be, 12, (uint32_t)f.be.size()); },
         [](const TcLevelFile &f) {
             // Room offsets start at byte 8, so the word at 12 belongs to room 1. An offset equal
             // to the file size is already outside.
             return fmt("stan Tbg_test_all_p_stanZ: room 1 tile offset 0x%X outside the tiles (0x%X..0x%X)\n",
                        (uint32_t)f.be.size(), f.at.at("tiles"), (uint32_t)f.be.size());
         }},
        {"tile of 11 points", [](TcLevelFile &f) { f.be[f.at["tile_abcdef"] + 6] = 0xB1; },
         [](const TcLevelFile &f) {
             // The high nibble of byte 6 is the point count: 0xB1 gives 11, and 8 + 11 * 8 = 96.
             // Ten points are still accepted, as the undamaged fixture shows. Tiles are numbered
             // from 0.
             return fmt("stan Tbg_test_all_p_stanZ: tile 2 at 0x%X has 11 points (size 96) - walk stopped\n",
                        f.at.at("tile_abcdef"));
         }},
        {"tile running past the file", [](TcLevelFile &f) { f.be.resize(f.at["tiles_end"] - 8); },
         [](const TcLevelFile &f) {
             // Ten points are allowed, but 8 of the last tile's 88 bytes are cut off. The line is
             // the same as for a bad point count.
             return fmt("stan Tbg_test_all_p_stanZ: tile 3 at 0x%X has 10 points (size 88) - walk stopped\n",
                        f.at.at("tile_10points"));
         }},
    };
    for (const StanCase &c : cases) {
        SCOPED_TRACE(c.what);
        TcLevelFile f = tcLevelStan();
        c.alter(f);
        Bytes d = f.be;
        int ok = -1;
        std::string log = logOf([&] { ok = romfileStanConvert(d.data(), (uint32_t)d.size(), kStanName, nullptr); });
        EXPECT_EQ(ok, 0);
        // Compared as a whole, so a refused file may log neither a second problem nor a summary.
        EXPECT_EQ(log, "qv: romdata: " + c.line(f));
    }
}

// ---- bg ----

const char *kBgName = "bg/bg_test_all_p.seg";

// The converter remembers across calls what it has converted. Forgetting it before each test keeps
// a fresh copy from being taken for a converted one and left as stored; forgetting it afterwards
// keeps the memory from reaching tests elsewhere.
class RomfileBgConvert : public ::testing::Test {
protected:
    void SetUp() override { romfileBgForgetConverted(); }
    void TearDown() override { romfileBgForgetConverted(); }
};

TEST_F(RomfileBgConvert, FixtureConvertsToTheGameLayout) {
    TcLevelFile f = tcLevelBg();
    ASSERT_FALSE(f.be.empty());
    Bytes d = f.be;
    int ok = 0;
    std::string log = logOf([&] { ok = romfileBgConvert(d.data(), (uint32_t)d.size(), kBgName); });
    EXPECT_EQ(ok, 1);
    EXPECT_TRUE(sameRange(d, tcLevelExpected(f, d.data()), 0, (uint32_t)d.size()));
    EXPECT_EQ(log, fmt("qv: romdata: bg %-20s converted (4 rooms, 3 vis cmds, 2 portals)\n", kBgName));
}

// The stage's bg file lives in the image: loading the stage again must not
// swap it back.
TEST_F(RomfileBgConvert, ConvertedOnceAcrossTwoLoads) {
    TcLevelFile f = tcLevelBg();
    Bytes d = f.be;
    std::string log = logOf([&] {
        EXPECT_EQ(romfileBgConvert(d.data(), (uint32_t)d.size(), kBgName), 1);
        // The second call also reports success, so the result does not tell the two apart; the
        // unchanged bytes and the single summary below do.
        EXPECT_EQ(romfileBgConvert(d.data(), (uint32_t)d.size(), kBgName), 1);
    });
    EXPECT_TRUE(sameRange(d, tcLevelExpected(f, d.data()), 0, (uint32_t)d.size()));
    EXPECT_EQ(countOf(log, "converted ("), 1) << log;
}

TEST_F(RomfileBgConvert, RoomsAfterTheVisibilityCommandsStayAlone) {
    TcLevelFile f = tcLevelBg(true);
    ASSERT_FALSE(f.be.empty());
    Bytes d = f.be;
    // The name may be null; the summary then shows "?" in its place.
    std::string log = logOf([&] { EXPECT_EQ(romfileBgConvert(d.data(), (uint32_t)d.size(), nullptr), 1); });
    EXPECT_TRUE(sameRange(d, tcLevelExpected(f, d.data()), 0, (uint32_t)d.size()));
    EXPECT_EQ(log, fmt("qv: romdata: bg %-20s converted (0 rooms, 3 vis cmds, 2 portals)\n", "?"));
}

TEST_F(RomfileBgConvert, OffsetsOutsideTheFileConvertOnlyWhatLiesInside) {
    TcLevelFile f = tcLevelBg();
    // Portal table beyond the file: neither visibility commands nor portals.
    Bytes d = f.be;
    // The word at byte 8 places the portal table: 0x0F in the top byte and the offset in the lower
    // 24 bits, here far past the file. Unlike in a setup or stan file, this does not make the
    // conversion fail.
    putBe32(d, 8, 0x0F000000u | 0x00FFFFF0u);
    std::string log = logOf([&] { EXPECT_EQ(romfileBgConvert(d.data(), (uint32_t)d.size(), kBgName), 1); });
    EXPECT_NE(log.find("(4 rooms, 0 vis cmds, 0 portals)"), std::string::npos) << log;
    Bytes want = tcLevelExpected(f, d.data());
    EXPECT_TRUE(sameRange(d, want, f.at["rooms"], f.at["vis"]));
    EXPECT_TRUE(sameRange(d, f.be, f.at["vis"], (uint32_t)d.size()));

    // A point list of 33 points ends the walk.
    romfileBgForgetConverted();
    Bytes e = f.be;
    // A point list begins with its point count, and 33 is too many.
    e[f.at["lists"]] = 33;
    log = logOf([&] { romfileBgConvert(e.data(), (uint32_t)e.size(), kBgName); });
    // The visibility commands are converted this time, because the portal table itself can be
    // reached; the walk ends at the first bad list.
    EXPECT_NE(log.find("(4 rooms, 3 vis cmds, 0 portals)"), std::string::npos) << log;
    // Starts one byte in because the first byte holds the 33 written above and so differs from
    // f.be.
    EXPECT_TRUE(sameRange(e, f.be, f.at["lists"] + 1, (uint32_t)e.size()));
}

TEST_F(RomfileBgConvert, NoFileNoConversion) {
    uint8_t small[19] = {};
    std::string log = logOf([&] {
        // The size is plausible here, so that the null pointer alone causes the refusal. Neither
        // this nor the 19-byte file logs a line, whereas the setup and stan converters report a
        // file that is too short.
        EXPECT_EQ(romfileBgConvert(nullptr, 100, kBgName), 0);
        EXPECT_EQ(romfileBgConvert(small, sizeof small, kBgName), 0);
    });
    EXPECT_EQ(log, "");
}

} // namespace
