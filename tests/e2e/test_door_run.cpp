// Stage 33's door in the real program: spawned within reach facing along it,
// the player presses use (pad 0's B); the door slides open in the ticks its
// motion profile expects, room 3 joins the drawn rooms and shows through the
// portal, and after its 300 ticks open the door closes again and room 3
// leaves the list. One run at one tick a frame, ended by the shot of frame 440:
// the press at tick 60, open by about tick 85, closing from
// about tick 385, closed by about 410, the last room list at tick 420.
#include <gtest/gtest.h>

#include "e2e/e2e_scene.h"
#include "e2e/e2e_util.h"

#include "../../tools/testcart_envrooms.h"
#include "../../tools/testcart_levels.h"

#include <stdio.h>

#include <string>
#include <vector>

namespace {

class DoorRun : public E2eCartTest {
  protected:
    void SetUp() override { cartSetUp(true, E2E_TINY_WINDOW_INI E2E_CONSOLE_RATE_INI); }
};

// A screenshot's pixel at a fraction of its width and height from the top
// left.
struct Sample {
    int r = -1, g = -1, b = -1;
};
Sample sampleAt(const E2eShot &shot, float fx, float fy) {
    Sample s;
    if (!shot.ok()) return s;
    int c[3];
    shot.pixel((int)(fx * (float)shot.w), (int)(fy * (float)shot.h), c);
    s.r = c[0];
    s.g = c[1];
    s.b = c[2];
    return s;
}
std::string describe(const Sample &s) {
    return "(" + std::to_string(s.r) + "," + std::to_string(s.g) + "," + std::to_string(s.b) + ")";
}
// The door's blue-grey (the model's 64, 96, 192, or darker while the stage
// fades in): blue well above red and green, and more green than room 3's
// pure blue has; room 1's pure red.
bool isDoor(const Sample &s) {
    return s.b > s.r + 30 && s.b > s.g + 20 && s.g > 60;
}
bool isRoom3(const Sample &s) {
    return s.b > 200 && s.r < 60 && s.g < 60;
}
bool isRoom1Floor(const Sample &s) {
    return s.r > 200 && s.g < 60 && s.b < 60;
}

// The first "doordbg:" line of the kind ("OPEN " or "CLOSE") at or after
// from, with its place.
std::string doorLine(const std::string &o, const char *kind, size_t from, size_t *at) {
    for (size_t p = o.find("doordbg: ", from); p != std::string::npos; p = o.find("doordbg: ", p + 1)) {
        const std::string line = o.substr(p, o.find('\n', p) - p);
        if (line.find(std::string(" ") + kind + " travel=") != std::string::npos) {
            *at = p;
            return line;
        }
    }
    *at = std::string::npos;
    return "";
}

// Each "roomlist:" line with its place in the log.
std::vector<std::pair<size_t, std::string>> roomLists(const std::string &o) {
    std::vector<std::pair<size_t, std::string>> lists;
    for (size_t p = o.find("roomlist: n="); p != std::string::npos; p = o.find("roomlist: n=", p + 1))
        lists.push_back({p, o.substr(p, o.find('\n', p) - p)});
    return lists;
}

bool listsRoom3(const std::string &list) {
    return list.find(" 3(b") != std::string::npos;
}

TEST_F(DoorRun, UseOpensTheDoorAndItClosesAgain) {
    const std::string spawn = e2eSpawnArg(TC_DAM_DOOR_SPAWN_X, TC_DAM_DOOR_SPAWN_Y, TC_DAM_DOOR_SPAWN_Z,
                                          TC_DAM_DOOR_SPAWN_HEADING, TC_DAM_DOOR_SPAWN_PITCH);
    E2eEnv env = {{"QV_STAGE", std::to_string(TC_ENV_FOG_STAGE)},
                  {"QV_STAGE_AFTER", "0"},
                  {"QV_SPAWNXYZ", spawn},
                  {"QV_AUTOBTN", "0x4000,60,62"},
                  {"QV_DOORDBG", "1"},
                  {"QV_ROOMLIST", "1"},
                  // Shots at frames 55 (closed), 110 (open) ... 440 (closed
                  // again).
                  {"QV_SHOT", "55"},
                  // One tick a frame at most, so the door's motion counts
                  // whole ticks whatever the machine's load.
                  {"QV_FIXEDTICK", "1"},
                  // Only a bound: the run ends on its last shot, as a loaded
                  // machine needs more retraces for as many frames.
                  {"QV_FRAMES", "1400"}};
    E2eRun r = runCartUntil(env, "shot_00440.bmp");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string &o = r.output;
    EXPECT_NE(o.find("qv: spawnxyz ("), std::string::npos) << o;
    EXPECT_EQ(o.find("spawn is OFF-MESH"), std::string::npos) << o;

    // Opened once, in the ticks the motion profile gives for its travel.
    size_t openAt, closeAt;
    const std::string open = doorLine(o, "OPEN ", 0, &openAt);
    ASSERT_NE(openAt, std::string::npos) << o;
    int expect = -1, ticks = -2;
    const size_t e = open.find(" expect=");
    ASSERT_NE(e, std::string::npos) << open;
    ASSERT_EQ(sscanf(open.c_str() + e, " expect=%d ticks=%d", &expect, &ticks), 2) << open;
    EXPECT_GT(expect, 0) << open;
    EXPECT_EQ(expect, ticks) << open;
    EXPECT_NE(open.find(" pad=10000 type=0 "), std::string::npos) << open;
    // Closed again by itself after its wait.
    const std::string close = doorLine(o, "CLOSE", openAt, &closeAt);
    ASSERT_NE(closeAt, std::string::npos) << o;
    EXPECT_NE(close.find(" pad=10000 type=0 "), std::string::npos) << close;

    // Room 3 is drawn only while the door's portal is open: not before the
    // press, listed once the door opens, gone once it has closed.
    const auto lists = roomLists(o);
    ASSERT_GE(lists.size(), 3u) << o;
    EXPECT_FALSE(listsRoom3(lists.front().second)) << lists.front().second;
    bool openList = false, closedList = false;
    for (const auto &l : lists) {
        if (l.first > openAt && l.first < closeAt) openList |= listsRoom3(l.second);
        if (l.first > closeAt) {
            closedList = true;
            EXPECT_FALSE(listsRoom3(l.second)) << l.second;
        }
    }
    EXPECT_TRUE(openList) << o;
    EXPECT_TRUE(closedList) << "no room list after the door closed\n" << o;

    // The picture: the door before the press, room 3's far wall where the
    // door stood while it is open, the door again once closed; room 1's
    // floor below the door throughout.
    const char *shots[3] = {"/shot_00055.bmp", "/shot_00110.bmp", "/shot_00440.bmp"};
    Sample at[3], floor[3];
    for (int i = 0; i < 3; i++) {
        const E2eShot shot(e2eReadFile(dir + shots[i]));
        ASSERT_TRUE(shot.ok()) << shots[i] << "\n" << o;
        at[i] = sampleAt(shot, TC_DAM_DOOR_VIEW_DOOR_FX, TC_DAM_DOOR_VIEW_DOOR_FY);
        floor[i] = sampleAt(shot, TC_DAM_DOOR_VIEW_FLOOR_FX, TC_DAM_DOOR_VIEW_FLOOR_FY);
        EXPECT_TRUE(isRoom1Floor(floor[i])) << shots[i] << " " << describe(floor[i]);
    }
    EXPECT_TRUE(isDoor(at[0])) << "closed door " << describe(at[0]);
    EXPECT_TRUE(isRoom3(at[1])) << "room 3 through the open door " << describe(at[1]);
    EXPECT_TRUE(isDoor(at[2])) << "door closed again " << describe(at[2]);
}

} // namespace
