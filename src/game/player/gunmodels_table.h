// The first-person gun model files: what each entry of a gun file's switch
// table means, and the header records of the gun files the test cartridge
// holds. The program fills its item header records from these rows and the
// cartridge builder writes the files from them, so the counts a load reads
// and the files agree.
// Self-contained: the builder includes it without the game's headers.
#pragma once

// Entries of a gun file's switch table. A missing entry (0) skips its part.
#define GUN_PART_FLASH 0      // the muzzle flash: a switch below the group that places it
#define GUN_PART_FLASH2 1     // a further flash plane facing the camera
#define GUN_PART_FLASH3 2     // a third (the kf7 skeleton only)
#define GUN_PART_EJECT 3      // where cases leave the gun (a group)
#define GUN_PART_CYLINDER 4   // the revolver's cylinder (a group)
#define GUN_PART_HAMMER 5     // the revolver's hammer (a group)
#define GUN_PART_TILT 6       // the part that tilts while the trigger is held (a group)
#define GUN_PART_BOLT 7       // the bolt (a group)
#define GUN_PART_HAND_FIRST 8 // switches 8-13 (and 35): the hand's own parts
#define GUN_PART_HAND_LAST 13
#define GUN_PART_HELD_FIRST 14 // switches 14 and 15: the held item shown in the gun
#define GUN_PART_SCREEN 16     // an animated screen
#define GUN_PART_SHELLS_A 18   // five shells, and their pairs at 23-27
#define GUN_PART_SHELLS_B 23
#define GUN_PART_TILT_AXIS 28 // the axis the tilting part turns about
#define GUN_PART_CUFF 29      // the first of the six cuffs
#define GUN_PART_HAND_EXTRA 35
#define GUN_PARTS_FULL 36

// A piece of a cartridge gun model, in model units (the gun is drawn at a
// tenth of them). part: the switch-table entry naming it, -1 none; group: a
// matrix-carrying group at origin (the piece's own matrix); toggle: a switch
// node whose rw word shows the piece; box: x, y, z bounds of the one-colour
// box it draws, none when all are 0.
typedef struct GunModelPiece {
    int part;
    int group;
    int toggle;
    float origin[3];
    float box[6];
    unsigned rgba;
} GunModelPiece;

#define GUN_MODEL_PIECES_MAX 12

// A cartridge gun file: the item whose first-person model it is, its name,
// the header record's counts, the texture number of its one texture row (0:
// no row), the body box (drawn by the root group, matrix 0) and its pieces.
typedef struct GunModelFileRowTc {
    int item;
    const char *name;
    int numSwitches;
    int numMatrices;
    unsigned texnum;
    float body[6];
    unsigned bodyRgba;
    int pieces;
    GunModelPiece piece[GUN_MODEL_PIECES_MAX];
} GunModelFileRowTc;

#define GUN_TC_ITEM_FIST 1
#define GUN_TC_ITEM_WPPK 4
#define GUN_TC_ITEM_GRENADE 26
#define GUN_TC_ITEM_KF7 8    // its header names the kf7 skeleton: three flash planes
#define GUN_TC_ITEM_RUGER 18 // its header names the revolver skeleton: cylinder and hammer
#define GUN_TC_RGBA_REVOLVER 0x707078FFu
#define GUN_TC_RGBA_KF7 0x604020FFu
// The revolver's cylinder and hammer carry matrices 3 and 4 (the slots the
// watch places them in).
#define GUN_TC_REVOLVER_CYLINDER_MTX 3
#define GUN_TC_REVOLVER_HAMMER_MTX 4
#define GUN_TC_RGBA_WPPK 0xC02090FFu
#define GUN_TC_RGBA_SLIDE 0x901870FFu
#define GUN_TC_RGBA_FLASH 0xFFE040FFu
#define GUN_TC_RGBA_HAND 0xE0A080FFu
#define GUN_TC_RGBA_GRENADE 0x305020FFu
// The pistol's muzzle and ejection port (model units).
#define GUN_TC_WPPK_MUZZLE_Z -175.0f
#define GUN_TC_WPPK_EJECT_X 20.0f

// The cuffs: six small bands on the hand, one colour each.
#define GUN_TC_CUFFS(y)                                                                                      \
    {GUN_PART_CUFF + 0, 0, 1, {0, 0, 0}, {-32, 32, y, y + 8, -12, 42}, 0x202020FFu},                         \
        {GUN_PART_CUFF + 1, 0, 1, {0, 0, 0}, {-32, 32, y, y + 8, -12, 42}, 0x303060FFu},                     \
        {GUN_PART_CUFF + 2, 0, 1, {0, 0, 0}, {-32, 32, y, y + 8, -12, 42}, 0x603030FFu},                     \
        {GUN_PART_CUFF + 3, 0, 1, {0, 0, 0}, {-32, 32, y, y + 8, -12, 42}, 0x306030FFu},                     \
        {GUN_PART_CUFF + 4, 0, 1, {0, 0, 0}, {-32, 32, y, y + 8, -12, 42}, 0x606060FFu}, {                   \
        GUN_PART_CUFF + 5, 0, 1, {0, 0, 0}, {-32, 32, y, y + 8, -12, 42}, 0xA0A0A0FFu                        \
    }

