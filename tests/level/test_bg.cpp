// Stage backgrounds: the bg file of stage 57 and its variants, rooms loaded
// into the stage heap and aged out, the visibility script and the view's
// drawn-room list.
#include "level/bg_fixture.h"

#include "game/core/dyn.h"
#include "game/core/viewport.h"
#include "game/files/file.h"
#include "game/level/bg.h"
#include "game/level/lvl.h"
#include "game/menu/menu.h"
#include "game/model/gamemath.h"
#include "game/player/player.h"
#include "game/prop/prop.h"
#include "mema.h"

#include "../../tools/testcart_bgx.h"

#include <float.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace test_bg {

// The spawn view's projection.
void spawnProjection(void) {
    const player *p = g_CurrentPlayer;
    viSetViewSize(p->viewx, p->viewy);
    viSetViewPosition(p->viewleft, p->viewtop);
    viSetFovY(p->fovy);
    viSetAspect(p->aspect);
}

TEST_F(BgTest, StageFileTablesAndBoxes) {
    loadBgx();
    EXPECT_EQ(g_BgFileForm, 2);
    ASSERT_EQ(getMaxNumRooms(), TC_BGX_ROOMS);
    ASSERT_EQ(bgPortalCount(), TC_BGX_PORTALS);
    // Blob sizes: each blob runs to the next offset of its run; the last
    // room's blobs end at the end record.
    const bg_room_data *t = g_BgRoomTable;
    for (s32 r = 1; r < TC_BGX_ROOMS; r++) {
        const s_room_info *ri = &g_BgRoomInfo[r];
        EXPECT_EQ((u32)ri->csize_point_index_binary, t[r + 1].pPointTableBin - t[r].pPointTableBin) << r;
        u32 after = t[r].pSecMappingBin ? t[r].pSecMappingBin : t[r + 1].pPriMappingBin;
        EXPECT_EQ((u32)ri->csize_primary_DL_binary, after - t[r].pPriMappingBin) << r;
        EXPECT_EQ(ri->csize_secondary_DL_binary != 0, r == TC_BGX_TRANSLUCENT_ROOM) << r;
        EXPECT_EQ(ri->cur_room_totalsize > 0, true) << r; // loaded once for its box
        EXPECT_EQ(ri->model_bin_loaded, 0) << r;
    }
    EXPECT_EQ((u32)g_BgRoomInfo[2].csize_secondary_DL_binary, t[3].pPriMappingBin - t[2].pSecMappingBin);
    // Room 1's box: its floor quad, raised by the portals it touches.
    EXPECT_EQ(g_BgRoomInfo[1].minbounds.x, -200.0f);
    EXPECT_EQ(g_BgRoomInfo[1].minbounds.y, -60.0f);
    EXPECT_EQ(g_BgRoomInfo[1].maxbounds.y, 100.0f);
    EXPECT_EQ(g_BgRoomInfo[2].minbounds.z, 200.0f);
    EXPECT_EQ(g_BgRoomInfo[2].maxbounds.z, 600.0f);
    EXPECT_EQ(bgGetLevelFloorY(), -60.0f);
    // The portal command given by polygon offset names portal 0.
    const GlobalVisCommand *c = g_BgGlobalVisCommands;
    while (c->type != 0 && c->type != 100) c += c->length;
    EXPECT_EQ(c->type, 100);
    EXPECT_EQ(c->arg, 0);
    // Ordered: connectedRoom1 lies on the low side of each plane.
    for (s32 p = 0; p < TC_BGX_PORTALS; p++) {
        PortalMetric m;
        bgCalcPortalMetric(p, &m);
        coord3d c1;
        bgGetRoomCenter(g_BgPortals[p].connectedRoom1, &c1);
        EXPECT_LE(m.normal.x * c1.x + m.normal.y * c1.y + m.normal.z * c1.z, m.max) << p;
        EXPECT_EQ(g_BgPortals[p].controlbytes1 & (PORTALFLAG_DISABLED | PORTALFLAG_SPECIAL), 0) << p;
    }
    EXPECT_EQ(g_RoomLoadBudget, BG_ROOM_LOAD_BUDGET);
}

