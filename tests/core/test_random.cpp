// The game's random generators: the step, the seeding, the environment's fixed
// seed, the draw count and trace of demo playback, and where the states live.
#include <gtest/gtest.h>

#include "game/input/ramrom.h"
#include "random.h"

#include <stdlib.h>
#include <string.h>

#include <string>

// These tests pin the random generators to literal expected values, so a change in stepping,
// seeding or draw tracing shows up as a mismatch. The fixture saves the global states, counters
// and environment seed around each test that uses it, because all of them outlive a test. Two
// tables feed the main checks: one lists states with the draws that follow, the other lists seeds
// with the states they produce. Later tests reuse those rows, so a seed of 0 has to lead to the
// same draws as the state 1 row. The last test only compares addresses with the linker's section
// bounds and needs no fixture.
extern "C" char gsDataBegin[], gsDataEnd[], gsBssBegin[], gsBssEnd[];

namespace {

// Keeps the generator globals and QV_SEED as other tests left them.
class RandomTest : public ::testing::Test {
protected:
    // The environment seed is removed as well as saved, since a value set in the shell running the
    // tests would override what they pass to randomSetSeed.
    void SetUp() override {
        saved[0] = g_randomSeed;
        saved[1] = g_tlbRandomSeed;
        saved[2] = g_chrObjRandomSeed;
        savedCount = g_portRandDrawCount;
        savedArmed = g_portRandTraceArmed;
        const char *seed = getenv("QV_SEED");
        hadSeed = seed != nullptr;
        // The text is copied because the pointer from getenv may no longer be valid once the
        // variable is unset or changed.
        if (hadSeed) savedSeedText = seed;
        unsetenv("QV_SEED");
        g_portRandTraceArmed = 0;
    }
    void TearDown() override {
        g_randomSeed = saved[0];
        g_tlbRandomSeed = saved[1];
        g_chrObjRandomSeed = saved[2];
        g_portRandDrawCount = savedCount;
        g_portRandTraceArmed = savedArmed;
        if (hadSeed) setenv("QV_SEED", savedSeedText.c_str(), 1);
        else unsetenv("QV_SEED");
    }
    u64 saved[3];
    s32 savedCount, savedArmed;
    bool hadSeed;
    std::string savedSeedText;
};

using Random = RandomTest;

// Expected draws computed independently from the 32-bit description of the
// step (halves L and H) rather than the 64-bit shifts the code uses.
struct StepCase {
    // States are 64 bits wide but draws only 32. In each row the low 32 bits of the final state
    // equal the last draw, as with 0x11F58071E and 0x1F58071E, and bit 32 is state that the draw
    // does not show.
    u64 state;
    int count;
    u32 draws[4];
    u64 after; // the state after the draws
};

const StepCase kStepCases[] = {
    {RANDOM_INITIAL_STATE, 3, {0x40EC37CF, 0x630AEDD7, 0x1F58071E}, 0x11F58071Eull},
    {1, 3, {0x00001000, 0x81000010, 0x40810400}, 0x040810400ull},
    {12346, 4, {0x0303B82D, 0x3A030FB6, 0xADFAED04, 0xF82D3900}, 0x0F82D3900ull},
    {0xFFFFFFFF80000001ull, 4, {0xC0001C00, 0xE1C0001C, 0x70E1C700, 0x2400E1C0}, 0x02400E1C0ull},
    {0x1FFFFFFFFull, 2, {0x00000FFF, 0x80FFFFF0}, 0x180FFFFF0ull},
    {0, 3, {0, 0, 0}, 0}, // a zero state stays zero
};

TEST_F(Random, EveryGeneratorStepsItsOwnStateAlike) {
    for (const StepCase &c : kStepCases) {
        SCOPED_TRACE(::testing::Message() << std::hex << "state 0x" << c.state);
        g_randomSeed = c.state;
        g_tlbRandomSeed = c.state;
        g_chrObjRandomSeed = c.state;
        // The fourth state is a plain local, which checks that the pointer-taking variant steps
        // exactly like the three generators with global states.
        u64 local = c.state;
        for (int i = 0; i < c.count; i++) {
            EXPECT_EQ(randomGetNext(), c.draws[i]) << "draw " << i;
            EXPECT_EQ(tlbRandomGetNext(), c.draws[i]) << "draw " << i;
            EXPECT_EQ(chrObjRandomGetNext(), c.draws[i]) << "draw " << i;
            EXPECT_EQ(randomGetNextFrom(&local), c.draws[i]) << "draw " << i;
        }
        EXPECT_EQ(g_randomSeed, c.after);
        EXPECT_EQ(g_tlbRandomSeed, c.after);
        EXPECT_EQ(g_chrObjRandomSeed, c.after);
        EXPECT_EQ(local, c.after);
    }
}

TEST_F(Random, StatesStartAtTheInitialValueAndLongRunsStayOnTrack) {
    u64 state = RANDOM_INITIAL_STATE;
    u32 last = 0;
    // An error in a rarely reached bit could slip past the short table rows, so this feeds the
    // state back a thousand times and checks only the end.
    for (int i = 0; i < 1000; i++) last = randomGetNextFrom(&state);
    EXPECT_EQ(last, 0xE0D0284Au);
    EXPECT_EQ(state, 0x1E0D0284Aull);
}

TEST_F(Random, GeneratorsDoNotShareState) {
    g_randomSeed = 1;
    g_tlbRandomSeed = 12346;
    g_chrObjRandomSeed = RANDOM_INITIAL_STATE;
    // The draws are interleaved on purpose. Each value is the next one of its own table row, so
    // one generator disturbing another would break the sequence.
    EXPECT_EQ(tlbRandomGetNext(), 0x0303B82Du);
    EXPECT_EQ(randomGetNext(), 0x00001000u);
    EXPECT_EQ(chrObjRandomGetNext(), 0x40EC37CFu);
    EXPECT_EQ(randomGetNext(), 0x81000010u);
    EXPECT_EQ(tlbRandomGetNext(), 0x3A030FB6u);
}

// The state is the seed read as a signed 32-bit number, widened to 64 bits, plus one. The addition
// comes after widening: 0x7FFFFFFF gives 0x80000000 without overflow, and 0xFFFFFFFE is -2 and
// gives -1, which is all ones.
struct SeedCase {
    u32 seed;
    u64 state;
};

const SeedCase kSeedCases[] = {
    {0, 1},
    {1, 2},
    {12345, 12346},
    {0x7FFFFFFF, 0x80000000ull},
    {0x80000000, 0xFFFFFFFF80000001ull}, // widened with its sign
    {0xFFFFFFFE, 0xFFFFFFFFFFFFFFFFull},
    {0xFFFFFFFF, 0}, // -1: the zero state, every draw 0
};

TEST_F(Random, SeedsAreWidenedWithTheirSignPlusOne) {
    for (const SeedCase &c : kSeedCases) {
        randomSetSeed(c.seed);
        EXPECT_EQ(g_randomSeed, c.state) << std::hex << c.seed;
        chrObjRandomSetSeed((s32)c.seed);
        EXPECT_EQ(g_chrObjRandomSeed, c.state) << std::hex << c.seed;
    }
    randomSetSeed(0);
    EXPECT_EQ(randomGetNext(), 0x00001000u);
    EXPECT_EQ(randomGetNext(), 0x81000010u);
    EXPECT_EQ(randomGetNext(), 0x40810400u);
    randomSetSeed(0xFFFFFFFF);
    EXPECT_EQ(randomGetNext(), 0u);
    EXPECT_EQ(randomGetNext(), 0u);
}

TEST_F(Random, FixedSeedFromTheEnvironmentReplacesEverySeed) {
    setenv("QV_SEED", "12345", 1);
    randomSetSeed(0);
    EXPECT_EQ(g_randomSeed, 12346u);
    // This draw moves the state away from 12346, so the next check can only pass if the second
    // call applies the environment seed again.
    randomGetNext();
    randomSetSeed(0xDEADBEEF);
    EXPECT_EQ(g_randomSeed, 12346u);
    // The character/object generator has no override.
    chrObjRandomSetSeed(7);
    EXPECT_EQ(g_chrObjRandomSeed, 8u);

    // Read on every call, with atol's reading of the text.
    struct {
        const char *text;
        u64 state;
    } texts[] = {
        {"-5", 0xFFFFFFFFFFFFFFFCull},
        {"  42xyz", 43},
        {"junk", 1},
        {"", 1},
        {"2147483647", 0x80000000ull},
        {"99999999999", 0x80000000ull}, // saturates at the 32-bit maximum
    };
    // The argument 77 would give 78, which no row expects, so a row passes only if the text was
    // used. "junk" reads as 0 and gives 1, and "-5" gives -4.
    for (const auto &t : texts) {
        setenv("QV_SEED", t.text, 1);
        randomSetSeed(77);
        EXPECT_EQ(g_randomSeed, t.state) << "QV_SEED=\"" << t.text << "\"";
    }
    unsetenv("QV_SEED");
    randomSetSeed(77);
    EXPECT_EQ(g_randomSeed, 78u);
}

// Draws from here, so the trace's return address lies inside this function.
__attribute__((noinline)) u32 drawFromHere(void) {
    u32 v = randomGetNext();
    __asm__ volatile("" ::: "memory"); // keep the call from becoming a tail jump
    return v;
}

TEST_F(Random, MainDrawsAreCountedAndTracedWhileArmed) {
    g_portRandDrawCount = 41;
    g_randomSeed = 1;
    tlbRandomGetNext();
    chrObjRandomGetNext();
    u64 local = 5;
    randomGetNextFrom(&local);
    // Three draws from the other generators have been made by now, and the count must still be 41.
    EXPECT_EQ(g_portRandDrawCount, 41) << "only the main generator counts";

    testing::internal::CaptureStdout();
    // With the trace off the draw prints nothing but still counts, taking 41 to 42. The traced
    // draw below makes it 43, which is also the number its line must show.
    randomGetNext();
    std::string quiet = testing::internal::GetCapturedStdout();
    EXPECT_EQ(quiet, "");
    EXPECT_EQ(g_portRandDrawCount, 42);

    g_portRandTraceArmed = 1;
    testing::internal::CaptureStdout();
    drawFromHere();
    std::string traced = testing::internal::GetCapturedStdout();
    g_portRandTraceArmed = 0;
    EXPECT_EQ(g_portRandDrawCount, 43);

    int count = -1;
    void *from = nullptr;
    char tail = 0;
    // The trailing %c picks up the character after the address, so three conversions prove that
    // the line goes on past the pointer. Stopping here on failure keeps the later checks from
    // using unset values.
    ASSERT_EQ(sscanf(traced.c_str(), "qv: rng draw %d from %p%c", &count, &from, &tail), 3) << traced;
    EXPECT_EQ(count, 43);
    EXPECT_EQ(tail, '\n');
    EXPECT_EQ(traced.find('\n'), traced.size() - 1) << "one line per draw";
    const char *fn = (const char *)(void *)&drawFromHere;
    // A return address lies after the call instruction, hence strictly above the function's start.
    // The 256 bytes are an upper bound that assumes this tiny function compiles to less than that.
    EXPECT_GT((const char *)from, fn);
    EXPECT_LT((const char *)from, fn + 256) << "return address of the caller";
}

TEST_F(Random, DrawCountWrapsInsteadOfOverflowing) {
    g_portRandDrawCount = 0x7FFFFFFF;
    randomGetNext();
    // One more than 0x7FFFFFFF is expected to be the most negative 32-bit value, -2147483648.
    EXPECT_EQ(g_portRandDrawCount, (s32)0x80000000);
}

TEST(RandomState, StatesAndDrawTraceLiveInTheGameStateSpans) {
    // The end symbols mark the first byte past each span, so the upper comparison is strict.
    auto inData = [](const void *p) { return (const char *)p >= gsDataBegin && (const char *)p < gsDataEnd; };
    auto inBss = [](const void *p) { return (const char *)p >= gsBssBegin && (const char *)p < gsBssEnd; };
    EXPECT_TRUE(inData(&g_randomSeed));
    EXPECT_TRUE(inData(&g_tlbRandomSeed));
    EXPECT_TRUE(inData(&g_chrObjRandomSeed));
    EXPECT_TRUE(inBss(&g_portRandDrawCount));
    EXPECT_TRUE(inBss(&g_portRandTraceArmed));
}

} // namespace
