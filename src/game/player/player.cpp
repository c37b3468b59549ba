// The per-player records and the current player, the per-player persistent
// records, the tick order drawn afresh every tick, the players' interface
// pass and the tick of their third-person bodies.
#include "game/player/player.h"
#include "game/player/gunfire.h"
#include "game/player/gundraw.h"

#include "deb.h"
#include "debugmenu.h"
#include "console/cont.h"
#include "game/chr/chr.h"
#include "game/chr/chranim.h"
#include "game/level/fog.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/menu/menu.h"
#include "game/menu/menu_frontend.h"
#include "game/menu/text.h"
#include "game/model/modelinst.h"
#include "game/model/anim.h"
#include "game/model/animtable.h"
#include "game/model/gamemath.h"
#include "game/model/modelmatrix.h"
#include "game/player/gun.h"
#include "game/player/hud.h"
#include "game/player/jarncamera.h"
#include "game/player/jarndamage.h"
#include "game/player/gunmodel.h"
#include "game/player/jarnmove.h"
#include "game/player/watchview.h"
#include "game/prop/propcoll.h"
#include "game/player/player_input.h"
#include "game/player/tank.h"
#include "game/prop/alarm.h"
#include "game/prop/objective.h"
#include "memp.h"
#include "port_console.h"
#include "port_env.h"
#include "port_joy.h"
#include "port_settings.h"
#include "port_view.h"
#include "random.h"
#include "snd.h"

#include <math.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define PLAYER_DEFAULT_ASPECT (4.0f / 3.0f)
#define PLAYER_DEG_TO_RAD 0.017453292f
#define PLAYER_TWO_PI 6.2831855f
#define PLAYER_PI 3.1415927f
// The largest s32 serves as the start of a running minimum: any real time is shorter, so the first
// one measured replaces it.
#define PLAYER_NO_KILL_YET 0x7FFFFFFF
#define PLAYER_HARRUN_HANDICAP 200.0f
// Equals 1 / (1 - 0.93), the level at which a sum that keeps PLAYER_HEADDAMP of itself and gains 1
// each step stands still. A change to one of the two calls for a change to the other.
#define PLAYER_HEADSUM 14.285714f
#define PLAYER_VIEWLAGSUM_Z 9.999998f
#define PLAYER_DAMAGE_NONE 7
#define PLAYER_GUNSIGHT_DEFAULT 2
#define PLAYER_LOOKDOWNDROP 15.0f
// This angle and the next are the same direction, once signed and once within 0 to 360 (360 - 4 =
// 356), so they have to change together.
#define PLAYER_VERTA_START -4.0f
#define PLAYER_VERTA360_START 356.0f
#define PLAYER_WATCH_START -25.0f
#define PLAYER_HEADDAMP 0.93f
#define PLAYER_DAMP 0.9f
#define PLAYER_VIEWPORT_SCALE 640
#define PLAYER_VIEWPORT_SCALE_Y 480
#define PLAYER_VIEWPORT_DEPTH 511
#define PLAYER_CONTROL_WORD_START 2
// Pick-up models of the weapons the players carry.
#define PLAYER_HELD_FIRST 2
// Item numbers up to here pass the check in currentPlayerGiveBodyWeapon, but the model table ends
// at 29. Those between get a model only if getPropForHeldItem handles them apart from the table,
// and otherwise -1.
#define PLAYER_HELD_LAST 88
#define PLAYER_HELD_TABLE_LAST 29
#define PROP_FLAG_MODEL 333
// Weapon object flag of a left-hand weapon.
#define PLAYER_OBJFLAG_LEFTHAND 0x10000000u
#define PLAYER_PROPFLAG_ONSCREEN 0x02
// Body animation.
#define PLAYER_BODY_BLEND 16.0f
#define PLAYER_BODY_DEATH_SPEED 0.5f
// Added to or taken from the body's turn at each choice of a row, so a full turn of 90 degrees
// takes six calls.
#define PLAYER_BODY_TURN_STEP 15.0f
#define PLAYER_BODY_TURN_MAX 90.0f
#define PLAYER_BODY_STILL 0.05f
#define PLAYER_BODY_RUN 0.4f
#define PLAYER_BODY_AIMCOUNT 10
#define PLAYER_BODY_EYE_LIFT 7.0f
#define PLAYER_BODY_ACTION 25
#define PLAYER_ITEMFLAG_ONEHANDED 0x100
#define PLAYER_ITEMFLAG_GUN 0x200
// The interface pass.
#define PLAYER_MPMENU_ALPHA 160
// These two repeat WATCH_STATE_OPEN and WATCH_STATE_CLOSE_REQUESTED of jarnwatch.h. They are
// compared with the same field, so a renumbering there must be carried over here.
#define PLAYER_WATCH_OPEN 5
#define PLAYER_WATCH_OPEN_AGAIN 12

// Slots are filled from 0 upwards without gaps, and a null slot has no player. Loops that run to
// getPlayerCount() and use the slot unchecked depend on this. The records live in the stage memory
// pool, so the pointers are good for one stage only.
player *g_playerPointers[MAX_PLAYER_COUNT];
// This pointer, player_num and g_playerPerm describe one player between them and are switched
// together by set_cur_player. Setting one alone would mix two players' data.
player *g_CurrentPlayer;
s32 player_num;
player_data *g_playerPerm;
// Static storage, unlike the records in the stage pool, so the contents outlast a stage. Whatever
// has to start afresh must be cleared by hand, as playerResetStageData and
// init_player_JARNdata_stats do.
player_data g_playerPlayerData[MAX_PLAYER_COUNT];
// Holds all four numbers in the order of the current tick, including those of players who do not
// exist. Readers skip the absent ones with playerExists.
s32 array_PLAYER_IDs[MAX_PLAYER_COUNT] = {PLAYER_1, PLAYER_2, PLAYER_3, PLAYER_4};
s32 random_byte;
s32 g_VisibleToGuardsFlag = 1;
s32 obj_collision_flag = 1;
s32 mission_timer;
s32 g_PlayerTickCount;
// Animation-table offsets of the bodies' twelve death animations.
s32 g_jarnviewJarnDeathAnimations[] = {0x2280, 0x23C0, 0x2500, 0x2640, 0x2780, 0x28C0,
                                       0x2A00, 0x2B40, 0x2C80, 0x2DC0, 0x2F00, 0x3040, 0};
s32 resolution;

// The loop frame of the row each body plays.
static f32 sBodyLoopFrame[MAX_PLAYER_COUNT];

// --- Records and the current player ---------------------------------------------------

s32 getPlayerCount(void) {
    s32 n = 0;
    for (player *p : g_playerPointers) n += p != nullptr;
    return n;
}

// Gives all four slots the neutral factor 1.0, whether or not a player uses them, which is also
// what playerResetStageData gives a solo game.
void default_player_perspective_and_height(void) {
    for (player_data &d : g_playerPlayerData) {
        d.handicap = 1.0f;
        d.player_perspective_height = 1.0f;
    }
}

// Only forgets the records and frees nothing, since their memory belongs to the stage pool.
// Afterwards g_CurrentPlayer is null, so the getters and setters that read through it unchecked
// must wait until set_cur_player has picked an existing record.
void reset_play_data_ptrs(void) {
    for (player *&p : g_playerPointers) p = nullptr;
    g_CurrentPlayer = nullptr;
    g_playerPerm = nullptr;
    player_num = 0;
    random_byte = 0;
    for (s32 i = 0; i < MAX_PLAYER_COUNT; i++) array_PLAYER_IDs[i] = i;
}

// The old and new ends of the fade get the same colour, so a blend between them gives 255 at any
// fraction.
static void playerSetColours(player *p) {
    p->colourscreenred = p->colourscreengreen = p->colourscreenblue = 255;
    p->colourfaderedold = p->colourfaderednew = 255;
    p->colourfadegreenold = p->colourfadegreennew = 255;
    p->colourfadeblueold = p->colourfadebluenew = 255;
}

