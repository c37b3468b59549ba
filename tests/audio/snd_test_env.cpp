// Game tests run without audio: the sound-effect player they call is the
// tests' player (a bank of one-shot sounds, no synthesizer), so a started
// sound comes back as a real state. The audio tests build the real one and
// their shutdown brings this one back.
//
// Nothing serves the tests' player, so a sound a test started keeps waiting
// after the test, and its state still names the owner cell the test gave it.
// When that cell lay in memory the test has freed (a fixture's object or
// arena), the next kill-all would write through it. Each test therefore
// starts with a fresh tests' player; the game itself kills all sounds before
// it frees a stage's memory, so it never meets this.
#include "audio/sndplayer.h"

#include <gtest/gtest.h>

namespace {

class SndTestPlayer : public ::testing::Environment {
  public:
    void SetUp() override { sndTestPlayerUp(); }
};
[[maybe_unused]] ::testing::Environment *const sSndTestPlayer = ::testing::AddGlobalTestEnvironment(new SndTestPlayer);

class FreshSndTestPlayer : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override { sndTestShutdown(); }
};
[[maybe_unused]] const bool sFresh = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshSndTestPlayer);
    return true;
}();

} // namespace
