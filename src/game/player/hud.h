// The heads-up display's drawing machinery and its bottom and middle groups:
// how HUD groups slide from their 4:3 places out to the screen edges, the
// anchor and HUD-scale commands the renderer reads, textured rectangles with
// their combine modes and the crosshair sprite, the vertices of the health
// and armour arcs and of the watch's backdrop and rectangles, the
// multiplayer radar (hudlayout, hudrect, hudarc, hudradar); the ammo
// counters, gadget name, mission timer, player label and the sight
// (hudammo).
#pragma once

#include "console/gbi.h"
#include "console/os.h"
#include "game/model/gamemath.h"
#include "game/model/vertex.h"

struct sImageTableEntry;

// --- Port command words -----------------------------------------------------------------
#define HUD_ANCHOR_W0 0x3AFFFF8Fu
#define HUD_ANCHOR_FRAC_SET 0x01000000u
#define HUD_GROUP_LEFT 0x10
#define HUD_GROUP_RIGHT 0x20
#define HUD_GROUP_CROSSHAIR 0x40
#define HUD_HINT_W0 0xC0000000u
#define HUD_SCALE_BEGIN 0x58000000u
#define HUD_SCALE_END 0x58FFFFFFu
#define HUD_PRECISE_TAG 0x59000000u
// Other-mode word of texture perspective, and its on value.
#define HUD_TEXPERSP_W0 0xBA001301u
#define HUD_TEXPERSP_ON 0x00080000u
// The pause-box stage whose credits draw unscaled.
#define HUD_NO_SCALE_STAGE 54

// --- Layout and slides (hudlayout.cpp) --------------------------------------------------
extern f32 g_portHudSlide;      // HUD groups towards the edges, 0-1; negative until first set
extern f32 g_portHealthSlide;   // the same for the health and armour arcs
extern u32 g_portHudSlideLastFrame;

s32 hudWantsWide(void);
s32 healthWantsWide(void);
// Once per frame: moves both slides (half a second end to end).
void portHudSlideTick(void);
f32 portHudSlide(void);
f32 portHealthSlide(void);
// The anchor command's second word without its group: the slide in 255ths
// in bits 16-23 and the fraction-present bit.
u32 portHudAnchorFrac(void);
s32 hudAnchorsToEdges(void);
s32 healthAnchorsToEdges(void);
s32 hudLayoutWide(void);
s32 portHealthIsWide(void);
s32 portHudScaleOn(void);
// The HUD scale bracket about a pivot in pixels; nothing unless scaling applies.
Gfx *portHudScaleBegin(Gfx *gdl, f32 x, f32 y);
Gfx *portHudScaleEnd(Gfx *gdl);
// Anchor begin for a group (with the slide fraction) and anchor end.
Gfx *hudAnchorBegin(Gfx *gdl, s32 group);
Gfx *hudAnchorEnd(Gfx *gdl);
// What the bottom message box asks: the anchor word's fraction part, and
// whether the gadget name or the mission timer takes its line.
s32 hudAnchorFraction(void);
s32 hudGadgetNameOrTimerShown(void);

// --- Rectangles (hudrect.cpp) -----------------------------------------------------------
// While 1, every textured rectangle is preceded by the precise-edges tag.
extern s32 g_portRectPrecise;

// A texture rectangle in quarter pixels with its start (1/32 texel) and
// steps (1/1024 texel a pixel); flip swaps the texture's axes.
Gfx *hudTexRect(Gfx *gdl, s32 ulx, s32 uly, s32 lrx, s32 lry, s32 s, s32 t, s32 dsdx, s32 dtdy, s32 flip);
Gfx *draw_textured_rectangle(Gfx *gdl, const coord2d *centre, const coord2d *halfsize, s32 width, s32 height,
                             s32 flipXY, s32 flipX, s32 flipY);
Gfx *display_image_at_position(Gfx *gdl, const coord2d *centre, const coord2d *halfsize, s32 width, s32 height,
                               s32 flipXY, s32 flipX, s32 flipY, s32 r, s32 g, s32 b, s32 a, s32 mipmapped,
                               s32 highlight);
Gfx *portDisplayCrosshairImage(Gfx *gdl, const coord2d *centre, const coord2d *halfsize, s32 width, s32 height,
                               u32 alpha, s32 mipmapped);
// Edges in quarter pixels as floats and their integer parts.
Gfx *portRectPreciseTag(Gfx *gdl, f32 ulx, f32 uly, f32 lrx, f32 lry, s32 iulx, s32 iuly, s32 ilrx, s32 ilry);
// QV_XHAIRDBG: set and not starting with "0" (read once).
s32 hudXhairDbgOn(void);

// --- Arcs and watch geometry (hudarc.cpp) -----------------------------------------------
#define HUD_ARC_SEGMENTS 23
#define HUD_ARC_VERTICES (2 * HUD_ARC_SEGMENTS)
#define HUD_ARC_SIDE_ARMOUR 1
#define HUD_ARC_SIDE_HEALTH (-1)
#define HUD_ARC_ALPHA_DIM 48
typedef Vertex damage_display_val;
typedef Vertex WatchVertex;

