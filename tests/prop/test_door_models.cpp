// The test cartridge's eyelid and iris doors: their files load under the
// door model rows with the skeletons the rows name, their switch words name
// the lid and blade groups with the matrices of their numbers, and the part
// matrices built from the file's nodes turn each part about its own hinge.
#include <gtest/gtest.h>

#include "level/level_fixture.h"

#include "game/model/gamemath.h"
#include "game/model/modelfile.h"
#include "game/model/modelmatrix.h"
#include "game/prop/door.h"
#include "game/prop/propmodels.h"

#include "../../tools/testcart_mechmodels.h"

#include <math.h>

namespace {

class DoorModels : public LevelTest {};

coord3d partAt(const Mtxf &m, const coord3d &p) {
    coord3d out;
    matrix_4x4_transform_vector(&m, &p, &out);
    return out;
}

float dist(const coord3d &a, const coord3d &b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return sqrtf(dx * dx + dy * dy + dz * dz);
}

// The group a switch word names, with the matrix of its own number.
const ModelRoData_GroupRecord *partGroup(const ModelFileHeader *h, int sw) {
    ModelNode *n = h->Switches[sw];
    if (!n || MODELNODE_KIND(n) != MODELNODE_OPCODE_GROUP) return nullptr;
    return &n->Data->Group;
}

TEST_F(DoorModels, LidsAndBladesLoadAndTurnAboutTheirHinges) {
    LEVEL_NEEDS_TEST_CART();
    load(57, 1);
    const struct {
        s32 model, switches;
        ModelSkeleton *skeleton;
    } doors[] = {{PROP_MODEL_EYELIDDOOR, 3, &skeleton_eyelid_door}, {PROP_MODEL_IRISDOOR, 13, &skeleton_iris_door}};
    for (const auto &d : doors) {
        SCOPED_TRACE(d.model);
        modelLoad(d.model);
        ModelFileHeader *h = propModelHeader(d.model);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->Skeleton, d.skeleton);
        ASSERT_EQ(h->numSwitches, d.switches);
        EXPECT_EQ(h->numMatrices, d.switches);
        EXPECT_EQ(MODELNODE_KIND(h->RootNode->Child), MODELNODE_OPCODE_BBOX);
        for (s32 sw = 1; sw < d.switches; sw++) {
            const ModelRoData_GroupRecord *g = partGroup(h, sw);
            ASSERT_NE(g, nullptr) << sw;
            EXPECT_EQ(g->MatrixID0, sw);
        }
    }

    Mtxf m0, m[13];
    matrix_4x4_set_identity(&m0);
    const f32 deg = 6.2831855f / 360.0f;

    // The eyelid door at 30: each lid's hinge stays, its far edge turns 30
    // degrees, the upper lid and the lower one opposite ways.
    const ModelFileHeader *eye = propModelHeader(PROP_MODEL_EYELIDDOOR);
    const coord3d upper = partGroup(eye, 1)->Origin, lower = partGroup(eye, 2)->Origin;
    const coord3d wantUpper = TC_EYELID_UPPER_ORIGIN, wantLower = TC_EYELID_LOWER_ORIGIN;
    EXPECT_EQ(dist(upper, wantUpper), 0.0f);
    EXPECT_EQ(dist(lower, wantLower), 0.0f);
    // Matrix 0 is the door's own; the parts' matrices follow it.
    doorEyelidMatrices(30, &m0, &upper, &lower, &m[1]);
    EXPECT_LT(dist(partAt(m[1], {{0, 0, 0}}), upper), 1e-3f);
    EXPECT_LT(dist(partAt(m[2], {{0, 0, 0}}), lower), 1e-3f);
    // The far edges (150 from the hinges) leave the door's plane by the
    // same 75 to one side, the upper one rising and the lower one falling:
    // the lids part.
    const coord3d upperEdge = partAt(m[1], {{0, -150, 0}}), lowerEdge = partAt(m[2], {{0, 150, 0}});
    EXPECT_NEAR(fabsf(upperEdge.z), 150.0f * sinf(30 * deg), 1e-2f);
    EXPECT_NEAR(fabsf(lowerEdge.z), 150.0f * sinf(30 * deg), 1e-2f);
    EXPECT_GT(upperEdge.z * lowerEdge.z, 0.0f);
    EXPECT_GT(upperEdge.y, wantUpper.y - 150.0f + 1.0f);
    EXPECT_LT(lowerEdge.y, wantLower.y + 150.0f - 1.0f);

    // The iris door at 65 of 100: each outer group sits on the rim and its
    // inner group hangs from it; the blades turn about z only, so every part
    // stays in the door's plane and its outer hinge stays on the rim.
    const ModelFileHeader *iris = propModelHeader(PROP_MODEL_IRISDOOR);
    coord3d nodes[12];
    for (s32 i = 0; i < 12; i++) nodes[i] = partGroup(iris, i + 1)->Origin;
    for (s32 blade = 0; blade < 6; blade++) {
        SCOPED_TRACE(blade);
        const coord3d &outer = nodes[2 * blade];
        EXPECT_NEAR(hypotf(outer.x, outer.y - TC_IRIS_CENTRE_Y), (float)TC_IRIS_RIM, 0.1f);
        EXPECT_EQ(iris->Switches[2 * blade + 2]->Parent, iris->Switches[2 * blade + 1]);
        EXPECT_EQ(MODELNODE_KIND(iris->Switches[2 * blade + 2]->Child), MODELNODE_OPCODE_DL);
    }
    doorIrisMatrices(65, 100, &m0, nodes, &m[1]);
    for (s32 blade = 0; blade < 6; blade++) {
        SCOPED_TRACE(blade);
        const coord3d hinge = partAt(m[2 * blade + 1], {{0, 0, 0}});
        EXPECT_NEAR(dist(hinge, nodes[2 * blade]), 0.0f, 1e-3f);
        const coord3d tip = partAt(m[2 * blade + 2], {{-60, 0, 0}});
        EXPECT_NEAR(tip.z, 0.0f, 1e-3f);
        // Turned: the tip is no longer where the unturned blade has it.
        const coord3d rest = {{nodes[2 * blade].x + nodes[2 * blade + 1].x - 60.0f,
                               nodes[2 * blade].y + nodes[2 * blade + 1].y, 0.0f}};
        EXPECT_GT(dist(tip, rest), 10.0f);
    }
}

} // namespace
