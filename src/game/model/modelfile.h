// Model files: loading a file into a usable node tree (relocation, repairs,
// textures, display-list copies), numbering its per-instance data words, and
// the port's audits of loaded trees.
#pragma once

#include "game/model/image.h"
#include "game/model/texdl.h"
#include "game/model/modeltypes.h"

#include <stdint.h>

// A file's addresses before relocation: segment 5 plus the offset.
#define MODEL_SEGMENT_BASE 0x05000000u
// The longest display list the loader copies, in commands.
#define MODEL_DL_COPY_MAX_COMMANDS 16385u
// Room a display-list copy gets per source command (plus 24 commands), in bytes.
#define MODEL_DL_COPY_GROWTH 32u
#define MODEL_TEXPOOL_BYTES 0x400000u /* 4 MiB: every model texture of the run */
#define MODEL_INLINE_SWAP_SLOTS 16
#define MODEL_AUDIT_REPORT_CAP 40
// Longest walk over one tree: a damaged file that links a node back to an
// ancestor ends here instead of looping.
#define MODEL_WALK_MAX_STEPS 65536

// Loads the named model file into bank 4 and prepares it.
void fileLoad(ModelFileHeader *header, const char *name);
// The whole load: with a target the file goes to the caller's buffer of size
// bytes, else to bank 4. With a pool, texture ROM sizes go to the pacing
// model per texture (the textures themselves always go to the model pool).
void load_object_fill_header(ModelFileHeader *header, const char *name, void *target, u32 size, texpool *pool);
void load_object_into_memory_unused_maybe(ModelFileHeader *header, const char *name, void *target, u32 size);

// Numbers the tree's rw-data words: isLoaded 1, numRecords and numOwnRecords
// the total, which is returned.
s32 modelCalculateRwDataLen(ModelFileHeader *header);
// Numbers the node, its subtree and its following siblings from 0; the count.
u16 modelCalculateRwDataIndexes(ModelNode *node);

// Turns segment-5 words into addresses at load (the segment base is unused).
void modelPromoteFileOffsetsToPointers(ModelFileHeader *header, u32 segbase, u32 load);
void modelPromoteNodeOffsetsToPointers(ModelNode *node, u32 segbase, u32 load);

// Step 9 of a load: the textures into the model pool, every list copied.
void modelFileLoadTextures(ModelFileHeader *header, const char *name, void *target, texpool *pool);
// Resumable walk over every display list of the file; node and dl both null
// at the start; returns the next list (with its node in *node), or null.
Gfx *modelIterateDisplayLists(ModelFileHeader *header, ModelNode **node, Gfx **dl);
void modelNodeReplaceGdl(ModelFileHeader *header, ModelNode *node, Gfx *oldGdl, Gfx *newGdl);

// Links a BSP node's halves: left first for 0, right first for 1.
void modelApplyReorderRelationsByArg(ModelNode *node, s32 order);

// The model texture pool, created on the first call.
texpool *portModelTexPool(void);
// Memory that rollback snapshots must leave out: the pool records.
void portModelTexPoolHoles(void (*hole)(void *address, u32 length));

// The audits (QV_COLAUDIT, QV_MODEL_AUDIT) and their one capped report line.
void portModelCollisionAudit(ModelNode *root, const char *name);
void portModelAuditWalk(ModelFileHeader *header, ModelNode *root);
void portModelAuditReport(const char *site, const void *bad, const void *ctx1, const void *ctx2);
bool portPtrLooksBad(const void *p);
// An address a walk may follow: at or above the program's floor (smaller
// values are segment addresses) and word aligned.
bool modelPtrUsable(const void *p);
// Pre-order successor: the child when descending, else the next sibling, else
// the next sibling of the nearest ancestor that has one; null once the walk
// climbs to stop (or past the top).
ModelNode *modelTreeNext(ModelNode *n, ModelNode *stop, bool descend);
// Counts one step of a walk; false (with an audit line naming site) once the
// walk has outrun MODEL_WALK_MAX_STEPS, i.e. the tree links back on itself.
bool modelWalkBudget(s32 *steps, ModelNode *n, const char *site);

// Checks a converted file (links still segment-5 offsets) before relocation:
// every link the walks follow lies inside the file and is aligned, every
// display list ends inside it, and the tree's links do not loop. False, with
// a line naming the file and the fault, when the file must not be used.
bool modelFileCheck(const u8 *data, u32 size, s32 numSwitches, s32 numtextures, const char *name);

// The load of a served file whose n stored bytes are already at load: the
// conversion, the checks above, relocation and list copies. False (empty
// root and the refusal line) when the file is refused.
bool modelFileLoadServedBytes(ModelFileHeader *header, const char *name, u8 *load, u32 n);

// The empty root of a file that could not be converted.
extern ModelNode s_portEmptyModelNode;
