// The prop pool and its lists: allocation to exhaustion, the active list
// under a walk, child lists, room registration in blocks, the room query with
// its capacity, the room ids of a prop, compaction, and the room list of a
// prop from its tiles, its own list or its projectile's, grown through
// portals.
#include <gtest/gtest.h>

#include "game/level/bg.h"
#include "game/player/player.h"
#include "game/prop/prop.h"
#include "game/prop/projectile.h"
#include "level/stan_fixture.h"
#include "prop/prop_fixture.h"

#include <string.h>

#include <set>
#include <string>
#include <vector>

namespace {

class PropPool : public testing::Test {
  protected:
    ScopedPropPool pool{300};
    void SetUp() override { ASSERT_TRUE(pool.ok()); }

    static std::vector<int> query(std::vector<s32> rooms) {
        rooms.push_back(-1);
        roomGetProps(rooms.data());
        std::vector<int> out(ptr_list_object_lookup_indices,
                             ptr_list_object_lookup_indices + num_obj_position_data_entries);
        return out;
    }
    static const s16 *block(s32 b) { return RoomPropListBlocks[b].propnums; }
    static int freeBlocks() {
        int n = 0;
        for (int b = 0; b < ROOM_PROP_BLOCKS; b++)
            n += block(b)[0] == ROOM_PROP_BLOCK_FREE;
        return n;
    }
    // The chain of a room as block numbers.
    static std::vector<int> chain(s32 room) {
        std::vector<int> v;
        for (s32 b = RoomPropListBlockIndices[room]; b >= 0 && v.size() < ROOM_PROP_BLOCKS; b = block(b)[15])
            v.push_back(b);
        return v;
    }
};

TEST_F(PropPool, AllocatesSixHundredThenNullAndReusesTheFreedRecord) {
    std::set<PropRecord *> seen;
    PropRecord *p = nullptr;
    for (int i = 0; i < PROP_POOL_SIZE; i++) {
        p = chrpropAllocate();
        ASSERT_NE(p, nullptr) << i;
        EXPECT_EQ(chrpropIndex(p), i);
        seen.insert(p);
    }
    EXPECT_EQ(seen.size(), (size_t)PROP_POOL_SIZE);
    EXPECT_EQ(chrpropAllocate(), nullptr);
    // A freed record comes back cleared of links, rooms, flags and timer;
    // its kind is the caller's to set.
    PropRecord *x = &g_Props[123];
    x->type = PROP_TYPE_OBJ;
    x->flags = PROPFLAG_ENABLED;
    x->timetoregen = 5;
    x->rooms[0] = 4;
    x->parent = x->child = x;
    x->stan = (StandTile *)x;
    chrpropFree(x);
    EXPECT_EQ(x->stan, nullptr);
    EXPECT_EQ(x->next, nullptr);
    PropRecord *again = chrpropAllocate();
    EXPECT_EQ(again, x);
    EXPECT_EQ(again->type, PROP_TYPE_OBJ);
    EXPECT_EQ(again->flags, 0);
    EXPECT_EQ(again->timetoregen, 0);
    EXPECT_EQ(again->rooms[0], PROP_ROOM_END);
    EXPECT_EQ(again->parent, nullptr);
    EXPECT_EQ(again->child, nullptr);
    EXPECT_EQ(again->prev, nullptr);
    EXPECT_EQ(chrpropAllocate(), nullptr);
    // A stage load gives the whole pool back.
    init_load_objpos_table();
    EXPECT_EQ(chrpropAllocate(), &g_Props[0]);
    EXPECT_EQ(chrpropGetActiveTail(), nullptr);
}

TEST_F(PropPool, ActivationDuringAWalk) {
    PropRecord *a = chrpropAllocate(), *b = chrpropAllocate(), *c = chrpropAllocate();
    PropRecord *atHead = chrpropAllocate(), *atTail = chrpropAllocate();
    chrpropActivate(a);
    chrpropActivate(b);
    chrpropActivate(c);
    EXPECT_EQ(g_ActivePropsHead, a);
    EXPECT_EQ(g_ActivePropsTail, c);
    // The ticks' walk: from the tail through prev. While b is visited, one
    // prop goes to the head and one to the tail.
    std::vector<PropRecord *> visited;
    for (PropRecord *p = chrpropGetActiveTail(); p; p = p->prev) {
        visited.push_back(p);
        if (p == b) {
            chrpropActivateThisFrame(atHead);
            chrpropActivate(atTail);
        }
    }
    EXPECT_EQ(visited, (std::vector<PropRecord *>{c, b, a, atHead}));
    // The next walk reaches both.
    visited.clear();
    for (PropRecord *p = chrpropGetActiveTail(); p; p = p->prev)
        visited.push_back(p);
    EXPECT_EQ(visited, (std::vector<PropRecord *>{atTail, c, b, a, atHead}));
    EXPECT_EQ(atHead->prev, nullptr);
    EXPECT_EQ(atTail->next, nullptr);

    // Delisting the middle, the tail and the head keeps both directions.
    chrpropDelist(b);
    chrpropDelist(atTail);
    chrpropDelist(atHead);
    EXPECT_EQ(b->prev, nullptr);
    EXPECT_EQ(b->next, nullptr);
    EXPECT_EQ(g_ActivePropsHead, a);
    EXPECT_EQ(g_ActivePropsTail, c);
    EXPECT_EQ(a->next, c);
    EXPECT_EQ(c->prev, a);
    EXPECT_EQ(a->prev, nullptr);
    chrpropDelist(a);
    chrpropDelist(c);
    EXPECT_EQ(g_ActivePropsHead, nullptr);
    EXPECT_EQ(g_ActivePropsTail, nullptr);
    // Activating at the head of an empty list makes it head and tail.
    chrpropActivateThisFrame(b);
    EXPECT_EQ(g_ActivePropsHead, b);
    EXPECT_EQ(g_ActivePropsTail, b);
}

TEST_F(PropPool, ChildListsNewestFirst) {
    PropRecord *host = chrpropAllocate();
    PropRecord *k1 = chrpropAllocate(), *k2 = chrpropAllocate(), *k3 = chrpropAllocate();
    k2->stan = (StandTile *)k2;
    chrpropReparent(k1, host);
    chrpropReparent(k2, host);
    chrpropReparent(k3, host);
    EXPECT_EQ(host->child, k3);
    EXPECT_EQ(k3->prev, k2);
    EXPECT_EQ(k2->prev, k1);
    EXPECT_EQ(k1->next, k2);
    EXPECT_EQ(k2->next, k3);
    EXPECT_EQ(k2->stan, nullptr);
    EXPECT_EQ(k2->parent, host);
    // The middle child leaves; then the newest, whose older sibling becomes
    // the host's child.
    chrpropDetach(k2);
    EXPECT_EQ(k3->prev, k1);
    EXPECT_EQ(k1->next, k3);
    EXPECT_EQ(k2->parent, nullptr);
    chrpropDetach(k3);
    EXPECT_EQ(host->child, k1);
    EXPECT_EQ(k1->next, nullptr);
    chrpropDetach(k3); // no parent: nothing
    EXPECT_EQ(host->child, k1);
    chrpropDetach(k1);
    EXPECT_EQ(host->child, nullptr);
    EXPECT_EQ(chrpropEnable(host), host);
    EXPECT_EQ(host->flags, PROPFLAG_ENABLED);
    chrpropDisable(host);
    EXPECT_EQ(host->flags, 0);
}

TEST_F(PropPool, SixteenPropsTakeTwoBlocksAndTheLastGivesOneBack) {
    PropRecord *props[16];
    for (auto &p : props) {
        p = chrpropAllocate();
        chrpropRegisterRoom(p, 3);
    }
    std::vector<int> c = chain(3);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0], 0);
    EXPECT_EQ(c[1], 1);
    for (int k = 0; k < 15; k++)
        EXPECT_EQ(block(0)[k], k);
    EXPECT_EQ(block(0)[15], 1);
    EXPECT_EQ(block(1)[0], 15);
    EXPECT_EQ(freeBlocks(), ROOM_PROP_BLOCKS - 2);
    chrpropDeregisterRoom(props[15], 3);
    EXPECT_EQ(block(1)[0], ROOM_PROP_BLOCK_FREE);
    EXPECT_EQ(block(0)[15], -1);
    EXPECT_EQ(chain(3).size(), 1u);
    // The freed block is the first taken next, by any room.
    chrpropRegisterRoom(props[15], 9);
    EXPECT_EQ(chain(9), std::vector<int>{1});
    // Removing a prop from the middle leaves a hole the next one fills;
    // registering twice stores twice and deregistering clears both.
    chrpropDeregisterRoom(props[4], 3);
    EXPECT_EQ(block(0)[4], -1);
    chrpropRegisterRoom(props[4], 9);
    chrpropRegisterRoom(props[4], 9);
    EXPECT_EQ(query({9}), (std::vector<int>{15, 4, -1}));
    chrpropDeregisterRoom(props[4], 9);
    EXPECT_EQ(block(1)[1], -1);
    EXPECT_EQ(block(1)[2], -1);
    // The last prop of a room gives its only block back.
    chrpropDeregisterRoom(props[15], 9);
    EXPECT_EQ(RoomPropListBlockIndices[9], -1);
    EXPECT_EQ(block(1)[0], ROOM_PROP_BLOCK_FREE);
}

