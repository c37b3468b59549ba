// The built-in lists until they are written: ids 0 to 17, each only its end
// command (weak, so the real table replaces it).
#include "game/chr/ailist.h"

static u8 sEndOnly[AI_GLOBAL_LIST_COUNT][1] = {
    {AI_EndList}, {AI_EndList}, {AI_EndList}, {AI_EndList}, {AI_EndList}, {AI_EndList},
    {AI_EndList}, {AI_EndList}, {AI_EndList}, {AI_EndList}, {AI_EndList}, {AI_EndList},
    {AI_EndList}, {AI_EndList}, {AI_EndList}, {AI_EndList}, {AI_EndList}, {AI_EndList},
};

__attribute__((weak)) AIListRecord g_GlobalAILists[AI_GLOBAL_LIST_COUNT + 1] = {
    {sEndOnly[0], 0},   {sEndOnly[1], 1},   {sEndOnly[2], 2},   {sEndOnly[3], 3},   {sEndOnly[4], 4},
    {sEndOnly[5], 5},   {sEndOnly[6], 6},   {sEndOnly[7], 7},   {sEndOnly[8], 8},   {sEndOnly[9], 9},
    {sEndOnly[10], 10}, {sEndOnly[11], 11}, {sEndOnly[12], 12}, {sEndOnly[13], 13}, {sEndOnly[14], 14},
    {sEndOnly[15], 15}, {sEndOnly[16], 16}, {sEndOnly[17], 17}, {nullptr, 0},
};
extern const u32 g_GlobalAIListBytes[AI_GLOBAL_LIST_COUNT] __attribute__((weak)) = {1, 1, 1, 1, 1, 1, 1, 1, 1,
                                                                             1, 1, 1, 1, 1, 1, 1, 1, 1};
