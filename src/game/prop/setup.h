// The level setup loader: reads a stage's setup file, checks and links its
// sections and propDefs stream, hands each record to the object creation and
// keeps the switch, padlock and safe links with their queries.
#pragma once

#include "game/prop/setupfile.h"

// Stages with a setup file entry: 0 to SETUP_STAGE_ROWS - 1.
#define SETUP_STAGE_ROWS 59
// Rows of the prop model table.
#define PROP_MODEL_COUNT 340

// The parsed header of the loaded file (all null without a setup).
extern stagesetup g_CurrentSetup;
// The loaded file's start, or null, and its size in bytes (0 without one).
extern u8 *g_ptrStageSetupFile;
// Bytes of the loaded file (0 without one): walks over its sections stop there.
u32 setupFileSize(void);
// The file came from the ROM image (its header held offsets).
extern s32 g_portSetupFromRom;
// The doors' scale (1.0 unless a PROPDEF_DOOR_SCALE record set it).
extern f32 g_DoorScale;
// The link lists, newest first.
extern LinkRecord *g_LevelLoadPropSwitch;
extern LockDoorRecord *g_LevelLoadPropLockDoor;
extern SafeObjectRecord *g_LevelLoadPropSafeItem;
// Empties the three link lists (they lie in the stage's bank).
void setupForgetLinks(void);

// The setup file's name of a stage for one player (null: none).
const char *setupFileName(s32 stage);

// Loads and parses the stage's setup file, creates its objects, characters
// and links. Once per stage load.
void proplvreset2(s32 stage);

// The record's length in 32-bit words.
s32 sizepropdef(const PropDefHeaderRecord *record);
// The index-th record of the stream (0 = first); null for a negative index,
// one at or past the end record, or without a stream.
PropDefHeaderRecord *setupGetPtrToCommandByIndex(s32 index);
// As above, but null unless the record is an object kind or type 15 or 16.
ObjectRecord *setupCommandGetObject(s32 stage, s32 index);
// The index of the record `offset` records after record `index` (before it
// when negative), as the file's links count; -1 when that falls outside the
// indexes a record can have, however large the file's word.
s32 setupIndexAfter(s32 index, s32 offset);
// The position of a record in the stream, or -1.
s32 tagGetCommandIndex(const void *record);
// The index of the record whose prop is prop, or -1.
s32 setupGetCommandIndexByProp(const struct PropRecord *prop);
// Object kinds begin with an ObjectRecord.
bool setupTypeIsObject(s32 type);

void initSetLevelLoadPropSwitch(LinkRecord *link);
void initSetLevelLoadPropLockDoor(LockDoorRecord *link);
void initSetLevelLoadPropSafeItem(SafeObjectRecord *link);
// Activates the doors linked to a switch prop.
void propActivateSwitchLinks(struct PropRecord *prop);
// 0 while a padlock of the door is still whole.
s32 doorIsPadlockFree(DoorRecord *door);
// 0 while the object lies in a safe whose door is mostly closed.
s32 objCanPickupFromSafe(ObjectRecord *obj);

// The pad records by number (below 10000 a pad, from it on a bound pad), or
// null for a number the file does not hold.
PadRecord *setupGetPad(s32 padnum);
BoundPadRecord *setupGetBoundPad(s32 padnum);
// Pads and bound pads the loaded file holds.
s32 setupPadCount(void);
s32 setupBoundPadCount(void);

// Bytes of the loaded setup file (0 without one): what bounds the walks over
// its sections.
u32 setupFileSize(void);
// Loads a setup file already in memory (converted) in place of the stage's
// file (tests of the code that reads the setup).
void setupLoadFromMemory(s32 stage, u8 *file, u32 size);

// Checks the waypoint table after a stage load, tagged with the text.
void portDbgCheckWp(const char *tag);
