// The per-player record and the current player (what the view, frame-memory,
// stage and level code read and write of it), the per-player persistent
// records, and the player entry points the level module calls.
//
// Files of this folder:
// - player records from the stage bank, persistent records, the tick order, the interface pass
//   and the other players' bodies with their `QV_BODYDBG` trace (`player`)
// - what the input layer asks of the player (`player_input`)
// - the input step with its `MoveData`, port input state and control-state queries
//   (`jarninput`, types and declarations in `movedata.h`)
// - crosshair aiming, auto-aim hold timers and the port's mouse aim (`jarnaim`)
// - head bob, idle roll and breathing with the gait cycles (`bhead`)
// - the view: camera in the view's room, frustum, screen transforms and the split-screen layout
//   (`jarnview`)
// - the camera modes: the per-tick view step, the intro's overview, fade and swirl, the death,
//   end and spiral cameras, the frozen movement step and the status-bar timer (`jarncamera`)
// - the stage start from the setup's intro section: start pads, starting items, the overview
//   cameras and swirl points, the spawn probe and the body prop (`jarnintro`)
// - movement (`jarnmove.h`: `MoveData`, the movement step with gravity, steps and the landing
//   dip in `jarnmove`, walk, turn and look speeds with the look-ahead and the tank's drive in
//   `jarnspeed`, collision moves with their retries, recovery push, out-of-bounds repair and
//   block logs in `jarncollide`)
// - cheats: the table with its masks, the ten-press sequences (`cheat_sequences.h`)
// - each player's press ring and its matching, the active masks, the on and off actions, cheats
//   chosen before the stage and the stage end's toggles (`cheat`)
// - the tank: standing on its deck, boarding, the hull turn with its pushes, the turret, gun
//   pitch, loops and their volumes, placing it from the rider, crushing, its collision tests
//   and the unload line (`tank`)
// - weapons (`gun`)
// - firing: the crosshair and gun-aim filters, the shot ray with its spread, the release of a
//   hand, tank shells and rockets, the ejected cartridge cases and the `QV_AIMDBG`/`QV_FIREDBG`
//   lines (`gunfire`, shared declarations with the thrown-object code in `gunfire_internal.h`)
// - thrown and launched objects: hand throws, launcher rounds, the launch from the player with
//   its blocked-path fallback and the loaded rocket (`gunthrow`)
// - drawing the first-person guns: each frame's model instance of the shown gun with its flash,
//   revolver, tilting part, bolt, cuffs and shells, the pass that draws both guns, and the
//   tracer and laser bands (`gundraw`)
// - the gun texture audit (`gunaudit`)
// - what each entry of a gun file's switch table means and the header records of the
//   cartridge's gun files, shared with the builder (`gunmodels_table.h`)
// - the hands' state machine: trigger routing, fire, recoil, switch, reload, watch swap, melee,
//   throws and placements, weapon requests and inventory stepping, zoom, noise and the hands'
//   sounds (`gunhand`, pose keyframe tables in `gunkeys`)
// - the first-person gun models: loads into the hands' buffers, the keyframe sampler, sway,
//   trigger part and bolt, the weapon field of view, pose smoothing and beams (`gunmodel`)
// - the item, weapon-statistics and ammo tables with their accessors and the hands' model slots
//   (`items`)
// - the inventory ring, watch list, text overrides and held time (`inventory`)
// - carried ammo, magazines and the weapon case (`ammo`)
// - impact sounds, the hands' noise and the key analyser (`impact`)
// - the player statistics and favourite weapons (`stats`)
// - health, armour, damage and death: the damage intake, the kill, the flash and health
//   display, armour picked up, the death sequence and the explosion ring around the player
//   (`jarndamage`)
// - the watch: its states, the pitch, model and zoom transitions, the watch button's requests
//   and the sound stop while frozen (`jarnwatch`)
// - the screen tint and fades, body fade and the bottom and top HUD message boxes (the bottom
//   box in the font the stage start or the overview's captions set) with the watch debug line
//   (`jarnfade`)
// - lives: start pads, begin life, the pad choice, the match respawn and spawn weapon,
//   start-pad visibility, the detached camera and the cuff (`jarnlife`)
// - the pause box and pillar easing, the credits and the player's own body in the hand buffer
//   (`jarnpause`)
#pragma once

