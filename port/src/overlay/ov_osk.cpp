// The on-screen keyboard (see ov_osk.h): layouts, filter, editing on whole
// UTF-8 characters, the modal popup with its text panel, keys and pad prompts.
#include "overlay/ov_osk_internal.h"
#include "overlay/ov_glyphs.h"
#include "overlay/ov_imgui.h"
#include "overlay/ov_kit.h"
#include "overlay/ov_theme.h"
#include "overlay/ov_utf8.h"
#include <imgui_internal.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

namespace ov {
namespace osk {
namespace {

// The one keyboard, shared by all fields. oskField sets wantOpen and its item id, oskDraw turns
// that into an open popup, the keys edit text and cur, and close leaves a result that the field
// with the same id collects on a later call. cur is a byte offset into text and has to sit on a
// character boundary.
State K;
// Kept outside K, because it is set before any field has claimed the keyboard. The next oskField
// call that finds no keyboard up uses it.
bool gOpenNext;
bool gNoActivation;  // the next field's activation came from code, not from the player

// A null label marks a character key, which drawKey draws round with its code as the caption. Each
// byte becomes one key, so chars has to be ASCII.
void addRun(std::vector<Key> &row, const char *chars) {
    for (const char *c = chars; *c; c++) row.push_back(Key{nullptr, (unsigned char)*c, 1});
}

// True for bytes of the form 10xxxxxx, which never start a character. In "é" (C3 A9) it is false
// for C3 and true for A9.
bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// UTF-8 of a code point below 0x10000; 0 bytes for what the text cannot hold.
int encode(unsigned code, char out[3]) {
    if (code < 0x80) {
        out[0] = (char)code;
        return 1;
    }
    if (code < 0x800) {
        // Five bits go into the first byte and six into the second: U+00E9 gives C0 | 03 = C3 and
        // 80 | 29 = A9.
        out[0] = (char)(0xC0 | (code >> 6));
        out[1] = (char)(0x80 | (code & 0x3F));
        return 2;
    }
    // Lone surrogate halves would make the text invalid UTF-8.
    if (code > 0xFFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    // Four, six and six bits: U+20AC gives E2 82 AC.
    out[0] = (char)(0xE0 | (code >> 12));
    out[1] = (char)(0x80 | ((code >> 6) & 0x3F));
    out[2] = (char)(0x80 | (code & 0x3F));
    return 3;
}

}  // namespace

// Widths are in key units and the rows of a page are meant to add up alike: 11 on the letters page
// (its third row has 10 and is centred), 10 on the symbols page and 3 on the pad. Keys the filter
// refuses stay in the layout and are only drawn faded, so the grid keeps its shape.
Layout layout(Mode m, int filter) {
    Layout L;
    bool hostPort = filter == OSK_HOSTPORT;
    if (m == M_LETTERS) {
        L.resize(5);
        addRun(L[0], "1234567890-");
        addRun(L[1], "qwertyuiop/");
        addRun(L[2], "asdfghjkl:");
        L[3].push_back(Key{"SHIFT", K_SHIFT, 1.5f});
        addRun(L[3], "zxcvbnm.");
        L[3].push_back(Key{"DEL", K_BS, 1.5f});
        // An address needs no symbols page, so this place leads to the number pad instead.
        L[4].push_back(hostPort ? Key{"123", K_PAD, 2} : Key{"#+=", K_SYM, 2});
        L[4].push_back(Key{"PASTE", K_PASTE, 2});
        L[4].push_back(Key{"SPACE", ' ', 5});
        L[4].push_back(Key{"DONE", K_DONE, 2});
    } else if (m == M_SYMBOLS) {
        L.resize(5);
        addRun(L[0], "1234567890");
        addRun(L[1], "!@#$%^&*()");
        addRun(L[2], "-_=+[]{};:");
        addRun(L[3], "'\",./?<>\\");
        L[3].push_back(Key{"DEL", K_BS, 1});
        L[4].push_back(Key{"ABC", K_ABC, 2});
        L[4].push_back(Key{"PASTE", K_PASTE, 2});
        L[4].push_back(Key{"SPACE", ' ', 4});
        L[4].push_back(Key{"DONE", K_DONE, 2});
    } else {
        L.resize(5);
        addRun(L[0], "123");
        addRun(L[1], "456");
        addRun(L[2], "789");
        addRun(L[3], hostPort ? ":0." : "-0.");
        // Four keys of 0.75 fill the same 3 units as three keys of 1.
        float w = hostPort ? 0.75f : 1.0f;
        // Only the host and port pad has a way to the letters; a number field starts on the pad
        // and stays there.
        if (hostPort) L[4].push_back(Key{"ABC", K_ABC, w});
        L[4].push_back(Key{"PASTE", K_PASTE, w});
        L[4].push_back(Key{"DEL", K_BS, w});
        L[4].push_back(Key{"DONE", K_DONE, w});
    }
    return L;
}

bool allowed(unsigned c, int filter) {
    // Control characters and DEL are refused under every filter, the default one included.
    if (c < 32 || c == 127) return false;
    switch (filter) {
    // A name takes everything printable but the space, so symbols and accented letters pass.
    case OSK_NAME: return c != ' ';
    case OSK_HOSTPORT:
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '.' || c == ':' || c == '[' || c == ']';
    case OSK_NUMBER: return (c >= '0' && c <= '9') || c == '-' || c == '.';
    default: return true;
    }
}

// Codes from 0 up are characters and go through the filter; the negative ones are commands. Of
// those only the symbols key depends on the filter.
bool keyOk(const Key &k, int filter) {
    if (k.code >= 0) return allowed((unsigned)k.code, filter);
    if (k.code == K_SYM) return filter == OSK_ANY || filter == OSK_NAME;
    return true;
}

namespace {
void holdDim(bool on);
}  // namespace

State &state() { return K; }
void reset() {
    // A keyboard dropped while up gives the theme's dimming back too.
    if (ImGui::GetCurrentContext()) holdDim(false);
    // Text and any uncollected result go with it, so the field that opened the keyboard gets no
    // answer.
    K = State{};
    gOpenNext = false;
}

// The single way into the text for keys, typed characters and pasted ones. A character goes in
// whole or not at all.
void typeChar(unsigned code) {
    if (!allowed(code, K.filter)) return;
    char b[3];
    int n = encode(code, b);
    // The limit is in bytes, with one kept for the terminator. With cap 24 and 22 bytes held, "é"
    // would make 24, more than 23, and is refused, while "e" still fits.
    if (n == 0 || (int)K.text.size() + n > K.cap - 1) return;
    // An offset outside the text is moved to its end, since insert would throw on a position past
    // it.
    if (K.cur < 0 || K.cur > (int)K.text.size()) K.cur = (int)K.text.size();
    K.text.insert((size_t)K.cur, b, (size_t)n);
    K.cur += n;
}

// Moves by whole characters. In "aé" (3 bytes) a step left from 3 lands on the continuation byte
// at 2 and goes on to 1. At either end it does nothing.
void cursor(int dir) {
    int n = (int)K.text.size();
    if (dir < 0) {
        if (K.cur <= 0) return;
        K.cur--;
        while (K.cur > 0 && continuation((unsigned char)K.text[(size_t)K.cur])) K.cur--;
    } else {
        if (K.cur >= n) return;
        K.cur++;
        while (K.cur < n && continuation((unsigned char)K.text[(size_t)K.cur])) K.cur++;
    }
}

// cursor(-1) finds where the previous character starts, so all its bytes go at once; for "é" that
// is two.
void backspace() {
    if (K.cur <= 0) return;
    int end = K.cur;
    cursor(-1);
    K.text.erase((size_t)K.cur, (size_t)(end - K.cur));
}

void pasteText(const char *s) {
    if (!s) return;
    const unsigned char *p = (const unsigned char *)s;
    while (*p) {
        unsigned c = ovUtf8Next(p);
        // Dropping the carriage return makes a Windows line end one space, not two. Characters
        // above U+FFFF are skipped, as encode has no form for them.
        if (c == '\r' || c > 0xFFFF) continue;
        // Done before typeChar, which would refuse both as control characters. Under the name
        // filter the resulting space is refused as well, so the words join up.
        if (c == '\t' || c == '\n') c = ' ';
        // A refused character does not end the paste: with one byte free, "é" is passed over and a
        // later "a" still goes in.
        typeChar(c);
    }
}

// The clipboard may have no text and give null, which pasteText accepts.
void paste() { pasteText(ImGui::GetClipboardText()); }

void setMode(Mode m) {
    // The focused key belongs to the old page, whose keys have other ids, so the new page has to
    // place the focus again. Staying on the same page leaves it where it is.
    if (m != K.mode) K.focusFirst = true;
    K.mode = m;
}

// Only records the outcome. id and text stay for the field to collect, and oskDraw closes the
// popup itself.
void close(int result) {
    K.result = result;
    K.open = false;
}

void press(const Key &k) {
    if (k.code >= 0) {
        // Faded keys can still be focused and pressed; this is where the press is dropped.
        if (!keyOk(k, K.filter)) return;
        unsigned c = (unsigned)k.code;
        // Only a letter uses up the shift: after SHIFT, a "1" types 1 and the shift still waits
        // for the next letter.
        if (K.shift && c >= 'a' && c <= 'z') {
            c = c - 'a' + 'A';
            K.shift = false;  // one-shot
        }
        typeChar(c);
        return;
    }
    switch (k.code) {
    case K_SHIFT: K.shift = !K.shift; break;
    case K_SYM:
        if (K.filter == OSK_ANY || K.filter == OSK_NAME) {
            setMode(M_SYMBOLS);
            // The symbols page has no shift key to show or release a pending shift.
            K.shift = false;
        }
        break;
    case K_BS: backspace(); break;
    case K_DONE: close(R_DONE); break;
    case K_ABC: setMode(M_LETTERS); break;
    case K_PAD: setMode(M_PAD); break;
    case K_PASTE: paste(); break;
    default: break;
    }
}

// --- Drawing --------------------------------------------------------------------------------
namespace {

// Both helpers fall back, type() to ui() and ui() to ImGui's current font, so the keyboard can
// draw before the theme's fonts are loaded.
ImFont *ui() { return fontUi ? fontUi : ImGui::GetFont(); }
ImFont *type() { return fontType ? fontType : ui(); }
const ImU32 kRimFocused = IM_COL32(120, 16, 16, 255);
const ImU32 kFaceDone = IM_COL32(230, 200, 190, 255);
const ImU32 kFaceHovered = IM_COL32(236, 228, 200, 255);
const ImU32 kFaceIdle = IM_COL32(244, 240, 226, 255);

// 1.86 reads the modal dimming colour when it renders the frame, after a
// push around the popup would have been popped: the keyboard holds its
// colour in the style while it is up and gives the theme's back after.
const ImVec4 kDim(0.02f, 0.03f, 0.02f, 0.72f);
ImVec4 sThemeDim;
bool sDimHeld;
void holdDim(bool on) {
    ImVec4 &c = ImGui::GetStyle().Colors[ImGuiCol_ModalWindowDimBg];
    if (on) {
        // The theme's colour is saved on the first call only. oskDraw calls this each frame, and a
        // second save would store the keyboard's own colour as the theme's.
        if (!sDimHeld) sThemeDim = c;
        sDimHeld = true;
        c = kDim;
    } else if (sDimHeld) {
        c = sThemeDim;
        sDimHeld = false;
    }
}

// Mirrors the page keys of layout: host and port switches between letters and pad, text and names
// between letters and symbols, and a number field stays on its pad.
void nextMode() {
    bool hostPort = K.filter == OSK_HOSTPORT;
    if (K.mode == M_LETTERS) setMode(hostPort ? M_PAD : M_SYMBOLS);
    else if (K.mode == M_SYMBOLS) setMode(M_LETTERS);
    else if (hostPort) setMode(M_LETTERS);
}

// Typed characters first (Ctrl+V arrives as 0x16), then the key table.
void handleInput() {
    ImGuiIO &io = ImGui::GetIO();
    for (int i = 0; i < io.InputQueueCharacters.Size; i++) {
        unsigned c = io.InputQueueCharacters[i];
        if (c == 0x16) paste();
        else if (c > 31) typeChar(c);
    }
    io.InputQueueCharacters.resize(0);  // no widget behind sees them

    if (ovAdKeyPressed(OvKey_Backspace, true)) backspace();
    // Deletes forwards by stepping over the next character and removing it backwards. Without the
    // test for the end, cursor(1) would not move there and backspace would take the character
    // before the cursor.
    if (ovAdKeyPressed(OvKey_Delete, true) && K.cur < (int)K.text.size()) {
        cursor(1);
        backspace();
    }
    if (ovAdKeyPressed(OvKey_Home, true)) K.cur = 0;
    if (ovAdKeyPressed(OvKey_End, true)) K.cur = (int)K.text.size();
    if (ovAdKeyPressed(OvKey_V, true) && ovAdModDown(OvMod_Ctrl)) paste();
    if (ovAdKeyPressed(OvKey_GamepadFaceLeft, true)) backspace();
    if (ovAdKeyPressed(OvKey_GamepadFaceUp, true)) typeChar(' ');
    if (ovAdKeyPressed(OvKey_GamepadL1, true)) cursor(-1);
    if (ovAdKeyPressed(OvKey_GamepadR1, true)) cursor(1);
    // The pad page has no letters, so the shift is left alone there.
    if (ovAdKeyPressed(OvKey_GamepadL2, false) && K.mode != M_PAD) K.shift = !K.shift;
    if (ovAdKeyPressed(OvKey_GamepadR2, false)) nextMode();
    // DONE is tested first and wins when a back key goes down in the same frame.
    if (ovAdKeyPressed(OvKey_GamepadStart, false) || ovAdKeyPressed(OvKey_Enter, false) ||
        ovAdKeyPressed(OvKey_KeypadEnter, false))
        close(R_DONE);
    else if (ovAdKeyPressed(OvKey_GamepadFaceRight, false) || ovAdKeyPressed(OvKey_Escape, false))
        close(R_BACK);
}

void drawTextPanel(ImDrawList *dl, ImVec2 disp) {
    float pw = fminf(0.8f * disp.x, S(1300)), fs = S(44), ph = S(154);
    float x = (disp.x - pw) / 2, y = 0.22f * disp.y - ph / 2;
    dl->AddRectFilled(ImVec2(x + S(10), y + S(12)), ImVec2(x + pw + S(10), y + ph + S(12)), IM_COL32(0, 0, 0, 110));
    dl->AddRectFilled(ImVec2(x, y), ImVec2(x + pw, y + ph), PAPER_LT);
    dl->AddRect(ImVec2(x, y), ImVec2(x + pw, y + ph), PAPER_EDGE, 0, 0, S(2));
    dl->AddLine(ImVec2(x + S(24), y + S(44)), ImVec2(x + pw - S(24), y + S(44)), GOLD, S(2));
    const char *heading = K.label.c_str();
    ImVec2 hs = ui()->CalcTextSizeA(S(20), FLT_MAX, 0, heading);
    dl->AddText(ui(), S(20), ImVec2(x + (pw - hs.x) / 2, y + S(14)), INK_DIM, heading);

    float ty = y + S(56);
    // Keeps a text wider than the panel inside it, as its start is placed left of the panel's
    // edge.
    dl->PushClipRect(ImVec2(x + S(30), y), ImVec2(x + pw - S(30), y + ph), true);
    float cx;
    if (K.text.empty()) {
        const char *hint = K.mode == M_PAD ? "type a number" : "type here";
        ImVec2 ts = type()->CalcTextSizeA(0.7f * fs, FLT_MAX, 0, hint);
        dl->AddText(type(), 0.7f * fs, ImVec2(x + (pw - ts.x) / 2, ty + (fs - ts.y) / 2), alpha(INK_DIM, 0.6f), hint);
        cx = x + pw / 2;
    } else {
        const char *t = K.text.c_str();
        float tw = type()->CalcTextSizeA(fs, FLT_MAX, 0, t).x;
        // Centred while it fits, otherwise aligned so that it ends 40 units before the right edge.
        // In a panel 1300 wide the limit is 1220; a text of 1500 starts 240 left of the panel and
        // its beginning is clipped.
        float tx = tw <= pw - S(80) ? x + (pw - tw) / 2 : x + pw - S(40) - tw;  // the end stays visible
        dl->AddText(type(), fs, ImVec2(tx, ty), INK, t);
        // Measures just the bytes before the cursor, which is why cur has to lie on a character
        // boundary.
        cx = tx + type()->CalcTextSizeA(fs, FLT_MAX, 0, t, t + K.cur).x;
    }
    double now = ImGui::GetTime();
    // The cursor shows for the first 0.6 of every second.
    if (now - floor(now) < 0.6)
        dl->AddRectFilled(ImVec2(cx + S(1), ty + S(4)), ImVec2(cx + S(5), ty + fs - S(2)), STAMP);
    dl->PopClipRect();

    char counter[32];
    // Counts bytes, as typeChar does, so "é" adds 2.
    snprintf(counter, sizeof counter, "%d / %d", (int)K.text.size(), K.cap - 1);
    ImVec2 cs = ui()->CalcTextSizeA(S(16), FLT_MAX, 0, counter);
    dl->AddText(ui(), S(16), ImVec2(x + pw - S(20) - cs.x, y + ph - S(10) - cs.y), INK_DIM, counter);
}

void drawKey(ImDrawList *dl, const Key &k, ImVec2 a, ImVec2 b, bool focused, bool hovered, bool usable) {
    bool labelled = k.label != nullptr;
    ImU32 face = kFaceIdle, rim = INK, caption;
    ImU32 idleCaption = (!labelled || k.code == ' ') ? INK : INK_DIM;
    if (!usable) idleCaption = alpha(INK, 0.3f);
    // The first match sets the colours: focus, then a pending shift, then DONE, then the mouse. A
    // key refused by the filter changes only its caption, and a focused one keeps its red face.
    if (focused) {
        face = STAMP;
        rim = kRimFocused;
        caption = usable ? PAPER_LT : alpha(INK, 0.3f);
    } else if (k.code == K_SHIFT && K.shift) {
        face = GOLD;
        caption = INK_DIM;
    } else if (k.code == K_DONE) {
        face = kFaceDone;
        caption = INK_DIM;
    } else if (hovered) {
        face = kFaceHovered;
        caption = idleCaption;
    } else {
        caption = idleCaption;
    }
    const ImU32 shadow = IM_COL32(0, 0, 0, 70), ring = alpha(STAMP, 0.5f);
    ImVec2 sh(S(2), S(3));
    // Character keys are circles as wide as the smaller side of their cell; labelled keys below
    // are pills with ends of half their height. In both the rim is the full shape with the face
    // painted 3 units smaller on top.
    if (!labelled) {
        float r = fminf(b.x - a.x, b.y - a.y) / 2;
        ImVec2 c((a.x + b.x) / 2, (a.y + b.y) / 2);
        dl->AddCircleFilled(ImVec2(c.x + sh.x, c.y + sh.y), r, shadow, 32);
        dl->AddCircleFilled(c, r, rim, 32);
        dl->AddCircleFilled(c, r - S(3), face, 32);
        if (focused) dl->AddCircle(c, r + S(4), ring, 32, S(2));
        char s[2] = {(char)k.code, 0};
        // Shows what press will type, so the letters turn to capitals while the shift is pending.
        if (K.shift && s[0] >= 'a' && s[0] <= 'z') s[0] = (char)(s[0] - 'a' + 'A');
        ImVec2 ts = type()->CalcTextSizeA(S(28), FLT_MAX, 0, s);
        dl->AddText(type(), S(28), ImVec2(c.x - ts.x / 2, c.y - ts.y / 2), caption, s);
        return;
    }
    float rr = (b.y - a.y) / 2, in = S(3), out = S(4);
    dl->AddRectFilled(ImVec2(a.x + sh.x, a.y + sh.y), ImVec2(b.x + sh.x, b.y + sh.y), shadow, rr);
    dl->AddRectFilled(a, b, rim, rr);
    dl->AddRectFilled(ImVec2(a.x + in, a.y + in), ImVec2(b.x - in, b.y - in), face, rr - in);
    if (focused) dl->AddRect(ImVec2(a.x - out, a.y - out), ImVec2(b.x + out, b.y + out), ring, rr + out, 0, S(2));
    ImVec2 ts = ui()->CalcTextSizeA(S(19), FLT_MAX, 0, k.label);
    dl->AddText(ui(), S(19), ImVec2((a.x + b.x - ts.x) / 2, (a.y + b.y - ts.y) / 2), caption, k.label);
}

struct PromptItem {
    ImGuiKey key;
    const char *label;
};
const PromptItem kPrompts[] = {
    {OvKey_GamepadFaceDown, "TYPE"},  {OvKey_GamepadFaceLeft, "DELETE"}, {OvKey_GamepadFaceUp, "SPACE"},
    {OvKey_GamepadL2, "SHIFT"},       {OvKey_GamepadR2, "SYMBOLS"},      {OvKey_GamepadStart, "DONE"},
    {OvKey_GamepadFaceRight, "BACK"},
};

// Returns the row's width. drawPrompts first passes a null draw list just to measure, then calls
// it again with the real one.
float promptRow(ImDrawList *dl, ImVec2 pos, float gh) {
    float x = pos.x;
    for (size_t i = 0; i < sizeof kPrompts / sizeof kPrompts[0]; i++) {
        if (i > 0) x += S(24);
        x += prompt(dl, ImVec2(x, pos.y), kPrompts[i].key, kPrompts[i].label, gh, 0, 0, 0);
    }
    return x - pos.x;
}

void drawPrompts(ImDrawList *dl, float x0, float pw, float py) {
    if (padFamily() == PadFamily::Keyboard) {
        dl->AddText(ui(), S(19), ImVec2(x0 + S(30), py + S(4)), INK_DIM,
                    "TYPE ON THE KEYBOARD  -  ENTER: DONE  -  ESC: BACK");
        return;
    }
    float band = S(30), gh = band;
    float width = promptRow(nullptr, ImVec2(0, 0), gh);
    // The gaps between the prompts do not shrink with the glyphs: in a
    // narrow panel one step may not be enough.
    for (int step = 0; step < 4 && width > pw - S(40); step++) {
        // If the prompts shrink in step with gh, 900 wide with 144 of gaps and a target of 600
        // gives 648 after one step and about 611 after two. It stops after four, even if the row
        // is still slightly over.
        gh = gh * (pw - S(40)) / width;
        width = promptRow(nullptr, ImVec2(0, 0), gh);
    }
    promptRow(dl, ImVec2(x0 + (pw - width) / 2, py + (band - gh) / 2), gh);
}

// The key panel, its keys and the prompt row; no key is drawn once one closed the keyboard.
void drawKeys(ImDrawList *dl, ImVec2 disp, float t) {
    Layout L = layout(K.mode, K.filter);
    float units = 0;
    for (auto &row : L) {
        float w = 0;
        for (const Key &k : row) w += k.w;
        units = fmaxf(units, w);
    }
    int rows = (int)L.size();
    // Keys are 70 units high unless the screen is low. At 1080 pixels and a scale of 1, (453.6 -
    // 90) / 5 is 72.7, so 70 holds.
    float kh = fminf(S(70), (0.42f * disp.y - S(90)) / rows), gap = S(10);
    // Width of one key unit. On a 1920 by 1080 screen at scale 1 the letters page could have 1240
    // / 11 = 112.7, but 1.2 times the key height caps it at 84.
    float ku = K.mode == M_PAD ? 1.6f * kh : fminf((fminf(0.86f * disp.x, S(1300)) - S(60)) / units, 1.2f * kh);
    // Never wider than the window (the scale stops at 0.5): the prompt row
    // is centred on the panel and would leave the window with it.
    float pw = fminf(fmaxf(units * ku + 2 * gap + S(60), S(900)), fmaxf(disp.x - S(32), 1));
    float ph = rows * (kh + gap) + S(100);
    // The panel slides up its last 30 units as t goes from 0 to 1.
    float x0 = (disp.x - pw) / 2, y0 = disp.y - ph - S(24) + (1 - t) * S(30);
    dl->AddRectFilled(ImVec2(x0 + S(10), y0 + S(12)), ImVec2(x0 + pw + S(10), y0 + ph + S(12)), IM_COL32(0, 0, 0, 110));
    dl->AddRectFilled(ImVec2(x0, y0), ImVec2(x0 + pw, y0 + ph), PAPER);
    dl->AddRect(ImVec2(x0, y0), ImVec2(x0 + pw, y0 + ph), PAPER_EDGE, 0, 0, S(2));

    // On letters and symbols the focus starts below the digits, on "q" or "!"; on the pad it
    // starts on "1".
    int firstRow = K.mode == M_PAD ? 0 : 1;
    // Gives each page its own ids, so a key does not inherit focus or a held press from the key in
    // the same place on the page before.
    ImGui::PushID((int)K.mode);
    // Both loops test K.open, because press may have closed the keyboard halfway through.
    for (int r = 0; r < rows && K.open; r++) {
        float rowW = 0;
        for (const Key &k : L[(size_t)r]) rowW += k.w;
        float x = x0 + (pw - rowW * ku) / 2, y = y0 + S(30) + r * (kh + gap);
        for (int c = 0; c < (int)L[(size_t)r].size() && K.open; c++) {
            // Refers to the local layout built above. A press that changes the page leaves it
            // valid, and the new page appears on the next frame.
            const Key &k = L[(size_t)r][(size_t)c];
            ImVec2 a(x + gap / 2, y), b(x + ku * k.w - gap / 2, y + kh);
            x += ku * k.w;
            // Unique as long as a row has fewer than 64 keys.
            ImGui::PushID(r * 64 + c);
            ImGui::SetCursorScreenPos(a);
            if (K.focusFirst && r == firstRow && c == 0) {
                ImGui::SetKeyboardFocusHere();
                ovAdShowNavCursor();
                K.focusFirst = false;
            }
            // 1.86 keeps invisible buttons reachable by navigation already.
            bool pressed = ImGui::InvisibleButton("k", ImVec2(fmaxf(b.x - a.x, 1), fmaxf(b.y - a.y, 1)));
            bool focused = ImGui::IsItemFocused() && ovAdNavCursorVisible();
            drawKey(dl, k, a, b, focused, ImGui::IsItemHovered(), keyOk(k, K.filter));
            ImGui::PopID();
            // Acts after the key is drawn and its id popped, so the id stack stays balanced when
            // the loops end early.
            if (pressed) press(k);
        }
    }
    ImGui::PopID();
    if (K.open) drawPrompts(dl, x0, pw, y0 + ph - S(50));
}

}  // namespace
}  // namespace osk

using namespace osk;

// Call it right after the text input, since it reads the last item's id and state. It returns true
// once, on the call that hands over a text ended with DONE.
bool oskField(const char *label, char *buf, int cap, OskFilter filter) {
    ImGuiID id = ImGui::GetItemID();
    bool pad = padFamily() != PadFamily::Keyboard;
    bool trigger = pad && ImGui::IsItemFocused() && ovAdKeyPressed(OvKey_GamepadFaceDown, false);
    if (K.open || K.wantOpen) {
        // While a keyboard is up or about to open, every field gets false. Its own field also
        // stamps the frame, which oskSweep reads as proof that the field still exists.
        if (K.id == id) K.fieldFrame = ImGui::GetFrameCount();
        return false;
    }
    bool activated = ImGui::IsItemActivated() && !gNoActivation;
    gNoActivation = false;
    // On a real keyboard an activated field stays an ordinary text input; only a pad or
    // oskOpenNext brings this one up.
    if (trigger || (activated && pad) || gOpenNext) {
        gOpenNext = false;
        ImGui::ClearActiveID();  // the text input stops taking keys
        K = State{};
        K.wantOpen = true;
        K.id = id;
        K.label = label && label[0] ? label : "TEXT";
        // At least 2, so that there is room for one byte besides the terminator.
        K.cap = cap > 2 ? cap : 2;
        if (buf) {
            // Read no further than the field's own size, and cut on a character boundary.
            size_t n = strnlen(buf, cap > 0 ? (size_t)cap : 0);
            // The text is shorter than n only when buf has no terminator. For a 4-byte field
            // filled by "abé", keep starts at 3, finds the second byte of "é" there and drops to
            // 2, which gives "ab".
            size_t keep = n < (size_t)K.cap - 1 ? n : (size_t)K.cap - 1;
            while (keep > 0 && keep < n && continuation((unsigned char)buf[keep])) keep--;
            K.text.assign(buf, keep);
        }
        K.filter = (int)filter;
        K.mode = filter == OSK_HOSTPORT || filter == OSK_NUMBER ? M_PAD : M_LETTERS;
        K.cur = (int)K.text.size();
        K.tOpen = ImGui::GetTime();
        K.focusFirst = true;
        // Stamped at once, or oskSweep would drop the request in this same frame.
        K.fieldFrame = ImGui::GetFrameCount();
        return false;
    }
    // Clearing result and id hands the outcome over once. The text is written back for either
    // outcome; the return value alone tells DONE from BACK.
    if (K.id == id && K.result != R_NONE) {
        int r = K.result;
        K.result = R_NONE;
        K.id = 0;
        // The field's own size bounds the write-back (the keyboard holds at
        // least one byte even for a one-byte field).
        if (buf && cap > 0) {
            size_t n = K.text.size() < (size_t)cap - 1 ? K.text.size() : (size_t)cap - 1;
            memcpy(buf, K.text.data(), n);
            buf[n] = 0;
        }
        return r == R_DONE;
    }
    return false;
}

// Run by oskDraw before anything else, so a frame's fields have to be called before oskDraw: an
// owner that has not been seen in this frame counts as gone.
void oskSweep() {
    if (!(K.open || K.wantOpen) || K.fieldFrame == ImGui::GetFrameCount()) return;
    // Its field is gone (the page changed, the box closed): nothing could
    // take the text, and an open keyboard would hold the input for nothing.
    if (K.open) {
        ImVector<ImGuiPopupData> &stack = ImGui::GetCurrentContext()->OpenPopupStack;
        for (int i = 0; i < stack.Size; i++)
            if (stack[i].PopupId == K.popupId) {
                // Closes the keyboard's popup and any opened on top of it, leaving those below
                // open. false keeps ImGui from moving the focus back to the window underneath.
                ImGui::ClosePopupToLevel(i, false);
                break;
            }
    }
    reset();
}

void oskDraw() {
    oskSweep();
    // The popup is opened here and not in oskField, because its id depends on the current window
    // and id stack, and BeginPopupModal below has to arrive at the same one.
    if (K.wantOpen) {
        K.open = true;
        K.wantOpen = false;
        K.popupId = ImGui::GetID("##ov_osk");
        ImGui::OpenPopup(K.popupId);
    }
    if (!K.open) return;
    ImVec2 disp = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(disp);
    holdDim(true);
    bool shown = ImGui::BeginPopupModal("##ov_osk", nullptr,
                                        ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                            ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                            ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBackground |
                                            ImGuiWindowFlags_NoSavedSettings);
    if (!shown) {
        // Closed from outside: the edit is abandoned.
        holdDim(false);
        K.open = false;
        // A result already set is kept; otherwise the field learns of the closing as BACK on its
        // next call.
        if (K.result == R_NONE) K.result = R_BACK;
        return;
    }
    // Runs from 0 to 1 over 0.15 seconds after opening; at 0.075 the key panel is still 15 units
    // low.
    float t = fminf((float)((ImGui::GetTime() - K.tOpen) / 0.15), 1.0f);
    // Comes before the drawing, so an edit shows in the same frame. It may also close the
    // keyboard, hence the test before drawKeys.
    handleInput();
    ImDrawList *dl = ImGui::GetWindowDrawList();
    drawTextPanel(dl, disp);
    if (K.open) drawKeys(dl, disp, t);
    // CloseCurrentPopup works only between the popup's begin and end. The dimming goes back in the
    // same step, as no later frame would reach it with the keyboard closed.
    if (!K.open) {
        ImGui::CloseCurrentPopup();
        holdDim(false);
    }
    ImGui::EndPopup();
}

bool oskOpen() { return K.open || K.wantOpen; }
// For code that wants the next field to open without a press. It stays set until an oskField call
// uses it or reset clears it.
void oskOpenNext() { gOpenNext = true; }
// Makes the next oskField call that finds no keyboard up ignore its item's activation, so focus
// set by code does not open the keyboard. A press of the pad's button on the focused field still
// does.
void oskNotActivatedByPlayer() { gNoActivation = true; }

}  // namespace ov
