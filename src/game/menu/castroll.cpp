// The cast roll, the no-controllers screen and the emulator menu.
#include "game/menu/castroll.h"

#include "deb.h"
#include "game/chr/chrbody.h"
#include "game/core/dyn.h"
#include "game/core/viewport.h"
#include "game/files/savefile.h"
#include "game/input/ramrom.h"
#include "game/level/lvl.h"
#include "game/menu/filesel_needs.h"
#include "game/menu/frontcursor.h"
#include "game/menu/lang.h"
#include "game/menu/menu_handlers.h"
#include "game/menu/menudriver.h"
#include "game/menu/text.h"
#include "game/menu/text_gbi.h"
#include "game/model/anim.h"
#include "game/model/animtable.h"
#include "game/model/blood.h"
#include "game/model/gamemath.h"
#include "game/model/image.h"
#include "game/model/modeldraw.h"
#include "game/model/modelfile.h"
#include "game/model/modelinst.h"
#include "game/model/modelmatrix.h"
#include "game/player/jarncamera.h"
#include "game/player/player.h"
#include "game/prop/objinit.h"
#include "game/files/file.h"
#include "port_console.h"
#include "romdata.h"
#include "port_joy.h"
#include "port_settings.h"
#include "port_video.h"
#include "random.h"
#include "snd.h"

#include <math.h>
#include <stdint.h>

#include <initializer_list>

// Runs three menus, each through an init, interface, constructor and update function. For the cast
// roll, init loads one character with a random animation and perhaps a weapon into the scratch
// buffer, interface advances g_MenuTimer and picks the next row, and constructor poses and draws
// the models behind a fading veil. The models stay in cast_model and cast_model_weapon until
// update releases them, so update has to run before the next init reuses the buffer and the static
// file headers. full_actor_intro separates the full roll from the attract roll. The no-controllers
// screen only draws two lines, and the emulator menu hands its work to the spectrum functions.
s32 full_actor_intro;
// Row of intro_char_table on show. Init and the drawing both read a value outside 0 to 33 as row
// 0, so the names still match the body.
s32 intro_character_index;
s32 randomly_selected_intro_animation;
s32 intro_animation_count;
// Held as untyped pointers and read through castModel and castWeapon. Either may be null when a
// file was missing or did not fit, and the roll then runs on with the names alone or with an
// unarmed character.
void *cast_model;
void *cast_model_weapon;

f32 cast_camera_dist_start, cast_camera_dist_end, cast_camera_angle_start, cast_camera_angle_end,
    cast_camera_height_start, cast_camera_height_end;
f32 cast_camera_dist, cast_camera_angle, cast_camera_height;
// Set by init and cleared by crSmoothTarget. While it is set, both smoothers start from the
// current pose instead of easing in from the previous character's.
s32 cast_camera_reset;
// The accumulators hold running sums that carry over from frame to frame, and the smoothed values
// are those sums times CAST_SMOOTH_GAIN. The target values are relative to cast_rootpos_smoothed,
// not world positions.
coord3d cast_rootpos_smoothed, cast_rootvel_accumulator, cast_rootvel_smoothed, cast_target_accumulator,
    cast_target_smoothed;
s32 cast_flip;

static const coord3d cast_camera_target = {{0.0f, 0.0f, 0.0f}};
static const coord3d cast_camera_up = {{0.0f, 1.0f, 0.0f}};
// A point in the space of the character's root matrix. crSmoothTarget carries it through that
// matrix, so the point looked at turns with the body.
static const coord3d cast_camera_offset = {{0.0f, 40.0f, 25.0f}};
static const coord3d zeroCoord = {{0.0f, 0.0f, 0.0f}};

#define T(n) ((u16)(n))
// The rows play in this order. The closing row with body -1 is never shown: the index checks stop
// at INTRO_CHAR_ROWS - 1, so a new row goes before it and INTRO_CHAR_ROWS grows with it. Bodies
// 22, 16 and 9 may be swapped for others at init, so a row does not fix the model.
const intro_char intro_char_table[INTRO_CHAR_ROWS] = {
    {5, 78, T(40163), T(40164), T(40163), 0, 1},   {22, 74, T(40165), T(40168), T(40169), 0, 0},
    {16, -1, T(40165), T(40170), T(40163), 0, 0},  {9, -1, T(40165), T(40171), T(40172), 0, 0},
    {11, -1, T(40166), T(40173), T(40174), 0, 0},  {7, -1, T(40166), T(40175), T(40176), 0, 0},
    {6, -1, T(40166), T(40177), T(40163), 0, 0},   {10, -1, T(40166), T(40178), T(40179), 0, 0},
    {19, 69, T(40166), T(40180), T(40181), 0, 0},  {2, -97, T(40163), T(40189), T(40163), 0, 1},
    {3, -97, T(40163), T(40188), T(40163), 0, 1},  {35, -97, T(40163), T(40199), T(40163), 0, 1},
    {28, -97, T(40163), T(40199), T(40163), 0, 1}, {18, -97, T(40163), T(40192), T(40163), 0, 1},
    {17, -97, T(40163), T(40190), T(40163), 0, 1}, {20, -97, T(40163), T(40193), T(40163), 0, 1},
    {36, -1, T(40163), T(40198), T(40163), 0, 1},  {1, -97, T(40163), T(40187), T(40163), 0, 1},
    {29, -97, T(40163), T(40200), T(40163), 0, 1}, {33, -97, T(40163), T(40200), T(40163), 0, 1},
    {34, -97, T(40163), T(40200), T(40163), 0, 1}, {32, -97, T(40163), T(40200), T(40163), 0, 1},
    {19, -97, T(40163), T(40194), T(40163), 0, 1}, {38, -97, T(40163), T(40195), T(40163), 0, 1},
    {37, -97, T(40163), T(40194), T(40163), 0, 1}, {21, -1, T(40163), T(40196), T(40163), 0, 1},
    {0, -97, T(40163), T(40186), T(40163), 0, 1},  {4, -97, T(40163), T(40191), T(40163), 0, 1},
    {39, -97, T(40163), T(40197), T(40163), 0, 1}, {40, -97, T(40163), T(40197), T(40163), 0, 1},
    {14, -1, T(40167), T(40182), T(40163), 0, 0},  {13, -1, T(40167), T(40183), T(40163), 0, 0},
    {15, -1, T(40167), T(40184), T(40163), 0, 0},  {12, -1, T(40167), T(40185), T(40163), 0, 0},
    {-1, 0, 0, 0, 0, 0, 0},
};
#undef T

