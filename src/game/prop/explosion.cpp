// Explosions and smoke clouds (see explosion.h).
#include "game/prop/explosion.h"

#include "deb.h"
#include "game/chr/chrdamage.h"
#include "game/core/dyn.h"
#include "game/core/frametiming.h"
#include "game/core/viewport.h"
#include "game/level/bg.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/model/image.h"
#include "game/model/texdl.h"
#include "game/player/items.h"
#include "game/player/jarndamage.h"
#include "game/player/player.h"
#include "game/player/tank.h"
#include "game/prop/effects.h"
#include "game/prop/objdamage.h"
#include "game/prop/objinit.h"
#include "game/prop/prop.h"
#include "port_console.h"
#include "port_env.h"
#include "port_settings.h"
#include "random.h"
#include "snd.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

// Runs explosions and smoke clouds from two fixed pools whose records are tied to props. Creating
// one claims a free slot and a prop; the tick functions then age it, spawn flames or puffs, widen
// its room list and return 1 once the slot has been released. An exploding record also deals
// damage, starts its own smoke and asks the effects pools for debris and a scorch mark. Drawing
// turns each flame or puff into a billboard in frame memory and leaves out what does not fit. A
// non-null prop in a record marks its slot as used, and both pools rely on it.
#define EXPLOSION_TWO_PI 6.2831855f
// Object runtime bit: a wreck, which explosions leave alone.
#define OBJ_RUNTIME_WRECKED 0x00001000u
// flags2 bits of objects explosions never hurt.
#define OBJ_FLAGS2_NO_BLAST (0x400u | 0x200000u)
// The prop flag that marks a prop for its own room list; an explosion's mark
// passes it on to its smoke.
#define EXPLOSION_PROPFLAG_MARK PROPFLAG_OWNROOMS
// Billboards nearer the eye than this are not pulled in.
#define EXPLOSION_PULL_DIST 100.0f
// Puffs farther from the eye are not drawn.
#define SMOKE_DRAW_DIST 30000.0f
// Texture coordinates of a billboard: 55 texels in 10.5 fixed point.
#define BILLBOARD_TEX_SPAN 1760

// clang-format off
const s_explosiontype g_ExplosionTypes[EXPLOSION_TYPES] = {
    // hrange vrange hchange vchange size range dmgrange dur prop anim shr shrsize scatter hvel vvel smoke snd damage
    {0.1f, 0.1f, 0, 0, 0.1f, 0, 0, 1, 1, 1, 0, 0.1f, 0, 0, 0, 0, 0, 0},
    {1, 1, 0, 0, 1, 0, 0, 30, 1, 1, 10, 5, 0, 2, 6, 7, 0, 0},
    {20, 20, 0, 0, 30, 50, 50, 80, 1, 3, 40, 6, 5, 0.7f, 6, 2, 181, 0.125f},
    {50, 50, 0, 0, 50, 100, 100, 90, 1, 4, 50, 6, 10, 1, 6, 2, 182, 0.5f},
    {60, 80, 1, 0.3f, 100, 150, 280, 120, 2, 5, 80, 8, 30, 2, 6, 1, 172, 1},
    {60, 120, 1, 0.3f, 150, 200, 310, 120, 2, 5, 80, 8, 30, 2, 6, 1, 172, 2},
    {20, 20, 0, 0, 22, 40, 40, 80, 1, 3, 40, 6, 5, 0.7f, 6, 2, 181, 0.5f},
    {35, 40, 0, 0, 35, 70, 70, 90, 1, 4, 50, 6, 10, 1, 6, 2, 182, 1},
    {50, 80, 1, 0.3f, 50, 100, 220, 120, 2, 5, 80, 8, 30, 2, 6, 1, 172, 2},
    {60, 120, 1, 0.3f, 50, 130, 230, 120, 2, 5, 80, 8, 30, 2, 6, 1, 172, 2},
    {40, 40, 0.4f, 0.2f, 70, 100, 180, 170, 4, 5, 120, 6, 30, 2.5f, 6, 4, 174, 1},
    {50, 50, 0.6f, 0.4f, 100, 150, 260, 180, 1, 4, 150, 6, 30, 3, 6, 4, 172, 2},
    {70, 60, 1, 0.6f, 150, 225, 320, 180, 2, 5, 150, 6, 30, 4, 12, 5, 172, 4},
    {80, 60, 2, 0.7f, 200, 300, 480, 180, 2, 5, 200, 6, 30, 6, 15, 6, 173, 4},
    {50, 50, 0, 0, 120, 200, 400, 150, 4, 4, 150, 6, 30, 3, 6, 4, 173, 4},
    {1, 1, 0, 0, 1, 0, 0, 1, 1, 1, 150, 6, 30, 2.5f, 6, 7, 170, 0},
    {1, 1, 0, 0, 1, 0, 0, 1, 1, 1, 100, 6, 30, 2.5f, 6, 7, 170, 0},
    {80, 60, 15, 5, 1500, 2200, 3600, 300, 1, 2, 0, 0, 0, 0, 0, 0, 173, 4},
    {80, 60, 3, 1, 300, 450, 640, 60, 1, 2, 0, 0, 0, 0, 0, 0, 173, 4},
    {90, 75, 2.5f, 0.87f, 250, 375, 600, 180, 2, 5, 200, 6, 30, 6, 15, 6, 173, 4},
    {160, 120, 6, 2, 600, 450, 640, 60, 1, 2, 0, 0, 0, 0, 0, 0, 173, 4},
};

// How smokeTick uses the columns: duration is how long the cloud emits, dissolve the ticks between
// puffs, fg_rotrate the alpha a puff loses per tick, and propagated the closing stretch in which
// new puffs start fainter. Type 1 emits on ticks 1, 46, 91 and so on up to 451, eleven puffs in
// all.
const s_smoketype g_SmokeTypes[SMOKE_TYPES] = {
    // duration appear dissolve size bg_rotrate r g b fg_rotrate propagated
    {1, 60, 99, 0, 0, 128, 128, 128, 0.3f, 180},
    {480, 60, 45, 60, 0.02f, 80, 80, 96, 0.3f, 180},
    {480, 60, 50, 20, 0.01f, 128, 128, 128, 0.3f, 180},
    {640, 60, 120, 100, 0.01f, 192, 192, 192, 0.3f, 180},
    {640, 60, 60, 80, 0.02f, 64, 64, 64, 0.3f, 180},
    {770, 60, 50, 190, 0.15f, 64, 64, 64, 0.3f, 180},
    {900, 60, 70, 300, 0.01f, 64, 64, 64, 0.3f, 180},
    {60, 60, 8, 15, 0.03f, 255, 255, 255, 0.3f, 180},
    {20, 1, 6, 30, 0.03f, 255, 255, 255, 2, 30},
    {25, 1, 7, 16, 0.03f, 224, 224, 224, 3, 30},
    {900, 60, 70, 900, 0.01f, 64, 64, 64, 0.3f, 180},
};
// clang-format on

