// What the explosion and smoke pools show of the effects a test made: their
// number and the newest one's request (the newest sits nearest the head of
// the active list).
#pragma once

#include "game/prop/effects.h"
#include "game/prop/explosion.h"
#include "game/prop/alarm.h"
#include "game/chr/chrshothit.h"
#include "game/prop/objmove.h"
#include "game/prop/projectile.h"
#include "game/prop/prop.h"

#include <string.h>

// Movement, the clock, the characters' hit log, the explosion and smoke pools and the
// projectiles back to a fresh stage's.
inline void objEffectsReset() {
    objMoveResetForTest();
    clock_drawn_flag = CLOCK_HIDDEN_START;
    chrHitLogResetForTest();
    explosionResetForTest();
    projectilesReset();
}

struct ExplosionMade {
    coord3d pos;
    StandTile *tile;
    s32 type, scorch, player, mark;
    u8 rooms[8];
};

struct SmokeMade {
    coord3d pos;
    s32 type;
};

inline s32 explosionsMade() {
    s32 n = 0;
    for (const Explosion &e : g_ExplosionBuffer) n += e.prop != nullptr;
    return n;
}

inline s32 smokesMade() {
    s32 n = 0;
    for (const Smoke &s : g_SmokeBuffer) n += s.prop != nullptr;
    return n;
}

inline ExplosionMade newestExplosion() {
    ExplosionMade m = {};
    for (PropRecord *p = g_ActivePropsHead; p; p = p->next) {
        if (p->type != PROP_TYPE_EXPLOSION) continue;
        const Explosion *e = (const Explosion *)p->explosion;
        m.pos = p->pos;
        m.tile = p->stan;
        m.type = e->explosion_type;
        m.scorch = e->unk3CD;
        m.player = e->player;
        m.mark = (p->flags & PROPFLAG_OWNROOMS) != 0;
        memcpy(m.rooms, p->rooms, sizeof m.rooms);
        break;
    }
    return m;
}

inline SmokeMade newestSmoke() {
    SmokeMade m = {{{0, 0, 0}}, -1};
    for (PropRecord *p = g_ActivePropsHead; p; p = p->next) {
        if (p->type != PROP_TYPE_SMOKE) continue;
        for (const Smoke &s : g_SmokeBuffer) {
            if (s.prop != p) continue;
            m.pos = p->pos;
            m.type = s.smoke_type;
            return m;
        }
    }
    return m;
}

// Every impact slot free.
inline void decalsReset() {
    for (BulletImpact &b : g_BulletImpactBuffer) b.room = -1;
}

// A decal on the prop in the first free impact slot (one on a glass part when
// onGlass), as a hit would leave it; false when the pool is full.
inline bool plantDecal(PropRecord *prop, s8 onGlass) {
    for (BulletImpact &b : g_BulletImpactBuffer) {
        if (b.room >= 0) continue;
        memset(&b, 0, sizeof b);
        b.room = IMPACT_ROOM_PROP;
        b.prop = prop;
        b.room_clear_flag = onGlass;
        return true;
    }
    return false;
}

inline s32 decalsOn(const PropRecord *prop) {
    s32 n = 0;
    for (const BulletImpact &b : g_BulletImpactBuffer) n += b.room >= 0 && b.prop == prop;
    return n;
}