// Init counts the rows up to animID -1 and draws evenly among them, here 22. Sixteen of them ask
// for a pistol, three for a rifle and three for no weapon.
const intro_animation intro_animation_table[INTRO_ANIMATION_ROWS] = {
    {63, 98, 1.0f, 0},   {66, 21, 1.0f, 1},   {67, 26, 1.0f, 1},   {72, 0, 1.0f, 1},    {76, 0, 1.0f, 1},
    {89, 0, 0.91f, 1},   {98, 31, 1.0f, 1},   {99, 0, 1.0f, 1},    {100, 0, 1.0f, 1},   {102, 0, 1.0f, 1},
    {103, 0, 1.0f, 1},   {153, 248, 1.0f, 0}, {163, 150, 1.0f, 0}, {70, 0, 0.9f, 1},    {74, 0, 0.9f, 1},
    {80, 0, 0.9f, 1},    {97, 51, 1.0f, 1},   {150, 0, 0.9f, 1},   {151, 0, 0.9f, 1},   {152, 37, 1.0f, 2},
    {161, 300, 1.0f, 2}, {160, 120, 1.0f, 2}, {-1, 0, 0, 0},
};

// Model numbers for PitemZ_entries. The doubled 195 and 205 come up twice as often as the others.
// crWeaponProp takes its draw modulo 10 here and modulo 6 for the rifles, so those numbers must
// follow the array lengths.
const s32 random_pistols_in_intro[10] = {191, 204, 193, 195, 195, 205, 205, 190, 187, 208};
const s32 random_rifles_in_intro[6] = {184, 188, 197, 207, 185, 210};
// Loaded as the palette by constructor_menu19_spectrum, whose load names 8 entries, so the length
// here and the count there must stay equal.
const u16 color_palette_entries_50_percent[8] = {0x0001, 0x001F, 0x03C1, 0x03DF, 0x7801, 0x781F, 0x7BC1, 0x7BDF};

#define CAST_TEXT_EMPTY 40163
#define CAST_BUTTONS_ANY 0xFFFF
#define CAST_BUTTON_START 0x1000
#define CAST_RANDOM_HEAD (-97)
#define CAST_SCALE 0.1f
#define CAST_PLAYSPEED 0.5f
#define CAST_SWITCH_RIGHT_HAND 3
#define CAST_SWITCH_LEFT_HAND 5
#define CAST_FLASH_SWITCH_A 0
#define CAST_FLASH_SWITCH_B 2
#define CAST_PROP_PISTOL 191
#define CAST_PROP_SECRET1 190
#define CAST_PROP_SECRET2 187
#define CAST_PROP_SECRET3 208
#define CAST_MUSIC_TRACK 2
#define CAST_RARE_DRAW 10000u
#define CAST_PI 3.1415927f
#define CAST_TWO_PI 6.2831855f
#define CAST_ANGLE_END_SPAN 2.5132741f
// Keep and gain add up to 1, which makes the accumulator settle at value / gain. A constant input
// of 3 settles at 60, because 60 * 0.95 + 3 = 60, and 60 * 0.05 gives back 3.
#define CAST_SMOOTH_KEEP 0.95f
#define CAST_SMOOTH_GAIN 0.05f
#define CAST_SCREEN_W 440
#define CAST_SCREEN_H 330
#define CAST_RGBA_BOX 0x00000000u
#define CAST_PROPTYPE 7
// The mission select's default slot, where the full roll leaves the cursor.
#define CAST_MISSION_CURSOR_X 212.0f
#define CAST_MISSION_CURSOR_Y 270.0f

// The row's model files: copies of the table's header records loaded into
// the cast's share of the scratch buffer.
static ModelFileHeader sBodyFile, sHeadFile, sWeaponFile;
// One pool takes the textures of the body, the head and the weapon. Init sets it up afresh over
// the first CAST_TEXPOOL_BYTES of the scratch buffer for each character.
static texpool sCastPool;

static u16 crRealPressed(s32 pad, u16 mask) { return joyGetButtonsPressedThisFrame(pad, mask); }
static const CastRollInput kRealInput = {crRealPressed, joyGetButtons};
// The interface and init functions read the pads through this pointer without a null check. The
// test setter keeps that sound by putting kRealInput in place of null.
static const CastRollInput *sIn = &kRealInput;

static Model *castModel(void) { return (Model *)cast_model; }
static Model *castWeapon(void) { return (Model *)cast_model_weapon; }

// A fresh number in [0, 1).
static f32 crRandomUnit(void) { return (f32)((f64)randomGetNext() / 4294967296.0); }

