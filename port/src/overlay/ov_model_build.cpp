// Building the data model: the match sheet, the settings rows (resolution,
// the options by section, the cheats), quick rows, weapons, devices and
// bindings, layouts, profiles, saved matches and characters, each list cut
// at its field's limit.
#include "overlay/ov_model_internal.h"
#include "game/menu/mpweapons.h"
#include "port_input.h"
#include "port_input_settings.h"
#include "port_net.h"
#include "port_profiles.h"
#include "port_settings.h"
#include "port_watch.h"

#include <stdio.h>
#include <string.h>

// Local multiplayer can start now (the online entry pages answer).
int portMpEntryLocalAvailable(void);

// Indexed by the section number in sSetRows and in PortMpOvRow.section, so inserting or reordering
// a name moves every row filed under the later numbers. resolutionRow files itself under 0 and
// cheatRows under 4 by plain number, not by name.
const char *const ovSetCategory[7] = {"DISPLAY", "GRAPHICS", "AUDIO", "CONTROLS", "GAMEPLAY", "HUD", "UPDATES"};

// One settings option: section indexes ovSetCategory, and key is what portOptFind looks up.
struct SetRow {
    int section;
    const char *key;
};
// The table's order is the order of the rows in the record. An option that is not found or not
// available at build time is left out, so a row's position can shift from one build to the next;
// the key is what identifies it.
static const SetRow sSetRows[] = {
    {0, "fullscreen"}, {0, "widescreen"}, {0, "vsync"}, {0, "maxfps"}, {0, "hfov_wide"}, {0, "weapon_fov"},
    {0, "low_res"},
    {1, "filtering"}, {1, "anisotropy"}, {1, "msaa"}, {1, "mipmaps"}, {1, "filter_2d"}, {1, "high_lod"},
    {1, "p64_aa"}, {1, "classic_res"}, {1, "classic_filter"}, {1, "classic_aniso"}, {1, "classic_pacing"},
    {1, "classic_msaa"}, {1, "classic_mipmaps"}, {1, "classic_filter2d"}, {1, "classic_pillars"},
    {1, "classic_hitches"}, {1, "classic_p64aa"}, {1, "classic_composite"},
    {2, "music_volume"}, {2, "sfx_volume"}, {2, "stereo_pan"}, {2, "mute_unfocused"},
    {3, "overlay_pad"}, {3, "mouse"}, {3, "smart_mouse_lock"}, {3, "p1_hybrid"}, {3, "mouse_sens_x"},
    {3, "mouse_sens_y"}, {3, "mouse_sens_aim"}, {3, "deadzone"}, {3, "deadzone_look"}, {3, "trigger_threshold"},
    {3, "stick_scale"}, {3, "rumble"}, {3, "detonate_use_reload"}, {3, "shoot_next_prev"}, {3, "no_aim_crouch"},
    {3, "background_input"},
    {4, "aim_lock"}, {4, "scope_steady"}, {4, "head_roll"}, {4, "fix_shootthrough"}, {4, "distance_fading"},
    {4, "true_enemy_rockets"}, {4, "unlimited_explosions"}, {4, "fast_pause"}, {4, "mouse_auto_aim"},
    {4, "random_blood"}, {4, "unlock_all"}, {4, "setting_help"},
    {5, "always_crosshair"}, {5, "mission_timer"}, {5, "pause_pillars"}, {5, "hud_wide"}, {5, "health_wide"},
    {5, "hud_scale"}, {5, "show_fps"}, {5, "armor_hud"}, {5, "watch_static"},
    {6, "update_alpha"},
};
// Adding or removing a row means changing this number too. With the resolution row in front, at
// most 68 of the 80 places are used, which leaves at least 12 for the cheats.
static_assert(sizeof sSetRows / sizeof sSetRows[0] == 67, "the settings rows");

// Six keys for the eight places of OV_MODEL_QUICK. Unlike the settings rows they carry neither a
// section of their own nor a help text.
static const char *const sQuickRows[] = {"auto_aim", "aim_control", "look_updown", "look_ahead",
                                         "sight_on_screen", "ammo_on_screen"};

// Copies at most cap - 1 bytes, stopping at the first line break.
static void copyLine(char *dst, size_t cap, const char *src) {
    // Bytes to copy; stays 0 for a null src. The test on n + 1 keeps one byte for the terminator:
    // with cap 24, a 30-byte name gives 23 bytes and a zero. cap must be at least 1, because the
    // terminator is written in any case.
    size_t n = 0;
    if (src)
        while (src[n] && src[n] != '\n' && src[n] != '\r' && n + 1 < cap) n++;
    // A null or empty src copies nothing and the field becomes the empty string.
    if (n) memcpy(dst, src, n);
    dst[n] = 0;
}

