// The briefing, the mission status page and the statistics page.
#include "game/menu/briefing.h"

#include "game/core/viewport.h"
#include "game/files/file.h"
#include "game/files/savefile.h"
#include "game/level/lvl.h"
#include "game/menu/filesel.h"
#include "game/menu/frontcursor.h"
#include "game/menu/lang.h"
#include "game/menu/menu_frontend.h"
#include "game/menu/menu_handlers.h"
#include "game/menu/menudriver.h"
#include "game/menu/menuopts.h"
#include "game/menu/missionsel.h"
#include "game/menu/text.h"
#include "game/menu/walletmodel.h"
#include "game/model/blood.h"
#include "game/player/items.h"
#include "game/player/jarndamage.h"
#include "game/player/player.h"
#include "game/player/stats.h"
#include "game/prop/objective.h"
#include "port_console.h"
#include "port_settings.h"
#include "snd.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

// Runs three solo mission pages: the briefing before a mission, then the status and statistics
// pages after it. Each page's init clears the tab flags, calls load_walletjarn and then loads the
// briefing record and stage text bank for the row in briefingpage, in that order, because the
// record and bank are written into the buffer at ptr_logo_and_walletjarn_DL. The interface
// functions turn cursor and buttons into a request in maybe_prev_menu or menu_update, and the
// constructors draw from the same globals. The update functions drop the bank on leaving, so each
// init has to load it again. A row without a mission leaves ptrbriefingdata null, and the code
// that reads it checks for that.
BriefingData *ptrbriefingdata;
s32 mission_failed_or_aborted;
// A page count, not an index: init sets it to BR_PAGES, so with 5 pages the last value of
// current_menu_briefing_page is 4.
s32 final_menu_briefing_page;
s32 current_menu_briefing_page;

// The file's bytes are loaded straight into the buffer and read through a BriefingData pointer, so
// the struct has to keep the size of the record.
static_assert(sizeof(BriefingData) == 48, "a briefing record is 48 bytes");

// Masks for soloMenuPressed: 0xB000 is 0x8000, 0x2000 and 0x1000 together. The briefing page
// treats Start apart from A and Z, hence the separate masks.
#define BR_BUTTONS_CHOOSE 0xB000 // A, Z, Start
#define BR_BUTTONS_STEP 0xA000   // A, Z
#define BR_BUTTON_START 0x1000
#define BR_BUTTON_B 0x4000
#define BR_SFX_TAB 199
#define BR_SFX_NEW_CHEAT 258
#define BR_MUSIC_TRACK 23
#define BR_PAGES 5
#define BR_RGBA_TEXT 0x000000FFu
#define BR_RGBA_BAD 0x780000FFu
#define BR_RGBA_CHEAT 0xA00000FFu
#define BR_TAB_X 390.0f
#define BR_TAB_PREV_Y 223.0f
#define BR_TAB_START_Y 130.5f
// A stored time above this many seconds is no time.
#define BR_BEST_TIME_MAX 1022
// The mission whose completion starts the closing credits.
#define BR_LAST_STORY_MISSION 17
// Wrap widths in the same units as the x positions. Objective text starts at 75, so 220 ends it at
// 295, short of the status word at 310; without that column it may run to 395.
#define BR_WRAP_PLAIN 320
#define BR_WRAP_WITH_STATUS 220

// The stage bank loaded for the chosen mission (0 none).
static s32 sLoadedBank;

// The mission number of the current row, negative for a chapter header. Callers test the sign
// before indexing a table or a switch with it.
static s32 brMission(void) { return missionselMissionOfRow(briefingpage); }
static void brForgetBank(void);

// --- Loading -----------------------------------------------------------------------------------

