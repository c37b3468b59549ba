// Hit tests and joint lists on small node trees built in memory: the box and
// sphere ray tests, the pool's lists, depths and the sort, drawing a list,
// and the resumable walks that name the next part a ray hits.
#include <gtest/gtest.h>

#include "game/model/modelhit.h"
#include "model/node_fixture.h"
#include "port_gfx_game.h"
#include "port_mem.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Row 3 of a matrix holds the translation and rows 0 to 2 the local axes, so this moves a point
// without turning or scaling it. The view looks along -z: depth 10 is z = -10.
Mtxf translation(f32 x, f32 y, f32 z) {
    Mtxf m;
    matrix_4x4_set_identity(&m);
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

coord3d vec(f32 x, f32 y, f32 z) {
    coord3d v;
    v.x = x;
    v.y = y;
    v.z = z;
    return v;
}

// One instance of a model whose tree is built node by node, each node with a
// record of its own; the matrices stand for what the frame's matrix walk
// wrote (identities until a test sets them).
struct Rig : NodeTree {
    ModelRoData data[kNodes] = {};

    // The walks take only addresses at or above PORT_HIGH_FLOOR, where the
    // game's memory lies; the test heap may hand out lower ones in a long
    // shuffled run. The high arena keeps its blocks.
    static void *operator new(size_t bytes) { return portAllocHigh((uint32_t)bytes); }
    // Class operators apply to single heap objects, so the tests build each Rig with make_unique;
    // one on the stack would bypass the high arena.
    static void operator delete(void *) {}

    Rig() {
        for (Mtxf &m : matrices) matrix_4x4_set_identity(&m);
        header.isLoaded = 1;
        header.numMatrices = 8;
        model.obj = &header;
        model.render_pos = matrices;
        model.datas = words;
        model.scale = 1.0f;
    }

    // A node appended as the last child of parent (the root without one).
    ModelNode *add(u16 opcode, ModelNode *parent) {
        ModelNode *n = NodeTree::add(opcode, &data[count], parent);
        if (!parent) header.RootNode = n;
        return n;
    }
    ModelNode *root(s16 slot) {
        ModelNode *n = add(MODELNODE_OPCODE_HEADER, nullptr);
        n->Data->Header.MatrixIndex = slot;
        return n;
    }
    // All three matrix ids name one slot, so the matrix is the same whichever id a function reads.
    // The radius is the joint size that drawing compares with the entry's depth in the unk18 mode.
    ModelNode *joint(ModelNode *parent, s16 slot, f32 radius = 0.0f) {
        ModelNode *n = add(MODELNODE_OPCODE_GROUP, parent);
        n->Data->Group.MatrixID0 = n->Data->Group.MatrixID1 = n->Data->Group.MatrixID2 = slot;
        n->Data->Group.BoundingVolumeRadius = radius;
        return n;
    }
    // The box is a cube centred on its joint's origin. The ray walks return its part number and
    // use 0 for no hit, so a box meant to be found needs a part other than 0.
    ModelNode *box(ModelNode *parent, u32 part, f32 half = 1.0f) {
        ModelNode *n = add(MODELNODE_OPCODE_BBOX, parent);
        ModelRoData_BoundingBoxRecord &b = n->Data->BoundingBox;
        b.ModelNumber = part;
        b.xmin = b.ymin = b.zmin = -half;
        b.xmax = b.ymax = b.zmax = half;
        return n;
    }
};

// Collects a list in next order while checking each prev link, with null expected at the head. The
// break past the pool's size lets a list that loops end with one entry too many, so that a size
// check fails instead of the test hanging.
std::vector<ModelHitEntry *> entriesOf(ModelHitEntry *list) {
    std::vector<ModelHitEntry *> v;
    for (ModelHitEntry *e = list; e; e = e->next) {
        EXPECT_EQ(e->prev, v.empty() ? nullptr : v.back()) << "links of entry " << v.size();
        v.push_back(e);
        if (v.size() > MODEL_HIT_ENTRY_COUNT) break;
    }
    return v;
}

int freeCount(void) { return (int)entriesOf(g_ModelHitFreeList).size(); }

// What fn prints (the game's messages go to standard output).
std::string printed(const std::function<void()> &fn) {
    // Text buffered earlier must go out before the capture starts, or it would count as output of
    // fn. The flush after the call moves fn's own text into the capture before it is read.
    fflush(stdout);
    testing::internal::CaptureStdout();
    fn();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// The entry pool and its free list are globals, so they are rebuilt before and after each test. A
// test may then cut the free list short or stop at a failed ASSERT without affecting the next.
class ModelHit : public ::testing::Test {
  protected:
    void SetUp() override { initModelHitEntryFreeList(); }
    void TearDown() override { initModelHitEntryFreeList(); }
};

}  // namespace

TEST(ModelHitRay, BoxTestsInTheMatrixSpace) {
    // Rows 0-2 of a matrix whose local x runs along view -z.
    Mtxf turned = translation(0, 0, -20);
    // Turned like this, the slab covers view z from -25 to -15 but view x just from -1 to 1, so
    // the ray at x = 3 misses it. Unturned it reaches x = 5 and is hit.
    turned.m[0][0] = 0, turned.m[0][2] = -1;
    turned.m[2][0] = 1, turned.m[2][2] = 0;
    // Moved by 1.5 and doubled, the cube covers view x from -0.5 to 3.5, so the ray at x = 0 hits
    // it. With unit axes it would cover 0.5 to 2.5 and be missed.
    Mtxf doubled = translation(1.5f, 0, -10);
    for (int k = 0; k < 3; k++) doubled.m[k][k] = 2.0f;
    const ModelRoData_BoundingBoxRecord cube = {0, -1, 1, -1, 1, -1, 1};
    const ModelRoData_BoundingBoxRecord slab = {0, -5, 5, -1, 1, -1, 1};  // long along local x
    // A start inside the box counts as a hit whichever way the ray points, while a box wholly
    // behind the start does not. A ray parallel to a pair of faces has a zero direction component
    // there, so its start alone decides. The oblique direction (4, 0, -10) is not of unit length.
    struct Case {
        const char *what;
        const ModelRoData_BoundingBoxRecord *box;
        Mtxf m;
        coord3d start, dir;
        bool hit;
    } cases[] = {
        {"a box ahead", &cube, translation(0, 0, -10), vec(0, 0, 0), vec(0, 0, -1), true},
        {"a ray starting inside the box", &cube, translation(0, 0, -10), vec(0.5f, 0, -10), vec(0, 0, -1), true},
        {"a ray starting inside, pointing back", &cube, translation(0, 0, -10), vec(0, 0, -10), vec(0, 0, 1), true},
        {"a box behind the start", &cube, translation(0, 0, 10), vec(0, 0, 0), vec(0, 0, -1), false},
        {"a box beside the ray", &cube, translation(3, 0, -10), vec(0, 0, 0), vec(0, 0, -1), false},
        {"parallel to the y slab, above it", &cube, translation(0, -2, -10), vec(0, 0, 0), vec(0, 0, -1), false},
        {"parallel to the y slab, below it", &cube, translation(0, 2, -10), vec(0, 0, 0), vec(0, 0, -1), false},
        {"parallel to two slabs, inside both", &cube, translation(0, 0.5f, -10), vec(0, 0, 0), vec(0, 0, -1), true},
        {"across the view, through the box", &cube, translation(0, 0, -10), vec(-10, 0, -10), vec(1, 0, 0), true},
        {"across the view, past its far side", &cube, translation(0, 0, -10), vec(-10, 0, -12), vec(1, 0, 0), false},
        {"an oblique ray to the box", &cube, translation(4, 0, -10), vec(0, 0, 0), vec(4, 0, -10), true},
        {"an oblique ray the other way", &cube, translation(-4, 0, -10), vec(0, 0, 0), vec(4, 0, -10), false},
        {"scaled axes widen the box", &cube, doubled, vec(0, 0, 0), vec(0, 0, -1), true},
        {"a long box along the ray", &slab, turned, vec(3, 0, 0), vec(0, 0, -1), false},
        {"the same box across the ray", &slab, translation(0, 0, -20), vec(3, 0, 0), vec(0, 0, -1), true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(modelTestRayIntersectsTransformedBBox(c.box, &c.m, &c.start, &c.dir), c.hit) << c.what;
    }
}

TEST(ModelHitRay, SphereNodesByTheirFlags) {
    // Here at is the translation of the joint that owns the sphere, and pos is the position in the
    // sphere's record, which is added under flag 0x100: x = 3 - 3 puts the centre on the ray, 3 +
    // 0 leaves it aside. Unlike a box, a sphere needs its centre ahead of the start, so starting
    // inside it is not enough.
    struct Case {
        const char *what;
        u16 flags;
        coord3d at, pos;
        bool other;
        f32 scale1, scale2;
        coord3d start;
        bool hit;
    } cases[] = {
        {"centre ahead on the ray", 0, vec(0, 0, -10), vec(0, 0, 0), false, 0, 0, vec(0, 0, 0), true},
        {"centre two units aside", 0, vec(2, 0, -10), vec(0, 0, 0), false, 0, 0, vec(0, 0, 0), false},
        {"centre behind, start inside the sphere", 0, vec(0, 0, 0.5f), vec(0, 0, 0), false, 0, 0, vec(0, 0, 0),
         false},
        {"centre abeam of the start", 0, vec(0.5f, 0, 0), vec(0, 0, 0), false, 0, 0, vec(0, 0, 0), false},
        {"0x100: centre at the position", MODEL_OP17_CENTRE_AT_POS, vec(3, 0, 0), vec(-3, 0, -10), false, 0, 0,
         vec(0, 0, 0), true},
        {"0x100: position off the ray", MODEL_OP17_CENTRE_AT_POS, vec(3, 0, 0), vec(0, 0, -10), false, 0, 0,
         vec(0, 0, 0), false},
        {"0x200: midway to the other node", MODEL_OP17_CENTRE_MIDWAY, vec(-4, 0, -10), vec(0, 0, 0), true, 0, 0,
         vec(0, 0, 0), true},
        {"0x200 without another node", MODEL_OP17_CENTRE_MIDWAY, vec(-4, 0, -10), vec(0, 0, 0), false, 0, 0,
         vec(0, 0, 0), false},
        {"0x800 squashes along row 0", MODEL_OP17_SQUASH_ROW0, vec(2, 0, -10), vec(0, 0, 0), false, -0.75f, 0,
         vec(0, 0, 0), true},
        {"0x1000 squashes along row 1", MODEL_OP17_SQUASH_ROW1, vec(0, 2, -10), vec(0, 0, 0), false, -0.75f, 0,
         vec(0, 0, 0), true},
        {"0x1000 leaves row 0 alone", MODEL_OP17_SQUASH_ROW1, vec(2, 0, -10), vec(0, 0, 0), false, -0.75f, 0,
         vec(0, 0, 0), false},
        {"0x400 squashes rows 0 and 1", MODEL_OP17_SQUASH_ROWS01, vec(2, 2, -10), vec(0, 0, 0), false, -0.75f,
         -0.75f, vec(0, 0, 0), true},
        {"0x400 takes scale2 for row 1", MODEL_OP17_SQUASH_ROWS01, vec(2, 2, -10), vec(0, 0, 0), false, -0.75f, 0,
         vec(0, 0, 0), false},
    };
    for (const Case &c : cases) {
        auto rig = std::make_unique<Rig>();
        ModelNode *root = rig->root(0);
        ModelNode *a = rig->joint(root, 1);
        ModelNode *b = rig->joint(root, 2);
        ModelNode *s = rig->add(MODELNODE_OPCODE_OP17 | c.flags, a);
        rig->matrices[1] = translation(c.at.x, c.at.y, c.at.z);
        // The other joint stands at x = 4, so the point midway from x = -4 is 0 and lies on the
        // ray. Without the link the centre stays at -4 and the ray misses.
        rig->matrices[2] = translation(4, 0, -10);
        ModelRoData_Op17Record &r = s->Data->Op17;
        // The radius is 1, so an offset of 2 misses unless a scale of -0.75 squashes it; a scale
        // of 0 leaves the row as it is.
        r.radiusSq = 1.0f;
        r.pos = c.pos;
        r.othernode = c.other ? b : nullptr;
        r.scale1 = c.scale1;
        r.scale2 = c.scale2;
        coord3d start = c.start, dir = vec(0, 0, -1);
        EXPECT_EQ(modelTestRayIntersectsOp17(&rig->model, s, &start, &dir), c.hit) << c.what;
    }
}

TEST_F(ModelHit, AppendTakesOneEntryPerJointWhileThePoolLasts) {
    // One node of each joint kind, with other kinds in between that get none.
    auto rig = std::make_unique<Rig>();
    ModelNode *root = rig->root(0);
    ModelNode *a = rig->joint(root, 1);
    rig->box(a, 1);
    rig->add(MODELNODE_OPCODE_DL, a);
    // The expected nodes are gathered in pre-order while the tree is built: a parent before its
    // children, and children in the order they were added.
    std::vector<ModelNode *> joints = {root, a};
    ModelNode *b = rig->add(MODELNODE_OPCODE_OP03, a);
    joints.push_back(b);
    for (u16 kind : {MODELNODE_OPCODE_OP11, MODELNODE_OPCODE_GUNFIRE, MODELNODE_OPCODE_SHADOW,
                     MODELNODE_OPCODE_OP14, MODELNODE_OPCODE_INTERLINK, MODELNODE_OPCODE_OP16}) {
        joints.push_back(rig->add(kind, b));
        rig->add(MODELNODE_OPCODE_OP17, b);
    }
    joints.push_back(rig->add(MODELNODE_OPCODE_GROUPSIMPLE, root));
    ASSERT_EQ(joints.size(), 10u);

    ModelHitEntry *list = modelHitEntriesAppend(nullptr, &rig->model);
    std::vector<ModelHitEntry *> got = entriesOf(list);
    ASSERT_EQ(got.size(), 10u);
    for (size_t i = 0; i < got.size(); i++) {
        EXPECT_EQ(got[i]->rootnode, joints[i]) << "entry " << i << " in pre-order";
        EXPECT_EQ(got[i]->model, &rig->model);
    }
    EXPECT_EQ(freeCount(), MODEL_HIT_ENTRY_COUNT - 10);

    // A second instance goes after the first.
    auto other = std::make_unique<Rig>();
    ModelNode *r2 = other->root(0);
    other->joint(r2, 1);
    EXPECT_EQ(modelHitEntriesAppend(list, &other->model), list);
    got = entriesOf(list);
    ASSERT_EQ(got.size(), 12u);
    EXPECT_EQ(got[10]->model, &other->model);

    modelHitEntriesFree(list);
    EXPECT_EQ(freeCount(), MODEL_HIT_ENTRY_COUNT);
    EXPECT_EQ(g_ModelHitFreeList, list) << "the list goes back in front";

    // With four entries left the first four joints get them and the pool is
    // empty; with none left the list comes back as it was.
    initModelHitEntryFreeList();
    // Starting the free list four entries before the end of the array leaves exactly four, because
    // the rebuilt list follows array order. The new head needs a null prev, and the skipped
    // entries stay out of use until the next rebuild.
    g_ModelHitFreeList = &g_ModelHitEntries[MODEL_HIT_ENTRY_COUNT - 4];
    g_ModelHitFreeList->prev = nullptr;
    list = modelHitEntriesAppend(nullptr, &rig->model);
    got = entriesOf(list);
    ASSERT_EQ(got.size(), 4u);
    for (size_t i = 0; i < got.size(); i++) EXPECT_EQ(got[i]->rootnode, joints[i]);
    EXPECT_EQ(g_ModelHitFreeList, nullptr);
    EXPECT_EQ(modelHitEntriesAppend(list, &other->model), list);
    EXPECT_EQ(entriesOf(list).size(), 4u);
    modelHitEntriesFree(list);
    EXPECT_EQ(freeCount(), 4);
}

TEST(ModelHitSort, FarthestFirstWithTiesInOrder) {
    const f32 nan = NAN;
    const f32 never = -8589934592.0f;  // -2^33
    // Greater depth comes first and equal depths keep their list order, as in 5, 5, 5, 9 giving 3,
    // 0, 1, 2. NaN compares false with any number, yet it must not lose entries or disturb the
    // others; here it ends up last.
    struct Case {
        std::vector<f32> depths;
        std::vector<int> order;  // indices into depths
    } cases[] = {
        {{3, 7, 5}, {1, 2, 0}},
        {{5, 2, 5}, {0, 2, 1}},
        {{5, 5, 5, 9}, {3, 0, 1, 2}},
        {{1, never, 4, never}, {2, 0, 1, 3}},
        {{nan, 2, 8}, {2, 1, 0}},
        {{-5, -1}, {1, 0}},
        {{never}, {0}},
        {{}, {}},
    };
    for (const Case &c : cases) {
        // The entries lie in a local array rather than the pool, so the result is judged by the
        // links alone. The vector gets its full size before linking, because later growth would
        // move the entries and leave the links dangling.
        std::vector<ModelHitEntry> e(c.depths.size());
        for (size_t i = 0; i < e.size(); i++) {
            e[i] = {};
            e[i].sortvalue = c.depths[i];
            e[i].prev = i ? &e[i - 1] : nullptr;
            e[i].next = i + 1 < e.size() ? &e[i + 1] : nullptr;
        }
        std::vector<ModelHitEntry *> got = entriesOf(modelHitEntriesSort(e.empty() ? nullptr : &e[0]));
        std::vector<int> order;
        for (ModelHitEntry *p : got) order.push_back((int)(p - e.data()));
        EXPECT_EQ(order, c.order) << "case with " << c.depths.size() << " depths, first " << (e.empty() ? 0 : c.depths[0]);
    }
}

TEST_F(ModelHit, DepthsByJointKind) {
    auto rig = std::make_unique<Rig>();
    ModelNode *root = rig->root(0);
    ModelNode *a = rig->joint(root, 1);
    ModelNode *b = rig->joint(a, 2);
    ModelNode *op11 = rig->add(MODELNODE_OPCODE_OP11, b);
    ModelNode *shadow = rig->add(MODELNODE_OPCODE_SHADOW, root);
    ModelNode *link = rig->add(MODELNODE_OPCODE_INTERLINK, b);
    ModelNode *simple = rig->add(MODELNODE_OPCODE_GROUPSIMPLE, root);
    simple->Data->GroupSimple.Group1 = 3;
    rig->matrices[0] = translation(0, 0, -10);
    rig->matrices[1] = translation(0, 0, -30);
    rig->matrices[2] = translation(5, 0, -40);
    rig->matrices[3] = translation(0, 0, -7);
    root->Data->Header.FirstGroup = a;  // midway between -10 and -30
    // Positions go through the parent joint's matrix at z = -40: the op11 point lands at 4 - 40 =
    // -36, and the link's two points at -46 and -37, of which the nearer gives 37.
    op11->Data->Op11.pos = vec(0, 0, 4);
    link->Data->Interlink.pos = vec(0, 0, -6);
    link->Data->Interlink.pos2 = vec(0, 0, 3);
    // The shadow's point lies ground - y (= -5) along the root's local y,
    // which runs along view -z here: depth 10 - 5 - 2 (its pos.y along z).
    ModelRwData_HeaderRecord *rootWords = (ModelRwData_HeaderRecord *)rig->words;
    rootWords->ground = -4;
    rootWords->pos.y = 1;
    shadow->Data->Shadow.Header = root;
    shadow->Data->Shadow.pos = {1, 2};
    rig->matrices[0].m[1][1] = 0, rig->matrices[0].m[1][2] = -1;

    ModelHitEntry *list = modelHitEntriesAppend(nullptr, &rig->model);
    modelHitEntriesCalcDepths(list);
    std::vector<ModelHitEntry *> got = entriesOf(list);
    // The rows follow the tree, not the order of the add calls: the interlink was added after the
    // shadow but sits below b, so it comes first.
    struct Want {
        ModelNode *node;
        f32 depth;
        const char *why;
    } want[] = {
        {root, 20, "header: midway to its first group"},
        {a, 30, "group without a child group: its origin"},
        {b, 40, "group: its origin"},
        {op11, 36, "position through the matrix"},
        {link, 37, "interlink: the nearer of its two points"},
        {shadow, 3, "shadow: the point below the root"},
        {simple, 7, "group-simple: its origin"},
    };
    ASSERT_EQ(got.size(), sizeof want / sizeof want[0]);
    for (size_t i = 0; i < got.size(); i++) {
        EXPECT_EQ(got[i]->rootnode, want[i].node) << want[i].why;
        EXPECT_FLOAT_EQ(got[i]->sortvalue, want[i].depth) << want[i].why;
    }

    // With a child group the depth becomes the mean of both origins, (30 + 40) / 2 = 35. The call
    // overwrites the depths in the same entries, so the pointers in got stay usable.
    a->Data->Group.ChildGroup = b;
    modelHitEntriesCalcDepths(list);
    EXPECT_FLOAT_EQ(got[1]->sortvalue, 35.0f) << "group: midway to its child group";
    // An entry of another kind keeps the depth it has.
    got[6]->rootnode = rig->box(root, 9);
    got[6]->sortvalue = 123.0f;
    modelHitEntriesCalcDepths(list);
    EXPECT_EQ(got[6]->sortvalue, 123.0f);
    modelHitEntriesFree(list);
}

TEST_F(ModelHit, AnAttachedItemIsNudgedAroundItsHoldersJoints) {
    // These are powers of two, so subtracting them at depths of 10 to 30 is exact in a float and
    // the checks below can use EXPECT_EQ.
    const f32 n14 = 1.0f / 16384, n15 = 1.0f / 32768, n16 = 1.0f / 65536;
    // The holder's three named joints at depths 40 or 10, 30 and 20; the
    // item's point at depth 25, with t = its point along the item's row 2
    // (negative when row 2 faces the viewer) and u = along row 1.
    struct Case {
        const char *what;
        f32 d1;
        bool row2Faces;
        f32 itemY;
        // The depths expected after the nudge, for the item and then the three joints. In the
        // second row, counted in units of 1/65536, the item lies 1 below 10, H2 4 and H3 6, so
        // farthest first gives H1, item, H2, H3. In the third the item stays at 25 while H1 and H2
        // drop just below it.
        f32 e, h1, h2, h3;
    } cases[] = {
        {"t < 0: in front of the farther of H2, H3", 10, false, 1, 20 - n15, 10, 30, 20},
        {"t >= 0, u < 0: all pulled in front of H1", 10, true, -1, 10 - n16, 10, 10 - n14, 10 - 3 * n15},
        {"t >= 0, u >= 0: H1 and H2 pushed in front of the item", 40, true, 1, 25, 25 - n16, 25 - n14, 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto holder = std::make_unique<Rig>();
        ModelNode *hroot = holder->root(0);
        ModelNode *j1 = holder->joint(hroot, 1), *j2 = holder->joint(hroot, 2), *j3 = holder->joint(hroot, 3);
        holder->matrices[0] = translation(0, 0, -5);
        holder->matrices[1] = translation(0, 0, -c.d1);
        holder->matrices[2] = translation(0, 0, -30);
        holder->matrices[3] = translation(0, 0, -20);
        // The switch list is shuffled so that the item's indices have to be followed: 1, 2 and 0
        // lead to j1, j2 and j3 as H1, H2 and H3. The header points to this local array, which has
        // to live until the depths are done.
        ModelNode *switches[3] = {j3, j1, j2};
        holder->header.Switches = switches;
        holder->header.numSwitches = 3;

        auto item = std::make_unique<Rig>();
        ModelNode *iroot = item->root(0);
        ModelNode *op16 = item->add(MODELNODE_OPCODE_OP16, iroot);
        op16->Data->Op16.nodeindex0c = 1;
        op16->Data->Op16.nodeindex0e = 2;
        op16->Data->Op16.nodeindex10 = 0;
        // Row 2 along -z: the point 25 in front, t = 25.
        op16->Data->Op16.pos = vec(0, c.itemY, c.row2Faces ? 25 : -25);
        if (c.row2Faces) item->matrices[0].m[2][2] = -1;
        item->model.attachedto = &holder->model;

        ModelHitEntry *list = modelHitEntriesAppend(nullptr, &holder->model);
        list = modelHitEntriesAppend(list, &item->model);
        modelHitEntriesCalcDepths(list);
        std::vector<ModelHitEntry *> got = entriesOf(list);
        ASSERT_EQ(got.size(), 6u);  // holder root, j1, j2, j3, item root, op16
        EXPECT_EQ(got[5]->sortvalue, c.e);
        EXPECT_EQ(got[1]->sortvalue, c.h1);
        EXPECT_EQ(got[2]->sortvalue, c.h2);
        EXPECT_EQ(got[3]->sortvalue, c.h3);
        modelHitEntriesFree(list);
    }
}

TEST_F(ModelHit, DrawingAListWalksEachEntrysOwnNodes) {
    auto rig = std::make_unique<Rig>();
    ModelNode *root = rig->root(0);
    ModelNode *a = rig->joint(root, 1, 30);
    rig->add(MODELNODE_OPCODE_DL, a);
    rig->box(a, 1);
    ModelNode *b = rig->joint(a, 2, 30);
    rig->add(MODELNODE_OPCODE_DL, b);
    ModelHitEntry *list = modelHitEntriesAppend(nullptr, &rig->model);
    std::vector<ModelHitEntry *> got = entriesOf(list);
    ASSERT_EQ(got.size(), 3u);
    got[0]->sortvalue = 100;
    got[1]->sortvalue = 20;  // closer than its joint size of 30
    got[2]->sortvalue = 40;

    Gfx buf[16];
    ModelRenderData ctx;
    memset(&ctx, 0, sizeof ctx);
    ctx.gdl = buf;
    qv_dbg0 = qv_dbg1 = 0;
    drawjointlist(&ctx, list);
    ASSERT_EQ(ctx.gdl - buf, 3);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(buf[i].w0, 0xBC000C06u);
        EXPECT_EQ(buf[i].w1, (u32)(uintptr_t)rig->matrices);
    }
    // qv_dbg0 counts the entries drawn and qv_dbg1 the nodes walked. b hangs below a but has an
    // entry of its own, so a's walk has to leave it out or its nodes would be counted twice.
    EXPECT_EQ(qv_dbg0, 3u);
    EXPECT_EQ(qv_dbg1, 6u) << "root alone, a with its list and box, b with its list";

    // In the unk18 mode no segment is set and a joint nearer than its size
    // is left out.
    ctx.gdl = buf;
    ctx.unk18 = 1;
    qv_dbg0 = qv_dbg1 = 0;
    drawjointlist(&ctx, list);
    EXPECT_EQ(ctx.gdl, buf);
    // a at depth 20 is nearer than its size of 30 and drops out, which leaves root with one node
    // and b with two.
    EXPECT_EQ(qv_dbg0, 2u);
    EXPECT_EQ(qv_dbg1, 3u);
    qv_dbg0 = qv_dbg1 = 0;

    // The message is expected once for a list of three entries, so the missing output list has to
    // stop the call before it goes from entry to entry.
    const std::string none = printed([&] {
        ctx.gdl = nullptr;
        drawjointlist(&ctx, list);
    });
    EXPECT_EQ(none, "drawjointlist: no gfxlist!\n");
    ctx.gdl = buf;
    ctx.unk18 = 0;
    rig->header.isLoaded = 0;
    char want[96];
    snprintf(want, sizeof want, "drawjointlist: object not initialised! (0x%X)\n", (u32)(uintptr_t)&rig->header);
    EXPECT_EQ(printed([&] { drawjointlist(&ctx, got[2]); }), want);
    rig->model.obj = nullptr;
    snprintf(want, sizeof want, "drawjointlist: no object! (0x%X)\n", (u32)(uintptr_t)&rig->model);
    EXPECT_EQ(printed([&] { drawjointlist(&ctx, got[2]); }), want);
    EXPECT_EQ(ctx.gdl, buf);
    rig->model.obj = &rig->header;
    modelHitEntriesFree(list);
}

TEST(ModelHitWalk, OneInstancePartAfterPart) {
    // root - a (matrix at depth 10): box 5 (with box 8 below it), a missed
    // box 4 (with box 9 below it, never reached), a switch over box 6, and
    // sphere 7.
    auto rig = std::make_unique<Rig>();
    ModelNode *root = rig->root(0);
    ModelNode *a = rig->joint(root, 1);
    rig->matrices[1] = translation(0, 0, -10);
    ModelNode *b5 = rig->box(a, 5);
    rig->box(b5, 8);
    ModelNode *b4 = rig->box(a, 4);
    // Spanning x from 2 to 3, this box is off the ray at x = 0, so the walk has to skip it
    // together with its child, though box 9 on its own would be hit.
    b4->Data->BoundingBox.xmin = 2, b4->Data->BoundingBox.xmax = 3;
    rig->box(b4, 9);
    ModelNode *sw = rig->add(MODELNODE_OPCODE_SWITCH, a);
    sw->Data->Switch.RwDataIndex = 3;
    // count is the index of the next free node, so this is the address of the box added on the
    // next line.
    ModelNode *b6 = &rig->nodes[rig->count];
    rig->box(sw, 6);
    sw->Data->Switch.Controls = b6;
    ModelNode *s7 = rig->add(MODELNODE_OPCODE_OP17, a);
    s7->Data->Op17.hitpart = 7;
    s7->Data->Op17.radiusSq = 1;

    struct Case {
        u32 switchOn;
        std::vector<s32> parts;
    } cases[] = {{1, {5, 8, 6, 7}}, {0, {5, 8, 7}}};
    for (const Case &c : cases) {
        rig->words[3] = c.switchOn;
        // The child link is set to the opposite of what the switch word asks for. A walk that
        // trusted it would miss part 6 when the switch is on and report it when off.
        sw->Child = c.switchOn ? nullptr : b6;  // whatever an earlier walk left
        coord3d start = vec(0, 0, 0), dir = vec(0, 0, -1);
        std::vector<s32> parts;
        // A null node starts the walk at the root; afterwards the node of the last hit tells it
        // where to go on, so it has to be passed back unchanged.
        ModelNode *node = nullptr;
        for (int i = 0; i < 8; i++) {
            const s32 part = modelFindNextProjectileHitCandidate(&rig->model, &start, &dir, &node);
            if (!part) break;
            parts.push_back(part);
            ASSERT_NE(node, nullptr);
            EXPECT_EQ((s32)(MODELNODE_KIND(node) == MODELNODE_OPCODE_OP17 ? node->Data->Op17.hitpart
                                                                           : (s32)node->Data->BoundingBox.ModelNumber),
                      part);
        }
        EXPECT_EQ(parts, c.parts) << "switch " << c.switchOn;
        EXPECT_EQ(node, nullptr) << "the end clears the node";
    }
}

TEST_F(ModelHit, AJointListIsSearchedNearestFirst) {
    // a at depth 20 and b (inside a) at depth 10, each with a box on the ray.
    auto rig = std::make_unique<Rig>();
    ModelNode *root = rig->root(0);
    ModelNode *a = rig->joint(root, 1);
    ModelNode *boxA = rig->box(a, 1);
    ModelNode *b = rig->joint(a, 2);
    ModelNode *boxB = rig->box(b, 2);
    rig->matrices[0] = translation(0, 0, -30);
    rig->matrices[1] = translation(0, 0, -20);
    rig->matrices[2] = translation(0, 0, -10);
    ModelHitEntry *list = modelHitEntriesAppend(nullptr, &rig->model);
    modelHitEntriesCalcDepths(list);
    // Depths have to be filled in before the sort, and the sort may put another entry at the head,
    // so its return value replaces list. Farthest first gives root at 30, a at 20 and b at 10.
    list = modelHitEntriesSort(list);
    std::vector<ModelHitEntry *> sorted = entriesOf(list);
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0]->rootnode, root);
    EXPECT_EQ(sorted[2]->rootnode, b);

    coord3d start = vec(0, 0, 0), dir = vec(0, 0, -1);
    // The search receives the head but works from the tail, where the nearest entry is, so the
    // first hit is b's box with part 2.
    ModelHitEntry *entry = list;
    Model *model = nullptr;
    ModelNode *node = nullptr;
    EXPECT_EQ(modelHitEntriesFindRayHit(&entry, &start, &dir, &model, &node), 2);
    EXPECT_EQ(entry, sorted[2]);
    EXPECT_EQ(model, &rig->model);
    EXPECT_EQ(node, boxB);
    // This call resumes from the entry, model and node left by the one before, so all three go
    // back in untouched. After b it moves on to a, and then to root, which has no box of its own.
    EXPECT_EQ(probably_damage_detail_blood_effect_related(&entry, &start, &dir, &model, &node), 1);
    EXPECT_EQ(entry, sorted[1]);
    EXPECT_EQ(node, boxA) << "a's own box, b's subtree left to b's entry";
    EXPECT_EQ(probably_damage_detail_blood_effect_related(&entry, &start, &dir, &model, &node), 0);
    EXPECT_EQ(entry, nullptr);
    EXPECT_EQ(node, nullptr);

    // A ray beside both boxes finds nothing, from the whole list.
    coord3d aside = vec(5, 0, 0);
    entry = list;
    EXPECT_EQ(modelHitEntriesFindRayHit(&entry, &aside, &dir, &model, &node), 0);
    EXPECT_EQ(model, nullptr);
    modelHitEntriesFree(list);
}
