// The prop pool with its free, active and child lists, and the per-room prop
// lists in blocks of sixteen with the room query and the per-frame
// compaction.
#include "game/prop/prop.h"
#include "game/prop/setup.h"

#include "game/prop/objmove.h"

#include "memp.h"
#include "game/level/bg.h"
#include "game/level/bgquery.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/prop/projectile.h"
#include "port_console.h"

#include <string.h>

PropRecord g_Props[PROP_POOL_SIZE];
PropRecord *g_FreeProps;
PropRecord *g_ActivePropsHead;
PropRecord *g_ActivePropsTail;

roomproplistblock *RoomPropListBlocks;
s16 *RoomPropListBlockIndices;
s16 *ptr_list_object_lookup_indices;
s32 num_obj_position_data_entries;
s32 g_RoomPropListRooms;

PropRecord *g_OnScreenPropList[ONSCREEN_PROP_LIST_SIZE];
s32 g_OnScreenPropCount;
PropRecord **g_LastOnScreenProp = g_OnScreenPropList;

// Set once a query of this stage overflowed (logged once per stage).
static s32 sQueryOverflowLogged;

// The result lies between 0 and PROP_POOL_SIZE - 1, so it fits the s16 slots of the room blocks
// and can't be mistaken for their negative marks.
s32 chrpropIndex(const PropRecord *prop) {
    if (prop < g_Props || prop >= g_Props + PROP_POOL_SIZE) return -1;
    return (s32)(prop - g_Props);
}

// Props in use are not released one by one: the free list is simply laid over the whole pool
// again. Apart from prev the records keep their old contents until chrpropAllocate clears some of
// them, so prop pointers from before this call must be dropped.
static void propsEmptyLists(void) {
    g_ActivePropsHead = nullptr;
    g_ActivePropsTail = nullptr;
    g_OnScreenPropCount = 0;
    g_OnScreenPropList[0] = nullptr;
    g_LastOnScreenProp = g_OnScreenPropList;
    // Chains each record to the one above it, record 599 ending the list, so allocation after a
    // reset hands out g_Props[0], then g_Props[1] and so on.
    for (s32 i = 0; i < PROP_POOL_SIZE; i++)
        g_Props[i].prev = i + 1 < PROP_POOL_SIZE ? &g_Props[i + 1] : nullptr;
    g_FreeProps = &g_Props[0];
    sQueryOverflowLogged = 0;
    propTickStageReset();
}

// The query buffer, the first-block table and the blocks, from the stage bank.
static void alloc_lookup_buffers(void) {
    s32 rooms = g_MaxNumRooms > 0 ? g_MaxNumRooms : 0;
    ptr_list_object_lookup_indices =
        (s16 *)mempAllocBytesInBank(ROOM_PROP_QUERY_ENTRIES * sizeof(s16), MEMPOOL_STAGE);
    // An empty answer, so a reader that walks the buffer before the first query stops at once.
    ptr_list_object_lookup_indices[0] = -1;
    num_obj_position_data_entries = 0;
    // Rounded to 8 bytes, as the bank's callers round what they ask for.
    u32 tableBytes = ((u32)rooms * sizeof(s16) + 7u) & ~7u;
    // For 5 rooms the table needs 10 bytes and 16 are requested. With no rooms the size would be
    // 0, so 8 bytes are requested instead.
    RoomPropListBlockIndices = (s16 *)mempAllocBytesInBank(tableBytes ? tableBytes : 8u, MEMPOOL_STAGE);
    for (s32 i = 0; i < rooms; i++)
        RoomPropListBlockIndices[i] = -1;
    g_RoomPropListRooms = rooms;
    RoomPropListBlocks = (roomproplistblock *)mempAllocBytesInBank(
        ROOM_PROP_BLOCKS * sizeof(roomproplistblock), MEMPOOL_STAGE);
    for (s32 b = 0; b < ROOM_PROP_BLOCKS; b++) {
        // Slot 0 alone decides whether a block is free; takeFreeBlock looks at nothing else.
        RoomPropListBlocks[b].propnums[0] = ROOM_PROP_BLOCK_FREE;
        for (s32 k = 1; k < ROOM_PROP_BLOCK_SLOTS; k++)
            RoomPropListBlocks[b].propnums[k] = -1;
    }
}

void init_load_objpos_table(void) {
    difficulty = 1.0f;
    propsEmptyLists();
    alloc_lookup_buffers();
    // The props' flight records and the armed mines go with the props.
    projectilesReset();
    objWeaponReset();
}