static void playerSetFadeTimes(player *p) {
    p->jarnfadetime60 = p->jarnfadetimemax60 = -1.0f;
    p->colourfadetime60 = p->colourfadetimemax60 = -1.0f;
}

// Takes a new record from the stage pool, zeroes it and then writes just the fields whose start
// value is not zero. It works through its own pointer and leaves the current player alone, so the
// caller still has to call set_cur_player.
void initJARNdataforPlayer(s32 n) {
    player *p = (player *)mempAllocBytesInBank(sizeof(player), MEMPOOL_STAGE);
    g_playerPointers[n] = p;
    // Has to come before every assignment below. A new field that must not start at 0 needs its
    // own line after this one.
    memset(p, 0, sizeof *p);
    p->hands[0] = p->hands[1] = g_DefaultHandStateTemplate;
    // All the zoom fields start from the player's own setting, with old and new equal so that no
    // zoom is under way. init_player_JARNdata_stats later replaces sniper_zoom and camera_zoom
    // with the weapons' values.
    f32 fov = portFovForPlayer(n);
    p->sniper_zoom = p->camera_zoom = fov;
    p->zoominfovy = p->zoominfovyold = p->zoominfovynew = fov;
    p->fovy = fov;
    // Each record takes the next number after the last one, so players created together get
    // different values from a single random draw.
    p->spawnrandom = random_byte++;
    g_VisibleToGuardsFlag = 1;
    obj_collision_flag = 1;

    p->pos2 = {{0.0f, 0.0f, 1.0f}};
    p->offset = {{0.0f, 1.0f, 0.0f}};
    p->crouchpos = p->autocrouchpos = CROUCH_STAND;
    p->collisionenabled = 1;
    p->jarnhealth = p->oldhealth = p->apparenthealth = 1.0f;
    p->actual_health = p->actual_armor = 1.0f;
    // The interface pass draws the gauges for a change only while healthshowtime is above 0, so -1
    // starts with no change on show.
    p->damageshowtime = p->healthshowtime = -1;
    p->autoyaimtime60 = p->autoxaimtime60 = -1;
    p->curRoomIndex = -1;
    p->jarnmesscnt = -1;
    for (s32 &t : p->last_kill_time) t = -1;
    p->lookaheadcentreenabled = p->automovecentreenabled = p->automovecentre = 1;
    p->autoyaimenabled = p->autoxaimenabled = 1;
    p->vv_costheta = p->vv_cosverta = p->speedboost = 1.0f;
    p->vv_verta = PLAYER_VERTA_START;
    playerSetFadeTimes(p);
    playerSetColours(p);
    p->outside_watch_menu = 1;
    p->pause_watch_position = PLAYER_WATCH_START;
    p->startnewjarndie = 1;
    p->resetheadpos = p->resetheadrot = p->resetheadtick = 1;
    p->headdamp = PLAYER_HEADDAMP;
    p->headamplitude = p->sideamplitude = 1.0f;
    p->headlook = {{0.0f, 0.0f, 1.0f}};
    p->headup = {{0.0f, 1.0f, 0.0f}};
    // The two sums are headlook and headup multiplied by PLAYER_HEADSUM. A different start
    // direction has to be entered in the vector and in its sum.
    p->headlooksum = {{0.0f, 0.0f, PLAYER_HEADSUM}};
    p->headupsum = {{0.0f, PLAYER_HEADSUM, 0.0f}};
    for (s32 i = 0; i < 2; i++) {
        p->standlook[i] = {{0.0f, 0.0f, 1.0f}};
        p->standup[i] = {{0.0f, 1.0f, 0.0f}};
        // The viewport structure counts x and y in quarter pixels: 640 / 4 = 160 and 480 / 4 =
        // 120, half of a 320 by 240 screen. The same numbers therefore serve as scale and as
        // centre.
        Vp_t &v = p->viewports[i].vp;
        v.vscale[0] = v.vtrans[0] = PLAYER_VIEWPORT_SCALE;
        v.vscale[1] = v.vtrans[1] = PLAYER_VIEWPORT_SCALE_Y;
        v.vscale[2] = v.vtrans[2] = PLAYER_VIEWPORT_DEPTH;
        v.vscale[3] = v.vtrans[3] = 0;
    }
    // A start size only. set_cur_player_screen_size, or the front end's branch in
    // init_player_data_ptrs_construct_viewports, puts the real one in its place.
    p->viewx = p->viewy = 100;
    p->gunposamplitude = p->gunxamplitude = 1.0f;
    p->guncrossdamp = p->gunaimdamp = PLAYER_DAMP;
    p->tileColor[0] = p->tileColor[1] = p->tileColor[2] = 255;
    p->tileColor[3] = 0;
    p->resetshadecol = 1;
    p->cur_item_weapon_getname = 1;
    p->has_set_control_type_data = 1;
    p->c_screenwidth = 320.0f;
    p->c_screenheight = 240.0f;
    p->c_halfwidth = 160.0f;
    p->c_halfheight = 120.0f;
    p->c_perspnear = 10.0f;
    p->c_perspfovy = 46.0f;
    p->c_perspaspect = 1.0f;
    p->c_scalex = p->c_scaley = p->c_recipscalex = p->c_recipscaley = 1.0f;
    p->c_scalelod60 = p->c_scalelod = p->c_lodscalez = 1.0f;
    // The same scale as c_lodscalez in whole numbers, with 65536 standing for 1.0. The two must
    // agree.
    p->c_lodscalezu32 = 0x10000;
    p->screensize = {0.0f, 0.0f, 320.0f, 240.0f};
    p->aspect = PLAYER_DEFAULT_ASPECT;
    p->healthdamagetype = p->damagetype = PLAYER_DAMAGE_NONE;
    p->handmodelitem[0] = p->handmodelitem[1] = -1;
    p->eyeheight = 1.0f;
    p->watchsoundarmed = 1;
    p->watch_scale_destination = p->pause_watch_related_adjust = 1.0f;
    p->viewlagsum = {{0.0f, 0.0f, PLAYER_VIEWLAGSUM_Z}};
    p->viewlagx = p->viewlagy = 0.0f;
    p->viewlagz = 1.0f;
    p->controlword = PLAYER_CONTROL_WORD_START;
    p->gunrotation = {{0.0f, -PLAYER_PI, 0.0f}};
}

// Clears every slot before filling the first ones, so getPlayerCount() afterwards equals count,
// cut off at MAX_PLAYER_COUNT. A count of 0 still makes one record, and getPlayerCount() then
// returns 1. Player 0 is current on return.
void init_player_data_ptrs_construct_viewports(s32 count) {
    // 1.
    for (player *&p : g_playerPointers) p = nullptr;
    // One draw is taken from the shared generator whatever the count. Another draw here, or one
    // fewer, would shift every later number of the sequence.
    random_byte = (s32)(randomGetNext() & 0xFF);
    // 2.
    for (s32 n = 0; n < count && n < MAX_PLAYER_COUNT; n++) initJARNdataforPlayer(n);
    // 3. The front end's one record takes the video layer's view.
    if (count == 0) {
        initJARNdataforPlayer(0);
        // The view fields must be written after the record is made, because its creation sets the
        // size to 100 by 100.
        player *p = g_playerPointers[0];
        p->viewx = (s16)viGetViewWidth();
        p->viewy = (s16)viGetViewHeight();
        p->viewleft = (s16)viGetViewLeft();
        p->viewtop = (s16)viGetViewTop();
    }
    set_cur_player(0);
}

// A number out of range is ignored and the previous player stays current. A number in range whose
// slot is empty does switch: g_CurrentPlayer becomes null while player_num and g_playerPerm move
// on, so the record has to exist before it is used.
void set_cur_player(s32 n) {
    if (n < 0 || n >= MAX_PLAYER_COUNT) return;
    g_CurrentPlayer = g_playerPointers[n];
    player_num = n;
    g_playerPerm = &g_playerPlayerData[n];
}

s32 get_cur_playernum(void) { return player_num; }

