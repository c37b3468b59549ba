// Waypoint graphs built in the test's own memory and installed as the
// current setup's tables, with a pad per waypoint: each table sized to its
// rows and end row, so that a read past one shows under the sanitizers.
#pragma once

#include <gtest/gtest.h>

#include "game/chr/pads.h"
#include "game/prop/setup.h"
#include "game/prop/setup_internal.h"

#include <deque>
#include <memory>
#include <vector>

struct TestWaypoint {
    s32 pad;
    std::vector<s32> neighbours;
    s32 group = -1;
    bool noList = false; // a null neighbour list
};
struct TestGroup {
    std::vector<s32> neighbours;
    std::vector<s32> waypoints;
};

class TestGraph {
  public:
    TestGraph(const std::vector<TestWaypoint> &wps, const std::vector<TestGroup> &groups, s32 pads = 0) {
        for (const TestWaypoint &w : wps)
            wp.push_back({w.pad, w.noList ? nullptr : list(w.neighbours), w.group, 0});
        wp.push_back({-1, nullptr, 0, 0});
        for (const TestGroup &g : groups) grp.push_back({list(g.neighbours), list(g.waypoints), 0});
        grp.push_back({nullptr, nullptr, 0});
        pad.resize((size_t)(pads > 0 ? pads : (s32)wps.size()));
        for (size_t i = 0; i < pad.size(); i++) pad[i].pos = {{(f32)i * 100.0f, 0.0f, 0.0f}};
    }
    // Installs the tables (none of a kind when withGroups is false).
    void install(bool withGroups = true) {
        g_CurrentSetup.pathwaypoints = wp.data();
        g_CurrentSetup.waypointgroups = withGroups ? grp.data() : nullptr;
        setupSetPadsForTest(pad.data(), (s32)pad.size(), nullptr, 0);
    }
    waypoint *w(s32 i) { return &wp[(size_t)i]; }
    waygroup *g(s32 i) { return &grp[(size_t)i]; }
    std::vector<waypoint> wp;
    std::vector<waygroup> grp;
    std::vector<PadRecord> pad;

  private:
    // A list ended by -1, sized exactly.
    s32 *list(const std::vector<s32> &values) {
        lists.emplace_back(values);
        lists.back().push_back(-1);
        return lists.back().data();
    }
    std::deque<std::vector<s32>> lists;
};

// Saves the current setup's tables and pad counts and puts them back. The
// loaded file is forgotten meanwhile: a test's tables may lie where an
// earlier test's file in memory was, and must not be bounded by it.
class ScopedTestSetup {
  public:
    ScopedTestSetup()
        : saved(g_CurrentSetup), savedFile(g_ptrStageSetupFile), savedPads(setupPadCount()),
          savedBound(setupBoundPadCount()) {
        g_ptrStageSetupFile = nullptr;
    }
    ~ScopedTestSetup() {
        g_CurrentSetup = saved;
        g_ptrStageSetupFile = savedFile;
        setupSetPadsForTest(saved.pads, savedPads, saved.boundpads, savedBound);
    }
    ScopedTestSetup(const ScopedTestSetup &) = delete;
    ScopedTestSetup &operator=(const ScopedTestSetup &) = delete;

  private:
    stagesetup saved;
    u8 *savedFile;
    s32 savedPads, savedBound;
};

class PadGraphTest : public ::testing::Test {
  protected:
    void SetUp() override { setup = std::make_unique<ScopedTestSetup>(); }
    void TearDown() override { setup.reset(); }

  private:
    std::unique_ptr<ScopedTestSetup> setup;
};
