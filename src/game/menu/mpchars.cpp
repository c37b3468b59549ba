// The per-player multiplayer menus: character select (15), handicap (16)
// and control style (17). Every chosen player works on their own pad in their
// own panel at the same time; the panels' layout is shared with team select.
#include "game/menu/mpmenus.h"

#include "game/core/viewport.h"
#include "game/level/lvl.h"
#include "game/menu/filesel.h"
#include "game/menu/frontcursor.h"
#include "game/menu/lang.h"
#include "game/menu/menu_handlers.h"
#include "game/menu/menudriver.h"
#include "game/menu/missionsel.h"
#include "game/menu/mpsetup.h"
#include "game/menu/text.h"
#include "game/menu/text_gbi.h"
#include "game/model/image.h"
#include "game/model/texdl.h"
#include "game/player/hud.h"
#include "port_console.h"
#include "port_input.h"
#include "port_input_settings.h"

#include <string.h>

#define MP_BTN_B 0x4000
#define MP_BTNS_CHOOSE 0xB000 // A, Z, START
#define MP_BTNS_LEFT 0x0202   // d-pad and camera left
#define MP_BTNS_RIGHT 0x0101  // d-pad and camera right
#define MP_BTNS_TRIGGERS 0x0030
// The stick is read as a position from -2 to 1: the two ends mean left and right, and both -1 and
// 0 count as centred.
#define MP_STICK_RIGHT 1
#define MP_STICK_LEFT -2
#define MP_RGBA_TEXT 0x000000FFu

#define MPCHAR_TEXT_PROMPT 0x9C55
#define MPHANDICAP_TEXT_PROMPT 0x9C56
#define MPCONTROL_TEXT_PROMPT 0x9D1D
// Portraits: a loaded image table word holds an address, far above these.
#define MPCHAR_TEXNUM_UNLOADED 3000
#define MPCHAR_PORTRAITS 16
#define MPCHAR_PORTRAIT_TILES 4
#define MPCHAR_NEIGHBOURS 3
#define MPCHAR_FADE_BAND 40

// A player's strip: cur is the target position that input moves, prev is the slot the strip has
// reached, and the scroll offset is how far it stands past that slot. mpCharScroll keeps the
// offset from 0 to MPCHAR_SLOT_UNITS - 1. These are strip positions, which portMpCharAt turns into
// characters.
s32 mp_char_cur_select_player[4];
s32 mp_char_prev_select_player[4];
s32 mp_char_select_scroll_offset[4];
// Also the confirmed flag of menus 16 and 17, so the init of each menu has to clear it.
s32 player_has_selected_char[4];
// Zoom of the chosen portrait: 1 on the choice, growing to MPCHAR_ZOOM_MAX, and back down to 0
// after a cancel.
s32 size_mp_select_image_player[4];
s32 mp_stick_was_centred[4];

// --- Panels ------------------------------------------------------------------------------------

MpPanel mpPanelOf(s32 player, s32 players) {
    MpPanel p;
    // Two players get wide panels, one above the other. For other counts bit 0 of the player picks
    // the column and bit 1 the row, so player index 2 lands lower left, centred on (125, 240).
    if (players == 2) {
        const s32 lower = player & 1;
        p.cx = 213;
        p.cy = lower ? 240 : 100;
        p.ulx = 44, p.lrx = 382;
        p.uly = lower ? 175 : 35, p.lry = lower ? 305 : 165;
        p.fadeLeft = 51, p.fadeRight = 374;
        return p;
    }
    const s32 right = player & 1, lower = (player >> 1) & 1;
    p.cx = right ? 300 : 125;
    p.cy = lower ? 240 : 100;
    p.ulx = right ? 219 : 44, p.lrx = right ? 382 : 207;
    p.uly = lower ? 175 : 35, p.lry = lower ? 305 : 165;
    p.fadeLeft = right ? 226 : 51, p.fadeRight = right ? 374 : 199;
    return p;
}

// Writes a set-scissor command, whose corners are 12-bit fields in quarter pixels: x 44 is stored
// as 176. A null panel means the whole screen, and the draw routines end with that so that later
// drawing is not cut to the last panel.
Gfx *mpPanelClip(Gfx *gdl, const MpPanel *panel) {
    s32 ulx = 0, uly = 0, lrx = viGetX(), lry = viGetY();
    if (panel) ulx = panel->ulx, uly = panel->uly, lrx = panel->lrx, lry = panel->lry;
    return textPut(gdl, 0xED000000u | (u32)(ulx * 4 & 0xFFF) << 12 | (u32)(uly * 4 & 0xFFF),
                   (u32)(lrx * 4 & 0xFFF) << 12 | (u32)(lry * 4 & 0xFFF));
}