static_assert(EXPLOSION_FLAME_FRAMES < IMG_GLOBAL_DL_COUNT, "a global list per flame frame, the last for the debris");

// A slot is free when its prop is null; the other fields may still hold old values until the next
// explosion clears them.
Explosion g_ExplosionBuffer[EXPLOSION_POOL_SIZE];
Smoke g_SmokeBuffer[SMOKE_POOL_SIZE];
// These are not counts of records: both are countdowns for explosionScreenShake, which takes one
// off each per call while they run.
s32 g_NumExplosionEntries, g_NumSmokeEntries;
// Set once a slot beyond the console's number has been used, so that the message appears once
// until the pools are reset.
s32 g_PortExplosionPastSix;

// Shared by the memory and the command checks, so whichever fails first logs the message and the
// other stays quiet until explosionPoolsReset.
static s32 sFrameMemoryLogged;
// -1 means the environment has not been read yet; smokeDbgOn replaces it with 0 or 1.
static s32 sSmokeDbgOn = -1;
static s32 sSmokeDbgLines;
// The one puff followed by the debug lines. It points into g_SmokeBuffer, so each place that frees
// a puff or a cloud has to drop it, or the trace would carry on with a different puff in the same
// place.
static const SmokePart *sSmokeDbgPuff;

// --- Pools -------------------------------------------------------------------------------

void explosionPoolsReset(void) {
    memset(g_ExplosionBuffer, 0, sizeof g_ExplosionBuffer);
    memset(g_SmokeBuffer, 0, sizeof g_SmokeBuffer);
    g_NumExplosionEntries = 0;
    g_NumSmokeEntries = 0;
    g_PortExplosionPastSix = 0;
    sSmokeDbgPuff = nullptr;
    sFrameMemoryLogged = 0;
    g_SpExplosionDamageMult = 1.0f;
    effectsPoolsReset();
}

void alloc_explosion_smoke_casing_scorch_impact_buffers(void) {
    debCallNote("alloc_explosion_buffers");
    explosionPoolsReset();
}

// Stage end: the records point at props of the stage that is going.
void cleanupExplosions(void) {
    debCallNote("cleanupExplosions");
    // A null prop is the free mark too, so this empties both pools while the rest of each record
    // stays until reuse.
    for (Explosion &e : g_ExplosionBuffer) e.prop = e.source = nullptr;
    for (Smoke &s : g_SmokeBuffer) s.prop = nullptr;
    sSmokeDbgPuff = nullptr;
}

// Starts a view shake that needs no explosion: while g_NumSmokeEntries runs, explosionScreenShake
// adds a fixed strength of 1 even when no explosion is live.
void setSixExplosionAndSmokeEntries(void) {
    g_NumExplosionEntries = EXPLOSION_SHAKE_TICKS;
    g_NumSmokeEntries = EXPLOSION_SHAKE_TICKS;
}

static s32 explosionFrameTicks(void) {
    s32 n = g_ClockTimer;
    // Limits how much a long frame can advance the effects. The result may be 0 or less, and both
    // tick functions return early on that.
    if (n > EXPLOSION_TICK_CAP) n = EXPLOSION_TICK_CAP;
    return n;
}

// An explosion's or a cloud's prop: its record, in view, on the tile at pos
// in the rooms passed (at most seven), active from this frame and enabled.
static void explosionPlaceProp(PropRecord *prop, u8 type, void *record, StandTile *tile, const coord3d *pos,
                               const u8 *rooms, s32 mark) {
    prop->type = type;
    prop->voidp = record;
    prop->flags |= PROPFLAG_ONSCREEN | (mark ? EXPLOSION_PROPFLAG_MARK : 0);
    prop->stan = tile;
    prop->pos = *pos;
    s32 n = 0;
    // Stops at the end mark or the limit, whichever comes first, and a null list counts as empty.
    // The end mark is written after the copied rooms, so the prop's array needs one entry more
    // than PROP_ROOMS_MAX.
    for (; rooms && n < PROP_ROOMS_MAX && rooms[n] != PROP_ROOM_END; n++) prop->rooms[n] = rooms[n];
    prop->rooms[n] = PROP_ROOM_END;
    chrpropActivateThisFrame(prop);
    chrpropEnable(prop);
}

static void explosionStartFlame(ExplosionPart *part, const coord3d *pos, f32 size) {
    part->pos = *pos;
    const f32 s = (1.0f + effectsRandomFloat() * 0.5f) * size;
    const f32 theta = effectsRandomFloat() * EXPLOSION_TWO_PI;
    part->size = s * cosf(theta);
    part->rot = s * sinf(theta);
    part->frame = 1;
}

// Multiplayer: a new explosion or cloud ends the emission of the clouds in
// use (those of types 7 to 9 excepted), up to the first free slot when
// stopAtFree.
static void smokeThinOut(bool stopAtFree) {
    for (Smoke &s : g_SmokeBuffer) {
        if (!s.prop) {
            // With stopAtFree only the clouds before the first gap are cut short: if slot 2 is
            // free, just slots 0 and 1 are affected.
            if (stopAtFree) return;
            continue;
        }
        // Raising a cloud's age to its type's duration stops new puffs, because smokeTick emits
        // only below that. The puffs already in the air fade out normally.
        if (s.smoke_type != 7 && s.smoke_type != 8 && s.smoke_type != 9)
            s.duration = g_SmokeTypes[s.smoke_type].duration;
    }
}

static bool explosionPosFinite(const coord3d *pos) {
    return isfinite(pos->x) && isfinite(pos->y) && isfinite(pos->z);
}

// --- Explosions ---------------------------------------------------------------------------

