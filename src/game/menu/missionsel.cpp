// The mission grid, the difficulty choice and the K42 sliders, and the
// helpers the solo folder menus share.
#include "game/menu/missionsel.h"

#include "deb.h"
#include "game/core/dyn.h"
#include "game/core/viewport.h"
#include "game/files/savefile.h"
#include "game/menu/filesel.h"
#include "game/menu/filesel_needs.h"
#include "game/menu/frontcursor.h"
#include "game/menu/lang.h"
#include "game/menu/menu_frontend.h"
#include "game/menu/menu_handlers.h"
#include "game/menu/menudriver.h"
#include "game/menu/text.h"
#include "game/menu/text_gbi.h"
#include "game/menu/walletmodel.h"
#include "game/model/blood.h"
#include "game/model/image.h"
#include "game/model/modelinst.h"
#include "game/model/modeltypes.h"
#include "game/model/texdl.h"
#include "game/player/hud.h"
#include "port_joy.h"
#include "snd.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

// Runs three menu screens in turn: the mission grid, the difficulty list and the K42 sliders. A
// screen's init clears the tab flags, its interface function turns cursor and buttons into
// highlights and selections once per tick, and its constructor draws from those globals into the
// display list. The choice travels in briefingpage, a row of the mission table and not a mission
// number, together with selected_stage and selected_difficulty. Near the end of a tick a selected
// tab becomes a menu change, so code that sets a tab flag has to run before that step. The two
// tables here serve both hit testing and drawing.
const f32 cursor_xpos_table_mission_select[MISSION_GRID_COLUMNS] = {73.0f, 142.0f, 212.0f, 282.0f, 352.0f};
const f32 cursor_ypos_table_mission_select[MISSION_GRID_ROWS] = {62.0f, 131.0f, 201.0f, 270.0f};
// Nonzero lets the K42 difficulty be considered even when the save folder has not unlocked it. The
// stage's own status at that difficulty must still allow it.
s32 g_DebugK42ModeOn = 0;
// At most one of these four is 1 after msK42Highlight. The tick uses them to pick the slider that
// moves, and the constructor to pick the label that gets a box.
s32 highlight_enemy_reaction;
s32 highlight_enemy_health;
s32 highlight_enemy_damage;
s32 highlight_enemy_accuracy;

#define MS_BUTTONS_CHOOSE 0xB000 // A, Z, Start
// Start is left out because on the K42 screen it launches the stage by itself, wherever the cursor
// is.
#define MS_BUTTONS_GRAB 0xA000   // A, Z
#define MS_BUTTON_START 0x1000
#define MS_BUTTON_B 0x4000
#define MS_SFX_TAB 199
#define MS_SFX_DIFFICULTY 77
#define MS_MUSIC_TRACK 23
#define MS_RGBA_TEXT 0x000000FFu
#define MS_RGBA_BOX 0x00000032u
#define MS_RGBA_FILL 0x00000064u
#define MS_RGBA_LABEL_HI 0xFFFFFFFFu
#define MS_RGBA_LABEL 0x969696FFu
#define MS_RGBA_LABEL_HI_GLOW 0xFFFFFF64u
#define MS_RGBA_LABEL_GLOW 0x96969664u
// The mission pictures' vertex colours: locked, playable, highlighted.
#define MS_PIC_LOCKED 15
#define MS_PIC_PLAYABLE 110
#define MS_PIC_HIGHLIGHT 255
#define MS_PIC_HIGHLIGHT_ALPHA 245
// Mission m owns vertices 4m to 4m + 3 of the picture list, so mission 2 owns 8 to 11.
#define MS_PIC_VERTICES_PER_MISSION 4
// The switch holding the mission pictures.
#define MS_SW_MISSION_PICS 21
#define MS_GBI_FOGCOLOR 0xF8000000u
#define MS_TAB_X 390.0f
#define MS_TAB_PREV_Y 223.0f
#define MS_K42_TAB_NEXT_Y 130.5f
// The slider track runs from x = 55 to x = 355. Dragging and drawing both use this pair, so the
// fill ends under the cursor.
#define MS_K42_TRACK_X 55
#define MS_K42_TRACK_W 300

// --- Shared helpers -----------------------------------------------------------------------------

static u16 msRealPressed(s32 pad, u16 mask) { return joyGetButtonsPressedThisFrame(pad, mask); }
static u16 msRealHeld(s32 pad, u16 mask) { return joyGetButtons(pad, mask); }
static const SoloMenuInput kRealInput = {msRealPressed, msRealHeld};
static const SoloMenuInput *sIn = &kRealInput;

// The pointer is kept, not the struct's contents, so the input must outlive its use. Null goes
// back to the real pad, which keeps sIn from ever being null.
void portSoloMenuTestSetInput(const SoloMenuInput *input) { sIn = input ? input : &kRealInput; }

u16 soloMenuPressed(u16 mask) { return sIn->pressed(0, mask); }
u16 soloMenuHeld(u16 mask) { return sIn->held(0, mask); }
void soloMenuPlay(s32 sfx) { sndPlaySfx(g_sfxBankPtr, sfx, nullptr); }

