// The update client's workers and states against a loopback HTTPS server:
// check, download, verification, unpacking, cancel, the marker results after
// a restart, the automatic hand-over and the installer's command line.
#include "update/https_server.h"
#include "update/update.h"
#include "update/zip_writer.h"
#include "test_env.h"
#include "test_watchdog.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Recorded {
    std::vector<std::string> toasts;
    std::vector<std::string> argv, envp;
    std::string dir;
    int spawns = 0, quits = 0;
};
// The callbacks are plain function pointers without a context argument, so they reach the running
// test's record through this pointer. Each ClientFixture points it at its own rec.
Recorded *sRec;

// A toast is flattened to "title|text|seconds" so a test can compare it as one string. The cast
// drops any fraction, so 9.0 becomes "9".
void recToast(const char *title, const char *text, float seconds) {
    sRec->toasts.push_back(std::string(title) + "|" + text + "|" + std::to_string((int)seconds));
}
// Starts no process. The argument and environment strings are copied because the caller's arrays
// may be gone when the test looks at them, and the 0 tells the client that the start worked. A
// second call replaces the lists but still counts in spawns.
int recSpawn(const char *, char *const argv[], char *const envp[], const char *dir) {
    sRec->spawns++;
    sRec->argv.clear();
    sRec->envp.clear();
    for (int i = 0; argv[i]; i++) sRec->argv.push_back(argv[i]);
    for (int i = 0; envp[i]; i++) sRec->envp.push_back(envp[i]);
    sRec->dir = dir;
    return 0;
}
void recQuit() { sRec->quits++; }

// SHA-256 of data as 64 hex digits. The three-byte buffer holds two digits and the terminator.
std::string hex(const std::string &data, bool upper = false) {
    unsigned char md[32];
    SHA256((const unsigned char *)data.data(), data.size(), md);
    std::string out;
    char b[3];
    for (unsigned char c : md) {
        snprintf(b, sizeof b, upper ? "%02X" : "%02x", c);
        out += b;
    }
    return out;
}

// Builds one entry of the release list. The digest goes in as given, so a case can pass a full
// "sha256:..." value or an empty one, and the line break in the body is a JSON escape that reaches
// the client as CR LF. The size is 100 whatever the archive holds.
std::string release(const std::string &tag, const std::string &url, const std::string &digest, bool draft = false) {
    return "{\"tag_name\":\"" + tag + "\",\"draft\":" + (draft ? "true" : "false") +
           ",\"published_at\":\"2026-12-01T00:00:00Z\",\"body\":\"## New\\r\\n* things\",\"assets\":[{\"name\":\"" +
           UPD_ASSET_NAME + "\",\"size\":100,\"digest\":\"" + digest + "\",\"browser_download_url\":\"" + url + "\"}]}";
}

// A test replaces zip, if it needs another archive, before serve(), which copies it into the
// route. Then it calls seams() and at last portUpdateStart(), so that the client starts with the
// test's folders, version and callbacks.
struct ClientFixture {
    std::string root, game;
    HttpsServer *server;
    Recorded rec;
    std::string zip;
    // The test program sets QV_NOUPDATE to 1 at its start. Without this "0" the client would
    // report itself unsupported, as the NoUpdateSwitch test shows.
    ScopedEnv off{"QV_NOUPDATE", "0"};
    ScopedEnv autoOff{"QV_UPDATE_AUTO", nullptr};
    // Pointers, because their values come from the server's address and CA file, which are known
    // only once the constructor has started the server.
    ScopedEnv *api = nullptr, *ca = nullptr;