s32 explosionCreate(PropRecord *source, coord3d *pos, StandTile *tile, s16 type, s32 scorch, s32 player,
                    u8 *rooms, s32 mark) {
    // Returns 1 if an explosion was started and 0 if not. Failing for lack of a slot or a prop is
    // normal, and callers must expect it.
    if (type < 0 || type >= EXPLOSION_TYPES || !pos) {
        portConLogf("qv: explosions: type %d is not in the table - no explosion\n", (int)type);
        return 0;
    }
    if (!explosionPosFinite(pos)) {
        portConLogf("qv: explosions: an explosion at a position that is not finite - no explosion\n");
        return 0;
    }
    const s_explosiontype *t = &g_ExplosionTypes[type];
    // 1. The shake restarts even when no slot is free.
    if (type != EXPLOSIONTYPE_SILENT_BURST && type != EXPLOSIONTYPE_STAGED_BURST)
        g_NumExplosionEntries = EXPLOSION_SHAKE_TICKS;
    // 2.
    s32 cap = portExplosionCap();
    // Whatever the setting says, at least one slot is searched and never more than the buffer
    // holds.
    if (cap < 1) cap = 1;
    if (cap > EXPLOSION_POOL_SIZE) cap = EXPLOSION_POOL_SIZE;
    s32 slot = -1;
    // Only the first cap slots are searched. Explosions already running in higher slots are not
    // affected by a lower cap.
    for (s32 i = 0; i < cap; i++) {
        if (!g_ExplosionBuffer[i].prop) {
            slot = i;
            break;
        }
    }
    if (slot < 0) return 0;
    if (slot >= EXPLOSION_CONSOLE_SLOTS && !g_PortExplosionPastSix) {
        g_PortExplosionPastSix = 1;
        portConLogf("qv: explosions: slot %d in use - more than the P64's 6 at once (Unlimited Explosions)\n", slot);
    }
    // 3.
    PropRecord *prop = chrpropAllocate();
    // The sound comes before the prop test, so a blast that gets no prop can still be heard. One
    // that found no slot has already returned and stays silent.
    if (t->sndID) chrobjSndCreatePostEventDefault(sndPlaySfx(g_sfxBankPtr, t->sndID, nullptr), pos);
    if (!prop) return 0;
    // 4.
    Explosion *e = &g_ExplosionBuffer[slot];
    explosionPlaceProp(prop, PROP_TYPE_EXPLOSION, e, tile, pos, rooms, mark);
    // 5. A slot's old flames are not carried into the new explosion.
    memset(e, 0, sizeof *e);
    e->age = 0;
    // With -1 the first call of explosionInflictDamage is always due, whatever the age.
    e->unk3CA = -1;
    e->explosion_type = (s8)type;
    e->prop = prop;
    e->unk3CD = (s8)(scorch != 0);
    e->source = source;
    e->player = (s8)player;
    e->pos.x = EXPLOSION_NO_SCORCH_X;
    if (scorch) {
        // The mark goes under the source when it stands on a tile, otherwise under the explosion.
        // The height is read from the floor tile and raised by 4, not taken from the blast, which
        // may be in mid-air.
        if (source && source->stan) {
            e->pos.x = source->pos.x;
            e->pos.z = source->pos.z;
            e->pos.y = stanGetPositionYValue(source->stan, source->pos.x, source->pos.z) + 4.0f;
            e->room = (s16)source->stan->room;
        } else if (tile) {
            e->pos = *pos;
            e->pos.y = stanGetPositionYValue(tile, pos->x, pos->z) + 4.0f;
            e->room = (s16)tile->room;
        } else {
            // No floor under it: nothing to leave a mark on.
            e->unk3CD = 0;
        }
    }
    // 6.
    explosionStartFlame(&e->parts[0], pos, t->explosion_size);
    // 7.
    for (s32 i = 0; i < t->numshrapnelbits; i++)
        explosionInitFlyingParticles(pos, t->shrapnel_scatter_dist, t->shrapnel_hvel, t->shrapnel_vvel,
                                     t->shrapnel_size);
    // 8.
    if (getPlayerCount() > 1) smokeThinOut(false);
    return 1;
}

// The place a source prop gives: an object's run-time position.
static const coord3d *explosionSourcePos(const PropRecord *source) {
    // Objects, doors and weapons are placed by their record's runtime_pos; other props by the
    // prop's own pos.
    if ((source->type == PROP_TYPE_OBJ || source->type == PROP_TYPE_DOOR || source->type == PROP_TYPE_WEAPON) &&
        source->obj)
        return &source->obj->runtime_pos;
    return &source->pos;
}

static void explosionStartSmoke(PropRecord *prop, const Explosion *e, const s_explosiontype *t) {
    const u8 mark = prop->flags & EXPLOSION_PROPFLAG_MARK;
    // A source that stands on a tile gives the smoke its place, tile and rooms, so the smoke rises
    // where the source is now, even if it has moved since the blast. The mark always comes from
    // the explosion's own prop.
    PropRecord *at = (e->source && e->source->stan) ? e->source : prop;
    coord3d pos = at == prop ? prop->pos : *explosionSourcePos(at);
    explosionCreateSmoke(&pos, at->stan, t->smoketype, at->rooms, mark);
}

// Returns 1 once the record has been released, and 0 while it still runs or when no tick has
// passed.
s32 explosionTick(PropRecord *prop) {
    Explosion *e = (Explosion *)prop->explosion;
    if (!e || e->explosion_type < 0 || e->explosion_type >= EXPLOSION_TYPES) return 0;
    const s32 n = explosionFrameTicks();
    if (n <= 0) return 0;
    const s_explosiontype *t = &g_ExplosionTypes[e->explosion_type];
    const s32 type = e->explosion_type;
    // 1.
    if (e->age > 7 && e->age < t->duration) {
        // The spread in which flames appear widens with age. With type 12 it is 70 + 60 = 130
        // across and 60 + 36 = 96 high at age 60.
        f32 hs = t->hrange + t->hchange * e->age;
        f32 vs = t->vrange + t->vchange * e->age;
        // The rising type climbs 10 units a tick until age 31. From 33 on its spread is flat and
        // wide: 139 across at age 33, reaching the limit of 300 at age 87, and 20 high.
        if (type == EXPLOSIONTYPE_RISING) {
            if (e->age <= 31) prop->pos.y += 10.0f * n;
            if (e->age >= 33) {
                hs = 3.0f * e->age + 40.0f;
                if (hs > 300.0f) hs = 300.0f;
                vs = 20.0f;
            }
        }
        // Flames come faster as the blast ages. With type 10, a rate of 4 over 170 ticks, k is 2
        // at age 85, so three flames are tried. As age stays below duration here, one call tries
        // at most propagationrate flames.
        const s32 k = (s32)((f32)(t->propagationrate * e->age) / (f32)t->duration);
        for (s32 i = 0; i <= k; i++) {
            ExplosionPart *part = nullptr;
            for (ExplosionPart &p : e->parts) {
                if (p.frame == 0) {
                    part = &p;
                    break;
                }
            }
            // With all parts burning the new flame is dropped, and no random numbers are drawn for
            // it.
            if (!part) continue;
            coord3d at;
            at.x = prop->pos.x + (effectsRandomFloat() - 0.5f) * hs;
            at.y = prop->pos.y + (effectsRandomFloat() - 0.5f) * vs;
            at.z = prop->pos.z + (effectsRandomFloat() - 0.5f) * hs;
            explosionStartFlame(part, &at, t->explosion_size);
        }
        // Half the spread plus the largest flame, since explosionStartFlame makes them up to 1.5
        // times the size. The room list then covers every flame started in this call.
        const f32 R = 0.5f * hs + 1.5f * t->explosion_size, V = 0.5f * vs + 1.5f * t->explosion_size;
        const coord3d lo = {{prop->pos.x - R, prop->pos.y - V, prop->pos.z - R}};
        const coord3d hi = {{prop->pos.x + R, prop->pos.y + V, prop->pos.z + R}};
        chrpropUpdateRoomList(prop, &lo, &hi, R);
        // The reach grows evenly from explosion_range to dmg_range over the duration. With type 13
        // it goes from 300 to 480 and stands at 390 at age 90.
        const f32 r = t->explosion_range + (t->dmg_range - t->explosion_range) * e->age / t->duration;
        explosionInflictDamage(prop, r, r);
    }
    // 2.
    for (s32 i = 0; i < n; i++) {
        e->age++;
        for (ExplosionPart &p : e->parts)
            if (p.frame) p.frame++;
        if ((type != EXPLOSIONTYPE_RISING && e->age + 20 == t->duration) ||
            (type == EXPLOSIONTYPE_RISING && e->age == 15))
            explosionStartSmoke(prop, e, t);
        // Halfway through, once. A duration of 1 gives 0, which the age has already passed, so
        // such types leave no mark.
        if (e->age == t->duration / 2 && e->unk3CD) {
            // A copy, because explosionScorchTick turns the position it is given into room space.
            coord3d at = e->pos;
            explosionScorchTick(&at, 4.0f * t->explosion_size, e->room);
        }
    }
    // 3.
    if (e->age >= t->duration + (s32)(16.0f * t->flareanimspeed)) {
        // The record outlives its duration by 16 times the animation speed so that the last flames
        // can play out: type 12 ends at 180 + 80 = 260.
        e->prop = nullptr;
        e->source = nullptr;
        return 1;
    }
    return 0;
}

