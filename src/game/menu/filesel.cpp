// The file select and the mode select, and the folder model they and the
// later folder menus draw.
#include "game/menu/filesel.h"

#include "deb.h"
#include "game/core/dyn.h"
#include "game/core/viewport.h"
#include "game/files/savefile.h"
#include "game/level/fog.h"
#include "game/level/lvl.h"
#include "game/menu/filesel_needs.h"
#include "game/menu/frontcursor.h"
#include "game/menu/lang.h"
#include "game/menu/menu_frontend.h"
#include "game/menu/menu.h"
#include "game/menu/menu_handlers.h"
#include "game/menu/menudriver.h"
#include "game/menu/text.h"
#include "game/menu/text_gbi.h"
#include "game/menu/walletmodel.h"
#include "game/model/blood.h"
#include "game/model/gamemath.h"
#include "game/model/image.h"
#include "game/model/modeldraw.h"
#include "game/model/modelfile.h"
#include "game/model/modelinst.h"
#include "game/model/modelmatrix.h"
#include "game/model/texdl.h"
#include "game/player/hud.h"
#include "game/player/player.h"
#include "game/prop/objinit.h"
#include "game/files/file.h"
#include "port_console.h"
#include "port_crash.h"
#include "port_env.h"
#include "romdata.h"
#include "port_joy.h"
#include "snd.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

// Runs the file select and the mode select, both drawn around a folder model that later menus
// reuse through frontSetupMenuBackground. For each menu an init function sets the state, an
// interface function reads pad and cursor once a tick, and a constructor builds the display list.
// The file select's interface computes the folder matrices that hit testing and drawing share, so
// it has to run before the constructor. The COPY and ERASE hit boxes go the other way: drawing
// measures them and a later tick tests them. A chosen folder is passed on in selected_folder_num,
// a chosen mode in gamemode, and the next menu in maybe_prev_menu or menu_update.
coord3d folderpositions[4] = {{{-900.0f, 800.0f, 0.0f}},
                              {{1800.0f, 800.0f, 0.0f}},
                              {{-1800.0f, -200.0f, 0.0f}},
                              {{900.0f, -200.0f, 0.0f}}};
// Written by fsPlaceFolders each file-select tick and projected to place the folder texts and the
// cursor.
coord3d folderpositions_camspace[4];
rectbbox folder_option_COPY_bound;
rectbbox folder_option_ERASE_bound;
s32 mission_difficulty_highlighted = -1;
s32 is_cheat_menu_available;
// Rebuilt on each mode-select tick for the current folder. The cheat menu builds its list from it,
// and entry 0 is not used.
u8 cheat_available[CHEAT_COUNT];
s32 g_AppendCheatMultiPlayer;
// What a press on a folder does: 0 opens it, 1 copies it, 2 asks whether to erase it.
s32 folder_selection_screen_option_icon;
// The folder whose erase question is showing, or -1 for none. While it is set, folder and option
// presses are not read.
s32 folder_selected_for_deletion = -1;
// 1 is cancel and 0 is confirm, so the resting value is the harmless answer.
s32 folder_selected_for_deletion_choice = 1;

#define FS_FOLDERS 4
#define FS_BUTTONS_CHOOSE 0xB000  // A, Z, Start
#define FS_BUTTON_B 0x4000
#define FS_BUTTONS_LEFT 0x0222    // d-pad left, L, C-left
#define FS_BUTTONS_RIGHT 0x0111   // d-pad right, R, C-right
#define FS_STICK_IDLE 5
#define FS_STICK_ANSWER 45
#define FS_SFX_CHOOSE 77
#define FS_SFX_COPY 79
#define FS_SFX_QUESTION 18
#define FS_SFX_ICON 222
#define FS_SFX_BACK 118
#define FS_SFX_MODE 197
#define FS_SFX_TAB 199
#define FS_MUSIC_TRACK 23
// The file select's camera, the folders' scale on the desk and close up.
#define FS_CAMERA_Z 4000.0f
#define FS_DESK_SCALE 0.37f
#define FS_CLOSEUP_SCALE 0.25f
#define FS_CLOSEUP_LIFT 190.0f
#define FS_CLOSEUP_DIST 3300.0f
// The view both menus set: 60 degrees, 4:3, over the 440 x 330 screen.
#define FS_FOVY 60.0f
// The tangent of half of FS_FOVY. The two must change together, or projected hit boxes and texts
// drift away from the drawn folders.
#define FS_TAN_HALF_FOVY 0.57735027f
#define FS_ZNEAR 100.0f
#define FS_ZFAR 10000.0f
#define FS_SCREEN_W 440.0f
#define FS_SCREEN_H 330.0f
// Colours.
#define FS_RGBA_FOLDER_TEXT 0xEBD879FFu
#define FS_RGBA_WHITE 0xFFFFFFFFu
#define FS_RGBA_HIGHLIGHT 0x00000032u
#define FS_RGBA_MODE_TEXT 0x000000FFu
#define FS_RGBA_MODE_UNAVAILABLE 0x00000070u
#define FS_ENV_BACKDROP 0xFFFFFF14u
// The scratch buffer behind the folder model: the desk backdrop's share.
#define FS_BACKDROP_BYTES 450560u
// Display-list words: pipeline sync, combine (colour = primitive + (texel 0
// - primitive) x environment alpha, alpha = primitive alpha, both cycles)
// and the environment colour.
#define FS_GBI_PIPESYNC 0xE7000000u
#define FS_GBI_ENVCOLOR 0xFB000000u
#define FS_GBI_CLEARGEOMETRY 0xB6000000u
#define FS_GBI_SETGEOMETRY 0xB7000000u
#define FS_GEOMETRY_SHADE_SMOOTH 0x00000204u  // shade, smooth shading; no lighting
// Combine: colour and alpha the shade's.
#define FS_CC_SHADE_W0 0xFCFFFFFFu
#define FS_CC_SHADE_W1 0xFFFE793Cu
#define FS_CC_BACKDROP_W0 0xFC167E2Cu
#define FS_CC_BACKDROP_W1 0x33FDF6FBu

