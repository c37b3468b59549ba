// The session and lobby. Everything a peer sends is checked before it is
// used: who may send which message, lengths, slot numbers; texts from peers
// or the transport reach logs and the status line only as "%s" arguments.
#include "net/net_session.h"

#include "port_env.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

// Keeps one room in the static sSess. A request is parked there while the transport opens;
// transport events then fill the member table and move the state between idle, opening and lobby,
// and peer messages update names, readiness, chat, settings and member state. The host assigns the
// slots and sends them out, and guests apply what it sends. Display names are worked out on each
// machine by nameMembers from given names and peer ids. Readers learn of changes from version
// counters and the notice ring.
#define NET_DEFAULT_NAME "Agent"

static struct {
    NetSessionState state;
    s32 self;
    s32 host;
    char lobbyId[48];
    char lobbyName[32];
    char name[NET_NAME_CHARS + 1];
    NetMember members[NET_MAX_MEMBERS]; // arrival order, not slot order
    char chat[NET_CHAT_LINES][NET_CHAT_LINE_BYTES];
    // Counts the lines added since the room was last cleared and is not capped at the ring size;
    // taken modulo NET_CHAT_LINES it gives the next line to overwrite.
    s32 chatCount;
    char status[96];
    // What to do once the transport reports ready; pendingArg holds its lobby name or id until
    // then.
    PendingRequest pending;
    char pendingArg[48];
    NetLobbyEntry lobbies[NET_LOBBY_ROWS];
    s32 lobbyCount;
    // Each is bumped when its data is replaced, so a reader can compare numbers instead of
    // contents.
    s32 lobbyListVersion, statusVersion, settingsVersion, memberStateVersion;
    u8 settings[NET_SETTINGS_BYTES];
    s32 settingsLen;
    NetNotice notices[NET_NOTICE_CAP];
    s32 noticeHead, noticeCount;
} sSess;

// One scratch buffer shared by the message builders here, sized for the settings message: type
// byte, 16-bit length, payload. A message must be handed to netCoreSend before the next is built,
// or it is overwritten.
static u8 sMsgBuf[1 + 2 + NET_SETTINGS_BYTES];

// --- Texts --------------------------------------------------------------------------

// Texts are cut to their fields on purpose: rooms, names and reasons come
// from peers at their own lengths.
static void copyText(char *dst, size_t cap, const char *src) {
    // cap must be at least 1, since cap - 1 is unsigned and would wrap at 0. A null src gives an
    // empty string.
    const size_t n = src ? strnlen(src, cap - 1) : 0;
    if (n > 0) memcpy(dst, src, n);
    dst[n] = '\0';
}

// Printable ASCII from blank to tilde, without '|', at most 20. Blanks
// alone are no name: nobody could tell who speaks.
static void cleanName(char *dst, const char *src) {
    // dst needs NET_NAME_CHARS + 1 bytes. Refused characters are skipped, not replaced, and do not
    // count towards the limit: "A|b" becomes "Ab".
    s32 n = 0;
    bool shown = false;
    for (const char *p = src ? src : ""; *p && n < NET_NAME_CHARS; p++) {
        if (*p < ' ' || *p > '~' || *p == '|') continue;
        dst[n++] = *p;
        shown = shown || *p != ' ';
    }
    dst[shown ? n : 0] = '\0';
}

// A member's own name as it gives it, cleaned; no name becomes the default.
static void givenName(char *dst, const char *src) {
    cleanName(dst, src);
    if (!dst[0]) copyText(dst, NET_NAME_CHARS + 1, NET_DEFAULT_NAME);
}

// Chat keeps printable ASCII only, so a line break cannot forge a second
// line under another member's name.
static void cleanChat(char *dst, s32 cap, const char *src) {
    s32 n = 0;
    for (const char *p = src ? src : ""; *p && n < cap - 1; p++)
        if (*p >= ' ' && *p <= '~') dst[n++] = *p;
    dst[n] = '\0';
}

// QV_NETNAME, cleaned; empty when unset.
static char sEnvName[NET_NAME_CHARS + 1];
static s32 sEnvNameRead;

