// The online board's room-list reader over a full list: 65,535 bytes of 300
// rooms, most of another build, with nested members to skip. It runs on the
// main thread inside the LAN transport's update, so its time is a share of
// the 16.7 ms game tick (the "tick_share" counter).
#include <benchmark/benchmark.h>

#include "net/net_ocx.h"

#include <string>
#include <vector>

namespace bench_ocx_rooms {

namespace {

const double kTickMs = 1000.0 / 60.0;

std::string fullList(void) {
    std::string text = "{\"ok\":true,\"items\":[";
    for (int i = 0; i < 300; i++) {
        const bool ours = i % 10 == 0;
        text += i ? "," : "";
        text += "{\"id\":\"room" + std::to_string(i) + "\",\"name\":\"Room \\u00e9 " + std::to_string(i) +
                "\",\"version\":\"" + (ours ? "qvmp-0badf00d" : "qvmp-12345678") +
                "\",\"players\":2,\"capacity\":4,\"region\":\"eu\",\"tags\":[\"a\",{\"b\":[1,2]}],"
                "\"meta\":{\"mode\":\"lobby\",\"level\":\"\",\"lan\":\"" +
                std::to_string(10000000 + i) + "\"}}";
    }
    text += "]}";
    // Padded with blanks to the full 65,535 bytes the client reads.
    if (text.size() < 65535) text.insert(text.size() - 2, 65535 - text.size(), ' ');
    return text.substr(0, 65535);
}

void BM_OcxRoomList(benchmark::State &state) {
    const std::string text = fullList();
    NetLobbyEntry rows[32];
    u32 keys[32];
    s32 n = 0;
    for (auto _ : state) {
        n = netOcxParseRooms(text.data(), (s32)text.size(), "qvmp-0badf00d", rows, keys, 32);
        benchmark::DoNotOptimize(n);
    }
    state.counters["rooms_kept"] = n;
    state.counters["tick_share"] = benchmark::Counter((double)state.iterations() * kTickMs / 1000.0,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OcxRoomList);

} // namespace

} // namespace bench_ocx_rooms
