// What the game's static texture words name: the images of the 32 static
// image tables and the texture of each of the 17 global display lists. The
// program builds its tables from these rows, and the test cartridge builder
// writes a texture record for every number named here, of the size and kind
// the row gives. Plain data, no game types, so that both sides include it.
#pragma once

#include <stdint.h>

// Command formats and texel sizes as the rows use them.
#define IMGS_RGBA 0
#define IMGS_CI 2
#define IMGS_IA 3
#define IMGS_I 4
#define IMGS_4B 0
#define IMGS_8B 1
#define IMGS_16B 2
#define IMGS_32B 3

// A table: a run of consecutive texture numbers of one kind (size, level
// count, command format, texel size; S and T flags 0).
#define IMGS_RUN(first, n, w, h, lv, fmt, dep) \
    { (uint16_t)(first), (n), (w), (h), (lv), (fmt), (dep) }
struct ImgStaticRun {
    uint16_t first;
    uint8_t count, width, height, level, format, depth;
};

// The 32 tables in the order the game declares them, each a run of
// consecutive numbers (a table's rows are that many images).
enum ImgStaticTableId {
    IMGS_GENERIC = 0,
    IMGS_IMPACT,
    IMGS_SMOKE,
    IMGS_SCATTERED,
    IMGS_FLARE1,
    IMGS_FLARE2,
    IMGS_FLARE3,
    IMGS_FLARE4,
    IMGS_FLARE5,
    IMGS_AMMO0, // fourteen ammunition icons follow, one table each
    IMGS_CROSSHAIR = IMGS_AMMO0 + 14,
    IMGS_CROSSHAIR2,
    IMGS_GLASS,
    IMGS_MONITOR,
    IMGS_SKYWATER,
    IMGS_FOLDER,
    IMGS_RADAR,
    IMGS_MPCHAR,
    IMGS_MPSTAGE,
    IMGS_TABLE_COUNT,
};

// The crosshair's texture number.
#define IMGS_CROSSHAIR_TEX 1277

inline constexpr ImgStaticRun kImgStaticRuns[IMGS_TABLE_COUNT] = {
    IMGS_RUN(300, 1, 32, 32, 0, IMGS_RGBA, IMGS_16B), // generic image
    IMGS_RUN(301, 20, 16, 16, 0, IMGS_IA, IMGS_8B),   // impacts
    IMGS_RUN(321, 6, 32, 32, 0, IMGS_IA, IMGS_16B),   // explosion smoke
    IMGS_RUN(327, 5, 32, 32, 0, IMGS_I, IMGS_8B),     // scattered explosions
    IMGS_RUN(332, 1, 16, 16, 0, IMGS_I, IMGS_4B),     // flares
    IMGS_RUN(333, 1, 16, 16, 0, IMGS_I, IMGS_4B),
    IMGS_RUN(334, 1, 16, 16, 0, IMGS_I, IMGS_4B),
    IMGS_RUN(335, 1, 16, 16, 0, IMGS_I, IMGS_4B),
    IMGS_RUN(336, 1, 16, 16, 0, IMGS_I, IMGS_4B),
    IMGS_RUN(337, 1, 16, 16, 0, IMGS_RGBA, IMGS_16B), // ammunition icons
    IMGS_RUN(338, 1, 16, 16, 0, IMGS_RGBA, IMGS_16B),
    IMGS_RUN(339, 1, 16, 16, 0, IMGS_RGBA, IMGS_16B),
    IMGS_RUN(340, 1, 16, 16, 0, IMGS_RGBA, IMGS_16B),
    IMGS_RUN(341, 1, 16, 16, 0, IMGS_RGBA, IMGS_16B),
    IMGS_RUN(342, 1, 16, 16, 0, IMGS_RGBA, IMGS_16B),
    IMGS_RUN(343, 1, 16, 16, 0, IMGS_RGBA, IMGS_16B),
    IMGS_RUN(344, 1, 16, 16, 0, IMGS_RGBA, IMGS_16B),
    IMGS_RUN(345, 1, 16, 16, 0, IMGS_RGBA, IMGS_16B),
    IMGS_RUN(346, 1, 16, 16, 0, IMGS_RGBA, IMGS_16B),
    IMGS_RUN(347, 1, 16, 16, 0, IMGS_RGBA, IMGS_16B),
    IMGS_RUN(348, 1, 16, 16, 0, IMGS_RGBA, IMGS_16B),
    IMGS_RUN(349, 1, 16, 16, 0, IMGS_RGBA, IMGS_16B),
    IMGS_RUN(350, 1, 16, 16, 0, IMGS_RGBA, IMGS_16B),
    IMGS_RUN(IMGS_CROSSHAIR_TEX, 1, 16, 16, 0, IMGS_RGBA, IMGS_32B), // crosshair
    IMGS_RUN(351, 1, 16, 16, 0, IMGS_RGBA, IMGS_32B),                // alternative crosshair
    IMGS_RUN(352, 2, 32, 32, 0, IMGS_IA, IMGS_8B),                   // glass overlay
    IMGS_RUN(354, 50, 32, 32, 0, IMGS_CI, IMGS_8B),                  // monitors
    IMGS_RUN(404, 3, 32, 32, 3, IMGS_RGBA, IMGS_16B),                // sky and water
    IMGS_RUN(407, 6, 32, 32, 0, IMGS_RGBA, IMGS_16B),                // main folder
    IMGS_RUN(413, 1, 32, 32, 0, IMGS_IA, IMGS_4B),                   // multiplayer radar
    IMGS_RUN(414, 64, 32, 32, 0, IMGS_CI, IMGS_8B),                  // character portraits
    IMGS_RUN(478, 17, 32, 32, 0, IMGS_RGBA, IMGS_16B),               // stage pictures
};

// The global display lists: the first and the last of 15 commands, the
// others of 21; each names one 32 x 32 RGBA16 texture.
#define IMGS_GLOBAL_DLS 17
#define IMGS_GLOBAL_DL_SHORT 15
#define IMGS_GLOBAL_DL_LONG 21
#define IMGS_GLOBAL_DL_FIRST_TEX 495

// The water textures and the group picture's four textures.
#define IMGS_WATER_TEX_A 1508
#define IMGS_WATER_TEX_B 1511
#define IMGS_GROUP_TEX_FIRST 2602
#define IMGS_GROUP_TEX_COUNT 4