// Rises over units 0 to 29, stays at 1 from 30 to 150 and falls until 180. For example t = 15
// gives 15 / 30 = 0.5 and t = 165 gives (180 - 165) / 30 = 0.5. A negative t, or one past the end,
// gives 0, so a frame that overshoots the row stays black.
f32 castRollFade(s32 t) {
    if (t <= CAST_FADE_UNITS - 1) return t < 0 ? 0.0f : (f32)t / (f32)CAST_FADE_UNITS;
    if (t <= CAST_ROW_UNITS - CAST_FADE_UNITS) return 1.0f;
    if (t <= CAST_ROW_UNITS - 1) return (f32)(CAST_ROW_UNITS - t) / (f32)CAST_FADE_UNITS;
    return 0.0f;
}

// --- Init --------------------------------------------------------------------------------------

// Loads a model file into the cast's share: a copy of the table's record,
// loaded into what is left of the share (the loader never writes past the
// size it is given and refuses a file that does not fit), and the cursor
// moved on by the loaded size padded to 64 bytes. Null, with a line, when the
// file is missing or does not fit, so nothing reaches the depth buffer.
ModelFileHeader *castRollLoadIntoShare(ModelFileHeader *copy, const ModelFileHeader *record, const char *name,
                                       u8 **cursor, u32 *left) {
    if (!record || !name) return nullptr;
    const s32 index = fileGetIndex(name);
    if (index <= 0 || !romdataFileServed(index)) {
        portConLogf("qv: castroll: %s is not in the ROM image - left out\n", name);
        return nullptr;
    }
    *copy = *record;
    // The pointers are cleared so that the test after loading can tell success from failure: a
    // RootNode that is still null means nothing was loaded. The table's own record stays
    // untouched, since only the copy is written.
    copy->RootNode = nullptr;
    copy->Switches = nullptr;
    copy->Textures = nullptr;
    copy->isLoaded = 0;
    // With no room left the loader is not called at all, RootNode stays null, and the file is
    // reported below as not fitting.
    if (*left > 0) load_object_fill_header(copy, name, *cursor, *left, &sCastPool);
    // Rounds the loaded size up to a multiple of 64, so 100 bytes take 128 and 128 stay 128. The
    // next file therefore starts at the same alignment as this one.
    const u32 used = (get_pc_buffer_remaining_value(name) + 63u) & ~63u;
    // A root that is the shared empty node counts as a failure too. On this path *cursor and *left
    // keep their values, so a later, smaller file can still use the room.
    if (!copy->RootNode || copy->RootNode == &s_portEmptyModelNode || used > *left) {
        portConLogf("qv: castroll: %s does not fit the %u bytes left of the cast's share - left out\n", name, *left);
        copy->RootNode = nullptr;
        return nullptr;
    }
    modelCalculateRwDataLen(copy);
    *cursor += used;
    *left -= used;
    return copy;
}

// Gives the model number of a weapon for an animation's preset, or -1 for none. The preset 2 draws
// from the rifles and any other value but 0 from the pistols. Three of the pistols need an unlock
// and become CAST_PROP_PISTOL without it, so with none of them unlocked that one comes up in 4 of
// 10 draws instead of 1.
static s32 crWeaponProp(s32 preset) {
    if (preset == 0) return -1;
    s32 prop = preset == 2 ? random_rifles_in_intro[randomGetNext() % 6] : random_pistols_in_intro[randomGetNext() % 10];
    if (prop == CAST_PROP_SECRET1 && !fileIsCradleCompletedAnyFolder()) prop = CAST_PROP_PISTOL;
    if (prop == CAST_PROP_SECRET2 && !check_aztec_completed_any_folder_secret_00()) prop = CAST_PROP_PISTOL;
    if (prop == CAST_PROP_SECRET3 && !fileIsEgyptCompletedOn00AnyFolder()) prop = CAST_PROP_PISTOL;
    return prop;
}

// Puts the model back at the origin with no turn before the animation starts, so the camera can
// work from a known place. The speed, scale and offset are set even when the animation turns out
// to be missing.
static void crStartAnimation(Model *m, const intro_animation *row) {
    modelSetAnimTranslationScale(m, CAST_SCALE);
    setsuboffset(m, &zeroCoord);
    setsubroty(m, 0.0f);
    modelSetAnimPlaySpeed(m, CAST_PLAYSPEED, 0.0f);
    const s32 id = row->animID;
    // An id outside the list is treated like an empty place. The table holds addresses in 32 bits,
    // which is why the entry is widened through uintptr_t before it becomes a pointer.
    const u32 entry = id >= 0 && id < ANIMTABLE_LIST1_ENTRIES ? animation_table_ptrs1[id] : 0;
    // Empty places of the list hold a marker, not a record.
    if (entry <= 1) {
        portConLogf("qv: castroll: animation %d is not in the table - the character stands still\n", id);
        return;
    }
    modelSetAnimation(m, (ModelAnimation *)(uintptr_t)entry, cast_flip, row->startframeoffset, row->playback_speed,
                      0.0f);
}