// Shared by all the folder instances. The root node and tables stay null until load_walletjarn has
// filled them from the file.
static ModelFileHeader sWalletHeader = {nullptr, nullptr, nullptr, WALLETJARN_SWITCHES, WALLETJARN_MATRICES,
                                        WALLETJARN_RADIUS, 0, WALLETJARN_TEXTURES, nullptr, 0, 0, 0};
// Each folder's base matrix of this tick (camera x placement x scale).
static Mtxf sFolderBase[FS_FOLDERS];

static u16 fsRealPressed(s32 pad, u16 mask) { return joyGetButtonsPressedThisFrame(pad, mask); }
static const FileSelInput kRealInput = {fsRealPressed, joyGetStickX, joyGetStickY};
// The source of this file's pad input. It is never null, because the test hook puts kRealInput
// back when handed null.
static const FileSelInput *sIn = &kRealInput;
// -1 means the environment has not been asked yet; afterwards it holds 0 or 1.
static s32 sDumpJarn = -1;

static bool fsDump(void) {
    if (sDumpJarn < 0) sDumpJarn = portEnvGet("QV_DUMP_JARN") != nullptr;
    return sDumpJarn != 0;
}

static u16 fsPressed(u16 mask) { return sIn->pressed(0, mask); }

static void fsPlay(s32 sfx) { sndPlaySfx(g_sfxBankPtr, sfx, nullptr); }

// These values match the constants fsProject works with, so a point projected here lands where the
// renderer draws it. The depth buffer is off, which makes drawing order decide what covers what.
static void fsSetFolderView(void) {
    viSetFovY(FS_FOVY);
    viSetAspect(4.0f / 3.0f);
    viSetZRange(FS_ZNEAR, FS_ZFAR);
    viSetUseZBuf(0);
}

// --- The folder model ------------------------------------------------------------------------

void load_walletjarn(void) {
    // Menus can call this on entry without checking: a loaded first instance makes it return at
    // once. Without the buffer there is nowhere to load to, and the menus run without folders.
    if (walletinst[0] || !ptr_logo_and_walletjarn_DL) return;
    ModelFileHeader *h = &sWalletHeader;
    const s32 index = fileGetIndex(WALLETJARN_FILE_NAME);
    if (index <= 0 || !romdataFileServed(index)) {
        portConLogf("qv: filesel: %s is not in the ROM image - no folders shown\n", WALLETJARN_FILE_NAME);
        return;
    }
    h->numSwitches = WALLETJARN_SWITCHES;
    h->numMatrices = WALLETJARN_MATRICES;
    h->numtextures = WALLETJARN_TEXTURES;
    // The loader writes nothing past its share and refuses a file that does
    // not fit, which would otherwise run into the desk backdrop behind it.
    load_object_fill_header(h, WALLETJARN_FILE_NAME, ptr_logo_and_walletjarn_DL, WALLETJARN_LOAD_BYTES, nullptr);
    if (!h->RootNode || h->RootNode == &s_portEmptyModelNode) {
        portConLogf("qv: filesel: %s does not fit its %u bytes - no folders shown\n", WALLETJARN_FILE_NAME,
                    (u32)WALLETJARN_LOAD_BYTES);
        // With no instance made, walletinst[0] stays null and the next call tries the load again.
        h->RootNode = nullptr;
        return;
    }
    // The size of the per-instance data is worked out before the instances are made from the
    // header.
    modelCalculateRwDataLen(h);
    for (Model *&inst : walletinst) {
        inst = modelmgrInstantiateModelWithAnim(h);
        // The instances stay at scale 1 because the size on screen comes from the base matrix,
        // 0.37 on the desk and 0.25 close up.
        if (inst) modelSetScale(inst, 1.0f);
    }
    ModelNode *node = nullptr;
    Gfx *dl = nullptr;
    Gfx *first = modelIterateDisplayLists(h, &node, &dl);
    // The display lists belong to the shared header, not to an instance, so applying the table
    // once per load covers all the folders.
    if (first) bgApplyDynamicCCRMLUT(first, nullptr, CCRMLUT_WALLETJARN);
}

void frontCleanUpWalletJarn(void) {
    for (Model *&inst : walletinst) {
        if (inst) clear_aircraft_model_obj(inst);
        // Clearing the pointer is what lets load_walletjarn load the model again later.
        inst = nullptr;
    }
}

// Shows or hides the part behind one switch by writing the first word of that node's per-instance
// data, so the other folders are unaffected. A missing model, an index out of range or an empty
// switch slot is ignored.
void set_item_visibility_in_objinstance(Model *model, s32 sw, s32 value) {
    if (!model || !model->obj) return;
    ModelFileHeader *h = model->obj;
    if (!h->Switches || sw < 0 || sw >= h->numSwitches || !h->Switches[sw]) return;
    u32 *w = modelGetNodeRwData(model, h->Switches[sw]);
    if (w) w[0] = (u32)value;
}

void disable_all_switches(Model *model) {
    if (!model || !model->obj) return;
    for (s32 i = 0; i < model->obj->numSwitches; i++) set_item_visibility_in_objinstance(model, i, 0);
}

void select_load_jarn_picture(Model *model) {
    // Leaves photo 1 and its cover as the visible pair, whatever picture was set before.
    set_item_visibility_in_objinstance(model, SW_PHOTO1, 1);
    set_item_visibility_in_objinstance(model, SW_PHOTOCOVER1, 1);
    for (s32 i = SW_PHOTO2; i <= SW_PHOTO4; i++) set_item_visibility_in_objinstance(model, i, 0);
    for (s32 i = SW_PHOTOCOVER2; i <= SW_PHOTOCOVER4; i++) set_item_visibility_in_objinstance(model, i, 0);
}

// The instance's matrices for this frame from a base matrix; false when
// there is no instance or no frame memory.
static bool fsPlaceModel(Model *model, Mtxf *base) {
    if (!model || !model->obj || model->obj->numMatrices < 1) return false;
    // The matrices live in frame memory, so they have to be computed again for each frame that
    // draws the model.
    Mtxf *list = (Mtxf *)dynAllocate(sizeof(Mtxf) * (u32)model->obj->numMatrices);
    if (!list) return false;
    ModelRenderData rd = {};
    rd.basemtx = base;
    rd.mtxlist = list;
    instcalcmatrices(&rd, model);
    return true;
}

