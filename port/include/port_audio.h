// PC audio output.
#pragma once

// Renders and queues the next block of audio; called by the outermost pump.
void portAudioPump(void);
// Plays a sound effect of the music effect bank at a pitch; the playing
// sound's handle, or null when none plays.
void *portAudioPlayMusicBankSfx(int id, float pitch);
