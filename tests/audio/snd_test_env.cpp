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

// The tests' bank: every number 1..261 a sound of its own (one-shot, no
// chain, slot 0), so a state tells which number it plays.
constexpr s32 kSndEnvSounds = 262;
ALEnvelope sSndEnvEnvelope = {1000, 500000, 1000, 127, 100, {0, 0}};
ALKeyMap sSndEnvKeyMap = {0, 0, 0, 0, 60, 0};
ALWaveTable sSndEnvWave;
ALSound sSndEnvSounds[kSndEnvSounds];
union {
    ALInstrument inst;
    u8 bytes[sizeof(ALInstrument) + kSndEnvSounds * sizeof(ALSound *)];
} sSndEnvInst;
ALBank sSndEnvBank;

void sndTestPlayerUp(void) {
    // The instrument's sound list runs on into the union's bytes (its
    // declared length is one, as in a bank file): fill it through a pointer.
    ALSound **sounds = sSndEnvInst.inst.soundArray;
    for (s32 i = 0; i < kSndEnvSounds; i++) {
        sSndEnvSounds[i] = {&sSndEnvEnvelope, &sSndEnvKeyMap, &sSndEnvWave, 64, 127, 0, 0};
        sounds[i] = &sSndEnvSounds[i];
    }
    sSndEnvInst.inst.soundCount = kSndEnvSounds;
    sSndEnvBank.instCount = 1;
    sSndEnvBank.instArray[0] = &sSndEnvInst.inst;
    // Nothing serves this queue: room for many waiting sounds between the
    // kill-alls of the tests' fixtures.
    static u8 arena[256 * 1024];
    static ALHeap heap;
    alHeapInit(&heap, arena, (s32)sizeof arena);
    ALSeqpSfxConfig c = {512, 2048, 8, &heap};
    sndTestPlayerInit(&c, &sSndEnvBank);
}

class SndTestPlayer : public ::testing::Environment {
  public:
    void SetUp() override {
        g_sndTestPlayerUp = sndTestPlayerUp;
        sndTestPlayerUp();
    }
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
