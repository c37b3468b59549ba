// A stage's prop pool for tests: private banks, a room count and a pool
// reset as a stage load does it; objects with footprints registered in a
// room. Everything is put back when it goes.
#pragma once

#include "core/memp_fixture.h"
#include "game/prop/prop.h"
#include "random.h"

#include <deque>

// One player, current and first in the order, whose viewer prop from the
// pool stands at pos (its rooms left to the caller). The caller resets the
// player records when it goes.
PropRecord *testPlayerAt(const coord3d &pos);

struct TagObjectRecord;
// Tags obj with the id as the setup loader does (the objectives' reset
// forgets the tag): obj of the setup type stands in the world on prop, a prop
// of the kind.
void tagTestObject(TagObjectRecord &tag, ObjectRecord &obj, PropRecord &prop, u16 id, u8 setupType = PROPDEF_PROP,
                   u8 propType = PROP_TYPE_OBJ);

class ScopedPropPool {
  public:
    explicit ScopedPropPool(s32 rooms);
    ~ScopedPropPool();
    ScopedPropPool(const ScopedPropPool &) = delete;
    ScopedPropPool &operator=(const ScopedPropPool &) = delete;
    bool ok() const { return ok_; }

    // An enabled, active object prop at the footprint's first point whose
    // footprint is the points (x, z pairs) between bottom and top, registered
    // in the room; null when the pool is empty.
    PropRecord *addObject(s32 room, const f32 *xz, s32 n, f32 top, f32 bottom, u32 objflags = 0);
    // An allocated prop of a kind registered in the rooms (ended by -1),
    // without a record.
    PropRecord *addProp(u8 type, const s32 *rooms);

  private:
    TestBanks banks_;
    s32 savedRooms_;
    bool ok_ = false;
    std::deque<ObjectRecord> objs_;
    std::deque<collision_data> footprints_;
};

// The game's random numbers from its current seed, drawn in the order the
// code under test draws them, for checks that depend on them.
struct Draws {
    u64 state = g_randomSeed;
    u32 next() { return randomGetNextFrom(&state); }
    f32 unit() { return (f32)next() * (1.0f / 4294967296.0f); }
};

// Room for an object record of any type.
struct AnyObject {
    ObjectRecord base;
    u8 rest[640];
};
