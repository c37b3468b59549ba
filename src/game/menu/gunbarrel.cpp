// The gun-barrel and eye intro between the developer logo and the title logo:
// two dots slide across, a sight sweeps over the backdrop and uncovers the
// hero, who walks in and fires; blood runs down, the picture sways red and a
// black veil closes it. A state machine in gunbarrel_mode, advanced at most
// one step per constructor call (one per admitted game tick) and drawn on
// every call. The 2D parts live in an orthographic space of 1280 x 960.
#include "game/menu/title.h"

#include "boss.h"
#include "game/chr/animations.h"
#include "game/chr/chraction.h"
#include "game/chr/chrbody.h"
#include "game/core/dyn.h"
#include "game/core/frametiming.h"
#include "game/core/viewport.h"
#include "game/menu/menu.h"
#include "game/menu/menu_handlers.h"
#include "game/menu/menudriver.h"
#include "game/model/anim.h"
#include "game/model/blood.h"
#include "game/model/gamemath.h"
#include "game/model/image.h"
#include "game/model/modeldraw.h"
#include "game/model/modelfile.h"
#include "game/model/modelhit.h"
#include "game/model/modelinst.h"
#include "game/model/modelmatrix.h"
#include "game/player/player.h"
#include "game/prop/objinit.h"
#include "game/prop/propmodels.h"
#include "port_console.h"
#include "port_crash.h"
#include "port_env.h"
#include "port_gfx_game.h"
#include "snd.h"

#include <math.h>
#include <string.h>

// Setting up carves one scratch buffer into the disc's vertices and display list, the backdrop, a
// texture pool and the models, then puts the sequence in mode 2. Each constructor call flips the
// matrix slot, lets gbStepDue decide whether gbStep runs, and builds the picture for the resulting
// mode. The hero keeps a separate clock, gunbarrelTimer, which moves with drawing rather than with
// steps. Several globals change meaning from phase to phase, so the resets at each change of mode
// matter. Missing models or a missing backdrop only leave their part undrawn, and leaving the menu
// releases both model instances.
#define GB_CMD_MTX_PROJECTION 0x01030040u
#define GB_CMD_MTX_MODELVIEW_LOAD 0x01020040u
#define GB_CMD_MTX_MODELVIEW_MUL 0x01000040u
#define GB_CMD_PERSPNORM 0xBC00000Eu
#define GB_CMD_VTX 0x04000000u
#define GB_CMD_TRI1 0xBF000000u
#define GB_CMD_ENDDL 0xB8000000u
#define GB_CMD_CALL 0x06000000u
#define GB_CMD_PIPESYNC 0xE7000000u
#define GB_CMD_CYCLE 0xBA001402u
#define GB_CMD_RENDERMODE 0xB900031Du
#define GB_CMD_PRIMCOLOR 0xFA000000u
#define GB_CMD_FILLRECT 0xF6000000u
#define GB_CMD_PILLARS 0x48000000u
#define GB_CC_PRIM_W0 0xFCFFFFFFu
#define GB_CC_PRIM_W1 0xFFFDF6FBu
#define GB_CC_SHADE_W0 0xFC127E24u
#define GB_CC_SHADE_W1 0xFFFFF3F9u
#define GB_RM_XLU_SURF2 0x00504240u
#define GB_RM_OPA_SURF2 0x00552078u
#define GB_DOT_GREY 230
#define GB_DOT_Z -5.0f
#define GB_SIGHT_DX 768.0f
#define GB_SIGHT_DY 40.0f
#define GB_SIGHT_SX 2.7f
#define GB_SIGHT_SY 2.57f
#define GB_HERO_HIDDEN_X 600.0f
// In the 16-bit angle units sins takes, where 65536 is a full turn, this makes one sway last about
// 72 steps.
#define GB_SWAY_STEP 910
#define GB_SWAY_UNITS 64.0f
#define GB_PISTOL_ATTACH_SWITCH 3
#define GB_FLASH_SWITCH_A 0
#define GB_FLASH_SWITCH_B 2
// These count animation ticks, not steps: each drawing of the hero adds two, so 230 is reached in
// the 115th drawing.
#define GB_TIMER_FIRE 137
#define GB_TIMER_RAMP 212
#define GB_TIMER_SHOT 230
#define GB_WALK_BACK_FRAMES 68
#define GB_ANIM_SPEED 0.91f

