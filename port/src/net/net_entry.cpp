// The online entry pages inside the mode-select menu: LOCAL or INTERNET, the
// rooms found on the network a page at a time, a typed host address, and the
// connection being made. Point-and-select by the menu cursor, drawn with the
// menu's bold font in the menu's own coordinates.
#include "net/net_entry.h"

#include "audio/sndplayer.h"
#include "game/core/viewport.h"
#include "game/menu/filesel_needs.h"
#include "game/menu/frontcursor.h"
#include "game/menu/text.h"
#include "port_overlay.h"
#include "port_joy.h"
#include "port_net.h"
#include "port_overlay.h"
#include "port_profiles.h"

#include <stdio.h>
#include <string.h>

// Runs a small page machine whose whole state is sEntry. portMpEntryOpen clears it and shows the
// MODE page, then portMpEntryInterface hands each tick to the page's own function. These handle
// the back button first; the MODE and LOBBIES ticks then rebuild their rows and let pointAndSelect
// pick the one under the cursor, which activate carries out. The returned PORT_MP_ENTRY code tells
// the caller whether to stay, go back or start. portMpEntryDraw only draws the rows last built.
// Pads, sounds, keyboard and overlay go through sCalls, while the portNet functions are called
// directly.
#define ENTRY_ROWS_MAX 4
#define SFX_SELECT 0xC5
#define SFX_BACK 0xC7
#define PAD_BACK 0x4000        // B
#define PAD_CHOOSE 0xB000      // A, Z, START
#define PAD_PAGE_NEXT 0x0011   // R trigger, right camera button
#define PAD_PAGE_PREV 0x0022   // L trigger, left camera button
#define RGBA_ENABLED 0x000000FFu
#define RGBA_DISABLED 0x00000070u
#define RGBA_HIGHLIGHT 0x00000032u

