// The "lan" transport: hosting on the first free port of 27077-27080, joining
// by address (HELLO every 400 ms, given up after 5 s), the host's answer to a
// HELLO, link traffic with its envelopes and the host's relaying, keep-alive
// (PING every second, a link dropped after 6 s of silence) and closing; the
// reliable backlog behind a full window, and the host's summary of refused
// joins and unreadable packets.
#include "net/net_lan_internal.h"

#include "net/net_ocx.h"

#include <stdio.h>
#include <string.h>

// Largest packet of each kind, by kind number.
static const s32 kLanLargest[] = {0, 96, 128, 128, 96, 128, 4413, 9, 4405, 9, 9, 5};

static const u8 kLanMagic[4] = {'Q', 'V', 'L', '1'};

// The whole state of the transport: role, socket, links, event queue and inbox. Functions here
// read and change it directly rather than taking it as a parameter, so there is one room or one
// join at a time.
LanState gLan;
s32 gLanSkipBroadcast;

// Holds the datagram lanUpdate is handling. Readers and payload pointers lead into it during
// onPacket, which is why answers are built in the separate sPacketBuf.
static u8 sRecvBuf[LAN_RECV_BYTES];
static u8 sPacketBuf[LAN_RECV_BYTES]; // handshake and link packets
// Kept apart from sPopBuf and sRecvBuf: when the host relays, the payload still lies in one of
// those two while the new envelope is written here, and the envelope is then copied into
// sPacketBuf.
static u8 sEnvBuf[LAN_ENVELOPE_MAX];
static u8 sPopBuf[NET_MSG_MAX];
static u8 sBacklogBuf[NET_MSG_MAX];

static void closeSession(const char *why);

// --- Helpers ------------------------------------------------------------------------

u32 lanClockMs32(double nowMs) { return (u32)(u64)nowMs; }

// Starts a packet with the magic and the kind byte, and caps the writer at the smaller of the
// buffer and the kind's largest size. For RELIABLE that is 5 header bytes + 8 for seq and ack + a
// 4400-byte envelope = 4413; for ACK, PING and PONG it is 5 + 4 = 9.
void lanPacketBegin(NetWriter *w, u8 *buf, s32 cap, LanKind kind) {
    netWriterInit(w, buf, cap < kLanLargest[kind] ? cap : kLanLargest[kind]);
    netWriteBytes(w, kLanMagic, 4);
    netWriteU8(w, (u32)kind);
}

// A packet whose writer failed is dropped whole instead of going out cut short. The result of the
// send is ignored: HELLO is repeated by joinService, and reliable messages stay with their
// channel.
void lanPacketSend(const NetAddress *to, const NetWriter *w) {
    if (w->failed) return;
    netSocketSendTo(&gLan.sock, to, w->data, w->len);
}

void lanQueueEvent(NetEventType type, s32 peer, const char *text) {
    NetEvent ev = netEventMake(type, peer, text);
    netEventQueuePush(&gLan.events, &ev);
}

// Swaps the socket for one on the given port. lanBusyForget comes before the close, as in
// closeSession, because the keep-alive thread works on the links while the main loop is busy. Port
// 0 lets the system choose a free port.
s32 lanReopen(u16 port) {
    lanBusyForget();
    netSocketClose(&gLan.sock);
    return netSocketOpen(&gLan.sock, port);
}

// Copies only the characters from space to tilde and skips the rest, so a name from the network
// cannot carry control bytes into the log. The loop stops at cap - 1 to leave room for the
// terminator; a name with nothing printable becomes empty.
void lanCopyPrintable(char *dst, s32 cap, const char *src) {
    s32 n = 0;
    for (const char *p = src; *p && n < cap - 1; p++)
        if (*p >= ' ' && *p <= '~') dst[n++] = *p;
    dst[n] = '\0';
}

// Null counts as an empty string, and text that is too long is cut at cap - 1 with its terminator
// in place.
static void copyText(char *dst, size_t cap, const char *src) {
    snprintf(dst, cap, "%s", src ? src : "");
}

// Finds the link a datagram belongs to by its sender's address, the only identity a packet has
// before its envelope is read. hostOnHello looks here before adding a link, so one address holds
// one link.
static LanLink *linkByAddr(const NetAddress *a) {
    for (LanLink &l : gLan.links)
        if (l.used && netAddressEqual(&l.addr, a)) return &l;
    return nullptr;
}

static LanLink *linkByPeer(s32 peer) {
    for (LanLink &l : gLan.links)
        if (l.used && l.peer == peer) return &l;
    return nullptr;
}

// Counts remote peers only. The host itself is not a link, hence the + 1 where hostOnHello
// compares this with the room size.
static s32 usedLinks(void) {
    s32 n = 0;
    for (const LanLink &l : gLan.links)
        n += l.used ? 1 : 0;
    return n;
}

// Takes the first free slot and clears it entirely, so the nonce, the relay mark and the log flags
// of the slot's last user do not carry over. Both times start at nowMs: the silence limit runs
// from the join, and the first PING follows a second later. Returns null when all slots are taken.
static LanLink *addLink(s32 peer, const char *name, const NetAddress *addr, double nowMs) {
    for (LanLink &l : gLan.links) {
        if (l.used) continue;
        memset(&l, 0, sizeof l);
        l.used = 1;
        l.peer = peer;
        lanCopyPrintable(l.name, sizeof l.name, name);
        l.addr = *addr;
        l.lastHeardMs = nowMs;
        l.lastPingMs = nowMs;
        netReliableReset(&l.rel);
        netMessageQueueClear(&l.backlog);
        return &l;
    }
    return nullptr;
}

// --- What the host refused or could not read ---------------------------------------------
// Malformed packets are dropped without an answer, and a refused joiner gets
// its REFUSE, but a host being probed, or held full by strangers, deserves
// to know: each refused joiner is logged once with its address, and the
// counts are summed up at most once per window. Both are bounded, so a
// flood of packets, or of forged senders, cannot flood the log.

static void probesClear(void) {
    // Also empties the rings of refused and logged joiners, which probeSummary leaves alone; this
    // is the reset for a new room, not for a new window. A start below 0 means that no window is
    // running.
    memset(&gLan.probes, 0, sizeof gLan.probes);
    gLan.probes.sinceMs = -1.0;
}

