// Mission objectives: the lists the setup loader fills, the reset at stage
// load, statuses recomputed from the criteria whenever asked, the HUD lines
// announcing changes, the room, deposit and camera tests, the briefing texts
// and the results recorded at stage end.
#include "game/prop/objective.h"

#include "deb.h"
#include "debugmenu.h"
#include "game/chr/chr.h"
#include "game/core/viewport.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/menu/lang.h"
#include "game/model/modelmatrix.h"
#include "game/player/player.h"
#include "game/prop/initobjects.h"
#include "game/prop/objfree.h"
#include "game/prop/propcoll.h"
#include "game/prop/setup.h"
#include "game/prop/setup_internal.h"
#include "game/player/inventory.h"
#include "port_console.h"

#include <stdio.h>
#include <string.h>

objective_entry *objective_ptrs[OBJECTIVES_MAX];
s32 objective_count = -1;
OBJECTIVESTATUS objectiveStatuses[OBJECTIVES_MAX];
TagObjectRecord *g_TagList;
watchMenuObjectiveText *g_BriefingTextList;
criteria_roomentered *g_RoomEnteredList;
criteria_deposit *g_DepositList;
criteria_picture *g_PhotographList;

static void objectivesForgetRecords(void) {
    memset(objective_ptrs, 0, sizeof objective_ptrs);
    g_TagList = nullptr;
    g_BriefingTextList = nullptr;
    g_RoomEnteredList = nullptr;
    g_DepositList = nullptr;
    g_PhotographList = nullptr;
}

static void objectivesForgetResults(void) {
    objective_count = -1;
    for (OBJECTIVESTATUS &s : objectiveStatuses)
        s = OBJECTIVESTATUS_INCOMPLETE;
}

void something_with_stage_objectives(void) {
    debCallNote("something_with_stage_objectives"); // the stage load's order, for its tests
    // The front end keeps the results of the stage just played for its
    // mission screens.
    if (lvlGetCurrentStageToLoad() != LEVEL_FRONT_END) objectivesForgetResults();
    objectivesForgetRecords();
}

