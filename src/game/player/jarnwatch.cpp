// The solo pause as the wrist watch: the state machine, its pitch, model and
// zoom transitions, the watch button's request handler and the sound stop
// while the game is frozen.
#include "game/player/jarnwatch.h"

#include "deb.h"
#include "game/core/frametiming.h"
#include "game/core/viewport.h"
#include "game/files/savefile.h"
#include "game/level/lvl.h"
#include "game/model/anim.h"
#include "game/model/animtable.h"
#include "game/model/modelinst.h"
#include "game/player/jarndamage.h"
#include "game/player/hud.h"
#include "game/player/jarnfade.h"
#include "game/player/jarnintro.h"
#include "game/player/movedata.h"
#include "game/player/player.h"
#include "game/player/tank.h"
#include "game/prop/alarm.h"
#include "game/prop/prop.h"
#include "game/prop/setupfile.h"
#include "port_console.h"
#include "port_settings.h"
#include "romdata.h"
#include "snd.h"

#include <math.h>
#include <string.h>

#define WATCH_PI 3.1415927f
// Pitch transition: full rate up to 60 degrees, half rate beyond.
#define WATCH_TILT_FULL_RATE 60.0f
// Least durations in ticks of the tilt down and of the tilt back. With both views almost level a
// plain distance would give a near-instant move, so a 5 degree tilt still takes 30 ticks down or
// 60 back.
#define WATCH_TILT_MIN_DOWN 30.0f
#define WATCH_TILT_MIN_BACK 60.0f
// The model starts to rise once fewer than this many ticks of the tilt are left, so the two
// movements overlap.
#define WATCH_TILT_RAISE_LEFT 30.0f
#define WATCH_SPEEDVERTA_MAX 0.7f
// Model raise and lowering.
#define WATCH_RAISE_TICKS 40.0f
#define WATCH_RAISE_AFTER_TILT 10.0f
#define WATCH_LOWER_TICKS 40.0f
// Hands lowering before the tilt: with two-handed items and without.
#define WATCH_HANDS_TICKS_TWO 35
#define WATCH_HANDS_TICKS_ONE 17
// Zoom rates: degrees per tick of the sniper-style zoom and of the watch's.
#define WATCH_ZOOM_PLAIN 15.0f / 30.0f
// Multiplied by a span in degrees, a rate gives ticks: the full 54.1 degrees take 45 ticks here
// and 27.05 at the plain rate.
#define WATCH_ZOOM_WATCH 45.0f / 54.1f
#define WATCH_ZOOM_SPAN 54.1f
// Hide reasons of the sight, the ammo counter and the clock while the watch
// is up; bit 0 of the top-message and HUD-message hides.
#define WATCH_HIDE_SIGHT 8
#define WATCH_HIDE_AMMO 4
#define WATCH_HIDE_CLOCK 4
#define WATCH_HIDE_MESSAGES 1
// The backdrop rectangles on the watch face.
#define WATCH_BACKDROP_COUNT 5
#define WATCH_BACKDROP_STEP 125
#define WATCH_BACKDROP_W 100
#define WATCH_BACKDROP_H 20
#define WATCH_BACKDROP_XOFF (-299)
#define WATCH_BACKDROP_ZOFF 310
#define WATCH_STATIC_W 920
#define WATCH_STATIC_H 20
#define WATCH_STATIC_XOFF (-460)
// Display lists of the watch are built here before they are copied into the
// player's buffers.
#define WATCH_SCRATCH_CMDS 256
// A state step may pass on to the next state in the same frame; no chain is
// longer than the states.
#define WATCH_CHAIN_MAX 14

// Common time scale of the tilt, the watch model and the watch zoom. The fast pause setting pins
// it to the cap; otherwise it is the value that each opening from the closed state scales up.
static f32 watchSpeed(void) { return portFastPause() ? WATCH_SPEED_MAX : watch_transition_time; }

// A requested close still counts as open, because the watch fills the view until the zoom out
// begins.
static bool watchOpen(s32 state) { return state == WATCH_STATE_OPEN || state == WATCH_STATE_CLOSE_REQUESTED; }

// --- Pitch transition --------------------------------------------------------------------------

void jarnviewInitPauseTransition(void) {
    player *p = g_CurrentPlayer;
    p->pause_starting_angle = p->vv_verta;
    p->pause_transition_time = 0.0f;
    p->pause_state = 0;
}

// Only restarts the clock and sets the direction. The two end pitches come from
// jarnviewSetupPauseTransition, which has to run first and also yields the duration.
void jarnviewStartPauseTransition(f32 duration) {
    player *p = g_CurrentPlayer;
    p->pause_transition_time = 0.0f;
    p->pause_state = 1;
    p->pause_transition_duration = duration;
}