// The geometry state the folder models are drawn in: shaded by their
// vertex colours, smooth, unlit, whatever the backdrop left set.
static Gfx *fsModelGeometry(Gfx *gdl) {
    // The sync has to come ahead of the combiner and environment changes, so that primitives still
    // in the pipeline finish with the old state.
    gdl = textPut(gdl, FS_GBI_PIPESYNC, 0);
    // Clearing all geometry bits first means that nothing left by the backdrop, such as lighting,
    // survives into the two bits set next.
    gdl = textPut(gdl, FS_GBI_CLEARGEOMETRY, 0xFFFFFFFFu);
    gdl = textPut(gdl, FS_GBI_SETGEOMETRY, FS_GEOMETRY_SHADE_SMOOTH);
    gdl = textPut(gdl, FS_GBI_ENVCOLOR, 0xFFFFFFFFu);
    return textPut(gdl, FS_CC_SHADE_W0, FS_CC_SHADE_W1);
}

// Both passes without the depth buffer, then the matrices in the display
// list's fixed-point form.
static Gfx *fsDrawModel(Gfx *gdl, Model *model) {
    // A null render_pos means the model was not placed for this frame, so nothing is drawn.
    if (!model || !model->render_pos || !model->obj) return gdl;
    ModelRenderData rd = {};
    rd.gdl = gdl;
    rd.zbufferenabled = 0;
    rd.flags = MODEL_RENDER_OPAQUE | MODEL_RENDER_TRANSLUCENT;
    subdraw(&rd, model);
    matrix_4x4_push_unit_fixed_scale();
    // The conversion rewrites the matrices in place, for the whole of numMatrices, and follows
    // subdraw, which is given the model before they change form.
    jarnviewTransformManyPosToViewMatrix(model->render_pos, model->obj->numMatrices);
    matrix_4x4_pop_fixed_scale();
    // Dropping the pointer keeps converted matrices from being drawn or converted a second time;
    // fsPlaceModel has to run again first.
    model->render_pos = nullptr;
    return rd.gdl;
}

Gfx *frontSetupMenuBackground(Gfx *gdl) {
    s32 f = selected_folder_num;
    // The file select keeps selected_folder_num at -1 while no folder is chosen, so an
    // out-of-range value falls back to folder 0 instead of indexing outside the table.
    if (f < 0 || f >= FS_FOLDERS) f = 0;
    const coord3d &p = folderpositions[f];
    // The camera sits 4000 - 3300 = 700 units in front of the folder and looks straight at it, 190
    // above its origin. For folder 0 the eye is (-900, 990, 700) and the target (-900, 990, 0).
    const coord3d eye = {{p.x, p.y + FS_CLOSEUP_LIFT, FS_CAMERA_Z - FS_CLOSEUP_DIST}};
    const coord3d at = {{p.x, p.y + FS_CLOSEUP_LIFT, 0.0f}};
    const coord3d up = {{0.0f, 1.0f, 0.0f}};
    Mtxf cam, place, base;
    matrix_4x4_set_lookat_target(&cam, &eye, &at, &up);
    matrix_4x4_set_identity_and_position(&p, &place);
    matrix_scalar_multiply(FS_CLOSEUP_SCALE, &place);
    matrix_4x4_multiply(&cam, &place, &base);
    // Without a model or frame memory the list goes back unchanged, and the menu is drawn on
    // whatever background was there.
    if (!fsPlaceModel(walletinst[0], &base)) return gdl;
    gdl = fsModelGeometry(gdl);
    return fsDrawModel(gdl, walletinst[0]);
}

// --- Shared helpers --------------------------------------------------------------------------

static void fsProject(const coord3d *v, f32 *x, f32 *y) {
    // The camera looks down negative z, so depth is -z. Points nearer than 1 or behind the camera
    // use 1, which avoids a division by zero. The point (-900, 800, -4000) lands at about x 155.7,
    // y 107.8.
    const f32 depth = v->z < -1.0f ? -v->z : 1.0f;
    *x = FS_SCREEN_W / 2 + v->x / depth * (FS_SCREEN_W / 2) / (FS_TAN_HALF_FOVY * (4.0f / 3.0f));
    *y = FS_SCREEN_H / 2 - v->y / depth * (FS_SCREEN_H / 2) / FS_TAN_HALF_FOVY;
}

void fileselFolderScreenPos(s32 folder, f32 *x, f32 *y) {
    *x = *y = 0.0f;
    // An invalid folder reports the point (0, 0).
    if (folder < 0 || folder >= FS_FOLDERS) return;
    fsProject(&folderpositions_camspace[folder], x, y);
}

// Projects the eight corners of the model's bounding box and keeps the extremes, in the order
// right, left, bottom, top. An invalid folder leaves right below left and bottom above top, a
// rectangle that no cursor position can hit.
void fileselFolderScreenRect(s32 folder, f32 *r, f32 *l, f32 *d, f32 *u) {
    static const f32 kBounds[6] = WALLETJARN_BOUNDS;
    const f32 *b = kBounds;
    // The loaded file's own box is preferred; the constant bounds stand in when there is none, so
    // folders can be hit even if the model failed to load.
    const ModelRoData_BoundingBoxRecord *box = chrobjGetBboxFromObjFile(&sWalletHeader);
    const f32 fileBounds[6] = {box ? box->xmin : 0, box ? box->xmax : 0, box ? box->ymin : 0,
                               box ? box->ymax : 0, box ? box->zmin : 0, box ? box->zmax : 0};
    if (box) b = fileBounds;
    *r = *d = -1.0e9f;
    *l = *u = 1.0e9f;
    if (folder < 0 || folder >= FS_FOLDERS) return;
    for (s32 i = 0; i < 8; i++) {
        // The bits of i pick minimum or maximum per axis: i = 5 takes xmax, ymin and zmax.
        coord3d c = {{b[i & 1], b[2 + (i >> 1 & 1)], b[4 + (i >> 2 & 1)]}};
        // Uses the base matrix of the current tick, so fsPlaceFolders must have run first.
        mtx4TransformVecInPlace(&sFolderBase[folder], &c);
        f32 x, y;
        fsProject(&c, &x, &y);
        if (x > *r) *r = x;
        if (x < *l) *l = x;
        if (y > *d) *d = y;
        if (y < *u) *u = y;
    }
}

