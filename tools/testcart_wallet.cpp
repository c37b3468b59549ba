// The folder model on the test cartridge (see testcart_wallet.h).
#include "testcart_wallet.h"

#include "testcart_models.h"

#include <math.h>

#define TCF_MTX_LOAD 0x01020040u // model view, load, no push
#define TCF_SEG3(i) (0x03000000u | (uint32_t)(i) * 64u)
#define TCF_VTX 0x04000000u
#define TCF_TRI1 0xBF000000u
#define TCF_ENDDL 0xB8000000u
#define TCF_NODE 24u
#define TCF_GROUP 28u
#define TCF_BOX 28u
#define TCF_DLREC 20u
#define TCF_SWITCH 8u
#define TCF_BOX_LIST ((3u + 12u) * 8u)
#define TCF_BOX_VERTICES (8u * 16u)
#define TCF_QUAD_LIST (5u * 8u)
#define TCF_QUAD_VERTICES (4u * 16u)
#define TCF_COLLREC 32u
#define TCF_PICS_LIST ((3u * TC_WALLET_PICS + 2u) * 8u)
#define TCF_PICS_VERTICES (4u * TC_WALLET_PICS * 16u)
// The close-up camera of folder 0: the model is scaled by this, lies this
// far in front of the eye, whose height above the model's origin is the
// lift; the projection's scale in pixels per unit of x or y over depth.
#define TCF_CLOSEUP_SCALE 0.25f
#define TCF_CLOSEUP_DIST 700.0f
#define TCF_CLOSEUP_LIFT 190.0f
#define TCF_PROJ_SCALE 285.788f
// The model number its box record gives.
#define TCF_BOX_MODEL 0
// The lists' render type: none.
#define TCF_UNTEXTURED_TYPE 0

namespace {

// A list of type 0: it brings no texture of its own, so it takes no render
// set-up and draws in the folder menus' vertex-colour state. (Type 1
// modulates by texel 0, which would colour the folder with whatever texture
// was loaded last: the desk backdrop's last row, a font glyph.)
void dlRecord(TcLevelWriter &w, uint32_t list, uint32_t vertices, uint32_t count) {
    w.u32(TC_SEG5(list));
    w.u32(0);
    w.u32(0);
    w.u32(TC_SEG5(vertices));
    w.u16(count);
    w.u8(TCF_UNTEXTURED_TYPE);
    w.u8(0);
}

// Switch k's quad: a cell of a seven-column grid over the cover, one unit in
// front of it.
void quadCorners(int k, int out[4]) {
    static const float b[6] = WALLETJARN_BOUNDS;
    const float cellW = (b[1] - b[0]) / TC_WALLET_COLUMNS;
    const float cellH = (b[3] - b[2]) / TC_WALLET_COLUMNS;
    const int col = k % TC_WALLET_COLUMNS, row = k / TC_WALLET_COLUMNS;
    out[0] = (int)(b[0] + col * cellW + 40);  // x0
    out[1] = (int)(b[0] + (col + 1) * cellW - 40);  // x1
    out[3] = (int)(b[3] - row * cellH - 30);  // y1
    out[2] = (int)(b[3] - (row + 1) * cellH + 30);  // y0
}

// The model point one unit in front of the cover that folder 0's close-up
// shows at screen (sx, sy).
void picCorner(int sx, int sy, int out[2]) {
    const float depth = TCF_CLOSEUP_DIST - TCF_CLOSEUP_SCALE;
    out[0] = (int)lroundf((float)(sx - 220) * depth / TCF_PROJ_SCALE / TCF_CLOSEUP_SCALE);
    out[1] = (int)lroundf(((float)(165 - sy) * depth / TCF_PROJ_SCALE + TCF_CLOSEUP_LIFT) / TCF_CLOSEUP_SCALE);
}

void picsRecord(TcLevelWriter &w, uint32_t list, uint32_t vertices) {
    w.u32(TC_SEG5(list));
    w.u32(0);
    w.u32(TC_SEG5(vertices));
    w.u16(4 * TC_WALLET_PICS);
    w.u16(0);
    w.u32(0);
    w.u32(0);
    w.u16(TCF_UNTEXTURED_TYPE);
    w.u16(0);
    w.u32(0);
}

void picsListAndVertices(TcLevelWriter &w) {
    tcModelDlCmd(w, TCF_MTX_LOAD, TCF_SEG3(0));
    for (int m = 0; m < TC_WALLET_PICS; m++) {
        tcModelDlCmd(w, TCF_VTX | 0x300040, TC_SEG4(m * 64));
        tcModelDlCmd(w, TCF_TRI1, 0u << 16 | 10u << 8 | 20u);
        tcModelDlCmd(w, TCF_TRI1, 0u << 16 | 20u << 8 | 30u);
    }
    tcModelDlCmd(w, TCF_ENDDL, 0);
    const uint32_t rgba = TC_WALLET_QUAD_RGBA(TC_WALLET_PICS_SHOWN_BY);
    for (int m = 0; m < TC_WALLET_PICS; m++) {
        int box[4], tl[2], br[2];
        tcWalletPicScreenBox(m, box);
        picCorner(box[0], box[1], tl);
        picCorner(box[2], box[3], br);
        tcModelVertex(w, tl[0], br[1], 1, 0, 0, 0, rgba);
        tcModelVertex(w, br[0], br[1], 1, 0, 0, 0, rgba);
        tcModelVertex(w, br[0], tl[1], 1, 0, 0, 0, rgba);
        tcModelVertex(w, tl[0], tl[1], 1, 0, 0, 0, rgba);
    }
}

} // namespace