Gfx *mpPanelsBegin(Gfx *gdl, s32 players) {
    gdl = mpPageBegin(gdl);
    // The bar fills part of the gap between the left column, which ends at x 207, and the right
    // column, which starts at 219.
    if (players > 2) gdl = microcode_constructor_related_to_menus(gdl, 212, 30, 214, 310, 0x00000080u);
    return gdl;
}

Gfx *mpTextCentred(Gfx *gdl, s32 x, s32 y, const char *text, u32 rgba) {
    s32 w = 0, h = 0;
    soloMenuMeasure(text, &w, &h);
    return soloMenuText(gdl, x - w / 2, y, text, rgba);
}

// --- Portraits -----------------------------------------------------------------------------------

s32 frontCalculateCharacterImageAlpha(s32 x, s32 left, s32 right) {
    // Opacity from the distance to the nearer limit: 15 at the limit itself, 69 at 9 units in, 249
    // at 39, and full from 40 on. Outside the limits it is 0 and the portrait is skipped.
    if (x < left || x > right) return 0;
    const s32 d = x - left < right - x ? x - left : right - x;
    return d < MPCHAR_FADE_BAND ? 15 + 6 * d : 255;
}

static sImageTableEntry *mpPortraitTile(s32 c, s32 k) {
    // The null cases do not depend on k, so a character has either all four tiles or none, and the
    // portrait routine stops before drawing a partial picture.
    if (!mpcharselimages || c < 0 || c >= MP_CHAR_ROWS) return nullptr;
    const s32 photo = mp_chr_setup[c].select_photo;
    if (photo >= MPCHAR_PORTRAITS) return nullptr;
    return &mpcharselimages[photo * MPCHAR_PORTRAIT_TILES + k];
}

Gfx *frontRenderCharacterPortrait(Gfx *gdl, s32 c, s32 x, s32 y, s32 zoom, s32 left, s32 right) {
    // A zoomed portrait is the chosen one, so it is drawn opaque without regard to the fade
    // limits.
    const s32 alpha = zoom ? 255 : frontCalculateCharacterImageAlpha(x, left, right);
    if (alpha <= 0) return gdl;
    // Two by two tiles, 70 + 2z by 84 + 2z, bottom 42 below the line.
    const f32 w = 70.0f + 2.0f * (f32)zoom, h = 84.0f + 2.0f * (f32)zoom;
    // The bottom edge does not depend on the zoom, so a growing portrait rises and widens about x.
    // At zoom 0 and y 100 the bottom is 142, the half tile is 17.5 by 21, and the tile rows are
    // centred on 79 and 121.
    const f32 bottom = (f32)y + 42.0f;
    for (s32 k = 0; k < MPCHAR_PORTRAIT_TILES; k++) {
        sImageTableEntry *img = mpPortraitTile(c, k);
        if (!img) return gdl;
        texSelect(&gdl, img, TEX_KIND_TRANSLUCENT, 0, 0);
        const coord2d half = {w / 4.0f, h / 4.0f};
        const coord2d centre = {(f32)x + (k & 1 ? half.x : -half.x), bottom - h + (k & 2 ? 3.0f : 1.0f) * half.y};
        gdl = display_image_at_position(gdl, &centre, &half, img->width, img->height, 0, 0, 0, 255, 255, 255, alpha,
                                        img->level > 1, 0);
    }
    return gdl;
}

// --- Character select (menu 15) ------------------------------------------------------------------

// Where player p's strip starts: the position of its character, or, for a
// character outside the table (a demo header or a launch switch may hold
// one), of row p, the row the accessors use for an unset character.
static s32 mpCharEntryPos(s32 p) {
    s32 c = player_char[p];
    if (c < 0 || c >= MP_CHAR_ROWS) {
        // -1 is the ordinary unset value and is replaced without a log line; other values outside
        // the table are logged first.
        if (c != -1) portConLogf("qv: mp: player %d has no character %d, shown as character %d\n", p + 1, c, p);
        c = p;
    }
    const s32 pos = portMpCharPos(c);
    return pos >= 0 && pos < MP_CHAR_ROWS ? pos : 0;
}

