// The first-person gun models of the test cartridge (see testcart_guns.h).
#include "testcart_guns.h"

#include <string.h>

#define TCG_G_MTX_LOAD 0x01020040u // model view, load, no push
// Matrices lie 64 bytes apart in segment 3, so matrix 2 is at 0x03000080.
#define TCG_SEG3(i) (0x03000000u | (uint32_t)(i)*64u)
#define TCG_G_VTX 0x04000000u
#define TCG_G_TRI1 0xBF000000u
#define TCG_G_ENDDL 0xB8000000u

// Record and list sizes.
#define TCG_GROUP_BYTES 28u
#define TCG_SWITCH_BYTES 8u
#define TCG_DL_BYTES 20u
// Shade combine, matrix, vertices, twelve triangles and the end make 16 commands, 128 bytes. The
// layout relies on this, so it must change together with writeBox.
#define TCG_BOX_LIST_BYTES ((1u + 1u + 1u + 12u + 1u) * 8u)
#define TCG_BOX_VERTEX_BYTES (8u * 16u)

const GunModelFileRowTc *tcGunModelRow(const char *name) {
    for (const GunModelFileRowTc &r : kGunModelFilesTc)
        if (strcmp(r.name, name) == 0) return &r;
    return nullptr;
}

namespace {

// Links are indices into the node vector, -1 for none, because pointers would not survive its
// growth. The byte offsets at, rec, list and verts stay 0 until tcGunModelFile lays the file out.
struct Node {
    uint32_t opcode;
    int parent = -1, next = -1, prev = -1, child = -1;
    // What the node's record holds.
    int piece = -1; // -1: the root or the body
    int matrix = 0; // a group's matrix, or the matrix a box's list loads
    int controls = -1;
    bool body = false;
    uint32_t at = 0, rec = 0, list = 0, verts = 0;
};

// Six zeros mean no box, and the piece then gets no display list node.
bool hasBox(const float *b) {
    for (int k = 0; k < 6; k++)
        if (b[k] != 0.0f) return true;
    return false;
}

// Links node c as the last child of p.
void adopt(std::vector<Node> &n, int p, int c) {
    n[c].parent = p;
    if (n[p].child < 0) {
        n[p].child = c;
        return;
    }
    // Walking to the end keeps children in the order they were added.
    int last = n[p].child;
    while (n[last].next >= 0)
        last = n[last].next;
    n[last].next = c;
    n[c].prev = last;
}

uint32_t link(const std::vector<Node> &n, int i) {
    return i < 0 ? 0 : TC_SEG5(n[(size_t)i].at);
}

void writeBox(TcLevelWriter &w, int matrix, uint32_t verts) {
    // Each pair of triangles is one side, given by corner numbers: 0, 2, 3 and 0, 3, 1 all have
    // bit 2 clear, so they lie on the box's first z.
    static const uint8_t kFaces[12][3] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                                          {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    tcModelDlShadeCombine(w);
    tcModelDlCmd(w, TCG_G_MTX_LOAD, TCG_SEG3(matrix));
    tcModelDlCmd(w, TCG_G_VTX | 0x700080, TC_SEG5(verts));
    // The command takes vertex indices times 10, so {0, 3, 1} becomes 0x00001E0A.
    for (const uint8_t *f : kFaces)
        tcModelDlCmd(w, TCG_G_TRI1, (uint32_t)f[0] * 10 << 16 | f[1] * 10 << 8 | f[2] * 10);
    tcModelDlCmd(w, TCG_G_ENDDL, 0);
}

} // namespace

// Builds the tree, assigns every offset, then writes in that same order; offsets come first
// because links and records point forward to data not yet written. Either failed check returns a
// default TcLevelFile.
TcLevelFile tcGunModelFile(const GunModelFileRowTc &row) {
    // The tree: the root group, the body's box, then each piece's group,
    // switch and box, nested in that order.
    std::vector<Node> n;
    n.push_back(Node{TCM_GROUP});
    // Matrix 0 is the root's, so grouped pieces count from 1.
    int nextMatrix = 1;
    if (hasBox(row.body)) {
        Node b{TCM_DL};
        b.body = true;
        n.push_back(b);
        adopt(n, 0, (int)n.size() - 1);
    }
    // Slots that no piece claims stay -1 and are written as 0. A piece's part indexes this
    // directly, so it must be below numSwitches.
    std::vector<int> partNode((size_t)row.numSwitches, -1);
    for (int i = 0; i < row.pieces; i++) {
        const GunModelPiece &pc = row.piece[i];
        // Without a group, a piece hangs from the root and its box loads matrix 0.
        int parent = 0, matrix = 0;
        if (pc.group) {
            Node g{TCM_GROUP};
            g.piece = i;
            g.matrix = matrix = nextMatrix++;
            n.push_back(g);
            adopt(n, parent, (int)n.size() - 1);
            parent = (int)n.size() - 1;
            // For a toggled piece the table points to its switch, made below, instead of this
            // group.
            if (pc.part >= 0 && !pc.toggle) partNode[(size_t)pc.part] = parent;
        }
        if (pc.toggle) {
            Node s{TCM_SWITCH};
            s.piece = i;
            n.push_back(s);
            adopt(n, parent, (int)n.size() - 1);
            parent = (int)n.size() - 1;
            if (pc.part >= 0) partNode[(size_t)pc.part] = parent;
        }
        if (hasBox(pc.box)) {
            Node d{TCM_DL};
            d.piece = i;
            d.matrix = matrix;
            n.push_back(d);
            adopt(n, parent, (int)n.size() - 1);
            // Here parent is the switch just added. Without a box, controls stays -1 and the
            // record gets 0.
            if (pc.toggle) n[(size_t)parent].controls = (int)n.size() - 1;
        }
    }
    // The root's matrix counts too: numMatrices 3 allows two grouped pieces, and a third raises
    // nextMatrix to 4 and fails.
    if (nextMatrix > row.numMatrices) return TcLevelFile{};

    // Layout: switch table, texture row, nodes, records, lists, vertices.
    uint32_t at = (uint32_t)row.numSwitches * 4 + (row.texnum ? 12u : 0u);
    // With two switches and a texture row the root starts at 8 + 12 = 20 and the next node at 44.
    for (Node &x : n) {
        x.at = at;
        at += 24;
    }
    for (Node &x : n) {
        x.rec = at;
        at += x.opcode == TCM_GROUP    ? TCG_GROUP_BYTES
              : x.opcode == TCM_SWITCH ? TCG_SWITCH_BYTES
                                       : TCG_DL_BYTES;
    }
    for (Node &x : n) {
        if (x.opcode != TCM_DL) continue;
        x.list = at;
        at += TCG_BOX_LIST_BYTES;
    }
    for (Node &x : n) {
        if (x.opcode != TCM_DL) continue;
        x.verts = at;
        at += TCG_BOX_VERTEX_BYTES;
    }

    TcLevelWriter w;
    for (int s = 0; s < row.numSwitches; s++)
        w.u32(link(n, partNode[(size_t)s]));
    if (row.texnum) {
        // A 32 x 32 cartridge texture the lists do not draw with.
        w.u32(row.texnum);
        const uint8_t cartRow[8] = {32, 32, 1, 0, 2, 0, 0, 0};
        w.keepBytes(cartRow, 8);
    }
    w.mark("root");
    for (size_t i = 0; i < n.size(); i++) {
        const Node &x = n[i];
        tcModelNode(w, x.opcode, TC_SEG5(x.rec), link(n, x.parent), link(n, x.next), link(n, x.prev),
                    link(n, x.child));
    }
    // The fields of each kind must add up to its size in the layout: a group's are 12 + 8 + 4 + 4
    // = 28 bytes.
    for (const Node &x : n) {
        if (x.opcode == TCM_GROUP) {
            // Origin, joint 0, matrix, no further matrices, no child group, radius.
            const float *o = x.piece >= 0 ? row.piece[x.piece].origin : nullptr;
            for (int k = 0; k < 3; k++)
                w.f32(o ? o[k] : 0.0f);
            w.u16(0);
            w.u16((uint32_t)x.matrix);
            w.u16(0xFFFF);
            w.u16(0xFFFF);
            w.u32(0);
            w.f32(200.0f);
        } else if (x.opcode == TCM_SWITCH) {
            // Controls (also the node's child), rw index, reserved.
            w.u32(link(n, x.controls));
            w.u16(0);
            w.u16(0);
        } else {
            // Primary list, no secondary, base, eight vertices, type 1.
            w.u32(TC_SEG5(x.list));
            w.u32(0);
            w.u32(0);
            w.u32(TC_SEG5(x.verts));
            w.u16(8);
            w.u8(1);
            w.u8(0);
        }
    }
    for (const Node &x : n) {
        if (x.opcode != TCM_DL) continue;
        writeBox(w, x.matrix, x.verts);
    }
    for (const Node &x : n) {
        if (x.opcode != TCM_DL) continue;
        // The body's piece is -1, so the flag is tested before row.piece is indexed. Bounds come
        // in pairs per axis and lose their fraction: corner 5 takes b[1], b[2] and b[5].
        const float *b = x.body ? row.body : row.piece[x.piece].box;
        const uint32_t rgba = x.body ? row.bodyRgba : row.piece[x.piece].rgba;
        // Corner i: x from bit 0, y from bit 1, z from bit 2.
        for (int i = 0; i < 8; i++)
            tcModelVertex(w, (int)b[i & 1], (int)b[2 + (i >> 1 & 1)], (int)b[4 + (i >> 2 & 1)], 0, 0, 0,
                          rgba);
    }
    // A mismatch means the sizes above no longer match what was written, so the stored offsets
    // would be wrong.
    if (w.pos() != at) return TcLevelFile{};
    return w.finish();
}

// The name must be in the table, since the row is dereferenced without a null test.
static void tcGunBytes(const char *name, std::vector<uint8_t> &out) {
    out = tcGunModelFile(*tcGunModelRow(name)).be;
}
void tcGunFistBytes(std::vector<uint8_t> &out) {
    tcGunBytes("GfistZ", out);
}
void tcGunWppkBytes(std::vector<uint8_t> &out) {
    tcGunBytes("GwppkZ", out);
}
void tcGunGrenadeBytes(std::vector<uint8_t> &out) {
    tcGunBytes("GgrenadeZ", out);
}
void tcGunRugerBytes(std::vector<uint8_t> &out) {
    tcGunBytes("GrugerZ", out);
}
void tcGunKf7Bytes(std::vector<uint8_t> &out) {
    tcGunBytes("Gak47Z", out);
}
