// The "lan" transport against the test's own UDP sockets on 127.0.0.1,
// which speak "QVL1" byte by byte from the packet layout, independently of
// the transport's encoder. The tests that bind the host ports 27077-27080
// hold one lock file, so test processes running side by side take turns; a
// port held outside the tests (a game on this machine hosting a room) is
// stepped over as the host steps over it, and a test that finds too few
// ports free skips, naming their holders.
#include "net/net_test_util.h"

#include "net/net_lan_internal.h"
#include "net/net_lan_wire.h"
#include "net/net_session.h"
#include "test_text.h"

class LanWire : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!rig.up()) {
            if (!rig.busy.empty()) GTEST_SKIP() << rig.busy;
            FAIL() << "the LAN ports' lock cannot be taken";
        }
        lan = rig.lan;
        freePorts = netTestFreeLanPorts(&held);
    }
    void TearDown() override { rig.down(); }
    // Why a test that needs n free host ports skips, or "" when they are free.
    std::string tooFewPorts(size_t n = 1) const {
        if (freePorts.size() >= n) return "";
        return std::to_string(n) + " free LAN port(s) needed, " + std::to_string(freePorts.size()) +
               " free: " + held;
    }
    std::vector<NetEvent> events(void) { return rig.events(); }
    static std::vector<NetEvent> ofType(const std::vector<NetEvent> &evs, NetEventType t) {
        std::vector<NetEvent> out;
        for (const NetEvent &e : evs)
            if (e.type == t) out.push_back(e);
        return out;
    }
    void update(void) { rig.update(); }
    // Hosts "Den" for max players; returns the bound port.
    u16 host(s32 max = 4) {
        lan->host("Den", max);
        std::vector<NetEvent> evs = ofType(events(), NET_EV_JOINED);
        if (evs.size() != 1) return 0;
        unsigned port = 0;
        sscanf(evs[0].lobbyId, "port %u", &port);
        return (u16)port;
    }
    // A guest says HELLO; its WELCOME's peer id, or 0.
    s32 admit(const RawPeer &g, u16 hostPort, u32 nonce, const char *name) {
        g.send(hostPort, hello(nonce, "B1", name));
        update();
        for (const Bytes &w : g.drainKind(4))
            return (s32)rd32(w, 9);
        return 0;
    }
    NetTestLan rig;
    const NetTransport *lan = nullptr;
    std::vector<u16> freePorts; // the host ports free at the start
    std::string held;           // the others and their holders
};

TEST_F(LanWire, HandshakeWelcomesOnceAndRefuses) {
    if (!tooFewPorts().empty()) GTEST_SKIP() << tooFewPorts();
    const u16 port = host(2);
    ASSERT_GE(port, LAN_PORT_FIRST);
    RawPeer a, b, c;
    a.send(port, hello(77, "B1", "Bob"));
    update();
    auto welcome = a.drainKind(4);
    ASSERT_EQ(welcome.size(), 1u);
    Bytes expect = packet(4);
    le32(expect, 77);
    le32(expect, 2);
    le32(expect, 1);
    str(expect, "Den");
    EXPECT_EQ(welcome[0], expect);
    auto evs = events();
    ASSERT_EQ(ofType(evs, NET_EV_PEER_JOINED).size(), 1u);
    EXPECT_STREQ(ofType(evs, NET_EV_PEER_JOINED)[0].text, "Bob");
    ASSERT_EQ(ofType(evs, NET_EV_LINK).size(), 1u);
    EXPECT_EQ(ofType(evs, NET_EV_LINK)[0].value, NET_LINK_DIRECT);

    // The WELCOME was lost: the same nonce gets it again, and no second link.
    a.send(port, hello(77, "B1", "Bob"));
    update();
    EXPECT_EQ(a.drainKind(4), std::vector<Bytes>{expect});
    EXPECT_TRUE(ofType(events(), NET_EV_PEER_JOINED).empty());
    // A new nonce from a live link gets no answer.
    a.send(port, hello(78, "B1", "Bob"));
    update();
    EXPECT_TRUE(a.drainKind(4).empty());
    EXPECT_TRUE(a.drainKind(5).empty());

    const struct {
        const RawPeer *who;
        const char *build;
        const char *reason;
    } refusals[] = {
        {&b, "B2", "a different game version hosts this lobby"},
        {&c, "B1", "the lobby is full"},
    };
    for (const auto &r : refusals) {
        r.who->send(port, hello(5, r.build, "Cy"));
        update();
        Bytes refuse = packet(5);
        le32(refuse, 5);
        str(refuse, r.reason);
        EXPECT_EQ(r.who->drainKind(5), std::vector<Bytes>{refuse}) << r.reason;
    }
    EXPECT_EQ(netLanTestState()->links[1].used, 0);
}

