// The stage's camera modes and the per-tick view step of each local player.
//
// One global mode (g_CameraMode) says which camera runs: the intro's
// overview, its fade, the swirl around the player's body, first person, the
// death cameras, the scripted end cameras, the multiplayer start spiral and
// the fade to the title. Each player's own `cameramode` only says whether a
// detached camera drives its view (1) or the head does (0).
#include "game/player/jarncamera.h"
#include "game/player/hud.h"

#include "boss.h"
#include "deb.h"
#include "game/chr/chr.h"
#include "game/core/frametiming.h"
#include "game/core/viewport.h"
#include "game/input/ramrom.h"
#include "game/level/fog.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/menu/menu_frontend.h"
#include "game/menu/text.h"
#include "game/model/anim.h"
#include "game/model/animtable.h"
#include "game/model/modeltypes.h"
#include "game/player/jarnfade.h"
#include "game/player/jarnintro.h"
#include "game/player/jarnlife.h"
#include "game/player/jarnpause.h"
#include "game/player/jarnmove.h"
#include "game/player/player_input.h"
#include "game/prop/explosion.h"
#include "game/prop/propcoll.h"
#include "game/prop/setup.h"
#include "port_console.h"
#include "port_env.h"
#include "port_input.h"
#include "port_settings.h"
#include "port_video.h"
#include "random.h"
#include "snd.h"

#include <math.h>
#include <string.h>

#define CAM_PI 3.1415927f
#define CAM_TWO_PI 6.2831855f
#define CAM_DEG2RAD 0.017453292f
// Buttons that skip the intro, the swirl, and end the stage's hold: A, B, Z,
// START, L, R.
#define CAM_SKIP_BUTTONS 0xF030
// Buttons that cut the death camera short: A, B, Z, START.
#define CAM_DEATH_BUTTONS 0xF000
#define CAM_START_BUTTON 0x1000
#define CAM_FADE_TICKS 60.0f
#define CAM_CAPTION_1 120.0f
#define CAM_CAPTION_2 300.0f
#define CAM_INTRO_LONG 480.0f
#define CAM_BODY_FADE_TICKS 30.0f
#define CAM_SWIRL_NO_SKIP 60.0f
#define CAM_SWIRL_LOOK 40.0f
#define CAM_DEATH_NOBODY_TICKS 180.0f
#define CAM_DEATH_MUSIC 44
#define CAM_CREDITS_STAGE 54
#define CAM_SKIP_HINT_TICKS 330
// The N64 count register runs at 46.875 MHz, hence this many counts per millisecond.
#define CAM_COUNTS_PER_MS 46875u
#define CAM_FRAMEBUFFER_TICKS 4
// The death camera's search.
#define CAM_DEATH_ATTEMPTS 129
#define CAM_DEATH_DIRECTIONS 16
#define CAM_DEATH_TRIES 4
#define CAM_DEATH_REACH 1500.0f
#define CAM_DEATH_EYE_TOP 185.0f
#define CAM_DEATH_HEIGHT_LIMIT 1000.0f
#define CAM_DEATH_CDTYPES 19
#define CAM_DEATH_BODY_DISTANCE 200.0f
#define CAM_DEATH_TANK_DISTANCE 500.0f
#define CAM_TANK_EXPLOSION 13
// The multiplayer spiral.
#define CAM_SPIRAL_START_ANGLE -90.0f
#define CAM_SPIRAL_START_DISTANCE 80.0f
#define CAM_SPIRAL_END_DISTANCE 5.0f
#define CAM_SPIRAL_JUMP 4.0f
#define CAM_ACT_JARNINTRO 23
#define CAM_ACT_JARNDIE 24
#define CAM_CHRFLAG_INIT 0x1

s32 g_CameraMode;
// A request to leave the current mode. The camera steps set it, jarnviewMovePlayerUpdateViewport
// acts on it at the end of the tick, and jarnviewSetCameraMode clears it.
s32 g_CameraAfterCinema;
// Shared by several modes with different meanings: ticks since the overview or death camera began,
// but ticks into the current segment during the swirl.
f32 camera_transition_timer;
// Counts finished death-camera rounds. From 0, the ends of the first two rounds start another and
// the third leaves it at 3, which lets the title return. A button press sets it to 2, so the
// running round becomes the last.
s32 camera_mode;
// Set when the swirl is skipped: the swirl then waits for black, and first person knows it must
// fade back in.
s32 camera_fade_active;
// Starts at 1 because the spline also needs the point before the current one.
s32 intro_camera_index = 1;
IntroCameraRecord *ptr_random06cam_entry;
IntroSwirlRecord *g_IntroSwirl;
s32 g_IntroAnimationIndex;
// 0 means no hold, any other value lets a button end the stage, and 2 means that press has come
// and the screen is going black.
s32 stop_time_flag;
s32 is_timer_active = 1;
// Set once the skip buttons have been seen released, so a button still held when the overview
// starts does not skip it.
s32 s_PortIntroSkipArmed;
u16 s_PortIntroSkipMask;
s32 s_PortIntroSkipPort;
u32 s_PortIntroStartCount;
s32 s_PortSwirlAiFields;
f32 g_MpSwirlDistance, g_MpSwirlForwardSpeed, g_MpSwirlAngleDegrees, g_MpSwirlRotateSpeed;
PropRecord *g_DeathCamTarget;
coord3d g_DeathCamEyePos;
PadRecord *g_CameraLookAtJarnPad;
CutsceneRecord *gJarnViewCutscene;
s32 g_CutsceneCamLookMode;
s32 g_OrbitCamPad;
f32 g_OrbitCamAngle, g_OrbitCamSpeed, g_OrbitCamDistance, g_OrbitCamHeight, g_OrbitCamLookHeight;
s32 credits_state;
s32 g_portSkipHintFields;
// The ridden tank blows up with its rider's death.
s32 g_ExplodeTankOnDeathFlag;
s32 g_portCreditsSkipParade;
// Zero is idle. A nonzero counter advances each call of camFrameBufferSwitch until it triggers its
// switch and returns to zero.
s32 cameraFrameCounter1, cameraFrameCounter2;
s32 g_CameraTitleRequests;
// The HUD's ammo counter and sight, from the player's options each tick.
s32 g_CameraHudAmmoOn, g_CameraHudSightOn;

// Each row gives an offset into the animation table, a start frame, an end frame and a speed. An
// end frame of -1 leaves the animation's own end in place.
const IntroAnimRow stage_intro_anim_table[STAGE_INTRO_ANIM_ROWS] = {
    {0x5744, 95, -1, 0.02f}, {0x6254, 7, 40, 0.5f}, {0x78C8, 0, -1, 0.5f}, {0x7AA8, 0, -1, 0.5f}, {0x7C4C, 0, -1, 0.5f},
    {0x7D04, 0, -1, 0.5f},   {0x7F0C, 0, -1, 0.5f}, {0x7FB4, 0, -1, 0.5f}, {0xD89C, 0, -1, 0.5f},
};