// Null means either a number out of range or an empty slot, so a caller needs just the one test.
player *playerGetRecord(s32 n) { return n >= 0 && n < MAX_PLAYER_COUNT ? g_playerPointers[n] : nullptr; }

// Looks only at the first getPlayerCount() slots, which works because they have no gaps. Returns
// -1 for a prop that is no player's. A null prop matches the first player who has no prop yet,
// since a new record's pointer is null.
s32 getPlayerPointerIndex(PropRecord *prop) {
    for (s32 i = 0; i < getPlayerCount(); i++) {
        if (g_playerPointers[i]->prop == prop) return i;
    }
    return -1;
}

// Writes to the current player's record, which must exist, and narrows the size to 16 bits.
void set_cur_player_screen_size(u32 width, u32 height) {
    g_CurrentPlayer->viewx = (s16)width;
    g_CurrentPlayer->viewy = (s16)height;
}

void set_cur_player_viewport_size(u32 ulx, u32 uly) {
    g_CurrentPlayer->viewleft = (s16)ulx;
    g_CurrentPlayer->viewtop = (s16)uly;
}

void set_cur_player_fovy(f32 fovy) { g_CurrentPlayer->fovy = fovy; }
void set_cur_player_aspect(f32 aspect) { g_CurrentPlayer->aspect = aspect; }
f32 get_cur_player_fovy(void) { return g_CurrentPlayer->fovy; }

// --- Stage start --------------------------------------------------------------------

void playerResetStageData(s32 players) {
    // Runs over all four persistent slots rather than the players present, so nothing from an
    // earlier stage remains in a slot that is used later.
    for (s32 i = 0; i < MAX_PLAYER_COUNT; i++) {
        player_data *pd = &g_playerPlayerData[i];
        if (players > 1) {
            // The harrun rules override the handicap chosen in the menu: with either of them
            // active all slots get 200, and only otherwise does each player's own value count.
            pd->handicap = (get_scenario() == SCENARIO_HARRUN || portMpHarrunHealthActive()) ? PLAYER_HARRUN_HANDICAP
                                                                                                : get_player_mp_handicap(i);
            pd->player_perspective_height = get_player_mp_char_height(i);
        } else {
            // A solo game forces neutral factors and turns autoaim and sight off. With more
            // players those two are left as they are, so choices made beforehand survive.
            pd->handicap = 1.0f;
            pd->player_perspective_height = 1.0f;
            pd->autoaim = 0;
            pd->sight = 0;
        }
        pd->time_other_players_on_screen = 0;
        pd->damage_to_backside = 0;
        pd->most_killed_one_life = 0;
        pd->most_killed_one_time = 0;
        pd->max_time_between_kills = 0;
        pd->longest_inning = 0;
        pd->order_out_in_sefa = 0;
        pd->flag_counter = 0;
        pd->distance_traveled = 0.0f;
        pd->body_armor_pickups = 0.0f;
        memset(pd->kill_counts, 0, sizeof pd->kill_counts);
        // The two minimums start at the top of the range, while the maximums above start at 0, so
        // that the first measured value replaces either kind.
        pd->min_time_between_kills = PLAYER_NO_KILL_YET;
        pd->shortest_inning = PLAYER_NO_KILL_YET;
    }
}

// Works on the current player and takes stage memory for the gun buffers, so each call uses up
// more of the pool. It belongs after set_cur_player and after the record was made, whose zoom and
// hand values it overwrites.
void init_player_JARNdata_stats(void) {
    player *p = g_CurrentPlayer;
    // 1.
    p->ptr_hand_weapon_buffer[0] = (u8 *)mempAllocBytesInBank(PLAYER_GUN_BUFFER_BYTES, MEMPOOL_STAGE);
    // With several players the second buffer is not allocated and its pointer stays null from the
    // zeroed record. Code that uses it has to allow for that.
    if (getPlayerCount() == 1)
        p->ptr_hand_weapon_buffer[1] = (u8 *)mempAllocBytesInBank(PLAYER_GUN_BUFFER_BYTES, MEMPOOL_STAGE);
    // 2.
    for (s32 h = 0; h < 2; h++) {
        p->handmodelitem[h] = -1;
        p->lock_hand_model[h] = 0;
        p->hand_invisible[h] = 0;
        p->hand_item[h] = 0;
    }
    // 3.
    for (s32 h = 0; h < 2; h++) {
        p->hands[h] = g_DefaultHandStateTemplate;
        for (s32 k = 0; k < 3; k++) bgunCalculateBlend(h);
    }
    // 4.
    memset(p->ammoheldarr, 0, sizeof p->ammoheldarr);
    // The shot and kill counts live in the persistent record, which a new stage record does not
    // clear, so they are set to 0 explicitly.
    player_data *pd = g_playerPerm;
    memset(pd->shot_count, 0, sizeof pd->shot_count);
    pd->killed_civilians = 0;
    pd->kill_count = 0;
    pd->killed_zalven_holder_count = 0;
    // 5.
    p->gunposamplitude = p->gunxamplitude = 1.0f;
    p->trigger_released = p->trigger_down = p->prev_trigger_down = 0;
    p->z_trigger_timer = p->last_z_trigger_timer = 0;
    p->crosshair_angle = {0.0f, 0.0f};
    p->crosshair_x_pos = p->crosshair_y_pos = 0.0f;
    p->aimtype = 0;
    p->gun_azimuth_angle = p->gun_azimuth_turning = 0.0f;
    p->deathcount = p->num_suicides = 0;
    p->current_trigger_hand = 0;
    p->copiedkeldaroth = 0;
    p->gunsync = p->syncchange = p->syncoffset = 0.0f;
    p->synccount = 0;
    p->gunammooff = 0;
    p->guncrossdamp = p->gunaimdamp = PLAYER_DAMP;
    p->tileColor[0] = p->tileColor[1] = p->tileColor[2] = 255;
    p->tileColor[3] = 0;
    p->resetshadecol = 1;
    p->magnetattracttime = -1;
    p->gunsightmode = PLAYER_GUNSIGHT_DEFAULT;
    // Replaces the player's field of view, put here by initJARNdataforPlayer, with each weapon's
    // own zoom. Run in the other order, the weapon values would be lost.
    p->sniper_zoom = gunGetZoomStat(ITEM_SNIPERRIFLE);
    p->camera_zoom = gunGetZoomStat(ITEM_CAMERA);
}