static void copyText(char *dst, size_t cap, const char *src) {
    // Line breaks are kept here, unlike in copyLine. A null src gives the empty string, and
    // snprintf terminates a text it has to cut.
    snprintf(dst, cap, "%s", src ? src : "");
}

// prefix and then src up to its first line break, cut to the field.
static void prefixed(char *dst, size_t cap, const char *prefix, const char *src) {
    // "Cheat: " is 7 bytes, so a 40-byte field would leave 33 for copyLine: 32 bytes of src and
    // the terminator. A prefix that fills the field is cut to cap - 1, and copyLine then gets a
    // cap of 1 and writes just the zero.
    size_t n = strlen(prefix);
    if (n >= cap) n = cap - 1;
    memcpy(dst, prefix, n);
    copyLine(dst + n, cap - n, src);
}

// Shared by the settings rows and the quick rows. help is null for a quick row, which has no help
// array to write to; otherwise it must hold OV_MODEL_HELP bytes.
static void optRow(PortMpOvRow *r, int opt, const char *key, int section, char *help) {
    memset(r, 0, sizeof *r);
    copyText(r->key, sizeof r->key, key);
    prefixed(r->label, sizeof r->label, strncmp(key, "classic_", 8) == 0 ? "Classic: " : "", portOptLabel(opt));
    copyLine(r->value, sizeof r->value, portOptValueText(opt));
    r->section = section;
    // -1 means no choice is marked. It stays that way for an option with more values than a row
    // can list.
    r->cur = -1;
    // While p64_aa is on, the options portClassicOwns names are locked. p64_aa itself is left out
    // of the test, so its own row stays unlocked and can switch the mode off again.
    if (strcmp(key, "p64_aa") != 0) {
        int classic = portOptFind("p64_aa");
        r->locked = classic >= 0 && portOptGet(classic) && portClassicOwns(key);
    }
    int n = portOptValueCount(opt);
    // Too many values for the choice array: count -1 marks the row as one without a list, and the
    // current setting is readable from value alone.
    if (n > MPOV_CHOICES) {
        r->count = -1;
    } else {
        for (int k = 0; k < n; k++) {
            // An option's value is its position in the list, unlike the resolution row, whose
            // values can start above 0.
            r->values[k] = k;
            copyLine(r->choice[k], sizeof r->choice[k], portOptValueTextAt(opt, k));
        }
        r->count = n < 0 ? 0 : n;
        r->cur = portOptValueIndex(opt);
    }
    if (help) {
        const char *h = portOptHelp(key);
        snprintf(help, OV_MODEL_HELP, "%s", h ? h : "");
    }
}

// Runs first on an empty record, so it takes place 0 without checking the limit. It relies on the
// zeroing in ovModelBuild: count is raised from 0 here and never set.
static void resolutionRow(OvModel *m) {
    PortMpOvRow *r = &m->set[m->setCount];
    char *help = m->help[m->setCount];
    m->setCount++;
    copyText(r->key, sizeof r->key, "resolution");
    copyText(r->label, sizeof r->label, "Resolution");
    r->section = 0;
    r->cur = -1;
    int n = portVideoResCount(), c = portVideoResCurrent();
    // The list may hold more modes than a row can, so it starts up to 12 before the current one,
    // but no later than 24 from the end. With 40 modes and number 20 current, the smaller of 8 and
    // 16 gives 8; with number 35 current, the smaller of 23 and 16 gives 16. Short lists start at
    // 0.
    int first = c - 12 < n - 24 ? c - 12 : n - 24;
    if (first < 0) first = 0;
    for (int i = first; i < n && r->count < MPOV_CHOICES; i++) {
        int w = 0, h = 0;
        portVideoResGet(i, &w, &h);
        // cur is the position within the row, while values holds the mode's number in the full
        // list. Starting at 8, mode 20 is position 12 with value 20.
        if (i == c) r->cur = r->count;
        r->values[r->count] = i;
        snprintf(r->choice[r->count], sizeof r->choice[0], "%dx%d", w, h);
        r->count++;
    }
    // A current size that matches no listed mode leaves cur at -1 and reads "Custom".
    copyLine(r->value, sizeof r->value, r->cur >= 0 ? r->choice[r->cur] : "Custom");
    int fixed = portVideoResLocked();
    // An empty mode list locks the row too, but keeps the ordinary help text, since fixed is still
    // 0.
    r->locked = fixed || n == 0;
    copyText(help, OV_MODEL_HELP,
             fixed ? "Borderless fullscreen shows the display's own resolution. Pick Windowed or Exclusive to "
                     "choose one."
                   : "The window's size, or the display mode in exclusive fullscreen.");
}