// h is the reach along x and z, v the reach along y. explosionTick calls this on each update, but
// targets are hit only when a new round is due.
void explosionInflictDamage(PropRecord *prop, f32 h, f32 v) {
    Explosion *e = (Explosion *)prop->explosion;
    if (!e || e->explosion_type < 0 || e->explosion_type >= EXPLOSION_TYPES) return;
    const s_explosiontype *t = &g_ExplosionTypes[e->explosion_type];
    // 1.
    if (e->age < e->unk3CA) return;
    // The next round is due a quarter of the duration later. With a duration of 180 and a first
    // round at age 8, the next are due at 53, 98 and 143.
    e->unk3CA = (s16)(e->age + (t->duration >> 2));
    // A reach of 0 (or a broken one) reaches nothing: proximity would divide
    // by it.
    if (!(h > 0.0f) || !(v > 0.0f)) return;
    // 2.
    s32 rooms[PROP_ROOMS_MAX + 1];
    s32 nr = 0;
    for (; nr < PROP_ROOMS_MAX && prop->rooms[nr] != PROP_ROOM_END; nr++) rooms[nr] = prop->rooms[nr];
    rooms[nr] = -1;
    // A damage call may query the rooms again: the walk keeps its own copy.
    s16 list[ROOM_PROP_QUERY_ENTRIES];
    const s32 count = roomCopyProps(rooms, list);
    for (s32 i = 0; i < count; i++) {
        if (list[i] >= PROP_POOL_SIZE) continue;
        PropRecord *target = &g_Props[list[i]];
        // The source and the explosion itself take no damage, nor does a prop with a nonzero
        // timetoregen.
        if (target == e->source || target == prop || target->timetoregen != 0) continue;
        const bool isObj =
            target->type == PROP_TYPE_OBJ || target->type == PROP_TYPE_DOOR || target->type == PROP_TYPE_WEAPON;
        if (!isObj && target->type != PROP_TYPE_CHR && target->type != PROP_TYPE_VIEWER) continue;
        if (isObj && !target->obj) continue;
        // 3.
        const coord3d *tp = isObj ? &target->obj->runtime_pos : &target->pos;
        const f32 dx = tp->x - prop->pos.x, dy = tp->y - prop->pos.y, dz = tp->z - prop->pos.z;
        // The reach is a box, not a sphere. The negated test also turns away NaN distances.
        if (!(fabsf(dx) <= h && fabsf(dy) <= v && fabsf(dz) <= h)) continue;
        // p is 1 at the centre and 0 at the box's faces, and the worst axis decides. With a reach
        // of 400 and offsets of 100, 0 and 200 the three values are 0.75, 1 and 0.5, so p is 0.5.
        f32 p = 1.0f - fabsf(dx) / h;
        p = fminf(p, 1.0f - fabsf(dy) / v);
        p = fminf(p, 1.0f - fabsf(dz) / h);
        if (isObj) {
            // 4.
            ObjectRecord *obj = target->obj;
            if ((obj->runtime_bitflags & OBJ_RUNTIME_WRECKED) || (obj->flags2 & OBJ_FLAGS2_NO_BLAST)) continue;
            // Objects take damage in proportion to p, with up to half as much again at random:
            // damage 4 at p 0.5 gives 2 to 3. Characters and players get p squared and no random
            // part.
            const f32 dmg = (1.0f + effectsRandomFloat() * 0.5f) * t->damage * p;
            coord3d at = *tp;
            maybe_detonate_object_and_its_children(target, dmg, &at, ITEM_REMOTEMINE, e->player);
        } else if (target->type == PROP_TYPE_CHR) {
            // 5.
            chrlvExplosionDamage(target->chr, &prop->pos, p * p * t->damage, 1);
        } else {
            // 6.
            const s32 who = getPlayerPointerIndex(target);
            // A viewer prop that belongs to no player has nobody to hurt.
            if (who < 0) continue;
            // Squaring makes the damage drop quickly with distance: damage 4 at p 0.5 gives 1. The
            // multiplier below applies to a single player only.
            f32 dmg = p * p * t->damage;
            if (getPlayerCount() == 1) dmg *= g_SpExplosionDamageMult;
            const s32 was = get_cur_playernum();
            // The tank test and the damage call take no player argument, so the victim is made
            // current first. The player who was current must be put back afterwards, or the rest
            // of the frame would run as the wrong one.
            set_cur_player(who);
            if (isJarnInTank()) dmg *= 2.0f;
            f32 dirx = 0.0f, dirz = 0.0f;
            const f32 len = sqrtf(dx * dx + dz * dz);
            // Directly above or below the blast there is no sideways direction, so both parts stay
            // 0 and nothing is divided by zero.
            if (len > 0.0f) {
                dirx = dx / len;
                dirz = dz / len;
            }
            record_damage_kills(dmg, dirx, dirz, e->player, 1);
            set_cur_player(was);
        }
    }
}

// --- Smoke ---------------------------------------------------------------------------------

