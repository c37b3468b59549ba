// Screen tint and fades, the body fade, and the HUD message boxes.
#include "game/player/jarnfade.h"
#include "game/player/jarncamera.h"

#include "debugmenu.h"
#include "detmath.h"
#include "game/chr/chr.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/menu/text.h"
#include "game/player/cheat.h"
#include "game/player/items.h"
#include "game/player/player.h"
#include "game/prop/alarm.h"
#include "port_console.h"
#include "port_env.h"
#include "port_input.h"
#include "port_joy.h"
#include "port_settings.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#define FADE_RAD_TO_DEG 57.29578f

// With one player these slots form a ring queue. With several, the slot number is the player
// number and nothing queues.
char stringbuffer_lowerleft[HUDMSG_BOTTOM_SLOTS][HUDMSG_BOTTOM_CHARS + 1];
// Number of messages queued, counting the one on show. Added to the start index below, it gives
// the next free slot.
s32 display_statusbar;
s32 status_bar_text_buffer_index;
char stringbuffer_top[HUDMSG_TOP_SLOTS][HUDMSG_TOP_CHARS + 1];
s32 display_upper_text_window;
s32 upper_text_buffer_index;
// Ticks left for the message on show; a negative value means none is being timed, so the tick may
// start the next.
s32 upper_text_window_timer = -1;
s32 g_UpperTextDisplayFlag;
// Counts messages that pass the quiet check, including those later dropped because the queue is
// full.
s32 g_HudMsgBottomShown;
TextGlyph *copy_1stfonttable;
TextFont *copy_2ndfonttable;
char g_HudMsgBottomText[HUDMSG_BOTTOM_TEXT_MAX];

// Copies at most max characters and always ends the copy.
static void fadeCopyText(char *dst, const char *src, s32 max) {
    // A null source gives an empty string. The end mark can land at dst[max], so dst needs max + 1
    // bytes.
    s32 n = 0;
    if (src)
        while (n < max && src[n]) {
            dst[n] = src[n];
            n++;
        }
    dst[n] = '\0';
}

static s32 fadeMpMenuOn(const player *p) { return getPlayerCount() > 1 && p->mpmenuon; }

// --- Colour screen -------------------------------------------------------------------

void currentPlayerSetFadeColour(s32 r, s32 g, s32 b, f32 frac) {
    // A running fade is not stopped here, so its next update overwrites this colour.
    player *p = g_CurrentPlayer;
    if (!p) return;
    p->colourscreenred = r;
    p->colourscreengreen = g;
    p->colourscreenblue = b;
    p->colourscreenfrac = frac;
}

// Starts a fade from whatever tint is on screen now, so a fade begun in the middle of another does
// not jump. A time of 0 reaches the new colour on the next update; a negative time counts as
// already complete and the new colour is never applied.
void currentPlayerAdjustFade(f32 maxfadetime, s32 r, s32 g, s32 b, f32 frac) {
    player *p = g_CurrentPlayer;
    if (!p) return;
    p->colourfadetime60 = 0.0f;
    p->colourfadetimemax60 = maxfadetime;
    p->colourfaderedold = p->colourscreenred;
    p->colourfadegreenold = p->colourscreengreen;
    p->colourfadeblueold = p->colourscreenblue;
    p->colourfadefracold = p->colourscreenfrac;
    p->colourfaderednew = r;
    p->colourfadegreennew = g;
    p->colourfadebluenew = b;
    p->colourfadefracnew = frac;
}

// Passes the present colour as the target too, so just the opacity moves. A colour fade still
// running stops at the shade it has reached.
void currentPlayerSetFadeFrac(f32 maxfadetime, f32 frac) {
    player *p = g_CurrentPlayer;
    if (!p) return;
    currentPlayerAdjustFade(maxfadetime, p->colourscreenred, p->colourscreengreen, p->colourscreenblue, frac);
}

// With no current player this reports complete, so a caller waiting on it is not held up.
s32 currentPlayerIsFadeComplete(void) { return !g_CurrentPlayer || g_CurrentPlayer->colourfadetimemax60 < 0.0f; }

