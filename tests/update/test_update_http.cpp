// httpGet against a loopback HTTPS server the test starts: redirects and the
// downgrade refusal, statuses whose bodies never reach the sink, an unknown
// CA, a hang, a cut body, a transfer under 1 KB/s, other schemes and the 8 MiB
// body cap.
#include "update/https_server.h"
#include "update/update.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Calls are counted apart from the bytes, so a test can show that the sink was never called at
// all.
struct Sink {
    std::string got;
    int calls = 0;
};
// Returning 1 lets the transfer go on.
int sinkFn(void *ctx, const char *data, size_t len) {
    Sink *s = (Sink *)ctx;
    s->got.append(data, len);
    s->calls++;
    return 1;
}

// Sets up the server and the time limits but not QV_UPDATE_CA, so each test decides for itself
// whether the server's certificate is known.
struct HttpFixture {
    std::string dir;
    HttpsServer *server;
    // stallSec: how long a transfer may stay under 1 KB/s; short for the hang's
    // case, long where a loaded machine may pause a big body for a moment.
    explicit HttpFixture(int stallSec = 1) {
        char tmpl[] = "/tmp/qv_updhttp_XXXXXX";
        dir = mkdtemp(tmpl);
        server = new HttpsServer(dir);
        UpdSeams s = {};
        s.connectMs = 3000;
        s.stallSec = stallSec;
        updTestReset(&s);
    }
    ~HttpFixture() {
        delete server;
        fs::remove_all(dir);
        updTestReset(nullptr);
    }
};

} // namespace

TEST(UpdateHttp, Table) {
    HttpFixture f;
    HttpsServer &sv = *f.server;
    ScopedEnv ca("QV_UPDATE_CA", sv.caFile().c_str());
    HttpsRoute r;
    r.body = "[\"the list\"]";
    sv.route("/list", r);
    HttpsRoute redirect;
    redirect.status = 302;
    // A location without a host is resolved against the address that was asked for, so this leads
    // to /list on the same server.
    redirect.location = "/list";
    sv.route("/moved", redirect);
    HttpsRoute chain = redirect;
    // /loop0 to /loop6 each point to the next number, which makes seven redirects in a row. The
    // limit of five is passed before the unrouted /loop7 matters.
    for (int i = 0; i < 7; i++) {
        chain.location = "/loop" + std::to_string(i + 1);
        sv.route("/loop" + std::to_string(i), chain);
    }
    HttpsRoute down = redirect;
    // Same host and port with only the scheme changed, so the refusal comes from the step down to
    // plain http.
    down.location = "http://127.0.0.1:" + std::to_string(sv.port()) + "/list";
    sv.route("/down", down);
    HttpsRoute busy;
    busy.status = 403;
    busy.body = "rate limited";
    sv.route("/403", busy);
    busy.status = 429;
    sv.route("/429", busy);
    HttpsRoute hang;
    hang.hang = true;
    sv.route("/hang", hang);
    HttpsRoute cut;
    cut.body = std::string(100000, 'c');
    cut.cut = true;
    sv.route("/cut", cut);
    HttpsRoute slow; // 100 bytes a second, for a minute and more
    // At 100 bytes a second the body would take about 60 seconds, while the fixture's limit ends
    // the transfer after 1 second under 1 KB/s.
    slow.body = std::string(6000, 's');
    slow.trickleBytes = 10;
    slow.trickleMs = 100;
    sv.route("/slow", slow);

    struct {
        const char *what;
        std::string url;
        int ok;
        std::string err;
        std::string body;
    } cases[] = {
        {"plain", sv.url("/list"), 1, "", "[\"the list\"]"},
        {"redirect", sv.url("/moved"), 1, "", "[\"the list\"]"},
        {"more than 5 redirects", sv.url("/loop0"), 0, "can't reach 127.0.0.1 (too many redirects)", ""},
        {"https to http", sv.url("/down"), 0, "can't reach 127.0.0.1 (a redirect to plain http was refused)", ""},
        {"403", sv.url("/403"), 0, "GitHub is busy (HTTP 403), try again later", ""},
        {"429", sv.url("/429"), 0, "GitHub is busy (HTTP 429), try again later", ""},
        {"404 body never delivered", sv.url("/nothing"), 0, "HTTP 404 from the server", ""},
        {"hang", sv.url("/hang"), 0, "no answer from 127.0.0.1", ""},
        {"cut body", sv.url("/cut"), 0, "the download broke off (18)", ""},
        {"under 1 KB/s", sv.url("/slow"), 0, "the transfer was slower than 1 KB/s for 1 s", ""},
        {"file scheme", "file:///etc/passwd", 0, "bad address", ""},
        {"ftp scheme", "ftp://127.0.0.1/x", 0, "bad address", ""},
        {"no host", "https://", 0, "bad address", ""},
    };
    for (const auto &c : cases) {
        Sink s;
        // Starts empty because the successful cases expect an empty error text.
        char err[UPD_ERR] = "";
        int ok = httpGet(c.url.c_str(), 0, sinkFn, &s, err);
        EXPECT_EQ(ok, c.ok) << c.what;
        EXPECT_EQ(std::string(err), c.err) << c.what;
        // The cut and the slow transfer may hand over some bytes before they fail, so they are
        // left out of the check that the sink was never called.
        if (c.ok) {
            EXPECT_EQ(s.got, c.body) << c.what;
        } else if (c.err.rfind("the download broke off", 0) != 0 && c.err.rfind("the transfer was slower", 0) != 0) {
            EXPECT_EQ(s.calls, 0) << c.what; // no error page reaches the sink
        }
    }
    // The release list's headers go with the API flag only.
    Sink s;
    char err[UPD_ERR];
    ASSERT_EQ(httpGet(sv.url("/list").c_str(), 1, sinkFn, &s, err), 1) << err;
    // The front entry is the plain case's request, sent without the API flag, and the back one is
    // the request just made with it. The two show the headers present in one and missing in the
    // other.
    std::vector<std::string> seen = sv.requests("/list");
    ASSERT_GE(seen.size(), 2u);
    EXPECT_NE(seen.back().find("Accept: application/vnd.github+json\r\n"), std::string::npos);
    EXPECT_NE(seen.back().find("X-GitHub-Api-Version: 2022-11-28\r\n"), std::string::npos);
    EXPECT_NE(seen.back().find("User-Agent: KeldarothMP-updater\r\n"), std::string::npos);
    EXPECT_EQ(seen.front().find("X-GitHub-Api-Version"), std::string::npos);
}

