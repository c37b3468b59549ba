// Player 1's device settings: [input] holds the settings of one device,
// named by p1_settings_for. When another device becomes player 1, the
// current settings are written to the old device's record and the new
// device's record is loaded into [input]. Main thread only, once per
// controller read; the work runs only when slot 0's device changes.
#include "pad_internal.h"
#include "input_internal.h"
#include "port_console.h"
#include "port_env.h"
#include "port_file.h"
#include "port_input_settings.h"
#include "port_paths.h"
#include "port_settings.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

// Swaps player 1's settings when the device in slot 0 changes. inputP1DeviceSettingsCheck turns
// the device into an id and compares it with g_PadOpt.p1SettingsFor; on a difference it has
// devRecSave write the live values as key=value text, then inputDevRecLoad applies the new record,
// and last it stores the new id. The save must come first, because loading overwrites the values
// it reads. Records use short pad keys, and the loader puts pad1_ in front of them.
static const char *const kSharedKeys[] = {"look_updown", "auto_aim", "deadzone", "deadzone_look", "trigger_threshold",
                                          "stick_scale"};
static const char *const kPadKeys[] = {"swap_sticks", "gadget_switch", "rumble", "calib", "lr_classic"};

static void setKey(const char *key, const char *value) { portVideoIniSetKey(key, value); }

// The record of the device whose settings [input] holds, from the current
// values; 1 when written.
static int devRecSave(const char *id) {
    const char *rel = inputDevRecPath(id);
    if (!rel) return 0;
    bool isPad = strcmp(id, "kbm") != 0, isRaphnet = strncmp(id, "raphnet", 7) == 0;
    char *text = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&text, &len);
    if (!f) return 0;
    portInputDevRecHeader(f, id);
    fputs("[shared]\n", f);
    for (int w = 0; w < 2; w++) {
        // A negative value is not written, so a later load finds no such key and leaves that
        // setting as it is.
        int v = portPlayerOptCfg(w);
        if (v >= 0) fprintf(f, "%s=%d\n", kSharedKeys[w], v);
    }
    fprintf(f, "deadzone=%d\ndeadzone_look=%d\ntrigger_threshold=%d\nstick_scale=%g\n", g_PadOpt.deadzone,
            g_PadOpt.deadzoneLook, g_PadOpt.triggerThreshold, (double)g_PadOpt.stickScale);
    if (isPad) {
        // The digit after the seven letters picks the adapter's style: raphnet2 reads
        // s_RaphnetStyle[2].
        int style = isRaphnet ? s_RaphnetStyle[id[7] - '0'] : s_PadStyle[0];
        fprintf(f, "[pad]\nstyle=%s\nswap_sticks=%d\ngadget_switch=%d\nrumble=%d\ncalib=", portInputStyleName(style),
                g_PadOpt.swapSticks[0], g_PadOpt.gadgetSwitch[0], g_PadOpt.slotRumble[0]);
        // Sixteen numbers fill eight pairs, so i = 5 is calib[0][2][1]. Without a calibration the
        // value stays empty, and loading it sets pad1_calib to empty.
        for (int i = 0; g_PadOpt.calibSet[0] && i < 16; i++)
            fprintf(f, "%s%d", i ? "," : "", g_PadOpt.calib[0][i / 2][i % 2]);
        fprintf(f, "\nlr_classic=%d\n", g_PadOpt.lrClassic[0]);
    }
    if (isPad && !isRaphnet) {
        int mode = g_PadOpt.inputMode[0];
        fprintf(f, "inputmode=%s\nlayout=%s\nlayout_user=%d\np64tag=%d\nbinds=%s\n",
                mode == PAD_MODE_PORT ? "port" : mode == PAD_MODE_P64 ? "p64" : "auto", s_PadLayoutWant[0],
                s_PadLayoutUser[0], s_PadIsP64[0] ? 1 : 0, s_PadMapCustom[0] ? "custom" : "seeded");
        for (int e = 0; s_PadMapCustom[0] && e < PAD_MAP_ENTRIES; e++) {
            char tok[PAD_TOKEN_MAX];
            fprintf(f, "bind_%s=", sPadMapNames[e]);
            if (s_PadMap[0][e].kind) inputMapTokenText(&s_PadMap[0][e], tok, sizeof tok);
            // The first token or a dash always opens the list, so an entry with only an alternate
            // reads as a dash, a comma and that token.
            fputs(s_PadMap[0][e].kind ? tok : "-", f);
            for (const PadMapEntry &alt : s_PadMapAlt[0][e]) {
                if (!alt.kind) continue;
                inputMapTokenText(&alt, tok, sizeof tok);
                fprintf(f, ",%s", tok);
            }
            fputc('\n', f);
        }
    }
    if (!isPad) portVideoKbmBindsAppend(f);
    // fclose completes text and len; before it they may lack buffered output. The buffer then
    // belongs to this function, which frees it after the write.
    fclose(f);
    inputDevRecEnsureDir();
    const char *path = portRootPath(rel);
    PortFileResult r = portFileWriteWhole(path, text, len);
    free(text);
    if (r != PORT_FILE_WRITTEN && r != PORT_FILE_WRITTEN_IN_PLACE) {
        portConLogf("qv: devices: cannot write %s\n", path);
        return 0;
    }
    portConLogf("qv: devices: saved player 1's settings as %s\n", id);
    return 1;
}

