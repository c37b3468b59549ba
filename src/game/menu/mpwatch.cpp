// The multiplayer pause and statistics screen.
#include "game/menu/mpwatch.h"

#include "boss.h"
#include "console/cont.h"
#include "game/core/frametiming.h"
#include "game/core/viewport.h"
#include "game/level/bg.h"
#include "game/level/lvl.h"
#include "game/menu/briefing.h"
#include "game/menu/lang.h"
#include "game/menu/mpscores.h"
#include "game/menu/mpsetup.h"
#include "game/menu/text.h"
#include "game/player/movedata.h"
#include "game/player/player.h"
#include "port_input.h"
#include "port_joy.h"
#include "port_profiles.h"
#include "port_settings.h"
#include "snd.h"

#include <stdio.h>
#include <string.h>

// These are shared by all players, while the page and the open state live in each player's record.
// who_paused holds the number of the player who paused from the menu, and has a meaning only while
// g_pausedFlag is set by that route.
s32 g_pausedFlag, who_paused, g_stopPlayFlag, g_gameOverFlag;
// The glow and the alternate title are switches of 0 or 1, each flipped by its own timer in
// mpwTimers, so every player's view blinks in step.
s32 chevron_glow, chevron_glow_timer, alt_gameover_msg, alt_gameover_msg_timer;

// The D-pad and the C buttons page alike, and any one of the buttons in a mask is enough.
#define MPW_RIGHT_MASK (R_JPAD | R_CBUTTONS)
#define MPW_LEFT_MASK (L_JPAD | L_CBUTTONS)
// These two also choose Quit and confirm it, so mpwOpenMenuInput has to exclude those pages before
// it treats them as leaving.
#define MPW_LEAVE_MASK (A_BUTTON | START_BUTTON)
// The stick's paging classes: right only fully right, left below -20.
#define MPW_STICK_MIN (-2)
// With the limits -2 and 1 the stick reads as one of four classes: -2 pages left, 1 pages right,
// and both -1 and 0 count as centred.
#define MPW_STICK_MAX 1
#define MPW_GLOW_FRAMES 20
// The two game-over titles change places after this many frames.
#define MPW_TITLE_FRAMES 120
// Two players have wide views: everything moves right by this much.
#define MPW_WIDE_OFFSET 80
// A heading of the losses and kills pages: 47 characters and the NUL.
#define MPW_HEADING_BYTES 48

// Null selects the real pads. The pointer is kept and the structure is not copied, so a test's
// input has to outlive its use or be taken out again.
static const MpWatchInput *sInput;

void portMpWatchTestSetInput(const MpWatchInput *input) { sInput = input; }

// The screen's rules read buttons only through here and the stick only through mpwStickClass, so a
// test input replaces both together. A direct pad read elsewhere in the tick would escape it.
static u16 mpwPressed(s32 pad, u16 mask) {
    return sInput ? sInput->pressed(pad, mask) : joyGetButtonsPressedThisFrame(pad, mask);
}

static s32 mpwStickClass(s32 pad) {
    return sInput ? sInput->stickXInRange(pad, MPW_STICK_MIN, MPW_STICK_MAX)
                  : joyGetStickXInRange(pad, MPW_STICK_MIN, MPW_STICK_MAX);
}

// The centre band is two classes wide because the range is not symmetrical; testing for 0 alone
// would leave a slight lean to the left counted as not centred.
static bool mpwStickCentred(s32 pad) {
    const s32 c = mpwStickClass(pad);
    return c == -1 || c == 0;
}

static s32 mpwPlayers(void) { return getPlayerCount(); }

// --- Flags and queries ---------------------------------------------------------------------------

s32 checkGamePaused(void) { return g_pausedFlag; }
s32 portMpGamePaused(void) { return g_pausedFlag; }
s32 portMpPlayStopped(void) { return g_stopPlayFlag; }
s32 portMpGameOver(void) { return g_gameOverFlag; }

// The flag and the control lock go together, and mpwEndPause undoes the same two. No player is
// recorded as the one who paused.
void pauseAndLockControls(void) {
    lvlSetControlsLockedFlag(1);
    g_pausedFlag = 1;
}

