// Monitor screens: the command interpreter, the built-in lists, a screen's
// quad and the screens of an object; also the frame's weapon tracers.
#include "game/prop/monitor.h"

#include <math.h>
#include <string.h>

#include "game/chr/chr.h"
#include "game/core/frametiming.h"
#include "game/level/lvl.h"
#include "game/model/image.h"
#include "game/model/modeldraw.h"
#include "game/model/modelfile.h"
#include "game/model/modelinst.h"
#include "game/model/modelmatrix.h"
#include "game/model/texdl.h"
#include "game/player/beam.h"
#include "game/player/gundraw.h"
#include "game/player/player.h"
#include "game/prop/prop.h"
#include "game/prop/setupfile.h"
#include "port_console.h"
#include "random.h"

// Plays the animated pictures of monitor screens and builds the display list of each screen quad.
// A MonitorRecord keeps a word list and an offset into it; drawing a screen runs commands from
// there until a pause, a yield or a stop, then moves the timed zoom, scroll and colour changes one
// step, and the quad is built from the result. Lists are found by id in one table of built-in
// lists followed by added ones, and the interpreter reads only lists it finds there or its own
// one-word yield. A record must be initialised before it is drawn, because a zeroed one would
// count as being inside a pause. The last function draws the beams of characters, autoguns and
// other players.
#define TWO_PI 6.2831855f
// List angles count 65536 to a full turn, so 16384 is a quarter turn.
#define ANGLE_UNITS 65536.0f
// Zoom and scroll arguments are signed with 1024 as 1.0: 512 is half a picture, and the word
// 0xFFFFFF00 (-256) is -0.25.
#define FIXED_UNIT 1024.0f
// A turned picture's corners lie on a circle through the square's corners.
#define MONITOR_TURN_FACTOR 1.4142f
// Texture coordinates in 10.5 fixed point.
#define MONITOR_TC_SCALE 32.0f
#define MONITOR_SCREEN_VERTICES 4
#define MONITOR_TICK_HZ 60

// The display-list words of a screen.
#define MON_CMD_GEOMETRY 0xB7000000u
#define MON_GEOMETRY_BITS 0x00002000u
#define MON_CMD_MATRIX 0x01020040u
#define MON_CMD_SEGMENT 0xBC001006u
#define MON_CMD_VERTICES 0x04300040u
#define MON_VERTICES_ADDR 0x04000000u
#define MON_CMD_TRIANGLES 0xB1000032u
#define MON_TRIANGLES 0x00002010u
#define MON_CMD_END 0xB8000000u
#define MON_CMD_BRANCH 0x06010000u
// Texture modes: translucent when the screen's alpha is below full.
#define MON_TEXMODE_TRANSLUCENT 2

// Object drawing reads these too.
#define SKELETON_ONE_SCREEN_SWITCHES 1
#define SKELETON_FOUR_SCREEN_SWITCHES 4

// A null cmdlist in this record means it has not been set up yet; monitorInitFromStage relies on
// that.
MonitorRecord g_InitialMonitorAnimController;
MonitorRecord g_MonitorAnimController;

// The console skeletons: the records the console models' headers point at.
// The screens are known by them; their joint tables are the game's data, and
// no console plays an animation that would read them, so they hold none (a
// joint outside a skeleton's table reads as its default angles).
ModelSkeleton skeleton_console_one_screen = {0, 0, nullptr, 0, 0};
ModelSkeleton skeleton_console_four_screen = {0, 0, nullptr, 0, 0};

// The one-word list a screen that must stop for good is moved to.
static const u32 kYieldForGood[1] = {TVCMD_YIELD};
// Lists added at run time, after the built-in ones.
static MonitorListDef sExtra[MONITOR_LIST_EXTRA_MAX];
// Also the bound for valid ids: added list i has the id MONITOR_LIST_COUNT + i, and entries at or
// past this count are never looked up.
static s32 sExtraCount;
// Lists already logged as stopped (the last slot: lists of no known id).
static bool sLogged[MONITOR_LIST_COUNT + MONITOR_LIST_EXTRA_MAX + 1];

