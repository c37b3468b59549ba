// Node matrices and the state-dependent links of a model tree.
#include "game/model/modelmatrix.h"

#include "game/model/anim.h"
#include "game/model/modelfile.h"
#include "game/model/modelinst.h"
#include "game/player/player.h"
#include "port_settings.h"

#include <math.h>
#include <stdio.h>

// Builds the matrices of an instance and decides which children its nodes show. subcalcmatrices
// loads animation frames and calls instcalcmatrices, which reserves a run of matrices from the
// render context's list. A pre-order walk fills them, so a parent's matrix is ready before its
// children multiply by it. The same walk sets the Child links of distance, order, switch and head
// nodes from the instance's words, and can also run for the links alone. Instances share the node
// tree, so the links hold for the instance walked last.
#define PI_F 3.1415927f
#define TWO_PI_F 6.2831855f
#define U16_TO_RAD (TWO_PI_F / 65536.0f)

// Nonzero makes distance nodes choose as if the depth were 0.
s32 g_ModelDistanceDisabled;
// Multiplies the depth that distanceChoice compares, so a value above 1 brings in the far levels
// sooner.
f32 g_ModelDistanceScale = 1.0f;
// Gets a joint's slot and its finished first matrix, which it can change before the children build
// on it.
ModelJointPositionedFunc g_ModelJointPositionedFunc;

// Base, add and shift per elevation row; the rows hold 1, 8, 8, 16, 16, then
// 32 azimuth entries up to row 26, and 16, 16, 8, 8, 1 again.
const s32 g_TubeViewTable[MODEL_TUBE_VIEW_ROWS][3] = {
    {0, 0, 16},      {1, 4096, 13},   {1, 4096, 13},   {9, 2048, 12},   {9, 2048, 12},   {25, 1024, 11},
    {25, 1024, 11},  {57, 1024, 11},  {57, 1024, 11},  {89, 1024, 11},  {89, 1024, 11},  {121, 1024, 11},
    {121, 1024, 11}, {153, 1024, 11}, {153, 1024, 11}, {185, 1024, 11}, {185, 1024, 11}, {217, 1024, 11},
    {217, 1024, 11}, {249, 1024, 11}, {249, 1024, 11}, {281, 1024, 11}, {281, 1024, 11}, {313, 1024, 11},
    {313, 1024, 11}, {345, 1024, 11}, {345, 1024, 11}, {377, 2048, 12}, {377, 2048, 12}, {393, 4096, 13},
    {393, 4096, 13}, {401, 0, 16},
};

// Plain instances end before the animation fields, so joint data is read
// only for the instance whose frames subcalcmatrices has just loaded.
static Model *s_FramesLoadedFor;

void modelSetDistanceDisabled(s32 value) { g_ModelDistanceDisabled = value; }
void modelSetDistanceScale(f32 value) { g_ModelDistanceScale = value; }

// ---- lookup ----

s32 modelFindNodeMtxIndex(ModelNode *node, s32 which) {
    // Starts at the node itself and climbs to the nearest one that carries a matrix. which picks
    // among a group's three (512 the third, 256 the second, otherwise the first) and has no effect
    // on the other kinds. A node with unusable data is passed over.
    for (s32 steps = 0; node && steps < MODEL_WALK_MAX_STEPS; steps++, node = node->Parent) {
        if (portPtrLooksBad(node)) {
            portModelAuditReport("modelFindNodeMtxIndex:node", node, nullptr, nullptr);
            return -1;
        }
        const ModelRoData *d = modelPtrUsable(node->Data) ? node->Data : nullptr;
        switch (MODELNODE_KIND(node)) {
        case MODELNODE_OPCODE_HEADER:
            if (d) return d->Header.MatrixIndex;
            break;
        case MODELNODE_OPCODE_GROUP:
        case MODELNODE_OPCODE_OP03:
            if (d) return which == 512 ? d->Group.MatrixID2 : which == 256 ? d->Group.MatrixID1 : d->Group.MatrixID0;
            break;
        case MODELNODE_OPCODE_GROUPSIMPLE:
            if (d) return d->GroupSimple.Group1;
            break;
        default: break;
        }
    }
    return -1;
}

