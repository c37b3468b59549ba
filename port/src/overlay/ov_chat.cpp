// The HUD chat: lobby chat over the game while the dossier is closed (each
// line shows for a few seconds and fades, the sender's name in the sender's
// player colour) and the one-line "SAY:" box that T opens. Render side only,
// fed by the bridge snapshot; what is typed goes out as OV_CMD_SAY.
//
// Chat lines come from other machines: they are only ever drawn as plain
// text, never used as a format, and no more than the snapshot's 12 are read
// whatever its counts say.
#include "overlay/ov_dossier.h"
#include "overlay/ov_kit.h"
#include "overlay/ov_osk.h"
#include "overlay/ov_theme.h"
#include "overlay/overlay_internal.h"
#include "port_env.h"

#include <SDL_atomic.h>
#include <imgui_internal.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

namespace ov {

namespace {

constexpr int kLines = 8;
constexpr double kShow = 3.0, kFade = 3.0;
constexpr int kBuf = 96;

// A snapshot line is at most 95 characters; either part fits whole.
struct Line {
    char who[sizeof(OvSnapshot::chat[0]) + 1];
    char text[sizeof(OvSnapshot::chat[0]) + 1];
    int slot;
    double born;
};

const ImU32 kSlotColours[4] = {IM_COL32(235, 70, 60, 255), IM_COL32(80, 140, 255, 255), IM_COL32(245, 205, 50, 255),
                               IM_COL32(80, 210, 95, 255)};
const ImU32 kUnknownColour = IM_COL32(230, 225, 205, 255);

struct ChatState {
    Line lines[kLines];
    int count = 0;  // kept lines, oldest first
    int seen = -1;  // the snapshot's chatTotal already taken in
    char buf[kBuf] = {};
    // QV_CHAT_TEST / QV_CHAT_OPEN, read at first use.
    bool envRead = false;
    char testText[kBuf] = {};
    bool testOpen = false;
    double lobbySeenAt = -1;
    bool testSent = false;
    int focusFrame = -10;  // the frame the box took the keyboard focus
};
ChatState C;
SDL_atomic_t gTyping, gFocus;

double now() { return ImGui::GetCurrentContext() ? ImGui::GetTime() : 0; }

void closeBox() {
    SDL_AtomicSet(&gTyping, 0);
    SDL_AtomicSet(&gFocus, 0);
    C.buf[0] = 0;
}

void say(const char *text) {
    if (text && text[0]) send(OV_CMD_SAY, 0, text);  // send cuts it to 95
}

// One snapshot line, bounded to its field: who before the first ": ".
void keep(const OvSnapshot &s, const char *raw, double t) {
    char line[sizeof s.chat[0] + 1];
    size_t n = strnlen(raw, sizeof s.chat[0]);
    memcpy(line, raw, n);
    line[n] = 0;
    if (C.count == kLines) {
        memmove(&C.lines[0], &C.lines[1], sizeof(Line) * (kLines - 1));
        C.count--;
    }
    Line &l = C.lines[C.count++];
    const char *cut = strstr(line, ": ");
    if (cut) {
        size_t w = (size_t)(cut - line);
        memcpy(l.who, line, w);
        l.who[w] = 0;
        snprintf(l.text, sizeof l.text, "%s", cut + 2);
    } else {
        l.who[0] = 0;
        snprintf(l.text, sizeof l.text, "%s", line);
    }
    l.slot = -1;
    if (cut) {
        for (int i = 0; i < OV_SNAP_MEMBERS; i++) {
            const OvMember &m = s.members[i];
            if (m.used && strncmp(m.name, l.who, sizeof m.name) == 0 && strlen(l.who) < sizeof m.name) {
                l.slot = i;
                break;
            }
        }
    }
    l.born = t;
}

void takeIn(const OvSnapshot &s, double t) {
    int total = s.chatTotal;
    if (C.seen == -1 || C.seen > total) {
        C.seen = total;  // a new lobby: what it already said is not shown
        return;
    }
    int have = s.chatCount < 0 ? 0 : s.chatCount > OV_SNAP_CHAT ? OV_SNAP_CHAT : s.chatCount;
    int n = total - C.seen < have ? total - C.seen : have;
    C.seen = total;
    for (int i = n - 1; i >= 0; i--) keep(s, s.chat[i], t);
}

void readEnv() {
    if (C.envRead) return;
    C.envRead = true;
    const char *v = portEnvGet("QV_CHAT_TEST");
    if (v) snprintf(C.testText, sizeof C.testText, "%s", v);
    const char *o = portEnvGet("QV_CHAT_OPEN");
    C.testOpen = o && o[0] && strcmp(o, "0") != 0;
}

void testLine(const OvSnapshot &s, double t) {
    readEnv();
    if (!C.testText[0] || !s.inLobby || C.testSent) return;
    if (C.lobbySeenAt < 0) C.lobbySeenAt = t;
    if (t - C.lobbySeenAt <= (s.isHost ? 4.5 : 3.0)) return;
    C.testSent = true;
    say(C.testText);
    if (C.testOpen && !chatTyping()) chatOpen();
}

void inputBox(float x, float baseY, float fs) {
    ImGui::SetNextWindowPos(ImVec2(x - S(8), baseY - S(4)));
    ImGui::SetNextWindowSize(ImVec2(S(640) + S(16), S(46)));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.03f, 0.03f, 0.02f, 0.72f));
    ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.92f, 0.90f, 0.82f, 1));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::Begin("##hudchat", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoFocusOnAppearing);
    ovAdPushFont(fontType ? fontType : ImGui::GetFont(), fs);
    ImGui::PushStyleColor(ImGuiCol_Text, GOLD);
    ImGui::TextUnformatted("SAY:");
    ImGui::PopStyleColor();
    ImGui::SameLine();
    if (SDL_AtomicSet(&gFocus, 0)) {
        ImGui::SetWindowFocus();
        ImGui::SetKeyboardFocusHere();
        C.focusFrame = ImGui::GetFrameCount();
    }
    ImGui::SetNextItemWidth(-1);
    bool enter = ImGui::InputText("##say", C.buf, kBuf, ImGuiInputTextFlags_EnterReturnsTrue);
    // A pad's south button on the box opens the on-screen keyboard over the
    // HUD; its BACK returns to the box, its DONE sends. Dear ImGui reads that
    // same press as Enter on the box: it is the keyboard's, not a send.
    // The box activates its own field as it opens (this frame or the next):
    // that is not a pad user asking for the keyboard.
    if (ImGui::GetFrameCount() - C.focusFrame <= 1) oskNotActivatedByPlayer();
    bool done = oskField("SAY", C.buf, kBuf, OSK_ANY);
    if (oskOpen()) enter = false;
    ovAdPopFont();
    ImGui::End();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(3);
    // Cancelling is looked at before the keyboard's frame, so the press that
    // takes the keyboard back does not close the box too.
    bool cancel = !oskOpen() && (ovAdKeyPressed(OvKey_Escape, false) || ovAdKeyPressed(OvKey_GamepadFaceRight, false));
    oskDraw();
    if (enter || done) {
        say(C.buf);
        closeBox();
    } else if (cancel) {
        closeBox();
    }
}