// Returns the current player's record to its start state without a new allocation or a memset,
// which is why zeros are written out field by field. Several start values repeat those of
// initJARNdataforPlayer and have to stay equal to them. Hands, ammunition and gun buffers are left
// to init_player_JARNdata_stats.
void init_player_JARNdata(void) {
    player *p = g_CurrentPlayer;
    // 1.
    if (getPlayerCount() > 1) cur_player_set_control_type(get_player_control_style(get_cur_playernum()));
    // 2.
    p->cameramode = 0;
    p->pos = p->pos3 = {{0.0f, 0.0f, 0.0f}};
    // With no camera tile and cameramode 0, the room lookup falls back on the tile of the
    // collision record.
    p->cameratile = nullptr;
    p->current_model_pos = p->previous_model_pos = p->current_room_pos = {{0.0f, 0.0f, 0.0f}};
    p->landdipsum = p->landdip = 0.0f;
    p->landdiphold = 0;
    p->vertical_bounce_adjust = p->ducking_height_offset = p->duckspeed = 0.0f;
    p->usebuttonpressed = 0;
    p->jarndead = 0;
    p->jarnarmour = p->oldarmour = p->apparentarmour = 0.0f;
    p->docentreupdown = 0;
    p->lastupdown60 = 0.0f;
    p->prevupdown = p->movecentrerelease = p->fastmovecentreenabled = p->insightaimmode = 0;
    p->autoaimy = p->autoaimx = 0.0f;
    p->autoaim_target_y = p->autoaim_target_x = nullptr;
    p->speedtheta = 0.0f;
    p->speedsideways = p->speedstrafe = p->speedforwards = 0.0f;
    p->speedmaxtime60 = 0;
    p->jarnshotspeed = {{0.0f, 0.0f, 0.0f}};
    p->jarnfadefracold = p->jarnfadefracnew = 0.0f;
    p->jarnbreathing = 0.0f;
    // A watch_animation_state of 0 is WATCH_STATE_CLOSED, so playerWatchOpen is false and the
    // gauges may show from the first frame.
    p->watch_pause_time = p->timer_1C4 = p->watch_animation_state = 0;
    p->open_close_solo_watch_menu = p->pausing_flag = 0;
    p->pause_starting_angle = p->pause_saved_verta = p->pause_target_verta = 0.0f;
    p->pause_transition_time = p->pause_transition_duration = p->pause_state = 0;
    // 0 is WATCH_MODEL_DOWN, which has to agree with the closed watch state set above.
    p->step_in_view_watch_animation = 0;
    p->pause_animation_counter = p->pause_watch_related = p->pause_watch_related_scaled = 0.0f;
    p->buttons_pressed = 0;
    p->viewlagx = p->viewlagy = 0.0f;
    p->colourscreenfrac = p->colourfadefracold = p->colourfadefracnew = 0.0f;
    p->swaytarget = p->swayoffset0 = p->swayoffset2 = 0.0f;
    p->controldef = 0;
    p->bodyaimback = p->bodyaimsideback = 0.0f;
    p->speedgo = 0.0f;
    // 3.
    p->pos2 = {{0.0f, 0.0f, 1.0f}};
    p->offset = {{0.0f, 1.0f, 0.0f}};
    p->crouchpos = p->autocrouchpos = CROUCH_STAND;
    p->collisionenabled = 1;
    p->jarnhealth = p->oldhealth = p->apparenthealth = 1.0f;
    p->damageshowtime = p->healthshowtime = -1;
    p->autoyaimtime60 = p->autoxaimtime60 = -1;
    p->lookaheadcentreenabled = p->automovecentreenabled = p->automovecentre = 1;
    p->autoyaimenabled = p->autoxaimenabled = 1;
    p->outside_watch_menu = p->startnewjarndie = 1;
    p->vv_costheta = p->vv_cosverta = p->speedboost = 1.0f;
    p->vv_sintheta = p->vv_sinverta = 0.0f;
    p->vv_verta = PLAYER_VERTA_START;
    p->vv_verta360 = PLAYER_VERTA360_START;
    playerSetFadeTimes(p);
    playerSetColours(p);
    p->viewlagz = 1.0f;
    p->controlword = PLAYER_CONTROL_WORD_START;
    p->lookdowndrop = PLAYER_LOOKDOWNDROP;
    p->registeredroom = -1;
}

// --- The tick order -----------------------------------------------------------------------

void shuffle_player_ids(void) {
    // Starting again from 0, 1, 2, 3 makes the order depend on this tick's draws alone and not on
    // the order before it.
    for (s32 i = 0; i < MAX_PLAYER_COUNT; i++) array_PLAYER_IDs[i] = i;
    // Three draws every tick, however many players there are: peers and
    // recorded demos follow the same random sequence.
    for (u32 i = 0; i < MAX_PLAYER_COUNT - 1; i++) {
        // Swaps place i with a random place from i to the end, which makes every order reachable.
        // With draws 6, 4 and 1: 6 % 4 = 2 gives 2 1 0 3, then 1 + 4 % 3 = 2 gives 2 0 1 3, then 2
        // + 1 % 2 = 3 gives 2 0 3 1.
        u32 j = i + randomGetNext() % (MAX_PLAYER_COUNT - i);
        s32 t = array_PLAYER_IDs[i];
        array_PLAYER_IDs[i] = array_PLAYER_IDs[j];
        array_PLAYER_IDs[j] = t;
    }
}

static bool playerExists(s32 n) { return n >= 0 && n < MAX_PLAYER_COUNT && g_playerPointers[n]; }

// Counts the existing players ahead of this one in the tick's order. With the order 2 0 3 1 and
// only players 0 and 1 present, player 0 gets 0 and player 1 gets 1. playerTick uses the result 0
// to do some work in the first player's turn only. A number not in the order yields the full
// player count.
s32 get_player_position_in_shuffled(s32 current_player_num) {
    s32 before = 0;
    for (s32 id : array_PLAYER_IDs) {
        if (id == current_player_num) break;
        before += playerExists(id);
    }
    return before;
}

// The inverse of get_player_position_in_shuffled: the argument is a position, not a player number.
// With the order 2 0 3 1 and players 0 and 1, position 1 gives player 1. A position past the last
// player gives 0, which cannot be told from a real player 0.
s32 get_nth_player_from_shuffled(s32 id) {
    s32 k = 0;
    for (s32 n : array_PLAYER_IDs) {
        if (!playerExists(n)) continue;
        if (k++ == id) return n;
    }
    return 0;
}

// --- Held weapons ---------------------------------------------------------------------------

// Pick-up models of the weapons 2 (knife) to 29 (remote mine).
static const s16 sHeldItemProps[PLAYER_HELD_TABLE_LAST - PLAYER_HELD_FIRST + 1] = {
    186, 209, 191, 204, 205, 193, 184, 195, 189, 206, 194, 188, 197, 192,
    207, 210, 190, 208, 191, 191, 187, -1,  185, 211, 196, 201, 200, 199,
};

// The token is tested first because the table has no entry for it. Item 2 reads entry 0 (186) and
// item 29 entry 27 (199). Callers must test for -1, which comes back outside the table and also
// for item 23 inside it.
s32 getPropForHeldItem(s32 item) {
    if (item == ITEM_TOKEN) return PROP_FLAG_MODEL;
    if (item < PLAYER_HELD_FIRST || item > PLAYER_HELD_TABLE_LAST) return -1;
    return sHeldItemProps[item - PLAYER_HELD_FIRST];
}

// Null when there is no player, no prop or no character on the prop, so callers test this one
// result instead of three.
static ChrRecord *playerBodyChr(const player *p) { return p && p->prop ? chrFromProp(p->prop) : nullptr; }

void currentPlayerFlagBodyWeapon(s32 hand) {
    ChrRecord *chr = playerBodyChr(g_CurrentPlayer);
    if (chr) chrSetWeaponFlag4(chr, hand);
}

void currentPlayerGiveBodyWeapon(s32 hand) {
    ChrRecord *chr = playerBodyChr(g_CurrentPlayer);
    // A hand of the body that already holds a weapon is left alone, so repeated calls do not pile
    // up objects. After a weapon change the old one has to be gone from the body before this has
    // an effect.
    if (!chr || hand < GUNRIGHT || hand > GUNLEFT || chrGetEquippedWeaponProp(chr, hand)) return;
    s32 item = g_CurrentPlayer->hands[hand].weaponnum;
    if (item < PLAYER_HELD_FIRST || item > PLAYER_HELD_LAST) return;
    s32 model = getPropForHeldItem(item);
    if (model < 0) return;
    // Only the left hand passes a flag. The item comes from the first-person hand, so body and
    // hand show the same weapon.
    something_with_generating_object(chr, model, item, hand == GUNLEFT ? PLAYER_OBJFLAG_LEFTHAND : 0);
}

// --- Getters and setters on the current player --------------------------------------------

void currentPlayerSetCameraMode(s32 mode) { g_CurrentPlayer->cameramode = mode; }
void currentPlayerSetSwayTarget(s32 value) { g_CurrentPlayer->swaytarget = (f32)value * 75.0f; }

// Moves the requested stance and keeps it between CROUCH_SQUAT and CROUCH_STAND, so steps past
// either end are lost. The return value is the request, and the stance in effect can still be
// lower because of autocrouchpos.
s32 currentPlayerAdjustCrouchPos(s32 delta) {
    s32 c = g_CurrentPlayer->crouchpos + delta;
    if (c < CROUCH_SQUAT) c = CROUCH_SQUAT;
    if (c > CROUCH_STAND) c = CROUCH_STAND;
    g_CurrentPlayer->crouchpos = c;
    return c;
}

