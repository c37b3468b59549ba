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

// All mission objectives of the stage are complete.
bool objectiveIsAllComplete(void);
