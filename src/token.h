// The game's option tokens: a string of blank-separated words such as
// "-ma275", looked up by prefix. The string in force is always a per-stage
// memory-size row of memallocstringtable (the debug token string is emptied
// at start), so in practice tokens carry bank, display-list, texture and heap
// sizes, each in KB and doubled by its reader.
#pragma once

#include "console/os.h"

// 639 characters and the terminator.
#define TOKEN_STRING_BYTES 640
// Entry 0 is always the empty string, so at most TOKEN_MAX - 1 tokens.
#define TOKEN_MAX 35
// Rows of memallocstringtable; the row with stage 0 ends the search.
#define MEMALLOC_TABLE_ROWS 40
// Stage identifiers above this are 400 + a multiplayer stage.
#define MEMALLOC_MP_STAGE_BASE 400

typedef struct MemAllocRow {
    s32 stage;
    const char *tokens;
} MemAllocRow;

extern const MemAllocRow memallocstringtable[MEMALLOC_TABLE_ROWS];
extern char g_TokenString[TOKEN_STRING_BYTES];
extern char *g_Tokens[TOKEN_MAX];
// Tokens + 1 (entry 0 counts).
extern s32 g_TokenCount;

// The console read its token string from a debug device; none is attached,
// so the string is emptied. Then "-d" makes the result 1, "-s" sets the boot
// sound flag and "-j" the Japanese-text flag.
s32 tokenReadIo(void);
// Copies text (at most 639 characters) into g_TokenString and splits it.
void tokenSetString(const char *text);
// Splits buffer in place: every run of blanks (and any other character at or
// below the blank) becomes zero bytes; each token's start is recorded in
// g_Tokens from entry 1. Tokens beyond TOKEN_MAX - 1 are dropped.
void tokenSplit(char *buffer);
// The text after prefix of the n-th token (n from 1) that begins with prefix,
// or null. A prefix also matches longer tokens ("-m" matches "-ml0").
const char *tokenFind(int n, const char *prefix);
// The token row of a stage: for stage 90 or at most one player the row of the
// stage; with two or more players first the row 400 + stage, then the
// stage's; the default row when none matches.
const char *tokenStageString(s32 stage, s32 players);
