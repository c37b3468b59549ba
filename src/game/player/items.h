// The static item tables: item ids and ammo types, the item table (model,
// texts and watch placement per item), the weapon statistics rows and the
// ammo table, with the accessors every other part of the game reads them
// through. An id outside the tables never reaches them: statistics serve the
// default row, texts serve item 0's and models none, with one log line per
// change of bad id.
#pragma once

#include "console/os.h"

struct ModelFileHeader;

// Item ids. 1-36 are hand items, 37-83 gadgets, cases, documents and keys;
// 1-32 is the range weapon cycling and the all-guns mode run through.
typedef enum ITEM_IDS : s32 {
    ITEM_NOTHING = -1,
    ITEM_UNARMED = 0,
    ITEM_FIST = 1,
    ITEM_KNIFE = 2,
    ITEM_THROWKNIFE = 3,
    ITEM_WPPK = 4,
    ITEM_WPPKSIL = 5,
    ITEM_TT33 = 6,
    ITEM_SKORPION = 7,
    ITEM_AK47 = 8,
    ITEM_UZI = 9,
    ITEM_MP5K = 10,
    ITEM_MP5KSIL = 11,
    ITEM_TOVRIN = 12,
    ITEM_M16 = 13,
    ITEM_FNP90 = 14,
    ITEM_SHOTGUN = 15,
    ITEM_AUTOSHOT = 16,
    ITEM_SNIPERRIFLE = 17,
    ITEM_RUGER = 18,
    ITEM_ZALVENGUN = 19,
    ITEM_SILVERWPPK = 20,
    ITEM_GOLDWPPK = 21,
    ITEM_LASER = 22,
    ITEM_WATCHLASER = 23,
    ITEM_GRENADELAUNCH = 24,
    ITEM_ROCKETLAUNCH = 25,
    ITEM_GRENADE = 26,
    ITEM_TIMEDMINE = 27,
    ITEM_PROXIMITYMINE = 28,
    ITEM_REMOTEMINE = 29,
    ITEM_TRIGGER = 30,
    ITEM_TASER = 31,
    ITEM_TANKSHELLS = 32,
    ITEM_BOMBCASE = 33,
    ITEM_PLASTIQUE = 34,
    ITEM_FLAREPISTOL = 35,
    ITEM_PITONGUN = 36,
    ITEM_BUNGEE = 37,
    ITEM_DOORDECODER = 38,
    ITEM_BOMBDEFUSER = 39,
    ITEM_CAMERA = 40,
    ITEM_LOCKEXPLODER = 41,
    ITEM_DOOREXPLODER = 42,
    ITEM_BRIEFCASE = 43,
    ITEM_WEAPONCASE = 44,
    ITEM_SAFECRACKERCASE = 45,
    ITEM_KEYANALYSERCASE = 46,
    ITEM_BUG = 47,
    ITEM_MICROCAMERA = 48,
    ITEM_BUGDETECTOR = 49,
    ITEM_EXPLOSIVEFLOPPY = 50,
    ITEM_POLARIZEDGLASSES = 51,
    ITEM_DARKGLASSES = 52,
    ITEM_CREDITCARD = 53,
    ITEM_GASKEYRING = 54,
    ITEM_DATATHIEF = 55,
    ITEM_WATCHIDENTIFIER = 56,
    ITEM_WATCHCOMMUNICATOR = 57,
    ITEM_WATCHGEIGERCOUNTER = 58,
    ITEM_WATCHMAGNETREPEL = 59,
    ITEM_WATCHMAGNETATTRACT = 60,
    ITEM_KELDAROTHKEY = 61,
    ITEM_BLACKBOX = 62,
    ITEM_CIRCUITBOARD = 63,
    ITEM_CLIPBOARD = 64,
    ITEM_STAFFLIST = 65,
    ITEM_DOSSIERRED = 66,
    ITEM_PLANS = 67,
    ITEM_SPYFILE = 68,
    ITEM_BLUEPRINTS = 69,
    ITEM_MAP = 70,
    ITEM_AUDIOTAPE = 71,
    ITEM_VIDEOTAPE = 72,
    ITEM_DATTAPE = 73,
    ITEM_SPOOLTAPE = 74,
    ITEM_MICROFILM = 75,
    ITEM_MICROCODE = 76,
    ITEM_LECTRE = 77,
    ITEM_MONEY = 78,
    ITEM_GOLDBAR = 79,
    ITEM_HEROIN = 80,
    ITEM_KEYCARD = 81,
    ITEM_KEYYALE = 82,
    ITEM_KEYBOLT = 83,
    ITEM_SUIT_LF_HAND = 84,
    ITEM_JOYPAD = 85,
    ITEM_ROCKETROUND = 86,
    ITEM_GRENADEROUND = 87,
    ITEM_TOKEN = 88,
    ITEM_IDS_MAX = 89
} ITEM_IDS;