    ClientFixture() {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable
        // array.
        char tmpl[] = "/tmp/qv_updcli_XXXXXX";
        root = mkdtemp(tmpl);
        // Ends in a slash, so tests append relative names directly.
        game = root + "/game/";
        fs::create_directories(game);
        server = new HttpsServer(root);
        api = new ScopedEnv("QV_UPDATE_API", server->url("/releases").c_str());
        ca = new ScopedEnv("QV_UPDATE_CA", server->caFile().c_str());
        sRec = &rec;
        zip = zipBuild({{"QVMP", "new game", true}, {"extra/readme.txt", "read me"}, {"qvmp.ini", "x"}});
    }
    ~ClientFixture() {
        // The client is reset first, while the server, the environment and the folder it works
        // with still exist.
        updTestReset(nullptr);
        delete server;
        delete api;
        delete ca;
        fs::remove_all(root);
    }
    // The string pointers lead into the fixture, so the fixture must outlive the client's use of
    // them. Fields not set here stay zero; the back-off test fills in nowMs and bodyCap later
    // through updTestSeams().
    void seams() {
        UpdSeams s = {};
        s.gameDir = game.c_str();
        s.gameExe = "QVMP";
        s.version = "v1.1.0";
        s.label = "v1.1.0";
        s.connectMs = 3000;
        s.stallSec = 2;
        s.spawn = recSpawn;
        s.quit = recQuit;
        s.toast = recToast;
        s.alphaSetting = 1;
        updTestReset(&s);
    }
    // Serves a list with one release whose archive is zip (digest as given).
    void serve(const std::string &digest, int trickle = 0) {
        HttpsRoute list;
        // The draft comes first, has the higher version and carries a correct digest, so its draft
        // flag is what must rule it out.
        list.body = "[" + release("v9.0.0", server->url("/a.zip"), "sha256:" + hex(zip), true) + "," +
                    release("v1.2.0", server->url("/a.zip"), digest) + "]";
        server->route("/releases", list);
        HttpsRoute a;
        a.body = zip;
        a.trickleBytes = trickle;
        a.trickleMs = trickle ? 20 : 0;
        server->route("/a.zip", a);
    }
    PortUpdateInfo info() {
        PortUpdateInfo i;
        portUpdateGet(&i);
        return i;
    }
    // Waits (bounded) until the state is one of want; records every state seen.
    int waitFor(std::initializer_list<int> want, std::vector<int> *seen = nullptr) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(testWaitLimitSec());
        // The deadline turns a state that never comes into a -1 and a failed assertion instead of
        // a hung test.
        while (std::chrono::steady_clock::now() < end) {
            int st = info().state;
            // Stores a state only when it differs from the last one stored. States are polled
            // every 2 ms, so a very short one can be missing from the list.
            if (seen && (seen->empty() || seen->back() != st)) seen->push_back(st);
            for (int w : want)
                if (st == w) return st;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return -1;
    }
};

} // namespace

TEST(UpdateClient, BeforeStartReportsIdle) {
    ClientFixture f;
    f.seams();
    PortUpdateInfo i = f.info();
    EXPECT_EQ(i.state, PORT_UPD_IDLE);
    EXPECT_STREQ(i.current, "v1.1.0");
    EXPECT_EQ(i.dev, 0);
}

