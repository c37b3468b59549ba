// Footprints: the point-in-polygon sign rule, a box's footprint under
// axis-aligned and turned matrices, box and model extents, the padded bound
// pad, footprints by prop kind, collision switching, the object found under
// a point, and the collision types a request selects.
#include <gtest/gtest.h>

#include "game/prop/propcoll.h"
#include "game/prop/setup.h"
#include "level/stan_fixture.h"
#include "model/node_fixture.h"
#include "prop/prop_fixture.h"

#include <math.h>

#include <vector>

namespace {

// Corners are (x, z) pairs: the coord2d field named y carries the world z.
const coord2d kSquare[] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};

// A point is rejected once its cross values against the edges disagree in sign, and a zero agrees
// with either side. That is why edges and corners count as inside. At (0, 15) the edge along x = 0
// gives zero, but the edge along z = 10 still puts the point outside. A count of zero or less must
// give 0, although no edge has rejected anything.
TEST(PropColl, PointInPolygonSignRule) {
    const struct {
        const char *what;
        f32 x, z;
        const coord2d *poly;
        s32 n;
        s32 inside;
    } cases[] = {
        {"inside", 5, 5, kSquare, 4, 1},
        {"outside", 15, 5, kSquare, 4, 0},
        {"on an edge", 0, 5, kSquare, 4, 1},
        {"on a corner", 10, 10, kSquare, 4, 1},
        {"on the extension of an edge", 0, 15, kSquare, 4, 0},
        {"no points", 5, 5, kSquare, 0, 0},
        {"negative count", 5, 5, kSquare, -3, 0},
        {"one point: every cross value zero", 0, 0, kSquare, 1, 1},
    };
    for (const auto &c : cases) {
        // The height of 123 is arbitrary: the polygon is flat in x and z, so y must not affect the
        // answer.
        coord3d p = {{c.x, 123, c.z}};
        EXPECT_EQ(chrpropTestPointInPolygon(&p, c.poly, c.n), c.inside) << c.what;
    }
    // Either winding.
    const coord2d reversed[] = {{10, 0}, {10, 10}, {0, 10}, {0, 0}};
    coord3d in = {{5, 0, 5}}, out = {{-1, 0, 5}};
    EXPECT_EQ(chrpropTestPointInPolygon(&in, reversed, 4), 1);
    EXPECT_EQ(chrpropTestPointInPolygon(&out, reversed, 4), 0);
}

ModelRoData_BoundingBoxRecord box(f32 x0, f32 x1, f32 y0, f32 y1, f32 z0, f32 z1) {
    ModelRoData_BoundingBoxRecord b = {};
    b.xmin = x0;
    b.xmax = x1;
    b.ymin = y0;
    b.ymax = y1;
    b.zmin = z0;
    b.zmax = z1;
    return b;
}

// Points are multiplied as row vectors, so row 0 says where local x goes and row 3 holds the
// translation: x' = x*c + z*s + tx and z' = -x*s + z*c + tz. The expected values in the tests
// below depend on these signs.
Mtxf turnedY(f32 degrees, f32 tx, f32 tz) {
    Mtxf m;
    matrix_4x4_set_identity(&m);
    f32 a = degrees * 3.14159265f / 180.0f, c = cosf(a), s = sinf(a);
    m.m[0][0] = c;
    m.m[0][2] = -s;
    m.m[2][0] = s;
    m.m[2][2] = c;
    m.m[3][0] = tx;
    m.m[3][2] = tz;
    return m;
}

// Rounds to hundredths so that corners can be compared exactly: 14.1421 becomes 14.14. Order is
// kept, so a comparison also checks the starting corner and the walk direction.
std::vector<std::pair<f32, f32>> points(const coord2d *p, s32 n) {
    std::vector<std::pair<f32, f32>> v;
    for (s32 i = 0; i < n; i++) v.push_back({roundf(p[i].x * 100) / 100, roundf(p[i].y * 100) / 100});
    return v;
}

