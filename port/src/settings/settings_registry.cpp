// The option registry: one row per setting a user can change in a menu, in
// the overlay or at the console, and the generic operations on the rows
// (find, read, step, set, texts, ranges, saving), so a setting behaves alike
// wherever it is changed. Also Classic Mode, which takes over seven display
// settings, and the one-line help texts shown beside the settings.
#include "port_settings.h"
#include "settings_internal.h"

#include "port_input_settings.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// --- Row data ----------------------------------------------------------------------

#define D "[display]"
// portOptSave compares each row's section with its own short list of section strings, so a row
// given any other section would work in the menus but never be written to the file.
#define I "[input]"
#define CD PORTOPT_CAT_DISPLAY
#define CG PORTOPT_CAT_GAMEPLAY
#define CM PORTOPT_CAT_MOUSE
#define CC PORTOPT_CAT_CONTROLLER
#define CA PORTOPT_CAT_AUDIO
// This takes a real array, not a pointer: the LIST macros store its result as the number of
// values, and every list loop trusts that number.
#define COUNT_OF(a) ((int32_t)(sizeof(a) / sizeof((a)[0])))

// The macros paste a line break onto the label, so the label has to be a string literal. A toggle
// without texts of its own is shown as ON or OFF by optTextOf.
#define TOGGLE(key, sec, label, cat) {key, sec, label "\n", cat, PORTOPT_TOGGLE, 0, 1, 1, "", 0, nullptr, nullptr, nullptr}
#define TOGGLE_L(key, sec, label, cat, texts) {key, sec, label "\n", cat, PORTOPT_TOGGLE, 0, 1, 1, "", 0, nullptr, texts, nullptr}
// For a list the minimum slot holds the number of values, not a lowest value; wherever list code
// reads o->min it means that count. The texts and ini words are parallel to vals and their lengths
// are not checked, so a value added to one table needs an entry in the others at the same
// position.
#define LIST(key, sec, label, cat, vals, texts, ini) \
    {key, sec, label "\n", cat, PORTOPT_LIST, COUNT_OF(vals), 0, 0, "", 0, vals, texts, ini}
// The base is the stored number that stands for 100%. It matters only for values missing from the
// table, which optNumberText then turns into a percentage; listed values use their fixed text.
#define LIST_FRAC(key, sec, label, cat, vals, texts, base) \
    {key, sec, label "\n", cat, PORTOPT_LIST, COUNT_OF(vals), 0, 0, "%", base, vals, texts, nullptr}
#define RANGE(key, sec, label, cat, lo, hi, step, suffix) \
    {key, sec, label "\n", cat, PORTOPT_RANGE, lo, hi, step, suffix, 0, nullptr, nullptr, nullptr}
// Bounds and step are given in tenths: 5, 100, 5 means 0.5 to 10.0 in steps of 0.5.
#define TENTHS(key, sec, label, cat, lo, hi, step) \
    {key, sec, label "\n", cat, PORTOPT_TENTHS, lo, hi, step, "", 0, nullptr, nullptr, nullptr}

static const int32_t sFullscreenVals[] = {0, 1, 2};
static const char *const sFullscreenText[] = {"Windowed\n", "Borderless\n", "Fullscreen\n"};
// The ini words differ from the menu texts: value 1 reads Borderless in the menu but is saved as
// "fullscreen", and value 2 is saved as "exclusive". portOptParseText tries these words before the
// menu texts, so the text "fullscreen" gives 1, which is what a saved file means by it.
static const char *const sFullscreenIni[] = {"windowed", "fullscreen", "exclusive"};
static const int32_t sWidescreenVals[] = {0, 1, 2};
static const char *const sWidescreenText[] = {"Stretch\n", "Wide\n", "4:3\n"};
// The values -1 and 0 are modes rather than rates. The nearest-value search skips entries that are
// zero or below, so that an unlisted rate such as 70 is placed between 60 and 75 and never next to
// Uncapped.
static const int32_t sMaxfpsVals[] = {-1, 0, 30, 40, 50, 60, 75, 90, 100, 120,
                                      144, 165, 180, 200, 240, 280, 300, 320, 360};
static const char *const sMaxfpsText[] = {"Hardware\n", "Uncapped\n", "30\n", "40\n", "50\n", "60\n", "75\n",
                                          "90\n", "100\n", "120\n", "144\n", "165\n", "180\n", "200\n",
                                          "240\n", "280\n", "300\n", "320\n", "360\n"};
static const int32_t sFilterVals[] = {0, 1, 2, 3};
static const char *const sFilterText[] = {"Point\n", "Bilinear\n", "3-Point\n", "Trilinear\n"};
static const char *const sFilterIni[] = {"point", "bilinear", "3point", "trilinear"};
static const int32_t sAnisoVals[] = {0, 2, 4, 8, 16};
static const char *const sAnisoText[] = {"OFF\n", "2x\n", "4x\n", "8x\n", "16x\n"};
// Off is 1 here, while the anisotropy list above uses 0 for it, so code must not test both
// settings for zero in the same way.
static const int32_t sMsaaVals[] = {1, 2, 4, 8};
static const char *const sMsaaText[] = {"OFF\n", "2x\n", "4x\n", "8x\n"};
// The order is the menu order, not ascending: stepping forward goes from 1080 to 0 (Native) and
// then wraps to 240. Code that needs the lowest or highest value has to search for it, as
// optListSpanHas does.
static const int32_t sLowResVals[] = {240, 480, 720, 1080, 0};
static const char *const sLowResText[] = {"Hardware\n", "480\n", "720\n", "1080\n", "Native\n"};
// Toggle texts are indexed by the value itself, so the text for 0 comes first: 0 is Match View and
// 1 is Default.
static const char *const sWeaponFovText[] = {"Match View\n", "Default\n"};
static const int32_t sRatioVals[] = {0, 1};
static const char *const sRatioText[] = {"4:3\n", "Wide\n"};
static const char *const sHudScaleText[] = {"Normal\n", "High\n"};
// Here index and value are opposites: index 0 stores 1 (Upright). Callers must not pass an index
// where a value is wanted; portOptSetIndex and portOptValueIndex convert between them.
static const int32_t sLookVals[] = {1, 0};
static const char *const sLookText[] = {"Upright\n", "Reverse\n"};
static const int32_t sAimControlVals[] = {0, 1};
static const char *const sAimControlText[] = {"Hold\n", "Toggle\n"};
// 0% to 10% by 1%, then 15% to 50% by 5%, of 32768 and of 32767.
static const int32_t sDeadzoneVals[] = {0,    328,  655,  983,   1311,  1638,  1966,  2294,  2621, 2949,
                                        3277, 4915, 6554, 8192,  9830,  11469, 13107, 14746, 16384};
// The two tables differ by one in a few places because of the different full scale: 20% of 32768
// rounds to 6554, 20% of 32767 to 6553.
static const int32_t sTriggerVals[] = {0,    328,  655,  983,   1311,  1638,  1966,  2294,  2621, 2949,
                                       3277, 4915, 6553, 8192,  9830,  11468, 13107, 14745, 16384};
static const char *const sPercentText[] = {"0%\n",  "1%\n",  "2%\n",  "3%\n",  "4%\n",  "5%\n",  "6%\n",
                                           "7%\n",  "8%\n",  "9%\n",  "10%\n", "15%\n", "20%\n", "25%\n",
                                           "30%\n", "35%\n", "40%\n", "45%\n", "50%\n"};
