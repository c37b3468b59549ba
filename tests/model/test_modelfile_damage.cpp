// Damaged model files on the served load path: each file is the smallest
// change to a one-node model that shows one fault class. Every one is refused
// with a line naming the file and the fault, then the refusal line, and gets
// the empty root; nothing is read or written outside the file's bytes (the
// buffer is exactly the file's size, so the sanitizer build sees any stray
// access).
#include <gtest/gtest.h>

#include "game/model/modelfile.h"

#include "../../tools/testcart_levels.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

const char *kName = "PdamageZ";

// A display-list node at the root whose record names a two-command list:
//   root + 0   node (kind 4)      root + 24  record (20 bytes)
//   root + 44  E7 command         root + 52  end command
//   root + 60  a second node (with `second`), 24 bytes
// texRow, when not 0, is the word of one texture row in front of the root.
// Links in a Spec are raw words, or offsets from the root given with SEG()
// and turned into segment-5 words when the file is made.
#define REL 0x40000000u
#define SEG(off) (REL | (uint32_t)(off))

struct Spec {
    uint32_t parent = 0, next = 0, child = 0;
    uint32_t data = SEG(24), primary = SEG(44);
    uint32_t secondary = 0, verts = 0;
    uint32_t endWord = 0xB8000000u;
    bool second = false;
    uint32_t secondNext = 0;
    uint32_t texRow = 0;
    uint32_t cut = 0; // bytes taken off the end
};

struct Made {
    std::vector<uint8_t> be;
    int textures;
};


uint32_t linkOf(uint32_t v, uint32_t root) { return v & REL ? TC_SEG5((v & ~REL) + root) : v; }

Made make(const Spec &s) {
    TcLevelWriter w;
    const uint32_t root = s.texRow ? 12 : 0;
    if (s.texRow) {
        w.u32(s.texRow);
        for (int i = 0; i < 8; i++) w.u8(i == 0 || i == 1 ? 4 : 0);
    }
    tcModelNode(w, TCM_DL, linkOf(s.data, root), linkOf(s.parent, root), linkOf(s.next, root), 0,
                linkOf(s.child, root));
    w.u32(linkOf(s.primary, root));
    w.u32(linkOf(s.secondary, root));
    w.u32(0);
    w.u32(linkOf(s.verts, root));
    w.u16(0);
    w.u8(0);
    w.u8(0);
    tcModelDlCmd(w, 0xE7000000u, 0);
    tcModelDlCmd(w, s.endWord, 0);
    if (s.second) tcModelNode(w, TCM_NULL, 0, 0, linkOf(s.secondNext, root), 0, 0);
    Made m{w.file().be, s.texRow ? 1 : 0};
    m.be.resize(m.be.size() - s.cut);
    return m;
}

struct Loaded {
    bool ok;
    ModelFileHeader h;
    std::string log;
};

// The served load of the bytes in a buffer of exactly their size.
Loaded load(const Made &m, u8 **keep = nullptr) {
    Loaded r{};
    r.h.numtextures = (s16)m.textures;
    u8 *buf = (u8 *)malloc(m.be.size() ? m.be.size() : 1);
    memcpy(buf, m.be.data(), m.be.size());
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    r.ok = modelFileLoadServedBytes(&r.h, kName, buf, (u32)m.be.size());
    if (r.ok) modelCalculateRwDataLen(&r.h);
    r.log = testing::internal::GetCapturedStdout();
    r.log = testing::internal::GetCapturedStderr() + r.log;
    // The model's lists may have been copied; the file itself is kept only
    // for a caller that goes on using the tree.
    if (keep) *keep = buf;
    else free(buf);
    return r;
}

std::string refusal(void) { return std::string("qv: romdata: model ") + kName + " could not be converted - rendering nothing\n"; }

} // namespace

TEST(ModelFileDamage, UndamagedFileLoads) {
    Loaded r = load(make(Spec{}));
    EXPECT_TRUE(r.ok) << r.log;
    EXPECT_NE(r.h.RootNode, &s_portEmptyModelNode);
    EXPECT_EQ(r.log.find("could not be converted"), std::string::npos) << r.log;
}