TEST(PropColl, BoxFootprints) {
    ModelRoData_BoundingBoxRecord b = box(-10, 20, 0, 50, -5, 5);
    // Room for eight corners, the upper limit checked below. Only the first cd.edges entries are
    // meaningful after a call.
    coord2d poly[8];
    collision_data cd = {};
    // Axis-aligned: the four corners, from the smallest x and z round.
    Mtxf m = turnedY(0, 100, 200);
    propBboxFootprint(&b, &m, poly, &cd);
    ASSERT_EQ(cd.edges, 4);
    EXPECT_EQ(points(poly, 4), (std::vector<std::pair<f32, f32>>{{90, 195}, {120, 195}, {120, 205}, {90, 205}}));
    // Turned 45 degrees about y: four corners in the walk order smallest x',
    // smallest z', largest x', largest z'.
    ModelRoData_BoundingBoxRecord sq = box(-10, 10, 0, 1, -10, 10);
    m = turnedY(45, 0, 0);
    propBboxFootprint(&sq, &m, poly, &cd);
    ASSERT_EQ(cd.edges, 4);
    // Half the diagonal of a 20 by 20 square, 10 * sqrt(2), rounded as points() rounds. Corner
    // (-10, -10) turns to x' = -7.07 - 7.07 = -14.14 and z' = 7.07 - 7.07 = 0, the first corner of
    // the walk.
    const f32 r = 14.14f;
    EXPECT_EQ(points(poly, 4), (std::vector<std::pair<f32, f32>>{{-r, 0}, {0, -r}, {r, 0}, {0, r}}));
    // Every footprint is convex in walk order and holds the box's centre.
    for (f32 deg : {0.0f, 10.0f, 30.0f, 45.0f, 60.0f, 90.0f, 135.0f, 200.0f, 315.0f}) {
        m = turnedY(deg, 7, -3);
        propBboxFootprint(&b, &m, poly, &cd);
        EXPECT_GE(cd.edges, 3) << deg;
        EXPECT_LE(cd.edges, 8) << deg;
        // The box spans x from -10 to 20 and z from -5 to 5, so its local centre is x = 5, z = 0.
        // Only matrix row 0 and the translation contribute; at 90 degrees the centre lands on (7,
        // -8).
        coord3d centre = {{7 + 5 * m.m[0][0], 0, -3 + 5 * m.m[0][2]}};
        EXPECT_EQ(chrpropTestPointInPolygon(&centre, poly, cd.edges), 1) << deg;
        for (s32 i = 0; i < cd.edges; i++) {
            // Three consecutive corners, with the modulo wrapping the last ones round to the start
            // so that the closing turns are checked too.
            const coord2d &a = poly[i], &p = poly[(i + 1) % cd.edges], &q = poly[(i + 2) % cd.edges];
            // Positive when the walk turns the same way as the axis-aligned footprint above: (90,
            // 195), (120, 195), (120, 205) gives 30 * 10 - 0 * 30 = 300.
            f32 cross = (p.x - a.x) * (q.y - a.y) - (p.y - a.y) * (q.x - a.x);
            // The small negative allowance accepts nearly straight corners whose cross value falls
            // just below zero through float rounding.
            EXPECT_GT(cross, -1e-3f) << deg << " turn " << i;
        }
    }
    // A tilted box shows more of its corners: a hexagon.
    Mtxf tilt;
    matrix_4x4_set_identity(&tilt);
    // The axis lies between x and y, so local y now adds to x' and z'. The top and bottom faces no
    // longer project onto each other, which brings extra corners into the outline.
    guRotateF(tilt.m, 45, 1, 1, 0);
    ModelRoData_BoundingBoxRecord cube = box(-10, 10, -10, 10, -10, 10);
    propBboxFootprint(&cube, &tilt, poly, &cd);
    EXPECT_GT(cd.edges, 4);
}

// The Pos functions give the low end of the turned box's extent on an axis and the Neg functions
// the high end. With z' = -x, x = 20 gives the low end -20 and x = -10 gives the high end 10.
TEST(PropColl, BoxExtents) {
    ModelRoData_BoundingBoxRecord b = box(-10, 20, 0, 50, -5, 5);
    // The large translation makes a mistake obvious: if it were added, the results would be near
    // 1000.
    Mtxf m = turnedY(90, 1000, 1000);
    // Turned 90 degrees: x' = z, z' = -x; the translation is not added.
    EXPECT_NEAR(chrpropSumMatrixPosX(&b, &m), -5, 1e-4);
    EXPECT_NEAR(chrpropSumMatrixNegX(&b, &m), 5, 1e-4);
    EXPECT_NEAR(chrpropSumMatrixPosZ(&b, &m), -20, 1e-4);
    EXPECT_NEAR(chrpropSumMatrixNegZ(&b, &m), 10, 1e-4);
    EXPECT_NEAR(chrpropSumMatrixPosY(&b, &m), 0, 1e-4);
    EXPECT_NEAR(chrpropSumMatrixNegY(&b, &m), 50, 1e-4);
    // These getters read the record's own limits, with no matrix involved.
    EXPECT_EQ(chrpropBBOXGetYmin(&b), 0);
    EXPECT_EQ(chrpropBBOXGetYmax(&b), 50);
    EXPECT_EQ(chrpropBBOXGetZmin(&b), -5);
}