#include "console/gbi.h"
#include "console/os.h"
#include "game/core/viewport.h"
#include "game/level/bg.h"
#include "game/model/gamemath.h"
#include "game/model/modeltypes.h"
#include "game/player/bhead.h"
#include "game/player/beam.h"
#include "game/player/ammo.h"
#include "game/player/gunhand.h"
#include "game/player/inventory.h"
#include "game/player/items.h"
#include "game/player/jarnfade.h"
#include "game/player/jarnlife.h"
#include "game/player/jarnpause.h"
#include "game/player/stats.h"
#include "game/prop/prop.h"
#include "libzorta/gu/gu.h"

#define MAX_PLAYER_COUNT 4
// Bytes of each first-person gun-model buffer (right hand, and left in solo):
// the model file's share first, the hand's texture pool after it.
#define PLAYER_GUN_BUFFER_BYTES 84000

struct Model;
struct StandTile;
struct ALSoundState;

// The four player slots.
typedef enum PLAYER_ID { PLAYER_1 = 0, PLAYER_2, PLAYER_3, PLAYER_4 } PLAYER_ID;
// How low the player stands.
typedef enum CROUCH { CROUCH_SQUAT = 0, CROUCH_HALF = 1, CROUCH_STAND = 2 } CROUCH;
typedef enum GUNHAND { GUNRIGHT = 0, GUNLEFT = 1, GUNHANDS = 2 } GUNHAND;


// A hand: what it holds, its action state and counters, the recoil, the
// pose the state machine gives the gun, the sway path, the firing sounds,
// the gun's moving parts, matrices and model instance.
typedef struct hand {
    s32 weaponnum;            // item held (0 none)
    s32 weaponnum_watchmenu;  // item shown instead while the watch uses the hand, -1 none
    s32 previous_weapon;      // the last weapon (id 32 or below) held before this one
    s8 weapon_firing_status;  // 1 on the tick a shot, strike, throw or placement is released
    s8 flash_on;
    s8 held_item_visible;
    s8 gun_model_visible;
    s32 weapon_hold_time, prev_weapon_hold_time;
    s32 released_since_press;
    s32 state_frames, state_ticks;
    s32 weapon_action_state;       // GUN_ANIMATION_STATE_IDS
    s32 weapon_current_animation;  // requested state, 0 none
    s32 weapon_ammo_in_magazine;
    s32 beam_shot_count;
    s32 numvisibleshells;
    s32 recoil2_ticks;
    s32 weapon_next_weapon;
    s32 switch_hold_ticks;
    s32 weapon_animation_trigger;  // 1 when the switch came from cycling
    s32 cycle_direction;
    f32 recoil_start_x, recoil_start_y, recoil_start_z, recoil_start_angle;
    f32 recoil_target_x, recoil_target_y, recoil_target_z, recoil_target_angle;
    f32 recoil_x, recoil_y, recoil_z, recoil_angle;
    Mtxf pose_mtx;
    s32 pose_valid;
    f32 sway_pos_x, sway_pos_y, sway_pos_z, sway_look_x, sway_look_y, sway_look_z, sway_up_x, sway_up_y, sway_up_z;
    f32 spring_pos_x, spring_pos_y, spring_pos_z, spring_look_x, spring_look_y, spring_look_z, spring_up_x,
        spring_up_y, spring_up_z;
    coord3d blendpos[4], blendlook[4], blendup[4];
    s32 curblendpos;
    f32 dampt;
    f32 blendscale;
    f32 blendscale1;
    s32 sideflag;
    f32 weapon_theta_displacement, weapon_verta_displacement;
    s32 hand_spare_word;
    f32 gunofs2_x, gunofs2_y, gunofs2_z;
    f32 dual_slide_x;
    f32 aim_point_x, aim_point_y, aim_point_z;
    struct ALSoundState *audioHandle;   // first firing-sound slot (the right one also the magnet's loop)
    struct ALSoundState *audioHandle2;  // second firing-sound slot
    s32 next_fire_sound_time, last_fire_sound_time;
    BeamRecord weapon_beam;
    f32 noise;  // the guards' hearing radius of the hand's firing
    f32 trigger_part_angle, bolt_offset;
    s32 bolt_kick;
    struct ObjectRecord *rocket;  // rocket shown loaded in the launcher
    s32 firedrocket;
    Mtxf gunmtx_camspace;
    Mtxf throw_item_pos_related, throw_item_pos_related_prev;
    coord3d muzzle_pos;
    f32 muzzle_depth;
    void *gun_model[8];  // head of the first-person gun's model instance
    u32 modeldatas[32];  // its node data
    s32 volley;          // shots released since the last trigger press
    coord3d item_related;  // end point of the hand's tracer
} hand;
typedef hand PlayerHand;