// Prepares the character for intro_character_index. It runs once for each row, so the random
// choices of side, animation, weapon and camera path differ from one character to the next.
void init_menu18_displaycast(void) {
    // 1.
    cast_flip = (s32)(randomGetNext() & 1);
    // 2.
    if (full_actor_intro && intro_character_index == 0) {
        // Only the first row of the full roll starts the music. The later rows pass through here
        // as well and would otherwise restart the track each time.
        musicTrack1ApplySeqpVol(portMusicVolumeRaw());
        g_musicXTrack1Fade = 0;
        musicTrack1Play(CAST_MUSIC_TRACK);
    }
    // 3.
    intro_animation_count = 0;
    while (intro_animation_count < INTRO_ANIMATION_ROWS && intro_animation_table[intro_animation_count].animID >= 0)
        intro_animation_count++;
    // The test for an empty table keeps the modulo from dividing by zero.
    randomly_selected_intro_animation = intro_animation_count > 0 ? (s32)(randomGetNext() % (u32)intro_animation_count)
                                                                  : 0;
    // 4.
    s32 index = intro_character_index;
    if (index < 0 || index >= INTRO_CHAR_ROWS - 1) index = 0;
    s32 body = intro_char_table[index].body;
    s32 head = intro_char_table[index].head;
    bool varied22 = false;
    if (body == 22) {
        // Body and head are replaced as a pair, because a head drawn on its own might not belong
        // to the new body.
        static const s32 kVariants[5][2] = {{22, 74}, {23, 75}, {24, 75}, {25, 75}, {5, 78}};
        const u32 v = randomGetNext() % 5;
        body = kVariants[v][0];
        head = kVariants[v][1];
        varied22 = true;
    } else if (body == 16) {
        if (randomGetNext() & 1) body = 79;
    } else if (body == 9) {
        if (randomGetNext() & 1) body = 8;
    }
    // Runs after the body has been swapped, so the random head is asked for with the body that
    // will really be loaded.
    if (!varied22 && head == CAST_RANDOM_HEAD) head = get_random_head(body);
    // 5.
    cast_model = nullptr;
    cast_model_weapon = nullptr;
    u8 *scratch = ptr_logo_and_walletjarn_DL;
    const intro_animation *anim = &intro_animation_table[randomly_selected_intro_animation];
    s32 weaponProp = -1;
    if (scratch) {
        // The texture pool and the model share end at 102400 + 98656 = 201056, which is
        // CAST_ZBUF_OFFSET. Rounding the address up to 64 bytes can only move the depth buffer
        // away from the models, never into them.
        const uintptr_t z = ((uintptr_t)scratch + CAST_ZBUF_OFFSET + 63u) & ~(uintptr_t)63u;
        zbufSetBuffer((void *)z, CAST_SCREEN_W, CAST_SCREEN_H);
        texInitPool(&sCastPool, scratch, CAST_TEXPOOL_BYTES);
        // The body, the head and the weapon are loaded one behind the other through this cursor.
        // The weapon comes last and gets only what the other two leave.
        u8 *cursor = scratch + CAST_TEXPOOL_BYTES;
        u32 left = CAST_MODEL_SHARE_BYTES;
        ModelFileHeader *bodyFile = nullptr, *headFile = nullptr;
        if (chrBodyNumValid(body)) {
            bodyFile = castRollLoadIntoShare(&sBodyFile, c_item_entries[body].header, c_item_entries[body].filename, &cursor, &left);
        }
        // No head is loaded without a body, since setup_chr_instance is only called with a body
        // file. A negative number means the body keeps its own head.
        if (bodyFile && head >= 0 && head < CHR_BODY_ROWS) {
            headFile = castRollLoadIntoShare(&sHeadFile, c_item_entries[head].header, c_item_entries[head].filename, &cursor, &left);
        }
        // 6. Without its head's file the body shows its own head, if any.
        if (bodyFile) cast_model = setup_chr_instance(body, headFile ? head : -1, bodyFile, headFile, 0);
        if (castModel()) modelSetScale(castModel(), CAST_SCALE);
        // 7.
        weaponProp = crWeaponProp(anim->camera_preset);
        if (castModel() && weaponProp >= 0 && weaponProp < PROP_MODEL_COUNT) {
            ModelFileHeader *wf = castRollLoadIntoShare(&sWeaponFile, PitemZ_entries[weaponProp].header,
                                         PitemZ_entries[weaponProp].filename, &cursor, &left);
            Model *w = wf ? modelmgrInstantiateModel(wf) : nullptr;
            const s32 hand = cast_flip ? CAST_SWITCH_LEFT_HAND : CAST_SWITCH_RIGHT_HAND;
            // The switch node marks the hand. A body without it leaves node null, and crCharacter
            // then hangs the weapon on the root matrix.
            ModelNode *node = bodyFile->Switches && hand < bodyFile->numSwitches ? bodyFile->Switches[hand] : nullptr;
            if (w) {
                modelSetScale(w, CAST_SCALE);
                w->attachedto = castModel();
                w->attachedto_objinst = node;
                cast_model_weapon = w;
            }
        }
    } else {
        weaponProp = crWeaponProp(anim->camera_preset);
    }
    // 8.
    if (castModel()) crStartAnimation(castModel(), anim);
    // 9.
    g_MenuTimer = 0;
    // 10.
    cast_camera_dist_start = 70.0f + 80.0f * crRandomUnit();
    cast_camera_dist_end = 70.0f + 80.0f * crRandomUnit();
    cast_camera_angle_start = (crRandomUnit() - 0.5f) * CAST_TWO_PI;
    cast_camera_angle_end = (crRandomUnit() - 0.5f) * CAST_ANGLE_END_SPAN;
    cast_camera_height_start = 200.0f * crRandomUnit() - 100.0f;
    cast_camera_height_end = 200.0f * crRandomUnit() - 100.0f;
    cast_camera_reset = 1;
    // crSmoothRoot counts on this zero: on the first frame it takes the whole root position as one
    // step from the origin.
    cast_rootpos_smoothed = zeroCoord;
    cast_camera_dist = cast_camera_dist_start;
    cast_camera_angle = cast_camera_angle_start;
    cast_camera_height = cast_camera_height_start;
}