// The swirl's body fade-out has begun (once per swirl).
static s32 sSwirlBodyFading;
// The captions already shown by the running overview.
static s32 sCaptionsShown;
// QV_SWIRLDBG (read once): -1 unread.
static s32 sSwirlDbg = -1;
static coord3d sSpiralLastEye[MAX_PLAYER_COUNT];
static s32 sSpiralHaveEye[MAX_PLAYER_COUNT];

s32 jarnviewGetCameraMode(void) { return g_CameraMode; }

// Both playing and recording a demo count; either one bypasses the overview and the swirl.
static bool camDemoRunning(void) { return get_is_ramrom_flag() != 0 || get_recording_ramrom_flag() != 0; }

// True when a masked button is down now and was up on the previous tick, so a held button counts
// once.
static bool camFreshPress(u16 buttons, u16 oldbuttons, u16 mask) { return (buttons & ~oldbuttons & mask) != 0; }

// Scales a 32-bit random number to the range 0 to 1; float rounding lets the largest values reach
// exactly 1.
static f32 camRand01(void) { return (f32)randomGetNext() * (1.0f / 4294967296.0f); }

// Fade in: the screen turns black and clears over 60 ticks; fade out: clear,
// then black over 60 ticks.
static void camFadeIn(void) {
    currentPlayerSetFadeColour(0, 0, 0, 1.0f);
    currentPlayerSetFadeFrac(CAM_FADE_TICKS, 0.0f);
}

static void camFadeOut(void) {
    currentPlayerSetFadeColour(0, 0, 0, 0.0f);
    currentPlayerSetFadeFrac(CAM_FADE_TICKS, 1.0f);
}

// To black over 60 ticks, or back over the time the running fade has run.
static void camFadeToBlackFromHere(void) {
    player *p = g_CurrentPlayer;
    // An unfinished fade is reversed from its present opacity over the time it has run: 20 ticks
    // into a fade in, the return to black takes 20 ticks. Otherwise the fade starts clear.
    if (!currentPlayerIsFadeComplete()) {
        f32 ran = p->colourfadetime60;
        currentPlayerSetFadeColour(0, 0, 0, p->colourscreenfrac);
        currentPlayerSetFadeFrac(ran, 1.0f);
    } else {
        currentPlayerSetFadeColour(0, 0, 0, 0.0f);
        currentPlayerSetFadeFrac(CAM_FADE_TICKS, 1.0f);
    }
}

// Table rows store offsets from the start of the animation table, so there is no animation to give
// until that table is loaded.
static ModelAnimation *camAnimAt(s32 offset) {
    return ptr_animation_table ? (ModelAnimation *)(ptr_animation_table + offset) : nullptr;
}

static ChrRecord *camBodyChr(void) {
    player *p = g_CurrentPlayer;
    return p && p->prop ? chrFromProp(p->prop) : nullptr;
}

static void camTitle(void) {
    g_CameraTitleRequests++;
    bossRunTitleStage();
}

// --- Mode entry and advance ---------------------------------------------------------

static void camEnterFirstPerson(void) {
    player *p = g_CurrentPlayer;
    g_CameraMode = CAMERAMODE_FP;
    // The credits stage is left black here with no timed fade.
    if (lvlGetCurrentStageToLoad() == CAM_CREDITS_STAGE) {
        currentPlayerSetFadeColour(0, 0, 0, 1.0f);
    } else if (camera_fade_active) {
        // Needed after a skipped swirl, which left the screen black; an unskipped one is already
        // clear.
        camFadeIn();
    }
    if (getPlayerCount() > 1) fogLoadLevelEnvironment(lvlGetCurrentStageToLoad(), 0);
    // The starting weapons are equipped only when the watch animation is idle.
    if (p && p->watch_animation_state == 0) {
        currentPlayerEquipWeaponWrapper(GUNLEFT, starting_weapon[1]);
        currentPlayerEquipWeaponWrapper(GUNRIGHT, starting_weapon[0]);
    }
    stop_time_flag = 0;
}

// Starts the swirl around the player's body, or goes on to first person when the stage has no
// swirl points or a demo runs. The fade in and the fog load come first because both routes need
// them.
static void camEnterSwirl(void) {
    player *p = g_CurrentPlayer;
    // Cleared before anything else, so a skip from an earlier swirl cannot end this one or add a
    // second fade.
    camera_fade_active = 0;
    camFadeIn();
    fogLoadLevelEnvironment(lvlGetCurrentStageToLoad(), 0);
    if (!g_IntroSwirl || camDemoRunning()) {
        camEnterFirstPerson();
        return;
    }
    g_CameraMode = CAMERAMODE_SWIRL;
    s_PortSwirlAiFields = 0;
    camera_transition_timer = 0.0f;
    intro_camera_index = 1;
    sSwirlBodyFading = 0;
    currentPlayerStartChrFade(0.0f, 1.0f);
    solo_char_load();
    // The index is checked against the table, so an out-of-range intro animation leaves the body
    // with what solo_char_load gave it.
    if (p && p->bodyModel && g_IntroAnimationIndex >= 0 && g_IntroAnimationIndex < STAGE_INTRO_ANIM_ROWS) {
        const IntroAnimRow &row = stage_intro_anim_table[g_IntroAnimationIndex];
        ModelAnimation *a = camAnimAt(row.anim);
        if (animTableRecordPlayable(a)) {
            modelSetAnimation(p->bodyModel, a, 0, row.startframe, row.speed, 0.0f);
            // Only a positive end frame is applied; of the rows above, just the second has one, at
            // 40.
            if (row.endframe > 0.0f) modelSetAnimEndFrame(p->bodyModel, row.endframe);
        }
    }
    if (ChrRecord *chr = camBodyChr()) chr->actiontype = CAM_ACT_JARNINTRO;
    if (p) p->cameratile = nullptr;
}

static void camEnterIntro(void) {
    player *p = g_CurrentPlayer;
    // The skip state is cleared even when no overview follows, so the log in
    // jarnviewAdvanceCameraMode cannot report an earlier stage's press.
    s_PortIntroSkipArmed = 0;
    s_PortIntroSkipMask = 0;
    s_PortIntroSkipPort = 0;
    s_PortIntroStartCount = osGetCount();
    sCaptionsShown = 0;
    if (ptr_random06cam_entry && !camDemoRunning()) {
        g_CameraMode = CAMERAMODE_INTRO;
        camera_transition_timer = 0.0f;
        camFadeIn();
        fogLoadLevelEnvironment(lvlGetCurrentStageToLoad(), 1);
        if (p) p->cameratile = nullptr;
        return;
    }
    camEnterSwirl();
}

