// The bridge's game-side tick: starts and ticks the update client, fires the
// delayed quit, opens on QV_OVERLAY, raises the opening hint, runs the
// overlay's commands (netplay, quit, update, links here; the rest through
// the data model) and republishes the snapshot of netplay's state.
#include "overlay/ov_bridge_tick.h"
#include "overlay/ov_model.h"
#include "port_console.h"
#include "port_env.h"
#include "port_net.h"
#include "port_overlay.h"
#include "port_settings.h"
#include "port_update.h"
#include "port_video.h"

#include <SDL_misc.h>
#include <SDL_timer.h>
#include <stdlib.h>
#include <string.h>

// Moves data both ways between the overlay and the game, once per portOverlaySimTick. Queued
// commands are taken from the bridge and run against netplay, the update client and the system
// through the sOps table; then netplay's state is gathered into a snapshot and published for
// drawing. Commands run before the snapshot is built, so their immediate effects show in the same
// tick. Work that outlasts a tick, such as a room search or a delayed quit, is kept in the static
// variables and checked again on later ticks.
static int ocxAvailable(void) { return netOcxAvailable(); }
static unsigned ticksMs(void) { return SDL_GetTicks(); }

// Filled by position, so the order must match the fields of OvBridgeOps exactly. Many neighbours
// share a signature, and two swapped entries would still compile.
static const OvBridgeOps kRealOps = {
    portNetState, portNetInLobby, portNetIsHost, portNetGetReady, portNetAllReady, portNetMemberCount,
    portNetMatchActive, portNetName, portNetLobbyName, portNetLobbyId, portNetStatus, portNetStatusVersion,
    portNetMemberInSlot, portNetLobbyCount, portNetLobbyGet, portNetLobbyListVersion, portNetChatLine,
    portNetChatCount, ocxAvailable, netOcxPublish, netOcxSetPublish, portNetSetName, portNetHost, portNetJoin,
    portNetListLobbies, portNetLeave, portNetSetReady, portNetHostStartMatch, portNetChatSend,
    portNetExitMessage, portUpdateStart, portUpdateTick, portUpdateLaunchSwap, SDL_OpenURL, portRequestQuit,
    ticksMs,
};
static OvBridgeOps sOps = kRealOps;

OvBridgeOps *ovBridgeOps(void) { return &sOps; }

// Both delays count ticks, not milliseconds. The hint gets one chance, on the 240th tick: if the
// overlay is open just then, it is not shown later.
constexpr int kHintCalls = 240;
constexpr int kAutoOpenDefault = 180;

// Game-side state (main thread only, except sInternet's republish).
static int sInternet;
static int sSoloMission;
static int sMpSetupPending;
// The list and status versions as they stood when the search began; a change in either one ends
// it.
static int sSearching, sSearchList, sSearchStatus;
static unsigned sQuitAtMs;  // 0 none
static bool sEnvRead;
static int sAutoOpen = -1;  // calls left; -1 none
static int sAutoTab, sAutoPage;
static int sHint = kHintCalls;
static bool sUpdateStarted;
static int sMatchWas;
static int sBuilds;
static OvSnapshot sLast;  // the tick's copy of what it published


// Null copies as an empty string, and longer text is cut to cap - 1 bytes so the terminator fits.
// cap must be at least 1.
static void copyText(char *dst, size_t cap, const char *src) {
    if (!src) src = "";
    size_t n = strlen(src);
    if (n >= cap) n = cap - 1;
    memcpy(dst, src, n);
    dst[n] = 0;
}

// The flag is only one of the reasons: a lobby, a connection attempt or a running match keeps this
// true even after portOverlaySetInternet(0).
static int internetNow(void) {
    return sInternet || sOps.inLobby() || sOps.netState() == PORTNET_CONNECTING || sOps.matchActive();
}

// Publishes at once instead of waiting for the tick. sLast gets the same value, so the tick's idle
// test does not take this change for a new one.
void portOverlaySetInternet(int on) {
    sInternet = on != 0;
    int now = internetNow();
    // Only this thread publishes, so the copy keeps every other field.
    OvSnapshot s;
    ovBridgeGet(&s);
    s.internet = now;
    ovBridgePublish(&s);
    sLast.internet = now;
}

