// The online-room client against the tests' own library (oculmere.so, built
// whole, without ocx_version and as a decoy; tests/net/fake_oculmere), the
// room-list reader on its own, and the LAN transport's online paths on the
// fake clock.
#include "net/net_test_util.h"

#include "net/net_lan_internal.h"
#include "net/net_lan_wire.h"
#include "net/net_ocx.h"
#include "net/net_session.h"
#include "port_paths.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// A file that does not exist reads as an empty string, which lets calls() be checked even when the
// library was not loaded and wrote no log.
std::string readAll(const fs::path &p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The three builds of the tests' library (tests/net/fake_oculmere).
std::string fakeDir(const char *kind) { return std::string(QV_BUILD_DIR) + "/tests/ocx/" + kind + "/"; }

// A scratch folder, a script for the fake library and the log it writes;
// the client forgotten before and after, the program folder put back.
class OcxClient : public ::testing::Test {
  protected:
    void SetUp() override {
        savedRoot = portRootDir();
        char tmpl[] = "/tmp/qv_ocx_XXXXXX";
        // mkdtemp replaces the X characters in place, so the template has to be a writable array
        // and not a string literal.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        script = dir / "script.txt";
        log = dir / "calls.log";
        setenv("QV_FAKE_OCX_SCRIPT", script.c_str(), 1);
        setenv("QV_FAKE_OCX_LOG", log.c_str(), 1);
        // Switches set in the developer's own environment would otherwise change what the tests
        // load.
        unsetenv("QV_OCULMERE");
        unsetenv("QV_OCULMERE_URL");
        netOcxTestReset();
        useLibrary("full");
    }
    void TearDown() override {
        // The client is forgotten first, while its folder and variables still exist. The
        // environment and the program folder belong to the whole process, so they are put back for
        // later tests.
        netOcxTestReset();
        portRootTestSet(savedRoot.c_str());
        unsetenv("QV_FAKE_OCX_SCRIPT");
        unsetenv("QV_FAKE_OCX_LOG");
        unsetenv("QV_OCULMERE");
        unsetenv("QV_OCULMERE_URL");
        fs::remove_all(dir);
    }
    // This just moves the program folder. The library is looked up at the next netOcxAvailable()
    // after a reset.
    void useLibrary(const char *kind) { portRootTestSet(fakeDir(kind).c_str()); }
    // The temporary stream closes at the end of the statement, so the whole text is on disk before
    // the library reads it. An earlier script is replaced.
    void writeScript(const std::string &text) { std::ofstream(script) << text; }
    std::string calls(void) { return readAll(log); }
    // Loads the library, returning whether it is usable and the log lines.
    s32 load(std::string *lines) {
        testing::internal::CaptureStderr();
        const s32 ok = netOcxAvailable();
        *lines = testing::internal::GetCapturedStderr();
        return ok;
    }
    std::string savedRoot;
    fs::path dir, script, log;
};

} // namespace