void mpwatchSetStopPlayFlag(void) { g_stopPlayFlag = 1; }

// Only the three flags are cleared. The control lock is not touched here, and who_paused keeps its
// old number.
void mpwatchUnpauseGame(void) { g_stopPlayFlag = g_gameOverFlag = g_pausedFlag = 0; }

void mpwatchGameOverFreeze(void) {
    // The end of the match reuses the pause, so code asking checkGamePaused also sees the game as
    // paused at game over.
    pauseAndLockControls();
    alt_gameover_msg = 1;
    // The title timer starts at 20 rather than 0, so the first title stays for 100 frames and
    // later ones for the full 120.
    alt_gameover_msg_timer = MPW_GLOW_FRAMES;
    chevron_glow = 0;
    chevron_glow_timer = 0;
    // From here on the page rules change: awards can be reached, pause cannot be reached from the
    // scores, and leaving means waiting for the others.
    g_gameOverFlag = 1;
}

// This also takes out the test input, so a test has to install its input after the reset.
void portMpWatchResetForTest(void) {
    mpwatchUnpauseGame();
    who_paused = 0;
    chevron_glow = chevron_glow_timer = alt_gameover_msg = alt_gameover_msg_timer = 0;
    sInput = nullptr;
}

s32 disablePlayerActionsWhenPausedOrInMpMenu(void) {
    const player *p = g_CurrentPlayer;
    // The count is tested as well as the player pointer because g_stopPlayFlag must not hold the
    // controls in a game with one player.
    if (!p || mpwPlayers() <= 1) return 0;
    return g_stopPlayFlag || p->mpmenuon ? 1 : 0;
}

s32 mpwatchShouldDisplayGauges(void) {
    const player *p = g_CurrentPlayer;
    if (!p || g_gameOverFlag) return 0;
    return p->healthdisplaytime > 0 || p->mpmenuon ? 1 : 0;
}

// Paging adds 1 to the page number, so this switch decides which pages have a right neighbour. The
// order of the MPWATCH_PAGE values is therefore the order on screen, and a new page has to be
// placed with that in mind.
bool mpwatchMenuCanGoRight(void) {
    const player *p = g_CurrentPlayer;
    if (!p) return false;
    switch (p->mpmenumode) {
    case MPWATCH_PAGE_AWARDS:
    case MPWATCH_PAGE_LOSSES:
    case MPWATCH_PAGE_KILLS:
    case MPWATCH_PAGE_PAUSE:
        return true;
    case MPWATCH_PAGE_SCORES:
        // While the match runs the scores lead on to pause and quit; at game over the scores are
        // the last page to the right.
        return !g_gameOverFlag;
    default:
        return false;
    }
}

// This mirrors mpwatchMenuCanGoRight for subtracting 1. Awards is the leftmost page, and the
// confirm and left pages are not departed from by paging.
bool mpwatchMenuCanGoLeft(void) {
    const player *p = g_CurrentPlayer;
    if (!p) return false;
    switch (p->mpmenumode) {
    case MPWATCH_PAGE_KILLS:
    case MPWATCH_PAGE_SCORES:
    case MPWATCH_PAGE_PAUSE:
    case MPWATCH_PAGE_QUIT:
        return true;
    case MPWATCH_PAGE_LOSSES:
        // The awards page lies to the left of the losses and opens only once the match is over.
        return g_gameOverFlag != 0;
    default:
        return false;
    }
}

// A button pages on each press, but the stick also needs mpjoywascentre, which the tick updates
// last. A stick held to the side therefore pages once and must return to the centre band before it
// pages again.
bool mpwatchIsPlayerPressingRight(s32 pad) {
    if (mpwPressed(pad, MPW_RIGHT_MASK)) return true;
    const player *p = g_CurrentPlayer;
    return p && p->mpjoywascentre && mpwStickClass(pad) == MPW_STICK_MAX;
}

bool mpwatchIsPlayerPressingLeft(s32 pad) {
    if (mpwPressed(pad, MPW_LEFT_MASK)) return true;
    const player *p = g_CurrentPlayer;
    return p && p->mpjoywascentre && mpwStickClass(pad) == MPW_STICK_MIN;
}