// The matrix of a slot of the instance; null for -1 or a slot past the
// model's count (the slots come from the file).
static Mtxf *slotMtx(Model *model, s32 slot) {
    if (slot < 0 || !model->render_pos || !model->obj || slot >= model->obj->numMatrices) return nullptr;
    return &model->render_pos[slot];
}

Mtxf *modelFindNodeMtx(Model *model, ModelNode *node, s32 which) {
    return slotMtx(model, modelFindNodeMtxIndex(node, which));
}

Mtxf *getsubmatrix(Model *model) {
    if (!model || !model->obj || !model->obj->RootNode) return nullptr;
    return modelFindNodeMtx(model, model->obj->RootNode, 0);
}

f32 getsubdepth(Model *model) {
    const Mtxf *m = getsubmatrix(model);
    // The view looks along negative z, so a root at z = -500 has depth 500.
    return m ? -m->m[3][2] : 0.0f;
}

void modelCalculateScaledRootToOriginDir(Model *model, coord3d *out) {
    const Mtxf *m = getsubmatrix(model);
    const f32 scale = model->scale;
    if (m) {
        const f32 x = m->m[3][0], y = m->m[3][1], z = m->m[3][2];
        const f32 len = sqrtf(x * x + y * y + z * z);
        if (len > 0.0f) {
            // The unit direction is also divided by the scale, because the rows of the matrix
            // carry it and a dot product with them then cancels it. A root at (0, 0, -200) with
            // scale 2 gives k = 400 and z = 0.5, and 0.5 times a row of length 2 is 1 again.
            const f32 k = len * scale;
            out->x = -x / k;
            out->y = -y / k;
            out->z = -z / k;
            return;
        }
    }
    // Without a matrix, or with the root exactly at the viewer, there is no direction to take, so
    // view-space +z stands in.
    out->x = 0.0f;
    out->y = 0.0f;
    out->z = 1.0f / scale;
}

void modelGetScaledRootToOriginDir(Model *model, coord3d *out) { modelCalculateScaledRootToOriginDir(model, out); }

// ---- relations ----

static u32 *rwWords(Model *model, ModelNode *node) { return modelGetNodeRwData(model, node); }

void modelApplyDistanceRelations(Model *model, ModelNode *node) {
    const u32 *w = rwWords(model, node);
    if (!node->Data) return;
    // The link is cut rather than left alone, because another instance may have set it in the
    // shared node.
    node->Child = w && w[0] ? node->Data->LOD.Affects : nullptr;
}

void modelApplyToggleRelations(Model *model, ModelNode *node) {
    const u32 *w = rwWords(model, node);
    if (!node->Data) return;
    node->Child = w && w[0] ? node->Data->Switch.Controls : nullptr;
}

void modelApplyHeadRelations(Model *model, ModelNode *node) {
    const u32 *w = rwWords(model, node);
    const ModelFileHeader *head = w ? (const ModelFileHeader *)(uintptr_t)w[0] : nullptr;
    if (!head || !modelPtrUsable(head->RootNode)) {
        // Drops a head that another instance has linked here, so this one is walked headless.
        node->Child = nullptr;
        return;
    }
    // Several instances may share one head file: its top nodes hang from
    // whichever head node walks them.
    node->Child = head->RootNode;
    s32 steps = 0;
    for (ModelNode *n = head->RootNode; modelPtrUsable(n) && ++steps <= MODEL_WALK_MAX_STEPS; n = n->Next)
        n->Parent = node;
}

void modelApplyReorderRelations(Model *model, ModelNode *node) {
    const u32 *w = rwWords(model, node);
    modelApplyReorderRelationsByArg(node, w ? (s32)w[0] : 0);
}

