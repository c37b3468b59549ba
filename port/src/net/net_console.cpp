// The "net" console command: rooms without menus, for testing and play.
// Subcommands are matched case-sensitively; every line goes through netLog.
#include "net/net_console.h"

#include "net/net_core.h"
#include "net/net_session.h"

#include <string.h>

static const char *const sLinkNames[] = {"connecting", "direct", "relayed", "you"};

static void printStatus(void) {
    const NetTransport *t = netCoreTransport();
    const char *id = netSessionLobbyId();
    netLog("%s transport | state %d | lobby %s \"%s\" | you are %s%s", t ? t->name : "-", (int)netSessionState(),
           id[0] ? id : "-", netSessionLobbyName(), netSessionName(), netSessionIsHost() ? " (host)" : "");
    for (s32 slot = 0; slot < NET_MAX_MEMBERS; slot++) {
        const NetMember *m = netSessionMemberInSlot(slot);
        if (!m) continue;
        const s32 link = m->link >= 0 && m->link <= NET_LINK_SELF ? m->link : NET_LINK_CONNECTING;
        netLog("  P%d %-20s %s%s %s rtt %d ms", (int)slot + 1, m->name, m->ready ? "READY" : "unready",
               m->id == netSessionHostPeer() ? " host" : "", sLinkNames[link], (int)m->rtt);
    }
    if (netSessionState() != NET_SESSION_LOBBY)
        netLog("commands: net name <you> | net host [name] | net list | net join <id> | net say <text> | "
               "net ready | net unready | net start | net leave | net transport <web|lan|loopback> | "
               "net auto [players] | net loop [lag ms]");
}

void portNetConsole(const char *sub, const char *rest) {
    const bool hasRest = rest && *rest;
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
    } else if (strcmp(sub, "leave") == 0) {
        netSessionLeave();
    } else {
        netLog("unknown \"%s\" - try: net status", sub);
    }
}