// The death camera's target: the player's body at 200 from the lagged view,
// or the tank about to blow up at 500 from it.
static void camEnterDeath(void) {
    player *p = g_CurrentPlayer;
    g_CameraMode = CAMERAMODE_DEATH_CAM_SP;
    camera_transition_timer = 0.0f;
    intro_camera_index = 1;
    camFadeIn();
    if (!p) return;
    // Decides the whole branch below: the tank is the subject only when the flag is set and the
    // tank prop exists.
    bool tankBlows = g_ExplodeTankOnDeathFlag && g_PlayerTankProp;
    if (!tankBlows) {
        g_PlayerIsInTank = 0;
        // Puts the player back at the previous collision state with the view angles of the moment
        // of death. The prop is moved to match before the body is loaded and placed.
        p->collision_info = p->previous_collision_info;
        p->vv_theta = p->thetadie;
        p->vv_verta = p->vertadie;
        if (p->prop) {
            p->prop->pos = p->collision_info.collision_position;
            p->prop->stan = p->collision_info.current_tile_ptr;
        }
        jarnviewApplyVertaTheta();
        jarnviewUpdatePlayerCollisionPositionFields();
        currentPlayerResetToDefaultChrFade();
        solo_char_load();
        if (p->bodyModel) {
            // The body takes over the animation playing on the player's own model, if there is
            // one, so that it does not begin from an unrelated pose.
            ModelAnimation *held = p->model ? objecthandlerGetModelAnim(p->model) : nullptr;
            if (held) modelSetAnimation(p->bodyModel, held, objecthandlerGetModelGunhand(p->model), 0.0f, 0.5f, 0.0f);
            if (p->prop) g_PlayerBodyAnimOps->place(p->bodyModel, &p->prop->pos, jarnviewGetPlayerYawRadians());
        }
        if (ChrRecord *chr = camBodyChr()) {
            chr->chrflags |= CAM_CHRFLAG_INIT;
            chr->actiontype = CAM_ACT_JARNDIE;
        }
    }
    s32 found;
    if (!tankBlows) {
        // A copy of the lagged view position, since the search takes a vector and the player keeps
        // three separate floats.
        coord3d look = {{p->viewlagx, p->viewlagy, p->viewlagz}};
        found = pickDeathCameraAngles(p->prop, &look, p->prop, &p->collision_info.collision_position,
                                      p->collision_info.current_tile_ptr, CAM_DEATH_BODY_DISTANCE);
        g_DeathCamTarget = p->prop;
    } else {
        PropRecord *tank = g_PlayerTankProp;
        found = pickDeathCameraAngles(tank, &tank->pos, tank, &tank->pos, tank->stan, CAM_DEATH_TANK_DISTANCE);
        g_DeathCamTarget = tank;
    }
    if (!found) {
        portConLogf("qv: camera: no spot found for the death camera - back to the title\n");
        camTitle();
    }
    // The music and the lowered effect volume belong to the first round; replays find camera_mode
    // above 0 and skip them.
    if (camera_mode == 0) {
        musicTrack1Play(CAM_DEATH_MUSIC);
        sndSetScalerApplyVolumeAllSfxSlot(0.5f);
    }
    if (tankBlows) {
        PropRecord *tank = g_PlayerTankProp;
        explosionCreate(tank, &tank->pos, tank->stan, CAM_TANK_EXPLOSION, 1, get_cur_playernum(), tank->rooms, 0);
    }
}

// The entry point for a mode change. It drops any pending advance, then runs the mode's own setup;
// a mode without a case here is simply stored.
void jarnviewSetCameraMode(s32 mode) {
    player *p = g_CurrentPlayer;
    g_CameraAfterCinema = 0;
    switch (mode) {
    case CAMERAMODE_INTRO:
        camEnterIntro();
        return;
    case CAMERAMODE_SWIRL:
        camEnterSwirl();
        return;
    // These two modes keep the view of the camera before them and only fade it out; the mode ends
    // when the fade is complete.
    case CAMERAMODE_FADESWIRL:
    case CAMERAMODE_DEATH_CAM_MP:
        g_CameraMode = mode;
        if (p) camFadeOut();
        return;
    case CAMERAMODE_FP:
        camEnterFirstPerson();
        return;
    case CAMERAMODE_DEATH_CAM_SP:
        camEnterDeath();
        return;
    case CAMERAMODE_POSEND:
        g_CameraMode = mode;
        solo_char_load();
        if (p) p->cameratile = nullptr;
        return;
    case CAMERAMODE_FP_NOINPUT:
        // Stored as plain first person, but without the fade, fog load and weapon equipping that
        // camEnterFirstPerson performs.
        jarnviewRemovePlayerBody();
        g_CameraMode = CAMERAMODE_FP;
        return;
    case CAMERAMODE_MP:
        g_CameraMode = mode;
        g_MpSwirlRotateSpeed = 0.0f;
        g_MpSwirlAngleDegrees = CAM_SPIRAL_START_ANGLE;
        g_MpSwirlForwardSpeed = 0.0f;
        g_MpSwirlDistance = CAM_SPIRAL_START_DISTANCE;
        // Forgets the last eye positions, or the debug log would measure its first step from an
        // earlier spiral.
        for (s32 &h : sSpiralHaveEye) h = 0;
        fogLoadLevelEnvironment(lvlGetCurrentStageToLoad(), 0);
        return;
    case CAMERAMODE_FADE_TO_TITLE: {
        g_CameraMode = mode;
        // The fade works on the current player, so each is selected in turn and the original
        // selection is restored afterwards.
        s32 was = get_cur_playernum();
        for (s32 n = 0; n < getPlayerCount(); n++) {
            set_cur_player(n);
            camFadeOut();
        }
        set_cur_player(was);
        return;
    }
    default:
        g_CameraMode = mode;
        return;
    }
}

// Moves on from a mode that has finished: overview, its fade, swirl, first person; or death
// camera, its fade, and possibly another round. Only these modes have a successor.
void jarnviewAdvanceCameraMode(void) {
    player *p = g_CurrentPlayer;
    s32 old = g_CameraMode;
    // Modes without a successor, such as the multiplayer spiral, end here, and
    // jarnviewControlsMovePlayer hands control to the player in this state.
    g_CameraMode = CAMERAMODE_NONE;
    g_CameraAfterCinema = 0;
    switch (old) {
    case CAMERAMODE_INTRO: {
        // Unsigned subtraction keeps the elapsed count right across one wrap of the counter.
        u32 ms = (osGetCount() - s_PortIntroStartCount) / CAM_COUNTS_PER_MS;
        const char *cause = s_PortIntroSkipPort ? "a Port button" : s_PortIntroSkipMask ? "a skip press" : "its timer";
        portConLogf("qv: intro: overview camera ended at %.1f fields, %u ms wall, by %s (buttons 0x%04x)\n",
                    camera_transition_timer, ms, cause, s_PortIntroSkipMask);
        jarnviewSetCameraMode(CAMERAMODE_FADESWIRL);
        break;
    }
    case CAMERAMODE_FADESWIRL:
        // Removes the captions and restores the small font before the swirl starts.
        jarnviewResetIntroCameraMessageDialogs();
        jarnviewSetCameraMode(CAMERAMODE_SWIRL);
        break;
    case CAMERAMODE_SWIRL:
        portConLogf("qv: intro: Jarn swirl ended after %d fields of AI passes\n", s_PortSwirlAiFields);
        jarnviewRemovePlayerBody();
        currentPlayerResetToDefaultChrFade();
        jarnviewSetCameraMode(CAMERAMODE_FP);
        break;
    case CAMERAMODE_DEATH_CAM_SP:
        jarnviewSetCameraMode(CAMERAMODE_DEATH_CAM_MP);
        break;
    case CAMERAMODE_DEATH_CAM_MP: {
        // The old value decides: 0 and 1 start another death camera, while 2 leaves the mode at
        // none with camera_mode at 3, which allows the title return.
        s32 was = camera_mode++;
        if (was >= -1 && was <= 1) jarnviewSetCameraMode(CAMERAMODE_DEATH_CAM_SP);
        break;
    }
    default:
        break;
    }
    (void)p;
}

