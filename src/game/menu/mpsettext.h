// The two formats that carry a whole multiplayer setup: the match settings
// text (a key-and-value text headed [mpsettings], exchanged by match files,
// the room settings, the match sheet and the launch switches) and the net
// match-start record (a 116-byte header of 29 little-endian words, then such
// a text and its NUL). Game thread only.
#pragma once

#include "console/os.h"

#define PORT_SHEET_MPOPTS_ROWS 23
#define PORT_SHEET_KIND_OPTION 0
#define PORT_SHEET_KIND_SEPARATOR 16 // between the match options and the match cheats

typedef struct PortSheetRow {
    s32 kind;
    const char *key;
    const char *label;
    s32 page;
} PortSheetRow;

// The gameplay options the text carries, in the text's order.
extern const PortSheetRow port_sheet_rows_mpopts[PORT_SHEET_MPOPTS_ROWS];

#define MPSET_TEXT_VERSION 1
#define MPSET_TEXT_BYTES 4096     // the longest text a reader takes (with its NUL)
#define MPSET_WEAPONS_NAME_MAX 23 // characters of a weapon set's name
#define NETSTART_MIN_CAPACITY 180

// Header word offsets of the net match-start record.
enum {
    NETSTART_VERSION = 0,
    NETSTART_PLAYERS = 4,
    NETSTART_SCENARIO = 8,
    NETSTART_ARENA = 12,
    NETSTART_STAGE = 16,
    NETSTART_LENGTH = 20,
    NETSTART_WEAPONSET = 24,
    NETSTART_CHARS = 28,
    NETSTART_HANDICAPS = 44,
    NETSTART_STYLES = 60,
    NETSTART_AIMSIGHT = 76,
    NETSTART_FLAGS = 80,
    NETSTART_ASPECT = 96,
    NETSTART_FOVS = 100,
    NETSTART_HEADER = 116,
};
#define NETSTART_DEFAULT_ASPECT 1333 // 4:3 in thousandths
#define NETSTART_DEFAULT_FOV 6000    // hundredths of a degree

// Writes the settings text of the current setup into text (cap bytes, below
// 0 read as 0): its length, or -1 when it does not fit (the buffer then holds
// a truncated prefix; nothing is written past cap bytes).
int portMpSetBuildText(const char *name, char *text, int cap);
// The room settings the host publishes ("lobby").
int portMpSettingsCapture(char *text, int cap);

// The reader (portMpSetApplyText, declared in menudriver.h) takes local
// texts: a match file, the sheet, a launch switch. Its mp_ options are saved
// to the settings file. A peer's text goes through portMpSettingsApply
// instead: its options change the live values for this session only, and
// portMpSettingsSessionEnd puts the player's own values back.
void portMpSettingsApply(const char *text);
void portMpSettingsSessionEnd(void);

// Builds the match-start record into out (cap bytes): its length, or -1 for
// a capacity under 180 or a text that does not fit. A random weapon choice
// is rolled here and carried as the custom set, and a random arena resolved.
int portNetMatchCapture(void *out, int cap);

// Checks every header field of a delivered record (its whole header is
// there) against the tables the fields index and the stage table; logs the
// first bad field and answers 0 when one is out of range.
s32 portNetMatchStartCheck(const u8 *rec);

// A record's little-endian word at p.
static inline s32 netStartWord(const u8 *p) {
    return (s32)((u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24);
}
