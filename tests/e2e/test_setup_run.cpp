// Stage 33's setup file in the real program: the loader reads the file from
// the test cartridge, lints it, finds the pane's portal and dumps the
// objects; the waypoint check runs after the load.
#include <gtest/gtest.h>

#include "e2e/e2e_util.h"

#include "../../tools/testcart_envrooms.h"
#include "../../tools/testcart_levels.h"

#include <stdio.h>

#include <string>

namespace {

class SetupRun : public E2eCartTest {
  protected:
    void SetUp() override { cartSetUp(true, E2E_TINY_WINDOW_INI E2E_CONSOLE_RATE_INI); }
};

// Spawned on pad 0 facing the door: the objects stand where the setup puts
// them, the door's portal is off so room 3 behind it is never drawn, the
// pane names its portal.
TEST_F(SetupRun, StageThirtyThreeLoadsItsSetup) {
    const std::string spawn =
        e2eSpawnArg(TC_DAM_SPAWN_X, TC_DAM_SPAWN_Y, TC_DAM_SPAWN_Z, TC_DAM_SPAWN_HEADING);
    E2eEnv env = {{"QV_STAGE", std::to_string(TC_ENV_FOG_STAGE)},
                  {"QV_STAGE_AFTER", "0"},
                  {"QV_SPAWNXYZ", spawn},
                  {"QV_PROPDUMP", "1"},
                  {"QV_DUMP_JARN", "1"},
                  {"QV_ROOMLIST", "1"},
                  // The room list prints every 60th tick: one tick a frame,
                  // two chances.
                  {"QV_FIXEDTICK", "1"},
                  {"QV_FRAMES", "130"}};
    E2eRun r = runCart(env);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string &o = r.output;
    EXPECT_NE(o.find("qv: romdata: setup UsetupdamZ "), std::string::npos) << o;
    EXPECT_NE(o.find("qv: glassportal pad/portal/flags2 10001.00 2.00 0.00\n"), std::string::npos) << o;
    EXPECT_NE(
        o.find("qv: domakedefaultobj: prop 5 (model id 1, type 3, pad 5) not positioned - no stan under its "
               "pad; prop has no model\n"),
        std::string::npos)
        << o;
    EXPECT_NE(o.find("modelLoad: BAD modelid=400 header=(nil) (table 0..339)\n"), std::string::npos) << o;
    EXPECT_NE(o.find("qv: domakedefaultobj: prop 6 has no model header (model id 400) - prop skipped\n"),
              std::string::npos)
        << o;
    // The placeholder guard is made; guards C (pad 500) and D (body 200) are not.
    EXPECT_EQ(o.find("qv: setup lint: guard 14 (chrnum 1, pad 4) did not spawn\n"), std::string::npos) << o;
    EXPECT_NE(o.find("qv: setup lint: guard 27 (chrnum 4, pad 500) did not spawn\n"), std::string::npos) << o;
    EXPECT_NE(o.find("qv: setup lint: guard 28 (chrnum 6, pad 11) did not spawn\n"), std::string::npos) << o;
    EXPECT_NE(o.find("qv: setup lint: 3 issue(s) above\n"), std::string::npos) << o;

    // One line per object: placed ones in their room at their place, the
    // two left out without a prop. One player, difficulty 0: all are kept.
    for (const TcDamPlaced &p : kTcDamPlaced) {
        char head[32];
        snprintf(head, sizeof head, "qv: prop %3d type=", p.record);
        const size_t at = o.find(head);
        ASSERT_NE(at, std::string::npos) << p.record << "\n" << o;
        const std::string line = o.substr(at, o.find('\n', at) - at);
        char room[32], pos[96];
        snprintf(room, sizeof room, " room=%3d ", p.room);
        snprintf(pos, sizeof pos, " pos=(%.0f,%.0f,%.0f)", TC_DAM_WORLD(p.pos[0]),
                 TC_DAM_WORLD(p.pos[1]) + p.lift, TC_DAM_WORLD(p.pos[2]));
        EXPECT_NE(line.find(room), std::string::npos) << line;
        EXPECT_NE(line.find(pos), std::string::npos) << line << " wants" << pos;
        EXPECT_EQ(line.find("NO-PROP"), std::string::npos) << line;
    }
    EXPECT_NE(o.find("qv: prop   0 type= 3 model=  1 pad=    1 room=  1 cap=1.5 flags=00000100 pos=("),
              std::string::npos)
        << o;
    EXPECT_NE(
        o.find(
            "qv: prop   4 type= 3 model=  1 pad=    5 room= -1 cap=1.0 flags=00000000 pos=(0,0,0) NO-PROP\n"),
        std::string::npos)
        << o;
    EXPECT_NE(
        o.find(
            "qv: prop   5 type= 3 model=400 pad=    1 room= -1 cap=0.0 flags=00000000 pos=(0,0,0) NO-PROP\n"),
        std::string::npos)
        << o;
    // Five waypoints before the end row, none at 67, none out of range.
    EXPECT_NE(o.find("qv: wp67 post-stageload 5.00 -1.00 0.00 -1.00 -1.00\n"), std::string::npos) << o;

    // Rooms drawn: room 1 around the spawn, never room 3 behind the closed
    // door.
    size_t lists = 0;
    for (size_t at = o.find("roomlist: n="); at != std::string::npos; at = o.find("roomlist: n=", at + 1)) {
        const std::string line = o.substr(at, o.find('\n', at) - at);
        lists++;
        EXPECT_NE(line.find(" 1(b"), std::string::npos) << line;
        EXPECT_EQ(line.find(" 3(b"), std::string::npos) << line;
    }
    EXPECT_GT(lists, 0u) << o;
}

} // namespace
