#include "level/level_fixture.h"

#include "game/prop/prop.h"
#include "game/chr/chrbody.h"

#include "deb.h"
#include "game/core/frametiming.h"
#include "game/core/viewport.h"
#include "game/files/file.h"
#include "game/input/ramrom.h"
#include "game/level/bg.h"
#include "game/level/fog.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/level/lvl_internal.h"
#include "game/menu/lang.h"
#include "game/menu/menu.h"
#include "game/menu/text.h"
#include "game/model/image.h"
#include "game/player/cheat.h"
#include "game/player/player.h"
#include "game/prop/objective.h"
#include "port_net.h"
#include "port_settings.h"
#include "romdata.h"
#include "snd.h"
// The match-settings cheat rows are set as a loaded settings file sets them.
#include "settings/settings_internal.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include <string.h>

// The built-in environment tables as the program starts (copied before
// main; the tables are constant-initialised): a test that applied a
// cartridge's tables, or a broken image's, leaves them served from it.
static const std::vector<EnvironmentRecord> sEnvAtStart(fog_tables, fog_tables + FOG_TABLE_RECORDS);
static const std::vector<EnvironmentFoglessRecord> sSkyAtStart(fog_tables2, fog_tables2 + FOG_TABLE2_RECORDS);

void LevelTest::SetUp() {
    memcpy(fog_tables, sEnvAtStart.data(), sizeof fog_tables);
    memcpy(fog_tables2, sSkyAtStart.data(), sizeof fog_tables2);
    portNetSetMatchActive(0);
    // Sounds an earlier test left playing would be counted by this one's unload.
    portSndKillAllSfx(nullptr);
    viInitVideoSettings();
    debCallTraceBegin();
}

void LevelTest::TearDown() {
    debCallTraceEnd();
    // The stage's characters and loaded body files lie in its bank too.
    init_guards();
    chrBodyTableForget();
    // The stage's prop lists lie in its bank, which goes with the test.
    propsResetForTest();
    objectivesResetForTest();
    // So do its portal records: no later test may walk them.
    g_BgPortals = nullptr;
    // And its fonts and text bank.
    textResetForTest();
    langResetForTest();
    // Nor may a later test measure in the stage's units.
    bgSetLevelScale(1.0f);
    setLevelScale(1.0f);
    for (const std::string &name : envSet) unsetenv(name.c_str());
    selected_num_players = 1;
    scenario = 0;
    port_mp_lim[0] = port_mp_lim[1] = port_mp_lim[2] = port_mp_teams_on = 0;
    memset(port_mp_team, 0, sizeof port_mp_team);
    // A match's end leaves the match paused and the controls locked.
    portMpWatchResetForTest();
    lvlSetControlsLockedFlag(0);
    memset(g_CheatActivated, 0, sizeof g_CheatActivated);
    g_AppendCheatSinglePlayer = 0;
    cheatDisableAllCheats();
    initCheatTextBuffer();
    memset(s_CfgMpCheats, 0, sizeof s_CfgMpCheats);
    speedgraphframes = 1;
    portTickDelta = 1.0f;
    lvlSetSelectedDifficulty(0);
    portNetSetMatchActive(0);
    zbufDeallocate();
}

void LevelTest::prepareStage(int players) { lvlTestPrepareStage(players); }

void LevelTest::load(int stage, int players) {
    selected_num_players = players;
    prepareStage(stage == LEVEL_FRONT_END ? 0 : players);
    lvlStageLoad(stage);
}

std::vector<std::string> LevelTest::trace(void) {
    std::vector<std::string> t;
    for (int i = 0; i < debCallTraceCount(); i++) t.push_back(debCallTraceAt(i));
    return t;
}

int LevelTest::at(const std::vector<std::string> &t, const char *name) {
    for (size_t i = 0; i < t.size(); i++) {
        if (t[i] == name) return (int)i;
    }
    return -1;
}

void LevelTest::expectOrder(const std::vector<std::string> &t, std::initializer_list<const char *> names) {
    int last = -1;
    for (const char *name : names) {
        int i = at(t, name);
        ASSERT_GT(i, last) << name;
        last = i;
    }
}

void LevelTest::setEnv(const char *name, const char *value) {
    setenv(name, value, 1);
    envSet.push_back(name);
}

std::string LevelTest::captured(int fd, const std::function<void()> &fn) {
    fflush(stdout);
    fflush(stderr);
    FILE *tmp = tmpfile();
    if (!tmp) return "";
    int saved = dup(fd);
    dup2(fileno(tmp), fd);
    fn();
    fflush(stdout);
    fflush(stderr);
    dup2(saved, fd);
    close(saved);
    std::string out;
    rewind(tmp);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, tmp)) > 0) out.append(buf, n);
    fclose(tmp);
    return out;
}

ScopedTestCartridge::ScopedTestCartridge()
    : files((const uint8_t *)file_resource_table, (const uint8_t *)file_resource_table + sizeof file_resource_table),
      lookups((const uint8_t *)resource_lookup_data_array,
              (const uint8_t *)resource_lookup_data_array + sizeof resource_lookup_data_array),
      fileRows(file_entry_max) {
    FILE *f = fopen(QV_TESTCART_PATH, "rb");
    if (!f) return;
    image.assign(ROM_MIN_SIZE, 0);
    const bool whole = fread(image.data(), 1, image.size(), f) == image.size();
    fclose(f);
    if (!whole) return;
    std::vector<image_entry> textures(g_Textures, g_Textures + IMAGE_ENTRY_ROWS);
    std::vector<ramrom_struct> demos(ramrom_table, ramrom_table + RAMROM_DEMO_COUNT + 1);
    testing::internal::CaptureStderr();
    uint32_t cdataSize = 0;
    uint8_t *cdata = romdataCdataInflate(image.data(), (uint32_t)image.size(), &cdataSize);
    parsed = cdata && romdataFileTableParse(cdata, cdataSize, image.data(), (uint32_t)image.size());
    if (parsed) {
        romdataApplyTablesTo(image.data(), (uint32_t)image.size());
        obInit();
    }
    fflush(stderr);
    log = testing::internal::GetCapturedStderr();
    // Applying the image's tables rewrites these too.
    memcpy(g_Textures, textures.data(), sizeof g_Textures);
    memcpy(ramrom_table, demos.data(), sizeof ramrom_table);
}

ScopedTestCartridge::~ScopedTestCartridge() {
    romdataTablesReset();
    // The demo table points into the image that goes with this object.
    portRamromTableReset();
    memcpy(file_resource_table, files.data(), sizeof file_resource_table);
    memcpy(resource_lookup_data_array, lookups.data(), sizeof resource_lookup_data_array);
    file_entry_max = fileRows;
}

ScopedRoomTable::ScopedRoomTable(int count)
    : rooms((size_t)count * sizeof(bg_room_data), 0), savedTable(g_BgRoomTable), savedMax(g_MaxNumRooms) {
    g_BgRoomTable = (bg_room_data *)rooms.data();
    g_MaxNumRooms = count;
}

ScopedRoomTable::~ScopedRoomTable() {
    g_BgRoomTable = savedTable;
    g_MaxNumRooms = savedMax;
}