TEST_F(BgTest, SecondLoadResolvesNothing) {
    loadBgx();
    bg_portal_data_entry *portals = g_BgPortals;
    bg_portal_entry *poly0 = g_BgPortals[0].offset_portal;
    GlobalVisCommand *vis = g_BgGlobalVisCommands;
    cleanup_rooms();
    loadBgx();
    EXPECT_EQ(g_BgPortals, portals);
    EXPECT_EQ(g_BgPortals[0].offset_portal, poly0);
    EXPECT_EQ(g_BgGlobalVisCommands, vis);
    EXPECT_EQ(getMaxNumRooms(), TC_BGX_ROOMS);
}

TEST_F(BgTest, RefusedAndWholeLevelFilesSeeNoRooms) {
    struct Case {
        TcBgxVariant v;
        s32 form;
        const char *log; // part of the standard error text, or null
    };
    const Case cases[] = {
        {TC_BGX_WHOLE_LEVEL, 1, nullptr},
        {TC_BGX_ROOMS_151, 2, "more than 149 room records"},
        {TC_BGX_BAD_PORTAL, 2, "portal 2 joins rooms 1 and 9 of 5"},
    };
    for (const Case &c : cases) {
        // A loaded stage first, so a refused file must forget its rooms.
        loadBgx();
        cleanup_rooms();
        std::string err = captured(2, [&] { loadBgx(c.v); });
        EXPECT_EQ(g_BgFileForm, c.form) << c.v;
        EXPECT_EQ(getMaxNumRooms(), 0) << c.v;
        EXPECT_EQ(bgPortalCount(), 0) << c.v;
        EXPECT_EQ(g_RoomLoadBudget, BG_ROOM_LOAD_BUDGET) << c.v;
        if (c.log) {
            EXPECT_NE(err.find(c.log), std::string::npos) << err;
        }
        // The ageing step and the walk find nothing to touch.
        bgRoomsTickUnload();
        bgRoomVisibilityRelated();
        EXPECT_EQ(g_BgNumberOfRoomsDrawn, 0) << c.v;
    }
}

TEST_F(BgTest, RoomBlocksLoadAgeAndFree) {
    loadBgx();
    s_room_info *r1 = &g_BgRoomInfo[1];
    const s32 remembered = r1->cur_room_totalsize;
    u32 freeBefore = memaGetLongestFree();
    bgLoadRoomModelData(1);
    ASSERT_EQ(r1->model_bin_loaded, 1);
    // The block is exactly the remembered size: the loaded bytes plus 32,
    // down to a multiple of 16.
    EXPECT_EQ(r1->cur_room_totalsize, remembered);
    s32 used = r1->usize_point_index_binary + r1->usize_primary_DL_binary + r1->usize_secondary_DL_binary;
    EXPECT_EQ(remembered, (used + 32) & ~15);
    EXPECT_EQ(r1->usize_point_index_binary, kTcBgxRoomVertices[1] * 16);
    EXPECT_EQ(r1->vertices[2].coord[0], 200);
    EXPECT_EQ(r1->vertices[2].coord[1], -60);
    EXPECT_EQ(r1->vertices[0].rgba[0], kTcBgxRoomRgb[1][0]);
    ASSERT_NE(r1->ptr_expanded_mapping_info, nullptr);
    // One box per vertex load, in room units with the origin added.
    ASSERT_EQ(r1->num_vtx_batch_bounds, 1);
    EXPECT_EQ(r1->vtx_batch_bounds[0].ymin, -60);
    EXPECT_EQ(r1->vtx_batch_bounds[0].ymax, -59);
    // Drawn in frame F, freed by the fourth ageing step after it.
    for (s32 step = 1; step <= 3; step++) {
        bgRoomsTickUnload();
        EXPECT_EQ(r1->model_bin_loaded, 1 + step);
    }
    bgRoomsTickUnload();
    EXPECT_EQ(r1->model_bin_loaded, 0);
    EXPECT_EQ(r1->vertices, nullptr);
    EXPECT_EQ(r1->cur_room_totalsize, remembered);
    EXPECT_EQ(memaGetLongestFree(), freeBefore);
    // A pinned room is never aged out.
    EXPECT_EQ(bgCheckIfRoomModelNeedsLoad(3), 1);
    for (s32 step = 0; step < 8; step++) bgRoomsTickUnload();
    EXPECT_NE(g_BgRoomInfo[3].model_bin_loaded, 0);
    EXPECT_EQ(bgCheckIfRoomModelNeedsLoad(3), 0);
}

