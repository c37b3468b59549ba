// Background queries: the slab test, triangle hits with their metric, the
// shot-through texture and the light bonus; rooms along a segment through
// portals and by room boxes; portal look-ups, rooms reached by a box,
// neighbours, the door switch, room sets and the debug names.
#include <gtest/gtest.h>

#include "game/level/bg.h"
#include "game/level/bgquery.h"

#include <string.h>

#include <vector>

namespace bgquery_test {

namespace {

// A square portal in the plane x = px, y and z from 0 to 100, wound so that
// its normal points along +x: connectedRoom1 lies on the low-x side.
struct PortalPoly {
    // SetUp passes this struct on by a pointer cast to bg_portal_entry, so the count, the padding
    // and the points must keep that type's layout. The count and three pad bytes put the points at
    // offset 4.
    u8 numPoints = 4;
    u8 pad[3] = {0, 0, 0};
    coord3d points[4];
};

PortalPoly portalAtX(f32 px) {
    PortalPoly p;
    p.points[0] = {{px, 0, 0}};
    p.points[1] = {{px, 0, 100}};
    p.points[2] = {{px, 100, 100}};
    p.points[3] = {{px, 100, 0}};
    return p;
}

// Rooms 4, 5 and 6 side by side along x (0-100, 100-200, 200-300), portals
// 4-5 at x = 100 and 5-6 at x = 200.
class BgQueryTest : public testing::Test {
protected:
    PortalPoly polys[4] = {portalAtX(100), portalAtX(200), portalAtX(100), portalAtX(100)};
    // Entries that SetUp leaves alone stay zero, so the last real portal is followed by one with a
    // null polygon pointer. Keep at least one such entry when adding portals.
    bg_portal_data_entry table[5] = {};

