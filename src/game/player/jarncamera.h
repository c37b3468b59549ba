// The stage's camera modes: the per-tick view step of each local player, the
// camera-mode state machine (intro overview, fade, swirl around the body,
// first person, death cameras, end cameras, the multiplayer start spiral and
// the fade to the title), the movement step outside first person, the swirl
// spline, the death camera's eye search and the status-bar message queue's
// timer.
#pragma once

#include "game/model/gamemath.h"
#include "game/player/player.h"

struct StandTile;
struct PadRecord;
struct CutsceneRecord;

typedef enum CAMERAMODE {
    CAMERAMODE_NONE = 0,
    CAMERAMODE_INTRO = 1,
    CAMERAMODE_FADESWIRL = 2,
    CAMERAMODE_SWIRL = 3,
    CAMERAMODE_FP = 4,
    CAMERAMODE_DEATH_CAM_SP = 5,
    CAMERAMODE_DEATH_CAM_MP = 6,
    CAMERAMODE_POSEND = 7,
    CAMERAMODE_FP_NOINPUT = 8,
    CAMERAMODE_MP = 9,
    // CAMERAMODE_FADE_TO_TITLE (10) is in player.h: a demo's end uses it.
} CAMERAMODE;

// An overview camera of the stage intro, converted in place by the intro
// section's walk (the file's words become floats and text pointers).
typedef struct IntroCameraRecord {
    s32 kind;
    coord3d coords;  // the eye
    f32 unk10;       // yaw, radians
    f32 unk14;       // pitch, radians
    s32 unk18;       // pad of the camera's tile
    const char *lang1c, *lang20; // captions (the second may be null)
    struct IntroCameraRecord *prev;
} IntroCameraRecord;

// A swirl point, converted in place (16.16 values become floats).
typedef struct IntroSwirlRecord {
    s32 kind;
    s32 bitflags;
    coord3d offsetfromJarn;
    f32 scale;
    f32 duration;  // ticks of the segment that starts here
    s32 pad;       // pad of the camera's tile while the segment runs, -1 none
} IntroSwirlRecord;
#define SWIRL_FLAG_END 1
#define SWIRL_FLAG_TURN 2
#define SWIRL_FLAG_LOOK 4

// A row of the body's intro animations.
typedef struct IntroAnimRow {
    s32 anim;  // offset in the animation table
    f32 startframe, endframe, speed;
} IntroAnimRow;
#define STAGE_INTRO_ANIM_ROWS 9
extern const IntroAnimRow stage_intro_anim_table[STAGE_INTRO_ANIM_ROWS];

// --- Camera state ------------------------------------------------------------------
extern s32 g_CameraMode;
extern s32 g_CameraAfterCinema;
extern f32 camera_transition_timer;
extern s32 camera_mode;  // death-camera cycle counter
extern s32 camera_fade_active;
extern s32 intro_camera_index;
extern IntroCameraRecord *ptr_random06cam_entry;
extern IntroSwirlRecord *g_IntroSwirl;
extern s32 g_IntroAnimationIndex;
extern s32 stop_time_flag;
extern s32 is_timer_active;
extern s32 s_PortIntroSkipArmed;
extern u16 s_PortIntroSkipMask;
extern s32 s_PortIntroSkipPort;
extern u32 s_PortIntroStartCount;
extern s32 s_PortSwirlAiFields;
extern f32 g_MpSwirlDistance, g_MpSwirlForwardSpeed, g_MpSwirlAngleDegrees, g_MpSwirlRotateSpeed;
extern PropRecord *g_DeathCamTarget;
extern coord3d g_DeathCamEyePos;
extern struct PadRecord *g_CameraLookAtJarnPad;
extern struct CutsceneRecord *gJarnViewCutscene;
extern s32 g_CutsceneCamLookMode;
extern s32 g_OrbitCamPad;
extern f32 g_OrbitCamAngle, g_OrbitCamSpeed, g_OrbitCamDistance, g_OrbitCamHeight, g_OrbitCamLookHeight;
extern s32 credits_state;
extern s32 g_portSkipHintFields;
extern s32 g_portCreditsSkipParade;
// The high-resolution frame-buffer switch and its reverse.
extern s32 cameraFrameCounter1, cameraFrameCounter2;

// --- Operations ----------------------------------------------------------------------
// g_CameraMode (jarnviewGetCameraMode, jarnviewSetCameraMode: player.h).
void jarnviewAdvanceCameraMode(void);
void jarnviewFrozenMoveJarn(s8 stick_x, s8 stick_y, u16 buttons, u16 oldbuttons);
void jarnviewFrozenCameraTick(u16 buttons, u16 oldbuttons, coord3d *eye, coord3d *lookat, coord3d *up,
                              struct StandTile **tile, coord3d *walkstart);
// Finds an eye for the death camera looking at target (result 1, the eye in
// g_DeathCamEyePos) or fails (0).
s32 pickDeathCameraAngles(PropRecord *target, coord3d *pos, PropRecord *ignoreprop, coord3d *from,
                          struct StandTile *tile, f32 distance);
void jarnviewCalcIntroSwirlCamera(s32 index, f32 time, coord3d *eye, coord3d *lookat);
// Empties the bottom message queue and gives the bottom box its small font
// again.
void jarnviewResetIntroCameraMessageDialogs(void);
void jarnviewIntroCameraTextTick(void);
// The bottom box's font (font, glyph table): the overview's captions use it.
void setFontTables(struct TextFont *second, struct TextGlyph *first);
// The swirl's point count (points before the end record); 0 without a swirl.
s32 jarnviewSwirlPointCount(void);
// Clears the camera state, the switches read once and the title requests
// (tests).
// The camera's globals as a stage starts them: no mode, no cinema, no
// transition or fade, the first intro camera, no swirl, the timer running.
void jarncameraResetStageFields(void);
void jarncameraTestReset(void);
// Stage requests the view step made (tests): the title and the return.
extern s32 g_CameraTitleRequests;

// --- Services of the fades, messages, lives and body code this file calls ----------
// (jarnfade.h, jarnlife.h, jarnpause.h); the fades' own: the body fully shown
// again.
void currentPlayerResetToDefaultChrFade(void);
// The tank blows up when its rider dies.
extern s32 g_ExplodeTankOnDeathFlag;
