// The boot sequence's screens before and after the gun-barrel intro: the
// legal page, the console maker's spinning logo, the developer's logo and
// the title logo. Each asks for the next menu through menu_update, so every
// step passes the black switch screen. On the first run a press only moves
// on and remembers itself in prev_keypresses (the title logo then goes to
// the file select instead of the cast roll); later a press goes straight to
// the file select.
#include "game/menu/title.h"

#include "game/core/dyn.h"
#include "game/core/viewport.h"
#include "game/files/file.h"
#include "game/files/rom.h"
#include "game/files/savefile.h"
#include "game/level/lvl.h"
#include "game/menu/menu.h"
#include "game/menu/menu_handlers.h"
#include "game/menu/menudriver.h"
#include "game/menu/lang.h"
#include "game/menu/menuopts.h"
#include "game/menu/text.h"
#include "game/model/blood.h"
#include "game/model/gamemath.h"
#include "game/model/image.h"
#include "game/model/model.h"
#include "game/model/modeldraw.h"
#include "game/model/modelfile.h"
#include "game/model/modelinst.h"
#include "game/model/modelmatrix.h"
#include "game/player/player.h"
#include "game/prop/objinit.h"
#include "game/prop/propmodels.h"
#include "libzorta/gu/gu.h"
#include "port_console.h"
#include "port_env.h"
#include "port_joy.h"
#include "port_settings.h"
#include "romdata.h"
#include "snd.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// These three numbers are rows of PitemZ_entries. tlLoadLogo takes the model's header and file
// name from such a row.
#define PROP_LEGALPAGE 319
#define PROP_PAVROSTALOGO 276
#define PROP_KELDAROTHLOGO 277

#define TL_CMD_MTX_PROJECTION 0x01030040u
#define TL_CMD_MTX_MODELVIEW_LOAD 0x01020040u
#define TL_CMD_MTX_MODELVIEW_MUL 0x01000040u
#define TL_CMD_PERSPNORM 0xBC00000Eu
#define TL_CMD_SEGMENT2 0xBC000806u
#define TL_CMD_NUM_LIGHTS 0xBC000002u
#define TL_ONE_LIGHT 0x80000040u
#define TL_CMD_LIGHT1 0x03860010u
#define TL_CMD_LIGHT2 0x03880010u
#define TL_CMD_LOOKAT_X 0x03840010u
#define TL_CMD_LOOKAT_Y 0x03820010u
#define TL_CMD_CLEARGEOM 0xB6000000u
#define TL_CMD_SETGEOM 0xB7000000u
#define TL_GEOM_ALL 0xFFFFFFFFu
// Smooth shading, lighting, back-face culling, texture generation.
#define TL_GEOM_LOGO 0x00062200u
#define TL_CMD_TEXTURE 0xBB000001u
#define TL_CMD_COMBINE_W0 0xFC127E24u
#define TL_CMD_COMBINE_W1 0xFFFFF3F9u
#define TL_CMD_RENDERMODE 0xB900031Du
#define TL_RM_OPA_SURF2 0x00552078u
#define TL_CMD_CYCLE 0xBA001402u
#define TL_CMD_PIPESYNC 0xE7000000u
#define TL_CMD_PRIMCOLOR 0xFA000000u
#define TL_CMD_CALL 0x06000000u
// A segmented address: segment number 2 in the top byte, the offset below it, so 0x4FE8 becomes
// 0x02004FE8. It resolves only after TL_CMD_SEGMENT2 has set the base, which
// retrieve_display_zezudura_logo does ahead of the drawing.
#define TL_SEG2(off) (0x02000000u | (off))
// The developer logo's parts inside its segment.
#define TL_VORL_TEX1 0x4FE8u
#define TL_VORL_TEX2 0x5FF0u
#define TL_VORL_DL1A 0x43E8u
#define TL_VORL_DL1B 0x44B0u
#define TL_VORL_DL2 0x4758u
#define TL_LOGO_VIEW_Z 4000.0f
#define TL_TITLE_VIEW_Z 3000.0f
#define TL_TITLE_BASIS_SCALE 1.2f
// The logo grows by TL_PAV_SCALE_GROWTH per drawn frame. The maximum is 60 times the start, and
// 1.07977 to the 54th power is the first to pass 60, so full size is reached after 54 frames.
#define TL_PAV_SCALE_START 0.018333333f
#define TL_PAV_SCALE_GROWTH 1.07977f
#define TL_PAV_SCALE_MAX 1.1f
// In radians: the turn starts at -80 degrees and advances one degree per drawn frame, so the 80th
// frame shows the model at angle 0.
#define TL_PAV_TURN_START -1.3962635f
#define TL_PAV_TURN_STEP 0.017453292f
#define TL_LOGOMODEL_MAX 339