void init_menu0f_mpcharsel(void) {
    tab_start_selected = tab_next_selected = tab_prev_selected = 0;
    tab_start_highlight = tab_next_highlight = tab_prev_highlight = 0;
    for (s32 c = 0; c < MP_CHAR_ROWS; c++) {
        for (s32 k = 0; k < MPCHAR_PORTRAIT_TILES; k++) {
            sImageTableEntry *img = mpPortraitTile(c, k);
            // The word is below the limit only until its texture is loaded, so entering the menu
            // again, or meeting a second row with the same photo, does not load it twice.
            if (img && img->texturenum < MPCHAR_TEXNUM_UNLOADED) texLoad(&img->texturenum, nullptr);
        }
    }
    for (s32 p = 0; p < MP_PLAYERS_MAX; p++) {
        // Target and reached slot start equal with offset 0, so the strip opens at rest on the
        // player's present character. player_char itself changes only on a confirmation in
        // mpCharBrowse.
        mp_char_cur_select_player[p] = mp_char_prev_select_player[p] = mpCharEntryPos(p);
        mp_char_select_scroll_offset[p] = 0;
        player_has_selected_char[p] = 0;
        size_mp_select_image_player[p] = 0;
    }
    load_walletjarn();
}

static bool mpCharAtRest(s32 p) {
    // Both tests are needed: a leftward slide reaches the target's slot number while its offset is
    // still above 0, and a longer slide passes offset 0 at slots short of the target.
    return mp_char_select_scroll_offset[p] == 0 && mp_char_prev_select_player[p] == mp_char_cur_select_player[p];
}

// One scroll step of player p's strip towards its target.
static void mpCharScroll(s32 p) {
    if (g_ClockTimer <= 0) return;
    // Target and present place are compared in units along the strip. The slot size has to be a
    // whole multiple of the step, or the strip would swing about the target without coming to
    // rest.
    const s32 target = mp_char_cur_select_player[p] * MPCHAR_SLOT_UNITS;
    const s32 at = mp_char_prev_select_player[p] * MPCHAR_SLOT_UNITS + mp_char_select_scroll_offset[p];
    s32 &offset = mp_char_select_scroll_offset[p];
    if (target < at) {
        offset -= MPCHAR_STEP_UNITS;
        // Going below 0 borrows a slot: from slot 3, offset 0, the first step left gives slot 2
        // with an offset one step short of a full slot, which is the same place less one step.
        if (offset < 0) {
            offset += MPCHAR_SLOT_UNITS;
            mp_char_prev_select_player[p]--;
        }
    } else if (target > at) {
        // The carry to the next slot comes when the step would reach a full slot. From one step
        // short of it the offset becomes exactly 0 and the slot number goes up by one.
        if (offset + MPCHAR_STEP_UNITS > MPCHAR_SLOT_UNITS - 1) {
            offset -= MPCHAR_SLOT_UNITS - MPCHAR_STEP_UNITS;
            mp_char_prev_select_player[p]++;
        } else {
            offset += MPCHAR_STEP_UNITS;
        }
    }
}

static void mpCharBrowse(s32 p) {
    s32 &target = mp_char_cur_select_player[p];
    // The last position is bounded by the number of selectable characters and by the table,
    // whichever is smaller.
    const s32 last = (num_chars_selectable_mp < MP_CHAR_ROWS ? num_chars_selectable_mp : MP_CHAR_ROWS) - 1;
    if (mpMenuPressed(p, MP_BTNS_LEFT)) {
        if (target > 0) {
            target--;
            mpMenuBeep();
        }
    } else if (mpMenuPressed(p, MP_BTNS_RIGHT)) {
        if (target < last) {
            target++;
            mpMenuBeep();
        }
    } else if (mpMenuPressed(p, MP_BTNS_CHOOSE)) {
        // The choice takes the target, not the slot now drawn, so it may be made in mid-scroll;
        // mpCharScroll then finishes the slide while the character is already chosen.
        player_char[p] = portMpCharAt(target);
        player_has_selected_char[p] = 1;
        size_mp_select_image_player[p] = 1;
        mpMenuBeep();
    } else if (g_ClockTimer > 0 && mpCharAtRest(p)) {
        // The stick waits for the strip to rest; the buttons do not.
        const s32 sx = mpMenuStickX(p);
        // One slot for each time the strip comes to rest, so a held stick keeps browsing. Stick
        // moves make no beep.
        if (sx == MP_STICK_RIGHT && target < last) target++;
        else if (sx == MP_STICK_LEFT && target > 0) target--;
    }
    mpCharScroll(p);
}