void update_menu18_displaycast(void) {
    // The weapon goes first because its attachedto still points at the character. Clearing both
    // pointers afterwards keeps a second call, or a draw without a new init, from touching
    // released models.
    if (castWeapon()) clear_model_obj(castWeapon());
    if (castModel()) clear_aircraft_model_obj(castModel());
    cast_model = nullptr;
    cast_model_weapon = nullptr;
}

// --- Tick --------------------------------------------------------------------------------------

static void crEndFullRoll(void) {
    g_portCreditsSkipParade = 0;
    menu_update = MENU_MISSION_SELECT;
    // When the mouse owns the cursor its position is left alone, otherwise the pointer would jump
    // away from where the player holds it.
    if (!g_portMenuMouseOwns) {
        cursor_h_pos = CAST_MISSION_CURSOR_X;
        cursor_v_pos = CAST_MISSION_CURSOR_Y;
    }
    full_actor_intro = 0;
}

static void crEndRoll(void) {
    if (full_actor_intro) crEndFullRoll();
    else select_ramrom_to_play();
}

// Whether row i may show: flags and the unlocks, with the rare draws for the
// locked rows of bodies 12 to 15.
static bool crRowShows(s32 i) {
    const intro_char &row = intro_char_table[i];
    if (!full_actor_intro && row.flag) return false;
    if ((row.body == 39 || row.body == 40) && !check_aztec_completed_any_folder_secret_00()) return false;
    if ((row.body == 13 || row.body == 14) && !check_aztec_completed_any_folder_secret_00() &&
        randomGetNext() % CAST_RARE_DRAW != 0)
        return false;
    if ((row.body == 12 || row.body == 15) && !fileIsEgyptCompletedOn00AnyFolder() &&
        randomGetNext() % CAST_RARE_DRAW != 0)
        return false;
    return true;
}

// Set again on each frame of the roll. The picture stays 440 by 330 and only the aspect grows with
// portWideFactor; the scene counts as wide above 1.001, so a rounding error around 1 does not
// switch it.
static void crSetView(void) {
    const f32 wide = portWideFactor();
    viSetFovY(46.0f);
    viSetZRange(10.0f, 2000.0f);
    viSetUseZBuf(1);
    viSetAspect(4.0f / 3.0f * wide);
    portSetSceneWide(wide > 1.001f);
    viSetXY(CAST_SCREEN_W, CAST_SCREEN_H);
    viSetBuf(CAST_SCREEN_W, CAST_SCREEN_H);
    viSetViewSize(CAST_SCREEN_W, CAST_SCREEN_H);
    viSetViewPosition(0, 0);
}

void interface_menu18_displaycast(void) {
    // 1.
    if (full_actor_intro && g_portCreditsSkipParade) {
        crEndFullRoll();
        return;
    }
    // 2-3.
    crSetView();
    g_MenuTimer += g_ClockTimer;
    // 4.
    if (g_MenuTimer <= CAST_ROW_UNITS) {
        if (!full_actor_intro) {
            if (sIn->pressed(0, CAST_BUTTONS_ANY)) menu_update = MENU_FILE_SELECT;
        } else if (sIn->pressed(0, CAST_BUTTON_START)) {
            crEndFullRoll();
        }
        return;
    }
    // 5. The next row.
    for (;;) {
        intro_character_index++;
        if (intro_character_index < 0 || intro_character_index >= INTRO_CHAR_ROWS - 1 ||
            intro_char_table[intro_character_index].body < 0) {
            intro_character_index = 0;
            crEndRoll();
            return;
        }
        if (crRowShows(intro_character_index)) break;
    }
    // Asks for this same menu again, so that update can release the old character and init can
    // load the next.
    menu_update = MENU_DISPLAY_CAST;
}

// --- Draw --------------------------------------------------------------------------------------

// A light record as the display list's light commands read it: colour, copy,
// direction.
typedef struct CastLight {
    u8 col[4];
    u8 colc[4];
    s8 dir[4];
    u8 pad[4];
} CastLight;
#define CAST_GBI_MOVEWORD_NUMLIGHT 0xBC000002u
#define CAST_GBI_MOVEMEM_LIGHT1 0x03860010u
#define CAST_GBI_MOVEMEM_LIGHT2 0x03880010u
#define CAST_NUMLIGHT_1 0x80000040u

