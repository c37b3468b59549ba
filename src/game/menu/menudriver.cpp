// The front-end menu machine: the menu table, the per-tick driver with its
// port duties, the screen set-ups, the switch screen, the hand-over to a
// stage, the title-stage and boot resets and the net match start.
#include "game/menu/menudriver.h"

#include "boss.h"
#include "deb.h"
#include "game/core/viewport.h"
#include "game/input/ramrom.h"
#include "game/level/lvl.h"
#include "game/menu/frontcursor.h"
#include "game/menu/menu.h"
#include "game/menu/menu_frontend.h"
#include "game/menu/menu_handlers.h"
#include "game/menu/mpsettext.h"
#include "game/menu/mpweapons.h"
#include "game/model/model.h"
#include "game/model/blood.h"
#include "game/player/player.h"
#include "game/player/player_input.h"
#include "memp.h"
#include "port_console.h"
#include "port_input.h"
#include "port_input_settings.h"
#include "port_joy.h"
#include "port_net.h"
#include "port_overlay.h"
#include "port_profiles.h"
#include "port_settings.h"
#include "snd.h"

#include <stdint.h>
#include <string.h>

// Runs the front end as a state machine with one current menu, advanced by each menu_init call and
// drawn separately through menu_jump_constructor_handler. Both look up current_menu in one table
// of handlers. A menu asks for another by writing maybe_prev_menu for a direct change or
// menu_update for a change through the black switch screen, and menuSwitch acts on the request.
// The 320 x 240 and 440 x 330 set-ups are exchanged only while the switch screen is up, which is
// why two pending flags hold it there. A stage start, solo or from netplay, is a request for the
// run-stage menu, which queues the menu to come back to.
s32 current_menu = MENU_INVALID;
s32 maybe_prev_menu = MENU_INVALID;
s32 menu_update = MENU_INVALID;
s32 g_MenuTimer;
s32 screen_size;
s32 spectrum_related_flag;
s32 is_emulating_spectrum;
void *ptr_menu_videobuffer;
u8 *ptr_logo_and_walletjarn_DL;
Model *walletinst[4];
Model *logoinst;
s32 prev_keypresses;
s32 maybe_is_in_menu = 1;
s32 is_first_time_on_legal_screen = 1;
s32 is_first_time_on_main_menu = 1;

// The window in which the first pad pressed becomes player 1.
static s32 sIntroWindow = 1;
// A match start from netplay and its settings text.
static u8 sNetStart[MENU_NETSTART_BUFFER_BYTES];
static char sNetStartText[MENU_NETSTART_TEXT_BYTES];

#define MENU_PADS 4
#define MENU_BUTTON_A 0x8000
#define MENU_BUTTON_B 0x4000
#define MENU_STANDARD_W 320
#define MENU_STANDARD_H 240
#define MENU_LARGE_W 440
#define MENU_LARGE_H 330
// The timer must exceed this value, so the switch screen runs at least four of its ticks: it
// counts 1, 2, 3, 4 and hands over on the fourth, and the target is entered on the next driver
// tick.
#define MENU_SWITCH_MIN_TICKS 3
#define MENU_VIEW_FOVY 60.0f
#define MENU_VIEW_ZNEAR 100.0f
#define MENU_VIEW_ZFAR 10000.0f
#define MENU_VIDEOBUFFER_ALIGN 64

s32 get_currentmenu(void) { return current_menu; }

// Stays true from the entry of the run-stage menu, demos included, until a later switch or reset
// changes current_menu.
bool portStageRunning(void) { return current_menu == MENU_RUN_STAGE; }

// menuSwitch clears the timer only on the way into the switch screen, which leaves it at 4 or
// more. A menu that counts from its own entry must therefore call this first.
void reset_menutimer(void) { g_MenuTimer = 0; }

// Only records the request, and a later request of the same kind overwrites an earlier one. A
// stage and the emulator need the standard set-up, so the flag for it is raised here, but it can
// be served only under the switch screen.
void frontChangeMenu(s32 menu, s32 reload) {
    if (menu == MENU_RUN_STAGE || menu == MENU_SPECTRUM_EMU) is_emulating_spectrum = 1;
    if (reload) {
        menu_update = menu;
    } else {
        maybe_prev_menu = menu;
    }
}

// With a switch-screen request already pending, its target is replaced; a direct request would be
// taken first and the old target would still follow. For example, with menu_update at 11,
// returning to 5 makes it 5. With menu_update at -1 the return is direct.
void frontReturnToMenu(s32 menu) {
    frontChangeMenu(menu, menu_update >= 0 ? 1 : 0);
}