void jarnviewStartUnpauseTransition(f32 duration) {
    player *p = g_CurrentPlayer;
    p->pause_transition_time = 0.0f;
    p->pause_state = 2;
    p->pause_transition_duration = duration;
}

// States 1 and 2 are tilting down and tilting back; 3 is resting at the watch pitch and 0 is no
// pause tilt at all.
s32 jarnViewIsPauseTransitioning(void) {
    const player *p = g_CurrentPlayer;
    return p && (p->pause_state == 1 || p->pause_state == 2);
}

// Linear progress towards the watch, not the eased pitch: 15 ticks into a 60 tick tilt back gives
// 1 - 0.25 = 0.75. A zero duration counts as already finished instead of being divided by.
f32 jarnViewGetPauseTransitionFrac(void) {
    const player *p = g_CurrentPlayer;
    if (!p) return 0.0f;
    const f32 d = p->pause_transition_duration;
    switch (p->pause_state) {
    case 1: return d > 0.0f ? p->pause_transition_time / d : 1.0f;
    case 2: return d > 0.0f ? 1.0f - p->pause_transition_time / d : 0.0f;
    case 3: return 1.0f;
    default: return 0.0f;
    }
}

// Starts from the present pitch, so a tilt can be reversed at any point without a jump. The result
// is the suggested duration in ticks: 40 degrees give 40, while 90 degrees give 60 + 30 * 0.5 =
// 75.
f32 jarnviewSetupPauseTransition(s32 topause) {
    player *p = g_CurrentPlayer;
    p->pause_saved_verta = p->vv_verta;
    p->pause_target_verta = topause ? WATCH_TILT_PITCH : p->pause_starting_angle;
    const f32 d = fabsf(p->pause_saved_verta - p->pause_target_verta);
    return d < WATCH_TILT_FULL_RATE ? d : WATCH_TILT_FULL_RATE + (d - WATCH_TILT_FULL_RATE) * 0.5f;
}

// Brings an angle into the range from -180 up to but not including 180: 270 becomes -90 and 180
// becomes -180.
static f32 watchWrapPitch(f32 a) {
    a = fmodf(a, 360.0f);
    if (a < -180.0f) a += 360.0f;
    if (a >= 180.0f) a -= 360.0f;
    return a;
}

// Advances the tilt by one frame along a cosine ease, slow at both ends and halfway at half time.
// It also runs while the watch is closed, when it leaves the pitch alone and only clears the
// vertical sway speed.
void jarnviewUpdatePauseTransition(void) {
    player *p = g_CurrentPlayer;
    const f32 before = p->vv_verta;
    const f32 ticks = g_GlobalTimerDelta;
    const bool running = p->pause_state == 1 || p->pause_state == 2;
    if (running) {
        p->pause_transition_time += watchSpeed() * ticks;
        const f32 from = p->pause_saved_verta, to = p->pause_target_verta;
        // On the last step the target is written exactly instead of through the cosine. A zero
        // duration also lands in the other branch, so the division below never sees it.
        if (p->pause_transition_time < p->pause_transition_duration) {
            const f32 s = (1.0f - cosf(WATCH_PI * p->pause_transition_time / p->pause_transition_duration)) * 0.5f;
            p->vv_verta = from + (to - from) * s;
        } else {
            p->vv_verta = to;
            // A finished tilt down rests in 3, a finished tilt back in 0. The state machine waits
            // for these values before it zooms in or closes.
            p->pause_state = p->pause_state == 1 ? 3 : 0;
        }
        p->vv_verta = watchWrapPitch(p->vv_verta);
    }
    // The weapon sway sees the tilt.
    if (ticks >= 1.0f) {
        f32 change = 0.0f;
        if (running) {
            // The difference is taken the short way round, since wrapping may have jumped: from
            // 179 to -179 is -358, which becomes 2 degrees. Over 2 ticks that gives 2 / 4 = 0.5,
            // inside the limit of 0.7.
            change = fmodf(p->vv_verta - before, 360.0f);
            if (change <= -180.0f) change += 360.0f;
            if (change > 180.0f) change -= 360.0f;
            change /= 2.0f * ticks;
            if (change > WATCH_SPEEDVERTA_MAX) change = WATCH_SPEEDVERTA_MAX;
            if (change < -WATCH_SPEEDVERTA_MAX) change = -WATCH_SPEEDVERTA_MAX;
        }
        p->speedverta = change;
    }
}

// --- Zoom ----------------------------------------------------------------------------------------

static bool watchZoomRunning(const player *p) { return p->zoomintime < p->zoomintimemax; }

// Starts from the field of view shown now, so a new zoom can replace a running one smoothly. A
// time of zero counts as not running, and the next update then snaps straight to the final value.
void trigger_watch_zoom(f32 final, f32 time) {
    player *p = g_CurrentPlayer;
    p->zoominfovyold = p->zoominfovy;
    p->zoominfovynew = final;
    p->zoomintime = 0.0f;
    p->zoomintimemax = time;
}

