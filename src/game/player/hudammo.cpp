// The bottom of a player's view (the ammo counters beside their icons, the
// gadget name, the mission timer and the multiplayer label), the right
// weapon's ammo on the watch, the sight in the middle, and the HUD text
// primitives the countdown clock shares.
#include "game/player/hud.h"

#include "detmath.h"
#include "game/menu/text.h"
#include "game/model/image.h"
#include "game/model/texdl.h"
#include "game/player/ammo.h"
#include "game/player/gunhand.h"
#include "game/player/items.h"
#include "game/player/movedata.h"
#include "game/player/player.h"
#include "port_console.h"
#include "port_env.h"
#include "port_input.h"
#include "port_profiles.h"
#include "port_settings.h"
#include "port_texpack.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

// Margins of the icons from the view's sides: one or two players, three or four.
#define HUD_MARGIN_FEW 59
#define HUD_MARGIN_MANY_LEFT 43
#define HUD_MARGIN_MANY_RIGHT 109
// Distance from the view's left edge while a hide bit is set. It equals the one-player sum 59 + 3
// + 12 used without a left icon, so hiding the counters does not shift the timer then.
#define HUD_TIMER_X_HIDDEN 74
// Slightly above 1, so a reach that differs from 1 by mere rounding does not count as wide.
#define HUD_WIDE_MIN 1.001f
#define HUD_SIGHT_HALF 16.0f
#define HUD_SIGHT_TEXELS 32
#define HUD_SIGHT_ALPHA 110u

// Offsets from the aim point in pixels, with y counted upwards, then colour and alpha. The two
// arms are two pixels thick and share no pixel, so no translucent pixel is blended twice; the four
// pixels at the centre are left out.
const TargetTexel kTargetTexels[HUD_TARGET_TEXELS] = {
    {-1, -8, 235, 0, 0, 88},    {0, -8, 245, 0, 0, 110},    {-1, -7, 235, 0, 0, 88},    {0, -7, 245, 2, 2, 110},
    {-1, -6, 235, 0, 0, 88},    {0, -6, 245, 2, 2, 110},    {-1, -5, 235, 0, 0, 88},    {0, -5, 245, 2, 2, 110},
    {-1, -4, 235, 0, 0, 88},    {0, -4, 245, 4, 4, 110},    {-1, -3, 174, 0, 0, 74},    {0, -3, 192, 31, 31, 104},
    {-1, -2, 10, 0, 0, 20},     {0, -2, 17, 0, 0, 35},      {-1, 1, 10, 0, 0, 15},      {0, 1, 12, 0, 0, 22},
    {-1, 2, 158, 0, 0, 59},     {0, 2, 171, 0, 0, 91},      {-1, 3, 235, 0, 0, 88},     {0, 3, 245, 10, 10, 110},
    {-1, 4, 235, 0, 0, 88},     {0, 4, 245, 11, 11, 110},   {-1, 5, 235, 0, 0, 88},     {0, 5, 245, 13, 13, 110},
    {-1, 6, 235, 0, 0, 88},     {0, 6, 245, 14, 14, 110},   {-1, 7, 235, 0, 0, 88},     {0, 7, 245, 14, 14, 110},
    {-8, -1, 235, 0, 0, 79},    {-7, -1, 235, 0, 0, 79},    {-6, -1, 235, 0, 0, 79},    {-5, -1, 235, 0, 0, 79},
    {-4, -1, 235, 0, 0, 79},    {-3, -1, 158, 0, 0, 63},    {-2, -1, 4, 0, 0, 4},       {1, -1, 10, 0, 0, 15},
    {2, -1, 157, 0, 0, 58},     {3, -1, 235, 0, 0, 79},     {4, -1, 235, 0, 0, 79},     {5, -1, 235, 0, 0, 79},
    {6, -1, 235, 0, 0, 79},     {7, -1, 235, 0, 0, 79},     {-8, 0, 245, 39, 39, 110},  {-7, 0, 245, 42, 42, 110},
    {-6, 0, 245, 46, 46, 110},  {-5, 0, 245, 50, 50, 110},  {-4, 0, 245, 53, 53, 110},  {-3, 0, 175, 62, 62, 104},
    {-2, 0, 16, 2, 2, 35},      {1, 0, 19, 0, 0, 25},       {2, 0, 186, 0, 0, 94},      {3, 0, 245, 77, 77, 110},
    {4, 0, 245, 84, 84, 110},   {5, 0, 245, 88, 88, 110},   {6, 0, 245, 91, 91, 110},   {7, 0, 245, 95, 95, 110},
};