void load_briefing_text_for_stage(void) {
    // Pointer and bank are reset before any of the early returns below, so a row that loads
    // nothing cannot go on showing the previous mission's briefing.
    if (briefingpage < 0) briefingpage = 0;
    ptrbriefingdata = nullptr;
    // The old bank has to go before sLoadedBank is overwritten further down, or its number would
    // be lost and it could no longer be cleared.
    brForgetBank();
    // A chapter header (the row a negative page turns into, and what a stage
    // started outside the mission table comes back to) has no briefing file
    // and no stage: nothing is loaded.
    const s32 mission = brMission();
    if (mission < 0) {
        portConLogf("qv: briefing: row %d holds no mission - no briefing loaded\n", briefingpage);
        return;
    }
    const mission_folder_setup &e = mission_folder_setup_entries[briefingpage];
    // Without the buffer there is nowhere to load to, which is why the inits call load_walletjarn
    // first.
    if (!ptr_logo_and_walletjarn_DL || !e.briefing_name_ptr) return;
    u8 *record = ptr_logo_and_walletjarn_DL + BRIEFING_RECORD_OFFSET;
    // Zeroing first means that fields the load does not fill read as 0, and an objective whose
    // textid is 0 is not shown.
    memset(record, 0, BRIEFING_RECORD_BYTES);
    // The pointer is set only after a successful load. On failure it stays null and the pages are
    // drawn without objectives or briefing text.
    if (_fileNameLoadToAddr(e.briefing_name_ptr, FILELOADMETHOD_DEFAULT, record, BRIEFING_RECORD_BYTES)) {
        ptrbriefingdata = (BriefingData *)record;
    }
    const s32 bank = langGetLangBankIndexFromStagenum(e.stage_id);
    // The text bank goes into the same buffer at its own offset. Its number is remembered only
    // when the load succeeds, so brForgetBank clears just what was loaded here.
    if (bank > 0 && langLoadToBank(bank, ptr_logo_and_walletjarn_DL + BRIEFING_BANK_OFFSET, BRIEFING_BANK_BYTES)) {
        sLoadedBank = bank;
    }
}

void set_briefing_page(s32 page) { current_menu_briefing_page = page; }

// --- The objectives ----------------------------------------------------------------------------

// An objective shown at the difficulty: a text, and the difficulty reached.
static bool brObjectiveShown(const BriefingDataSomething &o, s32 difficulty) {
    // An objective counts from its own difficulty upwards: with enabled_difficulty 1 it is hidden
    // at 0 and shown at 1, 2 and above.
    return o.textid != 0 && (s32)o.enabled_difficulty <= difficulty;
}

// Counts newlines, not visible rows: "one\ntwo\n" gives 2, text without a newline gives 0, and so
// does null.
static s32 brCountLines(const char *text) {
    s32 n = 0;
    for (; text && *text; text++) n += *text == '\n';
    return n;
}

// Draws the objectives that apply at selected_difficulty as a lettered list from y down. Two
// counters run side by side: k picks the letter and n the row, since one objective may wrap over
// several lines. If h is 12 and objective a wraps to two lines, b is drawn at y + 24.
Gfx *print_objectives_and_status_to_menu(Gfx *gdl, s32 y, char *buffer, s32 with_status) {
    if (!ptrbriefingdata || !buffer || !ptrFontZurichBold) return gdl;
    s32 lineW = 0, h = 0;
    // Only the height of this sample line is used, as the distance between rows.
    soloMenuMeasure("a.\n", &lineW, &h);
    s32 k = 0, n = 0;
    for (s32 i = 0; i < BRIEFING_OBJECTIVES; i++) {
        const BriefingDataSomething &o = ptrbriefingdata->objective[i];
        if (!brObjectiveShown(o, selected_difficulty)) continue;
        const s32 rowY = y + h * n;
        char letter[4] = {(char)('a' + k), '.', '\n', '\0'};
        gdl = soloMenuText(gdl, 55, rowY, letter, BR_RGBA_TEXT);
        // The wrap mode is shared text state, so it is set just around textWrap and put back to 0
        // before anything is drawn.
        if (with_status) setTextWordWrap(2);
        textWrap(with_status ? BR_WRAP_WITH_STATUS : BR_WRAP_PLAIN, langGet(o.textid), buffer,
                 SOLO_HEADING_BUFFER_BYTES, ptrFontZurichBoldChars, ptrFontZurichBold);
        if (with_status) setTextWordWrap(0);
        gdl = soloMenuText(gdl, 75, rowY, buffer, BR_RGBA_TEXT);
        if (with_status) {
            // The status is looked up by the slot i, not by the letter k. The two differ as soon
            // as a slot has been skipped.
            const bool done = get_status_of_objective(i) == OBJECTIVESTATUS_COMPLETE;
            gdl = soloMenuText(gdl, 310, rowY, langGet(done ? BRIEFING_TEXT_OBJ_COMPLETED : BRIEFING_TEXT_OBJ_FAILED),
                               done ? BR_RGBA_TEXT : BR_RGBA_BAD);
        }
        // The next objective moves down by the newlines in the wrapped text, so an entry has to
        // contain at least one or the following entry lands on the same row.
        n += brCountLines(buffer);
        k++;
    }
    return gdl;
}

