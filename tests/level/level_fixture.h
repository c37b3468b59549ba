// A stage for the level module's tests: banks, frame memory and the players
// set up as the stage loop does, the stand-in call log recording, and the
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
    // The stand-in calls noted since the trace began.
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