// Raises the flag and leaves the menu change to the caller, so it must be called before the caller
// reads tab_prev_selected.
void soloMenuBackPress(void) {
    if (!soloMenuPressed(MS_BUTTON_B)) return;
    tab_prev_selected = 1;
    soloMenuPlay(MS_SFX_TAB);
}

void soloMenuSetView(void) {
    viSetFovY(60.0f);
    viSetAspect(4.0f / 3.0f);
    viSetZRange(100.0f, 10000.0f);
    viSetUseZBuf(0);
}

// The list is the complete set of visible parts: everything is switched off first, so a part left
// out of it disappears. Without a loaded wallet model nothing happens.
void soloMenuSwitches(const s32 *on, s32 count) {
    Model *m = walletinst[0];
    if (!m) return;
    disable_all_switches(m);
    for (s32 i = 0; i < count; i++) set_item_visibility_in_objinstance(m, on[i], 1);
}

// x and y are this function's own copies, which the printer may advance. The x it ends on goes to
// penAfter, which holds the starting x when there is no font or no text.
Gfx *soloMenuText(Gfx *gdl, s32 x, s32 y, const char *text, u32 rgba, s32 *penAfter) {
    if (penAfter) *penAfter = x;
    if (!ptrFontZurichBold || !text) return gdl;
    gdl = frontPrintText(gdl, &x, &y, text, ptrFontZurichBoldChars, ptrFontZurichBold, rgba, viGetX(), viGetY(), 0, 0);
    if (penAfter) *penAfter = x;
    return gdl;
}

void soloMenuMeasure(const char *text, s32 *w, s32 *h) {
    *w = *h = 0;
    // textMeasure takes the height before the width, the reverse of this function's own order.
    if (ptrFontZurichBold && text) textMeasure(h, w, text, ptrFontZurichBoldChars, ptrFontZurichBold, 0);
}

// size is the whole buffer, not the room left, and dst must already hold a string. Text that does
// not fit is cut without notice: appending "defgh" to "abc" with size 8 gives "abcdefg" and the
// terminator.
void soloMenuAppend(char *dst, u32 size, const char *src, bool keepBreaks) {
    if (!dst || size == 0 || !src) return;
    // The search for the end stops at size - 1, so a buffer with no terminator counts as full,
    // gains nothing and is closed at its last byte.
    u32 n = (u32)strnlen(dst, size - 1);
    for (; *src && n + 1 < size; src++) {
        if (keepBreaks || *src != '\n') dst[n++] = *src;
    }
    dst[n] = '\0';
}

// --- The mission table and the unlock queries -------------------------------------------------

static bool msRowValid(s32 row) {
    if (row < 0 || row >= MISSION_FOLDER_SETUP_ROWS) return false;
    // A row with no folder text ends the table. Walking from row 0 also rejects rows that lie
    // inside the array but beyond that end.
    for (s32 i = 0; i <= row; i++) {
        if (!mission_folder_setup_entries[i].folder_text_preset) return false;
    }
    return true;
}

// Gives -1 for rows that are not missions, such as chapter headings, and for missions with a
// negative stage id, so callers can treat both as nothing to play.
s32 missionselMissionOfRow(s32 row) {
    if (!msRowValid(row)) return -1;
    const mission_folder_setup &e = mission_folder_setup_entries[row];
    return e.type == 0 && e.stage_id >= 0 ? e.mission_num : -1;
}

// The reverse lookup: it returns the index of the mission's table row, or -1. It does not look at
// stage_id, so a caller that needs a playable stage checks that itself.
s32 pull_and_display_text_for_folder_a0(s32 mission) {
    if (mission < 0) return -1;
    for (s32 i = 0; i < MISSION_FOLDER_SETUP_ROWS && mission_folder_setup_entries[i].folder_text_preset; i++) {
        const mission_folder_setup &e = mission_folder_setup_entries[i];
        if (e.type == 0 && e.mission_num == mission) return i;
    }
    return -1;
}

// Tries difficulties from the top down and returns the first that qualifies, so lower ones are not
// examined. A result of -1 means the mission cannot be played at all, and the grid relies on that
// sign.
s32 get_highest_unlocked_difficulty_for_level(s32 mission) {
    const s32 row = pull_and_display_text_for_folder_a0(mission);
    if (row < 0 || mission_folder_setup_entries[row].stage_id < 0) return -1;
    // The || binds tighter than the ?:, so either the file's unlock or the debug switch raises the
    // top to K42.
    const s32 top = fileIsK42ModeUnlocked(selected_folder_num) || g_DebugK42ModeOn ? DIFFICULTY_K42 : DIFFICULTY_00;
    for (s32 d = top; d >= DIFFICULTY_AGENT; d--) {
        const STAGESTATUS s = fileIsStageUnlockedAtDifficulty(selected_folder_num, mission, d);
        // Under solo cheats a mission may only be replayed where it was won.
        if (g_AppendCheatSinglePlayer ? s == STAGESTATUS_COMPLETED : s != STAGESTATUS_LOCKED) return d;
    }
    return -1;
}

