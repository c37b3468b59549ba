// The room side of the multiplayer setup: inside a room the game's options
// menu is the room's match setup. The host's settings are published and
// applied on the guests, the player count follows the members, each member
// publishes its character, field of view and screen shape, and the start row
// becomes START on the host and READY/UNREADY on a guest. Outside a room
// every hook answers as for a local game.
//
// Member state texts come from other machines: a number in them is read
// saturating and a character goes through the setup's bounded setter.
#include "game/menu/menudriver.h"
#include "game/menu/mpmenus_needs.h"
#include "game/menu/mpsettext.h"
#include "game/menu/mpsetup.h"
#include "port_net.h"
#include "port_net_lobby.h"
#include "port_profiles.h"
#include "port_settings.h"
#include "port_video.h"

#include <stdio.h>
#include <string.h>

#define MEMBER_STATE_MAX 63
#define SETTINGS_MAX 4096

enum PortMpSetupRow {
    PORT_MPROW_PLAYERS = 0,
    PORT_MPROW_SCENARIO = 1,
    PORT_MPROW_LEVEL = 2,
    PORT_MPROW_LIMITS = 3,
    PORT_MPROW_WEAPONS = 4,
    PORT_MPROW_HEALTH = 5,
    PORT_MPROW_PLAYER_OPTIONS = 6,
    PORT_MPROW_GAMEPLAY = 7,
    PORT_MPROW_SETTINGS = 8,
};

namespace {

struct RoomSetup {
    int appliedVersion;       // host settings version last applied here; -1 none
    int appliedMemberVersion; // member state version last read; -1 none
    int frame;                // host publish counter 0..9
};

RoomSetup sSetup = {-1, -1, 0};
char sCapture[SETTINGS_MAX];
char sApply[SETTINGS_MAX + 1];

int fovLocal(void) { return (int)(portFovLocal() * 100.0f + 0.5f); }

// A member's state text (1..63 bytes), ended with a zero; false otherwise.
bool memberText(int slot, char out[MEMBER_STATE_MAX + 1]) {
    int len = 0;
    const void *p = portNetMemberState(slot, &len);
    if (!p || len < 1 || len > MEMBER_STATE_MAX) return false;
    memcpy(out, p, (size_t)len);
    out[len] = '\0';
    return true;
}

// The decimal number after "key=" at the start of a line of text.
bool findNumber(const char *text, const char *key, s32 *out) {
    const size_t n = strlen(key);
    for (const char *line = text; line && *line; line = strchr(line, '\n'), line = line ? line + 1 : nullptr) {
        if (strncmp(line, key, n) != 0 || line[n] != '=') continue;
        const char *v = line + n + 1;
        const char *d = *v == '-' ? v + 1 : v;
        if (*d < '0' || *d > '9') return false;
        *out = portMpParseNumber(v);
        return true;
    }
    return false;
}

const char *localName(int slot) {
    const char *name = slot >= 0 && slot <= 3 ? portProfileActive(slot) : nullptr;
    if (!name || !name[0]) name = portProfileActive(0);
    return name;
}

void publishOwnChoices(int slot) {
    if (slot < 0 || slot > 3) return;
    char text[96];
    const int len = snprintf(text, sizeof text, "char=%d\nfov=%d\nscreen=%d\n", (int)player_char[slot], fovLocal(),
                             (int)portScreenAspectMilli());
    if (len >= 1 && len <= MEMBER_STATE_MAX) portNetPublishMemberState(text, len);
}

void takeOthersCharacters(int self) {
    const int version = portNetMemberStateVersion();
    if (version == sSetup.appliedMemberVersion) return;
    sSetup.appliedMemberVersion = version;
    for (int slot = 0; slot < 4; slot++) {
        char text[MEMBER_STATE_MAX + 1];
        s32 c;
        if (slot == self || !memberText(slot, text) || !findNumber(text, "char", &c)) continue;
        if (player_char[slot] != c) portMpSetupSetChar(slot, c);
    }
}

void hostPublishSettings(void) {
    if (++sSetup.frame <= 9) return;
    sSetup.frame = 0;
    const int len = portMpSettingsCapture(sCapture, sizeof sCapture);
    if (len <= 0 || len > (int)sizeof sCapture) return;
    int have = 0;
    const void *published = portNetSettings(&have);
    if (published && have == len && memcmp(published, sCapture, (size_t)len) == 0) return;
    portNetPublishSettings(sCapture, len);
}

void guestApplySettings(void) {
    const int version = portNetSettingsVersion();
    if (version == sSetup.appliedVersion) return;
    sSetup.appliedVersion = version;
    int len = 0;
    const void *text = portNetSettings(&len);
    if (!text || len < 1 || len > SETTINGS_MAX) return;
    memcpy(sApply, text, (size_t)len);
    sApply[len] = '\0';
    portMpSettingsApply(sApply);
}

} // namespace

s32 portMpLobbyActive(void) { return portNetInLobby() ? 1 : 0; }

s32 portMpLobbyRowEditable(s32 row) {
    if (!portNetInLobby()) return 1;
    if (row == PORT_MPROW_PLAYERS) return 0; // the room fixes the player count
    if (row == PORT_MPROW_PLAYER_OPTIONS) return 1;
    return portNetIsHost() ? 1 : 0;
}

const char *portMpLobbyStartLabel(s32 *enabled) {
    if (!portNetInLobby()) return nullptr;
    if (portNetIsHost()) {
        if (enabled) *enabled = portNetAllReady() ? 1 : 0;
        return "START\n";
    }
    if (enabled) *enabled = 1;
    return portNetGetReady() ? "UNREADY\n" : "READY\n";
}

s32 portMpLobbyStartPressed(void) {
    if (!portNetInLobby()) return 1;
    if (!portNetIsHost()) portNetSetReady(!portNetGetReady());
    else if (portNetAllReady()) portNetHostStartMatch();
    return 0;
}

int portMpLobbyMemberInt(int slot, const char *key, int fallback) {
    if (!key) return fallback;
    const int self = portNetInLobby() ? portNetLocalSlot() : -1;
    if (slot == self) {
        if (strcmp(key, "fov") == 0) return fovLocal();
        if (strcmp(key, "screen") == 0) return (int)portScreenAspectMilli();
        return fallback;
    }
    char text[MEMBER_STATE_MAX + 1];
    s32 v;
    if (!memberText(slot, text) || !findNumber(text, key, &v)) return fallback;
    return v;
}

void portMpLobbyMenuTick(void) {
    if (!portNetInLobby()) {
        sSetup.appliedVersion = sSetup.appliedMemberVersion = -1;
        return;
    }
    const int members = portNetMemberCount();
    const int n = members > 2 ? members : 2;
    if (n != selected_num_players) init_mp_options_for_scenario(n);

    const int self = portNetLocalSlot();
    const char *name = localName(self);
    if (name && name[0] && strcmp(name, portNetName()) != 0) portNetSetName(name);

    publishOwnChoices(self);
    takeOthersCharacters(self);
    if (portNetIsHost()) hostPublishSettings();
    else guestApplySettings();
}

void portMpLobbyTestReset(void) { sSetup = {-1, -1, 0}; }