TEST_F(PropPool, ARoomsEmptyBlocksAreReleasedOnTheWay) {
    PropRecord *props[31];
    for (auto &p : props) {
        p = chrpropAllocate();
        chrpropRegisterRoom(p, 5);
    }
    ASSERT_EQ(chain(5), (std::vector<int>{0, 1, 2}));
    // Empty the middle block by hand (as after slots were cleared), then
    // remove a prop of the last block: the walk releases the empty block too.
    for (int k = 0; k < 15; k++)
        RoomPropListBlocks[1].propnums[k] = -1;
    chrpropDeregisterRoom(props[30], 5);
    EXPECT_EQ(block(1)[0], ROOM_PROP_BLOCK_FREE);
    EXPECT_EQ(block(2)[0], ROOM_PROP_BLOCK_FREE);
    EXPECT_EQ(chain(5), std::vector<int>{0});
    // A prop of the first block: the walk stops there.
    chrpropDeregisterRoom(props[0], 5);
    EXPECT_EQ(chain(5), std::vector<int>{0});
    EXPECT_EQ(block(0)[0], -1);
}

TEST_F(PropPool, AllBlocksInUse) {
    PropRecord *p = chrpropAllocate();
    for (s16 room = 0; room < ROOM_PROP_BLOCKS; room++)
        chrpropRegisterRoom(p, room);
    EXPECT_EQ(freeBlocks(), 0);
    // Fill room 0's block, then ask for more: nothing changes anywhere.
    for (int k = 1; k < 15; k++)
        chrpropRegisterRoom(p, 0);
    std::vector<s16> before(&RoomPropListBlocks[0].propnums[0],
                            &RoomPropListBlocks[ROOM_PROP_BLOCKS].propnums[0]);
    std::vector<s16> tableBefore(RoomPropListBlockIndices, RoomPropListBlockIndices + g_RoomPropListRooms);
    chrpropRegisterRoom(p, 0);
    chrpropRegisterRoom(p, 260);
    std::vector<s16> after(&RoomPropListBlocks[0].propnums[0],
                           &RoomPropListBlocks[ROOM_PROP_BLOCKS].propnums[0]);
    std::vector<s16> tableAfter(RoomPropListBlockIndices, RoomPropListBlockIndices + g_RoomPropListRooms);
    EXPECT_EQ(before, after);
    EXPECT_EQ(tableBefore, tableAfter);
    EXPECT_EQ(query({260}), std::vector<int>{-1});
    // One block comes free and the next registration takes it.
    chrpropDeregisterRoom(p, 77);
    EXPECT_EQ(freeBlocks(), 1);
    chrpropRegisterRoom(p, 0);
    EXPECT_EQ(chain(0).size(), 2u);
}