void hudMakeDamageSegments(damage_display_val *vertices, s32 count, s32 side, f32 value);
// 1 when segment i of an arc is drawn (the others are the gaps).
s32 hudArcSegmentDrawn(s32 i);
Gfx *buildGaugeBarDL(Gfx *gdl, damage_display_val *vertices, s32 count);
s32 hudMakeWatchBackgroundVertices(WatchVertex *vertices, s32 count, f32 scale, s32 centre);
Gfx *draw_watch_background(Gfx *gdl, WatchVertex *vertices, s32 spare, s32 fan);
WatchVertex *setup_watch_rectangles(WatchVertex *vertices, s32 x, s32 z, s32 width, s32 height, s32 xoffset,
                                    s32 zoffset);
Gfx *draw_watch_rectangle(Gfx *gdl, WatchVertex *vertices);

// --- Radar (hudradar.cpp) ---------------------------------------------------------------
Gfx *display_red_blue_on_radar(Gfx *gdl);
// Where a blip sits and its colour (tests and the drawing share it): the
// offset from the current player's prop and heading.
typedef struct HudBlip {
    s32 x, y;      // centre in pixels
    u32 rgba;      // the inner square's colour
    s32 atEdge;    // the distance was capped
} HudBlip;
HudBlip hudRadarBlip(s32 centreX, s32 centreY, f32 dx, f32 dz, f32 theta, s32 side);

// --- Ammo, sight and timer (hudammo.cpp) ------------------------------------------------
#define GUNAMMO_HIDE_OPTION 1
#define GUNAMMO_HIDE_SCRIPT 2
#define GUNAMMO_HIDE_WATCH 4
#define GUNAMMO_HIDE_DEAD 8
#define GUNSIGHT_HIDE_OPTION 1
#define GUNSIGHT_HIDE_INPUT 2
#define GUNSIGHT_HIDE_SCRIPT 4
#define GUNSIGHT_HIDE_WATCH 8
#define GUNSIGHT_HIDE_DEAD 16
#define HUD_TEXT_PLAIN_RGBA 0x00FF00B0u
#define HUD_TEXT_OUTLINED_RGBA 0xFFFFFFFFu
#define HUD_TEXT_OUTLINE_RGBA 0x646464FFu
#define HUD_ALIGN_END 0
#define HUD_ALIGN_START 1
#define HUD_ALIGN_CENTRE 2
#define HUD_LABEL_CHARS 31
#define HUD_TARGET_TEXELS 56

typedef struct TargetTexel {
    s8 x, y;
    u8 r, g, b, a;
} TargetTexel;
extern const TargetTexel kTargetTexels[HUD_TARGET_TEXELS];

// Where one hand's counter goes in a view with left, right and bottom edges
// L, R and B: the icon's centre x and the base its y offset is added to, the
// magazine's and the other number's anchor x and alignment, and the numbers'
// centre y. screen holds the player's screen left and width; iconW is the
// icon's width (HUD_NO_ICON_W without one).
#define HUD_NO_ICON_W 5
typedef struct HudCounterPlace {
    s32 iconX, iconBase;
    s32 magX, magAlign;
    s32 otherX, otherAlign;
    s32 y;
} HudCounterPlace;
HudCounterPlace hudCounterPlace(s32 hand, s32 players, s32 L, s32 R, s32 B, const f32 screen[2], s32 iconW);

void gunSetGunAmmoVisible(s32 reason, s32 enable);
void gunSetSightVisible(s32 reason, s32 visible);
Gfx *generate_ammo_total_microcode(Gfx *gdl);
void gunDrawSight(Gfx **gdl);
Gfx *gunDrawWatchAmmoDisplay(Gfx *gdl);
s32 portMissionTimerShown(void);
s32 portGadgetHudNameShown(void);
Gfx *portDrawMissionTimer(Gfx *gdl, s32 x);
struct sImageTableEntry *portAmmoIconPtr(s32 ref);
Gfx *microcode_generation_ammo_related(Gfx *gdl, struct sImageTableEntry *image, s32 x, s32 y, s32 ybase, s32 flip,
                                       f32 yoffset, s32 r, s32 g, s32 b, s32 a);
Gfx *set_rgba_redirect_generate_microcode(Gfx *gdl, struct sImageTableEntry *image, s32 x, s32 y, s32 ybase,
                                          s32 flip, f32 yoffset);
Gfx *gunDrawHudString(Gfx *gdl, const char *text, s32 x, s32 halign, s32 y, s32 valign, s32 outline);
Gfx *gunDrawHudInteger(Gfx *gdl, s32 value, s32 x, s32 halign, s32 y, s32 valign, s32 outline);
// "%02d:%02d:%02d" of minutes, seconds and hundredths of a time in ticks.
void hudMissionTimerText(char *out, s32 size, s32 ticks);
// The multiplayer label of a player: the profile name (31 characters at
// most, bytes of 128 and above as "?") or "Player n", a newline, capitals.
void hudPlayerLabel(char *out, s32 size, s32 player);
// The same for a name (null: "Player n").
void hudPlayerLabelFrom(char *out, s32 size, const char *name, s32 player);
// The colour of a small-crosshair pixel for a player colour (negative: the
// pixel's own).
u32 hudTargetTexelColour(const TargetTexel *t, s32 colour);

// What the HUD asks of the pause box (the pillars' eased transition) and of
// the match (a player's colour side).
f32 portClassicPillarsProgress(void);
s32 portMpColourSide(s32 player);

// Tests: forget the switches read once and the slides; and replace the
// frame's wide factor and the HUD-scale setting (null restores the real ones).
void hudTestReset(void);
void hudRectTestReset(void);
void hudAmmoTestReset(void);
void hudTestSetPlatform(f32 (*frameWide)(void), s32 (*scaleActive)(void));