TEST_F(LanWire, RoomOfSevenHoldsFourAndIdsAreNeverReused) {
    if (!tooFewPorts().empty()) GTEST_SKIP() << tooFewPorts();
    const u16 port = host(7);
    RawPeer g[4];
    EXPECT_EQ(admit(g[0], port, 1, "A"), 2);
    EXPECT_EQ(admit(g[1], port, 2, "B"), 3);
    EXPECT_EQ(admit(g[2], port, 3, "C"), 4);
    g[3].send(port, hello(4, "B1", "D"));
    update();
    EXPECT_EQ(g[3].drainKind(5).size(), 1u);
    // B says goodbye; the next guest gets a new id.
    g[1].send(port, packet(11));
    testing::internal::CaptureStderr();
    update();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("qv: net: lan: B left (said goodbye)\n"),
              std::string::npos);
    EXPECT_EQ(admit(g[3], port, 5, "D"), 5);
}

TEST_F(LanWire, PingBytesAndRoundTrips) {
    if (!tooFewPorts().empty()) GTEST_SKIP() << tooFewPorts();
    const u16 port = host();
    RawPeer g;
    ASSERT_EQ(admit(g, port, 9, "Bob"), 2);
    g.drain();
    gNetTestNowMs = 1000;
    update();
    const Bytes ping = {0x51, 0x56, 0x4C, 0x31, 0x09, 0xE8, 0x03, 0x00, 0x00};
    EXPECT_EQ(g.drainKind(9), std::vector<Bytes>{ping});

    // A PING is answered at once with its stamp (0 when it has none).
    Bytes p = packet(9);
    le32(p, 0xCAFEF00Du);
    g.send(port, p);
    g.send(port, packet(9));
    update();
    Bytes pong1 = packet(10), pong0 = packet(10);
    le32(pong1, 0xCAFEF00Du);
    le32(pong0, 0);
    EXPECT_EQ(g.drainKind(10), (std::vector<Bytes>{pong1, pong0}));

    // The clock 296 ms past the 32-bit wrap, a PONG stamped 4294967000: 592 ms.
    events();
    gNetTestNowMs = 4294967296.0 + 296;
    Bytes pong = packet(10);
    le32(pong, 4294967000u);
    g.send(port, pong);
    update();
    auto rtt = ofType(events(), NET_EV_RTT);
    ASSERT_EQ(rtt.size(), 1u);
    EXPECT_EQ(rtt[0].peer, 2);
    EXPECT_EQ(rtt[0].value, 592);
}

TEST_F(LanWire, SilentGuestTimesOutAndTheOthersHearOfIt) {
    if (!tooFewPorts().empty()) GTEST_SKIP() << tooFewPorts();
    const u16 port = host();
    RawPeer a, b;
    ASSERT_EQ(admit(a, port, 1, "Ann2"), 2);
    ASSERT_EQ(admit(b, port, 2, "Bea"), 3);
    events();
    gNetTestNowMs = 3000;
    b.send(port, Bytes{'Q', 'V', 'L', '1'}); // a bare magic keeps the link alive
    update();
    b.drain();
    gNetTestNowMs = 6000;
    update();
    EXPECT_TRUE(ofType(events(), NET_EV_PEER_LEFT).empty());
    gNetTestNowMs = 6001;
    testing::internal::CaptureStderr();
    update();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("qv: net: lan: Ann2 left (timed out)\n"),
              std::string::npos);
    auto left = ofType(events(), NET_EV_PEER_LEFT);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].peer, 2);
    // Among B's packets (its member notices are resent: it never acknowledges).
    std::vector<Bytes> gone;
    for (const Bytes &e : b.drainEnvelopes())
        if (e[0] == LAN_ENV_GONE) gone.push_back(e);
    EXPECT_EQ(gone, std::vector<Bytes>{envelope(2, 2, 3, {})});
}