TEST(PropColl, ModelAxisExtents) {
    NodeTree tree;
    ModelRoData_HeaderRecord hdr = headerRecord(0);
    ModelRoData_GroupRecord grp = groupRecord({{0, 0, 0}}, 0, 1);
    ModelRoData_BoundingBoxRecord b0 = box(-1, 1, -2, 2, -3, 3), b1 = box(0, 4, 0, 1, 0, 1);
    ModelNode *root = tree.add(MODELNODE_OPCODE_HEADER, &hdr, nullptr);
    ModelNode *group = tree.add(MODELNODE_OPCODE_GROUP, &grp, root);
    Model *model = tree.instance(2);
    // The extents are taken through the matrices at render_pos, so both entries are filled by hand
    // here: identity for the first and a shift of 100 along x for the second.
    model->render_pos = tree.matrices;
    matrix_4x4_set_identity(&tree.matrices[0]);
    tree.matrices[1] = turnedY(0, 100, 0);
    // 777 is a marker that no box here could produce, so an unwanted write shows up.
    f32 hi = 777, lo = 777;
    modelGetAxisExtents(model, &hi, &lo, 0);
    EXPECT_EQ(hi, 777) << "no box nodes: nothing written";
    EXPECT_EQ(lo, 777);
    // The boxes join the tree after the model was made and are still found, so the node tree is
    // walked afresh on each call.
    tree.add(MODELNODE_OPCODE_BBOX, &b0, root);
    tree.add(MODELNODE_OPCODE_BBOX, &b1, group);
    modelGetAxisExtents(model, &hi, &lo, 0);
    // The result is the union over both boxes: b0 covers -1 to 1 and b1, shifted by 100, covers
    // 100 to 104.
    EXPECT_EQ(hi, 104);
    EXPECT_EQ(lo, -1);
    f32 xh, xl, yh, yl;
    modelGetXYExtents(model, &xh, &xl, &yh, &yl);
    EXPECT_EQ(xh, 104);
    EXPECT_EQ(yh, 2);
    EXPECT_EQ(yl, -2);
    // Axis 2 is z. b0's range of -3 to 3 contains b1's 0 to 1, so b0 alone sets both ends.
    modelGetAxisExtents(model, &hi, &lo, 2);
    EXPECT_EQ(hi, 3);
    EXPECT_EQ(lo, -3);
    // A zeroed model has no nodes to walk, and the caller's value must survive that as well.
    Model none = {};
    hi = lo = 5;
    modelGetAxisExtents(&none, &hi, &lo, 0);
    EXPECT_EQ(hi, 5);
}

TEST(PropColl, PaddedBoundPad) {
    // A pad at (100, 0, 100) looking along +x with up +y: its side axis
    // (up x look) is -z.
    BoundPadRecord pad = {};
    pad.pad.pos = {{100, 0, 100}};
    pad.pad.up = {{0, 1, 0}};
    pad.pad.look = {{1, 0, 0}};
    // The limits are measured from the pad's position along its own axes: x along the side axis, y
    // along up and z along look. World x is therefore tested against zmin and zmax.
    pad.xmin = -10;
    pad.xmax = 10;
    pad.ymin = 0;
    pad.ymax = 50;
    pad.zmin = -5;
    pad.zmax = 5;
    const struct {
        const char *what;
        f32 x, y, z, r;
        s32 inside;
    } cases[] = {
        {"centre", 100, 25, 100, 0, 1},
        {"along look at the limit", 105, 25, 100, 0, 1},
        {"along look beyond", 106, 25, 100, 0, 0},
        {"along look beyond, padded", 106, 25, 100, 1, 1},
        {"side: z + 10 is side -10", 100, 25, 110, 0, 1},
        {"side beyond", 100, 25, 111, 0, 0},
        {"side beyond, padded", 100, 25, 111, 2, 1},
        {"below", 100, -3, 100, 2, 0},
        {"below, padded", 100, -3, 100, 3, 1},
    };
    for (const auto &c : cases) {
        coord3d p = {{c.x, c.y, c.z}};
        // The padding widens each range at both ends and the limits are inclusive. At x = 106 the
        // look distance is 6, beyond zmax = 5 but accepted with padding 1; at y = -3 padding 2
        // reaches only -2.
        EXPECT_EQ(chrpropTestPointInPaddedBoundPad(&p, c.r, &pad), c.inside) << c.what;
    }
}

