// The release check: version texts, the tolerant JSON scanner over the
// release service's list, the choice of the newest acceptable release, the
// release notes cleaning and the check worker.
#include "update/update.h"
#include "port_console.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

// Digits only (no sign, spaces or slack), at least one, no overflow.
static const char *readNum(const char *p, int *out) {
    // Returns the place after the last digit, so calls can be chained. On null, *out keeps the
    // value the caller gave it.
    if (*p < '0' || *p > '9') return nullptr;
    long long v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + (*p++ - '0');
        // Tested after each digit, so v is never above INT_MAX when it is multiplied by ten and
        // the long long can't overflow.
        if (v > INT_MAX) return nullptr;
    }
    *out = (int)v;
    return p;
}

// The tag becomes a folder name: only "v1.2.3" or "v1.2.3-rc4", nothing after.
Ver parseVer(const char *text) {
    // ok stays 0 on every early return. rc starts at INT_MAX, which means "no rc suffix" and sorts
    // a final release above its own candidates.
    Ver v = {0, 0, 0, 0, INT_MAX};
    const char *p = text;
    if (!p || *p++ != 'v') return v;
    if (!(p = readNum(p, &v.major)) || *p++ != '.') return v;
    if (!(p = readNum(p, &v.minor)) || *p++ != '.') return v;
    if (!(p = readNum(p, &v.patch))) return v;
    if (*p == 0) {
        v.ok = 1;
        return v;
    }
    if (strncmp(p, "-rc", 3) != 0) return v;
    if (!(p = readNum(p + 3, &v.rc)) || *p != 0) {
        // For "v1.2.3-rc4x" readNum has already stored 4, so the "no suffix" value is put back.
        v.rc = INT_MAX;
        return v;
    }
    v.ok = 1;
    return v;
}

// Gives -1, 0 or 1. v1.2.3-rc4 comes before v1.2.3, as 4 is less than INT_MAX. ok is not looked
// at, so test it before trusting the order.
int updVerCmp(const Ver *a, const Ver *b) {
    if (a->major != b->major) return a->major < b->major ? -1 : 1;
    if (a->minor != b->minor) return a->minor < b->minor ? -1 : 1;
    if (a->patch != b->patch) return a->patch < b->patch ? -1 : 1;
    if (a->rc != b->rc) return a->rc < b->rc ? -1 : 1;
    return 0;
}

// Copies body without its Markdown marks; cap must be at least 1, as the terminator is written in
// any case.
void updCleanNotes(const char *body, char *out, size_t cap) {
    size_t n = 0;
    int lfs = 0;
    for (const char *p = body; *p && n + 1 < cap; p++) {
        char c = *p;
        // Dropped characters leave lfs alone, so "\n\r\n**\n" still counts as three line feeds in
        // a row and is cut to two.
        if (c == '\r' || c == '#' || c == '*' || c == '_' || c == '`') continue;
        if (c == '\n') {
            if (++lfs > 2) continue;
        } else {
            lfs = 0;
        }
        out[n++] = c;
    }
    while (n > 0 && (out[n - 1] == '\n' || out[n - 1] == ' ')) n--;
    out[n] = 0;
}