void drawLines(float x, float baseY, float fs, double t, bool typing) {
    ImFont *font = fontType ? fontType : ImGui::GetFont();
    ImDrawList *dl = ImGui::GetForegroundDrawList();
    float y = baseY - S(8);
    for (int i = C.count - 1; i >= 0; i--) {
        const Line &l = C.lines[i];
        double age = t - l.born;
        float a = 1;
        if (!typing) {
            if (age > kShow + kFade) continue;
            if (age > kShow) a = (float)(1 - (age - kShow) / kFade);
        }
        a = a < 0 ? 0 : a > 1 ? 1 : a;
        float wn = 0, mx = x, wrap = S(640);
        char name[100];
        if (l.who[0]) {
            snprintf(name, sizeof name, "%s:", l.who);
            wn = font->CalcTextSizeA(fs, FLT_MAX, 0, name).x;
            mx = x + wn + S(10);
            wrap = S(640) - wn - S(10);
            if (wrap < fs) wrap = fs;
        }
        ImVec2 ms = font->CalcTextSizeA(fs, FLT_MAX, wrap, l.text);
        y -= ms.y + S(8);
        dl->AddRectFilled(ImVec2(x - S(8), y - S(3)), ImVec2(mx + ms.x + S(8), y + ms.y + S(3)),
                          IM_COL32(8, 8, 6, (int)(150 * a)), S(3));
        const float sh = S(1.5f);
        if (l.who[0]) {
            ImU32 c = l.slot >= 0 && l.slot < 4 ? kSlotColours[l.slot] : kUnknownColour;
            dl->AddText(font, fs, ImVec2(x + sh, y + sh), IM_COL32(0, 0, 0, (int)(200 * a)), name);
            dl->AddText(font, fs, ImVec2(x, y), alpha(c, a), name);
        }
        dl->AddText(font, fs, ImVec2(mx + sh, y + sh), IM_COL32(0, 0, 0, (int)(200 * a)), l.text, nullptr, wrap);
        dl->AddText(font, fs, ImVec2(mx, y), IM_COL32(236, 232, 214, (int)(255 * a)), l.text, nullptr, wrap);
    }
}

}  // namespace

