// The watch's models on the test cartridge (see testcart_watch.h).
#include "testcart_watch.h"

#define TCW_MTX_LOAD 0x01020040u // model view, load, no push
// Matrices lie 64 bytes apart in segment 3, so matrix 2 is at 0x03000080.
#define TCW_SEG3(i) (0x03000000u | (uint32_t)(i) * 64u)
#define TCW_VTX 0x04000000u
#define TCW_TRI1 0xBF000000u
#define TCW_ENDDL 0xB8000000u
// Bytes of the records and lists below.
#define TCW_NODE 24u
#define TCW_GROUP 28u
#define TCW_DLREC 20u
#define TCW_SWITCH 8u
// Four commands (combine, matrix, vertices, end) plus twelve triangles, 128 bytes. A command added
// to box() must be counted here, or the builders' length check fails.
#define TCW_BOX_LIST ((4u + 12u) * 8u)
#define TCW_BOX_VERTICES (8u * 16u)

namespace {

// A joint: origin, joint number, matrix, no other matrices, no child group.
void group(TcLevelWriter &w, float x, float y, float z, uint32_t joint, uint32_t matrix, float radius) {
    w.f32(x);
    w.f32(y);
    w.f32(z);
    w.u16(joint);
    w.u16(matrix);
    w.u16(0xFFFF);
    w.u16(0xFFFF);
    w.u32(0);
    w.f32(radius);
}

// A display-list record: the list, no secondary, no base, eight vertices,
// model type 1.
void dlRecord(TcLevelWriter &w, uint32_t list, uint32_t vertices) {
    w.u32(TC_SEG5(list));
    w.u32(0);
    w.u32(0);
    w.u32(TC_SEG5(vertices));
    w.u16(8);
    w.u8(1);
    w.u8(0);
}

// controls is a node's offset. Zero stays a null pointer instead of turning into the segment's
// base, and no node can sit at 0 because the switch table does.
void switchRecord(TcLevelWriter &w, uint32_t controls) {
    w.u32(controls ? TC_SEG5(controls) : 0);
    w.u16(0);
    w.u16(0);
}

// The root matrix's box: its twelve triangles, then its corners.
void box(TcLevelWriter &w, const float b[6], uint32_t rgba, uint32_t vertices) {
    // Corner numbers wind counter-clockwise seen from outside, so the faces point outwards.
    static const uint8_t kFaces[12][3] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                                          {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    tcModelDlShadeCombine(w);
    tcModelDlCmd(w, TCW_MTX_LOAD, TCW_SEG3(0));
    // The 7 is the vertex count less one, loaded from slot 0; 0x80 is the length, eight vertices
    // of 16 bytes.
    tcModelDlCmd(w, TCW_VTX | 0x700080, TC_SEG5(vertices));
    // Slots are stored times ten: face {0, 2, 3} becomes 0x0000141E.
    for (const uint8_t *f : kFaces) tcModelDlCmd(w, TCW_TRI1, (uint32_t)f[0] * 10 << 16 | f[1] * 10 << 8 | f[2] * 10);
    tcModelDlCmd(w, TCW_ENDDL, 0);
    // Bit 0 of i picks the x bound, bit 1 y and bit 2 z, the numbering kFaces relies on. Corner 5
    // of the watch's box is (500, -3320, 5720).
    for (int i = 0; i < 8; i++)
        tcModelVertex(w, (int)b[i & 1], (int)b[2 + (i >> 1 & 1)], (int)b[4 + (i >> 2 & 1)], 0, 0, 0, rgba);
}

} // namespace

// Nodes: 0 the root joint; 1 its box; 2-4 the hands' joints; 5 the menu
// switch over 6, a second drawing of the box.
TcLevelFile tcWatchHandModel(void) {
    static const float kPivots[3][3] = TC_WATCH_PIVOTS;
    static const float kBox[6] = TC_WATCH_BOX;
    // Offsets are all taken before anything is written, since nodes point forward to later
    // records. The writes below must keep the order of the takes.
    TcLayout L{WATCH_HAND_MODEL_SWITCHES * 4};
    uint32_t N[7];
    for (uint32_t &n : N) n = L.take(TCW_NODE);
    const uint32_t Rroot = L.take(TCW_GROUP), Rdl = L.take(TCW_DLREC);
    uint32_t Rhand[3];
    for (uint32_t &r : Rhand) r = L.take(TCW_GROUP);
    const uint32_t Rsw = L.take(TCW_SWITCH), Rdl2 = L.take(TCW_DLREC);
    const uint32_t P = L.take(TCW_BOX_LIST), V = L.take(TCW_BOX_VERTICES);

    TcLevelWriter w;
    for (int i = 0; i < 3; i++) w.u32(TC_SEG5(N[2 + i]));
    w.u32(TC_SEG5(N[5]));
    w.mark("root");
    tcModelNode(w, TCM_GROUP, TC_SEG5(Rroot), 0, 0, 0, TC_SEG5(N[1]));
    tcModelNode(w, TCM_DL, TC_SEG5(Rdl), TC_SEG5(N[0]), TC_SEG5(N[2]), 0, 0);
    // The hands continue the sibling chain from the box: node 4 has 3 before it and the switch, 5,
    // after it.
    for (int i = 0; i < 3; i++)
        tcModelNode(w, TCM_GROUP, TC_SEG5(Rhand[i]), TC_SEG5(N[0]), TC_SEG5(N[3 + i]), TC_SEG5(N[1 + i]), 0);
    tcModelNode(w, TCM_SWITCH, TC_SEG5(Rsw), TC_SEG5(N[0]), 0, TC_SEG5(N[4]), TC_SEG5(N[6]));
    tcModelNode(w, TCM_DL, TC_SEG5(Rdl2), TC_SEG5(N[5]), 0, 0, 0);
    group(w, 0, 0, 0, 0, 0, WATCH_MODELS_RADIUS);
    dlRecord(w, P, V);
    for (int i = 0; i < 3; i++) group(w, kPivots[i][0], kPivots[i][1], kPivots[i][2], 1 + i, 1 + i, 10.0f);
    switchRecord(w, N[6]);
    // Same list and vertices as the first record, so the box's data is written once.
    dlRecord(w, P, V);
    box(w, kBox, TC_WATCH_RGBA, V);
    // Catches a wrong size or a missing record, but not two records of equal size swapped.
    if (w.pos() != L.next) return TcLevelFile{};
    return w.finish();
}

// Nodes: 0 the root joint; 1 its box; 2 the switch of entry 0; 3-14 the
// twelve parts' joints (entries 1-12).
TcLevelFile tcWatchPadModel(void) {
    static const float kBox[6] = TC_PAD_BOX;
    const int parts = WATCH_PAD_MODEL_SWITCHES - 1;
    TcLayout L{WATCH_PAD_MODEL_SWITCHES * 4};
    uint32_t N[3 + WATCH_PAD_MODEL_SWITCHES - 1];
    for (uint32_t &n : N) n = L.take(TCW_NODE);
    const uint32_t Rroot = L.take(TCW_GROUP), Rdl = L.take(TCW_DLREC), Rsw = L.take(TCW_SWITCH);
    uint32_t Rpart[WATCH_PAD_MODEL_SWITCHES - 1];
    for (uint32_t &r : Rpart) r = L.take(TCW_GROUP);
    const uint32_t P = L.take(TCW_BOX_LIST), V = L.take(TCW_BOX_VERTICES);

    TcLevelWriter w;
    w.u32(TC_SEG5(N[2]));
    for (int k = 1; k <= parts; k++) w.u32(TC_SEG5(N[2 + k]));
    w.mark("root");
    tcModelNode(w, TCM_GROUP, TC_SEG5(Rroot), 0, 0, 0, TC_SEG5(N[1]));
    tcModelNode(w, TCM_DL, TC_SEG5(Rdl), TC_SEG5(N[0]), TC_SEG5(N[2]), 0, 0);
    tcModelNode(w, TCM_SWITCH, TC_SEG5(Rsw), TC_SEG5(N[0]), TC_SEG5(N[3]), TC_SEG5(N[1]), 0);
    for (int k = 1; k <= parts; k++) {
        // The last part ends the chain; N[3 + k] would be past the array there.
        const uint32_t next = k < parts ? TC_SEG5(N[3 + k]) : 0;
        tcModelNode(w, TCM_GROUP, TC_SEG5(Rpart[k - 1]), TC_SEG5(N[0]), next, TC_SEG5(N[1 + k]), 0);
    }
    group(w, 0, 0, 0, 0, 0, WATCH_MODELS_RADIUS);
    dlRecord(w, P, V);
    // This switch controls no node; it only fills table entry 0.
    switchRecord(w, 0);
    // Joints run from x = -220 to 220 along the box's top, y = 40. Joint and matrix numbers start
    // at 1 because the root has 0.
    for (int k = 1; k <= parts; k++) group(w, TC_PAD_PART_X(k), 40.0f, 0.0f, (uint32_t)k, (uint32_t)k, 20.0f);
    box(w, kBox, TC_PAD_RGBA, V);
    if (w.pos() != L.next) return TcLevelFile{};
    return w.finish();
}

// Replaces what out held.
void tcWatchHandModelBytes(std::vector<uint8_t> &out) { out = tcWatchHandModel().be; }
void tcWatchPadModelBytes(std::vector<uint8_t> &out) { out = tcWatchPadModel().be; }