TEST_F(PropPool, RoomsOutsideTheStageAreIgnored) {
    // 300 rooms here: 255 is a room of the table but never a prop's room
    // (the end mark); rooms at or above the count and negative ones are not
    // in the table at all.
    ScopedPropPool small(20);
    PropRecord *p = chrpropAllocate();
    const s16 rooms[] = {-1, -32768, 20, 255, 300, 32767};
    for (s16 r : rooms)
        chrpropRegisterRoom(p, r);
    for (int b = 0; b < ROOM_PROP_BLOCKS; b++)
        EXPECT_EQ(block(b)[0], ROOM_PROP_BLOCK_FREE) << b;
    for (s16 r : rooms)
        chrpropDeregisterRoom(p, r);
    EXPECT_EQ(query({20, 255, 300}), std::vector<int>{-1});
    // A prop list naming room 255 as a room: the list ends there.
    p->rooms[0] = 19;
    p->rooms[1] = 255;
    p->rooms[2] = 3;
    chrpropRegisterRooms(p);
    EXPECT_EQ(query({19}), (std::vector<int>{0, -1}));
    EXPECT_EQ(query({3}), std::vector<int>{-1});
    chrpropDeregisterRooms(p);
    EXPECT_EQ(p->rooms[0], PROP_ROOM_END);
    EXPECT_EQ(query({19}), std::vector<int>{-1});
}

