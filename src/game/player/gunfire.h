// Firing: the crosshair and the gun's aim point, the shot ray with the
// weapon's spread, the gun's placement and release each frame, tank shells
// and rockets, the ejected cartridge cases; and the thrown objects (grenades,
// knives, mines, gadgets, the key item, launcher rounds and the loaded
// rocket). The hand state machine decides the tick a hand releases; what
// follows from it is here.
#pragma once

#include "console/gbi.h"
#include "console/os.h"
#include "game/model/gamemath.h"

struct ModelFileHeader;
struct ObjectRecord;
struct PropRecord;
struct StandTile;
struct Projectile;

// Tank shell speed, units per tick.
#define GUN_TANKSHELL_SPEED 66.666664f
// The rocket's thrust factor.
#define GUN_ROCKET_THRUST 1.111111f
// Casing gravity, units per tick squared.
#define GUN_CASING_GRAVITY 0.2777778f
// Sound of a case landing.
#define GUN_CASING_LAND_SOUND 122
// Gun, flash and case model scale.
#define GUN_MODEL_SCALE 0.1f

// --- Crosshair and gun aim ----------------------------------------------------------
// Moves the crosshair and the gun's aim toward the target (aim range about
// -0.65..0.65) with the two dampings.
void caclulate_gun_crosshair_position_rotation(f32 x, f32 y, f32 crossdamp, f32 aimdamp);
// The same with the crosshair damping speed and the gun damping the larger of
// speed and the right-hand weapon's aim-lock speed.
void gunUpdateCrosshairAtSpeed(f32 x, f32 y, f32 speed);
// The same with the right-hand weapon's crosshair and aim-lock speeds.
void gunUpdateCrosshairForWeapon(f32 x, f32 y);
// Each hand's aim point: the camera-space point with the hand's slide added to x.
void gunSetAimPoint(const coord3d *point);
// The crosshair's screen position.
void get_bullet_angle(f32 *x, f32 *y);
// The unit camera-space direction through the crosshair (its origin is the
// camera, (0, 0, 0)); declared in gun.h: gunGetCrosshairRay(dir).
// The shot ray of a hand's weapon with its spread (camera space).
void bullet_path_from_screen_center(coord3d *origin, coord3d *dir, s32 hand);
// Both hands' tracer end point.
void gunSetTracerTarget(const coord3d *pos);

// --- Per frame ----------------------------------------------------------------------
// gunUpdateAndFire for the right hand, then the left.
void gunUpdateAndFireBothHands(void);
// A hand's placement, parts, flash and, on its firing tick, the release.
void gunUpdateAndFire(s32 hand);
// The release of a hand on its firing tick: the case, then the item's
// projectile (throws, launcher rounds, rockets).
void gunReleaseHand(s32 hand);
// Fires a tank shell or, for the rocket launcher, a rocket.
void gunFireTankShell(s32 hand);

// --- Cartridge cases ----------------------------------------------------------------
// Takes the first free case slot (header, place and orientation from the
// matrix, motion cleared); null when all are in use.
struct CasingRecord *casingCreate(struct ModelFileHeader *header, const Mtxf *mtx);
// Ejects a case from the hand's gun (single player, items naming a case model).
void gunEjectCasing(s32 hand);
// Moves every case (level tick).
void update_bullet_casings(void);
// Draws every case.
void gunRenderCasings(Gfx **gdl);
// Frees every case and the landing sound's slot (stage start).
void gunResetCasings(void);

// --- Thrown objects -----------------------------------------------------------------
// gunInitProjectileObject (player.h) puts the object in the world at pos
// and makes it a flying projectile; the projectile, or null when it got none.
// Launches the object from the current player (with the blocked-path
// fallback); nothing when the object has no prop.
void gunInitProjectileFromPlayer(struct ObjectRecord *obj, const coord3d *pos, const Mtxf *mtx,
                                 const coord3d *velocity, const Mtxf *spin);
void generate_player_thrown_grenade(s32 hand);
void generate_player_thrown_knife(s32 hand);
// Mines, gadgets and the key item.
void generate_player_thrown_object(s32 hand);
// A grenade-launcher round (also the flare pistol and the piton gun).
void gunSpawnGLGrenade(s32 hand);
// The rocket loaded in the launcher (magazine refill).
void currentPlayerCreateRocket(s32 hand);
// Places the loaded rocket at the muzzle (every frame).
void gunUpdateAttachedRocket(s32 hand);

// Forgets the switches read once (tests).
void gunfireTestResetSwitches(void);