TEST(UpdateHttp, UnknownCaIsRefused) {
    HttpFixture f;
    HttpsRoute r;
    r.body = "secret";
    f.server->route("/list", r);
    // Without the server's CA file its certificate can't be verified, so the connection must fail
    // before the body is sent.
    ScopedEnv ca("QV_UPDATE_CA", nullptr);
    Sink s;
    char err[UPD_ERR];
    EXPECT_EQ(httpGet(f.server->url("/list").c_str(), 0, sinkFn, &s, err), 0);
    // Compares just the start of the message and leaves open what follows "curl ".
    EXPECT_EQ(std::string(err).rfind("can't reach 127.0.0.1 (curl ", 0), 0u) << err;
    EXPECT_EQ(s.calls, 0);
}

TEST(UpdateHttp, BodyCapIsEightMiB) {
    // The fixture leaves bodyCap at zero, so the built-in cap applies here, unlike in the back-off
    // test.
    HttpFixture f(30);
    ScopedEnv ca("QV_UPDATE_CA", f.server->caFile().c_str());
    HttpsRoute r;
    // 8388608 is 8 * 1024 * 1024, exactly the cap, and must pass. The second route gets one byte
    // more and must not.
    r.body = std::string(8388608, '[');
    f.server->route("/full", r);
    r.body += ']';
    f.server->route("/over", r);
    for (int over = 0; over < 2; over++) {
        // memSink fills this buffer from empty, and the test frees the data itself at the end of
        // each round, after a failure too.
        MemBuf m = {nullptr, 0, 0, 0};
        char err[UPD_ERR];
        int ok = httpGet(f.server->url(over ? "/over" : "/full").c_str(), 1, memSink, &m, err);
        EXPECT_EQ(ok, over ? 0 : 1) << err;
        EXPECT_EQ(m.tooBig, over);
        if (over) {
            // httpGet just says that the sink ended the transfer; tooBig is what tells the caller
            // why.
            EXPECT_STREQ(err, "stopped");
        } else {
            EXPECT_EQ(m.len, 8388608u);
        }
        free(m.data);
    }
}