// --- The swirl ------------------------------------------------------------------------

s32 jarnviewSwirlPointCount(void) { return g_IntroSwirl ? g_IntroSwirlPoints : 0; }

// A missing point or a duration that is not positive counts as 0, so the swirl passes over it at
// once.
static f32 camSwirlDuration(s32 i, s32 n) {
    return i >= 0 && i < n && g_IntroSwirl[i].duration > 0.0f ? g_IntroSwirl[i].duration : 0.0f;
}

// A point's offset, turned with the player's facing when it asks.
static void camSwirlOffset(const IntroSwirlRecord *r, coord3d *out) {
    const coord3d &o = r->offsetfromJarn;
    // With the facing along +x, an offset of (0, 0, 10) becomes (10, 0, 0), so forward in the
    // record is forward for the player.
    if (r->bitflags & SWIRL_FLAG_TURN) {
        const coord3d &f = g_CurrentPlayer->collision_info.theta_transform;
        *out = {{o.x * f.z + o.z * f.x, o.y, o.z * f.z - o.x * f.x}};
    } else {
        *out = o;
    }
}

// Finds the swirl's eye and look point for a time within segment index. Point offsets are blended
// by a spline and added to the lagged view position, so the camera follows the player.
void jarnviewCalcIntroSwirlCamera(s32 index, f32 time, coord3d *eye, coord3d *lookat) {
    player *p = g_CurrentPlayer;
    coord3d lag = {{p->viewlagx, p->viewlagy, p->viewlagz}};
    s32 n = jarnviewSwirlPointCount();
    if (n <= 0) {
        *eye = lag;
        *lookat = lag;
        return;
    }
    // Indices past either end repeat the end point, so the four spline points always exist once n
    // is above zero.
    auto clampi = [n](s32 i) { return i < 0 ? 0 : i >= n ? n - 1 : i; };
    const IntroSwirlRecord *pt = &g_IntroSwirl[clampi(index)];
    f32 dur = pt->duration;
    // A segment without a duration stays at its start, which avoids dividing by zero.
    f32 t = dur > 0.0f ? time / dur : 0.0f;
    coord3d c[4];
    // Takes the points from index - 1 to index + 2; the middle two bound the current segment.
    for (s32 k = 0; k < 4; k++) camSwirlOffset(&g_IntroSwirl[clampi(index - 1 + k)], &c[k]);
    coord3d s;
    coord3dCubicSplineInterp(&c[0], &c[1], &c[2], &c[3], t, pt->scale, &s);
    *eye = {{s.x + lag.x, s.y + lag.y, s.z + lag.z}};
    bool lookHere = (pt->bitflags & SWIRL_FLAG_LOOK) != 0;
    bool lookNext = (g_IntroSwirl[clampi(index + 1)].bitflags & SWIRL_FLAG_LOOK) != 0;
    // Weight 0 looks at the player, 1 looks 40 units ahead of them. If only this point has the
    // flag the weight grows with t, so at t = 0.25 the look point is 10 units ahead; if only the
    // next has it, the weight falls towards 0.
    f32 w = lookHere && lookNext ? 0.0f : lookHere ? t : lookNext ? 1.0f - t : 1.0f;
    const coord3d &v = p->collision_info.applied_view;
    *lookat = {{lag.x + CAM_SWIRL_LOOK * w * v.x, lag.y + CAM_SWIRL_LOOK * w * v.y, lag.z + CAM_SWIRL_LOOK * w * v.z}};
}

// The overview's and the swirl's skip: a fresh press of a skip button or the
// port's skip action, with the controls free.
static bool camSkipPressed(u16 buttons, u16 oldbuttons, s32 *byPort) {
    // Returns before writing byPort, so callers set it to 0 first.
    if (lvlGetControlsLockedFlag()) return false;
    *byPort = portJoyPortSkipPressed(get_cur_playernum()) ? 1 : 0;
    return camFreshPress(buttons, oldbuttons, CAM_SKIP_BUTTONS) || *byPort;
}

static void camTileFromPad(s32 padnum, StandTile **tile, coord3d *walkstart) {
    const player *p = g_CurrentPlayer;
    // A missing pad, or one without a floor tile, falls back to the player's own tile and
    // position, keeping tile and start point a matching pair.
    PadRecord *pad = setupGetPad(padnum);
    if (pad && pad->stan) {
        *tile = pad->stan;
        *walkstart = pad->pos;
    } else {
        *tile = p->collision_info.current_tile_ptr;
        *walkstart = p->collision_info.collision_position;
    }
}

// The look point lies one unit from the eye. Zero yaw and pitch look along -z, and a positive
// pitch looks up.
static void camDirection(f32 yaw, f32 pitch, const coord3d *eye, coord3d *lookat) {
    *lookat = {{eye->x + cosf(pitch) * sinf(yaw), eye->y + sinf(pitch), eye->z - cosf(pitch) * cosf(yaw)}};
}

// A caption of the overview: the bottom box in the large bold font until the
// overview's end puts the small one back.
static void camShowCaption(const char *text) {
    setFontTables(ptrFontZurichBold, ptrFontZurichBoldChars);
    hudmsgBottomShow(text);
}

// Runs the fixed overview camera. The timer, captions and skip belong to the intro mode; in the
// fade after it the same view is held until the screen is black.
static void camOverview(u16 buttons, u16 oldbuttons, coord3d *eye, coord3d *lookat, StandTile **tile,
                        coord3d *walkstart) {
    IntroCameraRecord *cam = ptr_random06cam_entry;
    if (!cam) return;
    if (g_CameraMode == CAMERAMODE_INTRO) {
        f32 before = camera_transition_timer;
        camera_transition_timer += g_GlobalTimerDelta;
        f32 now = camera_transition_timer;
        // Tests for the crossing, not an exact value, since a long tick may go from 118 to 122.
        // The bit in sCaptionsShown keeps the caption from showing twice.
        if (before < CAM_CAPTION_1 && now >= CAM_CAPTION_1 && !(sCaptionsShown & 1)) {
            sCaptionsShown |= 1;
            camShowCaption(cam->lang1c);
        }
        // With a second text it appears at 300 ticks and the overview lasts 480; without one the
        // overview ends at 300.
        if (cam->lang20) {
            if (before < CAM_CAPTION_2 && now >= CAM_CAPTION_2 && !(sCaptionsShown & 2)) {
                sCaptionsShown |= 2;
                camShowCaption(cam->lang20);
            }
            if (now >= CAM_INTRO_LONG) g_CameraAfterCinema = 1;
        } else if (now >= CAM_CAPTION_2) {
            g_CameraAfterCinema = 1;
        }
        if (!s_PortIntroSkipArmed) {
            if (!(buttons & CAM_SKIP_BUTTONS)) s_PortIntroSkipArmed = 1;
        } else {
            s32 byPort = 0;
            if (camSkipPressed(buttons, oldbuttons, &byPort)) {
                g_CameraAfterCinema = 1;
                // Kept for the log: the port flag is set only when no ordinary skip button was
                // newly pressed on the same tick.
                s_PortIntroSkipMask = (u16)(buttons & ~oldbuttons & CAM_SKIP_BUTTONS);
                s_PortIntroSkipPort = byPort && !s_PortIntroSkipMask;
            }
        }
    } else if (currentPlayerIsFadeComplete()) {
        g_CameraAfterCinema = 1;
    }
    *eye = cam->coords;
    camDirection(cam->unk10, cam->unk14, eye, lookat);
    camTileFromPad(cam->unk18, tile, walkstart);
}