class PropCollPool : public testing::Test {
protected:
    ScopedPropPool pool{8};
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a pool that
    // failed to set up.
    void SetUp() override { ASSERT_TRUE(pool.ok()); }
};

TEST_F(PropCollPool, FootprintsByKindAndTheCollisionSwitch) {
    const f32 sq[] = {0, 0, 0, 10, 10, 10, 10, 0};
    PropRecord *obj = pool.addObject(1, sq, 4, 80, 5);
    coord2d *poly = nullptr;
    s32 n = -1;
    f32 top = 0, bottom = 0;
    chraiGetCollisionBounds(obj, &poly, &n, &top, &bottom);
    ASSERT_EQ(n, 4);
    // The polygon is handed out by pointer, not copied: it belongs to the object's collision block
    // and the caller must not free it.
    EXPECT_EQ(poly, obj->obj->ptr_allocated_collisiondata_block->polygon);
    EXPECT_EQ(top, 80);
    EXPECT_EQ(bottom, 5);
    // Switched off around a test, then on again.
    propSetCollisionEnabled(obj, 0);
    chraiGetCollisionBoundsWithoutY(obj, &poly, &n);
    EXPECT_EQ(n, 0);
    propSetCollisionEnabled(obj, 1);
    chraiGetCollisionBoundsWithoutY(obj, &poly, &n);
    EXPECT_EQ(n, 4);
    // An object without the collides flag has none.
    obj->obj->flags &= ~0x100u;
    chraiGetCollisionBoundsWithoutY(obj, &poly, &n);
    EXPECT_EQ(n, 0);
    obj->obj->flags |= 0x100u;
    // A weapon or an explosion: no polygon, 0 points.
    for (u8 type : {PROP_TYPE_WEAPON, PROP_TYPE_EXPLOSION, PROP_TYPE_SMOKE, PROP_TYPE_NUL}) {
        u8 saved = obj->type;
        // Only the type changes while the object's data stays attached, so the result depends on
        // the type alone. poly still points at the real polygon from earlier calls, so the null
        // check proves it is overwritten.
        obj->type = type;
        chraiGetCollisionBounds(obj, &poly, &n, &top, &bottom);
        EXPECT_EQ(n, 0) << (int)type;
        EXPECT_EQ(poly, nullptr) << (int)type;
        obj->type = saved;
    }
    // The 9s show which outputs are written: for an object the radius becomes 0 and the height is
    // left alone.
    f32 radius = 9, height = 9, step = 9;
    chrpropGetCollisionBounds(obj, &radius, &height, &step);
    EXPECT_EQ(radius, 0);
    EXPECT_EQ(height, 9);
    EXPECT_EQ(propGetGroundHeight(obj), 0);
}

TEST_F(PropCollPool, ObjectUnderAPointInARoom) {
    StanFile f;
    // The lambda gives the room for a tile as column + 1, so the first tile is in room 1 and its
    // neighbour in room 2.
    StanGrid g = {2, 1, 100, [](int col, int) { return col + 1; }, nullptr};
    int first = stanAddGrid(f, g);
    f.bind();
    // b lies inside a: p at (25, 25) is over both, q at (15, 15) only over a, and (80, 80) over
    // neither.
    const f32 a[] = {10, 10, 10, 40, 40, 40, 40, 10}, b[] = {20, 20, 20, 30, 30, 30, 30, 20};
    PropRecord *older = pool.addObject(1, a, 4, 50, 0), *newer = pool.addObject(1, b, 4, 50, 0);
    older->stan = f.at(first);
    newer->stan = f.at(first);
    coord3d p = {{25, 0, 25}}, q = {{15, 0, 15}}, out = {{80, 0, 80}};
    // From the tail: the newer one first.
    EXPECT_EQ(objFindByPointInRoom(&p, 1), newer->obj);
    EXPECT_EQ(objFindByPointInRoom(&q, 1), older->obj);
    EXPECT_EQ(objFindByPointInRoom(&out, 1), nullptr);
    EXPECT_EQ(objFindByPointInRoom(&p, 2), nullptr) << "another room";
    // The newer prop still covers p, so the search has to pass over it by type and go on to the
    // older object.
    newer->type = PROP_TYPE_WEAPON;
    EXPECT_EQ(objFindByPointInRoom(&p, 1), older->obj) << "objects only";
    // The bound tiles belong to the local f, so the binding has to end before f goes out of scope.
    stanUnbindForTest();
}

