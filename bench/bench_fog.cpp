// The fog rewrite of a room's display list at load: bgApplyDynamicCCRMLUT
// over a 4,000-command list with the longest table, which it scans entry by
// entry for every combiner and render-mode command, against a reference
// that looks each command up in a keyed table.
#include <benchmark/benchmark.h>

#include "game/level/fog.h"

#include <string.h>

#include <unordered_map>
#include <vector>

namespace bench_fog {

namespace {

#define LIST_COMMANDS 4000

// Commands the table rewrites, and ones of the same kinds it leaves alone.
const Gfx kModes[] = {
    {0xFC127E24u, 0xFFFFF9FCu}, {0xFC121824u, 0xFF33FFFFu}, {0xFCFFFFFFu, 0xFFFE793Cu},
    {0xFC26A004u, 0x1FFC93FCu}, {0xFC26A004u, 0x1F1093FFu}, {0xFC26E404u, 0x1FFCFFFCu},
    {0xFCFFFFFFu, 0xFFFE7838u}, {0xB900031Du, 0x0C192078u}, {0xFC262A04u, 0x1F0C93FFu},
};

// A room list: a vertex load and triangles, with a texture's combiner and
// render mode every eight commands.
std::vector<Gfx> roomList(void) {
    std::vector<Gfx> dl;
    for (int i = 0; (int)dl.size() < LIST_COMMANDS - 1; i++) {
        dl.push_back(kModes[i % (sizeof kModes / sizeof kModes[0])]);
        dl.push_back({0x04F00100u, 0x0E000000u | (u32)i * 256u});
        for (int t = 0; t < 6; t++) dl.push_back({0xBF000000u, 0x00000A14u});
    }
    dl.resize(LIST_COMMANDS - 1);
    dl.push_back({0xB8000000u, 0});
    return dl;
}

u64 key(const Gfx &g) { return (u64)g.w0 << 32 | g.w1; }

void BM_RewriteTableScan(benchmark::State &state) {
    const std::vector<Gfx> src = roomList();
    std::vector<Gfx> dl(src.size());
    for (auto _ : state) {
        memcpy(dl.data(), src.data(), src.size() * sizeof(Gfx));
        bgApplyDynamicCCRMLUT(dl.data(), nullptr, CCRMLUT_FIXFOGALPHA3);
        benchmark::DoNotOptimize(dl.data());
    }
}
BENCHMARK(BM_RewriteTableScan);

// The reference: each distinct command's rewrite, found once, then looked up.
void BM_RewriteKeyedReference(benchmark::State &state) {
    const std::vector<Gfx> src = roomList();
    std::unordered_map<u64, Gfx> rewrite;
    for (const Gfx &g : kModes) {
        Gfx one[2] = {g, {0xB8000000u, 0}};
        bgApplyDynamicCCRMLUT(one, nullptr, CCRMLUT_FIXFOGALPHA3);
        if (key(one[0]) != key(g)) rewrite[key(g)] = one[0];
    }
    std::vector<Gfx> dl(src.size());
    for (auto _ : state) {
        memcpy(dl.data(), src.data(), src.size() * sizeof(Gfx));
        for (Gfx *c = dl.data(); c->w0 >> 24 != 0xB8u; c++) {
            auto it = rewrite.find(key(*c));
            if (it != rewrite.end()) *c = it->second;
        }
        benchmark::DoNotOptimize(dl.data());
    }
}
BENCHMARK(BM_RewriteKeyedReference);

} // namespace

#undef LIST_COMMANDS

} // namespace bench_fog