// A frame of the main loop that lasts 12.7 s (a shader build, a stage
// load): the keep-alive thread's steps, on the test clock, keep the guest
// hearing from this machine for up to 30 s; afterwards what the guest sent
// meanwhile is read before silence is judged, so the link lives.
TEST_F(LanWire, LongFrameKeepsTheLinkAlive) {
    const u16 port = host();
    RawPeer g;
    ASSERT_EQ(admit(g, port, 9, "Bob"), 2);
    update();
    g.drain();
    const Bytes bare = {'Q', 'V', 'L', '1'};
    const struct {
        double at;
        s32 sent;
    } steps[] = {{999, 0}, {1000, 1}, {1999, 0}, {2000, 1}, {29999, 1}, {30001, 0}, {45000, 0}};
    for (const auto &st : steps) {
        EXPECT_EQ(netLanTestBusyTick(st.at), st.sent) << st.at;
        EXPECT_EQ(g.drain(), std::vector<Bytes>((size_t)st.sent, bare)) << st.at;
    }

    // The frame ends at 12.7 s; the guest spoke during it.
    events();
    Bytes ping = packet(9);
    le32(ping, 5);
    g.send(port, ping);
    gNetTestNowMs = 12700;
    update();
    EXPECT_TRUE(ofType(events(), NET_EV_PEER_LEFT).empty());
    EXPECT_EQ(g.drainKind(10).size(), 1u);
    // A guest that is really gone is still dropped 6 s after it last spoke.
    gNetTestNowMs = 12700 + LAN_SILENCE_MS + 1;
    update();
    EXPECT_EQ(ofType(events(), NET_EV_PEER_LEFT).size(), 1u);
    // Nothing left to keep alive.
    EXPECT_EQ(netLanTestBusyTick(gNetTestNowMs + 5000), 0);
}

// Refused joins and unreadable packets: each refused joiner's address is
// logged once (at most eight a window), the counts once per ten seconds.
TEST_F(LanWire, RefusalsAreLoggedOnceAndSummedUp) {
    const u16 port = host(2);
    RawPeer a, c, d;
    ASSERT_EQ(admit(a, port, 1, "Al"), 2);
    testing::internal::CaptureStderr();
    c.send(port, hello(5, "B1", "Cy"));
    c.send(port, hello(5, "B1", "Cy")); // the same join, asked again
    c.send(port, hello(6, "B1", "Cy")); // another join from the same address
    d.send(port, hello(7, "B2", "Di"));
    d.send(port, Bytes{'J', 'U', 'N', 'K'});
    d.send(port, Bytes{'Q', 'V', 'L'});
    Bytes cut = packet(3);
    cut.push_back(1);
    d.send(port, cut);
    a.send(port, packet(12)); // no such kind, from a member
    update();
    gNetTestNowMs = 5000;
    a.send(port, Bytes{'Q', 'V', 'L', '1'});
    update();
    gNetTestNowMs = 9999;
    update();
    const std::string early = testing::internal::GetCapturedStderr();
    const std::string cAt = "127.0.0.1:" + std::to_string(c.port);
    const std::string dAt = "127.0.0.1:" + std::to_string(d.port);
    EXPECT_EQ(early, "qv: net: lan: refused a join from " + cAt + " (the lobby is full)\n" +
                         "qv: net: lan: refused a join from " + dAt +
                         " (a different game version hosts this lobby)\n");
    testing::internal::CaptureStderr();
    gNetTestNowMs = 10000;
    a.send(port, Bytes{'Q', 'V', 'L', '1'});
    update();
    gNetTestNowMs = 15000;
    a.send(port, Bytes{'Q', 'V', 'L', '1'});
    update();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "qv: net: lan: refused 3 joins (2 lobby full, 1 different version) and 4 malformed packets "
              "from 3 addresses in the last 10 s\n");

    // Many joiners at once: eight lines, and all of them in the count.
    RawPeer many[10];
    testing::internal::CaptureStderr();
    for (u32 i = 0; i < 10; i++)
        many[i].send(port, hello(100 + i, "B1", "Zed"));
    c.send(port, hello(7, "B1", "Cy"));
    update();
    gNetTestNowMs = 25000;
    a.send(port, Bytes{'Q', 'V', 'L', '1'});
    update();
    const std::string flood = testing::internal::GetCapturedStderr();
    EXPECT_EQ(countOf(flood, "qv: net: lan: refused a join from "), LAN_PROBE_JOIN_LINES) << flood;
    EXPECT_EQ(flood.find(cAt), std::string::npos) << flood;
    EXPECT_NE(flood.find("qv: net: lan: refused 11 joins (lobby full) from 11 addresses in the last 10 s\n"),
              std::string::npos)
        << flood;
}