TEST_F(PropCollPool, CollisionTypes) {
    const f32 sq[] = {0, 0, 0, 10, 10, 10, 10, 0};
    PropRecord *obj = pool.addObject(1, sq, 4, 10, 0);
    DoorRecord door = {};
    PropRecord *d = chrpropAllocate();
    d->type = PROP_TYPE_DOOR;
    d->door = &door.base;
    // A door's state comes from openPosition measured against maxFrac: 0 is closed, 1.0 is fully
    // open and 0.5 is ajar.
    door.maxFrac = 1.0f;
    PropRecord *viewer = chrpropAllocate(), *chr = chrpropAllocate(), *boom = chrpropAllocate();
    viewer->type = PROP_TYPE_VIEWER;
    chr->type = PROP_TYPE_CHR;
    boom->type = PROP_TYPE_EXPLOSION;
    // The explosion gets a non-null record, so its refusal even for a request of 0xFFFF comes from
    // its type and not from a missing pointer.
    boom->voidp = &door;
    const struct {
        const char *what;
        PropRecord *prop;
        u32 objFlags, doorFlags, doorFlags2;
        f32 open;
        // A mask of requested kinds. The AI-opaque and explosion-immune bits narrow the request: a
        // plain object matches CDTYPE_OBJS alone but fails once the immune bit is added.
        u32 types;
        s32 match;
    } cases[] = {
        {"object, objects", obj, 0, 0, 0, 0, CDTYPE_OBJS, 1},
        {"object, doors", obj, 0, 0, 0, 0, CDTYPE_DOORS, 0},
        {"path blocker, objects", obj, 0x800, 0, 0, 0, CDTYPE_OBJS, 0},
        {"path blocker, blockers", obj, 0x800, 0, 0, 0, CDTYPE_PATHBLOCKER, 1},
        {"AI-transparent object, opaque request", obj, 0x04000000, 0, 0, 0, CDTYPE_OBJS | CDTYPE_AIOPAQUE, 0},
        {"explosion-proof request, plain object", obj, 0, 0, 0, 0, CDTYPE_OBJS | CDTYPE_OBJSIMMUNETOEXPLOSIONS, 0},
        {"explosion-proof request, marked object", obj, 0x20000, 0, 0, 0, CDTYPE_OBJS | CDTYPE_OBJSIMMUNETOEXPLOSIONS, 1},
        {"half-open door, ajar", d, 0, 0, 0, 0.5f, CDTYPE_AJARDOORS, 1},
        {"half-open door, closed", d, 0, 0, 0, 0.5f, CDTYPE_CLOSEDDOORS, 0},
        {"half-open door, any door", d, 0, 0, 0, 0.5f, CDTYPE_DOORS, 1},
        {"closed door", d, 0, 0, 0, 0, CDTYPE_CLOSEDDOORS, 1},
        {"open door", d, 0, 0, 0, 1.0f, CDTYPE_OPENDOORS, 1},
        {"door locked to AI", d, 0, 0, 0x20000000, 0.5f, CDTYPE_DOORSLOCKEDTOAI, 1},
        {"AI-transparent door", d, 0, 0x04000000, 0, 0, CDTYPE_DOORS | CDTYPE_AIOPAQUE, 0},
        {"player, players", viewer, 0, 0, 0, 0, CDTYPE_PLAYERS, 1},
        {"player, objects", viewer, 0, 0, 0, 0, CDTYPE_OBJS, 0},
        {"character, characters", chr, 0, 0, 0, 0, CDTYPE_CHRS, 1},
        {"explosion, everything", boom, 0, 0, 0, 0, 0xFFFF, 0},
    };
    for (const auto &c : cases) {
        // Flags are assigned whole for each case so nothing carries over from the one before;
        // 0x100 keeps the object colliding throughout.
        obj->obj->flags = 0x100 | c.objFlags;
        door.base.flags = c.doorFlags;
        door.base.flags2 = c.doorFlags2;
        door.openPosition = c.open;
        EXPECT_EQ(propIsOfCdType(c.prop, c.types), c.match) << c.what;
    }
}

} // namespace
