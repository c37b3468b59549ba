// AI lists: the length of each command, finding lists by id and labels inside
// them, patrol paths by id, and pads by number.
//
// A list has no header and no length field, so every walk over one is
// bounded by what holds it: the loaded setup file for the stage's own lists,
// the list's own size for a built-in one, and 64 KB otherwise (a list offset
// is 16 bits wide). Reaching the bound ends a walk as AI_EndList does.
//
// AI lists and perception:
// - the AI command set with each command's argument layout (`aicmds.h`)
// - command lengths, list, label, path and pad look-ups with walks bounded by the list's
//   container, chr ids of commands (`ailist`, `chrid`)
// - the eighteen built-in lists, constant and in the setup files' byte form (`ailists_builtin`)
// - sight, hearing, room, screen and aim tests, distances, angles, clearance and the surrender
//   tick with the `QV_LOSDBG` and `QV_PADDBG` lines (`chrsight`)
// - the builder's own AI encoder with the command names, and stage 33's, 30's and 34's lists
//   are `tools/testcart_ai`
// - the tests' list assembler, which also renders the built-in lists from their command
//   listings, is `tests/chr/ai_asm`
#pragma once

#include "console/os.h"
#include "game/chr/aicmds.h"
#include "game/prop/setupfile.h"

// Built-in lists: ids 0 to 17 and the null row that ends the table, with the
// byte size of each list.
#define AI_GLOBAL_LIST_COUNT 18
extern AIListRecord g_GlobalAILists[AI_GLOBAL_LIST_COUNT + 1];
extern const u32 g_GlobalAIListBytes[AI_GLOBAL_LIST_COUNT];
// Ids up to this one name built-in lists; ids above it the setup's.
#define AI_GLOBAL_ID_MAX 1024
// The largest room a list outside any known container is given.
#define AI_LIST_ROOM_MAX 0x10000u

// Length in bytes of the command at offset: by opcode; AI_PRINT is 2 plus its
// text's length; an opcode outside the set is 1. Never more than the room
// left in the list's container.
s32 chraiitemsize(const u8 *list, s32 offset);
// The bytes from list to the end of its container.
u32 ailistRoom(const u8 *list);
// The length of the command at offset when all of it lies within room bytes
// of the list (ailistRoom; an AI_PRINT with its zero byte), else 0.
s32 ailistWholeSize(const u8 *list, s32 offset, u32 room);
// The offset of the command after the one at offset, or -1 when the command
// is AI_EndList or the walk reaches the container's end (logged once per list).
s32 ailistNext(const u8 *list, s32 offset);

// The list with the id (the first row with it), or null.
u8 *ailistFindById(s32 id);
// The id of the row whose list is list, the setup's table first; *isGlobal
// 0 for the setup's, 1 for a built-in one. -1 when neither table has it.
s32 chraiGetAIListID(const u8 *list, s32 *isGlobal);
// The offset of the first AI_Label with the label id at or after offset;
// 0 when the list ends first.
s32 chraiGoToLabel(const u8 *list, s32 offset, s32 label);

// The first patrol path of the setup with the id, or null.
PathRecord *pathFindById(s32 id);

// Pad numbers: 9000 is a character's pad preset; from 10000 on a number
// names a bound pad (row number - 10000), below it a pad.
#define PAD_PRESET_ID 9000
#define PAD_BOUND_BASE 10000
// The pad record of a pad number, or null when the setup's tables (counted
// at load) do not hold it; for a bound pad its leading pad record.
PadRecord *padFind(s32 padnum);

struct ChrRecord;
// The chr number a chr id byte of a command stands for, seen from self.
s32 chrResolveId(struct ChrRecord *self, s32 id);
// The character the id names: a slot in use, else a background record.
struct ChrRecord *chrFindById(struct ChrRecord *self, s32 id);
// 9000 becomes self's pad preset; any other number stays.
s32 chrResolvePadId(struct ChrRecord *self, s32 pad);
// The pad a list's pad number names for self, or null.
PadRecord *chrFindPad(struct ChrRecord *self, s32 pad);

// Forgets which lists already logged running past their end (stage load).
void ailistResetLog(void);