// ---- per-kind work ----

static Mtxf *parentMtx(ModelRenderData *ctx, Model *model, ModelNode *node) {
    // The top nodes of an attached head have the head node as parent, so they climb on into the
    // body's matrices. The base matrix serves nodes without a parent.
    if (node->Parent) return modelFindNodeMtx(model, node->Parent, 0);
    return ctx ? ctx->basemtx : nullptr;
}

static void storeMtx(Model *model, s32 slot, const Mtxf *parent, const Mtxf *local) {
    Mtxf *out = slotMtx(model, slot);
    // With no slot nothing is stored; children that look for this matrix then get null and keep
    // their local matrix as it is.
    if (!out) return;
    if (parent) {
        matrix_4x4_multiply(parent, local, out);
    } else {
        *out = *local;
    }
}

static void rootMatrix(ModelRenderData *ctx, Model *model, ModelNode *node) {
    const ModelRwData_HeaderRecord *r = (const ModelRwData_HeaderRecord *)rwWords(model, node);
    if (!r) return;
    f32 h = r->subroty;
    // unk18 is the blend weight from the heading towards unk1c; at 0 the heading is used
    // unchanged.
    if (r->unk18 != 0.0f) h = modelTweenAngle(h, r->unk1c, r->unk18);
    Mtxf local;
    matrix_4x4_set_position_and_rotation_around_y(&r->pos, h, &local);
    // The scale enters here once, and the nodes below take it over by multiplying with this
    // matrix.
    if (model->scale != 1.0f) matrix_scalar_multiply_2(model->scale, &local);
    storeMtx(model, node->Data->Header.MatrixIndex, parentMtx(ctx, model, node), &local);
}

// One joint's three angles (16-bit units) from a frame's data, mirrored
// when asked; false without data.
static bool readJoint(const Model *model, const ModelAnimation *anim, const u8 *data, s32 mirror, u16 joint,
                      u16 out[3]) {
    const ModelSkeleton *skel = model->obj->Skeleton;
    if (!anim || !data || !skel || !skel->Joints || joint >= (u16)skel->numjoints) return false;
    // A mirrored pose reads the values of the joint's counterpart, found through the second index.
    const s32 i = mirror ? skel->Joints[joint].mtxB : skel->Joints[joint].mtxA;
    const s32 w = anim->unk06;
    // Values are packed at unk06 bits each, so with a width of 12 and i = 6 the three angles start
    // at bits 72, 84 and 96.
    for (s32 k = 0; k < 3; k++) out[k] = modelAnimReadBitsAsU16Angle(data, w, w * (i + k));
    if (mirror) {
        // Mirroring reverses the second and third angles and keeps the first: 16384, a quarter
        // turn, becomes 49152, three quarters.
        for (s32 k = 1; k < 3; k++) out[k] = out[k] ? (u16)(65536 - out[k]) : 0;
    }
    return true;
}

// A joint's angles in radians for one animation: frame a, tweened towards
// frame b by frac when b's data is there.
static void jointAnglesOf(const Model *model, const ModelAnimation *anim, s32 dataA, s32 dataB, f32 frac, s32 mirror,
                          u16 joint, coord3d *out) {
    // When frame a cannot be read these zeros stay, which gives the joint its default angles.
    u16 a[3] = {0, 0, 0}, b[3];
    readJoint(model, anim, (const u8 *)(uintptr_t)dataA, mirror, joint, a);
    for (s32 k = 0; k < 3; k++) out->f[k] = a[k] * U16_TO_RAD;
    // At frac 0 frame b is not needed, and subcalcmatrices has not loaded it.
    if (frac != 0.0f && readJoint(model, anim, (const u8 *)(uintptr_t)dataB, mirror, joint, b)) {
        for (s32 k = 0; k < 3; k++) out->f[k] = modelTweenAngle(out->f[k], b[k] * U16_TO_RAD, frac);
    }
}

