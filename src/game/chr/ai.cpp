// The AI interpreter's run loop: takes the entity's list and resume offset,
// runs commands until one yields or ends the list, and follows the way each
// command ended (advance, jump to a label, switch list, yield, end). The
// commands themselves are the chr table (aichr.cpp) and the world table.
#include "game/chr/ai.h"

#include "game/chr/aiexec.h"
#include "game/chr/ailist.h"
#include "game/chr/chr.h"
#include "game/chr/chrtravel.h"
#include "game/prop/prop.h"
#include "game/prop/setup.h"
#include "game/prop/setupfile.h"
#include "port_console.h"

s32 portAiDbg(void) {
    return portAiDbgLevel() != 0;
}

// ---- lines said once per list and stage ----

namespace {

enum AiNote { AI_NOTE_PAUSED, AI_NOTE_CHRONLY, AI_NOTE_KINDS };

#define AI_NOTED_MAX 128
struct Noted {
    const u8 *list;
    s32 kind;
};
Noted sNoted[AI_NOTED_MAX];
s32 sNotedCount;
const u8 *sNotedStage;

// True the first time a list says this for the stage. Once the table is
// full, further lists are no longer told apart (each says it once more per
// stage at most as the table is emptied at the next stage).
bool firstNote(const u8 *list, s32 kind) {
    if (sNotedStage != g_ptrStageSetupFile) aiResetLog();
    for (s32 i = 0; i < sNotedCount; i++)
        if (sNoted[i].list == list && sNoted[i].kind == kind) return false;
    if (sNotedCount == AI_NOTED_MAX) return false;
    sNoted[sNotedCount++] = {list, kind};
    return true;
}

s32 listId(const u8 *list) {
    s32 global = 0;
    return chraiGetAIListID(list, &global);
}

// ---- the entity's stored position ----

struct Entity {
    ChrRecord *chr;
    ObjectRecord *obj;
    SetupAiListRef *ref; // a vehicle's or aircraft's
};

u8 *storedList(const Entity &e) {
    return e.chr ? (u8 *)e.chr->ailist : e.ref->ailist.list;
}

void store(const Entity &e, u8 *list, s32 offset) {
    if (e.chr) {
        e.chr->ailist = (AIRecord *)list;
        e.chr->aioffset = (u16)offset;
    } else {
        e.ref->ailist.list = list;
        e.ref->aioffset = (u16)offset;
    }
}

s32 entityNumber(const Entity &e) {
    return e.chr ? e.chr->chrnum : -1;
}

void notePaused(const Entity &e, const u8 *list, s32 count, s32 offset) {
    if (!firstNote(list, AI_NOTE_PAUSED)) return;
    portConLogf("qv: ai: chr %d list %d: %d commands without a yield at offset %d - paused\n",
                entityNumber(e), listId(list), count, offset);
}

} // namespace

void aiResetLog(void) {
    sNotedCount = 0;
    sNotedStage = g_ptrStageSetupFile;
}

void ai(void *entity, s32 kind) {
    if (!entity) return;
    Entity e = {};
    AiRun run = {};
    if (kind == AI_KIND_CHR) {
        e.chr = (ChrRecord *)entity;
        run.chr = e.chr;
    } else if (kind == AI_KIND_OBJ) {
        ObjectRecord *obj = (ObjectRecord *)entity;
        const u8 type = obj->header.type;
        if (type != PROPDEF_VEHICHLE && type != PROPDEF_AIRCRAFT) return;
        e.obj = obj;
        // Both records keep their list just after the object record.
        e.ref = type == PROPDEF_VEHICHLE ? &((VehichleRecord *)obj)->ai : &((AircraftRecord *)obj)->ai;
        run.obj = obj;
    } else {
        return;
    }
    run.list = storedList(e);
    if (!run.list) return;
    run.offset = e.chr ? e.chr->aioffset : e.ref->aioffset;
    u32 room = ailistRoom(run.list);

    for (s32 count = 0;; count++) {
        if (count == AI_CALL_BUDGET) {
            // As a yield stores it: the next call goes on from here.
            store(e, run.list, run.offset);
            notePaused(e, run.list, count, run.offset);
            return;
        }
        // A command that would read past the memory holding its list.
        const s32 size = ailistWholeSize(run.list, run.offset, room);
        if (size == 0) {
            notePaused(e, run.list, count, run.offset);
            return;
        }
        const u8 *cmd = run.list + run.offset;
        AiStep step = AI_STEP_ADVANCE;
        if (e.obj && aiCommandNeedsChr(cmd[0])) {
            // A chr command has no chr to act on in an object's list.
            if (firstNote(run.list, AI_NOTE_CHRONLY))
                portConLogf(
                    "qv: ai: object list %d: command %d at offset %d is for chr lists only - skipped\n",
                    listId(run.list), cmd[0], run.offset);
        } else if (!aiChrCommand(&run, cmd, &step) && !aiWorldCommand(&run, cmd, &step)) {
            step = AI_STEP_ADVANCE; // an opcode outside the set does nothing
        }
        switch (step) {
        case AI_STEP_ADVANCE:
            run.offset += size;
            break;
        case AI_STEP_JUMP:
            run.offset = chraiGoToLabel(run.list, run.labelFrom, run.label);
            break;
        case AI_STEP_SWITCH:
            if (!run.switchTo) {
                // No list has the id: the entity is left without one.
                store(e, nullptr, 0);
                return;
            }
            run.list = run.switchTo;
            run.offset = 0;
            room = ailistRoom(run.list);
            break;
        case AI_STEP_YIELD:
            store(e, run.list, run.offset + size);
            return;
        case AI_STEP_END:
            return;
        }
    }
}
