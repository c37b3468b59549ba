// The blood that runs down the picture when the player dies and at the end of
// the gun-barrel title sequence: a run-length coded animation of a two-level
// mask, turned frame by frame into a soft-edged 96 x 80 texture of 4-bit
// intensity and drawn stretched over the view in translucent red. The same
// module writes the title sequence's small lists: its matrix set-up, a red
// fill and a clear to black.
#pragma once

#include "console/gbi.h"
#include "console/os.h"

#define BLOOD_FRAME_COUNT 42
// A decoded frame: 96 coded rows (screen columns) of 80 values (0 or 255).
#define BLOOD_CODED_ROWS 96
#define BLOOD_CODED_ROW_VALUES 80
// The texture: 96 texels wide, 80 high, two 4-bit texels a byte.
#define BLOOD_TEX_WIDTH 96
#define BLOOD_TEX_HEIGHT 80
#define BLOOD_TEX_VALUES (BLOOD_TEX_WIDTH * BLOOD_TEX_HEIGHT)
#define BLOOD_TEX_BYTES (BLOOD_TEX_VALUES / 2)
// Two video fields between frames, in console counts.
#define BLOOD_FRAME_COUNTS 1551750u

// The animation, frame after frame, and its length in bytes.
extern const u8 *const die_blood_image_1;
extern const u32 die_blood_image_1_len;

// One step for the current player: mode 0 restarts, 1 advances to the next
// frame (unless the last one is shown), any other mode repeats the frame.
// Decodes the frame into a new texture; 1 when it is the last frame.
s32 die_blood_image_routine(s32 mode);
// 1 when two video fields have passed since *stamp (which then advances).
s32 portBloodFrameDue(u32 *stamp);

// The overlay over the current view, and over the whole screen for the title
// sequence (after its matrix set-up). Each returns the next write position.
Gfx *gameplayBloodOverlayDL(Gfx *gdl);
Gfx *gunbarrelBloodOverlayDL(Gfx *gdl);
Gfx *gunbarrelRedFillDL(Gfx *gdl);
Gfx *introMatrixSetupDL(Gfx *gdl);
Gfx *clear_framebuffer_black(Gfx *gdl);

// Decodes one frame (rows of width values) into out; *header gets the
// frame's base length. Returns the position after the frame.
const u8 *decrypt_bleeding_animation_data(const u8 *data, s32 width, s32 rows, u8 *out, u8 *header);
// dst[x][y] = src[y][x]: height rows of width become width rows of height.
void bloodImgTranspose(const u8 *src, s32 width, s32 height, u8 *dst);
// The two smoothing passes over rows of BLOOD_TEX_WIDTH: every inner texel
// becomes the rounded mean of itself and three neighbours (right and below
// for the forward pass, left and above, as already smoothed, for the
// backward one); the border row and column keep their values. out may be
// image.
void bloodBlurForward(u8 *image, s32 rows, u8 *out);
void bloodBlurBackward(u8 *image, s32 rows, u8 *out);
// Byte i = the high nibbles of values 2i and 2i + 1; out may be src.
void bloodPackNibbles(const u8 *src, s32 pairs, u8 *out);
// The rounded mean over the window of the given radius, clamped at the
// edges. (Not used by the animation.)
void bloodBoxBlur(const u8 *image, s32 width, s32 height, u8 *out, s32 radius);
