// The drivable tank's object matrices (see tankobj.h).
#include "game/prop/tankobj.h"

#include "game/model/gamemath.h"
#include "game/model/modelinst.h"
#include "game/player/player.h"
#include "game/prop/mechanism_util.h"
#include "game/prop/propcoll.h"
#include "game/prop/setupfile.h"

#include <string.h>

#define TANK_TWO_PI 6.2831855f
#define TANK_HALF_PI 1.5707964f

// The model turns its parts the other way round: a positive angle a
// becomes 2pi - a, any other its negation.
static f32 tankModelAngle(f32 a) {
    return a > 0.0f ? TANK_TWO_PI - a : -a;
}

// Matrix i = parent x local, when the model has matrix i.
static void tankSetMtx(Model *model, s32 i, const Mtxf *parent, const Mtxf *local) {
    if (i < model->obj->numMatrices) matrix_4x4_multiply(parent, local, &model->render_pos[i]);
}

static void tankSetSwitch(Model *model, s32 sw, u32 value) {
    ModelNode *node = mechSwitch(model, sw);
    if (u32 *w = node ? modelGetNodeRwData(model, node) : nullptr) *w = value;
}

// The turret's box under matrix 1, back in world space, as the record's
// outline. The footprint of a turned box may have more corners than the
// record's four: the outline keeps four, as its readers do.
static void tankTurretFootprint(TankRecord *tank, Model *model) {
    ModelNode *box = mechSwitch(model, TANK_SW_TURRET_BOX);
    Mtxf *v2w = currentPlayerGetViewToWorldMtxf();
    if (!box || !box->Data || MODELNODE_KIND(box) != MODELNODE_OPCODE_BBOX || !v2w) return;
    if (model->obj->numMatrices < 2) return;
    Mtxf world;
    matrix_4x4_multiply(v2w, &model->render_pos[1], &world);
    coord2d polygon[COLLISION_DATA_POINTS];
    collision_data data = {};
    propBboxFootprint(&box->Data->BoundingBox, &world, polygon, &data);
    s32 n = data.edges < 0 ? 0 : data.edges;
    if (n > 4) n = 4;
    memcpy(tank->rect, polygon, (size_t)n * sizeof(coord2d));
    tank->collision = (collision_data *)(intptr_t)n;
}

void tankSetMatrices(PropRecord *prop) {
    ObjectRecord *obj = prop ? prop->obj : nullptr;
    if (!obj || obj->header.type != PROPDEF_TANK) return;
    Model *model = obj->model;
    if (!model || !model->obj || !model->render_pos) return;
    TankRecord *tank = (TankRecord *)obj;
    const f32 o = tankModelAngle(tank->turret_orientation_angle);
    const f32 v = tankModelAngle(tank->turret_vertical_angle);
    const Mtxf *m = model->render_pos;
    Mtxf local;
    coord3d at = mechNodeOrigin(mechSwitch(model, TANK_SW_PIVOT));
    mechRotAt(1, o, &at, &local);
    tankSetMtx(model, 1, &m[0], &local);
    if (model->obj->numMatrices >= 2) {
        at = mechNodeOrigin(mechSwitch(model, TANK_SW_BARREL));
        mechRotAt(0, v, &at, &local);
        tankSetMtx(model, 3, &m[1], &local);
        if (model->obj->numMatrices >= 4) {
            at = mechNodeOrigin(mechSwitch(model, TANK_SW_TIP));
            mechRotAt(1, TANK_HALF_PI, &at, &local);
            tankSetMtx(model, 4, &m[3], &local);
        }
        at = mechNodeOrigin(mechSwitch(model, TANK_SW_MOUNT));
        matrix_4x4_set_identity_and_position(&at, &local);
        tankSetMtx(model, 2, &m[1], &local);
    }
    tankTurretFootprint(tank, model);
    tankSetSwitch(model, TANK_SW_FLASH, (u32)tank->is_firing_tank);
    tankSetSwitch(model, TANK_SW_SPARE, 0u);
}
