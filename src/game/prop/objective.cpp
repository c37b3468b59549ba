// Mission objectives: the lists the setup loader fills, and the reset at
// stage load.
#include "game/prop/objective.h"

#include "deb.h"
#include "game/level/lvl.h"

#include <string.h>

objective_entry *objective_ptrs[OBJECTIVES_MAX];
s32 objective_count = -1;
OBJECTIVESTATUS objectiveStatuses[OBJECTIVES_MAX];
TagObjectRecord *g_TagList;
watchMenuObjectiveText *g_BriefingTextList;
criteria_roomentered *g_RoomEnteredList;
criteria_deposit *g_DepositList;
criteria_picture *g_PhotographList;

void something_with_stage_objectives(void) {
    debStandinNote("something_with_stage_objectives"); // the stage load's order, for its tests
    if (lvlGetCurrentStageToLoad() != LEVEL_FRONT_END) {
        objective_count = -1;
        for (OBJECTIVESTATUS &s : objectiveStatuses)
            s = OBJECTIVESTATUS_INCOMPLETE;
    }
    memset(objective_ptrs, 0, sizeof objective_ptrs);
    g_TagList = nullptr;
    g_BriefingTextList = nullptr;
    g_RoomEnteredList = nullptr;
    g_DepositList = nullptr;
    g_PhotographList = nullptr;
}

s32 add_ptr_to_objective(objective_entry *entry) {
    if (entry->menu >= OBJECTIVES_MAX) return 0;
    objective_ptrs[entry->menu] = entry;
    if (objective_count < (s32)entry->menu) objective_count = (s32)entry->menu;
    return 1;
}

void set_parent_cur_tag_entry(TagObjectRecord *tag) {
    setupListPush(g_TagList, tag, &TagObjectRecord::NextTag);
}

void setup_briefing_text_entry_parent(watchMenuObjectiveText *text) {
    setupListPush(g_BriefingTextList, text, &watchMenuObjectiveText::nextentry);
}

void set_parent_cur_obj_enter_room(criteria_roomentered *c) {
    setupListPush(g_RoomEnteredList, c, &criteria_roomentered::next);
}

void set_parent_cur_obj_deposited_in_room(criteria_deposit *c) {
    setupListPush(g_DepositList, c, &criteria_deposit::next);
}

void set_parent_cur_obj_photograph(criteria_picture *c) {
    setupListPush(g_PhotographList, c, &criteria_picture::next);
}

TagObjectRecord *tagFindById(u16 id) {
    for (TagObjectRecord *t = g_TagList; t; t = t->NextTag)
        if (t->ID == id) return t;
    return nullptr;
}

s32 objectiveGetCount(void) {
    return objective_count + 1;
}

bool objectiveIsAllComplete(void) {
    return false;
}