void propsResetForTest(void) {
    propsEmptyLists();
    memset(g_Props, 0, sizeof g_Props);
    // The memset wiped the prev links too, so the free list has to be built a second time.
    propsEmptyLists();
    // With these pointers null, roomFirstBlock turns rooms away, roomGetProps reports 0 entries
    // and the compaction returns early, until the next stage load allocates them again.
    RoomPropListBlocks = nullptr;
    RoomPropListBlockIndices = nullptr;
    ptr_list_object_lookup_indices = nullptr;
    num_obj_position_data_entries = 0;
    g_RoomPropListRooms = 0;
    // The setup's switch, padlock and safe links lie in the stage's bank too.
    setupForgetLinks();
}

// --- Allocation and the active list -------------------------------------------------------

PropRecord *chrpropAllocate(void) {
    // The type, position, depth and the pointer to the record behind the prop keep the previous
    // user's values; the caller has to set them. The prop is not yet in the active list, and its
    // cleared flags leave it not enabled.
    PropRecord *prop = g_FreeProps;
    if (!prop) return nullptr;
    g_FreeProps = prop->prev;
    prop->stan = nullptr;
    prop->rooms[0] = PROP_ROOM_END;
    prop->flags = 0;
    prop->timetoregen = 0;
    prop->parent = nullptr;
    prop->child = nullptr;
    prop->prev = nullptr;
    prop->next = nullptr;
    return prop;
}

// The last prop freed is the first handed out again. prev now links the free list, so a walk that
// frees the prop it stands on must read prev beforehand. The parent and child pointers stay until
// the next allocation.
void chrpropFree(PropRecord *prop) {
    prop->prev = g_FreeProps;
    prop->next = nullptr;
    prop->stan = nullptr;
    g_FreeProps = prop;
}

// Overwrites both links without looking at them, so the prop must not be in another list at this
// point.
void chrpropActivate(PropRecord *prop) {
    if (!g_ActivePropsTail) {
        prop->prev = prop->next = nullptr;
        g_ActivePropsHead = g_ActivePropsTail = prop;
        return;
    }
    g_ActivePropsTail->next = prop;
    prop->prev = g_ActivePropsTail;
    prop->next = nullptr;
    g_ActivePropsTail = prop;
}

void chrpropActivateThisFrame(PropRecord *prop) {
    if (!g_ActivePropsHead) {
        prop->prev = prop->next = nullptr;
        g_ActivePropsHead = g_ActivePropsTail = prop;
        return;
    }
    g_ActivePropsHead->prev = prop;
    prop->next = g_ActivePropsHead;
    prop->prev = nullptr;
    g_ActivePropsHead = prop;
}

// A prop alone in the active list is both head and tail, so both ends become null and the next
// activation starts a new list. Since the links are cleared, a walk must save prev before it
// delists the current prop.
PropRecord *chrpropDelist(PropRecord *prop) {
    if (prop == g_ActivePropsTail) g_ActivePropsTail = prop->prev;
    if (prop == g_ActivePropsHead) g_ActivePropsHead = prop->next;
    if (prop->prev) prop->prev->next = prop->next;
    if (prop->next) prop->next->prev = prop->prev;
    prop->prev = nullptr;
    prop->next = nullptr;
    return prop;
}

PropRecord *chrpropGetActiveTail(void) {
    return g_ActivePropsTail;
}

// Siblings are chained from the newest through prev to the oldest: after attaching A and then B,
// host->child is B and B->prev is A. The child's old links are overwritten, so it must have left
// its former list first.
void chrpropReparent(PropRecord *child, PropRecord *host) {
    child->parent = host;
    if (host->child) host->child->next = child;
    child->prev = host->child;
    child->next = nullptr;
    // A child has no floor tile of its own, so chraiGetPropRoomIds reports no rooms for it while
    // it hangs here.
    child->stan = nullptr;
    host->child = child;
}

void chrpropDetach(PropRecord *prop) {
    PropRecord *parent = prop->parent;
    // Without this test a prop in the active list would lose its links while its neighbours still
    // pointed at it.
    if (!parent) return;
    // When the newest child leaves, the next older sibling takes its place, or null if there is
    // none.
    if (parent->child == prop) parent->child = prop->prev;
    if (prop->prev) prop->prev->next = prop->next;
    if (prop->next) prop->next->prev = prop->prev;
    prop->parent = nullptr;
    prop->prev = nullptr;
    prop->next = nullptr;
}

PropRecord *chrpropEnable(PropRecord *prop) {
    prop->flags |= PROPFLAG_ENABLED;
    return prop;
}

