// The on-screen keyboard's layouts, state and editing steps, shared by
// ov_osk.cpp and its tests. Private to the overlay folder.
#pragma once
#include "overlay/ov_osk.h"
#include <string>
#include <vector>

namespace ov {
namespace osk {

// Special key codes (a character key's code is the character).
enum : int { K_SHIFT = -1, K_SYM = -2, K_BS = -3, K_DONE = -4, K_ABC = -5, K_PAD = -6, K_PASTE = -7 };
enum Mode : unsigned { M_LETTERS = 0, M_SYMBOLS = 1, M_PAD = 2 };
enum Result : int { R_NONE = 0, R_DONE = 1, R_BACK = 2 };

struct Key {
    const char *label;  // null: a character key showing its own character
    int code;
    float w;            // width in key units
};
using Layout = std::vector<std::vector<Key>>;

struct State {
    bool open = false;
    bool wantOpen = false;
    bool shift = false;
    bool focusFirst = false;
    unsigned id = 0;
    std::string label;
    std::string text;
    int cap = 0;
    int filter = OSK_ANY;
    Mode mode = M_LETTERS;
    int result = R_NONE;
    int cur = 0;
    double tOpen = 0;
    // Not in the keyboard's own record: the frame its field was last drawn
    // in and the Dear ImGui popup it opened.
    int fieldFrame = -1;
    unsigned popupId = 0;
};

Layout layout(Mode m, int filter);
bool allowed(unsigned code, int filter);
bool keyOk(const Key &k, int filter);

// Editing steps on the one keyboard.
State &state();
void reset();
void typeChar(unsigned code);
void cursor(int dir);
void backspace();
void paste();  // ImGui's clipboard
void pasteText(const char *s);
void setMode(Mode m);
void press(const Key &k);
// DONE or BACK: the popup closes at the end of the frame's drawing.
void close(int result);

}  // namespace osk
}  // namespace ov
