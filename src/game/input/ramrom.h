// Demo recording and playback (minimal: the draw trace of the main random
// generator, and stage hooks that find no demo to record or play).
#pragma once

#include "console/os.h"

// Draws of the main generator since start; playback logs the draws per tick.
extern s32 g_portRandDrawCount;
// Set by playback while the tick named by QV_RNGTRACE is replayed; each draw
// is then traced on standard output.
extern s32 g_portRandTraceArmed;

// Video fields the current demo frame spans (1 when no demo or no value).
s32 portRamromPendingSpeedframes(void);
// Starts recording for the stage when one was requested.
void test_if_recording_demos_this_stage_load(s32 stage, s32 difficulty);
// During playback, replaces the tick's wait: advances the demo and the frame
// counters.
void iterate_ramrom_entries_handle_camera_out(void);
// Ends recording or playback at stage end.
void stop_demo_playback(void);
// Clears the demo buffer pointers at start.
void clear_ramrom_block_buffer_heading_ptrs(void);

// Demo recording and playback: the request flags and their queries
// (minimal: no demo is ever recorded or played yet).

// Recording and playback request flags.
extern s32 g_ramromRecordFlag;
extern s32 g_ramromPlayBackFlag;

// Non-zero while a recorded demo plays back.
s32 get_is_ramrom_flag(void);
// Non-zero while a demo is being recorded.
s32 get_recording_ramrom_flag(void);

// The demo table (stand-in: the rows and the ROM loader's two hooks).

#define RAMROM_DEMO_COUNT 14

typedef struct ramrom_struct {
    u8 *fdata;  // the demo's recorded data
    s32 locked; // the highest unlocked stage the attract mode needs for it
} ramrom_struct;

// 14 demos and a null row that ends the table.
extern ramrom_struct ramrom_table[RAMROM_DEMO_COUNT + 1];

// The row's data when every row before it has data, else null.
u8 *portRamromFdata(s32 index);
// Points demo index (0 to 13) at fdata; other indices are ignored.
void portRamromRebase(s32 index, u8 *fdata);
