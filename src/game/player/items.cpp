// The static item tables and their accessors.
#include "game/player/items.h"

#include "game/core/frametiming.h"
#include "game/menu/lang.h"
#include "game/model/modeltypes.h"
#include "game/player/ammo.h"
#include "game/player/gundraw.h"
#include "game/player/gunmodels_table.h"
#include "game/player/player.h"
#include "game/player/watchmodels.h"

#include <array>
#include <stddef.h>
#include <stdio.h>

// The casing models' header records (their contents come from the files).
ModelFileHeader g_CasingHeaders[CASING_MODEL_COUNT];

// Each item's first-person model header record. A gun file carries no
// header of its own, so these static records give its skeleton and its
// switch, matrix and texture counts (the loader fills the rest of the hand's
// copy): the gun files whose layout is known, and the bare hand with the
// watch and the pad. Built at compile time, so every look-up, the first
// included, finds them in place.
typedef std::array<ModelFileHeader, ITEM_IDS_MAX> ItemHeaderTable;

// Builds the header for one of the two models whose counts come from constants instead of from the
// gun file table. Counts arrive as s32 and are narrowed to 16 bits, so a constant above 32767
// would change its value without a word from the explicit cast.
static constexpr ModelFileHeader itemsWatchHeader(s32 switches, s32 matrices) {
    // The empty braces zero every field, so the skeleton stays null and the texture count 0 unless
    // a line below sets them. The compile-time build also depends on this, since the record is
    // copied whole and may not hold unset values.
    ModelFileHeader h{};
    h.numSwitches = (s16)switches;
    h.numMatrices = (s16)matrices;
    // Of the records built here, only those made by this helper get a radius; the ones filled from
    // the gun file table keep 0.
    h.BoundingVolumeRadius = WATCH_MODELS_RADIUS;
    return h;
}

// Fills the table in three steps whose order matters: counts from the file rows, then skeleton
// pointers added to those records, then two whole records put in place. An item that no step
// touches keeps a zeroed header.
static constexpr ItemHeaderTable itemsStaticHeaders(void) {
    ItemHeaderTable t{};
    // row.item is the index into the table. Because the table is built during compilation, a row
    // with an id outside it stops the build instead of writing past the end. If two rows name the
    // same item, the counts of the later row stay.
    for (const GunModelFileRowTc &row : kGunModelFilesTc) {
        ModelFileHeader &h = t[row.item];
        h.numSwitches = (s16)row.numSwitches;
        h.numMatrices = (s16)row.numMatrices;
        // Only the presence of a texture is kept, not its number: texnum 0 gives a count of 0, and
        // texnum 5 or 500 gives a count of 1.
        h.numtextures = (s16)(row.texnum ? 1 : 0);
    }
    // The revolver-type guns share one skeleton, the kf7 has its own: the
    // drawing moves their cylinder and hammer, or shows the third flash.
    t[ITEM_RUGER].Skeleton = &skeleton_gun_revolver;
    // Only the pointer is written here, so the switch, matrix and texture counts taken from the
    // file rows survive. These lines must therefore stay after the loop and must not become
    // whole-record assignments.
    t[ITEM_GRENADELAUNCH].Skeleton = &skeleton_gun_revolver;
    t[ITEM_AK47].Skeleton = &skeleton_gun_kf7;
    // This assignment and the next replace the entire record, unlike the skeleton lines above.
    // Anything a file row had set for these two ids is dropped, including its texture count, which
    // goes back to 0.
    t[ITEM_SUIT_LF_HAND] = itemsWatchHeader(WATCH_HAND_MODEL_SWITCHES, WATCH_HAND_MODEL_MATRICES);
    t[ITEM_JOYPAD] = itemsWatchHeader(WATCH_PAD_MODEL_SWITCHES, WATCH_PAD_MODEL_MATRICES);
    return t;
}

// The constinit makes the build fail if the table can't be computed at compile time, so no
// start-up code of another source can see it half filled. It isn't const: gitem_structs hands out
// pointers to these very records, and a write through one changes the header for every later
// look-up. An item without known counts still has a non-null pointer here, to a zeroed record, so
// non-null doesn't mean that the counts are known.
static constinit ItemHeaderTable sItemHeaders = itemsStaticHeaders();