// The one place where an id becomes a list. Negative ids give null, which also refuses a list word
// too large for s32 after the cast in continueAt.
static const MonitorListDef *listDef(s32 id) {
    if (id >= 0 && id < MONITOR_LIST_COUNT) return &kMonitorLists[id];
    if (id >= MONITOR_LIST_COUNT && id < MONITOR_LIST_COUNT + sExtraCount) return &sExtra[id - MONITOR_LIST_COUNT];
    return nullptr;
}

// For an unknown id the result is null and *count keeps its old value.
const u32 *monitorListWords(s32 id, s32 *count) {
    const MonitorListDef *d = listDef(id);
    if (!d) return nullptr;
    if (count) *count = d->count;
    return (const u32 *)d->words;
}

// Compares addresses, not contents: a copy of a known list is unknown, and if one address is
// listed twice the lower id is returned. The ids in the loop have no gaps, so listDef cannot
// return null here.
s32 monitorListIdOf(const u32 *words) {
    for (s32 i = 0; i < MONITOR_LIST_COUNT + sExtraCount; i++) {
        if ((const u32 *)listDef(i)->words == words) return i;
    }
    return -1;
}

// Only the pointer is kept, so the words must stay in place for as long as a record may run them.
// The first list added gets the id MONITOR_LIST_COUNT.
s32 monitorListAdd(const u32 *words, s32 count) {
    if (!words || count <= 0 || sExtraCount >= MONITOR_LIST_EXTRA_MAX) return -1;
    sExtra[sExtraCount] = {(const uint32_t *)words, count};
    return MONITOR_LIST_COUNT + sExtraCount++;
}

// A record still pointing at an added list then holds an unknown one: its next run logs that and
// stops without reading a word.
void monitorResetForTest(void) {
    memset(sLogged, 0, sizeof sLogged);
    sExtraCount = 0;
}

// Zeroing first leaves each rate at 0, which means no change is running. Zoom 1 around the middle
// 0.5 covers the picture exactly from 0 to 1.
void monitorRecordInit(MonitorRecord *rec) {
    memset(rec, 0, sizeof *rec);
    rec->cmdlist = monitorListWords(MONITOR_LIST_DEFAULT, nullptr);
    // Must be negative: 0 would count as a pause already under way, and the first pause command
    // would then not load its length.
    rec->pause60 = -1;
    rec->xscale = rec->xscaleold = rec->xscalenew = 1.0f;
    rec->yscale = rec->yscaleold = rec->yscalenew = 1.0f;
    rec->xmid = rec->xmidold = rec->xmidnew = 0.5f;
    rec->ymid = rec->ymidold = rec->ymidnew = 0.5f;
    rec->red = rec->redold = rec->rednew = 255;
    rec->green = rec->greenold = rec->greennew = 255;
    rec->blue = rec->blueold = rec->bluenew = 255;
    rec->alpha = rec->alphaold = rec->alphanew = 255;
    rec->colfrac = 1.0f;
}

void write_monitor_ani_control_blocks(void) {
    monitorRecordInit(&g_InitialMonitorAnimController);
    g_MonitorAnimController = g_InitialMonitorAnimController;
}

// A number outside 1 to MONITOR_LIST_NUMBERED gives the default list, so the linked lists after
// them cannot be chosen here. Only the list and offset change; picture, colours and running
// changes stay.
void monitorSetImageByNum(MonitorRecord *rec, s32 num) {
    const s32 id = num >= 1 && num <= MONITOR_LIST_NUMBERED ? num : MONITOR_LIST_DEFAULT;
    rec->cmdlist = monitorListWords(id, nullptr);
    rec->offset = 0;
}

void save_img_index_to_obj_ani_slot(MonitorRecord *rec, u32 texture) { rec->tconfig = texture; }

