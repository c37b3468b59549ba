// Volume by distance from the nearest player, the stereo pan from the
// listener (the camera of the only player), the per-tick re-pan of every
// positioned sound, and the thrown knife's whoosh.
#include "game/prop/propsnd.h"

#include "deb.h"
#include "random.h"
#include "snd.h"
#include "game/level/lvl.h"
#include "game/player/player.h"
#include "game/prop/prop.h"
#include "game/prop/projectile.h"
#include "port_settings.h"

#include <math.h>

// Within this distance a sound plays at full volume.
#define SND_FULL_VOLUME_DIST 200.0f
// The volume at the low end of the range, where the square-root falloff
// hands over to the straight line.
#define SND_VOLUME_AT_LOW 10000.0f
// A sound placed without its own range follows the square-root curve out to 5000 units, then fades
// in a straight line to silence at 6000.
#define SND_DEFAULT_LOW 5000.0f
#define SND_DEFAULT_HIGH 6000.0f
// Within this distance the side counts for less (the pan eases to the
// middle as the sound comes near).
#define SND_PAN_NEAR_DIST 200.0f
// A sound fully to one side moves the pan 48 from the centre, so with a unit right axis the result
// stays within 16 to 112.
#define SND_PAN_SPREAD 48.0f
#define SND_PAN_MAX 127

// The two vectors below count only while this is set; switching the listener off leaves their old
// values in place.
static s32 s_SndListenerValid;
static coord3d s_SndListenerRight;
static coord3d s_SndListenerPos;

// The order of the tests guards the divisions: past the second one d is below high, so high - low
// can't be zero when the third holds, and the last line is reached only with low above 200. With
// the default range, 1400 units gives 32767 - 11383 = 21384 and 5500 units gives 5000.
s32 objSndVolumeForDistanceRange(f32 d, f32 low, f32 high) {
    if (d <= SND_FULL_VOLUME_DIST) return SND_VOLUME_MAX;
    if (d >= high) return 0;
    if (d >= low) return (s32)((high - d) * SND_VOLUME_AT_LOW / (high - low));
    return SND_VOLUME_MAX - (s32)(sqrtf(d - SND_FULL_VOLUME_DIST) * (SND_VOLUME_MAX - SND_VOLUME_AT_LOW) /
                                  sqrtf(low - SND_FULL_VOLUME_DIST));
}

s32 objSndVolumeAtPosRange(const coord3d *pos, f32 low, f32 high) {
    // Starting at high means that players farther away, or no player with a prop, leave the
    // distance at the silent end of the range.
    f32 d = high;
    for (s32 i = 0; i < getPlayerCount(); i++) {
        player *p = playerGetRecord(i);
        if (!p || !p->prop) continue;
        f32 dx = pos->x - p->prop->pos.x, dy = pos->y - p->prop->pos.y, dz = pos->z - p->prop->pos.z;
        f32 e = sqrtf(dx * dx + dy * dy + dz * dz);
        if (e < d) d = e;
    }
    return objSndVolumeForDistanceRange(d, low, high);
}

s32 objSndVolumeForDistance(f32 distance) {
    return objSndVolumeForDistanceRange(distance, SND_DEFAULT_LOW, SND_DEFAULT_HIGH);
}

s32 objSndVolumeAtPos(const coord3d *pos) {
    return objSndVolumeAtPosRange(pos, SND_DEFAULT_LOW, SND_DEFAULT_HIGH);
}

// The position must not be null here: the volume reads it for each player that has a prop, before
// the pan's own null check.
void chrobjSndCreatePostEvent(ALSoundState *state, const coord3d *pos, f32 low, f32 high) {
    if (!state) return;
    sndCreatePostEvent(state, SND_EVENT_VOLUME, objSndVolumeAtPosRange(pos, low, high));
    portSndApplyPan(state, pos);
}

void chrobjSndCreatePostEventDefault(ALSoundState *state, const coord3d *pos) {
    chrobjSndCreatePostEvent(state, pos, SND_DEFAULT_LOW, SND_DEFAULT_HIGH);
}

s32 portSndSetListener(const Mtxf *m) {
    // Split screens share one pair of speakers: no side is right for all.
    if (!m || getPlayerCount() > 1) {
        s_SndListenerValid = 0;
        return 0;
    }
    s_SndListenerValid = 1;
    // The axis is stored as it comes, without normalizing, so the matrix must carry no scale or
    // the pan spreads too wide.
    s_SndListenerRight = {{m->m[0][0], m->m[0][1], m->m[0][2]}};
    s_SndListenerPos = {{m->m[3][0], m->m[3][1], m->m[3][2]}};
    return 1;
}

void portSndListenerResetForTest(void) {
    s_SndListenerValid = 0;
    s_SndListenerRight = {{0.0f, 0.0f, 0.0f}};
    s_SndListenerPos = {{0.0f, 0.0f, 0.0f}};
}