static void camSwirl(u16 buttons, u16 oldbuttons, coord3d *eye, coord3d *lookat, StandTile **tile,
                     coord3d *walkstart) {
    player *p = g_CurrentPlayer;
    s32 n = jarnviewSwirlPointCount();
    // The last segment still needs a point after its end point: six points, 0 to 5, make segment 3
    // the last, using points 2 to 5.
    s32 last = n - 3 > 1 ? n - 3 : 1;
    camera_transition_timer += g_GlobalTimerDelta;
    // Time beyond a segment carries into the next: 62 ticks into a 60-tick segment becomes 2 ticks
    // into the following one. A long tick can pass several segments.
    while (camera_transition_timer >= camSwirlDuration(intro_camera_index, n)) {
        if (intro_camera_index >= last) {
            // The timer is pinned to the segment's end, so the camera rests at the final point
            // while the mode change is pending.
            camera_transition_timer = camSwirlDuration(intro_camera_index, n);
            g_CameraAfterCinema = 1;
            break;
        }
        camera_transition_timer -= camSwirlDuration(intro_camera_index, n);
        intro_camera_index++;
    }
    // Ticks left in the whole swirl: 50 into a segment of 60 with one more of 30 to come leaves
    // 40.
    f32 r = camSwirlDuration(intro_camera_index, n) - camera_transition_timer;
    for (s32 i = intro_camera_index + 1; i <= last; i++) r += camSwirlDuration(i, n);
    // The body fades out over the final 30 ticks; the flag keeps the fade from restarting each
    // tick.
    if (r < CAM_BODY_FADE_TICKS && !sSwirlBodyFading) {
        sSwirlBodyFading = 1;
        currentPlayerStartChrFade(CAM_BODY_FADE_TICKS, 0.0f);
    }
    if (camera_fade_active) {
        if (currentPlayerIsFadeComplete()) g_CameraAfterCinema = 1;
    } else if (r >= CAM_BODY_FADE_TICKS && r > CAM_SWIRL_NO_SKIP) {
        s32 byPort = 0;
        if (camSkipPressed(buttons, oldbuttons, &byPort)) {
            camera_fade_active = 1;
            camFadeToBlackFromHere();
        }
    }
    // Holds back the end until more than one field has been counted. The count is added after this
    // test, so the swirl cannot end on its first tick.
    if (g_CameraAfterCinema && s_PortSwirlAiFields <= 1) g_CameraAfterCinema = 0;
    s_PortSwirlAiFields += g_ClockTimer;
    jarnviewCalcIntroSwirlCamera(intro_camera_index, camera_transition_timer, eye, lookat);
    s32 padnum = n > 0 ? g_IntroSwirl[intro_camera_index < n ? intro_camera_index : n - 1].pad : -1;
    if (padnum >= 0) {
        camTileFromPad(padnum, tile, walkstart);
    } else {
        *tile = p->collision_info.current_tile_ptr;
        *walkstart = p->collision_info.collision_position;
    }
}

// Without a body model there is no animation to wait for, so a fixed 180 ticks stands in.
static bool camBodyAnimEnded(void) {
    player *p = g_CurrentPlayer;
    if (!p->bodyModel) return camera_transition_timer >= CAM_DEATH_NOBODY_TICKS;
    f32 end = modelGetAnimEndFrame(p->bodyModel);
    // A negative end frame means there is no end to reach, so the animation is not reported as
    // finished.
    return end >= 0.0f && modelGetAnimFrame(p->bodyModel) >= end;
}

static void camDeath(u16 buttons, u16 oldbuttons, coord3d *eye, coord3d *lookat, StandTile **tile,
                     coord3d *walkstart) {
    player *p = g_CurrentPlayer;
    camera_transition_timer += g_GlobalTimerDelta;
    if (g_CameraMode == CAMERAMODE_DEATH_CAM_SP) {
        if (camBodyAnimEnded()) g_CameraAfterCinema = 1;
    } else if (currentPlayerIsFadeComplete()) {
        g_CameraAfterCinema = 1;
    }
    // A button counts only once the player is dead and both the blood and the death animation have
    // finished.
    if (p->jarndead && p->redbloodfinished && p->deathanimfinished &&
        camFreshPress(buttons, oldbuttons, CAM_DEATH_BUTTONS)) {
        // Set to 2 so that the next increment makes 3 and no further round starts. If the fade is
        // already running it is left to complete.
        camera_mode = 2;
        if (g_CameraMode == CAMERAMODE_DEATH_CAM_SP) g_CameraAfterCinema = 1;
    }
    *eye = g_DeathCamEyePos;
    // For the player's own body the look point is the lagged view position; a tank is looked at
    // directly.
    if (!g_DeathCamTarget || g_DeathCamTarget == p->prop) {
        *lookat = {{p->viewlagx, p->viewlagy, p->viewlagz}};
    } else {
        *lookat = g_DeathCamTarget->pos;
    }
    *tile = p->collision_info.current_tile_ptr;
    *walkstart = p->collision_info.collision_position;
}

// Picks the end camera by priority: a set look-at pad, then a cutscene record, then an orbit
// around a pad.
static void camEnd(coord3d *eye, coord3d *lookat, StandTile **tile, coord3d *walkstart) {
    player *p = g_CurrentPlayer;
    coord3d lag = {{p->viewlagx, p->viewlagy, p->viewlagz}};
    if (g_CameraLookAtJarnPad) {
        *eye = g_CameraLookAtJarnPad->pos;
        *lookat = lag;
        *tile = g_CameraLookAtJarnPad->stan;
        *walkstart = g_CameraLookAtJarnPad->pos;
        return;
    }
    if (gJarnViewCutscene) {
        const CutsceneRecord *c = gJarnViewCutscene;
        *eye = {{c->pos[0].f, c->pos[1].f, c->pos[2].f}};
        // Ids from SETUP_BOUNDPAD_BASE up come from the bound pads. Only pos and stan are read
        // through the cast, so both record types must hold those fields at the same places.
        PadRecord *pad = c->pad >= SETUP_BOUNDPAD_BASE ? (PadRecord *)setupGetBoundPad(c->pad) : setupGetPad(c->pad);
        *tile = pad ? pad->stan : p->collision_info.current_tile_ptr;
        *walkstart = pad ? pad->pos : p->collision_info.collision_position;
        if (g_CutsceneCamLookMode == 1)
            *lookat = lag;
        else
            camDirection(c->theta.f, c->verta.f, eye, lookat);
        return;
    }
    // Without a valid pad the camera orbits the player's collision position.
    PadRecord *pad = setupGetPad(g_OrbitCamPad);
    coord3d at = pad ? pad->pos : p->collision_info.collision_position;
    *lookat = {{at.x, at.y + g_OrbitCamLookHeight, at.z}};
    *eye = {{at.x + sinf(g_OrbitCamAngle) * g_OrbitCamDistance, at.y + g_OrbitCamLookHeight + g_OrbitCamHeight,
             at.z + cosf(g_OrbitCamAngle) * g_OrbitCamDistance}};
    // Advanced after use, so the new angle shows on the next call. fmodf keeps the sign, so a
    // negative angle such as -0.1 is raised by a full turn to about 6.18.
    g_OrbitCamAngle += g_OrbitCamSpeed * g_GlobalTimerDelta;
    g_OrbitCamAngle = fmodf(g_OrbitCamAngle, CAM_TWO_PI);
    if (g_OrbitCamAngle < 0.0f) g_OrbitCamAngle += CAM_TWO_PI;
    *tile = pad ? pad->stan : p->collision_info.current_tile_ptr;
    *walkstart = at;
}

