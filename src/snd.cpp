// The boot-sound flag (the sound-effect player itself: audio/sndplayer.cpp).
#include "snd.h"

u8 g_sndBootswitchSound;