    void SetUp() override {
        // At scale 1 world units and room units are the same, so the coordinates below can be read
        // as either.
        bgSetLevelScale(1.0f);
        table[0] = {(bg_portal_entry *)&polys[0], 4, 5, 0, 0};
        table[1] = {(bg_portal_entry *)&polys[1], 5, 6, 0, 0};
        g_BgPortals = table;
        memset(g_BgRoomInfo, 0, sizeof g_BgRoomInfo);
        g_MaxNumRooms = 7;
        for (int r = 4; r <= 6; r++) {
            // Neighbouring boxes share a face: room 5 runs from (100, 0, 0) to (200, 100, 100),
            // and its x = 100 side is the plane of portal 0.
            g_BgRoomInfo[r].minbounds = {{(f32)(r - 4) * 100, 0, 0}};
            g_BgRoomInfo[r].maxbounds = {{(f32)(r - 3) * 100, 100, 100}};
        }
    }
    // The global points into this fixture's own table, which dies with the test, so it must be
    // cleared here.
    void TearDown() override {
        g_BgPortals = nullptr;
        g_MaxNumRooms = 0;
        memset(g_BgRoomInfo, 0, sizeof g_BgRoomInfo);
    }
};

// Reads up to the 0xFF that ends a set. The limit of 16 suits the largest set used here; an
// eight-byte set must hold its terminator within its own bytes.
std::vector<int> roomsOf(const u8 *set) {
    std::vector<int> v;
    for (int i = 0; i < 16 && set[i] != 0xFF; i++) v.push_back(set[i]);
    return v;
}

TEST_F(BgQueryTest, SegmentCrossesPortalBySide) {
    coord3d a = {{50, 50, 50}}, b = {{150, 50, 50}}, above = {{150, 150, 50}}, aboveA = {{50, 150, 50}};
    // The result tells the direction: 1 when passing from connectedRoom1's side to
    // connectedRoom2's, 2 on the way back, 0 for no crossing.
    EXPECT_EQ(bgSegmentCrossesPortal(0, &a, &b), 1);
    EXPECT_EQ(bgSegmentCrossesPortal(0, &b, &a), 2);
    EXPECT_EQ(bgSegmentCrossesPortal(0, &aboveA, &above), 0); // beside the polygon
    EXPECT_EQ(bgSegmentCrossesPortal(1, &a, &b), 0);           // never reaches the plane
}

TEST_F(BgQueryTest, RoomsAlongASegmentThroughPortals) {
    const struct {
        const char *what;
        f32 fromX, toX;
        // The traversed list opens with the starting room and adds rooms in the order they are
        // entered, while the final set holds just the room at the end: x 50 to 250 gives {4, 5, 6}
        // and {6}.
        std::vector<int> from, final, traversed;
    } cases[] = {
        {"through 4-5 and 5-6", 50, 250, {4}, {6}, {4, 5, 6}},
        {"no portal passed", 10, 90, {4}, {4}, {4}},
        {"4-5 from room 5's side with only room 4 as source", 150, 50, {4}, {4}, {4}},
        {"back from 6 to 4", 250, 50, {6}, {4}, {6, 5, 4}},
    };
    for (const auto &c : cases) {
        coord3d from = {{c.fromX, 50, 50}}, to = {{c.toX, 50, 50}};
        u8 fromRooms[8], finalRooms[8];
        // Filling with 0xFF first means the set is terminated however many rooms are copied in.
        memset(fromRooms, 0xFF, sizeof fromRooms);
        for (size_t i = 0; i < c.from.size(); i++) fromRooms[i] = (u8)c.from[i];
        s32 traversed[20], count = -1;
        bgFindRoomsAlongSegment(&from, &to, fromRooms, finalRooms, traversed, &count, 20);
        EXPECT_EQ(roomsOf(finalRooms), c.final) << c.what;
        EXPECT_EQ(std::vector<int>(traversed, traversed + count), c.traversed) << c.what;
    }
    // A closed portal does not stop a segment.
    table[0].controlbytes1 = PORTALFLAG_DISABLED;
    coord3d from = {{50, 50, 50}}, to = {{150, 50, 50}};
    u8 fromRooms[8] = {4, 0xFF}, finalRooms[8];
    s32 traversed[2], count;
    // The limit of 1 applies to the traversed list alone: the walk passes from room 4 into room 5,
    // the list is cut after one entry, and the final set is still {5}.
    bgFindRoomsAlongSegment(&from, &to, fromRooms, finalRooms, traversed, &count, 1);
    EXPECT_EQ(roomsOf(finalRooms), std::vector<int>{5});
    EXPECT_EQ(count, 1); // cut to the maximum
}

TEST_F(BgQueryTest, RoomsAlongASegmentByRoomBoxes) {
    // Without a portal table the search falls back on the room boxes.
    g_BgPortals = nullptr;
    const struct {
        const char *what;
        // A room counts when its box overlaps the segment's extents, even if the line itself
        // misses it. In the second case the line is already at y = 275 when x = 100, well above
        // room 5, yet 5 is listed. Since no box holds the end point, both listed rooms go into the
        // final set.
        f32 fromX, toX, toY;
        std::vector<int> final, traversed;
    } cases[] = {
        {"end inside room 5", 50, 150, 50, {5}, {4, 5}},
        {"end above every room", 50, 150, 500, {4, 5}, {4, 5}},
        {"outside every box", 400, 500, 50, {9}, {}},
    };
    for (const auto &c : cases) {
        coord3d from = {{c.fromX, 50, 50}}, to = {{c.toX, c.toY, 50}};
        // Room 9 lies beyond g_MaxNumRooms, so it can reach the final set only by being copied
        // from the starting set, which happens when no box is met.
        u8 fromRooms[8] = {9, 0xFF}, finalRooms[8];
        s32 traversed[20], count = -1;
        bgFindRoomsAlongSegment(&from, &to, fromRooms, finalRooms, traversed, &count, 20);
        EXPECT_EQ(roomsOf(finalRooms), c.final) << c.what;
        EXPECT_EQ(std::vector<int>(traversed, traversed + count), c.traversed) << c.what;
    }
}

TEST_F(BgQueryTest, PortalLookUps) {
    table[2] = {(bg_portal_entry *)&polys[2], 5, 4, 0, 0}; // a second 4-5 portal, later in the table
    coord3d a = {{50, 50, 50}}, b = {{150, 50, 50}}, c = {{290, 50, 50}}, far = {{60, 50, 50}};
    // Portals 0 and 2 both join these rooms and are both crossed; this look-up answers with the
    // later one, unlike the nearest-portal look-up below, which keeps the first on a tie.
    EXPECT_EQ(bgGetPortalBetweenRooms(4, 5, &a, &b), 2);
    EXPECT_EQ(bgGetPortalBetweenRooms(4, 5, &a, &far), -1);
    // The segment does pass from 4 to 6, but through room 5; a portal must join the two rooms
    // directly.
    EXPECT_EQ(bgGetPortalBetweenRooms(4, 6, &a, &c), -1);
    // Crossing distances from the midpoint x = 170: 70 at x = 100, 30 at x = 200.
    EXPECT_EQ(bgFindNearestCrossedPortal(&a, &c), 1);
    EXPECT_EQ(bgFindNearestCrossedPortal(&a, &b), 0); // a tie with portal 2: the first wins
    EXPECT_EQ(bgFindNearestCrossedPortal(&a, &far), -1);
    // The id is the polygon's address cut to 32 bits. An unknown id gives 0, which is also the
    // first portal's index, so a result of 0 alone does not prove a match.
    EXPECT_EQ(getIndexOfPORTALID((s32)(uintptr_t)&polys[1]), 1);
    EXPECT_EQ(getIndexOfPORTALID(12345), 0);
    EXPECT_TRUE(bgRoomsSharePortal(5, 4));
    EXPECT_FALSE(bgRoomsSharePortal(4, 6));
    s32 list[4];
    // Room 4 is reached through portals 0 and 2 but is listed once.
    ASSERT_EQ(bgGetConnectedRooms(5, list, 4), 2);
    EXPECT_EQ(list[0], 4);
    EXPECT_EQ(list[1], 6);
    EXPECT_EQ(bgGetConnectedRooms(5, list, 1), 1);
    g_BgPortals = nullptr;
    EXPECT_EQ(bgGetPortalBetweenRooms(4, 5, &a, &b), -1);
    EXPECT_EQ(bgFindNearestCrossedPortal(&a, &b), -1);
}

TEST_F(BgQueryTest, RoomsReachedByABox) {
    const struct {
        const char *what;
        f32 minX, maxX;
        u8 closed; // controlbytes1 of portal 0
        // The maximum includes the room already in the list, so 1 leaves no space for more and 2
        // admits one neighbour.
        s32 max;
        // A box whose face lies exactly on the portal plane counts as touching. Room 6 is found
        // only after room 5 has been added, so closing portal 0 loses both, although the box also
        // spans portal 1. Segments, by contrast, pass closed portals.
        std::vector<int> want;
    } cases[] = {
        {"touches 4-5", 90, 100, 0, 8, {4, 5}},
        {"spans both portals: two waves", 90, 210, 0, 8, {4, 5, 6}},
        {"inside room 4", 10, 90, 0, 8, {4}},
        {"closed portal", 90, 210, PORTALFLAG_DISABLED, 8, {4}},
        {"list already full", 90, 210, 0, 1, {4}},
        {"full after one", 90, 210, 0, 2, {4, 5}},
    };
    for (const auto &c : cases) {
        table[0].controlbytes1 = c.closed;
        coord3d mn = {{c.minX, 10, 10}}, mx = {{c.maxX, 20, 20}};
        s32 list[8] = {4}, count = 1;
        bgAddRoomsInBboxThroughPortals(&mn, &mx, list, &count, c.max);
        EXPECT_EQ(std::vector<int>(list, list + count), c.want) << c.what;
    }
}

TEST_F(BgQueryTest, DoorSwitchKeepsTheOtherBits) {
    table[1].controlbytes1 = PORTALFLAG_SPECIAL | 0x80;
    // An argument of 0 closes the portal by setting PORTALFLAG_DISABLED, and 1 opens it by
    // clearing that bit.
    bgToggleDataPortalsContrlBytes1Bit1(1, 0);
    EXPECT_EQ(table[1].controlbytes1, PORTALFLAG_SPECIAL | 0x80 | PORTALFLAG_DISABLED);
    bgToggleDataPortalsContrlBytes1Bit1(1, 1);
    EXPECT_EQ(table[1].controlbytes1, PORTALFLAG_SPECIAL | 0x80);
    bgToggleDataPortalsContrlBytes1Bit1(7, 0); // past the table: nothing
    bgToggleDataPortalsContrlBytes1Bit1(-1, 0);
    EXPECT_EQ(table[0].controlbytes1, 0);
}

TEST(BgQuery, RoomSetsAndDebugNames) {
    u8 set[16];
    memset(set, 0, sizeof set);
    // A leading 0xFF makes the set empty. The other bytes stay zero, so the 0xFF expected in
    // set[15] must have been written by the calls below.
    set[0] = 0xFF;
    // Sixteen rooms are offered, but a set holds fifteen and its terminator, so room 16 is
    // dropped.
    for (int r = 1; r <= 16; r++) addToByteSetMaxSize15(set, r);
    addToByteSetMaxSize15(set, 3);
    EXPECT_EQ(roomsOf(set).size(), 15u);
    EXPECT_EQ(set[14], 15);
    EXPECT_EQ(set[15], 0xFF);

    // The names rotate through ten buffers: the nine calls in the loop get other addresses and the
    // next one returns to this buffer. A returned name is therefore overwritten after ten more
    // calls. Text is cut at eight characters, so 123456 becomes "ROOM1234".
    const char *first = bgDebPrintROOMID(12);
    EXPECT_STREQ(first, "ROOM12");
    for (int i = 0; i < 9; i++) EXPECT_NE(bgDebPrintROOMID(i), first);
    const char *eleventh = bgDebPrintROOMID(123456);
    EXPECT_EQ(eleventh, first);
    EXPECT_STREQ(eleventh, "ROOM1234");
    EXPECT_STREQ(bgDebPrintPORTALID(7), "PORT7");
}

TEST(BgQuery, RayAgainstBoxTable) {
    const s32 mn[3] = {0, 0, 0}, mx[3] = {10, 10, 10};
    const struct {
        const char *what;
        // Bounds are inclusive, so y = 10 still hits. With a zero direction component the origin
        // must lie within that slab: x = 5 does, x = 11 does not. Otherwise the slab intervals
        // must overlap: from (-5, 15) along (1, -1) both x and y are inside for t from 5 to 15, a
        // hit; from (-5, -5) the y interval is -15 to -5, a miss.
        coord3d o, d;
        bool hit;
    } cases[] = {
        {"origin inside", {{5, 5, 5}}, {{1, 2, 3}}, true},
        {"straight at a face", {{-5, 5, 5}}, {{1, 0, 0}}, true},
        {"away from the box", {{-5, 5, 5}}, {{-1, 0, 0}}, false},
        {"box behind on x", {{15, 5, 5}}, {{1, 0, 0}}, false},
        {"grazing a face", {{-5, 10, 5}}, {{1, 0, 0}}, true},
        {"grazing an edge", {{-5, 10, 10}}, {{1, 0, 0}}, true},
        {"parallel inside the slabs", {{5, -5, 5}}, {{0, 1, 0}}, true},
        {"parallel outside the x slab", {{11, -5, 5}}, {{0, 1, 0}}, false},
        {"diagonal miss", {{-5, -5, 5}}, {{1, -1, 0}}, false},
        {"diagonal hit", {{-5, 15, 5}}, {{1, -1, 0}}, true},
    };
    for (const auto &c : cases) EXPECT_EQ(bgTestRayIntersectsBbox(&c.o, &c.d, mn, mx), c.hit) << c.what;
}

// --- Triangles of a room ------------------------------------------------------------------------

// Texture records: the number sits 8 bytes before the address the
// texture-image command holds.
struct TexRecord {
    u16 num;
    u8 pad[6];
    u8 data[8];
};
TexRecord s_tex[4] = {{100, {}, {}}, {1277, {}, {}}, {201, {}, {}}, {300, {}, {}}};

Gfx settimg(int t) { return {0xFD000000u, (u32)(uintptr_t)s_tex[t].data}; }
// The base is a byte offset into the room's vertices at 16 bytes each, so 48 starts at verts[3].
Gfx vtx(u32 slot, u32 base) { return {0x04000000u | slot << 16, base}; }
// This command stores its vertex indices multiplied by ten.
Gfx tri1(u32 a, u32 b, u32 c) { return {0xBF000000u, (a * 10) << 16 | (b * 10) << 8 | c * 10}; }
// Packs one triangle at place k, 0 to 3: c takes a nibble of the first word, a and b a byte of the
// second. For k = 2 and (0, 1, 2) the words are 0xB1000200 and 0x00100000. The other three places
// stay 0, 0, 0, triangles without area.
Gfx tri4k(int k, u32 a, u32 b, u32 c) { return {0xB1000000u | c << (4 * k), (b << 4 | a) << (8 * k)}; }
const Gfx kEnd = {0xB8000000u, 0};
const Gfx kNoop = {0xE7000000u, 0};

// A wall triangle across the shot in the plane x = px.
void wall(Vertex *v, s16 px) {
    // The triangle covers y + z up to 100, so a shot at y = z = 20 passes inside it.
    v[0] = {{px, 0, 0}, 0, 0, 0, {0, 0, 0, 0}};
    v[1] = {{px, 100, 0}, 0, 0, 0, {0, 0, 0, 0}};
    v[2] = {{px, 0, 100}, 0, 0, 0, {0, 0, 0, 0}};
}

class BgHitTest : public testing::Test {
protected:
    Vertex verts[12];
    RoomVtxBatchBounds batches[2] = {};
    coord3d from = {{0, 20, 20}}, to = {{300, 20, 20}}, dir = {{300, 0, 0}};

