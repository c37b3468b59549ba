// A run of the program in the background, for a test that needs two at once
// (netplay's rooms): started as e2eRunProgramWithoutDisplay starts it, its
// output going to a file in its folder.
#pragma once

#include "e2e/e2e_util.h"
#include "net/net_test_util.h"

#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

// The run is its owner's: one still going when its owner is done with it
// (a check failed and ended the test, a wait gave up) is killed and reaped
// then, so no run outlives its test.
struct E2eBackgroundRun {
    pid_t pid = -1; // -1 when it could not start, or once finished
    std::string dir, outPath;
    E2eEnv env;
    struct timespec start = {};

    E2eBackgroundRun() = default;
    E2eBackgroundRun(E2eBackgroundRun &&other) noexcept;
    E2eBackgroundRun &operator=(E2eBackgroundRun &&other) noexcept;
    E2eBackgroundRun(const E2eBackgroundRun &) = delete;
    E2eBackgroundRun &operator=(const E2eBackgroundRun &) = delete;
    ~E2eBackgroundRun();
};

E2eBackgroundRun e2eStartProgramWithoutDisplay(const std::string &dir, const std::vector<std::string> &args,
                                               const E2eEnv &env);
// The same with an X server of its own, for a run that shows the game.
E2eBackgroundRun e2eStartProgram(const std::string &dir, const std::vector<std::string> &args, const E2eEnv &env);
// The first whole line of the run's output that holds text, once it is
// there; "" when the run ends or timeoutSec passes first.
std::string e2eWaitForLine(const E2eBackgroundRun &run, const char *text, int timeoutSec);
// Waits for the run's end (asking it to quit once stopText appears in its
// output, when not empty) and collects it as e2eRunProgram does.
E2eRun e2eFinishProgram(E2eBackgroundRun &run, const std::string &stopText, int timeoutSec = 540);

// Two programs on the LAN ports: the test holds the ports' lock for its whole
// run (the LAN tests take turns) and removes the guest's folder afterwards.
// The host takes the first free port (a game hosting a room on this machine
// holds one); the test skips, naming the holders, when the lock stays taken
// or no port is free.
// Neither program's picture is read: both open the smallest window, as the
// software GL driver's time for a full-screen one held each frame of a
// match for a fifth of a second under the emulator, and lockstep paces both
// programs to the slower one.
class E2eLanPairTest : public E2eCartTest {
  protected:
    void SetUp() override {
        std::string busy;
        lockFd = netTestLockLanPorts(&busy);
        if (lockFd < 0 && !busy.empty()) GTEST_SKIP() << busy;
        ASSERT_GE(lockFd, 0);
        if (netTestFreeLanPorts(&busy).empty()) GTEST_SKIP() << "no LAN port is free: " << busy;
        cartSetUp(false, E2E_TINY_WINDOW_INI);
    }
    void TearDown() override {
        if (!guestDir.empty()) e2eRemoveDir(guestDir);
        E2eCartTest::TearDown();
        if (lockFd >= 0) close(lockFd);
    }
    // Waits for the host's line for its room and reads the room's UDP port;
    // 0 when none came (the host is then ended, *output holds what it printed).
    static unsigned waitHostPort(E2eBackgroundRun &host, const std::string &room, std::string *output) {
        const std::string hosting =
            e2eWaitForLine(host, ("qv: net: lan: hosting \"" + room + "\" on UDP port ").c_str(), 300);
        unsigned port = 0;
        const size_t at = hosting.find("UDP port ");
        if (at != std::string::npos) sscanf(hosting.c_str() + at, "UDP port %u", &port);
        if (port == 0) *output = e2eFinishProgram(host, "", 5).output;
        return port;
    }
    // Starts the guest in a folder of its own, joining the host's room on
    // loopback and readying itself ("net auto"); pid -1 when it cannot start.
    E2eBackgroundRun startGuest(const std::string &cart, unsigned port, E2eEnv env) {
        if (!makeGuestDir()) return E2eBackgroundRun{};
        env.push_back({"QV_CONCMD", "net join 127.0.0.1:" + std::to_string(port) + ";net auto"});
        return e2eStartProgram(guestDir, {cart}, env);
    }
    // The guest's program folder, with the host's window settings; false
    // when it cannot be made.
    bool makeGuestDir(void) {
        guestDir = e2eMakeProgramDir();
        if (guestDir.empty()) return false;
        e2eWriteFile(guestDir + "/qvmp.ini", E2E_TINY_WINDOW_INI);
        return true;
    }
#ifdef QV_TESTCART_PATH
    // The match the net runs play: Ann hosts "Den" on the test cartridge and
    // starts the arena of its match file for two players on her own; `extra`
    // adds the run's own switches. The arena's match file is written first.
    E2eBackgroundRun startArenaHost(const E2eEnv &extra) {
        mkdir((dir + "/Data").c_str(), 0755);
        mkdir((dir + "/Data/MatchSettings").c_str(), 0755);
        e2eWriteFile(dir + "/Data/MatchSettings/arena.qvmp", "[mpsettings]\nlevel=2\n");
        E2eEnv env = {{"QV_NETNAME", "Ann"}, {"QV_MENU", "f,1"}, {"QV_MPSET", "arena"},
                      {"QV_CONCMD", "net host Den;net auto 2"}, {"QV_FRAMES", "30000"}, {"QV_WARPCLOCK", "0"}};
        env.insert(env.end(), extra.begin(), extra.end());
        return e2eStartProgram(dir, {QV_TESTCART_PATH}, env);
    }
    // Bob joins that room on `port` and readies himself, with the run's own switches.
    E2eBackgroundRun startArenaGuest(unsigned port, const E2eEnv &extra) {
        E2eEnv env = {{"QV_NETNAME", "Bob"}, {"QV_MENU", "f,1"}, {"QV_FRAMES", "30000"}, {"QV_WARPCLOCK", "0"}};
        env.insert(env.end(), extra.begin(), extra.end());
        return startGuest(QV_TESTCART_PATH, port, env);
    }
#endif
    int lockFd = -1;
    std::string guestDir;
};