// The last hand weapon: cycling and the all-guns mode run through 1-32.
#define ITEM_LAST_CYCLED ITEM_TANKSHELLS

typedef enum AMMOTYPE : s32 {
    AMMO_NONE = 0,
    AMMO_9MM,
    AMMO_9MM_2,
    AMMO_RIFLE,
    AMMO_SHOTGUN,
    AMMO_GRENADE,
    AMMO_ROCKETS,
    AMMO_REMOTEMINE,
    AMMO_PROXMINE,
    AMMO_TIMEDMINE,
    AMMO_KNIFE,
    AMMO_GRENADEROUND,
    AMMO_MAGNUM,
    AMMO_ZALVENGUN,
    AMMO_DARTS,
    AMMO_EXPLOSIVEPEN,
    AMMO_BOMBCASE,
    AMMO_FLARE,
    AMMO_PITON,
    AMMO_DYNAMITE,
    AMMO_BUG,
    AMMO_MICRO_CAMERA,
    AMMO_QVKEY,
    AMMO_PLASTIQUE,
    AMMO_WATCH_LASER,
    AMMO_WATCH_MAGNET,
    AMMO_UNK,
    AMMO_CAMERA,
    AMMO_TANK,
    AMMO_TOKEN,
    AMMOTYPE_MAX
} AMMOTYPE;
#define AMMOTYPE_GLOBAL_MAX 13

// The HUD ammo images, in the order of their block of 14 records; an ammo
// row's IconImage is 1 + the index here, 0 for none.
typedef enum AMMO_ICON {
    AMMO_ICON_NONE = 0,
    AMMO_ICON_9MM,
    AMMO_ICON_RIFLE,
    AMMO_ICON_SHOTGUN,
    AMMO_ICON_KNIFE,
    AMMO_ICON_GRENADEROUND,
    AMMO_ICON_ROCKET,
    AMMO_ICON_MINE,
    AMMO_ICON_GRENADE,
    AMMO_ICON_MAGNUM,
    AMMO_ICON_ZALVENGUN,
    AMMO_ICON_REMOTEMINE,
    AMMO_ICON_TIMEDMINE,
    AMMO_ICON_PROXMINE,
    AMMO_ICON_TANKSHELL,
    AMMO_ICON_COUNT = AMMO_ICON_TANKSHELL
} AMMO_ICON;

typedef struct AmmoStats {
    u32 MaxAmmo;
    u32 IconImage;  // AMMO_ICON
    f32 IconYOffset;
} AmmoStats;

// Behaviour bits of a weapon statistics row.
#define WEAPONSTATBITFLAG_ONEHANDED 0x100       // held in one hand (body pose)
#define WEAPONSTATBITFLAG_GUN 0x200             // body pose of a gun
#define WEAPONSTATBITFLAG_WATCHDISPLAY 0x4000   // watch display of the item
#define WEAPONSTATBITFLAG_COUNTS_HITS 0x10000   // hits count in the statistics
#define WEAPONSTATBITFLAG_FAVOURITE 0x20000     // time held counts for the favourite
#define WEAPONSTATBITFLAG_AUTOSWITCH 0x40000    // the automatic switch may choose it
#define WEAPONSTATBITFLAG_NO_COUNTER 0x80000    // no ammo counter
#define WEAPONSTATBITFLAG_DOUBLES 0x100000      // may be doubled under all-guns in solo
#define WEAPONSTATBITFLAG_MAG_ONLY 0x200000     // all the ammo sits in the magazine
#define WEAPONSTATBITFLAG_CARRIED_ONLY 0x400000 // the counter shows the carried count

