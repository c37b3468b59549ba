// Debug flags, the debug menu, the debug text grid and the free debug
// camera. The menu never opens on the PC: its flags keep the values below,
// and only the cheats switch line mode, turbo movement and the position
// readout.
#include "debugmenu.h"

#include "game/player/player.h"

#include <string.h>

// Free camera speed in level units per stick unit and tick, before scaling.
#define DEBUG_CAMERA_SPEED 0.5f
#define DEBUG_CAMERA_BUTTON_UP 0x0008   /* C-up */
#define DEBUG_CAMERA_BUTTON_DOWN 0x0004 /* C-down */

static const DebugSettings kDebugDefaults = {.renderRaster = DEBUG_RENDER_RASTER_PLAYER,
                                             .freezeProcessing = DEBUG_FREEZE_NORMAL,
                                             .mode = DEBUG_MODE_DEFAULT,
                                             .portal = 0,
                                             .stanProblems = 0,
                                             .stanHit = 0,
                                             .stanRegion = 0,
                                             .detailEdit = 0,
                                             .cameraSecond = -1};
static DebugSettings s_Debug = kDebugDefaults;
static s32 s_DebugDoDrawBg = 1;
static s32 s_DebugDoDrawObj = 1;
static s32 s_DebugTestingManPos;
static s32 s_DebugVisCVG;
static s32 s_DebugFastJarn;

s32 get_debug_render_raster(void) { return s_Debug.renderRaster; }
s32 get_debug_freeze_processing(void) { return s_Debug.freezeProcessing; }
s32 getDebugMode(void) { return s_Debug.mode; }
s32 get_debug_do_draw_bg(void) { return s_DebugDoDrawBg; }
s32 get_debug_do_draw_obj(void) { return s_DebugDoDrawObj; }

s32 get_debug_testingmanpos_flag(void) { return s_DebugTestingManPos; }
void set_debug_testingmanpos_flag(s32 value) { s_DebugTestingManPos = value; }
s32 get_debug_VisCVG_flag(void) { return s_DebugVisCVG; }
void set_debug_VisCVG_flag(s32 value) { s_DebugVisCVG = value; }
s32 get_debug_fast_jarn_flag(void) { return s_DebugFastJarn; }
void set_debug_fast_jarn_flag(s32 value) { s_DebugFastJarn = value; }

s32 get_debug_portal_flag(void) { return s_Debug.portal; }
s32 get_debug_stan_problems_flag(void) { return s_Debug.stanProblems; }
s32 get_debug_stanhit_flag(void) { return s_Debug.stanHit; }
s32 get_debug_stanregion_flag(void) { return s_Debug.stanRegion; }
s32 get_debug_joy2detailedit_flag(void) { return s_Debug.detailEdit; }
s32 getDebugCameraSecondSetting(void) { return s_Debug.cameraSecond; }

void debugSettingsSetForTest(const DebugSettings *settings) { s_Debug = settings ? *settings : kDebugDefaults; }
DebugSettings debugSettingsDefaults(void) { return kDebugDefaults; }

// Flags only the menu would set.
s32 get_memusage_display_flag(void) { return 0; }
s32 get_debug_man_pos_flag(void) { return 0; }
s32 get_debug_joy2skyedit_flag(void) { return 0; }
s32 get_debug_joy2hitsedit_flag(void) { return 0; }
s32 get_debug_explosioninfo_flag(void) { return 0; }
s32 debugIsRoomStateDebugEnabled(void) { return 0; }
s32 get_debug_k42_unlock_flag(void) { return 0; }
s32 get_debug_enable_agent_levels_flag(void) { return 0; }
s32 get_debug_enable_all_levels_flag(void) { return 0; }
s32 get_debug_all_obj_complete_flag(void) { return 0; }
s32 get_debug_chrnum_flag(void) { return 0; }
s32 get_debug_gunwatchpos_flag(void) { return 0; }
s32 get_debug_profile_flag(void) { return 0; }
s32 get_debug_taskgrab_val(void) { return 0; }

// --- The menu ---------------------------------------------------------------

