// The loopback HTTPS server of the update client's tests (https_server.h).
#include "update/https_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {

// Builds and signs one certificate. A null issuer makes it self-signed, with its own name as
// issuer. The CA has to be made first, because the leaf takes its issuer name and authority key
// identifier from it. The keys stay the caller's, and the caller frees the returned certificate.
X509 *makeCert(EVP_PKEY *key, EVP_PKEY *signer, X509 *issuer, const char *cn, bool ca) {
    X509 *x = X509_new();
    // Versions count from zero here, so 2 means X.509 v3, which extensions require.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), ca ? 1 : 2);
    // Starts an hour in the past, so a small clock difference does not make it invalid yet.
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 3600L * 24);
    X509_set_pubkey(x, key);
    X509_NAME *name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, (const unsigned char *)cn, -1, -1, 0);
    X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : name);
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    // Gives the extension builder its issuer and subject: "hash" is computed from the subject's
    // public key, which must be set by now, and "keyid" comes from the issuer.
    X509V3_set_ctx(&v3, issuer ? issuer : x, x, nullptr, nullptr, 0);
    auto add = [&](int nid, const char *value) {
        X509_EXTENSION *e = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
        // The certificate takes a copy, so the extension is freed here.
        X509_add_ext(x, e, -1);
        X509_EXTENSION_free(e);
    };
    if (ca) {
        add(NID_basic_constraints, "critical,CA:TRUE");
        add(NID_key_usage, "critical,keyCertSign,cRLSign");
        add(NID_subject_key_identifier, "hash");
    } else {
        add(NID_basic_constraints, "critical,CA:FALSE");
        // Clients match the host against these entries; an address in the URL needs the IP form.
        add(NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        add(NID_ext_key_usage, "serverAuth");
        add(NID_authority_key_identifier, "keyid");
    }
    // Comes last because the signature covers all fields and extensions set above.
    X509_sign(x, signer, EVP_sha256());
    return x;
}

// Advances by what each write accepted until nothing is left. A failed write ends the answer
// without a retry; zero bytes succeed at once.
bool sendAll(SSL *s, const char *p, size_t n) {
    while (n > 0) {
        int w = SSL_write(s, p, (int)n);
        if (w <= 0) return false;
        p += w;
        n -= (size_t)w;
    }
    return true;
}

} // namespace