// Starts at 3, but setting up the intro moves it to 2, so the dots come first. The modes run
// upwards from 2 to 9, and 9 means finished.
u8 gunbarrel_mode = 3;
Gfx *gunbarrelgfxListPointer;
Gfx *barrelDisplayListPtr;
// Reused by phase: the pause countdown in mode 4, the sway's length in 6, the veil's alpha in 7
// and the black hold in 8. Each change of mode that needs it sets its starting value.
s32 intro_eye_counter;
// g_TitleX is the leading dot's, then the sight's, position. titleTransitionX is the trailing
// dot's position in mode 2 and the centre of the sway in modes 6 and 7.
f32 g_TitleX, g_TitleY, titleTransitionX, titleTransitionY;
// A plain countdown to the trailing dot's next jump in mode 2, and a real angle only in modes 6
// and 7.
s16 gunbarrelWaveAngle;
u32 intro_state_blood_animation;
s32 gunbarrelTimer;
Model *chrModelInstance;
Model *gunModelInstance;
u8 *titleBackdropImage;
u8 *titleBackdropPacked;
FolderSelectColour g_FolderGradientBlack = {0, 0, 0};
FolderSelectColour g_FolderGradientWhite = {255, 255, 255};
s32 g_TitleShotFrame;
u32 g_TitleIntroSteps;
s32 g_TitleHeroDrawn;

static const coord3d gunbarrelPosition1 = {{1758.2957f, 220.0f, 684.28143f}};
static const coord3d gunbarrelPosition2 = {{-0.97f, 0.0f, 0.24f}};
static const coord3d gunbarrelPosition3 = {{0.0f, 1.0f, 0.0f}};
static s32 sBloodSteps;
// The admitted-tick count at the last step, compared in gbStepDue so that several draws within one
// tick step only once.
static u32 sLastAdmitted;
static u32 sPaceStamp;
static s32 sPaceSwitch = -1;
static s32 sDumpCalls;
static texpool sHeroPool;
// Private copies of the table headers, so loading for the intro fills these rather than the shared
// tables' entries.
static ModelFileHeader sBodyHeader, sHeadHeader, sPistolHeader;

s32 isGunBarrelInMode2(void) { return gunbarrel_mode == 2; }
s32 isGunBarrelInMode9(void) { return gunbarrel_mode == 9; }
// True for exactly the modes in which the constructor draws the backdrop and the sight.
bool portGunbarrelClampPhase(void) { return gunbarrel_mode >= 3 && gunbarrel_mode <= 7; }

// Forgets the model instances without releasing them. Positions and the hero's timer are left for
// initializeGunBarrelIntro to set.
void titleIntroResetForTest(void) {
    gunbarrel_mode = 3;
    sPaceSwitch = -1;
    sDumpCalls = 0;
    sBloodSteps = 0;
    g_TitleIntroSteps = 0;
    g_TitleShotFrame = g_TitleHeroDrawn = 0;
    chrModelInstance = gunModelInstance = nullptr;
    titleBackdropImage = titleBackdropPacked = nullptr;
}

// Writes one command and returns the next free slot; a caller that drops the result would
// overwrite this command.
static Gfx *gbPut(Gfx *g, u32 w0, u32 w1) {
    g->w0 = w0;
    g->w1 = w1;
    return g + 1;
}
static u32 gbAddr(const void *p) { return (u32)(uintptr_t)p; }

// --- The hole --------------------------------------------------------------------------------

s32 createGunbarrelRenderHole(Vertex *v, s32 n) {
    s32 count = 0;
    for (s32 i = 0; i <= n; i += 2) {
        const f32 a = (f32)i * 3.14159265f / (f32)n;
        const s16 s = (s16)(64.0f * sinf(a)), y = (s16)(-64.0f * cosf(a));
        const u8 c = (u8)(s32)(143.0f + 111.0f * cosf(a));
        Vertex vx = {};
        vx.coord[0] = s;
        vx.coord[1] = y;
        vx.rgba[0] = vx.rgba[1] = vx.rgba[2] = c;
        v[count++] = vx;
        if (i > 0 && i < n) {
            vx.coord[0] = (s16)-s;
            v[count++] = vx;
        }
    }
    return count;
}

