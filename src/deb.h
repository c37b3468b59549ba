// The debug registry: named pointers to each module's debug block, kept for
// the development tools. Nothing in the game reads it back; modules register
// once at start under "<module>_c_debug".
#pragma once

#include "console/os.h"

typedef struct deblistentry {
    struct deblistentry *next;
    void *data;
    const char *name;
} deblistentry;

// Entries are carved at a 16-byte stride: 64 fit in the block, further ones
// come from the permanent bank.
#define DEB_ENTRY_BYTES 16
#define DEB_BUFFER_BYTES 1024

extern u8 g_DebBuffer[DEB_BUFFER_BYTES];
// Next free byte of g_DebBuffer.
extern u8 *g_DebMemPos;
// Newest entry first.
extern deblistentry *g_DebListHead;

void debInit(void);
// 1 when added at the head; 0 when the name is already listed (nothing added).
s32 debTryAdd(void *data, const char *name);

// --- Call trace ------------------------------------------------------------------
// Steps of the game whose order matters (the stage load and unload, the level
// tick, the render pass, the menu driver) note their names here, so tests can
// check the order in which the game runs them. Nothing is kept until a test
// starts a trace.
#define DEB_CALL_TRACE_MAX 256

void debCallNote(const char *name);
// Starts (clears) the trace; debCallTraceEnd stops recording.
void debCallTraceBegin(void);
void debCallTraceEnd(void);
// The names noted since the trace began, in call order.
s32 debCallTraceCount(void);
const char *debCallTraceAt(s32 i);
// How many times a name was noted since the trace began.
s32 debCallCount(const char *name);