// The player's collision record: the tile under the player, the view's
// position, look direction and up vector, and the tile the room comes from.
typedef struct collision434 {
    struct StandTile *current_tile_ptr;
    coord3d collision_position;
    coord3d theta_transform;  // the facing on the floor: (-sin yaw, 0, cos yaw)
    coord3d pos3;
    f32 collision_radius;
    coord3d pos;
    coord3d applied_view;
    coord3d applied_view2;
    struct StandTile *current_tile_ptr_for_portals;
} collision434;
typedef collision434 PlayerCollisionInfo;

// One segment of a health or armour arc: its inner and outer vertex.
typedef struct damage_display_parent {
    Vertex vtx[2];
} damage_display_parent;
// An arc's list: a four-vertex load and two triangles for each of its 22
// segment steps, and the end.
#define PLAYER_GAUGE_LIST_CMDS 45
// The watch's green backdrop (five rectangles of a load and two triangles)
// and its static band (one), each ended.
#define PLAYER_WATCH_BACKDROP_CMDS 11
#define PLAYER_WATCH_BAND_CMDS 3
typedef struct WatchRectangle {
    Vertex vtx[4];
} WatchRectangle;

typedef struct gunheld {
    s32 weapon1, weapon2, totaltime;
} gunheld;

typedef struct player {
    // 1. Camera.
    s32 cameramode;
    coord3d pos, pos2, offset, pos3;
    struct StandTile *cameratile;
    // 2. Model and room positions and this frame's matrices.
    coord3d current_model_pos, previous_model_pos, current_room_pos;
    Mtx *mtxworldtocam;       // fixed point, scaled by the level's visibility
    Mtx *mtxworldtocamwords;  // the same as sixteen plain s15.16 words
    Mtxf *mtxworldtocamf, *mtxcamtoworldf;
    // 3. Standing and crouching.
    f32 feetsmoothsum, feety, stanHeight, feetspeed;
    f32 landdipsum, landdip;
    s32 landdiphold;
    f32 vertical_bounce_adjust;
    s32 crouchpos;
    f32 ducking_height_offset, duckspeed;
    // 4. Body and collision.
    PropRecord *prop;
    s32 collisionenabled;
    rect4f collision_bounds;
    s32 usebuttonpressed;
    struct Model *bodyModel;
    // 5. Life.
    s32 jarndead;
    f32 jarnhealth, jarnarmour, oldhealth, oldarmour, apparenthealth, apparentarmour;
    s32 damageshowtime, healthshowtime, healthshowmode;
    // 6. Look and auto-aim.
    s32 docentreupdown;
    f32 lastupdown60;
    s32 prevupdown, movecentrerelease, lookaheadcentreenabled, automovecentreenabled, fastmovecentreenabled;
    s32 automovecentre, insightaimmode, autoyaimenabled;
    f32 autoaimy;
    PropRecord *autoaim_target_y;
    s32 autoyaimtime60, autoxaimenabled;
    f32 autoaimx;
    PropRecord *autoaim_target_x;
    s32 autoxaimtime60;
    // 7. View angles and speeds.
    f32 vv_theta;  // heading in degrees
    f32 speedtheta, vv_costheta, vv_sintheta;
    f32 vv_verta, vv_verta360, speedverta, vv_cosverta, vv_sinverta;
    f32 speedsideways, speedstrafe, speedforwards, speedboost;
    s32 speedmaxtime60;
    coord3d jarnshotspeed;
    // 8. Body fade and breathing.
    f32 jarnfadetime60, jarnfadetimemax60, jarnfadefracold, jarnfadefracnew;
    f32 jarnbreathing;
    // 9. Watch and pause.
    s32 watch_pause_time, timer_1C4;
    s32 watch_animation_state;  // non-zero while the watch is raised or lowered
    s32 outside_watch_menu, open_close_solo_watch_menu;
    f32 pause_watch_position;
    s32 pausing_flag;
    f32 pause_starting_angle, pause_saved_verta, pause_target_verta;
    f32 pause_transition_time, pause_transition_duration;
    s32 pause_state, watchsoundarmed;
    s32 step_in_view_watch_animation;
    f32 pause_animation_counter, pause_watch_related, pause_watch_related_scaled;
    void *something_with_watch_object_instance;
    f32 watch_scale_destination, pause_watch_related_adjust;
    // 10. Buttons and view lag.
    u16 buttons_pressed, prev_buttons_pressed;
    coord3d viewlagsum;
    f32 viewlagx, viewlagy, viewlagz;
    // 11. Screen colour and colour fade.
    s32 colourscreenred, colourscreengreen, colourscreenblue;
    f32 colourscreenfrac;
    f32 colourfadetime60, colourfadetimemax60;  // below 0 once a fade has ended
    s32 colourfaderedold, colourfaderednew, colourfadegreenold, colourfadegreennew;
    s32 colourfadeblueold, colourfadebluenew;
    f32 colourfadefracold, colourfadefracnew;
    // 12. Death.
    coord3d jarnprevpos;  // the prop's position at the previous tick
    f32 thetadie, vertadie;
    s32 jarntype;
    s32 startnewjarndie, redbloodfinished, deathanimfinished;
    // 13. Control.
    s32 controldef;
    s32 controlword;  // the input code's word beside controldef
    // 14. Collision records.
    collision434 previous_collision_info;
    collision434 collision_info;
    // 15. Head bob.
    s32 resetheadpos, resetheadrot, resetheadtick;
    s32 headanim;
    f32 headdamp;
    s32 headwalkingtime60;
    f32 headamplitude, sideamplitude;
    coord3d headpos, headlook, headup, headpossum, headlooksum, headupsum;
    coord3d headbodyoffset;
    f32 standheight;
    coord3d standbodyoffset;
    f32 standfrac;
    coord3d standlook[2], standup[2];
    s32 standcnt;
    struct Model *model;  // the gait model instance (gaitinst)
    Model gaitinst;
    u32 gaitdatas[BHEAD_GAIT_RW_WORDS];  // its node data
    s32 animFlipFlag;
    Mtxf jarnheadmatrices[4];
    // 16. Viewports.
    Vp viewports[2];  // one per frame buffer
    s16 viewx, viewy;       // the view's size in console pixels
    s16 viewleft, viewtop;  // the view's top-left corner
    // 17. Hands and gun models.
    s32 hand_invisible[2];
    s32 hand_item[2];
    u8 *ptr_hand_weapon_buffer[2];
    void *copy_of_body_obj_header[2];
    void *item_related[2];
    hand hands[2];  // right, left
    f32 gunposamplitude, gunxamplitude;
    s32 trigger_released, trigger_down, prev_trigger_down, z_trigger_timer, current_trigger_hand;
    u8 tileColor[4];
    s32 resetshadecol, aimtype;
    coord2d crosshair_angle;  // the crosshair's screen position (view corner included)
    f32 crosshair_x_pos, crosshair_y_pos, guncrossdamp;
    coord2d gun_aim_screen_pos;
    f32 gun_azimuth_angle, gun_azimuth_turning, gunaimdamp;
    s32 last_z_trigger_timer, copiedkeldaroth, gunammooff;
    f32 gunsync, syncchange;
    f32 synccount;
    s32 syncoffset;
    f32 swayspeed, swayamp;
    f32 sniper_zoom, camera_zoom;
    coord3d gunrotation;  // the gun code's rotation
    // 18. Screen and projection.
    s32 curRoomIndex;  // the view's room, -1 before the first
    f32 c_screenwidth, c_screenheight, c_screenleft, c_screentop;
    f32 c_perspnear, c_perspfovy, c_perspaspect;
    f32 c_halfwidth, c_halfheight;
    f32 c_scalex, c_scaley, c_recipscalex, c_recipscaley;
    f32 c_scalelod60, c_scalelod, c_lodscalez;
    u32 c_lodscalezu32;
    coord3d c_cameratopnorm, c_cameraleftnorm;
    Mtx *worldtocamwords, *worldtocam;
    Mtxf *worldtocamf, *viewtoworldmtxf;
    Mtx *projmatrix;
    f32 (*projmatrixf)[4];
    Mtx *projworldtocam;  // projection x camera, each element within +-32000
    LookAt *reflectlookat;
    Mtxf *prevworldtocamf, *prevviewtoworldmtxf;
    void *sparematrix;
    bbox2d screensize;
    // 19. HUD, ammo, blood and zoom.
    s32 gunsightmode;
    s32 ammoheldarr[30];
    // The blood running down the view: the next frame of the animation, the
    // position after the frame last decoded, the two latest textures (in
    // frame memory) and which of them is current.
    const u8 *bloodImgCur, *bloodImgNxt;
    u8 *bloodImgBufPtrArray[2];
    s32 bloodImgIdx;
    f32 zoomintime, zoomintimemax, zoominfovy, zoominfovyold, zoominfovynew;
    f32 fovy, aspect;  // the player's own field of view (degrees) and aspect
    s32 hudmessoff, jarnmesscnt;
    // 20. Inventory.
    InvItem *ptr_inventory_first_in_cycle, *p_itemcur;
    s32 equipmaxitems, equipallguns, equipcuritem;
    textoverride *textoverrides;
    gunheld gunheldarr[10];
    // 21. Sway and body animation.
    s32 magnetattracttime;
    f32 swaytarget, swayoffset0, swayoffset2;
    f32 bodyturnangle;  // third-person body turn, -90 to +90 degrees
    s32 players_cur_animation;
    f32 bodyanimspeed;
    // 22. Cheat input.
    u16 cheatInputBuffer[20];
    u8 cheatInputBufferIndex, cheatInputCount, cheatJarnInvincible;
    // 23. Display buffers, rebuilt by every render pass (one span that
    // rollback snapshots skip).
    damage_display_parent armor_display_values[23];
    damage_display_parent health_display_values[23];
    WatchRectangle buffer_for_watch_greenbackdrop_vertices[5];
    WatchRectangle buffer_for_watch_static_vertices[1];
    Gfx watch_body_armor_bar_gdl[PLAYER_GAUGE_LIST_CMDS];
    Gfx watch_health_bar_gdl[PLAYER_GAUGE_LIST_CMDS];
    Gfx buffer_for_watch_greenbackdrop_DL[PLAYER_WATCH_BACKDROP_CMDS];
    Gfx buffer_for_watch_static_DL[PLAYER_WATCH_BAND_CMDS];
    // 24. Damage, multiplayer and lives.
    s32 healthdamagetype;
    f32 eyeheight, lookdowndrop;
    s32 mpmenuon, mpmenumode, mpquitconfirm, mpjoywascentre;
    s32 damagetype, deathcount, num_suicides, spawnrandom;
    s32 last_kill_time[4];
    s32 lifestarttime60, kills_this_life, autocrouchpos, healthdisplaytime;
    s16 registeredroom;
    f32 bodyaimback, bodyaimsideback;
    const char *ptr_text_first_mp_award, *ptr_text_second_mp_award;
    coord3d bodygunpos[2];
    s32 bodygunposticks[2];
    s32 cur_item_weapon_getname;
    f32 actual_health, actual_armor;
    s32 handmodelitem[2];
    f32 speedgo;
    s32 lock_hand_model[2];
    s32 cur_player_control_type_0, cur_player_control_type_1;
    f32 cur_player_control_type_2;
    s32 neg_vspacing_for_control_type_entry;
    u32 has_set_control_type_data;
} player;

