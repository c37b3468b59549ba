// The per-player record and the current player (minimal: what the view,
// frame-memory, stage and level code read and write of it), the per-player
// persistent records, and stand-ins for the player code the level module
// calls.
#pragma once

#include "console/gbi.h"
#include "console/os.h"
#include "game/core/viewport.h"
#include "game/model/gamemath.h"
#include "game/prop/prop.h"
#include "libzorta/gu/gu.h"

#define MAX_PLAYER_COUNT 4
#define ITEM_TOKEN 88

// A hand's gun state (minimal: the action state and the item held).
typedef struct PlayerHand {
    s32 weapon_action_state;
    s32 item;
} PlayerHand;

// The collision record's camera inputs: eye, look direction and up vector.
typedef struct PlayerCollisionInfo {
    coord3d pos;
    coord3d applied_view;
    coord3d applied_view2;
    struct StandTile *current_tile_ptr_for_portals;
} PlayerCollisionInfo;

typedef struct player {
    s16 viewx, viewy;       // the view's size in console pixels
    s16 viewleft, viewtop;  // the view's top-left corner
    s32 watch_animation_state;  // non-zero while the watch is raised or lowered
    // One console viewport per view-record index.
    Vp viewports[2];
    f32 screenwidth, screenheight;
    f32 screenwidthhalf, screenheighthalf;
    f32 screenleft, screentop;
    f32 perspnear, perspfovy, perspaspect;
    Mtx *projectionmtx;
    f32 (*projectionmtxf)[4];

    // The player's own field of view (degrees) and aspect.
    f32 fovy, aspect;
    PropRecord *prop;
    f32 vv_theta;         // heading in degrees
    coord3d jarnprevpos;  // the prop's position at the previous tick
    s32 jarndead, redbloodfinished, deathanimfinished;
    f32 colourfadetimemax60;  // below 0 once the death fade has ended
    PlayerHand hands[2];      // right, left
    s32 cameramode;
    PlayerCollisionInfo collision_info;
    s32 curRoomIndex;  // the room of the tile the player stands on, -1 off the floor

    // The camera (rebuilt every render frame in frame memory).
    f32 c_scalex, c_scaley, c_recipscalex, c_recipscaley;
    f32 c_scalelod60, c_scalelod, c_lodscalez;
    u32 c_lodscalezu32;
    coord3d c_cameratopnorm, c_cameraleftnorm;
    coord3d current_model_pos, previous_model_pos, current_room_pos;
    Mtx *mtxworldtocam;       // fixed point, scaled by the level's visibility
    Mtx *mtxworldtocamwords;  // the same as sixteen plain s15.16 words
    Mtxf *worldtocamf, *viewtoworldmtxf;
    Mtxf *prevworldtocamf, *prevviewtoworldmtxf;
    Mtx *projworldtocam;  // projection x camera, each element within +-32000
    LookAt *reflectlookat;

    // The blood running down the view: the next frame of the animation, the
    // position after the frame last decoded, the two latest textures (in
    // frame memory) and which of them is current.
    const u8 *bloodImgCur, *bloodImgNxt;
    u8 *bloodImgBufPtrArray[2];
    s32 bloodImgIdx;
} player;

// The per-player persistent record (four, present players or not).
typedef struct player_data {
    s32 kill_counts[MAX_PLAYER_COUNT];
    s32 time_other_players_on_screen;
    f32 distance_traveled;
    s32 damage_to_backside;
    s32 body_armor_pickups;
    s32 min_time_between_kills, max_time_between_kills;
    s32 longest_inning, shortest_inning;
    s32 most_killed_one_life, most_killed_one_time;
    f32 handicap;
    s32 flag_counter;
    f32 player_perspective_height;
    s32 order_out_in_sefa;  // placing of an eliminated player, 0 while in
    s32 autoaim, sight;
    s32 have_token_or_zalvengun;
} player_data;

extern player *g_CurrentPlayer;

// Camera modes: a demo ends with a fade to the title.
#define CAMERAMODE_FADE_TO_TITLE 10
// The current player's camera mode (a mode of its own while no player exists).
s32 jarnviewGetCameraMode(void);
void jarnviewSetCameraMode(s32 mode);
extern player_data g_PlayerData[MAX_PLAYER_COUNT];
// High-resolution mode flag, read by the depth-buffer allocation.
extern s32 resolution;

// 1..4 once the viewports are built (also in the front end).
s32 getPlayerCount(void);
void reset_play_data_ptrs(void);
// 0 players means one record with the full-screen view.
void init_player_data_ptrs_construct_viewports(s32 players);
void shuffle_player_ids(void);
s32 get_nth_player_from_shuffled(s32 i);
void set_cur_player(s32 n);
s32 get_cur_playernum(void);
// How many present players come before playernum in the tick's order.
s32 get_player_position_in_shuffled(s32 playernum);
// A player's record by number (null beyond the player count).
player *playerGetRecord(s32 n);

