// The matrix walk on small trees: joints from animation frames, bends,
// levels of detail, BSP order and the tube view entry.
#include <gtest/gtest.h>

#include "game/model/anim.h"
#include "game/player/player.h"
#include "model/node_fixture.h"
#include "romdata.h"
#include "settings/settings_internal.h"

#include <array>
#include <functional>
#include <math.h>
#include <string>
#include <vector>

namespace modelmatrix_test {

namespace {

// Runs the matrix walk over hand-built node trees and checks the matrices, the per-node words, the
// child links and the printed messages it leaves behind. For the joint tests, JointFrames supplies
// the animation bytes, skeleton and scratch buffer, and JointTree hangs one joint under a header
// and points the model at two frames. JointFrames must be built first and outlive the walk,
// because the tree and the model keep pointers into it. The later tests build their trees in place
// and move the viewer instead. Some inputs are globals shared with the rest of the program, so
// they are put back once used.
const f32 kPi = 3.14159265f;

// Joint frames of 16-bit angles (x, y, z per frame, one joint) written into
// the animation segment for the test and put back afterwards.
class JointFrames {
  public:
    static const u32 kOffset = 0x1000;
    // Each frame takes six bytes. The old bytes are copied out before the loop overwrites them,
    // which is what lets the destructor put them back.
    explicit JointFrames(const std::vector<std::array<u16, 3>> &frames) {
        u8 *at = _animation_entriesSegmentRomStart + kOffset;
        saved_.assign(at, at + frames.size() * 6);
        for (size_t f = 0; f < frames.size(); f++) {
            for (int k = 0; k < 3; k++) {
                // The high byte goes first whatever the host's byte order: 16384 is 0x4000 and is
                // stored as 0x40, 0x00.
                at[f * 6 + k * 2] = (u8)(frames[f][k] >> 8);
                at[f * 6 + k * 2 + 1] = (u8)frames[f][k];
            }
        }
        // The address is narrowed to 32 bits, so the segment has to lie where a 32-bit address can
        // reach it.
        anim.address = (s32)(uintptr_t)at;
        anim.unk04 = (u16)frames.size();
        anim.unk06 = 16;
        // Three angles of 16 bits make 48, matching the six bytes a frame written above.
        anim.unk0E = 48;
        // The tree's joint is number 1, so the table needs two rows; row 0 stays zeroed.
        joints[1] = {MODELNODE_OPCODE_GROUP, 0, 0};
        skeleton.numjoints = 2;
        skeleton.Joints = joints;
        savedScratch_ = g_AnimScratch;
        // The scratch record, the skeleton and the global all point into this object, so a copy
        // would still refer to the original's buffers.
        scratch_.start = scratch_.next = buffer_;
        g_AnimScratch = &scratch_;
    }
    ~JointFrames() {
        memcpy(_animation_entriesSegmentRomStart + kOffset, saved_.data(), saved_.size());
        g_AnimScratch = savedScratch_;
    }
    ModelAnimation anim = {};
    ModelJoint joints[2] = {};
    ModelSkeleton skeleton = {};

