// A stage for the aiming and firing tests: one walled room (0..1000 in x
// and z) with characters on its floor, the current player on the same tile,
// weapons put in hands (optionally with a small drawn model that has a
// gunfire node and a flash word), doors and objects standing on lines of
// fire; the generator, clock, cadence, difficulty factors and cheat put back
// when the test goes.
#pragma once

#include "chr/chr_fixture.h"

#include <string.h>

#include "game/chr/chraim.h"
#include "game/chr/chrfire.h"
#include "game/chr/chrlvquery.h"
#include "game/chr/chrsight.h"
#include "game/chr/chrtick.h"
#include "game/core/frametiming.h"
#include "game/model/modelfile.h"
#include "game/player/cheat.h"
#include "game/player/items.h"
#include "game/player/jarndamage.h"
#include "game/player/player.h"
#include "game/prop/prop.h"
#include "game/prop/propcoll.h"
#include "random.h"

extern ModelSkeleton skeleton_prop_weapon;

class ChrCombat : public ChrStage {
  protected:
    void SetUp() override {
        ChrStage::SetUp();
        if (HasFatalFailure()) return;
        openFloor(3);
        if (HasFatalFailure()) return;
        savedSeed = g_randomSeed;
        savedCadence = portTickCadence;
        savedAcc = g_AiAccuracyModifier;
        savedDmg = g_AiDamageModifier;
        savedCheat = g_CheatPlayerTextRelated[CHEAT_PORT_ENEMY_FF];
        portTickCadence = 2;
        g_AiAccuracyModifier = g_AiDamageModifier = 1.0f;
        g_GlobalTimer = 1000;
        g_randomSeed = RANDOM_INITIAL_STATE;
    }
    void TearDown() override {
        g_randomSeed = savedSeed;
        portTickCadence = savedCadence;
        g_AiAccuracyModifier = savedAcc;
        g_AiDamageModifier = savedDmg;
        g_CheatPlayerTextRelated[CHEAT_PORT_ENEMY_FF] = savedCheat;
        jarnviewSetVisibleToGuardsFlag(1);
        reset_play_data_ptrs();
        ChrStage::TearDown();
    }

    // A character standing at (x, 0, z) facing +z (heading 0).
    ChrRecord *spawn(f32 x, f32 z) {
        coord3d pos = {{x, 0.0f, z}};
        Model *m = newModel();
        if (!m) return nullptr;
        PropRecord *p = chrAllocate(m, &pos, 0.0f, floor, nullptr);
        if (!p) return nullptr;
        p->chr->ground = 0.0f;
        return p->chr;
    }
    // The current player at a point on the room's floor, eye height 160
    // (a fresh player record: visible to guards, no damage showing).
    PropRecord *player(f32 x, f32 y, f32 z) {
        PropRecord *p = testPlayerAt({{x, y, z}});
        p->stan = floor;
        g_CurrentPlayer->eyeheight = 160.0f;
        g_CurrentPlayer->landdip = 0.0f;
        g_CurrentPlayer->ducking_height_offset = 0.0f;
        return p;
    }
    // Draws from the generator at a seed, the generator left as it was.
    static std::vector<u32> draws(u64 seed, s32 n) {
        const u64 saved = g_randomSeed;
        g_randomSeed = seed;
        std::vector<u32> d;
        for (s32 i = 0; i < n; i++)
            d.push_back(randomGetNext());
        g_randomSeed = saved;
        return d;
    }
    static f32 unit(u32 draw) { return (f32)draw * (1.0f / 4294967296.0f); }
    // The player's view is the world (for drawn weapons' muzzles).
    void worldView() {
        matrix_4x4_set_identity(&viewToWorld);
        g_CurrentPlayer->viewtoworldmtxf = &viewToWorld;
    }
    Mtxf viewToWorld = {};

    // A weapon's drawn model: a group node carrying matrix 0 with a gunfire
    // node under it (switch 0) whose rw word is the flash.
    struct GunModel {
        ModelFileHeader header = {};
        ModelNode group = {}, fire = {};
        ModelRoData groupData = {}, fireData = {};
        ModelNode *switches[1] = {&fire};
        Mtxf matrix = {};
        u32 words[4] = {};
        Model model = {};
        GunModel() {
            group.Opcode = MODELNODE_OPCODE_GROUP;
            group.Data = &groupData;
            group.Child = &fire;
            groupData.Group.MatrixID0 = 0;
            fire.Opcode = MODELNODE_OPCODE_GUNFIRE;
            fire.Data = &fireData;
            fire.Parent = &group;
            fireData.Gunfire.RwDataIndex = 0;
            header.RootNode = &group;
            header.Skeleton = &skeleton_prop_weapon;
            header.Switches = switches;
            header.numSwitches = 1;
            header.numMatrices = 1;
            matrix_4x4_set_identity(&matrix);
            model.obj = &header;
            model.datas = words;
            model.render_pos = &matrix;
            model.scale = 1.0f;
        }
    };

    // A weapon object of an item in a hand (1 the left), drawn with the gun
    // model when one is given.
    PropRecord *hold(ChrRecord *c, s32 hand, s32 item, GunModel *gun = nullptr) {
        const s32 rooms[] = {1, -1};
        PropRecord *p = pool->addProp(PROP_TYPE_WEAPON, rooms);
        if (!p) return nullptr;
        WeaponObjRecord &w = weapons[hand];
        w = {};
        w.weaponnum = (s8)item;
        w.base.prop = p;
        if (gun) {
            w.base.model = &gun->model;
            p->flags |= PROPFLAG_ONSCREEN;
        }
        p->weapon = &w.base;
        c->weapons_held[hand] = p;
        return p;
    }

    // A door whose footprint is the square of half-size r around (x, z),
    // from the floor to 200.
    PropRecord *doorAt(f32 x, f32 z, f32 r) {
        PropRecord *d = chrpropAllocate();
        if (!d) return nullptr;
        door = {};
        doorShape = {};
        doorShape.edges = 4;
        doorShape.polygon[0] = {x - r, z - r};
        doorShape.polygon[1] = {x - r, z + r};
        doorShape.polygon[2] = {x + r, z + r};
        doorShape.polygon[3] = {x + r, z - r};
        doorShape.top = 200.0f;
        doorShape.bottom = 0.0f;
        door.base.header.type = PROPDEF_DOOR;
        door.base.flags = 0x100;
        door.base.prop = d;
        door.base.ptr_allocated_collisiondata_block = &doorShape;
        door.maxFrac = 1.0f;
        d->type = PROP_TYPE_DOOR;
        d->door = &door.base;
        d->pos = {{x, 0.0f, z}};
        chrpropEnable(d);
        chrpropActivate(d);
        d->rooms[0] = 1;
        d->rooms[1] = PROP_ROOM_END;
        chrpropRegisterRooms(d);
        return d;
    }
    // A crate: an object whose footprint is the square of half-size r.
    PropRecord *crateAt(f32 x, f32 z, f32 r) {
        const f32 sq[] = {x - r, z - r, x - r, z + r, x + r, z + r, x + r, z - r};
        return pool->addObject(1, sq, 4, 200.0f, 0.0f);
    }

    WeaponObjRecord weapons[2] = {};
    DoorRecord door = {};
    collision_data doorShape = {};

  private:
    u64 savedSeed = 0;
    s32 savedCadence = 0;
    f32 savedAcc = 1.0f, savedDmg = 1.0f;
    u8 savedCheat = 0;
};