// Whether any chosen player pressed L or R (the way back to the hub).
static bool mpTriggerPressed(s32 n) {
    for (s32 p = 0; p < n; p++) {
        if (mpMenuPressed(p, MP_BTNS_TRIGGERS)) return true;
    }
    return false;
}

// The end of a per-player tick: the page's switches, the pointer, and L or R
// on any chosen player's pad back to the hub (1 when it was pressed).
static bool mpPlayersLeave(s32 n) {
    static const s32 kOn[] = {0, 42};
    soloMenuSwitches(kOn, 2);
    frontUpdateControlStickPosition();
    // Leaving this way needs no confirmations and undoes nothing already stored. A true result
    // means the next menu is set, so callers do nothing more.
    if (!mpTriggerPressed(n)) return false;
    mpMenuBeep();
    maybe_prev_menu = MENU_MP_OPTIONS;
    return true;
}

void interface_menu0F_mpcharsel(void) {
    soloMenuSetView();
    const s32 n = mpMenuPlayers();
    s32 ready = 0;
    for (s32 p = 0; p < n; p++) {
        s32 &zoom = size_mp_select_image_player[p];
        // A player is in one of three states: chosen, with the zoom growing; cancelled, with the
        // zoom shrinking; or browsing at zoom 0. Growth waits until the strip has reached the
        // target's slot.
        if (player_has_selected_char[p]) {
            if (g_ClockTimer > 0 && zoom <= MPCHAR_ZOOM_MAX - 1 && mp_char_prev_select_player[p] == mp_char_cur_select_player[p])
                zoom++;
            if (mpMenuPressed(p, MP_BTN_B)) {
                player_has_selected_char[p] = 0;
                mpMenuBeep();
            }
            // Tested again because B may have cleared the flag just above; a cancelled player must
            // not count as ready.
            if (player_has_selected_char[p]) {
                mpCharScroll(p);
                // Ready means fully zoomed, not merely chosen, so the menu stays until the last
                // portrait has finished growing.
                if (zoom == MPCHAR_ZOOM_MAX) ready++;
            }
        } else if (zoom > 0) {
            // While the portrait shrinks the player's buttons are not read; browsing resumes on
            // the tick after the zoom reaches 0.
            if (g_ClockTimer > 0) {
                zoom--;
                mpCharScroll(p);
            }
        } else {
            mpCharBrowse(p);
        }
    }
    // mpPlayersLeave stands first so that it runs on every tick, as it also sets the switches and
    // moves the pointer.
    if (!mpPlayersLeave(n) && ready == n) maybe_prev_menu = MENU_MP_OPTIONS;
}

Gfx *constructor_menu0F_mpcharsel(Gfx *gdl) {
    const s32 n = mpMenuPlayers();
    gdl = mpPanelsBegin(gdl, n);
    for (s32 p = 0; p < n; p++) {
        const MpPanel panel = mpPanelOf(p, n);
        const s32 zoom = size_mp_select_image_player[p];
        const s32 shown = mp_char_prev_select_player[p];
        // The offset moves the drawing left, so a strip part of the way to the next slot shows its
        // present slot left of centre.
        const s32 x = panel.cx - mp_char_select_scroll_offset[p];
        gdl = mpPanelClip(gdl, &panel);
        if (!player_has_selected_char[p] && zoom == 0)
            gdl = mpTextCentred(gdl, panel.cx, panel.cy - 65, langGet(MPCHAR_TEXT_PROMPT), MP_RGBA_TEXT);
        gdl = mpTextCentred(gdl, panel.cx, panel.cy + 50, portMpCharName(portMpCharAt(shown)), MP_RGBA_TEXT);
        // Neighbours disappear once the player has chosen and the strip has stopped, and return
        // when a cancelled portrait is back at zoom 0.
        const bool alone = (player_has_selected_char[p] || zoom > 0) && mpCharAtRest(p);
        if (!alone) {
            for (s32 k = -MPCHAR_NEIGHBOURS; k <= MPCHAR_NEIGHBOURS; k++) {
                const s32 pos = shown + k;
                // The middle portrait is left out here and drawn after the loop, so that it covers
                // its neighbours when zoomed.
                if (k == 0 || pos < 0 || pos >= num_chars_selectable_mp || pos >= MP_CHAR_ROWS) continue;
                gdl = frontRenderCharacterPortrait(gdl, portMpCharAt(pos), x + k * MPCHAR_SLOT_UNITS, panel.cy, 0,
                                                   panel.fadeLeft, panel.fadeRight);
            }
        }
        gdl = frontRenderCharacterPortrait(gdl, portMpCharAt(shown), x, panel.cy, zoom, panel.fadeLeft,
                                           panel.fadeRight);
    }
    return mpPanelClip(gdl, nullptr);
}

