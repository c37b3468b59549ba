// One view's model work: the matrices and the display-list commands of 20
// animated instances of a 20-joint body (two frames tweened per joint, a
// display list under every joint).
#include <benchmark/benchmark.h>

#include "game/model/anim.h"
#include "game/model/modeldraw.h"
#include "game/model/modelfile.h"
#include "game/model/modelinst.h"
#include "game/model/modelmatrix.h"
#include "romdata.h"

#include <string.h>

namespace {

const int kJoints = 20;
const int kInstances = 20;
const u32 kFrameOffset = 0x2000;

struct Body {
    ModelNode nodes[1 + 2 * kJoints] = {};
    ModelRoData_HeaderRecord hdr = {};
    ModelRoData_GroupRecord joints[kJoints] = {};
    ModelRoData_DisplayListRecord lists[kJoints] = {};
    ModelJoint skelJoints[kJoints + 1] = {};
    ModelSkeleton skel = {};
    ModelFileHeader header = {};
    ModelAnimation anim = {};
    Gfx list[2] = {{0xB8000000u, 0}, {0, 0}};

    Body() {
        ModelNode *root = &nodes[0];
        root->Opcode = MODELNODE_OPCODE_HEADER;
        root->Data = (ModelRoData *)&hdr;
        ModelNode *parent = root;
        for (int j = 0; j < kJoints; j++) {
            ModelNode *g = &nodes[1 + 2 * j], *d = &nodes[2 + 2 * j];
            joints[j].Origin = {{0.0f, 10.0f, 0.0f}};
            joints[j].JointID = (u16)(j + 1);
            joints[j].MatrixID0 = (s16)(j + 1);
            joints[j].MatrixID1 = joints[j].MatrixID2 = -1;
            g->Opcode = MODELNODE_OPCODE_GROUP;
            g->Data = (ModelRoData *)&joints[j];
            g->Parent = parent;
            lists[j] = {list, nullptr, list, nullptr, 0, 2, 0};
            d->Opcode = MODELNODE_OPCODE_DL;
            d->Data = (ModelRoData *)&lists[j];
            d->Parent = g;
            // A spine: each joint holds its list, then the next joint.
            g->Child = d;
            if (parent != root) {
                ModelNode *prevList = parent->Child;
                prevList->Next = g;
                g->Prev = prevList;
            } else {
                root->Child = g;
            }
            skelJoints[j + 1] = {MODELNODE_OPCODE_GROUP, (u16)(3 * j), (u16)(3 * j)};
            parent = g;
        }
        skel.numjoints = kJoints + 1;
        skel.Joints = skelJoints;
        header.RootNode = root;
        header.Skeleton = &skel;
        header.numMatrices = kJoints + 1;
        modelCalculateRwDataLen(&header);
        // Two frames of 16-bit angles, every joint turning a little.
        u8 *at = _animation_entriesSegmentRomStart + kFrameOffset;
        for (int i = 0; i < 2 * 3 * kJoints; i++) {
            at[2 * i] = (u8)(i * 37);
            at[2 * i + 1] = (u8)(i * 11);
        }
        anim.address = (s32)(uintptr_t)at;
        anim.unk04 = 2;
        anim.unk06 = 16;
        anim.unk0E = 16 * 3 * kJoints;
    }
};

void BM_MatricesAndDrawing(benchmark::State &state) {
    static Body body;
    static Model models[kInstances];
    static u32 words[kInstances][32];
    static Mtxf matrices[kInstances * (kJoints + 1)];
    static Gfx gdl[kInstances * (8 * kJoints + 4)];
    alignas(16) static u8 scratchBuffer[ANIM_FRAME_BUFFER_BYTES];
    AnimFrameScratch scratch = {0, scratchBuffer, scratchBuffer};
    AnimFrameScratch *savedScratch = g_AnimScratch;
    g_AnimScratch = &scratch;
    for (int i = 0; i < kInstances; i++) {
        animInit(&models[i], &body.header, words[i]);
        models[i].anim = &body.anim;
        models[i].framea = 0;
        models[i].frameb = 1;
        models[i].unk2c = 0.5f;
    }
    Mtxf base;
    matrix_4x4_set_identity(&base);
    base.m[3][2] = -300.0f;
    for (auto _ : state) {
        ModelRenderData ctx = {};
        ctx.basemtx = &base;
        ctx.mtxlist = matrices;
        ctx.gdl = gdl;
        ctx.flags = MODEL_RENDER_OPAQUE;
        ctx.zbufferenabled = 1;
        for (int i = 0; i < kInstances; i++) {
            subcalcmatrices(&ctx, &models[i]);
            subdraw(&ctx, &models[i]);
        }
        benchmark::DoNotOptimize(ctx.gdl);
    }
    g_AnimScratch = savedScratch;
}
BENCHMARK(BM_MatricesAndDrawing);

} // namespace
