// AI lists: command lengths, list and label look-ups, paths and pads by number.
#include "game/chr/ailist.h"

#include "game/prop/setup.h"
#include "port_console.h"

#include <string.h>

// Command lengths with the opcode byte; AI_PRINT's 2 is its opcode and an
// empty text's zero byte.
static const u8 kAiCmdLen[AI_CMD_COUNT] = {
    2, 2, 2, 1, 1, 4, 3, 1, 1, 1, 9, 2, 1, 1, 2, 2, // 0-15
    2, 2, 2, 2, 6, 6, 6, 6, 4, 4, 2, 5, 3, 1, 3, 3, // 16-31
    2, 1, 1, 2, 4, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 2, // 32-47
    3, 3, 2, 1, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, // 48-63
    3, 2, 2, 2, 4, 2, 2, 3, 3, 3, 3, 4, 4, 7, 7, 5, // 64-79
    5, 4, 6, 6, 5, 4, 3, 3, 4, 3, 3, 3, 3, 3, 2, 2, // 80-95
    2, 2, 2, 2, 3, 4, 2, 2, 4, 3, 3, 3, 4, 3, 3, 3, // 96-111
    3, 3, 4, 4, 4, 4, 3, 3, 3, 3, 3, 3, 4, 4, 3, 3, // 112-127
    3, 2, 2, 2, 3, 2, 2, 2, 2, 3, 2, 3, 2, 2, 2, 3, // 128-143
    3, 2, 2, 2, 2, 2, 3, 3, 3, 4, 5, 5, 6, 5, 5, 6, // 144-159
    6, 6, 7, 6, 6, 7, 6, 6, 7, 2, 3, 3, 4, 2, 1, 1, // 160-175
    1, 1, 2, 5, 5, 1, 1, 3, 1, 1, 2, 4, 4, 12, 11, 9, // 176-191
    8, 5, 3, 3, 4, 5, 6, 6, 6, 2, 5, 2, 5, 5, 2, 2, // 192-207
    4, 2, 1, 1, 3, 6, 4, 2, 1, 5, 1, 1, 2, 1, 1, 2, // 208-223
    3, 3, 4, 2, 2, 3, 5, 2, 2, 1, 1, 2, 1, 1, 13, 1, // 224-239
    2, 2, 3, 2, 4, 2, 1, 3, 3, 1, 1, 1, 2, // 240-252
};

// ---- containers ----

static bool aiInRange(const u8 *p, const u8 *base, u32 size) {
    // A null base holds nothing, and the upper bound is exclusive, so a pointer just past the last
    // byte is outside. The order test comes first because a pointer below base would give a
    // negative difference.
    return base && p >= base && (uintptr_t)(p - base) < size;
}

// Tries the loaded setup file, then the built-in lists, then falls back to the cap. A pointer into
// the middle of a list works too: 80 bytes into an 88-byte built-in list leaves 8.
u32 ailistRoom(const u8 *list) {
    if (!list) return 0;
    const u32 fileSize = setupFileSize();
    if (aiInRange(list, g_ptrStageSetupFile, fileSize)) {
        const u32 room = fileSize - (u32)(list - g_ptrStageSetupFile);
        return room < AI_LIST_ROOM_MAX ? room : AI_LIST_ROOM_MAX;
    }
    for (s32 i = 0; i < AI_GLOBAL_LIST_COUNT && g_GlobalAILists[i].ailist; i++) {
        const u8 *base = g_GlobalAILists[i].ailist;
        if (aiInRange(list, base, g_GlobalAIListBytes[i])) return g_GlobalAIListBytes[i] - (u32)(list - base);
    }
    return AI_LIST_ROOM_MAX;
}

