// The net policy: what the game does when something happens on the network.
// A player leaving, the room closing or the match ending turns into log and
// console lines, overlay toasts, the return from the match stage to the
// front end and finally the return to MULTIPLAYER > ONLINE with the overlay
// on the room (or the room finder when there is no room any more); a slow
// player turns into the wait banner.
#include "net/net_policy.h"

#include "boss.h"
#include "game/menu/filesel_needs.h"
#include "game/menu/menu.h"
#include "game/menu/menudriver.h"
#include "port_overlay.h"
#include "port_console.h"
#include "port_env.h"
#include "port_net.h"
#include "port_overlay.h"
#include "port_video.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define BANNER_FROM_MS 250
#define REPRESENT_EVERY_MS 15

namespace {

struct Policy {
    int after;   // NetPolicyAfter
    int inMatch; // a match stage tick ran since the last return to the menus
    int banner;  // the wait banner is shown
    int leaving; // the front-end stage was asked for and the menus not yet reached
    int bannerSecs;
    int representMs;
    int endAfter; // QV_NETENDAFTER, -1 before it is read, 0 off
    long stageTicks;
};

Policy sPolicy = {NET_AFTER_NOTHING, 0, 0, 0, -1, -100, -1, 0};

// A match ends from the network, not from the simulation: rollback keeps the
// request through a re-run, which never runs the policy to ask again.
void realRunTitle(void) {
    if (!portRollbackHoldStageKept(BOSS_TITLE_STAGE)) portBossApplyStage(BOSS_TITLE_STAGE);
}
void realToModeSelect(void) { frontReturnToMenu(MENU_MODE_SELECT); }

const NetPolicyCalls kReal = {
    portOverlayToast, portOverlaySetBanner, portOverlayOpen, portOverlaySetInternet, videoRepresentLast,
    realRunTitle,     realToModeSelect,     portMpEntryOpen, portNetWaitingFor,
};
const NetPolicyCalls *sCalls = &kReal;

void logText(const char *text) { portConLogf("qv: net: %s", text); }

void toastText(const char *text) { sCalls->toast("", text, 0, 5.0f); }

const char *orPlayer(const char *name, const char *fallback) { return name && name[0] ? name : fallback; }

void roomClosed(const PortNetNotice &n) {
    char text[160];
    if (strstr(n.text, "closed")) snprintf(text, sizeof text, "The host closed the server");
    else if (strstr(n.text, "lost")) snprintf(text, sizeof text, "Connection to the host lost");
    else snprintf(text, sizeof text, "Server closed (%s)", n.text);
    toastText(text);
    char line[170];
    snprintf(line, sizeof line, "%s\n", text);
    logText(line);
}

void hideBanner(void) {
    if (!sPolicy.banner) return;
    sCalls->banner(nullptr);
    sPolicy.banner = 0;
}

void leaveMatch(int a) {
    if (sPolicy.after == NET_AFTER_NOTHING) sPolicy.after = a;
    hideBanner();
    sPolicy.leaving = 1;
    sCalls->runTitleStage();
}

void matchEnded(void) {
    // Said once a match: a second end (two players given up on, say) only
    // finds the stage already being left.
    if (!sPolicy.leaving) {
        const char *text = "The match is over - back to the room";
        portConPrintf(1, "%s\n", text);
        char line[64];
        snprintf(line, sizeof line, "%s\n", text);
        logText(line);
    }
    leaveMatch(NET_AFTER_ROOM);
}

// One notice per call; 1 when the stage is being left.
int readNotices(void) {
    PortNetNotice n;
    if (portNetPollNotice(&n)) {
        if (n.type == 2) {
            roomClosed(n);
            sPolicy.after = NET_AFTER_NO_ROOM; // a closed room always lands on the finder
            leaveMatch(NET_AFTER_NO_ROOM);
            return 1;
        }
        char text[96];
        snprintf(text, sizeof text, "%s left the match - back to the room", orPlayer(n.name, "A player"));
        toastText(text);
        char line[100];
        snprintf(line, sizeof line, "%s\n", text);
        logText(line);
        portNetEndMatch();
        portNetTakeMatchEnd();
        leaveMatch(NET_AFTER_ROOM);
        return 1;
    }
    if (portNetInLobby()) return 0;
    leaveMatch(NET_AFTER_NO_ROOM);
    return 1;
}

int endAfter(void) {
    if (sPolicy.endAfter < 0) {
        const char *v = portEnvGet("QV_NETENDAFTER");
        const long n = v && *v ? strtol(v, nullptr, 10) : 0;
        sPolicy.endAfter = n > 0 && n < 0x7FFFFFFF ? (int)n : 0;
    }
    return sPolicy.endAfter;
}

} // namespace