namespace {

enum RowAction {
    ROW_NONE = 0,
    ROW_LOCAL = 1,
    ROW_HOST = 2,
    ROW_JOIN = 3,
    ROW_INTERNET = 4,
    ROW_LOBBY = 5,
    ROW_ADDRESS = 6,
    ROW_REFRESH = 7,
};

struct Row {
    RowAction action;
    s32 arg; // the room's index in the facade's list
    s32 enabled;
    char label[48];
};

struct Entry {
    NetEntryPage page;
    NetEntryPage returnTo; // where a cancelled or failed connection goes back to
    Row rows[ENTRY_ROWS_MAX];
    s32 rowCount;
    s32 firstRow;
    s32 highlighted; // -1 none
    char address[48];
    char status[64];
    // Facade versions noted when a search starts; a change in either one ends it.
    s32 listVersion, statusVersion;
    s32 searching;
    s32 lobbyPage;
    s32 foundText; // the status line holds the found text
};

Entry sEntry;

u16 realPressed(int pad, u16 mask) { return joyGetButtonsPressedThisFrame((s8)pad, mask); }
int realControllers(void) { return joyGetControllerCount(); }
void realSound(int sfx) { sndPlaySfx(g_sfxBankPtr, (s16)sfx, nullptr); }

const NetEntryCalls kReal = {
    realPressed,  realControllers, realSound, portOskOpen, portOskTick, portOskIsOpen, portOskText,
    portOverlaySetInternet, portOverlayOpen, portOverlayToast,
};
const NetEntryCalls *sCalls = &kReal;

bool onLan(void) { return strcmp(portNetTransportName(), "lan") == 0; }

// Fills the four rows exactly: on the LAN two rooms, ENTER ADDRESS and REFRESH, otherwise three
// rooms and REFRESH.
s32 roomsPerPage(void) { return onLan() ? 2 : 3; }

// Rounds up: 5 rooms at 2 a page give (5 + 1) / 2 = 3 pages. An empty list still counts as one
// page, so callers can divide by the result.
s32 listPages(void) {
    const s32 n = portNetLobbyCount();
    const s32 per = roomsPerPage();
    return n <= 0 ? 1 : (n + per - 1) / per;
}

void setStatus(const char *text) {
    snprintf(sEntry.status, sizeof sEntry.status, "%s", text ? text : "");
    // Marks the line as some other message, which paging must not overwrite; showFoundText sets
    // the flag again after its own text.
    sEntry.foundText = 0;
}

void showFoundText(void) {
    const s32 n = portNetLobbyCount();
    const s32 pages = listPages();
    if (pages > 1) snprintf(sEntry.status, sizeof sEntry.status, "%d LOBBIES - PAGE %d/%d - L/R", (int)n,
                            (int)sEntry.lobbyPage + 1, (int)pages);
    else if (n == 1) snprintf(sEntry.status, sizeof sEntry.status, "1 LOBBY FOUND");
    else snprintf(sEntry.status, sizeof sEntry.status, "%d LOBBIES FOUND", (int)n);
    sEntry.foundText = 1;
}

void addRow(RowAction action, s32 arg, s32 enabled, const char *label) {
    if (sEntry.rowCount >= ENTRY_ROWS_MAX) return; // further rows are dropped
    Row &r = sEntry.rows[sEntry.rowCount++];
    r.action = action;
    r.arg = arg;
    r.enabled = enabled;
    snprintf(r.label, sizeof r.label, "%s", label);
}

void rebuild(void) {
    sEntry.rowCount = 0;
    switch (sEntry.page) {
    case NET_ENTRY_MODE: {
        sEntry.firstRow = 1;
        // LOCAL needs a second controller and no lobby joined or being joined. A disabled row can
        // still lie under the cursor, but pointAndSelect won't choose it.
        const bool local = sCalls->controllers() > 1 && !portNetInLobby() && portNetState() != PORTNET_CONNECTING;
        addRow(ROW_LOCAL, 0, local, "LOCAL");
        addRow(ROW_INTERNET, 0, 1, "INTERNET");
        break;
    }
    case NET_ENTRY_LOBBIES: {
        sEntry.firstRow = 0;
        const s32 pages = listPages();
        // The list may have shrunk since the page was chosen: index 2 with two pages left becomes
        // 1.
        if (sEntry.lobbyPage > pages - 1) sEntry.lobbyPage = pages - 1;
        if (sEntry.lobbyPage < 0) sEntry.lobbyPage = 0;
        const s32 per = roomsPerPage();
        for (s32 i = sEntry.lobbyPage * per; i < (sEntry.lobbyPage + 1) * per; i++) {
            PortNetLobbyInfo info;
            if (!portNetLobbyGet(i, &info)) break;
            char label[48];
            snprintf(label, sizeof label, "%s  %d/%d", info.name, info.players, info.max);
            // A full room stays listed but can't be chosen.
            addRow(ROW_LOBBY, i, info.players < info.max, label);
        }
        if (onLan()) addRow(ROW_ADDRESS, 0, 1, "ENTER ADDRESS");
        addRow(ROW_REFRESH, 0, 1, "REFRESH");
        break;
    }
    case NET_ENTRY_ADDRESS: {
        sEntry.firstRow = 1;
        char label[52];
        snprintf(label, sizeof label, "%s_", sEntry.address);
        // Shows the last accepted address, not the text being typed, since sEntry.address changes
        // only on acceptance.
        addRow(ROW_NONE, 0, 1, label);
        break;
    }
    case NET_ENTRY_CONNECTING:
        sEntry.firstRow = 1;
        // The text depends on returnTo, so that has to be set before goTo builds this page.
        addRow(ROW_NONE, 0, 1, sEntry.returnTo == NET_ENTRY_MODE ? "OPENING LOBBY..." : "JOINING...");
        break;
    default:
        sEntry.firstRow = 0;
        break;
    }
}

// Builds the rows at once, so the new page can be drawn before its first tick. No row is
// highlighted until pointAndSelect runs.
void goTo(NetEntryPage page) {
    sEntry.page = page;
    sEntry.highlighted = -1;
    rebuild();
}

s32 rowTop(s32 i) { return (i + sEntry.firstRow) * 32 + 147; }

void joinAndConnect(const char *id) {
    setStatus("");
    portNetJoin(id);
    sEntry.returnTo = NET_ENTRY_LOBBIES;
    goTo(NET_ENTRY_CONNECTING);
}

// Only LOCAL ends the entry from here. The other rows answer STAY even when they have changed the
// page.
s32 activate(const Row &row) {
    switch (row.action) {
    case ROW_LOCAL:
        sCalls->overlayInternet(0);
        // The page stays open on this answer, unlike on BACK and ONLINE; portMpEntryClose closes
        // it.
        return PORT_MP_ENTRY_LOCAL;
    case ROW_INTERNET:
        sCalls->overlayInternet(1);
        sCalls->overlayOpen(PORT_OVERLAY_TAB_ONLINE, portNetInLobby() ? -1 : PORT_OVERLAY_PAGE_FIND);
        break;
    case ROW_LOBBY: {
        PortNetLobbyInfo info;
        // The room is looked up again by its index; if it is gone, the choice has no effect.
        if (portNetLobbyGet(row.arg, &info)) {
            char id[64];
            snprintf(id, sizeof id, "%s", info.id);
            joinAndConnect(id);
        }
        break;
    }
    case ROW_ADDRESS: {
        PortOskRequest req;
        memset(&req, 0, sizeof req);
        req.title = "HOST ADDRESS";
        req.start = sEntry.address;
        // 47 characters, leaving room for the terminator in address.
        req.maxLen = (int)sizeof sEntry.address - 1;
        req.allow = netEntryAddressChar;
        req.pad = 0;
        req.allowEmpty = 0;
        sCalls->oskOpen(&req);
        goTo(NET_ENTRY_ADDRESS);
        break;
    }
    case ROW_REFRESH:
        setStatus("SEARCHING...");
        sEntry.searching = 1;
        // Both versions are noted before the request, so an answer that arrives during the call
        // itself still counts as a change.
        sEntry.listVersion = portNetLobbyListVersion();
        sEntry.statusVersion = portNetStatusVersion();
        portNetListLobbies();
        break;
    default:
        break; // text rows, and HOST and JOIN, which no page builds
    }
    return PORT_MP_ENTRY_STAY;
}

// The last row whose top is at or above the cursor wins. With firstRow 1 the tops are 179 and 211,
// so a cursor at 200 picks row 0 and one at 211 row 1. Above the first row it is row 0, below the
// last row the last one.
s32 pointAndSelect(void) {
    s32 h = 0;
    for (s32 i = 0; i < sEntry.rowCount; i++)
        if ((f32)rowTop(i) <= cursor_v_pos) h = i;
    sEntry.highlighted = sEntry.rowCount > 0 ? h : -1;
    if (sEntry.highlighted < 0) return PORT_MP_ENTRY_STAY;
    // A copy, because activate may change the page and rebuild sEntry.rows while it still works
    // with the row.
    const Row row = sEntry.rows[h];
    if (!row.enabled || !sCalls->pressed(0, PAD_CHOOSE)) return PORT_MP_ENTRY_STAY;
    sCalls->sound(SFX_SELECT);
    return activate(row);
}

s32 modeTick(void) {
    if (sCalls->pressed(0, PAD_BACK)) {
        sCalls->sound(SFX_BACK);
        sEntry.page = NET_ENTRY_CLOSED;
        char message[96] = "";
        // The message is copied before portNetLeave, so the toast doesn't depend on what leaving
        // does to the text.
        if (const char *m = portNetExitMessage()) snprintf(message, sizeof message, "%s", m);
        portNetLeave();
        sCalls->overlayInternet(0);
        if (message[0]) sCalls->toast("", message, 0, 4.0f);
        return PORT_MP_ENTRY_BACK;
    }
    rebuild();
    return pointAndSelect();
}

s32 lobbiesTick(void) {
    if (sCalls->pressed(0, PAD_BACK)) {
        sCalls->sound(SFX_BACK);
        setStatus("");
        goTo(NET_ENTRY_MODE);
        return PORT_MP_ENTRY_STAY;
    }
    if (sEntry.searching) {
        // A new list wins over a new status text when both have changed, and it starts again at
        // the first page.
        if (portNetLobbyListVersion() != sEntry.listVersion) {
            sEntry.searching = 0;
            sEntry.lobbyPage = 0;
            showFoundText();
        } else if (portNetStatusVersion() != sEntry.statusVersion) {
            sEntry.searching = 0;
            setStatus(portNetStatus());
        }
    }
    const s32 pages = listPages();
    if (pages > 1) {
        s32 step = 0;
        if (sCalls->pressed(0, PAD_PAGE_NEXT)) step = 1;
        else if (sCalls->pressed(0, PAD_PAGE_PREV)) step = -1;
        if (step) {
            // Wraps both ways; adding pages keeps the sum from going negative. With 3 pages, 0 - 1
            // + 3 gives 2, and 2 + 1 + 3 gives 0.
            sEntry.lobbyPage = (sEntry.lobbyPage + step + pages) % pages;
            sCalls->sound(SFX_SELECT);
            // Another message, such as SEARCHING... or an error, is left standing while the pages
            // turn.
            if (sEntry.foundText || !sEntry.status[0]) showFoundText();
        }
    }
    rebuild();
    return pointAndSelect();
}

s32 addressTick(void) {
    const int r = sCalls->oskTick();
    // Tested before oskIsOpen, so an accepted address counts even if the keyboard has closed by
    // then.
    if (r == PORT_OSK_ACCEPTED) {
        snprintf(sEntry.address, sizeof sEntry.address, "%s", sCalls->oskText());
        char id[48];
        snprintf(id, sizeof id, "%s", sEntry.address);
        joinAndConnect(id);
    } else if (r == PORT_OSK_CANCELLED || !sCalls->oskIsOpen()) {
        // Cancelled, or closed in some other way: the earlier address is kept.
        goTo(NET_ENTRY_LOBBIES);
    }
    return PORT_MP_ENTRY_STAY;
}

s32 connectingTick(void) {
    if (sCalls->pressed(0, PAD_BACK)) {
        sCalls->sound(SFX_BACK);
        portNetLeave();
        setStatus("CANCELLED");
        goTo(sEntry.returnTo);
        return PORT_MP_ENTRY_STAY;
    }
    if (portNetInLobby()) {
        sEntry.page = NET_ENTRY_CLOSED;
        return PORT_MP_ENTRY_ONLINE;
    }
    if (portNetState() == PORTNET_CONNECTING) return PORT_MP_ENTRY_STAY;
    // Neither in a lobby nor still connecting means that the attempt has failed; the facade's
    // status is shown on the page returned to.
    const char *status = portNetStatus();
    setStatus(status ? status : "");
    goTo(sEntry.returnTo);
    return PORT_MP_ENTRY_STAY;
}

// x and y are copies, so whatever frontPrintText does to them doesn't reach the caller. Without a
// loaded font nothing is drawn and gdl comes back unchanged.
Gfx *text(Gfx *gdl, s32 x, s32 y, const char *s, u32 rgba) {
    if (!ptrFontZurichBold || !s) return gdl;
    return frontPrintText(gdl, &x, &y, s, ptrFontZurichBoldChars, ptrFontZurichBold, rgba, viGetX(), viGetY(), 0, 0);
}

} // namespace

