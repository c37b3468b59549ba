// The online-room client: loading oculmere.so once, its twelve exports, the
// hosted room on the board, joins, and the pumps of datagrams and events.
//
// Whether the library is usable is settled by the first call of any kind
// (the LAN transport's first update at the latest), once per run.
//
// The library runs inside the game, so it is opened only by the absolute
// path in the program's folder (never a bare name, which would search
// LD_LIBRARY_PATH and the run path, nor a relative one, which would search
// the working folder), and nothing it returns is trusted: lengths are
// bounded by the buffers they were given and texts are cut to their fields.
#include "net/net_ocx.h"

#include "net/ocx_abi.h"
#include "port_env.h"
#include "port_paths.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Filled by resolveExports through pointers to its fields. The entries may be called only while
// sOcx.ok is 1, since a failed lookup leaves a null one behind.
struct OcxExports {
    OcxInitFn init;
    OcxHostStartFn hostStart;
    OcxHostUpdateFn hostUpdate;
    OcxHostStopFn hostStop;
    OcxJoinFn join;
    OcxCancelJoinFn cancelJoin;
    OcxRoomsRefreshFn roomsRefresh;
    OcxRoomsGetFn roomsGet;
    OcxOnPacketFn onPacket;
    OcxNextSendFn nextSend;
    OcxPollEventFn pollEvent;
    OcxVersionFn version;
};

struct OcxClient {
    // Set before the first load attempt, so a failed attempt is not repeated on every packet or
    // flush.
    s32 tried;
    // The gate for all calls into fn: 1 only after all the exports were resolved.
    s32 ok;
    void *handle;
    OcxExports fn;
    // 1 only after hostStart answered 0; updates and stops do nothing while it is 0.
    s32 hosting;
    s32 maxPlayers;
    // Says that stopAtExit is registered. It outlives netOcxTestReset, because an atexit
    // registration can't be taken back.
    s32 exitHooked;
    char rooms[OCX_ROOMS_CAP];
};

OcxClient sOcx;
s32 sPublish = 1;
// Kept from the last host start, because a later mode change rebuilds the whole meta text and must
// carry the same key again.
u32 sLanKey;
u8 sSendBuf[OCX_DATAGRAM_CAP];

// The exports in the order they are resolved (and missing ones logged).
struct ExportName {
    const char *name;
    // Points at a typed function pointer of sOcx.fn seen as a void *, so one loop can store what
    // dlsym returns for differing signatures.
    void **slot;
};

void resolveExports(void) {
    const ExportName names[] = {
        {"ocx_init", (void **)&sOcx.fn.init},
        {"ocx_host_start", (void **)&sOcx.fn.hostStart},
        {"ocx_host_update", (void **)&sOcx.fn.hostUpdate},
        {"ocx_host_stop", (void **)&sOcx.fn.hostStop},
        {"ocx_join", (void **)&sOcx.fn.join},
        {"ocx_cancel_join", (void **)&sOcx.fn.cancelJoin},
        {"ocx_rooms_refresh", (void **)&sOcx.fn.roomsRefresh},
        {"ocx_rooms_get", (void **)&sOcx.fn.roomsGet},
        {"ocx_on_packet", (void **)&sOcx.fn.onPacket},
        {"ocx_next_send", (void **)&sOcx.fn.nextSend},
        {"ocx_poll_event", (void **)&sOcx.fn.pollEvent},
        {"ocx_version", (void **)&sOcx.fn.version},
    };
    bool complete = true;
    for (const ExportName &e : names) {
        *e.slot = dlsym(sOcx.handle, e.name);
        // The loop goes on after a missing export, so the log names every one that is absent in a
        // single run.
        if (!*e.slot) {
            netLog("oculmere: oculmere.so has no %s", e.name);
            complete = false;
        }
    }
    sOcx.ok = complete;
}

