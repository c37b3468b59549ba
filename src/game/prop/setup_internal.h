// The setup loader's insides, for its tests and for the files of this folder.
#pragma once

#include "console/os.h"
#include "game/model/gamemath.h"

struct PropRecord;

// Loads a setup file already in memory, converted as the ROM layer converts
// a loaded one, in place of the stage's file.
void setupLoadFromMemory(s32 stage, u8 *file, u32 size);
// The link pass over the loaded stream (switches, padlocks, safes, dual
// weapons, objects inside others).
void setupLinkPass(s32 stage);
// A guard attribute record: the live character with its number (with a prop
// and a model) takes the record's grenade chance; nobody else changes.
void setupGuardAttribute(const struct GuardAttributeRecord *a);
// The loaded file's size, its records before the end record, the lint
// issues of the last load.
u32 setupFileSize(void);
s32 setupRecordCount(void);
s32 setupLintIssues(void);
// Forgets the cached QV_PROPDUMP switch.
void setupResetSwitches(void);
// Clears the root of every prop model header so that each is loaded again.
void setupPropModelsForget(void);
// Pad tables of a test in place of a loaded file's, with their counts (a
// null table counts 0).
struct PadRecord;
struct BoundPadRecord;
void setupSetPadsForTest(struct PadRecord *pads, s32 count, struct BoundPadRecord *boundpads, s32 boundCount);
