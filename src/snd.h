// Sound on the game's side: the boot-sound flag, and the sound-effect player
// (audio/sndplayer.h), the music tracks and the mission music
// (audio/music.h, audio/musicmission.h) that the game calls.
#pragma once

#include "console/os.h"

// The boot-sound flag that the "-s" option token would set.
extern u8 g_sndBootswitchSound;

#include "audio/music.h"
#include "audio/musicmission.h"
#include "audio/sndplayer.h"