// Returns 1 only if the player was not killed, the mission was not failed or aborted and each
// objective shown at this difficulty is complete. Without a briefing record there are no
// objectives to check, and the first two conditions decide.
s32 frontCompleteAllObjectivesAliveSuccess(void) {
    if (g_isJarnKIA || mission_failed_or_aborted) return 0;
    if (!ptrbriefingdata) return 1;
    // The difficulty comes from the level here, while the printed list filters by
    // selected_difficulty. The two have to agree for the verdict to match the list on the page.
    const s32 difficulty = lvlGetSelectedDifficulty();
    for (s32 i = 0; i < BRIEFING_OBJECTIVES; i++) {
        const BriefingDataSomething &o = ptrbriefingdata->objective[i];
        if (brObjectiveShown(o, difficulty) && get_status_of_objective(i) != OBJECTIVESTATUS_COMPLETE) return 0;
    }
    return 1;
}

// Gives an empty string for an index out of range or an item without a name, so callers can append
// the result without a null check.
const char *frontGetPlayersFavoriteWeaponInHand(s32 player, s32 hand) {
    if (player < 0 || player >= FAVWEAPON_PLAYERS || hand < 0 || hand >= FAVWEAPON_HANDS) return "";
    const char *name = get_ptr_long_watch_text_for_item(array_favweapon[player][hand]);
    return name ? name : "";
}

// --- Shared by the three pages -----------------------------------------------------------------

static void brTabsClear(void) { tab_start_selected = tab_next_selected = tab_prev_selected = 0; }

// The common start of the three pages: background first, then text set-up, then the stage heading.
// The buffer must hold SOLO_HEADING_BUFFER_BYTES, since its size is not passed in.
static Gfx *brBegin(Gfx *gdl, char *buffer) {
    gdl = clear_framebuffer_black(gdl);
    gdl = frontSetupMenuBackground(gdl);
    gdl = microcode_constructor(gdl);
    memset(buffer, 0, SOLO_HEADING_BUFFER_BYTES);
    return print_current_solo_briefing_stage_name(gdl, buffer);
}

static void brBackToMissionSelect(void) {
    maybe_prev_menu = MENU_MISSION_SELECT;
    set_cursor_to_stage_solo(brMission());
}

// The status and statistics pages' tick: the next tab unless the cursor is on
// the previous one; the selected tab, if any (1 next, -1 previous).
static s32 brResultPageTick(void) {
    // The selected flags are set here but cleared only by brTabsClear in the page's init. Once a
    // tab is chosen, later ticks keep returning the same choice until a page is entered again.
    soloMenuSetView();
    tab_start_highlight = 0;
    // The previous tab is the corner right of 390 and below 223. Anywhere else on the page counts
    // as the next tab, so one of the two is highlighted at all times.
    tab_prev_highlight = cursor_h_pos > BR_TAB_X && cursor_v_pos > BR_TAB_PREV_Y;
    tab_next_highlight = !tab_prev_highlight;
    if (soloMenuPressed(BR_BUTTONS_CHOOSE)) {
        if (tab_prev_highlight) tab_prev_selected = 1;
        else tab_next_selected = 1;
        soloMenuPlay(BR_SFX_TAB);
    } else if (soloMenuPressed(BR_BUTTON_B)) {
        tab_prev_selected = 1;
        soloMenuPlay(BR_SFX_TAB);
    }
    static const s32 kOn[] = {SW_TABS, SW_PAPER, SW_MARK2, 6};
    soloMenuSwitches(kOn, 4);
    frontUpdateControlStickPosition();
    return tab_next_selected ? 1 : tab_prev_selected ? -1 : 0;
}

