// Characters and AI (minimal: no character ticks yet; the level module's
// calls are stand-ins).
#include "game/chr/chr.h"

#include "deb.h"
#include "game/core/dyn.h"
#include "game/model/vertex.h"

u32 g_PortHwChrsTicked;

s32 objectiveregisters1;
void init_guards(void) {
    debStandinNote("init_guards");
    objectiveregisters1 = 0;
}
s32 chrHasStageFlag(ChrRecord *, u32 bits) { return (objectiveregisters1 & bits) != 0; }
u32 chrGetNumActive(void) { return 0; }
void bodiesReset(s32) { debStandinNote("bodiesReset"); }
void init_path_table_links(void) { debStandinNote("init_path_table_links"); }
void cleanupGuardData(void) { debStandinNote("cleanupGuardData"); }
void setanimationdebugflag(s32) {}

s32 g_ChrStandinAnimStepFlag;
void chrDecrementAnimationTablePointerCount(void) { debStandinNote("chrDecrementAnimationTablePointerCount"); }
void chrIncrementAnimationTablePointerCount(void) { debStandinNote("chrIncrementAnimationTablePointerCount"); }
void chrToggleAnimDebugStepMode(void) { debStandinNote("chrToggleAnimDebugStepMode"); }
void chrSetAnimDebugStepFlag(s32 flag) { g_ChrStandinAnimStepFlag = flag; }

Vertex *get_ptr_allocated_block_for_vertices(s32 count) {
    return (Vertex *)dynAllocate((u32)count * sizeof(Vertex));
}

// --- The character behind a prop (stand-in) -------------------------------------------

#include "game/prop/prop.h"

#define CHR_STANDIN_ATTACHED 8
static struct {
    PropRecord *prop;
    ChrRecord *chr;
} sAttached[CHR_STANDIN_ATTACHED];
s32 g_ChrStandinTicks;

ChrRecord *chrFromProp(PropRecord *prop) {
    if (!prop) return nullptr;
    for (auto &a : sAttached) {
        if (a.prop == prop) return a.chr;
    }
    return prop->type == PROP_TYPE_CHR || prop->type == PROP_TYPE_VIEWER ? prop->chr : nullptr;
}

void chrStandinAttach(PropRecord *prop, ChrRecord *chr) {
    for (auto &a : sAttached) {
        if (a.prop == prop || !a.prop) {
            a.prop = prop;
            a.chr = chr;
            return;
        }
    }
}

void chrStandinDetachAll(void) {
    for (auto &a : sAttached) a = {nullptr, nullptr};
}

s32 chrTick(PropRecord *) {
    debStandinNote("chrTick");
    g_ChrStandinTicks++;
    return 0;
}

Gfx *chrRenderProp(PropRecord *, Gfx *gdl, s32) {
    debStandinNote("chrRenderProp");
    return gdl;
}

void chrSetMoving(ChrRecord *chr, s32 unset) {
    if (!chr) return;
    if (unset) chr->hidden &= ~CHRHIDDEN_MOVING;
    else chr->hidden |= CHRHIDDEN_MOVING;
}

PropRecord *chrGetEquippedWeaponProp(ChrRecord *chr, s32 hand) {
    return chr && hand >= 0 && hand < 2 ? chr->weapons[hand] : nullptr;
}

void chrlvUpdateAimendbackShoulders(ChrRecord *chr, const void *, s32, s32, f32 back) {
    if (chr) chr->aimendback = back;
}

void chrSetFiring(ChrRecord *chr, s32 hand, s32 firing) {
    if (chr && hand >= 0 && hand < 2) chr->firing[hand] = firing;
}

s32 chrGetHeldWeaponFirePos(ChrRecord *chr, s32 hand, coord3d *out) {
    if (!chr || hand < 0 || hand > 1 || !chr->fireposknown[hand]) return 0;
    *out = chr->firepos[hand];
    return 1;
}

void chrSetWeaponFlag4(ChrRecord *, s32) { debStandinNote("chrSetWeaponFlag4"); }

void something_with_generating_object(ChrRecord *, s32, s32, u32) {
    debStandinNote("something_with_generating_object");
}
