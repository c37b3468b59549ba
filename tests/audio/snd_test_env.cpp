// Game tests run without audio: the sound-effect player they call is the
// tests' player (a bank of one-shot sounds, no synthesizer), so a started
// sound comes back as a real state. The audio tests build the real one and
// their shutdown brings this one back.
#include "audio/sndplayer.h"

#include <gtest/gtest.h>

namespace {

class SndTestPlayer : public ::testing::Environment {
  public:
    void SetUp() override { sndTestPlayerUp(); }
};
[[maybe_unused]] ::testing::Environment *const sSndTestPlayer = ::testing::AddGlobalTestEnvironment(new SndTestPlayer);

} // namespace
