// The test program's watchdog. A test that never ends would hold its whole
// process until an outer limit killed it, and a brief log names no test that
// is still running. So every process of the test program (the runs of one
// test each, the shuffled runs of many, and the children tests start) arms an
// alarm at each test's start. A test that runs past the limit is named on
// standard error with the stacks of the process's threads and the child
// processes it waits for, and the process ends (exit status 97).
//
//   QVTEST_WATCHDOG_SEC=n   the limit in seconds; 0 turns the watchdog off
//
// A child of the test program reports a little earlier than the process
// that started it, so a hang inside a death test's child ends the child with
// its report, and the parent's test fails with that report in its message.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

// The exit status of a process the watchdog ended.
#define TEST_WATCHDOG_EXIT 97

// True when this machine runs 32-bit programs through the i386 emulator.
bool testEmulated(void);
// Seconds a test may run before the watchdog ends its process: four minutes,
// nine under the emulator (QVTEST_WATCHDOG_SEC chooses another).
int testWatchdogLimitSec(void);
// Seconds one wait inside a test is given (a child process, a run of the
// program, a thread): three quarters of the watchdog's limit, so the wait's
// own failure names what it waited for before the watchdog ends the process.
int testWaitLimitSec(void);

// What is left of testWaitLimitSec() for the running test, counted from
// its start (at least one second; the whole limit outside a test). The waits
// a test makes one after another share it, so ten waits each bounded alone
// cannot add up past the watchdog's limit: the wait that finds it spent
// fails the test naming what it waited for, and the process goes on.
int testWaitLeftSec(void);

// Ends the process as the watchdog does, now: names the running test and
// what it waited for, with the stacks. For a wait a test cannot give up
// (a thread still using the test's variables).
[[noreturn]] void testWatchdogEnd(const std::string &what);

// A test's own thread, joined within testWaitLimitSec(): one that has not
// ended by then ends the process through testWatchdogEnd, named by what.
class TestThread {
  public:
    template <typename F>
    explicit TestThread(F &&body) : done_(std::make_shared<Done>()) {
        std::shared_ptr<Done> done = done_;
        thread_ = std::thread([done, body = std::forward<F>(body)]() mutable {
            body();
            std::lock_guard<std::mutex> lk(done->mu);
            done->ended = true;
            done->cv.notify_all();
        });
    }
    TestThread(const TestThread &) = delete;
    TestThread &operator=(const TestThread &) = delete;
    void join(const char *what);

  private:
    struct Done {
        std::mutex mu;
        std::condition_variable cv;
        bool ended = false;
    };
    std::shared_ptr<Done> done_;
    std::thread thread_;
};
