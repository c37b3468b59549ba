// Runs of the real program that raise the watch on stage 33: one START press
// (ticks 81-90) raises it in the small window at the console's rate, and the
// watch menu's "watch: raw=" line (QV_DUMP_JARN) reports its tab and
// highlighted row every 30th input tick.
#pragma once

#include "e2e/e2e_util.h"

#include <stdio.h>

#include <string>
#include <vector>

class E2eWatchTest : public E2eCartTest {
protected:
    void SetUp() override { cartSetUp(true, E2E_SMALL_WINDOW_INI E2E_CONSOLE_RATE_INI); }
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