// --- The switch screen and the hand-over to a stage ----------------------------------

// The view every folder menu and the switch screen set each tick.
static void menuSetFolderView(void) {
    viSetFovY(MENU_VIEW_FOVY);
    viSetAspect(4.0f / 3.0f);
    viSetZRange(MENU_VIEW_ZNEAR, MENU_VIEW_ZFAR);
    viSetUseZBuf(0);
}

void interface_menu17_switchscreens(void) {
    menuSetFolderView();
    g_MenuTimer++;
    // Both set-up flags must have been cleared by menuScreenSetup before the target is let in, so
    // its init handler finds the final screen size. While either is pending the screen stays
    // black, however high the timer runs.
    if (g_MenuTimer > MENU_SWITCH_MIN_TICKS && !spectrum_related_flag && !is_emulating_spectrum) {
        maybe_prev_menu = menu_update;
        menu_update = MENU_INVALID;
    }
}

// The switch screen is a black frame.
Gfx *constructor_menu17_switchscreens(Gfx *gdl) { return clear_framebuffer_black(gdl); }

// The menu to show when the title stage comes back.
static s32 menuReturnMenu(bool demo) {
    // The tests are in order of precedence: a demo goes back to the legal screen whatever the game
    // mode or stage, and multiplayer is tested before the credits stage.
    if (demo) return MENU_LEGAL_SCREEN;
    if (gamemode == GAMEMODE_MULTI) return MENU_MP_OPTIONS;
    if (selected_stage == MENU_CREDITS_STAGE) {
        // This path also prepares the cast menu to start from character 0. The values are written
        // again whenever the run-stage tick works out its return menu.
        full_actor_intro = 1;
        intro_character_index = 0;
        return MENU_DISPLAY_CAST;
    }
    return MENU_MISSION_FAILED;
}

static void menuRunStageMouse(void) {
    g_portMenuMouseOwns = 0;
    g_portMenuMouseReseat = 1;
}

// selected_stage and selected_difficulty must be final before this menu is entered.
// menuRunStageTick follows in the same driver tick.
void init_menu0B_runstage(void) {
    menuRunStageMouse();
    // A refused request leaves the title stage running; the tick below has
    // queued the way back all the same.
    bossSetLoadedStage(selected_stage);
    lvlSetSelectedDifficulty(selected_difficulty);
}

static void menuRunStageTick(void) {
    menuRunStageMouse();
    // The return is queued as soon as the stage is asked for, not when it ends. The request waits
    // in menu_update, where init_menus_or_reset normally keeps it, and the next menuSwitch acts on
    // it.
    menu_update = menuReturnMenu(interface_menu0B_runstage() != 0);
}

static void menuEnterMissionSelect(void) {
    // The flag lets the track start on the first entry after a reset only, so coming back from a
    // later menu does not restart the music.
    if (maybe_is_in_menu) {
        musicTrack1Play(MENU_MISSION_SELECT_TRACK);
        maybe_is_in_menu = 0;
    }
    init_menu07_missionselect();
}

// --- The menu table ------------------------------------------------------------------

typedef struct MenuHandlers {
    // A null entry means the menu has nothing to do at that point, and callers test for it. init
    // runs on entering, exit on leaving, tick in each driver tick that gets that far, and draw
    // returns the display list position to go on from.
    void (*init)(void);
    void (*exit)(void);
    void (*tick)(void);
    Gfx *(*draw)(Gfx *gdl);
} MenuHandlers;

