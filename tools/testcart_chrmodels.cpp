// The guard body and head of the test cartridge (see testcart_chrmodels.h).
#include "testcart_chrmodels.h"
#include "testcart.h"
#include "testcart_models.h"

#include <string.h>

#define TCC_G_MTX_LOAD 0x01020040u // model view, load, no push
#define TCC_SEG3(i) (0x03000000u | (uint32_t)(i) * 64u)
#define TCC_G_VTX4 0x04300040u     // four vertices into slots 0 to 3
#define TCC_G_TRI1 0xBF000000u
#define TCC_G_ENDDL 0xB8000000u
#define TCC_G_TEXCOMPACT 0xC0000000u

struct TccLayout {
    uint32_t next;
    uint32_t take(uint32_t bytes) {
        uint32_t at = next;
        next += bytes;
        return at;
    }
};

// A list that loads its texture (type 1 lists are textured: a white one,
// see TC_MODEL_WHITE_TEXNUM) and the group's matrix and draws a quad of
// four vertices.
static void quadList(TcLevelWriter &w, uint32_t vtx, int matrix) {
    tcModelDlCmd(w, TCC_G_TEXCOMPACT, TC_MODEL_WHITE_TEXNUM);
    tcModelDlCmd(w, TCC_G_MTX_LOAD, TCC_SEG3(matrix));
    tcModelDlCmd(w, TCC_G_VTX4, TC_SEG5(vtx));
    tcModelDlCmd(w, TCC_G_TRI1, 0x00000A14);
    tcModelDlCmd(w, TCC_G_TRI1, 0x0000141E);
    tcModelDlCmd(w, TCC_G_ENDDL, 0);
}
#define TCC_QUAD_LIST_BYTES (6 * 8)

static void dlRecord(TcLevelWriter &w, uint32_t primary, uint32_t vtx) {
    w.u32(TC_SEG5(primary));
    w.u32(0);
    w.u32(0);
    w.u32(TC_SEG5(vtx));
    w.u16(4);
    w.u8(1);
    w.u8(0);
}

// A quad in the x-y plane at z, counter-clockwise seen from +z.
static void quadVertices(TcLevelWriter &w, int x0, int x1, int y0, int y1, int z, uint32_t rgba) {
    const int xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
    for (int i = 0; i < 4; i++) tcModelVertex(w, xs[i], ys[i], z, 0, 0, 0, rgba);
}

static void groupRecord(TcLevelWriter &w, float y, int joint, int matrix, float radius) {
    w.f32(0.0f);
    w.f32(y);
    w.f32(0.0f);
    w.u16((uint32_t)joint);
    w.u16((uint32_t)matrix);
    w.u16(0xFFFF);
    w.u16(0xFFFF);
    w.u32(0);
    w.f32(radius);
}

