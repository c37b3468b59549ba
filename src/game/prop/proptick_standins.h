// What the prop ticks and the object tick ask of code not written yet: the
// characters' background work, the autogun's beam, the alarm and
// sound-slot updates, the alarm switch, doors, cameras, autoguns,
// vehicles, flight, damage and the tank. Each is weak (the real code replaces
// it) and notes its call for tests; none changes the world.
#pragma once

#include "console/gbi.h"
#include "console/os.h"
#include "game/model/gamemath.h"
#include "game/prop/prop.h"

// The unarmed item, credited with a landing knock.
#ifndef ITEM_UNARMED
#define ITEM_UNARMED 1
#endif

void chrlvAllChrTick(void);
void autogunAdvanceBeam(PropRecord *prop);
void handle_alarm_gas_timer_calldamage(void);
void loop_set_sound_effect_all_slots(void);
// A weapon prop's walk-over test: the object's own (pickup.h).
s32 weaponTickPlayer(PropRecord *prop);
// Use tests: 0 stops the search (g_InteractProp set when usable).
s32 doorTestForInteract(PropRecord *prop);
s32 propdoorInteract(PropRecord *prop);
// Puts a reappearing object back in its rooms.
void setupUpdateObjectRoomPosition(struct ObjectRecord *obj);
void objModelFreeVertexCopies(struct ObjectRecord *obj);
// Frees the object's model and record state (the prop is left to the caller).
void objFree(struct ObjectRecord *obj, s32 freeprop, s32 regen);
void objApplyDamage(struct ObjectRecord *obj, f32 points, const coord3d *pos, s32 item, s32 player);
// One flight step of an object with a projectile; TICKOP_CHANGEDLIST when it
// stuck into another prop.
s32 objTickFlight(PropRecord *prop);
void doorTickFrame(PropRecord *prop);
void doorUpdateSounds(PropRecord *prop);
// A door's render matrices (matrix 0 of the generic kinds until doors exist).
void doorSetRenderMatrices(PropRecord *prop, Mtxf *mtx0);
void cctvTick(PropRecord *prop);
void autogunTickAim(PropRecord *prop);
void autogunTickFire(PropRecord *prop);
void cctvAutogunSetMatrices(PropRecord *prop);
void vehicleTick(PropRecord *prop);
void aircraftTick(PropRecord *prop);
void vehicleSetMatrices(PropRecord *prop);
// The current player's tank, or null.
struct ObjectRecord *get_ptr_for_players_tank(void);
// The current player rides the tank.
s32 currentPlayerInTank(void);
// The AI's player immunity (the player's damage code owns it).
extern s32 g_PlayerInvincible;
// The alarm: running or not, started (when not running) and stopped.
s32 alarmIsActive(void);
void alarmActivate(void);
void alarmDeactivate(void);
