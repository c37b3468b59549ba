// Every key of qvmp.ini, one table row each: a file holding just that key
// with a value other than its default is loaded, the loader must take the
// key (no "unknown control" line), and the value must read back through the
// getters the option registry uses (portVideoOptionGet, portInputOptionGet,
// portJoyPortOptionGet) and, for a registry row, through portOptGet too.
// Keys no by-key getter answers are read through the state they set.
#include "settings_fixture.h"

#include <limits.h>
#include <string.h>

#include <string>

namespace {

// The key is taken by its setter but nothing reads it back as a number.
constexpr int kTakenOnly = INT_MIN;

// One test case. If read is set, it gives the value to compare with want. Otherwise the by-key
// getters are asked, and when want is kTakenOnly they must refuse the key.
struct KeyRow {
    const char *key;
    // The text exactly as it stands in the file. It differs from the default, because a key that
    // was silently ignored would otherwise still read back as expected.
    const char *value;
    int want;                  // what the value reads back as, or kTakenOnly
    int (*read)(void);         // the reader for a key no by-key getter answers
};

// Asks the three getters in turn and stops at the first that knows the key, which then fills out.
// Returns 0 if none does, so a caller must not use out in that case.
int readKeyThroughGetters(const char *key, int *out) {
    return portVideoOptionGet(key, out) || portInputOptionGet(key, out) || portJoyPortOptionGet(key, out);
}

// Compares the text stored in the file itself, for a key whose value no getter returns as a
// number. A key that is not found counts as a mismatch.
bool iniValueIs(const char *key, const char *want) {
    char buf[64];
    return portVideoIniGetKey(key, buf, sizeof buf) && strcmp(buf, want) == 0;
}

int classicSavedCount(void) {
    // Seven is the longest list classic_saved may hold, so the getter has room for whatever it
    // accepted.
    int v[7];
    return portVideoClassicSavedGet(v);
}

// want is the value as the getters report it, not as the file spells it: trilinear reads as 3,
// low_res=hw as 240 and tickhz=hw as -1. Rows with a lambda or a function read keys such as the
// window position and the crosshair colours, which the by-key getters refuse. The lambdas capture
// nothing, so they convert to the plain function pointer the row holds.
const KeyRow kDisplayKeys[] = {
    {"window_width", "800", 800, [] { return (int)s_CfgWindowW; }},
    {"window_height", "600", 600, [] { return (int)s_CfgWindowH; }},
    {"window_x", "30", 30, [] { return (int)s_CfgWindowX; }},
    {"window_y", "40", 40, [] { return (int)s_CfgWindowY; }},
    {"window_display", "1", 1, [] { return (int)s_CfgWindowDisplay; }},
    {"exclusive_width", "1280", 1280, [] { return (int)s_CfgExclW; }},
    {"exclusive_height", "720", 720, [] { return (int)s_CfgExclH; }},
    {"fullscreen", "windowed", 0, nullptr},
    {"widescreen", "2", 2, nullptr},
    {"filtering", "trilinear", 3, nullptr},
    {"anisotropy", "8", 8, nullptr},
    {"msaa", "4", 4, nullptr},
    {"low_res", "hw", 240, nullptr},
    {"mipmaps", "1", 1, nullptr},
    {"hw_mipmaps", "1", 1, nullptr},
    {"p64_aa", "1", 1, nullptr},
    {"classic_res", "0", 0, nullptr},
    {"classic_filter", "0", 0, nullptr},
    {"classic_aniso", "0", 0, nullptr},
    {"classic_pacing", "0", 0, nullptr},
    {"classic_msaa", "0", 0, nullptr},
    {"classic_mipmaps", "0", 0, nullptr},
    {"classic_filter2d", "0", 0, nullptr},
    {"classic_pillars", "0", 0, nullptr},
    {"classic_hitches", "0", 0, nullptr},
    {"classic_composite", "0", 0, nullptr},
    {"classic_p64aa", "0", 0, nullptr},
    {"classic_saved", "1,2,3,4", 4, classicSavedCount},
    {"room_cache", "2", 2, nullptr},
    {"tickhz", "hw", -1, nullptr},
    {"maxfps", "144", 144, nullptr},
    {"vsync", "0", 0, nullptr},
    {"render_thread", "1", 1, nullptr},
    {"shadow_alpha", "150", 150, nullptr},
    {"kvex_xlu_visits_max", "500", 500, nullptr},
    {"fov", "75", 75, nullptr},
    {"hfov", "100", 100, nullptr},
    {"hfov_wide", "100", 100, nullptr},
    {"music_volume", "40", 40, nullptr},
    {"sfx_volume", "30", 30, nullptr},
    {"crosshair_color", "FF8000", 0xFF8000, portCrosshairColor},
    {"player1_crosshair_color", "00FF00", 0x00FF00, [] { return portPlayerCrosshairOwn(0); }},
    {"player2_crosshair_color", "default", -1, [] { return portPlayerCrosshairOwn(1); }},
    {"player3_crosshair_color", "0000FF", 0x0000FF, [] { return portPlayerCrosshairOwn(2); }},
    {"player4_crosshair_color", "123456", 0x123456, [] { return portPlayerCrosshairOwn(3); }},
    {"look_updown", "0", 0, nullptr},
    {"auto_aim", "0", 0, nullptr},
    {"aim_control", "1", 1, nullptr},
    {"sight_on_screen", "0", 0, nullptr},
    {"look_ahead", "0", 0, nullptr},
    {"ammo_on_screen", "0", 0, nullptr},
    {"head_roll", "0", 0, nullptr},
    {"no_head_roll", "1", 1, nullptr},
    {"mp_no_auto_aim", "1", 1, nullptr},
    {"mp_auto_aim", "0", 0, nullptr},
    {"hud_wide", "1", 1, nullptr},
    {"composite", "1", kTakenOnly, nullptr},
    // Taken as the integer given.
    {"scope_steady", "1", 1, nullptr},
    {"filter_2d", "1", 1, nullptr},
    {"high_lod", "0", 0, nullptr},
    {"distance_fading", "1", 1, nullptr},
    {"true_enemy_rockets", "0", 0, nullptr},
    {"fix_shootthrough", "0", 0, nullptr},
    {"show_fps", "1", 1, nullptr},
    {"random_blood", "1", 1, nullptr},
    {"ulvo", "1", 1, nullptr},
    {"unlock_all", "1", 1, nullptr},
    {"pause_pillars", "1", 1, nullptr},
    {"always_crosshair", "1", 1, nullptr},
    {"mission_timer", "1", 1, nullptr},
    {"stereo_pan", "0", 0, nullptr},
    {"aim_lock", "1", 1, nullptr},
    {"p1_ends_match", "0", 0, nullptr},
    // Taken as 0 or 1: any non-zero value reads back as 1.
    {"hud_scale", "5", 1, nullptr},
    {"health_wide", "5", 1, nullptr},
    {"tri_hoist", "0", 0, nullptr},
    {"kvex_gpu_lit", "0", 0, nullptr},
    {"kvex_part_skiptex", "0", 0, nullptr},
    {"kvex_xlu_batch", "0", 0, nullptr},
    {"kvex_xlu_retained", "0", 0, nullptr},
    {"kvex_xlu_planar_units", "0", 0, nullptr},
    {"mp_aim_lock", "5", 1, nullptr},
    {"mp_sight_on_screen", "0", 0, nullptr},
    {"mp_show_names", "0", 0, nullptr},
    {"mp_invisibility", "5", 1, nullptr},
    {"mp_grob_mode", "1", 1, nullptr},
    {"mp_tiny_players", "1", 1, nullptr},
    {"mp_paintball", "1", 1, nullptr},
    {"mp_no_radar", "1", 1, nullptr},
    {"mp_turbo_mode", "1", 1, nullptr},
    {"mp_unlimited_ammo", "1", 1, nullptr},
    {"mp_hud_wide", "1", 1, nullptr},
    {"mp_pillarbox", "1", 1, nullptr},
    {"mp_always_crosshair", "1", 1, nullptr},
    {"mp_fix_shootthrough", "0", 0, nullptr},
    {"mp_spawn_weapon", "1", 1, nullptr},
    {"mp_random_spawns", "1", 1, nullptr},
    {"mp_head_roll", "0", 0, nullptr},
    {"unlimited_explosions", "0", 0, nullptr},
    {"mp_unlimited_explosions", "0", 0, nullptr},
    {"watch_static", "0", 0, nullptr},
    {"fast_pause", "1", 1, nullptr},
    {"armor_hud", "1", 1, nullptr},
    {"weapon_fov", "1", 1, nullptr},
    {"setting_help", "0", 0, nullptr},
    {"mouse_auto_aim", "1", 1, nullptr},
    {"mute_unfocused", "1", 1, nullptr},
    {"update_alpha", "1", 1, nullptr},
    {"community_invite", "1", 1, nullptr},
    {"mp_harrun_health", "1", 1, nullptr},
    {"mp_no_armor", "1", 1, nullptr},
    {"mp_friendly_fire", "0", 0, nullptr},
};

// Values with a decimal point read back in tenths: 4.5 becomes 45 and stick_scale 1.5 becomes 15.
// The per-pad lambdas count pads from 0, so pad2_look_updown is read as pad 1, and their second
// argument picks the option. pad1_style is read as a raw number, where 2.3 is 6.
const KeyRow kInputKeys[] = {
    {"mouse", "0", 0, nullptr},
    {"smart_mouse_lock", "0", 0, nullptr},
    {"p1_hybrid", "0", 0, nullptr},
    {"mouse_sens_x", "4.5", 45, nullptr},
    {"mouse_sens_y", "3.0", 30, nullptr},
    {"mouse_sens_aim", "2.0", 20, nullptr},
    {"deadzone", "6554", 6554, nullptr},
    {"deadzone_look", "1000", 1000, nullptr},
    {"trigger_threshold", "16384", 16384, nullptr},
    {"stick_scale", "1.5", 15, nullptr},
    {"pads", "2", 2, nullptr},
    {"rumble", "0", 0, nullptr},
    {"show_input", "1", 1, nullptr},
    {"background_input", "1", 1, nullptr},
    {"overlay_pad", "2", 2, nullptr},
    {"pad2_swap_sticks", "1", 1, nullptr},
    {"pad3_gadget_switch", "1", 1, nullptr},
    {"pad4_lr_classic", "1", 1, nullptr},
    {"detonate_use_reload", "1", 1, nullptr},
    {"shoot_next_prev", "1", 1, nullptr},
    {"no_aim_crouch", "1", 1, nullptr},
    {"pad1_detonate_use_reload", "1", 1, [] { return portJoyPortPadOptGet(0, 1); }},
    {"pad2_look_updown", "0", 0, [] { return portJoyPortPadOptGet(1, 2); }},
    {"pad3_look_ahead", "0", 0, [] { return portJoyPortPadOptGet(2, 3); }},
    {"pad4_auto_aim", "0", 0, [] { return portJoyPortPadOptGet(3, 4); }},
    {"pad1_style", "2.3", 6, [] { return portInputStyleRaw(0); }},
    {"raphnet0_style", "1.2", kTakenOnly, nullptr},
    // Accepted: their effect lies in device and backend state read elsewhere.
    {"always_walk", "1", kTakenOnly, nullptr},
    {"mouse_mode", "1", kTakenOnly, nullptr},
    {"right_stick_c", "1", kTakenOnly, nullptr},
    {"twin_stick", "1", kTakenOnly, nullptr},
    {"p1_view", "pad", kTakenOnly, nullptr},
    {"p1_settings_for", "kbm", kTakenOnly, nullptr},
    {"rawinput", "0", kTakenOnly, nullptr},
    {"hidapi", "0", kTakenOnly, nullptr},
    {"xinput", "0", kTakenOnly, nullptr},
    {"wgi", "0", kTakenOnly, nullptr},
    {"dinput", "1", kTakenOnly, nullptr},
    {"raphnet1_style", "2.1", kTakenOnly, nullptr},
    {"pad1", "auto", kTakenOnly, nullptr},
    {"pad4", "auto", kTakenOnly, nullptr},
    {"pad1_rumble", "0", kTakenOnly, nullptr},
    {"pad2_stickmode", "calibrated", kTakenOnly, nullptr},
    {"pad3_calib", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", kTakenOnly, nullptr},
    {"pad1_inputmode", "port", kTakenOnly, nullptr},
    {"pad1_layout", "mine", kTakenOnly, nullptr},
    {"pad1_layout_user", "1", kTakenOnly, nullptr},
    {"pad2_always_walk", "1", kTakenOnly, nullptr},
    {"pad1_reload", "b2", kTakenOnly, nullptr},
    {"pad4_watch_down", "b3", kTakenOnly, nullptr},
    {"player1_profile", "none", kTakenOnly, nullptr},
    {"player4_profile", "none", kTakenOnly, nullptr},
};

// Runs one table row at a time from a clean start. A key that leaked into the next row could hide
// that row's failure, so loadOne resets the state before each load and checkRow relies on that.
class SettingKeysTest : public SettingsTest {
protected:
    // Back to the start-up defaults, then load a file holding only this key.
    std::string loadOne(const char *section, const KeyRow &row) {
        // The steps must stay in this order: everything is reset first, and the file is written
        // and loaded last. A reset after the load would wipe out the value the row is about to
        // check.
        settingsResetForTest();
        videoIniTestSetPath(iniPath().c_str());
        videoKbmBindsReset();
        portInputTestResetOptions();
        // The row tickhz=hw changes the tick rate and its pacing, so both are put back here to 60
        // and off. Otherwise the rows after it would run with the hardware pace still on.
        portTickSetHz(60);
        portTickSetHwPace(0);
        // The file holds one header and one entry and nothing else, so a message about an unknown
        // control can only be about this row's key.
        writeIni(std::string(section) + "\n" + row.key + "=" + row.value + "\n");
        // Returns what the load printed, which checkRow searches for complaints about the key.
        return load();
    }

    // Checks a row in two steps: first that the loader took the key and that it reads back as the
    // row says, then that the option registry, if it lists the key, agrees on section and value.
    void checkRow(const char *section, const KeyRow &row) {
        // All rows share the same checks, so the key and value are added to each failure message.
        // Without them a failure would not show which row it came from.
        SCOPED_TRACE(std::string(row.key) + "=" + row.value);
        std::string err = loadOne(section, row);
        EXPECT_EQ(err.find("unknown control"), std::string::npos) << err;
        // Filled only for rows read through the by-key getters. The registry check at the end
        // therefore calls row.read again for the others instead of using this.
        int got = 0;
        if (row.read) {
            EXPECT_EQ(row.read(), row.want);
        } else if (row.want == kTakenOnly) {
            // This also guards the table: once a getter starts to answer such a key, the row fails
            // until it is given a real value to expect.
            EXPECT_FALSE(readKeyThroughGetters(row.key, &got));
        } else {
            // A failed ASSERT leaves this function only, so the loop in the test still goes on
            // with the next row. It also keeps got from being compared when nothing was read.
            ASSERT_TRUE(readKeyThroughGetters(row.key, &got));
            EXPECT_EQ(got, row.want);
        }
        // Not every key has a registry row. For those portOptFind gives -1 and the row is done,
        // and kTakenOnly rows are skipped too, since they have no number to compare.
        int i = portOptFind(row.key);
        if (i >= 0 && row.want != kTakenOnly) {
            EXPECT_TRUE(portOptAvailable(i));
            EXPECT_STREQ(portOptSection(i), section);
            // The registry has to give the same number as the direct reader, so a registry row
            // wired to the wrong setting shows up here.
            EXPECT_EQ(portOptGet(i), row.read ? row.read() : got);
        }
    }
};

}  // namespace

using SettingKeys = SettingKeysTest;

TEST_F(SettingKeys, EveryDisplayKeyLoadsAndReadsBack) {
    for (const KeyRow &row : kDisplayKeys) checkRow("[display]", row);
}

TEST_F(SettingKeys, EveryInputKeyLoadsAndReadsBack) {
    for (const KeyRow &row : kInputKeys) checkRow("[input]", row);
}

TEST_F(SettingKeys, DataRomKeyIsTakenAndReadFromTheFile) {
    // This row is not in a table because it is text in a section of its own, and checkRow compares
    // numbers. loadOne still gives it the same clean start, and the value is compared as text from
    // the file.
    KeyRow rom = {"rom", "carts/game.z64", kTakenOnly, nullptr};
    std::string err = loadOne("[data]", rom);
    EXPECT_EQ(err.find("unknown control"), std::string::npos) << err;
    EXPECT_TRUE(iniValueIs("rom", "carts/game.z64"));
}

// Every registry row is one of the keys above, so no row goes untested.
TEST_F(SettingKeys, EveryRegistryRowIsInTheTables) {
    // Goes the opposite way to the tests above: from the registry to the tables. An option added
    // to the registry without a table row fails here under its own name.
    for (int i = 0; i < portOptCount(); i++) {
        const char *key = portOptKey(i);
        bool found = false;
        for (const KeyRow &row : kDisplayKeys) found = found || strcmp(row.key, key) == 0;
        for (const KeyRow &row : kInputKeys) found = found || strcmp(row.key, key) == 0;
        // The per-pad rows stand for pads 1 to 4; the table holds one of each.
        if (!found && strncmp(key, "pad", 3) == 0 && key[3] >= '1' && key[3] <= '4') {
            // Compares what follows the pad number: pad3_look_updown matches the row
            // pad2_look_updown, since both continue with _look_updown. The row pads starts with
            // the same three letters, but four characters in it is at its end, so it compares as
            // an empty string and stays within bounds.
            for (const KeyRow &row : kInputKeys)
                found = found || (strncmp(row.key, "pad", 3) == 0 && strcmp(row.key + 4, key + 4) == 0);
        }
        EXPECT_TRUE(found) << key;
    }
}
