// Model instances on the cartridge's body and head: the slot policy, rw-data
// defaults and look-up through head nodes, head attachment and the part
// accessors.
#include "model/model_fixture.h"

#include "memp.h"

#include <math.h>
#include <string.h>

namespace {

using ModelInstance = ModelCart;

// The first n slots have no data block until a stage load gives them one, and the spares follow
// from index n. Outside a load an instance that needs words therefore finds its block among the
// spares, while one without words can take slot 0.
TEST_F(ModelInstance, SlotPolicyInAndOutsideAStageLoad) {
    ModelFileHeader body, head, none;

    enum Expect { SLOT, NEW, NONE };
    struct Case {
        const char *what;
        int objects;           // the setup's count n
        bool loading;          // during a stage load
        bool animated;
        ModelFileHeader *h;
        int shrinkSlot;        // a free slot whose block is made one word too small (-1 none)
        bool exhaust;          // both banks full
        Expect expect;
        int slot;              // for SLOT
    } const cases[] = {
        {"outside a load: the first spare whose block fits", 2, false, false, &head, -1, false, SLOT, 2},
        {"outside a load: a block one word short is passed over", 2, false, false, &head, 2, false, SLOT, 3},
        {"outside a load: nothing fits 33 words in 20-word spares", 2, false, false, &body, -1, false, NONE, 0},
        {"outside a load: no words, any free slot", 2, false, false, &none, -1, false, SLOT, 0},
        {"outside a load: a 140-word animated spare takes the body", 3, false, true, &body, -1, false, SLOT, 3},
        {"during a load: the first free slot before the spares", 2, true, false, &body, -1, false, SLOT, 0},
        {"during a load: n - 30 is 0, a fresh instance", 0, true, false, &head, -1, false, NEW, 0},
        {"during a load: n - 10 is 0, a fresh animated instance", 0, true, true, &body, -1, false, NEW, 0},
        {"during a load: no bank room, null", 0, true, true, &body, -1, true, NONE, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        newStage();
        body = bodyHeader();
        head = headHeader();
        load(&body, TC_BODY_NAME);
        load(&head, TC_HEAD_NAME);
        // The cases rest on these sizes: with 33 words the body fits a 140-word spare but not a
        // 20-word one.
        ASSERT_EQ(body.numRecords, TC_BODY_RWDATA);
        ASSERT_EQ(head.numRecords, TC_HEAD_RWDATA);
        none = {};
        none.RootNode = findKind(&body, MODELNODE_OPCODE_GROUP); // a subtree that needs no words
        none.numRecords = 0;
        modelmgrResetSlotCounts();
        modelmgrAllocateModelSlots(c.objects);
        modelmgrAllocateAnimModelSlots(c.objects);
        EXPECT_EQ(g_MaxModelSlots, c.objects + MODEL_SPARE_PLAIN_SLOTS);
        EXPECT_EQ(g_MaxAnimModelSlots, c.objects + MODEL_SPARE_ANIM_SLOTS);
        u8 *base = c.animated ? (u8 *)g_AnimModelSlots : (u8 *)g_ModelSlots;
        const u32 stride = c.animated ? MODEL_ANIM_BYTES : MODEL_PLAIN_BYTES;
        // One word less than the header asks for is the largest block that still has to be
        // refused, so the search must go on to slot 3.
        if (c.shrinkSlot >= 0) ((Model *)(base + c.shrinkSlot * stride))->rwdatalen = (s16)(c.h->numRecords - 1);
        if (c.exhaust) {
            // Moving both positions to the end leaves no free bytes, so a fresh instance cannot be
            // allocated. This comes after loading and slot allocation, so that the instance call
            // alone meets the full banks.
            g_mempPools[MEMPOOL_STAGE].pos = g_mempPools[MEMPOOL_STAGE].end;
            g_mempPools[MEMPOOL_PERMANENT].pos = g_mempPools[MEMPOOL_PERMANENT].end;
        }
        modelmgrSetLevelResetting(c.loading ? 1 : 0);
        Model *m = c.animated ? modelmgrInstantiateModelWithAnim(c.h) : modelmgrInstantiateModel(c.h);
        modelmgrSetLevelResetting(0);
        const s32 total = c.animated ? g_MaxAnimModelSlots : g_MaxModelSlots;
        const bool inPool = (u8 *)m >= base && (u8 *)m < base + total * stride;
        switch (c.expect) {
        case SLOT: EXPECT_EQ((u8 *)m, base + c.slot * stride); break;
        case NEW:
            ASSERT_NE(m, nullptr);
            EXPECT_FALSE(inPool);
            break;
        case NONE: EXPECT_EQ(m, nullptr); break;
        }
        if (!m) continue;
        EXPECT_EQ(m->obj, c.h);
        EXPECT_EQ(m->scale, 1.0f);
        // During a load the block is made to measure. Outside one a spare keeps its own length,
        // which may be larger, so the length is not checked there.
        if (c.loading) {
            EXPECT_EQ(m->rwdatalen, c.h->numRecords > 0 ? c.h->numRecords : -1);
        }
        if (c.h->numRecords <= 0) {
            EXPECT_EQ(m->datas, nullptr);
        }
        if (c.animated) {
            EXPECT_EQ(m->anim, nullptr);
            EXPECT_EQ(m->endframe, -1.0f);
            EXPECT_EQ(m->playspeed, 1.0f);
        }
    }
}

TEST_F(ModelInstance, RwDataDefaultsAndHeadLookup) {
    newStage();
    ModelFileHeader body = bodyHeader(), head = headHeader();
    load(&body, TC_BODY_NAME);
    load(&head, TC_HEAD_NAME);
    // The block is sized from numRecords at instantiation, so the head's words have to be added
    // first or the attachment would find no room.
    body.numRecords = (s16)(body.numRecords + head.numRecords);
    modelmgrAllocateAnimModelSlots(1);
    modelmgrSetLevelResetting(1);
    Model *m = modelmgrInstantiateModelWithAnim(&body);
    modelmgrSetLevelResetting(0);
    ASSERT_NE(m, nullptr);
    ModelNode *headNode = findKind(&body, MODELNODE_OPCODE_HEAD);
    modelAttachHead(m, headNode, &head);

    ModelNode *coll = findKind(&body, MODELNODE_OPCODE_DLCOLLISION);
    // Here index is the offset from the start of the instance's words and value the default found
    // there, for pointers the low 32 bits of the address. A collision node holds two words,
    // vertices at 29 and primary list at 30. The head node holds two as well: the header at 27 and
    // the start of the head's own block at 28.
    struct {
        ModelNode *node;
        u32 index;
        u32 value;
    } const rows[] = {
        {findKind(&body, MODELNODE_OPCODE_LOD), 24, 0},
        {findKind(&body, MODELNODE_OPCODE_SWITCH), 25, 1},
        {findKind(&body, MODELNODE_OPCODE_BSP), 26, 0},
        {headNode, 27, (u32)(uintptr_t)&head},
        {coll, 29, (u32)(uintptr_t)coll->Data->DisplayListCollision.Vertices},
        {findKind(&body, MODELNODE_OPCODE_OP07), 31, 0},
        // The head's own nodes: words in the head's block, after the body's.
        {findKind(&head, MODELNODE_OPCODE_SWITCH), TC_BODY_RWDATA + 0, 1},
        {findKind(&head, MODELNODE_OPCODE_LOD), TC_BODY_RWDATA + 1, 0},
    };
    for (const auto &r : rows) {
        ASSERT_NE(r.node, nullptr);
        EXPECT_EQ(modelGetNodeRwData(m, r.node), m->datas + r.index) << r.index;
        EXPECT_EQ(*modelGetNodeRwData(m, r.node), r.value) << r.index;
    }
    // This word leads to the head's block, which begins right after the body's words. Nodes of the
    // head count from there, so its switch at index 0 lies at TC_BODY_RWDATA + 0.
    EXPECT_EQ(m->datas[28], (u32)(uintptr_t)(m->datas + TC_BODY_RWDATA));
    EXPECT_EQ(m->datas[30], (u32)(uintptr_t)coll->Data->DisplayListCollision.Primary);
    EXPECT_EQ(findKind(&body, MODELNODE_OPCODE_LOD)->Child, findKind(&body, MODELNODE_OPCODE_DLPRIMARY));
}

TEST_F(ModelInstance, FiftyBodiesWithHeadsKeepTheirCountAndTheirNeighbours) {
    newStage();
    ModelFileHeader body = bodyHeader(), head = headHeader();
    load(&body, TC_BODY_NAME);
    load(&head, TC_HEAD_NAME);
    // The sum is kept as the expected value: all fifty bodies share one header, so an attachment
    // that added the head's count to it would make it grow with each body.
    const s16 both = (s16)(body.numRecords + head.numRecords);
    // The callers size the block for body and head before instantiating.
    body.numRecords = both;
    const int kBodies = 50;
    modelmgrAllocateAnimModelSlots(kBodies);
    ModelNode *headNode = findKind(&body, MODELNODE_OPCODE_HEAD);
    ModelNode *headSwitch = findKind(&head, MODELNODE_OPCODE_SWITCH);
    std::vector<Model *> models;
    std::vector<u32 *> guards;
    modelmgrSetLevelResetting(1);
    for (int i = 0; i < kBodies; i++) {
        Model *m = modelmgrInstantiateModelWithAnim(&body);
        ASSERT_NE(m, nullptr);
        // A guard block right after the instance's block.
        u32 *g = (u32 *)mempAllocBytesInBank(16, MEMPOOL_STAGE);
        for (int k = 0; k < 4; k++) g[k] = 0xDEADBEEFu;
        guards.push_back(g);
        modelAttachHead(m, headNode, &head);
        EXPECT_EQ(body.numRecords, both) << "attach " << i;
        models.push_back(m);
    }
    modelmgrSetLevelResetting(0);
    // The checks wait until all bodies exist, so that damage done by a later body to an earlier
    // one shows too. The head's nodes are shared, but each look-up has to land in the words of its
    // own instance.
    for (int i = 0; i < kBodies; i++) {
        for (int k = 0; k < 4; k++) EXPECT_EQ(guards[i][k], 0xDEADBEEFu) << "body " << i;
        EXPECT_EQ(modelGetNodeRwData(models[i], headSwitch), models[i]->datas + TC_BODY_RWDATA) << i;
        EXPECT_EQ(*modelGetNodeRwData(models[i], headSwitch), 1u) << i;
    }
    // A block too small for body and head together is refused, not overrun.
    ModelFileHeader small = bodyHeader();
    load(&small, TC_BODY_NAME);
    modelmgrSetLevelResetting(1);
    // This header keeps the body's own count, so the block has no words to spare for the head; the
    // attachment returns 0 and the count stays as it was.
    Model *m = modelmgrInstantiateModelWithAnim(&small);
    modelmgrSetLevelResetting(0);
    ASSERT_NE(m, nullptr);
    logOf([&] { EXPECT_EQ(modelAttachPart(m, &small, findKind(&small, MODELNODE_OPCODE_HEAD), &head), 0); });
    EXPECT_EQ(small.numRecords, TC_BODY_RWDATA);
}

// A body given as its own head (or any part whose tree holds the node it
// would hang on) is refused with a line: hung there, the tree would become a
// ring that every parent walk goes round for ever. The walk that finds a
// node's words is bounded on its own too.
TEST_F(ModelInstance, APartHungInsideItsOwnTreeIsRefused) {
    newStage();
    ModelFileHeader body = bodyHeader();
    load(&body, TC_BODY_NAME);
    // Doubling the count gives the block room for the body twice, so that lack of space cannot be
    // what causes the refusal.
    body.numRecords = (s16)(2 * body.numRecords);
    modelmgrAllocateAnimModelSlots(1);
    modelmgrSetLevelResetting(1);
    Model *m = modelmgrInstantiateModelWithAnim(&body);
    modelmgrSetLevelResetting(0);
    ASSERT_NE(m, nullptr);
    ModelNode *headNode = findKind(&body, MODELNODE_OPCODE_HEAD);
    ASSERT_NE(headNode, nullptr);
    // The parent link is saved to show that a refusal leaves the tree alone: afterwards the root
    // still has this parent and the head node has not gained the root as its child.
    ModelNode *const rootParent = body.RootNode->Parent;
    std::string log = logOf([&] { EXPECT_EQ(modelAttachHead(m, headNode, &body), 0); });
    EXPECT_NE(log.find("cannot hang on a node of its own tree - not attached"), std::string::npos) << log;
    EXPECT_EQ(body.RootNode->Parent, rootParent);
    EXPECT_NE(headNode->Child, body.RootNode);
    // Nodes whose parent links already form a ring: the look-up gives up.
    ModelNode ring[2] = {};
    // With each node as the other's parent a climb has no natural end, so null is the expected
    // answer once the look-up stops.
    ring[0].Parent = &ring[1];
    ring[1].Parent = &ring[0];
    ring[0].Opcode = ring[1].Opcode = MODELNODE_OPCODE_HEAD;
    logOf([&] { EXPECT_EQ(modelGetNodeRwData(m, &ring[0]), nullptr); });
}

TEST_F(ModelInstance, RootAccessorsMoveTheStoredKeys) {
    newStage();
    ModelFileHeader body = bodyHeader();
    load(&body, TC_BODY_NAME);
    modelmgrAllocateAnimModelSlots(1);
    Model *m = modelmgrInstantiateModelWithAnim(&body);
    ASSERT_NE(m, nullptr);
    ModelRwData_HeaderRecord *r = modelGetRootRwData(m);
    ASSERT_NE(r, nullptr);

    // setsubroty from 6.2 to 0.1 adds 0.1 - 6.2 + 2 pi to both stored headings.
    r->subroty = 6.2f;
    r->unk30 = 1.0f;
    // This heading shows the wrap: 6.25 + 0.1832 = 6.4332 passes 2 pi, so 2 pi is taken off and
    // about 0.15 is stored. The other, 1 + 0.1832, stays in range.
    r->unk20 = 6.25f;
    setsubroty(m, 0.1f);
    const f32 d = 0.1f - 6.2f + 6.2831855f;
    EXPECT_NEAR(d, 0.1832f, 1e-4f);
    EXPECT_FLOAT_EQ(r->unk30, 1.0f + d);
    EXPECT_FLOAT_EQ(r->unk20, 6.25f + d - 6.2831855f);
    EXPECT_FLOAT_EQ(getsubroty(m), 0.1f);

    // setpartoffset on the root shifts every stored translation by the same x
    // and z change; y is written but not passed on.
    r->unk24 = {{1, 2, 3}};
    r->unk34 = {{4, 5, 6}};
    r->unk40 = {{7, 8, 9}};
    r->unk4c = {{10, 11, 12}};
    // The root starts at x = z = 0, so the target itself is the change: 5 in x and -2 in z. unk24
    // goes from x 1 to 6 and z 3 to 1, unk4c from 10 to 15 and 12 to 10, while unk34 keeps its y
    // of 5.
    const coord3d to = {{5.0f, 9.0f, -2.0f}};
    setsuboffset(m, &to);
    coord3d got;
    getsuboffset(m, &got);
    EXPECT_EQ(got.x, 5.0f);
    EXPECT_EQ(got.y, 9.0f);
    EXPECT_EQ(r->unk24.x, 6.0f);
    EXPECT_EQ(r->unk24.z, 1.0f);
    EXPECT_EQ(r->unk34.y, 5.0f);
    EXPECT_EQ(r->unk4c.x, 15.0f);
    EXPECT_EQ(r->unk4c.z, 10.0f);

    // Groups report their record's origin; sizes come from the nearest sized
    // node times the instance's scale.
    modelSetScale(m, 2.0f);
    ModelNode *pelvis = findKind(&body, MODELNODE_OPCODE_GROUP);
    getpartoffset(m, pelvis, &got);
    EXPECT_EQ(got.y, 100.0f);
    EXPECT_EQ(getjointsize(m, findKind(&body, MODELNODE_OPCODE_DL)), 40.0f);
    EXPECT_EQ(getjointsize(m, body.RootNode), 60.0f);
    EXPECT_EQ(getinstsize(m), 80.0f);
}

TEST_F(ModelInstance, AccessorsReportWhatIsMissing) {
    ModelFileHeader body = bodyHeader();
    load(&body, TC_BODY_NAME);
    // A zeroed instance has no object, which reaches the second check; a null instance stops at
    // the first.
    Model bare = {};
    coord3d c = {};
    struct {
        std::function<void()> call;
        const char *line;
    } const rows[] = {
        {[&] { getpartoffset(nullptr, body.RootNode, &c); }, "getpartoffset: no objinst!\n"},
        {[&] { getpartoffset(&bare, nullptr, &c); }, "getpartoffset: no partdesc!\n"},
        {[&] { setpartoffset(nullptr, body.RootNode, &c); }, "setpartoffset: no objinst!\n"},
        {[&] { setpartoffset(&bare, nullptr, &c); }, "setpartoffset: no partdesc!\n"},
        {[&] { getsuboffset(nullptr, &c); }, "getsuboffset: no objinst!\n"},
        {[&] { getsuboffset(&bare, &c); }, "getsuboffset: objinst has no object!\n"},
        {[&] { setsuboffset(nullptr, &c); }, "setsuboffset: no objinst!\n"},
        {[&] { setsuboffset(&bare, &c); }, "setsuboffset: objinst has no object!\n"},
        {[&] { getsubroty(nullptr); }, "getsubroty: no objinst!\n"},
        {[&] { getsubroty(&bare); }, "getsubroty: objinst has no object!\n"},
        {[&] { setsubroty(nullptr, 1); }, "setsubroty: no objinst!\n"},
        {[&] { setsubroty(&bare, 1); }, "setsubroty: objinst has no object!\n"},
        {[&] { getjointsize(nullptr, body.RootNode); }, "getjointsize: no objinst!\n"},
        {[&] { getinstsize(nullptr); }, "getinstsize: no objinst!\n"},
        {[&] { getinstsize(&bare); }, "getinstsize: no objdesc!\n"},
    };
    // Comparing the whole log allows one line per call and nothing after it, so an accessor has to
    // stop at the first thing it finds missing.
    for (const auto &r : rows) EXPECT_EQ(logOf(r.call), r.line);
    ModelFileHeader rootless = {};
    bare.obj = &rootless;
    EXPECT_EQ(logOf([&] { getsubroty(&bare); }), "getsubroty: objinst has no root part!\n");
    EXPECT_EQ(logOf([&] { setsubroty(&bare, 1); }), "setsubroty: objinst has no root part!\n");
}

} // namespace
