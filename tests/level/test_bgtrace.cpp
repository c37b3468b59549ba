// The rooms' diagnostic traces on stage 57: the portal walk trace, a
// portal's points, far culling of portals and rooms, the visibility audit's
// side-skip, missing-camera-room and summary lines, the room-matrix audit's
// drawn set, anchor and stale-matrix lines, and the dumps of the first room
// blobs.
#include "level/bg_fixture.h"

#include "game/level/bg.h"
#include "game/level/roomaudit.h"
#include "game/model/gamemath.h"
#include "game/player/player.h"

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

namespace {

class BgTraceTest : public BgTest {
  protected:
    // A camera at the eye (world units) facing +z, heading 0.
    void lookFrom(f32 x, f32 y, f32 z) {
        camera = {{{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {x, -y, z, 1}}};
        g_CurrentPlayer->worldtocamf = &camera;
        g_CurrentPlayer->collision_info.pos = {{x, y, z}};
        g_CurrentPlayer->prop = nullptr;
    }
    Mtxf camera = {};
};

TEST_F(BgTraceTest, TracesAndAuditLines) {
    struct Case {
        const char *what;
        std::vector<std::pair<const char *, const char *>> env;
        s32 tick;       // g_GlobalTickCount during the view
        s32 anchorRoom; // the room the camera room starts from
        bool farAway;   // the eye a million units back from the spawn
        int fd;         // the stream checked
        s32 draws;      // room 1's matrix bound: 0 never, 1 once, 2 again after the anchor position moved
        std::vector<std::string> present, absent;
    };
    // clang-format off
    const Case cases[] = {
        {"walk trace on the 60th tick", {{"QV_PORTALDBG", ""}}, 120, 1, false, 1, 0,
         {"portaldbg: p=0 room=1 other=2 depth=1 RECURSE\n", "portaldbg: p=1 room=1 other=3 depth=1 ",
          "portaldbg: p=2 room=1 other=4 depth=1 "}, {}},
        {"no walk trace between", {{"QV_PORTALDBG", ""}}, 121, 1, false, 1, 0, {}, {"portaldbg:"}},
        {"a camera room behind its portal", {{"QV_ROOM_AUDIT", ""}}, 60, 2, false, 2, 0,
         {"roomaudit: side-skip ", " portal=0 room=2->1 pm="}, {"VIS MISS"}},
        {"no camera room", {{"QV_ROOM_AUDIT", ""}}, 7, 0, false, 2, 0,
         {"roomaudit: *** VIS MISS p0 seed=0 curidx=0 inlist=0 mask=0 loaded=0 listlen=0 f=",
          "roomaudit: vis p0 seed=0 curidx=0 listlen=0 loaded=0 f="}, {"side-skip"}},
        {"the camera room's summary and list", {{"QV_ROOM_AUDIT", ""}}, 7, 1, false, 2, 0,
         {"roomaudit: vis p0 seed=1 curidx=1 ", "roomaudit: vis list cam=1 n=2: r1 o0 ["}, {"VIS MISS"}},
        {"a portal's points", {{"QV_PORTALPTS", "1"}}, 60, 1, false, 1, 0,
         {"portalpts: p=1 scale=", "portalpts:   world[0]=(", "portalpts:   proj[0] viewz="},
         {"portalpts: p=0 "}},
        {"far culling", {{"QV_ROOMCULLDBG", ""}}, 60, 1, true, 2, 0,
         {"portalcull: portal=0 zthresh=-", "roomcull: room=1 zcull minprojz="}, {}},
        {"no far culling trace without the switch", {}, 60, 1, true, 2, 0, {}, {"portalcull:", "roomcull:"}},
        {"room matrices that match the anchor", {{"QV_ROOM_AUDIT", ""}}, 7, 1, false, 2, 1,
         {"roomaudit: drawn set (1): 1 f="}, {"STALE"}},
        {"a room matrix kept after the anchor position moved", {{"QV_ROOM_AUDIT", ""}}, 7, 1, false, 2, 2,
         {"roomaudit: *** DRAW-TIME STALE MTX room=1 slot=0 owner=1 curidx=1 delta=(10.0 0.0 0.0) f=",
          "roomaudit: anchor room 1->1 pos (",
          "roomaudit: *** STALE ROOM MATRIX slot=0 room=1 owner=1 expect=(", " delta=(10.0 0.0 0.0) f="}, {}},
    };
    // clang-format on
    for (const Case &c : cases) {
        for (const auto &e : c.env)
            setEnv(e.first, e.second);
        bgVisSwitchesResetForTest();
        portRoomAuditResetForTest();
        captured(2, [&] { loadBgx(); });
        g_CurrentPlayer->curRoomIndex = c.anchorRoom;
        lookFrom(TC_BGX_VIEW_X, TC_BGX_VIEW_Y, TC_BGX_VIEW_Z - (c.farAway ? 1e6f : 0.0f));
        std::string out = captured(c.fd, [&] {
            // Past any audit report a run made earlier: each is limited to
            // one per 30 or 120 audit frames.
            for (s32 i = 0; i < 120; i++)
                portRoomAuditTick();
            g_GlobalTickCount = c.tick;
            bgRoomVisibilityRelated();
            // Sixty queries of room 1 hold one report of a room culled by distance.
            for (s32 i = 0; i < 60; i++)
                bgIsRoomOnScreen(1, bgViewBox());
            Gfx cmd;
            if (c.draws > 0) applyRoomMatrixToDisplayList(&cmd, 1);
            if (c.draws > 1) {
                g_CurrentPlayer->current_model_pos.x += 10.0f;
                applyRoomMatrixToDisplayList(&cmd, 1);
            }
            // The next pump reports the view's list when it changed.
            portRoomAuditTick();
            if (c.draws > 1) g_CurrentPlayer->current_model_pos.x -= 10.0f;
        });
        for (const std::string &s : c.present)
            EXPECT_NE(out.find(s), std::string::npos) << c.what << ": " << s << "\n" << out;
        for (const std::string &s : c.absent)
            EXPECT_EQ(out.find(s), std::string::npos) << c.what << ": " << s << "\n" << out;
        captured(2, [&] { cleanup_rooms(); });
        for (const auto &e : c.env)
            unsetenv(e.first);
        bgVisSwitchesResetForTest();
        portRoomAuditResetForTest();
    }
    g_GlobalTickCount = 0;
}

// The audit reads a matrix back at the stage's world scale: stages whose
// scale is 0.2 hold matrices in fifths of the unit scale's words.
TEST_F(BgTraceTest, TheStaleMatrixAuditHonoursTheWorldScale) {
    setEnv("QV_ROOM_AUDIT", "");
    for (f32 scale : {0.2f, 1.0f}) {
        SCOPED_TRACE(scale);
        for (bool moved : {false, true}) {
            bgVisSwitchesResetForTest();
            portRoomAuditResetForTest();
            captured(2, [&] { loadBgx(); });
            matrix_4x4_set_fixed_scale(scale);
            g_CurrentPlayer->curRoomIndex = 1;
            lookFrom(TC_BGX_VIEW_X, TC_BGX_VIEW_Y, TC_BGX_VIEW_Z);
            // An anchor 500 units off the room: a translation read at the
            // wrong scale is off by hundreds.
            const coord3d savedPos = g_CurrentPlayer->current_model_pos;
            g_CurrentPlayer->current_model_pos.x -= 500.0f;
            std::string out = captured(2, [&] {
                Gfx cmd;
                applyRoomMatrixToDisplayList(&cmd, 1);
                if (moved) g_CurrentPlayer->current_model_pos.x += 10.0f;
                portRoomAuditTick();
                if (moved) g_CurrentPlayer->current_model_pos.x -= 10.0f;
            });
            EXPECT_EQ(out.find("STALE ROOM MATRIX") != std::string::npos, moved) << out;
            if (moved) {
                EXPECT_NE(out.find(" delta=(10.0 0.0 0.0) f="), std::string::npos) << out;
            }
            g_CurrentPlayer->current_model_pos = savedPos;
            captured(2, [&] { cleanup_rooms(); });
        }
    }
    unsetenv("QV_ROOM_AUDIT");
    bgVisSwitchesResetForTest();
    portRoomAuditResetForTest();
}

// The first two vertex blobs and primary lists of the run, each dumped as
// commands no longer than the blob.
TEST_F(BgTraceTest, FirstRoomBlobsAreDumped) {
    setEnv("QV_DUMP_JARN", "");
    bgLoadSwitchesResetForTest();
    // The stage load loads every room once for its box.
    std::string err = captured(2, [&] { loadBgx(); });
    auto count = [](const std::string &text, const char *what) {
        size_t n = 0;
        for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at++)
            n++;
        return n;
    };
    EXPECT_EQ(count(err, "qv: roomvtx at "), 2u) << err;
    EXPECT_EQ(count(err, "qv: roomgdl at "), 2u) << err;
    // Room 1's vertex blob holds fewer than 16 commands' worth of bytes.
    const size_t first = err.find("qv: roomvtx at ");
    ASSERT_NE(first, std::string::npos);
    const std::string block = err.substr(first, err.find("qv: ", first + 1) - first);
    const int lines = kTcBgxRoomVertices[1] * 16 / 8;
    ASSERT_LT(lines, 16);
    char last[16], past[16];
    snprintf(last, sizeof last, "  %2d: ", lines - 1);
    snprintf(past, sizeof past, "  %2d: ", lines);
    EXPECT_NE(block.find(last), std::string::npos) << block;
    EXPECT_EQ(block.find(past), std::string::npos) << block;
    // Later loads dump nothing.
    err = captured(2, [&] {
        for (s32 r = 1; r < TC_BGX_ROOMS; r++)
            bgLoadRoomModelData(r);
    });
    EXPECT_EQ(err.find("qv: room"), std::string::npos) << err;
}

} // namespace