int netEntryAddressChar(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ':' || c == '-' ||
           c == '.';
}

s32 portMpEntryAvailable(void) { return 1; }

// Counts controllers only; the LOCAL row also looks at the lobby and connection state.
int portMpEntryLocalAvailable(void) { return sCalls->controllers() > 1 ? 1 : 0; }

void portMpEntryOpen(void) {
    const char *name = portProfileActive(0);
    if (name && name[0]) portNetSetName(name);
    // Also forgets the typed address and any status. goTo must follow, since a zeroed highlighted
    // would mean row 0, not none.
    memset(&sEntry, 0, sizeof sEntry);
    goTo(NET_ENTRY_MODE);
}

s32 portMpEntryIsOpen(void) { return sEntry.page != NET_ENTRY_CLOSED; }

void portMpEntryClose(void) { sEntry.page = NET_ENTRY_CLOSED; }

s32 portMpEntryInterface(void) {
    switch (sEntry.page) {
    case NET_ENTRY_MODE:
        return modeTick();
    case NET_ENTRY_LOBBIES:
        return lobbiesTick();
    case NET_ENTRY_ADDRESS:
        return addressTick();
    case NET_ENTRY_CONNECTING:
        return connectingTick();
    default:
        // A closed page answers BACK, so a caller that keeps ticking is sent back.
        return PORT_MP_ENTRY_BACK;
    }
}