// A table row lies wholly in the loaded setup file, or the table is not the
// file's (a table made in memory, which ends with its null row).
static bool aiRowReadable(const void *table, const void *row, u32 bytes) {
    const u8 *file = g_ptrStageSetupFile;
    const u32 size = setupFileSize();
    // The table's start decides which kind it is, not the row: a walk that has left the file must
    // fail below, not pass as a table in memory.
    if (!aiInRange((const u8 *)table, file, size)) return true;
    // Unsigned subtraction turns a row below the file into a huge offset, which the next test
    // refuses. Comparing bytes with size - at avoids a sum that could wrap.
    const uintptr_t at = (uintptr_t)row - (uintptr_t)file;
    return at < size && bytes <= size - at;
}

// ---- lengths and walks ----

static s32 aiItemSize(const u8 *list, u32 offset, u32 room) {
    // Also keeps the subtractions below from wrapping.
    if (offset >= room) return 0;
    const u8 op = list[offset];
    u32 size;
    if (op == AI_PRINT) {
        const u8 *text = list + offset + 1;
        const u32 left = room - offset - 1;
        const u8 *zero = (const u8 *)memchr(text, 0, left);
        // Opcode, text and zero byte: a 7-character text gives 9. Without a zero byte the text
        // takes all the room left.
        size = zero ? 2 + (u32)(zero - text) : room - offset;
    } else {
        size = op < AI_CMD_COUNT ? kAiCmdLen[op] : 1;
    }
    return (s32)(size < room - offset ? size : room - offset);
}

s32 chraiitemsize(const u8 *list, s32 offset) {
    if (!list || offset < 0) return 1;
    const s32 size = aiItemSize(list, (u32)offset, ailistRoom(list));
    // Never 0, even at or past the end of the room, so a caller that adds the result to its offset
    // always moves forward.
    return size > 0 ? size : 1;
}

// Lists that already said they run past their container (one line each).
#define AI_LOGGED_MAX 64
static const u8 *sLogged[AI_LOGGED_MAX];
static s32 sLoggedCount;
static const u8 *sLoggedFile;

void ailistResetLog(void) {
    sLoggedCount = 0;
    sLoggedFile = g_ptrStageSetupFile;
}

static void aiNoteRunOff(const u8 *list, u32 offset) {
    // A changed file pointer clears the log. A new file loaded at the same address goes unnoticed
    // here and needs the explicit ailistResetLog call.
    if (sLoggedFile != g_ptrStageSetupFile) ailistResetLog();
    for (s32 i = 0; i < sLoggedCount; i++)
        if (sLogged[i] == list) return;
    if (sLoggedCount < AI_LOGGED_MAX) sLogged[sLoggedCount++] = list;
    s32 global = 0;
    // Matches only a list's first byte; a list in neither table is logged with id -1.
    const s32 id = chraiGetAIListID(list, &global);
    const char *where = aiInRange(list, g_ptrStageSetupFile, setupFileSize()) ? "the setup file"
                        : id >= 0 && global                                  ? "its built-in list"
                                                                             : "the 64 KB a list can span";
    portConLogf("qv: ailist: list %d (0x%04x) reaches the end of %s at offset %u without AI_EndList - ended there\n",
                id, (u32)id, where, offset);
}

// The offset of the command after the one at offset, or -1 when that one is
// AI_EndList, or it or its successor would lie beyond the room.
static s32 aiStep(const u8 *list, u32 offset, u32 room) {
    if (offset >= room) {
        aiNoteRunOff(list, offset);
        return -1;
    }
    // Tested before any length, so a list whose last byte is AI_EndList ends without a log line.
    if (list[offset] == AI_EndList) return -1;
    const s32 size = aiItemSize(list, offset, room);
    // aiItemSize clips to the room, so its result can't show whether the command fitted. With room
    // 10, a 4-byte command at offset 8 gets size 2 but is not whole.
    const bool whole = list[offset] == AI_PRINT ? memchr(list + offset + 1, 0, room - offset - 1) != nullptr
                       : list[offset] < AI_CMD_COUNT ? offset + kAiCmdLen[list[offset]] <= room
                                                     : true;
    // A whole command that ends exactly at the room also stops the walk, since its successor would
    // start outside. The log then gives that end; for a cut command it gives the command's own
    // offset.
    if (!whole || offset + (u32)size >= room) {
        aiNoteRunOff(list, whole ? offset + (u32)size : offset);
        return -1;
    }
    return (s32)offset + size;
}