static void cheatRows(OvModel *m, int inStage) {
    // One answer for all the cheat rows: they are locked together during a mission or in a lobby,
    // and the help text then says why.
    int locked = inStage || portNetInLobby();
    // Cheats take whatever room the resolution and the options left, and those that do not fit are
    // dropped.
    for (int k = 0; k < portMpOvCheatCount() && m->setCount < OV_MODEL_SET; k++) {
        PortMpOvRow *r = &m->set[m->setCount];
        char *help = m->help[m->setCount];
        m->setCount++;
        // The number in the key is the cheat's index as portMpOvCheatName and portMpOvCheatOn take
        // it.
        snprintf(r->key, sizeof r->key, "cheat%d", k);
        prefixed(r->label, sizeof r->label, "Cheat: ", portMpOvCheatName(k));
        r->section = 4;
        r->count = 2;
        r->values[0] = 0;
        r->values[1] = 1;
        copyText(r->choice[0], sizeof r->choice[0], "Off");
        copyText(r->choice[1], sizeof r->choice[1], "On");
        r->cur = portMpOvCheatOn(k) ? 1 : 0;
        copyLine(r->value, sizeof r->value, r->choice[r->cur]);
        r->locked = locked;
        copyText(help, OV_MODEL_HELP,
                 locked ? "Set outside a mission and outside an online room, as on Vorl's cheat screen."
                        : "Takes effect when the next mission starts. A mission played with a cheat on is not "
                          "recorded.");
    }
}

static void weapons(OvModel *m) {
    // The record shows the editor's eight items, which may differ from the set in use. The editor
    // is filled from that set once, and later builds leave it alone until wsetFilled is cleared.
    if (!gOvModel.wsetFilled) ovModelFillEditor();
    memcpy(m->wsetItems, gOvModel.wset, sizeof m->wsetItems);
    m->wsetCustom = portMpWeaponIsCustom();
    int n = portMpWeaponCatalogCount();
    for (int i = 0; i < n && m->weaponCount < OV_MODEL_WEAPONS; i++) {
        int item = portMpWeaponCatalogItem(i);
        m->weapons[m->weaponCount].item = item;
        copyLine(m->weapons[m->weaponCount].name, sizeof m->weapons[0].name, portMpOvWeaponName(item));
        m->weaponCount++;
    }
    n = portWsetCount();
    for (int i = 0; i < n && m->savedCount < OV_MODEL_SAVED; i++)
        copyText(m->saved[m->savedCount++], sizeof m->saved[0], portWsetName(i));
    copyText(m->savedCurrent, sizeof m->savedCurrent, portWsetCurrent());
}

static void devices(OvModel *m) {
    int n = portInputDeviceCount();
    m->devCount = n < OV_MODEL_DEVS ? (n < 0 ? 0 : n) : OV_MODEL_DEVS;
    // The device being shown may have been unplugged. The correction is written to the shared
    // state, not just to this record, so later builds stay on device 0 as well.
    if (gOvModel.bindDev >= m->devCount) gOvModel.bindDev = 0;
    int dev = m->bindDev = gOvModel.bindDev;
    for (int i = 0; i < m->devCount; i++) copyLine(m->devNames[i], sizeof m->devNames[0], portInputDeviceLabel(i));
    // A raphnet device is not offered the mode switch even where portBindModeCanP64 would allow
    // it.
    m->bindCanMode = portBindModeCanP64(dev) && !portInputDeviceIsRaphnet(dev);
    m->bindP64 = portBindModeIsP64(dev);
    m->bindCapRow = -1;
    n = portBindCount(dev);
    for (int i = 0; i < n && m->bindCount < OV_MODEL_BINDS; i++) {
        copyLine(m->binds[i].label, sizeof m->binds[0].label, portBindLabel(dev, i));
        copyLine(m->binds[i].value, sizeof m->binds[0].value, portBindValueText(dev, i));
        // Stays -1 unless a capture is running and its row is among those that fit the record.
        if (portBindCaptureActive() && portBindCapturingRow(i)) m->bindCapRow = i;
        m->bindCount++;
    }
    m->layoutInUse = -1;
    // Device 0 has no layouts: the list stays empty and layoutInUse keeps the -1 set above.
    if (dev == 0) return;
    int slot = portInputDeviceSlot(dev);
    n = portInputLayoutCount();
    for (int i = 0; i < n && m->layoutCount < OV_MODEL_LAYOUTS; i++) {
        copyLine(m->layouts[i].name, sizeof m->layouts[0].name, portInputLayoutName(i));
        m->layouts[i].user = portInputLayoutIsUser(i);
        m->layouts[i].fits = portInputLayoutFitsSlot(slot, i);
        m->layoutCount++;
    }
    m->layoutInUse = portInputLayoutInUse(dev);
}

