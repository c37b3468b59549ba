// What the player-data stores (profiles, statistics, weapon sets, match
// files) share: name cleaning, paths inside a store's folder, listing and
// the saving switch. Private to this folder.
#pragma once

#include "port_profiles.h"

#include <stddef.h>

#define STORE_NAME_BYTES (PROFILE_NAME_MAX + 1)

typedef char StoreName[STORE_NAME_BYTES];

// Cleans a name into out (n bytes): leading blanks skipped, control
// characters and " * / : < > ? \ | dropped, at most n - 1 characters,
// trailing blanks and dots cut. 1 when the result is non-empty and not a
// reserved device name.
int storeCleanName(const char *in, char *out, int n);

// The full path of <name><ext> in folder (relative to the program folder).
// An existing file whose name matches without regard to letter case is the
// one named, and its spelling of the name goes to spelled (when given), so
// that a store never holds two files the player sees as one. False when the
// path does not fit.
bool storePath(const char *folder, const char *name, const char *ext, char *out, size_t n, char *spelled = nullptr);
// Whether folder holds <name><ext> in any letter case.
bool storeExists(const char *folder, const char *name, const char *ext);
// Creates Data and folder when missing; logFmt (one %s, the path), when
// given, is logged for each folder made.
void storeMakeFolder(const char *folder, const char *logFmt);

// Lists the names ending in ext (and longer than it) whose base name has at
// most PROFILE_NAME_MAX characters: the max alphabetically first, sorted in
// byte order. longFmt, when given, logs each longer name (with its name and
// the limit). Returns how many fitting names were found (-1 when the folder
// cannot be listed).
int storeList(const char *folder, const char *ext, StoreName *names, int max, const char *longFmt);

// Whether the stores write on their own (autosave, statistics): off under
// QV_NOINISAVE or QV_WINDOW.
bool storeSavingOn(void);

// Moves files as portDataMigrate does; tag, when given, logs each file as
// "qv: <tag>: moved <name> into <newdir>" instead of the general line.
int storeMigrate(const char *olddir, const char *newdir, const char *ext1, const char *ext2, const char *tag);

// Each store back to its start-of-run state (portProfileTestReset runs all).
void profStoreTestReset(void);
void namedStoresTestReset(void);
void mpStatsTestReset(void);