void mpwatchPlayBeep(void) { sndPlaySfx(g_sfxBankPtr, MPWATCH_BEEP_SFX, nullptr); }

// --- The tick ------------------------------------------------------------------------------------

static void mpwSetAllPages(s32 page) {
    // Missing player records are skipped here and in mpwAllLeft, so an absent record never keeps
    // the others on the screen.
    for (s32 i = 0; i < mpwPlayers(); i++) {
        player *q = playerGetRecord(i);
        if (q) q->mpmenumode = page;
    }
}

static bool mpwAllLeft(void) {
    for (s32 i = 0; i < mpwPlayers(); i++) {
        const player *q = playerGetRecord(i);
        if (q && q->mpmenumode != MPWATCH_PAGE_LEFT) return false;
    }
    return true;
}

// Player 1 may end the screen for everyone with START on pad 0.
static bool mpwFirstEndsForAll(s32 pn) {
    // The pad is read last, after the player number, the game-over flag and the option. At game
    // over a START by player 1 then acts for everyone, while A only marks player 1 as having left.
    return pn == 0 && g_gameOverFlag && portMpP1EndsMatch() && mpwPressed(0, START_BUTTON);
}

static void mpwEndPause(void) {
    g_pausedFlag = 0;
    lvlSetControlsLockedFlag(0);
}

// Leaving the screen: waiting for the others at game over, else closing.
static void mpwLeave(player *p, s32 pn) {
    mpwatchPlayBeep();
    // At game over the menu stays open on the page for those who have left, so the player can
    // still come back with B. The front end is loaded once the last player has left, or at once
    // when player 1 ends it for all.
    if (g_gameOverFlag) {
        p->mpmenumode = MPWATCH_PAGE_LEFT;
        // The pages of all players must be set before the test below, which then succeeds in the
        // same tick.
        if (mpwFirstEndsForAll(pn)) mpwSetAllPages(MPWATCH_PAGE_LEFT);
        if (mpwAllLeft()) bossSetLoadedStage(LEVEL_FRONT_END);
        return;
    }
    p->mpmenuon = 0;
    // The gauges outlast the menu by this many frames, since mpwatchShouldDisplayGauges accepts
    // either the open menu or the remaining time.
    p->healthdisplaytime = MPWATCH_GAUGE_FRAMES;
    // The player who paused also ends the pause by closing the menu. Anyone else can close theirs
    // and the match stays paused.
    if (g_pausedFlag && who_paused == pn) mpwEndPause();
}

static void mpwTimers(void) {
    chevron_glow_timer += speedgraphframes;
    if (chevron_glow_timer >= MPW_GLOW_FRAMES) {
        // Subtracting the period instead of clearing the timer keeps the remainder: 18 plus 4
        // frames makes 22, the glow flips and the timer goes on from 2. Uneven frame lengths then
        // do not slow the blinking.
        chevron_glow_timer -= MPW_GLOW_FRAMES;
        chevron_glow = !chevron_glow;
    }
    alt_gameover_msg_timer += speedgraphframes;
    if (alt_gameover_msg_timer >= MPW_TITLE_FRAMES) {
        alt_gameover_msg_timer -= MPW_TITLE_FRAMES;
        alt_gameover_msg = !alt_gameover_msg;
    }
}

