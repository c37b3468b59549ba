// Netplay's hub: the transport seam (one table of operations per transport),
// transport events, the message codec, the millisecond clock, the build
// identifier, the per-frame tick and the routing of received messages by
// their first byte.
//
// The folder port/src/net holds netplay: this core (net_core), the event and
// message rings (net_queue), UDP sockets and addresses (net_socket), the
// reliable channel (net_reliable), the "lan" transport (net_lan: links and
// handshake; net_lan_list: room search; net_lan_busy: the keep-alive thread
// for a busy main loop), the online-room client (net_ocx:
// the library oculmere.so and its exports; net_ocx_rooms: the board's texts
// and the room-list reader), the session and lobby (net_session), the "net"
// console command (net_console), net frames and the game glue (net_frame,
// net_game), lockstep (net_lockstep), match start and end (net_match),
// desync checks (net_desync), the facade (net.cpp), the "loopback" test
// transport (net_loopback), the online entry pages (net_entry), the room
// side of the multiplayer setup (net_mpsetup) and the net policy (net_policy).
// Everything runs on the game's main thread but the LAN keep-alive thread,
// which sends from a copy published under its own lock; state lives in fixed
// static records and rings.
#pragma once

#include "console/os.h"

// Peer ids: the host is 1, guests count from 2; 0 means no peer in events
// and every other member in a send.
#define NET_HOST_PEER 1
// The core's receive buffer, and the largest message a queue holds.
#define NET_RECV_BYTES 8192
#define NET_MSG_MAX 4400
// Per-tick bounds of netCoreTick.
#define NET_TICK_EVENTS 64
#define NET_TICK_MESSAGES 256
#define NET_TICK_LAGGED 256
#define NET_BUILD_ID_CHARS 64

enum NetEventType {
    NET_EV_NONE = 0,
    NET_EV_READY = 1,       // the transport is open
    NET_EV_LOBBY_LIST = 2,  // a room list is complete
    NET_EV_JOINED = 3,      // this machine is in a room
    NET_EV_PEER_PRESENT = 4, // a member already in the room when this machine joined
    NET_EV_PEER_JOINED = 5, // a member that joined later
    NET_EV_PEER_LEFT = 6,
    NET_EV_LINK = 7,        // how a member is reached (value: NetLinkKind)
    NET_EV_RTT = 8,         // a fresh round trip (value: ms)
    NET_EV_CLOSED = 9,      // the room is gone (text: why)
    NET_EV_ERROR = 10,      // an operation failed (text: why)
};

enum NetChannel {
    NET_CH_RELIABLE = 0,   // once, in order, per sender
    NET_CH_UNRELIABLE = 1, // may be lost
};

enum NetLinkKind {
    NET_LINK_CONNECTING = 0,
    NET_LINK_DIRECT = 1,
    NET_LINK_RELAYED = 2,
    NET_LINK_SELF = 3,
};

// The first byte of every netplay message.
enum NetMessageType {
    NET_MSG_LOBBY_STATE = 'L',
    NET_MSG_READY = 'R',
    NET_MSG_CHAT = 'C',
    NET_MSG_SETTINGS = 'S',
    NET_MSG_MEMBER_STATE = 'M',
    NET_MSG_NAME = 'P',
    NET_MSG_MATCH_START = 'G',
    NET_MSG_MATCH_END = 'E',
    NET_MSG_FRAMES = 'I',
    NET_MSG_FRAMES_NACK = 'N',
    NET_MSG_FRAMES_RESEND = 'F',
    NET_MSG_STATE_HASH = 'K',
};

// One row of a room list.
struct NetLobbyEntry {
    char id[48];   // what join takes
    char name[32]; // room name
    char host[21]; // host's player name, or "online"
    s32 players;
    s32 max;
};

struct NetEvent {
    NetEventType type;
    s32 peer;          // the peer the event is about
    s32 self;          // JOINED: this machine's peer id
    s32 host;          // JOINED: the host's peer id
    s32 value;         // LINK: a NetLinkKind; RTT: ms
    char lobbyId[48];  // JOINED: the room's id text
    char text[96];     // room name, peer name, or a reason
    const NetLobbyEntry *lobbies; // LOBBY_LIST: the transport's own rows
    s32 lobbyCount;
};