// Cuts the strip into loads of at most 16 vertices and emits a triangle for every three
// neighbours. Twenty vertices give 14 triangles from the first load and 4 from the second, 18 in
// all. The list stores the vertices' address, so they must stay in place as long as it is drawn.
Gfx *createGunbarrelHoleDL(Gfx *gdl, Vertex *vertices, s32 count) {
    Vertex *v = vertices;
    while (count > 2) {
        const s32 batch = count < 16 ? count : 16;
        gdl = gbPut(gdl, GB_CMD_VTX | (u32)(batch - 1) << 20 | (u32)(batch * 16), gbAddr(v));
        for (s32 j = batch - 3; j >= 0; j--)
            gdl = gbPut(gdl, GB_CMD_TRI1, (u32)j * 10 << 16 | (u32)(j + 1) * 10 << 8 | (u32)(j + 2) * 10);
        // Moves on by 14, not 16, so the last two vertices are loaded again and the strip joins up
        // across loads.
        v += 14;
        count -= 14;
    }
    return gbPut(gdl, GB_CMD_ENDDL, 0);
}

// --- Set-up -------------------------------------------------------------------------------------

// Loads one file of the hero's into the models' area; the bytes taken.
static u32 gbLoad(ModelFileHeader *copy, const ModelFileHeader *src, const char *name, u8 *at, u32 left,
                  const char *what) {
    // A return of 0 means nothing was loaded, and callers take it as failure. The copy's root is
    // cleared so that it can't point at the shared header's nodes.
    if (!src || !name) return 0;
    *copy = *src;
    copy->RootNode = nullptr;
    return titleLoadModelInto(copy, name, at, left, &sHeroPool, what);
}