void load(void) {
    sOcx.tried = 1;
    const char *off = portEnvGet("QV_OCULMERE");
    // Only the first character counts: "0" turns the rooms off, while an unset variable or "1"
    // goes on to the load.
    if (off && off[0] == '0') {
        netLog("oculmere: off (QV_OCULMERE=0)");
        return;
    }
    char path[PORT_PATH_MAX];
    snprintf(path, sizeof path, "%s", portRootPath("oculmere.so"));
    // Only an absolute path: the program folder unknown means no library.
    if (path[0] == '/') sOcx.handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!sOcx.handle) {
        netLog("oculmere: no oculmere.so next to the game - online rooms off, LAN and addresses only");
        return;
    }
    resolveExports();
    if (!sOcx.ok) return; // the library stays loaded, unused
    char data[PORT_PATH_MAX];
    snprintf(data, sizeof data, "%s", portRootPath("Data"));
    const char *url = portEnvGet("QV_OCULMERE_URL");
    // An empty override counts as unset, so the library gets null for the address in both cases.
    sOcx.fn.init(data, url && url[0] ? url : nullptr);
    const char *version = sOcx.fn.version();
    char shown[64];
    snprintf(shown, sizeof shown, "%s", version ? version : "?");
    netLog("oculmere: online rooms on (client %s)", shown);
}

// Splits host-order numbers into bytes, high byte first, whatever the machine's byte order: port
// 5000 (0x1388) becomes 19, 136. fromSockaddr is the inverse.
void toSockaddr(const NetAddress *a, OcxSockaddr *out) {
    memset(out, 0, sizeof *out);
    out->family = 2;
    out->port[0] = (u8)(a->port >> 8);
    out->port[1] = (u8)a->port;
    for (int i = 0; i < 4; i++)
        out->addr[i] = (u8)(a->ip >> (24 - 8 * i));
}

NetAddress fromSockaddr(const OcxSockaddr *s) {
    NetAddress a;
    a.port = (u16)(s->port[0] << 8 | s->port[1]);
    // The casts come before the shifts because a byte of 128 or more shifted left by 24 would not
    // fit a signed int.
    a.ip = (u32)s->addr[0] << 24 | (u32)s->addr[1] << 16 | (u32)s->addr[2] << 8 | s->addr[3];
    return a;
}

// Stops at whichever comes first: the source's zero, the end of the source field or room for the
// terminator. The source thus needs no closing zero, but cap must be at least 1.
void copyCut(char *dst, size_t cap, const char *src, size_t srcCap) {
    size_t n = 0;
    while (n < srcCap && src[n] && n < cap - 1) {
        dst[n] = src[n];
        n++;
    }
    dst[n] = '\0';
}

void stopAtExit(void) { netOcxHostStop(); }

} // namespace

s32 netOcxAvailable(void) {
    if (!sOcx.tried) load();
    return sOcx.ok;
}

void netOcxHostStart(const char *roomName, const char *build, s32 maxPlayers, u16 port, u32 roomKey) {
    sLanKey = roomKey;
    if (!sPublish) {
        netLog("oculmere: not listing \"%s\" online (LAN and address only)", roomName);
        return;
    }
    if (!netOcxAvailable()) return;
    // The version takes 13 characters and its zero, so 16 is enough. The meta text is 39 fixed
    // characters plus a mode cut to at most 31, so 71 bytes with the zero fit in 96.
    char version[NET_OCX_VERSION_CHARS], meta[96];
    netOcxRoomVersion(build, version, sizeof version);
    netOcxHostMeta("lobby", sLanKey, meta, sizeof meta);
    sOcx.maxPlayers = maxPlayers;
    const int rc = sOcx.fn.hostStart(NET_OCX_APP_ID, roomName, version, maxPlayers, meta, port);
    sOcx.hosting = rc == 0;
    // Registered once however often rooms are hosted; at exit the handler does nothing if the room
    // was already withdrawn.
    if (sOcx.hosting && !sOcx.exitHooked) {
        sOcx.exitHooked = 1;
        atexit(stopAtExit);
    }
    netLog("oculmere: announcing \"%s\" (%s, port %u)%s", roomName, version, (unsigned)port,
           rc == 0 ? "" : " - refused by the client library");
}

// Never triggers the load: hosting can only be set after a successful one. A null mode is passed
// on as null meta, so no text is built.
void netOcxHostUpdate(s32 players, const char *mode) {
    if (!sOcx.ok || !sOcx.hosting) return;
    char meta[96];
    if (mode) netOcxHostMeta(mode, sLanKey, meta, sizeof meta);
    sOcx.fn.hostUpdate(players, mode ? meta : nullptr);
}

void netOcxHostStop(void) {
    if (!sOcx.ok || !sOcx.hosting) return;
    sOcx.fn.hostStop();
    sOcx.hosting = 0;
    netLog("oculmere: room withdrawn");
}

