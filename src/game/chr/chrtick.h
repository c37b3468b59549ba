// The per-frame visual update of a character (animation, visibility, the
// joint matrices bent by aim, flinch and the big-head cheat, held weapons,
// the hat and the hit-entry list), the global animation rate, the on-screen
// bounds auto-aim uses, and the drawing of a character in the two passes.
#pragma once

#include "console/gbi.h"
#include "game/chr/chr.h"
#include "game/chr/chrhat_table.h"

struct PropRecord;
struct ModelRenderData;

// The four render parts the matrix code hands to the joint callback.
typedef enum CHR_RENDER_PART {
    CHR_RENDERPART_HEAD = 0,
    CHR_RENDERPART_TORSO = 1,
    CHR_RENDERPART_LEFT_ARM = 2,
    CHR_RENDERPART_RIGHT_ARM = 3,
} CHR_RENDER_PART;

// Where a hat of one kind sits on one head and how it is stretched (head
// units; the placement multiplies the offsets by CHR_HAT_OFFSET_SCALE).
typedef struct headHat {
    f32 xoffset, yoffset, zoffset;
    f32 xsize, ysize, zsize;
} headHat;

#define CHR_HAT_OFFSET_SCALE 21.3f
// Served from the cartridge's code data (chrhat_table.h) when an image's
// tables are applied; until then, and on an image without it, only head
// 42's two known rows are set and every other hat sits as modelled.
extern headHat g_HeadHatOffsets[CHR_HAT_ROWS];
// The row for a head and hat kind, or null (heads outside 42-69, kinds
// outside 0-5 such as HATTYPE_OTHER).
const headHat *chrHatRow(s32 head, s32 kind);
// Where the table lies in code data (a byte offset), or -1: the first place
// whose telling rows match and whose every row is a plausible placement.
s32 chrHatTableFind(const u8 *cdata, u32 size);
// Takes the table from the code data when it is there (true), else puts
// back the built-in rows; logs which.
bool chrHatTableServe(const u8 *cdata, u32 size);

// The flinch's clock ends past this many units.
#define CHR_FLINCH_LAST_UNIT 29
// The level-of-detail distance scale of a character under the big-head cheat.
#define CHR_GROB_DISTANCE_SCALE 0.3125f
// The play speed ramp of a new animation rate, in clock units.
#define CHR_ANIM_RATE_RAMP 600.0f

// The character whose matrices are being computed (only around that).
extern ChrRecord *g_CurModelChr;

// Forgets which bad hat pointers were reported (tests).
void chrTickResetReports(void);

// The visual update (chrTick, declared in chr.h) and its pieces.
void chrUpdateAnim(ChrRecord *chr, f32 step);
void chrUpdateAimProperties(ChrRecord *chr);
void chrHandleJointPositioned(s32 part, Mtxf *matrix);
// Starts a flinch unless one runs (two draws); its weight 0..1.
void chrSetHiddenToRandom(ChrRecord *chr);
f32 chrGetFlinchAmount(ChrRecord *chr);

void setAnimationRate(f32 rate);
f32 getAnimationRate(void);

// 1 with the aim point (view space) and the model's view-space extents
// (topleft = minimum x and y, bottomright = maximum) of an on-screen living
// character that allows auto-aim; else 0.
s32 chrGetOnscreenRenderBounds(struct PropRecord *prop, coord3d *depthpoint, coord2d *topleft,
                               coord2d *bottomright);

// Drawing: the blood colour every character model is drawn with.
extern const u8 gBloodColour[3];
// The shadow strength of a drawn character at full fog.
#define CHR_SHADOW_STRENGTH 80
// Tests replace the joint drawing with a recorder (null: drawjointlist);
// it sees the render record and the shadow strength chosen.
typedef void (*ChrDrawHook)(struct PropRecord *prop, const struct ModelRenderData *rd, s32 shadow, s32 withalpha);
extern ChrDrawHook g_ChrDrawHook;
// Forgets the QV_INTRODBG switch so a test's environment is read again.
void chrDrawResetSwitches(void);

// --- What the visual update asks of combat until it is built -------------------------------
// The heading the character aims along (facing plus the back's side aim).
f32 chrlvGetSubrotySideback(ChrRecord *chr);
// Lets the hands fire this update.
void chrlvTriggerFireWeapon(ChrRecord *chr);