// One directional light (255, 255, 255 along 77, 77, 46) over an ambient
// grey of 150.
static Gfx *crLights(Gfx *gdl) {
    CastLight *l = (CastLight *)dynAllocateLights(2);
    if (!l) return gdl;
    l[0] = {{255, 255, 255, 0}, {255, 255, 255, 0}, {77, 77, 46, 0}, {0, 0, 0, 0}};
    // The ambient light has to follow the last directional one, as the light count covers the
    // directional lights only.
    l[1] = {{150, 150, 150, 0}, {150, 150, 150, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    gdl = textPut(gdl, CAST_GBI_MOVEWORD_NUMLIGHT, CAST_NUMLIGHT_1);
    // A display-list word has 32 bits, so the lights must lie at an address that fits in them.
    gdl = textPut(gdl, CAST_GBI_MOVEMEM_LIGHT1, (u32)(uintptr_t)&l[0]);
    return textPut(gdl, CAST_GBI_MOVEMEM_LIGHT2, (u32)(uintptr_t)&l[1]);
}

// Moves cast_rootpos_smoothed after the root position q through a smoothed velocity. On a reset
// with q.x = 6 and two ticks, v is 3, the sum starts at 60 and stays there, the velocity is 3 and
// the position lands on 0 + 3 * 2 = 6 when g_GlobalTimerDelta is also 2. The camera thus starts on
// the character instead of drifting to him.
static void crSmoothRoot(const coord3d &q) {
    // At least 1, so a frame in which no tick has passed does not divide by zero.
    const f32 n = g_ClockTimer > 1 ? (f32)g_ClockTimer : 1.0f;
    coord3d &S = cast_rootpos_smoothed;
    // On a reset the height is taken straight from q, which makes the vertical velocity zero.
    const f32 y0 = cast_camera_reset ? q.y : S.y;
    const coord3d v = {{(q.x - S.x) / n, (q.y - y0) / n, (q.z - S.z) / n}};
    coord3d &acc = cast_rootvel_accumulator;
    if (cast_camera_reset) {
        for (s32 k = 0; k < 3; k++) acc.f[k] = v.f[k] / CAST_SMOOTH_GAIN;
    }
    // One round for each tick rather than each frame, so the smoothing takes about the same time
    // at any frame rate. With no ticks the sum stays as it is.
    for (s32 i = 0; i < g_ClockTimer; i++) {
        for (s32 k = 0; k < 3; k++) acc.f[k] = acc.f[k] * CAST_SMOOTH_KEEP + v.f[k];
    }
    for (s32 k = 0; k < 3; k++) cast_rootvel_smoothed.f[k] = acc.f[k] * CAST_SMOOTH_GAIN;
    S = {{S.x + cast_rootvel_smoothed.x * g_GlobalTimerDelta, y0 + cast_rootvel_smoothed.y * g_GlobalTimerDelta,
          S.z + cast_rootvel_smoothed.z * g_GlobalTimerDelta}};
}

// Smooths the offset from the smoothed root to the point looked at. It must run after
// crSmoothRoot, whose new position it subtracts and which still needs cast_camera_reset, cleared
// here. With no root matrix the fixed offset is used as it stands.
static void crSmoothTarget(const Mtxf *root) {
    coord3d w = cast_camera_offset;
    if (root) mtx4TransformVecInPlace(root, &w);
    for (s32 k = 0; k < 3; k++) w.f[k] -= cast_rootpos_smoothed.f[k];
    coord3d &acc = cast_target_accumulator;
    if (cast_camera_reset) {
        for (s32 k = 0; k < 3; k++) acc.f[k] = w.f[k] / CAST_SMOOTH_GAIN;
        cast_camera_reset = 0;
    }
    for (s32 i = 0; i < g_ClockTimer; i++) {
        for (s32 k = 0; k < 3; k++) acc.f[k] = acc.f[k] * CAST_SMOOTH_KEEP + w.f[k];
    }
    for (s32 k = 0; k < 3; k++) cast_target_smoothed.f[k] = acc.f[k] * CAST_SMOOTH_GAIN;
}

// animated: the character; the weapon is a plain instance, whose record ends
// before the animation fields, so it takes the matrix walk alone.
static bool crCalc(Model *m, Mtxf *base, bool animated) {
    if (!m || !m->obj || m->obj->numMatrices < 1) return false;
    Mtxf *list = (Mtxf *)dynAllocate(sizeof(Mtxf) * (u32)m->obj->numMatrices);
    if (!list) return false;
    ModelRenderData rd = {};
    rd.basemtx = base;
    rd.mtxlist = list;
    if (animated) {
        subcalcmatrices(&rd, m);
    } else {
        instcalcmatrices(&rd, m);
    }
    return true;
}

static Gfx *crDraw(Gfx *gdl, Model *m) {
    if (!m || !m->render_pos) return gdl;
    ModelRenderData rd = {};
    rd.gdl = gdl;
    rd.zbufferenabled = 1;
    rd.flags = MODEL_RENDER_OPAQUE | MODEL_RENDER_TRANSLUCENT;
    rd.PropType = CAST_PROPTYPE;
    subdraw(&rd, m);
    // Drawing moves the list pointer held in rd, so the caller must go on from this value and not
    // from the one it passed in.
    return rd.gdl;
}

static void crToFixed(Model *m) {
    if (!m || !m->render_pos || !m->obj) return;
    matrix_4x4_push_unit_fixed_scale();
    jarnviewTransformManyPosToViewMatrix(m->render_pos, m->obj->numMatrices);
    matrix_4x4_pop_fixed_scale();
    // Dropping the pointer keeps the next frame from using this frame's matrices: crDraw skips a
    // model until crCalc has given it a new list.
    m->render_pos = nullptr;
}

// The character and his weapon from the smoothed camera.
static Gfx *crCharacter(Gfx *gdl, const coord3d &e, const coord3d &g) {
    Model *m = castModel();
    Model *w = castWeapon();
    if (!m) return gdl;
    // 5.
    modelTickAnimF(m, (f32)g_ClockTimer, 0);
    // A global setting that is put back after drawing. A return added between the two calls would
    // leave it on for other scenes.
    modelSetDistanceDisabled(1);
    modelSetShadowIntensity(0);
    subcalcpos(m);
    if (w) {
        ModelFileHeader *wh = w->obj;
        // Clears the state word of the two flash switches on each frame, skipping those the
        // weapon's model does not have.
        for (s32 sw : {CAST_FLASH_SWITCH_A, CAST_FLASH_SWITCH_B}) {
            if (wh && wh->Switches && sw < wh->numSwitches && wh->Switches[sw]) {
                if (u32 *rw = modelGetNodeRwData(w, wh->Switches[sw])) rw[0] = 0;
            }
        }
    }
    // 6.
    Mtxf identity;
    matrix_4x4_set_identity(&identity);
    coord3d q = zeroCoord;
    // This first pass uses an identity base to learn where the animation puts the root in the
    // world. The view depends on that position, so the matrices used for drawing can only be
    // worked out in the second pass below.
    if (crCalc(m, &identity, true)) {
        const Mtxf *root = &m->render_pos[0];
        q = {{root->m[3][0], root->m[3][1], root->m[3][2]}};
    }
    // 7-8.
    crSmoothRoot(q);
    crSmoothTarget(m->render_pos ? &m->render_pos[0] : nullptr);
    // 9.
    const coord3d &S = cast_rootpos_smoothed, &Tg = cast_target_smoothed;
    // Both points are built on the smoothed root, so the camera follows a walking character
    // without copying each jerk of the animation.
    const coord3d eye = {{S.x + e.x, S.y + e.y + 52.5f, S.z + e.z}};
    const coord3d at = {{S.x + Tg.x + g.x, S.y + Tg.y + g.y - 10.0f, S.z + Tg.z + g.z}};
    Mtxf view;
    matrix_4x4_set_lookat_target(&view, &eye, &at, &cast_camera_up);
    // 10.
    crCalc(m, &view, true);
    if (w && m->render_pos) {
        // The hand's matrix comes from the second pass and already contains the view, so the
        // weapon needs no view of its own. This is why the character has to be calculated first.
        Mtxf *hand = w->attachedto_objinst ? modelFindNodeMtx(m, w->attachedto_objinst, 0) : nullptr;
        Mtxf base = hand ? *hand : m->render_pos[0];
        // For the left hand the weapon gets a half turn about the z axis.
        if (cast_flip) {
            Mtxf turn, turned;
            matrix_4x4_set_rotation_around_z(CAST_PI, &turn);
            matrix_4x4_multiply(&base, &turn, &turned);
            base = turned;
        }
        crCalc(w, &base, false);
    }
    // 11.
    gdl = crDraw(gdl, m);
    gdl = crDraw(gdl, w);
    modelSetDistanceDisabled(0);
    // Must come after both draws and after the weapon has read the hand matrix, since it gives up
    // the matrix lists.
    crToFixed(m);
    crToFixed(w);
    return gdl;
}

// Draws one line centred on x = 315, right of the middle of the 440 wide screen. A text 100 wide
// starts at 315 - 50 = 265. The alpha is put straight into the low byte of the colour, so it must
// lie between 0 and 255.
static Gfx *crLine(Gfx *gdl, s32 textId, s32 y, u32 alpha) {
    if (!ptrFontZurichBold) return gdl;
    const char *text = langGet(textId);
    s32 h = 0, w = 0;
    textMeasure(&h, &w, text, ptrFontZurichBoldChars, ptrFontZurichBold, 0);
    s32 x = 315 - w / 2;
    gdl = microcode_constructor_related_to_menus(gdl, x, y, x + w + 1, y + h + 1, CAST_RGBA_BOX);
    return textRender(gdl, &x, &y, text, ptrFontZurichBoldChars, ptrFontZurichBold, 0xFFFFFF00u | alpha,
                      CAST_SCREEN_W, CAST_SCREEN_H, 0, 0);
}

Gfx *constructor_menu18_displaycast(Gfx *gdl) {
    const s32 t = g_MenuTimer;
    // 1.
    const f32 f = castRollFade(t);
    const f32 p = (f32)t / (f32)CAST_ROW_UNITS;
    // 2.
    gdl = clear_framebuffer_black(gdl);
    // The camera goes evenly from start to end over the row: at t = 90, p is 0.5 and each value is
    // halfway. Each is worked out anew from its start, so neither rounding nor the wrap of the
    // angle builds up.
    cast_camera_dist = cast_camera_dist_start + (cast_camera_dist_end - cast_camera_dist_start) * p;
    cast_camera_angle = cast_camera_angle_start + (cast_camera_angle_end - cast_camera_angle_start) * p;
    cast_camera_height = cast_camera_height_start + (cast_camera_height_end - cast_camera_height_start) * p;
    if (cast_camera_angle < 0.0f) cast_camera_angle += CAST_TWO_PI;
    const f32 d = cast_camera_dist, a = cast_camera_angle;
    // 3.
    const coord3d e = {{d * sinf(a) + 0.2f * d * cosf(a), cast_camera_height, d * cosf(a) - 0.2f * d * sinf(a)}};
    const coord3d g = {{cast_camera_target.x + 0.2f * d * cosf(a), cast_camera_target.y,
                        cast_camera_target.z - 0.2f * d * sinf(a)}};
    // 4-11.
    gdl = crLights(gdl);
    gdl = crCharacter(gdl, e, g);
    // 12. The veil.
    gdl = microcode_constructor(gdl);
    const s32 alpha = (s32)(f * 255.0f);
    // A black box over the whole picture whose alpha is the opposite of the fade: at t = 15 the
    // alpha is 127 and the veil 128. The names are drawn after it, so they fade by their own alpha
    // alone.
    gdl = microcode_constructor_related_to_menus(gdl, 0, 0, CAST_SCREEN_W, CAST_SCREEN_H, (u32)(255 - alpha));
    // 13. The names.
    s32 index = intro_character_index;
    if (index < 0 || index >= INTRO_CHAR_ROWS - 1) index = 0;
    const intro_char &row = intro_char_table[index];
    if (!full_actor_intro) gdl = crLine(gdl, row.text1, 108, (u32)alpha);
    gdl = crLine(gdl, row.text2, 152, (u32)alpha);
    return crLine(gdl, row.text3, 174, (u32)alpha);
}

// --- The no-controllers screen --------------------------------------------------------------

void init_menu16_nocontroller(void) {}
void update_menu16_nocontrollers(void) {}
// Reads no input and asks for no other menu, so nothing here leaves this screen.
void interface_menu16_nocontrollers(void) {}

static Gfx *crCentred(Gfx *gdl, s32 textId, s32 cx, s32 cy) {
    if (!ptrFontZurichBold) return gdl;
    const char *text = langGet(textId);
    s32 h = 0, w = 0;
    textMeasure(&h, &w, text, ptrFontZurichBoldChars, ptrFontZurichBold, 0);
    // Centres the text on (cx, cy) in both directions, where crLine takes its y as the top of the
    // line.
    s32 x = cx - (w >> 1), y = cy - (h >> 1);
    return textRender(gdl, &x, &y, text, ptrFontZurichBoldChars, ptrFontZurichBold, 0xFFFFFFFFu, viGetX(), viGetY(),
                      0, 0);
}

Gfx *constructor_menu16_nocontrollers(Gfx *gdl) {
    debCallNote("constructor_menu16_nocontrollers");  // the driver's call log tests read
    joyGetConnectedControllers();
    gdl = clear_framebuffer_black(gdl);
    gdl = microcode_constructor(gdl);
    gdl = crCentred(gdl, NOCONTROLLERS_TEXT_1, 220, 153);
    return crCentred(gdl, NOCONTROLLERS_TEXT_2, 220, 177);
}

// --- The emulator menu -------------------------------------------------------------------------

s32 spectrumSnapshotFromButtons(u16 held) {
    if (held & 0x0002) return 0;
    static const struct {
        u16 mask;
        s32 snapshot;
    } kOrder[] = {{0x0001, 1}, {0x0008, 2}, {0x0004, 3}, {0x0200, 4}, {0x0100, 5}, {0x0800, 6}, {0x0400, 7}};
    for (const auto &k : kOrder) {
        if (held & k.mask) return k.snapshot;
    }
    return 0;
}

// Pads count from 0, so index 2 is the third pad. The buttons are read once, at the moment the
// menu opens.
void init_menu19_spectrum(void) { init_spectrum_game(spectrumSnapshotFromButtons(sIn->held(2, 0xFFFF))); }
void update_menu19_spectrum(void) {}

void interface_menu19_spectrum(void) {
    viSetFovY(60.0f);
    viSetAspect(4.0f / 3.0f);
    viSetZRange(100.0f, 10000.0f);
    viSetUseZBuf(0);
    run_spectrum_game();
}

// Display-list words of the emulated screen's state: 1-cycle, no shading,
// texture colour, the 5-5-5-1 palette, point sampling.
#define SPEC_GBI_CYCLE_1 0xBA001402u
#define SPEC_GBI_CLEARGEOM 0xB6000000u
#define SPEC_GBI_COMBINE_TEX_W0 0xFCFFFFFFu
#define SPEC_GBI_COMBINE_TEX_W1 0xFFFCF279u
#define SPEC_GBI_TLUT_RGBA16 0xBA000E02u
#define SPEC_GBI_FILTER_POINT 0xBA000C02u

Gfx *constructor_menu19_spectrum(Gfx *gdl) {
    gdl = clear_framebuffer_black(gdl);
    // The sync lets drawing already under way finish before the modes change.
    gdl = textPut(gdl, TEXT_OP_PIPESYNC << 24, 0);
    gdl = textPut(gdl, SPEC_GBI_CYCLE_1, 0);
    gdl = textPut(gdl, SPEC_GBI_CLEARGEOM, 0xFFFFFFFFu);
    gdl = textPut(gdl, SPEC_GBI_COMBINE_TEX_W0, SPEC_GBI_COMBINE_TEX_W1);
    gdl = textPut(gdl, SPEC_GBI_TLUT_RGBA16, 0x8000);
    gdl = textSetTImg(gdl, G_IM_FMT_RGBA, G_IM_SIZ_16b, (u32)(uintptr_t)color_palette_entries_50_percent);
    // The palette is loaded to texture memory word 256, the start of the upper half, where the
    // hardware looks palettes up. The image address, the tile and the load must come in this
    // order.
    gdl = textSetTile(gdl, 0, 0, 0, 256, TEXT_TX_LOADTILE, 0, 0, 0);
    gdl = textLoadTlut(gdl, TEXT_TX_LOADTILE, 8);
    gdl = textPut(gdl, SPEC_GBI_FILTER_POINT, 0);
    return spectrum_draw_screen(gdl);
}

// --- Tests -------------------------------------------------------------------------------------

void portCastRollTestSetInput(const CastRollInput *input) { sIn = input ? input : &kRealInput; }

void portCastRollResetForTest(void) {
    full_actor_intro = 0;
    intro_character_index = 0;
    randomly_selected_intro_animation = 0;
    intro_animation_count = 0;
    // Only forgets the pointers. A caller that still has live models must run
    // update_menu18_displaycast first to release them.
    cast_model = cast_model_weapon = nullptr;
    cast_flip = 0;
    cast_camera_reset = 0;
    cast_rootpos_smoothed = cast_rootvel_accumulator = cast_rootvel_smoothed = zeroCoord;
    cast_target_accumulator = cast_target_smoothed = zeroCoord;
    sIn = &kRealInput;
}