// The stored values are tenths, but the row is a list, so the decimal form exists only in the two
// text tables. The text "1.5" matches an ini word and gives 15.
static const int32_t sStickScaleVals[] = {5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
                                          18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30};
static const char *const sStickScaleText[] = {"0.5\n", "0.6\n", "0.7\n", "0.8\n", "0.9\n", "1.0\n", "1.1\n",
                                              "1.2\n", "1.3\n", "1.4\n", "1.5\n", "1.6\n", "1.7\n", "1.8\n",
                                              "1.9\n", "2.0\n", "2.1\n", "2.2\n", "2.3\n", "2.4\n", "2.5\n",
                                              "2.6\n", "2.7\n", "2.8\n", "2.9\n", "3.0\n"};
static const char *const sStickScaleIni[] = {"0.5", "0.6", "0.7", "0.8", "0.9", "1.0", "1.1", "1.2", "1.3",
                                             "1.4", "1.5", "1.6", "1.7", "1.8", "1.9", "2.0", "2.1", "2.2",
                                             "2.3", "2.4", "2.5", "2.6", "2.7", "2.8", "2.9", "3.0"};
static const int32_t sOverlayPadVals[] = {0, 1, 2};
static const char *const sOverlayPadText[] = {"BACK + START\n", "L3 + R3\n", "GUIDE only\n"};
static const char *const sChannelText[] = {"Stable\n", "Alpha\n"};

// A row's position is its option index.
static const PortOpt sOpts[PORTOPT_COUNT] = {
    LIST("fullscreen", D, "Display Mode", CD, sFullscreenVals, sFullscreenText, sFullscreenIni),  // 0
    LIST("widescreen", D, "Widescreen", CD, sWidescreenVals, sWidescreenText, nullptr),
    TOGGLE("vsync", D, "VSync", CD),
    LIST("maxfps", D, "Max FPS", CD, sMaxfpsVals, sMaxfpsText, nullptr),
    LIST("filtering", D, "Texture Filter", CD, sFilterVals, sFilterText, sFilterIni),
    LIST("anisotropy", D, "Anisotropy", CD, sAnisoVals, sAnisoText, nullptr),  // 5
    LIST("msaa", D, "MSAA", CD, sMsaaVals, sMsaaText, nullptr),
    TOGGLE("filter_2d", D, "2D Filtering", CD),
    TOGGLE("high_lod", D, "High Detail", CD),
    LIST("low_res", D, "3D Resolution", CD, sLowResVals, sLowResText, nullptr),
    TOGGLE("mipmaps", D, "Mipmaps", CD),  // 10
    TOGGLE("p64_aa", D, "Classic Mode", CD),
    TOGGLE("classic_res", D, "3D Resolution", CD),
    TOGGLE("classic_filter", D, "Texture Filter", CD),
    TOGGLE("classic_aniso", D, "Anisotropy", CD),
    TOGGLE("classic_pacing", D, "Max FPS", CD),  // 15
    TOGGLE("classic_msaa", D, "MSAA", CD),
    TOGGLE("classic_mipmaps", D, "Mipmaps", CD),
    TOGGLE("classic_filter2d", D, "2D Filtering", CD),
    TOGGLE("classic_pillars", D, "4:3 Pillars", CD),
    TOGGLE("classic_hitches", D, "Load Hitches", CD),  // 20
    TOGGLE("classic_p64aa", D, "P64 AA", CD),
    TOGGLE("classic_composite", D, "Composite Video", CD),
    RANGE("hfov_wide", D, "Field of View", CD, 70, 140, 5, ""),
    TOGGLE_L("weapon_fov", D, "Weapon FOV", CD, sWeaponFovText),
    TOGGLE("show_fps", D, "FPS Counter", CG),  // 25
    TOGGLE("mission_timer", D, "Mission Timer", CG),
    TOGGLE("pause_pillars", D, "Pause Pillars", CG),
    LIST("health_wide", D, "Health", CG, sRatioVals, sRatioText, nullptr),
    LIST("hud_wide", D, "HUD", CG, sRatioVals, sRatioText, nullptr),
    TOGGLE_L("hud_scale", D, "HUD Scale", CG, sHudScaleText),  // 30
    TOGGLE("scope_steady", D, "Steady Scope", CG),
    TOGGLE("distance_fading", D, "Distance Fading", CG),
    TOGGLE("fix_shootthrough", D, "Shoot-Through Fix", CG),
    TOGGLE("true_enemy_rockets", D, "True Enemy Rockets", CG),
    TOGGLE("unlock_all", D, "Unlock All", CG),  // 35
    TOGGLE("always_crosshair", D, "Always Crosshair", CG),
    TOGGLE("aim_lock", D, "Aim Lock", CG),
    TOGGLE("head_roll", D, "Stamina Sway", CG),
    TOGGLE("random_blood", D, "Random Blood", CG),
    TOGGLE("mp_sight_on_screen", D, "Sight on Screen", CG),  // 40
    TOGGLE("mp_no_auto_aim", D, "No Auto Aim", CG),
    TOGGLE("mp_aim_lock", D, "Aim Lock", CG),
    TOGGLE("mp_show_names", D, "Player Names", CG),
    TOGGLE("mp_always_crosshair", D, "Always Crosshair", CG),
    TOGGLE("mp_fix_shootthrough", D, "Shoot-Through Fix", CG),  // 45
    TOGGLE("mp_spawn_weapon", D, "Spawn with Weapon", CG),
    TOGGLE("mp_random_spawns", D, "Random Spawns", CG),
    TOGGLE("mp_head_roll", D, "Stamina Sway", CG),
    TOGGLE("mp_unlimited_explosions", D, "Unlimited Explosions", CG),
    TOGGLE("mp_harrun_health", D, "Harrun Health", CG),  // 50
    TOGGLE("mp_no_armor", D, "No Armor", CG),
    TOGGLE("mp_friendly_fire", D, "Friendly Fire", CG),
    TOGGLE("unlimited_explosions", D, "Unlimited Explosions", CG),
    TOGGLE("mouse_auto_aim", D, "Mouse Auto Aim", CG),
    TOGGLE("watch_static", D, "Watch Static", CG),  // 55
    TOGGLE("fast_pause", D, "Fast Pause", CG),
    TOGGLE("armor_hud", D, "Armor Pickup HUD", CG),
    TOGGLE("mp_invisibility", D, "Invisibility", CG),
    TOGGLE("mp_grob_mode", D, "Grob Mode", CG),
    TOGGLE("mp_tiny_players", D, "Tiny Players", CG),  // 60
    TOGGLE("mp_paintball", D, "Paintball Mode", CG),
    TOGGLE("mp_no_radar", D, "No Radar", CG),
    TOGGLE("mp_turbo_mode", D, "Turbo Mode", CG),
    TOGGLE("mp_unlimited_ammo", D, "Unlimited Ammo", CG),
    LIST("mp_hud_wide", D, "HUD Layout", CG, sRatioVals, sRatioText, nullptr),  // 65
    TOGGLE("mp_pillarbox", D, "Pillarbox", CG),
    LIST("look_updown", D, "Look Up/Down", CG, sLookVals, sLookText, nullptr),
    TOGGLE("auto_aim", D, "Auto-Aim", CG),
    LIST("aim_control", D, "Aim Control", CG, sAimControlVals, sAimControlText, nullptr),
    TOGGLE("sight_on_screen", D, "Sight on Screen", CG),  // 70
    TOGGLE("look_ahead", D, "Look Ahead", CG),
    TOGGLE("ammo_on_screen", D, "Ammo on Screen", CG),
    TOGGLE("mouse", I, "Mouse Look", CM),
    TOGGLE("smart_mouse_lock", I, "Smart Mouse Lock", CM),
    TOGGLE("p1_hybrid", I, "P1 Hybrid Input", CM),  // 75
    TENTHS("mouse_sens_x", I, "Sensitivity X", CM, 5, 100, 5),
    TENTHS("mouse_sens_y", I, "Sensitivity Y", CM, 5, 100, 5),
    TENTHS("mouse_sens_aim", I, "Aim Sensitivity", CM, 2, 30, 2),
    LIST_FRAC("deadzone", I, "Move Deadzone", CC, sDeadzoneVals, sPercentText, 32768),
    LIST_FRAC("deadzone_look", I, "Look Deadzone", CC, sDeadzoneVals, sPercentText, 32768),  // 80
    LIST_FRAC("trigger_threshold", I, "Trigger Point", CC, sTriggerVals, sPercentText, 32767),
    LIST("stick_scale", I, "Stick Sensitivity", CC, sStickScaleVals, sStickScaleText, sStickScaleIni),
    RANGE("pads", I, "Controllers", CC, 1, 4, 1, ""),
    TOGGLE("rumble", I, "Rumble", CC),
    TOGGLE("detonate_use_reload", I, "Use+Rld Detonate", CC),  // 85
    TOGGLE("shoot_next_prev", I, "Shoot+Next = Prev", CC),
    TOGGLE("pad1_gadget_switch", I, "Gadget Switch", CC),
    TOGGLE("pad2_gadget_switch", I, "Gadget Switch", CC),
    TOGGLE("pad3_gadget_switch", I, "Gadget Switch", CC),
    TOGGLE("pad4_gadget_switch", I, "Gadget Switch", CC),  // 90
    TOGGLE("pad1_lr_classic", I, "L+R Classic Mode", CC),
    TOGGLE("pad2_lr_classic", I, "L+R Classic Mode", CC),
    TOGGLE("pad3_lr_classic", I, "L+R Classic Mode", CC),
    TOGGLE("pad4_lr_classic", I, "L+R Classic Mode", CC),
    RANGE("music_volume", D, "Music Volume", CA, 0, 100, 5, "%"),  // 95
    RANGE("sfx_volume", D, "Sound Volume", CA, 0, 100, 5, "%"),
    TOGGLE("stereo_pan", D, "Stereo Pan", CA),
    TOGGLE("mute_unfocused", D, "Mute in Background", CA),
    TOGGLE("no_aim_crouch", I, "No Aim+Dn Crouch", CC),
    TOGGLE("background_input", I, "BG Input", CC),  // 100
    LIST("overlay_pad", I, "Overlay Button", CC, sOverlayPadVals, sOverlayPadText, nullptr),
    TOGGLE("setting_help", D, "Setting Help", CG),
    TOGGLE_L("update_alpha", D, "Release Channel", CG, sChannelText),
    TOGGLE("community_invite", D, "Discord Invite Seen", CG),
};

