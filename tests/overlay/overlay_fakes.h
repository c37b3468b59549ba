// Fake netplay snapshots and data-model entries for the dossier's pages,
// without GoogleTest: shared by the ONLINE, match-sheet and PLAYER tests and
// by bench/bench_overlay_online.cpp.
#pragma once
#include "overlay/ov_dossier.h"
#include "overlay/ov_model.h"
#include "overlay/overlay_bridge.h"
#include "port_mpov.h"
#include "port_net.h"

#include <stdio.h>
#include <string.h>

// Room i of the find page's list.
inline void fakeRoom(OvSnapshot &s, int i, const char *id, const char *name, int players, int max, int online) {
    OvRoom &r = s.rooms[i];
    snprintf(r.id, sizeof r.id, "%s", id);
    snprintf(r.name, sizeof r.name, "%s", name);
    r.players = players;
    r.max = max;
    r.online = online;
}

// In a room of `members`: AGENTX hosts, BRAVO1.. join; you are AGENTX when
// hosting, BRAVO1 otherwise.
inline void fakeLobby(OvSnapshot &s, int members, bool host, bool allReady) {
    s.netState = PORTNET_LOBBY;
    s.inLobby = 1;
    s.isHost = host;
    s.memberCount = members;
    s.allReady = allReady;
    for (int i = 0; i < members; i++) {
        OvMember &m = s.members[i];
        m.used = 1;
        snprintf(m.name, sizeof m.name, i == 0 ? "AGENTX" : "BRAVO%d", i);
        m.isHost = i == 0;
        m.isYou = host ? i == 0 : i == 1;
        m.ready = allReady;
    }
}

// A row of `count` choices "v0".. with values 10.. (none when count < 1).
inline void fakeRow(PortMpOvRow &r, const char *key, int section, int count, int cur) {
    memset(&r, 0, sizeof r);
    snprintf(r.key, sizeof r.key, "%s", key);
    snprintf(r.label, sizeof r.label, "%s", key);
    r.section = section;
    r.count = count;
    r.cur = cur;
    for (int i = 0; i < count && i < MPOV_CHOICES; i++) {
        r.values[i] = 10 + i;
        snprintf(r.choice[i], sizeof r.choice[i], "v%d", i);
    }
    if (cur >= 0) snprintf(r.value, sizeof r.value, "v%d", cur);
}

// The next character of the picker's cast.
inline void fakeChar(OvModel &m, const char *name, int c, int photo) {
    auto &ch = m.chars[m.charCount++];
    snprintf(ch.name, sizeof ch.name, "%s", name);
    ch.c = c;
    ch.photo = photo;
}

// Photo textures without the model tick: slot i is texture 100 + i.
inline void fakePhotos() {
    for (int i = 0; i < OV_PHOTOS; i++) gUi.photoTex[i] = 100u + (unsigned)i;
    gUi.photosUp = true;
}