TEST(UpdateClient, CheckDownloadVerifyUnpack) {
    ClientFixture f;
    f.serve("sha256:" + hex(f.zip, true)); // published in upper case
    fs::create_directories(f.game + "Data/Updates/v0.9.0");
    f.seams();
    portUpdateStart();
    // Looked at straight after the call with no wait, so portUpdateStart must have removed the
    // leftovers before it returns.
    EXPECT_FALSE(fs::exists(f.game + "Data/Updates/v0.9.0")); // leftovers without a marker
    ASSERT_EQ(f.waitFor({PORT_UPD_AVAILABLE, PORT_UPD_UPTODATE, PORT_UPD_CHECK_FAILED}), PORT_UPD_AVAILABLE) << f.info().error;
    PortUpdateInfo i = f.info();
    EXPECT_STREQ(i.latest, "v1.2.0"); // the draft v9.0.0 is never offered
    EXPECT_STREQ(i.published, "2026-12-01");
    // The body "## New\r\n* things" loses its heading and bullet marks and the carriage return,
    // while the space after each mark stays.
    EXPECT_STREQ(i.notes, " New\n things");
    // The toast is raised from the tick, so the finished check alone shows nothing until this
    // call.
    portUpdateTick();
    ASSERT_EQ(f.rec.toasts.size(), 1u);
    EXPECT_EQ(f.rec.toasts[0], "NEW ORDERS FROM ZR8|KeldarothMP v1.2.0 is out. SETTINGS > UPDATES installs it.|9");
    std::vector<int> seen;
    portUpdateInstall();
    ASSERT_EQ(f.waitFor({PORT_UPD_READY, PORT_UPD_FAILED}, &seen), PORT_UPD_READY) << f.info().error;
    // The state numbers must strictly rise on the way to READY. This holds even if polling missed
    // a state, while a step back would fail.
    for (size_t k = 1; k < seen.size(); k++) EXPECT_LT(seen[k - 1], seen[k]);
    EXPECT_TRUE(fs::exists(f.game + "Data/Updates/v1.2.0/QVMP"));
    EXPECT_TRUE(fs::exists(f.game + "Data/Updates/v1.2.0/extra/readme.txt"));
    // The archive does hold a qvmp.ini, but it must not be staged. That leaves two of the three
    // entries, which is the final value of done below.
    EXPECT_FALSE(fs::exists(f.game + "Data/Updates/v1.2.0/qvmp.ini"));
    EXPECT_FALSE(fs::exists(f.game + "Data/Updates/v1.2.0.zip"));
    EXPECT_FALSE(fs::exists(f.game + "Data/Updates/v1.2.0.zip.part"));
    EXPECT_EQ(f.info().done, 2);
}

// Archives that are not installed leave nothing behind: no part file, no
// staging, and a verified archive the unpacker refused goes too.
TEST(UpdateClient, DigestFailures) {
    struct {
        const char *what;
        bool noDigest, refused;
        const char *err;
    } cases[] = {
        {"mismatch", false, false, "the download doesn't match GitHub's SHA-256 - not installed"},
        {"no digest", true, false, "GitHub published no SHA-256 for v1.2.0, so it can't be checked"},
        {"refused by the unpacker", false, true, "the zip has no QVMP"},
    };
    for (const auto &c : cases) {
        ClientFixture f;
        if (c.refused) f.zip = zipBuild({{"extra/readme.txt", "read me"}});
        // For the mismatch the digest is taken over the archive plus one extra byte. The refused
        // case gets the right digest, so it passes verification and fails in the unpacker.
        f.serve(c.noDigest ? "" : "sha256:" + hex(c.refused ? f.zip : f.zip + "x"));
        f.seams();
        portUpdateStart();
        // Even a release without a digest is offered; the failure comes only once the install is
        // asked for.
        ASSERT_EQ(f.waitFor({PORT_UPD_AVAILABLE, PORT_UPD_CHECK_FAILED}), PORT_UPD_AVAILABLE) << c.what;
        portUpdateInstall();
        ASSERT_EQ(f.waitFor({PORT_UPD_READY, PORT_UPD_FAILED}), PORT_UPD_FAILED) << c.what;
        EXPECT_STREQ(f.info().error, c.err) << c.what;
        EXPECT_FALSE(fs::exists(f.game + "Data/Updates/v1.2.0.zip.part")) << c.what;
        EXPECT_FALSE(fs::exists(f.game + "Data/Updates/v1.2.0.zip")) << c.what;
        EXPECT_FALSE(fs::exists(f.game + "Data/Updates/v1.2.0")) << c.what;
    }
}

// A release list that cannot be had: a channel change asks once (the check
// stores the channel it used even when it fails), and the list is asked for
// again only after a back-off that starts at a minute and doubles with each
// failure in a row; a list past the body cap says so.
int64_t gFakeNowMs;
// Time stands still until a test changes gFakeNowMs, so the back-off can be checked to the
// millisecond without waiting.
int64_t fakeNow() { return gFakeNowMs; }