void toggle_deletion_menu_for_folder(s32 folder) {
    // Moves the cursor onto the given folder, but not while the mouse controls it, since that
    // would pull the pointer away from the player's hand.
    if (g_portMenuMouseOwns || folder < 0 || folder >= FS_FOLDERS) return;
    f32 x, y;
    fileselFolderScreenPos(folder, &x, &y);
    cursor_h_pos = x - 1.0f;
    cursor_v_pos = y + 20.0f;
}

const char *get_ptr_difficulty_name(s32 difficulty) {
    // Callers must be ready for null, which is the answer outside 0 to 3.
    if (difficulty < 0 || difficulty > 3) return nullptr;
    return langGet(FILESEL_TEXT_DIFFICULTY + difficulty);
}

// Walks back from a mission row to the nearest row of type 1, its chapter heading. A negative row
// gives -1, one past the end starts from the last row, and the walk stops at row 0 whatever its
// type.
s32 get_chapter_briefing_entry(s32 row) {
    if (row < 0) return -1;
    if (row >= MISSION_FOLDER_SETUP_ROWS) row = MISSION_FOLDER_SETUP_ROWS - 1;
    while (row > 0 && mission_folder_setup_entries[row].type != 1) row--;
    return row;
}

void setCursorPOSforMode(s32 mode) {
    if (g_portMenuMouseOwns) return;
    cursor_h_pos = 126.0f;
    // Modes 0, 1 and 2 give y 226, 258 and 290, each inside the matching zone that
    // interface_menu06_modesel tests.
    cursor_v_pos = 226.0f + 32.0f * (f32)mode;
}

void update_menu06_modesel(void) {}

// --- File select ------------------------------------------------------------------------------

void init_menu05_fileselect(void) {
    prev_keypresses = 0;
    // A value of 0 or more makes the first interface tick place the cursor on that folder; -1
    // would skip that step.
    if (selected_folder_num < 0) selected_folder_num = 0;
    tab_start_selected = tab_next_selected = tab_prev_selected = 0;
    folder_selected_for_deletion = -1;
    folder_selected_for_deletion_choice = 1;
    if (ptr_logo_and_walletjarn_DL) {
        // The backdrop shares the buffer with the folder model and starts right behind the model's
        // share, so WALLETJARN_LOAD_BYTES fixes the border for both.
        u8 *buffer = ptr_logo_and_walletjarn_DL + WALLETJARN_LOAD_BYTES;
        u32 size = FS_BACKDROP_BYTES;
        titleLoadIntroBackdrop(&buffer, &size);
    }
    load_walletjarn();
    if (maybe_is_in_menu) {
        musicTrack1Play(FS_MUSIC_TRACK);
        // Clearing the flag keeps the track from restarting when the player comes back from a
        // later folder menu.
        maybe_is_in_menu = 0;
    }
    g_MenuTimer = 0;
    // Entering the file select turns every cheat off.
    memset(g_CheatActivated, 0, sizeof g_CheatActivated);
    g_AppendCheatSinglePlayer = 0;
    g_AppendCheatMultiPlayer = 0;
}

void update_menu05_filesel(void) {
    debCallNote("update_menu05_filesel");  // the driver's call log tests read
    // The folder model is released when either variable names the legal screen as a menu to go to.
    // The next init then loads it afresh.
    if (menu_update == MENU_LEGAL_SCREEN || maybe_prev_menu == MENU_LEGAL_SCREEN) frontCleanUpWalletJarn();
}

// Every folder's base matrix and camera-space position for this tick, covers
// closed. The frame's drawing computes the node matrices from the base in
// the frame's own memory.
static void fsPlaceFolders(void) {
    const coord3d eye = {{0.0f, 0.0f, FS_CAMERA_Z}}, at = {{0.0f, 0.0f, 0.0f}}, up = {{0.0f, 1.0f, 0.0f}};
    Mtxf cam;
    matrix_4x4_set_lookat_target(&cam, &eye, &at, &up);
    for (s32 i = 0; i < FS_FOLDERS; i++) {
        Mtxf place;
        matrix_4x4_set_identity_and_position(&folderpositions[i], &place);
        matrix_scalar_multiply(FS_DESK_SCALE, &place);
        matrix_4x4_multiply(&cam, &place, &sFolderBase[i]);
        // The translation row of camera times placement is the folder's origin in camera space.
        folderpositions_camspace[i] = {{sFolderBase[i].m[3][0], sFolderBase[i].m[3][1], sFolderBase[i].m[3][2]}};
        Model *m = walletinst[i];
        if (!m) continue;
        // The first instance is also the open folder of the mode select, so all switches are reset
        // before the closed covers are shown.
        disable_all_switches(m);
        select_load_jarn_picture(m);
        set_item_visibility_in_objinstance(m, SW_PHOTOCOVER, 1);
        set_item_visibility_in_objinstance(m, SW_COVER, 1);
    }
}

static bool fsInside(const rectbbox *b, f32 x, f32 y) { return x >= b->x1 && x <= b->x2 && y >= b->y1 && y <= b->y2; }