// The angle a half rotation turns by (the shorter way round).
static f32 halfAngle(f32 a) { return a < PI_F ? a / 2.0f : TWO_PI_F - (TWO_PI_F - a) / 2.0f; }

static f32 stretchFor(f32 bend) {
    return bend < MODEL_BEND_STRETCH_LIMIT ? modelGetBendStretchScale(bend) : MODEL_BEND_STRETCH_MAX;
}

// Rotation b about y with the third row stretched, at the origin o.
static void bendLocal(f32 b, f32 bend, const coord3d *o, Mtxf *local) {
    // Rotation first: it sets the rows that the stretch then scales.
    matrix_4x4_set_rotation_around_y(b, local);
    matrix_column_3_scalar_multiply_2(stretchFor(bend), local);
    matrix_4x4_set_position(o, local);
}

static void jointMatrices(ModelRenderData *ctx, Model *model, ModelNode *node) {
    const ModelRoData_GroupRecord *g = &node->Data->Group;
    // In a walk that subcalcmatrices did not start, the angles stay 0 and the joint keeps its
    // default pose.
    const bool frames = model == s_FramesLoadedFor;
    coord3d euler = {{0.0f, 0.0f, 0.0f}};
    quatf q = {1.0f, 0.0f, 0.0f, 0.0f};
    bool useQuat = false;
    if (frames) {
        jointAnglesOf(model, model->anim, model->unk34, model->unk38, model->unk2c, model->gunhand, g->JointID, &euler);
        // unk84 is the weight of the second animation. The two poses are blended as quaternions,
        // because blending three angles one by one would not follow a single turn between them.
        if (model->unk84 != 0.0f) {
            coord3d other;
            jointAnglesOf(model, model->anim2, model->unk64, model->unk68, model->unk5c, model->unk25, g->JointID,
                          &other);
            quatf q1, q2;
            quaternion_set_rotation_around_xyzf(&euler, &q1);
            quaternion_set_rotation_around_xyzf(&other, &q2);
            // A quaternion and its negative are the same rotation, so the signs are matched first
            // to keep the slerp from going the long way round.
            quaternion_ensure_shortest_path(&q1, &q2);
            quaternion_slerp(&q1, &q2, model->unk84, &q);
            useQuat = true;
        }
    }
    const Mtxf *parent = parentMtx(ctx, model, node);
    Mtxf local;
    if (useQuat) {
        quaternion_to_transform_matrix(&g->Origin, &q, &local);
    } else {
        matrix_4x4_set_position_and_rotation_around_xyz(&g->Origin, &euler, &local);
    }
    storeMtx(model, g->MatrixID0, parent, &local);
    // Runs before the walk goes down, so a change to the matrix reaches the joint's children. The
    // half-way matrices below are built from the parent and do not pick it up.
    if (parent && g_ModelJointPositionedFunc) {
        Mtxf *m = slotMtx(model, g->MatrixID0);
        if (m) g_ModelJointPositionedFunc(g->MatrixID0, m);
    }
    if (node->Opcode & MODELGROUP_MTX_HAS_MATRIX1) {
        quatf full = q, half;
        if (!useQuat) quaternion_set_rotation_around_xyzf(&euler, &full);
        // Half the joint's rotation at the same origin, an orientation midway between the parent
        // and the joint.
        quaternion_slerp_from_identity(&full, 0.5f, &half);
        quaternion_to_transform_matrix(&g->Origin, &half, &local);
        storeMtx(model, g->MatrixID1, parent, &local);
    }
    if (node->Opcode & MODELGROUP_MTX_HAS_MATRIX2) {
        // w is the cosine of half the angle: 0.7071 gives 2 * 0.7854 = 1.5708, a quarter turn. The
        // size is then used as a turn about y, whatever the quaternion's axis.
        const f32 a = useQuat ? 2.0f * acosf(q.w) : euler.y;
        const f32 b = halfAngle(a);
        // From a half turn up the joint counts as bent the other way. With a = 4.712, b is 6.283 -
        // 1.571 / 2 = 5.498, and the stretch goes by the bend's size, 6.283 - 5.498 = 0.785.
        bendLocal(b, a < PI_F ? b : TWO_PI_F - b, &g->Origin, &local);
        storeMtx(model, g->MatrixID2, parent, &local);
    }
}

