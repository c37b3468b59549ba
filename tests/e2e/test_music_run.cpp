// Stage 44 in the real program with the disk audio driver: the armed start
// has no music row, so the mission music plays a random piece on track 1,
// and every random piece of the cartridge is piece A, panned hard left with
// no track 0. The audio start-up prints its one heap line, the device opens
// on the disk driver, the first sample is heard once, and the sine's 551.25
// Hz reaches the left channel and not the right. The pistol fires from tick
// 60 on: its centred 2205 Hz square is heard on the right.
#include <gtest/gtest.h>

#include "e2e/e2e_util.h"

#include "../../tools/testcart_banks.h"
#include "../../tools/testcart_levels.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

class MusicRun : public E2eCartTest {
  protected:
    void SetUp() override { cartSetUp(true, E2E_TINY_WINDOW_INI E2E_CONSOLE_RATE_INI); }
};

int count(const std::string &s, const std::string &what) {
    int n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) n++;
    return n;
}

double goertzel(const std::vector<double> &x, double freq, double rate) {
    double w = 2 * M_PI * freq / rate, c = 2 * cos(w), s1 = 0, s2 = 0;
    for (double v : x) {
        double s0 = v + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

TEST_F(MusicRun, TheArmedStartPlaysItsRandomPieceOnTheLeftAndThePistolOnTheRight) {
    const std::string raw = dir + "/out.raw";
    E2eEnv env = {{"SDL_AUDIODRIVER", "disk"},
                  {"SDL_DISKAUDIOFILE", raw},
                  {"QV_SNDDBG", "1"},
                  {"QV_STAGE", std::to_string(TC_ARMED_STAGE)},
                  {"QV_STAGE_AFTER", "0"},
                  {"QV_AUTOFIRE", "60"},
                  // The first shot's sound is mixed and written some
                  // frames after tick 60; 100 more frames leave it time on
                  // a loaded machine.
                  {"QV_FRAMES", "160"}};
    E2eRun r = runCart(env);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string &o = r.output;
    EXPECT_EQ(count(o, "qv: music heap "), 1) << o;
    EXPECT_EQ(count(o, "qv: music heap OVERFLOW"), 0) << o;
    EXPECT_NE(o.find("opened the default device on driver 'disk'"), std::string::npos) << o;
    EXPECT_EQ(count(o, "first nonzero sample"), 1) << o;
    EXPECT_NE(o.find("qv: firesnd "), std::string::npos) << o;
    for (const char *bad : {"frame skipped", "evtq FULL", "exhausted", "ASSERTION FAULT", "stays silent"})
        EXPECT_EQ(o.find(bad), std::string::npos) << bad << "\n" << o;

    const std::string bytes = e2eReadFile(raw);
    std::vector<double> left, right;
    for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
        int16_t l, rr;
        memcpy(&l, &bytes[i], 2);
        memcpy(&rr, &bytes[i + 2], 2);
        left.push_back(l);
        right.push_back(rr);
    }
    ASSERT_GT(left.size(), 11025u) << "half a second or more reached the file";
    const double atL = goertzel(left, 551.25, 22050), atR = goertzel(right, 551.25, 22050);
    const double offL = goertzel(left, 800, 22050);
    EXPECT_GT(atL, 100 * offL) << "the piece's sine on the left";
    EXPECT_GT(atL, 100 * atR) << "and not on the right";
    // The pistol's shots: the square's fundamental (period 10) stands out of
    // the right channel's neighbourhood.
    const double shotR = goertzel(right, TC_SFX_RATE / 10.0, 22050), offR = goertzel(right, 1800, 22050);
    EXPECT_GT(shotR, 100 * offR) << "the pistol on the right";
    EXPECT_GT(shotR, 100 * atR) << "louder there than any leak of the piece";
}

} // namespace
