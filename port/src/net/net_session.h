// The session: this machine's place in netplay. It drives the transport
// through four requests (host, join, list, leave), keeps the room's members
// with their slots, ready flags, names and state blobs, the chat, the host's
// settings blob, one status line and a ring of notices for the menus, and
// speaks the lobby messages L R C S M P. The host is the lobby's authority:
// it gives slots and publishes the lobby state and settings; guests report
// only their own ready flag, name and state blob.
#pragma once

#include "net/net_core.h"

#define NET_MAX_MEMBERS 4
#define NET_NAME_CHARS 20
#define NET_CHAT_LINES 12
#define NET_CHAT_LINE_BYTES 80
#define NET_CHAT_SEND_CHARS 57
#define NET_NOTICE_CAP 8
#define NET_LOBBY_ROWS 32
#define NET_SETTINGS_BYTES 4096
#define NET_MEMBER_STATE_BYTES 128
#define NET_SLOT_NONE 255

enum NetSessionState {
    NET_SESSION_OFF = 0,     // never used: the net tick does nothing
    NET_SESSION_IDLE = 1,    // the transport is open or was; not in a room
    NET_SESSION_OPENING = 2, // a request waits for the transport
    NET_SESSION_LOBBY = 3,   // in a room
};

enum PendingRequest {
    PENDING_NONE = 0,
    PENDING_HOST = 1,
    PENDING_JOIN = 2,
    PENDING_LIST = 3,
};

struct NetMember {
    s32 id; // peer id; 0 marks a free record
    char name[NET_NAME_CHARS + 1];  // the name shown: given, or given#id when an earlier member shows it
    char given[NET_NAME_CHARS + 1]; // what the member calls itself
    s32 named;                      // the member's own 'P' came (this machine's record: always)
    s32 slot; // 0-3, -1 until the host gives one
    s32 ready;
    NetLinkKind link;
    s32 rtt; // ms; -1 unknown, 0 for this machine
    u8 state[NET_MEMBER_STATE_BYTES];
    s32 stateLen;
};

enum NetNoticeType {
    NET_NOTICE_NONE = 0,
    NET_NOTICE_PLAYER_LEFT = 1,
    NET_NOTICE_ROOM_CLOSED = 2,
};

struct NetNotice {
    NetNoticeType type;
    s32 slot;
    char name[NET_NAME_CHARS + 1];
    char text[96];
};

// Requests: each records itself and opens the transport; the rest follows
// the transport's events.
void netSessionHost(const char *lobbyName);
void netSessionJoin(const char *lobbyId);
void netSessionList(void);
void netSessionLeave(void);

// This machine's member.
const char *netSessionName(void);
void netSessionSetName(const char *name);
void netSessionSetReady(s32 ready);
void netSessionSay(const char *text);
void netSessionPublishSettings(const u8 *data, s32 len);
void netSessionPublishMemberState(const u8 *data, s32 len);

// Queries.
NetSessionState netSessionState(void);
s32 netSessionSelf(void);
s32 netSessionHostPeer(void);
const char *netSessionLobbyId(void);
const char *netSessionLobbyName(void);
const char *netSessionStatus(void);
s32 netSessionStatusVersion(void);
s32 netSessionIsHost(void);
s32 netSessionMemberCount(void);
const NetMember *netSessionMember(s32 peer);
const NetMember *netSessionMemberInSlot(s32 slot);
s32 netSessionPeerInSlot(s32 slot);
s32 netSessionSlotOfPeer(s32 peer);
s32 netSessionLocalSlot(void);
s32 netSessionReady(void);
s32 netSessionAllGuestsReady(void);
s32 netSessionChatCount(void);
// The i-th newest chat line (0 the newest), or null.
const char *netSessionChatLine(s32 i);
s32 netSessionLobbyCount(void);
const NetLobbyEntry *netSessionLobby(s32 i);
s32 netSessionLobbyListVersion(void);
const u8 *netSessionSettings(s32 *len);
s32 netSessionSettingsVersion(void);
s32 netSessionMemberStateVersion(void);

s32 netSessionPollNotice(NetNotice *out);
// Formats the status line (95 characters), bumps its version and logs it.
// Text from a peer or a library goes only as a "%s" argument.
void netSessionSetStatus(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// From the net core.
void netSessionOnEvent(const NetEvent *ev);
void netSessionOnMessage(s32 from, u8 type, NetReader *r);

// Test seam: the record as at start (OFF, no name, QV_NETNAME read again).
void netSessionTestReset(void);
