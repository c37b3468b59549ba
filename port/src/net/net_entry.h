// The online entry pages' seams: the pads, the on-screen keyboard, the
// menu sounds and the overlay go through one table of calls, so that tests
// drive and record them; and a page can be opened directly, for the pages no
// row of the MODE page reaches.
#pragma once

#include "port_osk.h"

#include <stdint.h>

enum NetEntryPage {
    NET_ENTRY_CLOSED = 0,
    NET_ENTRY_MODE = 1,
    NET_ENTRY_LOBBIES = 2,
    NET_ENTRY_ADDRESS = 3,
    NET_ENTRY_CONNECTING = 4,
};

struct NetEntryCalls {
    uint16_t (*pressed)(int pad, uint16_t mask); // buttons pressed this tick
    int (*controllers)(void);
    void (*sound)(int sfx);
    void (*oskOpen)(const PortOskRequest *request);
    int (*oskTick)(void);
    int (*oskIsOpen)(void);
    const char *(*oskText)(void);
    void (*overlayInternet)(int on);
    void (*overlayOpen)(int tab, int page);
    int (*toast)(const char *title, const char *text, int corner, float seconds);
};

// Tests: the calls (null: the real ones); the page jumped to (rows rebuilt);
// the page, the status line and a row's label and state.
void netEntryTestSetCalls(const NetEntryCalls *calls);
void netEntryTestGoTo(int page);
int netEntryTestPage(void);
const char *netEntryTestStatus(void);
int netEntryTestRowCount(void);
const char *netEntryTestRowLabel(int i);
int netEntryTestRowEnabled(int i);
int netEntryTestHighlighted(void);
// The address filter of the keyboard.
int netEntryAddressChar(int c);
