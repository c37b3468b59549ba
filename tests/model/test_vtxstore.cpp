// The vertex stores: first-fit blocks, shared blocks, release with merging,
// and the free count that must always be the sum of the free blocks.
#include <gtest/gtest.h>

#include "core/memp_fixture.h"
#include "game/model/vtxstore.h"
#include "game/prop/alarm.h"
#include "game/prop/prop.h"
#include "model/node_fixture.h"

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

class VtxStores : public ::testing::Test {
  protected:
    void SetUp() override {
        const u32 pairs[] = {MEMPOOL_STAGE, 3, MEMPOOL_PERMANENT, 1, 0, 0};
        ASSERT_NE(banks.splitPrivate(0x200000, pairs), nullptr);
        mempResetBank(MEMPOOL_STAGE);
        vtxstoreInit();
        propsResetForTest();
    }
    void TearDown() override {
        memset(g_VtxStores, 0, sizeof g_VtxStores);
        propsResetForTest();
    }

    // The chain covers the array in order without gaps or overlap, unused
    // records stay out of it, and the free count is the free blocks' sum.
    static std::string checkStore(const VtxStore &s) {
        std::vector<bool> seen((size_t)s.numBlocks, false);
        const Vertex *expect = s.vertices;
        s32 free = 0, prev = VTXBLOCK_END;
        for (s32 i = 0; i != VTXBLOCK_END; i = s.blocks[i].unk10) {
            if (i < 0 || i >= s.numBlocks || seen[(size_t)i]) return "chain loops or leaves the records";
            seen[(size_t)i] = true;
            const unk_09B7A0_struct_parent &b = s.blocks[i];
            if (b.unk12 != prev) return "previous link broken at " + std::to_string(i);
            if (b.unk00 != expect) return "gap or overlap at record " + std::to_string(i);
            if (b.unk0C <= 0 || b.unk0E < 0) return "bad block " + std::to_string(i);
            if (b.unk0E == VTXBLOCK_FREE) free += b.unk0C;
            expect += b.unk0C;
            prev = i;
        }
        if (expect != s.vertices + s.numVertices) return "chain does not reach the end";
        for (s32 i = 0; i < s.numBlocks; i++) {
            if (!seen[(size_t)i] && s.blocks[i].unk0E != VTXBLOCK_UNUSED) return "stray record " + std::to_string(i);
        }
        if (free != s.freeCount) return "free count " + std::to_string(s.freeCount) + " vs " + std::to_string(free);
        return "";
    }

    static s32 stateOf(const VtxStore &s, const Vertex *v) {
        for (s32 i = 0; i != VTXBLOCK_END; i = s.blocks[i].unk10) {
            if (s.blocks[i].unk00 == v) return s.blocks[i].unk0E;
        }
        return -2;
    }

    static s32 usedRecords(const VtxStore &s) {
        s32 n = 0;
        for (s32 i = 0; i < s.numBlocks; i++) n += s.blocks[i].unk0E != VTXBLOCK_UNUSED;
        return n;
    }

    TestBanks banks;
};

VtxStore &deform() { return g_VtxStores[VTXSTORE_DEFORM]; }
VtxStore &decal() { return g_VtxStores[VTXSTORE_DECAL]; }

} // namespace