// The per-player persistent record (four, present players or not).
typedef struct player_data {
    s32 shot_count[7];
    s32 kill_count;
    s32 killed_zalven_holder_count;
    s32 kill_counts[MAX_PLAYER_COUNT];
    s32 time_other_players_on_screen;
    f32 distance_traveled;
    s32 damage_to_backside;
    f32 body_armor_pickups;
    s32 min_time_between_kills, max_time_between_kills;
    s32 longest_inning, shortest_inning;
    s32 most_killed_one_life, most_killed_one_time;
    f32 handicap;
    s32 flag_counter;
    f32 player_perspective_height;
    u8 order_out_in_sefa;  // placing of an eliminated player, 0 while in
    u8 have_token_or_zalvengun;
    u8 autoaim, sight;
    s32 killed_civilians;
} player_data;

extern player *g_playerPointers[MAX_PLAYER_COUNT];
extern player *g_CurrentPlayer;
extern s32 player_num;
extern player_data *g_playerPerm;
extern player_data g_playerPlayerData[MAX_PLAYER_COUNT];
extern s32 array_PLAYER_IDs[MAX_PLAYER_COUNT];
extern s32 random_byte;
extern s32 g_VisibleToGuardsFlag;
extern s32 obj_collision_flag;
extern s32 g_PlayerTickCount;
extern s32 g_jarnviewJarnDeathAnimations[];
// High-resolution mode flag, read by the depth-buffer allocation.
extern s32 resolution;

