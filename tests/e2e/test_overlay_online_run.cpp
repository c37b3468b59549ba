// The ONLINE tab and the HUD chat in the real program, over netplay's
// loopback room on stage 57: "net loop" hosts a room as AGENTX; the
// QV_CHAT_TEST line goes out 4.5 s of overlay time after the lobby is first
// seen (the lobby is up within the first ten frames; the overlay's time runs
// on the virtual clock, so the line goes out at about the 275th frame however
// loaded the machine is), comes back through the room's chat and shows at the
// lower left in slot 0's colour under the open "SAY:" box (QV_CHAT_OPEN keeps
// it at full opacity until the overlay opens). QV_OVERLAY opens the ONLINE
// tab at the 330th pump, which leaves the shots of frames 280 to 320 to show
// the line before it: the invite shows at the first model and is stored as
// seen; the scripted pad (a key every tenth frame from the opening) closes it
// with B at the 20th frame and moves the lobby's column bar from the match
// column to the roster with L2 at the 40th, before the shot of frame 370.
// The run ends at the shot of frame 380 (each frame with the tab open costs
// about three without it); the frame limit only bounds a run that never
// gets there.
#include <gtest/gtest.h>

#include "e2e/e2e_scene.h"
#include "e2e/e2e_util.h"

#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class OverlayOnlineRun : public E2eCartTest {
  protected:
    void SetUp() override { cartSetUp(true, E2E_NATIVE_WINDOW_INI E2E_CONSOLE_RATE_INI); }
};

bool near(const int c[3], int r, int g, int b, int tol) {
    return abs(c[0] - r) <= tol && abs(c[1] - g) <= tol && abs(c[2] - b) <= tol;
}
bool slot0Red(const int c[3]) { return near(c, 235, 70, 60, 16); }
bool looseGold(const int c[3]) { return near(c, 196, 154, 36, 16); }
bool darkPanel(const int c[3]) { return near(c, 30, 28, 24, 4); }
bool stamp(const int c[3]) { return near(c, 176, 30, 30, 12); }

// The x of the longest vertical run of STAMP pixels, and its length.
std::pair<int, int> stampBar(const E2eShot &s) {
    int bestX = -1, best = 0;
    for (int x = 0; x < s.w; x++) {
        int run = 0;
        for (int y = 0; y < s.h; y++) {
            int c[3];
            s.pixel(x, y, c);
            run = stamp(c) ? run + 1 : 0;
            if (run > best) {
                best = run;
                bestX = x;
            }
        }
    }
    return {bestX, best};
}

TEST_F(OverlayOnlineRun, ChatLineInviteAndLobbyColumns) {
    E2eRun r = runCartUntil({{"QV_STAGE", "57"},
                        {"QV_STAGE_AFTER", "0"},
                        {"QV_NOUPDATE", "1"},
                        {"QV_CONCMD", "net name AGENTX;net loop"},
                        {"QV_CHAT_TEST", "hello dossier"},
                        {"QV_CHAT_OPEN", "1"},
                        {"QV_OVERLAY", "h,330"},
                        {"QV_OVERLAY_PAD", "xbox"},
                        {"QV_OVERLAY_NAV", "..b.<"},
                        {"QV_FRAMES", "440"},
                        {"QV_SHOT", "10"},
                        {"QV_SHOT_OVERLAY", "1"}},
                            "shot_00380.bmp");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;

    // The chat line went out once, and never through the bridge's log.
    EXPECT_EQ(e2eLinesWith(r.output, "qv: net: chat AGENTX: hello dossier").size(), 1u) << r.output;
    for (const std::string &l : e2eLinesWith(r.output, "qv: overlay:"))
        EXPECT_EQ(l.find("hello dossier"), std::string::npos) << l;

    // The invite was asked once and stored.
    const size_t openAt = r.output.find("qv: overlay: open");
    ASSERT_NE(openAt, std::string::npos) << r.output;
    int seen = 0;
    for (std::string l : e2eLinesWith(r.output, "qv: overlay: ?")) {
        while (!l.empty() && (l.back() == ' ' || l.back() == '\r' || l.back() == '\n')) l.pop_back();
        seen += l.size() >= 14 && l.compare(l.size() - 14, 14, "qv: overlay: ?") == 0;
    }
    EXPECT_EQ(seen, 1) << r.output;
    EXPECT_EQ(e2eIniValue(e2eReadFile(dir + "/qvmp.ini"), "community_invite"), "1") << e2eReadFile(dir + "/qvmp.ini");

    // The shots in the order written, each marked before or after the opening.
    std::vector<std::pair<std::string, bool>> shots;
    for (size_t at = r.output.find("gfx: wrote "); at != std::string::npos; at = r.output.find("gfx: wrote ", at + 1)) {
        size_t name = at + sizeof "gfx: wrote " - 1;
        shots.emplace_back(r.output.substr(name, r.output.find_first_of(" \r\n", name) - name), at > openAt);
    }
    ASSERT_FALSE(shots.empty()) << r.output;

    bool hudLine = false, invite = false;
    int matchBarAt = -1, rosterBarAt = -1;  // shot indexes
    int matchBarX = -1, rosterBarX = -1;
    for (size_t i = 0; i < shots.size(); i++) {
        const E2eShot s(e2eReadFile(dir + "/" + shots[i].first));
        if (!s.ok()) continue;
        if (!shots[i].second) {
            // Lower left: the line's name in slot 0's red and the box's gold "SAY:".
            int red = s.countIn(0, s.h / 2, s.w / 2, s.h, slot0Red);
            int say = s.countIn(0, s.h / 2, s.w / 2, s.h, looseGold);
            if (red >= 3 && say >= 3) hudLine = true;
            continue;
        }
        if (s.countIn(0, 0, s.w, s.h, darkPanel) > s.w * s.h / 20) {
            invite = true;
            continue;
        }
        auto [x, len] = stampBar(s);
        if (len < s.h / 8) continue;
        if (x > s.w * 3 / 10) {
            if (matchBarAt < 0) matchBarAt = (int)i, matchBarX = x;
        } else if (matchBarAt >= 0 && rosterBarAt < 0) {
            rosterBarAt = (int)i, rosterBarX = x;
        }
    }
    EXPECT_TRUE(hudLine) << "no shot before the opening shows the HUD line and the SAY box";
    EXPECT_TRUE(invite) << "no shot shows the invite's dark panel";
    ASSERT_GE(matchBarAt, 0) << "no shot shows the bar beside the match column";
    ASSERT_GE(rosterBarAt, 0) << "no later shot shows the bar beside the roster";
    EXPECT_LT(rosterBarX, matchBarX);
}

}  // namespace