TEST(ModelFileDamage, EachFaultIsRefusedWithItsLine) {
    struct Case {
        const char *what;
        Spec spec;
        std::string line; // after "qv: romdata: model PdamageZ: "
    };
    std::vector<Case> cases;
    auto add = [&](const char *what, const std::string &line, auto change) {
        Spec s;
        change(s);
        cases.push_back({what, s, line});
    };
    add("self-parent node", "node at 0x0: its parent links loop", [](Spec &s) { s.parent = SEG(0); });
    add("sibling ring", "node at 0x0 is reached twice: its links loop", [](Spec &s) {
        s.second = true;
        s.next = SEG(60);
        s.secondNext = SEG(0);
    });
    add("parent link out of the file", "node link at 0x8 points at 0x10000 (+24), outside the 60-byte file",
        [](Spec &s) { s.parent = TC_SEG5(0x10000); });
    add("raw address as a link", "node link at 0x8 is 0x20000000, not an offset into the file",
        [](Spec &s) { s.parent = 0x20000000u; });
    add("child link outside segment 5", "node at 0x0 links to 0x80000060, not an offset into the file",
        [](Spec &s) { s.child = 0x80000060u; });
    add("misaligned link", "node link at 0x8 points at 0x2, not a multiple of 4", [](Spec &s) { s.parent = SEG(2); });
    add("misaligned vertex array", "vertex array at 0x24 points at 0x29, not a multiple of 4",
        [](Spec &s) { s.verts = SEG(41); });
    add("secondary list that is no offset", "display list at 0x1C is 0x00010000, not an offset into the file",
        [](Spec &s) { s.secondary = 0x00010000u; });
    add("list ended only by another end command", "display list at 0x2C has no end command inside the file",
        [](Spec &s) { s.endWord = 0xDF000000u; });
    add("list running past the file", "display list command at 0x3C (+8) is outside the 60-byte file",
        [](Spec &s) { s.endWord = 0xE7000000u; });
    add("texture row that is neither a number nor in the file",
        "texture row at 0x0 is 0x12345678, not an offset into the file", [](Spec &s) { s.texRow = 0x12345678u; });
    add("empty file", "root 0x0 past the 0-byte file", [](Spec &s) { s.cut = 60; });
    // Links to aligned offsets inside the file whose target is not a record
    // of the kind the link expects: relocating one would rewrite the other.
    add("child link one word into its own node", "a node at 0x4 overlaps a node at 0x0",
        [](Spec &s) { s.child = SEG(4); });
    add("sibling link into the record", "a node at 0x18 overlaps a node's record at 0x18",
        [](Spec &s) { s.next = SEG(24); });
    add("vertex link into the record", "list or vertex data at 0x18 overlaps a node's record at 0x18",
        [](Spec &s) { s.verts = SEG(24); });
    add("second node inside the list", "a node at 0x2C overlaps list or vertex data at 0x2C", [](Spec &s) {
        s.second = true;
        s.next = SEG(44);
    });

    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Loaded r = load(make(c.spec));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.h.RootNode, &s_portEmptyModelNode);
        EXPECT_NE(r.log.find(std::string("qv: romdata: model ") + kName + ": " + c.line + "\n"), std::string::npos)
            << r.log;
        EXPECT_NE(r.log.find(refusal()), std::string::npos) << r.log;
        EXPECT_EQ(modelCalculateRwDataLen(&r.h), 0);
    }
}

// A loaded tree whose links were made to loop afterwards: the numbering walk
// stops at its bound and the model is refused instead of hanging.
TEST(ModelFileDamage, LoopingTreeFoundByTheNumberingWalkIsRefused) {
    u8 *file = nullptr;
    Loaded r = load(make(Spec{}), &file);
    ASSERT_TRUE(r.ok) << r.log;
    ModelNode *root = r.h.RootNode;
    ModelNode ring[2] = {};
    ring[0].Next = &ring[1];
    ring[1].Next = &ring[0];
    root->Child = &ring[0];
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const s32 words = modelCalculateRwDataLen(&r.h);
    std::string log = testing::internal::GetCapturedStdout();
    log += testing::internal::GetCapturedStderr();
    EXPECT_EQ(words, 0);
    EXPECT_EQ(r.h.RootNode, &s_portEmptyModelNode);
    EXPECT_NE(log.find("loop - rendering nothing"), std::string::npos) << log;
    free(file);
}

#undef REL
#undef SEG