TEST_F(PropPool, QueryOrderDuplicatesAndEnd) {
    PropRecord *p[20];
    for (auto &x : p)
        x = chrpropAllocate();
    // Room 2: props 0..16 (two blocks); room 7: props 3, 18, 16; room 8: 19.
    for (int i = 0; i < 17; i++)
        chrpropRegisterRoom(p[i], 2);
    chrpropRegisterRoom(p[3], 7);
    chrpropRegisterRoom(p[18], 7);
    chrpropRegisterRoom(p[16], 7);
    chrpropRegisterRoom(p[19], 8);
    std::vector<int> both = query({7, 2});
    EXPECT_EQ(both, (std::vector<int>{3, 18, 16, 0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, -1}));
    EXPECT_EQ(num_obj_position_data_entries, 19);
    // The first negative entry ends the list of rooms.
    EXPECT_EQ(query({8, -5, 7}), (std::vector<int>{19, -1}));
    EXPECT_EQ(query({}), std::vector<int>{-1});
    EXPECT_EQ(num_obj_position_data_entries, 1);
}

TEST_F(PropPool, QueryStopsAtCapacityAndLogsOncePerStage) {
    ScopedPropPool seven(7);
    for (int i = 0; i < PROP_POOL_SIZE; i++)
        chrpropRegisterRoom(chrpropAllocate(), (s16)(i % 7));
    testing::internal::CaptureStderr();
    std::vector<int> out = query({0, 1, 2, 3, 4, 5, 6});
    EXPECT_EQ(num_obj_position_data_entries, ROOM_PROP_QUERY_ENTRIES);
    query({6, 5, 4, 3, 2, 1, 0});
    std::string log = testing::internal::GetCapturedStderr();
    ASSERT_EQ(out.size(), (size_t)ROOM_PROP_QUERY_ENTRIES);
    EXPECT_EQ(out.back(), -1);
    // Room 0 first (0, 7, 14, ...), then room 1 (1, 8, ...): all distinct.
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 7);
    EXPECT_EQ(out[86], 1);
    EXPECT_EQ(std::set<int>(out.begin(), out.end() - 1).size(), (size_t)ROOM_PROP_QUERY_ENTRIES - 1);
    const std::string line = "qv: props: room query holds more than 511 props; the rest are left out\n";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line), log.rfind(line)) << log;
    // The next stage may log it again.
    init_load_objpos_table();
    for (int i = 0; i < PROP_POOL_SIZE; i++)
        chrpropRegisterRoom(&g_Props[i], (s16)(i % 7));
    testing::internal::CaptureStderr();
    query({0, 1, 2, 3, 4, 5, 6});
    EXPECT_NE(testing::internal::GetCapturedStderr().find(line), std::string::npos);
}

