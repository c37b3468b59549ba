// The game's texture table (stand-in: only the table itself so far).
#pragma once

#include "console/os.h"

#define IMAGE_ENTRY_ROWS 8192
// Size field of the row after the last texture.
#define IMAGE_ENTRY_END 0xFFFFu

// One texture: its surface kinds, where its compressed record lies in the
// image bank (first its size, then its offset once the table is loaded) and
// four parameters of its tile.
typedef struct image_entry {
    u32 hitSound : 4;
    u32 hitTexture : 4;
    u32 dataoffset : 24;
    u32 flag3 : 4;
    u32 flag4 : 4;
    u32 flag5 : 4;
    u32 flag6 : 4;
    u32 : 16;
} image_entry;

extern image_entry g_Textures[IMAGE_ENTRY_ROWS];

// Turns the rows' sizes into running offsets from the start of the image
// bank, in place, up to the row whose size is IMAGE_ENTRY_END, which receives
// the total. Once, in the game's initialisation.
void image_entries_load(void);

// --- Stand-ins until the texture pools exist ------------------------------------------
// The stage's texture pool, the texture bank, the scrolling-texture state.
void set_mt_tex_alloc(void);
void texReset(void);
void texScrollReset(void);
// Scrolls the water and cloud textures once per tick.
void waterTexScrollTick(void);
