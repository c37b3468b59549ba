// The multiplayer radar in the top-right corner of a player's view: the
// radar picture, the player's own marker and a blip for each other living
// player, coloured by side.
#include "game/player/hud.h"

#include "detmath.h"
#include "game/menu/text.h"
#include "game/model/texdl.h"
#include "game/player/cheat.h"
#include "game/player/player.h"
#include "game/prop/prop.h"

#include <math.h>

#define RADAR_INSET 26
#define RADAR_INSET_FEW_PLAYERS 15
#define RADAR_HALF 16
#define RADAR_SCALE 0.004f
#define RADAR_RANGE 16.0f
#define RADAR_SHADOW_RGBA 0x00000040u
#define RADAR_PI 3.14159265358979f

// Inner colours inside the range and at its edge: no sides, side 1, side 0.
static const u32 kBlipInner[3] = {0xFFFF00A0u, 0x2828FFFFu, 0xFF0000A0u};
static const u32 kBlipEdge[3] = {0xFFFF0060u, 0x2828FFB0u, 0xFF000060u};

static s32 radarSideRow(s32 side) { return side == 1 ? 1 : side == 0 ? 2 : 0; }

HudBlip hudRadarBlip(s32 centreX, s32 centreY, f32 dx, f32 dz, f32 theta, s32 side) {
    HudBlip b;
    f32 r = RADAR_SCALE * sqrtf(dx * dx + dz * dz);
    b.atEdge = r >= RADAR_RANGE;
    if (b.atEdge) r = RADAR_RANGE;
    const f32 t = (atan2f(dx, dz) * 180.0f / RADAR_PI + theta + 180.0f) * RADAR_PI / 180.0f;
    b.x = centreX + (s32)(sinf(t) * r);
    b.y = centreY + (s32)(cosf(t) * r);
    b.rgba = b.atEdge ? kBlipEdge[radarSideRow(side)] : kBlipInner[radarSideRow(side)];
    return b;
}

// A shadow square of 4 x 4 and a 2 x 2 square in the colour, about (x, y).
static Gfx *radarMarker(Gfx *gdl, s32 x, s32 y, u32 rgba) {
    gdl = microcode_constructor_related_to_menus(gdl, x - 2, y - 2, x + 2, y + 2, RADAR_SHADOW_RGBA);
    return microcode_constructor_related_to_menus(gdl, x - 1, y - 1, x + 1, y + 1, rgba);
}

static Gfx *radarPicture(Gfx *gdl, s32 h, s32 top) {
    texSelect(&gdl, mpradarimage, TEX_KIND_TRANSLUCENT, 0, 0);
    *gdl++ = Gfx{0xFCFFB3FFu, 0xFF65FEFFu};
    *gdl++ = Gfx{0xFA000000u, 0x000000A0u};
    // Half a texel in, a texel a pixel.
    return hudTexRect(gdl, (h - RADAR_HALF) * 4, (top + 10) * 4, (h + RADAR_HALF) * 4, (top + 42) * 4, 16, 16, 1024,
                      1024, 0);
}

Gfx *display_red_blue_on_radar(Gfx *gdl) {
    player *p = g_CurrentPlayer;
    const s32 players = getPlayerCount();
    // 1.
    if (!p || players <= 1 || p->mpmenuon || p->jarndead || cheatIsActive(CHEAT_NO_RADAR_MP)) return gdl;
    // 2.
    const s32 wide = hudLayoutWide();
    const s32 right = p->viewleft + p->viewx, top = p->viewtop;
    if (wide) gdl = hudAnchorBegin(gdl, HUD_GROUP_RIGHT);
    gdl = portHudScaleBegin(gdl, (f32)right, (f32)top);
    // 3.
    const s32 h = right - RADAR_INSET - (players <= 2 ? RADAR_INSET_FEW_PLAYERS : 0);
    const s32 cy = top + RADAR_INSET;
    gdl = microcode_constructor(gdl);
    gdl = radarPicture(gdl, h, top);
    // 4.
    const s32 me = get_cur_playernum();
    const s32 side = portMpColourSide(me);
    gdl = radarMarker(gdl, h, cy, side == 1 ? 0x8888FFFFu : side == 0 ? 0xFF7777FFu : 0xFFFFFFA0u);
    // 5.
    for (s32 n = 0; n < players && n < MAX_PLAYER_COUNT; n++) {
        const player *o = g_playerPointers[n];
        if (n == me || !o || o->jarndead || !o->prop || !p->prop) continue;
        const f32 dx = o->prop->pos.x - p->prop->pos.x, dz = o->prop->pos.z - p->prop->pos.z;
        const HudBlip b = hudRadarBlip(h, cy, dx, dz, p->vv_theta, portMpColourSide(n));
        gdl = radarMarker(gdl, b.x, b.y, b.rgba);
    }
    // 6.
    gdl = portHudScaleEnd(gdl);
    if (wide) gdl = hudAnchorEnd(gdl);
    return combiner_bayer_lod_perspective(gdl);
}