TEST_F(LanWire, HostRelaysOnlyWhatAGuestSaysForItself) {
    if (!tooFewPorts().empty()) GTEST_SKIP() << tooFewPorts();
    const u16 port = host();
    RawPeer a, b;
    ASSERT_EQ(admit(a, port, 1, "Al"), 2);
    ASSERT_EQ(admit(b, port, 2, "Bo"), 3);
    update();
    a.drain();
    b.drain();
    u8 buf[64];
    s32 from = 0;
    NetChannel ch;

    // A to B: B alone gets it, from A.
    a.send(port, reliable(0, 0, envelope(0, 2, 3, {'C', 1, 'x'})));
    update();
    EXPECT_EQ(lan->recv(&from, &ch, buf, sizeof buf), -1);
    EXPECT_EQ(b.drainEnvelopes(), std::vector<Bytes>{envelope(0, 2, 3, {'C', 1, 'x'})});
    // A claiming to be B: dropped (the packet is still acknowledged).
    a.send(port, reliable(1, 0, envelope(0, 3, 0, {'C', 1, 'y'})));
    update();
    EXPECT_EQ(lan->recv(&from, &ch, buf, sizeof buf), -1);
    EXPECT_TRUE(b.drainEnvelopes().empty());
    // A to everyone: the host and B, not A itself; unreliable stays unreliable.
    Bytes d = packet(8);
    Bytes env = envelope(0, 2, 0, {'I', 9});
    d.insert(d.end(), env.begin(), env.end());
    a.send(port, d);
    update();
    ASSERT_EQ(lan->recv(&from, &ch, buf, sizeof buf), 2);
    EXPECT_EQ(from, 2);
    EXPECT_EQ(ch, NET_CH_UNRELIABLE);
    auto toB = b.drainKind(8);
    ASSERT_EQ(toB.size(), 1u);
    EXPECT_EQ(Bytes(toB[0].begin() + 5, toB[0].end()), env);
    EXPECT_TRUE(a.drainKind(8).empty());
}

// The host takes the first port of the range it can open: with the first
// free one held it moves on to the next free one, and with every one held
// hosting fails.
TEST_F(LanWire, HeldPortsMoveTheHostOn) {
    if (!tooFewPorts(2).empty()) GTEST_SKIP() << tooFewPorts(2);
    std::deque<RawPeer> holds;
    holds.emplace_back(freePorts[0]);
    if (holds.back().fd < 0)
        GTEST_SKIP() << freePorts[0] << " was taken meanwhile by " << netTestUdpPortHolder(freePorts[0]);
    testing::internal::CaptureStderr();
    EXPECT_EQ(host(), freePorts[1]);
    const std::string line =
        "qv: net: lan: hosting \"Den\" on UDP port " + std::to_string(freePorts[1]) + "\n";
    EXPECT_NE(testing::internal::GetCapturedStderr().find(line), std::string::npos) << line;
    lan->leave();
    for (size_t i = 1; i < freePorts.size(); i++) {
        holds.emplace_back(freePorts[i]);
        if (holds.back().fd < 0)
            GTEST_SKIP() << freePorts[i] << " was taken meanwhile by " << netTestUdpPortHolder(freePorts[i]);
    }
    lan->host("Den", 4);
    auto err = ofType(events(), NET_EV_ERROR);
    ASSERT_EQ(err.size(), 1u);
    EXPECT_STREQ(err[0].text, "could not open a LAN port (27077-27080)");
}