// An open menu's input: the first rule that applies.
static void mpwOpenMenuInput(player *p, s32 pn) {
    const s32 pad = pn;
    // Both directions are read once, before any rule changes the page. Right is tried first, but
    // if the page has no right neighbour a left press in the same tick still counts.
    const bool right = mpwatchIsPlayerPressingRight(pad), left = mpwatchIsPlayerPressingLeft(pad);
    const s32 page = p->mpmenumode;
    if (right && mpwatchMenuCanGoRight()) {
        mpwatchPlayBeep();
        // No range check is needed, because mpwatchMenuCanGoRight has already refused the pages
        // where adding 1 would lead nowhere.
        p->mpmenumode++;
    } else if (left && mpwatchMenuCanGoLeft()) {
        mpwatchPlayBeep();
        p->mpmenumode--;
    } else if ((right || left) && page == MPWATCH_PAGE_QUIT_CONFIRM) {
        mpwatchPlayBeep();
        // On the confirm page the directions move the choice and not the page. Right selects the
        // confirmation and left the cancel, and right wins if both are pressed.
        p->mpquitconfirm = right ? 1 : 0;
    } else if (page == MPWATCH_PAGE_PAUSE && mpwPressed(pad, A_BUTTON)) {
        mpwatchPlayBeep();
        // On the pause page A toggles the pause and never leaves; START or B does that. If another
        // player paused, A only beeps.
        if (g_pausedFlag) {
            // Only the player who paused lifts the pause.
            if (who_paused == pn) mpwEndPause();
        } else {
            g_pausedFlag = 1;
            who_paused = pn;
            lvlSetControlsLockedFlag(1);
        }
    } else if (page == MPWATCH_PAGE_LEFT) {
        // A player who has left sees only two inputs: B goes back to the scores, and START from
        // player 1 may end the screen for everyone. This branch comes before the leaving rule so
        // that waiting players do not leave twice.
        if (mpwPressed(pad, B_BUTTON)) {
            mpwatchPlayBeep();
            p->mpmenumode = MPWATCH_PAGE_SCORES;
        } else if (mpwFirstEndsForAll(pn)) {
            mpwSetAllPages(MPWATCH_PAGE_LEFT);
            bossSetLoadedStage(LEVEL_FRONT_END);
            mpwatchPlayBeep();
        }
    } else if (mpwPressed(pad, B_BUTTON) ||
               (mpwPressed(pad, MPW_LEAVE_MASK) && page != MPWATCH_PAGE_QUIT &&
                (page != MPWATCH_PAGE_QUIT_CONFIRM || !p->mpquitconfirm))) {
        // B reaches this from any page but the one for players who have left. A and START reach it
        // except on the quit page, and on the confirm page only while cancel is selected.
        mpwLeave(p, pn);
    } else if (page == MPWATCH_PAGE_QUIT && mpwPressed(pad, MPW_LEAVE_MASK)) {
        mpwatchPlayBeep();
        p->mpmenumode = MPWATCH_PAGE_QUIT_CONFIRM;
        // Cancel is preselected, so pressing the same button twice on the quit page backs out
        // instead of quitting. The player has to move right first.
        p->mpquitconfirm = 0;
    } else if (page == MPWATCH_PAGE_QUIT_CONFIRM && p->mpquitconfirm && mpwPressed(pad, MPW_LEAVE_MASK)) {
        mpwatchPlayBeep();
        p->mpmenuon = 0;
        // Unlike an ordinary close, a confirmed quit leaves no gauges behind.
        p->healthdisplaytime = 0;
        portMpStatsAbandoned();
        mpCalculateAwards(0);
    }
}