// Takes a table row, unlike the file query it wraps. A row that is not a playable mission reads as
// locked.
s32 check_if_stage_completed_on_difficulty(s32 row, s32 difficulty) {
    const s32 mission = missionselMissionOfRow(row);
    if (mission < 0) return STAGESTATUS_LOCKED;
    return fileIsStageUnlockedAtDifficulty(selected_folder_num, mission, difficulty);
}

// Puts the cursor on the mission's grid cell: mission 7 is column 7 % 5 = 2 and row 7 / 5 = 1,
// hence (212, 131). While the mouse owns the cursor its position is left alone.
void set_cursor_to_stage_solo(s32 mission) {
    if (g_portMenuMouseOwns || mission < 0 || mission >= SOLO_STAGE_COUNT) return;
    cursor_h_pos = cursor_xpos_table_mission_select[mission % MISSION_GRID_COLUMNS];
    cursor_v_pos = cursor_ypos_table_mission_select[mission / MISSION_GRID_COLUMNS];
}

void set_cursor_pos_difficulty(s32 difficulty) {
    if (g_portMenuMouseOwns) return;
    cursor_h_pos = 106.0f;
    // These heights must fall inside the bands that interface_menu08_difficulty tests: 186, 216,
    // 246 and 276 land on difficulties 0, 1, 2 and 3.
    cursor_v_pos = 186.0f + 30.0f * (f32)difficulty;
}

static s32 msChosenMission(void) { return missionselMissionOfRow(briefingpage); }

// --- The heading lines ---------------------------------------------------------------------------

// "prefix string: title\n" for a table row, built from the buffer's start.
static void msRowLine(char *buffer, s32 prefixId, s32 row) {
    // Appending starts at the terminator, so the text of the previous line has to be dropped
    // first.
    buffer[0] = '\0';
    const mission_folder_setup &e = mission_folder_setup_entries[row];
    // Line breaks inside the pieces are dropped, so the one appended at the end is the only one
    // and the heading stays on a single line.
    soloMenuAppend(buffer, SOLO_HEADING_BUFFER_BYTES, langGet(prefixId), false);
    soloMenuAppend(buffer, SOLO_HEADING_BUFFER_BYTES, e.string_ptr ? e.string_ptr : "", false);
    soloMenuAppend(buffer, SOLO_HEADING_BUFFER_BYTES, ": ", false);
    soloMenuAppend(buffer, SOLO_HEADING_BUFFER_BYTES, langGet(e.folder_text_preset), false);
    soloMenuAppend(buffer, SOLO_HEADING_BUFFER_BYTES, "\n", true);
}

// Draws up to three lines at fixed heights, so a missing one leaves a gap and does not move the
// others. The same buffer is rebuilt for each line and must hold at least
// SOLO_HEADING_BUFFER_BYTES.
Gfx *print_current_solo_briefing_stage_name(Gfx *gdl, char *buffer) {
    if (!buffer) return gdl;
    // Every line is bounded by the buffer: the texts come from the ROM.
    if (selected_difficulty >= DIFFICULTY_AGENT && selected_difficulty <= DIFFICULTY_K42) {
        buffer[0] = '\0';
        soloMenuAppend(buffer, SOLO_HEADING_BUFFER_BYTES, get_ptr_difficulty_name(selected_difficulty), false);
        soloMenuAppend(buffer, SOLO_HEADING_BUFFER_BYTES, langGet(MISSIONSEL_TEXT_DIFFICULTY_SUFFIX), true);
        gdl = soloMenuText(gdl, 55, 87, buffer, MS_RGBA_TEXT);
    }
    // Before a mission is chosen briefingpage is -1, and the mission lines are left out.
    if (!msRowValid(briefingpage)) return gdl;
    const s32 chapter = get_chapter_briefing_entry(briefingpage);
    if (chapter >= 0 && mission_folder_setup_entries[chapter].type == 1) {
        msRowLine(buffer, MISSIONSEL_TEXT_CHAPTER_PREFIX, chapter);
        gdl = soloMenuText(gdl, 55, 103, buffer, MS_RGBA_TEXT);
    }
    if (mission_folder_setup_entries[briefingpage].type == 0) {
        msRowLine(buffer, MISSIONSEL_TEXT_PART_PREFIX, briefingpage);
        gdl = soloMenuText(gdl, 55, 119, buffer, MS_RGBA_TEXT);
    }
    return gdl;
}

// --- Mission select (menu 7) ---------------------------------------------------------------------

// Each mission's highest difficulty, found once per tick.
static s32 sMissionTop[SOLO_STAGE_COUNT];

// Each query walks the table and asks the save file about several difficulties. Keeping the
// answers spares hit testing, colouring and drawing from repeating that, and makes them agree
// within a tick.
static void msRefreshPlayable(void) {
    for (s32 m = 0; m < SOLO_STAGE_COUNT; m++) sMissionTop[m] = get_highest_unlocked_difficulty_for_level(m);
}

// The grid must not have more cells than SOLO_STAGE_COUNT, because the index is not checked here.
static bool msPlayable(s32 col, s32 row) { return sMissionTop[row * MISSION_GRID_COLUMNS + col] >= 0; }