void monitorInitFromStage(u8 *record, s32 num) {
    MonitorRecord *rec = monitorRecordAt(record);
    // The stage's initial record may not be set up yet when a test or an
    // early load asks: the plain initial record stands in.
    if (!g_InitialMonitorAnimController.cmdlist) write_monitor_ani_control_blocks();
    *rec = g_InitialMonitorAnimController;
    // After the copy, which would otherwise put back the initial record's list and offset.
    monitorSetImageByNum(rec, num);
}

// Only points the screens at the black list; the picture changes when that list is next run. At
// most four records are touched.
void monitorBlankScreens(ObjectRecord *obj, s32 screens) {
    if (!obj) return;
    const u32 *black = monitorListWords(MONITOR_LIST_BLACK_SOLID, nullptr);
    for (s32 i = 0; i < screens && i < 4; i++) {
        MonitorRecord *rec = obj->header.type == PROPDEF_MULTI_MONITOR
                                 ? monitorRecordAt(((MultiMonitorObjRecord *)obj)->monitors[i])
                                 : monitorRecordAt(((MonitorObjRecord *)obj)->monitor);
        rec->cmdlist = black;
        rec->offset = 0;
        // A single monitor holds one record, so a larger screen count must not go round again.
        if (obj->header.type != PROPDEF_MULTI_MONITOR) break;
    }
}

// ---- the interpreter ----

f32 monitorFrameStep(void) {
    // Timed changes use the timer delta at 60 ticks a second and the whole tick count at other
    // rates. Pauses count g_ClockTimer at either rate.
    return portTickHz() == MONITOR_TICK_HZ ? g_GlobalTimerDelta : (f32)g_ClockTimer;
}

// A timed change's rate: a duration of 0 completes at the next update
// without a division (an infinite rate times a paused frame's step 0 would
// be NaN).
static f32 rateFor(s32 ticks) { return ticks > 0 ? 1.0f / (f32)ticks : MONITOR_RATE_INSTANT; }

// Starts from the value shown now, so a change that replaces a half-finished one goes on without a
// jump. With xmid at 0.5, a relative scroll of 512 over 60 ticks gets the target 1.0 and the rate
// 1/60.
static void startChange(f32 *frac, f32 *inc, f32 *old, f32 *target, f32 current, f32 to, s32 ticks) {
    *frac = 0.0f;
    *inc = rateFor(ticks);
    *old = current;
    *target = to;
}

// Advances one change's progress; true while it moved this update.
static bool advance(f32 *frac, f32 *inc, f32 step) {
    // A rate of 0 means no change is running; the negated test also turns away a NaN.
    if (!(*inc > 0.0f)) return false;
    if (*inc >= MONITOR_RATE_INSTANT) {
        *frac = 1.0f;
    } else {
        *frac += *inc * step;
    }
    // The update that finishes a change still returns true, so the caller stores the end value
    // once; the rate 0 then ends it.
    if (*frac >= 1.0f) {
        *frac = 1.0f;
        *inc = 0.0f;
    }
    return true;
}

// At full progress the target itself is stored, so rounding in the interpolation cannot leave the
// value slightly off.
static void advanceValue(f32 *value, f32 *frac, f32 *inc, f32 old, f32 target, f32 step) {
    if (!advance(frac, inc, step)) return;
    *value = *frac >= 1.0f ? target : old + (target - old) * *frac;
}

// The fraction is cut off, not rounded: from 0 to 255 at half progress gives 127.
static u8 mixChannel(u8 old, u8 target, f32 frac) {
    if (frac >= 1.0f) return target;
    return (u8)(s32)((f32)old + ((f32)target - (f32)old) * frac);
}