// The steps run for the current player only, so the caller has to make each player current in
// turn. Player number and pad number are the same.
void mpwatchMenuTick(void) {
    player *p = g_CurrentPlayer;
    if (!p) return;
    const s32 pn = get_cur_playernum(), pad = pn;
    // 1. The device's menu actions as A and B.
    if (p->mpmenuon) {
        // The injection has to come before the rules below read the pad, so that a device action
        // works in the tick in which it arrives. It is limited to an open menu, so these actions
        // do not become A or B during play.
        if (portJoyPortUseMenuPressed(pad)) portJoyInjectPressed(pad, A_BUTTON);
        if (portJoyPortBackMenuPressed(pad)) portJoyInjectPressed(pad, B_BUTTON);
    }
    // 2. Nothing with one player.
    if (mpwPlayers() <= 1) return;
    // 3. A dying player's menu closes while the match runs.
    if (p->jarndead && !g_gameOverFlag) {
        // The rest of the tick is skipped, so a dying player cannot reopen the menu with START. At
        // game over the menu stays, letting dead players read the statistics too.
        p->mpmenuon = 0;
        p->healthdisplaytime = 0;
        return;
    }
    // 4. The shared timers advance once a tick, with the first player.
    if (get_player_position_in_shuffled(pn) == 0) mpwTimers();
    // 5. The statistics the player's life keeps.
    player_data *pd = &g_playerPlayerData[pn & 3];
    // Both records are running maxima compared on every tick, so nothing has to be settled at the
    // moment of death. A life begun at 300 with the timer at 900 gives 600, which replaces a
    // longest inning of 450 but not one of 700.
    if (pd->most_killed_one_life < p->kills_this_life) pd->most_killed_one_life = p->kills_this_life;
    const s32 inning = getMissiontimer() - p->lifestarttime60;
    if (pd->longest_inning < inning) pd->longest_inning = inning;
    // 6. A closed menu opens with START.
    if (!p->mpmenuon) {
        if (mpwPressed(pad, START_BUTTON)) {
            mpwatchPlayBeep();
            p->mpmenuon = 1;
            p->mpmenumode = MPWATCH_PAGE_SCORES;
            // The apparent values are brought level with the real ones as the menu opens, the same
            // moment from which the gauges are shown.
            p->apparenthealth = p->jarnhealth;
            p->apparentarmour = p->jarnarmour;
            // Opening counts the stick as centred, so a stick already held to the side pages on
            // the next tick. The return below matters for this: step 8 would otherwise overwrite
            // the value at once.
            p->mpjoywascentre = 1;
            return;
        }
    } else {
        // 7. An open menu's input.
        mpwOpenMenuInput(p, pn);
    }
    // 8. Stick paging needs a return to the centre band.
    p->mpjoywascentre = mpwStickCentred(pad);
}

// --- Drawing -------------------------------------------------------------------------------------

#define MPW_RGBA_TEXT 0x00FF00B0u
// The text, highlight and losses colours equal the first three entries of kNumberColours, so
// headings match the numbers beneath them. Change them together.
#define MPW_RGBA_HIGHLIGHT 0xA0FFA0F0u
#define MPW_RGBA_OUTLINE 0x007000A0u
#define MPW_RGBA_LOSSES 0xFF4040B0u

// The index is a TEXTCOLORS value, so the entries must keep the order of that enum: normal then
// highlight, for green, red and blue.
static const struct {
    u32 rgba, outline; // outline 0: plain
} kNumberColours[] = {
    {0x00FF00B0u, 0},           {0xA0FFA0F0u, 0x007000A0u}, {0xFF4040B0u, 0},
    {0xFFA0A0F0u, 0x700000A0u}, {0x4040FFB0u, 0},           {0xA0A0FFF0u, 0x000070A0u},
};

// Text with its left edge at x and top at y, outlined when outline is set.
static Gfx *mpwText(Gfx *gdl, s32 x, s32 y, const char *text, u32 rgba, u32 outline) {
    // Without a loaded font, or with null or empty text, the display list is returned unchanged.
    // The drawing code above relies on this and does not test its texts.
    if (!ptrFontBankGothic || !text || !*text) return gdl;
    if (outline) {
        return textRenderOutlined(gdl, &x, &y, text, ptrFontBankGothicChars, ptrFontBankGothic, rgba, outline,
                                  viGetX(), viGetY(), 0, 0);
    }
    return textRender(gdl, &x, &y, text, ptrFontBankGothicChars, ptrFontBankGothic, rgba, viGetX(), viGetY(), 0, 0);
}

static void mpwMeasure(const char *text, s32 *w, s32 *h) {
    *w = *h = 0;
    // The height comes before the width in this call, the reverse of this function's own
    // parameters. Without a font both sizes stay 0.
    if (ptrFontBankGothic && text) textMeasure(h, w, text, ptrFontBankGothicChars, ptrFontBankGothic, 0);
}

// Text centred at (x, y); highlighted text is outlined.
static Gfx *mpwCentred(Gfx *gdl, s32 x, s32 y, const char *text, bool highlight) {
    s32 w, h;
    mpwMeasure(text, &w, &h);
    // The halves are whole numbers: text 50 wide and 10 high at (160, 22) starts at (135, 17).
    return mpwText(gdl, x - w / 2, y - h / 2, text, highlight ? MPW_RGBA_HIGHLIGHT : MPW_RGBA_TEXT,
                   highlight ? MPW_RGBA_OUTLINE : 0);
}

