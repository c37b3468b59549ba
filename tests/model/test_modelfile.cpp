// Model files loaded from the test cartridge: relocation, repairs, texture
// swaps, display-list copies, rw-data numbering and high-memory use.
#include "model/model_fixture.h"

#include "game/files/file.h"
#include "port_mem.h"

#include <set>
#include <string.h>

namespace {

using ModelFile = ModelCart;

// Every display list the loader's walk offers, in order.
std::vector<Gfx *> listsOf(ModelFileHeader *h) {
    std::vector<Gfx *> v;
    ModelNode *node = nullptr;
    Gfx *dl = nullptr;
    while (Gfx *l = modelIterateDisplayLists(h, &node, &dl)) v.push_back(l);
    return v;
}

bool inFile(const void *p, const u8 *load, u32 size) { return (const u8 *)p >= load && (const u8 *)p < load + size; }

bool hasCompactTextureCommand(const Gfx *list) {
    for (const Gfx *g = list;; g++) {
        if (g->w0 >> 24 == 0xC0) return true;
        if (g->w0 >> 24 == 0xB8) return false;
    }
}

TEST_F(ModelFile, BodyLoadsInTwoStagesOnTheRealRomPath) {
    ModelFileHeader h = bodyHeader();
    std::vector<Gfx *> firstCopies;
    for (int stage = 0; stage < 2; stage++) {
        SCOPED_TRACE(stage);
        newStage();
        h.RootNode = nullptr;
        load(&h, TC_BODY_NAME);
        u8 *file = (u8 *)h.Switches;
        const u32 size = resource_lookup_data_array[fileGetIndex(TC_BODY_NAME)].poolRemaining;
        ASSERT_GT(size, 0u);
        ASSERT_EQ(MODELNODE_KIND(h.RootNode), MODELNODE_OPCODE_HEADER);
        EXPECT_EQ((u8 *)h.RootNode, file + (TC_BODY_SWITCHES + 3 * TC_BODY_TEXTURES) * 4);
        EXPECT_EQ(h.Switches[0], findKind(&h, MODELNODE_OPCODE_SWITCH));

        // Embedded textures: 4- and 8-bit texels in byte order, 16- and
        // 32-bit ones as native integers.
        for (int d = 0; d < 4; d++) {
            const ModelFileTextures *t = &h.Textures[1 + d];
            ASSERT_EQ(t->TextureID >> 24, 5u) << d;
            const u8 *px = file + (t->TextureID & 0xFFFFFF);
            const u32 unit = d == 2 ? 2 : d == 3 ? 4 : 1;
            for (u32 i = 0; i < tcEmbedBytes(d) / unit; i++) {
                u32 v = 0;
                memcpy(&v, px + i * unit, unit);
                EXPECT_EQ(v, tcEmbedTexel(d, (int)i)) << "depth " << d << " texel " << i;
            }
        }
        // A cartridge texture row now holds its data in the model pool.
        const tex *loaded = texFindInPool(TC_BODY_TEXNUM, portModelTexPool());
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(h.Textures[0].TextureID, (u32)(uintptr_t)loaded->data);

        // Collision links arrive with their halves exchanged and come out as
        // addresses of the list's node with the right vertex.
        ModelNode *coll = findKind(&h, MODELNODE_OPCODE_DLCOLLISION);
        ASSERT_NE(coll, nullptr);
        const ModelRoData_DisplayList_CollisionRecord &cr = coll->Data->DisplayListCollision;
        ASSERT_EQ(cr.numCollisionVertices, TC_BODY_COLL_VERTICES);
        for (int i = 0; i < TC_BODY_COLL_VERTICES; i++) {
            EXPECT_EQ(cr.CollisionVertices[i].LinkedTo, coll) << i;
            EXPECT_EQ(cr.CollisionVertices[i].CollisionRelatedIndex, (i + 1) % TC_BODY_COLL_VERTICES) << i;
        }
        EXPECT_EQ(cr.BaseAddr, file);

        // Rw-data numbering: header 24; LOD, switch, BSP, tube 1; head 2
        // without descending; the collision list 2.
        EXPECT_EQ(h.numRecords, TC_BODY_RWDATA);
        EXPECT_EQ(h.isLoaded, 1);
        struct {
            int kind;
            u16 index;
        } const rows[] = {{MODELNODE_OPCODE_HEADER, 0}, {MODELNODE_OPCODE_LOD, 24}, {MODELNODE_OPCODE_SWITCH, 25},
                          {MODELNODE_OPCODE_BSP, 26},   {MODELNODE_OPCODE_HEAD, 27}, {MODELNODE_OPCODE_DLCOLLISION, 29},
                          {MODELNODE_OPCODE_OP07, 31}};
        Model probe = {};
        probe.obj = &h;
        u32 words[TC_BODY_RWDATA] = {};
        probe.datas = words;
        for (const auto &r : rows) {
            ModelNode *n = findKind(&h, r.kind);
            ASSERT_NE(n, nullptr) << r.kind;
            EXPECT_EQ(modelGetNodeRwData(&probe, n), words + r.index) << r.kind;
        }
        EXPECT_EQ(findKind(&h, MODELNODE_OPCODE_HEAD)->Child, nullptr);

        // Every node and record lies in the file.
        for (ModelNode *n = h.RootNode; n; n = n->Child ? n->Child : n->Next) {
            EXPECT_TRUE(inFile(n, file, size));
            if (n->Data) {
                EXPECT_TRUE(inFile(n->Data, file, size));
            }
        }

        // Relocating again changes nothing: only segment words move, and the
        // collision repair happens on the first relocation at an address.
        std::vector<u8> before(file, file + size);
        modelPromoteFileOffsetsToPointers(&h, MODEL_SEGMENT_BASE, (u32)(uintptr_t)file);
        EXPECT_EQ(memcmp(before.data(), file, size), 0);

        // Every list is copied out of the file once, and a later stage's load
        // of the unchanged file reuses the copies.
        std::vector<Gfx *> lists = listsOf(&h);
        EXPECT_EQ(lists.size(), 7u);
        EXPECT_EQ(std::set<Gfx *>(lists.begin(), lists.end()).size(), lists.size());
        for (Gfx *l : lists) EXPECT_FALSE(inFile(l, file, size));
        if (stage == 0) {
            firstCopies = lists;
        } else {
            EXPECT_EQ(lists, firstCopies);
        }
    }
    for (Gfx *l : firstCopies) EXPECT_FALSE(hasCompactTextureCommand(l));
}

TEST_F(ModelFile, RepeatedStageLoadsKeepHighMemoryFlat) {
    u8 *mark = nullptr;
    for (int stage = 1; stage <= 10; stage++) {
        newStage();
        ModelFileHeader body = bodyHeader(), head = headHeader();
        load(&body, TC_BODY_NAME);
        load(&head, TC_HEAD_NAME);
        if (stage == 2) mark = (u8 *)portAllocHigh(16);
    }
    u8 *after = (u8 *)portAllocHigh(16);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(after - mark, 16) << "high memory grew between the second and the tenth stage load";
}

TEST_F(ModelFile, ChangedListsGetNewCopiesAndLongListsStay) {
    ModelFileHeader h = bodyHeader();
    load(&h, TC_BODY_NAME);
    Gfx *first = listsOf(&h)[0];

    // The same file with a changed list: a copy of its own.
    newStage();
    ModelFileHeader again = bodyHeader();
    load(&again, TC_BODY_NAME);
    ModelNode *dlNode = findKind(&again, MODELNODE_OPCODE_DL);
    ASSERT_NE(dlNode, nullptr);
    Gfx changed[3] = {{0xE7000000u, 0}, {0xE7000000u, 1}, {0xB8000000u, 0}};
    dlNode->Data->DisplayList.Primary = changed;
    modelFileLoadTextures(&again, TC_BODY_NAME, nullptr, nullptr);
    Gfx *copy = dlNode->Data->DisplayList.Primary;
    EXPECT_NE(copy, changed);
    EXPECT_NE(copy, first);
    EXPECT_EQ(memcmp(copy, changed, sizeof changed), 0);

    // A list whose end command is the 16,385th is copied; one without an end
    // within that count stays in place.
    for (u32 endAt : {MODEL_DL_COPY_MAX_COMMANDS, MODEL_DL_COPY_MAX_COMMANDS + 1}) {
        std::vector<Gfx> big(MODEL_DL_COPY_MAX_COMMANDS + 1, Gfx{0xE7000000u, 0});
        big[endAt - 1] = Gfx{0xB8000000u, 0};
        dlNode->Data->DisplayList.Primary = big.data();
        modelFileLoadTextures(&again, TC_BODY_NAME, nullptr, nullptr);
        if (endAt == MODEL_DL_COPY_MAX_COMMANDS) EXPECT_NE(dlNode->Data->DisplayList.Primary, big.data());
        else EXPECT_EQ(dlNode->Data->DisplayList.Primary, big.data());
    }
}

TEST_F(ModelFile, UnconvertibleFilesGetTheEmptyRoot) {
    // Counts that put the root past the file: the conversion refuses it.
    ModelFileHeader h = bodyHeader();
    h.numtextures = 30000;
    std::string log = logOf([&] { fileLoad(&h, TC_BODY_NAME); });
    EXPECT_EQ(h.RootNode, &s_portEmptyModelNode);
    EXPECT_NE(log.find("qv: romdata: model CbodytestZ could not be converted - rendering nothing\n"), std::string::npos)
        << log;
    EXPECT_EQ(modelCalculateRwDataLen(&h), 0);
    EXPECT_TRUE(listsOf(&h).empty());
}

} // namespace
