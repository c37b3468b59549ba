// Two real programs in one room over UDP on 127.0.0.1, driven by the "net"
// console command at start-up (QV_CONCMD), with no display: the host opens a
// room, the guest joins it by address, both see one lobby, and when the
// guest's run ends (once its link is up) the host sees it leave: its goodbye
// on the way out. The guest's name is a format string with a bar: it must
// arrive cleaned and be shown literally.
#include <gtest/gtest.h>

#include "e2e/e2e_background.h"
#include "net/net_test_util.h"

#include <stdio.h>
#include <unistd.h>

#include <string>

namespace {

class NetRoomRun : public E2eLanPairTest {};

TEST_F(NetRoomRun, GuestAndHostSeeOneLobby) {
#ifndef QV_TESTCART_PATH
    GTEST_SKIP() << "no test cartridge in this build";
#else
    // Real pacing: the join's 5 s and the link's 6 s are the clock's.
    E2eBackgroundRun host = e2eStartProgramWithoutDisplay(
        dir, {QV_TESTCART_PATH},
        {{"QV_NETNAME", "Ann"}, {"QV_CONCMD", "net host Den"}, {"QV_FRAMES", "30000"}, {"QV_WARPCLOCK", "0"}});
    ASSERT_GE(host.pid, 0);
    const std::string hosting = e2eWaitForLine(host, "qv: net: lan: hosting \"Den\" on UDP port ", 300);
    unsigned port = 0;
    const size_t at = hosting.find("UDP port ");
    if (at != std::string::npos) sscanf(hosting.c_str() + at, "UDP port %u", &port);
    if (port == 0) {
        const E2eRun h = e2eFinishProgram(host, "", 5);
        FAIL() << "the host did not open its room:\n" << h.output;
    }
    const std::string addr = "127.0.0.1:" + std::to_string(port);

    // The guest ends once its link is up: the host queued the join and its
    // own link when it welcomed the guest, and sees the guest leave when its
    // goodbye arrives. QV_FRAMES only bounds a run that never gets there.
    ASSERT_TRUE(makeGuestDir());
    E2eBackgroundRun guestRun = e2eStartProgramWithoutDisplay(
        guestDir, {QV_TESTCART_PATH},
        {{"QV_NETNAME", "%n%s|Bob"}, {"QV_CONCMD", "net join " + addr}, {"QV_FRAMES", "6000"}, {"QV_WARPCLOCK", "0"}});
    ASSERT_GE(guestRun.pid, 0);
    const E2eRun guest = e2eFinishProgram(guestRun, "qv: net: link to Ann is direct\n", 300);
    const E2eRun h = e2eFinishProgram(host, "qv: net: lan: %n%sBob left (said goodbye)\n", 300);

    EXPECT_EQ(guest.exitCode, 0) << guest.output;
    EXPECT_FALSE(guest.timedOut);
    EXPECT_NE(guest.output.find("qv: net: joined lobby " + addr + "\n"), std::string::npos) << guest.output;
    EXPECT_NE(guest.output.find("qv: net: link to Ann is direct\n"), std::string::npos) << guest.output;

    EXPECT_EQ(h.exitCode, 0) << h.output;
    EXPECT_FALSE(h.timedOut);
    EXPECT_NE(h.output.find("qv: net: hosting lobby port " + std::to_string(port) + "\n"), std::string::npos)
        << h.output;
    EXPECT_NE(h.output.find("qv: net: %n%sBob joined\n"), std::string::npos) << h.output;
    EXPECT_NE(h.output.find("qv: net: link to %n%sBob is direct\n"), std::string::npos) << h.output;
    EXPECT_NE(h.output.find("qv: net: lan: %n%sBob left (said goodbye)\n"), std::string::npos) << h.output;
#endif
}

} // namespace
