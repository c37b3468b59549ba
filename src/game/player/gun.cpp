// Weapons and the gun: the weapon animation groups, the casing slots.
#include "game/player/gun.h"

#include "game/chr/chr.h"
#include "game/model/animtable.h"
#include "game/model/modeldraw.h"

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