static const char *envName(void) {
    if (!sEnvNameRead) {
        // Set before the lookup result is known, so an unset variable is also remembered and not
        // looked up again.
        sEnvNameRead = 1;
        cleanName(sEnvName, portEnvGet("QV_NETNAME"));
    }
    return sEnvName;
}

// --- Members --------------------------------------------------------------------------

static NetMember *memberById(s32 id) {
    // Id 0 marks a free record, so without this test a lookup of 0 would return an unused entry as
    // if it were a member.
    if (id == 0) return nullptr;
    for (NetMember &m : sSess.members)
        if (m.id == id) return &m;
    return nullptr;
}

static NetMember *ownMember(void) { return memberById(sSess.self); }

// Takes the first free record, or returns null when the table is full. It does not look for an
// existing record with this id, so callers check memberById first or start from a cleared room.
static NetMember *newMember(s32 id) {
    for (NetMember &m : sSess.members) {
        if (m.id != 0) continue;
        memset(&m, 0, sizeof m);
        m.id = id;
        // Zero is a real slot and a real round trip time, so "not known yet" has to be -1 in both.
        m.slot = -1;
        m.rtt = -1;
        m.link = NET_LINK_CONNECTING;
        return &m;
    }
    return nullptr;
}

// Another member shows or gives this name (case aside); with namedOnly,
// only a member whose own 'P' came counts (before it, the name a newcomer
// was told can be one the member has left since).
static const NetMember *nameTaken(const char *name, s32 exceptId, bool namedOnly) {
    for (const NetMember &m : sSess.members) {
        if (m.id == 0 || m.id == exceptId || (namedOnly && !m.named)) continue;
        if (strcasecmp(m.name, name) == 0 || strcasecmp(m.given, name) == 0) return &m;
    }
    return nullptr;
}

// Every machine names the members alike, the member itself included: what
// each calls itself, taken in the order of the peer ids the host gave as
// they arrived; a name an earlier member shows gets "#<peer id>". The host's
// choice is so every machine's without a message of its own. A change of a
// name already shown is logged, except for `quiet` (its caller says it).
static void nameMembers(const NetMember *quiet) {
    NetMember *order[NET_MAX_MEMBERS];
    s32 n = 0;
    for (NetMember &m : sSess.members) {
        if (m.id == 0) continue;
        // Insertion sort by peer id: larger ids move one place right until the new one fits.
        // Records holding 7, 3, 5 end up ordered 3, 5, 7. The table's own order can differ between
        // machines, the ids do not.
        s32 at = n++;
        for (; at > 0 && order[at - 1]->id > m.id; at--) order[at] = order[at - 1];
        order[at] = &m;
    }
    for (s32 i = 0; i < n; i++) {
        NetMember *m = order[i];
        char name[NET_NAME_CHARS + 1];
        copyText(name, sizeof name, m->given);
        // Names before i are already final in this pass, so the comparison is with what earlier
        // members really show, tags included.
        for (s32 j = 0; j < i; j++) {
            if (strcasecmp(order[j]->name, name) != 0) continue;
            char tag[16];
            snprintf(tag, sizeof tag, "#%d", (int)m->id);
            // The name is shortened to make room for the tag, never the tag itself. With a limit
            // of 20 and id 12, "#12" takes 3 characters and at most 17 of the name stay.
            const size_t keep = NET_NAME_CHARS - strlen(tag);
            if (strlen(name) > keep) name[keep] = '\0';
            strncat(name, tag, sizeof name - strlen(name) - 1);
            break;
        }
        // An unchanged name is left alone, which makes it cheap and silent to call this after any
        // change of membership.
        if (strcmp(name, m->name) == 0) continue;
        if (m->name[0] && m != quiet) netLog("%s is now %s", m->name, name);
        copyText(m->name, sizeof m->name, name);
    }
}

// This machine's own record: its name as it gives it.
static void nameOwn(NetMember *me) {
    copyText(me->given, sizeof me->given, netSessionName());
    me->named = 1;
    me->link = NET_LINK_SELF;
    me->rtt = 0;
}

