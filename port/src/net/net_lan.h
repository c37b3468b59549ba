// The "lan" transport: a room of up to four machines over UDP, a star in
// which every guest talks only to the host and the host relays. Handshake
// with build and room-size checks, peer ids, keep-alive and round trips, the
// reliable channel per link, room search by broadcast.
//
// Packets: "QVL1", a kind byte, then the body, little-endian; strings are a
// length byte and the bytes. RELIABLE and DATAGRAM packets carry an envelope
// {what u8, src s32, dst s32, payload}.
#pragma once

#include "net/net_core.h"
#include "net/net_queue.h"
#include "net/net_reliable.h"
#include "net/net_socket.h"

#define LAN_PORT_FIRST 27077
#define LAN_PORT_LAST 27080
#define LAN_MAX_LINKS 3
#define LAN_RECV_BYTES 4464
#define LAN_ENVELOPE_HEAD 9
#define LAN_ENVELOPE_MAX 4400
#define LAN_FOUND_ROWS 32
#define LAN_DATAGRAMS_PER_UPDATE 512
#define LAN_OCX_EVENTS_PER_UPDATE 32
#define LAN_HELLO_MS 400.0
#define LAN_JOIN_GIVEUP_MS 5000.0
#define LAN_OCX_JOIN_GIVEUP_MS 45000.0
#define LAN_PING_MS 1000.0
#define LAN_SILENCE_MS 6000.0
#define LAN_LIST_MS 600.0
#define LAN_OCX_LIST_MS 5000.0
// A round trip from a peer's PONG outside 0..2000 ms is a stall or a lie:
// it is clamped before the match's input delay is summed from it.
#define LAN_RTT_MAX_MS 2000
// While the main loop is busy (a stage load, a shader build) a thread of the
// transport keeps the links alive: once the loop has not updated for a
// second, a bare magic to every link each second, for up to 30 s.
#define LAN_BUSY_AFTER_MS 1000.0
#define LAN_BUSY_MAX_MS 30000.0
// What the host refused or could not read is summed up at most once per
// window; each refused joiner's address is logged once.
#define LAN_PROBE_WINDOW_MS 10000.0
#define LAN_PROBE_ADDRS 32
#define LAN_PROBE_JOINS 16
#define LAN_PROBE_JOIN_LINES 8

enum LanRole {
    LAN_ROLE_NONE = 0,
    LAN_ROLE_HOST = 1,
    LAN_ROLE_JOINING = 2, // asking a host to let this machine in
    LAN_ROLE_GUEST = 3,
};

enum LanKind {
    LAN_DISCOVER = 1,
    LAN_ADVERT = 2,
    LAN_HELLO = 3,
    LAN_WELCOME = 4,
    LAN_REFUSE = 5,
    LAN_RELIABLE = 6,
    LAN_ACK = 7,
    LAN_DATAGRAM = 8,
    LAN_PING = 9,
    LAN_PONG = 10,
    LAN_BYE = 11,
};

enum LanEnvelope {
    LAN_ENV_APP = 0,  // a netplay message
    LAN_ENV_PEER = 1, // a member notice
    LAN_ENV_GONE = 2, // a member left
};

// One remote peer as this machine sees it.
struct LanLink {
    s32 used;
    s32 peer;
    char name[21];
    NetAddress addr;
    u32 nonce; // the join request that made this link (host side)
    double lastHeardMs;
    double lastPingMs;
    s32 windowFullLogged; // the line for lost messages; re-armed by the next one kept
    s32 relayed; // through the online library's relay
    NetReliable rel;
    // Reliable messages that found the window full wait here, in order, and
    // enter it as acknowledgements free its slots.
    NetMessageQueue backlog;
    s32 backlogLogged; // re-armed when the backlog has drained
};

// What the host refused or could not read in the current summary window.
struct LanProbeLog {
    double sinceMs; // the window's start; below 0 while nothing is counted
    s32 refusedFull, refusedVersion, malformed;
    NetAddress addrs[LAN_PROBE_ADDRS]; // the senders counted, as far as they fit
    s32 addrCount;
    s32 addrOverflow; // senders beyond the array, each counted once more
    s32 joinLines;    // refused joins logged with their address in this window
    // The last refused joins (address and nonce): a joiner's repeated HELLO is one join.
    NetAddress joinAddr[LAN_PROBE_JOINS];
    u32 joinNonce[LAN_PROBE_JOINS];
    s32 joinNext, joinCount;
    // Joiners whose refusal was logged with their address (while this room lives).
    NetAddress loggedAddr[LAN_PROBE_JOINS];
    s32 loggedNext, loggedCount;
};

struct LanState {
    LanRole role;
    NetSocket sock;
    char build[64];
    char name[21];
    char lobbyName[32];
    s32 self;
    s32 nextPeerId; // never reused while hosting
    s32 maxPlayers;
    LanLink links[LAN_MAX_LINKS];
    NetAddress joinAddr;
    u32 joinNonce;
    double joinStartMs, lastHelloMs;
    s32 ocxWaiting;
    s32 ocxJoinRelayed;
    NetAddress ocxRelayFrom[3];
    s32 ocxRelayNext;
    s32 listing;
    double listUntilMs;
    s32 ocxListing;
    double ocxListUntilMs;
    NetLobbyEntry found[LAN_FOUND_ROWS];
    u32 foundKey[LAN_FOUND_ROWS];
    s32 foundLoopback[LAN_FOUND_ROWS];
    s32 foundCount;
    u32 lobbyKey;
    NetEventQueue events;
    NetMessageQueue inbox; // stamped with time 0: plain first in, first out
    LanProbeLog probes;
};

// Test seams: the state record (read only), and a switch that leaves out
// the search's broadcast datagrams (tests stay on the loopback address).
const LanState *netLanTestState(void);
void netLanTestSkipBroadcast(s32 skip);
// Handles one datagram as if it had just arrived from the address.
void netLanTestOnPacket(const NetAddress *from, const u8 *data, s32 len);
// One step of the busy-loop keep-alive thread at the time given (the
// transport's clock under a test clock, when the thread itself never runs):
// the number of links it sent a keep-alive to.
s32 netLanTestBusyTick(double nowMs);