// Acts on the first folder under the cursor according to the held icon. Folders are tested from 0
// upwards, the reverse of the drawing order, so where two overlap the one drawn on top gets the
// press.
static void fsFolderPresses(u16 choose) {
    for (s32 i = 0; i < FS_FOLDERS; i++) {
        f32 r, l, d, u;
        fileselFolderScreenRect(i, &r, &l, &d, &u);
        if (choose && fsDump()) {
            const float v[8] = {(float)i, cursor_h_pos, cursor_v_pos, r, l, d, u,
                                (float)folder_selection_screen_option_icon};
            qv_dbg_vec("folderhit n/ch/cv/r/l/d/u/icon", v, 8);
        }
        if (!choose || cursor_h_pos < l || cursor_h_pos > r || cursor_v_pos < u || cursor_v_pos > d) continue;
        if (folder_selection_screen_option_icon == 0) {
            // A value of 0 or more is what tells the end of the interface tick to move on to the
            // mode select.
            selected_folder_num = i;
            fsPlay(FS_SFX_CHOOSE);
        } else if (folder_selection_screen_option_icon == 1) {
            fileCopyFolderToFirstFree(i);
            // The icon is good for one copy and is put away whatever the copy returned.
            folder_selection_screen_option_icon = 0;
            fsPlay(FS_SFX_COPY);
        } else if (folder_selection_screen_option_icon == 2) {
            s32 stage, difficulty;
            fileGetHighestStageDifficultyCompletedForFolder(i, &stage, &difficulty);
            // An empty folder cannot be erased: the icon stays.
            if (stage >= 0 && difficulty >= 0) {
                folder_selected_for_deletion = i;
                folder_selected_for_deletion_choice = 1;
                folder_selection_screen_option_icon = 0;
                fsPlay(FS_SFX_QUESTION);
            }
        }
        // One press acts on one folder, even where rectangles overlap.
        break;
    }
}

// Picks up the copy or erase icon when its option is pressed. A choose press elsewhere, or B, puts
// a held icon away, and with no icon held such a press makes no sound here. It runs after the
// folder presses, which have already cleared an icon they used.
static void fsOptionPresses(u16 choose, u16 back) {
    if (choose && fsInside(&folder_option_COPY_bound, cursor_h_pos, cursor_v_pos)) {
        folder_selection_screen_option_icon = 1;
        fsPlay(FS_SFX_ICON);
    } else if (choose && fsInside(&folder_option_ERASE_bound, cursor_h_pos, cursor_v_pos)) {
        folder_selection_screen_option_icon = 2;
        fsPlay(FS_SFX_ICON);
    } else if ((choose || back) && folder_selection_screen_option_icon) {
        folder_selection_screen_option_icon = 0;
        fsPlay(FS_SFX_BACK);
    }
}

static void fsEraseQuestion(void) {
    const s32 stick = sIn->stickX(0);
    s32 choice = folder_selected_for_deletion_choice;
    // Left means cancel and right means confirm. The stick must pass 45, and left wins if both
    // directions are pressed.
    if (fsPressed(FS_BUTTONS_LEFT) || stick < -FS_STICK_ANSWER) choice = 1;
    else if (fsPressed(FS_BUTTONS_RIGHT) || stick > FS_STICK_ANSWER) choice = 0;
    // The sound plays on a change of answer, so holding the stick over does not repeat it.
    if (choice != folder_selected_for_deletion_choice) {
        folder_selected_for_deletion_choice = choice;
        fsPlay(FS_SFX_QUESTION);
    }
    const s32 folder = folder_selected_for_deletion;
    if (fsPressed(FS_BUTTONS_CHOOSE)) {
        // Uses the answer as just updated, so a direction and a choose press in the same tick act
        // together. Only confirm deletes; choosing cancel just closes the question.
        if (folder_selected_for_deletion_choice == 0) fileDeleteSaveForFolder(folder);
    } else if (!fsPressed(FS_BUTTON_B)) {
        // With neither choose nor B the question stays open; both of those fall through to the
        // closing steps.
        return;
    }
    fsPlay(FS_SFX_BACK);
    toggle_deletion_menu_for_folder(folder);
    // Hands input back to the folders and options from the next tick on.
    folder_selected_for_deletion = -1;
}

void interface_menu05_fileselect(void) {
    // 1. The idle time.
    const s32 sx = sIn->stickX(0), sy = sIn->stickY(0);
    // Pressing any button or moving the stick beyond 5 either way counts as activity; readings
    // from -5 to 5 are treated as rest.
    if (fsPressed(0xFFFF) || sx > FS_STICK_IDLE || sx < -FS_STICK_IDLE || sy > FS_STICK_IDLE || sy < -FS_STICK_IDLE)
        g_MenuTimer = 0;
    else
        g_MenuTimer += g_ClockTimer;
    // 2-3.
    fsSetFolderView();
    // Must come before the cursor placement and the hit tests below, which read the matrices and
    // positions it writes.
    fsPlaceFolders();
    // 4. The first tick: the cursor on the folder last chosen.
    if (selected_folder_num >= 0) {
        // 100 is a marker meaning that the real folder number is in selected_folder_num_copy.
        if (selected_folder_num == 100) selected_folder_num = selected_folder_num_copy;
        if (selected_folder_num < 0 || selected_folder_num >= FS_FOLDERS) selected_folder_num = 0;
        toggle_deletion_menu_for_folder(selected_folder_num);
        // From here on a value of 0 or more can only come from a folder chosen in this tick, which
        // is what the end of the function tests.
        selected_folder_num = -1;
    }
    if (folder_selected_for_deletion < 0) {
        // 5.
        const u16 choose = fsPressed(FS_BUTTONS_CHOOSE), back = fsPressed(FS_BUTTON_B);
        fsFolderPresses(choose);
        fsOptionPresses(choose, back);
        // The cursor moves after the presses are handled, so a press counts at the position the
        // player last saw. It does not move during the erase question, where the stick picks the
        // answer.
        frontUpdateControlStickPosition();
    } else {
        // 6.
        fsEraseQuestion();
    }
    // 7.
    if (selected_folder_num < 0) {
        // g_MenuTimer counts clock fields since the last input, so an untouched file select
        // returns to the legal screen.
        if (g_MenuTimer > FILESEL_IDLE_FIELDS) menu_update = MENU_LEGAL_SCREEN;
        return;
    }
    maybe_prev_menu = MENU_MODE_SELECT;
    // Starts the cursor on the first mode line, at y 226.
    setCursorPOSforMode(0);
}