// --- Briefing (menu 10) ------------------------------------------------------------------------

void init_menu0A_briefing(void) {
    // Entering always starts at page 0 with no tab chosen. load_walletjarn has to come before the
    // briefing load, which writes into its buffer.
    brTabsClear();
    final_menu_briefing_page = BR_PAGES;
    current_menu_briefing_page = 0;
    load_walletjarn();
    load_briefing_text_for_stage();
}

// The stage bank lies in the scratch buffer, which the file select's desk
// backdrop and the next stage's memory reuse: it is forgotten whenever one of
// the three pages is left (each loads it again on entry), so no bank entry
// is left pointing into memory that now holds something else.
static void brForgetBank(void) {
    // Setting the number to 0 makes a second call do nothing, so both the loader and the update
    // functions can call this freely.
    if (sLoadedBank > 0) langClearBank(sLoadedBank);
    sLoadedBank = 0;
}

void update_menu0A_briefing(void) {
    brForgetBank();
    // The mission is starting: the folders are not drawn again until it ends.
    if (menu_update >= 0) frontCleanUpWalletJarn();
}

void interface_menu0A_briefing(void) {
    // 1.
    soloMenuSetView();
    // 2.
    tab_start_highlight = tab_next_highlight = tab_prev_highlight = 0;
    // Right of 390 the height decides: above 223 is previous, up to 130.5 is start. Everywhere
    // else means next on pages 0 to 3 and start on page 4, which has no next page.
    const f32 x = cursor_h_pos, y = cursor_v_pos;
    if (x > BR_TAB_X && y > BR_TAB_PREV_Y) tab_prev_highlight = 1;
    else if (x > BR_TAB_X && y <= BR_TAB_START_Y) tab_start_highlight = 1;
    else if (current_menu_briefing_page < final_menu_briefing_page - 1) tab_next_highlight = 1;
    else tab_start_highlight = 1;
    // 3.
    bool start = false, back = false, press = false;
    // Start runs the mission from any page whatever is highlighted, while A and Z act on the
    // highlighted tab.
    if (soloMenuPressed(BR_BUTTON_START)) {
        start = press = true;
    } else if (soloMenuPressed(BR_BUTTONS_STEP)) {
        press = true;
        // No upper check is needed: the next tab is highlighted only while the page is below the
        // last, so the step reaches 4 at most.
        if (tab_next_highlight) current_menu_briefing_page++;
        else if (tab_start_highlight) start = true;
        else if (current_menu_briefing_page > 0) current_menu_briefing_page--;
        else back = true;
    } else if (soloMenuPressed(BR_BUTTON_B)) {
        press = true;
        // B steps back one page, and on page 0 leaves for the mission select, just as the previous
        // tab does.
        if (current_menu_briefing_page > 0) current_menu_briefing_page--;
        else back = true;
    }
    if (press) soloMenuPlay(BR_SFX_TAB);
    // 4.
    const s32 mission = brMission();
    Model *m = walletinst[0];
    if (m) {
        // All switches go off first, so parts shown for another page or mission do not stay
        // visible. The ones for this page are then turned on again.
        disable_all_switches(m);
        if (current_menu_briefing_page == 0) {
            set_item_visibility_in_objinstance(m, SW_PHOTOBRIEF, 1);
            // Relies on the mission switches being numbered in a row from SW_BRIEF1: mission 3
            // uses SW_BRIEF1 + 3. A header row's negative number would pick an unrelated switch,
            // hence the test.
            if (mission >= 0) set_item_visibility_in_objinstance(m, SW_BRIEF1 + mission, 1);
        }
        static const s32 kOn[] = {SW_TABS, SW_PAPER, SW_MARK2, 6};
        for (s32 sw : kOn) set_item_visibility_in_objinstance(m, sw, 1);
    }
    // 5.
    frontUpdateControlStickPosition();
    if (start) {
        is_emulating_spectrum = 1;
        menu_update = MENU_RUN_STAGE;
    } else if (back) {
        brBackToMissionSelect();
    }
}