// The first value of a joint in one animation, between its two frames.
static f32 axisAngleOf(const Model *model, const ModelAnimation *anim, s32 dataA, s32 dataB, f32 frac, s32 mirror,
                       u16 joint) {
    coord3d a;
    jointAnglesOf(model, anim, dataA, dataB, frac, mirror, joint, &a);
    // The joint's one angle is the first of the three values and is used as a turn about y.
    // readJoint negates just the other two, so mirroring changes which values are read but not the
    // sign of this one.
    return a.x;
}

static void axisJointMatrices(ModelRenderData *ctx, Model *model, ModelNode *node) {
    const ModelRoData_GroupRecord *g = &node->Data->Group;
    f32 angle = 0.0f;
    if (model == s_FramesLoadedFor) {
        angle = axisAngleOf(model, model->anim, model->unk34, model->unk38, model->unk2c, model->gunhand, g->JointID);
        if (model->unk84 != 0.0f) {
            const f32 other = axisAngleOf(model, model->anim2, model->unk64, model->unk68, model->unk5c, model->unk25,
                                          g->JointID);
            angle = modelTweenAngle(angle, other, model->unk84);
        }
    }
    const Mtxf *parent = parentMtx(ctx, model, node);
    Mtxf local;
    matrix_4x4_set_position_and_rotation_around_y(&g->Origin, angle, &local);
    storeMtx(model, g->MatrixID0, parent, &local);
    // For an angle within one turn the half is below a quarter turn or from three quarters up, so
    // the later test against pi tells the two bending directions apart.
    const f32 half = halfAngle(angle);
    if (node->Opcode & MODELGROUP_MTX_HAS_MATRIX1) {
        matrix_4x4_set_position_and_rotation_around_y(&g->Origin, half, &local);
        storeMtx(model, g->MatrixID1, parent, &local);
    }
    if (node->Opcode & MODELGROUP_MTX_HAS_MATRIX2) {
        bendLocal(half, half < PI_F ? half : TWO_PI_F - half, &g->Origin, &local);
        storeMtx(model, g->MatrixID2, parent, &local);
    }
}

static void offsetMatrix(ModelRenderData *ctx, Model *model, ModelNode *node) {
    Mtxf local;
    // No rotation of its own: the node keeps its parent's orientation and moves the origin.
    matrix_4x4_set_identity_and_position(&node->Data->GroupSimple.Origin, &local);
    storeMtx(model, node->Data->GroupSimple.Group1, parentMtx(ctx, model, node), &local);
}

static void distanceChoice(Model *model, ModelNode *node) {
    u32 *w = rwWords(model, node);
    if (!w) return;
    const ModelRoData_LODRecord *r = &node->Data->LOD;
    f32 d = 0.0f;
    // Without a matrix above it a LOD sees its nearest level.
    const Mtxf *m = modelFindNodeMtx(model, node, 0);
    if (!g_ModelDistanceDisabled && !portHighLod() && m) {
        d = -m->m[3][2] * getPlayer_c_lodscalez();
        if (g_ModelDistanceScale != 1.0f) d *= g_ModelDistanceScale;
    }
    // The lower bound is exclusive and the upper inclusive, so neighbouring levels do not both
    // show: at scale 1 and d = 500, a level of 0 to 500 is shown and one of 500 to 1000 is not. A
    // minimum of 0 needs its own test, since d = 0 is not above it.
    const bool shown = (d > r->MinDistance * model->scale || r->MinDistance == 0.0f) && d <= r->MaxDistance * model->scale;
    w[0] = shown ? 1 : 0;
    node->Child = shown ? r->Affects : nullptr;
}