void chrpropDisable(PropRecord *prop) {
    prop->flags &= (u8)~PROPFLAG_ENABLED;
}

// --- Room prop lists ------------------------------------------------------------------------

// The room's first-block entry, or null for a room the lists do not hold:
// negative rooms (bit 15 set) and, since the table has one entry per room of
// the stage, rooms at or above the room count as well.
static s16 *roomFirstBlock(s32 room) {
    if (room < 0 || room >= g_RoomPropListRooms || !RoomPropListBlockIndices || !RoomPropListBlocks)
        return nullptr;
    return &RoomPropListBlockIndices[room];
}

// A chain link that names a block of the store, else -1 (a damaged link
// ends the chain instead of leaving the store).
static s32 blockLink(s32 b) {
    // Empty (-1), the free mark (-2) and an index such as 256 all come back as -1, so callers need
    // test only for a negative value.
    return b >= 0 && b < ROOM_PROP_BLOCKS ? b : -1;
}

static s32 takeFreeBlock(void) {
    for (s32 b = 0; b < ROOM_PROP_BLOCKS; b++) {
        if (RoomPropListBlocks[b].propnums[0] != ROOM_PROP_BLOCK_FREE) continue;
        // Clearing all sixteen slots also drops the link a released block still carries in slot
        // 15. From here -1 in slot 0 marks the block as taken, even before an index is stored.
        for (s32 k = 0; k < ROOM_PROP_BLOCK_SLOTS; k++)
            RoomPropListBlocks[b].propnums[k] = -1;
        return b;
    }
    return -1;
}

void chrpropRegisterRoom(PropRecord *prop, s16 room) {
    s16 *first = roomFirstBlock(room);
    s32 index = chrpropIndex(prop);
    if (!first || index < 0) return;
    s32 last = -1, steps = 0;
    // The step count ends the walk after 256 blocks, so links that form a ring can't hang the
    // frame.
    for (s32 b = blockLink(*first); b >= 0 && ++steps <= ROOM_PROP_BLOCKS;
         b = blockLink(RoomPropListBlocks[b].propnums[ROOM_PROP_BLOCK_NEXT])) {
        s16 *slots = RoomPropListBlocks[b].propnums;
        for (s32 k = 0; k < ROOM_PROP_BLOCK_PROPS; k++) {
            // Holes left by earlier removals are filled before the chain grows.
            if (slots[k] >= 0) continue;
            slots[k] = (s16)index;
            return;
        }
        last = b;
    }
    // The chain is missing or full. With 15 props in a room's one block, the 16th takes a new
    // block, which is linked from slot 15 of the old one and gets the index in its slot 0.
    s32 fresh = takeFreeBlock();
    if (fresh < 0) return;
    if (last >= 0) {
        RoomPropListBlocks[last].propnums[ROOM_PROP_BLOCK_NEXT] = (s16)fresh;
    } else {
        *first = (s16)fresh;
    }
    RoomPropListBlocks[fresh].propnums[0] = (s16)index;
}

static bool blockEmpty(const s16 *slots) {
    for (s32 k = 0; k < ROOM_PROP_BLOCK_PROPS; k++)
        if (slots[k] >= 0) return false;
    return true;
}

void chrpropDeregisterRoom(PropRecord *prop, s16 room) {
    s16 *first = roomFirstBlock(room);
    s32 index = chrpropIndex(prop);
    if (!first || index < 0) return;
    // prev is the last block kept, not merely the last one visited, so that unlinking several
    // empty blocks in a row still joins the chain correctly.
    s32 prev = -1, steps = 0;
    s32 b = blockLink(*first);
    while (b >= 0 && ++steps <= ROOM_PROP_BLOCKS) {
        s16 *slots = RoomPropListBlocks[b].propnums;
        s32 next = blockLink(slots[ROOM_PROP_BLOCK_NEXT]);
        bool held = false;
        for (s32 k = 0; k < ROOM_PROP_BLOCK_PROPS; k++) {
            if (slots[k] != index) continue;
            slots[k] = -1;
            held = true;
        }
        // Tested for each block passed, not just the one that held the prop, so blocks found empty
        // on the way are released as well.
        if (blockEmpty(slots)) {
            slots[0] = ROOM_PROP_BLOCK_FREE;
            if (prev >= 0) {
                RoomPropListBlocks[prev].propnums[ROOM_PROP_BLOCK_NEXT] = (s16)next;
            } else {
                *first = (s16)next;
            }
        } else {
            prev = b;
        }
        // Leaves only after the chain has been mended above; blocks further on are not searched.
        if (held) return;
        b = next;
    }
}