TEST_F(LanWire, GuestSpeaksThroughTheHost) {
    RawPeer h;
    const std::string at = "127.0.0.1:" + std::to_string(h.port);
    gNetTestNowMs = 100;
    lan->join(at.c_str());
    auto hellos = h.drainKind(3);
    ASSERT_EQ(hellos.size(), 1u);
    const u32 nonce = rd32(hellos[0], 5);
    EXPECT_EQ(Bytes(hellos[0].begin() + 9, hellos[0].end()), (Bytes{2, 'B', '1', 3, 'A', 'n', 'n'}));
    // HELLO again every 400 ms while no answer comes.
    gNetTestNowMs = 499;
    update();
    EXPECT_TRUE(h.drainKind(3).empty());
    gNetTestNowMs = 500;
    update();
    EXPECT_EQ(h.drainKind(3).size(), 1u);

    Bytes w = packet(4);
    le32(w, nonce);
    le32(w, 2);
    le32(w, 1);
    str(w, "Den");
    h.send(netLanTestState()->sock.port, w);
    update();
    auto joined = ofType(events(), NET_EV_JOINED);
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined[0].self, 2);
    EXPECT_EQ(joined[0].host, 1);
    EXPECT_STREQ(joined[0].lobbyId, at.c_str());
    EXPECT_STREQ(joined[0].text, "Den");

    // Telling everyone it is ready: the APP envelope's eleven bytes.
    lan->send(0, NET_CH_RELIABLE, (const u8 *)"R\x01", 2);
    EXPECT_EQ(h.drainEnvelopes(), std::vector<Bytes>{Bytes({0, 2, 0, 0, 0, 0, 0, 0, 0, 0x52, 1})});

    // The host names itself; then leaving sends one BYE.
    h.send(netLanTestState()->sock.port, reliable(0, 1, envelope(1, 1, 2, {1, 3, 'D', 'a', 'n'})));
    update();
    auto evs = events();
    ASSERT_EQ(ofType(evs, NET_EV_PEER_PRESENT).size(), 1u);
    EXPECT_STREQ(ofType(evs, NET_EV_PEER_PRESENT)[0].text, "Dan");
    EXPECT_STREQ(netLanTestState()->links[0].name, "Dan");
    h.drain();
    lan->leave();
    EXPECT_EQ(h.drainKind(11).size(), 1u);
    EXPECT_TRUE(events().empty());
}

TEST_F(LanWire, JoinGivesUpAfterFiveSeconds) {
    RawPeer h;
    const std::string at = "127.0.0.1:" + std::to_string(h.port);
    lan->join(at.c_str());
    gNetTestNowMs = 5000;
    update();
    EXPECT_TRUE(events().empty());
    gNetTestNowMs = 5001;
    update();
    auto err = ofType(events(), NET_EV_ERROR);
    ASSERT_EQ(err.size(), 1u);
    EXPECT_EQ(std::string(err[0].text), "no lobby answered at " + at);
    EXPECT_EQ(netLanTestState()->role, LAN_ROLE_NONE);
}

TEST_F(LanWire, HostAnswersDiscoverOfItsOwnBuild) {
    if (!tooFewPorts().empty()) GTEST_SKIP() << tooFewPorts();
    const u16 port = host();
    RawPeer lister;
    Bytes other = packet(1), same = packet(1);
    str(other, "B2");
    str(same, "B1");
    lister.send(port, other);
    update();
    EXPECT_TRUE(lister.drain().empty());
    lister.send(port, same);
    update();
    auto adverts = lister.drainKind(2);
    ASSERT_EQ(adverts.size(), 1u);
    Bytes expect = packet(2);
    le32(expect, netLanTestState()->lobbyKey);
    str(expect, "Den");
    str(expect, "Ann");
    expect.push_back(1);
    expect.push_back(4);
    EXPECT_EQ(adverts[0], expect);
}

