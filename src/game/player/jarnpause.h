// The pause box's and the classic pillars' easing with the half-rate menu
// field, the ending stage's scrolling credits, and the player's own
// third-person body (solo_char_load), built in the first-person hands' model
// buffer in solo.
#pragma once

#include "console/gbi.h"
#include "console/os.h"

struct ModelFileHeader;
struct Model;
struct ChrRecord;

// Exponent of the eased curve, and its inverse used to recover the linear
// value from the eased one when the direction turns.
#define PAUSEBOX_EASE_POW 7.2126f
#define PAUSEBOX_EASE_INV 0.13864626f
// Ticks to open (watch states 1-4) and to close (states 7-8).
#define PAUSEBOX_OPEN_TICKS 95.0f
#define PAUSEBOX_CLOSE_TICKS 60.0f
#define PAUSEBOX_FAST_FACTOR 1.87f
#define PILLARS_TICKS 30.0f

extern f32 g_portPauseBoxRaw, g_portPauseBoxEased;
extern f32 g_portClassicPillarsRaw, g_portClassicPillarsEased;
extern f32 g_portMenuFieldAcc;
extern s32 g_portMenuField;

// What the easing asks of the watch and HUD code (watchmouse.cpp,
// hudlayout.cpp).
void portWatchMouseReset(void);
void portHudSlideTick(void);
// Advances the pause box and pillar easing of the current player.
void portPauseBoxTick(void);
// How far the pause box is shown (0 hidden, 1 fully).
f32 portPauseBoxShown(void);

// --- Credits -------------------------------------------------------------------------
#define CREDITS_STAGE 54
#define CREDITS_ROW_LINES 16
#define CREDITS_DEFAULT_X 220
#define CREDITS_DEFAULT_HZ 30
// A cell with this text id is empty.
#define CREDITS_EMPTY_TEXT 20497
// Rows a table may hold when it does not lie in the loaded setup file.
#define CREDITS_ROWS_MAX 4096
#define CREDITS_ALIGN_RIGHT 1
#define CREDITS_ALIGN_CENTRE 2
#define CREDITS_KEEP_ALIGNMENT 0x8000
#define CREDITS_RUNNING 1
#define CREDITS_DONE 2

typedef struct CreditsEntry {
    u16 TextId1, TextId2;
    s16 Position1;
    u16 Alignment1;
    s16 Position2;
    u16 Alignment2;
} CreditsEntry;

extern CreditsEntry *credits_pointer;
extern s32 credits_state;
extern s32 g_CreditsScroll;
// Fields the skip hint still shows (the camera code counts them down).
extern s32 g_portSkipHintFields;

Gfx *jarnviewRenderCredits(Gfx *gdl);
// The same on any stage (the stage check is jarnviewRenderCredits').
Gfx *creditsDraw(Gfx *gdl);
// Forgets QV_CREDITSHZ and QV_PAUSEDBG and the easing's remembered
// directions (tests).
void pauseTestReset(void);

// --- The player's body ---------------------------------------------------------------
// The solo body is built in the right hand's gun buffer; it never takes more
// than this of it.
#define SOLO_CHAR_BUFFER_BYTES 84000u
#define SOLO_CHAR_ALIGN 64u
#define SOLO_CHAR_INSTANCE_GAP 127u
#define SOLO_CHAR_WEAPON_GAP 192u
#define SOLO_CHAR_SCALE 0.97f
// Data words of the solo instance beyond the body's and head's parts.
#define SOLO_CHAR_SPARE_WORDS 10
#define SOLO_CHAR_ULVO_BODY 21
// The swirl's camera mode, in which the body holds the right starting weapon.

#define SOLO_CHAR_DEG_TO_RAD 0.017453292f

// Where the solo body's pieces go in the hand buffer: offsets of the body
// file, the head file, the model instance and the weapon's model.
typedef struct SoloCharLayout {
    u32 body, head, instance, weapon;
    s32 hasWeapon;
} SoloCharLayout;
// Lays the pieces out in room bytes: false when body, head and instance do
// not fit; a weapon model that does not fit is left out (hasWeapon 0).
bool soloCharLayout(u32 bodyBytes, u32 headBytes, u32 instanceBytes, u32 weaponBytes, u32 room, SoloCharLayout *out);
// Body and head model numbers of the solo costume and folder hero.
void soloCharBodyHead(s32 jarntype, s32 hero, s32 *body, s32 *head);
// Creates or refreshes the current player's body character.
void solo_char_load(void);

// The pieces solo_char_load builds the body from. Kinds of model file: a
// body or head row of the characters' table, or a prop model (the held
// weapon).
#define SOLO_CHAR_FILE_BODY 0
#define SOLO_CHAR_FILE_HEAD 1
#define SOLO_CHAR_FILE_PROP 2
// The file's name in the ROM image, or null for a number outside its table.
const char *soloCharFileName(s32 kind, s32 number);
// Loads the file into target (at most room bytes) under header, a copy of the
// table's header, with textures in pool (null: the stage's): the bytes it
// took, or 0 with a line when it is missing or does not fit.
u32 soloCharLoadFile(s32 kind, s32 number, struct ModelFileHeader *header, u8 *target, u32 room,
                     struct texpool *pool);
// An animated instance of the loaded body with its head: the record and its
// data words (body parts + head parts + 10).
u32 soloCharInstanceBytes(const struct ModelFileHeader *body, const struct ModelFileHeader *head);
// The body's character at the prop's position, yaw and tile (null when the
// characters' slots are full).
struct ChrRecord *soloCharCreateCharacter(struct PropRecord *prop, struct Model *model, f32 yaw);
s32 soloCharModelAnimating(struct Model *model);
void soloCharScale(struct Model *model, f32 scale);
// A match body that has no head of its own, drawn without one in the Ulvo
// look mode.
s32 soloCharHeadless(s32 body);
// Multiplayer: the player's chosen character's body and head.
s32 get_player_mp_char_body(s32 player);
s32 get_player_mp_char_head(s32 player);