// --- Handicap (menu 16) and control style (menu 17) ---------------------------------------------

void init_menu10_mphandicap(void) {
    tab_start_selected = tab_next_selected = tab_prev_selected = 0;
    // Starting as not centred means a stick still held over from the previous menu makes no step
    // until it has been let go.
    for (s32 p = 0; p < MP_PLAYERS_MAX; p++) player_has_selected_char[p] = mp_stick_was_centred[p] = 0;
    load_walletjarn();
}

void init_menu11_mpcontrol(void) { init_menu10_mphandicap(); }

// A left or right step of player p this tick: -1, +1 or 0; the stick counts
// only when it was centred the tick before.
static s32 mpPlayerStep(s32 p, bool *choose) {
    const s32 sx = mpMenuStickX(p);
    const bool centred = mp_stick_was_centred[p] != 0;
    // Stored before the returns below so that the next tick compares with this one. Stick readings
    // of 0, 1, 1, 0, 1 on successive ticks give a step on the second and the fifth.
    mp_stick_was_centred[p] = sx == -1 || sx == 0;
    *choose = false;
    if (mpMenuPressed(p, MP_BTNS_LEFT) || (centred && sx == MP_STICK_LEFT)) return -1;
    if (mpMenuPressed(p, MP_BTNS_RIGHT) || (centred && sx == MP_STICK_RIGHT)) return 1;
    *choose = mpMenuPressed(p, MP_BTNS_CHOOSE) != 0;
    return 0;
}

// The shared loop of menus 16 and 17: cancels, confirmations and steps (by
// `step`); 1 when every chosen player has confirmed.
static bool mpPlayersTick(void (*step)(s32 p, s32 dir, s32 n)) {
    const s32 n = mpMenuPlayers();
    s32 done = 0;
    for (s32 p = 0; p < n; p++) {
        if (player_has_selected_char[p]) {
            // The stick is tracked while confirmed too, so a stick held over at the moment of a
            // cancel does not step at once.
            mp_stick_was_centred[p] = mpMenuStickX(p) == -1 || mpMenuStickX(p) == 0;
            if (mpMenuPressed(p, MP_BTN_B)) {
                player_has_selected_char[p] = 0;
                mpMenuBeep();
            } else {
                done++;
            }
            continue;
        }
        bool choose;
        const s32 dir = mpPlayerStep(p, &choose);
        if (dir) {
            step(p, dir, n);
        } else if (choose) {
            player_has_selected_char[p] = 1;
            mpMenuBeep();
            done++;
        }
    }
    // False when L or R was pressed, even with everyone confirmed; menu 17 then skips storing the
    // styles by device.
    return !mpPlayersLeave(n) && done == n;
}

static void mpHandicapStep(s32 p, s32 dir, s32) {
    const s32 v = player_handicap[p] + dir;
    if (v < 0 || v >= MP_HANDICAP_ROWS) return;
    player_handicap[p] = v;
    mpMenuBeep();
}

void interface_menu10_mphandicap(void) {
    soloMenuSetView();
    if (mpPlayersTick(mpHandicapStep)) maybe_prev_menu = MENU_MP_OPTIONS;
}

static bool mpTwin(s32 pad) { return portJoyTwinStickCapable(pad) != 0; }

