// Weapons and the gun (minimal: the gun texture audit the pump runs once).
#pragma once

#include "game/model/gamemath.h"
#include "game/player/items.h"

// Prints the gun texture audit (the QV_GUN_AUDIT frame).
void portGunTexAudit(void);
// At start-up: the model code's vertex allocator, then the weapon animation
// groups.
void init_weapon_animation_groups_maybe(void);

// An ejected cartridge in flight (header null: none).
typedef struct CasingRecord {
    f32 floor_y_pos;
    coord3d pos;
    coord3d vel;
    Mtxf rot_mtx;
    Mtxf rot_velocity_mtx;
    struct ModelFileHeader *header;
} CasingRecord;

#define CASING_COUNT 20
extern CasingRecord g_Casings[CASING_COUNT];

// --- The loaded rocket, the hands' firing positions and the crosshair ray ---
// Creates the rocket shown loaded in a hand's launcher.
void gunCreateLoadedRocket(s32 hand);
// The world firing position of a player's hand.
coord3d gunGetHandFirePos(s32 playernum, s32 hand);
// The crosshair's direction in camera space.
void gunGetCrosshairRay(coord3d *dir);