void chrpropRegisterRooms(PropRecord *prop) {
    for (s32 i = 0; i < PROP_ROOMS_MAX && prop->rooms[i] != PROP_ROOM_END; i++)
        chrpropRegisterRoom(prop, prop->rooms[i]);
}

// Works from the rooms stored in the prop, so it must run before chrpropUpdateRoomList writes a
// new list; otherwise entries in the rooms just left would stay behind.
void chrpropDeregisterRooms(PropRecord *prop) {
    for (s32 i = 0; i < PROP_ROOMS_MAX && prop->rooms[i] != PROP_ROOM_END; i++)
        chrpropDeregisterRoom(prop, prop->rooms[i]);
    // An emptied list makes a second call harmless, as there is nothing left to walk.
    prop->rooms[0] = PROP_ROOM_END;
}

// The room list a projectile keeps for its object, or null.
static const u8 *projectileRooms(const PropRecord *prop) {
    // The record pointer is a union shared by the prop types, and it may be read as an object for
    // these three only.
    if (prop->type != PROP_TYPE_OBJ && prop->type != PROP_TYPE_DOOR && prop->type != PROP_TYPE_WEAPON)
        return nullptr;
    const ObjectRecord *obj = prop->obj;
    // The projectile pointer shares its storage with the embedment, so the flag must be tested
    // before the pointer is followed.
    if (!obj || !(obj->runtime_bitflags & RUNTIMEBITFLAG_HASPROJECTILE) || !obj->projectile) return nullptr;
    return (obj->projectile->flags & PROJECTILEFLAG_INROOM) ? obj->projectile->unkCC : nullptr;
}

// Gathers seed rooms, lets the portal search extend them and then rewrites prop->rooms. A prop
// with neither PROPFLAG_OWNROOMS nor a floor tile starts the portal search with no seed. The usual
// order is deregister, update, register.
void chrpropUpdateRoomList(PropRecord *prop, const coord3d *min, const coord3d *max, f32 radius) {
    s32 rooms[PROP_ROOMS_MAX];
    s32 count = 0;
    // The seeds are copied into the local array first, because prop->rooms may be both the source
    // here and the target below.
    if (prop->flags & PROPFLAG_OWNROOMS) {
        const u8 *seed = projectileRooms(prop);
        if (!seed) seed = prop->rooms;
        while (count < PROP_ROOMS_MAX && seed[count] != PROP_ROOM_END) {
            rooms[count] = seed[count];
            count++;
        }
    } else if (prop->stan) {
        // The collector gets the address of a local copy, so prop->stan itself can't be moved by
        // the call.
        StandTile *cursor = prop->stan;
        stanCollectLocusRooms(&cursor, prop->pos.x, prop->pos.z, radius, rooms, &count, PROP_ROOMS_MAX);
        if (count > PROP_ROOMS_MAX) count = PROP_ROOMS_MAX;
    }
    bgAddRoomsInBboxThroughPortals(min, max, rooms, &count, PROP_ROOMS_MAX);
    s32 n = 0;
    for (s32 i = 0; i < count && n < PROP_ROOMS_MAX; i++) {
        // Room numbers fit a byte; 255 is the list's end mark.
        if (rooms[i] < 0 || rooms[i] >= PROP_ROOM_END) continue;
        prop->rooms[n++] = (u8)rooms[i];
    }
    // n is at most 7, so the end mark still fits in the last of the eight bytes.
    prop->rooms[n] = PROP_ROOM_END;
}