// The first sender counted opens the window. An address already stored adds nothing; one that no
// longer fits is not remembered, so five unreadable packets from a 33rd address raise the overflow
// by five, and the summary's address count can then be too high.
static void probeCountAddr(const NetAddress *from, double nowMs) {
    LanProbeLog &p = gLan.probes;
    if (p.sinceMs < 0) p.sinceMs = nowMs;
    for (s32 i = 0; i < p.addrCount; i++)
        if (netAddressEqual(&p.addrs[i], from)) return;
    if (p.addrCount < LAN_PROBE_ADDRS) p.addrs[p.addrCount++] = *from;
    else p.addrOverflow++;
}

// A packet the host could not read: counted for the summary, nothing else.
static void noteMalformed(const NetAddress *from, double nowMs) {
    // Counts are kept by a host alone, since the summary is written for a host alone.
    if (gLan.role != LAN_ROLE_HOST) return;
    probeCountAddr(from, nowMs);
    gLan.probes.malformed++;
}

// Works in three stages: a repeated HELLO (same address and nonce) is dropped, a new join is
// counted for the summary, and a log line is written if the address has none yet. The same address
// asking with a new nonce therefore counts again but is not logged again.
static void noteRefusedJoin(const NetAddress *from, u32 nonce, const char *reason, bool full, double nowMs) {
    LanProbeLog &p = gLan.probes;
    for (s32 i = 0; i < p.joinCount; i++)
        if (p.joinNonce[i] == nonce && netAddressEqual(&p.joinAddr[i], from)) return; // the same HELLO again
    // A ring of the last 16 joins: once it is full the oldest entry is overwritten, and a joiner
    // pushed out this way would be counted anew by its next HELLO.
    p.joinAddr[p.joinNext] = *from;
    p.joinNonce[p.joinNext] = nonce;
    p.joinNext = (p.joinNext + 1) % LAN_PROBE_JOINS;
    if (p.joinCount < LAN_PROBE_JOINS) p.joinCount++;
    probeCountAddr(from, nowMs);
    if (full) p.refusedFull++;
    else p.refusedVersion++;

    for (s32 i = 0; i < p.loggedCount; i++)
        if (netAddressEqual(&p.loggedAddr[i], from)) return;
    // Leaves before the address is stored as logged, so a joiner that met the limit of 8 lines can
    // still get its line in a later window.
    if (p.joinLines >= LAN_PROBE_JOIN_LINES) return;
    p.joinLines++;
    p.loggedAddr[p.loggedNext] = *from;
    p.loggedNext = (p.loggedNext + 1) % LAN_PROBE_JOINS;
    if (p.loggedCount < LAN_PROBE_JOINS) p.loggedCount++;
    char addr[NET_ADDRESS_TEXT];
    netAddressFormat(from, addr, sizeof addr);
    netLog("lan: refused a join from %s (%s)", addr, reason);
}

static const char *plural(s32 n, const char *many) { return n == 1 ? "" : many; }

// Once the window has run (or, forced, when the room closes): the summary,
// then a fresh window.
static void probeSummary(double nowMs, bool force) {
    // The window runs from the first thing counted, not on a fixed beat, so a quiet host logs
    // nothing. When the room closes, force writes out what a running window has gathered.
    LanProbeLog &p = gLan.probes;
    if (p.sinceMs < 0 || (!force && nowMs - p.sinceMs < LAN_PROBE_WINDOW_MS)) return;
    char joins[96] = "", bad[48] = "";
    const s32 refused = p.refusedFull + p.refusedVersion;
    // With both reasons present there are at least two joins, so the plural is fixed: 2 full and 1
    // version give "3 joins (2 lobby full, 1 different version)". A single reason goes to the
    // branch below, which can say "1 join (lobby full)".
    if (p.refusedFull > 0 && p.refusedVersion > 0)
        snprintf(joins, sizeof joins, "%d joins (%d lobby full, %d different version)", (int)refused,
                 (int)p.refusedFull, (int)p.refusedVersion);
    else if (refused > 0)
        snprintf(joins, sizeof joins, "%d join%s (%s)", (int)refused, plural(refused, "s"),
                 p.refusedFull > 0 ? "lobby full" : "different version");
    if (p.malformed > 0)
        snprintf(bad, sizeof bad, "%d malformed packet%s", (int)p.malformed, plural(p.malformed, "s"));
    const s32 addrs = p.addrCount + p.addrOverflow;
    // Whole seconds, rounded down but at least 1: a room closed 0.4 s after the first refusal
    // reports "the last 1 s".
    s32 secs = (s32)((nowMs - p.sinceMs) / 1000.0);
    if (secs < 1) secs = 1;
    netLog("lan: refused %s%s%s from %d address%s in the last %d s", joins, joins[0] && bad[0] ? " and " : "",
           bad, (int)addrs, plural(addrs, "es"), (int)secs);
    // The rings of refused and logged joins survive this reset, so a HELLO repeated across the
    // border of two windows is not counted as a second join.
    p.sinceMs = -1.0;
    p.refusedFull = p.refusedVersion = p.malformed = 0;
    p.addrCount = p.addrOverflow = 0;
    p.joinLines = 0;
}

// --- Packets of a link ----------------------------------------------------------------

static void sendBare(const LanLink *l, LanKind kind) {
    NetWriter w;
    lanPacketBegin(&w, sPacketBuf, sizeof sPacketBuf, kind);
    lanPacketSend(&l->addr, &w);
}

// Serves the kinds whose body is a single 32-bit value: ACK, PING and PONG.
static void sendStamp(const NetAddress *to, LanKind kind, u32 value) {
    NetWriter w;
    lanPacketBegin(&w, sPacketBuf, sizeof sPacketBuf, kind);
    netWriteU32(&w, value);
    lanPacketSend(to, &w);
}