// The lower of the requested and the automatic stance wins, so a player asking to stand stays down
// for as long as autocrouchpos is lower.
static s32 playerCrouch(const player *p) { return p->crouchpos < p->autocrouchpos ? p->crouchpos : p->autocrouchpos; }
s32 currentPlayerGetCrouchPos(void) { return playerCrouch(g_CurrentPlayer); }
s32 playerGetCrouchPos(s32 playernum) { return playerCrouch(g_playerPointers[playernum]); }
f32 jarnviewGetPlayerStanHeight(s32 n) { return g_playerPointers[n]->stanHeight; }

// The height of the view above the feet, made of the standing eye height, the landing dip and the
// ducking offset. jarnviewGetPropHeightRelatedValues uses the same sum with 10 units added.
f32 jarnviewGetPlayerDuckingHeightRelated(s32 n) {
    const player *p = g_playerPointers[n];
    return p->eyeheight + p->landdip + p->ducking_height_offset;
}

PropRecord *getCurrentPlayerProp(void) { return g_CurrentPlayer->prop; }
f32 jarnviewGetJarnBreathing(void) { return g_CurrentPlayer->jarnbreathing; }
// Reverses the sense of the turn while converting: 90 degrees becomes 270 degrees, about 4.71. An
// angle of 0 gives a full turn of 2 pi and not 0, which matters to a comparison of the result.
f32 jarnviewGetPlayerYawRadians(void) { return (360.0f - g_CurrentPlayer->vv_theta) * PLAYER_TWO_PI / 360.0f; }
// Unlike the yaw, the sign is kept: the start value of -4 degrees gives about -0.07.
f32 jarnviewGetPlayerPitchRadians(void) { return g_CurrentPlayer->vv_verta * PLAYER_TWO_PI / 360.0f; }
// The use button was pressed this tick without entering or leaving a tank
// (or detonating): the input step sets it.
s32 jarn_pressed_reload_activate(void) { return g_CurrentPlayer && g_CurrentPlayer->usebuttonpressed ? 1 : 0; }
// The flag is stored in a byte, so only its low 8 bits count and 256 would read back as 0.
void set_jarnata_invincible_flag(s32 flag) { g_CurrentPlayer->cheatJarnInvincible = (u8)flag; }
s32 get_jarnata_invincible_flag(void) { return g_CurrentPlayer->cheatJarnInvincible; }
// One flag for the whole game, not one per player. Making any player's record sets it back to 1.
void jarnviewSetVisibleToGuardsFlag(s32 value) { g_VisibleToGuardsFlag = value; }
s32 jarnviewGetVisibleToGuardsFlag(void) { return g_VisibleToGuardsFlag; }
void set_obj_collision_flag(s32 flag) { obj_collision_flag = flag; }
s32 get_obj_collision_flag(void) { return obj_collision_flag; }

// The tile the view's room comes from: the detached camera's when it drives
// the view and has one, else the collision record's.
StandTile *jarnviewGetCurrentPlayersRoomTile(void) {
    const player *p = g_CurrentPlayer;
    if (p->cameramode == 1 && p->cameratile) return p->cameratile;
    return p->collision_info.current_tile_ptr_for_portals;
}

s32 jarnviewGetCurrentPlayersRoom(void) {
    StandTile *tile = jarnviewGetCurrentPlayersRoomTile();
    // Without a tile the room is -1, so the result has to be checked before it is used as an
    // index.
    return tile ? getTileRoom(tile) : -1;
}

// Returns a pointer into the live record, so writing through it moves the player or the detached
// camera. Which of the two it points at is decided at the time of the call, so it should be
// fetched again after cameramode changes.
coord3d *jarnviewGetCurrentPlayersPosition(void) {
    player *p = g_CurrentPlayer;
    return p->cameramode == 1 ? &p->pos : &p->collision_info.pos;
}

coord3d *jarnviewGetCurrentPlayersPosition3(void) {
    player *p = g_CurrentPlayer;
    return p->cameramode == 1 ? &p->pos3 : &p->collision_info.pos3;
}

coord3d *getCurrentPlayerPrevPos(void) { return &g_CurrentPlayer->jarnprevpos; }
s32 getMissiontimer(void) { return mission_timer; }

// Switches the body, the ridden tank and the player's record together, so that none of the three
// still collides while the others do not. A prop that is no player's changes nothing.
void jarnviewUpdateGuardTankFlagsRelated(PropRecord *prop, s32 flag) {
    s32 n = getPlayerPointerIndex(prop);
    if (n < 0) return;
    player *p = g_playerPointers[n];
    if (ChrRecord *chr = playerBodyChr(p)) chrSetMoving(chr, flag);
    jarnviewTankSetCollision(p, flag);
    p->collisionenabled = flag;
}

// Callers must read kind first: with 0 the bounds, top and bottom are not written. A dead player
// still counts in a solo game but not with several players, and a detached camera never counts.
// With feet at 100, eye height 150, dip -5 and ducking -40, the top is 100 + 150 - 5 - 40 + 10 =
// 215.
void jarnviewGetPropHeightRelatedValues(PropRecord *prop, rect4f *bounds, s32 *kind, f32 *top, f32 *bottom) {
    s32 n = getPlayerPointerIndex(prop);
    const player *p = n >= 0 ? g_playerPointers[n] : nullptr;
    if (p && p->collisionenabled && (getPlayerCount() == 1 || !p->jarndead) && p->cameramode != 1) {
        *kind = 4;
        *bounds = p->collision_bounds;
        *bottom = p->feety;
        *top = p->feety + p->eyeheight + p->landdip + p->ducking_height_offset + 10.0f;
    } else {
        *kind = 0;
    }
}

// A prop without a character adds nothing, and the display list comes back as it was.
Gfx *jarnviewRenderProp(PropRecord *prop, Gfx *gdl, s32 pass) {
    return chrFromProp(prop) ? chrRenderProp(prop, gdl, pass) : gdl;
}

// --- Stage end and snapshots ----------------------------------------------------------------

void cleanupplayersoundrelated(void) {
    // The loop makes every player current in turn, so the former one is kept here and restored at
    // the end.
    s32 was = get_cur_playernum();
    for (s32 n = 0; n < getPlayerCount(); n++) {
        set_cur_player(n);
        for (hand &h : g_CurrentPlayer->hands) {
            // Only a handle that exists and is still playing is stopped.
            if (h.audioHandle && sndGetPlayingState(h.audioHandle)) sndDeactivate(h.audioHandle);
        }
    }
    set_cur_player(was);
}

// Reports one unbroken span per existing record, from armor_display_values to the end of
// buffer_for_watch_static_DL. Every field declared between the two falls inside it, so the order
// of the fields in the structure matters: one that must not be treated as a hole has to stand
// outside that range.
void portPlayerRenderHoles(void (*hole)(void *start, u32 size)) {
    const size_t from = offsetof(player, armor_display_values);
    // sizeof does not evaluate its operand, so the null pointer is never followed.
    const size_t to = offsetof(player, buffer_for_watch_static_DL) + sizeof(((player *)nullptr)->buffer_for_watch_static_DL);
    for (player *p : g_playerPointers) {
        if (p) hole((u8 *)p + from, (u32)(to - from));
    }
}

// --- The interface pass -------------------------------------------------------------------

static s32 sHudGauge = -1;

// QV_HUDGAUGE (read once): set to anything but "0", the gauges follow the
// true values whenever they are not showing a change.
static bool playerHudGaugeSwitch(void) {
    // -1 means not read yet. After the first call the environment no longer matters until
    // playerTestResetSwitches puts the -1 back.
    if (sHudGauge < 0) {
        const char *v = portEnvGet("QV_HUDGAUGE");
        sHudGauge = v && strcmp(v, "0") != 0;
    }
    return sHudGauge != 0;
}

void playerTestResetSwitches(void) { sHudGauge = -1; }

// True from the first step of opening until the watch is fully closed, not just while it can be
// used.
static bool playerWatchOpen(const player *p) { return p->watch_animation_state != 0; }

