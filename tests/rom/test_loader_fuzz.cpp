// Seeded mutation runs over the files the cartridge builder writes: model
// files, stage 57's bg files, collision-tile files and the cartridge's demos,
// each damaged (bit flips, truncations, count, length and offset fields set
// to 0, -1 or huge values) and put through its loader as the game does. A
// run passes when nothing crashes, hangs or (in the sanitizer build) reads
// or writes outside a file's bytes: every damaged file sits in a buffer of
// exactly its size. The driver is rom/fuzz_driver.h; textures and the
// player-data stores have files of their own beside this one.
//
// A longer run with another seed (see the notes in fuzz_driver.h):
//   QV_FUZZ_SEED=1234 QV_FUZZ_ROUNDS=5000 build-asan/tests/qv_tests --gtest_filter='LoaderFuzz*'
#include <gtest/gtest.h>

#include "level/bg_fixture.h"
#include "rom/fuzz_driver.h"
#include "model/model_fixture.h"

#include "input/ramrom_fixture.h"
#include "game/level/stan.h"
#include "game/level/stan_internal.h"
#include "input/input_internal.h"
#include "port_input.h"
#include "port_input_settings.h"
#include "port_joy.h"
#include "romdata.h"
#include "romfile_convert.h"

#include "../../tools/testcart_bgx.h"
#include "../../tools/testcart_levels.h"
#include "../../tools/testcart_models.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = fuzz::Bytes;
using FuzzRng = fuzz::Rng;

// Defaults of the sanitizer stage: about a minute for all loaders together
// under the emulator.
#define FUZZ_MODEL_ROUNDS 300
#define FUZZ_BG_ROUNDS 60
#define FUZZ_STAN_ROUNDS 300
#define FUZZ_DEMO_ROUNDS 120

} // namespace

// ---- model files ----

class LoaderFuzzModels : public ModelCart {};

TEST_F(LoaderFuzzModels, DamagedModelsLoadOrAreRefused) {
    struct Source {
        const char *name;
        Bytes be;
        int switches, textures;
    };
    const Source sources[] = {
        {"PtestmodelZ", tcLevelModel().be, TC_LEVEL_MODEL_SWITCHES, TC_LEVEL_MODEL_TEXTURES},
        {TC_BODY_NAME, tcBodyModel().be, TC_BODY_SWITCHES, TC_BODY_TEXTURES},
        {TC_HEAD_NAME, tcHeadModel().be, TC_HEAD_SWITCHES, TC_HEAD_TEXTURES},
    };
    FuzzRng r(fuzz::seed() ^ 0x4D4F444Cu);
    const int rounds = fuzz::rounds(FUZZ_MODEL_ROUNDS);
    int loaded = 0;
    for (int round = 0; round < rounds; round++) {
        const Source &s = sources[round % 3];
        SCOPED_TRACE(testing::Message() << s.name << " round " << round);
        fuzz::trace("model", round);
        Bytes b = s.be;
        fuzz::mutate(b, r);
        if (fuzz::skip(round)) continue;
        fuzz::Exact file(b);
        ModelFileHeader h = {};
        h.numSwitches = (s16)s.switches;
        h.numtextures = (s16)s.textures;
        fuzz::quiet();
        if (modelFileLoadServedBytes(&h, s.name, file.p, file.n)) {
            loaded++;
            modelCalculateRwDataLen(&h);
            // Every list the loaded tree offers, as drawing would find them.
            ModelNode *node = nullptr;
            Gfx *dl = nullptr;
            for (int i = 0; i < 4096 && modelIterateDisplayLists(&h, &node, &dl); i++) {}
        }
        fuzz::loud();
        // The copies of the lists live on; the file's bytes do not.
        if (round % 50 == 49) newStage();
    }
    // The damage must leave some files usable, or the loaded path went untried.
    EXPECT_GT(loaded, rounds / 20);
}

// ---- bg files ----

class LoaderFuzzBg : public BgTest {};