// Rows are found by position, so their order must match the ids in MENU from 0 to 25. A row left
// out would give the later menus the wrong handlers and leave the last one null. The switch screen
// needs no init because menuSwitch resets its timer.
static const MenuHandlers kMenuTable[MENU_LAST_HANDLED + 1] = {
    {init_menu00_legalscreen, update_menu00_legalscreen, interface_menu00_legalscreen, constructor_menu00_legalscreen},
    {init_menu01_pavrosta, update_menu01_pavrosta, interface_menu01_pavrosta, constructor_menu01_pavrosta},
    {init_menu02_vorllogo, nullptr, interface_menu02_zezudura, constructor_menu02_zezudura},
    {init_menu03_gunbarrel, update_menu_03_gunbarrel, interface_menu03_eye, constructor_menu03_eye},
    {init_menu04_keldarothlogo, update_menu04_keldaroth, interface_menu04_keldarothlogo,
     constructor_menu04_keldarothlogo},
    {init_menu05_fileselect, update_menu05_filesel, interface_menu05_fileselect, constructor_menu05_fileselect},
    {init_menu06_modeselect, nullptr, interface_menu06_modesel, constructor_menu06_modesel},
    {menuEnterMissionSelect, nullptr, interface_menu07_missionsel, constructor_menu07_missionsel},
    {init_menu08_difficultyselect, nullptr, interface_menu08_difficulty, constructor_menu08_difficulty},
    {init_menu09_k42difficultyselect, nullptr, interface_menu09_k42options, constructor_menu09_k42options},
    {init_menu0A_briefing, update_menu0A_briefing, interface_menu0A_briefing, constructor_menu0A_briefing},
    {init_menu0B_runstage, nullptr, menuRunStageTick, nullptr},
    {init_menu0C_missionfailed, update_menu0C_missionfailed, interface_menu0C_missionfailed,
     constructor_menu0C_missionfailed},
    {init_menu0D_missioncomplete, update_menu0D_missioncomplete, interface_menu0D_missioncomplete,
     constructor_menu0D_missioncomplete},
    {init_menu0E_mpoptions, nullptr, interface_menu0E_mpoptions, constructor_menu0E_mpoptions},
    {init_menu0f_mpcharsel, nullptr, interface_menu0F_mpcharsel, constructor_menu0F_mpcharsel},
    {init_menu10_mphandicap, nullptr, interface_menu10_mphandicap, constructor_menu10_mphandicap},
    {init_menu11_mpcontrol, nullptr, interface_menu11_mpcontrols, constructor_menu11_mpcontrol},
    {init_menu12_mpstage, nullptr, portMpStageInterface, portMpStageConstruct},
    {init_menu13_mpscenariosel, nullptr, interface_menu13_mpscenario, constructor_menu13_mpscenario},
    {init_menu14_mpteamsel, nullptr, interface_menu14_mpteams, constructor_menu14_mpteams},
    {init_menu15_cheat, update_menu15_cheat, interface_menu15_cheat, constructor_menu15_cheat},
    {nullptr, nullptr, nullptr, constructor_menu16_nocontrollers},
    {nullptr, nullptr, interface_menu17_switchscreens, constructor_menu17_switchscreens},
    {init_menu18_displaycast, update_menu18_displaycast, interface_menu18_displaycast, constructor_menu18_displaycast},
    {init_menu19_spectrum, nullptr, interface_menu19_spectrum, constructor_menu19_spectrum},
};

// The handlers of a menu id; null for ids without any (-1, 26, 27 and any
// value outside the table, which a caller of frontChangeMenu may pass).
static const MenuHandlers *menuHandlers(s32 menu) {
    return (menu >= 0 && menu <= MENU_LAST_HANDLED) ? &kMenuTable[menu] : nullptr;
}

// Draws the menu the last menu_init left current. Without a draw handler, as for the run-stage
// menu, the list comes back unchanged and the caller can go on appending to it.
Gfx *menu_jump_constructor_handler(Gfx *gdl) {
    debCallNote("menu_jump_constructor_handler");  // the call log tests read
    const MenuHandlers *h = menuHandlers(current_menu);
    return (h && h->draw) ? h->draw(gdl) : gdl;
}

// --- One driver tick -------------------------------------------------------------------

// The port's menu actions as console button presses.
static void menuInjectActions(void) {
    // Mouse aim and Esc act for pad 0 alone. In the loop, use becomes A both as a press and as a
    // hold, while back becomes B as a press only.
    if (portMouseAimPressed()) portJoyInjectPressed(0, MENU_BUTTON_B);
    if (portEscPressed()) portJoyInjectPressed(0, MENU_BUTTON_B);
    for (s32 pad = 0; pad < MENU_PADS; pad++) {
        if (portJoyPortUseMenuPressed(pad)) portJoyInjectPressed(pad, MENU_BUTTON_A);
        if (portJoyPortUseHeld(pad)) portJoyInjectHeld(pad, MENU_BUTTON_A);
        if (portJoyPortBackMenuPressed(pad)) portJoyInjectPressed(pad, MENU_BUTTON_B);
    }
}

