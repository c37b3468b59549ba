// The model converter on the test cartridge's model and on small models made
// for one rule each: shared records, lists and vertex arrays converted once,
// display-list nesting, the links followed, and damaged files.
#include <gtest/gtest.h>

#include "rom/rom_bytes.h"

#include "romfile_convert.h"

#include "../../tools/testcart_levels.h"
#include "../../tools/testcart_models.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

namespace {


const char *kName = "PtestmodelZ";


struct Converted {
    Bytes d;
    int result;
    std::string log;
};

Converted convert(const Bytes &be, int numSwitches, int numtextures) {
    Converted c{be, -1, ""};
    testing::internal::CaptureStderr();
    c.result = romfileModelConvert(c.d.data(), (uint32_t)c.d.size(), numSwitches, numtextures, kName, nullptr);
    c.log = testing::internal::GetCapturedStderr();
    return c;
}

std::string summary(unsigned nodes, unsigned verts, unsigned dls, bool bounds) {
    return fmt("qv: romdata: model %-16s converted (%u nodes, %u verts, %u DLs)%s\n", kName, nodes, verts, dls,
               bounds ? " - BOUNDS ISSUES" : "");
}

// A display-list node at 0 whose 20-byte record at 24 names a primary list
// and a vertex array (0 for none).
void dlNodeAndRecord(TcLevelWriter &w, uint32_t primary, uint32_t verts, uint32_t nverts, uint32_t next = 0,
                     uint32_t child = 0) {
    tcModelNode(w, 4, TC_SEG5(24), 0, next, 0, child);
    w.u32(primary);
    w.u32(0);
    w.u32(0);
    w.u32(verts);
    w.u16(nverts);
    w.u8(0);
    w.u8(0);
}

TEST(RomfileModelConvert, FixtureConvertsToTheGameLayout) {
    TcLevelFile f = tcLevelModel();
    ASSERT_FALSE(f.be.empty());
    Converted c = convert(f.be, TC_LEVEL_MODEL_SWITCHES, TC_LEVEL_MODEL_TEXTURES);
    EXPECT_EQ(c.result, 1);
    EXPECT_TRUE(sameRange(c.d, tcLevelExpected(f, c.d.data()), 0, (uint32_t)c.d.size()));
    // 12 nodes; the shared vertex array and the shared nested list count once.
    EXPECT_EQ(c.log, summary(12, 13, 7, false));
}

// The cartridge body's nodes include flagged ones (spheres with centre and
// squash flags in the opcode's high byte): their records convert by the
// kind in the low byte. Embedded textures and the collision vertices' links
// are the loader's to repair.
TEST(RomfileModelConvert, BodyConvertsToTheGameLayout) {
    TcLevelFile f = tcBodyModel();
    ASSERT_FALSE(f.be.empty());
    Converted c = convert(f.be, TC_BODY_SWITCHES, TC_BODY_TEXTURES);
    EXPECT_EQ(c.result, 1) << c.log;
    // The header's radius is stored as one float and converted as the two
    // 16-bit group numbers it also is; the collision vertices' links are
    // repaired by the loader.
    const uint32_t header = f.at["header_record"], links = f.at["coll_vertices"];
    EXPECT_TRUE(sameRange(c.d, f.native, 0, header + 8));
    EXPECT_TRUE(sameRange(c.d, f.native, header + 12, links));
    EXPECT_TRUE(sameRange(c.d, f.native, links + TC_BODY_COLL_VERTICES * 16, f.at["embedded"]));
}

TEST(RomfileModelConvert, SelfCallingListStopsOnItsOwnBytes) {
    TcLevelWriter w;
    dlNodeAndRecord(w, TC_SEG5(44), 0, 0);
    tcModelDlCmd(w, 0x06000000, TC_SEG5(44));
    tcModelDlCmd(w, 0xB8000000, 0);
    Converted c = convert(w.file().be, 0, 0);
    EXPECT_EQ(c.result, 1);
    EXPECT_TRUE(sameRange(c.d, w.file().native, 0, (uint32_t)c.d.size()));
    EXPECT_EQ(c.log, summary(1, 0, 1, false));
}

// L0 calls L1 ... L32 calls L33: 32 levels are followed; the 33rd call is an
// ordinary command and L33 stays as stored.
TEST(RomfileModelConvert, NestingStopsAfter32Levels) {
    TcLevelWriter w;
    const uint32_t lists = 44;
    dlNodeAndRecord(w, TC_SEG5(lists), 0, 0);
    for (uint32_t i = 0; i < 33; i++) {
        tcModelDlCmd(w, 0x06000000, TC_SEG5(lists + 16 * (i + 1)));
        tcModelDlCmd(w, 0xB8000000, 0);
    }
    uint32_t last = w.pos();
    w.keep32(0xE7000000);
    w.keep32(0);
    w.keep32(0xB8000000);
    w.keep32(0);
    ASSERT_EQ(last, lists + 16 * 33);
    Converted c = convert(w.file().be, 0, 0);
    EXPECT_EQ(c.result, 1);
    EXPECT_TRUE(sameRange(c.d, w.file().native, 0, (uint32_t)c.d.size()));
    EXPECT_EQ(c.log, summary(1, 0, 33, false));
}

TEST(RomfileModelConvert, DlPrimaryCountsGroupsOfFourVertices) {
    TcLevelWriter w;
    tcModelNode(w, 22, TC_SEG5(24), 0, 0, 0, 0);
    w.u32(3);
    w.u32(TC_SEG5(40));
    w.u32(0);
    w.u32(0);
    for (int i = 0; i < 12; i++) tcModelVertex(w, i, -i, 2 * i, 0, i, i, 0x10203040);
    Converted c = convert(w.file().be, 0, 0);
    EXPECT_EQ(c.result, 1);
    EXPECT_TRUE(sameRange(c.d, w.file().native, 0, (uint32_t)c.d.size()));
    EXPECT_EQ(c.log, summary(1, 12, 0, false));
}

// Links whose top byte is not segment 5 lead out of the file: nothing past
// them is followed, and the file is reported unusable, as the loader refuses
// it (ModelFileDamage).
TEST(RomfileModelConvert, LinkOutsideSegmentFiveIsNotFollowedAndFails) {
    TcLevelWriter w;
    dlNodeAndRecord(w, TC_SEG5(44), 0, 0, 0x06000000 | 60, 0x80000000 | 60);
    tcModelDlCmd(w, 0xB8000000, 0);
    w.keep32(0x00170000); // looks like a node, but nothing links to it
    w.keep32(0);
    Converted c = convert(w.file().be, 0, 0);
    EXPECT_EQ(c.result, 0);
    EXPECT_TRUE(sameRange(c.d, w.file().native, 0, (uint32_t)c.d.size()));
    EXPECT_EQ(c.log, fmt("qv: romdata: model %s: node at 0x0 links to 0x0600003C, not an offset into the file\n", kName) +
                         summary(1, 0, 1, true));
}

TEST(RomfileModelConvert, RootPastTheFileConvertsNothing) {
    TcLevelFile f = tcLevelModel();
    Converted c = convert(f.be, 1000, TC_LEVEL_MODEL_TEXTURES);
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(c.d, f.be);
    EXPECT_EQ(c.log, fmt("qv: romdata: model %s: root 0x%X past the %u-byte file\n", kName, (1000 + 6) * 4,
                         (unsigned)f.be.size()));

    c = convert(f.be, -1, 0);
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(c.d, f.be);
    EXPECT_EQ(c.log, "");
}

TEST(RomfileModelConvert, NoGeometryIsNotUsable) {
    TcLevelWriter w;
    tcModelNode(w, 0, 0, 0, 0, 0, 0);
    Converted c = convert(w.file().be, 0, 0);
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(c.log, summary(1, 0, 0, false) +
                         fmt("qv: romdata: model %-16s has no geometry after convert - serving the compiled copy (mod "
                             "header/count mismatch?)\n",
                             kName));
}

// Damaged models: each problem is counted and its data skipped, the rest is
// converted, the first problem is logged and the model is reported unusable.
struct BadCase {
    const char *what;
    std::function<Bytes(void)> make;
    int numSwitches;
    std::string firstLine;
};

TEST(RomfileModelConvert, BoundsProblemsAreSkippedLoggedAndFail) {
    const BadCase cases[] = {
        {"vertex array running past the file",
         [] {
             TcLevelWriter w;
             dlNodeAndRecord(w, TC_SEG5(44), TC_SEG5(52), 4);
             tcModelDlCmd(w, 0xB8000000, 0);
             tcModelVertex(w, 1, 2, 3, 0, 0, 0, 0);
             return w.file().be;
         },
         0, "vertex array at 0x34 (+64) is outside the 68-byte file"},
        {"record running past the file",
         [] {
             TcLevelWriter w;
             dlNodeAndRecord(w, TC_SEG5(44), 0, 0, TC_SEG5(52));
             tcModelDlCmd(w, 0xB8000000, 0);
             tcModelNode(w, 4, TC_SEG5(72), 0, 0, 0, 0);
             return w.file().be;
         },
         0, "record at 0x48 (+20) is outside the 76-byte file"},
        {"display list without an end",
         [] {
             TcLevelWriter w;
             dlNodeAndRecord(w, TC_SEG5(44), 0, 0);
             tcModelDlCmd(w, 0xE7000000, 0);
             return w.file().be;
         },
         0, "display list command at 0x34 (+8) is outside the 52-byte file"},
        {"sibling link past the file",
         [] {
             TcLevelWriter w;
             dlNodeAndRecord(w, TC_SEG5(44), 0, 0, TC_SEG5(0x100));
             tcModelDlCmd(w, 0xB8000000, 0);
             return w.file().be;
         },
         0, "node at 0x100 (+24) is outside the 52-byte file"},
        {"link below the root",
         [] {
             TcLevelWriter w;
             w.u32(TC_SEG5(4)); // one switch entry: the root lies at 4
             tcModelNode(w, 4, TC_SEG5(28), 0, 0, 0, TC_SEG5(0));
             w.u32(TC_SEG5(48));
             w.zeros(16);
             tcModelDlCmd(w, 0xB8000000, 0);
             return w.file().be;
         },
         1, "node at 0x0 lies before the root 0x4"},
    };
    for (const BadCase &bc : cases) {
        SCOPED_TRACE(bc.what);
        Converted c = convert(bc.make(), bc.numSwitches, 0);
        EXPECT_EQ(c.result, 0);
        EXPECT_EQ(c.log.find(fmt("qv: romdata: model %s: %s\n", kName, bc.firstLine.c_str())), 0u) << c.log;
        EXPECT_NE(c.log.find(" - BOUNDS ISSUES\n"), std::string::npos) << c.log;
    }
}

// A vertex array past the file is left as stored while the display list
// beside it is still converted.
TEST(RomfileModelConvert, BadArrayIsSkippedTheRestConverted) {
    TcLevelWriter w;
    dlNodeAndRecord(w, TC_SEG5(44), TC_SEG5(52), 4);
    tcModelDlCmd(w, 0xB8000000, 0);
    w.keep32(0x00010002); // a vertex cut short: left as stored
    w.keep32(0x00030000);
    w.keep32(0);
    w.keep32(0x11223344);
    Converted c = convert(w.file().be, 0, 0);
    EXPECT_EQ(c.result, 0);
    EXPECT_TRUE(sameRange(c.d, w.file().native, 0, (uint32_t)c.d.size()));
    EXPECT_NE(c.log.find(summary(1, 0, 1, true)), std::string::npos) << c.log;
}

// A node laid over bytes already converted as something else would swap
// them back: it is skipped as a bounds problem and the bytes stay converted.
TEST(RomfileModelConvert, NodeOverlappingConvertedBytesIsSkipped) {
    TcLevelWriter w;
    dlNodeAndRecord(w, TC_SEG5(68), TC_SEG5(52), 1, TC_SEG5(44));
    w.zeros(8);                                     // 44: the overlapping node's first bytes
    tcModelVertex(w, 5, 6, 7, 0, 8, 9, 0xAABBCCDD); // 52..68
    tcModelDlCmd(w, 0xB8000000, 0);                 // 68..76
    Converted c = convert(w.file().be, 0, 0);
    EXPECT_EQ(c.result, 0);
    EXPECT_TRUE(sameRange(c.d, w.file().native, 0, (uint32_t)c.d.size()));
    EXPECT_EQ(c.log.find(fmt("qv: romdata: model %s: node at 0x2C overlaps bytes already converted\n", kName)), 0u)
        << c.log;
    EXPECT_NE(c.log.find(summary(1, 1, 1, true)), std::string::npos) << c.log;
}

} // namespace