TEST_F(LoaderFuzzBg, DamagedBgFilesLoadTheirRoomsOrAreRefused) {
    const Bytes sources[] = {tcLevelBgx(TC_BGX_LEVEL).be, tcLevelBgx(TC_BGX_TWO_WAYS).be, tcLevelBgx(TC_BGX_STACK).be};
    FuzzRng r(fuzz::seed() ^ 0x42474247u);
    const int rounds = fuzz::rounds(FUZZ_BG_ROUNDS);
    int withRooms = 0;
    for (int round = 0; round < rounds; round++) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        fuzz::trace("bg", round);
        Bytes b = sources[round % 3];
        fuzz::mutate(b, r);
        if (fuzz::skip(round)) continue;
        fuzz::Exact file(b);
        fuzz::quiet();
        romfileBgForgetConverted();
        romfileBgConvert(file.p, file.n, BGT_FILE_NAME);
        // A 0-byte file is no directory entry to the game: the row keeps no
        // bytes and the stage goes without rooms (a row with bytes and no
        // size is a compiled-in file, whose size the game does not know).
        file_resource_table[index] = {index, BGT_FILE_NAME, file.n ? file.p : nullptr};
        resource_lookup_data_array[index] = {};
        resource_lookup_data_array[index].rom_size = file.n;
        selected_num_players = 1;
        prepareStage(1);
        heap = (u8 *)mempAllocBytesInBank(BGT_HEAP_BYTES, MEMPOOL_STAGE);
        memaReset(heap, BGT_HEAP_BYTES);
        lvlStageLoad(57);
        if (getMaxNumRooms() > 1) withRooms++;
        for (s32 room = 1; room < getMaxNumRooms(); room++) bgLoadRoomModelData(room);
        // A view from room 1 looking along +z, as a frame would set it.
        static Mtxf cam = {{{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {0, 0, -150, 1}}};
        g_CurrentPlayer->worldtocamf = &cam;
        g_CurrentPlayer->prop = nullptr;
        g_CurrentPlayer->curRoomIndex = 1;
        for (int frame = 0; frame < 3; frame++) {
            bgRoomsTickUnload();
            bgRoomVisibilityRelated();
        }
        cleanup_rooms();
        fuzz::loud();
    }
    EXPECT_GT(withRooms, rounds / 20);
}

// ---- collision-tile files ----

TEST(LoaderFuzzStan, DamagedTileFilesBindOrAreRefused) {
    const Bytes sources[] = {tcLevelBgxStan().be, tcLevelStan().be};
    FuzzRng r(fuzz::seed() ^ 0x5354414Eu);
    const int rounds = fuzz::rounds(FUZZ_STAN_ROUNDS);
    for (int round = 0; round < rounds; round++) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        fuzz::trace("stan", round);
        Bytes b = sources[round % 2];
        fuzz::mutate(b, r);
        if (fuzz::skip(round)) continue;
        fuzz::Exact file(b);
        fuzz::quiet();
        if (file.n >= 12 && romfileStanConvert(file.p, file.n, "TfuzzZ", nullptr)) {
            StandFile *f = (StandFile *)file.p;
            const u8 *first = (const u8 *)f->ptr_firstroom;
            if (first >= file.p + 12 && first < file.p + file.n) {
                stanBindFileWithin(f, file.p + file.n, true);
                s16 lo[3], hi[3];
                for (s32 room = 0; room < 8; room++) stanGetRoomBounds(room, lo, hi);
                stanIndexedRoomCount();
            }
        }
        stanLoadFile(nullptr);
        fuzz::loud();
    }
}

// ---- demos ----

class LoaderFuzzDemos : public RamromFixture {};

TEST_F(LoaderFuzzDemos, DamagedDemosPlayOrAreRefused) {
    Bytes image(ROM_MIN_SIZE, 0);
    FILE *img = fopen(QV_TESTCART_PATH, "rb");
    if (!img) GTEST_SKIP() << "no test cartridge at " << QV_TESTCART_PATH;
    const size_t got = fread(image.data(), 1, image.size(), img);
    fclose(img);
    ASSERT_EQ(got, image.size());
    fuzz::quiet();
    romdataApplyTablesTo(image.data(), (uint32_t)image.size());
    fuzz::loud();
    // The cartridge's demos as the table serves them.
    std::vector<Bytes> demos;
    for (s32 i = 0; i < RAMROM_DEMO_COUNT; i++) {
        const u8 *d = portRamromFdata(i);
        if (d && ramrom_table[i].size) demos.emplace_back(d, d + ramrom_table[i].size);
    }
    portRamromTableReset();
    ASSERT_FALSE(demos.empty());
    FuzzRng r(fuzz::seed() ^ 0x44454D4Fu);
    const int rounds = fuzz::rounds(FUZZ_DEMO_ROUNDS);
    for (int round = 0; round < rounds; round++) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        fuzz::trace("demo", round);
        Bytes b = demos[(size_t)round % demos.size()];
        fuzz::mutate(b, r);
        if (fuzz::skip(round)) continue;
        fuzz::Exact file(b);
        fuzz::quiet();
        clear_ramrom_block_buffer_heading_ptrs();
        if (replay_recorded_ramrom_at_address(file.p, file.n)) {
            test_if_recording_demos_this_stage_load(33, 0);
            for (int t = 0; t < 40 && get_is_ramrom_flag(); t++) {
                iterate_ramrom_entries_handle_camera_out();
                joyConsumeSamplesWrapper();
                if (jarnviewGetCameraMode() == CAMERAMODE_FADE_TO_TITLE) break;
            }
        }
        stop_demo_playback();
        clear_ramrom_block_buffer_heading_ptrs();
        jarnviewSetCameraMode(0);
        g_ramromPlayBackFlag = 0;
        g_GlobalTimer = 0;
        fuzz::loud();
    }
}

#undef FUZZ_MODEL_ROUNDS
#undef FUZZ_BG_ROUNDS
#undef FUZZ_STAN_ROUNDS
#undef FUZZ_DEMO_ROUNDS
