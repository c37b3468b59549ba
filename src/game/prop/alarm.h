// The stage-wide alarm, the toxic gas leak and the countdown clock, advanced
// once a frame; dropping a dead player's inventory; and giving vertex-store
// room back by freeing a damaged object nobody sees.
#pragma once

#include "console/gbi.h"
#include "console/os.h"
#include "game/model/gamemath.h"

struct ALSoundState;

// Ticks the alarm sounds once started.
#define ALARM_RUN_TICKS 1800
#define ALARM3_SFX 163
#define COUGH_SFX 98
#define GAS_HISS_SFX 102
// Gas: ticks between cough checks, the thickness that makes the player cough
// and the one from which each cough hurts, and what a cough costs.
#define GAS_COUGH_INTERVAL 225
#define GAS_COUGH_FROM 600.0f
#define GAS_HURT_FROM 1800.0f
#define GAS_COUGH_DAMAGE 0.125f
// The hiss's distance falloff.
#define GAS_HISS_NEAR 5000.0f
#define GAS_HISS_FAR 6000.0f
// The clock's hide bits: hidden at every stage start, and by an exploding
// plastique.
#define CLOCK_HIDDEN_START 0x1
#ifndef CLOCK_HIDDEN_PLASTIQUE
#define CLOCK_HIDDEN_PLASTIQUE 0x2
#endif

extern s32 alarm_timer;
extern struct ALSoundState *ptr_alarm_sfx;
extern s32 activate_gas_sound_timer;
extern f32 toxic_gas_sound_timer;
extern f32 gasTimeToFullOpacity;
extern s32 gasDoesDamageFlag;
extern coord3d gasLeakSource;
extern f32 gasLeakTimer;
extern struct ALSoundState *ptr_gas_sound;
extern s32 gasCoughTime;
extern f32 clock_time;
extern s32 clock_enable;
extern s32 clock_drawn_flag;

void alarmActivate(void);
void alarmDeactivate(void);
void deactivate_alarm_sound_effect(void);
s32 alarmIsActive(void);

void init_trigger_toxic_gas_effect(const coord3d *source);
s32 check_if_toxic_gas_activated(void);
void check_deactivate_gas_sound(void);
void handle_gas_damage(void);

void countdownTimerSetVisible(s32 bits, s32 clear);
s32 is_clock_drawn_onscreen(void);
void countdownTimerSetValue(f32 ticks);
f32 countdownTimerGetValue(void);
void countdownTimerSetRunning(s32 running);
s32 countdownTimerIsRunning(void);
s32 if_enabled_reset_clock(void);
// The clock's eight characters for a value in ticks: "MM:SS:hh".
void countdownTimerFormat(f32 ticks, char out[9]);
Gfx *countdownTimerRender(Gfx *gdl);

void handle_alarm_gas_timer_calldamage(void);
// The per-stage reset: everything off, the clock hidden.
void alarmGasClockReset(void);
// The stage-end clean-up: the alarm and the gas hiss stop.
void cleanupAlarms(void);

void drop_inventory(void);
void objFreeOffscreenForVertices(void);

// Proximity mines against the guards the background AI moves off screen
// (weaponobj.cpp).
void check_guard_detonate_proxmine(void);
