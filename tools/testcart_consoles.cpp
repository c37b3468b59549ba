// The one- and four-screen console models (see testcart_consoles.h).
#include "testcart_consoles.h"

#include "testcart_levels.h"
#include "testcart_models.h"

namespace {

#define TCC_G_MTX_LOAD 0x01020040u
#define TCC_SEG3(i) (0x03000000u | (uint32_t)(i) * 64u)
#define TCC_G_VTX 0x04000000u
#define TCC_G_TRI1 0xBF000000u
#define TCC_G_ENDDL 0xB8000000u

// A screen's corners: x0, x1, y0, y1.
void screenRect(int screens, int i, int r[4]) {
    if (screens == 1) {
        r[0] = -30, r[1] = 30, r[2] = 20, r[3] = 70;
        return;
    }
    const int col = i % 2, row = i / 2;
    r[0] = col ? 5 : -70, r[1] = col ? 70 : -5;
    r[2] = row ? 10 : 65, r[3] = row ? 55 : 110;
}

} // namespace

TcLevelFile tcConsoleModelFile(int screens) {
    if (screens != 1 && screens != 4) return TcLevelFile{};
    static const float kOne[6] = TC_CONSOLE_ONE_BOUNDS, kFour[6] = TC_CONSOLE_FOUR_BOUNDS;
    const float *b = screens == 1 ? kOne : kFour;
    TcLayout L{(uint32_t)screens * 4};
    // Nodes: group, box, body list, then the screens.
    uint32_t N[7];
    for (int i = 0; i < 3 + screens; i++) N[i] = L.take(24);
    const uint32_t Rgroup = L.take(28), Rbox = L.take(28), Rdl = L.take(20);
    uint32_t Rscreen[4], Pscreen[4], Vscreen[4];
    for (int i = 0; i < screens; i++) Rscreen[i] = L.take(32);
    const uint32_t P = L.take(TC_BOX_LIST_BYTES(true)), V = L.take(8 * 16);
    for (int i = 0; i < screens; i++) {
        Pscreen[i] = L.take(5 * 8);
        Vscreen[i] = L.take(4 * 16);
    }

    TcLevelWriter w;
    for (int i = 0; i < screens; i++) w.u32(TC_SEG5(N[3 + i])); // switch i: screen i
    w.mark("root");
    tcModelNode(w, TCM_GROUP, TC_SEG5(Rgroup), 0, 0, 0, TC_SEG5(N[1]));
    tcModelNode(w, TCM_BBOX, TC_SEG5(Rbox), TC_SEG5(N[0]), TC_SEG5(N[2]), 0, 0);
    tcModelNode(w, TCM_DL, TC_SEG5(Rdl), TC_SEG5(N[0]), TC_SEG5(N[3]), TC_SEG5(N[1]), 0);
    for (int i = 0; i < screens; i++) {
        const uint32_t next = i + 1 < screens ? TC_SEG5(N[4 + i]) : 0;
        tcModelNode(w, TCM_DLCOLLISION, TC_SEG5(Rscreen[i]), TC_SEG5(N[0]), next, TC_SEG5(N[2 + i]), 0);
    }
    tcBoxGroupRecords(w, screens == 1 ? PROP_MODEL_CONSOLE_ONE : PROP_MODEL_CONSOLE_FOUR, b);
    // Body list: primary, no secondary, base, eight vertices, type 1.
    w.u32(TC_SEG5(P));
    w.u32(0);
    w.u32(0);
    w.u32(TC_SEG5(V));
    w.u16(8);
    w.u8(1);
    w.u8(0);
    // Screens: primary, no secondary, four vertices, no collision vertices
    // or point usage, type 1, rw index, base.
    for (int i = 0; i < screens; i++) {
        w.u32(TC_SEG5(Pscreen[i]));
        w.u32(0);
        w.u32(TC_SEG5(Vscreen[i]));
        w.u16(4);
        w.u16(0);
        w.u32(0);
        w.u32(0);
        w.u16(1);
        w.u16(0);
        w.u32(0);
    }
    tcBoxListAndCorners(w, TC_SEG5(V), b, TC_CONSOLE_RGBA);
    for (int i = 0; i < screens; i++) {
        // The screen's own list: the model's matrix, the instance's four
        // vertices (segment 4) and two triangles.
        tcModelDlCmd(w, TCC_G_MTX_LOAD, TCC_SEG3(0));
        tcModelDlCmd(w, TCC_G_VTX | 0x300040, TC_SEG4(0));
        tcModelDlCmd(w, TCC_G_TRI1, 0x00000A14);
        tcModelDlCmd(w, TCC_G_TRI1, 0x0000141E);
        tcModelDlCmd(w, TCC_G_ENDDL, 0);
        int q[4];
        screenRect(screens, i, q);
        const int z = (int)b[5] + 1;
        tcModelVertex(w, q[1], q[3], z, 0, 0, 0, 0xFFFFFFFFu);
        tcModelVertex(w, q[0], q[3], z, 0, 0, 0, 0xFFFFFFFFu);
        tcModelVertex(w, q[0], q[2], z, 0, 0, 0, 0xFFFFFFFFu);
        tcModelVertex(w, q[1], q[2], z, 0, 0, 0, 0xFFFFFFFFu);
    }
    if (w.pos() != L.next) return TcLevelFile{};
    return w.finish();
}

void tcConsoleOneBytes(std::vector<uint8_t> &out) { out = tcConsoleModelFile(1).be; }
void tcConsoleFourBytes(std::vector<uint8_t> &out) { out = tcConsoleModelFile(4).be; }