// Forgets the room but not the local name, the lobby list, the status line or the queued notices;
// a notice about the room closing can therefore still be read afterwards. The settings version
// moves because the settings are gone too.
static void clearRoom(void) {
    memset(sSess.members, 0, sizeof sSess.members);
    sSess.lobbyId[0] = '\0';
    sSess.lobbyName[0] = '\0';
    sSess.host = 0;
    sSess.chatCount = 0;
    sSess.settingsLen = 0;
    sSess.settingsVersion++;
}

static void pushNotice(NetNoticeType type, s32 slot, const char *name, const char *text) {
    // When full, the oldest notice is dropped to make room for the new one.
    if (sSess.noticeCount == NET_NOTICE_CAP) {
        sSess.noticeHead = (sSess.noticeHead + 1) % NET_NOTICE_CAP;
        sSess.noticeCount--;
    }
    NetNotice *n = &sSess.notices[(sSess.noticeHead + sSess.noticeCount) % NET_NOTICE_CAP];
    n->type = type;
    n->slot = slot;
    copyText(n->name, sizeof n->name, name);
    copyText(n->text, sizeof n->text, text);
    sSess.noticeCount++;
}

// --- Sending ---------------------------------------------------------------------------

static void sendReliable(s32 peer, const NetWriter *w) { netCoreSend(peer, NET_CH_RELIABLE, w); }

// Sends the name as given, not the shown one with a possible "#id" tag: each receiver works out
// the tag itself in nameMembers.
static void sendName(s32 peer) {
    NetWriter w;
    netWriterInit(&w, sMsgBuf, sizeof sMsgBuf);
    netWriteU8(&w, NET_MSG_NAME);
    netWriteString(&w, netSessionName());
    sendReliable(peer, &w);
}

static void sendOwnState(void) {
    const NetMember *me = ownMember();
    // Nothing is sent until netSessionPublishMemberState has stored some state for this member.
    if (!me || me->stateLen <= 0) return;
    NetWriter w;
    netWriterInit(&w, sMsgBuf, sizeof sMsgBuf);
    netWriteU8(&w, NET_MSG_MEMBER_STATE);
    netWriteU8(&w, (u32)me->stateLen);
    netWriteBytes(&w, me->state, me->stateLen);
    sendReliable(0, &w);
}

static void sendSettings(void) {
    NetWriter w;
    netWriterInit(&w, sMsgBuf, sizeof sMsgBuf);
    netWriteU8(&w, NET_MSG_SETTINGS);
    netWriteU16(&w, (u32)sSess.settingsLen);
    netWriteBytes(&w, sSess.settings, sSess.settingsLen);
    sendReliable(0, &w);
}

// The member being placed is left out through except, so its own record cannot block a slot.
static bool slotHeld(s32 slot, const NetMember *except) {
    for (const NetMember &m : sSess.members)
        if (m.id != 0 && &m != except && m.slot == slot) return true;
    return false;
}

// The host's authority: slots are given once, lowest free first (the host
// from 0, guests from 1), and never moved; a slot frees when its member leaves.
static void publishLobbyState(void) {
    // Callers need not know their role: on a guest this does nothing.
    if (!netSessionIsHost()) return;
    s32 count = 0;
    for (NetMember &m : sSess.members) {
        if (m.id == 0) continue;
        count++;
        if (m.slot >= 0) continue;
        // Guests start at 1, so slot 0 stays with the host even while its own record has no slot
        // yet. With 0, 1 and 3 held, a newcomer gets 2.
        for (s32 s = m.id == sSess.host ? 0 : 1; s < NET_MAX_MEMBERS; s++) {
            if (!slotHeld(s, &m)) {
                m.slot = s;
                break;
            }
        }
    }
    NetWriter w;
    netWriterInit(&w, sMsgBuf, sizeof sMsgBuf);
    netWriteU8(&w, NET_MSG_LOBBY_STATE);
    netWriteU8(&w, (u32)count);
    for (const NetMember &m : sSess.members) {
        if (m.id == 0) continue;
        netWriteU32(&w, (u32)m.id);
        netWriteU8(&w, m.slot >= 0 ? (u32)m.slot : NET_SLOT_NONE);
        netWriteU8(&w, (u32)m.ready);
    }
    sendReliable(0, &w);
    const NetTransport *t = netCoreTransport();
    if (t) t->advertise(count, NET_MAX_MEMBERS);
    // Sent again with each lobby state, so a member that has just arrived receives settings
    // published before it joined.
    if (sSess.settingsLen > 0) sendSettings();
}

