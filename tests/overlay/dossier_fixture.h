// The dossier tests' fixture: the headless overlay with the window's state
// reset, a fake data model published through the real model slot, the
// requests the pages pushed, and a mouse that finds the items it clicks by
// hovering along a line (one frame a step), so the tests do not copy the
// pages' layout arithmetic.
#pragma once
#include "overlay/ov_dossier.h"
#include "overlay/ov_osk_internal.h"
#include "overlay/overlay_fixture.h"

#include <imgui_internal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

class Dossier : public OverlayTest {
  protected:
    void SetUp() override {
        OverlayTest::SetUp();
        unsetenv("QV_OVERLAY");
        ovUiTestReset();
        ovModelTestReset();
        // The Dear ImGui context outlives a test: no focus carried over.
        if (ImGuiContext *g = ImGui::GetCurrentContext()) {
            g->NavId = 0;
            g->NavWindow = nullptr;
        }
        ovUiGl()->upload = [](const OvPhoto &) { return 7u; };
        OvSnapshot s{};
        ovBridgePublish(&s);
        drain();
    }
    void TearDown() override {
        unsetenv("QV_OVERLAY");
        // No keyboard or popup left over for the next test.
        ov::osk::reset();
        if (ImGuiContext *g = ImGui::GetCurrentContext()) g->OpenPopupStack.resize(0);
        ovUiGl()->upload = nullptr;
        ovUiTestReset();
        ovModelTestReset();
        OvSnapshot s{};
        ovBridgePublish(&s);
        drain();
        OverlayTest::TearDown();
    }
    static std::vector<OvCmd> drain() {
        OvCmd c[OV_CMD_QUEUE];
        int n = ovBridgeTake(c);
        return std::vector<OvCmd>(c, c + n);
    }
    static void setRow(PortMpOvRow &r, const char *key, int section, int count, int cur) {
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
    // A model with two AUDIO rows (3 choices, current 2; no choice list) and
    // one DISPLAY row; bindDev > 0 shows a controller's BUTTONS page.
    static void baseModel(OvModel &m, int resAsk = 0, int capRow = -1, int bindDev = 0) {
        memset(&m, 0, sizeof m);
        m.setCount = 3;
        setRow(m.set[0], "widescreen", 0, 2, 0);
        setRow(m.set[1], "music_volume", 2, 3, 2);
        setRow(m.set[2], "mouse_sens_x", 2, -1, -1);
        snprintf(m.set[2].value, sizeof m.set[2].value, "50");
        m.resAsk = resAsk;
        m.bindCount = 2;
        m.bindCapRow = capRow;
        m.devCount = bindDev > 0 ? bindDev + 1 : 1;
        m.bindDev = bindDev;
        for (int i = 0; i < m.devCount && i < OV_MODEL_DEVS; i++)
            snprintf(m.devNames[i], sizeof m.devNames[i], i ? "PAD %d" : "KEYBOARD AND MOUSE", i);
        snprintf(m.binds[0].label, sizeof m.binds[0].label, "FIRE");
        snprintf(m.binds[0].value, sizeof m.binds[0].value, "Mouse 1");
        snprintf(m.binds[1].label, sizeof m.binds[1].label, "AIM");
        snprintf(m.binds[1].value, sizeof m.binds[1].value, "unbound");
    }
    static void publishModel(int resAsk = 0, int capRow = -1, int bindDev = 0) {
        static OvModel m;
        baseModel(m, resAsk, capRow, bindDev);
        ovModelPublish(&m);
    }
    static void openOn(int tab, int page = -1) {
        ::testing::internal::CaptureStderr();
        portOverlayOpen(tab, page);
        ::testing::internal::GetCapturedStderr();
    }
    void press(SDL_Keycode k) {
        send(key(k, true));
        frame();
        send(key(k, false));
        frame();
    }
    void padPress(int button) {
        send(pad(button, true));
        frame();
        send(pad(button, false));
        frame();
    }

    // --- The mouse -------------------------------------------------------------------------
    // The window drawn last frame whose name holds `part` ("settings" for the
    // option rows' child, "buttons", "##ovpopup" for a kit popup, "##Popup"
    // for a choice list).
    static ImGuiWindow *window(const char *part) {
        ImGuiContext &g = *ImGui::GetCurrentContext();
        for (ImGuiWindow *w : g.Windows)
            if (w->Active && strstr(w->Name, part)) return w;
        return nullptr;
    }
    static ImGuiID hovered() { return ImGui::GetCurrentContext()->HoveredId; }
    void moveTo(ImVec2 p) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = (int)p.x;
        e.motion.y = (int)p.y;
        send(e);
        frame();
    }
    void click(ImVec2 p) {
        // A mouse that moves wins the hover back from pad navigation.
        moveTo(ImVec2(p.x + 1, p.y));
        moveTo(p);
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = (int)p.x;
        e.button.y = (int)p.y;
        send(e);
        frame();
        e.type = SDL_MOUSEBUTTONUP;
        send(e);
        frame();
    }
    // An item met on a hover line: its id and the span of the line over it.
    struct Hit {
        ImGuiID id;
        float from, to;  // along the line
        ImVec2 at;       // the middle of that span
    };
    // Hovers down the line x from y0 to y1 and lists the items met, in order,
    // stopping after `want` of them.
    std::vector<Hit> scanDown(float x, float y0, float y1, size_t want, float step = 8) {
        std::vector<Hit> hits;
        for (float y = y0; y <= y1; y += step) {
            moveTo(ImVec2(x, y));
            ImGuiID id = hovered();
            if (!id) continue;
            if (hits.empty() || hits.back().id != id) {
                if (hits.size() == want) break;
                hits.push_back(Hit{id, y, y, ImVec2(x, y)});
            }
            hits.back().to = y;
        }
        for (Hit &h : hits) h.at = ImVec2(x, (h.from + h.to) / 2);
        return hits;
    }
    // The items of a window drawn last frame, down its middle.
    std::vector<Hit> itemsOf(const char *part, size_t want, float atX = 0.5f) {
        ImGuiWindow *w = window(part);
        if (!w) return {};
        return scanDown(w->Pos.x + w->Size.x * atX, w->Pos.y + 2, w->Pos.y + w->Size.y - 2, want);
    }
    // Vertices of one colour drawn into a window last frame inside [a, b]:
    // how many, and their bounds.
    struct Ink {
        int count = 0;
        ImVec2 min = ImVec2(FLT_MAX, FLT_MAX), max = ImVec2(-FLT_MAX, -FLT_MAX);
    };
    static Ink inkOf(ImGuiWindow *w, ImU32 col, ImVec2 a, ImVec2 b) {
        Ink k;
        if (!w) return k;
        for (const ImDrawVert &v : w->DrawList->VtxBuffer) {
            if (v.col != col || v.pos.x < a.x || v.pos.x > b.x || v.pos.y < a.y || v.pos.y > b.y) continue;
            k.count++;
            k.min = ImVec2(fminf(k.min.x, v.pos.x), fminf(k.min.y, v.pos.y));
            k.max = ImVec2(fmaxf(k.max.x, v.pos.x), fmaxf(k.max.y, v.pos.y));
        }
        return k;
    }
};