Gfx *portMpEntryDraw(Gfx *gdl) {
    for (s32 i = 0; i < sEntry.rowCount; i++) {
        const Row &r = sEntry.rows[i];
        // The text lies 41 below rowTop's value for the same row. Both use a pitch of 32 and must
        // change together, or the cursor picks a different row than the one drawn under it.
        const s32 y = (i + sEntry.firstRow) * 32 + 188;
        const u32 rgba = r.enabled ? RGBA_ENABLED : RGBA_DISABLED;
        if (r.action != ROW_NONE) {
            char number[8];
            snprintf(number, sizeof number, "%d.\n", (int)i + 1);
            gdl = text(gdl, 150, y, number, rgba);
            if (i == sEntry.highlighted && r.enabled) {
                s32 w = 0, h = 0;
                if (ptrFontZurichBold) textMeasure(&h, &w, r.label, ptrFontZurichBoldChars, ptrFontZurichBold, 0);
                // The bar ends 5 past the label, which starts at 170: a width of 60 gives 235. It
                // is added before the label, so the label is drawn over it.
                gdl = microcode_constructor_related_to_menus(gdl, 148, y - 2, w + 175, y + 14, RGBA_HIGHLIGHT);
            }
        }
        gdl = text(gdl, 170, y, r.label, rgba);
    }
    // One pitch below a fourth row at firstRow 0, which lies at 3 * 32 + 188 = 284.
    if (sEntry.status[0]) gdl = text(gdl, 170, 316, sEntry.status, RGBA_DISABLED);
    return gdl;
}

// Keeps the pointer, not a copy, so the table must live as long as it is in use.
void netEntryTestSetCalls(const NetEntryCalls *calls) { sCalls = calls ? calls : &kReal; }
void netEntryTestGoTo(int page) { goTo((NetEntryPage)page); }
int netEntryTestPage(void) { return sEntry.page; }
const char *netEntryTestStatus(void) { return sEntry.status; }
int netEntryTestRowCount(void) { return sEntry.rowCount; }
const char *netEntryTestRowLabel(int i) { return i >= 0 && i < sEntry.rowCount ? sEntry.rows[i].label : ""; }
int netEntryTestRowEnabled(int i) { return i >= 0 && i < sEntry.rowCount ? sEntry.rows[i].enabled : 0; }
int netEntryTestHighlighted(void) { return sEntry.highlighted; }