// --- Requests ----------------------------------------------------------------------------

static void request(PendingRequest what, const char *arg) {
    // State and argument are stored before open is called, because onReady acts on them when the
    // transport's ready event is handled. A newer request replaces one still waiting.
    sSess.pending = what;
    copyText(sSess.pendingArg, sizeof sSess.pendingArg, arg);
    sSess.state = NET_SESSION_OPENING;
    const NetTransport *t = netCoreTransport();
    if (t) t->open(netCoreBuildId(), netSessionName());
}

void netSessionHost(const char *lobbyName) { request(PENDING_HOST, lobbyName); }
void netSessionJoin(const char *lobbyId) { request(PENDING_JOIN, lobbyId); }
void netSessionList(void) { request(PENDING_LIST, ""); }

void netSessionLeave(void) {
    // The transport is told only if there is something to leave; the local room is cleared in any
    // case.
    if (sSess.state == NET_SESSION_OPENING || sSess.state == NET_SESSION_LOBBY) {
        const NetTransport *t = netCoreTransport();
        if (t) t->leave();
    }
    clearRoom();
    sSess.pending = PENDING_NONE;
    sSess.state = NET_SESSION_IDLE;
}

// --- Own member ---------------------------------------------------------------------------

const char *netSessionName(void) {
    // The environment name is copied in the first time a name is needed and none is set.
    if (!sSess.name[0] && envName()[0]) copyText(sSess.name, sizeof sSess.name, envName());
    return sSess.name[0] ? sSess.name : NET_DEFAULT_NAME;
}

void netSessionSetName(const char *name) {
    char clean[NET_NAME_CHARS + 1];
    // A usable QV_NETNAME wins over the name passed in.
    cleanName(clean, envName()[0] ? envName() : name);
    if (strcmp(clean, sSess.name) == 0) return;
    NetMember *me = sSess.state == NET_SESSION_LOBBY ? ownMember() : nullptr;
    const char *want = clean[0] ? clean : NET_DEFAULT_NAME;
    // Checked against shown and given names alike, since the tag would otherwise be added by every
    // machine to the later member. On refusal the old name stays in use.
    if (me && nameTaken(want, me->id, false)) {
        netLog("the name %s is taken in this lobby", want);
        return;
    }
    copyText(sSess.name, sizeof sSess.name, clean);
    if (!me) return;
    copyText(me->given, sizeof me->given, netSessionName());
    // The own record is passed as quiet because the line below reports the change, and me->name
    // must be settled before it is printed.
    nameMembers(me);
    sendName(0);
    netLog("you are now %s", me->name);
}

void netSessionSetReady(s32 ready) {
    NetMember *me = sSess.state == NET_SESSION_LOBBY ? ownMember() : nullptr;
    if (!me) return;
    // A guest marks itself at once, then asks the host; the host's next lobby state writes the
    // flag again.
    me->ready = ready != 0;
    if (netSessionIsHost()) {
        publishLobbyState();
        return;
    }
    NetWriter w;
    netWriterInit(&w, sMsgBuf, sizeof sMsgBuf);
    netWriteU8(&w, NET_MSG_READY);
    netWriteU8(&w, (u32)me->ready);
    sendReliable(sSess.host, &w);
}

static void addChatLine(const char *who, const char *text) {
    // Overwrites the oldest line once the ring is full.
    char *line = sSess.chat[sSess.chatCount % NET_CHAT_LINES];
    // "name: text", cut to the line.
    copyText(line, NET_CHAT_LINE_BYTES, who);
    // used is at most NET_CHAT_LINE_BYTES - 1, so the space left is at least 1, as copyText
    // requires. A very long name just leaves no room for the text.
    size_t used = strlen(line);
    copyText(line + used, NET_CHAT_LINE_BYTES - used, ": ");
    used = strlen(line);
    copyText(line + used, NET_CHAT_LINE_BYTES - used, text);
    sSess.chatCount++;
    netLog("chat %s", line);
}

