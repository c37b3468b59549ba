// Stage 31 in a match, the arena (QV_MP=complex): "Ump_setuprefZ", what a
// match of two to four players loads on stage 31, and the stage's text bank
// "LrefE". The solo setup "UsetuprefZ" keeps its grenades among crates
// (testcart_levels.h).
//
// The match setup holds four spawn pads apart, one in each room a player can
// stand in (room 4's floor has no area to stand on), each facing into its
// room; and eight weapon records, one per slot of the match's weapon set
// (item 240 + slot, which the load replaces with the slot's item and model),
// two to a room. No crates, keys or lit grenades.
//
// The arena:
// - stage 31 in a match, the arena (`QV_MP=complex`): its match setup `Ump_setuprefZ`
//   (`tcLevelArenaSetup`: four spawn pads apart, one in each room a player can stand in, and
//   eight weapon records naming the weapon set's slots 240-247, two to a room; pads and facings
//   in `kTcArenaPads`, `testcart_arena.h`) beside the solo setup of crates, and its text bank
//   `LrefE` (`testcart_files`)
#pragma once

#include "testcart_levels.h"

#define TC_ARENA_STAGE TC_REF_STAGE
#define TC_ARENA_SPAWNS 4
#define TC_ARENA_WEAPONS 8
#define TC_ARENA_PADS (TC_ARENA_SPAWNS + TC_ARENA_WEAPONS)
// Pads 0-3 are the spawns, 4-11 the weapons (slot = pad - 4); look is the
// pad's facing (x, z).
struct TcArenaPad {
    TcDamPad pad;
    float look[2];
};
extern const TcArenaPad kTcArenaPads[TC_ARENA_PADS];
// The spawns lie at least this far apart (room units) from one another.
#define TC_ARENA_SPAWN_APART 300.0f
TcLevelFile tcLevelArenaSetup(void);
void tcLevelArenaSetupBytes(std::vector<uint8_t> &out);
// Stage 31's text bank "LrefE": numbered texts "REF <slot>".
#define TC_ARENA_BANK 26
#define TC_ARENA_BANK_SLOTS 24
