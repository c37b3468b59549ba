// Seeded mutation runs over the files the cartridge builder writes: model
// files, stage 57's bg files, collision-tile files and the cartridge's demos,
// each damaged (bit flips, truncations, count, length and offset fields set
// to 0, -1 or huge values) and put through its loader as the game does. A
// run passes when nothing crashes, hangs or (in the sanitizer build) reads
// or writes outside a file's bytes: every damaged file sits in a buffer of
// exactly its size.
//
// The seed and the number of rounds come from QV_FUZZ_SEED and
// QV_FUZZ_ROUNDS (rounds per loader); the defaults are the short fixed run
// of the sanitizer stage. A longer run with another seed (see the test notes
// in docs/ARCHITECTURE.md):
//   QV_FUZZ_SEED=1234 QV_FUZZ_ROUNDS=5000 build-asan/tests/qv_tests --gtest_filter='LoaderFuzz*'
#include <gtest/gtest.h>

#include "level/bg_fixture.h"
#include "rom/damage_rng.h"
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

using Bytes = std::vector<uint8_t>;

// Defaults of the sanitizer stage: about a minute for all loaders together
// under the emulator.
#define FUZZ_DEFAULT_SEED 0x5EEDu
#define FUZZ_MODEL_ROUNDS 300
#define FUZZ_BG_ROUNDS 60
#define FUZZ_STAN_ROUNDS 300
#define FUZZ_DEMO_ROUNDS 120

uint32_t fuzzSeed(void) {
    const char *s = getenv("QV_FUZZ_SEED");
    return s && *s ? (uint32_t)strtoul(s, nullptr, 0) : FUZZ_DEFAULT_SEED;
}

int fuzzRounds(int fallback) {
    const char *s = getenv("QV_FUZZ_ROUNDS");
    const long n = s && *s ? strtol(s, nullptr, 0) : 0;
    return n > 0 ? (int)n : fallback;
}

using FuzzRng = DamageRng;

void putBe32(uint8_t *p, uint32_t v) {
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}

// One to eight changes: bit flips, a truncation, and 32- or 16-bit fields
// set to 0, -1, the largest or smallest signed value, a huge random value,
// or an offset into (or just past) the file in the segment forms the files
// use (segment 5 for models, 0x0F for bg files).
void mutate(Bytes &b, FuzzRng &r) {
    const int changes = 1 + (int)r.below(8);
    for (int i = 0; i < changes && !b.empty(); i++) {
        const uint32_t n = (uint32_t)b.size();
        const uint32_t at = r.below(n), word = at & ~3u, half = at & ~1u;
        switch (r.below(8)) {
        case 0:
        case 1: b[at] ^= (uint8_t)(1u << r.below(8)); break;
        case 2:
            if (r.below(4) == 0) b.resize(r.below(n + 1));
            break;
        case 3:
        case 4: {
            static const uint32_t kWords[] = {0u, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x00010000u, 0xFFFF8000u};
            if (word + 4 <= n) putBe32(&b[word], kWords[r.below(6)]);
            break;
        }
        case 5:
            if (word + 4 <= n) putBe32(&b[word], (r.below(2) ? 0x05000000u : 0x0F000000u) | r.below(n + 64));
            break;
        case 6:
            if (word + 4 <= n) putBe32(&b[word], r.next());
            break;
        default: {
            static const uint16_t kHalves[] = {0, 0xFFFF, 0x7FFF, 0x8000};
            if (half + 2 <= n) {
                const uint16_t v = kHalves[r.below(4)];
                b[half] = (uint8_t)(v >> 8);
                b[half + 1] = (uint8_t)v;
            }
            break;
        }
        }
    }
}

// The damaged bytes in a heap block of exactly their size.
struct Exact {
    uint8_t *p;
    uint32_t n;
    explicit Exact(const Bytes &b) : p((uint8_t *)malloc(b.empty() ? 1 : b.size())), n((uint32_t)b.size()) {
        if (!b.empty()) memcpy(p, b.data(), b.size());
    }
    ~Exact() { free(p); }
    Exact(const Exact &) = delete;
    Exact &operator=(const Exact &) = delete;
};