void netSessionSay(const char *text) {
    if (sSess.state != NET_SESSION_LOBBY || !text || !*text) return;
    char cut[NET_CHAT_SEND_CHARS + 1];
    cleanChat(cut, sizeof cut, text);
    // Text made up solely of removed characters is neither sent nor shown.
    if (!cut[0]) return;
    NetWriter w;
    netWriterInit(&w, sMsgBuf, sizeof sMsgBuf);
    netWriteU8(&w, NET_MSG_CHAT);
    netWriteString(&w, cut);
    sendReliable(0, &w);
    const NetMember *me = ownMember();
    addChatLine(me ? me->name : netSessionName(), cut);
}

void netSessionPublishSettings(const u8 *data, s32 len) {
    // Only the host may publish; guests get settings through NET_MSG_SETTINGS instead.
    if (sSess.state != NET_SESSION_LOBBY || !netSessionIsHost() || len < 0 || len > NET_SETTINGS_BYTES) return;
    if (len > 0) memcpy(sSess.settings, data, (size_t)len);
    sSess.settingsLen = len;
    sSess.settingsVersion++;
    if (len > 0) sendSettings();
}

void netSessionPublishMemberState(const u8 *data, s32 len) {
    NetMember *me = sSess.state == NET_SESSION_LOBBY ? ownMember() : nullptr;
    if (!me || len < 0 || len > NET_MEMBER_STATE_BYTES) return;
    // Unchanged state is not sent again, so callers may publish repeatedly without causing traffic
    // or version bumps.
    if (len == me->stateLen && (len == 0 || memcmp(me->state, data, (size_t)len) == 0)) return;
    if (len > 0) memcpy(me->state, data, (size_t)len);
    me->stateLen = len;
    sSess.memberStateVersion++;
    if (len > 0) sendOwnState();
}

// --- Queries ------------------------------------------------------------------------------

NetSessionState netSessionState(void) { return sSess.state; }
s32 netSessionSelf(void) { return sSess.self; }
s32 netSessionHostPeer(void) { return sSess.host; }
const char *netSessionLobbyId(void) { return sSess.lobbyId; }
const char *netSessionLobbyName(void) { return sSess.lobbyName; }
const char *netSessionStatus(void) { return sSess.status; }
s32 netSessionStatusVersion(void) { return sSess.statusVersion; }

s32 netSessionIsHost(void) {
    // Both ids are 0 before a room is joined, so equality alone would make an idle machine the
    // host. self also outlives clearRoom, hence the state test.
    return sSess.state == NET_SESSION_LOBBY && sSess.self != 0 && sSess.self == sSess.host;
}

s32 netSessionMemberCount(void) {
    s32 n = 0;
    for (const NetMember &m : sSess.members)
        n += m.id != 0 ? 1 : 0;
    return n;
}

const NetMember *netSessionMember(s32 peer) { return memberById(peer); }

const NetMember *netSessionMemberInSlot(s32 slot) {
    for (const NetMember &m : sSess.members)
        if (m.id != 0 && m.slot == slot) return &m;
    return nullptr;
}

s32 netSessionPeerInSlot(s32 slot) {
    const NetMember *m = netSessionMemberInSlot(slot);
    return m ? m->id : 0;
}

s32 netSessionSlotOfPeer(s32 peer) {
    const NetMember *m = memberById(peer);
    return m ? m->slot : -1;
}

s32 netSessionLocalSlot(void) {
    const NetMember *m = ownMember();
    return m ? m->slot : -1;
}

s32 netSessionReady(void) {
    const NetMember *m = ownMember();
    return m ? m->ready : 0;
}

s32 netSessionAllGuestsReady(void) {
    // A host alone in the room is not ready to start: without this the loop would find no unready
    // guest and return 1.
    if (netSessionMemberCount() < 2) return 0;
    for (const NetMember &m : sSess.members)
        if (m.id != 0 && m.id != sSess.host && !m.ready) return 0;
    return 1;
}

s32 netSessionChatCount(void) { return sSess.chatCount; }