// Sixteen props registered in room 4, then all but the last three taken out:
// 13 and 14 stay in the room's first block, 15 in its second.
static void leaveThreePropsOverTwoBlocks(void) {
    PropRecord *p[16];
    for (auto &x : p) {
        x = chrpropAllocate();
        chrpropRegisterRoom(x, 4);
    }
    for (int i = 0; i < 13; i++)
        chrpropDeregisterRoom(p[i], 4);
}

TEST_F(PropPool, CompactionMovesIndicesForwardAndReleasesDonors) {
    leaveThreePropsOverTwoBlocks();
    ASSERT_EQ(chain(4).size(), 2u);
    propsDefragRoomProps();
    EXPECT_EQ(chain(4), std::vector<int>{0});
    EXPECT_EQ(block(0)[0], 15);
    EXPECT_EQ(block(0)[13], 13);
    EXPECT_EQ(block(0)[14], 14);
    EXPECT_EQ(block(0)[15], -1);
    EXPECT_EQ(block(1)[0], ROOM_PROP_BLOCK_FREE);
    EXPECT_EQ(query({4}), (std::vector<int>{15, 13, 14, -1}));
}

TEST_F(PropPool, FrameWalkCompactsForTheFirstPlayerInTheOrderOnly) {
    reset_play_data_ptrs();
    init_player_data_ptrs_construct_viewports(2);
    leaveThreePropsOverTwoBlocks();
    set_cur_player(get_nth_player_from_shuffled(1));
    propsTick();
    EXPECT_EQ(chain(4).size(), 2u);
    set_cur_player(get_nth_player_from_shuffled(0));
    propsTick();
    EXPECT_EQ(chain(4).size(), 1u);
    reset_play_data_ptrs();
}

TEST_F(PropPool, CompactionKeepsEveryRoomsProps) {
    // Rooms with holes in chains of up to four blocks, then compaction: the
    // same props per room, fewer or as many blocks, no released block left
    // in a chain.
    const int rooms = 6;
    std::vector<std::set<int>> want(rooms);
    unsigned seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    for (int i = 0; i < PROP_POOL_SIZE; i++) {
        PropRecord *x = chrpropAllocate();
        int r = (int)(next() % rooms);
        if (next() % 10 < 1) continue;
        chrpropRegisterRoom(x, (s16)r);
        want[r].insert(i);
        if (want[r].size() > 55) break;
    }
    for (int r = 0; r < rooms; r++) {
        for (auto it = want[r].begin(); it != want[r].end();) {
            if (next() % 3 == 0) {
                chrpropDeregisterRoom(&g_Props[*it], (s16)r);
                it = want[r].erase(it);
            } else {
                ++it;
            }
        }
    }
    std::vector<size_t> before(rooms);
    for (int r = 0; r < rooms; r++)
        before[r] = chain(r).size();
    propsDefragRoomProps();
    for (int r = 0; r < rooms; r++) {
        std::vector<int> got = query({r});
        got.pop_back();
        EXPECT_EQ(std::set<int>(got.begin(), got.end()), want[r]) << r;
        EXPECT_EQ(got.size(), want[r].size()) << r;
        std::vector<int> c = chain(r);
        EXPECT_LE(c.size(), before[r]) << r;
        EXPECT_LE(c.size(), (want[r].size() + 14) / 15 + 1) << r;
        for (int b : c)
            EXPECT_NE(block(b)[0], ROOM_PROP_BLOCK_FREE) << r;
    }
    EXPECT_EQ(
        freeBlocks() +
            [&] {
                int used = 0;
                for (int r = 0; r < g_RoomPropListRooms; r++)
                    used += (int)chain(r).size();
                return used;
            }(),
        ROOM_PROP_BLOCKS);
}