void currentPlayerSetScreenSize(f32 width, f32 height);
void currentPlayerSetScreenPosition(f32 left, f32 top);
void currentPlayerSetPerspective(f32 near, f32 fovy, f32 aspect);
void currentPlayerSetProjectionMatrix(Mtx *m);
void currentPlayerSetProjectionMatrixF(f32 (*mf)[4]);

// One-time set-up in the game's initialisation.
void default_player_perspective_and_height(void);
void init_player_gait_object(void);
// Whether the watch (pause) menu is up.
bool portWatchMenuUp(void);
// Non-zero on frames on which the pause box has completed a console video
// field. Stand-in until the watch menu exists: a value tests set.
s32 portWatchMenuField(void);
void portWatchMenuFieldSet(s32 field);
// The current player's screen rectangle (0 without a current player).
f32 getPlayer_c_screenleft(void);
f32 getPlayer_c_screentop(void);
f32 getPlayer_c_screenwidth(void);
f32 getPlayer_c_screenheight(void);

// --- Mission timer (read by the save folders at mission end) ---------------------
// Ticks of the running mission.
extern s32 mission_timer;
s32 getMissiontimer(void);

// --- Camera and screen transforms (the view module) ---------------------------------
// Rebuilds the camera scale factors and frustum-plane normals from the view.
void currentPlayerSetCameraScale(void);
// The current player's level-of-detail distance factor (1 without a player).
f32 getPlayer_c_lodscalez(void);
// Stores the level's eye scale (the stage table's visibility).
void jarnviewSetVisibilityScale(f32 scale);
// Builds the current player's camera matrices for this frame.
void jarnviewUpdateCameraMatrices(const coord3d *eye, const coord3d *look, const coord3d *up);
// The render pass's camera set-up; the list is returned unchanged.
Gfx *jarnviewRenderDebugJarnView(Gfx *gdl);
// 1 when the world point is not outside any frustum plane by more than margin.
s32 camIsPosInScreen(const coord3d *pos, f32 margin);
void transform3Dto2DCoords(const coord3d *in, coord2d *out);
void transform3Dto2DWithZScaling(const coord3d *in, coord2d *out);
void transformAndNormalizeByLength2Dto3D(const coord2d *in, coord3d *out, f32 length);
Mtxf *camGetWorldToScreenMtxf(void);
// The current player's view position (the collision record's), world units.
coord3d *jarnviewGetCurrentPlayersPosition(void);
Mtxf *currentPlayerGetViewToWorldMtxf(void);
// The current player's float projection matrix (null before its first view).
Mtxf *currentPlayerGetProjectionMatrixF(void);
Mtx *currentPlayerGetMatrix10C8(void);
Mtx *get_JARNdata_field_10E0(void);

// --- Stand-ins until the player subsystem exists ------------------------------------
void reinit_gunheld_totaltime(void);
void init_player_JARNdata_stats(void);
void init_player_JARNdata(void);
void jarnviewLoadSetupIntroSection(void);
// The spawn: the point QV_SPAWNXYZ names (x, y, z[, heading[, pitch]] in
// degrees) on the floor tile below it, or the free tile point nearest the
// world origin facing heading 0; the tile's room becomes the player's.
void jarnviewPlayerBeginLife(void);
void sets_a_bunch_of_JARNdata_values_to_default(void);
void jarnviewMovePlayerUpdateViewport(s32 stickX, s32 stickY, u16 buttons);
Gfx *maybe_mp_interface(Gfx *gdl);
Gfx *jarnviewRenderEmptyPass(Gfx *gdl);
// Debug drawing of the collision tiles under the player (collision hit flag).
Gfx *write_stan_tiles_in_yellow(Gfx *gdl);
void hudmsgBottomShow(const char *text);
f32 currentPlayerGetHealth(void);
f32 currentPlayerGetArmor(void);
void set_max_ammo_for_cur_player(void);
s32 jarn_pressed_reload_activate(void);
void attempt_reload_item_in_hand(s32 hand);
void set_favorite_weapon_for_every_player(void);
void cleanupplayersoundrelated(void);
void cleanupSFXRelated(void);
void update_bullet_casings(void);
void portStartpadVisibilityUpdate(void);
s32 jarninvIsAliveWithFlag(void);
s32 jarninvHasZalvenGun(void);
void currentPlayerEquipWeaponWrapper(s32 hand, s32 item);
// The current player's inventory: a weapon, and a pair for both hands.
void jarninvAddInvItem(s32 item);
void jarninvAddDoublesInvItem(s32 right, s32 left);
// Whether guards can see the player (0 hides it).
void jarnviewSetVisibleToGuardsFlag(s32 value);
extern s32 g_JarnVisibleToGuards;
// Throws an object into the world as a projectile from pos on a floor tile.
void gunInitProjectileObject(ObjectRecord *obj, const coord3d *pos, struct StandTile *stan, const Mtxf *orient,
                             const coord3d *velocity, const Mtxf *spin, PropRecord *owner);
// Messages shown at the bottom of the views since start, for tests.
extern s32 g_HudMsgBottomShown;
// The health and armour the stand-ins report (0..1).
extern f32 g_PlayerStandinHealth, g_PlayerStandinArmor;