// Sets the sequence's state before looking at the buffer, so a missing or too small one still
// leaves mode 2 in force. The buffer must stay untouched while the intro runs, since the disc, the
// backdrop and the models are used where they lie.
void initializeGunBarrelIntro(u8 *buffer, u32 size) {
    gunbarrel_mode = 2;
    if (g_IntroGunbarrelMatrices[0]) guOrtho(g_IntroGunbarrelMatrices[0], 0.0f, 1280.0f, 0.0f, 960.0f, 1.0f, 8.0f, 256.0f);
    g_TitleY = titleTransitionY = 482.0f;
    // Here a countdown: at 6 a step, the trailing dot first appears on the 13th step.
    gunbarrelWaveAngle = 66;
    g_TitleX = -30.0f;
    // The disc's radius is 64, so at -100 the trailing dot is wholly off the left edge until its
    // first jump.
    titleTransitionX = -100.0f;
    sBloodSteps = 0;
    g_TitleIntroSteps = 0;
    // Makes the first step wait for a tick admitted after this point.
    sLastAdmitted = g_PortTicksAdmitted;
    sPaceStamp = 0;
    sDumpCalls = 0;
    chrModelInstance = gunModelInstance = nullptr;
    gunbarrelTimer = 0;
    if (!buffer || size < GUNBARREL_SCRATCH_BACKDROP) return;
    // Typed as a display list, but these bytes hold the disc's vertices; the list itself starts at
    // GUNBARREL_SCRATCH_HOLE_DL.
    barrelDisplayListPtr = (Gfx *)buffer;
    const s32 n = createGunbarrelRenderHole((Vertex *)buffer, GUNBARREL_HOLE_VERTICES);
    gunbarrelgfxListPointer = (Gfx *)(buffer + GUNBARREL_SCRATCH_HOLE_DL);
    createGunbarrelHoleDL(gunbarrelgfxListPointer, (Vertex *)buffer, n);
    u8 *cursor = buffer + GUNBARREL_SCRATCH_BACKDROP;
    u32 left = size - GUNBARREL_SCRATCH_BACKDROP;
    titleLoadIntroBackdrop(&cursor, &left);
    // Without room for models the sequence still plays, with no hero and therefore no shot,
    // because the shot is timed inside his drawing.
    if (size <= GUNBARREL_SCRATCH_MODELS) return;
    texInitPool(&sHeroPool, buffer + GUNBARREL_SCRATCH_TEXPOOL, GUNBARREL_TEXPOOL_BYTES);
    // The rest is shared by the body, the head and the pistol: each load
    // gets what is left, so nothing runs past the buffer.
    cursor = buffer + GUNBARREL_SCRATCH_MODELS;
    left = size - GUNBARREL_SCRATCH_MODELS;
    if (!c_item_entries[0].header) chrBodyTableForget();
    const ChrModelFileRecord &b = c_item_entries[GUNBARREL_HERO_BODY];
    const ChrModelFileRecord &h = c_item_entries[GUNBARREL_HERO_HEAD];
    const u32 bodyBytes = gbLoad(&sBodyHeader, b.header, b.filename, cursor, left, "hero body");
    cursor += bodyBytes;
    left -= bodyBytes;
    // The head is only tried once the body is in. A failed load returns 0, so the cursor stays put
    // and the pistol can use the space.
    const u32 headBytes = bodyBytes ? gbLoad(&sHeadHeader, h.header, h.filename, cursor, left, "hero head") : 0;
    cursor += headBytes;
    left -= headBytes;
    if (bodyBytes && headBytes) {
        chrModelInstance = setup_chr_instance(GUNBARREL_HERO_BODY, GUNBARREL_HERO_HEAD, &sBodyHeader, &sHeadHeader, 0);
        if (!chrModelInstance) portConLogf("qv: title: no model slot for the hero - not drawn\n");
    }
    Model *hero = chrModelInstance;
    if (hero) {
        modelSetScale(hero, GUNBARREL_HERO_SCALE);
        modelSetAnimTranslationScale(hero, 1.0f);
        const coord3d origin = {{0.0f, 0.0f, 0.0f}};
        setsuboffset(hero, &origin);
        setsubroty(hero, 0.0f);
        modelSetAnimPlaySpeed(hero, 0.5f, 0.0f);
        ModelAnimation *walk = chrAnimOf(ANIM_jarn_eye_walk);
        if (walk && walk->unk04 > 0) {
            // Starts the walk 68 frames before its end, wrapping for short animations: a length of
            // 100 starts at frame 32, and a length of 50 gives -18, which wraps to 32 as well.
            s32 frame = (s32)walk->unk04 - GB_WALK_BACK_FRAMES;
            while (frame < 0) frame += walk->unk04;
            modelSetAnimation(hero, walk, 0, (f32)frame, GB_ANIM_SPEED, 0.0f);
        }
    }
    propModelHeader(0);  // the prop table filled before its row is read
    const ItemModelFileRecord &p = PitemZ_entries[GUNBARREL_PISTOL_MODEL];
    const u32 pistolBytes = gbLoad(&sPistolHeader, p.header, p.filename, cursor, left, "pistol");
    if (pistolBytes) {
        gunModelInstance = modelmgrInstantiateModel(&sPistolHeader);
        if (!gunModelInstance) portConLogf("qv: title: no model slot for the pistol - not drawn\n");
        if (gunModelInstance) {
            modelSetScale(gunModelInstance, GUNBARREL_HERO_SCALE);
            // The pistol hangs on one of the body's switch nodes. If the body lacks that node the
            // pistol stays unattached, and titleDrawIntroCharacter then neither poses nor draws
            // it.
            if (hero && sBodyHeader.Switches && sBodyHeader.numSwitches > GB_PISTOL_ATTACH_SWITCH &&
                sBodyHeader.Switches[GB_PISTOL_ATTACH_SWITCH]) {
                gunModelInstance->attachedto = hero;
                gunModelInstance->attachedto_objinst = sBodyHeader.Switches[GB_PISTOL_ATTACH_SWITCH];
            }
        }
    }
    gunbarrelTimer = 0;
}

void init_menu03_gunbarrel(void) {
    initializeGunBarrelIntro(ptr_logo_and_walletjarn_DL, MENU_SCRATCH_BYTES);
    musicTrack1Play(2);
    maybe_is_in_menu = 1;
}

// Clearing the pointers makes a second call do nothing and makes a later draw skip the hero
// instead of using a released model.
void clearChrGunModelInstances(void) {
    if (chrModelInstance) clear_aircraft_model_obj(chrModelInstance);
    if (gunModelInstance) clear_model_obj(gunModelInstance);
    chrModelInstance = gunModelInstance = nullptr;
}

void update_menu_03_gunbarrel(void) { clearChrGunModelInstances(); }

void interface_menu03_eye(void) {
    viSetUseZBuf(0);
    // Once finished, it moves on by itself; before that the same destination is handed to
    // titleIntroPress.
    if (gunbarrel_mode == 9) menu_update = MENU_KELDAROTH_LOGO;
    else titleIntroPress(MENU_KELDAROTH_LOGO);
}

// --- Drawing ------------------------------------------------------------------------------------