// Camera modes: a demo ends with a fade to the title.
#define CAMERAMODE_FADE_TO_TITLE 10
// The stage's camera mode (g_CameraMode, one for all players) and its entry
// (jarncamera.h).
s32 jarnviewGetCameraMode(void);
void jarnviewSetCameraMode(s32 mode);

// --- Records and the current player ----------------------------------------------
// Program start: every player's handicap and eye-height scale 1.0.
void default_player_perspective_and_height(void);
// Stage start: no records, no current player, the tick order 0, 1, 2, 3.
void reset_play_data_ptrs(void);
// Allocates the stage's records from the stage bank; 0 players means one
// record with the video layer's view (the front end).
void init_player_data_ptrs_construct_viewports(s32 count);
void initJARNdataforPlayer(s32 n);
// Records that exist (1 in the front end).
s32 getPlayerCount(void);
void set_cur_player(s32 n);
s32 get_cur_playernum(void);
// A player's record by number (null where none exists).
player *playerGetRecord(s32 n);
// The player whose prop is prop, -1 when none.
s32 getPlayerPointerIndex(PropRecord *prop);
void set_cur_player_screen_size(u32 width, u32 height);
void set_cur_player_viewport_size(u32 ulx, u32 uly);
void set_cur_player_fovy(f32 fovy);
void set_cur_player_aspect(f32 aspect);
f32 get_cur_player_fovy(void);
// The per-stage reset of the persistent records.
void playerResetStageData(s32 players);
void init_player_JARNdata_stats(void);
void init_player_JARNdata(void);

