// The stage heap and the memory banks: a tick's typical allocate, free and
// merge pass, and the worst cases of a full free table (a merge pass over
// every slot, a free that must search the whole table, an allocation that
// fails after its merge passes).
#include <benchmark/benchmark.h>

#include "mema.h"
#include "memp.h"

#include <string.h>
#include <sys/mman.h>

namespace bench_heap {

namespace {

const u32 kHeapBytes = MEMA_SPACE_COUNT * 128;
alignas(16) u8 s_Heap[kHeapBytes];

u32 heapAddr(u32 offset) { return (u32)(uintptr_t)s_Heap + offset; }

// Every slot holds a free block, in address order, none touching another.
void fillTable(void) {
    memaReset(s_Heap, kHeapBytes);
    for (int i = 0; i < MEMA_SPACE_COUNT; i++)
        g_MemoryAllocations.spaces[i] = {(s32)heapAddr(128 * i), 64u + (u32)(i % 20)};
}

void BM_MemaAllocFreeTick(benchmark::State &state) {
    const u32 sizes[] = {0x400, 0x1800, 0x200, 0x3000, 0x800};
    memaReset(s_Heap, kHeapBytes);
    void *held[5] = {};
    int i = 0;
    for (auto _ : state) {
        int k = i++ % 5;
        if (held[k]) memaFree(held[k], sizes[k]);
        held[k] = memaAlloc(sizes[k]);
        memaSingleDefragPass();
        benchmark::DoNotOptimize(held[k]);
    }
}
BENCHMARK(BM_MemaAllocFreeTick);

void BM_MemaMergePassFullTable(benchmark::State &state) {
    fillTable();
    for (auto _ : state) benchmark::DoNotOptimize(memaDefragPass(&g_MemoryAllocations));
}
BENCHMARK(BM_MemaMergePassFullTable);

void BM_MemaFreeIntoFullTable(benchmark::State &state) {
    fillTable();
    memaheap full = g_MemoryAllocations;
    for (auto _ : state) {
        state.PauseTiming();
        g_MemoryAllocations = full;
        state.ResumeTiming();
        memaFree(s_Heap + 5 * 128 + 100, 20);  // no empty slot, no neighbours: the smallest is dropped
    }
}
BENCHMARK(BM_MemaFreeIntoFullTable)->Unit(benchmark::kMicrosecond);

void BM_MemaAllocFailsOnFullTable(benchmark::State &state) {
    fillTable();
    for (auto _ : state) benchmark::DoNotOptimize(memaAlloc(4096));
}
BENCHMARK(BM_MemaAllocFailsOnFullTable)->Unit(benchmark::kMicrosecond);

void BM_MempAllocBytesInBank(benchmark::State &state) {
    const u32 size = 0x4000000;
    void *arena = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    mempCheckMemflagTokens(arena, size);
    mempResetBank(MEMPOOL_PERMANENT);
    mempResetBank(MEMPOOL_STAGE);
    for (auto _ : state) {
        if (mempGetBankSizeLeft(MEMPOOL_STAGE) < 64) mempResetBank(MEMPOOL_STAGE);
        benchmark::DoNotOptimize(mempAllocBytesInBank(64, MEMPOOL_STAGE));
    }
    munmap(arena, size);
}
BENCHMARK(BM_MempAllocBytesInBank);

}  // namespace

} // namespace bench_heap