void currentPlayerUpdateColourScreenProperties(void) {
    player *p = g_CurrentPlayer;
    if (!p || p->colourfadetimemax60 < 0.0f) return;
    p->colourfadetime60 += g_GlobalTimerDelta;
    if (p->colourfadetime60 < p->colourfadetimemax60) {
        // The mix is taken from the stored start values, not from the last frame's, so rounding
        // does not build up. Red going from 0 to 150 over 60 ticks is 75 at tick 30.
        const f32 t = p->colourfadetime60 / p->colourfadetimemax60;
        p->colourscreenfrac = p->colourfadefracold + (p->colourfadefracnew - p->colourfadefracold) * t;
        p->colourscreenred = p->colourfaderedold + (s32)((p->colourfaderednew - p->colourfaderedold) * t);
        p->colourscreengreen = p->colourfadegreenold + (s32)((p->colourfadegreennew - p->colourfadegreenold) * t);
        p->colourscreenblue = p->colourfadeblueold + (s32)((p->colourfadebluenew - p->colourfadeblueold) * t);
        return;
    }
    // The targets are copied as they are, so the fade ends exactly on them however far the last
    // step overshot. The negative time then marks it complete and frees the tint for direct
    // setting.
    p->colourscreenred = p->colourfaderednew;
    p->colourscreengreen = p->colourfadegreennew;
    p->colourscreenblue = p->colourfadebluenew;
    p->colourscreenfrac = p->colourfadefracnew;
    p->colourfadetimemax60 = -1.0f;
}

// Writes one display list command and returns the place for the next, so the result must be
// carried on by the caller.
static Gfx *fadeWord(Gfx *gdl, u32 w0, u32 w1) {
    gdl->w0 = w0;
    gdl->w1 = w1;
    return gdl + 1;
}

// A corner in 10.2 fixed point, clamped to the command's 12 bits.
static u32 fadeFixed(s32 v) {
    // A negative corner would turn into a huge unsigned value, so it becomes 0 first. A corner at
    // 320 gives 320 x 4 = 1280.
    if (v < 0) v = 0;
    return ((u32)v << 2) & 0xFFFu;
}

Gfx *currentPlayerDrawFade(Gfx *gdl) {
    const player *p = g_CurrentPlayer;
    if (!p) return gdl;
    u32 colour;
    // While either camera frame counter is running, the view is filled with opaque black, whatever
    // the tint is.
    if (cameraFrameCounter1 != 0 || cameraFrameCounter2 != 0) {
        colour = 0x000000FFu;
    } else if (p->colourscreenfrac > 0.0f) {
        // Packs red, green, blue and opacity into one word, from the top byte down. An opacity of
        // 0.5 gives 127, as the fraction is cut off.
        colour = (u32)(p->colourscreenred & 0xFF) << 24 | (u32)(p->colourscreengreen & 0xFF) << 16 |
                 (u32)(p->colourscreenblue & 0xFF) << 8 | ((u32)(s32)(p->colourscreenfrac * 255.0f) & 0xFFu);
    } else {
        return gdl;
    }
    const s32 left = p->viewleft, top = p->viewtop;
    const s32 right = left + p->viewx, bottom = top + p->viewy;
    gdl = fadeWord(gdl, 0xE7000000u, 0x00000000u);
    gdl = fadeWord(gdl, 0xBA001402u, 0x00000000u);
    gdl = fadeWord(gdl, 0xBA000602u, 0x000000C0u);
    gdl = fadeWord(gdl, 0xBA001301u, 0x00000000u);
    gdl = fadeWord(gdl, 0xB9000002u, 0x00000000u);
    gdl = fadeWord(gdl, 0xBA001001u, 0x00000000u);
    gdl = fadeWord(gdl, 0xBA000C02u, 0x00002000u);
    gdl = fadeWord(gdl, 0xBA000903u, 0x00000C00u);
    gdl = fadeWord(gdl, 0xBA000E02u, 0x00000000u);
    gdl = fadeWord(gdl, 0xB900031Du, 0x00504340u);
    gdl = fadeWord(gdl, 0xFCFFFFFFu, 0xFFFDF6FBu);
    gdl = fadeWord(gdl, 0xFA000000u, colour);
    // The lower right corner goes in the first word and the upper left in the second. A view of
    // 320 x 240 at 0, 0 gives 0xF65003C0 and 0.
    gdl = fadeWord(gdl, 0xF6000000u | fadeFixed(right) << 12 | fadeFixed(bottom), fadeFixed(left) << 12 | fadeFixed(top));
    gdl = fadeWord(gdl, 0xE7000000u, 0x00000000u);
    // Three settings made before the rectangle are given other values here, so what is drawn next
    // does not inherit them from the fade.
    gdl = fadeWord(gdl, 0xBA000602u, 0x00000040u);
    gdl = fadeWord(gdl, 0xBA001301u, 0x00080000u);
    gdl = fadeWord(gdl, 0xBA001001u, 0x00010000u);
    return gdl;
}

