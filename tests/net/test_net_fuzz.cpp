// Damaged and hostile LAN packets, offered straight to the transport as a
// host and as a guest with the session on top: every packet kind and every
// lobby message, mutated by the loader fuzz suites' driver (QV_FUZZ_SEED,
// QV_FUZZ_ROUNDS). Besides the sanitizers' checks, the room stays sound:
// at most four members, slots -1..3, names and chat printable. And a table
// of what a hostile member of a room sends, each with what must still hold.
#include "net/net_test_util.h"

#include "net/net_lan_internal.h"
#include "net/net_lan_wire.h"
#include "net/net_session.h"
#include "rom/fuzz_driver.h"
#include "test_text.h"

#include <limits.h>
#include <string.h>
#include <unistd.h>

#include <functional>

namespace {

// One of the lobby messages, well formed.
Bytes lobbyMessage(fuzz::Rng &r, s32 self) {
    Bytes m;
    switch (r.below(6)) {
    case 0:
        // The 2 matches the two six-byte entries that follow, each an id and two more bytes: id 1
        // first, then self. The random byte can be 0, the same as in the first entry, so the
        // receiver also meets two members claiming one value.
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
        // The length is two bytes, low first: 8 bytes of content behind a head of 3 make 11. The
        // 'M' message below has a one-byte length, so 2 + 4 makes 6.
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
    // Gives 1 to 11, so each run of the switch builds one kind and BYE falls to the default.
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
        // The guest test passes its current join nonce here, so an undamaged WELCOME or REFUSE
        // answers the join it really made.
        le32(b, nonce);
        le32(b, 2);
        le32(b, 1);
        str(b, "Den");
        break;
    case LAN_REFUSE:
        le32(b, nonce);
        // The %s would read an argument that is not there if a received reason were ever used as a
        // format string.
        str(b, "go away %s");
        break;
    case LAN_RELIABLE: {
        le32(b, seq);
        le32(b, 0);
        // An envelope kind other than APP and PEER goes out with an empty body.
        const u32 what = r.below(3);
        Bytes body;
        if (what == LAN_ENV_APP) body = lobbyMessage(r, self);
        // The newline is deliberate: expectSoundRoom accepts printable names only, so this one
        // must be cleaned or refused before it is stored.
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

// Looks at the room from outside through the session's getters, then at the transport's links. The
// ASSERTs return from this function alone, so a caller must ask HasFatalFailure() before it goes
// on.
void expectSoundRoom(int round) {
    ASSERT_LE(netSessionMemberCount(), NET_MAX_MEMBERS) << round;
    for (s32 peer = 1; peer < 64; peer++) {
        const NetMember *m = netSessionMember(peer);
        if (!m) continue;
        ASSERT_GE(m->slot, -1) << round;
        ASSERT_LE(m->slot, 3) << round;
        // A byte of 0x80 or more fails this test whether char is signed (it is below ' ') or
        // unsigned (it is above '~').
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

// Runs the session on the real LAN transport instead of the scripted one. The LAN ports are shared
// by the whole machine, so a lock file descriptor is held from SetUp to TearDown, and stderr is
// captured in between.
class NetPacketFuzz : public NetFixture {
  protected:
    void SetUp() override {
        NetFixture::SetUp();
        std::string busy;
        lockFd = netTestLockLanPorts(&busy);
        // No lock with a named holder means another run has the ports, which is a skip; no lock
        // without one is a failure. TearDown runs in both cases, so it must cope with a SetUp that
        // stopped here.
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
        // The session ends before the lock is released, or another run could get the lock while
        // this one still used a port.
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
// The host loop never sends a HELLO for this address itself, though a seeded one may still let it
// in.
const NetAddress kStranger = {0x7F000001u, 13};

TEST_F(NetPacketFuzz, HostSurvivesDamagedPackets) {
    std::string held;
    if (netTestFreeLanPorts(&held).empty()) GTEST_SKIP() << "no LAN port is free: " << held;
    // One generator drives the whole test, so the same seed and round count replay a failing run.
    fuzz::Rng r(fuzz::seed());
    const int rounds = fuzz::rounds(1000);
    for (int round = 0; round < rounds; round++) {
        // True in the first round, and again whenever an earlier packet ended the room.
        if (netSessionState() != NET_SESSION_LOBBY || !netSessionIsHost()) {
            netSessionHost("Den");
            tick();
            ASSERT_TRUE(netSessionIsHost()) << round;
        }
        // Keep two guests in the room.
        const NetAddress *peers[] = {&kPeerA, &kPeerB};
        for (const NetAddress *a : peers) {
            // A guest can lose its link to a BYE or to the moving clock, so both are checked every
            // round and a missing one is joined again.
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
        // An address without a link keeps 0 for both. For a linked one the sequence number must be
        // the next expected, or a reliable packet would not be taken in order and its lobby
        // message never reach the session.
        u32 src = 0, seq = 0;
        for (const LanLink &l : gLan.links)
            if (l.used && netAddressEqual(&l.addr, from)) src = (u32)l.peer, seq = l.rel.nextExpected;
        Bytes b = seedPacket(r, src, r.below(3) == 0 ? 0 : 1 + r.below(4), seq, r.next(), (s32)src);
        // About one packet in four stays whole, so the room also moves through its ordinary states
        // and not just the parser's refusals.
        if (r.below(4) != 0) fuzz::mutate(b, r);
        netLanTestOnPacket(from, b.data(), (s32)b.size());
        // Up to 299 ms a round: over 1000 rounds that is about two and a half minutes, enough for
        // timed work in the transport to come due among the packets.
        gNetTestNowMs += r.below(300);
        tick();
        expectSoundRoom(round);
        if (HasFatalFailure()) return;
    }
}

TEST_F(NetPacketFuzz, GuestSurvivesDamagedPackets) {
    // The XOR gives this test another random sequence than the host test gets from the same seed.
    fuzz::Rng r(fuzz::seed() ^ 0x9E3779B9u);
    const int rounds = fuzz::rounds(1000);
    const NetAddress host = {0x7F000001u, 15};
    for (int round = 0; round < rounds; round++) {
        if (netSessionState() != NET_SESSION_LOBBY) {
            // Nobody answers at this address; the WELCOME is made by hand below. The tick comes
            // first so that the join is under way and its nonce can be read.
            netSessionJoin("127.0.0.1:15");
            tick();
            Bytes w = packet(LAN_WELCOME);
            le32(w, gLan.joinNonce);
            // The guest's own id, 2 to 4, because 1 is the host.
            le32(w, 2 + r.below(3));
            le32(w, 1);
            str(w, "Den");
            netLanTestOnPacket(&host, w.data(), (s32)w.size());
            tick();
            ASSERT_EQ(netSessionState(), NET_SESSION_LOBBY) << round;
        }
        // A guest has one link, the one to its host, in the first entry.
        const u32 seq = gLan.links[0].used ? gLan.links[0].rel.nextExpected : 0;
        // The source runs from 0 to 5, so an envelope may claim to come from the host, from this
        // guest itself or from an id that no member has.
        Bytes b = seedPacket(r, r.below(6), (u32)netSessionSelf(), seq, gLan.joinNonce, netSessionSelf());
        if (r.below(4) != 0) fuzz::mutate(b, r);
        netLanTestOnPacket(r.below(8) == 0 ? &kStranger : &host, b.data(), (s32)b.size());
        gNetTestNowMs += r.below(300);
        tick();
        expectSoundRoom(round);
        if (HasFatalFailure()) return;
    }
}

// --- A hostile member --------------------------------------------------------------------
// A room hosted here with two guests of the test's own on 127.0.0.1 (plain
// UDP sockets speaking the packet layout): "bad" is hostile, "good" honest.

// Loopback datagrams are queued at once; a little slack either side.
void pump(int times = 1) {
    // The sleeps are real time: the first lets sent datagrams reach the host's socket, the second
    // lets its answers reach the guests. The transport's clock is gNetTestNowMs, which stands
    // still here, so pumping ages nothing.
    for (int i = 0; i < times; i++) {
        usleep(1000);
        netCoreTick();
        usleep(1000);
    }
}

Bytes datagram(const Bytes &env) {
    Bytes b = packet(LAN_DATAGRAM);
    b.insert(b.end(), env.begin(), env.end());
    return b;
}

// The sequence numbers of the RELIABLE packets waiting, and their payloads
// (what follows the envelope's head), in arrival order.
struct Received {
    // Both vectors share an index: payloads[i] came with seqs[i].
    std::vector<u32> seqs;
    std::vector<Bytes> payloads;
};
Received drainReliable(const RawPeer &p) {
    Received r;
    for (const Bytes &b : p.drainKind(LAN_RELIABLE)) {
        // Four bytes of magic and the kind come first, so the sequence number is at 5, a second
        // u32 at 9 and the envelope at 13.
        r.seqs.push_back(rd32(b, 5));
        r.payloads.push_back(Bytes(b.begin() + 13 + LAN_ENVELOPE_HEAD, b.end()));
    }
    return r;
}

// n is the number expected next, not the last one received: after 0 to 31 it is 32, and that
// acknowledges them all.
void ack(const RawPeer &p, u16 port, u32 n) {
    Bytes a = packet(LAN_ACK);
    le32(a, n);
    p.send(port, a);
}

// open() must succeed before a row uses the ids or the port. It leaves both guests joined, with
// nothing unacknowledged and nothing unread, so whatever a row reads afterwards was caused by that
// row.
struct HostileRoom {
    RawPeer bad, good;
    s32 badId = 0, goodId = 0;
    u16 port = 0;
    NetAddress badAddr() const { return NetAddress{0x7F000001u, bad.port}; }
    // Joins one guest and acknowledges what the host sent it: its peer id.
    s32 admit(const RawPeer &g, u32 nonce, const char *name) {
        g.send(port, hello(nonce, netCoreBuildId(), name));
        pump();
        // Stays 0 when no WELCOME came, which makes open() report failure. The id follows the
        // 5-byte head and the 4-byte nonce, hence offset 9.
        s32 id = 0;
        for (const Bytes &w : g.drainKind(LAN_WELCOME))
            id = (s32)rd32(w, 9);
        return id;
    }
    bool open(void) {
        netSessionLeave();
        netSessionHost("Den");
        pump();
        // Read after the pump, when the host has its socket and the port is known.
        port = netLanTestState()->sock.port;
        badId = admit(bad, 1, "Mal");
        goodId = admit(good, 2, "Honest");
        // Everything the room sent them so far acknowledged: empty windows.
        u32 next[2] = {0, 0};
        // Several rounds, because the host may send more after an acknowledgement, and the second
        // guest's arrival is news for the first.
        for (int round = 0; round < 3; round++) {
            pump();
            const RawPeer *guests[2] = {&bad, &good};
            for (int g = 0; g < 2; g++) {
                for (u32 seq : drainReliable(*guests[g]).seqs)
                    next[g] = seq + 1 > next[g] ? seq + 1 : next[g];
                ack(*guests[g], port, next[g]);
            }
        }
        // Lets the host read the last acknowledgements before the leftovers are thrown away.
        pump();
        bad.drain();
        good.drain();
        return netSessionIsHost() && badId > 0 && goodId > 0;
    }
};

// One case of the table. play runs with a fresh stderr capture, and check gets exactly what was
// logged during it.
struct HostileRow {
    const char *what;
    std::function<void(HostileRoom &)> play;
    // What must hold afterwards; log: what the host logged meanwhile.
    std::function<void(HostileRoom &, const std::string &log)> check;
};

TEST_F(NetPacketFuzz, HostileMemberTable) {
    const HostileRow rows[] = {
        {"a flood of datagrams beside another member's reliable READY",
         [](HostileRoom &r) {
             // All hundred are sent before the host ticks once, so they arrive together and
             // overrun its message queue.
             for (int i = 0; i < 100; i++)
                 r.bad.send(r.port, datagram(envelope(LAN_ENV_APP, (u32)r.badId, 1, {'X', (u8)i})));
             // Sequence number 0 is right because open() sent only acknowledgements, so this is
             // the guest's first reliable packet.
             r.good.send(r.port, reliable(0, 0, envelope(LAN_ENV_APP, (u32)r.goodId, 1, {'R', 1})));
             pump(3);
         },
         [](HostileRoom &r, const std::string &log) {
             const NetMember *m = netSessionMember(r.goodId);
             ASSERT_NE(m, nullptr);
             EXPECT_EQ(m->ready, 1);
             // The flood is one line, not one per datagram dropped.
             EXPECT_EQ(countOf(log, "qv: net: message queue full - dropped a message\n"), 1);
         }},
        {"a ping reply of INT_MAX ms",
         [](HostileRoom &r) {
             Bytes p = packet(LAN_PONG);
             // The reply time is now minus the stamp, so this stamp yields INT_MAX. The
             // subtraction is unsigned and may wrap.
             le32(p, lanClockMs32(gNetTestNowMs) - (u32)INT_MAX);
             r.bad.send(r.port, p);
             pump();
         },
         [](HostileRoom &r, const std::string &) {
             ASSERT_NE(netSessionMember(r.badId), nullptr);
             EXPECT_EQ(netSessionMember(r.badId)->rtt, LAN_RTT_MAX_MS);
         }},
        {"a ping reply stamped in the future",
         [](HostileRoom &r) {
             Bytes p = packet(LAN_PONG);
             // Now minus this stamp is -5000; read as unsigned it would be 4294962296 ms, but the
             // round trip must come out as 0.
             le32(p, lanClockMs32(gNetTestNowMs) + 5000);
             r.bad.send(r.port, p);
             pump();
         },
         [](HostileRoom &r, const std::string &) {
             ASSERT_NE(netSessionMember(r.badId), nullptr);
             EXPECT_EQ(netSessionMember(r.badId)->rtt, 0);
         }},
        {"a 10,000-byte HELLO, then a proper one behind it",
         [](HostileRoom &r) {
             RawPeer late;
             // The name is as long as its one-byte length can say, and the padding then takes the
             // packet to 10,000 bytes.
             Bytes big = hello(3, netCoreBuildId(), std::string(255, 'N'));
             big.resize(10000, 'N');
             late.send(r.port, big);
             late.send(r.port, hello(4, netCoreBuildId(), "Late"));
             pump();
             EXPECT_EQ(late.drainKind(LAN_WELCOME).size(), 1u);
             // Ten seconds on, every member still speaking: the summary.
             for (double at : {LAN_PROBE_WINDOW_MS / 2, LAN_PROBE_WINDOW_MS}) {
                 // Two steps of half a window each, so no member is silent for the full ten
                 // seconds.
                 gNetTestNowMs = at;
                 for (const RawPeer *g : {&r.bad, &r.good, &late})
                     g->send(r.port, Bytes{'Q', 'V', 'L', '1'});
                 pump();
             }
         },
         [](HostileRoom &, const std::string &log) {
             // The host, the two guests of the room and the late one.
             EXPECT_EQ(netSessionMemberCount(), 4);
             EXPECT_NE(log.find("qv: net: lan: refused 1 malformed packet from 1 address in the last 10 s\n"),
                       std::string::npos)
                 << log;
         }},
        {"a 10,000-byte rename",
         [](HostileRoom &r) {
             Bytes rename = {'P', 255};
             rename.resize(10000, 'N');
             const Bytes b = reliable(0, 0, envelope(LAN_ENV_APP, (u32)r.badId, 0, rename));
             // Handed straight to the packet handler, so the message arrives at its full length
             // whatever a socket read would make of it.
             const NetAddress from = r.badAddr();
             netLanTestOnPacket(&from, b.data(), (s32)b.size());
             pump();
         },
         [](HostileRoom &r, const std::string &) {
             ASSERT_NE(netSessionMember(r.badId), nullptr);
             EXPECT_STREQ(netSessionMember(r.badId)->name, "Mal");
         }},
        {"a member that acknowledges nothing while 40 messages go to it, then all of them",
         [](HostileRoom &r) {
             for (int i = 0; i < 40; i++) {
                 const u8 m[2] = {'X', (u8)i};
                 netCoreTransport()->send(r.badId, NET_CH_RELIABLE, m, 2);
             }
             pump();
             const Received first = drainReliable(r.bad);
             // The host may have only this many packets unacknowledged; the rest wait on its side.
             ASSERT_EQ(first.seqs.size(), (size_t)NET_RELIABLE_WINDOW);
             // One past the last number clears the whole window at once, which makes room for all
             // the messages held back.
             ack(r.bad, r.port, first.seqs.back() + 1);
             pump();
             Received rest = drainReliable(r.bad);
             // 40 messages less a window of 32.
             ASSERT_EQ(rest.seqs.size(), 8u);
             for (int i = 0; i < 40; i++) {
                 // Message 35 is found in rest at 35 - 32 = 3 and must carry the first number plus
                 // 35: holding back changes neither order nor numbering.
                 const Received &from = i < NET_RELIABLE_WINDOW ? first : rest;
                 const size_t at = (size_t)(i < NET_RELIABLE_WINDOW ? i : i - NET_RELIABLE_WINDOW);
                 EXPECT_EQ(from.seqs[at], first.seqs[0] + (u32)i) << i;
                 EXPECT_EQ(from.payloads[at], (Bytes{'X', (u8)i})) << i;
             }
         },
         [](HostileRoom &, const std::string &log) {
             EXPECT_EQ(countOf(log,
                               "qv: net: lan: reliable window to Mal is full - holding messages back until "
                               "it drains\n"),
                       1)
                 << log;
             // Held back is not lost, so the other warning must stay out of the log.
             EXPECT_EQ(log.find("messages are being lost"), std::string::npos) << log;
         }},
        {"a member that acknowledges nothing while more than window and backlog hold go to it",
         [](HostileRoom &r) {
             // Five more than window and backlog can take together, so some must be dropped, and
             // the warning still appears once.
             for (int i = 0; i < NET_RELIABLE_WINDOW + NET_MESSAGE_QUEUE_CAP + 5; i++) {
                 const u8 m[2] = {'X', (u8)i};
                 netCoreTransport()->send(r.badId, NET_CH_RELIABLE, m, 2);
             }
             pump();
         },
         [](HostileRoom &r, const std::string &log) {
             EXPECT_EQ(
                 countOf(log, "qv: net: lan: reliable window to Mal is full - messages are being lost\n"), 1)
                 << log;
             // The honest member's channel is its own: a message to it leaves at once.
             const u8 m[2] = {'Y', 1};
             // No pump follows, so the message has to leave within send() itself, however full the
             // other guest's window is.
             netCoreTransport()->send(r.goodId, NET_CH_RELIABLE, m, 2);
             EXPECT_EQ(drainReliable(r.good).payloads, std::vector<Bytes>{Bytes({'Y', 1})});
         }},
    };
    for (const HostileRow &row : rows) {
        SCOPED_TRACE(row.what);
        // A row may have moved the clock, and the next room must start from the same time.
        gNetTestNowMs = 0;
        HostileRoom room;
        ASSERT_TRUE(room.open());
        // Throws away what opening the room logged. Taking the text ends the capture, so a new one
        // must begin each time before the next can be taken.
        testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
        row.play(room);
        const std::string log = testing::internal::GetCapturedStderr();
        // Started again before any return below, since TearDown takes a capture whenever SetUp
        // began one.
        testing::internal::CaptureStderr();
        if (HasFatalFailure()) return;
        row.check(room, log);
        if (HasFatalFailure()) return;
    }
}

} // namespace