// --- Weapon statistics ------------------------------------------------------------------
// Fields in order: flash; pos x, y, z; play x, y, z; ammo type; magazine;
// automatic rate; single rate; shoot-through; sound rate; sound; casing;
// damage; inaccuracy; zoom; crosshair speed; aim-lock speed; sway; recoil
// bytes; recoil back, up, bolt; loudness min, max; noise increase, linear
// decay, scaled decay; force; behaviour bits.
const WeaponStats token_stats = {1.0f, 11.0f, -41.8f, -33.0f, 3.0f, 3.0f, 8.5f, AMMO_TOKEN, 0, 255, 0, 1, 0, 0, nullptr, 1.0f, 0.0f, 0.0f, 0.8f, 0.85f, 1.0f, {{-1,0,0,0}}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 2.0f, 4.0f, 0.0f, 0x82182};
// Row of ITEM_GRENADEROUND. It differs from default_weaponstats in two fields only: the ammo type,
// and the noise increase of 2 where the defaults have 0.
const WeaponStats null2_stats = {1.0f, 0.0f, 0.0f, 0.0f, 3.0f, 3.0f, 8.5f, AMMO_GRENADEROUND, 0, 255, 0, 1, 0, 0, nullptr, 1.0f, 0.0f, 0.0f, 0.8f, 0.9f, 1.0f, {{-1,0,0,0}}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 2.0f, 4.0f, 0.0f, 0x110};
// Row of ITEM_ROCKETROUND, equal to null2_stats but for the ammo type. It names the same ammo type
// as rocketlaunch_stats, so both draw on one count.
const WeaponStats null1_stats = {1.0f, 0.0f, 0.0f, 0.0f, 3.0f, 3.0f, 8.5f, AMMO_ROCKETS, 0, 255, 0, 1, 0, 0, nullptr, 1.0f, 0.0f, 0.0f, 0.8f, 0.9f, 1.0f, {{-1,0,0,0}}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 2.0f, 4.0f, 0.0f, 0x110};
// With AMMO_NONE and a magazine of 0, this row has no ammo count to look up. Its behaviour bits,
// 0x110, are those of default_weaponstats.
const WeaponStats joypad_stats = {1.0f, 0.0f, 0.0f, 0.0f, 3.0f, 3.0f, 8.5f, AMMO_NONE, 0, 255, 0, 1, 0, 0, nullptr, 1.0f, 0.0f, 0.0f, 0.8f, 0.9f, 1.0f, {{-1,0,0,0}}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 2.0f, 4.0f, 0.0f, 0x110};
// Holds the same values as joypad_stats, but as an object of its own, so a change to one doesn't
// reach the other.
const WeaponStats Csuit_lf_handz_stats = {1.0f, 0.0f, 0.0f, 0.0f, 3.0f, 3.0f, 8.5f, AMMO_NONE, 0, 255, 0, 1, 0, 0, nullptr, 1.0f, 0.0f, 0.0f, 0.8f, 0.9f, 1.0f, {{-1,0,0,0}}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 2.0f, 4.0f, 0.0f, 0x110};
// The zoom of 20 is what gunGetZoomStat returns for the camera. The single rate of -1 is shared
// only with the watch magnet and the trigger; the other rows have 0 or more, so code that reads
// this field must allow for a negative value.
const WeaponStats camera_stats = {1.0f, 11.0f, -41.8f, -33.0f, 3.0f, 3.0f, 8.5f, AMMO_NONE, 0, 255, -1, 1, 0, 244, nullptr, 1.0f, 0.0f, 20.0f, 0.8f, 0.85f, 1.0f, {{-1,0,0,0}}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0xa990};
const WeaponStats keldarothkey_stats = {1.0f, 11.0f, -41.8f, -33.0f, 3.0f, 3.0f, 8.5f, AMMO_QVKEY, 1, 255, 0, 1, 0, 0, nullptr, 1.0f, 0.0f, 0.0f, 0.8f, 0.85f, 1.0f, {{-1,0,0,0}}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 2.0f, 4.0f, 0.0f, 0x482982};
// The magnet is a watch item that does have ammo: a magazine of 10 of its own type. The four watch
// items after the laser in the item table that have no such row are marked as having no model and
// get the defaults instead.
const WeaponStats watchmagnetattract_stats = {1.0f, 11.0f, -41.8f, -33.0f, 3.0f, 3.0f, 8.5f, AMMO_WATCH_MAGNET, 10, 255, -1, 1, 0, 0, nullptr, 1.0f, 0.0f, 0.0f, 0.8f, 0.85f, 1.0f, {{-1,0,0,0}}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 4.0f, 0.0f, 0x602980};
// Equal to bug_stats in everything but the ammo type, so a change to how one is held or thrown
// usually belongs in both rows.
const WeaponStats microcamera_stats = {1.0f, 11.0f, -21.0f, -37.0f, 3.0f, 3.0f, 8.5f, AMMO_MICRO_CAMERA, 1, 255, 0, 1, 0, 0, nullptr, 1.0f, 0.0f, 0.0f, 0.8f, 0.85f, 1.0f, {{-1,0,0,0}}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 2.0f, 4.0f, 0.0f, 0x402982};
const WeaponStats bug_stats = {1.0f, 11.0f, -21.0f, -37.0f, 3.0f, 3.0f, 8.5f, AMMO_BUG, 1, 255, 0, 1, 0, 0, nullptr, 1.0f, 0.0f, 0.0f, 0.8f, 0.85f, 1.0f, {{-1,0,0,0}}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 2.0f, 4.0f, 0.0f, 0x402982};
// Shares its position, recoil and noise values with flarepistol_stats and grenadelaunch_stats.
// Against the grenade launcher it differs in ammo type, in a magazine of 1 instead of 6, and in
// the behaviour bits.
const WeaponStats pitongun_stats = {1.0f, 9.5f, -18.0f, -18.5f, 3.0f, 3.0f, 8.5f, AMMO_PITON, 1, 255, 20, 1, 0, 12, nullptr, 1.0f, 0.0f, 0.0f, 0.8f, 0.92f, 1.0f, {{-1,0,16,8}}, 10.5f, 15.0f, 0.0f, 2.0f, 20.0f, 2.0f, 2.0f, 4.0f, 0.0f, 0xaf1};
const WeaponStats flarepistol_stats = {1.0f, 9.5f, -18.0f, -18.5f, 3.0f, 3.0f, 8.5f, AMMO_FLARE, 1, 255, 20, 1, 0, 12, nullptr, 1.0f, 0.0f, 0.0f, 0.8f, 0.92f, 1.0f, {{-1,0,16,8}}, 10.5f, 15.0f, 0.0f, 2.0f, 20.0f, 2.0f, 2.0f, 4.0f, 0.0f, 0xaf1};
// Matches the three mine rows in all but the ammo type, behaviour bits included.
const WeaponStats plastique_stats = {1.0f, 11.0f, -21.0f, -37.0f, 3.0f, 3.0f, 8.5f, AMMO_PLASTIQUE, 1, 255, 6, 1, 0, 0, nullptr, 1.0f, 0.0f, 0.0f, 0.8f, 0.85f, 1.0f, {{0,0,0,0}}, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 2.0f, 2.0f, 4.0f, 0.0f, 0x422d82};
// Differs from plastique_stats in the ammo type and in one behaviour bit: 0x402d82 here against
// 0x422d82 there, which is bit 0x20000.
const WeaponStats bombcase_stats = {1.0f, 11.0f, -21.0f, -37.0f, 3.0f, 3.0f, 8.5f, AMMO_BOMBCASE, 1, 255, 6, 1, 0, 0, nullptr, 1.0f, 0.0f, 0.0f, 0.8f, 0.85f, 1.0f, {{0,0,0,0}}, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 2.0f, 2.0f, 4.0f, 0.0f, 0x402d82};
// Row of ITEM_TANKSHELLS, an item with neither header nor file name. Its no-model mark is still 0,
// and that is what lets get_ptr_item_statistics return this row and not the defaults.
const WeaponStats tank_stats = {1.0f, 8.0f, -19.2f, -11.5f, 3.0f, 3.0f, 8.5f, AMMO_TANK, 1, 255, 20, 1, 0, 11, nullptr, 1.0f, 0.0f, 0.0f, 0.8f, 0.92f, 1.0f, {{-1,120,0,120}}, 0.0f, 0.0f, 0.0f, 2.0f, 25.0f, 10.0f, 2.0f, 4.0f, 0.0f, 0x76781};
const WeaponStats taser_stats = {1.0f, 16.0f, -16.7f, -22.0f, 3.0f, 3.0f, 8.5f, AMMO_NONE, 0, 255, 0, 1, 0, 100, nullptr, 1.0f, 0.0f, 0.0f, 0.8f, 0.9f, 1.0f, {{-1,0,0,0}}, 0.0f, 0.0f, 0.0f, 2.0f, 10.0f, 2.0f, 2.0f, 4.0f, 0.0f, 0x620f70};
// The position is the same as in watchlaser_stats, so the two should be moved together. It has no
// ammo type and no magazine.
const WeaponStats trigger_stats = {1.0f, -2.0f, -21.5f, -19.0f, 3.0f, 3.0f, 8.5f, AMMO_NONE, 0, 255, -1, 1, 0, 0, nullptr, 1.0f, 0.0f, 0.0f, 0.8f, 0.85f, 1.0f, {{0,0,0,0}}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 2.0f, 4.0f, 0.0f, 0x890};
// The remote, proximity and timed mine rows are equal but for their ammo types. Each has a
// magazine of 1.
const WeaponStats remotemine_stats = {1.0f, 11.0f, -21.0f, -37.0f, 3.0f, 3.0f, 8.5f, AMMO_REMOTEMINE, 1, 255, 6, 1, 0, 0, nullptr, 1.0f, 0.0f, 0.0f, 0.8f, 0.85f, 1.0f, {{0,0,0,0}}, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 2.0f, 2.0f, 4.0f, 0.0f, 0x422d82};
const WeaponStats proximitymine_stats = {1.0f, 11.0f, -21.0f, -37.0f, 3.0f, 3.0f, 8.5f, AMMO_PROXMINE, 1, 255, 6, 1, 0, 0, nullptr, 1.0f, 0.0f, 0.0f, 0.8f, 0.85f, 1.0f, {{0,0,0,0}}, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 2.0f, 2.0f, 4.0f, 0.0f, 0x422d82};
const WeaponStats timedmine_stats = {1.0f, 11.0f, -21.0f, -37.0f, 3.0f, 3.0f, 8.5f, AMMO_TIMEDMINE, 1, 255, 6, 1, 0, 0, nullptr, 1.0f, 0.0f, 0.0f, 0.8f, 0.85f, 1.0f, {{0,0,0,0}}, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 2.0f, 2.0f, 4.0f, 0.0f, 0x422d82};
// Near the mine rows, but held lower (y of -41.8 against -21), with a single rate of 0 instead of
// 6 and a first recoil byte of -1 instead of 0.
const WeaponStats grenade_stats = {1.0f, 11.0f, -41.8f, -33.0f, 3.0f, 3.0f, 8.5f, AMMO_GRENADE, 1, 255, 0, 1, 0, 0, nullptr, 1.0f, 0.0f, 0.0f, 0.8f, 0.85f, 1.0f, {{-1,0,0,0}}, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 2.0f, 2.0f, 4.0f, 0.0f, 0x422982};
// The noise increase of 10 is shared with the tank row and is well above the 2 to 4 of the
// ordinary unsilenced guns. The sway is halved to 0.5, as for the m16.
const WeaponStats rocketlaunch_stats = {1.0f, 10.5f, -22.2f, -14.5f, 3.0f, 3.0f, 8.5f, AMMO_ROCKETS, 1, 255, 20, 1, 0, 0, nullptr, 1.0f, 0.0f, 0.0f, 0.8f, 0.92f, 0.5f, {{-1,0,0,0}}, 0.0f, 0.0f, 0.0f, 2.0f, 25.0f, 10.0f, 2.0f, 4.0f, 0.0f, 0x120ff1};
const WeaponStats grenadelaunch_stats = {1.0f, 9.5f, -18.0f, -18.5f, 3.0f, 3.0f, 8.5f, AMMO_GRENADEROUND, 6, 255, 20, 1, 0, 12, nullptr, 1.0f, 0.0f, 0.0f, 0.8f, 0.92f, 1.0f, {{-1,0,16,8}}, 10.5f, 15.0f, 0.0f, 2.0f, 20.0f, 2.0f, 2.0f, 4.0f, 0.0f, 0x120af1};
// The magazine of 1000 equals the first number of the AMMO_WATCH_LASER row in ammo_related. If one
// is changed, look at the other too.
const WeaponStats watchlaser_stats = {1.0f, -2.0f, -21.5f, -19.0f, 3.0f, 3.0f, 8.5f, AMMO_WATCH_LASER, 1000, 255, 0, 1, 0, 0, nullptr, 2.0f, 0.0f, 0.0f, 0.8f, 0.89f, 1.0f, {{-1,0,0,0}}, 0.0f, 0.0f, 0.0f, 1.0f, 4.0f, 0.2f, 1.0f, 4.0f, 0.0f, 0x600f91};
// AMMO_NONE means that no ammo count limits this gun: jarnwalkItemHasAmmo answers 1 without
// looking at the inventory, provided that the auto-switch bit is set.
const WeaponStats laser_stats = {1.0f, 11.0f, -19.5f, -28.0f, 3.0f, 3.0f, 8.5f, AMMO_NONE, 0, 255, 6, 2, 0, 228, nullptr, 2.0f, 0.0f, 0.0f, 0.8f, 0.89f, 1.0f, {{6,6,0,6}}, 0.0f, 0.0f, 0.0f, 2.0f, 16.0f, 2.0f, 2.0f, 4.0f, 2.0f, 0x170b99};
// A copy of wppk_stats with a single difference, damage 100 instead of 1. Handling changes to the
// plain gun need repeating here and in the silver row.
const WeaponStats goldwppk_stats = {1.0f, 11.0f, -20.8f, -33.5f, 3.0f, 3.0f, 8.5f, AMMO_9MM, 7, 255, 16, 1, 0, 107, &g_CasingHeaders[CASING_MODEL_CARTRIDGE], 100.0f, 1.0f, 0.0f, 0.8f, 0.85f, 1.0f, {{0,3,8,4}}, 3.0f, 10.0f, 30.0f, 1.0f, 12.0f, 2.0f, 2.0f, 4.0f, 0.0f, 0x170fb9};
// Against wppk_stats it changes two fields: objects shot through, 10 instead of 1, and damage, 2
// instead of 1.
const WeaponStats silverwppk_stats = {1.0f, 11.0f, -20.8f, -33.5f, 3.0f, 3.0f, 8.5f, AMMO_9MM, 7, 255, 16, 10, 0, 107, &g_CasingHeaders[CASING_MODEL_CARTRIDGE], 2.0f, 1.0f, 0.0f, 0.8f, 0.85f, 1.0f, {{0,3,8,4}}, 3.0f, 10.0f, 30.0f, 1.0f, 12.0f, 2.0f, 2.0f, 4.0f, 0.0f, 0x170fb9};
// Has the same damage of 100 as the gold gun but a magazine of 1, an ammo type of its own and no
// casing model.
const WeaponStats zalvengun_stats = {1.0f, 11.0f, -20.8f, -33.5f, 3.0f, 3.0f, 8.5f, AMMO_ZALVENGUN, 1, 255, 0, 1, 0, 117, nullptr, 100.0f, 0.0f, 0.0f, 0.8f, 0.85f, 1.0f, {{-1,0,8,4}}, 5.0f, 10.0f, 0.0f, 1.0f, 9.0f, 1.5f, 2.0f, 4.0f, 0.0f, 0x170f99};
// The casing is null although this is a cartridge gun, so code that ejects casings must accept a
// null pointer. Shots pass through up to the same count of objects as for the silver gun, 10, and
// the impact force of 6 is the largest in these rows.
const WeaponStats ruger_stats = {2.0f, 12.0f, -20.8f, -33.5f, 3.0f, 3.0f, 8.5f, AMMO_MAGNUM, 6, 255, 20, 10, 0, 111, nullptr, 2.0f, 0.0f, 0.0f, 0.8f, 0.86f, 1.0f, {{-1,0,16,8}}, 12.0f, 35.0f, 0.0f, 2.0f, 20.0f, 3.0f, 2.0f, 4.0f, 6.0f, 0x170fb9};
// Uses sound 46, the one the silenced guns also name, and has a loudness range of 0 to 7. The zoom
// is 15 and the sway a quarter of the usual 1.
const WeaponStats sniperrifle_stats = {6.0f, 11.0f, -20.7f, -31.5f, 3.0f, 3.0f, 8.5f, AMMO_RIFLE, 8, 255, 16, 1, 0, 46, &g_CasingHeaders[CASING_MODEL_CARTBLUE], 1.0f, 0.0f, 15.0f, 0.8f, 0.91f, 0.25f, {{0,0,0,0}}, 0.0f, 0.0f, 0.0f, 0.0f, 7.0f, 1.2f, 2.0f, 4.0f, 0.0f, 0x178a70};
// Compared with shotgun_stats it has more damage (0.6 against 0.4), a tighter spread (16 against
// 20) and no casing model.
const WeaponStats autoshot_stats = {4.0f, 12.0f, -24.1f, -19.0f, 3.0f, 3.0f, 8.5f, AMMO_SHOTGUN, 5, 255, 10, 1, 0, 116, nullptr, 0.6f, 16.0f, 0.0f, 0.8f, 0.9f, 1.0f, {{12,8,18,8}}, 4.5f, 3.0f, 0.0f, 2.0f, 20.0f, 3.0f, 2.0f, 4.0f, 5.0f, 0x170af9};
const WeaponStats shotgun_stats = {4.0f, 11.0f, -20.6f, -19.5f, 3.0f, 3.0f, 8.5f, AMMO_SHOTGUN, 5, 255, 10, 1, 0, 121, &g_CasingHeaders[CASING_MODEL_CARTSHELL], 0.4f, 20.0f, 0.0f, 0.8f, 0.9f, 1.0f, {{12,8,18,8}}, 9.0f, 10.0f, 0.0f, 2.0f, 25.0f, 4.0f, 2.0f, 4.0f, 5.0f, 0x170af9};
// The automatic rate of 2 is counted in ticks of the usual cadence;
// jarnwalkItemGetAutomaticFiringRate returns 4 for it when the game ticks once per video field.
// Store the undoubled value here.
const WeaponStats fnp90_stats = {4.0f, 12.5f, -25.3f, -32.5f, 3.0f, 8.0f, 15.0f, AMMO_9MM, 80, 2, 0, 3, 2, 253, &g_CasingHeaders[CASING_MODEL_CARTRIDGE], 1.8f, 6.0f, 0.0f, 0.8f, 0.87f, 1.0f, {{3,0,8,4}}, 3.5f, 2.0f, 0.0f, 2.0f, 20.0f, 2.0f, 2.0f, 4.0f, 4.0f, 0x171a78};
// Shares its behaviour bits, 0x171a7c, with the ak47. Both also have a zoom, 20 here and 30 there.
const WeaponStats m16_stats = {6.0f, 11.0f, -19.2f, -21.5f, 3.0f, 3.0f, 8.5f, AMMO_RIFLE, 30, 2, 0, 2, 5, 113, &g_CasingHeaders[CASING_MODEL_CARTBLUE], 1.4f, 6.0f, 20.0f, 0.8f, 0.91f, 0.5f, {{8,2,18,6}}, 5.0f, 2.0f, 0.0f, 2.0f, 20.0f, 2.0f, 2.0f, 4.0f, 4.0f, 0x171a7c};
const WeaponStats tovrin_stats = {2.0f, 11.0f, -21.9f, -35.0f, 3.0f, 8.0f, 15.0f, AMMO_9MM, 50, 3, 0, 1, 4, 109, &g_CasingHeaders[CASING_MODEL_CARTRIDGE], 1.4f, 12.0f, 0.0f, 0.8f, 0.89f, 1.0f, {{6,0,12,4}}, 4.5f, 2.0f, 0.0f, 2.0f, 20.0f, 2.0f, 2.0f, 4.0f, 0.0f, 0x171a79};
// The silenced twin of mp5k_stats. It differs in sound, inaccuracy (9 against 7), recoil back and
// up, loudness (0 to 7 against 2 to 20) and noise increase (1.2 against 2); position, rates,
// magazine and damage are equal.
const WeaponStats mp5ksil_stats = {2.0f, 11.0f, -26.4f, -35.0f, 3.0f, 8.0f, 15.0f, AMMO_9MM, 30, 3, 0, 1, 4, 46, &g_CasingHeaders[CASING_MODEL_CARTRIDGE], 1.0f, 9.0f, 0.0f, 0.8f, 0.89f, 1.0f, {{6,0,18,6}}, 3.5f, 2.0f, 0.0f, 0.0f, 7.0f, 1.2f, 2.0f, 4.0f, 0.0f, 0x171a79};
const WeaponStats mp5k_stats = {2.0f, 11.0f, -26.4f, -35.0f, 3.0f, 8.0f, 15.0f, AMMO_9MM, 30, 3, 0, 1, 4, 117, &g_CasingHeaders[CASING_MODEL_CARTRIDGE], 1.0f, 7.0f, 0.0f, 0.8f, 0.89f, 1.0f, {{6,0,18,6}}, 4.0f, 3.0f, 0.0f, 2.0f, 20.0f, 2.0f, 2.0f, 4.0f, 0.0f, 0x171a79};
const WeaponStats uzi_stats = {3.0f, 11.0f, -24.5f, -37.0f, 3.0f, 8.0f, 15.0f, AMMO_9MM, 32, 2, 0, 1, 4, 110, &g_CasingHeaders[CASING_MODEL_CARTRIDGE], 1.0f, 9.0f, 0.0f, 0.8f, 0.88f, 1.0f, {{6,0,18,6}}, 4.0f, 3.0f, 0.0f, 2.0f, 20.0f, 2.0f, 2.0f, 4.0f, 0.0f, 0x171b79};
// The only row with the CARTRIFLE casing, although it shares AMMO_RIFLE with the m16 and the
// sniper rifle. The casing model doesn't follow from the ammo type.
const WeaponStats ak47_stats = {2.0f, 11.0f, -19.0f, -16.0f, 3.0f, 3.0f, 8.5f, AMMO_RIFLE, 30, 3, 0, 1, 4, 109, &g_CasingHeaders[CASING_MODEL_CARTRIFLE], 1.0f, 10.0f, 30.0f, 0.8f, 0.91f, 1.0f, {{6,0,12,4}}, 4.5f, 2.0f, 0.0f, 2.0f, 20.0f, 2.0f, 2.0f, 4.0f, 3.0f, 0x171a7c};
// The sound rate of 11 is much longer than the automatic rate of 3, so the two must be read as
// separate intervals.
const WeaponStats skorpion_stats = {2.0f, 11.5f, -25.0f, -27.5f, 3.0f, 5.0f, 10.0f, AMMO_9MM, 20, 3, 0, 1, 11, 106, &g_CasingHeaders[CASING_MODEL_CARTRIDGE], 0.6f, 15.0f, 0.0f, 0.8f, 0.89f, 1.0f, {{6,0,0,0}}, 0.0f, 0.0f, 0.0f, 2.0f, 20.0f, 2.0f, 2.0f, 4.0f, 0.0f, 0x170b79};
// A bolt recoil of 60 is twice that of the wppk family, with the same magazine casing and single
// rate but more inaccuracy, 6 against 1.
const WeaponStats tt33_stats = {1.0f, 11.0f, -20.8f, -33.5f, 3.0f, 3.0f, 8.5f, AMMO_9MM, 8, 255, 16, 1, 0, 112, &g_CasingHeaders[CASING_MODEL_CARTRIDGE], 1.0f, 6.0f, 0.0f, 0.8f, 0.85f, 1.0f, {{0,3,8,4}}, 5.0f, 10.0f, 60.0f, 2.0f, 16.0f, 3.0f, 2.0f, 4.0f, 0.0f, 0x170fb9};
// The silenced form of wppk_stats: recoil back and up are halved (1.5 and 5 against 3 and 10),
// loudness runs from 0 to 5 instead of 1 to 12, and inaccuracy rises from 1 to 3. The bolt travel
// stays 30.
const WeaponStats wppksil_stats = {1.0f, 11.0f, -20.8f, -33.5f, 3.0f, 3.0f, 8.5f, AMMO_9MM, 7, 255, 16, 1, 0, 46, &g_CasingHeaders[CASING_MODEL_CARTRIDGE], 1.0f, 3.0f, 0.0f, 0.8f, 0.85f, 1.0f, {{0,3,8,4}}, 1.5f, 5.0f, 30.0f, 0.0f, 5.0f, 1.0f, 2.0f, 4.0f, 0.0f, 0x170fb9};
// The base of its family: the gold, silver and silenced rows repeat its position, ammo type,
// magazine of 7 and single rate of 16.
const WeaponStats wppk_stats = {1.0f, 11.0f, -20.8f, -33.5f, 3.0f, 3.0f, 8.5f, AMMO_9MM, 7, 255, 16, 1, 0, 107, &g_CasingHeaders[CASING_MODEL_CARTRIDGE], 1.0f, 1.0f, 0.0f, 0.8f, 0.85f, 1.0f, {{0,3,8,4}}, 3.0f, 10.0f, 30.0f, 1.0f, 12.0f, 2.0f, 2.0f, 4.0f, 0.0f, 0x170fb9};
// Thrown knives are counted as ammo, one to a magazine, while knife_stats has AMMO_NONE. The two
// rows also differ in impact force and behaviour bits, but hold the knife in the same place with
// the same damage.
const WeaponStats throwknife_stats = {1.0f, 14.0f, -24.8f, -34.0f, 3.0f, 3.0f, 8.5f, AMMO_KNIFE, 1, 255, 6, 1, 0, 0, nullptr, 3.0f, 0.0f, 0.0f, 0.8f, 0.85f, 1.0f, {{0,0,0,0}}, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 2.0f, 4.0f, 1.0f, 0x560d83};
const WeaponStats knife_stats = {1.0f, 14.0f, -24.8f, -34.0f, 3.0f, 3.0f, 8.5f, AMMO_NONE, 0, 255, 6, 1, 0, 0, nullptr, 3.0f, 0.0f, 0.0f, 0.8f, 0.85f, 1.0f, {{0,0,0,0}}, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 2.0f, 4.0f, 0.0f, 0x160d91};
// The fist keeps its own row even though the model look-ups below may replace ITEM_FIST by another
// item. The statistics look-up does no such replacement, so it gives these values for the fist.
const WeaponStats fist_stats = {1.0f, 11.0f, -50.0f, -33.0f, 3.0f, 3.0f, 8.5f, AMMO_NONE, 0, 255, 6, 1, 0, 0, nullptr, 2.0f, 0.0f, 0.0f, 0.8f, 0.85f, 1.0f, {{0,0,0,0}}, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 2.0f, 4.0f, 0.0f, 0x64d91};
// What get_ptr_item_statistics returns for an id outside the table, for an item marked as having
// no model and for a row without statistics. It must stay harmless and complete, since the
// accessors read from it without a check: damage 1, force 0, zoom 0, no ammo and a null casing.
const WeaponStats default_weaponstats = {1.0f, 0.0f, 0.0f, 0.0f, 3.0f, 3.0f, 8.5f, AMMO_NONE, 0, 255, 0, 1, 0, 0, nullptr, 1.0f, 0.0f, 0.0f, 0.8f, 0.9f, 1.0f, {{-1,0,0,0}}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 4.0f, 0.0f, 0x110};