// A transport: a name and ten operations, in this order.
struct NetTransport {
    const char *name;
    void (*open)(const char *build, const char *playerName);
    void (*host)(const char *lobbyName, s32 maxPlayers);
    void (*join)(const char *lobbyId);
    void (*list)(void);
    void (*leave)(void);
    void (*advertise)(s32 players, s32 maxPlayers);
    void (*update)(void);
    s32 (*pollEvent)(NetEvent *out);
    void (*send)(s32 peer, NetChannel ch, const u8 *data, s32 len);
    s32 (*recv)(s32 *from, NetChannel *ch, u8 *buf, s32 cap);
};

// The transports in the default order; web exists only as a name (null).
const NetTransport *netTransportWeb(void);
const NetTransport *netTransportLan(void);
const NetTransport *netTransportLoopback(void);
// The loopback transport's simulated delay of every message.
void netLoopbackSetLag(s32 ms);

// --- Message codec --------------------------------------------------------------
// Both wrap a caller's buffer. A write past cap, or a read past len, sets
// failed; every later call then fails too, so a handler reads all fields and
// acts only when failed is still clear.

struct NetWriter {
    u8 *data;
    s32 cap;
    s32 len;
    s32 failed;
};

struct NetReader {
    const u8 *data;
    s32 len;
    s32 pos;
    s32 failed;
};

void netWriterInit(NetWriter *w, u8 *buf, s32 cap);
// Room for n more bytes; sets failed (for good) when there is none.
s32 netWriterReserve(NetWriter *w, s32 n);
void netWriteU8(NetWriter *w, u32 v);
void netWriteU16(NetWriter *w, u32 v);
void netWriteU32(NetWriter *w, u32 v);
void netWriteBytes(NetWriter *w, const void *src, s32 n);
// A length byte (the length clamped to 255), then the bytes; null writes 0.
void netWriteString(NetWriter *w, const char *s);

void netReaderInit(NetReader *r, const u8 *buf, s32 len);
// The next n bytes, or null (and failed set for good) when they are not all there.
const u8 *netReaderTake(NetReader *r, s32 n);
u32 netReadU8(NetReader *r);
u32 netReadU16(NetReader *r);
u32 netReadU32(NetReader *r);
void netReadBytes(NetReader *r, void *dst, s32 n);
// Keeps the first min(n, cap - 1) bytes of the string, ended with a zero; an
// empty string when it is cut short.
void netReadString(NetReader *r, char *dst, s32 cap);
s32 netReaderRemaining(const NetReader *r);

// --- Core -----------------------------------------------------------------------

// The current transport, choosing the default ("lan") on first use.
const NetTransport *netCoreTransport(void);
// Makes t current: 0 (and nothing changes) for null, in a room or during a
// match; else the old one leaves (when it differs), "transport: %s" is
// logged and 1 returned.
s32 netCoreUseTransport(const NetTransport *t);
// Hands an encoded message to the transport; a failed or empty writer is
// dropped with "dropped an oversized message (type %c)". Peer 0: everyone.
void netCoreSend(s32 peer, NetChannel ch, const NetWriter *w);
// Milliseconds on the console clock; every netplay timer reads it.
double netCoreNowMs(void);
// The build text, compile date and time; peers must match it exactly.
const char *netCoreBuildId(void);
// One "qv: net: " log line (the text cut to 255 characters).
void netLog(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// QV_NETLAG's delay for match traffic, 0 when unset or not positive.
s32 netLagMs(void);
// The per-frame tick: transport update, events, messages, lagged messages.
void netCoreTick(void);

// Test seams: a clock in ms instead of the console clock (null: the real
// one); and a fresh start (no transport, switches read again, lagged
// messages dropped).
void netCoreTestSetClock(double (*nowMs)(void));
// A test's clock is set: timers that otherwise follow real time follow it.
s32 netCoreClockIsTest(void);
void netCoreTestReset(void);
// Sees every message the router hands on (before its owner does).
void netCoreTestSetDispatchHook(void (*hook)(s32 from, const u8 *data, s32 len));
// The build identifier as formatted from these texts (blanks become '_').
void netCoreFormatBuildId(char *out, s32 cap, const char *build, const char *date, const char *time);
