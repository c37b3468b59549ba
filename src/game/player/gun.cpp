// Weapons and the gun: the weapon animation groups, the casing slots.
#include "game/player/gun.h"
#include "game/player/player.h"

#include "game/chr/chr.h"
#include "game/model/animtable.h"
#include "game/model/modeldraw.h"

void init_weapon_animation_groups_maybe(void) {
    set_vtxallocator(get_ptr_allocated_block_for_vertices);
    initWeaponAnimGroups();
}

CasingRecord g_Casings[CASING_COUNT];

// The hand's world firing position as the last shot left it.
coord3d gunGetHandFirePos(s32 player, s32 hand) {
    if (player < 0 || player >= MAX_PLAYER_COUNT || hand < 0 || hand > 1 || !g_playerPointers[player])
        return {{0.0f, 0.0f, 0.0f}};
    return g_playerPointers[player]->hands[hand].muzzle_pos;
}
