// Stage 45 in the real program: an autogun 300 file units ahead of the
// spawn, its rest yaw 60 degrees off the player, sees him at once and turns
// onto him (the "qv: agstat" lines every 60 ticks show sees=1, later also
// active=1); it is reported once by the position trace (not a drone) and its
// shots' sounds start in the first slot. A camera watches the spawn; a
// vehicle and an aircraft stand idle (nothing drives them yet). A console
// ahead shows a solid red screen; the QV_CHEATS countdown (60 passes) turns
// line mode on, so shot 50 is filled and shots 100 and 150 show the grey
// coverage picture; the tank's loops never started, and the unload names both as
// "(nil)" (the front end's stage unloads before the stage loads). One tick a
// frame (QV_FIXEDTICK), so the trace's 60-tick lines come at ticks 60 and 120
// (active=1 by then) before the run ends on shot 150; 200 frames only bound a
// run that never gets there.
#include <gtest/gtest.h>

#include "e2e/e2e_scene.h"
#include "e2e/e2e_util.h"

#include "../../tools/testcart_levels.h"

#include <stdio.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

class MechanismsRun : public E2eCartTest {
  protected:
    void SetUp() override { cartSetUp(true, E2E_TINY_WINDOW_INI E2E_CONSOLE_RATE_INI); }
};

// The share of a shot's pixels that are not near black, the share that are
// coloured (not grey), and how many are the monitor's red (strong red, little
// green and blue).
struct ShotStats {
    double lit = 0.0, coloured = 0.0;
    int red = 0;
};

ShotStats statsOf(const E2eShot &shot) {
    ShotStats st;
    int lit = 0, coloured = 0, seen = 0;
    for (int y = 0; y < shot.h; y += 2) {
        for (int x = 0; x < shot.w; x += 2) {
            int c[3];
            shot.pixel(x, y, c);
            lit += c[0] + c[1] + c[2] > 48;
            const int hi = std::max(c[0], std::max(c[1], c[2])), lo = std::min(c[0], std::min(c[1], c[2]));
            coloured += hi - lo > 32;
            st.red += c[0] > 180 && c[1] < 60 && c[2] < 60;
            seen++;
        }
    }
    st.lit = seen ? (double)lit / seen : 0.0;
    st.coloured = seen ? (double)coloured / seen : 0.0;
    return st;
}

TEST_F(MechanismsRun, AnAutogunTurnsOntoThePlayerAndFires) {
    const std::string spawn =
        e2eSpawnArg(TC_MECH_SPAWN_X, TC_MECH_SPAWN_Y, TC_MECH_SPAWN_Z, TC_MECH_SPAWN_HEADING);
    E2eEnv env = {
        {"QV_STAGE", "45"}, {"QV_STAGE_AFTER", "0"}, {"QV_SPAWNXYZ", spawn}, {"QV_CHEATS", "linemode,invuln"},
        {"QV_SNDDBG", "1"}, {"QV_FRAMES", "200"},    {"QV_SHOT", "50"},      {"QV_FIXEDTICK", "1"}};
    E2eRun r = runCartUntil(env, "shot_00150.bmp");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string &o = r.output;
    EXPECT_NE(o.find("qv: romdata: setup UsetupimpZ "), std::string::npos) << o;

    const std::vector<std::string> pos = e2eLinesWith(o, "qv: agpos ");
    ASSERT_EQ(pos.size(), 1u) << o;
    EXPECT_EQ(pos[0].rfind("qv: agpos 1 ", 0), 0u) << pos[0];
    EXPECT_NE(pos[0].find(" drone=0"), std::string::npos) << pos[0];

    const std::vector<std::string> stat = e2eLinesWith(o, "qv: agstat ");
    ASSERT_FALSE(stat.empty()) << o;
    size_t firstSees = stat.size(), firstActive = stat.size();
    for (size_t i = 0; i < stat.size(); i++) {
        if (firstSees == stat.size() && stat[i].find(" sees=1 ") != std::string::npos) firstSees = i;
        if (firstActive == stat.size() && stat[i].find(" active=1 ") != std::string::npos) firstActive = i;
    }
    ASSERT_LT(firstSees, stat.size()) << o;
    ASSERT_LT(firstActive, stat.size()) << o;
    EXPECT_LE(firstSees, firstActive);
    // It is not on target at once: its turn takes some 120 ticks.
    EXPECT_EQ(stat[0].find(" active=1 "), std::string::npos) << stat[0];

    // Each shot stops both of its slots' sounds and starts one in a slot that
    // is free. The sound player stops a sound when it next handles its queue,
    // so a slot stopped this tick may still be busy: a shot then takes the
    // other slot, or none. At least one shot is heard.
    const std::vector<std::string> snd = e2eLinesWith(o, "qv: agsnd ");
    ASSERT_FALSE(snd.empty()) << o;
    auto endsWith = [](const std::string &line, const std::string &tail) {
        return line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
    };
    int heard = 0;
    for (const std::string &line : snd) {
        const bool slot = endsWith(line, " -> slot0") || endsWith(line, " -> slot1");
        EXPECT_TRUE(slot || endsWith(line, " -> DROPPED")) << line;
        heard += slot;
    }
    EXPECT_GT(heard, 0) << o;

    // The tank's loops never played.
    EXPECT_NE(o.find("qv: snd: stage unload - tank sfx engine=(nil) (state 0) motion=(nil) (state 0)"),
              std::string::npos)
        << o;

    // Shot 50 is filled, in colour, with the console's red screen. Line mode
    // from the cheat countdown shows the picture's coverage instead: a grey
    // picture, covered pixels white and the edges of polygons dark, so shots
    // 100 and 150 hold no colour and no red screen.
    const E2eShot filled(e2eReadFile(dir + "/shot_00050.bmp"));
    ASSERT_TRUE(filled.ok()) << o;
    const ShotStats f = statsOf(filled);
    EXPECT_GT(f.lit, 0.5) << "filled frame";
    EXPECT_GT(f.red, 4) << "the monitor's red screen";
    EXPECT_GT(f.coloured, 0.05) << "filled frame";
    for (const char *name : {"/shot_00100.bmp", "/shot_00150.bmp"}) {
        const E2eShot lines(e2eReadFile(dir + name));
        ASSERT_TRUE(lines.ok()) << name << "\n" << o;
        const ShotStats l = statsOf(lines);
        EXPECT_EQ(l.red, 0) << name;
        EXPECT_LT(l.coloured, f.coloured / 10)
            << name << " coloured " << l.coloured << " against " << f.coloured;
    }
}

} // namespace