int portOverlayInternet(void) { return internetNow(); }

void portOverlaySetSoloMission(int solo) { sSoloMission = solo != 0; }

// Reading clears the request, so one command starts the setup once.
int portOverlayTakeMpSetup(void) {
    int r = sMpSetupPending;
    sMpSetupPending = 0;
    return r;
}

void portOverlayTestRequestMpSetup(void) { sMpSetupPending = 1; }

void ovBridgeBuild(OvSnapshot *s) {
    memset(s, 0, sizeof *s);
    s->netState = sOps.netState();
    s->inLobby = sOps.inLobby();
    s->isHost = sOps.isHost();
    s->ready = sOps.getReady();
    s->allReady = sOps.allReady();
    s->memberCount = sOps.memberCount();
    s->matchActive = sOps.matchActive();
    copyText(s->name, sizeof s->name, sOps.name());
    copyText(s->lobbyName, sizeof s->lobbyName, sOps.lobbyName());
    copyText(s->lobbyId, sizeof s->lobbyId, sOps.lobbyId());
    copyText(s->status, sizeof s->status, sOps.status());
    s->statusVersion = sOps.statusVersion();
    for (int slot = 0; slot < OV_SNAP_MEMBERS; slot++) {
        PortNetMemberInfo m{};
        // The index is the slot, so gaps stay: with players in slots 0 and 2, members[1] keeps
        // used at 0 from the memset.
        if (!sOps.memberInSlot(slot, &m)) continue;
        OvMember &o = s->members[slot];
        o.used = 1;
        copyText(o.name, sizeof o.name, m.name);
        o.ready = m.ready;
        o.isHost = m.isHost;
        o.isYou = m.isYou;
        o.link = m.link;
        o.rtt = m.rtt;
    }
    int n = sOps.lobbyCount();
    // Rooms are packed, unlike members: an entry that cannot be read is skipped without leaving a
    // hole, and the list stops at OV_SNAP_ROOMS.
    for (int i = 0; i < n && s->roomCount < OV_SNAP_ROOMS; i++) {
        PortNetLobbyInfo l{};
        if (!sOps.lobbyGet(i, &l)) continue;
        OvRoom &r = s->rooms[s->roomCount++];
        copyText(r.id, sizeof r.id, l.id);
        copyText(r.name, sizeof r.name, l.name);
        copyText(r.host, sizeof r.host, l.host);
        r.players = l.players;
        r.max = l.max;
        r.online = strncmp(r.id, "ocx:", 4) == 0;
    }
    s->listVersion = sOps.listVersion();
    s->searching = sSearching;
    for (int i = 0; i < OV_SNAP_CHAT; i++) {
        const char *line = sOps.chatLine(i);
        if (!line) break;
        copyText(s->chat[i], sizeof s->chat[i], line);
        s->chatCount++;
    }
    s->chatTotal = sOps.chatCount();
    s->oculmere = sOps.ocxAvailable();
    s->publish = sOps.ocxPublish();
    s->soloMission = sSoloMission;
    s->internet = internetNow();
}

int ovBridgeBuildCount(void) { return sBuilds; }

// Indexes the table by distance from OV_CMD_NAME, so the names must follow the order of the
// command values up to OV_CMD_PUBLISH. Other types log as "?".
static const char *commandName(int type) {
    static const char *const kNames[] = {"name", "host", "join", "list", "leave", "ready", "start", "say", "publish"};
    return type >= OV_CMD_NAME && type <= OV_CMD_PUBLISH ? kNames[type - OV_CMD_NAME] : "?";
}

// Without an exit message the quit is immediate. With one, the session is left first and the quit
// waits, so the toast can be seen.
static void quit(void) {
    const char *msg = sOps.exitMessage();
    if (!msg) {
        sOps.requestQuit();
        return;
    }
    char text[128];
    copyText(text, sizeof text, msg);  // leaving may change the message's storage
    // Leaving comes before the flag is cleared, because internetNow also counts the lobby and the
    // match and could otherwise still publish 1.
    sOps.leave();
    portOverlaySetInternet(0);
    portOverlayClose();
    portOverlayToast("", text, PORT_OVERLAY_TOP_RIGHT, 2.0f);
    // The tick carries this out: set at 10000 ms, the quit is requested on the first tick at or
    // after 11600.
    sQuitAtMs = sOps.ticksMs() + 1600;
}

