// The debug registry. Entries live for the whole run: first in a small
// static block, then in the permanent bank once the block is full.
#include "deb.h"
#include "memp.h"

#include <string.h>

// Keeps a linked list of named pointers, checked for duplicates on insertion, and separately a
// bounded log of names filled only between its begin and end calls. Both store the caller's string
// pointers, not copies, so the strings must stay valid and unchanged while listed.
static_assert(sizeof(deblistentry) <= DEB_ENTRY_BYTES, "a registry entry must fit its 16-byte slot");

u8 g_DebBuffer[DEB_BUFFER_BYTES] __attribute__((aligned(16)));
u8 *g_DebMemPos = g_DebBuffer;
deblistentry *g_DebListHead;

static deblistentry *debFind(const char *name) {
    for (deblistentry *e = g_DebListHead; e; e = e->next) {
        if (strcmp(e->name, name) == 0) return e;
    }
    return nullptr;
}

static deblistentry *debAllocEntry(void) {
    if (g_DebMemPos + DEB_ENTRY_BYTES <= g_DebBuffer + DEB_BUFFER_BYTES) {
        deblistentry *e = (deblistentry *)g_DebMemPos;
        g_DebMemPos += DEB_ENTRY_BYTES;
        return e;
    }
    return (deblistentry *)mempAllocBytesInBank(DEB_ENTRY_BYTES, MEMPOOL_PERMANENT);
}

s32 debTryAdd(void *data, const char *name) {
    // Checked before allocating, so a refused name uses up no slot; the null test also keeps
    // strcmp from reading a null pointer.
    if (!name || debFind(name)) return 0;
    deblistentry *e = debAllocEntry();
    if (!e) return 0;
    e->next = g_DebListHead;
    e->data = data;
    e->name = name;
    g_DebListHead = e;
    return 1;
}

void debInit(void) { debTryAdd(g_DebBuffer, "deb_c_debug"); }

// --- Call trace ------------------------------------------------------------------

static const char *sCallTrace[DEB_CALL_TRACE_MAX];
static s32 sCallCount;
static bool sCallOn;

void debCallNote(const char *name) {
    // A full trace drops later names, so it holds the earliest 256 and counts stop growing.
    if (!sCallOn || sCallCount >= DEB_CALL_TRACE_MAX) return;
    sCallTrace[sCallCount++] = name;
}

void debCallTraceBegin(void) {
    sCallCount = 0;
    sCallOn = true;
}

// Names and count stay readable until the next begin.
void debCallTraceEnd(void) { sCallOn = false; }

s32 debCallTraceCount(void) { return sCallCount; }

// An index out of range gives an empty string, not null, so the result can go straight to strcmp.
const char *debCallTraceAt(s32 i) { return (i >= 0 && i < sCallCount) ? sCallTrace[i] : ""; }

s32 debCallCount(const char *name) {
    s32 n = 0;
    for (s32 i = 0; i < sCallCount; i++) n += strcmp(sCallTrace[i], name) == 0;
    return n;
}