// --- Body fade -----------------------------------------------------------------------

static ChrRecord *fadeBody(void) {
    player *p = g_CurrentPlayer;
    return p && p->prop ? chrFromProp(p->prop) : nullptr;
}

void currentPlayerStartChrFade(f32 duration60, f32 targetfrac) {
    player *p = g_CurrentPlayer;
    ChrRecord *chr = fadeBody();
    // A body is found only when there is a current player, so this check also covers the use of p
    // below.
    if (!chr) return;
    p->jarnfadetime60 = 0.0f;
    p->jarnfadetimemax60 = duration60;
    // Starts from the body's present alpha, so a new fade takes over smoothly from an unfinished
    // one.
    p->jarnfadefracold = chr->fadealpha / 255.0f;
    p->jarnfadefracnew = targetfrac;
}

// Stops a running body fade and shows the body fully.
void currentPlayerResetToDefaultChrFade(void) {
    player *p = g_CurrentPlayer;
    if (!p) return;
    // The negative maximum stops the tick, which would otherwise overwrite the full alpha set
    // below.
    p->jarnfadetime60 = p->jarnfadetimemax60 = -1.0f;
    p->jarnfadefracold = p->jarnfadefracnew = 1.0f;
    if (ChrRecord *chr = fadeBody()) chr->fadealpha = 255;
}

void currentPlayerTickChrFade(void) {
    player *p = g_CurrentPlayer;
    if (!p || p->jarnfadetimemax60 < 0.0f) return;
    f32 frac;
    p->jarnfadetime60 += g_GlobalTimerDelta;
    if (p->jarnfadetime60 < p->jarnfadetimemax60) {
        // Going from 1 to 0 over 60 ticks, tick 15 gives 0.75, stored below as alpha 191.
        frac = p->jarnfadefracold + (p->jarnfadefracnew - p->jarnfadefracold) * p->jarnfadetime60 / p->jarnfadetimemax60;
    } else {
        // Ends the fade but still lets the target be written once below. The time runs on even
        // when there is no body to change.
        p->jarnfadetimemax60 = -1.0f;
        frac = p->jarnfadefracnew;
    }
    if (ChrRecord *chr = fadeBody()) chr->fadealpha = (u8)(s32)(frac * 255.0f);
}

// --- Bottom messages -----------------------------------------------------------------

void hudmsgsSetOn(s32 flags) {
    // Each bit is a separate reason to hide. Messages come back when the last bit is cleared, so
    // one caller cannot undo another's hide.
    if (g_CurrentPlayer) g_CurrentPlayer->hudmessoff &= ~flags;
}
void hudmsgsSetOff(s32 flags) {
    if (g_CurrentPlayer) g_CurrentPlayer->hudmessoff |= flags;
}

