// The cast roll (menu 24): the game's characters one at a time in a slowly
// moving camera with their names, as the attract roll after the title logo
// or the full roll after the credits; the no-controllers screen (menu 22)
// and the home-computer emulator menu (menu 25).
#pragma once

#include "console/gbi.h"
#include "console/os.h"
#include "game/model/modeltypes.h"

// A row of the cast: body, head (-1 the body's own, -97 a random head for the
// body), three text ids (the heading only in the attract roll) and whether
// the row shows only in the full roll. Body -1 ends the table.
typedef struct intro_char {
    s32 body;
    s32 head;
    u16 text1, text2, text3;
    s16 RESERVED;
    s32 flag;
} intro_char;
#define INTRO_CHAR_ROWS 35
extern const intro_char intro_char_table[INTRO_CHAR_ROWS];

// An animation a character may play: its place in the first animation list,
// start frame, speed and the weapon held (0 none, 1 a pistol, 2 a rifle).
// animID -1 ends the table.
typedef struct intro_animation {
    s32 animID;
    f32 startframeoffset;
    f32 playback_speed;
    s32 camera_preset;
} intro_animation;
#define INTRO_ANIMATION_ROWS 23
extern const intro_animation intro_animation_table[INTRO_ANIMATION_ROWS];
extern const s32 random_pistols_in_intro[10];
extern const s32 random_rifles_in_intro[6];
extern const u16 color_palette_entries_50_percent[8];

// The camera, drawn at each row's init, and its smoothing state.
extern f32 cast_camera_dist_start, cast_camera_dist_end, cast_camera_angle_start, cast_camera_angle_end,
    cast_camera_height_start, cast_camera_height_end;
extern f32 cast_camera_dist, cast_camera_angle, cast_camera_height;
extern s32 cast_camera_reset;
extern coord3d cast_rootpos_smoothed, cast_rootvel_accumulator, cast_rootvel_smoothed, cast_target_accumulator,
    cast_target_smoothed;
// The weapon hangs in the left hand (switch node 5) rather than the right (3).
extern s32 cast_flip;

// The scratch buffer's layout for a row: the depth buffer at the first 64-byte
// boundary from this offset, the texture pool over the first bytes, and
// behind it the share of the body, head and weapon model files.
#define CAST_ZBUF_OFFSET 0x31160
#define CAST_TEXPOOL_BYTES 102400
#define CAST_MODEL_SHARE_BYTES 98656
// A row lasts this many time units, faded in and out over the first and last
// CAST_FADE_UNITS.
#define CAST_ROW_UNITS 180
#define CAST_FADE_UNITS 30
// Text ids of the no-controllers screen.
#define NOCONTROLLERS_TEXT_1 40054
#define NOCONTROLLERS_TEXT_2 40055

// Loads a model file into what is left of the cast's share: a copy of the
// table's record at *cursor, which moves on (and *left down) by the file's
// loaded size padded to 64 bytes. Null, with a line, when the file is
// missing or does not fit.
ModelFileHeader *castRollLoadIntoShare(ModelFileHeader *copy, const ModelFileHeader *record, const char *name,
                                       u8 **cursor, u32 *left);
// The fade of a row at time t (0 to 1).
f32 castRollFade(s32 t);
// The snapshot the emulator menu starts from the buttons held on pad 3.
s32 spectrumSnapshotFromButtons(u16 held);

// Test seam: the pad the three menus read (null: the real one).
typedef struct CastRollInput {
    u16 (*pressed)(s32 pad, u16 mask);
    u16 (*held)(s32 pad, u16 mask);
} CastRollInput;
void portCastRollTestSetInput(const CastRollInput *input);
// The cast roll's state back to its start (the models forgotten, not freed).
void portCastRollResetForTest(void);
