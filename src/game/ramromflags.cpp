// Demo recording and playback flags (minimal: set only by tests until the
// demo code is written).
#include "game/ramromflags.h"

s32 g_ramromRecordFlag;
s32 g_ramromPlayBackFlag;

s32 get_is_ramrom_flag(void) {
    return g_ramromPlayBackFlag;
}
s32 get_recording_ramrom_flag(void) {
    return g_ramromRecordFlag;
}
