// Objects' fade and cull diagnostics: per prop the last fade state, and a
// "qv: fade:" line whenever it changes while the notes are on.
#pragma once

#include "console/os.h"

struct PropRecord;

// Fade states, in the order of their printed names.
#define FADE_STATE_UNKNOWN 0
#define FADE_STATE_FARFOG 1
#define FADE_STATE_CULL 2
#define FADE_STATE_FOGSAT 3
#define FADE_STATE_FADED 4
#define FADE_STATE_FADING 5
#define FADE_STATE_SOLID 6

#define FADE_TABLE_SIZE 512

// Non-zero: objects log their fade and cull changes as "qv: fade:" lines.
extern s32 g_PortFadeDbg;
void portFadeDbgSet(s32 on);
// Notes a prop's fade state (alpha 0-255, fog amount 0-1).
void portFadeNote(struct PropRecord *prop, s32 state, s32 alpha, f32 fog);
// Forgets every prop's state (tests).
void portFadeTableReset(void);