// The first index whose midpoint with the next cell lies beyond v.
static s32 msCellIndex(const f32 *cells, s32 count, f32 v) {
    // For x = 180 the midpoints are 107.5, 177 and 247. The third is the first beyond 180, so the
    // index is 2. A value exactly on a midpoint belongs to the later cell, and values outside the
    // table go to the end cells.
    for (s32 i = 0; i + 1 < count; i++) {
        if ((cells[i] + cells[i + 1]) / 2.0f > v) return i;
    }
    return count - 1;
}

static bool msRowHasPlayable(s32 row) {
    for (s32 c = 0; c < MISSION_GRID_COLUMNS; c++) {
        if (msPlayable(c, row)) return true;
    }
    return false;
}

// The mission the cursor at (x, y) highlights: the nearest playable one at
// or above the cursor's row, leftwards first; -1 when none.
static s32 msHoverMission(f32 x, f32 y) {
    const s32 c = msCellIndex(cursor_xpos_table_mission_select, MISSION_GRID_COLUMNS, x);
    s32 r = msCellIndex(cursor_ypos_table_mission_select, MISSION_GRID_ROWS, y);
    while (r >= 1 && !msRowHasPlayable(r)) r--;
    // Starts at the cursor's own column and moves left. With columns 0 and 4 playable and the
    // cursor on 3, column 0 wins although 4 is nearer.
    for (s32 i = c; i >= 0; i--) {
        if (msPlayable(i, r)) return r * MISSION_GRID_COLUMNS + i;
    }
    // Reached when the cursor's column and those left of it have nothing, so the first hit is the
    // nearest playable column to the right. Row 0 was not tested by the climb, so this can still
    // find none.
    for (s32 i = 0; i < MISSION_GRID_COLUMNS; i++) {
        if (msPlayable(i, r)) return r * MISSION_GRID_COLUMNS + i;
    }
    return -1;
}

// The first display list node of kind `kind` under a node, or null.
static ModelNode *msFindNode(ModelNode *from, u32 kind) {
    // Reaching the parent means the subtree is finished. The step limit ends the walk even if the
    // links form a loop.
    ModelNode *stop = from ? from->Parent : nullptr;
    s32 steps = 0;
    for (ModelNode *n = from; n && n != stop && ++steps < 4096;) {
        if (MODELNODE_KIND(n) == kind) return n;
        if (n->Child) {
            n = n->Child;
            continue;
        }
        while (n && n != stop && !n->Next) n = n->Parent;
        // Stopping at the starting node keeps its siblings out of the search, since they belong to
        // other parts of the model.
        if (!n || n == stop || n == from) break;
        n = n->Next;
    }
    return nullptr;
}

// The mission pictures: the vertex group that switch entry 21 names (the
// list itself, or the first list under it), copied into this frame's memory
// and coloured by what each mission offers. Turning every switch off
// clears the list's vertex word, so it is set again every tick, to the
// file's own vertices when no copy can be had.
static void msRecolourPictures(s32 highlighted) {
    Model *m = walletinst[0];
    if (!m || !m->obj || !m->obj->Switches || m->obj->numSwitches <= MS_SW_MISSION_PICS) return;
    ModelNode *list = msFindNode(m->obj->Switches[MS_SW_MISSION_PICS], MODELNODE_OPCODE_DLCOLLISION);
    if (!list || !list->Data) return;
    const ModelRoData_DisplayList_CollisionRecord *r = &list->Data->DisplayListCollision;
    u32 *rw = modelGetNodeRwData(m, list);
    if (!rw || !r->Vertices || r->numVertices <= 0) return;
    const s32 count = r->numVertices;
    // The colours change with the highlight, so they go into a copy made for this frame. The
    // file's vertices keep their own colours and stay usable as the fallback.
    Vertex *copy = (Vertex *)dynAllocateVertices(count);
    if (!copy) {
        rw[0] = (u32)(uintptr_t)r->Vertices;
        return;
    }
    memcpy(copy, r->Vertices, sizeof(Vertex) * (size_t)count);
    for (s32 mission = 0; mission < SOLO_STAGE_COUNT; mission++) {
        u8 c = MS_PIC_LOCKED, a = 255;
        // A highlight of -1 matches no mission, so then no picture is lit.
        if (mission == highlighted) {
            c = MS_PIC_HIGHLIGHT;
            a = MS_PIC_HIGHLIGHT_ALPHA;
        } else if (sMissionTop[mission] >= 0) {
            c = MS_PIC_PLAYABLE;
        }
        for (s32 v = 0; v < MS_PIC_VERTICES_PER_MISSION; v++) {
            const s32 i = mission * MS_PIC_VERTICES_PER_MISSION + v;
            // A list shorter than the grid needs is coloured as far as it goes. Vertices beyond
            // the last mission keep the colours they were copied with.
            if (i >= count) break;
            copy[i].rgba[0] = copy[i].rgba[1] = copy[i].rgba[2] = c;
            copy[i].rgba[3] = a;
        }
    }
    rw[0] = (u32)(uintptr_t)copy;
}

