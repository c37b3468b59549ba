// Texture records of the test cartridge, written from the record format:
// the DEFLATE family (CI8 and CI4 with their palettes) and the own-coding
// family in each of its ten methods, with stored or generated levels. Each
// record comes from a picture authored here, and the decoded bytes the game
// must produce from it are written alongside, in the decoded layout, without
// any of the game's decoders.
//
// Self-contained (zlib only), so the unit tests link it on its own.
#pragma once

#include <stdint.h>

#include <vector>

// What one record holds.
struct TcTexKind {
    bool zlib = false;  // DEFLATE family (formats 9 to 12)
    int format = 0;     // 0 to 12
    int method = 0;     // own-coding method 0 to 9
    int explicitLods = 0; // header bit E
    int n = 1;          // header level count N
    int width = 8, height = 8;
    int predictor = 0;  // methods 8 and 9
    int colours = 8;    // lookup and palette colours
    int seed = 0;       // varies the picture
    bool blocky = false; // 2x2 blocks of one colour (DEFLATE generated levels)
    int solid = -1;      // 0xRRGGBB: every texel this colour (plain methods;
                         // intensity formats take the brightest channel)
    int ramp = -1;       // intensity rows from this level up, odd columns
                         // offset by half the range (the overlay's photos)
};

// The effects' plain colours: the flames' frames (orange, the green rising
// by 4 a frame), the debris particles' texture and the scorch picture; -1
// for a texture of no effect. Impacts and puffs are plain white intensity.
#define TC_FLAME_FRAMES 15
#define TC_FLAME_RGB 0xFF5000
#define TC_PARTICLE_RGB 0x9000FF
#define TC_SCORCH_RGB 0x00FF90
int tcTexEffectColour(int num);

// Rows of the cartridge's texture table (numbers 0 to count - 1; the last
// row takes the rest of the image bank).
int tcTexRowCount(void);
// The record kind of texture number num.
TcTexKind tcTexKindOf(int num);
// Numbers whose records cover every (family, format, method, E, N) kind the
// builder writes.
std::vector<int> tcTexCatalogue(void);

// The overlay's photo tiles: numbers TC_PHOTO_TILE_FIRST to
// TC_PHOTO_TILE_LAST are small I4 and I8 ramps (tcTexKindOf says which).
#define TC_PHOTO_TILE_FIRST 2606
#define TC_PHOTO_TILE_LAST 2694
// The texel levels of an intensity texture, top record row first (w x h);
// empty for any other kind.
std::vector<uint8_t> tcTexIntensity(int num, int *w, int *h);
// The picture the overlay must make of tiles (1 or 4: top-left, top-right,
// bottom-left, bottom-right, overlapping by one texel), as RGBA with the top
// row first; the record rows are stored upside down, 4-bit levels count x17.
// Empty when a tile is not an intensity texture.
std::vector<uint8_t> tcPhotoPicture(const int *tiles, int count, int *w, int *h);

// The one number whose record is larger than the loader's copy of a record.
int tcTexOversized(void);

// The compressed record, and the bytes the game must decode from it (every
// level in the decoded layout, then the palette) when expected is not null.
std::vector<uint8_t> tcTexEncode(const TcTexKind &kind, std::vector<uint8_t> *expected);

// A level's bytes in the decoded layout.
uint32_t tcTexLevelBytes(int format, int width, int height);