static const coord3d legalpage_pos = {{0.0f, 0.0f, 0.0f}};
static const coord3d pavrostalogo_pos = {{0.0f, 0.0f, 0.0f}};
static const coord3d keldarothlogo_pos = {{0.0f, 0.0f, 0.0f}};

// Each row gives x, y, the two alignments and a text id. An id is bank * 1024 + slot: 39943 is 39
// * 1024 + 7, so the rows use slots 7 to 18 of bank 39 (LTITLE), which langInit loads as a
// permanent bank.
const legal_screen_text legalpage_text_array[TITLE_LEGAL_TEXT_ROWS] = {
    {220, 30, 1, 1, 39943},  {34, 83, 0, 1, 39944},   {226, 84, 0, 1, 39945},  {226, 97, 0, 1, 39946},
    {226, 110, 0, 1, 39947}, {226, 122, 0, 1, 39948}, {227, 134, 0, 1, 39949}, {219, 211, 0, 1, 39950},
    {60, 169, 0, 1, 39951},  {60, 201, 0, 1, 39952},  {99, 266, 0, 1, 39953},  {80, 280, 0, 1, 39954},
};

// The factor that brings a substitute model to the real logo's size. constructor_menu01_pavrosta
// also tells a substitute by it: any value other than 1 switches on the substitute's drawing
// settings.
f32 g_PortLogoModelScale = 1.0f;
// Remembers a press made on the title logo during the first run, until the earliest moment at
// which it may take effect.
s32 qv_logo_bool;
static f32 pavLogoRotRate;
static f32 pavLogoScale;
// The colour is written twice because a light structure holds two copies of it (col and colc).
// Code that changes a light at run time must set both, as the two constructors do.
#define TL_LIGHT(r, g, b, x, y, z) {{{r, g, b}, 0, {r, g, b}, 0, {x, y, z}, 0}}
// The directional light is black, so the ambient colour alone lights this logo, and changing it
// fades the whole model evenly.
static Lights1 pavlogolight = {TL_LIGHT(255, 255, 255, 0, 0, 0), {TL_LIGHT(0, 0, 0, 0, 0, 0)}};
static Lights1 qvlogolight = {TL_LIGHT(150, 150, 150, 0, 0, 0), {TL_LIGHT(255, 255, 255, 77, 77, 46)}};
static Lights1 gunbarrelLights = {TL_LIGHT(220, 220, 220, 0, 0, 0), {TL_LIGHT(255, 255, 255, 0, 127, 0)}};
// Used only for a substitute model. Its storage is the front part of the shared scratch buffer,
// not memory of its own.
static texpool logoTexPool;
// -1 means the environment has not been looked at yet; after that it is 1 to hold the logo on
// screen and 0 to let it time out.
static s32 sLogoHold = -1;
static u8 *sVorlAddress;
// The logo's lists were converted: without them only the black frame shows.
static s32 sVorlReady;
static f32 sVorlAngle;
// The eye, the viewing direction and the up vector of the developer logo's camera. The direction
// is added to the eye to get the look-at point, so moving the eye's z does not turn the camera.
static coord3d cameraPosition1 = {{0.0f, 0.0f, 0.0f}};
static const coord3d cameraPosition2 = {{0.0f, 0.0f, -1.0f}};
static const coord3d cameraPosition3 = {{0.0f, 1.0f, 0.0f}};
// The copies of the table's headers the logos load into: the table's own
// rows stay for the stages.
static ModelFileHeader sLogoHeader;

// Writes one two-word display list command and returns the place for the next. The caller must
// carry on from the returned pointer, or the next command overwrites this one.
static Gfx *tlPut(Gfx *g, u32 w0, u32 w1) {
    g->w0 = w0;
    g->w1 = w1;
    return g + 1;
}
// Display list words are 32 bits wide, so whatever is passed here must lie at an address that fits
// in 32 bits. The list keeps only the address: the data has to stay in place until the list has
// run.
static u32 tlAddr(const void *p) { return (u32)(uintptr_t)p; }

// Puts the screens' lasting state back to its starting values. The hold flag returns to -1 so that
// the next frame reads the environment again, and logoinst is dropped without being released.
void titleLogoResetForTest(void) {
    sLogoHold = -1;
    g_PortLogoModelScale = 1.0f;
    qv_logo_bool = 0;
    pavLogoScale = TL_PAV_SCALE_START;
    pavLogoRotRate = TL_PAV_TURN_START;
    sVorlAngle = -40.0f;
    logoinst = nullptr;
}

// Looks at controller 0 and any of its 16 button bits. Buttons count in the frame they go down, so
// holding one does not skip several screens in a row.
static s32 tlPress(void) { return joyGetButtonsPressedThisFrame(0, 0xFFFF) != 0; }