// While a zoom runs this is the value it is heading for, not the one on screen.
f32 jarnviewGetWatchZoomFovy(void) {
    const player *p = g_CurrentPlayer;
    return watchZoomRunning(p) ? p->zoominfovynew : p->zoominfovy;
}

s32 check_watch_page_transistion_running(void) { return g_CurrentPlayer && watchZoomRunning(g_CurrentPlayer); }

void jarnviewTriggerWatchZoom(f32 fovy) {
    player *p = g_CurrentPlayer;
    // A caller may ask for the same view every tick; restarting the clock each time would stretch
    // the zoom.
    if (fovy == p->zoominfovynew) return;
    trigger_watch_zoom(fovy, fabsf(fovy - p->zoominfovy) * WATCH_ZOOM_PLAIN);
}

// The rate factor of the default field of view: the watch zoom covers the
// span from the default to the watch's view in the same time whatever the
// default.
static f32 watchZoomFactor(f32 def) {
    const f32 span = def - WATCH_FOVY;
    // With a default 30 degrees above the watch's view the factor is 54.1 / 30, and the whole span
    // takes 54.1 / 30 * 30 * 45 / 54.1 = 45 ticks. Spans below one degree use the plain constant,
    // so the divisor is never zero or negative.
    return span < 1.0f ? WATCH_ZOOM_SPAN : WATCH_ZOOM_SPAN / span;
}

void jarnviewTriggerWatchZoomDefault(void) {
    player *p = g_CurrentPlayer;
    const f32 def = portFovDefault();
    if (def == p->zoominfovynew) return;
    trigger_watch_zoom(def, watchZoomFactor(def) * fabsf(def - p->zoominfovy) * WATCH_ZOOM_PLAIN);
}

// Called on every step of the zoom in state, not just the first. Each call restarts from the
// current view with a time proportional to what remains, so the speed stays even. Once the view
// has arrived the time is zero, and that is how the state sees the end.
void jarnviewZoomToWatchOnOpen(void) {
    player *p = g_CurrentPlayer;
    const f32 def = portFovDefault();
    trigger_watch_zoom(WATCH_FOVY, watchZoomFactor(def) * fabsf(WATCH_FOVY - p->zoominfovy) * WATCH_ZOOM_WATCH);
}

void jarnviewZoomFromWatchOnExit(void) {
    player *p = g_CurrentPlayer;
    const f32 def = portFovDefault();
    trigger_watch_zoom(def, watchZoomFactor(def) * fabsf(def - p->zoominfovy) * WATCH_ZOOM_WATCH);
}

// Drives every zoom started through trigger_watch_zoom, with the watch closed as well, and passes
// the result on to the player and the viewport each frame.
void jarnviewUpdateWatchZoomIn(void) {
    player *p = g_CurrentPlayer;
    if (!p) return;
    if (watchZoomRunning(p)) {
        const s32 state = p->watch_animation_state;
        // With the watch closed, smooth mode counts fractional tick time and the other mode whole
        // ticks. An open watch zooms at the plain rate, and the opening and closing states follow
        // the watch speed.
        if (state == WATCH_STATE_CLOSED && portSmoothOn()) {
            p->zoomintime += g_GlobalTimerDelta * watch_transition_time;
        } else {
            const f32 factor = state == WATCH_STATE_CLOSED ? watch_transition_time : watchOpen(state) ? 1.0f
                                                                                                      : watchSpeed();
            p->zoomintime += (f32)speedgraphframes * factor;
        }
        if (p->zoomintime > p->zoomintimemax) p->zoomintime = p->zoomintimemax;
        // The divisor is above zero here, because a running zoom has a time below its maximum.
        // After the clamp the zoom no longer counts as running, and the line after this block sets
        // the exact final value.
        p->zoominfovy = p->zoominfovyold + (p->zoominfovynew - p->zoominfovyold) * p->zoomintime / p->zoomintimemax;
    }
    if (!watchZoomRunning(p)) p->zoominfovy = p->zoominfovynew;
    set_cur_player_fovy(p->zoominfovy);
    viSetFovY(p->zoominfovy);
}

// --- The watch model ------------------------------------------------------------------------------

static Model *watchModel(const player *p) { return (Model *)p->something_with_watch_object_instance; }

// Length is the number of ticks that the full travel of WATCH_MODEL_FRAMES takes at speed 1. The
// counter is not reset, so a rise that follows an unfinished lowering carries on from the current
// frame.
void jarnviewSetPauseWatchRelated(f32 length) {
    player *p = g_CurrentPlayer;
    p->pause_watch_related = length;
    p->pause_watch_related_scaled = WATCH_MODEL_FRAMES / length;
    p->step_in_view_watch_animation = WATCH_MODEL_RISING;
}