// Callback of netReliableFlush; ctx must be the LanLink whose channel is being flushed. Every data
// packet carries the current acknowledgement too. The message starts at byte 13 (5 header, 4 seq,
// 4 ack), the offset onLinkTraffic relies on.
static void emitReliable(void *ctx, u32 seq, u32 ack, const u8 *data, s32 len) {
    const LanLink *l = (const LanLink *)ctx;
    NetWriter w;
    lanPacketBegin(&w, sPacketBuf, sizeof sPacketBuf, LAN_RELIABLE);
    netWriteU32(&w, seq);
    netWriteU32(&w, ack);
    netWriteBytes(&w, data, len);
    lanPacketSend(&l->addr, &w);
}

// Wraps the payload with its kind, source and destination. An unreliable message goes out at once;
// a reliable one enters the window, or waits in the backlog, or is lost when that is full as well.
// The destination is the final receiver, not necessarily the peer of this link.
static void sendEnvelope(LanLink *l, NetChannel ch, LanEnvelope what, s32 src, s32 dst, const u8 *payload,
                         s32 len) {
    // The 9-byte head leaves 4391 bytes for the payload. A longer message is logged and dropped,
    // not split.
    if (LAN_ENVELOPE_HEAD + len > LAN_ENVELOPE_MAX) {
        netLog("lan: message too large (%d bytes)", (int)len);
        return;
    }
    NetWriter env;
    netWriterInit(&env, sEnvBuf, sizeof sEnvBuf);
    netWriteU8(&env, (u32)what);
    netWriteU32(&env, (u32)src);
    netWriteU32(&env, (u32)dst);
    netWriteBytes(&env, payload, len);
    if (ch == NET_CH_UNRELIABLE) {
        NetWriter w;
        lanPacketBegin(&w, sPacketBuf, sizeof sPacketBuf, LAN_DATAGRAM);
        netWriteBytes(&w, env.data, env.len);
        lanPacketSend(&l->addr, &w);
        return;
    }
    // Behind messages already waiting, a new one waits too: order is kept.
    if (l->backlog.count == 0 && netReliableQueue(&l->rel, env.data, env.len)) {
        l->windowFullLogged = 0;
        // Flushes right away so that the message does not wait for keepLinksAlive at the end of an
        // update.
        netReliableFlush(&l->rel, netCoreNowMs(), emitReliable, l);
        return;
    }
    // The backlog takes what the window cannot. Entries are stamped 0.0 and popped at time 0.0,
    // which makes the queue plain first in, first out.
    if (l->backlog.count < NET_MESSAGE_QUEUE_CAP) {
        netMessageQueuePush(&l->backlog, l->peer, NET_CH_RELIABLE, env.data, env.len, 0.0);
        l->windowFullLogged = 0;
        // One line for each congested spell: the flag is cleared again by drainBacklog once the
        // backlog is empty.
        if (!l->backlogLogged) {
            l->backlogLogged = 1;
            netLog("lan: reliable window to %s is full - holding messages back until it drains", l->name);
        }
    } else if (!l->windowFullLogged) {
        l->windowFullLogged = 1;
        netLog("lan: reliable window to %s is full - messages are being lost", l->name);
    }
}

// Moves waiting messages into the window's free slots, oldest first, and
// sends them.
static void drainBacklog(LanLink *l, double nowMs) {
    // Called when an acknowledgement may have freed slots and once per update. The window is
    // tested before the pop because a message taken out could not be put back at the front of the
    // queue.
    s32 moved = 0;
    while (l->backlog.count > 0 && !netReliableWindowFull(&l->rel)) {
        const s32 n = netMessageQueuePop(&l->backlog, 0.0, nullptr, nullptr, sBacklogBuf, sizeof sBacklogBuf);
        if (n < 0) break;
        netReliableQueue(&l->rel, sBacklogBuf, n);
        moved++;
    }
    if (l->backlog.count == 0) l->backlogLogged = 0;
    if (moved > 0) netReliableFlush(&l->rel, nowMs, emitReliable, l);
}

// A member notice: present 1 for one already in the room, 0 for a newcomer.
static void sendPeerNotice(LanLink *to, s32 src, const char *name, s32 present) {
    // Room for the present byte, the string's length byte and the 255 characters that byte can
    // describe.
    u8 body[1 + 1 + 255];
    NetWriter w;
    netWriterInit(&w, body, sizeof body);
    netWriteU8(&w, (u32)present);
    netWriteString(&w, name);
    sendEnvelope(to, NET_CH_RELIABLE, LAN_ENV_PEER, src, to->peer, w.data, w.len);
}

// --- Session lifecycle ----------------------------------------------------------------

static void resetSession(void) {
    // Forgets the session without telling the other side: no BYE goes out and the socket stays
    // open. The host test has to come before the role is cleared below. Queued events are left
    // alone, so what the session already reported still reaches the core.
    if (gLan.role == LAN_ROLE_HOST) netOcxHostStop();
    if (gLan.ocxWaiting) {
        netOcxCancelJoin();
        gLan.ocxWaiting = 0;
    }
    // Freeing a slot only clears its mark; addLink wipes the rest when the slot is taken again.
    for (LanLink &l : gLan.links)
        l.used = 0;
    netMessageQueueClear(&gLan.inbox);
    probesClear();
    gLan.role = LAN_ROLE_NONE;
    gLan.self = 0;
    gLan.listing = 0;
    gLan.ocxListing = 0;
}

static void closeSession(const char *why) {
    // The order matters: BYE needs the links and the open socket, and the last summary needs its
    // counts, which resetSession erases. A BYE is sent once and not repeated; a peer that misses
    // it notices the silence after 6 s.
    for (const LanLink &l : gLan.links)
        if (l.used) sendBare(&l, LAN_BYE);
    // Saved because resetSession clears the role, while the summary and the event below depend on
    // what it was.
    const LanRole was = gLan.role;
    if (was == LAN_ROLE_HOST) probeSummary(netCoreNowMs(), true);
    resetSession();
    lanBusyForget();
    netSocketClose(&gLan.sock);
    // A null reason closes quietly, as when the player leaves or another session is about to
    // start. A join that had not finished gets no CLOSED event either, as there was no room to
    // close.
    if (why && (was == LAN_ROLE_HOST || was == LAN_ROLE_GUEST)) lanQueueEvent(NET_EV_CLOSED, 0, why);
}