TEST_F(VtxStores, SeededRunKeepsEveryInvariant) {
    std::mt19937 rng(0x5EED);
    struct Owned {
        Vertex *v;
        s32 k1, k2;
    };
    std::vector<Owned> owners;
    int housekeeping = 0; // ticks that found the store under a quarter free
    for (int step = 0; step < 4000; step++) {
        const unsigned r = rng() % 20;
        if (r < 11) {
            const s32 type = rng() % 2 ? VTXSTORE_TYPE_DEFORM : VTXSTORE_TYPE_DECAL;
            const s32 count = 1 + (s32)(rng() % 120), k1 = (s32)(rng() % 4), k2 = (s32)(rng() % 2);
            Vertex *v = vtxstore_allocate(count, type, k1, k2);
            if (v) owners.push_back({v, k1, k2});
        } else if (r < 18 && !owners.empty()) {
            const size_t i = rng() % owners.size();
            vtxstore_free(owners[i].v);
            owners.erase(owners.begin() + (long)i);
        } else {
            housekeeping += deform().freeCount * 4 < deform().numVertices;
            vtxstoreTick();
            // A block shared away now belongs to the earlier block of its keys.
            for (Owned &o : owners) {
                if (o.v < deform().vertices || o.v >= deform().vertices + deform().numVertices) continue;
                if (stateOf(deform(), o.v) >= 1) continue;
                for (s32 i = 0; i != VTXBLOCK_END; i = deform().blocks[i].unk10) {
                    const unk_09B7A0_struct_parent &b = deform().blocks[i];
                    if (b.unk0E >= 1 && b.unk04 == o.k1 && b.unk08 == o.k2) {
                        o.v = b.unk00;
                        break;
                    }
                }
            }
        }
        ASSERT_EQ(checkStore(deform()), "") << "deformation store, step " << step;
        ASSERT_EQ(checkStore(decal()), "") << "decal store, step " << step;
        std::map<const Vertex *, s32> counted;
        for (const Owned &o : owners) counted[o.v]++;
        for (const auto &[v, n] : counted) {
            const VtxStore &s = v >= decal().vertices && v < decal().vertices + decal().numVertices ? decal() : deform();
            ASSERT_EQ(stateOf(s, v), n) << "owners of a block, step " << step;
        }
    }
    EXPECT_GT(housekeeping, 10);
}

TEST_F(VtxStores, ExactFitTakesNoRecordAndTheRestGoesWhole) {
    VtxStore &s = decal();
    Vertex *a = vtxstore_allocate(100, VTXSTORE_TYPE_DECAL, 1, 1);
    ASSERT_EQ(a, s.vertices);
    vtxstore_allocate(s.numVertices - 100 - 2 * s.numBlocks, VTXSTORE_TYPE_DECAL, 1, 2);
    vtxstore_free(a);
    const s32 records = usedRecords(s);
    EXPECT_EQ(vtxstore_allocate(100, VTXSTORE_TYPE_DECAL, 2, 2), a); // the freed block, exactly
    EXPECT_EQ(usedRecords(s), records);
    EXPECT_EQ(checkStore(s), "");

    // With every record in use, a smaller request takes the whole block and
    // the free count falls by all of it.
    for (int i = 0; i < 2 * s.numBlocks && usedRecords(s) < s.numBlocks; i++)
        ASSERT_NE(vtxstore_allocate(1, VTXSTORE_TYPE_DECAL, 3, 3), nullptr);
    ASSERT_EQ(usedRecords(s), s.numBlocks);
    EXPECT_EQ(checkStore(s), "");
    vtxstore_free(a);
    const s32 before = s.freeCount;
    EXPECT_EQ(vtxstore_allocate(40, VTXSTORE_TYPE_DECAL, 4, 4), a);
    EXPECT_EQ(s.freeCount, before - 100);
    vtxstore_free(a);
    EXPECT_EQ(s.freeCount, before);
    EXPECT_EQ(checkStore(s), "");
    EXPECT_EQ(vtxstore_allocate(10, 0x1234, 0, 0), nullptr); // no store of that type
}

TEST_F(VtxStores, SharedBlockNeedsEveryOwnerToRelease) {
    VtxStore &s = deform();
    Vertex *a = vtxstore_allocate(10, VTXSTORE_TYPE_DEFORM, 7, 8);
    Vertex *b = vtxstore_allocate(10, VTXSTORE_TYPE_DEFORM, 7, 8);
    // At least a quarter free: the tick leaves both copies alone.
    vtxstoreTick();
    EXPECT_EQ(stateOf(s, b), 1);
    vtxstore_allocate(s.freeCount - s.numVertices / 4 + 1, VTXSTORE_TYPE_DEFORM, 1, 1);
    const s32 freeBefore = s.freeCount;
    vtxstoreTick();
    EXPECT_EQ(stateOf(s, a), 2);
    EXPECT_EQ(s.freeCount, freeBefore + 10);
    EXPECT_EQ(checkStore(s), "");
    vtxstore_free(a);
    EXPECT_EQ(stateOf(s, a), 1);
    EXPECT_EQ(s.freeCount, freeBefore + 10);
    vtxstore_free(a);
    EXPECT_EQ(stateOf(s, a), VTXBLOCK_FREE);
    EXPECT_EQ(s.freeCount, freeBefore + 20);
    // A release of a block nobody owns, or of an address in no store, changes nothing.
    vtxstore_free(a);
    Vertex outside;
    vtxstore_free(&outside);
    EXPECT_EQ(s.freeCount, freeBefore + 20);
    EXPECT_EQ(checkStore(s), "");
}