// Unlike the rise, lowering sets the counter to the top frame before it counts down.
void jarnviewSetPauseWatchRelatedAlt(f32 length) {
    player *p = g_CurrentPlayer;
    p->pause_watch_related = length;
    p->pause_watch_related_scaled = WATCH_MODEL_FRAMES / length;
    p->pause_animation_counter = WATCH_MODEL_FRAMES;
    p->step_in_view_watch_animation = WATCH_MODEL_LOWERING;
}

void jarnviewStepWatchAnimation(void) {
    player *p = g_CurrentPlayer;
    // Frames to move in this update: elapsed ticks times the watch speed times frames per tick.
    const f32 step = watchSpeed() * g_GlobalTimerDelta * p->pause_watch_related_scaled;
    if (p->step_in_view_watch_animation == WATCH_MODEL_RISING) {
        p->pause_animation_counter += step;
        if (p->pause_animation_counter >= WATCH_MODEL_FRAMES) {
            p->pause_animation_counter = WATCH_MODEL_FRAMES;
            p->step_in_view_watch_animation = WATCH_MODEL_UP;
        }
    } else if (p->step_in_view_watch_animation == WATCH_MODEL_LOWERING) {
        p->pause_animation_counter -= step;
        if (p->pause_animation_counter <= 0.0f) {
            p->pause_animation_counter = 0.0f;
            p->step_in_view_watch_animation = WATCH_MODEL_DOWN;
        }
    }
    // The model may be missing or have no animation yet. The counter moves on regardless, so the
    // state machine can finish without a model.
    Model *m = watchModel(p);
    if (m && m->anim) modelSetAnimFrame2(m, p->pause_animation_counter, p->pause_animation_counter);
}

f32 jarnviewWatchAnimationRelated(void) {
    const player *p = g_CurrentPlayer;
    if (!p) return 0.0f;
    switch (p->watch_animation_state) {
    // The 45 is the length in ticks of a full watch zoom. The maximum is the time left, as it is
    // set anew on each step: 20 ticks left with none elapsed gives 25 / 45, about 0.56.
    case WATCH_STATE_ZOOM_IN: return (45.0f - p->zoomintimemax + p->zoomintime) / 45.0f;
    case WATCH_STATE_OPEN:
    case WATCH_STATE_CLOSE_REQUESTED: return 1.0f;
    case WATCH_STATE_ZOOM_OUT: return (p->zoomintimemax - p->zoomintime) / 45.0f;
    default: return 0.0f;
    }
}

f32 jarnviewGetPauseAnimationPercent(void) {
    const player *p = g_CurrentPlayer;
    if (!p) return 0.0f;
    switch (p->step_in_view_watch_animation) {
    case WATCH_MODEL_RISING:
    case WATCH_MODEL_LOWERING: return p->pause_animation_counter / WATCH_MODEL_FRAMES;
    case WATCH_MODEL_UP: return 1.0f;
    default: return 0.0f;
    }
}

// Frames in which the watch was doing anything (QV_WATCHDBG's first figure).
static s32 sWatchDbgFrames;
s32 portWatchDbgFrames(void) { return sWatchDbgFrames; }

s32 portWatchDbgModelState(void) { return g_CurrentPlayer ? g_CurrentPlayer->step_in_view_watch_animation : 0; }
f32 portWatchDbgModelFrame(void) { return g_CurrentPlayer ? g_CurrentPlayer->pause_animation_counter : 0.0f; }

// --- Accessors -----------------------------------------------------------------------------------

void set_JARNdata_outside_watch_menu_flag(s32 v) { g_CurrentPlayer->outside_watch_menu = v; }
s32 get_JARNdata_outside_watch_menu_flag(void) { return g_CurrentPlayer->outside_watch_menu; }
void set_open_close_solo_watch_menu_to1(void) {
    if (g_CurrentPlayer) g_CurrentPlayer->open_close_solo_watch_menu = 1;
}
f32 portPauseBoxProgress(void) { return g_portPauseBoxEased; }
f32 portClassicPillarsProgress(void) { return g_portClassicPillarsEased; }

// The watch menu's pacing is the pause box's half-rate field, so menu
// animations and held repeats step once per console frame of tick time.
s32 portWatchMenuField(void) { return g_portMenuField; }
void portWatchMenuFieldSet(s32 field) { g_portMenuField = field; }

bool portWatchMenuUp(void) { return g_CurrentPlayer && watchOpen(g_CurrentPlayer->watch_animation_state); }

// --- The watch button ----------------------------------------------------------------------------

