// The front end's state that the save folders read and set: the chosen
// folder, stage and difficulty, the solo mission table, the target times,
// the K42 sliders and the cheat flags; and the accessors of the game's
// option values that a save folder stores (playeropts.cpp).
#pragma once

#include "console/os.h"

#define GAMEMODE_INTRO -1  // nothing chosen yet
#define GAMEMODE_SOLO 0
#define GAMEMODE_MULTI 1
#define GAMEMODE_CHEATS 2

#define SOLO_STAGE_COUNT 20
#define SOLO_TARGET_DIFFICULTIES 3  // Agent, Secret Agent, Prime Agent
#define FAVWEAPON_PLAYERS 4
#define FAVWEAPON_HANDS 2

// A row of the solo mission table: a chapter header (type 1, stage -1) or a
// mission (type 0) with its index in play order; the table ends at the first
// row whose folder_text_preset is 0.
typedef struct mission_folder_setup {
    const char *string_ptr;
    u16 folder_text_preset;
    u16 icon_text_preset;
    s32 stage_id;
    s32 unknown;
    s32 type;
    s32 mission_num;
    const char *briefing_name_ptr;
} mission_folder_setup;

#define MISSION_FOLDER_SETUP_ROWS 30

extern s32 selected_folder_num;       // 0-3; -1 while the file select waits; 100 during a demo
extern s32 selected_folder_num_copy;  // the real folder while a demo plays
extern s32 selected_difficulty;
extern s32 selected_stage;
extern s32 briefingpage;              // row of mission_folder_setup_entries, -1 for none
extern s32 gamemode;
extern s32 g_AppendCheatSinglePlayer; // cheats are in use in solo play
extern s32 g_NewCheatUnlocked;        // the last mission earned a cheat
extern s32 array_favweapon[FAVWEAPON_PLAYERS][FAVWEAPON_HANDS];
// Seconds at or under which a mission earns its cheat; 0 where none.
extern s16 solo_target_time_array[SOLO_STAGE_COUNT][SOLO_TARGET_DIFFICULTIES];
extern mission_folder_setup mission_folder_setup_entries[MISSION_FOLDER_SETUP_ROWS];
extern f32 slider_K42_mode_reaction;
extern f32 slider_K42_mode_health;
extern f32 slider_K42_mode_damage;
extern f32 slider_K42_mode_accuracy;

// --- Option values a save folder stores -------------------------------------------

s32 get_cur_player_look_vertical_inverted(void);
void set_cur_player_look_vertical_inverted(s32 v);
s32 cur_player_get_autoaim(void);
void cur_player_set_autoaim(s32 v);
s32 cur_player_get_aim_control(void);
void cur_player_set_aim_control(s32 v);
s32 cur_player_get_sight_onscreen_control(void);
void cur_player_set_sight_onscreen_control(s32 v);
s32 cur_player_get_lookahead(void);
void cur_player_set_lookahead(s32 v);
s32 cur_player_get_ammo_onscreen_setting(void);
void cur_player_set_ammo_onscreen_setting(s32 v);
// 0 full, 1 and 2 the two letterbox modes.
s32 cur_player_get_screen_setting(void);
void cur_player_set_screen_setting(s32 v);
// The control style (0-7) the current player plays with: the stored one, or
// the device's own choice, a twin-stick promotion or a fold to 1.1 / 1.2 for
// a device the port drives (each change logged with its reason).
s32 cur_player_get_control_type(void);
// The current player's stored style, as the save folder keeps it.
s32 cur_player_get_stored_control_type(void);
void cur_player_set_control_type(s32 style);
// Music and effects volumes, 0..32767.
s32 get_mTrack2Vol(void);
void set_mTrack2Vol(s32 v);
s32 call_sndGetSfxSlotFirstNaturalVolume(void);
void call_sndApplyVolumeAllSfxSlot(s32 v);
// Applies the settings' stored volumes to the audio.
void portApplyStoredVolumes(void);
// Hands the six player options to the settings.
void portPlayerOptsAdoptLive(s32 fromload);
