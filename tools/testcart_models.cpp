// The body and head models of the test cartridge (see testcart_models.h).
#include "testcart_models.h"

#include <string.h>


#define TCB_G_MTX_LOAD 0x01020040u // model view, load, no push
// An instance's matrix i: segment 3 holds the instance's matrices.
#define TC_SEG3(i) (0x03000000u | (uint32_t)(i) * 64u)
#define TCB_G_VTX 0x04000000u
#define TCB_G_TRI1 0xBF000000u
#define TCB_G_TEXCOMPACT 0xC0000000u
#define TCB_G_PIPESYNC 0xE7000000u
#define TCB_G_ENDDL 0xB8000000u

uint32_t tcEmbedBytes(int depth) { return (((uint32_t)(TC_EMBED_W * TC_EMBED_H) << depth) / 2 + 3) & ~3u; }

// Texel i of the embedded texture of the depth: 4- and 8-bit texels are
// bytes (two 4-bit texels a byte), 16- and 32-bit ones integers.
uint32_t tcEmbedTexel(int depth, int i) {
    switch (depth) {
    case 0: return (uint32_t)(0x10 + i * 0x11) & 0xFF; // a byte of two texels
    case 1: return (uint32_t)(0x20 + i) & 0xFF;
    case 2: return 0xA100u + (uint32_t)i * 0x0102u;
    default: return 0xC0D0E000u + (uint32_t)i * 0x01020304u;
    }
}

static void embedTexture(TcLevelWriter &w, int depth) {
    const uint32_t bytes = tcEmbedBytes(depth);
    const uint32_t unit = depth == 2 ? 2 : depth == 3 ? 4 : 1;
    for (uint32_t i = 0; i < bytes / unit; i++) {
        const uint32_t v = tcEmbedTexel(depth, (int)i);
        if (unit == 1) w.u8(v);
        if (unit == 2) w.u16(v);
        if (unit == 4) w.u32(v);
    }
}

// A display list: a compact texture command (its texture scale must be in
// force when the vertices load), four vertices into slots 0 to 3, two
// triangles (0 1 2 and 0 2 3).
static void texturedList(TcLevelWriter &w, uint32_t vtx, uint32_t texnum) {
    tcModelDlCmd(w, TCB_G_TEXCOMPACT, texnum);
    tcModelDlCmd(w, TCB_G_VTX | 0x300040, TC_SEG5(vtx));
    tcModelDlCmd(w, TCB_G_TRI1, 0x00000A14);
    tcModelDlCmd(w, TCB_G_TRI1, 0x0000141E);
    tcModelDlCmd(w, TCB_G_ENDDL, 0);
}
#define TC_TEXTURED_LIST_BYTES (5 * 8)

// A display-list record: primary, no secondary, base, four vertices, type 1.
static void dlRecord(TcLevelWriter &w, uint32_t primary, uint32_t secondary, uint32_t vtx) {
    w.u32(TC_SEG5(primary));
    w.u32(secondary ? TC_SEG5(secondary) : 0);
    w.u32(0);
    w.u32(TC_SEG5(vtx));
    w.u16(4);
    w.u8(1);
    w.u8(0);
}

static void quad(TcLevelWriter &w, int base) {
    for (int i = 0; i < 4; i++) tcModelVertex(w, base + i * 10, base, -i * 5, 0, i * 32, i * 16, 0xFF804000u + (uint32_t)i);
}

// The pelvis's face: a square around the joint facing +z, counter-clockwise,
// its texture coordinates spanning texels 0 to TC_BODY_FACE_TEXELS so that
// the joint falls on the centre of a texel.
static void pelvisFace(TcLevelWriter &w) {
    static const int corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    const int h = TC_BODY_FACE_HALF, st = TC_BODY_FACE_TEXELS * 32;
    for (int i = 0; i < 4; i++) {
        tcModelVertex(w, corner[i][0] * h, corner[i][1] * h, 0, 0, corner[i][0] > 0 ? st : 0,
                      corner[i][1] > 0 ? st : 0, TC_BODY_FACE_RGBA);
    }
}