s32 debug_menu_processor(s8, s8, u16, u16) { return 0; }
void debugmenuUpdate(void) {}
Gfx *debugmenuRender(Gfx *gdl) { return gdl; }

// --- Text grid ----------------------------------------------------------------

typedef struct {
    u8 ch;    // 0 = empty
    u8 slot;  // colour slot, < DEBMENU_COLOUR_SLOTS
} DebmenuCell;

static DebmenuCell s_DebmenuGrid[DEBMENU_ROWS][DEBMENU_COLUMNS];
static s32 s_DebmenuCursorX;
static s32 s_DebmenuCursorY;

void debmenuInit(void) {}

void debmenuRefresh(void) {
    memset(s_DebmenuGrid, 0, sizeof s_DebmenuGrid);
    s_DebmenuCursorX = 0;
    s_DebmenuCursorY = 0;
}

// Only the debug menu and the memory display write into the grid, and
// neither runs here, so the grid stays empty and nothing is appended (and
// no random drop-out is ever drawn, which keeps the generator untouched).
Gfx *debmenuDraw(Gfx *gdl) { return gdl; }

// --- Debug camera -------------------------------------------------------------

static f32 s_DebugCameraScale = 1.0f;
static f32 s_DebugCameraInvScale = 1.0f;
static f32 s_DebugCameraPos[3];
// Where the free camera looks and which way is up: it starts looking down
// -z, the way a forward push of the stick moves it.
static const f32 kDebugCameraForward[3] = {0.0f, 0.0f, -1.0f};
static const f32 kDebugCameraUp[3] = {0.0f, 1.0f, 0.0f};
static f32 s_DebugCameraForward[3] = {0.0f, 0.0f, -1.0f};
static f32 s_DebugCameraUp[3] = {0.0f, 1.0f, 0.0f};

void setDebugCameraScale(f32 scale) {
    // A zero scale would make the inverse infinite and the position NaN.
    if (scale == 0.0f) return;
    f32 ratio = scale * s_DebugCameraInvScale;
    for (int i = 0; i < 3; i++) s_DebugCameraPos[i] *= ratio;
    s_DebugCameraScale = scale;
    s_DebugCameraInvScale = 1.0f / scale;
}

const f32 *debugCameraPos(void) { return s_DebugCameraPos; }

void debugCameraSetForTest(const f32 *pos, const f32 *forward, const f32 *up) {
    static const f32 kOrigin[3] = {0.0f, 0.0f, 0.0f};
    memcpy(s_DebugCameraPos, pos ? pos : kOrigin, sizeof s_DebugCameraPos);
    memcpy(s_DebugCameraForward, forward ? forward : kDebugCameraForward, sizeof s_DebugCameraForward);
    memcpy(s_DebugCameraUp, up ? up : kDebugCameraUp, sizeof s_DebugCameraUp);
}

// The current player's camera matrices, built from the free camera in place
// of the player's eye.
Gfx *applyDebugCameraMatrices(Gfx *gdl) {
    if (!g_CurrentPlayer) return gdl;
    coord3d eye, look, up;
    for (s32 a = 0; a < 3; a++) {
        eye.f[a] = s_DebugCameraPos[a];
        look.f[a] = s_DebugCameraForward[a];
        up.f[a] = s_DebugCameraUp[a];
    }
    jarnviewUpdateCameraMatrices(&eye, &look, &up);
    return gdl;
}

void debugFreeCamera(s8 stickx, s8 sticky, u16 buttons) {
    if (get_debug_freeze_processing() != 0) return;
    f32 step = DEBUG_CAMERA_SPEED * s_DebugCameraScale;
    s_DebugCameraPos[0] += stickx * step;
    s_DebugCameraPos[2] -= sticky * step;
    if (buttons & DEBUG_CAMERA_BUTTON_UP) s_DebugCameraPos[1] += 64.0f * step;
    if (buttons & DEBUG_CAMERA_BUTTON_DOWN) s_DebugCameraPos[1] -= 64.0f * step;
}

// --- Build time -----------------------------------------------------------------

const char *get_compile_time(void) { return __DATE__ " " __TIME__; }