static void profiles(OvModel *m) {
    // Set before the active profile is read, which belongs to this seat.
    m->profSeat = ovModelProfSeat();
    m->profSeatFixed = portNetInLobby();
    copyText(m->profActive, sizeof m->profActive, portProfileActive(m->profSeat));
    int n = portProfileCount();
    for (int i = 0; i < n && m->profCount < OV_MODEL_PROFILES; i++) {
        const char *name = portProfileName(i);
        copyText(m->profiles[m->profCount].name, sizeof m->profiles[0].name, name);
        // A missing name becomes an empty text with seat -1, without asking for its seat.
        m->profiles[m->profCount].seat = name ? portProfileSeatOf(name) : -1;
        m->profCount++;
    }
}

void ovModelBuild(OvModel *m, int inStage, int inFrontMenus) {
    // The helpers count up from the zeros left here, and a field they skip reads as 0 or as the
    // empty string. Building without it would append to old lists.
    memset(m, 0, sizeof *m);
    int inLobby = portNetInLobby(), net = portNetMatchActive();

    // 1. The match sheet.
    m->gameCount = portMpOvDescribe(m->game, OV_MODEL_GAME, inLobby);
    if (m->gameCount < 0) m->gameCount = 0;
    m->canAbort = inStage;
    // The order decides which reason is shown: a mission comes before a net match, and both before
    // the lobby rule. onlineMatch is set only inside a stage, and gameEditable only when no reason
    // applies.
    if (inStage) {
        m->onlineMatch = net;
        copyText(m->gameWhy, sizeof m->gameWhy, "A MISSION IS UNDER WAY");
    } else if (net) {
        copyText(m->gameWhy, sizeof m->gameWhy, "A MISSION IS UNDER WAY");
    } else if (inLobby && !portNetIsHost()) {
        copyText(m->gameWhy, sizeof m->gameWhy, "THE HOST SETS THE MATCH");
    } else {
        m->gameEditable = 1;
    }

    // 2-4. Settings rows: resolution, options, cheats.
    resolutionRow(m);
    for (const SetRow &s : sSetRows) {
        if (m->setCount >= OV_MODEL_SET) break;
        int opt = portOptFind(s.key);
        // A skipped option takes no place, so the rows stay without gaps.
        if (opt < 0 || !portOptAvailable(opt)) continue;
        optRow(&m->set[m->setCount], opt, s.key, s.section, m->help[m->setCount]);
        m->setCount++;
    }
    cheatRows(m, inStage);

    // 5. Quick rows.
    for (const char *key : sQuickRows) {
        if (m->quickCount >= OV_MODEL_QUICK) break;
        int opt = portOptFind(key);
        if (opt < 0 || !portOptAvailable(opt)) continue;
        optRow(&m->quick[m->quickCount++], opt, key, 0, nullptr);
    }

    // 6-8. Weapons, devices and bindings, layouts.
    weapons(m);
    devices(m);

    // 9-11. The resolution question, profiles, saved matches.
    m->resAsk = gOvModel.resPrev >= 0;
    profiles(m);
    int n = portMpSetCount();
    for (int i = 0; i < n && m->matchCount < OV_MODEL_MATCHES; i++)
        copyText(m->matches[m->matchCount++], sizeof m->matches[0], portMpSetName(i));
    copyText(m->matchCurrent, sizeof m->matchCurrent, portMpSetCurrent());

    // 12. This player.
    m->slot = ovModelOwnSlot();
    m->playerChar = portMpOvPlayerChar(m->slot);
    m->localAvailable = portMpEntryLocalAvailable();
    m->frontMenus = inFrontMenus;

    // 13. Characters.
    n = portMpOvCharCount();
    for (int i = 0; i < n && m->charCount < OV_MODEL_CHARS; i++) {
        int c = portMpOvCharAt(i);
        // Indexing by i is the same as by charCount, since no character is skipped; a filter added
        // to this loop would have to switch to charCount.
        m->chars[i].c = c;
        m->chars[i].photo = portMpOvCharPhoto(c);
        copyLine(m->chars[i].name, sizeof m->chars[0].name, portMpOvCharName(c));
        m->charCount++;
    }
}
