// Two real programs play one match over UDP on 127.0.0.1, both started in
// the mode select and driven by the "net" console command: the host opens
// a room and waits for two players, the guest joins and readies itself, the
// host's auto mode starts the match on the arena its match file names, and
// both run it in lockstep. First (rollback off) the guest quits inside the
// match; its goodbye reaches the host as a leave (not six silent seconds), and
// the host ends the match for everyone. Each side traces the other player's
// body (QV_BODYDBG): its animation plays, frame after frame, inside its
// record. Then a guest whose stage load is held back starts the match with
// the host, which plays it to its end.
#include <gtest/gtest.h>

#include "e2e/e2e_background.h"
#include "net/net_test_util.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

namespace {

class NetMatchRun : public E2eLanPairTest {};

TEST_F(NetMatchRun, TwoMachinesPlayOneMatchInLockstep) {
#ifndef QV_TESTCART_PATH
    GTEST_SKIP() << "no test cartridge in this build";
#else
    E2eBackgroundRun host = startArenaHost({{"QV_ROLLBACK", "0"}, {"QV_BODYDBG", "1"}});
    ASSERT_GE(host.pid, 0);
    std::string hostOutput;
    const unsigned port = waitHostPort(host, "Den", &hostOutput);
    if (port == 0) FAIL() << "the host did not open its room:\n" << hostOutput;

    E2eBackgroundRun guestRun = startArenaGuest(port, {{"QV_ROLLBACK", "0"}, {"QV_BODYDBG", "1"}});
    ASSERT_GE(guestRun.pid, 0);
    // The guest leaves once each side has traced the other's body three
    // times (some 60 ticks into the match, however slowly the machine runs).
    const bool guestPlays =
        !e2eWaitForLine(guestRun, "qv: net: lockstep running (first second simulated)", 400).empty();
    const auto bodyLines = [](const E2eBackgroundRun &run) {
        const std::string out = e2eReadFile(run.outPath);
        size_t n = 0;
        for (size_t at = out.find("qv: body: "); at != std::string::npos; at = out.find("qv: body: ", at + 1)) n++;
        return n;
    };
    for (int waited = 0; guestPlays && waited < 1200 && (bodyLines(guestRun) < 3 || bodyLines(host) < 3); waited++)
        usleep(100000);
    const E2eRun guest = e2eFinishProgram(guestRun, guestPlays ? "qv: net: lockstep running" : "", 120);
    const E2eRun h = e2eFinishProgram(host, "it ends for everyone", 300);

    const std::string id = e2eNumberAfter(h.output, "qv: net: match ");
    ASSERT_FALSE(id.empty()) << h.output << "\n--- guest:\n" << guest.output;
    EXPECT_NE(h.output.find("qv: net: match " + id +
                            " on stage 31: 2 players, you are P1, input delay 4 ticks (66 ms)\n"),
              std::string::npos)
        << h.output;
    EXPECT_NE(guest.output.find("qv: net: the host started match " + id + "\n"), std::string::npos) << guest.output;
    EXPECT_NE(
        guest.output.find("qv: net: match " + id + " on stage 31: 2 players, you are P2, input delay 4 ticks (66 ms)\n"),
        std::string::npos)
        << guest.output;
    // The other player's body, traced every 30th tick: each frame lies
    // inside its record, and one body's frame moves between two of its lines.
    const auto expectBodyAnimates = [](const std::string &out) {
        const std::regex line("qv: body: P([1-4]) animation 0x([0-9a-f]+) frame ([0-9.]+) of ([0-9]+)\n");
        std::map<std::string, std::set<std::string>> frames;
        for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it) {
            const std::smatch &m = *it;
            EXPECT_GE(std::stod(m[3]), 0.0) << m.str();
            EXPECT_LT(std::stod(m[3]), std::stod(m[4])) << m.str();
            frames[m[1].str() + " " + m[2].str()].insert(m[3]);
        }
        size_t most = 0;
        for (const auto &body : frames) most = std::max(most, body.second.size());
        EXPECT_GE(most, 2u) << "no body's frame moved:\n" << out;
    };
    for (const std::string *out : {&h.output, &guest.output}) {
        EXPECT_NE(out->find("qv: net: lockstep running (first second simulated)\n"), std::string::npos) << *out;
        EXPECT_EQ(out->find("DESYNC"), std::string::npos) << *out;
        EXPECT_EQ(out->find("out of range!"), std::string::npos) << *out;
        expectBodyAnimates(*out);
    }
    // The guest's link is dropped on its goodbye before the match ends,
    // whichever of the net policy (the player left) and lockstep (no more
    // input) ends it first.
    const size_t goodbye = h.output.find("qv: net: lan: Bob left (said goodbye)\n");
    const size_t left = h.output.find("qv: net: Bob left\n");
    const size_t ended = h.output.find("qv: net: leaving match " + id + ": it ends for everyone\n");
    EXPECT_NE(goodbye, std::string::npos) << h.output;
    EXPECT_NE(left, std::string::npos) << h.output;
    EXPECT_NE(ended, std::string::npos) << h.output;
    EXPECT_LT(left, ended);
    EXPECT_EQ(guest.exitCode, 0) << guest.output;
    EXPECT_EQ(h.exitCode, 0) << h.output;
    EXPECT_FALSE(h.timedOut);
#endif
}

