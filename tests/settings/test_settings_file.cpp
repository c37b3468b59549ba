// The settings file: the default file, reading at start-up, the section
// rewriter and its limits, the store path, bind migration, the window
// geometry saved at exit and a folder that cannot be written.
#include "settings_fixture.h"

#include <stdio.h>
#include <string.h>

#include <string>

namespace {

// The start-up tests compare the written file with this text as one string, so key order, line
// breaks and the blank line between the sections all count. A new option or a changed default must
// be entered here at exactly the place where the writer puts it.
const char kDefaultFile[] =
    "[input]\n"
    "detonate_use_reload=1\nshoot_next_prev=1\nno_aim_crouch=0\nbackground_input=0\nmouse=1\nsmart_mouse_lock=1\n"
    "p1_hybrid=1\nmouse_sens_x=2.5\nmouse_sens_y=2.5\nmouse_sens_aim=1.0\ndeadzone=3277\ndeadzone_look=3277\n"
    "trigger_threshold=3276\nstick_scale=1.0\npads=4\nrumble=1\nrawinput=1\n"
    "pad1=auto\npad2=auto\npad3=auto\npad4=auto\ndinput=0\n"
    "\n"
    "[display]\n"
    "window_width=640\nwindow_height=480\nfullscreen=fullscreen\nwidescreen=1\nscope_steady=0\n"
    "look_updown=1\nauto_aim=1\naim_control=0\nsight_on_screen=1\nlook_ahead=1\nammo_on_screen=1\n"
    "msaa=1\nfiltering=3point\nanisotropy=0\nfilter_2d=0\nlow_res=0\np64_aa=0\nroom_cache=0\ntri_hoist=1\n"
    "fix_shootthrough=1\ndistance_fading=0\ntrue_enemy_rockets=1\nhfov_wide=90\nweapon_fov=0\n"
    "crosshair_color=default\nmusic_volume=70\nsfx_volume=70\nmaxfps=120\nvsync=1\ntickhz=120\n"
    "render_thread=-1\nulvo=0\nunlock_all=0\npause_pillars=0\nhud_scale=0\nhealth_wide=0\nshadow_alpha=65\n"
    "always_crosshair=0\nmission_timer=0\nstereo_pan=1\naim_lock=0\nmp_aim_lock=0\nmp_sight_on_screen=1\n"
    "mp_no_auto_aim=0\nmp_show_names=1\nmp_invisibility=0\nmp_grob_mode=0\nmp_tiny_players=0\nmp_paintball=0\n"
    "mp_no_radar=0\nmp_turbo_mode=0\nmp_unlimited_ammo=0\nmp_hud_wide=0\nmp_pillarbox=0\n"
    "mp_always_crosshair=0\nmp_fix_shootthrough=1\nmp_spawn_weapon=0\nmp_random_spawns=0\nmp_head_roll=1\n"
    "unlimited_explosions=1\nmp_unlimited_explosions=1\nwatch_static=1\nfast_pause=0\narmor_hud=0\n"
    "setting_help=1\nmouse_auto_aim=0\nmute_unfocused=0\nupdate_alpha=0\ncommunity_invite=0\n"
    "mp_harrun_health=0\nmp_no_armor=0\nmp_friendly_fire=1\nhead_roll=1\np1_ends_match=1\n";

}  // namespace

// --- Start-up --------------------------------------------------------------------------

using SettingsFile = SettingsTest;

TEST_F(SettingsFile, MissingFileWritesTheDefaultFileWordForWord) {
    std::string out;
    out = capture([] { videoLoadConfig(); }).first;
    EXPECT_EQ(readIni(), kDefaultFile);
    EXPECT_NE(out.find("qv: wrote default qvmp.ini\n"), std::string::npos);
    EXPECT_EQ(portVideoIniFresh(), 1);
    // No temporary file may stay behind beside the finished one.
    EXPECT_FALSE(exists(iniPath() + ".tmp"));
    // A fresh file counts every player option and the volumes as set.
    for (int i = 0; i < 6; i++) EXPECT_EQ(portPlayerOptCfg(i), i == 2 ? 0 : 1);
}

// Saving switched off still lets the first default file through, because only later changes are
// held back. The variable stays set until `off` goes out of scope at the end of the test.
TEST_F(SettingsFile, DefaultFileIsWrittenEvenWithSavingOff) {
    SettingsEnv off("QV_NOINISAVE", "1");
    load();
    EXPECT_EQ(readIni(), kDefaultFile);
    // ...but nothing after it.
    EXPECT_EQ(portVideoIniSetKey("vsync", "0"), 1);
    // The 1 returned above means that the value was taken, not that it reached the disk, so the
    // file has to be compared separately.
    EXPECT_EQ(readIni(), kDefaultFile);
}