Gfx *constructor_menu0A_briefing(Gfx *gdl) {
    static char buffer[SOLO_HEADING_BUFFER_BYTES];
    gdl = brBegin(gdl, buffer);
    const s32 page = current_menu_briefing_page;
    if (page >= 0 && page < BR_PAGES) {
        // The titles are consecutive text numbers, one for each page, so the page number is added
        // to the first.
        gdl = soloMenuText(gdl, 55, 143, langGet(BRIEFING_TEXT_PAGE_TITLE + page), BR_RGBA_TEXT);
    }
    if (page == 0) {
        gdl = print_objectives_and_status_to_menu(gdl, 167, buffer, 0);
    } else if (page >= 1 && page < BR_PAGES && ptrbriefingdata && ptrFontZurichBold) {
        // Page 0 holds the objectives, so pages 1 to 4 read brief[0] to brief[3].
        textWrap(BR_WRAP_PLAIN, langGet(ptrbriefingdata->brief[page - 1]), buffer, SOLO_HEADING_BUFFER_BYTES,
                 ptrFontZurichBoldChars, ptrFontZurichBold);
        // Applies to the long briefing text alone. The -1 afterwards puts it back so that the tab
        // labels are not affected.
        setTextOverlapCorrection(8);
        gdl = soloMenuText(gdl, 55, 167, buffer, BR_RGBA_TEXT);
        setTextOverlapCorrection(-1);
    }
    gdl = frontAddStartTabText(gdl);
    gdl = frontAddPreviousTabText(gdl);
    if (page < BR_PAGES - 1) gdl = frontAddNextTabText(gdl);
    return frontDrawCursor(gdl);
}

// --- Mission status (menu 12) -------------------------------------------------------------------

void init_menu0C_missionfailed(void) {
    brTabsClear();
    load_walletjarn();
    load_briefing_text_for_stage();
    frontSetCursorPositionToNextTab();
    // A one-time flag: the volumes are applied and the track started on the first entry, then the
    // flag is cleared so that coming back to this page does not restart the music.
    if (maybe_is_in_menu) {
        portApplyGlobalVolumes(portMusicVolumeRaw(), portSfxVolumeRaw());
        g_musicXTrack1Fade = 0;
        musicTrack1Play(BR_MUSIC_TRACK);
        maybe_is_in_menu = 0;
    }
}

void update_menu0C_missionfailed(void) { brForgetBank(); }

void interface_menu0C_missionfailed(void) {
    const s32 chosen = brResultPageTick();
    // The next tab leads on to the statistics page, the previous one back to the mission select.
    if (chosen > 0) maybe_prev_menu = MENU_MISSION_COMPLETE;
    else if (chosen < 0) brBackToMissionSelect();
}