// Each way out of monitorRunCommands passes through here exactly once, so changes move one step
// per run however many commands were executed. The four colour channels share one progress and
// finish together.
static void advanceChanges(MonitorRecord *r, f32 step) {
    advanceValue(&r->xscale, &r->xscalefrac, &r->xscaleinc, r->xscaleold, r->xscalenew, step);
    advanceValue(&r->yscale, &r->yscalefrac, &r->yscaleinc, r->yscaleold, r->yscalenew, step);
    advanceValue(&r->xmid, &r->xmidfrac, &r->xmidinc, r->xmidold, r->xmidnew, step);
    advanceValue(&r->ymid, &r->ymidfrac, &r->ymidinc, r->ymidold, r->ymidnew, step);
    if (advance(&r->colfrac, &r->colinc, step)) {
        r->red = mixChannel(r->redold, r->rednew, r->colfrac);
        r->green = mixChannel(r->greenold, r->greennew, r->colfrac);
        r->blue = mixChannel(r->blueold, r->bluenew, r->colfrac);
        r->alpha = mixChannel(r->alphaold, r->alphanew, r->colfrac);
    }
}

// The words of a list the interpreter may read; -1 for one it does not know.
static s32 listLength(const u32 *words) {
    // kYieldForGood is in no table and needs its own case, or a stopped list would be taken for an
    // unknown one.
    const s32 id = monitorListIdOf(words);
    return id >= 0 ? listDef(id)->count : words == kYieldForGood ? 1 : -1;
}

static void logStopOnce(const MonitorRecord *r, const char *why, u32 opcode) {
    const s32 id = monitorListIdOf(r->cmdlist);
    // One flag per list, not per screen: many screens stuck on the same list log one line. Lists
    // without an id share the last flag.
    bool &logged = sLogged[id >= 0 ? id : MONITOR_LIST_COUNT + MONITOR_LIST_EXTRA_MAX];
    if (logged) return;
    logged = true;
    portConLogf("qv: monitor: list %d %s (opcode %u at word %u) - stopping the list\n", id, why, opcode,
                (unsigned)r->offset);
}

// Callers must not add the command's size afterwards, as the offset already points at the new
// list's first word. An unknown id moves the record to the one-word yield.
static void continueAt(MonitorRecord *r, u32 id) {
    const u32 *words = monitorListWords((s32)id, nullptr);
    if (!words) {
        // Logged before the record moves, since the log line takes the list and offset from it.
        // The number printed as the opcode is here the id that was asked for.
        logStopOnce(r, "names no list", id);
        r->cmdlist = kYieldForGood;
    } else {
        r->cmdlist = words;
    }
    r->offset = 0;
}

