/*
 * Surrounds each test with a game state built from one cartridge image. The image is read once per
 * suite into file-level buffers; SetUp then splits private banks, applies the tables, rebases a
 * copy of the animation table and installs its own frame scratch. Tests go on from a header
 * through load to an instance, and poseBody runs that whole path up to the matrices.
 */
#include "model/model_fixture.h"
#include "model/cart_tables.h"

#include "game/chr/chranim.h"
#include "game/files/file.h"
#include "game/model/animtable.h"
#include "game/model/gamemath.h"
#include "game/model/image.h"
#include "game/model/modelmatrix.h"
#include "romdata.h"
#include "rom/rom_bytes.h"
#include "romfile_convert.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

Bytes sCart;
Bytes sCdata;
alignas(16) uint8_t sTable[ROMDATA_ANIM_DATA_BYTES];
alignas(16) uint8_t sScratchBuffer[ANIM_FRAME_BUFFER_BYTES];
AnimFrameScratch sScratch;

const uint32_t kArenaBytes = 0x800000;

} // namespace

void ModelCart::SetUpTestSuite() {
    testing::internal::CaptureStderr();
    // A failed read leaves sCdata empty, which SetUp reports as a failure in the test itself.
    if (!cartTablesRead(QV_TESTCART_PATH, &sCart, &sCdata)) Bytes().swap(sCdata);
    testing::internal::GetCapturedStderr();
}

void ModelCart::TearDownTestSuite() {
    Bytes().swap(sCart);
    Bytes().swap(sCdata);
}

void ModelCart::SetUp() {
    ASSERT_GE(sCart.size(), ROM_MIN_SIZE) << QV_TESTCART_PATH;
    ASSERT_FALSE(sCdata.empty());
    const u32 pairs[] = {MEMPOOL_STAGE, 3, MEMPOOL_PERMANENT, 1, 0, 0};
    ASSERT_NE(banks.splitPrivate(kArenaBytes, pairs), nullptr);
    mempResetBank(MEMPOOL_PERMANENT);
    mempResetBank(MEMPOOL_STAGE);
    cartTablesReset();
    std::string log = logOf([] { cartTablesApply(sCart, sCdata); });
    ASSERT_TRUE(romdataFileServed(fileGetIndex(TC_BODY_NAME))) << log;

    // The test's own rebased table over the converted segment.
    memcpy(sTable, _animation_dataSegmentRomStart, sizeof sTable);
    // The expansion rewrites the list it is given and works on the table ptr_animation_table
    // points to. It therefore gets local copies, and the pointer aims at sTable for these two
    // calls only.
    u32 list1[ANIMTABLE_LIST1_ENTRIES + 1], list2[ANIMTABLE_LIST2_ENTRIES + 1];
    memcpy(list1, kAnimTableList1, sizeof list1);
    memcpy(list2, kAnimTableList2, sizeof list2);
    u8 *savedTable = ptr_animation_table;
    ptr_animation_table = sTable;
    expand_ani_table_entries(list1);
    expand_ani_table_entries(list2);
    ptr_animation_table = savedTable;

    savedScratch = g_AnimScratch;
    sScratch.start = sScratch.next = sScratchBuffer;
    sScratch.count = 0;
    g_AnimScratch = &sScratch;
    g_ModelAnimMergingEnabled = 0;
    // A stage loaded by an earlier test leaves its visibility scale in the
    // matrix conversion; these tests' matrices are in plain units.
    matrix_4x4_set_fixed_scale(1.0f);
    modelmgrResetSlotCounts();
    modelmgrSetLevelResetting(0);
}

void ModelCart::TearDown() {
    g_AnimScratch = savedScratch;
    modelmgrResetSlotCounts();
    modelmgrSetLevelResetting(0);
    cartTablesReset();
}

static ModelFileHeader headerOf(ModelSkeleton *skel, s16 switches, s16 matrices, f32 radius, s16 textures) {
    ModelFileHeader h = {};
    h.Skeleton = skel;
    h.numSwitches = switches;
    h.numMatrices = matrices;
    h.BoundingVolumeRadius = radius;
    h.numtextures = textures;
    return h;
}

ModelFileHeader ModelCart::bodyHeader(void) {
    return headerOf(&skeleton_guard, TC_BODY_SWITCHES, 3, 40.0f, TC_BODY_TEXTURES);
}

ModelFileHeader ModelCart::headHeader(void) { return headerOf(nullptr, TC_HEAD_SWITCHES, 1, 12.0f, TC_HEAD_TEXTURES); }

void ModelCart::newStage(void) {
    mempResetBank(MEMPOOL_STAGE);
    obBlankResourcesLoadedInBank(MEMPOOL_STAGE);
}

void ModelCart::load(ModelFileHeader *h, const char *name) {
    logOf([&] {
        fileLoad(h, name);
        modelCalculateRwDataLen(h);
    });
}

ModelAnimation *ModelCart::anim(uint32_t offset) { return (ModelAnimation *)(sTable + offset); }

// Standard error comes first in the result, whatever order fn wrote in. GoogleTest allows one
// capture per stream at a time, so fn must not call logOf or load.
std::string ModelCart::logOf(const std::function<void()> &fn) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    fn();
    std::string out = testing::internal::GetCapturedStdout();
    return testing::internal::GetCapturedStderr() + out;
}

// nth counts from 0 and drops only on a node of the right kind: with nth 1 the first match lowers
// it to 0 and the second is returned. The 1000-step cap ends the walk if bad links form a loop.
ModelNode *ModelCart::findKind(ModelFileHeader *h, int kind, int nth) {
    int steps = 0;
    for (ModelNode *n = h->RootNode; n && steps < 1000; steps++, n = modelTreeNext(n, nullptr, true)) {
        if (MODELNODE_KIND(n) == kind && nth-- == 0) return n;
    }
    return nullptr;
}

// mtx needs room for the three matrices of bodyHeader and must outlive the model's use, as
// render_pos points to it afterwards. A failed assertion only returns to the caller.
void ModelCart::poseBody(ModelFileHeader *body, Model *model, u32 *words, Mtxf *base, Mtxf *mtx,
                         ModelRenderData *ctx) {
    *body = bodyHeader();
    load(body, TC_BODY_NAME);
    ASSERT_EQ(body->numRecords, TC_BODY_RWDATA);
    animInit(model, body, words);
    matrix_4x4_set_identity(base);
    // Moves the root's parent space along z: a point at z 0 lands at -500, ahead of the view.
    base->m[3][2] = -500.0f;
    ctx->basemtx = base;
    ctx->mtxlist = mtx;
    instcalcmatrices(ctx, model);
    ASSERT_EQ(model->render_pos, mtx);
}