// Lists the rows in the order in which they are defined above, which isn't item order, so an index
// here is not an item id. A new row must be added by hand; default_weaponstats is left out, so
// code that walks the list doesn't meet it.
const WeaponStats *const g_WeaponStatsRows[] = {
    &token_stats,
    &null2_stats,
    &null1_stats,
    &joypad_stats,
    &Csuit_lf_handz_stats,
    &camera_stats,
    &keldarothkey_stats,
    &watchmagnetattract_stats,
    &microcamera_stats,
    &bug_stats,
    &pitongun_stats,
    &flarepistol_stats,
    &plastique_stats,
    &bombcase_stats,
    &tank_stats,
    &taser_stats,
    &trigger_stats,
    &remotemine_stats,
    &proximitymine_stats,
    &timedmine_stats,
    &grenade_stats,
    &rocketlaunch_stats,
    &grenadelaunch_stats,
    &watchlaser_stats,
    &laser_stats,
    &goldwppk_stats,
    &silverwppk_stats,
    &zalvengun_stats,
    &ruger_stats,
    &sniperrifle_stats,
    &autoshot_stats,
    &shotgun_stats,
    &fnp90_stats,
    &m16_stats,
    &tovrin_stats,
    &mp5ksil_stats,
    &mp5k_stats,
    &uzi_stats,
    &ak47_stats,
    &skorpion_stats,
    &tt33_stats,
    &wppksil_stats,
    &wppk_stats,
    &throwknife_stats,
    &knife_stats,
    &fist_stats,
};
// Worked out from the array, so it follows when a row is added or taken away; the list above gives
// 46.
const s32 g_WeaponStatsRowCount = (s32)(sizeof g_WeaponStatsRows / sizeof g_WeaponStatsRows[0]);

