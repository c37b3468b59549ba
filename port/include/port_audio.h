// PC audio output.
#pragma once

// Renders and queues the next block of audio; called by the outermost pump.
void portAudioPump(void);
