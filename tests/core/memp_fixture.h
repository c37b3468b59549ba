// Memory banks for tests that split them their own way. The banks are
// process state: a test that re-splits them (over the process's arena or a
// private block) and leaves them so hands later tests banks sized for
// another stage, nulled, or lying in a block that is gone, and tests then
// pass or fail by the order they run in. TestBanks keeps what it finds and
// puts it back: the split, the spill flag, the size record, the option
// tokens that sized the split, and the debug registry, whose entries past its
// static block come from bank 6 and would otherwise point into a split that
// no longer exists.
#pragma once

#include "deb.h"
#include "game/player/player.h"
#include "memp.h"
#include "port_mem.h"
#include "token.h"

#include <string.h>
#include <sys/mman.h>

class TestBanks {
  public:
    TestBanks() {
        memcpy(pools_, g_mempPools, sizeof pools_);
        spill_ = needmemallocation;
        mvals_ = s_mempMVALS;
        memcpy(tokenText_, g_TokenString, sizeof tokenText_);
        memcpy(tokens_, g_Tokens, sizeof tokens_);
        tokenCount_ = g_TokenCount;
        debHead_ = g_DebListHead;
        debPos_ = g_DebMemPos;
    }
    ~TestBanks() {
        memcpy(g_mempPools, pools_, sizeof pools_);
        needmemallocation = spill_;
        s_mempMVALS = mvals_;
        memcpy(g_TokenString, tokenText_, sizeof tokenText_);
        memcpy(g_Tokens, tokens_, sizeof tokens_);
        g_TokenCount = tokenCount_;
        g_DebListHead = debHead_;
        g_DebMemPos = debPos_;
        if (block_) munmap(block_, blockSize_);
    }
    TestBanks(const TestBanks &) = delete;
    TestBanks &operator=(const TestBanks &) = delete;

    // The process's 64 MB arena split by a stage's token string, as the stage
    // loop does it, and bank 4 reset. Bank 6 keeps what it holds when the
    // split leaves it where it was (a run resets it once, at start: what it
    // holds lives for the run); otherwise it is reset. Call it while a
    // TestBanks lives, which puts the banks back.
    static void splitArena(const char *tokens) {
        uint32_t size = 0;
        void *arena = portGetMempArena(&size);
        const MemoryPool six = g_mempPools[MEMPOOL_PERMANENT];
        tokenSetString(tokens);
        needmemallocation = 0;
        mempCheckMemflagTokens(arena, size);
        MemoryPool *bank6 = &g_mempPools[MEMPOOL_PERMANENT];
        if (six.pos && six.start == bank6->start && six.end == bank6->end) *bank6 = six;
        else mempResetBank(MEMPOOL_PERMANENT);
        mempResetBank(MEMPOOL_STAGE);
    }

    // The stage's player records as the stage loop makes them: the arena
    // split, bank 4 reset and the records allocated from it.
    static void stagePlayers(s32 players, const char *tokens = "-ml0 -me0 -mgfx100 -mvtx50 -mt700 -ma400") {
        splitArena(tokens);
        reset_play_data_ptrs();
        init_player_data_ptrs_construct_viewports(players);
    }

    // A private block of size bytes (kept until the banks are put back) split
    // by pairs as mempSetBankStarts takes them; the block, or null.
    u8 *splitPrivate(uint32_t size, const u32 *pairs) {
        if (!block_) {
            block_ = mapAboveImage(size);
            if (!block_) return nullptr;
            blockSize_ = size;
        }
        g_mempPools[MEMPOOL_TOTAL].start = block_;
        g_mempPools[MEMPOOL_TOTAL].end = block_ + blockSize_;
        needmemallocation = 0;
        mempSetBankStarts(pairs);
        return block_;
    }

  private:
    // Game code tells addresses from segment words by their value, so every
    // block lies above the image at 0x10000000 as in the program. A long test
    // process can have the mapper hand out lower addresses: ask for higher
    // ones until one is given.
    static u8 *mapAboveImage(uint32_t size) {
        for (uintptr_t hint = 0x40000000u; hint < 0xF0000000u; hint += 0x01000000u) {
            void *p = mmap((void *)hint, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED) continue;
            if ((uintptr_t)p >= 0x10000000u) return (u8 *)p;
            munmap(p, size);
        }
        return nullptr;
    }

    MemoryPool pools_[MEMPOOL_COUNT];
    s32 spill_ = 0;
    MempMvals mvals_ = {};
    char tokenText_[TOKEN_STRING_BYTES];
    char *tokens_[TOKEN_MAX];
    s32 tokenCount_ = 0;
    deblistentry *debHead_ = nullptr;
    u8 *debPos_ = nullptr;
    u8 *block_ = nullptr;
    uint32_t blockSize_ = 0;
};
