// The dossier's ONLINE and PLAYER pages, headless (overlay_headless.h), one
// render-hook call a frame, against the 16.7 ms of a 60 Hz frame (the
// "budget" counter is a frame's share of it; "vertices" the frame's size),
// every table at its full size:
// - a lobby frame: 4 agents, 12 chat lines, and the match sheet's 48 rows;
// - the find page listing 32 rooms;
// - the PLAYER page's character picker with 70 characters (14 portraits,
//   the rest of the cast as text tiles).
#include "../tests/overlay/overlay_headless.h"
#include "../tests/overlay/overlay_fakes.h"

#include <benchmark/benchmark.h>

#include "overlay/ov_dossier.h"
#include "overlay/ov_model.h"
#include "overlay/overlay_bridge.h"
#include "port_overlay.h"
#include "port_paths.h"
#include "port_settings.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace bench_overlay_online {

namespace {

OvSnapshot sSnap;
OvModel sModel;

// A fresh overlay with this snapshot and model, open on a tab; nothing is
// written to the user's folder.
void openOn(int tab, int page) {
    static bool once = false;
    if (!once) {
        once = true;
        char tmpl[] = "/tmp/qvbenchovo.XXXXXX";
        portRootTestSet(mkdtemp(tmpl) ? (std::string(tmpl) + "/").c_str() : "/tmp/");
        setenv("QV_NOINISAVE", "1", 1);
    }
    ovCoreTestReset();  // closed, and the next open counts as an opening
    overlayHeadless();
    // The clock moves one frame at each read.
    ovCorePlatform()->counter = [] { return OverlayFake::clock += 16667; };
    ovUiTestReset();
    ovModelTestReset();
    ovUiGl()->upload = [](const OvPhoto &) { return 0u; };
    fakePhotos();
    // The community invite counts as seen: no popup over the pages.
    portOptSetValueQuiet(portOptFind("community_invite"), 1);
    sSnap.internet = 1;
    snprintf(sSnap.name, sizeof sSnap.name, "AGENTX");
    ovBridgePublish(&sSnap);
    ovModelPublish(&sModel);
    portOverlayOpen(tab, page);
}

// One frame, with the requests it pushed taken (the find page asks for the
// list every 20 s).
void frame() {
    portOverlayRender(nullptr);
    static OvCmd taken[OV_CMD_QUEUE];
    benchmark::DoNotOptimize(ovBridgeTake(taken));
}

// Opens the overlay on the page, checks one frame drew it, then times frames.
void run(benchmark::State &state, int tab, int page, bool (*drawn)(), const char *what) {
    openOn(tab, page);
    frame();
    if (!drawn()) state.SkipWithError(what);
    for (auto _ : state) frame();
    state.counters["budget"] = benchmark::Counter((double)state.iterations() / 60.0,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The last frame's size, to see the page was drawn whole.
    if (ImDrawData *dd = ImGui::GetDrawData()) state.counters["vertices"] = dd->TotalVtxCount;
    portOverlayClose();
    ovUiGl()->upload = nullptr;
    sSnap = OvSnapshot{};
    memset(&sModel, 0, sizeof sModel);
}

void BM_LobbyFrame(benchmark::State &state) {
    sSnap = OvSnapshot{};
    fakeLobby(sSnap, OV_SNAP_MEMBERS, true, true);
    sSnap.ready = 1;
    snprintf(sSnap.lobbyName, sizeof sSnap.lobbyName, "AGENTX's game");
    for (int i = 0; i < OV_SNAP_CHAT; i++)
        snprintf(sSnap.chat[i], sizeof sSnap.chat[i], "BRAVO%d: a line of chat number %d, long enough to wrap once",
                 i % 3 + 1, i);
    sSnap.chatCount = sSnap.chatTotal = OV_SNAP_CHAT;
    memset(&sModel, 0, sizeof sModel);
    sModel.gameEditable = 1;
    sModel.gameCount = OV_MODEL_GAME;
    char key[16];
    for (int i = 0; i < OV_MODEL_GAME; i++) {
        snprintf(key, sizeof key, "rule%02d", i);
        fakeRow(sModel.game[i], key, i * 4 / OV_MODEL_GAME, 8, i % 8);
    }
    run(state, PORT_OVERLAY_TAB_ONLINE, PORT_OVERLAY_PAGE_FIND, [] { return gUi.lobbyCols; },
        "the lobby was not drawn");
}
BENCHMARK(BM_LobbyFrame)->Unit(benchmark::kMicrosecond);

void BM_FindPage32Rooms(benchmark::State &state) {
    sSnap = OvSnapshot{};
    sSnap.netState = PORTNET_IDLE;
    char id[32], name[32];
    for (int i = 0; i < OV_SNAP_ROOMS; i++) {
        snprintf(id, sizeof id, "lan:10.0.0.%d:27015", i + 2);
        snprintf(name, sizeof name, "OPERATION %02d", i);
        fakeRoom(sSnap, i, id, name, 1 + i % 4, 4, i % 2);
    }
    sSnap.roomCount = OV_SNAP_ROOMS;
    memset(&sModel, 0, sizeof sModel);
    run(state, PORT_OVERLAY_TAB_ONLINE, PORT_OVERLAY_PAGE_FIND,
        [] { return gUi.tab == OV_TAB_ONLINE && !gUi.lobbyCols && !gUi.asked; }, "the find page was not drawn");
}
BENCHMARK(BM_FindPage32Rooms)->Unit(benchmark::kMicrosecond);

void BM_Picker70Characters(benchmark::State &state) {
    sSnap = OvSnapshot{};
    memset(&sModel, 0, sizeof sModel);
    // Photo slot 14 is the one without a portrait.
    const int noPortrait = 14;
    char name[32];
    for (int i = 0; i < OV_MODEL_CHARS; i++) {
        snprintf(name, sizeof name, i % 5 ? "Agent Number %d" : "Colonel Number %d (Retired)", i);
        fakeChar(sModel, name, i, i < noPortrait ? i : noPortrait);
    }
    sModel.playerChar = OV_MODEL_CHARS / 2;
    run(state, PORT_OVERLAY_TAB_PLAYER, PORT_OVERLAY_PAGE_CHARS, [] { return gUi.picking; },
        "the picker was not drawn");
}
BENCHMARK(BM_Picker70Characters)->Unit(benchmark::kMicrosecond);

}  // namespace

} // namespace bench_overlay_online
