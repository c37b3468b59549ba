// The game's option tokens and the per-stage memory-size rows.
#include "token.h"

#include "game/menu/lang.h"
#include "port_console.h"
#include "snd.h"

#include <string.h>

// This stage keeps its own row whatever the number of players.
#define TOKEN_TITLE_STAGE 90

// Several rows hold two blanks in a row; the splitter treats any run of
// blanks as one separator.
const MemAllocRow memallocstringtable[MEMALLOC_TABLE_ROWS] = {
    {33, "-ml0 -me0 -mgfx70  -mvtx50 -mt625 -ma275"},
    {34, "-ml0 -me0 -mgfx70  -mvtx50 -mt650 -ma160"},
    {35, "-ml0 -me0 -mgfx100 -mvtx50 -mt610 -ma300"},
    {36, "-ml0 -me0 -mgfx70  -mvtx50 -mt600 -ma300"},
    {9, "-ml0 -me0 -mgfx100 -mvtx50 -mt700 -ma150"},
    {20, "-ml0 -me0 -mgfx70  -mvtx50 -mt660 -ma150"},
    {26, "-ml0 -me0 -mgfx70  -mvtx50 -mt750 -ma225"},
    {43, "-ml0 -me0 -mgfx100 -mvtx50 -mt550 -ma350"},
    {27, "-ml0 -me0 -mgfx100 -mvtx50 -mt725 -ma150"},
    {22, "-ml0 -me0 -mgfx70  -mvtx50 -mt750 -ma220"},
    {24, "-ml0 -me0 -mgfx70  -mvtx50 -mt600 -ma250"},
    {29, "-ml0 -me0 -mgfx60  -mvtx40 -mt635 -ma290"},
    {30, "-ml0 -me0 -mgfx60  -mvtx50 -mt710 -ma300"},
    {25, "-ml0 -me0 -mgfx100 -mvtx50 -mt600 -ma200"},
    {37, "-ml0 -me0 -mgfx70  -mvtx50 -mt500 -ma200"},
    {23, "-ml0 -me0 -mgfx70  -mvtx50 -mt671 -ma200"},
    {41, "-ml0 -me0 -mgfx100 -mvtx50 -mt650 -ma250"},
    {39, "-ml0 -me0 -mgfx100 -mvtx50 -mt530 -ma250"},
    {28, "-ml0 -me0 -mgfx60  -mvtx40 -mt855 -ma135"},
    {32, "-ml0 -me0 -mgfx100 -mvtx50 -mt600 -ma250"},
    {40, "-ml0 -me0 -mgfx100 -mvtx50 -mt650 -ma150"},
    {54, "-ml0 -me0 -mgfx100 -mvtx50 -mt300 -ma300"},
    {90, "-ml0 -me0 -mgfx80 -mvtx20 -mt646 -ma001"},
    {91, "-ml0 -me0 -mgfx60 -mvtx20 -mt500 -ma001"},
    {99, "-ml0 -me0 -mgfx60 -mvtx20 -mt500 -ma001"},
    {38, "-ml0 -me0 -mgfx130 -mvtx100 -mt390 -ma100"},
    {31, "-ml0 -me0 -mgfx130 -mvtx100 -mt400 -ma100"},
    {48, "-ml0 -me0 -mgfx130 -mvtx100 -mt400 -ma100"},
    {45, "-ml0 -me0 -mgfx130 -mvtx100 -mt400 -ma100"},
    {46, "-ml0 -me0 -mgfx130 -mvtx100 -mt400 -ma100"},
    {50, "-ml0 -me0 -mgfx130 -mvtx100 -mt400 -ma300"},
    {427, "-ml0 -me0 -mgfx130 -mvtx100 -mt550 -ma170"},
    {424, "-ml0 -me0 -mgfx80  -mvtx100 -mt550 -ma250"},
    {439, "-ml0 -me0 -mgfx130 -mvtx100 -mt440 -ma220"},
    {434, "-ml0 -me0 -mgfx90  -mvtx100 -mt550 -ma230"},
    {432, "-ml0 -me0 -mgfx110 -mvtx100 -mt350 -ma400"},
    {0, "-ml0 -me0 -mgfx100 -mvtx50 -mt700 -ma400"},
    {0, nullptr},
    {0, nullptr},
    {0, nullptr},
};

// The entries of g_Tokens from 1 up point into this buffer, so a new token string invalidates
// every token pointer a caller still holds.
char g_TokenString[TOKEN_STRING_BYTES];
char *g_Tokens[TOKEN_MAX];
s32 g_TokenCount;

// Entry 0: the empty string, kept apart from the buffer so that it stays
// empty whatever the buffer holds.
static char sTokenEmpty[1];