// Each call overwrites the shared buffer. The stored count includes the end mark: three distinct
// props give 4, and no props give 1.
void roomGetProps(const s32 *rooms) {
    s16 *out = ptr_list_object_lookup_indices;
    if (!out) {
        num_obj_position_data_entries = 0;
        return;
    }
    s32 n = 0;
    bool full = false;
    for (s32 r = 0; rooms[r] >= 0 && !full; r++) {
        s16 *first = roomFirstBlock(rooms[r]);
        // Rooms outside the stage are skipped and the rest of the list is still read.
        if (!first) continue;
        s32 steps = 0;
        for (s32 b = blockLink(*first); b >= 0 && ++steps <= ROOM_PROP_BLOCKS && !full;
             b = blockLink(RoomPropListBlocks[b].propnums[ROOM_PROP_BLOCK_NEXT])) {
            const s16 *slots = RoomPropListBlocks[b].propnums;
            for (s32 k = 0; k < ROOM_PROP_BLOCK_PROPS; k++) {
                s16 v = slots[k];
                if (v < 0) continue;
                // A prop can be registered in up to seven rooms, so the same index may turn up in
                // several chains. Each one is compared with all those already listed, which makes
                // the cost grow with the square of the answer.
                bool listed = false;
                for (s32 j = 0; j < n && !listed; j++)
                    listed = out[j] == v;
                if (listed) continue;
                // Room for 511 indices and the end mark: the rest are left
                // out rather than written past the buffer.
                if (n >= ROOM_PROP_QUERY_ENTRIES - 1) {
                    full = true;
                    if (!sQueryOverflowLogged) {
                        sQueryOverflowLogged = 1;
                        portConLogf("qv: props: room query holds more than %d props; the rest are left out\n",
                                    ROOM_PROP_QUERY_ENTRIES - 1);
                    }
                    // Leaves the slot loop; full then stops the block and room loops through their
                    // conditions.
                    break;
                }
                out[n++] = v;
            }
        }
    }
    out[n++] = -1;
    num_obj_position_data_entries = n;
}

// No end mark is written to out, so the caller must use the returned count. Without a query buffer
// the result is 0.
s32 roomCopyProps(const s32 *rooms, s16 *out) {
    roomGetProps(rooms);
    s32 n = 0;
    for (const s16 *p = ptr_list_object_lookup_indices; p && *p >= 0 && n < ROOM_PROP_QUERY_ENTRIES - 1; p++)
        out[n++] = *p;
    return n;
}

// out needs room for eight entries, seven rooms and the end mark.
void chraiGetPropRoomIds(PropRecord *prop, s32 *out) {
    if (!prop->stan) {
        out[0] = -1;
        return;
    }
    // A viewer with no record behind it is placed by its floor tile's room instead of its stored
    // list.
    if (prop->type == PROP_TYPE_VIEWER && !prop->voidp) {
        out[0] = getTileRoom(prop->stan);
        out[1] = -1;
        return;
    }
    s32 n = 0;
    for (; n < PROP_ROOMS_MAX && prop->rooms[n] != PROP_ROOM_END; n++)
        out[n] = prop->rooms[n];
    out[n] = -1;
}

// Moves indices from later blocks into the holes of earlier ones and releases the blocks this
// empties. If the first block holds 13 props and the second 2, both move forward and the second is
// freed. The order of props within a room may change.
void propsDefragRoomProps(void) {
    if (!RoomPropListBlocks || !RoomPropListBlockIndices) return;
    for (s32 room = 0; room < g_RoomPropListRooms; room++) {
        s32 cur = blockLink(RoomPropListBlockIndices[room]);
        if (cur < 0) continue;
        s32 donor = blockLink(RoomPropListBlocks[cur].propnums[ROOM_PROP_BLOCK_NEXT]);
        s32 steps = 0;
        // donor is the block directly after cur in the chain throughout, which is why releasing it
        // needs a change to cur's link alone.
        while (cur >= 0 && donor >= 0 && ++steps <= ROOM_PROP_BLOCKS) {
            s16 *slots = RoomPropListBlocks[cur].propnums;
            bool roomDone = false;
            for (s32 k = 0; k < ROOM_PROP_BLOCK_PROPS && !roomDone; k++) {
                if (slots[k] >= 0) continue;
                s16 *d = RoomPropListBlocks[donor].propnums;
                for (s32 j = 0; j < ROOM_PROP_BLOCK_PROPS; j++) {
                    if (d[j] < 0) continue;
                    slots[k] = d[j];
                    d[j] = -1;
                    break;
                }
                // While the donor still holds props, the next hole draws from it again.
                if (!blockEmpty(d)) continue;
                // The donor gave its last index (or had none): release it
                // and take the next one in the chain as donor.
                s32 after = blockLink(d[ROOM_PROP_BLOCK_NEXT]);
                d[0] = ROOM_PROP_BLOCK_FREE;
                slots[ROOM_PROP_BLOCK_NEXT] = (s16)after;
                donor = after;
                if (donor < 0) roomDone = true;
            }
            if (roomDone) break;
            // cur has no holes left to try, so the donor, perhaps partly drained, becomes the
            // block to fill from the one after it.
            cur = donor;
            donor = cur >= 0 ? blockLink(RoomPropListBlocks[cur].propnums[ROOM_PROP_BLOCK_NEXT]) : -1;
        }
    }
}

void propsDebugRoomBlocks(void) {}