void init_menu07_missionselect(void) {
    debCallNote("init_menu07_missionselect");  // the driver's call log tests read
    frontDropUnearnedCheats();
    // -1 stands for nothing chosen in both, and msChosenMission then gives -1 too.
    selected_stage = -1;
    briefingpage = -1;
    tab_start_selected = tab_next_selected = tab_prev_selected = 0;
    // The flag is used up here, so entering this menu again with it clear does not start the track
    // again.
    if (maybe_is_in_menu) {
        musicTrack1Play(MS_MUSIC_TRACK);
        maybe_is_in_menu = 0;
    }
    load_walletjarn();
    // The labels drawn before the first tick are this folder's.
    msRefreshPlayable();
}

void interface_menu07_missionsel(void) {
    // 1.
    soloMenuSetView();
    static const s32 kOn[] = {SW_TABS, SW_SLIDES, SW_PICS};
    // Must come before msRecolourPictures, which restores the vertex word that switching
    // everything off clears.
    soloMenuSwitches(kOn, 3);
    // 2.
    msRefreshPlayable();
    tab_prev_highlight = 0;
    mission_difficulty_highlighted = -1;
    const f32 x = cursor_h_pos, y = cursor_v_pos;
    // Both limits must be passed. To the right of x = 390 but higher up, the cursor still counts
    // as being on the grid's last column.
    if (x > MS_TAB_X && y > MS_TAB_PREV_Y) {
        tab_prev_highlight = 1;
    } else {
        mission_difficulty_highlighted = msHoverMission(x, y);
    }
    // 3.
    msRecolourPictures(mission_difficulty_highlighted);
    // 4.
    if (soloMenuPressed(MS_BUTTONS_CHOOSE)) {
        if (tab_prev_highlight) {
            tab_prev_selected = 1;
            soloMenuPlay(MS_SFX_TAB);
        } else if (mission_difficulty_highlighted >= 0) {
            // The grid works in mission numbers while the later screens work in table rows, so the
            // choice is converted before it is stored.
            const s32 row = pull_and_display_text_for_folder_a0(mission_difficulty_highlighted);
            if (row >= 0) {
                briefingpage = row;
                selected_stage = mission_folder_setup_entries[row].stage_id;
                tab_next_selected = 1;
                soloMenuPlay(MS_SFX_TAB);
            }
        }
    }
    soloMenuBackPress();
    // Runs after x and y were read and before the next menu's cursor position is set, so it
    // disturbs neither.
    frontUpdateControlStickPosition();
    // 5.
    if (tab_next_selected) {
        maybe_prev_menu = MENU_DIFFICULTY;
        // briefingpage was set above, so msChosenMission already names the new mission and the
        // cursor starts on its highest open difficulty.
        set_cursor_pos_difficulty(get_highest_unlocked_difficulty_for_level(msChosenMission()));
    } else if (tab_prev_selected) {
        maybe_prev_menu = MENU_MODE_SELECT;
        setCursorPOSforMode(0);
    }
}

// A mission's picture label: upper case in English, with a line break so
// that it measures one line high.
static void msLabel(char *out, u32 size, s32 mission) {
    out[0] = '\0';
    const s32 row = pull_and_display_text_for_folder_a0(mission);
    if (row < 0) return;
    const mission_folder_setup &e = mission_folder_setup_entries[row];
    // Missions without a picture text of their own fall back to the folder title.
    soloMenuAppend(out, size, langGet(e.icon_text_preset ? e.icon_text_preset : e.folder_text_preset), false);
    if (!j_text_trigger) {
        for (char *p = out; *p; p++) {
            // Every byte from 'a' upwards moves down by 32, not just the letters a to z: 'b' (98)
            // becomes 'B' (66) and 0xE9 becomes 0xC9. The cast keeps bytes above 127 from
            // comparing as negative. Multi-byte text would be garbled by this, hence the test
            // above.
            if ((u8)*p >= 'a') *p = (char)((u8)*p - 32);
        }
    }
    soloMenuAppend(out, size, "\n", true);
}

static Gfx *msSmallText(Gfx *gdl, s32 x, s32 y, const char *text, u32 rgba) {
    if (!ptrFontBankGothic) return gdl;
    return frontPrintText(gdl, &x, &y, text, ptrFontBankGothicChars, ptrFontBankGothic, rgba, viGetX(), viGetY(), 0, 0);
}