// Runs commands until one ends the frame's turn, then advances the timed changes. A change started
// in this run therefore already moves in it, and one with duration 0 is complete when the screen
// is drawn.
void monitorRunCommands(MonitorRecord *r) {
    const f32 step = monitorFrameStep();
    if (!r->cmdlist) r->cmdlist = monitorListWords(MONITOR_LIST_DEFAULT, nullptr);
    for (s32 executed = 0;; executed++) {
        if (executed >= MONITOR_RUN_MAX) {
            // A cycle without a pause never ends on its own: stop it for good.
            logStopOnce(r, "ran 256 commands without a stop", r->cmdlist[r->offset]);
            r->cmdlist = kYieldForGood;
            r->offset = 0;
            break;
        }
        const s32 len = listLength(r->cmdlist);
        // An unknown list has length -1, treated as 0 here, so none of its words is read;
        // 0xFFFFFFFF stands for having no word at this offset.
        const u32 op = r->offset < (u32)(len < 0 ? 0 : len) ? r->cmdlist[r->offset] : 0xFFFFFFFFu;
        if (op >= TVCMD_COUNT) {
            logStopOnce(r, op == 0xFFFFFFFFu ? "runs past its end" : "holds an unknown opcode", op);
            break; // stays on the command, as a yield does
        }
        // The size includes the opcode word. At offset 5 a three-word command in a list of 7 words
        // would need 8, so it is stopped before its arguments are read.
        if ((s32)r->offset + kTvcmdWords[op] > len) {
            logStopOnce(r, "ends inside a command", op);
            break;
        }
        const u32 *a = &r->cmdlist[r->offset + 1];
        // Jumps clear this because they set the offset themselves.
        bool moved = true;
        switch (op) {
        case TVCMD_STOPSCROLL:
            // The picture stays where the scroll had brought it; the old target is not reached.
            r->xmidinc = 0.0f;
            r->ymidinc = 0.0f;
            break;
        case TVCMD_SCROLLRELX:
            // Relative to the present position, not to the target of a scroll still running. The
            // cast to s32 lets the amount be negative.
            startChange(&r->xmidfrac, &r->xmidinc, &r->xmidold, &r->xmidnew, r->xmid,
                        r->xmid + (f32)(s32)a[0] / FIXED_UNIT, (s32)a[1]);
            break;
        case TVCMD_SCROLLRELY:
            startChange(&r->ymidfrac, &r->ymidinc, &r->ymidold, &r->ymidnew, r->ymid,
                        r->ymid + (f32)(s32)a[0] / FIXED_UNIT, (s32)a[1]);
            break;
        case TVCMD_SCROLLABSX:
            startChange(&r->xmidfrac, &r->xmidinc, &r->xmidold, &r->xmidnew, r->xmid, (f32)(s32)a[0] / FIXED_UNIT,
                        (s32)a[1]);
            break;
        case TVCMD_SCROLLABSY:
            startChange(&r->ymidfrac, &r->ymidinc, &r->ymidold, &r->ymidnew, r->ymid, (f32)(s32)a[0] / FIXED_UNIT,
                        (s32)a[1]);
            break;
        case TVCMD_SCALEABSX:
            startChange(&r->xscalefrac, &r->xscaleinc, &r->xscaleold, &r->xscalenew, r->xscale,
                        (f32)(s32)a[0] / FIXED_UNIT, (s32)a[1]);
            break;
        case TVCMD_SCALEABSY:
            startChange(&r->yscalefrac, &r->yscaleinc, &r->yscaleold, &r->yscalenew, r->yscale,
                        (f32)(s32)a[0] / FIXED_UNIT, (s32)a[1]);
            break;
        case TVCMD_SETTEXTURE:
            r->tconfig = a[0];
            break;
        case TVCMD_PAUSE:
            // The offset stays on the pause while it runs: the first visit loads the length,
            // capped to fit an s16, and later visits take off the ticks. A pause of 10 at 4 ticks
            // a frame goes 10, 6, 2, then -2, and the commands after it run in that same frame.
            // Reaching exactly 0 still waits for one more visit.
            if (r->pause60 < 0) {
                r->pause60 = (s16)(a[0] > 0x7FFFu ? 0x7FFF : a[0]);
                return advanceChanges(r, step);
            }
            r->pause60 = (s16)(r->pause60 - g_ClockTimer);
            if (r->pause60 >= 0) return advanceChanges(r, step);
            // Drops the overshoot and marks that no pause is running, so the next pause command
            // loads its own length.
            r->pause60 = -1;
            break;
        case TVCMD_SETCMDLIST:
            continueAt(r, a[0]);
            moved = false;
            break;
        case TVCMD_RANDSETCMDLIST:
            // A larger second argument makes the jump more likely, and 0 never jumps. Without the
            // jump the list goes on with the next command.
            if ((randomGetNext() >> 16) < a[1]) {
                continueAt(r, a[0]);
                moved = false;
            }
            break;
        case TVCMD_RESTART:
            // Goes back to the start of the present list, not of the one that led to it. It runs
            // on in the same frame, so a list needs a pause or yield before this to stay below the
            // command limit.
            r->offset = 0;
            moved = false;
            break;
        case TVCMD_YIELD:
            // The offset stays here, so the list goes no further, while changes already started
            // still run to their targets.
            return advanceChanges(r, step);
        case TVCMD_SETCOLOUR:
            r->redold = r->red;
            r->greenold = r->green;
            r->blueold = r->blue;
            r->alphaold = r->alpha;
            // The colour word holds red in its top byte and alpha in its lowest: 0xFF8000C0 is red
            // 255, green 128, blue 0, alpha 192.
            r->rednew = (u8)(a[0] >> 24);
            r->greennew = (u8)(a[0] >> 16);
            r->bluenew = (u8)(a[0] >> 8);
            r->alphanew = (u8)a[0];
            r->colfrac = 0.0f;
            r->colinc = rateFor((s32)a[1]);
            break;
        case TVCMD_ROTATEABS:
            // Takes effect at once, without a timed change.
            r->rot = (f32)a[0] * TWO_PI / ANGLE_UNITS;
            break;
        case TVCMD_ROTATEREL: {
            // Turns by one frame's share each time the command is executed, so a steady spin needs
            // a list that returns to it each frame. An argument of 256 with a step of 2 turns
            // 512/65536 of a circle. fmodf keeps the sign, hence the correction for negative
            // angles.
            f32 rot = fmodf(r->rot + (f32)(s32)a[0] * step * TWO_PI / ANGLE_UNITS, TWO_PI);
            if (rot < 0.0f) rot += TWO_PI;
            if (!(rot < TWO_PI)) rot = 0.0f; // a tiny negative rounds up to 2 pi
            r->rot = rot;
            break;
        }
        default:
            break;
        }
        if (moved) r->offset = (u16)(r->offset + kTvcmdWords[op]);
    }
    advanceChanges(r, step);
}

