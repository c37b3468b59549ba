// The mechanisms' models (see testcart_mechmodels.h).
#include "testcart_mechmodels.h"

#include "testcart_levels.h"
#include "testcart_models.h"

namespace {

enum PartKind { P_GROUP, P_BBOX, P_SWITCH, P_DL };

// The most parts one model holds (the iris door's 20).
#define TC_MECH_PARTS_MAX 24

// One node: its kind, its parent part (-1 for the root), the switch word
// that names it (-1 none), a group's origin or a box's bounds, a group's
// matrix (-1 none) or the matrix a list loads, and a list's colour.
struct Part {
    PartKind kind;
    int parent, sw;
    float v[6];
    int mtx;
    uint32_t rgba;
};

#define GREY 0x707478FFu
#define DARK 0x303030FFu
#define FLASH 0xFFE040FFu
#define PAINT 0x4A6A3AFFu

// The parts in file order: a parent comes before its children, and a
// switch's first child is the part it shows or hides.
const Part kAutogun[] = {
    {P_GROUP, -1, 0, {0, 0, 0}, 0, 0},
    {P_BBOX, 0, -1, {-20, 20, 0, 50, -20, 20}, 0, 0},
    {P_DL, 0, -1, {-12, 12, 0, 20, -12, 12}, 0, GREY},
    {P_GROUP, 0, 1, TC_AUTOGUN_BASE_ORIGIN, 1, 0},
    {P_GROUP, 3, 2, TC_AUTOGUN_PITCH_ORIGIN, 2, 0},
    {P_GROUP, 4, 4, {0, 0, 0}, 4, 0},
    {P_DL, 5, -1, {-10, 10, -8, 8, -10, 10}, 4, DARK},
    {P_GROUP, 4, 3, TC_AUTOGUN_BARREL_ORIGIN, 3, 0},
    {P_DL, 7, -1, {-30, 0, -2, 2, -2, 2}, 3, DARK},
    {P_SWITCH, 7, 5, {}, 0, 0},
    {P_DL, 9, -1, {-36, -30, -4, 4, -4, 4}, 3, FLASH},
    {P_GROUP, 4, 6, TC_AUTOGUN_BARREL2_ORIGIN, 5, 0},
    {P_DL, 11, -1, {-30, 0, -2, 2, -2, 2}, 5, DARK},
    {P_SWITCH, 11, 7, {}, 0, 0},
    {P_DL, 13, -1, {-36, -30, -4, 4, -4, 4}, 5, FLASH},
};

const Part kCctv[] = {
    {P_GROUP, -1, -1, {0, 0, 0}, 0, 0},
    {P_BBOX, 0, -1, {-15, 15, 0, 80, -15, 15}, 0, 0},
    {P_DL, 0, -1, {-3, 3, 0, 62, -3, 3}, 0, GREY},
    {P_GROUP, 0, 0, TC_CCTV_HEAD_ORIGIN, 1, 0},
    {P_DL, 3, 1, {-8, 8, -8, 8, -20, 8}, 1, DARK},
};

const Part kVehicle[] = {
    {P_GROUP, -1, 0, {0, 0, 0}, 0, 0},
    {P_BBOX, 0, -1, TC_VEHICLE_FOOTPRINT, 0, 0},
    {P_DL, 0, -1, {-35, 35, 15, 55, -65, 65}, 0, PAINT},
    {P_GROUP, 0, 1, TC_VEHICLE_WHEEL1, 1, 0},
    {P_BBOX, 3, 6, TC_VEHICLE_WHEEL_BOX, 0, 0},
    {P_GROUP, 0, 2, TC_VEHICLE_WHEEL2, 2, 0},
    {P_GROUP, 0, 3, TC_VEHICLE_WHEEL3, 3, 0},
    {P_GROUP, 0, 4, TC_VEHICLE_WHEEL4, 4, 0},
    {P_GROUP, 0, 5, {0, 40, 30}, -1, 0},
    {P_BBOX, 0, 10, TC_VEHICLE_FOOTPRINT, 0, 0},
};

const Part kAircraft[] = {
    {P_GROUP, -1, 0, {0, 0, 0}, 0, 0},
    {P_BBOX, 0, -1, {-30, 30, 0, 50, -80, 80}, 0, 0},
    {P_GROUP, 0, 1, {0, 0, 0}, 1, 0},
    {P_DL, 2, -1, {-25, 25, 5, 45, -70, 70}, 1, PAINT},
    {P_GROUP, 2, 2, TC_AIRCRAFT_ROTOR_ORIGIN, 2, 0},
    {P_DL, 4, -1, {-90, 90, 0, 2, -5, 5}, 2, DARK},
    {P_GROUP, 2, 3, TC_AIRCRAFT_TAIL_ROTOR_ORIGIN, 3, 0},
    {P_GROUP, 2, 4, TC_AIRCRAFT_TAIL_ORIGIN, 4, 0},
};

// The eyelid door: the frame's box; switch 1 the upper lid hinged at the
// top (matrix 1), switch 2 the lower lid hinged at the bottom (matrix 2).
const Part kEyelidDoor[] = {
    {P_GROUP, -1, 0, {0, 0, 0}, 0, 0},
    {P_BBOX, 0, -1, TC_DOOR_PART_BOX, 0, 0},
    {P_GROUP, 0, 1, TC_EYELID_UPPER_ORIGIN, 1, 0},
    {P_DL, 2, -1, {-100, 100, -150, 0, -5, 5}, 1, GREY},
    {P_GROUP, 0, 2, TC_EYELID_LOWER_ORIGIN, 2, 0},
    {P_DL, 4, -1, {-100, 100, 0, 150, -5, 5}, 2, DARK},
};

// The iris door: the frame's box; six blades about the centre, each an
// outer group (switch 2b + 1, matrix 2b + 1) on the rim holding its inner
// group (switch 2b + 2, matrix 2b + 2) and the blade's list.
#define BLADE(b, x, y)                                                                                       \
    {P_GROUP, 0, 2 * (b) + 1, {x, y, 0}, 2 * (b) + 1, 0},                                                    \
        {P_GROUP, 2 + 3 * (b), 2 * (b) + 2, TC_IRIS_INNER_ORIGIN, 2 * (b) + 2, 0},                           \
        {P_DL, 3 + 3 * (b), -1, {-60, 0, -10, 10, -2, 2}, 2 * (b) + 2, (b) & 1 ? DARK : GREY}
const Part kIrisDoor[] = {
    {P_GROUP, -1, 0, {0, 0, 0}, 0, 0},
    {P_BBOX, 0, -1, TC_DOOR_PART_BOX, 0, 0},
    BLADE(0, 100, 150), BLADE(1, 50, 236.6f), BLADE(2, -50, 236.6f),
    BLADE(3, -100, 150), BLADE(4, -50, 63.4f), BLADE(5, 50, 63.4f),
};
#undef BLADE

const uint32_t kRecordBytes[] = {28, 28, 8, 20};

// Writes the model: its switch words, the nodes (links from the parents),
// their records, then each list with its corners.
TcLevelFile writeModel(int model, const Part *parts, int n, int switches) {
    if (n > TC_MECH_PARTS_MAX) return TcLevelFile{};
    TcLayout L{(uint32_t)switches * 4};
    uint32_t N[TC_MECH_PARTS_MAX], R[TC_MECH_PARTS_MAX], P[TC_MECH_PARTS_MAX] = {}, V[TC_MECH_PARTS_MAX] = {};
    for (int i = 0; i < n; i++) N[i] = L.take(24);
    for (int i = 0; i < n; i++) R[i] = L.take(kRecordBytes[parts[i].kind]);
    for (int i = 0; i < n; i++) {
        if (parts[i].kind != P_DL) continue;
        P[i] = L.take(TC_BOX_LIST_BYTES(true));
        V[i] = L.take(8 * 16);
    }
    auto link = [&](int i) { return i < 0 ? 0u : TC_SEG5(N[i]); };
    auto sibling = [&](int i, int step) {
        for (int j = i + step; j >= 0 && j < n; j += step)
            if (parts[j].parent == parts[i].parent) return j;
        return -1;
    };
    auto firstChild = [&](int i) {
        for (int j = i + 1; j < n; j++)
            if (parts[j].parent == i) return j;
        return -1;
    };

    TcLevelWriter w;
    for (int s = 0; s < switches; s++) {
        int named = -1;
        for (int i = 0; i < n; i++)
            if (parts[i].sw == s) named = i;
        w.u32(link(named));
    }
    w.mark("root");
    static const uint32_t kOpcode[] = {TCM_GROUP, TCM_BBOX, TCM_SWITCH, TCM_DL};
    for (int i = 0; i < n; i++) {
        // The root has no siblings: only its own children link to it.
        const bool root = parts[i].parent < 0;
        tcModelNode(w, kOpcode[parts[i].kind], TC_SEG5(R[i]), root ? 0 : link(parts[i].parent),
                    root ? 0 : link(sibling(i, 1)), root ? 0 : link(sibling(i, -1)), link(firstChild(i)));
    }
    for (int i = 0; i < n; i++) {
        const Part &p = parts[i];
        switch (p.kind) {
        case P_GROUP:
            // Origin, joint 0, its matrix, no child group, radius 0.
            for (int k = 0; k < 3; k++) w.f32(p.v[k]);
            w.u16(0);
            w.u16(p.mtx < 0 ? 0xFFFF : (uint16_t)p.mtx);
            w.u16(0xFFFF);
            w.u16(0xFFFF);
            w.u32(0);
            w.f32(0.0f);
            break;
        case P_BBOX:
            w.u32((uint32_t)model);
            for (int k = 0; k < 6; k++) w.f32(p.v[k]);
            break;
        case P_SWITCH:
            // The part it shows or hides; the rw index comes at load.
            w.u32(link(firstChild(i)));
            w.u16(0);
            w.u16(0);
            break;
        case P_DL:
            // Primary, no secondary, base, eight vertices, type 1.
            w.u32(TC_SEG5(P[i]));
            w.u32(0);
            w.u32(0);
            w.u32(TC_SEG5(V[i]));
            w.u16(8);
            w.u8(1);
            w.u8(0);
            break;
        }
    }
    for (int i = 0; i < n; i++)
        if (parts[i].kind == P_DL) tcBoxListAndCorners(w, TC_SEG5(V[i]), parts[i].v, parts[i].rgba, parts[i].mtx);
    if (w.pos() != L.next) return TcLevelFile{};
    return w.finish();
}

template <int n> TcLevelFile writeModel(int model, const Part (&parts)[n]) {
    for (const PropModelJointRow &r : kPropModelJoints)
        if (r.model == model) return writeModel(model, parts, n, r.switches);
    return TcLevelFile{};
}

} // namespace

