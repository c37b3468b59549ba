// Weapons and the gun (minimal: no gun textures are loaded yet, so the audit
// has nothing to print).
#include "game/player/gun.h"

#include "game/chr/chr.h"
#include "game/model/animtable.h"
#include "game/model/modeldraw.h"

void portGunTexAudit(void) {}

void init_weapon_animation_groups_maybe(void) {
    set_vtxallocator(get_ptr_allocated_block_for_vertices);
    initWeaponAnimGroups();
}

CasingRecord g_Casings[CASING_COUNT];

// --- Stand-ins until the weapon tables and hands exist ----------------------

#include "deb.h"


coord3d gunGetHandFirePos(s32, s32) {
    debStandinNote("gunGetHandFirePos");
    return {{0.0f, 0.0f, 0.0f}};
}