static f32 dot3(const coord3d *a, const f32 *row) { return a->x * row[0] + a->y * row[1] + a->z * row[2]; }

static void bspOrder(Model *model, ModelNode *node) {
    u32 *w = rwWords(model, node);
    const Mtxf *m = modelFindNodeMtx(model, node, 0);
    if (w && m) {
        const ModelRoData_BSPRecord *r = &node->Data->BSP;
        coord3d v, p;
        switch (r->reserved) {
        case 1:
        case 2:
        case 3: {
            // In these modes the vector lies along one axis, so one matrix row times that
            // component replaces the full rotation.
            const s32 row = r->reserved - 1;
            for (s32 k = 0; k < 3; k++) v.f[k] = m->m[row][k] * r->Vector.f[row];
            break;
        }
        default: matrix_4x4_rotate_vector(m, &r->Vector, &v); break; // mode 0, and any unknown mode
        }
        matrix_4x4_transform_vector(m, &r->Point, &p);
        // p is the point as seen from the viewer at the origin, so a negative product puts the
        // viewer on the side the vector points to: vector (0, 0, 1) and point (0, 0, -100) give
        // -100 and store 1.
        w[0] = v.x * p.x + v.y * p.y + v.z * p.z < 0.0f ? 1 : 0;
    }
    // Without a matrix the previously stored choice is applied again; without words the order is
    // 0.
    modelApplyReorderRelationsByArg(node, w ? (s32)w[0] : 0);
}

// acosf of a value that rounding may have pushed past 1; not-a-number
// (a direction along the axis) reads as 0.
static f32 safeAcos(f32 v) {
    if (!(v == v)) return 0.0f;
    return acosf(v > 1.0f ? 1.0f : v < -1.0f ? -1.0f : v);
}

static void tubeViewEntry(Model *model, ModelNode *node) {
    u32 *w = rwWords(model, node);
    const Mtxf *m = modelFindNodeMtx(model, node, 0);
    if (!w || !m) return;
    coord3d dir;
    modelCalculateScaledRootToOriginDir(model, &dir);
    const f32 e = safeAcos(dot3(&dir, m->m[1]));
    // Dividing by the sine removes the elevation and leaves the angle around the axis. Straight
    // along the axis the sine is near 0, and safeAcos takes up the quotient that is then undefined
    // or out of range.
    f32 z = safeAcos(dot3(&dir, m->m[2]) / sinf(e));
    // acosf covers half a turn, so the side of row 0 decides which half it is. 0 is kept from
    // becoming a full turn.
    if (dot3(&dir, m->m[0]) < 0.0f && z > 0.0f) z = TWO_PI_F - z;
    // Half a turn of elevation spans the 32 rows. Exactly pi would give 32, which the next line
    // brings back to 31.
    s32 row = (s32)(e * 64.0f / TWO_PI_F);
    if (row > MODEL_TUBE_VIEW_ROWS - 1) row = MODEL_TUBE_VIEW_ROWS - 1;
    if (row < 0) row = 0;
    const s32 *t = g_TubeViewTable[row];
    // The added value is half an entry's width, so the shift rounds to the nearest entry. At a
    // quarter turn in both angles, row 16 has base 185, and (16384 + 1024) >> 11 is 8, so byte 193
    // is read.
    const s32 entry = ((s32)(z * 65536.0f / TWO_PI_F) + t[1]) >> t[2];
    s32 at = t[0] + entry;
    // The entry counts of the rows keep this inside the data; a bound keeps
    // a stray angle there too.
    if (at < 0) at = 0;
    if (at >= MODEL_TUBE_VIEW_BYTES) at = MODEL_TUBE_VIEW_BYTES - 1;
    w[0] = node->Data->Op07.Data[at];
}

