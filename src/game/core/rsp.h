// The game's graphics task: two task records filled alternately, one per
// frame, and submitted to the scheduler.
#pragma once

#include "console/gbi.h"
#include "console/os.h"
#include "scheduler.h"

#define RSP_OUTPUT_BUFFER_BYTES 40960
#define RSP_YIELD_BUFFER_BYTES 2976
#define RSP_DRAM_STACK_BYTES 1024
#define RSP_UCODE_BOOT_BYTES 32
#define RSP_UCODE_TEXT_BYTES 4096
#define RSP_UCODE_DATA_BYTES 2048
// Needs the graphics processor and the rasteriser, last task, swap buffers.
#define RSP_GFX_TASK_FLAGS 0x63
#define RSP_TASK_RECORDS 2

typedef struct GfxInfo_s {
    OSScTask task;
    u32 cfb; // the framebuffer for the task
    u32 unk5C;
} GfxInfo_s;

// The two task records and the one to fill next (alternates after every
// submission).
extern GfxInfo_s g_gfxTaskSettings[RSP_TASK_RECORDS];
extern GfxInfo_s *g_gfxTaskSettingsList;
extern u64 *g_gfxRdpOutputBufferStart;
extern u64 *g_gfxRdpOutputBufferEnd;

// Registers the debug notice list "rsp_c_debug".
void rspInit(void);
// The 40,960-byte output buffer from bank 6 (once, at start-up).
void rspAllocateBuffers(void);
// Fills the current task record with the display list firstGdl..gdlEnd and
// the reply replyMsg (to gfxFrameMsgQ), submits it and switches records.
void rspGfxTaskStart(Gfx *firstGdl, Gfx *gdlEnd, s32 ignored, OSMesg replyMsg);
// Rollback: the task records and the alternation pointer are left alone by a
// game-state restore.
void portRspHoles(void (*hole)(void *start, u32 size));