static Gfx *playerGauges(Gfx *gdl) { return jarnviewRenderGaugeBars(gdl); }

// The multiplayer menus may ask for the gauges; their display time runs down.
static Gfx *playerMpGauges(Gfx *gdl) {
    player *p = g_CurrentPlayer;
    if (!mpwatchShouldDisplayGauges()) return gdl;
    gdl = playerGauges(gdl);
    // Runs down only while the menus ask for the gauges, and stops at 0: with 3 left and 4 ticks
    // passed the result is 0.
    p->healthdisplaytime -= g_ClockTimer;
    if (p->healthdisplaytime < 0) p->healthdisplaytime = 0;
    return gdl;
}

// Each timer steps just before the text it belongs to is drawn. The timers advance with every
// call, so a pass may call this only once, as both paths of maybe_mp_interface do.
static Gfx *playerHudText(Gfx *gdl) {
    jarnviewIntroCameraTextTick();
    gdl = hudmsgBottomRender(gdl);
    jarnviewUpperTextWindowTimerTick();
    return hudmsgTopRender(gdl);
}

// Each step appends to the display list and returns its new end, so a result that is not passed on
// loses that drawing. The order of calls is also the order on screen, later ones lying on top. The
// pass does more than draw: it updates and fires the guns and runs timers, so repeating or
// skipping it changes the game.
Gfx *maybe_mp_interface(Gfx *gdl) {
    player *p = g_CurrentPlayer;
    // 1. A detached camera: texts, clock, pillars and the fade only.
    if (p->cameramode == 1) {
        gdl = playerHudText(gdl);
        gdl = countdownTimerRender(gdl);
        gdl = portPillarOverlayDraw(gdl);
        gdl = portDrawFpsCounter(gdl);
        gdl = currentPlayerDrawFade(gdl);
        // The credits come after the fade, so they are drawn over it and not dimmed by it.
        return jarnviewRenderCredits(gdl);
    }
    // 2.
    gunUpdateAndFireBothHands();
    // Follows the hands' update, so the models show the state of this tick.
    gdl = gunRenderFirstPersonGunModels(gdl);
    gdl = jarnviewRenderWatch(gdl);
    if (p->mpmenuon)
        gdl = microcode_constructor_related_to_menus(gdl, p->viewleft, p->viewtop, p->viewleft + p->viewx,
                                                     p->viewtop + p->viewy, PLAYER_MPMENU_ALPHA);
    // 3. The gauges.
    bool open = playerWatchOpen(p);
    // With the switch on and the watch closed, the gauges are drawn in every pass. With it off
    // they need a healthshowtime above 0. In all other cases, including any moment the watch is
    // not closed, only the multiplayer menus can bring them up.
    if (playerHudGaugeSwitch() && !open) {
        if (p->healthshowtime > 0) {
            gdl = playerGauges(gdl);
        } else {
            // The shown values jump to the true ones only when no change is on display. Doing this
            // earlier would wipe out the difference the gauges are showing.
            p->apparenthealth = p->jarnhealth;
            p->apparentarmour = p->jarnarmour;
            gdl = playerGauges(gdl);
            // Called here as well so that healthdisplaytime keeps running down while the switch is
            // on.
            gdl = playerMpGauges(gdl);
        }
    } else if (!playerHudGaugeSwitch() && p->healthshowtime > 0 && !open) {
        gdl = playerGauges(gdl);
    } else {
        gdl = playerMpGauges(gdl);
    }
    // 4.
    if (getPlayerCount() == 1) display_objective_status_text_on_status_change();
    // 5.
    if (p->jarndead) gdl = jarnviewDeathSequence(gdl);
    // 6.
    gdl = playerHudText(gdl);
    // Takes the address of the list pointer and moves it on in place, so here there is no return
    // value to pass along.
    gunDrawSight(&gdl);
    gdl = generate_ammo_total_microcode(gdl);
    gdl = countdownTimerRender(gdl);
    gdl = display_red_blue_on_radar(gdl);
    gdl = portPillarOverlayDraw(gdl);
    gdl = portDrawFpsCounter(gdl);
    // Narrower than playerWatchOpen: while the watch is being raised, zoomed or lowered, nothing
    // is drawn here.
    if (p->watch_animation_state == PLAYER_WATCH_OPEN || p->watch_animation_state == PLAYER_WATCH_OPEN_AGAIN)
        gdl = portWatchMouseDraw(gdl);
    return currentPlayerDrawFade(gdl);
}

// --- The players' third-person bodies ---------------------------------------------------------

// A row of the bodies' animations: an aim table, or where there is none an
// animation-table offset; speed, loop frame and end frame (-1 none).
typedef struct FiringAnimRow {
    // If set, it decides the animation through its first entry and anim is not read. It also
    // supplies the aiming data for back and shoulders.
    weapon_firing_animation_table *aimtable;
    s32 anim;
    f32 speed, loopframe, endframe;
} FiringAnimRow;

// These numbers are the columns of firing_animation_groups, and the HOLD numbers below are its
// rows. A new motion or hold needs a table entry in the matching place.
#define BODY_MOTIONS 6
#define BODY_STAND 0
#define BODY_WALK 1
#define BODY_RUN 2
#define BODY_SIDE_RIGHT 3
#define BODY_SIDE_LEFT 4
#define BODY_CROUCH 5
#define HOLD_PISTOL 0
#define HOLD_RIFLE 1
#define HOLD_NONE 2
#define HOLD_TWO 3

// A row that loops from frame 0 and has no end frame. At this 0.5, a motion speed of 1 plays at
// half speed.
#define MOVE_ROW(table) {table, 0, 0.5f, 0.0f, -1.0f}
static const FiringAnimRow firing_animation_groups[4][BODY_MOTIONS] = {
    {{pistol_firing_animation_group1, 0, 0.1f, 79.0f, 87.0f}, MOVE_ROW(pistol_walking_firing_animation_group),
     MOVE_ROW(pistol_running_firing_animation_group), MOVE_ROW(sideways_right_firing_animation_group),
     MOVE_ROW(sideways_left_firing_animation_group),
     {crouched_pistol_firing_animation_group1, 0, 0.1f, 56.0f, 68.0f}},
    {{rifle_firing_animation_group1, 0, 0.05f, 35.0f, 40.0f}, MOVE_ROW(rifle_walking_firing_animation_group),
     MOVE_ROW(rifle_running_firing_animation_group), MOVE_ROW(sideways_right_firing_animation_group),
     MOVE_ROW(sideways_left_firing_animation_group), {crouched_rifle_firing_animation_groupA, 0, 0.1f, 45.0f, 55.0f}},
    {{nullptr, 0x8194, 0.25f, 0.0f, -1.0f}, {nullptr, 0x8204, 0.5f, 0.0f, -1.0f}, {nullptr, 0x777C, 0.5f, 0.0f, -1.0f},
     MOVE_ROW(sideways_right_firing_animation_group), MOVE_ROW(sideways_left_firing_animation_group),
     {nullptr, 0x6C18, 0.05f, 28.0f, 29.0f}},
    {{doubles_firing_animation_group1, 0, 0.1f, 32.0f, 42.0f}, MOVE_ROW(doubles_walking_firing_animation_group),
     MOVE_ROW(doubles_running_firing_animation_group), MOVE_ROW(sideways_right_firing_animation_group),
     MOVE_ROW(sideways_right_firing_animation_group),
     {crouched_doubles_firing_animation_group1, 0, 0.1f, 37.0f, 47.0f}},
};

// An animation by table offset: an address once the table is loaded.
static ModelAnimation *playerAnimAt(s32 offset) {
    return ptr_animation_table ? (ModelAnimation *)(ptr_animation_table + offset)
                               : (ModelAnimation *)(uintptr_t)offset;
}

// The first entry of an aim table stands for the whole table, which is enough to tell whether the
// body already plays it.
static ModelAnimation *playerRowAnim(const FiringAnimRow *row) {
    return row->aimtable ? row->aimtable[0].anim : playerAnimAt(row->anim);
}