static Gfx *mpwCentredRgba(Gfx *gdl, s32 x, s32 y, const char *text, u32 rgba) {
    s32 w, h;
    mpwMeasure(text, &w, &h);
    return mpwText(gdl, x - w / 2, y - h / 2, text, rgba, 0);
}

Gfx *display_text_for_playerdata_on_MP_menu(Gfx *gdl, s32 x, s32 y, s32 number, s32 colour) {
    // The colour indexes the table, so the test has to come before the first use.
    if (colour < GREEN_NORMAL || colour > BLUE_HIGHLIGHT) return gdl;
    char text[16];
    snprintf(text, sizeof text, "%d", number);
    s32 w, h;
    mpwMeasure(text, &w, &h);
    // Only x is centred. The top stays at y, so numbers in the same row line up.
    return mpwText(gdl, x - w / 2, y, text, kNumberColours[colour].rgba, kNumberColours[colour].outline);
}

// The page title's text id, 0 for none.
static s32 mpwTitle(s32 page) {
    // All four statistics pages share one title while the match runs, and at game over alternate
    // between two. The page of a player who has left has no title.
    switch (page) {
    case MPWATCH_PAGE_AWARDS:
    case MPWATCH_PAGE_LOSSES:
    case MPWATCH_PAGE_KILLS:
    case MPWATCH_PAGE_SCORES:
        if (!g_gameOverFlag) return MPWATCH_TEXT_TITLE_PLAY;
        return alt_gameover_msg ? MPWATCH_TEXT_TITLE_OVER_A : MPWATCH_TEXT_TITLE_OVER_B;
    case MPWATCH_PAGE_PAUSE:
        return g_pausedFlag ? MPWATCH_TEXT_TITLE_PAUSED : MPWATCH_TEXT_TITLE_PAUSE;
    case MPWATCH_PAGE_QUIT:
    case MPWATCH_PAGE_QUIT_CONFIRM:
        return MPWATCH_TEXT_TITLE_QUIT;
    default:
        return 0;
    }
}

// The number slot of player j: centre x and top y within the view.
static void mpwSlot(s32 j, s32 players, s32 o, s32 *x, s32 *y) {
    // Two players get one column at x 160, one above the other. With three or four it is a grid of
    // two by two, where player index 2 sits at (64, 86), lower left.
    if (players == 2) {
        *x = 80 + o;
        *y = j == 0 ? 70 : 86;
    } else {
        *x = (j & 1) ? 96 : 64;
        *y = j < 2 ? 70 : 86;
    }
}

// "<player> <what>": the profile's label, else the player text and number;
// cut to 47 characters (the texts are arguments, never the format).
static void mpwHeading(char *out, s32 pn, s32 what) {
    const char *label = portProfilePlayerLabel(pn);
    // Without a profile label the heading uses the player number counted from 1. The format puts
    // no space before that number, so any space there has to come from the language text.
    if (label) snprintf(out, MPW_HEADING_BYTES, "%s %s", label, langGet(what));
    else snprintf(out, MPW_HEADING_BYTES, "%s%d %s", langGet(MPWATCH_TEXT_PLAYER), pn + 1, langGet(what));
}

// A score's colour for viewer pn: by side when sides apply.
static s32 mpwScoreColour(s32 pn, s32 j) {
    // A negative side means there are no sides, and the viewer's own score is merely highlighted
    // in green. Otherwise side 0 is red and any other side blue: a viewer on side 0 sees a partner
    // in plain red and an opponent in plain blue.
    const s32 side = portMpColourSide(pn);
    if (side < 0) return j == pn ? GREEN_HIGHLIGHT : GREEN_NORMAL;
    const bool mine = portMpColourSide(j) == side;
    if (side == 0) return j == pn ? RED_HIGHLIGHT : mine ? RED_NORMAL : BLUE_NORMAL;
    return j == pn ? BLUE_HIGHLIGHT : mine ? BLUE_NORMAL : RED_NORMAL;
}