// -1 means not read yet; afterwards it holds 0 or 1.
static s32 sXhairQuant = -1;
static s32 sImageLogged;

void hudAmmoTestReset(void) {
    sXhairQuant = -1;
    sImageLogged = 0;
}

// QV_XHAIRQUANT: set and not starting with "0" rounds the small crosshair's
// pixels to whole quarter pixels (read once).
static s32 hudXhairQuantOn(void) {
    if (sXhairQuant < 0) {
        const char *v = portEnvGet("QV_XHAIRQUANT");
        sXhairQuant = v && v[0] != '0';
    }
    return sXhairQuant;
}

// --- Hide masks ----------------------------------------------------------------------------

void gunSetGunAmmoVisible(s32 reason, s32 enable) {
    // Each reason owns its own bit, so one caller cannot undo another's hiding. With option and
    // watch set (1 | 4 = 5), clearing watch leaves 1 and the counters stay hidden.
    player *p = g_CurrentPlayer;
    if (!p) return;
    if (enable) p->gunammooff &= ~reason;
    else p->gunammooff |= reason;
}

// The same scheme for the sight, except that the exact mask matters too: gunDrawSight may show the
// small crosshair when GUNSIGHT_HIDE_INPUT is the one bit set.
void gunSetSightVisible(s32 reason, s32 visible) {
    player *p = g_CurrentPlayer;
    if (!p) return;
    if (visible) p->gunsightmode &= ~reason;
    else p->gunsightmode |= reason;
}

// --- Text ----------------------------------------------------------------------------------

Gfx *gunDrawHudString(Gfx *gdl, const char *text, s32 x, s32 halign, s32 y, s32 valign, s32 outline) {
    s32 h = 0, w = 0;
    textMeasure(&h, &w, text, ptrFontBankGothicChars, ptrFontBankGothic, 0);
    // END puts the text's right edge at x and START its left edge. Centring halves with integers,
    // so an odd width leans left: w = 7 spans x - 4 to x + 3.
    s32 left = halign == HUD_ALIGN_END ? x - w : halign == HUD_ALIGN_START ? x : x + w / 2 - w;
    s32 top = valign == HUD_ALIGN_END ? y - h : valign == HUD_ALIGN_START ? y : y + h / 2 - h;
    gdl = microcode_constructor(gdl);
    // Drawn before the text so that it lies behind it, and while left and top still hold the
    // corner, since the renderers receive pointers to both.
    gdl = draw_blackbox_to_screen(gdl, left, top, left + w, top + h);
    if (outline) {
        gdl = textRenderOutlined(gdl, &left, &top, text, ptrFontBankGothicChars, ptrFontBankGothic,
                                 HUD_TEXT_OUTLINED_RGBA, HUD_TEXT_OUTLINE_RGBA);
    } else {
        gdl = textRender(gdl, &left, &top, text, ptrFontBankGothicChars, ptrFontBankGothic, HUD_TEXT_PLAIN_RGBA,
                         getWidth320or440(), getHeight330or240(), 0, 0);
    }
    return combiner_bayer_lod_perspective(gdl);
}

Gfx *gunDrawHudInteger(Gfx *gdl, s32 value, s32 x, s32 halign, s32 y, s32 valign, s32 outline) {
    // The longest case, "-2147483648" with newline and terminator, takes 13 bytes.
    char buf[16];
    snprintf(buf, sizeof buf, "%d\n", value);
    return gunDrawHudString(gdl, buf, x, halign, y, valign, outline);
}

// --- Icons ---------------------------------------------------------------------------------

sImageTableEntry *portAmmoIconPtr(s32 ref) {
    // References count from 1, so 0 and anything beyond the table give null, which callers treat
    // as no icon.
    if (ref < 1 || ref > AMMO_ICON_COUNT) return nullptr;
    return ammoimages[ref - 1];
}