// If the swap does not launch, nothing changes and the game goes on. Otherwise the session is left
// when there is an exit message, and the quit follows 1.2 seconds later.
static void updateRestart(void) {
    if (!sOps.updateLaunchSwap()) return;
    if (sOps.exitMessage()) {
        sOps.leave();
        portOverlaySetInternet(0);
    }
    sQuitAtMs = sOps.ticksMs() + 1200;
}

static void openUrl(const char *url) {
    // Only secure web links reach the system's opener: anything else could
    // name a local program or file.
    if (strncmp(url, "https://", 8) != 0) return;
    // On failure the toast shows the address itself, and for longer, so the player can type it in
    // elsewhere.
    if (sOps.openUrl(url) != 0)
        portOverlayToast("NO BROWSER", url, PORT_OVERLAY_TOP_RIGHT, 8.0f);
    else
        portOverlayToast("", "Opened in your browser", PORT_OVERLAY_TOP_RIGHT, 3.0f);
}

// Conditions are tested again here because a command was queued against an earlier snapshot, and
// the lobby may have changed since.
static void runCommand(const OvCmd &c) {
    bool busy = sOps.inLobby() || sOps.netState() == PORTNET_CONNECTING;
    switch (c.type) {
    case OV_CMD_NAME: sOps.setName(c.text); break;
    case OV_CMD_HOST:
        if (!sSoloMission && !sOps.inLobby()) sOps.host(c.text);
        break;
    case OV_CMD_JOIN:
        if (!sSoloMission && !sOps.inLobby()) sOps.join(c.text);
        break;
    case OV_CMD_LIST:
        if (busy) break;
        sSearching = 1;
        // Both versions are noted before the request goes out, so an answer that arrives during
        // the call still counts as a change.
        sSearchList = sOps.listVersion();
        sSearchStatus = sOps.statusVersion();
        sOps.listLobbies();
        break;
    case OV_CMD_LEAVE: sOps.leave(); break;
    case OV_CMD_READY: sOps.setReady(c.arg); break;
    case OV_CMD_START:
        // A guest may have withdrawn the ready flag after the host pressed start.
        if (sOps.isHost() && sOps.allReady()) sOps.startMatch();
        break;
    case OV_CMD_SAY: sOps.chatSend(c.text); break;
    case OV_CMD_PUBLISH: sOps.ocxSetPublish(c.arg); break;
    case OV_CMD_LOCAL:
        if (busy) break;
        // Only leaves a request; the game collects it through portOverlayTakeMpSetup.
        sMpSetupPending = 1;
        portOverlayClose();
        break;
    case OV_CMD_QUIT: quit(); break;
    case OV_CMD_UPDATE_RESTART: updateRestart(); break;
    case OV_CMD_OPEN_URL: openUrl(c.text); break;
    case OV_CMD_INVITE_SEEN: {
        int opt = portOptFind("community_invite");
        if (opt >= 0) portOptSetValue(opt, 1);
        break;
    }
    default:
        // The remaining known types go to the data model; zero, negative or larger values are
        // dropped.
        if (c.type > 0 && c.type <= OV_CMD_ABORT) ovModelQueue(&c);
        break;
    }
}

