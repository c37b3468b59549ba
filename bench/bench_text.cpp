// Text rendering against a 1 ms budget per call: a full 440 x 330 front-end
// screen of text in the small font (41 lines of 62 glyphs), word wrapping
// 2 KB, and a line of Japanese text while the glyph cache is full (every
// character scans all 124 slots and is drawn from slot 0).
#include <benchmark/benchmark.h>

#include "../tests/core/memp_fixture.h"
#include "../tests/menu/text_fixture.h"
#include "game/menu/lang.h"

#include <string>
#include <vector>

namespace bench_text {

namespace {

std::string screenText() {
    const std::string line = "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 0123456789 !?#$%&";
    std::string text;
    for (int i = 0; i < 41; i++) text += line.substr(0, 62) + "\n";
    return text;
}

void BM_FullScreen(benchmark::State &state) {
    viSetXY(440, 330);
    TestFont font(6, 8);
    font.prepare();
    const std::string text = screenText();
    std::vector<Gfx> dl(41 * 62 * 11 + 16);
    for (auto _ : state) {
        s32 x = 2, y = 0;
        Gfx *end = textRender(dl.data(), &x, &y, text.c_str(), font.glyphs(), font.font(), 0xFFFFFFFFu, 440, 330, 0, 0);
        benchmark::DoNotOptimize(end);
    }
    textResetForTest();
}
BENCHMARK(BM_FullScreen)->Unit(benchmark::kMicrosecond);

void BM_Wrap2K(benchmark::State &state) {
    TestFont font(6, 8);
    font.prepare();
    std::string text;
    while (text.size() < 2048) text += "briefing words of several lengths, some longer than others. ";
    text.resize(2048);
    std::vector<char> out(4096);
    for (auto _ : state) {
        char *end = textWrap(200, text.c_str(), out.data(), (u32)out.size(), font.glyphs(), font.font());
        benchmark::DoNotOptimize(end);
    }
}
BENCHMARK(BM_Wrap2K)->Unit(benchmark::kMicrosecond);

void BM_JapaneseCacheFull(benchmark::State &state) {
    viSetXY(440, 330);
    TestBanks banks;
    const u32 pairs[] = {MEMPOOL_STAGE, 3, MEMPOOL_PERMANENT, 1, 0, 0};
    banks.splitPrivate(0x100000, pairs);
    mempResetBank(MEMPOOL_PERMANENT);
    const s32 savedJ = j_text_trigger;
    j_text_trigger = 1;
    langJpnCacheInit();
    TestFont font(6, 8);
    font.prepare();
    std::string text;
    for (int i = 0; i < 36; i++) {
        text += (char)0x82;
        text += (char)(0xA0 + i);
    }
    std::vector<Gfx> dl(36 * 12 + 64);
    for (auto _ : state) {
        state.PauseTiming();
        // Every slot claimed by glyphs the text does not hold.
        for (s32 i = 0; i < LANG_JPN_CACHE_SLOTS; i++) g_JpnCacheCacheItems[i] = (jpncacheitem)((0x1000 + i) << 2 | 2);
        state.ResumeTiming();
        s32 x = 2, y = 0;
        Gfx *end = textRender(dl.data(), &x, &y, text.c_str(), font.glyphs(), font.font(), 0xFFFFFFFFu, 440, 330, 0, 0);
        benchmark::DoNotOptimize(end);
    }
    j_text_trigger = savedJ;
    langResetForTest();
    textResetForTest();
}
BENCHMARK(BM_JapaneseCacheFull)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace bench_text
