// Two real programs play one match with rollback: the host guesses its
// guest's input under a lag and a chaos switch that makes nearly every guess
// wrong, so it restores and re-runs over and over; the guest never guesses
// and runs the self-test instead (save at tick 240, hash at 270, restore,
// re-run 30 ticks in one frame, hash again). The guest leaves after its
// replay: four seconds of match give the host's guesses room on any machine. Neither may fall out of step,
// and the replay may differ in nothing the simulation reads.
#include <gtest/gtest.h>

#include "e2e/e2e_background.h"
#include "net/net_test_util.h"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <string>

extern "C" char gsDataBegin[], gsDataEnd[], gsBssBegin[], gsBssEnd[];

namespace {

class NetRollbackRun : public E2eLanPairTest {};

TEST_F(NetRollbackRun, WrongGuessesAreRepairedAndReplaysAreIdentical) {
#ifndef QV_TESTCART_PATH
    GTEST_SKIP() << "no test cartridge in this build";
#else
    E2eBackgroundRun host = startArenaHost({{"QV_RBCHAOS", "1"}, {"QV_RBLOG", "1"}, {"QV_NETLAG", "200"}});
    ASSERT_GE(host.pid, 0);
    std::string hostOutput;
    const unsigned port = waitHostPort(host, "Den", &hostOutput);
    if (port == 0) FAIL() << "the host did not open its room:\n" << hostOutput;

    E2eBackgroundRun guestRun = startArenaGuest(port, {{"QV_ROLLBACK", "0"}, {"QV_RBTEST", "240,30,1"}});
    ASSERT_GE(guestRun.pid, 0);
    const E2eRun guest = e2eFinishProgram(guestRun, "qv: rbtest: replayed to tick ", 600);
    const E2eRun h = e2eFinishProgram(host, "it ends for everyone", 300);

    // Host: wrong guesses repaired, each within the 12 ticks a guess may run.
    const std::regex wrong("qv: rollback: tick [0-9]+ guessed wrong; ran ([0-9]+) ticks again");
    int rollbacks = 0;
    for (auto it = std::sregex_iterator(h.output.begin(), h.output.end(), wrong); it != std::sregex_iterator(); ++it) {
        const int n = std::stoi((*it)[1]);
        EXPECT_GE(n, 1) << it->str();
        EXPECT_LE(n, 12) << it->str();
        rollbacks++;
    }
    EXPECT_GT(rollbacks, 0) << h.output;
    EXPECT_EQ(h.output.find("no state to go back to"), std::string::npos) << h.output;

    // Guest: the whole state saved, re-run in one frame, and the same hash.
    // Its timing lines go to the test's log, for the record.
    for (size_t at = guest.output.find("qv: rbtest: "); at != std::string::npos;
         at = guest.output.find("qv: rbtest: ", at + 1))
        printf("%s\n", guest.output.substr(at, guest.output.find('\n', at) - at).c_str());
    std::smatch m;
    ASSERT_TRUE(std::regex_search(guest.output, m, std::regex("qv: rbtest: saved tick 240: ([0-9]+) KB")))
        << guest.output;
    const unsigned spansKb = (unsigned)((gsDataEnd - gsDataBegin) + (gsBssEnd - gsBssBegin)) / 1024;
    EXPECT_GE((unsigned)std::stoul(m[1]), spansKb);
    EXPECT_NE(guest.output.find("qv: rbtest: re-ran 30 ticks in one frame"), std::string::npos) << guest.output;
    ASSERT_TRUE(std::regex_search(guest.output, m, std::regex("qv: rbtest: tick 270 hash ([0-9a-f]{16})")))
        << guest.output;
    // The one-frame re-run draws into frame memory of its own, so the
    // pointers to last frame's matrices that the state keeps may lead to
    // other (equal) copies than the live frames' did: the replay is IDENTICAL,
    // or every byte agrees but such pointers.
    if (guest.output.find("qv: rbtest: replayed to tick 270 hash " + m[1].str() + " - IDENTICAL") ==
        std::string::npos) {
        EXPECT_NE(guest.output.find("qv: rbtest: replayed to tick 270 hash "), std::string::npos) << guest.output;
        EXPECT_NE(guest.output.find("qv: gsdiff: 0 differing ranges, 0 bytes\n"), std::string::npos) << guest.output;
        EXPECT_NE(guest.output.find("qv: rbtest: SAME apart from display-list pointers and sound handles\n"),
                  std::string::npos)
            << guest.output;
    }
    EXPECT_EQ(guest.output.find("the simulation differs"), std::string::npos) << guest.output;

    for (const std::string *out : {&h.output, &guest.output})
        EXPECT_EQ(out->find("DESYNC"), std::string::npos) << *out;
    EXPECT_EQ(guest.exitCode, 0) << guest.output;
    EXPECT_EQ(h.exitCode, 0) << h.output;
    EXPECT_FALSE(h.timedOut);
#endif
}

} // namespace
