// The home computer's screen: character cells written since the last frame
// are converted into twelve 64x64 tiles of 4-bit palette indices, which the
// display list draws at 1:1 in the middle of the console's 320x240 picture.
#include "game/homecomputer/hc_internal.h"

#include "port_gfx_game.h"

#include <stdint.h>
#include <string.h>

// 5-5-5-1 colours in the machine's order (black, blue, red, magenta, green,
// cyan, yellow, white): channels at 16 of 31, then the bright half at 31.
u16 spec_palette[16] = {
    0x0001, 0x0021, 0x8001, 0x8021, 0x0401, 0x0421, 0x8401, 0x8421,
    0x0001, 0x003F, 0xF801, 0xF83F, 0x07C1, 0x07FF, 0xFFC1, 0xFFFF,
};

#define SPEC_TILE_COLUMNS 4
#define SPEC_TILE_ROWS 3
#define SPEC_TILE_CELLS 8     // cells along a tile's side
#define SPEC_TILE_ROW_BYTES 32 // 64 pixels, two a byte
#define SPEC_ATTR_BRIGHT 0x40
#define SPEC_ATTR_FLASH 0x80

void spectrum_draw_cell(const u8 *screen, s32 x, s32 y, u8 *dst) {
    const u8 attr = screen[0x1800 + (y / 8) * 32 + x / 8];
    u8 ink = attr & 7, paper = (attr >> 3) & 7;
    if ((attr & SPEC_ATTR_FLASH) && spec_flash_phase) {
        const u8 t = ink;
        ink = paper, paper = t;
    }
    if (attr & SPEC_ATTR_BRIGHT) ink += 8, paper += 8;
    const u8 *bits = screen + ((y >> 6) & 3) * 2048 + ((y << 2) & 0xE0) + x / 8;
    for (int p = 0; p < 8; p++) {
        const u8 b = bits[p * 256];
        u8 *row = dst + p * SPEC_TILE_ROW_BYTES;
        for (int k = 0; k < 4; k++) {
            const u8 left = (b >> (7 - 2 * k)) & 1 ? ink : paper;
            const u8 right = (b >> (6 - 2 * k)) & 1 ? ink : paper;
            row[k] = (u8)(left << 4 | right);
        }
    }
}

void spectrum_update_screen(const u8 *screen, u8 *tiles) {
    if (++spec_flash_counter % SPEC_FLASH_FRAMES == 0) {
        spec_flash_counter = 0;
        memset(ptr_300alloc, 1, SPEC_SCREEN_CELLS);
        spec_flash_phase ^= 1;
    }
    for (int tr = 0; tr < SPEC_TILE_ROWS; tr++) {
        for (int tc = 0; tc < SPEC_TILE_COLUMNS; tc++) {
            u8 *tile = tiles + (tr * SPEC_TILE_COLUMNS + tc) * SPEC_TILE_BYTES;
            bool changed = false;
            for (int r = 0; r < SPEC_TILE_CELLS; r++) {
                const int cellRow = tr * SPEC_TILE_CELLS + r;
                for (int c = 0; c < SPEC_TILE_CELLS; c++) {
                    const int cellCol = tc * SPEC_TILE_CELLS + c;
                    if (!ptr_300alloc[cellRow * 32 + cellCol]) continue;
                    spectrum_draw_cell(screen, cellCol * 8, cellRow * 8, tile + r * 256 + c * 4);
                    changed = true;
                }
            }
            // The renderer keeps what it imported from an address: a tile
            // rewritten in place must be imported again.
            if (changed) gfx_texture_cache_delete(tile);
        }
    }
    memset(ptr_300alloc, 0, SPEC_SCREEN_CELLS);
}

static Gfx *put(Gfx *gdl, u32 w0, u32 w1) {
    gdl->w0 = w0;
    gdl->w1 = w1;
    return gdl + 1;
}

static u32 addressOf(const void *p) { return (u32)(uintptr_t)p; }

Gfx *spectrum_draw_screen(Gfx *gdl) {
    gdl = put(gdl, 0xE7000000u, 0);                          // pipe sync
    gdl = put(gdl, 0xFD100000u, addressOf(spec_palette));    // the palette as 16-bit RGBA
    gdl = put(gdl, 0xF5000300u, 0x07000000u);                // tile 7 at texture-memory word 256
    gdl = put(gdl, 0xE6000000u, 0);                          // load sync
    gdl = put(gdl, 0xF0000000u, 0x0703C000u);                // load 16 palette entries
    gdl = put(gdl, 0xBA001301u, 0);                          // texture perspective off
    gdl = put(gdl, 0xB900031Du, 0x0F0A4000u);                // render mode
    gdl = put(gdl, 0xFCFFFFFFu, 0xFFFCF87Cu);                // texel colour, shade alpha
    gdl = put(gdl, 0xBA000C02u, 0);                          // point sampling
    gdl = put(gdl, 0xBB000001u, 0xFFFFFFFFu);                // texturing on, scale 1
    for (u32 t = 0; t < SPEC_TILES; t++) {
        const u32 row = t / SPEC_TILE_COLUMNS, col = t % SPEC_TILE_COLUMNS;
        // Corners in quarter pixels of the 320x240 picture.
        const u32 ulx = (32 + 64 * col) * 4, uly = (24 + 64 * row) * 4;
        const u32 lrx = (96 + 64 * col) * 4, lry = (88 + 64 * row) * 4;
        gdl = put(gdl, 0xE7000000u, 0);
        gdl = put(gdl, 0xFD100000u, addressOf(ptr_6000alloc + SPEC_TILE_BYTES * t)); // loaded as 16-bit words
        gdl = put(gdl, 0xF5100000u, 0x07000000u);
        gdl = put(gdl, 0xE6000000u, 0);
        gdl = put(gdl, 0xF3000000u, 0x073FF200u); // 1024 words, row step 0x200
        gdl = put(gdl, 0xE7000000u, 0);
        gdl = put(gdl, 0xBA000E02u, 0x00008000u); // palette of 16-bit RGBA
        gdl = put(gdl, 0xF5400800u, 0x00018060u); // tile 0: 4-bit colour index, 4 words a row, masks 6
        gdl = put(gdl, 0xF2000000u, 0x007E07E0u);
        gdl = put(gdl, 0xE4000000u | lrx << 12 | lry, ulx << 12 | uly);
        gdl = put(gdl, 0xB4000000u, 0);          // texture origin 0, 0
        gdl = put(gdl, 0xB3000000u, 0x04000400u); // one texel a pixel
    }
    return gdl;
}