  private:
    std::vector<u8> saved_;
    AnimFrameScratch scratch_ = {};
    AnimFrameScratch *savedScratch_;
    alignas(16) u8 buffer_[ANIM_FRAME_BUFFER_BYTES];
};

// A full turn is 65536 units, so 1 radian is 10430.38 and rounds to 10430. An angle that rounds to
// 65536 wraps to 0 in the cast.
u16 toUnits(f32 radians) { return (u16)lroundf(radians * 65536.0f / (2.0f * kPi)); }
// Gives an angle from 0 up to just under a full turn. Passing an angle through toUnits and back
// yields the value the walk really sees: 1 radian comes back as about 0.99996.
f32 fromUnits(u16 v) { return v * (2.0f * kPi / 65536.0f); }

coord3d through(const Mtxf *m, f32 x, f32 y, f32 z) {
    coord3d in = {{x, y, z}}, out;
    matrix_4x4_transform_vector(m, &in, &out);
    return out;
}

#define EXPECT_POINT(p, X, Y, Z)                                                                                       \
    do {                                                                                                               \
        EXPECT_NEAR((p).x, X, 1e-3f);                                                                                  \
        EXPECT_NEAR((p).y, Y, 1e-3f);                                                                                  \
        EXPECT_NEAR((p).z, Z, 1e-3f);                                                                                  \
    } while (0)

// A header over one joint (joint 1, origin 10 up) with the given opcode flags.
struct JointTree : NodeTree {
    ModelRoData_HeaderRecord hdr = headerRecord(0);
    ModelRoData_GroupRecord joint = groupRecord({{0.0f, 10.0f, 0.0f}}, 1, 1, 2, 3);
    ModelNode *rootNode, *jointNode;
    // The nodes refer to the records held in this same object. Four matrices are reserved: 0 for
    // the root, 1 for the joint, 2 for its half rotation and 3 for its bend.
    JointTree(int opcode, ModelSkeleton *skel) {
        rootNode = add(MODELNODE_OPCODE_HEADER, &hdr, nullptr);
        jointNode = add(opcode, &joint, rootNode);
        header.Skeleton = skel;
        instance(4);
    }
    // With frac 0 the pose is that of frame fa; 0.5 lies half way towards fb. A nonzero mirror
    // reverses the turn about y.
    void play(ModelAnimation *a, s16 fa, s16 fb, f32 frac, s8 mirror = 0) {
        model.anim = a;
        model.framea = fa;
        model.frameb = fb;
        model.unk2c = frac;
        model.gunhand = mirror;
    }
};

// Returns what fn printed. Calls must not be nested, since GoogleTest allows one stdout capture at
// a time.
std::string stdoutOf(const std::function<void()> &fn) {
    testing::internal::CaptureStdout();
    fn();
    return testing::internal::GetCapturedStdout();
}

} // namespace

TEST(ModelMatrices, JointFramesPlaceTheJoint) {
    // Frame 1 turns a quarter about y, taking local (1, 0, 0) to (0, 0, -1). Adding the joint's
    // origin (0, 10, 0) and the root at (5, 0, 0) gives (5, 10, -1), the first case. Half of that
    // turn is 45 degrees, hence the r terms.
    JointFrames frames({{0, 0, 0}, {0, 16384, 0}, {0, 0, 0}});
    const f32 r = sqrtf(0.5f);
    struct Case {
        const char *name;
        s16 fa, fb;
        f32 frac;
        s8 mirror;
        f32 x, y, z; // where the joint puts its local (1, 0, 0)
        const char *log;
    } cases[] = {
        {"frame 1: a quarter turn about y", 1, 2, 0.0f, 0, 5.0f, 10.0f, -1.0f, ""},
        {"mirrored", 1, 2, 0.0f, 1, 5.0f, 10.0f, 1.0f, ""},
        {"half way from frame 0 to 1", 0, 1, 0.5f, 0, 5.0f + r, 10.0f, -r, ""},
        {"framea outside: default angles", 7, 2, 0.0f, 0, 6.0f, 10.0f, 0.0f,
         "subcalcmatrices: framea out of range!\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        JointTree t(MODELNODE_OPCODE_GROUP, &frames.skeleton);
        t.rootAt(5.0f, 0.0f, 0.0f);
        t.play(&frames.anim, c.fa, c.fb, c.frac, c.mirror);
        EXPECT_EQ(stdoutOf([&] { subcalcmatrices(&t.ctx, &t.model); }), c.log) << c.name;
        EXPECT_EQ(t.model.render_pos, t.matrices);
        // The walk takes its matrices from the front of the list and moves the pointer on by the
        // model's four, so the next model would start behind them.
        EXPECT_EQ(t.ctx.mtxlist, t.matrices + 4);
        EXPECT_POINT(through(&t.matrices[1], 1.0f, 0.0f, 0.0f), c.x, c.y, c.z);
    }
}

// Beyond half a turn the joint is halved the short way round. For 5 radians the remaining 1.283 is
// halved to 0.642, so the half rotation is 5.642 and the bend 0.642.
TEST(ModelMatrices, BendAndHalfRotation) {
    struct Case {
        f32 angle;   // joint y
        f32 stretch; // length of the bend matrix's third row
    } cases[] = {
        {3.0f, 1.5f},
        {1.0f, modelGetBendStretchScale(fromUnits(toUnits(1.0f)) / 2.0f)},
        // The other way round: bent by 2 pi - 5 halved.
        {5.0f, modelGetBendStretchScale((2.0f * kPi - fromUnits(toUnits(5.0f))) / 2.0f)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.angle);
        JointFrames frames({{0, toUnits(c.angle), 0}});
        JointTree t(MODELNODE_OPCODE_GROUP | MODELGROUP_MTX_HAS_MATRIX1 | MODELGROUP_MTX_HAS_MATRIX2,
                    &frames.skeleton);
        t.play(&frames.anim, 0, 0, 0.0f);
        subcalcmatrices(&t.ctx, &t.model);
        // The expected angle goes through the same 16-bit rounding as the stored frame; otherwise
        // the rounding error would count against the tolerance.
        const f32 a = fromUnits(toUnits(c.angle));
        const f32 half = a < kPi ? a / 2.0f : 2.0f * kPi - (2.0f * kPi - a) / 2.0f;
        // The half rotation turns x by half the angle about y.
        EXPECT_POINT(through(&t.matrices[2], 1.0f, 0.0f, 0.0f), cosf(half), 10.0f, -sinf(half));
        // Points are multiplied as row vectors, so the third row is the image of the local z axis
        // and its length is the stretch along it.
        const f32 *row2 = t.matrices[3].m[2];
        const f32 bend = a < kPi ? half : 2.0f * kPi - half;
        const f32 expect = bend < MODEL_BEND_STRETCH_LIMIT ? modelGetBendStretchScale(bend) : 1.5f;
        EXPECT_NEAR(sqrtf(row2[0] * row2[0] + row2[1] * row2[1] + row2[2] * row2[2]), c.stretch, 1e-4f) << c.angle;
        EXPECT_NEAR(expect, c.stretch, 1e-4f) << c.angle;
        // The x axis keeps its length: the bend matrix moves (1, 0, 0) exactly as the half
        // rotation does.
        EXPECT_POINT(through(&t.matrices[3], 1.0f, 0.0f, 0.0f), cosf(half), 10.0f, -sinf(half));
    }
}

// The near limit is exclusive and the far one inclusive, so at 500 the 0..500 part shows and the
// 500..1000 part does not; distance 0 still counts as inside a range starting at 0. With distance
// disabled or high detail set, the range starting at 0 shows even at 600 and the farther one stays
// hidden.
TEST(ModelMatrices, LevelOfDetailByDistance) {
    struct Case {
        f32 distance, min, max;
        s32 disabled, highLod;
        bool shown;
    } cases[] = {
        {0.0f, 0.0f, 500.0f, 0, 0, true},      {500.0f, 0.0f, 500.0f, 0, 0, true},
        {500.1f, 0.0f, 500.0f, 0, 0, false},   {600.0f, 500.0f, 1000.0f, 0, 0, true},
        {500.0f, 500.0f, 1000.0f, 0, 0, false}, {600.0f, 0.0f, 500.0f, 1, 0, true},
        {600.0f, 500.0f, 1000.0f, 1, 0, false}, {600.0f, 0.0f, 500.0f, 0, 1, true},
        {600.0f, 500.0f, 1000.0f, 0, 1, false},
    };
    player *saved = g_CurrentPlayer;
    const s32 savedHighLod = s_CfgHighLod;
    g_CurrentPlayer = nullptr; // a LOD scale of 1
    for (const Case &c : cases) {
        NodeTree t;
        ModelRoData_HeaderRecord hdr = headerRecord(0);
        ModelRoData_LODRecord lod = {c.min, c.max, nullptr, 0, 0};
        ModelNode *root = t.add(MODELNODE_OPCODE_HEADER, &hdr, nullptr);
        ModelNode *n = t.add(MODELNODE_OPCODE_LOD, &lod, root);
        ModelNode shownPart = {};
        // The node refers to the record by address, so the part can be filled in after add() as
        // long as it is there before the walk.
        lod.Affects = &shownPart;
        t.instance(1);
        t.viewFrom(0.0f, 0.0f, c.distance);
        modelSetDistanceDisabled(c.disabled);
        s_CfgHighLod = c.highLod;
        instcalcmatrices(&t.ctx, &t.model);
        // This setting lives outside the tree and would carry over into later cases, so it is
        // cleared straight after the walk.
        modelSetDistanceDisabled(0);
        EXPECT_EQ(t.rw(n)[0], c.shown ? 1u : 0u) << c.distance << " in " << c.min << ".." << c.max;
        EXPECT_EQ(n->Child, c.shown ? &shownPart : nullptr);
    }
    // The checks in the loop are EXPECTs, which carry on after a failure, so these restores are
    // still reached.
    g_CurrentPlayer = saved;
    s_CfgHighLod = savedHighLod;
}

TEST(ModelMatrices, BspOrderBySideOfThePlane) {
    for (f32 viewerZ : {100.0f, -100.0f}) {
        NodeTree t;
        ModelRoData_HeaderRecord hdr = headerRecord(0);
        ModelRoData_BSPRecord bsp = {};
        bsp.Vector = {{0.0f, 0.0f, 1.0f}};
        ModelNode *root = t.add(MODELNODE_OPCODE_HEADER, &hdr, nullptr);
        ModelNode *n = t.add(MODELNODE_OPCODE_BSP, &bsp, root);
        ModelNode *left = t.add(MODELNODE_OPCODE_DL, nullptr, n), *right = t.add(MODELNODE_OPCODE_DL, nullptr, n);
        bsp.leftChild = left;
        bsp.rightChild = right;
        t.instance(1);
        t.viewFrom(0.0f, 0.0f, viewerZ);
        instcalcmatrices(&t.ctx, &t.model);
        // The plane's vector points to +z: seen from that side (the vector
        // against the view direction) the right half comes first.
        const bool away = viewerZ > 0.0f;
        EXPECT_EQ(t.rw(n)[0], away ? 1u : 0u) << viewerZ;
        EXPECT_EQ(n->Child, away ? right : left);
        EXPECT_EQ(n->Child->Next, away ? left : right);
        // The second half must end the list. If it still pointed at the first, following Next
        // would go round for ever.
        EXPECT_EQ(n->Child->Next->Next, nullptr);
    }
}

TEST(ModelMatrices, TubeViewEntryByElevationAndAzimuth) {
    struct Case {
        const char *name;
        f32 x, y, z; // the viewer
        int at;      // the data byte read
    } cases[] = {
        {"straight above: row 0", 0.0f, 100.0f, 0.0f, 0},
        {"straight below: row 31", 0.0f, -100.0f, 0.0f, 401},
        {"level, in front: row 16, first entry", 0.0f, 0.0f, 100.0f, 185},
        {"level, behind: row 16, entry 16", 0.0f, 0.0f, -100.0f, 185 + 16},
    };
    for (const Case &c : cases) {
        NodeTree t;
        ModelRoData_HeaderRecord hdr = headerRecord(0);
        static ModelRoData_Op07Record tube;
        memset(&tube, 0, sizeof tube);
        // The values run from 1 to 250, so they fit a byte and a word left at 0 cannot pass for a
        // table entry.
        for (int i = 0; i < 400; i++) tube.Data[i] = (u8)(i % 250 + 1);
        tube.unk1A8 = 0xABFE; // the two bytes after the data, low byte first
        ModelNode *root = t.add(MODELNODE_OPCODE_HEADER, &hdr, nullptr);
        ModelNode *n = t.add(MODELNODE_OPCODE_OP07, &tube, root);
        t.instance(1);
        t.viewFrom(c.x, c.y, c.z);
        instcalcmatrices(&t.ctx, &t.model);
        // Index 185 expects 186 and index 201 expects 202. Index 401 lies past the 400 data bytes
        // and falls on the high byte of unk1A8, 0xAB.
        const u32 expect = c.at < 400 ? (u32)(c.at % 250 + 1) : c.at == 400 ? 0xFEu : 0xABu;
        EXPECT_EQ(t.rw(n)[0], expect) << c.name;
    }
}

TEST(ModelMatrices, MissingInputsAreReported) {
    NodeTree t;
    ModelRoData_HeaderRecord hdr = headerRecord(0);
    t.add(MODELNODE_OPCODE_HEADER, &hdr, nullptr);
    t.instance(1);
    t.ctx.basemtx = nullptr;
    t.ctx.mtxlist = nullptr;
    // With both pointers null, subcalcmatrices reports its own two and still goes on to
    // instcalcmatrices, which reports them again; the text is compared whole, order included.
    EXPECT_EQ(stdoutOf([&] { subcalcmatrices(&t.ctx, &t.model); }),
              "subcalcmatrices: no basemtx!\nsubcalcmatrices: no mtxlist!\ninstcalcmatrices: no basemtx!\n"
              "instcalcmatrices: no mtxlist!\n");
    // Without a parent space the root's local matrix is its matrix.
    t.ctx.mtxlist = t.matrices;
    t.rootAt(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(stdoutOf([&] { instcalcmatrices(&t.ctx, &t.model); }), "instcalcmatrices: no basemtx!\n");
    EXPECT_POINT(through(&t.matrices[0], 0.0f, 0.0f, 0.0f), 1.0f, 2.0f, 3.0f);
    EXPECT_EQ(getsubmatrix(&t.model), &t.matrices[0]);
    // The depth is the z translation of the model's first matrix, here the root's own z of 3 with
    // its sign turned.
    EXPECT_FLOAT_EQ(getsubdepth(&t.model), -3.0f);
}

#undef EXPECT_POINT

} // namespace modelmatrix_test