static void bodyPlace(Model *m, const coord3d *pos, f32 yaw) {
    setsuboffset(m, pos);
    setsubroty(m, yaw);
}

static const PlayerBodyAnimOps sDefaultBodyOps = {modelSetAnimation, modelSetAnimLooping, modelSetAnimEndFrame,
                                                  modelSetAnimSpeed, bodyPlace};
const PlayerBodyAnimOps *g_PlayerBodyAnimOps = &sDefaultBodyOps;
// Null brings the default functions back. Only the pointer is kept, so a table passed in has to
// outlive its use.
void playerSetBodyAnimOps(const PlayerBodyAnimOps *ops) { g_PlayerBodyAnimOps = ops ? ops : &sDefaultBodyOps; }

// Judges by the weapons the body carries, not by the first-person hands. Two weapons count as a
// pair whatever they are. A single one is treated alike in either hand, and anything without the
// gun flag counts as empty hands.
static s32 playerHoldClass(ChrRecord *chr) {
    PropRecord *w[2] = {chrGetEquippedWeaponProp(chr, GUNRIGHT), chrGetEquippedWeaponProp(chr, GUNLEFT)};
    if (w[0] && w[1]) return HOLD_TWO;
    PropRecord *one = w[0] ? w[0] : w[1];
    if (!one) return HOLD_NONE;
    s32 item = one->weapon ? ((WeaponObjRecord *)one->weapon)->weaponnum : 0;
    if (!jarnwalkItemCheckBitflags(item, PLAYER_ITEMFLAG_GUN)) return HOLD_NONE;
    return jarnwalkItemCheckBitflags(item, PLAYER_ITEMFLAG_ONEHANDED) ? HOLD_PISTOL : HOLD_RIFLE;
}

// Brings the turn 15 degrees nearer to 0 per call and ends exactly there, without swinging past:
// 40, 25, 10, 0, and the same from the negative side.
static f32 playerTurnBack(f32 angle) {
    if (angle > 0.0f) return angle > PLAYER_BODY_TURN_STEP ? angle - PLAYER_BODY_TURN_STEP : 0.0f;
    return angle < -PLAYER_BODY_TURN_STEP ? angle + PLAYER_BODY_TURN_STEP : 0.0f;
}

// Walking or running from a speed (backwards below 0): the motion and the
// speed doubled within one.
static s32 playerMotionFromSpeed(const player *p, f32 *speed) {
    f32 t = p->speedtheta, f = p->speedforwards;
    // Turning counts as well as walking, so a player who turns on the spot moves the feet. Both
    // speeds have to be within 0.05 for the body to stand.
    if (fabsf(t) <= PLAYER_BODY_STILL && fabsf(f) <= PLAYER_BODY_STILL) {
        *speed = 1.0f;
        return BODY_STAND;
    }
    // One backward value is enough to go backwards, and the lower of the two is then used: a turn
    // of -0.1 with a forward speed of 0.8 gives -0.1, a slow backward walk.
    bool back = t < -PLAYER_BODY_STILL || f < -PLAYER_BODY_STILL;
    f32 v = back ? (t < f ? t : f) : (t > f ? t : f);
    // Compared before the doubling below. With a head animation set, 0.45 runs at 0.9, while 0.3
    // walks at 0.6 and 0.7 runs at the limit of 1. Without one the body never runs.
    bool run = p->headanim && (back ? v < -PLAYER_BODY_RUN : v > PLAYER_BODY_RUN);
    v *= 2.0f;
    if (v < -1.0f) v = -1.0f;
    if (v > 1.0f) v = 1.0f;
    *speed = v;
    return run ? BODY_RUN : BODY_WALK;
}

// The row and speed a living body plays; the turn follows sideways steps.
static const FiringAnimRow *playerChooseRow(player *p, ChrRecord *chr, f32 *speed) {
    s32 cls = playerHoldClass(chr);
    const FiringAnimRow *rows = firing_animation_groups[cls];
    s32 motion;
    f32 v;
    // Crouching goes before sideways steps, and those before walking. While crouched the turn of
    // the body is neither built up nor taken back.
    if (playerCrouch(p) < CROUCH_STAND) {
        motion = BODY_CROUCH;
        v = 1.0f;
    } else if (p->speedsideways < 0.0f && rows[BODY_SIDE_LEFT].aimtable) {
        motion = BODY_SIDE_LEFT;
        v = 1.0f;
        // Left steps raise the turn and right steps lower it, 15 degrees per call up to 90 either
        // way, so the body swings round gradually.
        p->bodyturnangle += PLAYER_BODY_TURN_STEP;
        if (p->bodyturnangle > PLAYER_BODY_TURN_MAX) p->bodyturnangle = PLAYER_BODY_TURN_MAX;
    } else if (p->speedsideways > 0.0f && rows[BODY_SIDE_RIGHT].aimtable) {
        motion = BODY_SIDE_RIGHT;
        v = 1.0f;
        p->bodyturnangle -= PLAYER_BODY_TURN_STEP;
        if (p->bodyturnangle < -PLAYER_BODY_TURN_MAX) p->bodyturnangle = -PLAYER_BODY_TURN_MAX;
    } else {
        // The result still gets multiplied by the speed of the row: a walk at 0.6 in a row of 0.5
        // plays at 0.3.
        motion = playerMotionFromSpeed(p, &v);
        p->bodyturnangle = playerTurnBack(p->bodyturnangle);
    }
    *speed = v * rows[motion].speed;
    return &rows[motion];
}

// Relies on the 0 that ends the list. The offset goes through the same conversion as the stored
// animation, so the comparison holds with or without a loaded table.
static bool playerIsDeathAnim(s32 anim) {
    for (const s32 *d = g_jarnviewJarnDeathAnimations; *d; d++) {
        if ((s32)(uintptr_t)playerAnimAt(*d) == anim) return true;
    }
    return false;
}

static void playerBodyDeathAnim(player *p) {
    // A body already playing any of the death animations is left alone. Otherwise each call would
    // draw again and start over.
    if (playerIsDeathAnim(p->players_cur_animation)) return;
    s32 count = 0;
    while (g_jarnviewJarnDeathAnimations[count]) count++;
    // count leaves out the closing 0, so the remainder always picks a real animation. The draw
    // comes from the shared random sequence and is made only when a death animation starts.
    ModelAnimation *a = playerAnimAt(g_jarnviewJarnDeathAnimations[randomGetNext() % (u32)count]);
    g_PlayerBodyAnimOps->setAnimation(p->bodyModel, a, 0, 0.0f, PLAYER_BODY_DEATH_SPEED, PLAYER_BODY_BLEND);
    p->players_cur_animation = (s32)(uintptr_t)a;
}

static void playerBodyMotionAnim(player *p, ChrRecord *chr, s32 slot) {
    f32 speed;
    const FiringAnimRow *row = playerChooseRow(p, chr, &speed);
    ModelAnimation *a = playerRowAnim(row);
    s32 id = (s32)(uintptr_t)a;
    // 8.
    if (id != p->players_cur_animation || row->loopframe != sBodyLoopFrame[slot]) {
        // A new start is needed when the animation changes, and also when it is the same one with
        // another loop frame. It begins at the loop frame, which skips the lead-in.
        f32 start = row->loopframe >= 0.0f ? row->loopframe : 0.0f;
        g_PlayerBodyAnimOps->setAnimation(p->bodyModel, a, 0, start, speed, PLAYER_BODY_BLEND);
        if (row->loopframe >= 0.0f) g_PlayerBodyAnimOps->setLooping(p->bodyModel, row->loopframe, PLAYER_BODY_BLEND);
        if (row->endframe >= 0.0f) g_PlayerBodyAnimOps->setEndFrame(p->bodyModel, row->endframe);
        p->players_cur_animation = id;
        p->bodyanimspeed = speed;
        // Remembered per slot, because the animation alone does not tell which row is playing.
        sBodyLoopFrame[slot] = row->loopframe;
    } else if (speed != p->bodyanimspeed) {
        // A change of speed alone blends to the new value and keeps the current frame, so the
        // steps do not jump when the player speeds up.
        g_PlayerBodyAnimOps->setSpeed(p->bodyModel, speed, PLAYER_BODY_BLEND);
        p->bodyanimspeed = speed;
    }
    // 9.
    if (row->aimtable) {
        // With an aim table, back and shoulders are worked out from it and from bodyaimback.
        // Without one the shoulders stay at 0 and the back takes the angle directly. The flag is
        // switched both ways, so that nothing remains from the previous row.
        chr->hidden &= ~CHRHIDDEN_0400;
        chrlvUpdateAimendbackShoulders(chr, row->aimtable, 1, 1, p->bodyaimback);
    } else {
        chr->aimendlshoulder = chr->aimendrshoulder = 0.0f;
        chr->hidden |= CHRHIDDEN_0400;
        chr->aimendback = p->bodyaimback;
    }
    chr->aimendcount = PLAYER_BODY_AIMCOUNT;
    chr->aimendsideback = p->bodyaimsideback;
    chr->act_jarnmulti.aimtable = (const f32 *)row->aimtable;
}

