// The environment pieces of the test level's rooms, and the stage that
// carries the test level again under a fog environment.
//
// Room 2 holds a lamp: a run of its primary list drawn with light texture
// 201, a small bright panel high on the far wall, so that loading the room
// registers a light fixture. Room 2's list also selects the two water
// textures and draws a small puddle with them in the corner beside portal 0
// (out of sight from the spawn that faces the portal), then puts back the
// raster state the water set-up changes.
//
// Header only: the unit tests link the bg builder on its own.
#pragma once

#include <stdint.h>

#include <vector>

struct TcEnvVertex {
    int x, y, z;
    uint8_t rgba[4];
};

#define TC_ENV_LIGHT_ROOM 2
#define TC_ENV_LIGHT_TEXNUM 201
#define TC_ENV_WATER_ROOM 2
#define TC_ENV_WATER_TEXNUM_A 1508
#define TC_ENV_WATER_TEXNUM_B 1511
// Vertices the pieces add to their rooms: a quad each.
#define TC_ENV_PIECE_VERTICES 4

// Stage 33 carries the test level's bg file again under its own name, so its
// row of the stage table (level scale, visibility scale 0.2) and its fog
// environment apply to the same rooms; its collision file has floors at the
// rooms' drawn height (tcLevelDamStan) and its setup places objects.
#define TC_ENV_FOG_STAGE 33
#define TC_ENV_FOG_BG_NAME "bg/bg_dam_all_p.seg"
#define TC_ENV_FOG_STAN_NAME "Tbg_dam_all_p_stanZ"
#define TC_ENV_FOG_LEVELSCALE 0.23364f
#define TC_ENV_FOG_VISIBILITY 0.2f

// Appends room's pieces (if it has any) to its vertices and its primary
// list (command words, two per command), before the list's end.
inline void tcEnvRoomPieces(int room, std::vector<TcEnvVertex> &vtx, std::vector<uint32_t> &dl) {
    // A quad of one colour from vertex first on, loaded and drawn from the
    // room's vertices (segment 14).
    auto quad = [&](const int (*c)[3], const uint8_t *rgba) {
        const uint32_t at = (uint32_t)vtx.size() * 16;
        for (int i = 0; i < 4; i++) vtx.push_back({c[i][0], c[i][1], c[i][2], {rgba[0], rgba[1], rgba[2], rgba[3]}});
        dl.insert(dl.end(), {0x04300040u, 0x0E000000u | at, 0xBF000000u, 0x00000A14u, 0xBF000000u, 0x0000141Eu});
    };
    const uint32_t sync = 0xE7000000u, combineShade[2] = {0xFCFFFFFFu, 0xFFFE793Cu};
    if (room == TC_ENV_LIGHT_ROOM) {
        const int panel[4][3] = {{-60, 100, 195}, {60, 100, 195}, {60, 130, 195}, {-60, 130, 195}};
        const uint8_t lamp[4] = {255, 240, 160, 255};
        // The compact texture command opens the run; the combiner after it
        // keeps the panel in its vertex colour.
        dl.insert(dl.end(), {sync, 0, 0xC0000000u, TC_ENV_LIGHT_TEXNUM, combineShade[0], combineShade[1]});
        quad(panel, lamp);
    }
    if (room == TC_ENV_WATER_ROOM) {
        const int puddle[4][3] = {{-190, -59, -190}, {-150, -59, -190}, {-150, -59, -160}, {-190, -59, -160}};
        const uint8_t water[4] = {120, 150, 170, 255};
        // The next texture command closes a light's run.
        dl.insert(dl.end(), {sync, 0, 0xC0000004u, TC_ENV_WATER_TEXNUM_A, 0xC0000004u, TC_ENV_WATER_TEXNUM_B});
        quad(puddle, water);
        // The water set-up leaves two cycles, its render mode, its combiner
        // and back-face culling: the list's own state again.
        dl.insert(dl.end(), {sync, 0, 0xBA001402u, 0, 0xB900031Du, 0x00552078u, combineShade[0], combineShade[1],
                             0xB6000000u, 0x00003000u});
    }
}
