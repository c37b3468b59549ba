// Object creation from the setup: each object record the stage keeps is put
// into the world at its pad, on its character or inside its container.
#pragma once

#include "game/prop/setupfile.h"

// Objects of the current load left out because no floor tile lies under
// their pad, counted up to 32 (it limits their log lines).
extern s32 g_PortNotPositioned;
#define SETUP_NOT_POSITIONED_MAX 32

void domakedefaultobj(s32 stage, ObjectRecord *obj, s32 index);
void setupDoor(s32 stage, DoorRecord *door, s32 index);
void setupCctv(s32 stage, ObjectRecord *cctv, s32 index);
void setupAutogun(s32 stage, ObjectRecord *autogun, s32 index);
void setupSingleMonitor(s32 stage, MonitorObjRecord *monitor, s32 index);
void setupMultiMonitor(s32 stage, MultiMonitorObjRecord *monitor, s32 index);
void setupHat(s32 stage, ObjectRecord *hat, s32 index);
void weaponAssignToHome(s32 stage, WeaponObjRecord *weapon, s32 index);

// The centre of a bound pad's box in world space.
void boundpadGetCentre(const BoundPadRecord *pad, coord3d *out);
// Each weapon of a dual pair records the other and its item.
void propweaponSetDual(WeaponObjRecord *left, WeaponObjRecord *right);
// The object's destruction level is 0.
s32 objIsHealthy(const ObjectRecord *obj);

// Until the prop pool creates props: called for every object the creation
// would place now (the record, its index, the operation's name), so tests
// can see what the loader handed over and give it a prop.
typedef void (*SetupCreateHook)(ObjectRecord *obj, s32 index, const char *op);
extern SetupCreateHook g_SetupCreateHook;