TcLevelFile tcGuardBodyModel(void) {
    const int nBoxes = TC_GUARD_BODY_BOXES;
    TccLayout L{CHR_BODY_FILE_SWITCHES * 4};
    // Nodes: header, pelvis group, front list, neck group, head placeholder,
    // then the boxes (the pelvis group's first, then the neck group's), then
    // the two hands (right, left).
    uint32_t N[5], B[TC_GUARD_BODY_BOXES], H[2];
    for (uint32_t &n : N) n = L.take(24);
    for (uint32_t &b : B) b = L.take(24);
    for (uint32_t &h : H) h = L.take(24);
    const uint32_t Rhdr = L.take(16), Rpelvis = L.take(28), Rfront = L.take(20), Rneck = L.take(28);
    const uint32_t Rhead = L.take(4);
    uint32_t Rbox[TC_GUARD_BODY_BOXES], Rhand[2];
    for (uint32_t &r : Rbox) r = L.take(28);
    for (uint32_t &r : Rhand) r = L.take(20);
    const uint32_t P = L.take(TCC_QUAD_LIST_BYTES), V = L.take(4 * 16);

    // Each group's children: its boxes in table order, then what it held
    // before (the pelvis group: the front list and the neck group; the neck
    // group: the head placeholder), then the pelvis group's two hands.
    std::vector<uint32_t> pelvisKids, neckKids;
    for (int i = 0; i < nBoxes; i++) (kTcGuardBodyBoxes[i].onNeck ? neckKids : pelvisKids).push_back(B[i]);
    pelvisKids.push_back(N[2]);
    pelvisKids.push_back(N[3]);
    pelvisKids.push_back(H[0]);
    pelvisKids.push_back(H[1]);
    neckKids.push_back(N[4]);
    auto sibling = [](const std::vector<uint32_t> &kids, uint32_t node, int step) -> uint32_t {
        for (size_t i = 0; i < kids.size(); i++) {
            if (kids[i] != node) continue;
            const long j = (long)i + step;
            return j < 0 || j >= (long)kids.size() ? 0 : TC_SEG5(kids[(size_t)j]);
        }
        return 0;
    };

    TcLevelWriter w;
    for (int s = 0; s < CHR_BODY_FILE_SWITCHES; s++)
        w.u32(s == CHR_BODY_HEAD_SWITCH         ? TC_SEG5(N[4])
              : s == CHR_BODY_HAT_SWITCH        ? TC_SEG5(N[3])
              : s == CHR_BODY_RIGHT_HAND_SWITCH ? TC_SEG5(H[0])
              : s == CHR_BODY_LEFT_HAND_SWITCH  ? TC_SEG5(H[1])
                                                : 0);
    w.mark("root");
    tcModelNode(w, TCM_HEADER, TC_SEG5(Rhdr), 0, 0, 0, TC_SEG5(N[1]));
    tcModelNode(w, TCM_GROUP, TC_SEG5(Rpelvis), TC_SEG5(N[0]), 0, 0, TC_SEG5(pelvisKids.front()));
    tcModelNode(w, TCM_DL, TC_SEG5(Rfront), TC_SEG5(N[1]), sibling(pelvisKids, N[2], 1), sibling(pelvisKids, N[2], -1),
                0);
    tcModelNode(w, TCM_GROUP, TC_SEG5(Rneck), TC_SEG5(N[1]), sibling(pelvisKids, N[3], 1),
                sibling(pelvisKids, N[3], -1), TC_SEG5(neckKids.front()));
    w.mark("head_node");
    tcModelNode(w, TCM_HEAD, TC_SEG5(Rhead), TC_SEG5(N[3]), 0, sibling(neckKids, N[4], -1), 0);
    for (int i = 0; i < nBoxes; i++) {
        const std::vector<uint32_t> &kids = kTcGuardBodyBoxes[i].onNeck ? neckKids : pelvisKids;
        tcModelNode(w, TCM_BBOX, TC_SEG5(Rbox[i]), TC_SEG5(kTcGuardBodyBoxes[i].onNeck ? N[3] : N[1]),
                    sibling(kids, B[i], 1), sibling(kids, B[i], -1), 0);
    }
    for (int hand = 0; hand < 2; hand++)
        tcModelNode(w, TCM_GROUPSIMPLE, TC_SEG5(Rhand[hand]), TC_SEG5(N[1]), sibling(pelvisKids, H[hand], 1),
                    sibling(pelvisKids, H[hand], -1), 0);
    // Header: anim part 0, matrix 0, first group, radius, rw index, reserved.
    w.u16(0);
    w.u16(0);
    w.u32(TC_SEG5(N[1]));
    w.f32(CHR_TESTBODY_RADIUS);
    w.u16(0);
    w.u16(0);
    groupRecord(w, 0.0f, 1, 0, CHR_TESTBODY_RADIUS);
    dlRecord(w, P, V);
    groupRecord(w, (float)CHR_TESTBODY_NECK_Y, 4, 1, 200.0f);
    w.u16(0); // head placeholder: rw index, two bytes
    w.u8(0);
    w.u8(0);
    // Boxes: the part number, then x, y and z bounds.
    for (const TcGuardBodyBox &b : kTcGuardBodyBoxes) {
        w.u32((uint32_t)b.part);
        w.f32(b.xmin);
        w.f32(b.xmax);
        w.f32(b.ymin);
        w.f32(b.ymax);
        w.f32(-TC_GUARD_BOX_HALF_DEPTH);
        w.f32(TC_GUARD_BOX_HALF_DEPTH);
    }
    // Hands: an offset from the pelvis, its matrix (3 right, 4 left, after
    // the head's), a spare half-word and the radius.
    for (int hand = 0; hand < 2; hand++) {
        w.f32((float)(hand ? CHR_TESTBODY_HAND_X : -CHR_TESTBODY_HAND_X));
        w.f32((float)CHR_TESTBODY_HAND_Y);
        w.f32((float)CHR_TESTBODY_HAND_Z);
        w.u16((uint32_t)(TC_GUARD_HAND_MATRIX + hand));
        w.u16(0);
        w.f32(TC_GUARD_HAND_RADIUS);
    }
    quadList(w, V, 0);
    quadVertices(w, -CHR_TESTBODY_HALF_WIDTH, CHR_TESTBODY_HALF_WIDTH, 0, CHR_TESTBODY_HEIGHT, 0, CHR_TESTBODY_RGBA);
    if (w.pos() != L.next) return TcLevelFile{};
    return w.finish();
}