static bool camSwirlDbg(void) {
    if (sSwirlDbg < 0) {
        const char *v = portEnvGet("QV_SWIRLDBG");
        // Unset, empty or exactly "0" turns the log off; other text turns it on.
        sSwirlDbg = v && v[0] && strcmp(v, "0") != 0;
    }
    return sSwirlDbg != 0;
}

// Places one player's start-spiral camera. Angle and distance are shared, so the players see the
// same motion, each around their own position and relative to their own facing.
static void camSpiral(coord3d *eye, coord3d *lookat, StandTile **tile, coord3d *walkstart) {
    player *p = g_CurrentPlayer;
    s32 me = get_cur_playernum();
    // Only the player first in the shuffled order advances the shared spiral. If each one did, it
    // would run faster with more players.
    bool first = get_player_position_in_shuffled(me) == 0;
    if (first) {
        // One fixed step per clock tick keeps the motion the same at any frame rate.
        for (s32 k = 0; k < g_ClockTimer; k++) {
            if (g_MpSwirlAngleDegrees < 179.5f) {
                // Speeds up from -90 to -20 degrees, coasts, then brakes past 110. From rest, the
                // first two steps bring the angle to -89.9 and then -89.7.
                if (g_MpSwirlAngleDegrees < -20.0f) g_MpSwirlRotateSpeed += 0.1f;
                if (g_MpSwirlAngleDegrees > 110.0f) g_MpSwirlRotateSpeed -= 0.1f;
                g_MpSwirlAngleDegrees += g_MpSwirlRotateSpeed;
            } else {
                g_MpSwirlAngleDegrees = 180.0f;
            }
            // Past 80 degrees the camera also closes in: the approach speeds up until the distance
            // is 60, then eases off by 0.015 a tick. The distance is kept at 1 or more.
            if (g_MpSwirlAngleDegrees > 80.0f) {
                if (g_MpSwirlDistance > 60.0f)
                    g_MpSwirlForwardSpeed -= 0.1f;
                else
                    g_MpSwirlForwardSpeed += 0.015f;
                g_MpSwirlDistance += g_MpSwirlForwardSpeed;
                if (g_MpSwirlDistance < 1.0f) g_MpSwirlDistance = 1.0f;
            }
        }
    }
    const coord3d &at = p->collision_info.collision_position;
    f32 a = (g_MpSwirlAngleDegrees - p->vv_theta) * CAM_DEG2RAD;
    f32 d = g_MpSwirlDistance;
    *eye = {{at.x + sinf(a) * d, at.y + 0.08f * d, at.z + cosf(a) * d}};
    *lookat = at;
    *tile = p->prop ? p->prop->stan : p->collision_info.current_tile_ptr;
    *walkstart = {{at.x, at.y + 0.08f * d, at.z}};
    // The start distance is 80, so this is reached only after the approach; the mode is global, so
    // it ends for the players together.
    if (d < CAM_SPIRAL_END_DISTANCE) g_CameraAfterCinema = 1;
    if (camSwirlDbg() && me >= 0 && me < MAX_PLAYER_COUNT) {
        f32 step = 0.0f;
        // Without an earlier eye position the step stays 0, so the first line cannot report a
        // jump.
        if (sSpiralHaveEye[me]) {
            f32 dx = eye->x - sSpiralLastEye[me].x, dy = eye->y - sSpiralLastEye[me].y,
                dz = eye->z - sSpiralLastEye[me].z;
            step = sqrtf(dx * dx + dy * dy + dz * dz);
        }
        sSpiralLastEye[me] = *eye;
        sSpiralHaveEye[me] = 1;
        portConLogf("qv: swirl: p%d sh%d clk %d ang %.2f dist %.2f | at %.1f %.1f %.1f theta %.2f | cam step %.2f%s\n",
                    me, first ? 0 : get_player_position_in_shuffled(me), g_ClockTimer, g_MpSwirlAngleDegrees, d, at.x,
                    at.y, at.z, p->vv_theta, step, step > CAM_SPIRAL_JUMP ? "  <-- JUMP" : "");
    }
}

void jarnviewFrozenCameraTick(u16 buttons, u16 oldbuttons, coord3d *eye, coord3d *lookat, coord3d *up,
                              StandTile **tile, coord3d *walkstart) {
    // Credits: any fresh input shows the skip hint; START while it shows
    // skips the ending.
    if (lvlGetCurrentStageToLoad() == CAM_CREDITS_STAGE && credits_state == 1) {
        static s32 sHeldBefore;
        // Counts input the button words do not carry; it needs its own previous state to find the
        // moment it goes down.
        s32 held = portInputAnyHeld();
        bool fresh = camFreshPress(buttons, oldbuttons, 0xFFFF) || (held && !sHeldBefore);
        sHeldBefore = held;
        // Read before this tick's input refreshes the hint, so the first START only brings the
        // hint up and a second one skips.
        bool showing = g_portSkipHintFields > 0;
        if (fresh) {
            g_portSkipHintFields = CAM_SKIP_HINT_TICKS;
        } else {
            g_portSkipHintFields -= g_ClockTimer;
            if (g_portSkipHintFields < 0) g_portSkipHintFields = 0;
        }
        if (showing && camFreshPress(buttons, oldbuttons, CAM_START_BUTTON)) {
            credits_state = 2;
            g_portCreditsSkipParade = 1;
            portConLogf("qv: credits: START - ending skipped, the parade will be too\n");
        }
    } else if (lvlGetCurrentStageToLoad() != CAM_CREDITS_STAGE) {
        g_portSkipHintFields = 0;
    }
    *up = {{0.0f, 1.0f, 0.0f}};
    switch (g_CameraMode) {
    case CAMERAMODE_INTRO:
    case CAMERAMODE_FADESWIRL:
        camOverview(buttons, oldbuttons, eye, lookat, tile, walkstart);
        break;
    case CAMERAMODE_SWIRL:
        camSwirl(buttons, oldbuttons, eye, lookat, tile, walkstart);
        break;
    case CAMERAMODE_DEATH_CAM_SP:
    case CAMERAMODE_DEATH_CAM_MP:
        camDeath(buttons, oldbuttons, eye, lookat, tile, walkstart);
        break;
    case CAMERAMODE_POSEND:
        camEnd(eye, lookat, tile, walkstart);
        break;
    case CAMERAMODE_MP:
        camSpiral(eye, lookat, tile, walkstart);
        break;
    default:
        break;
    }
}

