// The pause box and pillar easing, the credits and the player's own body.
#include "game/player/jarnpause.h"
#include "game/player/jarncamera.h"

#include "detmath.h"
#include "game/chr/chr.h"
#include "game/chr/chraction.h"
#include "game/chr/chrbody.h"
#include "game/files/file.h"
#include "game/model/anim.h"
#include "game/model/image.h"
#include "game/model/modelfile.h"
#include "game/model/modelinst.h"
#include "game/prop/objinit.h"
#include "game/prop/prop.h"
#include "game/prop/weaponobj.h"
#include "romdata.h"
#include "game/core/frametiming.h"
#include "game/files/savefile.h"
#include "game/level/lvl.h"
#include "game/menu/lang.h"
#include "game/menu/text.h"
#include "game/model/modeltypes.h"
#include "game/player/jarnlife.h"
#include "game/player/jarnmove.h"
#include "game/player/player.h"
#include "game/prop/setup.h"
#include "port_console.h"
#include "port_env.h"
#include "port_settings.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// The character code owns the flag word; a character starting its first
// animation carries this bit.
#ifndef CHRFLAG_INIT
#define CHRFLAG_INIT 0x00000001u
#endif

// Turns linear progress counters into the eased pause box and pillars, scrolls and draws the
// credits, and puts a third-person body on the current player's prop. portPauseBoxTick moves the
// raw values by elapsed ticks and derives the eased ones from them; these are single globals, not
// one set per player. creditsDraw advances g_CreditsScroll and then works out every row's height
// from it afresh. solo_char_load picks body and head numbers, has the model built from the loaded
// files or the match's table, and then ties a character to it. A failed load gives a null model,
// which ends that path early.
f32 g_portPauseBoxRaw, g_portPauseBoxEased;
f32 g_portClassicPillarsRaw, g_portClassicPillarsEased;
// Ticks saved up toward the next menu field; g_portMenuField is 1 only on calls where a whole tick
// was reached.
f32 g_portMenuFieldAcc;
s32 g_portMenuField;
CreditsEntry *credits_pointer;
s32 g_CreditsScroll;

// The direction of the last call (-1 none yet, 0 toward hidden, 1 toward
// shown), the watch state of the last call and the debug counter.
static s32 sBoxShowing = -1, sPillarsShowing = -1;
// A value no watch state is expected to have: it keeps the first call from logging a state change.
static s32 sLastWatchState = 0x7FFFFFFF;
// Below 0 means the switch has not been read yet.
static s32 sPauseDbg = -1;
static u32 sPauseDbgCalls;
// -2 means not read yet, so that a setting of 0 or -1 is still remembered as a setting.
static s32 sCreditsHz = -2;
// Ticks left over from the last scrolled line, always less than one line's worth after a draw.
static f32 sCreditsAcc;