// Copies a list built in scratch into a record's buffer when it fits; a list
// that does not fit is logged and replaced by an empty list, never written
// past the buffer.
static void watchStoreList(Gfx *dst, u32 room, const Gfx *scratch, const Gfx *end, const char *what) {
    // An end command at the tail of the scratch list is not counted, since one is always written
    // after the copy. Ten commands with the end included copy nine and add one, so ten slots are
    // needed.
    u32 n = (u32)(end - scratch);
    if (n > 0 && scratch[n - 1].w0 == 0xB8000000u) n--; // the end is written below
    if (n + 1 <= room && n < WATCH_SCRATCH_CMDS) {
        memcpy(dst, scratch, n * sizeof(Gfx));
        dst[n] = {0xB8000000u, 0};
        return;
    }
    portConLogf("qv: watch: the %s list needs %u commands, the buffer holds %u - left empty\n", what, n + 1, room);
    dst[0] = {0xB8000000u, 0};
}

// The watch's armour and health gauges, green backdrop and static band.
static void watchBuildDisplays(player *p) {
    static Gfx scratch[WATCH_SCRATCH_CMDS * 2];
    Vertex *armour = p->armor_display_values[0].vtx, *health = p->health_display_values[0].vtx;
    hudMakeDamageSegments(armour, DAMAGE_WATCH_SEGMENTS, 1, p->jarnarmour);
    // The builder in the argument list fills scratch and returns its end before watchStoreList
    // starts to read it.
    watchStoreList(p->watch_body_armor_bar_gdl, sizeof p->watch_body_armor_bar_gdl / sizeof(Gfx), scratch,
                   buildGaugeBarDL(scratch, armour, DAMAGE_WATCH_SEGMENTS), "armour gauge");
    hudMakeDamageSegments(health, DAMAGE_WATCH_SEGMENTS, -1, p->jarnhealth);
    watchStoreList(p->watch_health_bar_gdl, sizeof p->watch_health_bar_gdl / sizeof(Gfx), scratch,
                   buildGaugeBarDL(scratch, health, DAMAGE_WATCH_SEGMENTS), "health gauge");
    Gfx *g = scratch;
    for (s32 i = 0; i < WATCH_BACKDROP_COUNT; i++) {
        Vertex *v = p->buffer_for_watch_greenbackdrop_vertices[i].vtx;
        setup_watch_rectangles(v, WATCH_BACKDROP_STEP * i, 0, WATCH_BACKDROP_W, WATCH_BACKDROP_H,
                               WATCH_BACKDROP_XOFF, WATCH_BACKDROP_ZOFF);
        g = draw_watch_rectangle(g, v);
    }
    watchStoreList(p->buffer_for_watch_greenbackdrop_DL, sizeof p->buffer_for_watch_greenbackdrop_DL / sizeof(Gfx),
                   scratch, g, "watch backdrop");
    Vertex *v = p->buffer_for_watch_static_vertices[0].vtx;
    setup_watch_rectangles(v, 0, 0, WATCH_STATIC_W, WATCH_STATIC_H, WATCH_STATIC_XOFF, 0);
    watchStoreList(p->buffer_for_watch_static_DL, sizeof p->buffer_for_watch_static_DL / sizeof(Gfx), scratch,
                   draw_watch_rectangle(scratch, v), "watch band");
}

// For changes made outside the tick's own loop. The step count starts at 0 because the next tick
// raises it to 1 before stepping, and 1 is what marks a state's first step.
static void watchEnter(player *p, s32 state) {
    p->watch_animation_state = state;
    p->watch_pause_time = 0;
    p->timer_1C4 = 0;
}

// A hand whose model slot has settled.
static bool watchHandIdle(s32 h) { return Gun_hand_without_item(h) != 0; }

static bool watchLeftSwitching(const player *p) {
    const s32 st = p->hands[GUNLEFT].weapon_action_state;
    return st >= GUN_ANIM_STATE_SWITCH_LOWER && st <= GUN_ANIM_STATE_SWITCH_RAISE;
}