void explosionCreateSmoke(coord3d *pos, StandTile *tile, s16 type, u8 *rooms, s32 mark) {
    if (type < 0 || type >= SMOKE_TYPES || !pos) {
        portConLogf("qv: explosions: smoke type %d is not in the table - no smoke\n", (int)type);
        return;
    }
    if (!explosionPosFinite(pos)) {
        portConLogf("qv: explosions: smoke at a position that is not finite - no smoke\n");
        return;
    }
    // Done before the search for a slot. It frees none at once but lets older clouds run out
    // sooner.
    if (getPlayerCount() > 1) smokeThinOut(true);
    Smoke *s = nullptr;
    for (Smoke &c : g_SmokeBuffer) {
        if (!c.prop) {
            s = &c;
            break;
        }
    }
    if (!s) return;
    // The prop is requested only after a slot has been found, so a full pool cannot leave a prop
    // behind without a record.
    PropRecord *prop = chrpropAllocate();
    if (!prop) return;
    explosionPlaceProp(prop, PROP_TYPE_SMOKE, s, tile, pos, rooms, mark);
    // Clearing sets all puff sizes to 0, which is the free mark of a puff. smokeTick emits the
    // first one.
    memset(s, 0, sizeof *s);
    s->prop = prop;
    s->duration = 0;
    s->smoke_type = type;
}

// Returns 1 when the cloud is finished and its slot has been released, otherwise 0.
s32 smokeTick(PropRecord *prop) {
    Smoke *s = (Smoke *)prop->smoke;
    if (!s || s->smoke_type < 0 || s->smoke_type >= SMOKE_TYPES) return 0;
    const s32 n = explosionFrameTicks();
    if (n <= 0) return 0;
    const s_smoketype *t = &g_SmokeTypes[s->smoke_type];
    // 1.
    for (s32 i = 0; i < n; i++) {
        // In the record, duration is the cloud's age; in the type row it is the age at which
        // emission stops.
        s->duration++;
        for (SmokePart &p : s->parts) {
            if (p.size == 0.0f) continue;
            // smokeRender repeats these rates to draw between ticks, so a change to the growth or
            // the rise here has to be made there too.
            p.size += 0.15f;
            p.pos.y += 0.3f;
            p.alpha -= t->fg_rotrate;
            p.count++;
            p.rot += p.deltarot;
            // The steps vary from 0.02 to 0.03 and average 0.025, the figure smokeRender uses. The
            // two offsets drift apart, which makes the sway in x and z uneven.
            p.offset1 += 0.02f + effectsRandomFloat() * 0.01f;
            p.offset2 += 0.02f + effectsRandomFloat() * 0.01f;
            // A puff below alpha 4 is freed. Starting at 110 and losing 0.3 a tick, that takes
            // about 354 ticks.
            if (p.alpha < 4.0f) {
                p.size = 0.0f;
                if (sSmokeDbgPuff == &p) sSmokeDbgPuff = nullptr;
            }
        }
        // A remainder of 1 puts the first puff on the cloud's first tick. The test for a rate
        // above 0 keeps the remainder from dividing by zero.
        if (s->duration < t->duration && t->ratedissolve > 0 && s->duration % t->ratedissolve == 1) {
            for (SmokePart &p : s->parts) {
                // Takes the first free puff and stops. If all are in use, this emission is lost
                // rather than put off.
                if (p.size != 0.0f) continue;
                p.size = (1.0f + effectsRandomFloat() * 0.5f) * t->size;
                p.count = 0;
                p.alpha = (f32)(110 + randomGetNext() % 70);
                p.rot = effectsRandomFloat() * EXPLOSION_TWO_PI;
                p.deltarot = (0.5f - effectsRandomFloat()) * t->bg_rotrate;
                p.pos = prop->pos;
                p.offset1 = effectsRandomFloat() * 0.5f;
                p.offset2 = effectsRandomFloat() * 0.5f;
                // Late puffs start fainter so the cloud thins towards its end. With type 2 a puff
                // born on tick 401 has 79 of 180 ticks left and starts at about 0.44 of its alpha.
                if (s->duration > t->duration - t->propagated_clouds)
                    p.alpha *= (f32)(t->duration - s->duration) / (f32)t->propagated_clouds;
                break;
            }
        }
    }
    // 2.
    coord3d lo = {{prop->pos.x - 1.0f, prop->pos.y - 1.0f, prop->pos.z - 1.0f}};
    // The box starts one unit around the prop, so it has some extent even without puffs, and then
    // grows to take in each live one.
    coord3d hi = {{prop->pos.x + 1.0f, prop->pos.y + 1.0f, prop->pos.z + 1.0f}};
    bool alive = false;
    for (const SmokePart &p : s->parts) {
        if (p.size <= 0.0f) continue;
        alive = true;
        for (s32 a = 0; a < 3; a++) {
            const f32 c = p.pos.f[a] - p.size;
            if (c < lo.f[a]) lo.f[a] = c;
            if (c > hi.f[a]) hi.f[a] = c;
        }
    }
    f32 reach = 0.0f;
    // Steps by 2 to cover x and z only; height does not count towards the sideways reach.
    for (s32 a = 0; a < 3; a += 2) {
        reach = fmaxf(reach, fmaxf(hi.f[a] - prop->pos.f[a], 0.0f));
        reach = fmaxf(reach, fmaxf(prop->pos.f[a] - lo.f[a], 0.0f));
    }
    chrpropUpdateRoomList(prop, &lo, &hi, reach);
    // 3.
    if (s->duration > t->ratedissolve && !alive) {
        // A cloud ends only when it is older than one emission interval and has no puffs, so a new
        // one is not dropped for being empty. Clouds cut short by smokeThinOut leave here too,
        // once their last puff has faded.
        for (SmokePart &p : s->parts)
            if (&p == sSmokeDbgPuff) sSmokeDbgPuff = nullptr;
        s->prop = nullptr;
        return 1;
    }
    return 0;
}

// --- The view shake --------------------------------------------------------------------------