TEST_F(PropPool, RoomIdsOfAProp) {
    StanFile f;
    StanGrid g = {2, 2, 100, [](int, int row) { return row + 3; }, nullptr};
    int first = stanAddGrid(f, g);
    f.bind();
    PropRecord *p = chrpropAllocate();
    p->rooms[0] = 8;
    p->rooms[1] = 9;
    p->rooms[2] = PROP_ROOM_END;
    s32 out[8];
    p->type = PROP_TYPE_OBJ;
    chraiGetPropRoomIds(p, out);
    EXPECT_EQ(out[0], -1) << "no floor tile";
    p->stan = f.at(first + 2);
    chraiGetPropRoomIds(p, out);
    EXPECT_EQ(std::vector<int>(out, out + 3), (std::vector<int>{8, 9, -1}));
    p->type = PROP_TYPE_VIEWER;
    chraiGetPropRoomIds(p, out);
    EXPECT_EQ(std::vector<int>(out, out + 2), (std::vector<int>{4, -1})) << "a player without a character";
    p->voidp = p;
    chraiGetPropRoomIds(p, out);
    EXPECT_EQ(std::vector<int>(out, out + 3), (std::vector<int>{8, 9, -1}));
    stanUnbindForTest();
}

// A square portal in the plane x = px between two rooms.
struct PortalPoly {
    u8 numPoints = 4;
    u8 pad[3] = {0, 0, 0};
    coord3d points[4];
};

PortalPoly portalAtX(f32 px, f32 z0) {
    PortalPoly p;
    p.points[0] = {{px, 0, z0}};
    p.points[1] = {{px, 0, z0 + 100}};
    p.points[2] = {{px, 100, z0 + 100}};
    p.points[3] = {{px, 100, z0}};
    return p;
}

class PropRoomList : public PropPool {
  protected:
    // Tiles 100 units square, rooms 1..5 by row (z); portals at x = 100
    // from room 1 to rooms 20..29 (z 0..100), and from room 3 to room 40.
    StanFile f;
    StanGrid g = {5, 5, 100, [](int, int row) { return row + 1; }, nullptr};
    int first = 0;
    PortalPoly polys[11];
    bg_portal_data_entry table[12] = {};

    void SetUp() override {
        PropPool::SetUp();
        first = stanAddGrid(f, g);
        f.bind();
        bgSetLevelScale(1.0f);
        for (int i = 0; i < 10; i++) {
            polys[i] = portalAtX(100, 0);
            table[i] = {(bg_portal_entry *)&polys[i], 1, (u8)(20 + i), 0, 0};
        }
        polys[10] = portalAtX(100, 200);
        table[10] = {(bg_portal_entry *)&polys[10], 40, 3, 0, 0};
        g_BgPortals = table;
    }
    void TearDown() override {
        g_BgPortals = nullptr;
        stanUnbindForTest();
    }
    static std::vector<int> roomsOf(const PropRecord *p) {
        std::vector<int> v;
        for (int i = 0; i < 8 && p->rooms[i] != PROP_ROOM_END; i++)
            v.push_back(p->rooms[i]);
        return v;
    }
};