void hudmsgBottomShow(const char *mess) {
    if (g_PortHudMsgQuiet) return;
    g_HudMsgBottomShown++;
    // Keeps the latest text even when the queue below has no room for it.
    fadeCopyText(g_HudMsgBottomText, mess, HUDMSG_BOTTOM_CHARS);
    if (getPlayerCount() > 1) {
        const s32 n = get_cur_playernum();
        if (n < 0 || n >= HUDMSG_BOTTOM_SLOTS || !g_CurrentPlayer) return;
        fadeCopyText(stringbuffer_lowerleft[n], mess, HUDMSG_BOTTOM_CHARS);
        // With several players a new message replaces the old one at once and gets the full time.
        g_CurrentPlayer->jarnmesscnt = HUDMSG_BOTTOM_TICKS;
        return;
    }
    // A full queue drops the new message and keeps those already waiting.
    if (display_statusbar >= HUDMSG_BOTTOM_SLOTS) return;
    // The write slot is the start index plus the count, wrapped round. With start 2 and one
    // message queued it is 3 modulo the slot count.
    fadeCopyText(stringbuffer_lowerleft[(display_statusbar + status_bar_text_buffer_index) % HUDMSG_BOTTOM_SLOTS], mess,
                 HUDMSG_BOTTOM_CHARS);
    display_statusbar++;
}

// Empties the slots of every player, but resets the timer and hide bits of the current player
// alone.
void hudmsgBottomReset(void) {
    display_statusbar = 0;
    status_bar_text_buffer_index = 0;
    memset(stringbuffer_lowerleft, 0, sizeof stringbuffer_lowerleft);
    if (g_CurrentPlayer) {
        g_CurrentPlayer->jarnmesscnt = -1;
        g_CurrentPlayer->hudmessoff = 0;
    }
}

void hudmsgBottomTick(s32 ticks) {
    player *p = g_CurrentPlayer;
    // While messages are hidden the countdown stands still, so a message keeps its remaining time
    // until it can be seen again.
    if (!p || p->hudmessoff || fadeMpMenuOn(p)) return;
    if (p->jarnmesscnt >= 0) {
        p->jarnmesscnt -= ticks;
        // With several players there is no queue to advance; a timer below zero is enough to stop
        // the drawing.
        if (getPlayerCount() > 1) return;
        if (p->jarnmesscnt < 0) {
            // The message on show has run out: the count drops and the start index moves on, which
            // frees its slot.
            if (display_statusbar > 0) display_statusbar--;
            status_bar_text_buffer_index = (status_bar_text_buffer_index + 1) % HUDMSG_BOTTOM_SLOTS;
        } else if (display_statusbar > 1 && p->jarnmesscnt > HUDMSG_BOTTOM_TICKS_QUEUED) {
            // Another message is waiting, so the one on show has its remaining time cut to the
            // short duration.
            p->jarnmesscnt = HUDMSG_BOTTOM_TICKS_QUEUED;
        }
    }
    // Runs after the expiry above, so the next message starts in the same tick. The last one in
    // the queue gets the full time, others the short one.
    if (getPlayerCount() <= 1 && p->jarnmesscnt < 0 && display_statusbar > 0)
        p->jarnmesscnt = display_statusbar == 1 ? HUDMSG_BOTTOM_TICKS : HUDMSG_BOTTOM_TICKS_QUEUED;
}

// The left hand's weapon counts ammunition: the ammo line takes the box's place.
static s32 fadeLeftHandUsesAmmo(const player *p) {
    const WeaponStats *s = get_ptr_item_statistics(p->hands[GUNLEFT].weaponnum);
    return p->hands[GUNLEFT].weaponnum > ITEM_FIST && s && s->AmmoType != 0;
}