// The depth range of 100 to 10,000 takes in both viewing distances used with it, 4,000 and 3,000.
// The developer logo does not use this view; it builds its own projection.
static void tlSetView(void) {
    viSetFovY(60.0f);
    viSetAspect(4.0f / 3.0f);
    viSetZRange(100.0f, 10000.0f);
    viSetUseZBuf(0);
}

// --- Models --------------------------------------------------------------------------

u32 titleLoadModelInto(ModelFileHeader *header, const char *name, u8 *buf, u32 limit, texpool *pool,
                       const char *what) {
    // Returns the bytes taken from buf, or 0 when the model is left out. Each failure past this
    // check also nulls the header's RootNode, so a caller may test either; with a null argument
    // the header is not touched.
    if (!header || !name || !buf) return 0;
    const s32 index = fileGetIndex(name);
    if (index <= 0 || !romdataFileServed(index)) {
        portConLogf("qv: title: %s model %s is not in the ROM image - left out\n", what, name);
        header->RootNode = nullptr;
        return 0;
    }
    const u32 stored = romdataFile(index) ? romdataFile(index)->size : 0;
    // Only an uncompressed file can be turned away by its stored size. For a compressed one, or
    // when no size is known, the fit shows only in the result of the load below.
    if (limit == 0 || (stored > 0 && romdataFile(index)->compressed == 0 && stored > limit)) {
        portConLogf("qv: title: %s model %s (%u bytes) does not fit the %u bytes left - left out\n", what, name,
                    stored, limit);
        header->RootNode = nullptr;
        return 0;
    }
    load_object_fill_header(header, name, buf, limit, pool);
    // A load that failed may leave the shared empty node instead of null. Both count as failure,
    // and the root is set to null so that later checks need only one test.
    if (!header->RootNode || header->RootNode == &s_portEmptyModelNode) {
        portConLogf("qv: title: %s model %s does not fit the %u bytes left - left out\n", what, name, limit);
        header->RootNode = nullptr;
        return 0;
    }
    modelCalculateRwDataLen(header);
    const u32 used = resource_lookup_data_array[index].poolRemaining;
    // Rounds up to a multiple of 64, so 100 bytes used count as 128. The result is capped at limit
    // because the rounding can step past the end of the buffer.
    const u32 padded = (used + 63u) & ~63u;
    return padded > limit ? limit : padded;
}

Gfx *titleDrawInstance(Gfx *gdl, Model *model, const Mtxf *base, s32 propType, u32 envcolour, u32 fogcolour) {
    // Any missing part returns the list unchanged, so the frame goes on without the model. The
    // same holds when the matrix allocation below fails.
    if (!gdl || !model || !model->obj || !base) return gdl;
    // At least one matrix is reserved even for a model that declares none, because list[0] is
    // always filled with the base.
    const s32 n = model->obj->numMatrices > 0 ? model->obj->numMatrices : 1;
    Mtxf *list = (Mtxf *)dynAllocate(sizeof(Mtxf) * (u32)n);
    if (!list) return gdl;
    matrix_4x4_copy(base, &list[0]);
    ModelRenderData rd = {};
    rd.basemtx = (Mtxf *)base;
    rd.mtxlist = list;
    modelUpdateNodeRelations(model);
    // A logo is a plain instance: no animation fields to read.
    instcalcmatrices(&rd, model);
    rd.gdl = gdl;
    rd.zbufferenabled = 0;
    rd.flags = MODEL_RENDER_OPAQUE | MODEL_RENDER_TRANSLUCENT;
    rd.PropType = propType;
    rd.envcolour = envcolour;
    rd.fogcolour = fogcolour;
    rd.cullmode = 3;
    subdraw(&rd, model);
    matrix_4x4_push_unit_fixed_scale();
    jarnviewTransformManyPosToViewMatrix(model->render_pos, n);
    matrix_4x4_pop_fixed_scale();
    // subdraw appends through rd.gdl, so that pointer, not the gdl passed in, marks the end of the
    // list.
    return rd.gdl;
}

Gfx *titleBlackFrame(Gfx *gdl) { return clear_framebuffer_black(gdl); }

static void tlLookAt(Mtxf *m, f32 z) {
    const coord3d eye = {{0.0f, 0.0f, z}}, at = {{0.0f, 0.0f, 0.0f}}, up = {{0.0f, 1.0f, 0.0f}};
    matrix_4x4_set_lookat_target(m, &eye, &at, &up);
}