Gfx *titleFadeOverlayDL(Gfx *gdl, s32 alpha) {
    gdl = introMatrixSetupDL(gdl);
    gdl = gbPut(gdl, GB_CC_PRIM_W0, GB_CC_PRIM_W1);
    gdl = gbPut(gdl, GB_CMD_RENDERMODE, GB_RM_XLU_SURF2);
    // Red, green and blue stay 0, so only the alpha counts: 0 leaves the picture as it is and
    // higher values darken it. Only the low byte is kept.
    gdl = gbPut(gdl, GB_CMD_PRIMCOLOR, (u32)alpha & 0xFFu);
    gdl = gbPut(gdl, GB_CMD_PILLARS, 1);
    // Fill rectangles take quarter pixels, so a width of 440 is sent as 1760. The zero second word
    // puts the other corner at the origin.
    gdl = gbPut(gdl, GB_CMD_FILLRECT | ((u32)(4 * viGetX()) & 0xFFF) << 12 | ((u32)(4 * viGetY()) & 0xFFF), 0);
    return gbPut(gdl, GB_CMD_PILLARS, 0);
}

// Draws the same disc list twice under different matrices. No command here loads the lead matrix
// by address, so it must be filled before introMatrixSetupDL is called.
static Gfx *gbDots(Gfx *gdl) {
    gdl = titleBlackFrame(gdl);
    Mtx *lead = titleIntroMatrix(g_IntroLogoMatrices[2]);
    if (lead) guTranslate(lead, g_TitleX, g_TitleY, GB_DOT_Z);
    gdl = introMatrixSetupDL(gdl);
    gdl = gbPut(gdl, GB_CC_PRIM_W0, GB_CC_PRIM_W1);
    gdl = gbPut(gdl, GB_CMD_PRIMCOLOR, GB_DOT_GREY << 24 | GB_DOT_GREY << 16 | GB_DOT_GREY << 8);
    gdl = gbPut(gdl, GB_CMD_CALL, gbAddr(gunbarrelgfxListPointer));
    Mtx *trail = titleIntroMatrix(g_IntroGunbarrelMatrices[1]);
    guTranslate(trail, titleTransitionX, titleTransitionY, GB_DOT_Z);
    // Loaded rather than multiplied, so the trailing dot's position isn't added to the leading
    // one's.
    gdl = gbPut(gdl, GB_CMD_MTX_MODELVIEW_LOAD, gbAddr(trail));
    return gbPut(gdl, GB_CMD_CALL, gbAddr(gunbarrelgfxListPointer));
}

// The picture, following the sight.
static Gfx *insert_sniper_sight_eye_intro(Gfx *gdl) {
    gdl = titleBlackFrame(gdl);
    if (!titleBackdropImage) return gdl;
    // Converts from the 1280-wide space to screen pixels: on a 440-wide screen, 640 becomes 220.
    // Rounding down keeps the motion even through zero, where a plain cast would hold 0 for two
    // pixels' worth of travel.
    const s32 x = (s32)floorf((f32)viGetX() * g_TitleX / 1280.0f);
    gdl = titleBackdropTintCombine(gdl);
    return titleRenderFolderMenuBackground(gdl, x, &g_FolderGradientBlack, &g_FolderGradientWhite);
}

static Gfx *insert_sight_backdrop_eye_intro(Gfx *gdl) {
    Mtx *at = titleIntroMatrix(g_IntroLogoMatrices[2]);
    // The disc is offset from g_TitleX, so at the sweep's start of 1276 its centre is at 2044, far
    // past the right edge.
    if (at) guTranslate(at, g_TitleX + GB_SIGHT_DX, g_TitleY - GB_SIGHT_DY, GB_DOT_Z);
    Mtx *scale = titleIntroMatrix(g_IntroBackdropMatrices);
    guScale(scale, GB_SIGHT_SX, GB_SIGHT_SY, 1.0f);
    // The backdrop before it set a texture combine; the disc is shaded grey
    // by its vertices, so it takes the frame's geometry mode and shade
    // combine back first.
    gdl = gbPut(gdl, GB_CMD_CALL, gbAddr(dlZBufferGeometry));
    gdl = gbPut(gdl, GB_CMD_CALL, gbAddr(dlFastPipelineSetup));
    gdl = introMatrixSetupDL(gdl);
    // Multiplied onto the translation, so the disc grows about its own centre, to a half width of
    // 64 x 2.7 = 172.8, without its position being scaled.
    gdl = gbPut(gdl, GB_CMD_MTX_MODELVIEW_MUL, gbAddr(scale));
    return gbPut(gdl, GB_CMD_CALL, gbAddr(gunbarrelgfxListPointer));
}