// Frees the slot before telling the others, so the departed peer is not sent its own notice. The
// id and name are copied first, because the slot no longer belongs to that peer once it is freed.
static void hostDropLink(LanLink *l, const char *why) {
    netLog("lan: %s left (%s)", l->name, why);
    const s32 gone = l->peer;
    char name[sizeof l->name];
    copyText(name, sizeof name, l->name);
    l->used = 0;
    for (LanLink &o : gLan.links)
        if (o.used) sendEnvelope(&o, NET_CH_RELIABLE, LAN_ENV_GONE, gone, o.peer, nullptr, 0);
    lanQueueEvent(NET_EV_PEER_LEFT, gone, name);
}

// --- Handshake ----------------------------------------------------------------------------

static void sendHello(double nowMs) {
    // Repeats of one join carry the same nonce; the host uses it to recognise them and the joiner
    // to match the answer. With the longest build and name the packet takes 5 + 4 + 64 + 21 = 94
    // bytes, within the 128 allowed.
    NetWriter w;
    lanPacketBegin(&w, sPacketBuf, sizeof sPacketBuf, LAN_HELLO);
    netWriteU32(&w, gLan.joinNonce);
    netWriteString(&w, gLan.build);
    netWriteString(&w, gLan.name);
    lanPacketSend(&gLan.joinAddr, &w);
    gLan.lastHelloMs = nowMs;
}

// Built entirely from the link and the room, so a repeated HELLO gets the same id again. l->nonce
// has to be set before the call.
static void sendWelcome(const LanLink *l) {
    NetWriter w;
    lanPacketBegin(&w, sPacketBuf, sizeof sPacketBuf, LAN_WELCOME);
    netWriteU32(&w, l->nonce);
    netWriteU32(&w, (u32)l->peer);
    netWriteU32(&w, NET_HOST_PEER);
    netWriteString(&w, gLan.lobbyName);
    lanPacketSend(&l->addr, &w);
}

// Keeps no state: each HELLO of a refused joiner is answered afresh, so a lost REFUSE is made up
// for by the next one.
static void sendRefuse(const NetAddress *to, u32 nonce, const char *reason) {
    NetWriter w;
    lanPacketBegin(&w, sPacketBuf, sizeof sPacketBuf, LAN_REFUSE);
    netWriteU32(&w, nonce);
    netWriteString(&w, reason);
    lanPacketSend(to, &w);
}

// Compares with the last three relay addresses the online library announced. An ip of 0 marks an
// unused entry, which is why lanHost clears the array for a new room.
static bool isRelayAddr(const NetAddress *a) {
    for (const NetAddress &r : gLan.ocxRelayFrom)
        if (r.ip != 0 && netAddressEqual(&r, a)) return true;
    return false;
}

// Admits or refuses a joiner: a known address first, then the build, then the room. A newcomer
// gets its WELCOME, notices are exchanged with the members present, and the host's own core gets
// its events.
static void hostOnHello(const NetAddress *from, NetReader *r, double nowMs) {
    char build[64], name[21];
    const u32 nonce = netReadU32(r);
    netReadString(r, build, sizeof build);
    netReadString(r, name, sizeof name);
    if (r->failed) {
        noteMalformed(from, nowMs);
        return;
    }

    // Must come before the room check. In a room for two, the guest just admitted already fills
    // it, and its repeated HELLO would otherwise be refused as "full" because of its own link.
    LanLink *known = linkByAddr(from);
    if (known) {
        // The first WELCOME was lost; a new nonce from a live link is ignored.
        if (known->nonce == nonce) sendWelcome(known);
        return;
    }
    if (strcmp(build, gLan.build) != 0) {
        sendRefuse(from, nonce, "a different game version hosts this lobby");
        noteRefusedJoin(from, nonce, "a different game version hosts this lobby", false, nowMs);
        return;
    }
    // The + 1 is the host. With maxPlayers 4 and two links, 2 + 1 is below 4 and the joiner
    // enters; with three links, 3 + 1 reaches 4 and it is refused.
    LanLink *l = usedLinks() + 1 >= gLan.maxPlayers ? nullptr : addLink(gLan.nextPeerId, name, from, nowMs);
    if (!l) {
        sendRefuse(from, nonce, "the lobby is full");
        noteRefusedJoin(from, nonce, "the lobby is full", true, nowMs);
        return;
    }
    // The id is used up only once a slot was found, so refused joins leave no gaps in the
    // numbering.
    const s32 id = gLan.nextPeerId++;
    // addLink left the nonce at 0, and sendWelcome echoes it; without this line the joiner would
    // not accept the answer.
    l->nonce = nonce;
    l->relayed = isRelayAddr(from);
    sendWelcome(l);

    // These notices can arrive before a delayed WELCOME. The joiner has no link for the host yet
    // and ignores them unacknowledged, so they remain with the host's reliable channel.
    sendPeerNotice(l, NET_HOST_PEER, gLan.name, 1);
    for (LanLink &o : gLan.links) {
        // When guest 4 joins 2 and 3, it learns of 2 and 3 as present here, after the host above,
        // while 2 and 3 each hear of 4 as a newcomer.
        if (!o.used || &o == l) continue;
        sendPeerNotice(l, o.peer, o.name, 1);
        sendPeerNotice(&o, l->peer, l->name, 0);
    }
    lanQueueEvent(NET_EV_PEER_JOINED, id, l->name);
    NetEvent link = netEventMake(NET_EV_LINK, id, nullptr);
    link.value = l->relayed ? NET_LINK_RELAYED : NET_LINK_DIRECT;
    netEventQueuePush(&gLan.events, &link);
}

// An answer counts only while this machine is joining, only from the exact address asked and only
// with the current nonce. This turns away late answers to an earlier attempt, and a second WELCOME
// once the role is GUEST. While the online library is still looking there is no host address to
// compare with.
static bool fromJoinHost(const NetAddress *from, u32 nonce) {
    return gLan.role == LAN_ROLE_JOINING && !gLan.ocxWaiting && nonce == gLan.joinNonce &&
           netAddressEqual(from, &gLan.joinAddr);
}

