// Monitor screens: the animated picture of a screen (a record driven by a
// small command list, run once per draw), the built-in lists, the drawing of
// a screen quad, the queries that tell screen nodes from other nodes, and
// the frame's tracers of characters, autoguns and other players.
#pragma once

#include "console/gbi.h"
#include "console/os.h"
#include "game/model/modeltypes.h"
#include "game/prop/monitor_data.h"

struct ObjectRecord;
struct PropRecord;

// One animated screen. The layout is the setup record's (116 bytes on the
// 32-bit target): records live inside monitor objects.
typedef struct MonitorRecord {
    const u32 *cmdlist;
    u16 offset;
    s16 pause60; // negative: no pause running
    u32 tconfig; // an image 0-99, or the address of an image-table entry
    f32 rot;
    f32 xscale, xscalefrac, xscaleinc, xscaleold, xscalenew;
    f32 yscale, yscalefrac, yscaleinc, yscaleold, yscalenew;
    f32 xmid, xmidfrac, xmidinc, xmidold, xmidnew;
    f32 ymid, ymidfrac, ymidinc, ymidold, ymidnew;
    u8 red, redold, rednew, green, greenold, greennew, blue, blueold, bluenew, alpha, alphaold, alphanew;
    f32 colfrac, colinc;
} MonitorRecord;
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(MonitorRecord) == 116, "the setup record's monitor layout");
#endif

// The most commands one run executes: a cycle without a pause stops there.
#define MONITOR_RUN_MAX 256
// The per-tick progress of a change that completes at the next update.
#define MONITOR_RATE_INSTANT 3.0e38f
// Images below this are monitor-picture indices.
#define MONITOR_IMAGE_INDEX_LIMIT 100

extern MonitorRecord g_InitialMonitorAnimController;
extern MonitorRecord g_MonitorAnimController;

// The record inside a monitor object's bytes.
static inline MonitorRecord *monitorRecordAt(u8 *bytes) { return (MonitorRecord *)(void *)bytes; }

// The words of a built-in list (0 default, 1-51 numbered, then linked ones),
// null for another id; its word count in *count.
const u32 *monitorListWords(s32 id, s32 *count);
// The id of a known list, -1 for any other.
s32 monitorListIdOf(const u32 *words);
// Adds a list the interpreter may run (ids after the built-in ones); -1
// when the table is full. Lists of no known id are never read.
#define MONITOR_LIST_EXTRA_MAX 8
s32 monitorListAdd(const u32 *words, s32 count);

// The initial record (default list, white, unit zoom, centred).
void monitorRecordInit(MonitorRecord *rec);
// Copies the initial record into the run-time one (per stage).
void write_monitor_ani_control_blocks(void);
void monitorSetImageByNum(MonitorRecord *rec, s32 num);
void save_img_index_to_obj_ani_slot(MonitorRecord *rec, u32 texture);
// A monitor object's record from the stage's initial record, showing list num.
void monitorInitFromStage(u8 *record, s32 num);
// A destroyed monitor's screens (1 or 4) show solid black.
void monitorBlankScreens(struct ObjectRecord *obj, s32 screens);

// Runs the record's commands for this frame and advances its timed changes.
void monitorRunCommands(MonitorRecord *rec);
// The step of timed changes this frame.
f32 monitorFrameStep(void);

Gfx *process_monitor_animation_microcode(Model *model, ModelNode *node, MonitorRecord *rec, Gfx *gdl, s32 mode,
                                         s32 flag);
ModelNode *objModelFindCollisionNode(struct ObjectRecord *obj);
s32 modelNodeIsNotScreen(ModelFileHeader *file, ModelNode *node);
Gfx *weaponRenderTracers(Gfx *gdl);

// The console skeletons: one screen (its first switch) and four screens
// (its first four switches).
extern ModelSkeleton skeleton_console_one_screen;
extern ModelSkeleton skeleton_console_four_screen;


// Tests: forget the added lists and which lists were logged as stopped.
void monitorResetForTest(void);
