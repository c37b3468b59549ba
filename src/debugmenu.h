// The development debug menu, its flags, the debug text grid and the free
// debug camera. The menu never opens on the PC, so the flags keep their
// initial values except for the three that the cheats switch.
#pragma once

#include "console/gbi.h"

// Initial values of the flags the game reads.
#define DEBUG_RENDER_RASTER_PLAYER 2 /* 0 debug camera, 1 collision view, 2 player view */
#define DEBUG_FREEZE_NORMAL 2        /* 0 free camera, 1 collision view, 2 normal control */
#define DEBUG_MODE_DEFAULT 2

// Debug text grid: a character and a colour slot per cell.
#define DEBMENU_COLUMNS 80
#define DEBMENU_ROWS 35
#define DEBMENU_COLOUR_SLOTS 32

// The settings the level's debug views and controls read: what the menu
// would choose. Nothing in play changes them; tests set them.
typedef struct DebugSettings {
    s32 renderRaster, freezeProcessing, mode;
    s32 portal, stanProblems, stanHit, stanRegion, detailEdit;
    s32 cameraSecond;  // the debug camera's second setting
} DebugSettings;
DebugSettings debugSettingsDefaults(void);
// Tests only: installs the settings (null: the defaults again).
void debugSettingsSetForTest(const DebugSettings *settings);
s32 getDebugCameraSecondSetting(void);

s32 get_debug_render_raster(void);
s32 get_debug_freeze_processing(void);
s32 getDebugMode(void);
s32 get_debug_do_draw_bg(void);
s32 get_debug_do_draw_obj(void);

s32 get_debug_testingmanpos_flag(void);
void set_debug_testingmanpos_flag(s32 value);
s32 get_debug_VisCVG_flag(void);
void set_debug_VisCVG_flag(s32 value);
s32 get_debug_fast_jarn_flag(void);
void set_debug_fast_jarn_flag(s32 value);

s32 get_memusage_display_flag(void);
s32 get_debug_stanhit_flag(void);
s32 get_debug_stanregion_flag(void);
s32 get_debug_stan_problems_flag(void);
s32 get_debug_man_pos_flag(void);
s32 get_debug_joy2skyedit_flag(void);
s32 get_debug_joy2hitsedit_flag(void);
s32 get_debug_joy2detailedit_flag(void);
s32 get_debug_explosioninfo_flag(void);
s32 debugIsRoomStateDebugEnabled(void);
s32 get_debug_k42_unlock_flag(void);
s32 get_debug_enable_agent_levels_flag(void);
s32 get_debug_enable_all_levels_flag(void);
s32 get_debug_all_obj_complete_flag(void);
s32 get_debug_portal_flag(void);
s32 get_debug_chrnum_flag(void);
s32 get_debug_gunwatchpos_flag(void);
s32 get_debug_profile_flag(void);
s32 get_debug_taskgrab_val(void);

// The menu itself: the stage loop runs these only while the menu is open,
// and the processor's result (whether it is open) is always 0 here.
s32 debug_menu_processor(s8 stickx, s8 sticky, u16 buttons, u16 buttonsPressed);
void debugmenuUpdate(void);
Gfx *debugmenuRender(Gfx *gdl);

void debmenuInit(void);
// Empties the grid and puts the cursor at the start (each stage start).
void debmenuRefresh(void);
// Draws the grid's characters; an empty grid appends nothing.
Gfx *debmenuDraw(Gfx *gdl);

// Debug camera: the level scale and its inverse; changing the scale keeps
// the camera at the same place in the level.
void setDebugCameraScale(f32 scale);
// Moves the free camera; only while the freeze mode is 0 (never in play).
void debugFreeCamera(s8 stickx, s8 sticky, u16 buttons);
// The free camera's position (x, y, z).
const f32 *debugCameraPos(void);
// Places the free camera (tests); a null vector takes its start value
// (the origin, looking down -z, up +y).
void debugCameraSetForTest(const f32 *pos, const f32 *forward, const f32 *up);
// The camera of render raster 0, in place of the player's.
Gfx *applyDebugCameraMatrices(Gfx *gdl);

const char *get_compile_time(void);
