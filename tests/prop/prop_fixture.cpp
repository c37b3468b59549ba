/*
 * Puts props, objects and a player into the game's own tables for tests to work on. A
 * ScopedPropPool sets up the memory banks and then the prop table; addObject, addProp and
 * testPlayerAt take their props from that table, so it has to be ready first. The pool keeps the
 * records its objects point to, while tagTestObject links records its caller owns and must keep
 * alive.
 */
#include "prop/prop_fixture.h"

#include "game/level/bg.h"
#include "game/player/player.h"
#include "game/prop/objective.h"

void tagTestObject(TagObjectRecord &tag, ObjectRecord &obj, PropRecord &prop, u16 id, u8 setupType, u8 propType) {
    obj.header.type = setupType;
    obj.prop = &prop;
    obj.runtime_bitflags = RUNTIMEBITFLAG_TAGGED;
    prop.type = propType;
    prop.obj = &obj;
    tag.hdr.type = PROPDEF_TAG;
    tag.ID = id;
    tag.TaggedObject = &obj;
    set_parent_cur_tag_entry(&tag);
}

ScopedPropPool::ScopedPropPool(s32 rooms) : savedRooms_(g_MaxNumRooms) {
    const u32 pairs[] = {MEMPOOL_STAGE, 3, MEMPOOL_PERMANENT, 1, 0, 0};
    // When the banks cannot be split, the constructor leaves before it touches the room count or
    // the prop table.
    if (!banks_.splitPrivate(0x100000, pairs)) return;
    mempResetBank(MEMPOOL_STAGE);
    g_MaxNumRooms = rooms;
    init_load_objpos_table();
    ok_ = true;
}

ScopedPropPool::~ScopedPropPool() {
    // Props are cleared while the pool's room count still holds; the saved count comes back
    // afterwards.
    propsResetForTest();
    g_MaxNumRooms = savedRooms_;
}

PropRecord *ScopedPropPool::addObject(s32 room, const f32 *xz, s32 n, f32 top, f32 bottom, u32 objflags) {
    PropRecord *prop = chrpropAllocate();
    if (!prop) return nullptr;
    // The prop keeps the element's address, so the container must not move its elements as it
    // grows.
    objs_.emplace_back();
    ObjectRecord &obj = objs_.back();
    obj = {};
    obj.header.type = PROPDEF_PROP;
    obj.flags = 0x100 | objflags;
    obj.prop = prop;
    footprints_.emplace_back();
    collision_data &cd = footprints_.back();
    cd = {};
    cd.edges = n;
    for (s32 i = 0; i < n && i < COLLISION_DATA_POINTS; i++)
        cd.polygon[i] = {xz[i * 2], xz[i * 2 + 1]};
    cd.top = top;
    cd.bottom = bottom;
    obj.ptr_allocated_collisiondata_block = &cd;
    prop->type = PROP_TYPE_OBJ;
    prop->obj = &obj;
    prop->pos = {{n > 0 ? xz[0] : 0.0f, bottom, n > 0 ? xz[1] : 0.0f}};
    chrpropEnable(prop);
    chrpropActivate(prop);
    prop->rooms[0] = (u8)room;
    prop->rooms[1] = PROP_ROOM_END;
    // Registration reads the room list, so the list and its end mark are written first.
    chrpropRegisterRooms(prop);
    return prop;
}

PropRecord *ScopedPropPool::addProp(u8 type, const s32 *rooms) {
    PropRecord *prop = chrpropAllocate();
    if (!prop) return nullptr;
    prop->type = type;
    prop->voidp = nullptr;
    s32 n = 0;
    for (; rooms[n] >= 0 && n < PROP_ROOMS_MAX; n++)
        prop->rooms[n] = (u8)rooms[n];
    prop->rooms[n] = PROP_ROOM_END;
    chrpropRegisterRooms(prop);
    return prop;
}

PropRecord *testPlayerAt(const coord3d &pos) {
    reset_play_data_ptrs();
    init_player_data_ptrs_construct_viewports(1);
    set_cur_player(0);
    PropRecord *p = chrpropAllocate();
    p->type = PROP_TYPE_VIEWER;
    p->pos = pos;
    g_CurrentPlayer->prop = p;
    return p;
}