// QV_FUZZ_TRACE names each round on standard error before it runs, so the
// round that ends a long run is known.
void fuzzTrace(const char *loader, int round) {
    static int on = -1;
    if (on < 0) on = getenv("QV_FUZZ_TRACE") != nullptr;
    if (on) fprintf(stderr, "fuzz %s round %d\n", loader, round);
}

// QV_FUZZ_ONLY=n runs round n alone (the damage of the rounds before it is
// still drawn, so it is the same file) with its log lines shown.
int fuzzOnly(void) {
    const char *s = getenv("QV_FUZZ_ONLY");
    return s && *s ? (int)strtol(s, nullptr, 0) : -1;
}
bool fuzzSkip(int round) { return fuzzOnly() >= 0 && round != fuzzOnly(); }

void quiet(void) {
    if (fuzzOnly() >= 0) return;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
}
void loud(void) {
    if (fuzzOnly() >= 0) return;
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
}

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
    FuzzRng r(fuzzSeed() ^ 0x4D4F444Cu);
    const int rounds = fuzzRounds(FUZZ_MODEL_ROUNDS);
    int loaded = 0;
    for (int round = 0; round < rounds; round++) {
        const Source &s = sources[round % 3];
        SCOPED_TRACE(testing::Message() << s.name << " round " << round);
        fuzzTrace("model", round);
        Bytes b = s.be;
        mutate(b, r);
        if (fuzzSkip(round)) continue;
        Exact file(b);
        ModelFileHeader h = {};
        h.numSwitches = (s16)s.switches;
        h.numtextures = (s16)s.textures;
        quiet();
        if (modelFileLoadServedBytes(&h, s.name, file.p, file.n)) {
            loaded++;
            modelCalculateRwDataLen(&h);
            // Every list the loaded tree offers, as drawing would find them.
            ModelNode *node = nullptr;
            Gfx *dl = nullptr;
            for (int i = 0; i < 4096 && modelIterateDisplayLists(&h, &node, &dl); i++) {}
        }
        loud();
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
    FuzzRng r(fuzzSeed() ^ 0x42474247u);
    const int rounds = fuzzRounds(FUZZ_BG_ROUNDS);
    int withRooms = 0;
    for (int round = 0; round < rounds; round++) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        fuzzTrace("bg", round);
        Bytes b = sources[round % 3];
        mutate(b, r);
        if (fuzzSkip(round)) continue;
        Exact file(b);
        quiet();
        romfileBgForgetConverted();
        romfileBgConvert(file.p, file.n, BGT_FILE_NAME);
        file_resource_table[index] = {index, BGT_FILE_NAME, file.p};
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
        loud();
    }
    EXPECT_GT(withRooms, rounds / 20);
}

// ---- collision-tile files ----

TEST(LoaderFuzzStan, DamagedTileFilesBindOrAreRefused) {
    const Bytes sources[] = {tcLevelBgxStan().be, tcLevelStan().be};
    FuzzRng r(fuzzSeed() ^ 0x5354414Eu);
    const int rounds = fuzzRounds(FUZZ_STAN_ROUNDS);
    for (int round = 0; round < rounds; round++) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        fuzzTrace("stan", round);
        Bytes b = sources[round % 2];
        mutate(b, r);
        if (fuzzSkip(round)) continue;
        Exact file(b);
        quiet();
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
        loud();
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
    quiet();
    romdataApplyTablesTo(image.data(), (uint32_t)image.size());
    loud();
    // The cartridge's demos as the table serves them.
    std::vector<Bytes> demos;
    for (s32 i = 0; i < RAMROM_DEMO_COUNT; i++) {
        const u8 *d = portRamromFdata(i);
        if (d && ramrom_table[i].size) demos.emplace_back(d, d + ramrom_table[i].size);
    }
    portRamromTableReset();
    ASSERT_FALSE(demos.empty());
    FuzzRng r(fuzzSeed() ^ 0x44454D4Fu);
    const int rounds = fuzzRounds(FUZZ_DEMO_ROUNDS);
    for (int round = 0; round < rounds; round++) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        fuzzTrace("demo", round);
        Bytes b = demos[(size_t)round % demos.size()];
        mutate(b, r);
        if (fuzzSkip(round)) continue;
        Exact file(b);
        quiet();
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
        loud();
    }
}
