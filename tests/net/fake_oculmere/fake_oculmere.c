/* A stand-in online-room library for the tests: the twelve exports, driven
 * by a script file (QV_FAKE_OCX_SCRIPT, read by ocx_init), each call written
 * as a line to QV_FAKE_OCX_LOG. Built three ways: whole, without
 * ocx_version (FAKE_OCX_NO_VERSION), and as a decoy that says so when it is
 * loaded (FAKE_OCX_DECOY).
 *
 * Script lines:
 *   host_start RC | join RC          results of those calls (default 0)
 *   rooms PATH                       the room list text ocx_rooms_get copies
 *   rooms_len N                      the length ocx_rooms_get answers instead
 *   on TRIGGER KIND ADDR TEXT NAME   an event queued when TRIGGER (init, join,
 *                                    refresh, host_start) is called; ADDR is
 *                                    a.b.c.d:port, "-" an empty field, '~' a blank
 *   send LEN ADDR                    a datagram of LEN bytes queued at init
 *   own CHAR                         datagrams beginning with CHAR are its own */
#include "net/ocx_abi.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))
#define MAX_RULES 64
#define MAX_SENDS 128

typedef struct {
    char trigger[16];
    OcxEvent ev;
} Rule;

static struct {
    int hostStart, join, roomsLen, haveRoomsLen, own;
    char roomsPath[512];
    Rule rules[MAX_RULES];
    int ruleCount;
    OcxEvent queue[MAX_RULES];
    int head, count;
    struct {
        int len;
        OcxSockaddr to;
    } sends[MAX_SENDS];
    int sendHead, sendCount;
} S;

static void logLine(const char *fmt, ...) {
    const char *path = getenv("QV_FAKE_OCX_LOG");
    if (!path) return;
    FILE *f = fopen(path, "a");
    if (!f) return;
    va_list ap;
    va_start(ap, fmt);
    vfprintf(f, fmt, ap);
    va_end(ap);
    fputc('\n', f);
    fclose(f);
}

static void field(char *dst, size_t cap, const char *src) {
    size_t n = 0;
    if (strcmp(src, "-") != 0)
        for (; src[n] && n < cap - 1; n++)
            dst[n] = src[n] == '~' ? ' ' : src[n];
    dst[n] = '\0';
}

static OcxSockaddr parseAddr(const char *s) {
    OcxSockaddr a;
    unsigned b[4] = {0, 0, 0, 0}, port = 0;
    memset(&a, 0, sizeof a);
    a.family = 2;
    if (sscanf(s, "%u.%u.%u.%u:%u", &b[0], &b[1], &b[2], &b[3], &port) == 5) {
        for (int i = 0; i < 4; i++)
            a.addr[i] = (uint8_t)b[i];
        a.port[0] = (uint8_t)(port >> 8);
        a.port[1] = (uint8_t)port;
    }
    return a;
}

static void fire(const char *trigger) {
    for (int i = 0; i < S.ruleCount; i++) {
        if (strcmp(S.rules[i].trigger, trigger) != 0 || S.count >= MAX_RULES) continue;
        S.queue[(S.head + S.count) % MAX_RULES] = S.rules[i].ev;
        S.count++;
    }
}

