// The overlay's match sheet's view of the multiplayer setup: the setup as
// rows of choices, applying one choice, and the names, counts and images the
// sheet shows. The overlay never touches the setup's values itself; it calls
// these on the game thread. Returned texts live in static buffers that the
// next call of the same operation overwrites.
#pragma once

#define MPOV_KEY_BYTES 24
#define MPOV_TEXT_BYTES 40
#define MPOV_CHOICES 24
#define MPOV_MATCH_TEXT_BYTES 4096

enum PortMpOvSection {
    MPOV_SECTION_MATCH = 0,
    MPOV_SECTION_PLAYER = 1,
    MPOV_SECTION_OPTIONS = 2,
    MPOV_SECTION_CHEATS = 3,
};

typedef struct PortMpOvRow {
    char key[MPOV_KEY_BYTES];
    char label[MPOV_TEXT_BYTES];
    char value[MPOV_TEXT_BYTES];
    int section;
    int locked; // 1: cannot be changed now
    int count;  // choices, 0-24
    int cur;    // the current choice, -1 when none matches
    int values[MPOV_CHOICES];
    char choice[MPOV_CHOICES][MPOV_TEXT_BYTES];
} PortMpOvRow;

// Fills up to cap rows and returns how many; online is nonzero inside an
// online room (no random weapon choices there).
int portMpOvDescribe(PortMpOvRow *rows, int cap, int online);
// Applies one choice: 1 when applied, 0 when refused.
int portMpOvSet(const char *key, int value);
const char *portMpOvWeaponName(int item);
int portMpOvCharCount(void);
int portMpOvCharAt(int pos);
const char *portMpOvCharName(int c);
int portMpOvCharPhoto(int c);
int portMpOvPlayerChar(int p);
void portMpOvSetPlayerChar(int p, int c);
int portMpOvArenaCount(void);
int portMpOvArenaTexture(int a);
int portMpOvCheatCount(void);
const char *portMpOvCheatName(int k);
int portMpOvCheatOn(int k);
void portMpOvCheatSet(int k, int on);
int portMpOvMatchLoad(const char *name);
int portMpOvMatchSave(const char *name);
// A game text as a one-line label of at most 39 characters: a newline at
// the end or before anything was written is dropped, any other becomes a
// space. Returns the position of the terminating NUL.
int portMpOvText(char *dst, const char *src);
// The label of the port's weapon sets ("Random", "Random Set", the current
// saved set's name or "Custom"), with a newline.
const char *portWsetRowText(void);