// --- The tick order ----------------------------------------------------------------
// Draws a new order: three random draws every tick whatever the player count.
void shuffle_player_ids(void);
// The id-th existing player in the tick order (0 when there are fewer).
s32 get_nth_player_from_shuffled(s32 id);
// How many existing players come before playernum in the tick order.
s32 get_player_position_in_shuffled(s32 current_player_num);

// --- Queries, getters and setters on the current player ------------------------------
// The pick-up model of a weapon, -1 outside 2-88 or where there is none.
s32 getPropForHeldItem(s32 item);
void currentPlayerFlagBodyWeapon(s32 hand);
void currentPlayerGiveBodyWeapon(s32 hand);
void currentPlayerSetCameraMode(s32 mode);
void currentPlayerSetSwayTarget(s32 value);
s32 currentPlayerAdjustCrouchPos(s32 delta);
s32 currentPlayerGetCrouchPos(void);
s32 playerGetCrouchPos(s32 playernum);
f32 jarnviewGetPlayerStanHeight(s32 n);
f32 jarnviewGetPlayerDuckingHeightRelated(s32 n);
PropRecord *getCurrentPlayerProp(void);
f32 jarnviewGetJarnBreathing(void);
f32 jarnviewGetPlayerYawRadians(void);
f32 jarnviewGetPlayerPitchRadians(void);
void set_jarnata_invincible_flag(s32 flag);
s32 get_jarnata_invincible_flag(void);
s32 jarnviewGetVisibleToGuardsFlag(void);
void set_obj_collision_flag(s32 flag);
s32 get_obj_collision_flag(void);
struct StandTile *jarnviewGetCurrentPlayersRoomTile(void);
s32 jarnviewGetCurrentPlayersRoom(void);
coord3d *jarnviewGetCurrentPlayersPosition3(void);
coord3d *getCurrentPlayerPrevPos(void);
void jarnviewUpdateGuardTankFlagsRelated(PropRecord *prop, s32 flag);
// A player prop's collision bounds: kind 4 with the footprint and heights,
// or kind 0 (no collision).
void jarnviewGetPropHeightRelatedValues(PropRecord *prop, rect4f *bounds, s32 *kind, f32 *top, f32 *bottom);
Gfx *jarnviewRenderProp(PropRecord *prop, Gfx *gdl, s32 pass);
// Reports each record's display buffers, which snapshots skip.
void portPlayerRenderHoles(void (*hole)(void *start, u32 size));

// --- The players' bodies ------------------------------------------------------------
// The prop tick of a player's body prop.
s32 playerTick(PropRecord *prop);
// The body's animation calls (the model code's; tests record them).
typedef struct PlayerBodyAnimOps {
    void (*setAnimation)(struct Model *model, struct ModelAnimation *anim, s32 mirror, f32 frame, f32 speed,
                         f32 merge);
    void (*setLooping)(struct Model *model, f32 loopframe, f32 merge);
    void (*setEndFrame)(struct Model *model, f32 frame);
    void (*setSpeed)(struct Model *model, f32 speed, f32 ticks);
    void (*place)(struct Model *model, const coord3d *pos, f32 yaw);
} PlayerBodyAnimOps;
extern const PlayerBodyAnimOps *g_PlayerBodyAnimOps;
// Null puts the model code's back.
void playerSetBodyAnimOps(const PlayerBodyAnimOps *ops);
// Forgets the switches read once (tests).
void playerTestResetSwitches(void);

