// The dossier tests' fixture: the headless overlay (overlay_fixture.h) with
// the window's and the model's state reset around each test, photos that
// "upload" without GL, the bridge's requests drained, key, pad and mouse
// presses, and what a frame drew: its texts (overlay_text.h's runs, whose
// finders it takes on) and the textures of its images.
// The mouse finds the items it clicks by hovering along a line (one frame a
// step), so the tests do not copy the pages' layout arithmetic.
#pragma once
#include "overlay/ov_dossier.h"
#include "overlay/ov_imgui.h"
#include "overlay/ov_osk_internal.h"
#include "overlay/overlay_fakes.h"
#include "overlay/overlay_fixture.h"

#include <imgui_internal.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

class DossierFixture : public OverlayTest, public DrawnTexts {
  protected:
    void SetUp() override {
        OverlayTest::SetUp();
        overlayCaptureTexts();
        unsetenv("QV_OVERLAY");
        ovUiTestReset();
        ovModelTestReset();
        ovUiTestPage = nullptr;
        // The Dear ImGui context outlives a test: no focus carried over.
        // Nor hover, held item, pad-navigation mode or mouse place: a test
        // that ended on a pad press would otherwise leave hover switched off.
        if (ImGuiContext *g = ImGui::GetCurrentContext()) {
            g->NavId = 0;
            g->NavWindow = nullptr;
            g->NavDisableMouseHover = false;
            g->NavDisableHighlight = true;
            g->HoveredId = 0;
            g->MovingWindow = nullptr;
            if (g->ActiveId) ImGui::ClearActiveID();
            // Nor the item each window remembers: focusing the window again
            // (every opening does) would hand that item the focus back.
            for (ImGuiWindow *w : g->Windows) {
                memset(w->NavLastIds, 0, sizeof w->NavLastIds);
                w->NavLastChildNavWindow = nullptr;
            }
        }
        ovAdClearInput(false);
        ovUiGl()->upload = [](const OvPhoto &) { return 7u; };
        OvSnapshot s{};
        ovBridgePublish(&s);
        drain();
    }
    void TearDown() override {
        unsetenv("QV_OVERLAY");
        ovUiTestPage = nullptr;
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
    static void openOn(int tab, int page = -1) {
        ::testing::internal::CaptureStderr();
        portOverlayOpen(tab, page);
        ::testing::internal::GetCapturedStderr();
    }
    // The model a test builds, published whole by show() and republish().
    static inline OvModel m;
    // Publishes the model, opens the overlay on a tab and draws two frames.
    void show(int tab) {
        ovModelPublish(&m);
        openOn(tab);
        frame();
        frame();
        drain();
    }
    // Publishes the model again as a new version (the slot number moves).
    void republish() {
        m.slot++;
        ovModelPublish(&m);
        frame();
        frame();
    }
    // A snapshot with the internet tabs (ONLINE, PLAYER) shown.
    static void publishOnline(const char *name = "") {
        OvSnapshot s{};
        s.internet = 1;
        snprintf(s.name, sizeof s.name, "%s", name);
        ovBridgePublish(&s);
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
    void moveTo(ImVec2 p) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = (int)p.x;
        e.motion.y = (int)p.y;
        send(e);
        frame();
    }
    void click(ImVec2 at) {
        // A mouse that moves wins the hover back from pad navigation.
        moveTo(ImVec2(at.x + 1, at.y));
        moveTo(at);
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = (int)at.x;
        e.button.y = (int)at.y;
        send(e);
        frame();
        e.type = SDL_MOUSEBUTTONUP;
        send(e);
        frame();
        frame();  // a list opened by the click shows from its second frame
    }
    // Moves the mouse away (no hover left behind).
    void mouseAway() {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = 1;
        e.motion.y = 1;
        send(e);
        frame();
    }

    // --- What the last frame drew -------------------------------------------------------
    // A point inside the n-th run reading `text` (for a click).
    static ImVec2 at(const char *text, int n = 0) {
        DrawnText t = find(text, n);
        EXPECT_FALSE(t.text.empty()) << "not drawn: " << text << "\n" << drawn();
        return ImVec2(t.pos.x + t.size * 0.3f, t.pos.y + t.size * 0.5f);
    }
    // The textures of the images drawn, in order.
    static std::vector<unsigned> images() {
        std::vector<unsigned> out;
        ImDrawData *dd = ImGui::GetDrawData();
        if (!dd) return out;
        ImTextureID font = ImGui::GetIO().Fonts->TexID;
        for (int l = 0; l < dd->CmdListsCount; l++)
            for (const ImDrawCmd &c : dd->CmdLists[l]->CmdBuffer)
                if (c.TextureId != font && c.ElemCount > 0) out.push_back((unsigned)(uintptr_t)c.TextureId);
        return out;
    }

    // --- Finding items by hovering ---------------------------------------------------------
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

// The SETTINGS and BUTTONS pages' tests: a small model of their rows.
class Dossier : public DossierFixture {
  protected:
    // A model with two AUDIO rows (3 choices, current 2; no choice list) and
    // one DISPLAY row; bindDev > 0 shows a controller's BUTTONS page.
    static void baseModel(OvModel &m, int resAsk = 0, int capRow = -1, int bindDev = 0) {
        memset(&m, 0, sizeof m);
        m.setCount = 3;
        fakeRow(m.set[0], "widescreen", 0, 2, 0);
        fakeRow(m.set[1], "music_volume", 2, 3, 2);
        fakeRow(m.set[2], "mouse_sens_x", 2, -1, -1);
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
};