namespace {

// The cursor shared by the scanner functions below: p only moves forward, and end is one past the
// last character, so p is compared with end before it is read.
struct Scan {
    const char *p, *end;
};

void ws(Scan &s) {
    while (s.p < s.end && (*s.p == ' ' || *s.p == '\t' || *s.p == '\n' || *s.p == '\r')) s.p++;
}

int hexVal(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// A string at s.p (its opening quote); kept to cap - 1 characters.
bool str(Scan &s, char *out, size_t cap) {
    // With a null out the string is only skipped. A string longer than cap is still read to its
    // closing quote, so the cursor ends up after it either way.
    size_t n = 0;
    if (s.p >= s.end || *s.p != '"') return false;
    s.p++;
    while (s.p < s.end && *s.p != '"') {
        char c = *s.p++;
        if (c == '\\') {
            if (s.p >= s.end) return false;
            char e = *s.p++;
            switch (e) {
            case 'b': case 'f': case 't': c = ' '; break;
            case 'n': c = '\n'; break;
            case 'r': c = '\r'; break;
            case 'u': {
                int v = 0;
                for (int i = 0; i < 4 && s.p < s.end && *s.p != '"'; i++) v = v * 16 + hexVal(*s.p++);
                c = (v >= 32 && v <= 126) ? (char)v : '?';
                break;
            }
            default: c = e; break;
            }
        }
        if (out && n + 1 < cap) out[n++] = c;
    }
    // No closing quote: out is left without a terminator here, so callers must not read it after
    // false.
    if (s.p >= s.end) return false;
    s.p++;
    if (out) out[n] = 0;
    return true;
}

// A bare token up to whitespace, ',', ']', '}' or the end.
void token(Scan &s, char *out, size_t cap) {
    // May take nothing: at a ',' or a closing bracket the token is empty and the caller finds that
    // character next.
    size_t n = 0;
    while (s.p < s.end && !strchr(" \t\r\n,]}", *s.p)) {
        if (out && n + 1 < cap) out[n++] = *s.p;
        s.p++;
    }
    if (out) out[n] = 0;
}

// Skips one value. Arrays and objects are skipped by counting brackets, so
// a list of a million '[' costs no stack.
bool skipValue(Scan &s) {
    ws(s);
    if (s.p >= s.end) return false;
    if (*s.p == '"') return str(s, nullptr, 0);
    if (*s.p != '[' && *s.p != '{') {
        token(s, nullptr, 0);
        return true;
    }
    long depth = 0;
    while (s.p < s.end) {
        char c = *s.p;
        // Strings are passed whole, so the bracket in ["]"] doesn't change the depth.
        if (c == '"') {
            if (!str(s, nullptr, 0)) return false;
            continue;
        }
        if (c == '[' || c == '{') depth++;
        else if (c == ']' || c == '}') depth--;
        s.p++;
        if (depth == 0) return true;
    }
    return false;
}

// Reads a value as text: a string's contents or a bare token; nested values
// are skipped and read as "".
bool textValue(Scan &s, char *out, size_t cap) {
    ws(s);
    if (s.p >= s.end) return false;
    if (*s.p == '"') return str(s, out, cap);
    if (*s.p == '[' || *s.p == '{') {
        if (out) out[0] = 0;
        return skipValue(s);
    }
    token(s, out, cap);
    return true;
}

// Walks an object's members: key(s, name) reads or skips each value.
template <typename F> bool object(Scan &s, F member) {
    // member must consume exactly one value and leave the cursor behind it, for the ',' or '}'
    // test below; its false ends the walk.
    ws(s);
    if (s.p >= s.end || *s.p != '{') return false;
    s.p++;
    ws(s);
    if (s.p < s.end && *s.p == '}') {
        s.p++;
        return true;
    }
    for (;;) {
        // Longer keys are cut to 31 characters. The names compared in this scanner are shorter, so
        // a cut key can't match one by accident.
        char key[32];
        ws(s);
        if (!str(s, key, sizeof key)) return false;
        ws(s);
        if (s.p >= s.end || *s.p != ':') return false;
        s.p++;
        if (!member(key)) return false;
        ws(s);
        if (s.p >= s.end) return false;
        if (*s.p == ',') {
            s.p++;
            continue;
        }
        if (*s.p == '}') {
            s.p++;
            return true;
        }
        return false;
    }
}

bool asset(Scan &s, Release &r) {
    // Gathered in locals first, because members come in any order and the name decides whether the
    // rest is wanted.
    char name[96] = "", url[512] = "", digest[96] = "", size[24] = "";
    bool ok = object(s, [&](const char *key) {
        if (!strcmp(key, "name")) return textValue(s, name, sizeof name);
        if (!strcmp(key, "browser_download_url")) return textValue(s, url, sizeof url);
        if (!strcmp(key, "digest")) return textValue(s, digest, sizeof digest);
        if (!strcmp(key, "size")) return textValue(s, size, sizeof size);
        return skipValue(s);
    });
    if (!ok) return false;
    // Another file of the release is no error: true lets the list go on, with r untouched.
    if (strcasecmp(name, UPD_ASSET_NAME) != 0) return true;
    snprintf(r.url, sizeof r.url, "%s", url);
    r.size = strtoll(size, nullptr, 10);
    // Cleared first, so a digest of another form leaves sha empty instead of keeping one from an
    // earlier match.
    r.sha[0] = 0;
    if (!strncmp(digest, "sha256:", 7) && strlen(digest + 7) == 64) {
        for (int i = 0; i < 64; i++) {
            char c = digest[7 + i];
            r.sha[i] = (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
        }
        r.sha[64] = 0;
    }
    return true;
}

bool release(Scan &s, Release &r) {
    // Clears what the previous list entry left in r; an empty url afterwards means that no
    // matching asset was found.
    memset(&r, 0, sizeof r);
    char flag[8];
    return object(s, [&](const char *key) {
        if (!strcmp(key, "tag_name")) return textValue(s, r.tag, sizeof r.tag);
        // Room for ten characters keeps the day alone: "2024-05-01T12:00:00Z" becomes
        // "2024-05-01".
        if (!strcmp(key, "published_at")) return textValue(s, r.date, 11);
        if (!strcmp(key, "body")) return textValue(s, r.notes, sizeof r.notes);
        if (!strcmp(key, "draft") || !strcmp(key, "prerelease")) {
            if (!textValue(s, flag, sizeof flag)) return false;
            (key[0] == 'd' ? r.draft : r.prerelease) = !strcmp(flag, "true");
            return true;
        }
        if (!strcmp(key, "assets")) {
            ws(s);
            // A null or other non-array value is passed over, and the release then has no url.
            if (s.p >= s.end || *s.p != '[') return skipValue(s);
            s.p++;
            ws(s);
            if (s.p < s.end && *s.p == ']') {
                s.p++;
                return true;
            }
            for (;;) {
                ws(s);
                if (s.p < s.end && *s.p == '{') {
                    if (!asset(s, r)) return false;
                } else if (!skipValue(s)) {
                    return false;
                }
                ws(s);
                if (s.p >= s.end) return false;
                if (*s.p == ',') {
                    s.p++;
                    continue;
                }
                if (*s.p == ']') {
                    s.p++;
                    return true;
                }
                return false;
            }
        }
        return skipValue(s);
    });
}

} // namespace

// Returns -1 when the text doesn't open with '[', 0 when nothing is acceptable and 1 when *out is
// filled; *out is written in no other case.
int updPickRelease(const char *body, int alpha, Release *out) {
    Scan s = {body, body + strlen(body)};
    ws(s);
    if (s.p >= s.end || *s.p != '[') return -1;
    s.p++;
    int found = 0;
    Ver best = {};
    Release r;
    for (;;) {
        ws(s);
        if (s.p >= s.end || *s.p == ']') break;
        if (!release(s, r)) break; // a scan error keeps what was found
        Ver v = parseVer(r.tag);
        // With v1.2.0, v1.3.0-rc2 and v1.2.1 listed, alpha picks v1.3.0-rc2 and stable v1.2.1.
        // Stable refuses both an rc tag and the prerelease flag.
        bool cand = v.ok && !r.draft && r.url[0] && (alpha || (v.rc == INT_MAX && !r.prerelease));
        // The list's order doesn't matter; of two equal versions the first one stays.
        if (cand && (!found || updVerCmp(&v, &best) > 0)) {
            *out = r;
            best = v;
            found = 1;
        }
        ws(s);
        if (s.p < s.end && *s.p == ',') s.p++;
        else break;
    }
    return found;
}

// Runs on the worker thread with the state already set to checking. Each way out must set another
// state, through updSetError or updPublish, or the client would go on showing a check in progress.
void updCheckWorker(void) {
    const char *api = getenv("QV_UPDATE_API");
    const UpdSeams *sm = updSeams();
    (void)sm;
    int alpha = updAlphaSetting();
    // Stored now, so a check that fails still counts for this channel: the
    // tick compares it with the setting to see a change.
    updSetAlpha(alpha);
    char url[1100];
    // A plain http address is taken over here and refused below, so it gives an error rather than
    // a quiet return to the default.
    snprintf(url, sizeof url, "%s", (api && strncmp(api, "http", 4) == 0) ? api : UPD_DEFAULT_API);
    char err[UPD_ERR];
    // Over plain http the list, the digest and the archive could all be
    // forged together, and the digest would prove nothing.
    if (strncasecmp(url, "https://", 8) != 0) {
        portConLogf("qv: update: QV_UPDATE_API must be an https address\n");
        updSetError(PORT_UPD_CHECK_FAILED, "ZR8 is unreachable: %s", "bad address");
        return;
    }
    MemBuf body = {nullptr, 0, 0, 0};
    if (!httpGet(url, 1, memSink, &body, err)) {
        // A failed transfer may have stored part of the list already, so the buffer is freed on
        // this path too.
        free(body.data);
        updSetError(PORT_UPD_CHECK_FAILED, "ZR8 is unreachable: %s",
                    body.tooBig ? "the release list is too large (over 8 MiB)" : err);
        return;
    }
    Release r;
    // A reply without data counts as unreadable. r is filled only when found is 1, and updPublish
    // reads it only then.
    int found = body.data ? updPickRelease(body.data, alpha, &r) : -1;
    free(body.data);
    if (found < 0) {
        updSetError(PORT_UPD_CHECK_FAILED, "the release list is unreadable");
        return;
    }
    updPublish(&r, found, alpha);
}
