// Weapon objects in the world: grenade and mine fuses, the proximity-mine
// table, remote detonation, plastique, and exploding a weapon object where it
// lies or hangs.
#include "game/prop/objmove.h"

#include "boss.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/model/modelmatrix.h"
#include "game/player/jarndamage.h"
#include "game/player/player.h"
#include "game/prop/alarm.h"
#include "game/prop/explosion.h"
#include "game/prop/setupfile.h"
#include "game/prop/weaponobj.h"

#include <string.h>

// Runs the fuses of weapon objects in the world and turns a finished one into an explosion. A tick
// lowers the object's timer by the frame's clock, and the weapon kind decides which timer value
// sets it off; the object is then flagged for removal, not freed here. Proximity mines enter the
// shared table once armed and leave it when they explode, while remote mines wait for their
// owner's bit in the shared trigger mask. objWeaponReset empties both the table and the mask.
PropRecord *proxy_mine_table[OBJ_PROXY_MINES_MAX];
u32 g_RemoteMineOwnerTriggerFlag;

#define OBJ_ATTACKER_SHIFT 17
#define OBJ_ATTACKER_MASK 3
// Plastique starts the explosion ring around the player after this many ticks.
#define OBJ_PLASTIQUE_RING_DELAY 120
#define CLOCK_HIDDEN_PLASTIQUE 0x2

static s32 objAttacker(const ObjectRecord *obj) {
    // The mask keeps the result in 0 to 3, so it can serve directly as a bit number in the
    // remote-mine trigger mask.
    return (s32)((obj->runtime_bitflags >> OBJ_ATTACKER_SHIFT) & OBJ_ATTACKER_MASK);
}

void objWeaponReset(void) {
    memset(proxy_mine_table, 0, sizeof proxy_mine_table);
    g_RemoteMineOwnerTriggerFlag = 0;
}

void propExplode(PropRecord *prop, s32 type) {
    ObjectRecord *obj = prop->obj;
    s32 owner = objAttacker(obj);
    bool noScorch = (obj->flags & PROPFLAG_NOSCORCH_MASK) != 0;
    if (!prop->parent) {
        bool marked = (prop->flags & PROPFLAG_OWNROOMS) != 0;
        explosionCreate(nullptr, &obj->runtime_pos, prop->stan, (s16)type, !noScorch && !marked, owner,
                        prop->rooms, marked);
        return;
    }
    PropRecord *root = prop;
    // The climb is capped at PROP_ACTIVE_MAX steps, so a parent chain that loops back on itself
    // cannot hang the frame.
    for (s32 guard = 0; root->parent && guard < PROP_ACTIVE_MAX; guard++)
        root = root->parent;
    coord3d pos = root->pos;
    if ((prop->flags & PROPFLAG_ONSCREEN) && obj->model && g_CurrentPlayer &&
        g_CurrentPlayer->mtxcamtoworldf) {
        if (Mtxf *m = getsubmatrix(obj->model)) {
            // Row 3 of the model's matrix is its translation in camera space, so it must go
            // through the camera-to-world matrix before it can replace the root's position.
            pos = {{m->m[3][0], m->m[3][1], m->m[3][2]}};
            mtx4TransformVecInPlace(g_CurrentPlayer->mtxcamtoworldf, &pos);
        }
    }
    StandTile *tile = root->stan;
    // The walk starts on the root's tile and moves tile to the one under pos. If it cannot get
    // there, the explosion keeps the root's tile and rooms and leaves no scorch.
    if ((root->flags & PROPFLAG_OWNROOMS) || !tile ||
        !walkTilesBetweenPoints_NoCallback(&tile, root->pos.x, root->pos.z, pos.x, pos.z)) {
        explosionCreate(nullptr, &pos, root->stan, (s16)type, 0, owner, root->rooms, 1);
        return;
    }
    explosionCreate(nullptr, &pos, tile, (s16)type, !noScorch, owner, root->rooms, 0);
}

static void objWeaponExplode(PropRecord *prop, s32 type) {
    propExplode(prop, type);
    prop->obj->runtime_bitflags |= RUNTIMEBITFLAG_REMOVE;
}

static bool playerWithin(const coord3d *pos, f32 distSq) {
    if (!g_CurrentPlayer || !g_CurrentPlayer->prop) return false;
    const coord3d *p = &g_CurrentPlayer->prop->pos;
    f32 dx = p->x - pos->x, dy = p->y - pos->y, dz = p->z - pos->z;
    return dx * dx + dy * dy + dz * dz < distSq;
}

