// The tank model (see testcart_tank.h).
#include "testcart_tank.h"

#include "testcart_models.h"

namespace {

// A positioned node's group record: origin, joint 0, its matrix.
void positionRecord(TcLevelWriter &w, const float o[3], int mtx) {
    for (int k = 0; k < 3; k++) w.f32(o[k]);
    w.u16(0);
    w.u16((uint16_t)mtx);
    w.u16(0xFFFF);
    w.u16(0xFFFF);
    w.u32(0);
    w.f32(0.0f);
}

} // namespace

TcLevelFile tcTankModelFile(void) {
    static const float kHull[6] = TC_TANK_HULL_BOUNDS, kTurret[6] = TC_TANK_TURRET_BOUNDS;
    static const float kPos[4][3] = {TC_TANK_PIVOT_A, TC_TANK_PIVOT_B, TC_TANK_BARREL, TC_TANK_TIP};
    TcLayout L{TC_TANK_SWITCHES * 4};
    // Nodes: root group, hull box, body list, the four positioned nodes,
    // turret box.
    uint32_t N[8];
    for (uint32_t &n : N) n = L.take(24);
    const uint32_t Rgroup = L.take(28), Rbox = L.take(28), Rdl = L.take(20);
    uint32_t Rpos[4];
    for (uint32_t &r : Rpos) r = L.take(28);
    const uint32_t Rturret = L.take(28);
    const uint32_t P = L.take(TC_BOX_LIST_BYTES(true)), V = L.take(8 * 16);

    TcLevelWriter w;
    // Switches 0-6: root, pivot A, pivot B, barrel, tip, hull box, turret box.
    const int kSwitchNode[TC_TANK_SWITCHES] = {0, 3, 4, 5, 6, 1, 7};
    for (int n : kSwitchNode) w.u32(TC_SEG5(N[n]));
    w.mark("root");
    tcModelNode(w, TCM_GROUP, TC_SEG5(Rgroup), 0, 0, 0, TC_SEG5(N[1]));
    tcModelNode(w, TCM_BBOX, TC_SEG5(Rbox), TC_SEG5(N[0]), TC_SEG5(N[2]), 0, 0);
    tcModelNode(w, TCM_DL, TC_SEG5(Rdl), TC_SEG5(N[0]), TC_SEG5(N[3]), TC_SEG5(N[1]), 0);
    for (int i = 0; i < 4; i++)
        tcModelNode(w, TCM_GROUP, TC_SEG5(Rpos[i]), TC_SEG5(N[0]), TC_SEG5(N[4 + i]), TC_SEG5(N[2 + i]), 0);
    tcModelNode(w, TCM_BBOX, TC_SEG5(Rturret), TC_SEG5(N[0]), 0, TC_SEG5(N[6]), 0);
    tcBoxGroupRecords(w, PROP_MODEL_TANK, kHull);
    // Body list: primary, no secondary, base, eight vertices, type 1.
    w.u32(TC_SEG5(P));
    w.u32(0);
    w.u32(0);
    w.u32(TC_SEG5(V));
    w.u16(8);
    w.u8(1);
    w.u8(0);
    // The pivots, the barrel and its tip turn with matrices 1 to 4.
    for (int i = 0; i < 4; i++) positionRecord(w, kPos[i], 1 + i);
    w.u32((uint32_t)PROP_MODEL_TANK);
    for (float b : kTurret) w.f32(b);
    tcBoxListAndCorners(w, TC_SEG5(V), kHull, TC_TANK_RGBA);
    if (w.pos() != L.next) return TcLevelFile{};
    return w.finish();
}

void tcTankModelBytes(std::vector<uint8_t> &out) { out = tcTankModelFile().be; }