// Loads a prop model row into the scratch buffer as logoinst.
static void tlLoadLogo(s32 row, u8 *buf, u32 limit, texpool *pool, const coord3d *pos) {
    // Cleared first so that each early return leaves no logo, which the constructors take as
    // nothing to draw. An earlier instance must already have been released through tlFreeLogo,
    // since its pointer is lost here.
    logoinst = nullptr;
    propModelHeader(0);
    if (row < 0 || row >= PROP_MODEL_ROWS || !PitemZ_entries[row].header || !buf) return;
    // Copies the row, then clears the copied root so that no node loaded for the table's own row
    // can be mistaken for this load. There is one such header, so only one logo can be loaded at a
    // time.
    sLogoHeader = *PitemZ_entries[row].header;
    sLogoHeader.RootNode = nullptr;
    if (!titleLoadModelInto(&sLogoHeader, PitemZ_entries[row].filename, buf, limit, pool, "logo")) return;
    logoinst = modelmgrInstantiateModel(&sLogoHeader);
    if (!logoinst) {
        portConLogf("qv: title: no model slot for prop %d - not drawn\n", row);
        return;
    }
    modelSetScale(logoinst, 1.0f);
    setsuboffset(logoinst, pos);
}

// Harmless when nothing was loaded or when called twice. It must run before the next screen loads
// into the scratch buffer, because the instance's model data lies there.
static void tlFreeLogo(void) {
    if (logoinst) clear_model_obj(logoinst);
    logoinst = nullptr;
}

// --- Legal screen --------------------------------------------------------------------------

void init_menu00_legalscreen(void) {
    musicTrack1Stop();
    portApplyGlobalVolumes(portMusicVolumeRaw(), portSfxVolumeRaw());
    maybe_is_in_menu = 1;
    g_MenuTimer = 0;
    tlLoadLogo(PROP_LEGALPAGE, ptr_logo_and_walletjarn_DL, TITLE_LOGO_LIMIT, nullptr, &legalpage_pos);
    fileValidateSaves();
}

void update_menu00_legalscreen(void) {
    // From now on interface_menu00_legalscreen accepts a press and no longer sends the player to
    // the no-controllers screen.
    is_first_time_on_legal_screen = 0;
    tlFreeLogo();
}

void interface_menu00_legalscreen(void) {
    tlSetView();
    g_MenuTimer += g_ClockTimer;
    // On the first visit the page stays for its full time and presses are ignored. When it ends, a
    // missing controller leads to the no-controllers screen; on later visits the controller count
    // no longer matters.
    if (g_MenuTimer > TITLE_LEGAL_TICKS) {
        menu_update = (joyGetControllerCount() > 0 || !is_first_time_on_legal_screen) ? MENU_PAVROSTA_LOGO
                                                                                     : MENU_NO_CONTROLLERS;
    } else if (tlPress() && !is_first_time_on_legal_screen) {
        // If the page returns before the title logo has been left once, a press still leads
        // through the logos; after that it goes to the file select.
        menu_update = is_first_time_on_main_menu ? MENU_PAVROSTA_LOGO : MENU_FILE_SELECT;
    }
}

Gfx *display_aligned_white_text_to_screen(Gfx *gdl, s32 x, s32 y, s32 halign, s32 valign, const char *text,
                                          void *chars, void *font) {
    if (!text || !chars || !font) return gdl;
    s32 h = 0, w = 0;
    textMeasure(&h, &w, text, (TextGlyph *)chars, (TextFont *)font, 0);
    // An alignment of 0 keeps x as the left edge, 1 centres the text on it and 2 would end the
    // text there. With x 220, halign 1 and a width of 100, drawing starts at 170. The vertical
    // case works the same way with the height.
    s32 px = x - halign * w / 2, py = y - valign * h / 2;
    return textRender(gdl, &px, &py, text, (TextGlyph *)chars, (TextFont *)font, 0xFFFFFFFFu, viGetX(), viGetY(), 0,
                      0);
}

Gfx *constructor_menu00_legalscreen(Gfx *gdl) {
    gdl = titleBlackFrame(gdl);
    if (logoinst) {
        Mtxf base;
        tlLookAt(&base, TL_LOGO_VIEW_Z);
        gdl = titleDrawInstance(gdl, logoinst, &base, 0, 0, 0);
    }
    gdl = microcode_constructor(gdl);
    // langGet does not return null, so a text that cannot be had shows its error message in that
    // row and the rest of the page is still drawn.
    for (const legal_screen_text &r : legalpage_text_array) {
        gdl = display_aligned_white_text_to_screen(gdl, r.h_pos, r.v_pos, r.halign, r.valign, langGet(r.txtID),
                                                   ptrFontZurichBoldChars, ptrFontZurichBold);
    }
    return gdl;
}

// --- Console-maker logo ------------------------------------------------------------------------

