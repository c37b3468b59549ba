// The debug registry: named pointers, newest first, refused twice under the
// same name; 64 entries fit the static block and further ones spill into the
// permanent bank.
#include <gtest/gtest.h>

#include "deb.h"
#include "mainproc.h"
#include "core/memp_fixture.h"
#include "memp.h"
#include "port_mem.h"

#include <stdio.h>
#include <string.h>

static int debCountNamed(const char *name) {
    int n = 0;
    for (deblistentry *e = g_DebListHead; e; e = e->next) n += strcmp(e->name, name) == 0;
    return n;
}

static bool debInBlock(const void *p) {
    return (const u8 *)p >= g_DebBuffer && (const u8 *)p < g_DebBuffer + DEB_BUFFER_BYTES;
}

// Entries keep the name pointer for the whole run, and names must differ
// between repeated runs of a test in one process.
static const char *debUniqueName(const char *stem) {
    static char names[256][32];
    static int used;
    if (used >= 256) return nullptr;
    snprintf(names[used], sizeof names[used], "%s%03d_c_debug", stem, used);
    return names[used++];
}

TEST(DebRegistry, ASecondRegistrationOfANameIsRefused) {
    static int first, second;
    const char *name = debUniqueName("dup");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(debTryAdd(&first, name), 1);
    EXPECT_EQ(debTryAdd(&second, name), 0);
    EXPECT_EQ(debCountNamed(name), 1);
    // A name equal in text but at another address is the same name.
    char copy[32];
    snprintf(copy, sizeof copy, "%s", name);
    EXPECT_EQ(debTryAdd(&second, copy), 0);
    EXPECT_EQ(debCountNamed(name), 1);
    ASSERT_NE(g_DebListHead, nullptr);
    EXPECT_EQ(g_DebListHead->data, &first);
    EXPECT_EQ(debTryAdd(&second, nullptr), 0);
}

static deblistentry *debFindNamed(const char *name) {
    for (deblistentry *e = g_DebListHead; e; e = e->next) {
        if (strcmp(e->name, name) == 0) return e;
    }
    return nullptr;
}

TEST(DebRegistry, InitAndViInitRegisterOnceAndNewestComesFirst) {
    debInit();
    debInit();
    EXPECT_EQ(debCountNamed("deb_c_debug"), 1);

    viInit();
    viInit();
    EXPECT_EQ(debCountNamed("vi_c_debug"), 1);
    deblistentry *vi = debFindNamed("vi_c_debug");
    ASSERT_NE(vi, nullptr);
    EXPECT_EQ(vi->data, &vi_c_debug_MQ);
    EXPECT_EQ(vi_c_debug_MQ.msgCount, 8);
    EXPECT_EQ(vi_c_debug_MQ.validCount, 0);

    static int data;
    const char *name = debUniqueName("newest");
    ASSERT_NE(name, nullptr);
    deblistentry *before = g_DebListHead;
    ASSERT_EQ(debTryAdd(&data, name), 1);
    EXPECT_STREQ(g_DebListHead->name, name);
    EXPECT_EQ(g_DebListHead->next, before);
}

TEST(DebRegistry, SixtyFourEntriesFillTheBlockAndTheNextComesFromBankSix) {
    // Bank 6 as the start-up leaves it; the banks and the registry are put
    // back afterwards, so later tests find the block with room again.
    TestBanks banks;
    banks.splitArena("-ml0 -me0");
    MemoryPool *bank6 = &g_mempPools[MEMPOOL_PERMANENT];
    ASSERT_EQ(DEB_BUFFER_BYTES / DEB_ENTRY_BYTES, 64);
    // Other tests in this process may have used part of the block already.
    int free = (int)((g_DebBuffer + DEB_BUFFER_BYTES - g_DebMemPos) / DEB_ENTRY_BYTES);
    ASSERT_GE(free, 0);
    ASSERT_LE(free, 64);

    const char *names[65];
    static int data[65];
    for (int i = 0; i <= free; i++) ASSERT_NE(names[i] = debUniqueName("fill"), nullptr);

    const u8 *expectAt = g_DebMemPos;
    for (int i = 0; i < free; i++) {
        SCOPED_TRACE(i);
        ASSERT_EQ(debTryAdd(&data[i], names[i]), 1);
        EXPECT_EQ((const u8 *)g_DebListHead, expectAt) << "entries are packed at a 16-byte stride";
        expectAt += DEB_ENTRY_BYTES;
    }
    EXPECT_EQ(g_DebMemPos, g_DebBuffer + DEB_BUFFER_BYTES);

    ASSERT_EQ(debTryAdd(&data[free], names[free]), 1);
    deblistentry *spilled = g_DebListHead;
    EXPECT_FALSE(debInBlock(spilled)) << "the entry past the block comes from bank 6";
    EXPECT_GE((u8 *)spilled, bank6->start);
    EXPECT_LT((u8 *)spilled, bank6->end);
    EXPECT_EQ((u8 *)spilled, bank6->prevpos);
    EXPECT_EQ(spilled->data, &data[free]);
    EXPECT_STREQ(spilled->name, names[free]);
    EXPECT_EQ(g_DebMemPos, g_DebBuffer + DEB_BUFFER_BYTES);

    // The list still reaches every entry, newest first.
    deblistentry *e = g_DebListHead;
    for (int i = free; i >= 0; i--, e = e->next) {
        ASSERT_NE(e, nullptr);
        EXPECT_STREQ(e->name, names[i]);
    }
}
