// Stage 57's bg file and its variants loaded as the stage loop loads them,
// for the room loading, visibility and drawing tests.
#pragma once

#include "level/level_fixture.h"

#include "game/files/file.h"
#include "game/level/bg.h"
#include "game/level/lvl.h"
#include "game/level/roomaudit.h"
#include "game/menu/menu.h"
#include "mema.h"
#include "memp.h"

#include "../../tools/testcart_bgx.h"

#include <string.h>

#include <map>
#include <vector>

#define BGT_HEAP_BYTES (256 * 1024)
#define BGT_FILE_NAME "bg/bgx.seg"

class BgTest : public LevelTest {
  protected:
    // The unit tests run without a loaded image: the stage's bg file gets a
    // row of its own holding the file as the converter leaves it.
    void SetUp() override {
        LevelTest::SetUp();
        savedMax = file_entry_max;
        // A cartridge an earlier test loaded may already name the file: its
        // row is borrowed, so the load finds the file given here.
        index = 0;
        for (s32 i = 1; i < file_entry_max && i < FILE_TABLE_ROWS && !index; i++) {
            const char *name = file_resource_table[i].filename;
            if (name && strcmp(name, BGT_FILE_NAME) == 0) index = i;
        }
        // Misses of earlier tests take rows too; a full table lends its last
        // row (saved and given back like any other).
        if (!index) index = file_entry_max < FILE_TABLE_ROWS ? file_entry_max++ : FILE_TABLE_ROWS - 1;
        savedRow = file_resource_table[index];
        savedLookup = resource_lookup_data_array[index];
    }
    void TearDown() override {
        cleanup_rooms();
        file_resource_table[index] = savedRow;
        resource_lookup_data_array[index] = savedLookup;
        file_entry_max = savedMax;
        LevelTest::TearDown();
        // The switches a test set are gone again at their next read.
        bgVisSwitchesResetForTest();
        bgLoadSwitchesResetForTest();
        portRoomAuditResetForTest();
    }
    void setFile(TcBgxVariant v) {
        file_resource_table[index] = {index, BGT_FILE_NAME, variantFile(v)};
        resource_lookup_data_array[index] = {};
    }
    // A variant's converted bytes, once per run in memory of its own (a load
    // resolves its offsets in place).
    static u8 *variantFile(TcBgxVariant v) {
        static std::map<int, std::vector<uint8_t>> files;
        auto it = files.find(v);
        if (it == files.end()) it = files.emplace(v, tcLevelBgx(v).native).first;
        return it->second.data();
    }
    // Loads stage 57 with a fresh stage heap.
    void loadBgx(TcBgxVariant v = TC_BGX_LEVEL, s32 players = 1) {
        setFile(v);
        selected_num_players = players;
        prepareStage(players);
        heap = (u8 *)mempAllocBytesInBank(BGT_HEAP_BYTES, MEMPOOL_STAGE);
        memaReset(heap, BGT_HEAP_BYTES);
        lvlStageLoad(57);
    }
    s32 index = 0, savedMax = 0;
    fileentry savedRow = {};
    resource_lookup_data_entry savedLookup = {};
    u8 *heap = nullptr;
};
