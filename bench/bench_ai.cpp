// The AI interpreter's share of one tick, against the 16.7 ms of a 60 Hz
// tick: 200 chrs each running a guard's polling list once (label, yield, a
// dozen tests and settings, a jump back) plus 50 background lists that print
// nothing and yield; and 200 chrs whose list never yields, each paused by
// the budget of 1,000 commands.
#include <benchmark/benchmark.h>

#include "game/chr/ai.h"
#include "game/chr/aicmds.h"
#include "game/chr/chr.h"

#include <vector>

namespace bench_ai {

namespace {

const int kChrs = 200;
const int kBackground = 50;

// A guard's poll: tests of its own state and of other chrs (by number, so
// each looks the chr up), a fresh random byte, then back to the yield.
const u8 kPoll[] = {
    AI_Label, 1, AI_Yield, AI_IFChrDyingOrDead, 253, 9, AI_IFImOnPatrolOrStopped, 9, AI_IFIHeardJarn, 9,
    AI_IFISeeSomeoneShot, 9, AI_IFISeeSomeoneDie, 9, AI_SetNewRandom, AI_IFRandomLessThan, 0, 9,
    AI_IFMyFlags2Has, 0x80, 9, AI_IFChrBitfieldHas, 252, 0x40, 9, AI_AddToMyAlertness, 1, AI_IFMyAlertnessLessThan,
    0, 9, AI_IFMychrflagsHas, 0, 0, 0, 0x10, 9, AI_GotoFirst, 1, AI_Label, 9, AI_GotoFirst, 1, AI_EndList,
};
// A background list: a print (silent without QV_AIDBG) and a yield.
const u8 kBackgroundList[] = {AI_Label, 1, AI_PRINT, 'b', 'g', '\n', 0, AI_Yield, AI_GotoFirst, 1, AI_EndList};
// A list that never yields.
const u8 kEndless[] = {AI_Label, 1, AI_SetMyFlags2, 1, AI_GotoFirst, 1, AI_EndList};

struct Crowd {
    std::vector<ChrRecord> chrs;
    ChrRecord *savedChrs = g_ActiveChrs;
    s32 savedCount = g_ActiveChrsCount;
    Crowd(const u8 *list, int count, const u8 *background, int backgroundCount)
        : chrs((size_t)(count + backgroundCount)) {
        for (size_t i = 0; i < chrs.size(); i++) {
            ChrRecord &c = chrs[i];
            const bool bg = (int)i >= count;
            c.chrnum = bg ? (s16)CHR_INVISIBLE_NUM : (s16)(i + 1);
            c.chrpreset1 = (s16)((i + 7) % (size_t)count + 1);
            c.chrseeshot = c.chrseedie = -1;
            c.actiontype = bg ? ACT_NULL : ACT_STAND;
            c.ailist = (AIRecord *)(bg ? background : list);
        }
        // The chrs are found by number as background records are.
        g_ActiveChrs = chrs.data();
        g_ActiveChrsCount = (s32)chrs.size();
    }
    ~Crowd() {
        g_ActiveChrs = savedChrs;
        g_ActiveChrsCount = savedCount;
    }
    void tick() {
        for (ChrRecord &c : chrs) ai(&c, AI_KIND_CHR);
    }
};

void BM_TwoHundredPollsAndFiftyBackgroundLists(benchmark::State &state) {
    Crowd crowd(kPoll, kChrs, kBackgroundList, kBackground);
    for (auto _ : state)
        crowd.tick();
    benchmark::DoNotOptimize(crowd.chrs.data());
}
BENCHMARK(BM_TwoHundredPollsAndFiftyBackgroundLists);

void BM_TwoHundredListsPausedByTheBudget(benchmark::State &state) {
    Crowd crowd(kEndless, kChrs, kEndless, 0);
    crowd.tick(); // the pause lines, once per list
    for (auto _ : state)
        crowd.tick();
    benchmark::DoNotOptimize(crowd.chrs.data());
}
BENCHMARK(BM_TwoHundredListsPausedByTheBudget);

} // namespace

} // namespace bench_ai