Gfx *constructor_menu0C_missionfailed(Gfx *gdl) {
    static char buffer[SOLO_HEADING_BUFFER_BYTES];
    gdl = brBegin(gdl, buffer);
    gdl = soloMenuText(gdl, 55, 143, langGet(BRIEFING_TEXT_REPORT), BR_RGBA_TEXT);
    s32 pen = 55;
    gdl = soloMenuText(gdl, 55, 167, langGet(BRIEFING_TEXT_STATUS), BR_RGBA_TEXT);
    s32 w, h;
    soloMenuMeasure(langGet(BRIEFING_TEXT_STATUS), &w, &h);
    // The outcome follows directly after the label, whose width is measured because it depends on
    // the loaded text.
    pen = 55 + w;
    s32 outcome = BRIEFING_TEXT_FAILED;
    u32 colour = BR_RGBA_BAD;
    // The order matters: killed hides aborted, and aborted hides the objectives. Failed remains
    // when the player survived without aborting but an objective is not complete.
    if (g_isJarnKIA) {
        outcome = BRIEFING_TEXT_KILLED;
    } else if (mission_failed_or_aborted) {
        outcome = BRIEFING_TEXT_ABORTED;
    } else if (frontCompleteAllObjectivesAliveSuccess()) {
        outcome = BRIEFING_TEXT_COMPLETED;
        colour = BR_RGBA_TEXT;
    }
    gdl = soloMenuText(gdl, pen, 167, langGet(outcome), colour);
    gdl = print_objectives_and_status_to_menu(gdl, 191, buffer, 1);
    gdl = frontAddNextTabText(gdl);
    gdl = frontAddPreviousTabText(gdl);
    return frontDrawCursor(gdl);
}

// --- Statistics (menu 13) -----------------------------------------------------------------------

void init_menu0D_missioncomplete(void) {
    brTabsClear();
    load_walletjarn();
    load_briefing_text_for_stage();
    if (g_NewCheatUnlocked) soloMenuPlay(BR_SFX_NEW_CHEAT);
}

void update_menu0D_missioncomplete(void) { brForgetBank(); }

// The next mission row after `row`, or the end row.
static s32 brNextMissionRow(s32 row) {
    // Skips rows of non-zero type, the chapter headers, until it meets a mission row, a row
    // without a text preset or the last row. The result may therefore hold no mission, and the
    // caller has to check.
    s32 r = row + 1;
    while (r < MISSION_FOLDER_SETUP_ROWS - 1 && mission_folder_setup_entries[r].folder_text_preset &&
           mission_folder_setup_entries[r].type != 0) {
        r++;
    }
    return r;
}

static void brStatisticsNext(void) {
    const s32 mission = brMission();
    // A header row (a stage started outside the mission table) leads back
    // to the grid.
    if (mission < 0) {
        brBackToMissionSelect();
        return;
    }
    // Without success the row stays as it is, and the request at the end opens the briefing of the
    // same mission again.
    if (frontCompleteAllObjectivesAliveSuccess()) {
        if (mission == BR_LAST_STORY_MISSION) {
            is_emulating_spectrum = 1;
            selected_stage = MENU_CREDITS_STAGE;
            menu_update = MENU_RUN_STAGE;
            return;
        }
        // Missions after the last story mission have no successor, so they lead back to the
        // mission select.
        if (mission > BR_LAST_STORY_MISSION) {
            brBackToMissionSelect();
            return;
        }
        const s32 next = brNextMissionRow(briefingpage);
        const s32 nextMission = missionselMissionOfRow(next);
        // With g_AppendCheatSinglePlayer set, the next mission is held back while its highest
        // unlocked difficulty is below the chosen one. The briefing then shows the mission just
        // played.
        const bool held = g_AppendCheatSinglePlayer &&
                          get_highest_unlocked_difficulty_for_level(nextMission) < selected_difficulty;
        if (nextMission >= 0 && !held) {
            // The row and the stage number change together; the briefing is loaded by row, so
            // moving just one would show one mission and select another.
            briefingpage = next;
            selected_stage = mission_folder_setup_entries[next].stage_id;
        }
    }
    maybe_prev_menu = MENU_BRIEFING;
}

void interface_menu0D_missioncomplete(void) {
    const s32 chosen = brResultPageTick();
    if (chosen > 0) brStatisticsNext();
    else if (chosen < 0) brBackToMissionSelect();
}

// Rounds to the nearest whole percent: 2 of 3 gives 66.7 + 0.5, cut to 67. Each share is rounded
// alone, so three equal shares add up to 99. hits must not be 0.
static s32 brPercent(s32 part, s32 hits) { return (s32)floorf((f32)part * 100.0f / (f32)hits + 0.5f); }

