// The game's graphics task. Two task records are filled alternately so that
// the one the renderer may still be reading is never overwritten by the next
// frame's; the microcode and buffer fields keep the console's record layout
// but nothing on the PC reads them.
#include "game/core/rsp.h"
#include "deb.h"
#include "mainproc.h"
#include "memp.h"

#define RSP_DEBUG_MSG_SLOTS 8

u64 *g_gfxRdpOutputBufferStart;
u64 *g_gfxRdpOutputBufferEnd;

static u64 g_gfxDramStack[RSP_DRAM_STACK_BYTES / sizeof(u64)];

// A graphics task whose processor waits for the rasteriser; the rest is filled
// per frame.
static constexpr GfxInfo_s rspTaskRecord(void) {
    GfxInfo_s r = {};
    r.task.list.type = M_GFXTASK;
    r.task.list.flags = OS_TASK_DP_WAIT;
    r.task.list.ucode_size = RSP_UCODE_TEXT_BYTES;
    r.task.list.ucode_data_size = RSP_UCODE_DATA_BYTES;
    r.task.list.dram_stack = g_gfxDramStack;
    r.task.list.dram_stack_size = RSP_DRAM_STACK_BYTES;
    return r;
}

GfxInfo_s g_gfxTaskSettings[RSP_TASK_RECORDS] = {rspTaskRecord(), rspTaskRecord()};
GfxInfo_s *g_gfxTaskSettingsList = &g_gfxTaskSettings[0];
static u64 g_gfxYieldBuf[RSP_YIELD_BUFFER_BYTES / sizeof(u64)];
// Placeholders for the console microcode's boot text, text and data.
static u64 sUcodeBoot[RSP_UCODE_BOOT_BYTES / sizeof(u64)];
static u64 sUcodeText[1];
static u64 sUcodeData[1];

static OSMesgQueue rsp_c_debug_MQ;
static OSMesg rsp_c_debug_MQBuf[RSP_DEBUG_MSG_SLOTS];

void rspInit(void) {
    debTryAdd(&rsp_c_debug_MQ, "rsp_c_debug");
    osCreateMesgQueue(&rsp_c_debug_MQ, rsp_c_debug_MQBuf, RSP_DEBUG_MSG_SLOTS);
}

void rspAllocateBuffers(void) {
    g_gfxRdpOutputBufferStart = (u64 *)mempAllocBytesInBank(RSP_OUTPUT_BUFFER_BYTES, 6);
    g_gfxRdpOutputBufferEnd = g_gfxRdpOutputBufferStart
                                  ? g_gfxRdpOutputBufferStart + RSP_OUTPUT_BUFFER_BYTES / sizeof(u64)
                                  : nullptr;
}

void rspGfxTaskStart(Gfx *firstGdl, Gfx *gdlEnd, s32, OSMesg replyMsg) {
    GfxInfo_s *r = g_gfxTaskSettingsList;
    OSScTask *t = &r->task;
    t->next = nullptr;
    t->list.ucode_boot = sUcodeBoot;
    t->list.ucode_boot_size = sizeof sUcodeBoot;
    t->list.ucode = sUcodeText;
    t->list.ucode_data = sUcodeData;
    t->list.output_buff = g_gfxRdpOutputBufferStart;
    t->list.output_buff_size = g_gfxRdpOutputBufferEnd;
    t->list.data_ptr = (u64 *)firstGdl;
    t->list.data_size = (u32)((u8 *)gdlEnd - (u8 *)firstGdl);
    t->list.yield_data_ptr = g_gfxYieldBuf;
    t->list.yield_data_size = RSP_YIELD_BUFFER_BYTES;
    t->flags = RSP_GFX_TASK_FLAGS;
    t->msgQ = &gfxFrameMsgQ;
    t->msg = replyMsg;
    t->framebuffer = (void *)(uintptr_t)r->cfb;
    osWritebackDCacheAll();
    schedSubmitTask(t);
    g_gfxTaskSettingsList = r == &g_gfxTaskSettings[0] ? &g_gfxTaskSettings[1] : &g_gfxTaskSettings[0];
}

void portRspHoles(void (*hole)(void *start, u32 size)) {
    hole(g_gfxTaskSettings, sizeof g_gfxTaskSettings);
    hole(&g_gfxTaskSettingsList, sizeof g_gfxTaskSettingsList);
}