// This has to stay equal to the position of the "p64_aa" row in sOpts. A row inserted above it
// shifts the position, and portClassicToggle and portOptResetDefaults would then act on a
// different setting.
#define P64_AA_ROW 11

// Indexed by the category number, so the order here must follow the PORTOPT_CAT_ values.
static const char *const sCategoryLabels[PORTOPT_CAT_COUNT] = {"Display\n", "Gameplay\n", "Mouse\n", "Controller\n",
                                                               "Audio\n"};

// Extra words a list option accepts when set from text.
static const struct {
    // Compared exactly with the row's key, so it must be spelled as in sOpts; the word below is
    // matched without regard to case.
    const char *key;
    const char *word;
    int32_t value;
} sEnumAliases[] = {
    {"low_res", "hw", 240},
    {"low_res", "off", 0},
    {"fullscreen", "borderless", 1},
    {"filtering", "threepoint", 2},
    {"filtering", "three-point", 2},
};

// Classic Mode: the settings it takes over, their classic values and the
// part switch of each (bits 0 to 6 of the parts mask).
static const char *const sClassicKeys[CFG_CLASSIC_COUNT] = {"low_res", "filtering", "anisotropy", "maxfps",
                                                            "msaa",    "mipmaps",   "filter_2d"};
// All three tables share one index, which is also the index in the saved array handed to the video
// module. Entry 4, for example, is msaa, its classic value 2 and its switch classic_msaa.
// Reordering one table alone would save or restore values under the wrong setting.
static const int32_t sClassicVals[CFG_CLASSIC_COUNT] = {240, 2, 8, -1, 2, 1, 1};
static const char *const sClassicPartKeys[CFG_CLASSIC_COUNT] = {"classic_res",     "classic_filter",
                                                                "classic_aniso",   "classic_pacing",
                                                                "classic_msaa",    "classic_mipmaps",
                                                                "classic_filter2d"};

// --- Help texts ---------------------------------------------------------------------------

#define HELP_KEY_MAX 47