void explosionScreenShake(coord3d *result, coord3d *source_pos, coord3d *source_mag) {
    // When no shake is running, result is not written, so the caller has to have set it
    // beforehand.
    if (g_NumExplosionEntries == 0) {
        viShake(0.0f);
        return;
    }
    f32 m = 0.0f;
    for (const Explosion &e : g_ExplosionBuffer) {
        if (!e.prop || e.explosion_type < 0 || e.explosion_type >= EXPLOSION_TYPES) continue;
        const f32 dx = e.prop->pos.x - source_pos->x, dy = e.prop->pos.y - source_pos->y,
                  dz = e.prop->pos.z - source_pos->z;
        f32 d = sqrtf(dx * dx + dy * dy + dz * dz);
        // A blast at the eye would divide by zero and throw the view to
        // infinity: nearer than a unit counts as a unit.
        if (!(d >= 1.0f)) d = 1.0f;
        // Each live explosion adds its size over its distance, times 15: a size of 150 at 300
        // units adds 7.5.
        m += g_ExplosionTypes[e.explosion_type].explosion_size / d * 15.0f;
    }
    if (g_NumSmokeEntries > 0) {
        g_NumSmokeEntries--;
        m += 1.0f;
    }
    // The sign changes every second call. From a count of 6, c runs 5, 4, 3, 2, 1, 0 and the signs
    // are plus, plus, minus, minus, plus, plus. The count drops per call of this function, not per
    // game tick.
    const s32 c = --g_NumExplosionEntries;
    if (c & 2) m = -m;
    const f32 cs = cosf(0.8f), sn = sinf(0.8f);
    // Turns source_mag by 0.8 radians in the level plane, so the view is pushed at an angle to
    // that direction.
    result->x = m * (cs * source_mag->x - sn * source_mag->z);
    result->y = -m;
    result->z = m * (cs * source_mag->z + sn * source_mag->x);
    // The count is a factor here, so the shake weakens with every call and ends at 0.
    viShake((f32)c * m);
}

// --- Depth and drawing --------------------------------------------------------------------------

static void explosionSetDepth(PropRecord *prop) {
    const Mtxf *m = camGetWorldToScreenMtxf();
    if (!m) return;
    const f32 z = m->m[0][2] * prop->pos.x + m->m[1][2] * prop->pos.y + m->m[2][2] * prop->pos.z + m->m[3][2];
    // Places the prop nearer in the depth order than it is: a camera z of -300 gives 200, and -50
    // gives 25.
    prop->zDepth = z > -100.0f ? -z * 0.5f : -z - 100.0f;
}

s32 explosionTickPlayer(PropRecord *prop) {
    explosionSetDepth(prop);
    return 0;
}

s32 smokeTickPlayer(PropRecord *prop) {
    explosionSetDepth(prop);
    return 0;
}

// Moves the centre towards the eye, by 100 units when it is more than 200 away and by half the
// distance otherwise. At 400 units the factor is 0.75 and the distance 300; at 150 it is 0.5 and
// 75. The caller shrinks the billboard by the returned factor, so its size on screen stays the
// same. At distance 0 the factor is 0.
f32 explosionBillboardPull(const coord3d *eye, const coord3d *centre, coord3d *pulled) {
    const f32 dx = centre->x - eye->x, dy = centre->y - eye->y, dz = centre->z - eye->z;
    const f32 L = sqrtf(dx * dx + dy * dy + dz * dz);
    f32 o;
    if (L == 0.0f) o = 0.0f;
    else if (L * 0.5f > EXPLOSION_PULL_DIST) o = (L - EXPLOSION_PULL_DIST) / L;
    else o = 0.5f;
    pulled->x = eye->x + dx * o;
    pulled->y = eye->y + dy * o;
    pulled->z = eye->z + dz * o;
    return o;
}

// Picks the largest scale at which all coordinates still fit a 16-bit vertex: 100 up to 320 units,
// 10 up to 3200, else 1. A larger scale keeps more of the fraction. NaN fails both tests and gives
// 1.
s32 explosionVertexScale(const f32 *coords, s32 n) {
    bool fits100 = true, fits10 = true;
    for (s32 i = 0; i < n; i++) {
        const f32 c = coords[i];
        if (!(fabsf(c * 100.0f) <= 32000.0f)) fits100 = false;
        if (!(fabsf(c * 10.0f) <= 32000.0f)) fits10 = false;
    }
    return fits100 ? 100 : fits10 ? 10 : 1;
}

static Gfx *fxPut(Gfx *gdl, u32 w0, u32 w1) {
    gdl->w0 = w0;
    gdl->w1 = w1;
    return gdl + 1;
}

static u32 fxAddr(const void *p) { return (u32)(uintptr_t)p; }

// The two scale-undoing matrices (1/100 and 1/10) of the prop being drawn,
// made when first needed.
static Mtx *sScaleMtx[2];

static Mtx *explosionScaleMatrix(s32 vs) {
    // Only 100 and 10 are meant to come here. Scale 1 needs no matrix, and the caller leaves it
    // out.
    Mtx *&slot = sScaleMtx[vs == 100 ? 0 : 1];
    if (slot) return slot;
    Mtxf mf;
    matrix_4x4_set_identity(&mf);
    for (s32 ax = 0; ax < 3; ax++) mf.m[ax][ax] = 1.0f / (f32)vs;
    slot = dynAllocateMatrix();
    // A plain scale: none of the world scale the fixed-point form adds.
    matrix_4x4_push_unit_fixed_scale();
    // The push before this and the pop after it belong together; a missing pop would leave the
    // unit scale on for later matrix conversions.
    matrix_4x4_f32_to_s32(&mf, slot);
    matrix_4x4_pop_fixed_scale();
    return slot;
}

// With many explosions in view the frame's data area can run out; the
// allocator stops the program then, so the billboards that do not fit are
// left out of this frame instead (said once a stage).

bool explosionFrameMemoryLeft(s32 bytes) {
    // Asks for the reserve on top of the request, so that effects give way before the frame's data
    // area is really full.
    if (dynGetFreeVtx() >= bytes + EXPLOSION_FRAME_MEMORY_RESERVE) return true;
    if (!sFrameMemoryLogged) {
        sFrameMemoryLogged = 1;
        portConLogf("qv: explosions: frame memory full - effects left out of this frame\n");
    }
    return false;
}

bool explosionFrameCommandsLeft(const Gfx *gdl, s32 cmds) {
    const u8 *start = g_GfxBuffers[g_GfxActiveBufferIndex], *end = g_GfxBuffers[g_GfxActiveBufferIndex + 1];
    const u8 *at = (const u8 *)gdl;
    // A list outside the frame's command area (a caller's own) is its
    // caller's to size.
    if (!start || !end || at < start || at >= end) return true;
    // Divides the bytes left by the size of a command. The end of the active buffer is taken to be
    // the start of the next one.
    if ((end - at) / (s32)sizeof(Gfx) >= cmds + EXPLOSION_FRAME_COMMAND_RESERVE) return true;
    if (!sFrameMemoryLogged) {
        sFrameMemoryLogged = 1;
        portConLogf("qv: explosions: frame memory full - effects left out of this frame\n");
    }
    return false;
}