    // The room keeps a pointer into gdl, so the caller's vector must outlive the queries and must
    // not grow meanwhile.
    void useRoom(std::vector<Gfx> &gdl, int nbatches) {
        s_room_info &r = g_BgRoomInfo[5];
        r.vertices = verts;
        r.usize_point_index_binary = sizeof verts;
        r.ptr_expanded_mapping_info = gdl.data();
        r.vtx_batch_bounds = batches;
        r.num_vtx_batch_bounds = (s16)nbatches;
        // Keeps the gdlindex the caller has set and gives the batch a box from (0, 0, 0) to (300,
        // 100, 100), which holds the whole shot.
        for (auto &b : batches) b = {b.gdlindex, 0, 0, 0, 0, 300, 100, 100};
    }
    // Room 5 is this fixture's alone: a stage loaded by an earlier test may
    // have left its position there.
    void SetUp() override {
        bgSetLevelScale(1.0f);
        memset(&g_BgRoomInfo[5], 0, sizeof g_BgRoomInfo[5]);
    }
    void TearDown() override { memset(&g_BgRoomInfo[5], 0, sizeof g_BgRoomInfo[5]); }
};

TEST_F(BgHitTest, TiesTexturesAndTheLightBonus) {
    wall(&verts[0], 150);
    wall(&verts[3], 150);
    // This wall is nearer than the other two, so a hit at x = 150 in the 1277 case shows that the
    // shot went through it.
    wall(&verts[6], 120);
    const struct {
        const char *what;
        std::vector<Gfx> gdl;
        int tricmd;  // index of the command hit, -1 for none
        // The kind is 0 for a single-triangle command and the place plus one for a four-triangle
        // command, so k = 2 gives 3. A tex of -1 means no texture command was found.
        int kind, tex, vtx0;
    } cases[] = {
        {"equal metrics: the earlier triangle", {kNoop, settimg(0), vtx(0, 0), tri1(3, 4, 5), tri1(0, 1, 2), kEnd}, 3, 0, 100, 3},
        {"the light bonus beats an equal metric",
         {kNoop, settimg(0), vtx(0, 0), tri1(3, 4, 5), settimg(2), tri1(0, 1, 2), kEnd}, 5, 0, 201, 0},
        {"shots pass texture 1277", {kNoop, settimg(1), vtx(0, 0), tri1(6, 7, 8), settimg(3), tri1(0, 1, 2), kEnd}, 5, 0, 300, 0},
        {"texture command first in the list does not count", {settimg(0), vtx(0, 0), tri1(0, 1, 2), kEnd}, 2, 0, -1, 0},
        {"four-triangle command, its third triangle", {kNoop, vtx(0, 0), tri4k(2, 0, 1, 2), kEnd}, 2, 3, -1, 0},
        {"vertex load straight before the end", {kNoop, vtx(0, 0), kEnd}, -1, 0, 0, 0},
        {"indices below the load's slot", {kNoop, vtx(2, 0), tri1(0, 1, 2), kEnd}, -1, 0, 0, 0},
        {"indices past the room's vertices", {kNoop, vtx(0, 16 * 10), tri1(0, 1, 2), kEnd}, -1, 0, 0, 0},
    };
    for (const auto &c : cases) {
        std::vector<Gfx> gdl = c.gdl;
        // The batch starts at its vertex load, index 1 or 2 in these lists. A texture command
        // before it is thus found by looking back from the start, and that look back does not
        // count index 0.
        batches[0].gdlindex = (s16)(gdl[0].w0 >> 24 == 0x04 ? 0 : gdl[1].w0 >> 24 == 0x04 ? 1 : 2);
        useRoom(gdl, 1);
        HitThing hit = {};
        // No texture record has the number 999, so finding it afterwards proves a miss wrote
        // nothing there.
        hit.texturenum = 999;
        bool got = bgTestRayIntersectionInRoom(&from, &to, &dir, &batches[0], 5, &hit);
        EXPECT_EQ(got, c.tricmd >= 0) << c.what;
        if (!got) {
            EXPECT_EQ(hit.texturenum, 999) << c.what; // left as it was
            continue;
        }
        EXPECT_EQ(hit.tricmd, (void *)&gdl[(size_t)c.tricmd]) << c.what;
        EXPECT_EQ(hit.unk28, c.kind) << c.what;
        EXPECT_EQ(hit.texturenum, c.tex) << c.what;
        EXPECT_EQ(hit.vtx0, &verts[c.vtx0]) << c.what;
        EXPECT_FLOAT_EQ(hit.hitpos.x, 150.0f) << c.what;
    }
}

TEST_F(BgHitTest, BatchesOfARoom) {
    wall(&verts[0], 150);
    wall(&verts[3], 150);
    // Both triangle commands use indices 0, 1, 2, but the second load starts at byte 48, so they
    // mean verts[0] to verts[2] and then verts[3] to verts[5].
    std::vector<Gfx> gdl = {kNoop, vtx(0, 0), tri1(0, 1, 2), vtx(0, 48), tri1(0, 1, 2), kEnd};
    batches[0].gdlindex = 1;
    batches[1].gdlindex = 3;
    useRoom(gdl, 2);
    HitThing hit = {};
    coord3d wfrom = {{0, 20, 20}}, wto = {{300, 20, 20}};
    ASSERT_TRUE(bgTestBulletHitBackground(&wfrom, &wto, 5, &hit));
    EXPECT_EQ(hit.tricmd, (void *)&gdl[2]); // equal distances: the earlier batch
    EXPECT_FLOAT_EQ(hit.hitpos.x, 150.0f);
    // The normal is the plain cross product of two edges, each 100 long, and is not scaled to unit
    // length. It points along the shot, so a triangle facing away is hit too.
    EXPECT_FLOAT_EQ(hit.normal.x, 100.0f * 100.0f);
    // World units times the stage's level scale are room units; the hit
    // point stays in room units.
    bgSetLevelScale(0.5f);
    coord3d far = {{600, 40, 40}};
    // Cleared because the earlier hit also had x = 150 and would satisfy the check below.
    hit = {};
    ASSERT_TRUE(bgTestBulletHitBackground(&wfrom, &far, 5, &hit));
    EXPECT_FLOAT_EQ(hit.hitpos.x, 150.0f);
    EXPECT_FLOAT_EQ(hit.hitpos.y, 15.0f); // from y 10 to 20 over room x 0 to 300
    bgSetLevelScale(1.0f);
    // A batch whose box the shot misses is never searched.
    batches[0] = {1, 0, 0, 200, 0, 10, 300, 10};
    // The first batch's box now spans y 200 to 300 while the shot stays at y = 20, so the equally
    // distant triangle of the second batch is reported.
    ASSERT_TRUE(bgTestBulletHitBackground(&wfrom, &wto, 5, &hit));
    EXPECT_EQ(hit.tricmd, (void *)&gdl[4]);
    // A room without batch boxes (not loaded) is never hit.
    g_BgRoomInfo[5].num_vtx_batch_bounds = 0;
    EXPECT_FALSE(bgTestBulletHitBackground(&wfrom, &wto, 5, &hit));
    EXPECT_FALSE(bgTestBulletHitBackground(&wfrom, &wto, 0, &hit));
}

} // namespace

} // namespace bgquery_test