TEST(UpdateClient, AnUnreachableListIsAskedForWithABackOff) {
    ClientFixture f;
    HttpsRoute down;
    down.status = 500;
    f.server->route("/releases", down);
    f.seams();
    gFakeNowMs = 0;
    // Set before portUpdateStart, so the first failure is already timed by the fake clock.
    updTestSeams()->nowMs = fakeNow;
    auto requests = [&] { return f.server->requests("/releases").size(); };
    // Ticks until the worker has failed, then more ticks at the same time.
    auto tickThrough = [&](int ticks) {
        // Waiting after each tick lets a check that the tick started finish before the next one,
        // so the request count is settled when the loop ends.
        for (int t = 0; t < ticks; t++) {
            portUpdateTick();
            f.waitFor({PORT_UPD_CHECK_FAILED, PORT_UPD_UPTODATE, PORT_UPD_AVAILABLE});
        }
    };
    portUpdateStart();
    ASSERT_EQ(f.waitFor({PORT_UPD_CHECK_FAILED, PORT_UPD_UPTODATE}), PORT_UPD_CHECK_FAILED);
    EXPECT_STREQ(f.info().error, "ZR8 is unreachable: HTTP 500 from the server");
    tickThrough(10);
    EXPECT_EQ(requests(), 1u);
    updTestSeams()->alphaSetting = 2; // the player picks the alpha channel
    // The clock is still at 0, so the second request comes from the channel change and not from
    // the back-off. The other ticks show that the failed check isn't repeated.
    tickThrough(300);
    EXPECT_EQ(requests(), 2u);
    EXPECT_EQ(f.info().alpha, 1);
    struct {
        int64_t atMs;
        size_t requests;
    } steps[] = {{119999, 2}, {120000, 3}, {120000 + 239999, 3}, {120000 + 240000, 4}};
    // Two failures in a row so far: the next try waits two minutes from the
    // tick that saw the failure, the one after four.
    for (const auto &s : steps) {
        // Both failures so far happened at 0, so the third request is due at 120000 and not at
        // 119999. It fails at 120000, and with a wait of 240000 the fourth is due at 360000 and
        // not at 359999.
        gFakeNowMs = s.atMs;
        tickThrough(3);
        EXPECT_EQ(requests(), s.requests) << s.atMs;
    }

    HttpsRoute big;
    big.body = "[" + std::string(3000, ' ') + "]";
    f.server->route("/releases", big);
    // The body is 3002 bytes against a cap of 1000, so no huge list is needed. The message names 8
    // MiB all the same.
    updTestSeams()->bodyCap = 1000;
    // The clock hasn't moved since the last failure, so this also shows that an explicit check
    // doesn't wait for the back-off.
    portUpdateCheck();
    ASSERT_EQ(f.waitFor({PORT_UPD_CHECK_FAILED, PORT_UPD_UPTODATE}), PORT_UPD_CHECK_FAILED);
    EXPECT_STREQ(f.info().error, "ZR8 is unreachable: the release list is too large (over 8 MiB)");
}

