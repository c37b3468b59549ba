// The watch menu's settings pages: static pages of rows, the four pages built
// for the input device chosen on the watch, the bind tables, labels and value
// texts, the device selection and the presets.
#include "port_watch.h"
#include "watch_internal.h"

#include "port_input.h"
#include "port_input_settings.h"
#include "port_settings.h"
#include "game/menu/menu.h"

#include <stdio.h>
#include <string.h>

namespace {

// One row of a page. A null label means the text is worked out from the kind or the option. The
// meaning of arg depends on the kind: the target page, the player option number or the index in
// the bind table.
struct RowDef {
    int kind;
    const char *key;
    const char *label;
    int arg;
    // invert shows the option's values in reverse order; defer makes stepping change a candidate
    // that has to be committed.
    int invert;
    int defer;
};

struct PageDef {
    const RowDef *rows;
    int count;
};

// These expand to plain initialisers, so the same macros serve the constant tables and the rows
// added at run time.
#define OPT(k) {PWROW_OPT, k, nullptr, 0, 0, 0}
#define OPTL(k, l) {PWROW_OPT, k, l, 0, 0, 0}
#define POPT(n) {PWROW_PLAYEROPT, nullptr, nullptr, n, 0, 0}
#define SUB(l, p) {PWROW_SUBSCREEN, nullptr, l, p, 0, 0}
#define BACK {PWROW_BACK, nullptr, "Back\n", 0, 0, 0}

// A row's position in its table is the row number callers use, so inserting a row shifts the
// numbers after it.
const RowDef kGeneral[] = {POPT(0), POPT(1), POPT(2), POPT(3), POPT(4), POPT(5), POPT(6),
                           SUB("Gameplay\n", PORTWATCH_GAMEPLAY), SUB("Audio Visual\n", PORTWATCH_DISPLAY)};
const RowDef kDisplay[] = {SUB("Video\n", PORTWATCH_VIDEO), SUB("Audio\n", PORTWATCH_AUDIO), BACK};
const RowDef kGameplay[] = {SUB("General Settings\n", PORTWATCH_GENSETTINGS), SUB("HUD\n", PORTWATCH_HUD),
                            SUB("Port Options\n", PORTWATCH_PORTOPTS), BACK};
const RowDef kHud[] = {OPT("always_crosshair"), {PWROW_XHAIR, nullptr, "Crosshair Colour\n", 0, 0, 0},
                       OPT("mission_timer"),    OPT("pause_pillars"),
                       POPT(7),                 OPT("health_wide"),
                       OPT("hud_scale"),        OPT("show_fps"),
                       OPT("armor_hud"),        BACK};
const RowDef kPortOpts[] = {OPT("unlock_all"),
                            OPT("fix_shootthrough"),
                            OPT("distance_fading"),
                            OPT("true_enemy_rockets"),
                            OPT("unlimited_explosions"),
                            OPT("watch_static"),
                            OPT("fast_pause"),
                            OPT("mouse_auto_aim"),
                            OPTL("high_lod", "High Detail Models\n"),
                            OPT("random_blood"),
                            OPT("setting_help"),
                            BACK};
// The fullscreen row is deferred: stepping through it leaves the display mode alone until the
// choice is committed.
const RowDef kVideo[] = {{PWROW_OPT, "fullscreen", nullptr, 0, 0, 1},
                         {PWROW_RESOLUTION, nullptr, "Resolution\n", 0, 0, 0},
                         OPT("vsync"),
                         OPT("widescreen"),
                         OPTL("p64_aa", "Classic Mode\n"),
                         OPT("hfov_wide"),
                         OPT("weapon_fov"),
                         OPT("low_res"),
                         OPT("filtering"),
                         OPT("anisotropy"),
                         OPT("msaa"),
                         OPT("filter_2d"),
                         OPT("maxfps"),
                         BACK};
const RowDef kAudio[] = {OPTL("music_volume", "Music\n"), OPTL("sfx_volume", "FX\n"), OPT("stereo_pan"),
                         OPT("mute_unfocused"), BACK};
const RowDef kGraphics[] = {BACK};
const RowDef kGenSettings[] = {OPT("aim_lock"), OPT("scope_steady"), OPT("head_roll"), BACK};

// Counts the elements of a real array; with a pointer the count would be wrong.
#define PAGE(a) {a, (int)(sizeof(a) / sizeof(a[0]))}
// Indexed by page number, so the order must match the PORTWATCH constants below
// PORTWATCH_CONTROLLER. Pages from that one on have no entry here and are built by dynBuild.
const PageDef kPages[PORTWATCH_CONTROLLER] = {PAGE(kGeneral), PAGE(kDisplay),  PAGE(kGameplay),
                                              PAGE(kHud),     PAGE(kPortOpts), PAGE(kVideo),
                                              PAGE(kAudio),   PAGE(kGraphics), PAGE(kGenSettings)};

const char *const kPadOpts[] = {"deadzone", "deadzone_look", "trigger_threshold", "stick_scale", "rumble",
                                "smart_mouse_lock"};
const char *const kKbmOpts[] = {"mouse", "smart_mouse_lock", "mouse_sens_x", "mouse_sens_y", "mouse_sens_aim",
                                "p1_hybrid"};
const char *const kCtlGeneral[] = {"detonate_use_reload", "shoot_next_prev", "no_aim_crouch", "background_input"};
// The "pad1_" prefix is exchanged for the chosen device's own key in portWatchRowOpt, so one
// definition serves each pad.
const RowDef kGadgetSwitch = OPTL("pad1_gadget_switch", "B then Z = Next Gadget\n");
const RowDef kLrClassic = OPTL("pad1_lr_classic", "Hold L+R = Classic Mode\n");

// --- Bind tables ---------------------------------------------------------------------------

struct BindDef {
    // One bindable action: its label, its key in the ini for keyboard and mouse, and its entry
    // name for pads. A null name means the action cannot be bound on that kind of device.
    const char *label;
    const char *kbKey;
    const char *padKey;
};

// The position in this table is the index i that the bind functions take, for the watch and the
// overlay alike. The movement names differ between the two sides, analog_up against move_up, so
// neither can stand in for the other.
const BindDef kBindsPort[] = {
    {"Move Forward\n", "analog_up", "move_up"},
    {"Move Back\n", "analog_down", "move_down"},
    {"Strafe Left\n", "analog_left", "move_left"},
    {"Strafe Right\n", "analog_right", "move_right"},
    {"Turn Left\n", "look_left", "look_left"},
    {"Turn Right\n", "look_right", "look_right"},
    {"Look Up\n", "look_up", "look_up"},
    {"Look Down\n", "look_down", "look_down"},
    {"Fire\n", "z", "z"},
    {"Aim\n", "r", "r"},
    {"Use\n", "use", "use"},
    {"Reload\n", "reload", "reload"},
    {"Next Weapon\n", "next_weapon", "next_weapon"},
    {"Previous Weapon\n", "prev_weapon", "prev_weapon"},
    {"Next Gadget\n", "next_inventory", "next_inventory"},
    {"Previous Gadget\n", "prev_inventory", "prev_inventory"},
    {"Detonate\n", "detonate", "detonate"},
    {"Zoom In\n", "zoom_in", "zoom_in"},
    {"Zoom Out\n", "zoom_out", "zoom_out"},
    {"Crouch (Hold)\n", "crouch_hold", "crouch_hold"},
    {"Crouch (Toggle)\n", "crouch_toggle", "crouch_toggle"},
    {"Walk\n", "walk", "walk"},
    {"Pause\n", "start", "start"},
    {"Watch Page Left\n", "watch_prev", "watch_prev"},
    {"Watch Page Right\n", "watch_next", "watch_next"},
    {"Watch Up\n", "watch_up", "watch_up"},
    {"Watch Down\n", "watch_down", "watch_down"},
    {"Objectives\n", "watch_objectives", "watch_objectives"},
    {"Menu Accept\n", "menu_accept", "menu_accept"},
    {"Menu Back\n", "menu_back", "menu_back"},
};
// Used for a pad in P64 mode, where rows stand for the console controller's buttons instead of
// game actions.
const BindDef kBindsP64[] = {
    {"Stick Up\n", "analog_up", "move_up"},     {"Stick Down\n", "analog_down", "move_down"},
    {"Stick Left\n", "analog_left", "move_left"}, {"Stick Right\n", "analog_right", "move_right"},
    {"A Button\n", "a", "a"},                   {"B Button\n", "b", "b"},
    {"Z Trigger\n", "z", "z"},                  {"L Button\n", "l", "l"},
    {"R Button\n", "r", "r"},                   {"Start\n", "start", "start"},
    {"C Up\n", "c_up", "c_up"},                 {"C Down\n", "c_down", "c_down"},
    {"C Left\n", "c_left", "c_left"},           {"C Right\n", "c_right", "c_right"},
    {"D-Pad Up\n", "dpad_up", "dpad_up"},       {"D-Pad Down\n", "dpad_down", "dpad_down"},
    {"D-Pad Left\n", "dpad_left", "dpad_left"}, {"D-Pad Right\n", "dpad_right", "dpad_right"},
};
// Has no pad entry and is added to the keyboard table only.
const BindDef kMouseUnlock = {"Mouse Unlock\n", "mouse_unlock", nullptr};
const BindDef kClassicToggle = {"Classic Mode\n", "classic_toggle", "classic_toggle"};

// The longest table is the keyboard one, with 30 shared rows plus two extras, 32 in all.
// tableBuild does not check the limit, so it has to grow along with the tables.
#define BIND_ROWS_MAX 40
struct BindTable {
    bool built;
    int count;
    BindDef rows[BIND_ROWS_MAX];
};
BindTable sTables[3];  // keyboard and mouse, pad in port mode, pad in P64 mode

// Fills a table on first use and returns the same static object afterwards, so the reference stays
// valid.
const BindTable &tableBuild(int variant) {
    BindTable &t = sTables[variant];
    if (t.built) return t;
    t.count = 0;
    if (variant == 2) {
        for (const BindDef &b : kBindsP64) t.rows[t.count++] = b;
    } else {
        for (const BindDef &b : kBindsPort) t.rows[t.count++] = b;
        if (variant == 0) t.rows[t.count++] = kMouseUnlock;
    }
    // Goes last in each variant, so it does not shift the indices of the rows before it.
    t.rows[t.count++] = kClassicToggle;
    t.built = true;
    return t;
}

bool isPadDevice(int dev) { return dev >= 1 && dev <= 7; }

const BindTable &bindTableFor(int dev) {
    if (dev == 0) return tableBuild(0);
    // The mode is asked on each call, so after a switch the same index i can mean another action:
    // on a pad, 0 is "Move Forward" in port mode and "Stick Up" in P64 mode.
    return tableBuild(isPadDevice(dev) && portInputDeviceModeIsP64(dev) ? 2 : 1);
}

// --- Dynamic pages --------------------------------------------------------------------------

#define DYN_ROWS_MAX 64
// Holds one built page at a time. A row pointer into it shows other contents once a different page
// or device is asked for, so it must not be kept across such a query.
RowDef sDyn[DYN_ROWS_MAX];
int sDynCount;
// What the rows in sDyn were built for. A difference in any of these makes dynEnsure build again.
int sDynPage = -1, sDynDev = -1, sDynRaphnet = -1, sDynP64 = -1;
bool sDynDirty = true;
int sDevice;

void dynAdd(const RowDef &r) {
    // Rows beyond the limit are dropped without notice. The longest page now, the binds of an
    // ordinary pad in port mode, has 36: four at the top, 31 binds and Back.
    if (sDynCount < DYN_ROWS_MAX) sDyn[sDynCount++] = r;
}

void dynAddOpt(const char *key) { dynAdd(OPT(key)); }

void dynBuild(int page) {
    int dev = sDevice;
    bool raphnet = portWatchDeviceIsRaphnet(dev) != 0;
    bool p64 = isPadDevice(dev) && portInputDeviceModeIsP64(dev);
    sDynCount = 0;
    switch (page) {
    case PORTWATCH_CONTROLLER:
        dynAdd({PWROW_DEVICE, nullptr, "Input\n", 0, 0, 0});
        // A hint without a label shows the name of the device, or the request to connect one.
        dynAdd({PWROW_HINT, nullptr, nullptr, 0, 0, 0});
        // Such a device gets a hint where others get the way into the binds page.
        if (raphnet)
            dynAdd({PWROW_HINT, nullptr, "Raphnet: Use the Control Styles\n", 0, 0, 0});
        else
            dynAdd(SUB("Rebind Inputs\n", PORTWATCH_BINDS));
        dynAdd(SUB(dev == 0 ? "Mouse and Keyboard\n" : "Controller\n", PORTWATCH_CONTROLLER_MORE));
        dynAdd(SUB("General Control Options\n", PORTWATCH_CTLGENERAL));
        break;
    case PORTWATCH_CONTROLLER_MORE:
        if (dev == 0) {
            for (const char *k : kKbmOpts) dynAddOpt(k);
            dynAdd(POPT(0));
        } else {
            for (const char *k : kPadOpts) dynAddOpt(k);
            // These two rows appear here for a pad in P64 mode; a Raphnet device gets them on the
            // general control page.
            if (p64) {
                dynAdd(kGadgetSwitch);
                dynAdd(kLrClassic);
            }
        }
        dynAdd(BACK);
        break;
    case PORTWATCH_CTLGENERAL:
        for (const char *k : kCtlGeneral) dynAddOpt(k);
        if (raphnet) {
            dynAdd(kGadgetSwitch);
            dynAdd(kLrClassic);
        }
        dynAdd(BACK);
        break;
    case PORTWATCH_BINDS: {
        // Building the page again also takes back a first press on the reset row, so a reset armed
        // earlier cannot be confirmed by one press after a return or a device change.
        watchResetDisarm();
        dynAdd({PWROW_ACTION, nullptr, nullptr, 0, 0, 0});
        dynAdd({PWROW_HINT, nullptr, "Del or Hold to Unbind\n", 0, 0, 0});
        if (isPadDevice(dev)) dynAdd({PWROW_BINDMODE, nullptr, "Bindings\n", 0, 0, 0});
        // Layouts are offered for pads but not for the keyboard or a Raphnet device.
        if (dev != 0 && !raphnet) dynAdd({PWROW_LAYOUT, nullptr, "Bind Config\n", 0, 0, 0});
        const BindTable &t = bindTableFor(dev);
        // The table index is kept in arg because the number of rows above differs: the first bind
        // is row 2 for the keyboard and row 4 for an ordinary pad.
        for (int i = 0; i < t.count; i++) dynAdd({PWROW_BIND, nullptr, t.rows[i].label, i, 0, 0});
        dynAdd(BACK);
        break;
    }
    default:
        break;
    }
    // Recorded after the build, so that the next query for the same page and device finds the rows
    // ready.
    sDynPage = page;
    sDynDev = dev;
    sDynRaphnet = raphnet;
    sDynP64 = p64;
    sDynDirty = false;
}

// Called ahead of each access to a dynamic page. It compares the device's present state with the
// one built for, so a mode change is noticed even if nobody set the dirty flag.
void dynEnsure(int page) {
    int dev = sDevice;
    int raphnet = portWatchDeviceIsRaphnet(dev) != 0;
    int p64 = isPadDevice(dev) && portInputDeviceModeIsP64(dev);
    if (sDynDirty || page != sDynPage || dev != sDynDev || raphnet != sDynRaphnet || p64 != sDynP64) dynBuild(page);
}

// No page lists the preset row; tests put one at the top of the Graphics page
// to reach its text and its step through the row operations.
bool sTestPresetRow = false;
const RowDef kPresetRow = {PWROW_PRESET, nullptr, "Preset\n", 0, 0, 0};

// The single way from a page and row number to its definition. Numbers out of range give null,
// which the callers turn into their own neutral answer.
const RowDef *rowDef(int page, int row) {
    if (page < 0 || page >= PORTWATCH_PAGES || row < 0) return nullptr;
    // The decrement also runs when the row is not 0, so with the test row on, row 1 becomes row 0
    // of the static table.
    if (sTestPresetRow && page == PORTWATCH_GRAPHICS && row-- == 0) return &kPresetRow;
    if (page < PORTWATCH_CONTROLLER) {
        const PageDef &p = kPages[page];
        return row < p.count ? &p.rows[row] : nullptr;
    }
    dynEnsure(page);
    return row < sDynCount ? &sDyn[row] : nullptr;
}

// --- Texts ------------------------------------------------------------------------------------

#define CASE_BUFS 8
#define CASE_BUF_BYTES 64
char sCaseBuf[CASE_BUFS][CASE_BUF_BYTES];
int sCaseNext;

#define VALUE_BUF_BYTES 96
// A ring of its own, so that making a value text does not use up the buffers of the case folding.
char sValueBuf[CASE_BUFS][VALUE_BUF_BYTES];
int sValueNext;

char *valueBuf(void) {
    char *b = sValueBuf[sValueNext];
    sValueNext = (sValueNext + 1) % CASE_BUFS;
    return b;
}

// An unavailable or missing option counts as off, whatever value it holds.
bool classicOn(void) {
    int i = portOptFind("p64_aa");
    return i >= 0 && portOptAvailable(i) && portOptGet(i) != 0;
}

int resolutionLocked(void) { return portVideoResLocked(); }

const char *resText(int idx) {
    int w = 0, h = 0;
    if (idx < 0 || !portVideoResGet(idx, &w, &h)) return "?";
    // A buffer is taken only once the size is known, so a failed lookup does not use one up.
    char *b = valueBuf();
    snprintf(b, VALUE_BUF_BYTES, "%dx%d", w, h);
    return b;
}

const char *layoutText(int idx) {
    if (idx < 0) return "Default";
    const char *n = portInputLayoutName(idx);
    return n ? n : "";
}

// The layout is found by comparing names. No name, or a name that is not in the list, gives -1,
// which the texts show as "Default".
int layoutIndexShown(int dev) {
    const char *shown = portInputLayoutShown(dev);
    if (!shown || !shown[0]) return -1;
    for (int i = 0; i < portInputLayoutCount(); i++)
        if (strcmp(portInputLayoutName(i), shown) == 0) return i;
    return -1;
}

}  // namespace

