// The eight AI sound channels.
#include "game/chr/aisound.h"

#include "deb.h"
#include "game/level/lvl.h"
#include "game/prop/prop.h"
#include "game/prop/propsnd.h"
#include "snd.h"

sfxRecord sfx_related[AI_SFX_CHANNELS];

sfxRecord *aiSfxChannel(s32 channel) {
    return channel >= 0 && channel < AI_SFX_CHANNELS ? &sfx_related[channel] : nullptr;
}

void init_sound_effects_registers(void) {
    for (sfxRecord &c : sfx_related)
        c = {nullptr, 0, -1, 0, nullptr, nullptr};
}

void audioPlayFromProp(s32 channel, s32 sound) {
    sfxRecord *c = aiSfxChannel(channel);
    if (!c || sndGetPlayingState(c->state)) {
        // Nothing tracks this sound: later channel commands still act on the
        // channel's older sound.
        sndPlaySfx(g_sfxBankPtr, sound, nullptr);
        return;
    }
    *c = {nullptr, SND_VOLUME_MAX, -1, SND_VOLUME_MAX, nullptr, nullptr};
    // The handle stays null when no sound could be had, so the channel never
    // keeps a state that another sound may reuse.
    sndPlaySfx(g_sfxBankPtr, sound, &c->state);
}

void audioPlayFromProp2(s32 channel) {
    sfxRecord *c = aiSfxChannel(channel);
    if (!c) return;
    if (!c->state || !sndGetPlayingState(c->state)) {
        c->state = nullptr;
        c->Volume2 = 0;
        return;
    }
    const coord3d *at = c->pos ? c->pos : c->Obj && c->Obj->prop ? &c->Obj->prop->pos : nullptr;
    if (at) {
        c->Volume = objSndVolumeAtPos(at);
        portSndApplyPan(c->state, at);
    }
    s32 v = c->Volume;
    if (c->sfxID >= 0) {
        // The fade moves by the ticks of this frame out of the ticks left.
        if (g_ClockTimer < c->sfxID) v = c->Volume2 + g_ClockTimer * (c->Volume - c->Volume2) / c->sfxID;
        c->sfxID -= g_ClockTimer;
    }
    if (lvlGetControlsLockedFlag()) v = 0;
    if (v != c->Volume2) {
        sndCreatePostEvent(c->state, SND_EVENT_VOLUME, v);
        c->Volume2 = v;
    }
}

void loop_set_sound_effect_all_slots(void) {
    debCallNote("loop_set_sound_effect_all_slots");
    for (s32 ch = 0; ch < AI_SFX_CHANNELS; ch++)
        audioPlayFromProp2(ch);
}
