// Stage 33's guards in the real program (one tick a frame): the pads' floor
// tiles resolve, the setup's guards stand at their pads by the 301st level
// tick (guard A on the patrol its list starts) with their lists where they
// yielded, and the two refused guards are reported. The run ends once the
// character dump's second print (its player line at that tick, "t=301") is
// out: the dump writes all its lines in the same tick, before the quit is
// taken up. 400 frames only bound a run that never gets there (the level's
// first tick comes some pumps after the start, 6 to 10 here, more on a slow
// or loaded machine).
#include <gtest/gtest.h>

#include "e2e/e2e_util.h"

#include "../../tools/testcart_envrooms.h"
#include "../../tools/testcart_levels.h"

#include <stdio.h>

#include <string>

namespace {

class ChrRun : public E2eCartTest {
  protected:
    void SetUp() override { cartSetUp(true, E2E_TINY_WINDOW_INI E2E_CONSOLE_RATE_INI); }
};

// The line of the character dump's second print (the 301st level tick) for
// a slot, or "" when there is none.
std::string secondDump(const std::string &o, int slot) {
    char head[40];
    snprintf(head, sizeof head, "qv: chr %2d num=", slot);
    size_t at = o.find(head);
    if (at == std::string::npos) return "";
    at = o.find(head, at + 1);
    if (at == std::string::npos) return "";
    return o.substr(at, o.find('\n', at) - at + 1);
}

std::string worldInt(float roomUnits) {
    char s[24];
    snprintf(s, sizeof s, "%.0f", TC_DAM_WORLD(roomUnits));
    return s;
}

TEST_F(ChrRun, GuardsStandAtTheirPads) {
    E2eEnv env = {{"QV_STAGE", std::to_string(TC_ENV_FOG_STAGE)},
                  {"QV_STAGE_AFTER", "0"},
                  {"QV_CHRDUMP", "1"},
                  {"QV_DUMP_JARN", "1"},
                  {"QV_FIXEDTICK", "1"},
                  {"QV_FRAMES", "400"}};
    E2eRun r = runCartUntilText(env, "qv: jarn: t=301 ");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string &o = r.output;

    // The pads' tiles: inside their tile (1), moved onto a tile in another
    // room (2), on no tile at all (0). FOR THE INTEGRATOR: the running
    // counts assume stage 33's pads are the first resolved in the run; if
    // the waypoint graph's load changes that order, take these three from
    // the merged branch's run.
    EXPECT_NE(o.find("qv: padrc n/rc/tile 0.00 1.00 "), std::string::npos) << o;
    EXPECT_NE(o.find("qv: padrc n/rc/tile 10.00 2.00 "), std::string::npos) << o;
    EXPECT_NE(o.find("qv: padrc n/rc/tile 5.00 0.00 0.00\n"), std::string::npos) << o;

    // Slots in the setup's order: the placeholder, A, B, E (C and D are not
    // made). The three whose lists only wait stand (act 1) where their pads
    // put them; A's list put it on its patrol (act 14).
    struct Want {
        int slot, chrnum, pad;
    } const wants[] = {{0, 1, 4}, {1, 2, TC_DAM_PAD_GUARD_A}, {2, 3, TC_DAM_PAD_GUARD_B}, {3, 5, TC_DAM_PAD_GUARD_E}};
    for (const Want &w : wants) {
        SCOPED_TRACE(w.chrnum);
        const std::string line = secondDump(o, w.slot);
        ASSERT_FALSE(line.empty()) << o;
        char num[16];
        snprintf(num, sizeof num, "num=%4d ", w.chrnum);
        EXPECT_NE(line.find(num), std::string::npos) << line;
        if (w.pad == TC_DAM_PAD_GUARD_A) {
            EXPECT_NE(line.find("act=14 pos=("), std::string::npos) << line;
            continue;
        }
        const TcDamPad &pad = kTcDamPads[w.pad];
        EXPECT_NE(line.find("act= 1 pos=(" + worldInt(pad.pos[0]) + ","), std::string::npos) << line;
        EXPECT_NE(line.find("," + worldInt(pad.pos[2]) + ") "), std::string::npos) << line;
    }
    EXPECT_EQ(secondDump(o, 4), "") << o;
    // A's list started the patrol and waits after its yield, at the sight
    // test it runs once an update.
    EXPECT_NE(secondDump(o, 1).find(" aioff=5 "), std::string::npos) << o;
    const size_t a = o.find("qv: chr  1 aicmd=0x32 ", o.find(secondDump(o, 1)));
    EXPECT_NE(a, std::string::npos) << o;
    // C and D: only the record check's lines.
    EXPECT_NE(o.find("qv: setup lint: guard 27 (chrnum 4, pad 500) did not spawn\n"), std::string::npos) << o;
    EXPECT_NE(o.find("qv: setup lint: guard 28 (chrnum 6, pad 11) did not spawn\n"), std::string::npos) << o;
    EXPECT_EQ(o.find("num=   4 "), std::string::npos) << o;
    EXPECT_EQ(o.find("num=   6 "), std::string::npos) << o;
}

}  // namespace