// --- Watch case rule ----------------------------------------------------------------------------

const char *pwWatchCase(const char *text) {
    if (!text) return text;
    bool lower = false;
    for (const char *p = text; *p; p++)
        if (*p >= 'a' && *p <= 'z' && *p != 'x') {
            lower = true;
            break;
        }
    // Unchanged text is returned as the caller's own pointer, so it lives only as long as the
    // original does.
    if (!lower) return text;
    char *b = sCaseBuf[sCaseNext];
    sCaseNext = (sCaseNext + 1) % CASE_BUFS;
    int n = 0;
    // Text longer than 63 characters is cut to leave room for the terminator.
    for (; text[n] && n < CASE_BUF_BYTES - 1; n++) {
        char c = text[n];
        b[n] = (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
    }
    b[n] = 0;
    return b;
}

void watchDynDirty(void) { sDynDirty = true; }

// The index is checked against the table the device uses at this moment; out of range gives null,
// like a row that has no key.
const char *watchBindKbKey(int dev, int i) {
    const BindTable &t = bindTableFor(dev);
    return (i >= 0 && i < t.count) ? t.rows[i].kbKey : nullptr;
}

const char *watchBindPadKey(int dev, int i) {
    const BindTable &t = bindTableFor(dev);
    return (i >= 0 && i < t.count) ? t.rows[i].padKey : nullptr;
}

int watchRowInverted(int page, int row) {
    const RowDef *r = rowDef(page, row);
    return r && r->invert;
}

int watchRowDefers(int page, int row) {
    const RowDef *r = rowDef(page, row);
    return r && r->defer;
}

int watchLayoutIndexShown(int dev) { return layoutIndexShown(dev); }

// The bind text of row i on device dev, without the capture case: the
// keyboard keys or the pad entry's text; "N/A" when the row has nothing for
// the device.
static void bindText(int dev, int i, char *out, int n) {
    const BindTable &t = bindTableFor(dev);
    if (i < 0 || i >= t.count) {
        snprintf(out, n, "N/A");
        return;
    }
    const BindDef &b = t.rows[i];
    if (dev == 0) {
        // A failed read is replaced by "N/A", so out holds a finished text on each path.
        if (!b.kbKey || !portVideoIniGetKey(b.kbKey, out, n)) snprintf(out, n, "N/A");
        return;
    }
    if (!b.padKey || !portInputDeviceBindText(dev, b.padKey, out, n)) {
        snprintf(out, n, "N/A");
        return;
    }
    // A pad entry that exists but is empty reads "unbound", which keeps it apart from "N/A" for a
    // row the device does not have.
    if (!out[0]) snprintf(out, n, "unbound");
}

// --- Pages and rows -------------------------------------------------------------------------------

int portWatchPageRows(int page) {
    if (page < 0 || page >= PORTWATCH_PAGES) return 0;
    // The extra test row is counted here just as rowDef shifts for it; the two have to agree, or
    // the last row could not be reached.
    if (page < PORTWATCH_CONTROLLER)
        return kPages[page].count + (sTestPresetRow && page == PORTWATCH_GRAPHICS ? 1 : 0);
    dynEnsure(page);
    return sDynCount;
}

int portWatchRowKind(int page, int row) {
    const RowDef *r = rowDef(page, row);
    // A row that does not exist reports itself as Back, so callers get a valid kind.
    return r ? r->kind : PWROW_BACK;
}

int portWatchRowPlayerOption(int page, int row) {
    const RowDef *r = rowDef(page, row);
    return (r && r->kind == PWROW_PLAYEROPT) ? r->arg : -1;
}

int portWatchRowSubPage(int page, int row) {
    const RowDef *r = rowDef(page, row);
    return (r && r->kind == PWROW_SUBSCREEN) ? r->arg : 0;
}

int portWatchRowOpt(int page, int row) {
    const RowDef *r = rowDef(page, row);
    if (!r || r->kind != PWROW_OPT || !r->key) return -1;
    // On the built pages a "pad1_" key is translated for the chosen pad: the five characters are
    // cut off and the rest, such as "gadget_switch", is looked up for that device. The keyboard
    // and the static pages keep the key as written.
    if (page >= PORTWATCH_CONTROLLER && sDevice != 0 && strncmp(r->key, "pad1_", 5) == 0) {
        char key[64];
        // A device with no such key leaves the row without an option, and its value then reads
        // "N/A".
        if (!portInputDeviceIniKey(sDevice, r->key + 5, key, sizeof key)) return -1;
        return portOptFind(key);
    }
    return portOptFind(r->key);
}

int watchBindArg(int page, int row) {
    const RowDef *r = rowDef(page, row);
    return (r && r->kind == PWROW_BIND) ? r->arg : -1;
}

const char *portWatchRowLabel(int page, int row) {
    const RowDef *r = rowDef(page, row);
    if (!r) return "?";
    // A fixed label wins over the option's own name, which is how "p64_aa" comes to be shown as
    // Classic Mode.
    if (r->label) return pwWatchCase(r->label);
    switch (r->kind) {
    case PWROW_HINT:
        return pwWatchCase(portWatchDeviceText());
    case PWROW_ACTION:
        // The label follows the armed state at the time of the query, so no rebuild is needed to
        // show the confirmation.
        return pwWatchCase(watchResetArmed() ? "Confirm Reset\n" : "Reset to Default\n");
    case PWROW_PLAYEROPT:
        // Player options have no label here, so the caller must be ready for null.
        return nullptr;
    default: {
        int opt = portWatchRowOpt(page, row);
        return pwWatchCase(opt >= 0 ? portOptLabel(opt) : "?");
    }
    }
}

static int optIndexShown(int page, int row, int opt) {
    int idx = portOptValueIndex(opt);
    // The same mirroring as when a value is set, so the two cancel out: with three values, stored
    // 0 is shown as 2. A value outside the list keeps its negative index.
    if (idx >= 0 && watchRowInverted(page, row)) idx = portOptValueCount(opt) - 1 - idx;
    return idx;
}

const char *portWatchRowValueText(int page, int row) {
    const RowDef *r = rowDef(page, row);
    if (!r) return "";
    switch (r->kind) {
    case PWROW_OPT: {
        int opt = portWatchRowOpt(page, row);
        if (opt < 0) return "N/A";
        // A candidate hides the live value, so the player sees what a commit would apply.
        int pending = watchDeferPending(page, row);
        if (pending >= 0) return pwWatchCase(portOptValueTextAt(opt, pending));
        if (r->invert) {
            int idx = optIndexShown(page, row, opt);
            if (idx >= 0) return pwWatchCase(portOptValueTextAt(opt, idx));
        }
        // Reads the text from the live value, not from an index, so it also serves a value that is
        // not in the list.
        return pwWatchCase(portOptValueText(opt));
    }
    case PWROW_PRESET: {
        // The order follows the numbers returned by portWatchPresetActive: 0, 1 and 2.
        static const char *const kText[] = {"Custom", "Pavrosta 64", "Modern"};
        return pwWatchCase(kText[portWatchPresetActive()]);
    }
    case PWROW_DEVICE:
        return pwWatchCase(portInputAssignActive() ? "Press a Button" : "\n");
    case PWROW_BIND: {
        // Checked before the binding is read, so the row being captured shows the prompt in place
        // of its keys.
        if (portWatchBindCapturing(page, row)) return pwWatchCase("Press a Key");
        char *b = valueBuf();
        bindText(sDevice, r->arg, b, 80);
        size_t len = strlen(b);
        // The newline is added only if it and the terminator fit in 80 bytes: a text of 78
        // characters still gets one, a text of 79 does not. The result skips the case folding, so
        // key names stay as stored.
        if (len + 1 <= 79) {
            b[len] = '\n';
            b[len + 1] = 0;
        }
        return b;
    }
    case PWROW_BINDMODE:
        return pwWatchCase(portBindModeIsP64(sDevice) ? "P64" : "Port");
    case PWROW_RESOLUTION:
        // While locked, the row has this fixed word and a value count of 0, so its list cannot be
        // opened.
        if (resolutionLocked()) return pwWatchCase("display");
        return pwWatchCase(portWatchResText());
    case PWROW_XHAIR:
        return pwWatchCase(portXhairName(portXhairIndex()));
    case PWROW_LAYOUT: {
        const char *shown = portInputLayoutShown(sDevice);
        return pwWatchCase(shown && shown[0] ? shown : "Default");
    }
    default:
        return "";
    }
}

// Gives the text of any list entry, whatever is live or pending; the drop-down list reads its
// lines through this.
const char *portWatchRowValueTextAt(int page, int row, int idx) {
    const RowDef *r = rowDef(page, row);
    if (!r) return "";
    switch (r->kind) {
    case PWROW_RESOLUTION:
        return pwWatchCase(resText(idx));
    case PWROW_XHAIR:
        return pwWatchCase(portXhairName(idx));
    case PWROW_LAYOUT:
        return pwWatchCase(layoutText(idx));
    case PWROW_OPT: {
        int opt = portWatchRowOpt(page, row);
        return opt >= 0 ? pwWatchCase(portOptValueTextAt(opt, idx)) : "N/A";
    }
    default:
        return "";
    }
}

int portWatchRowValueCount(int page, int row) {
    const RowDef *r = rowDef(page, row);
    if (!r) return 0;
    switch (r->kind) {
    case PWROW_OPT: {
        int opt = portWatchRowOpt(page, row);
        // An option that was not found counts as having no values, which keeps its drop-down list
        // closed.
        return opt >= 0 ? portOptValueCount(opt) : 0;
    }
    case PWROW_RESOLUTION:
        return resolutionLocked() ? 0 : portVideoResCount();
    case PWROW_XHAIR:
        return portXhairCount();
    case PWROW_LAYOUT:
        return portInputLayoutCount();
    default:
        return 0;
    }
}

int portWatchRowValueIndex(int page, int row) {
    const RowDef *r = rowDef(page, row);
    if (!r) return -1;
    switch (r->kind) {
    case PWROW_OPT: {
        // The candidate is already in shown order and is returned as it is; the live index still
        // has to be mirrored for an inverted row.
        int pending = watchDeferPending(page, row);
        if (pending >= 0) return pending;
        int opt = portWatchRowOpt(page, row);
        return opt >= 0 ? optIndexShown(page, row, opt) : -1;
    }
    case PWROW_RESOLUTION: {
        int pending = watchResPending();
        return pending >= 0 ? pending : portVideoResCurrent();
    }
    case PWROW_XHAIR:
        return portXhairIndex();
    case PWROW_LAYOUT:
        return layoutIndexShown(sDevice);
    default:
        return -1;
    }
}

// Rows that are not options count as available; an option row needs an option that was found and
// is itself available.
int portWatchRowAvailable(int page, int row) {
    const RowDef *r = rowDef(page, row);
    if (!r) return 0;
    if (r->kind != PWROW_OPT) return 1;
    int opt = portWatchRowOpt(page, row);
    return opt >= 0 && portOptAvailable(opt);
}

// Hints are the one kind the cursor cannot rest on.
int portWatchRowSelectable(int page, int row) { return portWatchRowKind(page, row) == PWROW_HINT ? 0 : 1; }

int portWatchRowLocked(int page, int row) {
    const RowDef *r = rowDef(page, row);
    if (!r || r->kind != PWROW_OPT || !r->key) return 0;
    // Locked while Classic Mode is on and owns the option. Stepping, setting, opening the list and
    // committing a candidate each check this first.
    return classicOn() && portClassicOwns(r->key);
}

int portWatchParentPage(int page) {
    switch (page) {
    case PORTWATCH_DISPLAY:
    case PORTWATCH_GAMEPLAY:
    case PORTWATCH_CONTROLLER:
        return PORTWATCH_GENERAL;
    case PORTWATCH_HUD:
    case PORTWATCH_PORTOPTS:
    case PORTWATCH_GENSETTINGS:
        return PORTWATCH_GAMEPLAY;
    case PORTWATCH_VIDEO:
    case PORTWATCH_AUDIO:
    case PORTWATCH_GRAPHICS:
        return PORTWATCH_DISPLAY;
    case PORTWATCH_CONTROLLER_MORE:
    case PORTWATCH_CTLGENERAL:
    case PORTWATCH_BINDS:
        return PORTWATCH_CONTROLLER;
    default:
        // The General page is its own parent, so going up repeatedly comes to rest there.
        return PORTWATCH_GENERAL;
    }
}

// Entering the Video page with Classic Mode on puts the settings Classic Mode
// owns back to their classic values (they may have been changed elsewhere).
void portWatchPageEntered(int page) {
    if (page != PORTWATCH_VIDEO || !classicOn()) return;
    int n = portClassicCount();
    int saved[7] = {};
    // With nothing saved yet, the present values are recorded before the loop below overwrites
    // them; afterwards they could no longer be told.
    if (portVideoClassicSavedGet(saved) == 0) {
        for (int k = 0; k < n && k < 7; k++) {
            int opt = portOptFind(portClassicKey(k));
            // An option that is missing or unavailable is recorded as 0, which keeps the positions
            // in line with portClassicKey.
            saved[k] = (opt >= 0 && portOptAvailable(opt)) ? portOptGet(opt) : 0;
        }
        portVideoClassicSavedSet(saved);
    }
    bool changed = false;
    for (int k = 0; k < n; k++) {
        if (!portClassicPartOn(k)) continue;
        int opt = portOptFind(portClassicKey(k));
        // Options already at their classic value are skipped, so an entry that finds everything in
        // place writes nothing.
        if (opt < 0 || !portOptAvailable(opt) || portOptGet(opt) == portClassicVal(k)) continue;
        portOptSetValueQuiet(opt, portClassicVal(k));
        changed = true;
    }
    // The values are set quietly above and saved once here, and only if one of them changed.
    if (changed) portOptSave();
}

// --- Device ------------------------------------------------------------------------------------------

int portWatchDevice(void) { return sDevice; }

void portWatchDeviceSet(int dev) {
    // Choosing the device already in use changes nothing, which avoids a rebuild that would also
    // disarm the reset row.
    if (dev < 0 || dev >= portInputDeviceCount() || dev == sDevice) return;
    sDevice = dev;
    sDynDirty = true;
}

void portWatchDeviceStep(int dir) {
    int n = portInputDeviceCount();
    if (dir == 0 || n <= 0) return;
    // Wraps at both ends: with three devices, left from 0 gives (-1 + 3) % 3 = 2.
    int next = ((sDevice + (dir > 0 ? 1 : -1)) % n + n) % n;
    // With a single device the step leads back to itself and nothing is rebuilt.
    if (next == sDevice) return;
    sDevice = next;
    sDynDirty = true;
}

// Falls back to the keyboard and mouse when the chosen number no longer exists because fewer
// devices are present.
void portWatchDeviceValidate(void) {
    if (sDevice != 0 && sDevice >= portInputDeviceCount()) {
        sDevice = 0;
        sDynDirty = true;
    }
}

// Device 0 is the keyboard and mouse and is included in the count, so 1 means there is no
// controller.
int portWatchDeviceNoneConnected(void) { return portInputDeviceCount() <= 1; }

int portWatchDeviceIsRaphnet(int dev) { return portInputDeviceIsRaphnet(dev); }

const char *portWatchDeviceText(void) {
    if (portWatchDeviceNoneConnected()) return "Connect a Controller\n";
    const char *l = portInputDeviceLabel(sDevice);
    return l ? l : "\n";
}

// --- Bind tables for the overlay ------------------------------------------------------------------------

int portBindCount(int dev) { return bindTableFor(dev).count; }

const char *portBindLabel(int dev, int i) {
    const BindTable &t = bindTableFor(dev);
    return (i >= 0 && i < t.count) ? t.rows[i].label : "\n";
}

// Says nothing about a running capture, unlike the watch's value text. The buffer comes from the
// shared ring and is reused after eight more value texts.
const char *portBindValueText(int dev, int i) {
    char *b = valueBuf();
    bindText(dev, i, b, 64);
    return b;
}

int portBindModeIsP64(int dev) { return isPadDevice(dev) && portInputDeviceModeIsP64(dev); }

int portBindModeCanP64(int dev) { return isPadDevice(dev); }

void portBindModeToggle(int dev) {
    // Only devices 1 to 7 have the two modes; for others the toggle does nothing.
    if (!isPadDevice(dev)) return;
    portInputDeviceModeSet(dev, !portInputDeviceModeIsP64(dev));
    // The two modes have different bind tables, so the rows have to be built again.
    sDynDirty = true;
}

// --- Presets -----------------------------------------------------------------------------------------------

namespace {
struct Preset {
    // One option of the presets with its two values: console is used by preset 1, modern by preset
    // 2.
    const char *key;
    int console, modern;
};
// high_lod and hfov_wide hold the same value in both presets. They do not tell the two apart, but
// another value in either makes the result custom.
const Preset kPresets[] = {{"low_res", 240, 0},  {"p64_aa", 1, 0},      {"filtering", 1, 2},
                           {"anisotropy", 0, 16}, {"filter_2d", 1, 0},  {"high_lod", 1, 1},
                           {"hfov_wide", 90, 90}, {"maxfps", 60, 120}};
}  // namespace

void portWatchPresetApply(int which) {
    if (which != 1 && which != 2) return;
    bool any = false;
    for (const Preset &p : kPresets) {
        int opt = portOptFind(p.key);
        // An option that does not exist is passed over and the rest of the preset still applies.
        if (opt < 0) continue;
        portOptSetValueQuiet(opt, which == 1 ? p.console : p.modern);
        any = true;
    }
    // One save covers the whole preset, after the quiet changes.
    if (any) portOptSave();
}

// Compares the live options with each preset in turn and returns the first full match, or 0 for a
// custom mix. Changing maxfps from 60 to another value while preset 1 is active is enough to give
// 0.
int portWatchPresetActive(void) {
    for (int which = 1; which <= 2; which++) {
        bool all = true;
        for (const Preset &p : kPresets) {
            int opt = portOptFind(p.key);
            // Options that cannot be used here are left out of the comparison, so they do not
            // prevent a match. If none could be compared, preset 1 would be reported.
            if (opt < 0 || !portOptAvailable(opt)) continue;
            if (portOptGet(opt) != (which == 1 ? p.console : p.modern)) {
                all = false;
                break;
            }
        }
        if (all) return which;
    }
    return 0;
}

void watchPagesTestPresetRow(int on) { sTestPresetRow = on != 0; }

void watchPagesTestReset(void) {
    sTestPresetRow = false;
    sDevice = 0;
    sDynDirty = true;
    sDynPage = -1;
    // Marks the bind tables as not built, so each is filled afresh on its next use.
    for (BindTable &t : sTables) t.built = false;
}