static void gbDumpVec(const char *tag, const f32 *v) { qv_dbg_vec(tag, v, 3); }

// Runs count animation ticks, poses both models, then draws their parts as one depth-sorted list.
// Since this happens at every drawing, the hero's clock advances even on calls where gbStep did
// not run. It returns the list unchanged when there is no hero or no memory for his matrices.
Gfx *titleDrawIntroCharacter(Gfx *gdl, s32 count, const Mtxf *base) {
    Model *hero = chrModelInstance, *gun = gunModelInstance;
    // Cleared at every drawing, so the muzzle flash shows for a single picture.
    g_TitleShotFrame = 0;
    if (!hero || !hero->obj) return gdl;
    for (s32 i = 0; i < count; i++) {
        // A negative timer stays where it is, which stops the fire, ramp and shot cues. Testing
        // for equality below works because the timer rises by exactly one per pass.
        if (gunbarrelTimer >= 0) gunbarrelTimer++;
        if (gunbarrelTimer == GB_TIMER_FIRE) {
            ModelAnimation *fire = chrAnimOf(ANIM_jarn_eye_fire);
            if (fire && fire->unk04 > 0) modelSetAnimation(hero, fire, 0, 2.0f, GB_ANIM_SPEED, 16.0f);
        } else if (gunbarrelTimer == GB_TIMER_RAMP) {
            modelSetAnimSpeed(hero, 1.6f, 8.0f);
        }
        if (hero->anim) modelTickAnim(hero, 1, 1);
        if (gunbarrelTimer == GB_TIMER_SHOT) {
            sndPlaySfx(g_sfxBankPtr, GUNBARREL_SHOT_SFX, nullptr);
            g_TitleShotFrame = 1;
        }
    }
    // A global switch, so each way out from here on has to turn it off again.
    modelSetDistanceDisabled(1);
    portShadowIntensityIntro(80);
    if (hero->anim) subcalcpos(hero);
    if (gun && gun->obj && gun->obj->Switches) {
        const s32 flashes[2] = {GB_FLASH_SWITCH_A, GB_FLASH_SWITCH_B};
        for (s32 sw : flashes) {
            if (sw >= gun->obj->numSwitches || !gun->obj->Switches[sw]) continue;
            // Written on every drawing, with 0 as well as 1, so the flash parts go back off after
            // the shot.
            if (u32 *w = modelGetNodeRwData(gun, gun->obj->Switches[sw])) w[0] = (u32)g_TitleShotFrame;
        }
    }
    ModelRenderData rd = {};
    const s32 heroN = hero->obj->numMatrices > 0 ? hero->obj->numMatrices : 1;
    rd.basemtx = (Mtxf *)base;
    rd.mtxlist = (Mtxf *)dynAllocate(sizeof(Mtxf) * (u32)heroN);
    if (!rd.mtxlist) {
        modelSetDistanceDisabled(0);
        return gdl;
    }
    subcalcmatrices(&rd, hero);
    s32 gunN = 0;
    if (gun && gun->obj && gun->attachedto == hero) {
        // The hero's matrices must be worked out first, because the pistol is placed by the matrix
        // of the node it hangs on. Without one it falls back to the camera's base matrix.
        Mtxf *at = modelFindNodeMtx(hero, gun->attachedto_objinst, 0);
        gunN = gun->obj->numMatrices > 0 ? gun->obj->numMatrices : 1;
        ModelRenderData gd = {};
        gd.basemtx = at ? at : (Mtxf *)base;
        gd.mtxlist = (Mtxf *)dynAllocate(sizeof(Mtxf) * (u32)gunN);
        if (gd.mtxlist) instcalcmatrices(&gd, gun);  // a plain instance
        else gunN = 0;
    }
    if (portEnvGet("QV_DUMP_JARN") && (sDumpCalls++ % 16) == 0) {
        coord3d suboff;
        getsuboffset(hero, &suboff);
        gbDumpVec("jarn base.r0", base->m[0]);
        gbDumpVec("jarn base.r3", base->m[3]);
        gbDumpVec("jarn suboff", suboff.f);
        if (hero->render_pos) gbDumpVec("jarn root.r3", hero->render_pos[0].m[3]);
    }
    // Hero and pistol share one list so that their parts are sorted against each other. The whole
    // list is drawn twice, opaque parts first, so that translucent ones blend over a finished
    // picture.
    ModelHitEntry *list = modelHitEntriesAppend(nullptr, hero);
    if (gunN) list = modelHitEntriesAppend(list, gun);
    modelHitEntriesCalcDepths(list);
    list = modelHitEntriesSort(list);
    rd.gdl = gdl;
    rd.zbufferenabled = 0;
    rd.PropType = 7;
    rd.cullmode = 3;
    rd.flags = MODEL_RENDER_OPAQUE;
    drawjointlist(&rd, list);
    rd.flags = MODEL_RENDER_TRANSLUCENT;
    drawjointlist(&rd, list);
    modelSetDistanceDisabled(0);
    modelHitEntriesFree(list);
    // The push and the pop must stay paired around both conversions.
    matrix_4x4_push_unit_fixed_scale();
    jarnviewTransformManyPosToViewMatrix(hero->render_pos, heroN);
    if (gunN) jarnviewTransformManyPosToViewMatrix(gun->render_pos, gunN);
    matrix_4x4_pop_fixed_scale();
    return rd.gdl;
}