TEST_F(PropRoomList, SeedsAndPortalGrowth) {
    PropRecord *p = chrpropAllocate();
    ObjectRecord obj = {};
    Projectile proj = {};
    p->type = PROP_TYPE_OBJ;
    p->obj = &obj;
    const coord3d farMin = {{300, 0, 300}}, farMax = {{310, 10, 310}};
    const coord3d nearMin = {{90, 0, 20}}, nearMax = {{110, 10, 30}};
    const coord3d room3Min = {{90, 0, 220}}, room3Max = {{110, 10, 230}};

    // From the tiles within the radius of the floor tile's position.
    p->stan = f.at(first + stanGridIndex(g, 0, 0));
    p->pos = {{50, 0, 95}};
    chrpropUpdateRoomList(p, &farMin, &farMax, 10);
    EXPECT_EQ(roomsOf(p), (std::vector<int>{1, 2}));
    // Grown through the portals the box overlaps, up to seven rooms.
    p->pos = {{50, 0, 50}};
    chrpropUpdateRoomList(p, &nearMin, &nearMax, 10);
    EXPECT_EQ(roomsOf(p), (std::vector<int>{1, 20, 21, 22, 23, 24, 25}));
    // A closed portal is not passed.
    for (int i = 0; i < 10; i++)
        table[i].controlbytes1 = PORTALFLAG_DISABLED;
    chrpropUpdateRoomList(p, &nearMin, &nearMax, 10);
    EXPECT_EQ(roomsOf(p), std::vector<int>{1});
    // Its own list with flag 0x08, even without a tile.
    p->flags |= PROPFLAG_OWNROOMS;
    p->stan = nullptr;
    p->rooms[0] = 3;
    p->rooms[1] = PROP_ROOM_END;
    chrpropUpdateRoomList(p, &room3Min, &room3Max, 10);
    EXPECT_EQ(roomsOf(p), (std::vector<int>{3, 40}));
    // The projectile's list when it keeps one.
    obj.runtime_bitflags = RUNTIMEBITFLAG_HASPROJECTILE;
    obj.projectile = &proj;
    proj.unkCC[0] = 4;
    proj.unkCC[1] = 5;
    proj.unkCC[2] = PROP_ROOM_END;
    chrpropUpdateRoomList(p, &farMin, &farMax, 10);
    EXPECT_EQ(roomsOf(p), (std::vector<int>{3, 40})) << "without its room-list flag: its own list";
    proj.flags = PROJECTILEFLAG_INROOM;
    chrpropUpdateRoomList(p, &farMin, &farMax, 10);
    EXPECT_EQ(roomsOf(p), (std::vector<int>{4, 5}));
    // Not for a character.
    p->type = PROP_TYPE_CHR;
    p->chr = nullptr;
    p->rooms[0] = 2;
    p->rooms[1] = PROP_ROOM_END;
    chrpropUpdateRoomList(p, &farMin, &farMax, 10);
    EXPECT_EQ(roomsOf(p), (std::vector<int>{2}));
    // No tile and no flag: empty.
    p->flags = 0;
    chrpropUpdateRoomList(p, &farMin, &farMax, 10);
    EXPECT_EQ(roomsOf(p), std::vector<int>{});
}

TEST_F(PropRoomList, MovingAPropFollowsTheRegistrationPattern) {
    PropRecord *p = chrpropAllocate();
    p->type = PROP_TYPE_OBJ;
    p->stan = f.at(first + stanGridIndex(g, 0, 0));
    p->pos = {{50, 0, 95}};
    const coord3d mn = {{40, 0, 85}}, mx = {{60, 10, 105}};
    chrpropUpdateRoomList(p, &mn, &mx, 10);
    chrpropRegisterRooms(p);
    EXPECT_EQ(query({1}), (std::vector<int>{0, -1}));
    EXPECT_EQ(query({2}), (std::vector<int>{0, -1}));
    chrpropDeregisterRooms(p);
    p->stan = f.at(first + stanGridIndex(g, 0, 4));
    p->pos = {{50, 0, 450}};
    chrpropUpdateRoomList(p, &mn, &mx, 10);
    chrpropRegisterRooms(p);
    EXPECT_EQ(query({1, 2}), std::vector<int>{-1});
    EXPECT_EQ(query({5}), (std::vector<int>{0, -1}));
}

} // namespace
