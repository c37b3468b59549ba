// Runs of the real program that raise the watch on stage 33: one START press
// (ticks 81-90) raises it in the small window at the console's rate, and the
// watch menu's "watch: raw=" line (QV_DUMP_JARN) reports its tab and
// highlighted row every 30th input tick.
#pragma once

#include "e2e/e2e_util.h"

#include <stdio.h>

#include <string>
#include <vector>

// The settings of every watch run. The open watch flashes static at random
// (a draw against a small chance every watch tick, the generator seeded from
// the clock at boot), and a flash lasts about 64 ticks: left on, about one run
// in ten would catch one in a shot of the open watch and see the face covered
// in noise instead of the menu's green. The runs turn the flashes off.
#define E2E_WATCH_INI E2E_SMALL_WINDOW_INI E2E_CONSOLE_RATE_INI "watch_static=0\n"

class E2eWatchTest : public E2eCartTest {
protected:
    void SetUp() override { cartSetUp(true, E2E_WATCH_INI); }
    // The switches that raise the watch, then the run's own.
    static E2eEnv watchEnv(const E2eEnv &own) {
        E2eEnv env = {{"QV_STAGE", "33"},
                      {"QV_STAGE_AFTER", "0"},
                      {"QV_FIXEDTICK", "1"},
                      {"QV_DUMP_JARN", "1"},
                      {"QV_AUTOSTART", "1"},
                      {"QV_AUTOSTART_AFTER", "81"},
                      {"QV_AUTOSTART_UNTIL", "90"},
                      {"QV_AUTOSTART_PERIOD", "40"}};
        env.insert(env.end(), own.begin(), own.end());
        return env;
    }
};

// One "watch: raw=" line: the tab and the highlighted row's index.
struct E2eWatchRaw {
    int screen, gameopt;
};

inline std::vector<E2eWatchRaw> e2eWatchRawLines(const std::string &output) {
    std::vector<E2eWatchRaw> out;
    for (const std::string &line : e2eLinesWith(output, "watch: raw=")) {
        int x, y, lr, yr;
        E2eWatchRaw r;
        if (sscanf(line.c_str(), "watch: raw=%d,%d lrrdy=%d yrdy=%d screen=%d gameopt=%d", &x, &y, &lr, &yr,
                   &r.screen, &r.gameopt) == 6)
            out.push_back(r);
    }
    return out;
}
