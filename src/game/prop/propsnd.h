// Sounds placed in the world: a volume by the distance from the nearest
// player and, with one player, a stereo pan from the camera's point of view,
// kept up to date each tick; and the whoosh of a thrown knife.
#pragma once

#include "console/os.h"
#include "game/model/gamemath.h"

struct ALSoundState;
struct ObjectRecord;

#define SND_VOLUME_MAX 32767
#define SND_PAN_CENTRE 64
// The event numbers of the audio front end's post queue.
#define SND_EVENT_PAN 4
#define SND_EVENT_VOLUME 8
// Sound states the per-tick re-pan visits at most.
#define SND_PAN_TICK_MAX 512

#define KNIFE_THROW1_SFX 95
#define KNIFE_THROW2_SFX 96
#define KNIFE_THROW3_SFX 97
// Ticks a whoosh slot is left alone after the last whoosh started.
#define KNIFE_WHOOSH_TICKS 6

// Falloff: full up to 200 units, 10000 at low, silent from high.
s32 objSndVolumeForDistanceRange(f32 distance, f32 low, f32 high);
// The falloff from the nearest player's prop.
s32 objSndVolumeAtPosRange(const coord3d *pos, f32 low, f32 high);
s32 objSndVolumeForDistance(f32 distance);
s32 objSndVolumeAtPos(const coord3d *pos);
// A volume event for the position, then the pan.
void chrobjSndCreatePostEvent(struct ALSoundState *state, const coord3d *pos, f32 low, f32 high);
void chrobjSndCreatePostEventDefault(struct ALSoundState *state, const coord3d *pos);

// The listener: the camera-to-world matrix (row 0 the right axis, row 3 the
// position); null, or more than one player, switches it off. 1 when set.
s32 portSndSetListener(const Mtxf *camToWorld);
// 0 (left) to 127 (right), 64 in the middle or without a listener.
s32 portSndPanForXYZ(f32 x, f32 y, f32 z);
s32 portSndPanForPos(const coord3d *pos);
// Remembers the sound's position and pans it (when panning is on).
void portSndApplyPan(struct ALSoundState *state, const coord3d *pos);
// Re-pans every sound with a remembered position; once a tick.
void portSndPanTick(void);
// Keeps a thrown knife's whoosh going while it flies.
void objUpdateThrowKnifeSound(struct ObjectRecord *obj);

// Test reset: the listener off.
void portSndListenerResetForTest(void);