// Draws an icon centred on x. A y of 0 or more is the icon's bottom edge; a negative y means the
// centre is ybase + yoffset instead. A null image adds no commands.
Gfx *microcode_generation_ammo_related(Gfx *gdl, sImageTableEntry *image, s32 x, s32 y, s32 ybase, s32 flip,
                                       f32 yoffset, s32 r, s32 g, s32 b, s32 a) {
    if (!image) return gdl;
    const s32 w = image->width, h = image->height;
    const coord2d half = {(f32)w / 2.0f, (f32)h / 2.0f};
    coord2d c;
    // An odd size would put the edges on half pixels, so the centre moves by half a pixel. With w
    // = 13 and x = 100 the icon spans 94 to 107, or 93 to 106 when flipped, which mirrors it about
    // x.
    c.x = (f32)x + ((w & 1) ? (flip ? -0.5f : 0.5f) : 0.0f);
    c.y = y >= 0 ? (f32)y - half.y : (f32)ybase + yoffset - ((h & 1) ? 0.5f : 0.0f);
    gdl = microcode_constructor(gdl);
    // The box reaches one pixel beyond the icon on each side and is issued first, so the icon
    // lands on top.
    gdl = microcode_constructor_related_to_menus(gdl, (s32)(c.x - half.x) - 1, (s32)(c.y - half.y) - 1,
                                                 (s32)(c.x + half.x) + 1, (s32)(c.y + half.y) + 1,
                                                 (u32)a & 0xFFu);
    texSelect(&gdl, image, TEX_KIND_TRANSLUCENT, 0, 0);
    gdl = display_image_at_position(gdl, &c, &half, w, h, 0, flip, 0, r, g, b, a, 0, 0);
    return combiner_bayer_lod_perspective(gdl);
}

Gfx *set_rgba_redirect_generate_microcode(Gfx *gdl, sImageTableEntry *image, s32 x, s32 y, s32 ybase, s32 flip,
                                          f32 yoffset) {
    return microcode_generation_ammo_related(gdl, image, x, y, ybase, flip, yoffset, 255, 255, 255, 255);
}

// --- Counters ------------------------------------------------------------------------------

// What one hand's counter shows.
typedef struct HudCounter {
    // When 0 the other fields stay zero and mean nothing, so test this first.
    s32 shown;
    s32 type;
    s32 single;    // one number (the carried-only weapons)
    s32 magazine;  // the hand's magazine
    s32 other;     // the carried count, or the single number
} HudCounter;

// p has to be the current player, because the carried count below is read from the current
// player's inventory whatever p is.
static HudCounter hudCounterFor(const player *p, s32 hand) {
    HudCounter c = {};
    const PlayerHand &h = p->hands[hand];
    const WeaponStats *s = h.weaponnum > ITEM_UNARMED ? get_ptr_item_statistics(h.weaponnum) : nullptr;
    // A type outside the tables shows nothing (and is logged once).
    if (!s || s->AmmoType == AMMO_NONE || !ammoTypeValid(s->AmmoType)) return c;
    // No counter while the hand is changing weapons; portGadgetHudNameShown tests the same two
    // states.
    if (h.weapon_action_state == GUN_ANIM_STATE_SWITCH_SWAP || h.weapon_action_state == GUN_ANIM_STATE_SWITCH_HOLD)
        return c;
    if (s->BitFlags & WEAPONSTATBITFLAG_NO_COUNTER) return c;
    c.shown = 1;
    c.type = s->AmmoType;
    c.magazine = h.weapon_ammo_in_magazine;
    const s32 carried = check_cur_player_ammo_amount_in_inventory(c.type);
    c.single = (s->BitFlags & WEAPONSTATBITFLAG_CARRIED_ONLY) != 0;
    // One number stands for all the rounds at hand, including the other hand's magazine if it
    // holds the same weapon: 1 here, 4 carried and 1 in the other hand give 6. Indexing with 1 -
    // hand relies on the hands being 0 and 1.
    if (c.single) {
        const PlayerHand &o = p->hands[1 - hand];
        c.other = c.magazine + carried + (o.weaponnum == h.weaponnum ? o.weapon_ammo_in_magazine : 0);
    } else {
        c.other = carried;
    }
    return c;
}

