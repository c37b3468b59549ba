// The solo pause as the wrist watch: the watch state machine that lowers the
// weapons, tilts the view, raises the watch model and zooms onto it (and runs
// it all back), its three timed transitions (pitch, model animation, field
// of view), the watch button's request handler and the sound stop while the
// game is frozen.
#pragma once

#include "console/os.h"

// Watch states (watch_animation_state).
#define WATCH_STATE_CLOSED 0
#define WATCH_STATE_LOWER_WEAPONS 1
#define WATCH_STATE_TILT_DOWN 2
#define WATCH_STATE_RAISE 3
#define WATCH_STATE_ZOOM_IN 4
#define WATCH_STATE_OPEN 5
#define WATCH_STATE_ZOOM_OUT 6
#define WATCH_STATE_LOWER_WATCH 7
#define WATCH_STATE_WEAPONS_BACK 8
#define WATCH_STATE_ABORT_LOWERING 9
#define WATCH_STATE_ABORT_TILT 10
#define WATCH_STATE_REOPEN 11
#define WATCH_STATE_CLOSE_REQUESTED 12
#define WATCH_STATE_WAIT_HANDS 13

// Watch model animation states (step_in_view_watch_animation).
#define WATCH_MODEL_DOWN 0
#define WATCH_MODEL_RISING 1
#define WATCH_MODEL_LOWERING 2
#define WATCH_MODEL_UP 3
// The model's frames run 0-20.
#define WATCH_MODEL_FRAMES 20.0f
// The watch animation's byte offset in the animation table.
#define WATCH_ANIM_OFFSET 17096

// The transition speed factor: its start value, growth per opening and cap.
#define WATCH_SPEED_START 0.9090909f
#define WATCH_SPEED_GROWTH 1.1f
#define WATCH_SPEED_MAX 1.7f
// The pitch the view tilts down to, and the field of view of the open watch.
#define WATCH_TILT_PITCH -40.0f
#define WATCH_FOVY 5.9f
// Sounds of the opening and closing watch.
#define WATCH_SFX_OPEN 237
#define WATCH_SFX_CLOSE 238

// Pitch transition.
void jarnviewInitPauseTransition(void);
void jarnviewStartPauseTransition(f32 duration);
void jarnviewStartUnpauseTransition(f32 duration);
s32 jarnViewIsPauseTransitioning(void);
f32 jarnViewGetPauseTransitionFrac(void);
f32 jarnviewSetupPauseTransition(s32 topause);
void jarnviewUpdatePauseTransition(void);
// Field-of-view zoom.
void trigger_watch_zoom(f32 final, f32 time);
f32 jarnviewGetWatchZoomFovy(void);
s32 check_watch_page_transistion_running(void);
void jarnviewTriggerWatchZoom(f32 fovy);
void jarnviewTriggerWatchZoomDefault(void);
void jarnviewZoomToWatchOnOpen(void);
void jarnviewZoomFromWatchOnExit(void);
void jarnviewUpdateWatchZoomIn(void);
// Watch model.
void jarnviewInitWatchModel(void);
void jarnviewSetPauseWatchRelated(f32 length);
void jarnviewSetPauseWatchRelatedAlt(f32 length);
void jarnviewStepWatchAnimation(void);
f32 jarnviewWatchAnimationRelated(void);
f32 jarnviewGetPauseAnimationPercent(void);
// The menu's flags.
void set_JARNdata_outside_watch_menu_flag(s32 v);
s32 get_JARNdata_outside_watch_menu_flag(void);
void set_open_close_solo_watch_menu_to1(void);
f32 portPauseBoxProgress(void);
f32 portClassicPillarsProgress(void);
// The watch button (closeonly 0) or the death's close-only request (1).
void trigger_solo_watch_menu(s32 closeonly);
// The per-frame state step while a watch state is set.
void jarnviewWatchAnimationTick(void);
void jarnviewPlayerStopAudioForPause(void);
// The watch's state and model frame for the debug line.
s32 portWatchDbgModelState(void);
f32 portWatchDbgModelFrame(void);
// Forgets the watch model instances and the refusal already logged (tests).

// What the watch asks of the menus and the music (watchmenu_input.cpp,
// musicmission.cpp): the watch menu and the mission music's watch
// state; and the stop of the world's sounds while paused.
void init_watch_on_open(void);
void watch_menu_input_tick(void);
void missionstate_enter_watch(void);
void missionstate_leave_watch(void);
void jarnviewStopWorldSoundsForPause(void);
