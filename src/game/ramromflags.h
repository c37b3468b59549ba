// Demo recording and playback: the request flags and their queries
// (minimal: no demo is ever recorded or played yet).
#pragma once

#include "console/os.h"

// Recording and playback request flags.
extern s32 g_ramromRecordFlag;
extern s32 g_ramromPlayBackFlag;

// Non-zero while a recorded demo plays back.
s32 get_is_ramrom_flag(void);
// Non-zero while a demo is being recorded.
s32 get_recording_ramrom_flag(void);
