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
