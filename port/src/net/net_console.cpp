// The "net" console command: rooms without menus, for testing and play.
// Subcommands are matched case-sensitively; every line goes through netLog.
#include "net/net_console.h"

#include "net/net_core.h"
#include "net/net_match.h"
#include "net/net_session.h"

#include <stdlib.h>
#include <string.h>

// Turns the words typed after "net" into calls on the session, the match and the transport, so a
// room can be run without menus. portNetConsole acts at once, except for "auto", which only stores
// a player count. netConsoleTick, run each frame, compares that count with the room and then
// readies the guest or starts the match. Both paths start a match through portNetHostStartMatch,
// and a count of 0 or less keeps the tick idle.
#define AUTO_DEFAULT_PLAYERS 2

// The player count the auto mode waits for; 0 or less: off.
static s32 sAutoPlayers;

void netConsoleTestReset(void) { sAutoPlayers = 0; }

// Indexed by NetLinkKind, so the order must follow that enum from 0 (connecting) to 3 (you).
static const char *const sLinkNames[] = {"connecting", "direct", "relayed", "you"};

static void printStatus(void) {
    const NetTransport *t = netCoreTransport();
    const char *id = netSessionLobbyId();
    netLog("%s transport | state %d | lobby %s \"%s\" | you are %s%s", t ? t->name : "-", (int)netSessionState(),
           id[0] ? id : "-", netSessionLobbyName(), netSessionName(), netSessionIsHost() ? " (host)" : "");
    for (s32 slot = 0; slot < NET_MAX_MEMBERS; slot++) {
        const NetMember *m = netSessionMemberInSlot(slot);
        if (!m) continue;
        // The link becomes an array index below, so a value outside 0 to 3 is shown as
        // "connecting" instead of reading past sLinkNames.
        const s32 link = m->link >= 0 && m->link <= NET_LINK_SELF ? m->link : NET_LINK_CONNECTING;
        netLog("  P%d %-20s %s%s %s rtt %d ms", (int)slot + 1, m->name, m->ready ? "READY" : "unready",
               m->id == netSessionHostPeer() ? " host" : "", sLinkNames[link], (int)m->rtt);
    }
    if (netSessionState() != NET_SESSION_LOBBY)
        netLog("commands: net name <you> | net host [name] | net list | net join <id> | net say <text> | "
               "net ready | net unready | net start | net leave | net transport <web|lan|loopback> | "
               "net auto [players] | net loop [lag ms]");
}

static bool useTransport(const char *which) {
    const NetTransport *t = nullptr;
    if (strcmp(which, "web") == 0) t = netTransportWeb();
    else if (strcmp(which, "lan") == 0) t = netTransportLan();
    else if (strcmp(which, "loopback") == 0) t = netTransportLoopback();
    if (!t) {
        netLog("no \"%s\" transport in this build", which);
        return false;
    }
    if (netCoreUseTransport(t)) return true;
    netLog("leave the lobby first");
    return false;
}

void portNetConsole(const char *sub, const char *rest) {
    const bool hasRest = rest && *rest;
    // A bare "net" (null sub) prints the status too. The commands that need text test hasRest in
    // their condition, so "net join" without an id falls through to the unknown-command line.
    if (!sub || strcmp(sub, "status") == 0) {
        printStatus();
    } else if (strcmp(sub, "name") == 0 && hasRest) {
        netSessionSetName(rest);
    } else if (strcmp(sub, "host") == 0) {
        netSessionHost(hasRest ? rest : "");
    } else if (strcmp(sub, "list") == 0) {
        netSessionList();
    } else if (strcmp(sub, "join") == 0 && hasRest) {
        netSessionJoin(rest);
    } else if (strcmp(sub, "say") == 0 && hasRest) {
        netSessionSay(rest);
    } else if (strcmp(sub, "ready") == 0) {
        netSessionSetReady(1);
    } else if (strcmp(sub, "unready") == 0) {
        netSessionSetReady(0);
    } else if (strcmp(sub, "start") == 0) {
        if (!netSessionIsHost()) netLog("only the host starts the match");
        else if (!netSessionAllGuestsReady()) netLog("waiting for every player to be READY");
        else portNetHostStartMatch();
    } else if (strcmp(sub, "leave") == 0) {
        netSessionLeave();
    } else if (strcmp(sub, "transport") == 0) {
        if (hasRest) useTransport(rest);
        else netLog("transport: %s", portNetTransportName());
    } else if (strcmp(sub, "auto") == 0) {
        // Text without digits parses as 0, so "net auto off" turns the mode off just as "net auto
        // 0" does.
        sAutoPlayers = hasRest ? (s32)strtol(rest, nullptr, 10) : AUTO_DEFAULT_PLAYERS;
    } else if (strcmp(sub, "loop") == 0) {
        // The switch must succeed first: when it is refused, neither the lag nor the room changes.
        // Without a number the lag goes back to 0.
        if (useTransport("loopback")) {
            netLoopbackSetLag(hasRest ? (s32)strtol(rest, nullptr, 10) : 0);
            netSessionHost("Loopback");
        }
    } else {
        netLog("unknown \"%s\" - try: net status", sub);
    }
}

void netConsoleTick(void) {
    if (sAutoPlayers <= 0 || netSessionState() != NET_SESSION_LOBBY || netMatchActive()) return;
    if (netSessionIsHost()) {
        if (netSessionMemberCount() >= sAutoPlayers && netSessionAllGuestsReady()) {
            // Cleared before the start, so the host fires once per "net auto". With a count of 3,
            // two members keep waiting; the third, once all guests are ready, triggers it.
            sAutoPlayers = 0;
            portNetHostStartMatch();
        }
    } else if (!netSessionReady() && netSessionLocalSlot() >= 0) {
        // A guest's count is not cleared: while it stays positive, a guest found unready in the
        // room is readied again, even after "net unready".
        netSessionSetReady(1);
    }
}