void chatOpen() {
    if (SDL_AtomicGet(&gTyping)) return;
    SDL_AtomicSet(&gFocus, 1);
    SDL_AtomicSet(&gTyping, 1);
}

bool chatTyping() { return SDL_AtomicGet(&gTyping) != 0; }

bool chatVisible(const OvSnapshot &s) {
    if (chatTyping() || C.seen == -1 || s.chatTotal != C.seen) return true;
    double t = now();
    for (int i = 0; i < C.count; i++)
        if (t - C.lines[i].born < kShow + kFade) return true;
    return false;
}

void chatDraw(const OvSnapshot &s, bool overlayOpen) {
    double t = now();
    takeIn(s, t);
    testLine(s, t);
    if (!s.inLobby && chatTyping()) closeBox();
    if (overlayOpen) {
        if (chatTyping()) closeBox();
        return;
    }
    const float fs = S(22), x = S(28);
    const float baseY = ImGui::GetIO().DisplaySize.y - S(150);
    bool typing = chatTyping();
    if (typing) inputBox(x, baseY, fs);
    drawLines(x, baseY, fs, t, typing);
    if (typing) {
        ImDrawList *fg = ImGui::GetForegroundDrawList();
        const ImU32 paper = IM_COL32(236, 232, 214, 255), ink = IM_COL32(20, 18, 12, 255);
        float w = prompt(fg, ImVec2(x, baseY + S(48)), OvKey_GamepadFaceDown, "SEND", S(24), paper, ink, paper);
        prompt(fg, ImVec2(x + w + S(18), baseY + S(48)), OvKey_GamepadFaceRight, "CANCEL", S(24), paper, ink, paper);
    }
}

void chatTestReset() {
    C = ChatState{};
    SDL_AtomicSet(&gTyping, 0);
    SDL_AtomicSet(&gFocus, 0);
}

int chatKeptCount() { return C.count; }
const char *chatKeptWho(int i) { return i >= 0 && i < C.count ? C.lines[i].who : nullptr; }
const char *chatKeptText(int i) { return i >= 0 && i < C.count ? C.lines[i].text : nullptr; }
int chatKeptSlot(int i) { return i >= 0 && i < C.count ? C.lines[i].slot : -2; }

}  // namespace ov