static void joinerOnWelcome(const NetAddress *from, NetReader *r, double nowMs) {
    char room[32];
    const u32 nonce = netReadU32(r);
    const s32 self = (s32)netReadU32(r);
    const s32 host = (s32)netReadU32(r);
    netReadString(r, room, sizeof room);
    if (r->failed || !fromJoinHost(from, nonce)) return;
    // Guests are numbered from 2; a host id that is not positive, or is the
    // guest's own, would make every later check of who speaks meaningless.
    if (self < 2 || host < 1 || host == self) return;
    gLan.role = LAN_ROLE_GUEST;
    gLan.self = self;
    // "host" is a placeholder until the host's own member notice brings its real name in
    // onEnvelope.
    LanLink *l = addLink(host, "host", from, nowMs);
    if (l) l->relayed = gLan.ocxJoinRelayed;
    NetEvent ev = netEventMake(NET_EV_JOINED, 0, room);
    ev.self = self;
    ev.host = host;
    netAddressFormat(from, ev.lobbyId, sizeof ev.lobbyId);
    netEventQueuePush(&gLan.events, &ev);
}

static void joinerOnRefuse(const NetAddress *from, NetReader *r) {
    char reason[96];
    const u32 nonce = netReadU32(r);
    netReadString(r, reason, sizeof reason);
    if (r->failed || !fromJoinHost(from, nonce)) return;
    // Taking the role out of JOINING is what stops joinService from sending further HELLOs.
    resetSession();
    lanQueueEvent(NET_EV_ERROR, 0, reason);
}

// --- Link traffic ---------------------------------------------------------------------------

static void onEnvelope(LanLink *l, NetChannel ch, const u8 *data, s32 len, double nowMs) {
    if (len < LAN_ENVELOPE_HEAD) {
        noteMalformed(&l->addr, nowMs);
        return;
    }
    NetReader r;
    netReaderInit(&r, data, len);
    const u32 what = netReadU8(&r);
    const s32 src = (s32)netReadU32(&r);
    const s32 dst = (s32)netReadU32(&r);
    // Points into the caller's buffer (sRecvBuf or sPopBuf) and is valid only during this call; it
    // is handed on before the function returns.
    const u8 *payload = data + LAN_ENVELOPE_HEAD;
    const s32 plen = len - LAN_ENVELOPE_HEAD;

    if (gLan.role == LAN_ROLE_HOST) {
        // A guest speaks only for itself.
        if (what != LAN_ENV_APP || src != l->peer) {
            noteMalformed(&l->addr, nowMs);
            return;
        }
        // Destination 0 means everyone. From guest 2, a message to 0 enters the inbox and is
        // relayed to 3 and 4; one to 3 skips the inbox and takes a single hop. One for an id that
        // is not in the room matches nothing and vanishes.
        if (dst == 0 || dst == NET_HOST_PEER) netMessageQueuePush(&gLan.inbox, src, ch, payload, plen, 0.0);
        for (LanLink &o : gLan.links) {
            if (!o.used || &o == l) continue;
            // Relayed on the channel it came by and with its original source, so the receiver sees
            // the guest as the sender rather than the host.
            if (dst == 0 || o.peer == dst) sendEnvelope(&o, ch, LAN_ENV_APP, src, dst, payload, plen);
        }
        return;
    }
    if (gLan.role != LAN_ROLE_GUEST) return;
    if (what == LAN_ENV_APP) {
        netMessageQueuePush(&gLan.inbox, src, ch, payload, plen, 0.0);
    } else if (what == LAN_ENV_PEER) {
        char name[21];
        const u32 present = netReadU8(&r);
        netReadString(&r, name, sizeof name);
        // Notices about no peer or about this machine itself are nonsense.
        if (r.failed || src <= 0 || src == gLan.self) return;
        char clean[21];
        // Cleaned here as well, since the name comes from the network whatever the host did with
        // it.
        lanCopyPrintable(clean, sizeof clean, name);
        if (src == l->peer) copyText(l->name, sizeof l->name, clean);
        lanQueueEvent(present ? NET_EV_PEER_PRESENT : NET_EV_PEER_JOINED, src, clean);
        NetEvent link = netEventMake(NET_EV_LINK, src, nullptr);
        // Only the host is reached directly, or through the online relay. Other guests are reached
        // by way of the host, so they count as relayed.
        link.value = src == l->peer ? (l->relayed ? NET_LINK_RELAYED : NET_LINK_DIRECT) : NET_LINK_RELAYED;
        netEventQueuePush(&gLan.events, &link);
    } else if (what == LAN_ENV_GONE) {
        if (src <= 0 || src == gLan.self) return;
        lanQueueEvent(NET_EV_PEER_LEFT, src, nullptr);
    }
}

// Hands the link's in-order reliable messages to the envelope handler. A
// message leaves the channel, and so is acknowledged, only while the inbox
// has room for it: one member's flood of datagrams that fills the inbox
// holds another's reliable message in its channel until the next update
// instead of losing it after its acknowledgement.
static void deliverReliable(LanLink *l, double nowMs) {
    // The peer id is compared on each round along with the used mark, so the loop ends if handling
    // a message frees the slot or gives it to someone else.
    const s32 peer = l->peer;
    while (l->used && l->peer == peer && gLan.inbox.count < NET_MESSAGE_QUEUE_CAP) {
        const s32 n = netReliablePop(&l->rel, sPopBuf, sizeof sPopBuf);
        if (n < 0) break;
        onEnvelope(l, NET_CH_RELIABLE, sPopBuf, n, nowMs);
    }
}