// --- The movement step outside first person -----------------------------------------------

void jarnviewFrozenMoveJarn(s8, s8, u16 buttons, u16 oldbuttons) {
    player *p = g_CurrentPlayer;
    // 1.
    portPauseBoxTick();
    g_portJarnFrozenTick = 1;
    coord3d eye = {{0.0f, 0.0f, 0.0f}}, walkstart = {{0.0f, 0.0f, 0.0f}};
    coord3d lookat = {{0.0f, 0.0f, 1.0f}}, up = {{0.0f, 1.0f, 0.0f}};
    StandTile *tile = nullptr;
    // 2.
    jarnviewPlayerTickDamageAndHealth();
    jarnviewPlayerTickExplode();
    // Zero input keeps the step running without the player's stick or buttons steering it.
    jarnviewProcessInput(0, 0, 0, 0);
    jarnviewApplyVertaTheta();
    jarnviewMoveAnimationTick(0.0f, 0.0f, 0.0f);
    // 3.
    coord3d move = {{0.0f, 0.0f, 0.0f}};
    if (g_ForceJarnMoveOffset.x != 0.0f || g_ForceJarnMoveOffset.z != 0.0f) {
        move.x = g_ForceJarnMoveOffset.x * g_GlobalTimerDelta;
        move.z = g_ForceJarnMoveOffset.z * g_GlobalTimerDelta;
    }
    const coord3d &f = p->collision_info.theta_transform;
    // The animated head's movement is turned into world directions by the player's facing. Facing
    // +z, headpos.z moves the player along z and headpos.x moves them along -x.
    move.x += (p->headpos.z * f.x - p->headpos.x * f.z) * g_GlobalTimerDelta;
    move.z += (p->headpos.z * f.z + p->headpos.x * f.x) * g_GlobalTimerDelta;
    jarnviewCalcUpdatePlayerCollision(&move, 1);
    jarnviewUpdatePlayerY(0, 0.0f);
    jarnviewUpdatePlayerCollisionPositionFields();
    // 4.
    if (g_CameraMode == CAMERAMODE_FP || g_CameraMode == CAMERAMODE_FP_NOINPUT ||
        g_CameraMode == CAMERAMODE_FADE_TO_TITLE) {
        // In these modes the view stays with the head, so the detached camera step is skipped.
        currentPlayerSetCameraMode(0);
        return;
    }
    // 5.
    jarnviewFrozenCameraTick(buttons, oldbuttons, &eye, &lookat, &up, &tile, &walkstart);
    currentPlayerSetCameraMode(1);
    // Comes after the collision step, so a camera that follows the player uses this tick's
    // position.
    jarnviewSetCurrentPlayerPosition(&eye, &lookat, &up, tile, &walkstart);
}

// --- The per-tick view step -----------------------------------------------------------------

// The credits stage's larger frame buffer replaces the second one from the
// fourth tick of its counter; the reverse counter takes it back.
static void camFrameBufferSwitch(void) {
    if (cameraFrameCounter1) {
        // A counter set to 1 reaches 4 on the third call.
        if (++cameraFrameCounter1 >= CAM_FRAMEBUFFER_TICKS) {
            cameraBufferToggle = 1;
            cameraFrameCounter1 = 0;
        }
    }
    if (cameraFrameCounter2) {
        if (++cameraFrameCounter2 >= CAM_FRAMEBUFFER_TICKS) {
            cameraBufferToggle = 0;
            cameraFrameCounter2 = 0;
        }
    }
}

// A newly pressed A, B, Z, START, L or R ends the stage's hold: the screen
// goes black, then the stage returns to the title.
static void camStageHold(u16 buttons) {
    player *p = g_CurrentPlayer;
    // buttons_pressed still holds the previous tick's buttons here; the caller replaces it as its
    // last step.
    if (stop_time_flag && !lvlGetControlsLockedFlag() && camFreshPress(buttons, p->buttons_pressed, CAM_SKIP_BUTTONS)) {
        stop_time_flag = 2;
        bool running = !currentPlayerIsFadeComplete();
        // A clear screen gets the full 60-tick fade, a fade towards clear is reversed over the
        // time it has run, and a fade already heading elsewhere is left alone.
        if (!running && p->colourscreenfrac == 0.0f) {
            currentPlayerSetFadeColour(0, 0, 0, 0.0f);
            currentPlayerSetFadeFrac(CAM_FADE_TICKS, 1.0f);
        } else if (running && p->colourfadefracnew == 0.0f) {
            f32 ran = p->colourfadetime60;
            currentPlayerSetFadeColour(0, 0, 0, p->colourscreenfrac);
            currentPlayerSetFadeFrac(ran, 1.0f);
        }
    }
    // Full opacity is checked as well, because a completed fade may also have ended clear.
    if (stop_time_flag == 2 && currentPlayerIsFadeComplete() && p->colourscreenfrac == 1.0f) {
        g_CameraTitleRequests++;
        bossReturnTitleStage();
    }
}

void jarnviewMovePlayerUpdateViewport(s32 stickX, s32 stickY, u16 buttons) {
    // The level's tests count the view steps.
    debCallNote("jarnviewMovePlayerUpdateViewport");
    player *p = g_CurrentPlayer;
    if (!p) return;
    // 1. The player's configured field of view stands for the game's 60.
    set_cur_player_fovy(portFovForPlayer(get_cur_playernum()));
    // 2.
    camFrameBufferSwitch();
    // 3.
    jarnviewApplyLayout();
    f32 wide = portWideFactor();
    // Three or more players use an unwidened scene. portAimReachX reads this factor for the
    // mouse's horizontal range.
    g_jarnviewSceneWideFactor = getPlayerCount() >= 3 ? 1.0f : wide;
    // 4.
    currentPlayerUpdateColourScreenProperties();
    currentPlayerTickChrFade();
    // 5.
    p->autoyaimenabled = p->autoxaimenabled = cur_player_get_autoaim();
    p->automovecentreenabled = cur_player_get_lookahead();
    g_CameraHudAmmoOn = cur_player_get_ammo_onscreen_setting();
    g_CameraHudSightOn = getPlayerCount() == 1 ? cur_player_get_sight_onscreen_control() : g_playerPerm->sight;
    gunSetGunAmmoVisible(GUNAMMO_HIDE_OPTION, g_CameraHudAmmoOn);
    gunSetSightVisible(GUNSIGHT_HIDE_OPTION, g_CameraHudSightOn);
    // 6.
    u16 old = p->buttons_pressed;
    if (jarnviewControlsMovePlayer()) {
        // Counted for player 0 alone, since this function runs once for each player and the timer
        // would otherwise run too fast.
        if (get_cur_playernum() == 0) mission_timer += g_ClockTimer;
        MoveJarn((s8)stickX, (s8)stickY, buttons, old);
    } else {
        jarnviewFrozenMoveJarn((s8)stickX, (s8)stickY, buttons, old);
    }
    // 7.
    watch_time_0 += speedgraphframes;
    // 8.
    camStageHold(buttons);
    // 9.
    if (g_CameraAfterCinema) jarnviewAdvanceCameraMode();
    // 10.
    if (p->jarndead) {
        // The hands are emptied on each tick until the blood effect ends, which undoes any weapon
        // equipped meanwhile.
        if (!p->redbloodfinished) {
            currentPlayerEquipWeaponWrapper(GUNLEFT, 0);
            currentPlayerEquipWeaponWrapper(GUNRIGHT, 0);
        } else if (p->deathanimfinished && camera_mode > 2) {
            camTitle();
        }
    }
    // 11.
    if (g_CameraMode == CAMERAMODE_FADE_TO_TITLE && currentPlayerIsFadeComplete()) camTitle();
    // 12.
    p->buttons_pressed = buttons;
}