static void readScript(void) {
    const char *path = getenv("QV_FAKE_OCX_SCRIPT");
    FILE *f = path ? fopen(path, "r") : NULL;
    if (!f) return;
    char line[1024];
    while (fgets(line, sizeof line, f)) {
        char a[512], b[512], c[512], d[512], e[512];
        int n = sscanf(line, "%511s %511s %511s %511s %511s", a, b, c, d, e);
        if (n >= 2 && strcmp(a, "host_start") == 0) S.hostStart = atoi(b);
        else if (n >= 2 && strcmp(a, "join") == 0) S.join = atoi(b);
        else if (n >= 2 && strcmp(a, "rooms") == 0) snprintf(S.roomsPath, sizeof S.roomsPath, "%s", b);
        else if (n >= 2 && strcmp(a, "rooms_len") == 0) {
            S.roomsLen = atoi(b);
            S.haveRoomsLen = 1;
        } else if (n >= 2 && strcmp(a, "own") == 0) S.own = (unsigned char)b[0];
        else if (n >= 3 && strcmp(a, "send") == 0 && S.sendCount < MAX_SENDS) {
            S.sends[S.sendCount].len = atoi(b);
            S.sends[S.sendCount].to = parseAddr(c);
            S.sendCount++;
        } else if (n == 5 && strcmp(a, "on") == 0 && S.ruleCount < MAX_RULES) {
            /* on TRIGGER KIND ADDR TEXT NAME: six words */
            char name[512] = "-";
            sscanf(line, "%*s %*s %*s %*s %*s %511s", name);
            Rule *r = &S.rules[S.ruleCount++];
            memset(r, 0, sizeof *r);
            field(r->trigger, sizeof r->trigger, b);
            r->ev.kind = atoi(c);
            r->ev.addr = parseAddr(d);
            field(r->ev.text, sizeof r->ev.text, e);
            field(r->ev.name, sizeof r->ev.name, name);
        }
    }
    fclose(f);
}

#ifdef FAKE_OCX_DECOY
__attribute__((constructor)) static void decoyLoaded(void) { fprintf(stderr, "DECOY oculmere loaded\n"); }
#endif

EXPORT int ocx_init(const char *dataDir, const char *serviceUrl) {
    readScript();
    logLine("init %s %s", dataDir ? dataDir : "(null)", serviceUrl ? serviceUrl : "(null)");
    fire("init");
    return 0;
}

EXPORT int ocx_host_start(const char *appId, const char *roomName, const char *roomVersion, int maxPlayers,
                          const char *meta, int localPort) {
    logLine("host_start %s %s %s %d %s %d", appId, roomName, roomVersion, maxPlayers, meta, localPort);
    fire("host_start");
    return S.hostStart;
}

EXPORT void ocx_host_update(int players, const char *meta) {
    logLine("host_update %d %s", players, meta ? meta : "(null)");
}

EXPORT void ocx_host_stop(void) { logLine("host_stop"); }

EXPORT int ocx_join(const char *appId, const char *roomId, const char *roomVersion, const char *playerName,
                    int localPort) {
    logLine("join %s %s %s %s %d", appId, roomId, roomVersion, playerName, localPort);
    fire("join");
    return S.join;
}

EXPORT void ocx_cancel_join(void) { logLine("cancel_join"); }

EXPORT void ocx_rooms_refresh(const char *appId) {
    logLine("rooms_refresh %s", appId);
    fire("refresh");
}

EXPORT int ocx_rooms_get(char *buf, int cap) {
    FILE *f = S.roomsPath[0] ? fopen(S.roomsPath, "rb") : NULL;
    int full = 0;
    if (f) {
        int ch;
        while ((ch = fgetc(f)) != EOF) {
            if (full < cap - 1) buf[full] = (char)ch;
            full++;
        }
        fclose(f);
    }
    if (cap > 0) buf[full < cap - 1 ? full : cap - 1] = '\0';
    return S.haveRoomsLen ? S.roomsLen : full;
}

EXPORT int ocx_on_packet(const unsigned char *data, int len, const OcxSockaddr *from) {
    (void)from;
    return S.own && len > 0 && data[0] == S.own ? 1 : 0;
}

EXPORT int ocx_next_send(unsigned char *buf, int cap, OcxSockaddr *to) {
    if (S.sendHead >= S.sendCount) return 0;
    int len = S.sends[S.sendHead].len;
    *to = S.sends[S.sendHead].to;
    S.sendHead++;
    memset(buf, 'X', (size_t)(len < cap ? len : cap));
    return len; /* may claim more than cap: the game must drop it */
}

EXPORT int ocx_poll_event(OcxEvent *out) {
    if (S.count == 0) return 0;
    *out = S.queue[S.head];
    S.head = (S.head + 1) % MAX_RULES;
    S.count--;
    return 1;
}

#ifndef FAKE_OCX_NO_VERSION
EXPORT const char *ocx_version(void) {
#ifdef FAKE_OCX_DECOY
    return "decoy";
#else
    return "fake-1.0";
#endif
}
#endif