// Reverses the sequence from wherever it stands: each opening state goes to its matching closing
// state and the other way round. With closeonly set, a closed or closing watch is left as it is,
// while an opening or open one is still sent back.
void trigger_solo_watch_menu(s32 closeonly) {
    player *p = g_CurrentPlayer;
    if (!p) return;
    switch (p->watch_animation_state) {
    case WATCH_STATE_CLOSED:
        if (closeonly) return;
        watch_transition_time *= WATCH_SPEED_GROWTH;
        if (watch_transition_time > WATCH_SPEED_MAX) watch_transition_time = WATCH_SPEED_MAX;
        // Lowering starts at once only if both hands have settled and the left is not switching
        // weapons; otherwise the request waits.
        watchEnter(p, watchHandIdle(GUNRIGHT) && watchHandIdle(GUNLEFT) && !watchLeftSwitching(p)
                          ? WATCH_STATE_LOWER_WEAPONS
                          : WATCH_STATE_WAIT_HANDS);
        jarnviewInitPauseTransition();
        jarnviewTriggerWatchZoomDefault();
        watchBuildDisplays(p);
        init_watch_on_open();
        return;
    case WATCH_STATE_LOWER_WEAPONS: watchEnter(p, WATCH_STATE_ABORT_LOWERING); return;
    case WATCH_STATE_TILT_DOWN: watchEnter(p, WATCH_STATE_ABORT_TILT); return;
    case WATCH_STATE_RAISE: watchEnter(p, WATCH_STATE_LOWER_WATCH); return;
    case WATCH_STATE_ZOOM_IN: watchEnter(p, WATCH_STATE_ZOOM_OUT); return;
    case WATCH_STATE_OPEN:
        deleteCurrentSelectedFolder();
        missionstate_leave_watch();
        watchEnter(p, WATCH_STATE_CLOSE_REQUESTED);
        p->open_close_solo_watch_menu = 0;
        return;
    case WATCH_STATE_ZOOM_OUT:
    case WATCH_STATE_LOWER_WATCH:
    case WATCH_STATE_WEAPONS_BACK:
        if (closeonly) return;
        // The model and view take over from where they are. The opening pitch and the gauges are
        // kept from the first opening, so only the menu is set up again.
        watchEnter(p, p->watch_animation_state == WATCH_STATE_ZOOM_OUT    ? WATCH_STATE_ZOOM_IN
                      : p->watch_animation_state == WATCH_STATE_LOWER_WATCH ? WATCH_STATE_RAISE
                                                                            : WATCH_STATE_REOPEN);
        init_watch_on_open();
        return;
    case WATCH_STATE_ABORT_LOWERING:
    case WATCH_STATE_ABORT_TILT:
        if (!closeonly) watchEnter(p, WATCH_STATE_LOWER_WEAPONS);
        return;
    case WATCH_STATE_REOPEN: watchEnter(p, WATCH_STATE_WEAPONS_BACK); return;
    // Nothing has been moved or swapped yet while waiting for the hands, so the request is simply
    // dropped.
    case WATCH_STATE_WAIT_HANDS: p->watch_animation_state = WATCH_STATE_CLOSED; return;
    default: return;
    }
}

// --- The state machine ---------------------------------------------------------------------------

// Two-handed: the right hand holds the detonator or the watch laser.
static bool watchTwoHanded(const player *p) {
    const s32 w = p->hands[GUNRIGHT].weaponnum;
    return w == ITEM_TRIGGER || w == ITEM_WATCHLASER;
}

static bool watchShows(s32 h, s32 item) { return get_item_in_hand_or_watch_menu(h) == item; }

// The hands show their weapons again (the right only two-handed).
static bool watchHandsBack(const player *p, bool two) {
    for (s32 h = GUNRIGHT; h <= GUNLEFT; h++) {
        if (h == GUNRIGHT && !two) continue;
        if (!watchShows(h, p->hands[h].weaponnum) || !watchHandIdle(h)) return false;
    }
    return true;
}

static void watchHudHidden(bool hide) {
    jarnviewHideHudItems(WATCH_HIDE_SIGHT, WATCH_HIDE_AMMO, WATCH_HIDE_CLOCK, WATCH_HIDE_MESSAGES, hide);
}

// Tilts down to the watch (at least 30 ticks) or back (at least 60).
static void watchStartTilt(bool down) {
    const f32 d = jarnviewSetupPauseTransition(down ? 1 : 0);
    const f32 least = down ? WATCH_TILT_MIN_DOWN : WATCH_TILT_MIN_BACK;
    if (down) jarnviewStartPauseTransition(d > least ? d : least);
    else jarnviewStartUnpauseTransition(d > least ? d : least);
}

