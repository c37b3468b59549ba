// The port's log and in-game console. portConLogf is the one logging
// function: every line goes to standard error and into the console's ring.
// Any thread may print; the key, text, toggle and render calls belong to the
// main thread.
#pragma once

#include <stdint.h>

typedef struct Gfx Gfx;

// The keys the input layer passes to portConKey.
enum PortConKey {
    PORTCON_KEY_ENTER = 1,
    PORTCON_KEY_BACKSPACE = 2,
    PORTCON_KEY_PAGEUP = 3,
    PORTCON_KEY_PAGEDOWN = 4,
    PORTCON_KEY_HOME = 5,
    PORTCON_KEY_END = 6,
    PORTCON_KEY_ESCAPE = 7,
    PORTCON_KEY_UP = 8,
    PORTCON_KEY_DOWN = 9,
};

// Formats (cut at 2047 characters), writes to standard error, then adds the
// text to the ring. Returns the length formatted, negative on a format error.
int portConLogf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Adds text to the ring; msg non-zero also shows its completed rows in the
// message strip. Returns the characters stored (0 for null or empty text).
int portConPrint(int msg, const char *text);
// As portConPrint, formatted (cut at 1023 characters).
int portConPrintf(int msg, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// Empties the ring, the input, the history and the strip and closes the
// console. Start-up calls it first of all; printing initialises on demand.
void portConInit(void);
int portConIsOpen(void);
// Opens or closes the console; returns the new open state.
int portConToggle(void);
// Closes the console if open: 1 when it was open, 0 when already closed.
int portConClose(void);
// An editing key for the open console: 0 when taken, else the key unchanged
// (always so while the console is closed).
int portConKey(int key);
// A typed character for the open console's input line.
void portConTextChar(int c);
// Appends the console's or the message strip's drawing to the frame's
// display list; returns the new end (unchanged when nothing is drawn).
Gfx *portConRender(Gfx *dl);