Gfx *constructor_menu07_missionsel(Gfx *gdl) {
    gdl = clear_framebuffer_black(gdl);
    gdl = textPut(gdl, MS_GBI_FOGCOLOR, 0xFFFFFFFFu);
    gdl = frontSetupMenuBackground(gdl);
    gdl = microcode_constructor(gdl);
    char label[128];
    for (s32 col = 0; col < MISSION_GRID_COLUMNS; col++) {
        for (s32 row = 0; row < MISSION_GRID_ROWS; row++) {
            const s32 mission = row * MISSION_GRID_COLUMNS + col;
            // Locked missions get no label. The array was filled by init or by the latest tick.
            if (sMissionTop[mission] < 0) continue;
            msLabel(label, sizeof label, mission);
            s32 w = 0, h = 0;
            if (ptrFontBankGothic) textMeasure(&h, &w, label, ptrFontBankGothicChars, ptrFontBankGothic, 0);
            const s32 x = (s32)cursor_xpos_table_mission_select[col] - 31;
            // Subtracting the height fixes the label's bottom edge, 29 below the cell's y,
            // whatever the font measures. In the first row y is 91 - h, so the label ends at 91.
            const s32 y = (s32)cursor_ypos_table_mission_select[row] - h + 29;
            const bool hi = mission == mission_difficulty_highlighted;
            gdl = microcode_constructor_related_to_menus(gdl, x, y, x + w, y + h, 0);
            gdl = msSmallText(gdl, x, y, label, hi ? MS_RGBA_LABEL_HI : MS_RGBA_LABEL);
            // The same text again in the same place at alpha 0x64, which strengthens glyph edges
            // that the opaque pass covered only partly.
            gdl = msSmallText(gdl, x, y, label, hi ? MS_RGBA_LABEL_HI_GLOW : MS_RGBA_LABEL_GLOW);
        }
    }
    gdl = frontAddPreviousTabText(gdl);
    return frontDrawCursor(gdl);
}

// --- Difficulty (menu 8) ---------------------------------------------------------------------------

void init_menu08_difficultyselect(void) {
    // No difficulty is chosen yet, which also keeps the difficulty line out of the heading on this
    // screen. briefingpage is not touched, because it carries the mission picked on the grid.
    selected_difficulty = -1;
    tab_start_selected = tab_next_selected = tab_prev_selected = 0;
    load_walletjarn();
}

void interface_menu08_difficulty(void) {
    const s32 mission = msChosenMission();
    const s32 u = get_highest_unlocked_difficulty_for_level(mission);
    // 1.
    soloMenuSetView();
    static const s32 kOn[] = {SW_TABS, SW_PAPER, SW_MARK2, 4};
    soloMenuSwitches(kOn, 4);
    // 2.
    tab_prev_highlight = 0;
    mission_difficulty_highlighted = -1;
    const f32 x = cursor_h_pos, y = cursor_v_pos;
    if (x > MS_TAB_X && y > MS_TAB_PREV_Y) {
        tab_prev_highlight = 1;
    } else {
        s32 d = y < 211.0f ? 0 : y < 243.0f ? 1 : y < 275.0f ? 2 : 3;
        // The order of the two limits matters: with u = -1 the first gives -1 and the second
        // brings it back to 0. The first row can therefore always be highlighted, matching the
        // constructor, which always draws it.
        if (d > u) d = u;
        if (d < 0) d = 0;
        mission_difficulty_highlighted = d;
    }
    // 3.
    if (soloMenuPressed(MS_BUTTONS_CHOOSE)) {
        if (tab_prev_highlight) {
            tab_prev_selected = 1;
            soloMenuPlay(MS_SFX_TAB);
        } else if (mission_difficulty_highlighted >= 0) {
            selected_difficulty = mission_difficulty_highlighted;
            tab_next_selected = 1;
            soloMenuPlay(MS_SFX_DIFFICULTY);
        }
    }
    soloMenuBackPress();
    frontUpdateControlStickPosition();
    // 4.
    if (tab_next_selected) {
        // K42 passes through the slider screen first, while the other difficulties go straight to
        // the briefing.
        maybe_prev_menu = selected_difficulty == DIFFICULTY_K42 ? MENU_K42_OPTIONS : MENU_BRIEFING;
        frontSetCursorPositionToNextTab();
    } else if (tab_prev_selected) {
        maybe_prev_menu = MENU_MISSION_SELECT;
        set_cursor_to_stage_solo(mission);
    }
}

static Gfx *msTick(Gfx *gdl, s32 d) {
    if (!mainfolderimages) return gdl;
    sImageTableEntry *img = &mainfolderimages[4];
    texSelect(&gdl, img, TEX_KIND_TRANSLUCENT, 0, 2);
    // The tick uses the same 186 + 30d as the cursor, so it lines up with its row: for d = 1 it is
    // centred at y = 216.
    const coord2d centre = {280.0f, 186.0f + 30.0f * (f32)d};
    const coord2d half = {img->width * 0.5f, img->height * 0.5f};
    return display_image_at_position(gdl, &centre, &half, img->width, img->height, 0, 0, 0, 180, 0, 0, 255,
                                     img->level > 1, 0);
}