static f32 pauseClamp01(f32 v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

// The linear value that gives the eased value shown, so a turn continues
// from what is on screen.
static f32 pauseRawFromEased(f32 eased, bool showing) {
    // The clamp matters because powf of a negative base with a fractional exponent gives NaN.
    eased = pauseClamp01(eased);
    // The two curves need different raw values for one picture: eased 0.5 comes from raw 0.092
    // while showing and from raw 0.908 while hiding.
    return showing ? 1.0f - powf(1.0f - eased, PAUSEBOX_EASE_INV) : powf(eased, PAUSEBOX_EASE_INV);
}

// Both directions move fast at first and settle slowly. Showing mirrors the hiding curve, so raw
// 0.5 gives about 0.993 while showing but 0.007 while hiding. The raw value must therefore be
// converted whenever the direction changes.
static f32 pauseEased(f32 raw, bool showing) {
    return showing ? 1.0f - powf(1.0f - raw, PAUSEBOX_EASE_POW) : powf(raw, PAUSEBOX_EASE_POW);
}

// States 0, 6, 7 and 8 count as hiding; 6 uses the hiding curve although its raw value stands
// still.
static bool pauseWatchShowing(s32 s) { return (s >= 1 && s <= 5) || s > 8; }

// Leaves the credits' table pointer, scroll position and state as they are; a test that needs
// those fresh must set them itself.
void pauseTestReset(void) {
    sBoxShowing = sPillarsShowing = -1;
    sLastWatchState = 0x7FFFFFFF;
    sPauseDbg = -1;
    sPauseDbgCalls = 0;
    sCreditsHz = -2;
    sCreditsAcc = 0.0f;
    g_portPauseBoxRaw = g_portPauseBoxEased = 0.0f;
    g_portClassicPillarsRaw = g_portClassicPillarsEased = 0.0f;
    g_portMenuFieldAcc = 0.0f;
    g_portMenuField = 0;
}

// Reads the switch once. A negative setting is stored as 0, since a negative cache would be read
// again on every call.
static s32 pauseDbgLevel(void) {
    if (sPauseDbg < 0) {
        const char *v = portEnvGet("QV_PAUSEDBG");
        sPauseDbg = v ? atoi(v) : 0;
        if (sPauseDbg < 0) sPauseDbg = 0;
    }
    return sPauseDbg;
}

// The order inside matters: a change of direction is converted first, then the raw value steps,
// and only then is the eased value taken. Each call advances the shared values, so calling it
// twice in a tick doubles the speed.
void portPauseBoxTick(void) {
    player *p = g_CurrentPlayer;
    // Without a current player the tick runs as state 0, which drains the box.
    const s32 s = p ? p->watch_animation_state : 0;
    // 1.
    if (s == 0) portWatchMouseReset();
    // 2.
    const bool showing = pauseWatchShowing(s);
    // Closing from a half-open box at eased 0.5 changes raw from 0.092 to 0.908. Without this the
    // hiding curve would take 0.092 and the box would vanish at once. The first call has no
    // earlier direction and converts nothing.
    if (sBoxShowing >= 0 && (sBoxShowing == 1) != showing)
        g_portPauseBoxRaw = pauseRawFromEased(g_portPauseBoxEased, showing);
    sBoxShowing = showing;
    // 3.
    f32 d = g_GlobalTimerDelta;
    // Shortens opening from 95 to about 51 ticks and closing from 60 to about 32. The pillars
    // below use portTickDelta and are not affected.
    if (portFastPause()) d *= PAUSEBOX_FAST_FACTOR;
    // 4.
    if (getPlayerCount() > 1) {
        // Raw 0 gives eased 0 on both curves, so the box stays hidden in multiplayer whatever the
        // watch state.
        g_portPauseBoxRaw = 0.0f;
    } else {
        // State 6 falls into an empty branch below and so holds the box where it is.
        f32 raw = g_portPauseBoxRaw;
        // The four states share one run of 95 ticks; moving from one to the next does not restart
        // it.
        if (s >= 1 && s <= 4) {
            raw += d / PAUSEBOX_OPEN_TICKS;
        } else if (s == 5 || s > 8) {
            // A fixed step per call, not scaled by the elapsed ticks: about ten calls fill the box
            // from empty.
            raw += 0.1f;
        } else if (s == 6) {
        } else if (s == 7 || s == 8) {
            raw -= d / PAUSEBOX_CLOSE_TICKS;
        } else {
            // State 0 and any negative state drain a full box in ten ticks, in case the watch was
            // left before the closing states finished.
            raw -= d / 10.0f;
        }
        // pauseEased needs a value from 0 to 1; beyond that powf would get a negative base.
        g_portPauseBoxRaw = pauseClamp01(raw);
    }
    // 5.
    const bool pillars = portClassicPillars() && getPlayerCount() == 1;
    // The same conversion as for the box, so switching the pillars halfway does not make them
    // jump.
    if (sPillarsShowing >= 0 && (sPillarsShowing == 1) != pillars)
        g_portClassicPillarsRaw = pauseRawFromEased(g_portClassicPillarsEased, pillars);
    sPillarsShowing = pillars;
    // A full run takes 30 ticks either way, and the clamp lets it rest at its end while the
    // setting stays the same.
    g_portClassicPillarsRaw = pauseClamp01(g_portClassicPillarsRaw + (pillars ? 1.0f : -1.0f) * portTickDelta / PILLARS_TICKS);
    g_portClassicPillarsEased = pauseEased(g_portClassicPillarsRaw, pillars);
    // 6.
    if (get_cur_playernum() == 0) portHudSlideTick();
    // 7.
    g_portPauseBoxEased = pauseEased(g_portPauseBoxRaw, showing);
    // 8.
    g_portMenuFieldAcc += portTickDelta;
    if (g_portMenuFieldAcc >= 1.0f) {
        // The remainder is carried over, so ticks of 0.5 give a field on every second call. After
        // a long tick at most one field is kept in hand: 2.5 becomes 1.0, not 1.5, so a stall is
        // not followed by a long run of catch-up fields.
        g_portMenuFieldAcc = g_portMenuFieldAcc > 2.0f ? 1.0f : g_portMenuFieldAcc - 1.0f;
        g_portMenuField = 1;
    } else {
        g_portMenuField = 0;
    }
    // 9.
    const s32 dbg = pauseDbgLevel();
    if (dbg) {
        if (s != sLastWatchState && sLastWatchState != 0x7FFFFFFF)
            portConLogf("pausebox: STATE %d -> %d at frame %u raw=%.3f eased=%.3f pausing=%d\n", sLastWatchState, s,
                        (u32)g_PortTickSerial, g_portPauseBoxRaw, g_portPauseBoxEased, p ? p->pausing_flag : 0);
        // Level 1 reports on every 30th call and level 2 on every call, and both stay quiet once
        // the box is closed and empty. State changes above are logged at either level.
        if ((s != 0 || g_portPauseBoxRaw > 0.0f) && (dbg >= 2 || sPauseDbgCalls % 30 == 0))
            portConLogf("pausebox: state=%d raw=%.3f eased=%.3f dt=%.3f viewy=%d viewtop=%d field=%d\n", s,
                        g_portPauseBoxRaw, g_portPauseBoxEased, d, p ? p->viewy : 0, p ? p->viewtop : 0,
                        g_portMenuField);
        sPauseDbgCalls++;
    }
    // Kept up to date even with logging off.
    sLastWatchState = s;
}

f32 portPauseBoxShown(void) { return g_portPauseBoxEased; }

// --- Credits -------------------------------------------------------------------------

static s32 creditsHz(void) {
    // Text that is not a number reads as 0, which makes creditsDraw scroll one line per call.
    if (sCreditsHz == -2) {
        const char *v = portEnvGet("QV_CREDITSHZ");
        sCreditsHz = v ? atoi(v) : CREDITS_DEFAULT_HZ;
    }
    return sCreditsHz;
}

// Rows of the table the walk may read: up to the setup file's end when the
// table lies in it.
static s32 creditsRowLimit(void) {
    // Bounds the walk in creditsDraw should the table have no end row. A table starting 1000 bytes
    // before the file's end gives 1000 / 12 = 83 rows; the division drops a partial last row.
    const u8 *file = g_ptrStageSetupFile, *at = (const u8 *)credits_pointer;
    const u32 size = setupFileSize();
    if (file && at >= file && at < file + size) {
        const u32 rows = (u32)(file + size - at) / sizeof(CreditsEntry);
        return rows < CREDITS_ROWS_MAX ? (s32)rows : CREDITS_ROWS_MAX;
    }
    return CREDITS_ROWS_MAX;
}

static Gfx *creditsCell(Gfx *gdl, u16 id, s32 x, s32 align, s32 y) {
    // A row may fill just one of its two columns, so a zero id here means an empty cell; the end
    // row, with both ids zero, never gets this far.
    if (id == 0 || id == CREDITS_EMPTY_TEXT) return gdl;
    const char *text = langGet(id);
    s32 h = 0, w = 0;
    textMeasure(&h, &w, text, ptrFontBankGothicChars, ptrFontBankGothic, 0);
    // x is the text's right edge, its centre or, for other values, its left edge. With x 220 and a
    // width of 80 the text starts at 140, 180 or 220.
    if (align == CREDITS_ALIGN_RIGHT) {
        x -= w;
    } else if (align == CREDITS_ALIGN_CENTRE) {
        x -= w / 2;
    }
    return textRender(gdl, &x, &y, text, ptrFontBankGothicChars, ptrFontBankGothic, 0xFFFFFFFFu, getWidth320or440(),
                      getHeight330or240(), 0, 0);
}

// Expects g_portSkipHintFields above 0, which creditsDraw checks; the fade below converts it to
// unsigned.
static Gfx *creditsSkipHint(Gfx *gdl, const player *p) {
    static const char kHint[] = "Press Start to Skip\n";
    s32 h = 0, w = 0;
    textMeasure(&h, &w, kHint, ptrFontBankGothicChars, ptrFontBankGothic, 0);
    const s32 right = p->viewleft + p->viewx - 10;
    s32 x = right - w;
    s32 y = p->viewtop + p->viewy;
    // The hint goes just below the view where the screen has room, as with a letterboxed picture,
    // and otherwise moves inside the view's lower edge.
    if (y + h > getHeight330or240()) y = p->viewtop + p->viewy - 4 - h;
    u32 boxAlpha = 192, textAlpha = 255;
    // Fades over the last 30 fields: at 15 the box has alpha 96 and the text 127. Multiplying
    // before dividing keeps the integer result from dropping to 0.
    if (g_portSkipHintFields < 30) {
        boxAlpha = boxAlpha * (u32)g_portSkipHintFields / 30;
        textAlpha = textAlpha * (u32)g_portSkipHintFields / 30;
    }
    gdl = microcode_constructor_related_to_menus(gdl, x - 2, y - 1, right + 2, y + h + 1, boxAlpha);
    return textRender(gdl, &x, &y, kHint, ptrFontBankGothicChars, ptrFontBankGothic, 0xE0000000u | textAlpha,
                      getWidth320or440(), getHeight330or240(), 0, 0);
}

Gfx *jarnviewRenderCredits(Gfx *gdl) {
    if (lvlGetCurrentStageToLoad() != CREDITS_STAGE) return gdl;
    return creditsDraw(gdl);
}

// Scrolling happens here, so this should run once per drawn frame. After the end row sets
// CREDITS_DONE, further calls return the list unchanged and the skip hint goes too.
Gfx *creditsDraw(Gfx *gdl) {
    const player *p = g_CurrentPlayer;
    if (!p || credits_state != CREDITS_RUNNING || !credits_pointer) return gdl;
    // 1.
    const s32 hz = creditsHz();
    if (hz > 0) {
        const f32 per = 60.0f / (f32)hz;
        sCreditsAcc += g_GlobalTimerDelta;
        // At 30 lines a second a line takes 2 ticks. A frame of 3 ticks scrolls one line and keeps
        // 1 tick for the next, so the speed does not depend on the frame rate.
        while (sCreditsAcc >= per) {
            sCreditsAcc -= per;
            g_CreditsScroll++;
        }
    } else {
        g_CreditsScroll++;
    }
    // 2.
    const s32 top = p->viewtop, bottom = p->viewtop + p->viewy;
    // Column positions and alignments carry over from row to row, so these defaults hold only
    // until a row sets its own.
    s32 x1 = CREDITS_DEFAULT_X, x2 = CREDITS_DEFAULT_X, a1 = 0, a2 = 0;
    const s32 rows = creditsRowLimit();
    gdl = microcode_constructor(gdl);
    for (s32 k = 0; k < rows; k++) {
        const CreditsEntry &row = credits_pointer[k];
        // Row 0 starts at the view's bottom edge. With a scroll of 100, row 3 lies at bottom + 48
        // - 100, which is 52 lines above the bottom.
        const s32 y = bottom + CREDITS_ROW_LINES * k - g_CreditsScroll;
        // Leaves a margin of one row's height, so a row partly cut by the top edge is still drawn.
        const bool above = y < top - CREDITS_ROW_LINES;
        // The credits end once the end row has scrolled above the view.
        if (row.TextId1 == 0 && row.TextId2 == 0) {
            if (above) credits_state = CREDITS_DONE;
            break;
        }
        // Rows lie ever lower as k grows, so nothing after this one can be visible.
        if (y > bottom) break;
        // A negative position keeps the column where the last row put it.
        if (row.Position1 >= 0) x1 = row.Position1;
        if (!(row.Alignment1 & CREDITS_KEEP_ALIGNMENT)) a1 = row.Alignment1;
        if (row.Position2 >= 0) x2 = row.Position2;
        if (!(row.Alignment2 & CREDITS_KEEP_ALIGNMENT)) a2 = row.Alignment2;
        // Skipped only after the settings above are taken over; leaving earlier would lose
        // positions that visible rows inherit from rows already scrolled away.
        if (above) continue;
        // 3.
        gdl = creditsCell(gdl, row.TextId1, p->viewleft + x1, a1, y);
        gdl = creditsCell(gdl, row.TextId2, p->viewleft + x2, a2, y);
    }
    // 4.
    if (g_portSkipHintFields > 0) gdl = creditsSkipHint(gdl, p);
    return combiner_bayer_lod_perspective(gdl);
}

// --- The player's body ---------------------------------------------------------------

static u32 soloAlign(u32 v) { return (v + SOLO_CHAR_ALIGN - 1) & ~(SOLO_CHAR_ALIGN - 1); }

// A body of 1000 bytes, a head of 500 and an instance of 300 put the head at 1024, the instance at
// 1664 and the weapon at 2156. The body always starts at 0. On false, out may be partly filled and
// must not be used.
bool soloCharLayout(u32 bodyBytes, u32 headBytes, u32 instanceBytes, u32 weaponBytes, u32 room, SoloCharLayout *out) {
    // Sums are taken in 64 bits so an absurd size cannot wrap into a fit.
    *out = {};
    u64 at = bodyBytes;
    if (at > room) return false;
    out->head = soloAlign((u32)at);
    at = (u64)out->head + headBytes;
    if (at > room) return false;
    out->instance = soloAlign((u32)at + SOLO_CHAR_INSTANCE_GAP);
    at = (u64)out->instance + instanceBytes;
    if (at > room) return false;
    const u64 weapon = at + SOLO_CHAR_WEAPON_GAP;
    // The weapon is optional, so its not fitting does not fail the layout.
    if (weaponBytes && weapon + weaponBytes <= room) {
        out->weapon = (u32)weapon;
        out->hasWeapon = 1;
    }
    return true;
}

// Values of f from 1 to 3 give head 78 for every type. An f of 0 has a head of its own for types 2
// and 3, shares 78 for types 1 and 5 to 8, and elsewhere gets 75 like the values above 3.
void soloCharBodyHead(s32 type, s32 f, s32 *body, s32 *head) {
    const bool other = f < 1 || f > 3;
    switch (type) {
    case 1:
    case 5:
    case 6:
    case 7:
        *body = 5;
        *head = f != 0 && other ? 75 : 78;
        break;
    case 2:
        *body = 24;
        *head = f == 0 ? 76 : other ? 75 : 78;
        break;
    case 3:
        *body = 22;
        *head = f == 0 ? 74 : other ? 75 : 78;
        break;
    case 4:
        *body = 25;
        *head = other ? 75 : 78;
        break;
    case 8:
        *body = f < 4 ? 5 : 23;
        *head = f < 4 ? 78 : 75;
        break;
    default:
        *body = 23;
        *head = other ? 75 : 78;
        break;
    }
}

static void soloCharPlace(player *p) {
    if (!p->bodyModel || !p->prop) return;
    // The model's yaw runs opposite to the view angle and is in radians: a view angle of 90
    // degrees becomes 270, about 4.71. The character in solo_char_load is created with the same
    // conversion.
    g_PlayerBodyAnimOps->place(p->bodyModel, &p->prop->pos, (360.0f - p->vv_theta) * SOLO_CHAR_DEG_TO_RAD);
}

// The held weapon's model: in the swirl the right starting weapon.
static s32 soloCharHeldItem(const player *p) {
    return g_CameraMode == CAMERAMODE_SWIRL ? starting_weapon[0] : p->hands[GUNRIGHT].weaponnum;
}

// Bodies and heads are rows of the same table, so only the prop kind needs telling apart.
static const ModelFileHeader *soloCharTableHeader(s32 kind, s32 number) {
    if (kind == SOLO_CHAR_FILE_PROP)
        return number >= 0 && number < PROP_MODEL_COUNT ? PitemZ_entries[number].header : nullptr;
    const ChrModelFileRecord *row = chrBodyRow(number);
    return row ? row->header : nullptr;
}

const char *soloCharFileName(s32 kind, s32 number) {
    if (kind == SOLO_CHAR_FILE_PROP)
        return number >= 0 && number < PROP_MODEL_COUNT ? PitemZ_entries[number].filename : nullptr;
    const ChrModelFileRecord *row = chrBodyRow(number);
    return row ? row->filename : nullptr;
}

// Works on a copy of the table's header, so the shared one keeps describing its own data. A
// missing file returns before the copy and leaves header untouched.
u32 soloCharLoadFile(s32 kind, s32 number, ModelFileHeader *header, u8 *target, u32 room, texpool *pool) {
    const char *name = soloCharFileName(kind, number);
    const ModelFileHeader *table = soloCharTableHeader(kind, number);
    const s32 index = name ? fileGetIndex(name) : 0;
    if (!name || !table || !header || index <= 0 || !romdataFileServed(index)) {
        portConLogf("qv: body: model %d (kind %d) is not in the ROM image - no body\n", number, kind);
        return 0;
    }
    *header = *table;
    // Cleared so that a root node found after loading can only come from this load.
    header->RootNode = nullptr;
    header->Switches = nullptr;
    header->Textures = nullptr;
    header->isLoaded = 0;
    if (room > 0) load_object_fill_header(header, name, target, room, pool);
    const u32 used = get_pc_remaining_buffer_for_index(index);
    // The load itself reports nothing here, so success is judged by the root node and the byte
    // count; the shared empty node counts as a failure.
    if (!header->RootNode || header->RootNode == &s_portEmptyModelNode || used == 0 || used > room) {
        portConLogf("qv: body: %s does not fit the %u bytes left of the hand buffer - no body\n", name, room);
        header->RootNode = nullptr;
        return 0;
    }
    modelCalculateRwDataLen(header);
    return used;
}

// A body of 40 records and a head of 10 need 60 words, so 240 bytes after the record. A null
// header counts as no records.
u32 soloCharInstanceBytes(const ModelFileHeader *body, const ModelFileHeader *head) {
    const s32 words = (body ? body->numRecords : 0) + (head ? head->numRecords : 0) + SOLO_CHAR_SPARE_WORDS;
    return MODEL_ANIM_BYTES + (u32)words * 4u;
}

ChrRecord *soloCharCreateCharacter(PropRecord *prop, Model *model, f32 yaw) {
    if (!prop || !model) return nullptr;
    coord3d at = prop->pos;
    if (!init_GUARDdata_with_set_values(prop, model, &at, yaw, prop->stan, nullptr)) {
        portConLogf("qv: body: no character slot is free - the body has no character\n");
        return nullptr;
    }
    return prop->chr;
}

s32 soloCharModelAnimating(Model *model) { return model && objecthandlerGetModelAnim(model) ? 1 : 0; }

// Multiplies the scale the model already has, so it must run once per built model; a second call
// would shrink the body again.
void soloCharScale(Model *model, f32 scale) {
    if (model) modelSetScale(model, model->scale * scale);
}

s32 soloCharHeadless(s32 body) {
    const ChrModelFileRecord *row = chrBodyRow(body);
    return row && !row->hasHead;
}

// The solo body's headers and texture pools: the right hand's item header
// holds the body, the left hand's the weapon; the head has its own.
static ModelFileHeader *soloCharHandHeader(player *p, s32 hand) {
    static ModelFileHeader sHeaders[MAX_PLAYER_COUNT][2];
    // The storage is static and is used only when the player has no header for that hand yet, so
    // later builds reuse the same one.
    if (!p->copy_of_body_obj_header[hand]) {
        const s32 n = get_cur_playernum();
        p->copy_of_body_obj_header[hand] = &sHeaders[n < 0 || n >= MAX_PLAYER_COUNT ? 0 : n][hand];
    }
    return (ModelFileHeader *)p->copy_of_body_obj_header[hand];
}

// Builds the solo body in the right hand's buffer: the body file, its head
// 64-byte aligned after it, then the instance; the weapon's model, when it
// fits, into *weaponHeader. Null (with a line) when the pieces do not fit.
static Model *soloCharBuildInHands(player *p, s32 body, s32 head, s32 weaponModel, ModelFileHeader **weaponHeader) {
    static ModelFileHeader sHeads[MAX_PLAYER_COUNT];
    static texpool sPools[MAX_PLAYER_COUNT];
    const s32 me = get_cur_playernum() < 0 || get_cur_playernum() >= MAX_PLAYER_COUNT ? 0 : get_cur_playernum();
    *weaponHeader = nullptr;
    // Both hands are emptied before their buffers are reused: the body overwrites the right one
    // and its textures go into the left one.
    remove_item_in_hand(GUNRIGHT);
    remove_item_in_hand(GUNLEFT);
    u8 *buffer = getPlayerWeaponBufferForHand(GUNRIGHT);
    u32 room = getSizeBufferWeaponInHand(GUNRIGHT);
    if (room > SOLO_CHAR_BUFFER_BYTES) room = SOLO_CHAR_BUFFER_BYTES;
    if (!buffer || !room) {
        portConLogf("qv: body: body %d has no hand buffer - no body\n", body);
        return nullptr;
    }
    texpool *pool = nullptr;
    if (u8 *left = getPlayerWeaponBufferForHand(GUNLEFT))
        pool = texInitPool(&sPools[me], left, getSizeBufferWeaponInHand(GUNLEFT));
    ModelFileHeader *bodyHeader = soloCharHandHeader(p, GUNRIGHT);
    const u32 bodyBytes = soloCharLoadFile(SOLO_CHAR_FILE_BODY, body, bodyHeader, buffer, room, pool);
    if (!bodyBytes) return nullptr;
    ModelFileHeader *headHeader = nullptr;
    u32 headBytes = 0;
    SoloCharLayout at;
    const ChrModelFileRecord *row = chrBodyRow(body);
    // A first layout with zero sizes serves only to find the head's offset. If even that fails,
    // the full layout below fails as well. A body that has its own head skips this and is built
    // without a separate one.
    if (head >= 0 && row && !row->hasHead && soloCharLayout(bodyBytes, 0, 0, 0, room, &at)) {
        headBytes = soloCharLoadFile(SOLO_CHAR_FILE_HEAD, head, &sHeads[me], buffer + at.head, room - at.head, pool);
        if (!headBytes) return nullptr;
        headHeader = &sHeads[me];
    }
    const u32 instBytes = soloCharInstanceBytes(bodyHeader, headHeader);
    // The weapon's size is not known yet, so 1 merely asks for a place; soloCharLoadFile then
    // checks the real size against the room left.
    if (!soloCharLayout(bodyBytes, headBytes, instBytes, weaponModel >= 0 ? 1 : 0, room, &at)) {
        portConLogf("qv: body: body %d head %d need %u + %u + %u bytes, the hand buffer holds %u - no body\n", body,
                    head, bodyBytes, headBytes, instBytes, room);
        return nullptr;
    }
    // The instance lies in the hand buffer and is valid only as long as nothing else is loaded
    // there.
    Model *model = (Model *)(buffer + at.instance);
    memset(model, 0, MODEL_ANIM_BYTES);
    const s16 words = (s16)((instBytes - MODEL_ANIM_BYTES) / 4u);
    // The data words follow directly after the record, as soloCharInstanceBytes counted them.
    animInit(model, bodyHeader, (u32 *)(buffer + at.instance + MODEL_ANIM_BYTES));
    model->rwdatalen = words;
    model = makeonebody(body, headHeader ? head : -1, bodyHeader, headHeader, 0, model);
    if (model && at.hasWeapon) {
        ModelFileHeader *w = soloCharHandHeader(p, GUNLEFT);
        // A weapon that fails to load leaves *weaponHeader null and the body is still returned,
        // unarmed.
        if (soloCharLoadFile(SOLO_CHAR_FILE_PROP, weaponModel, w, buffer + at.weapon, room - at.weapon, pool))
            *weaponHeader = w;
    }
    return model;
}

// A player who already has a character keeps the model and is at most reset to standing; only
// without one is a body built.
void solo_char_load(void) {
    player *p = g_CurrentPlayer;
    if (!p || !p->prop) return;
    const s32 me = get_cur_playernum();
    // 1.
    if (ChrRecord *chr = chrFromProp(p->prop)) {
        // A body in the middle of an animation is left alone, so repeated calls do not restart it.
        if (p->bodyModel && soloCharModelAnimating(p->bodyModel)) return;
        chr->chrflags |= CHRFLAG_INIT;
        chrlvMergeKneelToStand(chr, 0);
        soloCharPlace(p);
        return;
    }
    // 2.
    const bool solo = getPlayerCount() <= 1;
    s32 body, head;
    if (solo) {
        soloCharBodyHead(p->jarntype, fileGetJarnForCurrentFolder(), &body, &head);
        // Only the body is replaced; the head chosen above stays.
        if (portUlvoMode()) body = SOLO_CHAR_ULVO_BODY;
    } else {
        body = get_player_mp_char_body(me);
        head = get_player_mp_char_head(me);
    }
    const s32 item = soloCharHeldItem(p);
    const s32 weaponModel = getPropForHeldItem(item);
    // 3-4.
    ModelFileHeader *weaponHeader = nullptr;
    Model *model;
    if (solo) {
        model = soloCharBuildInHands(p, body, head, weaponModel, &weaponHeader);
    } else {
        // The match's bodies share the table's files, loaded once a stage.
        if (portUlvoMode() && soloCharHeadless(body)) head = -1;
        model = makeonebody(body, head, nullptr, nullptr, 0, nullptr);
    }
    if (!model) return;
    // The prop leaves its registered room only once a body stands in for it:
    // a body that is not built leaves the player as it was.
    jarnviewDeregisterPlayerRoom(p);
    p->bodyModel = model;
    soloCharScale(model, SOLO_CHAR_SCALE);
    ChrRecord *chr = soloCharCreateCharacter(p->prop, model, (360.0f - p->vv_theta) * SOLO_CHAR_DEG_TO_RAD);
    // Set after the character is created, so that this type is the one that stands, and also when
    // no character slot was free.
    p->prop->type = PROP_TYPE_VIEWER;
    if (chr) chr->chrflags |= CHRFLAG_INIT;
    soloCharPlace(p);
    // 5. A match's weapon model is the table's; the solo one lies in the
    // hand buffer.
    if (chr && weaponModel >= 0 && (!solo || weaponHeader))
        something_with_generating_object(chr, weaponModel, item, 0, nullptr, solo ? weaponHeader : nullptr);
    // 6.
    if (chr) chrlvMergeKneelToStand(chr, 0);
}