// Returns 1 when a "-d" token is present. The other two tokens can only switch their flags on; a
// missing one leaves its flag as it was.
s32 tokenReadIo(void) {
    s32 result = 0;
    // rmonGetToken reports that no debug device answered: no token string.
    if (rmonGetToken() != 0) tokenSetString("");
    // tokenFind compares prefixes, so a longer token that merely begins with "-d" counts as well.
    if (tokenFind(1, "-d")) result = 1;
    if (tokenFind(1, "-s")) g_sndBootswitchSound = 1;
    if (tokenFind(1, "-j")) j_text_trigger = 1;
    return result;
}

// Null is taken as the empty string. text must not point into g_TokenString, since memcpy does not
// allow overlap.
void tokenSetString(const char *text) {
    if (!text) text = "";
    size_t len = strlen(text);
    // One byte is held back for the terminator. A longer text is cut at the limit, which may fall
    // in the middle of a token.
    if (len > TOKEN_STRING_BYTES - 1) {
        portConLogf("qv: token: token string of %u characters cut to %d\n", (unsigned)len, TOKEN_STRING_BYTES - 1);
        len = TOKEN_STRING_BYTES - 1;
    }
    memcpy(g_TokenString, text, len);
    g_TokenString[len] = '\0';
    // The split writes terminators into its buffer, so it works on the copy and leaves the
    // caller's text alone.
    tokenSplit(g_TokenString);
}

// Cuts the buffer in place: "-ml0 -me0" gives a count of 3, the empty entry 0 and two pointers
// into the buffer. The buffer must therefore stay alive and unchanged for as long as the tokens
// are used.
void tokenSplit(char *buffer) {
    g_Tokens[0] = sTokenEmpty;
    g_TokenCount = 1;
    bool dropped = false;
    char *p = buffer;
    // A null or empty buffer leaves just entry 0. The characters are compared as unsigned, since
    // bytes above 127 could otherwise be negative and pass for blanks.
    while (p && *p) {
        // Any character at or below the blank separates; a token holding one
        // would otherwise never end.
        if ((unsigned char)*p <= ' ') {
            *p++ = '\0';
            // The zero just written ends the token before it. Further blanks in a run are zeroed
            // the same way and make no empty tokens.
            continue;
        }
        if (g_TokenCount < TOKEN_MAX) {
            g_Tokens[g_TokenCount++] = p;
        } else {
            // The scan goes on to the end of the buffer, so the message below is logged once
            // however many tokens are left out.
            dropped = true;
        }
        while ((unsigned char)*p > ' ') p++;
    }
    // Entries left from an earlier, longer string would point at text that has since been
    // replaced.
    for (int i = g_TokenCount; i < TOKEN_MAX; i++) g_Tokens[i] = nullptr;
    if (dropped) portConLogf("qv: token: more than %d tokens - the rest are ignored\n", TOKEN_MAX - 1);
}

// Returns the text after the prefix of the nth match, counting from 1: "-ml" finds "-ml0" and
// returns "0". A token equal to the prefix returns an empty string, so callers must test for null,
// not for empty text.
const char *tokenFind(int n, const char *prefix) {
    if (n < 1 || !prefix) return nullptr;
    size_t len = strlen(prefix);
    for (s32 i = 1; i < g_TokenCount && i < TOKEN_MAX; i++) {
        const char *tok = g_Tokens[i];
        // n drops only when the prefix matches, so it counts matches and not tokens: in "-ma1 -mt5
        // -ma2", the second "-ma" gives "2".
        if (tok && strncmp(tok, prefix, len) == 0 && --n == 0) return tok + len;
    }
    return nullptr;
}

// The row of stage id; the default row (the first with id 0) when none.
static const MemAllocRow *tokenRowFor(s32 id, bool *found) {
    for (int i = 0; i < MEMALLOC_TABLE_ROWS; i++) {
        const MemAllocRow *row = &memallocstringtable[i];
        // The test for 0 comes first, so the scan ends at the default row and rows placed after it
        // are not reached. Asking for id 0 therefore returns that row with found false.
        if (row->stage == 0) {
            *found = false;
            return row;
        }
        if (row->stage == id) {
            *found = true;
            return row;
        }
    }
    *found = false;
    // Reached only if the table has no row with id 0.
    return &memallocstringtable[MEMALLOC_TABLE_ROWS - 1];
}

const char *tokenStageString(s32 stage, s32 players) {
    bool found = false;
    const MemAllocRow *row = nullptr;
    if (stage != TOKEN_TITLE_STAGE && players >= 2) {
        row = tokenRowFor(MEMALLOC_MP_STAGE_BASE + stage, &found);
        // tokenRowFor returns the default row when it finds nothing, so found must be checked
        // here; without it, a stage that has no multiplayer row would get the default instead of
        // its own single-player row.
        if (found) return row->tokens;
    }
    row = tokenRowFor(stage, &found);
    // A row may hold null tokens; callers get an empty string in that case.
    return row->tokens ? row->tokens : "";
}