// --- Ammo types ---------------------------------------------------------------------------
const AmmoStats ammo_related[AMMOTYPE_MAX] = {
    {0, AMMO_ICON_NONE, 0.0f},           // AMMO_NONE
    {800, AMMO_ICON_9MM, 0.0f},          // AMMO_9MM
    {200, AMMO_ICON_NONE, 0.0f},         // AMMO_9MM_2
    {400, AMMO_ICON_RIFLE, -2.0f},       // AMMO_RIFLE
    {100, AMMO_ICON_SHOTGUN, 0.0f},      // AMMO_SHOTGUN
    {12, AMMO_ICON_GRENADE, 0.0f},       // AMMO_GRENADE
    {3, AMMO_ICON_ROCKET, -2.0f},        // AMMO_ROCKETS
    {10, AMMO_ICON_REMOTEMINE, 1.0f},    // AMMO_REMOTEMINE
    {10, AMMO_ICON_PROXMINE, 1.0f},      // AMMO_PROXMINE
    {10, AMMO_ICON_TIMEDMINE, 1.0f},     // AMMO_TIMEDMINE
    {10, AMMO_ICON_KNIFE, 0.0f},         // AMMO_KNIFE
    {12, AMMO_ICON_GRENADEROUND, 0.0f},  // AMMO_GRENADEROUND
    {200, AMMO_ICON_MAGNUM, 0.0f},       // AMMO_MAGNUM
    {100, AMMO_ICON_ZALVENGUN, 0.0f},    // AMMO_ZALVENGUN
    {50, AMMO_ICON_NONE, 0.0f},          // AMMO_DARTS
    {10, AMMO_ICON_NONE, 0.0f},          // AMMO_EXPLOSIVEPEN
    {2, AMMO_ICON_NONE, 0.0f},           // AMMO_BOMBCASE
    {8, AMMO_ICON_NONE, 0.0f},           // AMMO_FLARE
    {6, AMMO_ICON_NONE, 0.0f},           // AMMO_PITON
    {10, AMMO_ICON_NONE, 0.0f},          // AMMO_DYNAMITE
    {10, AMMO_ICON_NONE, 0.0f},          // AMMO_BUG
    {10, AMMO_ICON_NONE, 0.0f},          // AMMO_MICRO_CAMERA
    {1, AMMO_ICON_NONE, 0.0f},           // AMMO_QVKEY
    {10, AMMO_ICON_NONE, 0.0f},          // AMMO_PLASTIQUE
    {1000, AMMO_ICON_NONE, 0.0f},        // AMMO_WATCH_LASER
    {10, AMMO_ICON_NONE, 0.0f},          // AMMO_WATCH_MAGNET
    {10, AMMO_ICON_NONE, 0.0f},          // AMMO_UNK
    {10, AMMO_ICON_NONE, 0.0f},          // AMMO_CAMERA
    {50, AMMO_ICON_TANKSHELL, -1.0f},    // AMMO_TANK
    {1, AMMO_ICON_NONE, 0.0f},           // AMMO_TOKEN
};