static bool mpwScenarioShowsScores(s32 scen) { return scen != SCENARIO_SEFA && scen != SCENARIO_BRAKK; }

static Gfx *mpwPage(Gfx *gdl, const player *p, s32 pn, s32 players, s32 vx, s32 vy, s32 o) {
    const s32 cx = vx + 80 + o;
    const s32 page = p->mpmenumode;
    const s32 scen = get_scenario();
    // The mask keeps the index within four records.
    const player_data *mine = &g_playerPlayerData[pn & 3];
    // This page returns early because it shows no rank. Either award text may be null and then
    // leaves its line empty.
    if (page == MPWATCH_PAGE_AWARDS) {
        gdl = mpwCentred(gdl, cx, vy + 37, langGet(MPWATCH_TEXT_FAVOURITE), false);
        gdl = mpwCentred(gdl, cx, vy + 53 + (j_text_trigger ? 4 : 0), frontGetPlayersFavoriteWeaponInHand(pn, 0),
                         false);
        if (p->ptr_text_first_mp_award) gdl = mpwCentred(gdl, cx, vy + 75, p->ptr_text_first_mp_award, false);
        if (p->ptr_text_second_mp_award) gdl = mpwCentred(gdl, cx, vy + 88, p->ptr_text_second_mp_award, false);
        return gdl;
    }
    if (page >= MPWATCH_PAGE_LOSSES && page <= MPWATCH_PAGE_PAUSE &&
        (scen != SCENARIO_SEFA || g_stopPlayFlag || g_gameOverFlag)) {
        // The buffer starts empty so that nothing is drawn if no rank is written. In SCENARIO_SEFA
        // the rank stays hidden until play has stopped or the match is over.
        char rank[MP_RANK_BUFFER_BYTES] = "";
        write_playerrank_to_buffer(rank, pn);
        gdl = mpwCentred(gdl, cx, vy + 37, rank, false);
    }
    char heading[MPW_HEADING_BYTES];
    s32 x, y;
    switch (page) {
    case MPWATCH_PAGE_LOSSES:
        mpwHeading(heading, pn, MPWATCH_TEXT_LOSSES);
        gdl = mpwCentredRgba(gdl, cx, vy + 53, heading, MPW_RGBA_LOSSES);
        // Losses read down a column: kill_counts[j][pn] is how often player j killed the viewer.
        // The viewer's own slot holds deaths by their own hand and appears, in red, only when
        // there are some.
        for (s32 j = 0; j < players; j++) {
            mpwSlot(j, players, o, &x, &y);
            if (j != pn) {
                gdl = display_text_for_playerdata_on_MP_menu(gdl, vx + x, vy + y,
                                                             g_playerPlayerData[j].kill_counts[pn & 3], GREEN_NORMAL);
            } else if (mine->kill_counts[pn & 3] > 0) {
                gdl = display_text_for_playerdata_on_MP_menu(gdl, vx + x, vy + y, mine->kill_counts[pn & 3],
                                                             RED_HIGHLIGHT);
            }
        }
        break;
    case MPWATCH_PAGE_KILLS:
        mpwHeading(heading, pn, MPWATCH_TEXT_KILLS);
        gdl = mpwCentredRgba(gdl, cx, vy + 53, heading, MPW_RGBA_TEXT);
        for (s32 j = 0; j < players; j++) {
            // Kills read along the viewer's own row, kill_counts[pn][j]. Slots are placed by
            // player index, so the skipped one leaves a gap and the others keep their places.
            if (j == pn) continue;
            mpwSlot(j, players, o, &x, &y);
            gdl = display_text_for_playerdata_on_MP_menu(gdl, vx + x, vy + y, mine->kill_counts[j], GREEN_NORMAL);
        }
        break;
    case MPWATCH_PAGE_SCORES:
    case MPWATCH_PAGE_PAUSE:
        if (!mpwScenarioShowsScores(scen)) break;
        gdl = mpwCentred(gdl, cx, vy + 53, langGet(MPWATCH_TEXT_SCORES), false);
        for (s32 j = 0; j < players; j++) {
            mpwSlot(j, players, o, &x, &y);
            gdl = display_text_for_playerdata_on_MP_menu(gdl, vx + x, vy + y, get_points_for_mp_player(j),
                                                         mpwScoreColour(pn, j));
        }
        break;
    case MPWATCH_PAGE_QUIT_CONFIRM:
        // The two highlights are opposites of the same flag, so exactly one choice stands out.
        gdl = mpwCentred(gdl, vx + 54 + o, vy + 54, langGet(MPWATCH_TEXT_CANCEL), !p->mpquitconfirm);
        gdl = mpwCentred(gdl, vx + 104 + o, vy + 54, langGet(MPWATCH_TEXT_CONFIRM), p->mpquitconfirm != 0);
        break;
    default:
        break;
    }
    return gdl;
}

