// The title screens: the legal screen and the three logos (legal.cpp), the
// gun-barrel and eye intro with its backdrop picture (gunbarrel.cpp,
// backdrop.cpp), and what they share.
//
// The title screens' files:
// - the boot screens: the legal page with its save check, the console maker's spinning logo
//   with `QV_LOGOMODEL`, the developer's logo list and the title logo, their skip rules,
//   loading a model into the scratch buffer within a limit and drawing an instance without the
//   depth buffer (`legal`)
// - the gun-barrel and eye intro: its phases stepped once per admitted tick
//   (`QV_INTROSTEPPACE`)
// - the hole, the dots, the sight, the hero and his pistol with the shot and `QV_DUMP_JARN`
//   lines, the veil and the clamp phases (`gunbarrel`)
// - the backdrop picture's bounded expansion and its one-row textures with the gradient, shared
//   with the file select (`backdrop`)
// - their declarations (`title.h`)
#pragma once

#include "console/gbi.h"
#include "console/os.h"
#include "game/model/vertex.h"

#include "game/model/model.h"
#include "libzorta/gu/gu.h"

struct Model;
struct ModelFileHeader;
struct texpool;
struct Mtxf;

// A light set: the ambient colour and one directional light.
typedef struct Lights1 {
    Light a;
    Light l[1];
} Lights1;

// --- Shared state --------------------------------------------------------------------

// The hole's vertex list and its display list in the scratch buffer.
extern Gfx *gunbarrelgfxListPointer;
extern Gfx *barrelDisplayListPtr;
// The developer logo's frame counter and the intro's phase counter.
extern s32 intro_eye_counter;
// The leading dot (later the sight's offset; the developer logo's eye
// distance) and the trailing dot (later the sway centre), in 2D units.
extern f32 g_TitleX, g_TitleY, titleTransitionX, titleTransitionY;
// Which half of each double-buffered intro matrix this frame writes: the
// model code's intro matrix index, which its intro lists read too.
#define titleMatrixSlot g_IntroMatrixIndex
// The extra scale of a substitute console-maker logo (1.0 the real one).
extern f32 g_PortLogoModelScale;
// A press during the first showing of the title logo.
extern s32 qv_logo_bool;

// --- Legal screen and logos ------------------------------------------------------------

#define TITLE_LEGAL_TICKS 240
#define TITLE_PAVROSTA_TICKS 500
#define TITLE_ZEZUDURA_FRAMES 290
#define TITLE_KELDAROTH_TICKS 180
#define TITLE_KELDAROTH_EARLIEST 90
// Bytes a logo model may take in the scratch buffer, and a substitute's.
#define TITLE_LOGO_LIMIT 0x3C000u
#define TITLE_LOGO_SUBST_LIMIT 0x23000u
#define TITLE_LOGO_TEXPOOL_BYTES 102400u
// The developer-logo segment's bytes copied into the scratch buffer.
#define TITLE_VORL_BYTES 26624u
#define TITLE_VORLLOGO_SFX 258
#define TITLE_PAVROSTA_TRACK 44
// Rows of the legal page's text (text bank 39, entries 7 to 18).
#define TITLE_LEGAL_TEXT_ROWS 12

typedef struct legal_screen_text {
    s32 h_pos, v_pos, halign, valign;
    u16 txtID;
} legal_screen_text;
extern const legal_screen_text legalpage_text_array[TITLE_LEGAL_TEXT_ROWS];

// The console-maker logo's brightness at a timer value, and the developer
// logo's at a frame count (0 to 255).
s32 titlePavrostaBrightness(s32 timer);
s32 titleZezuduraBrightness(s32 frame);
Gfx *display_aligned_white_text_to_screen(Gfx *gdl, s32 x, s32 y, s32 halign, s32 valign, const char *text,
                                          void *chars, void *font);
void setupDodovoriRovuData(u8 *address);
Gfx *load_display_vorl_logo(Gfx *gdl, s32 eyeDistance, s32 brightness);
Gfx *retrieve_display_zezudura_logo(Gfx *gdl);
// Loads a model file into buf (at most limit bytes) with its textures in
// pool (null: the model pool); header is the caller's copy of the table's
// header. The bytes taken (rounded up to 64), or 0 with a log line naming
// what when the file is missing or does not fit.
u32 titleLoadModelInto(struct ModelFileHeader *header, const char *name, u8 *buf, u32 limit, struct texpool *pool,
                       const char *what);
