// httpGet on libcurl and the body buffer. Peer and host are always verified;
// QV_UPDATE_CA only adds the CA file a test's own server is signed with.
#include "update/update.h"

#include <curl/curl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

// Runs one blocking HTTP or HTTPS GET and streams the body to the caller's sink. httpGet sets up a
// curl handle and passes a Get from its own stack to onData, which hands the pieces of a 200
// answer to the sink, while onProgress lets a cancel end the transfer. A sink returns 1 to go on
// and 0 to stop; memSink is one that collects the body in a growing MemBuf. httpGet returns 1 only
// for a completed transfer with status 200, otherwise 0 with a message in err.
int memSink(void *ctx, const char *data, size_t len) {
    MemBuf *m = (MemBuf *)ctx;
    size_t cap = updSeams()->bodyCap ? updSeams()->bodyCap : UPD_BODY_CAP;
    // The extra byte is for the closing zero and counts against the cap: a cap of 100 admits 99
    // body bytes.
    size_t need = m->len + len + 1;
    // The first test catches a size_t sum that wrapped round to a small number.
    if (need < m->len || need > cap) {
        m->tooBig = 1;
        return 0;
    }
    if (need > m->cap) {
        // Doubling keeps reallocations few: a need of 150000 goes from 65536 through 131072 to
        // 262144.
        size_t n = m->cap ? m->cap : 65536;
        while (n < need) n *= 2;
        // The clamp can't cut below need, because a need above cap was refused earlier.
        if (n > cap) n = cap;
        // Kept in p first: when realloc fails, m->data still owns the old block and its contents.
        char *p = (char *)realloc(m->data, n);
        if (!p) return 0;
        m->data = p;
        m->cap = n;
    }
    memcpy(m->data + m->len, data, len);
    m->len += len;
    m->data[m->len] = 0;
    return 1;
}

namespace {

struct Get {
    CURL *curl;
    HttpSink sink;
    void *ctx;
    char *err;
    // Set when the sink said stop, so httpGet can tell that from curl's other write errors.
    int refused;
};

// Cuts the text to UPD_ERR bytes, so the buffer behind err must be at least that big.
void setErr(char *err, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(err, UPD_ERR, fmt, ap);
    va_end(ap);
}

size_t onData(char *data, size_t size, size_t n, void *user) {
    Get *g = (Get *)user;
    long status = 0;
    curl_easy_getinfo(g->curl, CURLINFO_RESPONSE_CODE, &status);
    // Only a final 200's body is the answer: an error page never reaches
    // the part file or the scanner.
    if (status != 200) return size * n;
    if (!g->sink(g->ctx, data, size * n)) {
        g->refused = 1;
        // Any count other than the piece's size makes curl end with CURLE_WRITE_ERROR.
        return 0;
    }
    return size * n;
}

// A nonzero result ends the transfer with CURLE_ABORTED_BY_CALLBACK. curl also calls this while no
// data arrives, so a cancel works during a stall.
int onProgress(void *, curl_off_t, curl_off_t, curl_off_t, curl_off_t) { return updCancelled() ? 1 : 0; }

} // namespace

int httpGet(const char *url, int apiHeaders, HttpSink sink, void *ctx, char *err) {
    err[0] = 0;
    int https = strncasecmp(url, "https://", 8) == 0;
    if (strlen(url) > 1024 || (!https && strncasecmp(url, "http://", 7) != 0)) {
        setErr(err, "bad address");
        return 0;
    }
    char host[257] = "";
    CURLU *u = curl_url();
    char *h = nullptr;
    // The host is parsed out only for the error messages. h stays null unless the last curl call
    // succeeded, so the length test comes after it.
    if (!u || curl_url_set(u, CURLUPART_URL, url, 0) != CURLUE_OK || curl_url_get(u, CURLUPART_HOST, &h, 0) != CURLUE_OK ||
        strlen(h) > 256) {
        if (h) curl_free(h);
        curl_url_cleanup(u);
        setErr(err, "bad address");
        return 0;
    }
    snprintf(host, sizeof host, "%s", h);
    curl_free(h);
    curl_url_cleanup(u);

    CURL *c = curl_easy_init();
    if (!c) {
        setErr(err, "no network (curl %d)", (int)CURLE_FAILED_INIT);
        return 0;
    }
    const UpdSeams *s = updSeams();
    Get g = {c, sink, ctx, err, 0};
    struct curl_slist *hdr = nullptr;
    if (apiHeaders) {
        // curl keeps a pointer to this list instead of a copy, so it is freed only after the
        // transfer.
        hdr = curl_slist_append(hdr, "Accept: application/vnd.github+json");
        hdr = curl_slist_append(hdr, "X-GitHub-Api-Version: 2022-11-28");
    }
    // curl may write here for as long as the handle uses it, so it has to outlive the transfer.
    char errbuf[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(c, CURLOPT_URL, url);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "KeldarothMP-updater");
    if (hdr) curl_easy_setopt(c, CURLOPT_HTTPHEADER, hdr);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Never from https down to http: the digest is only as good as the list.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    const char *ca = getenv("QV_UPDATE_CA");
    if (ca && ca[0]) curl_easy_setopt(c, CURLOPT_CAINFO, ca);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, s->connectMs ? s->connectMs : 20000L);
    // Sending and receiving: a transfer slower than UPD_MIN_RATE for this
    // long has stalled (a server feeding a byte a second never ends).
    const long stallSec = s->stallSec ? s->stallSec : UPD_STALL_SEC;
    // There is no limit on the total time, so a long but steady download is not cut off.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, (long)UPD_MIN_RATE);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, stallSec);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &g);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    // Progress calls are off by default; without this onProgress would never run.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);

    CURLcode rc = curl_easy_perform(c);
    long status = 0;
    // Stays 0 when no response arrived, which separates a stalled transfer from a silent server in
    // the timeout cases below.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    int ok = 0;
    // curl reports success for an error page too, so the status decides.
    if (rc == CURLE_OK) {
        if (status == 200) ok = 1;
        else if (status == 403 || status == 429) setErr(err, "GitHub is busy (HTTP %ld), try again later", status);
        else setErr(err, "HTTP %ld from the server", status);
    } else if (rc == CURLE_WRITE_ERROR && g.refused) {
        // err was emptied at the start, so text found here came from a sink sharing the buffer and
        // is kept.
        if (!err[0]) setErr(err, "stopped");
    } else if (rc == CURLE_ABORTED_BY_CALLBACK) {
        setErr(err, "stopped");
    } else if (rc == CURLE_OPERATION_TIMEDOUT && status != 0) {
        setErr(err, "the transfer was slower than 1 KB/s for %ld s", stallSec);
    } else if (rc == CURLE_OPERATION_TIMEDOUT) {
        setErr(err, "no answer from %s", host);
    } else if (rc == CURLE_URL_MALFORMAT) {
        setErr(err, "bad address");
    } else if (rc == CURLE_PARTIAL_FILE || rc == CURLE_RECV_ERROR) {
        setErr(err, "the download broke off (%d)", (int)rc);
    } else if (rc == CURLE_TOO_MANY_REDIRECTS) {
        setErr(err, "can't reach %s (too many redirects)", host);
    } else if (rc == CURLE_UNSUPPORTED_PROTOCOL && https && !strncmp(errbuf, "Protocol \"http\"", 15)) {
        // An https address may only lead to https: this was a redirect.
        setErr(err, "can't reach %s (a redirect to plain http was refused)", host);
    } else {
        setErr(err, "can't reach %s (curl %d)", host, (int)rc);
    }
    curl_slist_free_all(hdr);
    curl_easy_cleanup(c);
    return ok;
}