// The magazine beside the icon (unless one number stands for both) and the
// carried count or the single number on the other side.
static Gfx *hudDrawCounts(Gfx *gdl, const HudCounter &c, s32 magX, s32 magAlign, s32 otherX, s32 otherAlign, s32 y,
                          s32 outline) {
    if (!c.single) gdl = gunDrawHudInteger(gdl, c.magazine, magX, magAlign, y, HUD_ALIGN_CENTRE, outline);
    // A carried count of zero is left out beside a magazine, but a single number is drawn even at
    // zero, as nothing else would show.
    if (c.single || c.other > 0) gdl = gunDrawHudInteger(gdl, c.other, otherX, otherAlign, y, HUD_ALIGN_CENTRE, outline);
    return gdl;
}

// Puts the magazine on the side of the icon nearer the view's middle and the other number on the
// outer side. For the right hand with one player, R = 320 and an icon 13 wide, the icon's centre
// is 261 (screen 0 to 320), the magazine ends at 320 - 59 - 6 - 4 = 251 and the other number
// starts at 320 - 59 + 7 + 3 = 271.
HudCounterPlace hudCounterPlace(s32 hand, s32 players, s32 L, s32 R, s32 B, const f32 screen[2], s32 iconW) {
    HudCounterPlace at;
    at.iconBase = B - 20;
    at.y = B - 18;
    if (hand == GUNRIGHT) {
        const s32 m = players > 2 ? HUD_MARGIN_MANY_RIGHT : HUD_MARGIN_FEW;
        // The icon is placed from the screen's floating-point edges while the numbers use the
        // view's integer ones, so the two stay together as long as those edges agree.
        at.iconX = (s32)(screen[0] + screen[1]) - m;
        at.magX = R - m - iconW / 2 - 4;
        at.magAlign = HUD_ALIGN_END;
        at.otherX = R - m + (iconW + 1) / 2 + 3;
        at.otherAlign = HUD_ALIGN_START;
    } else {
        const s32 m = players > 2 ? HUD_MARGIN_MANY_LEFT : HUD_MARGIN_FEW;
        at.iconX = (s32)screen[0] + m;
        at.magX = L + m + iconW / 2 + 3;
        at.magAlign = HUD_ALIGN_START;
        at.otherX = L + m - (iconW + 1) / 2 - 4;
        at.otherAlign = HUD_ALIGN_END;
    }
    return at;
}

// Indexes the table unchecked; the types passed here come from hudCounterFor, which has already
// rejected those outside the tables.
static sImageTableEntry *hudIconOf(s32 type) { return portAmmoIconPtr((s32)ammo_related[type].IconImage); }

// One hand's counter: in the wide layout anchored with its group (the
// right one's is the left group with three or four players), scaled about
// its bottom corner, the icon flipped on the left; iconW, when given, gets
// the width used for the icon.
static Gfx *hudDrawHandCounter(Gfx *gdl, const HudCounter &c, s32 hand, s32 players, s32 L, s32 R, s32 B,
                               const f32 screen[2], s32 wide, s32 *iconW = nullptr) {
    const bool right = hand == GUNRIGHT;
    if (wide) gdl = hudAnchorBegin(gdl, right && players <= 2 ? HUD_GROUP_RIGHT : HUD_GROUP_LEFT);
    gdl = portHudScaleBegin(gdl, (f32)(right ? R : L), (f32)B);
    sImageTableEntry *icon = hudIconOf(c.type);
    // Without an icon the numbers still need a gap between them, so a nominal width stands in.
    const s32 w = icon ? icon->width : HUD_NO_ICON_W;
    const HudCounterPlace at = hudCounterPlace(hand, players, L, R, B, screen, w);
    if (icon)
        gdl = set_rgba_redirect_generate_microcode(gdl, icon, at.iconX, -1, at.iconBase, right ? 0 : 1,
                                                   ammo_related[c.type].IconYOffset);
    gdl = hudDrawCounts(gdl, c, at.magX, at.magAlign, at.otherX, at.otherAlign, at.y, 1);
    // The scale bracket sits inside the anchor bracket, so it is closed first.
    gdl = portHudScaleEnd(gdl);
    if (wide) gdl = hudAnchorEnd(gdl);
    if (iconW) *iconW = w;
    return gdl;
}