// Sets the video state and the player record to the same size. Both sizes in use, 320 x 240 and
// 440 x 330, are 4:3, so the aspect is fixed.
static void menuApplyScreen(s32 width, s32 height) {
    viSetAspect(4.0f / 3.0f);
    viSetXY(width, height);
    viSetBuf(width, height);
    // The title stage always has its one full-screen player record.
    if (g_CurrentPlayer) set_cur_player_screen_size(width, height);
    viSetViewSize(width, height);
    if (g_CurrentPlayer) set_cur_player_viewport_size(0, 0);
    viSetViewPosition(0, 0);
}

// A size change happens only under the switch screen, on a tick on which the
// back record holds the matching standard buffer, so that the large buffer
// always stands in for the second one.
static void menuScreenSetup(void) {
    if (current_menu == MENU_SWITCH_SCREENS) {
        void *back = viGetFrameBuf2();
        // The change to large goes first when both flags are pending, and one call serves at most
        // one of them. If the back buffer is not the wanted one, the flag stays up and a later
        // tick tries again.
        if (spectrum_related_flag) {
            if (back == cfb_16[1]) {
                screen_size = 1;
                spectrum_related_flag = 0;
            }
        } else if (is_emulating_spectrum && back == cfb_16[0]) {
            screen_size = 0;
            is_emulating_spectrum = 0;
        }
    }
    if (screen_size == 0) {
        menuApplyScreen(MENU_STANDARD_W, MENU_STANDARD_H);
        return;
    }
    // Tested on every tick of the large set-up, not just at the change, so the second standard
    // buffer is replaced whenever it comes up. init_menus_or_reset must have allocated the large
    // buffer before then.
    if (viGetFrameBuf2() == cfb_16[1]) viSetFrameBuf2(ptr_menu_videobuffer);
    menuApplyScreen(MENU_LARGE_W, MENU_LARGE_H);
}

// A direct request is taken at once and beats a pending switch-screen
// request, which stays for the next tick.
static void menuSwitch(void) {
    if (menu_update < 0 && maybe_prev_menu < 0) return;
    if (current_menu != MENU_SWITCH_SCREENS) {
        const MenuHandlers *h = menuHandlers(current_menu);
        // Leaving the switch screen calls no exit handler, since the menu before it has already
        // had its own. Both requests are read after this call, so one that the exit handler writes
        // still counts in this tick.
        if (h && h->exit) h->exit();
        if (menu_update >= 0) {
            current_menu = MENU_SWITCH_SCREENS;
            g_MenuTimer = 0;
        }
    }
    // With menu 5 current, 7 requested directly and 11 through the switch screen, current_menu
    // passes through 23 to 7 within this call. The next tick leaves 7 for the switch screen, and
    // 11 follows.
    if (maybe_prev_menu >= 0) {
        current_menu = maybe_prev_menu;
        // Cleared before init runs, so that a direct request made by the init handler survives
        // until the next tick.
        maybe_prev_menu = MENU_INVALID;
        const MenuHandlers *h = menuHandlers(current_menu);
        if (h && h->init) h->init();
    }
}

// True for the switch screen as well, id 23, but false for the intro menus, a running stage and
// the -1 before the first switch.
static bool menuPastIntro(void) { return current_menu > MENU_KELDAROTH_LOGO && current_menu != MENU_RUN_STAGE; }

static s32 menuWord(const u8 *p) { return netStartWord(p); }