const char *netSessionChatLine(s32 i) {
    if (i < 0 || i >= NET_CHAT_LINES || i >= sSess.chatCount) return nullptr;
    return sSess.chat[(sSess.chatCount - 1 - i) % NET_CHAT_LINES];
}

s32 netSessionLobbyCount(void) { return sSess.lobbyCount; }

const NetLobbyEntry *netSessionLobby(s32 i) {
    return i >= 0 && i < sSess.lobbyCount ? &sSess.lobbies[i] : nullptr;
}

s32 netSessionLobbyListVersion(void) { return sSess.lobbyListVersion; }

const u8 *netSessionSettings(s32 *len) {
    if (len) *len = sSess.settingsLen;
    // Points into the session's own buffer, which later settings overwrite; only the first *len
    // bytes are meaningful.
    return sSess.settings;
}

s32 netSessionSettingsVersion(void) { return sSess.settingsVersion; }
s32 netSessionMemberStateVersion(void) { return sSess.memberStateVersion; }

// Copies out the oldest notice and removes it; 0 means there was none and out is untouched.
s32 netSessionPollNotice(NetNotice *out) {
    if (sSess.noticeCount == 0) return 0;
    *out = sSess.notices[sSess.noticeHead];
    sSess.noticeHead = (sSess.noticeHead + 1) % NET_NOTICE_CAP;
    sSess.noticeCount--;
    return 1;
}

void netSessionSetStatus(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    // Cut to the field at 95 characters, and the cut text is what gets logged.
    vsnprintf(sSess.status, sizeof sSess.status, fmt, ap);
    va_end(ap);
    sSess.statusVersion++;
    netLog("%s", sSess.status);
}

// --- Transport events -----------------------------------------------------------------------

static void onReady(void) {
    const PendingRequest p = sSess.pending;
    // Cleared before the transport is called, so one request is carried out once. Hosting and
    // joining stay in the opening state until a joined or error event arrives.
    sSess.pending = PENDING_NONE;
    const NetTransport *t = netCoreTransport();
    switch (p) {
    case PENDING_HOST:
        t->host(sSess.pendingArg[0] ? sSess.pendingArg : netSessionName(), NET_MAX_MEMBERS);
        break;
    case PENDING_JOIN:
        t->join(sSess.pendingArg);
        break;
    case PENDING_LIST:
        // Listing enters no room, so the session is idle again straight away; the result comes
        // later as NET_EV_LOBBY_LIST.
        sSess.state = NET_SESSION_IDLE;
        t->list();
        break;
    default:
        sSess.state = NET_SESSION_IDLE;
        break;
    }
}

static void onJoined(const NetEvent *ev) {
    // Must come first: it empties the member table and host id that the following lines fill.
    clearRoom();
    copyText(sSess.lobbyId, sizeof sSess.lobbyId, ev->lobbyId);
    copyText(sSess.lobbyName, sizeof sSess.lobbyName, ev->text);
    sSess.state = NET_SESSION_LOBBY;
    sSess.self = ev->self;
    sSess.host = ev->host;
    NetMember *me = newMember(ev->self);
    if (me) nameOwn(me);
    nameMembers(nullptr);
    if (sSess.self == sSess.host) netSessionSetStatus("hosting lobby %s", sSess.lobbyId);
    else netSessionSetStatus("joined lobby %s", sSess.lobbyId);
    // Last, because it needs the lobby state, self and host to recognise this machine as host, and
    // the own record to give it slot 0.
    publishLobbyState();
}

static void onPeer(const NetEvent *ev) {
    if (ev->peer <= 0 || ev->peer == sSess.self) return;
    NetMember *m = memberById(ev->peer);
    if (!m) m = newMember(ev->peer);
    if (!m) return; // four members already
    // The transport's name is the one the member joined with; its own 'P'
    // is newer.
    if (!m->named) givenName(m->given, ev->text);
    nameMembers(nullptr);
    if (ev->type == NET_EV_PEER_JOINED) netSessionSetStatus("%s joined", m->name);
    if (sSess.state != NET_SESSION_LOBBY) return;
    // The host gives the newcomer a slot here. Every machine then sends its member state and its
    // current name, since what the transport told the newcomer may be out of date.
    publishLobbyState();
    sendOwnState();
    sendName(ev->peer);
}

