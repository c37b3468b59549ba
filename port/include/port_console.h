// The port's log and in-game console. portConLogf is the one logging
// function: every line goes to standard error and into the console's ring.
#pragma once

#include <stdint.h>

typedef struct Gfx Gfx;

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

int portConLogf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
int portConPrint(int msg, const char *text);
int portConPrintf(int msg, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void portConInit(void);
int portConIsOpen(void);
int portConToggle(void);
int portConClose(void);
int portConKey(int key);
void portConTextChar(int c);
Gfx *portConRender(Gfx *dl);