void currentPlayerSetScreenSize(f32 width, f32 height);
void currentPlayerSetScreenPosition(f32 left, f32 top);
void currentPlayerSetPerspective(f32 near, f32 fovy, f32 aspect);
void currentPlayerSetProjectionMatrix(Mtx *m);
void currentPlayerSetProjectionMatrixF(f32 (*mf)[4]);

void init_player_gait_object(void);
// Whether the watch (pause) menu is up.
bool portWatchMenuUp(void);
// Non-zero on frames on which the pause box has completed a console video
// field (g_portMenuField); tests set it to pace the menu by hand.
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

// --- The view (camera, transforms, layout) ----------------------------------------
extern f32 g_jarnviewSceneWideFactor;
// The high-resolution view mode.
extern s32 cameraBufferToggle;
extern coord3d g_CamFrustumTopNormal, g_CamFrustumBottomNormal, g_CamFrustumLeftNormal, g_CamFrustumRightNormal;
extern f32 g_CamFrustumTopOffset, g_CamFrustumBottomOffset, g_CamFrustumLeftOffset, g_CamFrustumRightOffset;
extern f32 g_CamFrustumNearOffset;
// Rebuilds the camera scale factors and frustum-plane normals from the view.
void currentPlayerSetCameraScale(void);
f32 getPlayer_c_perspnear(void);
f32 getPlayer_c_perspfovy(void);
f32 getPlayer_c_perspaspect(void);
// The current player's level-of-detail distance factor (1 without a player).
f32 getPlayer_c_lodscalez(void);
u32 getPlayer_c_lodscalezu32(void);
void getPlayer_c_cameratopnorm(coord3d *out);
void getPlayer_c_cameraleftnorm(coord3d *out);
void getPlayer_c_cameratopnorm_inverted_y(coord3d *out);
void getPlayer_c_cameraleftnorm_inverted_x(coord3d *out);
void currentPlayerSetMatrix10C4(Mtx *m);
Mtx *currentPlayerGetMatrix10C4(void);
void currentPlayerSetMatrix10C8(Mtx *m);
Mtx *currentPlayerGetMatrix10C8(void);
// Stores worldtocamf, keeping the last frame's in prevworldtocamf.
void currentPlayerSetMatrix10CC(Mtxf *m);
Mtxf *camGetWorldToScreenMtxf(void);
Mtxf *currentPlayerGetMatrix10E8(void);
// Stores viewtoworldmtxf (the last frame's kept) and makes it the listener
// of positioned sounds.
void currentPlayerSetViewToWorldMtxf(Mtxf *m);
Mtxf *currentPlayerGetViewToWorldMtxf(void);
Mtxf *currentPlayerGetMatrix10EC(void);
Mtx *currentPlayerGetProjectionMatrix(void);
// The current player's float projection matrix (null before its first view).
Mtxf *currentPlayerGetProjectionMatrixF(void);
void set_JARNdata_field_10E0(Mtx *m);
Mtx *get_JARNdata_field_10E0(void);
void currentPlayerSetReflectLookAt(LookAt *l);
LookAt *currentPlayerGetReflectLookAt(void);
void currentPlayerSetSpareMatrix(void *m);
void *currentPlayerGetSpareMatrix(void);
// Stores the level's eye scale (the stage table's visibility).
void jarnviewSetVisibilityScale(f32 scale);
// The view's room becomes the origin of its model space.
void jarnviewUpdateCurrentRoomPosition(s32 room);
void store_JARNdata_curpos_to_previous(void);
// Builds the current player's camera matrices for this frame.
void jarnviewUpdateCameraMatrices(const coord3d *eye, const coord3d *look, const coord3d *up);
// The render pass's camera set-up; the list is returned unchanged.
Gfx *jarnviewRenderDebugJarnView(Gfx *gdl);
void jarnviewUpdateFrustumPlanes(void);
void jarnviewGetFrustumTopPlane(coord3d *n, f32 *offset);
void jarnviewGetFrustumBottomPlane(coord3d *n, f32 *offset);
void jarnviewGetFrustumLeftPlane(coord3d *n, f32 *offset);
void jarnviewGetFrustumRightPlane(coord3d *n, f32 *offset);
void jarnviewGetFrustumNearPlane(coord3d *n, f32 *offset);
// 1 when the world point is not outside any frustum plane by more than margin.
s32 camIsPosInScreen(const coord3d *pos, f32 margin);
// The same against the near plane and the planes through a screen box.
s32 camIsPosInScreenBox(const coord3d *pos, f32 margin, const bbox2d *box);
void transform3Dto2DCoords(const coord3d *in, coord2d *out);
void transform3Dto2DWithZScaling(const coord3d *in, coord2d *out);
void transformAndNormalizeByLength2Dto3D(const coord2d *in, coord3d *out, f32 length);
void scale3DCoordinates(const coord3d *in, coord2d *out, f32 value);
void divide3DCoordinates(const coord3d *in, coord2d *out, f32 divisor);
void transform3DCoordinatesWithAngle(const coord2d *in, coord3d *out, f32 length, f32 angle, f32 value);
void transform3DCoordinatesWithAngleAndValue(const coord3d *in, coord2d *out, f32 angle, f32 value);
f32 jarnviewAimUnpinX(f32 x);
f32 jarnviewAimPinX(f32 x);
// The view position of the current player (the detached camera's in mode 1).
coord3d *jarnviewGetCurrentPlayersPosition(void);
// The layout of the current player's view.
s32 jarnviewGetCurrentPlayerViewportWidth(void);
s32 get_curplayer_viewport_ulx(void);
s32 jarnviewGetCurrentPlayerViewportHeight(void);
s32 jarnviewGetCurrentPlayerViewportUly(void);
// Stores the layout's size and corner as the current player's view.
void jarnviewApplyLayout(void);
s32 getWidth320or440(void);
s32 getHeight330or240(void);
// QV_FULLHEIGHT (read once; unset on, "0" off), never during demo playback.
s32 portFullHeightActive(void);
void jarnviewTestResetSwitches(void);
Gfx *jarnviewGfxPlayerField5cMatrix(Gfx *gdl);
void jarnviewTransformPosToViewMatrix(Mtxf *m);
void jarnviewTransformManyPosToViewMatrix(Mtxf *m, s32 count);
void jarnviewTransformToModelSpace(Mtxf *m);
void jarnviewTransformManyToModelSpace(Mtxf *m, s32 count);
void jarnviewTransformManyViewToWorldMatrix(Mtxf *m, s32 count);
// The watch hand's placement, stored when the watch is drawn.
void portWatchSetHandMatrix(const Mtxf *m, f32 fovy, f32 aspect);
void portWatchProjectFace(f32 x, f32 y, f32 *outX, f32 *outY);
// The stored watch hand placement (for diagnostics).
void portWatchGetHandMatrix(Mtxf *m, f32 *fovy, f32 *aspect);
void jarnviewRescalePlayerPosition(f32 scale);
f32 jarnviewGetPositionScale(void);
f32 jarnviewGetPositionScaleRecip(void);