static void onPeerLeft(const NetEvent *ev) {
    NetMember *m = memberById(ev->peer);
    if (!m) return;
    // Status and notice read the name and slot, so both come before the record is wiped.
    netSessionSetStatus("%s left", m->name);
    pushNotice(NET_NOTICE_PLAYER_LEFT, m->slot, m->name, "");
    memset(m, 0, sizeof *m);
    // A tag may no longer be needed: with "Bob" (id 2) gone, the member shown as "Bob#5" becomes
    // "Bob".
    nameMembers(nullptr);
    if (sSess.state == NET_SESSION_LOBBY) publishLobbyState();
}

static const char *linkWord(s32 kind) {
    if (kind == NET_LINK_DIRECT) return "direct";
    if (kind == NET_LINK_RELAYED) return "relayed";
    return "connecting";
}

static void onLobbyList(const NetEvent *ev) {
    s32 n = ev->lobbyCount;
    // A negative count or a missing array is treated as an empty list, and a long list is cut to
    // the rows there are.
    if (n < 0 || !ev->lobbies) n = 0;
    if (n > NET_LOBBY_ROWS) n = NET_LOBBY_ROWS;
    if (n > 0) memcpy(sSess.lobbies, ev->lobbies, sizeof(NetLobbyEntry) * (size_t)n);
    sSess.lobbyCount = n;
    for (s32 i = 0; i < n; i++) {
        const NetLobbyEntry *e = &sSess.lobbies[i];
        netLog("  %s  %d/%d  %s (host %s)", e->id, (int)e->players, (int)e->max, e->name, e->host);
    }
    netLog("%d lobby(ies) open", (int)n);
    sSess.lobbyListVersion++;
}

void netSessionOnEvent(const NetEvent *ev) {
    switch (ev->type) {
    case NET_EV_READY:
        onReady();
        break;
    case NET_EV_JOINED:
        onJoined(ev);
        break;
    case NET_EV_PEER_PRESENT:
    case NET_EV_PEER_JOINED:
        onPeer(ev);
        break;
    case NET_EV_PEER_LEFT:
        onPeerLeft(ev);
        break;
    case NET_EV_LINK:
        if (NetMember *m = memberById(ev->peer)) {
            m->link = (NetLinkKind)ev->value;
            netLog("link to %s is %s", m->name, linkWord(ev->value));
        }
        break;
    case NET_EV_RTT:
        if (NetMember *m = memberById(ev->peer)) m->rtt = ev->value;
        break;
    case NET_EV_LOBBY_LIST:
        onLobbyList(ev);
        break;
    case NET_EV_CLOSED:
        // Tested before the state changes: a close while not in a lobby raises no notice.
        if (sSess.state == NET_SESSION_LOBBY) pushNotice(NET_NOTICE_ROOM_CLOSED, -1, "", ev->text);
        clearRoom();
        sSess.state = NET_SESSION_IDLE;
        netSessionSetStatus("lobby closed: %s", ev->text);
        break;
    case NET_EV_ERROR:
        // An error during opening ends the attempt; in a lobby the room is kept.
        if (sSess.state == NET_SESSION_OPENING) sSess.state = NET_SESSION_IDLE;
        sSess.pending = PENDING_NONE;
        // The text can be a host's refusal: never a format.
        netSessionSetStatus("%s", ev->text);
        break;
    default:
        break;
    }
}

// --- Lobby messages -------------------------------------------------------------------------

struct LobbyEntryWire {
    s32 id;
    u32 slot;
    u32 ready;
};