TEST_F(LanWire, SearchFindsAHostOnThisMachine) {
    // The last free port: the search asks every port of the range.
    if (!tooFewPorts().empty()) GTEST_SKIP() << tooFewPorts();
    RawPeer fakeHost(freePorts.back());
    if (fakeHost.fd < 0)
        GTEST_SKIP() << freePorts.back() << " was taken meanwhile by " << netTestUdpPortHolder(freePorts.back());
    lan->list();
    u16 listerPort = 0;
    auto got = fakeHost.drain(&listerPort);
    ASSERT_EQ(got.size(), 1u); // the loopback copy; no broadcast in tests
    Bytes discover = packet(1);
    str(discover, "B1");
    EXPECT_EQ(got[0], discover);
    Bytes advert = packet(2);
    le32(advert, 1234);
    str(advert, "Den");
    str(advert, "Ann");
    advert.push_back(2);
    advert.push_back(4);
    fakeHost.send(listerPort, advert);
    gNetTestNowMs = 599;
    update();
    EXPECT_TRUE(events().empty());
    gNetTestNowMs = 600;
    update();
    auto list = ofType(events(), NET_EV_LOBBY_LIST);
    ASSERT_EQ(list.size(), 1u);
    ASSERT_EQ(list[0].lobbyCount, 1);
    EXPECT_EQ(std::string(list[0].lobbies[0].id), "127.0.0.1:" + std::to_string(freePorts.back()));
    EXPECT_STREQ(list[0].lobbies[0].name, "Den");
    EXPECT_STREQ(list[0].lobbies[0].host, "Ann");
    EXPECT_EQ(list[0].lobbies[0].players, 2);
    EXPECT_EQ(list[0].lobbies[0].max, 4);
}

// Merging adverts, offered straight to the lister from made-up senders: a
// room answering on both the loopback and a network address shows once,
// under the network address; a room known from the online board gives way
// to its LAN row; the list stops at 32 rows.
TEST(LanMerge, SameRoomShowsOnceUnderItsNetworkAddress) {
    auto advert = [](u32 key, const char *name, u8 max) {
        Bytes b;
        le32(b, key);
        str(b, name);
        str(b, "Ann");
        b.push_back(1);
        b.push_back(max);
        return b;
    };
    auto offer = [](u32 ip, u16 port, const Bytes &body) {
        NetReader r;
        netReaderInit(&r, body.data(), (s32)body.size());
        const NetAddress from = {ip, port};
        lanListerOnAdvert(&from, &r);
    };
    const u32 loop = 0x7F000001u, lanIp = 0x0A000005u;

    const struct {
        bool loopbackFirst;
    } orders[] = {{true}, {false}};
    for (const auto &o : orders) {
        gLan.foundCount = 0;
        if (o.loopbackFirst) offer(loop, 27077, advert(7, "Den", 4));
        offer(lanIp, 27077, advert(7, "Den", 4));
        if (!o.loopbackFirst) offer(loop, 27077, advert(7, "Den", 4));
        ASSERT_EQ(gLan.foundCount, 1);
        EXPECT_STREQ(gLan.found[0].id, "10.0.0.5:27077");
    }

    // An online row without a key: replaced by the LAN row of the same room
    // (same name and size), kept beside a room of another size.
    gLan.foundCount = 1;
    NetLobbyEntry online = {"ocx:abc", "Pit", "online", 1, 4};
    gLan.found[0] = online;
    gLan.foundKey[0] = 0;
    gLan.foundLoopback[0] = 0;
    offer(lanIp, 27078, advert(9, "Pit", 2));
    EXPECT_EQ(gLan.foundCount, 2);
    offer(lanIp, 27079, advert(10, "Pit", 4));
    EXPECT_EQ(gLan.foundCount, 2);
    EXPECT_STREQ(gLan.found[0].id, "10.0.0.5:27079");
    EXPECT_EQ(gLan.foundKey[0], 10u);

    // A cut-short advert is ignored; the 33rd room is dropped.
    Bytes cut = advert(11, "Cut", 4);
    cut.pop_back();
    offer(lanIp, 1, cut);
    EXPECT_EQ(gLan.foundCount, 2);
    for (u32 k = 100; k < 140; k++)
        offer(lanIp, (u16)k, advert(k, "Many", 4));
    EXPECT_EQ(gLan.foundCount, LAN_FOUND_ROWS);
    gLan.foundCount = 0;
}
