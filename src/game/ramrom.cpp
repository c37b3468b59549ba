// Demo recording and playback (minimal: no demo data is read yet, so a demo
// frame spans one field and playback advances the counters by it).
#include "ramrom.h"

#include "game/frametiming.h"
#include "game/ramromflags.h"

s32 g_portRandDrawCount;
s32 g_portRandTraceArmed;

s32 portRamromPendingSpeedframes(void) { return 1; }

void test_if_recording_demos_this_stage_load(s32, s32) {}

void iterate_ramrom_entries_handle_camera_out(void) { updateFrameCounters(portRamromPendingSpeedframes()); }

void stop_demo_playback(void) {
    g_ramromPlayBackFlag = 0;
    g_ramromRecordFlag = 0;
}

void clear_ramrom_block_buffer_heading_ptrs(void) {}
