// Fog module internals shared by its files and its tests.
#pragma once

#include <stddef.h>

#include "game/level/fog.h"

// A rewrite entry: a command to match and its replacement; an entry whose
// first word is 0 ends a table.
typedef struct CcrmEntry {
    u32 match0, match1;
    u32 repl0, repl1;
} CcrmEntry;

extern const CcrmEntry *const ptrDynamic_CC_RM_LUT[CCRMLUT_COUNT];

// The records keep the ROM's byte layout so serving is a copy and a swap.
static_assert(sizeof(EnvironmentRecord) == 92, "environment record layout");
static_assert(sizeof(EnvironmentFoglessRecord) == 56, "sky-only record layout");
static_assert(offsetof(EnvironmentRecord, Fog) == 32 && offsetof(EnvironmentRecord, Sky) == 40,
              "environment record layout");
static_assert(offsetof(SkyBoxRecord, WaterConcavity) == 48, "sky record layout");
static_assert(offsetof(CurrentEnvironmentRecord, Red) == 8 && sizeof(CurrentEnvironmentRecord) == 8 + sizeof(SkyBoxRecord),
              "current environment layout");

// Where the code-data segment holds the two tables.
#define FOG_CDATA_ENV_OFFSET 0x24080u
#define FOG_CDATA_SKY_OFFSET 0x251C0u
#define FOG_ROM_ENV_RECORDS 47
#define FOG_ROM_SKY_RECORDS 3

// Forgets the switches read so far (tests change the environment).
void fogResetSwitchesForTest(void);