// Expects a record that menuNetStartPoll has checked: at least a full header, the right version
// and valid fields.
static void menuNetStartApply(const u8 *rec, s32 n) {
    s32 textBytes = n - MENU_NETSTART_HEADER_BYTES;
    // A full buffer of 4224 bytes leaves 4108 after the 116-byte header, which is cut to 4095 to
    // keep room for the NUL. A record of just 116 bytes gives an empty text.
    if (textBytes > MENU_NETSTART_TEXT_BYTES - 1) textBytes = MENU_NETSTART_TEXT_BYTES - 1;
    memcpy(sNetStartText, rec + MENU_NETSTART_HEADER_BYTES, (size_t)textBytes);
    sNetStartText[textBytes] = '\0';
    // A peer's text: its options hold for this session only.
    portMpSettingsApply(sNetStartText);

    gamemode = GAMEMODE_MULTI;
    // The record's own fields are applied after the settings text, so they have the last word
    // where both set the same option.
    s32 players = menuWord(rec + NETSTART_PLAYERS);
    s32 scen = menuWord(rec + NETSTART_SCENARIO);
    s32 arena = menuWord(rec + NETSTART_ARENA);
    s32 stage = menuWord(rec + NETSTART_STAGE);
    portMpSetupSetPlayers(players);
    portMpSetupSetScenario(scen);
    portMpSetupSetArena(arena);
    selected_stage = stage;
    portMpSetupSetGameLength(menuWord(rec + NETSTART_LENGTH));
    s32 wset = menuWord(rec + NETSTART_WEAPONSET);
    // For a custom set the weapon choice is left as it stands once the settings text has been
    // applied.
    if (wset != MP_WEAPON_SET_CUSTOM) setMPWeaponSet(wset);
    // Per-player fields are four consecutive 4-byte words, so player index 2 is read at offset 8.
    // All four slots are set, even when fewer players take part.
    for (s32 i = 0; i < 4; i++) portMpSetupSetChar(i, menuWord(rec + NETSTART_CHARS + 4 * i));
    for (s32 i = 0; i < 4; i++) portMpSetupSetHandicap(i, menuWord(rec + NETSTART_HANDICAPS + 4 * i));
    for (s32 i = 0; i < 4; i++) portMpSetupSetControlStyle(i, menuWord(rec + NETSTART_STYLES + 4 * i));
    portMpSetupSetAimSight(menuWord(rec + NETSTART_AIMSIGHT));
    for (s32 i = 0; i < 4; i++) set_players_team_or_scenario_item_flag(i, (u8)menuWord(rec + NETSTART_FLAGS + 4 * i));
    s32 aspect = menuWord(rec + NETSTART_ASPECT);
    int fovs[4];
    for (s32 i = 0; i < 4; i++) fovs[i] = menuWord(rec + NETSTART_FOVS + 4 * i);
    portNetLockSet(aspect, fovs);

    portConLogf("qv: net: starting the match: %d players, stage %d (setup %d), scenario %d\n", players, stage, arena,
                scen);
    // The aspect is in thousandths and the view angles in hundredths: 1333 prints as 1.333 and
    // 6050 as 60. The zero padding keeps 2050 from printing as 2.50.
    portConLogf("qv: net: everyone plays at %d.%03d:1, FOV %d / %d / %d / %d\n", aspect / 1000, aspect % 1000,
                fovs[0] / 100, fovs[1] / 100, fovs[2] / 100, fovs[3] / 100);
    briefingpage = -1;
    // Asks for the standard set-up along with the stage. The poll then ends the driver tick, so
    // the current menu's tick handler cannot overwrite the request.
    is_emulating_spectrum = 1;
    menu_update = MENU_RUN_STAGE;
}

// Polls netplay for a match start; true when the tick must end here.
static bool menuNetStartPoll(void) {
    s32 n = portNetTakeMatchStart(sNetStart, MENU_NETSTART_BUFFER_BYTES);
    if (n <= 0) return false;
    // Never trust a length beyond what was handed over.
    if (n > MENU_NETSTART_BUFFER_BYTES) n = MENU_NETSTART_BUFFER_BYTES;
    // 115 bytes are too few and 116 are enough. A dropped record still returns true, so the
    // current menu's tick handler is skipped for that tick.
    if (n < MENU_NETSTART_HEADER_BYTES) return true;
    s32 version = menuWord(sNetStart + NETSTART_VERSION);
    if (version != MENU_NETSTART_VERSION) {
        portConLogf("qv: net: match start from a different version (%d) - ignored\n", version);
        return true;
    }
    // Every field indexes a table: one bad field drops the whole record.
    if (!portNetMatchStartCheck(sNetStart)) return true;
    menuNetStartApply(sNetStart, n);
    return true;
}