// Traffic from an address without a link is ignored without being counted. For a link, the time is
// noted before anything is parsed, so even an unreadable packet proves that the peer is alive.
static void onLinkTraffic(const NetAddress *from, const u8 *data, s32 len, double nowMs) {
    LanLink *l = linkByAddr(from);
    if (!l) return;
    l->lastHeardMs = nowMs;
    if (len < 5) return; // a bare magic only keeps the link alive
    NetReader r;
    netReaderInit(&r, data + 5, len - 5);
    switch (data[4]) {
    case LAN_RELIABLE: {
        const u32 seq = netReadU32(&r);
        const u32 ack = netReadU32(&r);
        if (r.failed) {
            noteMalformed(from, nowMs);
            return;
        }
        if (len - 13 > NET_MSG_MAX) noteMalformed(from, nowMs); // its acknowledgement still counts
        // The acknowledgement is taken first, as it can free slots in the window; drainBacklog
        // fills them after the delivery.
        netReliableOnAck(&l->rel, ack);
        netReliableOnData(&l->rel, seq, data + 13, len - 13);
        deliverReliable(l, nowMs);
        if (l->used) drainBacklog(l, nowMs);
        break;
    }
    case LAN_ACK: {
        const u32 ack = netReadU32(&r);
        if (r.failed) {
            noteMalformed(from, nowMs);
            return;
        }
        // A bare acknowledgement, for a peer with no data packet to carry it. It too can free
        // slots, so waiting messages move up at once.
        netReliableOnAck(&l->rel, ack);
        drainBacklog(l, nowMs);
        break;
    }
    case LAN_DATAGRAM:
        onEnvelope(l, NET_CH_UNRELIABLE, data + 5, len - 5, nowMs);
        break;
    case LAN_PING:
        sendStamp(&l->addr, LAN_PONG, netReadU32(&r)); // 0 when the stamp is missing
        break;
    case LAN_PONG: {
        const u32 stamp = netReadU32(&r);
        if (r.failed) {
            noteMalformed(from, nowMs);
            return;
        }
        // The stamp is the peer's to forge, and a long frame delays the
        // answer: the round trip is clamped before anything sums it.
        const s32 rtt = (s32)(lanClockMs32(nowMs) - stamp);
        NetEvent ev = netEventMake(NET_EV_RTT, l->peer, nullptr);
        // The 32-bit unsigned subtraction survives a wrap of the clock: a stamp of 4294967290
        // answered at 5 gives 11 ms. A stamp ahead of the clock comes out negative and is reported
        // as 0; 2500 is reported as 2000.
        ev.value = rtt < 0 ? 0 : rtt > LAN_RTT_MAX_MS ? LAN_RTT_MAX_MS : rtt;
        netEventQueuePush(&gLan.events, &ev);
        break;
    }
    case LAN_BYE:
        // A guest's only link is the host, so its BYE ends the session. That closes the socket in
        // the middle of lanUpdate's read loop, which tests for it.
        if (gLan.role == LAN_ROLE_HOST) hostDropLink(l, "said goodbye");
        else closeSession("the host closed the lobby");
        break;
    default:
        noteMalformed(from, nowMs); // kind 0 or beyond 11: it still kept the link alive
        break;
    }
}

// Sorts datagrams by kind: discovery and handshake (1 to 5) may come from strangers and depend on
// the role, while the rest needs an existing link.
static void onPacket(const NetAddress *from, const u8 *data, s32 len, double nowMs) {
    if (len < 4 || memcmp(data, kLanMagic, 4) != 0) {
        noteMalformed(from, nowMs);
        return;
    }
    // A packet of just the magic has no kind byte and counts as kind 0, which leads it to
    // onLinkTraffic as a plain sign of life.
    const s32 kind = len >= 5 ? data[4] : 0;
    if (kind < LAN_DISCOVER || kind > LAN_REFUSE) {
        onLinkTraffic(from, data, len, nowMs);
        return;
    }
    NetReader r;
    // Here len is at least 5, since a kind of 1 to 5 was read from byte 4; the body may still be
    // empty, which the readers report as failed.
    netReaderInit(&r, data + 5, len - 5);
    switch (kind) {
    case LAN_DISCOVER:
        if (gLan.role == LAN_ROLE_HOST) lanHostOnDiscover(from, &r);
        break;
    case LAN_ADVERT:
        if (gLan.listing) lanListerOnAdvert(from, &r);
        break;
    case LAN_HELLO:
        if (gLan.role == LAN_ROLE_HOST) hostOnHello(from, &r, nowMs);
        break;
    case LAN_WELCOME:
        joinerOnWelcome(from, &r, nowMs);
        break;
    case LAN_REFUSE:
        joinerOnRefuse(from, &r);
        break;
    }
}

// --- Online-room events ----------------------------------------------------------------------

static void onOcxEvent(const NetOcxEvent *ev, double nowMs) {
    char addr[NET_ADDRESS_TEXT];
    netAddressFormat(&ev->addr, addr, sizeof addr);
    const char *how = ev->text[0] ? ev->text : "direct";
    const bool relay = strcmp(ev->text, "relay") == 0;
    // Results of an online join matter only while one is awaited. One that arrives after the
    // player left or the wait ran out is at most logged.
    const bool waiting = gLan.role == LAN_ROLE_JOINING && gLan.ocxWaiting;
    switch (ev->type) {
    case NET_OCX_HOSTING:
        netLog("oculmere: room online, id %s (NAT %s)", ev->text, ev->name);
        break;
    case NET_OCX_HOST_ERROR:
        netLog("oculmere: host: %s", ev->text);
        break;
    case NET_OCX_PEER_INCOMING:
        netLog("oculmere: %s is joining from %s (%s)", ev->name, addr, how);
        if (relay) {
            // Remembered so that a HELLO from this address marks its link as relayed. Only the
            // last three are kept, as many as a room has guests.
            gLan.ocxRelayFrom[gLan.ocxRelayNext] = ev->addr;
            gLan.ocxRelayNext = (gLan.ocxRelayNext + 1) % 3;
        }
        break;
    case NET_OCX_JOIN_READY:
        if (!waiting) break;
        netLog("oculmere: the host answered at %s (%s)", addr, how);
        // From here it is an ordinary join by address. The start time is set anew because the
        // search may have taken up to 45 s, and joinService would otherwise find the 5 s long
        // past.
        gLan.ocxWaiting = 0;
        gLan.ocxJoinRelayed = relay;
        gLan.joinAddr = ev->addr;
        gLan.joinStartMs = nowMs; // the 5-second join starts here
        sendHello(nowMs);
        break;
    case NET_OCX_JOIN_FAILED: {
        netLog("oculmere: join failed: %s", ev->text);
        if (!waiting) break;
        char reason[96];
        if (strstr(ev->text, "NOT_FOUND")) {
            snprintf(reason, sizeof reason, "that room is no longer online");
            netOcxRefresh();
        } else {
            snprintf(reason, sizeof reason, "online room: %s", ev->text);
        }
        // Cleared before the reset so that resetSession does not cancel a join that has already
        // ended.
        gLan.ocxWaiting = 0;
        resetSession();
        lanQueueEvent(NET_EV_ERROR, 0, reason);
        break;
    }
    case NET_OCX_ROOMS_UPDATED:
        if (gLan.ocxListing) lanMergeOnlineRooms();
        break;
    case NET_OCX_ROOMS_FAILED:
        if (!gLan.ocxListing) break;
        netLog("oculmere: room list failed: %s", ev->text);
        gLan.ocxListing = 0;
        break;
    default:
        break;
    }
}

