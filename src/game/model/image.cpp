// The game's texture table. It starts empty: an accepted ROM image always
// replaces it with the cartridge's own table at start-up.
#include "image.h"

#include "deb.h"
#include "port_console.h"

image_entry g_Textures[IMAGE_ENTRY_ROWS];

// Offsets live in 24 bits.
#define IMAGE_OFFSET_LIMIT 0xFFFFFFu

void image_entries_load(void) {
    u32 offset = 0;
    for (int i = 0; i < IMAGE_ENTRY_ROWS; i++) {
        u32 size = g_Textures[i].dataoffset;
        if (offset > IMAGE_OFFSET_LIMIT) {
            portConLogf("qv: image: texture %d lies beyond the image bank's 24-bit offsets - later rows left as sizes\n", i);
            return;
        }
        g_Textures[i].dataoffset = offset;
        if (size == IMAGE_ENTRY_END) return;
        offset += size;
    }
}

// --- Stand-ins: no texture is decoded yet ----------------------------------------------

void set_mt_tex_alloc(void) { debStandinNote("set_mt_tex_alloc"); }
void texReset(void) { debStandinNote("texReset"); }
void texScrollReset(void) { debStandinNote("texScrollReset"); }
void waterTexScrollTick(void) { debStandinNote("waterTexScrollTick"); }
