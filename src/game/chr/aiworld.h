// The AI interpreter's world commands (aiWorldCommand, in aiexec.h): what
// their tests and the camera read of them.
#pragma once

#include "console/os.h"

struct DoorRecord;

// A door's state as AI_IFDoorStateEqual's mask reads it.
#define AI_DOORSTATE_CLOSED 1 // still, not open at all
#define AI_DOORSTATE_OPEN 2   // still, open some way
#define AI_DOORSTATE_CLOSING 4
#define AI_DOORSTATE_OPENING 8 // opening, or open and waiting to close
s32 aiDoorStateBit(const struct DoorRecord *door);

// AI_JarnDisableControl's flags: what it leaves as it is.
#define AI_KEEP_TEXT_DISPLAY 1 // the player's upper text display flag
#define AI_KEEP_HUD_MESSAGES 2
#define AI_KEEP_COUNTDOWN 4

// The cut-scene camera's spare word, which AI_CameraSwitch stores beside its
// look-at-player word (g_CutsceneCamLookMode).
extern s32 g_CutsceneCamSpare;
