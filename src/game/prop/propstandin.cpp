// Stand-ins for the prop code the level module calls that is not written yet
// (setup objects, effects, ticks and drawing): each call is noted for the
// level module's tests.
#include "game/prop/prop.h"

#include "deb.h"
#include "game/model/modeldraw.h"
#include "game/model/modelinst.h"
#include "game/prop/objinit.h"
#include "game/model/vtxstore.h"
#include "game/player/player.h"

void init_sound_effects_registers(void) {
    debStandinNote("init_sound_effects_registers");
}
void cleanupObjectSounds(void) {
    debStandinNote("cleanupObjectSounds");
}
void cleanupAlarms(void) {
    debStandinNote("cleanupAlarms");
}

Gfx *weaponRenderTracers(Gfx *gdl) {
    debStandinNote("weaponRenderTracers");
    return gdl;
}

// The current-vertices word of a deformed object: one whose first collision
// list draws other vertices than its model's own; null otherwise.
static u32 *deformedWord(PropRecord *p) {
    if (p->type != PROP_TYPE_OBJ || !p->obj || !p->obj->model) return nullptr;
    ModelNode *n = vtxstoreObjectNode(p->obj->model);
    u32 *w = n ? modelGetNodeRwData(p->obj->model, n) : nullptr;
    if (!w || w[0] == (u32)(uintptr_t)n->Data->DisplayListCollision.Vertices) return nullptr;
    return w;
}

// Until objects can be freed: the oldest deformed object gives its copy back
// and leaves the active list.
void objFreeOffscreenForVertices(void) {
    debStandinNote("objFreeOffscreenForVertices");
    // The oldest is the one farthest from the tail.
    PropRecord *oldest = nullptr;
    s32 steps = 0;
    for (PropRecord *p = chrpropGetActiveTail(); p && ++steps <= PROP_ACTIVE_MAX; p = p->prev) {
        if (deformedWord(p)) oldest = p;
    }
    if (!oldest) return;
    u32 *w = deformedWord(oldest);
    vtxstore_free((Vertex *)(uintptr_t)w[0]);
    w[0] = (u32)(uintptr_t)vtxstoreObjectNode(oldest->obj->model)->Data->DisplayListCollision.Vertices;
    chrpropDelist(oldest);
}
