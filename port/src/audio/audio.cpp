// PC audio output (minimal: no audio device is opened yet).
#include "port_audio.h"

void portAudioPump(void) {}
