// The dossier's SETTINGS tab in the real program: QV_OVERLAY opens it on
// AUDIO at the 30th pump on stage 57 with an Xbox pad; the scripted pad
// steps AUDIO's first row with two presses of A and closes with B. The
// bridge logs each request, the data model stores the option (qvmp.ini
// holds it two steps on, read back through the registry), and a shot taken
// over the overlay while it is open shows the folder's light paper at the
// centre with the game dimmed in the corners; a later one shows no folder.
#include <gtest/gtest.h>

#include "e2e/e2e_scene.h"
#include "e2e/e2e_util.h"
#include "port_settings.h"

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

class OverlaySettingsRun : public E2eCartTest {
  protected:
    void SetUp() override { cartSetUp(true, E2E_NATIVE_WINDOW_INI E2E_CONSOLE_RATE_INI); }
};

// The folder's light paper (222, 211, 170).
bool isPaperLight(const int c[3]) { return abs(c[0] - 222) < 12 && abs(c[1] - 211) < 12 && abs(c[2] - 170) < 12; }

TEST_F(OverlaySettingsRun, AudioRowSteppedTwiceByPadAndStored) {
    // The close comes at about the 120th frame (the script steps every
    // tenth frame from the opening at the 30th): the run ends at the shot of
    // frame 165, the frame limit only bounds a run that never gets there.
    E2eRun r = runCartUntil({{"QV_STAGE", "57"},
                        {"QV_STAGE_AFTER", "0"},
                        {"QV_NOUPDATE", "1"},
                        {"QV_OVERLAY", "s2,30"},
                        {"QV_OVERLAY_PAD", "xbox"},
                        // A steps the focused row once a press; a held d-pad
                        // would repeat (the script holds each key ten frames,
                        // longer than the repeat delay on a slow machine).
                        {"QV_OVERLAY_NAV", "..aa....b"},
                        {"QV_FRAMES", "330"},
                        {"QV_SHOT", "15"},
                        {"QV_SHOT_OVERLAY", "1"}},
                       "shot_00165.bmp");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(e2eLinesWith(r.output, "qv: overlay: open").size(), 1u) << r.output;
    EXPECT_FALSE(e2eLinesWith(r.output, "qv: overlay nav:").empty()) << r.output;
    EXPECT_EQ(e2eLinesWith(r.output, "qv: overlay: ? music_volume").size(), 2u) << r.output;
    EXPECT_EQ(e2eLinesWith(r.output, "qv: overlay: closed").size(), 1u) << r.output;

    // Stored two steps on (wrapping) from the volume the program had when
    // the first step came, both read through the registry.
    int opt = portOptFind("music_volume");
    ASSERT_GE(opt, 0);
    const int before = portOptGet(opt), n = portOptValueCount(opt);
    const std::string volumes = "qv: audio: global volumes - music ";
    size_t at = r.output.rfind(volumes, r.output.find("qv: overlay: ? music_volume"));
    ASSERT_NE(at, std::string::npos) << r.output;
    ASSERT_TRUE(portOptSetIniQuiet(opt, std::to_string(atoi(r.output.c_str() + at + volumes.size())).c_str()));
    const int start = portOptValueIndex(opt);
    portOptSetValueQuiet(opt, before);
    ASSERT_GE(start, 0);
    std::string stored = e2eIniValue(e2eReadFile(dir + "/qvmp.ini"), "music_volume");
    ASSERT_FALSE(stored.empty()) << e2eReadFile(dir + "/qvmp.ini");
    ASSERT_GT(n, 0);
    ASSERT_TRUE(portOptSetIniQuiet(opt, stored.c_str()));
    const int now = portOptValueIndex(opt);
    portOptSetValueQuiet(opt, before);
    EXPECT_EQ(now, (start + 2) % n) << stored;

    // Shots: one while open (the paper at the centre, the game dimmed in
    // the corners), one after the close.
    std::vector<int> open, closed;
    for (int f = 15; f <= 330; f += 15) {
        E2eShot s(e2eReadFile(dir + "/shot_" + std::string(5 - std::to_string(f).size(), '0') + std::to_string(f) + ".bmp"));
        if (!s.ok()) continue;
        int c[3];
        s.pixel(s.w / 2, s.h / 2, c);
        (isPaperLight(c) ? open : closed).push_back(f);
    }
    ASSERT_FALSE(open.empty()) << r.output;
    ASSERT_FALSE(closed.empty());
    EXPECT_GT(closed.back(), open.back()) << "a shot after the close shows no folder";
    E2eShot shot(e2eReadFile(dir + "/shot_" + std::string(5 - std::to_string(open.back()).size(), '0') +
                             std::to_string(open.back()) + ".bmp"));
    E2eShot later(e2eReadFile(dir + "/shot_" + std::string(5 - std::to_string(closed.back()).size(), '0') +
                              std::to_string(closed.back()) + ".bmp"));
    int dim[3], game[3];
    shot.pixel(1, 1, dim);
    later.pixel(1, 1, game);
    EXPECT_LE(dim[0] + dim[1] + dim[2], game[0] + game[1] + game[2]) << "the corner is dimmed while open";
}

}  // namespace
