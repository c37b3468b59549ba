// Bodies and heads: the body/head table, the three random pools, building a
// scaled model instance from a body and a head, turning the setup's guard
// records into characters and spawning characters at run time.
#pragma once

#include "console/os.h"
#include "game/chr/chr.h"
#include "game/chr/chrbodytable.h"
#include "game/model/gamemath.h"

struct ModelFileHeader;
struct Model;
struct PropRecord;
struct StandTile;
struct ChrRecord;
struct GuardRecord;

typedef struct ChrModelFileRecord {
    struct ModelFileHeader *header;  // root node null while the file is not loaded
    const char *filename;
    f32 scale;
    f32 pov;  // the body's animation translation scale
    u8 isMale;
    u8 hasHead;  // the body carries its own head (set on every head row)
    u8 pad[2];
} ChrModelFileRecord;

// CHR_BODY_ROWS rows, then a row whose header is null.
extern ChrModelFileRecord c_item_entries[CHR_BODY_ROWS + 1];
// A body or head row of the table (filled on first use), or null for a number
// outside it.
const ChrModelFileRecord *chrBodyRow(s32 row);

// The pools' positions, drawn at stage load.
extern u32 current_random_body, current_random_male_head, current_random_female_head;

// Guard bit flags read here.
#define GUARD_SUNGLASSES 0x1
#define GUARD_SUNGLASSES_HALF 0x2
#define GUARD_CLONE 0x4
#define GUARD_INVINCIBLE 0x8
#define GUARD_SPAWN_ON_SCREEN 0x10
#define GUARD_RANDOM_BODY 0xFFFF
// A pad number that stands for the acting character's pad preset.
#define CHR_PAD_PRESET 9000
// Run-time spawns always leave this many slots free.
#define CHR_SPAWN_SPARE_SLOTS 2
// The clear-spot search: the character's radius and how far each of the
// eight directions is tried.
#define CHR_SPAWN_RADIUS 20.0f
#define CHR_SPAWN_STEP 60.0f

// Stage load: every row's file marked not loaded; the three pool positions
// drawn (male head, female head, body).
void bodiesReset(s32 stage);
// Every row's file marked not loaded, without the draws (a stage's memory
// going away under a test).
void chrBodyTableForget(void);
// A body model instance with its head attached (null on any failure; the
// head's record count is never left added to the body's).
struct Model *makeonebody(s32 body, s32 head, struct ModelFileHeader *bodyHeader,
                          struct ModelFileHeader *headHeader, s32 sunglasses, struct Model *model);
struct Model *setup_chr_instance(s32 body, s32 head, struct ModelFileHeader *bodyHeader,
                                 struct ModelFileHeader *headHeader, s32 sunglasses);
struct Model *retrieve_header_for_body_and_head(s32 body, s32 head, u32 bitflags);
s32 get_random_head(s32 body);
// Whether a body or head number names a row of the table.
s32 chrBodyNumValid(s32 body);
s32 chrHeadNumValid(s32 head);
// Why a body and head pair cannot be built (a head row as the body, a head
// number that names a body); null when it can.
const char *chrBodyHeadProblem(s32 body, s32 head);
// The character of one setup guard record; guard->Data is set only when it
// was made.
void expand_09_characters(s32 stage, struct GuardRecord *guard, s32 index);
struct PropRecord *chrSpawnAtCoord(s32 body, s32 head, coord3d *pos, struct StandTile *tile, f32 angle,
                                   AIRecord *ailist, u32 spawnflags);
struct PropRecord *chrSpawnAtPad(struct ChrRecord *chr, s32 body, s32 head, s32 pad, AIRecord *ailist,
                                 u32 spawnflags);
struct PropRecord *chrSpawnAtChr(struct ChrRecord *chr, s32 body, s32 head, s32 chrnum, AIRecord *ailist,
                                 u32 spawnflags);
s32 chrAdjustPosForSpawn(coord3d *pos, struct StandTile **tile, f32 angle, s32 allowonscreen);
