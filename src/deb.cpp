// The debug registry. Entries live for the whole run: first in a small
// static block, then in the permanent bank once the block is full.
#include "deb.h"
#include "memp.h"

#include <string.h>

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

// --- Stand-in call log -------------------------------------------------------------

static const char *sStandinTrace[DEB_STANDIN_TRACE_MAX];
static s32 sStandinCount;
static bool sStandinOn;

void debStandinNote(const char *name) {
    if (!sStandinOn || sStandinCount >= DEB_STANDIN_TRACE_MAX) return;
    sStandinTrace[sStandinCount++] = name;
}

void debStandinTraceBegin(void) {
    sStandinCount = 0;
    sStandinOn = true;
}

void debStandinTraceEnd(void) { sStandinOn = false; }

s32 debStandinTraceCount(void) { return sStandinCount; }

const char *debStandinTraceAt(s32 i) { return (i >= 0 && i < sStandinCount) ? sStandinTrace[i] : ""; }

s32 debStandinCalls(const char *name) {
    s32 n = 0;
    for (s32 i = 0; i < sStandinCount; i++) n += strcmp(sStandinTrace[i], name) == 0;
    return n;
}