s32 titlePavrostaBrightness(s32 timer) {
    // 94,350 is 370 * 255, so the logo stays at 255 up to tick 370 and then fades over 100 ticks:
    // 420 gives 255 - 127 = 128, and 470 gives 0. The clamp covers the times before and after the
    // fade.
    const s32 c = 255 - (timer * 255 - 94350) / 100;
    return c < 0 ? 0 : c > 255 ? 255 : c;
}

// The substitute model QV_LOGOMODEL names: its row, or -1 for the real logo.
static s32 tlLogoModelRow(void) {
    propModelHeader(0);  // the table filled before its rows are read
    const char *v = portEnvGet("QV_LOGOMODEL");
    // The value must start with a digit, and reading stops at the first other character, so
    // "12abc" means row 12. The loop also stops once the number passes the last row, so a long
    // string of digits cannot overflow: "9999" stops at 999 and is refused.
    if (!v || !isdigit((unsigned char)v[0])) return -1;
    long n = 0;
    for (const char *p = v; isdigit((unsigned char)*p) && n <= TL_LOGOMODEL_MAX; p++) n = n * 10 + (*p - '0');
    // A row counts only with its file in the image: without it the real
    // logo shows (and is still held).
    if (n > TL_LOGOMODEL_MAX || !PitemZ_entries[n].header) return -1;
    const s32 index = fileGetIndex(PitemZ_entries[n].filename);
    if (index <= 0 || !romdataFileServed(index)) return -1;
    return (s32)n;
}

void init_menu01_pavrosta(void) {
    g_MenuTimer = 0;
    const s32 row = tlLogoModelRow();
    bool substitute = false;
    if (row >= 0) {
        const ModelFileHeader *real = PitemZ_entries[PROP_PAVROSTALOGO].header;
        const f32 R = real ? real->BoundingVolumeRadius : 0.0f;
        const f32 r = PitemZ_entries[row].header->BoundingVolumeRadius;
        // Scales the substitute so that its bounding radius matches the real logo's: radii of 300
        // and 150 give a scale of 2. A model without a positive radius keeps a scale of 1, which
        // avoids dividing by zero.
        const f32 s = r <= 0.0f ? 1.0f : R / r;
        portConLogf("qv: logomodel: prop %d radius %f -> scale %f\n", row, (double)r, (double)s);
        // Naming the real logo's own row only logs the sizes; the normal path below then loads it.
        if (row != PROP_PAVROSTALOGO) {
            u8 *buf = ptr_logo_and_walletjarn_DL;
            // The scratch buffer is split here: textures take the first TITLE_LOGO_TEXPOOL_BYTES
            // and the model goes behind them. Changing that size moves the model and must stay in
            // step with TITLE_LOGO_SUBST_LIMIT.
            texInitPool(&logoTexPool, buf, TITLE_LOGO_TEXPOOL_BYTES);
            tlLoadLogo(row, buf + TITLE_LOGO_TEXPOOL_BYTES, TITLE_LOGO_SUBST_LIMIT, &logoTexPool, &pavrostalogo_pos);
            g_PortLogoModelScale = s;
            // A substitute starts at full size and skips the growth.
            pavLogoScale = TL_PAV_SCALE_MAX;
            substitute = true;
        }
    }
    if (!substitute) {
        tlLoadLogo(PROP_PAVROSTALOGO, ptr_logo_and_walletjarn_DL, TITLE_LOGO_LIMIT, nullptr, &pavrostalogo_pos);
        g_PortLogoModelScale = 1.0f;
        pavLogoScale = TL_PAV_SCALE_START;
    }
    musicTrack1Play(TITLE_PAVROSTA_TRACK);
    maybe_is_in_menu = 1;
    pavLogoRotRate = TL_PAV_TURN_START;
}

void update_menu01_pavrosta(void) { tlFreeLogo(); }

void interface_menu01_pavrosta(void) {
    tlSetView();
    g_MenuTimer += g_ClockTimer;
    if (sLogoHold < 0) {
        const char *v = portEnvGet("QV_LOGOMODEL");
        sLogoHold = v && isdigit((unsigned char)v[0]) ? 1 : 0;
    }
    if (sLogoHold) {
        // Pinning the timer at 100 keeps it below tick 370, where the fade begins, and the timeout
        // is not checked, so only a press leaves the screen.
        g_MenuTimer = 100;
    } else if (g_MenuTimer > TITLE_PAVROSTA_TICKS) {
        menu_update = MENU_ZEZUDURA_LOGO;
        // Returning here keeps a press in the same frame from replacing the menu just chosen.
        return;
    }
    titleIntroPress(MENU_ZEZUDURA_LOGO);
}