TEST_F(BgTest, FailedLoadsLeaveTheRoomUnloaded) {
    loadBgx();
    s_room_info *r2 = &g_BgRoomInfo[2];
    // A block too small for the lists: the inflater and the rewriter stop at
    // its end, and the load is undone; the next one takes the longest block.
    r2->cur_room_totalsize = 256;
    u32 freeBefore = memaGetLongestFree();
    bgLoadRoomModelData(2);
    EXPECT_EQ(r2->model_bin_loaded, 0);
    EXPECT_EQ(r2->cur_room_totalsize, 0);
    EXPECT_EQ(r2->vertices, nullptr);
    EXPECT_EQ(memaGetLongestFree(), freeBefore);
    bgLoadRoomModelData(2);
    EXPECT_EQ(r2->model_bin_loaded, 1);
    EXPECT_GT(r2->cur_room_totalsize, 256);
    delete_room_data(2);
    // An exhausted heap: nothing is allocated and the room is untouched.
    s32 remembered = r2->cur_room_totalsize;
    u32 all = memaGetLongestFree();
    void *taken = memaAlloc(all);
    ASSERT_NE(taken, nullptr);
    bgLoadRoomModelData(2);
    EXPECT_EQ(r2->model_bin_loaded, 0);
    EXPECT_EQ(r2->cur_room_totalsize, remembered);
    memaFree(taken, all);
}

// Every block size up to the one a room needs: a load either fits in its
// block or is undone, and nothing is written outside the block (the guards
// show it here; the sanitizer build also sees a write past the guards).
TEST_F(BgTest, LoadsIntoShortBlocksWriteNothingOutside) {
    loadBgx();
    const u32 guard = 64;
    for (s32 room : {1, TC_BGX_TRANSLUCENT_ROOM}) {
        s_room_info *ri = &g_BgRoomInfo[room];
        const s32 needed = ri->cur_room_totalsize;
        ASSERT_GT(needed, 0) << room;
        for (s32 size = 16; size <= needed; size += 16) {
            std::vector<u8> mem((size_t)size + 2 * guard, 0xA5);
            memaReset(mem.data() + guard, (u32)size);
            ri->cur_room_totalsize = size;
            captured(2, [&] { bgLoadRoomModelData(room); });
            if (ri->model_bin_loaded) {
                EXPECT_LE(ri->cur_room_totalsize, size) << room;
                delete_room_data(room);
            } else {
                EXPECT_EQ(ri->cur_room_totalsize, 0) << room << " size " << size;
                EXPECT_EQ(ri->vertices, nullptr) << room;
            }
            const std::vector<u8> before(mem.begin(), mem.begin() + guard),
                after(mem.end() - guard, mem.end());
            EXPECT_EQ(before, std::vector<u8>(guard, 0xA5)) << room << " size " << size;
            EXPECT_EQ(after, std::vector<u8>(guard, 0xA5)) << room << " size " << size;
            memaReset(heap, BGT_HEAP_BYTES);
        }
        ri->cur_room_totalsize = needed;
    }
}

// --- The visibility script ----------------------------------------------------------

struct Cmd {
    u8 type, length;
    s32 args[3];
};

std::vector<GlobalVisCommand> script(std::initializer_list<Cmd> cmds) {
    std::vector<GlobalVisCommand> out;
    for (const Cmd &c : cmds) {
        s32 n = c.length ? c.length : 1;
        for (s32 s = 0; s < n; s++) out.push_back({(u8)(s ? 0 : c.type), (u8)(s ? 0 : c.length), {0, 0}, c.args[s]});
    }
    return out;
}