// A dead player's waiting text, while it will come back.
static Gfx *mpwWaiting(Gfx *gdl, const player *p, s32 pn, s32 players) {
    // The text waits until the death animation and the red screen have both finished, and does not
    // appear once play has stopped.
    if (!p->jarndead || !p->deathanimfinished || !p->redbloodfinished || g_stopPlayFlag || g_gameOverFlag) return gdl;
    const s32 lives = portMpLives();
    if (lives > 0) {
        // Deaths are the sum of everyone's kills of this player, including their own. With 3
        // lives, two kills by others and one by themselves make 3, so no text promises a return. A
        // limit of 0 or less means no limit.
        s32 deaths = 0;
        for (s32 j = 0; j < players && j < MAX_PLAYER_COUNT; j++) deaths += g_playerPlayerData[j].kill_counts[pn & 3];
        if (deaths >= lives) return gdl;
    }
    gdl = bgScissorCurrentPlayerViewDefault(gdl);
    gdl = microcode_constructor(gdl);
    gdl = mpwCentred(gdl, viGetViewLeft() + viGetViewWidth() / 2, viGetViewTop() + viGetViewHeight() / 2,
                     langGet(MPWATCH_TEXT_WAITING), false);
    return combiner_bayer_lod_perspective(gdl);
}

Gfx *mp_watch_menu_display(Gfx *gdl) {
    const player *p = g_CurrentPlayer;
    const s32 players = mpwPlayers();
    if (!p || players <= 1) return gdl;
    const s32 pn = get_cur_playernum();
    // With the menu closed there is nothing to draw except perhaps the waiting text.
    if (!p->mpmenuon) return mpwWaiting(gdl, p, pn, players);
    const s32 vx = viGetViewLeft(), vy = viGetViewTop();
    const s32 o = players == 2 ? MPW_WIDE_OFFSET : 0;
    // This call opens the text drawing and combiner_bayer_lod_perspective closes it, so a return
    // added between them has to close it as well.
    gdl = microcode_constructor(gdl);
    const s32 title = mpwTitle(p->mpmenumode);
    if (title) {
        // The pause title is highlighted only for the player who can lift the pause.
        const bool mine = p->mpmenumode == MPWATCH_PAGE_PAUSE && g_pausedFlag && who_paused == pn;
        gdl = mpwCentred(gdl, vx + 80 + o, vy + 22, langGet(title), mine);
    }
    if (mpwatchMenuCanGoLeft()) {
        // The arrows follow the same rules as the input, so one is shown only where paging works.
        // At game over they stand further apart.
        gdl = mpwText(gdl, vx + (g_gameOverFlag ? 22 : 40) + o, vy + 22, "<",
                      chevron_glow ? MPW_RGBA_HIGHLIGHT : MPW_RGBA_TEXT, chevron_glow ? MPW_RGBA_OUTLINE : 0);
    }
    if (mpwatchMenuCanGoRight()) {
        gdl = mpwText(gdl, vx + (g_gameOverFlag ? 130 : 112) + o, vy + 22, ">",
                      chevron_glow ? MPW_RGBA_HIGHLIGHT : MPW_RGBA_TEXT, chevron_glow ? MPW_RGBA_OUTLINE : 0);
    }
    gdl = mpwPage(gdl, p, pn, players, vx, vy, o);
    return combiner_bayer_lod_perspective(gdl);
}