// Fields the conversion leaves alone or rearranges, written so that the
// converted file holds the intended values in this platform's order.
static void keptLe32(TcLevelWriter &w, uint32_t v) {
    const uint8_t b[4] = {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
    w.keepBytes(b, 4);
}
static void keptF32(TcLevelWriter &w, float v) {
    uint32_t bits;
    memcpy(&bits, &v, 4);
    keptLe32(w, bits);
}
// A float in a place the conversion swaps as two 16-bit halves.
static void halvesF32(TcLevelWriter &w, float v) {
    uint32_t bits;
    memcpy(&bits, &v, 4);
    w.pair32(bits << 16 | bits >> 16, bits);
}
static void keptVertex(TcLevelWriter &w, int x, int y, int z, int s, int t) {
    keptLe32(w, (uint32_t)(uint16_t)x | (uint32_t)(uint16_t)y << 16);
    keptLe32(w, (uint32_t)(uint16_t)z);
    keptLe32(w, (uint32_t)(uint16_t)s | (uint32_t)(uint16_t)t << 16);
    keptLe32(w, 0xFFFFFFFFu);
}

// A sphere record (the conversion treats it like a group record: the second
// and third position floats as 16-bit halves, the last float not at all).
static void sphereRecord(TcLevelWriter &w, const TcSphere &s, uint32_t other) {
    w.s32(s.part);
    w.f32(s.radius * s.radius);
    w.f32(s.x);
    halvesF32(w, s.y);
    halvesF32(w, s.z);
    w.u32(other);
    w.f32(s.scale1);
    keptF32(w, s.scale2);
}

// The tube's item strings: entry 0 an image, a vertex run and two triangles;
// entry 1 no image, a shorter run and one triangle.
static const uint8_t kTubeItems0[] = {2, 0, 1, 4, 0, 0, 3, 0, 1, 2, 3, 1, 2, 3};
static const uint8_t kTubeItems1[] = {2, 255, 1, 3, 4, 0, 3, 0, 1, 2};

TcLevelFile tcBodyModel(void) {
    TcLayout L{(TC_BODY_SWITCHES + 3 * TC_BODY_TEXTURES) * 4};
    uint32_t N[21];
    for (uint32_t &n : N) n = L.take(24);
    const uint32_t Rhdr = L.take(16), Rpelvis = L.take(28), Rdl = L.take(20), Rlod = L.take(16), Rprim = L.take(16);
    const uint32_t Rsw = L.take(8), Rswdl = L.take(20), Rbsp = L.take(36), Rleft = L.take(20), Rright = L.take(20);
    const uint32_t Rneck = L.take(28), Rhead = L.take(4), Rcoll = L.take(32), Rtube = L.take(432);
    const uint32_t Rbox = L.take(28), Rflash = L.take(40), Rshadow = L.take(32);
    uint32_t Rsphere[TC_BODY_SPHERES];
    for (uint32_t &r : Rsphere) r = L.take(32);
    const uint32_t TubeKids = L.take(TC_BODY_TUBE_ENTRIES * 8), TubeV = L.take(TC_BODY_TUBE_VERTICES * 16);
    const uint32_t Items0 = L.take(sizeof kTubeItems0), Items1 = L.take(sizeof kTubeItems1);
    const uint32_t Row0 = TC_BODY_SWITCHES * 4;
    const uint32_t P1 = L.take(TC_TEXTURED_LIST_BYTES), S1 = L.take(2 * 8), P2 = L.take(TC_TEXTURED_LIST_BYTES);
    const uint32_t P3 = L.take(TC_TEXTURED_LIST_BYTES), P4 = L.take(TC_TEXTURED_LIST_BYTES);
    const uint32_t P5 = L.take(TC_TEXTURED_LIST_BYTES), P6 = L.take(2 * 8);
    const uint32_t V1 = L.take(4 * 16), V2 = L.take(TC_BODY_QUADS * 4 * 16), VC = L.take(2 * 16), CV = L.take(TC_BODY_COLL_VERTICES * 16);
    const uint32_t U = L.take(4);
    uint32_t E[4];
    for (int d = 0; d < 4; d++) E[d] = L.take(tcEmbedBytes(d));
    static const uint32_t dlTex[2] = TC_BODY_DL_TEXNUMS;

    TcLevelWriter w;
    w.u32(TC_SEG5(N[5])); // switch 0: the switch node
    // Texture rows: number or embedded link, width, height, levels, format,
    // depth, S and T flags, pad.
    w.u32(TC_BODY_TEXNUM);
    const uint8_t cartRow[8] = {32, 32, 1, 0, 2, 0, 0, 0};
    w.keepBytes(cartRow, 8);
    for (int d = 0; d < 4; d++) {
        w.mark(d == 0 ? "embed_row0" : d == 1 ? "embed_row1" : d == 2 ? "embed_row2" : "embed_row3");
        w.u32(TC_SEG5(E[d]));
        const uint8_t row[8] = {TC_EMBED_W, TC_EMBED_H, 1, 0, (uint8_t)d, 0, 0, 0};
        w.keepBytes(row, 8);
    }

    w.mark("root");
    // Nodes: opcode, data, parent, next, prev, child.
    tcModelNode(w, TCM_HEADER, TC_SEG5(Rhdr), 0, 0, 0, TC_SEG5(N[1]));
    tcModelNode(w, TCM_GROUP, TC_SEG5(Rpelvis), TC_SEG5(N[0]), 0, 0, TC_SEG5(N[2]));
    tcModelNode(w, TCM_DL, TC_SEG5(Rdl), TC_SEG5(N[1]), TC_SEG5(N[3]), 0, 0);
    tcModelNode(w, TCM_LOD, TC_SEG5(Rlod), TC_SEG5(N[1]), TC_SEG5(N[5]), TC_SEG5(N[2]), 0);
    tcModelNode(w, TCM_DLPRIMARY, TC_SEG5(Rprim), TC_SEG5(N[3]), 0, 0, 0);
    // A switch's Controls is also its Child, so the file's own walk reaches it.
    tcModelNode(w, TCM_SWITCH, TC_SEG5(Rsw), TC_SEG5(N[1]), TC_SEG5(N[7]), TC_SEG5(N[3]), TC_SEG5(N[6]));
    tcModelNode(w, TCM_DL, TC_SEG5(Rswdl), TC_SEG5(N[5]), 0, 0, 0);
    // A BSP's halves are also its children, left then right.
    tcModelNode(w, TCM_BSP, TC_SEG5(Rbsp), TC_SEG5(N[1]), TC_SEG5(N[10]), TC_SEG5(N[5]), TC_SEG5(N[8]));
    tcModelNode(w, TCM_DL, TC_SEG5(Rleft), TC_SEG5(N[7]), TC_SEG5(N[9]), 0, 0);
    tcModelNode(w, TCM_DL, TC_SEG5(Rright), TC_SEG5(N[7]), 0, TC_SEG5(N[8]), 0);
    tcModelNode(w, TCM_GROUP, TC_SEG5(Rneck), TC_SEG5(N[1]), TC_SEG5(N[12]), TC_SEG5(N[7]), TC_SEG5(N[11]));
    tcModelNode(w, TCM_HEAD, TC_SEG5(Rhead), TC_SEG5(N[10]), 0, 0, 0);
    w.mark("coll_node");
    tcModelNode(w, TCM_DLCOLLISION, TC_SEG5(Rcoll), TC_SEG5(N[1]), TC_SEG5(N[13]), TC_SEG5(N[10]), 0);
    tcModelNode(w, TCM_OP07, TC_SEG5(Rtube), TC_SEG5(N[1]), TC_SEG5(N[14]), TC_SEG5(N[12]), 0);
    // The hit volumes, the flash and the shadow: more children of the pelvis.
    tcModelNode(w, TCM_BBOX, TC_SEG5(Rbox), TC_SEG5(N[1]), TC_SEG5(N[15]), TC_SEG5(N[13]), 0);
    static const TcSphere spheres[TC_BODY_SPHERES] = TC_BODY_SPHERE_ROWS;
    for (int k = 0; k < TC_BODY_SPHERES; k++) {
        tcModelNode(w, TCM_OP17 | spheres[k].flags, TC_SEG5(Rsphere[k]), TC_SEG5(N[1]), TC_SEG5(N[16 + k]),
                    TC_SEG5(N[14 + k]), 0);
    }
    tcModelNode(w, TCM_GUNFIRE, TC_SEG5(Rflash), TC_SEG5(N[1]), TC_SEG5(N[20]), TC_SEG5(N[18]), 0);
    tcModelNode(w, TCM_SHADOW, TC_SEG5(Rshadow), TC_SEG5(N[1]), 0, TC_SEG5(N[19]), 0);

    // Header: anim part 0, matrix 0, first group, a radius of 30 as the
    // group halves, rw index, reserved.
    w.mark("header_record");
    w.u16(0);
    w.u16(0);
    w.u32(TC_SEG5(N[1]));
    w.f32(30.0f);
    w.u16(0);
    w.u16(0);
    // Pelvis: origin, joint 1, matrices 0, -1, -1, no child group, radius 20.
    w.f32(0.0f);
    w.f32(100.0f);
    w.f32(0.0f);
    w.u16(1);
    w.u16(0);
    w.u16(0xFFFF);
    w.u16(0xFFFF);
    w.u32(0);
    w.f32(20.0f);
    dlRecord(w, P1, S1, V1);
    // LOD: distances, Affects, rw index, reserved.
    w.f32(0.0f);
    w.f32(1000.0f);
    w.u32(TC_SEG5(N[4]));
    w.u16(0);
    w.u16(0);
    // Primary list: quads (groups of four vertices), vertices, primary, base.
    w.u32(TC_BODY_QUADS);
    w.u32(TC_SEG5(V2));
    w.u32(TC_SEG5(P2));
    w.u32(0);
    // Switch: Controls, rw index, reserved.
    w.u32(TC_SEG5(N[6]));
    w.u16(0);
    w.u16(0);
    // The switch's list, the BSP's two lists: shared vertices.
    const uint32_t lists[3] = {P3, P4, P5};
    for (int i = 0; i < 3; i++) {
        if (i == 1) {
            // BSP (between the switch's record and its halves' records):
            // point, vector, left, right, mode, rw index.
            for (int k = 0; k < 6; k++) w.f32(k == 4 ? 1.0f : 0.0f);
            w.u32(TC_SEG5(N[8]));
            w.u32(TC_SEG5(N[9]));
            w.u16(0);
            w.u16(0);
        }
        dlRecord(w, lists[i], 0, V1);
    }
    // Neck: origin, joint 4, matrix 1.
    w.f32(0.0f);
    w.f32(40.0f);
    w.f32(0.0f);
    w.u16(4);
    w.u16(1);
    w.u16(0xFFFF);
    w.u16(0xFFFF);
    w.u32(0);
    w.f32(12.0f);
    // Head placeholder: rw index, two bytes that stay.
    w.u16(0);
    w.u8(0);
    w.u8(0);
    // Collision list: primary, secondary, vertices, counts, collision
    // vertices, point usage, type, rw index, base.
    w.u32(TC_SEG5(P6));
    w.u32(0);
    w.u32(TC_SEG5(VC));
    w.u16(2);
    w.u16(TC_BODY_COLL_VERTICES);
    w.u32(TC_SEG5(CV));
    w.u32(TC_SEG5(U));
    w.u16(2);
    w.u16(0);
    w.u32(0);
    // Tube: its two end joints, child entries, vertices, images (the texture
    // table), the view table naming entries 0 and 1 in turn, rw index, base.
    w.u32(TC_SEG5(N[1]));
    w.u32(TC_SEG5(N[10]));
    w.u32(TC_BODY_TUBE_ENTRIES);
    w.u32(TC_SEG5(TubeKids));
    w.u32(TC_SEG5(TubeV));
    w.u32(TC_SEG5(Row0));
    for (int k = 0; k < 100; k++) w.u32(0x01000100u);
    w.u16(0);
    w.u16(0);
    w.u32(0);
    // Box: part, then x, y and z bounds around the pelvis.
    w.u32(TC_BODY_BOX_PART);
    const float bounds[6] = TC_BODY_BOX_BOUNDS;
    for (float b : bounds) w.f32(b);
    // Flash: offset, size, image (texture row 0), scale, rw index, base.
    w.f32(0.0f);
    w.f32(10.0f);
    w.f32(20.0f);
    for (int k = 0; k < 3; k++) w.f32(8.0f);
    w.u32(TC_SEG5(Row0));
    w.f32(1.0f);
    w.u16(0);
    w.u16(0);
    w.u32(0);
    // Shadow: position, half sizes, image (texture row 0), the header node,
    // scale, base.
    w.f32(0.0f);
    w.f32(0.0f);
    w.f32(TC_BODY_SHADOW_HALF_X);
    w.f32(TC_BODY_SHADOW_HALF_Z);
    w.u32(TC_SEG5(Row0));
    w.u32(TC_SEG5(N[0]));
    w.f32(1.0f);
    w.u32(0);
    for (int k = 0; k < TC_BODY_SPHERES; k++)
        sphereRecord(w, spheres[k], spheres[k].flags == TC_SPHERE_MIDPOINT ? TC_SEG5(N[10]) : 0);
    // The tube's entries, vertices and item strings: the conversion leaves
    // them as stored, so they are stored in this platform's order.
    w.mark("tube_entries");
    const uint32_t items[TC_BODY_TUBE_ENTRIES] = {Items0, Items1};
    const uint8_t counts[TC_BODY_TUBE_ENTRIES] = {4, 3};
    for (int k = 0; k < TC_BODY_TUBE_ENTRIES; k++) {
        keptLe32(w, counts[k]);
        keptLe32(w, TC_SEG5(items[k]));
    }
    for (int k = 0; k < TC_BODY_TUBE_VERTICES; k++) keptVertex(w, 10 * k, 5 * k, -k, 16 * k, 8 * k);
    w.keepBytes(kTubeItems0, sizeof kTubeItems0);
    w.keepBytes(kTubeItems1, sizeof kTubeItems1);

    w.mark("dl_p1");
    texturedList(w, V1, dlTex[0]);
    tcModelDlCmd(w, TCB_G_PIPESYNC, 0); // S1
    tcModelDlCmd(w, TCB_G_ENDDL, 0);
    texturedList(w, V2, dlTex[1]); // P2
    texturedList(w, V1, dlTex[0]); // P3
    texturedList(w, V1, dlTex[1]); // P4
    texturedList(w, V1, dlTex[0]); // P5
    tcModelDlCmd(w, TCB_G_VTX | 0x100020, TC_SEG5(VC)); // P6
    tcModelDlCmd(w, TCB_G_ENDDL, 0);

    pelvisFace(w);
    for (int q = 0; q < TC_BODY_QUADS; q++) quad(w, 100 + 100 * q);
    for (int i = 0; i < 2; i++) tcModelVertex(w, i, i, i, 0, 0, 0, 0x10203040u);
    // Collision vertices: each follows a vertex of this same list.
    w.mark("coll_vertices");
    for (int i = 0; i < TC_BODY_COLL_VERTICES; i++) {
        w.u16((uint32_t)(uint16_t)(i * 7));
        w.u16(0);
        w.u16(0);
        w.u16((uint32_t)i);
        w.u32(TC_SEG5(N[12])); // the link, stored as the cartridge holds a word
        w.u16((uint32_t)((i + 1) % TC_BODY_COLL_VERTICES)); // related vertex
        w.u16(0);
    }
    w.u16(1); // point usage
    w.u16(2);
    w.mark("embedded");
    for (int d = 0; d < 4; d++) embedTexture(w, d);
    if (w.pos() != L.next) return TcLevelFile{}; // the layout above is out of step
    return w.finish();
}

TcLevelFile tcHeadModel(void) {
    TcLayout L{(TC_HEAD_SWITCHES + 3 * TC_HEAD_TEXTURES) * 4};
    uint32_t N[6];
    for (uint32_t &n : N) n = L.take(24);
    const uint32_t Rgroup = L.take(28), Rdl = L.take(20), Rsw = L.take(8), Rswdl = L.take(20), Rlod = L.take(16);
    const uint32_t Rprim = L.take(16);
    const uint32_t P1 = L.take(TC_TEXTURED_LIST_BYTES), P2 = L.take(TC_TEXTURED_LIST_BYTES);
    const uint32_t P3 = L.take(TC_TEXTURED_LIST_BYTES), V = L.take(4 * 16);

    TcLevelWriter w;
    w.mark("root");
    tcModelNode(w, TCM_GROUP, TC_SEG5(Rgroup), 0, TC_SEG5(N[4]), 0, TC_SEG5(N[1]));
    tcModelNode(w, TCM_DL, TC_SEG5(Rdl), TC_SEG5(N[0]), TC_SEG5(N[2]), 0, 0);
    tcModelNode(w, TCM_SWITCH, TC_SEG5(Rsw), TC_SEG5(N[0]), 0, TC_SEG5(N[1]), TC_SEG5(N[3]));
    tcModelNode(w, TCM_DL, TC_SEG5(Rswdl), TC_SEG5(N[2]), 0, 0, 0);
    tcModelNode(w, TCM_LOD, TC_SEG5(Rlod), 0, 0, TC_SEG5(N[0]), 0);
    tcModelNode(w, TCM_DLPRIMARY, TC_SEG5(Rprim), TC_SEG5(N[4]), 0, 0, 0);
    // Group: origin, joint 4, matrix 2, radius 10.
    w.f32(0.0f);
    w.f32(20.0f);
    w.f32(0.0f);
    w.u16(4);
    w.u16(2);
    w.u16(0xFFFF);
    w.u16(0xFFFF);
    w.u32(0);
    w.f32(10.0f);
    const uint32_t dls[2] = {P1, P2};
    for (int i = 0; i < 2; i++) {
        if (i == 1) {
            w.u32(TC_SEG5(N[3])); // switch
            w.u16(0);
            w.u16(0);
        }
        dlRecord(w, dls[i], 0, V);
    }
    w.f32(0.0f); // LOD
    w.f32(500.0f);
    w.u32(TC_SEG5(N[5]));
    w.u16(0);
    w.u16(0);
    w.u32(1); // primary list
    w.u32(TC_SEG5(V));
    w.u32(TC_SEG5(P3));
    w.u32(0);
    texturedList(w, V, 8);
    texturedList(w, V, 9);
    texturedList(w, V, 8);
    quad(w, 50);
    if (w.pos() != L.next) return TcLevelFile{};
    return w.finish();
}

void tcBodyModelBytes(std::vector<uint8_t> &out) { out = tcBodyModel().be; }
void tcHeadModelBytes(std::vector<uint8_t> &out) { out = tcHeadModel().be; }

// ---- the prop models of stage 33 ----
// A group over a bounding box and a display list that loads the model's
// matrix and draws the box's six faces in one colour.

const TcPropModel kTcPropModels[TC_PROP_MODELS] = TC_PROP_MODEL_ROWS;
const TcPropModel kTcPickModels[TC_PICK_MODELS] = {
    {TC_PICK_MODEL_MAGAZINE, {-8, 8, 0, 6, -8, 8}, TC_PICK_RGBA_MAGAZINE},
    {TC_PICK_MODEL_KEY, {-8, 8, 0, 6, -8, 8}, TC_PICK_RGBA_KEY},
    {TC_PICK_MODEL_WPPK, {-8, 8, 0, 6, -8, 8}, TC_PICK_RGBA_WPPK},
    {TC_PICK_MODEL_ARMOUR, {-8, 8, 0, 6, -8, 8}, TC_PICK_RGBA_ARMOUR},
};

const TcPropModel kTcThrownModels[TC_THROWN_MODELS] = {
    {TC_THROWN_MODEL_GRENADE, {-30, 30, 0, 60, -30, 30}, TC_THROWN_RGBA_GRENADE},
    {TC_THROWN_MODEL_ROCKET, {-15, 15, -15, 15, -120, 40}, TC_THROWN_RGBA_ROCKET},
};

const TcPropModel kTcTitleModels[TC_TITLE_MODELS] = {
    {TC_TITLE_MODEL_LEGAL, {-900, 900, -600, 600, -1, 1}, 0x203050FFu},
    {TC_TITLE_MODEL_PAVROSTA, {-600, 600, -250, 250, -60, 60}, 0x2050C0FFu},
    {TC_TITLE_MODEL_KELDAROTH, {-1100, 1100, -260, 260, -40, 40}, 0xD0B040FFu},
};

static bool tcIsTitleModel(int model) {
    for (const TcPropModel &m : kTcTitleModels)
        if (m.model == model) return true;
    return false;
}

// Stage 34's hats: the beret's box in two colours of their own.
const TcPropModel kTcCombatHats[TC_COMBAT_HATS] = {
    {TC_COMBAT_HAT_KIND3, {-100, 100, 200, 280, -100, 100}, TC_COMBAT_RGBA_HAT_KIND3},
    {TC_COMBAT_HAT_KIND5, {-100, 100, 200, 280, -100, 100}, TC_COMBAT_RGBA_HAT_KIND5},
};

const int kTcMpWeaponModels[TC_MP_WEAPON_MODELS] = TC_MP_WEAPON_MODEL_ROWS;

const TcPropModel *tcPropModel(int model) {
    static TcPropModel mpWeapons[TC_MP_WEAPON_MODELS];
    for (int i = 0; i < TC_MP_WEAPON_MODELS; i++) {
        if (kTcMpWeaponModels[i] != model) continue;
        mpWeapons[i] = {model, {-50, 50, 0, 30, -100, 100}, TC_MP_WEAPON_RGBA};
        return &mpWeapons[i];
    }
    for (const TcPropModel &m : kTcPropModels)
        if (m.model == model) return &m;
    for (const TcPropModel &m : kTcPickModels)
        if (m.model == model) return &m;
    for (const TcPropModel &m : kTcThrownModels)
        if (m.model == model) return &m;
    for (const TcPropModel &m : kTcTitleModels)
        if (m.model == model) return &m;
    for (const TcPropModel &m : kTcCombatHats)
        if (m.model == model) return &m;
    return nullptr;
}

void tcBoxGroupRecords(TcLevelWriter &w, int model, const float b[6]) {
    // Group: origin, joint 0, matrix 0, radius the box's half diagonal.
    float r = 0;
    for (int k = 0; k < 3; k++) {
        const float h = (b[2 * k + 1] - b[2 * k]) / 2;
        r += h * h;
    }
    w.f32(0.0f);
    w.f32(0.0f);
    w.f32(0.0f);
    w.u16(0);
    w.u16(0);
    w.u16(0xFFFF);
    w.u16(0xFFFF);
    w.u32(0);
    w.f32(__builtin_sqrtf(r));
    // Box: model number, then x, y and z bounds.
    w.u32((uint32_t)model);
    for (int k = 0; k < 6; k++) w.f32(b[k]);
}

void tcBoxListAndCorners(TcLevelWriter &w, uint32_t vertices, const float b[6], uint32_t rgba, int mtx,
                         bool textured) {
    static const uint8_t kFaces[12][3] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                                          {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    if (textured) tcModelDlCmd(w, TCB_G_TEXCOMPACT, TC_MODEL_WHITE_TEXNUM);
    // The matrix, from the instance's matrices (segment 3).
    tcModelDlCmd(w, TCB_G_MTX_LOAD, TC_SEG3(mtx));
    tcModelDlCmd(w, TCB_G_VTX | 0x700080, vertices);
    for (const uint8_t *f : kFaces) tcModelDlCmd(w, TCB_G_TRI1, (uint32_t)f[0] * 10 << 16 | f[1] * 10 << 8 | f[2] * 10);
    tcModelDlCmd(w, TCB_G_ENDDL, 0);
    // Corner i: x from bit 0, y from bit 1, z from bit 2.
    for (int i = 0; i < 8; i++)
        tcModelVertex(w, (int)b[i & 1], (int)b[2 + (i >> 1 & 1)], (int)b[4 + (i >> 2 & 1)], 0, 0, 0, rgba);
}

// The part number a shot reports in a model's box: a held weapon is the gun
// part and a hat the hat part, so a character's hit test can tell them from
// the body; other models carry their own number.
int tcPropHitPart(int model) {
    if (model == PROP_MODEL_SIDEARM) return TC_HIT_PART_GUN;
    if (model >= TC_HAT_MODEL_FIRST && model <= TC_HAT_MODEL_LAST) return TC_HIT_PART_HAT;
    return model;
}

// The sidearm: the box model with switch words first. Switch 0 is the
// gunfire node at the muzzle (a flash quad the renderer draws when its word
// is set), switch 2 a toggle over a flash box in front of the barrel; the
// muzzle is the box's +z end.
static TcLevelFile tcSidearmModelFile(const TcPropModel *m) {
    for (const PropModelJointRow &r : kPropModelJoints)
        if (r.model == PROP_MODEL_SIDEARM && r.switches != TC_SIDEARM_SWITCHES) return TcLevelFile{};
    TcLayout L{TC_SIDEARM_SWITCHES * 4};
    uint32_t N[6];
    for (uint32_t &n : N) n = L.take(24);
    const uint32_t Rgroup = L.take(28), Rbox = L.take(28), Rdl = L.take(20), Rfire = L.take(40), Rsw = L.take(8),
                   Rflash = L.take(20);
    const uint32_t P = L.take(TC_BOX_LIST_BYTES(true)), V = L.take(8 * 16), PF = L.take(TC_BOX_LIST_BYTES(true)),
                   VF = L.take(8 * 16);

    TcLevelWriter w;
    for (int i = 0; i < TC_SIDEARM_SWITCHES; i++)
        w.u32(i == TC_SIDEARM_GUNFIRE_SWITCH ? TC_SEG5(N[3]) : i == TC_SIDEARM_FLASH_SWITCH ? TC_SEG5(N[4]) : 0);
    w.mark("root");
    // Group over box, body list, gunfire node and flash toggle (over its box).
    tcModelNode(w, TCM_GROUP, TC_SEG5(Rgroup), 0, 0, 0, TC_SEG5(N[1]));
    tcModelNode(w, TCM_BBOX, TC_SEG5(Rbox), TC_SEG5(N[0]), TC_SEG5(N[2]), 0, 0);
    tcModelNode(w, TCM_DL, TC_SEG5(Rdl), TC_SEG5(N[0]), TC_SEG5(N[3]), TC_SEG5(N[1]), 0);
    tcModelNode(w, TCM_GUNFIRE, TC_SEG5(Rfire), TC_SEG5(N[0]), TC_SEG5(N[4]), TC_SEG5(N[2]), 0);
    tcModelNode(w, TCM_SWITCH, TC_SEG5(Rsw), TC_SEG5(N[0]), 0, TC_SEG5(N[3]), TC_SEG5(N[5]));
    tcModelNode(w, TCM_DL, TC_SEG5(Rflash), TC_SEG5(N[4]), 0, 0, 0);
    const float *b = m->bounds;
    tcBoxGroupRecords(w, tcPropHitPart(PROP_MODEL_SIDEARM), b);
    // The body's list as every box model's (type 1); the flash's in vertex
    // colour (type 0), bright whatever texture is loaded.
    auto dlRecord = [&](uint32_t list, uint32_t verts, int type) {
        w.u32(TC_SEG5(list));
        w.u32(0);
        w.u32(0);
        w.u32(TC_SEG5(verts));
        w.u16(8);
        w.u8((uint32_t)type);
        w.u8(0);
    };
    dlRecord(P, V, 1);
    // Gunfire: offset, size, no image, scale, rw index, reserved, base.
    const float muzzle[3] = {0.0f, (b[2] + b[3]) / 2, b[5]};
    for (float v : muzzle) w.f32(v);
    for (int k = 0; k < 3; k++) w.f32(TC_SIDEARM_FLASH_SIZE);
    w.u32(0);
    w.f32(TC_SIDEARM_FLASH_SIZE / 2);
    w.u16(0);
    w.u16(0);
    w.u32(0);
    // Toggle: the flash box it shows, rw index, reserved.
    w.u32(TC_SEG5(N[5]));
    w.u16(0);
    w.u16(0);
    dlRecord(PF, VF, 0);
    tcBoxListAndCorners(w, TC_SEG5(V), b, m->rgba);
    const float h = TC_SIDEARM_FLASH_SIZE / 2;
    const float fb[6] = {-h, h, muzzle[1] - h, muzzle[1] + h, b[5], b[5] + TC_SIDEARM_FLASH_SIZE};
    tcBoxListAndCorners(w, TC_SEG5(VF), fb, TC_SIDEARM_RGBA_FLASH);
    if (w.pos() != L.next) return TcLevelFile{};
    return w.finish();
}

TcLevelFile tcPropModelFile(int model) {
    const TcPropModel *m = tcPropModel(model);
    if (!m) return TcLevelFile{};
    if (model == PROP_MODEL_SIDEARM) return tcSidearmModelFile(m);
    // The crate's list is a collision list: it draws the vertices its
    // instance holds (segment 4), so damage can char and crush them.
    const bool collision = model == TC_DAM_MODEL_BOX;
    TcLayout L{0};
    uint32_t N[3];
    for (uint32_t &n : N) n = L.take(24);
    const uint32_t Rgroup = L.take(28), Rbox = L.take(28), Rdl = L.take(collision ? 32 : 20);
    const bool title = tcIsTitleModel(model);
    const uint32_t P = L.take(TC_BOX_LIST_BYTES(!title)), V = L.take(8 * 16);

    TcLevelWriter w;
    w.mark("root");
    tcModelNode(w, TCM_GROUP, TC_SEG5(Rgroup), 0, 0, 0, TC_SEG5(N[1]));
    tcModelNode(w, TCM_BBOX, TC_SEG5(Rbox), TC_SEG5(N[0]), TC_SEG5(N[2]), 0, 0);
    tcModelNode(w, collision ? TCM_DLCOLLISION : TCM_DL, TC_SEG5(Rdl), TC_SEG5(N[0]), 0, TC_SEG5(N[1]), 0);
    const float *b = m->bounds;
    tcBoxGroupRecords(w, tcPropHitPart(model), b);
    if (collision) {
        // Collision record: primary, no secondary, eight vertices, no
        // collision vertices or point usage, type 1, rw index, base.
        w.u32(TC_SEG5(P));
        w.u32(0);
        w.u32(TC_SEG5(V));
        w.u16(8);
        w.u16(0);
        w.u32(0);
        w.u32(0);
        w.u16(1);
        w.u16(0);
        w.u32(0);
    } else {
        // Display-list record: primary, no secondary, base, eight vertices,
        // its type. The title's page and logos have no texture: their lists
        // are type 0, drawn in vertex colour (type 1 would multiply by a
        // texel nothing loaded).
        w.u32(TC_SEG5(P));
        w.u32(0);
        w.u32(0);
        w.u32(TC_SEG5(V));
        w.u16(8);
        w.u8(title ? 0 : 1);
        w.u8(0);
    }
    tcBoxListAndCorners(w, collision ? TC_SEG4(0) : TC_SEG5(V), b, m->rgba, 0, !title);
    if (w.pos() != L.next) return TcLevelFile{};
    return w.finish();
}

void tcPropModelBytes(int model, std::vector<uint8_t> &out) { out = tcPropModelFile(model).be; }