TEST_F(BgTest, ScriptOpcodesAndBounds) {
    loadBgx();
    bgUpdateCurrentPlayerScreenMinMax();
    struct Case {
        const char *what;
        std::vector<GlobalVisCommand> list;
        std::vector<s32> stackTop;    // values from the top down after the run
        std::vector<s32> disabled;    // rooms kept off the list
        std::vector<s32> loaded;      // rooms loaded by the run
        std::vector<s32> scriptRooms; // rooms the script added
    };
    const Case cases[] = {
        {"stack arithmetic", script({{1, 2, {6, 0}}, {1, 2, {3, 0}}, {3, 1, {}}, {1, 2, {0, 0}}, {5, 1, {}}, {0, 1, {}}}),
         {1, 2}, {}, {}, {}},
        {"pull of 2 reads its block without effect",
         script({{1, 2, {2, 0}}, {90, 1, {}}, {1, 2, {7, 0}}, {92, 1, {}}, {1, 2, {9, 0}}, {0, 1, {}}}), {9}, {}, {}, {}},
        {"else turns execution on",
         script({{1, 2, {0, 0}}, {90, 1, {}}, {1, 2, {7, 0}}, {91, 1, {}}, {1, 2, {8, 0}}, {92, 1, {}}, {0, 1, {}}}),
         {8}, {}, {}, {}},
        {"rooms outside 1..N-1 are ignored", script({{36, 2, {0, 0}}, {37, 3, {0, 3, 9}}, {36, 2, {0, -2}}, {0, 1, {}}}),
         {}, {3, 4}, {}, {}},
        {"one preload per block and view", script({{38, 2, {0, 3}}, {38, 2, {0, 4}}, {0, 1, {}}}), {}, {}, {3}, {}},
        {"preload range stops at the first load", script({{39, 3, {0, 0, 4}}, {0, 1, {}}}), {}, {}, {1}, {}},
        {"nothing added while not visible", script({{33, 1, {}}, {32, 2, {0, 1}}, {0, 1, {}}}), {}, {}, {}, {}},
        {"portals outside the table make nothing visible", script({{31, 2, {0, 250}}, {32, 2, {0, 1}}, {0, 1, {}}}), {},
         {}, {}, {}},
        {"length 0 ends the block", script({{1, 2, {5, 0}}, {1, 0, {}}, {1, 2, {6, 0}}, {0, 1, {}}}), {5}, {}, {}, {}},
        {"unknown types end the block", script({{1, 2, {4, 0}}, {100, 1, {}}, {1, 2, {6, 0}}, {0, 1, {}}}), {4}, {}, {},
         {}},
    };
    for (const Case &c : cases) {
        cleanup_rooms();
        for (s32 r = 1; r < TC_BGX_ROOMS; r++) {
            g_BgRoomInfo[r].room_loaded_mask = 0;
            g_BgRoomInfo[r].field_35 = 0;
        }
        memset(g_BgStack, 0, sizeof g_BgStack);
        g_BgStackCount = 0;
        num_visible_rooms_in_cur_global_vis_packet = 0;
        g_BgNumberOfRoomsDrawn = 0;
        std::vector<GlobalVisCommand> list = c.list;
        bgRunGlobalVisScript(list.data());
        for (size_t i = 0; i < c.stackTop.size(); i++) EXPECT_EQ(bgStackGetNthValueFromEnd((s32)i), c.stackTop[i]) << c.what;
        for (s32 r = 1; r < TC_BGX_ROOMS; r++) {
            bool off = std::find(c.disabled.begin(), c.disabled.end(), r) != c.disabled.end();
            bool in = std::find(c.loaded.begin(), c.loaded.end(), r) != c.loaded.end();
            EXPECT_EQ(g_BgRoomInfo[r].room_loaded_mask, off) << c.what << " room " << r;
            EXPECT_EQ(g_BgRoomInfo[r].model_bin_loaded != 0, in) << c.what << " room " << r;
        }
        s32 added[BG_SCRIPT_ROOMS_MAX];
        s32 n = bgCopyVisibleRoomsToList(added, BG_SCRIPT_ROOMS_MAX);
        EXPECT_EQ(std::vector<s32>(added, added + n), c.scriptRooms) << c.what;
    }
}

TEST_F(BgTest, StackIsARingOfTwenty) {
    g_BgStackCount = 0;
    for (s32 i = 0; i < BG_STACK_SIZE + 3; i++) bgStackPush(i);
    EXPECT_EQ(g_BgStackCount, 3);
    EXPECT_EQ(bgStackGetNthValueFromEnd(0), BG_STACK_SIZE + 2);
    EXPECT_EQ(bgStackPop(), BG_STACK_SIZE + 2);
    for (s32 i = 0; i < 3; i++) bgStackPop();
    EXPECT_EQ(g_BgStackCount, BG_STACK_SIZE - 1);
}

TEST_F(BgTest, ZeroLengthCommandInTheFileEndsTheScript) {
    loadBgx(TC_BGX_ZERO_LENGTH);
    ASSERT_EQ(getMaxNumRooms(), TC_BGX_ROOMS);
    g_BgStackCount = 0;
    bgRunGlobalVisScript(g_BgGlobalVisCommands);
    // The first command pushed; the second (length 0) ended the list.
    EXPECT_EQ(g_BgStackCount, 1);
    EXPECT_EQ(g_BgRoomInfo[2].field_35, 0);
}

} // namespace test_bg

