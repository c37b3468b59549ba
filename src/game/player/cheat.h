// Cheats: the table of cheats with their press sequences and masks, each
// player's ring of recent presses and its matching, the per-player active
// masks, and what turning a cheat on or off does.
#pragma once

#include "console/os.h"
#include "game/menu/menu_frontend.h"

// Rows of g_CheatInfo: ids 1-77, then the row of zeros that ends it.
#define CHEAT_COUNT 78
// Active masks: one byte per id 0-78.
#define CHEAT_MASK_BYTES 79

// The cheat ids (CHEAT_IDS).
#define CHEAT_UNUSED 0
#define CHEAT_EXTRA_MP_CHARS 1
#define CHEAT_INVINCIBILITY 2
#define CHEAT_ALLGUNS 3
#define CHEAT_MAXAMMO 4
#define CHEAT_DEBUG_UNK5 5
#define CHEAT_DEACTIVATE_INVINCIBILITY 6
#define CHEAT_LINEMODE 7
#define CHEAT_2X_HEALTH 8
#define CHEAT_2X_ARMOR 9
#define CHEAT_INVISIBILITY 10
#define CHEAT_INFINITE_AMMO 11
#define CHEAT_GROB_MODE 12
#define CHEAT_EXTRA_WEAPONS 13
#define CHEAT_TINY_JARN 14
#define CHEAT_PAINTBALL 15
#define CHEAT_10X_HEALTH 16
#define CHEAT_MAGNUM 17
#define CHEAT_LASER 18
#define CHEAT_ZALVEN_GUN 19
#define CHEAT_SILVER_RE7 20
#define CHEAT_GOLD_RE7 21
#define CHEAT_JARNPHASE 22
#define CHEAT_NO_RADAR_MP 23
#define CHEAT_TURBO_MODE 24
#define CHEAT_DEBUG_POS 25
#define CHEAT_FAST_ANIMATION 26
#define CHEAT_SLOW_ANIMATION 27
#define CHEAT_ENEMY_ROCKETS 28
#define CHEAT_2X_ROCKET_LAUNCHER 29
#define CHEAT_2X_GRENADE_LAUNCHER 30
#define CHEAT_2X_RCP90 31
#define CHEAT_2X_THROWING_KNIFE 32
#define CHEAT_2X_HUNTING_KNIFE 33
#define CHEAT_2X_LASER 34
#define CHEAT_UNLOCK_PAINTBALL 35
#define CHEAT_UNLOCK_ALLGUNS 54
#define CHEAT_UNLOCK_STAGE_FIRST 55 // solo stage 0
#define CHEAT_UNLOCK_STAGE_LAST 74 // solo stage 19
#define CHEAT_PORT_SNIPER_ROCKET 75
#define CHEAT_PORT_ENEMY_FF 76
#define CHEAT_PORT_UNLOCK_DOORS 77
#define CHEAT_INVALID 78
#define CHEAT_MAX 83

// Where a row's press sequence works and how it behaves.
#define CHEAT_MASK_MENUS 0x01
#define CHEAT_MASK_SPGAME 0x02
#define CHEAT_MASK_MPGAME 0x04
#define CHEAT_MASK_SHOW_TEXT 0x10  // a one-shot action: no active bit, a second entry acts again
#define CHEAT_MASK_GLOBAL 0x20     // on and off for every player at once
#define CHEAT_MASK_TOGGLE 0x40     // turned off when the stage ends

// The ring of recent presses per player.
#define CHEAT_RING_PRESSES 20
// The confirmation sound of the unlock cheats.
#define CHEAT_CONFIRM_SOUND 159
// The time recorded for a stage the stage-unlock cheat completes.
#define CHEAT_UNLOCK_STAGE_TIME 99999999
// The cheat menu's text for a row without one of its own.
#define CHEAT_DEFAULT_MENU_TEXT 0xB028

typedef struct CheatInfo {
    u8 cheat_id;
    u8 requiredInputCount;  // 10 with a sequence, else 0
    const u16 *cheatbuttons;
    u16 text_bank_id;  // the cheat menu's text, 0 for the default
    u32 maskfield;
} CheatInfo;

extern const CheatInfo g_CheatInfo[CHEAT_COUNT];
// Bit n of byte id: the cheat is on for player n.
extern u8 g_CheatPlayerTextRelated[CHEAT_MASK_BYTES];
// Cheats activated (unlocked and chosen) by id.
extern u8 g_CheatActivated[CHEAT_COUNT];
// Silences cheat notices while the first tick turns cheats on in a match.
extern s32 g_PortHudMsgQuiet;

void cheatButtonSampleInput(void);
void cheatTryActivateFromInputBuffer(void);
void cheatButtonHandleCheatsTurnedOn(s32 id);
void cheatButtonHandleCheatsTurnedOff(s32 id);
void cheatButtonTurnOnCheatForPlayers(s32 id);
// Stage end: the toggle cheats off for every player.
void cheatDisableAllCheats(void);
s32 cheatIsActive(s32 id);
s32 cheatIsEnemyRockets(s32 id);
s32 cheatCheckIfMPCheat(s32 id);
const char *cheatGetMenuTextPointer(s32 id);
// Stage load: every active mask cleared.
void initCheatTextBuffer(void);
// Stage load, per player: the press ring emptied.
void disableOnscreenCheatText(void);

// What the cheats ask of the characters and menus (chrtick.cpp,
// mpsetup.cpp): the characters' animation rate
// (1.0 after stage load) and making every multiplayer character selectable.
void setAnimationRate(f32 rate);
f32 getAnimationRate(void);
void unlock_all_mp_chars(void);