TEST_F(SettingsFile, ReadingParsesEveryKindOfLine) {
    // One file mixes both comment signs, spaces around the equals sign, a carriage return, a line
    // without an equals sign, an unknown key and a second section. The checks below then show that
    // none of these stops the lines after it from being read.
    writeIni("; a comment\n# another\n[display]\n  window_width = 1280  \r\nwindow_height=720\n"
             "fullscreen=exclusive\nlow_res=500\nfiltering=Trilinear\nmsaa=4\nshadow_alpha=999\n"
             "crosshair_color=#00ff7F\nplayer2_crosshair_color=-\nplayer3_crosshair_color=default\n"
             "player4_crosshair_color=zz\nlook_updown=0\nno_head_roll=1\nhead_roll=1\nno_head_roll=1\n"
             "mp_auto_aim=0\nkvex_xlu_visits_max=-5\nclassic_msaa=0\nclassic_p64aa=0\nhw_mipmaps=1\n"
             "garbage line\ncomposite=1\nnot_a_key=1\n[data]\nrom=/x/y.z64\n");
    std::string err = load();
    EXPECT_EQ(s_CfgWindowW, 1280);
    EXPECT_EQ(s_CfgWindowH, 720);
    EXPECT_EQ(s_CfgFullscreen, 2);
    // The 500 in the file is not kept as typed: it reads back as 720.
    EXPECT_EQ(s_CfgLowRes, 720);
    // Option words are matched without regard to case, so Trilinear is found and held as its
    // number, 3.
    EXPECT_EQ(getOpt("filtering"), 3);
    EXPECT_EQ(getOpt("msaa"), 4);
    // Numbers out of range are pulled to the nearest limit instead of being refused: 999 becomes
    // 200 here, and the -5 of kvex_xlu_visits_max becomes 0 further down.
    EXPECT_EQ(getOpt("shadow_alpha"), 200);
    EXPECT_EQ(portCrosshairColor(), 0x00FF7F);
    // A lone dash has its own value, -2. The word default and the unreadable zz both end as -1, so
    // a bad colour for a player behaves like no colour of his own.
    EXPECT_EQ(portPlayerCrosshairOwn(1), -2);
    EXPECT_EQ(portPlayerCrosshairOwn(2), -1);
    EXPECT_EQ(portPlayerCrosshairOwn(3), -1);
    EXPECT_EQ(portPlayerOptCfg(0), 0);
    // An option that the file does not mention stays at -1, which keeps "not set" apart from a
    // chosen 0. A freshly written default file differs: there each of the six options counts as
    // set.
    EXPECT_EQ(portPlayerOptCfg(1), -1);
    EXPECT_EQ(getOpt("head_roll"), 1) << "no_head_roll after head_roll is ignored";
    EXPECT_EQ(getOpt("mp_auto_aim"), 0);
    EXPECT_EQ(getOpt("kvex_xlu_visits_max"), 0);
    // The limited value must also reach the renderer's own variable, not just the option table.
    EXPECT_EQ(gfx_kvex_xlu_visits_max, 0);
    EXPECT_EQ(getOpt("classic_msaa"), 0);
    EXPECT_EQ(gfx_vi_blend, 0);
    EXPECT_EQ(gfx_composite, 1);
    // The file has only hw_mipmaps=1, so the older key name must still set mipmaps.
    EXPECT_EQ(getOpt("mipmaps"), 1);
    EXPECT_NE(err.find("qv: qvmp.ini: unknown control \"not_a_key\"\n"), std::string::npos);
    // The rom key stands under [data], and the loader must not report it as an unknown control.
    // Composite is a known key and must not be reported either.
    EXPECT_EQ(err.find("unknown control \"rom\""), std::string::npos);
    EXPECT_EQ(err.find("unknown control \"composite\""), std::string::npos);
    EXPECT_EQ(portVideoIniFresh(), 0);
}