// ---- the walk ----

enum WalkMode { WALK_MATRICES, WALK_RELATIONS, WALK_QUICK };

// Matrices are written in WALK_MATRICES mode; the links of tube, distance, order and head nodes
// are updated in each mode that reaches them. A link choice uses the matrix above the node, which
// the pre-order walk has already built.
static void walkNode(ModelRenderData *ctx, Model *model, ModelNode *node, WalkMode mode) {
    if (!modelPtrUsable(node->Data) && MODELNODE_KIND(node) != MODELNODE_OPCODE_HEAD) return;
    switch (MODELNODE_KIND(node)) {
    case MODELNODE_OPCODE_HEADER:
        if (mode == WALK_MATRICES) rootMatrix(ctx, model, node);
        break;
    case MODELNODE_OPCODE_GROUP:
        if (mode == WALK_MATRICES) jointMatrices(ctx, model, node);
        break;
    case MODELNODE_OPCODE_OP03:
        if (mode == WALK_MATRICES) axisJointMatrices(ctx, model, node);
        break;
    case MODELNODE_OPCODE_OP07: tubeViewEntry(model, node); break;
    case MODELNODE_OPCODE_LOD: distanceChoice(model, node); break;
    case MODELNODE_OPCODE_BSP: bspOrder(model, node); break;
    case MODELNODE_OPCODE_SWITCH:
        // The quick walk goes by the switch links as they stand.
        if (mode != WALK_QUICK) modelApplyToggleRelations(model, node);
        break;
    case MODELNODE_OPCODE_GROUPSIMPLE:
        if (mode == WALK_MATRICES) offsetMatrix(ctx, model, node);
        break;
    case MODELNODE_OPCODE_HEAD: modelApplyHeadRelations(model, node); break;
    default: break;
    }
}

// The quick walk leaves the subtrees of joints and of the kinds that carry
// hit volumes or effects to their own walks.
static bool quickSkips(const ModelNode *node) {
    const u32 k = MODELNODE_KIND(node);
    return k == MODELNODE_OPCODE_HEADER || k == MODELNODE_OPCODE_GROUP || k == MODELNODE_OPCODE_OP03 ||
           (k >= MODELNODE_OPCODE_OP11 && k <= MODELNODE_OPCODE_OP16) || k == MODELNODE_OPCODE_GROUPSIMPLE;
}

// Pre-order from first (and its following siblings) until the walk climbs
// back to stop.
static void walk(ModelRenderData *ctx, Model *model, ModelNode *first, ModelNode *stop, WalkMode mode) {
    s32 steps = 0;
    // The step limit ends the walk if damaged links form a ring.
    for (ModelNode *n = first; modelPtrUsable(n) && ++steps <= MODEL_WALK_MAX_STEPS;) {
        bool descend = true;
        if (mode == WALK_QUICK && quickSkips(n)) descend = false;
        else walkNode(ctx, model, n, mode);
        // Child is read after walkNode, which may have just changed it: a hidden level is not
        // entered, and a newly linked head is.
        if (descend && n->Child) {
            n = n->Child;
            continue;
        }
        while (n && n != stop && !n->Next) n = n->Parent;
        if (!n || n == stop) break;
        n = n->Next;
    }
}

void modelUpdateMatrices(ModelRenderData *ctx, Model *model) {
    ModelNode *root = model->obj ? model->obj->RootNode : nullptr;
    if (modelPtrUsable(root)) walk(ctx, model, root, root->Parent, WALK_MATRICES);
}

// The distance and order choices read the matrices in render_pos, so those have to be built for
// the wanted view beforehand.
void modelUpdateNodeRelations(Model *model) {
    ModelNode *root = model->obj ? model->obj->RootNode : nullptr;
    if (modelPtrUsable(root)) walk(nullptr, model, root, root->Parent, WALK_RELATIONS);
}