TEST_F(OcxClient, LoadingOnceAndEachWayItFails) {
    // In the first case the complete library is in place, yet the switch wins and init is not
    // reached. A library without ocx_version is likewise turned down before init.
    struct Case {
        const char *library; // folder of the program; null: an empty one
        const char *off;     // QV_OCULMERE
        s32 usable;
        const char *line;
        bool initCalled;
    } cases[] = {
        {"full", "0", 0, "qv: net: oculmere: off (QV_OCULMERE=0)\n", false},
        {nullptr, nullptr, 0,
         "qv: net: oculmere: no oculmere.so next to the game - online rooms off, LAN and addresses only\n", false},
        {"nover", nullptr, 0, "qv: net: oculmere: oculmere.so has no ocx_version\n", false},
        {"full", nullptr, 1, "qv: net: oculmere: online rooms on (client fake-1.0)\n", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        // The answer is remembered after the first load, so without this reset every case would
        // repeat the result of the one before.
        netOcxTestReset();
        fs::remove(log);
        if (c.library) useLibrary(c.library);
        else portRootTestSet((dir.string() + "/").c_str());
        if (c.off) setenv("QV_OCULMERE", c.off, 1);
        else unsetenv("QV_OCULMERE");
        std::string lines;
        EXPECT_EQ(load(&lines), c.usable);
        // The whole captured text is compared, so a second line or a missing one fails as well as
        // a wrong one.
        EXPECT_EQ(lines, c.line) << "exactly one loading line";
        EXPECT_EQ(calls().find("init ") != std::string::npos, c.initCalled);
        // Later calls answer the same without loading again.
        testing::internal::CaptureStderr();
        EXPECT_EQ(netOcxAvailable(), c.usable);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    unsetenv("QV_OCULMERE");
}

TEST_F(OcxClient, InitGetsTheDataFolderAndTheServiceSwitch) {
    setenv("QV_OCULMERE_URL", "https://rooms.example.test", 1);
    std::string lines;
    ASSERT_EQ(load(&lines), 1);
    // Init receives the program folder with "Data" appended, then the service address from the
    // environment.
    EXPECT_EQ(calls(), "init " + fakeDir("full") + "Data https://rooms.example.test\n");

    netOcxTestReset();
    // The first init is already in the log, and the exact comparison below expects just the
    // second.
    fs::remove(log);
    setenv("QV_OCULMERE_URL", "", 1);
    ASSERT_EQ(load(&lines), 1);
    EXPECT_EQ(calls(), "init " + fakeDir("full") + "Data (null)\n") << "an empty switch means the default";
}

TEST_F(OcxClient, DecoyInTheWorkingFolderIsNeverLoaded) {
    // The program folder holds no library; the working folder holds a decoy.
    const fs::path cwd = fs::current_path();
    fs::copy_file(fakeDir("decoy") + "oculmere.so", dir / "oculmere.so");
    fs::create_directory(dir / "empty");
    fs::current_path(dir);
    // With an empty root, folder plus file name is a bare file name, the form in which the working
    // folder might come into play. The second root is a real folder without a library.
    for (const std::string &root : {std::string(""), (dir / "empty").string() + "/"}) {
        SCOPED_TRACE("root '" + root + "'");
        netOcxTestReset();
        portRootTestSet(root.c_str());
        std::string lines;
        EXPECT_EQ(load(&lines), 0);
        EXPECT_EQ(lines.find("DECOY"), std::string::npos) << lines;
        EXPECT_NE(lines.find("no oculmere.so next to the game"), std::string::npos);
    }
    // The scratch folder is deleted in TearDown, so the process must leave it first or later tests
    // would run in a folder that is gone.
    fs::current_path(cwd);
}

TEST_F(OcxClient, HostingListedOrNotAndWithdrawn) {
    std::string lines;
    ASSERT_EQ(load(&lines), 1);

    // Listing off: not even the library hears of the room.
    netOcxSetPublish(0);
    EXPECT_EQ(netOcxPublish(), 0);
    testing::internal::CaptureStderr();
    netOcxHostStart("Den", "B1", 4, 27077, 11259375);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "qv: net: oculmere: not listing \"Den\" online (LAN and address only)\n");
    EXPECT_EQ(calls().find("host_start"), std::string::npos);

    // The expected lines use the version computed by the client's own function. Its value is
    // pinned separately in RoomVersionIsFnv1aOfTheBuild.
    char version[NET_OCX_VERSION_CHARS];
    netOcxRoomVersion("B1", version, sizeof version);
    netOcxSetPublish(1);
    testing::internal::CaptureStderr();
    // The key 11259375 is 0xabcdef, which the metadata shows as eight hexadecimal digits,
    // 00abcdef.
    netOcxHostStart("Den", "B1", 4, 27077, 11259375);
    // A null mode reaches the library as null. A given mode makes new metadata, in which the key
    // from netOcxHostStart appears again although the update does not pass it.
    netOcxHostUpdate(2, nullptr);
    netOcxHostUpdate(3, "match");
    netOcxHostStop();
    netOcxHostStop(); // once only
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("qv: net: oculmere: announcing \"Den\" (") + version +
                  ", port 27077)\nqv: net: oculmere: room withdrawn\n");
    // Comparing the entire log also shows that the unlisted room left no trace and that the second
    // stop was not passed on.
    EXPECT_EQ(calls(), std::string("init ") + fakeDir("full") + "Data (null)\n" + "host_start keldarothmp Den " +
                           version + " 4 {\"mode\":\"lobby\",\"level\":\"\",\"lan\":\"00abcdef\"} 27077\n" +
                           "host_update 2 (null)\n" +
                           "host_update 3 {\"mode\":\"match\",\"level\":\"\",\"lan\":\"00abcdef\"}\n" + "host_stop\n");
}