// The invite link is handed to the system's browser: only a whole https://
// link is taken; anything else keeps the link held and says so.
TEST_F(SettingsFile, CommunityLinkTakesOnlySecureLinks) {
    struct Case {
        const char *line;
        const char *want;
        bool refused;
    } cases[] = {
        {"", "https://discord.gg/ombrivex", false},
        {"community_link=https://example.org/invite/k42\n", "https://example.org/invite/k42", false},
        {"community_link=http://example.org/x\n", "https://discord.gg/ombrivex", true},
        {"community_link=file:///etc/passwd\n", "https://discord.gg/ombrivex", true},
        {"community_link=https://\n", "https://discord.gg/ombrivex", true},
        {"community_link=https://a.org/x y\n", "https://discord.gg/ombrivex", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        // A refused link leaves the held one in place, so the state has to be cleared for each
        // row. Otherwise the http row would still find the example.org link taken by the row
        // before it.
        videoDisplayResetForTest();
        writeIni(std::string("[display]\n") + c.line);
        std::string err = load();
        EXPECT_STREQ(portVideoCommunityLink(), c.want);
        // Comparing the two truth values checks both directions: a refused link must be reported,
        // and an accepted or absent one must not be.
        EXPECT_EQ(err.find("community_link must be an https:// link") != std::string::npos, c.refused) << err;
        EXPECT_EQ(err.find("unknown control"), std::string::npos) << err;
    }
}

// While a file is loading, hfov_wide wins over fov and hfov wherever it stands: 90 gives 60
// degrees with fov=75 after it and also with fov=75 before it. Without it fov is used directly,
// capped at 120, and a value that is not a number ends at 40.
TEST_F(SettingsFile, FieldOfViewKeysFollowTheirOrder) {
    struct Case {
        const char *lines;
        float fov;
    } cases[] = {
        {"hfov_wide=90\n", 60.0f},
        {"hfov_wide=90\nfov=75\n", 60.0f},
        {"hfov_wide=90\nhfov=100\n", 60.0f},
        {"fov=75\n", 75.0f},
        {"fov=300\n", 120.0f},
        {"fov=nan\n", 40.0f},
        {"hfov=75.2\n", 60.0f},  // within half a degree of 60
        {"fov=75\nhfov_wide=90\n", 60.0f},
    };
    for (const Case &c : cases) {
        // The precedence of hfov_wide is remembered state, so a row must not inherit it from the
        // one before.
        settingsResetForTest();
        writeIni(std::string("[display]\n") + c.lines);
        load();
        EXPECT_FLOAT_EQ(portFovLocal(), c.fov) << c.lines;
    }
    // Once loading is over, a field of view given at run time is taken.
    EXPECT_EQ(videoSetDisplayOption("fov", "75"), 1);
    EXPECT_FLOAT_EQ(portFovLocal(), 75.0f);
}

// A list of any other length is refused whole and not cut down: five numbers give a count of 0,
// not the first four. A space after a comma is allowed.
TEST_F(SettingsFile, ClassicSavedTakesFourOrSevenNumbers) {
    struct Case {
        const char *value;
        int count;
    } cases[] = {{"1,2,3", 0}, {"1,2,3,4", 4}, {"1,2,3,4,5", 0}, {"1, 2,3,4,5,6,7", 7}, {"1,2,3,4,5,6,7,8", 0}};
    for (const Case &c : cases) {
        settingsResetForTest();
        videoSetDisplayOption("classic_saved", c.value);
        // Seven places are enough for the longest list that is accepted.
        int v[7] = {};
        EXPECT_EQ(portVideoClassicSavedGet(v), c.count) << c.value;
        if (c.count) {
            // The accepted rows count up from 1, so the last element equals the count. For seven
            // numbers v[6] must be 7, which shows that parsing reached the end in the right order.
            EXPECT_EQ(v[c.count - 1], c.count);
        }
    }
}

TEST_F(SettingsFile, UnreadableFileIsNeverReplaced) {
    // A folder where the file should be: it cannot be read, and is left alone.
    ASSERT_EQ(mkdir(iniPath().c_str(), 0755), 0);
    std::string err = load();
    EXPECT_NE(err.find("qv: qvmp.ini: could not read it, not rewriting it\n"), std::string::npos);
    // A file that exists but cannot be read is not a missing one. Treating it as fresh would lead
    // to defaults being written over the user's settings.
    EXPECT_EQ(portVideoIniFresh(), 0);
    // The refusal must outlast loading, so a later direct write returns 0 as well. The temporary
    // vectors live until the end of the whole expression, which keeps their pointers valid during
    // the call.
    EXPECT_EQ(portIniWriteStrs("[display]", std::vector<const char *>{"vsync"}.data(),
                               std::vector<const char *>{"0"}.data(), 1),
              0);
}

// --- Rewriter ---------------------------------------------------------------------------------

using SettingsRewriter = SettingsTest;

// Keys found in the section are replaced where they stand, and the others are added at its end. In
// the first row vsync therefore stays ahead of maxfps although maxfps was passed first. A replaced
// line is written as plain key=value, so "VSYNC = 1" loses its capitals and spaces.
TEST_F(SettingsRewriter, RewritesOneSectionAsDescribed) {
    // The two lists are parallel, with keys[i] taking vals[i]. The create flag says whether a
    // missing section may be added. A result of 1 means the file was written, and 0 means it was
    // left alone. A header matches when the wanted text, closing bracket included, begins the
    // line: "[display]x" passes, "[displayx]" does not.
    struct Case {
        const char *name;
        const char *before;
        std::vector<const char *> keys, vals;
        int create;
        int result;
        const char *after;
    } cases[] = {
        {"last section: appended", "[input]\nmouse=1\n[display]\nvsync=1\n", {"maxfps", "vsync"}, {"60", "0"}, 1, 1,
         "[input]\nmouse=1\n[display]\nvsync=0\nmaxfps=60\n"},
        {"followed by another: inserted before it", "[display]\nvsync=1\n\n[input]\nmouse=1\n", {"maxfps"}, {"60"}, 1,
         1, "[display]\nvsync=1\n\nmaxfps=60\n[input]\nmouse=1\n"},
        {"header case and trailing text", "[Display] ; main\nVSYNC = 1\n", {"vsync"}, {"0"}, 1, 1,
         "[Display] ; main\nvsync=0\n"},
        {"longer header matches by prefix", "[display]x\nvsync=1\n", {"vsync"}, {"0"}, 1, 1, "[display]x\nvsync=0\n"},
        {"other header sharing a stem", "[displayx]\nvsync=1\n", {"vsync"}, {"0"}, 1, 1,
         "[displayx]\nvsync=1\n\n[display]\nvsync=0\n"},
        {"comments: ; dropped, # kept", "; top\n[display]\n# vsync=1\n; gone\nvsync=1\n", {"vsync"}, {"0"}, 1, 1,
         "[display]\n# vsync=1\nvsync=0\n"},
        {"hw_mipmaps dropped for mipmaps", "[display]\nhw_mipmaps=1\nvsync=1\n", {"mipmaps"}, {"0"}, 1, 1,
         "[display]\nvsync=1\nmipmaps=0\n"},
        {"hw_mipmaps kept otherwise", "[display]\nhw_mipmaps=1\n", {"vsync"}, {"0"}, 1, 1,
         "[display]\nhw_mipmaps=1\nvsync=0\n"},
        {"duplicates all replaced", "[display]\nvsync=1\nvsync=1\n", {"vsync"}, {"0"}, 1, 1,
         "[display]\nvsync=0\nvsync=0\n"},
        {"same key in another section untouched", "[input]\nvsync=1\n[display]\n", {"vsync"}, {"0"}, 1, 1,
         "[input]\nvsync=1\n[display]\nvsync=0\n"},
        {"missing section created", "[input]\nmouse=1", {"vsync"}, {"0"}, 1, 1,
         "[input]\nmouse=1\n\n[display]\nvsync=0\n"},
        {"missing section without create", "[input]\nmouse=1\n", {"vsync"}, {"0"}, 0, 0, "[input]\nmouse=1\n"},
        {"last line given its end", "[display]\nvsync=1", {"maxfps"}, {"60"}, 1, 1, "[display]\nvsync=1\nmaxfps=60\n"},
        {"other lines kept as read", "[display]\n  odd line\nvsync=1\n", {"maxfps"}, {"60"}, 1, 1,
         "[display]\n  odd line\nvsync=1\nmaxfps=60\n"},
    };
    for (const Case &c : cases) {
        writeIni(c.before);
        EXPECT_EQ(writeKeys("[display]", c.keys, c.vals, c.create), c.result) << c.name;
        // The text is compared for a result of 0 too, since a refused write must leave the file as
        // it was.
        EXPECT_EQ(readIni(), c.after) << c.name;
    }
}

TEST_F(SettingsRewriter, MissingFileIsCreatedOnlyBeforeItWasSeen) {
    EXPECT_EQ(writeKeys("[display]", {"vsync"}, {"0"}), 1);
    // A new section is always set off by an empty line, even in an empty file, hence the newline
    // at the start.
    EXPECT_EQ(readIni(), "\n[display]\nvsync=0\n");
    // The write above succeeded, so the file is now known to exist. If it then disappears, that
    // counts as a failed read, because recreating it from a single section would silently lose the
    // rest.
    remove(iniPath().c_str());
    std::string err = capture([] { EXPECT_EQ(writeKeys("[display]", {"vsync"}, {"1"}), 0); }).second;
    EXPECT_NE(err.find("qv: qvmp.ini: could not read it, not rewriting it\n"), std::string::npos);
    EXPECT_FALSE(exists(iniPath()));
}

TEST_F(SettingsRewriter, LimitsRefuseTheWholeWrite) {
    // The limit covers the whole line: 200 for the key, 1 for the equals sign and 53 for the first
    // value make 254, which just fits. The second value has 54 characters and brings the line to
    // 255.
    std::string longKey(200, 'k');
    std::string val253(253 - longKey.size(), 'v');  // key=value of 254 characters
    std::string val254(254 - longKey.size(), 'v');  // 255 characters
    writeIni("[display]\n");
    EXPECT_EQ(writeKeys("[display]", {longKey.c_str()}, {val253.c_str()}), 1);
    std::string written = readIni();
    std::string before = written;
    std::string err = capture([&] { EXPECT_EQ(writeKeys("[display]", {longKey.c_str()}, {val254.c_str()}), 0); }).second;
    EXPECT_NE(err.find("qv: qvmp.ini: " + longKey + " is too long to save (255 chars, a line holds 254), not rewriting it\n"),
              std::string::npos);
    // A line over the limit must not be shortened or skipped while the others are saved; the file
    // stays as the last good write left it.
    EXPECT_EQ(readIni(), before);

    std::vector<std::string> names;
    for (int i = 0; i < 257; i++) names.push_back("k" + std::to_string(i));
    std::vector<const char *> keys, vals;
    // The pointers are taken only once all the names are in place. A growing vector moves its
    // strings, and pointers taken earlier could then be left dangling.
    for (const std::string &n : names) {
        keys.push_back(n.c_str());
        vals.push_back("1");
    }
    err = capture([&] { EXPECT_EQ(videoIniWriteKeys("[display]", keys.data(), vals.data(), 257, 1), 0); }).second;
    EXPECT_NE(err.find("qv: qvmp.ini: 257 [display] keys is over the 256-key cap, not saving them\n"), std::string::npos);
    // Exactly 256 keys still pass, and the refusal just before must not have blocked later writes.
    // With no keys at all there is nothing to do, and the call returns 0.
    EXPECT_EQ(videoIniWriteKeys("[display]", keys.data(), vals.data(), 256, 1), 1);
    EXPECT_EQ(videoIniWriteKeys("[display]", keys.data(), vals.data(), 0, 1), 0);
}

TEST_F(SettingsRewriter, FilesOfMoreThan2000LinesAreNeverRewritten) {
    for (int lines : {2000, 2001}) {
        std::string text = "[display]\n";
        // The header is the first line, so counting from 1 gives exactly the wanted total.
        for (int i = 1; i < lines; i++) text += "# filler\n";
        writeIni(text);
        std::string err;
        int r = -1;
        err = capture([&] { r = writeKeys("[input]", {"mouse"}, {"1"}); }).second;
        if (lines == 2000) {
            // The cap applies to the lines read, not to the result. Adding an empty line, the
            // [input] header and the key takes this file beyond 2000, and it is still written.
            EXPECT_EQ(r, 1);
        } else {
            EXPECT_EQ(r, 0);
            EXPECT_NE(err.find("qv: qvmp.ini: more than 2000 lines, not rewriting it\n"), std::string::npos);
            EXPECT_EQ(readIni(), text);
        }
    }
}

TEST_F(SettingsRewriter, LongLinesAreReadInPiecesAndKept) {
    // At 402 characters this line is longer than the 254 that a saved line may hold. Its pieces
    // must be joined again without extra line breaks. It starts with # because the rewriter drops
    // comments that start with a semicolon.
    std::string longLine = "# " + std::string(400, 'x') + "\n";
    writeIni("[display]\n" + longLine + "vsync=1\n");
    EXPECT_EQ(writeKeys("[display]", {"vsync"}, {"0"}), 1);
    EXPECT_EQ(readIni(), "[display]\n" + longLine + "vsync=0\n");
}

// --- Store path ----------------------------------------------------------------------------------

using SettingsStore = SettingsTest;

// Words become numbers before they are saved: off is written as 0, AUTO as -1 and yes as 1, while
// composite keeps its word. The section follows from the key, so mouse goes under [input] although
// the calls around it go to [display].
TEST_F(SettingsStore, SetKeyNormalisesAndPicksTheSection) {
    writeIni("[input]\n\n[display]\n");
    std::string out = capture([] {
        EXPECT_EQ(portVideoIniSetKey("vsync", "off"), 1);
        EXPECT_EQ(portVideoIniSetKey("render_thread", "AUTO"), 1);
        EXPECT_EQ(portVideoIniSetKey("mouse", "yes"), 1);
        EXPECT_EQ(portVideoIniSetKey("composite", "on"), 1);
        // An unknown name and a null name both return 0 and add nothing to the file.
        EXPECT_EQ(portVideoIniSetKey("no_such_key", "1"), 0);
        EXPECT_EQ(portVideoIniSetKey(nullptr, "1"), 0);
    }).first;
    EXPECT_EQ(readIni(), "[input]\n\nmouse=1\n[display]\nvsync=0\nrender_thread=-1\ncomposite=on\n");
    EXPECT_NE(out.find("qv: qvmp.ini: saved 1 [display] option(s)\n"), std::string::npos);
    EXPECT_EQ(getOpt("vsync"), 0);
    EXPECT_EQ(getOpt("render_thread"), -1);
}

// Nothing is loaded first, so binds and options answer with their defaults, and a bind without
// keys gives "(unbound)". The rom path can come only from the file: it is found under [data]
// without regard to case, and the spaces around it are cut off.
TEST_F(SettingsStore, GetKeyReadsBindsGettersAndTheFile) {
    writeIni("[data]\nrom = /games/cart.z64 \n");
    char buf[64];
    EXPECT_EQ(portVideoIniGetKey("c_up", buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "W");
    EXPECT_EQ(portVideoIniGetKey("a", buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "(unbound)");
    EXPECT_EQ(portVideoIniGetKey("maxfps", buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "120");
    EXPECT_EQ(portVideoIniGetKey("ROM", buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "/games/cart.z64");
    EXPECT_EQ(portVideoIniGetKey("nothing", buf, sizeof buf), 0);
    // A buffer of size zero has no room even for the closing null, so a known key fails too.
    EXPECT_EQ(portVideoIniGetKey("maxfps", buf, 0), 0);
}

// A refused bind value returns -1, unlike the 0 for an unknown key. While mouse_unlock has no key,
// F1 takes over that job, so "X,F1" is refused whole and X is not bound by itself.
TEST_F(SettingsStore, BindValuesAreCheckedAndGoToTheDeviceFile) {
    writeIni("[display]\n");
    EXPECT_EQ(portVideoIniSetKey("mouse_unlock", "(unbound)"), 1);
    EXPECT_EQ(portVideoIniSetKey("a", "Nonsense Key"), -1);
    std::string err = capture([] { EXPECT_EQ(portVideoIniSetKey("a", "X,F1"), -1); }).second;
    EXPECT_NE(err.find("qv: qvmp.ini: F1 is the mouse unlock key while mouse_unlock is unbound - not bound to a\n"),
              std::string::npos);
    // Once mouse_unlock has a key of its own, even F1 itself, the reserve is lifted and the same
    // value for a is accepted.
    EXPECT_EQ(portVideoIniSetKey("mouse_unlock", "F1"), 1);
    EXPECT_EQ(portVideoIniSetKey("a", "X,F1"), 1);
    EXPECT_EQ(readIni(), "[display]\n");
    EXPECT_NE(readFile(kbmPath()).find("a=X,F1\n"), std::string::npos);
}

TEST_F(SettingsStore, TickHzFollowsMaxFpsOutsideConsolePacing) {
    writeIni("[display]\nmaxfps=144\ntickhz=144\n");
    load();
    EXPECT_EQ(getOpt("tickhz"), 144);
    // The call returns 1 because the key is known, but the 30 is not used: the tick stays at the
    // 144 of maxfps and a message says why.
    std::string err = capture([] { EXPECT_EQ(portVideoIniSetKey("tickhz", "30"), 1); }).second;
    EXPECT_NE(err.find("qv: video: tickhz follows maxfps - set maxfps instead (hardware = P64 pacing), or tickhz hw\n"),
              std::string::npos);
    EXPECT_EQ(getOpt("tickhz"), 144);

    EXPECT_EQ(portVideoIniSetKey("tickhz", "hw"), 1);
    EXPECT_EQ(getOpt("tickhz"), -1);
    EXPECT_TRUE(portTickHwPaceFlag);
    // In memory console pacing is -1, but the file must hold the word hw.
    EXPECT_NE(readIni().find("tickhz=hw\n"), std::string::npos);

    // A number ends console pacing: the tick follows maxfps again and is written.
    err = capture([] { EXPECT_EQ(portVideoIniSetKey("tickhz", "60"), 1); }).second;
    EXPECT_EQ(getOpt("tickhz"), 144);
    EXPECT_FALSE(portTickHwPaceFlag);
    EXPECT_NE(err.find("qv: video: tickhz follows maxfps - qvmp.ini -1 -> 144\n"), std::string::npos);
    EXPECT_NE(readIni().find("tickhz=144\n"), std::string::npos);
}

// --- Binds migration ---------------------------------------------------------------------------------

using SettingsBinds = SettingsTest;

// Both [controls] sections are collected although their headers differ in case, and each takes its
// comments and the empty lines before it along. The rest of the file must come through, and vsync
// must still be read in the same load.
TEST_F(SettingsBinds, LegacyControlsMoveToTheDeviceFile) {
    writeIni("\n\n[controls]\na=Space\nanalog_up=Up\n; note\n[display]\nvsync=0\n[Controls]\nb=X\n");
    std::string err = load();
    EXPECT_NE(err.find("qv: qvmp.ini: keyboard and mouse binds moved to Data/Devices/kbm.qvdevice\n"),
              std::string::npos);
    EXPECT_EQ(readIni(), "[display]\nvsync=0\n");
    std::string kbm = readFile(kbmPath());
    EXPECT_NE(kbm.find("[binds]\n"), std::string::npos);
    EXPECT_NE(kbm.find("a=Space\n"), std::string::npos);
    EXPECT_NE(kbm.find("b=X\n"), std::string::npos);
    EXPECT_NE(kbm.find("move_stick_upgraded=1\n"), std::string::npos);
    EXPECT_EQ(getOpt("vsync"), 0);
}

// A device file that already holds binds wins: a stays on Q, and the Space from [controls] is
// discarded without a message about moving. Other sections of the device file must survive.
TEST_F(SettingsBinds, DeviceFileBindsWinAndControlsAreDropped) {
    writeFile(kbmPath(), "[other]\nkeep=1\n[binds]\na=Q\nmove_stick_upgraded=1\n");
    writeIni("[controls]\na=Space\n[display]\n");
    std::string err = load();
    char buf[32];
    portVideoIniGetKey("a", buf, sizeof buf);
    EXPECT_STREQ(buf, "Q");
    EXPECT_EQ(err.find("binds moved"), std::string::npos);
    EXPECT_EQ(readIni(), "[display]\n");
    EXPECT_NE(readFile(kbmPath()).find("[other]\nkeep=1\n"), std::string::npos);
}

TEST_F(SettingsBinds, ControlsStayWhenSavingIsOff) {
    SettingsEnv off("QV_NOINISAVE", "1");
    writeIni("[controls]\na=Space\n[display]\n");
    load();
    // Removing the section needs a write, so with saving off the old binds stay where the next
    // start can find them.
    EXPECT_EQ(readIni(), "[controls]\na=Space\n[display]\n");
}

TEST_F(SettingsBinds, MoveStickTakesTheCButtonKeysOnce) {
    writeIni("[display]\n");
    // The empty entries leave movement without any stick binding, which triggers the upgrade. Here
    // c_up is not mentioned and so still has its default W, while c_down is explicitly unbound.
    writeFile(kbmPath(), "[binds]\nc_down=(unbound)\nanalog_up=\nanalog_down=\nanalog_left=\nanalog_right=\n");
    std::string err = load();
    EXPECT_NE(err.find("qv: qvmp.ini: movement had no Move-stick binding - gave it the C-button movement keys "
                       "(analog_up/down/left/right); the C buttons no longer move you\n"),
              std::string::npos);
    char buf[32];
    portVideoIniGetKey("analog_up", buf, sizeof buf);
    EXPECT_STREQ(buf, "W");
    portVideoIniGetKey("analog_down", buf, sizeof buf);
    EXPECT_STREQ(buf, "S");  // c_down has no keys: its own default
    EXPECT_NE(readFile(kbmPath()).find("move_stick_upgraded=1\n"), std::string::npos);

    // Clearing the memory leaves only the marker in the device file to say that the upgrade was
    // done. Without it, a player who later clears these keys would get them back at each start.
    settingsResetForTest();
    videoIniTestSetPath(iniPath().c_str());
    err = load();
    EXPECT_EQ(err.find("Move-stick"), std::string::npos);
}

// --- Window geometry at exit ----------------------------------------------------------------------------

namespace {
int sGeoX, sGeoY, sGeoW, sGeoH, sGeoD, sGeoHave;
// Stands in for the real window query. It fills in the numbers even when it returns 0, so the row
// without a window shows that the save obeys the return value and not the plausible 1024x768.
int fakeGeometry(int *x, int *y, int *w, int *h, int *d) {
    *x = sGeoX;
    *y = sGeoY;
    *w = sGeoW;
    *h = sGeoH;
    *d = sGeoD;
    return sGeoHave;
}
}  // namespace

using SettingsWindowSave = SettingsTest;

// The save writes only when there is a window, its size is usable and something changed. A width
// of 0 blocks everything, position included, and a file without [display] does not get one.
TEST_F(SettingsWindowSave, SavesChangedGeometryIntoAnExistingSection) {
    videoIniTestSetGeometry(fakeGeometry);
    struct Case {
        const char *file;
        int have, x, y, w, h, d;
        const char *after;  // null: the file is unchanged
        const char *line;
    } cases[] = {
        {"[display]\nwindow_width=800\nwindow_height=600\n", 1, 5, 6, 1024, 768, 0,
         "[display]\nwindow_width=1024\nwindow_height=768\nwindow_x=5\nwindow_y=6\nwindow_display=0\n",
         "qv: qvmp.ini: saved window 1024x768 at (5,6) display 0\n"},
        {"[display]\nwindow_width=800\nwindow_height=600\nwindow_x=5\nwindow_y=6\nwindow_display=0\n", 1, 5, 6, 800,
         600, 0, nullptr, nullptr},
        {"[display]\nwindow_width=800\n", 0, 5, 6, 1024, 768, 0, nullptr, nullptr},
        {"[display]\nwindow_width=800\n", 1, 5, 6, 0, 768, 0, nullptr, nullptr},
        {"[input]\nmouse=1\n", 1, 5, 6, 1024, 768, 0, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        settingsResetForTest();
        videoIniTestSetPath(iniPath().c_str());
        writeIni(c.file);
        load();
        // Set after loading, so that the save compares the sizes from the file with a window that
        // has changed since.
        sGeoHave = c.have, sGeoX = c.x, sGeoY = c.y, sGeoW = c.w, sGeoH = c.h, sGeoD = c.d;
        std::string out = capture([] { videoSaveWindowIni(); }).first;
        EXPECT_EQ(readIni(), c.after ? c.after : c.file) << c.file;
        if (c.line) {
            EXPECT_NE(out.find(c.line), std::string::npos) << out;
        } else {
            EXPECT_EQ(out.find("saved window"), std::string::npos) << out;
        }
    }
}

// The window now reports 1920x1080, but that is the exclusive mode's size. It must go to the
// exclusive keys, or the next windowed start would lose its 800x600. The display number is saved
// either way.
TEST_F(SettingsWindowSave, ExclusiveSizeChosenThisRunKeepsTheWindowSize) {
    videoIniTestSetGeometry(fakeGeometry);
    writeIni("[display]\nwindow_width=800\nwindow_height=600\nfullscreen=exclusive\n");
    load();
    videoExclusiveSizeSet(1920, 1080);
    sGeoHave = 1, sGeoX = 0, sGeoY = 0, sGeoW = 1920, sGeoH = 1080, sGeoD = 1;
    capture([] { videoSaveWindowIni(); });
    std::string ini = readIni();
    EXPECT_NE(ini.find("window_width=800\nwindow_height=600\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("exclusive_width=1920\nexclusive_height=1080\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("window_display=1\n"), std::string::npos) << ini;
}

// --- A folder that cannot be written ------------------------------------------------------------------------

using SettingsUnwritable = SettingsTest;

TEST_F(SettingsUnwritable, MissingFolderTellsOnceAndStopsSaving) {
    // The program folder is a path through a missing folder: it can be
    // neither read nor written, and root cannot get around that.
    std::string path = dir_ + "/missing/qvmp.ini";
    videoIniTestSetPath(path.c_str());
    std::string err = load();
    // A missing file counts as fresh even though the default file could not be written.
    EXPECT_EQ(portVideoIniFresh(), 1);
    EXPECT_NE(err.find("qv: qvmp.ini: the game folder is not writable, settings will not be saved\n"),
              std::string::npos);
    EXPECT_EQ(sBoxes, 1);
    EXPECT_EQ(sBoxTitle, "KeldarothMP: settings will not be saved");
    EXPECT_EQ(videoIniCheckWritable(), 0);
    EXPECT_EQ(portVideoIniSetKey("vsync", "0"), 1);  // taken in memory
    EXPECT_EQ(getOpt("vsync"), 0);
    // Saving after the failure must neither open the gate again nor show a second box.
    portOptSave();
    EXPECT_EQ(videoIniWriteGateOpen(), 0);
    EXPECT_EQ(sBoxes, 1);
    EXPECT_FALSE(exists(path));
}

// A plain file stands where a folder is needed, so creating the folder could not help either. The
// second check fails again, but the box count stays at 1.
TEST_F(SettingsUnwritable, FolderUnderAFileFailsTheStartUpCheck) {
    writeFile(dir_ + "/file", "x");
    videoIniTestSetPath((dir_ + "/file/qvmp.ini").c_str());
    std::string err = capture([] { EXPECT_EQ(videoIniCheckWritable(), 0); }).second;
    EXPECT_NE(err.find("not writable"), std::string::npos);
    EXPECT_EQ(sBoxes, 1);
    EXPECT_EQ(videoIniCheckWritable(), 0);
    EXPECT_EQ(sBoxes, 1);
}

TEST_F(SettingsUnwritable, NoBoxWhenUnattendedAndNoCheckWhenSavingIsOff) {
    writeFile(dir_ + "/file", "x");
    videoIniTestSetPath((dir_ + "/file/qvmp.ini").c_str());
    {
        // With a frame count set, nobody may be there to close a box, so the failure goes only to
        // the error output. The inner block ends this setting before the next part.
        SettingsEnv frames("QV_FRAMES", "100");
        std::string err = capture([] { EXPECT_EQ(videoIniCheckWritable(), 0); }).second;
        EXPECT_NE(err.find("not writable"), std::string::npos);
        EXPECT_EQ(sBoxes, 0);
    }
    // Clears what the first half left behind, so the silence checked below comes from the new
    // setting and not from having told already.
    settingsResetForTest();
    SettingsEnv off("QV_WINDOW", "800x600");
    std::string err = capture([] { EXPECT_EQ(videoIniCheckWritable(), 1); }).second;
    // A window size given through the environment also turns saving off, so the check passes with
    // 1 and prints nothing.
    EXPECT_EQ(err, "");
    EXPECT_EQ(sBoxes, 0);
}

TEST_F(SettingsUnwritable, WritableFolderPassesAndLeavesNoTrace) {
    EXPECT_EQ(videoIniCheckWritable(), 1);
    // The check must not create the settings file, since the next load would then no longer see a
    // missing one and write the defaults.
    EXPECT_FALSE(exists(iniPath()));
    EXPECT_FALSE(exists(iniPath() + ".tmp"));
    EXPECT_EQ(sBoxes, 0);
}