// ---- drawing ----

static void put(Gfx **gdl, u32 w0, u32 w1) {
    (*gdl)->w0 = w0;
    (*gdl)->w1 = w1;
    (*gdl)++;
}

// The picture of a record: a monitor image, an image-table entry, or none.
static sImageTableEntry *pictureOf(const MonitorRecord *r) {
    // Values below the limit are indices into monitorimages; from the limit up the value is taken
    // as the address of a table entry.
    if (r->tconfig < MONITOR_IMAGE_INDEX_LIMIT) {
        // The table holds fewer pictures than indices: the rest show none.
        return monitorimages && r->tconfig < MONITOR_IMAGE_COUNT ? &monitorimages[r->tconfig] : nullptr;
    }
    return (sImageTableEntry *)(uintptr_t)r->tconfig;
}

// In 10.5 format the far edge of a 64-texel picture is 64 * 32 = 2048. The clamp keeps large
// values from wrapping to the other sign: 1.0 on a 1024-texel picture gives 32768 and becomes
// 32767.
static s16 texCoord(f32 v, s32 size) {
    const f32 c = v * (f32)size * MONITOR_TC_SCALE;
    return (s16)(c > 32767.0f ? 32767 : c < -32768.0f ? -32768 : (s32)c);
}

Gfx *process_monitor_animation_microcode(Model *model, ModelNode *node, MonitorRecord *rec, Gfx *gdl, s32 mode,
                                         s32 flag) {
    (void)flag;
    // These cases return before the commands run, so the screen's time stands still, unlike the
    // case without vertices below.
    if (!model || !node || !rec || !gdl || MODELNODE_KIND(node) != MODELNODE_OPCODE_DLCOLLISION || !node->Data)
        return gdl;
    const ModelRoData_DisplayList_CollisionRecord *src = &node->Data->DisplayListCollision;
    Vertex *v = vtxallocator ? vtxallocator(MONITOR_SCREEN_VERTICES) : nullptr;
    if (!v || !src->Vertices || src->numVertices < MONITOR_SCREEN_VERTICES) {
        // Nothing to draw with: the screen still keeps its time.
        monitorRunCommands(rec);
        return gdl;
    }
    // Holds a place for the branch, whose target is known only once the screen's list is complete.
    Gfx *head = gdl++;
    // Records this frame's vertices and the start of the screen's own list in the node's run-time
    // data; without such data the list is still built.
    u32 *rw = modelGetNodeRwData(model, node);
    if (rw) {
        rw[0] = (u32)(uintptr_t)v;
        rw[1] = (u32)(uintptr_t)gdl;
    }
    // Before the quad is filled, so that it shows this frame's picture, zoom and colours.
    monitorRunCommands(rec);
    // Works on a copy, so the model's own vertices stay unchanged. Positions come from the model,
    // as do texture coordinates when there is no picture.
    memcpy(v, src->Vertices, sizeof(Vertex) * MONITOR_SCREEN_VERTICES);
    sImageTableEntry *tex = pictureOf(rec);
    if (tex) {
        // The scale is the part of the picture shown: 1 with the middle at 0.5 spans 0 to 1, while
        // 0.5 spans 0.25 to 0.75 and so magnifies.
        const f32 hx = rec->xscale * 0.5f, hy = rec->yscale * 0.5f;
        f32 sx[4], ty[4];
        if (rec->rot == 0.0f) {
            sx[0] = rec->xmid + hx, ty[0] = rec->ymid + hy;
            sx[1] = rec->xmid - hx, ty[1] = rec->ymid + hy;
            sx[2] = rec->xmid - hx, ty[2] = rec->ymid - hy;
            sx[3] = rec->xmid + hx, ty[3] = rec->ymid - hy;
        } else {
            // The corners keep the order used above, each a quarter turn on from the last. At an
            // angle of pi/4 the factor 1.4142 * 0.7071 is about 1, which gives the same corners as
            // the unturned case.
            const f32 c = cosf(rec->rot), s = sinf(rec->rot);
            const f32 xc = hx * MONITOR_TURN_FACTOR * c, xs = hx * MONITOR_TURN_FACTOR * s;
            const f32 yc = hy * MONITOR_TURN_FACTOR * c, ys = hy * MONITOR_TURN_FACTOR * s;
            sx[0] = rec->xmid + xc, ty[0] = rec->ymid + ys;
            sx[1] = rec->xmid - xs, ty[1] = rec->ymid + yc;
            sx[2] = rec->xmid - xc, ty[2] = rec->ymid - ys;
            sx[3] = rec->xmid + xs, ty[3] = rec->ymid - yc;
        }
        for (s32 i = 0; i < MONITOR_SCREEN_VERTICES; i++) {
            // The corners are fractions of a picture, so one list works with pictures of different
            // sizes.
            v[i].s = texCoord(sx[i], tex->width);
            v[i].t = texCoord(ty[i], tex->height);
        }
    }
    for (s32 i = 0; i < MONITOR_SCREEN_VERTICES; i++) {
        // Set with or without a picture, replacing the colours copied from the model.
        v[i].rgba[0] = rec->red;
        v[i].rgba[1] = rec->green;
        v[i].rgba[2] = rec->blue;
        v[i].rgba[3] = rec->alpha;
    }
    put(&gdl, MON_CMD_GEOMETRY, MON_GEOMETRY_BITS);
    texSelect(&gdl, tex, rec->alpha != 255 ? MON_TEXMODE_TRANSLUCENT : mode, 1, 2);
    // A node without a matrix index falls back to the model's first matrix.
    const s32 mi = modelFindNodeMtxIndex(node, 0);
    put(&gdl, MON_CMD_MATRIX, (u32)(uintptr_t)(model->render_pos ? model->render_pos + (mi > 0 ? mi : 0) : nullptr));
    put(&gdl, MON_CMD_SEGMENT, (u32)(uintptr_t)v);
    put(&gdl, MON_CMD_VERTICES, MON_VERTICES_ADDR);
    put(&gdl, MON_CMD_TRIANGLES, MON_TRIANGLES);
    put(&gdl, MON_CMD_END, 0);
    // The branch leads past the screen's end command, to the same place that is returned for the
    // caller's next words.
    head->w0 = MON_CMD_BRANCH;
    head->w1 = (u32)(uintptr_t)gdl;
    return gdl;
}