// --- Items --------------------------------------------------------------------------------
// Fields in order: model header, file name, no model, statistics; upper and
// lower watch texts; watch x, y, z; rotation x, y; favourite and equipment
// texts; inventory page x, y, z.
const GunModelFileRecord gitem_structs[ITEM_IDS_MAX] = {
    {nullptr, nullptr, 1, nullptr, 0x9883, 0x9811, 0.0f, 0.0f, 1000.0f, 0.0f, 0.0f, 0x9811, 0x9811, 10.0f, 10.0f, 1000.0f},  // ITEM_UNARMED
    {&sItemHeaders[ITEM_FIST], "GfistZ", 0, &fist_stats, 0x9883, 0x9876, 0.0f, 0.0f, 1000.0f, 0.0f, 0.0f, 0x9876, 0x98cd, 10.0f, 10.0f, 1000.0f},  // ITEM_FIST
    {&sItemHeaders[ITEM_KNIFE], "GknifeZ", 0, &knife_stats, 0x9883, 0x9846, 200.0f, 39.0f, 1327.0f, 0.0f, 0.0f, 0x9840, 0x98a8, 38.0f, 118.0f, 800.0f},  // ITEM_KNIFE
    {&sItemHeaders[ITEM_THROWKNIFE], "GthrowknifeZ", 0, &throwknife_stats, 0x9871, 0x9806, 200.0f, 51.0f, 1327.0f, 0.0f, 0.0f, 0x9870, 0x98ca, 38.0f, 118.0f, 800.0f},  // ITEM_THROWKNIFE
    {&sItemHeaders[ITEM_WPPK], "GwppkZ", 0, &wppk_stats, 0x9857, 0x9801, 20.0f, 97.0f, 579.0f, 0.0f, 0.0f, 0x9856, 0x98ba, 94.0f, 2.0f, 356.0f},  // ITEM_WPPK
    {&sItemHeaders[ITEM_WPPKSIL], "GwppksilZ", 0, &wppksil_stats, 0x9803, 0x9810, 26.0f, 162.0f, 668.0f, 0.0f, 0.0f, 0x9855, 0x98b9, 169.0f, 5.0f, 535.0f},  // ITEM_WPPKSIL
    {&sItemHeaders[ITEM_TT33], "Gtt33Z", 0, &tt33_stats, 0x9804, 0x9832, 22.0f, 128.0f, 709.0f, 0.0f, 0.0f, 0x982a, 0x989a, 124.0f, 14.0f, 455.0f},  // ITEM_TT33
    {&sItemHeaders[ITEM_SKORPION], "GskorpionZ", 0, &skorpion_stats, 0x9883, 0x986b, 46.0f, 124.0f, 785.0f, 0.0f, 0.0f, 0x986b, 0x98c6, 124.0f, 32.0f, 545.0f},  // ITEM_SKORPION
    {&sItemHeaders[ITEM_AK47], "Gak47Z", 0, &ak47_stats, 0x9808, 0x9868, -29.0f, 307.0f, 1410.0f, 0.0f, 0.0f, 0x9842, 0x98ab, 304.0f, -31.0f, 1020.0f},  // ITEM_AK47
    {&sItemHeaders[ITEM_UZI], "GuziZ", 0, &uzi_stats, 0x9883, 0x9882, -18.0f, 57.0f, 1198.0f, 0.0f, 0.0f, 0x9882, 0x98d7, 68.0f, -49.0f, 667.0f},  // ITEM_UZI
    {&sItemHeaders[ITEM_MP5K], "Gmp5kZ", 0, &mp5k_stats, 0x9800, 0x982f, 12.0f, 112.0f, 1300.0f, 0.0f, 0.0f, 0x9829, 0x9896, 123.0f, -2.0f, 628.0f},  // ITEM_MP5K
    {&sItemHeaders[ITEM_MP5KSIL], "Gmp5ksilZ", 0, &mp5ksil_stats, 0x9800, 0x9810, 14.0f, 227.0f, 1300.0f, 0.0f, 0.0f, 0x9828, 0x9895, 226.0f, -10.0f, 834.0f},  // ITEM_MP5KSIL
    {&sItemHeaders[ITEM_TOVRIN], "GtovrinZ", 0, &tovrin_stats, 0x9883, 0x9858, -4.0f, 144.0f, 1128.0f, 0.0f, 0.0f, 0x9858, 0x98b4, 146.0f, -18.0f, 801.0f},  // ITEM_TOVRIN
    {&sItemHeaders[ITEM_M16], "Gm16Z", 0, &m16_stats, 0x9875, 0x9812, 25.0f, 251.0f, 1796.0f, 0.0f, 0.0f, 0x9874, 0x9884, 246.0f, -45.0f, 1497.0f},  // ITEM_M16
    {&sItemHeaders[ITEM_FNP90], "Gfnp90Z", 0, &fnp90_stats, 0x9883, 0x985e, 88.0f, -44.0f, 1107.0f, 0.0f, 0.0f, 0x985e, 0x98bc, -44.0f, 31.0f, 867.0f},  // ITEM_FNP90
    {&sItemHeaders[ITEM_SHOTGUN], "GshotgunZ", 0, &shotgun_stats, 0x9883, 0x9864, 39.0f, 283.0f, 1224.0f, 0.0f, 0.0f, 0x9864, 0x98c1, 284.0f, -22.0f, 999.0f},  // ITEM_SHOTGUN
    {&sItemHeaders[ITEM_AUTOSHOT], "GautoshotZ", 0, &autoshot_stats, 0x9816, 0x980c, 73.0f, 285.0f, 1224.0f, 0.0f, 0.0f, 0x9815, 0x9886, 284.0f, 4.0f, 980.0f},  // ITEM_AUTOSHOT
    {&sItemHeaders[ITEM_SNIPERRIFLE], "GsniperrifleZ", 0, &sniperrifle_stats, 0x9867, 0x980a, 49.0f, 265.0f, 1760.0f, 0.0f, 0.0f, 0x9866, 0x98c3, 268.0f, 14.0f, 1497.0f},  // ITEM_SNIPERRIFLE
    {&sItemHeaders[ITEM_RUGER], "GrugerZ", 0, &ruger_stats, 0x9826, 0x984c, 47.0f, 184.0f, 769.0f, 0.0f, 0.0f, 0x9825, 0x9893, 182.0f, 36.0f, 604.0f},  // ITEM_RUGER
    {&sItemHeaders[ITEM_ZALVENGUN], "GzalvengunZ", 0, &zalvengun_stats, 0x983b, 0x9805, 29.0f, 146.0f, 629.0f, 0.0f, 0.0f, 0x9839, 0x98a3, 144.0f, 18.0f, 464.0f},  // ITEM_ZALVENGUN
    {&sItemHeaders[ITEM_SILVERWPPK], "GsilverwppkZ", 0, &silverwppk_stats, 0x9883, 0x9865, 20.0f, 97.0f, 579.0f, 0.0f, 0.0f, 0x9865, 0x98c2, 94.0f, 2.0f, 356.0f},  // ITEM_SILVERWPPK
    {&sItemHeaders[ITEM_GOLDWPPK], "GgoldwppkZ", 0, &goldwppk_stats, 0x9883, 0x9838, 20.0f, 97.0f, 579.0f, 0.0f, 0.0f, 0x9838, 0x98a2, 94.0f, 2.0f, 356.0f},  // ITEM_GOLDWPPK
    {&sItemHeaders[ITEM_LASER], "GlaserZ", 0, &laser_stats, 0x9852, 0x9847, 67.0f, 106.0f, 738.0f, 0.0f, 0.0f, 0x9851, 0x98ac, 103.0f, 21.0f, 545.0f},  // ITEM_LASER
    {&sItemHeaders[ITEM_WATCHLASER], "GwatchlaserZ", 0, &watchlaser_stats, 0x987f, 0x9847, 82.0f, 0.0f, 2857.0f, 0.0f, 90.0f, 0x987b, 0x98d2, 0.0f, -40.0f, 1383.0f},  // ITEM_WATCHLASER
    {&sItemHeaders[ITEM_GRENADELAUNCH], "GgrenadelaunchZ", 0, &grenadelaunch_stats, 0x983d, 0x9848, 27.0f, 279.0f, 1152.0f, 0.0f, 0.0f, 0x983c, 0x98a5, 284.0f, -22.0f, 960.0f},  // ITEM_GRENADELAUNCH
    {&sItemHeaders[ITEM_ROCKETLAUNCH], "GrocketlaunchZ", 0, &rocketlaunch_stats, 0x980b, 0x9848, 111.0f, -50.0f, 1624.0f, 0.0f, 0.0f, 0x9861, 0x98bf, -42.0f, 16.0f, 1381.0f},  // ITEM_ROCKETLAUNCH
    {&sItemHeaders[ITEM_GRENADE], "GgrenadeZ", 0, &grenade_stats, 0x9883, 0x983d, 180.0f, 0.0f, 2745.0f, 0.0f, 90.0f, 0x983e, 0x98a6, 0.0f, 48.0f, 1468.0f},  // ITEM_GRENADE
    {&sItemHeaders[ITEM_TIMEDMINE], "GtimedmineZ", 0, &timedmine_stats, 0x9809, 0x980f, 8.0f, 0.0f, 364.0f, 90.0f, 0.0f, 0x9872, 0x98cb, 0.0f, -3.0f, 179.0f},  // ITEM_TIMEDMINE
    {&sItemHeaders[ITEM_PROXIMITYMINE], "GproximitymineZ", 0, &proximitymine_stats, 0x9802, 0x980d, 8.0f, 0.0f, 364.0f, 90.0f, 0.0f, 0x985d, 0x98bb, 0.0f, -3.0f, 179.0f},  // ITEM_PROXIMITYMINE
    {&sItemHeaders[ITEM_REMOTEMINE], "GremotemineZ", 0, &remotemine_stats, 0x9807, 0x980e, 8.0f, 0.0f, 364.0f, 90.0f, 0.0f, 0x9860, 0x98be, 0.0f, -3.0f, 179.0f},  // ITEM_REMOTEMINE
    {&sItemHeaders[ITEM_TRIGGER], "GtriggerZ", 0, &trigger_stats, 0x9883, 0x982e, 82.0f, 0.0f, 2857.0f, 0.0f, 90.0f, 0x982e, 0x989b, 0.0f, -40.0f, 1383.0f},  // ITEM_TRIGGER
    {&sItemHeaders[ITEM_TASER], "GtaserZ", 0, &taser_stats, 0x9883, 0x986f, 107.0f, 49.0f, 568.0f, 0.0f, 0.0f, 0x986f, 0x98c9, 64.0f, 80.0f, 333.0f},  // ITEM_TASER
    {nullptr, nullptr, 0, &tank_stats, 0x9883, 0x986e, 20.0f, 97.0f, 579.0f, 0.0f, 0.0f, 0x986e, 0x98c8, 94.0f, 2.0f, 356.0f},  // ITEM_TANKSHELLS
    {&sItemHeaders[ITEM_BOMBCASE], "GbombcaseZ", 0, &bombcase_stats, 0x9883, 0x981a, 16.0f, 0.0f, 568.0f, 0.0f, 90.0f, 0x981a, 0x988a, 0.0f, -8.0f, 323.0f},  // ITEM_BOMBCASE
    {&sItemHeaders[ITEM_PLASTIQUE], "GplastiqueZ", 0, &plastique_stats, 0x9883, 0x985b, 28.0f, 0.0f, 1062.0f, 80.0f, 90.0f, 0x985b, 0x98b7, 0.0f, -16.0f, 739.0f},  // ITEM_PLASTIQUE
    {&sItemHeaders[ITEM_FLAREPISTOL], "GflarepistolZ", 0, &flarepistol_stats, 0x9883, 0x9834, 0.0f, 0.0f, 1000.0f, 0.0f, 0.0f, 0x9834, 0x989f, 0.0f, 0.0f, 1000.0f},  // ITEM_FLAREPISTOL
    {&sItemHeaders[ITEM_PITONGUN], "GpitongunZ", 0, &pitongun_stats, 0x9883, 0x9859, 0.0f, 0.0f, 1000.0f, 0.0f, 0.0f, 0x9859, 0x98b5, 0.0f, 0.0f, 1000.0f},  // ITEM_PITONGUN
    {&sItemHeaders[ITEM_BUNGEE], "GbungeeZ", 1, nullptr, 0x9883, 0x981f, 0.0f, 0.0f, 1000.0f, 0.0f, 0.0f, 0x981f, 0x988f, 0.0f, 0.0f, 1000.0f},  // ITEM_BUNGEE
    {&sItemHeaders[ITEM_DOORDECODER], "GdoordecoderZ", 1, nullptr, 0x9883, 0x9830, 12.0f, 0.0f, 364.0f, 90.0f, 90.0f, 0x9830, 0x989c, 0.0f, -6.0f, 199.0f},  // ITEM_DOORDECODER
    {&sItemHeaders[ITEM_BOMBDEFUSER], "GbombdefuserZ", 1, nullptr, 0x9883, 0x981b, 14.0f, 0.0f, 379.0f, 90.0f, 90.0f, 0x981b, 0x988b, 0.0f, 0.0f, 279.0f},  // ITEM_BOMBDEFUSER
    {&sItemHeaders[ITEM_CAMERA], "GcameraZ", 0, &camera_stats, 0x9883, 0x9820, 4.0f, 0.0f, 195.0f, 20.0f, 90.0f, 0x9820, 0x9890, 0.0f, -2.0f, 144.0f},  // ITEM_CAMERA
    {&sItemHeaders[ITEM_LOCKEXPLODER], "GlockexploderZ", 1, nullptr, 0x9883, 0x984a, 0.0f, 0.0f, 1000.0f, 0.0f, 0.0f, 0x984a, 0x98ae, 0.0f, 0.0f, 1000.0f},  // ITEM_LOCKEXPLODER
    {&sItemHeaders[ITEM_DOOREXPLODER], "GdoorexploderZ", 1, nullptr, 0x9883, 0x9831, 0.0f, 0.0f, 1000.0f, 0.0f, 0.0f, 0x9831, 0x989d, 0.0f, 0.0f, 1000.0f},  // ITEM_DOOREXPLODER
    {&sItemHeaders[ITEM_BRIEFCASE], "GbriefcaseZ", 1, nullptr, 0x9883, 0x981c, 16.0f, 0.0f, 568.0f, 0.0f, 90.0f, 0x981c, 0x988c, 0.0f, -8.0f, 323.0f},  // ITEM_BRIEFCASE
    {&sItemHeaders[ITEM_WEAPONCASE], "GweaponcaseZ", 1, nullptr, 0x9883, 0x9880, 16.0f, 0.0f, 568.0f, 0.0f, 90.0f, 0x9880, 0x98d5, 0.0f, -8.0f, 323.0f},  // ITEM_WEAPONCASE
    {&sItemHeaders[ITEM_SAFECRACKERCASE], "GsafecrackercaseZ", 1, nullptr, 0x9883, 0x9863, 16.0f, 0.0f, 568.0f, 0.0f, 90.0f, 0x9862, 0x98c0, 0.0f, -8.0f, 323.0f},  // ITEM_SAFECRACKERCASE
    {&sItemHeaders[ITEM_KEYANALYSERCASE], "GkeyanalysercaseZ", 1, nullptr, 0x9883, 0x9844, 16.0f, 0.0f, 568.0f, 0.0f, 90.0f, 0x9843, 0x98a9, 0.0f, -8.0f, 323.0f},  // ITEM_KEYANALYSERCASE
    {&sItemHeaders[ITEM_BUG], "GbugZ", 0, &bug_stats, 0x9883, 0x981e, 16.0f, 0.0f, 513.0f, 0.0f, 90.0f, 0x981e, 0x988e, 0.0f, -6.0f, 387.0f},  // ITEM_BUG
    {&sItemHeaders[ITEM_MICROCAMERA], "GmicrocameraZ", 0, &microcamera_stats, 0x9883, 0x984e, 8.0f, 0.0f, 310.0f, 0.0f, 270.0f, 0x984e, 0x98b0, 0.0f, -8.0f, 229.0f},  // ITEM_MICROCAMERA
    {&sItemHeaders[ITEM_BUGDETECTOR], "GbugdetectorZ", 1, nullptr, 0x9883, 0x981d, 0.0f, 0.0f, 1000.0f, 0.0f, 0.0f, 0x981d, 0x988d, 0.0f, 0.0f, 1000.0f},  // ITEM_BUGDETECTOR
    {&sItemHeaders[ITEM_EXPLOSIVEFLOPPY], "GexplosivefloppyZ", 1, nullptr, 0x9883, 0x9833, 12.0f, 0.0f, 336.0f, 0.0f, 90.0f, 0x9833, 0x989e, 0.0f, -4.0f, 176.0f},  // ITEM_EXPLOSIVEFLOPPY
    {&sItemHeaders[ITEM_POLARIZEDGLASSES], "GpolarizedglassesZ", 1, nullptr, 0x9883, 0x985c, 2.0f, 0.0f, 183.0f, 15.0f, 90.0f, 0x985c, 0x98b8, 0.0f, 0.0f, 147.0f},  // ITEM_POLARIZEDGLASSES
    {&sItemHeaders[ITEM_DARKGLASSES], "GdarkglassesZ", 1, nullptr, 0x9883, 0x982b, 0.0f, 0.0f, 1000.0f, 0.0f, 0.0f, 0x982b, 0x9897, 0.0f, 0.0f, 1000.0f},  // ITEM_DARKGLASSES
    {&sItemHeaders[ITEM_CREDITCARD], "GcreditcardZ", 1, nullptr, 0x9883, 0x9827, 0.0f, 0.0f, 1000.0f, 0.0f, 0.0f, 0x9827, 0x9894, 0.0f, 0.0f, 1000.0f},  // ITEM_CREDITCARD
    {&sItemHeaders[ITEM_GASKEYRING], "GgaskeyringZ", 1, nullptr, 0x9883, 0x9835, 26.0f, 0.0f, 769.0f, 90.0f, 90.0f, 0x9835, 0x98a0, 0.0f, -8.0f, 387.0f},  // ITEM_GASKEYRING
    {&sItemHeaders[ITEM_DATATHIEF], "GdatathiefZ", 1, nullptr, 0x9883, 0x982d, 16.0f, 0.0f, 474.0f, 80.0f, 0.0f, 0x982d, 0x9899, 0.0f, -6.0f, 350.0f},  // ITEM_DATATHIEF
    {&sItemHeaders[ITEM_WATCHIDENTIFIER], "GwatchidentifierZ", 1, nullptr, 0x987f, 0x9841, 82.0f, 0.0f, 2857.0f, 0.0f, 90.0f, 0x987a, 0x98d1, 0.0f, -40.0f, 1383.0f},  // ITEM_WATCHIDENTIFIER
    {&sItemHeaders[ITEM_WATCHCOMMUNICATOR], "GwatchcommunicatorZ", 1, nullptr, 0x987f, 0x9823, 82.0f, 0.0f, 2857.0f, 0.0f, 90.0f, 0x9878, 0x98cf, 0.0f, -40.0f, 1383.0f},  // ITEM_WATCHCOMMUNICATOR
    {&sItemHeaders[ITEM_WATCHGEIGERCOUNTER], "GwatchgeigercounterZ", 1, nullptr, 0x987f, 0x9836, 82.0f, 0.0f, 2857.0f, 0.0f, 90.0f, 0x9879, 0x98d0, 0.0f, -40.0f, 1383.0f},  // ITEM_WATCHGEIGERCOUNTER
    {&sItemHeaders[ITEM_WATCHMAGNETREPEL], "GwatchmagnetrepelZ", 1, nullptr, 0x987f, 0x984b, 82.0f, 0.0f, 2857.0f, 0.0f, 90.0f, 0x987d, 0x98d4, 0.0f, -40.0f, 1383.0f},  // ITEM_WATCHMAGNETREPEL
    {&sItemHeaders[ITEM_WATCHMAGNETATTRACT], "GwatchmagnetattractZ", 0, &watchmagnetattract_stats, 0x987e, 0x9813, 80.0f, 0.0f, 3036.0f, 0.0f, 90.0f, 0x987c, 0x98d3, 0.0f, -40.0f, 1383.0f},  // ITEM_WATCHMAGNETATTRACT
    {&sItemHeaders[ITEM_KELDAROTHKEY], "GkeldarothkeyZ", 0, &keldarothkey_stats, 0x9883, 0x983a, 18.0f, 0.0f, 560.0f, 80.0f, 0.0f, 0x983a, 0x98a4, 0.0f, -4.0f, 310.0f},  // ITEM_KELDAROTHKEY
    {&sItemHeaders[ITEM_BLACKBOX], "GblackboxZ", 1, nullptr, 0x9883, 0x9817, 18.0f, 0.0f, 545.0f, 0.0f, 90.0f, 0x9817, 0x9887, 0.0f, -8.0f, 380.0f},  // ITEM_BLACKBOX
    {&sItemHeaders[ITEM_CIRCUITBOARD], "GcircuitboardZ", 1, nullptr, 0x9883, 0x9821, 20.0f, 0.0f, 568.0f, 80.0f, 0.0f, 0x9821, 0x9891, 0.0f, 0.0f, 394.0f},  // ITEM_CIRCUITBOARD
    {&sItemHeaders[ITEM_CLIPBOARD], "GclipboardZ", 1, nullptr, 0x9883, 0x9822, 40.0f, 0.0f, 1151.0f, 80.0f, 90.0f, 0x9822, 0x9892, 0.0f, -20.0f, 580.0f},  // ITEM_CLIPBOARD
    {&sItemHeaders[ITEM_STAFFLIST], "GstafflistZ", 1, nullptr, 0x9883, 0x986c, 44.0f, 0.0f, 1274.0f, 80.0f, 90.0f, 0x986c, 0x98c7, 0.0f, -16.0f, 681.0f},  // ITEM_STAFFLIST
    {&sItemHeaders[ITEM_DOSSIERRED], "GdossierredZ", 1, nullptr, 0x9883, 0x985f, 38.0f, 0.0f, 1084.0f, 350.0f, 90.0f, 0x985f, 0x98bd, 0.0f, -12.0f, 580.0f},  // ITEM_DOSSIERRED
    {&sItemHeaders[ITEM_PLANS], "GplansZ", 1, nullptr, 0x9883, 0x985a, 18.0f, 0.0f, 464.0f, 350.0f, 90.0f, 0x985a, 0x98b6, 0.0f, -2.0f, 253.0f},  // ITEM_PLANS
    {&sItemHeaders[ITEM_SPYFILE], "GspyfileZ", 1, nullptr, 0x9883, 0x986a, 0.0f, 0.0f, 1000.0f, 0.0f, 0.0f, 0x986a, 0x98c5, 0.0f, 0.0f, 1000.0f},  // ITEM_SPYFILE
    {&sItemHeaders[ITEM_BLUEPRINTS], "GblueprintsZ", 1, nullptr, 0x9883, 0x9818, 18.0f, 0.0f, 579.0f, 350.0f, 90.0f, 0x9818, 0x9888, 0.0f, -8.0f, 364.0f},  // ITEM_BLUEPRINTS
    {&sItemHeaders[ITEM_MAP], "GmapZ", 1, nullptr, 0x9883, 0x984d, 18.0f, 0.0f, 579.0f, 350.0f, 90.0f, 0x984d, 0x98af, 0.0f, -6.0f, 364.0f},  // ITEM_MAP
    {&sItemHeaders[ITEM_AUDIOTAPE], "GaudiotapeZ", 1, nullptr, 0x9883, 0x9814, 16.0f, 0.0f, 428.0f, 90.0f, 90.0f, 0x9814, 0x9885, 0.0f, -2.0f, 292.0f},  // ITEM_AUDIOTAPE
    {&sItemHeaders[ITEM_VIDEOTAPE], "GvideotapeZ", 1, nullptr, 0x9883, 0x9877, 26.0f, 0.0f, 753.0f, 90.0f, 0.0f, 0x9877, 0x98ce, 0.0f, -8.0f, 395.0f},  // ITEM_VIDEOTAPE
    {&sItemHeaders[ITEM_DATTAPE], "GdattapeZ", 1, nullptr, 0x9883, 0x982c, 14.0f, 0.0f, 387.0f, 90.0f, 90.0f, 0x982c, 0x9898, 0.0f, 0.0f, 238.0f},  // ITEM_DATTAPE
    {&sItemHeaders[ITEM_SPOOLTAPE], "GspooltapeZ", 1, nullptr, 0x9883, 0x9869, 0.0f, 0.0f, 1000.0f, 0.0f, 0.0f, 0x9869, 0x98c4, 0.0f, 0.0f, 1000.0f},  // ITEM_SPOOLTAPE
    {&sItemHeaders[ITEM_MICROFILM], "GmicrofilmZ", 1, nullptr, 0x9883, 0x9850, 0.0f, 0.0f, 1000.0f, 0.0f, 0.0f, 0x9850, 0x98b2, 0.0f, 0.0f, 1000.0f},  // ITEM_MICROFILM
    {&sItemHeaders[ITEM_MICROCODE], "GmicrocodeZ", 1, nullptr, 0x9883, 0x984f, 0.0f, 0.0f, 1000.0f, 0.0f, 0.0f, 0x984f, 0x98b1, 0.0f, 0.0f, 1000.0f},  // ITEM_MICROCODE
    {&sItemHeaders[ITEM_LECTRE], "GlectreZ", 1, nullptr, 0x9883, 0x9849, 0.0f, 0.0f, 1000.0f, 0.0f, 0.0f, 0x9849, 0x98ad, 0.0f, 0.0f, 1000.0f},  // ITEM_LECTRE
    {&sItemHeaders[ITEM_MONEY], "GmoneyZ", 1, nullptr, 0x9883, 0x9853, 0.0f, 0.0f, 1000.0f, 0.0f, 0.0f, 0x9853, 0x98b3, 0.0f, 0.0f, 1000.0f},  // ITEM_MONEY
    {&sItemHeaders[ITEM_GOLDBAR], "GgoldbarZ", 1, nullptr, 0x9883, 0x9837, 0.0f, 0.0f, 1000.0f, 0.0f, 0.0f, 0x9837, 0x98a1, 0.0f, 0.0f, 1000.0f},  // ITEM_GOLDBAR
    {&sItemHeaders[ITEM_HEROIN], "GheroinZ", 1, nullptr, 0x9883, 0x983f, 0.0f, 0.0f, 1000.0f, 0.0f, 0.0f, 0x983f, 0x98a7, 0.0f, 0.0f, 1000.0f},  // ITEM_HEROIN
    {&sItemHeaders[ITEM_KEYCARD], "GkeycardZ", 1, nullptr, 0x9883, 0x9845, 24.0f, 0.0f, 556.0f, 80.0f, 90.0f, 0x9845, 0x98aa, 0.0f, -6.0f, 411.0f},  // ITEM_KEYCARD
    {&sItemHeaders[ITEM_KEYYALE], "GkeyyaleZ", 1, nullptr, 0x9883, 0x9881, 64.0f, 0.0f, 1912.0f, 260.0f, 90.0f, 0x9881, 0x98d6, 0.0f, -18.0f, 1568.0f},  // ITEM_KEYYALE
    {&sItemHeaders[ITEM_KEYBOLT], "GkeyboltZ", 1, nullptr, 0x9883, 0x9819, 78.0f, 0.0f, 3518.0f, 80.0f, 90.0f, 0x9819, 0x9889, 0.0f, -12.0f, 2582.0f},  // ITEM_KEYBOLT
    {&sItemHeaders[ITEM_SUIT_LF_HAND], "Csuit_lf_handZ", 0, &Csuit_lf_handz_stats, 0x9883, 0x986d, 0.0f, 0.0f, 1000.0f, 0.0f, 0.0f, 0x9883, 0x9883, 10.0f, 10.0f, 1000.0f},  // ITEM_SUIT_LF_HAND
    {&sItemHeaders[ITEM_JOYPAD], "GjoypadZ", 0, &joypad_stats, 0x9883, 0x9824, 0.0f, 0.0f, 1000.0f, 0.0f, 0.0f, 0x9883, 0x9883, 10.0f, 10.0f, 1000.0f},  // ITEM_JOYPAD
    {nullptr, nullptr, 0, &null1_stats, 0x9883, 0x9854, 0.0f, 0.0f, 1000.0f, 0.0f, 0.0f, 0x9883, 0x9883, 10.0f, 10.0f, 1000.0f},  // ITEM_ROCKETROUND
    {nullptr, nullptr, 0, &null2_stats, 0x9883, 0x9854, 0.0f, 0.0f, 1000.0f, 0.0f, 0.0f, 0x9883, 0x9883, 10.0f, 10.0f, 1000.0f},  // ITEM_GRENADEROUND
    {nullptr, nullptr, 0, &token_stats, 0x9883, 0x9873, 12.0f, 0.0f, 528.0f, 80.0f, 0.0f, 0x9873, 0x98cc, 0.0f, -4.0f, 310.0f},  // ITEM_TOKEN
};