s32 netOcxJoin(const char *roomId, const char *build, const char *name, u16 localPort) {
    if (!netOcxAvailable()) return 0;
    char version[NET_OCX_VERSION_CHARS];
    netOcxRoomVersion(build, version, sizeof version);
    netLog("oculmere: joining room %s from port %u", roomId, (unsigned)localPort);
    // Success here means only that the request was accepted; the outcome arrives later through
    // netOcxPollEvent as a join-ready or join-failed event.
    return sOcx.fn.join(NET_OCX_APP_ID, roomId, version, name, localPort) == 0;
}

void netOcxCancelJoin(void) {
    if (sOcx.ok) sOcx.fn.cancelJoin();
}

void netOcxRefresh(void) {
    if (netOcxAvailable()) sOcx.fn.roomsRefresh(NET_OCX_APP_ID);
}

s32 netOcxRooms(const char *build, NetLobbyEntry *rows, u32 *keys, s32 cap) {
    if (!sOcx.ok) return 0;
    const int full = sOcx.fn.roomsGet(sOcx.rooms, (int)sizeof sOcx.rooms);
    if (full < 0) return 0; // no rooms
    s32 len = full;
    // The returned length can exceed the buffer, so it is cut to leave one byte for the zero
    // written below. A cut list still yields the rooms that are complete before the cut.
    if (full > (s32)sizeof sOcx.rooms - 1) {
        netLog("oculmere: room list truncated");
        len = (s32)sizeof sOcx.rooms - 1;
    }
    sOcx.rooms[len] = '\0';
    char version[NET_OCX_VERSION_CHARS];
    netOcxRoomVersion(build, version, sizeof version);
    return netOcxParseRooms(sOcx.rooms, len, version, rows, keys, cap);
}

s32 netOcxOnPacket(const u8 *data, s32 len, const NetAddress *from) {
    if (!netOcxAvailable()) return 0;
    OcxSockaddr sa;
    toSockaddr(from, &sa);
    return sOcx.fn.onPacket(data, len, &sa) == 1;
}

void netOcxFlush(NetSocket *sock) {
    if (!netOcxAvailable()) return;
    // The bound keeps one call from looping for as long as the library has something queued; the
    // rest waits for the next flush. Dropped datagrams count towards it too.
    for (int i = 0; i < NET_OCX_FLUSH_MAX; i++) {
        OcxSockaddr to;
        memset(&to, 0, sizeof to);
        const int n = sOcx.fn.nextSend(sSendBuf, (int)sizeof sSendBuf, &to);
        if (n <= 0) return;
        // The length is checked before sending, since a larger one would make the socket read past
        // sSendBuf.
        if (n > (int)sizeof sSendBuf) {
            netLog("oculmere: dropped a datagram of %d bytes (more than %d)", n, (int)sizeof sSendBuf);
            continue;
        }
        const NetAddress addr = fromSockaddr(&to);
        netSocketSendTo(sock, &addr, sSendBuf, n);
    }
}

s32 netOcxPollEvent(NetOcxEvent *out) {
    if (!netOcxAvailable()) return 0;
    OcxEvent ev;
    memset(&ev, 0, sizeof ev);
    // With no event waiting, out is left untouched, so callers must look at the result first.
    if (!sOcx.fn.pollEvent(&ev)) return 0;
    memset(out, 0, sizeof *out);
    out->type = (NetOcxEventType)ev.kind;
    out->addr = fromSockaddr(&ev.addr);
    copyCut(out->text, sizeof out->text, ev.text, sizeof ev.text);
    copyCut(out->name, sizeof out->name, ev.name, sizeof ev.name);
    return 1;
}

// Read only when hosting starts: switching it off does not withdraw a room already announced.
void netOcxSetPublish(s32 on) { sPublish = on != 0; }

s32 netOcxPublish(void) { return sPublish; }

void netOcxTestReset(void) {
    // The handle must be closed before the memset below wipes it, along with the function pointers
    // that die with the library.
    if (sOcx.handle) dlclose(sOcx.handle);
    const s32 hooked = sOcx.exitHooked;
    memset(&sOcx, 0, sizeof sOcx);
    sOcx.exitHooked = hooked;
    sPublish = 1;
    sLanKey = 0;
}