// A text's width and height in the large bold font.
static void fsMeasure(const char *text, s32 *w, s32 *h) {
    *w = *h = 0;
    // Without the font the size stays 0 by 0. textMeasure takes the height before the width.
    if (ptrFontZurichBold) textMeasure(h, w, text, ptrFontZurichBoldChars, ptrFontZurichBold, 0);
}

static Gfx *fsText(Gfx *gdl, s32 x, s32 y, const char *text, u32 rgba) {
    if (!ptrFontZurichBold || !text) return gdl;
    // The pen position is passed by address and may be moved, but x and y are this function's own
    // copies, so the caller's values stay put.
    return frontPrintText(gdl, &x, &y, text, ptrFontZurichBoldChars, ptrFontZurichBold, rgba, viGetX(), viGetY(), 0,
                          0);
}

// A text centred on x (x - width / 2 - 1).
static Gfx *fsTextCentred(Gfx *gdl, s32 cx, s32 y, const char *text, u32 rgba) {
    s32 w, h;
    fsMeasure(text, &w, &h);
    // A text 60 wide centred on 156 starts at 156 - 30 - 1 = 125.
    return fsText(gdl, cx - w / 2 - 1, y, text, rgba);
}

static Gfx *fsAnswer(Gfx *gdl, s32 x, s32 y, s32 textId, bool highlighted) {
    const char *text = langGet(textId);
    if (highlighted) {
        s32 w, h;
        fsMeasure(text, &w, &h);
        // The box is sized from the measured text and drawn first, so the answer stays readable on
        // top of it.
        gdl = microcode_constructor_related_to_menus(gdl, x - 1, y - 1, x + w + 3, y + h, FS_RGBA_HIGHLIGHT);
    }
    return fsText(gdl, x, y, text, highlighted ? FS_RGBA_WHITE : FS_RGBA_FOLDER_TEXT);
}

// Copies text into out without its line breaks.
static void fsCopyLine(char *out, size_t size, const char *text) {
    size_t n = 0;
    // Stopping at n + 1 < size keeps room for the terminator, so long text is cut short. A null
    // text gives an empty string, and size must be at least 1.
    for (; text && *text && n + 1 < size; text++) {
        if (*text != '\n') out[n++] = *text;
    }
    out[n] = '\0';
}

// The mission line of a solo stage in play order ("prefix" chapter.part).
static void fsMissionLine(char *out, size_t size, s32 stage) {
    s32 row = -1;
    // The table may end early: a row with a zero folder_text_preset stops the search.
    for (s32 i = 0; i < MISSION_FOLDER_SETUP_ROWS && mission_folder_setup_entries[i].folder_text_preset; i++) {
        if (mission_folder_setup_entries[i].type == 0 && mission_folder_setup_entries[i].mission_num == stage) {
            row = i;
            break;
        }
    }
    // For a stage that is not in the table row is -1, so the chapter is -1 too and both numbers
    // are printed as empty strings.
    const s32 chapter = get_chapter_briefing_entry(row);
    char prefix[64];
    // The label's own line break has to go, or the chapter number would land on the next line.
    fsCopyLine(prefix, sizeof prefix, langGet(FILESEL_TEXT_MISSION));
    const char *ch = chapter >= 0 && mission_folder_setup_entries[chapter].string_ptr
                         ? mission_folder_setup_entries[chapter].string_ptr
                         : "";
    const char *part = row >= 0 && mission_folder_setup_entries[row].string_ptr ? mission_folder_setup_entries[row].string_ptr
                                                                                 : "";
    snprintf(out, size, "%s %s.%s\n", prefix, ch, part);
}

static Gfx *fsFolderTexts(Gfx *gdl, s32 folder) {
    f32 fx, fy;
    fileselFolderScreenPos(folder, &fx, &fy);
    const s32 px = (s32)floorf(fx), py = (s32)floorf(fy);
    // The erase question replaces the folder's progress texts while it is open.
    if (folder == folder_selected_for_deletion) {
        gdl = microcode_constructor_related_to_menus(gdl, px - 49, py + 25, px + 50, py + 67, FS_RGBA_HIGHLIGHT);
        gdl = fsText(gdl, px - 47, py + 30, langGet(FILESEL_TEXT_ERASE_QUESTION), FS_RGBA_FOLDER_TEXT);
        gdl = fsAnswer(gdl, px - 47, py + 50, FILESEL_TEXT_CANCEL, folder_selected_for_deletion_choice == 1);
        const s32 confirmX = j_text_trigger ? px + 22 : px - 2;
        return fsAnswer(gdl, confirmX, py + 50, FILESEL_TEXT_CONFIRM, folder_selected_for_deletion_choice == 0);
    }
    s32 stage, difficulty;
    fileGetHighestStageDifficultyCompletedForFolder(folder, &stage, &difficulty);
    // A folder without progress gets no text.
    if (stage < 0 || difficulty < 0) return gdl;
    const char *name = get_ptr_difficulty_name(difficulty);
    if (name) {
        char line[96];
        // Passing one byte less than the buffer reserves the place for the line break that strcat
        // adds: at most 94 characters, the break and the terminator make 96.
        fsCopyLine(line, sizeof line - 1, name);
        strcat(line, "\n");
        gdl = fsTextCentred(gdl, px, py + 21, line, FS_RGBA_FOLDER_TEXT);
    }
    // This difficulty shows just its name, without a mission line.
    if (difficulty != DIFFICULTY_K42) {
        char line[96];
        fsMissionLine(line, sizeof line, stage);
        gdl = fsTextCentred(gdl, px, py + 45, line, FS_RGBA_FOLDER_TEXT);
    }
    return gdl;
}

static Gfx *fsImage(Gfx *gdl, s32 index, f32 cx, f32 cy) {
    if (!mainfolderimages) return gdl;
    sImageTableEntry *img = &mainfolderimages[index];
    // Takes the address of gdl because selecting the texture adds commands and moves the list on.
    texSelect(&gdl, img, TEX_KIND_TRANSLUCENT, 0, 2);
    const coord2d centre = {cx, cy};
    // The drawing call wants half extents around the centre, which fsImageHalf also supplies for
    // the hit boxes.
    const coord2d half = {img->width * 0.5f, img->height * 0.5f};
    return display_image_at_position(gdl, &centre, &half, img->width, img->height, 0, 0, 0, 255, 255, 255, 255,
                                     img->level > 1, 0);
}