static void serviceOculmere(double nowMs) {
    for (int i = 0; i < LAN_OCX_EVENTS_PER_UPDATE; i++) {
        // At most 32 events are handled per update; the others wait for the next one.
        NetOcxEvent ev;
        if (!netOcxPollEvent(&ev)) break;
        onOcxEvent(&ev, nowMs);
    }
}

// --- Per-update services ----------------------------------------------------------------------

static void joinService(double nowMs) {
    if (gLan.role != LAN_ROLE_JOINING) return;
    // A join by way of the online library has two phases. In this one no address is known, so no
    // HELLO is sent and the longer 45 s limit applies.
    if (gLan.ocxWaiting) {
        if (nowMs - gLan.joinStartMs > LAN_OCX_JOIN_GIVEUP_MS) {
            // ocxWaiting is still set here, so the reset also cancels the library's search.
            resetSession();
            lanQueueEvent(NET_EV_ERROR, 0, "the online room did not answer");
        }
        return;
    }
    // The limit is tested before the repeat, so no HELLO goes out once time is up. Five seconds at
    // 400 ms leave room for the first HELLO and up to twelve repeats.
    if (nowMs - gLan.joinStartMs > LAN_JOIN_GIVEUP_MS) {
        char addr[NET_ADDRESS_TEXT], text[96];
        netAddressFormat(&gLan.joinAddr, addr, sizeof addr);
        snprintf(text, sizeof text, "no lobby answered at %s", addr);
        resetSession();
        lanQueueEvent(NET_EV_ERROR, 0, text);
    } else if (nowMs - gLan.lastHelloMs >= LAN_HELLO_MS) {
        sendHello(nowMs);
    }
}

// drained: everything that arrived was read. After a long frame more may
// wait than one update reads; silence is judged only once it is all in.
static void keepLinksAlive(double nowMs, bool drained) {
    for (LanLink &l : gLan.links) {
        if (!l.used) continue;
        if (drained && nowMs - l.lastHeardMs > LAN_SILENCE_MS) {
            if (gLan.role == LAN_ROLE_HOST) {
                hostDropLink(&l, "timed out");
                // The other links still need their service in this update. For a guest, below, the
                // whole session is gone, so the loop ends.
                continue;
            }
            closeSession("lost the connection to the host");
            return;
        }
        // Waiting messages enter the window first, so that the flush can take them along. A
        // separate ACK is considered last, because data packets carry the acknowledgement too.
        drainBacklog(&l, nowMs);
        netReliableFlush(&l.rel, nowMs, emitReliable, &l);
        if (netReliableTakeAckDue(&l.rel)) sendStamp(&l.addr, LAN_ACK, netReliableAck(&l.rel));
        if (nowMs - l.lastPingMs >= LAN_PING_MS) {
            // Set to the present time, not advanced by a second, so a long frame is followed by
            // one PING rather than a burst.
            l.lastPingMs = nowMs;
            sendStamp(&l.addr, LAN_PING, lanClockMs32(nowMs));
        }
    }
}

// --- The ten operations ---------------------------------------------------------------------

static void lanOpen(const char *build, const char *playerName) {
    // Opens no socket; hosting, joining and searching come later. Build and name are kept for the
    // HELLOs this machine sends and for the comparison and notices when it hosts.
    copyText(gLan.build, sizeof gLan.build, build);
    copyText(gLan.name, sizeof gLan.name, playerName);
    lanQueueEvent(NET_EV_READY, 0, nullptr);
}

static void lanHost(const char *lobbyName, s32 maxPlayers) {
    closeSession(nullptr);
    // Tries the four ports in turn, so several hosts can run on one machine. Ending at 27081 means
    // that none could be opened.
    s32 port = LAN_PORT_FIRST;
    while (port <= LAN_PORT_LAST && !lanReopen((u16)port))
        port++;
    if (port > LAN_PORT_LAST) {
        lanQueueEvent(NET_EV_ERROR, 0, "could not open a LAN port (27077-27080)");
        return;
    }
    const double now = netCoreNowMs();
    copyText(gLan.lobbyName, sizeof gLan.lobbyName, lobbyName);
    memset(gLan.ocxRelayFrom, 0, sizeof gLan.ocxRelayFrom);
    gLan.ocxRelayNext = 0;
    gLan.role = LAN_ROLE_HOST;
    gLan.self = NET_HOST_PEER;
    // joinerOnWelcome rejects an id below 2, so the numbering must not start lower.
    gLan.nextPeerId = 2;
    probesClear();
    // Identifies the room in lists, so one seen on the LAN and online shows once.
    gLan.lobbyKey = ((u32)gLan.sock.port << 16) ^ (u32)(lanClockMs32(now) * 2654435761u);
    // Anything outside 1 to 4 becomes 4, so both 0 and 9 give a room for four: the host and the
    // three links there are slots for.
    gLan.maxPlayers = maxPlayers >= 1 && maxPlayers <= 4 ? maxPlayers : 4;
    NetEvent ev = netEventMake(NET_EV_JOINED, 0, gLan.lobbyName);
    ev.self = NET_HOST_PEER;
    ev.host = NET_HOST_PEER;
    snprintf(ev.lobbyId, sizeof ev.lobbyId, "port %u", (unsigned)gLan.sock.port);
    netEventQueuePush(&gLan.events, &ev);
    netLog("lan: hosting \"%s\" on UDP port %u", gLan.lobbyName, (unsigned)gLan.sock.port);
    // Comes last because it passes on the socket's actual port and the room key, both settled
    // above.
    netOcxHostStart(gLan.lobbyName, gLan.build, gLan.maxPlayers, gLan.sock.port, gLan.lobbyKey);
}

