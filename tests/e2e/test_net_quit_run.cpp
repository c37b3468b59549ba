// Two real programs in one match over UDP on 127.0.0.1 (rollback off), and
// the host quits in the middle of it as when its window is closed (SIGTERM,
// which the window layer takes the same way): leaving on the way out sends
// the goodbye, so the guest tells its player the host closed the server at
// once, not after the link's six silent seconds.
#include <gtest/gtest.h>

#include "e2e/e2e_background.h"
#include "net/net_test_util.h"

#include <sys/stat.h>
#include <time.h>

#include <fstream>
#include <string>

namespace {

class NetQuitRun : public E2eLanPairTest {};

double secondsSince(const struct timespec &t0) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)(now.tv_sec - t0.tv_sec) + (double)(now.tv_nsec - t0.tv_nsec) / 1e9;
}

TEST_F(NetQuitRun, HostQuittingMidMatchClosesTheServerAtOnce) {
#ifndef QV_TESTCART_PATH
    GTEST_SKIP() << "no test cartridge in this build";
#else
    E2eBackgroundRun host = startArenaHost({{"QV_ROLLBACK", "0"}});
    ASSERT_GE(host.pid, 0);
    std::string hostOutput;
    const unsigned port = waitHostPort(host, "Den", &hostOutput);
    if (port == 0) FAIL() << "the host did not open its room:\n" << hostOutput;

    E2eBackgroundRun guestRun = startArenaGuest(port, {{"QV_ROLLBACK", "0"}});
    ASSERT_GE(guestRun.pid, 0);
    const bool playing =
        !e2eWaitForLine(guestRun, "qv: net: lockstep running (first second simulated)", 400).empty();
    // Mid-match: the host is asked to quit and its run collected.
    const E2eRun h = e2eFinishProgram(host, playing ? "qv: net: lockstep running" : "", 120);
    struct timespec hostGone;
    clock_gettime(CLOCK_MONOTONIC, &hostGone);
    const std::string closedLine =
        playing ? e2eWaitForLine(guestRun, "qv: net: The host closed the server", 30) : "";
    const double after = secondsSince(hostGone);
    const E2eRun guest =
        e2eFinishProgram(guestRun, closedLine.empty() ? "" : "The host closed the server", 120);

    ASSERT_TRUE(playing) << h.output << "\n--- guest:\n" << guest.output;
    EXPECT_NE(h.output.find("qv: net: lockstep running (first second simulated)\n"), std::string::npos)
        << h.output;
    EXPECT_EQ(h.exitCode, 0) << h.output;
    EXPECT_FALSE(h.timedOut);
    EXPECT_FALSE(closedLine.empty()) << guest.output;
    printf("the guest heard the host close %.2f s after its exit\n", after);
    EXPECT_LT(after, 2.0) << guest.output;
    EXPECT_NE(guest.output.find("qv: net: lobby closed: the host closed the lobby\n"), std::string::npos)
        << guest.output;
    EXPECT_EQ(guest.output.find("lost the connection to the host"), std::string::npos) << guest.output;
    EXPECT_EQ(guest.exitCode, 0) << guest.output;
#endif
}

} // namespace