TEST(UpdateClient, CancelMidTrickleAndNoCheckWhileDownloading) {
    ClientFixture f;
    f.zip = zipBuild({{"QVMP", std::string(60000, 'g')}});
    // The archive is sent 1000 bytes at a time with 20 ms between, which leaves time to cancel
    // while it is still arriving.
    f.serve("sha256:" + hex(f.zip), 1000);
    f.seams();
    portUpdateStart();
    ASSERT_EQ(f.waitFor({PORT_UPD_AVAILABLE, PORT_UPD_CHECK_FAILED}), PORT_UPD_AVAILABLE);
    portUpdateInstall();
    ASSERT_EQ(f.waitFor({PORT_UPD_DOWNLOADING}), PORT_UPD_DOWNLOADING);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(testWaitLimitSec());
    while (f.info().done == 0 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    portUpdateCheck(); // refused in state 6
    EXPECT_EQ(f.info().state, PORT_UPD_DOWNLOADING);
    portUpdateCancel();
    // A cancel leads back to AVAILABLE and not to FAILED, so the release can still be installed.
    ASSERT_EQ(f.waitFor({PORT_UPD_AVAILABLE, PORT_UPD_FAILED, PORT_UPD_READY}), PORT_UPD_AVAILABLE);
    EXPECT_FALSE(fs::exists(f.game + "Data/Updates/v1.2.0.zip.part"));
    EXPECT_FALSE(fs::exists(f.game + "Data/Updates/v1.2.0"));
}

TEST(UpdateClient, MarkerResults) {
    // The marker holds the old tag and then the wanted one. The game runs as v1.1.0, so the first
    // marker's second line matches and means success, while the second marker wants v1.2.0 and
    // means failure.
    struct {
        const char *marker;
        const char *toast;
        bool failed;
    } cases[] = {
        {"v1.0.0\nv1.1.0\n", "MISSION ACCOMPLISHED|KeldarothMP is now v1.1.0 (was v1.0.0).|7", false},
        {"v1.1.0\nv1.2.0\n", "UPDATE FAILED|The game is unchanged. Data/Logs/updater.log says why.|9", true},
    };
    for (const auto &c : cases) {
        ClientFixture f;
        // Overrides the fixture's own setting for this case. With it a tick installs an offered
        // release by itself, which the failed case must not do.
        ScopedEnv autoOn("QV_UPDATE_AUTO", "1");
        f.serve("sha256:" + hex(f.zip));
        fs::create_directories(f.game + "Data/Updates/v1.2.0");
        std::ofstream(f.game + "Data/Updates/updated-from.txt") << c.marker;
        f.seams();
        portUpdateStart();
        portUpdateTick();
        ASSERT_GE(f.rec.toasts.size(), 1u);
        EXPECT_EQ(f.rec.toasts[0], c.toast);
        EXPECT_FALSE(fs::exists(f.game + "Data/Updates"));
        ASSERT_EQ(f.waitFor({PORT_UPD_AVAILABLE, PORT_UPD_CHECK_FAILED}), PORT_UPD_AVAILABLE);
        for (int t = 0; t < 5; t++) portUpdateTick();
        if (c.failed) {
            // The failed tag is neither announced nor installed again.
            EXPECT_EQ(f.rec.toasts.size(), 1u);
            EXPECT_EQ(f.info().state, PORT_UPD_AVAILABLE);
        } else {
            // The result toast plus one more, for the v1.2.0 that the check has just found.
            EXPECT_EQ(f.rec.toasts.size(), 2u);
            EXPECT_NE(f.waitFor({PORT_UPD_DOWNLOADING, PORT_UPD_VERIFYING, PORT_UPD_EXTRACTING, PORT_UPD_READY}), -1);
            // Lets the install come to its end before the fixture takes the server and the folder
            // away.
            f.waitFor({PORT_UPD_READY, PORT_UPD_FAILED});
        }
    }
}

// With the setting at 2 the test calls neither portUpdateInstall nor portUpdateLaunchSwap; ticks
// alone bring the client from the offer to the restart.
TEST(UpdateClient, AutoHandOverAtTick181) {
    ClientFixture f;
    ScopedEnv autoOn("QV_UPDATE_AUTO", "2");
    ScopedEnv other("QV_OTHER_SWITCH", "kept");
    f.zip = zipBuild({{"QVMP", "g"}, {"QVMP-Updater", "staged installer"}});
    f.serve("sha256:" + hex(f.zip));
    f.seams();
    portUpdateStart();
    ASSERT_EQ(f.waitFor({PORT_UPD_AVAILABLE, PORT_UPD_CHECK_FAILED}), PORT_UPD_AVAILABLE);
    portUpdateTick(); // installs
    ASSERT_EQ(f.waitFor({PORT_UPD_READY, PORT_UPD_FAILED}), PORT_UPD_READY) << f.info().error;
    // In READY, 180 ticks pass without a start and the next one hands over.
    for (int t = 0; t < 180; t++) portUpdateTick();
    EXPECT_EQ(f.rec.spawns, 0);
    portUpdateTick();
    ASSERT_EQ(f.rec.spawns, 1);
    EXPECT_EQ(f.rec.quits, 1);
    EXPECT_EQ(f.info().state, PORT_UPD_RESTARTING);
    std::string run = f.game + "Data/Updates/QVMP-Updater-run";
    // The installer is started from its copy in Data/Updates and is told to wait for this process,
    // the running game. The --to folder has no closing slash, unlike game.
    std::vector<std::string> want = {run, "--wait", std::to_string(getpid()), "--from", f.game + "Data/Updates/v1.2.0",
                                     "--to", f.root + "/game", "--run", "QVMP"};
    EXPECT_EQ(f.rec.argv, want);
    EXPECT_EQ(f.rec.dir, f.game);
    bool sawOther = false;
    for (const std::string &e : f.rec.envp) {
        // rfind with position 0 gives 0 only if the entry begins with the name. The variable must
        // not be passed on, while unrelated ones such as QV_OTHER_SWITCH must be.
        EXPECT_NE(e.rfind("QV_UPDATE_AUTO=", 0), 0u);
        sawOther |= e == "QV_OTHER_SWITCH=kept";
    }
    EXPECT_TRUE(sawOther);
    struct stat st;
    ASSERT_EQ(stat(run.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    std::ifstream copy(run);
    std::string body((std::istreambuf_iterator<char>(copy)), {});
    EXPECT_EQ(body, "staged installer"); // the release's own installer
    std::ifstream marker(f.game + "Data/Updates/updated-from.txt");
    std::string m((std::istreambuf_iterator<char>(marker)), {});
    // The running tag and then the wanted one, the same form that MarkerResults feeds to the next
    // start.
    EXPECT_EQ(m, "v1.1.0\nv1.2.0\n");
}

// Neither the default archive nor the empty game folder holds a QVMP-Updater, so the download
// succeeds and the hand-over is what fails.
TEST(UpdateClient, NoInstallerAnywhere) {
    ClientFixture f;
    f.serve("sha256:" + hex(f.zip));
    f.seams();
    portUpdateStart();
    ASSERT_EQ(f.waitFor({PORT_UPD_AVAILABLE, PORT_UPD_CHECK_FAILED}), PORT_UPD_AVAILABLE);
    portUpdateInstall();
    ASSERT_EQ(f.waitFor({PORT_UPD_READY, PORT_UPD_FAILED}), PORT_UPD_READY);
    EXPECT_EQ(portUpdateLaunchSwap(), 0);
    EXPECT_EQ(f.info().state, PORT_UPD_FAILED);
    EXPECT_STREQ(f.info().error, "can't start the updater: QVMP-Updater is missing");
    EXPECT_EQ(f.rec.spawns, 0);
    // A marker left here would make the next start report a failed update, though no installer
    // ever ran.
    EXPECT_FALSE(fs::exists(f.game + "Data/Updates/updated-from.txt"));
}

TEST(UpdateClient, PlainHttpListIsRefused) {
    ClientFixture f;
    ScopedEnv api("QV_UPDATE_API", "http://127.0.0.1:1/releases");
    f.seams();
    portUpdateStart();
    ASSERT_EQ(f.waitFor({PORT_UPD_CHECK_FAILED, PORT_UPD_UPTODATE, PORT_UPD_AVAILABLE}), PORT_UPD_CHECK_FAILED);
    // "bad address" instead of a connection error shows that the scheme itself was refused.
    EXPECT_STREQ(f.info().error, "ZR8 is unreachable: bad address");
}

TEST(UpdateClient, NoUpdateSwitch) {
    ClientFixture f;
    ScopedEnv on("QV_NOUPDATE", "1");
    f.seams();
    portUpdateStart();
    EXPECT_EQ(f.info().state, PORT_UPD_UNSUPPORTED);
    // The fixture's server is up and its address is set, so an empty request list means that the
    // client didn't ask.
    EXPECT_TRUE(f.server->requests("/releases").empty());
}
