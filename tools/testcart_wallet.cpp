// The folder model on the test cartridge (see testcart_wallet.h).
#include "testcart_wallet.h"

#include "testcart_models.h"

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

} // namespace

// Nodes: 0 the root joint; 1 its box; 2 the cover; 3-45 the switches; 46-88
// each switch's quad.
TcLevelFile tcWalletModel(void) {
    static const float kBounds[6] = WALLETJARN_BOUNDS;
    const int n = WALLETJARN_SWITCHES;
    TcLayout L{(uint32_t)n * 4};
    uint32_t N[3 + 2 * WALLETJARN_SWITCHES];
    for (uint32_t &x : N) x = L.take(TCF_NODE);
    const uint32_t Rroot = L.take(TCF_GROUP), Rbox = L.take(TCF_BOX), Rcover = L.take(TCF_DLREC);
    uint32_t Rsw[WALLETJARN_SWITCHES], Rquad[WALLETJARN_SWITCHES];
    for (int k = 0; k < n; k++) Rsw[k] = L.take(TCF_SWITCH);
    for (int k = 0; k < n; k++) Rquad[k] = L.take(TCF_DLREC);
    const uint32_t P = L.take(TCF_BOX_LIST), V = L.take(TCF_BOX_VERTICES);
    uint32_t Pq[WALLETJARN_SWITCHES], Vq[WALLETJARN_SWITCHES];
    for (int k = 0; k < n; k++) {
        Pq[k] = L.take(TCF_QUAD_LIST);
        Vq[k] = L.take(TCF_QUAD_VERTICES);
    }

    TcLevelWriter w;
    for (int k = 0; k < n; k++) w.u32(TC_SEG5(N[3 + k]));
    w.mark("root");
    tcModelNode(w, TCM_GROUP, TC_SEG5(Rroot), 0, 0, 0, TC_SEG5(N[1]));
    tcModelNode(w, TCM_BBOX, TC_SEG5(Rbox), TC_SEG5(N[0]), TC_SEG5(N[2]), 0, 0);
    tcModelNode(w, TCM_DL, TC_SEG5(Rcover), TC_SEG5(N[0]), TC_SEG5(N[3]), TC_SEG5(N[1]), 0);
    for (int k = 0; k < n; k++) {
        const uint32_t next = k + 1 < n ? TC_SEG5(N[4 + k]) : 0;
        tcModelNode(w, TCM_SWITCH, TC_SEG5(Rsw[k]), TC_SEG5(N[0]), next, TC_SEG5(N[2 + k]), TC_SEG5(N[3 + n + k]));
    }
    for (int k = 0; k < n; k++) tcModelNode(w, TCM_DL, TC_SEG5(Rquad[k]), TC_SEG5(N[3 + k]), 0, 0, 0);
    tcBoxGroupRecords(w, TCF_BOX_MODEL, kBounds);
    dlRecord(w, P, V, 8);
    for (int k = 0; k < n; k++) {
        w.u32(TC_SEG5(N[3 + n + k]));
        w.u16(0);
        w.u16(0);
    }
    for (int k = 0; k < n; k++) dlRecord(w, Pq[k], Vq[k], 4);
    tcBoxListAndCorners(w, TC_SEG5(V), kBounds, TC_WALLET_COVER_RGBA);
    for (int k = 0; k < n; k++) {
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