Gfx *constructor_menu08_difficulty(Gfx *gdl) {
    const s32 mission = msChosenMission();
    const s32 u = get_highest_unlocked_difficulty_for_level(mission);
    gdl = clear_framebuffer_black(gdl);
    gdl = frontSetupMenuBackground(gdl);
    gdl = microcode_constructor(gdl);
    static char buffer[SOLO_HEADING_BUFFER_BYTES];
    memset(buffer, 0, sizeof buffer);
    gdl = print_current_solo_briefing_stage_name(gdl, buffer);
    gdl = soloMenuText(gdl, 55, 143, langGet(MISSIONSEL_TEXT_DIFFICULTY_HEADING), MS_RGBA_TEXT);
    const s32 hd = mission_difficulty_highlighted;
    if (!tab_prev_highlight && hd >= 0 && hd <= DIFFICULTY_K42) {
        // The box starts 2 above the row's text: for row 2 it covers y 238 to 255 with the text at
        // 240. The Japanese box begins further left because its row numbers are right-aligned and
        // grow leftwards.
        gdl = microcode_constructor_related_to_menus(gdl, j_text_trigger ? 76 : 126, 178 + 30 * hd, 240, 195 + 30 * hd,
                                                     MS_RGBA_BOX);
    }
    for (s32 d = DIFFICULTY_AGENT; d <= DIFFICULTY_K42; d++) {
        // The first row is drawn even when nothing is open and u is -1.
        if (d != 0 && d > u) continue;
        const s32 y = 180 + 30 * d;
        if (j_text_trigger) {
            const char *num = langGet(MISSIONSEL_TEXT_ROW_NUMBER_JP + d);
            s32 w, h;
            soloMenuMeasure(num, &w, &h);
            // Subtracting the measured width makes the numbers end at x = 140, however wide they
            // are.
            gdl = soloMenuText(gdl, 140 - w, y, num, MS_RGBA_TEXT);
        } else {
            char num[16];
            snprintf(num, sizeof num, "%d.\n", d + 1);
            gdl = soloMenuText(gdl, 130, y, num, MS_RGBA_TEXT);
        }
        // The row index is added to the first text id, so the difficulty names must have
        // consecutive ids in difficulty order.
        gdl = soloMenuText(gdl, 150, y, langGet(MISSIONSEL_TEXT_DIFFICULTY_NAME + d), MS_RGBA_TEXT);
    }
    gdl = frontAddPreviousTabText(gdl);
    // The K42 row never shows a completion tick.
    for (s32 d = DIFFICULTY_AGENT; d <= DIFFICULTY_00; d++) {
        if (d != 0 && d > u) continue;
        if (mission >= 0 && fileIsStageUnlockedAtDifficulty(selected_folder_num, mission, d) == STAGESTATUS_COMPLETED) {
            gdl = msTick(gdl, d);
        }
    }
    return frontDrawCursor(gdl);
}

// --- K42 options (menu 9) --------------------------------------------------------------------------

void init_menu09_k42difficultyselect(void) {
    tab_start_selected = tab_next_selected = tab_prev_selected = 0;
    tab_start_highlight = tab_next_highlight = tab_prev_highlight = 0;
    highlight_enemy_reaction = highlight_enemy_health = highlight_enemy_damage = highlight_enemy_accuracy = 0;
    load_walletjarn();
}

// Leaves exactly one of the seven flags set. Right of x = 390 the height picks a tab: start at the
// top, next below y = 130.5, previous below 223. Elsewhere it picks a slider row, and the space
// above the rows counts as the next tab, so choosing there moves on to the briefing.
static void msK42Highlight(f32 x, f32 y) {
    tab_start_highlight = tab_next_highlight = tab_prev_highlight = 0;
    highlight_enemy_reaction = highlight_enemy_health = highlight_enemy_damage = highlight_enemy_accuracy = 0;
    if (x > MS_TAB_X) {
        if (y > MS_TAB_PREV_Y) tab_prev_highlight = 1;
        else if (y > MS_K42_TAB_NEXT_Y) tab_next_highlight = 1;
        else tab_start_highlight = 1;
        return;
    }
    // Fractions are dropped before the comparison, so 196.9 still belongs to the health row and
    // damage begins at 197.
    const s32 iy = (s32)y;
    if (iy >= 263) highlight_enemy_reaction = 1;
    else if (iy >= 230) highlight_enemy_accuracy = 1;
    else if (iy >= 197) highlight_enemy_damage = 1;
    else if (iy >= 164) highlight_enemy_health = 1;
    else tab_next_highlight = 1;
}