// Keys that begin with @ belong to menu items that have no row in sOpts. A missing entry is
// harmless: portOptHelp returns null for it.
static const struct {
    const char *key;
    const char *text;
} sHelp[] = {
    {"look_updown", "Upright: push up to look up. Reverse inverts it."},
    {"auto_aim", "Aim helps you onto targets near the crosshair."},
    {"aim_control", "Hold: aim while the button is held. Toggle: press to switch."},
    {"look_ahead", "The view tilts to follow slopes and stairs ahead."},
    {"aim_lock", "The crosshair stays centred while you aim."},
    {"scope_steady", "Scoped weapons do not sway."},
    {"head_roll", "The view rolls gently as you run."},
    {"unlock_all", "Every mission and cheat counts as unlocked."},
    {"fix_shootthrough", "Shots no longer pass through thin walls and doors."},
    {"distance_fading", "Far objects fade out instead of popping away."},
    {"true_enemy_rockets", "Enemy rockets fly and hurt as the player's do."},
    {"unlimited_explosions", "Up to 100 explosions at once."},
    {"watch_static", "The watch screen shows its static effect."},
    {"fast_pause", "The watch opens and closes without its animation."},
    {"mouse_auto_aim", "Auto-aim also helps when you aim with the mouse."},
    {"high_lod", "Models keep their detailed form at a distance."},
    {"random_blood", "Blood effects vary from hit to hit."},
    {"setting_help", "Shows these help lines beside the settings."},
    {"sight_on_screen", "Shows the crosshair while you are not aiming."},
    {"always_crosshair", "The crosshair stays on screen at all times."},
    {"crosshair_color", "The colour of the crosshair."},
    {"ammo_on_screen", "Shows the ammo count on screen."},
    {"mission_timer", "Shows the mission time on screen."},
    {"pause_pillars", "Side bars ease in while the game is paused."},
    {"hud_wide", "4:3 keeps the HUD in the middle; Wide spreads it to the edges."},
    {"health_wide", "4:3 keeps the health bar in the middle; Wide spreads it out."},
    {"hud_scale", "High draws the HUD at double resolution on large screens."},
    {"show_fps", "Shows the frame rate in a corner."},
    {"armor_hud", "Shows armor pickups on the HUD."},
    {"mp_sight_on_screen", "Shows the crosshair in multiplayer."},
    {"mp_no_auto_aim", "Turns auto-aim off for every player in multiplayer."},
    {"mp_aim_lock", "The crosshair stays centred while aiming in multiplayer."},
    {"mp_show_names", "Shows player names above their heads."},
    {"mp_always_crosshair", "The crosshair stays on screen in multiplayer."},
    {"mp_fix_shootthrough", "Shots no longer pass through thin walls in multiplayer."},
    {"mp_spawn_weapon", "Players start with a weapon in hand."},
    {"mp_random_spawns", "Players start at random spawn points."},
    {"mp_head_roll", "The view rolls gently as you run in multiplayer."},
    {"mp_unlimited_explosions", "Up to 100 explosions at once in multiplayer."},
    {"mp_harrun_health", "Players start with Harrun's extra health."},
    {"mp_no_armor", "Armor is removed from multiplayer levels."},
    {"mp_hud_wide", "4:3 keeps the split-screen HUD in the middle; Wide spreads it out."},
    {"mp_pillarbox", "Split screens keep a 4:3 picture with side bars."},
    {"mp_friendly_fire", "Shots hurt players of your own team."},
    {"mp_invisibility", "Every player is invisible."},
    {"mp_grob_mode", "Every player is Grob."},
    {"mp_tiny_players", "Every player is tiny."},
    {"mp_paintball", "Shots leave paint instead of bullet holes."},
    {"mp_no_radar", "The radar is hidden."},
    {"mp_turbo_mode", "Everyone moves much faster."},
    {"mp_unlimited_ammo", "Weapons never run out of ammo."},
    {"mouse", "Move the view with the mouse."},
    {"smart_mouse_lock", "The mouse is held only while the game has focus."},
    {"mouse_sens_x", "How fast the mouse turns the view left and right."},
    {"mouse_sens_y", "How fast the mouse turns the view up and down."},
    {"mouse_sens_aim", "Mouse speed while aiming, relative to the normal speed."},
    {"p1_hybrid", "Player 1 can use the mouse and keyboard and a pad together."},
    {"deadzone", "How far the move stick must travel before it counts."},
    {"deadzone_look", "How far the look stick must travel before it counts."},
    {"trigger_threshold", "How far a trigger must be pressed before it counts."},
    {"stick_scale", "How strongly stick movement turns the view."},
    {"rumble", "Pads rumble when you fire or are hit."},
    {"pad1_gadget_switch", "A button switches between weapons and gadgets."},
    {"pad1_lr_classic", "Hold L+R for half a second to toggle Classic Mode."},
    {"detonate_use_reload", "Use and reload together set off mines."},
    {"shoot_next_prev", "Shoot with next weapon selects the previous one."},
    {"no_aim_crouch", "Aim with down no longer crouches."},
    {"background_input", "Pads still work while the window is not in front."},
    {"overlay_pad", "The pad buttons that open the overlay."},
    {"fullscreen", "Windowed, borderless full screen or exclusive full screen."},
    {"@resolution", "The window or screen size."},
    {"vsync", "Waits for the screen's refresh to avoid tearing."},
    {"widescreen", "Stretch fills the screen; Wide shows more; 4:3 adds side bars."},
    {"p64_aa", "P64 look and pacing."},
    {"hfov_wide", "The horizontal field of view on a 16:9 screen."},
    {"weapon_fov", "Match View draws the gun with the view's field of view."},
    {"low_res", "The height the 3D picture is drawn at."},
    {"filtering", "How textures are smoothed."},
    {"anisotropy", "Keeps textures sharp at steep angles."},
    {"msaa", "Smooths the edges of shapes."},
    {"filter_2d", "Smooths text and flat pictures."},
    {"maxfps", "The highest frame rate; Hardware paces like the P64."},
    {"@apply", "Applies the chosen video settings."},
    {"classic_res", "Classic Mode renders 3D at the P64's 240 lines."},
    {"classic_filter", "Classic Mode uses the P64's 3-point texture filter."},
    {"classic_aniso", "Classic Mode sets anisotropy to 8x."},
    {"classic_pacing", "Classic Mode runs at the P64's own frame pacing."},
    {"classic_msaa", "Classic Mode sets MSAA to 2x."},
    {"classic_mipmaps", "Classic Mode uses mipmaps as the P64 does."},
    {"classic_filter2d", "Classic Mode smooths text and flat pictures."},
    {"classic_pillars", "Classic Mode shows a 4:3 picture with side bars."},
    {"classic_hitches", "Classic Mode pauses for loading as the P64 does."},
    {"classic_p64aa", "Classic Mode blends edges as the P64 does."},
    {"classic_composite", "Classic Mode imitates a composite cable."},
    {"music_volume", "The music's loudness."},
    {"sfx_volume", "The loudness of sound effects."},
    {"stereo_pan", "Effects come from the side they happen on."},
    {"mute_unfocused", "Sound stops while the window is not in front."},
    {"update_alpha", "Stable: finished releases only. Alpha: release candidates too, earlier and less tested."},
    {"@player", "The player whose controls you are changing."},
    {"@input_device", "The device this player uses."},
    {"@rebind", "Change which keys or buttons do what."},
    {"@page_mousekb", "Mouse and keyboard settings and binds."},
    {"@page_pad", "Controller settings and binds."},
    {"@page_ctlgeneral", "Control settings shared by every device."},
    {"@reset_binds", "Puts every bind back to its default."},
    {"@bind_mode", "Port uses PC controls; P64 drives it as a P64 pad."},
    {"@control_style", "Vorl's P64 control style for this pad."},
    {"@bind_config", "Loads a saved pad layout."},
    {"@manage_config", "Saves, renames or deletes pad layouts."},
    {"@bind", "Press, then a key or button to add. Del or hold to unbind."},
    {"@page_general", "General game settings."},
    {"@page_hud", "What the HUD shows and how."},
    {"@page_portopts", "Settings the PC version adds."},
    {"@page_video", "Picture, window and frame rate settings."},
    {"@page_audio", "Music and sound settings."},
};

// --- Module state --------------------------------------------------------------------------

static int32_t sOptDefault[PORTOPT_COUNT];
// Tells a captured default of 0 apart from a row that no owner answered for, which
// portOptResetDefaults has to leave alone.
static bool sOptDefaultHave[PORTOPT_COUNT];
// While this is set, changes still take effect at once but portOptSave writes nothing; the release
// or the exit handler then writes everything in one go.
static int sSaveHold;
static int sSaveFlushRegistered;

// --- Helpers ----------------------------------------------------------------------------------

static bool optIndexOk(int i) { return i >= 0 && i < PORTOPT_COUNT; }