void objectivesResetForTest(void) {
    objectivesForgetResults();
    objectivesForgetRecords();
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

// A criterion naming a pad the file lacks can never be met: say so once, at
// load.
static bool padExists(s32 padnum);
static void criterionCheckPad(const void *record, const char *what, s32 padnum) {
    if (padExists(padnum)) return;
    portConLogf("qv: objective: %s criterion %d names pad %d, which the file does not hold - never met\n",
                what, tagGetCommandIndex(record), padnum);
}

void set_parent_cur_obj_enter_room(criteria_roomentered *c) {
    criterionCheckPad(c, "room-entered", c->pad);
    setupListPush(g_RoomEnteredList, c, &criteria_roomentered::next);
}

void set_parent_cur_obj_deposited_in_room(criteria_deposit *c) {
    criterionCheckPad(c, "deposit", c->padid);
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

// --- Looking things up ----------------------------------------------------------------------

// A criterion record of one word: a tag id or stage flag bits.
typedef struct criteria_word {
    PropDefHeaderRecord hdr;
    u32 value;
} criteria_word;

// The tagged object of a tag while it still carries the tag, or null.
static ObjectRecord *tagStillTagged(const TagObjectRecord *tag) {
    ObjectRecord *obj = tag ? tag->TaggedObject : nullptr;
    return obj && (obj->runtime_bitflags & RUNTIMEBITFLAG_TAGGED) ? obj : nullptr;
}

ObjectRecord *objFindByTagId(s32 id) {
    return tagStillTagged(tagFindById((u16)id));
}

// The object a criterion's tag id names when it is tagged, in the world and
// not destroyed; null when it is gone.
static ObjectRecord *criterionLiveObject(u32 tagId) {
    ObjectRecord *obj = tagStillTagged(tagFindById((u16)tagId));
    return obj && obj->prop && objIsHealthy(obj) ? obj : nullptr;
}

// A pad or bound pad by number, or null for one the file does not hold.
static const PadRecord *padByNumber(s32 padnum) {
    if (padnum < SETUP_BOUNDPAD_BASE) return setupGetPad(padnum);
    const BoundPadRecord *bound = setupGetBoundPad(padnum);
    return bound ? &bound->pad : nullptr;
}

static bool padExists(s32 padnum) {
    return padByNumber(padnum) != nullptr;
}

// The room of a pad's floor tile; -1 for a pad the file does not hold or
// one without a tile, so that a criterion naming it is never met.
static s32 padRoom(s32 padnum) {
    const PadRecord *pad = padByNumber(padnum);
    return pad && pad->stan ? (s32)pad->stan->room : -1;
}

// Whether a record lies wholly inside the loaded setup file; records outside
// it (built by hand) are bounded by their own end records only.
static bool recordReadable(const PropDefHeaderRecord *rec, const PropDefHeaderRecord *first) {
    const uintptr_t base = (uintptr_t)g_ptrStageSetupFile, size = setupFileSize(), at = (uintptr_t)rec;
    const bool inFile = base && (uintptr_t)first >= base && (uintptr_t)first - base < size;
    if (!inFile) return true;
    return at >= base && at - base <= size && sizeof *rec <= size - (at - base) &&
           (u32)sizepropdef(rec) * 4 <= size - (at - base);
}

// --- Status --------------------------------------------------------------------------------

static OBJECTIVESTATUS notMet(OBJECTIVESTATUS s) {
    return s == OBJECTIVESTATUS_COMPLETE ? OBJECTIVESTATUS_INCOMPLETE : s;
}

// The status the criteria give, from complete, walking the records after the
// header up to the objective's end record (or the stream's, or the file's).
static OBJECTIVESTATUS objectiveEvaluate(const objective_entry *entry) {
    OBJECTIVESTATUS s = OBJECTIVESTATUS_COMPLETE;
    const PropDefHeaderRecord *first = &entry->hdr;
    const PropDefHeaderRecord *rec = (const PropDefHeaderRecord *)((const u32 *)first + sizepropdef(first));
    for (; recordReadable(rec, first);
         rec = (const PropDefHeaderRecord *)((const u32 *)rec + sizepropdef(rec))) {
        if (rec->type == PROPDEF_OBJECTIVE_END || rec->type == PROPDEF_END) break;
        // Read only by the kinds that have it (one-word records may end the
        // file).
        const u32 value = sizepropdef(rec) >= 2 ? ((const criteria_word *)rec)->value : 0;
        switch (rec->type) {
        case PROPDEF_OBJECTIVE_DESTROY_OBJECT:
            // A missing tag or object counts as destroyed.
            if (criterionLiveObject(value)) s = notMet(s);
            break;
        case PROPDEF_OBJECTIVE_COMPLETE_CONDITION:
            if (!chrHasStageFlag(nullptr, value)) s = notMet(s);
            break;
        case PROPDEF_OBJECTIVE_FAIL_CONDITION:
            if (chrHasStageFlag(nullptr, value)) s = OBJECTIVESTATUS_FAILED;
            break;
        case PROPDEF_OBJECTIVE_COLLECT_OBJECT: {
            ObjectRecord *obj = criterionLiveObject(value);
            if (!obj)
                s = OBJECTIVESTATUS_FAILED;
            else if (!jarninvHasPropInInv(obj->prop))
                s = notMet(s);
            break;
        }
        case PROPDEF_OBJECTIVE_DEPOSIT_OBJECT: {
            ObjectRecord *obj = tagStillTagged(tagFindById((u16)value));
            if (obj && obj->prop && jarninvHasPropInInv(obj->prop)) s = notMet(s);
            break;
        }
        case PROPDEF_OBJECTIVE_PHOTOGRAPH: {
            const criteria_picture *c = (const criteria_picture *)rec;
            if (c->flag) break;
            s = criterionLiveObject(c->tag_id) ? notMet(s) : OBJECTIVESTATUS_FAILED;
            break;
        }
        case PROPDEF_OBJECTIVE_ENTER_ROOM:
            if (!((const criteria_roomentered *)rec)->status) s = notMet(s);
            break;
        case PROPDEF_OBJECTIVE_DEPOSIT_OBJECT_IN_ROOM:
            if (!((const criteria_deposit *)rec)->flag) s = notMet(s);
            break;
        case PROPDEF_OBJECTIVE_COPY_ITEM:
            if (!g_CurrentPlayer || !g_CurrentPlayer->copiedkeldaroth) s = notMet(s);
            break;
        default:
            break;
        }
    }
    return s;
}

OBJECTIVESTATUS get_status_of_objective(s32 n) {
    if (get_debug_all_obj_complete_flag()) return OBJECTIVESTATUS_COMPLETE;
    // Negative numbers read as large ones: no table entry, so complete.
    if ((u32)n >= OBJECTIVES_MAX) return OBJECTIVESTATUS_COMPLETE;
    if (!objective_ptrs[n]) return objectiveStatuses[n];
    return objectiveEvaluate(objective_ptrs[n]);
}

OBJECTIVESTATUS objectiveGetStatus_WEAK(s32 n) {
    return get_status_of_objective(n);
}

s8 get_difficulty_for_objective(s32 n) {
    if ((u32)n >= OBJECTIVES_MAX || !objective_ptrs[n]) return 0;
    return objective_ptrs[n]->difficulty;
}

const char *get_text_for_objective(s32 n) {
    if ((u32)n >= OBJECTIVES_MAX || !objective_ptrs[n]) return nullptr;
    return langGet(objective_ptrs[n]->text);
}

// The objective counts on the selected difficulty.
static bool objectiveApplies(s32 n) {
    return get_difficulty_for_objective(n) <= lvlGetSelectedDifficulty();
}

bool objectiveIsAllComplete(void) {
    for (s32 n = 0; n <= objective_count; n++)
        if (objectiveApplies(n) && get_status_of_objective(n) != OBJECTIVESTATUS_COMPLETE) return false;
    return true;
}

const char *get_ptr_text_for_watch_breifing_page(s32 page) {
    for (const watchMenuObjectiveText *t = g_BriefingTextList; t; t = t->nextentry)
        if (t->menu == (u32)page) return langGet(t->text);
    return langGet(page == 0   ? OBJECTIVE_TEXT_BRIEFING_TITLE
                   : page == 1 ? OBJECTIVE_TEXT_BRIEFING_OVERVIEW
                               : OBJECTIVE_TEXT_BRIEFING_OTHER);
}

// --- Announcements -------------------------------------------------------------------------

// The HUD keeps the line it is shown until it takes the next.
static char sAnnouncement[HUDMSG_BOTTOM_TEXT_MAX];

void display_objective_status_text_on_status_change(void) {
    if (objective_count == -1) return;
    s32 letter = 0;
    for (s32 n = 0; n <= objective_count && n < OBJECTIVES_MAX; n++) {
        const bool applies = objectiveApplies(n);
        const OBJECTIVESTATUS s = get_status_of_objective(n);
        if (s != objectiveStatuses[n]) {
            objectiveStatuses[n] = s;
            if (applies) {
                // The Japanese banks mark the letter with their own glyph.
                const s32 at = j_text_trigger
                                   ? snprintf(sAnnouncement, sizeof sAnnouncement, "%s \x80%c ",
                                              langGet(OBJECTIVE_TEXT_OBJECTIVE), 26 + letter)
                                   : snprintf(sAnnouncement, sizeof sAnnouncement,
                                              "%s %c: ", langGet(OBJECTIVE_TEXT_OBJECTIVE), 'a' + letter);
                const s32 word = s == OBJECTIVESTATUS_COMPLETE ? OBJECTIVE_TEXT_COMPLETE
                                 : s == OBJECTIVESTATUS_FAILED ? OBJECTIVE_TEXT_FAILED
                                                               : OBJECTIVE_TEXT_INCOMPLETE;
                if (at >= 0 && (size_t)at < sizeof sAnnouncement)
                    snprintf(sAnnouncement + at, sizeof sAnnouncement - at, "%s", langGet(word));
                hudmsgBottomShow(sAnnouncement);
            }
        }
        if (applies) letter++;
    }
}

// --- The three criterion tests -------------------------------------------------------------

void objectivestatusCheckRoomEntered(s32 room) {
    for (criteria_roomentered *c = g_RoomEnteredList; c; c = c->next)
        if (!c->status && padRoom(c->pad) == room && room >= 0) c->status = 1;
}

void objectivestatusCheckDeposit(s32 item, s32 room) {
    for (criteria_deposit *c = g_DepositList; c; c = c->next)
        if (!c->flag && c->weaponnum == item && padRoom(c->padid) == room && room >= 0) c->flag = 1;
}

s32 objGetOnscreenRenderBounds(PropRecord *prop, coord3d *pos, coord2d *min, coord2d *max) {
    if (!prop || !(prop->flags & PROPFLAG_ONSCREEN) || prop->type != PROP_TYPE_OBJ || !prop->obj) return 0;
    Model *model = prop->obj->model;
    const Mtxf *root = getsubmatrix(model);
    if (!root || !(root->m[3][2] < 0.0f)) return 0;
    *pos = {{root->m[3][0], root->m[3][1], root->m[3][2]}};
    // A model without boxes is only its centre.
    f32 xmax = pos->x, xmin = pos->x, ymax = pos->y, ymin = pos->y;
    modelGetXYExtents(model, &xmax, &xmin, &ymax, &ymin);
    *min = {xmin, ymin};
    *max = {xmax, ymax};
    return 1;
}

void projectRectCornersTo2D(const coord3d *c, const f32 xext[2], const f32 yext[2], coord2d *first,
                            coord2d *second) {
    coord2d out;
    coord3d p = {{xext[0], c->y, c->z}};
    transform3Dto2DCoords(&p, &out);
    first->x = out.x;
    p = {{xext[1], c->y, c->z}};
    transform3Dto2DCoords(&p, &out);
    second->x = out.x;
    p = {{c->x, yext[1], c->z}};
    transform3Dto2DCoords(&p, &out);
    first->y = out.y;
    p = {{c->x, yext[0], c->z}};
    transform3Dto2DCoords(&p, &out);
    second->y = out.y;
}

// Strictly inside the view's span from lo over len.
static bool strictlyWithin(f32 v, s32 lo, s32 len) {
    return v > (f32)lo && v < (f32)(lo + len);
}

void objectiveTakePictureHandler(void) {
    for (criteria_picture *c = g_PhotographList; c; c = c->next) {
        if (c->flag) continue;
        ObjectRecord *obj = tagStillTagged(tagFindById((u16)c->tag_id));
        if (!obj || !obj->prop || !(obj->prop->flags & PROPFLAG_ONSCREEN) || !(obj->prop->zDepth >= 0.0f) ||
            !objIsHealthy(obj))
            continue;
        coord3d pos;
        coord2d min, max;
        if (!objGetOnscreenRenderBounds(obj->prop, &pos, &min, &max)) continue;
        const f32 xext[2] = {min.x, max.x}, yext[2] = {min.y, max.y};
        coord2d a, b;
        projectRectCornersTo2D(&pos, xext, yext, &a, &b);
        const s32 left = viGetViewLeft(), top = viGetViewTop(), w = viGetViewWidth(), h = viGetViewHeight();
        if (strictlyWithin(a.x, left, w) && strictlyWithin(b.x, left, w) && strictlyWithin(a.y, top, h) &&
            strictlyWithin(b.y, top, h))
            c->flag = 1;
    }
}

// --- Stage end -----------------------------------------------------------------------------

void cleanupObjectives(void) {
    for (s32 n = 0; n < OBJECTIVES_MAX; n++)
        if (objective_ptrs[n] && (objective_ptrs[n]->flags & OBJECTIVE_FLAG_COMPLETE_AT_END) &&
            objectiveStatuses[n] != OBJECTIVESTATUS_FAILED)
            objectiveStatuses[n] = OBJECTIVESTATUS_COMPLETE;
}
