// PC audio output (minimal: no audio device is opened yet).
#include "port_audio.h"

void portAudioPump(void) {}

// No sound effect bank is loaded yet: nothing plays.
void *portAudioPlayMusicBankSfx(int, float) { return nullptr; }
