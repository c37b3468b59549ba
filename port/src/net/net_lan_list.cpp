// Room search of the "lan" transport: DISCOVER to the broadcast and loopback
// addresses of every host port, ADVERT answers merged into one list of at
// most 32 rooms for 600 ms. A room seen twice (on both addresses, or on the
// LAN and on the online board) shows once, under its network address.
#include "net/net_lan_internal.h"

#include "net/net_ocx.h"

#include <stdio.h>
#include <string.h>

// Asks the network for rooms, answers the same question on a hosting machine, and gathers the
// replies into one list in gLan. lanListStart empties the list and sends the request,
// lanListerOnAdvert and lanMergeOnlineRooms add rows, and lanCompleteSearch hands the list out
// once its deadlines pass. Requests and adverts are both built in the buffer below, so one packet
// must be sent before the next is begun.
static u8 sListBuf[128];

static bool isOnline(const NetLobbyEntry *e) { return strncmp(e->id, "ocx:", 4) == 0; }

// A row of the online board with no key: the same room when exactly one of
// the two is online and the size and name agree.
static bool sameRoom(const NetLobbyEntry *a, const NetLobbyEntry *b) {
    return isOnline(a) != isOnline(b) && a->max == b->max && strcmp(a->name, b->name) == 0;
}

// A stored row with a key matches by key alone; one without falls back to sameRoom. The new row
// replaces an online row, or a loopback row when it came over the network; otherwise the first
// answer stays. Replacement still works when the list is full, as only new rooms need a free row.
static void mergeFound(const NetLobbyEntry *e, u32 key, s32 loopback) {
    for (s32 i = 0; i < gLan.foundCount; i++) {
        const bool same = gLan.foundKey[i] != 0 ? gLan.foundKey[i] == key : sameRoom(&gLan.found[i], e);
        if (!same) continue;
        if (isOnline(&gLan.found[i]) || (gLan.foundLoopback[i] && !loopback)) {
            gLan.found[i] = *e;
            gLan.foundKey[i] = key;
            gLan.foundLoopback[i] = loopback;
        }
        return;
    }
    if (gLan.foundCount >= LAN_FOUND_ROWS) return;
    gLan.found[gLan.foundCount] = *e;
    gLan.foundKey[gLan.foundCount] = key;
    gLan.foundLoopback[gLan.foundCount] = loopback;
    gLan.foundCount++;
}

void lanListStart(void) {
    // With a role already taken the open socket is used as it is, since reopening it would cut the
    // links that run over it.
    if (gLan.role == LAN_ROLE_NONE && !lanReopen(0)) {
        lanQueueEvent(NET_EV_ERROR, 0, "could not open a UDP socket");
        return;
    }
    const double now = netCoreNowMs();
    gLan.listing = 1;
    gLan.foundCount = 0;
    gLan.listUntilMs = now + LAN_LIST_MS;
    if (netOcxAvailable()) {
        gLan.ocxListing = 1;
        gLan.ocxListUntilMs = now + LAN_OCX_LIST_MS;
        netOcxRefresh();
    }
    NetWriter w;
    lanPacketBegin(&w, sListBuf, sizeof sListBuf, LAN_DISCOVER);
    netWriteString(&w, gLan.build);
    for (s32 port = LAN_PORT_FIRST; port <= LAN_PORT_LAST; port++) {
        const NetAddress bcast = netAddressBroadcast((u16)port);
        const NetAddress loop = netAddressLoopback((u16)port);
        if (!gLanSkipBroadcast) lanPacketSend(&bcast, &w);
        lanPacketSend(&loop, &w);
    }
}

void lanHostOnDiscover(const NetAddress *from, NetReader *r) {
    char build[64];
    netReadString(r, build, sizeof build);
    // Another build's lister never sees the room.
    if (r->failed || strcmp(build, gLan.build) != 0) return;
    // The host has no link to itself, so the count starts at 1: two used links announce 3 players.
    s32 players = 1;
    for (const LanLink &l : gLan.links)
        players += l.used ? 1 : 0;
    NetWriter w;
    lanPacketBegin(&w, sListBuf, sizeof sListBuf, LAN_ADVERT);
    netWriteU32(&w, gLan.lobbyKey);
    netWriteString(&w, gLan.lobbyName);
    netWriteString(&w, gLan.name);
    netWriteU8(&w, (u32)players);
    netWriteU8(&w, (u32)gLan.maxPlayers);
    lanPacketSend(from, &w);
}

void lanListerOnAdvert(const NetAddress *from, NetReader *r) {
    NetLobbyEntry e;
    memset(&e, 0, sizeof e);
    const u32 key = netReadU32(r);
    char name[sizeof e.name], host[sizeof e.host];
    netReadString(r, name, sizeof name);
    netReadString(r, host, sizeof host);
    e.players = (s32)netReadU8(r);
    e.max = (s32)netReadU8(r);
    if (r->failed) return;
    lanCopyPrintable(e.name, sizeof e.name, name);
    lanCopyPrintable(e.host, sizeof e.host, host);
    netAddressFormat(from, e.id, sizeof e.id);
    // The loopback address is built on the sender's own port, so the comparison depends on the IP
    // address alone.
    const NetAddress loop = netAddressLoopback(from->port);
    mergeFound(&e, key, netAddressEqual(from, &loop));
}

void lanMergeOnlineRooms(void) {
    static NetLobbyEntry rows[LAN_FOUND_ROWS];
    static u32 keys[LAN_FOUND_ROWS];
    const s32 n = netOcxRooms(gLan.build, rows, keys, LAN_FOUND_ROWS);
    s32 alsoLan = 0;
    for (s32 i = 0; i < n; i++) {
        bool found = false;
        for (s32 j = 0; j < gLan.foundCount && !found; j++)
            found = keys[i] != 0 ? gLan.foundKey[j] == keys[i] : sameRoom(&gLan.found[j], &rows[i]);
        if (found) {
            alsoLan++;
            continue;
        }
        // Goes on instead of leaving the loop, so that the logged count of rooms also on the LAN
        // covers the remaining rows.
        if (gLan.foundCount >= LAN_FOUND_ROWS) continue;
        gLan.found[gLan.foundCount] = rows[i];
        gLan.foundKey[gLan.foundCount] = keys[i];
        gLan.foundLoopback[gLan.foundCount] = 0;
        gLan.foundCount++;
    }
    gLan.ocxListing = 0;
    netLog("oculmere: %d online room(s) for this build (%d also on LAN)", (int)n, (int)alsoLan);
}

void lanCompleteSearch(double nowMs) {
    if (!gLan.listing || nowMs < gLan.listUntilMs) return;
    // The LAN time is over, but an unanswered online search may hold the list back until its own,
    // separate deadline.
    if (gLan.ocxListing) {
        if (nowMs < gLan.ocxListUntilMs) return;
        netLog("oculmere: no room list in %.0f s - showing LAN lobbies only", LAN_OCX_LIST_MS / 1000.0);
        gLan.ocxListing = 0;
    }
    gLan.listing = 0;
    NetEvent ev = netEventMake(NET_EV_LOBBY_LIST, 0, nullptr);
    // The event points at gLan.found itself, so a new search started before the event is read
    // changes the rows under it.
    ev.lobbies = gLan.found;
    ev.lobbyCount = gLan.foundCount;
    netEventQueuePush(&gLan.events, &ev);
}
