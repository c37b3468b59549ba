// The joint-list sort (a selection sort on the linked list) against
// std::stable_sort of the same depths, farthest first, in alternation: over
// a full pool of 600 entries, and over the 30 or so joints of one body.
// Depths repeat, as joints of one body often lie at one depth.
#include "bench_paired.h"

#include "game/model/modelhit.h"
#include "random.h"

#include <algorithm>
#include <vector>

namespace bench_modelhit {

namespace {

std::vector<f32> depths(size_t n) {
    std::vector<f32> d(n);
    u64 s = RANDOM_INITIAL_STATE;
    for (f32 &v : d) v = (f32)(randomGetNextFrom(&s) % 450) * 2.0f;
    return d;
}

// The pool linked as one list in pool order with the given depths.
ModelHitEntry *linkPool(const std::vector<f32> &d) {
    for (size_t i = 0; i < d.size(); i++) {
        ModelHitEntry &e = g_ModelHitEntries[i];
        e.sortvalue = d[i];
        e.prev = i ? &g_ModelHitEntries[i - 1] : nullptr;
        e.next = i + 1 < d.size() ? &g_ModelHitEntries[i + 1] : nullptr;
    }
    return &g_ModelHitEntries[0];
}

// Our arm: the pool relinked and sorted.
ModelHitEntry *selectionSort(const std::vector<f32> &d) { return modelHitEntriesSort(linkPool(d)); }

// The reference: the same entries in pool order, stably sorted.
void stableSort(const std::vector<f32> &d, std::vector<ModelHitEntry *> &out) {
    ModelHitEntry *list = linkPool(d);
    out.clear();
    for (ModelHitEntry *e = list; e; e = e->next) out.push_back(e);
    std::stable_sort(out.begin(), out.end(),
                     [](const ModelHitEntry *a, const ModelHitEntry *b) { return a->sortvalue > b->sortvalue; });
}

void BM_SortJoints(benchmark::State &state) {
    const std::vector<f32> d = depths((size_t)state.range(0));
    std::vector<ModelHitEntry *> ref;
    ref.reserve(d.size());
    // Both give the same order, ties included.
    stableSort(d, ref);
    size_t i = 0;
    for (ModelHitEntry *e = selectionSort(d); e; e = e->next, i++) {
        if (i >= ref.size() || e != ref[i]) {
            state.SkipWithError("the two sorts disagree");
            return;
        }
    }
    benchpair::run(
        state, "selection", [&] { benchmark::DoNotOptimize(selectionSort(d)); }, "stable_sort",
        [&] {
            stableSort(d, ref);
            benchmark::DoNotOptimize(ref.data());
        });
}

}  // namespace

BENCHMARK(BM_SortJoints)->Arg(MODEL_HIT_ENTRY_COUNT)->Arg(30)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

} // namespace bench_modelhit