// --- Accessors --------------------------------------------------------------------------------

#define ITEMS_NO_BAD_ID ((s64)1 << 40)
// The last bad id logged by the statistics look-up. It is 64 bits wide so that the starting value,
// 2 to the power 40, can't equal any s32 id; with a start of -1, the first bad id of -1 would go
// unlogged.
static s64 sLastBadStats = ITEMS_NO_BAD_ID;
// The same memory for the text and model look-ups, kept apart so that a bad id met on both paths
// is logged once by each.
static s64 sLastBadRow = ITEMS_NO_BAD_ID;

// Puts both memories back to their starting value, so that the next bad id is logged again even if
// it equals the last one.
void itemsTestResetLog(void) {
    sLastBadStats = ITEMS_NO_BAD_ID;
    sLastBadRow = ITEMS_NO_BAD_ID;
}

// The cast to unsigned lets one comparison cover both ends: -1 becomes 4294967295 and fails the
// test just as an id that is too large does.
static bool itemsInRange(s32 item) { return (u32)item < ITEM_IDS_MAX; }

// Gives the statistics of an item and never null, which is why the accessors below use the result
// directly. It has no player lookup, so it can be called when no player is current.
const WeaponStats *get_ptr_item_statistics(s32 item) {
    if (!itemsInRange(item)) {
        // A caller that repeats the same bad id every tick logs once.
        if (sLastBadStats != item) {
            // Only the last bad id is remembered. Calls with -1, -1, -2, -1 write three lines, so
            // two callers that take turns with different bad ids will still fill the log.
            sLastBadStats = item;
            fprintf(stderr, "qv: get_ptr_item_statistics: item id %d out of range - serving defaults\n", item);
            fflush(stderr);
        }
        return &default_weaponstats;
    }
    const GunModelFileRecord *row = &gitem_structs[item];
    // The mark is tested first, so an item with has_no_model set gets the defaults even if someone
    // gives it a statistics pointer. The bungee, for example, has the mark and a null pointer,
    // while the rocket round has no file but does reach its own row.
    if (row->has_no_model || !row->item_weapon_stats) return &default_weaponstats;
    return row->item_weapon_stats;
}