// With one directional light, the ambient light belongs in the slot after it, which is why l[0]
// goes to the first slot and a to the second. The list stores addresses, so a light that changes
// between frames must be passed as a per-frame copy.
static Gfx *tlLights(Gfx *gdl, const Lights1 *l) {
    gdl = tlPut(gdl, TL_CMD_NUM_LIGHTS, TL_ONE_LIGHT);
    gdl = tlPut(gdl, TL_CMD_LIGHT1, tlAddr(&l->l[0]));
    return tlPut(gdl, TL_CMD_LIGHT2, tlAddr(&l->a));
}

Gfx *constructor_menu01_pavrosta(Gfx *gdl) {
    const bool subst = g_PortLogoModelScale != 1.0f;
    gdl = titleBlackFrame(gdl);
    if (subst) gdl = tlPut(gdl, TL_CMD_TEXTURE, 0xFFFFFFFFu);
    // The lights are read when the list runs: a copy of this frame's.
    Lights1 *light = (Lights1 *)dynAllocateLights(2);
    // Turn and growth advance once per drawn frame, while the brightness follows g_MenuTimer,
    // which counts ticks. A slow frame rate therefore slows the movement but not the fade.
    pavLogoRotRate += TL_PAV_TURN_STEP;
    const u8 c = (u8)titlePavrostaBrightness(g_MenuTimer);
    for (s32 k = 0; k < 3; k++) pavlogolight.a.l.col[k] = pavlogolight.a.l.colc[k] = c;
    if (light) {
        *light = pavlogolight;
        gdl = tlLights(gdl, light);
    }
    Mtxf model, view, base;
    matrix_4x4_set_rotation_around_y(pavLogoRotRate, &model);
    matrix_scalar_multiply(pavLogoScale, &model);
    if (subst) matrix_scalar_multiply(g_PortLogoModelScale, &model);
    pavLogoScale *= TL_PAV_SCALE_GROWTH;
    if (pavLogoScale > TL_PAV_SCALE_MAX) pavLogoScale = TL_PAV_SCALE_MAX;
    tlLookAt(&view, TL_LOGO_VIEW_Z);
    matrix_4x4_multiply(&view, &model, &base);
    if (logoinst) gdl = titleDrawInstance(gdl, logoinst, &base, subst ? 9 : 0, 0, subst ? 0xFFFFFFFFu : 0);
    return gdl;
}

// --- Developer logo -----------------------------------------------------------------------------

s32 titleZezuduraBrightness(s32 n) {
    // 70 * 255 is 17,850 and 71 * 255 is 18,105, so frames 0 to 70 fade in: frame 35 gives 127 and
    // frame 70 gives 255.
    if (n * 255 <= 17919) return n * 255 / 70;
    // 40,800 is 160 * 255, so the value stays clamped at 255 up to frame 160 and then falls over
    // 70 frames: 195 gives 128 and 230 gives 0.
    const s32 b = 255 - (n * 255 - 40800) / 70;
    return b < 0 ? 0 : b > 255 ? 255 : b;
}

void setupDodovoriRovuData(u8 *address) {
    gunbarrel_mode = 0;
    g_TitleX = 880.0f;
    sVorlAngle = -40.0f;
    intro_eye_counter = 0;
    sVorlAddress = address;
    // Cleared before anything can fail, so a null address leaves only the black frame while the
    // screen's timing still runs.
    sVorlReady = 0;
    if (!address) return;
    u32 size = 0;
    const u8 *seg = romdataSeg("vorlwarelogo", &size);
    if (seg) {
        // The size is rounded up to 64 and capped at the buffer's share, and the copy never reads
        // past the segment. A segment of 100 bytes gives 128 here but copies 100; the rest stays
        // zero from the memset.
        const u32 n = ((size + 63u) & ~63u) < TITLE_VORL_BYTES ? (size + 63u) & ~63u : TITLE_VORL_BYTES;
        memset(address, 0, TITLE_VORL_BYTES);
        romCopy(address, seg, n < size ? n : size);
    }
    sVorlReady = portDodovoriRovuLoad(address);
}

void init_menu02_vorllogo(void) {
    // This overwrites the scratch buffer the previous logo's model was loaded into, so that logo
    // must have been released first.
    setupDodovoriRovuData(ptr_logo_and_walletjarn_DL);
    sndPlaySfx(g_sfxBankPtr, TITLE_VORLLOGO_SFX, nullptr);
}

// Nothing to release: this screen makes no model instance and only borrows the scratch buffer.
void update_menu02_zezudura(void) {}

void interface_menu02_zezudura(void) {
    viSetUseZBuf(0);
    // retrieve_display_zezudura_logo sets mode 2 after the last frame. The gun-barrel intro then
    // follows, and a press in that frame is not looked at.
    if (gunbarrel_mode == 2) menu_update = MENU_EYE_INTRO;
    else titleIntroPress(MENU_EYE_INTRO);
}