TcLevelFile tcMechModelFile(int model) {
    switch (model) {
    case PROP_MODEL_AUTOGUN: return writeModel(model, kAutogun);
    case PROP_MODEL_CCTV: return writeModel(model, kCctv);
    case PROP_MODEL_VEHICLE: return writeModel(model, kVehicle);
    case PROP_MODEL_AIRCRAFT: return writeModel(model, kAircraft);
    case PROP_MODEL_EYELIDDOOR: return writeModel(model, kEyelidDoor);
    case PROP_MODEL_IRISDOOR: return writeModel(model, kIrisDoor);
    default: return TcLevelFile{};
    }
}

void tcAutogunModelBytes(std::vector<uint8_t> &out) { out = tcMechModelFile(PROP_MODEL_AUTOGUN).be; }
void tcCctvModelBytes(std::vector<uint8_t> &out) { out = tcMechModelFile(PROP_MODEL_CCTV).be; }
void tcVehicleModelBytes(std::vector<uint8_t> &out) { out = tcMechModelFile(PROP_MODEL_VEHICLE).be; }
void tcAircraftModelBytes(std::vector<uint8_t> &out) { out = tcMechModelFile(PROP_MODEL_AIRCRAFT).be; }
void tcEyelidDoorModelBytes(std::vector<uint8_t> &out) { out = tcMechModelFile(PROP_MODEL_EYELIDDOOR).be; }
void tcIrisDoorModelBytes(std::vector<uint8_t> &out) { out = tcMechModelFile(PROP_MODEL_IRISDOOR).be; }