// Item ids come from setup files too, so the text and model look-ups check
// them as the statistics do and serve item 0's row.
const GunModelFileRecord *itemsGetRow(s32 item) {
    // Returns a pointer into the constant table in both cases, so callers can read a field of it
    // without a null test. The mark for a missing model isn't looked at here, as texts and watch
    // positions exist for those items too.
    if (itemsInRange(item)) return &gitem_structs[item];
    if (sLastBadRow != item) {
        sLastBadRow = item;
        fprintf(stderr, "qv: item texts and models: item id %d out of range - serving item 0\n", item);
        fflush(stderr);
    }
    return &gitem_structs[ITEM_UNARMED];
}

// A bad id isn't an error for this group of accessors: here it yields the default damage of 1, and
// for the force of impact 0.
f32 gunItemGetDestructionAmount(s32 item) { return get_ptr_item_statistics(item)->DestructionAmount; }
f32 jarnwalkItemGetForceOfImpact(s32 item) { return get_ptr_item_statistics(item)->ForceOfImpact; }

// Ticks between shots of automatic fire. All items pass through the same scaling, including those
// whose stored rate is 255: that comes out as 510 at the faster cadence, so callers mustn't
// squeeze the result into a byte.
s32 jarnwalkItemGetAutomaticFiringRate(s32 item) {
    s32 rate = get_ptr_item_statistics(item)->AutomaticFiringRate;
    // Ticking once per video field the hand steps twice as often.
    return portTickCadence == 1 ? rate * 2 : rate;
}