s32 portSndPanForXYZ(f32 x, f32 y, f32 z) {
    if (!s_SndListenerValid) return SND_PAN_CENTRE;
    f32 rx = x - s_SndListenerPos.x, ry = y - s_SndListenerPos.y, rz = z - s_SndListenerPos.z;
    f32 d = sqrtf(rx * rx + ry * ry + rz * rz);
    // Almost on top of the listener there is no usable direction, and the division below could be
    // by zero.
    if (d < 1.0f) return SND_PAN_CENTRE;
    // The cosine of the angle to the right axis: 1 fully right, -1 fully left, 0 ahead, behind,
    // above or below. A sound 100 units to the right has 1, halved by the near rule to 0.5, which
    // gives pan 64 + 24 = 88.
    f32 s = (rx * s_SndListenerRight.x + ry * s_SndListenerRight.y + rz * s_SndListenerRight.z) / d;
    if (d < SND_PAN_NEAR_DIST) s *= d / SND_PAN_NEAR_DIST;
    s32 pan = (s32)(SND_PAN_SPREAD * s) + SND_PAN_CENTRE;
    if (pan < 0) pan = 0;
    if (pan > SND_PAN_MAX) pan = SND_PAN_MAX;
    return pan;
}

s32 portSndPanForPos(const coord3d *pos) {
    return pos ? portSndPanForXYZ(pos->x, pos->y, pos->z) : SND_PAN_CENTRE;
}

void portSndApplyPan(ALSoundState *state, const coord3d *pos) {
    if (!state || !pos) return;
    // The position is stored before the listener and the setting are checked, so that the tick can
    // pan this sound if either comes on later.
    state->portPanPos[0] = pos->x;
    state->portPanPos[1] = pos->y;
    state->portPanPos[2] = pos->z;
    state->portPanTracked = 1;
    if (!s_SndListenerValid || !portStereoPan()) return;
    s32 pan = portSndPanForPos(pos);
    if (pan != state->pan) sndCreatePostEvent(state, SND_EVENT_PAN, pan);
}

void portSndPanTick(void) {
    // The level drivers' tests follow the tick's order through the call log.
    debCallNote("portSndPanTick");
    if (!s_SndListenerValid || !portStereoPan()) return;
    s32 visited = 0;
    // Sounds without a remembered position count towards the limit too.
    for (ALSoundState *s = sndGetAllocatedList(); s && visited < SND_PAN_TICK_MAX; s = sndNextAllocated(s), visited++) {
        if (!s->portPanTracked) continue;
        s32 pan = portSndPanForXYZ(s->portPanPos[0], s->portPanPos[1], s->portPanPos[2]);
        if (pan != s->pan) sndCreatePostEvent(s, SND_EVENT_PAN, pan);
    }
}

static void stopIfPlaying(ALSoundState *state) {
    if (state && sndGetPlayingState(state)) sndDeactivate(state);
}

void objUpdateThrowKnifeSound(ObjectRecord *obj) {
    if (!obj || !(obj->runtime_bitflags & RUNTIMEBITFLAG_HASPROJECTILE) || !obj->projectile) return;
    Projectile *proj = obj->projectile;
    // Once the flight ends the flag is cleared as well, so the whoosh stays off until the flag is
    // set again elsewhere.
    if (!(proj->flags & PROJECTILEFLAG_AIRBORNE) || proj->unk90 >= 1 ||
        !(obj->runtime_bitflags & RUNTIMEBITFLAG_THROWING_KNIFE_RELATED)) {
        obj->runtime_bitflags &= ~(u32)RUNTIMEBITFLAG_THROWING_KNIFE_RELATED;
        stopIfPlaying(proj->sounds[0]);
        stopIfPlaying(proj->sounds[1]);
        return;
    }
    // The two slots take turns, letting one whoosh ring on while the next starts; the mask keeps
    // the index inside the pair.
    u32 slot = proj->soundSlot & 1;
    // The slot due next holds the older whoosh. It is cut off only when more than 6 ticks have
    // passed since the latest start: after a start at tick 100, that is from tick 107. An idle
    // slot doesn't wait for this and is filled at once.
    if ((s32)proj->lastSfxTimer < g_GlobalTimer - KNIFE_WHOOSH_TICKS) stopIfPlaying(proj->sounds[slot]);
    if (proj->sounds[slot] && sndGetPlayingState(proj->sounds[slot])) return;
    // Locked controls hold back new whooshes only; the stops above still happen.
    if (lvlGetControlsLockedFlag()) return;
    s32 id = KNIFE_THROW1_SFX + (s32)(randomGetNext() % 3);
    ALSoundState *state = sndPlaySfx(g_sfxBankPtr, id, &proj->sounds[slot]);
    if (state && obj->prop) chrobjSndCreatePostEventDefault(state, &obj->prop->pos);
    // The timer and the slot move on even when no sound could be started.
    proj->lastSfxTimer = (u32)g_GlobalTimer;
    proj->soundSlot = slot ^ 1;
}
