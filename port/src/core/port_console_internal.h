// The console's internals, for its own tests: the state record, the layout
// helpers and seams for the clock and the display-list space. Nothing else
// includes this.
#pragma once

#include "console/gbi.h"
#include "port_console.h"

#define CON_ROWS 128          // scrollback ring
#define CON_COLS 120          // characters per row
#define CON_ROW_BYTES 121     // a row and its terminating zero
#define CON_VIS_ROWS 20       // rows shown while open
#define CON_MSG_ROWS 4        // message strip
#define CON_HISTORY 16        // entered lines kept
#define CON_MAX_SCROLL 107    // CON_ROWS - 1 - CON_VIS_ROWS: the partial row is never shown
#define CON_LOCK_TRIES 1048576
#define CON_ENV_NAME_COUNT 333
#define CON_MAX_PIECES 120    // wrapped pieces of one row

typedef struct PortConState {
    char conBuf[CON_ROWS][CON_ROW_BYTES];
    s32 conPrintRow;
    s32 conPrintCol;
    s32 conRowsDone;
    s32 conScrollOfs;
    const char *conVisRows[CON_VIS_ROWS];  // [0] newest shown
    char conMsgBuf[CON_MSG_ROWS][CON_ROW_BYTES];  // [0] newest
    s32 conMsgRows;
    u64 conMsgTimer;
    char conInput[CON_ROW_BYTES];
    s32 conInputCol;
    char conHistory[CON_HISTORY][CON_ROW_BYTES];  // [0] newest
    s32 conHistoryCount;
    s32 conHistoryPos;
    s32 conOpen;
    s32 conInited;
    s32 conSpaceW;
    s32 conSpaceH;
    s16 conSavedViX;
    s16 conSavedViY;
} PortConState;

extern const char *const sPortConEnvNames[CON_ENV_NAME_COUNT];

const PortConState *portConTestState(void);

// Seams: the console clock (default osGetTime) and the free display-list
// commands (default dynGetFreeGfx2); null restores the default.
void portConTestSetClock(u64 (*now)(void));
void portConTestSetFreeGfx(s32 (*freeGfx)(Gfx *dl));
// Makes the next portConRender act as the first (QV_CONSOLE, QV_CONCMD).
void portConTestRearmFirstRender(void);

// Runs one command line as if entered.
void conExecute(const char *line);

// One wrapped piece of a row: text[start .. start + len).
typedef struct ConPiece {
    s32 start;
    s32 len;
} ConPiece;

// Wraps text to maxW pixels as measured with the menu font; returns the
// number of pieces (at least 1, at most maxPieces).
int conWrapText(const char *text, s32 maxW, ConPiece *pieces, int maxPieces);

// One screen line of the open console.
typedef struct ConLine {
    s32 y;
    char text[CON_ROW_BYTES];
} ConLine;

// Lays out rows (newest first) bottom-up into at most CON_VIS_ROWS lines.
int conLayoutRows(const char (*rows)[CON_ROW_BYTES], int nRows, s32 maxW, ConLine *lines);

// The input line as drawn: "> input_" (scroll offset first when scrolled
// back), its front dropped until it fits maxW.
void conFormatInputLine(char *out, int n, s32 maxW);