// One billboard: four corners around c (room-relative, scaled), with the
// matrix that undoes the vertex scale pushed for it.
static Gfx *explosionBillboard(Gfx *gdl, const coord3d *centre, f32 a, f32 b, s32 room, const u8 *rgba,
                               bool isPuff) {
    const Mtxf *vw = currentPlayerGetViewToWorldMtxf();
    const coord3d *eye = jarnviewGetCurrentPlayersPosition();
    if (!vw || !eye) return gdl;
    coord3d c;
    const f32 o = explosionBillboardPull(eye, centre, &c);
    // Both components shrink by the pull factor to keep the size on screen.
    a *= o;
    b *= o;
    // The first two rows of the view-to-world matrix serve as the camera's sideways and upward
    // axes, so the square always faces the view.
    const f32 *R = vw->m[0], *U = vw->m[1];
    // The pair (a, b) turned in quarter steps gives a square whose half diagonal is the length of
    // (a, b). Its angle is the billboard's roll.
    const f32 k[4][2] = {{-a, -b}, {b, -a}, {a, b}, {-b, a}};
    const f32 scale = get_room_data_float1();
    const coord3d *origin = getRoomPositionByIndex(room);
    f32 corner[12];
    for (s32 i = 0; i < 4; i++)
        for (s32 ax = 0; ax < 3; ax++)
            corner[i * 3 + ax] = (c.f[ax] + k[i][0] * R[ax] + k[i][1] * U[ax]) * scale - origin->f[ax];
    // Puffs whose first corner lies beyond 3000 units from the room's origin on some axis are left
    // out; flames are not tested.
    if (isPuff) {
        for (s32 ax = 0; ax < 3; ax++)
            if (!(fabsf(corner[ax] * 10.0f) <= 30000.0f)) return gdl;
    }
    const s32 vs = explosionVertexScale(corner, 12);
    // Checks for everything this billboard can need before anything is written: four vertices,
    // perhaps a matrix, and at most four commands. Giving up later could leave a push without its
    // pop.
    if (!explosionFrameMemoryLeft(4 * DYN_VERTEX_BYTES + (vs != 1 ? (s32)sizeof(Mtx) : 0)) ||
        !explosionFrameCommandsLeft(gdl, 4))
        return gdl;
    const s16 st[4][2] = {{BILLBOARD_TEX_SPAN, 0}, {0, 0}, {0, BILLBOARD_TEX_SPAN}, {BILLBOARD_TEX_SPAN, BILLBOARD_TEX_SPAN}};
    Vertex *v = (Vertex *)dynAllocateVertices(4);
    if (!v) return gdl;
    for (s32 i = 0; i < 4; i++) {
        v[i] = {};
        // The coordinate is enlarged before its fraction is cut, so at scale 100 a corner at 12.34
        // is kept as 1234.
        for (s32 ax = 0; ax < 3; ax++) v[i].coord[ax] = effectsCoordS16(corner[i * 3 + ax] * (f32)vs);
        v[i].s = st[i][0];
        v[i].t = st[i][1];
        for (s32 ch = 0; ch < 4; ch++) v[i].rgba[ch] = rgba[ch];
    }
    if (vs != 1) {
        Mtx *m = explosionScaleMatrix(vs);
        if (!m) return gdl;
        gdl = fxPut(gdl, 0x01040040u, fxAddr(m)); // modelview, multiply, push
    }
    gdl = fxPut(gdl, 0x04300040u, fxAddr(v));
    gdl = fxPut(gdl, 0xB1000032u, 0x00002010u);
    // Undoes the matrix push above, under the same condition, so the matrix stack is balanced for
    // each billboard.
    if (vs != 1) gdl = fxPut(gdl, 0xBD000000u, 0);
    return gdl;
}

// Scissor, matrices and the translucency group around a prop's billboards.
static Gfx *explosionDrawBegin(Gfx *gdl, PropRecord *prop) {
    // The scale matrices live in this frame's memory, so pointers from an earlier prop or frame
    // must not be used again.
    sScaleMtx[0] = sScaleMtx[1] = nullptr;
    bbox2d box;
    if (getPropCombinedRoomsBBox2D(prop, &box)) gdl = bgScissorCurrentPlayerViewF(gdl, box.x0, box.y0, box.x1, box.y1);
    else gdl = bgScissorCurrentPlayerViewDefault(gdl);
    gdl = fxPut(gdl, 0x01030040u, fxAddr(get_JARNdata_field_10E0()));
    // explosionBillboard writes its corners relative to rooms[0], so the matrix loaded here has to
    // be for that same room.
    gdl = applyRoomMatrixToDisplayList(gdl, prop->rooms[0]);
    gdl = fxPut(gdl, 0xB6000000u, 0x00003000u); // culling off
    return fxPut(gdl, 0x49000000u, 1);
}

static Gfx *explosionDrawEnd(Gfx *gdl) {
    gdl = fxPut(gdl, 0x49000000u, 0);
    return fxPut(gdl, 0x01030040u, fxAddr(g_CurrentPlayer->projmatrix));
}

static bool propRoomDrawable(const PropRecord *prop) {
    const s32 room = prop->rooms[0];
    // Guards the lookup of the room's position and matrix, since an empty list has the end mark as
    // its first entry.
    return g_BgRoomTable && room != PROP_ROOM_END && room > 0 && room < g_MaxNumRooms;
}

Gfx *explosionRender(PropRecord *prop, Gfx *gdl, s32 withalpha) {
    debCallNote("explosionRender");
    Explosion *e = (Explosion *)prop->explosion;
    if (!withalpha || !e || !g_CurrentPlayer || !propRoomDrawable(prop)) return gdl;
    if (e->explosion_type < 0 || e->explosion_type >= EXPLOSION_TYPES) return gdl;
    const f32 speed = g_ExplosionTypes[e->explosion_type].flareanimspeed;
    gdl = explosionDrawBegin(gdl, prop);
    static const u8 white[4] = {255, 255, 255, 255};
    // Goes from the last animation frame to the first, so older flames are drawn first and younger
    // ones over them. Grouping by frame also means each texture is selected once at most.
    for (s32 f = EXPLOSION_FLAME_FRAMES - 1; f >= 0; f--) {
        bool selected = false;
        for (ExplosionPart &p : e->parts) {
            // Each texture frame lasts speed ticks: at speed 5 the counts 1 to 5 show frame 0 and
            // 6 to 10 show frame 1.
            if (p.frame == 0 || (s32)((f32)(p.frame - 1) / speed) != f) continue;
            if (!selected) {
                // Frame f's texture is set up by the f-th global list.
                gdl = fxPut(gdl, 0x06000000u, fxAddr(g_ImgGlobalDls[f]));
                selected = true;
            }
            gdl = explosionBillboard(gdl, &p.pos, p.size, p.rot, prop->rooms[0], white, false);
        }
    }
    // Parts that have finished their animation are released here, not in explosionTick, which only
    // counts them up and looks for free ones.
    for (ExplosionPart &p : e->parts)
        if (p.frame > EXPLOSION_FLAME_FRAMES * speed) p.frame = 0;
    return explosionDrawEnd(gdl);
}

static bool smokeDbgOn(void) {
    if (sSmokeDbgOn < 0) {
        const char *v = portEnvGet("QV_SMOKEDBG");
        // On when the variable is set, not empty and does not begin with 0. The answer is kept
        // until explosionResetForTest.
        sSmokeDbgOn = v && v[0] && v[0] != '0';
    }
    return sSmokeDbgOn != 0;
}

