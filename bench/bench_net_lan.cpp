// The LAN host's per-frame update at its heaviest: three guests, each link's
// reliable window full of 4400-byte messages that are all due for a resend,
// and 512 datagrams waiting on the socket. Its time is a share of the 16.7 ms
// game tick it runs in (the "tick_share" counter).
#include <benchmark/benchmark.h>

#include "net/net_lan_internal.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace bench_net_lan {

namespace {

double sNowMs;
double benchClock(void) { return sNowMs; }

const double kTickMs = 1000.0 / 60.0;

struct Guest {
    int fd = -1;
    u16 port = 0;
};

Guest openGuest(void) {
    Guest g;
    g.fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(g.fd, (sockaddr *)&sa, sizeof sa);
    socklen_t len = sizeof sa;
    getsockname(g.fd, (sockaddr *)&sa, &len);
    g.port = ntohs(sa.sin_port);
    return g;
}

void sendTo(const Guest &g, u16 port, const std::vector<u8> &b) {
    sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(port);
    sendto(g.fd, b.data(), b.size(), 0, (sockaddr *)&sa, sizeof sa);
}

std::vector<u8> hello(u32 nonce, const char *build) {
    std::vector<u8> b = {'Q', 'V', 'L', '1', LAN_HELLO};
    for (int i = 0; i < 4; i++)
        b.push_back((u8)(nonce >> (8 * i)));
    b.push_back((u8)strlen(build));
    b.insert(b.end(), build, build + strlen(build));
    b.push_back(1);
    b.push_back('G');
    return b;
}

void BM_LanHostUpdateLoaded(benchmark::State &state) {
    netCoreTestSetClock(benchClock);
    netLanTestSkipBroadcast(1);
    const NetTransport *lan = netTransportLan();
    lan->open("bench", "Host");
    lan->host("Bench", 4);
    NetEvent ev;
    while (lan->pollEvent(&ev)) {
    }
    if (!gLan.sock.open) {
        state.SkipWithError("no LAN port free");
        return;
    }
    // Room for the 512 waiting datagrams.
    const int rcvbuf = 4 << 20;
    setsockopt(gLan.sock.handle, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
    Guest guests[3];
    for (int i = 0; i < 3; i++) {
        guests[i] = openGuest();
        sendTo(guests[i], gLan.sock.port, hello(100 + i, "bench"));
    }
    usleep(2000);
    lan->update();
    // Acknowledge the member notices, then fill every window.
    const std::vector<u8> ackAll = {'Q', 'V', 'L', '1', LAN_ACK, 100, 0, 0, 0};
    for (const Guest &g : guests)
        sendTo(g, gLan.sock.port, ackAll);
    usleep(2000);
    lan->update();
    static u8 payload[LAN_ENVELOPE_MAX - LAN_ENVELOPE_HEAD];
    payload[0] = 'S';
    for (const LanLink &l : gLan.links)
        for (int m = 0; m < NET_RELIABLE_WINDOW; m++)
            lan->send(l.peer, NET_CH_RELIABLE, payload, sizeof payload);
    const std::vector<u8> keepAlive = {'Q', 'V', 'L', '1'};
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < LAN_DATAGRAMS_PER_UPDATE; i++)
            sendTo(guests[i % 3], gLan.sock.port, keepAlive);
        sNowMs += NET_RELIABLE_RESEND_MS; // every message is due again
        state.ResumeTiming();
        lan->update();
    }
    state.counters["tick_share"] = benchmark::Counter(
        (double)state.iterations() * kTickMs / 1000.0,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    lan->leave();
    for (Guest &g : guests)
        close(g.fd);
    netLanTestSkipBroadcast(0);
    netCoreTestSetClock(nullptr);
}
BENCHMARK(BM_LanHostUpdateLoaded)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace bench_net_lan