TEST_F(OcxClient, RefusedRoomStaysOffTheBoard) {
    // Makes the library answer host_start with 3, which the client takes as a refusal.
    writeScript("host_start 3\n");
    std::string lines;
    ASSERT_EQ(load(&lines), 1);
    testing::internal::CaptureStderr();
    netOcxHostStart("Den", "B1", 2, 27078, 1);
    // After a refusal there is no room on the board, so the update is not forwarded and the stop
    // logs no withdrawal.
    netOcxHostUpdate(2, nullptr);
    netOcxHostStop();
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("port 27078) - refused by the client library\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("withdrawn"), std::string::npos);
    EXPECT_EQ(calls().find("host_update"), std::string::npos);
}

// The version is "qvmp-" and the 32-bit hash in hexadecimal. An empty build runs no hash step, so
// it shows the starting value 811c9dc5 itself.
TEST(OcxTexts, RoomVersionIsFnv1aOfTheBuild) {
    struct {
        const char *build;
        const char *version;
    } cases[] = {{"", "qvmp-811c9dc5"}, {"a", "qvmp-e40c292c"}, {"foobar", "qvmp-bf9cf968"}};
    for (const auto &c : cases) {
        char out[NET_OCX_VERSION_CHARS];
        netOcxRoomVersion(c.build, out, sizeof out);
        EXPECT_STREQ(out, c.version) << c.build;
    }
}

// Quotes and backslashes gain a backslash, while the newline and the byte 1 are left out. The
// forty-digit mode is cut to its first 30 characters, and the key is padded to eight digits.
TEST(OcxTexts, MetaEscapesAndCutsTheMode) {
    struct {
        const char *mode;
        u32 key;
        const char *meta;
    } cases[] = {
        {"lobby", 11259375, "{\"mode\":\"lobby\",\"level\":\"\",\"lan\":\"00abcdef\"}"},
        {"a\"b\\c\n\x01", 0, "{\"mode\":\"a\\\"b\\\\c\",\"level\":\"\",\"lan\":\"00000000\"}"},
        {"0123456789012345678901234567890123456789", 0xFFFFFFFF,
         "{\"mode\":\"012345678901234567890123456789\",\"level\":\"\",\"lan\":\"ffffffff\"}"},
    };
    for (const auto &c : cases) {
        char out[128];
        netOcxHostMeta(c.mode, c.key, out, sizeof out);
        EXPECT_STREQ(out, c.meta);
    }
}

namespace {

struct Parsed {
    std::vector<NetLobbyEntry> rows;
    std::vector<u32> keys;
};

// Rows and keys are parallel: entry i of both describes the same room. They are sized before the
// call because the reader writes through plain pointers, with at least one element even for no
// capacity, then trimmed to the returned count.
Parsed parse(const std::string &text, s32 cap = 32) {
    Parsed p;
    p.rows.resize(cap > 0 ? cap : 1);
    p.keys.resize(cap > 0 ? cap : 1);
    const s32 n = netOcxParseRooms(text.data(), (s32)text.size(), "qvmp-0badf00d", p.rows.data(), p.keys.data(), cap);
    p.rows.resize(n);
    p.keys.resize(n);
    return p;
}

// The strings are inserted unescaped, so a test can pass JSON escapes in the name. A non-empty
// extra must begin with its own comma, as it follows the capacity.
std::string room(const std::string &id, const std::string &name, const std::string &extra = "",
                 const std::string &version = "qvmp-0badf00d") {
    return "{\"id\":\"" + id + "\",\"name\":\"" + name + "\",\"version\":\"" + version +
           "\",\"players\":1,\"capacity\":4" + extra + "}";
}

} // namespace

TEST(OcxRoomList, ReadsRoomsOfThisBuild) {
    // Of the four rooms, r2 has another version and the third has an empty id, so r1 and r3
    // remain. The blanks, tab and newline between items must not end the list.
    const std::string text = "{\"ok\":true,\"items\": [ " + room("r1", "Den", ",\"meta\":{\"mode\":\"lobby\",\"lan\":\"1a2b3c4d\"}") +
                             " ,\n\t" + room("r2", "Other", "", "qvmp-00000000") + "," + room("", "No id") + "," +
                             room("r3", "Loft") + "]}";
    const Parsed p = parse(text);
    ASSERT_EQ(p.rows.size(), 2u);
    EXPECT_STREQ(p.rows[0].id, "ocx:r1");
    EXPECT_STREQ(p.rows[0].name, "Den");
    EXPECT_STREQ(p.rows[0].host, "online");
    EXPECT_EQ(p.rows[0].players, 1);
    EXPECT_EQ(p.rows[0].max, 4);
    // The key travels as hexadecimal text and is turned back into a number.
    EXPECT_EQ(p.keys[0], 0x1a2b3c4du);
    EXPECT_STREQ(p.rows[1].id, "ocx:r3");
    EXPECT_EQ(p.keys[1], 0u) << "no meta, no key";
}

TEST(OcxRoomList, EscapesSkipsAndBrokenEnds) {
    struct Case {
        const char *what;
        std::string text;
        std::vector<std::string> names;
    } cases[] = {
        {"escapes", "\"items\":[" + room("e", "a\\tb\\\"c\\\\d\\u00e9e\\/f") + "]", {"a b\"c\\d?e/f"}},
        {"nested members skipped whole",
         "\"items\":[{\"x\":{\"name\":\"no\",\"y\":[1,{\"z\":\"]}\"}]},\"id\":\"n\",\"name\":\"Yes\","
         "\"version\":\"qvmp-0badf00d\",\"tags\":[\"a\",\"}\"],\"players\":\"3\"}]",
         {"Yes"}},
        {"unterminated last object", "\"items\":[" + room("a", "One") + "," + "{\"id\":\"b\",\"name\":\"Two\"", {"One"}},
        {"unterminated string", "\"items\":[" + room("a", "One") + ",{\"id\":\"b", {"One"}},
        {"something else ends the list", "\"items\":[" + room("a", "One") + ",7," + room("b", "Two") + "]", {"One"}},
        {"no items", "[" + room("a", "One") + "]", {}},
        {"items without an array", "\"items\":", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Parsed p = parse(c.text);
        std::vector<std::string> names;
        for (const NetLobbyEntry &e : p.rows)
            names.push_back(e.name);
        EXPECT_EQ(names, c.names);
    }
    // A wrongly typed member is skipped: players as text leaves 0.
    EXPECT_EQ(parse(cases[1].text).rows.at(0).players, 0);
}

TEST(OcxRoomList, KeepsAtMostTheCapacityAndSaturatesNumbers) {
    std::string text = "\"items\":[";
    // Forty rooms exceed both the default capacity of 32 and the 3 asked for below. Surplus rooms
    // are left out without failing the read.
    for (int i = 0; i < 40; i++)
        text += (i ? "," : "") + room("r" + std::to_string(i), "R" + std::to_string(i));
    text += "]";
    EXPECT_EQ(parse(text).rows.size(), 32u);
    EXPECT_EQ(parse(text, 3).rows.size(), 3u);

    // Both numbers lie outside 32 bits and stop at the nearest limit instead of wrapping. The room
    // has no name and is still kept.
    const Parsed p = parse("\"items\":[{\"id\":\"x\",\"version\":\"qvmp-0badf00d\",\"players\":99999999999999,"
                           "\"capacity\":-99999999999999}]");
    ASSERT_EQ(p.rows.size(), 1u);
    EXPECT_EQ(p.rows[0].players, 2147483647);
    EXPECT_EQ(p.rows[0].max, (s32)-2147483648LL);
}

TEST_F(OcxClient, LongRoomListIsCutAtTheBuffer) {
    char version[NET_OCX_VERSION_CHARS];
    netOcxRoomVersion("B1", version, sizeof version);
    // Two rooms up front, then padding to 70000 bytes.
    std::string text = "{\"items\":[" + room("a", "One", "", version) + "," + room("b", "Two", "", version);
    // The third room's name is never closed, so it cannot count as a room wherever the cut falls.
    // The two complete rooms in front must survive it.
    text += ",{\"id\":\"c\",\"name\":\"" + std::string(70000 - text.size(), 'x');
    std::ofstream(dir / "rooms.json") << text;
    writeScript("rooms " + (dir / "rooms.json").string() + "\n");
    std::string lines;
    ASSERT_EQ(load(&lines), 1);
    NetLobbyEntry rows[32];
    u32 keys[32];
    testing::internal::CaptureStderr();
    EXPECT_EQ(netOcxRooms("B1", rows, keys, 32), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "qv: net: oculmere: room list truncated\n");

    // A negative length means no rooms.
    netOcxTestReset();
    // The file still holds both rooms, so the zero below comes from the length the library reports
    // and not from an empty list.
    writeScript("rooms " + (dir / "rooms.json").string() + "\nrooms_len -1\n");
    ASSERT_EQ(load(&lines), 1);
    EXPECT_EQ(netOcxRooms("B1", rows, keys, 32), 0);
}

TEST_F(OcxClient, FlushSendsAtMost64AndDropsOverLongDatagrams) {
    RawPeer peer;
    ASSERT_GE(peer.fd, 0);
    // One datagram of 2000 bytes and seventy of 10 make 71. The long one comes first, so it uses
    // up a place in the first flush although it is not sent.
    std::string s = "send 2000 127.0.0.1:" + std::to_string(peer.port) + "\n";
    for (int i = 0; i < 70; i++)
        s += "send 10 127.0.0.1:" + std::to_string(peer.port) + "\n";
    writeScript(s + "own Z\n");
    std::string lines;
    ASSERT_EQ(load(&lines), 1);
    NetSocket sock = {};
    ASSERT_TRUE(netSocketOpen(&sock, 0));
    testing::internal::CaptureStderr();
    netOcxFlush(&sock);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "qv: net: oculmere: dropped a datagram of 2000 bytes (more than 1500)\n");
    // Gives the loopback datagrams time to arrive before the peer is drained.
    usleep(20000);
    std::vector<Bytes> got = peer.drain();
    EXPECT_EQ(got.size(), 63u) << "64 taken, the first of them dropped";
    if (!got.empty()) {
        EXPECT_EQ(got[0], Bytes(10, 'X'));
    }
    netOcxFlush(&sock);
    usleep(20000);
    // The first flush took 64 of the 71, so seven are left for the second.
    EXPECT_EQ(peer.drain().size(), 7u);
    netSocketClose(&sock);

    // Its own datagrams are taken off the socket's stream.
    const NetAddress from = netAddressLoopback(1234);
    // The script's "own Z" makes the library claim packets that begin with Z. A result of 1 means
    // the packet has been taken, and 0 leaves it to the LAN code.
    const u8 own[] = {'Z', 1}, lan[] = {'Q', 'V', 'L', '1'};
    EXPECT_EQ(netOcxOnPacket(own, 2, &from), 1);
    EXPECT_EQ(netOcxOnPacket(lan, 4, &from), 0);
}

// --- The LAN transport's online paths --------------------------------------------------

namespace {

// Adds the LAN rig to the scripted library. The library's folder and environment are prepared
// before the rig comes up, and the rig goes down before they are removed.
class LanOnline : public OcxClient {
  protected:
    void SetUp() override {
        OcxClient::SetUp();
        // Ports held elsewhere skip the test, while failing without a named holder is an error.
        // TearDown still runs after either, so rig.down() is also called on a rig that did not
        // come up.
        if (!rig.up()) {
            if (!rig.busy.empty()) GTEST_SKIP() << rig.busy;
            FAIL() << "the LAN ports' lock cannot be taken";
        }
        lan = rig.lan;
    }
    void TearDown() override {
        rig.down();
        OcxClient::TearDown();
    }
    std::vector<NetEvent> events(void) { return rig.events(); }
    // Fetching events empties the queue, so those of other types are lost as well. Call it once
    // for each check and keep the result.
    std::vector<NetEvent> ofType(NetEventType t) {
        std::vector<NetEvent> out;
        for (const NetEvent &e : events())
            if (e.type == t) out.push_back(e);
        return out;
    }
    void update(void) { rig.update(); }
    NetTestLan rig;
    const NetTransport *lan = nullptr;
};

} // namespace

TEST_F(LanOnline, JoinReadySendsTheHelloToTheHostItNames) {
    RawPeer host;
    ASSERT_GE(host.fd, 0);
    // The script answers the join with the raw peer's address, marked as relayed, so that the
    // hello arrives at a socket the test can read.
    writeScript("on join 4 127.0.0.1:" + std::to_string(host.port) + " relay -\n");
    lan->join("ocx:room7");
    EXPECT_EQ(netLanTestState()->ocxWaiting, 1);
    EXPECT_NE(calls().find("join keldarothmp room7 qvmp-"), std::string::npos) << calls();
    // The clock moves between the request and its answer, so a joinStartMs of 3000 can only come
    // from the answer. Time spent waiting for the library does not use up the join's own limit.
    gNetTestNowMs = 3000;
    testing::internal::CaptureStderr();
    update();
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("oculmere: the host answered at 127.0.0.1:" + std::to_string(host.port) + " (relay)"),
              std::string::npos)
        << out;
    std::vector<Bytes> hellos = host.drainKind(3);
    ASSERT_EQ(hellos.size(), 1u);
    EXPECT_EQ(netLanTestState()->ocxWaiting, 0);
    EXPECT_EQ(netLanTestState()->joinStartMs, 3000.0) << "the 5-second join starts at the answer";

    // The WELCOME makes a relayed link to the host.
    Bytes w = packet(4);
    // The welcome returns the four bytes found at offset 5 of the hello, which is why it is built
    // after the hello has been received.
    le32(w, rd32(hellos[0], 5));
    le32(w, 2);
    le32(w, 1);
    str(w, "Den");
    host.send(netLanTestState()->sock.port, w);
    update();
    ASSERT_EQ(netLanTestState()->role, LAN_ROLE_GUEST);
    EXPECT_EQ(netLanTestState()->links[0].relayed, 1);
}