// The guest's stage load is held back 20 s (QV_NETLOADDELAY): the host,
// loaded long before, waits for it without giving up, both start the match
// together, and the host's end (QV_NETENDAFTER) brings both back to the room
// in step (rollback on).
TEST_F(NetMatchRun, ASlowLoadingGuestStartsTheMatchWithTheHost) {
#ifndef QV_TESTCART_PATH
    GTEST_SKIP() << "no test cartridge in this build";
#else
    E2eBackgroundRun host = startArenaHost({{"QV_NETENDAFTER", "240"}});
    ASSERT_GE(host.pid, 0);
    std::string hostOutput;
    const unsigned port = waitHostPort(host, "Den", &hostOutput);
    if (port == 0) FAIL() << "the host did not open its room:\n" << hostOutput;

    E2eBackgroundRun guestRun = startArenaGuest(port, {{"QV_NETLOADDELAY", "20000"}});
    ASSERT_GE(guestRun.pid, 0);
    const char *back = "qv: net: back to MULTIPLAYER > ONLINE (the room)";
    const E2eRun guest = e2eFinishProgram(guestRun, back, 400);
    const E2eRun h = e2eFinishProgram(host, back, 300);

    const std::string id = e2eNumberAfter(h.output, "qv: net: leaving match ");
    ASSERT_FALSE(id.empty()) << h.output << "\n--- guest:\n" << guest.output;
    EXPECT_NE(guest.output.find("qv: net: holding the stage load back 20000 ms (QV_NETLOADDELAY)\n"),
              std::string::npos)
        << guest.output;
    // The host waited for the guest's load, past a stall's 15 s, and gave up on nobody.
    EXPECT_NE(h.output.find("qv: net: waiting 15 s for P2 to load the stage\n"), std::string::npos) << h.output;
    const std::string started = "qv: net: every player has loaded the stage (waited ";
    const size_t at = h.output.find(started);
    ASSERT_NE(at, std::string::npos) << h.output;
    EXPECT_GE(atof(h.output.c_str() + at + started.size()), 15.0) << h.output;
    for (const std::string *out : {&h.output, &guest.output}) {
        EXPECT_NE(out->find(started), std::string::npos) << *out;
        EXPECT_EQ(out->find("input - the match ends"), std::string::npos) << *out;
        EXPECT_EQ(out->find("load the stage within"), std::string::npos) << *out;
        EXPECT_NE(out->find("qv: net: lockstep running (first second simulated)\n"), std::string::npos) << *out;
        EXPECT_NE(out->find("qv: net: match " + id + " over after "), std::string::npos) << *out;
        EXPECT_NE(out->find(" 0 desyncs)\n"), std::string::npos) << *out;
        EXPECT_EQ(out->find("DESYNC"), std::string::npos) << *out;
        const std::string over = "qv: net: The match is over - back to the room\n";
        EXPECT_NE(out->find(over), std::string::npos) << *out;
        EXPECT_EQ(out->find(over), out->rfind(over)) << *out;
        EXPECT_NE(out->find(std::string(back) + "\n"), std::string::npos) << *out;
    }
    EXPECT_NE(guest.output.find("qv: net: peer 1 left match " + id + ": it ends\n"), std::string::npos)
        << guest.output;
    EXPECT_EQ(guest.exitCode, 0) << guest.output;
    EXPECT_EQ(h.exitCode, 0) << h.output;
    EXPECT_FALSE(h.timedOut);
    EXPECT_FALSE(guest.timedOut);
#endif
}

} // namespace