// The order matters: presses are injected before a menu can read them, and the screen set-up
// precedes the switch, so a newly entered menu starts with its set-up already applied.
void menu_init(void) {
    debCallNote("menu_init");  // the call log tests read
    // 1-3.
    portApplyGlobalVolumesOnce();
    portPlayerOptsApplyOnce();
    // Comes before menuSwitch, so a menu request from a test switch is taken in this same call.
    portMenuTestSwitchesTick();
    g_portWatchMouseOpen = 0;
    // 4-6.
    menuInjectActions();
    menuScreenSetup();
    menuSwitch();
    // 7.
    if (current_menu != MENU_SWITCH_SCREENS) sIntroWindow = current_menu <= MENU_KELDAROTH_LOGO;
    portInputP1ClaimWindow(sIntroWindow);
    // 8-11.
    bool running = current_menu == MENU_RUN_STAGE;
    portProfileAutoSave(running);
    if (menuPastIntro()) {
        portMpLobbyMenuTick();
        portNetPolicyMenuTick();
    }
    portOverlaySetSoloMission(running && !portNetMatchActive());
    portOverlayMenuTick(running, current_menu >= MENU_FILE_SELECT && current_menu <= MENU_BRIEFING);
    // 12. The request is taken every tick, whatever the menu.
    if (portOverlayTakeMpSetup() && current_menu >= MENU_FILE_SELECT && current_menu <= MENU_BRIEFING) {
        portMpEntryClose();
        gamemode = GAMEMODE_MULTI;
        // menuSwitch has already run, so the change comes on the next tick, and the current menu
        // still gets its tick now.
        maybe_prev_menu = MENU_MP_OPTIONS;
    }
    // 13.
    if (menuPastIntro() && menuNetStartPoll()) return;
    // 14.
    const MenuHandlers *h = menuHandlers(current_menu);
    // The handlers are looked up after the switch, so a menu's first tick directly follows its
    // init.
    if (h && h->tick) h->tick();
}

// --- Resets ----------------------------------------------------------------------------

void init_menus_or_reset(void) {
    current_menu = MENU_INVALID;
    maybe_prev_menu = MENU_INVALID;
    screen_size = 0;
    // The title stage begins in the standard size with the large set-up pending, so the first
    // switch screen makes the change.
    spectrum_related_flag = 1;
    is_emulating_spectrum = 0;
    folder_selection_screen_option_icon = 0;
    folder_selected_for_deletion = -1;
    folder_selected_for_deletion_choice = 1;
    tab_start_highlight = 0;
    tab_next_highlight = 0;
    tab_prev_highlight = 0;
    maybe_is_in_menu = 1;
    // A return menu queued by the run-stage tick survives, for example 12 after a mission. With
    // nothing queued, or with prev_keypresses set, the front end opens at file select.
    if (prev_keypresses || menu_update < 0) menu_update = MENU_FILE_SELECT;

    ptr_logo_and_walletjarn_DL = (u8 *)mempAllocBytesInBank(MENU_SCRATCH_BYTES, MEMPOOL_STAGE);
    uintptr_t raw = (uintptr_t)mempAllocBytesInBank(MENU_VIDEOBUFFER_BYTES, MEMPOOL_STAGE);
    // Rounds up to a multiple of 64: 0x1001 becomes 0x1040 and 0x1000 stays. This can use up to 63
    // bytes of the allocation.
    ptr_menu_videobuffer = (void *)((raw + MENU_VIDEOBUFFER_ALIGN - 1) & ~(uintptr_t)(MENU_VIDEOBUFFER_ALIGN - 1));
    for (Model *&inst : walletinst) inst = nullptr;
    alloc_intro_matrices();
}

void initGameData(void) {
    current_menu = MENU_INVALID;
    // Id 0 counts as a pending request, because only negative values mean none. As prev_keypresses
    // is cleared too, a following init_menus_or_reset keeps it and the legal screen comes first.
    menu_update = MENU_LEGAL_SCREEN;
    maybe_prev_menu = MENU_INVALID;
    g_MenuTimer = 0;
    selected_stage = -1;
    briefingpage = -1;
    selected_difficulty = -1;
    screen_size = 0;
    folder_selection_screen_option_icon = 0;
    selected_folder_num = 0;
    mission_failed_or_aborted = 0;
    is_first_time_on_legal_screen = 1;
    is_first_time_on_main_menu = 1;
    prev_keypresses = 0;
    maybe_is_in_menu = 1;
    slider_K42_mode_reaction = 0.0f;
    intro_character_index = 0;
    randomly_selected_intro_animation = 0;
    intro_animation_count = 0;
    cast_model = nullptr;
    cast_model_weapon = nullptr;
    full_actor_intro = 0;
    slider_K42_mode_health = 1.0f;
    slider_K42_mode_damage = 1.0f;
    slider_K42_mode_accuracy = 1.0f;
}

// Unlike the title-stage reset, this leaves no set-up change pending, so the switch screen waits
// for its timer alone. It allocates nothing, so the large frame buffer pointer is unchanged.
void portMenuDriverResetForTest(void) {
    initGameData();
    screen_size = 0;
    spectrum_related_flag = 0;
    is_emulating_spectrum = 0;
    sIntroWindow = 1;
    tab_start_selected = tab_next_selected = tab_prev_selected = 0;
    tab_start_highlight = tab_next_highlight = tab_prev_highlight = 0;
}