Gfx *hudmsgBottomRender(Gfx *gdl) {
    const player *p = g_CurrentPlayer;
    if (!p || p->hudmessoff || p->jarnmesscnt < 0 || fadeMpMenuOn(p)) return gdl;
    const s32 players = getPlayerCount();
    const char *text;
    if (players > 1) {
        const s32 n = get_cur_playernum();
        if (n < 0 || n >= HUDMSG_BOTTOM_SLOTS) return gdl;
        text = stringbuffer_lowerleft[n];
    } else {
        // The start index names the oldest message, the one the timer is counting for.
        text = stringbuffer_lowerleft[status_bar_text_buffer_index % HUDMSG_BOTTOM_SLOTS];
        if (!text[0]) return gdl;
    }
    TextGlyph *glyphs = copy_1stfonttable ? copy_1stfonttable : ptrFontBankGothicChars;
    TextFont *font = copy_2ndfonttable ? copy_2ndfonttable : ptrFontBankGothic;
    s32 h = 0, w = 0;
    textMeasure(&h, &w, text, glyphs, font, 0);
    const s32 left = p->viewleft, top = p->viewtop, bottom = p->viewtop + p->viewy;
    s32 x = left + (players > 2 ? HUDMSG_BOTTOM_LEFT_MANY : HUDMSG_BOTTOM_LEFT);
    // y is the lower edge of the box, which reaches up from it by the text height.
    s32 y;
    if (players > 2) {
        y = top + 16;
    } else if (fadeLeftHandUsesAmmo(p) || is_clock_drawn_onscreen() || hudGadgetNameOrTimerShown()) {
        y = bottom - HUDMSG_BOTTOM_RAISE_HIGH;
    } else {
        y = bottom - HUDMSG_BOTTOM_RAISE;
    }
    if (players == 2 && get_cur_playernum() == 1) y -= 8;
    const s32 wide = hudLayoutWide();
    // Sets the horizontal anchor for a wide layout. The same command with 0 after the drawing
    // takes it back, so both must depend on the same test.
    if (wide) gdl = fadeWord(gdl, 0x3AFFFF8Fu, (u32)(hudAnchorFraction() | 0x10));
    // Scales about the lower left corner of the view, so the box stays tied to that corner.
    gdl = portHudScaleBegin(gdl, (f32)left, (f32)bottom);
    gdl = microcode_constructor(gdl);
    // The box comes first so that the text lies over it, and its corners are worked out before x
    // and y are handed on by address.
    gdl = draw_blackbox_to_screen(gdl, x, y - h, x + w, y);
    gdl = textRenderOutlined(gdl, &x, &y, text, glyphs, font, 0xFFFFFFFFu, 0x646464FFu);
    gdl = combiner_bayer_lod_perspective(gdl);
    gdl = portHudScaleEnd(gdl);
    if (wide) gdl = fadeWord(gdl, 0x3AFFFF8Fu, 0);
    return gdl;
}

// --- Top messages --------------------------------------------------------------------

void hudmsgTopShow(const char *mess) {
    // As with the bottom queue, a message that finds no free slot is dropped. This queue is shared
    // by the players, not split by number.
    if (display_upper_text_window >= HUDMSG_TOP_SLOTS) return;
    fadeCopyText(stringbuffer_top[(display_upper_text_window + upper_text_buffer_index) % HUDMSG_TOP_SLOTS], mess,
                 HUDMSG_TOP_CHARS);
    display_upper_text_window++;
}

void jarnviewUpperTextWindowTimerTick(void) {
    const player *p = g_CurrentPlayer;
    // A set display flag or an open match menu pauses the countdown, so the queue waits rather
    // than running out unseen.
    if (g_UpperTextDisplayFlag || (p && fadeMpMenuOn(p))) return;
    if (upper_text_window_timer >= 0) {
        upper_text_window_timer -= g_ClockTimer;
        if (upper_text_window_timer >= 0) {
            // Shortens the message on show once others wait behind it.
            if (display_upper_text_window > 1 && upper_text_window_timer > HUDMSG_TOP_TICKS_QUEUED)
                upper_text_window_timer = HUDMSG_TOP_TICKS_QUEUED;
        } else {
            if (display_upper_text_window > 0) display_upper_text_window--;
            upper_text_buffer_index = (upper_text_buffer_index + 1) % HUDMSG_TOP_SLOTS;
        }
    }
    // Also catches the message that follows one expired just above, so there is no empty frame
    // between them.
    if (display_upper_text_window > 0 && upper_text_window_timer < 0)
        upper_text_window_timer = display_upper_text_window == 1 ? HUDMSG_TOP_TICKS : HUDMSG_TOP_TICKS_QUEUED;
}