void portNetPolicyStallTick(void) {
    if (!portNetMatchActive()) return;
    if (portNetTakeMatchEnd()) {
        matchEnded();
        return;
    }
    if (readNotices()) return;
    int slot = -1, ms = 0;
    if (!sCalls->waitingFor(&slot, &ms) || ms < BANNER_FROM_MS) return;
    const int secs = ms / 1000;
    if (!sPolicy.banner || secs != sPolicy.bannerSecs) {
        PortNetMemberInfo m;
        const char *name = portNetMemberInSlot(slot, &m) ? orPlayer(m.name, "a player") : "a player";
        char text[96];
        snprintf(text, sizeof text, "WAITING FOR %s... %d S", name, secs + 1);
        sCalls->banner(text);
        sPolicy.bannerSecs = secs;
        sPolicy.banner = 1;
    }
    // The window keeps refreshing while the game waits.
    if (ms - sPolicy.representMs > REPRESENT_EVERY_MS || ms < sPolicy.representMs) {
        sPolicy.representMs = ms;
        sCalls->representLast();
    }
}

int portNetPolicyStageTick(void) {
    if (!portNetMatchActive()) return 0;
    hideBanner(); // a tick ran, so the wait is over
    if (portNetTakeMatchEnd()) {
        matchEnded();
        return 1;
    }
    if (readNotices()) return 1;
    sPolicy.inMatch = 1;
    if (sPolicy.leaving) return 1; // the front-end stage was asked for
    // Testing: the first match of the process ends after N stage ticks.
    if (endAfter() > 0 && ++sPolicy.stageTicks == sPolicy.endAfter) portNetEndMatch();
    return 0;
}

void portNetPolicyMenuTick(void) {
    PortNetNotice n;
    while (portNetPollNotice(&n)) {
        if (n.type == 2) {
            roomClosed(n);
            sPolicy.after = NET_AFTER_NO_ROOM;
        } else {
            char text[96];
            snprintf(text, sizeof text, "%s left the room\n", orPlayer(n.name, "A player"));
            portConPrintf(1, "%s", text);
            logText(text);
        }
    }
    sPolicy.leaving = 0; // the front end runs: the match stage was left
    int a;
    if (sPolicy.inMatch && !portNetMatchActive()) {
        sPolicy.inMatch = 0;
        a = sPolicy.after;
        sPolicy.after = NET_AFTER_NOTHING;
        if (a == NET_AFTER_NOTHING) a = portNetInLobby() ? NET_AFTER_ROOM : NET_AFTER_NO_ROOM;
    } else {
        a = sPolicy.after;
        sPolicy.after = NET_AFTER_NOTHING;
        if (a == NET_AFTER_NOTHING) return;
    }
    portConLogf("qv: net: back to MULTIPLAYER > ONLINE (%s)\n", a == NET_AFTER_ROOM ? "the room" : "no room");
    sCalls->toModeSelect();
    sCalls->entryOpen();
    sCalls->overlayInternet(1);
    sCalls->overlayOpen(PORT_OVERLAY_TAB_ONLINE, a == NET_AFTER_ROOM ? -1 : PORT_OVERLAY_PAGE_FIND);
}

void netPolicyTestSetCalls(const NetPolicyCalls *calls) { sCalls = calls ? calls : &kReal; }

const NetPolicyCalls *netPolicyRealCalls(void) { return &kReal; }

void netPolicyTestReset(void) { sPolicy = {NET_AFTER_NOTHING, 0, 0, 0, -1, -100, -1, 0}; }

int netPolicyTestAfter(void) { return sPolicy.after; }