// Returns the first collision display list in tree order. The walk also changes the model: head,
// distance and switch relations are applied at each such node before the step to the next one.
ModelNode *objModelFindCollisionNode(ObjectRecord *obj) {
    Model *model = obj ? obj->model : nullptr;
    if (!model || !model->obj) return nullptr;
    s32 steps = 0;
    // The step limit ends the walk even if the links form a loop.
    for (ModelNode *n = model->obj->RootNode; modelPtrUsable(n) && ++steps <= MODEL_WALK_MAX_STEPS;
         n = modelTreeNext(n, nullptr, true)) {
        switch (MODELNODE_KIND(n)) {
        case MODELNODE_OPCODE_HEAD: modelApplyHeadRelations(model, n); break;
        case MODELNODE_OPCODE_LOD: modelApplyDistanceRelations(model, n); break;
        case MODELNODE_OPCODE_SWITCH: modelApplyToggleRelations(model, n); break;
        case MODELNODE_OPCODE_DLCOLLISION: return n;
        default: break;
        }
    }
    return nullptr;
}

// Returns 0 for a screen and 1 for everything else, missing arguments included. The skeleton is
// recognised by its address, so a header must point at one of the two records here for its
// switches to count as screens.
s32 modelNodeIsNotScreen(ModelFileHeader *file, ModelNode *node) {
    if (!file || !node || !file->Switches) return 1;
    s32 screens = 0;
    if (file->Skeleton == &skeleton_console_one_screen) screens = SKELETON_ONE_SCREEN_SWITCHES;
    if (file->Skeleton == &skeleton_console_four_screen) screens = SKELETON_FOUR_SCREEN_SWITCHES;
    for (s32 i = 0; i < screens && i < file->numSwitches; i++) {
        if (file->Switches[i] == node) return 0;
    }
    return 1;
}

