// The menu on-screen keyboard: a four-row character grid with a row of wide
// keys, driven by a console pad (buttons, D-pad and a repeating stick), by
// text typed on the PC keyboard and by the mouse.
#include "port_osk.h"

#include "port_console.h"
#include "port_input.h"
#include "port_joy.h"
#include "snd.h"
#include "game/core/frametiming.h"
#include "game/core/viewport.h"
#include "game/menu/text.h"
#include "game/player/player.h"

#include <stdio.h>
#include <string.h>

namespace {

#define OSK_TITLE_MAX 47
#define OSK_TEXT_MAX 63
#define OSK_ROWS 5
#define OSK_COLS 10
// Index of the wide-key row, the last of the five. Rows 0 to 3 index kKeys, so code has to test
// for this row before it reads kKeys[s.row].
#define OSK_WIDE_ROW 4
#define OSK_PANEL_W 200
#define OSK_PANEL_H 90
#define OSK_KEY_W 20
#define OSK_KEY_H 11
#define OSK_KEYS_TOP 32
#define OSK_TEXT_BOX_W 192
// Deflection up to 18 counts as centred; from 70 on the repeat runs at its fastest.
#define OSK_STICK_DEAD 18
#define OSK_STICK_FULL 70
// Seconds: the wait after a first step, then the slowest repeat and what a full push takes off it,
// down to 0.24 - 0.17 = 0.07.
#define OSK_REPEAT_FIRST 0.34f
#define OSK_REPEAT_SLOW 0.24f
#define OSK_REPEAT_SPAN 0.17f

#define SND_MOVE 18
#define SND_CANCEL 118
#define SND_ACCEPT 199

#define BTN_A 0x8000
#define BTN_B 0x4000
#define BTN_Z 0x2000
#define BTN_START 0x1000
#define BTN_DU 0x0800
#define BTN_DD 0x0400
#define BTN_DL 0x0200
#define BTN_DR 0x0100
#define BTN_CU 0x0008
#define BTN_CD 0x0004
#define BTN_CL 0x0002
#define BTN_CR 0x0001

enum { DIR_NONE = 0, DIR_RIGHT = 1, DIR_LEFT = 2, DIR_DOWN = 3, DIR_UP = 4 };
enum { WIDE_DEL = 0, WIDE_CAPS, WIDE_SPACE, WIDE_BACK, WIDE_OK };

const char *const kKeys[4] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL-", "ZXCVBNM.!?"};
// Left grid column of each wide key, which covers two columns. While the wide row is highlighted,
// s.col holds one of these values.
const int kWideCol[5] = {0, 2, 4, 6, 8};
const char *const kWideLabel[5] = {"DEL", "CAPS", "SPACE", "BACK", "OK"};

struct Osk {
    bool open;
    // False until the accept and cancel buttons have been seen released, so one still held from
    // before the opening does nothing.
    bool armed;
    // Zero while undecided; the tick's stages test it and stop once it is set.
    int answer;
    PortOskCharFilter allow;
    int pad;
    int allowEmpty;
    char title[OSK_TITLE_MAX + 1];
    char text[OSK_TEXT_MAX + 1];
    int maxLen;
    int row, col;
    int caps;
    int stickDir;
    float stickWait;
    int mouseX, mouseY;
};
Osk s;

void playSound(int id) { sndPlaySfx(g_sfxBankPtr, id, nullptr); }

int wideKey(int col) { return col / 2; }

// Leaves the text as it is when it is full or the character is refused. '<' is refused too;
// portOskDraw puts that character in front of text it has cut. The caller's filter is asked last,
// so it sees only printable ASCII.
void append(int c) {
    int len = (int)strlen(s.text);
    if (len >= s.maxLen || c < 32 || c > 126 || c == '<') return;
    if (s.allow && !s.allow(c)) return;
    s.text[len] = (char)c;
    s.text[len + 1] = 0;
}

void removeLast(void) {
    int len = (int)strlen(s.text);
    if (len > 0) s.text[len - 1] = 0;
}

bool blank(void) {
    for (const char *p = s.text; *p; p++)
        if (*p != ' ') return false;
    return true;
}

void cancel(void) {
    s.answer = PORT_OSK_CANCELLED;
    playSound(SND_CANCEL);
}

// Acts on the highlighted key, whichever device chose it. Only letters follow caps; digits and
// signs have one form. BACK cancels the whole entry, while DEL removes a character. OK on blank
// text does nothing, not even a sound, unless allowEmpty is set.
void press(void) {
    if (s.row < OSK_WIDE_ROW) {
        int c = kKeys[s.row][s.col];
        if (!s.caps && c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
        append(c);
        playSound(SND_MOVE);
        return;
    }
    switch (wideKey(s.col)) {
    case WIDE_DEL:
        removeLast();
        break;
    case WIDE_CAPS:
        s.caps = !s.caps;
        break;
    case WIDE_SPACE:
        append(' ');
        break;
    case WIDE_BACK:
        cancel();
        return;
    case WIDE_OK:
        if (!s.allowEmpty && blank()) return;
        s.answer = PORT_OSK_ACCEPTED;
        playSound(SND_ACCEPT);
        return;
    }
    playSound(SND_MOVE);
}

// Moves wrap at the edges. Adding 4 modulo 5 is a step back that never goes negative: up from row
// 0 gives (0 + 4) % 5 = 4. Entering the wide row snaps the column to the key's left one, so 7
// becomes 6 (BACK), and it stays 6 when the highlight leaves that row.
void step(int dir) {
    switch (dir) {
    case DIR_RIGHT:
        s.col = s.row == OSK_WIDE_ROW ? kWideCol[(wideKey(s.col) + 1) % 5] : (s.col + 1) % OSK_COLS;
        break;
    case DIR_LEFT:
        s.col = s.row == OSK_WIDE_ROW ? kWideCol[(wideKey(s.col) + 4) % 5] : (s.col + OSK_COLS - 1) % OSK_COLS;
        break;
    case DIR_DOWN:
    case DIR_UP:
        s.row = (s.row + (dir == DIR_DOWN ? 1 : OSK_ROWS - 1)) % OSK_ROWS;
        if (s.row == OSK_WIDE_ROW) s.col = kWideCol[wideKey(s.col)];
        break;
    default:
        return;
    }
    playSound(SND_MOVE);
}

void highlightOk(void) {
    s.row = OSK_WIDE_ROW;
    s.col = kWideCol[WIDE_OK];
}

// Shared by the drawing and the mouse test, so the keys are hit where they are drawn.
void panelOrigin(int *left, int *top) {
    *left = (viGetX() - OSK_PANEL_W) / 2;
    *top = (viGetY() - OSK_PANEL_H) / 2;
}

// The key under a menu point: 1 and its row and column, 0 when none.
bool keyAt(int x, int y, int *row, int *col) {
    int left, top;
    panelOrigin(&left, &top);
    int r = (y - (top + OSK_KEYS_TOP));
    // Tested before the division, which rounds towards zero: a point 5 above the grid would give
    // -5 / 11 = 0 and count as the first row. The column is tested before its division for the
    // same reason.
    if (r < 0) return false;
    r /= OSK_KEY_H;
    int c = x - left;
    if (r >= OSK_ROWS || c < 0 || c >= OSK_COLS * OSK_KEY_W) return false;
    c /= OSK_KEY_W;
    *row = r;
    *col = r == OSK_WIDE_ROW ? kWideCol[wideKey(c)] : c;
    return true;
}

void tickText(void) {
    // At most 16 events a tick, and none after an answer, so keys typed behind an accept or cancel
    // are not taken here.
    for (int n = 0; n < 16 && !s.answer; n++) {
        int ch = 0, key = 0;
        portTextInputPoll(&ch, &key);
        if (!ch && !key) break;
        if (ch) {
            append(ch);
            // With OK highlighted after typing, key code 2 below accepts the text instead of
            // entering another grid character.
            highlightOk();
            continue;
        }
        switch (key) {
        case 1:
            removeLast();
            break;
        case 2:
            press();
            break;
        case 3:
            cancel();
            break;
        case 4:
            step(DIR_UP);
            break;
        case 5:
            step(DIR_DOWN);
            break;
        case 6:
            step(DIR_LEFT);
            break;
        case 7:
            step(DIR_RIGHT);
            break;
        }
    }
}

// The further the stick is pushed, the shorter the wait, in a straight line: 18 gives 0.24 s, 44
// gives 0.24 - 0.17 * 26 / 52 = 0.155 s, 70 and more give 0.07 s.
float repeatWait(int m) {
    if (m > OSK_STICK_FULL) m = OSK_STICK_FULL;
    return OSK_REPEAT_SLOW - OSK_REPEAT_SPAN * (float)(m - OSK_STICK_DEAD) / (float)(OSK_STICK_FULL - OSK_STICK_DEAD);
}

// The axis with the larger deflection decides, and a tie goes to the vertical one. That deflection
// is also handed back in m for repeatWait.
int stickDirOf(int x, int y, int *m) {
    int ax = x < 0 ? -x : x, ay = y < 0 ? -y : y;
    *m = ax > ay ? ax : ay;
    if (*m <= OSK_STICK_DEAD) return DIR_NONE;
    if (ax > ay) return x > 0 ? DIR_RIGHT : DIR_LEFT;
    return y > 0 ? DIR_UP : DIR_DOWN;
}

void tickDirection(void) {
    int pad = s.pad;
    u16 pressed = joyGetButtonsPressedThisFrame(pad, BTN_DR | BTN_CR | BTN_DL | BTN_CL | BTN_DD | BTN_CD | BTN_DU | BTN_CU);
    int m = 0;
    int stick = stickDirOf(joyGetStickX(pad), joyGetStickY(pad), &m);
    int dir = DIR_NONE;
    if (pressed & (BTN_DR | BTN_CR))
        dir = DIR_RIGHT;
    else if (pressed & (BTN_DL | BTN_CL))
        dir = DIR_LEFT;
    else if (pressed & (BTN_DD | BTN_CD))
        dir = DIR_DOWN;
    else if (pressed & (BTN_DU | BTN_CU))
        dir = DIR_UP;
    // A button press wins over the stick. Noting the stick's direction here makes a stick held at
    // the same time wait the full first delay instead of stepping again on the next tick.
    if (dir != DIR_NONE) {
        step(dir);
        s.stickDir = stick;
        s.stickWait = OSK_REPEAT_FIRST;
        return;
    }
    // Forgetting the direction lets the next push step at once, even the same way.
    if (stick == DIR_NONE) {
        s.stickDir = DIR_NONE;
        return;
    }
    if (stick != s.stickDir) {
        step(stick);
        s.stickDir = stick;
        s.stickWait = OSK_REPEAT_FIRST;
        return;
    }
    // Ticks are sixtieths of a second. The wait is set afresh after a step, not added to, so a
    // long tick still moves the highlight by one key.
    s.stickWait -= portTickDelta / 60.0f;
    if (s.stickWait <= 0.0f) {
        step(stick);
        s.stickWait = repeatWait(m);
    }
}

// Returns whether the mouse was clicked, on a key or not; tickButtons then ignores A and Z for
// that tick, so one click cannot press twice.
bool tickMouse(void) {
    if (s.answer || portConIsOpen()) return false;
    bool click = portMouseClickPressed() != 0;
    int x = s.mouseX, y = s.mouseY;
    bool moved = portMouseMenuPos(&x, &y, (int)getPlayer_c_screenleft(), (int)getPlayer_c_screentop(),
                                  (int)getPlayer_c_screenwidth(), (int)getPlayer_c_screenheight()) != 0;
    s.mouseX = x;
    s.mouseY = y;
    // A resting pointer must not pull the highlight back from where the pad or the typed keys
    // moved it.
    if (!moved && !click) return click;
    int r, c;
    if (keyAt(x, y, &r, &c)) {
        s.row = r;
        s.col = c;
        if (click) press();
    }
    return click;
}

void tickButtons(bool clicked) {
    int pad = s.pad;
    // Arming takes one tick with all four buttons up, and that tick itself presses nothing.
    if (!s.armed) {
        if (!joyGetButtons(pad, BTN_A | BTN_B | BTN_Z | BTN_START)) s.armed = true;
        return;
    }
    u16 pressed = joyGetButtonsPressedThisFrame(pad, BTN_A | BTN_B | BTN_Z | BTN_START);
    // Start is a shortcut for OK from anywhere; if the text is blank and that is not allowed, the
    // highlight just stays on OK.
    if (pressed & BTN_START) {
        highlightOk();
        press();
    } else if ((pressed & (BTN_A | BTN_Z)) && !clicked) {
        press();
    } else if (pressed & BTN_B) {
        cancel();
    }
}

// Stops text input once for each opening. Text and answer are kept, so portOskText still gives the
// result after closing.
void closeKeyboard(void) {
    if (!s.open) return;
    s.open = false;
    portTextInputStop();
}

// --- Drawing ------------------------------------------------------------------------------------

#define RGBA_SHADE 0x000000C0u
#define RGBA_PANEL 0xEDE4C4FFu
#define RGBA_BLACK 0x000000FFu
#define RGBA_WHITE 0xFFFFFFFFu
#define RGBA_TEXT_BOX 0x00000040u
#define RGBA_HIGHLIGHT 0x000000A0u
#define RGBA_CAPS 0xA00000A0u
#define RGBA_CAPS_HIGHLIGHT 0xD00000E0u

// Writes one scissor command covering the whole view. Its coordinates are in quarter pixels, hence
// the factor 4: a 320 by 240 view gives 1280 << 12 | 960.
Gfx *scissorFull(Gfx *dl) {
    u32 w = (u32)viGetX(), h = (u32)viGetY();
    dl->w0 = (0xEDu << 24);
    dl->w1 = ((w * 4) << 12) | (h * 4);
    return dl + 1;
}

Gfx *text(Gfx *dl, int x, int y, const char *t, u32 rgba) {
    s32 px = x, py = y;
    return textRender(dl, &px, &py, t, ptrFontBankGothicChars, ptrFontBankGothic, rgba, viGetX(), viGetY(), 0, 0);
}

Gfx *centred(Gfx *dl, int x, int y, int w, const char *t, u32 rgba) {
    s32 th = 0, tw = 0;
    textMeasure(&th, &tw, t, ptrFontBankGothicChars, ptrFontBankGothic, 0);
    return text(dl, x + (w - tw) / 2, y + (OSK_KEY_H - th) / 2, t, rgba);
}

s32 measureWidth(const char *t) {
    s32 th = 0, tw = 0;
    textMeasure(&th, &tw, t, ptrFontBankGothicChars, ptrFontBankGothic, 0);
    return tw;
}

}  // namespace

void portOskOpen(const PortOskRequest *req) {
    // Must come before the memset, which would wipe the open flag and leave an earlier opening's
    // text input running.
    closeKeyboard();
    memset(&s, 0, sizeof s);
    // A length outside 1 to 63 falls back to 63, which keeps append and the copy below inside
    // s.text.
    s.maxLen = (req && req->maxLen >= 1 && req->maxLen <= OSK_TEXT_MAX) ? req->maxLen : OSK_TEXT_MAX;
    snprintf(s.title, sizeof s.title, "%s", (req && req->title) ? req->title : "NAME");
    snprintf(s.text, (size_t)s.maxLen + 1, "%s", (req && req->start) ? req->start : "");
    if (req) {
        s.allow = req->allow;
        s.pad = req->pad;
        s.allowEmpty = req->allowEmpty;
    }
    s.row = 1;
    s.col = 0;
    s.caps = 1;
    int x = 0, y = 0;
    portMouseMenuPos(&x, &y, (int)getPlayer_c_screenleft(), (int)getPlayer_c_screentop(),
                     (int)getPlayer_c_screenwidth(), (int)getPlayer_c_screenheight());
    s.mouseX = x;
    s.mouseY = y;
    // The result is dropped, so a click reported here does not press a key on the first tick.
    portMouseClickPressed();
    portTextInputStart();
    s.open = true;
}

// Movement runs before the buttons, so a press in the same tick acts on the newly highlighted key.
// The answer is returned once; later calls find the keyboard closed and return PORT_OSK_RUNNING,
// so the caller must act on it straight away.
int portOskTick(void) {
    if (!s.open) return PORT_OSK_RUNNING;
    tickText();
    if (!s.answer) {
        tickDirection();
        bool clicked = tickMouse();
        if (!s.answer) tickButtons(clicked);
    }
    if (!s.answer) return PORT_OSK_RUNNING;
    closeKeyboard();
    return s.answer;
}

Gfx *portOskDraw(Gfx *dl) {
    if (!s.open) return dl;
    int left, top;
    panelOrigin(&left, &top);
    dl = scissorFull(dl);
    dl = microcode_constructor(dl);
    dl = microcode_constructor_related_to_menus(dl, left - 8, top, left + 208, top + OSK_PANEL_H, RGBA_SHADE);
    dl = microcode_constructor_related_to_menus(dl, left - 7, top + 1, left + 207, top + OSK_PANEL_H - 1, RGBA_PANEL);
    dl = text(dl, left, top + 3, s.title, RGBA_BLACK);
    dl = microcode_constructor_related_to_menus(dl, left, top + 15, left + 198, top + 31, RGBA_TEXT_BOX);
    char line[OSK_TEXT_MAX + 3];
    snprintf(line, sizeof line, "%s_", s.text);
    const char *shown = line;
    char cut[OSK_TEXT_MAX + 4];
    // Keeps the end of the text in view: "ABCDEF_" is tried as "<BCDEF_", then "<CDEF_", until it
    // fits.
    if (measureWidth(line) > OSK_TEXT_BOX_W) {
        // Drop characters from the front until "<" and the rest fit.
        for (const char *p = line + 1; *p; p++) {
            snprintf(cut, sizeof cut, "<%s", p);
            shown = cut;
            if (measureWidth(cut) <= OSK_TEXT_BOX_W) break;
        }
    }
    dl = text(dl, left + 2, top + 17, shown, RGBA_WHITE);
    for (int r = 0; r < OSK_WIDE_ROW; r++) {
        int y = top + OSK_KEYS_TOP + OSK_KEY_H * r;
        for (int c = 0; c < OSK_COLS; c++) {
            int x = left + OSK_KEY_W * c;
            bool hl = s.row == r && s.col == c;
            char glyph[2] = {kKeys[r][c], 0};
            // Same case rule as press, so the grid shows what a key will enter.
            if (!s.caps && glyph[0] >= 'A' && glyph[0] <= 'Z') glyph[0] = (char)(glyph[0] - 'A' + 'a');
            if (hl) dl = microcode_constructor_related_to_menus(dl, x, y, x + OSK_KEY_W, y + OSK_KEY_H, RGBA_HIGHLIGHT);
            dl = centred(dl, x, y, OSK_KEY_W, glyph, hl ? RGBA_WHITE : RGBA_BLACK);
        }
    }
    int y = top + OSK_KEYS_TOP + OSK_KEY_H * OSK_WIDE_ROW;
    for (int k = 0; k < 5; k++) {
        int x = left + OSK_KEY_W * kWideCol[k];
        bool hl = s.row == OSK_WIDE_ROW && wideKey(s.col) == k;
        // Zero means no box. CAPS keeps its red box while it is on, wherever the highlight is.
        u32 box = 0;
        if (k == WIDE_CAPS && s.caps)
            box = hl ? RGBA_CAPS_HIGHLIGHT : RGBA_CAPS;
        else if (hl)
            box = RGBA_HIGHLIGHT;
        if (box) dl = microcode_constructor_related_to_menus(dl, x, y, x + 2 * OSK_KEY_W, y + OSK_KEY_H, box);
        dl = centred(dl, x, y, 2 * OSK_KEY_W, kWideLabel[k], hl ? RGBA_WHITE : RGBA_BLACK);
    }
    return combiner_bayer_lod_perspective(dl);
}

void portOskClose(void) { closeKeyboard(); }
int portOskIsOpen(void) { return s.open; }
// Points into the keyboard's own buffer, which the next portOskOpen overwrites.
const char *portOskText(void) { return s.text; }
int portOskRow(void) { return s.row; }
int portOskCol(void) { return s.col; }
int portOskCaps(void) { return s.caps; }
