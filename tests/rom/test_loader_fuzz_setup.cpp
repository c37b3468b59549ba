// Seeded mutation runs over every setup file the cartridge builder writes:
// each damaged by the loader fuzz driver (rom/fuzz_driver.h), converted as
// the ROM layer converts it, loaded into its stage in place of the stage's
// own, and its guards' lists and moves ticked. A run passes when nothing
// crashes, hangs or (in the sanitizer build) reads or writes outside a
// file's bytes: every damaged file sits in a buffer of exactly its size.
//
// A longer run with another seed (see the test notes in docs/ARCHITECTURE.md):
//   QV_FUZZ_SEED=1234 QV_FUZZ_ROUNDS=5000 build-asan/tests/qv_tests --gtest_filter='LoaderFuzzSetup.*'
#include "level/level_fixture.h"
#include "rom/fuzz_driver.h"

#include "game/chr/chr.h"
#include "game/chr/chraction.h"
#include "game/prop/setup.h"
#include "romfile_convert.h"

#include "../../tools/testcart_arena.h"
#include "../../tools/testcart_levels.h"

#include <memory>
#include <vector>

namespace {

// The default of the sanitizer stage: rounds over all setups together.
#define FUZZ_SETUP_ROUNDS 200
// Level ticks each damaged stage runs.
#define FUZZ_SETUP_TICKS 4

class LoaderFuzzSetup : public LevelTest {};

struct SetupSource {
    int stage, players;
    const char *name; // the file's name, for the conversion's lines
    fuzz::Bytes be;
};

TEST_F(LoaderFuzzSetup, DamagedSetupsLoadTheirStageOrAreRefused) {
    LEVEL_NEEDS_TEST_CART();
    // Every setup of the builder, each on a stage whose floors it was made
    // for (the test level's setup on stage 33's).
    const SetupSource sources[] = {
        {33, 1, "UsetupdamZ", tcLevelDamSetup().be},     {33, 1, "UsetuptestZ", tcLevelSetup().be},
        {31, 1, "UsetuprefZ", tcLevelRefSetup().be},     {31, 2, "Ump_setuprefZ", tcLevelArenaSetup().be},
        {44, 1, "UsetupeldZ", tcLevelArmedSetup().be},   {47, 1, "UsetuplueZ", tcLevelIntroSetup().be},
        {45, 1, "UsetupimpZ", tcLevelMechSetup().be},    {30, 1, "UsetupdepoZ", tcLevelAiRunSetup().be},
        {34, 1, "UsetuparkZ", tcLevelCombatSetup().be},  {32, 1, "UsetupcrypZ", tcLevelPickupSetup().be},
    };
    const int nsources = (int)(sizeof sources / sizeof sources[0]);
    fuzz::Rng r(fuzz::seed() ^ 0x53455455u);
    const int rounds = fuzz::rounds(FUZZ_SETUP_ROUNDS);
    // The file of the last load lives on until the next stage is loaded:
    // its records are the objects, its lists the guards'.
    std::unique_ptr<fuzz::Exact> live;
    int withGuards = 0;
    for (int round = 0; round < rounds; round++) {
        const SetupSource &s = sources[round % nsources];
        SCOPED_TRACE(testing::Message() << s.name << " round " << round);
        fuzz::trace("setup", round);
        fuzz::Bytes b = s.be;
        fuzz::mutate(b, r);
        if (fuzz::skip(round)) continue;
        std::unique_ptr<fuzz::Exact> file(new fuzz::Exact(b));
        fuzz::quiet();
        load(s.stage, s.players);
        live.reset();
        romfileSetupConvert(file->p, file->n, s.name, nullptr);
        setupLoadFromMemory(s.stage, file->p, file->n);
        bool guards = false;
        for (int t = 0; t < FUZZ_SETUP_TICKS; t++) {
            chrlvAllChrTick();
            for (s32 i = 0; i < g_NumChrSlots; i++) {
                if (!g_ChrSlots[i].model) continue;
                guards = true;
                chrTick(g_ChrSlots[i].prop);
            }
        }
        withGuards += guards;
        live = std::move(file);
        fuzz::loud();
    }
    // A fresh stage before the last file goes.
    fuzz::quiet();
    load(33, 1);
    fuzz::loud();
    live.reset();
    // The damage must leave some stages with guards, or the ticks went untried.
    EXPECT_GT(withGuards, rounds / 20);
}

} // namespace

#undef FUZZ_SETUP_ROUNDS
#undef FUZZ_SETUP_TICKS