static f32 fsImageHalf(s32 index, bool height) {
    // With no image table the half size is 0, so the hit box shrinks around the icon's centre in
    // that direction.
    if (!mainfolderimages) return 0.0f;
    return (height ? mainfolderimages[index].height : mainfolderimages[index].width) * 0.5f;
}

// An option's label vertically centred on y 285; its pen x after drawing.
static Gfx *fsOptionLabel(Gfx *gdl, s32 x, s32 textId, s32 *penAfter, s32 *width) {
    const char *text = langGet(textId);
    s32 w, h;
    fsMeasure(text, &w, &h);
    // A label 14 high starts at 278, which centres it on the icons drawn at y 285.
    s32 y = 285 - h / 2;
    *width = w;
    *penAfter = x;
    if (!ptrFontZurichBold) return gdl;
    gdl = frontPrintText(gdl, penAfter, &y, text, ptrFontZurichBoldChars, ptrFontZurichBold, FS_RGBA_WHITE, viGetX(),
                         viGetY(), 0, 0);
    return gdl;
}

Gfx *constructor_menu05_fileselect(Gfx *gdl) {
    // 1. Black, then the desk.
    gdl = clear_framebuffer_black(gdl);
    gdl = textPut(gdl, FS_GBI_PIPESYNC, 0);
    gdl = textPut(gdl, FS_CC_BACKDROP_W0, FS_CC_BACKDROP_W1);
    gdl = textPut(gdl, FS_GBI_ENVCOLOR, FS_ENV_BACKDROP);
    FolderSelectColour top = {20, 20, 20}, bottom = {50, 50, 50};
    // The offset scales with the screen width: 440 gives -27.5, which floorf takes down to -28.
    gdl = titleRenderFolderMenuBackground(gdl, (s32)floorf((f32)viGetX() * -80.0f / 1280.0f), &top, &bottom);
    // 2. Folder 3 first, folder 0 last, each from the placement of this
    // tick (its matrices in this frame's memory).
    gdl = fsModelGeometry(gdl);
    // There is no depth buffer, so later folders cover earlier ones. Ending with folder 0 matches
    // fsFolderPresses, which gives overlaps to the lowest number.
    for (s32 i = FS_FOLDERS - 1; i >= 0; i--) {
        // A folder that could not be placed is skipped, while its texts are still drawn below.
        if (walletinst[i] && fsPlaceModel(walletinst[i], &sFolderBase[i])) gdl = fsDrawModel(gdl, walletinst[i]);
    }
    // 3-4.
    gdl = microcode_constructor(gdl);
    setTextSpacingInverted(0);
    for (s32 i = 0; i < FS_FOLDERS; i++) gdl = fsFolderTexts(gdl, i);
    // 5. The options and their hit boxes.
    s32 copyPen, copyW, erasePen, eraseW;
    gdl = fsOptionLabel(gdl, 247, FILESEL_TEXT_COPY, &copyPen, &copyW);
    gdl = fsOptionLabel(gdl, 357, FILESEL_TEXT_ERASE, &erasePen, &eraseW);
    gdl = fsImage(gdl, 0, 225.0f, 285.0f);
    gdl = fsImage(gdl, 1, 335.0f, 285.0f);
    gdl = fsImage(gdl, 2, 110.0f, 285.0f);
    // Measured here because the icon and label sizes are known at drawing time. Until the first
    // frame is built the boxes are empty rectangles at the origin.
    folder_option_COPY_bound = {225.0f - fsImageHalf(0, false), 285.0f - fsImageHalf(0, true),
                                (f32)(copyPen + copyW), 285.0f + fsImageHalf(0, true)};
    folder_option_ERASE_bound = {335.0f - fsImageHalf(1, false), 285.0f - fsImageHalf(1, true),
                                 (f32)(erasePen + eraseW), 285.0f + fsImageHalf(1, true)};
    // 6.
    if (folder_selected_for_deletion < 0) gdl = frontDrawCursor(gdl);
    return gdl;
}

// --- Mode select ------------------------------------------------------------------------------

void init_menu06_modeselect(void) {
    debCallNote("init_menu06_modeselect");  // the driver's call log tests read
    // A different folder may just have been opened, so cheats it has not earned go off before the
    // menu shows them as active.
    frontDropUnearnedCheats();
    // Neutral start value: fsModeHandOver matches none of its modes until the player picks one.
    gamemode = GAMEMODE_INTRO;
    tab_start_selected = tab_next_selected = tab_prev_selected = 0;
    load_walletjarn();
    fileUpdateJarnInCurrentFolder();
}

// The open folder: tabs, paper, both marks and the photo.
static void fsOpenFolderSwitches(Model *m) {
    if (!m) return;
    // Takes down the closed covers that the file select left on this same instance before the open
    // parts are shown.
    disable_all_switches(m);
    select_load_jarn_picture(m);
    static const s32 kOn[] = {SW_TABS, SW_PAPER, SW_MARK2, SW_PHOTOJARN, SW_MARK1};
    for (s32 sw : kOn) set_item_visibility_in_objinstance(m, sw, 1);
}

// Turns the tick's choice into the next menu. A chosen mode is tested before the previous tab, so
// it wins if both happen in one tick; with neither, maybe_prev_menu is left alone.
static void fsModeHandOver(void) {
    if (gamemode == GAMEMODE_MULTI) {
        maybe_prev_menu = MENU_MP_OPTIONS;
    } else if (gamemode == GAMEMODE_CHEATS) {
        maybe_prev_menu = MENU_CHEAT;
    } else if (gamemode == GAMEMODE_SOLO) {
        maybe_prev_menu = MENU_MISSION_SELECT;
        if (!g_portMenuMouseOwns) {
            cursor_h_pos = 73.0f;
            cursor_v_pos = 62.0f;
        }
    } else if (tab_prev_selected) {
        maybe_prev_menu = MENU_FILE_SELECT;
    }
}