// --- The status-bar queue -------------------------------------------------------------------

void jarnviewResetIntroCameraMessageDialogs(void) {
    hudmsgBottomReset();
    setFontTables(ptrFontBankGothic, ptrFontBankGothicChars);
}

void setFontTables(TextFont *second, TextGlyph *first) {
    copy_2ndfonttable = second;
    copy_1stfonttable = first;
}

// The bottom message queue's timing (the queue itself lives with the
// message boxes).
void jarnviewIntroCameraTextTick(void) { hudmsgBottomTick(g_ClockTimer); }

// Clears the per-stage camera state. With the overview and swirl pointers null a stage goes
// straight to first person, so its own records must be set after this call.
void jarncameraResetStageFields(void) {
    g_CameraMode = CAMERAMODE_NONE;
    g_CameraAfterCinema = 0;
    camera_transition_timer = 0.0f;
    camera_fade_active = 0;
    intro_camera_index = 1;
    ptr_random06cam_entry = nullptr;
    g_IntroSwirl = nullptr;
    g_IntroAnimationIndex = 0;
    stop_time_flag = 0;
    is_timer_active = 1;
}

// Also clears what the stage reset leaves alone, such as the death round count, the credits state
// and the cached debug switch.
void jarncameraTestReset(void) {
    jarncameraResetStageFields();
    camera_mode = 0;
    s_PortIntroSkipArmed = 0;
    s_PortIntroSkipMask = 0;
    s_PortIntroSkipPort = 0;
    s_PortSwirlAiFields = 0;
    g_DeathCamTarget = nullptr;
    g_CameraLookAtJarnPad = nullptr;
    gJarnViewCutscene = nullptr;
    credits_state = 0;
    g_portSkipHintFields = 0;
    g_portCreditsSkipParade = 0;
    cameraFrameCounter1 = cameraFrameCounter2 = 0;
    g_CameraTitleRequests = 0;
    sSwirlBodyFading = 0;
    sCaptionsShown = 0;
    sSwirlDbg = -1;
    setFontTables(nullptr, nullptr);
}

// First person gives control only while is_timer_active is set; the other modes named here give it
// regardless.
s32 jarnviewControlsMovePlayer(void) {
    return g_CameraMode == CAMERAMODE_NONE || g_CameraMode == CAMERAMODE_FADE_TO_TITLE ||
           (g_CameraMode == CAMERAMODE_FP && is_timer_active);
}

// --- The death camera's eye -------------------------------------------------------------------

// The line from the start to (x, z) over the floor tiles with the ignored
// prop's collision off: true when clear; blocked, the distance reached.
static bool camDeathLine(StandTile **cursor, const coord3d *from, f32 x, f32 z, PropRecord *ignore, f32 *reach) {
    // The prop stands at the start of the line and would block it. Its collision is switched on
    // again before any return.
    if (ignore) propSetCollisionEnabled(ignore, 0);
    s32 ok = stanTestLineUnobstructed(cursor, from->x, from->z, x, z, CAM_DEATH_CDTYPES, 0.0f, 1.0f, 0.0f, 1.0f);
    if (ignore) propSetCollisionEnabled(ignore, 1);
    // reach is written only when the line is blocked, so the caller presets it to the full length.
    // A 1500-unit line stopped at fraction 0.4 gives 600.
    if (!ok && reach) {
        f32 dx = x - from->x, dz = z - from->z;
        *reach = sqrtf(dx * dx + dz * dz) * stanSavedColl_someMin;
    }
    return ok != 0;
}

// Searches at random for an eye position with a clear line to the subject, at least distance away.
// It returns 1 with g_DeathCamEyePos set, or 0 with that position unchanged.
s32 pickDeathCameraAngles(PropRecord *, coord3d *pos, PropRecord *ignoreprop, coord3d *from, StandTile *tile,
                          f32 distance) {
    const player *p = g_CurrentPlayer;
    f32 c = p ? p->collision_info.collision_radius : 0.0f;
    for (s32 attempt = 0; attempt < CAM_DEATH_ATTEMPTS; attempt++) {
        f32 angle = camRand01() * CAM_TWO_PI;
        // Sixteen steps of an eighth of pi make a full circle from a random start, so each attempt
        // tries new directions.
        for (s32 d = 0; d < CAM_DEATH_DIRECTIONS; d++, angle += CAM_PI / 8.0f) {
            f32 sx = sinf(angle), sz = cosf(angle);
            f32 far = CAM_DEATH_REACH + c;
            // The line test moves its tile cursor, so each test starts from a fresh copy of the
            // subject's tile.
            StandTile *cursor = tile;
            f32 reach = far;
            camDeathLine(&cursor, from, pos->x + sx * far, pos->z + sz * far, ignoreprop, &reach);
            // The player's collision radius is kept clear of the wall: blocked at 530 with a
            // radius of 30 leaves 500 usable.
            f32 free = reach - c;
            if (free < distance) continue;
            f32 span = free - distance;
            for (s32 t = 0; t < CAM_DEATH_TRIES; t++) {
                f32 along = distance + camRand01() * span;
                // Each try draws closer to the minimum: with 500 usable and a distance of 200, the
                // first picks from 200 to 500, the second from 200 to 425.
                span *= 0.75f;
                coord3d at = {{pos->x + sx * along, pos->y, pos->z + sz * along}};
                StandTile *there = tile;
                // Tests the chosen point itself and leaves its floor tile in there, which the
                // volume and floor height checks need.
                if (!camDeathLine(&there, from, at.x, at.z, ignoreprop, nullptr) || !there) continue;
                if (stanTestVolume(&there, at.x, at.z, c, CAM_DEATH_CDTYPES, 0.0f, 1.0f) == STAN_COLLISION_FOUND)
                    continue;
                f32 floor = stanGetPositionYValue(there, at.x, at.z);
                // The eye ends up between one collision radius and 185 units above the floor at
                // that point.
                f32 y = floor + c + camRand01() * (CAM_DEATH_EYE_TOP - c);
                // Rejects points whose floor lies far above or below the subject, which the flat
                // line test does not measure.
                if (fabsf(y - pos->y) >= CAM_DEATH_HEIGHT_LIMIT) continue;
                g_DeathCamEyePos = {{at.x, y, at.z}};
                return 1;
            }
        }
    }
    return 0;
}