static void mpControlStep(s32 p, s32 dir, s32 n) {
    s32 *style = controlstyle_player;
    const s32 before = style[p];
    const bool pair = n == 2;
    // Styles below MP_ONE_PAD_STYLES use one pad, the rest two. When the test below applies,
    // player two may still step down among the two-pad styles but not from the first of them into
    // the one-pad ones.
    if (dir < 0) {
        if (style[p] <= 0) return;
        // The second of two players keeps a two-controller style while the
        // first holds one and no pad can drive twin-stick styles alone.
        if (pair && p == 1 && !(style[0] < MP_ONE_PAD_STYLES || style[p] > MP_ONE_PAD_STYLES || mpTwin(0) || mpTwin(1)))
            return;
        style[p]--;
        // Player one has just left the two-pad styles, so player two cannot stay on one without a
        // pad able to drive it and falls to style 0.
        if (pair && p == 0 && style[0] < MP_ONE_PAD_STYLES && style[1] >= MP_ONE_PAD_STYLES && !mpTwin(1)) style[1] = 0;
    } else if (pair && p == 0) {
        if (style[0] >= MP_CONTROL_STYLES - 1) return;
        style[0]++;
        // The reverse crossing: player one entering the first two-pad style takes player two
        // along, unless player one's own pad can drive it alone.
        if (style[0] == MP_ONE_PAD_STYLES && style[1] < MP_ONE_PAD_STYLES && !mpTwin(0)) style[1] = MP_ONE_PAD_STYLES;
    } else {
        // A player on a one-pad style stops at the last of these unless the pad is twin-stick
        // capable. One already on a two-pad style can go on to the end of the list.
        const s32 top = style[p] < MP_ONE_PAD_STYLES && !mpTwin(p) ? MP_ONE_PAD_STYLES - 1 : MP_CONTROL_STYLES - 1;
        if (style[p] >= top) return;
        style[p]++;
    }
    if (style[p] != before) mpMenuBeep();
}

void interface_menu11_mpcontrols(void) {
    soloMenuSetView();
    if (!mpPlayersTick(mpControlStep)) return;
    const s32 n = mpMenuPlayers();
    // Reached only when everyone confirmed. A style is stored for a device only where the slot has
    // a style of its own and a device.
    for (s32 slot = 0; slot < n; slot++) {
        const s32 dev = portInputSlotDevice(slot);
        if (portInputStyleGet(slot) >= 0 && dev >= 0) portInputDeviceStyleSet(dev, controlstyle_player[slot]);
    }
    maybe_prev_menu = MENU_MP_OPTIONS;
}

// Menus 16 and 17: each panel's prompt while unconfirmed and its value.
static Gfx *mpPlayersDraw(Gfx *gdl, s32 promptId, u16 (*valueText)(s32 p)) {
    const s32 n = mpMenuPlayers();
    gdl = mpPanelsBegin(gdl, n);
    for (s32 p = 0; p < n; p++) {
        const MpPanel panel = mpPanelOf(p, n);
        gdl = mpPanelClip(gdl, &panel);
        if (!player_has_selected_char[p]) gdl = mpTextCentred(gdl, panel.cx, panel.cy - 15, langGet(promptId), MP_RGBA_TEXT);
        gdl = mpTextCentred(gdl, panel.cx, panel.cy + 15, langGet(valueText(p)), MP_RGBA_TEXT);
    }
    return mpPanelClip(gdl, nullptr);
}

static u16 mpHandicapText(s32 p) {
    const s32 r = player_handicap[p];
    // An index outside the table is drawn as the default row; the stored value is left as it is.
    return MP_handicap_table[portMpSetupHandicapOk(r) ? r : MP_HANDICAP_DEFAULT_ROW].text_preset;
}

static u16 mpControlText(s32 p) {
    const s32 s = controlstyle_player[p];
    return MP_controller_configuration_table[portMpSetupControlStyleOk(s) ? s : 0].text_preset;
}

Gfx *constructor_menu10_mphandicap(Gfx *gdl) { return mpPlayersDraw(gdl, MPHANDICAP_TEXT_PROMPT, mpHandicapText); }
Gfx *constructor_menu11_mpcontrol(Gfx *gdl) { return mpPlayersDraw(gdl, MPCONTROL_TEXT_PROMPT, mpControlText); }

// --- Tests ---------------------------------------------------------------------------------------

void portMpCharMenusResetForTest(void) {
    for (s32 p = 0; p < MP_PLAYERS_MAX; p++) {
        mp_char_cur_select_player[p] = mp_char_prev_select_player[p] = 0;
        mp_char_select_scroll_offset[p] = 0;
        player_has_selected_char[p] = 0;
        size_mp_select_image_player[p] = 0;
        mp_stick_was_centred[p] = 0;
    }
}