s32 portMissionTimerShown(void) {
    const player *p = g_CurrentPlayer;
    // The option bit is masked out, so a player who turned the ammo display off still gets the
    // timer; any other hide reason removes it.
    return p && portMissionTimer() && (p->gunammooff & ~GUNAMMO_HIDE_OPTION) == 0 && !p->mpmenuon &&
           getPlayerCount() == 1;
}

s32 portGadgetHudNameShown(void) {
    const player *p = g_CurrentPlayer;
    // Unlike the timer, the name gives way to any hide bit. The left hand has to be empty because
    // the name is drawn at the bottom left, where that hand's counter goes.
    if (!p || p->gunammooff || p->mpmenuon || p->hands[GUNLEFT].weaponnum != ITEM_UNARMED) return 0;
    const s32 st = p->hands[GUNRIGHT].weapon_action_state;
    if (st == GUN_ANIM_STATE_SWITCH_SWAP || st == GUN_ANIM_STATE_SWITCH_HOLD) return 0;
    const char *name = portJoyPortGadgetHudName();
    return name && name[0];
}

void hudMissionTimerText(char *out, s32 size, s32 ticks) {
    if (ticks < 0) ticks = 0;
    // A second is 60 ticks, so 7530 ticks give 2 minutes, 5 seconds and 30 * 100 / 60 = 50
    // hundredths: "02:05:50". Minutes do not wrap, so from 100 on the text grows longer.
    snprintf(out, (size_t)size, "%02d:%02d:%02d", ticks / 3600, ticks / 60 % 60, ticks % 60 * 100 / 60);
}

// x is the left edge of the first character's cell, not the middle of the text; the time is
// centred 14 pixels above the view's bottom.
Gfx *portDrawMissionTimer(Gfx *gdl, s32 x) {
    const player *p = g_CurrentPlayer;
    if (!p) return gdl;
    const s32 L = p->viewleft, B = p->viewtop + p->viewy;
    const s32 y = B - 14;
    char text[32];
    hudMissionTimerText(text, sizeof text, getMissiontimer());
    // Every digit takes the widest digit's cell, so the timer does not jitter.
    s32 digitW = 0, colonW = 0, h = 0;
    for (char d = '0'; d <= '9'; d++) {
        const char s[2] = {d, 0};
        s32 w = 0;
        textMeasure(&h, &w, s, ptrFontBankGothicChars, ptrFontBankGothic, 0);
        if (w > digitW) digitW = w;
    }
    textMeasure(&h, &colonW, ":", ptrFontBankGothicChars, ptrFontBankGothic, 0);
    const s32 anchor = hudAnchorsToEdges();
    if (anchor) gdl = hudAnchorBegin(gdl, HUD_GROUP_LEFT);
    gdl = portHudScaleBegin(gdl, (f32)L, (f32)B);
    for (const char *c = text; *c; c++) {
        // The extra pixel separates neighbouring cells. With digits 7 wide a cell is 8, the digit
        // is centred at x + 4 and the next cell starts at x + 8.
        const s32 cell = (*c == ':' ? colonW : digitW) + 1;
        const char s[2] = {*c, 0};
        gdl = gunDrawHudString(gdl, s, x + cell / 2, HUD_ALIGN_CENTRE, y, HUD_ALIGN_CENTRE, 1);
        x += cell;
    }
    gdl = portHudScaleEnd(gdl);
    if (anchor) gdl = hudAnchorEnd(gdl);
    return gdl;
}

// out needs HUD_LABEL_CHARS + 2 bytes for the longest name with its newline and terminator; a
// smaller buffer cuts the end off, newline first. A size of zero or less writes nothing.
void hudPlayerLabelFrom(char *out, s32 size, const char *name, s32 player) {
    if (size <= 0) return;
    char text[HUD_LABEL_CHARS + 1];
    if (name) {
        s32 n = 0;
        for (; n < HUD_LABEL_CHARS && name[n]; n++) text[n] = (u8)name[n] >= 128 ? '?' : name[n];
        text[n] = 0;
    } else {
        // Players count from 0 in the code and from 1 on screen.
        snprintf(text, sizeof text, "Player %d", player + 1);
    }
    snprintf(out, (size_t)size, "%s\n", text);
    for (char *c = out; *c; c++) {
        if (*c >= 'a' && *c <= 'z') *c = (char)(*c - 'a' + 'A');
    }
}