// Unlike aiItemSize this never clips: a 4-byte command with 2 bytes left gives 0. The caller
// passes the room, so one ailistRoom result can serve many calls.
s32 ailistWholeSize(const u8 *list, s32 offset, u32 room) {
    if (!list || offset < 0) return 0;
    const u32 at = (u32)offset;
    if (at >= room) return 0;
    const u8 op = list[at];
    if (op == AI_PRINT) {
        const u8 *zero = (const u8 *)memchr(list + at + 1, 0, room - at - 1);
        return zero ? 2 + (s32)(zero - (list + at + 1)) : 0;
    }
    const u32 size = op < AI_CMD_COUNT ? kAiCmdLen[op] : 1;
    return size <= room - at ? (s32)size : 0;
}

s32 ailistNext(const u8 *list, s32 offset) {
    if (!list || offset < 0) return -1;
    return aiStep(list, (u32)offset, ailistRoom(list));
}

// The offset must be the start of a command, or argument bytes are read as opcodes. The result is
// the label command itself, not the one after it. A result of 0 can mean a label at the start or
// no match.
s32 chraiGoToLabel(const u8 *list, s32 offset, s32 label) {
    if (!list || offset < 0) return 0;
    const u32 room = ailistRoom(list);
    for (s32 at = offset; at >= 0;) {
        // The room is checked before the opcode and again before the id byte. Only the label's low
        // byte counts, so 257 matches 1.
        if ((u32)at < room && list[at] == AI_Label && (u32)at + 2 <= room && list[at + 1] == (u8)label) return at;
        at = aiStep(list, (u32)at, room);
    }
    return 0;
}

// ---- look-ups ----

u8 *ailistFindById(s32 id) {
    // The id alone picks the table: 1024 is looked up among the built-in lists, 1025 in the setup,
    // with no second try in the other.
    AIListRecord *table = id > AI_GLOBAL_ID_MAX ? g_CurrentSetup.ailists : g_GlobalAILists;
    // The row must be known readable before its list pointer is read, as a table in the file may
    // lack its null row.
    for (AIListRecord *row = table; row && aiRowReadable(table, row, sizeof *row) && row->ailist; row++)
        if (row->ID == id) return row->ailist;
    return nullptr;
}

// isGlobal may be null, and is left untouched when the result is -1, so callers should set it
// beforehand.
s32 chraiGetAIListID(const u8 *list, s32 *isGlobal) {
    AIListRecord *setup = g_CurrentSetup.ailists;
    for (AIListRecord *row = setup; row && aiRowReadable(setup, row, sizeof *row) && row->ailist; row++) {
        if (row->ailist == list) {
            if (isGlobal) *isGlobal = 0;
            return row->ID;
        }
    }
    // No readability test here: this table is the program's own and ends with its null row.
    for (AIListRecord *row = g_GlobalAILists; row->ailist; row++) {
        if (row->ailist == list) {
            if (isGlobal) *isGlobal = 1;
            return row->ID;
        }
    }
    return -1;
}

PathRecord *pathFindById(s32 id) {
    PathRecord *table = g_CurrentSetup.patrolpaths;
    // A row with null waypoints ends the table, so the rows after it are not searched.
    for (PathRecord *row = table; row && aiRowReadable(table, row, sizeof *row) && row->waypoints; row++)
        if (row->ID == id) return row;
    return nullptr;
}

// PAD_PRESET_ID gets no special treatment and would be looked up as an ordinary pad;
// chrResolvePadId has to replace it first.
PadRecord *padFind(s32 padnum) {
    if (padnum >= PAD_BOUND_BASE) {
        BoundPadRecord *bound = setupGetBoundPad(padnum);
        // The null test must come before the member's address is taken, so that a missing bound
        // pad reaches the caller as null.
        return bound ? &bound->pad : nullptr;
    }
    return setupGetPad(padnum);
}