// Switches from the flat 2D space to a perspective camera for the hero, so it must follow the
// backdrop and the disc, and later overlays have to set up their own matrices again.
static Gfx *insert_jarn_eye_intro(Gfx *gdl) {
    Mtx *proj = titleIntroMatrix(g_IntroHeroMatrices);
    u16 persp = 0;
    guPerspective(proj, &persp, 46.0f, 4.0f / 3.0f, 10.0f, 10000.0f, 1.0f);
    gdl = gbPut(gdl, GB_CC_SHADE_W0, GB_CC_SHADE_W1);
    gdl = gbPut(gdl, GB_CMD_RENDERMODE, GB_RM_OPA_SURF2);
    gdl = gbPut(gdl, GB_CMD_MTX_PROJECTION, gbAddr(proj));
    gdl = gbPut(gdl, GB_CMD_PERSPNORM, persp);
    Mtx *ident = dynAllocateMatrix();
    if (ident) {
        // Moving by zero makes an identity matrix, which replaces the enlarged disc's modelview.
        guTranslate(ident, 0.0f, 0.0f, 0.0f);
        gdl = gbPut(gdl, GB_CMD_MTX_MODELVIEW_LOAD, gbAddr(ident));
    }
    const coord3d &e = gunbarrelPosition1, &d = gunbarrelPosition2;
    // The look-at call wants a point, so the viewing direction is added to the eye: x becomes
    // 1758.2957 - 0.97 = 1757.3257.
    const coord3d target = {{e.x + d.x, e.y + d.y, e.z + d.z}};
    Mtxf base;
    matrix_4x4_set_lookat_target(&base, &e, &target, &gunbarrelPosition3);
    // Set on reaching this stage, even if the model turns out to be missing and nothing is drawn.
    g_TitleHeroDrawn = 1;
    return titleDrawIntroCharacter(gdl, 2, &base);
}

// Whether this call advances the sequence.
static bool gbStepDue(void) {
    if (sPaceSwitch < 0) sPaceSwitch = portEnvGet("QV_INTROSTEPPACE") != nullptr;
    if (sPaceSwitch) return portPaceDue(&sPaceStamp, portTickFieldGateCounts());
    // However many ticks were admitted since the last call, one step is taken; missed ticks are
    // not made up.
    if (g_PortTicksAdmitted == sLastAdmitted) return false;
    sLastAdmitted = g_PortTicksAdmitted;
    return true;
}

static void gbSway(void) {
    gunbarrelWaveAngle = (s16)(gunbarrelWaveAngle + GB_SWAY_STEP);
    // Always computed from the fixed centre, so the sway can't drift. The cast to u16 lets the
    // angle wrap freely, and the result stays within 64 units either side.
    g_TitleX = titleTransitionX + GB_SWAY_UNITS * (f32)sins((u16)gunbarrelWaveAngle) / 32768.0f;
}