void chrobjWeaponTick(PropRecord *prop) {
    // Only the pass of the player in shuffled position 0 goes on, so with several players a fuse
    // still loses each frame's ticks once.
    if (get_player_position_in_shuffled(get_cur_playernum()) != 0) return;
    WeaponObjRecord *w = (WeaponObjRecord *)prop->weapon;
    if (!w) return;
    ObjectRecord *obj = &w->base;
    s32 t = g_ClockTimer;
    s32 row = (obj->flags2 & PROPFLAG2_BIGEXPLOSION) ? EXPLOSIONTYPE_WEAPON_BIG : EXPLOSIONTYPE_WEAPON;
    if (obj->header.type == PROPDEF_MAGAZINE) {
        if (obj->flags & PROPFLAG_MAGAZINE_DETONATE) objWeaponExplode(prop, EXPLOSIONTYPE_MAGAZINE);
        return;
    }
    switch (w->weaponnum) {
    case ITEM_GRENADE:
    case ITEM_GRENADEROUND:
    case ITEM_TIMEDMINE:
    case ITEM_BOMBCASE:
        // The fuse fires on passing below zero, not on reaching it: with 2 ticks a frame, a timer
        // of 4 goes to 2, then 0, then -2 and explodes.
        if (w->timer >= 0) {
            w->timer = (s16)(w->timer - t);
            if (w->timer < 0) {
                objWeaponExplode(prop, row);
                if (w->weaponnum == ITEM_TIMEDMINE || w->weaponnum == ITEM_BOMBCASE) w->timer = -1;
            }
        }
        break;
    case ITEM_PROXIMITYMINE:
        if (w->timer >= 2) {
            // The countdown stops at exactly 1, the armed state, however long the frame was: 5
            // less 4 or 5 less 9 both give 1. The distance test starts on the next visit.
            if (w->timer - t <= 1) {
                w->timer = 1;
                add_obj_to_temp_proxmine_table(prop);
            } else {
                w->timer = (s16)(w->timer - t);
            }
        } else if (w->timer == 1 && playerWithin(&obj->runtime_pos, OBJ_PROXY_TRIGGER_DIST_SQ)) {
            w->timer = 0;
        }
        if (w->timer == 0) {
            objWeaponExplode(prop, row);
            w->timer = -1;
            remove_obj_from_temp_proxmine_table(prop);
        }
        break;
    case ITEM_REMOTEMINE:
        // Tested before the countdown, so the owner's trigger also sets off a mine whose timer is
        // still running.
        if (g_RemoteMineOwnerTriggerFlag & (1u << objAttacker(obj))) w->timer = 0;
        // Clamped at 1, because 0 means explode: time alone does not set off a remote mine.
        if (w->timer > 1) w->timer = (s16)(w->timer - t < 1 ? 1 : w->timer - t);
        if (w->timer == 0) {
            s32 type = (obj->flags2 & PROPFLAG2_BIGEXPLOSION)  ? EXPLOSIONTYPE_WEAPON_BIG
                       : bossGetStageNum() == OBJ_REMOTE_STAGE ? EXPLOSIONTYPE_REMOTE_STAGE34
                                                               : EXPLOSIONTYPE_WEAPON;
            objWeaponExplode(prop, type);
            w->timer = -1;
        }
        break;
    case ITEM_PLASTIQUE:
        // Nothing counts down here; the charge waits until its timer is set to 0, and -1
        // afterwards keeps it from firing again.
        if (w->timer == 0) {
            objWeaponExplode(prop, EXPLOSIONTYPE_WEAPON_BIG);
            SurroundWithExplosions(OBJ_PLASTIQUE_RING_DELAY);
            clock_drawn_flag |= CLOCK_HIDDEN_PLASTIQUE;
            w->timer = -1;
        }
        break;
    case ITEM_ROCKETROUND:
        if (w->timer == 0) {
            objWeaponExplode(prop, row);
            w->timer = -1;
        }
        break;
    default:
        break;
    }
}

void objMoveResetForTest(void) {
    objWeaponReset();
    s_portCollideBlocker = nullptr;
    s_portCollideSkip = nullptr;
    portVehicleCarryReset();
    g_portApplySpeedFieldPaced = 0;
    projectilesReset();
}