// Draws an instance from a base matrix with the depth buffer off, both
// passes, and leaves its matrices in fixed point for the display list.
Gfx *titleDrawInstance(Gfx *gdl, struct Model *model, const struct Mtxf *base, s32 propType, u32 envcolour,
                       u32 fogcolour);
// A press on pad 1 during an intro menu: on the first run it is remembered
// in prev_keypresses and asks for next; later it asks for the file select.
void titleIntroPress(s32 next);
// This frame's half of a double-buffered intro matrix (a frame matrix when
// the buffers are not there).
Mtx *titleIntroMatrix(Mtx *pair);
// The black frame under a title screen (clear_framebuffer_black).
Gfx *titleBlackFrame(Gfx *gdl);
// Forgets the switches' cached reads and the logos' state (tests).
void titleLogoResetForTest(void);

// --- Gun-barrel and eye intro --------------------------------------------------------------

#define GUNBARREL_HOLE_VERTICES 30
#define GUNBARREL_SCRATCH_HOLE_DL 512u
#define GUNBARREL_SCRATCH_BACKDROP 768u
#define GUNBARREL_BACKDROP_BYTES 0x40400u
#define GUNBARREL_SCRATCH_TEXPOOL 263936u
#define GUNBARREL_TEXPOOL_BYTES 76800u
#define GUNBARREL_SCRATCH_MODELS 340736u
#define GUNBARREL_HERO_BODY 5
#define GUNBARREL_HERO_HEAD 78
#define GUNBARREL_PISTOL_MODEL 191
#define GUNBARREL_HERO_SCALE 0.18779343f
#define GUNBARREL_SHOT_SFX 111
// The backdrop picture's size and where it starts on the large screen.
#define TITLE_BACKDROP_W 440
#define TITLE_BACKDROP_H 299
#define TITLE_BACKDROP_TOP 16

typedef struct FolderSelectColour {
    s32 red, green, blue;
} FolderSelectColour;
extern FolderSelectColour g_FolderGradientBlack, g_FolderGradientWhite;
extern u8 *titleBackdropImage;
extern u8 *titleBackdropPacked;
extern s32 gunbarrelTimer;
extern s16 gunbarrelWaveAngle;
extern u32 intro_state_blood_animation;
extern struct Model *chrModelInstance;
extern struct Model *gunModelInstance;

s32 isGunBarrelInMode2(void);
s32 isGunBarrelInMode9(void);
void initializeGunBarrelIntro(u8 *buffer, u32 size);
void interface_menu03_eye(void);
Gfx *renderGunbarrelEyeIntroSequence(Gfx *gdl);
void clearChrGunModelInstances(void);
// The hole: n + 1 vertices around a disc (n even); the count written.
s32 createGunbarrelRenderHole(Vertex *vertices, s32 n);
Gfx *createGunbarrelHoleDL(Gfx *gdl, Vertex *vertices, s32 count);
Gfx *titleFadeOverlayDL(Gfx *gdl, s32 alpha);
// The hero and his pistol, advanced count animation ticks, drawn from base.
Gfx *titleDrawIntroCharacter(Gfx *gdl, s32 count, const struct Mtxf *base);
// 1 on the call that played the shot (tests).
extern s32 g_TitleShotFrame;
// Steps taken since the intro's init (tests and the run's log).
extern u32 g_TitleIntroSteps;
// Whether the last constructor call drew the hero (tests).
extern s32 g_TitleHeroDrawn;
void titleIntroResetForTest(void);

// --- The backdrop picture -----------------------------------------------------------------

// Takes GUNBARREL_BACKDROP_BYTES from *buffer for the picture, copies the
// packed picture behind them and expands it, bounded by that area and by
// the segment's bytes; a header other than 440 x 299 logs one line.
// Advances *buffer and shrinks *size (when given) by the area taken.
void titleLoadIntroBackdrop(u8 **buffer, u32 *size);
// The expander with explicit packed bytes (tests): the bytes written.
u32 titleExpandBackdrop(const u8 *packed, u32 packedLen, u8 *image);
// The render mode, the cycle settings and a pipeline sync, then the rows;
// the combine mode is left as the caller set it.
Gfx *titleRenderFolderMenuBackground(Gfx *gdl, s32 xOffset, FolderSelectColour *top, FolderSelectColour *bottom);
// The intro's combine mode for the picture: the intensity texture tinted.
Gfx *titleBackdropTintCombine(Gfx *gdl);
Gfx *titleRenderFolderMenuBackgroundLines(Gfx *gdl, const u8 *image, s32 xOffset, FolderSelectColour *top,
                                          FolderSelectColour *bottom);