static void gbStep(void) {
    g_TitleIntroSteps++;
    switch (gunbarrel_mode) {
    case 2:
        g_TitleX += 6.0f;
        // The leading dot moves steadily while the trailing one stands still and jumps. Resetting
        // to 200 gives a jump every 35 steps, or 210 units, each landing 12 units behind the
        // leading dot.
        if (gunbarrelWaveAngle < 0) {
            titleTransitionX = g_TitleX - 12.0f;
            gunbarrelWaveAngle = 200;
        } else {
            gunbarrelWaveAngle -= 6;
        }
        // From -30 at 6 units a step this is passed on step 237, at 1392. g_TitleX then restarts
        // at 1276 as the sight's position, sweeping back to the left.
        if (g_TitleX > 1390.0f) {
            gunbarrel_mode = 3;
            g_TitleX = 1276.0f;
        }
        break;
    case 3:
        g_TitleX -= 5.8183274f;
        // Reached after 234 steps, with g_TitleX at about -85.5, where it rests until the sway.
        if (g_TitleX <= -80.0f) {
            gunbarrel_mode = 4;
            intro_eye_counter = 20;
        }
        break;
    case 4:
        if (--intro_eye_counter < 0) {
            // The blood is started with argument 0 here, once, before mode 5 advances it with 1.
            gunbarrel_mode = 5;
            die_blood_image_routine(0);
            intro_state_blood_animation = 0;
            intro_eye_counter = 1;
        }
        break;
    case 5:
        sBloodSteps++;
        // The blood moves only on every portGunbarrelBloodDiv()-th step, so that value must not be
        // 0. A non-zero result ends the phase, which the constructor checks.
        if (sBloodSteps % portGunbarrelBloodDiv() == 0) intro_state_blood_animation = (u32)die_blood_image_routine(1);
        break;
    case 6:
        gbSway();
        if (++intro_eye_counter >= 108) {
            gunbarrel_mode = 7;
            intro_eye_counter = 0;
        }
        break;
    case 7:
        gbSway();
        intro_eye_counter += 8;
        // Adding 8 a step, the veil is last drawn at 240; the 31st step makes 248 and switches to
        // plain black.
        if (intro_eye_counter >= 247) {
            gunbarrel_mode = 8;
            intro_eye_counter = 0;
        }
        break;
    case 8:
        // Counts to 30 and leaves on the step after, so the black lasts 31 steps.
        if (intro_eye_counter <= 29) intro_eye_counter++;
        else {
            gunbarrel_mode = 9;
            intro_eye_counter = 0;
        }
        break;
    default:
        break;
    }
}

Gfx *renderGunbarrelEyeIntroSequence(Gfx *gdl) {
    // Flipped on every call, stepped or not, so consecutive pictures use different matrix slots
    // and one being built doesn't overwrite the one before.
    titleMatrixSlot ^= 1;
    g_TitleHeroDrawn = 0;
    if (gbStepDue()) gbStep();
    // Phase 5 moves on once the drip has finished, stepped or not.
    if (gunbarrel_mode == 5 && intro_state_blood_animation) {
        gunbarrel_mode = 6;
        // The old countdown value is dropped and the resting position becomes the centre, so the
        // sway starts from where the sight stands, without a jump.
        gunbarrelWaveAngle = 0;
        intro_eye_counter = 0;
        titleTransitionX = g_TitleX;
    }
    const u8 mode = gunbarrel_mode;
    switch (mode) {
    case 2:
        return gbDots(gdl);
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
        gdl = insert_sniper_sight_eye_intro(gdl);
        gdl = insert_sight_backdrop_eye_intro(gdl);
        // The first drawing also starts the hero's clock. The sweep falls below 600 on step 117;
        // with one drawing per step the shot then comes on step 231, just before the sweep ends on
        // step 234. Changing this limit moves the shot.
        if (mode != 3 || g_TitleX < GB_HERO_HIDDEN_X) gdl = insert_jarn_eye_intro(gdl);
        if (mode == 5) gdl = gunbarrelBloodOverlayDL(gdl);
        if (mode >= 6) gdl = gunbarrelRedFillDL(gdl);
        // Drawn last so that the veil darkens the hero and the red fill too.
        if (mode == 7) gdl = titleFadeOverlayDL(gdl, intro_eye_counter);
        return gdl;
    case 8:
        return titleBlackFrame(gdl);
    default:
        return gdl;
    }
}

Gfx *constructor_menu03_eye(Gfx *gdl) { return renderGunbarrelEyeIntroSequence(gdl); }