// The socket must be open already: its port is mixed with the clock into the nonce, so that a new
// attempt differs from an earlier one.
static void beginJoining(double nowMs) {
    gLan.role = LAN_ROLE_JOINING;
    gLan.joinNonce = ((u32)gLan.sock.port << 16) ^ lanClockMs32(nowMs);
    gLan.joinStartMs = nowMs;
}

// Ends the current session, then takes one of two ways: an id starting with "ocx:" goes to the
// online library, anything else is read as an address. Failures are reported as events, as nothing
// is returned.
static void lanJoin(const char *lobbyId) {
    closeSession(nullptr);
    const double now = netCoreNowMs();
    if (lobbyId && strncmp(lobbyId, "ocx:", 4) == 0) {
        if (!netOcxAvailable()) {
            lanQueueEvent(NET_EV_ERROR, 0, "online rooms are not available (no oculmere.so)");
            return;
        }
        if (!lanReopen(0)) {
            lanQueueEvent(NET_EV_ERROR, 0, "could not open a UDP socket");
            return;
        }
        beginJoining(now);
        memset(&gLan.joinAddr, 0, sizeof gLan.joinAddr);
        // Holds back the HELLOs until the library reports the host's address; JOIN_READY then
        // sends the first.
        gLan.ocxWaiting = 1;
        gLan.ocxJoinRelayed = 0;
        if (!netOcxJoin(lobbyId + 4, gLan.build, gLan.name, gLan.sock.port)) {
            resetSession();
            lanQueueEvent(NET_EV_ERROR, 0, "could not ask for the online room");
        }
        return;
    }
    // Parsed before a socket is opened, so a mistyped address opens none. Without a port, 27077 is
    // assumed.
    if (!netAddressParse(lobbyId, LAN_PORT_FIRST, &gLan.joinAddr)) {
        lanQueueEvent(NET_EV_ERROR, 0, "not an address: use IP or IP:port");
        return;
    }
    if (!lanReopen(0)) {
        lanQueueEvent(NET_EV_ERROR, 0, "could not open a UDP socket");
        return;
    }
    gLan.ocxJoinRelayed = 0;
    beginJoining(now);
    sendHello(now);
}

static void lanList(void) { lanListStart(); }

static void lanLeave(void) { closeSession(nullptr); }

// Only the online listing needs to be told the number of players; the second argument is not used.
static void lanAdvertise(s32 players, s32) {
    if (gLan.role == LAN_ROLE_HOST) netOcxHostUpdate(players, nullptr);
}

static void lanUpdate(void) {
    // One time serves the whole update. Arrivals are read before the join and silence limits are
    // judged, so a WELCOME or PING that was already waiting counts before anything is given up.
    const double now = netCoreNowMs();
    // Reliable messages held back by a full inbox go first: the core has
    // emptied it since.
    for (LanLink &l : gLan.links)
        if (l.used) deliverReliable(&l, now);
    bool drained = false;
    // Reads at most 512 datagrams so that a flood cannot hold up the frame. The socket is tested
    // on each round because a packet may have closed the session.
    for (int i = 0; i < LAN_DATAGRAMS_PER_UPDATE && gLan.sock.open; i++) {
        NetAddress from;
        const s32 n = netSocketRecvFrom(&gLan.sock, &from, sRecvBuf, sizeof sRecvBuf);
        if (n == NET_SOCKET_TOO_LONG) {
            noteMalformed(&from, now);
            continue;
        }
        if (n < 0) {
            drained = true;
            break;
        }
        // The online library shares this socket and sees each packet first; what it claims as its
        // own is not read as a packet of this transport.
        if (netOcxOnPacket(sRecvBuf, n, &from)) continue;
        onPacket(&from, sRecvBuf, n, now);
    }
    if (!gLan.sock.open) drained = true;
    if (gLan.sock.open) netOcxFlush(&gLan.sock);
    serviceOculmere(now);
    joinService(now);
    keepLinksAlive(now, drained);
    lanCompleteSearch(now);
    if (gLan.role == LAN_ROLE_HOST) probeSummary(now, false);
    lanBusyPublish();
}

static s32 lanPollEvent(NetEvent *out) { return netEventQueuePop(&gLan.events, out); }

// A guest sends everything to the host and names the receiver in the envelope; the host relays it.
// The host writes to each link for peer 0, or to the one link with that id. An unknown id, or a
// machine that is not in a room, sends nothing.
static void lanSend(s32 peer, NetChannel ch, const u8 *data, s32 len) {
    if (gLan.role == LAN_ROLE_GUEST) {
        for (LanLink &l : gLan.links)
            if (l.used) sendEnvelope(&l, ch, LAN_ENV_APP, gLan.self, peer, data, len);
    } else if (gLan.role == LAN_ROLE_HOST) {
        if (peer == 0) {
            for (LanLink &l : gLan.links)
                if (l.used) sendEnvelope(&l, ch, LAN_ENV_APP, NET_HOST_PEER, 0, data, len);
        } else if (LanLink *l = linkByPeer(peer)) {
            sendEnvelope(l, ch, LAN_ENV_APP, NET_HOST_PEER, peer, data, len);
        }
    }
}

static s32 lanRecv(s32 *from, NetChannel *ch, u8 *buf, s32 cap) {
    // Time 0.0 matches the stamp of each push to the inbox, so messages come out in the order they
    // arrived.
    return netMessageQueuePop(&gLan.inbox, 0.0, from, ch, buf, cap);
}

// Filled by position, so the order must follow the members of NetTransport.
static const NetTransport sLan = {
    "lan", lanOpen, lanHost, lanJoin, lanList, lanLeave, lanAdvertise, lanUpdate, lanPollEvent, lanSend, lanRecv,
};

const NetTransport *netTransportLan(void) { return &sLan; }

const LanState *netLanTestState(void) { return &gLan; }

void netLanTestSkipBroadcast(s32 skip) { gLanSkipBroadcast = skip != 0; }

// Goes straight to onPacket, past the socket and the online library's first look at the packet.
void netLanTestOnPacket(const NetAddress *from, const u8 *data, s32 len) { onPacket(from, data, len, netCoreNowMs()); }