// One step of the current state; the state it passes to in this same frame,
// or -1 when it stays (or was left for the next frame).
static s32 watchStep(player *p, bool two) {
    // The step count is in calls, not ticks, so actions tied to it happen once however long a
    // frame was.
    const bool first = p->watch_pause_time == 1;
    switch (p->watch_animation_state) {
    case WATCH_STATE_LOWER_WEAPONS: {
        if (first) draw_item_in_hand(GUNLEFT, ITEM_SUIT_LF_HAND);
        // The right hand is asked one step after the left.
        if (p->watch_pause_time == 2 && two) draw_item_in_hand(GUNRIGHT, ITEM_UNARMED);
        // All conditions must hold: the swapped items are shown, the hands are at rest and the
        // minimum ticks since entering the state have passed.
        const s32 need = two ? WATCH_HANDS_TICKS_TWO : WATCH_HANDS_TICKS_ONE;
        if (watchShows(GUNLEFT, ITEM_SUIT_LF_HAND) && watchHandIdle(GUNLEFT) &&
            (!two || (watchShows(GUNRIGHT, ITEM_UNARMED) && watchHandIdle(GUNRIGHT))) && p->timer_1C4 >= need)
            return WATCH_STATE_TILT_DOWN;
        return -1;
    }
    case WATCH_STATE_TILT_DOWN:
        if (first) {
            watchHudHidden(true);
            // A tilt already going down is kept. One that was on its way back after an abort is
            // restarted downwards from the present pitch.
            if (p->pause_state != 1) watchStartTilt(true);
        }
        if (p->pause_state != 1 || p->pause_transition_duration - p->pause_transition_time < WATCH_TILT_RAISE_LEFT) {
            jarnviewInitWatchModel();
            return WATCH_STATE_RAISE;
        }
        return -1;
    case WATCH_STATE_RAISE:
        p->pausing_flag = 1;
        if (first) {
            if (p->pause_state != 1) watchStartTilt(true);
            // The rise should end about 10 ticks after the tilt and last at least 40. With 25
            // ticks of tilt left, 35 is raised to 40; on a reopening with 75 left it takes 85.
            const f32 left = p->pause_transition_duration - p->pause_transition_time + WATCH_RAISE_AFTER_TILT;
            jarnviewSetPauseWatchRelated(left > WATCH_RAISE_TICKS ? left : WATCH_RAISE_TICKS);
        }
        if ((p->step_in_view_watch_animation == WATCH_MODEL_UP || p->step_in_view_watch_animation == WATCH_MODEL_DOWN) &&
            (p->pause_state == 0 || p->pause_state == 3))
            return WATCH_STATE_ZOOM_IN;
        return -1;
    case WATCH_STATE_ZOOM_IN:
        p->pausing_flag = 1;
        // The sound is armed again only when a zoom in or out completes, so toggling in the middle
        // of a zoom does not repeat it.
        if (first && p->watchsoundarmed) {
            sndPlaySfx(g_sfxBankPtr, WATCH_SFX_OPEN, nullptr);
            p->watchsoundarmed = 0;
        }
        jarnviewZoomToWatchOnOpen();
        if (!watchZoomRunning(p)) {
            p->watchsoundarmed = 1;
            missionstate_enter_watch();
            return WATCH_STATE_OPEN;
        }
        return -1;
    case WATCH_STATE_OPEN: p->pausing_flag = 1; return -1;
    case WATCH_STATE_CLOSE_REQUESTED:
        p->pausing_flag = 1;
        // The close request is held until its third step before the sound plays and the zoom out
        // begins.
        if (p->watch_pause_time == 3) {
            sndPlaySfx(g_sfxBankPtr, WATCH_SFX_CLOSE, nullptr);
            return WATCH_STATE_ZOOM_OUT;
        }
        return -1;
    case WATCH_STATE_ZOOM_OUT:
        p->pausing_flag = 1;
        if (first) {
            // Started once, unlike the zoom in, and then left to run out in
            // jarnviewUpdateWatchZoomIn.
            jarnviewZoomFromWatchOnExit();
            if (two) draw_item_in_hand(GUNRIGHT, ITEM_UNARMED);
            else gunRestoreHandItem(GUNRIGHT);
        }
        if (!watchZoomRunning(p)) {
            p->watchsoundarmed = 1;
            return WATCH_STATE_LOWER_WATCH;
        }
        return -1;
    case WATCH_STATE_LOWER_WATCH:
        p->pausing_flag = 1;
        if (first) {
            watchStartTilt(false);
            jarnviewSetPauseWatchRelatedAlt(WATCH_LOWER_TICKS);
        }
        // Only the model has to be down here; the tilt back may still be running and is waited for
        // in the next state.
        return p->step_in_view_watch_animation == WATCH_MODEL_DOWN ? WATCH_STATE_WEAPONS_BACK : -1;
    case WATCH_STATE_WEAPONS_BACK:
        // A request another one overrode (a dying player's hands are told to
        // switch to nothing every tick) is made again once the hand rests,
        // so the watch never waits for a weapon that is not coming.
        for (s32 h = GUNRIGHT; h <= GUNLEFT; h++) {
            if (h == GUNRIGHT && !two) continue;
            const hand &hd = p->hands[h];
            const bool resting = hd.weapon_action_state == GUN_ANIM_STATE_IDLE && hd.weapon_current_animation == 0;
            if (!watchShows(h, hd.weaponnum) && watchHandIdle(h) && (first || resting))
                draw_item_in_hand(h, hd.weaponnum);
        }
        // A dead player's hands take no more requests: the watch does not
        // wait for them.
        if (p->pause_state == 0 && (p->jarndead || watchHandsBack(p, two))) {
            gunRestoreHandItem(GUNLEFT);
            if (two) gunRestoreHandItem(GUNRIGHT);
            watchHudHidden(false);
            return WATCH_STATE_CLOSED;
        }
        return -1;
    case WATCH_STATE_ABORT_LOWERING:
    case WATCH_STATE_ABORT_TILT: {
        if (first && p->watch_animation_state == WATCH_STATE_ABORT_TILT) watchStartTilt(false);
        for (s32 h = GUNRIGHT; h <= GUNLEFT; h++) {
            if (h == GUNRIGHT && !two) continue;
            // The swap already under way has to finish first: each hand must have put its weapon
            // away and settled before the weapons are asked for again.
            if (watchShows(h, p->hands[h].weaponnum) || !watchHandIdle(h)) return -1;
        }
        return WATCH_STATE_WEAPONS_BACK;
    }
    // The weapons were on their way back when the player asked again, so they finish arriving
    // before they are lowered anew.
    case WATCH_STATE_REOPEN: return watchHandsBack(p, two) ? WATCH_STATE_LOWER_WEAPONS : -1;
    case WATCH_STATE_WAIT_HANDS:
        if (watchHandIdle(GUNRIGHT) && watchHandIdle(GUNLEFT) && !watchLeftSwitching(p))
            watchEnter(p, WATCH_STATE_LOWER_WEAPONS);
        return -1;
    default: return -1;
    }
}