void interface_menu09_k42options(void) {
    // 1.
    soloMenuSetView();
    // 2. The highlight stays where it was while a slider is held.
    if (!soloMenuHeld(MS_BUTTONS_GRAB)) msK42Highlight(cursor_h_pos, cursor_v_pos);
    // 3.
    bool press = false;
    if (soloMenuPressed(MS_BUTTON_START)) {
        tab_start_selected = 1;
        press = true;
    }
    // Acts on the highlight found above. A press on a slider selects no tab but still makes the
    // sound, which plays once however many buttons went down in this tick.
    if (soloMenuPressed(MS_BUTTONS_GRAB)) {
        if (tab_next_highlight) tab_next_selected = 1;
        else if (tab_prev_highlight) tab_prev_selected = 1;
        else if (tab_start_highlight) tab_start_selected = 1;
        press = true;
    }
    if (soloMenuPressed(MS_BUTTON_B)) {
        tab_prev_selected = 1;
        press = true;
    }
    if (press) soloMenuPlay(MS_SFX_TAB);
    // 4.
    if (soloMenuHeld(MS_BUTTONS_GRAB)) {
        // Maps the cursor to 0..1 along the track and clamps it, so dragging past an end holds the
        // limit. At x = 205, t is 0.5: reaction becomes 0.5, while the squared sliders become 10 *
        // 0.25 = 2.5. Squaring gives finer control at the low end. When a tab is highlighted, none
        // of the four values changes.
        f32 t = (cursor_h_pos - (f32)MS_K42_TRACK_X) / (f32)MS_K42_TRACK_W;
        if (t < 0.0f) t = 0.0f;
        if (t > 1.0f) t = 1.0f;
        if (highlight_enemy_reaction) slider_K42_mode_reaction = t;
        else if (highlight_enemy_health) slider_K42_mode_health = 10.0f * t * t;
        else if (highlight_enemy_damage) slider_K42_mode_damage = 10.0f * t * t;
        else if (highlight_enemy_accuracy) slider_K42_mode_accuracy = 10.0f * t * t;
    }
    // 5.
    static const s32 kOn[] = {SW_TABS, SW_PAPER, SW_MARK2, 6};
    soloMenuSwitches(kOn, 4);
    frontUpdateControlStickPosition();
    // 6.
    if (tab_start_selected) {
        is_emulating_spectrum = 1;
        menu_update = MENU_RUN_STAGE;
    } else if (tab_next_selected) {
        maybe_prev_menu = MENU_BRIEFING;
    } else if (tab_prev_selected) {
        maybe_prev_menu = MENU_DIFFICULTY;
        set_cursor_pos_difficulty(selected_difficulty);
    }
}

static Gfx *msK42Row(Gfx *gdl, s32 y0, s32 textId, f32 value, bool squared, s32 shownScale, bool highlighted) {
    // Undoes the squaring from the slider code: a value of 2.5 gives sqrt(0.25) = 0.5, so the fill
    // is 150 wide and ends at x = 205, where the cursor was. The value must not be negative.
    const f32 f = squared ? sqrtf(value / 10.0f) : value;
    gdl = microcode_constructor_related_to_menus(gdl, MS_K42_TRACK_X, y0 + 17, MS_K42_TRACK_X + MS_K42_TRACK_W, y0 + 28,
                                                 MS_RGBA_BOX);
    gdl = microcode_constructor_related_to_menus(gdl, MS_K42_TRACK_X, y0 + 17,
                                                 MS_K42_TRACK_X + (s32)((f32)MS_K42_TRACK_W * f), y0 + 28, MS_RGBA_FILL);
    if (highlighted) gdl = microcode_constructor_related_to_menus(gdl, 55, y0 - 1, 199, y0 + 14, MS_RGBA_BOX);
    gdl = soloMenuText(gdl, 57, y0, langGet(textId), MS_RGBA_TEXT);
    char num[24];
    // The factor turns the stored value into a percentage and the fraction is cut off. 2.5 shows
    // as 250% with a factor of 100 and as 25% with accuracy's factor of 10.
    snprintf(num, sizeof num, "%d%%\n", (s32)((f32)shownScale * value));
    s32 w, h;
    soloMenuMeasure(num, &w, &h);
    return soloMenuText(gdl, 285 - w, y0, num, MS_RGBA_TEXT);
}

Gfx *constructor_menu09_k42options(Gfx *gdl) {
    gdl = clear_framebuffer_black(gdl);
    gdl = frontSetupMenuBackground(gdl);
    gdl = microcode_constructor(gdl);
    static char buffer[SOLO_HEADING_BUFFER_BYTES];
    memset(buffer, 0, sizeof buffer);
    gdl = print_current_solo_briefing_stage_name(gdl, buffer);
    gdl = soloMenuText(gdl, 55, 143, langGet(MISSIONSEL_TEXT_K42_HEADING), MS_RGBA_TEXT);
    // The row heights 164, 197, 230 and 263 are also the limits in msK42Highlight. Change them
    // together, or the highlight will no longer match the row under the cursor.
    gdl = msK42Row(gdl, 164, MISSIONSEL_TEXT_K42_HEALTH, slider_K42_mode_health, true, 100, highlight_enemy_health);
    gdl = msK42Row(gdl, 197, MISSIONSEL_TEXT_K42_DAMAGE, slider_K42_mode_damage, true, 100, highlight_enemy_damage);
    gdl = msK42Row(gdl, 230, MISSIONSEL_TEXT_K42_ACCURACY, slider_K42_mode_accuracy, true, 10,
                   highlight_enemy_accuracy);
    gdl = msK42Row(gdl, 263, MISSIONSEL_TEXT_K42_REACTION, slider_K42_mode_reaction, false, 100,
                   highlight_enemy_reaction);
    gdl = frontAddStartTabText(gdl);
    gdl = frontAddPreviousTabText(gdl);
    gdl = frontAddNextTabText(gdl);
    return frontDrawCursor(gdl);
}

// --- Tests -------------------------------------------------------------------------------------------

void portMissionSelResetForTest(void) {
    sIn = &kRealInput;
    g_DebugK42ModeOn = 0;
    // -1 makes every mission unplayable until the next refresh, so one test's unlocks do not reach
    // the next.
    for (s32 &t : sMissionTop) t = -1;
    highlight_enemy_reaction = highlight_enemy_health = highlight_enemy_damage = highlight_enemy_accuracy = 0;
}
