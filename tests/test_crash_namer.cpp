// The test program's own crash line: a test that takes its process down with
// a fatal signal is named on standard error before the signal takes effect.
#include <gtest/gtest.h>

#include <signal.h>

TEST(TestProgram, AFatalSignalNamesTheTestAndStillEndsTheProcess) {
    EXPECT_EXIT(raise(SIGSEGV), ::testing::KilledBySignal(SIGSEGV),
                "\\[ CRASHED  \\] TestProgram\\.AFatalSignalNamesTheTestAndStillEndsTheProcess .*took its process down");
    EXPECT_EXIT(abort(), ::testing::KilledBySignal(SIGABRT), "\\[ CRASHED  \\] TestProgram\\.");
    // A write to a socket whose peer has gone.
    EXPECT_EXIT(raise(SIGPIPE), ::testing::KilledBySignal(SIGPIPE), "\\[ CRASHED  \\] TestProgram\\.");
}

// A run's time limit (SIGTERM to the process group) names the running test
// and ends the process as the signal does.
TEST(TestProgram, AnEndSignalNamesTheTestAndEndsTheProcess) {
    EXPECT_EXIT(raise(SIGTERM), ::testing::KilledBySignal(SIGTERM),
                "\\[ ENDED    \\] TestProgram\\.AnEndSignalNamesTheTestAndEndsTheProcess .*was running when the "
                "test program was told to end");
}
