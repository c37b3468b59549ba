// Lockstep's hot path. The admission test runs in the tick gate's busy loop,
// so its fast path (every player's input confirmed) is set against the bare
// minimum it must do: the minimum over four counters. One playback of a
// 4-player tick and one 4-player fingerprint are shares of the 16.7 ms tick
// they run in (the "share_of_tick" counter).
#include <benchmark/benchmark.h>

#include "game/player/player.h"
#include "game/prop/prop.h"
#include "net/net_desync.h"
#include "net/net_lockstep.h"
#include "port_joy.h"

#include <stdlib.h>
#include <string.h>

namespace bench_lockstep {

namespace {

// A transport with nothing to deliver: the network pump admission does
// costs what an idle link costs.
void quietOpen(const char *, const char *) {}
void quietHost(const char *, s32) {}
void quietJoin(const char *) {}
void quietNone(void) {}
void quietAdvertise(s32, s32) {}
s32 quietPoll(NetEvent *) { return 0; }
void quietSend(s32, NetChannel, const u8 *, s32) {}
s32 quietRecv(s32 *, NetChannel *, u8 *, s32) { return -1; }
const NetTransport kQuiet = {"bench",     quietOpen, quietHost, quietJoin, quietNone, quietNone,
                             quietAdvertise, quietNone, quietPoll, quietSend, quietRecv};

s32 slotOfPeer(s32 peer) { return peer >= 2 && peer <= 4 ? peer - 1 : -1; }
s32 peerInSlot(s32 slot) { return slot + 1; }

// Four players, this machine P1; with delay 8 every player's input is
// confirmed up to tick 7, so tick 0 is admitted at once.
void beginFourPlayers(s32 delay) {
    netCoreUseTransport(&kQuiet);
    NetLockstepConfig cfg;
    memset(&cfg, 0, sizeof cfg);
    cfg.matchId = 1;
    cfg.players = 4;
    cfg.localSlot = 0;
    cfg.inputDelay = delay;
    cfg.hooks.slotOfPeer = slotOfPeer;
    cfg.hooks.peerInSlot = peerInSlot;
    netLockstepBegin(&cfg);
}

void setTickShare(benchmark::State &state) {
    state.counters["share_of_tick"] = benchmark::Counter(
        16.7e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_AdmitConfirmed(benchmark::State &state) {
    beginFourPlayers(8);
    for (auto _ : state) benchmark::DoNotOptimize(netLockstepAdmit());
    netLockstepEnd();
}
BENCHMARK(BM_AdmitConfirmed);

// The floor: the minimum over four counters, compared with the tick.
void BM_MinOfFourCounters(benchmark::State &state) {
    s32 conf[4] = {7, 7, 7, 7};
    s32 tick = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(conf);
        benchmark::DoNotOptimize(tick);
        s32 c = conf[0];
        for (int p = 1; p < 4; p++)
            if (conf[p] < c) c = conf[p];
        benchmark::DoNotOptimize(c >= tick);
    }
}
BENCHMARK(BM_MinOfFourCounters);

// One tick's playback: the local sample, the 'I' message, three guessed
// remote frames (the heavier case) and four pads filled.
void BM_PlaybackFourPlayers(benchmark::State &state) {
    static contsample samples[JOY_RING_SAMPLES];
    memset(samples, 0, sizeof samples);
    beginFourPlayers(2);
    s32 last = 0;
    for (auto _ : state) {
        last = netLockstepPlayback(samples, last);
        benchmark::DoNotOptimize(last);
    }
    netLockstepEnd();
    setTickShare(state);
}
BENCHMARK(BM_PlaybackFourPlayers);

// The desync checker's work every 30th tick: four players' parts and the
// hash over them, on fixture player records with props.
void BM_FingerprintFourPlayers(benchmark::State &state) {
    player *keep[4];
    memcpy(keep, g_playerPointers, sizeof keep);
    player *recs[4];
    PropRecord *props[4];
    for (int i = 0; i < 4; i++) {
        recs[i] = (player *)calloc(1, sizeof(player));
        props[i] = (PropRecord *)calloc(1, sizeof(PropRecord));
        recs[i]->prop = props[i];
        props[i]->pos.x = 100.0f * (float)i;
        recs[i]->jarnhealth = 1.0f;
        recs[i]->hands[0].weaponnum = i + 1;
        g_playerPointers[i] = recs[i];
    }
    netDesyncBegin(1, 4, 0);
    for (auto _ : state) netDesyncOnTick(30);
    netDesyncEnd();
    setTickShare(state);
    memcpy(g_playerPointers, keep, sizeof keep);
    for (int i = 0; i < 4; i++) {
        free(recs[i]);
        free(props[i]);
    }
}
BENCHMARK(BM_FingerprintFourPlayers);

} // namespace

} // namespace bench_lockstep