static void onLobbyState(s32 from, NetReader *r) {
    if (from != sSess.host) return;
    // The count is one byte, so 255 entries hold whatever it says.
    LobbyEntryWire entries[255];
    const s32 count = (s32)netReadU8(r);
    for (s32 i = 0; i < count; i++) {
        entries[i].id = (s32)netReadU32(r);
        entries[i].slot = netReadU8(r);
        entries[i].ready = netReadU8(r);
    }
    // All entries are read before one is applied, so a truncated message changes nothing.
    if (r->failed) return;
    for (s32 i = 0; i < count; i++) {
        const LobbyEntryWire &e = entries[i];
        // Slots 0-3, or none; anything else would index past the players.
        if (e.slot >= NET_MAX_MEMBERS && e.slot != NET_SLOT_NONE) continue;
        NetMember *m = memberById(e.id);
        // The host's list can restore this machine's own record if it is missing; for others the
        // id alone gives no name to show.
        if (!m && e.id == sSess.self) {
            m = newMember(e.id);
            if (m) {
                nameOwn(m);
                nameMembers(nullptr);
            }
        }
        if (!m) continue; // its PEER notice follows
        m->slot = e.slot == NET_SLOT_NONE ? -1 : (s32)e.slot;
        m->ready = e.ready != 0;
    }
}

static void onName(NetMember *m, NetReader *r) {
    char wire[NET_NAME_CHARS + 1], name[NET_NAME_CHARS + 1];
    netReadString(r, wire, sizeof wire);
    if (r->failed) return;
    cleanName(name, wire);
    if (!name[0]) return;
    if (strcmp(name, m->given) == 0) {
        // The name was already known from the transport, but now it is confirmed by the member
        // itself, which makes it count for nameTaken with namedOnly.
        m->named = 1;
        return;
    }
    // A refused name leaves the member with its previous one.
    if (nameTaken(name, m->id, true)) {
        netLog("%s may not take the name %s: another member has it", m->name, name);
        return;
    }
    copyText(m->given, sizeof m->given, name);
    m->named = 1;
    nameMembers(nullptr);
}

void netSessionOnMessage(s32 from, u8 type, NetReader *r) {
    if (sSess.state != NET_SESSION_LOBBY) return;
    // Null for an unknown peer or this machine's own id. Readiness, member state and names are
    // then dropped, while chat is shown under "?".
    NetMember *sender = from != sSess.self ? memberById(from) : nullptr;
    switch (type) {
    case NET_MSG_LOBBY_STATE:
        onLobbyState(from, r);
        break;
    case NET_MSG_READY: {
        const u32 ready = netReadU8(r);
        // Readiness goes to the host, which records it and passes it on to all through the lobby
        // state.
        if (r->failed || !netSessionIsHost() || !sender) return;
        sender->ready = ready != 0;
        publishLobbyState();
        break;
    }
    case NET_MSG_CHAT: {
        char wire[NET_CHAT_LINE_BYTES], text[NET_CHAT_LINE_BYTES];
        netReadString(r, wire, sizeof wire);
        if (r->failed) return;
        cleanChat(text, sizeof text, wire);
        addChatLine(sender ? sender->name : "?", text);
        break;
    }
    case NET_MSG_SETTINGS: {
        const s32 len = (s32)netReadU16(r);
        // The claimed length is checked against the buffer before any bytes are taken.
        if (len > NET_SETTINGS_BYTES) return;
        const u8 *p = netReaderTake(r, len);
        // p is not used until the reader is known to have succeeded. A host does not accept
        // settings, so its own published copy stands.
        if (r->failed || from != sSess.host || netSessionIsHost()) return;
        if (len > 0) memcpy(sSess.settings, p, (size_t)len);
        sSess.settingsLen = len;
        sSess.settingsVersion++;
        break;
    }
    case NET_MSG_MEMBER_STATE: {
        const s32 len = (s32)netReadU8(r);
        if (len > NET_MEMBER_STATE_BYTES) return;
        const u8 *p = netReaderTake(r, len);
        if (r->failed || !sender) return;
        if (len > 0) memcpy(sender->state, p, (size_t)len);
        // The stored length replaces the old one, so leftover bytes of a longer earlier state are
        // not counted.
        sender->stateLen = len;
        sSess.memberStateVersion++;
        break;
    }
    case NET_MSG_NAME:
        if (sender) onName(sender, r);
        break;
    default:
        break;
    }
}

void netSessionTestReset(void) {
    // All-zero is the starting condition: idle, no members, no name. The cached environment name
    // lies outside sSess and needs its own reset.
    memset(&sSess, 0, sizeof sSess);
    sEnvNameRead = 0; // QV_NETNAME is read again at next use
}