void hudPlayerLabel(char *out, s32 size, s32 player) {
    hudPlayerLabelFrom(out, size, portProfilePlayerLabel(player), player);
}

// Adds the bottom of the current player's view in a fixed order: right counter, left counter,
// gadget name, timer, label. The left counter comes before the timer because its icon width
// decides the timer's x, and each part applies its own hide test.
Gfx *generate_ammo_total_microcode(Gfx *gdl) {
    player *p = g_CurrentPlayer;
    if (!p) return gdl;
    const s32 players = getPlayerCount();
    const s32 L = p->viewleft, R = p->viewleft + p->viewx, B = p->viewtop + p->viewy;
    const s32 mL = players > 2 ? HUD_MARGIN_MANY_LEFT : HUD_MARGIN_FEW;
    const f32 screen[2] = {p->c_screenleft, p->c_screenwidth};
    // Stays 0 when no left counter is drawn, which the timer's placement treats like a missing
    // icon.
    s32 leftIconW = 0;
    // 1.
    if (p->gunammooff == 0) {
        // 2.
        if (p->mpmenuon) return gdl;
        // Asked once for both hands, so each anchor begin gets its matching end.
        const s32 wide = hudLayoutWide();
        // 3.
        const HudCounter rc = hudCounterFor(p, GUNRIGHT);
        if (rc.shown) gdl = hudDrawHandCounter(gdl, rc, GUNRIGHT, players, L, R, B, screen, wide);
        // 4.
        const HudCounter lc = hudCounterFor(p, GUNLEFT);
        if (lc.shown) gdl = hudDrawHandCounter(gdl, lc, GUNLEFT, players, L, R, B, screen, wide, &leftIconW);
        // 5.
        if (portGadgetHudNameShown()) {
            const s32 anchor = hudAnchorsToEdges();
            if (anchor) gdl = hudAnchorBegin(gdl, HUD_GROUP_LEFT);
            gdl = portHudScaleBegin(gdl, (f32)L, (f32)B);
            gdl = gunDrawHudString(gdl, portJoyPortGadgetHudName(), L + 30, HUD_ALIGN_START, B - 18, HUD_ALIGN_CENTRE,
                                   1);
            gdl = portHudScaleEnd(gdl);
            if (anchor) gdl = hudAnchorEnd(gdl);
        }
    }
    // 6.
    if (portMissionTimerShown()) {
        // With one player and a left icon 30 wide the timer starts at L + 59 + 3 + 15 = L + 77.
        // Widths below 6, which include HUD_NO_ICON_W and no counter at all, use 12 and give L +
        // 74.
        const s32 x = p->gunammooff ? L + HUD_TIMER_X_HIDDEN
                                    : L + mL + 3 + (leftIconW < 6 ? 12 : leftIconW / 2);
        gdl = portDrawMissionTimer(gdl, x);
    }
    // 7.
    if (p->mpmenuon || (p->gunammooff & ~(GUNAMMO_HIDE_OPTION | GUNAMMO_HIDE_DEAD))) return gdl;
    if (players >= 2 && portMpShowNames()) {
        // Room for the characters, the newline and the terminator.
        char label[HUD_LABEL_CHARS + 2];
        hudPlayerLabel(label, sizeof label, get_cur_playernum());
        const s32 wide = hudLayoutWide();
        if (wide) gdl = hudAnchorBegin(gdl, HUD_GROUP_RIGHT);
        gdl = portHudScaleBegin(gdl, (f32)R, (f32)B);
        gdl = gunDrawHudString(gdl, label, R - 6, HUD_ALIGN_END, B - 1, HUD_ALIGN_END, 1);
        gdl = portHudScaleEnd(gdl);
        if (wide) gdl = hudAnchorEnd(gdl);
    }
    return gdl;
}