void interface_menu06_modesel(void) {
    debCallNote("interface_menu06_modesel");  // the driver's call log tests read
    // 1.
    is_cheat_menu_available = 0;
    for (s32 i = 1; i < CHEAT_COUNT; i++) {
        // Asked anew each tick, so the list follows the folder's save. The cheat line appears as
        // soon as one cheat is earned.
        cheat_available[i] = (u8)(frontCheckIfCheatIsUnlocked(i) != 0);
        if (cheat_available[i]) is_cheat_menu_available = 1;
    }
    // 2.
    fsSetFolderView();
    fsOpenFolderSwitches(walletinst[0]);
    const u16 choose = fsPressed(FS_BUTTONS_CHOOSE);
    // 3. The online entry page has the input while it is open.
    if (portMpEntryIsOpen()) {
        const s32 result = portMpEntryInterface();
        // No mode line is highlighted while the entry page covers them.
        mission_difficulty_highlighted = -1;
        frontUpdateControlStickPosition();
        if (result == PORT_MP_ENTRY_LOCAL || result == PORT_MP_ENTRY_ONLINE) {
            gamemode = GAMEMODE_MULTI;
            // Local and online play both continue at the multiplayer options. Other results leave
            // the menu as it is, and the return below keeps the press from reaching the mode
            // lines.
            maybe_prev_menu = MENU_MP_OPTIONS;
        }
        return;
    }
    // 4. The zones under the cursor. Without the cheat line the multiplayer
    // zone ends where that line would start, so the rows below the two
    // lines choose the solo line.
    const f32 x = cursor_h_pos, y = cursor_v_pos;
    tab_prev_highlight = 0;
    mission_difficulty_highlighted = -1;
    if (x > 390.0f && y > 223.0f) {
        tab_prev_highlight = 1;
        if (choose) {
            tab_prev_selected = 1;
            fsPlay(FS_SFX_TAB);
        }
    } else if (x <= 390.0f && is_cheat_menu_available && y >= 275.0f) {
        mission_difficulty_highlighted = 2;
    } else if (x <= 390.0f && y >= 243.0f && y < 275.0f && portMpEntryAvailable()) {
        mission_difficulty_highlighted = 1;
        if (choose) {
            fsPlay(FS_SFX_MODE);
            portMpEntryOpen();
            // Leaves before the hand-over, since gamemode is not set yet; the open page takes the
            // input from the next tick.
            return;
        }
    } else {
        mission_difficulty_highlighted = 0;
    }
    if ((mission_difficulty_highlighted == 0 || mission_difficulty_highlighted == 2) && choose) {
        gamemode = mission_difficulty_highlighted;
        fsPlay(FS_SFX_MODE);
    }
    if (fsPressed(FS_BUTTON_B)) {
        tab_prev_selected = 1;
        fsPlay(FS_SFX_TAB);
    }
    frontUpdateControlStickPosition();
    // 5.
    fsModeHandOver();
}

static Gfx *fsModeLine(Gfx *gdl, s32 line, s32 textId, u32 rgba) {
    static const char *const kNumbers[3] = {"1.\n", "2.\n", "3.\n"};
    const s32 y = 220 + 32 * line;
    const char *label = langGet(textId);
    if (mission_difficulty_highlighted == line) {
        s32 w, h;
        fsMeasure(label, &w, &h);
        // The label starts at 170, so a right edge of w + 175 leaves 5 beyond its end.
        gdl = microcode_constructor_related_to_menus(gdl, 148, y - 2, w + 175, y + 14, FS_RGBA_HIGHLIGHT);
    }
    gdl = fsText(gdl, 150, y, kNumbers[line], rgba);
    return fsText(gdl, 170, y, label, rgba);
}

Gfx *constructor_menu06_modesel(Gfx *gdl) {
    gdl = clear_framebuffer_black(gdl);
    gdl = frontSetupMenuBackground(gdl);
    gdl = microcode_constructor(gdl);
    // The entry page takes the place of the mode lines and the previous tab, but shares the folder
    // background and the cursor.
    if (portMpEntryIsOpen()) {
        gdl = portMpEntryDraw(gdl);
        return frontDrawCursor(gdl);
    }
    gdl = fsModeLine(gdl, 0, g_AppendCheatSinglePlayer ? MODESEL_TEXT_SOLO_CHEATS : MODESEL_TEXT_SOLO,
                     FS_RGBA_MODE_TEXT);
    gdl = fsModeLine(gdl, 1, g_AppendCheatMultiPlayer ? MODESEL_TEXT_MULTI_CHEATS : MODESEL_TEXT_MULTI,
                     portMpEntryAvailable() ? FS_RGBA_MODE_TEXT : FS_RGBA_MODE_UNAVAILABLE);
    // The same flag opens the line's cursor zone, so a hidden line cannot be picked.
    if (is_cheat_menu_available) gdl = fsModeLine(gdl, 2, MODESEL_TEXT_CHEATS, FS_RGBA_MODE_TEXT);
    gdl = frontAddPreviousTabText(gdl);
    return frontDrawCursor(gdl);
}

// --- Tests ------------------------------------------------------------------------------------

void portFileSelTestSetInput(const FileSelInput *input) { sIn = input ? input : &kRealInput; }

void portFileSelResetForTest(void) {
    // Forgets the instances without releasing them, so the next load_walletjarn starts from
    // nothing.
    for (Model *&inst : walletinst) inst = nullptr;
    sWalletHeader.RootNode = nullptr;
    folder_selection_screen_option_icon = 0;
    folder_selected_for_deletion = -1;
    folder_selected_for_deletion_choice = 1;
    folder_option_COPY_bound = folder_option_ERASE_bound = {};
    mission_difficulty_highlighted = -1;
    is_cheat_menu_available = 0;
    memset(cheat_available, 0, sizeof cheat_available);
    g_AppendCheatMultiPlayer = 0;
    // Makes the next dump check read the environment variable again.
    sDumpJarn = -1;
    sIn = &kRealInput;
}