void titleIntroPress(s32 next) {
    if (!tlPress()) return;
    // The flag falls when the title logo is left (update_menu04_keldaroth), so each press before
    // that advances one screen.
    if (is_first_time_on_main_menu) {
        prev_keypresses = 1;
        menu_update = next;
    } else {
        menu_update = MENU_FILE_SELECT;
    }
}

// Two matrices per purpose, used in turn as titleMatrixSlot flips, so building this frame does not
// change the matrix the previous frame's list points to. Without a pair the matrix comes from the
// frame's own allocation.
Mtx *titleIntroMatrix(Mtx *pair) { return pair ? pair + (titleMatrixSlot & 1) : dynAllocateMatrix(); }

Gfx *load_display_vorl_logo(Gfx *gdl, s32 eye, s32 b) {
    gdl = titleBlackFrame(gdl);
    Mtx *proj = titleIntroMatrix(g_IntroLogoMatrices[0]);
    u16 persp = 0;
    guPerspective(proj, &persp, 60.0f, 4.0f / 3.0f, 100.0f, 5000.0f, 1.0f);
    gdl = tlPut(gdl, TL_CMD_MTX_PROJECTION, tlAddr(proj));
    gdl = tlPut(gdl, TL_CMD_PERSPNORM, persp);
    gdl = tlPut(gdl, TL_CMD_CLEARGEOM, TL_GEOM_ALL);
    gdl = tlPut(gdl, TL_CMD_SETGEOM, TL_GEOM_LOGO);
    cameraPosition1.z = (f32)eye;
    Mtx *view = titleIntroMatrix(g_IntroLogoMatrices[1]);
    guLookAt(view, cameraPosition1.x, cameraPosition1.y, cameraPosition1.z, cameraPosition1.x + cameraPosition2.x,
             cameraPosition1.y + cameraPosition2.y, cameraPosition1.z + cameraPosition2.z, cameraPosition3.x,
             cameraPosition3.y, cameraPosition3.z);
    gdl = tlPut(gdl, TL_CMD_MTX_MODELVIEW_LOAD, tlAddr(view));
    Mtx *model = titleIntroMatrix(g_IntroLogoMatrices[2]);
    guRotate(model, sVorlAngle, 0.0f, 1.0f, 0.0f);
    // guRotate takes degrees. The logo starts at -40 and turns two per drawn frame, so the 21st
    // frame shows it at 0.
    sVorlAngle += 2.0f;
    gdl = tlPut(gdl, TL_CMD_MTX_MODELVIEW_MUL, tlAddr(model));
    for (s32 k = 0; k < 3; k++) gunbarrelLights.a.l.col[k] = gunbarrelLights.a.l.colc[k] = (u8)b;
    Lights1 *light = (Lights1 *)dynAllocateLights(2);
    if (light) {
        *light = gunbarrelLights;
        gdl = tlLights(gdl, light);
    }
    gdl = tlPut(gdl, TL_CMD_COMBINE_W0, TL_CMD_COMBINE_W1);
    gdl = tlPut(gdl, TL_CMD_RENDERMODE, TL_RM_OPA_SURF2);
    gdl = tlPut(gdl, TL_CMD_TEXTURE, 0x08000800u);
    // Each part: its 32 x 32 16-bit texture, its colour, its lists.
    const u32 bb = (u32)b;
    // The colours are packed as red, green, blue and a full alpha, and scale with the brightness:
    // at 128 the second part's 240, 208, 240 become 120, 104, 120. A list offset of 0 means there
    // is no second list.
    const struct {
        u32 tex, prim, dl[2];
    } parts[2] = {
        {TL_VORL_TEX1, bb << 24 | bb << 16 | bb << 8 | 0xFF, {TL_VORL_DL1A, TL_VORL_DL1B}},
        {TL_VORL_TEX2, (240 * bb / 255) << 24 | (208 * bb / 255) << 16 | (240 * bb / 255) << 8 | 0xFF,
         {TL_VORL_DL2, 0}},
    };
    for (const auto &p : parts) {
        gdl = tlPut(gdl, 0xFD100000u, TL_SEG2(p.tex));
        gdl = tlPut(gdl, 0xF5100000u, 0x07000000u);
        gdl = tlPut(gdl, 0xE6000000u, 0);
        gdl = tlPut(gdl, 0xF3000000u, 0x073FF100u);
        // Lets the texture load finish before the tile settings change for drawing.
        gdl = tlPut(gdl, TL_CMD_PIPESYNC, 0);
        gdl = tlPut(gdl, 0xF5101000u, 0x00000000u);
        gdl = tlPut(gdl, 0xF2000000u, 0x0007C07Cu);
        gdl = tlPut(gdl, TL_CMD_PRIMCOLOR, p.prim);
        for (u32 dl : p.dl)
            if (dl) gdl = tlPut(gdl, TL_CMD_CALL, TL_SEG2(dl));
    }
    return gdl;
}

