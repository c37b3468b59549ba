// The eight AI sound channels: sounds that AI lists start, place at a pad or
// on an object, and fade. A channel lives for the stage; the prop tick
// updates every channel once a frame, and the list commands update one at
// once when they ask for no fade.
#pragma once

#include "console/os.h"
#include "game/model/gamemath.h"

struct ALSoundState;
struct ObjectRecord;

#define AI_SFX_CHANNELS 8

typedef struct sfxRecord {
    struct ALSoundState *state;   // the sound on the channel, or null
    s32 Volume2;              // the volume last sent to the sound
    s32 sfxID;                // ticks left of a volume fade; -1 when none runs
    s32 Volume;               // the target volume (0 to 32767)
    const coord3d *pos;       // a point that sets volume and pan, or null
    struct ObjectRecord *Obj; // an object that sets volume and pan, or null
} sfxRecord;

extern sfxRecord sfx_related[AI_SFX_CHANNELS];

// The channel with the number, or null outside 0 to 7.
sfxRecord *aiSfxChannel(s32 channel);
// Starts sound from the sound-effect bank on the channel. A busy channel (its
// sound still plays) or a number outside 0 to 7 plays the sound untracked.
void audioPlayFromProp(s32 channel, s32 sound);
// One update of the channel: volume and pan from its position or object, the
// fade step, silence while the controls are locked; a volume event only when
// the volume changes.
void audioPlayFromProp2(s32 channel);
// Every channel's update; once a frame from the prop tick.
void loop_set_sound_effect_all_slots(void);
// Stage load: every channel empty (declared with the prop code's resets).
void init_sound_effects_registers(void);