// Plain ASCII folding, independent of the locale, so keys and words match the same way on every
// system. Bytes above 127 pass through unchanged.
static int asciiLower(int c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

static bool asciiIEq(const char *a, const char *b) {
    while (*a && asciiLower((unsigned char)*a) == asciiLower((unsigned char)*b)) a++, b++;
    // The loop ends at the first difference or at the end of a. Comparing once more makes "msaa"
    // and "msaa2" differ, because the closing zero is then held against the 2.
    return asciiLower((unsigned char)*a) == asciiLower((unsigned char)*b);
}

// Label equality ignoring case and the label's own line break.
static bool labelIEq(const char *label, const char *text) {
    // Menu texts end in a line break that typed text lacks, so only the part before it is
    // compared: "Point\n" equals "point".
    size_t n = strcspn(label, "\n");
    if (strlen(text) != n) return false;
    for (size_t k = 0; k < n; k++)
        if (asciiLower((unsigned char)label[k]) != asciiLower((unsigned char)text[k])) return false;
    return true;
}

// The live value comes from the first owner that knows the key.
static bool optLiveKey(const char *key, int *out) {
    int v = 0;
    // The calls run in this order and stop at the first that succeeds, so a key known to two
    // owners is read from the earlier one. portOptSetInternal asks the owners in the same order;
    // keep the two alike, or a value could be written in one place and read from another.
    if (portVideoOptionGet(key, &v) || portInputOptionGet(key, &v) || portJoyPortOptionGet(key, &v)) {
        *out = v;
        return true;
    }
    return false;
}

// Checks the index before touching the table, so the public functions built on it can be given any
// index. It returns false for a bad index as well as for a row without an owner, and leaves *out
// unset in both cases.
static bool optLive(int i, int *out) { return optIndexOk(i) && optLiveKey(sOpts[i].key, out); }

static int optListIndexOf(const PortOpt *o, int v) {
    for (int e = 0; e < o->min; e++)
        if (o->values[e] == v) return e;
    return -1;
}

static int optCount(const PortOpt *o) {
    switch (o->kind) {
    case PORTOPT_TOGGLE: return 2;
    case PORTOPT_LIST: return o->min;
    // The count includes both ends: 70 to 140 by 5 gives 70 / 5 + 1 = 15 positions. A step of zero
    // gives 0 instead of a division by zero.
    default: return (o->step > 0 && o->max >= o->min) ? (o->max - o->min) / o->step + 1 : 0;
    }
}

static void optSaveUnlessHeld(void) {
    if (!sSaveHold) portOptSave();
}

// --- Lookup and plain reads ------------------------------------------------------------------

int portOptCount(void) { return PORTOPT_COUNT; }
int portOptCategoryCount(void) { return PORTOPT_CAT_COUNT; }
int portOptCategoryOf(int i) { return optIndexOk(i) ? sOpts[i].category : -1; }
const char *portOptCategoryLabel(int cat) {
    return (cat >= 0 && cat < PORTOPT_CAT_COUNT) ? sCategoryLabels[cat] : "?\n";
}
const char *portOptLabel(int i) { return optIndexOk(i) ? sOpts[i].label : "?"; }
const char *portOptKey(int i) { return optIndexOk(i) ? sOpts[i].key : nullptr; }
const char *portOptSection(int i) { return optIndexOk(i) ? sOpts[i].section : ""; }

int portOptFind(const char *key) {
    // The search ignores case and returns the row index, or -1 for null or an unknown key. That -1
    // can go straight into the other functions, which check their index.
    if (!key) return -1;
    // "hw_mipmaps" is accepted as a second name for the mipmaps row; saving always writes the key
    // from the table.
    if (asciiIEq(key, "hw_mipmaps")) key = "mipmaps";
    for (int i = 0; i < PORTOPT_COUNT; i++)
        if (asciiIEq(sOpts[i].key, key)) return i;
    return -1;
}

int portOptAvailable(int i) {
    int v;
    // A row counts as available when one of the three owners answers for its key, so the result
    // can differ between builds or change if an owner starts to answer later.
    return optLive(i, &v) ? 1 : 0;
}

int portOptIsToggle(int i) { return optIndexOk(i) && sOpts[i].kind == PORTOPT_TOGGLE; }
int portOptIsRanged(int i) {
    return optIndexOk(i) && (sOpts[i].kind == PORTOPT_RANGE || sOpts[i].kind == PORTOPT_TENTHS);
}

int portOptGet(int i) {
    int v = 0;
    // A result of 0 can mean the value 0 or an unavailable row; portOptAvailable tells the two
    // apart.
    return optLive(i, &v) ? v : 0;
}

int portOptValueCount(int i) { return optIndexOk(i) ? optCount(&sOpts[i]) : 0; }

// --- Texts ---------------------------------------------------------------------------------------

static const char *optNumberText(const PortOpt *o, int v, char *buf, size_t n) {
    if (o->kind == PORTOPT_TENTHS) {
        // The sign is printed separately because -5 / 10 is 0 in integer division and would lose
        // it: -5 becomes "-0.5".
        int a = v < 0 ? -v : v;
        snprintf(buf, n, "%s%d.%d%s\n", v < 0 ? "-" : "", a / 10, a % 10, o->suffix);
    } else if (o->kind == PORTOPT_LIST && o->base > 0) {
        // Adding half the base rounds to the nearest percent. For 1000 of 32768 this is (100000 +
        // 16384) / 32768 = 3, shown as "3%". The wide type keeps the multiplication by 100 from
        // overflowing.
        long long pct = ((long long)v * 100 + o->base / 2) / o->base;
        snprintf(buf, n, "%lld%s\n", pct, o->suffix);
    } else {
        snprintf(buf, n, "%d%s\n", v, o->suffix);
    }
    return buf;
}

static const char *optTextOf(const PortOpt *o, int v, char *buf, size_t n) {
    switch (o->kind) {
    case PORTOPT_TOGGLE:
        if (o->valueText) return o->valueText[v ? 1 : 0];
        return v ? "ON\n" : "OFF\n";
    case PORTOPT_LIST: {
        // A live value need not be in the list, since numbers within the list's span are accepted
        // as text. Such a value is shown as a number: a maxfps of 70 reads "70".
        int e = optListIndexOf(o, v);
        if (e >= 0 && o->valueText) return o->valueText[e];
        return optNumberText(o, v, buf, n);
    }
    default: return optNumberText(o, v, buf, n);
    }
}

const char *portOptValueText(int i) {
    // The returned text may point into this buffer and then lasts only until the next call.
    // portOptValueTextAt has a buffer of its own, so one result from each function can be held at
    // the same time.
    static char buf[32];
    int v;
    if (!optLive(i, &v)) return "N/A\n";
    return optTextOf(&sOpts[i], v, buf, sizeof buf);
}

const char *portOptValueTextAt(int i, int idx) {
    static char buf[32];
    if (!optIndexOk(i)) return "?\n";
    const PortOpt *o = &sOpts[i];
    // Indexes run over optCount positions, the same numbering that portOptSetIndex accepts, so a
    // menu can list texts from 0 and pass the chosen position back.
    if (idx < 0 || idx >= optCount(o)) return "?\n";
    switch (o->kind) {
    case PORTOPT_TOGGLE: return optTextOf(o, idx, buf, sizeof buf);
    case PORTOPT_LIST: return optTextOf(o, o->values[idx], buf, sizeof buf);
    default: return optTextOf(o, o->min + idx * o->step, buf, sizeof buf);
    }
}

static void optIniText(const PortOpt *o, int v, char *buf, int n) {
    // Words are preferred over numbers when saving. A list without words, or a value not in the
    // list, falls through to the plain number, which portOptParseText reads back.
    if (o->kind == PORTOPT_LIST && o->iniText) {
        int e = optListIndexOf(o, v);
        if (e >= 0 && o->iniText[e]) {
            snprintf(buf, (size_t)n, "%s", o->iniText[e]);
            return;
        }
    }
    // Tenths are saved with their decimal point, 25 as "2.5", because the parser reads a bare "25"
    // as 25.0.
    if (o->kind == PORTOPT_TENTHS) {
        int a = v < 0 ? -v : v;
        snprintf(buf, (size_t)n, "%s%d.%d", v < 0 ? "-" : "", a / 10, a % 10);
    } else {
        snprintf(buf, (size_t)n, "%d", v);
    }
}

int portOptValueIni(int i, char *buf, int n) {
    int v;
    if (!buf || n <= 0) return 0;
    // The buffer is emptied first, so that a caller who ignores the return value still finds a
    // valid string when the row is unavailable.
    buf[0] = '\0';
    if (!optLive(i, &v)) return 0;
    optIniText(&sOpts[i], v, buf, n);
    return 1;
}

int portOptRangeText(int i, char *buf, int n) {
    if (!buf || n <= 0) return 0;
    buf[0] = '\0';
    if (!optIndexOk(i)) return 0;
    const PortOpt *o = &sOpts[i];
    int len = 0;
    switch (o->kind) {
    case PORTOPT_TOGGLE: len = snprintf(buf, (size_t)n, "on | off"); break;
    case PORTOPT_LIST:
        len = snprintf(buf, (size_t)n, "one of:");
        // snprintf returns the length it wanted to write, so len can pass n once the buffer is
        // full. The len < n test stops the loop before n - len reaches zero or turns negative.
        for (int e = 0; e < o->min && len < n; e++) {
            if (o->iniText && o->iniText[e]) len += snprintf(buf + len, (size_t)(n - len), " %s", o->iniText[e]);
            else len += snprintf(buf + len, (size_t)(n - len), " %d", (int)o->values[e]);
        }
        break;
    case PORTOPT_TENTHS:
        len = snprintf(buf, (size_t)n, "%d.%d..%d.%d", (int)o->min / 10, (int)o->min % 10, (int)o->max / 10,
                       (int)o->max % 10);
        break;
    case PORTOPT_RANGE:
        len = snprintf(buf, (size_t)n, "%d..%d step %d", (int)o->min, (int)o->max, (int)o->step);
        break;
    default: break;
    }
    // After truncation the wanted length is too large, so the length really present in the buffer,
    // n - 1, is returned instead.
    return len < n ? len : n - 1;
}

// --- Indexes --------------------------------------------------------------------------------------

static int optIndexOfValue(const PortOpt *o, int v) {
    switch (o->kind) {
    case PORTOPT_TOGGLE: return v ? 1 : 0;
    case PORTOPT_LIST: return optListIndexOf(o, v);
    default:
        // Only values exactly on the grid have an index: with 70 to 140 by 5, 75 has index 1 and
        // 72 has none. Checking the step first also keeps the remainder from dividing by zero.
        if (o->step <= 0 || v < o->min || v > o->max || (v - o->min) % o->step != 0) return -1;
        return (v - o->min) / o->step;
    }
}

int portOptValueIndex(int i) {
    int v;
    if (!optLive(i, &v)) return -1;
    return optIndexOfValue(&sOpts[i], v);
}

// The listed positive entry nearest v: below it (dir > 0), above it
// (dir < 0) or either (dir 0, ties to the lower value); -1 when none.
static int optListNearPositive(const PortOpt *o, int v, int dir) {
    int best = -1;
    long long bestDist = 0;
    for (int e = 0; e < o->min; e++) {
        int x = o->values[e];
        // Zero and negative entries are special modes such as Uncapped or Native, so their
        // distance from a real quantity means nothing.
        if (x <= 0) continue;
        if ((dir > 0 && x >= v) || (dir < 0 && x <= v)) continue;
        long long dist = x > v ? (long long)x - v : (long long)v - x;
        // The second test settles ties by value, not by table order: a maxfps of 35 is 5 away from
        // both 30 and 40, and 30 wins.
        if (best < 0 || dist < bestDist || (dist == bestDist && x < o->values[best])) {
            best = e;
            bestDist = dist;
        }
    }
    return best;
}

int portOptValueIndexNear(int i, int dir) {
    int v;
    if (!optLive(i, &v)) return -1;
    const PortOpt *o = &sOpts[i];
    // For a value between two positions, the result is the neighbour a step in direction dir would
    // start from, so that adding dir lands on the next real position. With maxfps 70, dir 1 gives
    // the index of 60 and dir -1 that of 75; dir 0 gives the nearest.
    int exact = optIndexOfValue(o, v);
    if (exact >= 0) return exact;
    if (o->kind == PORTOPT_LIST) {
        if (v <= 0) return -1;
        int e = optListNearPositive(o, v, dir);
        // When nothing is listed on the wanted side, the nearest entry on either side is used: 400
        // with dir -1 has nothing above it and gives the index of 360.
        return e >= 0 ? e : optListNearPositive(o, v, 0);
    }
    int count = optCount(o);
    if (count <= 0) return -1;
    // Below the range, -1 is a position just before the first, so that one step up reaches index
    // 0. Callers have to allow for it and for the matching count returned above the range.
    if (v < o->min) return dir > 0 ? -1 : 0;
    // The last position that whole steps reach, which would lie below max if the step did not
    // divide the range evenly.
    int last = o->min + (count - 1) * o->step;
    if (v > last) return dir < 0 ? count : count - 1;
    int below = (v - o->min) / o->step;
    int rem = (v - o->min) % o->step;
    if (dir > 0) return below;
    if (dir < 0) return below + 1;
    // Doubling the remainder avoids fractions, and an exact half rounds up. With a step of 5 from
    // 70, 72 gives 4 < 5 and index 0, while 73 gives 6 and index 1.
    return rem * 2 >= o->step ? below + 1 : below;
}

// --- Setting ----------------------------------------------------------------------------------------

static bool classicModeOn(void) {
    int v = 0;
    // Counts as off when no owner knows the key, so the part switches then act as plain toggles.
    return optLiveKey("p64_aa", &v) && v != 0;
}

static int classicOwnedPart(const char *key) {
    // Returns the index of the setting that a part switch governs. The other classic switches,
    // such as classic_pillars, have no such setting and give -1, so they are simply stored.
    for (int k = 0; k < CFG_CLASSIC_COUNT; k++)
        if (strcmp(key, sClassicPartKeys[k]) == 0) return k;
    return -1;
}

int portOptSetInternal(int i, int v) {
    if (!optIndexOk(i)) return 0;
    const char *key = sOpts[i].key;
    // Every change in this file passes through here. A result of 0 means that no owner took the
    // key and value, and callers then skip the save.
    if (!portVideoOptionSet(key, v) && !portInputOptionSet(key, v) && !portJoyPortOptionSet(key, v)) return 0;
    int part = classicOwnedPart(key);
    // Flipping a part switch while Classic Mode runs has to act on its setting at once. The
    // recursive calls below go no deeper, because the seven owned settings are not part switches
    // themselves.
    if (part >= 0 && classicModeOn()) {
        int owned = portOptFind(sClassicKeys[part]);
        int saved[CFG_CLASSIC_COUNT] = {};
        int count = portVideoClassicSavedGet(saved);
        if (v == 0) {
            // The part gives the setting back.
            if (part < count) portOptSetInternal(owned, saved[part]);
        } else {
            // The whole array is written back below, so entries the record lacks are filled from
            // the live values instead of being stored as zeros.
            for (int k = count; k < CFG_CLASSIC_COUNT; k++) {
                int live = 0;
                saved[k] = optLiveKey(sClassicKeys[k], &live) ? live : 0;
            }
            int live = 0;
            // The player may have changed this setting while its part was off, so the live value
            // replaces the older saved one. It must be read before the classic value overwrites
            // it: with msaa at 4, turning classic_msaa on saves 4 and sets 2, and turning it off
            // brings 4 back.
            saved[part] = optLiveKey(sClassicKeys[part], &live) ? live : 0;
            portVideoClassicSavedSet(saved);
            portOptSetInternal(owned, sClassicVals[part]);
        }
    }
    return 1;
}

// Tenths syntax: optional sign, digits, an optional point and digits (only
// the first counts), an optional '%', then only blanks; at least one digit.
static bool optParseTenths(const char *s, long long *tenths) {
    int sign = 1;
    long long whole = 0;
    int frac = 0;
    bool digits = false;
    if (*s == '+' || *s == '-') sign = (*s++ == '-') ? -1 : 1;
    while (*s >= '0' && *s <= '9') {
        // Once the number reaches a thousand million, further digits are read but no longer added.
        // This prevents overflow and still leaves a result far outside the range of every row.
        if (whole < 1000000000LL) whole = whole * 10 + (*s - '0');
        digits = true;
        s++;
    }
    if (*s == '.') {
        s++;
        // Later decimals are dropped, not rounded: "1.25" gives 12 tenths. ".5" is valid and gives
        // 5, while a lone "." fails the digits test.
        if (*s >= '0' && *s <= '9') frac = *s - '0';
        while (*s >= '0' && *s <= '9') {
            digits = true;
            s++;
        }
    }
    if (*s == '%') s++;
    while (*s == ' ' || *s == '\t') s++;
    if (*s || !digits) return false;
    *tenths = sign * (whole * 10 + frac);
    return true;
}

// The span of a list's stored values: a number given as text must lie in
// it, whoever sends the text.
static bool optListSpanHas(const PortOpt *o, long long v) {
    // This checks the span, not membership: maxfps runs from -1 to 360, so 70 is accepted though
    // unlisted, while 400 is refused. An empty list accepts nothing.
    if (o->min <= 0) return false;
    int32_t lo = o->values[0], hi = o->values[0];
    for (int e = 1; e < o->min; e++) {
        if (o->values[e] < lo) lo = o->values[e];
        if (o->values[e] > hi) hi = o->values[e];
    }
    return v >= lo && v <= hi;
}

int portOptParseText(int i, const char *text, int *out) {
    if (!optIndexOk(i) || !text || !*text || !out) return 0;
    const PortOpt *o = &sOpts[i];
    long long t;
    switch (o->kind) {
    case PORTOPT_TOGGLE: {
        static const char *const on[] = {"on", "1", "true", "yes"};
        static const char *const off[] = {"off", "0", "false", "no"};
        for (int k = 0; k < 4; k++) {
            // The comma expression stores the value and then returns 1 for success. *out is
            // written only on success here and in the other cases.
            if (asciiIEq(text, on[k])) return *out = 1, 1;
            if (asciiIEq(text, off[k])) return *out = 0, 1;
        }
        return 0;
    }
    case PORTOPT_LIST:
        // Words are tried from the most specific to the least: ini words, menu texts, extra words,
        // then a plain number. The order matters for a text like "10%", which matches a deadzone
        // menu text and gives 3277 before it could be read as the number 10.
        for (int e = 0; e < o->min; e++)
            if (o->iniText && o->iniText[e] && asciiIEq(o->iniText[e], text)) return *out = o->values[e], 1;
        for (int e = 0; e < o->min; e++)
            if (o->valueText && o->valueText[e] && labelIEq(o->valueText[e], text)) return *out = o->values[e], 1;
        for (const auto &a : sEnumAliases)
            if (strcmp(a.key, o->key) == 0 && asciiIEq(a.word, text)) return *out = a.value, 1;
        // The parser works in tenths, so the division brings back whole units and drops a
        // fraction: "59.9" becomes 59.
        if (!optParseTenths(text, &t) || !optListSpanHas(o, t / 10)) return 0;
        *out = (int)(t / 10);
        return 1;
    case PORTOPT_TENTHS:
        // The row's bounds are already in tenths, so t is used undivided. Only the range is
        // checked, not the step: "2.3" is accepted as 23, and a later step moves it back onto the
        // grid.
        if (!optParseTenths(text, &t) || t < o->min || t > o->max) return 0;
        *out = (int)t;
        return 1;
    case PORTOPT_RANGE:
        if (!optParseTenths(text, &t) || t / 10 < o->min || t / 10 > o->max) return 0;
        *out = (int)(t / 10);
        return 1;
    default: return 0;
    }
}

int portOptSetIni(int i, const char *text) {
    int v;
    // Parsing comes first, so bad text changes nothing and writes nothing. The save happens only
    // after an owner has taken the value.
    if (!portOptParseText(i, text, &v)) return 0;
    if (!portOptSetInternal(i, v)) return 0;
    optSaveUnlessHeld();
    return 1;
}

// Takes effect without saving, for callers that change several settings or do not want the change
// written now. The value stays out of the file until something else calls portOptSave.
int portOptSetValueQuiet(int i, int v) { return portOptSetInternal(i, v); }

int portOptSetIniQuiet(int i, const char *text) {
    int v;
    return portOptParseText(i, text, &v) && portOptSetInternal(i, v);
}

int portOptSetValue(int i, int v) {
    if (!portOptSetInternal(i, v)) return 0;
    optSaveUnlessHeld();
    return 1;
}

int portOptSetIndex(int i, int idx) {
    if (!optIndexOk(i)) return 0;
    const PortOpt *o = &sOpts[i];
    if (idx < 0 || idx >= optCount(o)) return 0;
    // The reverse of portOptValueIndex: a range index counts steps from the minimum, so index 2 of
    // 70 to 140 by 5 is 80.
    int v = o->kind == PORTOPT_TOGGLE ? (idx != 0) : o->kind == PORTOPT_LIST ? o->values[idx] : o->min + idx * o->step;
    return portOptSetValue(i, v);
}

// --- Stepping ---------------------------------------------------------------------------------------

static int optStepList(const PortOpt *o, int v, int fwd) {
    int n = o->min;
    int e = optListIndexOf(o, v);
    // An unlisted zero or negative value has no meaningful neighbours, so stepping starts at the
    // end of the list it is heading away from.
    if (e < 0 && v <= 0) return o->values[fwd ? 0 : n - 1];
    if (e < 0) {
        // Start from the nearest listed positive value on the far side.
        e = optListNearPositive(o, v, fwd ? 1 : -1);
        if (e < 0) {
            int firstPos = -1, lastPos = -1;
            for (int k = 0; k < n; k++) {
                if (o->values[k] <= 0) continue;
                if (firstPos < 0) firstPos = k;
                lastPos = k;
            }
            if (firstPos < 0) return o->values[fwd ? 0 : n - 1];
            // The value lies outside all positive entries, so a place just beyond the outermost
            // one is used. From 20 forward, the start is one before 30 and the step gives 30; from
            // 400 backward, it is one after 360 and gives 360.
            e = fwd ? firstPos - 1 : lastPos + 1;
        }
    }
    // Adding n before the second remainder is needed because -1 % n is -1 in C++; this way a step
    // back from the first entry wraps to the last.
    e = ((e + (fwd ? 1 : -1)) % n + n) % n;
    return o->values[e];
}

static int optStepRange(const PortOpt *o, int v, int fwd) {
    if (o->step <= 0 || o->max < o->min) return v;
    // A value outside the range does not step but enters it, at the minimum going forward and at
    // the maximum going back.
    if (v < o->min || v > o->max) return fwd ? o->min : o->max;
    int off = v - o->min;
    int nv;
    if (off % o->step == 0) nv = v + (fwd ? o->step : -o->step);
    else nv = o->min + (off / o->step + (fwd ? 1 : 0)) * o->step;
    // Past either end the value wraps to the other: 140 plus 5 would be 145 and becomes 70.
    if (nv > o->max) nv = o->min;
    if (nv < o->min) nv = o->max;
    return nv;
}

int portOptStep(int i, int dir) {
    int v;
    if (dir == 0 || !optLive(i, &v)) return 0;
    const PortOpt *o = &sOpts[i];
    int fwd = dir > 0;
    int nv;
    switch (o->kind) {
    // A toggle flips whichever way it is stepped, and any non-zero live value counts as on.
    case PORTOPT_TOGGLE: nv = v ? 0 : 1; break;
    case PORTOPT_LIST:
        // Protects optStepList, which reads the first or last entry and takes a remainder by the
        // count.
        if (o->min <= 0) return 0;
        nv = optStepList(o, v, fwd);
        break;
    default: nv = optStepRange(o, v, fwd); break;
    }
    if (!portOptSetInternal(i, nv)) return 0;
    optSaveUnlessHeld();
    return 1;
}

// --- Saving and defaults ------------------------------------------------------------------------------

void portOptSave(void) {
    if (sSaveHold) return;
    // These have to match the section strings of the rows exactly, brackets included; a new
    // section must be added here too.
    static const char *const sections[] = {"[display]", "[input]"};
    // vals keeps pointers into this array until portIniWriteStrs has run, so each row needs a slot
    // of its own. The slots are reused for the next section after that call.
    static char texts[PORTOPT_COUNT][PORTOPT_VALUE_TEXT_MAX + 1];
    const char *keys[PORTOPT_COUNT];
    const char *vals[PORTOPT_COUNT];
    for (const char *section : sections) {
        int n = 0;
        for (int i = 0; i < PORTOPT_COUNT; i++) {
            if (strcmp(sOpts[i].section, section) != 0) continue;
            // A row that no owner answers for is left out and its slot is reused, so nothing
            // invented is handed to the writer for a setting this build does not know.
            if (!portOptValueIni(i, texts[n], sizeof texts[n])) continue;
            keys[n] = sOpts[i].key;
            vals[n] = texts[n];
            n++;
        }
        if (n > 0) portIniWriteStrs(section, keys, vals, n);
    }
}

void portOptSaveFlushAtExit(void) {
    if (!sSaveHold) return;
    // The hold has to be cleared first, because portOptSave returns at once while it is set.
    sSaveHold = 0;
    portOptSave();
}

void portOptSaveHold(int on) {
    if (on) {
        // atexit keeps every registration, so the flag prevents the handler from being added again
        // on each hold. The handler makes sure that changes made under a hold that never ended
        // still reach the file.
        if (!sSaveFlushRegistered) {
            sSaveFlushRegistered = 1;
            atexit(portOptSaveFlushAtExit);
        }
        sSaveHold = 1;
        return;
    }
    // Holds do not nest: one release ends them however many were requested. Releasing without a
    // hold writes nothing, and so repeated releases cost no file access.
    bool wasHeld = sSaveHold != 0;
    sSaveHold = 0;
    if (wasHeld) portOptSave();
}

void portOptCaptureDefaults(void) {
    for (int i = 0; i < PORTOPT_COUNT; i++) {
        int v = 0;
        // Whatever is live at this moment becomes the default, so the call belongs before the
        // player's saved values are applied; made later, a reset would bring back those values
        // instead.
        sOptDefaultHave[i] = optLive(i, &v);
        sOptDefault[i] = v;
    }
}

void portOptResetDefaults(void) {
    // Classic Mode first, so that the part switches below restore nothing.
    if (sOptDefaultHave[P64_AA_ROW]) portOptSetInternal(P64_AA_ROW, sOptDefault[P64_AA_ROW]);
    // The direct setter is used so that the many changes end in the single save below. Rows that
    // were unavailable at capture time keep their present value.
    for (int i = 0; i < PORTOPT_COUNT; i++)
        if (i != P64_AA_ROW && sOptDefaultHave[i]) portOptSetInternal(i, sOptDefault[i]);
    optSaveUnlessHeld();
}

const char *portOptHelp(const char *key) {
    if (!key) return nullptr;
    // The key is copied because the pad digit is replaced below: "pad3_gadget_switch" looks up
    // "pad1_gadget_switch". The plain key "pads" stays as it is, since its fourth character is not
    // a digit.
    char k[HELP_KEY_MAX + 1];
    snprintf(k, sizeof k, "%s", key);
    // Every pad shares the first pad's texts.
    if (strncmp(k, "pad", 3) == 0 && k[3] >= '1' && k[3] <= '4' && k[4] == '_') k[3] = '1';
    for (const auto &h : sHelp)
        if (strcmp(h.key, k) == 0) return h.text;
    return nullptr;
}

// --- Classic Mode ---------------------------------------------------------------------------------------

int portClassicCount(void) { return CFG_CLASSIC_COUNT; }
const char *portClassicKey(int i) { return (i >= 0 && i < CFG_CLASSIC_COUNT) ? sClassicKeys[i] : ""; }
int portClassicVal(int i) { return (i >= 0 && i < CFG_CLASSIC_COUNT) ? sClassicVals[i] : 0; }

int portClassicPartOn(int i) {
    int v = 0;
    // Reports the part switch alone, whether or not Classic Mode is running; a caller that needs
    // both has to check the mode too.
    return i >= 0 && i < CFG_CLASSIC_COUNT && optLiveKey(sClassicPartKeys[i], &v) && v != 0;
}

// True means that Classic Mode would control this setting, not that it does so now. The key is
// compared exactly, unlike in portOptFind.
int portClassicOwns(const char *key) {
    if (!key) return 0;
    for (int k = 0; k < CFG_CLASSIC_COUNT; k++)
        if (strcmp(key, sClassicKeys[k]) == 0) return portClassicPartOn(k);
    return 0;
}

void portClassicSetLive(int on) {
    int saved[CFG_CLASSIC_COUNT] = {};
    if (on) {
        // All seven live values are recorded, even for parts that are off, and in a loop of its
        // own, so the record is complete before the first setting changes.
        for (int k = 0; k < CFG_CLASSIC_COUNT; k++) {
            int live = 0;
            saved[k] = optLiveKey(sClassicKeys[k], &live) ? live : 0;
        }
        portVideoClassicSavedSet(saved);
        for (int k = 0; k < CFG_CLASSIC_COUNT; k++)
            if (portClassicPartOn(k)) portOptSetInternal(portOptFind(sClassicKeys[k]), sClassicVals[k]);
    } else {
        // With nothing saved the count is 0 and the settings stay as they are. Only parts that are
        // on now are restored, as only those were taken over.
        int count = portVideoClassicSavedGet(saved);
        // Parts switched off keep whatever the player set meanwhile.
        for (int k = 0; k < count && k < CFG_CLASSIC_COUNT; k++)
            if (portClassicPartOn(k)) portOptSetInternal(portOptFind(sClassicKeys[k]), saved[k]);
    }
    optSaveUnlessHeld();
}

void portClassicToggle(void) {
    int on = classicModeOn() ? 0 : 1;
    // The switch is stored before the seven settings follow. portOptSetInternal does not move them
    // for this row, so code that changes the row directly also has to call portClassicSetLive.
    portOptSetInternal(P64_AA_ROW, on);
    optSaveUnlessHeld();
    portClassicSetLive(on);
}

void portOptResetForTest(void) {
    memset(sOptDefault, 0, sizeof sOptDefault);
    memset(sOptDefaultHave, 0, sizeof sOptDefaultHave);
    // The exit handler flag is left alone on purpose, since a registered handler cannot be
    // withdrawn and a cleared flag would add it a second time.
    sSaveHold = 0;
}
