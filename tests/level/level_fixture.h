// A stage for the level module's tests: banks, frame memory and the players
// set up as the stage loop does, the call trace recording, and the
// switches and match settings the tests change put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include "console/gbi.h"
#include "core/memp_fixture.h"
#include "core/view_fixture.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

struct bg_room_data;

// A room table of count rooms at the origin put in place of the stage's (the
// unit tests' stage 57 has no bg file), then the stage's put back.
class ScopedRoomTable {
public:
    explicit ScopedRoomTable(int count);
    ~ScopedRoomTable();
    ScopedRoomTable(const ScopedRoomTable &) = delete;
    ScopedRoomTable &operator=(const ScopedRoomTable &) = delete;

private:
    std::vector<uint8_t> rooms;
    bg_room_data *savedTable;
    int savedMax;
};

// The test cartridge's files and tables, attached as an accepted image
// attaches them, for a test's lifetime: the program's texture and demo
// tables stay as they were, and at the end the image's tables are dropped
// and the file table is put back. loaded() is false without a cartridge or
// when its file table does not parse.
class ScopedTestCartridge {
public:
    ScopedTestCartridge();
    ~ScopedTestCartridge();
    ScopedTestCartridge(const ScopedTestCartridge &) = delete;
    ScopedTestCartridge &operator=(const ScopedTestCartridge &) = delete;
    bool loaded() const { return parsed; }

    std::vector<uint8_t> image;
    std::string log; // what attaching wrote to standard error

private:
    bool parsed = false;
    std::vector<uint8_t> files, lookups;
    int fileRows = 0;
};

// In a test body: the test cartridge attached as cart for the rest of the
// test, or the test skipped when the build or the machine has none.
#ifdef QV_TESTCART_PATH
#define LEVEL_NEEDS_TEST_CART()                                                                              \
    ScopedTestCartridge cart;                                                                                \
    if (cart.image.empty()) GTEST_SKIP() << "no test cartridge";                                             \
    ASSERT_TRUE(cart.loaded()) << cart.log
#else
#define LEVEL_NEEDS_TEST_CART() GTEST_SKIP() << "no test cartridge in this build"
#endif

class LevelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Sets up the banks, frame memory and players for a stage, then loads it.
    void load(int stage, int players);

public:
    // Banks, players and frame memory as the stage loop sets them up before a
    // load (0 players: the front end's one full-screen record).
    static void prepareStage(int players);
    // The calls noted since the trace began.
    static std::vector<std::string> trace(void);
    // Index of the first call of name in the trace (-1 when absent).
    static int at(const std::vector<std::string> &t, const char *name);
    // The names appear in the trace in this order (each at its first call).
    static void expectOrder(const std::vector<std::string> &t, std::initializer_list<const char *> names);

protected:
    void setEnv(const char *name, const char *value);
    // What fn writes to the stream fd (1 or 2).
    static std::string captured(int fd, const std::function<void()> &fn);

private:
    std::vector<std::string> envSet;
    TestBanks banks;
    SavedViews views;
};