namespace test_bg {

// A 32-point portal with slack whose plane crosses the camera's eye plane:
// both offset copies get their crossing points, and the box is the whole
// view because some points lie behind the camera.
TEST_F(BgTest, SlackPortalOfThirtyTwoPointsAcrossTheEyePlane) {
    loadBgx(TC_BGX_SLACK_32);
    ASSERT_EQ(g_BgPortals[0].offset_portal->numPoints, 32);
    EXPECT_EQ(bgGetPortalSlack(0), 5 * 0.25f * 8);
    // Camera z = world x: the ring (x from -100 to 100) straddles z = 0.
    Mtxf cam = {{{0, 0, 1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}}};
    g_CurrentPlayer->worldtocamf = &cam;
    g_BgCurrentRoom = -1;
    bgDetermineVisibleRooms();
    coord3d pts[2 * (BG_PORTAL_POINTS_MAX + BG_PORTAL_POINTS_MAX)];
    s32 n = bgGetPortalViewPoints(0, bgGetPortalSlack(0), pts);
    EXPECT_EQ(n, 32 + 2);
    EXPECT_EQ(pts[32].z, 0.0f);
    EXPECT_EQ(pts[33].z, 0.0f);
    bbox2d box;
    s32 front = bgGetPortalScreenBox(0, &box);
    EXPECT_GT(front, 0);
    EXPECT_LT(front, 2 * (32 + 2));
    const bbox2d *view = bgViewBox();
    EXPECT_EQ(box.x0, view->x0);
    EXPECT_EQ(box.y1, view->y1);
}

} // namespace test_bg

namespace test_bg {

// A row vector (x, y, z, 1) through a row-major 4 x 4 matrix.
void transformPoint(const f32 (*m)[4], const f32 in[4], f32 out[4]) {
    for (int c = 0; c < 4; c++) out[c] = in[0] * m[0][c] + in[1] * m[1][c] + in[2] * m[2][c] + in[3] * m[3][c];
}

// A fixed-point matrix as the renderer reads it: sixteen s15.16 values.
Mtxf fixedToFloat(const Mtx *m) {
    s32 words[16];
    matrix_4x4_unpack_s32(m, words);
    Mtxf f;
    for (int i = 0; i < 16; i++) f.m[i / 4][i % 4] = (f32)words[i] / 65536.0f;
    return f;
}

// A room vertex goes through the room's matrix and the view's combined
// projection-and-camera matrix, both in fixed point, and must land where the
// float camera puts the same world point: in front of the spawn camera and
// on screen for rooms 1 and 2, behind it for room 3.
TEST_F(BgTest, RoomVerticesProjectLikeTheirWorldPoints) {
    loadBgx();
    player *p = g_CurrentPlayer;
    spawnProjection();
    Gfx view[32];
    viSetupCurrentPlayerView(view);
    const coord3d eye = {{TC_BGX_VIEW_X, TC_BGX_VIEW_Y, TC_BGX_VIEW_Z}}, look = {{0, 0, 1}}, up = {{0, 1, 0}};
    jarnviewUpdateCameraMatrices(&eye, &look, &up);
    const Mtxf combined = fixedToFloat(p->projworldtocam);
    const struct {
        s32 room;
        f32 vertex[3]; // room units, relative to the room's origin
        bool onScreen;
    } cases[] = {
        {1, {0, -60, 0}, true},    // room 1's floor ahead of the eye
        {2, {0, 40, 200}, true},   // room 2's far wall, through the portal
        {2, {-50, -20, 0}, true},  // a corner of room 2's pane
        {3, {0, 40, -200}, false}, // room 3's back wall, behind the eye
    };
    for (const auto &c : cases) {
        Gfx cmd;
        applyRoomMatrixToDisplayList(&cmd, c.room);
        const Mtxf room = fixedToFloat((const Mtx *)(uintptr_t)cmd.w1);
        const f32 v[4] = {c.vertex[0], c.vertex[1], c.vertex[2], 1.0f};
        f32 inWorld[4], clip[4];
        transformPoint(room.m, v, inWorld);
        transformPoint(combined.m, inWorld, clip);
        // The same point in world units through the float camera.
        const coord3d *origin = getRoomPositionByIndex(c.room);
        f32 world[4], cam[4], expect[4];
        for (int a = 0; a < 3; a++) world[a] = (c.vertex[a] + origin->f[a]) / TC_BGX_LEVELSCALE;
        world[3] = 1.0f;
        transformPoint(p->worldtocamf->m, world, cam);
        transformPoint(p->projmatrixf, cam, expect);
        ASSERT_EQ(expect[3] > 0.0f, c.onScreen) << c.room;
        EXPECT_EQ(clip[3] > 0.0f, c.onScreen) << c.room << " w=" << clip[3];
        if (!c.onScreen) continue;
        for (int a = 0; a < 2; a++) {
            EXPECT_LE(fabsf(clip[a]), clip[3]) << c.room << " axis " << a;
            EXPECT_NEAR(clip[a] / clip[3], expect[a] / expect[3], 2e-3f) << c.room << " axis " << a;
        }
    }
}

} // namespace test_bg