// Returned as stored; among these accessors only the automatic rate is adjusted to
// portTickCadence.
s32 jarnwalkItemGetSoundTriggerRate(s32 item) { return get_ptr_item_statistics(item)->SoundTriggerRate; }
s32 jarnwalkItemGetSound(s32 item) { return get_ptr_item_statistics(item)->Sound; }
s32 jarnwalkItemGetObjectsShootThrough(s32 item) { return get_ptr_item_statistics(item)->ObjectsShootThrough; }

// Answers 1 if at least one bit of the mask is set, not if all are. For an item with 0x110, a mask
// of 0x180 gives 1 through bit 0x100, and an empty mask gives 0. To require several bits at once,
// call it once for each.
s32 jarnwalkItemCheckBitflags(s32 item, u32 mask) {
    return (get_ptr_item_statistics(item)->BitFlags & mask) != 0;
}

s32 jarnwalkItemHasAmmo(s32 item) {
    const WeaponStats *s = get_ptr_item_statistics(item);
    // Without the auto-switch bit the answer is 0 however much ammo the player has, so a 0 doesn't
    // prove that the item is empty.
    if (!(s->BitFlags & WEAPONSTATBITFLAG_AUTOSWITCH)) return 0;
    // This has to come before the count: a weapon without an ammo type, such as the knife, would
    // otherwise depend on the amount held for AMMO_NONE.
    if (s->AmmoType == AMMO_NONE) return 1;
    return check_cur_player_ammo_amount_in_inventory(s->AmmoType) > 0;
}

f32 gunGetZoomStat(s32 item) { return get_ptr_item_statistics(item)->Zoom; }

// Lets the model look-ups treat the fist as whatever item the player's cur_item_weapon_getname
// holds. It replaces the id once only, and with no current player it leaves the fist as it is. The
// field's value is returned unchecked, so callers test the range afterwards.
static s32 itemsMeleeResolve(s32 item) {
    if (item == ITEM_FIST && g_CurrentPlayer) return g_CurrentPlayer->cur_item_weapon_getname;
    return item;
}

// Returns the shared static record, not a copy, so it must be copied before anything specific to
// one hand is written. Null comes back for a bad id and also for valid items without a model, such
// as ITEM_UNARMED or the tank shells.
ModelFileHeader *get_ptr_weapon_model_header_line(s32 item) {
    item = itemsMeleeResolve(item);
    // For a bad id itemsGetRow is called only for its log line; the comma then discards the row
    // and gives null, so that no caller loads a model in place of the missing one.
    return itemsInRange(item) ? gitem_structs[item].item_header : (itemsGetRow(item), nullptr);
}

// Resolves the fist in the same way as the header look-up, so that for one item the file name and
// the header counts belong together as long as the player's field doesn't change between the two
// calls. Null has the same meaning as there.
const char *gunGetFilename(s32 item) {
    item = itemsMeleeResolve(item);
    return itemsInRange(item) ? gitem_structs[item].item_file_name : (itemsGetRow(item), nullptr);
}

// Reads through g_CurrentPlayer without a test, so a player must be current when this is called.
s32 getCurrentWeaponOrItem(void) { return g_CurrentPlayer->cur_item_weapon_getname; }

// A bad id ends as the text of item 0, not as null from this table, since itemsGetRow always
// supplies a row. The string itself belongs to the language code.
const char *get_ptr_first_title_line_item(s32 item) { return langGet(itemsGetRow(item)->upper_watch_text); }
const char *get_ptr_second_title_line_item(s32 item) { return langGet(itemsGetRow(item)->lower_watch_text); }
const char *get_ptr_short_watch_text_for_item(s32 item) { return langGet(itemsGetRow(item)->watch_equipment_text); }
const char *get_ptr_long_watch_text_for_item(s32 item) { return langGet(itemsGetRow(item)->weapon_of_choice_text); }

// Like getCurrentWeaponOrItem, needs a current player.
s32 get_keyanalyzer_flag(void) { return g_CurrentPlayer->copiedkeldaroth; }

// --- The hands' model slots -----------------------------------------------------------------

static bool itemsHandOk(s32 hand) { return g_CurrentPlayer && (hand == GUNRIGHT || hand == GUNLEFT); }

// Tells whether there is nothing to show in the hand. An invalid hand, or no current player,
// counts as empty, so drawing code can skip it without a test of its own.
s32 Gun_hand_without_item(s32 hand) {
    if (!itemsHandOk(hand)) return 1;
    const player *p = g_CurrentPlayer;
    // A positive hand_invisible hides the hand whatever it holds. Otherwise the hand is empty only
    // if nothing is loaded and nothing is asked for: with ITEM_UNARMED loaded and item 4 waiting,
    // hand_invisible is -1 and handmodelitem is 4, so the answer is 0.
    return p->hand_invisible[hand] > 0 || (p->hand_item[hand] == ITEM_UNARMED && p->handmodelitem[hand] < 0);
}

// Gives the loaded item. While a swap waits this is still the old one; the requested id is in
// handmodelitem.
s32 get_itemtype_in_hand(s32 hand) { return itemsHandOk(hand) ? g_CurrentPlayer->hand_item[hand] : ITEM_UNARMED; }

// This is the record kept for the player's hand, unlike get_ptr_weapon_model_header_line, which
// gives the static one. Null means an invalid hand or no current player.
ModelFileHeader *get_ptr_itemheader_in_hand(s32 hand) {
    return itemsHandOk(hand) ? (ModelFileHeader *)g_CurrentPlayer->copy_of_body_obj_header[hand] : nullptr;
}

// Can be null for a valid hand too, if the player has no buffer for it; the size function below
// tests for that case.
u8 *getPlayerWeaponBufferForHand(s32 hand) {
    return itemsHandOk(hand) ? g_CurrentPlayer->ptr_hand_weapon_buffer[hand] : nullptr;
}

// The size is a constant, but it is reported as 0 when there is no buffer. A size above 0
// therefore means that getPlayerWeaponBufferForHand returns a usable pointer for the same hand.
u32 getSizeBufferWeaponInHand(s32 hand) {
    return itemsHandOk(hand) && g_CurrentPlayer->ptr_hand_weapon_buffer[hand] ? PLAYER_GUN_BUFFER_BYTES : 0;
}

// Empties the hand at once and drops a swap that was waiting. The four fields belong together:
// leaving out the reset of hand_invisible or handmodelitem would keep the old request alive.
void remove_item_in_hand(s32 hand) {
    if (!itemsHandOk(hand)) return;
    player *p = g_CurrentPlayer;
    p->hand_invisible[hand] = 0;
    p->hand_item[hand] = ITEM_UNARMED;
    // Together with ITEM_UNARMED, the negative id is what makes Gun_hand_without_item report an
    // empty hand.
    p->handmodelitem[hand] = -1;
    // While this is set, place_item_in_hand_swap_and_make_visible ignores requests, so an item
    // asked for after a removal isn't taken up until the lock is cleared.
    p->lock_hand_model[hand] = 1;
}

// Records a request and loads nothing itself: hand_item stays as it is, hand_invisible becomes -1
// and handmodelitem holds the wanted id. With item 4 loaded, asking for 10 gives -1 and 10; asking
// for 8 next only changes the wanted id to 8; asking for 4 then cancels the swap.
void place_item_in_hand_swap_and_make_visible(s32 hand, s32 item) {
    if (!itemsHandOk(hand)) return;
    player *p = g_CurrentPlayer;
    // A locked hand drops the request without storing it, so the caller has to ask again after the
    // lock is gone.
    if (p->lock_hand_model[hand]) return;
    if (p->hand_invisible[hand] < 0) {
        // A swap waits: asking for the loaded item again cancels it.
        if (item == p->hand_item[hand]) {
            // The value goes to 1, not 0, so after a cancelled swap the hand counts as hidden for
            // Gun_hand_without_item. The old wanted id stays in handmodelitem, where it no longer
            // matters while hand_invisible isn't negative and an item is loaded.
            p->hand_invisible[hand] = 1;
        } else {
            // The latest request wins; earlier ones that haven't been carried out aren't queued.
            p->handmodelitem[hand] = item;
        }
        return;
    }
    // Asking for the item that is already loaded changes nothing, which avoids a needless reload.
    // It also means that such a call doesn't make a hidden hand visible, despite the name of the
    // method.
    if (item != p->hand_item[hand]) {
        p->hand_invisible[hand] = -1;
        // The wanted id is stored without a range check, so whoever carries out the swap has to
        // cope with null from the header and file name look-ups.
        p->handmodelitem[hand] = item;
    }
}

// --- Snapshots ------------------------------------------------------------------------------

ALSoundState *g_ImpactSfxStates[4];

// Reports the memory of the sound state pointers to the callback, once and before returning. The
// size is that of the whole array in bytes, so it depends on the pointer width: 16 with 4-byte
// pointers, 32 with 8-byte ones. The callback is called without a test and mustn't be null.
void portGunSoundHoles(void (*hole)(void *start, u32 size)) { hole(g_ImpactSfxStates, sizeof g_ImpactSfxStates); }