// Visits what hangs below parent, without parent itself, down to the next joints, whose own
// subtrees need a call of their own.
void modelUpdateRelationsQuick(Model *model, ModelNode *parent) {
    if (modelPtrUsable(parent) && parent->Child) walk(nullptr, model, parent->Child, parent, WALK_QUICK);
}

void instcalcmatrices(ModelRenderData *ctx, Model *model) {
    if (!model) {
        printf("instcalcmatrices: no objinst!\n");
        return;
    }
    // Reported and then carried on with: a root without a base matrix stores its local matrix
    // unchanged.
    if (!ctx->basemtx) printf("instcalcmatrices: no basemtx!\n");
    if (!ctx->mtxlist) {
        printf("instcalcmatrices: no mtxlist!\n");
        return;
    }
    // Takes the next free run of the list and moves the list past it. A model of 15 matrices gets
    // entries 0 to 14, and the next model starts at 15; both must lie within the caller's list, as
    // no length is checked.
    model->render_pos = ctx->mtxlist;
    ctx->mtxlist += model->obj ? model->obj->numMatrices : 0;
    modelUpdateMatrices(ctx, model);
}

// Frames count from 0, so an animation with unk04 = 30 has frames 0 to 29.
static bool frameInside(const ModelAnimation *anim, s32 frame) { return frame >= 0 && frame < anim->unk04; }

// The address is kept in a 32-bit field of the instance, where 0 stands for no frame.
static s32 frameLoad(ModelAnimation *anim, s32 frame) { return (s32)(uintptr_t)loadAnimationFrame(anim, frame); }

void subcalcmatrices(ModelRenderData *ctx, Model *model) {
    if (!model) printf("subcalcmatrices: no objanim!\n");
    if (!ctx->basemtx) printf("subcalcmatrices: no basemtx!\n");
    if (!ctx->mtxlist) printf("subcalcmatrices: no mtxlist!\n");
    if (model && model->anim) {
        ModelAnimation *a = model->anim, *a2 = model->anim2;
        if (model->attachedto && !model->attachedto_objinst) printf("subcalcmatrices: no attach for objinst!\n");
        const bool fa = frameInside(a, model->framea), fb = frameInside(a, model->frameb);
        if (!fa) printf("subcalcmatrices: framea out of range!\n");
        if (!fb) printf("subcalcmatrices: frameb out of range!\n");
        if (model->unk84 != 0.0f && !a2) printf("subcalcmatrices: no anim2!\n");
        const bool f2a = a2 && frameInside(a2, model->frame2a), f2b = a2 && frameInside(a2, model->frame2b);
        if (a2 && !f2a) printf("subcalcmatrices: frame2a out of range!\n");
        if (a2 && !f2b) printf("subcalcmatrices: frame2b out of range!\n");
        // A frame outside its animation is not read: the joints keep their
        // default angles (or the frame they are tweened from).
        model->unk34 = fa ? frameLoad(a, model->framea) : 0;
        // Frame b is loaded just when it has a weight, the same condition under which
        // jointAnglesOf reads it.
        model->unk38 = fb && model->unk2c != 0.0f ? frameLoad(a, model->frameb) : 0;
        model->unk64 = f2a ? frameLoad(a2, model->frame2a) : 0;
        model->unk68 = f2b && model->unk5c != 0.0f ? frameLoad(a2, model->frame2b) : 0;
        modelResetAnimationsScratchBuffer();
    }
    // Allows the joints of this one instance to read animation fields during the walk below.
    // Without an animation it stays null and the joints use default angles.
    s_FramesLoadedFor = model && model->anim ? model : nullptr;
    instcalcmatrices(ctx, model);
    // Cleared at once, so that a later modelUpdateMatrices call does not take joint angles from
    // frame data loaded for this pass.
    s_FramesLoadedFor = nullptr;
}
