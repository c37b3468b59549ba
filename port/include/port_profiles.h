// Player data under Data: named profiles of the four seats with their
// autosave, weapon sets, saved match settings and per-profile multiplayer
// statistics. Every operation cleans the names it is given itself, so no
// caller can reach a file outside the store's folder. Game thread only.
#pragma once

#include <stdint.h>

#define PROFILE_SEATS 4
#define PROFILE_NAME_MAX 23      // characters of a profile or store name
#define PROFILE_LIST_MAX 32      // profiles listed
#define PROFILE_TEXT_BYTES 2048  // a profile's text; lines that do not fit are left out
#define PROFILE_VERSION 4
#define STORE_LIST_MAX 50        // weapon sets or match files listed
#define WSET_SLOTS 8
#define MPSTATS_COUNT 33         // counts of a statistics file
#define MPSTATS_AWARDS 17

// --- Names ---------------------------------------------------------------------------

// 1 when the cleaned name is a reserved device name (con, prn, aux, nul,
// com0-9, lpt0-9, up to the first dot, any letter case).
int portNameIsReserved(const char *out);
// Cleans a typed name for the weapon-set and match stores into out (n
// bytes); 1 when a usable name results.
int portWsetCleanName(const char *in, char *out, int n);

// --- Profiles ------------------------------------------------------------------------

int portProfileCount(void);
const char *portProfileName(int i);
const char *portProfileActive(int player);
// The active name, or null when the seat has none.
const char *portProfilePlayerLabel(int player);
int portProfileSeatOf(const char *name);
int portProfileCharacter(int player);
int portProfileSave(int player, const char *name);
int portProfileLoad(int player, int i);
void portProfileClear(int player);
int portProfileDelete(int player, const char *name);
void portProfileAutoSave(int flush);
// Takes the seat keys player1_profile .. player4_profile of the settings
// file; 1 when the key was one of them.
int portProfileIniKey(const char *key, const char *value);
void portProfileRescan(void);
void portProfileMigrate(void);
int portProfileNameMax(void);

// --- Weapon sets ---------------------------------------------------------------------

int portWsetCount(void);
const char *portWsetName(int i);
int portWsetFull(void);
const char *portWsetCurrent(void);
void portWsetSetCurrent(const char *name);
int portWsetLoad(const char *name, int32_t items[WSET_SLOTS]);
int portWsetSave(const char *name, const int32_t items[WSET_SLOTS]);
int portWsetDelete(const char *name);
void portWsetRescan(void);

// --- Saved match settings ------------------------------------------------------------

int portMpSetCount(void);
const char *portMpSetName(int i);
int portMpSetFull(void);
const char *portMpSetCurrent(void);
void portMpSetSetCurrent(const char *name);
int portMpSetRead(const char *name, char *buf, int size);
int portMpSetWrite(const char *name, const char *text);
int portMpSetDelete(const char *name);
void portMpSetRescan(void);

// --- Statistics ----------------------------------------------------------------------

// One seat's line of a finished match, handed in by the menus.
typedef struct PortMpMatchLine {
    int32_t won, kills, deaths, suicides, shots, head, body, limb, other, streak;
    int32_t longestlife60;  // longest life in 1/60 s
    uint32_t awards;        // bit n: award n won
} PortMpMatchLine;

// portMpStatsStageStart is declared with the settings (port_settings.h).
void portMpStatsDamage(int victim, int attacker, float bars);
void portMpStatsAbandoned(void);
void portMpStatsRecord(const PortMpMatchLine *lines, int count, int seconds);
void portMpStatsLoad(const char *name, int32_t out[MPSTATS_COUNT]);

// --- Test seams ----------------------------------------------------------------------

// The microsecond clock the autosave reads (null: portProfNow).
void portProfileTestSetClock(uint64_t (*now)(void));
// Every store back to its start-of-run state (seats empty, lists unread,
// migrations not yet run, statistics cleared).
void portProfileTestReset(void);
