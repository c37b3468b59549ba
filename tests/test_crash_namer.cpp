// The test program's own crash line: a test that takes its process down with
// a fatal signal is named on standard error before the signal takes effect.
#include <gtest/gtest.h>

#include <signal.h>

TEST(TestProgram, AFatalSignalNamesTheTestAndStillEndsTheProcess) {
    EXPECT_EXIT(raise(SIGSEGV), ::testing::KilledBySignal(SIGSEGV),
                "\\[ CRASHED  \\] TestProgram\\.AFatalSignalNamesTheTestAndStillEndsTheProcess .*took its process down");
    EXPECT_EXIT(abort(), ::testing::KilledBySignal(SIGABRT), "\\[ CRASHED  \\] TestProgram\\.");
}
