// The overlay's layers on the hot path, headless (Dear ImGui 1.86 with its
// built-in font, no GL backend, a 1920 x 1080 window):
// - one frame with six toasts, a popup, a sidebar and the on-screen keyboard
//   over a text field; the "budget" counter is the frame's share of a 60 Hz
//   frame (16.7 ms);
// - the render hook while the overlay is closed and nothing is visible,
//   against an empty call;
// - 512 events through the event hook while the overlay is open.
#include <benchmark/benchmark.h>

#include "../tests/overlay/overlay_headless.h"
#include "overlay/ov_imgui.h"
#include "overlay/ov_kit_internal.h"
#include "overlay/ov_osk.h"
#include "port_overlay.h"

#include <SDL.h>

namespace bench_overlay_layers {

namespace {

void headless() {
    static bool done = false;
    if (done) return;
    done = true;
    overlayHeadless();
    portOverlaySetBanner("x");
    portOverlayRender(nullptr);  // the context, once
    portOverlaySetBanner(nullptr);
}

void BM_LayersFrame(benchmark::State &state) {
    headless();
    ov::kitTestClear();
    for (int i = 0; i < 6; i++) {
        ov::ToastDesc t;
        t.title = "KELDAROTH MP";
        t.text = "a notice long enough to wrap onto a second line of the card";
        t.corner = (ov::Corner)(i % 3);
        t.seconds = 1e9f;
        t.shortcutKey = OvKey_F1;
        if (i == 0) {
            t.holdSeconds = 1e8f;
            t.hold.key = OvKey_Enter;
            t.holdLabel = "hold";
        }
        ov::toast(t);
    }
    const char *labels[] = {"LEAVE", "STAY"};
    portOverlayPopup("LEAVE THE MATCH?", "The others play on without you.", labels, 2, 1);
    ov::SidebarDesc sd;
    sd.title = "AGENTS";
    sd.itemCount = 8;
    for (int i = 0; i < sd.itemCount; i++) {
        sd.items[i].label = "agent";
        sd.items[i].hint = "ready";
    }
    ov::sidebar(sd);
    char name[24] = "Keller";
    ov::oskOpenNext();
    ImGuiIO &io = ImGui::GetIO();
    for (auto _ : state) {
        OverlayFake::clock += 16667;
        io.DisplaySize = ImVec2(1920, 1080);
        io.DeltaTime = 1.0f / 60;
        ovAdFeed(nullptr, 0);
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(100, 100));
        ImGui::SetNextWindowSize(ImVec2(800, 600));
        ImGui::Begin("dossier", nullptr, ImGuiWindowFlags_NoSavedSettings);
        ImGui::InputText("##name", name, sizeof name);
        ov::oskField("AGENT NAME", name, sizeof name, ov::OSK_NAME);
        ov::oskDraw();
        ImGui::End();
        ov::drawLayers(true);
        ImGui::Render();
        benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
    }
    state.counters["budget"] = benchmark::Counter((double)state.iterations() / 60.0,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    ov::kitTestClear();
}
BENCHMARK(BM_LayersFrame)->Unit(benchmark::kMicrosecond);

void BM_RenderHookClosed(benchmark::State &state) {
    headless();
    ov::kitTestClear();
    portOverlayClose();
    for (auto _ : state) {
        OverlayFake::clock += 16667;
        portOverlayRender(nullptr);
    }
}
BENCHMARK(BM_RenderHookClosed);

__attribute__((noinline)) void emptyCall(SDL_Window *w) { benchmark::DoNotOptimize(w); }

void BM_EmptyCall(benchmark::State &state) {
    for (auto _ : state) emptyCall(nullptr);
}
BENCHMARK(BM_EmptyCall);

void BM_EventPush512(benchmark::State &state) {
    headless();
    portOverlayOpen(-1, -1);
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    static OvEv drained[OV_QUEUE_MAX];
    for (auto _ : state) {
        for (int i = 0; i < OV_QUEUE_MAX; i++) {
            e.motion.x = i;
            portOverlayOnEvent(&e);
        }
        state.PauseTiming();
        benchmark::DoNotOptimize(ovQueueDrain(drained));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * OV_QUEUE_MAX);
    portOverlayClose();
}
BENCHMARK(BM_EventPush512)->Unit(benchmark::kMicrosecond);

}  // namespace

} // namespace bench_overlay_layers
