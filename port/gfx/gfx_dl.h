// What the frame shell and the frame run call of the display-list
// interpreter and the renderer services around it (geometry, aspect, sorter,
// texture cache, room cache, shader lookup). Renderer-internal.
#pragma once

#include <stdint.h>

#include "gfx/gfx_pc.h"

#define GFX_SEGMENTS 16

// Segment base addresses written by the list's segment command.
extern uintptr_t segmentPointers[GFX_SEGMENTS];
// Rises on every change of drawing state.
extern unsigned int qv_state_serial;
// Hint latches the frame run clears at every frame start.
extern bool s_QvHudScale;
extern bool s_QvRectFracPending;
// Room-cache arming by the next list call.
extern int roc_next_kind;

// Interprets a list until its end command; nested lists by recursion (64
// levels at most).
void gfx_run_dl(Gfx *cmd);
// Hands the batched triangles to the device.
void gfx_flush(void);

// Geometry state: lighting look-at defaults (at init) and the per-frame reset
// (modelview stack size 1, two lights, lights changed).
void gfx_rsp_init_defaults(void);
void gfx_rsp_frame_reset(void);
// Device-state cache: viewport and scissor forgotten so the first draw sends
// both (frame start), or everything forgotten (GPU reset).
void gfx_rendering_state_frame_reset(void);
void gfx_rendering_state_invalidate(void);

// Translucency sorter: per-frame reset and the deferred draw.
void gfx_dxlu_frame_reset(void);
void gfx_dxlu_draw(void);
// Room cache: per-frame statistics and one queued operation.
void roc_frame_stats(uint32_t frame);
void gfx_roc_apply_op(const RocPendingOp *op);
// Aspect: the 2D virtual size and the aspect mode; framebuffer scaling.
void gfx_qv_con2d_set(uint32_t w, uint32_t h);
void gfx_update_aspect_mode(void);
void gfx_adjust_width_height_for_scale(uint32_t &width, uint32_t &height);
// Texture cache: drop everything, forget one address, change the filter now;
// the number of cached entries.
void gfx_texture_cache_clear(void);
void gfx_texture_cache_delete_now(const void *addr);
void gfx_set_texture_filter_now(FilteringMode mode);
uint32_t gfx_texture_cache_count(void);
#define GFX_TEXTURE_CACHE_CAPACITY 1024
// Shader programs: find or build one for an identity; drop every program and
// combiner record (a filter change regenerates them all).
struct ShaderProgram *gfx_lookup_or_create_shader_program(uint64_t shader_id0, uint32_t shader_id1);
void gfx_forget_programs(void);
// A program just built: while prewarming is on, a new identity is remembered
// and appended to Data/shaders.txt for the next run.
void gfx_prewarm_record(uint64_t shader_id0, uint32_t shader_id1);
// Starts the prewarm over from the first remembered identity (the programs
// were all dropped).
void gfx_prewarm_rewind(void);