int inputDevRecLoad(int slot, const char *id, int isPad) {
    if (slot != 0) return 0;
    bool raph = s_PadRaphnet[0] != 0;
    if (isPad) {
        // These pad settings go back to their defaults before the record is read, so a missing
        // key, or a missing record, cannot leave the previous pad's value in place.
        s_PadStyle[0] = -1;
        const char *defaults[][2] = {{"pad1_swap_sticks", "0"}, {"pad1_gadget_switch", "0"}, {"pad1_rumble", "1"},
                                     {"pad1_calib", ""},        {"pad1_lr_classic", "0"}};
        for (auto &d : defaults) setKey(d[0], d[1]);
        if (!raph) setKey("pad1_inputmode", "auto");
    }
    const char *rel = inputDevRecPath(id);
    FILE *f = rel ? fopen(portRootPath(rel), "r") : nullptr;
    static char binds[PAD_MAP_ENTRIES][PAD_LIST_MAX];
    char layout[PAD_LAYOUT_NAME_MAX] = "";
    int layoutUser = -1, p64tag = 0;
    bool custom = false;
    // The array is static, so it still holds the last record's lists; without this they would pass
    // into the new map.
    memset(binds, 0, sizeof binds);
    if (f) {
        portFileSkipBom(f);
        char line[512];
        while (fgets(line, sizeof line, f)) {
            line[strcspn(line, "\r\n")] = '\0';
            char *eq = strchr(line, '=');
            // Section lines are skipped like comments: keys are matched by name alone, whichever
            // section they stand in.
            if (line[0] == ';' || line[0] == '[' || !eq) continue;
            *eq = '\0';
            const char *key = line, *val = eq + 1;
            bool done = false;
            for (const char *k : kSharedKeys)
                if (strcmp(key, k) == 0) {
                    if (val[0]) setKey(key, val);
                    done = true;
                }
            if (done || !isPad) continue;
            char full[40];
            for (const char *k : kPadKeys)
                if (strcmp(key, k) == 0) {
                    snprintf(full, sizeof full, "pad1_%s", k);
                    setKey(full, val);
                    done = true;
                }
            if (done) continue;
            if (strcmp(key, "style") == 0) s_PadStyle[0] = portInputStyleCode(val);
            else if (strcmp(key, "inputmode") == 0 && !raph) setKey("pad1_inputmode", val);
            else if (strcmp(key, "layout") == 0) snprintf(layout, sizeof layout, "%s", val);
            else if (strcmp(key, "layout_user") == 0) layoutUser = atoi(val);
            else if (strcmp(key, "p64tag") == 0) p64tag = atoi(val) != 0;
            else if (strcmp(key, "binds") == 0) custom = strcmp(val, "custom") == 0;
            else if (strncmp(key, "bind_", 5) == 0 && inputMapEntryIndex(key + 5) >= 0)
                snprintf(binds[inputMapEntryIndex(key + 5)], PAD_LIST_MAX, "%s", val);
        }
        fclose(f);
    } else {
        // With no record, auto_aim is 1 for a pad or a touch player and 0 otherwise. A keyboard
        // player keeps the other shared settings and stops here; a pad goes on, so the empty
        // layout is applied too.
        setKey("auto_aim", (isPad || portTouchIsPlayer()) ? "1" : "0");
        if (!isPad) return 0;
    }
    if (isPad && !raph) {
        // Compared before the new layout keys are set, so this measures against the previous
        // device. Only a change, or a custom map left over, makes the seeded case below build the
        // map again.
        bool layoutSame = strcmp(layout, s_PadLayoutWant[0]) == 0 && layoutUser == s_PadLayoutUser[0];
        setKey("pad1_layout", layout);
        char user[16] = "";
        if (layoutUser >= 0) snprintf(user, sizeof user, "%d", layoutUser);
        setKey("pad1_layout_user", user);
        if (custom) {
            const char *lists[PAD_MAP_ENTRIES];
            for (int e = 0; e < PAD_MAP_ENTRIES; e++) lists[e] = binds[e];
            inputPadWriteVals(0, lists);
            // The saved tag holds only when no layout is named; a named one decides it by its own
            // isP64, or 0 if the layout is not found.
            s_PadIsP64[0] = p64tag;
            if (layout[0]) {
                int li = inputLayoutWantIndex(0);
                s_PadIsP64[0] = li >= 0 ? s_Layouts[li].isP64 : 0;
            }
        } else if (s_PadMapCustom[0] || !layoutSame) {
            s_PadIsP64[0] = 0;
            s_PadMapCustom[0] = 0;
            portInputPadSeedMap(portInputSlotDevice(0));
        }
    }
    if (isPad) {
        // A joystick open without a game controller counts as raw, like the adapter. A calibration
        // wins over both raw and scaled.
        bool rawClass = raph || (s_Joys[0] && !s_Pads[0]);
        bool cal = g_PadOpt.calibSet[0];
        const char *mode = cal ? "calibrated" : rawClass ? "raw 1:1" : "scaled";
        const char *why = cal ? "padN_calib present" : rawClass ? "raphnet-class adapter" : "generic controller";
        s_PadStickMode[0] = cal ? PAD_STICK_CALIBRATED : rawClass ? PAD_STICK_RAW : PAD_STICK_SCALED;
        portConLogf("qv: input: player %d stick mode = %s (%s)\n", 1, mode, why);
    }
    return f != nullptr;
}