Gfx *smokeRender(PropRecord *prop, Gfx *gdl, s32 withalpha) {
    debCallNote("smokeRender");
    Smoke *s = (Smoke *)prop->smoke;
    if (!withalpha || !s || !g_CurrentPlayer || !propRoomDrawable(prop)) return gdl;
    if (s->smoke_type < 0 || s->smoke_type >= SMOKE_TYPES) return gdl;
    const s_smoketype *t = &g_SmokeTypes[s->smoke_type];
    const coord3d *eye = jarnviewGetCurrentPlayersPosition();
    gdl = explosionDrawBegin(gdl, prop);
    texSelect(&gdl, explosion_smokeimages, TEX_KIND_CLOUD, 1, 2);
    const bool smooth = portSmoothOn();
    const f32 ph = portTickFieldPhase();
    for (SmokePart &p : s->parts) {
        if (p.size <= 0.0f) {
            p.size = 0.0f;
            if (sSmokeDbgPuff == &p) sSmokeDbgPuff = nullptr;
            continue;
        }
        // Works on copies, so drawing ahead of the tick does not change the stored puff and may be
        // repeated for each view.
        f32 size = p.size, y = p.pos.y, off1 = p.offset1, off2 = p.offset2, rot = p.rot, count = p.count,
            alpha = p.alpha;
        if (smooth) {
            size += 0.15f * ph;
            y += 0.3f * ph;
            off1 += 0.025f * ph;
            off2 += 0.025f * ph;
            rot += p.deltarot * ph;
            count += ph;
            alpha = fmaxf(alpha - t->fg_rotrate * ph, 0.0f);
        }
        // The offsets are angles for a sway of up to 7 units in x and z. It is applied only when
        // drawing, so smokeTick's box does not include it.
        coord3d c = {{p.pos.x + 7.0f * sinf(off1), y, p.pos.z + 7.0f * sinf(off2)}};
        if (eye) {
            const f32 dx = c.x - eye->x, dy = c.y - eye->y, dz = c.z - eye->z;
            // Compares squares, which saves the root; a NaN distance is skipped as well.
            if (!(dx * dx + dy * dy + dz * dz <= SMOKE_DRAW_DIST * SMOKE_DRAW_DIST)) continue;
        }
        // Fades a new puff in over rateappear ticks: at a count of 15 out of 60 it has a quarter
        // of its alpha.
        if (t->rateappear > 0 && count < t->rateappear) alpha *= count / (f32)t->rateappear;
        // The alpha must be within 0 to 255 before the cast to a byte, because a float outside
        // that range has no defined result.
        if (alpha < 0.0f) alpha = 0.0f;
        if (alpha > 255.0f) alpha = 255.0f;
        const u8 rgba[4] = {t->r, t->g, t->b, (u8)alpha};
        if (smokeDbgOn() && sSmokeDbgLines < SMOKEDBG_MAX_LINES) {
            // Follows the first puff that comes along until it dies, so the lines trace one
            // continuous path and not a mix of puffs.
            if (!sSmokeDbgPuff) sSmokeDbgPuff = &p;
            if (sSmokeDbgPuff == &p) {
                sSmokeDbgLines++;
                fprintf(stderr, "smokedbg: t=%d clk=%d ph=%.3f simy=%.2f drawy=%.2f size=%.2f\n", g_GlobalTimer,
                        g_ClockTimer, (double)ph, (double)p.pos.y, (double)y, (double)size);
                fflush(stderr);
            }
        }
        gdl = explosionBillboard(gdl, &c, size * cosf(rot), size * sinf(rot), prop->rooms[0], rgba, true);
    }
    return explosionDrawEnd(gdl);
}

// Also forgets the cached environment answer, so a test can change the variable and have it read
// again. The props that pointed at the cleared records are not touched.
void explosionResetForTest(void) {
    sSmokeDbgOn = -1;
    sSmokeDbgLines = 0;
    sSmokeDbgPuff = nullptr;
    memset(g_ExplosionBuffer, 0, sizeof g_ExplosionBuffer);
    memset(g_SmokeBuffer, 0, sizeof g_SmokeBuffer);
    g_NumExplosionEntries = g_NumSmokeEntries = 0;
    g_PortExplosionPastSix = 0;
}

s32 explosionSmokeDbgLines(void) { return sSmokeDbgLines; }

// --- Tests: the hits blasts deliver -------------------------------------------------------

ExplosionHitNote g_ExplosionHitNotes[EXPLOSION_HIT_NOTES];
s32 g_ExplosionHitNoteCount;

// Notes the call in the call trace and keeps what it was given.
static void hitNote(const char *name, s32 kind, PropRecord *prop, f32 damage, s32 item, s32 owner, f32 dirx,
                    f32 dirz) {
    // The call trace gets its entry even when the note table is full; only the detailed record is
    // dropped then.
    debCallNote(name);
    if (g_ExplosionHitNoteCount >= EXPLOSION_HIT_NOTES) return;
    g_ExplosionHitNotes[g_ExplosionHitNoteCount++] = {kind, prop, damage, dirx, dirz, item, owner, get_cur_playernum()};
}

void explosionHitNotesResetForTest(void) {
    g_ExplosionHitNoteCount = 0;
    memset(g_ExplosionHitNotes, 0, sizeof g_ExplosionHitNotes);
}

static void blastNote(PropRecord *prop, f32 damage, s32 item, s32 owner) {
    hitNote("maybe_detonate_object_and_its_children", PROP_TYPE_OBJ, prop, damage, item, owner, 0.0f, 0.0f);
}

// A damage intake has no prop to record, so that is null, and the armour argument is kept in the
// item field.
static void intakeNote(f32 damage, f32 dirx, f32 dirz, s32 playerid, s32 affects_armor) {
    hitNote("record_damage_kills", PROP_TYPE_VIEWER, nullptr, damage, affects_armor, playerid, dirx, dirz);
}

// The character and the position are ignored; the flag goes into the item field, and an owner of
// -1 stands for none.
static void chrBlastNote(ChrRecord *, const coord3d *, f32 damage, s32 flag) {
    hitNote("chrlvExplosionDamage", PROP_TYPE_CHR, nullptr, damage, flag, -1, 0.0f, 0.0f);
}

// Sets or clears all three watches together. They are global, so a test that turns them on has to
// turn them off again, or later blasts keep filling the notes.
void explosionHitNotesWatchForTest(s32 on) {
    g_ObjBlastWatch = on ? blastNote : nullptr;
    g_DamageIntakeWatch = on ? intakeNote : nullptr;
    g_ChrExplosionWatch = on ? chrBlastNote : nullptr;
}