// Uses fixed screen positions and plain text, with neither anchor nor scale. For an icon 13 wide,
// centred on 200 with its bottom edge at 180, the magazine ends at 196 - 6 = 190 and the other
// number starts at 203 + 7 = 210.
Gfx *gunDrawWatchAmmoDisplay(Gfx *gdl) {
    const player *p = g_CurrentPlayer;
    if (!p) return gdl;
    const HudCounter c = hudCounterFor(p, GUNRIGHT);
    if (!c.shown) return gdl;
    sImageTableEntry *icon = hudIconOf(c.type);
    s32 w = HUD_NO_ICON_W;
    if (icon) {
        gdl = set_rgba_redirect_generate_microcode(gdl, icon, 200, 180, 0, 0, 0.0f);
        w = icon->width;
    }
    return hudDrawCounts(gdl, c, 196 - w / 2, HUD_ALIGN_END, 203 + (w + 1) / 2, HUD_ALIGN_START, 177, 0);
}

// --- Sight ---------------------------------------------------------------------------------

u32 hudTargetTexelColour(const TargetTexel *t, s32 colour) {
    if (colour < 0) return (u32)t->r << 24 | (u32)t->g << 16 | (u32)t->b << 8 | t->a;
    // Green serves as the pixel's whitish base and red minus green as the strength of its tint.
    // Pixel (245, 39, 39) has a span of 206, so player colour 0x00FF00 turns it into (39, 245,
    // 39); alpha is kept.
    const s32 span = t->r > t->g ? t->r - t->g : 0;
    const s32 ch[3] = {(colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF};
    u32 out = t->a;
    for (s32 k = 0; k < 3; k++) {
        s32 v = t->g + ch[k] * span / 255;
        if (v > 255) v = 255;
        out |= (u32)v << (24 - 8 * k);
    }
    return out;
}

// Packs a fill rectangle in quarter pixels: lower right corner in the first word, upper left in
// the second. Each coordinate keeps 12 bits, so values outside 0 to 4095 wrap.
static Gfx *hudFillQuarter(Gfx *gdl, s32 ulx, s32 uly, s32 lrx, s32 lry) {
    *gdl++ = Gfx{0xF6000000u | ((u32)lrx & 0xFFFu) << 12 | ((u32)lry & 0xFFFu),
                 ((u32)ulx & 0xFFFu) << 12 | ((u32)uly & 0xFFFu)};
    return gdl;
}

// Draws the table's pixels around (ax, ay) as separate rectangles; c scales their width and x
// offsets, leaving heights alone.
static Gfx *hudSmallCrosshair(Gfx *gdl, f32 ax, f32 ay, f32 c, s32 colour) {
    const bool quant = hudXhairQuantOn() != 0;
    gdl = microcode_constructor(gdl);
    *gdl++ = Gfx{0xE7000000u, 0};
    // The rectangles take their colour as the shade of their corners.
    *gdl++ = Gfx{0xFCFFFFFFu, 0xFFFE793Cu};
    for (const TargetTexel &t : kTargetTexels) {
        // Drops the outermost pixels of each arm, so 48 of the 56 entries are drawn.
        if (t.x == -8 || t.x == 7 || t.y == -8 || t.y == 7) continue;
        // Neighbours share an edge value, so no gap opens at any c. With ax = 160, c = 0.75 and
        // t.x = 2 the edges are 161.5 and 162.25 pixels, or 646 and 649 quarters.
        const f32 ulx = (ax + (f32)t.x * c) * 4.0f, lrx = (ax + (f32)(t.x + 1) * c) * 4.0f;
        // Screen y grows downwards while the table's grows upwards, hence the subtraction: with ay
        // = 120, t.y = 3 covers 116 to 117.
        const f32 uly = (ay - (f32)t.y - 1.0f) * 4.0f, lry = (ay - (f32)t.y) * 4.0f;
        *gdl++ = Gfx{0xFA000000u, hudTargetTexelColour(&t, colour)};
        if (quant) {
            gdl = hudFillQuarter(gdl, (s32)lroundf(ulx), (s32)lroundf(uly), (s32)lroundf(lrx), (s32)lroundf(lry));
        } else {
            // floorf rounds down on both sides of zero, where a plain cast would round negative
            // edges up. The tag carries the exact edges and goes directly before the fill it
            // describes.
            const s32 iulx = (s32)floorf(ulx), iuly = (s32)floorf(uly), ilrx = (s32)floorf(lrx),
                      ilry = (s32)floorf(lry);
            gdl = portRectPreciseTag(gdl, ulx, uly, lrx, lry, iulx, iuly, ilrx, ilry);
            gdl = hudFillQuarter(gdl, iulx, iuly, ilrx, ilry);
        }
    }
    return combiner_bayer_lod_perspective(gdl);
}

static Gfx *hudCrosshairImage(Gfx *gdl, f32 ax, f32 ay, f32 halfX, s32 playerColour) {
    sImageTableEntry *img = crosshairimage;
    if (!img) return gdl;
    if (hudXhairDbgOn() && !sImageLogged) {
        sImageLogged = 1;
        portConLogf("qv: xhairdbg: IMAGE index=%u w=%u h=%u level=%u fmt=%u depth=%u\n", img->texturenum, img->width,
                    img->height, img->level, img->format, img->depth);
    }
    // Marks where texSelect starts writing, so that the loop below touches just the commands it
    // added.
    Gfx *from = gdl;
    texSelect(&gdl, img, TEX_KIND_TRANSLUCENT, 0, 0);
    // A player whose colour differs from the common one gets a recoloured copy: the address in the
    // set-texture-image commands is redirected to it. If no copy is available the commands stay as
    // they were.
    if (playerColour != portCrosshairColor()) {
        u8 *copy = portTexCrosshairCopyFor(playerColour);
        if (copy) {
            for (Gfx *g = from; g < gdl; g++) {
                if ((g->w0 >> 24) == 0xFDu) g->w1 = (u32)(uintptr_t)copy;
            }
        }
    }
    const coord2d centre = {ax, ay}, half = {halfX, HUD_SIGHT_HALF};
    // Restored afterwards, because the flag is shared by all textured rectangles and would
    // otherwise tag later ones too.
    const s32 was = g_portRectPrecise;
    g_portRectPrecise = 1;
    gdl = portDisplayCrosshairImage(gdl, &centre, &half, HUD_SIGHT_TEXELS, HUD_SIGHT_TEXELS, HUD_SIGHT_ALPHA,
                                    img->level > 0);
    g_portRectPrecise = was;
    return combiner_bayer_lod_perspective(gdl);
}

void gunDrawSight(Gfx **gdlp) {
    player *p = g_CurrentPlayer;
    if (!p) return;
    Gfx *gdl = *gdlp;
    // An exact comparison, not a bit test: if a script, the watch or death hides the sight as
    // well, the small crosshair stays away too.
    const bool small = p->gunsightmode == GUNSIGHT_HIDE_INPUT && !p->mpmenuon && !p->jarndead && portAlwaysCrosshair();
    // 2.
    if (!small && (p->gunsightmode != 0 || p->mpmenuon)) return;
    const bool reach = portAimReachX() > HUD_WIDE_MIN;
    f32 ax = p->crosshair_angle.x;
    const f32 ay = p->crosshair_angle.y;
    f32 c = 1.0f;
    if (reach) {
        // The anchor opens before the scale bracket, and ax is converted before it serves as pivot
        // and centre. A wide factor of 4/3 makes c 0.75, so the image's half width drops from 16
        // to 12 while its height stays.
        gdl = hudAnchorBegin(gdl, HUD_GROUP_CROSSHAIR);
        ax = jarnviewAimUnpinX(ax);
        c = 1.0f / g_jarnviewSceneWideFactor;
    }
    // Scaling about the aim point itself changes the sight's size without moving where it points.
    gdl = portHudScaleBegin(gdl, ax, ay);
    const s32 colour = portPlayerCrosshairColor(get_cur_playernum());
    if (small) {
        // 1.
        gdl = hudSmallCrosshair(gdl, ax, ay, c, colour);
    } else {
        // 3.
        gdl = hudCrosshairImage(gdl, ax, ay, HUD_SIGHT_HALF * c, colour);
    }
    gdl = portHudScaleEnd(gdl);
    if (reach) gdl = hudAnchorEnd(gdl);
    *gdlp = gdl;
}