// Takes a letter and an optional tick count. "s,60" opens the settings tab on the 60th tick, this
// one included; ",30" has no letter and falls to the room finder; a negative count never opens
// anything.
static void readAutoOpen(void) {
    sEnvRead = true;
    const char *v = portEnvGet("QV_OVERLAY");
    if (!v || !*v) return;
    char letter = *v;
    int n = kAutoOpenDefault;
    const char *comma = strchr(v, ',');
    if (comma) n = atoi(comma + 1);
    if (letter == ',') letter = 0;
    sAutoOpen = n;
    sAutoPage = 0;
    switch (letter) {
    case 'c': sAutoTab = PORT_OVERLAY_TAB_PLAYER, sAutoPage = PORT_OVERLAY_PAGE_CHARS; break;
    case 'g':
    case 'w': sAutoTab = PORT_OVERLAY_TAB_GAME; break;
    case 'h': sAutoTab = PORT_OVERLAY_TAB_ONLINE, sAutoPage = PORT_OVERLAY_PAGE_HOST; break;
    case 'o': sAutoTab = PORT_OVERLAY_TAB_PLAYER, sAutoPage = PORT_OVERLAY_PAGE_OSK; break;
    case 'p': sAutoTab = PORT_OVERLAY_TAB_PLAYER; break;
    case 's': sAutoTab = PORT_OVERLAY_TAB_SETTINGS; break;
    default: sAutoTab = PORT_OVERLAY_TAB_ONLINE, sAutoPage = PORT_OVERLAY_PAGE_FIND; break;
    }
}

void portOverlaySimTick(void) {
    // 1. The update client.
    if (!sUpdateStarted) {
        sUpdateStarted = true;
        sOps.updateStart();
    }
    sOps.updateTick();

    // 2. The delayed quit.
    if (sQuitAtMs > 0 && sOps.ticksMs() >= sQuitAtMs) {
        // Cleared before the request so the quit fires once.
        sQuitAtMs = 0;
        sOps.requestQuit();
    }

    // 3. QV_OVERLAY: the countdown is decremented before the test.
    if (!sEnvRead) readAutoOpen();
    if (sAutoOpen >= 0 && --sAutoOpen <= 0) {
        sAutoOpen = -1;
        // The settings tab is the one choice that leaves the internet flag as it was.
        if (sAutoTab != PORT_OVERLAY_TAB_SETTINGS) portOverlaySetInternet(1);
        portOverlayOpen(sAutoTab, sAutoPage);
    }

    // 4. The opening hint.
    if (sHint > 0 && --sHint == 0 && !portOverlayIsOpen()) portOverlayOpenHint(PORT_OVERLAY_TOP_RIGHT, 7);

    // 5. Commands, run outside the mutex so netplay never runs under it.
    OvCmd cmds[OV_CMD_QUEUE];
    int n = ovBridgeTake(cmds);
    for (int i = 0; i < n; i++) {
        // Chat text is kept out of the log; other commands are logged with their text.
        if (cmds[i].type != OV_CMD_SAY) portConLogf("qv: overlay: %s %s\n", commandName(cmds[i].type), cmds[i].text);
        runCommand(cmds[i]);
    }

    // 6. A room search ends with any answer.
    if (sSearching && (sOps.listVersion() != sSearchList || sOps.statusVersion() != sSearchStatus)) sSearching = 0;

    // 7. A networked match that has just begun closes the overlay once.
    int match = sOps.matchActive();
    // Acts only on the change from no match to match, so the player can open the overlay again
    // during play.
    if (match && !sMatchWas) portOverlayClose();
    sMatchWas = match;

    // 8. The snapshot, rebuilt only when someone may look at it.
    int inLobby = sOps.inLobby();
    // With the overlay closed and no lobby, a tick republishes only if the net state or the
    // internet flag differs from the last copy.
    if (!portOverlayIsOpen() && !inLobby && sLast.netState == sOps.netState() && sLast.internet == internetNow())
        return;
    OvSnapshot s;
    ovBridgeBuild(&s);
    ovBridgePublish(&s);
    sLast = s;
    sBuilds++;
}

void ovBridgeTestReset(void) {
    sOps = kRealOps;
    sInternet = sSoloMission = sMpSetupPending = 0;
    sSearching = sSearchList = sSearchStatus = 0;
    sQuitAtMs = 0;
    sEnvRead = false;
    sAutoOpen = -1;
    sAutoTab = sAutoPage = 0;
    sHint = kHintCalls;
    sUpdateStarted = false;
    sMatchWas = 0;
    sBuilds = 0;
    memset(&sLast, 0, sizeof sLast);
    ovBridgePublish(&sLast);
    // Empties the queue so that commands left by one test do not run in the next.
    OvCmd drop[OV_CMD_QUEUE];
    ovBridgeTake(drop);
}