namespace test_bg {

// A camera at the eye (room units) with the heading (degrees; 0 faces +z,
// 90 faces +x): world row vectors to camera space, right (-dz, 0, dx), up y,
// back -d. The player's view position is the eye.
void lookFrom(player *p, Mtxf *cam, const f32 eye[3], f32 heading) {
    const f32 inv = 1.0f / TC_BGX_LEVELSCALE, rad = heading * 3.14159265f / 180.0f;
    const f32 dx = sinf(rad), dz = cosf(rad);
    const coord3d e = {{eye[0] * inv, eye[1] * inv, eye[2] * inv}};
    *cam = {{{-dz, 0, -dx, 0},
             {0, 1, 0, 0},
             {dx, 0, -dz, 0},
             {e.x * dz - e.z * dx, -e.y, e.x * dx + e.z * dz, 1}}};
    p->worldtocamf = cam;
    p->collision_info.pos = e;
}

bool holds(const std::vector<s32> &v, s32 x) {
    return std::find(v.begin(), v.end(), x) != v.end();
}

// The drawn-room list of one view of stage 57 (or a variant) from an eye and
// heading, with the camera room given: the rooms in order with their keys,
// the rooms marked drawn, and the boxes after padding.
TEST_F(BgTest, DrawnRoomsByCameraPositionAndHeading) {
    struct Case {
        const char *what;
        f32 eye[3];
        f32 heading;
        s32 cameraRoom;
        u8 portal0Flags; // the first control byte of portal 0 for the view
        std::vector<s32> rooms, keys; // the list in order, with each entry's key
        TcBgxVariant variant = TC_BGX_LEVEL;
        std::vector<s32> offList = {}; // rooms the script keeps off the list (still marked drawn)
        // The last room's box: the union of these portals' screen boxes within
        // the view, grown by pad on every side and clipped to the view.
        std::vector<s32> boxFrom = {};
        const char *padSwitch = nullptr; // QV_PORTALPAD, null: unset
        f32 pad = 12.0f;
        const char *forceSwitch = nullptr; // QV_FORCEROOM, null: unset
    };
    // clang-format off
    const Case cases[] = {
        {"spawn: room 2 through portal 0", {20, 0, -150}, 0, 1, 0, {1, 2}, {0, 1}},
        {"facing back: room 3 through portal 1", {0, 0, 0}, 180, 1, 0, {1, 3}, {0, 1}},
        {"facing the side portal, the others behind", {150, 0, -180}, 90, 1, 0, {1, 4}, {0, 1}},
        {"portals 0 and 1 across the eye plane: the whole view", {0, 0, 190}, 90, 1, 0, {1, 2, 3}, {0, 1, 1}},
        {"eye in portal 0's slack slab facing away", {0, 0, 199.5f}, 180, 1, 0, {1, 2, 3, 4}, {0, 1, 1, 1}},
        {"from room 2 through two portals", {0, 0, 550}, 180, 2, 0, {2, 1, 3, 4}, {0, 1, 2, 2}},
        {"portal 0 disabled", {20, 0, -150}, 0, 1, PORTALFLAG_DISABLED, {1}, {0}},
        {"every portal behind: only the camera room", {-150, 0, 0}, 270, 1, 0, {1}, {0}},
        {"no camera room: nothing", {20, 0, -150}, 0, 0, 0, {}, {}},
        {.what = "room 1 kept off by the script: marked, and the walk goes on through it",
         .eye = {0, 0, 550}, .heading = 180, .cameraRoom = 2, .portal0Flags = 0, .rooms = {2, 3, 4}, .keys = {0, 2, 2},
         .offList = {1}},
        {.what = "padding: 12 pixels without the switch", .eye = {20, 0, -150}, .heading = 0, .cameraRoom = 1,
         .portal0Flags = 0, .rooms = {1, 2}, .keys = {0, 1}, .boxFrom = {0}},
        {.what = "padding: QV_PORTALPAD=0", .eye = {20, 0, -150}, .heading = 0, .cameraRoom = 1, .portal0Flags = 0,
         .rooms = {1, 2}, .keys = {0, 1}, .boxFrom = {0}, .padSwitch = "0", .pad = 0.0f},
        {.what = "padding: a negative QV_PORTALPAD counts as 0", .eye = {20, 0, -150}, .heading = 0,
         .cameraRoom = 1, .portal0Flags = 0, .rooms = {1, 2}, .keys = {0, 1}, .boxFrom = {0}, .padSwitch = "-4",
         .pad = 0.0f},
        {.what = "padding: QV_PORTALPAD=20.5", .eye = {20, 0, -150}, .heading = 0, .cameraRoom = 1,
         .portal0Flags = 0, .rooms = {1, 2}, .keys = {0, 1}, .boxFrom = {0}, .padSwitch = "20.5", .pad = 20.5f},
        // Room 4 through portal 3 at depth 1, then again through room 2 and
        // portal 4 at depth 2; portal 1 lies behind the eye.
        {.what = "room 4 reached twice: the union of both boxes, the larger key", .eye = {0, 0, 100},
         .heading = 60, .cameraRoom = 1, .portal0Flags = 0, .rooms = {1, 2, 4}, .keys = {0, 1, 2},
         .variant = TC_BGX_TWO_WAYS, .boxFrom = {3, 4}},
        // Forced rooms join after the walk with key 0 and the whole view.
        {.what = "a forced room the walk reached keeps its key and gets the whole view", .eye = {20, 0, -150},
         .heading = 0, .cameraRoom = 1, .portal0Flags = 0, .rooms = {1, 2}, .keys = {0, 1}, .forceSwitch = "2"},
        {.what = "a forced room the walk missed", .eye = {20, 0, -150}, .heading = 0, .cameraRoom = 1,
         .portal0Flags = 0, .rooms = {1, 2, 3}, .keys = {0, 1, 0}, .forceSwitch = "3"},
    };
    // clang-format on
    TcBgxVariant loaded = TC_BGX_LEVEL;
    loadBgx(loaded);
    spawnProjection();
    for (const Case &c : cases) {
        if (c.variant != loaded) {
            cleanup_rooms();
            loadBgx(loaded = c.variant);
            spawnProjection();
        }
        // The switches are read once per run: forget them for each case.
        unsetenv("QV_PORTALPAD");
        unsetenv("QV_FORCEROOM");
        if (c.padSwitch) setEnv("QV_PORTALPAD", c.padSwitch);
        if (c.forceSwitch) setEnv("QV_FORCEROOM", c.forceSwitch);
        bgVisSwitchesResetForTest();
        Mtxf cam;
        lookFrom(g_CurrentPlayer, &cam, c.eye, c.heading);
        g_CurrentPlayer->prop = nullptr;
        g_CurrentPlayer->curRoomIndex = c.cameraRoom;
        // The script keeps the rooms off the list.
        std::vector<GlobalVisCommand> offScript;
        for (s32 r : c.offList) {
            std::vector<GlobalVisCommand> off = script({{36, 2, {0, r}}});
            offScript.insert(offScript.end(), off.begin(), off.end());
        }
        std::vector<GlobalVisCommand> end = script({{0, 1, {}}});
        offScript.insert(offScript.end(), end.begin(), end.end());
        GlobalVisCommand *stageScript = g_BgGlobalVisCommands;
        if (!c.offList.empty()) g_BgGlobalVisCommands = offScript.data();
        const u8 saved = g_BgPortals[0].controlbytes1;
        g_BgPortals[0].controlbytes1 = c.portal0Flags;
        bgRoomVisibilityRelated();
        g_BgPortals[0].controlbytes1 = saved;
        g_BgGlobalVisCommands = stageScript;
        const bbox2d *v = bgViewBox();
        std::vector<s32> rooms, keys;
        for (s32 i = 0; i < g_BgNumberOfRoomsDrawn; i++) {
            rooms.push_back(g_BgDrawnRooms[i].roomid);
            keys.push_back(g_BgDrawnRooms[i].unk1);
            // Every box lies within the view.
            const bbox2d &b = g_BgDrawnRooms[i].bbox;
            EXPECT_TRUE(b.x0 >= v->x0 && b.y0 >= v->y0 && b.x1 <= v->x1 && b.y1 <= v->y1) << c.what;
        }
        EXPECT_EQ(rooms, c.rooms) << c.what;
        EXPECT_EQ(keys, c.keys) << c.what;
        // Every room added is marked drawn, kept off the list or not.
        for (s32 r = 1; r < getMaxNumRooms(); r++)
            EXPECT_EQ(getROOMID_isRendered(r), holds(c.rooms, r) || holds(c.offList, r))
                << c.what << " room " << r;
        // The camera room and forced rooms are seen through the whole view,
        // padded or not.
        for (s32 i = 0; i < g_BgNumberOfRoomsDrawn; i++) {
            const bbox2d &b = g_BgDrawnRooms[i].bbox;
            if (i == 0 || (c.forceSwitch && rooms[i] == atoi(c.forceSwitch))) {
                EXPECT_TRUE(b.x0 == v->x0 && b.y0 == v->y0 && b.x1 == v->x1 && b.y1 == v->y1) << c.what;
            }
        }
        if (!c.boxFrom.empty() && !rooms.empty()) {
            bbox2d want = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
            for (s32 portal : c.boxFrom) {
                bbox2d b;
                ASSERT_GT(bgGetPortalScreenBox(portal, &b), 0) << c.what << " portal " << portal;
                ASSERT_EQ(bgRectIntersect(&b, v), 1) << c.what << " portal " << portal;
                want = {std::min(want.x0, b.x0), std::min(want.y0, b.y0), std::max(want.x1, b.x1),
                        std::max(want.y1, b.y1)};
            }
            want = {std::max(want.x0 - c.pad, v->x0), std::max(want.y0 - c.pad, v->y0),
                    std::min(want.x1 + c.pad, v->x1), std::min(want.y1 + c.pad, v->y1)};
            const bbox2d &got = g_BgDrawnRooms[g_BgNumberOfRoomsDrawn - 1].bbox;
            EXPECT_FLOAT_EQ(got.x0, want.x0) << c.what;
            EXPECT_FLOAT_EQ(got.y0, want.y0) << c.what;
            EXPECT_FLOAT_EQ(got.x1, want.x1) << c.what;
            EXPECT_FLOAT_EQ(got.y1, want.y1) << c.what;
        }
        g_CurrentPlayer->worldtocamf = nullptr;
    }
}

// The camera room climbs from the feet's room through every floor portal the
// segment from the eye down to the feet crosses, at most eleven times.
TEST_F(BgTest, CameraRoomClimbsAtMostElevenFloorPortals) {
    loadBgx(TC_BGX_STACK);
    ASSERT_EQ(getMaxNumRooms(), TC_BGX_STACK_ROOMS + 1);
    ASSERT_EQ(bgPortalCount(), TC_BGX_STACK_ROOMS - 1);
    spawnProjection();
    const struct {
        s32 eyeRoom, cameraRoom;
    } cases[] = {
        {1, 1},   // eye and feet in one room
        {5, 5},   // four floors up
        {12, 12}, // eleven floors up: the last switch allowed
        {13, 12}, // twelve floors up: one short
    };
    for (const auto &c : cases) {
        const f32 eye[3] = {20, (f32)(TC_BGX_STACK_STOREY * (c.eyeRoom - 1) + 40), 10};
        Mtxf cam;
        lookFrom(g_CurrentPlayer, &cam, eye, 0);
        PropRecord feet = {};
        feet.pos = {{eye[0] / TC_BGX_LEVELSCALE, 0.0f, eye[2] / TC_BGX_LEVELSCALE}};
        g_CurrentPlayer->prop = &feet;
        g_CurrentPlayer->curRoomIndex = 1;
        bgRoomVisibilityRelated();
        EXPECT_EQ(g_BgCurrentRoom, c.cameraRoom) << c.eyeRoom;
        ASSERT_GT(g_BgNumberOfRoomsDrawn, 0) << c.eyeRoom;
        EXPECT_EQ(g_BgDrawnRooms[0].roomid, c.cameraRoom) << c.eyeRoom;
        g_CurrentPlayer->prop = nullptr;
        g_CurrentPlayer->worldtocamf = nullptr;
    }
}

} // namespace test_bg