TcLevelFile tcGuardHeadModel(void) {
    TccLayout L{CHR_HEAD_FILE_SWITCHES * 4};
    uint32_t N[6];
    for (uint32_t &n : N) n = L.take(24);
    const uint32_t Rgroup = L.take(28), Rface = L.take(20), Rsw0 = L.take(8), Rglasses = L.take(20);
    const uint32_t Rsw1 = L.take(8), Rhair = L.take(20);
    uint32_t P[3], V[3];
    for (uint32_t &p : P) p = L.take(TCC_QUAD_LIST_BYTES);
    for (uint32_t &v : V) v = L.take(4 * 16);

    TcLevelWriter w;
    w.u32(TC_SEG5(N[2])); // switch 0: the sunglasses
    w.u32(TC_SEG5(N[4])); // switch 1: the hair
    w.mark("root");
    tcModelNode(w, TCM_GROUP, TC_SEG5(Rgroup), 0, 0, 0, TC_SEG5(N[1]));
    tcModelNode(w, TCM_DL, TC_SEG5(Rface), TC_SEG5(N[0]), TC_SEG5(N[2]), 0, 0);
    tcModelNode(w, TCM_SWITCH, TC_SEG5(Rsw0), TC_SEG5(N[0]), TC_SEG5(N[4]), TC_SEG5(N[1]), TC_SEG5(N[3]));
    tcModelNode(w, TCM_DL, TC_SEG5(Rglasses), TC_SEG5(N[2]), 0, 0, 0);
    tcModelNode(w, TCM_SWITCH, TC_SEG5(Rsw1), TC_SEG5(N[0]), 0, TC_SEG5(N[2]), TC_SEG5(N[5]));
    tcModelNode(w, TCM_DL, TC_SEG5(Rhair), TC_SEG5(N[4]), 0, 0, 0);
    groupRecord(w, 0.0f, 4, 2, CHR_TESTHEAD_RADIUS);
    dlRecord(w, P[0], V[0]);
    w.u32(TC_SEG5(N[3])); // switch: controls, rw index, reserved
    w.u16(0);
    w.u16(0);
    dlRecord(w, P[1], V[1]);
    w.u32(TC_SEG5(N[5]));
    w.u16(0);
    w.u16(0);
    dlRecord(w, P[2], V[2]);
    for (int i = 0; i < 3; i++) quadList(w, V[i], 2);
    quadVertices(w, -80, 80, 0, 200, 0, TC_GUARD_HEAD_FACE_RGBA);
    quadVertices(w, -70, 70, 110, 150, 10, TC_GUARD_HEAD_GLASSES_RGBA);
    quadVertices(w, -90, 90, 180, 240, 5, TC_GUARD_HEAD_HAIR_RGBA);
    if (w.pos() != L.next) return TcLevelFile{};
    return w.finish();
}

void tcGuardBodyModelBytes(std::vector<uint8_t> &out) { out = tcGuardBodyModel().be; }
void tcGuardHeadModelBytes(std::vector<uint8_t> &out) { out = tcGuardHeadModel().be; }

static_assert(TC_CDATA_HATS + CHR_HAT_TABLE_BYTES == TC_CDATA_HATS_END && TC_CDATA_HATS_END <= TC_CDATA_NAMEPOOL,
              "the hat table lies below the file names");

void tcWriteHatTable(uint8_t *cdata, size_t size) {
    if (TC_CDATA_HATS + CHR_HAT_TABLE_BYTES > size) return;
    auto put = [&](int row, const float *v) {
        for (int k = 0; k < CHR_HAT_ROW_FLOATS; k++) {
            uint32_t bits;
            memcpy(&bits, &v[k], 4);
            tcPut32(cdata + TC_CDATA_HATS + (size_t)row * CHR_HAT_ROW_BYTES + 4 * (size_t)k, bits);
        }
    };
    for (int r = 0; r < CHR_HAT_ROWS; r++) put(r, kChrHatAsModelled);
    put(CHR_HAT_TELLING_BERET_ROW, kChrHatTellingBeret);
    put(CHR_HAT_TELLING_CAP_ROW, kChrHatAsModelled);
    for (const TcHatRow &h : kTcHatRows) put((h.head - CHR_HAT_HEAD_FIRST) * CHR_HAT_KINDS + h.kind, h.v);
}
