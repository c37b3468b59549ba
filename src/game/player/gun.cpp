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

// The pose bits of the held weapons: 0x200 a gun, 0x100 held in one hand.
s32 jarnwalkItemCheckBitflags(s32 item, u32 mask) {
    u32 bits = 0;
    switch (item) {
    case 4: case 5: case 6: case 18: case 20: case 21: bits = 0x300; break;
    case 7: case 8: case 9: case 10: case 11: case 12: case 13: case 14: case 15: case 16: case 17: case 22:
    case 24: case 25: bits = 0x200; break;
    default: break;
    }
    return (bits & mask) != 0;
}

f32 gunGetZoomStat(s32 item) { return item == ITEM_SNIPERRIFLE ? 15.0f : item == ITEM_CAMERA ? 20.0f : 0.0f; }

void bgunCalculateBlend(s32) { debStandinNote("bgunCalculateBlend"); }

coord3d gunGetHandFirePos(s32, s32) {
    debStandinNote("gunGetHandFirePos");
    return {{0.0f, 0.0f, 0.0f}};
}

// The crosshair stays at the centre of the view.
void gunGetCrosshairRay(coord3d *dir) {
    debStandinNote("gunGetCrosshairRay");
    *dir = {{0.0f, 0.0f, -1.0f}};
}