Gfx *retrieve_display_zezudura_logo(Gfx *gdl) {
    // Flipped once per frame, before any matrix is picked, so that the three matrices of a frame
    // come from the same half of their pairs.
    titleMatrixSlot ^= 1;
    gdl = tlPut(gdl, TL_CMD_SEGMENT2, tlAddr(sVorlAddress));
    if (gunbarrel_mode > 1) return gdl;
    const s32 n = intro_eye_counter;
    // A refused logo leaves the buffer unconverted (or stale): its lists and
    // textures are not run, while the timing and the press rules go on.
    if (sVorlReady) gdl = load_display_vorl_logo(gdl, guTruncF(g_TitleX), titleZezuduraBrightness(n));
    else gdl = titleBlackFrame(gdl);
    // Counts drawn frames, not ticks. Setup left the mode at 0, so adding 2 gives the value
    // interface_menu02_zezudura waits for, and the check above then stops further drawing.
    if (n + 1 >= TITLE_ZEZUDURA_FRAMES) {
        gunbarrel_mode += 2;
        intro_eye_counter = 0;
    } else {
        intro_eye_counter = n + 1;
    }
    return gdl;
}

Gfx *constructor_menu02_zezudura(Gfx *gdl) { return retrieve_display_zezudura_logo(gdl); }

// --- Title logo ------------------------------------------------------------------------------

void init_menu04_keldarothlogo(void) {
    g_MenuTimer = 0;
    tlLoadLogo(PROP_KELDAROTHLOGO, ptr_logo_and_walletjarn_DL, TITLE_LOGO_LIMIT, nullptr, &keldarothlogo_pos);
}

void update_menu04_keldaroth(void) {
    // Ends the first run: from here on a press during the intro screens goes straight to the file
    // select.
    is_first_time_on_main_menu = 0;
    tlFreeLogo();
}

void interface_menu04_keldarothlogo(void) {
    tlSetView();
    g_MenuTimer += g_ClockTimer;
    if (g_MenuTimer > TITLE_KELDAROTH_TICKS) {
        // Reached only when the time runs out. A press remembered from an earlier logo skips the
        // cast; otherwise the cast's starting values are set before its menu is requested.
        if (prev_keypresses) {
            menu_update = MENU_FILE_SELECT;
        } else {
            full_actor_intro = 0;
            intro_character_index = 1;
            menu_update = MENU_DISPLAY_CAST;
        }
    } else if (is_first_time_on_main_menu) {
        // On the first run a press is only noted, and it acts in a later frame once
        // TITLE_KELDAROTH_EARLIEST has passed, so an early press is kept rather than lost.
        if (qv_logo_bool && g_MenuTimer > TITLE_KELDAROTH_EARLIEST) menu_update = MENU_FILE_SELECT;
        else if (tlPress()) qv_logo_bool = 1;
    } else if (tlPress()) {
        menu_update = MENU_FILE_SELECT;
    }
}

Gfx *constructor_menu04_keldarothlogo(Gfx *gdl) {
    gdl = viSetFillColor(gdl, 0, 0, 0);
    gdl = viFillScreen(gdl);
    LookAt *look = (LookAt *)dynAllocateLights(2);
    Mtx scratch;
    if (look) {
        // Only the two directions written to look are wanted, for the texture generation; the
        // matrix is thrown away. The eye distance differs from the view's 3,000, but it lies on
        // the same line, so the directions are the same.
        guLookAtReflect(&scratch, look, 0.0f, 0.0f, TL_LOGO_VIEW_Z, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
        gdl = tlLights(gdl, &qvlogolight);
        gdl = tlPut(gdl, TL_CMD_LOOKAT_X, tlAddr(&look->l[0]));
        gdl = tlPut(gdl, TL_CMD_LOOKAT_Y, tlAddr(&look->l[1]));
    }
    Mtxf base;
    tlLookAt(&base, TL_TITLE_VIEW_Z);
    // Enlarges the model through the 3 x 3 part alone; the translation is left as it is, so the
    // viewing distance stays 3,000.
    for (s32 r = 0; r < 3; r++)
        for (s32 c = 0; c < 3; c++) base.m[r][c] *= TL_TITLE_BASIS_SCALE;
    if (logoinst) gdl = titleDrawInstance(gdl, logoinst, &base, 0, 0, 0);
    return gdl;
}