HttpsServer::HttpsServer(const std::string &dir) {
    EVP_PKEY *caKey = EVP_EC_gen("P-256");
    EVP_PKEY *key = EVP_EC_gen("P-256");
    X509 *ca = makeCert(caKey, caKey, nullptr, "QVMP test CA", true);
    X509 *leaf = makeCert(key, caKey, ca, "127.0.0.1", false);
    caFile_ = dir + "/test-ca.pem";
    if (FILE *f = fopen(caFile_.c_str(), "w")) {
        PEM_write_X509(f, ca);
        fclose(f);
    }
    SSL_CTX *ctx = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(ctx, leaf);
    SSL_CTX_use_PrivateKey(ctx, key);
    ctx_ = ctx;
    // The context holds its own references to the leaf and its key, so the local ones can go.
    X509_free(ca);
    X509_free(leaf);
    EVP_PKEY_free(caKey);
    EVP_PKEY_free(key);

    listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in the address is still zero, so the system picks a free one, and getsockname reads
    // it back for url().
    bind(listen_, (sockaddr *)&a, sizeof a);
    listen(listen_, 16);
    socklen_t len = sizeof a;
    getsockname(listen_, (sockaddr *)&a, &len);
    port_ = ntohs(a.sin_port);
    // Started last, since the thread uses the listening socket and the TLS context.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

HttpsServer::~HttpsServer() {
    stop();
    // Only after stop() has joined the connection threads, which create their sessions from this
    // context.
    SSL_CTX_free((SSL_CTX *)ctx_);
}

void HttpsServer::stop() {
    // Only the first call does the work; later ones, such as the destructor's after an explicit
    // stop(), return here.
    if (stop_.exchange(true)) return;
    // The acceptor goes first: once it has ended, conns_ can no longer grow and is walked without
    // the lock.
    if (acceptor_.joinable()) acceptor_.join();
    for (auto &t : conns_)
        if (t.joinable()) t.join();
    if (listen_ >= 0) close(listen_);
    listen_ = -1;
}

void HttpsServer::route(const std::string &path, const HttpsRoute &r) {
    std::lock_guard<std::mutex> g(mu_);
    routes_[path] = r;
}

std::string HttpsServer::url(const std::string &path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> HttpsServer::requests(const std::string &path) {
    std::lock_guard<std::mutex> g(mu_);
    // An unseen path yields an empty list. The result is a copy, so the caller can use it without
    // the lock.
    return seen_[path];
}

void HttpsServer::acceptLoop() {
    // A client that hangs up mid-answer (a cancelled download) must cost the
    // write its EPIPE, not the test program its life: SIGPIPE is blocked on
    // this thread and on the connection threads it starts, which inherit the
    // mask.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    while (!stop_) {
        pollfd p = {listen_, POLLIN, 0};
        // The 50 ms limit lets the loop notice stop_ when no client connects.
        if (poll(&p, 1, 50) <= 0) continue;
        int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard<std::mutex> g(mu_);
        conns_.emplace_back([this, fd] { serve(fd); });
    }
}

void HttpsServer::serve(int fd) {
    // Reads give up after 200 ms and report WANT_READ, so the loops below can look at stop_ and
    // the deadline again.
    timeval tv = {0, 200000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    SSL *s = SSL_new((SSL_CTX *)ctx_);
    SSL_set_fd(s, fd);
    // One deadline shared by the handshake, the request and the hang, not 30 seconds for each.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool up = false;
    while (!stop_ && std::chrono::steady_clock::now() < deadline) {
        int rc = SSL_accept(s);
        if (rc == 1) {
            up = true;
            break;
        }
        int e = SSL_get_error(s, rc);
        if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) break;
    }
    std::string req;
    while (up && !stop_ && std::chrono::steady_clock::now() < deadline && req.find("\r\n\r\n") == std::string::npos) {
        char buf[4096];
        int n = SSL_read(s, buf, sizeof buf);
        if (n > 0) req.append(buf, (size_t)n);
        else if (SSL_get_error(s, n) != SSL_ERROR_WANT_READ) break;
    }
    if (up && req.find("\r\n\r\n") != std::string::npos) {
        // The path lies between the first two spaces: in "GET /x HTTP/1.1" they are at 3 and 6, so
        // two characters from position 4 give "/x". A query string stays part of the key.
        size_t sp1 = req.find(' '), sp2 = req.find(' ', sp1 + 1);
        std::string path = req.substr(sp1 + 1, sp2 - sp1 - 1);
        HttpsRoute r;
        bool known;
        {
            std::lock_guard<std::mutex> g(mu_);
            // Recorded before the route lookup, so requests that get a 404 are listed too.
            seen_[path].push_back(req);
            known = routes_.count(path) != 0;
            // Copied, so the lock is not held during a slow answer and route() can change the
            // entry meanwhile.
            if (known) r = routes_[path];
        }
        if (!known) {
            r.status = 404;
            r.body = "<html>no such page</html>";
        }
        if (r.hang) {
            while (!stop_ && std::chrono::steady_clock::now() < deadline) {
                // Reads only to learn that the client has gone; a timeout keeps waiting, a close
                // or an error ends it.
                char b[64];
                int n = SSL_read(s, b, sizeof b);
                if (n == 0 || (n < 0 && SSL_get_error(s, n) != SSL_ERROR_WANT_READ)) break;
            }
        } else {
            char head[512];
            const char *reason = r.status == 200 ? "OK" : r.status < 400 ? "Moved" : "Error";
            // The length is always that of the full body, even for a cut answer: a 1000-byte body
            // is announced as 1000 and 500 bytes follow. The Location line appears only if a
            // target is set.
            int hl = snprintf(head, sizeof head, "HTTP/1.1 %d %s\r\nContent-Length: %zu\r\nConnection: close\r\n%s%s%s\r\n",
                              r.status, reason, r.body.size(), r.location.empty() ? "" : "Location: ",
                              r.location.c_str(), r.location.empty() ? "" : "\r\n");
            bool ok = sendAll(s, head, (size_t)hl);
            size_t n = r.cut ? r.body.size() / 2 : r.body.size();
            // Without trickling the whole body is one piece. With 10 bytes and a step of 4 the
            // pieces are 4, 4 and 2.
            size_t step = r.trickleBytes > 0 ? (size_t)r.trickleBytes : n;
            for (size_t at = 0; ok && at < n && !stop_; at += step) {
                ok = sendAll(s, r.body.data() + at, std::min(step, n - at));
                if (r.trickleMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(r.trickleMs));
            }
        }
    }
    SSL_shutdown(s);
    SSL_free(s);
    // SSL_free does not close a descriptor set with SSL_set_fd.
    close(fd);
}