TEST_F(LanOnline, JoinFailuresAndTheLongWait) {
    // NOT_FOUND has its own wording, and BUSY is shown as the library gave it. The wait fails only
    // past 45000 ms, so 45000 still waits and 45001 does not. The last script makes the join call
    // itself fail, without a wait.
    struct Case {
        const char *script;
        double at;
        const char *error;
    } cases[] = {
        {"on join 5 - NOT_FOUND -\n", 10, "that room is no longer online"},
        {"on join 5 - BUSY -\n", 10, "online room: BUSY"},
        {"", 45000, nullptr}, // still waiting at exactly 45 s
        {"", 45001, "the online room did not answer"},
        {"join 2\n", 0, "could not ask for the online room"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        // Each case needs the library loaded afresh so that it follows the new script.
        netOcxTestReset();
        writeScript(c.script);
        gNetTestNowMs = 0;
        lan->join("ocx:gone");
        gNetTestNowMs = c.at;
        update();
        std::vector<NetEvent> errors = ofType(NET_EV_ERROR);
        if (!c.error) {
            EXPECT_TRUE(errors.empty());
            EXPECT_EQ(netLanTestState()->role, LAN_ROLE_JOINING);
            // The other cases end with no role. This one is still joining and has to leave before
            // the next case can start its own join.
            lan->leave();
            EXPECT_NE(calls().find("cancel_join"), std::string::npos) << "leaving drops the pending join";
            continue;
        }
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_STREQ(errors[0].text, c.error);
        EXPECT_EQ(netLanTestState()->role, LAN_ROLE_NONE);
        EXPECT_EQ(netLanTestState()->ocxWaiting, 0);
    }
}

TEST_F(LanOnline, GuestThroughTheRelayGetsARelayedLink) {
    std::string held;
    // This test hosts a room and so needs a free LAN port, which another process may be holding.
    if (netTestFreeLanPorts(&held).empty()) GTEST_SKIP() << "no LAN port is free: " << held;
    RawPeer direct, relayed;
    ASSERT_GE(direct.fd, 0);
    ASSERT_GE(relayed.fd, 0);
    writeScript("on host_start 3 127.0.0.1:" + std::to_string(relayed.port) + " relay Bob\n");
    lan->host("Den", 4);
    const u16 port = netLanTestState()->sock.port;
    // Throws away the events of opening the room, so that later ones stand alone.
    events();
    testing::internal::CaptureStderr();
    // The library's notice about Bob is handled here, before his hello is sent, so his address is
    // already known as relayed when the hello arrives.
    update();
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("oculmere: Bob is joining from 127.0.0.1:" + std::to_string(relayed.port) + " (relay)"),
              std::string::npos)
        << out;
    direct.send(port, hello(1, "B1", "Cid"));
    relayed.send(port, hello(2, "B1", "Bob"));
    update();
    std::vector<s32> kinds;
    for (const NetEvent &e : ofType(NET_EV_LINK))
        kinds.push_back(e.value);
    EXPECT_EQ(kinds, (std::vector<s32>{NET_LINK_DIRECT, NET_LINK_RELAYED}));
}