void jarnviewResetUpperTextDisplay(void) {
    upper_text_window_timer = -1;
    display_upper_text_window = 0;
    upper_text_buffer_index = 0;
    g_UpperTextDisplayFlag = 0;
    memset(stringbuffer_top, 0, sizeof stringbuffer_top);
}
// Bits add up as separate reasons; the window stays hidden until each one set has been cleared.
void jarnviewSetUpperTextDisplayFlag(s32 bits) { g_UpperTextDisplayFlag |= bits; }
void jarnviewClearUpperTextDisplayFlag(s32 bits) { g_UpperTextDisplayFlag &= ~bits; }

// A band of alpha 100 across the screen behind a line.
static Gfx *fadeBand(Gfx *gdl, s32 top, s32 bottom) {
    return microcode_constructor_related_to_menus(gdl, 0, top, getWidth320or440(), bottom, 0x00000064u);
}

// QV_WATCHDBG: on unless unset or "0"; read once.
static s32 sWatchDbg = -1;
static FILE *sWatchDbgLog;
static s32 fadeWatchDbgOn(void) {
    // A negative value means the setting has not been read yet.
    if (sWatchDbg < 0) {
        const char *v = portEnvGet("QV_WATCHDBG");
        sWatchDbg = v && strcmp(v, "0") != 0;
    }
    return sWatchDbg;
}

// Puts the switch back to unread, so the next query looks at the environment again. Clearing the
// log pointer after closing lets the next debug line open the file anew.
void hudmsgTestResetSwitches(void) {
    sWatchDbg = -1;
    if (sWatchDbgLog) fclose(sWatchDbgLog);
    sWatchDbgLog = nullptr;
}

static Gfx *fadeDebugLine(Gfx *gdl, s32 x, s32 y, const char *text) {
    s32 h = 0, w = 0;
    // Measured first because the band behind the line needs the text height.
    textMeasure(&h, &w, text, ptrFontBankGothicChars, ptrFontBankGothic, 0);
    gdl = fadeBand(gdl, y - 2, y + h);
    return textRender(gdl, &x, &y, text, ptrFontBankGothicChars, ptrFontBankGothic, 0xFFFFFFFFu, getWidth320or440(),
                      getHeight330or240(), 0, 0);
}