// QV_BODYDBG: every 30th tick, the animation and frame each other player's
// body plays, read after its tick; a body stuck in its default pose shows as
// a frame that never moves.
#define PLAYER_BODY_TRACE_TICKS 30

static void playerBodyTrace(s32 slot, const Model *m) {
    static s32 sOn = -1;
    if (sOn < 0) sOn = portEnvGet("QV_BODYDBG") != nullptr;
    if (!sOn || !m || !m->anim || g_GlobalTickCount % PLAYER_BODY_TRACE_TICKS != 0) return;
    // Printed as an offset into the table, so the value can be compared with the rows above
    // wherever the table was loaded.
    const u32 at = (u32)((uintptr_t)m->anim - (uintptr_t)ptr_animation_table);
    portConLogf("qv: body: P%d animation 0x%04x frame %.2f of %d\n", slot + 1, at, modelGetAnimFrame(m),
                m->anim->unk04);
}

// Runs for a player's prop within the turn of whichever player is current, so one body can come
// through here several times per tick. What may happen only once is tied to position 0 in the
// shuffled order. Returns the result of chrTick, or 0 when the body was not ticked.
s32 playerTick(PropRecord *prop) {
    ChrRecord *chr = chrFromProp(prop);
    // 1.
    if (!chr) {
        prop->flags &= ~PLAYER_PROPFLAG_ONSCREEN;
        return 0;
    }
    s32 slot = getPlayerPointerIndex(prop);
    player *p = slot >= 0 ? g_playerPointers[slot] : nullptr;
    // 2.
    if (get_player_position_in_shuffled(get_cur_playernum()) == 0) chr->hidden &= ~CHRHIDDEN_FREEZE;
    if (!p) return 0;
    // 3. The player's own body moves the view.
    if (p->bodyModel && (get_debug_render_raster() == 0 || p->cameramode == 1)) {
        // Off during the body's own tick, when jarnviewGetPropHeightRelatedValues reports nothing
        // for this player and the body cannot collide with its own bounds. Afterwards it is on,
        // whatever it was before.
        p->collisionenabled = 0;
        s32 r = chrTick(prop);
        p->collisionenabled = 1;
        // The collision record takes over the place and tile the tick produced. This has to
        // precede the room update, which is to work from the new place.
        p->collision_info.pos = prop->pos;
        p->collision_info.current_tile_ptr = prop->stan;
        p->collision_info.current_tile_ptr_for_portals = prop->stan;
        jarnviewUpdatePlayerRoom(p);
        // On screen, the eye follows the body's root node: its world place
        // and 7 units up its second axis.
        if ((prop->flags & PLAYER_PROPFLAG_ONSCREEN) && p->mtxcamtoworldf) {
            if (const Mtxf *root = getsubmatrix(p->bodyModel)) {
                Mtxf w;
                matrix_4x4_multiply(p->mtxcamtoworldf, root, &w);
                // The root's matrix is relative to the camera, hence the product with the
                // camera-to-world matrix. Row 3 is the place and row 1 the second axis: an upright
                // body with its root at height 100 puts the eye at 107.
                p->collision_info.pos.x = w.m[3][0] + PLAYER_BODY_EYE_LIFT * w.m[1][0];
                p->collision_info.pos.y = w.m[3][1] + PLAYER_BODY_EYE_LIFT * w.m[1][1];
                p->collision_info.pos.z = w.m[3][2] + PLAYER_BODY_EYE_LIFT * w.m[1][2];
            }
        }
        return r;
    }
    // 4. Other players' bodies in split-screen views.
    if (getPlayerCount() < 2 || !p->bodyModel || p == g_CurrentPlayer) {
        // The current player's own body is not shown in their view, so the flag from another
        // player's turn is taken back.
        prop->flags &= ~PLAYER_PROPFLAG_ONSCREEN;
        return 0;
    }
    // 5.
    if (get_player_position_in_shuffled(get_cur_playernum()) == 0) g_PlayerTickCount++;
    // The count goes up once per body in the first player's turn, not once per tick. With two
    // players the one body goes without a chosen animation on the first tick and gets one on the
    // second. With four, only the first body counted is held back.
    if (g_PlayerTickCount > 1) {
        if (p->jarndead) {
            // 6.
            playerBodyDeathAnim(p);
        } else {
            // 7-9.
            playerBodyMotionAnim(p, chr, slot);
        }
    }
    // 10.
    coord3d at = {{prop->pos.x, p->feety, prop->pos.z}};
    // Placed at the feet, not at the prop's own height. A view angle of 90 with a turn of 15 gives
    // 360 - 90 + 15 = 285 degrees, about 4.97 radians.
    g_PlayerBodyAnimOps->place(p->bodyModel, &at, (360.0f - p->vv_theta + p->bodyturnangle) * PLAYER_DEG_TO_RAD);
    chr->flags2 |= FLAGS2_DONT_POINT_AT_JARN;
    chr->actiontype = PLAYER_BODY_ACTION;
    for (s32 h = 0; h < 2; h++) chrSetFiring(chr, h, p->hands[h].flash_on != 0);
    s32 r = chrTick(prop);
    if (get_player_position_in_shuffled(get_cur_playernum()) == 0) playerBodyTrace(slot, p->bodyModel);
    for (s32 h = 0; h < 2; h++) {
        coord3d fire;
        if (chrGetHeldWeaponFirePos(chr, h, &fire)) {
            // The tick is stored with the position so that the branch below can tell how old it
            // is.
            p->bodygunpos[h] = fire;
            p->bodygunposticks[h] = g_GlobalTickCount;
        } else if (g_GlobalTickCount - p->bodygunposticks[h] > 1) {
            p->bodygunpos[h] = gunGetHandFirePos(slot, h);
        }
    }
    // Set after the body's tick and cleared at the start of the first player's turn, so chrTick
    // finds it clear there and set in the turns that follow within the same tick.
    chr->hidden |= CHRHIDDEN_FREEZE;
    return r;
}

// --- The debug render views' steps and the ridden tank's collision -------------------------

// What the HUD step leaves in a debug render view other than the player's.
Gfx *jarnviewRenderEmptyPass(Gfx *gdl) { return gdl; }

// The tiles under the player in yellow while the debug menu's collision
// hit flag is set; the debug menu never opens, so the list stays as it was.
Gfx *write_stan_tiles_in_yellow(Gfx *gdl) {
    debCallNote("write_stan_tiles_in_yellow");
    return gdl;
}

// The tank the player rides follows the player's collision switch.
void jarnviewTankSetCollision(player *, s32 flag) {
    // The player passed in is not read: the tank and the riding flag are global. On foot, or
    // without a tank, nothing happens.
    if (g_PlayerIsInTank && g_PlayerTankProp) propSetCollisionEnabled(g_PlayerTankProp, flag);
}