typedef struct WeaponStats {
    f32 MuzzleFlashExtension;
    f32 PosX, PosY, PosZ;
    f32 PlayX, PlayY, PlayZ;
    s32 AmmoType;
    s16 MagSize;
    u8 AutomaticFiringRate;  // 255: not automatic
    s8 SingleFiringRate;
    u8 ObjectsShootThrough;
    u8 SoundTriggerRate;
    u16 Sound;
    struct ModelFileHeader *ptr_cartridge_struct;
    f32 DestructionAmount;
    f32 Inaccuracy;
    f32 Zoom;
    f32 CrosshairSpeed;
    f32 AimLockSpeed;
    f32 Sway;
    // Recoil and firing-cycle timing, one tick count per byte, in memory order.
    union {
        s8 RecoilBytes[4];
        s32 RecoilSpeed;
    };
    f32 RecoilBack, RecoilUp, BoltRecoilBack;
    f32 LoudnessMin, LoudnessMax;
    f32 NoiseIncreasePerShot, NoiseDecayLinearTime, NoiseDecayScaledTime;
    f32 ForceOfImpact;
    u32 BitFlags;
} WeaponStats;

typedef struct GunModelFileRecord {
    struct ModelFileHeader *item_header;
    const char *item_file_name;
    s32 has_no_model;
    const WeaponStats *item_weapon_stats;
    u16 upper_watch_text;
    u16 lower_watch_text;
    f32 watch_pos_x, watch_pos_y, watch_pos_z;
    f32 x_rotation, y_rotation;
    u16 weapon_of_choice_text;
    u16 watch_equipment_text;
    f32 equip_watch_x, equip_watch_y, equip_watch_z;
} GunModelFileRecord;

extern const GunModelFileRecord gitem_structs[ITEM_IDS_MAX];
extern const AmmoStats ammo_related[AMMOTYPE_MAX];
extern const WeaponStats default_weaponstats;
// Every statistics row, in table order (default_weaponstats not among them).
extern const WeaponStats *const g_WeaponStatsRows[];
extern const s32 g_WeaponStatsRowCount;

// The casing models the statistics rows name.
enum { CASING_MODEL_CARTRIDGE, CASING_MODEL_CARTBLUE, CASING_MODEL_CARTSHELL, CASING_MODEL_CARTRIFLE, CASING_MODEL_COUNT };
extern struct ModelFileHeader g_CasingHeaders[CASING_MODEL_COUNT];

// --- Statistics ----------------------------------------------------------------------
const WeaponStats *get_ptr_item_statistics(s32 item);
f32 gunItemGetDestructionAmount(s32 item);
f32 jarnwalkItemGetForceOfImpact(s32 item);
// Doubled while the game ticks once per video field.
s32 jarnwalkItemGetAutomaticFiringRate(s32 item);
s32 jarnwalkItemGetSoundTriggerRate(s32 item);
s32 jarnwalkItemGetSound(s32 item);
s32 jarnwalkItemGetObjectsShootThrough(s32 item);
// 1 when the item's behaviour bits share a bit with mask.
s32 jarnwalkItemCheckBitflags(s32 item, u32 mask);
// 1 when the automatic switch may choose the item: it uses no ammo or the
// current player carries some.
s32 jarnwalkItemHasAmmo(s32 item);
// The item's zoomed field of view (0 none).
f32 gunGetZoomStat(s32 item);

// --- Models and texts ----------------------------------------------------------------
// The fist stands for the current player's melee item.
struct ModelFileHeader *get_ptr_weapon_model_header_line(s32 item);
const char *gunGetFilename(s32 item);
s32 getCurrentWeaponOrItem(void);
const char *get_ptr_first_title_line_item(s32 item);
const char *get_ptr_second_title_line_item(s32 item);
const char *get_ptr_short_watch_text_for_item(s32 item);
const char *get_ptr_long_watch_text_for_item(s32 item);
// The item's table row; item 0's (logged) for an id outside 0-88.
const GunModelFileRecord *itemsGetRow(s32 item);
s32 get_keyanalyzer_flag(void);

// --- The hands' model slots ----------------------------------------------------------
s32 Gun_hand_without_item(s32 hand);
s32 get_itemtype_in_hand(s32 hand);
struct ModelFileHeader *get_ptr_itemheader_in_hand(s32 hand);
u8 *getPlayerWeaponBufferForHand(s32 hand);
u32 getSizeBufferWeaponInHand(s32 hand);
void remove_item_in_hand(s32 hand);
void place_item_in_hand_swap_and_make_visible(s32 hand, s32 item);

// --- Snapshots and tests -------------------------------------------------------------
// The four impact-sound handles, which snapshots skip.
extern struct ALSoundState *g_ImpactSfxStates[4];
void portGunSoundHoles(void (*hole)(void *start, u32 size));
// Forgets the last bad ids logged (tests).
void itemsTestResetLog(void);