void tcWalletPicScreenBox(int mission, int box[4]) {
    static const int kX[] = TC_WALLET_PIC_CELL_X, kY[] = TC_WALLET_PIC_CELL_Y;
    const int x = kX[mission % 5], y = kY[mission / 5 % 4];
    box[0] = x - TC_WALLET_PIC_HALF;
    box[1] = y - TC_WALLET_PIC_HALF;
    box[2] = x + TC_WALLET_PIC_HALF;
    box[3] = y + TC_WALLET_PIC_HALF;
}

// Nodes: 0 the root joint; 1 its box; 2 the cover; 3-45 the switches; 46-88
// each switch's quad (switch 20's the mission pictures' collision list, which switch
// entry 21 names; switch 21's own quad is linked to nothing).
TcLevelFile tcWalletModel(void) {
    static const float kBounds[6] = WALLETJARN_BOUNDS;
    const int n = WALLETJARN_SWITCHES;
    TcLayout L{(uint32_t)n * 4};
    uint32_t N[3 + 2 * WALLETJARN_SWITCHES];
    for (uint32_t &x : N) x = L.take(TCF_NODE);
    const uint32_t Rroot = L.take(TCF_GROUP), Rbox = L.take(TCF_BOX), Rcover = L.take(TCF_DLREC);
    uint32_t Rsw[WALLETJARN_SWITCHES], Rquad[WALLETJARN_SWITCHES];
    for (int k = 0; k < n; k++) Rsw[k] = L.take(TCF_SWITCH);
    for (int k = 0; k < n; k++) Rquad[k] = L.take(k == TC_WALLET_PICS_SHOWN_BY ? TCF_COLLREC : TCF_DLREC);
    const uint32_t P = L.take(TCF_BOX_LIST), V = L.take(TCF_BOX_VERTICES);
    uint32_t Pq[WALLETJARN_SWITCHES], Vq[WALLETJARN_SWITCHES];
    for (int k = 0; k < n; k++) {
        const bool pics = k == TC_WALLET_PICS_SHOWN_BY;
        Pq[k] = L.take(pics ? TCF_PICS_LIST : TCF_QUAD_LIST);
        Vq[k] = L.take(pics ? TCF_PICS_VERTICES : TCF_QUAD_VERTICES);
    }

    TcLevelWriter w;
    for (int k = 0; k < n; k++) {
        w.u32(TC_SEG5(k == TC_WALLET_PICS_SWITCH ? N[3 + n + TC_WALLET_PICS_SHOWN_BY] : N[3 + k]));
    }
    w.mark("root");
    tcModelNode(w, TCM_GROUP, TC_SEG5(Rroot), 0, 0, 0, TC_SEG5(N[1]));
    tcModelNode(w, TCM_BBOX, TC_SEG5(Rbox), TC_SEG5(N[0]), TC_SEG5(N[2]), 0, 0);
    tcModelNode(w, TCM_DL, TC_SEG5(Rcover), TC_SEG5(N[0]), TC_SEG5(N[3]), TC_SEG5(N[1]), 0);
    for (int k = 0; k < n; k++) {
        const uint32_t next = k + 1 < n ? TC_SEG5(N[4 + k]) : 0;
        const uint32_t child = k == TC_WALLET_PICS_SWITCH ? 0 : TC_SEG5(N[3 + n + k]);
        tcModelNode(w, TCM_SWITCH, TC_SEG5(Rsw[k]), TC_SEG5(N[0]), next, TC_SEG5(N[2 + k]), child);
    }
    for (int k = 0; k < n; k++) {
        const int kind = k == TC_WALLET_PICS_SHOWN_BY ? TCM_DLCOLLISION : TCM_DL;
        tcModelNode(w, kind, TC_SEG5(Rquad[k]), TC_SEG5(N[3 + k]), 0, 0, 0);
    }
    tcBoxGroupRecords(w, TCF_BOX_MODEL, kBounds);
    dlRecord(w, P, V, 8);
    for (int k = 0; k < n; k++) {
        w.u32(k == TC_WALLET_PICS_SWITCH ? 0 : TC_SEG5(N[3 + n + k]));
        w.u16(0);
        w.u16(0);
    }
    for (int k = 0; k < n; k++) {
        if (k == TC_WALLET_PICS_SHOWN_BY) picsRecord(w, Pq[k], Vq[k]);
        else dlRecord(w, Pq[k], Vq[k], 4);
    }
    tcBoxListAndCorners(w, TC_SEG5(V), kBounds, TC_WALLET_COVER_RGBA, 0, false);
    for (int k = 0; k < n; k++) {
        if (k == TC_WALLET_PICS_SHOWN_BY) {
            picsListAndVertices(w);
            continue;
        }
        tcModelDlCmd(w, TCF_MTX_LOAD, TCF_SEG3(0));
        tcModelDlCmd(w, TCF_VTX | 0x300040, TC_SEG5(Vq[k]));
        tcModelDlCmd(w, TCF_TRI1, 0u << 16 | 10u << 8 | 20u);
        tcModelDlCmd(w, TCF_TRI1, 0u << 16 | 20u << 8 | 30u);
        tcModelDlCmd(w, TCF_ENDDL, 0);
        int c[4];
        quadCorners(k, c);
        const uint32_t rgba = TC_WALLET_QUAD_RGBA(k);
        tcModelVertex(w, c[0], c[2], 1, 0, 0, 0, rgba);
        tcModelVertex(w, c[1], c[2], 1, 0, 0, 0, rgba);
        tcModelVertex(w, c[1], c[3], 1, 0, 0, 0, rgba);
        tcModelVertex(w, c[0], c[3], 1, 0, 0, 0, rgba);
    }
    if (w.pos() != L.next) return TcLevelFile{};
    return w.finish();
}

void tcWalletModelBytes(std::vector<uint8_t> &out) { out = tcWalletModel().be; }
