// Demo recording and playback: a demo is a whole stage recorded from its start
// (the settings that make it deterministic, then tick by tick every pad sample
// and the fields the tick lasted). The attract mode plays the 14 demos of the
// ROM image through the pad layer's playback ring.
#pragma once

#include "console/os.h"
#include "game/files/savefile.h"

// Draws of the main generator since start; playback logs the draws per tick.
extern s32 g_portRandDrawCount;
// Set by playback while the tick named by QV_RNGTRACE is replayed; each draw
// is then traced on standard output.
extern s32 g_portRandTraceArmed;

#define RAMROM_HEADER_BYTES 232
#define RAMROM_BLOCK_HEADER_BYTES 4
#define RAMROM_SAMPLE_BYTES 4
#define RAMROM_MAX_PADS 4
// The playback ring holds 20 samples, and one of them is the newest of the
// previous tick: a block may bring at most 19.
#define RAMROM_MAX_BLOCK_SAMPLES 19
// The compiled-in empty demo each row starts with.
#define RAMROM_EMPTY_DEMO_BYTES 256

// A demo header in native order (big-endian in the file).
typedef struct ramromfilestructure {
    u64 randomseed;
    u64 randomizer;
    s32 stagenum;
    s32 difficulty;
    u32 size_cmds;
    save_data savefile;
    s32 totaltime_ms;
    s32 filesize;
    s32 mode;
    u32 slotnum;
    u32 numplayers;
    u32 scenario;
    u32 mpstage_sel;
    u32 gamelength;
    u32 mp_weapon_set;
    u32 mp_char[4];
    u32 mp_handi[4];
    u32 mp_contstyle[4];
    u32 aim_option;
    u32 mp_flags[4];
    u32 padding;
} ramromfilestructure;

// A block header: fields the tick lasted, samples, the low seed byte, check.
typedef struct ramrom_seed {
    u8 speedframes;
    u8 count;
    u8 randseed;
    u8 check;
} ramrom_seed;

// Video fields the current demo frame spans (1 when no demo or no value).
s32 portRamromPendingSpeedframes(void);
// Sets up a requested recording or playback for the stage.
void test_if_recording_demos_this_stage_load(s32 stage, s32 difficulty);
// During playback, replaces the tick's wait: advances the demo and the frame
// counters.
void iterate_ramrom_entries_handle_camera_out(void);
// Ends recording or playback at stage end.
void stop_demo_playback(void);
// Clears the demo buffer pointers at start.
void clear_ramrom_block_buffer_heading_ptrs(void);

// Recording and playback request flags.
extern s32 g_ramromRecordFlag;
extern s32 g_ramromPlayBackFlag;

// Non-zero while a demo plays (for the whole stage).
s32 get_is_ramrom_flag(void);
// Non-zero while a demo is being recorded.
s32 get_recording_ramrom_flag(void);
// The stage-running menu's tick: whether a playback is requested.
s32 interface_menu0B_runstage(void);
// The header's save slot while recording or playing, else 0.
s32 check_ramrom_flags(void);

// Attract mode: starts a random demo among those the save folders unlock.
void select_ramrom_to_play(void);
// Starts demo index, or the first when the index is not below the rows with data.
void portPlayRamromDemo(s32 index);
// Starts a demo from its data; size bounds every read. A header asking for
// more than four pads is refused (returns 0).
s32 replay_recorded_ramrom_at_address(const u8 *demofile, u32 size);
// Ends a playing demo at the player's request.
void portRamromEscapeExit(const char *reason);

// Recording (reached only from the debug menu): requests a recording into a
// save slot at the next stage load, stops it, and the recording made.
void setRamRomRecordSlot(s32 slot);
void stop_recording_ramrom(void);
const u8 *portRamromRecording(u32 *size);

// The demo table.
#define RAMROM_DEMO_COUNT 14

typedef struct ramrom_struct {
    const u8 *fdata; // the demo's recorded data
    u32 size;        // bytes readable at fdata
    s32 locked;      // the highest unlocked stage the attract mode needs for it
} ramrom_struct;

// 14 demos and a null row that ends the table.
extern ramrom_struct ramrom_table[RAMROM_DEMO_COUNT + 1];

// The row's data when every row before it has data, else null.
const u8 *portRamromFdata(s32 index);
// Points demo index (0 to 13) at size bytes of data; other indices are ignored.
void portRamromRebase(s32 index, const u8 *fdata, u32 size);
// Every row back to the compiled-in empty demo.
void portRamromTableReset(void);

// Test seam: the playing and recording states as a stage load would set them.
void portRamromTestSetState(s32 playing, s32 recording);
