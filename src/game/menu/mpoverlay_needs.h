// What the match sheet's accessors ask of the match settings text before it
// exists: its writer and the table of gameplay options it carries (weak
// stand-ins in mpoverlay_needs_standins.cpp).
#pragma once

#include "console/os.h"

#define PORT_SHEET_MPOPTS_ROWS 23
#define PORT_SHEET_KIND_OPTION 0
#define PORT_SHEET_KIND_SEPARATOR 16 // between the match options and the match cheats

typedef struct PortSheetRow {
    s32 kind;
    const char *key;
    const char *label;
    s32 page;
} PortSheetRow;

extern const PortSheetRow port_sheet_rows_mpopts[PORT_SHEET_MPOPTS_ROWS];

// Writes the settings text of the current setup into text (cap bytes):
// its length, or -1 when it does not fit.
int portMpSetBuildText(const char *name, char *text, int cap);