// Slot 0's device at the last check; impossible values until the first.
static SDL_JoystickID sLastInst = -2;
static int sLastRaph = -1;

void inputP1DeviceSettingsCheck(void) {
    // -1 means no device, which differs from the starting -2, so the first check runs in full even
    // with an empty slot.
    SDL_JoystickID inst = (s_Pads[0] || s_Joys[0]) ? s_PadInstance[0] : -1;
    if (inst == sLastInst && s_PadRaphnet[0] == sLastRaph) return;
    sLastInst = inst;
    sLastRaph = s_PadRaphnet[0];
    char id[40];
    const char *name;
    bool isPad = true;
    if (s_PadRaphnet[0]) {
        snprintf(id, sizeof id, "raphnet%d", s_PadRaphnet[0] - 1);
        name = portRaphnetName();
    } else if (SDL_Joystick *j = inputSlotJoystick(0)) {
        SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(j), id, sizeof id);
        name = s_Pads[0] ? SDL_GameControllerName(s_Pads[0]) : SDL_JoystickName(j);
    } else {
        snprintf(id, sizeof id, "kbm");
        name = "keyboard and mouse";
        isPad = false;
    }
    if (!name) name = "?";
    const char *was = g_PadOpt.p1SettingsFor;
    if (strcasecmp(id, was) == 0) return;
    // No device owns the settings yet. A fresh install gives them to whatever is in use; otherwise
    // only a pad claims them, and a keyboard leaves the owner empty so that the first pad can
    // still take them over.
    if (!was[0]) {
        if (portVideoIniFresh()) {
            setKey("auto_aim", (isPad || portTouchIsPlayer()) ? "1" : "0");
            setKey("p1_settings_for", id);
            portConLogf("qv: devices: fresh install, player 1 starts as %s ('%s')\n", id, name);
        } else if (isPad) {
            portConLogf("qv: devices: player 1's settings in qvmp.ini are taken as %s's ('%s')\n", id, name);
            setKey("p1_settings_for", id);
        }
        return;
    }
    // With either variable set the old record is not written, but the new one is still loaded.
    if (!portEnvGet("QV_WINDOW") && !portEnvGet("QV_NOINISAVE")) {
        char old[PAD_PIN_MAX];
        snprintf(old, sizeof old, "%s", was);
        devRecSave(old);
    }
    int had = inputDevRecLoad(0, id, isPad);
    setKey("p1_settings_for", id);
    portConLogf("qv: devices: player 1 is now %s ('%s') - %s\n", id, name,
                had ? "its saved settings loaded" : isPad ? "first time seen, defaults" : "shared settings kept");
}

void inputP1DeviceCheckTestReset(void) {
    sLastInst = -2;
    sLastRaph = -1;
}