// --- The player entry points the level module calls --------------------------------
void init_player_JARNdata_stats(void);
void init_player_JARNdata(void);
// The stage start from the setup's intro section (jarnintro.h).
void jarnviewLoadSetupIntroSection(void);
// A life begins (jarnlife.h).
void jarnviewPlayerBeginLife(void);
void sets_a_bunch_of_JARNdata_values_to_default(void);
void jarnviewMovePlayerUpdateViewport(s32 stickX, s32 stickY, u16 buttons);
void jarnviewTankSetCollision(player *p, s32 flag);
// The explosions' shake of the view position and look direction.
void explosionScreenShake(coord3d *shake, coord3d *pos, coord3d *look);
Gfx *maybe_mp_interface(Gfx *gdl);
Gfx *jarnviewRenderEmptyPass(Gfx *gdl);
// Debug drawing of the collision tiles under the player (collision hit flag).
Gfx *write_stan_tiles_in_yellow(Gfx *gdl);
f32 currentPlayerGetHealth(void);
f32 currentPlayerGetArmor(void);
// Body armour picked up: the armour becomes the amount.
void jarnviewAddCurrentPlayerArmor(f32 amount);
// The current player's use press of this tick: a tap of use that neither
// boarded nor left a tank (`usebuttonpressed`, set by its input step).
s32 jarn_pressed_reload_activate(void);
void cleanupplayersoundrelated(void);
void cleanupSFXRelated(void);
void update_bullet_casings(void);
void currentPlayerEquipWeaponWrapper(s32 hand, s32 item);
// Whether guards can see the player (0 hides it).
void jarnviewSetVisibleToGuardsFlag(s32 value);
// Throws an object into the world as a projectile from pos on a floor tile;
// the projectile, or null when the object got none.
struct Projectile *gunInitProjectileObject(ObjectRecord *obj, const coord3d *pos, struct StandTile *stan,
                                           const Mtxf *orient, const coord3d *velocity, const Mtxf *spin,
                                           PropRecord *owner);