namespace {

// An object whose model has one collision list, on the active prop list.
struct DeformableObject {
    NodeTree tree;
    ModelRoData_HeaderRecord hdr = headerRecord(0);
    ModelRoData_DisplayList_CollisionRecord coll = {};
    Vertex own[4] = {};
    ObjectRecord obj = {};
    PropRecord prop = {};
    ModelNode *node;
    DeformableObject() {
        coll.Vertices = own;
        ModelNode *root = tree.add(MODELNODE_OPCODE_HEADER, &hdr, nullptr);
        node = tree.add(MODELNODE_OPCODE_DLCOLLISION, &coll, root);
        obj.model = tree.instance(1);
        prop.type = PROP_TYPE_OBJ;
        prop.obj = &obj;
        obj.prop = &prop;
        chrpropActivate(&prop);
    }
    Vertex *current() { return (Vertex *)(uintptr_t)tree.rw(node)[0]; }
    void deform(Vertex *v) { tree.rw(node)[0] = (u32)(uintptr_t)v; }
};

} // namespace

// Short of room the store shares equal copies, then frees the object
// nearest the tail that is destroyed, off screen and drawn from a private
// copy; healthy and on-screen objects are passed over.
TEST_F(VtxStores, SharingRepointsObjectsAndAnOffscreenDestroyedObjectIsFreed) {
    VtxStore &s = deform();
    DeformableObject older, newer, onscreen, healthy;
    Vertex *a = vtxstore_allocate(4, VTXSTORE_TYPE_DEFORM, 3, 3);
    Vertex *b = vtxstore_allocate(4, VTXSTORE_TYPE_DEFORM, 3, 3);
    Vertex *c = vtxstore_allocate(4, VTXSTORE_TYPE_DEFORM, 5, 5);
    older.deform(a);
    newer.deform(b);
    onscreen.deform(c);
    for (DeformableObject *o : {&older, &newer, &onscreen}) o->obj.header.state |= PROPSTATE_DESTROYED;
    onscreen.prop.flags |= PROPFLAG_ONSCREEN;
    // Far below a quarter free: the copies are shared, then the newer
    // destroyed object off screen gives its share back and goes.
    vtxstore_allocate(s.freeCount - 8, VTXSTORE_TYPE_DEFORM, 9, 9);
    vtxstoreTick();
    EXPECT_EQ(older.current(), a);
    EXPECT_EQ(onscreen.current(), c);
    EXPECT_EQ(healthy.current(), healthy.own);
    EXPECT_EQ(stateOf(s, a), 1);
    EXPECT_EQ(checkStore(s), "");
    EXPECT_EQ(newer.obj.prop, nullptr);
    EXPECT_EQ(chrpropGetActiveTail(), &healthy.prop);
    EXPECT_EQ(healthy.prop.prev, &onscreen.prop);
    EXPECT_EQ(onscreen.prop.prev, &older.prop);
    EXPECT_EQ(older.prop.prev, nullptr);
}

// The walk stops at the first destroyed off-screen object that has no
// collision list, and passes over one drawn from the file's own vertices.
TEST_F(VtxStores, OffscreenReleaseStopsAtAnObjectWithoutCollisionList) {
    DeformableObject deformed, undeformed;
    Vertex copy[4] = {};
    deformed.deform(copy);
    deformed.obj.header.state |= PROPSTATE_DESTROYED;
    undeformed.obj.header.state |= PROPSTATE_DESTROYED;
    ObjectRecord bare = {};
    bare.header.state = PROPSTATE_DESTROYED;
    PropRecord bareProp = {};
    bareProp.type = PROP_TYPE_OBJ;
    bareProp.obj = &bare;
    bare.prop = &bareProp;
    chrpropActivate(&bareProp);
    objFreeOffscreenForVertices();
    EXPECT_EQ(deformed.obj.prop, &deformed.prop);
    chrpropDelist(&bareProp);
    objFreeOffscreenForVertices();
    EXPECT_EQ(undeformed.obj.prop, &undeformed.prop);
    EXPECT_EQ(deformed.obj.prop, nullptr);
}
