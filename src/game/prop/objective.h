// Mission objectives: the objective headers, criteria, tags and briefing
// texts of the setup's propDefs stream, registered by the setup loader.
#pragma once

#include "game/prop/setupfile.h"

#define OBJECTIVES_MAX 10

typedef enum OBJECTIVESTATUS {
    OBJECTIVESTATUS_INCOMPLETE = 0,
    OBJECTIVESTATUS_COMPLETE = 1,
    OBJECTIVESTATUS_FAILED = 2,
} OBJECTIVESTATUS;

extern objective_entry *objective_ptrs[OBJECTIVES_MAX];
extern s32 objective_count;
extern OBJECTIVESTATUS objectiveStatuses[OBJECTIVES_MAX];
extern TagObjectRecord *g_TagList;
extern watchMenuObjectiveText *g_BriefingTextList;
extern criteria_roomentered *g_RoomEnteredList;
extern criteria_deposit *g_DepositList;
extern criteria_picture *g_PhotographList;

// Stage-load reset (the front end keeps the count and statuses).
void something_with_stage_objectives(void);
// Registers a header by its number; 0 for a number outside 0 to 9, which is
// left out.
s32 add_ptr_to_objective(objective_entry *entry);
void set_parent_cur_tag_entry(TagObjectRecord *tag);
void setup_briefing_text_entry_parent(watchMenuObjectiveText *text);
void set_parent_cur_obj_enter_room(criteria_roomentered *c);
void set_parent_cur_obj_deposited_in_room(criteria_deposit *c);
void set_parent_cur_obj_photograph(criteria_picture *c);
// The first tag with the id, or null.
TagObjectRecord *tagFindById(u16 id);
s32 objectiveGetCount(void);
// The object a tag names while it is still tagged, or null.
ObjectRecord *objFindByTagId(s32 id);

// An objective's status, recomputed from its criteria (complete for a number
// above 9, the recorded status for one without a header).
OBJECTIVESTATUS get_status_of_objective(s32 n);
OBJECTIVESTATUS objectiveGetStatus_WEAK(s32 n);
// Every objective that applies on the selected difficulty is complete.
bool objectiveIsAllComplete(void);
// The objective's text and lowest difficulty (null and 0 for a number above 9
// or without a header).
const char *get_text_for_objective(s32 n);
s8 get_difficulty_for_objective(s32 n);
// A watch briefing page's text: the setup's, or the page's default.
const char *get_ptr_text_for_watch_breifing_page(s32 page);
// Shows a line on the HUD for every objective whose status changed since it
// was last asked. Once per player frame.
void display_objective_status_text_on_status_change(void);
// The player entered a room: room-entered criteria whose pad lies in it are
// met.
void objectivestatusCheckRoomEntered(s32 room);
// An item came to rest in a room: its deposit criteria there are met.
void objectivestatusCheckDeposit(s32 item, s32 room);
// The camera's shot: photograph criteria whose object lies wholly in the
// view are met.
void objectiveTakePictureHandler(void);
// Stage end: objectives that count as complete unless failed are recorded so.
void cleanupObjectives(void);

// Test reset: no objectives, statuses incomplete, every list empty (the
// records lie in a stage's bank, which goes with the test).
void objectivesResetForTest(void);

// Texts of the objectives and briefing pages.
#define OBJECTIVE_TEXT_BRIEFING_TITLE 45097
#define OBJECTIVE_TEXT_BRIEFING_OVERVIEW 45098
#define OBJECTIVE_TEXT_BRIEFING_OTHER 45099
#define OBJECTIVE_TEXT_OBJECTIVE 45100
#define OBJECTIVE_TEXT_COMPLETE 45101
#define OBJECTIVE_TEXT_INCOMPLETE 45102
#define OBJECTIVE_TEXT_FAILED 45103
// Bit 0x01 of an objective header's flags byte: complete at stage end unless
// failed.
#define OBJECTIVE_FLAG_COMPLETE_AT_END 0x01

// Where an object lies on screen: its root matrix's translation (camera
// space) and its model's x and y extents; 0 when it is not on screen or not
// in front of the eye.
struct PropRecord;
s32 objGetOnscreenRenderBounds(struct PropRecord *prop, coord3d *pos, coord2d *min, coord2d *max);
// Projects a camera-space box around centre to two screen points: first the
// x of xext[0] (min) and the y of yext[1] (max), then the x of xext[1] and the
// y of yext[0].
void projectRectCornersTo2D(const coord3d *centre, const f32 xext[2], const f32 yext[2], coord2d *first,
                            coord2d *second);
