// The menu on-screen keyboard: lets a player type a short text (a name) in
// the game's menus with a console pad, the keyboard or the mouse.
#pragma once

#include "console/gbi.h"

typedef int (*PortOskCharFilter)(int c);

typedef struct PortOskRequest {
    const char *title;  // "NAME" when null
    const char *start;  // initial text; empty when null
    int maxLen;         // 1..63, anything else means 63
    PortOskCharFilter allow;  // null accepts every character
    int pad;            // the console pad whose buttons drive the keyboard
    int allowEmpty;     // OK accepts an empty or all-blank text
} PortOskRequest;

enum PortOskResult {
    PORT_OSK_RUNNING = 0,
    PORT_OSK_ACCEPTED = 1,
    PORT_OSK_CANCELLED = 2,
};

void portOskOpen(const PortOskRequest *request);
// Once per frame; on ACCEPTED or CANCELLED the keyboard has closed.
int portOskTick(void);
Gfx *portOskDraw(Gfx *dl);
void portOskClose(void);
int portOskIsOpen(void);
// The text typed so far (also after acceptance, until the next open).
const char *portOskText(void);
// The highlighted key: row 0..4, column 0..9; and whether capitals are on.
int portOskRow(void);
int portOskCol(void);
int portOskCaps(void);