// ---- tracers ----

static_assert(offsetof(AutogunBeam, from) == offsetof(BeamRecord, pos) &&
                  offsetof(AutogunBeam, dir) == offsetof(BeamRecord, delta) &&
                  offsetof(AutogunBeam, dist) == offsetof(BeamRecord, unk28),
              "an autogun's beam is drawn as a beam record");

// Walks the active props from the tail through prev, with a step limit in case the links form a
// loop. Each beam drawn returns the new end of the display list, which must be passed on to the
// next.
Gfx *weaponRenderTracers(Gfx *gdl) {
    PropRecord *own = g_CurrentPlayer ? g_CurrentPlayer->prop : nullptr;
    s32 steps = 0;
    for (PropRecord *p = chrpropGetActiveTail(); p && ++steps <= PROP_ACTIVE_MAX; p = p->prev) {
        ChrRecord *chr = nullptr;
        if (p->type == PROP_TYPE_CHR) {
            chr = p->chr;
        } else if (p->type == PROP_TYPE_OBJ && p->obj && p->obj->header.type == PROPDEF_AUTOGUN) {
            // The beam is optional, and an autogun without one draws nothing.
            AutogunBeam *beam = ((AutogunRecord *)p->obj)->beam;
            if (beam) gdl = gunRenderBeam(gdl, (BeamRecord *)(void *)beam, 1);
        } else if (p->type == PROP_TYPE_VIEWER && p != own) {
            // The current player's own prop is left out, so these are the other players' beams.
            // Without a current player no viewer is skipped.
            chr = chrFromProp(p);
        }
        // Skips props that gave no character; otherwise both beam records are passed on.
        if (chr) {
            gdl = gunRenderBeam(gdl, &chr->beams[0], 1);
            gdl = gunRenderBeam(gdl, &chr->beams[1], 1);
        }
    }
    return gdl;
}
