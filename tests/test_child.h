// Child processes for tests, without fork() alone: a process that already
// has threads (the emulator's, a render thread, a watchdog) cannot be copied
// safely, since the copy inherits locks held by threads it does not have. The
// child is a fresh run of the test program instead, limited to the calling
// test, which replays the test up to the same call and takes the child's
// branch there.
#pragma once

#include <sys/types.h>

#include <string>

// Returned in the child for the calls of the test before the one it was
// started for: the caller skips them.
#define TEST_CHILD_ELSEWHERE ((pid_t)-2)

// Parent: starts the child and returns its pid (-1 when it cannot start); the
// child's standard streams go to /dev/null until it redirects them. Child, at
// the same call (counted per test): returns 0; the caller does the child's
// work and ends it with _exit. folder, when not empty, is the parent's
// scratch folder, which the child adopts (testChildFolder) instead of making
// its own.
pid_t testChildStart(const std::string &folder = "");

// Parent: waits for the child at most seconds (0: all the test has left of
// testWaitLimitSec(), and never more than that: testWaitLeftSec(), see
// test_watchdog.h). A child that overstays is killed, and the test fails
// naming it and what it was for. True when the child ended by itself;
// *status as waitpid gives it.
bool testChildWait(pid_t pid, int *status, const char *what, int seconds = 0);

// Reaps a child that was just killed: a blocking waitpid, taken up again
// when a signal interrupts it (a handler without SA_RESTART would otherwise
// leave the child unreaped). The pid, or -1 when it is not a child.
pid_t testReap(pid_t pid, int *status);

// True in a child started by testChildStart (from its start on, before its
// call is reached): a fixture may leave out what only the parent's checks use.
bool testChildIsChild(void);

// In a child: the parent's scratch folder given to testChildStart; else null.
const char *testChildFolder(void);

// False for an environment entry ("NAME=value") a re-run of the test program
// for one test must not inherit: gtest's share of a sharded run (the one
// test would fall in another share, leaving the child nothing to run) and
// this harness's own child variables.
bool testChildInherits(const char *entry);
