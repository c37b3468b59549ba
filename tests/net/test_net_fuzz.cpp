// Damaged and hostile LAN packets, offered straight to the transport as a
// host and as a guest with the session on top: every packet kind and every
// lobby message, mutated by the loader fuzz suites' driver (QV_FUZZ_SEED,
// QV_FUZZ_ROUNDS). Besides the sanitizers' checks, the room stays sound:
// at most four members, slots -1..3, names and chat printable.
#include "net/net_test_util.h"

#include "net/net_lan_internal.h"
#include "net/net_lan_wire.h"
#include "net/net_session.h"
#include "rom/fuzz_driver.h"

#include <string.h>
#include <unistd.h>

namespace {

// One of the lobby messages, well formed.
Bytes lobbyMessage(fuzz::Rng &r, s32 self) {
    Bytes m;
    switch (r.below(6)) {
    case 0:
        m = {'L', 2};
        le32(m, 1);
        m.push_back(0);
        m.push_back(1);
        le32(m, (u32)self);
        m.push_back((u8)r.below(4));
        m.push_back(0);
        break;
    case 1: m = {'R', 1}; break;
    case 2: m = {'C'}, str(m, "hello there"); break;
    case 3:
        m = {'S', 8, 0};
        m.resize(11, 's');
        break;
    case 4:
        m = {'M', 4};
        m.resize(6, 'm');
        break;
    default: m = {'P'}, str(m, "Renamed"); break;
    }
    return m;
}

// A well-formed packet of a random kind from peer src (its link's next
// sequence number, so reliable ones are delivered when they survive).
Bytes seedPacket(fuzz::Rng &r, u32 src, u32 dst, u32 seq, u32 nonce, s32 self) {
    Bytes b;
    const u32 kind = 1 + r.below(11);
    b = packet((u8)kind);
    switch (kind) {
    case LAN_DISCOVER: str(b, "B1"); break;
    case LAN_ADVERT:
        le32(b, 5);
        str(b, "Den");
        str(b, "Ann");
        b.push_back(1);
        b.push_back(4);
        break;
    case LAN_HELLO:
        le32(b, nonce);
        str(b, "B1");
        str(b, "Eve");
        break;
    case LAN_WELCOME:
        le32(b, nonce);
        le32(b, 2);
        le32(b, 1);
        str(b, "Den");
        break;
    case LAN_REFUSE:
        le32(b, nonce);
        str(b, "go away %s");
        break;
    case LAN_RELIABLE: {
        le32(b, seq);
        le32(b, 0);
        const u32 what = r.below(3);
        Bytes body;
        if (what == LAN_ENV_APP) body = lobbyMessage(r, self);
        if (what == LAN_ENV_PEER) body = {(u8)r.below(2)}, str(body, "Mal\nory");
        const Bytes e = envelope((u8)what, src, dst, body);
        b.insert(b.end(), e.begin(), e.end());
        break;
    }
    case LAN_ACK: le32(b, seq); break;
    case LAN_DATAGRAM: {
        const Bytes e = envelope(0, src, dst, lobbyMessage(r, self));
        b.insert(b.end(), e.begin(), e.end());
        break;
    }
    case LAN_PING:
    case LAN_PONG: le32(b, r.next()); break;
    default: break; // BYE: nothing after the kind
    }
    return b;
}

void expectSoundRoom(int round) {
    ASSERT_LE(netSessionMemberCount(), NET_MAX_MEMBERS) << round;
    for (s32 peer = 1; peer < 64; peer++) {
        const NetMember *m = netSessionMember(peer);
        if (!m) continue;
        ASSERT_GE(m->slot, -1) << round;
        ASSERT_LE(m->slot, 3) << round;
        for (const char *p = m->name; *p; p++)
            ASSERT_TRUE(*p >= ' ' && *p <= '~') << round;
    }
    for (s32 i = 0; i < NET_CHAT_LINES; i++) {
        const char *line = netSessionChatLine(i);
        if (!line) break;
        for (const char *p = line; *p; p++)
            ASSERT_TRUE(*p >= ' ' && *p <= '~') << round;
    }
    for (const LanLink &l : gLan.links) {
        if (l.used) {
            ASSERT_GE(l.peer, 1) << round;
        }
    }
}

class NetPacketFuzz : public NetFixture {
  protected:
    void SetUp() override {
        NetFixture::SetUp();
        std::string busy;
        lockFd = netTestLockLanPorts(&busy);
        if (lockFd < 0 && !busy.empty()) GTEST_SKIP() << busy;
        ASSERT_GE(lockFd, 0);
        netLanTestSkipBroadcast(1);
        netCoreTestReset();
        ASSERT_EQ(netCoreUseTransport(netTransportLan()), 1);
        // Quiet: thousands of rounds of refusals and renames.
        testing::internal::CaptureStderr();
        capturing = true;
    }
    void TearDown() override {
        netSessionLeave();
        // Only what SetUp began: a SetUp that failed before it (the lock not
        // free in time) leaves nothing to take, and taking it then crashes.
        if (capturing) testing::internal::GetCapturedStderr();
        netLanTestSkipBroadcast(0);
        if (lockFd >= 0) close(lockFd);
        NetFixture::TearDown();
    }
    int lockFd = -1;
    bool capturing = false;
};

// Made-up senders on the loopback address: the packets the host answers go
// to ports nobody listens on.
const NetAddress kPeerA = {0x7F000001u, 9};
const NetAddress kPeerB = {0x7F000001u, 11};
const NetAddress kStranger = {0x7F000001u, 13};

TEST_F(NetPacketFuzz, HostSurvivesDamagedPackets) {
    std::string held;
    if (netTestFreeLanPorts(&held).empty()) GTEST_SKIP() << "no LAN port is free: " << held;
    fuzz::Rng r(fuzz::seed());
    const int rounds = fuzz::rounds(1000);
    for (int round = 0; round < rounds; round++) {
        if (netSessionState() != NET_SESSION_LOBBY || !netSessionIsHost()) {
            netSessionHost("Den");
            tick();
            ASSERT_TRUE(netSessionIsHost()) << round;
        }
        // Keep two guests in the room.
        const NetAddress *peers[] = {&kPeerA, &kPeerB};
        for (const NetAddress *a : peers) {
            bool linked = false;
            for (const LanLink &l : gLan.links)
                linked |= l.used && netAddressEqual(&l.addr, a);
            if (linked) continue;
            Bytes h = packet(LAN_HELLO);
            le32(h, r.next());
            str(h, netCoreBuildId());
            str(h, "Guest");
            netLanTestOnPacket(a, h.data(), (s32)h.size());
        }
        const NetAddress *from = r.below(8) == 0 ? &kStranger : peers[r.below(2)];
        u32 src = 0, seq = 0;
        for (const LanLink &l : gLan.links)
            if (l.used && netAddressEqual(&l.addr, from)) src = (u32)l.peer, seq = l.rel.nextExpected;
        Bytes b = seedPacket(r, src, r.below(3) == 0 ? 0 : 1 + r.below(4), seq, r.next(), (s32)src);
        if (r.below(4) != 0) fuzz::mutate(b, r);
        netLanTestOnPacket(from, b.data(), (s32)b.size());
        gNetTestNowMs += r.below(300);
        tick();
        expectSoundRoom(round);
        if (HasFatalFailure()) return;
    }
}

TEST_F(NetPacketFuzz, GuestSurvivesDamagedPackets) {
    fuzz::Rng r(fuzz::seed() ^ 0x9E3779B9u);
    const int rounds = fuzz::rounds(1000);
    const NetAddress host = {0x7F000001u, 15};
    for (int round = 0; round < rounds; round++) {
        if (netSessionState() != NET_SESSION_LOBBY) {
            netSessionJoin("127.0.0.1:15");
            tick();
            Bytes w = packet(LAN_WELCOME);
            le32(w, gLan.joinNonce);
            le32(w, 2 + r.below(3));
            le32(w, 1);
            str(w, "Den");
            netLanTestOnPacket(&host, w.data(), (s32)w.size());
            tick();
            ASSERT_EQ(netSessionState(), NET_SESSION_LOBBY) << round;
        }
        const u32 seq = gLan.links[0].used ? gLan.links[0].rel.nextExpected : 0;
        Bytes b = seedPacket(r, r.below(6), (u32)netSessionSelf(), seq, gLan.joinNonce, netSessionSelf());
        if (r.below(4) != 0) fuzz::mutate(b, r);
        netLanTestOnPacket(r.below(8) == 0 ? &kStranger : &host, b.data(), (s32)b.size());
        gNetTestNowMs += r.below(300);
        tick();
        expectSoundRoom(round);
        if (HasFatalFailure()) return;
    }
}

} // namespace