TEST_F(LanOnline, OnlineRoomsMergeIntoTheSearch) {
    char version[NET_OCX_VERSION_CHARS];
    netOcxRoomVersion("B1", version, sizeof version);
    // Both rooms carry the version made from "B1", since rooms of another build would be filtered
    // out. One has a key and the other none, and neither matches a LAN lobby.
    std::ofstream(dir / "rooms.json") << "{\"items\":[" + room("a", "Den", "", version) + "," +
                                             room("b", "Loft", ",\"meta\":{\"lan\":\"0000002a\"}", version) + "]}";
    writeScript("rooms " + (dir / "rooms.json").string() + "\non refresh 6 - - -\n");
    lan->list();
    EXPECT_EQ(netLanTestState()->ocxListing, 1);
    testing::internal::CaptureStderr();
    // The board has answered after this update, but the search still gives the LAN its 600 ms
    // before the list is reported.
    update();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("oculmere: 2 online room(s) for this build (0 also on LAN)"),
              std::string::npos);
    EXPECT_EQ(netLanTestState()->ocxListing, 0);
    gNetTestNowMs = 600;
    update();
    std::vector<NetEvent> lists = ofType(NET_EV_LOBBY_LIST);
    ASSERT_EQ(lists.size(), 1u) << "the list is complete once 600 ms passed";
    ASSERT_EQ(lists[0].lobbyCount, 2);
    EXPECT_STREQ(lists[0].lobbies[0].id, "ocx:a");
    EXPECT_STREQ(lists[0].lobbies[1].id, "ocx:b");

    // Without an answer the search waits 5 s for the board.
    netOcxTestReset();
    writeScript("");
    // The search starts at 1000, so its 5 seconds end at 6000. Nothing is reported at 5999, and at
    // exactly 6000 the wait is over, unlike the join, which still waits at its limit.
    gNetTestNowMs = 1000;
    lan->list();
    gNetTestNowMs = 5999;
    update();
    EXPECT_TRUE(ofType(NET_EV_LOBBY_LIST).empty());
    gNetTestNowMs = 6000;
    testing::internal::CaptureStderr();
    update();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("oculmere: no room list in 5 s - showing LAN lobbies only"),
              std::string::npos);
    // The search still ends with a list when the board stays silent, so the menu is not left
    // waiting.
    EXPECT_EQ(ofType(NET_EV_LOBBY_LIST).size(), 1u);
}
