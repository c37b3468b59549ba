// PC audio output: the pump that mixes the synthesizer's frames and queues
// them to an SDL2 device (or keeps time by the clock without one), and the
// executor that runs the synthesizer's audio command lists on the CPU.
// Folder: port/src/audio (tests in tests/audio).
#pragma once

#include "console/libaudio.h"

// Mixes and queues audio; called by the outermost event pump. Does nothing
// before the synthesizer has a client player.
void portAudioPump(void);
// One pump that mixes exactly one frame whatever the queue, the field budget
// or the clock say (the music code uses it to let a player reach its end).
void portAudioPumpForce(void);
// Runs commands 0..count-1 of an audio command list; a list holding a bad
// process address is rejected whole (counted, and logged the first time).
void portAcmdRun(const Acmd *list, s32 count);
// Plays a sound effect of the music effect bank at a pitch; the playing
// sound's handle, or null when none plays.
void *portAudioPlayMusicBankSfx(int id, float pitch);