static Gfx *fadeDebugLines(Gfx *gdl, const player *p) {
    const s32 left = p->viewleft, top = p->viewtop;
    const s32 posOn = get_debug_testingmanpos_flag();
    s32 y = top + 17;
    char buf[160];
    if (posOn) {
        const coord3d &c = p->collision_info.collision_position;
        const StandTile *tile = p->collision_info.current_tile_ptr;
        char room[16];
        // The room shows as -1 when the player has no current tile.
        snprintf(room, sizeof room, "%d", tile ? getTileRoom(tile) : -1);
        const coord3d &f = p->collision_info.theta_transform;
        // Facing along +z reads 0 and along -x reads 90; the range is -180 to 180.
        const s32 heading = (s32)(atan2f(-f.x, f.z) * FADE_RAD_TO_DEG);
        // Fixed columns for the five cells, so the numbers do not shift sideways as their lengths
        // change.
        const s32 offsets[] = {0, 87, 141, 195, 288};
        char cells[5][32];
        snprintf(cells[0], sizeof cells[0], "%8s", room);
        snprintf(cells[1], sizeof cells[1], "x %4.0f", c.x);
        snprintf(cells[2], sizeof cells[2], "y %4.0f", c.y);
        snprintf(cells[3], sizeof cells[3], "z %4.0f", c.z);
        snprintf(cells[4], sizeof cells[4], "H %d P %d", heading, (s32)p->vv_verta);
        for (s32 i = 0; i < 5; i++) gdl = fadeDebugLine(gdl, left + 17 + offsets[i], y, cells[i]);
    }
    if (portInputShowInput() && get_cur_playernum() == 0) {
        // Sits below the position row when that is on and takes its place at top + 17 when it is
        // off. With three or more players it is 16 lower.
        s32 sy = top + 32 + (getPlayerCount() > 2 ? 16 : 0) - (posOn ? 0 : 15);
        snprintf(buf, sizeof buf, "X %d  Y %d", joyGetStickX(0), joyGetStickY(0));
        gdl = fadeDebugLine(gdl, left + 17, sy, buf);
        // Moves the base line along, so the watch line lands 15 below the stick line.
        y = sy;
    }
    if (fadeWatchDbgOn()) {
        const hand &lh = p->hands[GUNLEFT];
        // The model frame is printed times ten to keep one decimal in an integer: 2.5 shows as 25.
        snprintf(buf, sizeof buf, "F %d  W %d/%d A %d R %d  LH %d/%d/%d an %d v %d inv %d", portWatchDbgFrames(),
                 p->watch_animation_state, portWatchDbgModelState(), (s32)(portWatchDbgModelFrame() * 10.0f),
                 g_portWatchDrawnThisFrame, p->hand_item[GUNLEFT], lh.weaponnum, lh.weapon_action_state,
                 p->handmodelitem[GUNLEFT], !p->hand_invisible[GUNLEFT], p->equipcuritem);
        gdl = fadeDebugLine(gdl, left + 17, y + 15, buf);
        // Opened at the first line and kept open. If opening fails, the next call tries again and
        // the screen line still appears.
        if (!sWatchDbgLog) sWatchDbgLog = fopen("watchdbg.log", "a");
        if (sWatchDbgLog) {
            fprintf(sWatchDbgLog, "%s pausing %d\n", buf, p->pausing_flag);
            // Flushed after each line, so the log is up to date even if the program stops
            // abruptly.
            fflush(sWatchDbgLog);
        }
        // Cleared once reported, so the next line tells whether the watch was drawn since this
        // one.
        g_portWatchDrawnThisFrame = 0;
    }
    return gdl;
}

Gfx *hudmsgTopRender(Gfx *gdl) {
    const player *p = g_CurrentPlayer;
    if (!p) return gdl;
    const char *text = stringbuffer_top[upper_text_buffer_index % HUDMSG_TOP_SLOTS];
    // The debug lines use the same area, so they are drawn just when no top message is on show.
    if (g_UpperTextDisplayFlag || upper_text_window_timer < 0 || !text[0] || fadeMpMenuOn(p))
        return fadeDebugLines(gdl, p);
    s32 h = 0, w = 0;
    textMeasure(&h, &w, text, ptrFontZurichBoldChars, ptrFontZurichBold, 0);
    s32 x = p->viewleft + 30, y = p->viewtop + 13;
    if (cameraBufferToggle) {
        x = p->viewleft + 70;
        // Snaps the line to a step of 11 and then lifts it by 2: a view top of 0 gives 22 - 2 =
        // 20.
        y = ((p->viewtop + 32) / 11) * 11 - 2;
    }
    s32 bandTop = y - 2, bandBottom = y + h;
    if (portHudScaleActive()) {
        // The band's edges come halfway towards the view top, as the drawing
        // is scaled about it.
        bandTop = p->viewtop + (bandTop - p->viewtop) / 2;
        // With the view top at 0, a lower edge of 24 becomes 12.
        bandBottom = p->viewtop + (bandBottom - p->viewtop) / 2;
    }
    gdl = microcode_constructor(gdl);
    // Drawn before the scaling starts, which is why its edges had to be moved by hand above; the
    // text after it is scaled.
    gdl = fadeBand(gdl, bandTop, bandBottom);
    gdl = portHudScaleBegin(gdl, (f32)p->viewleft, (f32)p->viewtop);
    gdl = textRender(gdl, &x, &y, text, ptrFontZurichBoldChars, ptrFontZurichBold, 0xFFFFFFFFu, getWidth320or440(),
                     getHeight330or240(), 0, 0);
    gdl = portHudScaleEnd(gdl);
    return combiner_bayer_lod_perspective(gdl);
}