#define GUN_TC_MODELS 5
static constexpr GunModelFileRowTc kGunModelFilesTc[GUN_TC_MODELS] = {
    // The fist: only the hand, which shows while the hand's parts are on.
    {GUN_TC_ITEM_FIST,
     "GfistZ",
     GUN_PARTS_FULL,
     1,
     0,
     {0, 0, 0, 0, 0, 0},
     0,
     7,
     {{GUN_PART_HAND_FIRST, 0, 1, {0, 0, 0}, {-40, 40, -120, -30, -60, 30}, GUN_TC_RGBA_HAND},
      GUN_TC_CUFFS(-130)}},
    // The pistol: body, trigger (tilting), slide (bolt), ejection port,
    // flash, hand and cuffs; one cartridge texture row for the audit.
    {GUN_TC_ITEM_WPPK,
     "GwppkZ",
     GUN_PARTS_FULL,
     5,
     5,
     {-25, 25, -40, 30, -170, 20},
     GUN_TC_RGBA_WPPK,
     11,
     {{GUN_PART_TILT, 1, 0, {0, -30, -20}, {-5, 5, -15, 0, -5, 5}, 0x202020FFu},
      {GUN_PART_BOLT, 1, 0, {0, 30, 0}, {-20, 20, 0, 12, -160, 10}, GUN_TC_RGBA_SLIDE},
      {GUN_PART_EJECT, 1, 0, {GUN_TC_WPPK_EJECT_X, 30, -40}, {0, 0, 0, 0, 0, 0}, 0},
      {GUN_PART_FLASH, 1, 1, {0, 10, GUN_TC_WPPK_MUZZLE_Z}, {-12, 12, -12, 12, -30, 0}, GUN_TC_RGBA_FLASH},
      {GUN_PART_HAND_FIRST, 0, 1, {0, 0, 0}, {-30, 30, -120, -40, -10, 40}, GUN_TC_RGBA_HAND},
      GUN_TC_CUFFS(-130)}},
    // The revolver: trigger (tilting), flash, cylinder and hammer (groups of
    // their own, matrices 3 and 4), hand and cuffs.
    {GUN_TC_ITEM_RUGER,
     "GrugerZ",
     GUN_PARTS_FULL,
     5,
     0,
     {-25, 25, -50, 30, -200, 20},
     GUN_TC_RGBA_REVOLVER,
     11,
     {{GUN_PART_TILT, 1, 0, {0, -30, -20}, {-5, 5, -15, 0, -5, 5}, 0x202020FFu},
      {GUN_PART_FLASH, 1, 1, {0, 10, -210}, {-12, 12, -12, 12, -30, 0}, GUN_TC_RGBA_FLASH},
      {GUN_PART_CYLINDER, 1, 0, {0, 10, -40}, {-20, 20, -20, 20, -30, 30}, 0x404048FFu},
      {GUN_PART_HAMMER, 1, 0, {0, 30, 10}, {-4, 4, 0, 15, -4, 4}, 0x202020FFu},
      {GUN_PART_HAND_FIRST, 0, 1, {0, 0, 0}, {-30, 30, -120, -40, -10, 40}, GUN_TC_RGBA_HAND},
      GUN_TC_CUFFS(-130)}},
    // The kf7: the flash and its two planes (each a group with a switch),
    // the bolt, hand and cuffs.
    {GUN_TC_ITEM_KF7,
     "Gak47Z",
     GUN_PARTS_FULL,
     5,
     0,
     {-25, 25, -60, 30, -300, 40},
     GUN_TC_RGBA_KF7,
     11,
     {{GUN_PART_FLASH, 1, 1, {0, 10, -310}, {-12, 12, -12, 12, -30, 0}, GUN_TC_RGBA_FLASH},
      {GUN_PART_FLASH2, 1, 1, {0, 0, 0}, {-15, 15, -15, 15, 0, 0}, GUN_TC_RGBA_FLASH},
      {GUN_PART_FLASH3, 1, 1, {0, 0, 0}, {-15, 15, -15, 15, 0, 0}, GUN_TC_RGBA_FLASH},
      {GUN_PART_BOLT, 1, 0, {0, 30, 0}, {-10, 10, 0, 10, -100, 0}, GUN_TC_RGBA_SLIDE},
      {GUN_PART_HAND_FIRST, 0, 1, {0, 0, 0}, {-30, 30, -120, -40, -10, 40}, GUN_TC_RGBA_HAND},
      GUN_TC_CUFFS(-130)}},
    // The grenade: its body, the hand and cuffs.
    {GUN_TC_ITEM_GRENADE,
     "GgrenadeZ",
     GUN_PARTS_FULL,
     1,
     0,
     {-20, 20, -20, 20, -20, 20},
     GUN_TC_RGBA_GRENADE,
     7,
     {{GUN_PART_HAND_FIRST, 0, 1, {0, 0, 0}, {-30, 30, -100, -20, -10, 40}, GUN_TC_RGBA_HAND},
      GUN_TC_CUFFS(-110)}},
};
