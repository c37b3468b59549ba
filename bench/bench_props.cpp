// The prop room lists: the room query over seven rooms holding 511 props
// (its duplicate search walks what it has written, so it grows with the
// square of the answer) against a reference that keeps a 600-bit seen set;
// and a frame of 200 props re-registering in new rooms followed by the
// compaction of 150 rooms. Both against the 16.7 ms of a 60 Hz tick.
#include <benchmark/benchmark.h>

#include "../tests/core/memp_fixture.h"
#include "game/level/bg.h"
#include "game/prop/prop.h"

#include <string.h>

namespace bench_props {

namespace {

// A stage's banks and prop pool for rooms room numbers.
struct Stage {
    TestBanks banks;
    explicit Stage(s32 rooms) {
        const u32 pairs[] = {MEMPOOL_STAGE, 3, MEMPOOL_PERMANENT, 1, 0, 0};
        banks.splitPrivate(0x100000, pairs);
        mempResetBank(MEMPOOL_STAGE);
        g_MaxNumRooms = rooms;
        init_load_objpos_table();
    }
    ~Stage() { propsResetForTest(); }
};

// Seven rooms, 511 distinct props among them; a fifth of the props also
// stand in the next room, so the query meets duplicates too.
void fillSevenRooms() {
    for (s32 i = 0; i < 511; i++) {
        PropRecord *p = chrpropAllocate();
        chrpropRegisterRoom(p, (s16)(i % 7));
        if (i % 5 == 0) chrpropRegisterRoom(p, (s16)((i + 1) % 7));
    }
}

const s32 kSevenRooms[] = {0, 1, 2, 3, 4, 5, 6, -1};

// The same answer with a seen set instead of the search.
s32 roomGetPropsSeenSet(const s32 *rooms, s16 *out) {
    u32 seen[(PROP_POOL_SIZE + 31) / 32] = {};
    s32 n = 0;
    for (s32 r = 0; rooms[r] >= 0; r++) {
        for (s32 b = RoomPropListBlockIndices[rooms[r]]; b >= 0; b = RoomPropListBlocks[b].propnums[15]) {
            const s16 *slots = RoomPropListBlocks[b].propnums;
            for (s32 k = 0; k < 15; k++) {
                s16 v = slots[k];
                if (v < 0 || (seen[v >> 5] >> (v & 31) & 1u)) continue;
                seen[v >> 5] |= 1u << (v & 31);
                if (n < ROOM_PROP_QUERY_ENTRIES - 1) out[n++] = v;
            }
        }
    }
    out[n++] = -1;
    return n;
}

void BM_RoomQuerySevenRooms(benchmark::State &state) {
    Stage stage(7);
    fillSevenRooms();
    for (auto _ : state) {
        roomGetProps(kSevenRooms);
        benchmark::DoNotOptimize(ptr_list_object_lookup_indices[0]);
    }
    state.counters["entries"] = num_obj_position_data_entries;
    state.counters["share_of_tick"] = benchmark::Counter(
        16.7e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoomQuerySevenRooms);

void BM_RoomQuerySevenRoomsSeenSet(benchmark::State &state) {
    Stage stage(7);
    fillSevenRooms();
    static s16 out[ROOM_PROP_QUERY_ENTRIES];
    s32 n = 0;
    for (auto _ : state) {
        n = roomGetPropsSeenSet(kSevenRooms, out);
        benchmark::DoNotOptimize(out[0]);
    }
    // Same answer as the game's query.
    roomGetProps(kSevenRooms);
    state.counters["differ_from_game"] =
        n != num_obj_position_data_entries || memcmp(out, ptr_list_object_lookup_indices, (size_t)n * 2) != 0;
    state.counters["share_of_tick"] = benchmark::Counter(
        16.7e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoomQuerySevenRoomsSeenSet);

// 200 props in 150 rooms, each in one to three neighbouring rooms; every
// frame each moves one room on (deregister, new list, register), then the
// rooms are compacted.
void BM_FrameReregisterAndCompact(benchmark::State &state) {
    const s32 rooms = 150;
    Stage stage(rooms);
    PropRecord *props[200];
    for (s32 i = 0; i < 200; i++) {
        props[i] = chrpropAllocate();
        props[i]->flags = PROPFLAG_OWNROOMS;
        s32 n = 1 + i % 3;
        for (s32 k = 0; k < n; k++)
            props[i]->rooms[k] = (u8)((i + k) % rooms);
        props[i]->rooms[n] = PROP_ROOM_END;
        chrpropRegisterRooms(props[i]);
    }
    const coord3d lo = {{0, 0, 0}}, hi = {{1, 1, 1}};
    s32 frame = 0;
    for (auto _ : state) {
        frame++;
        for (s32 i = 0; i < 200; i++) {
            PropRecord *p = props[i];
            u8 next[8];
            memcpy(next, p->rooms, sizeof next);
            chrpropDeregisterRooms(p);
            s32 n = 1 + (i + frame) % 3;
            for (s32 k = 0; k < n; k++)
                p->rooms[k] = (u8)((next[0] + 1 + k) % rooms);
            p->rooms[n] = PROP_ROOM_END;
            chrpropUpdateRoomList(p, &lo, &hi, 0);
            chrpropRegisterRooms(p);
        }
        propsDefragRoomProps();
    }
    state.counters["share_of_tick"] = benchmark::Counter(
        16.7e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameReregisterAndCompact);

} // namespace

} // namespace bench_props
