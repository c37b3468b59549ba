// The effects of a heavy firefight in one frame: 100 explosions among 200
// objects (their ticks, damage passes and flames drawn), 20 smoke clouds, 200
// debris particles and 100 wall decals, ticked and drawn for one view,
// against the 16.7 ms of a 60 Hz tick. Finished explosions and clouds are
// replaced at once so the load stays the same.
#include <benchmark/benchmark.h>

#include "bench_stage.h"

#include "game/core/dyn.h"
#include "game/level/bg.h"
#include "game/level/lvl.h"
#include "game/player/player.h"
#include "game/prop/effects.h"
#include "game/prop/explosion.h"
#include "game/prop/prop.h"
#include "deb.h"
#include "memp.h"
#include "port_mem.h"
#include "token.h"
#include "port_settings.h"

#include <deque>
#include <vector>

namespace bench_effects {

namespace {

// Builds one scene in room 1, then times frames that tick the live explosions and clouds and write
// the display list for them, the debris and the decals. Stage sets up the game's global pools in
// its constructor and resets them in its destructor, so it has to outlive the timing loop.
// tickEffects replaces what ended through Stage's static functions, and the benchmark then walks
// the same pools to draw. The list is built but not run, so no drawing by a device is in the time.
const s32 kRooms = 3;
const s32 kObjects = 200;
const s32 kExplosions = 100;
const s32 kClouds = 20;
const s32 kDecals = 100;

// One player's stage with frame memory for every billboard: the data and
// command areas at 400 (x 2 KB) instead of the tests' 50 and 100.
void prepareStage(void) {
    benchPrepareOnePlayerFrame();
    jarnviewApplyLayout();
    dynInitMemory();
}

struct Stage {
    // A deque, because growing it at the end leaves earlier elements where they are: each prop
    // keeps a raw pointer to its ObjectRecord.
    std::deque<ObjectRecord> objs;
    bg_room_data rooms[kRooms] = {};
    bg_room_data *savedTable;
    Stage() {
        prepareStage();
        g_MaxNumRooms = kRooms;
        savedTable = g_BgRoomTable;
        // This global points into the Stage object itself, so it is valid only until the
        // destructor restores the saved table.
        g_BgRoomTable = rooms;
        bgSetLevelScale(1.0f);
        init_load_objpos_table();
        initializeRoomData();
        portVideoOptionSet("unlimited_explosions", 1);
        PropRecord *viewer = chrpropAllocate();
        viewer->type = PROP_TYPE_VIEWER;
        g_CurrentPlayer->prop = viewer;
        coord3d eye = {{0.0f, 100.0f, 600.0f}}, look = {{0.0f, 0.0f, -1.0f}}, up = {{0.0f, 1.0f, 0.0f}};
        jarnviewUpdateCameraMatrices(&eye, &look, &up);
        g_BgRoomInfo[1].room_rendered = 1;
        explosionPoolsReset();
        for (s32 i = 0; i < kObjects; i++) {
            objs.emplace_back();
            ObjectRecord *obj = &objs.back();
            *obj = {};
            obj->header.type = PROPDEF_PROP;
            PropRecord *prop = chrpropAllocate();
            prop->type = PROP_TYPE_OBJ;
            prop->obj = obj;
            obj->prop = prop;
            // Twenty columns by ten rows, 40 units apart: object 45 is in column 5, row 2, at x =
            // 5 * 40 - 400 = -200 and z = -80.
            obj->runtime_pos = prop->pos = {{(f32)(i % 20) * 40.0f - 400.0f, 0.0f, -(f32)(i / 20) * 40.0f}};
            prop->rooms[0] = 1;
            prop->rooms[1] = PROP_ROOM_END;
            chrpropRegisterRooms(prop);
            chrpropActivate(prop);
            chrpropEnable(prop);
        }
        for (s32 i = 0; i < kExplosions; i++) explode(i);
        for (s32 i = 0; i < kClouds; i++) smoke(i);
        const coord3d normal = {{0.0f, 0.0f, 1.0f}};
        for (s32 i = 0; i < kDecals; i++) {
            // A 10 by 10 patch whose normal points back toward the eye: decal 37 is at x = 210, y
            // = 60, with impact type 17.
            coord3d at = {{(f32)(i % 10) * 30.0f, (f32)(i / 10) * 20.0f, -500.0f}};
            explosionCreateBulletImpact(&at, &normal, (s16)(i % 20), 1, nullptr, 0, 0);
        }
        debCallTraceEnd();
    }
    // Members are destroyed after this body, so the globals are reset while objs and rooms still
    // exist.
    ~Stage() {
        portVideoOptionSet("unlimited_explosions", 0);
        g_BgRoomInfo[1].room_rendered = 0;
        explosionResetForTest();
        explosionPoolsReset();
        g_BgRoomTable = savedTable;
        propsResetForTest();
        reset_play_data_ptrs();
    }
    static void explode(s32 i) {
        // Spread over the same area as the objects: explosion 13 is at x = 3 * 80 - 400 = -160 and
        // z = -40.
        coord3d at = {{(f32)(i % 10) * 80.0f - 400.0f, 20.0f, -(f32)(i / 10) * 40.0f}};
        u8 rooms[] = {1, PROP_ROOM_END};
        // Rows 4 and 13 alternate: mid-sized and large, both hurting.
        explosionCreate(nullptr, &at, nullptr, (s16)(i % 2 ? 13 : 4), 0, 0, rooms, 1);
    }
    static void smoke(s32 i) {
        coord3d at = {{(f32)(i % 5) * 100.0f - 200.0f, 0.0f, -(f32)(i / 5) * 100.0f}};
        u8 rooms[] = {1, PROP_ROOM_END};
        explosionCreateSmoke(&at, nullptr, (s16)(1 + i % 6), rooms, 1);
    }
};

Gfx sList[65536];

// Ticks every explosion and cloud, replacing those that end.
void tickEffects(void) {
    // Props are gathered before any tick, since an effect that ends has its prop freed during the
    // pass.
    std::vector<PropRecord *> props;
    for (Explosion &e : g_ExplosionBuffer)
        if (e.prop) props.push_back(e.prop);
    for (Smoke &s : g_SmokeBuffer)
        if (s.prop) props.push_back(s.prop);
    s32 endedBooms = 0, endedClouds = 0;
    for (PropRecord *p : props) {
        const bool boom = p->type == PROP_TYPE_EXPLOSION;
        if (!(boom ? explosionTick(p) : smokeTick(p))) continue;
        (boom ? endedBooms : endedClouds)++;
        chrpropDelist(p);
        chrpropFree(p);
    }
    // New effects start after the whole pass, so they are first ticked in the next frame. They
    // take grid places from 0 up, not those of the effects that ended: if explosions 40 and 70
    // end, the new ones go to places 0 and 1.
    for (s32 i = 0; i < endedBooms; i++) Stage::explode(i);
    for (s32 i = 0; i < endedClouds; i++) Stage::smoke(i);
    explosionUpdateFlyingParticles();
}

void BM_EffectsTickAndDraw(benchmark::State &state) {
    Stage stage;
    g_ClockTimer = 1;
    for (auto _ : state) {
        tickEffects();
        dynSwapBuffers();
        // Each frame writes from the head of sList again, so the array has to hold one frame's
        // commands, not the whole run's.
        Gfx *gdl = sList;
        for (Explosion &e : g_ExplosionBuffer)
            if (e.prop) {
                explosionTickPlayer(e.prop);
                gdl = explosionRender(e.prop, gdl, 1);
            }
        for (Smoke &s : g_SmokeBuffer)
            if (s.prop) {
                smokeTickPlayer(s.prop);
                gdl = smokeRender(s.prop, gdl, 1);
            }
        gdl = explosionRenderFlyingParticles(gdl);
        gdl = explosionCallRenderBulletImpactOnProp(gdl);
        benchmark::DoNotOptimize(gdl);
        debCallTraceEnd();
    }
    s32 booms = 0, clouds = 0;
    for (Explosion &e : g_ExplosionBuffer) booms += e.prop != nullptr;
    for (Smoke &s : g_SmokeBuffer) clouds += s.prop != nullptr;
    state.counters["explosions"] = booms;
    state.counters["clouds"] = clouds;
    state.counters["particles"] = explosionGetParticleCount();
    // Rate and invert together give time / (iterations * 16.7 ms), the fraction of a tick one
    // frame takes: 8.35 ms a frame reads 0.5.
    state.counters["share_of_tick"] = benchmark::Counter(
        16.7e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EffectsTickAndDraw);

} // namespace

} // namespace bench_effects
