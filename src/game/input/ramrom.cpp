// Demo recording and playback (minimal: no demo data is read yet, so a demo
// frame spans one field and playback advances the counters by it).
#include "ramrom.h"

#include "game/core/frametiming.h"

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

// Demo recording and playback flags (minimal: set only by tests until the
// demo code is written).

s32 g_ramromRecordFlag;
s32 g_ramromPlayBackFlag;

s32 get_is_ramrom_flag(void) {
    return g_ramromPlayBackFlag;
}
s32 get_recording_ramrom_flag(void) {
    return g_ramromRecordFlag;
}

// The demo table. Its rows are the ROM's 14 demo segments; the ROM loader
// points them at the image at start-up.

ramrom_struct ramrom_table[RAMROM_DEMO_COUNT + 1];

u8 *portRamromFdata(s32 index) {
    if (index < 0 || index >= RAMROM_DEMO_COUNT) return nullptr;
    for (s32 i = 0; i < index; i++) {
        if (!ramrom_table[i].fdata) return nullptr;
    }
    return ramrom_table[index].fdata;
}

void portRamromRebase(s32 index, u8 *fdata) {
    if (index < 0 || index >= RAMROM_DEMO_COUNT) return;
    ramrom_table[index].fdata = fdata;
}