// The state machine runs first and the tilt, model and zoom advance after it, so a movement
// started in this tick already makes progress in it. The states see the results one tick later.
void jarnviewWatchAnimationTick(void) {
    player *p = g_CurrentPlayer;
    if (!p) return;
    const bool two = watchTwoHanded(p);
    p->timer_1C4 += speedgraphframes;
    // Cleared each tick and raised again by the states from the rise to the lowering of the watch.
    // If several states pass in one tick, a flag raised by an earlier one stands.
    p->pausing_flag = 0;
    p->watch_pause_time++;
    for (s32 i = 0; i < WATCH_CHAIN_MAX; i++) {
        const s32 next = watchStep(p, two);
        if (next < 0) break;
        p->watch_animation_state = next;
        // The loop does not raise the count itself, so a state entered here starts at 1 and takes
        // its first step in the same tick.
        p->watch_pause_time = 1;
        p->timer_1C4 = 0;
        if (next == WATCH_STATE_CLOSED) break;
    }
    if (p->watch_animation_state != WATCH_STATE_CLOSED) sWatchDbgFrames++;
    jarnviewUpdatePauseTransition();
    jarnviewStepWatchAnimation();
    jarnviewUpdateWatchZoomIn();
    // Tested after the loop, so the menu already reads input in the tick in which the watch opens.
    // A requested close keeps the controls locked but no longer feeds the menu.
    if (p->watch_animation_state == WATCH_STATE_OPEN) {
        lvlSetControlsLockedFlag(1);
        watch_menu_input_tick();
    } else {
        lvlSetControlsLockedFlag(p->watch_animation_state == WATCH_STATE_CLOSE_REQUESTED ? 1 : 0);
    }
}

static void watchStopIfPlaying(ALSoundState *s) {
    if (s && sndGetPlayingState(s)) sndDeactivate(s);
}

// The world's own loops: the alarm, the gas, the tank's two and the engine
// of every vehicle and aircraft on the active list.
void jarnviewStopWorldSoundsForPause(void) {
    watchStopIfPlaying(ptr_alarm_sfx);
    watchStopIfPlaying(ptr_gas_sound);
    for (ALSoundState *s : g_TankSfxState) watchStopIfPlaying(s);
    s32 guard = 0;
    // The guard limits the walk to as many props as the pool can hold.
    for (PropRecord *prop = g_ActivePropsHead; prop && guard < PROP_POOL_SIZE; prop = prop->next, guard++) {
        if (prop->type != PROP_TYPE_OBJ || !prop->obj) continue;
        if (prop->obj->header.type == PROPDEF_VEHICHLE)
            watchStopIfPlaying((ALSoundState *)((VehichleRecord *)prop->obj)->Sound);
        else if (prop->obj->header.type == PROPDEF_AIRCRAFT)
            watchStopIfPlaying((ALSoundState *)((AircraftRecord *)prop->obj)->Sound);
    }
}

// Stops the sounds held by the player's hands, then the world's loops. Handles are only
// deactivated here, not cleared.
void jarnviewPlayerStopAudioForPause(void) {
    player *p = g_CurrentPlayer;
    if (!p) return;
    for (hand &h : p->hands) {
        if (h.audioHandle && sndGetPlayingState(h.audioHandle)) sndDeactivate(h.audioHandle);
    }
    jarnviewStopWorldSoundsForPause();
}