Gfx *constructor_menu0D_missioncomplete(Gfx *gdl) {
    static char buffer[SOLO_HEADING_BUFFER_BYTES];
    gdl = brBegin(gdl, buffer);
    const s32 t = getMissiontimer();
    const s32 kills = get_curplay_killcount();
    s32 reg[SHOT_REGISTER_COUNT];
    for (s32 i = 0; i < SHOT_REGISTER_COUNT; i++) reg[i] = get_curplayer_shot_register(i);
    const s32 total = reg[SHOT_REGISTER_TOTAL], head = reg[SHOT_REGISTER_HEAD], body = reg[SHOT_REGISTER_BODY];
    const s32 limb = reg[SHOT_REGISTER_LIMB], other = reg[SHOT_REGISTER_GUN] + reg[SHOT_REGISTER_HAT];
    // c is the real number of hits and is used for the accuracy. cc is the same number raised to
    // at least 1, so the shares can be divided when nothing was hit.
    const s32 c = head + body + limb + other;
    const s32 cc = c > 1 ? c : 1;
    const s32 mission = brMission();
    const s32 difficulty = selected_difficulty;
    s32 best = 0;
    if (mission >= 0 && difficulty >= DIFFICULTY_AGENT && difficulty <= DIFFICULTY_K42) {
        best = fileGetSaveStageDifficultyTime(fileGetSaveForFoldernum(selected_folder_num), mission, difficulty);
    }
    if (best > BR_BEST_TIME_MAX) best = 0;
    // A header row has no mission and so no target.
    s32 target = 0;
    if (mission >= 0 && mission < SOLO_STAGE_COUNT && difficulty >= DIFFICULTY_AGENT) {
        // The target table has no column past DIFFICULTY_00, so higher difficulties borrow that
        // one.
        target = solo_target_time_array[mission][difficulty < DIFFICULTY_00 ? difficulty : DIFFICULTY_00];
    }
    s32 thW, th;
    soloMenuMeasure(langGet(BRIEFING_TEXT_STATISTICS), &thW, &th);
    char line[128];

    gdl = soloMenuText(gdl, 55, 143, langGet(BRIEFING_TEXT_STATISTICS), BR_RGBA_TEXT);
    gdl = soloMenuText(gdl, 55, 167, langGet(BRIEFING_TEXT_TIME), BR_RGBA_TEXT);
    // The timer counts sixtieths of a second: 5430 gives 1 minute, 30 seconds and 30 sixtieths,
    // shown as 01:30:50 with hundredths or as 01:30 without.
    if (portMissionTimer()) snprintf(line, sizeof line, "%02d:%02d:%02d", t / 3600, t / 60 % 60, t % 60 * 100 / 60);
    else snprintf(line, sizeof line, "%02d:%02d", t / 3600, t / 60 % 60);
    s32 pen = 130;
    // pen is passed along so that the cheat notice below can start where the time ends instead of
    // at a fixed x.
    gdl = soloMenuText(gdl, 130, 167, line, BR_RGBA_TEXT, &pen);
    if (g_NewCheatUnlocked) {
        char cheat[96] = "";
        soloMenuAppend(cheat, sizeof cheat, langGet(BRIEFING_TEXT_NEW_CHEAT), false);
        snprintf(line, sizeof line, "     [%s]", cheat);
        gdl = soloMenuText(gdl, pen, 167, line, BR_RGBA_CHEAT);
    }
    // Target and best time are in whole seconds, unlike the mission timer. A target of 390 with a
    // best of 75 prints 06:30 and then 01:15 in brackets. Without a target, or at DIFFICULTY_K42,
    // the best time takes the row alone, and without either the row stays empty.
    if (target >= 1 && difficulty != DIFFICULTY_K42) {
        gdl = soloMenuText(gdl, 55, th + 169, langGet(BRIEFING_TEXT_TARGET_TIME), BR_RGBA_TEXT);
        s32 n = snprintf(line, sizeof line, "%02d:%02d", target / 60, target % 60);
        if (best > 0) {
            char label[64] = "";
            soloMenuAppend(label, sizeof label, langGet(BRIEFING_TEXT_BEST_TIME), false);
            snprintf(line + n, sizeof line - (size_t)n, "     (%s  %02d:%02d)", label, best / 60, best % 60);
        }
        gdl = soloMenuText(gdl, 130, th + 169, line, BR_RGBA_TEXT);
    } else if (best > 0) {
        gdl = soloMenuText(gdl, 55, th + 169, langGet(BRIEFING_TEXT_BEST_TIME), BR_RGBA_TEXT);
        snprintf(line, sizeof line, "%02d:%02d", best / 60, best % 60);
        gdl = soloMenuText(gdl, 130, th + 169, line, BR_RGBA_TEXT);
    }
    gdl = soloMenuText(gdl, 55, 204, langGet(BRIEFING_TEXT_ACCURACY), BR_RGBA_TEXT);
    // Hits on objects count towards accuracy but not in the table of hits below: 12 body hits and
    // 3 object hits from 20 shots give 75.0%. No shots gives 0.0 instead of a division by zero.
    snprintf(line, sizeof line, "%.1f%%", total >= 1 ? (f64)(c + reg[SHOT_REGISTER_OBJECT]) * 100.0 / total : 0.0);
    gdl = soloMenuText(gdl, 130, 204, line, BR_RGBA_TEXT);
    gdl = soloMenuText(gdl, 55, 220, langGet(BRIEFING_TEXT_WEAPON), BR_RGBA_TEXT);
    line[0] = '\0';
    soloMenuAppend(line, sizeof line, frontGetPlayersFavoriteWeaponInHand(0, 0), false);
    // The same item in both hands is shown as a pair. Item 0 is left out, or two zero entries
    // would count as one.
    if (array_favweapon[0][0] != 0 && array_favweapon[0][0] == array_favweapon[0][1]) {
        soloMenuAppend(line, sizeof line, " x 2\n", true);
    }
    gdl = soloMenuText(gdl, 190, 220, line, BR_RGBA_TEXT);
    gdl = soloMenuText(gdl, 55, 244, langGet(BRIEFING_TEXT_SHOTS), BR_RGBA_TEXT);
    snprintf(line, sizeof line, "%d", total);
    gdl = soloMenuText(gdl, 130, 244, line, BR_RGBA_TEXT);
    gdl = soloMenuText(gdl, 55, 244 + th, langGet(BRIEFING_TEXT_KILLS), BR_RGBA_TEXT);
    snprintf(line, sizeof line, "%d", kills);
    gdl = soloMenuText(gdl, 130, 244 + th, line, BR_RGBA_TEXT);
    const s32 hitText[4] = {BRIEFING_TEXT_HEAD, BRIEFING_TEXT_BODY, BRIEFING_TEXT_LIMB, BRIEFING_TEXT_OTHER};
    const s32 hitCount[4] = {head, body, limb, other};
    for (s32 i = 0; i < 4; i++) {
        gdl = soloMenuText(gdl, 180, 244 + i * th, langGet(hitText[i]), BR_RGBA_TEXT);
        // The percentage is a share of the hits in this table, not of the shots fired.
        snprintf(line, sizeof line, "%d (%d%%)", hitCount[i], brPercent(hitCount[i], cc));
        gdl = soloMenuText(gdl, 300, 244 + i * th, line, BR_RGBA_TEXT);
    }
    gdl = frontAddNextTabText(gdl);
    gdl = frontAddPreviousTabText(gdl);
    return frontDrawCursor(gdl);
}

// --- Tests -------------------------------------------------------------------------------------

void portBriefingResetForTest(void) {
    // Only resets the variables. It does not call langClearBank, so a bank loaded earlier keeps
    // its entry.
    ptrbriefingdata = nullptr;
    sLoadedBank = 0;
    mission_failed_or_aborted = 0;
    current_menu_briefing_page = 0;
    final_menu_briefing_page = 0;
}
